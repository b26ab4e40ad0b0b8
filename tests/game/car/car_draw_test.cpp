// Drawing the car in the car test world, as the recorded draw calls show it:
// which layers each kind draws and where, the frames picked for the front
// window and the roof rack, the rounded angle and its shadow, the spare tyre,
// the window alpha of a silhouette, the hover glow and the state left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/car/car_world.h"

namespace car_draw_test {

using car_kit::Num;

CValue Road(const CScriptFrame& f) { return car_kit::Inst(f, "obj_road_controller"); }
CValue Stats(const CScriptFrame& f) { return car_kit::Inst(f, "obj_stats_controller"); }
// Writes through the instance that Road finds at that moment, so the road controller must already
// exist when a case sets a field.
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

// Filled by position: {2} sets only the kind, {0, 0, 0.6} the opening, and a fourth value the
// colour. What is left out keeps its default, so a plain {0} is a level car with closed windows, a
// white blend and its shadow.
struct Call {
  double kind, angle = 0, opening = 0, colour = 16777215;
  bool shadowOff = false;
};

// Recording is on only for this one call, so the list holds nothing that the world draws by
// itself. The list is returned by value, which lets a case keep an earlier result while later
// calls clear world.draws. CURRENT_CAR stays at the kind drawn last.
std::vector<std::string> Draw(const CScriptFrame& f, StatsWorld& w, const Call& c) {
  w.draws.clear();
  w.recording = true;
  ::Global(cv_CURRENT_CAR) = CValue(c.kind);
  // The script runs with the road controller as self, since the seats, driver and flags are read
  // from its fields. The car stands at (100, 50), and the expected coordinates below all build on
  // that.
  QXL_WITH(r, f, Road(f)) {
    r.Call(qxl_Script_scr_draw_car,
           {CValue(100), CValue(50), CValue(c.kind), CValue(0), CValue(1), CValue(0), CValue(0), CValue(c.angle),
            CValue(true), CValue(c.opening), CValue(c.colour), CValue(c.shadowOff)});
  }
  w.recording = false;
  return w.draws;
}
// The recorded lines that draw `sprite`, in order.
std::vector<std::string> Of(const std::vector<std::string>& draws, const std::string& sprite) {
  std::vector<std::string> out;
  for (const std::string& d : draws) {
    // The space after the name keeps spr_test_upgrade from matching spr_test_upgrade_one. The cut
    // of 17 + size is the 16 characters of "draw_sprite_ext ", the name and that space, so a
    // result starts with the frame: frame, x, y, x scale, y scale, angle, blend, alpha.
    if (d.rfind("draw_sprite_ext " + sprite + " ", 0) == 0) out.push_back(d.substr(17 + sprite.size()));
  }
  return out;
}
// Position of the first match among all recorded lines, or -1. A test that one sprite comes before
// another must also rule out -1, which would compare as earliest.
int Index(const std::vector<std::string>& draws, const std::string& sprite) {
  for (size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].rfind("draw_sprite_ext " + sprite + " ", 0) == 0) return int(i);
  }
  return -1;
}
std::string Rectangles(const std::vector<std::string>& draws) {
  std::string out;
  for (const std::string& d : draws) {
    if (d.rfind("draw_rectangle", 0) == 0) out += d + "; ";
  }
  return out;
}

TEST(CarDraw, LayersFramesShadowAndGlow) {
  StatsWorld world;
  world.frames = 2;
  std::vector<std::string> failures;
  // Notes the failure and goes on, so one run reports every case that went wrong. The list is
  // turned into test failures after the run.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  // Upgrade u's car sprite: 1 a three-frame one, 2 a one-frame one, 3 none.
  world.answers["scr_upgrade_get_car_sprite"] = [](const CScriptFrame& g) {
    const double u = Num(g.Arg(0));
    return u == 1   ? car_kit::Asset(g, "spr_test_upgrade")
           : u == 2 ? car_kit::Asset(g, "spr_test_upgrade_one")
                    : CValue(-1);
  };
  world.scene2 = [](const CScriptFrame& f) {
    car_kit::Make(f, "obj_car_list");
    const CValue music = car_kit::Make(f, "obj_music_menu");
    f.Of(music, cv_active) = CValue(false);
    const CValue map = car_kit::Make(f, "obj_car_map");
    f.Of(map, cv_show) = CValue(false);
  };
  world.after = [&](const CScriptFrame& f, int n) {
    // The cases run once, in the second frame, when the objects made by scene2 can be used.
    if (n != 2) return;
    const CValue stats = Stats(f);
    // Empties the twelve slots with -1, so that an upgrade sprite in the record can only come from
    // a slot that a case fills. Cases put their slot back to -1 for the same reason.
    for (int i = 0; i < 12; ++i) f.Of(stats, cv_upg_id)[i] = CValue(-1);
    f.Of(stats, cv_upg_slots) = CValue(12);
    f.Of(stats, cv_car_wears) = CValue(0);
    // Slot 40 false keeps the car menu from opening, which also holds back the glow. Otherwise its
    // extra body draws could upset the checks that expect one body line.
    f.Of(stats, cv_counter)[40] = CValue(false);
    const CValue passenger = car_kit::Asset(f, "spr_test_passenger");
    Set(f, cv_hide_dest_hhs, CValue(true));
    Set(f, cv_front_seat_hhs, CValue(1));
    Set(f, cv_back_seat_hhs, CValue(2));
    // Both seat rows get two entries, but the counts above decide how many are drawn: one in front
    // and two behind make the three lines of kind 0.
    for (int i = 0; i < 2; ++i) {
      f.Of(Road(f), cv_front_seat_hh_sprite)[i] = passenger;
      f.Of(Road(f), cv_front_seat_hh_ii)[i] = CValue(0);
      f.Of(Road(f), cv_back_seat_hh_sprite)[i] = passenger;
      f.Of(Road(f), cv_back_seat_hh_ii)[i] = CValue(1);
    }
    Set(f, cv_pee_break_outside, CValue(false));
    Set(f, cv_driver_sprite, car_kit::Asset(f, "spr_driver_idle"));
    Set(f, cv_driver_ii, CValue(3));
    Set(f, cv_tire_in_tire_holder, CValue(true));
    Set(f, cv_roof_rack_filled, CValue(false));
    Set(f, cv_race_number_draw, CValue(false));
    // Frame 2 differs from frame 1, which a filled roof rack forces, so the flag cases below can
    // tell the two apart.
    Set(f, cv_front_flag_ii, CValue(2));

    // Passengers: three in kind 0 (front and two back), one in kind 2.
    expect(Of(Draw(f, world, {0}), "spr_test_passenger").size() == 3, "kind 0 draws the back seats");
    expect(Of(Draw(f, world, {2}), "spr_test_passenger").size() == 1, "kind 2 draws no back seats");
    // Kind 2: slot 11 before the wheels, the body one pixel lower (origin 72, 32).
    f.Of(stats, cv_upg_id)[11] = CValue(1);
    std::vector<std::string> d = Draw(f, world, {2});
    // The first half guards against a missing upgrade, whose -1 would pass as "before the wheels".
    expect(Index(d, "spr_test_upgrade") >= 0 && Index(d, "spr_test_upgrade") < Index(d, "spr_car_wheel"),
           "slot 11 before the wheels");
    expect(Of(d, "spr_car_muscle_body") == std::vector<std::string>{"0 172 83 1 1 0 16777215 1"},
           "muscle body at (100 + 72, 50 + 32 + 1)");
    // Slot 11 still holds upgrade 1 here, so only the change of kind can make the sprite
    // disappear.
    expect(Of(Draw(f, world, {0}), "spr_test_upgrade").empty(), "slot 11 is the muscle car's only");
    f.Of(stats, cv_upg_id)[11] = CValue(-1);
    // Shadows: kind 1 one pixel higher; the angle rounded, halves to even.
    struct {
      double kind, angle;
      // Both shadow rectangles in drawing order, joined as Rectangles joins them. Against angle 0
      // the x values move by 18 at 12.5 and by 21 at 13.5, which is 1.5 for each degree of the
      // rounded angles 12 and 14. Unrounded angles would give 18.75 and 20.25.
      const char* rects;
    } shadows[] = {
        {0, 0, "draw_rectangle 123 112 217 114 0; draw_rectangle 115 113 225 113 0; "},
        {1, 0, "draw_rectangle 122 112 220 114 0; draw_rectangle 114 113 228 113 0; "},
        {0, 12.5, "draw_rectangle 141 112 235 114 0; draw_rectangle 133 113 243 113 0; "},
        {0, 13.5, "draw_rectangle 144 112 238 114 0; draw_rectangle 136 113 246 113 0; "},
    };
    for (const auto& s : shadows) {
      Call c{s.kind, s.angle};
      d = Draw(f, world, c);
      expect(Rectangles(d) == s.rects,
             "shadow " + std::to_string(s.kind) + "/" + std::to_string(s.angle) + ": " + Rectangles(d));
    }
    d = Draw(f, world, {0, 12.5});
    expect(Of(d, "spr_car_240_body") == std::vector<std::string>{"0 170 80 1 1 12 16777215 1"}, "angle 12.5 draws 12");
    // The spaces around 14 make it match a whole field and not part of a longer number.
    expect(Of(Draw(f, world, {0, 13.5}), "spr_car_240_body")[0].find(" 14 ") != std::string::npos, "13.5 draws 14");
    // The front window's frame; a silhouette's opaque windows.
    expect(Of(Draw(f, world, {0, 0, 0.6}), "spr_car_240_front_window")[0].rfind("2 ", 0) == 0, "0.6 of 5 frames is 2");
    expect(Of(Draw(f, world, {0, 0, 1}), "spr_car_240_front_window")[0].rfind("4 ", 0) == 0, "fully open is last");
    expect(Of(Draw(f, world, {0}), "spr_car_240_windows") == std::vector<std::string>{"0 170 80 1 1 0 16777215 0.5"},
           "windows at half alpha");
    // The fourth value is the colour. With blend 0 the window alpha must rise from 0.5 to 1, or
    // the silhouette would be see-through at the windows.
    d = Draw(f, world, {0, 0, 0, 0});
    expect(Of(d, "spr_car_240_windows")[0] == "0 170 80 1 1 0 0 1", "blend 0: black, opaque windows");
    // The roof rack: slot 1 and the front flag at frame 1; a one-frame sprite too.
    f.Of(stats, cv_upg_id)[1] = CValue(2);
    f.Of(stats, cv_upg_id)[3] = CValue(1);
    expect(Of(Draw(f, world, {0}), "spr_test_upgrade")[0].rfind("2 ", 0) == 0, "the front flag's frame");
    Set(f, cv_roof_rack_filled, CValue(true));
    d = Draw(f, world, {0});
    // The frame is recorded as it was asked for. The one-frame sprite is therefore seen with frame
    // 1 although its only frame is 0, and the flag gives up its own frame 2.
    expect(Of(d, "spr_test_upgrade_one")[0].rfind("1 ", 0) == 0 && Of(d, "spr_test_upgrade")[0].rfind("1 ", 0) == 0,
           "a filled rack shows frame 1");
    Set(f, cv_roof_rack_filled, CValue(false));
    f.Of(stats, cv_upg_id)[1] = CValue(-1);
    // Upgrade 3 fills the slot, but its sprite lookup answers -1, so nothing may be drawn for it.
    f.Of(stats, cv_upg_id)[3] = CValue(3);
    expect(Of(Draw(f, world, {0}), "spr_test_upgrade").empty(), "an upgrade without a car sprite is left out");
    f.Of(stats, cv_upg_id)[3] = CValue(-1);
    // The spare tyre needs slot 4 and a tyre in the holder.
    expect(Of(Draw(f, world, {0}), "spr_car_spare_tire_240").empty(), "no spare tyre without slot 4");
    f.Of(stats, cv_upg_id)[4] = CValue(2);
    expect(Of(Draw(f, world, {0}), "spr_car_spare_tire_240").size() == 1, "slot 4 and a tyre");
    Set(f, cv_tire_in_tire_holder, CValue(false));
    expect(Of(Draw(f, world, {0}), "spr_car_spare_tire_240").empty(), "no tyre in the holder");
    f.Of(stats, cv_upg_id)[4] = CValue(-1);

    // The glow: none while the menu may not open, even under the pointer.
    Set(f, cv_car_x, CValue(100));
    Set(f, cv_car_speed_x, CValue(0));
    Set(f, cv_cam_x, CValue(0));
    Set(f, cv_car_w, CValue(161));
    Set(f, cv_car_h, CValue(65));
    Set(f, cv_road_y, CValue(115));
    Set(f, cv_cm_active, CValue(false));
    Set(f, cv_stopping, CValue(false));
    Set(f, cv_driver_outside_draw, CValue(false));
    ::Global(cv_MX) = CValue(150);
    ::Global(cv_MY) = CValue(100);
    expect(Of(Draw(f, world, {0}), "spr_car_240_body").size() == 1, "no glow while the menu may not open");
    f.Of(stats, cv_counter)[40] = CValue(true);
    d = Draw(f, world, {0});
    const std::vector<std::string> body = Of(d, "spr_car_240_body");
    // Four body lines are the ordinary one and three faint passes at alpha 0.25. The first pass is
    // shifted up by one pixel, from 80 to 79, and the second is enlarged to 1.05 in place.
    expect(body.size() == 4 && body[1] == "0 170 79 1 1 0 16777215 0.25" &&
               body[2] == "0 170 80 1.05 1.05 0 16777215 0.25",
           "three glow passes");
    expect(d.back().rfind("draw_sprite_ext spr_car_240_body", 0) == 0, "the glow comes last");
    // Later lines overwrite earlier ones, so after the loop the two strings hold the colour and
    // alpha that the script leaves set for whatever is drawn next.
    std::string lastColour, lastAlpha;
    for (const std::string& line : d) {
      if (line.rfind("draw_set_colour", 0) == 0) lastColour = line;
      if (line.rfind("draw_set_alpha", 0) == 0) lastAlpha = line;
    }
    expect(lastColour == "draw_set_colour 1448724" && lastAlpha == "draw_set_alpha 1", "MENU_COL and alpha 1 left");
    ::Global(cv_MX) = CValue(-100);

    // The upgrades-only variant: no body, no shadow, slot 11 in the last pass.
    f.Of(stats, cv_upg_id)[11] = CValue(1);
    // Records by hand, because Draw calls the other script. CURRENT_CAR still holds 0 from the
    // last Draw, so the muscle car's kind comes in through the third argument.
    world.draws.clear();
    world.recording = true;
    f.Call(qxl_Script_scr_draw_car_only_upgrades,
           {CValue(100), CValue(50), CValue(2), CValue(0), CValue(1), CValue(0), CValue(0), CValue(0)});
    world.recording = false;
    d = world.draws;
    expect(Of(d, "spr_car_muscle_body").empty() && Rectangles(d).empty(), "only the upgrades");
    // Here the upgrade stands at y 50 + 32 = 82, while the full drawing puts the muscle body one
    // lower, at 83.
    expect(Index(d, "spr_test_upgrade") > Index(d, "spr_car_wheel") &&
               Of(d, "spr_test_upgrade")[0] == "0 172 82 1 1 0 16777215 1",
           "slot 11 last, the body not lowered");
  };
  // A text other than the empty one means that the run itself failed. The test then stops here,
  // before the list of failed cases.
  ASSERT_EQ(CarWorld_Run(world), "");
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace car_draw_test
