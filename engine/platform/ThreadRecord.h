// The thread record that long-lived engine threads run on (job workers,
// debugger link, audio host). It pairs a CPlatformThread with a stop request
// and a wake-up block. Invariant: the waiting flag is set and cleared only
// under the wake-up lock, and Thread_Signal tests it under that lock, so a
// thread that checks for work and then waits while holding the lock cannot
// miss a signal sent by a thread that queued the work under the same lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/platform/Lock.h"

class CPlatformThread;
struct ThreadWakeBlock;

using ThreadFunction = int64_t (*)(void* argument);

// Recorded only: the scheduler's policy is left to the system.
enum ThreadPriority : int32_t {
  THREAD_PRIORITY_BELOW = 0,
  THREAD_PRIORITY_STANDARD = 1,
  THREAD_PRIORITY_CRITICAL = 2,
};

struct ThreadRecord {
  CPlatformThread* handle = nullptr;
  uint32_t lastError = 0;           // why the thread could not be created
  uint8_t stop = 0;                 // read and written under stopLock
  std::atomic<uint8_t> running{0};  // set by Thread_Start, cleared when the function returns
  uint8_t passRecord = 0;           // the function receives the record, not data
  void* data = nullptr;
  ThreadFunction function = nullptr;
  CCriticalSection stopLock;        // "TermMutex" for job workers
  uint8_t waiting = 0;              // under the wake-up lock
  ThreadWakeBlock* wake = nullptr;  // made by Thread_Start unless the owner lends one
  bool ownsWake = false;
  int32_t priority = THREAD_PRIORITY_STANDARD;
  int64_t result = 0;          // what the function returned
  const char* name = nullptr;  // the thread's system name (not copied)

  ThreadRecord() = default;
  ~ThreadRecord();  // Thread_Release
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;
};

// Stores function and data, sets the running flag, makes the wake-up block
// and starts the thread. False, with lastError set and running cleared,
// when the thread cannot be created (or the record already has one).
bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* data, int32_t priority);
// Enter or leave the wake-up lock (re-entrant; holds are counted).
void Thread_Lock(ThreadRecord* record);
void Thread_Unlock(ThreadRecord* record);
// Sleeps until signalled or timeoutMicros pass (negative: no time-out).
// Called holding the lock once, it returns with the lock released. 0 woken,
// 1 timed out, -1 no wake-up block.
int32_t Thread_Wait(ThreadRecord* record, int64_t timeoutMicros);
// Wakes the thread when it waits; nothing otherwise.
void Thread_Signal(ThreadRecord* record);
// Sets the stop flag (under the stop lock) and wakes the thread, both under
// the wake-up lock: a thread that tests the flag under that lock before it
// waits cannot miss the request.
void Thread_RequestStop(ThreadRecord* record);
bool Thread_StopRequested(ThreadRecord* record);
// Waits until the thread has ended (nothing without one).
void Thread_Join(ThreadRecord* record);
// Frees the thread object (joining it when still running) and the wake-up
// block when the record made it.
void Thread_Release(ThreadRecord* record);

// A wake-up block that outlives the records it is lent to: an owner that
// replaces its thread record keeps one lock for all of them, so a thread
// waiting for that lock never waits on a freed one.
ThreadWakeBlock* ThreadWake_Create();
void ThreadWake_Destroy(ThreadWakeBlock* wake);
void ThreadWake_Lock(ThreadWakeBlock* wake);
void ThreadWake_Unlock(ThreadWakeBlock* wake);

// Hardware threads the system reports; 0 when it does not tell.
uint32_t Thread_HardwareConcurrency();
// Sleeps on real time: pacing of helper threads must not move the game's
// clock, which may be virtual.
void Thread_SleepMs(int32_t milliseconds);
void Thread_SleepMicros(int64_t micros);
