// The folding paper sheet the map is shown on: a frozen grid of 4 x 4
// textured squares, a perspective camera above it, its own 480 x 270 render
// surface and the fold shader's handles (Create); the sheet rendered through
// the fold shader in Draw Begin, copied to the interface with the quest pins
// in Draw End; its GPU resources freed in Clean Up.
// Invariants: the geometry is built once, column by column, its texture
// spanning the whole map picture; nothing is drawn while the sheet is not
// shown; depth testing is on only inside Draw Begin's own render; every
// needle is drawn before any pin head, and no pin while a fold runs.
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace fold_sheet {

using namespace map_draw_kit;

constexpr double kSurfW = 480, kSurfH = 270, kWhite = 16777215;

void Set(const CScriptFrame& f, const CVariableBinding& b, double v) { f.Self(b) = CValue(v); }

CValue PinSprite(const CScriptFrame& f, const char* name) { return Asset(f, name); }

}  // namespace fold_sheet

QXL_EVENT(obj_map_3d_test, Create, 0) {
  using namespace fold_sheet;
  // 1. The fold state: folded shut and hidden.
  Game_SetDepth(f, -1);
  Set(f, mv_t1, 60);
  Set(f, mv_t2, 60);
  Set(f, mv_real_time, 0);
  Set(f, mv_t_max, 60);
  f.Self(mv_tweening) = CValue(false);
  Set(f, mv_tween_t, 0);
  f.Self(mv_current_tween) = CValue("closed");
  f.Self(mv_fold) = CValue(false);
  f.Self(mv_show) = CValue(false);
  Set(f, mv_tween_time, 10);
  // 2. Position, colour, texture coordinate: 24 bytes a vertex.
  f.Call(mfn_vertex_format_begin);
  f.Call(mfn_vertex_format_add_position_3d);
  f.Call(mfn_vertex_format_add_colour);
  f.Call(mfn_vertex_format_add_texcoord);
  f.Self(mv_my_format) = f.Call(mfn_vertex_format_end);
  // 3-5. The map's size, the camera, the grid.
  const CValue map = Obj(f, "obj_map");
  const double w = Num(Field(map, mv_map_w)), h = Num(Field(map, mv_map_h));
  Set(f, mv_w, w);
  Set(f, mv_h, h);
  Set(f, mv_cam_x, 0);
  Set(f, mv_cam_z, 279);
  Set(f, mv_cam_y, 1);
  const double xs = 4, ys = 4;
  Set(f, mv_x_squares, xs);
  Set(f, mv_y_squares, ys);
  const double x0 = -w - 10, x1e = w, y0 = -h - 10, y1e = h;
  Set(f, mv_x_start, x0);
  Set(f, mv_x_end, x1e);
  Set(f, mv_y_start, y0);
  Set(f, mv_y_end, y1e);
  Set(f, mv_x_len, x1e - x0);
  Set(f, mv_y_len, y1e - y0);
  const double xp = (x1e - x0) / xs, yp = (y1e - y0) / ys;
  Set(f, mv_x_piece, xp);
  Set(f, mv_y_piece, yp);
  // 6. The 96 vertices, column by column, each column top to bottom.
  const CValue buffer = f.Call(mfn_vertex_create_buffer);
  f.Self(mv_v_buff) = buffer;
  f.Call(mfn_vertex_begin, {buffer, Me(f, mv_my_format)});
  const CValue white(kWhite), one(1), z(10);
  auto vertex = [&](double x, double y, double u, double v) {
    f.Call(mfn_vertex_position_3d, {buffer, CValue(x), CValue(y), z});
    f.Call(mfn_vertex_colour, {buffer, white, one});
    f.Call(mfn_vertex_texcoord, {buffer, CValue(u), CValue(v)});
  };
  for (f.Self(mv_xx) = CValue(0); Num(Me(f, mv_xx)) < xs; f.Self(mv_xx) = CValue(Num(Me(f, mv_xx)) + 1)) {
    const double c = Num(Me(f, mv_xx));
    for (double r = 0; r < ys; ++r) {
      const double tu1 = c / xs, tu2 = tu1 + 1 / xs, tv1 = r / ys, tv2 = tv1 + 1 / ys;
      const double vx1 = x0 + c * xp, vx2 = vx1 + xp, vy1 = y0 + r * yp, vy2 = vy1 + yp;
      vertex(vx1, vy1, tu1, tv1);
      vertex(vx2, vy1, tu2, tv1);
      vertex(vx1, vy2, tu1, tv2);
      vertex(vx1, vy2, tu1, tv2);
      vertex(vx2, vy1, tu2, tv1);
      vertex(vx2, vy2, tu2, tv2);
    }
  }
  f.Call(mfn_vertex_end, {buffer});
  f.Call(mfn_vertex_freeze, {buffer});
  // 7. First matrices: the ones the step builds, so a draw before it is sound.
  f.Self(mv_mat_proj) =
      f.Call(mfn_matrix_build_projection_perspective_fov, {CValue(90), CValue(16.0 / 9), CValue(0.01), CValue(1000)});
  f.Self(mv_mat_view) = f.Call(mfn_matrix_build_lookat, {CValue(0), CValue(1), CValue(279), CValue(0), CValue(0),
                                                         CValue(0), CValue(0), CValue(0), CValue(1)});
  // 8-9. The fold shader's uniforms and the render surface.
  // A data file without the fold shader (a test game holding the road
  // scene) leaves the handles -1 instead of stopping the game.
  const CValue shader = Asset(f, "shd_map_fold");
  const bool hasShader = Num(shader, -1) >= 0;
  auto uniform = [&](const char* name) {
    return hasShader ? f.Call(mfn_shader_get_uniform, {shader, CValue(name)}) : CValue(-1);
  };
  f.Self(mv_u_time) = uniform("time");
  f.Self(mv_u_time_2) = uniform("time_2");
  f.Self(mv_u_real_time) = uniform("real_time");
  f.Self(mv_surf_3d) = f.Call(mfn_surface_create, {CValue(kSurfW), CValue(kSurfH)});
  // 10. No pins yet; the hover box from the hover sprite's size.
  Set(f, mv_pins, 0);
  Set(f, mv_pin_max_dist, 24);
  Set(f, mv_pin_base_dist_x, 0);
  Set(f, mv_pin_base_dist_y, 0);
  Set(f, mv_pin_tween_time, 16);
  Set(f, mv_pin_tween_offset_max, 32);
  const CValue hover = PinSprite(f, "spr_map_pin_hover");
  const double hw = SpriteW(f, hover), hh = SpriteH(f, hover);
  Set(f, mv_pin_head_w, hw);
  Set(f, mv_pin_head_h, hh);
  Set(f, mv_pin_hover_offset_x, Round(f, hw * 0.5));
  Set(f, mv_pin_hover_offset_y, Round(f, hh * 0.5));
  Set(f, mv_pin_hovered, -1);
}

QXL_EVENT(obj_map_3d_test, Draw, 72) {
  using namespace fold_sheet;
  if (!Flag(Me(f, mv_show))) return;
  CValue surf = Me(f, mv_surf_3d);
  if (!IsNumber(surf) || !f.Call(mfn_surface_exists, {surf}).Bool()) {
    f.Self(mv_surf_3d) = f.Call(mfn_surface_create, {CValue(kSurfW), CValue(kSurfH)});
    surf = Me(f, mv_surf_3d);
  }
  f.Call(mfn_surface_set_target, {surf});
  f.Call(mfn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(mfn_gpu_set_ztestenable, {CValue(true)});
  f.Call(mfn_gpu_set_zwriteenable, {CValue(true)});
  f.Call(mfn_shader_set, {Asset(f, "shd_map_fold")});
  f.Call(mfn_shader_set_uniform_f, {Me(f, mv_u_time), Me(f, mv_t1)});
  f.Call(mfn_shader_set_uniform_f, {Me(f, mv_u_time_2), Me(f, mv_t2)});
  f.Call(mfn_shader_set_uniform_f, {Me(f, mv_u_real_time), Me(f, mv_real_time)});
  const CValue zero(0), unit(1);
  f.Call(mfn_matrix_set, {CValue(2), f.Call(mfn_matrix_build, {zero, zero, zero, zero, zero, zero, unit, unit, unit})});
  f.Call(mfn_matrix_set, {CValue(0), Me(f, mv_mat_view)});
  f.Call(mfn_matrix_set, {CValue(1), Me(f, mv_mat_proj)});
  const CValue picture = Field(Obj(f, "obj_map"), mv_final_map_surf);
  f.Call(mfn_vertex_submit, {Me(f, mv_v_buff), CValue(4), f.Call(mfn_surface_get_texture, {picture})});
  f.Call(mfn_shader_reset);
  f.Call(mfn_surface_reset_target);
  f.Call(mfn_gpu_set_ztestenable, {CValue(false)});
  f.Call(mfn_gpu_set_zwriteenable, {CValue(false)});
}

QXL_EVENT(obj_map_3d_test, Draw, 73) {
  using namespace fold_sheet;
  if (!Flag(Me(f, mv_show))) return;
  Call(f, mcall_scr_draw_gui_begin);
  f.Call(mfn_draw_surface, {Me(f, mv_surf_3d), CValue(0), CValue(-30)});
  if (!Flag(Me(f, mv_tweening))) {
    const int32_t pins = Int(Me(f, mv_pins), 0);
    const CValue black(0), grey(f.Call(mfn_make_colour_rgb, {CValue(64), CValue(64), CValue(64)}));
    auto at = [&](const CVariableBinding& b, int32_t i) { return Num(MeAt(f, b, i)); };
    auto line = [&](double x1, double y1, double x2, double y2, const CValue& colour) {
      Call(f, mcall_scr_draw_line, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), colour, CValue(1), CValue(1)});
    };
    for (int32_t i = 0; i < pins; ++i) {
      if (!Flag(MeAt(f, mv_pin_draw, i))) continue;
      const double fx = at(mv_pin_x, i) + at(mv_pin_x_offset, i), fy = at(mv_pin_y, i) + at(mv_pin_y_offset, i) - 2;
      const double hx = at(mv_pin_head_x, i) + at(mv_pin_x_offset, i);
      const double hy = at(mv_pin_head_y, i) + at(mv_pin_y_offset, i);
      line(fx, fy, hx, hy, black);
      line(fx, fy, hx + 1, hy + 1, grey);
      line(fx, fy, hx - 1, hy - 1, grey);
    }
    const CValue map = Obj(f, "obj_map");
    const double mw = Num(Field(map, mv_map_w)), mh = Num(Field(map, mv_map_h));
    for (int32_t i = 0; i < pins; ++i) {
      const CValue colour = MeAt(f, mv_pin_color, i);
      if (Flag(MeAt(f, mv_pin_draw, i))) {
        const double hx = at(mv_pin_head_x, i) + at(mv_pin_x_offset, i);
        const double hy = at(mv_pin_head_y, i) + at(mv_pin_y_offset, i);
        SpriteExt(f, PinSprite(f, "spr_map_pin_head"), 0, hx, hy, 1, 1, 0, colour, 1);
        if (Flag(Global(var_DEBUG_COMMANDS).Get())) {
          Font(f, Asset(f, "fnt_debug_small"));
          Align(f, 1, 1);
          Call(f, mcall_scr_draw_text_outline,
               {CValue(hx), CValue(hy), CValue(Str(f, MeAt(f, mv_pin_id, i)).c_str()), CValue(kWhite),
                Global(var_MENU_COL).Get()});
        }
      } else {
        const double px = at(mv_pin_x, i), py = at(mv_pin_y, i);
        const double ex = Num(f.Call(mfn_clamp, {CValue(px), CValue(8), CValue(mw - 3)}));
        const double ey = Num(f.Call(mfn_clamp, {CValue(py), CValue(8), CValue(mh - 3)}));
        const double angle = Num(f.Call(mfn_point_direction, {CValue(ex), CValue(ey), CValue(px), CValue(py)}));
        SpriteExt(f, PinSprite(f, "spr_map_pin_edge"), 0, ex, ey, 1, 1, angle, colour, 1);
      }
    }
  }
  Call(f, mcall_scr_draw_gui_end);
}

QXL_EVENT(obj_map_3d_test, CleanUp, 0) {
  using namespace fold_sheet;
  const CValue surf = Me(f, mv_surf_3d);
  if (IsNumber(surf) && f.Call(mfn_surface_exists, {surf}).Bool()) f.Call(mfn_surface_free, {surf});
  f.Call(mfn_vertex_delete_buffer, {Me(f, mv_v_buff)});
  f.Call(mfn_vertex_format_delete, {Me(f, mv_my_format)});
}
