// The cursor record and the public cursor functions: positions, limits,
// movement, gyro and mouse settings.
// Invariant: as everywhere in the pointer part, the names live in namespace
// input_pointer; the player record reaches the cursor through the seam's
// constructor entry only.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/pointer/InputPointer.h"

namespace input_pointer {

// Sets the starting values of a cursor and, on first use, binds the four methods below to its
// statics.
QXL_DECLARE_SCRIPT(__input_class_cursor);
QXL_DECLARE_SCRIPT(__input_class_cursor__set);
QXL_DECLARE_SCRIPT(__input_class_cursor__translate);
// Runs once per frame and ends by calling `__limit` itself.
QXL_DECLARE_SCRIPT(__input_class_cursor__tick);
QXL_DECLARE_SCRIPT(__input_class_cursor__limit);

// The public cursor functions.
QXL_DECLARE_SCRIPT(input_cursor_x);
QXL_DECLARE_SCRIPT(input_cursor_y);
QXL_DECLARE_SCRIPT(input_cursor_dx);
QXL_DECLARE_SCRIPT(input_cursor_dy);
// The space code indexes the state's pointer arrays and selects the area used by the boundary
// limit.
QXL_DECLARE_SCRIPT(input_cursor_coord_space_get);
QXL_DECLARE_SCRIPT(input_cursor_coord_space_set);
QXL_DECLARE_SCRIPT(input_cursor_limit_aabb);
QXL_DECLARE_SCRIPT(input_cursor_limit_circle);
QXL_DECLARE_SCRIPT(input_cursor_limit_boundary);
QXL_DECLARE_SCRIPT(input_cursor_limit_remove);
QXL_DECLARE_SCRIPT(input_cursor_limit_get);
QXL_DECLARE_SCRIPT(input_cursor_set);
QXL_DECLARE_SCRIPT(input_cursor_translate);
QXL_DECLARE_SCRIPT(input_cursor_speed_get);
QXL_DECLARE_SCRIPT(input_cursor_speed_set);
QXL_DECLARE_SCRIPT(input_cursor_inverted_get);
QXL_DECLARE_SCRIPT(input_cursor_inverted_set);
QXL_DECLARE_SCRIPT(input_cursor_elastic_get);
QXL_DECLARE_SCRIPT(input_cursor_elastic_set);
QXL_DECLARE_SCRIPT(input_cursor_elastic_remove);
QXL_DECLARE_SCRIPT(input_cursor_gyro_enabled_get);
QXL_DECLARE_SCRIPT(input_cursor_gyro_enabled_set);
QXL_DECLARE_SCRIPT(input_cursor_gyro_params_get);
QXL_DECLARE_SCRIPT(input_cursor_gyro_params_set);
QXL_DECLARE_SCRIPT(input_cursor_mouse_enabled_get);
QXL_DECLARE_SCRIPT(input_cursor_mouse_enabled_set);

QXL_BUILTIN(round);
QXL_BUILTIN(sqrt);

// Names under which the cursor's statics hold its methods.
QXL_VAR(__set);
QXL_VAR(__translate);
QXL_VAR(__tick);
QXL_VAR(__limit);
// Position at the start of the tick; the current position minus this is the frame's motion.
QXL_VAR(__prev_x);
QXL_VAR(__prev_y);
QXL_VAR(__x);
QXL_VAR(__y);
// Undefined means unset. A limit mode applies only when all of its own members are defined: four
// edges, centre with radius, or the margin.
QXL_VAR(__limit_l);
QXL_VAR(__limit_t);
QXL_VAR(__limit_r);
QXL_VAR(__limit_b);
QXL_VAR(__limit_x);
QXL_VAR(__limit_y);
QXL_VAR(__limit_radius);
QXL_VAR(__limit_boundary_margin);
QXL_VAR(__elastic_x);
QXL_VAR(__elastic_y);
// Zero turns the pull off, and the anchor is then not read.
QXL_VAR(__elastic_strength);
QXL_VAR(__translation_active);
QXL_VAR(__translation_start_x);
QXL_VAR(__translation_start_y);
QXL_VAR(__translation_start_time);
// An undefined end leaves that axis out of the glide.
QXL_VAR(__translation_end_x);
QXL_VAR(__translation_end_y);
QXL_VAR(__translation_end_time);
// True while the mouse drives the cursor; the elastic pull is skipped meanwhile.
QXL_VAR(__using_mouse);
// Distance per tick at a full verb value of 1; mouse and gyro movement do not use it.
QXL_VAR(__speed);
QXL_VAR(__coord_space);

}  // namespace input_pointer
