// The car's dashboard, obj_dashboard: the state its drawing shows (the
// display's texts and backgrounds, the copy-fade, the slide, the bobble
// head, the encounter and glovebox anchors), its per-frame update apart from
// the pedals, the release of its surfaces and the five dashboard scripts.
// Invariant: every surface use is guarded, and the four surfaces it owns are
// freed at clean-up only when they exist.
#include "game/dashboard/DashboardScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace dashboard {

using namespace stats_kit;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& value) { f.Self(name) = value; }
CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

CValue NewSurface(const CScriptFrame& f, const CValue& w, const CValue& h) { return f.Call(fn_surface_create, {w, h}); }

// Must run before Texts, Glow and the card fields, which read the display size set here. The green
// sprite alone supplies the size and the frame count for all three display sprites.
void Display(const CScriptFrame& f) {
  Set(f, var_display_sprite_big_green, Asset(f, "spr_dash_display_green"));
  Set(f, var_display_sprite_big_orange, Asset(f, "spr_dash_display_orange"));
  Set(f, var_display_sprite_big_noise, Asset(f, "spr_dash_display_noise"));
  Set(f, var_display_sprite, Self(f, var_display_sprite_big_green));
  const CValue green = Self(f, var_display_sprite_big_green);
  Set(f, var_display_iis, f.Call(fn_sprite_get_number, {green}));
  // The surface is 2 narrower than the sprite and starts one pixel to its right, so a sprite 142
  // wide gets a surface 140 wide with one column left free on each side.
  Set(f, var_display_w, f.Call(fn_sprite_get_width, {green}) - 2);
  Set(f, var_display_h, f.Call(fn_sprite_get_height, {green}) - 1);
  Set(f, var_display_ii, 0);
  Set(f, var_display_is, 0.15);
  Set(f, var_display_x, 95);
  Set(f, var_display_y, 7);
  if (Exists(f, "obj_tooltip")) f.Of(Obj(f, "obj_tooltip"), var_tt_w_bottom) = Self(f, var_display_w);
  Set(f, var_display_surf_x, Self(f, var_display_x) + 1);
  Set(f, var_display_center, Self(f, var_display_w) * 0.5);
  Set(f, var_display_text_y, 3);
  Set(f, var_display_text, "Cool display!");
  Set(f, var_display_text_col, 6795906);
  Set(f, var_time_string, "00:00");
  const CValue w = Self(f, var_display_w), h = Self(f, var_display_h);
  Set(f, var_display_surf, NewSurface(f, w, h));
  Set(f, var_display_surf_render, NewSurface(f, w, h));
  Set(f, var_display_surf_copy, NewSurface(f, w, h));
  Set(f, var_display_copy_fade, false);
  Set(f, var_display_copy_fade_t, 0);
  Set(f, var_display_copy_fade_time, 20);
  Set(f, var_display_copy_alpha, 0);
  Set(f, var_top_w, w - 64);
  Set(f, var_top_h, 10);
  Set(f, var_top_surf, NewSurface(f, Self(f, var_top_w), Self(f, var_top_h)));
  Set(f, var_top_surf_x, 32);
  Set(f, var_top_surf_y, 2);
}

// Needs the display size. The road and weather texts centre at 15% and 85% of the width, so at 21
// and 119 on a display 140 wide.
void Texts(const CScriptFrame& f) {
  Set(f, var_music_playing, true);
  Set(f, var_music_text, "");
  Set(f, var_music_text_x, 0);
  Set(f, var_music_text_speed, 0.5);
  Set(f, var_music_spacing_factor, 2);
  Set(f, var_music_text_move, true);
  Set(f, var_music_text_stopped, false);
  Set(f, var_music_text_wait_t, 0);
  Set(f, var_music_text_wait_time, 0);
  Set(f, var_music_text_w, 0);
  Set(f, var_music_text_center, 0);
  const CValue w = Self(f, var_display_w), h = Self(f, var_display_h);
  Set(f, var_road_text_top, "[spr_text_road]");
  Set(f, var_road_text_bottom, "---");
  Set(f, var_road_text_x, f.Call(fn_round, {w * 0.15}));
  Set(f, var_road_text_y, f.Call(fn_round, {h * 0.55}) + 2);
  Set(f, var_weather_text_top, "[spr_text_weather]");
  Set(f, var_weather_text_bottom, "---");
  Set(f, var_weather_text_x, f.Call(fn_round, {w * 0.85}));
  Set(f, var_weather_text_y, f.Call(fn_round, {h * 0.55}) + 2);
}

// A sprite of -1 means no ornament; BobbleHead and the drawing both test for it. The fields must
// be set before the script call below, which adds to hula_girl_is_modified and whose results would
// otherwise be wiped out.
void Ornament(const CScriptFrame& f) {
  Set(f, var_hula_girl_sprite, -1);
  Set(f, var_hula_girl_ii, 0);
  Set(f, var_hula_girl_iis, 0);
  Set(f, var_hula_girl_is, 0.15);
  Set(f, var_hula_girl_is_modified, 0);
  const CValue installed = Exists(f, "obj_stats_controller")
                               ? CValue(f.Of(Obj(f, "obj_stats_controller"), var_upg_id)[6].Get())
                               : CValue(-1);
  if (IsNumber(installed) && installed.Real() != -1) {
    f.Call(qxl_Script_scr_dashboard_bobble_head_change_sprite,
           {Game_CallByName(f, call_scr_upgrade_get_item_sprite, {installed})});
  }
  Set(f, var_hula_girl_x, 3);
  Set(f, var_hula_girl_y, 22);
  Set(f, var_hula_girl_w, 16);
  Set(f, var_hula_girl_h, 32);
}

// Prepares what GlowPass hands to the shader. The pixel size is the reciprocal of the display
// size, so Display must have run: a width of 140 gives 1/140, one pixel in texture coordinates.
void Glow(const CScriptFrame& f) {
  const CValue shader(kShaderDisplayGlow);
  Set(f, var_u_display_pixel_size, f.Call(fn_shader_get_uniform, {shader, CValue("pixel_size")}));
  Set(f, var_u_display_glow_col, f.Call(fn_shader_get_uniform, {shader, CValue("glow_col")}));
  f.Self(var_display_pixel_size)[0] = CValue(1) / Self(f, var_display_w);
  f.Self(var_display_pixel_size)[1] = CValue(1) / Self(f, var_display_h);
  // Row 0 goes with the green display and row 1 with the orange one; the draw event picks row 1
  // while an encounter card exists. Channels are scaled to 0..1, so 185 becomes about 0.725.
  const double rgb[2][3] = {{185, 213, 61}, {214, 97, 62}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) f.Self(var_display_glow_col_rgb)[r][c] = CValue(rgb[r][c] / 255.0);
  }
  Set(f, var_orange_text_col, Game_CallByName(f, call_quill_color_get, {CValue("c_dashboard_o")}));
  Set(f, var_orange_text_glow_col, Game_CallByName(f, call_quill_color_get, {CValue("c_dashboard_glow_o")}));
}

// Moves the title left by music_text_speed per step, pauses it at the centre, then lets it run out
// and wrap. With no music it takes the list's fallback text and returns, so position and width
// keep their last values.
void NowPlaying(const CScriptFrame& f) {
  if (!Flag(Self(f, var_music_playing))) {
    Set(f, var_music_text, Read(f, "obj_music_list", var_no_music_text));
    return;
  }
  // string_width measures with the current font, so the font has to be set before it.
  f.Call(fn_draw_set_font, {CValue(kFontDashboardMid)});
  Set(f, var_music_text_w, f.Call(fn_string_width, {Self(f, var_music_text)}));
  // The left edge at which the text sits centred: a display 140 wide and a text of 80 give 70 - 40
  // = 30.
  Set(f, var_music_text_center, f.Call(fn_round, {Self(f, var_display_w) * 0.5 - Self(f, var_music_text_w) * 0.5}));
  if (Flag(Self(f, var_music_text_move))) {
    f.Self(var_music_text_x) -= Self(f, var_music_text_speed);
    // music_text_stopped makes the pause happen once per round; without it the text would be
    // halted again on each step left of the centre.
    if (!Flag(Self(f, var_music_text_stopped)) && Self(f, var_music_text_x) <= Self(f, var_music_text_center)) {
      Set(f, var_music_text_move, false);
      Set(f, var_music_text_stopped, true);
    }
    // The drawing puts a second copy at width times spacing factor to the right. When a text 80
    // wide reaches -80, adding 160 puts it at 80, just where the second copy stood, so the wrap
    // does not show.
    if (Self(f, var_music_text_x) <= CValue(0) - Self(f, var_music_text_w)) {
      f.Self(var_music_text_x) += Self(f, var_music_text_w) * Self(f, var_music_spacing_factor);
      Set(f, var_music_text_stopped, false);
    }
  }
  if (!Flag(Self(f, var_music_text_move))) {
    f.Self(var_music_text_wait_t) += CValue(1);
    if (Self(f, var_music_text_wait_t) >= Self(f, var_music_text_wait_time)) {
      Set(f, var_music_text_wait_t, 0);
      Set(f, var_music_text_move, true);
    }
  }
}

// Eases y between the two goals with one counter, tween_t, shared by both directions. The tween
// scripts zero it and raise one flag while lowering the other, so only one branch runs. The third
// tween argument is the distance to cover, not the end value.
void Slide(const CScriptFrame& f) {
  const CValue in = Self(f, var_tween_in_goal), out = Self(f, var_tween_out_goal), time = Self(f, var_tween_time);
  if (Flag(Self(f, var_tween_in))) {
    f.Self(var_tween_t) += CValue(1);
    SetMine(f, "y", f.Call(qxl_Script_scr_tween_in_out_sin, {Self(f, var_tween_t), out, in - out, time}));
    if (Self(f, var_tween_t) >= time) {
      Set(f, var_tween_t, 0);
      Set(f, var_tween_in, false);
    }
  }
  if (Flag(Self(f, var_tween_out))) {
    f.Self(var_tween_t) += CValue(1);
    SetMine(f, "y", f.Call(qxl_Script_scr_tween_in_out_sin, {Self(f, var_tween_t), in, out - in, time}));
    if (Self(f, var_tween_t) >= time) {
      Set(f, var_tween_t, 0);
      Set(f, var_tween_out, false);
    }
  }
}

// Picks the display sprite: noise while the card slides in or out, orange while it stands, green
// without one. Step must call it before advancing display_ii, because the speed there depends on
// the sprite chosen here.
void CardDisplay(const CScriptFrame& f) {
  if (Exists(f, "obj_road_event_card")) {
    const CValue card = Obj(f, "obj_road_event_card");
    Set(f, var_display_sprite, Self(f, var_display_sprite_big_orange));
    Set(f, var_road_event_card_show_text, true);
    const CValue mode = f.Of(card, var_mode);
    if (IsText(mode, "tween_in") || IsText(mode, "tween_out")) {
      Set(f, var_display_sprite, Self(f, var_display_sprite_big_noise));
      Set(f, var_road_event_card_show_text, false);
    }
    // The description moves left from the right edge; once its right end has passed 0, it starts
    // over from display_w.
    f.Self(var_road_event_card_scroll_x) -= Self(f, var_road_event_card_scroll_speed);
    f.Call(fn_draw_set_font, {CValue(kFontDashboardMid)});
    if (Self(f, var_road_event_card_scroll_x) + f.Call(fn_string_width, {f.Of(card, var_desc)}) < 0) {
      Set(f, var_road_event_card_scroll_x, Self(f, var_display_w));
    }
  } else {
    Set(f, var_display_sprite, Self(f, var_display_sprite_big_green));
    Set(f, var_road_event_card_scroll_x, Self(f, var_display_w));
  }
}

// hula_girl_is_modified is the wobble speed in frames per step: clicks and driving raise it,
// standing still lets it fade. Step must have set speed_factor before calling.
void BobbleHead(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  if (Self(f, var_hula_girl_sprite) == CValue(-1)) return;
  const CValue x1 = Mine(f, "x") + Self(f, var_hula_girl_x), y1 = Mine(f, "y") + Self(f, var_hula_girl_y);
  if (x1 <= mx && mx < x1 + Self(f, var_hula_girl_w) && y1 <= my && my < y1 + Self(f, var_hula_girl_h)) {
    if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), var_mouse_ii) = CValue(1);
    if (Flag(Game_CallByName(f, call_scr_input_lclick_pressed))) f.Self(var_hula_girl_is_modified) += CValue(0.25);
  }
  Set(f, var_hula_girl_is_modified, f.Call(fn_min, {Self(f, var_hula_girl_is_modified), CValue(1)}));
  if (Self(f, var_speed_factor) > 0) {
    // Driving builds the wobble up to 0.25 at most, which also cuts down a stronger wobble left
    // over from clicks made at rest.
    f.Self(var_hula_girl_is_modified) += Self(f, var_hula_girl_is) * Self(f, var_speed_factor);
    Set(f, var_hula_girl_is_modified, f.Call(fn_min, {Self(f, var_hula_girl_is_modified), CValue(0.25)}));
  } else {
    // At rest the wobble loses 1% per step, so 0.25 takes about 92 steps to fall to 0.1.
    f.Self(var_hula_girl_is_modified) *= CValue(0.99);
  }
  f.Self(var_hula_girl_ii) += Self(f, var_hula_girl_is_modified);
  if (Self(f, var_hula_girl_ii) >= Self(f, var_hula_girl_iis)) {
    Set(f, var_hula_girl_ii, 0);
    // The wobble is only stopped at the moment the animation wraps, so the figure comes to rest on
    // frame 0 and not in mid-swing.
    if (Self(f, var_hula_girl_is_modified) <= 0.1) Set(f, var_hula_girl_is_modified, 0);
  }
}

// Lowers the opacity of the old display picture from 0.25 towards 0. At the end it frees the copy
// surface, so scr_dashboard_start_copy_fade has to make a new one and the drawing has to test that
// it exists.
void CopyFade(const CScriptFrame& f) {
  if (Flag(Self(f, var_display_copy_fade))) {
    f.Self(var_display_copy_fade_t) += CValue(1);
    Set(f, var_display_copy_alpha,
        CValue(0.25) * f.Call(qxl_Script_scr_tween_in_out_sin, {Self(f, var_display_copy_fade_t), CValue(1), CValue(-1),
                                                                Self(f, var_display_copy_fade_time)}));
  }
  if (Self(f, var_display_copy_fade_t) >= Self(f, var_display_copy_fade_time)) {
    Set(f, var_display_copy_fade_t, 0);
    Set(f, var_display_copy_fade, false);
    if (f.Call(fn_surface_exists, {Self(f, var_display_surf_copy)}).Bool()) {
      f.Call(fn_surface_free, {Self(f, var_display_surf_copy)});
    }
  }
}

}  // namespace dashboard

// The order matters: the body height gives y, y gives the tween goals, and Display gives the sizes
// that Texts, Glow and the card fields build on.
QXL_EVENT(obj_dashboard, Create, 0) {
  using namespace dashboard;
  Game_SetDepth(f, -3);
  Set(f, var_bg_sprite, Asset(f, "spr_dash_body"));
  Set(f, var_bg_w, f.Call(fn_sprite_get_width, {Self(f, var_bg_sprite)}));
  Set(f, var_bg_h, f.Call(fn_sprite_get_height, {Self(f, var_bg_sprite)}));
  SetMine(f, "x", CValue(71));
  // The body's lower edge lies at 270 less the event track height: a body 80 high and a track of
  // 10 give y 180.
  SetMine(f, "y", CValue(270) - Self(f, var_bg_h) - Num(Read(f, "obj_road_controller", var_event_track_h), 0));
  Set(f, var_gp_stuck, true);
  Set(f, var_armor_hover_x1, 214);
  Set(f, var_armor_hover_y1, 185);
  Set(f, var_armor_hover_x2, 261);
  Set(f, var_armor_hover_y2, 199);
  Set(f, var_armor_tt_title, f.Call(qxl_Script_scr_menu_text_get, {CValue("armor_desc_title")}));
  Set(f, var_armor_tt_desc, f.Call(qxl_Script_scr_menu_text_get, {CValue("armor_desc")}));
  Display(f);
  Set(f, var_threat_bg_sprite, Asset(f, "spr_dash_threat_bg"));
  Set(f, var_threat_bg_alpha, 1);
  Set(f, var_threat_bg_x, 94);
  Set(f, var_threat_bg_y, 33);
  Set(f, var_threat_bg_w, f.Call(fn_sprite_get_width, {Self(f, var_threat_bg_sprite)}));
  Set(f, var_threat_bg_h, f.Call(fn_sprite_get_height, {Self(f, var_threat_bg_sprite)}));
  Set(f, var_threat_status_bg_sprite, Asset(f, "spr_dash_threat_status_bg"));
  Set(f, var_threat_status_bg_x, 93);
  Set(f, var_threat_status_bg_y, 22);
  Set(f, var_tween_in, false);
  Set(f, var_tween_out, false);
  Set(f, var_tween_t, 0);
  Set(f, var_tween_time, 20);
  // The y just computed is the resting place; sliding out moves the dashboard down by its own full
  // height.
  Set(f, var_tween_in_goal, Mine(f, "y"));
  Set(f, var_tween_out_goal, Mine(f, "y") + Self(f, var_bg_h));
  Set(f, var_speed_factor, 0);
  Texts(f);
  Ornament(f);
  Set(f, var_gb_sprite_bg, Asset(f, "spr_dash_glovebox_bg"));
  Set(f, var_gb_sprite_x, 253);
  Set(f, var_gb_sprite_y, 7);
  Set(f, var_gb_x, 333);
  Set(f, var_gb_y, 223);
  const CValue lid = Obj(f, "obj_glovebox_lid");
  Set(f, var_lid,
      lid.Real() >= 0 ? f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), lid}) : CValue(kNoone));
  Dashboard_CreatePedals(f);
  Glow(f);
  Set(f, var_road_event_card_show_text, false);
  Set(f, var_road_event_card_scroll_x, Self(f, var_display_w));
  Set(f, var_road_event_card_scroll_speed, 1.2);
  Set(f, var_road_event_card_timer_w, 64);
  Set(f, var_road_event_card_timer_x, Self(f, var_display_w) * 0.5 - Self(f, var_road_event_card_timer_w) * 0.5);
}

// The mouse position is read once, so the hover test, horn, pedals and ornament all work from the
// same one within a step.
QXL_EVENT(obj_dashboard, Step, 0) {
  using namespace dashboard;
  DashboardInput in{Global(var_MX), Global(var_MY), Flag(Game_CallByName(f, var_input_player_using_gamepad)),
                    Dashboard_HornSound(f)};
  // The box is compared with the mouse as it stands, without adding the dashboard's position, so
  // it does not follow a slide.
  if (Exists(f, "obj_road_event") && CValue(f.Of(Obj(f, "obj_road_event"), var_armor)) > 0 &&
      Self(f, var_armor_hover_x1) <= in.mx && in.mx < Self(f, var_armor_hover_x2) &&
      Self(f, var_armor_hover_y1) <= in.my && in.my < Self(f, var_armor_hover_y2)) {
    if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), var_mouse_ii) = CValue(2);
    Game_CallByName(f, call_scr_tooltip_show,
                    {CValue(0), CValue(0), Self(f, var_armor_tt_title), Self(f, var_armor_tt_desc), CValue("normal")});
  }
  Dashboard_UnlockGasPedal(f);
  Dashboard_Horn(f, in);
  Set(f, var_time_string, Game_CallByName(f, call_scr_get_time_string));
  if (Exists(f, "obj_road_controller")) {
    const CValue road = Obj(f, "obj_road_controller");
    Set(f, var_road_text_bottom, f.Of(road, var_road_type));
    const CValue weather = f.Of(road, var_weather);
    Set(f, var_weather_text_bottom, weather);
    const char* icons[][2] = {{"clear", "[spr_text_weather]"},
                              {"rain", "[spr_text_weather_rain]"},
                              {"heat", "[spr_text_weather_heat]"},
                              {"fog", "[spr_text_weather_fog]"}};
    // A weather not in the table changes only the lower text and leaves the last icon in place.
    for (const auto& icon : icons) {
      if (IsText(weather, icon[0])) Set(f, var_weather_text_top, icon[1]);
    }
  }
  NowPlaying(f);
  Slide(f);
  Dashboard_GasPedal(f, in);
  Dashboard_RevSound(f);
  Dashboard_BrakePedal(f, in);
  CardDisplay(f);
  // Share of the estimated top speed, without sign: -30 of 120 gives 0.25. A value that is no
  // number, or a top speed of 0, gives 0, which avoids the division and lets the ornament settle.
  const CValue speed = Read(f, "obj_road_controller", var_road_part_speed);
  const CValue top = Read(f, "obj_road_controller", var_road_part_speed_est_max);
  Set(f, var_speed_factor,
      IsNumber(speed) && IsNumber(top) && top.Real() != 0 ? f.Call(fn_abs, {speed}) / top : CValue(0));
  BobbleHead(f, in.mx, in.my);
  // At 0.15 per step a frame lasts about 7 steps; the noise sprite gets the increment twice and
  // runs at double speed.
  f.Self(var_display_ii) += Self(f, var_display_is);
  if (Self(f, var_display_sprite) == Self(f, var_display_sprite_big_noise))
    f.Self(var_display_ii) += Self(f, var_display_is);
  if (Self(f, var_display_ii) >= Self(f, var_display_iis)) Set(f, var_display_ii, 0);
  CopyFade(f);
}

// Surfaces are not freed with the instance that holds their handles, so they are released here.
// The test is needed because CopyFade may already have freed the copy surface.
QXL_EVENT(obj_dashboard, CleanUp, 0) {
  for (const CVariableBinding* s :
       {&var_display_surf, &var_display_surf_render, &var_display_surf_copy, &var_top_surf}) {
    const CValue surface = f.Self(*s);
    if (f.Call(fn_surface_exists, {surface}).Bool()) f.Call(fn_surface_free, {surface});
  }
}

QXL_SCRIPT(scr_dashboard_set_text) { f.Of(stats_kit::Obj(f, "obj_dashboard"), var_display_text) = f.Arg(0); }

QXL_SCRIPT(scr_dashboard_bobble_head_change_sprite) {
  if (!stats_kit::Exists(f, "obj_dashboard")) return;
  const CValue dash = stats_kit::Obj(f, "obj_dashboard");
  const CValue sprite = f.Arg(0);
  f.Of(dash, var_hula_girl_sprite) = sprite;
  // A sprite of -1 takes the ornament away, so there are no frames to count. For a real sprite the
  // 0.2 starts a first wobble.
  if (sprite != CValue(-1)) {
    f.Of(dash, var_hula_girl_iis) = f.Call(fn_sprite_get_number, {sprite});
    f.Of(dash, var_hula_girl_is_modified) += CValue(0.2);
  }
}

// Keeps a picture of the display as last drawn, which Body lays over the new contents while
// CopyFade thins it out. The picture has to be taken before the next draw, as that renders over
// display_surf.
QXL_SCRIPT(scr_dashboard_start_copy_fade) {
  QXL_WITH(w, f, stats_kit::Obj(f, "obj_dashboard")) {
    w.Self(var_display_copy_fade) = CValue(true);
    w.Self(var_display_copy_fade_t) = CValue(0);
    if (!f.Call(fn_surface_exists, {w.Self(var_display_surf)}).Bool()) continue;
    if (!f.Call(fn_surface_exists, {w.Self(var_display_surf_copy)}).Bool()) {
      w.Self(var_display_surf_copy) = f.Call(fn_surface_create, {w.Self(var_display_w), w.Self(var_display_h)});
    }
    f.Call(fn_surface_set_target, {w.Self(var_display_surf_copy)});
    f.Call(fn_draw_clear_alpha, {CValue(16777215), CValue(0)});
    f.Call(fn_surface_reset_target);
    f.Call(fn_surface_copy, {w.Self(var_display_surf_copy), CValue(0), CValue(0), w.Self(var_display_surf)});
  }
}

// Lowers the other flag and restarts the shared counter, so a slide out that is still running
// cannot move y in the same step as this one.
QXL_SCRIPT(scr_dashboard_tween_in) {
  const CValue dash = stats_kit::Obj(f, "obj_dashboard");
  f.Of(dash, var_tween_out) = CValue(false);
  f.Of(dash, var_tween_t) = CValue(0);
  f.Of(dash, var_tween_in) = CValue(true);
}

QXL_SCRIPT(scr_dashboard_tween_out) {
  const CValue dash = stats_kit::Obj(f, "obj_dashboard");
  f.Of(dash, var_tween_out) = CValue(true);
  f.Of(dash, var_tween_t) = CValue(0);
  f.Of(dash, var_tween_in) = CValue(false);
}

STATS_BIND_SCRIPT(scr_dashboard_set_text)
STATS_BIND_SCRIPT(scr_dashboard_bobble_head_change_sprite)
STATS_BIND_SCRIPT(scr_dashboard_start_copy_fade)
STATS_BIND_SCRIPT(scr_dashboard_tween_in)
STATS_BIND_SCRIPT(scr_dashboard_tween_out)
