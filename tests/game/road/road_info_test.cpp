// The road information window in the places test game
// (tests/game/road/places.toml), one run: closing with none open, opening
// from the map's data, closing mid-opening, two windows at once, and what
// an opening window draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/stats/StatsNames.h"
#include "game/road/RoadScripts.h"
#include "tests/game/road/road_world.h"

namespace road_info_test {

using road_kit::Num;
using road_kit::Obj;

constexpr const char* kPlaces = "tests/game/road/places.scenario";

ROAD_VAR(ri_x);
ROAD_VAR(ri_h);
ROAD_VAR(alpha);
ROAD_VAR(bg_parts);
ROAD_VAR(road_name);
ROAD_VAR(dest_name);
ROAD_VAR(gas_cost);
ROAD_VAR(legend_icons);
ROAD_VAR(legend_icon);
ROAD_VAR(icon_start_x);
ROAD_VAR(icon_scrib);
ROAD_VAR(show);
inline CVariableBinding info_icons{"scr_road_info_update_dest_icons"};

// The detail text: 30 px high; its draw is logged with the other draws.
QXL_SCRIPT(road_info_test_height) { f.Return(CValue(30)); }
QXL_SCRIPT(road_info_test_draw) {
  if (g_statsWorld != nullptr && g_statsWorld->recording) {
    g_statsWorld->draws.push_back("detail " + StatsWorld_Number(f.Arg(0).Real()) + " " +
                                  StatsWorld_Number(f.Arg(1).Real()));
  }
}
QXL_SCRIPT(road_info_test_nothing) {}
// Two option icons from x 30 of the panel, and the detail element.
QXL_SCRIPT(road_info_test_icons) {
  f.Self(rc_legend_icons) = CValue(2);
  f.Self(rc_legend_icon)[0] = f.Call(fn_asset_get_index, {CValue("spr_road_temp_default")});
  f.Self(rc_legend_icon)[1] = f.Call(fn_asset_get_index, {CValue("spr_prop_high")});
  f.Self(rc_icon_start_x) = CValue(30);
  const CValue nothing = CValue::Method(&qxl_Script_road_info_test_nothing, nullptr);
  f.Self(rc_icon_scrib) =
      StructOf(f, {"get_height", CValue::Method(&qxl_Script_road_info_test_height, nullptr), "blend", nothing, "wrap",
                   nothing, "draw", CValue::Method(&qxl_Script_road_info_test_draw, nullptr)});
}

void List(const CScriptFrame& f, const CValue& target, const CVariableBinding& b, std::initializer_list<CValue> items) {
  int32_t i = 0;
  for (const CValue& v : items) f.Of(target, b)[i++] = v;
}

TEST(RoadInfoWindow, OpensFromTheMapSlidesAndClosesBehindANewOne) {
  StatsWorld w;
  w.frames = 60;
  w.answers["quill_color_get"] = [](const CScriptFrame&) { return CValue(15724527); };
  w.scene = [](const CScriptFrame&) {
    ::Global(info_icons) = CValue::Method(&qxl_Script_road_info_test_icons, nullptr);
  };
  w.scene2 = [](const CScriptFrame& f) {
    const CValue map = road_kit::Make(f, "obj_map");
    List(f, map, rc_road_name, {CValue("Coast Road"), CValue("Pine Pass")});
    List(f, map, rc_dest_name, {CValue("Harbor"), CValue("Mill Town"), CValue("Dunes")});
    f.Of(map, rc_dest_selected) = CValue(2);
    f.Of(map, rc_show) = CValue(false);
    // With no window open, closing does nothing.
    f.Call(qxl_Script_scr_delete_road_info);
  };
  int k = 0;
  CValue w1, w2, w3;
  struct Seen {
    double x = NAN, alpha = NAN, depth = NAN;
    bool alive = false;
  };
  std::vector<Seen> one, two, three;
  std::string fields;
  std::vector<std::string> draws;
  double drawX = NAN, drawAlpha = NAN;
  auto latest = [](const CScriptFrame& f) {
    const CValue window = Obj(f, "obj_road_info");
    const int n = static_cast<int>(Num(f.Call(fn_instance_number, {window})));
    return n > 0 ? f.Call(fn_instance_find, {window, CValue(n - 1)}) : CValue(-4);
  };
  w.before = [&](const CScriptFrame& f, int) {
    if (!road_kit::Exists(f, "obj_map")) return;
    ++k;
    if (k == 1 || k == 25 || k == 30) {
      f.Call(qxl_Script_scr_create_road_info, {CValue(k == 1 ? 0 : 1)});
      (k == 1 ? w1 : k == 25 ? w2 : w3) = latest(f);
    }
    if (k == 5) f.Call(qxl_Script_scr_delete_road_info);
  };
  w.after = [&](const CScriptFrame& f, int) {
    if (k == 0) return;
    auto look = [&](const CValue& inst, std::vector<Seen>& into) {
      Seen s;
      s.alive = road_kit::IsNumber(inst) && Num(inst, -1) >= 0 && f.Call(fn_instance_exists, {inst}).Bool();
      if (s.alive) {
        s.x = Num(f.Of(inst, rc_ri_x).Get());
        s.alpha = Num(f.Of(inst, rc_alpha).Get());
        s.depth = Num(f.Call(fn_variable_instance_get, {inst, CValue("depth")}));
      }
      into.push_back(s);
    };
    look(w1, one);
    look(w2, two);
    look(w3, three);
    if (k == 30) {
      fields = Game_TextOf(f.Of(w3, rc_road_name).Get()) + " / " + Game_TextOf(f.Of(w3, rc_dest_name).Get()) +
               " / gas " + StatsWorld_Number(Num(f.Of(w3, rc_gas_cost).Get())) + " / h " +
               StatsWorld_Number(Num(f.Of(w3, rc_ri_h).Get())) + " / parts " +
               StatsWorld_Number(Num(f.Of(w3, rc_bg_parts).Get()));
    }
    if (k == 32) draws = w.draws;
    w.draws.clear();
    w.recording = k == 31;
    if (k == 31) {
      drawX = Num(f.Of(w3, rc_ri_x).Get());
      drawAlpha = Num(f.Of(w3, rc_alpha).Get());
    }
  };
  ASSERT_EQ(RoadWorld_Run(w, kPlaces), "");
  ASSERT_GE(one.size(), 50u);
  const double pi = std::acos(-1.0);
  auto ease = [&](double t, double start, double change) { return start + change * (1 - std::cos(pi * t / 16)) / 2; };
  // Opening: four steps of the slide in, then closed mid-way: it jumps open and slides out from there.
  EXPECT_NEAR(one[3].x, ease(4, 480, -100), 1e-9);
  EXPECT_NEAR(one[4].x, ease(1, 380, 100), 1e-9);
  EXPECT_NEAR(one[4].alpha, ease(1, 1, -1), 1e-9);
  EXPECT_EQ(one[4].depth, -13);
  EXPECT_TRUE(one[18].alive);
  EXPECT_FALSE(one[19].alive) << "16 steps after the close";
  EXPECT_EQ(one[3].depth, -14);
  // Opened at 25, open at 40 at (380, full opacity); a new window at 30 sends it away behind the new one.
  EXPECT_EQ(two[29].depth, -13);
  EXPECT_EQ(three[29].depth, -14);
  EXPECT_NEAR(two[29].x, ease(1, 380, 100), 1e-9);
  EXPECT_TRUE(two[43].alive);
  EXPECT_FALSE(two[44].alive);
  EXPECT_TRUE(three[44].alive);
  EXPECT_EQ(three[44].x, 380);
  EXPECT_EQ(three[44].alpha, 1);
  // The second line names the destination chosen on the map; the gas cost of a road without length is 1.
  EXPECT_EQ(fields, "Pine Pass to / Dunes / gas 1 / h 78 / parts 5");
  // Drawn while opening: five slices fading, the title and the detail text, the icons opaque in the menu colour.
  const std::string x = StatsWorld_Number(drawX), a = StatsWorld_Number(drawAlpha);
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back("draw_sprite_ext spr_road_info_part 0 " + x + " " + StatsWorld_Number(135 + 16 * i) +
                       " 1 1 0 16777215 " + a);
  }
  expected.push_back("draw_set_colour 15724527");
  expected.push_back("quill Pine Pass to\n[fnt_debug]Dunes fnt_debug_small c_menu_bg " + StatsWorld_Number(drawX + 50) +
                     " 137");
  expected.push_back("detail " + StatsWorld_Number(drawX + 50) + " 162");
  expected.push_back("draw_sprite_ext spr_road_temp_default 0 " + StatsWorld_Number(drawX + 30) +
                     " 162 1 1 0 1448724 1");
  expected.push_back("draw_sprite_ext spr_prop_high 0 " + StatsWorld_Number(drawX + 47) + " 162 1 1 0 1448724 1");
  expected.push_back("draw_set_alpha 1");
  // In this order among the frame's draws (the window leaving draws its own before them).
  size_t from = 0;
  for (const std::string& line : expected) {
    size_t i = from;
    while (i < draws.size() && draws[i] != line) ++i;
    EXPECT_LT(i, draws.size()) << line << "\n" << ::testing::PrintToString(draws);
    from = i < draws.size() ? i + 1 : from;
  }
}

}  // namespace road_info_test
