// The engine's two kinds of lock. A critical section is re-entrant: the
// thread that holds it may enter again and must leave as many times as it
// entered. A slim lock is a plain reader/writer lock: many shared holders or
// one exclusive holder, never re-entrant. The standard mutexes live in
// opaque storage so that this header, included almost everywhere, stays light.
#pragma once

#include <cstddef>

class CCriticalSection {
 public:
  CCriticalSection();
  ~CCriticalSection();
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter();
  void Leave();
  // Enters without waiting; false when another thread holds it.
  bool TryEnter();

 private:
  static constexpr std::size_t kStorage = 64;
  alignas(16) unsigned char m_storage[kStorage];
};

class CSlimLock {
 public:
  CSlimLock();
  ~CSlimLock();
  CSlimLock(const CSlimLock&) = delete;
  CSlimLock& operator=(const CSlimLock&) = delete;

  void LockExclusive();
  void UnlockExclusive();
  bool TryLockExclusive();
  void LockShared();
  void UnlockShared();
  bool TryLockShared();

 private:
  static constexpr std::size_t kStorage = 64;
  alignas(16) unsigned char m_storage[kStorage];
};

class CCriticalSectionGuard {
 public:
  explicit CCriticalSectionGuard(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
  ~CCriticalSectionGuard() { m_section.Leave(); }
  CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
  CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

 private:
  CCriticalSection& m_section;
};

class CSlimExclusiveGuard {
 public:
  explicit CSlimExclusiveGuard(CSlimLock& lock) : m_lock(lock) { m_lock.LockExclusive(); }
  ~CSlimExclusiveGuard() { m_lock.UnlockExclusive(); }
  CSlimExclusiveGuard(const CSlimExclusiveGuard&) = delete;
  CSlimExclusiveGuard& operator=(const CSlimExclusiveGuard&) = delete;

 private:
  CSlimLock& m_lock;
};

class CSlimSharedGuard {
 public:
  explicit CSlimSharedGuard(CSlimLock& lock) : m_lock(lock) { m_lock.LockShared(); }
  ~CSlimSharedGuard() { m_lock.UnlockShared(); }
  CSlimSharedGuard(const CSlimSharedGuard&) = delete;
  CSlimSharedGuard& operator=(const CSlimSharedGuard&) = delete;

 private:
  CSlimLock& m_lock;
};
