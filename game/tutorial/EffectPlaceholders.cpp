// Scripts of the screen effects that the run record and the dashboard call before
// their owner has written them: each raises "<script> is not available in
// this build" and is listed with the placeholders; the owner replaces it here.
// Invariant: each is bound to its global name, where tests put stand-ins.
#include "game/GamePlaceholder.h"
#include "game/stats/StatsNames.h"

GAME_PLACEHOLDER_BOUND(scr_create_gui_effect)
GAME_PLACEHOLDER_BOUND(scr_create_stat_change_effect)
