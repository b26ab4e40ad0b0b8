// The verbs' fixture: fake default profiles that declare the test verbs on
// every player, and a frame that stands in for the players' tick.
// Invariant: a frame touches verb states only through their own `__clear`
// and `__tick` and the fields the sources write, and chord states only
// through `__evaluate`, in the players' order.
#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/verbs/InputVerbNames.h"

namespace {

// The basic verbs of the running suite, for the fake default profiles.
std::vector<const char*> g_declaredVerbs;

// Keeps the ordered array and the lookup struct in step, as each name is written to both. Nothing
// here filters duplicates: a verb pushed twice would stand twice in the array but once in the
// struct, and Frame, which walks the arrays, would tick it twice.
void Push(const CValue& s, const CVariableBinding& array, const CVariableBinding& dict, const char* verb) {
  CallBuiltin("array_push", {Var(s, array).Get(), CValue(verb)});
  CallBuiltin("variable_struct_set", {Var(s, dict).Get(), CValue(verb), CValue(true)});
}

}  // namespace

// Runs as the library's finalizeDefaultProfiles hook, which SetUp installs, and reads
// g_declaredVerbs, so that list has to be filled before the library starts. The arrays filled here
// are the ones Frame walks later.
QXL_SCRIPT(input_verbs_fake_profiles) {
  const CValue s = InputStateNow(f);
  for (const char* verb : g_declaredVerbs) {
    Push(s, var___basic_verb_array, var___basic_verb_dict, verb);
    Push(s, var___all_verb_array, var___all_verb_dict, verb);
  }
  // The chord goes into the chord and the all lists but not the basic one, so Frame clears it with
  // the rest, takes no forced value for it and ticks it after the basic verbs.
  Push(s, var___chord_verb_array, var___chord_verb_dict, kInputTestChord);
  Push(s, var___all_verb_array, var___all_verb_dict, kInputTestChord);
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = Var(s, var___players)[p];
    // A new struct for each player, so no two players share a "test" profile.
    CallBuiltin("variable_struct_set", {Var(player, var___profiles_dict).Get(), CValue("test"), CValue::NewStruct()});
    for (const char* verb : g_declaredVerbs) InputLib_CallMethod(f, player, var___verb_ensure, {"test", verb});
    InputLib_CallMethod(f, player, var___add_complex_verb, {kInputTestChord, CValue::Int64(1)});
  }
}

// Arguments: the player, the verb name, the verb kind.
QXL_SCRIPT(input_verbs_renew) {
  // The new state replaces whatever the player held under that name. A test that fetched the old
  // state before this call still has the old one in hand and must fetch it again through Verb.
  const CValue state = f.New(qxl_id___input_class_verb_state);
  Var(state, var___player) = f.Arg(0);
  Var(state, var___name) = f.Arg(1);
  Var(state, var___type) = f.Arg(2);
  CallBuiltin("variable_struct_set", {Var(f.Arg(0), var___verb_state_dict).Get(), f.Arg(1), state});
}

void InputVerbsTest::SetUp() {
  InputPlayersTest::SetUp();
  InputLib_Hooks.classVerbState = &qxl_id___input_class_verb_state;
  InputLib_Hooks.verbConsume = &qxl_Script_input_verb_consume;
  InputLib_Hooks.finalizeDefaultProfiles = &qxl_Script_input_verbs_fake_profiles;
  // BasicVerbs is virtual and is asked here, not in a constructor, so a suite's override is the
  // one used. It must come before Start, since the profile hook reads the list.
  g_declaredVerbs = BasicVerbs();
  BeforeStart();
  CConsoleCapture quiet;
  Start();
}

double InputVerbsTest::Time() const { return InputMember(state_, "__frame").Real(); }

void InputVerbsTest::SetTime(double time) { CallBuiltin("variable_struct_set", {state_, CValue("__frame"), time}); }

// Looks the state up afresh on each call, so after Renew the field helpers built on it reach the
// new state.
CValue InputVerbsTest::Verb(const char* name, int32_t player) const {
  return InputMember(InputMember(Player(player), "__verb_state_dict"), name);
}

void InputVerbsTest::Renew(const char* verb, int32_t player) {
  // Kind 1 is also what the fake profiles pass when they add the chord; any other name gets kind
  // 0.
  const bool chord = std::string(verb) == kInputTestChord;
  Run(qxl_Script_input_verbs_renew, {Player(player), CValue(verb), CValue::Int64(chord ? 1 : 0)});
}

// Each player goes through the same steps: clear, forced values, inputs, basic ticks, chords. Only
// `player` receives the inputs; the others are still cleared and ticked, so their verbs move on as
// well.
void InputVerbsTest::Frame(const std::vector<VerbInput>& inputs, int32_t player) {
  SetTime(Time() + 1);
  CallBuiltin("variable_struct_set", {state_, CValue("__cleared"), CValue(false)});
  const CValue basic = InputMember(state_, "__basic_verb_array");
  const CValue chords = InputMember(state_, "__chord_verb_array");
  const CValue every = InputMember(state_, "__all_verb_array");
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue groups = InputMember(Player(p), "__verb_group_state_dict");
    const CValue active = InputMember(Player(p), "__active");
    for (int32_t i = 0; i < every.Length(); ++i) CallOn(Verb(InputText(every[i]).c_str(), p), var___clear);
    for (int32_t i = 0; i < basic.Length(); ++i) {
      const std::string name = InputText(basic[i]);
      const char* verb = name.c_str();
      const CValue forced = Field(verb, "__force_value", p);
      const CValue analogue = Field(verb, "__force_analogue", p);
      // Both fields must be set for a forced value to count; with just one of them the verb is
      // skipped and that field is left as it is.
      if (forced.IsUndefined() || analogue.IsUndefined()) continue;
      for (const char* field : {"__value", "__raw"}) SetField(verb, field, forced, p);
      for (const char* field : {"__analogue", "__raw_analogue"}) SetField(verb, field, analogue, p);
      // Undefined marks the force as taken, so a value forced once serves a single frame.
      for (const char* field : {"__force_value", "__force_analogue"}) SetField(verb, field, CValue(), p);
    }
    // Inputs come after the forced values, so an input for the same verb overwrites the forced
    // one. If `inputs` names a verb twice, the later entry wins.
    if (p == player) {
      for (const VerbInput& in : inputs) {
        for (const char* field : {"__value", "__raw"}) SetField(in.verb, field, in.value, p);
        for (const char* field : {"__analogue", "__raw_analogue"}) SetField(in.verb, field, CValue(in.analogue), p);
        SetField(in.verb, "__min_threshold", CValue(in.min), p);
        SetField(in.verb, "__max_threshold", CValue(in.max), p);
      }
    }
    // The basic verbs are ticked before the chords because a chord's `__evaluate` is handed these
    // same verb states and has to see this frame's result.
    for (int32_t i = 0; i < basic.Length(); ++i)
      CallOn(Verb(InputText(basic[i]).c_str(), p), var___tick, {groups, active});
    for (int32_t i = 0; i < chords.Length(); ++i) {
      const std::string name = InputText(chords[i]);
      const char* chord = name.c_str();
      const CValue state = InputMember(InputMember(Player(p), "__chord_state_dict"), chord);
      // The null check comes first, so `__evaluate` is called only on a chord that has a state.
      // When there is none or it answers false, nothing is written and the chord is ticked with
      // the value it already has.
      if (state.Obj() != nullptr &&
          CallOn(state, var___evaluate, {InputMember(Player(p), "__verb_state_dict")}).Bool()) {
        for (const char* field : {"__value", "__raw"}) SetField(chord, field, CValue(1), p);
      }
      CallOn(Verb(chord, p), var___tick, {groups, active});
    }
  }
}

std::string InputVerbsTest::Events(const char* verb, int32_t player) const {
  // The row order fixes the word order in the result: a verb with `__held` and `__press` set reads
  // "press held", and one with no flag set gives an empty string.
  static const struct {
    const char* field;
    const char* word;
  } kEvents[] = {{"__press", "press"},
                 {"__held", "held"},
                 {"__release", "release"},
                 {"__double_press", "double"},
                 {"__double_held", "double_held"},
                 {"__double_release", "double_release"},
                 {"__long_press", "long"},
                 {"__long_held", "long_held"},
                 {"__long_release", "long_release"},
                 {"__quick_press", "quick"},
                 {"__inactive", "inactive"}};
  std::string out;
  for (const auto& e : kEvents) {
    if (!Field(verb, e.field, player).Bool()) continue;
    if (!out.empty()) out += " ";
    out += e.word;
  }
  return out;
}

CValue InputVerbsTest::Array(std::vector<CValue> items) {
  CValue array = CallBuiltin("array_create", {CValue(int32_t(items.size()))});
  for (size_t i = 0; i < items.size(); ++i) array[int32_t(i)] = items[i];
  return array;
}
