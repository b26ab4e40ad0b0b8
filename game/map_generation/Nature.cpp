// The first step of every new map: water at the edges, the corners and a
// few fixed places, free forests west and east, a desert block in the
// south-east, three stepped mountains ringed by forest, and the big grid
// forbidding the cells that water and mountain blockers touch.
// Invariants: every cell of the first and last column holds one more lake
// (the left one 48 pixels off the map), so all four edges are water; a
// mountain level exists only below its mountain's height and only levels
// above the base carry a blocker; a level's depth is its height; no river
// is laid.
#include <cmath>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace nature {

using namespace mapgen_kit;

// The one scale goes to both axes, so whatever is dressed here keeps its sprite's proportions.
void Look(const CScriptFrame& f, const CValue& inst, double frame, double scale, double angle) {
  SetVar(f, inst, "image_index", CValue(frame));
  SetVar(f, inst, "image_xscale", CValue(scale));
  SetVar(f, inst, "image_yscale", CValue(scale));
  SetVar(f, inst, "image_angle", CValue(angle));
}

// Answers for one cell from the map's size alone, with no random draw, so the coastline is the
// same on every map of that size.
bool Water(int x, int y, int w, int h) {
  // Halves round to the even neighbour: a width of 40 gives columns 20 and 10, and a width of 41
  // gives 20.5, which becomes 20.
  const int c = int(RoundEven(w * 0.5)), q = int(RoundEven(w * 0.25));
  if (y == 0 || y == h - 1) return true;
  // The corner blocks are uneven: five cells deep from the left and top (0 to 4), four from the
  // right and bottom (36 to 39 and 22 to 25 on a 40 by 26 map).
  if ((x <= 4 || x >= w - 4) && (y <= 4 || y >= h - 4)) return true;
  if (x == c && y == h - 4) return true;
  if (x == q && y == h - 3) return true;
  if (x >= c - 1 && x <= c + 1 && y == h - 3) return true;
  // An arm beside the north-east corner. At width 40 it runs down column 34 and along row 4,
  // closing off the land cells (35, 1) to (35, 3).
  const int fixed[][2] = {{w - 6, 1}, {w - 6, 2}, {w - 6, 3}, {w - 6, 4},
                          {w - 5, 4}, {w - 4, 4}, {w - 3, 4}, {w - 2, 4}};
  for (const auto& p : fixed) {
    if (x == p[0] && y == p[1]) return true;
  }
  return false;
}

void Lake(const CScriptFrame& f, double x, double y) {
  const CValue lake = Make(f, "obj_map_lake", x, y, -1);
  SetVar(f, lake, "image_angle", CValue(Irandom(f, 360)));
}

void Waters(const CScriptFrame& f, int w, int h, double size) {
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      if (Water(x, y, w, h)) Lake(f, x * size, y * size);
      // This test is separate from the one above, so a right-column cell that is already water
      // gets two lakes on the same spot, each with its own angle.
      if (x == 0 || x == w - 1) Lake(f, x * size - (x == 0 ? 48 : 0), y * size);
    }
  }
}

void Forests(const CScriptFrame& f, double w, double h, double size) {
  f.Self(mg_forests) = CValue(20);
  f.Self(mg_last_forests_begin) = CValue(16);
  for (int i = 0; i < 20; ++i) {
    double x = 0, y = 0;
    // Indexes 0 to 16 fall in the western half, in a band starting at 0.6 of the height; 17 to 19
    // go to the last tenth of the width.
    if (i <= 16) {
      x = Irandom(f, w * 0.5) * size;
      y = (h * 0.6 + Irandom(f, h * 0.2)) * size;
    } else {
      x = (w * 0.9 + Irandom(f, w * 0.1)) * size;
      // The draw is centred on the middle row: with h = 26 it starts at 13 - 6.5 = 6.5 cells and
      // reaches 19.5 at most.
      y = (h * 0.5 + Irandom(f, h * 0.5) - h * 0.25) * size;
    }
    const double angle = Irandom(f, 360), scale = Random(f, 2) + 2;
    f.Call(qxl_Script_scr_map_create_forest, {CValue(x), CValue(y), CValue(angle), CValue(scale)});
  }
}

void Deserts(const CScriptFrame& f, double w, double h, double size) {
  int32_t n = 0;
  // On a 40 by 26 map x runs from 28 to 39 and y from 16.6 to 25.6, which makes 12 * 10 = 120
  // patches.
  for (double x = w * 0.5 + 8; x < w; x += 1) {
    for (double y = h * 0.6 + 1; y < h; y += 1) {
      f.Self(mg_desert_x)[n] = CValue(x * size);
      f.Self(mg_desert_y)[n] = CValue(y * size);
      ++n;
    }
  }
  f.Self(mg_deserts) = CValue(n);
  const CValue sprite = f.Self(mg_desert_sprite).Get();
  for (int32_t i = 0; i < n; ++i) {
    const CValue d = Make(f, "obj_map_desert", AtN(f, mg_desert_x, i), AtN(f, mg_desert_y, i), -1);
    const double angle = Irandom(f, 360), scale = Random(f, 2) + 3;
    const double frame = Irandom(f, map_kit::SpriteN(f, sprite) - 1);
    Look(f, d, frame, scale, angle);
  }
}

void Mountains(const CScriptFrame& f, double w, double h, double size) {
  const CValue sprite = f.Self(mg_mountain_sprite).Get();
  f.Self(mg_mountains) = CValue(3);
  const double cx = w * 0.5 * size, cy = h * 0.4 * size;
  const double bases[3][2] = {{cx - 4, cy - 2}, {cx - 64, cy + 64}, {cx - 32, cy - 48}};
  f.Self(mg_mountain_max_height) = CValue(18);
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(mg_mtn_x)[i] = CValue(bases[i][0]);
    f.Self(mg_mtn_y)[i] = CValue(bases[i][1]);
    // Heights start at 10 and must not exceed the 18 levels of the loop below, or the top of a
    // mountain would be cut off.
    f.Self(mg_mtn_h)[i] = CValue(Irandom(f, 8) + 10);
    f.Self(mg_mtn_ii)[i] = CValue(Irandom(f, map_kit::SpriteN(f, sprite) - 1));
    f.Self(mg_mtn_ang)[i] = CValue(Irandom(f, 360));
  }
  const double width = map_kit::SpriteW(f, sprite);
  for (int32_t lv = 0; lv < 18; ++lv) {
    for (int32_t i = 0; i < 3; ++i) {
      const double mx = AtN(f, mg_mtn_x, i), my = AtN(f, mg_mtn_y, i);
      if (lv == 0) {
        // One random start angle turns the whole ring; its eight forests stay 45 degrees apart, 80
        // pixels from the mountain's centre.
        const double a0 = Irandom(f, 360);
        for (int k = 0; k < 8; ++k) {
          const double x = mx + LenX(f, 80, a0 + 45 * k), y = my + LenY(f, 80, a0 + 45 * k);
          const double angle = Irandom(f, 360), scale = Random(f, 2) + 2;
          f.Call(qxl_Script_scr_map_create_forest, {CValue(x), CValue(y), CValue(angle), CValue(scale)});
        }
      }
      // The shrink base is drawn afresh for each level and raised to the level below: level 0
      // always has scale 1, level 2 lies between 0.84² (about 0.71) and 0.88² (about 0.77).
      const double s = 0.88 - Random(f, 0.02) * lv;
      if (!Gt(AtN(f, mg_mtn_h, i), lv)) continue;
      // The sideways shift halves with each level, so the upper levels gather over the centre: a
      // sprite 128 wide may shift by 16 at the base, 8 at level 1 and 4 at level 2.
      const double off = width * 0.125 * std::pow(0.5, lv);
      const double x = mx - off + Irandom(f, off * 2), y = my - off + Irandom(f, off * 2);
      // The second colour's share falls with height: all of it at level 0, half at level 1, a
      // tenth at level 9.
      const CValue colour = f.Call(mgfn_merge_color, {CValue(0), CValue(255), CValue(1.0 / (lv + 1))});
      const double scale = std::pow(s, lv);
      const CValue level = Make(f, "obj_map_mountain", x, y, lv);
      f.Self(mg_mt_object) = level;
      // Levels share their mountain's frame and stay within 5 degrees of its angle, so the stack
      // reads as one shape.
      const double angle = AtN(f, mg_mtn_ang, i) - 5 + Irandom(f, 10);
      Look(f, level, AtN(f, mg_mtn_ii, i), scale, angle);
      SetVar(f, level, "image_blend", colour);
      // scr_mountains_add_to_grid compares this height with its argument to choose which levels
      // block the fine grid.
      f.Of(level, mg_h) = CValue(lv);
      if (lv == 0) continue;
      // The blocker copies the level's place, sprite, frame, scale and angle, so it covers the
      // same outline when the big grid is marked.
      const CValue block = Make(f, "obj_map_blocker", Num(GetVar(f, level, "x")), Num(GetVar(f, level, "y")), 0);
      f.Self(mg__block_object) = block;
      SetVar(f, block, "sprite_index", sprite);
      Look(f, block, Num(GetVar(f, level, "image_index")), Num(GetVar(f, level, "image_xscale")),
           Num(GetVar(f, level, "image_angle")));
      SetVar(f, block, "image_yscale", GetVar(f, level, "image_yscale"));
    }
  }
}

// Arguments are x, y, angle and scale, in that order. Self must be the map, because the frame
// count comes from its sprite field; that sprite has to be the one the object shows, since only
// the frame is set here.
void CreatePatch(const CScriptFrame& f, const char* object, const CVariableBinding& spriteB) {
  const CValue inst = Make(f, object, Num(f.Arg(0)), Num(f.Arg(1)), -1);
  const double frame = Irandom(f, map_kit::SpriteN(f, f.Self(spriteB).Get()) - 1);
  SetVar(f, inst, "image_index", CValue(frame));
  SetVar(f, inst, "image_xscale", f.Arg(3));
  SetVar(f, inst, "image_yscale", f.Arg(3));
  SetVar(f, inst, "image_angle", f.Arg(2));
}

}  // namespace nature

// Runs as the map, after scr_map_setup has made the big grid. The mountain road step depends on
// the levels made here, as it pulls its spiral back onto them.
QXL_SCRIPT(scr_map_generate_nature) {
  using namespace nature;
  const double w = SelfN(f, mg_grid_w, 40), h = SelfN(f, mg_grid_h, 26), size = SelfN(f, mg_grid_size, 32);
  Waters(f, int(w), int(h), size);
  Forests(f, w, h, size);
  Deserts(f, w, h, size);
  f.Self(mg_rivers) = CValue(0);
  f.Self(mg_river_splits) = CValue(0);
  Mountains(f, w, h, size);
  const CValue big = f.Self(mg_grid_big).Get();
  // The grid takes in the instances that exist at this moment, so both calls must follow Waters
  // and Mountains; blockers made later are not marked by them.
  f.Call(mgfn_mp_grid_add_instances, {big, Obj(f, "obj_map_lake"), CValue(true)});
  f.Call(mgfn_mp_grid_add_instances, {big, Obj(f, "obj_map_blocker"), CValue(true)});
}
GAME_BIND_SCRIPT(scr_map_generate_nature);

QXL_SCRIPT(scr_map_create_forest) { nature::CreatePatch(f, "obj_map_forest", mg_forest_sprite); }
GAME_BIND_SCRIPT(scr_map_create_forest);

// Deserts lays its block without this script, at scales from 3 to 5; the special destinations step
// uses it for a single patch of scale 2 at destination 9.
QXL_SCRIPT(scr_map_create_desert) { nature::CreatePatch(f, "obj_map_desert", mg_desert_sprite); }
GAME_BIND_SCRIPT(scr_map_create_desert);
