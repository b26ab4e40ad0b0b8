// Start-up: the library state's members and first values in their order,
// start-up running once, the fixed tables (layouts by locale, key names,
// ignored keys, Steam types), the platform probes (Steam Deck, button
// labels, the store-platform extension, the database files) and the fatal
// engine checks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/run/CommandLine.h"
#include "engine/value/Variable.h"
#include "tests/scriptlibs/input/input_fixture.h"

namespace input_startup_test {

namespace {

// The fake store-platform extension: answers set per test.
CValue g_steamInit;
// What the fake Steam Deck query answers.
CValue g_steamDeck;
// What the fake application id query answers; 480 is the id that start-up warns about.
CValue g_steamAppId;
// Makes the fake Steam Input start raise an error instead of answering.
bool g_steamThrows = false;
// Whether extension_exists says yes to "Steamworks". While false, the other answers play no part
// in start-up.
bool g_steamPresent = false;

// Stands in for extension_exists and says yes to a single name, and only while g_steamPresent is
// set; other names, or no argument, give false.
void FakeExtensionExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const bool steam = argc > 0 && InputText(&args[0]) == "Steamworks" && g_steamPresent;
  // Releases what the result held before it is initialised anew, since initialising writes over
  // the old content.
  RValue_Free(result);
  RValue_InitBool(result, steam ? 1 : 0);
}
// Raises before it touches the result, so the caller gets an error and no value.
void FakeSteamInputInit(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  if (g_steamThrows) Error_Raise("the platform did not answer");
  RValue_Assign(result, &g_steamInit.v);
}
void FakeSteamDeck(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_Assign(result, &g_steamDeck.v); }
void FakeSteamAppId(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Assign(result, &g_steamAppId.v);
}

// The adapter description the engine's information map reports.
const char* g_adapter = "";
bool FakeGraphicsInfo(PlatformGraphicsInfo* out) {
  *out = PlatformGraphicsInfo();
  // Copies at most one byte less than the field holds, so that the last byte of the fresh struct
  // remains as the end of a long description.
  std::strncpy(out->adapter.description, g_adapter, sizeof out->adapter.description - 1);
  return true;
}

// A getter that succeeds but gives undefined. It replaces the built-in `infinity` to trigger the
// fatal check in start-up.
bool UndefinedVariable(CInstance*, int32_t, RValue* out) {
  RValue_InitUndefined(out);
  return true;
}

// A string_split that returns undefined instead of an array, as the check for the extended string
// functions must notice.
void FakeBrokenSplit(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUndefined(result); }

// Adds to the shared fixture what the platform probes ask: the environment, the extension and the
// graphics adapter. The members are set up when the test object is made and undone after its last
// TearDown, so they hold across the loops that call TearDown and SetUp by hand to get a library
// that has not started. Such a loop must call them as a pair and in that order, because the
// framework still runs one TearDown at the end.
class InputStartupTest : public InputLibTest {
 protected:
  void SetUp() override {
    InputLibTest::SetUp();
    // The extension's functions exist as built-ins of this test program.
    if (BuiltinFunction_IndexOf("steam_input_init") < 0) {
      // Done only when the names are missing, so a later SetUp in the same program does not
      // register them twice.
      BuiltinFunction_Register("steam_input_init", &FakeSteamInputInit, 1);
      BuiltinFunction_Register("steam_utils_is_steam_running_on_steam_deck", &FakeSteamDeck, 0);
      BuiltinFunction_Register("steam_get_app_id", &FakeSteamAppId, 0);
      // The base SetUp prepared the registry before these three functions existed, so it is
      // prepared again with them.
      ScriptRegistry_UseWithoutDataFile();
    }
    // The defaults describe a working extension that is not present. A test usually has to set
    // only g_steamPresent, and must do so after each SetUp, because this puts it back to false.
    g_steamPresent = false;
    g_steamThrows = false;
    g_steamInit = CValue(true);
    g_steamDeck = CValue(false);
    g_steamAppId = CValue(1234);
    g_adapter = "";
    // Must follow the base SetUp, which saves the hooks first; the base TearDown then puts the old
    // one back.
    PlatformFunctions_Hooks.graphicsInfo = &FakeGraphicsInfo;
  }
  void TearDown() override {
    // The answers are script values in globals, so they are let go before the base TearDown shuts
    // the collector down.
    g_steamInit = g_steamDeck = g_steamAppId = CValue();
    InputLibTest::TearDown();
  }
  // Gives a member of the started state as text. A false boolean and the number 0 both read "0"
  // here, so tests that care about the kind read the member itself.
  std::string Member(const char* name) { return InputText(InputMember(state_, name)); }
  // The dictionary's members are named by the key code in decimal, so code 13 is looked up as
  // "13".
  std::string KeyName(int32_t code) {
    return InputText(InputMember(InputMember(state_, "__key_name_dict"), std::to_string(code).c_str()));
  }

  // These four variables are unset for the whole test, so that the settings of the machine running
  // it cannot change what the probes find.
  CScopedEnv deck_{"SteamDeck", nullptr};
  CScopedEnv labels_{"SDL_GAMECONTROLLER_USE_BUTTON_LABELS", nullptr};
  CScopedEnv mappings_{"SDL_GAMECONTROLLERCONFIG", nullptr};
  CScopedEnv wine_{"WINEDLLPATH", nullptr};
  // Hides whether the engine really has the extension; g_steamPresent decides instead.
  CReplacedBuiltin extension_{"extension_exists", &FakeExtensionExists};
};

// The library state's members in the order start-up makes them.
const char* const kMembers[] = {
    "__use_is_instanceof",
    "__gp_guide",
    "__gp_misc1",
    "__gp_touchpad",
    "__gp_paddle1",
    "__gp_paddle2",
    "__gp_paddle3",
    "__gp_paddle4",
    "__use_debug_overlay_status",
    "__allow_gamepad_tester",
    "__allow_gamepad_enumerate",
    "__time_source",
    "__frame",
    "__current_time",
    "__previous_current_time",
    "__restart_time",
    "__enumeration_time",
    "__cleared",
    "__window_focus",
    "__overlay_focus",
    "__game_input_allowed",
    "__use_native_focus",
    "__toggle_momentary_dict",
    "__toggle_momentary_state",
    "__cooldown_dict",
    "__cooldown_state",
    "__tap_presses",
    "__tap_releases",
    "__tap_click",
    "__pointer_index",
    "__pointer_index_previous",
    "__pointer_pressed",
    "__pointer_released",
    "__pointer_coord_space",
    "__pointer_x",
    "__pointer_y",
    "__pointer_dx",
    "__pointer_dy",
    "__pointer_moved",
    "__mouse_capture",
    "__mouse_capture_blocked",
    "__mouse_capture_sensitivity",
    "__mouse_capture_frame",
    "__on_desktop",
    "__on_mobile",
    "__strict_binding_check",
    "__any_keyboard_binding_defined",
    "__any_mouse_binding_defined",
    "__any_touch_binding_defined",
    "__any_gamepad_binding_defined",
    "__gamepad_allowed",
    "__keyboard_allowed",
    "__mouse_allowed",
    "__touch_allowed",
    "__vibration_allowed",
    "__window_focus_block_mouse",
    "__window_focus_frame",
    "__cursor_verbs_valid",
    "__all_verb_dict",
    "__all_verb_array",
    "__basic_verb_dict",
    "__basic_verb_array",
    "__chord_verb_dict",
    "__chord_verb_array",
    "__key_name_dict",
    "__ignore_key_dict",
    "__ignore_gamepad_types",
    "__virtual_array",
    "__virtual_background",
    "__virtual_order_dirty",
    "__touch_player",
    "__players_status",
    "__gamepads_status",
    "__default_player",
    "__players",
    "__source_mode",
    "__previous_source_mode",
    "__hotswap_callback",
    "__join_player_min",
    "__join_player_max",
    "__join_leave_verb",
    "__join_abort_callback",
    "__join_drop_down",
    "__gamepads",
    "__gamepad_connections_native",
    "__gamepad_connections_internal",
    "__sdl2_database",
    "__sdl2_look_up_table",
    "__raw_type_dictionary",
    "__blacklist_dictionary",
    "__gamepad_led_pattern_dict",
    "__ps_region_swap",
    "__keyboard_locale",
    "__steam_switch_labels",
    "__using_steamworks",
    "__on_steam_deck",
    "__on_wine",
    "__steam_handles",
    "__steam_type_to_raw",
    "__steam_type_to_name",
    "__steam_trigger_mode",
    "__keyboard_type",
    "__gamepad_motion_support",
    "__profile_array",
    "__profile_dict",
    "__default_profile_dict",
    "__verb_to_group_dict",
    "__group_to_verbs_dict",
    "__verb_group_array",
    "__icons",
    "__source_keyboard",
    "__source_mouse",
    "__source_touch",
    "__source_gamepad",
};

// Compares the names as a set, then a selection of first values, the sizes of the arrays and the
// calls into the other parts.
TEST_F(InputStartupTest, FirstCallMakesEveryMemberInOrderAtItsFirstValue) {
  const std::string output = Start();
  const CValue names = CallBuiltin("variable_struct_get_names", {state_});
  // The member table has no order of its own; the order shows in what the
  // calls made during start-up saw (the next test).
  std::vector<std::string> got;
  for (int32_t i = 0; i < names.Length(); ++i) got.push_back(names[i].Text());
  std::vector<std::string> expected(std::begin(kMembers), std::end(kMembers));
  // Both lists are sorted because the names come back in no fixed order; a missing, extra or
  // doubled name still makes them differ.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  struct Value {
    const char* member;
    const char* text;
    uint32_t kind;
  };
  // Text and kind are both listed, as the text alone hides a difference: "__cleared" is a boolean
  // and "__on_mobile" a real, yet both read "0". The two "-inf" entries stand for a time or frame
  // that has not happened yet.
  const Value values[] = {
      {"__use_is_instanceof", "1", VALUE_BOOL},
      {"__gp_guide", "32799", VALUE_REAL},
      {"__gp_paddle4", "32807", VALUE_REAL},
      {"__use_debug_overlay_status", "1", VALUE_BOOL},
      {"__allow_gamepad_enumerate", "0", VALUE_BOOL},
      {"__frame", "0", VALUE_REAL},
      {"__restart_time", "-inf", VALUE_REAL},
      {"__cleared", "0", VALUE_BOOL},
      {"__use_native_focus", "1", VALUE_REAL},
      {"__pointer_coord_space", "0", VALUE_INT64},
      {"__pointer_x", "[ 0,0,0 ]", VALUE_ARRAY},
      {"__mouse_capture_sensitivity", "1", VALUE_REAL},
      {"__on_desktop", "1", VALUE_REAL},
      {"__on_mobile", "0", VALUE_REAL},
      {"__gamepad_allowed", "1", VALUE_BOOL},
      {"__keyboard_allowed", "1", VALUE_BOOL},
      {"__mouse_allowed", "1", VALUE_BOOL},
      {"__touch_allowed", "0", VALUE_BOOL},
      {"__vibration_allowed", "1", VALUE_REAL},
      {"__window_focus_frame", "-inf", VALUE_REAL},
      {"__source_mode", "undefined", VALUE_UNDEFINED},
      {"__previous_source_mode", "2", VALUE_INT64},
      {"__join_player_max", "4", VALUE_REAL},
      {"__join_leave_verb", "cancel", VALUE_STRING},
      {"__join_drop_down", "1", VALUE_BOOL},
      {"__keyboard_locale", "QWERTY", VALUE_STRING},
      {"__using_steamworks", "0", VALUE_BOOL},
      {"__on_steam_deck", "0", VALUE_BOOL},
      {"__keyboard_type", "keyboard", VALUE_STRING},
      {"__gamepad_motion_support", "0", VALUE_BOOL},
      {"__profile_array", "undefined", VALUE_UNDEFINED},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.member);
    const CValue value = InputMember(state_, v.member);
    EXPECT_EQ(value.Kind(), v.kind);
    EXPECT_EQ(InputText(value), v.text);
  }
  // Arrays of the fixed sizes.
  EXPECT_EQ(InputMember(state_, "__players").Length(), 4);
  // The status struct keeps its own array, which must have the same size as the one in the state:
  // 4 for players here, 12 for gamepads below.
  EXPECT_EQ(InputMember(InputMember(state_, "__players_status"), "__players").Length(), 4);
  EXPECT_EQ(InputMember(state_, "__gamepads").Length(), 12);
  EXPECT_EQ(InputMember(InputMember(state_, "__gamepads_status"), "__gamepads").Length(), 12);
  EXPECT_EQ(InputMember(state_, "__source_gamepad").Length(), 12);
  // The gamepad sources are numbered by their place in the array, so the last of the 12 has slot
  // 11.
  EXPECT_EQ(InputText(InputMember(InputMember(state_, "__source_gamepad")[11], "__slot")), "11");
  // Each player record must know its own place in the array.
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(InputMember(InputMember(state_, "__players")[p], "__index").Real(), p);
  EXPECT_TRUE(InputMember(InputMember(state_, "__virtual_background"), "__background").Bool());
  EXPECT_EQ(InputMember(state_, "__sdl2_look_up_table").Obj() != nullptr, true);
  EXPECT_EQ(InputText(InputMember(InputMember(state_, "__sdl2_look_up_table"), "touchpad")), "32808");
  // Four patterns of four lights, with the single 1 one place further in each.
  EXPECT_EQ(InputText(InputMember(InputMember(state_, "__gamepad_led_pattern_dict"), "xbox 360")),
            "[ [ 1,0,0,0 ],[ 0,1,0,0 ],[ 0,0,1,0 ],[ 0,0,0,1 ] ]");
  // Keyboard and mouse are one source.
  EXPECT_EQ(InputMember(state_, "__source_mouse").Obj(), InputMember(state_, "__source_keyboard").Obj());
  // The calls into the library's other parts, in start-up's order.
  EXPECT_EQ(g_inputCalls,
            (std::vector<std::string>{"gamepad_tester_init", "define_gamepad_types", "finalize_default_profiles",
                                      "finalize_verb_groups", "source_mode_set 2"}));
  // Position 0, not merely found: the welcome line has to come before any other output.
  EXPECT_EQ(output.find("Input: Welcome"), 0u) << output;
}

// The fakes note which members the state had when they were called. Comparing each note with the
// start of kMembers shows the order of creation, which the finished state cannot tell.
TEST_F(InputStartupTest, StartUpRunsOnceAndCallsDuringItSeeTheMembersSetSoFar) {
  CConsoleCapture quiet;
  // The call that does the work returns true and a later one returns undefined, so a caller can
  // tell them apart.
  const CValue first = Run(qxl_Script___input_initialize);
  EXPECT_EQ(first.Kind(), uint32_t(VALUE_BOOL));
  EXPECT_TRUE(first.Bool());
  EXPECT_TRUE(Run(qxl_Script___input_initialize).IsUndefined());
  const CValue state = State();
  // Both calls must give the same struct, not an equal copy.
  EXPECT_EQ(State().Obj(), state.Obj());
  // Every call into the library's other parts saw exactly the members
  // that come before it in the table: start-up makes them in that order.
  ASSERT_FALSE(g_inputSeen.empty());
  for (const auto& [call, seen] : g_inputSeen) {
    SCOPED_TRACE(call);
    // Guards the next line, which would read past the end of the table if a fake had seen more
    // names than it holds.
    ASSERT_LE(seen.size(), std::size(kMembers));
    // A call that saw n members must have seen the first n of the table. Both sides are sorted, as
    // the names arrive unordered.
    std::vector<std::string> prefix(std::begin(kMembers), std::begin(kMembers) + seen.size());
    std::vector<std::string> sorted = seen;
    std::sort(prefix.begin(), prefix.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, prefix);
  }
  // Gives the number of members at the first call of that name, or 0 if it was never made. The
  // members asked about below all have a higher index, so a missing call fails the comparison.
  const auto seenBy = [](const char* call) {
    for (const auto& [name, seen] : g_inputSeen)
      if (name == call) return seen.size();
    return size_t(0);
  };
  // A member's index equals the number of members before it, so it can be compared directly with
  // the count a fake saw. An unknown name gives the size of the table.
  const auto indexOf = [](const char* member) {
    return size_t(std::find_if(std::begin(kMembers), std::end(kMembers),
                               [&](const char* m) { return std::string(m) == member; }) -
                  std::begin(kMembers));
  };
  // A worked case: "__allow_gamepad_enumerate" has index 10, so the tester's set-up must run when
  // exactly 10 members exist, the last of them "__allow_gamepad_tester".
  EXPECT_EQ(seenBy("gamepad_tester_init"), indexOf("__allow_gamepad_enumerate"));
  EXPECT_EQ(seenBy("virtual_create"), indexOf("__virtual_background"));
  EXPECT_EQ(seenBy("class_player"), indexOf("__default_player"));
  EXPECT_EQ(seenBy("define_gamepad_types"), indexOf("__raw_type_dictionary"));
  // The profiles are finalised only after the last member is made, so this call sees the whole
  // table.
  EXPECT_EQ(seenBy("finalize_default_profiles"), std::size(kMembers));
  // No second start-up: nothing more was called.
  const size_t calls = g_inputCalls.size();
  // Neither asking for the state nor initialising again may reach the other parts.
  State();
  Run(qxl_Script___input_initialize);
  EXPECT_EQ(g_inputCalls.size(), calls);
}

// The whole locale text is looked up, not its language: "mg" gives AZERTY but "mg_MG" gives
// QWERTY, and French is AZERTY, QWERTZ or QWERTY depending on the country. The name of key 223
// follows the layout, which shows that the key names are made to match it.
TEST_F(InputStartupTest, KeyboardLayoutFollowsTheExactLocaleText) {
  struct Case {
    const char* locale;
    const char* layout;
    const char* key223;
  };
  static const Case cases[] = {
      {"fr_FR", "AZERTY", "!"}, {"de_CH", "QWERTZ", "$"}, {"fr_CH", "QWERTZ", "$"}, {"fr_CA", "QWERTY", "`"},
      {"mg_MG", "QWERTY", "`"}, {"mg", "AZERTY", "!"},    {"en_GB", "QWERTY", "`"},
  };
  // Static, so that the locale override below, a lambda without captures, can reach the case being
  // run.
  static const Case* current = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before Start, which is when the locale is read.
    current = &c;
    OsInfo_Overrides.locale = [] { return current->locale; };
    Start();
    EXPECT_EQ(Member("__keyboard_locale"), c.layout);
    EXPECT_EQ(KeyName(223), c.key223);
    // A fresh library for the next locale.
    TearDown();
    SetUp();
  }
}

// Two codes may share a name, as 10 and 13 do with "enter". The function keys run on without a
// gap: f1 is 112, so f13 is 112 + 12 = 124 and f32 is 112 + 31 = 143.
TEST_F(InputStartupTest, KeyNamesAndIgnoredKeys) {
  Start();
  const struct {
    int32_t code;
    const char* name;
  } names[] = {{13, "enter"}, {10, "enter"},     {143, "f32"},   {124, "f13"}, {220, "\\"},
               {226, "<"},    {105, "numpad 9"}, {27, "escape"}, {112, "f1"}};
  for (const auto& n : names) EXPECT_EQ(KeyName(n.code), n.name) << n.code;
  const CValue ignored = InputMember(state_, "__ignore_key_dict");
  // The exact count catches a key added to or lost from the table that the samples below would not
  // show.
  EXPECT_EQ(CallBuiltin("variable_struct_get_names", {ignored}).Length(), 39);
  for (const int32_t key : {26, 28, 18, 229, 183, 251, 255})
    EXPECT_TRUE(InputMember(ignored, std::to_string(key).c_str()).Bool()) << key;
  // Escape has a name and must stay usable, so it has no entry at all rather than a false one.
  EXPECT_TRUE(InputMember(ignored, "27").IsUndefined());
}

// The environment variable has the first word on the deck: "0" denies it even with the deck's
// adapter, and only when it is unset does the adapter's description decide. The label variable
// works the same way for the switch labels; when it is unset, they follow the result for the deck.
TEST_F(InputStartupTest, SteamDeckAndButtonLabels) {
  struct Case {
    const char* what;
    // Null means unset, which is a different case from "0".
    const char* deckEnv;
    const char* labelsEnv;
    const char* adapter;
    bool deck;
    bool switchLabels;
  };
  const Case cases[] = {
      {"the variable's 0 beats the adapter", "0", nullptr, "AMD Custom GPU 0405", false, false},
      {"unset: the adapter decides", nullptr, nullptr, "AMD Custom GPU 0405", true, true},
      {"unset, another adapter", nullptr, nullptr, "Another Adapter", false, false},
      {"the variable's 1", "1", nullptr, "", true, true},
      {"labels 0 on a deck", nullptr, "0", "AMD Custom GPU 0", true, false},
      {"labels 1 off a deck", nullptr, "1", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lies over the fixture's own override for this turn of the loop and gives it back at the end
    // of the turn.
    CScopedEnv deck("SteamDeck", c.deckEnv);
    CScopedEnv labels("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", c.labelsEnv);
    // Set after the last SetUp, which empties it, and before Start, which runs the probe.
    g_adapter = c.adapter;
    Start();
    EXPECT_EQ(InputMember(state_, "__on_steam_deck").Bool(), c.deck);
    EXPECT_EQ(InputMember(state_, "__steam_switch_labels").Bool(), c.switchLabels);
    TearDown();
    SetUp();
  }
}

// Goes through the answers the extension can give, each with a fresh library: absent, present but
// not working, in use, set up with the test id, and raising an error.
TEST_F(InputStartupTest, TheStorePlatformExtension) {
  // Absent: nothing asked, nothing registered.
  Start();
  EXPECT_FALSE(InputMember(state_, "__using_steamworks").Bool());
  // The type table exists even without the extension, but it is empty.
  EXPECT_EQ(CallBuiltin("variable_struct_get_names", {InputMember(state_, "__steam_type_to_raw")}).Length(), 0);
  TearDown();
  SetUp();

  // Present but answering 0 (no library behind it): Steam Input stays off.
  g_steamPresent = true;
  // The extension is there but its start fails, so presence alone must not turn Steam Input on.
  g_steamInit = CValue(0);
  Start();
  EXPECT_EQ(Member("__using_steamworks"), "0");
  EXPECT_EQ(Member("__gamepad_motion_support"), "0");
  TearDown();
  SetUp();

  // In use: with switch labels the Switch controllers take the Xbox raw
  // type, without them their own; either way they keep their names.
  for (const bool switchLabels : {true, false}) {
    SCOPED_TRACE(switchLabels ? "switch labels" : "own labels");
    // Set in each turn, because the SetUp at the end of the last one cleared it.
    g_steamPresent = true;
    CScopedEnv labels("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", switchLabels ? "1" : "0");
    // Only whether the variable is set is varied in these tests: the fixture unsets it, and here
    // it holds a path so that "__on_wine" turns true.
    CScopedEnv wine("WINEDLLPATH", "/opt/wine");
    const std::string output = Start();
    EXPECT_TRUE(InputMember(state_, "__using_steamworks").Bool());
    EXPECT_TRUE(InputMember(state_, "__gamepad_motion_support").Bool());
    EXPECT_TRUE(InputMember(state_, "__on_wine").Bool());
    const CValue raw = InputMember(state_, "__steam_type_to_raw");
    const CValue name = InputMember(state_, "__steam_type_to_name");
    const struct {
      const char* type;
      const char* raw;  // null: "XBox360Controller" with switch labels, else `own`
      const char* own;
      const char* name;
    } types[] = {{"8", nullptr, "SwitchJoyConPair", "Joy-Con Pair"},
                 {"9", nullptr, "SwitchJoyConSingle", "Joy-Con"},
                 {"10", nullptr, "SwitchProController", "Switch Pro Controller"},
                 {"13", "PS5Controller", nullptr, "PS5 Controller"},
                 {"2", "XBox360Controller", nullptr, "Xbox 360 Controller"},
                 {"unknown", "UnknownNonSteamController", nullptr, "Controller"}};
    for (const auto& t : types) {
      // Picks the expected raw type. For "8" this is "XBox360Controller" with switch labels and
      // "SwitchJoyConPair" without; a row with a fixed raw type, such as "13", gives the same in
      // both turns.
      const char* expected = t.raw ? t.raw : switchLabels ? "XBox360Controller" : t.own;
      EXPECT_EQ(InputText(InputMember(raw, t.type)), expected) << t.type;
      EXPECT_EQ(InputText(InputMember(name, t.type)), t.name) << t.type;
    }
    // Switch labels change the values, not the number of entries, so both turns expect 12.
    EXPECT_EQ(CallBuiltin("variable_struct_get_names", {raw}).Length(), 12);
    EXPECT_EQ(InputText(InputMember(InputMember(state_, "__steam_trigger_mode"), "3")), "3");
    // With the default application id 1234 there is nothing to warn about.
    EXPECT_EQ(output.find("LOUD"), std::string::npos);
    TearDown();
    SetUp();
  }

  // The test application id: a loud trace, and Steam Input stays on.
  g_steamPresent = true;
  // Changes only the id; the start still answers true, so the warning can come from nothing else.
  g_steamAppId = CValue(480);
  const std::string loud = Start();
  EXPECT_NE(loud.find("Input: LOUD Error!\nSteamworks extension incorrectly configured (Application ID 480)."),
            std::string::npos)
      << loud;
  // Stops the test here if there is no box, as the next line reads the first one.
  ASSERT_EQ(g_inputBoxes.size(), 1u);
  // The box has the same message without the "Input: LOUD " that the trace puts before it.
  EXPECT_EQ(g_inputBoxes[0].rfind("Error!\nSteamworks extension incorrectly configured", 0), 0u);
  EXPECT_TRUE(InputMember(state_, "__using_steamworks").Bool());
  TearDown();
  SetUp();

  // A call that throws: traced, Steam Input left off.
  g_steamPresent = true;
  // The raised error must be caught within start-up: if it got out, Start would not return its
  // output.
  g_steamThrows = true;
  const std::string unavailable = Start();
  EXPECT_NE(unavailable.find("Input: Steamworks extension unavailable\n"), std::string::npos);
  EXPECT_FALSE(InputMember(state_, "__using_steamworks").Bool());
}

TEST_F(InputStartupTest, DatabaseFilesAndExternalMappings) {
  // None of the three files is among this program's files: each is traced once.
  std::string output = Start();
  // The order of the three lines is left open; each must be there exactly once.
  for (const char* path : {"sdl2.txt", "controllertypes.csv", "controllerblacklist.csv"}) {
    const std::string line = std::string("Input: Warning! \"") + path + "\" not found in Included Files\n";
    const size_t at = output.find(line);
    EXPECT_NE(at, std::string::npos) << path;
    // Searches again from one place after the first hit, so a second copy would be found. If there
    // was no first hit, npos + 1 wraps to 0 and the search just comes up empty again, so only the
    // check above fails.
    EXPECT_EQ(output.find(line, at + 1), std::string::npos) << path;
  }
  // A missing file is an ordinary trace and must not interrupt the player with a box.
  EXPECT_TRUE(g_inputBoxes.empty());
  TearDown();
  SetUp();

  // A mapping string its loader refuses: a loud trace, and start-up goes on.
  CScopedEnv mappings("SDL_GAMECONTROLLERCONFIG", "broken");
  output = Start();
  // Written before the string is parsed, so it appears although the parsing then fails.
  EXPECT_NE(output.find("Input: External SDL2 string found\n"), std::string::npos);
  EXPECT_NE(output.find("Input: LOUD Error!\n\n%SDL_GAMECONTROLLERCONFIG% could not be parsed."), std::string::npos);
  ASSERT_EQ(g_inputBoxes.size(), 1u);
  // The box has to name the library's version and, below, its date.
  EXPECT_NE(g_inputBoxes[0].find("Input 1.0.0"), std::string::npos);
  EXPECT_NE(g_inputBoxes[0].find("2025-02-06"), std::string::npos);
  // Setting the source mode is the last call start-up makes, so finding it at the end shows that
  // the failed string did not cut start-up short.
  EXPECT_EQ(g_inputCalls.back(), "source_mode_set 2");
}

// Both spellings of a local address count, with or without a port and a path; an ordinary option
// does not.
TEST_F(InputStartupTest, ALoopbackFirstParameterShowsTheNotice) {
  const struct {
    const char* parameter;
    bool notice;
  } cases[] = {{"http://127.0.0.1:8080/index.html", true}, {"http://localhost/game", true}, {"-game", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    const char* tokens[] = {c.parameter};
    // Start-up reads the first parameter from the engine's command line, so it has to be put there
    // before Start.
    CommandLine_ParseTokens(1, tokens);
    Start();
    // Reset before the checks: a failing ASSERT leaves the test at once and would otherwise hand
    // these parameters to the tests after it.
    CommandLine_ResetAll();
    // Start is expected to show no other box, so the count alone tells whether the notice came.
    ASSERT_EQ(g_inputBoxes.size(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(g_inputBoxes[0].rfind("Due to changes in security policy, some browsers may not permit the use of "
                                      "gamepads when testing locally.\n \n",
                                      0),
                0u);
    }
    TearDown();
    SetUp();
  }
}

// Clearing marks the state and consumes the verbs. A restart does the same, and also records the
// current time and stops the trigger effects. The restart counts as current only while the state's
// time equals the recorded one.
TEST_F(InputStartupTest, ClearAllAndRestartMarkTheStateAndCallTheOtherParts) {
  Start();
  // Drops the calls made by start-up, so that the lists below hold only what clear and restart
  // caused.
  g_inputCalls.clear();
  EXPECT_FALSE(InputMember(state_, "__cleared").Bool());
  EXPECT_FALSE(Run(qxl_Script___input_restart_get).Bool());  // minus infinity is no time
  Run(qxl_Script___input_clear_all);
  EXPECT_TRUE(InputMember(state_, "__cleared").Bool());
  EXPECT_EQ(g_inputCalls, std::vector<std::string>{"verb_consume -3 -3"});
  // Put back to false, so that the true found after the restart must come from the restart itself.
  CallBuiltin("variable_struct_set", {state_, CValue("__cleared"), CValue(false)});
  // No frame runs in this test, so the time is moved by hand; 1234 is then what the restart has to
  // record.
  CallBuiltin("variable_struct_set", {state_, CValue("__current_time"), CValue(1234)});
  Run(qxl_Script___input_restart);
  EXPECT_EQ(InputMember(state_, "__restart_time").Real(), 1234.0);
  EXPECT_TRUE(InputMember(state_, "__cleared").Bool());
  EXPECT_TRUE(Run(qxl_Script___input_restart_get).Bool());
  EXPECT_EQ(g_inputCalls,
            (std::vector<std::string>{"verb_consume -3 -3", "verb_consume -3 -3", "stop_trigger_effects -3"}));
  // Within the engine's epsilon the times are still the same.
  CallBuiltin("variable_struct_set", {state_, CValue("__current_time"), CValue(1234.000001)});
  // The times differ by about a millionth, which must still count as equal.
  EXPECT_TRUE(Run(qxl_Script___input_restart_get).Bool());
  CallBuiltin("variable_struct_set", {state_, CValue("__current_time"), CValue(1250)});
  // At 1250 the recorded 1234 lies 16 behind, so the restart is over.
  EXPECT_FALSE(Run(qxl_Script___input_restart_get).Bool());
}

// A game without the object would have the watchdog create "self" (-1).
TEST_F(InputStartupTest, TheWatchdogRefusesAGameWithoutTheControllerObject) {
  // Started beforehand, so that the error caught next is the watchdog's and not one from start-up.
  Start();
  EXPECT_EQ(MessageOf([] { Run(qxl_Script___input_controller_watchdog); }),
            "input_controller_object is not an object of this game");
}

// Three engines that start-up must judge: one without a usable `infinity` and one with a broken
// string_split are fatal, while a game script that hides string_split only causes a loud warning.
// Each needs a library that has not started, hence the TearDown and SetUp between them.
TEST_F(InputStartupTest, EngineChecksAreFatalAndAnOverriddenSplitIsLoud) {
  {
    // An engine whose `infinity` reads undefined.
    BuiltinVariable_Register("infinity", &UndefinedVariable, nullptr, false);
    CConsoleCapture quiet;
    // Calls the initialiser directly, as its own return value is checked again below.
    EXPECT_EQ(MessageOf([] { Run(qxl_Script___input_initialize); }),
              "Input 1.0.0:\nError!\nKvg constant 'infinity' is undefined. Please file a bug with Zelvon.\n ");
    // The real variable is back before the second call. A second attempt would therefore get past
    // this check; the undefined result shows that none is made.
    BuiltinVariable_Init();
    // Start-up is not tried again.
    EXPECT_TRUE(Run(qxl_Script___input_initialize).IsUndefined());
  }
  TearDown();
  SetUp();
  {
    // In a block of its own, so that the real function is back before TearDown and the next start.
    CReplacedBuiltin split("string_split", &FakeBrokenSplit);
    CConsoleCapture quiet;
    EXPECT_EQ(MessageOf([] { Run(qxl_Script___input_initialize); }),
              "Input 1.0.0:\nError!\nKvg extended string functions are unavailable. Please update Quorvane.\n ");
  }
  TearDown();
  SetUp();
  {
    // A game script compiled under the built-in's name.
    Script_Hooks.indexByName = [](const char* name) {
      // Any index from 0 up means that such a script exists, and -1 means none. Only this one name
      // is found, so one indirection is reported; TearDown puts the hook back.
      return std::strcmp(name, "qxl_Script_string_split") == 0 ? 0 : -1;
    };
    // Start returning its output at all shows that this case is not fatal.
    const std::string output = Start();
    EXPECT_NE(output.find("Input: LOUD Warning!\nFound indirection for Kvg native \"string_split\" function."),
              std::string::npos)
        << output;
    // Checked first, because the next line reads the first box.
    ASSERT_FALSE(g_inputBoxes.empty());
    EXPECT_EQ(g_inputBoxes[0].rfind("Warning!\nFound indirection", 0), 0u);
  }
}

}  // namespace

}  // namespace input_startup_test
