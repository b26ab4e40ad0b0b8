// The sound controller's creation: the listener, the seven named buses with
// their volume columns and effects, the five emitters, the silent road-noise
// loop and the starting values of the mix and of the mixer panel.
// Invariant: the controller is made once, by the game data, and everything
// the rest of the game plays goes through what this leaves on it; with audio
// off the engine gives no bus or effect structs, and every member write on
// one is skipped rather than failing.
#include <cstddef>

#include "game/sound/SoundKit.h"

namespace sound_controller {

using namespace sound_kit;

// Sound assets of the game data: the starting ambience, the road noise, the
// starting weather loop; sprite asset of the mixer's slider handle.
constexpr int kStartAmbience = 96;
constexpr int kRoadNoise = 104;
constexpr int kStartWeather = 587;
constexpr int kSliderHandle = 4030;

// Effect types of the engine: second-order high- and low-pass, low shelf.
constexpr int kHighPass = 3;
constexpr int kLowPass = 4;
constexpr int kLowShelf = 9;

struct Bus {
  const char* name;
  double mix;
};
// In id order; code that needs the master row takes the last one.
constexpr Bus kBuses[] = {{"ambience", 1}, {"weather", 1}, {"pc", 1.5},    {"oc", 0.6},
                          {"music", 1},    {"sfx", 1},     {"master", 1.3}};
constexpr int kBusCount = static_cast<int>(std::size(kBuses));

bool IsStruct(const CValue& v) { return v.Kind() == VALUE_OBJECT; }
void SetMember(const CValue& target, const CVariableBinding& member, const CValue& value) {
  if (IsStruct(target)) Var(target, member) = value;
}
CValue Member(const CValue& target, const CVariableBinding& member) {
  return IsStruct(target) ? Var(target, member).Get() : CValue();
}

CValue BusOf(const CScriptFrame& f, const CVariableBinding& id) { return f.Self(mu_audio_bus)[f.Self(id).Int()].Get(); }

// Looks the bus up by name, makes its emitter there and places it on the listener.
void Emitter(const CScriptFrame& f, const char* bus, const CVariableBinding& id, const CVariableBinding& emitter) {
  f.Self(id) = Game_CallByName(f, mucall_scr_sound_get_bus_id, {CValue(bus)});
  f.Self(emitter) = f.Call(mufn_audio_emitter_create);
  f.Call(mufn_audio_emitter_bus, {f.Self(emitter).Get(), BusOf(f, id)});
  f.Call(mufn_audio_emitter_position,
         {f.Self(emitter).Get(), f.Self(mu_center_x).Get(), f.Self(mu_center_y).Get(), f.Self(mu_center_z).Get()});
}

// An effect of the type with its members, into a slot of a bus.
CValue Effect(const CScriptFrame& f, int type, const CVariableBinding& id, int slot, bool bypass,
              std::initializer_list<std::pair<const CVariableBinding*, double>> members) {
  const CValue effect = f.Call(mufn_audio_effect_create, {CValue(type)});
  for (const auto& [member, value] : members) SetMember(effect, *member, CValue(value));
  SetMember(effect, mu_bypass, CValue(bypass));
  const CValue bus = BusOf(f, id);
  if (IsStruct(bus) && Member(bus, mu_effects).Kind() == VALUE_ARRAY) Var(bus, mu_effects)[slot] = effect;
  return effect;
}

void Fade(const CScriptFrame& f, const CVariableBinding& on, const CVariableBinding& t, const CVariableBinding& time) {
  f.Self(on) = CValue(false);
  f.Self(t) = CValue(0);
  f.Self(time) = CValue(30);
}

}  // namespace sound_controller

QXL_EVENT(obj_sound_controller, Create, 0) {
  using namespace sound_controller;
  Game_SetDepth(f, -998);
  // The groups load in the background; nothing waits for them.
  for (int group : {2, 1, 4, 3}) f.Call(mufn_audio_group_load, {CValue(group)});
  f.Self(mu_center_x) = CValue(240);
  f.Self(mu_center_y) = CValue(135);
  f.Self(mu_center_z) = CValue(0);
  f.Call(mufn_audio_listener_position,
         {f.Self(mu_center_x).Get(), f.Self(mu_center_y).Get(), f.Self(mu_center_z).Get()});
  f.Call(mufn_audio_listener_orientation, {CValue(0), CValue(0), CValue(-1), CValue(0), CValue(1), CValue(1)});
  f.Call(mufn_audio_falloff_set_model, {CValue(8)});

  for (int i = 0; i < kBusCount; ++i) {
    f.Self(mu_audio_bus)[i] = f.Call(mufn_audio_bus_create);
    f.Self(mu_audio_bus_name)[i] = CValue(kBuses[i].name);
    f.Self(mu_audio_bus_mix_volume)[i] = CValue(kBuses[i].mix);
    f.Self(mu_audio_bus_volume)[i] = CValue(1);
    f.Self(mu_audio_bus_settings_volume)[i] = CValue(1);
  }
  f.Self(mu_audio_bus_pc_standard) = CValue(1.5);
  f.Self(mu_audio_bus_pc_boosted) = CValue(3);
  f.Self(mu_audio_buses) = CValue(kBusCount);
  f.Self(mu_inside) = CValue(false);

  Emitter(f, "ambience", mu_ambience_bus_id, mu_ambience_emitter);
  f.Self(mu_current_ambience_asset) = CValue(kStartAmbience);
  f.Self(mu_current_ambience) = CValue(-1);
  // The road noise loops from the start, silent until the drive's mix raises it.
  f.Self(mu_road_loop) = f.Call(mufn_audio_play_sound_on,
                                {f.Self(mu_ambience_emitter).Get(), CValue(kRoadNoise), CValue(true), CValue(1)});
  f.Call(mufn_audio_sound_gain, {f.Self(mu_road_loop).Get(), CValue(0), CValue(0)});

  Emitter(f, "weather", mu_weather_bus_id, mu_weather_emitter);
  f.Self(mu_current_weather_ambience) = CValue(-1);
  f.Self(mu_current_weather_ambience_asset) = CValue(kStartWeather);
  f.Self(mu_weather_lp_effect) = Effect(f, kLowPass, mu_weather_bus_id, 0, true, {{&mu_cutoff, 700}, {&mu_q, 1}});

  Emitter(f, "pc", mu_pc_bus_id, mu_pc_emitter);
  f.Self(mu_pc_engine_mode) = CValue("stopped");
  for (const CVariableBinding* sound : {&mu_pc_engine_loop, &mu_pc_start_sound, &mu_pc_stop_sound, &mu_pc_tire_loop}) {
    f.Self(*sound) = CValue(-1);
  }
  f.Self(mu_accel_mode) = CValue("slow");
  f.Self(mu_rpm_fast) = CValue(7);
  f.Self(mu_rpm_slow) = CValue(2);

  Emitter(f, "music", mu_music_bus_id, mu_music_emitter);
  Fade(f, mu_lp_fade_in, mu_lp_fade_in_t, mu_lp_fade_in_time);
  Fade(f, mu_lp_fade_out, mu_lp_fade_out_t, mu_lp_fade_out_time);
  f.Self(mu_lp_cutoff_in) = CValue(250);
  f.Self(mu_lp_cutoff_out) = CValue(5000);
  f.Self(mu_lp_gain) = CValue(0.8);
  f.Self(mu_music_lp_effect) =
      Effect(f, kLowPass, mu_music_bus_id, 0, false, {{&mu_cutoff, f.Self(mu_lp_cutoff_out).Real()}, {&mu_q, 1}});
  Fade(f, mu_hp_fade_in, mu_hp_fade_in_t, mu_hp_fade_in_time);
  Fade(f, mu_hp_fade_out, mu_hp_fade_out_t, mu_hp_fade_out_time);
  f.Self(mu_hp_cutoff_in) = CValue(2500);
  f.Self(mu_hp_cutoff_out) = CValue(500);
  f.Self(mu_hp_gain) = CValue(0.8);
  f.Self(mu_music_hp_effect) =
      Effect(f, kHighPass, mu_music_bus_id, 1, true, {{&mu_cutoff, f.Self(mu_hp_cutoff_in).Real()}, {&mu_q, 1}});
  f.Self(mu_music_bb_effect) =
      Effect(f, kLowShelf, mu_music_bus_id, 2, true, {{&mu_freq, 100}, {&mu_q, 1}, {&mu_gain, 10}});

  // Traffic cars make their own emitters on this bus.
  f.Self(mu_oc_bus_id) = Game_CallByName(f, mucall_scr_sound_get_bus_id, {CValue("oc")});
  f.Self(mu_oc_bus_fade_factor) = CValue(0.1);
  f.Self(mu_oc_bus_outside_gain) = CValue(1);
  f.Self(mu_oc_bus_inside_gain) = CValue(0.5);
  f.Self(mu_oc_lp_effect) = Effect(f, kLowPass, mu_oc_bus_id, 0, false, {{&mu_cutoff, 500}, {&mu_q, 1}});

  Emitter(f, "sfx", mu_sfx_bus_id, mu_sfx_emitter);

  f.Self(mu_mixer_active) = CValue(false);
  f.Self(mu_volume_slider_length) = CValue(64);
  f.Self(mu_volume_slider_handle_sprite) = CValue(kSliderHandle);
  f.Self(mu_volume_slider_handle_sprite_w) = f.Call(mufn_sprite_get_width, {CValue(kSliderHandle)});
  f.Self(mu_volume_slider_handle_sprite_h) = f.Call(mufn_sprite_get_height, {CValue(kSliderHandle)});
  f.Self(mu_mixer_x) = CValue(0);
  f.Self(mu_mixer_y) = CValue(32);
  f.Self(mu_mixer_w) = CValue(130);
  f.Self(mu_mixer_h) = CValue(120);
  f.Self(mu_name_x) = CValue(2);
  f.Self(mu_slider_x) = CValue(40);
  f.Self(mu_slider_start_y) = CValue(8);
  f.Self(mu_slider_spacing) = CValue(20);
  f.Self(mu_handle_hovered) = CValue(-1);
  f.Self(mu_handle_holding) = CValue(-1);

  // The first gain pass leaves the settings column to the first Step; the
  // master row comes last, so the others meet its default gain of 1.
  const CValue master = f.Self(mu_audio_bus)[kBusCount - 1].Get();
  for (int i = 0; i < kBusCount; ++i) {
    const CValue bus = f.Self(mu_audio_bus)[i].Get();
    const double gain = f.Self(mu_audio_bus_volume)[i].Real() * f.Self(mu_audio_bus_mix_volume)[i].Real();
    SetMember(bus, mu_gain, CValue(gain));
    f.Self(mu_audio_bus_slider_x)[i] = CValue(gain * f.Self(mu_volume_slider_length).Real());
    if (!Is(f.Self(mu_audio_bus_name)[i].Get(), "master") && IsStruct(master)) {
      SetMember(bus, mu_gain, CValue(gain * Member(master, mu_gain).Real()));
    }
  }
}
