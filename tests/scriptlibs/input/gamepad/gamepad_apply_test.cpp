// Mapping application: the parse of a device's SDL2 definition, the fix-ups,
// the fallback, the blacklisted path, the XInput layout and the built-in
// overrides, each on a record in a connected slot.
#include <string>
#include <vector>

#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_apply_test {
namespace {

// Runs the mapping step on a prepared gamepad record and inspects the entries it writes. Apply
// builds a new record in slot 4, gives it neutral fields, lays the test's own fields over them and
// calls the mapping script, returning the trace it printed. Entry, Of and Count then read the
// record left in pad_, so they describe the latest Apply only. The outcome depends on the record's
// fields and, for some devices, on the engine's description of the slot, which g_engineDescription
// supplies once the builtin is replaced.
const char* g_engineDescription = "";
// Answers the same text for whatever slot is asked. The value is assigned into result while the
// local text still exists.
void FakeDescription(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const CValue text(g_engineDescription);
  RValue_Assign(result, &text.v);
}

// One member to set on the record before mapping. A list of these is the whole difference between
// one case and the next.
struct Field {
  const char* name;
  CValue value;
};

class GamepadApplyTest : public InputGamepadTest {
 protected:
  // A record in slot 4 (16 buttons, `axes` axes, 1 hat), its tables emptied
  // and its fields set, then mapped again; the trace.
  std::string Apply(const std::vector<Field>& fields, int32_t axes = 6) {
    // The number of axes is the only part of the device that varies, because the extended trigger
    // range depends on it.
    Connect(4, 16, axes, 1);
    pad_ = NewPad(4);
    // Both tables are replaced, so the counts and lookups afterwards see only what the mapping
    // called below has written and nothing from the record's construction.
    Set(pad_, "__mapping_kvg_to_raw", CValue::NewStruct());
    Set(pad_, "__mapping_array", CallBuiltin("array_create", {CValue(0)}));
    // These defaults match no built-in override: the type is unknown and guessed, and vendor and
    // product are empty. Without a definition such a record ends in the fallback, which is why a
    // case needs to name only the fields that matter to it.
    for (const Field& d : std::vector<Field>{{"__xinput", CValue(false)},
                                             {"__blacklisted", CValue(false)},
                                             {"__raw_type", CValue("Unknown")},
                                             {"__guessed_type", CValue(true)},
                                             {"__vendor", CValue("")},
                                             {"__product", CValue("")},
                                             {"__sdl2_definition", CValue()}})
      Set(pad_, d.name, d.value);
    // Set after the defaults so that a test's value wins. This also replaces what the record took
    // from the connected device: a case can claim 36 buttons although the slot was connected with
    // 16.
    for (const Field& d : fields) Set(pad_, d.name, d.value);
    // The script is called directly with the record as self, and everything it prints meanwhile
    // becomes the return value, so an empty string means it mapped without a message.
    return Output([&] {
      CValue result;
      qxl_Script___input_gamepad_set_mapping(Script_Instance(pad_.Obj()), Script_Instance(GlobalStruct), &result.v, 0,
                                             nullptr);
    });
  }
  // A definition is an array whose first two elements are the GUID and the name; the mapping
  // entries start at the third. An empty list of entries therefore still gives a definition,
  // unlike the undefined value Apply uses by default.
  static CValue Definition(const std::vector<const char*>& entries) {
    CValue d = CallBuiltin("array_create", {CValue(0)});
    CallBuiltin("array_push", {d, CValue("03000000123400005678000000000000")});
    CallBuiltin("array_push", {d, CValue("Test pad")});
    for (const char* e : entries) CallBuiltin("array_push", {d, CValue(e)});
    return d;
  }
  // Entries are keyed by the constant written as a whole number, so guide is found under "32799".
  // The conversion to int keeps a decimal point out of the key.
  CValue Entry(double constant) const {
    return InputMember(InputMember(pad_, "__mapping_kvg_to_raw"), std::to_string(int(constant)).c_str());
  }
  // Gives members as text, where true reads as "1" and a member or entry that is not there as
  // "undefined". That lets one table of strings cover numbers, flags and absent values.
  std::string Of(double constant, const char* member) const { return InputText(InputMember(Entry(constant), member)); }
  int32_t Count() const { return InputMember(pad_, "__mapping_array").Length(); }

  CValue pad_;
};

TEST_F(GamepadApplyTest, TheWorkedExampleEntryByEntry) {
  const std::string said = Apply({{"__sdl2_definition", Definition({"a:b0", "-leftx:a0", "+leftx:a1", "lefttrigger:+a2",
                                                                    "dpup:h0.1", "lefty:a1~", "platform:Windows"})}});
  // The whole trace is compared, so the platform entry has to be passed over without a warning.
  EXPECT_EQ(said, "Input: Gamepad 4 has a custom mapping, clearing Quorvane's native mapping string\n");
  // Seven entries make five mappings: the two halves of leftx merge into one, and platform makes
  // none.
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Of(INPUT_GP_FACE1, "__raw") + "/" + Of(INPUT_GP_FACE1, "__type"), "0/0");
  // Type 5 is a pair of axes acting as one: a0 drives the negative half and a1 the positive half.
  EXPECT_EQ(Of(INPUT_GP_AXISLH, "__type") + "/" + Of(INPUT_GP_AXISLH, "__raw_negative") + "/" +
                Of(INPUT_GP_AXISLH, "__raw_positive"),
            "5/0/1");
  // The plus sign before a2 limits the trigger to the positive half of the axis. The extended
  // range is on as well, since this is a trigger and axis 2 lies within the device's 6 axes.
  EXPECT_EQ(Of(INPUT_GP_SHOULDERLB, "__raw") + "/" + Of(INPUT_GP_SHOULDERLB, "__clamp_positive") + "/" +
                Of(INPUT_GP_SHOULDERLB, "__extended_range"),
            "2/1/1");
  // In h0.1 the digit before the point is the hat and the one after it the mask, giving hat 0 with
  // mask 1.
  EXPECT_EQ(Of(INPUT_GP_PADU, "__type") + "/" + Of(INPUT_GP_PADU, "__raw") + "/" + Of(INPUT_GP_PADU, "__hat_mask"),
            "2/0/1");
  // The trailing tilde sets the reverse flag on a stick axis; on a trigger the same sign sets the
  // invert flag instead, as one of the cases in the next test shows.
  EXPECT_EQ(Of(INPUT_GP_AXISLV, "__raw") + "/" + Of(INPUT_GP_AXISLV, "__reverse"), "1/1");
  EXPECT_TRUE(InputMember(pad_, "__custom_mapping").Bool());
}

TEST_F(GamepadApplyTest, EntriesByCase) {
  // Each row maps one small definition and checks one member of one entry, the number of entries
  // and, where given, a part of the trace. A second definition of a name loses to the first, so
  // "a:b0" and then "a:b5" keeps 0. A stray letter before a valid type only warns, and "a:xb1"
  // still maps button 1, while a missing, oversized or non-finite number leaves no entry at all.
  // An entry with nothing after the colon is dropped in silence.
  const struct {
    const char* name;
    std::vector<const char*> entries;
    double constant;
    const char* member;
    const char* value;
    const char* trace;  // a piece the trace holds; "" for none at all but the take-over
    // Separates an entry that was dropped from one that was kept with an odd value, and shows a
    // pair of halves counted as one.
    int32_t count;
  } cases[] = {
      {"unrecognised",
       {"paddle5:b3"},
       INPUT_GP_FACE1,
       "__raw",
       "undefined",
       "Warning! Entry name \"paddle5\" not recognised (full string was \"paddle5:b3\")",
       0},
      {"button pair", {"-leftx:b2", "+leftx:b3"}, INPUT_GP_AXISLH, "__raw_positive", "3", "", 1},
      {"button pair negative", {"-leftx:b2", "+leftx:b3"}, INPUT_GP_AXISLH, "__type", "4", "", 1},
      {"redefinition",
       {"a:b0", "a:b5"},
       INPUT_GP_FACE1,
       "__raw",
       "0",
       "Warning! Mapping for \"a:b5\" is a redefinition of entry name \"a\"",
       1},
      {"reverse", {"lefty:a1~"}, INPUT_GP_AXISLV, "__reverse", "1", "", 1},
      {"invert", {"lefttrigger:a2~"}, INPUT_GP_SHOULDERLB, "__invert", "1", "", 1},
      {"clamp", {"righttrigger:-a5"}, INPUT_GP_SHOULDERRB, "__clamp_negative", "1", "", 1},
      {"pair clamp", {"+righty:-a3"}, INPUT_GP_AXISRV, "__positive_clamp_negative", "1", "", 1},
      {"hat mask", {"dpleft:h0.8"}, INPUT_GP_PADL, "__hat_mask", "8", "", 1},
      {"hat mask 1.2", {"dpleft:h1.2"}, INPUT_GP_PADL, "__hat_mask", "2", "", 1},
      {"stray letter",
       {"a:xb1"},
       INPUT_GP_FACE1,
       "__raw",
       "1",
       "Warning! Mapping entry could not be parsed (full string was \"a:xb1\")",
       1},
      {"no letter", {"a:"}, INPUT_GP_FACE1, "__raw", "undefined", "", 0},
      {"no number",
       {"a:bx1"},
       INPUT_GP_FACE1,
       "__raw",
       "undefined",
       "Warning! Mapping entry could not be parsed (full string was \"a:bx1\")",
       0},
      {"too large", {"a:b99999999999"}, INPUT_GP_FACE1, "__raw", "undefined", "could not be parsed", 0},
      {"not finite", {"a:bnan"}, INPUT_GP_FACE1, "__raw", "undefined", "could not be parsed", 0},
      {"guide", {"guide:b10"}, 32799, "__raw", "10", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = Apply({{"__sdl2_definition", Definition(c.entries)}});
    EXPECT_EQ(Of(c.constant, c.member), c.value);
    EXPECT_EQ(Count(), c.count);
    // A row with an empty trace text makes no demand here; the check after this block still
    // applies to it.
    if (c.trace[0] != '\0') {
      EXPECT_NE(said.find(c.trace), std::string::npos) << said;
    }
    // The first and the last occurrence must be the same place, which allows one parse warning at
    // most per definition. With no warning both searches give npos and are equal too.
    EXPECT_EQ(said.find("Mapping entry could not be parsed"), said.rfind("Mapping entry could not be parsed"));
  }
  // No type letter: one warning for the stray character, then nothing.
  EXPECT_NE(Apply({{"__sdl2_definition", Definition({"a:x"})}}).find("(full string was \"a:x\")"), std::string::npos);
  EXPECT_EQ(Count(), 0);
}

TEST_F(GamepadApplyTest, ExtendedRangeCountsTheAxesInclusively) {
  // Axis 6 is tried on devices with 6 and 5 axes. The number may equal the count, so 6 passes with
  // 6 axes and fails with 5.
  for (const int32_t axes : {6, 5}) {
    SCOPED_TRACE(axes);
    Apply({{"__sdl2_definition", Definition({"lefttrigger:a6", "leftx:a0"})}}, axes);
    EXPECT_EQ(InputMember(Entry(INPUT_GP_SHOULDERLB), "__extended_range").Bool(), axes == 6);
    // The stick axis 0 is within the count both times and still gets no extended range, which is
    // kept for triggers.
    EXPECT_FALSE(InputMember(Entry(INPUT_GP_AXISLH), "__extended_range").Bool());
  }
}

TEST_F(GamepadApplyTest, TheOtherPathsOfTheDecision) {
  // GUID and name only: no entries and no fallback.
  EXPECT_EQ(Apply({{"__sdl2_definition", Definition({})}}), "");
  // Having a definition is enough to rule out the fallback, even when it holds no entries;
  // otherwise the count would be 20.
  EXPECT_EQ(Count(), 0);
  EXPECT_FALSE(InputMember(pad_, "__custom_mapping").Bool());
  // No definition: the fallback, twenty entries, the engine's mapping kept.
  EXPECT_EQ(Apply({}), "Input: No SDL2 remapping available, falling back to Quorvane's mapping (no mapping)\n");
  EXPECT_EQ(Count(), 20);
  EXPECT_FALSE(InputMember(pad_, "__custom_mapping").Bool());
  // Blacklisted: no entries.
  Apply({{"__blacklisted", CValue(true)}});
  EXPECT_EQ(Count(), 0);
  // The flag is set although nothing was mapped: for a blacklisted device the engine's own mapping
  // is given up and nothing takes its place.
  EXPECT_TRUE(InputMember(pad_, "__custom_mapping").Bool());
  // The Elite paddles exchange; with one paddle, nothing does.
  Apply({{"__sdl2_definition", Definition({"paddle2:b12", "paddle3:b13"})},
         {"__simple_type", CValue("xbox one")},
         {"__description", CValue("Xbox Elite pad")}});
  // Read straight from the definition, paddle2 would be 12 and paddle3 13. The two have changed
  // places.
  EXPECT_EQ(Of(32805, "__raw") + "/" + Of(32806, "__raw"), "13/12");
  Apply({{"__sdl2_definition", Definition({"paddle2:b12"})},
         {"__simple_type", CValue("xbox one")},
         {"__description", CValue("Xbox Elite pad")}});
  // With paddle3 absent there is nothing to exchange with, so paddle2 keeps its 12.
  EXPECT_EQ(Of(32805, "__raw"), "12");
  // An Ouya gets its guide button after the parse.
  Apply({{"__sdl2_definition", Definition({"a:b0"})}, {"__raw_type", CValue("CommunityOuya")}});
  // The definition names only the a button, so the guide entry on button 15 must have been added
  // by the fix-up.
  EXPECT_EQ(Of(32799, "__raw"), "15");
}

TEST_F(GamepadApplyTest, TheXInputTriggerRangeFollowsTheSteamHandle) {
  // The two ranges are 255/256 with a Steam handle and 63/256 without one. Both are exact in
  // binary, so they can be compared for equality.
  const struct {
    CValue handle;
    double range;
  } cases[] = {{CValue(3), 0.99609375}, {CValue(), 0.24609375}};
  for (const auto& c : cases) {
    Apply({{"__xinput", CValue(true)}, {"__steam_handle", c.handle}});
    EXPECT_EQ(InputMember(pad_, "__xinput_trigger_range").Real(), c.range);
    // The scale is the reciprocal of the range, so a full pull comes out as 1: 255/256 times
    // 256/255, or 63/256 times 256/63.
    EXPECT_DOUBLE_EQ(InputMember(Entry(INPUT_GP_SHOULDERRB), "__scale").Real(),
                     c.range == 0.99609375 ? 256.0 / 255 : 256.0 / 63);
    EXPECT_EQ(Of(INPUT_GP_SHOULDERLB, "__raw"), "4106");
    EXPECT_EQ(Of(INPUT_GP_FACE1, "__raw"), "12");
    // The XInput layout has as many entries as the fallback, so the raw numbers checked above are
    // what tell the two apart.
    EXPECT_EQ(Count(), 20);
  }
}

TEST_F(GamepadApplyTest, EachOverrideAppliesOnItsConditionAndNotOneStepAway) {
  // Most conditions appear twice, once met and once with a single field changed, such as product
  // adbe against adbf or 17 buttons against 16. A changed condition must then fail in one row or
  // the other. The two NeoGeo arcade rows share vendor and product but differ in the engine's
  // description and in the guessed flag, and they end in different modes.
  const struct {
    const char* name;
    std::vector<Field> fields;
    const char* engine;   // the engine's description of the slot
    // Null marks the near misses. They must end in the fallback and so have 20 entries, the same
    // number as the Stadia layout, which is why the count alone would not do.
    const char* message;  // null: no override; the no-definition fallback follows
    int32_t count;
  } cases[] = {
      {"stadia", {{"__raw_type", CValue("CommunityStadia")}}, "", "Setting default Stadia controller mapping", 20},
      {"mfi",
       {{"__raw_type", CValue("AppleController")}, {"__guessed_type", CValue(false)}},
       "",
       "Setting MFi controller mapping",
       21},
      {"mfi guessed", {{"__raw_type", CValue("AppleController")}}, "", nullptr, 20},
      {"saffun gamecube",
       {{"__raw_type", CValue("CommunityGameCube")},
        {"__vendor", CValue("6f0e")},
        {"__product", CValue("1311")},
        {"__saffun_axis_test", CValue(false)}},
       "",
       "Setting Saffun GameCube mapping to GameCube",
       21},
      {"saffun gamecube testing",
       {{"__raw_type", CValue("CommunityGameCube")},
        {"__vendor", CValue("6f0e")},
        {"__product", CValue("1311")},
        {"__saffun_axis_test", CValue(true)}},
       "",
       nullptr,
       20},
      {"gamecube adapter",
       {{"__raw_type", CValue("CommunityGameCube")}, {"__vendor", CValue("3412")}, {"__product", CValue("adbe")}},
       "",
       "Setting GameCube adapter slot to alternate mapping",
       15},
      {"gamecube adapter other key",
       {{"__raw_type", CValue("CommunityGameCube")}, {"__vendor", CValue("3412")}, {"__product", CValue("adbf")}},
       "",
       nullptr,
       20},
      {"n64",
       {{"__raw_type", CValue("CommunityN64")},
        {"__guessed_type", CValue(false)},
        {"__vendor", CValue("6325")},
        {"__product", CValue("7505")}},
       "",
       "Overriding mapping to N64",
       15},
      {"n64 guessed",
       {{"__raw_type", CValue("CommunityN64")}, {"__vendor", CValue("6325")}, {"__product", CValue("7505")}},
       "",
       nullptr,
       20},
      {"saffun n64",
       {{"__raw_type", CValue("CommunityN64")},
        {"__guessed_type", CValue(false)},
        {"__vendor", CValue("6f0e")},
        {"__product", CValue("1311")},
        {"__saffun_axis_test", CValue(true)}},
       "",
       "Overriding mapping to N64",
       17},
      {"saffun n64 done",
       {{"__raw_type", CValue("CommunityN64")},
        {"__guessed_type", CValue(false)},
        {"__vendor", CValue("6f0e")},
        {"__product", CValue("1311")},
        {"__saffun_axis_test", CValue(false)}},
       "",
       nullptr,
       20},
      {"anne pro", {{"__raw_type", CValue("CommunityAnnePro")}}, "", "Overriding mapping to Obins Anne Pro 2", 15},
      {"neogeo jj",
       {{"__raw_type", CValue("CommunityNeoGeoMini")}, {"__vendor", CValue("bc20")}, {"__product", CValue("0155")}},
       "JJ stick",
       "Overriding mapping to NeoGeo Arcade Stick Pro (Mode 1)",
       15},
      {"neogeo plain",
       {{"__raw_type", CValue("CommunityNeoGeoMini")},
        {"__vendor", CValue("bc20")},
        {"__product", CValue("0155")},
        {"__guessed_type", CValue(false)}},
       "jj stick",
       "Overriding mapping to NeoGeo Arcade Stick Pro (Mode 3)",
       14},
      {"neogeo mini",
       {{"__raw_type", CValue("CommunityNeoGeoMini")},
        {"__vendor", CValue("6325")},
        {"__product", CValue("7505")},
        {"__guessed_type", CValue(false)}},
       "",
       "Overriding mapping to NeoGeo Mini",
       10},
      {"neogeo mini guessed",
       {{"__raw_type", CValue("CommunityNeoGeoMini")}, {"__vendor", CValue("6325")}, {"__product", CValue("7505")}},
       "",
       nullptr,
       20},
      {"joycon left", {{"__raw_type", CValue("HIDJoyConLeft")}}, "", "Overriding mapping to Joy-Con Left", 11},
      {"joycon right", {{"__raw_type", CValue("HIDJoyConRight")}}, "", "Overriding mapping to Joy-Con Right", 11},
      {"atari", {{"__raw_type", CValue("HIDAtariVCSClassic")}}, "", "Overriding mapping to Atari VCS Classic", 9},
      {"wii remote", {{"__raw_type", CValue("HIDWiiRemote")}}, "", "Overriding mapping to Wii Remote", 11},
      {"wii classic", {{"__raw_type", CValue("HIDWiiClassic")}}, "", "Overriding mapping to Wii Classic", 15},
      {"powera",
       {{"__raw_type", CValue("CommunityLikeSwitch")}, {"__vendor", CValue("0000")}, {"__product", CValue("0000")}},
       "",
       "Setting PowerA Switch controller mapping",
       22},
      {"powera other key",
       {{"__raw_type", CValue("CommunityLikeSwitch")}, {"__vendor", CValue("0000")}, {"__product", CValue("0001")}},
       "",
       nullptr,
       20},
      {"xbox wireless",
       {{"__vendor", CValue("5e04")}, {"__product", CValue("e002")}},
       "",
       "Setting Xbox One Wireless controller to alternate mapping. Trigger data unavailable.",
       21},
      {"xbox wireless fd02 17",
       {{"__vendor", CValue("5e04")}, {"__product", CValue("fd02")}, {"__button_count", CValue(17)}},
       "",
       "Setting Xbox One Wireless controller to alternate mapping. Trigger data unavailable.",
       21},
      {"xbox wireless fd02 16",
       {{"__vendor", CValue("5e04")}, {"__product", CValue("fd02")}, {"__button_count", CValue(16)}},
       "",
       nullptr,
       20},
      {"ps3",
       {{"__vendor", CValue("4c05")},
        {"__product", CValue("6802")},
        {"__button_count", CValue(36)},
        {"__axis_count", CValue(2)},
        {"__hat_count", CValue(0)}},
       "",
       "Overriding PS3 Controller on Windows",
       21},
      {"ps3 one hat",
       {{"__vendor", CValue("4c05")},
        {"__product", CValue("6802")},
        {"__button_count", CValue(36)},
        {"__axis_count", CValue(2)},
        {"__hat_count", CValue(1)}},
       "",
       nullptr,
       20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before Apply, because the description is fetched while the mapping runs.
    g_engineDescription = c.engine;
    CReplacedBuiltin description("gamepad_get_description", &FakeDescription);
    const std::string said = Apply(c.fields);
    if (c.message != nullptr) {
      // The prefix and the line end are part of the search, so the message has to be a complete
      // line and not merely the beginning of a longer one.
      EXPECT_NE(said.find(std::string("Input: ") + c.message + "\n"), std::string::npos) << said;
      EXPECT_TRUE(InputMember(pad_, "__custom_mapping").Bool());
    } else {
      // No override may have taken the record: the fallback's message appears only when none of
      // them matched and there is no definition.
      EXPECT_NE(said.find("No SDL2 remapping available"), std::string::npos) << said;
    }
    // Also tells apart layouts that print the same message: both N64 rows say "Overriding mapping
    // to N64", but one has 15 entries and the other 17.
    EXPECT_EQ(Count(), c.count);
  }
  // Details the layouts set: the Joy-Cons' limited and reversed axes, the Stadia trigger test, pair halves.
  Apply({{"__raw_type", CValue("HIDJoyConRight")}});
  // The three flags are joined into one text: the horizontal axis has a limited range and is
  // reversed, the vertical one is not reversed, giving "110".
  EXPECT_EQ(
      Of(INPUT_GP_AXISLH, "__limited_range") + Of(INPUT_GP_AXISLH, "__reverse") + Of(INPUT_GP_AXISLV, "__reverse"),
      "110");
  Apply({{"__raw_type", CValue("CommunityStadia")}});
  // The flag is set on the record and not on an entry, so it is read from pad_ directly.
  EXPECT_TRUE(InputMember(pad_, "__stadia_trigger_test").Bool());
  Apply({{"__raw_type", CValue("CommunityN64")},
         {"__guessed_type", CValue(false)},
         {"__vendor", CValue("6325")},
         {"__product", CValue("7505")}});
  // The right stick's vertical axis is put together from two inputs, 9 for the negative half and 0
  // for the positive one.
  EXPECT_EQ(Of(INPUT_GP_AXISRV, "__raw_negative") + "/" + Of(INPUT_GP_AXISRV, "__raw_positive"), "9/0");
}

}  // namespace
}  // namespace gamepad_apply_test
