// scr_make_3d_cube(x, y, z, half size, buffer): appends the four side walls
// (24 vertices) of a square block. In the epilogue room (room 9) the block is
// a cube; in a "city" explore view it is a cube showing one random half of
// the texture; elsewhere it is a wall twice as tall as it is wide.
// Invariant: at most one random draw per call, and only in the city, so one
// block's four faces always show the same half.
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_make_3d_cube) {
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real(), z = f.Arg(2).Real(), s = f.Arg(3).Real();
  const CValue buffer = mesh_kit::BufferOf(f.Arg(4));
  double factor = 4, uL = 0, uR = 1;
  if (Game_BuiltinVariable(f, "room").Real() == 9) {
    factor = 2;
  } else {
    const CValue env = f.Self(mk_env).Get();
    if (env.Text() != nullptr && std::string_view(env.Text()) == "city") {
      factor = 2;
      const bool right = Game_CallByName(f, mkcall_scr_percent_chance, {50}).Bool();
      uL = right ? 0.5 : 0;
      uR = right ? 1 : 0.5;
    }
  }
  mesh_kit::Box(f, buffer, x - s, x + s, y - s, y + s, z, z + s * factor, false, uL, uR);
}
MK_BIND_SCRIPT(scr_make_3d_cube)
