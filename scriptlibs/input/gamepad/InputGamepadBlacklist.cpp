// The gamepad blacklist: marks a record whose device must not be used as a
// gamepad (no controls, peripherals, two misconfigured devices, the
// blacklist table's rows for this platform).
// Invariants: it only ever sets `__blacklisted` to true; the first rule
// that matches decides and traces the one message; a device carrying "68"
// at GUID positions 29-30 with both ids is never blacklisted.
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_blacklist {

constexpr const char* kPeripherals[] = {"Wheel",   "Flightstick", "Throttle",  "Guitar",
                                        "Drumkit", "Dancepad",    "Skateboard"};

// Callers return right after this call, which keeps a record to one trace message and one deciding
// rule.
void Blacklist(CScriptFrame& f, CArgs message) {
  InputPad_Trace(f, message);
  f.Self(pad___blacklisted) = true;
}

double Count(CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Get().Real(); }

// The filter struct serves as a set: only the presence of the name counts, not the value stored
// under it. A filter that is no struct matches nothing, and the lookup is then not made.
bool Member(CScriptFrame& f, const CValue& filter, const CValue& name) {
  return InputLib_IsStruct(filter) && f.Call(fn_variable_struct_exists, {filter, name}).Bool();
}

}  // namespace input_gamepad_blacklist

namespace gbl = input_gamepad_blacklist;

// Runs with the gamepad record as self, so its GUID, ids, control counts and raw type must be
// filled in first. When no rule matches, the flag is left as it was, not reset to false.
QXL_SCRIPT(__input_gamepad_set_blacklist) {
  const CValue slot = f.Self(var___index).Get();
  const CValue guid = f.Call(fn_string, {f.Self(pad___guid)});
  const std::string vendor = InputPad_Text(f, f.Self(pad___vendor));
  const std::string product = InputPad_Text(f, f.Self(pad___product));
  // Vendor and product are joined without a separator, so "7e05" and "0920" give "7e050920"; names
  // in the table's "vid+pid" struct need that form.
  const CValue key((vendor + product).c_str());
  // This exit stands before every rule, so it spares even a device that reports no controls.
  if (!vendor.empty() && !product.empty() && f.Call(pidfn_string_copy, {guid, 29, 2}) == CValue("68")) return;

  const double buttons = gbl::Count(f, pad___button_count);
  const double axes = gbl::Count(f, pad___axis_count);
  const double hats = gbl::Count(f, pad___hat_count);
  // All three counts must be zero: a device with a single hat and nothing else goes on to the
  // later rules.
  if (axes == 0 && buttons == 0 && hats == 0) {
    gbl::Blacklist(f, {"Warning! Controller ", slot, " (VID+PID \"", key, "\") __blacklisted: no button or axis"});
    return;
  }
  const std::string raw = InputPad_Text(f, f.Self(pad___raw_type));
  for (const char* peripheral : gbl::kPeripherals) {
    if (InputPad_Has(raw, peripheral)) {
      gbl::Blacklist(f, {"Warning! Device ", slot, " is blacklisted (Not a gamepad)"});
      return;
    }
  }
  // Lower-casing and removing spaces turns "My Pad" into "mypad"; the table's fragments get no
  // such treatment here.
  const CValue engine = f.Call(fn_string, {f.Call(padfn_gamepad_get_description, {slot})});
  const std::string description =
      InputPad_Text(f, f.Call(pidfn_string_replace_all, {f.Call(pidfn_string_lower, {engine}), " ", ""}));

  // With these ids, 21 buttons pass and 22 are refused; 30 buttons pass with no hat but are
  // refused with one.
  if (vendor == "7e05" && product == "0920" && !(buttons == 30 && hats == 0) && buttons > 21) {
    gbl::Blacklist(f, {"Warning! Controller ", slot, " is blacklisted (Switch Pro Controller over USB)"});
    return;
  }
  // The pair of 8 axes and 0 buttons gets past the no-controls rule because its axis count is not
  // zero.
  if (vendor == "4c05" && product == "6802" && ((axes == 4 && buttons == 19) || (axes == 8 && buttons == 0))) {
    gbl::Blacklist(f, {"Warning! Controller ", slot, " is blacklisted (Incorrectly configured PS3 controller)"});
    return;
  }

  const CValue windows =
      f.Call(fn_variable_struct_get, {Var(InputPad_State(f), var___blacklist_dictionary), "windows"});
  if (!InputLib_IsStruct(windows)) return;
  if (gbl::Member(f, f.Call(fn_variable_struct_get, {windows, "guid"}), guid)) {
    gbl::Blacklist(f, {"Warning! Controller is blacklisted (found by GUID \"", guid, "\")"});
    return;
  }
  if (gbl::Member(f, f.Call(fn_variable_struct_get, {windows, "vid+pid"}), key)) {
    gbl::Blacklist(f, {"Warning! Controller is blacklisted (found by VID+PID \"", key, "\")"});
    return;
  }
  const CValue fragments = f.Call(fn_variable_struct_get, {windows, "description contains"});
  if (!f.Call(pidfn_is_array, {fragments}).Bool()) return;
  const int32_t count = fragments.Length();
  // Length is read again on each pass, so an array that shrinks meanwhile ends the loop instead of
  // being read past its end.
  for (int32_t i = 0; i < count && i < fragments.Length(); ++i) {
    const CValue fragment = fragments[i];
    const std::string text = InputPad_Text(f, fragment);
    // An empty fragment is found nowhere, as `string_pos` finds it nowhere.
    if (!text.empty() && InputPad_Has(description, text.c_str())) {
      gbl::Blacklist(f,
                     {"Warning! Controller is blacklisted (banned substring \"", fragment, "\" found in description)"});
      return;
    }
  }
}
INPUT_SCRIPT_FILE(__input_gamepad_set_blacklist) {}
