// What the player sees of the dashboard's display on the GL device (Mesa's
// software rasteriser) through the real runner: the glow shader's green
// pass in an encounter and its orange pass under a road-event card, as the
// engine's screen saves against golden images.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/stats/stats_test_names.h"
#include "tests/game/stats/stats_world.h"
#include "tests/support/golden_image.h"

namespace dashboard_gl_test {

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

TEST(DashboardGl, TheDisplaysGreenAndOrangeGlows) {
  StatsWorld w;
  w.gameRoom = true;
  // The text library draws the display's lines, so the glow has letters to ring.
  w.real = {"quill"};
  w.answers["quill_color_get"] = [](const CScriptFrame&) { return CValue(255); };
  w.before = [](const CScriptFrame& f, int n) {
    if (n == 3) {
      const CValue e = Make(f, "obj_road_event");
      f.Of(e, var_mode) = CValue("passive");
      f.Of(e, var_phase) = CValue("player_phase");
      f.Of(e, var_flee_mode) = CValue(false);
      f.Of(e, var_armor) = CValue(0);
      f.Of(e, var_tween_out) = CValue(false);
      f.Of(stats_kit::Obj(f, "obj_dashboard"), var_display_text) = CValue("Tailgater");
    }
    if (n == 7) {
      const CValue card = Make(f, "obj_road_event_card");
      f.Of(card, var_mode) = CValue("shown");
      f.Of(card, var_title) = CValue("Flat Tyre");
      f.Of(card, var_desc) = CValue("Something goes thump.");
      f.Of(card, var_input_wait_t) = CValue(0);
      f.Of(card, var_input_wait_time) = CValue(60);
    }
  };
  ASSERT_EQ(StatsWorld_RunScenario(w, "tests/game/dashboard/dashboard_gl.scenario", nullptr), "");
  for (const char* name : {"dashboard_glow_green", "dashboard_glow_orange"}) {
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

}  // namespace dashboard_gl_test
