// A drag of an item across the trunk by the engine's scripted mouse rather
// than by setting the pointer: the input controller moves MX/MY (half the
// window pixels), the real click scripts press and let go, and the real
// inventory Step lifts, carries and drops the item frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/frame/FrameNames.h"
#include "game/inventory/InventoryNames.h"
#include "tests/game/inventory/screen_world.h"
#include "tests/game/inventory/step_world.h"

namespace scripted_drag_test {

using screen_world::Inv;
using screen_world::Text;
using step_world::At;
using step_world::Field;

TEST(InventoryScriptedDrag, TheScriptedMouseLiftsCarriesAndDropsAnItem) {
  ScreenWorld w;
  step_world::Answers answers;
  bool prepared = false;
  int frame = 0;
  std::map<int, std::string> seen;
  // With a per-frame hook the world calls `run` in every End Step: set up once
  // only, or the pointer and the hand are reset each frame.
  w.run = [&](const CScriptFrame& f) {
    if (prepared) return;
    prepared = true;
    step_world::Fresh(f, answers);
    screen_world::Make(f, "obj_world_drawer");
    screen_world::Put(f, Inv(f), "pebble", 0, 1);
    w.recording = true;  // the inventory's Draw is not what this checks
  };
  w.draw = [&](const CScriptFrame& f) {
    ++frame;
    seen[frame] = Text(f, Global(var_MX).Get()) + "," + Text(f, Global(var_MY).Get()) + " hover " +
                  Field(f, var_hovering_item) + " held " + Field(f, var_holding_item) + " cell " +
                  Field(f, var_mouse_gridpos_x) + "," + Field(f, var_mouse_gridpos_y) + " at " + At(f, 0);
  };
  ScenarioResult r;
  ASSERT_EQ(ScreenWorld_RunScenario(w, "tests/game/inventory/scripted_drag.scenario", &r), "");
  // A scripted event of frame n is seen by the Step of the frame after it.
  const std::map<int, std::string> expected = {
      {5, "36,65 hover 0 held -1 cell -1,-1 at 0,1"},   // hovered, not lifted
      {10, "36,65 hover -1 held 0 cell 0,1 at 0,1"},    // pressed: in the hand
      {13, "60,95 hover -1 held 0 cell 2,3 at 0,1"},    // carried, the entry stays
      {17, "84,129 hover -1 held 0 cell 3,5 at 0,1"},   // over the free cell
      {21, "84,129 hover -1 held -1 cell 3,5 at 3,5"},  // let go: placed
      {33, "100,97 hover -1 held 0 cell 4,3 at 3,5"},   // lifted again, over a taken cell
      {37, "100,97 hover -1 held -1 cell 3,5 at 3,5"},  // let go: back where it was
  };
  for (const auto& [at, line] : expected) EXPECT_EQ(seen[at], line) << "frame " << at;
}

}  // namespace scripted_drag_test
