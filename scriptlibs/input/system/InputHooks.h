// The seam between this part of the input library and the scripts that the
// library's other parts (players, pointer, gamepads, bindings, feedback,
// verbs, the system tick) provide. Each call goes through one entry, filled
// by its owner's registration; tests fill fakes.
// Invariant: an empty entry is never skipped silently: calling it raises
// "<script> is not available in this build", and the placeholder listing
// names it.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

struct InputLibHooks {
  // Bindings and profiles.
  ScriptFunction bindingEmpty;             // input_binding_empty
  const NameBinding* classBinding;         // __input_class_binding (constructor)
  ScriptFunction keyNameSet;               // __input_key_name_set
  ScriptFunction finalizeDefaultProfiles;  // __input_finalize_default_profiles
  ScriptFunction configVerbs;              // __input_config_verbs (the game's verbs)
  ScriptFunction bindingGetName;           // input_binding_get_name
  ScriptFunction snapToJson;               // __input_snap_to_json
  // Binding creators and queries of the binding scan.
  ScriptFunction bindingMouseButton;     // input_binding_mouse_button
  ScriptFunction bindingMouseWheelUp;    // input_binding_mouse_wheel_up
  ScriptFunction bindingMouseWheelDown;  // input_binding_mouse_wheel_down
  ScriptFunction bindingGamepadButton;   // input_binding_gamepad_button
  ScriptFunction bindingGamepadAxis;     // input_binding_gamepad_axis
  ScriptFunction valueIsBinding;         // input_value_is_binding
  ScriptFunction profileExists;          // input_profile_exists
  ScriptFunction axisThresholdGet;       // input_axis_threshold_get
  // Gamepad tester.
  ScriptFunction gamepadTesterInit;  // __input_gamepad_tester_init
  ScriptFunction gamepadTesterTick;  // __input_gamepad_tester_tick
  // Pointer.
  ScriptFunction virtualCreate;     // input_virtual_create
  ScriptFunction ignoreKeyAdd;      // input_ignore_key_add
  ScriptFunction keyIsIgnored;      // __input_key_is_ignored
  const NameBinding* classCursor;   // __input_class_cursor (constructor)
  ScriptFunction mouseCaptureSet;   // input_mouse_capture_set
  ScriptFunction mouseButton;       // __input_mouse_button
  ScriptFunction mouseCheck;        // input_mouse_check
  ScriptFunction keyboardKey;       // __input_keyboard_key
  ScriptFunction virtualPlayerSet;  // __input_virtual_player_set
  // Players and sources.
  const NameBinding* classPlayer;            // __input_class_player (constructor)
  const NameBinding* classSource;            // __input_class_source (constructor)
  ScriptFunction sourceModeSet;              // input_source_mode_set
  ScriptFunction sourceDetectInput;          // input_source_detect_input
  ScriptFunction hotswapTick;                // __input_hotswap_tick
  ScriptFunction multiplayerAssignmentTick;  // __input_multiplayer_assignment_tick
  // Gamepads.
  ScriptFunction loadSdl2FromFile;    // __input_load_sdl2_from_file
  ScriptFunction loadSdl2FromString;  // __input_load_sdl2_from_string
  ScriptFunction defineGamepadTypes;  // __input_define_gamepad_types
  ScriptFunction loadTypeCsv;         // __input_load_type_csv
  ScriptFunction loadBlacklistCsv;    // __input_load_blacklist_csv
  ScriptFunction gamepadIsConnected;  // input_gamepad_is_connected
  ScriptFunction gamepadGetType;      // input_gamepad_get_type
  ScriptFunction gamepadGetMap;       // input_gamepad_get_map
  ScriptFunction axisIsDirectional;   // __input_axis_is_directional
  const NameBinding* classGamepad;    // __input_class_gamepad (constructor)
  // Gamepad discovery: identity, type, blacklist, mapping, the A/B swap rule, motion.
  ScriptFunction gamepadSetVidPid;           // __input_gamepad_set_vid_pid
  ScriptFunction gamepadSetDescription;      // __input_gamepad_set_description
  ScriptFunction gamepadFindInSdl2Database;  // __input_gamepad_find_in_sdl2_database
  ScriptFunction gamepadSetType;             // __input_gamepad_set_type
  ScriptFunction gamepadSetBlacklist;        // __input_gamepad_set_blacklist
  ScriptFunction gamepadSetMapping;          // __input_gamepad_set_mapping
  ScriptFunction gamepadTypeSwapAb;          // __input_gamepad_type_swap_ab
  const NameBinding* classGamepadMotion;     // __input_class_gamepad_motion (constructor)
  ScriptFunction steamApplyTriggerEffect;    // __input_steam_apply_trigger_effect
  ScriptFunction gameHasFocus;               // input_game_has_focus
  // Gamepad queries of the binding scan and the gamepad tester.
  ScriptFunction gamepadIsAxis;          // input_gamepad_is_axis
  ScriptFunction gamepadValue;           // input_gamepad_value
  ScriptFunction gamepadCheck;           // input_gamepad_check
  ScriptFunction gamepadGetDescription;  // input_gamepad_get_description
  ScriptFunction gamepadValueInternal;   // __input_gamepad_value_internal
  ScriptFunction gamepadResetColor;      // __input_gamepad_reset_color
  // Gamepad queries of the players' binding rules.
  ScriptFunction gamepadConstantGetName;  // input_gamepad_constant_get_name
  ScriptFunction gamepadIsAnyConnected;   // input_gamepad_is_any_connected
  // Feedback.
  ScriptFunction steamTypeSet;               // __input_steam_type_set
  ScriptFunction gamepadStopTriggerEffects;  // __input_gamepad_stop_trigger_effects
  ScriptFunction playerApplyTriggerEffects;  // __input_player_apply_trigger_effects
  ScriptFunction steamHandlesChanged;        // __input_steam_handles_changed
  // Verbs, and the verb-group configuration the game declares.
  ScriptFunction configVerbGroups;     // __input_config_verb_groups
  ScriptFunction finalizeVerbGroups;   // __input_finalize_verb_groups
  ScriptFunction verbConsume;          // input_verb_consume
  const NameBinding* classVerbState;   // __input_class_verb_state (constructor)
  const NameBinding* classChordState;  // __input_class_chord_state (constructor)
  // The per-frame tick.
  ScriptFunction systemTick;  // __input_system_tick
};
extern InputLibHooks InputLib_Hooks;

using InputScriptEntry = ScriptFunction InputLibHooks::*;
using InputConstructorEntry = const NameBinding* InputLibHooks::*;

// Calls the script of an entry with f's self and other.
CValue InputLib_Call(CScriptFrame& f, InputScriptEntry entry, CArgs args = {});
// `new` with the constructor of an entry.
CValue InputLib_New(CScriptFrame& f, InputConstructorEntry entry, CArgs args = {});
// The constructor of an entry as a value (its function index), for is_instanceof.
CValue InputLib_ConstructorValue(InputConstructorEntry entry);

// The script name of an entry.
const char* InputLib_EntryName(InputScriptEntry entry);
const char* InputLib_EntryName(InputConstructorEntry entry);
// Calls visit with the script name of every empty entry; the count.
int32_t InputLib_ListEmptyHooks(void (*visit)(void* user, const char* name), void* user);
