// obj_ending_room_prop: one flat picture of the epilogue room, an upright
// square 16 units tall in its own model space, placed and turned only when
// drawn. A door prop told to `open` plays its frames once and stays on the
// last.
// Invariants: `ii` never passes the last frame once `opened`; `open` has no
// effect after `opened`; the prop frees its own buffer and format.
#include "game/endings/EpilogueKit.h"
#include "game/explore/MeshKit.h"

QXL_EVENT(obj_ending_room_prop, Create, 0) {
  using namespace epilogue_kit;
  f.Self(eg_sprite) = CValue(kDefaultPropSprite);
  f.Self(eg_ii) = CValue(0);
  f.Self(eg_is) = CValue(0.15);
  f.Self(eg_open) = CValue(false);
  f.Self(eg_opened) = CValue(false);
  f.Self(eg_z) = CValue(0);
  f.Self(eg_xrot) = CValue(0);
  f.Self(eg_yrot) = CValue(0);
  f.Self(eg_zrot) = CValue(0);
  f.Self(eg_scale) = CValue(1);
  f.Self(eg_format) = mesh_kit::SceneFormat(f);
  f.Self(eg_v_buff) = f.Call(egfn_vertex_create_buffer);
  f.Call(egfn_vertex_begin, {f.Self(eg_v_buff), f.Self(eg_format)});
  Game_CallByName(f, egcall_scr_make_3d_centered_plane, {0, 0, 0, 8, f.Self(eg_v_buff)});
  f.Call(egfn_vertex_end, {f.Self(eg_v_buff)});
  f.Call(egfn_vertex_freeze, {f.Self(eg_v_buff)});
}

QXL_EVENT(obj_ending_room_prop, Step, 0) {
  using namespace epilogue_kit;
  if (!Flag(f.Self(eg_open)) || Flag(f.Self(eg_opened))) return;
  const CValue n = f.Call(egfn_sprite_get_number, {f.Self(eg_sprite)});
  f.Self(eg_ii) += f.Self(eg_is).Get();
  if (f.Self(eg_ii).Get() >= n) {
    f.Self(eg_ii) = n - 1;
    f.Self(eg_open) = CValue(false);
    f.Self(eg_opened) = CValue(true);
  }
}

QXL_EVENT(obj_ending_room_prop, CleanUp, 0) {
  f.Call(egfn_vertex_format_delete, {f.Self(eg_format)});
  f.Call(egfn_vertex_delete_buffer, {f.Self(eg_v_buff)});
}
