// The garage screen's two faces drawn by the GL device and compared with
// golden pictures: the store face with the workshop lights off (the dark
// background and the 60-pixel band through the workshop shader) and the
// workshop face with the lights on, the slot board and the installed
// pictures in their frames.
#include <gtest/gtest.h>

#include <string>

#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/garage/garage_world.h"
#include "tests/support/golden_image.h"

namespace garage_gl_test {

using garage_world::Make;

QXL_VAR(bg_pos_x);
QXL_VAR(darkness_draw_w);
QXL_VAR(darkness_alpha);
QXL_VAR(blinking_done);
QXL_VAR(upg_slot_alpha);
QXL_VAR(upg_id);
QXL_VAR(mode);

TEST(GarageGl, StoreAndWorkshopFaces_gl) {
  GarageWorld w;
  w.frames = 6;
  w.answers["scr_car_get_width"] = [](const CScriptFrame&) { return CValue(100); };
  w.answers["scr_car_get_height"] = [](const CScriptFrame&) { return CValue(40); };
  w.answers["scr_car_get_y_offset"] = [](const CScriptFrame&) { return CValue(30); };
  CValue garage;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      const CValue stats = garage_world::MakeStats(f, 0);
      Make(f, "obj_upgrade_list");
      garage = Make(f, "obj_garage_ui");
      f.Of(stats, var_upg_id)[0] = f.Call(qxl_Script_scr_upgrade_get_id, {CValue("sport_intake")});
      f.Of(stats, var_upg_id)[5] = f.Call(qxl_Script_scr_upgrade_get_id, {CValue("basic_wheels")});
    }
    if (n == 4) {
      f.Of(garage, var_bg_pos_x) = CValue(0);
      f.Of(garage, var_darkness_draw_w) = CValue(240);
      f.Of(garage, var_darkness_alpha) = CValue(0);
      f.Of(garage, var_blinking_done) = CValue(true);
      for (int i = 0; i < 11; ++i) f.Of(garage, var_upg_slot_alpha)[i] = CValue(1);
    }
  };
  ASSERT_EQ(GarageWorld_Run(w, "tests/game/garage/garage_gl.scenario"), "");
  EXPECT_NE(w.json.find("\"shaders_failing\": []"), std::string::npos) << w.json.substr(0, 400);
  for (const char* name : {"garage_store_gl", "garage_workshop_gl"}) {
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

}  // namespace garage_gl_test
