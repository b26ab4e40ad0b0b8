// The gamepad part's seam entries, and the stand-ins for the identity,
// type, blacklist and mapping scripts that discovery calls while the part
// that builds them is missing: no ids, type "unknown", no blacklist, and
// the fallback mapping (each engine constant to itself, the engine's own
// mapping kept).
// Invariant: a stand-in only fills an empty entry, so the real script
// wins whichever registers first, and the placeholder listing names every
// entry a stand-in still holds.
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/gamepad/InputGamepadMotion.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_register {

struct FallbackRow {
  const char* name;
  double constant;
  double kind;
};
constexpr FallbackRow kFallback[] = {
    {"a", INPUT_GP_FACE1, INPUT_MAPPING_BUTTON},
    {"b", INPUT_GP_FACE2, INPUT_MAPPING_BUTTON},
    {"x", INPUT_GP_FACE3, INPUT_MAPPING_BUTTON},
    {"y", INPUT_GP_FACE4, INPUT_MAPPING_BUTTON},
    {"leftshoulder", INPUT_GP_SHOULDERL, INPUT_MAPPING_BUTTON},
    {"rightshoulder", INPUT_GP_SHOULDERR, INPUT_MAPPING_BUTTON},
    {"start", INPUT_GP_START, INPUT_MAPPING_BUTTON},
    {"dpup", INPUT_GP_PADU, INPUT_MAPPING_BUTTON},
    {"dpdown", INPUT_GP_PADD, INPUT_MAPPING_BUTTON},
    {"dpleft", INPUT_GP_PADL, INPUT_MAPPING_BUTTON},
    {"dpright", INPUT_GP_PADR, INPUT_MAPPING_BUTTON},
    {"leftx", INPUT_GP_AXISLH, INPUT_MAPPING_AXIS},
    {"lefty", INPUT_GP_AXISLV, INPUT_MAPPING_AXIS},
    {"leftstick", INPUT_GP_STICKL, INPUT_MAPPING_BUTTON},
    {"rightx", INPUT_GP_AXISRH, INPUT_MAPPING_AXIS},
    {"righty", INPUT_GP_AXISRV, INPUT_MAPPING_AXIS},
    {"rightstick", INPUT_GP_STICKR, INPUT_MAPPING_BUTTON},
    {"lefttrigger", INPUT_GP_SHOULDERLB, INPUT_MAPPING_AXIS},
    {"righttrigger", INPUT_GP_SHOULDERRB, INPUT_MAPPING_AXIS},
    {"back", INPUT_GP_SELECT, INPUT_MAPPING_BUTTON},
};

struct StandIn {
  InputScriptEntry entry;
  ScriptFunction script;
};

}  // namespace input_gamepad_register

namespace greg = input_gamepad_register;

// Identity without the database: the record keeps what the engine told it.
QXL_SCRIPT(__input_gamepad_stand_in_identity) {}

QXL_SCRIPT(__input_gamepad_stand_in_type) {
  f.Self(pad___raw_type) = CValue("unknown");
  f.Self(pad___simple_type) = CValue("unknown");
  f.Self(pad___guessed_type) = false;
}

QXL_SCRIPT(__input_gamepad_stand_in_blacklist) { f.Self(pad___blacklisted) = false; }

QXL_SCRIPT(__input_gamepad_stand_in_mapping) {
  f.Self(pad___custom_mapping) = false;
  for (const greg::FallbackRow& row : greg::kFallback) {
    InputLib_CallMethod(f, f.SelfValue(), pad___set_mapping, {row.constant, row.constant, row.kind, row.name, false});
  }
}

// The A/B swap rule as the library states it: only the region swap, which
// start-up leaves off.
QXL_SCRIPT(__input_gamepad_stand_in_swap_ab) {
  f.Return(Var(f.Call(qxl_Script___input_global), var___ps_region_swap).Bool());
}

namespace input_gamepad_register {

const StandIn kStandIns[] = {
    {&InputLibHooks::gamepadSetVidPid, &qxl_Script___input_gamepad_stand_in_identity},
    {&InputLibHooks::gamepadSetDescription, &qxl_Script___input_gamepad_stand_in_identity},
    {&InputLibHooks::gamepadFindInSdl2Database, &qxl_Script___input_gamepad_stand_in_identity},
    {&InputLibHooks::gamepadSetType, &qxl_Script___input_gamepad_stand_in_type},
    {&InputLibHooks::gamepadSetBlacklist, &qxl_Script___input_gamepad_stand_in_blacklist},
    {&InputLibHooks::gamepadSetMapping, &qxl_Script___input_gamepad_stand_in_mapping},
    {&InputLibHooks::gamepadTypeSwapAb, &qxl_Script___input_gamepad_stand_in_swap_ab},
};

int32_t ListStandIns(void (*visit)(void* user, const char* name), void* user) {
  int32_t count = 0;
  for (const StandIn& s : kStandIns) {
    if (InputLib_Hooks.*(s.entry) != s.script) continue;
    ++count;
    if (visit != nullptr) visit(user, InputLib_EntryName(s.entry));
  }
  return count;
}

}  // namespace input_gamepad_register

void InputLib_RegisterGamepads() {
  InputLib_Hooks.classGamepad = &qxl_id___input_class_gamepad;
  InputLib_Hooks.classGamepadMotion = &qxl_id___input_class_gamepad_motion;
  InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_gamepad_is_connected;
  InputLib_Hooks.axisIsDirectional = &qxl_Script___input_axis_is_directional;
  InputLib_Hooks.gamepadConstantGetName = &qxl_Script_input_gamepad_constant_get_name;
  InputLib_Hooks.gamepadIsAnyConnected = &qxl_Script_input_gamepad_is_any_connected;
  for (const greg::StandIn& s : greg::kStandIns)
    if (InputLib_Hooks.*(s.entry) == nullptr) InputLib_Hooks.*(s.entry) = s.script;
  ScriptPlaceholders_AddLister(&greg::ListStandIns);
}
