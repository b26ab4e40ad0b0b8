// The library's per-frame scripts: the system tick and the window-focus
// scripts it leans on.
// Invariant: the focus phase runs only inside the tick, once per tick,
// after the clock phase.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__input_system_tick);
QXL_DECLARE_SCRIPT(__input_window_changed);
QXL_DECLARE_SCRIPT(input_game_has_focus);
QXL_DECLARE_SCRIPT(input_window_has_focus);

// Phase 2 of the tick: window focus, the mouse block after focus comes
// back, and whether game input is allowed in this frame.
void InputLib_FocusPhase(CScriptFrame& f, const CValue& state);
