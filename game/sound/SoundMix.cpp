// The sound controller's per-frame mix: in the game room it follows the car's
// engine speed (engine loop, listener, road noise against the ambience), runs
// the music filter fades other scripts start and moves the other cars and
// the weather between their outdoor and indoor sound; in every room it runs
// the mixer panel's keys and drag, then turns the four volume columns into
// bus gains, so an edited level is heard in the same step. Entering the game
// room restarts a stopped road-noise loop.
// Invariant: the master row is last, so the others take its gain of the
// previous step; a fade advances only in the game room and lands on its end
// values in the step that clears its flag; no bus gain is ever negative.
#include <algorithm>

#include "engine/room/Room.h"
#include "game/sound/SoundKit.h"

namespace sound_mix {

using namespace sound_kit;

constexpr int kGameRoom = 3;
constexpr int kRoadNoise = 104;

// The engine refuses a handle that names no playing sound; no loop is left alone.
void Gain(const CScriptFrame& f, const CValue& sound, double gain) {
  if (Playing(f, sound)) f.Call(mufn_audio_sound_gain, {sound, CValue(gain), CValue(0)});
}

struct Fade {
  const CVariableBinding &on, &t, &time, &effect;
  double cutoffFrom, cutoffTo, volumeFrom, volumeTo;
  bool bypassAtEnd;
};

// One step of a filter fade: the counter first, so the last step lands on the end values.
void Advance(const CScriptFrame& f, const Fade& d) {
  if (!Flag(f.Self(d.on).Get())) return;
  const CValue effect = f.Self(d.effect).Get();
  SetMember(effect, mu_bypass, CValue(false));
  f.Self(d.t) = CValue(f.Self(d.t).Real() + 1);
  const CValue t = f.Self(d.t).Get(), time = f.Self(d.time).Get();
  SetMember(effect, mu_cutoff, Tween(f, t, CValue(d.cutoffFrom), CValue(d.cutoffTo - d.cutoffFrom), time));
  f.Self(mu_audio_bus_volume)[f.Self(mu_music_bus_id).Int()] =
      Tween(f, t, CValue(d.volumeFrom), CValue(d.volumeTo - d.volumeFrom), time);
  if (t.Real() >= time.Real()) {
    f.Self(d.on) = CValue(false);
    if (d.bypassAtEnd) SetMember(effect, mu_bypass, CValue(true));
  }
}

void Drive(const CScriptFrame& f) {
  // Without a road there is no engine to follow: the car stands.
  const bool road = Exists(f, "obj_road_controller");
  const CValue controller = Obj(f, "obj_road_controller");
  const double e = road ? std::clamp(f.Of(controller, mu_rpm).Real(), 0.0, 15.0) : 0;
  f.Call(mufn_audio_listener_velocity, {CValue(e), CValue(0), CValue(0)});
  const double p = 0.9 + 0.15 * e / 10;
  const CValue engine = f.Self(mu_pc_engine_loop).Get();
  if (Playing(f, engine)) {
    f.Call(mufn_audio_sound_pitch, {engine, CValue(p)});
    f.Call(mufn_audio_sound_gain, {engine, CValue(p), CValue(0)});
  }
  if (!Exists(f, "obj_character_creation")) {
    if (Is(f.Self(mu_accel_mode).Get(), "slow")) {
      if (e >= f.Self(mu_rpm_fast).Real()) {
        f.Self(mu_accel_mode) = CValue("fast");
        Game_CallByName(f, mucall_scr_sound_pc_accelerate);
      }
    } else if (e <= f.Self(mu_rpm_slow).Real()) {
      f.Self(mu_accel_mode) = CValue("slow");
      Game_CallByName(f, mucall_scr_sound_pc_deaccelerate);
    }
  }
  // Set without a ramp every step, so no other ramp on the ambience lasts here.
  const double r =
      road && Is(f.Of(controller, mu_mode).Get(), "road") ? std::clamp(e / f.Self(mu_rpm_fast).Real(), 0.0, 1.0) : 0;
  Gain(f, f.Self(mu_road_loop).Get(), r);
  Gain(f, f.Self(mu_current_ambience).Get(), 1 - r);

  const double lpIn = f.Self(mu_lp_cutoff_in).Real(), lpOut = f.Self(mu_lp_cutoff_out).Real();
  const double hpIn = f.Self(mu_hp_cutoff_in).Real(), hpOut = f.Self(mu_hp_cutoff_out).Real();
  const double lpGain = f.Self(mu_lp_gain).Real(), hpGain = f.Self(mu_hp_gain).Real();
  Advance(f, {mu_lp_fade_in, mu_lp_fade_in_t, mu_lp_fade_in_time, mu_music_lp_effect, lpOut, lpIn, 1, lpGain, false});
  Advance(f, {mu_lp_fade_out, mu_lp_fade_out_t, mu_lp_fade_out_time, mu_music_lp_effect, lpIn, lpOut, lpGain, 1, true});
  Advance(f, {mu_hp_fade_in, mu_hp_fade_in_t, mu_hp_fade_in_time, mu_music_hp_effect, hpOut, hpIn, 1, hpGain, false});
  Advance(f, {mu_hp_fade_out, mu_hp_fade_out_t, mu_hp_fade_out_time, mu_music_hp_effect, hpIn, hpOut, hpGain, 1, true});

  // The day-change vignette moves the bus volumes itself.
  if (Exists(f, "obj_vignette")) return;
  const bool inside = Flag(f.Self(mu_inside).Get());
  SetMember(f.Self(mu_oc_lp_effect).Get(), mu_bypass, CValue(!inside));
  SetMember(f.Self(mu_weather_lp_effect).Get(), mu_bypass, CValue(!inside));
  const int oc = f.Self(mu_oc_bus_id).Int();
  const double v = f.Self(mu_audio_bus_volume)[oc].Real();
  const double target = inside ? f.Self(mu_oc_bus_inside_gain).Real() : f.Self(mu_oc_bus_outside_gain).Real();
  f.Self(mu_audio_bus_volume)[oc] = CValue(v + (target - v) * f.Self(mu_oc_bus_fade_factor).Real());
}

}  // namespace sound_mix

QXL_EVENT(obj_sound_controller, Step, 0) {
  using namespace sound_mix;
  if (Room_CurrentIndex() == kGameRoom) Drive(f);
  MixerPanel_Step(f);
  // The gain pass, in every room; the master's gain is the one the previous step left.
  const int buses = f.Self(mu_audio_buses).Int();
  const CValue master = f.Self(mu_audio_bus)[buses - 1].Get();
  for (int i = 0; i < buses; ++i) {
    const CValue bus = f.Self(mu_audio_bus)[i].Get();
    double gain = f.Self(mu_audio_bus_volume)[i].Real() * f.Self(mu_audio_bus_mix_volume)[i].Real() *
                  f.Self(mu_audio_bus_settings_volume)[i].Real();
    if (!Is(f.Self(mu_audio_bus_name)[i].Get(), "master") && IsStruct(master)) gain *= Member(master, mu_gain).Real();
    SetMember(bus, mu_gain, CValue(std::max(gain, 0.0)));
  }
}

QXL_EVENT(obj_sound_controller, Other, 4) {
  using namespace sound_mix;
  if (Room_CurrentIndex() != kGameRoom || Playing(f, f.Self(mu_road_loop).Get())) return;
  f.Self(mu_road_loop) = f.Call(mufn_audio_play_sound_on,
                                {f.Self(mu_ambience_emitter).Get(), CValue(kRoadNoise), CValue(true), CValue(1)});
  f.Call(mufn_audio_sound_gain, {f.Self(mu_road_loop).Get(), CValue(0), CValue(0)});
}
