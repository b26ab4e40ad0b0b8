// The library's registration.
// Invariant: the engine registers before the library (idempotently), and
// the empty seam entries are always listed with the built-in placeholders.
#include "scriptlibs/input/InputLibRegister.h"

#include "engine/all/EngineRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/pointer/virtual/InputVirtual.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputGamepadTester.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputTick.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

// Wires the input library's parts together through the shared InputLib_Hooks table. Code such as
// the active-input scan calls keyboard and gamepad scripts through an entry of this table instead
// of naming them. Some entries are assigned here directly, while the sources, pointer, virtual and
// feedback parts are handed the table through their FillHooks. An entry has to be filled before a
// script that calls through it runs.
void InputLib_Register() {
  Engine_Register();
  ScriptPlaceholders_AddLister(&InputLib_ListEmptyHooks);
  InputLib_Hooks.bindingEmpty = &qxl_Script_input_binding_empty;
  // Class entries take the address of a script id, not of a script function like their neighbours.
  // A class is constructed from its id, as the active-input scan does with f.New for a binding.
  InputLib_Hooks.classBinding = &qxl_id___input_class_binding;
  InputLib_Hooks.keyNameSet = &qxl_Script___input_key_name_set;
  InputLib_Hooks.bindingGetName = &qxl_Script_input_binding_get_name;
  InputLib_Hooks.finalizeDefaultProfiles = &qxl_Script___input_finalize_default_profiles;
  InputLib_Hooks.configVerbs = &qxl_Script___input_config_verbs;
  InputLib_Hooks.snapToJson = &qxl_Script___input_snap_to_json;
  InputLib_Hooks.bindingMouseButton = &qxl_Script_input_binding_mouse_button;
  InputLib_Hooks.bindingMouseWheelUp = &qxl_Script_input_binding_mouse_wheel_up;
  InputLib_Hooks.bindingMouseWheelDown = &qxl_Script_input_binding_mouse_wheel_down;
  InputLib_Hooks.bindingGamepadButton = &qxl_Script_input_binding_gamepad_button;
  InputLib_Hooks.bindingGamepadAxis = &qxl_Script_input_binding_gamepad_axis;
  InputLib_Hooks.valueIsBinding = &qxl_Script_input_value_is_binding;
  InputLib_Hooks.axisThresholdGet = &qxl_Script_input_axis_threshold_get;
  // Players and sources.
  InputLib_Hooks.classPlayer = &qxl_id___input_class_player;
  InputLib_Hooks.classSource = &qxl_id___input_class_source;
  // Works on the same table as the assignments around it, so if an entry were set in two places,
  // the later one would stand.
  input_sources::FillHooks(InputLib_Hooks);
  // Pointer.
  input_pointer::FillHooks(InputLib_Hooks);
  input_virtual::FillHooks(InputLib_Hooks);
  // Verbs.
  InputLib_Hooks.classVerbState = &qxl_id___input_class_verb_state;
  InputLib_Hooks.verbConsume = &qxl_Script_input_verb_consume;
  InputLib_Hooks.classChordState = &qxl_id___input_class_chord_state;
  InputLib_Hooks.configVerbGroups = &qxl_Script___input_config_verb_groups;
  InputLib_Hooks.finalizeVerbGroups = &qxl_Script___input_finalize_verb_groups;
  // Gamepads.
  InputLib_RegisterGamepads();
  // Feedback.
  input_feedback::FillHooks(InputLib_Hooks);
  // The binding scan's and the gamepad tester's queries of the pointer and the gamepads.
  InputLib_Hooks.keyboardKey = &input_pointer::qxl_Script___input_keyboard_key;
  // The gamepad scan asks this first for each constant: an axis is then read through gamepadValue,
  // anything else through gamepadCheck.
  InputLib_Hooks.gamepadIsAxis = &qxl_Script_input_gamepad_is_axis;
  // The scan compares the absolute value with a threshold and takes the direction from the sign.
  // In the all-input form a directional axis at -0.5 passes the threshold of 0.3 as a negative
  // input, while 0.2 is ignored.
  InputLib_Hooks.gamepadValue = &qxl_Script_input_gamepad_value;
  InputLib_Hooks.gamepadCheck = &qxl_Script_input_gamepad_check;
  InputLib_Hooks.gamepadGetDescription = &qxl_Script_input_gamepad_get_description;
  // The player gamepad queries' views of the gamepads and profiles.
  InputLib_Hooks.gamepadGetType = &qxl_Script_input_gamepad_get_type;
  InputLib_Hooks.gamepadGetMap = &qxl_Script_input_gamepad_get_map;
  InputLib_Hooks.profileExists = &qxl_Script_input_profile_exists;
  InputLib_Hooks.gamepadValueInternal = &qxl_Script___input_gamepad_value_internal;
  // The per-frame tick.
  InputLib_Hooks.systemTick = &qxl_Script___input_system_tick;
  InputLib_Hooks.gameHasFocus = &qxl_Script_input_game_has_focus;
  // The gamepad tester.
  InputLib_Hooks.gamepadTesterInit = &qxl_Script___input_gamepad_tester_init;
  InputLib_Hooks.gamepadTesterTick = &qxl_Script___input_gamepad_tester_tick;
  ScriptPlaceholders_AddLister(&InputLib_ListMissingMethods);
}
