// The sound doorway and the car's sounds, against the controller's emitters:
// effects and their overlap, the ambience switch and its inside/outside
// effects, the outdoor choice, the party, weather fades, bus lookups, the
// engine-mode machine, tyre loops and install sounds. One world run; each
// case gathers facts that a table checks afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsNames.h"
#include "tests/game/sound/sound_world.h"

namespace sound_doorway_test {

using namespace sound_world;

// QXL_BUILTIN(x) gives the handle fn_x that f.Call takes, and QXL_VAR(x) gives var_x for Global.
// The other fn_ names used below, such as fn_instance_number and fn_variable_instance_set, come in
// through the includes.
QXL_BUILTIN(audio_sound_get_asset);
QXL_BUILTIN(audio_stop_sound);
QXL_BUILTIN(audio_is_playing);
QXL_BUILTIN(variable_instance_get);

QXL_VAR(NEW_GAME);
QXL_VAR(CURRENT_CAR);

// Findings are kept as text under a label while the hooks run, and compared once the run is over.
// Adding the same label twice keeps the later value.
struct Facts {
  std::map<std::string, std::string> at;
  void Add(const std::string& k, const std::string& v) { at[k] = v; }
  // A label that was not gathered yields a marker with its name, so it can't pass for an empty
  // value and the failure shows which step was not reached.
  std::string Of(const std::string& k) const {
    auto it = at.find(k);
    return it == at.end() ? "<missing " + k + ">" : it->second;
  }
};

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }

// The audio lines logged since `from` that start with `prefix`, joined.
std::string Since(const SoundWorld& w, size_t from, const std::string& prefix) {
  std::string out;
  // `from` is the log's size taken before the call under test. When nothing was logged since, the
  // loop doesn't run and the result is an empty string.
  for (size_t i = from; i < w.audio.size(); ++i) {
    // The prefix is cut off as well as matched, so a caller includes the trailing space: with
    // "audio_play_sound_on " the line "audio_play_sound_on ambience 320 1" becomes "ambience 320
    // 1". Adding the bus to the prefix leaves just "320 1".
    if (w.audio[i].compare(0, prefix.size(), prefix) == 0)
      out += (out.empty() ? "" : "; ") + w.audio[i].substr(prefix.size());
  }
  return out;
}

int Faders(const CScriptFrame& f) { return f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_sound_fader")}).Int(); }
// Takes the fader at the last index as the newest, so it has to be called right after the step
// that made one, and needs at least one fader alive.
CValue LastFader(const CScriptFrame& f) {
  const CValue o = Game_ObjectIndex(f, "obj_sound_fader");
  const int n = f.Call(fn_instance_number, {o}).Int();
  return f.Call(fn_instance_find, {o, CValue(n - 1)});
}

// Two hooks in step 1 share one controller. The `before` hook covers effects, ambience, party and
// weather, and the `after` hook goes on with the engine, tyres and install sounds. State carries
// over from block to block, so moving a block can change what later ones find.
TEST(SoundDoorway, EffectsAmbienceWeatherEngineAndTyres) {
  SoundWorld w;
  Facts facts;
  // Captured by reference, so flipping it between two calls changes the hour the scripts see from
  // then on.
  bool night = false;
  w.answers["scr_is_night"] = [&](const CScriptFrame&) { return CValue(night); };
  // Replaces the random pick with one fixed asset per tag, so the expected lines can name it: 328
  // for acceleration, 329 for deceleration, 330 for a start, and 331 for other tags, which here is
  // the stop sound.
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame& f) {
    const std::string tag = Text(f, f.Arg(0));
    return CValue(tag == "sfx_v_accel" ? 328 : tag == "sfx_v_deaccel" ? 329 : tag == "sfx_v_start" ? 330 : 331);
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // Has to come before MakeController: it records that playing an effect with no controller
    // returns undefined.
    facts.Add("no controller", S(f, Call(f, "scr_sfx_play", {CValue(332)})));
    const CValue c = MakeController(f);
    // The row order matters to the checks below: forest_day is expected to have id 2, its place
    // counted from 0, and the fallbacks expect the first row. The flag is true on the two
    // interiors, garage and shop.
    MakeAmbience(f, {{"small_town_day", 320, false},
                     {"small_town_night", 333, false},
                     {"forest_day", 321, false},
                     {"forest_night", 334, false},
                     {"mountain_top", 324, false},
                     {"garage", 322, true},
                     {"shop", 323, true}});
    // Effects: a retrigger restarts, an overlap stacks.
    Call(f, "scr_sfx_play", {CValue(332)});
    Call(f, "scr_sfx_play", {CValue(332)});
    facts.Add("sfx no overlap", std::to_string(Playing(f, "sfx", 332)));
    // The third argument turns overlap on, so two calls leave two instances of 330 playing, where
    // 332 without it leaves one.
    Call(f, "scr_sfx_play", {CValue(330), CValue(false), CValue(true)});
    Call(f, "scr_sfx_play", {CValue(330), CValue(false), CValue(true)});
    facts.Add("sfx overlap", std::to_string(Playing(f, "sfx", 330)));
    for (const char* bus : {"master", "pc", "ambience", "nope"}) {
      facts.Add(std::string("bus ") + bus, S(f, Call(f, "scr_sound_get_bus_id", {CValue(bus)})));
    }
    // Failed lookups fall back to the first row rather than to an error value: an unknown name
    // gives asset 320 and an unknown asset gives id 0. The bus lookup above differs, giving -1 for
    // "nope".
    facts.Add("asset of unknown name", S(f, Call(f, "scr_sound_ambience_get_asset", {CValue("nowhere")})));
    facts.Add("id of unknown asset", S(f, Call(f, "scr_sound_ambience_asset_get_id", {CValue(999)})));
    facts.Add("id of forest_day", S(f, Call(f, "scr_sound_ambience_get_id", {CValue("forest_day")})));
    // The ambience switch.
    size_t from = w.audio.size();
    Call(f, "scr_sound_ambience_change", {CValue(320)});
    const std::string first = Since(w, from, "audio_play_sound_on ");
    const std::string gains = Since(w, from, "audio_sound_gain ");
    const std::string seek = Since(w, from, "audio_sound_set_track_position ");
    facts.Add("ambience start", first);
    const CValue loop = Get(f, "obj_sound_controller", "current_ambience");
    // The log lines begin with the sound's handle, which can't be written in the table, so the
    // expected text is built from the handle the controller now holds. On a mismatch the raw lines
    // are stored instead, and the failure prints them.
    facts.Add("ambience gains", gains == S(f, loop) + " 0 0; " + S(f, loop) + " 1 500" ? "0 then 1 over 500" : gains);
    // The line holds the handle, a space and the position, so the number starts after the first
    // space. No single value is required: 2 passes, while 2.5 or 4 does not.
    const double second = std::stod(seek.substr(seek.find(' ') + 1));
    facts.Add("ambience seek whole second in 0..3", second >= 0 && second <= 3 && second == int(second) ? "yes" : seek);
    from = w.audio.size();
    Call(f, "scr_sound_ambience_change", {CValue(320)});
    // Counts whatever the log gained, not just plays, so asking again for the ambience already
    // playing must not touch its gain or position either.
    facts.Add("same asset playing", std::to_string(w.audio.size() - from));
    // With the loop stopped but the asset still recorded as current, the same request has to start
    // it again: being current is not enough, it must also be playing.
    f.Call(fn_audio_stop_sound, {loop});
    from = w.audio.size();
    Call(f, "scr_sound_ambience_change", {CValue(320)});
    facts.Add("same asset stopped", Since(w, from, "audio_play_sound_on "));
    // One instance on the bus after three requests for 320 shows that the restart replaced the
    // stopped loop and stacked nothing.
    facts.Add("ambience instances", std::to_string(Playing(f, "ambience")));
    // Outdoors to an interior, then interior to interior.
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("idle"));
    // 322 is the garage, flagged as an interior. Coming from outdoors, the switch sets `inside`,
    // takes the engine from idle to stopped and asks for the low-pass fade in.
    Call(f, "scr_sound_ambience_change", {CValue(322)});
    facts.Add("in: inside/mode/lp", S(f, Get(f, "obj_sound_controller", "inside")) + " " +
                                        S(f, Get(f, "obj_sound_controller", "pc_engine_mode")) + " " +
                                        S(f, Get(f, "obj_sound_controller", "lp_fade_in")));
    // Both marks of entering are undone first, so a switch that applied them again would show.
    // From garage to shop they must stay as set here: "true idle false".
    Set(f, "obj_sound_controller", "lp_fade_in", CValue(false));
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("idle"));
    Call(f, "scr_sound_ambience_change", {CValue(323)});
    facts.Add("in to in: inside/mode/lp", S(f, Get(f, "obj_sound_controller", "inside")) + " " +
                                              S(f, Get(f, "obj_sound_controller", "pc_engine_mode")) + " " +
                                              S(f, Get(f, "obj_sound_controller", "lp_fade_in")));
    // Back outside: the environment and the hour choose; the engine idles.
    const CValue road = Make(f, "obj_snd_road");
    // A mountain road at night is expected to choose 334, the forest_night row.
    f.Call(fn_variable_instance_set, {road, CValue("road_env"), CValue("mountain")});
    night = true;
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("stopped"));
    Call(f, "scr_sound_ambience_change_back_to_outside");
    facts.Add("out: asset/inside/lp/mode", S(f, Get(f, "obj_sound_controller", "current_ambience_asset")) + " " +
                                               S(f, Get(f, "obj_sound_controller", "inside")) + " " +
                                               S(f, Get(f, "obj_sound_controller", "lp_fade_out")) + " " +
                                               S(f, Get(f, "obj_sound_controller", "pc_engine_mode")));
    f.Call(fn_variable_instance_set, {road, CValue("road_env"), CValue("swamp")});
    night = false;
    // With a new game flagged, going back outside leaves the engine stopped, where the call above
    // set it to idle. The unknown "swamp" by day falls back to 320, small_town_day.
    Global(var_NEW_GAME) = CValue(true);
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("stopped"));
    Call(f, "scr_sound_ambience_change_back_to_outside");
    // Reset before the party and engine checks, which are meant to run outside a new game.
    Global(var_NEW_GAME) = CValue(false);
    facts.Add("unknown env by day, new game: asset/mode",
              S(f, Get(f, "obj_sound_controller", "current_ambience_asset")) + " " +
                  S(f, Get(f, "obj_sound_controller", "pc_engine_mode")));
    // The party: the mountain top's ambience, its loop and one hot tub, however often.
    const CValue map = Make(f, "obj_snd_map");
    // The five values differ, so the current destination 13 matches just the fourth entry, the one
    // that brings the party. Going outside twice must still leave one loop of 137 and one hot tub.
    f.Call(fn_variable_instance_set,
           {map, CValue("special_dest"), ArrayOf(f, {CValue(10), CValue(11), CValue(12), CValue(13), CValue(14)})});
    f.Call(fn_variable_instance_set, {map, CValue("dest_current"), CValue(13)});
    Call(f, "scr_sound_ambience_change_back_to_outside");
    Call(f, "scr_sound_ambience_change_back_to_outside");
    facts.Add("party: asset/loops/tubs",
              S(f, Get(f, "obj_sound_controller", "current_ambience_asset")) + " " +
                  std::to_string(Playing(f, "sfx", 137)) + " " +
                  S(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_party_hot_tub")})));
    // Removed so the special destination holds just for the two calls above.
    f.Call(fn_instance_destroy, {map});
    // Weather: a new loop fades in; -1 fades the loop out over 30 steps and starts nothing.
    from = w.audio.size();
    Call(f, "scr_sound_weather_ambience_change", {CValue(325)});
    facts.Add("weather start", Since(w, from, "audio_play_sound_on "));
    const CValue rain = Get(f, "obj_sound_controller", "current_weather_ambience");
    from = w.audio.size();
    // Earlier sound changes may have left faders alive, so the check uses the difference and not
    // the total.
    const int before = Faders(f);
    Call(f, "scr_sound_weather_ambience_change", {CValue(-1)});
    const CValue fader = LastFader(f);
    // Stopping the weather must log no play and add one fader. That fader has to hold the handle
    // read before the call, since it is the old loop that fades out, over 30 steps.
    facts.Add("weather off: plays/faders/sound/time",
              std::to_string(
                  Count(std::vector<std::string>(w.audio.begin() + long(from), w.audio.end()), "audio_play_sound_on")) +
                  " +" + std::to_string(Faders(f) - before) + " " +
                  (S(f, f.Call(fn_variable_instance_get, {fader, CValue("sound")})) == S(f, rain) ? "rain" : "?") +
                  " " + S(f, f.Call(fn_variable_instance_get, {fader, CValue("fade_time")})));
    (void)c;
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // The engine modes: every transition from a fresh controller state.
    const CValue cars = Make(f, "obj_snd_car_list");
    // Each field is stored as a one-element array, as the scripts index these lists by car.
    // CURRENT_CAR is therefore set to 0, the one index that exists.
    const std::pair<const char*, CValue> fields[] = {
        {"car_accel_tag", CValue("sfx_v_accel")}, {"car_deaccel_tag", CValue("sfx_v_deaccel")},
        {"car_start_tag", CValue("sfx_v_start")}, {"car_stop_tag", CValue("sfx_v_stop")},
        {"car_engine_idle_loop", CValue(326)},    {"car_engine_drive_loop", CValue(327)}};
    for (const auto& [name, value] : fields) {
      f.Call(fn_variable_instance_set, {cars, CValue(name), ArrayOf(f, {value})});
    }
    Global(var_CURRENT_CAR) = CValue(0);
    const char* modes[][2] = {{"stopped", "idle"},    {"stopped", "driving"}, {"idle", "driving"},
                              {"driving", "idle"},    {"idle", "idle"},       {"driving", "driving"},
                              {"driving", "stopped"}, {"stopped", "stopped"}};
    for (const auto& m : modes) {
      // The mode is forced and both handles are set to -1, so no row depends on the sounds the row
      // before it started. The rows that start a loop still expect one new fader, even with no old
      // loop to hold.
      Set(f, "obj_sound_controller", "pc_engine_mode", CValue(m[0]));
      Set(f, "obj_sound_controller", "pc_engine_loop", CValue(-1));
      Set(f, "obj_sound_controller", "pc_stop_sound", CValue(-1));
      const int faders = Faders(f);
      const size_t from = w.audio.size();
      Call(f, "scr_sound_pc_change_mode", {CValue(m[1])});
      std::string gains = Since(w, from, "audio_sound_gain ");
      // Handles differ run to run: keep the gains and times.
      std::string kept;
      // Walks the joined lines, dropping each handle: "41 0 0; 41 1 1000" becomes "0 0,1 1000".
      // The next entry starts two characters after the semicolon. The last entry has no semicolon,
      // so `at` becomes npos and the loop ends; an empty string breaks out at once.
      for (size_t at = 0; at != std::string::npos;) {
        const size_t sp = gains.find(' ', at);
        if (sp == std::string::npos) break;
        const size_t end = gains.find(';', sp);
        kept += (kept.empty() ? "" : ",") + gains.substr(sp + 1, end == std::string::npos ? end : end - sp - 1);
        at = end == std::string::npos ? end : end + 2;
      }
      // Stopped to idle reads "330 0; 326 1": the start sound once, then the idle loop, where the
      // last digit is the loop flag. Parts with nothing to report stay empty, which is why the
      // stopped to stopped row begins with a space and has two spaces after "gains".
      facts.Add(std::string("mode ") + m[0] + ">" + m[1],
                Since(w, from, "audio_play_sound_on pc ") + " | fades " + std::to_string(Faders(f) - faders) +
                    " | gains " + kept + " | now " + S(f, Get(f, "obj_sound_controller", "pc_engine_mode")));
    }
    // Driving to stopped twice: one stop sound.
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("driving"));
    size_t from = w.audio.size();
    // The second call finds the mode already stopped, so 331 must appear once in the log.
    Call(f, "scr_sound_pc_change_mode", {CValue("stopped")});
    Call(f, "scr_sound_pc_change_mode", {CValue("stopped")});
    facts.Add("driving>stopped twice", Since(w, from, "audio_play_sound_on pc "));
    // A start cuts a stop sound still playing.
    Set(f, "obj_sound_controller", "pc_engine_mode", CValue("stopped"));
    // This is the stop sound from the block above, still held by the controller. Its handle has to
    // be read before the call that should cut it.
    const CValue stop = Get(f, "obj_sound_controller", "pc_stop_sound");
    Call(f, "scr_sound_pc_change_mode", {CValue("idle")});
    facts.Add("start cuts stop", f.Call(fn_audio_is_playing, {stop}).Bool() ? "still playing" : "cut");
    // Tyres.
    const int faders = Faders(f);
    from = w.audio.size();
    Call(f, "scr_sound_tire_condition_change", {CValue("mud")});
    // Read before the change to "none", so that the fader's sound can be compared with the loop it
    // is meant to fade.
    const CValue mud = Get(f, "obj_sound_controller", "pc_tire_loop");
    Call(f, "scr_sound_tire_condition_change", {CValue("none")});
    const CValue fader = LastFader(f);
    // The fader count spans both calls, so +1 also shows that starting mud with no tyre loop
    // running adds none.
    facts.Add("tyre mud>none: fade",
              S(f, f.Call(fn_variable_instance_get, {fader, CValue("fade_time")})) + " " +
                  (S(f, f.Call(fn_variable_instance_get, {fader, CValue("sound")})) == S(f, mud) ? "mud" : "?") +
                  " faders+" + std::to_string(Faders(f) - faders));
    Call(f, "scr_sound_tire_condition_change", {CValue("mud")});
    const CValue again = Get(f, "obj_sound_controller", "pc_tire_loop");
    facts.Add("tyre plays", Since(w, from, "audio_play_sound_on pc "));
    // Looks at the log's last line alone, so it holds only if the fade-in is the final audio call
    // of the change, and it has to run before the next tyre change. The handle is part of the
    // prefix, which leaves the gain and the time, "1 4000".
    facts.Add("tyre again fades in over", Since(w, w.audio.size() - 1, "audio_sound_gain " + S(f, again) + " "));
    // An unknown surface still starts a loop, 503, instead of leaving the tyres silent. The asset
    // is read back through the new handle.
    Call(f, "scr_sound_tire_condition_change", {CValue("cobbles")});
    facts.Add("tyre unknown", S(f, f.Call(fn_audio_sound_get_asset, {Get(f, "obj_sound_controller", "pc_tire_loop")})));
    // Install sounds.
    from = w.audio.size();
    // The plays are logged in slot order: back and front share 584, wheels use 585 and roof 580,
    // each unlooped on the sfx bus.
    for (const char* slot : {"back", "front", "wheels", "roof"}) Call(f, "scr_sound_upgrade_install", {CValue(slot)});
    facts.Add("install back/front/wheels/roof", Since(w, from, "audio_play_sound_on sfx "));
  };
  // A run that reports an error ends the test here, so half-gathered facts don't add failures of
  // their own.
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::pair<const char*, const char*> expected[] = {
      {"no controller", "undefined"},
      {"sfx no overlap", "1"},
      {"sfx overlap", "2"},
      {"bus master", "6"},
      {"bus pc", "2"},
      {"bus ambience", "0"},
      {"bus nope", "-1"},
      {"asset of unknown name", "320"},
      {"id of unknown asset", "0"},
      {"id of forest_day", "2"},
      {"ambience start", "ambience 320 1"},
      {"ambience gains", "0 then 1 over 500"},
      {"ambience seek whole second in 0..3", "yes"},
      {"same asset playing", "0"},
      {"same asset stopped", "ambience 320 1"},
      {"ambience instances", "1"},
      {"in: inside/mode/lp", "true stopped true"},
      {"in to in: inside/mode/lp", "true idle false"},
      {"out: asset/inside/lp/mode", "334 false true idle"},
      {"unknown env by day, new game: asset/mode", "320 stopped"},
      {"party: asset/loops/tubs", "324 1 1"},
      {"weather start", "weather 325 1"},
      {"weather off: plays/faders/sound/time", "0 +1 rain 30"},
      {"mode stopped>idle", "330 0; 326 1 | fades 1 | gains 0 0,1 1000 | now idle"},
      {"mode stopped>driving", "330 0; 327 1 | fades 1 | gains 0 0,1 1000 | now driving"},
      {"mode idle>driving", "328 0; 327 1 | fades 1 | gains 0 0,1 1000 | now driving"},
      {"mode driving>idle", "329 0; 326 1 | fades 1 | gains 0 0,1 1000 | now idle"},
      {"mode idle>idle", "326 1 | fades 1 | gains 0 0,1 1000 | now idle"},
      {"mode driving>driving", "327 1 | fades 1 | gains 0 0,1 1000 | now driving"},
      {"mode driving>stopped", "331 0 | fades 0 | gains  | now stopped"},
      {"mode stopped>stopped", " | fades 0 | gains  | now stopped"},
      {"driving>stopped twice", "331 0"},
      {"start cuts stop", "cut"},
      {"tyre mud>none: fade", "120 mud faders+1"},
      {"tyre plays", "502 1; 502 1"},
      {"tyre again fades in over", "1 4000"},
      {"tyre unknown", "ref sound 503"},
      {"install back/front/wheels/roof", "584 0; 584 0; 585 0; 580 0"},
  };
  // The key is printed with each mismatch, and EXPECT lets the remaining rows be checked after a
  // failure.
  for (const auto& [key, value] : expected) EXPECT_EQ(facts.Of(key), value) << key;
}

}  // namespace sound_doorway_test
