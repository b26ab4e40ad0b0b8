// The small records strips and layer parts are built from: a strip part, a
// standing sprite drawn through the wind shader, and a layer's pool of
// standing sprites with empty slots.
// Invariants: a part or sprite never removes itself from a list; parts flag
// their strip and sprites mark themselves dead only while the road
// controller is in "road" mode; a pool's live sprites keep their order.
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

// ---- struct_bg_part ----------------------------------------------------------------------

QXL_SCRIPT(struct_bg_part_move) {
  using namespace bg_kit;
  // The frame moves on by is, 0.15 a call, and goes back to 0 once it reaches the frame count:
  // with 4 frames the 27th call makes 4.05 and restarts it.
  if (f.Self(var_animate).Bool()) {
    f.Self(var_ii) += f.Self(var_is).Get();
    if (f.Self(var_ii).Get() >= f.Self(var_iis).Get()) f.Self(var_ii) = CValue(0);
  }
  f.Self(var_x) += f.Arg(0);
  // Its right edge more than one part width past the view's left edge.
  if (Driving(f) && CValue(f.Self(var_x)) + f.Self(var_w).Get() < CValue(0) - f.Self(var_w).Get()) {
    // A part 100 wide at x -200 has its right edge at -100 and stays; at -201 it raises the flag.
    // This only marks the strip, and the part goes on moving and drawing until it is taken out.
    f.Of(f.Self(var_strip).Get(), var_remove_left) = CValue(true);
  }
}

// The arguments are offsets added to the part's own position. At night frame 1 replaces the
// animation, though move keeps counting ii.
QXL_SCRIPT(struct_bg_part_draw) {
  using namespace bg_kit;
  const CValue sprite = f.Self(var_sprite);
  if (!f.Call(fn_sprite_exists, {sprite}).Bool()) return;
  const CValue frame = Night(f) ? CValue(1) : CValue(f.Self(var_ii));
  f.Call(fn_draw_sprite, {sprite, frame, CValue(f.Self(var_x)) + f.Arg(0), CValue(f.Self(var_y)) + f.Arg(1)});
}

// Width and frame count are read once, so a later change of sprite must renew w and iis too.
// animate is copied from the strip, and switching it on the strip afterwards doesn't reach
// existing parts.
QXL_CONSTRUCTOR(struct_bg_part) {
  f.Self(var_x) = f.Arg(0);
  f.Self(var_y) = f.Arg(1);
  f.Self(var_sprite) = f.Arg(2);
  f.Self(var_w) = f.Call(fn_sprite_get_width, {f.Arg(2)});
  f.Self(var_strip) = f.Arg(3);
  f.Self(var_dead) = CValue(false);
  f.Self(var_ii) = CValue(0);
  f.Self(var_iis) = f.Call(fn_sprite_get_number, {f.Arg(2)});
  f.Self(var_is) = CValue(0.15);
  f.Self(var_animate) = CValue(f.Of(f.Arg(3), var_animate).Bool());
  f.Self(var_move) = f.Method(&qxl_Script_struct_bg_part_move);
  f.Self(var_draw) = f.Method(&qxl_Script_struct_bg_part_draw);
}

// ---- struct_bg_sprite ---------------------------------------------------------------------

QXL_SCRIPT(struct_bg_sprite_move) {
  // The pool's move doesn't go through this method: it shifts x itself. Here a sprite 60 wide is
  // marked dead once x falls below -160.
  f.Self(var_x) += f.Arg(0);
  if (bg_kit::Driving(f) && CValue(f.Self(var_x)) + f.Self(var_w).Get() < -100) f.Self(var_dead) = CValue(true);
}

QXL_SCRIPT(struct_bg_sprite_draw) {
  using namespace bg_kit;
  const CValue sx = f.Arg(0) + CValue(f.Self(var_x)), sy = f.Arg(1) + CValue(f.Self(var_y));
  // The 480-pixel view with a margin of 255 on either side.
  if (!(sx > -255 && sx < 735)) return;
  const CValue road = Road(f), sprite = f.Self(var_sprite);
  f.Call(fn_shader_enable_corner_id, {CValue(true)});
  const CValue uvs = f.Call(fn_sprite_get_uvs, {sprite, f.Self(var_ii)});
  const CValue pair = uvs.Length() >= 3 ? ArrayOf(f, {uvs[0], uvs[2]}) : ArrayOf(f, {CValue(0), CValue(0)});
  // Uniforms go to the shader in use, and nothing here selects one, so the wind shader must be set
  // before this is called.
  f.Call(fn_shader_set_uniform_f, {f.Of(road, var_u_wind_x), sx * 8});
  f.Call(fn_shader_set_uniform_f, {f.Of(road, var_u_wind), CValue(f.Self(var_wind).Bool() ? 1 : 0)});
  f.Call(fn_shader_set_uniform_f_array, {f.Of(road, var_u_uv_sides), pair});
  f.Call(fn_shader_set_uniform_f, {f.Of(road, var_u_extra_z), f.Self(var_layer_z)});
  CValue frame = f.Self(var_ii);
  // Night shows frame 1 without corner ids. The switch outlasts the draw, so both cases set it
  // rather than rely on the sprite before.
  if (Night(f)) {
    frame = CValue(1);
    f.Call(fn_shader_enable_corner_id, {CValue(false)});
  }
  f.Call(fn_draw_sprite_ext,
         {sprite, frame, sx, sy, CValue(1), CValue(1), CValue(0), CValue(16777215), f.Self(var_alpha)});
}

// xmod is the offset from the part's x that the pool's teleport restores. teleport and kill also
// match on part, which is not set here.
QXL_CONSTRUCTOR(struct_bg_sprite) {
  const CValue sprite = f.Arg(0), strip = f.Arg(4);
  f.Self(var_building) = CValue(false);
  f.Self(var_x) = f.Arg(1);
  f.Self(var_y) = f.Arg(2);
  f.Self(var_xmod) = f.Arg(5);
  f.Self(var_sprite) = sprite;
  f.Self(var_ii) = CValue(0);
  f.Self(var_wind) = CValue(false);
  f.Self(var_bglayer) = f.Arg(3);
  f.Self(var_strip) = strip;
  f.Self(var_dead) = CValue(false);
  // alpha holds the height as a fraction of 255, not an opacity, and draw hands it over as the
  // sprite's alpha: 51 pixels give 0.2, and 255 is the tallest that stays within 1.
  f.Self(var_alpha) = f.Call(fn_sprite_get_height, {sprite}) / 255.0;
  f.Self(var_swapped) = CValue(false);
  f.Self(var_w) = f.Call(fn_sprite_get_width, {sprite});
  f.Self(var_h) = f.Call(fn_sprite_get_height, {sprite});
  // An owner without a depth of its own (the road controller of the layer parts) gives 0.
  const bool depth = f.Call(fn_variable_instance_exists, {strip, "layer_z"}).Bool();
  f.Self(var_layer_z) = depth ? stats_kit::Num(f.Of(strip, var_layer_z).Get(), 0) : CValue(0);
  if (!f.Arg(6).IsUndefined()) f.Self(var_building) = f.Arg(6);
  f.Self(var_move) = f.Method(&qxl_Script_struct_bg_sprite_move);
  f.Self(var_draw) = f.Method(&qxl_Script_struct_bg_sprite_draw);
}

// ---- struct_bg_sprites ------------------------------------------------------------------------

namespace bg_pool {

// The constructor leaves empty as -1 rather than an array, so the length is tested before the
// index; a slot without a flag counts as filled.
bool Empty(const CScriptFrame& f, int32_t i) {
  const CValue empty = f.Self(var_empty);
  return empty.Length() > i && empty[i].Bool();
}

bool OfPart(const CScriptFrame& f, const CValue& s, const CValue& part) {
  return bg_kit::Same(f.Of(s, var_part).Get(), part);
}

}  // namespace bg_pool

QXL_SCRIPT(struct_bg_sprites_draw) {
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  const int32_t n = f.Self(var_count).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (!bg_pool::Empty(f, i)) bg_kit::Call(f, f.Self(var_struct)[i].Get(), var_draw, {f.Arg(0), f.Arg(1)});
  }
}

QXL_SCRIPT(struct_bg_sprites_move) {
  const int32_t n = f.Self(var_count).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (bg_pool::Empty(f, i)) continue;
    const CValue s = f.Self(var_struct)[i];
    f.Of(s, var_x) += f.Arg(0);
    // Only a sprite already marked dead gives up its slot: one 80 wide goes once x is below -240.
    // The slot is emptied in place and count stays, so the other indices hold during the loop.
    if (f.Of(s, var_dead).Bool() && CValue(f.Of(s, var_x)) + CValue(f.Of(s, var_w)) * 0.5 < -200) {
      f.Self(var_struct)[i] = CValue();
      f.Self(var_empty)[i] = CValue(true);
      bg_kit::Say(f, "struct deleted");
    }
  }
}

// Puts the sprites of one part back at their offsets from the part's new x: x 500 and xmod 30 give
// 530.
QXL_SCRIPT(struct_bg_sprites_teleport) {
  const int32_t n = f.Self(var_count).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (bg_pool::Empty(f, i)) continue;
    const CValue s = f.Self(var_struct)[i];
    if (bg_pool::OfPart(f, s, f.Arg(1))) f.Of(s, var_x) = f.Arg(0) + CValue(f.Of(s, var_xmod));
  }
}

QXL_SCRIPT(struct_bg_sprites_kill) {
  const int32_t n = f.Self(var_count).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (bg_pool::Empty(f, i)) continue;
    const CValue s = f.Self(var_struct)[i];
    if (bg_pool::OfPart(f, s, f.Arg(0))) f.Of(s, var_dead) = CValue(true);
  }
}

QXL_SCRIPT(struct_bg_sprites_resurrect) {}

QXL_SCRIPT(struct_bg_sprites_add) {
  const int32_t n = f.Self(var_count).Int();
  if (f.Self(var_empty).Length() == 0) f.Self(var_empty) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_struct)[n] = f.Arg(0);
  f.Self(var_empty)[n] = CValue(false);
  f.Self(var_count) = CValue(n + 1);
}

// Closes the gaps, which add never refills, without reordering: A, empty, B becomes A, B with
// count 2. The old slot 2 keeps its value, but lies past count and the next add overwrites it.
// Indices held from before may no longer fit.
QXL_SCRIPT(struct_bg_sprites_sort) {
  const int32_t n = f.Self(var_count).Int();
  std::vector<CValue> live;
  for (int32_t i = 0; i < n; ++i) {
    if (!bg_pool::Empty(f, i)) live.push_back(f.Self(var_struct)[i].Get());
  }
  for (size_t i = 0; i < live.size(); ++i) {
    f.Self(var_empty)[int32_t(i)] = CValue(false);
    f.Self(var_struct)[int32_t(i)] = live[i];
  }
  f.Self(var_count) = CValue(int32_t(live.size()));
}

QXL_SCRIPT(struct_bg_sprites_readme) { f.Call(fn_show_debug_message, {f.SelfValue()}); }

QXL_SCRIPT(struct_bg_sprites_clear) {
  const int32_t n = f.Self(var_count).Int();
  for (int32_t i = 0; i < n; ++i) f.Self(var_struct)[i] = CValue();
  // The empty flags keep their old values; with count 0 they go unread, and add resets the flag of
  // the slot it fills.
  f.Self(var_count) = CValue(0);
  f.Self(var_struct)[0] = CValue(-1);
}

QXL_CONSTRUCTOR(struct_bg_sprites) {
  f.Self(var_count) = CValue(0);
  f.Self(var_struct) = f.Call(fn_array_create, {CValue(1), CValue(-1)});
  f.Self(var_empty) = CValue(-1);
  f.Self(var_draw) = f.Method(&qxl_Script_struct_bg_sprites_draw);
  f.Self(var_move) = f.Method(&qxl_Script_struct_bg_sprites_move);
  f.Self(var_teleport) = f.Method(&qxl_Script_struct_bg_sprites_teleport);
  f.Self(var_kill) = f.Method(&qxl_Script_struct_bg_sprites_kill);
  f.Self(var_resurrect) = f.Method(&qxl_Script_struct_bg_sprites_resurrect);
  f.Self(var_add) = f.Method(&qxl_Script_struct_bg_sprites_add);
  f.Self(var_sort) = f.Method(&qxl_Script_struct_bg_sprites_sort);
  f.Self(var_readme) = f.Method(&qxl_Script_struct_bg_sprites_readme);
  f.Self(var_clear) = f.Method(&qxl_Script_struct_bg_sprites_clear);
}

// The constructors get global names; their methods need none, since each new struct receives them.
BG_BIND_SCRIPT(struct_bg_part)
BG_BIND_SCRIPT(struct_bg_sprite)
BG_BIND_SCRIPT(struct_bg_sprites)
