// Small services the engine leans on: the microsecond clock and the sleep
// that paces frames (both over the platform clock, so headless runs use the
// virtual clock), environment variables, file-path and text helpers, the
// the silent information console.
#pragma once

#include <cstdint>

// ---- clock -------------------------------------------------------------------

// Counter ticks per second (the platform clock counts microseconds) and the
// raw reading taken by Timing_Init.
extern int64_t Timing_CounterFrequency;
extern int64_t Timing_CounterBase;
// Milliseconds a precise sleep leaves to the final spin (default 10).
extern int32_t Timing_SleepMargin;
// Window-message pump run while a precise sleep spins; null: none.
extern void (*Timing_PumpMessages)();

void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Microseconds();
// Sleeps t microseconds (capped at 3 s; nothing for t <= 0). A precise
// sleep waits coarsely until the margin is left, then spins on the clock
// pumping messages.
void Timing_Sleep(int64_t micros, bool precise);
// Negative margins become 0.
void Timing_SetSleepMargin(int32_t milliseconds);

// ---- environment, paths, numbers, text -------------------------------------------

// The environment's value as a new engine block (MemoryManager_Free), or
// null when unset.
char* Env_GetVariable(const char* name);
// The path before its last "\" or "/" (with it when keepSeparator), as a new
// engine block; the empty text when there is no separator or no part.
char* FilePath_ExtractDirectory(const char* path, bool keepSeparator);
// Smallest power of two not below v; 0 for 0 and for values above 2^31.
uint32_t Math_NextPowerOfTwo(uint32_t v);
bool ReturnFalse();
// Each code unit's low 8 bits, zero-terminated, in a new engine block.
char* String_WideToNarrow(const char16_t* text);

// ---- the silent console ------------------------------------------------------------------

// The console interface the engine writes diagnostics through.
class tagIConsole {
 public:
  virtual ~tagIConsole();
  virtual bool IsAvailable();
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Output does nothing; the default information console until a log file
// is asked for.
class DummyConsole final : public tagIConsole {
 public:
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};
extern DummyConsole DummyConsole_Instance;
// The information console in force (DummyConsole_Instance at start).
extern tagIConsole* InfoConsole;
