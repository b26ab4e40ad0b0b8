// Thread records over CPlatformThread. The wake-up block is a critical
// section and a condition variable that waits on it through a small adapter;
// the hold count lets Thread_Wait drop every hold but its own before the
// condition variable releases the last one.
#include "engine/platform/ThreadRecord.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "engine/platform/Clock.h"
#include "engine/platform/Thread.h"

struct ThreadWakeBlock {
  CCriticalSection section;
  std::condition_variable_any condition;
  std::atomic<int32_t> holds{0};
};

namespace {

struct SectionLockable {
  CCriticalSection& section;
  void lock() { section.Enter(); }
  void unlock() { section.Leave(); }
};

void RecordedThreadEntry(void* argument) {
  ThreadRecord* record = static_cast<ThreadRecord*>(argument);
  record->result = record->function(record->passRecord ? static_cast<void*>(record) : record->data);
  record->running.store(0, std::memory_order_release);
}

}  // namespace

ThreadRecord::~ThreadRecord() { Thread_Release(this); }

bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* data, int32_t priority) {
  if (record == nullptr || function == nullptr || record->handle != nullptr) {
    if (record != nullptr) record->lastError = EINVAL;
    return false;
  }
  record->function = function;
  record->data = data;
  record->priority = priority;
  record->running.store(1, std::memory_order_release);
  if (record->wake == nullptr) {
    record->wake = new ThreadWakeBlock();
    record->ownsWake = true;
  }
  record->handle = new CPlatformThread();
  if (!record->handle->Start(record->name, &RecordedThreadEntry, record)) {
    record->lastError = EAGAIN;
    record->running.store(0, std::memory_order_release);
    delete record->handle;
    record->handle = nullptr;
    return false;
  }
  record->lastError = 0;
  return true;
}

ThreadWakeBlock* ThreadWake_Create() { return new ThreadWakeBlock(); }
void ThreadWake_Destroy(ThreadWakeBlock* wake) { delete wake; }

void ThreadWake_Lock(ThreadWakeBlock* wake) {
  if (wake == nullptr) return;
  wake->section.Enter();
  wake->holds.fetch_add(1, std::memory_order_relaxed);
}

void ThreadWake_Unlock(ThreadWakeBlock* wake) {
  if (wake == nullptr) return;
  wake->holds.fetch_sub(1, std::memory_order_relaxed);
  wake->section.Leave();
}

void Thread_Lock(ThreadRecord* record) { ThreadWake_Lock(record->wake); }
void Thread_Unlock(ThreadRecord* record) { ThreadWake_Unlock(record->wake); }

int32_t Thread_Wait(ThreadRecord* record, int64_t timeoutMicros) {
  ThreadWakeBlock* wake = record->wake;
  if (wake == nullptr) return -1;
  wake->section.Enter();
  wake->holds.fetch_add(1, std::memory_order_relaxed);
  // The condition variable releases one hold; every other one must go first.
  while (wake->holds.load(std::memory_order_relaxed) > 1) {
    wake->holds.fetch_sub(1, std::memory_order_relaxed);
    wake->section.Leave();
  }
  record->waiting = 1;
  SectionLockable lockable{wake->section};
  bool timedOut = false;
  if (timeoutMicros < 0) {
    wake->condition.wait(lockable);
  } else {
    timedOut =
        wake->condition.wait_for(lockable, std::chrono::milliseconds(timeoutMicros / 1000)) == std::cv_status::timeout;
  }
  record->waiting = 0;
  wake->holds.fetch_sub(1, std::memory_order_relaxed);
  wake->section.Leave();
  return timedOut ? 1 : 0;
}

void Thread_Signal(ThreadRecord* record) {
  ThreadWakeBlock* wake = record->wake;
  if (wake == nullptr) return;
  Thread_Lock(record);
  if (record->waiting) {
    wake->condition.notify_all();
    record->waiting = 0;
  }
  Thread_Unlock(record);
}

void Thread_RequestStop(ThreadRecord* record) {
  // The flag is set under the wake-up lock, so a thread that tests it under
  // that lock before it waits either sees it or is already waiting and gets
  // the signal: a stop is never missed.
  Thread_Lock(record);
  {
    CCriticalSectionGuard guard(record->stopLock);
    record->stop = 1;
  }
  if (record->wake != nullptr && record->waiting) {
    record->wake->condition.notify_all();
    record->waiting = 0;
  }
  Thread_Unlock(record);
}

bool Thread_StopRequested(ThreadRecord* record) {
  CCriticalSectionGuard guard(record->stopLock);
  return record->stop != 0;
}

void Thread_Join(ThreadRecord* record) {
  if (record->handle != nullptr) record->handle->Join();
}

void Thread_Release(ThreadRecord* record) {
  delete record->handle;  // joins a thread that still runs
  record->handle = nullptr;
  if (record->ownsWake) delete record->wake;
  record->wake = nullptr;
  record->ownsWake = false;
}

uint32_t Thread_HardwareConcurrency() { return std::thread::hardware_concurrency(); }

void Thread_SleepMs(int32_t milliseconds) { Thread_SleepMicros(static_cast<int64_t>(milliseconds) * 1000); }

void Thread_SleepMicros(int64_t micros) {
  static CRealClock realClock;
  realClock.SleepMicros(micros);
}
