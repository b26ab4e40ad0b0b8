// What the player sees of the bottom display and the day-change card, on
// the GL device (Mesa's software rasteriser) through the real runner: the
// engine's screen saves against golden images.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/stats/stats_world.h"
#include "tests/support/golden_image.h"

namespace hud_gl_test {

using stats_kit::Obj;

TEST(HudGl, TheBottomDisplayAndTheDayChangeCard) {
  StatsWorld w;
  w.gameRoom = true;
  w.dashboard = false;
  w.real = {"scr_create_day_change_vignette"};
  w.after = [](const CScriptFrame& f, int n) {
    const CValue rc = Obj(f, "obj_road_controller"), s = Obj(f, "obj_stats_controller");
    if (n == 2) {
      f.Of(rc, var_energy_sprite) = Game_ObjectIndex(f, "spr_hud_energy");
      for (const auto& [field, value] : {std::pair{&var_money_abs_spaces, 5},
                                         {&var_money_dec_spaces, 2},
                                         {&var_money_spacing, 8},
                                         {&var_gas_meter_angle, 60},
                                         {&var_gas_meter_hl_amount, 0}}) {
        f.Of(rc, *field) = CValue(value);
      }
      f.Of(s, var_energy) = CValue(6);
      f.Of(s, var_car_health) = CValue(10);
      f.Of(s, var_money_draw) = CValue(75.5);
      f.Call(qxl_Script_scr_rc_calc_money);
      const CValue sound = Obj(f, "obj_sound_controller");
      f.Of(sound, var_audio_buses) = CValue(0);
    }
    if (n == 12) Game_CallByName(f, call_scr_create_day_change_vignette, {CValue("night")});
  };
  // The road controller draws the display in its Draw End, inside an
  // interface block; here the probe's Draw End does the same.
  w.drawEnd = [](const CScriptFrame& f, int n) {
    if (n < 2) return;
    f.Call(qxl_Script_scr_draw_gui_begin);
    QXL_WITH(rc, f, Obj(f, "obj_road_controller")) rc.Call(qxl_Script_scr_draw_ui_bottom);
    f.Call(qxl_Script_scr_draw_gui_end);
  };
  ASSERT_EQ(StatsWorld_RunScenario(w, "tests/game/stats/hud_gl.scenario", nullptr), "");
  for (const char* name : {"hud_bottom_display", "hud_day_change_card"}) {
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

}  // namespace hud_gl_test
