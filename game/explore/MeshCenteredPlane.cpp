// scr_make_3d_centered_plane(x, y, z, half size, buffer): appends one upright
// square (6 vertices) facing along x, centred on y, standing on z.
// Invariant: it only appends; the caller owns the buffer's begin and end.
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_make_3d_centered_plane) {
  mesh_kit::UprightSquare(f, mesh_kit::BufferOf(f.Arg(4)), f.Arg(0).Real(), f.Arg(1).Real(), f.Arg(2).Real(),
                          f.Arg(3).Real());
}
MK_BIND_SCRIPT(scr_make_3d_centered_plane)
