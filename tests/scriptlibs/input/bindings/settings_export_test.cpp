// The public profile export, import, verification and copy, and the
// settings document: its three forms, round trips that restore switches,
// verb sets, capture and players, the older and mixed forms, every refusal
// leaving the settings exactly as they were, and the verifications' result,
// trace and backup.
#include <string>
#include <vector>

#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "tests/scriptlibs/input/players/profiles_fixture.h"

namespace settings_export_test {

namespace {

// The mouse capture as the pointer part stores it (sensitivity 1 when
// undefined); the platform side is not part of these tests.
QXL_SCRIPT(settings_export_test_capture_set) {
  // Both fields go on the library's state struct, where the tests read them back. The sensitivity
  // is written on each call, so a call without a second argument puts it back to 1 instead of
  // keeping the old value.
  const CValue state = InputStateNow(f);
  CallBuiltin("variable_struct_set", {state, CValue("__mouse_capture"), f.Arg(0)});
  CallBuiltin("variable_struct_set",
              {state, CValue("__mouse_capture_sensitivity"), f.Arg(1).IsUndefined() ? CValue(1) : f.Arg(1)});
}

// The whole raised text, header and trailing newline and space included, so the tests can compare
// messages for equality rather than search in them.
std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }

// Runs the call and gives back what it printed. The call's own result is dropped, so callers
// assign it to a captured local inside the lambda.
template <class Call>
std::string Traced(Call call) {
  // Has to exist before the call runs, or the output would go past it.
  CConsoleCapture capture;
  call();
  return capture.Text();
}

// The lines of a trace that start with a text.
int32_t LinesStartingWith(const std::string& trace, const std::string& start) {
  // Steps from line start to line start, so a match in the middle of a line does not count:
  // "ab\nxab\nabc" with "ab" gives 2. An empty trace gives 0.
  int32_t count = 0;
  for (size_t at = 0; at < trace.size();) {
    // compare() shortens the range at the end of the trace, so a last line shorter than the start
    // text is simply unequal.
    if (trace.compare(at, start.size(), start) == 0) ++count;
    const size_t next = trace.find('\n', at);
    // Without this break, npos + 1 would wrap to 0 and the scan would start over without end.
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return count;
}

// Adds the settings document to the profile fixture. Documents are compared through Canonical()
// text, while identity checks compare object pointers, since equal content does not show whether a
// record was replaced.
class SettingsExportTest : public InputProfilesTest {
 protected:
  void SetUp() override {
    InputProfilesTest::SetUp();
    InputLib_Hooks.mouseCaptureSet = &qxl_Script_settings_export_test_capture_set;
  }

  // Gives a fresh value on each call, so a test may edit the result without changing the text or
  // an earlier parse.
  static CValue Parse(const std::string& text) { return CallBuiltin("json_parse", {CValue(text.c_str())}); }
  static CValue ProfileExport(const char* name, int32_t player = 0) {
    // The false asks for the struct form; without that argument the export gives text.
    return Run(qxl_Script_input_profile_export, {CValue(name), CValue(player), CValue(false)});
  }
  // The whole settings document, canonical.
  static std::string Everything() { return Canonical(Run(qxl_Script_input_system_export, {CValue(false)})); }

  // Settings away from the start: both switches and sets, the capture, a
  // created profile, a changed binding and a changed strength.
  void Change() const {
    // The switches, sets and capture are written straight into the state, so this does not depend
    // on the setters. A verb set is a struct with one true member per verb.
    SetStateField("__toggle_momentary_state", CValue(true));
    CValue momentary = CValue::NewStruct();
    CallBuiltin("variable_struct_set", {momentary, CValue("up"), CValue(true)});
    SetStateField("__toggle_momentary_dict", momentary);
    SetStateField("__cooldown_state", CValue(true));
    CValue cooldown = CValue::NewStruct();
    for (const char* verb : {"fire", "menu"})
      CallBuiltin("variable_struct_set", {cooldown, CValue(verb), CValue(true)});
    SetStateField("__cooldown_dict", cooldown);
    SetStateField("__mouse_capture", CValue(true));
    SetStateField("__mouse_capture_sensitivity", CValue(2.5));
    // The profile has to be made before the next line can bind into it.
    Run(qxl_Script_input_profile_create, {CValue("mine"), CValue(1)});
    Run(qxl_Script_input_binding_set, {CValue("fire"), Key(CValue("Q")), CValue(1), CValue(2), CValue("mine")});
    // 0.25 here and 2.5 above are exact in binary and short in decimal, so the tests can compare
    // them for equality even after a trip through text.
    SetField(2, "__vibration_strength", CValue(0.25));
  }
};

// ---- profiles ----------------------------------------------------------------------

TEST_F(SettingsExportTest, ProfileExportInItsThreeForms) {
  // With just a name given, the message speaks of player 0, which shows the default index.
  EXPECT_EQ(MessageOf([] { Run(qxl_Script_input_profile_export, {CValue("x")}); }),
            Error("Profile \"x\" doesn't exist for player 0"));

  // The defaults: compact text, one member per basic verb with three entries.
  const CValue text = Run(qxl_Script_input_profile_export, {CValue("keyboard_and_mouse")});
  ASSERT_EQ(text.Kind(), VALUE_STRING);
  const CValue structure = ProfileExport("keyboard_and_mouse");
  ASSERT_TRUE(CallBuiltin("is_struct", {structure}).Bool());
  EXPECT_EQ(InputText(text), InputText(CallBuiltin("json_stringify", {structure})));
  const CValue parsed = Parse(InputText(text));
  // The count catches an extra member, which the loop over the known verbs would not notice.
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {parsed}).Real(), 3);
  for (const char* verb : kInputProfileVerbs) EXPECT_EQ(InputMember(parsed, verb).Length(), 3) << verb;

  // Prettify: sorted and indented, and it imports as the plain text does.
  const std::string pretty =
      InputText(Run(qxl_Script_input_profile_export, {CValue("keyboard_and_mouse"), CValue(), CValue(), CValue(true)}));
  // rfind with position 0 can match at the very start and nowhere else, which makes this a prefix
  // test.
  EXPECT_EQ(pretty.rfind("{\n    \"fire\" : [\n        {\n", 0), 0u) << pretty;
  // With "fire" already fixed as the first member, this one comparison settles the whole order:
  // fire, menu, up.
  EXPECT_LT(pretty.find("\"menu\" : ["), pretty.find("\"up\" : ["));
  // Both imports go to new names, so the profile they are measured against stays untouched.
  Run(qxl_Script_input_profile_import, {CValue(pretty.c_str()), CValue("from_pretty")});
  Run(qxl_Script_input_profile_import, {text, CValue("from_plain")});
  EXPECT_EQ(Canonical(ProfileExport("from_pretty")), Canonical(structure));
  EXPECT_EQ(Canonical(ProfileExport("from_plain")), Canonical(structure));
}

// First a good import for player 3, then six refused ones for player 0. A refusal must neither
// change the existing profile nor leave a new one behind.
TEST_F(SettingsExportTest, ProfileImportCreatesTheProfileOrRefusesWhole) {
  // Gives player 3 a current profile, so the check below can show that importing another one does
  // not switch to it.
  Run(qxl_Script_input_profile_set, {CValue("keyboard_and_mouse"), CValue(3)});
  // The data comes from player 0 and goes to player 3: a profile's export is not bound to the
  // player it was taken from.
  Run(qxl_Script_input_profile_import, {ProfileExport("gamepad"), CValue("copied"), CValue(3)});
  EXPECT_TRUE(Run(qxl_Script_input_profile_exists, {CValue("copied"), CValue(3)}).Bool());
  EXPECT_EQ(InputText(Run(qxl_Script_input_profile_get, {CValue(3)})), "keyboard_and_mouse");
  EXPECT_EQ(Canonical(ProfileExport("copied", 3)), Canonical(ProfileExport("gamepad")));

  // Taken once before the loop, so damage done by one case would also show in those after it.
  const std::string before = Canonical(ProfileExport("keyboard_and_mouse"));
  // "5" is valid JSON but no struct, and the message names the type of the argument (string), not
  // of the parsed value. The counts 2 and 4 lie on either side of the required 3. The "fresh" row
  // shows that the verbs are checked before a profile is left behind.
  const struct {
    const char* data;
    const char* name;
    std::string error;
  } cases[] = {
      {"5", "keyboard_and_mouse", "Input must be valid JSON (typeof=string)"},
      {R"({"up":[{},{},{}],"menu":[{},{},{}]})", "keyboard_and_mouse", "Player 0 data is missing verb \"fire\""},
      {R"({"up":[{},{},{}],"fire":[{},{}],"menu":[{},{},{}]})", "keyboard_and_mouse",
       "JSON malformed, player 0 verb \"fire\" should have 3 alternate bindings, but it had 2"},
      {R"({"up":[{},{},{}],"fire":[{},{},{},{}],"menu":[{},{},{}]})", "keyboard_and_mouse",
       "JSON malformed, player 0 verb \"fire\" should have 3 alternate bindings, but it had 4"},
      {R"({"up":[{},{},{}],"fire":[{},{},{}],"menu":[{},{},{}]})", "", "Profile name cannot be an empty string"},
      {R"({"up":[{},{},{}],"menu":[{},{},{}]})", "fresh", "Player 0 data is missing verb \"fire\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(MessageOf([&] {
                Run(qxl_Script_input_profile_import, {CValue(c.data), CValue(c.name)});
              }),
              Error(c.error));
    EXPECT_EQ(Canonical(ProfileExport("keyboard_and_mouse")), before);
    // keyboard_and_mouse existed beforehand and is exempt. For the other names, "" and "fresh",
    // existing after the refusal is a failure.
    EXPECT_FALSE(Run(qxl_Script_input_profile_exists, {CValue(c.name)}).Bool() &&
                 std::string(c.name) != "keyboard_and_mouse");
  }
}

// Verification really imports the data over the named profile and then puts the backup back, on
// success as well as on failure. The content therefore ends up equal while the binding records are
// new objects.
TEST_F(SettingsExportTest, ProfileVerifyReimportsItsBackup) {
  const CValue own = Run(qxl_Script_input_profile_export, {CValue("keyboard_and_mouse")});
  const std::string before = Canonical(ProfileExport("keyboard_and_mouse"));
  // The record from before the first verification, kept for the pointer comparison in the loop.
  const CValue record = Slot(0, "keyboard_and_mouse", "up", 0);
  const std::string opener = "Input: input_profile_verify() failed with the following error: ";
  const struct {
    const char* what;
    CValue data;
    bool valid;
  } cases[] = {
      {"its own export", own, true},
      {"malformed", CValue(R"({"up":[{},{},{}],"fire":[{}],"menu":[{},{},{}]})"), false},
      {"not JSON", CValue("{\"up\":"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CValue result;
    const std::string trace = Traced([&] {
      result = Run(qxl_Script_input_profile_verify, {c.data, CValue("keyboard_and_mouse")});
    });
    // The kind is checked apart from the truth value, because another kind of result could also
    // read as true or false.
    EXPECT_EQ(result.Kind(), VALUE_BOOL);
    EXPECT_EQ(result.Bool(), c.valid);
    // A failure prints one opener line and a success prints none, so the trace agrees with the
    // result.
    EXPECT_EQ(LinesStartingWith(trace, opener), c.valid ? 0 : 1) << trace;
    EXPECT_EQ(Canonical(ProfileExport("keyboard_and_mouse")), before);
    // Imported again from the backup: new records.
    EXPECT_NE(Slot(0, "keyboard_and_mouse", "up", 0).Obj(), record.Obj());
  }
  // Only the test import is guarded: a missing profile raises from the backup.
  EXPECT_EQ(MessageOf([&] {
              // The data is a valid export, so the missing profile is the one thing that can raise
              // here.
              Run(qxl_Script_input_profile_verify, {own, CValue("nope")});
            }),
            Error("Profile \"nope\" doesn't exist for player 0"));
}

TEST_F(SettingsExportTest, ProfileCopyChecksBothIndicesFirst) {
  // Player 2 has no "mine" yet; the copy creates it.
  Run(qxl_Script_input_profile_copy, {CValue(0), CValue("keyboard_and_mouse"), CValue(2), CValue("mine")});
  EXPECT_EQ(Canonical(ProfileExport("mine", 2)), Canonical(ProfileExport("keyboard_and_mouse")));
  // Equal content in separate objects: a later change to one player's record does not reach the
  // other's.
  EXPECT_NE(Slot(2, "mine", "up", 0).Obj(), Slot(0, "keyboard_and_mouse", "up", 0).Obj());
  // Copying a profile to a player does not make it that player's current one.
  EXPECT_TRUE(Run(qxl_Script_input_profile_get, {CValue(2)}).IsUndefined());
  // Onto itself: the bindings are replaced by imports of its own export.
  const std::string before = Canonical(ProfileExport("keyboard_and_mouse"));
  // Content alone cannot show that a copy onto itself did anything, so the old record is kept to
  // compare pointers.
  const CValue record = Slot(0, "keyboard_and_mouse", "up", 0);
  Run(qxl_Script_input_profile_copy,
      {CValue(0), CValue("keyboard_and_mouse"), CValue(0), CValue("keyboard_and_mouse")});
  EXPECT_EQ(Canonical(ProfileExport("keyboard_and_mouse")), before);
  EXPECT_NE(Slot(0, "keyboard_and_mouse", "up", 0).Obj(), record.Obj());

  // Shared tail of the two "too large" messages. With 4 players the valid indices are 0 to 3, so
  // the cases use -1 and 4, the nearest values outside.
  const std::string more = " must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players";
  // The source profile is missing in every case: an export before the checks would say so.
  const struct {
    CValue source, destination;
    std::string error;
  } cases[] = {
      {CValue(0), CValue(4), "Destination player index too large (4" + more},
      {CValue(-1), CValue(0), "Invalid source player index provided (-1)"},
      {CValue(4), CValue(0), "Source player index too large (4" + more},
      {CValue(0), CValue(-1), "Invalid destination player index provided (-1)"},
      {CValue(0), CValue(1), "Profile \"nope\" doesn't exist for player 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(MessageOf([&] {
                Run(qxl_Script_input_profile_copy, {c.source, CValue("nope"), c.destination, CValue("target")});
              }),
              Error(c.error));
    // In the last case both indices pass and the export fails; this shows that no empty target was
    // created for player 1 before that.
    EXPECT_FALSE(Run(qxl_Script_input_profile_exists, {CValue("target"), CValue(1)}).Bool());
  }
}

// ---- the settings document ------------------------------------------------------

TEST_F(SettingsExportTest, SystemExportInItsThreeForms) {
  // Moves the settings off their defaults, so the values checked below (true, two verbs, 2.5)
  // cannot come from an untouched state.
  Change();
  const CValue structure = Run(qxl_Script_input_system_export, {CValue(false)});
  const CValue players = InputMember(structure, "__players");
  ASSERT_EQ(players.Length(), 4);
  for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(CallBuiltin("is_struct", {InputMember(players[p], "__profiles")}).Bool());
  const CValue accessibility = InputMember(structure, "__accessibility");
  EXPECT_TRUE(InputMember(accessibility, "__momentary_state").Bool());
  // The state keeps cooldown verbs as struct members, but the document lists them in an array;
  // fire and menu make 2.
  EXPECT_EQ(InputMember(accessibility, "__cooldown_verbs").Length(), 2);
  EXPECT_EQ(InputMember(InputMember(structure, "__mouse"), "__sensitivity").Real(), 2.5);

  const CValue plain = Run(qxl_Script_input_system_export);
  ASSERT_EQ(plain.Kind(), VALUE_STRING);
  // The default text form is the engine's own JSON of the struct form, byte for byte.
  EXPECT_EQ(InputText(plain), InputText(CallBuiltin("json_stringify", {structure})));

  const std::string pretty = InputText(Run(qxl_Script_input_system_export, {CValue(true), CValue(true)}));
  // Sorting puts __accessibility before __mouse and __players, and inside it __cooldown_state
  // comes first.
  EXPECT_EQ(pretty.rfind("{\n    \"__accessibility\" : {\n        \"__cooldown_state\" : true,\n", 0), 0u) << pretty;
  const size_t mouse = pretty.find("\n    \"__mouse\" : {\n        \"__capture\" : true,\n");
  const size_t last = pretty.find("\n    \"__players\" : [\n");
  EXPECT_NE(mouse, std::string::npos);
  EXPECT_LT(mouse, last);
  // A newline, exactly four spaces and a quote match top-level members and not deeper ones, so the
  // last match must be __players. This also covers a missing players part: last would then be npos
  // and pass the comparison above, but fail here.
  EXPECT_EQ(pretty.rfind("\n    \""), last);
}

// For each form: export, clear, import, compare, then verify the same data. A pass ends with the
// changed settings back in place, which is what the next pass exports.
TEST_F(SettingsExportTest, SystemRoundTripsInEveryFormRestoreEverything) {
  Change();
  const std::string saved = Everything();
  const struct {
    const char* form;
    CValue text, pretty;
  } forms[] = {{"struct", CValue(false), CValue(false)},
               {"compact text", CValue(true), CValue(false)},
               {"pretty text", CValue(true), CValue(true)}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    const CValue data = Run(qxl_Script_input_system_export, {form.text, form.pretty});
    // Back to the start.
    SetStateField("__toggle_momentary_state", CValue(false));
    SetStateField("__toggle_momentary_dict", CValue::NewStruct());
    SetStateField("__cooldown_state", CValue(false));
    SetStateField("__cooldown_dict", CValue::NewStruct());
    SetStateField("__mouse_capture", CValue(false));
    SetStateField("__mouse_capture_sensitivity", CValue(1));
    // The fields above are put back by hand; the reset is called for the remaining settings, such
    // as profiles and bindings.
    Run(qxl_Script_input_system_reset);
    // Guards the test itself: if clearing changed nothing, an import that did nothing would pass.
    ASSERT_NE(Everything(), saved);

    EXPECT_TRUE(Run(qxl_Script_input_system_import, {data}).IsUndefined());
    EXPECT_EQ(Everything(), saved);
    // The state is also read directly, because a setting dropped by both export and import would
    // still give equal documents.
    EXPECT_TRUE(InputMember(state_, "__toggle_momentary_state").Bool());
    EXPECT_TRUE(InputMember(InputMember(state_, "__toggle_momentary_dict"), "up").Bool());
    EXPECT_TRUE(InputMember(InputMember(state_, "__cooldown_dict"), "menu").Bool());
    EXPECT_TRUE(InputMember(state_, "__mouse_capture").Bool());
    EXPECT_EQ(InputMember(state_, "__mouse_capture_sensitivity").Real(), 2.5);
    EXPECT_TRUE(Run(qxl_Script_input_profile_exists, {CValue("mine"), CValue(1)}).Bool());
    EXPECT_EQ(Field(2, "__vibration_strength").Real(), 0.25);

    CValue valid;
    // Verifying valid data must report true, print no failure and leave the settings as they are.
    const std::string trace = Traced([&] { valid = Run(qxl_Script_input_system_verify, {data}); });
    EXPECT_TRUE(valid.Bool());
    EXPECT_EQ(trace.find("input_system_verify() failed"), std::string::npos) << trace;
    EXPECT_EQ(Everything(), saved);
  }
}

TEST_F(SettingsExportTest, OlderAndMixedDocumentsImport) {
  Change();
  const std::string saved = Everything();
  const CValue current = Run(qxl_Script_input_system_export, {CValue(false)});
  const CValue accessibility = InputMember(current, "__accessibility");
  const CValue mouse = InputMember(current, "__mouse");
  CValue older = CValue::NewStruct();
  // Builds the older part from the current one by dropping the two leading underscores:
  // momentary_state takes the value of __momentary_state.
  for (const char* name : {"momentary_state", "momentary_verbs", "cooldown_state", "cooldown_verbs"})
    CallBuiltin("variable_struct_set",
                {older, CValue(name), InputMember(accessibility, (std::string("__") + name).c_str())});
  CValue olderMouse = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {olderMouse, CValue("capture"), InputMember(mouse, "__capture")});
  CallBuiltin("variable_struct_set", {olderMouse, CValue("sensitivity"), InputMember(mouse, "__sensitivity")});

  // "accessibility", __mouse and "players": each part found on its own.
  CValue mixed = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {mixed, CValue("accessibility"), older});
  CallBuiltin("variable_struct_set", {mixed, CValue("__mouse"), mouse});
  CallBuiltin("variable_struct_set", {mixed, CValue("players"), InputMember(current, "__players")});
  // Moves profiles and bindings away from the saved document, so the import has something to
  // restore.
  Run(qxl_Script_input_system_reset);
  Run(qxl_Script_input_system_import, {mixed});
  // Matching the saved document shows that one part in older form does not stop the others from
  // being read in current form.
  EXPECT_EQ(Everything(), saved);
  // The older parts were given their current names in the caller's document.
  EXPECT_EQ(InputMember(mixed, "__accessibility").Obj(), older.Obj());
  EXPECT_TRUE(InputMember(older, "__momentary_state").Bool());
  EXPECT_EQ(InputMember(mixed, "__players").Length(), 4);

  // Wholly older, as text.
  CValue oldest = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {oldest, CValue("accessibility"), older});
  // Here the mouse part uses the older name too, with members that lack the underscores.
  CallBuiltin("variable_struct_set", {oldest, CValue("mouse"), olderMouse});
  CallBuiltin("variable_struct_set", {oldest, CValue("players"), InputMember(current, "__players")});
  const CValue text = CallBuiltin("json_stringify", {oldest});
  // Switched off by hand, so the import has to turn the capture on again.
  SetStateField("__mouse_capture", CValue(false));
  Run(qxl_Script_input_system_reset);
  Run(qxl_Script_input_system_import, {text});
  EXPECT_EQ(Everything(), saved);
}

TEST_F(SettingsExportTest, RefusedDocumentsLeaveEverySettingAsItWas) {
  Change();
  const std::string saved = Everything();
  const CValue current = Run(qxl_Script_input_system_export, {CValue(false)});
  const std::string valid = InputText(CallBuiltin("json_stringify", {current}));
  // The valid document with one part replaced (a member list, or "" to drop it).
  const auto with = [&](const char* part, const std::string& replacement) {
    // Parsed anew for each case, so an edit for one case does not leak into the next.
    const CValue document = Parse(valid);
    if (replacement.empty()) {
      // An empty replacement removes the member outright, which is a different case from a member
      // with a wrong value.
      CallBuiltin("variable_struct_remove", {document, CValue(part)});
    } else {
      CallBuiltin("variable_struct_set", {document, CValue(part), Parse(replacement)});
    }
    return document;
  };
  CValue threePlayers = Parse(valid);
  // The array is resized in place through its handle, so the document itself now has 3 players.
  CallBuiltin("array_resize", {InputMember(threePlayers, "__players"), CValue(3)});
  CValue brokenPlayer = Parse(valid);
  // Index 2 leaves players 0 and 1 valid. They are imported before the refusal, so the settings
  // stay equal only if that work is undone.
  InputMember(brokenPlayer, "__players")[2] = CValue::NewStruct();
  // Some rows hold more than one flaw, and the expected message shows which check comes first: the
  // older form lacks momentary_verbs and also has 0 players, yet the verbs are reported. "[]" is
  // reported as a string because the argument is text, whereas the number 5 is reported as a
  // number.
  const struct {
    const char* what;
    CValue document;
    std::string error;
  } cases[] = {
      {"empty struct", CValue::NewStruct(), Error("Accessibility settings are corrupted")},
      {"older form without momentary_verbs",
       Parse(R"({"accessibility":{"momentary_state":true,"cooldown_state":false,"cooldown_verbs":[]},)"
             R"("__mouse":{"__capture":false,"__sensitivity":1},"__players":[]})"),
       Error("Momentary toggle verbs are corrupted")},
      {"cooldown verbs not an array",
       with("__accessibility", R"({"__momentary_state":true,"__momentary_verbs":[],"__cooldown_state":true,)"
                               R"("__cooldown_verbs":{}})"),
       Error("Cooldown verbs are corrupted")},
      {"no mouse part", with("__mouse", ""), Error("Mouse settings are corrupted")},
      {"no players part", with("__players", ""), Error("Player settings are corrupted")},
      {"3 players", threePlayers,
       Error("Player settings length mismatch\nFound 3 players in JSON but we are expecting 4 players")},
      {"a player refused after two imported", brokenPlayer, Error("Player 2 profiles are corrupted")},
      {"text of an array", CValue("[]"), Error("Input must be valid JSON (typeof=string)")},
      {"a number", CValue(5), Error("Input must be valid JSON (typeof=number)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_system_import, {c.document}); }), c.error);
    // Compared after each refusal, so a setting changed before the error was raised would show.
    EXPECT_EQ(Everything(), saved);
  }
  // A current-form part without a member is the engine's missing-member error.
  const std::string missing =
      MessageOf([&] { Run(qxl_Script_input_system_import, {with("__accessibility", R"({"__momentary_verbs":[]})")}); });
  // The text comes from the engine and not the library, so just the part naming the member is
  // looked for.
  EXPECT_NE(missing.find("Unable to get variable __momentary_state"), std::string::npos) << missing;
  // The rollback must also cover errors the engine raises, not just the library's own refusals.
  EXPECT_EQ(Everything(), saved);
}

TEST_F(SettingsExportTest, SystemVerifyGivesTheResultOrTheCaughtError) {
  Change();
  const std::string saved = Everything();
  const std::string opener = "Input: input_system_verify() failed with the following error: ";
  CValue result;
  // "{}" is valid JSON without parts, so it passes the parse and fails at the first check,
  // accessibility.
  std::string trace = Traced([&] { result = Run(qxl_Script_input_system_verify, {CValue("{}")}); });
  EXPECT_EQ(result.Kind(), VALUE_BOOL);
  EXPECT_FALSE(result.Bool());
  EXPECT_EQ(LinesStartingWith(trace, opener), 1) << trace;
  EXPECT_EQ(Everything(), saved);

  // With true as second argument the caught error is returned in place of false; the trace line is
  // printed either way.
  trace = Traced([&] { result = Run(qxl_Script_input_system_verify, {CValue("{}"), CValue(true)}); });
  EXPECT_NE(InputText(result).find("Accessibility settings are corrupted"), std::string::npos) << InputText(result);
  EXPECT_EQ(LinesStartingWith(trace, opener), 1) << trace;

  const CValue own = Run(qxl_Script_input_system_export);
  trace = Traced([&] { result = Run(qxl_Script_input_system_verify, {own, CValue(true)}); });
  // In this mode success is undefined, not true, so a caller has to test for undefined instead of
  // for truth.
  EXPECT_TRUE(result.IsUndefined());
  EXPECT_EQ(LinesStartingWith(trace, opener), 0) << trace;
  EXPECT_EQ(Everything(), saved);
}

}  // namespace

}  // namespace settings_export_test
