// game_change: starts a new runner process that inherits the window-state
// block, then ends this one once the new process has shown its first frame.
// Invariants: the new program is started directly (never through a shell)
// with the parameters split into an argument vector; a working directory
// that would pass the path limit is refused, not cut; the parent never
// reports success for a child that ended without presenting.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

struct ProcessChangeHooks {
  // Shuts down audio, the display, buffers, the interpreter, data structures
  // and the pools before waiting (empty: nothing).
  void (*shutdownServices)();
  // Leaves exclusive full screen (Part of the display; empty: nothing).
  void (*leaveFullScreen)();
};
extern ProcessChangeHooks ProcessChange_Hooks;

// program "" means this runner. Returns only when the process could not be
// started (the game goes on); otherwise ends the process with 0, or with the
// child's exit code when the child ended before presenting a frame.
void Process_Change(const char* program, const char* parameters, const char* workingDirectory);
// game_change(working directory, parameters).
void F_GameChange(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
