// Named mutexes are plain critical sections: the label exists for the
// reader of the call site, not for the running program.
#include "engine/platform/NamedMutex.h"

CCriticalSection* Mutex_Create(const char*) { return new CCriticalSection(); }

void Mutex_Init(CCriticalSection*& holder, const char* name) {
  if (holder == nullptr) holder = Mutex_Create(name);
}

bool Mutex_Lock(CCriticalSection* mutex) {
  mutex->Enter();
  return true;
}

void Mutex_Unlock(CCriticalSection* mutex) { mutex->Leave(); }

void Mutex_Destroy(CCriticalSection* mutex) { delete mutex; }

void SlimLock_AcquireExclusive(CSlimLock* lock) { lock->LockExclusive(); }
void SlimLock_ReleaseExclusive(CSlimLock* lock) { lock->UnlockExclusive(); }
