// Clock, sleep, environment, path and CSV helpers.
// Invariants: Timing_Microseconds never goes backwards while the installed
// clock does not; a precise sleep always ends (on a virtual clock, which
// reading never advances, the spin's remainder is slept instead); the CSV
// reader never writes a cell outside the grid it made.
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

int64_t Timing_CounterFrequency = 1000000;
int64_t Timing_CounterBase = 0;
int32_t Timing_SleepMargin = 10;
void (*Timing_PumpMessages)() = nullptr;
CsvGridHooks Csv_Hooks = {};

namespace {

constexpr int64_t kMaxSleepMicros = 3000000;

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
  const int64_t start = Platform_ClockNow();
  const int64_t margin = static_cast<int64_t>(Timing_SleepMargin) * 1000;
  if (micros > margin) Platform_ClockSleep((micros - margin) / 1000 * 1000);
  const bool virtualClock = IsVirtualClock();
  for (;;) {
    if (Timing_PumpMessages) Timing_PumpMessages();
    const int64_t now = Platform_ClockNow();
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
  const size_t length = static_cast<size_t>(last - path) + (keepSeparator ? 1 : 0);
  return NewText(path, length);
}

uint32_t Math_NextPowerOfTwo(uint32_t v) {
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
  for (size_t i = 0; i < length; ++i) block[i] = static_cast<char>(text[i] & 0xFF);
  block[length] = '\0';
  return block;
}

// ---------------------------------------------------------------------------
// CSV

namespace {

// Splits the text into its lines (terminators become zero bytes); line ends
// inside quotes do not count and empty lines are skipped.
std::vector<char*> SplitLines(char* text, int32_t length) {
  std::vector<char*> lines;
  bool quoted = false;
  char* lineStart = text;
  char* end = text + length;
  for (char* p = text; p < end && *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
      continue;
    }
    if (quoted || (*p != '\r' && *p != '\n')) continue;
    if (p > lineStart) lines.push_back(lineStart);
    *p = '\0';
    lineStart = p + 1;
  }
  char* stop = static_cast<char*>(std::memchr(lineStart, 0, static_cast<size_t>(end - lineStart)));
  if (!stop) stop = end;
  if (stop > lineStart) lines.push_back(lineStart);
  return lines;
}

int32_t CountColumns(const char* line) {
  int32_t commas = 0;
  bool quoted = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (*p == ',' && !quoted) ++commas;
  }
  return commas + 1;
}

void StoreFields(int32_t grid, int32_t row, const char* line, int32_t width) {
  std::string field;
  int32_t column = 0;
  bool quoted = false;
  for (const char* p = line;; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '\0') {
        quoted = false;
        --p;  // end the field at the terminator
        continue;
      }
      if (c == '"') {
        if (p[1] == '"') {
          field.push_back('"');
          ++p;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\0') {
      if (column < width) Grid_SetCellString(grid, column, row, field.c_str());
      ++column;
      field.clear();
      if (c == '\0') return;
    } else {
      field.push_back(c);
    }
  }
}

}  // namespace

void Grid_SetCellString(int32_t grid, int32_t column, int32_t row, const char* text) {
  if (Csv_Hooks.gridSetCellString) Csv_Hooks.gridSetCellString(grid, column, row, text);
}

int32_t Csv_LoadToGrid(const char* name) {
  if (!Csv_Hooks.readFile || !Csv_Hooks.gridCreate || !name) return -1;
  int32_t length = 0;
  char* text = Csv_Hooks.readFile(name, &length);
  if (!text) return -1;
  struct Owned {
    char* p;
    ~Owned() { MemoryManager_Free(p); }
  } owned{text};
  if (length <= 0 || text[0] == '\0') return -1;
  const std::vector<char*> lines = SplitLines(text, length);
  if (lines.empty()) return -1;
  const int32_t width = CountColumns(lines[0]);
  const int32_t height = static_cast<int32_t>(lines.size());
  const int32_t grid = Csv_Hooks.gridCreate(width, height);
  if (grid < 0) return -1;
  for (int32_t row = 0; row < height; ++row) StoreFields(grid, row, lines[static_cast<size_t>(row)], width);
  return grid;
}

// ---------------------------------------------------------------------------
// Consoles

tagIConsole::~tagIConsole() = default;
bool tagIConsole::IsAvailable() { return true; }

void DummyConsole::Output(const char*, ...) {}

DummyConsole DummyConsole_Instance;
tagIConsole* InfoConsole = &DummyConsole_Instance;
