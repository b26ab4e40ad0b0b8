// The weather change, which the clock and the day-change card call before its
// owner has written it: it raises "<script> is not available in this build"
// and is listed with the placeholders; the owner replaces it here.
// Invariant: it is bound to its global name, where tests put stand-ins.
#include "game/GamePlaceholder.h"
#include "game/stats/StatsNames.h"

GAME_PLACEHOLDER_BOUND(scr_weather_change)
