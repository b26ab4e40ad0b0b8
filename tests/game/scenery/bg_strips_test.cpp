// Background strips with their events run headless: depth by creation
// order, the begin, middle and end parts (coast sprites only on water
// layers with water showing), short lives, growth at the right edge,
// published water spans, starts from the left and while loading, the
// scroll, the trim and the end, destroy-all, the debug key and cleaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_strips_test {

using bg_kit::Asset;
using bg_kit::Call;
using bg_kit::Road;

std::string T(const CValue& v) { return BgWorld_Text(v); }

// The records are addressed by position, so a new one belongs at the end unless the constants
// below are renumbered too. Sprite widths drive the expected positions in the tests: the begin
// sprite is 100 wide, its coast form 90 and the middle part seen in the rows 200.
const char kTable[] =
    "{\n\tbg_name: none\n}\n"                                                                            // 0
    "{\n\tbg_name: meadow_3\n\tbg_layer: 3\n\tbg_sprite_tag: t_parts\n\tbg_sprite_begin: spr_t_begin\n"  // 1
    "\tbg_sprite_end: spr_t_end\n\tbg_sprite_coast_begin: spr_t_coast_begin\n"
    "\tbg_sprite_coast_end: spr_t_coast_end\n\tstruct: t_trees\n\tstruct_number: 1\n\tstruct_chance: 101\n}\n"
    "{\n\tbg_name: brief_6\n\tbg_layer: 6\n\tbg_short_lived: 3\n\tbg_sprite_tag: t_parts\n"  // 2
    "\tbg_sprite_begin: spr_t_begin\n\tbg_sprite_end: spr_t_end\n}\n"
    "{\n\tbg_name: water_2\n\tbg_layer: 2\n\tbg_animate: 1\n\tbg_sprite: spr_t_water\n}\n"              // 3
    "{\n\tbg_name: fg_9\n\tbg_layer: 9\n\tbg_sprite_tag: t_parts\n\tbg_sprite_begin: spr_t_begin\n}\n"  // 4
    "{\n\tbg_name: sky_0\n\tbg_layer: 0\n\tbg_sprite_tag: t_parts\n}\n"                                 // 5
    "{\n\tbg_name: sidewalk_7\n\tbg_layer: 7\n\tbg_sprite_tag: t_parts\n}\n"                            // 6
    "{\n\tbg_name: field_5\n\tbg_layer: 5\n\tbg_sprite_tag: t_parts\n\tbg_sprite_begin: spr_t_begin\n"  // 7
    "\tbg_sprite_end: spr_t_end\n\tbg_sprite_coast_begin: spr_t_coast_begin\n"
    "\tbg_sprite_coast_end: spr_t_coast_end\n}\n"
    "{\n\tbg_name: water_1\n\tbg_layer: 1\n\tbg_sprite: spr_t_water\n}\n"                  // 8
    "{\n\tbg_name: water_3\n\tbg_layer: 3\n\tbg_sprite: spr_t_water\n}\n"                  // 9
    "{\n\tbg_name: one_6\n\tbg_layer: 6\n\tbg_short_lived: 1\n\tbg_sprite_tag: t_parts\n"  // 10
    "\tbg_sprite_begin: spr_t_begin\n\tbg_sprite_end: spr_t_end\n}\n";

// These are positions in the table above, with record 0 being "none". The digit at the end of a
// record's name repeats its layer, which is a different number: meadow_3 is record 1 on layer 3.
constexpr int kMeadow = 1, kBrief = 2, kWater2 = 3, kFg = 4, kSky = 5, kSidewalk = 6, kField = 7, kWater1 = 8,
              kWater3 = 9, kOne = 10;

BgWorld World() {
  BgWorld w;
  w.table = kTable;
  return w;
}

// The optional arguments are, in order, whether the strip comes in from the left and the x it
// starts at. The script is called with exactly as many arguments as the test gave, since leaving
// one out is a case of its own; an empty value can also be passed to skip the first and still give
// the second.
CValue Create(const CScriptFrame& f, int bg, std::initializer_list<CValue> more = {}) {
  std::vector<CValue> args{CValue(bg)};
  args.insert(args.end(), more.begin(), more.end());
  switch (args.size()) {
    case 1:
      return f.Call(qxl_Script_scr_bg_strip_create, {args[0]});
    case 2:
      return f.Call(qxl_Script_scr_bg_strip_create, {args[0], args[1]});
    default:
      return f.Call(qxl_Script_scr_bg_strip_create, {args[0], args[1], args[2]});
  }
}

// The parts are kept in a list owned by the strip, ordered from left to right, so index 0 is the
// leftmost one still alive.
CValue Part(const CScriptFrame& f, const CValue& strip, int32_t i) {
  return f.Call(fn_ds_list_find_value, {f.Of(strip, var_part_list), CValue(i)});
}
int32_t Parts(const CScriptFrame& f, const CValue& strip) {
  return f.Call(fn_ds_list_size, {f.Of(strip, var_part_list)}).Int();
}
// The parts as "sprite@x", left to right.
std::string Row(const CScriptFrame& f, const CValue& strip) {
  std::string out;
  for (int32_t i = 0; i < Parts(f, strip); ++i) {
    const CValue p = Part(f, strip, i);
    // The first six characters, "spr_t_", are the same for the test sprites and are cut off, so a
    // part reads as "w200@580". A strip whose list has run empty gives an empty text.
    out += (i ? " " : "") + Game_TextOf(f.Call(fn_sprite_get_name, {f.Of(p, var_sprite)})).substr(6) + "@" +
           T(f.Of(p, var_x));
  }
  return out;
}
// Appends a part 200 wide behind the strip's back, without its growth rules. Callers add from left
// to right, because the list's ends are taken for the strip's ends.
void AddPart(const CScriptFrame& f, const CValue& strip, double x) {
  f.Call(fn_ds_list_add, {f.Of(strip, var_part_list),
                          f.New(qxl_id_struct_bg_part, {CValue(x), CValue(0), Asset(f, "spr_t_w200"), strip})});
}
bool Alive(const CScriptFrame& f, const CValue& strip) { return f.Call(fn_instance_exists, {strip}).Bool(); }

// Walks through what creation alone decides: depth, refusal, the sidewalk flag and the flags
// copied from the table. The strips accumulate in one world, so later checks see the earlier ones.
TEST(BgStrips, CreationDepthsRefusalsAndFlags) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           std::string z;
                           for (int i = 0; i < 3; ++i) {
                             const CValue s = Create(f, kMeadow);
                             // The depth grows by 1000 for each strip already on the layer, giving
                             // 0, 1000 and 2000.
                             z += T(f.Of(s, var_layer_z)) + " ";
                             f.Of(s, var_kill) = CValue(true);  // killed strips still count
                           }
                           // The first strip of layer 9 starts at 0 again although three strips
                           // exist by now, so the count is kept per layer.
                           got.push_back(z + T(f.Of(Create(f, kFg), var_layer_z)));
                           // The three refusals, an id of -1, one beyond the table and the
                           // layerless record 0, return -4, which is GameMaker's noone.
                           got.push_back(T(Create(f, -1)) + " " + T(Create(f, 99)) + " " + T(Create(f, 0)));
                           const CValue walk = Create(f, kSidewalk);
                           got.push_back(T(f.Of(Road(f), var_sidewalk_active)));
                           // Destroying the strip takes the road's sidewalk flag back to 0, so the
                           // flag follows the strip's life and not just its creation.
                           f.Call(fn_instance_destroy, {walk});
                           got.push_back(T(f.Of(Road(f), var_sidewalk_active)));
                           const CValue w1 = Create(f, kWater1), w3 = Create(f, kWater3), brief = Create(f, kBrief);
                           // The first group reads "110": each water strip carries the flag for
                           // its own layer, and the one on layer 3 does not carry that of layer 1.
                           // Then "13" is a short life of three parts, and the last 1 is the
                           // animation flag of water_2.
                           got.push_back(T(f.Of(w1, var_water_1)) + T(f.Of(w3, var_water_3)) +
                                         T(f.Of(w3, var_water_1)) + " " + T(f.Of(brief, var_short_lived)) +
                                         T(f.Of(brief, var_short_lived_parts)) + " " +
                                         T(f.Of(Create(f, kWater2), var_animate)));
                           // The three meadow strips were marked with kill above and still count
                           // as existing; the field background was never created.
                           got.push_back(T(f.Call(qxl_Script_scr_bg_strip_exists, {CValue(kMeadow)})) +
                                         T(f.Call(qxl_Script_scr_bg_strip_exists, {CValue(kField)})));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"0 1000 2000 0", "-4 -4 -4", "1", "0", "110 13 1", "10"}));
  // -1 and an id outside the table say so; a layerless background is passed over in silence.
  EXPECT_EQ(BgWorld_Lines(w, "No bg strip created, bg_id = -1"), 2u);
  // water_1 clears the haze of layer 2, water_3 that of layer 3.
  EXPECT_EQ(BgWorld_Calls(w, "scr_change_haze"),
            (std::vector<std::string>{"scr_change_haze(-1, 2, 1)", "scr_change_haze(-1, 3, 1)",
                                      "scr_change_haze(-1, 2, 1)"}));
}

// A save-area table without the sidewalk: its lookup names record 0, "none",
// which has no layer, so no strip is made and one line says why.
TEST(BgStrips, AMissingSidewalkMakesNoStrip) {
  BgWorld w;
  // The table does hold another sidewalk on the same layer, but the lookup goes by the whole name
  // and does not take it as a substitute.
  w.table = "{\n\tbg_name: none\n}\n{\n\tbg_name: sidewalk_dirt_7\n\tbg_layer: 7\n}\n";
  std::string got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           got = T(Create(f, f.Call(qxl_Script_scr_bg_get_id, {"sidewalk_7"}).Int())) + " " +
                                 T(f.Call(fn_instance_number, {bg_kit::StripObject(f)})) + " " +
                                 T(f.Of(Road(f), var_sidewalk_active));
                         }),
            "");
  EXPECT_EQ(got, "-4 0 0");
  EXPECT_EQ(BgWorld_Lines(w, "no bg found with name: sidewalk_7. BG set to none."), 1u);
}

// Lets strips grow for six steps without any scrolling, so the parts stay where they were placed
// and the rows show the order of begin, middle and end alone.
TEST(BgStrips, PartsBeginInTheMiddleAndEnd) {
  BgWorld w = World();
  std::vector<std::string> got;
  std::vector<CValue> strips;
  w.frames = 6;
  w.create = [&](const CScriptFrame& f) {
    // Killed before its first part: one part, the end, and dead at once.
    strips.push_back(Create(f, kMeadow));
    // The mark is set before the strip's first step. It skips the begin part and places only the
    // end part, at the right edge of 480.
    f.Of(strips[0], var_kill) = CValue(true);
    // Short lives: 3 gives the begin part, two middles and the end; 1 the begin and the end.
    strips.push_back(Create(f, kBrief, {CValue(false), CValue(-2000)}));
    // A start at -2000 leaves far more room up to the right edge than the strip will fill, so its
    // length is limited by the short life and not by the screen.
    strips.push_back(Create(f, kOne, {CValue(false), CValue(-2000)}));
    // An ordinary strip from the right edge: its begin part, then middles with a tree each.
    strips.push_back(Create(f, kMeadow));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // The first strip is inspected after one step, while it is certain to be there; the others
    // need several steps to complete their rows.
    if (n == 1) got.push_back(Row(f, strips[0]) + " dead " + T(f.Of(strips[0], var_dead)));
    if (n != 6) return;
    for (size_t i = 1; i < strips.size(); ++i) got.push_back(Row(f, strips[i]));
    got.push_back(T(f.Call(fn_ds_list_size, {f.Of(strips[3], var_dynamic_sprites)})));
  };
  ASSERT_EQ(BgWorld_Run(w), "");
  // Widths explain the positions: the begin part at -2000 is 100 wide, so the first middle is at
  // -1900, the next at -1700 and the end at -1500. The ordinary strip stops after one middle,
  // which already reaches 580 + 200 = 780, and that middle carries the single tree counted last.
  EXPECT_EQ(got, (std::vector<std::string>{"end@480 dead 1", "begin@-2000 w200@-1900 w200@-1700 end@-1500",
                                           "begin@-2000 end@-1900", "begin@480 w200@580", "1"}));
}

// The choice needs both a water layer and visible water. The field on layer 5 names coast sprites
// in its record as well, so its plain row comes from the layer and not from missing sprites.
TEST(BgStrips, CoastSpritesOnlyOnWaterLayersWhileWaterShows) {
  struct Case {
    int bg;
    bool showing;
    const char* row;
  };
  // The coast begin is 90 wide and the plain one 100, which is why the end part follows at 90 in
  // the first row and at 100 in the others.
  const Case cases[] = {{kMeadow, true, "coast_begin@0 coast_end@90"},
                        {kMeadow, false, "begin@0 end@100"},
                        {kField, true, "begin@0 end@100"}};
  for (const Case& c : cases) {
    BgWorld w = World();
    std::string row;
    CValue strip;
    w.frames = 2;
    w.create = [&](const CScriptFrame& f) {
      // Water band 3 (slot 2) shows from 0 to 100, or not at all.
      f.Of(Road(f), var_water_right)[2] = CValue(c.showing ? 100 : 0);
      strip = Create(f, c.bg, {CValue(false), CValue(0)});
      // Ending the strip right after creation keeps the middle parts out: step by step it has a
      // begin part and then its end.
      f.Of(strip, var_kill) = CValue(true);
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 2) row = Row(f, strip);
    };
    ASSERT_EQ(BgWorld_Run(w), "");
    EXPECT_EQ(row, c.row) << c.bg << c.showing;
  }
}

// Three hand-built strips show when growth stops and what a water strip reports to the road.
// Checking after two steps proves that the result is stable and that no part is added twice.
TEST(BgStrips, GrowthAtTheRightEdgeAndTheWaterSpan) {
  BgWorld w = World();
  std::vector<std::string> got;
  CValue full, room, water;
  w.frames = 2;
  w.create = [&](const CScriptFrame& f) {
    full = Create(f, kMeadow);
    room = Create(f, kMeadow);
    water = Create(f, kWater2);
    // With birth switched off the strips do not lay a begin part of their own, and the rows hold
    // only what is added below.
    for (const CValue& s : {full, room, water}) f.Of(s, var_birth) = CValue(false);
    // These parts reach from 0 to 600, which is far enough: the strip stays at three parts.
    for (const double x : {0.0, 200.0, 400.0}) AddPart(f, full, x);
    // The same row 20 further left ends at 580, and one more part is added there. It then reaches
    // 780, so the second step adds nothing.
    for (const double x : {-20.0, 180.0, 380.0}) AddPart(f, room, x);
    // The outer edges are -50 and 700, but the span is published as 0 to 480, cut to the screen.
    // The gap between 150 and 500 is not reflected, as only the two ends count.
    for (const double x : {-50.0, 500.0}) AddPart(f, water, x);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // The road's water arrays count from 0, so index 1 belongs to layer 2.
    got.push_back(T(f.Of(full, var_left_x)) + " " + T(f.Of(full, var_right_x)) + " " + T(CValue(Parts(f, full))) +
                  " | " + Row(f, room) + " | " + T(f.Of(Road(f), var_water_left)[1].Get()) + " " +
                  T(f.Of(Road(f), var_water_right)[1].Get()) + " " + T(CValue(n)));
  };
  ASSERT_EQ(BgWorld_Run(w), "");
  EXPECT_EQ(got, (std::vector<std::string>{"0 600 3 | w200@-20 w200@180 w200@380 w200@580 | 0 480 1",
                                           "0 600 3 | w200@-20 w200@180 w200@380 w200@580 | 0 480 2"}));
}

TEST(BgStrips, StartsFromTheLeftAndWhileLoading) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           f.Of(Road(f), var_dest_pos) = CValue(30);
                           // Gives the right edge of the first part. For a strip coming from the
                           // left this is the meaningful value, since it does not depend on the
                           // width of the sprite.
                           const auto end = [&](const CValue& s) {
                             const CValue p = Part(f, s, 0);
                             return T(CValue(f.Of(p, var_x)) + CValue(f.Of(p, var_w)));
                           };
                           // With the destination position at 30, the foreground on layer 9 starts
                           // with its edge at -60, while the meadow on layer 3 below starts at
                           // -30; the distance depends on the layer.
                           got.push_back(end(Create(f, kFg, {CValue(true)})));
                           got.push_back(end(Create(f, kMeadow, {CValue(true)})));
                           got.push_back(T(f.Of(Part(f, Create(f, kMeadow, {CValue(false), CValue(200)}), 0), var_x)));
                           Global(var_IS_LOADING) = CValue(true);
                           // While loading, the requested x is kept unchanged in set_x, but the
                           // part itself is placed 2.4 further left, at 197.6. The empty first
                           // argument leaves the direction open.
                           const CValue loaded = Create(f, kMeadow, {CValue(), CValue(200)});
                           got.push_back(T(f.Of(Part(f, loaded, 0), var_x)) + " " + T(f.Of(loaded, var_set_x)));
                           // The flag is global, so it is taken back before the next strip is
                           // made; otherwise that one would be shifted too.
                           Global(var_IS_LOADING) = CValue(false);
                           // Both an x and from_left: the begin part at x, then a middle part at -w.
                           got.push_back(Row(f, Create(f, kMeadow, {CValue(true), CValue(300)})));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"-60", "-30", "200", "197.6 200", "begin@300 w200@-130"}));
}

// Follows one meadow strip and one cloud strip over twelve steps, from growth through trimming to
// removal. A step's events come in a fixed order: the test changes the state, the scroll runs,
// then the strips step and the rows are read.
TEST(BgStrips, ScrollTrimEndAndDestroy) {
  BgWorld w = World();
  std::vector<std::string> got;
  CValue strip, sky;
  w.frames = 12;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    // A strip moves by its layer's factor times the road's speed of -100, so the meadow on layer 3
    // goes 100 to the left per step and the clouds 50.
    for (int32_t l = 0; l < 10; ++l) f.Of(road, var_bg_layer_speed)[l] = CValue(l == 3 ? 1 : 0.5);
    f.Of(road, var_road_part_speed) = CValue(-100);
    strip = Create(f, kMeadow, {CValue(false), CValue(0)});
    sky = Create(f, kSky, {CValue(false), CValue(0)});
  };
  w.before = [&](const CScriptFrame& f, int n) {
    // The mark takes effect within the same step: the row of step 3 already has its end part at
    // 200, right behind the middle that starts at 0.
    if (n == 3) f.Of(strip, var_kill) = CValue(true);
    // At step 6 the first middle is at -500 with its right edge at -300, well past -200, and would
    // be trimmed if the mode had not changed.
    if (n == 6) f.Of(Road(f), var_mode) = CValue("destination");  // nothing is trimmed
    // Two middles are overdue by now, but step 8 removes only the first. The second goes at step
    // 9, and the end part at step 10.
    if (n == 8) f.Of(Road(f), var_mode) = CValue("road");
    // The scroll is a script of its own and not part of the strip's events, so it has to be called
    // here for anything to move.
    f.Call(qxl_Script_scr_move_bg_strips);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // The strip is checked first, because once it is destroyed its part list must not be read. The
    // clouds outlive the run; their leading x jumps when a part is trimmed, as at step 3, where
    // -150 gives way to the next part, 64 further right, at -86.
    got.push_back(T(CValue(n)) + ": " + (Alive(f, strip) ? Row(f, strip) : "gone") + " | sky " +
                  T(f.Of(Part(f, sky, 0), var_x)));
  };
  ASSERT_EQ(BgWorld_Run(w), "");
  // The begin part (100 wide) goes once its right edge is past -100; middles (200) past -200;
  // one part a step, none while the mode is "destination" (steps 6 and 7); the end part
  // closes the strip at step 3 and the strip goes the step after its list empties. The
  // clouds (half speed) keep growing and trimming.
  const std::vector<std::string> want = {
      "1: begin@-100 w200@0 | sky -50",
      "2: begin@-200 w200@-100 w200@100 | sky -100",
      "3: w200@-200 w200@0 end@200 | sky -86",
      "4: w200@-300 w200@-100 end@100 | sky -136",
      "5: w200@-400 w200@-200 end@0 | sky -186",
      "6: w200@-500 w200@-300 end@-100 | sky -236",
      "7: w200@-600 w200@-400 end@-200 | sky -286",
      "8: w200@-500 end@-300 | sky -336",
      "9: end@-400 | sky -386",
      "10:  | sky -236",
      "11: gone | sky -286",
      "12: gone | sky -336",
  };
  EXPECT_EQ(got, want);
}

TEST(BgStrips, DestroyAllSparesTheClouds) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue sky = Create(f, kSky), meadow = Create(f, kMeadow), walk = Create(f, kSidewalk);
                           // The water spans are filled with values other than 0, so that the
                           // zeros at the end can only come from the destroy script.
                           for (int32_t k = 0; k < 3; ++k) {
                             f.Of(Road(f), var_water_left)[k] = CValue(5);
                             f.Of(Road(f), var_water_right)[k] = CValue(50);
                           }
                           f.Call(qxl_Script_scr_bg_strip_destroy_all);
                           // The digits "100" say that the clouds on layer 0 live on while the
                           // meadow and the sidewalk are gone. The sidewalk flag and both water
                           // spans are reset along with them.
                           got.push_back(T(CValue(Alive(f, sky))) + T(CValue(Alive(f, meadow))) +
                                         T(CValue(Alive(f, walk))) + " " + T(f.Of(Road(f), var_sidewalk_active)) + " " +
                                         T(f.Of(Road(f), var_water_left)) + T(f.Of(Road(f), var_water_right)));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"100 0 [0,0,0][0,0,0]"}));
}

// The same key press is tried twice, each time in a new world, so that only the debug setting
// differs. The pressed key is '3', and the strip is on layer 3.
TEST(BgStrips, TheDebugKeyKillsOnlyWhileDebugCommandsAreOn) {
  for (const bool debug : {false, true}) {
    BgWorld w = World();
    w.pressed = {'3'};
    w.frames = 1;
    CValue strip;
    std::string kill;
    w.create = [&](const CScriptFrame& f) {
      // The setting is global, so it is written in both passes and before the first step, in which
      // the key is read.
      Global(var_DEBUG_COMMANDS) = CValue(debug);
      strip = Create(f, kMeadow, {CValue(false), CValue(0)});
    };
    w.after = [&](const CScriptFrame& f, int) { kill = T(f.Of(strip, var_kill)); };
    ASSERT_EQ(BgWorld_Run(w), "");
    EXPECT_EQ(kill, debug ? "1" : "0");
  }
}

TEST(BgStrips, CleaningDropsAdjacentDeadSpritesInOnePass) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           // The field record asks for no standing sprites, so the list holds just
                           // the six added here.
                           const CValue strip = Create(f, kField), list = f.Of(strip, var_dynamic_sprites);
                           for (int32_t i = 0; i < 6; ++i) {
                             const CValue s = f.New(qxl_id_struct_bg_sprite, {Asset(f, "spr_t_house"), CValue(i),
                                                                              CValue(0), CValue(5), strip, CValue(0)});
                             // Sprites 2, 3 and 4 are dead. Neighbours are the hard case, because
                             // removing one moves the next into its place, and a loop that went on
                             // to the following index would skip it.
                             f.Of(s, var_dead) = CValue(i >= 2 && i <= 4);
                             f.Call(fn_ds_list_add, {list, s});
                           }
                           f.Call(qxl_Script_scr_clean_bg_strip, {strip});
                           std::string xs;
                           for (int32_t i = 0; i < f.Call(fn_ds_list_size, {list}).Int(); ++i) {
                             // A sprite's x equals the index it was added at, so "015" names the
                             // survivors and shows that their order is kept.
                             xs += T(f.Of(f.Call(fn_ds_list_find_value, {list, CValue(i)}), var_x));
                           }
                           got.push_back(xs);
                           f.Call(qxl_Script_scr_clean_bg_strip, {strip});  // nothing dead: no line
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"015"}));
  // The three removals report the same index 2, as the next dead sprite has slid into that place
  // each time.
  EXPECT_EQ(BgWorld_Lines(w, "deleted dynamic sprite for strip, no: 2"), 3u);
  // Without a number the text matches a removal at any index. The total is still three, so nothing
  // else was removed and the second call stayed silent.
  EXPECT_EQ(BgWorld_Lines(w, "deleted dynamic sprite for strip, no: "), 3u);
}

}  // namespace bg_strips_test
