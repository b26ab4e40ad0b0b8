// Critical sections are std::recursive_mutex and slim locks std::shared_mutex,
// constructed in the storage their header reserves; the static_asserts keep
// that storage big enough on every standard library we build with.
#include "engine/platform/Lock.h"

#include <mutex>
#include <new>
#include <shared_mutex>

namespace {

// Forwards each lock operation to a standard mutex living in the object's raw bytes. The
// constructors build the mutex there with placement new, and every later call reaches it through
// this cast; std::launder is needed because the storage is declared as bytes, not as T. T must be
// the type the constructor built.
template <typename T>
T& As(unsigned char* storage) {
  return *std::launder(reinterpret_cast<T*>(storage));
}

}  // namespace

// 64 and 16 repeat the header's private kStorage and its alignas, so change them together.
static_assert(sizeof(std::recursive_mutex) <= 64 && alignof(std::recursive_mutex) <= 16,
              "CCriticalSection storage too small");
static_assert(sizeof(std::shared_mutex) <= 64 && alignof(std::shared_mutex) <= 16,
              "CSlimLock storage too small");

CCriticalSection::CCriticalSection() { new (m_storage) std::recursive_mutex(); }
// A byte array destroys nothing by itself, so the mutex's destructor is called by hand; no thread
// may still hold it.
CCriticalSection::~CCriticalSection() { As<std::recursive_mutex>(m_storage).~recursive_mutex(); }
void CCriticalSection::Enter() { As<std::recursive_mutex>(m_storage).lock(); }
void CCriticalSection::Leave() { As<std::recursive_mutex>(m_storage).unlock(); }
// Succeeds again for the thread already inside, and each success needs its own Leave.
bool CCriticalSection::TryEnter() { return As<std::recursive_mutex>(m_storage).try_lock(); }

CSlimLock::CSlimLock() { new (m_storage) std::shared_mutex(); }
CSlimLock::~CSlimLock() { As<std::shared_mutex>(m_storage).~shared_mutex(); }
void CSlimLock::LockExclusive() { As<std::shared_mutex>(m_storage).lock(); }
void CSlimLock::UnlockExclusive() { As<std::shared_mutex>(m_storage).unlock(); }
bool CSlimLock::TryLockExclusive() { return As<std::shared_mutex>(m_storage).try_lock(); }
void CSlimLock::LockShared() { As<std::shared_mutex>(m_storage).lock_shared(); }
// Shared and exclusive holds are released by different calls; each must match how the lock was
// taken.
void CSlimLock::UnlockShared() { As<std::shared_mutex>(m_storage).unlock_shared(); }
bool CSlimLock::TryLockShared() { return As<std::shared_mutex>(m_storage).try_lock_shared(); }
