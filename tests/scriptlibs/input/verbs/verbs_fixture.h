// The library started with its real players and verb states: the fake
// default profiles declare the fixture's basic verbs (four unless a suite
// names others) and one chord for every player, and Frame() plays what the
// players' tick does in one frame (clear every verb, write this frame's
// values, tick the basic verbs, then the chords, evaluating those that have
// a chord state), so tests run the verb state over frames.
// Invariant: each test starts at library time 0 with every verb at rest,
// and leaves the seam and the room hooks as it found them.
#pragma once

#include <string>
#include <vector>

#include "scriptlibs/input/verbs/InputVerbs.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

// The verbs every player has: basic ones, in declaration order, and the chord.
inline const std::vector<const char*> kInputTestVerbs = {"accept", "cancel", "left", "right"};
inline constexpr const char* kInputTestChord = "both";

// What the sources give one verb in one frame.
struct VerbInput {
  const char* verb;
  CValue value;
  bool analogue = false;
  double min = 0;  // the binding's thresholds
  double max = 1;
};

class InputVerbsTest : public InputPlayersTest {
 protected:
  void SetUp() override;
  // The basic verbs the fake default profiles declare, in order.
  virtual std::vector<const char*> BasicVerbs() const { return kInputTestVerbs; }
  // Runs just before the library starts, with the fixture's seam in place.
  virtual void BeforeStart() {}

  // One library frame at the next time: `__cleared` goes back to false, and
  // every player's verbs are cleared, given their inputs and ticked with the
  // player's `__active`; a chord with a chord state is held when its
  // `__evaluate` says so, one without (the fixture's own) takes its input.
  // A value forced with input_verb_set is taken first, as the sources take it.
  void Frame(const std::vector<VerbInput>& inputs = {}, int32_t player = 0);
  // The same frame with one verb's value, for tables of values per frame.
  void Frame(const char* verb, double value) { Frame({{verb, CValue(value)}}); }
  // The library time; the next Frame() runs at time + 1.
  double Time() const;
  void SetTime(double time);

  CValue Verb(const char* name, int32_t player = 0) const;
  // Replaces a verb's state by a new one, as the player makes it.
  void Renew(const char* verb, int32_t player = 0);
  CValue Field(const char* verb, const char* field, int32_t player = 0) const {
    return InputMember(Verb(verb, player), field);
  }
  void SetField(const char* verb, const char* field, const CValue& value, int32_t player = 0) const {
    CallBuiltin("variable_struct_set", {Verb(verb, player), CValue(field), value});
  }
  // The events of a verb state this frame, as words: "press held", "release".
  std::string Events(const char* verb, int32_t player = 0) const;

  // A public script called as compiled code calls it; the text it raises.
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args = {}) {
    return MessageOf([&] { Run(script, std::move(args)); });
  }
  // An array of values.
  static CValue Array(std::vector<CValue> items);
};
