// Stand-ins of the GL scenarios. tests/game/frame/gui_shader.toml: a probe
// whose Draw GUI draws over three squares of one colour through the GUI
// shader with the GUI blend (a surface cleared to white at alpha 0, a
// half-alpha red rectangle, a surface holding an opaque green square).
// tests/game/frame/compose.toml: a probe that asks the compositor for its
// effects (the right half shaded, one blur mask, twelve drops that never
// dry, the identity look) and draws interface into both GUI surfaces.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace frame_compose {

inline CVariableBinding compose_tween_in{"tween_in"};

constexpr int kWhite = 16777215, kBackground = 51 + 102 * 256 + 153 * 65536, kRed = 255, kGreen = 65280;
constexpr int kBlendOne = 2, kBlendInvSrcAlpha = 6, kGuiShader = 53;

QXL_VAR(probe_surface_a);
QXL_VAR(probe_surface_c);
QXL_VAR(probe_steps);
QXL_VAR(drop_x);
QXL_VAR(drop_y);

void Fill(const CScriptFrame& f, int colour, double alpha, int x1, int y1, int x2, int y2) {
  f.Call(fn_draw_set_colour, {CValue(colour)});
  f.Call(fn_draw_set_alpha, {CValue(alpha)});
  f.Call(fn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
}

QXL_EVENT(obj_gui_shader_probe, Create, 0) {
  f.Call(fn_display_set_gui_size, {CValue(960), CValue(540)});
  f.Self(var_probe_surface_a) = f.Call(fn_surface_create, {CValue(100), CValue(100)});
  f.Self(var_probe_surface_c) = f.Call(fn_surface_create, {CValue(100), CValue(100)});
}

QXL_EVENT(obj_gui_shader_probe, Draw, 64) {
  Fill(f, kBackground, 1, 0, 0, 299, 99);
  f.Call(fn_surface_set_target, {f.Self(var_probe_surface_a)});
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(fn_surface_reset_target);
  // An interface surface's content, drawn as the kit's blocks draw it.
  f.Call(fn_surface_set_target, {f.Self(var_probe_surface_c)});
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(fn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  f.Call(fn_shader_set, {CValue(kGuiShader)});
  Fill(f, kGreen, 1, 10, 10, 59, 59);
  f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
  // Everything below through the GUI shader with the GUI blend.
  f.Call(fn_shader_set, {CValue(kGuiShader)});
  f.Call(fn_draw_surface, {f.Self(var_probe_surface_a), CValue(0), CValue(0)});
  Fill(f, kRed, 0.5, 100, 0, 199, 99);
  f.Call(fn_draw_surface, {f.Self(var_probe_surface_c), CValue(200), CValue(0)});
  f.Call(fn_shader_reset);
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
}

// A windscreen drop that stays: it draws a small light streak where it is.
QXL_SCRIPT(compose_test_drop_update) {}
QXL_SCRIPT(compose_test_drop_draw) {
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_compose_drop"), CValue(0), f.Self(var_drop_x), f.Self(var_drop_y)});
}
QXL_CONSTRUCTOR(compose_test_drop) {
  f.Self(var_drop_x) = f.Arg(0);
  f.Self(var_drop_y) = f.Arg(1);
  f.Self(var_dead) = CValue(false);
  f.Self(var_update) = CValue::Method(&qxl_Script_compose_test_drop_update, f.self);
  f.Self(var_draw) = CValue::Method(&qxl_Script_compose_test_drop_draw, f.self);
}

QXL_EVENT(obj_compose_probe, Create, 0) {
  Global(var_STREAMER_MODE) = CValue(false);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  f.Self(var_probe_steps) = CValue(0);
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  f.Of(drawer, var_screen_alpha_dark) = CValue(0.5);
  f.Of(drawer, var_rain_active) = CValue(true);
  for (int i = 0; i < 12; ++i) {
    f.Of(drawer, var_rain_drop)[i] = f.Call(fn_new_object, {CValue::Method(&qxl_Script_compose_test_drop, nullptr),
                                                            CValue(30 + 37 * i), CValue(20 + (i * 53) % 230)});
  }
}

QXL_EVENT(obj_compose_probe, Step, 0) {
  ++f.Self(var_probe_steps);
  f.Call(qxl_Script_scr_dark_screen_right);
  if (CValue(f.Self(var_probe_steps)) == 1) {
    f.Call(qxl_Script_scr_create_blur_mask, {CValue(300), CValue(40), CValue(360), CValue(100)});
    // Fully faded in at once: the mask's own fade is the tutorial's to test.
    QXL_WITH(w, f, Game_ObjectIndex(f, "obj_blur_mask")) {
      w.Self(var_alpha) = CValue(1);
      w.Self(compose_tween_in) = CValue(false);
    }
  }
}

QXL_EVENT(obj_compose_probe, Draw, 73) {
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_compose_panel"), CValue(0), CValue(20), CValue(200)});
  f.Call(qxl_Script_scr_draw_gui_end);
  f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  f.Call(fn_draw_sprite, {Game_ObjectIndex(f, "spr_compose_badge"), CValue(0), CValue(318), CValue(58)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

}  // namespace frame_compose
