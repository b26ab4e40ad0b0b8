// The options screen's Draw End: the panel drawn into its surface, passed
// through the aberration shader, the still of the paused frame through the
// same shader at half size, then the still, noise, wash and panel composed
// in the interface block.
// Invariant: a surface the device has dropped is made again before use;
// drawing changes no state of the screen.
#include <string>

#include "game/character_creation/CcKit.h"

namespace cc_options_draw {

using namespace cc_kit;

double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
CValue V(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
CValue N(double d) { return CValue(d); }

// Returns the surface kept in field b, creating it at w by h first if it no longer exists. The
// size counts only on creation: a surface that still exists keeps the one it has. GameMaker
// surfaces are volatile, so each handle must come through here before it is used as a target or
// drawn.
CValue Surface(const CScriptFrame& f, const CVariableBinding& b, double w, double h) {
  if (!f.Call(ccfn_surface_exists, {V(f, b)}).Bool()) f.Self(b) = f.Call(ccfn_surface_create, {N(w), N(h)});
  return V(f, b);
}

void Outline(const CScriptFrame& f, double x, double y, const CValue& text, const CValue& col, const CValue& ol) {
  Call(f, ccc_scr_draw_text_outline, {N(x), N(y), text, col, ol});
}

// Frames 0 to 3 of the marker sprite go to the top left, top right, bottom left and bottom right,
// in that order. Coordinates are those of the current target, so callers subtract the surface's
// position first.
void Corners(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  const CValue m = V(f, ccv_marker_sprite);
  f.Call(ccfn_draw_sprite, {m, N(0), N(x1), N(y1)});
  f.Call(ccfn_draw_sprite, {m, N(1), N(x2), N(y1)});
  f.Call(ccfn_draw_sprite, {m, N(2), N(x1), N(y2)});
  f.Call(ccfn_draw_sprite, {m, N(3), N(x2), N(y2)});
}

// Has to run between shader_set and shader_reset, because GameMaker writes uniforms to the shader
// in use. Both passes share the intensity rolled in Step; only the base and the line differ.
void Uniforms(const CScriptFrame& f, double base, double line) {
  f.Call(ccfn_shader_set_uniform_f, {V(f, ccv_u_abberation_base_intensity), N(base)});
  f.Call(ccfn_shader_set_uniform_f, {V(f, ccv_u_abberation_intensity), V(f, ccv_abberation_intensity)});
  f.Call(ccfn_shader_set_uniform_f, {V(f, ccv_u_abberation_line), N(line)});
}

// Draws in the panel surface's own coordinates. Buttons and the marker hold screen positions, so
// surf_x and surf_y are taken off them: with surf_x 40, a button at x 100 lands at 60.
void Panel(const CScriptFrame& f, bool gp) {
  const double bx = S(f, ccv_bg_x), by = S(f, ccv_bg_y), sx = S(f, ccv_surf_x), sy = S(f, ccv_surf_y);
  f.Call(ccfn_draw_sprite, {V(f, ccv_bg_sprite), N(0), N(bx), N(by)});
  f.Call(ccfn_draw_set_font, {Asset(f, "fnt_options_title")});
  f.Call(ccfn_draw_set_halign, {N(1)});
  f.Call(ccfn_draw_set_valign, {N(0)});
  const double tx = bx + S(f, ccv_title_x), ty = by + S(f, ccv_title_y);
  const CValue title = V(f, ccv_title);
  // Order matters for the title: the outline goes down first, then two copies shifted by a pixel,
  // and the plain title last so that it covers them.
  Outline(f, tx, ty, title, V(f, ccv_title_col), V(f, ccv_title_col_ol));
  f.Call(ccfn_draw_set_colour, {V(f, ccv_title_col_ol_b)});
  f.Call(ccfn_draw_text, {N(tx + 1), N(ty), title});
  f.Call(ccfn_draw_set_colour, {V(f, ccv_title_col_ol_c)});
  f.Call(ccfn_draw_text, {N(tx - 1), N(ty + 1), title});
  f.Call(ccfn_draw_set_colour, {V(f, ccv_title_col)});
  f.Call(ccfn_draw_text, {N(tx), N(ty), title});

  const int32_t modes = f.Self(ccv_option_modes).Int(), sel = f.Self(ccv_option_mode_selected).Int();
  const int32_t hov = f.Self(ccv_option_mode_hovered).Int();
  for (int32_t i = 0; i < modes; ++i) {
    const double mx = bx + S(f, ccv_om_buttons_x), my = by + S(f, ccv_om_buttons_y_start) + S(f, ccv_om_button_h) * i;
    // Selection wins over hover: a mode that is both gets frame 2, a merely hovered one 1, the
    // rest 0.
    const double frame = sel == i ? 2 : hov == i ? 1 : 0;
    if (sel == i) {
      f.Call(ccfn_draw_sprite_ext,
             {V(f, ccv_selection_arrow_sprite), N(0), N(bx + S(f, ccv_om_button_arrow_x)),
              N(my + S(f, ccv_om_button_arrow_y)), N(1), N(1), V(f, ccv_selection_arrow_dir), N(16777215), N(1)});
    }
    f.Call(ccfn_draw_sprite, {V(f, ccv_om_button_sprite), N(frame), N(mx), N(my)});
    f.Call(ccfn_draw_sprite, {f.Self(ccv_option_mode_icon)[i].Get(), N(0), N(mx + S(f, ccv_om_button_icon_offset_x)),
                              N(my + S(f, ccv_om_button_icon_offset_y))});
  }

  f.Call(ccfn_draw_set_font, {Asset(f, "fnt_options_option")});
  f.Call(ccfn_draw_set_halign, {N(1)});
  f.Call(ccfn_draw_set_valign, {N(1)});
  const int32_t n = f.Self(ccv_options)[sel].Int(), hovered = f.Self(ccv_option_hovered).Int();
  const bool busy = Flag(Global(ccv_IS_LOADING).Get()) || Flag(Global(ccv_IS_SAVING).Get());
  const bool audio = Is(f.Self(ccv_option_mode)[sel].Get(), "audio");
  const double g = S(f, ccv_marker_grid_wh);
  for (int32_t i = 0; i < n; ++i) {
    // Unlike the mode buttons above, option positions do not include bg_x and bg_y. Step adds
    // surf_x and surf_y to these same fields for its hit test, so a change to the layout has to be
    // made in both places.
    const double ox = S(f, ccv_option_button_x);
    const double oy = S(f, ccv_option_button_start_y) + S(f, ccv_option_button_spacing) * i;
    const std::string key = Text(f.Self(ccv_option)[sel][i].Get());
    if (Flag(f.Self(ccv_option_is_button)[sel][i].Get())) {
      CValue text = f.Self(ccv_option_title)[sel][i].Get();
      // The brackets exist only in the drawn text. Step measures the bare title, so the hit box
      // does not grow when the option is hovered.
      if (hovered == i) text = CValue("[") + text + CValue("]");
      // Busy only changes the colour here; the refusal itself is in Act, which tests the same two
      // globals.
      const CValue col =
          (key == "exit" || key == "desktop") && busy ? V(f, ccv_option_col_disabled) : V(f, ccv_option_col);
      Outline(f, ox, oy, text, col, V(f, ccv_title_col_ol_b));
    } else if (key == "sfx" || key == "music" || key == "master") {
      // The volume level is used directly as the frame index, which is why Step keeps it between 0
      // and the frame count less one.
      f.Call(ccfn_draw_sprite, {V(f, ccv_volume_sprite), f.Self(ccv_option_volume)[sel][i].Get(), N(ox), N(oy)});
    }
    Outline(f, ox, oy + 18, f.Self(ccv_option_under_title)[sel][i].Get(), V(f, ccv_title_col),
            V(f, ccv_title_col_ol_b));
    if (!audio) continue;
    const CValue plus = f.Self(ccv_option_plus_button)[sel][i].Get(),
                 minus = f.Self(ccv_option_minus_button)[sel][i].Get();
    Call(f, ccc_scr_draw_button, {plus, N(-sx), N(-sy)});
    Call(f, ccc_scr_draw_button, {minus, N(-sx), N(-sy)});
    // Volume rows are not buttons and never become option_hovered, so their gamepad focus is drawn
    // here from gp_right_hover, on minus at position 0 and on plus otherwise.
    if (gp && f.Self(ccv_gp_right_hover).Int() == i) {
      const CValue b = f.Self(ccv_gp_volume_pos).Int() == 0 ? minus : plus;
      const double x = Num(f.Of(b, ccv_x).Get()), y = Num(f.Of(b, ccv_y).Get());
      const double w = Num(f.Of(b, ccv_w).Get()), h = Num(f.Of(b, ccv_h).Get());
      // The corners sit half a grid cell inside the button. With x 100, w 16, g 8 and sx 40 they
      // fall at 64 and 72.
      Corners(f, x + g / 2 - sx, y + g / 2 - sy, x + w - g / 2 - sx, y + h - g / 2 - sy);
    }
  }
  // Step clears marker_active at its start and sets it again only when the gamepad focus matches a
  // mode or a button option.
  if (gp && Flag(V(f, ccv_marker_active))) {
    Corners(f, S(f, ccv_marker_x1) - sx, S(f, ccv_marker_y1) - sy, S(f, ccv_marker_x2) - sx, S(f, ccv_marker_y2) - sy);
  }
  if (Is(f.Self(ccv_option_mode)[sel].Get(), "video") && hovered == 0) {
    const double mx = S(f, ccv_streamer_mode_message_x), my = S(f, ccv_streamer_mode_message_y);
    f.Call(ccfn_draw_set_colour, {Global(ccv_MENU_COL).Get()});
    // The box is 104 by 40 around the message point, and the text wraps at 100, leaving 2 on
    // either side.
    f.Call(ccfn_draw_rectangle, {N(mx - 52), N(my - 20), N(mx + 52), N(my + 20), CValue(false)});
    f.Call(ccfn_draw_set_font, {Asset(f, "fnt_options_message")});
    f.Call(ccfn_draw_set_colour, {N(65535)});
    f.Call(ccfn_draw_set_halign, {N(1)});
    f.Call(ccfn_draw_set_valign, {N(1)});
    f.Call(ccfn_draw_text_ext, {N(mx), N(my), V(f, ccv_streamer_mode_message), N(8), N(100)});
  }
  Call(f, ccc_scr_draw_button, {V(f, ccv_close_button), N(-sx), N(-sy)});
}

}  // namespace cc_options_draw

QXL_EVENT(obj_options, Draw, 73) {
  using namespace cc_kit;
  using namespace cc_options_draw;
  const bool gp = Gamepad(f);
  const double bw = S(f, ccv_bg_w), bh = S(f, ccv_bg_h);
  const CValue surf = Surface(f, ccv_surf, bw, bh);
  const CValue surfb = Surface(f, ccv_surfb, bw, bh);
  f.Call(ccfn_surface_set_target, {surf});
  Panel(f, gp);
  f.Call(ccfn_surface_reset_target);

  const CValue shader = Asset(f, "shd_aberration");
  // A second surface is needed because a surface cannot be drawn into itself. Both have the
  // panel's size, so the copy at 0, 0 fits exactly.
  f.Call(ccfn_surface_set_target, {surfb});
  f.Call(ccfn_shader_set, {shader});
  Uniforms(f, 0.002, S(f, ccv_abberation_line_x));
  f.Call(ccfn_draw_surface, {surf, N(0), N(0)});
  f.Call(ccfn_shader_reset);
  f.Call(ccfn_surface_reset_target);

  const CValue still = Surface(f, ccv_screen_surf, 240, 135);
  f.Call(ccfn_surface_set_target, {still});
  f.Call(ccfn_shader_set, {shader});
  Uniforms(f, 0.00000005, 0);
  const CValue shot = V(f, ccv_screen_shot);
  if (f.Call(ccfn_sprite_exists, {shot}).Bool()) {
    f.Call(ccfn_draw_sprite_stretched, {shot, N(0), N(0), N(0), N(240), N(135)});
  }
  f.Call(ccfn_shader_reset);
  f.Call(ccfn_surface_reset_target);

  Call(f, ccc_scr_draw_gui_begin);
  // Composition runs from back to front: the still, doubled from 240 by 135 to 480 by 270, then
  // noise at a quarter alpha, the half-alpha wash, and the panel.
  f.Call(ccfn_draw_surface_stretched, {still, N(0), N(0), N(480), N(270)});
  f.Call(ccfn_draw_sprite_tiled_ext,
         {V(f, ccv_noise_sprite), V(f, ccv_noise_ii), N(0), N(0), N(2), N(2), N(16777215), N(0.25)});
  f.Call(ccfn_draw_set_colour, {Global(ccv_MENU_COL).Get()});
  f.Call(ccfn_draw_set_alpha, {N(0.5)});
  f.Call(ccfn_draw_rectangle, {N(0), N(0), N(480), N(270), CValue(false)});
  // Draw alpha is global state in GameMaker; left at 0.5 it would also fade whatever is drawn
  // afterwards.
  f.Call(ccfn_draw_set_alpha, {N(1)});
  f.Call(ccfn_draw_surface_ext,
         {surfb, V(f, ccv_surf_x), V(f, ccv_surf_y), N(1), N(1), N(0), N(16777215), V(f, ccv_alpha)});
  Call(f, ccc_scr_draw_gui_end);
}
