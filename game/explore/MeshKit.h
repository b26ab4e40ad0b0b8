// What the 3D mesh scripts share: their bindings (mk_ variables, mkfn_
// built-ins, mkcall_ scripts reached by their global names) and the writer
// of one textured quad.
// Invariant: every vertex written here is position, colour, texture
// coordinate, in that order (24 bytes in the scene format), white with alpha
// 1, and every face is the two triangles A B C, C B D.
#pragma once

#include <cmath>
#include <string_view>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"

#define MK_VAR(name) \
  inline CVariableBinding mk_##name { #name }
#define MK_FN(name) \
  inline CFunctionBinding mkfn_##name { #name }
#define MK_CALL(name) \
  inline CVariableBinding mkcall_##name { #name }
// The global initialiser of a script file of one script: binds its name.
#define MK_BIND_SCRIPT(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(mk_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

MK_FN(vertex_position_3d);
MK_FN(vertex_colour);
MK_FN(vertex_texcoord);
MK_FN(vertex_submit);
MK_FN(matrix_build);
MK_FN(matrix_set);
MK_FN(sprite_get_texture);
MK_FN(sprite_get_width);
MK_FN(sprite_get_height);
MK_FN(texture_get_uvs);
MK_VAR(vb_plane);
MK_VAR(env);
MK_CALL(scr_percent_chance);
// The scripts of this folder, by their global names.
MK_VAR(scr_make_3d_centered_plane);
MK_VAR(scr_make_3d_cube_ext);
MK_VAR(scr_make_3d_cube);
MK_VAR(scr_make_plane);
MK_VAR(scr_create_3d_plane);
MK_VAR(scr_explore_draw_object);
// The tree bench.
MK_VAR(t);
MK_VAR(sprite);
MK_VAR(px_w);
MK_VAR(px_h);
MK_VAR(format);
MK_VAR(u_time);
MK_VAR(u_px_w);
MK_VAR(u_px_h);
MK_VAR(u_uvs);
MK_FN(asset_get_index);
MK_FN(irandom);
MK_FN(choose);
MK_FN(string);
MK_FN(vertex_format_begin);
MK_FN(vertex_format_add_position_3d);
MK_FN(vertex_format_add_color);
MK_FN(vertex_format_add_texcoord);
MK_FN(vertex_format_end);
MK_FN(vertex_format_delete);
MK_FN(vertex_create_buffer);
MK_FN(vertex_delete_buffer);
MK_FN(vertex_begin);
MK_FN(vertex_end);
MK_FN(vertex_freeze);
MK_FN(shader_get_uniform);
MK_FN(shader_set);
MK_FN(shader_reset);
MK_FN(shader_set_uniform_f);
MK_FN(shader_set_uniform_f_array);
MK_FN(draw_sprite);
MK_FN(draw_text);

namespace mesh_kit {

struct Point {
  double x, y, z;
};

// The scene vertex format of every 3D buffer: position, colour, texture
// coordinate.
inline CValue SceneFormat(const CScriptFrame& f) {
  f.Call(mkfn_vertex_format_begin);
  f.Call(mkfn_vertex_format_add_position_3d);
  f.Call(mkfn_vertex_format_add_color);
  f.Call(mkfn_vertex_format_add_texcoord);
  return f.Call(mkfn_vertex_format_end);
}

// The buffer argument as the writers take it: a buffer handle as it is, a
// number as a whole buffer index.
inline CValue BufferOf(const CValue& v) { return v.Kind() == VALUE_REF ? v : CValue(std::trunc(v.Real())); }

inline void Vertex(const CScriptFrame& f, const CValue& buffer, const Point& p, double u, double v) {
  f.Call(mkfn_vertex_position_3d, {buffer, p.x, p.y, p.z});
  f.Call(mkfn_vertex_colour, {buffer, 16777215, 1});
  f.Call(mkfn_vertex_texcoord, {buffer, u, v});
}

// Corners A (uL, vT), B (uR, vT), C (uL, vB), D (uR, vB).
inline void Quad(const CScriptFrame& f, const CValue& buffer, const Point& a, const Point& b, const Point& c,
                 const Point& d, double uL, double uR, double vT, double vB) {
  Vertex(f, buffer, a, uL, vT);
  Vertex(f, buffer, b, uR, vT);
  Vertex(f, buffer, c, uL, vB);
  Vertex(f, buffer, c, uL, vB);
  Vertex(f, buffer, b, uR, vT);
  Vertex(f, buffer, d, uR, vB);
}

// The faces of a box over x0..x1, y0..y1, z0..z1 in their fixed order: the
// sides y0, y1, x0, x1, then (when `caps`) the top and the bottom. Sides
// show v 0 on their top edge.
inline void Box(const CScriptFrame& f, const CValue& buffer, double x0, double x1, double y0, double y1, double z0,
                double z1, bool caps, double uL, double uR) {
  Quad(f, buffer, {x0, y0, z1}, {x1, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, uL, uR, 0, 1);
  Quad(f, buffer, {x0, y1, z1}, {x1, y1, z1}, {x0, y1, z0}, {x1, y1, z0}, uL, uR, 0, 1);
  Quad(f, buffer, {x0, y0, z1}, {x0, y1, z1}, {x0, y0, z0}, {x0, y1, z0}, uL, uR, 0, 1);
  Quad(f, buffer, {x1, y1, z1}, {x1, y0, z1}, {x1, y1, z0}, {x1, y0, z0}, uL, uR, 0, 1);
  if (!caps) return;
  Quad(f, buffer, {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, uL, uR, 0, 1);
  Quad(f, buffer, {x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, uL, uR, 0, 1);
}

// The upright square of half size s in the plane x = const, bottom edge on z.
inline void UprightSquare(const CScriptFrame& f, const CValue& buffer, double x, double y, double z, double s) {
  Quad(f, buffer, {x, y + s, z + 2 * s}, {x, y - s, z + 2 * s}, {x, y + s, z}, {x, y - s, z}, 0, 1, 0, 1);
}

}  // namespace mesh_kit
