// A destination's strip drawn for the road controller, pass by pass, as one
// table of cases over a small strip: two backgrounds with reflection
// companions and a plain one, a building with every variant, a plain
// building, the leave sign and a person; and the strip left last.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/destination/DestDrawScripts.h"
#include "game/map/MapDrawNames.h"
#include "tests/game/map/map_draw_world.h"

namespace dest_strip_test {

using Lines = std::vector<std::string>;

// Calls the strip's draw scripts on a prepared road controller and compares the logged drawing
// lines with expected ones. These bindings name the controller variables that Strip fills:
// parallel arrays for the backgrounds and options, with a separate count for each group. The test
// has two stages. While the game runs, each case adjusts the state, makes its call and stores the
// lines; after the run the stored lines are compared by index. State is not reset between cases,
// so the order of the table matters.
CVariableBinding ts_road_y{"road_y"}, ts_is_night{"is_night"}, ts_weather{"weather"}, ts_cam_y{"cam_y"};
CVariableBinding ts_bg_sprites{"next_dest_bg_sprites"}, ts_bg_sprite{"next_dest_bg_sprite"};
CVariableBinding ts_bg_x{"next_dest_bg_sprite_x"}, ts_bg_ii{"next_dest_bg_sprite_ii"};
CVariableBinding ts_options{"next_dest_options"}, ts_type{"next_dest_option_type"}, ts_option{"next_dest_option"};
CVariableBinding ts_id{"next_dest_option_id"}, ts_x{"next_dest_option_x"}, ts_x_extra{"next_dest_option_x_extra"};
CVariableBinding ts_h{"next_dest_option_h"}, ts_sprite{"next_dest_option_sprite"}, ts_ii{"next_dest_option_ii"};
CVariableBinding ts_person{"next_dest_option_person"};
CVariableBinding ts_last_options{"last_dest_options"}, ts_last_type{"last_dest_option_type"};
CVariableBinding ts_last_sprite{"last_dest_option_sprite"}, ts_last_ii{"last_dest_option_ii"};
CVariableBinding ts_last_x{"last_dest_option_x"}, ts_last_x_extra{"last_dest_option_x_extra"};
CVariableBinding ts_last_h{"last_dest_option_h"};

// The lookup helper takes asset names in general, so it serves for sprites here although its name
// speaks of objects.
CValue Sprite(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

// The drawing lines only (not the draw state).
Lines Drawn(const Lines& lines) {
  // Matches by prefix: rfind with position 0 tests only the start of the line. "draw_sprite"
  // therefore lets draw_sprite_ext through too, which the background lines rely on.
  Lines out;
  for (const std::string& l : lines) {
    if (l.rfind("draw_sprite", 0) == 0 || l.rfind("draw_text", 0) == 0 || l.rfind("call scr_draw_person", 0) == 0 ||
        l.rfind("show_debug_message", 0) == 0) {
      out.push_back(l);
    }
  }
  return out;
}

// scr_draw_dest with self = the road controller and the given arguments.
Lines CallDest(const CScriptFrame& f, const CValue& rc, const std::vector<CValue>& a) {
  // Runs the script as the controller and strips the log down to its drawing lines, whatever the
  // number of arguments.
  auto run = [&](CArgs args) { return Drawn(MapDraw_CallAs(f, rc, qxl_Script_scr_draw_dest, args)); };
  // The argument count is spelled out so that left-out trailing arguments are really absent and
  // the script's defaults get tested. The default branch reads seven values, so callers pass 3, 4,
  // 5 or 7.
  switch (a.size()) {
    case 3:
      return run({a[0], a[1], a[2]});
    case 4:
      return run({a[0], a[1], a[2], a[3]});
    case 5:
      return run({a[0], a[1], a[2], a[3], a[4]});
    default:
      return run({a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
  }
}

// Builds the state all cases start from. The numbers are chosen so that each one shows in a
// result: with the offsets 5 and 3, the house at x 100, extra 10 and height 30 is drawn at 100 + 5
// - 10 = 95 and 200 + 3 - 30 = 173.
void Strip(const CScriptFrame& f, const CValue& rc) {
  f.Of(rc, ts_road_y) = CValue(200);
  // Differs from the y offset of 3 so the two can be told apart: the person is expected at y 207,
  // which is road_y 200 plus this 7.
  f.Of(rc, ts_cam_y) = CValue(7);
  f.Of(rc, ts_is_night) = CValue(false);
  f.Of(rc, ts_weather) = CValue("sun");
  const char* bgs[] = {"spr_dest_bg_harbour", "spr_dest_bg_canal", "spr_dest_plain"};
  // Gives the backgrounds x 0, 300 and 600 and frames 0, 1 and 2, so a mixed-up index would show
  // in both numbers.
  for (int32_t i = 0; i < 3; ++i) {
    f.Of(rc, ts_bg_sprite)[i] = Sprite(f, bgs[i]);
    f.Of(rc, ts_bg_x)[i] = CValue(300.0 * i);
    f.Of(rc, ts_bg_ii)[i] = CValue(i);
  }
  f.Of(rc, ts_bg_sprites) = CValue(3);
  // One row per option. The person sits second although persons are expected after all the
  // buildings, which makes the drawing order visible. The id picks the option kind, so only the
  // house, with id 1, has variants.
  struct Option {
    const char* type;
    const char* name;
    double id;
    const char* sprite;
    double frame, x, extra, h, person;
  } const options[] = {{"building", "house", 1, "spr_dest_house", 2, 100, 10, 30, -4},
                       {"person", "baker", 0, "", 0, 150, 0, 0, 77},
                       {"building", "dest_leave", 0, "spr_dest_sign", 0, 400, 0, 40, -4},
                       {"building", "corner", 0, "spr_dest_plain", 1, 500, 0, 30, -4}};
  for (int32_t i = 0; i < 4; ++i) {
    const Option& o = options[i];
    f.Of(rc, ts_type)[i] = CValue(o.type);
    f.Of(rc, ts_option)[i] = CValue(o.name);
    f.Of(rc, ts_id)[i] = CValue(o.id);
    // The person row has no sprite name, so it skips the lookup and stores -1.
    f.Of(rc, ts_sprite)[i] = o.sprite[0] != '\0' ? Sprite(f, o.sprite) : CValue(-1);
    f.Of(rc, ts_ii)[i] = CValue(o.frame);
    f.Of(rc, ts_x)[i] = CValue(o.x);
    f.Of(rc, ts_x_extra)[i] = CValue(o.extra);
    f.Of(rc, ts_h)[i] = CValue(o.h);
    f.Of(rc, ts_person)[i] = CValue(o.person);
  }
  // The count is kept apart from the arrays and must match the number of rows written above.
  f.Of(rc, ts_options) = CValue(4);
  // The strip left behind has its own arrays. The house is expected at x 50 + 5 - 5 = 50 and y 200
  // - 30 = 170, without the y offset of 3.
  f.Of(rc, ts_last_type)[0] = CValue("building");
  f.Of(rc, ts_last_sprite)[0] = Sprite(f, "spr_dest_house");
  f.Of(rc, ts_last_ii)[0] = CValue(1);
  f.Of(rc, ts_last_x)[0] = CValue(50);
  f.Of(rc, ts_last_x_extra)[0] = CValue(5);
  f.Of(rc, ts_last_h)[0] = CValue(30);
  // Only the type is set for this entry, as the expected output for "last" holds nothing but the
  // building.
  f.Of(rc, ts_last_type)[1] = CValue("person");
  f.Of(rc, ts_last_options) = CValue(2);
  // The option kinds: kind 1 has every variant, kind 0 none.
  const CValue list = MapWorld_DestinationList();
  const std::pair<const CVariableBinding*, const char*> variants[] = {
      {&mv_option_night_sprite, "spr_dest_house_night"}, {&mv_option_rain_sprite, "spr_dest_house_rain"},
      {&mv_option_light_sprite, "spr_dest_house_light"}, {&mv_option_city_reflection, "spr_dest_house_refl"},
      {&mv_option_front_sprite, "spr_dest_house_front"}, {&mv_option_very_front_sprite, "spr_dest_house_very_front"}};
  // Index 0 gets -1 in each table and index 1 a sprite of its own, so the sprite name in the log
  // tells which table was read.
  for (const auto& [table, sprite] : variants) {
    f.Of(list, *table)[0] = CValue(-1);
    f.Of(list, *table)[1] = Sprite(f, sprite);
  }
}

// Everything is drawn in one game run, and the comparisons wait until it has ended. That way a
// mismatch in one case does not keep the others from being drawn.
TEST(DestStrip, PassesOfTheStrip) {
  using Call = std::function<Lines(const CScriptFrame&, const CValue&)>;
  // Packs the arguments into a call to be made later. They are captured by value because the table
  // is built before any frame exists.
  auto dest = [](std::vector<CValue> a) {
    return Call([a](const CScriptFrame& f, const CValue& rc) { return CallDest(f, rc, a); });
  };
  // The same for the front sprites; the flag chooses between the front and the very-front table.
  auto front = [](bool veryFront) {
    return Call([veryFront](const CScriptFrame& f, const CValue& rc) {
      return Drawn(MapDraw_CallAs(f, rc, qxl_Script_scr_draw_dest_front_sprites,
                                  {CValue("next"), CValue(5), CValue(3), CValue(veryFront)}));
    });
  };
  const CValue next("next"), dx(5), dy(3), no(false), yes(true);
  // The state function runs just before the call, and what it changes stays changed for the cases
  // that follow.
  struct Case {
    const char* what;
    std::function<void(const CScriptFrame&, const CValue&)> state;
    Call call;
    Lines want;
  };
  // Leaves the state as the earlier cases left it, which is not always the state Strip built.
  auto none = [](const CScriptFrame&, const CValue&) {};
  const std::string house = "draw_sprite spr_dest_house 2 95 173", sign = "draw_sprite spr_dest_sign 0 405 163";
  // The person text is only a prefix: each case adds the colour, 16777215 for white or 0 for
  // black, and the closing bracket.
  const std::string plain = "draw_sprite spr_dest_plain 1 505 173", person = "call scr_draw_person(77, 155, 207, 1, ";
  // Three lines packed into one string with bars between them; the comparison loop splits them
  // again. The 0.5 at the end of each is the sixth argument of the call.
  const std::string bgs =
      "draw_sprite_ext spr_dest_bg_harbour 0 5 203 1 1 0 16777215 0.5|"
      "draw_sprite_ext spr_dest_bg_canal 1 305 163 1 1 0 16777215 0.5|"
      "draw_sprite_ext spr_dest_plain 2 605 173 1 1 0 16777215 0.5";
  // The order is part of the test. "Exit" is checked before a road name is set, rain is set while
  // night is still on, which is what shows that it wins, and the empty strip comes last because it
  // wipes the counts.
  const std::vector<Case> cases = {
      {"no road chosen: Exit, no km line",
       none,
       dest({next, dx, dy, no, no, CValue(0.5), no}),
       {bgs, house, sign, "draw_text 430 169 Exit", plain, person + "16777215)"}},
      {"a road chosen: the name and its km",
       [](const CScriptFrame& f, const CValue&) {
         // The name and distance live on the map object, not on the controller. They stay set from
         // here on, but later cases do not compare the sign's text.
         f.Of(map_kit::Obj(f, "obj_map"), mv_next_dest_string) = CValue("Brindle Cove");
         f.Of(map_kit::Obj(f, "obj_map"), mv_next_dest_dist) = CValue(12);
       },
       dest({next, dx, dy, no, no, CValue(0.5), no}),
       {bgs, house, sign, "draw_text 430 186 12km", "draw_text 430 169 Brindle Cove", plain, person + "16777215)"}},
      {"night",
       [](const CScriptFrame& f, const CValue& rc) { f.Of(rc, ts_is_night) = CValue(true); },
       dest({next, dx, dy}),
       {}},
      {"rain wins over night",
       [](const CScriptFrame& f, const CValue& rc) { f.Of(rc, ts_weather) = CValue("rain"); },
       dest({next, dx, dy}),
       {}},
      {"silhouettes: persons only, in black", none, dest({next, dx, dy, no, no, CValue(1), yes}), {person + "0)"}},
      {"light pass: light sprites at frame 0",
       none,
       dest({next, dx, dy, yes}),
       {"draw_sprite spr_dest_house_light 0 95 173"}},
      {"reflection pass: companions and reflections",
       none,
       dest({next, dx, dy, no, yes}),
       {"draw_sprite spr_dest_bg_harbour_refl 0 5 203", "draw_sprite spr_dest_bg_canal_refl 0 305 163",
        "draw_sprite spr_dest_house_refl 0 95 173"}},
      {"light and reflection: companions, light sprites",
       none,
       dest({next, dx, dy, yes, yes}),
       {"draw_sprite spr_dest_bg_harbour_refl 0 5 203", "draw_sprite spr_dest_bg_canal_refl 0 305 163",
        "draw_sprite spr_dest_house_light 0 95 173"}},
      {"last: its buildings, no y offset",
       none,
       dest({CValue("last"), dx, dy}),
       {"draw_sprite spr_dest_house 1 50 170"}},
      {"last in the light pass draws nothing", none, dest({CValue("last"), dx, dy, yes}), {}},
      {"last in the reflection pass draws nothing", none, dest({CValue("last"), dx, dy, no, yes}), {}},
      {"front sprites take the building's frame", none, front(false), {"draw_sprite spr_dest_house_front 2 95 173"}},
      {"very-front sprites", none, front(true), {"draw_sprite spr_dest_house_very_front 2 95 173"}},
      {"a bad destination name",
       none,
       dest({CValue("ahead"), dx, dy}),
       {"show_debug_message NOT DRAWING ANY DESTINATION, REMOVE THIS SCRIPT CALL"}},
      {"front sprites of a bad name: nothing",
       none,
       Call([](const CScriptFrame& f, const CValue& rc) {
         // Passes two arguments only, so the remaining ones are left to the script.
         return Drawn(MapDraw_CallAs(f, rc, qxl_Script_scr_draw_dest_front_sprites, {CValue("ahead"), CValue(0)}));
       }),
       {}},
      {"an empty strip: nothing in any pass",
       [](const CScriptFrame& f, const CValue& rc) {
         // Clears the counts and leaves the arrays filled, so the passes have to stop by the
         // counts alone.
         f.Of(rc, ts_bg_sprites) = CValue(0);
         f.Of(rc, ts_options) = CValue(0);
         f.Of(rc, ts_last_options) = CValue(0);
       },
       Call([](const CScriptFrame& f, const CValue& rc) {
         Lines all;
         const CValue n("next"), x(5), y(3), f0(false), t1(true);
         // One argument list each for the reflection, light, silhouette and normal passes, and one
         // for the last strip.
         for (const std::vector<CValue>& a : std::vector<std::vector<CValue>>{{n, x, y, f0, t1},
                                                                              {n, x, y, t1},
                                                                              {n, x, y, f0, f0, CValue(1), t1},
                                                                              {n, x, y},
                                                                              {CValue("last"), x, y}}) {
           for (const std::string& l : CallDest(f, rc, a)) all.push_back(l);
         }
         // Adds both front passes, making seven calls whose lines are joined, so a single stray
         // line from one of them fails the case.
         for (bool v : {false, true}) {
           for (const std::string& l : Drawn(MapDraw_CallAs(f, rc, qxl_Script_scr_draw_dest_front_sprites,
                                                            {CValue("next"), CValue(5), CValue(3), CValue(v)}))) {
             all.push_back(l);
           }
         }
         return all;
       }),
       {}},
  };
  // The callback below captures the table and the results by reference, which works because the
  // run finishes within this function.
  MapWorld w;
  MapDrawLog log;
  std::vector<Lines> got;
  w.setup = &MapDraw_RoadController;
  w.create = [&](const CScriptFrame& f) {
    const CValue rc = map_kit::Obj(f, "obj_road_controller");
    // Filled once for the whole table, not once per case.
    Strip(f, rc);
    for (const Case& c : cases) {
      c.state(f, rc);
      got.push_back(c.call(f, rc));
    }
  };
  // An empty string means the run succeeded; otherwise the message is shown and nothing is
  // compared.
  ASSERT_EQ(MapDraw_Run(w, log), "");
  // Guards the indexing below: if the callback had not run, or had run twice, results and cases
  // would no longer line up.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    Lines want;
    for (const std::string& l : cases[k].want) {
      // Splits at the bars. For "a|b" it takes "a" from 0 to 1, then "b" from 2 to 3, and stops at
      // 4, past the length of 3. A string without a bar passes through whole.
      for (size_t at = 0, bar; at <= l.size(); at = bar + 1) {
        bar = l.find('|', at);
        if (bar == std::string::npos) bar = l.size();
        want.push_back(l.substr(at, bar - at));
      }
    }
    // These two cases leave their expected list empty and check single lines instead, so they must
    // be caught before the general comparison.
    if (std::string(cases[k].what) == "night" || std::string(cases[k].what) == "rain wins over night") {
      // Depends on "night" being the third case, at index 2; a case inserted ahead of it would
      // swap the expected sprites.
      const std::string variant = k == 2 ? "spr_dest_house_night" : "spr_dest_house_rain";
      ASSERT_GE(got[k].size(), 4u) << cases[k].what;
      // The three backgrounds take indexes 0 to 2, so the house comes at 3. It keeps its own frame
      // 2, unlike the light and reflection sprites, which are drawn at frame 0.
      EXPECT_EQ(got[k][3], "draw_sprite " + variant + " 2 95 173") << cases[k].what;
      EXPECT_EQ(got[k][4], sign) << cases[k].what;  // a kind without variants keeps its own
      continue;
    }
    EXPECT_EQ(got[k], want) << cases[k].what;
  }
}

}  // namespace dest_strip_test
