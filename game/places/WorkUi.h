// What the work screen's files share: the scroll fields that follow from a
// screen's job count (its opener and a run's loader set them the same way).
// Invariant: the handle is never shorter than 32 px nor longer than its track.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// in_display_y_max, scroller_h and scroller_y_max_adj of a screen from its jobs.
void WorkUi_ComputeScroll(const CScriptFrame& f, const CValue& screen);
