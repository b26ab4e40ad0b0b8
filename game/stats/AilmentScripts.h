// The ailment scripts, callable from other game files and from tests (each
// is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_ailment_get_dev_name);
QXL_DECLARE_SCRIPT(scr_ailment_get_name);
QXL_DECLARE_SCRIPT(scr_ailment_get_sprite);
QXL_DECLARE_SCRIPT(scr_ailment_get_type);
QXL_DECLARE_SCRIPT(scr_ailment_get_expire_time);
QXL_DECLARE_SCRIPT(scr_ailment_get_id);
QXL_DECLARE_SCRIPT(scr_ailment_got);
QXL_DECLARE_SCRIPT(scr_ailment_get_random);
QXL_DECLARE_SCRIPT(scr_count_negative_ailments);
QXL_DECLARE_SCRIPT(scr_count_positive_ailments);
QXL_DECLARE_SCRIPT(scr_check_spartan);
QXL_DECLARE_SCRIPT(scr_ailments_time_inc);
QXL_DECLARE_SCRIPT(scr_ailment_add);
QXL_DECLARE_SCRIPT(scr_ailment_cure);
QXL_DECLARE_SCRIPT(scr_ailment_cure_all);
QXL_DECLARE_SCRIPT(scr_ailment_cure_random_negative);
QXL_DECLARE_SCRIPT(scr_ailment_cure_random_positive);
