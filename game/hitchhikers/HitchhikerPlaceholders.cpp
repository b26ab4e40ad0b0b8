// Scripts of the hitchhikers that the run record and the dashboard call before
// their owner has written them: each raises "<script> is not available in
// this build" and is listed with the placeholders; the owner replaces it here.
// Invariant: each is bound to its global name, where tests put stand-ins.
// The sprite and portrait lookups are left unbound: the road controller's
// Create asks for them with no rider aboard, and a call by name of an unbound
// script answers undefined (and is listed) instead of stopping the run.
#include "game/GamePlaceholder.h"
#include "game/stats/StatsNames.h"

GAME_PLACEHOLDER_BOUND(scr_hh_get_desc)
GAME_PLACEHOLDER_BOUND(scr_hh_get_name)
GAME_PLACEHOLDER_BOUND(scr_hh_kick)
GAME_PLACEHOLDER_BOUND(scr_hh_swap_slots)
