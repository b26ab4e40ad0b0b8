// Stack-trace frames of compiled scripts, events and methods.
// Invariant: StackTraceTop is the innermost frame of the running compiled
// code (null outside it); every frame lives on the native stack of the
// function that pushed it and is popped by that same function, also while an
// exception unwinds through it, so the chain never points at a dead frame.
#pragma once

#include <cstdint>

struct StackTraceFrame {
  StackTraceFrame* previous;  // the frame below, or null
  const char* name;           // the compiled function's table name
  int32_t line;               // source line of the running statement; < 0: none
};

extern StackTraceFrame* StackTraceTop;

// Fills the frame with the previous top, the name and the first line and
// makes it the top.
inline void StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line) {
  frame->previous = StackTraceTop;
  frame->name = name;
  frame->line = line;
  StackTraceTop = frame;
}

// The frame's previous frame becomes the top.
inline void StackTrace_Pop(StackTraceFrame* frame) { StackTraceTop = frame->previous; }

// Number of frames in the chain from the top.
int32_t StackTrace_Depth();

// Frames whose line follows a position kept elsewhere (interpreted code's
// program counter) get their line brought up to date by this hook; code
// that reads lines from the chain calls StackTrace_Refresh first. Empty:
// every frame keeps its own line.
extern void (*StackTrace_RefreshLines)();
inline void StackTrace_Refresh() {
  if (StackTrace_RefreshLines) StackTrace_RefreshLines();
}
