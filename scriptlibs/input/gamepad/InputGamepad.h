// The gamepad part of the library: the gamepad record, its mapping entries
// and the public gamepad functions. Member names are bound here under a
// prefix of this part's own (`pad_`, `padfn_`), so a file of this folder
// can share a batch with any other part's files whatever names they bind.
// Invariant: a record's methods and an entry's tick are reached through
// the record (InputLib_CallMethod), never by script name from outside.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/players/InputRecords.h"

#define INPUT_PAD_NAME(name) \
  inline CVariableBinding pad_##name { #name }
#define INPUT_PAD_BUILTIN(name) QXL_FUNCTION_NAMED(padfn_##name, #name)

// The mapping entry's fields and its one method.
INPUT_PAD_NAME(__kvg);
INPUT_PAD_NAME(__sdl_name);
INPUT_PAD_NAME(__invert);
INPUT_PAD_NAME(__clamp_negative);
INPUT_PAD_NAME(__clamp_positive);
INPUT_PAD_NAME(__reverse);
INPUT_PAD_NAME(__limited_range);
INPUT_PAD_NAME(__extended_range);
INPUT_PAD_NAME(__hat_mask);
INPUT_PAD_NAME(__scale);
INPUT_PAD_NAME(__raw_negative);
INPUT_PAD_NAME(__raw_positive);
INPUT_PAD_NAME(__hat_mask_negative);
INPUT_PAD_NAME(__hat_mask_positive);
INPUT_PAD_NAME(__positive_clamp_negative);
INPUT_PAD_NAME(__positive_clamp_positive);
INPUT_PAD_NAME(__negative_clamp_negative);
INPUT_PAD_NAME(__negative_clamp_positive);
INPUT_PAD_NAME(__held_previous);
INPUT_PAD_NAME(__value_previous);
INPUT_PAD_NAME(__value_delta);
INPUT_PAD_NAME(__tick);

// The gamepad record's fields.
INPUT_PAD_NAME(__description);
INPUT_PAD_NAME(__guid);
INPUT_PAD_NAME(__xinput);
INPUT_PAD_NAME(__raw_type);
INPUT_PAD_NAME(__simple_type);
INPUT_PAD_NAME(__sdl2_definition);
INPUT_PAD_NAME(__guessed_type);
INPUT_PAD_NAME(__blacklisted);
INPUT_PAD_NAME(__vendor);
INPUT_PAD_NAME(__product);
INPUT_PAD_NAME(__button_count);
INPUT_PAD_NAME(__axis_count);
INPUT_PAD_NAME(__hat_count);
INPUT_PAD_NAME(__mapping);
INPUT_PAD_NAME(__custom_mapping);
INPUT_PAD_NAME(__xinput_trigger_range);
INPUT_PAD_NAME(__stadia_trigger_test);
INPUT_PAD_NAME(__saffun_axis_test);
INPUT_PAD_NAME(__steam_handle_index);
INPUT_PAD_NAME(__steam_handle);
INPUT_PAD_NAME(__vibration_support);
INPUT_PAD_NAME(__vibration_scale);
INPUT_PAD_NAME(__vibration_left);
INPUT_PAD_NAME(__vibration_right);
INPUT_PAD_NAME(__vibration_received_this_frame);
INPUT_PAD_NAME(__led_pattern);
INPUT_PAD_NAME(__motion);
INPUT_PAD_NAME(__mapping_kvg_to_raw);
INPUT_PAD_NAME(__mapping_array);
INPUT_PAD_NAME(__connection_time);
INPUT_PAD_NAME(__scan_start_time);
INPUT_PAD_NAME(__disconnection_frame);
// The LED pattern struct, and the tester's switch in the library state.
INPUT_PAD_NAME(__pattern);
INPUT_PAD_NAME(__layout);
INPUT_PAD_NAME(__gamepad_tester_data);
INPUT_PAD_NAME(__enabled);

// The record's 22 methods, in binding order.
INPUT_PAD_NAME(__discover);
INPUT_PAD_NAME(__get_any_pressed);
INPUT_PAD_NAME(__get_held);
INPUT_PAD_NAME(__get_pressed);
INPUT_PAD_NAME(__get_released);
INPUT_PAD_NAME(__get_value);
INPUT_PAD_NAME(__get_delta);
INPUT_PAD_NAME(__is_axis);
INPUT_PAD_NAME(__set_custom_mapping);
INPUT_PAD_NAME(__set_mapping);
INPUT_PAD_NAME(__set_face_button_mapping);
INPUT_PAD_NAME(__set_dpad_and_thumbstick_mapping);
INPUT_PAD_NAME(__set_dpad_hat_mapping);
INPUT_PAD_NAME(__set_thumbstick_axis_mapping);
INPUT_PAD_NAME(__swap_ab);
INPUT_PAD_NAME(__virtual_set);
INPUT_PAD_NAME(__led_set);
INPUT_PAD_NAME(__color_set);
INPUT_PAD_NAME(__vibration_initialize);
INPUT_PAD_NAME(__vibration_set);
INPUT_PAD_NAME(__trigger_effect_apply);

// The engine's gamepad built-ins, and the Steam platform extension's calls.
INPUT_PAD_BUILTIN(gamepad_get_description);
INPUT_PAD_BUILTIN(gamepad_get_guid);
INPUT_PAD_BUILTIN(gamepad_get_mapping);
INPUT_PAD_BUILTIN(gamepad_button_count);
INPUT_PAD_BUILTIN(gamepad_axis_count);
INPUT_PAD_BUILTIN(gamepad_hat_count);
INPUT_PAD_BUILTIN(gamepad_remove_mapping);
INPUT_PAD_BUILTIN(gamepad_set_vibration);
INPUT_PAD_BUILTIN(gamepad_button_check);
INPUT_PAD_BUILTIN(gamepad_axis_value);
INPUT_PAD_BUILTIN(gamepad_hat_value);
INPUT_PAD_BUILTIN(gamepad_get_axis_deadzone);
INPUT_PAD_BUILTIN(gamepad_set_axis_deadzone);
INPUT_PAD_BUILTIN(array_push);
INPUT_PAD_BUILTIN(steam_input_get_controller_for_gamepad_index);
INPUT_PAD_BUILTIN(steam_input_get_gamepad_index_for_controller);
INPUT_PAD_BUILTIN(steam_input_get_input_type_for_handle);
INPUT_PAD_BUILTIN(steam_input_set_led_color);

#undef INPUT_PAD_NAME
#undef INPUT_PAD_BUILTIN

// The mapping entry kinds (`__input_mapping_kind`).
inline constexpr double INPUT_MAPPING_BUTTON = 0;
inline constexpr double INPUT_MAPPING_AXIS = 1;
inline constexpr double INPUT_MAPPING_HAT = 2;
inline constexpr double INPUT_MAPPING_HAT_PAIR = 3;
inline constexpr double INPUT_MAPPING_BUTTON_PAIR = 4;
inline constexpr double INPUT_MAPPING_AXIS_PAIR = 5;

// The engine's gamepad constants.
inline constexpr double INPUT_GP_FACE1 = 32769;
inline constexpr double INPUT_GP_FACE2 = 32770;
inline constexpr double INPUT_GP_FACE3 = 32771;
inline constexpr double INPUT_GP_FACE4 = 32772;
inline constexpr double INPUT_GP_SHOULDERL = 32773;
inline constexpr double INPUT_GP_SHOULDERR = 32774;
inline constexpr double INPUT_GP_SHOULDERLB = 32775;
inline constexpr double INPUT_GP_SHOULDERRB = 32776;
inline constexpr double INPUT_GP_SELECT = 32777;
inline constexpr double INPUT_GP_START = 32778;
inline constexpr double INPUT_GP_STICKL = 32779;
inline constexpr double INPUT_GP_STICKR = 32780;
inline constexpr double INPUT_GP_PADU = 32781;
inline constexpr double INPUT_GP_PADD = 32782;
inline constexpr double INPUT_GP_PADL = 32783;
inline constexpr double INPUT_GP_PADR = 32784;
inline constexpr double INPUT_GP_AXISLH = 32785;
inline constexpr double INPUT_GP_AXISLV = 32786;
inline constexpr double INPUT_GP_AXISRH = 32787;
inline constexpr double INPUT_GP_AXISRV = 32788;

#define INPUT_GAMEPAD_METHOD(member) QXL_SCRIPT(__input_class_gamepad##member)

QXL_DECLARE_SCRIPT(__input_class_gamepad_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad_mapping__tick);
QXL_DECLARE_SCRIPT(__input_gamepad_value_internal);
QXL_DECLARE_SCRIPT(__input_axis_is_directional);

QXL_DECLARE_SCRIPT(__input_class_gamepad);
QXL_DECLARE_SCRIPT(__input_class_gamepad__discover);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_any_pressed);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_held);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_pressed);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_released);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_value);
QXL_DECLARE_SCRIPT(__input_class_gamepad__get_delta);
QXL_DECLARE_SCRIPT(__input_class_gamepad__is_axis);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_custom_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_face_button_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_dpad_and_thumbstick_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_dpad_hat_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__set_thumbstick_axis_mapping);
QXL_DECLARE_SCRIPT(__input_class_gamepad__tick);
QXL_DECLARE_SCRIPT(__input_class_gamepad__swap_ab);
QXL_DECLARE_SCRIPT(__input_class_gamepad__virtual_set);
QXL_DECLARE_SCRIPT(__input_class_gamepad__led_set);
QXL_DECLARE_SCRIPT(__input_class_gamepad__color_set);
QXL_DECLARE_SCRIPT(__input_class_gamepad__vibration_initialize);
QXL_DECLARE_SCRIPT(__input_class_gamepad__vibration_set);
QXL_DECLARE_SCRIPT(__input_class_gamepad__trigger_effect_apply);

QXL_DECLARE_SCRIPT(input_gamepad_check);
QXL_DECLARE_SCRIPT(input_gamepad_check_pressed);
QXL_DECLARE_SCRIPT(input_gamepad_check_released);
QXL_DECLARE_SCRIPT(input_gamepad_any_pressed);
QXL_DECLARE_SCRIPT(input_gamepad_value);
QXL_DECLARE_SCRIPT(input_gamepad_delta);
QXL_DECLARE_SCRIPT(input_gamepad_is_axis);
QXL_DECLARE_SCRIPT(input_gamepad_is_connected);
QXL_DECLARE_SCRIPT(input_gamepad_is_any_connected);
QXL_DECLARE_SCRIPT(input_gamepad_get_description);
QXL_DECLARE_SCRIPT(input_gamepad_get_type);
QXL_DECLARE_SCRIPT(input_gamepad_get_map);
QXL_DECLARE_SCRIPT(input_gamepad_map_contains);
QXL_DECLARE_SCRIPT(input_gamepad_constant_get_name);
QXL_DECLARE_SCRIPT(input_gamepads_get_status);
// Light colours and the pad-number lights.
QXL_DECLARE_SCRIPT(input_color_get);
QXL_DECLARE_SCRIPT(input_color_set);
QXL_DECLARE_SCRIPT(input_color_reset);
QXL_DECLARE_SCRIPT(__input_gamepad_reset_color);
QXL_DECLARE_SCRIPT(input_led_pattern_get);

// The record's method table, in binding order.
extern const InputMethodRow kInputGamepadMethods[];
extern const int32_t kInputGamepadMethodCount;

// A number the script gave, as an integer for a bitwise test: NaN and
// non-numbers read 0, and the range is clamped before the cast.
int64_t InputLib_PadInteger(const CValue& value);

// Fills the seam entries this part owns.
void InputLib_RegisterGamepads();
