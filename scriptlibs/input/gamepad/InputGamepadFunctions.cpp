// The public gamepad functions: per-slot queries over the gamepad records,
// constant names and the connection-status record.
// Invariants: each function applies exactly its guards, in their order, and
// answers a refused request quietly with its fixed value; a slot index is
// range-tested as a number before its whole part picks the element; no
// function keeps anything but the library state.
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_functions {

// The values are separate bits, so a caller combines just the guards it wants, and `Pad` tests
// them from the lowest bit to the highest.
enum Guard : unsigned {
  kFocus = 1u << 0,     // A: game input allowed
  kGamepads = 1u << 1,  // B: gamepads in use
  kCleared = 1u << 2,   // C: momentary input not cleared
  kSlot = 1u << 3,      // D, E, F, G: the slot holds a gamepad record
};
// The pressed and released queries use this full set, because a momentary event must vanish once
// input has been cleared.
constexpr unsigned kAll = kFocus | kGamepads | kCleared | kSlot;

// The slot's record when every guard in `guards` passes, else undefined.
CValue Pad(CScriptFrame& f, const NameBinding& script, unsigned guards) {
  const CValue s = InputLib_StateOf(f, script);
  // The three state flags are tested before the slot, so a blocked request never looks at its slot
  // argument.
  if ((guards & kFocus) && !Var(s, var___game_input_allowed).Bool()) return CValue();
  if ((guards & kGamepads) && !Var(s, var___gamepad_allowed).Bool()) return CValue();
  if ((guards & kCleared) && Var(s, var___cleared).Bool()) return CValue();
  // Without the slot guard there is no record to give, so a pass is answered with true. Such a
  // caller must test for undefined, because a struct test would refuse it every time.
  if (!(guards & kSlot)) return CValue(true);
  const CValue slot = f.Arg(0);
  const CValue pads = Var(s, var___gamepads).Get();
  // An undefined slot is refused before it is compared. Testing the number itself means -0.5 is
  // refused instead of being cut to 0, while with 4 slots 3.7 passes and picks element 3, and 4 is
  // refused.
  if (slot.IsUndefined() || slot < 0.0 || slot >= double(pads.Length())) return CValue();
  const CValue pad = InputLib_ElementAt(pads, slot);
  // A slot in range may hold no gamepad, and its element is then not a struct.
  return InputLib_IsStruct(pad) ? pad : CValue();
}

// The record's method of the constant, or `refused`.
void Ask(CScriptFrame& f, const NameBinding& script, unsigned guards, const CVariableBinding& method,
         const CValue& refused) {
  const CValue pad = Pad(f, script, guards);
  if (!InputLib_IsStruct(pad)) {
    f.Return(refused);
    return;
  }
  // Argument 0 was used up by `Pad` to find the record, so only the constant is passed on to the
  // method.
  f.Return(InputLib_CallMethod(f, pad, method, {f.Arg(1)}));
}

// A row is one of two kinds: a fixed engine number, or a pointer to the state field that holds the
// number. A fixed row must leave `field` null, or its `value` is ignored.
struct ConstantName {
  double value;                   // used when `field` is null
  const CVariableBinding* field;  // a library constant read from the state
  const char* name;
};
// The lookup goes from top to bottom and the first equal value gives the name. A constant missing
// from this table is named "unknown", and `input_gamepad_map_contains` then refuses it.
const ConstantName kConstantNames[] = {
    {INPUT_GP_FACE1, nullptr, "gp_face1"},
    {INPUT_GP_FACE2, nullptr, "gp_face2"},
    {INPUT_GP_FACE3, nullptr, "gp_face3"},
    {INPUT_GP_FACE4, nullptr, "gp_face4"},
    {INPUT_GP_PADD, nullptr, "gp_padd"},
    {INPUT_GP_PADU, nullptr, "gp_padu"},
    {INPUT_GP_PADL, nullptr, "gp_padl"},
    {INPUT_GP_PADR, nullptr, "gp_padr"},
    {INPUT_GP_SHOULDERL, nullptr, "gp_shoulderl"},
    {INPUT_GP_SHOULDERR, nullptr, "gp_shoulderr"},
    {INPUT_GP_SHOULDERLB, nullptr, "gp_shoulderlb"},
    {INPUT_GP_SHOULDERRB, nullptr, "gp_shoulderrb"},
    {INPUT_GP_AXISLH, nullptr, "gp_axislh"},
    {INPUT_GP_AXISLV, nullptr, "gp_axislv"},
    {INPUT_GP_AXISRH, nullptr, "gp_axisrh"},
    {INPUT_GP_AXISRV, nullptr, "gp_axisrv"},
    {INPUT_GP_START, nullptr, "gp_start"},
    {INPUT_GP_SELECT, nullptr, "gp_select"},
    {INPUT_GP_STICKL, nullptr, "gp_stickl"},
    {INPUT_GP_STICKR, nullptr, "gp_stickr"},
    {0, &var___gp_guide, "gp_guide"},
    {0, &var___gp_misc1, "gp_misc1"},
    {0, &var___gp_touchpad, "gp_touchpad"},
    {0, &var___gp_paddle1, "gp_paddle1"},
    {0, &var___gp_paddle2, "gp_paddle2"},
    {0, &var___gp_paddle3, "gp_paddle3"},
    {0, &var___gp_paddle4, "gp_paddle4"},
};

}  // namespace input_gamepad_functions

namespace gf = input_gamepad_functions;

QXL_SCRIPT(input_gamepad_check) {
  // The cleared guard is left out, so a held button still answers after momentary input has been
  // cleared, unlike the pressed and released queries.
  gf::Ask(f, qxl_id_input_gamepad_check, gf::kFocus | gf::kGamepads | gf::kSlot, pad___get_held, false);
}
INPUT_SCRIPT_FILE(input_gamepad_check) {}

QXL_SCRIPT(input_gamepad_check_pressed) {
  gf::Ask(f, qxl_id_input_gamepad_check_pressed, gf::kAll, pad___get_pressed, false);
}
INPUT_SCRIPT_FILE(input_gamepad_check_pressed) {}

QXL_SCRIPT(input_gamepad_check_released) {
  gf::Ask(f, qxl_id_input_gamepad_check_released, gf::kAll, pad___get_released, false);
}
INPUT_SCRIPT_FILE(input_gamepad_check_released) {}

QXL_SCRIPT(input_gamepad_any_pressed) {
  // The method takes no constant, so this script fetches the record itself instead of going
  // through `Ask`.
  const CValue pad = gf::Pad(f, qxl_id_input_gamepad_any_pressed, gf::kAll);
  f.Return(InputLib_IsStruct(pad) ? InputLib_CallMethod(f, pad, pad___get_any_pressed) : CValue(false));
}
INPUT_SCRIPT_FILE(input_gamepad_any_pressed) {}

QXL_SCRIPT(input_gamepad_delta) {
  // Neither the focus flag nor the gamepad flag is consulted here, and a refused request answers
  // false, not 0.
  gf::Ask(f, qxl_id_input_gamepad_delta, gf::kCleared | gf::kSlot, pad___get_delta, false);
}
INPUT_SCRIPT_FILE(input_gamepad_delta) {}

QXL_SCRIPT(input_gamepad_value) {
  // Only the two state flags are tested here, so `Pad` answers true or undefined. The slot is
  // checked by the internal script, which makes no blocking checks of its own and relies on this
  // one.
  if (gf::Pad(f, qxl_id_input_gamepad_value, gf::kFocus | gf::kGamepads).IsUndefined()) {
    f.Return(0);
    return;
  }
  f.Return(f.Call(qxl_Script___input_gamepad_value_internal, {f.Arg(0), f.Arg(1)}));
}
INPUT_SCRIPT_FILE(input_gamepad_value) {}

// What a constant is does not depend on whether input is blocked, so only the slot is guarded.
QXL_SCRIPT(input_gamepad_is_axis) { gf::Ask(f, qxl_id_input_gamepad_is_axis, gf::kSlot, pad___is_axis, false); }
INPUT_SCRIPT_FILE(input_gamepad_is_axis) {}

QXL_SCRIPT(input_gamepad_get_description) {
  const CValue pad = gf::Pad(f, qxl_id_input_gamepad_get_description, gf::kSlot);
  // The fallback has a capital here but is lower case in `input_gamepad_get_type`, so code that
  // compares the results must keep the two apart.
  f.Return(InputLib_IsStruct(pad) ? Var(pad, pad___description).Get() : CValue("Unknown"));
}
INPUT_SCRIPT_FILE(input_gamepad_get_description) {}

QXL_SCRIPT(input_gamepad_get_type) {
  const CValue pad = gf::Pad(f, qxl_id_input_gamepad_get_type, gf::kSlot);
  f.Return(InputLib_IsStruct(pad) ? Var(pad, pad___simple_type).Get() : CValue("unknown"));
}
INPUT_SCRIPT_FILE(input_gamepad_get_type) {}

QXL_SCRIPT(input_gamepad_get_map) {
  const CValue pad = gf::Pad(f, qxl_id_input_gamepad_get_map, gf::kSlot);
  if (!InputLib_IsStruct(pad)) {
    // An empty array lets a caller loop over the result without testing for a missing gamepad.
    f.Return(f.Call(fn_array_create, {0}));
    return;
  }
  const CValue entries = Var(pad, pad___mapping_array).Get();
  const int32_t count = entries.Length();
  // The array is built new for each call, so a caller may change it without touching the record's
  // mapping.
  CValue constants = f.Call(fn_array_create, {count, CValue()});
  for (int32_t i = 0; i < count; ++i) constants[i] = Var(entries[i], pad___kvg).Get();
  f.Return(constants);
}
INPUT_SCRIPT_FILE(input_gamepad_get_map) {}

// Arguments: slot index, a constant or an array of constants.
QXL_SCRIPT(input_gamepad_map_contains) {
  const CValue pad = gf::Pad(f, qxl_id_input_gamepad_map_contains, gf::kSlot);
  if (!InputLib_IsStruct(pad)) {
    f.Return(false);
    return;
  }
  CValue wanted = f.Arg(1);
  // A single constant is wrapped in an array of one, so the loop below serves both forms of the
  // argument.
  if (wanted.Kind() != VALUE_ARRAY) wanted = f.Call(fn_array_create, {1, f.Arg(1)});
  const CValue mapping = Var(pad, pad___mapping_kvg_to_raw).Get();
  // The answer is true only if no element fails, so one unmapped constant refuses the whole set
  // and an empty array gives true.
  for (int32_t i = 0; i < wanted.Length(); ++i) {
    const CValue constant = wanted[i];
    // The name test comes first and short-circuits, so a value that is no known constant is never
    // used as a struct key.
    if (f.Call(qxl_Script_input_gamepad_constant_get_name, {constant}) == CValue("unknown") ||
        f.Call(fn_variable_struct_get, {mapping, constant}).IsUndefined()) {
      f.Return(false);
      return;
    }
  }
  f.Return(true);
}
INPUT_SCRIPT_FILE(input_gamepad_map_contains) {}

QXL_SCRIPT(input_gamepad_is_connected) {
  const CValue s = InputLib_StateOf(f, qxl_id_input_gamepad_is_connected);
  const CValue slot = f.Arg(0);
  const CValue connections = Var(s, var___gamepad_connections_internal).Get();
  // The range is taken from the connection array, not from the gamepad records, so a slot can be
  // reported here whether or not it holds a record.
  if (slot.IsUndefined() || slot < 0.0 || slot >= double(connections.Length())) {
    f.Return(false);
    return;
  }
  f.Return(InputLib_ElementAt(connections, slot));
}
INPUT_SCRIPT_FILE(input_gamepad_is_connected) {}

QXL_SCRIPT(input_gamepad_is_any_connected) {
  const CValue s = InputLib_StateOf(f, qxl_id_input_gamepad_is_any_connected);
  // The number of slots comes from the gamepad records, but each answer comes from the connection
  // array. A slot beyond that array's end counts as not connected.
  const int32_t slots = Var(s, var___gamepads).Get().Length();
  for (int32_t g = 0; g < slots; ++g) {
    if (f.Call(qxl_Script_input_gamepad_is_connected, {g}).Bool()) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}
INPUT_SCRIPT_FILE(input_gamepad_is_any_connected) {}

QXL_SCRIPT(input_gamepad_constant_get_name) {
  const CValue s = InputLib_StateOf(f, qxl_id_input_gamepad_constant_get_name);
  const CValue& constant = f.Arg(0);
  for (const gf::ConstantName& row : gf::kConstantNames) {
    // Library constants are read from the state on each call, so the name follows the value the
    // state holds at that moment.
    const CValue value = row.field != nullptr ? Var(s, *row.field).Get() : CValue(row.value);
    if (constant == value) {
      f.Return(row.name);
      return;
    }
  }
  f.Return("unknown");
}
INPUT_SCRIPT_FILE(input_gamepad_constant_get_name) {}

QXL_SCRIPT(input_gamepads_get_status) {
  // No guard applies, so the status can be read while game input is blocked.
  f.Return(Var(InputLib_StateOf(f, qxl_id_input_gamepads_get_status), var___gamepads_status).Get());
}
INPUT_SCRIPT_FILE(input_gamepads_get_status) {}
