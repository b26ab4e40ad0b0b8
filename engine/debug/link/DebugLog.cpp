// The log queue and the console block. The queue's capacity doubles one step
// before it would fill, so an append never writes past the array; formatting
// goes through a 512-byte buffer, so a line can never be longer than 511.
#include "engine/debug/link/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/debug/link/DebugWire.h"

// Holds debugger output between replies in two file-level stores: a growing array of typed lines
// and one fixed block of console text. Captures and appends fill them, and the two write functions
// copy them into a reply and empty them but keep the memory for the next round. Both stores are
// allocated on first use, and only the reset gives them back.
bool Debug_ConsoleMirroring = false;

namespace {

DebugLogEntry* g_logEntries = nullptr;
uint16_t g_logCount = 0;
uint16_t g_logCapacity = 64;

char* g_consoleBlock = nullptr;
int64_t g_consoleLength = 0;

char* DebugLogCopyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

// Once the line limit is reached a new line is dropped before any formatting, so the oldest lines
// are the ones kept.
void Debug_LogCapture(int32_t type, const char* format, ...) {
  if (g_logCount >= kDebugLogMaxLines) return;
  if (g_logEntries == nullptr) {
    // With capacity 64, the 64th line finds 63 + 1 >= 64 and grows the array to 128 before it is
    // stored.
    g_logEntries = new DebugLogEntry[g_logCapacity];
  } else if (g_logCount + 1 >= g_logCapacity) {
    const uint16_t grown = uint16_t(g_logCapacity * 2);
    auto* entries = new DebugLogEntry[grown];
    // The bytewise copy moves the text pointers too, so the old array is freed without freeing its
    // texts.
    std::memcpy(entries, g_logEntries, sizeof(DebugLogEntry) * g_logCount);
    delete[] g_logEntries;
    g_logEntries = entries;
    g_logCapacity = grown;
  }
  char text[kDebugLogTextMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[kDebugLogTextMax - 1] = '\0';
  g_logEntries[g_logCount++] = DebugLogEntry{type, DebugLogCopyText(text)};
}

void Debug_AppendConsoleText(const char* text) {
  if (text == nullptr) return;
  if (g_consoleBlock == nullptr) {
    g_consoleBlock = new char[kDebugConsoleBlockSize];
    g_consoleBlock[0] = '\0';
    g_consoleLength = 0;
  }
  const int64_t n = int64_t(std::strlen(text));
  // A text that does not fit is dropped whole, not cut; a shorter one after it may still go in.
  if (g_consoleLength + n > kDebugConsoleBlockSize - 2) return;
  std::memcpy(g_consoleBlock + g_consoleLength, text, size_t(n) + 1);
  g_consoleLength += n;
}

void DebugLog_WriteQueue(IBuffer* out) {
  DebugWire_U16(out, g_logCount);
  for (uint16_t i = 0; i < g_logCount; ++i) {
    const DebugLogEntry& entry = g_logEntries[i];
    const int32_t length = int32_t(std::strlen(entry.text));
    DebugWire_U16(out, uint16_t(entry.type));
    // The length counts the NUL that DebugWire_Text adds, so "abc" is announced as 4 bytes.
    DebugWire_U32(out, uint32_t(length + 1));
    DebugWire_Text(out, entry.text, length);
    delete[] entry.text;
  }
  g_logCount = 0;
}

void DebugLog_WriteConsoleText(IBuffer* out) {
  if (g_consoleBlock == nullptr) {
    DebugWire_U32(out, 1);
    DebugWire_Text(out, "", 0);
    return;
  }
  DebugWire_U32(out, uint32_t(g_consoleLength + 1));
  DebugWire_Text(out, g_consoleBlock, int32_t(g_consoleLength));
  g_consoleLength = 0;
  g_consoleBlock[0] = '\0';
}

int32_t DebugLog_Count() { return g_logCount; }
int32_t DebugLog_Capacity() { return g_logCapacity; }

// The pointer goes stale when a later capture grows the array, and its text is freed once the
// queue is written out.
const DebugLogEntry* DebugLog_Entry(int32_t index) {
  return index >= 0 && index < g_logCount ? &g_logEntries[index] : nullptr;
}

int64_t DebugLog_ConsoleLength() { return g_consoleLength; }
int64_t DebugLog_ConsoleBlockBytes() { return g_consoleBlock != nullptr ? kDebugConsoleBlockSize : 0; }

void DebugLog_Reset() {
  for (uint16_t i = 0; i < g_logCount; ++i) delete[] g_logEntries[i].text;
  delete[] g_logEntries;
  g_logEntries = nullptr;
  g_logCount = 0;
  // The capacity must return to its starting value with the array gone, because the next capture
  // allocates exactly this many entries.
  g_logCapacity = 64;
  delete[] g_consoleBlock;
  g_consoleBlock = nullptr;
  g_consoleLength = 0;
}
