// Gamepad identity: the GUID's vendor and product ids, the XInput test,
// the description and the device's SDL2 definition from the database.
// Invariants: every field written keeps a defined value (empty ids, an
// undefined definition, the engine's description); a definition without
// a name leaves the description as it was.
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_identity {

constexpr const char* kLegacyMark = "000000000000504944564944";
constexpr const char* kEmptyGuid = "00000000000000000000000000000000";

// Characters from a 1-based position, as `string_copy` cuts them.
CValue Cut(CScriptFrame& f, const CValue& text, int32_t position, int32_t count) {
  return f.Call(pidfn_string_copy, {text, position, count});
}

CValue Result(const CValue& vendor, const CValue& product, const CValue& description) {
  // The three fields are always set, with empty text for what is not known, so callers can read
  // each one without testing that it exists.
  CValue result = CValue::NewStruct();
  Var(result, pid_vendor) = vendor;
  Var(result, pid_product) = product;
  Var(result, pid_description) = description;
  return result;
}

void Take(CScriptFrame& f, const CValue& definition) {
  f.Self(pad___sdl2_definition) = definition;
  // The loader pushes a line's fields in order, GUID first, so element 1 is the controller's name.
  if (definition.Length() >= 2) f.Self(pad___description) = definition[1];
}

}  // namespace input_gamepad_identity

namespace gid = input_gamepad_identity;

std::string InputPad_Key(CScriptFrame& f) {
  // The order must stay vendor then product, as in the database loader, or lookups by this key
  // would miss.
  return InputPad_Text(f, f.Self(pad___vendor)) + InputPad_Text(f, f.Self(pad___product));
}

// Arguments: GUID text, legacy (default false), quiet (default false).
QXL_SCRIPT(__input_gamepad_guid_parse) {
  const CValue guid = f.Call(fn_string, {f.Arg(0)});
  const bool legacy = f.Arg(1).Bool();
  const bool quiet = f.Arg(2).Bool();
  if (guid == CValue(gid::kEmptyGuid)) {
    if (!quiet) InputPad_Trace(f, {"Warning! GUID was empty"});
    f.Return(gid::Result("", "", ""));
    return;
  }
  // The legacy layout has the ids in characters 1 to 4 and 5 to 8. It returns before the pattern
  // checks below, which apply to the other layout only.
  if (legacy) {
    f.Return(gid::Result(gid::Cut(f, guid, 1, 4), gid::Cut(f, guid, 5, 4), ""));
    return;
  }
  // When characters 13 to 16 are not zeros the GUID holds no ids. Its first 20 characters are
  // returned as the description, and the same cut is used as the key when a device is looked up.
  if (gid::Cut(f, guid, 13, 4) != CValue("0000")) {
    f.Return(gid::Result("", "", gid::Cut(f, guid, 1, 20)));
    return;
  }
  if (gid::Cut(f, guid, 21, 4) != CValue("0000")) {
    if (!quiet)
      InputPad_Trace(f, {"Warning! GUID \"", guid, "\" does not fit expected pattern. VID+PID cannot be extracted"});
    f.Return(gid::Result("", "", ""));
    return;
  }
  const CValue driver = gid::Cut(f, guid, 1, 4);
  // An unexpected driver only causes a warning, and the ids are still returned.
  if (driver != CValue("0300") && driver != CValue("0500") && !quiet)
    InputPad_Trace(f, {"Warning! GUID \"", guid, "\" driver ID does not match expected (Found ", driver,
                       ", expect either 0300 or 0500)"});
  // For "03000000111100002222000000000000" characters 9 to 12 give the vendor "1111" and 17 to 20
  // the product "2222".
  f.Return(gid::Result(gid::Cut(f, guid, 9, 4), gid::Cut(f, guid, 17, 4), ""));
}
INPUT_SCRIPT_FILE(__input_gamepad_guid_parse) {}

QXL_SCRIPT(__input_gamepad_set_vid_pid) {
  const CValue guid = f.Self(pad___guid).Get();
  const bool legacy = InputPad_Has(InputPad_Text(f, guid), gid::kLegacyMark);
  // The parse is not quiet here, so a connected device with an odd GUID is traced, unlike the
  // lines of the database.
  const CValue parsed = f.Call(qxl_Script___input_gamepad_guid_parse, {guid, legacy, false});
  f.Self(pad___vendor) = Var(parsed, pid_vendor).Get();
  f.Self(pad___product) = Var(parsed, pid_product).Get();
  const CValue slot = f.Self(var___index).Get();
  // The slot test comes first, so the engine is not asked for a description from slot 4 up. The
  // description and database scripts both read this flag, so this script must run before them.
  f.Self(pad___xinput) = slot < 4 && f.Call(padfn_gamepad_get_description, {slot}) == CValue("XInput STANDARD GAMEPAD");
}
INPUT_SCRIPT_FILE(__input_gamepad_set_vid_pid) {}

QXL_SCRIPT(__input_gamepad_set_description) {
  if (f.Self(pad___xinput).Bool()) f.Self(pad___description) = "XInput";
}
INPUT_SCRIPT_FILE(__input_gamepad_set_description) {}

QXL_SCRIPT(__input_gamepad_find_in_sdl2_database) {
  // The blacklist and XInput flags must be set by now. On this early return the definition field
  // keeps whatever it held.
  if (f.Self(pad___blacklisted).Bool() || f.Self(pad___xinput).Bool()) return;
  const CValue database = Var(InputPad_State(f), var___sdl2_database).Get();
  const CValue guid = f.Call(fn_string, {f.Self(pad___guid)});
  const CValue byGuid = Var(database, var_by_guid).Get();
  // The search goes from exact to loose: the whole GUID, then its first 20 characters, then vendor
  // and product.
  if (f.Call(fn_variable_struct_exists, {byGuid, guid}).Bool()) {
    gid::Take(f, f.Call(fn_variable_struct_get, {byGuid, guid}));
    return;
  }
  // The loader fills this dictionary only from GUIDs without ids, so for an ordinary GUID the
  // lookup finds no array and falls through to the vendor-product key.
  CValue list = f.Call(fn_variable_struct_get, {Var(database, var_by_description).Get(), gid::Cut(f, guid, 1, 20)});
  if (!f.Call(pidfn_is_array, {list}).Bool())
    list =
        f.Call(fn_variable_struct_get, {Var(database, var_by_vendor_product).Get(), CValue(InputPad_Key(f).c_str())});
  if (f.Call(pidfn_is_array, {list}).Bool() && list.Length() > 0) {
    // Several definitions may share the key, and the first one loaded is taken.
    gid::Take(f, list[0]);
    return;
  }
  InputPad_Trace(f, {"Warning! No SDL definition found for ", guid, " (vendor=", f.Self(pad___vendor),
                     ", product=", f.Self(pad___product), ")"});
  // This clears any earlier definition, so a device that was not found does not keep an old one.
  f.Self(pad___sdl2_definition) = CValue();
}
INPUT_SCRIPT_FILE(__input_gamepad_find_in_sdl2_database) {}
