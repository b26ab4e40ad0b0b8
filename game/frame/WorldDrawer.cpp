// The frame compositor's state and its per-Step effects: screen-half shades
// handed over at Begin Step, focus, sway, double vision, the heat "high",
// developer keys, shake, the full-screen blur tween and the noise frame.
// One instance at a time, carried across rooms; every surface is 480x270
// and each is tested before use and made again empty when lost.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

// Prepares the values and surfaces that compositing a frame needs; the events here draw nothing
// themselves. Create makes the surfaces and puts the effects at rest, Begin Step clears the shades
// of the two screen halves, and Step turns switches such as var_high, var_rotate_screen and
// var_wasted into strengths, angles and offsets. The clocks count Steps and not seconds, so a
// change of frame rate changes the speed of the effects. CleanUp gives the surfaces back.
void WorldDrawer_RainCreate(const CScriptFrame& f);
void WorldDrawer_RainStep(const CScriptFrame& f);
void WorldDrawer_LookUpHandles(const CScriptFrame& f);

namespace world_drawer {

constexpr int kF1 = 112, kF5 = 116, kDelete = 46, kTab = 9, kCapsLock = 20, kKey1 = 49;

// Create makes and CleanUp frees exactly the surfaces in this list, so a new surface variable has
// to be added here to get both.
const CVariableBinding* const kSurfaces[] = {&var_surf_ping,       &var_surf_pong,          &var_surf_master,
                                             &var_surf_gui,        &var_surf_unblurred_gui, &var_surf_test,
                                             &var_blur_fs_hl_surf, &var_rain_surf,          &var_rain_surf_done};

// The look names keep to our own words; the strips are the game data's.
const char* const kLookNames[7] = {"clean", "look_1", "look_2", "look_3", "look_4", "look_5", "look_6"};
// Runs parallel to kLookNames: entry i of both goes into look i in Create. The order is not
// numeric, so a look added in the middle needs its strip at the same place.
const int kLookSprites[7] = {3264, 3269, 3268, 3270, 3267, 3266, 3265};

bool Pressed(const CScriptFrame& f, int key) { return f.Call(fn_keyboard_check_pressed, {CValue(key)}).Bool(); }
bool Debug() { return CValue(Global(var_DEBUG_COMMANDS)).Bool(); }
void Toggle(const CScriptFrame& f, const CVariableBinding& v) { f.Self(v) = CValue(!f.Self(v).Bool()); }

}  // namespace world_drawer

// A surface of the compositor, made again (empty) when the engine lost it.
void WorldDrawer_EnsureSurface(const CScriptFrame& f, const CValue& drawer, const CVariableBinding& surface) {
  // The drawer is passed in and reached through f.Of, so the calling instance need not be the
  // drawer itself. A surface made again has lost its picture, and the caller has to fill it before
  // showing it.
  if (!f.Call(fn_surface_exists, {f.Of(drawer, surface)}).Bool()) {
    f.Of(drawer, surface) = f.Call(fn_surface_create, {CValue(480), CValue(270)});
  }
}

QXL_EVENT(obj_world_drawer, Create, 0) {
  using namespace world_drawer;
  // The GUI layer is twice the 480x270 of the surfaces in each direction; the rotation centre and
  // sides below are given in these larger units.
  f.Call(fn_display_set_gui_size, {CValue(960), CValue(540)});
  // Stops the engine from putting the application surface on screen by itself, which would show
  // the uncomposited frame.
  f.Call(fn_application_surface_draw_enable, {CValue(false)});
  for (const CVariableBinding* s : kSurfaces) f.Self(*s) = f.Call(fn_surface_create, {CValue(480), CValue(270)});
  f.Self(var_left_screen_alpha) = CValue(0);
  f.Self(var_right_screen_alpha) = CValue(0);
  f.Self(var_prev_left_screen_alpha) = CValue(0);
  f.Self(var_prev_right_screen_alpha) = CValue(0);
  f.Self(var_screen_alpha_dark) = CValue(1);
  f.Self(var_full_screen_blur) = CValue(false);
  f.Self(var_full_screen_blur_amount) = CValue(0);
  f.Self(var_full_screen_blur_t) = CValue(0);
  f.Self(var_full_screen_blur_time) = CValue(40);
  f.Self(var_full_screen_blur_tween_in) = CValue(false);
  f.Self(var_full_screen_blur_tween_out) = CValue(false);
  f.Self(var_full_screen_blur_left) = CValue(true);
  f.Self(var_full_screen_blur_right) = CValue(true);
  f.Self(var_blur_dashboard) = CValue(true);
  f.Self(var_blur_fs_darken) = CValue(true);
  f.Self(var_shake) = CValue(0);
  f.Self(var_shake_x) = CValue(0);
  f.Self(var_shake_y) = CValue(0);
  f.Self(var_rotate_screen) = CValue(false);
  f.Self(var_screen_rot_t) = CValue(0);
  // Radians per unit of var_screen_rot_t. Step adds 2 to that clock, so one full swing takes 2π /
  // 0.02, about 314 Steps.
  f.Self(var_screen_rot_freq) = CValue(0.01);
  f.Self(var_screen_rot_amp) = CValue(1);
  f.Self(var_screen_rot) = CValue(0);
  f.Self(var_rot_center_x) = CValue(480);
  f.Self(var_rot_center_y) = CValue(270);
  f.Self(var_side_x) = CValue(960);
  f.Self(var_side_y) = CValue(540);
  f.Self(var_rot_x) = CValue(0);
  f.Self(var_rot_y) = CValue(0);
  f.Self(var_rot_surf_x) = CValue(0);
  f.Self(var_rot_surf_y) = CValue(0);
  f.Self(var_wasted) = CValue(false);
  f.Self(var_drunk_t) = CValue(0);
  f.Self(var_drunk_alpha_freq) = CValue(0.01);
  f.Self(var_drunk_alpha) = CValue(0);
  f.Self(var_drunk_x_freq) = CValue(0.01);
  f.Self(var_drunk_y_freq) = CValue(0.02);
  f.Self(var_drunk_x) = CValue(0);
  f.Self(var_drunk_y) = CValue(0);
  f.Self(var_drunk_scale) = CValue(1);
  f.Self(var_high) = CValue(false);
  f.Self(var_high_intensity_t) = CValue(0);
  f.Self(var_high_intensity_freq) = CValue(0.05);
  f.Self(var_high_intensity_amp) = CValue(0.25);
  f.Self(var_high_intensity) = CValue(0);
  f.Self(var_hw_t) = CValue(0);
  f.Self(var_hw_intensity) = CValue(0);
  // Has to equal the number of entries filled in below, as Step uses it to wrap
  // var_current_lut_map.
  f.Self(var_lut_maps) = CValue(7);
  for (int i = 0; i < 7; ++i) {
    f.Self(var_lut_map_name)[i] = CValue(kLookNames[i]);
    f.Self(var_lut_map)[i] = CValue(kLookSprites[i]);
  }
  f.Self(var_current_lut_map) = CValue(0);
  f.Self(var_lut_strength) = CValue(0.5);
  f.Self(var_np1) = CValue(5);
  f.Self(var_np2) = CValue(5);
  f.Self(var_noise_ii) = CValue(0);
  f.Self(var_noise_is) = CValue(0.15);
  f.Self(var_noise_iis) = CValue(5);
  f.Self(var_uYrot) = CValue(0);
  f.Self(var_uScale) = CValue(2);
  f.Self(var_uFreq) = CValue(-360);
  f.Self(var_draw_gui) = CValue(true);
  f.Self(var_gui_alpha) = CValue(1);
  f.Self(var_shader_enabled) = CValue(true);
  f.Self(var_bloom_enabled) = CValue(true);
  f.Self(var_debug_on) = CValue(false);
  f.Self(var_vsync) = CValue(false);
  WorldDrawer_LookUpHandles(f);
  WorldDrawer_RainCreate(f);
  Game_SetDepth(f, 100);
}

// Copying comes before clearing, or the previous values would be lost. As Begin Step runs ahead of
// the normal Step events, a shade lasts only if it is set again each frame.
QXL_EVENT(obj_world_drawer, Step, 1) {
  f.Self(var_prev_left_screen_alpha) = f.Self(var_left_screen_alpha);
  f.Self(var_prev_right_screen_alpha) = f.Self(var_right_screen_alpha);
  f.Self(var_left_screen_alpha) = CValue(0);
  f.Self(var_right_screen_alpha) = CValue(0);
}

QXL_EVENT(obj_world_drawer, Step, 0) {
  using namespace world_drawer;
  if (!f.Call(fn_window_has_focus).Bool()) {
    // The flag stays set while the window is in the background, so the branch below runs once, on
    // the first Step after focus returns. There a fullscreen window is switched out and back in.
    Global(var_LOST_FOCUS) = CValue(true);
  } else if (CValue(Global(var_LOST_FOCUS)).Bool()) {
    Global(var_LOST_FOCUS) = CValue(false);
    if (f.Call(fn_window_get_fullscreen).Bool()) {
      f.Call(fn_window_set_fullscreen, {CValue(false)});
      f.Call(fn_window_set_fullscreen, {CValue(true)});
    }
  }
  if (Debug() && Pressed(f, kF5)) {
    Toggle(f, var_vsync);
    f.Call(fn_display_reset, {CValue(0), f.Self(var_vsync)});
  }
  if (f.Self(var_high).Bool()) {
    ++f.Self(var_high_intensity_t);
    const double amp = f.Self(var_high_intensity_amp).Real();
    // Swings around 1 - amp, so the peak is 1 whatever amp is. With amp 0.25 and frequency 0.05 it
    // starts near 0.75, reaches about 1 after 31 Steps and falls to about 0.5 after 94.
    f.Self(var_high_intensity) = CValue(
        (1 - amp) + std::sin(f.Self(var_high_intensity_t).Real() * f.Self(var_high_intensity_freq).Real()) * amp);
  } else {
    // Only the clock is reset; var_high_intensity keeps its last value, so var_high tells whether
    // it applies.
    f.Self(var_high_intensity_t) = CValue(0);
  }
  if (f.Self(var_rotate_screen).Bool()) {
    f.Self(var_screen_rot_t) += CValue(2);
    const double rot = std::sin(f.Self(var_screen_rot_t).Real() * f.Self(var_screen_rot_freq).Real()) *
                       f.Self(var_screen_rot_amp).Real();
    f.Self(var_screen_rot) = CValue(rot);
    const double hx = -std::trunc(f.Self(var_side_x).Real() / 2), hy = -std::trunc(f.Self(var_side_y).Real() / 2);
    const double a = f.Call(fn_degtorad, {CValue(rot)}).Real();
    // Turns the top-left corner, taken relative to the centre, by the current angle. At 1 degree
    // the corner (-480, -270) becomes about (-475.2, -278.3), and adding the centre (480, 270)
    // gives a drawing position of about (4.8, -8.3).
    const double rx = hx * std::cos(a) - hy * std::sin(a), ry = hx * std::sin(a) + hy * std::cos(a);
    f.Self(var_rot_x) = CValue(rx);
    f.Self(var_rot_y) = CValue(ry);
    f.Self(var_rot_surf_x) = f.Self(var_rot_center_x) + CValue(rx);
    f.Self(var_rot_surf_y) = f.Self(var_rot_center_y) + CValue(ry);
  } else {
    f.Self(var_screen_rot) = CValue(0);
    // Zero is also what the formula above gives at angle 0, so the picture has no leftover offset.
    // The clock is kept, and the swing resumes from that phase.
    f.Self(var_rot_surf_x) = CValue(0);
    f.Self(var_rot_surf_y) = CValue(0);
  }
  if (f.Self(var_wasted).Bool()) {
    ++f.Self(var_drunk_t);
    const double t = f.Self(var_drunk_t).Real();
    f.Self(var_drunk_alpha) = CValue(std::min(0.5, 0.5 * std::sin(t * f.Self(var_drunk_alpha_freq).Real())) + 0.15);
    // The sideways sway reaches 6 and the vertical one 4, at twice the frequency, so the second
    // picture wanders in a loop instead of along a line.
    f.Self(var_drunk_x) = CValue(std::sin(t * f.Self(var_drunk_x_freq).Real()) * 6);
    f.Self(var_drunk_y) = CValue(std::sin(t * f.Self(var_drunk_y_freq).Real()) * 4);
    f.Self(var_drunk_scale) = CValue(2);
  }
  if (Pressed(f, kDelete) && Debug()) Toggle(f, var_draw_gui);
  if (Debug()) {
    if (Pressed(f, kTab)) Toggle(f, var_shader_enabled);
    if (Pressed(f, kCapsLock)) Toggle(f, var_bloom_enabled);
    if (Pressed(f, kKey1)) {
      ++f.Self(var_current_lut_map);
      // Wraps from the last look to the first: with 7 looks, 6 goes to 7 and then to 0.
      if (CValue(f.Self(var_current_lut_map)) >= CValue(f.Self(var_lut_maps))) f.Self(var_current_lut_map) = CValue(0);
    }
  }
  WorldDrawer_RainStep(f);
  if (CValue(f.Self(var_shake)) > 0) {
    // The strength is both the reach of the offset and the Steps left. A shake of 3 gives offsets
    // within 3, then 2, then 1, and the fourth Step clears them. A fractional strength ends below
    // zero and is set to 0 by the other branch.
    const CValue shake = f.Self(var_shake);
    f.Self(var_shake_x) = f.Call(fn_random_range, {CValue(0) - shake, shake});
    f.Self(var_shake_y) = f.Call(fn_random_range, {CValue(0) - shake, shake});
    --f.Self(var_shake);
  } else {
    f.Self(var_shake) = CValue(0);
    f.Self(var_shake_x) = CValue(0);
    f.Self(var_shake_y) = CValue(0);
  }
  const CValue time = f.Self(var_full_screen_blur_time);
  // Both tweens count on var_full_screen_blur_t, so only one may run at a time; together they
  // would advance it twice a Step. Resetting it at the end lets the next tween start from the
  // beginning.
  if (f.Self(var_full_screen_blur_tween_in).Bool()) {
    ++f.Self(var_full_screen_blur_t);
    f.Self(var_full_screen_blur_amount) =
        f.Call(qxl_Script_scr_tween_in_out_sin, {f.Self(var_full_screen_blur_t), CValue(0), CValue(1), time});
    if (CValue(f.Self(var_full_screen_blur_t)) >= time) {
      f.Self(var_full_screen_blur_t) = CValue(0);
      f.Self(var_full_screen_blur_tween_in) = CValue(false);
    }
  }
  if (f.Self(var_full_screen_blur_tween_out).Bool()) {
    ++f.Self(var_full_screen_blur_t);
    f.Self(var_full_screen_blur_amount) =
        f.Call(qxl_Script_scr_tween_in_out_sin, {f.Self(var_full_screen_blur_t), CValue(1), CValue(-1), time});
    // Only the end of the out tween switches the blur itself off; after the in tween it stays on
    // at full amount. var_blur_dashboard also goes back to its Create value here.
    if (CValue(f.Self(var_full_screen_blur_t)) >= time) {
      f.Self(var_full_screen_blur_t) = CValue(0);
      f.Self(var_full_screen_blur_tween_out) = CValue(false);
      f.Self(var_full_screen_blur) = CValue(false);
      f.Self(var_blur_dashboard) = CValue(true);
    }
  }
  if (Pressed(f, kF1) && Debug()) Toggle(f, var_debug_on);
  f.Self(var_noise_ii) += f.Self(var_noise_is);
  // At 0.15 a Step the counter reaches 5.1 on the 34th Step and starts over, so it stays below the
  // frame count between events.
  if (CValue(f.Self(var_noise_ii)) >= CValue(f.Self(var_noise_iis))) f.Self(var_noise_ii) = CValue(0);
}

QXL_EVENT(obj_world_drawer, CleanUp, 0) {
  for (const CVariableBinding* s : world_drawer::kSurfaces) {
    // Surfaces are not released with the instance, so they are freed by hand; one the engine has
    // already lost is skipped.
    if (f.Call(fn_surface_exists, {f.Self(*s)}).Bool()) f.Call(fn_surface_free, {f.Self(*s)});
  }
}
