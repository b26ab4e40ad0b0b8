// The road scene's scripts callable directly from other game files and from
// tests: the temporary objects' drawing family and the wheel-pointer presets.
// Invariant: each is defined once, in its script file, and also bound to its
// global name at game start.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_draw_road_temp_objects_way_back);
QXL_DECLARE_SCRIPT(scr_draw_road_temp_objects_back);
QXL_DECLARE_SCRIPT(scr_draw_road_temp_objects_front);
QXL_DECLARE_SCRIPT(scr_draw_road_temp_object_actual);
QXL_DECLARE_SCRIPT(scr_draw_bg_temp_objects);
QXL_DECLARE_SCRIPT(scr_draw_bg_temp_object_actual);
QXL_DECLARE_SCRIPT(scr_drive_ui_drunk);
