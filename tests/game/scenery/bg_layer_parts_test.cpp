// The road controller's layer parts: one slot of a layer's ring filled for
// its kind (spacers, begin and end sprites, the neighbour's end as the extra
// sprite, the water edges, the hill walk and the standing sprites), as one
// table of small cases on a fixed fixture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_layer_parts_test {

using bg_kit::Call;
using bg_kit::List;
using bg_kit::Road;

// Whole arrays are compared in this form too, as in "[0,0,0]" for the three water edges.
std::string T(const CValue& v) { return BgWorld_Text(v); }

// A record's position is its background index. Only grass names coast sprites, and hills and ocean
// name neither a begin nor an end sprite, so the cases that need a placeholder use those two.
const char kTable[] =
    "{\n\tbg_name: none\n}\n"                                                                         // 0
    "{\n\tbg_name: grass\n\tbg_layer: 2\n\tbg_sprite_tag: t_parts\n\tbg_sprite_begin: spr_t_begin\n"  // 1
    "\tbg_sprite_end: spr_t_end\n\tbg_sprite_coast_begin: spr_t_coast_begin\n\tbg_sprite_coast_end: spr_t_coast_end\n"
    "\tstruct: t_houses\n\tstruct_chance: 0\n}\n"
    "{\n\tbg_name: water_2\n\tbg_layer: 2\n\tbg_sprite: spr_t_water\n\tbg_sprite_begin: spr_t_begin\n"  // 2
    "\tbg_sprite_end: spr_t_end\n}\n"
    "{\n\tbg_name: ocean\n\tbg_layer: 2\n\tbg_sprite: spr_t_w64\n}\n"                    // 3
    "{\n\tbg_name: hills\n\tbg_layer: 2\n\tbg_sprite_tag: t_parts\n\tbg_height: 5\n}\n"  // 4
    "{\n\tbg_name: trees\n\tbg_layer: 2\n\tbg_sprite_tag: t_parts\n\tstruct: t_trees\n"  // 5
    "\tstruct_number: 2\n\tstruct_chance: 0\n\tstruct_y_max: 0\n}\n";

// These must follow the order of the records in kTable, where record 0 is the background none.
constexpr int kGrass = 1, kWater = 2, kOcean = 3, kHills = 4, kTrees = 5;

// The script runs as the road controller, whose ring it fills. `initial` is true when a part is
// laid from the left edge and not next to a neighbour; the cases pass it for part 0 alone.
void Update(const CScriptFrame& f, int layer, int part, int bg, bool initial, const char* kind) {
  QXL_WITH(w, f, Road(f)) {
    w.Call(qxl_Script_scr_bg_layer_part_update, {CValue(layer), CValue(part), CValue(bg), CValue(initial), kind});
  }
}
CValue At(const CScriptFrame& f, const CVariableBinding& field, int layer, int part) {
  return f.Of(Road(f), field)[layer][part].Get();
}
// Drops the first four characters of the asset's name, the "spr_", so spr_t_end reads t_end. -1
// means no sprite and is kept as it is.
std::string Sprite(const CScriptFrame& f, const CValue& s) {
  if (s == -1) return "-1";
  const CValue name = f.Call(fn_sprite_get_name, {s});
  return name.Text() != nullptr ? std::string(name.Text()).substr(4) : T(s);
}
// A filled part: its sprite, x, y, extra sprite and its y (the extra's position is
// drawn at random unless a rule fixes it, so the cases read it where one does).
std::string Slot(const CScriptFrame& f, int layer, int part) {
  return Sprite(f, At(f, var_bg_part_sprite, layer, part)) + " x" + T(At(f, var_bg_part_x, layer, part)) + " y" +
         T(At(f, var_bg_part_y, layer, part)) + " extra " + Sprite(f, At(f, var_bg_part_extra_sprite, layer, part)) +
         " y" + T(At(f, var_bg_part_extra_sprite_y, layer, part));
}
// Kept apart from Slot because the position is often random: a case adds it where a rule decides
// it.
std::string Pos(const CScriptFrame& f, int layer, int part) {
  return T(At(f, var_bg_part_extra_sprite_pos, layer, part));
}
// The number of standing sprites the layer holds. It covers all parts of the layer, not one slot.
std::string Pool(const CScriptFrame& f, int layer) {
  const CValue pool = f.Of(Road(f), var_bg_layer_structs)[layer].Get();
  return T(f.Of(pool, var_count));
}

// `run` gets a world whose ring is already laid and returns what it saw as one line of text, which
// is compared with `expected`.
struct Case {
  const char* what;
  std::function<std::string(const CScriptFrame&)> run;
  std::string expected;
};

// The cases change the ring through the script or by writing a field directly, then read back the
// slots that the rule under test should have touched.
TEST(BgLayerParts, OneSlotForEachKind) {
  // Layer 2's horizon is 120 in the world; every case starts from a ring of 4 parts
  // of grass laid from the left (x -480, -280, -80, 120).
  const std::vector<Case> cases = {
      {"laid from the left on layer 2 and on the clouds",
       [](const CScriptFrame& f) {
         // The cloud layer has no ring in the shared setup, so it is given one part here. That
         // part starts at -720 where layer 2 starts at -480.
         f.Of(Road(f), var_bg_layer_parts)[0] = CValue(1);
         Update(f, 0, 0, kGrass, true, "mid");
         return Slot(f, 2, 0) + " " + Pos(f, 2, 0) + " | " + T(At(f, var_bg_part_x, 0, 0)) + " " +
                T(At(f, var_bg_part_type, 2, 1));
       },
       "t_w200 x-480 y120 extra -1 y-100 behind | -720 grass"},
      {"part 0's left neighbour is the last part",
       [](const CScriptFrame& f) {
         // Ocean is 64 wide and follows part 2, which ends at 120, so it ends at 184, where part 0
         // is then placed. Refilling part 3 from the right puts it one 200-wide sprite before
         // that, at -16.
         Update(f, 2, 3, kOcean, false, "mid");
         Update(f, 2, 0, kGrass, false, "start");
         // midr on the last part is placed before part 0.
         Update(f, 2, 3, kGrass, false, "midr");
         return Slot(f, 2, 0) + " " + Pos(f, 2, 0) + " | " + T(At(f, var_bg_part_x, 2, 3));
       },
       "t_begin x184 y120 extra bg_placeholder_end y120 behind | -16"},
      {"an end part takes the coast end whenever the background has one",
       [](const CScriptFrame& f) {
         // Grass names both an end and a coast end and gets the coast one, although no water lies
         // next to it. Water names a plain end alone and gets that.
         Update(f, 2, 2, kGrass, false, "end");
         Update(f, 2, 3, kWater, false, "end");
         return Sprite(f, At(f, var_bg_part_sprite, 2, 2)) + " " + Sprite(f, At(f, var_bg_part_sprite, 2, 3));
       },
       "t_coast_end t_end"},
      {"water begins on layer 2 at x 300 and its left edge scrolls; the grass's coast end is its extra",
       [](const CScriptFrame& f) {
         // Moved so that the water's start falls inside the screen, at 100 + 200 = 300. Layer 2's
         // edges are kept at index 1, and of the two flags just the left one is set.
         f.Of(Road(f), var_bg_part_x)[2][1] = CValue(100);  // part 1 (200 wide) ends at 300
         Update(f, 2, 2, kWater, false, "start");
         const CValue road = Road(f);
         return Slot(f, 2, 2) + " | " + T(f.Of(road, var_water_left)[1].Get()) + " " +
                T(f.Of(road, var_water_right)[1].Get()) + " " + T(f.Of(road, var_water_left_move)[1].Get()) +
                T(f.Of(road, var_water_right_move)[1].Get());
       },
       "t_begin x300 y120 extra t_coast_end y120 | 300 480 10"},
      {"after water: the coast begin; the water's coast end as the extra",
       [](const CScriptFrame& f) {
         // This is the reverse change: water ends where grass starts, so the right edge is the one
         // that moves. The water names no coast end, so its plain t_end becomes the extra sprite.
         Update(f, 2, 1, kWater, false, "mid");
         Update(f, 2, 2, kGrass, false, "start");
         const CValue road = Road(f);
         return Sprite(f, At(f, var_bg_part_sprite, 2, 2)) + " " + Sprite(f, At(f, var_bg_part_extra_sprite, 2, 2)) +
                " | " + T(f.Of(road, var_water_left)[1].Get()) + " " + T(f.Of(road, var_water_right)[1].Get()) + " " +
                T(f.Of(road, var_water_left_move)[1].Get()) + T(f.Of(road, var_water_right_move)[1].Get());
       },
       "t_coast_begin t_end | 0 -62 01"},
      {"the same change off the water layers moves no edge, and a mid part never does",
       [](const CScriptFrame& f) {
         // The shared setup lays layer 2 alone, so layer 4 needs its own ring before the change
         // from water to grass can be tried on it.
         for (int p = 0; p < 4; ++p) Update(f, 4, p, kGrass, p == 0, "mid");
         Update(f, 4, 1, kWater, false, "mid");
         Update(f, 4, 2, kGrass, false, "start");
         Update(f, 2, 1, kWater, false, "mid");
         Update(f, 2, 2, kWater, false, "mid");
         return T(f.Of(Road(f), var_water_left)) + T(f.Of(Road(f), var_water_right));
       },
       "[0,0,0][0,0,0]"},
      {"after a hill background, and for start_empty, the extra is behind",
       [](const CScriptFrame& f) {
         f.Of(List(f), var_bg_height_hill)[kHills] = CValue(true);
         std::string out;
         // The position can be random, so the rule is tried twenty times and a single "infront"
         // fails the case. Part 2 follows a hill background; part 3 follows grass and is there for
         // its kind, start_empty.
         for (int i = 0; i < 20; ++i) {
           Update(f, 2, 1, kHills, false, "mid");
           Update(f, 2, 2, kGrass, false, "start");
           Update(f, 2, 3, kGrass, false, "start_empty");
           out += T(At(f, var_bg_part_extra_sprite_pos, 2, 2)) + T(At(f, var_bg_part_extra_sprite_pos, 2, 3));
         }
         return std::string(out.find("infront") == std::string::npos ? "behind" : "infront");
       },
       "behind"},
      {"a hill after a hill: the first sprite here, the begin sprite in front on the left",
       [](const CScriptFrame& f) {
         // One call writes two slots: part 2 itself, and the extra sprite of part 1 on its left.
         // The y of 125 is the horizon's 120 plus the 5 of bg_height.
         Update(f, 2, 2, kHills, false, "mid_hill_transition");
         return Slot(f, 2, 2) + " " + Pos(f, 2, 2) + " | " + Slot(f, 2, 1) + " " + Pos(f, 2, 1);
       },
       "bg_placeholder_begin x-80 y125 extra t_end y120 -1 | t_w200 x-280 y120 extra bg_placeholder_begin y120 "
       "infront"},
      {"a hill part whose left neighbour lies 10 below rises 2 above it",
       [](const CScriptFrame& f) {
         f.Of(List(f), var_bg_height_hill)[kHills] = CValue(true);
         f.Of(List(f), var_bg_height_hill_min)[kHills] = CValue(-40);
         f.Of(List(f), var_bg_height_hill_max)[kHills] = CValue(0);
         f.Of(Road(f), var_bg_layer_hill_mode)[2] = CValue("none");
         // y grows downwards, so 135 lies below the flat 125 and outside the allowed -40 to 0. The
         // next part climbs back by 2, to 133, and the mode changes from none to rise.
         f.Of(Road(f), var_bg_part_y)[2][1] = CValue(135);  // flat y 125, 10 below
         Update(f, 2, 2, kHills, false, "mid");
         return T(At(f, var_bg_part_y, 2, 2)) + " " + T(f.Of(Road(f), var_bg_layer_hill_mode)[2].Get());
       },
       "133 rise"},
      {"spacers every other part from part 0, and never at a chance of 0",
       [](const CScriptFrame& f) {
         // The mode is written into the loaded list, so the same grass record serves both halves
         // of the case. Parts 1 and 3 become spacers under "other".
         f.Of(List(f), var_bg_space_mode)[kGrass] = CValue("other");
         for (int p = 0; p < 4; ++p) Update(f, 2, p, kGrass, p == 0, "mid");
         std::string out;
         for (int p = 0; p < 4; ++p) out += Sprite(f, At(f, var_bg_part_sprite, 2, p)) + " ";
         f.Of(List(f), var_bg_space_mode)[kGrass] = CValue("chance");
         // Repeated because the choice is random: one spacer in thirty tries would most likely
         // show. The pool stays at 0 since the record's struct_chance is 0.
         for (int i = 0; i < 30; ++i) Update(f, 2, 1, kGrass, false, "mid");
         return out + Sprite(f, At(f, var_bg_part_sprite, 2, 1)) + " " + Pool(f, 2);
       },
       "t_w200 bg_space_64 t_w200 bg_space_64 t_w200 0"},
      {"midr places every try whatever the chance; other kinds none",
       [](const CScriptFrame& f) {
         Update(f, 2, 1, kTrees, false, "mid");
         Update(f, 2, 1, kTrees, false, "start");
         const std::string before = Pool(f, 2);
         // The record asks for two sprites at a chance of 0. The mid and start fills above place
         // none, while midr places both, so the count goes from 0 to 2.
         Update(f, 2, 2, kTrees, false, "midr");
         const CValue pool = f.Of(Road(f), var_bg_layer_structs)[2].Get();
         const CValue tree = f.Of(pool, var_struct)[0].Get();
         return before + " " + Pool(f, 2) + " part " + T(f.Of(tree, var_part)) + " z " + T(f.Of(tree, var_layer_z)) +
                " wind " + T(f.Of(tree, var_wind));
       },
       "0 2 part 2 z 0 wind 0"},
  };
  for (const Case& c : cases) {
    BgWorld w;
    w.table = kTable;
    std::string got;
    ASSERT_EQ(BgWorld_Once(w,
                           [&](const CScriptFrame& f) {
                             // The count closes the ring: with 4 parts, the left neighbour of part
                             // 0 is part 3. It is set before the first part is filled.
                             f.Of(Road(f), var_bg_layer_parts)[2] = CValue(4);
                             f.Of(Road(f), var_bg_layer_parts)[4] = CValue(4);
                             // Part 0 starts at -480, and each later part is placed where the one
                             // before it ends, 200 further on.
                             for (int p = 0; p < 4; ++p) Update(f, 2, p, kGrass, p == 0, "mid");
                             for (int k = 0; k < 3; ++k) {
                               // Cleared after the ring is laid, so a flag that a case reads was
                               // set by that case.
                               f.Of(Road(f), var_water_left_move)[k] = CValue(false);
                               f.Of(Road(f), var_water_right_move)[k] = CValue(false);
                             }
                             got = c.run(f);
                           }),
              "")
        << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

}  // namespace bg_layer_parts_test
