// Stand-ins for the scene mesh scripts and the placed drawing that another
// part of the game is building (the upright square of a prop, the walls of
// a block, one buffer drawn under a world matrix), so that the explore view
// can be run and drawn before they land. Removed when the real ones arrive.
// Invariant: each writes exactly the vertices, in the order and layout, that
// the real script is to write (position, colour, texture coordinate).
#include "game/explore/ExploreKit.h"

namespace explore_pending {
using namespace explore_kit;

QXL_FUNCTION_NAMED(pfn_vertex_position_3d, "vertex_position_3d");
QXL_FUNCTION_NAMED(pfn_vertex_colour, "vertex_colour");
QXL_FUNCTION_NAMED(pfn_vertex_texcoord, "vertex_texcoord");
QXL_FUNCTION_NAMED(pfn_matrix_build, "matrix_build");
QXL_FUNCTION_NAMED(pfn_matrix_set, "matrix_set");
QXL_FUNCTION_NAMED(pfn_vertex_submit, "vertex_submit");
inline CVariableBinding pcall_scr_percent_chance{"scr_percent_chance"};
inline CVariableBinding pbind_scr_make_3d_cube{"scr_make_3d_cube"};
inline CVariableBinding pbind_scr_make_3d_centered_plane{"scr_make_3d_centered_plane"};
inline CVariableBinding pbind_scr_explore_draw_object{"scr_explore_draw_object"};

struct Corner {
  double x, y, z, u, v;
};

void Vertex(const CScriptFrame& f, const CValue& buffer, const Corner& c) {
  f.Call(pfn_vertex_position_3d, {buffer, CValue(c.x), CValue(c.y), CValue(c.z)});
  f.Call(pfn_vertex_colour, {buffer, CValue(16777215), CValue(1)});
  f.Call(pfn_vertex_texcoord, {buffer, CValue(c.u), CValue(c.v)});
}

// A face A, B, C, D as two triangles A B C, C B D.
void Face(const CScriptFrame& f, const CValue& buffer, const Corner& a, const Corner& b, const Corner& c,
          const Corner& d) {
  for (const Corner* k : {&a, &b, &c, &c, &b, &d}) Vertex(f, buffer, *k);
}

}  // namespace explore_pending

QXL_SCRIPT(scr_make_3d_centered_plane) {
  using namespace explore_pending;
  const double x = Num(f.Arg(0)), y = Num(f.Arg(1)), z = Num(f.Arg(2)), s = Num(f.Arg(3));
  const CValue& buffer = f.Arg(4);
  Face(f, buffer, {x, y + s, z + 2 * s, 0, 0}, {x, y - s, z + 2 * s, 1, 0}, {x, y + s, z, 0, 1}, {x, y - s, z, 1, 1});
}

QXL_SCRIPT(scr_make_3d_cube) {
  using namespace explore_pending;
  const double x = Num(f.Arg(0)), y = Num(f.Arg(1)), z = Num(f.Arg(2)), s = Num(f.Arg(3));
  const CValue& buffer = f.Arg(4);
  double factor = 4, uL = 0, uR = 1;
  if (Num(Game_BuiltinVariable(f, "room")) == 9) {
    factor = 2;
  } else if (Is(f.Self(ex_env).Get(), "city")) {
    factor = 2;
    const bool right = Flag(Call(f, pcall_scr_percent_chance, {CValue(50)}));
    uL = right ? 0.5 : 0;
    uR = right ? 1 : 0.5;
  }
  const double x0 = x - s, x1 = x + s, y0 = y - s, y1 = y + s, z0 = z, z1 = z + s * factor;
  Face(f, buffer, {x0, y0, z1, uL, 0}, {x1, y0, z1, uR, 0}, {x0, y0, z0, uL, 1}, {x1, y0, z0, uR, 1});
  Face(f, buffer, {x0, y1, z1, uL, 0}, {x1, y1, z1, uR, 0}, {x0, y1, z0, uL, 1}, {x1, y1, z0, uR, 1});
  Face(f, buffer, {x0, y0, z1, uL, 0}, {x0, y1, z1, uR, 0}, {x0, y0, z0, uL, 1}, {x0, y1, z0, uR, 1});
  Face(f, buffer, {x1, y1, z1, uL, 0}, {x1, y0, z1, uR, 0}, {x1, y1, z0, uL, 1}, {x1, y0, z0, uR, 1});
}

QXL_SCRIPT(scr_explore_draw_object) {
  using namespace explore_pending;
  const CValue m = f.Call(pfn_matrix_build,
                          {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5), f.Arg(6), f.Arg(7), f.Arg(8)});
  f.Call(pfn_matrix_set, {CValue(2), m});
  f.Call(pfn_vertex_submit, {f.Arg(9), CValue(4), f.Arg(10)});
}

QXL_GLOBAL_SCRIPT(scr_make_3d_centered_plane) {
  Global(explore_pending::pbind_scr_make_3d_centered_plane) =
      CValue::Method(&qxl_Script_scr_make_3d_centered_plane, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_make_3d_cube) {
  Global(explore_pending::pbind_scr_make_3d_cube) = CValue::Method(&qxl_Script_scr_make_3d_cube, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_explore_draw_object) {
  Global(explore_pending::pbind_scr_explore_draw_object) = CValue::Method(&qxl_Script_scr_explore_draw_object, nullptr);
}
