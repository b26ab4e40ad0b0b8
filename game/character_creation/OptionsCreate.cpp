// The options screen's Create: the panel and its surfaces, the still of the
// paused frame, the five modes with their options, the volume and close
// buttons, and the aberration handles.
// Invariants: options[m] counts exactly the filled rows of mode m; every
// audio row has its bus, its level within the volume bar's frames and its
// two buttons; the still is always a sprite (the fallback when the file
// gives none).
#include <algorithm>

#include "game/character_creation/CcKit.h"

namespace cc_options_create {

using namespace cc_kit;

// Builds the options screen's state in three passes: the panel with its pictures and measures,
// then the tables of rows for the five modes, then the close button, shader handles and gamepad
// state. The later passes read the panel's place and this instance's depth, so the panel has to
// come first. A mode is filled by storing its row count, calling the default script, which resets
// that many rows, and then writing the rows' own values over the defaults. Positions for buttons
// are worked out from the panel's corner.
double W(const CScriptFrame& f, const CValue& s) { return f.Call(ccfn_sprite_get_width, {s}).Real(); }
double H(const CScriptFrame& f, const CValue& s) { return f.Call(ccfn_sprite_get_height, {s}).Real(); }
double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

// Sets only the key and the title; the text under the title and the button flag come from the
// default script or are written separately. The mode's arrays must exist already.
void Row(const CScriptFrame& f, int32_t m, int32_t k, const char* key, const char* title) {
  f.Self(ccv_option)[m][k] = CValue(key);
  f.Self(ccv_option_title)[m][k] = CValue(title);
}

CValue Button(const CScriptFrame& f, double x, double y, const CValue& sprite, double w, double h) {
  // One less than this instance's depth, as a lower depth is drawn in front: with the panel at
  // -998 its buttons get -999. The depth must therefore be set before a button is made.
  const double depth = Num(Game_BuiltinVariable(f, "depth"), 0) - 1;
  return Call(f, ccc_scr_create_button, {CValue(x), CValue(y), CValue(depth), sprite, CValue(w), CValue(h)});
}

// The rows of every mode start as arrays, so the defaults can fill them by index.
void Tables(const CScriptFrame& f) {
  for (const CVariableBinding* b :
       {&ccv_option, &ccv_option_title, &ccv_option_under_title, &ccv_option_is_button, &ccv_option_plus_button,
        &ccv_option_minus_button, &ccv_option_audio_bus, &ccv_option_volume}) {
    CValue modes = NewArray(f);
    // A new array for each mode, so writing a row in one mode cannot show up in another.
    for (int32_t m = 0; m < 5; ++m) modes[m] = NewArray(f);
    f.Self(*b) = modes;
  }
  // These three hold one value per mode, so they are flat and need no inner arrays.
  for (const CVariableBinding* b : {&ccv_options, &ccv_option_mode, &ccv_option_mode_icon}) f.Self(*b) = NewArray(f);
}

void Panel(const CScriptFrame& f) {
  Game_SetDepth(f, -998);
  f.Self(ccv_prompt) = CValue(-4);
  f.Self(ccv_mode) = CValue("normal");
  f.Self(ccv_prompt_mode) = CValue("none");
  f.Self(ccv_alpha) = f.Call(ccfn_choose, {CValue(0.99), CValue(0.97), CValue(0.96)});
  const CValue bg = Asset(f, "spr_options_panel");
  f.Self(ccv_bg_sprite) = bg;
  const double bw = W(f, bg), bh = H(f, bg);
  f.Self(ccv_bg_w) = CValue(bw);
  f.Self(ccv_bg_h) = CValue(bh);
  // Surfaces last until surface_free is called on them, so the two made here and the one for the
  // still have to be released when the screen is done with them.
  f.Self(ccv_surf) = f.Call(ccfn_surface_create, {CValue(bw), CValue(bh)});
  f.Self(ccv_surfb) = f.Call(ccfn_surface_create, {CValue(bw), CValue(bh)});
  f.Self(ccv_om_button_icon_offset_x) = CValue(3);
  f.Self(ccv_om_button_icon_offset_y) = CValue(3);
  // Centres the panel on x 240: a panel 400 wide starts at 40.
  f.Self(ccv_surf_x) = CValue(240 - bw * 0.5);
  f.Self(ccv_surf_y) = CValue(16);
  f.Self(ccv_bg_x) = CValue(0);
  f.Self(ccv_bg_y) = CValue(0);
  CValue shot = f.Call(ccfn_sprite_add,
                       {CValue("Screen_Pause.png"), CValue(1), CValue(false), CValue(false), CValue(0), CValue(0)});
  f.Self(ccv_screen_surf) = f.Call(ccfn_surface_create, {CValue(240), CValue(135)});
  // When the picture cannot be loaded, sprite_add gives an id that is no sprite, and later code
  // that measures or draws the still would fail on it. A sprite that did load was made at run time
  // and lasts until sprite_delete, unlike the fallback, which is one of the game's own assets.
  if (!f.Call(ccfn_sprite_exists, {shot}).Bool()) shot = Asset(f, "spr_options_still_fallback");
  f.Self(ccv_screen_shot) = shot;
  const CValue noise = Asset(f, "spr_options_noise");
  f.Self(ccv_noise_sprite) = noise;
  f.Self(ccv_noise_ii) = CValue(0);
  f.Self(ccv_noise_iis) = f.Call(ccfn_sprite_get_number, {noise});
  f.Self(ccv_noise_is) = CValue(0.2);
  // Modes repeats 174, 50 and 40 as plain numbers when it places the volume buttons, so a change
  // here has to be made there too.
  f.Self(ccv_option_button_x) = CValue(174);
  f.Self(ccv_option_button_start_y) = CValue(50);
  f.Self(ccv_option_button_spacing) = CValue(40);
  const CValue om = Asset(f, "spr_options_mode_button");
  f.Self(ccv_om_button_sprite) = om;
  const double ow = W(f, om), oh = H(f, om);
  f.Self(ccv_om_button_w) = CValue(ow);
  f.Self(ccv_om_button_h) = CValue(oh);
  f.Self(ccv_om_buttons_x) = CValue(10);
  f.Self(ccv_om_buttons_y_start) = CValue(32);
  const CValue arrow = Asset(f, "spr_options_arrow");
  f.Self(ccv_selection_arrow_sprite) = arrow;
  const double aw = W(f, arrow), ah = H(f, arrow);
  f.Self(ccv_selection_arrow_w) = CValue(aw);
  f.Self(ccv_selection_arrow_h) = CValue(ah);
  // The 10 is the mode buttons' x from above and must change with it. With a button 20 wide and an
  // arrow 8 wide this gives 10 + 20 + 2 + 4 = 36: a gap of 2 after the button, then half the
  // arrow.
  f.Self(ccv_om_button_arrow_x) = CValue(10 + ow + 2 + Round(f, aw * 0.5));
  f.Self(ccv_om_button_arrow_y) = CValue(Round(f, oh * 0.5));
  f.Self(ccv_selection_arrow_dir) = CValue(180);
  f.Self(ccv_title) = CValue("SETTINGS");
  f.Self(ccv_title_x) = CValue(bw * 0.5);
  f.Self(ccv_title_y) = CValue(4);
  f.Self(ccv_title_col) = CValue(10892562);
  f.Self(ccv_title_col_ol) = CValue(9194604);
  f.Self(ccv_title_col_ol_b) = CValue(5326662);
  f.Self(ccv_title_col_ol_c) = CValue(3418926);
  f.Self(ccv_option_col) = CValue(16771553);
  f.Self(ccv_option_col_disabled) = CValue(8421504);
}

void Modes(const CScriptFrame& f) {
  const bool game = Flag(Global(ccv_PAUSE_FROM_GAME).Get());
  Tables(f);
  // The order here fixes the mode numbers used below: main is 0, audio 1, video 2, keys 3 and
  // language 4. The icons must stay in the same order.
  const char* keys[] = {"main", "audio", "video", "keys", "language"};
  const char* icons[] = {"spr_options_icon_main", "spr_options_icon_audio", "spr_options_icon_video",
                         "spr_options_icon_keys", "spr_options_icon_language"};
  for (int32_t m = 0; m < 5; ++m) {
    f.Self(ccv_option_mode)[m] = CValue(keys[m]);
    f.Self(ccv_option_mode_icon)[m] = Asset(f, icons[m]);
  }
  // The count goes in before the default script is called, because the script reads it to know how
  // many rows to reset.
  f.Self(ccv_options)[0] = CValue(1);
  f.Call(qxl_Script_scr_option_mode_default, {CValue(0)});
  Row(f, 0, 0, "resume", "RESUME");
  if (game) {
    f.Self(ccv_options)[0] = CValue(3);
    // The second call covers row 0 again, but it resets only the button flag and the text under
    // the title, so the key and "RESUME" stay.
    f.Call(qxl_Script_scr_option_mode_default, {CValue(0)});
    Row(f, 0, 1, "exit", "EXIT TO MENU");
    Row(f, 0, 2, "desktop", "EXIT TO DESKTOP");
  } else {
    f.Self(ccv_options)[0] = CValue(3);
    f.Call(qxl_Script_scr_option_mode_default, {CValue(0)});
    // Only the title changes. The row keeps the key "resume", so code that goes by the key treats
    // it the same in both cases.
    f.Self(ccv_option_title)[0][0] = CValue("CLOSE");
    Row(f, 0, 1, "credits", "CREDITS");
    Row(f, 0, 2, "reset_tutorials", "RESET TUTORIALS");
  }

  f.Self(ccv_options)[1] = CValue(3);
  f.Call(qxl_Script_scr_option_mode_default, {CValue(1)});
  const char* audio[][2] = {{"master", "MASTER"}, {"sfx", "SOUND"}, {"music", "MUSIC"}};
  for (int32_t k = 0; k < 3; ++k) {
    Row(f, 1, k, audio[k][0], audio[k][1]);
    f.Self(ccv_option_under_title)[1][k] = CValue(audio[k][1]);
    // Has to follow the default script, which marks the rows as buttons; a volume row is worked by
    // its own plus and minus buttons instead.
    f.Self(ccv_option_is_button)[1][k] = CValue(false);
  }
  const CValue bar = Asset(f, "spr_options_volume");
  f.Self(ccv_volume_sprite) = bar;
  const double vw = W(f, bar);
  f.Self(ccv_volume_sprite_w) = CValue(vw);
  f.Self(ccv_volume_sprite_h) = CValue(H(f, bar));
  // The bar's picture has one frame for each volume level, so the frame count sets how fine the
  // levels are.
  const double levels = f.Call(ccfn_sprite_get_number, {bar}).Real();
  f.Self(ccv_volume_sprite_iis) = CValue(levels);
  const CValue plus = Asset(f, "spr_options_plus"), minus = Asset(f, "spr_options_minus");
  f.Self(ccv_plus_button_sprite) = plus;
  f.Self(ccv_minus_button_sprite) = minus;
  const double sx = S(f, ccv_surf_x), sy = S(f, ccv_surf_y), half = Round(f, vw * 0.5);
  const CValue sound = Obj(f, "obj_sound_controller");
  for (int32_t k = 0; k < 3; ++k) {
    const double y = sy + 50 + 40 * k - 8;
    // Plus and minus stand 3 pixels clear of a bar centred 174 from the panel's left edge. With
    // the panel at 40 and a bar 60 wide, the bar covers 184 to 244, plus starts at 247, and minus,
    // 18 wide, runs from 163 to 181.
    const CValue p = Button(f, sx + 174 + half + 3, y, plus, 18, 18);
    f.Of(p, ccv_silent) = CValue(true);
    f.Self(ccv_option_plus_button)[1][k] = p;
    const CValue n = Button(f, sx + 174 - half - 18 - 3, y, minus, 18, 18);
    f.Of(n, ccv_silent) = CValue(true);
    f.Self(ccv_option_minus_button)[1][k] = n;
    // The names follow the order of the audio rows above, so row k and its bus stay matched.
    const CValue bus = Call(f, ccc_scr_sound_get_bus_id, {CValue(k == 0 ? "master" : k == 1 ? "sfx" : "music")});
    f.Self(ccv_option_audio_bus)[1][k] = bus;
    // A settings volume outside 0..1 (the file is outside data) reads as its bound.
    const double v = std::clamp(Num(f.Of(sound, ccv_audio_bus_settings_volume)[bus.Int()].Get(), 1), 0.0, 1.0);
    // Scales the volume to a frame index: with 11 frames, 0.5 gives 5 and 1 gives 10, the last
    // frame. It is not rounded, so with 10 frames 0.5 gives 4.5.
    f.Self(ccv_option_volume)[1][k] = CValue(v * (levels - 1));
  }

  f.Self(ccv_options)[2] = CValue(3);
  f.Call(qxl_Script_scr_option_mode_default, {CValue(2)});
  Row(f, 2, 0, "streamer_mode", "STREAMER MODE");
  f.Self(ccv_option_under_title)[2][0] = CValue(Flag(Global(ccv_STREAMER_MODE).Get()) ? "ON" : "OFF");
  Row(f, 2, 1, "full_screen", "FULL SCREEN");
  Row(f, 2, 2, "borderless", "BORDERLESS");
  // Row 1, full screen, gets no such text and keeps the empty one from the default script.
  f.Self(ccv_option_under_title)[2][2] = CValue(f.Call(ccfn_window_get_borderless_fullscreen).Bool() ? "ON" : "OFF");
  // The car's inventory belongs to the game room, which waits behind this
  // one: without an instance here the camera cannot be asked about, and
  // asking would stop the game.
  const bool inventory = Exists(f, "obj_inventory");
  if (game && !inventory) {
    f.Call(ccfn_show_debug_message, {CValue("options: no inventory here, the camera filter is not offered")});
  }
  // The inventory test must stay to the left of the item calls, since && then skips them when
  // there is no instance.
  if (game && inventory && Flag(Call(f, ccc_scr_item_got, {Call(f, ccc_scr_item_get_id, {CValue("camera")})}))) {
    // The default script is not called again for the added row, because it would wipe the "ON" and
    // "OFF" texts already set. That is why the row's button flag is set by hand below.
    f.Self(ccv_options)[2] = CValue(4);
    Row(f, 2, 3, "camera", "CAMERA FILTER");
    f.Self(ccv_option_is_button)[2][3] = CValue(true);
    const CValue drawer = Obj(f, "obj_world_drawer");
    // The drawer's current map number is used as an index into its list of names, so the row shows
    // the name of the filter in use.
    const int32_t lut = int32_t(Num(f.Of(drawer, ccv_current_lut_map).Get()));
    f.Self(ccv_option_under_title)[2][3] = f.Of(drawer, ccv_lut_map_name)[lut].Get();
  }

  f.Self(ccv_options)[3] = CValue(1);
  f.Call(qxl_Script_scr_option_mode_default, {CValue(3)});
  Row(f, 3, 0, "controller", "CONTROLLER:");
  f.Self(ccv_option_under_title)[3][0] = CValue("KEYBOARD+MOUSE");
  f.Self(ccv_option_keyboard_text) = CValue("KEYBOARD+MOUSE");
  f.Self(ccv_option_gamepad_text) = CValue("GAMEPAD");
  // Replaces the text set above when a gamepad is in use as the screen opens. The wording is the
  // same as in the two text variables, so they should be changed together.
  f.Self(ccv_option_under_title)[3][0] = CValue(Gamepad(f) ? "GAMEPAD" : "KEYBOARD+MOUSE");

  f.Self(ccv_options)[4] = CValue(2);
  f.Call(qxl_Script_scr_option_mode_default, {CValue(4)});
  Row(f, 4, 0, "english", "ENGLISH");
  Row(f, 4, 1, "more", "MORE COMING");

  // Must match the number of modes set up in Tables and in the loop above.
  f.Self(ccv_option_modes) = CValue(5);
  // -1 means that no row is hovered; the screen opens on mode 0, main.
  f.Self(ccv_option_hovered) = CValue(-1);
  f.Self(ccv_option_mode_hovered) = CValue(-1);
  f.Self(ccv_option_mode_selected) = CValue(0);
}

void Rest(const CScriptFrame& f) {
  const double sx = S(f, ccv_surf_x), sy = S(f, ccv_surf_y);
  const CValue close = Asset(f, "spr_options_close");
  f.Self(ccv_close_button_x) = CValue(sx + 225);
  f.Self(ccv_close_button_y) = CValue(sy + 3);
  f.Self(ccv_close_button_sprite) = close;
  f.Self(ccv_close_button_w) = CValue(W(f, close));
  f.Self(ccv_close_button_h) = CValue(H(f, close));
  // The button is given the same place and size as the variables above, worked out again from the
  // same numbers, so both have to be changed together.
  f.Self(ccv_close_button) = Button(f, sx + 225, sy + 3, close, W(f, close), H(f, close));
  f.Self(ccv_streamer_mode_message) =
      CValue("Activating streamer mode removes a bunch of REALLY good music from the game.");
  // Taking off the panel's corner turns a place on the screen into one within the panel. With the
  // panel at 40, 16 the message lands at 240, 90.
  f.Self(ccv_streamer_mode_message_x) = CValue(280 - sx);
  f.Self(ccv_streamer_mode_message_y) = CValue(156 - sy + 50 - 100);
  const CValue shader = Asset(f, "shd_aberration");
  // The handles are looked up once and kept. The names must match the shader's uniforms exactly,
  // as an unknown name gives a handle of -1.
  f.Self(ccv_u_abberation_intensity) = f.Call(ccfn_shader_get_uniform, {shader, CValue("intensity")});
  f.Self(ccv_u_abberation_base_intensity) = f.Call(ccfn_shader_get_uniform, {shader, CValue("base_intensity")});
  f.Self(ccv_u_abberation_line) = f.Call(ccfn_shader_get_uniform, {shader, CValue("intensity_line")});
  f.Self(ccv_abberation_intensity) = CValue(0.002);
  f.Self(ccv_abberation_line_x) = CValue(0);
  f.Self(ccv_gp_mode) = CValue("right");
  f.Self(ccv_gp_left_hover) = CValue(0);
  f.Self(ccv_gp_right_hover) = CValue(0);
  f.Self(ccv_gp_volume_pos) = CValue(0);
  f.Self(ccv_gp_just_pressed) = CValue(false);
  f.Self(ccv_marker_sprite) = CValue(3115);
  f.Self(ccv_marker_active) = CValue(false);
  f.Self(ccv_marker_x1) = CValue(0);
  f.Self(ccv_marker_x2) = CValue(0);
  f.Self(ccv_marker_y1) = CValue(0);
  f.Self(ccv_marker_y2) = CValue(0);
  f.Self(ccv_marker_grid_wh) = CValue(16);
}

}  // namespace cc_options_create

QXL_EVENT(obj_options, Create, 0) {
  cc_options_create::Panel(f);
  cc_options_create::Modes(f);
  cc_options_create::Rest(f);
}

// Takes the mode number and resets as many rows as that mode's count says, so a count of 0 resets
// nothing and rows past the count are left alone. Keys and titles are not touched, which lets
// Modes call it again after a title has been written.
QXL_SCRIPT(scr_option_mode_default) {
  const int32_t m = f.Arg(0).Int();
  const int32_t n = int32_t(cc_kit::Num(f.Self(ccv_options)[m].Get()));
  for (int32_t k = 0; k < n; ++k) {
    f.Self(ccv_option_is_button)[m][k] = CValue(true);
    f.Self(ccv_option_under_title)[m][k] = CValue("");
  }
}
// Stores the script in a global as a method value, so it can be reached through that variable as
// well as by the direct calls in Modes.
QXL_GLOBAL_SCRIPT(scr_option_mode_default) {
  Global(ccc_scr_option_mode_default) = CValue::Method(&qxl_Script_scr_option_mode_default, nullptr);
}
