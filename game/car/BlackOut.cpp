// The black-out rules: starting a black-out (trait, ailment, crash halt, a
// passenger who leaves, the way to jail, a lost race, and the one black-out
// screen) and carrying out a choice of the black-out page of the car menu
// (tow, walk, phone), each weighed against the player's resources.
// Invariant: at most one obj_black_out exists, none while an ending is up; a
// refused choice changes nothing but shows its message (the walk also plays
// its sound first).
#include "game/car/CarKit.h"

QXL_DECLARE_SCRIPT(scr_car_stop);
QXL_DECLARE_SCRIPT(scr_driver_change_sprite);

namespace car_black_out {

using namespace car_kit;

// A resource of the run record; without a record there is none.
double Stat(const CScriptFrame& f, const char* stat) {
  // The fallback of 0 reads as a spent resource: with no record, the durability test in
  // scr_black_out passes.
  return Exists(f, "obj_stats_controller") ? Num(Call(f, ccl_scr_stat_check, {CValue(stat)})) : 0;
}
// The callers add this result to a base cost, so a negative adjustment makes the choice cheaper.
double Adjust(const CScriptFrame& f, const char* stat) {
  return Num(Call(f, ccl_scr_skill_stat_adjust_cost, {CValue(-1), CValue(stat)}));
}
double StatsNum(const CScriptFrame& f, const CVariableBinding& b) { return Num(Read(f, "obj_stats_controller", b)); }
void Sound(const CScriptFrame& f, const char* sound) {
  Call(f, ccl_scr_sfx_play, {Asset(f, sound), CValue(), CValue()});
}
void Refuse(const CScriptFrame& f, const char* title, const char* text) {
  Call(f, ccl_scr_create_prompt_empty,
       {Call(f, ccl_scr_menu_text_get, {CValue(title)}), Call(f, ccl_scr_menu_text_get, {CValue(text)}),
        Game_BuiltinVariable(f, "id")});
}
bool HasUpgrade(const CScriptFrame& f, const char* name) {
  return Flag(Call(f, ccl_scr_upgrade_got, {Call(f, ccl_scr_upgrade_get_id, {CValue(name)})}));
}
// Slot 5 holds the wheels, and -1 marks an empty slot. The fallback of -1 makes an unreadable slot
// count as empty too.
bool WheelsEmpty(const CScriptFrame& f) { return Num(ReadAt(f, "obj_stats_controller", cv_upg_id, 5), -1) == -1; }

// A winch takes the blow: its upgrade flashes in place of the loss of 4 durability. The shake and
// the stop follow in both cases, and scr_car_stop runs as the road controller, not as the caller.
void Crash(const CScriptFrame& f, const CValue& rc) {
  if (HasUpgrade(f, "winch")) {
    Call(f, ccl_scr_create_passive_effect_flash_upgrade, {Call(f, ccl_scr_upgrade_get_id, {CValue("winch")})});
  } else {
    Call(f, ccl_scr_stat_change, {CValue("durability"), CValue(-4)});
  }
  Call(f, ccl_scr_screen_shake_add, {CValue(12)});
  QXL_WITH(w, f, rc) w.Call(qxl_Script_scr_car_stop, {CValue("black_out")});
}

// Closes an open road event so that it does not start the car again when it leaves. The skill bar
// is sent out with it and its event link, use count and usability are reset. On the way to jail
// the road stays where it is; otherwise it glides back to its driving height.
void WindUpRoadEvent(const CScriptFrame& f, bool jail) {
  if (!Exists(f, "obj_road_event")) return;
  Write(f, "obj_road_event", cv_start_road_after_event, CValue(false));
  Write(f, "obj_road_event", cv_tween_out, CValue(true));
  Write(f, "obj_skill_ui", cv_outro_tween, CValue(true));
  Write(f, "obj_skill_ui", cv_current_event, CValue(kNoone));
  Write(f, "obj_skill_ui", cv_skills_used, CValue(0));
  Call(f, ccl_scr_skills_reset_usability);
  if (jail) {
    ::Global(cv_GOING_TO_JAIL) = CValue(true);
  } else {
    Call(f, ccl_scr_road_y_tween, {Read(f, "obj_road_controller", cv_road_y_road), CValue()});
  }
}

// Silences the race and hands the screen to its "lose_race" sequence. The global RACING stays set
// on purpose of the flow: the screen's end sequence tests it to remove the race controller and
// switch the road controller to "destination", and clears it there.
void LoseRace(const CScriptFrame& f, const CValue& screen) {
  const CValue race = Obj(f, "obj_race_controller");
  QXL_WITH(w, f, race) {
    w.Self(cv_racing) = CValue(false);
    f.Call(cfn_audio_stop_sound, {car_kit::Mine(w, cv_race_music)});
    f.Call(cfn_audio_stop_sound, {car_kit::Mine(w, cv_race_car_loop)});
  }
  Call(f, ccl_scr_sound_tire_condition_change, {CValue("none")});
  const CValue rough = Asset(f, "snd_tire_rough_loop");
  // The index must be a non-negative number before the audio functions are asked about it.
  if (IsNumber(rough) && rough.Real() >= 0 && f.Call(cfn_audio_is_playing, {rough}).Bool()) {
    f.Call(cfn_audio_stop_sound, {rough});
  }
  f.Of(screen, cv_mode) = CValue("lose_race");
  QXL_WITH(w, f, race) w.Self(cv_race_mode) = CValue("losing");
}

}  // namespace car_black_out

QXL_SCRIPT(scr_black_out) {
  using namespace car_kit;
  using namespace car_black_out;
  const bool jail = Flag(f.Arg(0));
  bool paused = false;
  // Remembers whether this call paused the music. Music the player had already paused leaves the
  // flag false, so the screen's Destroy event does not start it.
  if (ReadFlag(f, "obj_music_menu", cv_playing) && !ReadFlag(f, "obj_music_menu", cv_paused)) {
    Call(f, ccl_scr_music_pause);
    paused = true;
  }
  if (Stat(f, "durability") <= 0) Call(f, ccl_scr_trait_gain, {CValue("bad_driver")});
  Call(f, ccl_scr_ailment_add, {CValue("sad")});
  // The trait and the ailment above are given even when this test ends the call; what follows
  // needs a new screen.
  if (Exists(f, "obj_black_out") || Exists(f, "obj_ending")) return;
  const CValue rc = Inst(f, "obj_road_controller");
  QXL_WITH(w, f, rc) {
    w.Self(cv_cm_active_mode) = CValue("tween_out");
    w.Self(cv_cm_tween_t) = CValue(0);
  }
  Call(f, ccl_scr_inventory_close);
  const CValue screen = Make(f, "obj_black_out");
  if (Num(screen, -1) < 0) return;
  // The screen's Create event sets paused_music, from_mode and go_to_jail to defaults, so the
  // values of this black-out have to be written after Make.
  f.Of(screen, cv_paused_music) = CValue(paused);
  // from_mode "road" is one of the conditions under which the end sequence starts the car again. A
  // car that has already stopped does not crash.
  if (IsText(Read(f, "obj_road_controller", cv_mode), "road")) {
    f.Of(screen, cv_from_mode) = CValue("road");
    if (!IsText(Read(f, "obj_road_controller", cv_road_mode), "stopped")) Crash(f, rc);
  }
  if (Flag(Call(f, ccl_scr_hh_got_perk, {CValue("runaway_bride")}))) {
    const CValue slot = Call(f, ccl_scr_hh_get_slot, {Call(f, ccl_scr_hh_get_id, {CValue("bride")})});
    // Slot -1 means the bride is not aboard, so there is nobody to kick; the perk flashes either
    // way.
    if (Num(slot, -1) != -1) Call(f, ccl_scr_hh_kick, {slot, CValue()});
    Call(f, ccl_scr_create_passive_effect_flash_passive_skill,
         {Call(f, ccl_scr_passive_skill_get_id, {CValue("runaway_bride")})});
  }
  // The Destroy event of the screen is the counterpart: it sets the waking sprite, with 1 in place
  // of -1.
  f.Call(qxl_Script_scr_driver_change_sprite, {Read(f, "obj_road_controller", cv_driver_sleeping_sprite), CValue(-1)});
  WindUpRoadEvent(f, jail);
  if (jail) {
    const CValue siren = Make(f, "obj_siren_light", 480, 0, 0);
    if (Num(siren, -1) >= 0) f.Call(cfn_variable_instance_set, {siren, CValue("image_xscale"), CValue(-1)});
    f.Of(screen, cv_go_to_jail) = CValue(true);
    Call(f, ccl_scr_bottom_ui_tween_out);
  }
  // Comes last because it replaces the "tweening" mode set at creation, which skips the opening
  // fade.
  if (GFlag(cv_RACING)) LoseRace(f, screen);
}
CAR_BIND(scr_black_out)

QXL_SCRIPT(scr_black_out_select_option) {
  using namespace car_kit;
  using namespace car_black_out;
  // The key selects one of three branches; any other key changes nothing.
  const CValue key = f.Arg(0);
  const CValue screen = Inst(f, "obj_black_out");
  if (!Exists(f, "obj_black_out")) return;
  if (IsText(key, "walk")) {
    QXL_WITH(w, f, screen) {
      Sound(f, "snd_bo_walk");
      double energy = Num(car_kit::Mine(w, cv_walk_energy_cost)) + Adjust(f, "energy");
      // The ailment clears the whole energy cost, adjustment included, so this must follow the
      // addition.
      if (Flag(Call(f, ccl_scr_ailment_got, {CValue("inspired")}))) energy = 0;
      const double money = Num(car_kit::Mine(w, cv_walk_money_cost)) + Adjust(f, "money");
      if (Stat(f, "energy") < energy) {
        Refuse(f, "not_enough_energy_title", "not_enough_energy_desc");
      } else if (!(Stat(f, "money") > money)) {
        Refuse(f, "not_enough_money_title", "not_enough_money_desc");
      } else {
        Call(f, ccl_scr_pass_time, {CValue(0), CValue(4), CValue(30), CValue("walk_gas")});
      }
    }
  } else if (IsText(key, "tow")) {
    // Here the exact price is enough, unlike the money test of the walk.
    const double price = StatsNum(f, cv_bo_tow_money_cost) + Adjust(f, "money");
    if (Stat(f, "money") < price) {
      Refuse(f, "not_enough_money_title", "not_enough_money_desc");
      return;
    }
    Sound(f, "snd_bo_tow");
    // No money is taken yet. These fields start the screen's tow sequence, which charges once the
    // picture is fully black.
    f.Of(screen, cv_bg_tween_out) = CValue(true);
    f.Of(screen, cv_mode) = CValue("towing");
    f.Of(screen, cv_tow_mode) = CValue("fade_in");
    f.Of(screen, cv_tow_fade_t) = CValue(0);
    // An empty wheel slot gets upgrade 0, so the car has wheels again after the tow.
    if (WheelsEmpty(f)) Call(f, ccl_scr_upgrade_install, {CValue(0), CValue(5)});
  } else if (IsText(key, "phone")) {
    // The outcome is rolled before the phone appears; the screen merely reveals it after the
    // ringing. The outcome also picks the length of the ringing, 350 steps when answered and 440
    // when not.
    const bool answered =
        Flag(Call(f, ccl_scr_percent_chance, {Read(f, "obj_stats_controller", cv_phone_success_chance)}));
    f.Of(screen, cv_phone_success) = CValue(answered);
    Write(f, "obj_stats_controller", cv_bottom_ui_tween_down, CValue(true));
    Write(f, "obj_stats_controller", cv_bottom_ui_tween_t, CValue(0));
    f.Of(screen, cv_phone_zoom_time) = FieldOf(screen, answered ? cv_phone_zoom_time_success : cv_phone_zoom_time_fail);
    Sound(f, answered ? "snd_bo_phone_answered" : "snd_bo_phone_unanswered");
    f.Of(screen, cv_bg_tween_out) = CValue(true);
    f.Of(screen, cv_mode) = CValue("phone");
    f.Of(screen, cv_phone_mode) = CValue("phone_tween_in");
  }
}
CAR_BIND(scr_black_out_select_option)
