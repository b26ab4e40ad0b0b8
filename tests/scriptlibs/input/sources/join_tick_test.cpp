// One frame of joining over the real system tick: connected players (ghosts
// here, always connected) fall into free lower slots in one frame, the
// slots above the maximum lose their sources, and a leave verb that is no
// basic verb stops every frame.
#include <string>

#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace join_tick_test {

class JoinTickTest : public InputSourcesTest {
 protected:
  void SetUp() override {
    InputSourcesTest::SetUp();
    SetState("__source_mode", CValue(1));
  }
  // The ghost flags of the four slots, as "0101", and each record's own index.
  std::string Ghosts() const {
    std::string out;
    for (int32_t p = 0; p < 4; ++p) {
      out += InputMember(Player(p), "__ghost").Bool() ? "1" : "0";
      EXPECT_EQ(InputMember(Player(p), "__index").Real(), p);
    }
    return out;
  }
  std::string TracedTick() {
    CConsoleCapture capture;
    Tick();
    return capture.Text();
  }
};

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(JoinTickTest, ConnectedPlayersFallIntoFreeSlotsInOneFrameUnlessDropDownIsOff) {
  const struct {
    const char* ghosts;
    const char* after;
    size_t moves;
  } cases[] = {{"1010", "1100", 1}, {"0101", "1100", 3}, {"0001", "1000", 3}};
  for (const auto& c : cases) {
    for (int32_t p = 0; p < 4; ++p) Call(qxl_Script_input_player_ghost_set, {CValue(c.ghosts[p] == '1'), CValue(p)});
    const std::string traced = TracedTick();
    EXPECT_EQ(Ghosts(), c.after) << c.ghosts;
    EXPECT_EQ(Count(traced, "Assignment: Moving player "), c.moves) << traced;
  }
  Call(qxl_Script_input_player_ghost_set, {CValue(false), CValue(-3)});
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(2)});
  const std::string traced = TracedTick();
  EXPECT_TRUE(traced.find("Assignment: Moving player 2 (connected) to 1 (disconnected)") != std::string::npos)
      << traced;
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(4), CValue("cancel"), CValue(), CValue(false)});
  Call(qxl_Script_input_player_ghost_set, {CValue(false), CValue(-3)});
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(3)});
  Tick();
  EXPECT_EQ(Ghosts(), "0001");
}

TEST_F(JoinTickTest, DevicesThatGiveInputJoinTheLowestFreeSlotsInTheSameFrame) {
  PlugPad(3);
  PlugPad(6);
  Press(3);
  Press(6);
  const std::string traced = TracedTick();
  // The detection offers the highest pad slot first.
  EXPECT_EQ(Sources(0) + "|" + Sources(1) + "|" + Sources(2), "gamepad 6|gamepad 3|") << traced;
  EXPECT_TRUE(traced.find("Assignment: Player 0 joined") != std::string::npos) << traced;
  EXPECT_TRUE(traced.find("Assignment: Player 1 joined") != std::string::npos) << traced;
}

TEST_F(JoinTickTest, SlotsAboveTheMaximumLoseTheirSourcesEveryFrame) {
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(2), CValue("cancel"), CValue()});
  for (int32_t frame = 0; frame < 2; ++frame) {
    Hold(2, 5);
    Hold(3, -1);
    Tick();
    EXPECT_EQ(Sources(2) + "|" + Sources(3), "|") << frame;
  }
}

TEST_F(JoinTickTest, ALeaveVerbThatIsNoBasicVerbStopsEveryFrame) {
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(4), CValue("x"), CValue()});
  for (int32_t frame = 0; frame < 2; ++frame) {
    const std::string error = MessageOf([&] { Tick(); });
    EXPECT_TRUE(error.find("Multiplayer leave verb \"x\" doesn't exist\n(You should call input_join_params_set() "
                           "to set the leave verb)") != std::string::npos)
        << error;
  }
}

}  // namespace join_tick_test
