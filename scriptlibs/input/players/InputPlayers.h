// The scripts of the player and source records: the two constructors and
// the methods built so far. A method's script is named after its class and
// member (`player.__verb_ensure` runs qxl_Script___input_class_player__verb_ensure).
// Invariant: every method is reached through its record (InputLib_CallMethod),
// never by its script name from another part, so a part may replace a
// method's row without its callers changing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/players/InputRecords.h"

#define INPUT_PLAYER_METHOD(member) QXL_SCRIPT(__input_class_player##member)
#define INPUT_SOURCE_METHOD(member) QXL_SCRIPT(__input_class_source##member)

QXL_DECLARE_SCRIPT(__input_class_source);
QXL_DECLARE_SCRIPT(__input_class_source_toString);
QXL_DECLARE_SCRIPT(__input_class_source__is_connected);
QXL_DECLARE_SCRIPT(__input_class_source__equal_to);
QXL_DECLARE_SCRIPT(__input_class_source__validate_binding);
QXL_DECLARE_SCRIPT(__input_class_source__scan_for_binding);
QXL_DECLARE_SCRIPT(__input_source_scan_for_binding);

QXL_DECLARE_SCRIPT(__input_class_player);
// Verb, verb-group and chord state.
QXL_DECLARE_SCRIPT(__input_class_player__verb_group_ensure);
QXL_DECLARE_SCRIPT(__input_class_player__verb_group_active);
QXL_DECLARE_SCRIPT(__input_class_player__verb_group_is_active);
QXL_DECLARE_SCRIPT(__input_class_player__verb_ensure);
QXL_DECLARE_SCRIPT(__input_class_player__add_complex_verb);
QXL_DECLARE_SCRIPT(__input_class_player__add_chord_state);
QXL_DECLARE_SCRIPT(__input_class_player__verb_set);
QXL_DECLARE_SCRIPT(__input_class_player__verb_set_from_virtual);
// Sources.
QXL_DECLARE_SCRIPT(__input_class_player__sources_clear);
QXL_DECLARE_SCRIPT(__input_class_player__source_add);
QXL_DECLARE_SCRIPT(__input_class_player__source_remove);
QXL_DECLARE_SCRIPT(__input_class_player__source_contains);
QXL_DECLARE_SCRIPT(__input_class_player__source_get_gamepad);
QXL_DECLARE_SCRIPT(__input_class_player__sources_any_rebind_allowed_input);
QXL_DECLARE_SCRIPT(__input_class_player__sources_validate_binding);
QXL_DECLARE_SCRIPT(__input_source_relinquish);
// The frame update.
QXL_DECLARE_SCRIPT(__input_class_player__tick);
QXL_DECLARE_SCRIPT(__input_class_player__tick_basic_verbs);
QXL_DECLARE_SCRIPT(__input_class_player__tick_chord_verbs);
QXL_DECLARE_SCRIPT(__input_class_player__color_set);
QXL_DECLARE_SCRIPT(__input_player_tick_sources);
// Haptics.
QXL_DECLARE_SCRIPT(__input_class_player__vibration_add_event);
QXL_DECLARE_SCRIPT(__input_class_player__tick_vibration);
QXL_DECLARE_SCRIPT(__input_class_player__trigger_effect_set);
QXL_DECLARE_SCRIPT(__input_class_player__trigger_effect_pause);
// The binding scan.
QXL_DECLARE_SCRIPT(__input_class_player__tick_binding_scan);
QXL_DECLARE_SCRIPT(__input_class_player__binding_scan_success);
QXL_DECLARE_SCRIPT(__input_class_player__binding_scan_failure);
// Axis thresholds.
QXL_DECLARE_SCRIPT(__input_class_player__axis_threshold_set);
QXL_DECLARE_SCRIPT(__input_class_player__axis_threshold_get);
// Motion data, gyro and mouse.
QXL_DECLARE_SCRIPT(__input_class_player__motion_data_get);
QXL_DECLARE_SCRIPT(__input_class_player__gyro_enabled_set);
QXL_DECLARE_SCRIPT(__input_class_player__mouse_enabled_set);
// Gamepad queries.
QXL_DECLARE_SCRIPT(__input_class_player__get_invalid_gamepad_bindings);

// What a binding scan and the active-input report share: the gamepad
// constants tried, in order (the fixed twenty, then the state's extended
// ones as they are now), and the ignore/allow test of one raw input value
// (refused by a set struct naming its text, or by an allow struct that
// does not).
std::vector<CValue> InputLib_ScanPadConstants(const CValue& state);
bool InputLib_ScanAccepts(CScriptFrame& f, const CValue& raw, const CValue& ignore, const CValue& allow);

// The method tables, in binding order (a row without a script is a method
// another part of the library builds).
extern const InputMethodRow kInputPlayerMethods[];
extern const int32_t kInputPlayerMethodCount;
extern const InputMethodRow kInputSourceMethods[];
extern const int32_t kInputSourceMethodCount;

// Source kinds.
inline constexpr double INPUT_SOURCE_KEYBOARD = 0;
inline constexpr double INPUT_SOURCE_MOUSE = 1;
inline constexpr double INPUT_SOURCE_GAMEPAD = 2;
inline constexpr double INPUT_SOURCE_TOUCH = 3;
// Source modes the player reads.
inline constexpr double INPUT_SOURCE_MODE_MIXED = 3;
inline constexpr double INPUT_SOURCE_MODE_MULTIDEVICE = 4;
