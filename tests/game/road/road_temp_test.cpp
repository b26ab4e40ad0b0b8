// Temporary road objects in the places test game (tests/game/road/places.toml):
// what the creation scripts derive from the sprite and the arguments, and
// one run of objects stepping through a place, the road and a road event
// (scrolling, removal at the left edge, splashes, bumps, animation, the
// road event's counter).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadScripts.h"
#include "game/road/RoadTempNames.h"
#include "tests/game/road/road_world.h"

namespace road_temp_test {

using road_kit::Num;
using road_kit::Obj;

constexpr const char* kPlaces = "tests/game/road/places.scenario";

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
CValue Sprite(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
bool Alive(const CScriptFrame& f, const CValue& inst) {
  return road_kit::IsNumber(inst) && Num(inst, -1) >= 0 && f.Call(fn_instance_exists, {inst}).Bool();
}
double Field(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  return Num(f.Of(inst, b).Get(), NAN);
}

// Made after the controller and before the objects, it sets the frame's mode
// and road speed between the controller's Step and theirs.
std::function<void(const CScriptFrame&)> g_pace;
QXL_EVENT(obj_road_pacer, Step, 0) {
  if (g_pace) g_pace(f);
}

// The car's wheels stand over x 150: a wheel is found for any span reaching left of 200.
QXL_SCRIPT(road_temp_test_wheel) { f.Return(CValue(f.Arg(0).Real() < 200 ? 150 : -1)); }

// The creation script with as many arguments as given.
CValue Create(const CScriptFrame& f, const std::vector<CValue>& a) {
  const auto script = qxl_Script_scr_create_road_temp_object;
  switch (a.size()) {
    case 3:
      return f.Call(script, {a[0], a[1], a[2]});
    case 4:
      return f.Call(script, {a[0], a[1], a[2], a[3]});
    default:
      return f.Call(script, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
  }
}

// The real creation scripts in place of the road scene's logging stand-in.
void RealScripts(StatsWorld& w) {
  w.scene = [](const CScriptFrame&) {
    ::Global(rcall_scr_create_road_temp_object) = CValue::Method(&qxl_Script_scr_create_road_temp_object, nullptr);
    ::Global(rtocall_scr_car_get_wheel_collision) = CValue::Method(&qxl_Script_road_temp_test_wheel, nullptr);
  };
}

TEST(RoadTempCreate, DerivesFrontRemovalEdgeHeightAndTagsFromTheSprite) {
  struct Case {
    const char* what;
    const char* sprite;
    std::vector<CValue> args;  // after the sprite
    bool front, splash, bump;
    double killX, drawY;  // the road line at 200
  } cases[] = {
      {"origin 4 above the top goes in front",
       "spr_prop_high",
       {CValue(100), CValue(5)},
       true,
       false,
       false,
       -480,
       200 - 30 - 4},
      {"origin 3 above stays in the middle",
       "spr_prop_level",
       {CValue(100), CValue(5)},
       false,
       false,
       false,
       -480,
       200 - 30 - 3},
      {"explicit undefined is the default",
       "spr_prop_high",
       {CValue(100), CValue(5), CValue(), CValue(), CValue(), CValue(), CValue()},
       true,
       false,
       false,
       -480,
       200 - 30 - 4},
      {"300 px scrolls a screen past the edge",
       "spr_prop_300",
       {CValue(0), CValue(0)},
       false,
       false,
       false,
       -480,
       200 - 50},
      {"600 px scrolls its own width",
       "spr_prop_wide",
       {CValue(0), CValue(0)},
       false,
       false,
       false,
       -600,
       200 - 50 + 2},
      {"a pothole given as front lies in the middle",
       "spr_road_pothole",
       {CValue(0), CValue(0), CValue(true)},
       false,
       false,
       true,
       -480,
       200 - 6},
      {"a puddle keeps the front it is given",
       "spr_road_puddle",
       {CValue(0), CValue(0), CValue(true)},
       true,
       true,
       false,
       -480,
       200 - 6},
  };
  StatsWorld w;
  w.frames = 2;
  RealScripts(w);
  std::vector<std::string> seen;
  std::map<std::string, std::string> flags;
  double bad = 0, badBg = 0, census = 0;
  bool bgSplash = true;
  std::string bgFields;
  w.scene2 = [&](const CScriptFrame& f) {
    f.Of(Road(f), rc_road_y) = CValue(200);
    for (const Case& c : cases) {
      std::vector<CValue> args{Sprite(f, c.sprite)};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const CValue inst = Create(f, args);
      if (!Alive(f, inst)) {
        seen.push_back(std::string(c.what) + ": nothing made");
        continue;
      }
      const auto flag = [&](const CVariableBinding& b) { return f.Of(inst, b).Get().Bool(); };
      seen.push_back(std::string(c.what) + ": front " + std::to_string(flag(rc_front)) + " splash " +
                     std::to_string(flag(rto_make_splash)) + " bump " + std::to_string(flag(rto_make_bump)) +
                     " kill_x " + StatsWorld_Number(Field(f, inst, rto_kill_x)) + " draw_y " +
                     StatsWorld_Number(Field(f, inst, rto_draw_y)));
      flags[c.what] = "loop " + std::to_string(flag(rto_loop)) + " once " + std::to_string(flag(rto_animate_once)) +
                      " way_back " + std::to_string(flag(rc_way_back)) + " save " + std::to_string(flag(rto_save_me)) +
                      " iis " + StatsWorld_Number(Field(f, inst, rto_iis)) + " x " +
                      StatsWorld_Number(Field(f, inst, rc_draw_x)) + " extra " +
                      StatsWorld_Number(Field(f, inst, rto_draw_y_extra));
    }
    // A saved prop whose sprite is gone by now: nothing is made, the load goes on.
    bad = Num(f.Call(qxl_Script_scr_create_road_temp_object, {Sprite(f, "spr_prop_gone"), CValue(0), CValue(0)}));
    badBg = Num(f.Call(qxl_Script_scr_create_temp_bg_object, {CValue(-1), CValue(0), CValue(0), CValue(2)}));
    census = Num(f.Call(fn_instance_number, {Obj(f, "obj_road_temp_object")}));
    const CValue bg = f.Call(qxl_Script_scr_create_temp_bg_object,
                             {Sprite(f, "spr_road_puddle"), CValue(30), CValue(4), CValue(2), CValue(false)});
    bgSplash = f.Call(rfn_variable_instance_exists, {bg, CValue("make_splash")}).Bool() &&
               f.Of(bg, rto_make_splash).Get().Bool();
    bgFields = "layer " + StatsWorld_Number(Field(f, bg, rto_bg_layer)) + " loop " +
               std::to_string(f.Of(bg, rto_loop).Get().Bool()) + " save " +
               std::to_string(f.Of(bg, rto_save_me).Get().Bool()) + " kill_x " +
               StatsWorld_Number(Field(f, bg, rto_kill_x)) + " draw_y " + StatsWorld_Number(Field(f, bg, rto_draw_y));
  };
  ASSERT_EQ(RoadWorld_Run(w, kPlaces), "");
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(seen[i], std::string(c.what) + ": front " + std::to_string(c.front) + " splash " +
                           std::to_string(c.splash) + " bump " + std::to_string(c.bump) + " kill_x " +
                           StatsWorld_Number(c.killX) + " draw_y " + StatsWorld_Number(c.drawY));
  }
  EXPECT_EQ(flags["origin 4 above the top goes in front"], "loop 1 once 0 way_back 0 save 1 iis 3 x 100 extra 5");
  EXPECT_EQ(flags["explicit undefined is the default"], flags["origin 4 above the top goes in front"]);
  EXPECT_EQ(bad, -4);
  EXPECT_EQ(badBg, -4);
  EXPECT_EQ(census, std::size(cases));
  EXPECT_EQ(StatsWorld_Lines(w, "scr_create_road_temp_object: no sprite -1"), 1u);
  EXPECT_FALSE(bgSplash);
  EXPECT_EQ(bgFields, "layer 2 loop 0 save 1 kill_x -480 draw_y 194");
}

// Frames 1-2 at a place, 3-4 on the road, 5-7 standing on the road, with a
// road event made in frame 4 (its objects step from frame 5) and gone after
// frame 6; the road scrolls 10 px a
// frame while it moves.
TEST(RoadTempStep, ScrollsLeavesSplashesBumpsAndAnimates) {
  StatsWorld w;
  w.frames = 9;
  RealScripts(w);
  std::map<std::string, CValue> o;
  int frame = 0;  // frames the pacer has run
  auto make = [](const CScriptFrame& f, const char* sprite, double x, std::function<void(const CValue&)> extra) {
    const CValue inst = f.Call(qxl_Script_scr_create_road_temp_object, {Sprite(f, sprite), CValue(x), CValue(0)});
    if (extra) extra(inst);
    return inst;
  };
  w.scene2 = [&](const CScriptFrame& f) {
    f.Of(Road(f), rc_road_y) = CValue(200);
    road_kit::Make(f, "obj_road_pacer");
    o["locked"] = make(f, "spr_prop_300", 300, [&](const CValue& i) { f.Of(i, rto_dest_locked) = CValue(true); });
    o["edge"] = make(f, "spr_prop_300", -470, nullptr);
    o["puddle"] = make(f, "spr_road_puddle", 100, nullptr);
    o["pothole"] = make(f, "spr_road_pothole", 100, nullptr);
    o["hold"] = make(f, "spr_prop_high", 300, [&](const CValue& i) {
      f.Of(i, rto_animate_once) = CValue(true);
      f.Of(i, rto_is) = CValue(1);
    });
    o["once"] = make(f, "spr_prop_high", 300, [&](const CValue& i) {
      f.Of(i, rto_animate_once) = CValue(true);
      f.Of(i, rto_loop) = CValue(false);
      f.Of(i, rto_is) = CValue(1);
    });
  };
  std::vector<std::string> log;
  std::set<double> splashes;
  std::vector<std::string> splashLines;
  double css = NAN;
  g_pace = [&](const CScriptFrame& f) {
    const int k = ++frame;
    f.Of(Road(f), rc_mode) = CValue(k <= 2 ? "destination" : "road");
    f.Of(Road(f), rc_road_part_speed) = CValue(k <= 4 ? -10 : 0);
    f.Of(Road(f), rc_car_bump) = CValue(99);
    if (k == 4) {
      const CValue event = road_kit::Make(f, "obj_road_event");
      f.Of(event, rto_css_current) = CValue(5);
      o["stays"] = make(f, "spr_prop_300", -600, nullptr);
      // A spawn of the event whose animation also ends in the frame it leaves.
      o["spawn"] = make(f, "spr_prop_high", -600, [&](const CValue& i) {
        f.Of(i, rto_css) = CValue(true);
        f.Of(i, rto_loop) = CValue(false);
        f.Of(i, rto_ii) = CValue(2);
        f.Of(i, rto_is) = CValue(1);
      });
    }
  };
  w.after = [&](const CScriptFrame& f, int) {
    if (frame == 0 || frame > 7) return;
    const int k = frame;
    std::string line = std::to_string(k) + ":";
    for (const char* name : {"locked", "edge", "stays", "spawn", "once"}) {
      if (o.count(name) == 0) continue;
      line += std::string(" ") + name + (Alive(f, o[name]) ? "" : "-gone");
    }
    line += " locked_x " + StatsWorld_Number(Field(f, o["locked"], rc_draw_x));
    line += " held " + StatsWorld_Number(Field(f, o["hold"], rto_ii)) + "/" +
            std::to_string(f.Of(o["hold"], rto_animation_done).Get().Bool());
    const double bump = Num(f.Of(Road(f), rc_car_bump).Get());
    line += std::string(" bump ") + (bump >= -1 && bump < 2 ? "yes" : "no");
    log.push_back(line);
    const CValue temp = Obj(f, "obj_road_temp_object");
    const int count = static_cast<int>(Num(f.Call(fn_instance_number, {temp})));
    for (int i = 0; i < count; ++i) {
      const CValue inst = f.Call(fn_instance_find, {temp, CValue(i)});
      const CValue sprite = f.Of(inst, rto_sprite).Get();
      const bool splash =
          CValue(sprite) == Sprite(f, "spr_road_splash_a") || CValue(sprite) == Sprite(f, "spr_road_splash_b");
      if (!splash || !splashes.insert(Num(inst)).second) continue;
      const double is = Field(f, inst, rto_is);
      splashLines.push_back(std::to_string(k) + " x " + StatsWorld_Number(Field(f, inst, rc_draw_x)) + " front " +
                            std::to_string(f.Of(inst, rc_front).Get().Bool()) + " loop " +
                            std::to_string(f.Of(inst, rto_loop).Get().Bool()) + " is " +
                            (is == 0.5 || is == 0.4 ? "ok" : StatsWorld_Number(is)));
    }
    if (k == 6) {
      css = road_kit::Num(road_kit::Read(f, "obj_road_event", rto_css_current), NAN);
      road_kit::DestroyAll(f, "obj_road_event");
    }
  };
  const std::string ran = RoadWorld_Run(w, kPlaces);
  g_pace = nullptr;
  ASSERT_EQ(ran, "");
  EXPECT_EQ(log, (std::vector<std::string>{
                     // The locked prop moves only at the place; the edge prop outlives the place.
                     "1: locked edge once locked_x 290 held 1/0 bump yes",
                     "2: locked edge once locked_x 280 held 2/0 bump yes",
                     // First road frame: the edge prop goes; a held animation stops on its last frame.
                     "3: locked edge-gone once-gone locked_x 280 held 2/1 bump yes",
                     "4: locked edge-gone stays spawn once-gone locked_x 280 held 2/1 bump yes",
                     // Standing with a road event: only its spawn goes; a pothole still bumps.
                     "5: locked edge-gone stays spawn-gone once-gone locked_x 280 held 2/1 bump yes",
                     "6: locked edge-gone stays spawn-gone once-gone locked_x 280 held 2/1 bump yes",
                     "7: locked edge-gone stays-gone spawn-gone once-gone locked_x 280 held 2/1 bump yes",
                 }));
  // A splash each frame the road moves with a wheel over the puddle, none standing.
  EXPECT_EQ(splashLines, (std::vector<std::string>{"1 x 150 front 1 loop 0 is ok", "2 x 150 front 1 loop 0 is ok",
                                                   "3 x 150 front 1 loop 0 is ok", "4 x 150 front 1 loop 0 is ok"}));
  // The spawn's Destroy ran once although it left and ended its animation in one frame.
  EXPECT_EQ(css, 4);
}

}  // namespace road_temp_test
