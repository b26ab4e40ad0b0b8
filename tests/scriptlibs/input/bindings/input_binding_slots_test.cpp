// Reading, setting and removing one binding slot: the checks in each
// function's order, who owns the struct a read gives, removal's empty
// binding, and the consumption of every verb after a set.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace input_binding_slots_test {

namespace {

// Checks the get, set and remove functions on a library started with the game's own configuration.
// Results are judged by identity: Slot() fetches the struct a profile really holds, and Same()
// tells it from a copy. The __consumed flags in a player's verb states serve as a second witness,
// since a set that gets past the argument checks consumes the verbs even if the binding is then
// turned down. The chord name added in SetUp() lets the verb checks be tried without declaring a
// real chord.
class BindingSlotsTest : public InputDefaultsTest {
 protected:
  void SetUp() override {
    InputDefaultsTest::SetUp();
    StartGame();
    // A chord verb, as the chord part declares one.
    Put(InputMember(state_, "__chord_verb_dict"), "drift", CValue(true));
  }
  // The arguments are verb, player, alternate and profile, and trailing ones may be left out. The
  // set function takes the binding second, which moves the others back by one.
  static CValue Get(std::vector<CValue> args) { return Call(qxl_Script_input_binding_get, std::move(args)); }
  CValue Verb(int32_t player, const char* verb) const {
    return InputMember(InputMember(Player(player), "__verb_state_dict"), verb);
  }
  // Whether every verb state of the player is consumed.
  bool AllConsumed(int32_t player) const {
    const CValue dict = InputMember(Player(player), "__verb_state_dict");
    const std::vector<std::string> verbs = MemberNames(dict);
    // The count guards against an empty or partial dictionary, for which the loop alone would
    // report success. It must follow the number of basic verbs in the game's configuration.
    if (verbs.size() != 34u) return false;
    for (const std::string& verb : verbs)
      if (!InputMember(InputMember(dict, verb.c_str()), "__consumed").Bool()) return false;
    return true;
  }
  // This is not the opposite of AllConsumed(): when some verbs are consumed and others are not,
  // both return false.
  bool NoneConsumed(int32_t player) const {
    const CValue dict = InputMember(Player(player), "__verb_state_dict");
    for (const std::string& verb : MemberNames(dict))
      if (InputMember(InputMember(dict, verb.c_str()), "__consumed").Bool()) return false;
    return true;
  }
};

TEST_F(BindingSlotsTest, ChecksComeInEachFunctionsOrder) {
  // Three alternates exist, so the legal values are 0 to 2 and 3 is the first one refused.
  const std::string alternateTooLarge = Error(
      "\"alternate\" argument too large (3 must be less than 3)\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for more "
      "alternate binding slots");
  const std::string playerTooLarge =
      Error("Player index too large (5 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players");
  const std::string unknownVerb = Error("Verb \"nope\" not recognised");
  const std::string chord = Error("\"drift\" is a chord verb. Verbs passed to this function must be basic verb");
  const std::string noProfile = Error("Profile name \"road\" doesn't exist");
  const CValue binding = Key(CValue("Q"));
  // Undefined stands for an argument left out, so a later one can be given while this one takes
  // its default.
  const CValue none;
  // Many rows carry several bad arguments at once, and the message shows which check ran first.
  // "nope", 9 and 3 passed to get are all wrong, yet the alternate is reported; a set with a bad
  // player as well reports the player. Reordering the checks in a function breaks these rows.
  const struct {
    const char* what;
    ScriptFunction script;
    std::vector<CValue> args;
    std::string message;
  } cases[] = {
      // get: alternate, verb, profile, then the string index or the player.
      {"get: alternate first",
       &qxl_Script_input_binding_get,
       {CValue("nope"), CValue(9), CValue(3)},
       alternateTooLarge},
      {"get: negative alternate",
       &qxl_Script_input_binding_get,
       {CValue("up"), CValue(0), CValue(-1)},
       Error("Invalid \"alternate\" argument (-1)")},
      {"get: unknown verb", &qxl_Script_input_binding_get, {CValue("nope"), CValue(9)}, unknownVerb},
      {"get: chord verb", &qxl_Script_input_binding_get, {CValue("drift")}, chord},
      {"get: profile", &qxl_Script_input_binding_get, {CValue("up"), CValue(0), none, CValue("road")}, noProfile},
      {"get: default player's profile",
       &qxl_Script_input_binding_get,
       {CValue("up"), CValue("default"), none, CValue("road")},
       noProfile},
      {"get: numeric text",
       &qxl_Script_input_binding_get,
       {CValue("up"), CValue("1")},
       Error("Player \"1\" not supported")},
      {"get: default without a profile",
       &qxl_Script_input_binding_get,
       {CValue("up"), CValue("default")},
       Error("Source must be specified when getting a binding from the default player")},
      {"get: player", &qxl_Script_input_binding_get, {CValue("up"), CValue(5)}, playerTooLarge},
      // set: player, alternate, verb, profile, then the binding.
      {"set: player first",
       &qxl_Script_input_binding_set,
       {CValue("nope"), CValue(5), CValue(5), CValue(3)},
       playerTooLarge},
      {"set: alternate",
       &qxl_Script_input_binding_set,
       {CValue("nope"), CValue(5), CValue(0), CValue(3)},
       alternateTooLarge},
      {"set: unknown verb", &qxl_Script_input_binding_set, {CValue("nope"), CValue(5)}, unknownVerb},
      {"set: chord verb", &qxl_Script_input_binding_set, {CValue("drift"), binding}, chord},
      {"set: profile",
       &qxl_Script_input_binding_set,
       {CValue("up"), CValue(5), CValue(0), CValue(0), CValue("road")},
       noProfile},
      {"set: not a binding",
       &qxl_Script_input_binding_set,
       {CValue("up"), CValue(5)},
       Error("Value provided is not a binding")},
      // remove: player, alternate, profile; no verb check.
      {"remove: player first",
       &qxl_Script_input_binding_remove,
       {CValue("nope"), CValue(5), CValue(3)},
       playerTooLarge},
      {"remove: alternate",
       &qxl_Script_input_binding_remove,
       {CValue("nope"), CValue(0), CValue(3)},
       alternateTooLarge},
      {"remove: profile",
       &qxl_Script_input_binding_remove,
       {CValue("nope"), CValue(0), none, CValue("road")},
       noProfile},
      {"remove: a verb the profile lacks",
       &qxl_Script_input_binding_remove,
       {CValue("nope"), CValue(0), none, CValue("gamepad")},
       "array_set :: argument 0 is not an array"},
  };
  // Kept as the struct itself, so that even an equal replacement in the slot would be noticed.
  const CValue before = Slot(0, "gamepad", "up", 0);
  // The rows share one started library without a reset, which works because a refused call must
  // leave nothing behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.script, c.args), c.message);
    // Refused before the player's method: nothing stored, nothing consumed.
    EXPECT_TRUE(Same(Slot(0, "gamepad", "up", 0), before));
    EXPECT_TRUE(NoneConsumed(0));
  }
}

TEST_F(BindingSlotsTest, ANumberedPlayersReadGivesTheStoredStructTheDefaultPlayersACopy) {
  const CValue stored = Slot(0, "gamepad", "accept", 0);
  const CValue read = Get({CValue("accept"), CValue(0), CValue(0), CValue("gamepad")});
  EXPECT_TRUE(Same(read, stored));
  // An undefined player and alternate both fall back to 0.
  EXPECT_TRUE(Same(Get({CValue("accept"), CValue(), CValue(), CValue("gamepad")}), stored));
  // For a numbered player the read is no snapshot: writing to it rebinds the slot without any
  // check, trace or consumption of verbs.
  Put(read, "__value", CValue(32770));
  EXPECT_EQ(InputMember(Slot(0, "gamepad", "accept", 0), "__value").Real(), 32770);

  const CValue template_ = Slot(-1, "gamepad", "car_left", 1);
  const CValue first = Get({CValue("car_left"), CValue("default"), CValue(1), CValue("gamepad")});
  const CValue second = Get({CValue("car_left"), CValue("default"), CValue(1), CValue("gamepad")});
  EXPECT_FALSE(Same(first, template_));
  // A new copy is made per call, so two readers cannot disturb each other either.
  EXPECT_FALSE(Same(first, second));
  // Identity cannot be used on a copy, so the members are compared one by one.
  for (const char* member : {"__type", "__value", "__axis_negative", "__label"})
    EXPECT_TRUE(InputMember(first, member) == InputMember(template_, member)) << member;
  Put(first, "__value", CValue(1));
  // The write of 1 went to the copy, and the default player's slot keeps its value.
  EXPECT_EQ(InputMember(Slot(-1, "gamepad", "car_left", 1), "__value").Real(), 32775);

  // A player without a current profile reads its fallback profile.
  EXPECT_TRUE(Same(Get({CValue("shoot"), CValue(2)}), Slot(2, "keyboard_and_mouse", "shoot", 0)));
}

TEST_F(BindingSlotsTest, SetStoresTheStructAndRemoveLeavesAnEmptyBinding) {
  const CValue mine = Key(CValue("Q"));
  Call(qxl_Script_input_binding_set, {CValue("honk"), mine, CValue(1), CValue(2), CValue("keyboard_and_mouse")});
  // The slot takes the caller's struct itself, so a later change to mine would change the binding
  // too.
  EXPECT_TRUE(Same(Slot(1, "keyboard_and_mouse", "honk", 2), mine));
  EXPECT_TRUE(Same(Get({CValue("honk"), CValue(1), CValue(2), CValue("keyboard_and_mouse")}), mine));

  Call(qxl_Script_input_binding_remove, {CValue("honk"), CValue(1), CValue(2), CValue("keyboard_and_mouse")});
  const CValue removed = Get({CValue("honk"), CValue(1), CValue(2), CValue("keyboard_and_mouse")});
  // Asserted before the label is read: removal leaves a real binding struct in the slot, not
  // undefined.
  ASSERT_TRUE(Call(qxl_Script_input_value_is_binding, {removed}).Bool());
  EXPECT_FALSE(Same(removed, mine));
  EXPECT_EQ(Label(removed), "empty binding");
  // No verb check: a chord name reaches the player, which has no current profile.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_remove, {CValue("drift"), CValue(1)}), "(no error)");
}

TEST_F(BindingSlotsTest, SetConsumesEveryVerbOfThePlayerEvenWhenRefused) {
  const struct {
    const char* what;
    bool pad;             // a gamepad binding, which the keyboard's profile refuses
    const char* profile;  // null: the current one (the player has none)
    const char* trace;    // null: stored
  } cases[] = {
      {"stored", false, "keyboard_and_mouse", nullptr},
      {"refused", true, "keyboard_and_mouse",
       "Input: Warning! Gamepad binding \"gamepad face east\" not supported for profile \"keyboard_and_mouse\"\n"},
      {"no profile", false, nullptr, "Input: Warning! Cannot set binding, profile was <undefined>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new start the first row would leave the verbs consumed and H in the slot, and the
    // later rows would fail before testing anything.
    TearDown();
    SetUp();
    ASSERT_TRUE(NoneConsumed(0));
    const CValue binding = c.pad ? PadButton(32770) : Key(CValue("H"));
    // An undefined profile asks for the player's current one. Player 0 has none at this point,
    // which leads to the warning in the last row.
    const CValue profile = c.profile != nullptr ? CValue(c.profile) : CValue();
    std::string traced;
    {
      // The capture lives in its own block, so it ends before the checks run.
      CConsoleCapture capture;
      Call(qxl_Script_input_binding_set, {CValue("honk"), binding, CValue(0), CValue(0), profile});
      traced = capture.Text();
    }
    if (c.trace == nullptr) {
      EXPECT_TRUE(Same(Slot(0, "keyboard_and_mouse", "honk", 0), binding));
    } else {
      EXPECT_EQ(traced, c.trace);
      // A refused set leaves the default in place, "space" for this verb.
      EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "honk", 0)), "space");
    }
    // Holds for all three rows: the consumption does not depend on whether the binding was stored.
    EXPECT_TRUE(AllConsumed(0));
    // Only the player named in the call is affected.
    EXPECT_TRUE(NoneConsumed(1));
  }
}

}  // namespace

}  // namespace input_binding_slots_test
