// scr_explore_draw_object(x, y, z, xrot, yrot, zrot, xscale, yscale, zscale,
// buffer, texture): places a vertex buffer in the world and draws it whole as
// a triangle list with the texture.
// Invariant: the world matrix is left at this object's transform; the caller
// puts it back when its pass is done.
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_explore_draw_object) {
  const CValue m = f.Call(mkfn_matrix_build,
                          {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5), f.Arg(6), f.Arg(7), f.Arg(8)});
  f.Call(mkfn_matrix_set, {2, m});
  f.Call(mkfn_vertex_submit, {mesh_kit::BufferOf(f.Arg(9)), 4, f.Arg(10)});
}
MK_BIND_SCRIPT(scr_explore_draw_object)
