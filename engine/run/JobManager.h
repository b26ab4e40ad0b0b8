// The job manager: functions queued on a pool of worker threads plus a
// main worker whose jobs run on the main thread inside the frame's wait.
// Jobs may hold a task token and may wait for tokens; a job whose tokens are
// all gone from the token table may run. Invariants:
// - lock order: a worker's wake-up lock, then its mutex, then the manager's
//   mutex; a job function runs holding none of them;
// - a pusher queues under the worker's wake-up lock and the worker holds
//   that lock from its empty-queue check until it sleeps, so no wake-up is
//   lost; a pusher that finds the worker stopping waits until its thread has
//   ended and starts a new one, so no queued job is stranded;
// - a job's token is released when the job ends, also when it throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/platform/Lock.h"
#include "engine/platform/ThreadRecord.h"

class OpenHashMap;
class JobManager;

using JobFunction = void (*)(void* argument);

struct Job {
  uint64_t id;
  JobFunction function;
  void* argument;
  int32_t token;          // -1: none
  int32_t* dependencies;  // the job's own copy, or null
  int32_t dependencyCount;
};

enum JobWorkerState : uint32_t {
  JOB_WORKER_NO_THREAD = 0,
  JOB_WORKER_BUSY = 1,
  JOB_WORKER_IDLE = 2,
  JOB_WORKER_STOPPING = 3,
  JOB_WORKER_ENDED = 4,
};

// A worker idle longer than this ends its thread.
constexpr int64_t kJobWorkerIdleMicros = 9999999;
// How long an idle worker sleeps before it looks again.
constexpr int64_t kJobWorkerWaitMicros = 10000000;
// Back-off of a worker whose queued jobs all wait for tokens.
constexpr int64_t kJobWorkerBlockedMicros = 250;
constexpr int32_t kJobRingInitialCapacity = 8;
// Workers examined when choosing one; above this many they are probed at random.
constexpr int32_t kJobWorkerProbes = 8;

class JobWorker {
 public:
  JobWorker(JobManager* manager, int32_t index, bool threaded);
  ~JobWorker();  // stops and joins its thread; unrun jobs are dropped
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  // The job's id, or -1 for a null function. Raises the script error of an
  // unknown token (nothing is queued then).
  int64_t QueueJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount);
  // One step of the worker loop (see the .cpp). Jobs whose id is not below
  // idLimit are left for a later step.
  void Step(uint64_t idLimit = UINT64_MAX);
  // Runs the first job (with an id below idLimit) that may run; false when
  // none may.
  bool RunOneJob(uint64_t idLimit = UINT64_MAX);
  // Joins and frees a thread that has ended (state 4), leaving state 0.
  void Reap();

  bool Threaded() const { return m_threaded; }
  int32_t Index() const { return m_index; }
  int32_t Queued() const { return m_queued.load(std::memory_order_acquire); }
  uint32_t State() const { return m_state.load(std::memory_order_acquire); }
  int64_t CurrentJob() const { return m_currentJob.load(std::memory_order_acquire); }
  int32_t Capacity() const;
  bool HasThread() const { return m_thread.load(std::memory_order_acquire) != nullptr; }
  // Wakes the worker's thread when it sleeps (it then looks at its queue
  // and its idle time).
  void Wake();
  // Test view: the queued jobs' ids from head to tail.
  int32_t QueuedIds(uint64_t* out, int32_t room) const;

 private:
  friend int64_t JobWorker_ThreadMain(void* record);
  void LockWake() const;
  void UnlockWake() const;
  bool MayRun(const Job* job) const;
  bool StartThread();  // under the wake-up lock and the mutex
  void FreeJob(Job* job);

  JobManager* m_manager;
  bool m_threaded;
  std::atomic<ThreadRecord*> m_thread{nullptr};
  ThreadWakeBlock* m_wake = nullptr;  // lent to every thread record of this worker
  Job** m_ring = nullptr;
  int32_t m_head = 0;
  int32_t m_tail = 0;
  std::atomic<int32_t> m_queued{0};
  int32_t m_capacity = kJobRingInitialCapacity;
  int32_t m_index;
  std::atomic<uint32_t> m_state{JOB_WORKER_NO_THREAD};
  std::atomic<int64_t> m_currentJob{-1};
  mutable CCriticalSection m_mutex;  // "JobWorker"
  int64_t m_idleSince = -1;
};

int64_t JobWorker_ThreadMain(void* record);

class JobManager {
 public:
  JobManager();
  ~JobManager();  // stops every worker thread
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Makes workerCount threaded workers (0: every job runs on the main
  // worker) and the main worker. No thread starts here.
  void Init(int32_t workerCount);
  // The count for this process: none under the headless backend (runs stay
  // deterministic), else JobManager_WorkerCountFor(hardware threads).
  void Init();

  // Chooses a worker and queues the job there: the job id, or -1 for a null
  // function.
  int64_t PushJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                  int32_t dependencyCount, bool forceMain);
  JobWorker* ChooseWorker(bool forceMain);

  int32_t NewTaskToken();
  // Raises "JobManager::AcquireTaskToken() - token %d doesn't exist\n" for
  // an unknown token.
  void AcquireTaskToken(int32_t token);
  // Raises the "doesn't exist" or "invalid refcount" errors.
  void ReleaseTaskToken(int32_t token);
  bool TokenExists(int32_t token) const;
  // The token's reference count, 0 when it is not in the table.
  uint32_t TokenReferences(int32_t token) const;
  // Under the manager's mutex: true when none of the tokens is in the table.
  bool TokensGone(const int32_t* tokens, int32_t count) const;

  // Runs main-worker jobs for up to budget microseconds (at least one try
  // when any is queued) and reaps one ended worker thread, chosen by the
  // frame number (an internal count when negative). Answers what is left of
  // the budget, never below 0.
  int64_t RunMainWorkerJobs(int64_t budget, int64_t frame = -1);
  // When set, a wait runs only the main-worker jobs queued when it began,
  // making at most as many tries as there were: a virtual clock never spends
  // the budget, and jobs that queue more jobs would otherwise keep it going.
  // Init() sets it under the headless backend.
  void SetMainWaitTriesQueuedOnly(bool on) { m_mainWaitQueuedOnly = on; }

  int32_t WorkerCount() const { return m_workerCount; }
  JobWorker* Worker(int32_t index) const;
  JobWorker* MainWorker() const { return m_mainWorker; }

  // The random source of the probes among many workers (std::rand by default).
  int (*probeRandom)() = nullptr;

 private:
  JobWorker** m_workers = nullptr;
  int32_t m_workerCount = 0;
  JobWorker* m_mainWorker = nullptr;
  int32_t m_tokenCounter = 0;
  OpenHashMap* m_tokens;
  mutable CCriticalSection m_mutex;  // "JobManager"
  int64_t m_frames = 0;
  bool m_mainWaitQueuedOnly = false;
};

// max(hardwareThreads - 2, 1).
int32_t JobManager_WorkerCountFor(int64_t hardwareThreads);

// The process's job manager: made and started by start-up, null before.
JobManager* JobManager_Get();
JobManager* JobManager_Create();
void JobManager_Destroy();
// A plain push onto the process's manager (no token, no dependencies), in
// the form the file layer's asynchronous reads take. Before the manager
// exists the job runs at once on the calling thread; false only for a null
// function.
bool Jobs_Push(JobFunction function, void* argument);
// The same, on the main (non-threaded) worker when forceMain is set.
bool Jobs_PushTo(JobFunction function, void* argument, bool forceMain);
