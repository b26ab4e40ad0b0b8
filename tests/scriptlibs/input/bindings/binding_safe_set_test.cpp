// A binding against a player's sources and profiles: validity, the verb
// slots that hold its label, the collision list with verb groups and the
// multidevice ties, the swap of two slots and the safe set that resolves
// one collision. Player 0 works in a fresh profile "test" (every slot
// empty, every kind of binding accepted) over the game's verbs.
#include <functional>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace binding_safe_set_test {

// Gives each test a running game and reads or writes player 0's slots directly, so that the
// outcome of a binding call can be checked without going through another one.
class SafeSetTest : public InputDefaultsTest {
 protected:
  // The order matters: the game must run before a profile can be made for player 0, and "test"
  // must exist before it is chosen as the current profile.
  void SetUp() override {
    InputDefaultsTest::SetUp();
    StartGame();
    Call(qxl_Script_input_profile_create, {CValue("test"), CValue(0)});
    Call(qxl_Script_input_profile_set, {CValue("test"), CValue(0)});
  }
  // Stores the binding itself in player 0's "test" slot.
  void Store(const char* verb, int32_t alternate, const CValue& binding) const {
    // Writes into the profile's array with no collision search, so a test can put the same key in
    // several slots on purpose.
    CallBuiltin("array_set", {InputMember(InputMember(InputMember(Player(0), "__profiles_dict"), "test"), verb),
                              CValue(alternate), binding});
  }
  CValue At(const char* verb, int32_t alternate) const { return Slot(0, "test", verb, alternate); }
  // A list of verb slots as "honk 1,brake 0".
  static std::string Slots(const CValue& list) {
    std::string out;
    for (int32_t i = 0; i < list.Length(); ++i)
      out += (i ? "," : "") + InputText(InputMember(list[i], "__verb")) + " " +
             InputText(InputMember(list[i], "__alternate"));
    return out;
  }
  // The verbs in the order of the basic verb list.
  std::string InVerbOrder(const std::vector<std::pair<const char*, int32_t>>& slots) const {
    // Builds the expected text by walking the library's own verb list and alternates 0 to 2, so
    // tests needn't know the order of the verbs. The form is that of Slots. A verb missing from
    // the list drops out of the result.
    std::string out;
    const std::vector<std::string> verbs = Texts(InputMember(state_, "__basic_verb_array"));
    for (const std::string& verb : verbs)
      for (int32_t a = 0; a < 3; ++a)
        for (const auto& s : slots)
          if (verb == s.first && a == s.second) out += (out.empty() ? "" : ",") + verb + " " + std::to_string(a);
    return out;
  }
  // Leaves out the player, so the search runs on the default one, player 0, in the current
  // profile.
  static CValue Collisions(const char* verb, const CValue& binding) {
    return Call(qxl_Script_input_binding_test_collisions, {CValue(verb), binding});
  }
  // Looks at every verb of player 0, to show that a call which changed no slot left no verb
  // consumed either.
  bool NoneConsumed() const {
    const CValue dict = InputMember(Player(0), "__verb_state_dict");
    for (const std::string& verb : MemberNames(dict))
      if (InputMember(InputMember(dict, verb.c_str()), "__consumed").Bool()) return false;
    return true;
  }
  // Each verb has three slots, so VerbCount() * 3 is the size of a whole profile; tests subtract
  // the slots they filled.
  size_t VerbCount() const { return Texts(InputMember(state_, "__basic_verb_array")).size(); }
  // The capture lives only for this call, so the text holds what run printed and nothing from the
  // setup before it.
  static std::string Traced(const std::function<void()>& run) {
    CConsoleCapture capture;
    run();
    return capture.Text();
  }
};

bool Says(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Validity depends on the player's sources. An undefined binding is simply not valid, whereas any
// other value that isn't a binding raises an error.
TEST_F(SafeSetTest, ABindingIsValidOnlyForASourceThatCanProduceIt) {
  EXPECT_FALSE(Call(qxl_Script_input_binding_is_valid, {CValue()}).Bool());
  // The player index is checked first: undefined alone would answer false, but with player 9 it
  // raises the index error.
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_binding_is_valid, {CValue(), CValue(9)}),
      Error("Player index too large (9 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"));
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_is_valid, {CValue(5)}), Error("Value provided is not a binding"));
  const CValue key = Key(CValue("Q"));
  const CValue pad = PadButton(32769);
  EXPECT_FALSE(Call(qxl_Script_input_binding_is_valid, {key}).Bool());  // no sources
  // The source goes straight into the player's list, and the same key binding turns valid. The pad
  // button stays invalid, as does the key for player 1, who has no sources.
  CallBuiltin("array_push", {InputMember(Player(0), "__source_array"), InputMember(state_, "__source_keyboard")});
  EXPECT_TRUE(Call(qxl_Script_input_binding_is_valid, {key}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_binding_is_valid, {key, CValue()}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_binding_is_valid, {pad}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_binding_is_valid, {key, CValue(1)}).Bool());
}

// The stored keys and the one searched for are separate structs, all made from "Q": a slot is
// found by the label, not by identity.
TEST_F(SafeSetTest, VerbsAreFoundByLabelInVerbOrder) {
  Store("honk", 2, Key(CValue("Q")));
  Store("special", 0, Key(CValue("Q")));
  const CValue found = Call(qxl_Script_input_binding_get_verbs, {Key(CValue("Q"))});
  EXPECT_EQ(Slots(found), InVerbOrder({{"honk", 2}, {"special", 0}}));
  // Each call returns a new array, so a caller may change its result without touching a later one.
  EXPECT_NE(found.v.arr, Call(qxl_Script_input_binding_get_verbs, {Key(CValue("Q"))}).v.arr);
  EXPECT_EQ(Slots(Call(qxl_Script_input_binding_get_verbs, {Key(CValue("Q")), CValue(0), CValue("gamepad")})), "");
  // Every other slot of the fresh profile holds an empty binding.
  EXPECT_EQ(size_t(Call(qxl_Script_input_binding_get_verbs, {Run(qxl_Script_input_binding_empty)}).Length()),
            VerbCount() * 3 - 2);

  // Player 1 has no current profile.
  const std::string traced = Traced([] {
    EXPECT_EQ(Call(qxl_Script_input_binding_get_verbs, {Key(CValue("Q")), CValue(1)}).Length(), 0);
  });
  EXPECT_EQ(traced, "Input: Warning! Cannot get verbs from binding, profile was <undefined>\n");
  // The profile is checked before the value.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_get_verbs, {CValue(5), CValue(0), CValue("nope")}),
            Error("Profile name \"nope\" doesn't exist"));
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_get_verbs, {CValue(5)}), Error("Value provided is not a binding"));
}

TEST_F(SafeSetTest, CollisionsAreSearchedInTheVerbsOwnGroupAndInVerbsWithoutOne) {
  Store("honk", 1, Key(CValue(32)));
  EXPECT_TRUE(Says(Slots(Collisions("special", Key(CValue(32)))), "honk 1"));
  // Only honk 1 is filled, so one slot is subtracted. The slots of "special" itself are counted
  // too: the search doesn't leave out the verb it is asked about.
  EXPECT_EQ(size_t(Collisions("special", Run(qxl_Script_input_binding_empty)).Length()), VerbCount() * 3 - 1);

  // honk and brake in G1, shoot in G2, interact in none.
  const CValue groups = InputMember(state_, "__verb_to_group_dict");
  Put(groups, "honk", CValue("G1"));
  Put(groups, "special", CValue("G1"));
  Put(groups, "shoot", CValue("G2"));
  for (const char* verb : {"honk", "special", "shoot", "action"}) Store(verb, 0, Key(CValue("K")));
  // honk shares G1 with special, and action has no group, so these three are found while shoot in
  // G2 is passed over. A verb without a group is searched against all groups, so action also finds
  // shoot.
  EXPECT_EQ(Slots(Collisions("honk", Key(CValue("K")))), InVerbOrder({{"honk", 0}, {"special", 0}, {"action", 0}}));
  EXPECT_EQ(Slots(Collisions("action", Key(CValue("K")))),
            InVerbOrder({{"honk", 0}, {"special", 0}, {"shoot", 0}, {"action", 0}}));

  // Without a current profile the answer is an empty list and a warning, not an error, so a caller
  // can use the length as it stands.
  const std::string traced = Traced([] {
    EXPECT_EQ(Call(qxl_Script_input_binding_test_collisions, {CValue("honk"), Key(CValue("K")), CValue(1)}).Length(),
              0);
  });
  EXPECT_EQ(traced, "Input: Warning! Cannot test binding collisions, profile was <undefined>\n");
}

TEST_F(SafeSetTest, InMultideviceModeButtonsOfDifferentPadsDoNotCollide) {
  // A negative pad leaves the button untied, with its index undefined, which is not the same as a
  // tie to pad 0.
  const auto tied = [](int32_t pad) {
    const CValue b = PadButton(32769);
    if (pad >= 0) Put(b, "__gamepad_index", CValue(pad));
    return b;
  };
  const struct {
    double mode;
    int32_t stored;
    // Under mode 4 two buttons are kept apart only if both are tied and to different pads, as 0
    // and 1 are. If either is untied they collide, and under mode 2 the ties don't count at all.
    int32_t tested;
    bool collides;
  } cases[] = {{4, 0, 1, false}, {4, 0, 0, true}, {4, -1, 1, true}, {4, 0, -1, true}, {2, 0, 1, true}};
  for (const auto& c : cases) {
    // Every case gets a fresh game and profile; the mode is written afterwards, because SetUp
    // starts the game anew.
    TearDown();
    SetUp();
    Put(state_, "__source_mode", CValue(c.mode));
    Store("shoot", 0, tied(c.stored));
    EXPECT_EQ(Slots(Collisions("shoot", tied(c.tested))) == "shoot 0", c.collides)
        << c.mode << " " << c.stored << " " << c.tested;
  }
}

// Honk holds B and special holds C. Setting B on special finds honk 0, so C moves there and the
// new B takes special 0. Both verbs stay bound and no binding is lost.
TEST_F(SafeSetTest, SafeSetMovesTheTargetsOldBindingToTheCollidingSlot) {
  const CValue b = Key(CValue("B"));
  const CValue c = Key(CValue("C"));
  Store("honk", 0, b);
  Store("special", 0, c);
  const CValue newB = Key(CValue("B"));
  std::string traced = Traced([&] {
    EXPECT_TRUE(Call(qxl_Script_input_binding_set_safe, {CValue("special"), newB}).Bool());
  });
  EXPECT_TRUE(Says(traced, "Input: Collision found in profile=test, verb=honk, alternate=0\n")) << traced;
  EXPECT_FALSE(Says(traced, "More than one"));
  EXPECT_TRUE(Same(At("honk", 0), c));
  EXPECT_TRUE(Same(At("special", 0), newB));

  // Two collisions: the first in verb order is resolved, with a warning.
  Store("honk", 0, b);
  // Special 0 still holds newB from the step above, so B now sits in several slots when action
  // asks for it.
  Store("shoot", 1, Key(CValue("B")));
  traced = Traced([&] { Call(qxl_Script_input_binding_set_safe, {CValue("action"), Key(CValue("B"))}); });
  EXPECT_TRUE(Says(traced, "Warning! More than one binding collision found, resolution may not be desirable"));

  // No collision: stored as given.
  const CValue z = Key(CValue("Z"));
  // The last two arguments are the player and the alternate, so only slot 2 of honk is written.
  EXPECT_TRUE(Call(qxl_Script_input_binding_set_safe, {CValue("honk"), z, CValue(0), CValue(2)}).Bool());
  EXPECT_TRUE(Same(At("honk", 2), z));
}

// A new struct made from the same key counts as the same binding. The call reports success and
// leaves the stored struct in place.
TEST_F(SafeSetTest, TheSameBindingInTheTargetIsLeftAloneAndANonBindingIsIgnored) {
  const CValue q = Key(CValue("Q"));
  Store("honk", 1, q);
  std::string traced;
  traced = Traced([&] {
    EXPECT_TRUE(
        Call(qxl_Script_input_binding_set_safe, {CValue("honk"), Key(CValue("Q")), CValue(0), CValue(1)}).Bool());
  });
  EXPECT_TRUE(Says(traced, ") is the same as existing binding for profile=test, verb=honk, alternate=1\n")) << traced;
  EXPECT_TRUE(Says(traced, "Input: New binding (")) << traced;
  EXPECT_TRUE(Same(At("honk", 1), q));
  // Nothing was changed, so no verb may be left consumed, which could hold back a verb the player
  // is pressing.
  EXPECT_TRUE(NoneConsumed());

  // Here a value that isn't a binding gives a warning and false, whereas input_binding_get_verbs
  // raises an error for it.
  traced = Traced([] { EXPECT_FALSE(Call(qxl_Script_input_binding_set_safe, {CValue("honk"), CValue(5)}).Bool()); });
  EXPECT_EQ(traced, "Input: Warning! Value isn't a binding, ignoring\n");
  // The alternate is checked before the value: with slot 3 the same 5 raises an error instead of
  // the warning.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_set_safe, {CValue("honk"), CValue(5), CValue(0), CValue(3)}),
            Error("\"alternate\" argument too large (3 must be less than 3)\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for "
                  "more alternate binding slots"));
}

TEST_F(SafeSetTest, SwapExchangesTheStoredStructsAndChecksBeforeWriting) {
  const CValue a = Key(CValue("A"));
  const CValue b = PadButton(32770);
  Store("honk", 0, a);
  Store("special", 1, b);
  // Swapping a slot with itself must leave its binding in place.
  Call(qxl_Script_input_binding_swap, {CValue("honk"), CValue(0), CValue("honk"), CValue(0)});
  EXPECT_TRUE(Same(At("honk", 0), a));
  // The slots differ in verb, alternate and kind of binding, so none of these needs to match for a
  // swap.
  Call(qxl_Script_input_binding_swap, {CValue("honk"), CValue(0), CValue("special"), CValue(1)});
  EXPECT_TRUE(Same(At("honk", 0), b));
  EXPECT_TRUE(Same(At("special", 1), a));

  // The first slot is valid and only the second is out of range. Both must be checked before
  // either is written, or honk 0 would be changed by a call that fails; the two checks below show
  // that both slots keep their bindings.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_swap, {CValue("honk"), CValue(0), CValue("special"), CValue(3)}),
            Error("\"alternate\" argument too large (3 must be less than 3)\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for "
                  "more alternate binding slots"));
  EXPECT_TRUE(Same(At("honk", 0), b));
  EXPECT_TRUE(Same(At("special", 1), a));
}

}  // namespace binding_safe_set_test
