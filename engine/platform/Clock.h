// The process clock: every engine time reading and every sleep goes through
// one installed CClock, so a headless run can swap real time for a virtual
// clock and stay deterministic. Times are int64 microseconds; the virtual
// clock moves only when someone sleeps on it, and then by exactly the time
// asked.
#pragma once

#include <cstdint>

class CClock {
 public:
  virtual ~CClock();
  // Microseconds on this clock's own monotonic time line.
  virtual int64_t NowMicros() const = 0;
  // Waits (or advances) the given microseconds; nothing for 0 or less.
  virtual void SleepMicros(int64_t micros) = 0;
};

// CLOCK_MONOTONIC, read with microsecond resolution; sleeps with
// clock_nanosleep against an absolute deadline, so signals do not shorten it.
class CRealClock final : public CClock {
 public:
  int64_t NowMicros() const override;
  void SleepMicros(int64_t micros) override;
};

// Reading never advances it; a sleep advances it by exactly the time asked
// (saturating at the largest int64). Safe to use from several threads.
class CVirtualClock final : public CClock {
 public:
  explicit CVirtualClock(int64_t startMicros = 0);
  int64_t NowMicros() const override;
  void SleepMicros(int64_t micros) override;

 private:
  // A plain word reached through std::atomic_ref in the .cpp, so that
  // <atomic> stays out of this header.
  alignas(8) mutable int64_t m_now;
};

// The clock in force: the installed one, else the process default (virtual
// under the headless backend, real on the desktop).
CClock& Platform_Clock();
int64_t Platform_ClockNow();
void Platform_ClockSleep(int64_t micros);

// Installs a clock for the whole process (nullptr returns to the default)
// and gives back what was installed before (nullptr for the default).
CClock* Platform_InstallClock(CClock* clock);

// Installs a clock for a scope and restores the previous one on exit.
class CClockOverride {
 public:
  explicit CClockOverride(CClock* clock) : m_previous(Platform_InstallClock(clock)) {}
  ~CClockOverride() { Platform_InstallClock(m_previous); }
  CClockOverride(const CClockOverride&) = delete;
  CClockOverride& operator=(const CClockOverride&) = delete;

 private:
  CClock* m_previous;
};
