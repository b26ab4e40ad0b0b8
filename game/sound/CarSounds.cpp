// The player's car: one-shot acceleration, deceleration, start and stop
// sounds, the engine loop that follows the engine mode, the tyre loop that
// follows the road, and the install sounds of upgrades.
// Invariants: every car sound plays on the controller's car emitter with
// priority 0; an engine or tyre loop is replaced only by a cross-fade (the
// old one through a fader), except that "stopped" cuts the engine at once.
#include "game/sound/SoundKit.h"

namespace car_sounds {

using namespace sound_kit;

CValue Controller(const CScriptFrame& f) { return Obj(f, "obj_sound_controller"); }

// Field `field` of the current car, read from the car table.
CValue CarField(const CScriptFrame& f, const CVariableBinding& field) {
  // With no car list the answer is -1, the value NoSound takes as silence, so Loop can ask before
  // the table exists.
  if (!Exists(f, "obj_car_list")) return CValue(-1);
  const CValue table = f.Of(Obj(f, "obj_car_list"), field).Get();
  const int32_t car = CValue(Global(mu_CURRENT_CAR)).Int();
  // The index is checked against both ends before the table is read, so a current car of -1, or
  // one equal to the table's length, also gives -1.
  return car >= 0 && car < table.Length() ? table[car] : CValue(-1);
}

// The result is returned unchecked, and a missing field is passed on as tag -1. PlayOnce makes the
// NoSound test, so anything else that plays this value must make it too.
CValue FromTag(const CScriptFrame& f, const CVariableBinding& tag) {
  return Game_CallByName(f, mucall_scr_get_random_asset_from_tag, {CarField(f, tag)});
}

// A car without that sound (no car table yet, an unknown tag) plays nothing.
bool NoSound(const CValue& sound) { return sound.Kind() == VALUE_UNDEFINED || sound == -1; }

// Returns the sound's handle, or -1 when there is nothing to play. Start and the stop branch keep
// that handle so that the opposite sound can cut it off later.
CValue PlayOnce(const CWith& w, const CValue& sound) {
  if (NoSound(sound)) return CValue(-1);
  return PlayOn(w, mu_pc_emitter, sound, false, 0);
}

void OneShot(const CScriptFrame& f, const CVariableBinding& tag) {
  const CValue sound = FromTag(f, tag);
  // The sound is picked once, before the block, and its handle is dropped, so a one-shot cannot be
  // stopped early through a field.
  QXL_WITH(w, f, Controller(f)) { PlayOnce(w, sound); }
}

// A start sound cuts a stop sound short.
void Start(const CScriptFrame& f, const CWith& w) {
  w.Self(mu_pc_start_sound) = PlayOnce(w, FromTag(f, mu_car_start_tag));
  const CValue stop = w.Self(mu_pc_stop_sound).Get();
  if (Playing(f, stop)) w.Call(mufn_audio_stop_sound, {stop});
}

void Loop(const CScriptFrame& f, const CWith& w, const CVariableBinding& which) {
  // The old loop goes to the fader before the field is overwritten below, because pc_engine_loop
  // is where its handle is kept.
  f.Call(qxl_Script_scr_sound_fade_out, {w.Self(mu_pc_engine_loop).Get(), CValue(60)});
  const CValue asset = CarField(f, which);
  if (NoSound(asset)) {
    // A car without this loop still loses the old one; the field drops to -1 so that it no longer
    // points at the fading sound.
    w.Self(mu_pc_engine_loop) = CValue(-1);
    return;
  }
  const CValue loop = PlayOn(w, mu_pc_emitter, asset, true, 0);
  w.Self(mu_pc_engine_loop) = loop;
  if (loop == -1) return;
  // The gain is set to 0 at once and then raised to 1 over 1000 ms. Without the first call the
  // loop would begin at full volume and there would be no fade in.
  w.Call(mufn_audio_sound_gain, {loop, CValue(0), CValue(0)});
  w.Call(mufn_audio_sound_gain, {loop, CValue(1), CValue(1000)});
}

int32_t TyreLoop(const std::string& condition) {
  if (condition == "motorway") return 501;
  if (condition == "rough") return 499;
  if (condition == "slow_driving") return 505;
  if (condition == "mud") return 502;
  if (condition == "rough_terrain") return 504;
  // Any other condition, known or not, gets 503. The text "none" would too, so the caller has to
  // deal with it first.
  return 503;
}

int32_t InstallSound(const std::string& slot) {
  if (slot == "engine") return 579;
  if (slot == "color") return 583;
  if (slot == "cosmetic") return 578;
  if (slot == "front" || slot == "back") return 584;
  if (slot == "wheels") return 585;
  return 580;
}

}  // namespace car_sounds

QXL_SCRIPT(scr_sound_pc_accelerate) {
  using namespace car_sounds;
  OneShot(f, mu_car_accel_tag);
}
QXL_SCRIPT(scr_sound_pc_deaccelerate) {
  using namespace car_sounds;
  OneShot(f, mu_car_deaccel_tag);
}
QXL_GLOBAL_SCRIPT(scr_sound_pc_accelerate) {
  Global(mucall_scr_sound_pc_accelerate) = CValue::Method(&qxl_Script_scr_sound_pc_accelerate, nullptr);
  Global(mucall_scr_sound_pc_deaccelerate) = CValue::Method(&qxl_Script_scr_sound_pc_deaccelerate, nullptr);
}

QXL_SCRIPT(scr_sound_pc_change_mode) {
  using namespace car_sounds;
  // The pair of old and new mode picks the one-shot: "stopped" to "driving" plays the start sound,
  // "idle" to "driving" the acceleration. Repeating "idle" or "driving" plays no one-shot but
  // still cross-fades to a newly started loop.
  const CValue mode = f.Arg(0);
  QXL_WITH(w, f, Controller(f)) {
    // The old mode must be read before the next line overwrites it, or each comparison below would
    // see the new mode.
    const std::string before = Text(w.Self(mu_pc_engine_mode).Get());
    w.Self(mu_pc_engine_mode) = mode;
    if (Is(mode, "idle")) {
      if (before == "driving") f.Call(qxl_Script_scr_sound_pc_deaccelerate);
      if (before == "stopped") Start(f, w);
      Loop(f, w, mu_car_engine_idle_loop);
    } else if (Is(mode, "driving")) {
      if (before == "idle") f.Call(qxl_Script_scr_sound_pc_accelerate);
      if (before == "stopped") Start(f, w);
      Loop(f, w, mu_car_engine_drive_loop);
    } else if (Is(mode, "stopped") && before != "stopped") {
      // A stop sound that is still running is left to finish, and no second one is laid over it.
      // Otherwise a running start sound is cut before the stop sound begins.
      if (!Playing(f, w.Self(mu_pc_stop_sound).Get())) {
        const CValue start = w.Self(mu_pc_start_sound).Get();
        if (Playing(f, start)) w.Call(mufn_audio_stop_sound, {start});
        w.Self(mu_pc_stop_sound) = PlayOnce(w, FromTag(f, mu_car_stop_tag));
      }
      w.Call(mufn_audio_stop_sound, {w.Self(mu_pc_engine_loop).Get()});
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_sound_pc_change_mode) {
  Global(mucall_scr_sound_pc_change_mode) = CValue::Method(&qxl_Script_scr_sound_pc_change_mode, nullptr);
}

QXL_SCRIPT(scr_sound_tire_condition_change) {
  using namespace car_sounds;
  const std::string condition = Text(f.Arg(0));
  QXL_WITH(w, f, Controller(f)) {
    const CValue old = w.Self(mu_pc_tire_loop).Get();
    if (Playing(f, old)) f.Call(qxl_Script_scr_sound_fade_out, {old, CValue(120)});
    // With "none" the old loop has been sent to the fader and nothing replaces it.
    if (condition == "none") continue;
    const CValue loop = PlayOn(w, mu_pc_emitter, CValue(TyreLoop(condition)), true, 0);
    w.Self(mu_pc_tire_loop) = loop;
    if (loop == -1) continue;
    // The same silent start as the engine loop, but the rise takes 4000 ms, four times as long.
    w.Call(mufn_audio_sound_gain, {loop, CValue(0), CValue(0)});
    w.Call(mufn_audio_sound_gain, {loop, CValue(1), CValue(4000)});
  }
}
QXL_GLOBAL_SCRIPT(scr_sound_tire_conditions) {
  Global(mucall_scr_sound_tire_condition_change) = CValue::Method(&qxl_Script_scr_sound_tire_condition_change, nullptr);
}

QXL_SCRIPT(scr_sound_upgrade_install) {
  using namespace car_sounds;
  Game_CallByName(f, mucall_scr_sfx_play, {CValue(InstallSound(Text(f.Arg(0)))), CValue(false), CValue(false)});
}
QXL_GLOBAL_SCRIPT(scr_sound_upgrade_install) {
  Global(mucall_scr_sound_upgrade_install) = CValue::Method(&qxl_Script_scr_sound_upgrade_install, nullptr);
}
