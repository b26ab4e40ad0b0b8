// scr_make_plane(x, y, z, sprite): appends a flat sprite-sized rectangle at
// height z to the calling instance's `vb_plane`: (x, y) lies under the
// frame's bottom-left pixel, its top edge at y - height.
// Invariant: always frame 0's texture coordinates; a texture without them
// maps the whole page (texture_get_uvs answers 0, 0, 1, 1).
#include "game/explore/MeshKit.h"

QXL_SCRIPT(scr_make_plane) {
  using mesh_kit::Point;
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real(), z = f.Arg(2).Real();
  const CValue sprite = f.Arg(3);
  const CValue uvs = f.Call(mkfn_texture_get_uvs, {f.Call(mkfn_sprite_get_texture, {sprite, 0})});
  const double left = uvs[0].Real(), top = uvs[1].Real(), right = uvs[2].Real(), bottom = uvs[3].Real();
  const double w = f.Call(mkfn_sprite_get_width, {sprite}).Real();
  const double h = f.Call(mkfn_sprite_get_height, {sprite}).Real();
  const CValue buffer = mesh_kit::BufferOf(f.Self(mk_vb_plane).Get());
  mesh_kit::Quad(f, buffer, Point{x, y - h, z}, Point{x + w, y - h, z}, Point{x, y, z}, Point{x + w, y, z}, left, right,
                 top, bottom);
}
MK_BIND_SCRIPT(scr_make_plane)
