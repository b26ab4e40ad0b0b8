// The map screen's picture, composed every shown frame from the map's data
// into the map's own surfaces: three tiled textures, two terrain masks, the
// composed sheet and its blurred copy (the texture of the folding sheet);
// the screen itself only gets debug text in the GUI pass. Clean Up frees
// the map's paths and surfaces.
// Invariants: nothing is drawn and no surface touched while the map is not
// shown; a surface is checked before each use and made again when missing
// (so a lost one is whole again after one frame); no target or shader of
// this event stays set after it; the loop counters live on the map.
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace map_draw {

using namespace map_draw_kit;

// These ids go to the built-ins as plain numbers, with no lookup by name as DrawFamily does for
// its objects, so they have to match the data file's numbering.
constexpr double kForestTile = 3342, kCityTile = 3318, kMountainTile = 3359, kGradient = 3398, kClearing = 3309;
constexpr double kEdgeLake = 3352, kGridTile = 3385, kGrainTile = 3320, kTopGrain = 3354, kRing = 3367;
constexpr double kHere = 3375, kCenterGlyph = 3392, kCalendarGlyph = 3393, kDebugFont = 7;
constexpr double kTerrainShader = 41, kCityShader = 40, kBlurShader = 24;
// The engine packs colours with blue in the high byte: 16711680 is 0xFF0000 and draws blue, and
// 8421376 is 0x808000, half blue plus half green, which is teal.
constexpr double kWhite = 16777215, kBlack = 0, kBlue = 16711680, kTeal = 8421376;

// The surface in `b`, made at w x h first when it does not exist.
CValue Ensure(const CScriptFrame& f, const CVariableBinding& b, double w, double h) {
  // The number test comes first so that a field never set does not reach surface_exists. The size
  // counts only when the surface is made: an existing one comes back at whatever size it already
  // has.
  const CValue s = Me(f, b);
  if (!IsNumber(s) || !f.Call(mfn_surface_exists, {s}).Bool()) {
    f.Self(b) = f.Call(mfn_surface_create, {CValue(w), CValue(h)});
  }
  // Read again instead of returning `s`, which still holds the old handle when the surface has
  // just been made.
  return Me(f, b);
}
// Leaves the surface as the current target, so each call needs a Reset before the next surface is
// begun. The clear wipes last frame's picture; with alpha 0 the undrawn parts stay transparent.
CValue Target(const CScriptFrame& f, const CVariableBinding& b, double w, double h, double clear, double alpha) {
  const CValue s = Ensure(f, b, w, h);
  f.Call(mfn_surface_set_target, {s});
  f.Call(mfn_draw_clear_alpha, {CValue(clear), CValue(alpha)});
  return s;
}
void Reset(const CScriptFrame& f) { f.Call(mfn_surface_reset_target); }

// The instance fields the map-object family reads (built-in variables).
CVariableBinding md_image_angle{"image_angle"}, md_image_xscale{"image_xscale"}, md_image_yscale{"image_yscale"};
CVariableBinding md_image_index{"image_index"}, md_image_blend{"image_blend"}, md_sprite_index{"sprite_index"};
CValue InstVar(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) { return f.Of(inst, b).Get(); }
CValue InstVar(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(mfn_variable_instance_get, {inst, CValue(name)});
}

// The families differ in where sprite, scale and tint come from. Forest, desert, mountain and city
// share one sprite passed by the caller, while lakes and pen marks bring their own instance's
// sprite at scale 1. Mountains keep their instance's blend, and pen marks take the map's pen
// colour.
enum class Family { kForest, kDesert, kMountain, kCity, kLake, kPenMark };

// Every instance of one map object, drawn the one way its family asks.
void DrawFamily(const CScriptFrame& f, const char* object, Family kind, const CValue& sprite) {
  const CValue obj = Asset(f, object);
  // An object without a valid index has nothing to draw, and the count below must not be asked for
  // it.
  if (Num(obj, -1) < 0) return;
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  // Counted once: no instance is made or destroyed while the map draws.
  const double count = Num(f.Call(mfn_instance_number, {obj}));
  // The counter is the map's own `i`, read afresh each round. DrawFamily must therefore not be
  // called from inside another loop over `i`, as it would leave that loop's counter at this
  // object's count.
  for (f.Self(mv_i) = CValue(0); Num(Me(f, mv_i)) < count; f.Self(mv_i) = CValue(Num(Me(f, mv_i)) + 1)) {
    const CValue inst = f.Call(mfn_instance_find, {obj, Me(f, mv_i)});
    // Instances are stored relative to the grid, so the grid origin is added: with the grid at
    // -40, an instance at x 100 is drawn at 60. Scrolling the map moves only the origin, not the
    // instances.
    const double x = gx + Num(InstVar(f, inst, mv_x)), y = gy + Num(InstVar(f, inst, mv_y));
    const double angle = Num(InstVar(f, inst, md_image_angle));
    // The fallback is 1 here because a scale of 0 would make the sprite vanish.
    const double xs = Num(InstVar(f, inst, md_image_xscale), 1), ys = Num(InstVar(f, inst, md_image_yscale), 1);
    const double frame = Num(InstVar(f, inst, md_image_index));
    switch (kind) {
      case Family::kForest:
      case Family::kDesert:
        SpriteExt(f, sprite, frame, x, y, xs, ys, angle, CValue(kWhite), 1);
        break;
      case Family::kMountain:
        SpriteExt(f, sprite, frame, x, y, xs, ys, angle, InstVar(f, inst, md_image_blend), 1);
        break;
      case Family::kCity:
        // The x scale serves both axes, so a city keeps its proportions whatever its y scale says.
        SpriteExt(f, sprite, frame, x, y, xs, xs, angle, CValue(kWhite), 1);
        break;
      case Family::kLake:
        SpriteExt(f, InstVar(f, inst, md_sprite_index), frame, x, y, 1, 1, angle, CValue(kWhite), 1);
        break;
      case Family::kPenMark:
        SpriteExt(f, InstVar(f, inst, md_sprite_index), 0, x, y, 1, 1, angle, Me(f, mv_pen_marker_color), 1);
        break;
    }
  }
}

void Clearing(const CScriptFrame& f) {
  // Tinting with black zeroes the sprite's colour but keeps its shape, which blots out whatever
  // the mask already holds around destination 0. What is drawn after this call is not affected, so
  // its place in each mask's order matters.
  SpriteExt(f, CValue(kClearing), 0, MeN(f, mv_grid_pos_x) + Num(MeAt(f, mv_dest_x, 0)),
            MeN(f, mv_grid_pos_y) + Num(MeAt(f, mv_dest_y, 0)), 1, 1, 0, CValue(kBlack), 1);
}

void Tiled(const CScriptFrame& f, double sprite, const CValue& colour, double alpha, double x, double y) {
  f.Call(mfn_draw_sprite_tiled_ext,
         {CValue(sprite), CValue(0), CValue(x), CValue(y), CValue(1), CValue(1), colour, CValue(alpha)});
}

bool Debug(const CScriptFrame& f) {
  return f.Call(mfn_keyboard_check, {CValue(17)}).Bool() && Flag(Global(var_DEBUG_COMMANDS).Get());
}

// The debug cell labels: the arithmetic runs every frame, the text only
// under the debug keys.
void CellLabels(const CScriptFrame& f) {
  // The label loops cover twice `grid_w` columns: with a `grid_w` of 20, columns 0 to 39 are
  // labelled. Each label sits 4 pixels inside its cell, so with cells of 16 the label "3,5" starts
  // at 52 and 84 from the grid origin.
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y), size = MeN(f, mv_grid_size);
  const double cols = 2 * MeN(f, mv_grid_w), rows = MeN(f, mv_grid_h);
  const bool debug = Debug(f);
  for (f.Self(mv_xx) = CValue(0); Num(Me(f, mv_xx)) < cols; f.Self(mv_xx) = CValue(Num(Me(f, mv_xx)) + 1)) {
    for (f.Self(mv_yy) = CValue(0); Num(Me(f, mv_yy)) < rows; f.Self(mv_yy) = CValue(Num(Me(f, mv_yy)) + 1)) {
      // Skipping the round, not the loops, lets the counters run to their end, so `xx` and `yy`
      // finish with the same values whether or not debug is on.
      if (!debug) continue;
      const double col = Num(Me(f, mv_xx)), row = Num(Me(f, mv_yy));
      const std::string label = Str(f, CValue(col)) + "," + Str(f, CValue(row));
      Text(f, gx + col * size + 4, gy + row * size + 4, CValue(label.c_str()));
    }
  }
}

// The uniform and texture stage helpers act on the shader that is set at the moment of the call,
// so they belong between shader_set and the draw that uses their values.
void Uniform(const CScriptFrame& f, const CVariableBinding& handle, double a) {
  f.Call(mfn_shader_set_uniform_f, {Me(f, handle), CValue(a)});
}
void Uniform(const CScriptFrame& f, const CVariableBinding& handle, double a, double b) {
  f.Call(mfn_shader_set_uniform_f, {Me(f, handle), CValue(a), CValue(b)});
}
void UniformArray(const CScriptFrame& f, const CVariableBinding& handle, const CVariableBinding& array) {
  f.Call(mfn_shader_set_uniform_f_array, {Me(f, handle), Me(f, array)});
}
void Stage(const CScriptFrame& f, const CVariableBinding& sampler, const CValue& texture) {
  f.Call(mfn_texture_set_stage, {Me(f, sampler), texture});
}
// Fetched anew each frame, because a surface that was lost and remade has a different texture. The
// surface must already exist, which Textures ensures by running earlier in the frame.
CValue SurfaceTexture(const CScriptFrame& f, const CVariableBinding& b) {
  return f.Call(mfn_surface_get_texture, {Me(f, b)});
}
CValue SpriteTexture(const CScriptFrame& f, double sprite) {
  return f.Call(mfn_sprite_get_texture, {CValue(sprite), CValue(0)});
}

// The frame is built from six sprite frames: 0 to 3 are the corners, 4 is stretched along top and
// bottom, 5 down both sides. With a 400 by 200 map and a border of 16, the horizontal strips are
// 368 long and the vertical ones 168, so they just meet the corners.
void Border(const CScriptFrame& f) {
  const double w = MeN(f, mv_map_w), h = MeN(f, mv_map_h), b = MeN(f, mv_border_wh);
  const CValue s = Me(f, mv_border_sprite);
  Sprite(f, s, 0, w - b, h - b);
  Sprite(f, s, 1, w - b, 0);
  Sprite(f, s, 2, 0, 0);
  Sprite(f, s, 3, 0, h - b);
  auto stretched = [&](double frame, double x, double y, double sw, double sh) {
    f.Call(mfn_draw_sprite_stretched, {s, CValue(frame), CValue(x), CValue(y), CValue(sw), CValue(sh)});
  };
  stretched(4, b, 0, w - 2 * b, b);
  stretched(4, b, h - b, w - 2 * b, b);
  stretched(5, 0, b, b, h - 2 * b);
  stretched(5, w - b, b, b, h - 2 * b);
}

// Buttons keep their place in the same space as the map window, while the sheet's origin is the
// window's corner, so the map position is subtracted. A button at x 120 on a map at x 100 gets its
// glyph at 20 + 17 = 37. The glyph appears only for a gamepad player.
void Button(const CScriptFrame& f, const CVariableBinding& b, double glyph, double glyphDy, bool gp) {
  const CValue button = Me(f, b);
  const double mx = MeN(f, mv_map_x), my = MeN(f, mv_map_y);
  Call(f, mcall_scr_draw_button, {button, CValue(-mx), CValue(-my)});
  if (!gp) return;
  Sprite(f, CValue(glyph), 0, Round(f, Num(InstVar(f, button, "x")) - mx + 17),
         Round(f, Num(InstVar(f, button, "y")) - my + glyphDy));
}

// Position 0 is the start of the path. A path starting at (50, 30) with the grid at (10, 5) gives
// (60, 35), the point DrawRoad hands to the drawing script.
void RoadStart(const CScriptFrame& f, int32_t road, double* x, double* y) {
  const CValue path = MeAt(f, mv_road_path, road);
  *x = MeN(f, mv_grid_pos_x) + Num(f.Call(mfn_path_get_x, {path, CValue(0)}));
  *y = MeN(f, mv_grid_pos_y) + Num(f.Call(mfn_path_get_y, {path, CValue(0)}));
}
void DrawRoad(const CScriptFrame& f, int32_t road) {
  double x, y;
  RoadStart(f, road, &x, &y);
  f.Call(qxl_Script_scr_map_draw_path_with_sprites, {CValue(x), CValue(y), CValue(road)});
}

void Textures(const CScriptFrame& f, double w, double h) {
  // The tiles are anchored at the grid origin so that the pattern moves with the map when it
  // scrolls; anchored at 0 it would slide under the terrain.
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  Target(f, mv_forest_tex_surf, w, h, kWhite, 0);
  f.Call(mfn_draw_sprite_tiled, {CValue(kForestTile), CValue(0), CValue(gx), CValue(gy)});
  Reset(f);
  Target(f, mv_city_tex_surf, w, h, kBlack, 0);
  Tiled(f, kCityTile, Me(f, mv_city_col_normal), 1, gx, gy);
  Reset(f);
  Target(f, mv_mountain_tex_surf, w, h, kBlack, 0);
  f.Call(mfn_draw_sprite_tiled, {CValue(kMountainTile), CValue(0), CValue(gx), CValue(gy)});
  Reset(f);
}

void Masks(const CScriptFrame& f, double w, double h) {
  // Neither mask is shown as it is: Sheet draws them through the terrain and city shaders, which
  // receive the textures and colours. Both must be complete before Sheet starts.
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  Target(f, mv_forest_surf, w, h, kBlack, 0);
  DrawFamily(f, "obj_map_forest", Family::kForest, Me(f, mv_forest_sprite));
  DrawFamily(f, "obj_map_desert", Family::kDesert, Me(f, mv_desert_sprite));
  // Placed between the families on purpose: forest and desert around destination 0 are blotted
  // out, while mountains, drawn next, stay whole.
  Clearing(f);
  DrawFamily(f, "obj_map_mountain", Family::kMountain, Me(f, mv_mountain_sprite));
  Reset(f);
  Target(f, mv_city_surf, w, h, kBlack, 0);
  DrawFamily(f, "obj_map_city", Family::kCity, Me(f, mv_city_sprite));
  DrawFamily(f, "obj_map_lake", Family::kLake, CValue());
  Colour(f, CValue(kBlue));
  // Mind the units: `gridH` is already in pixels, while `gridW` is still in cells and is
  // multiplied by `size` where it is used.
  const double size = MeN(f, mv_grid_size), gridH = MeN(f, mv_grid_h) * size, gridW = MeN(f, mv_grid_w);
  // The negative `dx` values put these lakes left of the grid, in pixels, and `fy` is a share of
  // the grid's height: at a height of 400 they lie at y 200, 60, 300 and 320.
  const struct { double frame, dx, fy; } lakes[] = {{0, -188, 0.5}, {0, -300, 0.15}, {1, -168, 0.75}, {1, -225, 0.8}};
  for (const auto& l : lakes)
    SpriteExt(f, CValue(kEdgeLake), l.frame, gx + l.dx, gy + gridH * l.fy, 3, 3, 0, CValue(kWhite), 1);
  Clearing(f);
  // Fills the last `grid_w_extra` columns over the full height, in the blue set above. With 40
  // columns, 4 extra and cells of 16, the band runs from x 576 to 640. It comes after the
  // clearing, so it is not blotted out.
  Rect(f, gx + (gridW - MeN(f, mv_grid_w_extra)) * size, gy, gx + gridW * size, gy + gridH, false);
  const int32_t rivers = Int(Me(f, mv_rivers), 0);
  // A path is drawn as a thin line, so each river is drawn nine times, once in place and once
  // shifted to each neighbouring pixel, to make it about three pixels wide.
  static constexpr double kRiver[9][2] = {{0, 0}, {1, 1}, {1, -1}, {1, 0}, {-1, 1}, {-1, -1}, {-1, 0}, {0, 1}, {0, -1}};
  for (f.Self(mv_i) = CValue(0); Num(Me(f, mv_i)) < rivers; f.Self(mv_i) = CValue(Num(Me(f, mv_i)) + 1)) {
    const CValue path = MeAt(f, mv_river_path, Int(Me(f, mv_i)));
    Colour(f, CValue(kBlue));
    // With its last argument false, draw_path puts the path's start at the given point. The first
    // point is therefore added back in, or every river would begin at the grid origin: a first
    // point of (30, 12) on a grid at (10, 5) starts at (40, 17).
    const double px = Num(f.Call(mfn_path_get_point_x, {path, CValue(0)}));
    const double py = Num(f.Call(mfn_path_get_point_y, {path, CValue(0)}));
    for (const auto& d : kRiver) {
      f.Call(mfn_draw_path, {path, CValue(gx + px + d[0]), CValue(gy + py + d[1]), CValue(false)});
    }
  }
  Reset(f);
}

// Step 7: everything on the composed sheet, in its layer order.
void Sheet(const CScriptFrame& f, bool gp) {
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  // The event arrives here with white and centred text, so the labels' colour, font and alignment
  // are set first.
  Colour(f, CValue(kBlack));
  Font(f, CValue(kDebugFont));
  Align(f, 0, 0);
  CellLabels(f);
  Tiled(f, kGridTile, Me(f, mv_grid_col), 1, gx, gy);
  // The terrain.
  f.Call(mfn_shader_set, {CValue(kTerrainShader)});
  Uniform(f, mv_u_forest_offset, gx, gy);
  Uniform(f, mv_u_forest_pixel_w, MeN(f, mv_pixelw));
  Uniform(f, mv_u_forest_pixel_h, MeN(f, mv_pixelh));
  UniformArray(f, mv_u_forest_mtn_col, mv_mtn_col);
  UniformArray(f, mv_u_forest_forest_col, mv_forest_col);
  UniformArray(f, mv_u_forest_desert_col, mv_desert_col);
  Stage(f, mv_u_forest_texture, SurfaceTexture(f, mv_forest_tex_surf));
  Stage(f, mv_u_mountain_texture, SpriteTexture(f, kMountainTile));
  Stage(f, mv_u_mountain_gradient, SpriteTexture(f, kGradient));
  f.Call(mfn_draw_surface, {Me(f, mv_forest_surf), CValue(0), CValue(0)});
  f.Call(mfn_shader_reset);
  // Drawn after the shader is reset, so the terrain shader does not touch it, and before the
  // cities, so the grain darkens only the grid and terrain.
  Tiled(f, kGrainTile, CValue(kBlack), 0.125, gx, gy);
  // The cities and the water.
  f.Call(mfn_shader_set, {CValue(kCityShader)});
  Stage(f, mv_u_city_texture, SurfaceTexture(f, mv_city_tex_surf));
  // The forest texture surface has a second use here as the lakes' texture, so a change to it in
  // Textures alters the water as well.
  Stage(f, mv_u_city_lake_tex, SurfaceTexture(f, mv_forest_tex_surf));
  Uniform(f, mv_u_city_pixel_w, MeN(f, mv_pixelw));
  Uniform(f, mv_u_city_pixel_h, MeN(f, mv_pixelh));
  UniformArray(f, mv_u_city_col, mv_city_col);
  UniformArray(f, mv_u_water_ol_col, mv_lake_il_col);
  UniformArray(f, mv_u_water_il_col, mv_lake_il_col);
  UniformArray(f, mv_u_water_col, mv_lake_col);
  f.Call(mfn_draw_surface, {Me(f, mv_city_surf), CValue(0), CValue(0)});
  f.Call(mfn_shader_reset);
  // The roads, their side stops, the pen drawing, the hovered road again.
  const int32_t roads = Int(Me(f, mv_roads), 0);
  for (f.Self(mv_i) = CValue(0); Num(Me(f, mv_i)) < roads; f.Self(mv_i) = CValue(Num(Me(f, mv_i)) + 1)) {
    const int32_t r = Int(Me(f, mv_i));
    if (Flag(MeAt(f, mv_road_draw, r)) && !Flag(MeAt(f, mv_road_hidden, r)) && Flag(MeAt(f, mv_road_exists, r))) {
      DrawRoad(f, r);
    }
    Align(f, 0, 1);
    Colour(f, CValue(kTeal));
  }
  // A second pass over the roads, so that every icon lies above every road; in a single loop a
  // later road could cross an earlier one's icons. This pass does not ask for `road_draw`, so a
  // road that is not drawn can still show its stops.
  for (f.Self(mv_i) = CValue(0); Num(Me(f, mv_i)) < roads; f.Self(mv_i) = CValue(Num(Me(f, mv_i)) + 1)) {
    const int32_t r = Int(Me(f, mv_i));
    if (Flag(MeAt(f, mv_road_exists, r)) && !Flag(MeAt(f, mv_road_hidden, r))) MapDraw_SideStopIcons(f, r);
  }
  const CValue pen = Me(f, mv_pen_marker_sprite);
  if (IsNumber(pen) && f.Call(mfn_sprite_exists, {pen}).Bool()) {
    SpriteExt(f, pen, 0, gx, gy, 1, 1, 0, CValue(kWhite), 1);
  }
  // Drawn a second time so that the hovered road lies over its neighbours, the icons and the pen
  // drawing. -1 means that no road is hovered.
  const int32_t hovered = Int(Me(f, mv_path_hovered), -1);
  if (hovered != -1) DrawRoad(f, hovered);
  if (Num(Asset(f, "obj_map_pen_mark"), -1) >= 0 &&
      f.Call(mfn_instance_exists, {Asset(f, "obj_map_pen_mark")}).Bool()) {
    DrawFamily(f, "obj_map_pen_mark", Family::kPenMark, CValue());
  }
  // The selected destination's ring, the destinations, where the car is.
  const int32_t selected = Int(Me(f, mv_dest_selected), -1);
  if (selected != -1) {
    SpriteExt(f, CValue(kRing), MeN(f, mv_pen_marker_ii), gx + Num(MeAt(f, mv_dest_x, selected)),
              gy + Num(MeAt(f, mv_dest_y, selected)), 1, 1, MeN(f, mv_pen_marker_angle), Me(f, mv_pen_marker_color), 1);
  }
  const int32_t destinations = Int(Me(f, mv_destinations), 0);
  // Counted in a local variable, unlike the road loops, so the script called each round cannot
  // disturb the count through the map's `i`.
  for (int32_t d = 0; d < destinations; ++d) {
    if (Flag(MeAt(f, mv_dest_draw, d))) f.Call(qxl_Script_scr_map_draw_dest, {CValue(d)});
  }
  const CValue controller = Obj(f, "obj_road_controller");
  if (IsText(Field(controller, mv_mode), "destination")) {
    const int32_t here = Int(Me(f, mv_dest_current), -1);
    if (here != -1) Sprite(f, CValue(kHere), 0, gx + Num(MeAt(f, mv_dest_x, here)), gy + Num(MeAt(f, mv_dest_y, here)));
  } else {
    // The share of the road already driven: 30 of 120 gives 0.25. In reverse mode the path is
    // followed from its other end, so the same progress becomes 0.75. A missing `road_time` counts
    // as 1 to keep the divisor from being 0.
    double t = Num(Field(controller, mv_road_t)) / Num(Field(controller, mv_road_time), 1);
    if (Flag(Me(f, mv_reverse_mode))) t = 1 - t;
    // On the road the chosen road's path places the car; with none chosen
    // (a map shown while no road is driven) there is no marker.
    const CValue path = Me(f, mv_path_selected);
    if (IsNumber(path) && Num(path) >= 0 && f.Call(mfn_path_exists, {path}).Bool()) {
      Sprite(f, CValue(kHere), 0, gx + Num(f.Call(mfn_path_get_x, {path, CValue(t)})),
             gy + Num(f.Call(mfn_path_get_y, {path, CValue(t)})));
    }
  }
  if (Flag(Call(f, mcall_input_player_using_gamepad))) {
    Sprite(f, Me(f, mv_gp_cursor_sprite), 0, MeN(f, mv_gp_cursor_x) - MeN(f, mv_map_x), MeN(f, mv_gp_cursor_y));
  }
  f.Call(qxl_Script_scr_map_draw_road_sign);
  f.Call(qxl_Script_scr_map_draw_road_legend);
  f.Call(qxl_Script_scr_map_draw_legend);
  f.Call(qxl_Script_scr_map_draw_bonuses);
  // The border covers whatever the legends and signs draw at the sheet's edge, and the buttons go
  // on top of the border.
  Border(f);
  Button(f, mv_center_button, kCenterGlyph, -4, gp);
  if (!IsText(Me(f, mv_mode), "quest_preview")) Button(f, mv_calendar_button, kCalendarGlyph, 0, gp);
  // Anchored at 0, not at the grid origin, so this last grain stays still over the sheet while the
  // map scrolls beneath it.
  Tiled(f, kTopGrain, CValue(kBlack), 0.025, 0, 0);
}

}  // namespace map_draw

// The steps build on each other: textures and masks feed the sheet, the sheet feeds the blurred
// copy, and each target is reset before the next is set. A hidden map still runs the paired GUI
// begin and end calls but touches no surface.
QXL_EVENT(obj_map, Draw, 73) {
  using namespace map_draw;
  if (!Flag(Me(f, mv_show))) {
    Call(f, mcall_scr_draw_gui_begin);
    Call(f, mcall_scr_draw_gui_end);
    return;
  }
  const bool gp = Flag(Call(f, mcall_input_player_using_gamepad));
  Colour(f, CValue(kWhite));
  Align(f, 1, 1);
  const double w = MeN(f, mv_map_w), h = MeN(f, mv_map_h);
  Textures(f, w, h);
  Masks(f, w, h);
  // The only target here cleared at alpha 1: the sheet needs an opaque ground, since the masks
  // above it are transparent where nothing was drawn.
  Target(f, mv_surf, w, h, Num(Me(f, mv_bg_col)), 1);
  Sheet(f, gp);
  Reset(f);
  // Asked once and kept, so that the grid surface, its overlay and the GUI text agree within the
  // frame; the overlay uses `gridsurf` unchecked because this same value had it made.
  const bool debug = Debug(f);
  const double size = MeN(f, mv_grid_size);
  if (debug) {
    const CValue grid = Ensure(f, mv_gridsurf, MeN(f, mv_grid_w) * size, MeN(f, mv_grid_h) * size);
    f.Call(mfn_surface_set_target, {grid});
    f.Call(mfn_mp_grid_draw, {f.Call(mfn_keyboard_check, {CValue(18)}).Bool() ? Me(f, mv_grid_big) : Me(f, mv_grid)});
    Reset(f);
  }
  // The blur needs a surface of its own, because a surface cannot be read as a texture while it is
  // also the target.
  Target(f, mv_final_map_surf, w, h, kWhite, 0);
  f.Call(mfn_shader_set, {CValue(kBlurShader)});
  // A single pass along x only. The texel size is fixed and does not follow `w` and `h`.
  Uniform(f, mv_u_blur_hc_blur_vector, 1, 0);
  Uniform(f, mv_u_blur_hc_texel_size, 1.0 / 480, 1.0 / 270);
  f.Call(mfn_draw_surface, {Me(f, mv_surf), CValue(0), CValue(0)});
  f.Call(mfn_shader_reset);
  if (debug) {
    f.Call(mfn_draw_set_alpha, {CValue(0.5)});
    // The grid surface starts at cell 0, so the scroll is applied by choosing the source corner:
    // with the grid at -40 the copy begins 40 pixels in and lines up with the terrain.
    f.Call(mfn_draw_surface_part, {Me(f, mv_gridsurf), CValue(-MeN(f, mv_grid_pos_x)), CValue(-MeN(f, mv_grid_pos_y)),
                                   CValue(w), CValue(h), CValue(0), CValue(0)});
    // The draw alpha is global state, and left at 0.5 it would make later drawing half
    // transparent.
    f.Call(mfn_draw_set_alpha, {CValue(1)});
  }
  Reset(f);
  Call(f, mcall_scr_draw_gui_begin);
  if (debug) {
    Font(f, CValue(kDebugFont));
    Colour(f, CValue(kBlue));
    Align(f, 0, 0);
    Text(f, 20, 20, Me(f, mv_map_debug_string));
    Colour(f, CValue(kBlack));
    Font(f, CValue(kDebugFont));
    Align(f, 0, 0);
    CellLabels(f);
  }
  Call(f, mcall_scr_draw_gui_end);
}

// Frees the destinations' paths first and then the surfaces. The outer loop counts in `i` and the
// inner in `j`, both on the map, so the two must stay separate fields. A missing count reads as 0
// and skips its loop.
QXL_EVENT(obj_map, CleanUp, 0) {
  using namespace map_draw;
  const int32_t destinations = Int(Me(f, mv_destinations), 0);
  for (f.Self(mv_i) = CValue(0); Num(Me(f, mv_i)) < destinations; f.Self(mv_i) = CValue(Num(Me(f, mv_i)) + 1)) {
    const int32_t d = Int(Me(f, mv_i));
    const int32_t paths = Int(MeAt(f, mv_dest_paths, d), 0);
    for (f.Self(mv_j) = CValue(0); Num(Me(f, mv_j)) < paths; f.Self(mv_j) = CValue(Num(Me(f, mv_j)) + 1)) {
      f.Call(mfn_path_delete, {Elem(MeAt(f, mv_dest_path, d), Int(Me(f, mv_j)))});
    }
  }
  // The debug grid's surface too (it starts as -1, never a real surface).
  for (const CVariableBinding* b :
       {&mv_city_surf, &mv_forest_surf, &mv_overlay_surf, &mv_surf, &mv_final_map_surf, &mv_forest_tex_surf,
        &mv_city_tex_surf, &mv_mountain_tex_surf, &mv_road_surf, &mv_pen_marker_surf, &mv_gridsurf}) {
    const CValue s = Me(f, *b);
    // A field may be unset, still -1, or hold a surface the system has already dropped; only one
    // that still exists is freed.
    if (IsNumber(s) && Num(s) >= 0 && f.Call(mfn_surface_exists, {s}).Bool()) f.Call(mfn_surface_free, {s});
  }
}
