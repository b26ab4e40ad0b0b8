// The pointer part of the input library: coordinate transforms, mouse and
// keyboard reading under the library's permission flags, mouse capture and
// the ignored keys.
// Invariant: everything here lives in namespace input_pointer, names bound
// to engine functions included: other parts of the library bind some of the
// same names at file scope, and a batch of the unity build may hold files
// of both. Other parts reach these scripts through InputLib_Hooks.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputHooks.h"

namespace input_pointer {

// Coordinate spaces.
QXL_DECLARE_SCRIPT(__input_transform_coordinate);

// Mouse reading.
QXL_DECLARE_SCRIPT(input_mouse_check);
QXL_DECLARE_SCRIPT(input_mouse_check_pressed);
QXL_DECLARE_SCRIPT(input_mouse_check_released);
QXL_DECLARE_SCRIPT(input_mouse_wheel_up);
QXL_DECLARE_SCRIPT(input_mouse_wheel_down);
QXL_DECLARE_SCRIPT(input_mouse_moved);
QXL_DECLARE_SCRIPT(input_mouse_x);
QXL_DECLARE_SCRIPT(input_mouse_y);
QXL_DECLARE_SCRIPT(input_mouse_dx);
QXL_DECLARE_SCRIPT(input_mouse_dy);
QXL_DECLARE_SCRIPT(input_mouse_coord_space_get);
QXL_DECLARE_SCRIPT(input_mouse_coord_space_set);
QXL_DECLARE_SCRIPT(input_mouse_in_bounds);
QXL_DECLARE_SCRIPT(__input_mouse_button);

// Mouse capture.
QXL_DECLARE_SCRIPT(input_mouse_capture_set);
QXL_DECLARE_SCRIPT(input_mouse_capture_get);

// Keyboard reading and ignored keys.
QXL_DECLARE_SCRIPT(__input_key_is_ignored);
QXL_DECLARE_SCRIPT(__input_keyboard_key);
QXL_DECLARE_SCRIPT(input_ignore_key_add);
QXL_DECLARE_SCRIPT(input_ignore_key_remove);
QXL_DECLARE_SCRIPT(input_keyboard_check);
QXL_DECLARE_SCRIPT(input_keyboard_check_pressed);
QXL_DECLARE_SCRIPT(input_keyboard_check_released);
QXL_DECLARE_SCRIPT(input_keyboard_virtual_show);
QXL_DECLARE_SCRIPT(input_keyboard_virtual_hide);

// Puts the pointer scripts the rest of the library calls into the seam.
void FillHooks(InputLibHooks& hooks);

// Engine functions and names of the pointer files.
QXL_BUILTIN(application_get_position);
QXL_BUILTIN(camera_get_view_x);
QXL_BUILTIN(camera_get_view_y);
QXL_BUILTIN(camera_get_view_width);
QXL_BUILTIN(camera_get_view_height);
QXL_BUILTIN(camera_get_view_angle);
QXL_BUILTIN(dcos);
QXL_BUILTIN(dsin);
QXL_BUILTIN(device_mouse_check_button);
QXL_BUILTIN(device_mouse_check_button_pressed);
QXL_BUILTIN(device_mouse_check_button_released);
QXL_BUILTIN(display_get_gui_width);
QXL_BUILTIN(display_get_gui_height);
QXL_BUILTIN(display_mouse_get_x);
QXL_BUILTIN(display_mouse_get_y);
QXL_BUILTIN(keyboard_check);
QXL_BUILTIN(keyboard_check_pressed);
QXL_BUILTIN(keyboard_check_released);
QXL_BUILTIN(mouse_wheel_up);
QXL_BUILTIN(mouse_wheel_down);
QXL_BUILTIN(steam_show_floating_gamepad_text_input);
QXL_BUILTIN(steam_dismiss_floating_gamepad_text_input);
QXL_BUILTIN(string_upper);
QXL_BUILTIN(surface_get_width);
QXL_BUILTIN(surface_get_height);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(window_get_fullscreen);
QXL_BUILTIN(window_get_visible_rects);
QXL_BUILTIN(window_get_x);
QXL_BUILTIN(window_get_y);
QXL_BUILTIN(window_get_width);
QXL_BUILTIN(window_get_height);
QXL_VAR(__capture);
QXL_VAR(__sensitivity);
QXL_VAR(__blocked);
QXL_VAR(__warned);
QXL_VAR(y);

}  // namespace input_pointer
