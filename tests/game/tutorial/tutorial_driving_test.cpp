// The driving lessons: the full move-car tutorial's extra dismissals and its
// rush to the end once the car is far; the move-car prompt giving way to the
// car-menu prompt; the prompt's sprite kept from creation while the car-menu
// prompt's text follows the device frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/tutorial/tutorial_world.h"

namespace tutorial_driving_test {

QXL_VAR(dest_pos);
inline CFunctionBinding dt_sprite_get_name{"sprite_get_name"};

struct Case {
  const char* what;
  double destPos;
  std::map<int, std::set<int>> released;
  int goneIn;
  int row20, row34, row35;  // the row current at the end of these frames
};

TEST(TutorialDriving, MoveCarMessagesEndOnReleasedKeysOnlyOnceShownAndAFarCarRushesToTheEnd) {
  // Rows 0-3 take frames 1-4; the first message fades in over 5-34 and a release in 34
  // ends it (the machine moves on in 35); the second fades in over 36-65, the 80-frame
  // wait runs 67-146 and the last row ends the tutorial in 147.
  const Case cases[] = {
      {"A released mid-fade, once shown, and during the wait",
       0,
       {{20, {65}}, {34, {65}}, {65, {68}}, {70, {65}}},
       147,
       4,
       4,
       5},
      {"right arrow released once shown", 0, {{34, {39}}, {65, {37}}}, 147, 4, 4, 5},
      {"the car beyond 600 from the start", 700, {}, 8, -1, -1, -1},
  };
  for (const Case& c : cases) {
    TutorialInput in;
    in.released = c.released;
    StatsWorld w = TutorialWorld(in);
    w.frames = 150;
    CValue t, road;
    int gone = 0;
    int rows[3] = {-1, -1, -1};
    bool prompt = false;
    w.before = [&](const CScriptFrame& f, int n) {
      in.step = n;
      if (n == 1) {
        road = Tut_Make(f, "obj_tut_road");
        f.Of(road, var_dest_pos) = CValue(c.destPos);
        t = Tut_Make(f, "obj_move_car_tutorial");
      }
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (gone == 0 && !Tut_Alive(f, t)) {
        gone = n;
        prompt = Tut_Count(f, "obj_car_menu_tutorial_simplified") == 1;
      }
      if (gone != 0) return;
      const int row = Tut_Get(f, t, "current_step").Int();
      if (n == 20) rows[0] = row;
      if (n == 34) rows[1] = row;
      if (n == 35) rows[2] = row;
    };
    ASSERT_EQ(TutorialWorld_Run(w), "") << c.what;
    EXPECT_EQ(gone, c.goneIn) << c.what;
    EXPECT_TRUE(prompt) << c.what;
    EXPECT_EQ(rows[0], c.row20) << c.what;
    EXPECT_EQ(rows[1], c.row34) << c.what;
    EXPECT_EQ(rows[2], c.row35) << c.what;
  }
}

TEST(TutorialDriving, MoveCarPromptGivesWayToTheCarMenuPromptWhoseTextFollowsTheDevice) {
  TutorialInput in;
  in.gamepad = {1, 12};  // a gamepad at the prompt's creation, and in frame 12 only
  StatsWorld w = TutorialWorld(in);
  w.frames = 14;
  CValue road, prompt;
  std::string sprites, gone;
  w.before = [&](const CScriptFrame& f, int n) {
    in.step = n;
    if (n == 1) {
      road = Tut_Make(f, "obj_tut_road");
      f.Of(road, var_dest_pos) = CValue(0);
      prompt = Tut_Make(f, "obj_move_car_tutorial_simplified");
    }
    if (n == 5) f.Of(road, var_dest_pos) = CValue(500);  // not beyond 500 yet
    if (n == 8) f.Of(road, var_dest_pos) = CValue(501);
    if (n >= 10) w.recording = true;
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // The device is no gamepad any more from frame 2: the prompt keeps its sprite.
    if (n == 7) sprites = Game_TextOf(f.Call(dt_sprite_get_name, {Tut_Get(f, prompt, "sprite")}));
    if (n >= 5 && n <= 8) {
      gone += std::to_string(Tut_Alive(f, prompt)) + std::to_string(Tut_Count(f, "obj_car_menu_tutorial_simplified"));
    }
  };
  std::string texts;
  w.gui = [&](const CScriptFrame&, int n) {
    if (n < 11) return;
    bool mouse = false, pad = false;
    for (const std::string& d : w.draws) {
      mouse = mouse || d.find("Click on car to open CAR MENU") != std::string::npos;
      pad = pad || d.find("Press Y to open CAR MENU") != std::string::npos;
    }
    texts += std::to_string(n) + (pad ? "gp " : mouse ? "mouse " : "none ");
    w.draws.clear();
  };
  ASSERT_EQ(TutorialWorld_Run(w), "");
  EXPECT_EQ(sprites, "spr_move_car_prompt_gp");
  // Alive until the Step that sees 501, which makes the car-menu prompt.
  EXPECT_EQ(gone, "10101001");
  EXPECT_EQ(texts, "11mouse 12gp 13mouse ");
}

}  // namespace tutorial_driving_test
