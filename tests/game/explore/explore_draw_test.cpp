// The explore view's draw dump (the drawing built-ins swapped for
// recorders, tests/game/explore/explore_world.h): nothing while closed or
// before the scene exists, the 3D pass's buffers, textures, world matrices
// and render-state bracket, the city's upper storey, the props that are
// drawn, and the interface's backdrop, tint, message box and cave fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/explore/ExploreScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/explore/explore_world.h"

namespace explore_draw_test {

QXL_FUNCTION_NAMED(edt_random_set_seed, "random_set_seed");
QXL_FUNCTION_NAMED(edt_instance_destroy, "instance_destroy");

struct Dump {
  std::vector<std::string> closed, begin, end;
  std::string wall, floor, prop;
};

// A generated view with one drawn and one hidden prop (the scenery cleared away).
// `night` at the opening, `later` from the drawing on.
Dump Draw(const char* env, bool night, bool later, bool message, bool fade) {
  Dump d;
  ExploreWorld w;
  bool dark = night;
  w.answers["scr_is_night"] = [&dark](const CScriptFrame&) { return CValue(dark); };
  w.body = [&](const CScriptFrame& f) {
    f.Call(edt_random_set_seed, {CValue(2)});
    const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue(env)});
    {
      CXwDrawLog log;
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_72);
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_73);
      f.Call(qxl_Script_scr_open_explore, {view});
      // Opened before its scene exists: still nothing.
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_72);
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_73);
      d.closed = log.lines;
    }
    Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
    f.Call(edt_instance_destroy, {Game_ObjectIndex(f, "obj_explore_prop")});
    const CValue shown = Xw_Make(f, "obj_explore_prop", 20, 30);
    Xw_Set(f, shown, "sprite", Game_ObjectIndex(f, "spr_xw_dog"));
    Xw_Set(f, shown, "ii", CValue(1));
    const CValue hidden = Xw_Make(f, "obj_explore_prop", 50, 60);
    Xw_Set(f, hidden, "draw", CValue(false));
    if (message) Xw_CallAs(f, view, qxl_Script_scr_explore_create_text_box, {CValue("Hello there")});
    Xw_Set(f, view, "cave_fade", CValue(fade));
    Xw_Set(f, view, "cave_fade_alpha", CValue(0.5));
    d.wall = std::to_string(Game_ObjectIndex(f, (std::string("spr_explore_") + env + "_wall").c_str()).Int());
    d.floor = std::to_string(Game_ObjectIndex(f, (std::string("spr_explore_") + env + "_floor").c_str()).Int());
    d.prop = std::to_string(Game_ObjectIndex(f, "spr_xw_dog").Int());
    dark = later;
    CXwDrawLog log;
    Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_72);
    d.begin = log.lines;
    log.lines.clear();
    Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_73);
    d.end = log.lines;
  };
  EXPECT_EQ(ExploreWorld_Run(w), "");
  const std::vector<std::string> dividers = ExploreWorld_Calls(w, "scr_ui_draw_divider");
  EXPECT_EQ(dividers.size(), 2u);
  return d;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Opened by day and drawn into the night: the night backdrop under the day's fog.
TEST(ExploreDraw, TheForestOpenedByDay) {
  const Dump d = Draw("forest", false, true, true, false);
  EXPECT_TRUE(d.closed.empty()) << d.closed.front();
  const std::vector<std::string> begin = {
      "gpu_set_fog(1, 8306099, 2, 32)", "gpu_set_zwriteenable(1)",    "gpu_set_ztestenable(1)",
      "gpu_set_alphatestenable(1)",     "surface_set_target(handle)", "matrix_set(2, at 0,0,0)",
      "draw_clear_alpha(0, 0)",
  };
  ASSERT_GE(d.begin.size(), 17u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(d.begin[i], begin[i]) << i;
  EXPECT_EQ(d.begin[7].substr(0, 13), "matrix_set(0,");
  EXPECT_EQ(d.begin[8].substr(0, 13), "matrix_set(1,");
  // Floor, walls, passages (the wall sprite's second frame), then the one drawn prop and the identity.
  EXPECT_EQ(d.begin[9], "vertex_submit(handle, 4, tex " + d.floor + ".0)");
  EXPECT_EQ(d.begin[10], "vertex_submit(handle, 4, tex " + d.wall + ".0)");
  EXPECT_EQ(d.begin[11], "vertex_submit(handle, 4, tex " + d.wall + ".1)");
  EXPECT_EQ(d.begin[12], "matrix_set(2, at 20,30,0)");
  EXPECT_EQ(d.begin[13], "vertex_submit(handle, 4, tex " + d.prop + ".1)");
  const std::vector<std::string> after(d.begin.begin() + 14, d.begin.end());
  EXPECT_EQ(after, (std::vector<std::string>{"matrix_set(2, at 0,0,0)", "surface_reset_target()",
                                             "gpu_set_alphatestenable(0)", "gpu_set_zwriteenable(0)",
                                             "gpu_set_ztestenable(0)", "gpu_set_fog(0, 8306099, 2, 32)"}));
  // The interface: the night backdrop twice, the day's tint, the scene, the message wrapped at 112.
  ASSERT_GE(d.end.size(), 6u);
  EXPECT_EQ(d.end[0], "draw_sprite_stretched(4012, 1, 240, 0, 239, 269)");
  EXPECT_EQ(d.end[1], d.end[0]);
  EXPECT_EQ(d.end[2], "draw_set_colour(8306099)");
  EXPECT_EQ(d.end[3], "draw_set_alpha(0.75)");
  EXPECT_EQ(d.end[4], "draw_rectangle(240, 0, 479, 270, 0)");
  EXPECT_EQ(d.end[6], "draw_surface(handle, 240, 0)");
  EXPECT_TRUE(Has(d.end, "draw_rectangle(280, 40, 440, 100, 0)"));
  EXPECT_TRUE(Has(d.end, "draw_text_ext(360, 70, Hello there, 11, 112)"));
  EXPECT_TRUE(Has(d.end, "draw_set_font(23)"));
  EXPECT_FALSE(Has(d.end, "draw_rectangle(240, 0, 480, 270, 0)"));
}

TEST(ExploreDraw, TheCityAtNight) {
  const Dump d = Draw("city", true, true, false, true);
  // The walls again, 16 higher, with the upper storey's sprite; the props set their own matrix after.
  ASSERT_GE(d.begin.size(), 16u);
  EXPECT_EQ(d.begin[12], "matrix_set(2, at 0,0,16)");
  EXPECT_EQ(d.begin[13], "vertex_submit(handle, 4, tex 2515.0)");
  EXPECT_EQ(d.begin[14], "matrix_set(2, at 20,30,0)");
  EXPECT_EQ(d.begin[0], "gpu_set_fog(1, 0, 2, 32)");
  EXPECT_EQ(d.end[0], "draw_sprite_stretched(4012, 1, 240, 0, 239, 269)");
  EXPECT_FALSE(Has(d.end, "draw_set_font(23)"));
  // The cave fade covers the view's half, the divider (a stand-in call) comes after it.
  EXPECT_TRUE(Has(d.end, "draw_rectangle(240, 0, 480, 270, 0)"));
  EXPECT_TRUE(Has(d.end, "draw_set_alpha(0.5)"));
}

}  // namespace explore_draw_test
