// GUI draw blocks on the compositor's surfaces (premultiplied blending, the
// GUI shader) and the requests for its screen effects: the full-screen blur
// with its sharp masks, shake and the screen-half shades. The scripts keep
// no state: everything lives on obj_world_drawer.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace gui_blocks {

constexpr int kBlendOne = 2, kBlendInvSrcAlpha = 6, kGuiShader = 53;

CValue Drawer(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_world_drawer"); }

// Leaves the target, blend mode and shader set, so each opened block must be closed with
// scr_draw_gui_end. The surface is ensured first because it is about to become the draw target.
void Open(const CScriptFrame& f, const CVariableBinding& surface) {
  const CValue drawer = Drawer(f);
  WorldDrawer_EnsureSurface(f, drawer, surface);
  f.Call(fn_surface_set_target, {f.Of(drawer, surface)});
  // The source is added whole and the target is scaled by one minus source alpha: a premultiplied
  // 0.5 at alpha 0.5 over 1.0 gives 0.5 + 0.5 = 1.0.
  f.Call(fn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  f.Call(fn_shader_set, {CValue(kGuiShader)});
}

// A missing or undefined flag counts as true.
CValue Flag(const CScriptFrame& f, int i) { return f.Arg(i).IsUndefined() ? CValue(true) : f.Arg(i); }

}  // namespace gui_blocks

QXL_SCRIPT(scr_draw_gui_begin) { gui_blocks::Open(f, var_surf_gui); }

// Either branch opens exactly one block, so the caller closes it the same way whether or not the
// blur is on.
QXL_SCRIPT(scr_draw_gui_begin_unblurred) {
  if (f.Of(gui_blocks::Drawer(f), var_full_screen_blur).Bool()) {
    gui_blocks::Open(f, var_surf_unblurred_gui);
  } else {
    f.Call(qxl_Script_scr_draw_gui_begin);
  }
}

// Returns to blend mode 0 and no shader, not to what was set before the block; a caller with its
// own shader must set it again.
QXL_SCRIPT(scr_draw_gui_end) {
  f.Call(fn_surface_reset_target);
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
  f.Call(fn_shader_reset);
}

QXL_SCRIPT(scr_full_screen_blur) {
  const CValue drawer = gui_blocks::Drawer(f);
  if (gui_blocks::Flag(f, 0).Bool()) {
    // The opposite tween is cleared in both branches, so a request to turn round midway does not
    // leave both flags set.
    f.Of(drawer, var_full_screen_blur_tween_out) = CValue(false);
    f.Of(drawer, var_full_screen_blur) = CValue(true);
    f.Of(drawer, var_full_screen_blur_tween_in) = CValue(true);
    f.Of(drawer, var_full_screen_blur_left) = gui_blocks::Flag(f, 1);
    f.Of(drawer, var_full_screen_blur_right) = gui_blocks::Flag(f, 2);
    f.Of(drawer, var_blur_dashboard) = gui_blocks::Flag(f, 3);
  } else {
    f.Of(drawer, var_full_screen_blur_tween_in) = CValue(false);
    // Mirrors the tween position for the way out: with a time of 30, a t of 10 becomes 20. A t of
    // 0 is left alone. The blur flag itself stays true here, so unblurred blocks keep using their
    // separate surface.
    if (CValue(f.Of(drawer, var_full_screen_blur_t)) > 0) {
      f.Of(drawer, var_full_screen_blur_t) =
          CValue(f.Of(drawer, var_full_screen_blur_time)) - CValue(f.Of(drawer, var_full_screen_blur_t));
    }
    f.Of(drawer, var_full_screen_blur_tween_out) = CValue(true);
  }
}

QXL_SCRIPT(scr_create_blur_mask) {
  // The instance sits at the origin; the rectangle lives in its fields. Arguments come as x1, y1,
  // x2, y2, though the fields are written in another order.
  const CValue mask =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_blur_mask")});
  f.Of(mask, var_x1) = f.Arg(0);
  f.Of(mask, var_x2) = f.Arg(2);
  f.Of(mask, var_y1) = f.Arg(1);
  f.Of(mask, var_y2) = f.Arg(3);
  // Asked for only when the blur is off, since a repeat request with default flags would overwrite
  // a narrower choice of halves or dashboard.
  if (!f.Of(gui_blocks::Drawer(f), var_full_screen_blur).Bool())
    f.Call(qxl_Script_scr_full_screen_blur, {CValue(true)});
}

// Removes the masks only; the blur goes on until scr_full_screen_blur is called with false.
QXL_SCRIPT(scr_remove_all_blur_masks) {
  const CValue masks = Game_ObjectIndex(f, "obj_blur_mask");
  if (f.Call(fn_instance_exists, {masks}).Bool()) {
    QXL_WITH(w, f, masks) { w.Call(fn_instance_destroy); }
  }
}

// Requests add up here, while the setter below replaces: from 3, adding 2 gives 5 and setting 2
// gives 2.
QXL_SCRIPT(scr_screen_shake_add) { f.Of(gui_blocks::Drawer(f), var_shake) += f.Arg(0); }
QXL_SCRIPT(scr_screen_shake_set) { f.Of(gui_blocks::Drawer(f), var_shake) = f.Arg(0); }

QXL_SCRIPT(scr_dark_screen_left) {
  const CValue drawer = gui_blocks::Drawer(f);
  // Copies the dark level as it is now; a later change to screen_alpha_dark does not reach this
  // half until the script runs again.
  f.Of(drawer, var_left_screen_alpha) = f.Of(drawer, var_screen_alpha_dark);
}
QXL_SCRIPT(scr_dark_screen_right) {
  const CValue drawer = gui_blocks::Drawer(f);
  f.Of(drawer, var_right_screen_alpha) = f.Of(drawer, var_screen_alpha_dark);
}

// The block's file binds both openers; the masks' file both mask scripts.
QXL_VAR(scr_draw_gui_begin);
QXL_VAR(scr_draw_gui_begin_unblurred);
QXL_GLOBAL_SCRIPT(scr_draw_gui_begin) {
  Global(var_scr_draw_gui_begin) = CValue::Method(&qxl_Script_scr_draw_gui_begin, nullptr);
  Global(var_scr_draw_gui_begin_unblurred) = CValue::Method(&qxl_Script_scr_draw_gui_begin_unblurred, nullptr);
}
QXL_VAR(scr_create_blur_mask);
QXL_VAR(scr_remove_all_blur_masks);
QXL_GLOBAL_SCRIPT(scr_create_blur_mask) {
  Global(var_scr_create_blur_mask) = CValue::Method(&qxl_Script_scr_create_blur_mask, nullptr);
  Global(var_scr_remove_all_blur_masks) = CValue::Method(&qxl_Script_scr_remove_all_blur_masks, nullptr);
}
GAME_BIND_SCRIPT(scr_draw_gui_end)
GAME_BIND_SCRIPT(scr_full_screen_blur)
GAME_BIND_SCRIPT(scr_screen_shake_add)
GAME_BIND_SCRIPT(scr_screen_shake_set)
GAME_BIND_SCRIPT(scr_dark_screen_left)
GAME_BIND_SCRIPT(scr_dark_screen_right)
