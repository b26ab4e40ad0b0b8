// Names only the run record's and the dashboard's tests bind (the rest come
// from game/stats/StatsNames.h).
#pragma once

#include "game/stats/StatsNames.h"

QXL_BUILTIN(audio_emitter_create);
QXL_BUILTIN(alarm_get);
