// The engine functions that the per-frame work of the library calls (the
// system tick, the focus phase, the players' frame update and source
// reading), bound once for every file of the library.
// Invariant: one binding per name program-wide (inline definitions); a
// name another header of the library binds is not repeated here.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
// array_push and point_distance are bound with the verbs' names.
#include "scriptlibs/input/verbs/InputVerbNames.h"

// Pointer and window.
QXL_BUILTIN(device_mouse_x);
QXL_BUILTIN(device_mouse_y);
QXL_BUILTIN(device_mouse_x_to_gui);
QXL_BUILTIN(device_mouse_y_to_gui);
QXL_BUILTIN(device_mouse_check_button_pressed);
QXL_BUILTIN(device_mouse_check_button_released);
QXL_BUILTIN(display_mouse_get_x);
QXL_BUILTIN(display_mouse_get_y);
QXL_BUILTIN(display_get_gui_width);
QXL_BUILTIN(display_get_gui_height);
QXL_BUILTIN(window_get_x);
QXL_BUILTIN(window_get_y);
QXL_BUILTIN(window_get_width);
QXL_BUILTIN(window_get_height);
QXL_BUILTIN(window_get_fullscreen);
QXL_BUILTIN(window_mouse_set);
QXL_BUILTIN(window_has_focus);
QXL_BUILTIN(camera_get_view_x);
QXL_BUILTIN(camera_get_view_y);
QXL_BUILTIN(camera_get_view_width);
QXL_BUILTIN(camera_get_view_height);
QXL_BUILTIN(mouse_wheel_up);
QXL_BUILTIN(mouse_wheel_down);
// Keyboard and focus.
QXL_BUILTIN(keyboard_check);
QXL_BUILTIN(keyboard_check_pressed);
QXL_BUILTIN(keyboard_key_release);
QXL_BUILTIN(keyboard_virtual_show);
QXL_BUILTIN(keyboard_virtual_hide);
QXL_BUILTIN(os_is_paused);
QXL_BUILTIN(io_clear);
// Gamepads (gamepad_get_description is bound in bindings/InputBindings.h).
QXL_BUILTIN(gamepad_enumerate);
QXL_BUILTIN(gamepad_is_connected);
QXL_BUILTIN(gamepad_set_vibration);
QXL_BUILTIN(gamepad_get_guid);
QXL_BUILTIN(gamepad_button_count);
QXL_BUILTIN(gamepad_axis_count);
QXL_BUILTIN(gamepad_hat_count);
// The store platform's extension (called only while it is in use).
QXL_BUILTIN(steam_input_run_frame);
QXL_BUILTIN(steam_input_get_connected_controllers);
QXL_BUILTIN(steam_is_overlay_activated);
// Arrays.
QXL_BUILTIN(array_delete);

// Statics of the window-change detector and the deprecated focus query.
QXL_VAR(_fullscreen_last);
QXL_VAR(_window_x_last);
QXL_VAR(_window_y_last);
QXL_VAR(_window_width_last);
QXL_VAR(_window_height_last);
QXL_VAR(__warned);
