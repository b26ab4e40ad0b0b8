// The pause screen with the gamepad: the focus between the mode column and
// a volume row's two buttons, and the reset-tutorials question, which holds
// the screen until the box is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/character_creation/CcNames.h"
#include "tests/game/character_creation/cc_fixture.h"

namespace options_gamepad_test {

using cc_world::Field;
using cc_world::First;
using cc_world::Set;
using cc_world::T;

CFunctionBinding og_instance_destroy{"instance_destroy"};

CValue Options(const CScriptFrame& f) { return First(f, "obj_options"); }

// Opens the screen from room `room`; `at` runs ahead of each options step, from the first.
std::string InOptions(CcWorld& w, int room, std::function<void(const CScriptFrame&, int)> at) {
  cc_fixture::Standard(w);
  w.makeScreen = false;
  w.room = room;
  w.gamepad = true;
  w.after = [](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_open_options);
  };
  w.before = [at](const CScriptFrame& f, int n) {
    if (n >= 3 && cc_world::Exists(f, "obj_options")) at(f, n - 2);
  };
  return CcWorld_Run(w);
}

TEST(OptionsGamepad, VolumeRowFocusLeavesByTheMinusButton) {
  CcWorld w;
  w.frames = 10;
  std::vector<std::string> seen;
  const auto state = [&](const CScriptFrame& f) {
    const CValue o = Options(f);
    seen.push_back(T(Field(f, o, "gp_mode")) + " " + T(Field(f, o, "gp_left_hover")) + " " +
                   T(Field(f, o, "gp_volume_pos")));
  };
  ASSERT_EQ(InOptions(w, 3,
                      [&](const CScriptFrame& f, int n) {
                        const CValue o = Options(f);
                        if (n == 1) {
                          Set(f, o, "option_mode_selected", CValue(1));
                          Set(f, o, "gp_mode", CValue("left"));
                          Set(f, o, "gp_left_hover", CValue(1));
                        }
                        if (n >= 3) state(f);
                        // Into the audio rows, to the plus button, once more (nothing), back, out.
                        if (n >= 2 && n <= 4) w.pressed = {"right"};
                        if (n == 5 || n == 6) w.pressed = {"left"};
                      }),
            "");
  ASSERT_GE(seen.size(), 6u);
  // "right" from the left column enters row 0 and does not move the row focus in that step.
  EXPECT_EQ(seen[0], "right -1 0");
  EXPECT_EQ(seen[1], "right -1 1");
  EXPECT_EQ(seen[2], "right -1 1");
  EXPECT_EQ(seen[3], "right -1 0");
  // Out to the left column, whose focus comes back on the first mode button.
  EXPECT_EQ(seen[4], "left -1 0");
  EXPECT_EQ(seen[5], "left 0 0");
}

TEST(OptionsGamepad, ResetTutorialsWaitsForTheAnswer) {
  CcWorld w;
  w.frames = 9;
  std::vector<std::string> seen;
  ASSERT_EQ(InOptions(w, 4,
                      [&](const CScriptFrame& f, int n) {
                        const CValue o = Options(f);
                        if (n == 1) Set(f, o, "gp_right_hover", CValue(2));
                        if (n == 2) w.pressed = {"accept"};
                        if (n == 3) {
                          seen.push_back(T(Field(f, o, "mode")) + " " + T(Field(f, o, "prompt_mode")));
                          Set(f, First(f, "obj_prompt"), "choice", CValue("yes"));
                          w.pressed = {"pause"};  // the question holds the screen
                        }
                        if (n == 4) {
                          seen.push_back(T(Field(f, First(f, "obj_meta_save_controller"), "reset_tutorials")));
                          f.Call(og_instance_destroy, {First(f, "obj_prompt")});
                        }
                        if (n == 5) seen.push_back(T(Field(f, o, "mode")));
                      }),
            "");
  EXPECT_EQ(seen, (std::vector<std::string>{"prompt reset_tutorials", "1", "normal"}));
  EXPECT_EQ(cc_world::Lines(w.calls, "scr_create_prompt(Reset Tutorials").size(), 1u);
  EXPECT_TRUE(cc_world::Lines(w.calls, "scr_save_settings").empty());
}

}  // namespace options_gamepad_test
