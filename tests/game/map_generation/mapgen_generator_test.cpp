// The generator's whole run on the full map, with the later parts' step
// scripts standing in (the mountain ends, a placement that adds where it is
// asked): the step order and frames, road linking's passes, the special
// places, the bar, the animation, the loading screen's drawing, and the
// hand-over to the game room.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace mapgen_generator_test {

using map_kit::Int;
using map_kit::Num;

std::string T(const CValue& v) { return GenWorld_Text(v); }

TEST(MapGenGeneratorScenario, NineStepsBehindTheLoadingScreen) {
  GenWorld w;
  w.generator = true;
  w.setup = false;
  w.recordDraws = true;
  w.frames = 272;
  w.answers["scr_map_make_mountain_path"] = [](const CScriptFrame& f) {
    for (int c : {19, 21}) {
      f.Call(qxl_Script_scr_map_add_dest,
             {CValue(c * 32 + 8), CValue(11 * 32 + 8), CValue(false), CValue(true), CValue(true)});
    }
    f.Self(mg_special_dest)[5] = CValue(2);
    f.Self(mg_special_dest)[4] = CValue(3);
    return CValue();
  };
  w.answers["scr_map_dest_find_nearest_forward"] = [](const CScriptFrame&) { return CValue(-1); };
  w.answers["scr_map_generate_new_roads_iterative"] = nullptr;
  w.answers["scr_map_generate_random_dests_iterative"] = nullptr;
  w.answers["scr_map_generate_finalize"] = nullptr;
  w.answers["scr_map_add_dest_in_game"] = [](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_map_add_dest, {f.Arg(0), f.Arg(1), CValue(false), CValue(true)});
    return CValue();
  };
  std::map<int, std::string> bar, step, ii;
  std::map<std::string, std::string> got;
  // The last step, seen from the driving-scene set-up it calls.
  w.answers["scr_setup_road_controller"] = [&](const CScriptFrame& f) {
    const CValue gen = map_kit::Obj(f, "obj_map_generator");
    got["last"] = T(f.Of(gen, mg_current_gen_step).Get()) + " " +
                  T(CValue(std::fabs(Num(f.Of(gen, mg_bar_perc).Get()) - 13.2 / 14) < 1e-9));
    return CValue();
  };
  int controllerAt = -1;
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue gen = map_kit::Obj(f, "obj_map_generator");
    if (map_kit::Exists(f, "obj_map_generator")) {
      bar[n] = T(f.Of(gen, mg_bar_perc).Get());
      step[n] = T(f.Of(gen, mg_current_gen_step).Get());
      ii[n] = T(f.Of(gen, mg_load_sprite_ii).Get());
      got["weights"] = T(f.Of(gen, mg_gen_step_perc_weight).Get());
    }
    if (controllerAt < 0 && !GenWorld_Calls(w, "scr_setup_road_controller").empty()) {
      controllerAt = n;
      got["dest id"] = T(Global(mg_DEST_ID).Get());
    }
    if (n == 1) got["mouse"] = T(map_kit::Read(f, "obj_mapgen_input", mg_draw_mouse));
    if (n == 269) {
      const CValue m = GenWorld_Map(f);
      got["special"] = T(f.Of(m, mg_special_dest).Get());
      got["dests"] = T(f.Of(m, mg_destinations).Get());
      got["nature"] = T(CValue(GenWorld_Count(f, "obj_map_forest"))) + " " +
                      T(CValue(GenWorld_Count(f, "obj_map_desert")));
    }
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  // Step order: one frame each, road linking 4 × 25 + 1 and 4 × 33 + 1, 30 placements.
  std::vector<std::pair<int, std::string>> changes;
  std::string last;
  for (auto& [n, s] : step) {
    if (s != last) changes.push_back({n, s});
    last = s;
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int, std::string>>{
                         {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {105, "5"}, {135, "6"}, {136, "7"}, {269, "8"}}));
  // The last step (270) ends the run: 13.2 of 14, each linking step stopping at 0.8 of its share.
  EXPECT_EQ(got["last"], "9 1");
  std::string shares = "[";
  for (double weight : {1, 1, 1, 2, 2, 3, 1, 2, 1}) shares += (shares.size() > 1 ? "," : "") + T(CValue(weight / 14));
  EXPECT_EQ(got["weights"], shares + "]");
  EXPECT_EQ(bar[1], T(CValue(1.0 / 14)));
  // Road linking: passes 0-2 over 1..25, pass 3 once at 25, pass 4 over 1..25.
  const std::vector<std::string> links = GenWorld_Calls(w, "scr_map_generate_new_roads_iterative");
  ASSERT_EQ(links.size(), 101u + 133u);
  EXPECT_EQ(links[0], "scr_map_generate_new_roads_iterative(0, 1)");
  EXPECT_EQ(links[24], "scr_map_generate_new_roads_iterative(0, 25)");
  EXPECT_EQ(links[25], "scr_map_generate_new_roads_iterative(1, 1)");
  EXPECT_EQ(links[75], "scr_map_generate_new_roads_iterative(3, 25)");
  EXPECT_EQ(links[76], "scr_map_generate_new_roads_iterative(4, 1)");
  EXPECT_EQ(links[100], "scr_map_generate_new_roads_iterative(4, 25)");
  EXPECT_EQ(links[101], "scr_map_generate_new_roads_iterative(0, 1)");
  EXPECT_EQ(links[101 + 99], "scr_map_generate_new_roads_iterative(3, 33)");
  EXPECT_EQ(GenWorld_Calls(w, "scr_map_generate_random_dests_iterative").size(), 30u);
  EXPECT_EQ(GenWorld_Lines(w.console, "generating random_dests: 29"), 1u);
  EXPECT_EQ(GenWorld_Lines(w.console, "done generating random dests"), 1u);
  // Special places: the goal and the two mountain ends are placed already.
  const std::vector<std::string> placed = GenWorld_Calls(w, "scr_map_add_dest_in_game");
  ASSERT_EQ(placed.size(), 8u);
  EXPECT_EQ(placed[0], "scr_map_add_dest_in_game(144, 592, 0, 0, 0)");  // entry 1 at the centre of (4, 18)
  EXPECT_EQ(got["special"], "[25,26,27,28,3,2,29,30,31,32,33]");
  EXPECT_EQ(got["dests"], "34");
  EXPECT_EQ(got["nature"], "45 121");  // the party's forest and the casino's desert
  EXPECT_EQ(GenWorld_Calls(w, "scr_map_generate_finalize").size(), 1u);
  // The animation: 0.2 a step, back to 0 on reaching its 8 frames.
  EXPECT_NEAR(std::stod(ii[39]), 7.8, 1e-9);
  EXPECT_EQ(ii[40], "0");
  EXPECT_EQ(ii[41], "0.2");
  // The hand-over: in the last step, then the game room.
  EXPECT_EQ(controllerAt, 270);  // seen at the end of the last step
  EXPECT_EQ(GenWorld_Calls(w, "scr_setup_road_controller").size(), 1u);
  EXPECT_EQ(got["dest id"], "0");
  EXPECT_EQ(w.room, 3);
  EXPECT_EQ(got["mouse"], "0");
  // The loading screen of the first step.
  std::vector<std::string> first, texts;
  for (const std::string& d : w.draws) {
    if (d.rfind("1 ", 0) == 0) first.push_back(d.substr(2));
    if (d.find(" draw_text ") != std::string::npos) texts.push_back(d);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"draw_sprite 4363 0.2 224 114", "draw_set_colour 14482941",
                                             "draw_rectangle 180 155 300 163 1",
                                             "draw_rectangle 181 156 " + T(CValue(180 + 118.0 / 14)) + " 162 0",
                                             "draw_set_font 7", "draw_set_halign 1", "draw_set_valign 0",
                                             "draw_text 240 167 remembering home"}));
  // The text follows the step index: it changes in the frame a step ends.
  std::vector<std::string> shown;
  std::string prev;
  for (const std::string& t : texts) {
    const std::string text = t.substr(t.find(" draw_text 240 167 ") + 19);
    if (text != prev) shown.push_back(t.substr(0, t.find(' ')) + " " + text);
    prev = text;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1 remembering home", "2 remembering mountain path",
                                             "3 remembering main_paths", "4 remembering roads",
                                             "105 remembering destinations", "135 remembering special places",
                                             "136 remembering more roads", "269 finalizing"}));
  EXPECT_EQ(GenWorld_Calls(w, "scr_draw_gui_begin").size(), GenWorld_Calls(w, "scr_draw_gui_end").size());
}

}  // namespace mapgen_generator_test
