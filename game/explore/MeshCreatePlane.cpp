// scr_create_3d_plane(x, y, z, s): appends one upright square of half width s
// (6 vertices) to the calling instance's `vb_plane`.
// Invariant: only appends; two calls give twelve vertices.
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_create_3d_plane) {
  mesh_kit::UprightSquare(f, mesh_kit::BufferOf(f.Self(mk_vb_plane).Get()), f.Arg(0).Real(), f.Arg(1).Real(),
                          f.Arg(2).Real(), f.Arg(3).Real());
}
MK_BIND_SCRIPT(scr_create_3d_plane)
