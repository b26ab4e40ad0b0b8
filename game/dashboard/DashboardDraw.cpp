// Drawing of the dashboard, all in Draw End: the display is rendered into
// surfaces of its own size (tooltip, encounter or normal texts), glowed in
// two passes, then the body, its parts and the pedals go onto the GUI
// surface. Every frame starts from cleared surfaces, so nothing carries over.
// Invariant: a lost display or strip surface is made again before any use;
// the drawing writes nothing of the dashboard but those surface handles.
#include "game/dashboard/DashboardScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace dashboard_draw {

using namespace stats_kit;

constexpr int kWhite = 16777215, kCentre = 1, kMiddle = 1;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

// Surfaces can be lost while the game runs, so the draw event checks these on each frame. A new
// surface has undefined contents, which is why each one is cleared before something is drawn into
// it.
void Ensure(const CScriptFrame& f, const CVariableBinding& surface, const CVariableBinding& w,
            const CVariableBinding& h) {
  if (!f.Call(fn_surface_exists, {f.Self(surface)}).Bool()) {
    f.Self(surface) = f.Call(fn_surface_create, {f.Self(w), f.Self(h)});
  }
}

// Leaves the surface as the draw target, so the caller has to reset it. Clearing with alpha 0
// keeps undrawn pixels transparent over the display sprite.
void Target(const CScriptFrame& f, const CVariableBinding& surface, int colour) {
  f.Call(fn_surface_set_target, {f.Self(surface)});
  f.Call(fn_draw_clear_alpha, {CValue(colour), CValue(0)});
}

// A text element of the text library; nothing is drawn while it is not in this build.
void Text(const CScriptFrame& f, const CValue& text, const char* font, const CValue& colour, const CValue& x,
          const CValue& y) {
  const CValue element = Game_CallByName(f, var_quill, {text});
  if (element.Obj() == nullptr) return;
  Game_CallMember(f, element, var_starting_format, {CValue(font), colour});
  Game_CallMember(f, element, var_draw, {x, y});
}

void Line(const CScriptFrame& f, const CValue& x1, const CValue& y1, const CValue& x2, const CValue& y2,
          const CValue& colour) {
  f.Call(qxl_Script_scr_draw_line, {x1, y1, x2, y2, colour, CValue(1), CValue(1)});
}

// Renders the tooltip title into a surface of its own, so a title moved by title_scroll_x is cut
// off at the strip's edges. Without a tooltip it leaves the strip empty.
void TopStrip(const CScriptFrame& f) {
  Target(f, var_top_surf, 0);
  if (Exists(f, "obj_tooltip")) {
    const CValue tip = Obj(f, "obj_tooltip");
    f.Call(fn_draw_set_colour, {f.Of(tip, var_display_text_col)});
    f.Call(fn_draw_set_font, {CValue(kFontDashboardStrip)});
    f.Call(fn_draw_set_halign, {CValue(kCentre)});
    f.Call(fn_draw_set_valign, {CValue(kMiddle)});
    f.Call(fn_draw_text, {Self(f, var_top_w) * 0.5 + CValue(f.Of(tip, var_title_scroll_x)), Self(f, var_top_h) * 0.5,
                          f.Of(tip, var_title)});
  }
  f.Call(fn_surface_reset_target);
}

// Expects display_surf to be the current target, already cleared. A tooltip placed anywhere but at
// the bottom leaves the display blank.
void TooltipDisplay(const CScriptFrame& f) {
  if (!IsText(f.Of(Obj(f, "obj_tooltip"), var_tt_pos), "bottom")) return;
  f.Call(fn_draw_surface, {Self(f, var_top_surf), Self(f, var_top_surf_x), Self(f, var_top_surf_y)});
  const CValue drawTip = Global(call_scr_draw_tooltip);
  QXL_WITH(w, f, Obj(f, "obj_tooltip")) {
    // The target is the display surface, so the tooltip is drawn from that surface's origin and
    // not from its place on the screen.
    w.Self(var_tt_x) = CValue(0);
    w.Self(var_tt_y) = CValue(0);
    if (drawTip.Obj() != nullptr) {
      w.CallMethod(drawTip);
    } else {
      Game_CallByName(f, call_scr_draw_tooltip);
    }
  }
}

// Chooses between three contents: the clock with music, road and weather when there is no
// encounter; display_text alone during an encounter; the card's title in orange once a card exists
// too. The card's texts are held back while the display shows noise.
void NormalDisplay(const CScriptFrame& f) {
  CValue first = Self(f, var_time_string);
  CValue colour("c_dashboard");
  bool showFirst = true, info = true;
  const bool card = Exists(f, "obj_road_event_card");
  if (Exists(f, "obj_road_event")) {
    first = Self(f, var_display_text);
    info = false;
    if (card) {
      first = f.Of(Obj(f, "obj_road_event_card"), var_title);
      colour = CValue("c_dashboard_o");
      showFirst = Flag(Self(f, var_road_event_card_show_text));
    }
  }
  const CValue y0 = Self(f, var_display_text_y);
  if (showFirst) {
    Text(f, CValue("[fa_center][fa_top]") + f.Call(fn_string, {first}), "fnt_dashboard_top", colour,
         Self(f, var_display_center), y0);
  }
  if (card && Flag(Self(f, var_road_event_card_show_text))) {
    const CValue c = Obj(f, "obj_road_event_card");
    Text(f, CValue("[fa_left][fa_top]") + f.Call(fn_string, {f.Of(c, var_desc)}), "fnt_dashboard_mid", colour,
         Self(f, var_road_event_card_scroll_x), y0 + 10);
    // Share of the waiting time used up: 30 of 120 gives 0.25, so 16 of the 64 pixels are filled.
    // The full line goes first and the filled part covers it from the left.
    const CValue filled = CValue(f.Of(c, var_input_wait_t)) / CValue(f.Of(c, var_input_wait_time));
    const CValue x = Self(f, var_road_event_card_timer_x), y = Self(f, var_display_h) - 18;
    Line(f, x, y, x + Self(f, var_road_event_card_timer_w), y, Self(f, var_orange_text_glow_col));
    Line(f, x, y, x + Self(f, var_road_event_card_timer_w) * filled, y, Self(f, var_orange_text_col));
  }
  if (!info) return;
  const CValue music = CValue("[fa_left][fa_top][spr_text_music_note]") + f.Call(fn_string, {Self(f, var_music_text)}) +
                       CValue("[spr_text_music_note]");
  const CValue mx = Self(f, var_music_text_x);
  // Two copies keep the ticker going: with a text 80 wide and a factor of 2 they stand 160 apart,
  // the same distance by which NowPlaying moves the first one when it wraps. Change both places
  // together, or the text will jump.
  Text(f, music, "fnt_dashboard_mid", colour, mx, y0 + 10);
  Text(f, music, "fnt_dashboard_mid", colour, mx + Self(f, var_music_text_w) * Self(f, var_music_spacing_factor),
       y0 + 10);
  Line(f, CValue(16), y0 + 19, Self(f, var_display_w) - 16, y0 + 19, Self(f, var_display_text_col));
  const CValue centre("[fa_center][fa_top]");
  Text(f, centre + f.Call(fn_string, {Self(f, var_road_text_top)}), "fnt_dashboard_mid", colour,
       Self(f, var_road_text_x), Self(f, var_road_text_y));
  Text(f, centre + f.Call(fn_string, {Self(f, var_road_text_bottom)}), "fnt_dashboard_mid", colour,
       Self(f, var_road_text_x), Self(f, var_road_text_y) + 9);
  Text(f, centre + f.Call(fn_string, {Self(f, var_weather_text_top)}), "fnt_dashboard_mid", colour,
       Self(f, var_weather_text_x), Self(f, var_weather_text_y));
  Text(f, centre + f.Call(fn_string, {Self(f, var_weather_text_bottom)}), "fnt_dashboard_mid", colour,
       Self(f, var_weather_text_x), Self(f, var_weather_text_y) + 9);
}

// Draws one surface through the glow shader into another. The two must differ, because a surface
// cannot be read while it is the target. Uniforms go to the shader currently set, so shader_set
// comes before them; index picks the colour row.
void GlowPass(const CScriptFrame& f, const CVariableBinding& to, const CVariableBinding& from, int index) {
  f.Call(fn_surface_set_target, {f.Self(to)});
  f.Call(fn_shader_set, {CValue(kShaderDisplayGlow)});
  f.Call(fn_shader_set_uniform_f, {Self(f, var_u_display_pixel_size), f.Self(var_display_pixel_size)[0].Get(),
                                   f.Self(var_display_pixel_size)[1].Get()});
  f.Call(fn_shader_set_uniform_f,
         {Self(f, var_u_display_glow_col), f.Self(var_display_glow_col_rgb)[index][0].Get(),
          f.Self(var_display_glow_col_rgb)[index][1].Get(), f.Self(var_display_glow_col_rgb)[index][2].Get()});
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(fn_draw_surface, {f.Self(from), CValue(0), CValue(0)});
  f.Call(fn_surface_reset_target);
}

// Dims one of two adjoining areas, each 168 wide: x 240 to 408 while the gamepad focus is on the
// left, otherwise 72 to 240. With the focus on the left, inv_left suppresses the dimming.
void Shade(const CScriptFrame& f) {
  if (!Exists(f, "obj_input_controller")) return;
  const CValue input = Obj(f, "obj_input_controller");
  if (!Flag(f.Of(input, var_draw_gp_screen_separator))) return;
  CValue left(72);
  bool hidden = false;
  if (IsText(f.Of(input, var_gamepad_screen_focus), "left")) {
    left = CValue(240);
    hidden = Flag(f.Of(input, var_inv_left));
  }
  if (hidden) return;
  f.Call(fn_draw_set_alpha, {CValue(0.6)});
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL)});
  f.Call(fn_draw_rectangle, {left, CValue(200), left + 168, CValue(270), CValue(false)});
  // Draw alpha is global state; left at 0.6 it would make later drawing translucent.
  f.Call(fn_draw_set_alpha, {CValue(1)});
}

// Draws one sprite per armour point, with frame, position and angle from the encounter's arrays,
// which must hold at least that many entries. An encounter that is sliding out shows none, and the
// gamepad legend moves the row up by 16.
void Armour(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_event")) return;
  const CValue offset = Flag(Read(f, "obj_input_controller", var_draw_gp_legend)) ? CValue(-16) : CValue(0);
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    if (Flag(w.Self(var_tween_out))) continue;
    const int count = CValue(w.Self(var_armor)).Int();
    for (int i = 0; i < count; ++i) {
      f.Call(fn_draw_sprite_ext, {w.Self(var_armor_sprite), w.Self(var_armor_ii)[i].Get(), w.Self(var_armor_x)[i].Get(),
                                  w.Self(var_armor_y)[i].Get() + offset, CValue(1), CValue(1),
                                  w.Self(var_armor_angle)[i].Get(), CValue(kWhite), CValue(1)});
    }
  }
}

// Paints back to front, so the order must stay: the overlay has to lie over the texts and the
// fading copy. Offsets count from the dashboard's x, and from its y plus bottom_ui_y_extra.
void Body(const CScriptFrame& f) {
  const CValue x = Mine(f, "x");
  const CValue base = Mine(f, "y") + Num(Read(f, "obj_stats_controller", var_bottom_ui_y_extra), 0);
  auto at = [&](const CValue& sprite, const CValue& frame, const CVariableBinding& dx, const CVariableBinding& dy) {
    f.Call(fn_draw_sprite, {sprite, frame, x + Self(f, dx), base + Self(f, dy)});
  };
  f.Call(fn_draw_sprite, {Self(f, var_bg_sprite), CValue(0), x, base});
  if (Self(f, var_hula_girl_sprite) != CValue(-1)) {
    at(Self(f, var_hula_girl_sprite), Self(f, var_hula_girl_ii), var_hula_girl_x, var_hula_girl_y);
  }
  at(Self(f, var_display_sprite), Self(f, var_display_ii), var_display_x, var_display_y);
  const CValue sx = x + Self(f, var_display_surf_x), sy = base + Self(f, var_display_y);
  f.Call(fn_draw_surface, {Self(f, var_display_surf), sx, sy});
  // The draw event does not make the copy surface again, so it needs its own test here.
  if (Flag(Self(f, var_display_copy_fade)) && f.Call(fn_surface_exists, {Self(f, var_display_surf_copy)}).Bool()) {
    f.Call(fn_draw_surface_ext, {Self(f, var_display_surf_copy), sx, sy, CValue(1), CValue(1), CValue(0),
                                 CValue(kWhite), Self(f, var_display_copy_alpha)});
  }
  at(Asset(f, "spr_dash_display_overlay"), CValue(0), var_display_x, var_display_y);
  at(Self(f, var_gb_sprite_bg), CValue(0), var_gb_sprite_x, var_gb_sprite_y);
  at(Self(f, var_gp_bg_sprite), CValue(0), var_gp_bg_x, var_gp_bg_y);
  at(Self(f, var_break_pedal_sprite), Self(f, var_bp_ii), var_gp_bg_x, var_gp_bg_y);
}

// The anchor is used without the dashboard's position, so an open glovebox does not slide along
// with it. The pattern pass comes last to lie over the marker.
void Glovebox(const CScriptFrame& f) {
  if (!Exists(f, "obj_glovebox_lid") || IsText(f.Of(Obj(f, "obj_glovebox_lid"), var_mode), "closed")) return;
  const CValue gx = Self(f, var_gb_x), gy = Self(f, var_gb_y);
  Game_CallByName(f, call_scr_draw_glovebox, {gx, gy});
  Game_CallByName(f, call_scr_draw_glovebox_items, {gx, gy});
  if (Exists(f, "obj_inventory") && Flag(f.Of(Obj(f, "obj_inventory"), var_marker_active))) {
    const CValue inv = Obj(f, "obj_inventory");
    const CValue sprite = f.Of(inv, var_marker_sprite);
    const CValue x1 = f.Of(inv, var_marker_x1), x2 = f.Of(inv, var_marker_x2);
    const CValue y1 = f.Of(inv, var_marker_y1), y2 = f.Of(inv, var_marker_y2);
    // Frames 0 to 3 are the marker's corners, row by row: both x at y1, then both x at y2.
    f.Call(fn_draw_sprite, {sprite, CValue(0), x1, y1});
    f.Call(fn_draw_sprite, {sprite, CValue(1), x2, y1});
    f.Call(fn_draw_sprite, {sprite, CValue(2), x1, y2});
    f.Call(fn_draw_sprite, {sprite, CValue(3), x2, y2});
  }
  Game_CallByName(f, call_scr_draw_glovebox_items_only_pattern, {gx, gy});
}

// The gas pedal's hover picture is held back while the pedal is being pushed or is returning. A
// stuck pedal has a picture of its own in place of the animated one. The brake pedal is already
// drawn by Body, so its hover picture lies over it.
void Pedals(const CScriptFrame& f) {
  const CValue px = Mine(f, "x") + Self(f, var_gp_bg_x);
  const CValue py =
      Mine(f, "y") + Num(Read(f, "obj_stats_controller", var_bottom_ui_y_extra), 0) + Self(f, var_gp_bg_y);
  if (Flag(Self(f, var_gp_hover)) && !Flag(Self(f, var_gp_returning)) && !Flag(Self(f, var_gp_pushing))) {
    f.Call(fn_draw_sprite, {Asset(f, "spr_dash_gp_hover"), CValue(0), px, py});
  }
  if (Flag(Self(f, var_bp_hover))) f.Call(fn_draw_sprite, {Asset(f, "spr_dash_bp_hover"), CValue(0), px, py});
  if (Flag(Self(f, var_gp_stuck))) {
    f.Call(fn_draw_sprite, {Asset(f, "spr_dash_gp_stuck"), CValue(0), px, py});
  } else {
    f.Call(fn_draw_sprite, {Self(f, var_gp_sprite), Self(f, var_gp_ii), px, py});
  }
}

}  // namespace dashboard_draw

// Drawn only in Draw End: the empty Draw keeps the engine from drawing the sprite.
QXL_EVENT(obj_dashboard, Draw, 0) {}

// Builds the display off screen, then composes the dashboard on the GUI surface. Ensure has to
// come first, since the steps after it use these surfaces as targets, and each target is reset
// before the next is set.
QXL_EVENT(obj_dashboard, Draw, 73) {
  using namespace dashboard_draw;
  Ensure(f, var_display_surf, var_display_w, var_display_h);
  Ensure(f, var_display_surf_render, var_display_w, var_display_h);
  Ensure(f, var_top_surf, var_top_w, var_top_h);
  TopStrip(f);
  Target(f, var_display_surf, kWhite);
  // An encounter wins over a tooltip: its texts stay even if the tooltip is marked as shown.
  if (Exists(f, "obj_tooltip") && Flag(f.Of(Obj(f, "obj_tooltip"), var_show)) && !Exists(f, "obj_road_event")) {
    TooltipDisplay(f);
  } else {
    NormalDisplay(f);
  }
  f.Call(fn_surface_reset_target);
  const int glow = Exists(f, "obj_road_event_card") ? 1 : 0;
  // The first pass writes to display_surf_render and the second back again, so the finished
  // picture ends in display_surf, where Body and the copy-fade script look for it.
  GlowPass(f, var_display_surf_render, var_display_surf, glow);
  GlowPass(f, var_display_surf, var_display_surf_render, glow);
  const CValue drawer = Obj(f, "obj_world_drawer");
  if (Exists(f, "obj_world_drawer") && Flag(f.Of(drawer, var_full_screen_blur)) &&
      !Flag(f.Of(drawer, var_blur_dashboard))) {
    f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  } else {
    f.Call(qxl_Script_scr_draw_gui_begin);
  }
  // Later calls cover earlier ones, so the armour lies behind the body and the pedals in front.
  Shade(f);
  Armour(f);
  Body(f);
  Glovebox(f);
  Pedals(f);
  f.Call(qxl_Script_scr_draw_gui_end);
}
