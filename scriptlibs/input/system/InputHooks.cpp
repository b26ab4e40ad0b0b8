// The seam's entries by name, for the error an empty entry raises and for
// the placeholder listing.
// Invariant: every member of InputLibHooks appears exactly once below.
#include "scriptlibs/input/system/InputHooks.h"

#include "engine/value/Error.h"

InputLibHooks InputLib_Hooks = {};

namespace {

struct ScriptEntryName {
  InputScriptEntry entry;
  const char* name;
};
struct ConstructorEntryName {
  InputConstructorEntry entry;
  const char* name;
};

constexpr ScriptEntryName kScripts[] = {
    {&InputLibHooks::bindingEmpty, "input_binding_empty"},
    {&InputLibHooks::keyNameSet, "__input_key_name_set"},
    {&InputLibHooks::finalizeDefaultProfiles, "__input_finalize_default_profiles"},
    {&InputLibHooks::configVerbs, "__input_config_verbs"},
    {&InputLibHooks::bindingGetName, "input_binding_get_name"},
    {&InputLibHooks::snapToJson, "__input_snap_to_json"},
    {&InputLibHooks::bindingMouseButton, "input_binding_mouse_button"},
    {&InputLibHooks::bindingMouseWheelUp, "input_binding_mouse_wheel_up"},
    {&InputLibHooks::bindingMouseWheelDown, "input_binding_mouse_wheel_down"},
    {&InputLibHooks::bindingGamepadButton, "input_binding_gamepad_button"},
    {&InputLibHooks::bindingGamepadAxis, "input_binding_gamepad_axis"},
    {&InputLibHooks::valueIsBinding, "input_value_is_binding"},
    {&InputLibHooks::profileExists, "input_profile_exists"},
    {&InputLibHooks::axisThresholdGet, "input_axis_threshold_get"},
    {&InputLibHooks::gamepadTesterInit, "__input_gamepad_tester_init"},
    {&InputLibHooks::gamepadTesterTick, "__input_gamepad_tester_tick"},
    {&InputLibHooks::virtualCreate, "input_virtual_create"},
    {&InputLibHooks::ignoreKeyAdd, "input_ignore_key_add"},
    {&InputLibHooks::keyIsIgnored, "__input_key_is_ignored"},
    {&InputLibHooks::mouseCaptureSet, "input_mouse_capture_set"},
    {&InputLibHooks::mouseButton, "__input_mouse_button"},
    {&InputLibHooks::keyboardKey, "__input_keyboard_key"},
    {&InputLibHooks::mouseCheck, "input_mouse_check"},
    {&InputLibHooks::virtualPlayerSet, "__input_virtual_player_set"},
    {&InputLibHooks::sourceModeSet, "input_source_mode_set"},
    {&InputLibHooks::sourceDetectInput, "input_source_detect_input"},
    {&InputLibHooks::hotswapTick, "__input_hotswap_tick"},
    {&InputLibHooks::multiplayerAssignmentTick, "__input_multiplayer_assignment_tick"},
    {&InputLibHooks::loadSdl2FromFile, "__input_load_sdl2_from_file"},
    {&InputLibHooks::loadSdl2FromString, "__input_load_sdl2_from_string"},
    {&InputLibHooks::defineGamepadTypes, "__input_define_gamepad_types"},
    {&InputLibHooks::loadTypeCsv, "__input_load_type_csv"},
    {&InputLibHooks::loadBlacklistCsv, "__input_load_blacklist_csv"},
    {&InputLibHooks::gamepadIsConnected, "input_gamepad_is_connected"},
    {&InputLibHooks::gamepadGetType, "input_gamepad_get_type"},
    {&InputLibHooks::gamepadGetMap, "input_gamepad_get_map"},
    {&InputLibHooks::axisIsDirectional, "__input_axis_is_directional"},
    {&InputLibHooks::gamepadSetVidPid, "__input_gamepad_set_vid_pid"},
    {&InputLibHooks::gamepadSetDescription, "__input_gamepad_set_description"},
    {&InputLibHooks::gamepadFindInSdl2Database, "__input_gamepad_find_in_sdl2_database"},
    {&InputLibHooks::gamepadSetType, "__input_gamepad_set_type"},
    {&InputLibHooks::gamepadSetBlacklist, "__input_gamepad_set_blacklist"},
    {&InputLibHooks::gamepadSetMapping, "__input_gamepad_set_mapping"},
    {&InputLibHooks::gamepadTypeSwapAb, "__input_gamepad_type_swap_ab"},
    {&InputLibHooks::steamApplyTriggerEffect, "__input_steam_apply_trigger_effect"},
    {&InputLibHooks::gameHasFocus, "input_game_has_focus"},
    {&InputLibHooks::gamepadIsAxis, "input_gamepad_is_axis"},
    {&InputLibHooks::gamepadValue, "input_gamepad_value"},
    {&InputLibHooks::gamepadCheck, "input_gamepad_check"},
    {&InputLibHooks::gamepadGetDescription, "input_gamepad_get_description"},
    {&InputLibHooks::gamepadValueInternal, "__input_gamepad_value_internal"},
    {&InputLibHooks::gamepadResetColor, "__input_gamepad_reset_color"},
    {&InputLibHooks::gamepadConstantGetName, "input_gamepad_constant_get_name"},
    {&InputLibHooks::gamepadIsAnyConnected, "input_gamepad_is_any_connected"},
    {&InputLibHooks::steamTypeSet, "__input_steam_type_set"},
    {&InputLibHooks::gamepadStopTriggerEffects, "__input_gamepad_stop_trigger_effects"},
    {&InputLibHooks::playerApplyTriggerEffects, "__input_player_apply_trigger_effects"},
    {&InputLibHooks::steamHandlesChanged, "__input_steam_handles_changed"},
    {&InputLibHooks::configVerbGroups, "__input_config_verb_groups"},
    {&InputLibHooks::finalizeVerbGroups, "__input_finalize_verb_groups"},
    {&InputLibHooks::verbConsume, "input_verb_consume"},
    {&InputLibHooks::systemTick, "__input_system_tick"},
};
constexpr ConstructorEntryName kConstructors[] = {
    {&InputLibHooks::classBinding, "__input_class_binding"},
    {&InputLibHooks::classPlayer, "__input_class_player"},
    {&InputLibHooks::classSource, "__input_class_source"},
    {&InputLibHooks::classCursor, "__input_class_cursor"},
    {&InputLibHooks::classGamepad, "__input_class_gamepad"},
    {&InputLibHooks::classGamepadMotion, "__input_class_gamepad_motion"},
    {&InputLibHooks::classVerbState, "__input_class_verb_state"},
    {&InputLibHooks::classChordState, "__input_class_chord_state"},
};

// Raises unless errors are suppressed; the caller then gives undefined.
void RaiseMissing(const char* name) { Error_Raise("%s is not available in this build", name); }

}  // namespace

const char* InputLib_EntryName(InputScriptEntry entry) {
  for (const ScriptEntryName& e : kScripts)
    if (e.entry == entry) return e.name;
  return "?";
}

const char* InputLib_EntryName(InputConstructorEntry entry) {
  for (const ConstructorEntryName& e : kConstructors)
    if (e.entry == entry) return e.name;
  return "?";
}

CValue InputLib_Call(CScriptFrame& f, InputScriptEntry entry, CArgs args) {
  const ScriptFunction script = InputLib_Hooks.*entry;
  if (script == nullptr) {
    RaiseMissing(InputLib_EntryName(entry));
    return CValue();
  }
  return f.Call(script, args);
}

CValue InputLib_New(CScriptFrame& f, InputConstructorEntry entry, CArgs args) {
  const NameBinding* constructor = InputLib_Hooks.*entry;
  if (constructor == nullptr) {
    RaiseMissing(InputLib_EntryName(entry));
    return CValue();
  }
  return f.New(*constructor, args);
}

CValue InputLib_ConstructorValue(InputConstructorEntry entry) {
  const NameBinding* constructor = InputLib_Hooks.*entry;
  if (constructor == nullptr) {
    RaiseMissing(InputLib_EntryName(entry));
    return CValue();
  }
  return CValue(constructor->id);
}

int32_t InputLib_ListEmptyHooks(void (*visit)(void* user, const char* name), void* user) {
  int32_t count = 0;
  for (const ScriptEntryName& e : kScripts) {
    if (InputLib_Hooks.*(e.entry) != nullptr) continue;
    ++count;
    if (visit != nullptr) visit(user, e.name);
  }
  for (const ConstructorEntryName& e : kConstructors) {
    if (InputLib_Hooks.*(e.entry) != nullptr) continue;
    ++count;
    if (visit != nullptr) visit(user, e.name);
  }
  return count;
}
