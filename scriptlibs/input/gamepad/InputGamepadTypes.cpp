// Gamepad type detection: the simple-type table made at start-up, the raw
// and simple type of one record, and the A/B swap rule.
// Invariants: the decision keeps no state (a second run recomputes every
// field from the record); every record ends with a raw type and one of the
// ten simple types.
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_types {

// A raw type without a row here is no error: set_type gives it the simple type "unknown" and
// traces a warning. CommunityN64, CommunitySaturn and CommunityNeoGeo take that path, and so does
// a raw type with a device suffix such as "Guitar".
struct SimpleRow {
  const char* raw;
  const char* simple;
};
// "unknown" and "Unknown" need a row each because struct member names are case-sensitive. Each raw
// name stands here once; if one were repeated, the later row would win, since the rows are written
// into the struct in order.
constexpr SimpleRow kSimpleTypes[] = {
    {"XBoxOneController", "xbox one"},
    {"CommunityXBoxOne", "xbox one"},
    {"SteamControllerNeptune", "xbox one"},
    {"CommunitySteamDeck", "xbox one"},
    {"CommunityLuna", "xbox one"},
    {"CommunityStadia", "xbox one"},
    {"AppleController", "xbox one"},
    {"XBox360Controller", "xbox 360"},
    {"CommunityXBox360", "xbox 360"},
    {"CommunityDreamcast", "xbox 360"},
    {"SteamController", "xbox 360"},
    {"MobileTouch", "xbox 360"},
    {"CommunityLikeXBox", "xbox one"},
    {"PS5Controller", "ps5"},
    {"CommunityPS5", "ps5"},
    {"PS4Controller", "ps4"},
    {"XInputPS4Controller", "ps4"},
    {"CommunityPS4", "ps4"},
    {"PS3Controller", "psx"},
    {"CommunityPSX", "psx"},
    {"SwitchHandheld", "switch"},
    {"SwitchJoyConPair", "switch"},
    {"SwitchProController", "switch"},
    {"XInputSwitchController", "switch"},
    {"SwitchInputOnlyController", "switch"},
    {"CommunityLikeSwitch", "switch"},
    {"Community8BitDo", "switch"},
    {"HIDWiiClassic", "switch"},
    {"CommunitySNES", "switch"},
    {"CommunitySuperFamicom", "switch"},
    {"SwitchJoyConLeft", "switch joycon left"},
    {"SwitchJoyConSingle", "switch joycon left"},
    {"HIDJoyConLeft", "switch joycon left"},
    {"SwitchJoyConRight", "switch joycon right"},
    {"HIDJoyConRight", "switch joycon right"},
    {"CommunityGameCube", "gamecube"},
    {"Unknown", "unknown"},
    {"unknown", "unknown"},
    {"SteamControllerV2", "unknown"},
    {"UnknownNonSteamController", "unknown"},
    {"CommunityUnknown", "unknown"},
    {"CommunitySteam", "unknown"},
};

// Rule: any of the texts (null-ended) gives the raw type.
struct GuessRow {
  // At most seven texts: the last place must stay null, because Any stops only there. The
  // CommunityLikeSwitch row already uses all seven, so one more text for it needs a larger array.
  const char* texts[8];
  const char* raw;
};
// The first matching row wins, so narrow texts stand above the wide ones they contain. "dualshock
// 4 pad" reaches the PS4 row before "dualshock" can make it CommunityPSX, and "xbox 360" is tried
// before the bare "xbox". The texts are lower case because the description is lowered before it
// gets here.
constexpr GuessRow kGuesses[] = {
    {{"neogeo"}, "CommunityNeoGeo"},
    {{"8bitdo"}, nullptr},  // the 8BitDo rules
    {{"snes"}, "CommunitySNES"},
    {{"retroid", "odin", "sfc"}, "CommunitySuperFamicom"},
    {{"saturn"}, "CommunitySaturn"},
    {{"stadia"}, "CommunityStadia"},
    {{"luna", "amazon game"}, "CommunityLuna"},
    {{"ouya"}, "CommunityOuya"},
    {{"steam"}, "SteamController"},
    {{"ps5", "dualsense", "backbone one playstation"}, "PS5Controller"},
    {{"ps4", "dualshock 4", "sony interactive entertainment wireless controller"}, "CommunityPS4"},
    {{"playstation", "ps1", "ps2", "ps3", "dualshock"}, "CommunityPSX"},
    {{"gamecube", "wired fight pad pro for nintendo", "core (plus) wired"}, "CommunityGameCube"},
    {{"for switch", "for nintendo switch", "switch controller", "switch pro", "lic pro", "mobapad", "wii"},
     "CommunityLikeSwitch"},
    {{"joy-con (l/r)"}, "SwitchJoyConPair"},
    {{"joy-con (l)", "left joy-con"}, "SwitchJoyConLeft"},
    {{"joy-con (r)", "right joy-con"}, "SwitchJoyConRight"},
    {{"xbox elite", "xbox wireless", "xbox one", "xbox bluetooth"}, "CommunityXBoxOne"},
    {{"xbox 360", "xbox360", "logitech gamepad f"}, "CommunityXBox360"},
    {{"xbox"}, "CommunityLikeXBox"},
    {{"nimbus", "horipad ultimate", "mfi"}, "AppleController"},
    {{"throttle", "flight quadrant"}, "SDLThrottle"},
};

// Walks a row's fixed array up to its null; the overload below takes a list that knows its own
// length and needs no null.
bool Any(const std::string& text, const char* const* texts) {
  for (; *texts != nullptr; ++texts)
    if (InputPad_Has(text, *texts)) return true;
  return false;
}
bool Any(const std::string& text, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (InputPad_Has(text, t)) return true;
  return false;
}

// "8bitdo m30" gives CommunitySaturn, while "8bitdo sn30" fits none of the special names and ends
// as Community8BitDo, which the simple-type table turns into "switch".
const char* EightBitDo(const std::string& d) {
  // The text "zero 2" turns off this whole rule, not just its "zero": "8bitdo zero 2 gamepad" goes
  // on to Community8BitDo, while "8bitdo zero" gives CommunityLikeXBox.
  if (Any(d, {"xbox", "ultimate", "zero", "2c"}) && !InputPad_Has(d, "zero 2")) return "CommunityLikeXBox";
  // The leading space makes the model name start a word, so the same letters at the end of a
  // longer word do not match.
  if (Any(d, {" s30", " m30"})) return "CommunitySaturn";
  if (InputPad_Has(d, " p30")) return "CommunityPSX";
  if (InputPad_Has(d, " n64")) return "CommunityN64";
  if (InputPad_Has(d, " ngc")) return "CommunityGameCube";
  return "Community8BitDo";
}

// Expects lower-case text and always gives a non-empty name. The table is tried before the stick
// and wheel rules, so "flight stick with throttle" becomes SDLThrottle, not SDLFlightstick.
std::string Guess(const std::string& d) {
  for (const GuessRow& row : kGuesses)
    if (Any(d, row.texts)) return row.raw != nullptr ? row.raw : EightBitDo(d);
  // Broad words such as "flight" or "sim" count only if a control word stands somewhere in the
  // same text: "flight stick" matches, "flight" alone does not.
  if (Any(d, {"flightstick", "hotas"}) || (Any(d, {"flight", "sim", "eclipse"}) && Any(d, {"stick", "yoke", "rudder"})))
    return "SDLFlightstick";
  if (Any(d, {"driving force", "momo force", "openffboard"}) ||
      (InputPad_Has(d, "wheel") && Any(d, {"racing", "steering", "base", "feedback"})))
    return "SDLWheel";
  return "Unknown";
}

// Searches the whole description again, whatever Guess found, and the first hit wins: a text with
// both "drum" and "guitar" gives Drumkit. An empty result leaves the raw type as Guess made it.
const char* Suffix(const std::string& d) {
  if (InputPad_Has(d, "drum")) return "Drumkit";
  if (Any(d, {"guitar", " fender "})) return "Guitar";
  if (InputPad_Has(d, "skateboard")) return "Skateboard";
  if (Any(d, {"ddr", "dance"}) && !InputPad_Has(d, "hyperkin")) return "Dancepad";
  return "";
}

double Count(CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Get().Real(); }

std::string SlotGuid(CScriptFrame& f, double slot) { return InputPad_Text(f, f.Call(padfn_gamepad_get_guid, {slot})); }
// The slot after, or else the slot before, reports the same adapter.
bool NeighbourIs(CScriptFrame& f, const char* vendor, const char* product) {
  // For slot 3 this asks slot 4 and then slot 2, and one hit is enough. The vendor and product
  // texts are looked for separately, so both must be in the same GUID but need not be adjacent.
  const double slot = Count(f, var___index);
  for (const double other : {slot + 1, slot - 1}) {
    const std::string guid = SlotGuid(f, other);
    if (InputPad_Has(guid, vendor) && InputPad_Has(guid, product)) return true;
  }
  return false;
}

// KnownDevice hands out pointers to static rows, so they stay valid after the call and are never
// freed.
struct Known {
  const char* message;      // after "Overriding controller <slot> type to "; null: no message
  const char* description;  // null: unchanged
  const char* raw;
  bool guessed;
  const char* verb = "Overriding";
};

// The known-device row of the key whose condition holds, or null.
const Known* KnownDevice(CScriptFrame& f, const std::string& key) {
  // The counts must fit exactly. A pad with the key 3412adbe but 13 buttons gets no row and keeps
  // the type it already has.
  const double buttons = Count(f, pad___button_count);
  const double axes = Count(f, pad___axis_count);
  const double hats = Count(f, pad___hat_count);
  const std::string description = InputPad_Text(f, f.Self(pad___description));
  if (key == "3412adbe" && (buttons == 12 || buttons == 23) && axes == 6 && hats == 0) {
    static const Known row{"GameCube", "GameCube", "CommunityGameCube", false, "Overridding"};
    return &row;
  }
  if (key == "0d000000" && buttons == 15 && axes == 4 && hats == 0) {
    static const Known row{"MFi", "MFi Extended", "AppleController", false};
    return &row;
  }
  if (key == "63257505") {
    // Asks the engine instead of using the record's description, which a row chosen here replaces;
    // a later run still sees the engine's own text.
    const std::string engine = InputPad_Text(f, f.Call(padfn_gamepad_get_description, {f.Self(var___index)}));
    if (buttons == 17 && hats == 0) {
      static const Known row{"NeoGeo Mini", "NeoGeo Mini", "CommunityNeoGeoMini", false};
      return &row;
    }
    // Both texts are compared whole, and the space after "USB" belongs to the first one.
    const bool retro = engine == "USB " || engine == "SWITCH CO.,LTD. Retro-bit Controller";
    if (buttons == 13 && hats == 1 && retro) {
      static const Known row{"Switch", "Saturn Wireless Pro", "CommunityLikeSwitch", false};
      return &row;
    }
    if (buttons == 13 && hats == 1 && InputPad_Has(engine, "Controller (Dinput)")) {
      static const Known row{"N64", "N64", "CommunityN64", false};
      return &row;
    }
    // No later rule tests this key, so the type from the dictionary or the guess stands.
    return nullptr;
  }
  if (key == "bc200155" && (InputPad_Has(description, "JJ") || InputPad_Has(description, "NeoGeo G1 Pro"))) {
    static const Known row{"NeoGeo Mini", "SNK NEOGEO Arcade Stick Pro", "CommunityNeoGeoMini", false};
    return &row;
  }
  if (key == "d90493a2") {
    static const Known row{"Anne Pro 2", "Anne Pro 2", "CommunityAnnePro", false};
    return &row;
  }
  // The key is the vendor part followed by the product part, so the neighbour test looks for the
  // same device in an adjoining slot. Without such a neighbour no row applies, even if the counts
  // fit.
  if (key == "8f0e1330" && buttons == 25 && axes == 6 && hats == 0 && NeighbourIs(f, "8f0e", "1330")) {
    static const Known row{"N64", "N64 Adapter", "CommunityN64", false};
    return &row;
  }
  if (key == "d62010a7" && hats == 0 && NeighbourIs(f, "d620", "10a7")) {
    static const Known row{"N64", "N64 Adapter", "CommunityN64", false};
    return &row;
  }
  if (key == "6f0e1311") {
    // Undefined selects the N64 row, after which set_type writes true; false selects the GameCube
    // row; any other value selects none.
    const CValue test = f.Self(pad___saffun_axis_test).Get();
    if (test.IsUndefined()) {
      static const Known row{"Saffun N64", "Saffun N64", "CommunityN64", false};
      return &row;
    }
    // The kind is tested before the value, so a numeric 0 is not taken for false.
    if (test.Kind() == VALUE_BOOL && !test.Bool()) {
      static const Known row{"Saffun GameCube", "Saffun GameCube", "CommunityGameCube", false};
      return &row;
    }
    return nullptr;
  }
  // With no message and no description, this row changes just the raw type and the guessed flag,
  // and does so without a trace.
  if (key == "d62011a7" && InputPad_Text(f, f.Self(pad___guid)) == "03000000d620000011a7000000020000") {
    static const Known row{nullptr, nullptr, "CommunityGameCube", false};
    return &row;
  }
  // The one row that leaves the type marked as guessed. It keeps the description, which its own
  // condition compares, so a second run matches again.
  if (key == "00000000" && description == "Wireless Gamepad" && buttons == 16 && axes == 4 && hats == 1) {
    static const Known row{"Switch", nullptr, "CommunityLikeSwitch", true, "Overridding"};
    return &row;
  }
  return nullptr;
}

}  // namespace input_gamepad_types

namespace gty = input_gamepad_types;

// Has to run before the first set_type: without this struct every raw type, even a listed one,
// ends as "unknown".
QXL_SCRIPT(__input_define_gamepad_types) {
  CValue table = CValue::NewStruct();
  for (const gty::SimpleRow& row : gty::kSimpleTypes)
    f.Call(fn_variable_struct_set, {table, CValue(row.raw), CValue(row.simple)});
  Var(InputPad_State(f), pid___simple_type_lookup) = table;
}
INPUT_SCRIPT_FILE(__input_define_gamepad_types) {}

// Works in three steps: a first raw type from the XInput flag, the dictionary or the description;
// then a known-device row on top of it; then the simple type. The lookup has to come last, because
// the second step can still change the raw type.
QXL_SCRIPT(__input_gamepad_set_type) {
  const CValue s = InputPad_State(f);
  const std::string key = InputPad_Key(f);
  const CValue types = Var(s, var___raw_type_dictionary).Get();
  // The XInput flag wins over the dictionary, but a known-device row can still replace this type
  // below.
  if (f.Self(pad___xinput).Bool()) {
    f.Self(pad___raw_type) = "CommunityLikeXBox";
    f.Self(pad___guessed_type) = true;
  } else if (InputLib_IsStruct(types) && f.Call(fn_variable_struct_exists, {types, CValue(key.c_str())}).Bool()) {
    f.Self(pad___raw_type) = f.Call(fn_variable_struct_get, {types, CValue(key.c_str())});
    f.Self(pad___guessed_type) = false;
  } else {
    f.Self(pad___guessed_type) = true;
    const CValue description = f.Self(pad___description).Get();
    if (key.empty()) {
      InputPad_Trace(
          f, {"Warning! VID+PID not found. Guessing controller type based on description = \"", description, "\""});
    } else {
      InputPad_Trace(f, {"Warning! VID+PID \"", CValue(key.c_str()),
                         "\" not found in raw type database. Guessing controller type based on description = \"",
                         description, "\""});
    }
    const std::string lower = InputPad_Text(f, f.Call(pidfn_string_lower, {f.Call(fn_string, {description})}));
    // Example: "PS3 Guitar" is lowered to "ps3 guitar"; Guess gives "CommunityPSX", Suffix gives
    // "Guitar", and the raw type is "CommunityPSXGuitar". That name has no row in the table, so
    // its simple type is "unknown".
    const std::string raw = gty::Guess(lower) + gty::Suffix(lower);
    f.Self(pad___raw_type) = CValue(raw.c_str());
  }

  if (const gty::Known* row = gty::KnownDevice(f, key)) {
    if (row->message != nullptr)
      InputPad_Trace(f, {row->verb, " controller ", f.Self(var___index), " type to ", row->message});
    // Set only after the row has been picked, so this run still applies the N64 row to the record.
    if (key == "6f0e1311" && f.Self(pad___saffun_axis_test).Get().IsUndefined()) f.Self(pad___saffun_axis_test) = true;
    if (row->description != nullptr) f.Self(pad___description) = row->description;
    f.Self(pad___raw_type) = row->raw;
    f.Self(pad___guessed_type) = row->guessed;
  }

  const CValue lookup = Var(s, pid___simple_type_lookup).Get();
  const CValue raw = f.Call(fn_string, {f.Self(pad___raw_type)});
  if (InputLib_IsStruct(lookup) && f.Call(fn_variable_struct_exists, {lookup, raw}).Bool()) {
    f.Self(pad___simple_type) = f.Call(fn_variable_struct_get, {lookup, raw});
  } else {
    // Stored before the trace, because the message reads the field back.
    f.Self(pad___simple_type) = "unknown";
    InputPad_Trace(f, {"Warning! Raw type \"", raw, "\" not found in lookup table, setting simple type to \"",
                       f.Self(pad___simple_type), "\""});
  }
}
INPUT_SCRIPT_FILE(__input_gamepad_set_type) {}

// Argument: a simple type or an icon category name. Only the region swap
// turns it on; the Nintendo-style names answer false like every other.
QXL_SCRIPT(__input_gamepad_type_swap_ab) { f.Return(Var(InputPad_State(f), var___ps_region_swap).Bool()); }
INPUT_SCRIPT_FILE(__input_gamepad_type_swap_ab) {}
