// Scripts of the car that the run record and the dashboard call before
// their owner has written them: each raises "<script> is not available in
// this build" and is listed with the placeholders; the owner replaces it here.
// Invariant: each is bound to its global name, where tests put stand-ins.
#include "game/GamePlaceholder.h"
#include "game/stats/StatsNames.h"

GAME_PLACEHOLDER_BOUND(scr_black_out)
GAME_PLACEHOLDER_BOUND(scr_car_wear_get_id)
GAME_PLACEHOLDER_BOUND(scr_car_wear_inc)
GAME_PLACEHOLDER_BOUND(scr_close_car_menu)
