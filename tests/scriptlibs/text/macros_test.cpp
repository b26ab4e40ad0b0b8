// Macros and user typist events, which share their registration rules:
// names taken by colours, effects or the other kind refused with a warning
// (colour first), names and functions of the wrong kind refused with the
// library's error, a replaced function warned about; start-up runs first.
// And the external sound aliases.
#include <string>
#include <vector>

#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/typist/TypistServices.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace macros_test {

// First and Second both hand back the result slot untouched. The tests never need them to do
// anything: they only need two functions whose method values compare unequal, so that a map lookup
// shows which one is stored.
RValue* First(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
RValue* Second(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// audio_exists: sound 3 is the only one.
void AudioExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, RValue_GetReal(&args[0]) == 3);
}

// The literals join into two log lines, each with its own newline. The start-up test compares the
// whole log with this text plus one warning, so a change to either line breaks that test.
const char* const kWelcome =
    "Quill: Welcome to Quill by its authors! This is version 1.0.0, 2023-03-13\n"
    "Quill: Verbose mode is off, set QUILL_VERBOSE to <true> to see more information\n";

namespace {

class MacrosTest : public TextLibTest {
 protected:
  // The base set-up runs first. The real effects initializer goes into its hook after FillHooks,
  // so that it is what the slot holds when start-up runs. Without the effect names, "wave" and
  // "shake" would not be refused.
  void SetUp() override {
    TextLibTest::SetUp();
    FillHooks(&NoOpScript);
    // The effect names come from the parser's maps, made at start-up.
    TextLib_Hooks.effectsMapsInitialize = &qxl_Script___quill_effects_maps_initialize;
    first_ = CValue::Method(&First, nullptr);
    second_ = CValue::Method(&Second, nullptr);
    text_fixture::RootedValue("macros_test_first", first_);
    text_fixture::RootedValue("macros_test_second", second_);
  }
  // Undoes SetUp in reverse: both members go back to undefined before the base fixture is torn
  // down, so this class holds no method value past that point.
  void TearDown() override {
    first_ = CValue();
    second_ = CValue();
    TextLibTest::TearDown();
  }

  // Each call runs the library's getter and returns the map it gives, so a test can look at the
  // registrations without going through the add scripts.
  static CValue Macros() { return Run(qxl_Script___quill_get_macros_map); }
  static CValue Events() { return Run(qxl_Script___quill_get_typewriter_events_map); }
  static bool Has(const CValue& map, const char* name) {
    return CallBuiltin("ds_map_exists", {map, CValue(name)}).Bool();
  }
  // A missing key gives undefined, and the built-in events are stored as undefined too. Find
  // therefore can't tell "not there" from "there without a function"; use Has where that matters.
  static CValue Find(const CValue& map, const char* name) {
    return CallBuiltin("ds_map_find_value", {map, CValue(name)});
  }
  static std::string Text(const CValue& value) { return CallBuiltin("string", {value}).Text(); }
  // Frames a message the way the library raises it. The newline and the single space at the end
  // belong to the text, and ErrorOf results are compared with it exactly.
  static std::string Fatal(const std::string& message) { return "Quill:\n" + message + "\n "; }
  // A script index the script table has.
  static CValue ScriptIndex() {
    // Adds the script's position in the table to the base for script ids. The position is looked
    // up by function, so the value stays right when scripts are added or reordered.
    return CValue(FUNCTION_ID_SCRIPT_BASE + Script_Hooks.indexByFunction(&qxl_Script_quill_add_macro));
  }

  CValue first_, second_;
};

// Neither start-up nor a log clear comes first here, so the add call itself has to trigger
// start-up. The exact log shows the order: both welcome lines, then the warning. That "wave" is
// refused also shows that the effect names were loaded before the name was checked.
TEST_F(MacrosTest, StartUpComesBeforeTheFirstWarning) {
  EXPECT_TRUE(Run(qxl_Script_quill_add_macro, {CValue("wave"), first_}).IsUndefined());
  EXPECT_EQ(Log(),
            std::string(kWelcome) + "Quill: Warning! Macro name \"wave\" has already been defined as an effect\n");
}

TEST_F(MacrosTest, NamesTakenElsewhereAreRefusedColourFirst) {
  Run(qxl_Script___quill_initialize);
  // An event and a macro to collide with.
  Run(qxl_Script_quill_typists_add_event, {CValue("ding"), first_});
  // "greet" is the macro that the event row of the same name collides with below, as "ding" is the
  // event for the macro row.
  Run(qxl_Script_quill_add_macro, {CValue("greet"), first_});
  // A name both a colour and an effect is reported as a colour.
  CallBuiltin("ds_map_set", {Run(qxl_Script___quill_get_effects_map), CValue("c_red"), CValue(1)});
  struct Case {
    ScriptFunction add;
    const char* name;
    const char* warning;  // empty: registered
  };
  // "wave" and "WAVE" are refused but "Wave" is registered, so names are matched by exact spelling
  // and not regardless of case. "Shake" shows the same for events. "pause" and "ding" cover a
  // built-in and a user-made event.
  const Case cases[] = {
      {&qxl_Script_quill_add_macro, "wave", "Macro name \"wave\" has already been defined as an effect"},
      {&qxl_Script_quill_add_macro, "WAVE", "Macro name \"WAVE\" has already been defined as an effect"},
      {&qxl_Script_quill_add_macro, "Wave", ""},
      {&qxl_Script_quill_add_macro, "c_red", "Macro name \"c_red\" has already been defined as a colour"},
      {&qxl_Script_quill_add_macro, "c_dashboard", "Macro name \"c_dashboard\" has already been defined as a colour"},
      {&qxl_Script_quill_add_macro, "pause", "Macro name \"pause\" has already been defined as a typist event"},
      {&qxl_Script_quill_add_macro, "ding", "Macro name \"ding\" has already been defined as a typist event"},
      {&qxl_Script_quill_typists_add_event, "c_red", "Event name \"c_red\" has already been defined as a colour"},
      {&qxl_Script_quill_typists_add_event, "shake", "Event name \"shake\" has already been defined as an effect"},
      {&qxl_Script_quill_typists_add_event, "greet", "Event name \"greet\" has already been defined as a macro"},
      {&qxl_Script_quill_typists_add_event, "Shake", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The add script decides which map is examined: a refused macro must leave the macros map
    // alone, a refused event the events map.
    const bool macro = c.add == &qxl_Script_quill_add_macro;
    const CValue map = macro ? Macros() : Events();
    // Taken before the call, so that a refusal can be checked as "same value as before". For a
    // name the map doesn't have, both lookups give undefined.
    const CValue before = Find(map, c.name);
    log_.Clear();
    // A taken name is only warned about, never raised as an error, so this must hold for refused
    // and registered rows alike.
    EXPECT_EQ(ErrorOf(c.add, {CValue(c.name), second_}), "(no error)");
    if (*c.warning != '\0') {
      EXPECT_EQ(Log(), std::string("Quill: Warning! ") + c.warning + "\n");
      EXPECT_TRUE(Find(map, c.name) == before) << "nothing stored";
    } else {
      EXPECT_EQ(Log(), "");
      EXPECT_TRUE(Find(map, c.name) == second_);
    }
  }
  // The comparison in the loop would also pass if a refused name had been stored with undefined.
  // Has rules that out by asking for the key itself.
  EXPECT_FALSE(Has(Macros(), "c_red"));
  EXPECT_FALSE(Has(Macros(), "wave"));
}

TEST_F(MacrosTest, NamesAndFunctionsOfTheWrongKindAreErrors) {
  Run(qxl_Script___quill_initialize);
  struct Case {
    ScriptFunction add;
    CValue name, function;
    std::string error;
  };
  // Two different checks are met here. Text, int32, bool and undefined fail on their datatype,
  // even Int32(3), which is a number. The plain numbers 123456789 and -1 pass that check and fail
  // only when no script has that index.
  const std::vector<Case> cases = {
      {&qxl_Script_quill_add_macro, CValue(5), first_, "Macro names should be strings.\n(Input to script was \"5\")"},
      {&qxl_Script_quill_typists_add_event, CValue(5), first_,
       "Event names should be strings.\n(Input to script was \"5\")"},
      {&qxl_Script_quill_add_macro, CValue("m"), CValue("f"),
       "Invalid function provided\n(Input datatype was \"string\")"},
      {&qxl_Script_quill_typists_add_event, CValue("e"), CValue::Int32(3),
       "Invalid function provided\n(Input datatype was \"int32\")"},
      {&qxl_Script_quill_add_macro, CValue("m"), CValue(true),
       "Invalid function provided\n(Input datatype was \"bool\")"},
      {&qxl_Script_quill_add_macro, CValue("m"), CValue(),
       "Invalid function provided\n(Input datatype was \"undefined\")"},
      {&qxl_Script_quill_add_macro, CValue("m"), CValue(123456789),
       "Script with asset index 123456789 doesn't exist\n 0"},
      {&qxl_Script_quill_typists_add_event, CValue("e"), CValue(-1), "Script with asset index -1 doesn't exist\n 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorOf(c.add, {c.name, c.function}), Fatal(c.error));
  }
  // Rejected calls must leave no entry behind. The macros map starts empty and the events map
  // starts with its built-in entries, so the sizes show this for every row at once.
  EXPECT_EQ(CallBuiltin("ds_map_size", {Macros()}).Real(), 0);
  EXPECT_EQ(CallBuiltin("ds_map_size", {Events()}).Real(), 5) << "the built-in five only";
}

TEST_F(MacrosTest, AReplacedFunctionIsWarnedAboutAndTheNewOneKept) {
  Run(qxl_Script___quill_initialize);
  // Drops the welcome lines written by start-up, so that the empty log expected below speaks for
  // the add call alone.
  log_.Clear();
  // The built-in events map to undefined: taking one over says nothing.
  Run(qxl_Script_quill_typists_add_event, {CValue("pause"), first_});
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(Find(Events(), "pause") == first_);

  // The warning quotes the replaced function as the string builtin writes it, so the expected text
  // is made the same way and not spelled out.
  const std::string firstText = Text(first_);
  struct Case {
    ScriptFunction add;
    const char* name;
    CValue map;
  };
  // The map handles are fetched once and used through the whole loop, which relies on registration
  // changing the maps in place.
  const Case cases[] = {{&qxl_Script_quill_add_macro, "greet", Macros()},
                        {&qxl_Script_quill_typists_add_event, "ding", Events()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Registers first_ under a free name. The clear after it leaves the next call's output alone
    // in the log, and that warning must name first_, the function being replaced, not second_, the
    // new one.
    Run(c.add, {CValue(c.name), first_});
    log_.Clear();
    Run(c.add, {CValue(c.name), second_});
    // The word is "event" for macros too.
    EXPECT_EQ(Log(), "Quill: Warning! Overwriting event [" + std::string(c.name) + "] tied to \"" + firstText + "\"\n");
    // Unlike a name taken by another kind, an overwrite goes through: the warning is given and the
    // new function is stored.
    EXPECT_TRUE(Find(c.map, c.name) == second_);
    // A script index is named by its script.
    Run(c.add, {CValue(c.name), ScriptIndex()});
    // Storing the index replaced second_ and gave a warning of its own. It is cleared so that only
    // the warning about replacing the index is compared.
    log_.Clear();
    Run(c.add, {CValue(c.name), first_});
    EXPECT_EQ(Log(), "Quill: Warning! Overwriting event [" + std::string(c.name) + "] tied to \"quill_add_macro\"\n");
  }
  // A stored negative number (written behind the library's back) is an invalid script.
  CallBuiltin("ds_map_set", {Macros(), CValue("broken"), CValue(-4)});
  log_.Clear();
  Run(qxl_Script_quill_add_macro, {CValue("broken"), first_});
  EXPECT_EQ(Log(), "Quill: Warning! Overwriting event [broken] tied to <invalid script>\n");
}

TEST_F(MacrosTest, ExternalSoundAliasesAreNeverOverwritten) {
  Swap("audio_exists", &AudioExists);
  EXPECT_FALSE(Run(qxl_Script_quill_external_sound_exists, {CValue("a")}).Bool());
  // Removing an alias that was never added is allowed and raises nothing.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_external_sound_remove, {CValue("a")}), "(no error)");
  Run(qxl_Script_quill_external_sound_add, {CValue(3), CValue("a")});
  EXPECT_TRUE(Run(qxl_Script_quill_external_sound_exists, {CValue("a")}).Bool());
  // Adding the same sound again is refused just like another one. Sound 7 doesn't exist, yet the
  // error is about the alias, so the alias is checked before the sound.
  for (const CValue& sound : {CValue(3), CValue(7)})
    EXPECT_EQ(ErrorOf(qxl_Script_quill_external_sound_add, {sound, CValue("a")}),
              Fatal("External sound alias \"a\" already exists"));
  // "b" is free, so the call gets past the alias check and fails on the sound. The alias must not
  // exist afterwards.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_external_sound_add, {CValue(7), CValue("b")}),
            Fatal("Audio asset 7 could not be found"));
  EXPECT_FALSE(Run(qxl_Script_quill_external_sound_exists, {CValue("b")}).Bool());
  Run(qxl_Script_quill_external_sound_remove, {CValue("a")});
  EXPECT_FALSE(Run(qxl_Script_quill_external_sound_exists, {CValue("a")}).Bool());
  // An alias is taken only while it is in the map: once removed, "a" can be added again.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_external_sound_add, {CValue(3), CValue("a")}), "(no error)");
  const CValue map = Run(qxl_Script___quill_get_external_sound_map);
  EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, CValue("a")}).Real(), 3);
  // One entry in all: the refused "b" left nothing, and adding "a" twice over its removal did not
  // leave two.
  EXPECT_EQ(CallBuiltin("ds_map_size", {map}).Real(), 1);
}

}  // namespace

}  // namespace macros_test
