// The clock's scripts, callable from other game files and from tests (each
// is defined once, in Clock.cpp).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_time_tick);
QXL_DECLARE_SCRIPT(scr_inc_time);
QXL_DECLARE_SCRIPT(scr_increase_day);
QXL_DECLARE_SCRIPT(scr_is_night);
QXL_DECLARE_SCRIPT(scr_get_time_string);
