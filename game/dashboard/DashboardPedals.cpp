// The dashboard's controls: the gas pedal (revs and wheel spin outside
// encounters; in a road event a tap ends the turn and a held full press
// flees), the brake pedal (opens the options), the horn (scares birds) and
// the engine rev sound that follows the pedal.
// Invariant: the rev sound is paused, never stopped, while the pedal rests;
// a flight starts at most once per road event.
#include "game/dashboard/DashboardScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace dashboard_pedals {

using namespace stats_kit;

constexpr int kWhite = 16777215;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& value) { f.Self(name) = value; }
CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

// Verbs of the default player, read without a buffer.
bool Verb(const CScriptFrame& f, const CVariableBinding& check, const char* verb) {
  // The check is passed in as a binding, so this one helper serves the pressed, held and released
  // tests; only the verb and the script called differ.
  return Flag(Game_CallByName(f, check, {CValue(verb), CValue(0), CValue(0)}));
}
bool Click(const CScriptFrame& f, const CVariableBinding& check) { return Flag(Game_CallByName(f, check)); }

// Both ways the gas pedal acts on a road event, TurnEnd and Flight, are gated on this mode, so
// neither fires while the skill screen is doing something else.
bool Selecting(const CScriptFrame& f) { return IsText(Read(f, "obj_skill_ui", var_mode), "selecting"); }

// The asset is drawn from the tag on every call, so repeated presses can sound different.
void PlayTagged(const CScriptFrame& f, const char* tag) {
  Game_CallByName(f, call_scr_sfx_play, {f.Call(qxl_Script_scr_get_random_asset_from_tag, {CValue(tag)})});
}

// Applied to two different values: the car's sound asset before it is started, and the playing
// sound's handle before Dashboard_RevSound touches it.
bool RevSoundValid(const CValue& sound) { return Handle(sound); }

// Shows the tap effect at the footwell's position, one depth step in front of the dashboard, then
// ends the turn for the road event. The upgrade's flash and shatter come after the turn-ending
// call, so they act on the state which that call leaves behind. With no road event the loop body
// does not run and only the effect appears.
void TurnEnd(const CScriptFrame& f) {
  Game_CallByName(f, call_scr_create_gui_effect,
                  {Mine(f, "x") + Self(f, var_gp_bg_x), Mine(f, "y") + Self(f, var_gp_bg_y),
                   Asset(f, "spr_dash_tap_effect"), Mine(f, "depth") - 1, CValue(1), CValue(kWhite), CValue(1)});
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    Game_CallByName(f, call_scr_skill_end_turn);
    const CValue brakes = Game_CallByName(f, call_scr_upgrade_get_id, {CValue("improved_brakes")});
    if (Flag(Game_CallByName(f, call_scr_upgrade_got, {brakes}))) {
      Game_CallByName(f, call_scr_create_passive_effect_flash_upgrade, {brakes});
      Game_CallByName(f, call_scr_threat_shatter_start, {CValue("all"), CValue(1), CValue("attacking")});
    }
  }
}

// Starts the flight if the event is passive and in the player's phase. When that guard skips,
// flee_mode stays unset, so Dashboard_GasPedal keeps counting and calls again on the next held
// step until the guard passes or the pedal is let go.
void Flight(const CScriptFrame& f) {
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    if (!IsText(w.Self(var_mode), "passive") || !IsText(w.Self(var_phase), "player_phase")) continue;
    w.Self(var_attack_start_time) = CValue(4);
    f.Call(qxl_Script_scr_camera_zoom_time, {CValue(240), CValue(135), CValue(1), CValue(400)});
    // This flag is what keeps the flight from starting twice: Dashboard_GasPedal stops counting
    // the hold once it reads true. It is set before the armor, attacker and end-turn calls, so
    // those already run with the event in flee mode.
    w.Self(var_flee_mode) = CValue(true);
    if (Flag(w.Self(var_step_on_it_escape))) Game_CallByName(f, call_scr_road_event_add_armor, {CValue(3)});
    Game_CallByName(f, call_scr_road_event_select_attackers, {CValue(10)});
    Game_CallByName(f, call_scr_skill_end_turn);
  }
}

// When this is false Dashboard_GasPedal returns early, after clearing its per-step flags but
// before moving the frame, so the pedal freezes where it is and the rev sound is paused.
bool GasPedalWorks(const CScriptFrame& f) {
  const auto waits = [&](const char* action) {
    return Flag(Game_CallByName(f, call_scr_tutorial_current_action, {CValue(action)}));
  };
  return !waits("haveago_wait") && !waits("relax_wait") && !Exists(f, "obj_ending") && !Exists(f, "obj_time_pass") &&
         !Flag(Self(f, var_gp_stuck));
}

// Changes the sprite and its frame count together, because the clamps and the rev travel divide or
// compare by gp_iis. The frame gp_ii is left alone, so a caller must bring it into the new
// sprite's range itself.
void UseSprite(const CScriptFrame& f, const CVariableBinding& sprite) {
  Set(f, var_gp_sprite, Self(f, sprite));
  Set(f, var_gp_iis, f.Call(fn_sprite_get_number, {Self(f, var_gp_sprite)}));
}

}  // namespace dashboard_pedals

// Order matters here: the hit boxes are built from the footwell's position and height, and
// UseSprite reads the press sprite, so those fields have to be set first.
void Dashboard_CreatePedals(const CScriptFrame& f) {
  using namespace dashboard_pedals;
  Set(f, var_gp_bg_sprite, Asset(f, "spr_dash_footwell"));
  Set(f, var_gp_bg_x, 21);
  Set(f, var_gp_bg_y, 6);
  Set(f, var_gp_bg_h, f.Call(fn_sprite_get_height, {Self(f, var_gp_bg_sprite)}));
  // Hit boxes are offsets from the dashboard's own position. The gas pedal spans 21 + 37 = 58 to
  // 21 + 53 = 74, and the brake below spans 33 to 53, so the two cannot both be under the pointer.
  Set(f, var_gp_x1, Self(f, var_gp_bg_x) + 37);
  Set(f, var_gp_x2, Self(f, var_gp_bg_x) + 53);
  Set(f, var_gp_y1, Self(f, var_gp_bg_y));
  Set(f, var_gp_y2, Self(f, var_gp_y1) + Self(f, var_gp_bg_h));
  Set(f, var_gp_press_sprite, Asset(f, "spr_dash_gp_press"));
  Set(f, var_gp_return_sprite, Asset(f, "spr_dash_gp_return"));
  UseSprite(f, var_gp_press_sprite);
  Set(f, var_gp_ii, 0);
  Set(f, var_gp_is, 0.4);
  Set(f, var_gp_hold_t, 0);
  Set(f, var_gp_hold_time, 2);
  Set(f, var_gp_hover, false);
  Set(f, var_gp_pushing, false);
  Set(f, var_gp_returning, false);
  Set(f, var_gp_title, f.Call(qxl_Script_scr_menu_text_get, {CValue("gp_title")}));
  Set(f, var_gp_normal_text, f.Call(qxl_Script_scr_menu_text_get, {CValue("gp_normal")}));
  Set(f, var_gp_event_text, f.Call(qxl_Script_scr_menu_text_get, {CValue("gp_event")}));
  const CValue button = Asset(f, "spr_dash_pedal_button");
  Set(f, var_gp_button,
      Game_CallByName(f, call_scr_create_button,
                      {Mine(f, "x") + 39, Mine(f, "y") + 15, Mine(f, "depth") - 1, button,
                       f.Call(fn_sprite_get_width, {button}), f.Call(fn_sprite_get_height, {button})}));
  if (Live(f, Self(f, var_gp_button))) SetBuiltin(f, Self(f, var_gp_button), "persistent", CValue(true));
  Set(f, var_break_pedal_sprite, Asset(f, "spr_dash_brake"));
  Set(f, var_bp_x1, Self(f, var_gp_bg_x) + 12);
  Set(f, var_bp_x2, Self(f, var_gp_bg_x) + 32);
  Set(f, var_bp_y1, Self(f, var_gp_bg_y));
  Set(f, var_bp_y2, Self(f, var_gp_y1) + Self(f, var_gp_bg_h));
  Set(f, var_bp_hover, false);
  Set(f, var_bp_animate, false);
  Set(f, var_bp_ii, 0);
  Set(f, var_bp_is, 0.2);
  Set(f, var_bp_iis, f.Call(fn_sprite_get_number, {Self(f, var_break_pedal_sprite)}));
  Set(f, var_break_pedal_tt_title, f.Call(qxl_Script_scr_menu_text_get, {CValue("bp_title")}));
  Set(f, var_break_pedal_tt_text, f.Call(qxl_Script_scr_menu_text_get, {CValue("bp_desc")}));
  // A car without a rev sound plays none.
  const CValue revs = Read(f, "obj_car_list", var_car_rev_sound);
  const int car = Num(Global(var_CURRENT_CAR), 0).Int();
  // An index outside the car list gives -1 instead of reading past its end. The stored handle also
  // starts as -1 and changes only if a sound is really started.
  const CValue rev = car >= 0 && car < revs.Length() ? revs[car] : CValue(-1);
  CValue sound(-1);
  if (RevSoundValid(rev)) {
    // The sound is started looping and paused at once, and the field keeps the playing handle, not
    // the asset. From then on Dashboard_RevSound only has to resume or pause that one instance.
    sound = f.Call(fn_audio_play_sound_on,
                   {Num(Read(f, "obj_sound_controller", var_pc_emitter), -1), rev, CValue(true), CValue(0)});
    f.Call(fn_audio_pause_sound, {sound});
  }
  Set(f, var_rev_sound, sound);
  Set(f, var_play_rev_sound, false);
  Set(f, var_rev_pitch, 1);
  Set(f, var_rev_pitch_base, 0.9);
  Set(f, var_rev_pitch_max, 1.6);
  Set(f, var_rev_gain, 0);
}

// Car 0 and any number without a horn of its own fall through to the plain horn.
CValue Dashboard_HornSound(const CScriptFrame& f) {
  const CValue car = stats_kit::Num(Global(var_CURRENT_CAR), 0);
  if (car == CValue(2)) return Game_ObjectIndex(f, "snd_horn_car_2");
  if (car == CValue(1)) return Game_ObjectIndex(f, "snd_horn_car_1");
  return Game_ObjectIndex(f, "snd_horn");
}

// Releases a stuck pedal once the counter entry is set. It only clears the flag, so calling it
// every step is harmless after the pedal is free.
void Dashboard_UnlockGasPedal(const CScriptFrame& f) {
  using namespace dashboard_pedals;
  if (Flag(Self(f, var_gp_stuck)) && Exists(f, "obj_stats_controller") &&
      Flag(f.Of(Obj(f, "obj_stats_controller"), var_counter)[37].Get())) {
    Set(f, var_gp_stuck, false);
  }
}

// A press starts the horn, and the release both scares the birds and fades the horn out. Nothing
// happens during character creation.
void Dashboard_Horn(const CScriptFrame& f, const DashboardInput& in) {
  using namespace dashboard_pedals;
  if (Exists(f, "obj_character_creation")) return;
  if (Verb(f, var_input_check_pressed, "honk")) {
    // A fader still working on this horn from the last honk would go on lowering the new one, so
    // it is removed before the sound is played again.
    QXL_WITH(w, f, Obj(f, "obj_sound_fader")) {
      if (CValue(w.Self(var_sound)) != in.horn) continue;
      f.Call(fn_audio_stop_sound, {w.Self(var_sound)});
      // Called through w so that the fader is the instance destroyed, not the dashboard.
      w.Call(fn_instance_destroy);
    }
    Game_CallByName(f, call_scr_sfx_play, {in.horn});
    f.Call(fn_audio_sound_gain, {in.horn, CValue(1), CValue(0)});
  }
  if (!Verb(f, call_input_check_released, "honk")) return;
  QXL_WITH(w, f, Obj(f, "obj_bird")) {
    // Birds already flying are skipped, so a second honk does not pick them a new sprite or repeat
    // their sound.
    if (!Flag(w.Self(var_honk_scared)) || IsText(w.Self(var_mode), "fly")) continue;
    w.Self(var_mode) = CValue("fly");
    // irandom includes its upper bound, hence the minus one: three fly sprites give an index from
    // 0 to 2.
    const CValue pick = f.Call(fn_irandom, {CValue(w.Self(var_fly_sprites)) - 1});
    w.Self(var_sprite) = w.Self(var_fly_sprite)[pick.Int()].Get();
    w.Self(var_iis) = f.Call(fn_sprite_get_number, {w.Self(var_sprite)});
    PlayTagged(f, IsText(w.Self(var_type), "crow") ? "sfx_bird_crow_fly" : "sfx_bird_dove_fly");
  }
  if (f.Call(fn_audio_is_playing, {in.horn}).Bool()) Game_CallByName(f, call_scr_sound_fade_out, {in.horn, CValue(5)});
}

// Works out the pedal for one step: clear the flags, decide whether the pedal may be used, handle
// press, release and hold, then let it spring back. Dashboard_RevSound reads the play flag and
// frame left here, so it has to run afterwards to match the same step.
void Dashboard_GasPedal(const CScriptFrame& f, const DashboardInput& in) {
  using namespace dashboard_pedals;
  const CValue button = Self(f, var_gp_button);
  if (Live(f, button) && Flag(f.Of(button, var_clicked))) f.Of(button, var_clicked) = CValue(false);
  Set(f, var_gp_hover, false);
  Set(f, var_gp_pushing, false);
  Set(f, var_gp_returning, false);
  Set(f, var_play_rev_sound, false);
  if (!GasPedalWorks(f)) return;
  const bool event = Exists(f, "obj_road_event"), creating = Exists(f, "obj_character_creation");
  bool may = false;
  // A gamepad has no pointer to test, so outside an event the pedal is usable only while neither
  // top close button is active.
  if (in.gamepad) {
    may = event || (!Flag(Game_CallByName(f, var_scr_top_close_button_active, {CValue("left")})) &&
                    !Flag(Game_CallByName(f, var_scr_top_close_button_active, {CValue("right")})));
  } else {
    const CValue x = Mine(f, "x"), y = Mine(f, "y");
    if (x + Self(f, var_gp_x1) <= in.mx && in.mx <= x + Self(f, var_gp_x2) && y + Self(f, var_gp_y1) <= in.my &&
        in.my <= y + Self(f, var_gp_y2)) {
      Set(f, var_gp_hover, true);
      may = true;
    }
  }
  const auto rt = [&](const CVariableBinding& check) { return in.gamepad && !creating && Verb(f, check, "rt"); };
  // Read whether or not the pedal may be used. If the pointer slides off with the button still
  // down, the pedal neither advances nor springs back, and the rev sound pauses.
  const bool held = Click(f, call_scr_input_lclick) || rt(call_input_check);
  if (may) {
    if (Click(f, call_scr_input_lclick_pressed) || rt(var_input_check_pressed)) {
      PlayTagged(f, "rev_pedal_start");
      if (Self(f, var_gp_ii) == 0) Set(f, var_gp_ii, 1);
    }
    if (in.gamepad && Verb(f, var_input_check_pressed, "lt") && Selecting(f) && event) TurnEnd(f);
    if (Click(f, call_scr_input_lclick_released) || rt(call_input_check_released)) {
      PlayTagged(f, "rev_pedal_stop");
      const CValue ii = Self(f, var_gp_ii);
      // Reads the frame before the return below moves it. From rest a press sets 1 and each held
      // step adds 0.4, so on a sprite long enough seven steps reach 3.8 and still count as a tap,
      // while eight reach 4.2 and do not. Gamepads are excluded because their left trigger ends
      // the turn above.
      if (ii >= 0 && ii < 4 && Selecting(f) && !in.gamepad) TurnEnd(f);
    }
    if (held) {
      Set(f, var_play_rev_sound, true);
      if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), var_car_wheel_angle) -= CValue(3);
      Set(f, var_gp_pushing, true);
      UseSprite(f, var_gp_press_sprite);
      f.Self(var_gp_ii) += Self(f, var_gp_is);
      if (Self(f, var_gp_ii) >= Self(f, var_gp_iis)) Set(f, var_gp_ii, Self(f, var_gp_iis) - 1);
      const bool down = Self(f, var_gp_ii) >= Self(f, var_gp_iis) - 1;
      // The hold is counted only on the last frame of a real event that is not yet fleeing. With a
      // five-frame sprite the eighth held step reaches 4.2 and counts 1, and the ninth counts 2
      // and calls Flight. Any step that fails a condition starts the count again.
      if (down && event && !Exists(f, "obj_tutorial") && !Flag(Read(f, "obj_road_event", var_flee_mode))) {
        f.Self(var_gp_hold_t) += CValue(1);
        if (Self(f, var_gp_hold_t) >= Self(f, var_gp_hold_time) && Selecting(f)) Flight(f);
      } else {
        Set(f, var_gp_hold_t, 0);
      }
    }
  }
  // Runs even when the pedal may not be used, so a pedal let go outside its box still returns. The
  // min covers a return sprite with fewer frames than the press sprite.
  if (Self(f, var_gp_ii) > 0 && !held) {
    UseSprite(f, var_gp_return_sprite);
    Set(f, var_gp_ii, f.Call(fn_min, {Self(f, var_gp_ii), Self(f, var_gp_iis)}) - Self(f, var_gp_is));
    Set(f, var_gp_hold_t, 0);
    Set(f, var_gp_returning, true);
    Set(f, var_play_rev_sound, true);
  }
  // The last return step can overshoot, for example 0.2 - 0.4 = -0.2. Zero is the rest value that
  // the press test and the return test above both rely on.
  if (Self(f, var_gp_ii) < 0) Set(f, var_gp_ii, 0);
  if (Flag(Self(f, var_gp_hover))) {
    Game_CallByName(f, call_scr_tooltip_show,
                    {CValue(0), CValue(0), Self(f, var_gp_title),
                     event ? Self(f, var_gp_event_text) : Self(f, var_gp_normal_text), CValue("normal"), CValue(-1)});
  }
}

// Follows the flag and frame left by Dashboard_GasPedal. The paused state is asked for first, so
// pause and resume are called only when it has to change.
void Dashboard_RevSound(const CScriptFrame& f) {
  using namespace dashboard_pedals;
  const CValue sound = Self(f, var_rev_sound);
  if (!RevSoundValid(sound)) return;
  const bool paused = f.Call(fn_audio_is_paused, {sound}).Bool();
  if (!Flag(Self(f, var_play_rev_sound))) {
    if (!paused) f.Call(fn_audio_pause_sound, {sound});
    return;
  }
  if (paused) f.Call(fn_audio_resume_sound, {sound});
  const CValue travel = Self(f, var_gp_ii) / Self(f, var_gp_iis);
  // Travel is the share of the pedal's frames covered. At 0.5 the pitch is 0.9 + 0.5 * 0.6 = 1.2
  // and the gain is 0.9, so both rise on the press and fall on the return.
  Set(f, var_rev_pitch, Self(f, var_rev_pitch_base) + travel * (Self(f, var_rev_pitch_max) - 1));
  Set(f, var_rev_gain, travel * 1.8);
  f.Call(fn_audio_sound_pitch, {sound, Self(f, var_rev_pitch)});
  f.Call(fn_audio_sound_gain, {sound, Self(f, var_rev_gain), CValue(0)});
}

// While the press animation runs the function returns before looking at input, so the options
// cannot be opened again until it ends. At 0.2 a step each frame lasts five steps, so four frames
// take about twenty.
void Dashboard_BrakePedal(const CScriptFrame& f, const DashboardInput& in) {
  using namespace dashboard_pedals;
  Set(f, var_bp_hover, false);
  if (Flag(Self(f, var_bp_animate))) {
    f.Self(var_bp_ii) += Self(f, var_bp_is);
    if (Self(f, var_bp_ii) >= Self(f, var_bp_iis)) {
      Set(f, var_bp_ii, 0);
      Set(f, var_bp_animate, false);
    }
    return;
  }
  const CValue x = Mine(f, "x"), y = Mine(f, "y");
  if (x + Self(f, var_bp_x1) <= in.mx && in.mx <= x + Self(f, var_bp_x2) && y + Self(f, var_bp_y1) <= in.my &&
      in.my <= y + Self(f, var_bp_y2)) {
    Set(f, var_bp_hover, true);
    if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), var_mouse_ii) = CValue(1);
    Game_CallByName(f, call_scr_tooltip_show,
                    {CValue(0), CValue(0), Self(f, var_break_pedal_tt_title), Self(f, var_break_pedal_tt_text),
                     CValue("normal"), CValue(-1)});
  }
  if (Click(f, call_scr_input_lclick_pressed) && Flag(Self(f, var_bp_hover))) {
    Game_CallByName(f, call_scr_open_options);
    Set(f, var_bp_animate, true);
  }
}
