// The epilogue on the GL device: the fog shader's pixels of three views.
#include <gtest/gtest.h>

#include "tests/game/ScenarioHarness.h"
#include "tests/game/epilogue/epilogue_world.h"
#include "tests/support/golden_image.h"

namespace epilogue_gl_test {

using namespace epilogue_world;

TEST(EpilogueGl, FirstViewFrontDoorAndFirstLine) {
  EpilogueWorld w;
  w.epilogue = true;
  w.frames = 20;
  w.real = {"scr_draw_text_outline"};  // the line's letters are part of the picture
  w.after = [&](const CScriptFrame& f, int) {
    const CValue e = Builtin(f, "instance_find", {Object(f, "obj_3d_ending"), 0});
    // No opening overlay and no intro: the view stays where the test puts it.
    SetOf(f, e, "things_alpha_fade", CValue(false));
    SetOf(f, e, "things_alpha", CValue(0));
    if (w.frame == 5) {
      // In front of the front door, facing south, the gaze level.
      SetOf(f, e, "player_x", CValue(3));
      SetOf(f, e, "player_y", CValue(4));
      SetOf(f, e, "cam_dir", CValue(270));
      SetOf(f, e, "cam_x", CValue(56));
      SetOf(f, e, "cam_y", CValue(72));
      SetOf(f, e, "cam_target_x", CValue(56));
      SetOf(f, e, "cam_target_y", CValue(88));
      SetOf(f, e, "cam_target_z", CValue(8.5));
      SetOf(f, e, "book_y", CValue(294));
      SetOf(f, e, "draw_arrows", CValue(true));
    }
    if (w.frame == 8) {
      // The door open, the visitor's first line fully shown.
      SetOf(f, GetOf(f, e, "exit_door"), "ii", CValue(5));
      SetOf(f, e, "draw_arrows", CValue(false));
      SetOf(f, e, "dialogue", CValue(true));
      SetOf(f, e, "dialogue_mode", CValue("idle"));
      SetOf(f, e, "dialogue_alpha", CValue(1));
    }
  };
  ASSERT_EQ(EpilogueWorld_Run(w, "tests/game/epilogue/epilogue_gl.scenario"), "");
  for (const char* name : {"epilogue_first_view", "epilogue_front_door", "epilogue_first_line"}) {
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

}  // namespace epilogue_gl_test
