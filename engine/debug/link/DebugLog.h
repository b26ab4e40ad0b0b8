// The debugger's log: typed lines queued for the next frame reply, and the
// mirrored console text. Invariants: at most 4,096 lines wait (later ones are
// dropped until a reply drains the queue), each at most 511 characters; the
// console block never holds more than 32,766 characters. Main thread only.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t kDebugLogMaxLines = 4096;
constexpr int32_t kDebugLogTextMax = 512;  // with the terminating NUL
constexpr int32_t kDebugConsoleBlockSize = 32768;

// Log types of the lines.
constexpr int32_t DEBUG_LOG_MESSAGE = 1;
constexpr int32_t DEBUG_LOG_GAME_FLOW = 2;
constexpr int32_t DEBUG_LOG_GRAPHICS = 4;

struct DebugLogEntry {
  int32_t type;
  char* text;
};

void Debug_LogCapture(int32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_AppendConsoleText(const char* text);

// Console mirroring: while on, every console line is also appended to the block.
extern bool Debug_ConsoleMirroring;

// The frame reply's log field: u16 count, then per line u16 type, u32 length
// + 1 and the text; the queue is emptied (its capacity kept).
void DebugLog_WriteQueue(IBuffer* out);
// The console text field (u32 length + 1 and the text; an empty text when
// the block was never made); the block is emptied.
void DebugLog_WriteConsoleText(IBuffer* out);

// Inspection and reset.
int32_t DebugLog_Count();
int32_t DebugLog_Capacity();
const DebugLogEntry* DebugLog_Entry(int32_t index);  // null outside the queue
int64_t DebugLog_ConsoleLength();
int64_t DebugLog_ConsoleBlockBytes();  // 0 until the block is made
// Frees the queue and the block (shutdown, tests).
void DebugLog_Reset();
