// The common doorway to sound effects and to the ambience: one-shot effects
// on the controller's effects emitter, spot sounds on its ambience emitter,
// the one ambience loop of the place and the one weather loop, the enter
// sounds of buildings, fades and the bus lookup.
// Invariants: at most one ambience loop plays (every switch stops the old
// one before it starts the next); `inside` changes only with a switch that
// started a loop; without a sound controller nothing plays.
#include "game/sound/SoundKit.h"

namespace sound_effects {

using namespace sound_kit;

CValue Controller(const CScriptFrame& f) { return Obj(f, "obj_sound_controller"); }

// Plays `asset` looping on the emitter, at a random whole second, fading in over 500 ms.
CValue StartLoop(const CWith& w, const CVariableBinding& emitter, const CValue& asset) {
  // PlayOn gives -1 when the controller's emitter or the asset is unset. That value goes straight
  // back, so no length, position or gain call is made on a handle that names no sound.
  const CValue sound = PlayOn(w, emitter, asset, true, 1);
  if (sound == -1) return sound;
  // irandom includes its upper bound, so the length is cut to whole seconds first: a loop of 42.7
  // s starts at a second from 0 to 42, and one shorter than a second starts at 0.
  const double length = std::trunc(w.Call(mufn_audio_sound_length, {sound}).Real());
  w.Call(mufn_audio_sound_set_track_position, {sound, w.Call(mufn_irandom, {CValue(length)})});
  // The gain drops to 0 at once, so the 500 ms ramp below rises from silence. Without this call
  // the ramp would begin at the gain the sound already has.
  w.Call(mufn_audio_sound_gain, {sound, CValue(0), CValue(0)});
  w.Call(mufn_audio_sound_gain, {sound, CValue(1), CValue(500)});
  return sound;
}

CFunctionBinding se_instance_find{"instance_find"};

// A field of the ambience table; undefined while the list holds no table yet.
CValue ListField(const CScriptFrame& f, const CVariableBinding& field) {
  if (!Exists(f, "obj_sound_list")) return CValue();
  const CValue first = f.Call(se_instance_find, {Obj(f, "obj_sound_list"), CValue(0)});
  return f.Call(mufn_variable_instance_get, {first, CValue(field.m_binding.name)});
}

// Entry `key` of the ambience table whose field equals `value`; 0 when none does.
// A name the table lacks is said on the console: it silently sounds like entry 0 otherwise.
int32_t Find(const CScriptFrame& f, const CVariableBinding& key, const CValue& value) {
  if (!Exists(f, "obj_sound_list")) return 0;
  const CValue count = ListField(f, mu_ambiences);
  // A missing list or field reads as undefined and counts as an empty table, so the loop is
  // skipped and the result is 0.
  const int32_t n = count.IsUndefined() ? 0 : count.Int();
  const CValue table = ListField(f, key);
  for (int32_t i = 0; i < n && i < table.Length(); ++i) {
    if (table[i] == value) return i;
  }
  // The bindings are compared by address, so only a search by name reports a miss. A search by
  // asset falls back to 0 silently.
  if (&key == &mu_ambience) {
    const std::string line = "ambience \"" + Text(value) + "\" is not in the ambience table; entry 0 plays";
    f.Call(mufn_show_debug_message, {CValue(line.c_str())});
  }
  return 0;
}

// Applies `op`, a pause or a resume, to the pedestrians' own loop. Going indoors pauses it and
// scr_sound_ambience_change_back_to_outside resumes it; where pedestrians do not spawn, the handle
// is not touched.
void Crowd(const CScriptFrame& f, const CFunctionBinding& op) {
  if (!Exists(f, "obj_pedestrian_controller")) return;
  const CValue crowd = Obj(f, "obj_pedestrian_controller");
  if (Flag(f.Of(crowd, mu_spawn_pedestrians))) f.Call(op, {f.Of(crowd, mu_people_ambience).Get()});
}

}  // namespace sound_effects

QXL_SCRIPT(scr_sfx_play) {
  using namespace sound_effects;
  const bool loop = Flag(f.Arg(1)), overlap = Flag(f.Arg(2));
  const CValue sound = f.Arg(0);
  QXL_WITH(w, f, Controller(f)) {
    // Without `overlap` a sound that still plays is stopped first, so a repeated call restarts it
    // instead of layering a second copy.
    if (!overlap && Playing(f, sound)) w.Call(mufn_audio_stop_sound, {sound});
    f.Return(PlayOn(w, mu_sfx_emitter, sound, loop, 1));
  }
}
QXL_GLOBAL_SCRIPT(scr_sfx_play) { Global(mucall_scr_sfx_play) = CValue::Method(&qxl_Script_scr_sfx_play, nullptr); }

// Unlike scr_sfx_play this does not stop a running copy, so repeated calls layer. The result is
// the new handle, or -1 when PlayOn refuses.
QXL_SCRIPT(scr_sound_play_on_ambient) {
  using namespace sound_effects;
  const bool loop = Flag(f.Arg(1));
  QXL_WITH(w, f, Controller(f)) { f.Return(PlayOn(w, mu_ambience_emitter, f.Arg(0), loop, 1)); }
}
QXL_GLOBAL_SCRIPT(scr_sound_play_on_ambient) {
  Global(mucall_scr_sound_play_on_ambient) = CValue::Method(&qxl_Script_scr_sound_play_on_ambient, nullptr);
}

QXL_SCRIPT(scr_sound_ambience_get_asset) {
  using namespace sound_effects;
  // An unknown name gives index 0, so the caller gets the asset of the first entry.
  const int32_t i = Find(f, mu_ambience, f.Arg(0));
  if (!Exists(f, "obj_sound_list")) return;
  const CValue assets = ListField(f, mu_ambience_asset);
  if (i < assets.Length()) f.Return(assets[i]);
}
QXL_GLOBAL_SCRIPT(scr_sound_ambience_get_asset) {
  Global(mucall_scr_sound_ambience_get_asset) = CValue::Method(&qxl_Script_scr_sound_ambience_get_asset, nullptr);
}

// The result 0 means either the first entry or no match; callers cannot tell the two apart.
QXL_SCRIPT(scr_sound_ambience_get_id) {
  using namespace sound_effects;
  f.Return(CValue(Find(f, mu_ambience, f.Arg(0))));
}
QXL_SCRIPT(scr_sound_ambience_asset_get_id) {
  using namespace sound_effects;
  f.Return(CValue(Find(f, mu_ambience_asset, f.Arg(0))));
}
QXL_GLOBAL_SCRIPT(scr_sound_ambience_get_id) {
  Global(mucall_scr_sound_ambience_get_id) = CValue::Method(&qxl_Script_scr_sound_ambience_get_id, nullptr);
  Global(mucall_scr_sound_ambience_asset_get_id) = CValue::Method(&qxl_Script_scr_sound_ambience_asset_get_id, nullptr);
}

QXL_SCRIPT(scr_sound_ambience_change) {
  using namespace sound_effects;
  const CValue asset = f.Arg(0);
  const CValue controller = Controller(f);
  if (!Exists(f, "obj_sound_controller")) return;
  // The same asset that still plays is left running and the rest of the script is skipped. The
  // same asset that has stopped is started again.
  if (f.Of(controller, mu_current_ambience_asset).Get() == asset &&
      Playing(f, f.Of(controller, mu_current_ambience).Get())) {
    return;
  }
  f.Call(mufn_audio_stop_sound, {f.Of(controller, mu_current_ambience).Get()});
  f.Of(controller, mu_current_ambience_asset) = asset;
  QXL_WITH(w, f, controller) { w.Self(mu_current_ambience) = StartLoop(w, mu_ambience_emitter, asset); }
  // Only the asset is passed in, so its table entry is searched backwards. When two entries share
  // an asset, the first one decides whether the place is indoor.
  const int32_t id = f.Call(qxl_Script_scr_sound_ambience_asset_get_id, {asset}).Int();
  // Read before either branch writes `inside`, because the music filter and the car's sound react
  // to the change and not to the state. Going from one indoor place to another therefore starts no
  // second fade.
  const bool wasInside = Flag(f.Of(controller, mu_inside));
  bool indoor = false;
  if (Exists(f, "obj_sound_list")) {
    const CValue flags = ListField(f, mu_ambience_inside);
    indoor = id < flags.Length() && Flag(flags[id]);
  }
  if (indoor) {
    // The controller's Step reads this flag in the game room to switch the low-pass effects and to
    // choose the gain the oc bus moves towards.
    f.Of(controller, mu_inside) = CValue(true);
    Crowd(f, mufn_audio_pause_sound);
    if (!wasInside) {
      Game_CallByName(f, mucall_scr_sound_pc_change_mode, {CValue("stopped")});
      Game_CallByName(f, mucall_scr_music_fade_in_lowpass);
    }
  } else {
    if (wasInside) Game_CallByName(f, mucall_scr_music_fade_out_lowpass);
    f.Of(controller, mu_inside) = CValue(false);
  }
}

QXL_SCRIPT(scr_sound_weather_ambience_change) {
  using namespace sound_effects;
  const CValue asset = f.Arg(0);
  const CValue controller = Controller(f);
  if (!Exists(f, "obj_sound_controller")) return;
  const CValue old = f.Of(controller, mu_current_weather_ambience).Get();
  // The old handle goes to a fader before the field is overwritten below. The fader lowers it over
  // 30 steps while the new loop rises over 500 ms, so the two cross over.
  if (Playing(f, old)) f.Call(qxl_Script_scr_sound_fade_out, {old, CValue(30)});
  // An asset of -1 means no weather: the old loop fades and nothing replaces it.
  if (asset == -1) return;
  QXL_WITH(w, f, controller) {
    w.Self(mu_current_weather_ambience_asset) = asset;
    w.Self(mu_current_weather_ambience) = StartLoop(w, mu_weather_emitter, asset);
  }
}
QXL_GLOBAL_SCRIPT(scr_sound_ambience_change) {
  Global(mucall_scr_sound_ambience_change) = CValue::Method(&qxl_Script_scr_sound_ambience_change, nullptr);
  Global(mucall_scr_sound_weather_ambience_change) =
      CValue::Method(&qxl_Script_scr_sound_weather_ambience_change, nullptr);
}

namespace sound_effects {

// Each name must exist in the ambience table, or Find reports it and entry 0 plays. Mountain
// shares the forest loops, and an environment not listed here, or no road controller, gets the
// small town.
const char* OutdoorName(const std::string& env, bool night) {
  if (env == "city") return night ? "big_city_night" : "big_city_day";
  if (env == "forest" || env == "mountain") return night ? "forest_night" : "forest_day";
  if (env == "desert") return night ? "desert_night" : "desert_day";
  if (env == "rural") return night ? "country_night" : "country_day";
  return night ? "small_town_night" : "small_town_day";
}

// Whether the map's current destination is special destination `slot`.
bool AtSpecial(const CScriptFrame& f, int32_t slot) {
  if (!Exists(f, "obj_map")) return false;
  const CValue map = Obj(f, "obj_map");
  const CValue specials = f.Of(map, mu_special_dest).Get();
  // The list may be unset or too short for `slot`; both count as not being there.
  if (specials.Kind() != VALUE_ARRAY || specials.Length() <= slot) return false;
  return f.Of(map, mu_dest_current).Get() == specials[slot];
}

}  // namespace sound_effects

QXL_SCRIPT(scr_sound_ambience_change_back_to_outside) {
  using namespace sound_effects;
  std::string env;
  if (Exists(f, "obj_road_controller")) env = Text(f.Of(Obj(f, "obj_road_controller"), mu_road_env).Get());
  const bool night = Flag(Game_CallByName(f, mucall_scr_is_night));
  // Later choices overwrite earlier ones: environment, festival, character creation, then the
  // special destinations. A festival during character creation, for example, still gives
  // country_day.
  std::string name = OutdoorName(env, night);
  const bool creation = Exists(f, "obj_character_creation");
  if (Exists(f, "obj_festival_controller")) name = "festival_pre";
  if (creation) name = "country_day";
  if (AtSpecial(f, 5)) name = "mountain_top";
  if (AtSpecial(f, 3)) {
    name = "mountain_top";
    // This script can run again at the same destination, so the loop and the object below are each
    // started only when not already there.
    if (!Playing(f, CValue(137))) Game_CallByName(f, mucall_scr_sfx_play, {CValue(137), CValue(true)});
    if (!Exists(f, "obj_party_hot_tub")) {
      f.Call(mufn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_party_hot_tub")});
    }
  }
  // Done before the switch and whatever its outcome, since scr_sound_ambience_change returns early
  // when the loop is already the right one.
  Crowd(f, mufn_audio_resume_sound);
  const CValue asset = f.Call(qxl_Script_scr_sound_ambience_get_asset, {CValue(name.c_str())});
  f.Call(qxl_Script_scr_sound_ambience_change, {asset});
  // Undoes the "stopped" mode set on going indoors, except during character creation or while
  // NEW_GAME is set.
  if (!creation && !Flag(Global(mu_NEW_GAME))) {
    Game_CallByName(f, mucall_scr_sound_pc_change_mode, {CValue("idle")});
  }
}
QXL_GLOBAL_SCRIPT(scr_sound_ambience_change_back_to_outside) {
  Global(mucall_scr_sound_ambience_change_back_to_outside) =
      CValue::Method(&qxl_Script_scr_sound_ambience_change_back_to_outside, nullptr);
}

QXL_SCRIPT(scr_sound_building_enter_sound) {
  using namespace sound_effects;
  if (!Exists(f, "obj_destination_list")) return;
  const CValue sounds = f.Of(Obj(f, "obj_destination_list"), mu_option_enter_sound).Get();
  const int32_t i = f.Arg(0).Int();
  // The index comes from the caller, so it is checked at both ends. An entry of -1 below means the
  // building has no enter sound.
  if (i < 0 || i >= sounds.Length()) return;
  const CValue sound = sounds[i];
  if (sound == -1) return;
  QXL_WITH(w, f, Controller(f)) { PlayOn(w, mu_ambience_emitter, sound, false, 1); }
}
QXL_GLOBAL_SCRIPT(scr_sound_building_enter_sound) {
  Global(mucall_scr_sound_building_enter_sound) = CValue::Method(&qxl_Script_scr_sound_building_enter_sound, nullptr);
}

// Hands the sound to a new fader and returns at once. The second argument is a number of steps:
// with 30, the gain is at 0.5 after 15 and the sound stops at step 30.
QXL_SCRIPT(scr_sound_fade_out) {
  using namespace sound_effects;
  const CValue fader = f.Call(mufn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_sound_fader")});
  // Creating the instance has already run its Create event, which sets the sound to -1 and the
  // time to 20, so these writes replace the defaults before its first Step.
  f.Of(fader, mu_sound) = f.Arg(0);
  f.Of(fader, mu_fade_time) = f.Arg(1);
}
QXL_GLOBAL_SCRIPT(scr_sound_fade_out) {
  Global(mucall_scr_sound_fade_out) = CValue::Method(&qxl_Script_scr_sound_fade_out, nullptr);
}

QXL_SCRIPT(scr_sound_get_bus_id) {
  using namespace sound_effects;
  // Set first as the answer for a missing controller or an unknown name; a match below replaces
  // it.
  f.Return(CValue(-1));
  if (!Exists(f, "obj_sound_controller")) return;
  const CValue controller = Controller(f);
  const int32_t buses = f.Of(controller, mu_audio_buses).Int();
  const CValue names = f.Of(controller, mu_audio_bus_name).Get();
  // Bounded by both the bus count and the name list: with 4 buses but 3 names, only 0 to 2 are
  // compared.
  for (int32_t i = 0; i < buses && i < names.Length(); ++i) {
    if (names[i] == f.Arg(0)) {
      f.Return(CValue(i));
      return;
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_sound_get_bus_id) {
  Global(mucall_scr_sound_get_bus_id) = CValue::Method(&qxl_Script_scr_sound_get_bus_id, nullptr);
}
