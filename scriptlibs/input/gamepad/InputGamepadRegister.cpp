// The gamepad part's seam entries: the record and its public functions,
// start-up's database loaders and type table, and the identity, type,
// blacklist and mapping scripts that discovery calls, and the colour reset
// of a pad a player gives up.
// Invariant: every gamepad entry of the seam is filled here, so none is
// left to the placeholder listing.
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/gamepad/InputGamepadMotion.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

void InputLib_RegisterGamepads() {
  InputLib_Hooks.classGamepad = &qxl_id___input_class_gamepad;
  InputLib_Hooks.classGamepadMotion = &qxl_id___input_class_gamepad_motion;
  InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_gamepad_is_connected;
  InputLib_Hooks.axisIsDirectional = &qxl_Script___input_axis_is_directional;
  InputLib_Hooks.gamepadConstantGetName = &qxl_Script_input_gamepad_constant_get_name;
  InputLib_Hooks.gamepadIsAnyConnected = &qxl_Script_input_gamepad_is_any_connected;
  InputLib_Hooks.loadSdl2FromFile = &qxl_Script___input_load_sdl2_from_file;
  InputLib_Hooks.loadSdl2FromString = &qxl_Script___input_load_sdl2_from_string;
  InputLib_Hooks.defineGamepadTypes = &qxl_Script___input_define_gamepad_types;
  InputLib_Hooks.loadTypeCsv = &qxl_Script___input_load_type_csv;
  InputLib_Hooks.loadBlacklistCsv = &qxl_Script___input_load_blacklist_csv;
  InputLib_Hooks.gamepadSetVidPid = &qxl_Script___input_gamepad_set_vid_pid;
  InputLib_Hooks.gamepadSetDescription = &qxl_Script___input_gamepad_set_description;
  InputLib_Hooks.gamepadFindInSdl2Database = &qxl_Script___input_gamepad_find_in_sdl2_database;
  InputLib_Hooks.gamepadSetType = &qxl_Script___input_gamepad_set_type;
  InputLib_Hooks.gamepadSetBlacklist = &qxl_Script___input_gamepad_set_blacklist;
  InputLib_Hooks.gamepadSetMapping = &qxl_Script___input_gamepad_set_mapping;
  InputLib_Hooks.gamepadTypeSwapAb = &qxl_Script___input_gamepad_type_swap_ab;
  InputLib_Hooks.gamepadResetColor = &qxl_Script___input_gamepad_reset_color;
}
