// scr_make_3d_cube_ext(x, y, z, extent x, extent y, height, buffer): appends a
// closed box (36 vertices) over x ± extent x, y ± extent y, z .. z + height.
// Invariant: extents are half-lengths, the height is whole; every face maps
// the whole texture.
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_make_3d_cube_ext) {
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real(), z = f.Arg(2).Real();
  const double ex = f.Arg(3).Real(), ey = f.Arg(4).Real(), h = f.Arg(5).Real();
  mesh_kit::Box(f, mesh_kit::BufferOf(f.Arg(6)), x - ex, x + ex, y - ey, y + ey, z, z + h, true, 0, 1);
}
MK_BIND_SCRIPT(scr_make_3d_cube_ext)
