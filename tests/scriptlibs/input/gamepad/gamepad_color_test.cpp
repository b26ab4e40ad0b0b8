// Light colours and pad-number lights over real players and gamepad
// records: the checks and their order, what reaches the Steam pads, pads
// joining and leaving a player, and the pattern query's fallback record.
#include <cmath>
#include <string>
#include <vector>

#include "scriptlibs/input/players/InputPlayerNames.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_color_test {

// Drives the colour and light-pattern scripts over two pad records, one with a Steam handle and
// one without. SetUp puts the real colour-reset script in the seam and then makes the records; the
// tests join pads to players through the players' own methods. Results are read in two places: the
// colour a player stores, and the light calls the fake Steam extension writes to g_inputCalls.
// Lights() empties that shared log, so each check sees only what was sent since the look before
// it.
class GamepadColorTest : public InputGamepadTest {
 protected:
  void SetUp() override {
    InputGamepadTest::SetUp();
    InputLib_Hooks.gamepadResetColor = &qxl_Script___input_gamepad_reset_color;
    SetState("__using_steamworks", CValue(true));
    // Slot 0 is driven by Steam Input, slot 1 is not.
    Connect(0);
    Connect(1);
    steamPad_ = NewPad(0);
    // Written straight into the record, so the tests don't depend on discovery; 77 is the number
    // each expected light line begins with.
    Set(steamPad_, "__steam_handle", CValue(77));
    Set(NewPad(1), "__steam_handle", CValue());
  }
  CValue Source(int32_t slot) const { return InputMember(state_, "__source_gamepad")[slot]; }
  // Uses the player's add method because joining is itself what sends the colour to a pad; writing
  // the source array directly would skip that.
  void Join(int32_t player, int32_t slot) const { CallOn(Player(player), var___source_add, {Source(slot)}); }
  // The calls that left the library since the last look, lights only.
  static std::vector<std::string> Lights() {
    std::vector<std::string> lights;
    for (const std::string& call : g_inputCalls)
      if (call.rfind("set_led_color", 0) == 0) lights.push_back(call);
    // Drops the calls that were not lights as well, so a second look with nothing sent between
    // gives an empty list.
    g_inputCalls.clear();
    return lights;
  }
  // With no argument the script receives undefined, which stands for player 0.
  static CValue Get(const CValue& player = CValue()) { return Run(qxl_Script_input_color_get, {player}); }
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args) {
    return MessageOf([&] { Run(script, args); });
  }
  // Compares identity, not contents, and two values without an object never count as the same.
  static bool Same(const CValue& a, const CValue& b) { return a.Obj() != nullptr && a.Obj() == b.Obj(); }

  CValue steamPad_;
};

TEST_F(GamepadColorTest, AColourPassesThePlayerCheckThenItsOwnAndReachesThePlayersSteamPads) {
  EXPECT_TRUE(Get().IsUndefined());
  Join(0, 0);
  Join(0, 1);
  // Throws away whatever the two joins sent, so the next look shows the set call alone.
  Lights();

  Run(qxl_Script_input_color_set, {CValue(255)});
  EXPECT_EQ(Get().Real(), 255);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"set_led_color 77 255 0"}))
      << "the pad Steam does not drive is skipped";

  const std::string tooLarge =
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players");
  // 16777216 is one above the largest colour accepted, 16777215, which is set further down. The
  // row with "red" and player 4 has both arguments wrong and gets the player message, which proves
  // the player check runs first.
  const struct {
    CValue colour;
    CValue player;
    std::string message;
  } refused[] = {
      {CValue(16777216), CValue(), Error("Invalid color value 16777216")},
      {CValue(-1), CValue(0), Error("Invalid color value -1")},
      {CValue("red"), CValue(), Error("Invalid color value red")},
      {CValue(std::nan("")), CValue(), Error("Invalid color value " + InputText(CValue(std::nan(""))))},
      {CValue(255), CValue(4), tooLarge},
      {CValue("red"), CValue(4), tooLarge},
      {CValue(255), CValue(-1), Error("Invalid player index provided (-1)")},
  };
  // A refused call must leave 255 stored and send nothing, so both checks have to come before any
  // write.
  for (const auto& c : refused) {
    EXPECT_EQ(ErrorOf(qxl_Script_input_color_set, {c.colour, c.player}), c.message) << InputText(c.colour);
    EXPECT_EQ(Get().Real(), 255);
    EXPECT_TRUE(Lights().empty());
  }
  EXPECT_EQ(ErrorOf(qxl_Script_input_color_get, {CValue(4)}), tooLarge);

  // The highest player index with the highest colour. Player 3 has no pad, so no light line is
  // added to the one expected after the reset.
  Run(qxl_Script_input_color_set, {CValue(16777215), CValue(3)});
  EXPECT_EQ(Get(CValue(3)).Real(), 16777215);
  EXPECT_EQ(Get().Real(), 255) << "player 3's colour is its own";

  // Resetting stores undefined rather than a colour. The light line then ends in 1 with colour 0,
  // where a set colour ends in 0.
  Run(qxl_Script_input_color_reset);
  EXPECT_TRUE(Get().IsUndefined());
  EXPECT_EQ(Lights(), (std::vector<std::string>{"set_led_color 77 0 1"})) << "the device's own colour";
}

TEST_F(GamepadColorTest, APadTakesThePlayersColourWhenItJoinsAndItsOwnWhenItLeaves) {
  Run(qxl_Script_input_color_set, {CValue(65280), CValue(1)});
  EXPECT_TRUE(Lights().empty()) << "a player without pads only remembers it";
  Join(1, 0);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"set_led_color 77 65280 0"}));

  CallOn(Player(1), var___source_remove, {Source(0)});
  EXPECT_EQ(Lights(), (std::vector<std::string>{"set_led_color 77 0 1"}));
  EXPECT_EQ(Get(CValue(1)).Real(), 65280) << "the player keeps its colour";
  // Joins again so that clearing all sources can be tested as a second way of leaving; the look
  // after it discards the colour line from this join.
  Join(1, 0);
  Lights();
  CallOn(Player(1), var___sources_clear);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"set_led_color 77 0 1"}));

  // No record, no call: below 0, an empty slot, beyond the slots.
  for (const double slot : {-1.0, 5.0, 12.0, std::nan("")}) {
    // NaN is tried too: it is neither below 0 nor past the end, so a plain range comparison could
    // miss it.
    Run(qxl_Script___input_gamepad_reset_color, {CValue(slot)});
    EXPECT_TRUE(Lights().empty()) << slot;
  }
}

TEST_F(GamepadColorTest, ThePatternQueryGivesAPadsOwnRecordOrOneSharedFallback) {
  const CValue fallback = Run(qxl_Script_input_led_pattern_get);
  EXPECT_EQ(InputMember(fallback, "__value").Real(), 0);
  EXPECT_EQ(InputMember(fallback, "__pattern").Length(), 0);
  EXPECT_EQ(InputMember(fallback, "__pattern").Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(InputText(InputMember(fallback, "__layout")), "unknown");
  // No index, undefined, below 0, one past the slots, an empty slot, a pad without lights.
  for (const CValue& slot : {CValue(), CValue(-1), CValue(12), CValue(5), CValue(1), CValue("0")})
    EXPECT_TRUE(Same(Run(qxl_Script_input_led_pattern_get, {slot}), fallback)) << InputText(slot);
  // A new record with its own empty array would pass the content checks above; comparing the array
  // pointers shows that nothing is built per call.
  EXPECT_EQ(InputMember(Run(qxl_Script_input_led_pattern_get, {CValue(-1)}), "__pattern").v.arr,
            InputMember(fallback, "__pattern").v.arr)
      << "the same array too";

  Set(steamPad_, "__simple_type", CValue("ps5"));
  // The type has to be set first, as this method builds the pattern record for the pad that the
  // query then hands out.
  CallOn(steamPad_, pad___led_set);
  const CValue own = InputMember(steamPad_, "__led_pattern");
  ASSERT_TRUE(CallBuiltin("is_struct", {own}).Bool());
  EXPECT_TRUE(Same(Run(qxl_Script_input_led_pattern_get, {CValue(0)}), own));
  EXPECT_TRUE(Same(Run(qxl_Script_input_led_pattern_get, {CValue(0.5)}), own)) << "the whole part picks the slot";
}

}  // namespace gamepad_color_test
