// Job rings, worker threads and task tokens. A worker's ring holds at most
// capacity - 1 jobs (it grows before storing the job that would fill it), so
// head == tail always means empty. Jobs are taken from the head unless it
// waits for tokens; then the first job that may run is taken and the head
// job moves into its slot.
#include "engine/run/JobManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "engine/platform/Backend.h"
#include "engine/platform/NamedMutex.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"
#include "engine/value/OpenHashMap.h"

namespace {

// One counter serves all workers, so ids are unique across them and rise with each job created.
// RunMainWorkerJobs relies on this to tell jobs that existed at its start from later ones.
std::atomic<uint64_t> g_jobCounter{0};
// Null until JobManager_Create and again after JobManager_Destroy; in that state Jobs_PushTo runs
// jobs directly.
JobManager* g_manager = nullptr;

// The token map stores the reference count in the pointer value itself, so there is nothing to
// allocate or free per token. These pointers must never be dereferenced.
void* CountValue(uint32_t count) { return reinterpret_cast<void*>(static_cast<uintptr_t>(count)); }
uint32_t ValueCount(void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// Workers

JobWorker::JobWorker(JobManager* manager, int32_t index, bool threaded)
    : m_manager(manager), m_threaded(threaded), m_index(index) {
  // The trailing parentheses set all slots to null.
  m_ring = new Job*[kJobRingInitialCapacity]();
  if (threaded) m_wake = ThreadWake_Create();
}

JobWorker::~JobWorker() {
  ThreadRecord* record = nullptr;
  if (m_threaded) {
    LockWake();
    // Taken out under the wake-up lock, because Wake signals the record under that same lock and
    // must not reach one that is about to be deleted. Stop and join come after the unlock, since
    // the thread may need the lock to finish its step.
    record = m_thread.exchange(nullptr);
    UnlockWake();
  }
  if (record != nullptr) {
    Thread_RequestStop(record);
    Thread_Join(record);
    delete record;
  }
  // With the thread joined nobody else takes jobs from the ring. Jobs still waiting are freed
  // without being run.
  for (int32_t i = m_head; i != m_tail; i = (i + 1) % m_capacity) FreeJob(m_ring[i]);
  delete[] m_ring;
  ThreadWake_Destroy(m_wake);
}

// A worker without a thread has no wake-up object, so both helpers do nothing there and QueueJob
// and Step can use the same code for either kind.
void JobWorker::LockWake() const {
  if (m_threaded) ThreadWake_Lock(m_wake);
}

void JobWorker::UnlockWake() const {
  if (m_threaded) ThreadWake_Unlock(m_wake);
}

int32_t JobWorker::Capacity() const {
  CCriticalSectionGuard guard(m_mutex);
  return m_capacity;
}

// Lists ids in ring order, which need not be ascending because RunOneJob moves jobs about. Writes
// at most room entries and returns how many it wrote.
int32_t JobWorker::QueuedIds(uint64_t* out, int32_t room) const {
  CCriticalSectionGuard guard(m_mutex);
  int32_t n = 0;
  for (int32_t i = m_head; i != m_tail && n < room; i = (i + 1) % m_capacity) out[n++] = m_ring[i]->id;
  return n;
}

void JobWorker::Wake() {
  ThreadRecord* record = m_thread.load(std::memory_order_acquire);
  if (m_threaded && record != nullptr) {
    LockWake();
    // Loaded again under the lock: the first look only avoids locking when there is no thread, and
    // the destructor may have taken the record away in between.
    if ((record = m_thread.load(std::memory_order_acquire)) != nullptr) Thread_Signal(record);
    UnlockWake();
  }
}

// Frees the record and its copy of the dependencies. The argument is not touched; it stays the
// business of whoever queued the job.
void JobWorker::FreeJob(Job* job) {
  if (job == nullptr) return;
  delete[] job->dependencies;
  delete job;
}

// Returns the job's id, or -1 for a null function. The wake-up lock is taken before m_mutex, as in
// Step and Reap; taking them the other way round could deadlock.
int64_t JobWorker::QueueJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                            int32_t dependencyCount) {
  if (function == nullptr) return -1;
  // Held by a unique_ptr until it is stored, so an error from AcquireTaskToken frees it. The id is
  // drawn before the locks, so two threads pushing together may store their jobs in the opposite
  // order of their ids.
  std::unique_ptr<Job> job(new Job{g_jobCounter.fetch_add(1), function, argument, -1, nullptr, 0});
  if (token >= 0) {
    job->token = token;
    m_manager->AcquireTaskToken(token);  // raises for an unknown token; nothing is queued
  }
  // Copied because the job may run long after the caller's array is gone.
  if (dependencies != nullptr && dependencyCount > 0) {
    job->dependencies = new int32_t[dependencyCount];
    std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * static_cast<size_t>(dependencyCount));
    job->dependencyCount = dependencyCount;
  }
  const int64_t id = static_cast<int64_t>(job->id);

  ThreadRecord* retired = nullptr;
  LockWake();
  // A thread that decided to stop ends without any lock; waiting for it here
  // (rather than before taking the lock) means it cannot decide to stop
  // after this job is queued and leave the job behind.
  if (m_threaded) {
    while (m_state.load(std::memory_order_acquire) == JOB_WORKER_STOPPING) Thread_SleepMicros(50);
  }
  m_mutex.Enter();
  // Grows while one slot is still free. With capacity 8 and 7 jobs queued, 7 >= 7 holds and the
  // ring becomes 16; storing the eighth job without growing would make tail equal head and the
  // ring would look empty.
  if (Queued() >= m_capacity - 1) {
    const int32_t oldCapacity = m_capacity;
    const int32_t newCapacity = oldCapacity == 0 ? 2 : oldCapacity * 2;
    Job** ring = new Job*[newCapacity]();
    std::copy(m_ring, m_ring + oldCapacity, ring);
    if (m_tail < m_head) {
      // Wrapped: the entries before the tail follow the old end in the new half.
      std::copy(ring, ring + m_tail, ring + oldCapacity);
      std::fill(ring, ring + m_tail, nullptr);
      // For example, capacity 4 with head 2 and tail 1 holds jobs in slots 2, 3 and 0. After
      // growing to 8, slot 0 has moved to slot 4 and the tail is 5, so the jobs lie in 2, 3, 4.
      m_tail += oldCapacity;
    }
    delete[] m_ring;
    m_ring = ring;
    m_capacity = newCapacity;
  }
  // From here the ring owns the job, and RunOneJob or the destructor frees it.
  m_ring[m_tail] = job.release();
  m_tail = (m_tail + 1) % m_capacity;
  m_queued.fetch_add(1, std::memory_order_acq_rel);

  if (m_threaded) {
    // The old thread has finished its loop, so the join is short. Setting JOB_WORKER_NO_THREAD
    // makes the test below start a new one for this job.
    if (m_state.load(std::memory_order_acquire) == JOB_WORKER_ENDED) {
      ThreadRecord* ended = m_thread.exchange(nullptr);
      if (ended != nullptr) {
        Thread_Join(ended);
        delete ended;
      }
      m_state.store(JOB_WORKER_NO_THREAD, std::memory_order_release);
    }
    const uint32_t state = m_state.load(std::memory_order_acquire);
    // A busy worker needs no signal: it checks the queue again under both locks before it waits.
    if (state == JOB_WORKER_IDLE) {
      if (ThreadRecord* record = m_thread.load(std::memory_order_acquire)) Thread_Signal(record);
    } else if (state == JOB_WORKER_NO_THREAD) {
      if (ThreadRecord* stale = m_thread.exchange(nullptr)) {
        DebugConsole->Output("Job worker thread %d being restarted incorrectly\n", m_index);
        Thread_RequestStop(stale);
        retired = stale;  // joined once the locks are released: it may need them to end
      }
      // If the start fails, the state returns to JOB_WORKER_NO_THREAD and the job stays queued;
      // the next QueueJob on this worker tries again.
      StartThread();
    }
  }
  m_mutex.Leave();
  UnlockWake();
  if (retired != nullptr) {
    Thread_Join(retired);
    delete retired;
  }
  return id;
}

bool JobWorker::StartThread() {
  ThreadRecord* record = new ThreadRecord();
  record->passRecord = 1;
  record->stop = 0;
  record->wake = m_wake;
  // The wake-up object belongs to the worker and serves one thread after another, so the record
  // must not destroy it.
  record->ownsWake = false;
  record->name = "JobWorker";
  // Published before the thread runs: the thread checks that it is still
  // this worker's thread before it reports having ended.
  m_thread.store(record, std::memory_order_release);
  // Set before the start, so the new thread's own state changes cannot be overwritten by this one.
  m_state.store(JOB_WORKER_BUSY, std::memory_order_release);
  if (!Thread_Start(record, &JobWorker_ThreadMain, this, THREAD_PRIORITY_STANDARD)) {
    m_thread.store(nullptr, std::memory_order_release);
    m_state.store(JOB_WORKER_NO_THREAD, std::memory_order_release);
    delete record;
    return false;
  }
  return true;
}

// A dependency is met once its token is no longer in the map, so a token number that was never
// issued counts as met too.
bool JobWorker::MayRun(const Job* job) const {
  if (job->dependencyCount == 0) return true;
  return m_manager->TokensGone(job->dependencies, job->dependencyCount);
}

// Takes the first job that has an id below idLimit and no live dependencies, and runs it on the
// calling thread. Returns false when no queued job qualifies.
bool JobWorker::RunOneJob(uint64_t idLimit) {
  m_mutex.Enter();
  Job* job = nullptr;
  for (int32_t i = m_head; i != m_tail; i = (i + 1) % m_capacity) {
    if (m_ring[i]->id >= idLimit || !MayRun(m_ring[i])) continue;
    job = m_ring[i];
    // Fills the gap without shifting the ring. If A and B are blocked and C may run, A moves into
    // C's slot and the head advances, leaving B, A: a blocked head job can fall behind later ones.
    if (i != m_head) m_ring[i] = m_ring[m_head];
    m_ring[m_head] = nullptr;
    m_head = (m_head + 1) % m_capacity;
    m_queued.fetch_sub(1, std::memory_order_acq_rel);
    break;
  }
  // Released before the function is called, so a job can itself queue work on this worker.
  m_mutex.Leave();
  if (job == nullptr) return false;

  // The token goes and the record is freed whatever the function does, so
  // jobs that wait for the token are never blocked by one that threw.
  struct Finish {
    JobWorker* worker;
    Job* job;
    // Destructors are noexcept by default, and an error raised by ReleaseTaskToken would then end
    // the process; noexcept(false) lets it reach the caller.
    ~Finish() noexcept(false) {
      worker->m_currentJob.store(-1, std::memory_order_release);
      // Read first, because FreeJob deletes the record that holds it.
      const int32_t token = job->token;
      worker->FreeJob(job);
      if (token == -1) return;
      if (std::uncaught_exceptions() == 0) {
        worker->m_manager->ReleaseTaskToken(token);
        return;
      }
      // Already unwinding from the job: a second error would end the process.
      try {
        worker->m_manager->ReleaseTaskToken(token);
      } catch (const ZqrQXLException&) {
      }
    }
  } finish{this, job};
  m_currentJob.store(static_cast<int64_t>(job->id), std::memory_order_release);
  job->function(job->argument);
  return true;
}

// One turn of a worker, used by the thread loop and by RunMainWorkerJobs: run a job if some are
// queued, otherwise become idle, wait, or after a long idle time stop the thread. The next job
// after a stop makes QueueJob start a new thread.
void JobWorker::Step(uint64_t idLimit) {
  if (Queued() > 0) {
    m_state.store(JOB_WORKER_BUSY, std::memory_order_release);
    // All queued jobs are blocked. Releasing a token wakes no worker, so the thread sleeps briefly
    // and looks again. The main worker must not sleep, as that would hold up its caller.
    if (!RunOneJob(idLimit) && m_threaded) Thread_SleepMicros(kJobWorkerBlockedMicros);
    return;
  }
  LockWake();
  m_mutex.Enter();
  const bool empty = Queued() == 0;
  if (empty) {
    const int64_t now = Timing_Microseconds();
    // The first idle turn only notes the time; stopping is considered on later turns. Running a
    // job sets the state to busy, so the idle time is counted afresh afterwards.
    if (m_state.load(std::memory_order_acquire) != JOB_WORKER_IDLE) {
      m_idleSince = now;
      m_state.store(JOB_WORKER_IDLE, std::memory_order_release);
    } else if (ThreadRecord* record = m_thread.load(std::memory_order_acquire);
               m_threaded && record != nullptr && now - m_idleSince > kJobWorkerIdleMicros) {
      // Only a running thread may stop: pushers wait for a stopping worker's
      // thread to end.
      m_state.store(JOB_WORKER_STOPPING, std::memory_order_release);
      Thread_RequestStop(record);
      m_mutex.Leave();
      UnlockWake();
      return;
    }
  }
  // Only m_mutex is released here. Pushers need the wake-up lock first, so no job can arrive, and
  // no signal be missed, between the check and Thread_Wait.
  m_mutex.Leave();
  if (!m_threaded) return;
  // A job queued between the first look and the lock is run at once rather
  // than after a whole idle wait.
  ThreadRecord* record = m_thread.load(std::memory_order_acquire);
  if (empty && record != nullptr && m_state.load(std::memory_order_acquire) == JOB_WORKER_IDLE &&
      !Thread_StopRequested(record)) {
    Thread_Wait(record, kJobWorkerWaitMicros);  // releases the wake-up lock
  } else {
    UnlockWake();
  }
}

// Collects a thread that has ended after idling. One that is still stopping is left for a later
// call.
void JobWorker::Reap() {
  if (!m_threaded) return;
  LockWake();
  m_mutex.Enter();
  ThreadRecord* ended = nullptr;
  if (m_state.load(std::memory_order_acquire) == JOB_WORKER_ENDED) {
    ended = m_thread.exchange(nullptr);
    if (ended != nullptr) Thread_Join(ended);
    m_state.store(JOB_WORKER_NO_THREAD, std::memory_order_release);
  }
  m_mutex.Leave();
  UnlockWake();
  delete ended;
}

int64_t JobWorker_ThreadMain(void* argument) {
  ThreadRecord* record = static_cast<ThreadRecord*>(argument);
  JobWorker* worker = static_cast<JobWorker*>(record->data);
  while (!Thread_StopRequested(record)) {
    try {
      worker->Step();
    } catch (const ZqrQXLException& e) {
      // No script is running on this thread to take the error; report it
      // and keep the worker alive.
      DebugConsole->Output("%s", e.what());
    }
  }
  // A record replaced meanwhile belongs to no worker state any more.
  if (worker->m_thread.load(std::memory_order_acquire) == record) {
    // After this store the thread takes no lock and leaves the worker alone, which is why QueueJob
    // and Reap can join it while holding both locks.
    worker->m_state.store(JOB_WORKER_ENDED, std::memory_order_release);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The manager

JobManager::JobManager() : m_tokens(new OpenHashMap(HashMapKeys::Int, 8)) {}

JobManager::~JobManager() {
  // Workers go before the token map, because a job still finishing on a thread releases its token
  // there.
  for (int32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
  delete[] m_workers;
  delete m_mainWorker;
  delete m_tokens;
}

// Replaces all workers, waiting for the old threads and dropping their unrun jobs, then forgets
// all tokens. A negative count is treated as 0.
void JobManager::Init(int32_t workerCount) {
  for (int32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
  delete[] m_workers;
  delete m_mainWorker;
  m_workerCount = std::max(workerCount, 0);
  m_workers = new JobWorker*[static_cast<size_t>(m_workerCount) + 1];
  for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i] = new JobWorker(this, i, true);
  m_mainWorker = new JobWorker(this, -1, false);
  CCriticalSectionGuard guard(m_mutex);
  m_tokenCounter = 0;
  m_tokens->Clear(false);
}

// Headless runs get no threads: all jobs go to the main worker, and each RunMainWorkerJobs call is
// limited to jobs that were there when it began.
void JobManager::Init() {
  const bool headless = Platform_Backend() == PlatformBackend::Headless;
  Init(headless ? 0 : JobManager_WorkerCountFor(Thread_HardwareConcurrency()));
  m_mainWaitQueuedOnly = headless;
}

JobWorker* JobManager::Worker(int32_t index) const {
  return index >= 0 && index < m_workerCount ? m_workers[index] : nullptr;
}

// Looks at up to kJobWorkerProbes workers and returns the first that is idle with an empty queue,
// else the one with the fewest jobs; the earlier one wins a tie. With more workers than probes
// they are drawn at random, possibly the same one twice.
JobWorker* JobManager::ChooseWorker(bool forceMain) {
  if (forceMain || m_workerCount == 0) return m_mainWorker;
  const int32_t probes = std::min(m_workerCount, kJobWorkerProbes);
  const bool random = m_workerCount > kJobWorkerProbes;
  JobWorker* best = nullptr;
  for (int32_t i = 0; i < probes; ++i) {
    const int r = random ? (probeRandom != nullptr ? probeRandom() : std::rand()) : i;
    // The second modulo copes with a negative random value: for -3 and 8 workers, -3 + 8 gives
    // index 5.
    JobWorker* worker = m_workers[random ? (r % m_workerCount + m_workerCount) % m_workerCount : i];
    const int32_t queued = worker->Queued();
    if (queued == 0 && worker->State() == JOB_WORKER_IDLE) return worker;
    if (best == nullptr || queued < best->Queued()) best = worker;
  }
  return best;
}

int64_t JobManager::PushJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                            int32_t dependencyCount, bool forceMain) {
  if (function == nullptr || m_mainWorker == nullptr) return -1;
  return ChooseWorker(forceMain)->QueueJob(function, argument, token, dependencies, dependencyCount);
}

// The creator holds the first reference. Queuing a job with the token makes it 2, the finished job
// brings it back to 1, and waiting jobs may run only after the creator releases it as well.
// Numbers wrap to 0, never below, since a negative token means none.
int32_t JobManager::NewTaskToken() {
  CCriticalSectionGuard guard(m_mutex);
  const int32_t token = m_tokenCounter;
  m_tokenCounter = m_tokenCounter == INT32_MAX ? 0 : m_tokenCounter + 1;
  IntHashMap_Insert(m_tokens, token, CountValue(1));
  return token;
}

void JobManager::AcquireTaskToken(int32_t token) {
  CCriticalSectionGuard guard(m_mutex);
  OpenHashMapBucket* bucket = m_tokens->FindBucket(static_cast<uint32_t>(token));
  if (bucket == nullptr) Error_Raise("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
  bucket->value = CountValue(ValueCount(bucket->value) + 1);
}

void JobManager::ReleaseTaskToken(int32_t token) {
  CCriticalSectionGuard guard(m_mutex);
  OpenHashMapBucket* bucket = m_tokens->FindBucket(static_cast<uint32_t>(token));
  if (bucket == nullptr) Error_Raise("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
  const uint32_t count = ValueCount(bucket->value);
  if (count == 1) {
    m_tokens->Remove(static_cast<uint32_t>(token));
    return;
  }
  // Catches a count that has already gone wrong before it is lowered further. For a count of 0 the
  // message shows -1.
  if (count == 0 || count > 0x80000000u) {
    Error_Raise("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                token, static_cast<int32_t>(count - 1));
  }
  bucket->value = CountValue(count - 1);
}

bool JobManager::TokenExists(int32_t token) const {
  CCriticalSectionGuard guard(m_mutex);
  return m_tokens->FindBucket(static_cast<uint32_t>(token)) != nullptr;
}

uint32_t JobManager::TokenReferences(int32_t token) const {
  CCriticalSectionGuard guard(m_mutex);
  OpenHashMapBucket* bucket = m_tokens->FindBucket(static_cast<uint32_t>(token));
  return bucket != nullptr ? ValueCount(bucket->value) : 0;
}

// The whole list is checked under one lock, so the answer holds for a single moment. An empty list
// counts as gone.
bool JobManager::TokensGone(const int32_t* tokens, int32_t count) const {
  CCriticalSectionGuard guard(m_mutex);
  for (int32_t i = 0; i < count; ++i) {
    if (m_tokens->FindBucket(static_cast<uint32_t>(tokens[i])) != nullptr) return false;
  }
  return true;
}

// Runs main-worker jobs until the queue is empty or the budget in microseconds is used, and
// returns what is left, at least 0. Time is checked after each step, so even a budget of 0 allows
// one step, and a long job can overrun.
int64_t JobManager::RunMainWorkerJobs(int64_t budget, int64_t frame) {
  const int64_t deadline = Timing_Microseconds() + budget;
  if (m_mainWorker != nullptr) {
    // In queued-only mode 3 waiting jobs give at most 3 steps, and the id limit keeps out jobs
    // pushed meanwhile. Otherwise blocked jobs are retried until the deadline.
    int32_t tries = m_mainWaitQueuedOnly ? m_mainWorker->Queued() : INT32_MAX;
    const uint64_t idLimit = m_mainWaitQueuedOnly ? g_jobCounter.load() : UINT64_MAX;
    while (m_mainWorker->Queued() > 0 && tries-- > 0) {
      m_mainWorker->Step(idLimit);
      if (Timing_Microseconds() >= deadline) break;
    }
  }
  if (frame < 0) frame = m_frames++;
  // One worker is visited per call, so with 4 workers and rising frame numbers each is looked at
  // every fourth call.
  if (m_workerCount > 0) m_workers[frame % m_workerCount]->Reap();
  return std::max<int64_t>(deadline - Timing_Microseconds(), 0);
}

// Leaves two hardware threads free but gives at least one worker: 8 gives 6, while 2 or 1 gives 1.
int32_t JobManager_WorkerCountFor(int64_t hardwareThreads) {
  return static_cast<int32_t>(std::clamp<int64_t>(hardwareThreads - 2, 1, INT32_MAX));
}

JobManager* JobManager_Get() { return g_manager; }

JobManager* JobManager_Create() {
  if (g_manager == nullptr) {
    g_manager = new JobManager();
    g_manager->Init();
  }
  return g_manager;
}

void JobManager_Destroy() {
  delete g_manager;
  g_manager = nullptr;
}

bool Jobs_Push(JobFunction function, void* argument) { return Jobs_PushTo(function, argument, false); }

// Without a manager the function runs here and has finished when true is returned. With one, true
// only means that the job was queued.
bool Jobs_PushTo(JobFunction function, void* argument, bool forceMain) {
  if (function == nullptr) return false;
  if (g_manager == nullptr) {
    function(argument);
    return true;
  }
  return g_manager->PushJob(function, argument, -1, nullptr, 0, forceMain) >= 0;
}
