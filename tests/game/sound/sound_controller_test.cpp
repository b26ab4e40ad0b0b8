// The sound controller as its creation leaves it: the bus table and the ids
// looked up by name, the first gain pass and the mixer's handle offsets, the
// emitters on their buses, the silent road-noise loop, the effects in their
// slots with their switches, and the starting values of the mix. One world
// run makes the real controller and gathers the facts a table checks.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "tests/game/sound/sound_world.h"

namespace sound_controller_test {

using namespace sound_world;

QXL_BUILTIN(audio_sound_get_gain);
QXL_VAR(gain);
QXL_VAR(bypass);
QXL_VAR(cutoff);
QXL_VAR(freq);
QXL_VAR(effects);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }

TEST(SoundController, CreateBuildsBusesEmittersEffectsAndTheSilentRoadLoop) {
  SoundWorld w;
  std::map<std::string, std::string> facts;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue c = Make(f, "obj_sound_controller");
    const auto field = [&](const char* name) { return f.Call(fn_variable_instance_get, {c, CValue(name)}); };
    std::string ids, gains, handles;
    for (const char* bus : {"ambience", "weather", "pc", "oc", "music", "sfx", "master", "radio"}) {
      ids += S(f, Call(f, "scr_sound_get_bus_id", {CValue(bus)})) + " ";
    }
    for (int i = 0; i < 7; ++i) {
      gains += S(f, Var(field("audio_bus")[i].Get(), var_gain).Get()) + " ";
      handles += S(f, field("audio_bus_slider_x")[i].Get()) + " ";
    }
    facts["ids"] = ids;
    facts["gains"] = gains;
    facts["handles"] = handles;
    facts["named ids"] = S(f, field("ambience_bus_id")) + " " + S(f, field("weather_bus_id")) + " " +
                         S(f, field("pc_bus_id")) + " " + S(f, field("oc_bus_id")) + " " + S(f, field("music_bus_id")) +
                         " " + S(f, field("sfx_bus_id"));
    const CValue road = field("road_loop");
    facts["road loop"] =
        S(f, f.Call(fn_audio_is_playing, {road})) + " at " + S(f, f.Call(fn_audio_sound_get_gain, {road}));
    facts["ambience"] = S(f, field("current_ambience")) + " " + S(f, field("current_ambience_asset")) + " " +
                        S(f, field("current_weather_ambience")) + " " + S(f, field("current_weather_ambience_asset"));
    const auto effect = [&](const char* name, const CVariableBinding& value) {
      const CValue e = field(name);
      return S(f, Var(e, value).Get()) + (Var(e, var_bypass).Get().Bool() ? " off" : " on");
    };
    facts["music lp"] = effect("music_lp_effect", var_cutoff);
    facts["music hp"] = effect("music_hp_effect", var_cutoff);
    facts["music bb"] = effect("music_bb_effect", var_freq);
    facts["weather lp"] = effect("weather_lp_effect", var_cutoff);
    facts["oc lp"] = effect("oc_lp_effect", var_cutoff);
    // The effects sit in their buses' slots: the music bus holds three, in order.
    const CValue music = Var(field("audio_bus")[4].Get(), var_effects).Get();
    facts["music slots"] = std::to_string(music[0] == field("music_lp_effect")) +
                           std::to_string(music[1] == field("music_hp_effect")) +
                           std::to_string(music[2] == field("music_bb_effect"));
    facts["oc slot"] = std::to_string(Var(field("audio_bus")[3].Get(), var_effects).Get()[0] == field("oc_lp_effect"));
    facts["car"] = S(f, field("pc_engine_mode")) + " " + S(f, field("pc_engine_loop")) + " " +
                   S(f, field("accel_mode")) + " " + S(f, field("rpm_fast")) + "/" + S(f, field("rpm_slow"));
    facts["pc mix"] = S(f, field("audio_bus_pc_standard")) + "/" + S(f, field("audio_bus_pc_boosted"));
    facts["fades"] = S(f, field("lp_cutoff_in")) + " " + S(f, field("lp_cutoff_out")) + " " + S(f, field("lp_gain")) +
                     " " + S(f, field("hp_cutoff_in")) + " " + S(f, field("hp_cutoff_out")) + " " +
                     S(f, field("lp_fade_in_time")) + " " + S(f, field("hp_fade_out_time"));
    facts["mixer"] = S(f, field("mixer_active")) + " " + S(f, field("volume_slider_handle_sprite_w")) + "x" +
                     S(f, field("volume_slider_handle_sprite_h")) + " " + S(f, field("handle_holding"));
    facts["depth"] = S(f, f.Call(fn_variable_instance_get, {c, CValue("depth")}));
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::map<std::string, std::string> want = {
      {"ids", "0 1 2 3 4 5 6 -1 "},
      {"named ids", "0 1 2 3 4 5"},
      // The master's 1.3 reaches the others only from the first Step; its handle shows its own level.
      {"gains", "1 1 1.5 0.6 1 1 1.3 "},
      {"handles", "64 64 96 38.4 64 64 83.2 "},
      {"road loop", "1 at 0"},
      {"ambience", "-1 96 -1 587"},
      {"music lp", "5000 on"},
      {"music hp", "2500 off"},
      {"music bb", "100 off"},
      {"weather lp", "700 off"},
      {"oc lp", "500 on"},
      {"music slots", "111"},
      {"oc slot", "1"},
      {"car", "stopped -1 slow 7/2"},
      {"pc mix", "1.5/3"},
      {"fades", "250 5000 0.8 2500 500 30 30"},
      {"mixer", "false 8x8 -1"},
      {"depth", "-998"},
  };
  for (const auto& [key, value] : want) EXPECT_EQ(facts[key], value) << key;
}

}  // namespace sound_controller_test
