// Named locks. Every engine lock is created with a name that only labels the
// call site ("JobManager", "HttpMutex" ...); the name is not kept, and two
// locks of one name are two locks. A named mutex is a re-entrant critical
// section, so a thread that holds it may take it again.
#pragma once

#include "engine/platform/Lock.h"

// A new critical section; the caller frees it with Mutex_Destroy.
CCriticalSection* Mutex_Create(const char* name);
// Creates one into holder when holder is empty; an existing one is kept.
void Mutex_Init(CCriticalSection*& holder, const char* name);
// Enters (blocking); always true.
bool Mutex_Lock(CCriticalSection* mutex);
void Mutex_Unlock(CCriticalSection* mutex);
// Frees it (null does nothing).
void Mutex_Destroy(CCriticalSection* mutex);

// Exclusive use of a slim lock.
void SlimLock_AcquireExclusive(CSlimLock* lock);
void SlimLock_ReleaseExclusive(CSlimLock* lock);
