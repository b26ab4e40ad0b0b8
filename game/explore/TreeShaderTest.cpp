// obj_tree_shader_test: a bench for the tree shader (shader 59) and for
// scr_make_plane. It draws the first tree sprite twice and the second once
// through the shader, fed the steps since creation, the first sprite's pixel
// size and each frame's texture coordinates, and prints those coordinates.
// Invariants: "time" is the number of Steps run (the Step precedes the Draw);
// the pixel size stays the first sprite's for both trees; the buffer of
// twelve planes is built once, never drawn, and freed with the format when
// the instance goes.
#include "game/explore/MeshKit.h"

namespace tree_bench {

constexpr int kTreeShader = 59;

CValue Tree(const CScriptFrame& f, int n) {
  return f.Call(mkfn_asset_get_index, {n == 1 ? "spr_tree_test_1" : "spr_tree_test_2"});
}
CValue Uvs(const CScriptFrame& f, const CValue& sprite) {
  return f.Call(mkfn_texture_get_uvs, {f.Call(mkfn_sprite_get_texture, {sprite, 0})});
}

}  // namespace tree_bench

QXL_EVENT(obj_tree_shader_test, Create, 0) {
  using namespace tree_bench;
  f.Self(mk_t) = CValue(0);
  f.Self(mk_sprite) = Tree(f, 1);
  f.Self(mk_px_w) = f.Call(mkfn_sprite_get_width, {f.Self(mk_sprite)});
  f.Self(mk_px_h) = f.Call(mkfn_sprite_get_height, {f.Self(mk_sprite)});
  f.Self(mk_format) = mesh_kit::SceneFormat(f);
  f.Self(mk_vb_plane) = f.Call(mkfn_vertex_create_buffer);
  f.Call(mkfn_vertex_begin, {f.Self(mk_vb_plane), f.Self(mk_format)});
  for (int i = 0; i < 12; ++i) {
    // The draws' order is fixed: height, sprite, then width.
    const CValue a = f.Call(mkfn_irandom, {Game_BuiltinVariable(f, "room_height")});
    const CValue s = f.Call(mkfn_choose, {Tree(f, 1), Tree(f, 2)});
    const CValue b = f.Call(mkfn_irandom, {Game_BuiltinVariable(f, "room_width")});
    Game_CallByName(f, mk_scr_make_plane, {b, a, -a.Real(), s});
  }
  f.Call(mkfn_vertex_end, {f.Self(mk_vb_plane)});
  f.Call(mkfn_vertex_freeze, {f.Self(mk_vb_plane)});
  f.Self(mk_u_px_w) = f.Call(mkfn_shader_get_uniform, {kTreeShader, "px_w"});
  f.Self(mk_u_px_h) = f.Call(mkfn_shader_get_uniform, {kTreeShader, "px_h"});
  f.Self(mk_u_time) = f.Call(mkfn_shader_get_uniform, {kTreeShader, "time"});
  f.Self(mk_u_uvs) = f.Call(mkfn_shader_get_uniform, {kTreeShader, "uvs"});
}

QXL_EVENT(obj_tree_shader_test, Step, 0) { f.Self(mk_t) += CValue(1); }

QXL_EVENT(obj_tree_shader_test, Draw, 0) {
  using namespace tree_bench;
  const CValue x = Game_BuiltinVariable(f, "x"), y = Game_BuiltinVariable(f, "y");
  const CValue sprite = f.Self(mk_sprite).Get(), second = Tree(f, 2);
  f.Call(mkfn_shader_set, {kTreeShader});
  f.Call(mkfn_shader_set_uniform_f, {f.Self(mk_u_time), f.Self(mk_t)});
  f.Call(mkfn_shader_set_uniform_f, {f.Self(mk_u_px_w), f.Self(mk_px_w)});
  f.Call(mkfn_shader_set_uniform_f, {f.Self(mk_u_px_h), f.Self(mk_px_h)});
  const CValue first = Uvs(f, sprite);
  f.Call(mkfn_shader_set_uniform_f_array, {f.Self(mk_u_uvs), first});
  f.Call(mkfn_draw_sprite, {sprite, 0, x, y});
  f.Call(mkfn_draw_sprite, {sprite, 0, x - 200, y});
  const CValue other = Uvs(f, second);
  f.Call(mkfn_shader_set_uniform_f_array, {f.Self(mk_u_uvs), other});
  f.Call(mkfn_draw_sprite, {second, 0, x - 120, y - 100});
  f.Call(mkfn_shader_reset);
  for (int i = 0; i < 4; ++i) f.Call(mkfn_draw_text, {x, y + 10 * i, f.Call(mkfn_string, {first[i]})});
  for (int i = 0; i < 4; ++i) f.Call(mkfn_draw_text, {x + 40, y + 10 * i, f.Call(mkfn_string, {other[i]})});
}

// Not in the bench's own design: without it a room change would leak the
// buffer and the format.
QXL_EVENT(obj_tree_shader_test, CleanUp, 0) {
  f.Call(mkfn_vertex_delete_buffer, {f.Self(mk_vb_plane)});
  f.Call(mkfn_vertex_format_delete, {f.Self(mk_format)});
}
