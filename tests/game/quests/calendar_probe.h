// The calendar probe's other schedule: when a test sets this, the probe's
// Step runs it (with the step, 1 = the first) instead of its own input
// schedule, after the same Create (ten quests in the log, the calendar open).
#pragma once

#include <functional>

#include "engine/script/authoring/ScriptAuthoring.h"

extern std::function<void(const CScriptFrame&, int)> g_calendarProbeSteps;

// The probe's step counter (1 in the first step).
int CalendarProbe_Step();
