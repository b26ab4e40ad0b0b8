// The virtual buttons: on-screen touch controls that take one touch each and
// drive up to five verbs of the touch player, and their list in the library
// state.
// Invariant: everything here lives in namespace input_virtual (member and
// built-in names included, as other parts bind some of the same names);
// the rest of the library reaches these scripts through InputLib_Hooks or
// the record's methods.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputHooks.h"

namespace input_virtual {

QXL_DECLARE_SCRIPT(__input_class_virtual);
QXL_DECLARE_SCRIPT(input_virtual_create);
QXL_DECLARE_SCRIPT(input_virtual_destroy_all);
QXL_DECLARE_SCRIPT(input_virtual_debug_draw);
QXL_DECLARE_SCRIPT(input_is_virtual);
QXL_DECLARE_SCRIPT(__input_virtual_player_set);

// Puts the registry's scripts the rest of the library calls into the seam.
void FillHooks(InputLibHooks& hooks);

// Sample slots kept for the touch history: one more than the most sampling frames.
constexpr int32_t kHistoryFrames = 10;

#define INPUT_VIRTUAL_METHOD(member) QXL_SCRIPT(__input_class_virtual_##member)
// Each method: its script and its member name (method_<name>).
#define INPUT_VIRTUAL_DECLARE(member)                 \
  QXL_DECLARE_SCRIPT(__input_class_virtual_##member); \
  inline CVariableBinding method_##member { #member }
INPUT_VIRTUAL_DECLARE(destroy);
INPUT_VIRTUAL_DECLARE(debug_draw);
INPUT_VIRTUAL_DECLARE(rectangle);
INPUT_VIRTUAL_DECLARE(circle);
INPUT_VIRTUAL_DECLARE(get_position);
INPUT_VIRTUAL_DECLARE(button);
INPUT_VIRTUAL_DECLARE(hpad);
INPUT_VIRTUAL_DECLARE(vpad);
INPUT_VIRTUAL_DECLARE(dpad);
INPUT_VIRTUAL_DECLARE(thumbstick);
INPUT_VIRTUAL_DECLARE(touchpad);
INPUT_VIRTUAL_DECLARE(get_type);
INPUT_VIRTUAL_DECLARE(get_verbs);
INPUT_VIRTUAL_DECLARE(threshold);
INPUT_VIRTUAL_DECLARE(get_threshold);
INPUT_VIRTUAL_DECLARE(active);
INPUT_VIRTUAL_DECLARE(get_active);
INPUT_VIRTUAL_DECLARE(priority);
INPUT_VIRTUAL_DECLARE(get_priority);
INPUT_VIRTUAL_DECLARE(follow);
INPUT_VIRTUAL_DECLARE(get_follow);
INPUT_VIRTUAL_DECLARE(release_behavior);
INPUT_VIRTUAL_DECLARE(get_release_behavior);
INPUT_VIRTUAL_DECLARE(first_touch_only);
INPUT_VIRTUAL_DECLARE(get_first_touch_only);
INPUT_VIRTUAL_DECLARE(reference_point);
INPUT_VIRTUAL_DECLARE(get_reference_point);
INPUT_VIRTUAL_DECLARE(momentary);
INPUT_VIRTUAL_DECLARE(get_momentary);
INPUT_VIRTUAL_DECLARE(pressed);
INPUT_VIRTUAL_DECLARE(check);
INPUT_VIRTUAL_DECLARE(released);
INPUT_VIRTUAL_DECLARE(get_x);
INPUT_VIRTUAL_DECLARE(get_y);
INPUT_VIRTUAL_DECLARE(get_touch_x);
INPUT_VIRTUAL_DECLARE(get_touch_y);
INPUT_VIRTUAL_DECLARE(get_touch_dx);
INPUT_VIRTUAL_DECLARE(get_touch_dy);
INPUT_VIRTUAL_DECLARE(get_touch_start_x);
INPUT_VIRTUAL_DECLARE(get_touch_start_y);
INPUT_VIRTUAL_DECLARE(record_history);
INPUT_VIRTUAL_DECLARE(get_history);
INPUT_VIRTUAL_DECLARE(get_history_direction);
INPUT_VIRTUAL_DECLARE(get_history_distance);
INPUT_VIRTUAL_DECLARE(get_history_speed);
INPUT_VIRTUAL_DECLARE(__set_as_background);
INPUT_VIRTUAL_DECLARE(__clear_state);
INPUT_VIRTUAL_DECLARE(__capture_touchpoint);
INPUT_VIRTUAL_DECLARE(__tick);
INPUT_VIRTUAL_DECLARE(__history_push);

// Members of the record and of its result structs.
QXL_VAR(__global);
QXL_VAR(__destroyed);
QXL_VAR(__background);
QXL_VAR(__circular);
QXL_VAR(__left);
QXL_VAR(__top);
QXL_VAR(__right);
QXL_VAR(__bottom);
QXL_VAR(__width);
QXL_VAR(__height);
QXL_VAR(__x);
QXL_VAR(__y);
QXL_VAR(__radius);
QXL_VAR(__start_x);
QXL_VAR(__start_y);
QXL_VAR(__prev_x);
QXL_VAR(__prev_y);
QXL_VAR(__type);
QXL_VAR(__reference);
QXL_VAR(__verb_click);
QXL_VAR(__verb_left);
QXL_VAR(__verb_right);
QXL_VAR(__verb_up);
QXL_VAR(__verb_down);
QXL_VAR(__max_distance);
QXL_VAR(__threshold_min);
QXL_VAR(__threshold_max);
QXL_VAR(__release_behavior);
QXL_VAR(__active);
QXL_VAR(__priority);
QXL_VAR(__follow);
QXL_VAR(__record_history);
QXL_VAR(__first_touch_only);
QXL_VAR(__momentary);
QXL_VAR(__touch_device);
QXL_VAR(__pressed);
QXL_VAR(__held);
QXL_VAR(__released);
QXL_VAR(__held_buffer);
QXL_VAR(__capture_frame);
QXL_VAR(__touch_start_x);
QXL_VAR(__touch_start_y);
QXL_VAR(__touch_x);
QXL_VAR(__touch_y);
QXL_VAR(__normalized_x);
QXL_VAR(__normalized_y);
QXL_VAR(__history_array);
QXL_VAR(__history_count);
QXL_VAR(__mini);
QXL_VAR(__maxi);
QXL_VAR(__click);
QXL_VAR(__up);
QXL_VAR(__down);
QXL_VAR(__frame);
QXL_VAR(__touch_player);
QXL_VAR(__virtual_array);
QXL_VAR(__virtual_order_dirty);
QXL_VAR(x);
QXL_VAR(y);
QXL_VAR(_result);

QXL_BUILTIN(array_create);
QXL_BUILTIN(array_delete);
QXL_BUILTIN(array_insert);
QXL_BUILTIN(array_push);
QXL_BUILTIN(device_mouse_x_to_gui);
QXL_BUILTIN(device_mouse_y_to_gui);
QXL_BUILTIN(device_mouse_check_button);
QXL_BUILTIN(display_get_width);
QXL_BUILTIN(display_get_height);
QXL_BUILTIN(draw_circle);
QXL_BUILTIN(draw_rectangle);
QXL_BUILTIN(draw_get_alpha);
QXL_BUILTIN(draw_set_alpha);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(point_direction);
QXL_BUILTIN(point_in_circle);
QXL_BUILTIN(point_in_rectangle);

// The library state the record class keeps in its static `__global`.
CValue State(CScriptFrame& f);

}  // namespace input_virtual
