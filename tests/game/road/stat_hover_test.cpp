// The resource read-outs' hover boxes and the gas meter's blink in the road
// test world: edges, the panels' slide, and the blink's period.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/road/step/CarMenuNames.h"
#include "tests/game/road/road_world.h"

namespace stat_hover_test {

using road_kit::Obj;

// Moves the pointer over the road screen's resource panels for 40 frames and checks which hover
// flag and tooltip respond, and on which frames the gas highlight changes. The before hook places
// the pointer and the slide for a frame, the road step runs, and the after hook reads the results
// back from the controller. Expectations are compared once the run is over, on vectors the hooks
// filled, so a failure shows the whole sequence.
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(f.Of(Road(f), b).Get(), NAN); }

// Logs arguments 2 and 4 in place of showing a tooltip. Text that is null becomes "?", because a
// std::string must not be built from a null pointer.
QXL_SCRIPT(stat_hover_tooltip_stand_in) {
  if (g_statsWorld != nullptr) {
    g_statsWorld->calls.push_back(std::string("tip(") + (f.Arg(2).Text() ? f.Arg(2).Text() : "?") + ", " +
                                  (f.Arg(4).Text() ? f.Arg(4).Text() : "?") + ")");
  }
}

TEST(StatHoverBoxes, EdgesSlideAndGasBlink) {
  StatsWorld w;
  w.frames = 40;
  w.scene = [](const CScriptFrame&) {
    ::Global(cmc_scr_tooltip_show) = CValue::Method(&qxl_Script_stat_hover_tooltip_stand_in, nullptr);
  };
  // Each title is set to its own key, so the title argument in the log tells which resource the
  // tooltip belongs to.
  w.scene2 = [](const CScriptFrame& f) {
    f.Of(Road(f), rc_gas_meter_hl) = CValue(true);
    for (const char* k : {"energy", "money", "durability", "gas"}) {
      f.Call(rfn_variable_instance_set, {Road(f), CValue((std::string("hover_title_") + k).c_str()), CValue(k)});
    }
  };
  // Pointer by frame, relative to a panel (left or right), with the panels' slide.
  struct Case {
    int frame;
    bool left;
    // Offsets from the panel's unslid position: with slide 100, y 104 hits what y 4 hits with
    // slide 0.
    double x, y, slide;
    const char* hovered;  // energy, money, durability, gas or none
  } cases[] = {
      {2, true, 4, 4, 0, "energy"}, {3, true, 69, 4, 0, "none"},       {4, true, 4, 21, 0, "none"},
      {5, true, 3, 40, 0, "money"}, {6, false, 4, 5, 0, "durability"}, {7, false, 67, 56, 0, "gas"},
      {8, true, 4, 4, 100, "none"}, {9, true, 4, 104, 100, "energy"},
  };
  std::vector<std::string> got, want;
  std::vector<int> flips;
  double alpha = 0, slideSeen = -1;
  w.before = [&](const CScriptFrame& f, int n) {
    ::Global(rc_MX) = CValue(-100);
    ::Global(rc_MY) = CValue(-100);
    // Pointer and slide are reset before the cases are looked up, so one case cannot leak into a
    // later frame.
    road_kit::Write(f, "obj_stats_controller", cmv_bottom_ui_y_extra, CValue(0));
    for (const Case& c : cases) {
      if (c.frame != n) continue;
      road_kit::Write(f, "obj_stats_controller", cmv_bottom_ui_y_extra, CValue(c.slide));
      ::Global(rc_MX) = CValue(Num(f, c.left ? rc_ui_chunk_left_x : rc_ui_chunk_right_x) + c.x);
      ::Global(rc_MY) = CValue(Num(f, c.left ? rc_ui_chunk_left_y : rc_ui_chunk_right_y) + c.y);
    }
    if (n == 30) f.Of(Road(f), rc_gas_meter_hl) = CValue(false);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 9) slideSeen = road_kit::Num(road_kit::Read(f, "obj_stats_controller", cmv_bottom_ui_y_extra));
    for (const Case& c : cases) {
      if (c.frame != n) continue;
      // A later flag overwrites an earlier one, so gas wins if several are set.
      std::string h = "none";
      if (f.Of(Road(f), rc_energy_hovered).Get().Bool()) h = "energy";
      if (f.Of(Road(f), rc_money_hovered).Get().Bool()) h = "money";
      if (f.Of(Road(f), rc_durability_hovered).Get().Bool()) h = "durability";
      if (f.Of(Road(f), rc_gas_hovered).Get().Bool()) h = "gas";
      got.push_back(std::to_string(n) + " " + h);
      want.push_back(std::to_string(n) + " " + c.hovered);
    }
    // Compared with the frame before, starting from 0. A NaN would count as a flip on every frame,
    // since it never equals itself.
    const double a = Num(f, rc_gas_meter_hl_alpha);
    if (a != alpha) flips.push_back(n);
    alpha = a;
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(slideSeen, 100);
  EXPECT_EQ(got, want);
  // One call per hovering frame (2, 5, 6, 7 and 9); the "none" frames add nothing.
  EXPECT_EQ(StatsWorld_Calls(w, "tip"),
            (std::vector<std::string>{"tip(energy, normal)", "tip(money, normal)", "tip(durability, normal)",
                                      "tip(gas, normal)", "tip(energy, normal)"}));
  // Flips every 12 frames: a 24-frame period; switched off at 30, it keeps its value.
  EXPECT_EQ(flips, (std::vector<int>{13, 25}));
  // The highlight goes on at 13 and off at 25. The next flip would fall on 37, but the switch at
  // 30 comes first.
  EXPECT_EQ(alpha, 0);
}

}  // namespace stat_hover_test
