// Trigger hooks of the game events that the clock calls before their owner
// has written them: each raises "<script> is not available in this build"
// and is listed with the placeholders; the owner replaces it here.
// Invariant: each is bound to its global name, where tests put stand-ins.
#include "game/GamePlaceholder.h"
#include "game/stats/StatsNames.h"

GAME_PLACEHOLDER_BOUND(scr_trigger_day_status_change)
GAME_PLACEHOLDER_BOUND(scr_trigger_new_day)
