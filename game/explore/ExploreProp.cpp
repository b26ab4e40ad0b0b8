// A prop of an explore scene: one upright square in its own frozen buffer,
// textured with a frame of its sprite and placed by the world matrix when
// the view draws it.
// Invariants: every prop owns its format and buffer and frees both at its
// clean-up, however it goes; a prop outlives no explore view (its step ends
// it once none exists); only `ii` changes after creation, and only while
// `animate` is set.
#include "game/explore/ExploreKit.h"
#include "game/explore/MeshKit.h"

namespace explore_prop {
using namespace explore_kit;

constexpr int kDefaultSprite = 2523;
constexpr double kCellSize = 16;

}  // namespace explore_prop

QXL_EVENT(obj_explore_prop, Create, 0) {
  using namespace explore_prop;
  f.Self(ex_animate) = CValue(false);
  f.Self(ex_dog) = CValue(false);
  f.Self(ex_muggers) = CValue(false);
  f.Self(ex_punk_club) = CValue(false);
  f.Self(ex_sprite) = CValue(kDefaultSprite);
  f.Self(ex_draw) = CValue(true);
  f.Self(ex_ii) = CValue(0);
  f.Self(ex_is) = CValue(0.15);
  f.Self(ex_just_a_prop) = CValue(false);
  f.Self(ex_z) = CValue(0);
  f.Self(ex_xrot) = CValue(0);
  f.Self(ex_yrot) = CValue(0);
  f.Self(ex_zrot) = CValue(0);
  f.Self(ex_scale) = CValue(1);
  f.Self(ex_format) = mesh_kit::SceneFormat(f);
  const CValue buffer = f.Call(exfn_vertex_create_buffer);
  f.Self(ex_v_buff) = buffer;
  f.Call(exfn_vertex_begin, {buffer, f.Self(ex_format).Get()});
  // A prop is made for a view; one made without (a restore's stray) keeps the usual cell.
  const double size = Num(FirstField(f, "obj_explore_menu", ex_grid_size), kCellSize);
  Call(f, excall_scr_make_3d_centered_plane, {CValue(0), CValue(0), CValue(0), CValue(size * 0.5), buffer});
  f.Call(exfn_vertex_end, {buffer});
  f.Call(exfn_vertex_freeze, {buffer});
}

QXL_EVENT(obj_explore_prop, Step, 0) {
  using namespace explore_prop;
  if (Flag(f.Self(ex_animate).Get())) {
    const double n = Num(f.Call(exfn_sprite_get_number, {f.Self(ex_sprite).Get()}));
    f.Self(ex_ii) = CValue(Num(f.Self(ex_ii).Get()) + Num(f.Self(ex_is).Get()));
    // A restart at 0, not a wrap that keeps the remainder.
    if (Num(f.Self(ex_ii).Get()) >= n) f.Self(ex_ii) = CValue(0);
  }
  if (!Exists(f, "obj_explore_menu")) f.Call(exfn_instance_destroy);
}

QXL_EVENT(obj_explore_prop, CleanUp, 0) {
  using namespace explore_prop;
  const CValue format = f.Self(ex_format).Get(), buffer = f.Self(ex_v_buff).Get();
  if (Handle(buffer)) f.Call(exfn_vertex_delete_buffer, {buffer});
  if (Handle(format)) f.Call(exfn_vertex_format_delete, {format});
}
