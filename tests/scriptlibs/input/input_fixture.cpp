// The seam's fakes: constructors and scripts standing in for the library's
// other parts, registered once for the whole test binary.
#include "tests/scriptlibs/input/input_fixture.h"

// The constructors with empty bodies add no members. They only give the library a class of its own
// to construct for each hook that asks for one.
QXL_CONSTRUCTOR(input_fake_binding) {}
QXL_CONSTRUCTOR(input_fake_cursor) {}
QXL_CONSTRUCTOR(input_fake_verb_state) {}
QXL_CONSTRUCTOR(input_fake_chord_state) {}
QXL_CONSTRUCTOR(input_fake_gamepad) { InputNote(f, "class_gamepad"); }
QXL_CONSTRUCTOR(input_fake_gamepad_motion) {}
// Returns a plain 0, so a caller that stores or compares the mouse button gets a number.
QXL_SCRIPT(input_fake_mouse_button) { f.Return(0); }
QXL_CONSTRUCTOR(input_fake_player) { InputNoteSeen(f, "class_player"); }
// Keeps its two arguments on the new struct, so a test can tell the sources apart by what the
// library passed for each.
QXL_CONSTRUCTOR(input_fake_source) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__kind"), f.Arg(0)});
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__slot"), f.Arg(1)});
}
// Makes a new struct on each call, so a change to one empty binding does not show in another.
QXL_SCRIPT(input_fake_binding_empty) { f.Return(f.New(qxl_id_input_fake_binding)); }
QXL_SCRIPT(input_fake_key_name_set) {
  // Works on the library's current state, so the entry lands in the dictionary that the library
  // itself holds. The key code is turned into a string because struct members are named by
  // strings: 82 is stored under "82".
  const CValue dict = InputMember(InputStateNow(f), "__key_name_dict");
  CallBuiltin("variable_struct_set", {dict, CallBuiltin("string", {f.Arg(0)}), f.Arg(1)});
}
QXL_SCRIPT(input_fake_ignore_key_add) {
  const CValue dict = InputMember(InputStateNow(f), "__ignore_key_dict");
  // The dictionary is used as a set: the value is just true, and adding the same key again leaves
  // a single entry.
  CallBuiltin("variable_struct_set", {dict, CallBuiltin("string", {f.Arg(0)}), CValue(true)});
}
QXL_SCRIPT(input_fake_steam_type_set) {
  const CValue s = InputStateNow(f);
  // One string key serves both structs, so the raw value and the name of a type can be looked up
  // in the same way.
  const CValue key = CallBuiltin("string", {f.Arg(0)});
  CallBuiltin("variable_struct_set", {InputMember(s, "__steam_type_to_raw"), key, f.Arg(1)});
  CallBuiltin("variable_struct_set", {InputMember(s, "__steam_type_to_name"), key, f.Arg(2)});
}
// A new empty struct stands for a configuration without any verb groups.
QXL_SCRIPT(input_fake_config_verb_groups) { f.Return(CValue::NewStruct()); }
QXL_SCRIPT(input_fake_set_as_background) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__background"), CValue(true)});
  // Returns the struct it was called on, so that calls can be chained on a virtual button.
  f.Return(f.SelfValue());
}
QXL_SCRIPT(input_fake_virtual_create) {
  InputNoteSeen(f, "virtual_create");
  CValue button = CValue::NewStruct();
  // The method is bound to the button itself. When the library calls it, f.SelfValue() is this
  // button, and __background is set on it and not on the caller.
  CallBuiltin("variable_struct_set", {button, CValue("__set_as_background"),
                                      CValue::Method(&qxl_Script_input_fake_set_as_background, button.Obj())});
  f.Return(button);
}
QXL_SCRIPT(input_fake_load_sdl2_from_string) {
  // The note is made before the text is looked at, so a call that ends in the error is recorded as
  // well.
  InputNote(f, "load_sdl2_from_string");
  // The text "broken" lets a test drive the library through a failing mapping; other texts are
  // accepted without being parsed.
  if (InputText(f.Arg(0)) == "broken") Error_Raise("cannot parse the mapping");
}
// Connected: the slot lies in the state's connection table and is marked there.
QXL_SCRIPT(input_fake_gamepad_is_connected) {
  const CValue table = InputMember(InputStateNow(f), "__gamepad_connections_internal");
  const CValue slot = f.Arg(0);
  // Kind and range are checked before the table is indexed. With a table of length 4, slot 3 is
  // looked up, while -1, 4 or a value that is not a real answers false without touching the table.
  const bool inTable = slot.Kind() == VALUE_REAL && slot.Real() >= 0 && slot.Real() < table.Length();
  f.Return(inTable && table[int32_t(slot.Real())].Bool());
}
// The clock part of the tick: the fake raises the frame and copies the clock.
QXL_SCRIPT(input_fake_system_tick) {
  const CValue s = InputStateNow(f);
  // Adds one per call, not per game frame, so two ticks within one frame raise __frame by two.
  CallBuiltin("variable_struct_set", {s, CValue("__frame"), InputMember(s, "__frame") + 1});
  // Must come before the next line: once __current_time is overwritten, the old value is lost and
  // both times would be equal.
  CallBuiltin("variable_struct_set", {s, CValue("__previous_current_time"), InputMember(s, "__current_time")});
  CallBuiltin("variable_struct_set", {s, CValue("__current_time"), InputLib_BuiltinVariable(f, "current_time")});
  CallBuiltin("variable_struct_set", {s, CValue("__cleared"), CValue(false)});
  // Pushed as a bare name without arguments, because the controller test counts the entries that
  // are exactly "system_tick".
  g_inputCalls.push_back("system_tick");
}
// Defines a script that only records that it was called, through both note functions. The macro
// sets no return value, so a hook whose answer a caller depends on needs a fake written out like
// those above.
#define INPUT_FAKE_NOTE(fake, note) \
  QXL_SCRIPT(fake) {                \
    InputNote(f, note);             \
    InputNoteSeen(f, note);         \
  }
// The second argument is the text the tests look for, and it may differ from the name of the fake:
// input_fake_tester_init is noted as "gamepad_tester_init".
INPUT_FAKE_NOTE(input_fake_tester_init, "gamepad_tester_init")
INPUT_FAKE_NOTE(input_fake_finalize_profiles, "finalize_default_profiles")
INPUT_FAKE_NOTE(input_fake_config_verbs, "config_verbs")
INPUT_FAKE_NOTE(input_fake_finalize_groups, "finalize_verb_groups")
INPUT_FAKE_NOTE(input_fake_source_mode_set, "source_mode_set")
INPUT_FAKE_NOTE(input_fake_load_sdl2_from_file, "load_sdl2_from_file")
INPUT_FAKE_NOTE(input_fake_define_types, "define_gamepad_types")
INPUT_FAKE_NOTE(input_fake_load_type_csv, "load_type_csv")
INPUT_FAKE_NOTE(input_fake_load_blacklist_csv, "load_blacklist_csv")
INPUT_FAKE_NOTE(input_fake_stop_trigger_effects, "stop_trigger_effects")
INPUT_FAKE_NOTE(input_fake_verb_consume, "verb_consume")
INPUT_FAKE_NOTE(input_fake_key_is_ignored, "key_is_ignored")
INPUT_FAKE_NOTE(input_fake_axis_is_directional, "axis_is_directional")
INPUT_FAKE_NOTE(input_fake_source_detect_input, "source_detect_input")
INPUT_FAKE_NOTE(input_fake_binding_get_name, "binding_get_name")
INPUT_FAKE_NOTE(input_fake_snap_to_json, "snap_to_json")
INPUT_FAKE_NOTE(input_fake_gamepad_constant_get_name, "gamepad_constant_get_name")
INPUT_FAKE_NOTE(input_fake_gamepad_is_any_connected, "gamepad_is_any_connected")
INPUT_FAKE_NOTE(input_fake_gamepad_discovery, "gamepad_discovery")
INPUT_FAKE_NOTE(input_fake_steam_apply_trigger_effect, "steam_apply_trigger_effect")
INPUT_FAKE_NOTE(input_fake_game_has_focus, "game_has_focus")
INPUT_FAKE_NOTE(input_fake_mouse_capture_set, "mouse_capture_set")
INPUT_FAKE_NOTE(input_fake_mouse_check, "mouse_check")
INPUT_FAKE_NOTE(input_fake_virtual_player_set, "virtual_player_set")
INPUT_FAKE_NOTE(input_fake_gamepad_tester_tick, "gamepad_tester_tick")
INPUT_FAKE_NOTE(input_fake_hotswap_tick, "hotswap_tick")
INPUT_FAKE_NOTE(input_fake_multiplayer_assignment_tick, "multiplayer_assignment_tick")
INPUT_FAKE_NOTE(input_fake_gamepad_reset_color, "gamepad_reset_color")
INPUT_FAKE_NOTE(input_fake_player_apply_trigger_effects, "player_apply_trigger_effects")
INPUT_FAKE_NOTE(input_fake_steam_handles_changed, "steam_handles_changed")
// The binding scan's and the gamepad tester's queries.
INPUT_FAKE_NOTE(input_fake_binding_mouse_button, "binding_mouse_button")
INPUT_FAKE_NOTE(input_fake_binding_mouse_wheel_up, "binding_mouse_wheel_up")
INPUT_FAKE_NOTE(input_fake_binding_mouse_wheel_down, "binding_mouse_wheel_down")
INPUT_FAKE_NOTE(input_fake_binding_gamepad_button, "binding_gamepad_button")
INPUT_FAKE_NOTE(input_fake_binding_gamepad_axis, "binding_gamepad_axis")
INPUT_FAKE_NOTE(input_fake_value_is_binding, "value_is_binding")
INPUT_FAKE_NOTE(input_fake_axis_threshold_get, "axis_threshold_get")
INPUT_FAKE_NOTE(input_fake_keyboard_key, "keyboard_key")
INPUT_FAKE_NOTE(input_fake_gamepad_is_axis, "gamepad_is_axis")
INPUT_FAKE_NOTE(input_fake_gamepad_value, "gamepad_value")
INPUT_FAKE_NOTE(input_fake_gamepad_check, "gamepad_check")
INPUT_FAKE_NOTE(input_fake_gamepad_get_description, "gamepad_get_description")
INPUT_FAKE_NOTE(input_fake_gamepad_get_type, "gamepad_get_type")
INPUT_FAKE_NOTE(input_fake_gamepad_get_map, "gamepad_get_map")
INPUT_FAKE_NOTE(input_fake_profile_exists, "profile_exists")
INPUT_FAKE_NOTE(input_fake_gamepad_value_internal, "gamepad_value_internal")
#undef INPUT_FAKE_NOTE

InputLibHooks InputFakeHooks() {
  // Starts with all fields zero, so a hook that is not assigned below is null and not a leftover
  // value.
  InputLibHooks h = {};
  h.bindingEmpty = &qxl_Script_input_fake_binding_empty;
  // A class hook takes the address of the script id, not the id itself, so an id that is set later
  // is still seen through the pointer. The script hooks take the function directly.
  h.classBinding = &qxl_id_input_fake_binding;
  h.keyNameSet = &qxl_Script_input_fake_key_name_set;
  h.finalizeDefaultProfiles = &qxl_Script_input_fake_finalize_profiles;
  h.configVerbs = &qxl_Script_input_fake_config_verbs;
  h.gamepadTesterInit = &qxl_Script_input_fake_tester_init;
  h.virtualCreate = &qxl_Script_input_fake_virtual_create;
  h.ignoreKeyAdd = &qxl_Script_input_fake_ignore_key_add;
  h.classPlayer = &qxl_id_input_fake_player;
  h.classSource = &qxl_id_input_fake_source;
  h.sourceModeSet = &qxl_Script_input_fake_source_mode_set;
  h.loadSdl2FromFile = &qxl_Script_input_fake_load_sdl2_from_file;
  h.loadSdl2FromString = &qxl_Script_input_fake_load_sdl2_from_string;
  h.defineGamepadTypes = &qxl_Script_input_fake_define_types;
  h.loadTypeCsv = &qxl_Script_input_fake_load_type_csv;
  h.loadBlacklistCsv = &qxl_Script_input_fake_load_blacklist_csv;
  h.gamepadIsConnected = &qxl_Script_input_fake_gamepad_is_connected;
  h.steamTypeSet = &qxl_Script_input_fake_steam_type_set;
  // The restart test looks at this hook and verbConsume together: the Game End event has to call
  // verbConsume first and this one second.
  h.gamepadStopTriggerEffects = &qxl_Script_input_fake_stop_trigger_effects;
  h.configVerbGroups = &qxl_Script_input_fake_config_verb_groups;
  h.finalizeVerbGroups = &qxl_Script_input_fake_finalize_groups;
  h.verbConsume = &qxl_Script_input_fake_verb_consume;
  // The controller's tests depend on this one to move the library's clock, so it must not be
  // replaced by a fake that only takes notes.
  h.systemTick = &qxl_Script_input_fake_system_tick;
  h.keyIsIgnored = &qxl_Script_input_fake_key_is_ignored;
  h.classCursor = &qxl_id_input_fake_cursor;
  h.axisIsDirectional = &qxl_Script_input_fake_axis_is_directional;
  h.sourceDetectInput = &qxl_Script_input_fake_source_detect_input;
  h.bindingGetName = &qxl_Script_input_fake_binding_get_name;
  h.snapToJson = &qxl_Script_input_fake_snap_to_json;
  h.gamepadConstantGetName = &qxl_Script_input_fake_gamepad_constant_get_name;
  h.gamepadIsAnyConnected = &qxl_Script_input_fake_gamepad_is_any_connected;
  h.classVerbState = &qxl_id_input_fake_verb_state;
  h.classChordState = &qxl_id_input_fake_chord_state;
  h.classGamepad = &qxl_id_input_fake_gamepad;
  h.classGamepadMotion = &qxl_id_input_fake_gamepad_motion;
  // Goes through the addresses of the seven fields, so the assignment changes h itself. All of
  // them share one fake and are noted as "gamepad_discovery", which lets a test count the steps
  // but not tell them apart by name.
  for (ScriptFunction* step : {&h.gamepadSetVidPid, &h.gamepadSetDescription, &h.gamepadFindInSdl2Database,
                               &h.gamepadSetType, &h.gamepadSetBlacklist, &h.gamepadSetMapping, &h.gamepadTypeSwapAb})
    *step = &qxl_Script_input_fake_gamepad_discovery;
  h.steamApplyTriggerEffect = &qxl_Script_input_fake_steam_apply_trigger_effect;
  h.gameHasFocus = &qxl_Script_input_fake_game_has_focus;
  h.gamepadTesterTick = &qxl_Script_input_fake_gamepad_tester_tick;
  h.mouseCaptureSet = &qxl_Script_input_fake_mouse_capture_set;
  h.mouseButton = &qxl_Script_input_fake_mouse_button;
  h.mouseCheck = &qxl_Script_input_fake_mouse_check;
  h.virtualPlayerSet = &qxl_Script_input_fake_virtual_player_set;
  h.hotswapTick = &qxl_Script_input_fake_hotswap_tick;
  h.multiplayerAssignmentTick = &qxl_Script_input_fake_multiplayer_assignment_tick;
  h.classGamepad = &qxl_id_input_fake_gamepad;
  h.gamepadResetColor = &qxl_Script_input_fake_gamepad_reset_color;
  h.bindingMouseButton = &qxl_Script_input_fake_binding_mouse_button;
  h.bindingMouseWheelUp = &qxl_Script_input_fake_binding_mouse_wheel_up;
  h.bindingMouseWheelDown = &qxl_Script_input_fake_binding_mouse_wheel_down;
  h.bindingGamepadButton = &qxl_Script_input_fake_binding_gamepad_button;
  h.bindingGamepadAxis = &qxl_Script_input_fake_binding_gamepad_axis;
  h.valueIsBinding = &qxl_Script_input_fake_value_is_binding;
  h.axisThresholdGet = &qxl_Script_input_fake_axis_threshold_get;
  h.keyboardKey = &qxl_Script_input_fake_keyboard_key;
  h.gamepadIsAxis = &qxl_Script_input_fake_gamepad_is_axis;
  h.gamepadValue = &qxl_Script_input_fake_gamepad_value;
  h.gamepadCheck = &qxl_Script_input_fake_gamepad_check;
  h.gamepadGetDescription = &qxl_Script_input_fake_gamepad_get_description;
  h.gamepadGetType = &qxl_Script_input_fake_gamepad_get_type;
  h.gamepadGetMap = &qxl_Script_input_fake_gamepad_get_map;
  h.profileExists = &qxl_Script_input_fake_profile_exists;
  h.gamepadValueInternal = &qxl_Script_input_fake_gamepad_value_internal;
  h.playerApplyTriggerEffects = &qxl_Script_input_fake_player_apply_trigger_effects;
  h.steamHandlesChanged = &qxl_Script_input_fake_steam_handles_changed;
  // Returned by value, and nothing is installed here. The caller assigns the result to
  // InputLib_Hooks and has to put the earlier hooks back afterwards.
  return h;
}

// Has the parameter list of a built-in function, so it can be called like one. The result and both
// instances are unnamed because they are not used, and the result is left as the caller set it.
void InputRecordBox(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only the first argument is recorded. A call without arguments adds an empty string, so the
  // number of entries still equals the number of calls, and args is not read.
  g_inputBoxes.push_back(argc > 0 ? InputText(&args[0]) : "");
}
