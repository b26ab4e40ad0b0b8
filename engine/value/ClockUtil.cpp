// Clock, sleep, environment and path helpers.
// Invariants: Timing_Microseconds never goes backwards while the installed
// clock does not; a precise sleep always ends (on a virtual clock, which
// reading never advances, the spin's remainder is slept instead).
#include "engine/value/ClockUtil.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Utf8.h"

// Measures time from a base reading, paces sleeps against the platform clock, and hands out text
// copies. Timing_Init sets the base that Timing_Microseconds subtracts; before that call the base
// is 0 and the raw reading comes back. Timing_Sleep compares raw readings instead, so it does not
// depend on the base. The text helpers return blocks from MemoryManager_Allocate that the caller
// owns, and null when that allocation fails.
int64_t Timing_CounterFrequency = 1000000;
int64_t Timing_CounterBase = 0;
int32_t Timing_SleepMargin = 10;
void (*Timing_PumpMessages)() = nullptr;

namespace {

constexpr int64_t kMaxSleepMicros = 3000000;

// `length` leaves out the terminator, and `text` need not end there, which lets
// FilePath_ExtractDirectory copy just the front of a path.
char* NewText(const char* text, size_t length) {
  auto* block = static_cast<char*>(MemoryManager_Allocate(length + 1, __FILE__, __LINE__, false));
  if (!block) return nullptr;
  if (length) std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

bool IsVirtualClock() { return dynamic_cast<CVirtualClock*>(&Platform_Clock()) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Clock

void Timing_Init() {
  Timing_CounterFrequency = 1000000;
  Timing_CounterBase = Platform_ClockNow();
}

int64_t Timing_Microseconds() { return Platform_ClockNow() - Timing_CounterBase; }

void Timing_SetSleepMargin(int32_t milliseconds) { Timing_SleepMargin = milliseconds < 0 ? 0 : milliseconds; }

void Timing_Sleep(int64_t micros, bool precise) {
  if (micros <= 0) return;
  if (micros > kMaxSleepMicros) micros = kMaxSleepMicros;
  if (!precise) {
    Platform_ClockSleep(micros);
    return;
  }
  // Read before the coarse sleep, so that any oversleep there counts towards the total instead of
  // being added to it.
  const int64_t start = Platform_ClockNow();
  const int64_t margin = static_cast<int64_t>(Timing_SleepMargin) * 1000;
  // Rounds down to whole milliseconds: with the margin at 10, a request of 16667 sleeps 6000 here
  // and leaves 10667 to the loop.
  if (micros > margin) Platform_ClockSleep((micros - margin) / 1000 * 1000);
  const bool virtualClock = IsVirtualClock();
  for (;;) {
    // Pumping comes before the reading, so the time the messages take is counted as waited.
    if (Timing_PumpMessages) Timing_PumpMessages();
    const int64_t now = Platform_ClockNow();
    // A clock that was set back would stretch the wait by the size of the step; a reading below
    // `start` ends it instead.
    if (now - start >= micros || now < start) return;
    // Reading a virtual clock never advances it: sleep what is left.
    if (virtualClock) Platform_ClockSleep(micros - (now - start));
  }
}

// ---------------------------------------------------------------------------
// Environment, paths, numbers, text

char* Env_GetVariable(const char* name) {
  if (!name) return nullptr;
  const char* value = std::getenv(name);
  return value ? NewText(value, std::strlen(value)) : nullptr;
}

char* FilePath_ExtractDirectory(const char* path, bool keepSeparator) {
  if (!path) return NewText("", 0);
  const char* last = UTF8_FindLastOf(path, '\\', '/');
  if (!last) return NewText("", 0);
  // For "a/b.txt" this is 2 with the separator ("a/") and 1 without ("a").
  const size_t length = static_cast<size_t>(last - path) + (keepSeparator ? 1 : 0);
  return NewText(path, length);
}

uint32_t Math_NextPowerOfTwo(uint32_t v) {
  // Above 2^31 the shift below would push the single bit out, leaving p at 0 and the loop without
  // an end.
  if (v == 0 || v > 0x80000000u) return 0;
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

bool ReturnFalse() { return false; }

char* String_WideToNarrow(const char16_t* text) {
  size_t length = 0;
  if (text)
    while (text[length]) ++length;
  auto* block = static_cast<char*>(MemoryManager_Allocate(length + 1, __FILE__, __LINE__, false));
  if (!block) return nullptr;
  // Code units above 0xFF lose their high byte: 0x0141 becomes 0x41, "A".
  for (size_t i = 0; i < length; ++i) block[i] = static_cast<char>(text[i] & 0xFF);
  block[length] = '\0';
  return block;
}

// ---------------------------------------------------------------------------
// Consoles

tagIConsole::~tagIConsole() = default;
bool tagIConsole::IsAvailable() { return true; }

void DummyConsole::Output(const char*, ...) {}

DummyConsole DummyConsole_Instance;
tagIConsole* InfoConsole = &DummyConsole_Instance;
