// The process clock. The installed pointer is atomic so that worker threads
// reading the time never see a torn value while a test swaps clocks; the
// default clocks live for the whole process so a stale reference stays valid.
#include "engine/platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

#include "engine/platform/Backend.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr long kNanosPerSecond = 1000000000L;

std::atomic<CClock*> g_installed{nullptr};

CClock& DefaultClock() {
  static CRealClock realClock;
  static CVirtualClock virtualClock;
  static CClock* const chosen =
      Platform_Backend() == PlatformBackend::Headless ? static_cast<CClock*>(&virtualClock) : &realClock;
  return *chosen;
}

}  // namespace

CClock::~CClock() = default;

int64_t CRealClock::NowMicros() const {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

void CRealClock::SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  // Seconds since boot plus at most ~9.2e12 seconds cannot overflow time_t.
  deadline.tv_sec += static_cast<time_t>(micros / kMicrosPerSecond);
  deadline.tv_nsec += static_cast<long>(micros % kMicrosPerSecond) * 1000;
  if (deadline.tv_nsec >= kNanosPerSecond) {
    deadline.tv_nsec -= kNanosPerSecond;
    deadline.tv_sec += 1;
  }
  // An absolute deadline makes a retry after EINTR wait only what is left.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

CVirtualClock::CVirtualClock(int64_t startMicros) : m_now(startMicros) {}

int64_t CVirtualClock::NowMicros() const {
  return std::atomic_ref<int64_t>(m_now).load(std::memory_order_acquire);
}

void CVirtualClock::SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  std::atomic_ref<int64_t> now(m_now);
  int64_t seen = now.load(std::memory_order_relaxed);
  int64_t next;
  do {
    next = seen > INT64_MAX - micros ? INT64_MAX : seen + micros;
  } while (!now.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

CClock& Platform_Clock() {
  CClock* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : DefaultClock();
}

int64_t Platform_ClockNow() { return Platform_Clock().NowMicros(); }

void Platform_ClockSleep(int64_t micros) { Platform_Clock().SleepMicros(micros); }

CClock* Platform_InstallClock(CClock* clock) {
  return g_installed.exchange(clock, std::memory_order_acq_rel);
}
