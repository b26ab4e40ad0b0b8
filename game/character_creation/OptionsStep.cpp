// The options screen's Step and End Step: the panel's flicker, the mouse
// and gamepad focus over the mode column and the option column, the option
// actions, the volume rows and the reset-tutorials question.
// Invariants: option_mode_selected is always a mode index; a volume level
// stays within the volume bar's frames; "exit" and "desktop" do nothing
// while a save or a load runs; one gamepad press acts once per step.
#include <algorithm>
#include <string>

#include "game/character_creation/CcKit.h"

namespace cc_options_step {

using namespace cc_kit;

double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
bool B(const CScriptFrame& f, const CVariableBinding& b) { return Flag(f.Self(b).Get()); }
bool Busy() { return Flag(Global(ccv_IS_LOADING).Get()) || Flag(Global(ccv_IS_SAVING).Get()); }
// Plays the click sound only. It hides the kit function of the same name, so testing for a mouse
// click in this namespace needs the full cc_kit::Click.
void Click(const CScriptFrame& f) { SfxNamed(f, "sfx_options_click"); }
// Runs the close script, which plays its sound, saves the settings and destroys this instance.
// Control then returns to the caller, whose remaining lines still run.
void Close(const CScriptFrame& f) { f.Call(qxl_Script_scr_options_close); }

void SetUnder(const CScriptFrame& f, int32_t m, int32_t k, const CValue& text) {
  f.Self(ccv_option_under_title)[m][k] = text;
}

// Carries out option k of mode m, chosen by its key; a key without a branch does nothing. Volume
// rows do not come through here but are handled at the end of Normal. The gp flag matters only to
// "controller".
void Act(const CScriptFrame& f, int32_t m, int32_t k, bool gp) {
  const std::string key = Text(f.Self(ccv_option)[m][k].Get());
  if (key == "resume") {
    Close(f);
  } else if (key == "exit") {
    // With the title controller present, "exit" just closes the screen, and the Destroy event
    // picks the room to return to.
    if (Exists(f, "obj_title_screen_controller")) {
      Close(f);
    } else if (!Busy()) {
      // This path leaves without Close, so it has to save the settings itself. The flag is set
      // before the room change is requested.
      Global(ccv_FROM_PAUSE_RESTART) = CValue(true);
      Call(f, ccc_scr_save_settings);
      f.Call(ccfn_room_goto, {CValue(3)});
    }
  } else if (key == "desktop") {
    if (!Busy()) {
      // Written first, so changed volumes are not lost with the program.
      Call(f, ccc_scr_save_settings);
      f.Call(ccfn_game_end);
    }
  } else if (key == "full_screen") {
    f.Call(ccfn_window_set_fullscreen, {CValue(!f.Call(ccfn_window_get_fullscreen).Bool())});
    Click(f);
  } else if (key == "borderless") {
    f.Call(ccfn_window_enable_borderless_fullscreen, {CValue(!f.Call(ccfn_window_get_borderless_fullscreen).Bool())});
    // The state is read back from the window after the change, so the label shows what the window
    // reports and not what was asked for.
    SetUnder(f, m, k, CValue(f.Call(ccfn_window_get_borderless_fullscreen).Bool() ? "ON" : "OFF"));
    Click(f);
  } else if (key == "streamer_mode") {
    f.Call(qxl_Script_scr_toggle_streamer_mode);
    SetUnder(f, m, k, CValue(Flag(Global(ccv_STREAMER_MODE).Get()) ? "ON" : "OFF"));
    Click(f);
  } else if (key == "controller") {
    SetUnder(f, m, k, gp ? f.Self(ccv_option_gamepad_text).Get() : f.Self(ccv_option_keyboard_text).Get());
    Click(f);
  } else if (key == "camera") {
    CValue name;
    CWith w(f, Obj(f, "obj_world_drawer"));
    while (w.Next()) {
      double lut = Num(w.Self(ccv_current_lut_map).Get()) + 1;
      // Steps to the next map and wraps: with 4 maps, index 3 becomes 4 and then 0.
      if (lut >= Num(w.Self(ccv_lut_maps).Get())) lut = 0;
      w.Self(ccv_current_lut_map) = CValue(lut);
      name = w.Self(ccv_lut_map_name)[int32_t(lut)].Get();
    }
    Click(f);
    SetUnder(f, m, k, name);
  } else if (key == "credits") {
    f.Call(ccfn_room_goto, {CValue(10)});
  } else if (key == "reset_tutorials") {
    const CValue prompt = Call(f, ccc_scr_create_prompt,
                               {CValue("Reset Tutorials"),
                                CValue("Reset tutorials? You'll have to start a new game for this to take "
                                       "effect"),
                                f.SelfValue()});
    f.Self(ccv_prompt) = prompt;
    // In GameMaker a lower depth draws in front, so one less than this screen's depth puts the
    // prompt above it: 100 gives 99.
    const double depth = Num(Game_BuiltinVariable(f, "depth"), 0) - 1;
    if (f.Call(ccfn_instance_exists, {prompt}).Bool()) {
      CWith w(f, prompt);
      while (w.Next()) {
        const int32_t id = BuiltinVariable_Find("depth");
        const CValue self = w.SelfValue(), value(depth);
        if (id >= 0) BuiltinVariable_SetOnValue(&self.v, id, ARRAY_INDEX_NONE, &value.v);
      }
    }
    // While the mode is "prompt", Step no longer calls Normal, so focus and options stay frozen
    // until the prompt instance is gone.
    f.Self(ccv_mode) = CValue("prompt");
    f.Self(ccv_prompt_mode) = CValue("reset_tutorials");
  }
}

// Switches the plus and minus buttons of every row in mode m. Both callers first check that the
// mode is "audio".
void SetActive(const CScriptFrame& f, int32_t m, bool on) {
  const int32_t n = f.Self(ccv_options)[m].Int();
  for (int32_t i = 0; i < n; ++i) {
    f.Of(f.Self(ccv_option_plus_button)[m][i].Get(), ccv_active) = CValue(on);
    f.Of(f.Self(ccv_option_minus_button)[m][i].Get(), ccv_active) = CValue(on);
  }
}

// One step of focus and input, in a fixed order: mode column, closing, mode choice, option column,
// activation, volume rows. Later parts read the fields that earlier ones have just written.
void Normal(const CScriptFrame& f, double mx, double my, bool gp) {
  const double g = S(f, ccv_marker_grid_wh), sx = S(f, ccv_surf_x), sy = S(f, ccv_surf_y);
  const int32_t modes = f.Self(ccv_option_modes).Int();
  if (gp) {
    if (Text(f.Self(ccv_gp_mode).Get()) == "left") {
      f.Self(ccv_gp_right_hover) = CValue(-1);
      f.Self(ccv_selection_arrow_dir) = CValue(180);
      int32_t h = f.Self(ccv_gp_left_hover).Int();
      if (Pressed(f, "down") || Repeat(f, "down")) ++h;
      if (Pressed(f, "up") || Repeat(f, "up")) --h;
      // The clamp stops at the ends without wrapping: with 4 modes, down on 3 gives 4 and is put
      // back to 3. It also turns the -1 left by a move to the right column into 0, so focus comes
      // back on the first mode.
      h = std::clamp(h, 0, modes - 1);
      f.Self(ccv_gp_left_hover) = CValue(h);
      if (Pressed(f, "right")) {
        f.Self(ccv_gp_mode) = CValue("right");
        f.Self(ccv_gp_right_hover) = CValue(0);
        f.Self(ccv_gp_left_hover) = CValue(-1);
        // Marks the press as used. Without it, the same press of "right" would reach the volume
        // code below and also move the focus from minus to plus.
        f.Self(ccv_gp_just_pressed) = CValue(true);
      }
    } else {
      f.Self(ccv_selection_arrow_dir) = CValue(0);
    }
  } else {
    f.Self(ccv_selection_arrow_dir) = CValue(180);
  }
  const double ow = S(f, ccv_om_button_w), oh = S(f, ccv_om_button_h);
  for (int32_t i = 0; i < modes; ++i) {
    const double x1 = sx + S(f, ccv_om_buttons_x), y1 = sy + S(f, ccv_om_buttons_y_start) + oh * i;
    if (gp && i == f.Self(ccv_gp_left_hover).Int()) {
      f.Self(ccv_option_mode_hovered) = CValue(i);
      f.Self(ccv_marker_active) = CValue(true);
      f.Self(ccv_marker_x1) = CValue(x1 + g / 2);
      f.Self(ccv_marker_x2) = CValue(x1 + ow - g / 2);
      f.Self(ccv_marker_y1) = CValue(y1 + g / 2);
      f.Self(ccv_marker_y2) = CValue(y1 + oh - g / 2);
    }
    // The mouse is tested even when a gamepad is in use. Both write the same field, so if they
    // point at different modes, the one later in the loop wins.
    if (In(mx, my, x1, y1, x1 + ow, y1 + oh)) f.Self(ccv_option_mode_hovered) = CValue(i);
  }
  if (Flag(f.Of(f.Self(ccv_close_button).Get(), ccv_clicked).Get())) Close(f);
  if (Pressed(f, "pause") || Pressed(f, "cancel")) Close(f);

  const int32_t mh = f.Self(ccv_option_mode_hovered).Int();
  if (mh != -1) {
    Pointer(f);
    if (cc_kit::Click(f) ||
        (gp && Pressed(f, "accept") && !B(f, ccv_gp_just_pressed) && Text(f.Self(ccv_gp_mode).Get()) == "left")) {
      f.Self(ccv_gp_just_pressed) = CValue(true);
      Click(f);
      const int32_t sel = f.Self(ccv_option_mode_selected).Int();
      // Audio buttons must be active only while their mode is shown. The old selection is read
      // before it is overwritten, so leaving "audio" can switch its buttons off; choosing "audio"
      // again leaves them on.
      if (Is(f.Self(ccv_option_mode)[mh].Get(), "audio")) {
        SetActive(f, mh, true);
      } else if (Is(f.Self(ccv_option_mode)[sel].Get(), "audio")) {
        SetActive(f, sel, false);
      }
      f.Self(ccv_option_mode_selected) = CValue(mh);
    }
  }

  // Read after the choice above, so a newly chosen mode has its options tested in the same step.
  const int32_t m = f.Self(ccv_option_mode_selected).Int();
  const int32_t n = f.Self(ccv_options)[m].Int();
  const bool right = gp && Text(f.Self(ccv_gp_mode).Get()) == "right";
  if (right) {
    int32_t h = f.Self(ccv_gp_right_hover).Int();
    if (Pressed(f, "down") || Repeat(f, "down")) ++h;
    if (Pressed(f, "up") || Repeat(f, "up")) --h;
    // The inner max covers a mode without options: n - 1 would be -1, and std::clamp is undefined
    // when its upper bound lies below the lower one.
    f.Self(ccv_gp_right_hover) = CValue(std::clamp(h, 0, std::max(0, n - 1)));
  }
  f.Self(ccv_option_hovered) = CValue(-1);
  // string_width and string_height measure in the current font, so it must be the one Draw uses
  // for the options.
  f.Call(ccfn_draw_set_font, {Asset(f, "fnt_options_option")});
  for (int32_t i = 0; i < n; ++i) {
    if (!Flag(f.Self(ccv_option_is_button)[m][i].Get())) continue;
    const double bx = sx + S(f, ccv_option_button_x),
                 by = sy + S(f, ccv_option_button_start_y) + S(f, ccv_option_button_spacing) * i;
    const CValue title = f.Self(ccv_option_title)[m][i].Get();
    const double w = f.Call(ccfn_string_width, {title}).Real(), h = f.Call(ccfn_string_height, {title}).Real();
    // The box is centred on the option's point, matching the centred alignment set in Draw: a
    // title 60 wide at 200 spans 170 to 230.
    const double x1 = bx - w / 2, x2 = x1 + w, y1 = by - h / 2, y2 = y1 + h;
    if (gp && i == f.Self(ccv_gp_right_hover).Int()) {
      f.Self(ccv_option_hovered) = CValue(i);
      f.Self(ccv_marker_active) = CValue(true);
      // The marker reaches 8 further out on each side than the half-cell inset would put it. With
      // x1 170, x2 230 and g 8 it stands at 166 and 234.
      f.Self(ccv_marker_x1) = CValue(x1 + g / 2 - 8);
      f.Self(ccv_marker_x2) = CValue(x2 - g / 2 + 8);
      f.Self(ccv_marker_y1) = CValue(y1 + g / 2);
      f.Self(ccv_marker_y2) = CValue(y2 - g / 2);
    }
    if (In(mx, my, x1, y1, x2, y2)) f.Self(ccv_option_hovered) = CValue(i);
  }
  const bool audio = Is(f.Self(ccv_option_mode)[m].Get(), "audio");
  if (gp) {
    if (Pressed(f, "left") && !B(f, ccv_gp_just_pressed)) {
      // In "audio", the first left moves from plus to minus and only the next returns to the mode
      // column; in other modes a single left goes back at once.
      if (audio && f.Self(ccv_gp_volume_pos).Int() != 0) {
        f.Self(ccv_gp_volume_pos) = CValue(std::clamp(f.Self(ccv_gp_volume_pos).Int() - 1, 0, 1));
      } else {
        f.Self(ccv_gp_mode) = CValue("left");
      }
    }
    if (Pressed(f, "right") && !B(f, ccv_gp_just_pressed) && Text(f.Self(ccv_gp_mode).Get()) == "right" && audio) {
      f.Self(ccv_gp_volume_pos) = CValue(std::clamp(f.Self(ccv_gp_volume_pos).Int() + 1, 0, 1));
    }
  }
  const int32_t oh2 = f.Self(ccv_option_hovered).Int();
  if (oh2 != -1) {
    const std::string key = Text(f.Self(ccv_option)[m][oh2].Get());
    Pointer(f, (key == "exit" || key == "desktop") && Busy() ? 0 : 1);
    if (cc_kit::Click(f) ||
        (gp && Pressed(f, "accept") && Text(f.Self(ccv_gp_mode).Get()) == "right" && !B(f, ccv_gp_just_pressed))) {
      // Set before Act, so the volume rows below do not take the same accept press a second time.
      f.Self(ccv_gp_just_pressed) = CValue(true);
      Act(f, m, oh2, gp);
    }
  }
  if (!audio) return;
  const double levels = S(f, ccv_volume_sprite_iis);
  for (int32_t i = 0; i < n; ++i) {
    const CValue plus = f.Self(ccv_option_plus_button)[m][i].Get(), minus = f.Self(ccv_option_minus_button)[m][i].Get();
    if (gp && f.Self(ccv_gp_right_hover).Int() == i) {
      const CValue target = f.Self(ccv_gp_volume_pos).Int() == 0 ? minus : plus;
      f.Of(target, ccv_hovered) = CValue(true);
      if (Pressed(f, "accept") && !B(f, ccv_gp_just_pressed)) {
        f.Self(ccv_gp_just_pressed) = CValue(true);
        // The gamepad raises the button's own clicked flag, so the two tests below serve every
        // source of a click.
        f.Of(target, ccv_clicked) = CValue(true);
      }
    }
    if (Flag(f.Of(plus, ccv_clicked).Get())) {
      double v = Num(f.Self(ccv_option_volume)[m][i].Get()) + 1;
      // The top level is the last frame: with 11 frames, 10 + 1 gives 11 and is put back to 10.
      if (v >= levels) v = levels - 1;
      f.Self(ccv_option_volume)[m][i] = CValue(v);
      f.Call(qxl_Script_scr_options_set_volume, {CValue(m), CValue(i)});
      // Cleared once handled; otherwise the same click would change the level again on the next
      // step.
      f.Of(plus, ccv_clicked) = CValue(false);
    }
    if (Flag(f.Of(minus, ccv_clicked).Get())) {
      double v = Num(f.Self(ccv_option_volume)[m][i].Get()) - 1;
      if (v <= 0) v = 0;
      f.Self(ccv_option_volume)[m][i] = CValue(v);
      f.Call(qxl_Script_scr_options_set_volume, {CValue(m), CValue(i)});
      f.Of(minus, ccv_clicked) = CValue(false);
    }
  }
}

}  // namespace cc_options_step

QXL_EVENT(obj_options, Step, 0) {
  using namespace cc_kit;
  using namespace cc_options_step;
  const double mx = Num(Global(ccv_MX).Get(), -1), my = Num(Global(ccv_MY).Get(), -1);
  const bool gp = Gamepad(f);
  // Marker and mode hover start empty on each step and are set again only by Normal, so neither
  // outlasts the focus that caused it.
  f.Self(ccv_marker_active) = CValue(false);
  double noise = S(f, ccv_noise_ii) + S(f, ccv_noise_is);
  // The noise frame wraps to 0 on reaching the frame count: with 4 frames and a speed of 0.5, 3.5
  // is followed by 0.
  if (noise >= S(f, ccv_noise_iis)) noise = 0;
  f.Self(ccv_noise_ii) = CValue(noise);
  f.Self(ccv_alpha) = f.Call(ccfn_choose, {CValue(0.99), CValue(0.98)});
  // Gives a value from 0.001 to 0.002, rolled afresh each step; Draw passes it to the shader in
  // both passes.
  f.Self(ccv_abberation_intensity) = CValue(f.Call(ccfn_random, {CValue(0.001)}).Real() + 0.001);
  // Keeping only the fraction lets the line start over: 0.998 + 0.005 is 1.003 and becomes 0.003.
  f.Self(ccv_abberation_line_x) = f.Call(ccfn_frac, {CValue(S(f, ccv_abberation_line_x) + 0.005)});
  f.Self(ccv_option_mode_hovered) = CValue(-1);
  if (Is(f.Self(ccv_mode).Get(), "normal")) Normal(f, mx, my, gp);
  // Tested separately and not as an else, since Normal may have just opened the prompt.
  if (!Is(f.Self(ccv_mode).Get(), "prompt")) return;
  const CValue prompt = f.Self(ccv_prompt).Get();
  if (f.Call(ccfn_instance_exists, {prompt}).Bool()) {
    if (Is(f.Of(prompt, ccv_choice).Get(), "yes") && Is(f.Self(ccv_prompt_mode).Get(), "reset_tutorials")) {
      CWith w(f, Obj(f, "obj_meta_save_controller"));
      while (w.Next()) w.Self(ccv_reset_tutorials) = CValue(true);
    }
  } else {
    // Normal mode returns only when the prompt instance no longer exists, whatever the answer was.
    f.Self(ccv_mode) = CValue("normal");
  }
}

// End Step runs after Step, so a used press stays blocked for the whole of that step and the next
// one starts fresh.
QXL_EVENT(obj_options, Step, 2) { f.Self(ccv_gp_just_pressed) = CValue(false); }
