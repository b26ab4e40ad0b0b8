// A player's reset, export and import: what a reset restores and keeps,
// the seven sections of an export and its three forms, the older form and
// which key wins, defaults for missing settings, and data that is refused
// whole, leaving the player exactly as it was (the same records included).
#include <string>
#include <vector>

#include "tests/scriptlibs/input/players/profiles_fixture.h"

namespace input_player_export_test {

namespace {

// Profile data with an empty binding in every slot of the three verbs.
const std::string kEmptyProfile = R"({"up":[{},{},{}],"fire":[{},{},{}],"menu":[{},{},{}]})";

// Player data from its sections (each a JSON member list, empty to leave
// the section out).
std::string Root(const std::string& profiles, const std::string& thresholds = R"("__axis_thresholds":{})",
                 const std::string& rest = R"("__vibration_strength":1)") {
  // An empty argument leaves its section out completely, which differs from a section holding {}:
  // Root(profiles, "") has no thresholds key, while the default has an empty one.
  std::string text = "{";
  for (const std::string* part : {&profiles, &thresholds, &rest}) {
    if (part->empty()) continue;
    // More than the opening brace means a section is already written, so a comma is due. Testing
    // the text and not the position keeps the JSON valid when a section is left out.
    if (text.size() > 1) text += ",";
    text += *part;
  }
  return text + "}";
}

class PlayerExportTest : public InputProfilesTest {
 protected:
  template <class Call>
  static std::string Traced(Call call) {
    CConsoleCapture capture;
    call();
    return capture.Text();
  }
  // The heading and ending that the library puts around its messages, so the tests spell out only
  // the message itself.
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }
  static std::string Label(const CValue& binding) { return InputText(InputMember(binding, "__label")); }

  // A player whose every section differs from a new player's.
  void Enrich(int32_t player) const {
    // Changes something in each section an export holds, so a section that is lost or mixed up in
    // an import shows as a difference.
    CConsoleCapture quiet;
    const CValue p = Player(player);
    CallOn(p, var___profile_create, {CValue("mine")});
    const CValue axis = PadAxis(32785, false);
    // These limits belong to the one binding. The player's own limits for the same axis are set to
    // 0.2 and 0.9 below, so the maximum tells the two apart in an export.
    CallOn(axis, var___threshold_set, {CValue(0.2), CValue(0.8)});
    CallOn(p, var___binding_set, {CValue("mine"), CValue("up"), CValue(0), axis});
    CallOn(p, var___binding_set, {CValue("mine"), CValue("fire"), CValue(2), Key(CValue("F"))});
    CallOn(p, var___binding_set, {CValue("keyboard_and_mouse"), CValue("menu"), CValue(1), Mouse(2)});
    CallOn(p, var___axis_threshold_set, {CValue(32785), CValue(0.2), CValue(0.9)});
    // The result is dropped on purpose: reading an axis that was never set stores a default record
    // for it, which then has to appear in the export.
    CallOn(p, var___axis_threshold_get, {CValue(32776)});
    // None of the values from here on is a default: the gyro axes are 1 and 0 after a reset, the
    // sensitivities 2 and -2, the vibration strength 1 and the inversion false.
    SetField(player, "__gyro_axis_x", CValue::Int64(0));
    SetField(player, "__gyro_axis_y", CValue::Int64(2));
    SetField(player, "__gyro_sensitivity_x", CValue(3.5));
    SetField(player, "__gyro_sensitivity_y", CValue(-1.25));
    SetField(player, "__gamepad_type_override", CValue("ps5"));
    SetField(player, "__vibration_strength", CValue(0.5));
    SetField(player, "__trigger_effect_strength", CValue(0.25));
    SetField(player, "__cursor_inverted", CValue(true));
  }
  // The text of all four players together, so a comparison before and after also catches a change
  // made to the wrong player. It compares values only, so tests that need the same records compare
  // the objects as well.
  std::string Canons() const {
    std::string all;
    for (int32_t p = 0; p < 4; ++p) all += Canon(p);
    return all;
  }
};

TEST_F(PlayerExportTest, ResetRestoresProfilesAndSettingsAndKeepsTheRest) {
  Enrich(0);
  const CValue keyboard = InputMember(state_, "__source_keyboard");
  // The player is given just the keyboard, so the kept array can later be recognised by the object
  // in it.
  SetSources(0, {keyboard});
  const CValue changed = Key(CValue("E"));
  // Replaces the default "W" with "E", so the label check after the reset cannot pass on an
  // untouched slot.
  CallOn(Player(0), var___binding_set, {CValue("keyboard_and_mouse"), CValue("up"), CValue(0), changed});
  SetField(0, "__mouse_enabled", CValue(false));

  Run(qxl_Script_input_player_reset);
  const CValue restored = Slot(0, "keyboard_and_mouse", "up", 0);
  EXPECT_EQ(Label(restored), "W");
  // The restored binding is a copy. If it were the very record held under index -1, a later change
  // to the player's binding would change that one too.
  EXPECT_NE(restored.Obj(), Slot(-1, "keyboard_and_mouse", "up", 0).Obj());
  // Enrich had put a mouse button here, so a reset also empties slots and does not only fill in
  // the bound ones.
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "menu", 1)), "empty binding");
  EXPECT_FALSE(CallOn(Player(0), var___profile_exists, {CValue("mine")}).Bool());
  // The dictionary is emptied, including the record for 32776 that only a read had made.
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {Field(0, "__axis_thresholds_dict")}).Real(), 0);
  EXPECT_EQ(Field(0, "__vibration_strength").Real(), 1);
  EXPECT_EQ(Field(0, "__gyro_axis_x").Int64Value(), 1);
  EXPECT_EQ(Field(0, "__gyro_axis_y").Int64Value(), 0);
  EXPECT_EQ(Field(0, "__gyro_sensitivity_x").Real(), 2);
  EXPECT_EQ(Field(0, "__gyro_sensitivity_y").Real(), -2);
  EXPECT_FALSE(Field(0, "__cursor_inverted").Bool());
  EXPECT_TRUE(Field(0, "__gamepad_type_override").IsUndefined());
  // Kept: the trigger-effect strength, the sources, the mouse setting.
  EXPECT_EQ(Field(0, "__trigger_effect_strength").Real(), 0.25);
  // Compares the object and not its contents: the player keeps the same source.
  EXPECT_EQ(Field(0, "__source_array")[0].Get().Obj(), keyboard.Obj());
  EXPECT_FALSE(Field(0, "__mouse_enabled").Bool());

  // Out-of-range indices raise before anything changes.
  Enrich(1);
  // Taken after player 1 was changed, so a reset that ran despite the bad index would show.
  const std::string before = Canons();
  // Valid indices run from 0 to 3. -1 and 4 are the nearest values outside, and each end has its
  // own message.
  EXPECT_EQ(MessageOf([] { Run(qxl_Script_input_player_reset, {CValue(-1)}); }),
            Error("Invalid player index provided (-1)"));
  EXPECT_EQ(
      MessageOf([] { Run(qxl_Script_input_player_reset, {CValue(4)}); }),
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"));
  EXPECT_EQ(Canons(), before);
  // The same call with a good index does reset the player, so the refusals above came from the
  // index alone.
  Run(qxl_Script_input_player_reset, {CValue(1)});
  EXPECT_FALSE(CallOn(Player(1), var___profile_exists, {CValue("mine")}).Bool());
}

TEST_F(PlayerExportTest, AnExportHoldsSevenSectionsAndSharesNothing) {
  Enrich(0);
  const CValue exported = Export(0);
  const CValue profiles = InputMember(exported, "__profiles");
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {exported}).Real(), 7);
  // "mine" and the three profiles the player has besides.
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {profiles}).Real(), 4);
  // Every verb with three exported bindings, empty ones as empty structs.
  const CValue mine = InputMember(profiles, "mine");
  for (const char* verb : kInputProfileVerbs) EXPECT_EQ(InputMember(mine, verb).Length(), 3) << verb;
  // Canonical writes the names in sorted order, so the text does not depend on the order in which
  // members were added. The maximum is 0.8, the binding's own, and not the 0.9 the player has for
  // this axis.
  EXPECT_EQ(Canonical(InputMember(mine, "up")[0]),
            "{\n    \"__axis_negative\" : false,\n    \"__threshold_max\" : 0.8,\n    \"__threshold_min\" : 0.2,\n"
            "    \"__type\" : \"gamepad axis\",\n    \"__value\" : 32785\n}");
  EXPECT_EQ(Canonical(InputMember(mine, "up")[1]), "{}");
  // A default made by a read is exported like a set one.
  const CValue thresholds = InputMember(exported, "__axis_thresholds");
  EXPECT_EQ(Canonical(thresholds),
            "{\n    \"32776\" : {\n        \"__maxi\" : 1,\n        \"__mini\" : 0.01\n    },\n"
            "    \"32785\" : {\n        \"__maxi\" : 0.9,\n        \"__mini\" : 0.2\n    }\n}");
  EXPECT_EQ(Canonical(InputMember(exported, "__gyro")),
            "{\n    \"__axis_x\" : 0,\n    \"__axis_y\" : 2,\n    \"__sensitivity_x\" : 3.5,\n"
            "    \"__sensitivity_y\" : -1.25\n}");

  // Changing the export leaves the player alone.
  CallBuiltin("variable_struct_set", {InputMember(thresholds, "32785"), CValue("__mini"), CValue(0.7)});
  CallBuiltin("array_set", {InputMember(mine, "fire"), CValue(0), CValue(5)});
  EXPECT_EQ(InputMember(CallOn(Player(0), var___axis_threshold_get, {CValue(32785)}), "__mini").Real(), 0.2);
  EXPECT_EQ(Canon(0), Canonical(Export(0)));
  // Shows that the edits did change the exported data. Without this, the checks before it would
  // also pass if the two calls had done nothing.
  EXPECT_NE(Canon(0), Canonical(exported));

  // A profile that does not exist raises an error and does not give an empty export.
  EXPECT_EQ(ErrorOf(Player(0), var___profile_export, {CValue("nope"), CValue(false), CValue(false)}),
            Error("Profile \"nope\" doesn't exist for player 0"));
}

TEST_F(PlayerExportTest, RoundTripsInEveryFormRestoreEverySection) {
  Enrich(0);
  // Without text the result is a struct. The second flag matters only for text, where it chooses
  // the indented layout.
  const struct {
    const char* form;
    CValue text, pretty;
  } forms[] = {{"struct", CValue(false), CValue(false)},
               {"compact text", CValue(true), CValue(false)},
               {"pretty text", CValue(true), CValue(true)}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    const CValue data = Run(qxl_Script_input_player_export, {CValue(0), form.text, form.pretty});
    EXPECT_EQ(data.Kind() == VALUE_STRING, form.text.Bool());
    if (form.pretty.Bool()) {
      // rfind with position 0 can match only at the start, so this tests how the text begins. The
      // start also shows the sorted order: thresholds come first of the sections, and 32776 before
      // 32785.
      EXPECT_EQ(InputText(data).rfind("{\n    \"__axis_thresholds\" : {\n        \"32776\" : {", 0), 0u);
    }
    CConsoleCapture quiet;
    // Player 1 is wiped before each form, or what an earlier form imported would let a later one
    // pass.
    Run(qxl_Script_input_player_reset, {CValue(1)});
    // A reset keeps the trigger-effect strength, so it has to be made wrong by hand. Otherwise the
    // 0.25 from the form before would still be there, and an import that skipped it would go
    // unnoticed.
    SetField(1, "__trigger_effect_strength", CValue(0.9));
    EXPECT_TRUE(Run(qxl_Script_input_player_import, {data, CValue(1)}).IsUndefined());
    EXPECT_EQ(Canon(1), Canon(0));
    // The axis has to be an integer in all three forms, also when it was read back from text. The
    // canonical text does not check this by itself.
    EXPECT_EQ(Field(1, "__gyro_axis_y").Kind(), VALUE_INT64);
  }
  // The defaults: compact text of player 0.
  const CValue text = Run(qxl_Script_input_player_export);
  // Called without arguments, the script exports player 0 as compact text.
  EXPECT_EQ(InputText(text), InputText(CallOn(Player(0), var___export, {CValue(true), CValue(false)})));
  EXPECT_EQ(Canonical(CallBuiltin("json_parse", {text})), Canon(0));
}

// The older form: no underscores on any key, thresholds as mini and maxi.
CValue Older(const CValue& current) {
  // Builds a new struct from the listed keys, leaving the source as it was. A key the source lacks
  // is skipped, so an empty binding {} stays {} and does not gain undefined members. A key that is
  // not listed is dropped.
  const auto rename = [](const CValue& from, const std::vector<std::pair<const char*, const char*>>& keys) {
    CValue to = CValue::NewStruct();
    for (const auto& k : keys) {
      if (CallBuiltin("variable_struct_exists", {from, CValue(k.first)}).Bool())
        CallBuiltin("variable_struct_set", {to, CValue(k.second), InputMember(from, k.first)});
    }
    return to;
  };
  const std::vector<std::pair<const char*, const char*>> bindingKeys = {{"__type", "type"},
                                                                        {"__value", "value"},
                                                                        {"__axis_negative", "axis_negative"},
                                                                        {"__threshold_min", "threshold_min"},
                                                                        {"__threshold_max", "threshold_max"}};
  CValue profiles = CValue::NewStruct();
  const CValue from = InputMember(current, "__profiles");
  const CValue names = CallBuiltin("variable_struct_get_names", {from});
  for (int32_t i = 0; i < names.Length(); ++i) {
    const CValue profile = InputMember(from, InputText(names[i]).c_str());
    CValue older = CValue::NewStruct();
    // Verb and profile names are the same in both forms. Only the keys inside each binding change,
    // so each of the three alternates is renamed by itself.
    for (const char* verb : kInputProfileVerbs) {
      CValue alternates = CallBuiltin("array_create", {CValue(0)});
      for (int32_t a = 0; a < 3; ++a)
        CallBuiltin("array_push", {alternates, rename(InputMember(profile, verb)[a], bindingKeys)});
      CallBuiltin("variable_struct_set", {older, CValue(verb), alternates});
    }
    CallBuiltin("variable_struct_set", {profiles, names[i], older});
  }
  CValue thresholds = CValue::NewStruct();
  const CValue axes = InputMember(current, "__axis_thresholds");
  const CValue axisNames = CallBuiltin("variable_struct_get_names", {axes});
  // The axis numbers stay as the names of the entries, and only the two limits inside are renamed.
  for (int32_t i = 0; i < axisNames.Length(); ++i)
    CallBuiltin("variable_struct_set",
                {thresholds, axisNames[i],
                 rename(InputMember(axes, InputText(axisNames[i]).c_str()), {{"__mini", "mini"}, {"__maxi", "maxi"}})});
  // Only the plain values can be taken over by renaming. The three nested sections are added
  // afterwards with their contents already renamed, since copying them here would keep the
  // underscored keys inside.
  CValue root = rename(current, {{"__gamepad_type_override", "gamepad_type_override"},
                                 {"__vibration_strength", "vibration_strength"},
                                 {"__trigger_effect_strength", "trigger_effect_strength"},
                                 {"__cursor_inverted", "cursor_inverted"}});
  CallBuiltin("variable_struct_set", {root, CValue("profiles"), profiles});
  CallBuiltin("variable_struct_set", {root, CValue("axis_thresholds"), thresholds});
  CallBuiltin("variable_struct_set", {root, CValue("gyro"),
                                      rename(InputMember(current, "__gyro"), {{"__axis_x", "axis_x"},
                                                                              {"__axis_y", "axis_y"},
                                                                              {"__sensitivity_x", "sensitivity_x"},
                                                                              {"__sensitivity_y", "sensitivity_y"}})});
  return root;
}

TEST_F(PlayerExportTest, TheOlderFormImportsTheSameAndItsKeysAreCopiedIntoTheData) {
  Enrich(0);
  // Made from player 0's real export, so both forms carry the same settings and player 1 must end
  // up equal to player 0.
  const CValue older = Older(Export(0));
  CConsoleCapture quiet;
  Run(qxl_Script_input_player_import, {older, CValue(1)});
  EXPECT_EQ(Canon(1), Canon(0));
  // The caller's struct now also holds the underscored keys.
  for (const char* key : {"__profiles", "__axis_thresholds", "__gyro", "__gamepad_type_override",
                          "__vibration_strength", "__trigger_effect_strength", "__cursor_inverted"})
    EXPECT_TRUE(CallBuiltin("variable_struct_exists", {older, CValue(key)}).Bool()) << key;
}

TEST_F(PlayerExportTest, OlderGyroAndPlainKeysWinUnderscoredProfilesAndThresholdsWin) {
  // Every section is given in both forms with different values, so each value found afterwards
  // names the key it came from.
  const std::string text =
      R"({"__profiles":{"kept":)" + kEmptyProfile + R"(},"profiles":{"dropped":)" + kEmptyProfile +
      R"(},"__axis_thresholds":{"1":{"__mini":0.1,"__maxi":0.2}},"axis_thresholds":{"2":{"mini":0.3,"maxi":0.4}},)"
      R"("gyro":{"axis_x":2,"axis_y":1,"sensitivity_x":4,"sensitivity_y":5},)"
      R"("__gyro":{"__axis_x":0,"__axis_y":0,"__sensitivity_x":0,"__sensitivity_y":0},)"
      R"("vibration_strength":0.3,"__vibration_strength":0.7,"trigger_effect_strength":0.4,)"
      R"("__trigger_effect_strength":0.8,"gamepad_type_override":"older","__gamepad_type_override":"current",)"
      R"("cursor_inverted":true,"__cursor_inverted":false})";
  CConsoleCapture quiet;
  Run(qxl_Script_input_player_import, {CValue(text.c_str()), CValue(2)});
  EXPECT_TRUE(CallOn(Player(2), var___profile_exists, {CValue("kept")}).Bool());
  EXPECT_FALSE(CallOn(Player(2), var___profile_exists, {CValue("dropped")}).Bool());
  // The losing form is ignored and not merged: axis 1 comes from the underscored section, and axis
  // 2 from the plain one is absent.
  EXPECT_EQ(Canonical(Field(2, "__axis_thresholds_dict")),
            "{\n    \"1\" : {\n        \"__maxi\" : 0.2,\n        \"__mini\" : 0.1\n    }\n}");
  // From here on the plain keys win. The underscored gyro is all zeros, so one value taken from it
  // would show.
  EXPECT_EQ(Field(2, "__gyro_axis_x").Int64Value(), 2);
  EXPECT_EQ(Field(2, "__gyro_axis_y").Int64Value(), 1);
  EXPECT_EQ(Field(2, "__gyro_sensitivity_x").Real(), 4);
  EXPECT_EQ(Field(2, "__gyro_sensitivity_y").Real(), 5);
  EXPECT_EQ(Field(2, "__vibration_strength").Real(), 0.3);
  EXPECT_EQ(Field(2, "__trigger_effect_strength").Real(), 0.4);
  EXPECT_EQ(InputText(Field(2, "__gamepad_type_override")), "older");
  EXPECT_TRUE(Field(2, "__cursor_inverted").Bool());
}

TEST_F(PlayerExportTest, WithoutTheLastFiveSectionsFiveWarningsAndTheDefaults) {
  Enrich(0);
  // The first two sections are present but empty, and the other five are missing entirely.
  const std::string text = Root(R"("__profiles":{})", R"("__axis_thresholds":{})", "");
  const std::string trace = Traced([&] { Run(qxl_Script_input_player_import, {CValue(text.c_str())}); });
  // One warning for each missing section, in the order in which they are read. Missing profiles or
  // thresholds would not be a warning but an error.
  EXPECT_EQ(trace,
            "Input: Warning! Player 0 gyro parameters not found, using defaults\n"
            "Input: Warning! Player 0 gamepad type override not found, defaulting to <undefined>\n"
            "Input: Warning! Player 0 vibration strength not found, defaulting to 1\n"
            "Input: Warning! Player 0 trigger effect strength not found, defaulting to 1\n"
            "Input: Warning! Player 0 cursor inversion not found, defaulting to <false>\n");
  // A missing section sets its default and does not keep the player's value: Enrich had set this
  // axis to 0, and it is now 1.
  EXPECT_EQ(Field(0, "__gyro_axis_x").Int64Value(), 1);
  EXPECT_EQ(Field(0, "__gyro_axis_y").Int64Value(), 0);
  EXPECT_EQ(Field(0, "__gyro_sensitivity_x").Real(), 2);
  EXPECT_EQ(Field(0, "__gyro_sensitivity_y").Real(), -2);
  EXPECT_TRUE(Field(0, "__gamepad_type_override").IsUndefined());
  EXPECT_EQ(Field(0, "__vibration_strength").Real(), 1);
  // An import without this section sets it to 1, while a reset leaves it alone.
  EXPECT_EQ(Field(0, "__trigger_effect_strength").Real(), 1);
  EXPECT_FALSE(Field(0, "__cursor_inverted").Bool());
  // Profiles and thresholds the data does not name keep theirs.
  EXPECT_EQ(Label(Slot(0, "mine", "fire", 2)), "F");
  EXPECT_EQ(InputMember(CallOn(Player(0), var___axis_threshold_get, {CValue(32785)}), "__maxi").Real(), 0.9);
}

TEST_F(PlayerExportTest, ProfileImportReadsEveryVerbAndIgnoresOthers) {
  // One profile may mix both key forms, as the key and mouse bindings here do. "jump" and "both"
  // are not among the imported verbs, so their contents, a number and a short array, are not
  // checked and raise nothing.
  const std::string text =
      R"({"up":[{"__type":"key","__value":69},{},{}],"fire":[{},{"type":"mouse button","value":2},{}],)"
      R"("menu":[{},{},{}],"jump":5,"both":[1]})";
  CConsoleCapture quiet;
  CallOn(Player(0), var___profile_import, {CValue(text.c_str()), CValue("keyboard_and_mouse")});
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "up", 0)), "E");
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "fire", 1)), "mouse button right");
  // An empty struct in the data is itself a setting and leaves the slot empty.
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "fire", 0)), "empty binding");
  EXPECT_FALSE(CallBuiltin("variable_struct_exists", {Profile(0, "keyboard_and_mouse"), CValue("jump")}).Bool());
  // A name the player lacks is made.
  CallOn(Player(0), var___profile_import, {CValue(text.c_str()), CValue("made")});
  EXPECT_EQ(Label(Slot(0, "made", "up", 0)), "E");
  // The name is checked as well as the data: this text was imported twice just before.
  EXPECT_EQ(ErrorOf(Player(0), var___profile_import, {CValue(text.c_str()), CValue("")}),
            Error("Profile name cannot be an empty string"));
}

TEST_F(PlayerExportTest, BadProfileDataIsRefusedWholeWithTheSameRecordsLeft) {
  Enrich(0);
  const std::string badJson = R"({"up":[)";
  // The engine's own error is taken from a direct parse, so the test asks only that the import
  // pass it on unchanged.
  const std::string parseError = MessageOf([&] { CallBuiltin("json_parse", {CValue(badJson.c_str())}); });
  // If this text did parse, the expected error would be "(no error)" and the bad JSON case would
  // test nothing.
  ASSERT_NE(parseError, "(no error)");
  const std::string padLabel = Label(PadButton(32770));
  // Each row breaks one rule. The text "5" is valid JSON but not a struct, and the message names
  // the type of what was passed in, hence string there and number for the plain 5. In several rows
  // the bad part comes after good verbs, so an import that wrote as it read would leave the first
  // ones changed.
  const struct {
    const char* what;
    CValue data;
    std::string error;
    bool customTakesIt = false;  // the same data into a custom profile imports
  } cases[] = {
      {"two alternates", CValue(R"({"up":[{},{}],"fire":[{},{},{}],"menu":[{},{},{}]})"),
       Error("JSON malformed, player 0 verb \"up\" should have 3 alternate bindings, but it had 2")},
      {"four alternates", CValue(R"({"up":[{},{},{}],"fire":[{},{},{},{}],"menu":[{},{},{}]})"),
       Error("JSON malformed, player 0 verb \"fire\" should have 3 alternate bindings, but it had 4")},
      {"a missing verb", CValue(R"({"up":[{},{},{}],"fire":[{},{},{}]})"),
       Error("Player 0 data is missing verb \"menu\"")},
      {"a number as text", CValue("5"), Error("Input must be valid JSON (typeof=string)")},
      {"a number", CValue(5), Error("Input must be valid JSON (typeof=number)")},
      {"bad JSON", CValue(badJson.c_str()), parseError},
      {"an unknown binding type",
       CValue(R"({"up":[{},{},{}],"fire":[{},{},{}],"menu":[{},{"__type":"foo","__value":1},{}]})"),
       Error("Binding type \"foo\" not recognised")},
      {"a gamepad binding in the keyboard profile",
       CValue(R"({"up":[{},{},{}],"fire":[{},{},{}],"menu":[{"__type":"gamepad button","__value":32770},{},{}]})"),
       Error("Gamepad binding \"" + padLabel + "\" not supported for profile \"keyboard_and_mouse\""), true},
      {"a binding without its value", CValue(R"({"up":[{"__type":"key"},{},{}],"fire":[{},{},{}],"menu":[{},{},{}]})"),
       Error("Binding \"value\" not found; binding is corrupted")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken again for each row, so a failing row does not make the following ones fail too.
    const std::string before = Canons();
    // The records themselves are kept, to compare their identity after the refusal.
    const CValue up = Slot(0, "keyboard_and_mouse", "up", 0);
    const CValue menu = Slot(0, "keyboard_and_mouse", "menu", 1);
    const CValue alternates = InputMember(Profile(0, "keyboard_and_mouse"), "menu");
    CConsoleCapture quiet;
    EXPECT_EQ(ErrorOf(Player(0), var___profile_import, {c.data, CValue("keyboard_and_mouse")}), c.error);
    EXPECT_EQ(Canons(), before);
    // Equal values are not enough. An import that changed the profile and then put copies back
    // would pass the text comparison, but whoever held the old bindings or the old array would be
    // left with records the player no longer uses.
    EXPECT_EQ(Slot(0, "keyboard_and_mouse", "up", 0).Obj(), up.Obj());
    EXPECT_EQ(Slot(0, "keyboard_and_mouse", "menu", 1).Obj(), menu.Obj());
    EXPECT_EQ(InputMember(Profile(0, "keyboard_and_mouse"), "menu").Obj(), alternates.Obj());
    // Into a profile the player lacks: a refused one is not left behind.
    const bool imported = ErrorOf(Player(0), var___profile_import, {c.data, CValue("fresh")}) == "(no error)";
    EXPECT_EQ(imported, c.customTakesIt);
    EXPECT_EQ(CallOn(Player(0), var___profile_exists, {CValue("fresh")}).Bool(), imported);
    // Removes the accepted profile, or the next row would find "fresh" already there and its check
    // would fail.
    if (imported) CallOn(Player(0), var___profile_destroy, {CValue("fresh")});
  }
}

TEST_F(PlayerExportTest, BadPlayerDataIsRefusedWholeWithTheSameRecordsLeft) {
  Enrich(0);
  // Good profiles that would visibly change the player: "brand" is new, and "mine" empties
  // bindings that Enrich set. Most rows put their bad section after these, so an import that
  // applied the profiles before checking the rest would be caught.
  const std::string profiles = R"("__profiles":{"brand":)" + kEmptyProfile + R"(,"mine":)" + kEmptyProfile + "}";
  // Rows use the plain or the underscored key, so both forms go through the same checks. A gyro
  // axis of 3 is a number but out of range, and a cursor inversion of 1 is refused because it is
  // not a boolean.
  const struct {
    const char* what;
    std::string text;
    std::string error;  // empty: the engine's own error
  } cases[] = {
      {"no thresholds after the profiles", Root(profiles, ""), Error("Player 0 gamepad axis thresholds are corrupted")},
      {"profiles not a struct", Root(R"("__profiles":5)"), Error("Player 0 profiles are corrupted")},
      {"a threshold not a struct", Root(profiles, R"("__axis_thresholds":{"32785":3})"),
       Error("Player 0 gamepad axis thresholds are corrupted")},
      {"a text threshold", Root(profiles, R"("__axis_thresholds":{"32785":{"__mini":"a","__maxi":1}})"),
       Error("Player 0 gamepad axis thresholds are corrupted")},
      {"a missing threshold", Root(profiles, R"("axis_thresholds":{"32785":{"mini":0.5}})"),
       Error("Player 0 gamepad axis thresholds are corrupted")},
      {"gyro not a struct", Root(profiles, R"("__axis_thresholds":{})", R"("gyro":4)"),
       Error("Player 0 gyro parameters are corrupted")},
      {"a gyro axis of 3",
       Root(profiles, R"("__axis_thresholds":{})",
            R"("__gyro":{"__axis_x":3,"__axis_y":0,"__sensitivity_x":2,"__sensitivity_y":-2})"),
       Error("Player 0 gyro parameters are corrupted")},
      {"a text gyro sensitivity",
       Root(profiles, R"("__axis_thresholds":{})",
            R"("gyro":{"axis_x":1,"axis_y":0,"sensitivity_x":"x","sensitivity_y":-2})"),
       Error("Player 0 gyro parameters are corrupted")},
      {"a number type override", Root(profiles, R"("__axis_thresholds":{})", R"("__gamepad_type_override":5)"),
       Error("Player 0 gamepad type override is corrupted")},
      {"a text vibration strength", Root(profiles, R"("__axis_thresholds":{})", R"("vibration_strength":"x")"),
       Error("Player 0 vibration strength is corrupted")},
      {"a text trigger strength", Root(profiles, R"("__axis_thresholds":{})", R"("__trigger_effect_strength":"x")"),
       Error("Player 0 trigger effect strength is corrupted")},
      {"a number cursor inversion", Root(profiles, R"("__axis_thresholds":{})", R"("__cursor_inverted":1)"),
       Error("Player 0 cursor inversion is corrupted")},
      {"an array", "[1,2]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Canons();
    // Enrich set this axis, so the read returns the stored record and makes no new one that would
    // alter the player after the text was taken.
    const CValue threshold = CallOn(Player(0), var___axis_threshold_get, {CValue(32785)});
    const CValue mine = Slot(0, "mine", "fire", 2);
    CConsoleCapture quiet;
    const std::string error = MessageOf([&] { Run(qxl_Script_input_player_import, {CValue(c.text.c_str())}); });
    if (c.error.empty()) {
      // The wording belongs to the engine, so only the fact that an error was raised is checked.
      EXPECT_NE(error, "(no error)");
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Canons(), before);
    // The new profile must not be left behind when a later section is refused.
    EXPECT_FALSE(CallOn(Player(0), var___profile_exists, {CValue("brand")}).Bool());
    EXPECT_EQ(CallOn(Player(0), var___axis_threshold_get, {CValue(32785)}).Obj(), threshold.Obj());
    // The data held an empty binding for this slot, so finding the same record shows that "mine"
    // was not touched.
    EXPECT_EQ(Slot(0, "mine", "fire", 2).Obj(), mine.Obj());
  }

  // A bad index changes no player, whatever the data.
  const std::string before = Canons();
  // The data is good, so the index is the only reason left to refuse the import.
  const CValue good = Export(1);
  EXPECT_EQ(
      MessageOf([&] {
        Run(qxl_Script_input_player_import, {good, CValue(4)});
      }),
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"));
  // An export checks its index by the same rule, with the same message as a reset.
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_player_export, {CValue(-1)}); }),
            Error("Invalid player index provided (-1)"));
  EXPECT_EQ(Canons(), before);
}

TEST_F(PlayerExportTest, TheVerifyPatternStillRestoresAfterATrialEitherWay) {
  // Verifying saves the struct export, tries the data, and always imports
  // the saved export back: after a refused trial and after an accepted one.
  Enrich(0);
  const std::string original = Canon(0);
  // Saved as a struct and not as text, so an import that kept or changed parts of it would spoil
  // the copy for the next trial.
  const CValue saved = Export(0);
  const CValue savedProfile =
      CallOn(Player(0), var___profile_export, {CValue("keyboard_and_mouse"), CValue(false), CValue(false)});
  CConsoleCapture quiet;
  // The first trial lacks the thresholds and is refused. The second is accepted and empties
  // "mine". Both name only a profile the player already has: importing the saved data does not
  // remove profiles, so a new one would stay and the final comparison would fail.
  const std::vector<std::string> trials = {Root(R"("__profiles":{"mine":)" + kEmptyProfile + "}", ""),
                                           Root(R"("__profiles":{"mine":)" + kEmptyProfile + "}")};
  for (const std::string& trial : trials) {
    SCOPED_TRACE(trial);
    // Whether the trial raised an error is ignored, because restoring has to work in both cases.
    MessageOf([&] { CallOn(Player(0), var___import, {CValue(trial.c_str())}); });
    // The same saved struct is imported after each trial, so it must still be complete the second
    // time.
    EXPECT_EQ(MessageOf([&] { CallOn(Player(0), var___import, {saved}); }), "(no error)");
    EXPECT_EQ(Canon(0), original);
  }
  // The first text is refused for its two alternates, and the second empties all three verbs.
  // After either, the saved profile must bring back the whole player's text.
  for (const char* trial : {R"({"up":[{},{}]})", R"({"up":[{},{},{}],"fire":[{},{},{}],"menu":[{},{},{}]})"}) {
    SCOPED_TRACE(trial);
    MessageOf([&] { CallOn(Player(0), var___profile_import, {CValue(trial), CValue("keyboard_and_mouse")}); });
    EXPECT_EQ(MessageOf([&] {
                CallOn(Player(0), var___profile_import, {savedProfile, CValue("keyboard_and_mouse")});
              }),
              "(no error)");
    EXPECT_EQ(Canon(0), original);
  }
}

}  // namespace

}  // namespace input_player_export_test
