// Gamepad type detection and the blacklist, on small records whose fields
// each case sets.
#include <string>
#include <vector>

#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_types_test {
namespace {

// The text the replaced builtin answers with. The blacklist searches the engine's description and
// not the record's __description, so a case has to set it here.
const char* g_engineDescription = "";
void FakeDescription(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const CValue text(g_engineDescription);
  RValue_Assign(result, &text.v);
}

// The neighbour slots' GUIDs: slot 9's, then slot 7's; "none" elsewhere.
const char* g_guidAfter = "none";
const char* g_guidBefore = "none";
// Stands in for gamepad_get_guid so that a test can decide what sits beside slot 8. The slot is
// the first argument, and a slot other than 7 or 9, the tested one included, gets "none".
void FakeGuid(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double slot = RValue_GetReal(&args[0]);
  const CValue text(slot == 9 ? g_guidAfter : slot == 7 ? g_guidBefore : "none");
  RValue_Assign(result, &text.v);
}

struct Field {
  const char* name;
  CValue value;
};

class GamepadTypesTest : public InputGamepadTest {
 protected:
  // Builds a plain struct and not a record from discovery, so a script under test sees these
  // fields and nothing else. The defaults go in first and the case's fields are written over them
  // by name, so a case lists what matters to it. Slot 8 leaves a neighbour on both sides.
  static CValue Record(const std::vector<Field>& fields) {
    CValue r = CValue::NewStruct();
    for (const Field& d : std::vector<Field>{{"__index", CValue(8)},
                                             {"__guid", CValue("03000000123400005678000000000000")},
                                             {"__description", CValue("")},
                                             {"__xinput", CValue(false)},
                                             {"__blacklisted", CValue(false)},
                                             {"__button_count", CValue(12)},
                                             {"__axis_count", CValue(4)},
                                             {"__hat_count", CValue(1)},
                                             {"__vendor", CValue("")},
                                             {"__product", CValue("")},
                                             {"__raw_type", CValue("Unknown")},
                                             {"__simple_type", CValue("unknown")}})
      Set(r, d.name, d.value);
    for (const Field& d : fields) Set(r, d.name, d.value);
    return r;
  }
  // Calls the script with the record as self and without arguments, and returns what it printed.
  // The script's results are read from the record afterwards, as its return value is dropped.
  static std::string RunOn(const CValue& record, ScriptFunction fn) {
    return Output([&] {
      CValue result;
      fn(Script_Instance(record.Obj()), Script_Instance(GlobalStruct), &result.v, 0, nullptr);
    });
  }
  static std::string Text(const CValue& record, const char* name) { return InputText(InputMember(record, name)); }
};

TEST_F(GamepadTypesTest, TheDescriptionGuessFollowsRuleOrderAndTheSuffixes) {
  // Several texts match more than one rule, and the earlier rule wins: "Steam Xbox pad" is a Steam
  // pad, and "PS4 pad, Xbox One style" is a PS4 pad. Small differences count too: "8BitDo Zero 2"
  // has the Switch layout but "8BitDo Zero" the Xbox one, and adding "Hyperkin" to "DDR mat" stops
  // it from being a dance pad.
  const struct {
    const char* description;
    const char* raw;
    const char* simple;
  } cases[] = {
      {"Steam Xbox pad", "SteamController", "xbox 360"},
      {"PS4 pad, Xbox One style", "CommunityPS4", "ps4"},
      {"Xbox 360 pad", "CommunityXBox360", "xbox 360"},
      {"Generic xbox-ish", "CommunityLikeXBox", "xbox one"},
      {"8BitDo Zero 2", "Community8BitDo", "switch"},
      {"8BitDo Zero", "CommunityLikeXBox", "xbox one"},
      {"8BitDo M30", "CommunitySaturn", "unknown"},
      {"Xbox 360 Guitar", "CommunityXBox360Guitar", "unknown"},
      {"DDR mat by Hyperkin", "Unknown", "unknown"},
      {"DDR mat", "UnknownDancepad", "unknown"},
      {"Rock Drum set", "UnknownDrumkit", "unknown"},
      {"Flight Sim Yoke", "SDLFlightstick", "unknown"},
      {"Racing Wheel", "SDLWheel", "unknown"},
      {"Joy-Con (L/R)", "SwitchJoyConPair", "switch"},
      {"Mystery box", "Unknown", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const CValue r = Record({{"__description", CValue(c.description)}});
    const std::string said = RunOn(r, qxl_Script___input_gamepad_set_type);
    EXPECT_EQ(Text(r, "__raw_type"), c.raw);
    EXPECT_EQ(Text(r, "__simple_type"), c.simple);
    // The mark is set even when no rule matched and the type stayed "Unknown": it tells that the
    // description was used, not that it helped.
    EXPECT_TRUE(InputMember(r, "__guessed_type").Bool());
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // text begins with the warning. More lines may follow it.
    EXPECT_EQ(said.rfind(std::string("Input: Warning! VID+PID not found. Guessing controller type based on "
                                     "description = \"") +
                             c.description + "\"\n",
                         0),
              0u);
    // "Unknown" is in the table; the others outside it warn.
    EXPECT_EQ(said.find("not found in lookup table") != std::string::npos,
              std::string(c.simple) == "unknown" && std::string(c.raw) != "Unknown");
  }
  // XInput first, then the type table; the table's type is not guessed.
  const CValue xinput = Record({{"__xinput", CValue(true)}, {"__description", CValue("PS4")}});
  // The description says PS4 but is not looked at, and the empty output shows that no guess was
  // announced.
  EXPECT_EQ(RunOn(xinput, qxl_Script___input_gamepad_set_type), "");
  EXPECT_EQ(Text(xinput, "__raw_type") + "/" + Text(xinput, "__simple_type"), "CommunityLikeXBox/xbox one");
  // The key is the vendor followed by the product with nothing between: "1234" and "5678" give
  // "12345678". The description "xbox" in the record below contradicts the row, to show that the
  // row wins.
  Set(InputMember(state_, "__raw_type_dictionary"), "12345678", CValue("PS5Controller"));
  const CValue listed =
      Record({{"__vendor", CValue("1234")}, {"__product", CValue("5678")}, {"__description", CValue("xbox")}});
  EXPECT_EQ(RunOn(listed, qxl_Script___input_gamepad_set_type), "");
  EXPECT_EQ(Text(listed, "__raw_type") + "/" + Text(listed, "__simple_type"), "PS5Controller/ps5");
  EXPECT_FALSE(InputMember(listed, "__guessed_type").Bool());
}

TEST_F(GamepadTypesTest, KnownDevicesOverrideOnTheirExactCounts) {
  // Most devices come with a near miss that differs in one value: 14 buttons instead of 12 or 23,
  // one hat instead of none, 15 buttons instead of 16, or "jj" for "JJ", since the description is
  // compared with its case. A near miss falls through to the guess by description.
  const struct {
    const char* vendor;
    const char* product;
    int buttons, axes, hats;
    const char* description;
    const char* raw;
    const char* newDescription;
    bool guessed;
  } cases[] = {
      {"3412", "adbe", 12, 6, 0, "x", "CommunityGameCube", "GameCube", false},
      {"3412", "adbe", 23, 6, 0, "x", "CommunityGameCube", "GameCube", false},
      {"3412", "adbe", 14, 6, 0, "x", "Unknown", "x", true},
      {"0d00", "0000", 15, 4, 0, "x", "AppleController", "MFi Extended", false},
      {"0d00", "0000", 15, 4, 1, "x", "Unknown", "x", true},
      {"6325", "7505", 17, 4, 0, "x", "CommunityNeoGeoMini", "NeoGeo Mini", false},
      {"bc20", "0155", 12, 4, 1, "JJ stick", "CommunityNeoGeoMini", "SNK NEOGEO Arcade Stick Pro", false},
      {"bc20", "0155", 12, 4, 1, "jj stick", "Unknown", "jj stick", true},
      {"d904", "93a2", 1, 1, 1, "x", "CommunityAnnePro", "Anne Pro 2", false},
      {"0000", "0000", 16, 4, 1, "Wireless Gamepad", "CommunityLikeSwitch", "Wireless Gamepad", true},
      {"0000", "0000", 15, 4, 1, "Wireless Gamepad", "Unknown", "Wireless Gamepad", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + c.product + " " + std::to_string(c.buttons));
    const CValue r = Record({{"__vendor", CValue(c.vendor)},
                             {"__product", CValue(c.product)},
                             {"__button_count", CValue(c.buttons)},
                             {"__axis_count", CValue(c.axes)},
                             {"__hat_count", CValue(c.hats)},
                             {"__description", CValue(c.description)}});
    RunOn(r, qxl_Script___input_gamepad_set_type);
    EXPECT_EQ(Text(r, "__raw_type"), c.raw);
    EXPECT_EQ(Text(r, "__description"), c.newDescription);
    // An override normally clears the guess mark and gives a new description. The "Wireless
    // Gamepad" row is the exception: it gets a type of its own but keeps its description and still
    // counts as guessed.
    EXPECT_EQ(InputMember(r, "__guessed_type").Bool(), c.guessed);
  }
  // The Saffun adapter: N64 first, GameCube once its axis test has ended.
  const CValue saffun = Record({{"__vendor", CValue("6f0e")}, {"__product", CValue("1311")}});
  // The field has three states. Undefined means the axis test has not begun, true that it is
  // running, and false that it has ended. The script reads the field on its first run, so it has
  // to exist.
  Set(saffun, "__saffun_axis_test", CValue());
  EXPECT_NE(
      RunOn(saffun, qxl_Script___input_gamepad_set_type).find("Input: Overriding controller 8 type to Saffun N64\n"),
      std::string::npos);
  // The first run also starts the axis test, which reads as "1" when written as text.
  EXPECT_EQ(Text(saffun, "__raw_type") + "/" + Text(saffun, "__saffun_axis_test"), "CommunityN64/1");
  // Does by hand what the record's tick does when an axis reaches a tenth. The same script then
  // gives the other type for the same ids and counts.
  Set(saffun, "__saffun_axis_test", CValue(false));
  RunOn(saffun, qxl_Script___input_gamepad_set_type);
  EXPECT_EQ(Text(saffun, "__raw_type") + "/" + Text(saffun, "__simple_type") + "/" + Text(saffun, "__description"),
            "CommunityGameCube/gamecube/Saffun GameCube");
}

TEST_F(GamepadTypesTest, TheTwoSlotAdaptersNeedTheirOtherHalfBesideThem) {
  CReplacedBuiltin guids("gamepad_get_guid", &FakeGuid);
  // A pad counts as half of an adapter when its own counts fit and the slot after or before it
  // carries the same vendor and product in its GUID. The failing rows break one condition each: a
  // neighbour with product 1331 instead of 1330, 24 buttons instead of 25, or a hat where none is
  // expected.
  const struct {
    const char* vendor;
    const char* product;
    int buttons, axes, hats;
    const char* after;
    const char* before;
    const char* raw;
  } cases[] = {
      {"8f0e", "1330", 25, 6, 0, "030000008f0e00001330000000000000", "none", "CommunityN64"},
      {"8f0e", "1330", 25, 6, 0, "none", "030000008f0e00001330000000000000", "CommunityN64"},
      {"8f0e", "1330", 25, 6, 0, "030000008f0e00001331000000000000", "none", "Unknown"},
      {"8f0e", "1330", 24, 6, 0, "030000008f0e00001330000000000000", "none", "Unknown"},
      {"d620", "10a7", 3, 3, 0, "03000000d620000010a7000000000000", "none", "CommunityN64"},
      {"d620", "10a7", 3, 3, 1, "03000000d620000010a7000000000000", "none", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + c.product + " " + c.after + " " + c.before + " " + std::to_string(c.buttons));
    // Set before the script runs, because the replaced builtin reads them at the moment it is
    // called.
    g_guidAfter = c.after;
    g_guidBefore = c.before;
    const CValue r = Record({{"__vendor", CValue(c.vendor)},
                             {"__product", CValue(c.product)},
                             {"__button_count", CValue(c.buttons)},
                             {"__axis_count", CValue(c.axes)},
                             {"__hat_count", CValue(c.hats)}});
    const std::string said = RunOn(r, qxl_Script___input_gamepad_set_type);
    EXPECT_EQ(Text(r, "__raw_type"), c.raw);
    // The trace and the type must agree in both directions, so a row that stays "Unknown" must not
    // announce an override either.
    EXPECT_EQ(said.find("Input: Overriding controller 8 type to N64\n") != std::string::npos,
              std::string(c.raw) == "CommunityN64");
    if (std::string(c.raw) == "CommunityN64") {
      EXPECT_EQ(Text(r, "__description"), "N64 Adapter");
    }
  }
}

TEST_F(GamepadTypesTest, TheAbSwapIsOnlyTheRegionSwap) {
  // The argument has no influence: even "switch" is not swapped while the flag is off, and even
  // "unknown" is swapped while it is on.
  for (const char* type : {"switch", "ps5", "unknown"}) {
    SCOPED_TRACE(type);
    SetState("__ps_region_swap", CValue(false));
    EXPECT_FALSE(Run(qxl_Script___input_gamepad_type_swap_ab, {CValue(type)}).Bool());
    SetState("__ps_region_swap", CValue(true));
    EXPECT_TRUE(Run(qxl_Script___input_gamepad_type_swap_ab, {CValue(type)}).Bool());
  }
}

TEST_F(GamepadTypesTest, TheBlacklistRulesInOrder) {
  CValue windows = CValue::NewStruct();
  CValue ids = CValue::NewStruct();
  Set(ids, "abcd0123", CValue(true));
  // The struct with the ids is also put in the Linux table below, so the last check differs from
  // the matching row here by the system alone.
  Set(windows, "vid+pid", ids);
  CValue guids = CValue::NewStruct();
  Set(guids, "0300000099990000888800000000f00d", CValue(true));
  Set(windows, "guid", guids);
  Set(windows, "description contains", CallBuiltin("array_create", {CValue(0)}));
  // The description is put in lower case and loses its spaces before the search, but the fragments
  // are used as written. "Super Pad Deluxe" becomes "superpaddeluxe" and contains "superpad".
  // "Mega Big Pad" becomes "megabigpad", which contains neither "Mega" nor "big pad".
  CallBuiltin("array_push", {InputMember(windows, "description contains"), CValue("superpad")});
  CallBuiltin("array_push", {InputMember(windows, "description contains"), CValue("Mega")});
  CallBuiltin("array_push", {InputMember(windows, "description contains"), CValue("big pad")});
  CValue linux = CValue::NewStruct();
  Set(linux, "vid+pid", ids);
  const CValue table = InputMember(state_, "__blacklist_dictionary");
  Set(table, "windows", windows);

  // The first row sets the order: it has no controls and is a wheel, either of which would be
  // enough, yet its GUID exempts it before those rules are reached. The next row has the same ids
  // and counts without that GUID and is refused.
  const struct {
    const char* name;
    // The counts mark the limits of the device rules. The Switch pad is refused from 22 buttons up
    // if it has a hat, so 21 with a hat and 30 without one pass. The PS3 pad is refused with 4
    // axes and 19 buttons or with 8 axes and none, but not with 4 axes and none.
    std::vector<Field> fields;
    const char* engineDescription;  // null: the scripted pad's own
    // Empty means that the pad is accepted. The loop derives the expected flag from this text, so
    // a pad cannot be refused without a trace that says why.
    const char* trace;
  } cases[] = {
      {"exempt",
       {{"__guid", CValue("030000001234000056780000000068ab")},
        {"__vendor", CValue("1234")},
        {"__product", CValue("5678")},
        {"__button_count", CValue(0)},
        {"__axis_count", CValue(0)},
        {"__hat_count", CValue(0)},
        {"__raw_type", CValue("SDLWheel")}},
       nullptr,
       ""},
      {"no controls",
       {{"__vendor", CValue("1234")},
        {"__product", CValue("5678")},
        {"__button_count", CValue(0)},
        {"__axis_count", CValue(0)},
        {"__hat_count", CValue(0)}},
       nullptr,
       "Input: Warning! Controller 8 (VID+PID \"12345678\") __blacklisted: no button or axis\n"},
      {"wheel",
       {{"__raw_type", CValue("SDLWheel")}},
       nullptr,
       "Input: Warning! Device 8 is blacklisted (Not a gamepad)\n"},
      {"suffix",
       {{"__raw_type", CValue("CommunityXBox360Guitar")}},
       nullptr,
       "Input: Warning! Device 8 is blacklisted (Not a gamepad)\n"},
      {"unknown", {{"__raw_type", CValue("Unknown")}}, nullptr, ""},
      {"switch 30/0",
       {{"__vendor", CValue("7e05")},
        {"__product", CValue("0920")},
        {"__button_count", CValue(30)},
        {"__hat_count", CValue(0)}},
       nullptr,
       ""},
      {"switch 30/1",
       {{"__vendor", CValue("7e05")},
        {"__product", CValue("0920")},
        {"__button_count", CValue(30)},
        {"__hat_count", CValue(1)}},
       nullptr,
       "Input: Warning! Controller 8 is blacklisted (Switch Pro Controller over USB)\n"},
      {"switch 22",
       {{"__vendor", CValue("7e05")}, {"__product", CValue("0920")}, {"__button_count", CValue(22)}},
       nullptr,
       "Input: Warning! Controller 8 is blacklisted (Switch Pro Controller over USB)\n"},
      {"switch 21",
       {{"__vendor", CValue("7e05")}, {"__product", CValue("0920")}, {"__button_count", CValue(21)}},
       nullptr,
       ""},
      {"ps3 4/19",
       {{"__vendor", CValue("4c05")},
        {"__product", CValue("6802")},
        {"__axis_count", CValue(4)},
        {"__button_count", CValue(19)}},
       nullptr,
       "Input: Warning! Controller 8 is blacklisted (Incorrectly configured PS3 controller)\n"},
      {"ps3 8/0",
       {{"__vendor", CValue("4c05")},
        {"__product", CValue("6802")},
        {"__axis_count", CValue(8)},
        {"__button_count", CValue(0)}},
       nullptr,
       "Input: Warning! Controller 8 is blacklisted (Incorrectly configured PS3 controller)\n"},
      {"ps3 4/0",
       {{"__vendor", CValue("4c05")},
        {"__product", CValue("6802")},
        {"__axis_count", CValue(4)},
        {"__button_count", CValue(0)}},
       nullptr,
       ""},
      {"guid",
       {{"__guid", CValue("0300000099990000888800000000f00d")}},
       nullptr,
       "Input: Warning! Controller is blacklisted (found by GUID \"0300000099990000888800000000f00d\")\n"},
      {"vid+pid",
       {{"__vendor", CValue("abcd")}, {"__product", CValue("0123")}},
       nullptr,
       "Input: Warning! Controller is blacklisted (found by VID+PID \"abcd0123\")\n"},
      {"vid+pid near", {{"__vendor", CValue("abcd")}, {"__product", CValue("012")}}, nullptr, ""},
      {"fragment across a space",
       {},
       "Super Pad Deluxe",
       "Input: Warning! Controller is blacklisted (banned substring \"superpad\" found in description)\n"},
      {"capitals and spaces never", {}, "Mega Big Pad", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CValue r = Record(c.fields);
    // A row without a description gets "Pad", which contains none of the three fragments, so the
    // description rule cannot decide a case meant for another rule.
    g_engineDescription = c.engineDescription != nullptr ? c.engineDescription : "Pad";
    // Declared inside the loop and alive to the end of the turn, so the replacement covers the
    // script call below and ends before the check on the other system.
    CReplacedBuiltin description("gamepad_get_description", &FakeDescription);
    const std::string said = RunOn(r, qxl_Script___input_gamepad_set_blacklist);
    EXPECT_EQ(said, c.trace);
    EXPECT_EQ(InputMember(r, "__blacklisted").Bool(), std::string(c.trace) != "");
  }
  // Rows of another system are ignored.
  Set(table, "windows", CValue());
  Set(table, "linux", linux);
  // These ids were refused above under the Windows rows. Now they stand under "linux" alone, and
  // the pad passes without a trace.
  const CValue r = Record({{"__vendor", CValue("abcd")}, {"__product", CValue("0123")}});
  EXPECT_EQ(RunOn(r, qxl_Script___input_gamepad_set_blacklist), "");
}

}  // namespace
}  // namespace gamepad_types_test
