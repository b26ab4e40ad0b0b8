// The endings' scripts, callable from each other's files and from tests.
// Invariant: each is defined once, in the file of its concern.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_ending_get_id);
QXL_DECLARE_SCRIPT(scr_ending_get_devname);
QXL_DECLARE_SCRIPT(scr_ending_get_title);
QXL_DECLARE_SCRIPT(scr_ending_get_text);
QXL_DECLARE_SCRIPT(scr_ending_get_unlock);
QXL_DECLARE_SCRIPT(scr_ending_got);
QXL_DECLARE_SCRIPT(scr_ending_get_meta_number);
QXL_DECLARE_SCRIPT(scr_ending_unlock_get_id);
QXL_DECLARE_SCRIPT(scr_ending_unlock_got);
QXL_DECLARE_SCRIPT(scr_memory_get_id);
QXL_DECLARE_SCRIPT(scr_memory_got);
QXL_DECLARE_SCRIPT(scr_memory_add);
QXL_DECLARE_SCRIPT(scr_ending_queue_unlocks);
QXL_DECLARE_SCRIPT(scr_create_ending_unlock);
QXL_DECLARE_SCRIPT(scr_create_ending);
QXL_DECLARE_SCRIPT(scr_ending_set_text_variables);
