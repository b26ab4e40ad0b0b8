// The road scripts other files and tests call directly: the road log, the
// side-stop loader and the side-stop sign.
// Invariant: each is also bound to its global name by its own file.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_road_log_reset);
QXL_DECLARE_SCRIPT(scr_road_log_stat_change);
QXL_DECLARE_SCRIPT(scr_road_summary_store_log);
QXL_DECLARE_SCRIPT(scr_load_side_stop);
QXL_DECLARE_SCRIPT(scr_create_side_stop_sign);
