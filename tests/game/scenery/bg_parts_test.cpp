// Strip parts, standing sprites and a layer's pool on the compiled scripts:
// leaving on the left only while driving, the animation wrap, the drawing
// window, alpha and night frame of a standing sprite, and the pool's kill,
// drop, compaction and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_parts_test {

using bg_kit::Asset;
using bg_kit::Call;
using bg_kit::Road;

// Values are compared as text, so a number, a flag or a whole array fits in one string: the pool's
// empty table, for instance, reads as [0,1,0,0,0,0].
std::string T(const CValue& v) { return BgWorld_Text(v); }

// The strips made here step once after the test's hook: the table gives them a background.
BgWorld World() {
  BgWorld w;
  w.table = "{\n\tbg_name: none\n}\n";
  return w;
}

// Creates the strip instance straight from its object, without the creation script and so without
// a background id or start position. A test sets the fields its parts depend on, such as animate,
// by hand.
CValue Strip(const CScriptFrame& f) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), bg_kit::StripObject(f)});
}

// The limit is strict. A part 64 wide at -129 has its right edge at -65, past -64, and flags its
// strip; at -128 the edge is exactly -64 and the flag stays off. The third case repeats the first
// position in another mode, so only the mode can hold the flag back.
TEST(BgParts, APartFlagsItsStripOnlyOnceAWidthPastTheLeftEdgeWhileDriving) {
  struct Case {
    double x;
    const char* mode;
    bool flagged;
  };
  const Case cases[] = {{-129, "road", true}, {-128, "road", false}, {-129, "destination", false}};
  BgWorld w = World();
  std::vector<bool> got;
  ASSERT_EQ(
      BgWorld_Once(
          w,
          [&](const CScriptFrame& f) {
            for (const Case& c : cases) {
              // The road is shared by the cases, so the mode is written before the part moves. The
              // strip is new for each case, because a flag left by the first one would show up in
              // the next.
              f.Of(Road(f), var_mode) = CValue(c.mode);
              const CValue strip = Strip(f);
              const CValue part = f.New(qxl_id_struct_bg_part, {CValue(c.x), CValue(0), Asset(f, "spr_t_w64"), strip});
              // A move by 0 runs the edge check on exactly the position the part was made with.
              Call(f, part, var_move, {CValue(0)});
              got.push_back(f.Of(strip, var_remove_left).Bool());
            }
          }),
      "");
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].flagged) << cases[i].x << cases[i].mode;
}

// An animated part advances 0.15 of a frame per move. After 26 moves it stands at 3.9; the 27th
// would give 4.05, past the sprite's four frames, so the counter restarts at 0 and the remainder
// of 0.05 is dropped.
TEST(BgParts, AnAnimatedPartWrapsToFrameZeroAndAStillOneStays) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(
      BgWorld_Once(
          w,
          [&](const CScriptFrame& f) {
            for (const bool animate : {true, false}) {
              const CValue strip = Strip(f);
              // Animation is switched on the strip, not on the part, so the flag is set before the
              // part is made and moved.
              f.Of(strip, var_animate) = CValue(animate);
              const CValue part = f.New(qxl_id_struct_bg_part, {CValue(0), CValue(0), Asset(f, "spr_t_anim4"), strip});
              std::string trace;
              for (int i = 1; i <= 27; ++i) {
                Call(f, part, var_move, {CValue(0)});
                // Samples the first move, the last one before the wrap and the wrap itself; a
                // still part must read 0 at the same three moments.
                if (i == 1 || i == 26 || i == 27) trace += T(f.Of(part, var_ii)) + " ";
              }
              got.push_back(trace);
            }
          }),
      "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, 5), "0.15 ");
  EXPECT_EQ(got[0].substr(got[0].size() - 2), "0 ");  // 3.9 + 0.15 reaches 4: back to 0
  EXPECT_EQ(got[1], "0 0 0 ");
}

TEST(BgParts, AStandingSpriteDiesPastTheEdgeAndDrawsOnlyInsideItsWindow) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(
      BgWorld_Once(w,
                   [&](const CScriptFrame& f) {
                     const CValue strip = Strip(f), tree = Asset(f, "spr_t_tree40");
                     const auto make = [&](double x) {
                       return f.New(qxl_id_struct_bg_sprite, {tree, CValue(x), CValue(5), CValue(6), strip, CValue(0)});
                     };
                     // The sprite still lives at exactly -140 and is dead half a pixel further
                     // left, so the limit itself belongs to the living side.
                     for (const double x : {-140.0, -140.5}) {
                       const CValue s = make(x);
                       Call(f, s, var_move, {CValue(0)});
                       got.push_back(T(f.Of(s, var_dead)));
                     }
                     // Outside the driving mode a sprite survives far past the limit: -400 would
                     // be dead by the check above, yet dead stays 0.
                     f.Of(Road(f), var_mode) = CValue("destination");
                     const CValue parked = make(-400);
                     Call(f, parked, var_move, {CValue(0)});
                     got.push_back(T(f.Of(parked, var_dead)) + " " + T(f.Of(parked, var_building)));
                     const CValue s = make(0);
                     g_bgWorld->recording = true;
                     // These offsets straddle both ends of the drawing window. With the sprite at
                     // x 0, -254 and 734 are drawn while -255 and 735 are not.
                     for (const double ox : {-255.0, -254.0, 734.0, 735.0}) {
                       // A marker goes in ahead of the draw, so a skipped draw is visible as a
                       // marker with no sprite call behind it.
                       g_bgWorld->draws.push_back("ox " + T(CValue(ox)));
                       Call(f, s, var_draw, {CValue(ox), CValue(0)});
                     }
                     f.Of(Road(f), var_is_night) = CValue(true);
                     g_bgWorld->draws.push_back("night");
                     // The sprite's own place is added to the offsets: x 0 + 10 = 10 and y 5 + 2 =
                     // 7. At night frame 1 replaces frame 0, and the corner shader flag is set to
                     // 1 and then back to 0 before the sprite is drawn.
                     Call(f, s, var_draw, {CValue(10), CValue(2)});
                     g_bgWorld->recording = false;
                   }),
      "");
  EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "0 0"}));
  std::vector<std::string> sprites;
  // Keeps the markers, the sprite draws and the corner shader calls; rfind at position 0 is a
  // prefix test. Other recorded calls are ignored, so they can change without breaking the
  // comparison.
  for (const std::string& d : w.draws) {
    if (d.rfind("ox", 0) == 0 || d == "night" || d.rfind("draw_sprite_ext", 0) == 0 ||
        d.rfind("shader_enable_corner_id", 0) == 0)
      sprites.push_back(d);
  }
  // Formatted by the same function as the recorded arguments, so the fraction 200/255 is rounded
  // to the same digits on both sides.
  const std::string alpha = T(CValue(200 / 255.0));
  EXPECT_EQ(sprites, (std::vector<std::string>{"ox -255", "ox -254", "shader_enable_corner_id 1",
                                               "draw_sprite_ext spr_t_tree40 0 -254 5 1 1 0 16777215 " + alpha,
                                               "ox 734", "shader_enable_corner_id 1",
                                               "draw_sprite_ext spr_t_tree40 0 734 5 1 1 0 16777215 " + alpha, "ox 735",
                                               "night", "shader_enable_corner_id 1", "shader_enable_corner_id 0",
                                               "draw_sprite_ext spr_t_tree40 1 10 7 1 1 0 16777215 " + alpha}));
}

TEST(BgParts, APartDrawsItsNightFrameAtNight) {
  BgWorld w = World();
  ASSERT_EQ(
      BgWorld_Once(
          w,
          [&](const CScriptFrame& f) {
            const CValue strip = Strip(f);
            f.Of(strip, var_animate) = CValue(true);
            const CValue part = f.New(qxl_id_struct_bg_part, {CValue(3), CValue(4), Asset(f, "spr_t_anim4"), strip});
            // The counter is put on frame 2 so that the two draws can be told apart: by day the
            // part shows frame 2, at night frame 1 whatever the counter says. The place is part
            // plus offset, 3 + 10 = 13 and 4 + 20 = 24.
            f.Of(part, var_ii) = CValue(2);
            g_bgWorld->recording = true;
            Call(f, part, var_draw, {CValue(10), CValue(20)});
            f.Of(Road(f), var_is_night) = CValue(true);
            Call(f, part, var_draw, {CValue(10), CValue(20)});
            g_bgWorld->recording = false;
          }),
      "");
  EXPECT_EQ(w.draws, (std::vector<std::string>{"draw_sprite spr_t_anim4 2 13 24", "draw_sprite spr_t_anim4 1 13 24"}));
}

TEST(BgParts, APoolKillsByPartDropsFarDeadSpritesAndCompacts) {
  BgWorld w = World();
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue pool = f.New(qxl_id_struct_bg_sprites), road = Road(f);
                           // A fresh pool is not an empty array: both tables start with a -1
                           // placeholder, which the first added sprite has to replace.
                           got.push_back(T(f.Of(pool, var_empty)) + " " + T(f.Of(pool, var_struct)));
                           // Six sprites 30 px wide; parts 0..5, at x 0, 100, ... .
                           for (int32_t i = 0; i < 6; ++i) {
                             const CValue s =
                                 f.New(qxl_id_struct_bg_sprite, {bg_kit::Asset(f, "spr_t_house"), CValue(i * 100),
                                                                 CValue(0), CValue(5), road, CValue(i)});
                             // Kill looks sprites up by this part number, so it is set to match
                             // the slot; later the numbers tell which sprites were kept.
                             f.Of(s, var_part) = CValue(i);
                             Call(f, pool, var_add, {s});
                           }
                           Call(f, pool, var_kill, {CValue(3)});
                           std::string dead;
                           for (int32_t i = 0; i < 6; ++i) dead += T(f.Of(f.Of(pool, var_struct)[i].Get(), var_dead));
                           got.push_back(dead);
                           // Parts 1, 3 and 4 are now dead, and 0, 2 and 5 alive.
                           for (const int32_t part : {1, 4}) Call(f, pool, var_kill, {CValue(part)});
                           // The killed sprites stay until their centre is past -200: part 1 (x 100) after
                           // -316, parts 3 and 4 later.
                           Call(f, pool, var_move, {CValue(-316)});
                           got.push_back(T(f.Of(pool, var_empty)));
                           // The moves add up to -716. Part 3 is then at -416 and part 4 at -316,
                           // both past the limit, so their slots are marked empty. Part 0 is
                           // further left than either but alive, and keeps its slot.
                           Call(f, pool, var_move, {CValue(-400)});
                           got.push_back(T(f.Of(pool, var_empty)));
                           // Compaction closes the gaps and keeps the order: slots 0, 2 and 5
                           // become 0, 1 and 2, and count falls from 6 to 3.
                           Call(f, pool, var_sort);
                           std::string kept;
                           for (int32_t i = 0; i < f.Of(pool, var_count).Int(); ++i) {
                             kept += T(f.Of(f.Of(pool, var_struct)[i].Get(), var_part));
                           }
                           got.push_back(T(f.Of(pool, var_count)) + " " + kept);
                           Call(f, pool, var_teleport, {CValue(1000), CValue(5)});
                           // Slot 2 now holds part 5, which the moves had left at 500 - 716 =
                           // -216. Shifting that by 1000 would give 784, but the sprite is at
                           // 1005, so the old position does not simply carry over.
                           got.push_back(T(f.Of(f.Of(pool, var_struct)[2].Get(), var_x)));
                           Call(f, pool, var_clear);
                           got.push_back(T(f.Of(pool, var_count)));
                           g_bgWorld->recording = true;
                           Call(f, pool, var_draw, {CValue(0), CValue(0)});
                           g_bgWorld->recording = false;
                         }),
            "");
  EXPECT_EQ(got,
            (std::vector<std::string>{"-1 [-1]", "000100", "[0,1,0,0,0,0]", "[0,1,0,1,1,0]", "3 025", "1005", "0"}));
  // Six sprites have left the pool by now, three dropped as dead and three cleared, but only three
  // such lines are logged.
  EXPECT_EQ(BgWorld_Lines(w, "struct deleted"), 3u);
  // A cleared pool draws nothing but the text alignment.
  EXPECT_EQ(w.draws, (std::vector<std::string>{"draw_set_halign 0", "draw_set_valign 0"}));
}

}  // namespace bg_parts_test
