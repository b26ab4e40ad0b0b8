// Mapping application: decides how a device's raw buttons, axes and hats
// become the library's gamepad constants (nothing for a blacklisted device,
// the XInput layout, a built-in override, the device's SDL2 definition, or
// the engine's own mapping), and the built-in layouts themselves.
// Invariants: only the blacklisted path empties the tables; an entry is
// made only from a recognised name, a type letter and a raw index that is a
// finite whole-range number (0..32767), so no conversion can fail inside
// the tick; a parse never falls back to the engine's mapping.
#include <cmath>
#include <cstdlib>

#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_apply {

// `Button`, `Axis`, `NoKind` and `Pair` make one entry from the item's name and numbers. The
// others ignore those fields: they call one or two of the record's group setters, and `StadiaTest`
// only raises a flag on the record.
enum class Op { Button, Axis, NoKind, Pair, Face, Dpad, LeftStick, BothSticks, DpadBothSticks, StadiaTest };
// Each flag is its own bit, so an item can hold several: `kLimited | kReverse` is 8 + 1 = 9. The
// enum is unscoped on purpose of use: the `|` gives a plain integer that fits `Item::flags`
// without a cast.
enum Flag : unsigned { kNone = 0, kReverse = 1, kClampPositive = 2, kExtended = 4, kLimited = 8 };

// One step of a layout. `a` is the raw index of a single entry; for a `Pair`, `a` is the raw
// button of the negative side and `b` that of the positive side. `name` stays null for the steps
// built by `S`, so it may be read only after those have been handled.
struct Item {
  Op op;
  const char* name = nullptr;
  double a = 0;
  double b = 0;
  unsigned flags = kNone;
};
constexpr Item B(const char* n, double raw) { return {Op::Button, n, raw, 0, kNone}; }
constexpr Item A(const char* n, double raw, unsigned flags = kNone) { return {Op::Axis, n, raw, 0, flags}; }
// An entry without a kind: `Apply` hands `__set_mapping` an undefined value in the kind's place.
// The layouts use it for triggers whose device gives no usable trigger input, with 0 as the raw
// index.
constexpr Item N(const char* n, double raw) { return {Op::NoKind, n, raw, 0, kNone}; }
constexpr Item P(const char* n, double negative, double positive) { return {Op::Pair, n, negative, positive, kNone}; }
constexpr Item S(Op op) { return {op, nullptr, 0, 0, kNone}; }

// A view that owns nothing. It may be copied and stored freely here because the item arrays it
// points to are namespace constants that live as long as the program.
struct Layout {
  const Item* items;
  size_t count;
};
// Takes the array by reference so that its length is deduced. A row added to or removed from a
// layout changes the count by itself.
template <size_t K>
constexpr Layout L(const Item (&items)[K]) {
  return {items, K};
}

// The raw numbers are those of the XInput layout, not the `INPUT_GP_` constants. The two trigger
// rows must stay: `ApplyXInput` looks their entries up afterwards to set the scale. Both vertical
// axes are reversed.
constexpr Item kXInput[] = {B("dpup", 0),
                            B("dpdown", 1),
                            B("dpleft", 2),
                            B("dpright", 3),
                            B("start", 4),
                            B("back", 5),
                            B("leftstick", 6),
                            B("rightstick", 7),
                            B("leftshoulder", 8),
                            B("rightshoulder", 9),
                            B("a", 12),
                            B("b", 13),
                            B("x", 14),
                            B("y", 15),
                            A("leftx", 0),
                            A("rightx", 2),
                            A("lefty", 1, kReverse),
                            A("righty", 3, kReverse),
                            A("lefttrigger", 4106),
                            A("righttrigger", 4107)};
// Both triggers are mapped as plain buttons here, and the `StadiaTest` step sets
// `__stadia_trigger_test` on the record beside them.
constexpr Item kStadia[] = {S(Op::Face),           B("leftshoulder", 4), B("rightshoulder", 5), B("leftstick", 6),
                            B("rightstick", 7),    B("back", 8),         B("start", 9),         B("guide", 10),
                            B("misc1", 14),        S(Op::Dpad),          S(Op::LeftStick),      S(Op::StadiaTest),
                            B("righttrigger", 11), B("lefttrigger", 12)};
constexpr Item kMfi[] = {B("dpleft", 0),
                         B("dpdown", 1),
                         B("dpright", 2),
                         B("dpup", 3),
                         B("a", 4),
                         B("b", 5),
                         B("x", 6),
                         B("y", 7),
                         B("leftshoulder", 8),
                         B("rightshoulder", 9),
                         B("rightstick", 10),
                         B("leftstick", 11),
                         B("back", 13),
                         B("start", 14),
                         A("leftx", 0),
                         A("rightx", 2),
                         N("lefttrigger", 0),
                         N("righttrigger", 0),
                         A("lefty", 1, kReverse),
                         A("righty", 3, kReverse),
                         B("guide", 12)};
constexpr Item kSaffunGameCube[] = {B("y", 0),
                                    B("x", 1),
                                    B("a", 2),
                                    B("b", 3),
                                    B("leftshoulder", 4),
                                    B("rightshoulder", 5),
                                    B("lefttrigger", 6),
                                    B("righttrigger", 7),
                                    B("back", 8),
                                    B("start", 9),
                                    S(Op::DpadBothSticks),
                                    B("leftstick", 10),
                                    B("rightstick", 11),
                                    B("guide", 12)};
// The triggers are axes of which only the positive side counts, hence `kClampPositive`. The right
// stick is given row by row because it sits on axes 3 and 4, while `LeftStick` covers just the
// left one.
constexpr Item kGameCubeAdapter[] = {B("a", 0),
                                     B("x", 1),
                                     B("b", 2),
                                     B("y", 3),
                                     B("rightshoulder", 4),
                                     B("dpup", 8),
                                     B("dpdown", 9),
                                     B("dpleft", 10),
                                     B("dpright", 11),
                                     S(Op::LeftStick),
                                     A("rightx", 3),
                                     A("righty", 4),
                                     A("lefttrigger", 2, kClampPositive),
                                     A("righttrigger", 5, kClampPositive)};
// The right stick is made from four buttons. `P("rightx", 3, 8)` reads button 3 as left and button
// 8 as right; `P("righty", 9, 0)` reads button 9 as the negative and button 0 as the positive
// vertical side.
constexpr Item kN64[] = {B("a", 1),
                         B("b", 2),
                         B("start", 12),
                         B("leftshoulder", 4),
                         B("rightshoulder", 5),
                         B("lefttrigger", 6),
                         B("righttrigger", 7),
                         S(Op::Dpad),
                         S(Op::LeftStick),
                         P("rightx", 3, 8),
                         P("righty", 9, 0)};
constexpr Item kSaffunN64[] = {B("a", 2),
                               B("b", 1),
                               B("back", 8),
                               B("start", 9),
                               B("guide", 12),
                               B("leftshoulder", 4),
                               B("rightshoulder", 5),
                               B("lefttrigger", 6),
                               B("righttrigger", 7),
                               S(Op::Dpad),
                               S(Op::LeftStick),
                               P("rightx", 0, 10),
                               P("righty", 11, 3)};
// Both triggers are axes read over the extended range. Only a horizontal left axis is mapped, so
// this layout makes no entry for the vertical one or for the right stick.
constexpr Item kAnnePro[] = {A("lefttrigger", 0, kExtended),
                             A("righttrigger", 1, kExtended),
                             A("leftx", 3),
                             B("leftshoulder", 0),
                             B("back", 1),
                             B("dpleft", 2),
                             B("dpup", 3),
                             B("dpdown", 4),
                             B("dpright", 5),
                             B("rightshoulder", 6),
                             B("start", 7),
                             B("b", 8),
                             B("y", 9),
                             B("a", 10),
                             B("x", 11)};
constexpr Item kNeoGeoMode1[] = {B("x", 0),
                                 B("a", 1),
                                 B("rightshoulder", 2),
                                 B("y", 3),
                                 B("b", 4),
                                 B("righttrigger", 5),
                                 B("guide", 9),
                                 B("leftshoulder", 6),
                                 B("lefttrigger", 7),
                                 B("back", 10),
                                 B("start", 11),
                                 S(Op::Dpad)};
constexpr Item kNeoGeoMode3[] = {B("a", 0),
                                 B("b", 1),
                                 B("righttrigger", 2),
                                 B("x", 3),
                                 B("y", 4),
                                 B("rightshoulder", 5),
                                 B("leftshoulder", 6),
                                 B("lefttrigger", 7),
                                 B("back", 10),
                                 B("start", 11),
                                 S(Op::Dpad)};
constexpr Item kNeoGeoMini[] = {B("a", 1), B("b", 0), B("x", 2), B("y", 3), B("back", 8), B("start", 9), S(Op::Dpad)};
// The stick's axes are crossed: raw axis 1 drives the horizontal and raw axis 0 the vertical. The
// left half reverses the vertical axis, the right half below reverses the horizontal one, so the
// two tables must not be merged.
constexpr Item kJoyConLeft[] = {B("a", 9),
                                B("b", 8),
                                B("x", 7),
                                B("y", 10),
                                B("leftshoulder", 2),
                                B("rightshoulder", 4),
                                B("back", 5),
                                B("start", 0),
                                B("leftstick", 6),
                                A("leftx", 1, kLimited),
                                A("lefty", 0, kLimited | kReverse)};
constexpr Item kJoyConRight[] = {B("a", 1),
                                 B("b", 2),
                                 B("x", 0),
                                 B("y", 3),
                                 B("back", 9),
                                 B("start", 8),
                                 B("leftshoulder", 4),
                                 B("rightshoulder", 6),
                                 B("leftstick", 10),
                                 A("leftx", 1, kLimited | kReverse),
                                 A("lefty", 0, kLimited)};
constexpr Item kAtari[] = {B("a", 0), B("b", 1), B("back", 2), B("start", 3), S(Op::Dpad), B("guide", 4)};
constexpr Item kWiiRemote[] = {B("dpleft", 5), B("dpdown", 6), B("dpup", 7),         B("dpright", 8),
                               B("a", 9),      B("b", 10),     B("leftshoulder", 0), B("lefttrigger", 1),
                               B("back", 4),   B("start", 3),  B("guide", 2)};
constexpr Item kWiiClassic[] = {B("dpup", 11),
                                B("dpleft", 12),
                                B("dpdown", 14),
                                B("dpright", 13),
                                B("a", 1),
                                B("b", 0),
                                B("x", 3),
                                B("y", 2),
                                B("leftshoulder", 4),
                                B("rightshoulder", 5),
                                B("lefttrigger", 6),
                                B("righttrigger", 7),
                                B("back", 10),
                                B("start", 9),
                                B("guide", 8)};
constexpr Item kPowerA[] = {S(Op::Face),         S(Op::DpadBothSticks), B("leftshoulder", 4), B("rightshoulder", 5),
                            B("lefttrigger", 6), B("righttrigger", 7),  B("back", 8),         B("start", 9),
                            B("guide", 12),      B("misc1", 13),        B("leftstick", 10),   B("rightstick", 11)};
// The trigger rows have no kind, in line with the trace message in `ApplyWindows` that trigger
// data is unavailable. The highest raw button is 16, which fits the 17 buttons that function tests
// for.
constexpr Item kXboxWireless[] = {B("a", 0),
                                  B("b", 1),
                                  B("x", 3),
                                  B("y", 4),
                                  B("leftshoulder", 6),
                                  B("rightshoulder", 7),
                                  B("back", 15),
                                  B("start", 11),
                                  B("leftstick", 13),
                                  B("rightstick", 14),
                                  S(Op::LeftStick),
                                  A("rightx", 3),
                                  A("righty", 4),
                                  S(Op::Dpad),
                                  N("lefttrigger", 0),
                                  N("righttrigger", 0),
                                  B("guide", 16)};
// Everything but the sticks is a button here, the directions (4 to 7) and the triggers (8 and 9)
// included, so no hat setter is called.
constexpr Item kPs3Windows[] = {B("back", 0),
                                B("leftstick", 1),
                                B("rightstick", 2),
                                B("start", 3),
                                B("dpup", 4),
                                B("dpright", 5),
                                B("dpdown", 6),
                                B("dpleft", 7),
                                B("lefttrigger", 8),
                                B("righttrigger", 9),
                                B("leftshoulder", 10),
                                B("rightshoulder", 11),
                                B("y", 12),
                                B("b", 13),
                                B("a", 14),
                                B("x", 15),
                                S(Op::BothSticks),
                                B("guide", 16)};

// The condition a row needs beyond a matching raw type. `Holds` decides each of them; a new value
// needs its own case there, or it answers false and the row never applies.
enum class When {
  Always,
  NotGuessed,
  SaffunGameCube,
  AdapterKey,
  N64Key,
  SaffunN64,
  NeoGeoJJ,
  NeoGeoPlain,
  NeoGeoMini,
  PowerA
};

// A row applies when the record's raw type equals `rawType` and `when` holds. The message is then
// traced and the layout applied.
struct Override {
  const char* rawType;
  When when;
  const char* message;
  Layout layout;
};
// The first matching row wins, but rows sharing a raw type exclude each other, by key or by the
// "JJ" test, so their order does not matter at present. Keep it so when adding one, or put the
// narrower condition first. When no row holds, the device goes on to the Windows cases and then to
// its SDL2 definition.
const Override kOverrides[] = {
    {"CommunityStadia", When::Always, "Setting default Stadia controller mapping", L(kStadia)},
    {"AppleController", When::NotGuessed, "Setting MFi controller mapping", L(kMfi)},
    {"CommunityGameCube", When::SaffunGameCube, "Setting Saffun GameCube mapping to GameCube", L(kSaffunGameCube)},
    {"CommunityGameCube", When::AdapterKey, "Setting GameCube adapter slot to alternate mapping", L(kGameCubeAdapter)},
    {"CommunityN64", When::N64Key, "Overriding mapping to N64", L(kN64)},
    {"CommunityN64", When::SaffunN64, "Overriding mapping to N64", L(kSaffunN64)},
    {"CommunityAnnePro", When::Always, "Overriding mapping to Obins Anne Pro 2", L(kAnnePro)},
    {"CommunityNeoGeoMini", When::NeoGeoJJ, "Overriding mapping to NeoGeo Arcade Stick Pro (Mode 1)", L(kNeoGeoMode1)},
    {"CommunityNeoGeoMini", When::NeoGeoPlain, "Overriding mapping to NeoGeo Arcade Stick Pro (Mode 3)",
     L(kNeoGeoMode3)},
    {"CommunityNeoGeoMini", When::NeoGeoMini, "Overriding mapping to NeoGeo Mini", L(kNeoGeoMini)},
    {"HIDJoyConLeft", When::Always, "Overriding mapping to Joy-Con Left", L(kJoyConLeft)},
    {"HIDJoyConRight", When::Always, "Overriding mapping to Joy-Con Right", L(kJoyConRight)},
    {"HIDAtariVCSClassic", When::Always, "Overriding mapping to Atari VCS Classic", L(kAtari)},
    {"HIDWiiRemote", When::Always, "Overriding mapping to Wii Remote", L(kWiiRemote)},
    {"HIDWiiClassic", When::Always, "Overriding mapping to Wii Classic", L(kWiiClassic)},
    {"CommunityLikeSwitch", When::PowerA, "Setting PowerA Switch controller mapping", L(kPowerA)},
};

CValue Global(CScriptFrame& f) { return f.Self(var___global).Get(); }
bool Flag(CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Get() == CValue(true); }
double Count(CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Get().Real(); }
// Reads the axis from the engine at the moment of the call, not from the record's stored values.
CValue Axis(CScriptFrame& f, double axis) { return f.Call(padfn_gamepad_axis_value, {f.Self(var___index), axis}); }

// Answers whether an override row's condition is met, from the device key, the guessed-type flag
// and the result of the axis test held in `__saffun_axis_test`.
bool Holds(CScriptFrame& f, When when, const std::string& key) {
  const bool guessed = f.Self(pad___guessed_type).Get().Bool();
  const CValue saffun = f.Self(pad___saffun_axis_test).Get();
  switch (when) {
    case When::Always:
      return true;
    case When::NotGuessed:
      return !guessed;
    case When::SaffunGameCube:
      // The kind is checked as well as the value, because an axis test with no result yet is not
      // the same as one that answered false. Only a real false picks the GameCube layout; a true
      // one picks the N64 layout below for the N64 raw type.
      return key == "6f0e1311" && saffun.Kind() == VALUE_BOOL && !saffun.Bool();
    case When::AdapterKey:
      return key == "3412adbe";
    case When::N64Key:
      return !guessed && key == "63257505";
    case When::SaffunN64:
      return !guessed && key == "6f0e1311" && saffun == CValue(true);
    case When::NeoGeoJJ:
    case When::NeoGeoPlain: {
      // The key is compared first, so only devices with this key have their description fetched.
      if (key != "bc200155") return false;
      const bool jj =
          InputPad_Has(InputPad_Text(f, f.Call(padfn_gamepad_get_description, {f.Self(var___index)})), "JJ");
      // The two cases share one test and take opposite answers, so for this key exactly one of the
      // two arcade stick modes matches.
      return when == When::NeoGeoJJ ? jj : !jj;
    }
    case When::NeoGeoMini:
      return key == "63257505" && !guessed;
    case When::PowerA:
      return key == "00000000";
  }
  return false;
}

// Looks an SDL2 entry name up in the library's table to get its gamepad constant. An unknown name
// gives undefined, which `ParseEntry` relies on to reject entries.
CValue Constant(CScriptFrame& f, const char* name) {
  return f.Call(fn_variable_struct_get, {Var(Global(f), var___sdl2_look_up_table), name});
}
// Makes one entry through the record's `__set_mapping` method and returns it, so that callers can
// set further fields on it. Do not confuse that method with the script
// `__input_gamepad_set_mapping` at the end, which builds the whole mapping.
CValue Map(CScriptFrame& f, const CValue& constant, const CValue& raw, const CValue& kind, const char* name) {
  return InputLib_CallMethod(f, f.SelfValue(), pad___set_mapping, {constant, raw, kind, name});
}

// The setters' own sense of their flag: no argument maps the left stick,
// true both sticks.
void Apply(CScriptFrame& f, const Layout& layout) {
  const CValue self = f.SelfValue();
  for (size_t i = 0; i < layout.count; ++i) {
    const Item& item = layout.items[i];
    // Each `continue` goes on to the next item of the loop, not just out of the switch. That is
    // what keeps steps with a null name from reaching the name look-up below; a `break` in its
    // place would pass null to `Constant`.
    switch (item.op) {
      case Op::Face:
        InputLib_CallMethod(f, self, pad___set_face_button_mapping);
        continue;
      case Op::Dpad:
        InputLib_CallMethod(f, self, pad___set_dpad_hat_mapping);
        continue;
      case Op::LeftStick:
        InputLib_CallMethod(f, self, pad___set_thumbstick_axis_mapping);
        continue;
      case Op::BothSticks:
        InputLib_CallMethod(f, self, pad___set_thumbstick_axis_mapping, {true});
        continue;
      case Op::DpadBothSticks:
        // The engine's hat directions and both sticks in one step, with the same calls as `Dpad`
        // followed by `BothSticks`.
        InputLib_CallMethod(f, self, pad___set_dpad_hat_mapping);
        InputLib_CallMethod(f, self, pad___set_thumbstick_axis_mapping, {true});
        continue;
      case Op::StadiaTest:
        f.Self(pad___stadia_trigger_test) = true;
        continue;
      default:
        break;
    }
    const CValue constant = Constant(f, item.name);
    // A pair has no single raw index, so the entry is made with an undefined one and its two
    // buttons are written straight after. For `P("rightx", 3, 8)` that is 3 in `__raw_negative`
    // and 8 in `__raw_positive`.
    if (item.op == Op::Pair) {
      const CValue entry = Map(f, constant, CValue(), INPUT_MAPPING_BUTTON_PAIR, item.name);
      Var(entry, pad___raw_negative) = item.a;
      Var(entry, pad___raw_positive) = item.b;
      continue;
    }
    // `NoKind` is the one operation left for the last branch, where the kind stays undefined.
    const CValue kind = item.op == Op::Button ? CValue(INPUT_MAPPING_BUTTON)
                        : item.op == Op::Axis ? CValue(INPUT_MAPPING_AXIS)
                                              : CValue();
    const CValue entry = Map(f, constant, item.a, kind, item.name);
    // Flags are only ever switched on here. An item without a flag leaves the field as
    // `__set_mapping` returned it. For flags 9, as on the left Joy-Con's vertical axis, the
    // reverse and limited lines both run.
    if (item.flags & kReverse) Var(entry, pad___reverse) = true;
    if (item.flags & kClampPositive) Var(entry, pad___clamp_positive) = true;
    if (item.flags & kExtended) Var(entry, pad___extended_range) = true;
    if (item.flags & kLimited) Var(entry, pad___limited_range) = true;
  }
}

// Applies the XInput layout and then fits the triggers to the range they report. The scaling must
// follow `Apply`, since it changes entries that `Apply` has just made.
void ApplyXInput(CScriptFrame& f) {
  Apply(f, L(kXInput));
  // The full trigger value is taken as 255/256 (about 0.996) when the record has a Steam handle
  // and as 63/256 (about 0.246) when it has none. A bool in the handle field does not count as a
  // handle.
  const double range =
      InputLib_IsNumber(f.Self(pad___steam_handle).Get()) && f.Self(pad___steam_handle).Get().Kind() != VALUE_BOOL
          ? 255.0 / 256.0
          : 63.0 / 256.0;
  f.Self(pad___xinput_trigger_range) = range;
  for (const double trigger : {INPUT_GP_SHOULDERLB, INPUT_GP_SHOULDERRB}) {
    // The mapping table is keyed by the constant written as a string, so the number is converted
    // before the look-up, just as in `ParseEntry`.
    const CValue entry =
        f.Call(fn_variable_struct_get, {f.Self(pad___mapping_kvg_to_raw), f.Call(fn_string, {trigger})});
    // The scale is the inverse of the range: 256/63, about 4.06, without a Steam handle, and
    // 256/255, about 1.004, with one. Multiplied by it, a trigger at the top of its range gives 1.
    // A missing entry is passed over.
    if (InputLib_IsStruct(entry)) Var(entry, pad___scale) = 1.0 / range;
  }
}

// Handles two devices that are recognised by key and by the shape of their inputs instead of by
// raw type. Returns true when it has applied a layout, and the caller must then stop; false leaves
// the mapping untouched.
bool ApplyWindows(CScriptFrame& f, const std::string& key) {
  // The first key is enough alone. The second also needs exactly 17 buttons and two pairs of axes
  // (1 and 2, 4 and 5) that read the same at this moment, so the answer for that key depends on
  // the live axis values. The axes are read only once the key has matched.
  const bool wireless = key == "5e04e002" || (key == "5e04fd02" && Axis(f, 1) == Axis(f, 2) &&
                                              Axis(f, 4) == Axis(f, 5) && Count(f, pad___button_count) == 17);
  if (wireless) {
    InputPad_Trace(f, {"Setting Xbox One Wireless controller to alternate mapping. Trigger data unavailable."});
    Apply(f, L(kXboxWireless));
    return true;
  }
  // All four facts must agree: with any other button, axis or hat count a device with this key
  // goes on to its SDL2 definition.
  if (key == "4c056802" && Count(f, pad___button_count) == 36 && Count(f, pad___axis_count) == 2 &&
      Count(f, pad___hat_count) == 0) {
    InputPad_Trace(f, {"Overriding PS3 Controller on Windows"});
    Apply(f, L(kPs3Windows));
    return true;
  }
  return false;
}

// Turns the text into a script value for a message. It adds no quotation marks; the callers write
// those into the strings around it.
CValue Quote(const std::string& text) { return CValue(text.c_str()); }

void Warn(CScriptFrame& f, const std::string& entry) {
  InputPad_Trace(f, {"Warning! Mapping entry could not be parsed (full string was \"", Quote(entry), "\")"});
}

// A raw index text as a number in 0..32767, or NaN.
double RawNumber(const std::string& text) {
  // Without this test an empty text would pass as 0: `strtod` reads nothing, so `end` equals the
  // start, which for an empty string is also its end.
  if (text.empty()) return NAN;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "3x" is refused instead of reading as 3. `strtod` also
  // accepts words such as "inf" and "nan", which the finite test turns away. A fraction is let
  // through, since a hat needs it: "0.4" stays 0.4.
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0 || value > 32767) return NAN;
  return value;
}

// Reads one `name:source` entry of an SDL2 definition, such as "leftx:a0" or "dpup:h0.1", and
// makes or completes the matching mapping entry. It works from the outside in: the sign before the
// name, the "~" at the end, then signs and a type letter, and last the number. An entry that fails
// on the way is dropped and the rest of the definition goes on.
void ParseEntry(CScriptFrame& f, const std::string& entry) {
  const size_t colon = entry.find(':');
  std::string name = colon == std::string::npos ? std::string() : entry.substr(0, colon);
  std::string source = colon == std::string::npos ? entry : entry.substr(colon + 1);
  // A sign before the name means the entry fills just one half of an axis: "-leftx:b3" makes
  // button 3 the negative side of "leftx". The sign is cut off before the look-up, because the
  // table is asked for the bare name.
  const bool negativeHalf = !name.empty() && name[0] == '-';
  const bool positiveHalf = !negativeHalf && !name.empty() && name[0] == '+';
  if (negativeHalf || positiveHalf) name.erase(0, 1);
  const CValue constant = Constant(f, name.c_str());
  if (constant.IsUndefined()) {
    // "platform" is a standard field of SDL2 definitions that names an operating system, not an
    // input, so it is skipped without a warning.
    if (name != "platform")
      InputPad_Trace(
          f, {"Warning! Entry name \"", Quote(name), "\" not recognised (full string was \"", Quote(entry), "\")"});
    return;
  }
  bool invert = false;
  bool reverse = false;
  bool inputNegative = false;
  bool inputPositive = false;
  // The "~" has to come off before the number is read, since `RawNumber` refuses any text after
  // the digits. "lefty:a1~" thus leaves "a1" as the source.
  if (!source.empty() && source.back() == '~') {
    source.pop_back();
    const double c = constant.Real();
    // For a stick axis, whose middle is its rest position, "~" means reversed direction; for
    // everything else, such as a trigger or button, it means inverted. The two are separate fields
    // on the entry.
    if (c == INPUT_GP_AXISLH || c == INPUT_GP_AXISLV || c == INPUT_GP_AXISRH || c == INPUT_GP_AXISRV) {
      reverse = true;
    } else {
      invert = true;
    }
  }
  const bool pair = negativeHalf || positiveHalf;
  // The kinds start at 0 for a button, so a negative number stands for "no type letter yet".
  double kind = -1;
  // Takes one character off the front per turn, so the loop ends at the type letter or when the
  // source is used up. For "+a2" the "+" sets `inputPositive`, the "a" sets the axis kind, and "2"
  // is left for the number. A character that is none of these is warned about and skipped.
  while (kind < 0 && !source.empty()) {
    const char c = source[0];
    source.erase(0, 1);
    if (c == '-') {
      inputNegative = true;
    } else if (c == '+') {
      inputPositive = true;
    } else if (c == 'b') {
      // The letter gives the input's type and the sign before the name chooses between the whole
      // and the pair form: "leftx:a0" is an axis, "+leftx:a0" an axis pair.
      kind = pair ? INPUT_MAPPING_BUTTON_PAIR : INPUT_MAPPING_BUTTON;
    } else if (c == 'a') {
      kind = pair ? INPUT_MAPPING_AXIS_PAIR : INPUT_MAPPING_AXIS;
    } else if (c == 'h') {
      kind = pair ? INPUT_MAPPING_HAT_PAIR : INPUT_MAPPING_HAT;
    } else {
      Warn(f, entry);
    }
  }
  const double number = RawNumber(source);
  // This check comes before anything is made, so a bad entry leaves no half-filled mapping behind.
  // It is also what keeps NaN out of the raw index and the hat mask.
  if (kind < 0 || std::isnan(number)) {
    // No type letter, or no usable index: the entry is not made.
    if (kind >= 0) Warn(f, entry);
    return;
  }
  // The whole part is the index of the button, axis or hat. For "h0.4" that is hat 0, and the
  // fraction is kept in `number` for the mask further down.
  const double raw = std::floor(number);
  const CValue key = f.Call(fn_string, {constant});
  // Any earlier entry for the same constant is needed in both branches: a pair completes it, a
  // whole entry reports it as a redefinition.
  CValue existing = f.Call(fn_variable_struct_get, {f.Self(pad___mapping_kvg_to_raw), key});
  const bool have = InputLib_IsStruct(existing);
  CValue made;
  if (kind == INPUT_MAPPING_HAT_PAIR || kind == INPUT_MAPPING_BUTTON_PAIR || kind == INPUT_MAPPING_AXIS_PAIR) {
    // The two halves arrive as separate entries and share one mapping. "-leftx:b3" makes it with 3
    // in `__raw_negative`; "+leftx:b8" then finds it and adds 8 in `__raw_positive`. Making a new
    // entry for the second half would lose the first.
    made = have ? existing : Map(f, constant, CValue(), kind, name.c_str());
    Var(made, negativeHalf ? pad___raw_negative : pad___raw_positive) = raw;
    if (kind == INPUT_MAPPING_AXIS_PAIR) {
      // The sign before the name picks which half is set, the sign before the letter which side of
      // the raw axis feeds it. "-lefty:+a1" therefore sets `__negative_clamp_positive`: the
      // negative half is fed by the positive side of axis 1.
      if (negativeHalf) {
        if (inputNegative) Var(made, pad___negative_clamp_negative) = true;
        if (inputPositive) Var(made, pad___negative_clamp_positive) = true;
      } else {
        if (inputNegative) Var(made, pad___positive_clamp_negative) = true;
        if (inputPositive) Var(made, pad___positive_clamp_positive) = true;
      }
    }
  } else {
    // The first definition of a name keeps its raw index and kind. A later one is traced as a
    // redefinition, and only its flags, hat mask and range are put on the existing entry.
    if (have) {
      InputPad_Trace(
          f, {"Warning! Mapping for \"", Quote(entry), "\" is a redefinition of entry name \"", Quote(name), "\""});
      made = existing;
    } else {
      made = Map(f, constant, raw, kind, name.c_str());
    }
    if (invert) Var(made, pad___invert) = true;
    if (reverse) Var(made, pad___reverse) = true;
    // For a whole entry the sign before the letter limits the raw axis to one side:
    // "lefttrigger:+a2" sets `__clamp_positive`.
    if (inputNegative) Var(made, pad___clamp_negative) = true;
    if (inputPositive) Var(made, pad___clamp_positive) = true;
  }
  // Only hats use the fraction. The mask is a single digit: "h0.4" gives (0.4 - 0) * 10, floored
  // to 4, so hat 0 is tested for mask 4. A source without a fraction, such as "h0", gives mask 0.
  if (kind == INPUT_MAPPING_HAT || kind == INPUT_MAPPING_HAT_PAIR) {
    // The digit after the point; the small bias keeps 1.2 from reading 1.
    const double mask = std::floor((number - raw) * 10 + 1e-6);
    if (kind == INPUT_MAPPING_HAT) {
      Var(made, pad___hat_mask) = mask;
    } else {
      Var(made, negativeHalf ? pad___hat_mask_negative : pad___hat_mask_positive) = mask;
    }
  }
  // Extended range is meant for axis entries whose target is not a direction, so the constant is
  // asked about first, and the engine's axis count is fetched only when it is not directional.
  if ((kind == INPUT_MAPPING_AXIS || kind == INPUT_MAPPING_AXIS_PAIR) &&
      !f.Call(qxl_Script___input_axis_is_directional, {constant}).Bool() &&
      f.Call(padfn_gamepad_axis_count, {f.Self(var___index)}) >= raw)
    Var(made, pad___extended_range) = true;
}

// Corrects known devices after their SDL2 definition has been parsed. It must run after the parse
// because the paddle exchange works on entries the definition made. The overrides and the engine's
// mapping do not pass through here.
void FixUps(CScriptFrame& f) {
  const CValue s = Global(f);
  if (f.Self(pad___raw_type).Get() == CValue("CommunityOuya"))
    Map(f, Var(s, var___gp_guide).Get(), 15, INPUT_MAPPING_BUTTON, "guide");
  // The paddle exchange is for Xbox One pads with "Elite" in their description. The guide mapping
  // above stands before this return, so it does not depend on the simple type.
  if (f.Self(pad___simple_type).Get() != CValue("xbox one")) return;
  if (!InputPad_Has(InputPad_Text(f, f.Self(pad___description)), "Elite")) return;
  const CValue table = f.Self(pad___mapping_kvg_to_raw).Get();
  const CValue paddle2 = Var(s, var___gp_paddle2).Get();
  const CValue paddle3 = Var(s, var___gp_paddle3).Get();
  const CValue two = f.Call(fn_variable_struct_get, {table, f.Call(fn_string, {paddle2})});
  const CValue three = f.Call(fn_variable_struct_get, {table, f.Call(fn_string, {paddle3})});
  // Both paddles must be mapped, as an exchange with one of them missing would have no raw index
  // to give the other.
  if (!InputLib_IsStruct(two) || !InputLib_IsStruct(three)) return;
  // The first raw index is kept before `Map` runs for paddle 2, since that call gives paddle 2 a
  // new one. With raw 17 and 18, paddle 2 gets 18 and paddle 3 the remembered 17; read afterwards,
  // both would end up with 18.
  const CValue remembered = Var(two, var___raw).Get();
  Map(f, paddle2, Var(three, var___raw).Get(), INPUT_MAPPING_BUTTON, "paddle2");
  Map(f, paddle3, remembered, INPUT_MAPPING_BUTTON, "paddle3");
}

// One input of the engine's own mapping: its SDL2 name, the constant, and whether it is read as a
// button or an axis.
struct FallbackRow {
  const char* name;
  double constant;
  double kind;
};
// The triggers are axes here, unlike in several layouts above. The guide, the paddles and "misc1"
// have no row, so this path makes no entry for them.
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

// Passes the constant both as the target and as the raw index, so the engine is asked by its own
// constant instead of a device index. These start at 32769, above the 32767 that `RawNumber`
// allows, so a parsed index never equals one of them.
void Fallback(CScriptFrame& f) {
  for (const FallbackRow& row : kFallback)
    InputLib_CallMethod(f, f.SelfValue(), pad___set_mapping, {row.constant, row.constant, row.kind, row.name, false});
}

}  // namespace input_gamepad_apply

namespace gap = input_gamepad_apply;

// Builds the whole mapping of the gamepad record it runs on. The sources are tried from the most
// to the least specific, and each one that applies returns at once, so a device's mapping comes
// from a single source. `__custom_mapping` is cleared first and so on every path.
QXL_SCRIPT(__input_gamepad_set_mapping) {
  f.Self(pad___custom_mapping) = false;
  if (gap::Flag(f, pad___blacklisted)) {
    // The tables are replaced after this call, not before, so nothing the method may put in them
    // stays. With both empty a blacklisted device has no entries left.
    InputLib_CallMethod(f, f.SelfValue(), pad___set_custom_mapping);
    f.Self(pad___mapping_kvg_to_raw) = CValue::NewStruct();
    f.Self(pad___mapping_array) = f.Call(fn_array_create, {0});
    return;
  }
  // Comes before the raw type and key are looked at, so an XInput device never gets an override or
  // its SDL2 definition.
  if (gap::Flag(f, pad___xinput)) {
    gap::ApplyXInput(f);
    return;
  }
  const std::string key = InputPad_Key(f);
  const CValue rawType = f.Self(pad___raw_type).Get();
  for (const gap::Override& row : gap::kOverrides) {
    // The raw type is compared first; `Holds`, which may have to fetch the description, runs only
    // for rows of the device's own type.
    if (rawType != CValue(row.rawType) || !gap::Holds(f, row.when, key)) continue;
    InputPad_Trace(f, {row.message});
    gap::Apply(f, row.layout);
    return;
  }
  if (gap::ApplyWindows(f, key)) return;
  const CValue definition = f.Self(pad___sdl2_definition).Get();
  // Only a definition that is not an array leads to the engine's mapping. An array whose entries
  // all fail to parse ends with no entries made, not with the fallback.
  if (!f.Call(pidfn_is_array, {definition}).Bool()) {
    InputPad_Trace(f,
                   {"No SDL2 remapping available, falling back to Quorvane's mapping (", f.Self(pad___mapping), ")"});
    gap::Fallback(f);
    return;
  }
  // An SDL2 definition begins with the device's GUID and its name, so the mapping entries start at
  // index 2. A shorter array gives the loop nothing to do.
  for (int32_t i = 2; i < definition.Length(); ++i) gap::ParseEntry(f, InputPad_Text(f, definition[i]));
  gap::FixUps(f);
}
INPUT_SCRIPT_FILE(__input_gamepad_set_mapping) {}
