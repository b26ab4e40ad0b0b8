// The sound controller as its creation leaves it: the bus table and the ids
// looked up by name, the first gain pass and the mixer's handle offsets, the
// emitters on their buses, the silent road-noise loop, the effects in their
// slots with their switches, and the starting values of the mix. One world
// run makes the real controller and gathers the facts a table checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "tests/game/sound/sound_world.h"
#include "tests/support/silenced_object.h"

namespace sound_controller_test {

using namespace sound_world;

QXL_BUILTIN(audio_sound_get_gain);
QXL_BUILTIN(audio_sound_get_pitch);
QXL_BUILTIN(audio_play_sound_on);
QXL_BUILTIN(room_goto);
QXL_BUILTIN(audio_stop_sound);
QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(audio_is_playing);
QXL_VAR(gain);
QXL_VAR(bypass);
QXL_VAR(cutoff);
QXL_VAR(freq);
QXL_VAR(effects);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }
// A level to three decimals, as the audio engine keeps single floats.
std::string R(const CValue& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v.Real());
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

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

// The drive's mix in the game room, one step a row: the engine loop's pitch and gain follow the
// clamped engine speed, the road noise rises against the ambience while driving, the car's
// one-shots play once per crossing; then a low-pass fade in and out, the other cars indoors, and
// the master's level reaching the other buses one step late.
// The car's one-shots, by the step that asked for them.
QXL_VAR(scr_sound_pc_accelerate);
QXL_VAR(scr_sound_pc_deaccelerate);
std::string g_shots;
int g_step = 0;
QXL_SCRIPT(sound_controller_test_accel) { g_shots += "accel@" + std::to_string(g_step) + " "; }
QXL_SCRIPT(sound_controller_test_decel) { g_shots += "decel@" + std::to_string(g_step) + " "; }

TEST(SoundController, TheMixFollowsTheEngineRunsTheFadesAndPassesTheGains) {
  g_shots.clear();
  SoundWorld w;
  w.frames = 80;
  struct Row {
    int step;
    double rpm;
    const char* mode;
  };
  // rpm before the controller's Step of that step; the facts are read in the End Step.
  const Row rows[] = {{3, 0, "road"}, {4, 7, "road"}, {5, 40, "road"}, {6, 10, "idle"},
                      {7, 3, "road"}, {8, 2, "road"}, {9, 0, "road"}};
  std::map<int, std::string> got;
  CValue controller, road, engine, ambience;
  const auto field = [&](const CScriptFrame& f, const char* name) {
    return f.Call(fn_variable_instance_get, {controller, CValue(name)});
  };
  // The controller steps before the probe (its name sorts first), so what a step is to meet is
  // set in the End Step before it, right after the facts of that step are read.
  const auto prepare = [&](const CScriptFrame& f, int n) {
    if (n == 2) {
      controller = Make(f, "obj_sound_controller");
      road = Make(f, "obj_snd_road");
      f.Call(fn_variable_instance_set, {road, CValue("rpm"), CValue(0)});
      f.Call(fn_variable_instance_set, {road, CValue("mode"), CValue("road")});
      engine = f.Call(fn_audio_play_sound_on, {field(f, "pc_emitter"), CValue(330), CValue(true), CValue(1)});
      ambience = f.Call(fn_audio_play_sound_on, {field(f, "ambience_emitter"), CValue(331), CValue(true), CValue(1)});
      f.Call(fn_variable_instance_set, {controller, CValue("pc_engine_loop"), engine});
      f.Call(fn_variable_instance_set, {controller, CValue("current_ambience"), ambience});
    }
    for (const Row& r : rows) {
      if (r.step != n) continue;
      f.Call(fn_variable_instance_set, {road, CValue("rpm"), CValue(r.rpm)});
      f.Call(fn_variable_instance_set, {road, CValue("mode"), CValue(r.mode)});
    }
    if (n == 10) {
      f.Call(fn_variable_instance_set, {controller, CValue("lp_fade_in"), CValue(true)});
      f.Call(fn_variable_instance_set, {controller, CValue("lp_fade_in_t"), CValue(0)});
    }
    if (n == 40) {
      f.Call(fn_variable_instance_set, {controller, CValue("lp_fade_out"), CValue(true)});
      f.Call(fn_variable_instance_set, {controller, CValue("lp_fade_out_t"), CValue(0)});
    }
    if (n == 70) f.Call(fn_variable_instance_set, {controller, CValue("inside"), CValue(true)});
    if (n == 72) {
      CValue mix = field(f, "audio_bus_mix_volume");
      mix[6] = CValue(0);
      f.Call(fn_variable_instance_set, {controller, CValue("audio_bus_mix_volume"), mix});
    }
  };
  // Each run binds the real one-shots again at its start, so the stand-ins last this run only.
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(fn_room_goto, {CValue(3)});
    if (n == 2) {
      Global(var_scr_sound_pc_accelerate) = CValue::Method(&qxl_Script_sound_controller_test_accel, nullptr);
      Global(var_scr_sound_pc_deaccelerate) = CValue::Method(&qxl_Script_sound_controller_test_decel, nullptr);
      prepare(f, 2);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    g_step = n + 1;
    if (n < 2) return;
    if (n >= 3) {
      const CValue lp = field(f, "music_lp_effect"), oc = field(f, "oc_lp_effect");
      const CValue buses = field(f, "audio_bus"), volume = field(f, "audio_bus_volume");
      got[n] = R(f.Call(fn_audio_sound_get_pitch, {engine})) + " " + R(f.Call(fn_audio_sound_get_gain, {engine})) +
               " road " + R(f.Call(fn_audio_sound_get_gain, {field(f, "road_loop")})) + " amb " +
               R(f.Call(fn_audio_sound_get_gain, {ambience})) + " " + S(f, field(f, "accel_mode")) + " lp " +
               R(Var(lp, var_cutoff).Get()) + (Var(lp, var_bypass).Get().Bool() ? " off" : " on") + " music " +
               R(volume[4]) + " oc " + R(volume[3]) + (Var(oc, var_bypass).Get().Bool() ? " off" : " on") + " gains " +
               R(Var(buses[5], var_gain).Get()) + "/" + R(Var(buses[6], var_gain).Get());
    }
    prepare(f, n + 1);
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::map<int, std::string> want = {
      {3, "0.9 0.9 road 0 amb 1 slow lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      {4, "1.005 1.005 road 1 amb 0 fast lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      {5, "1.125 1.125 road 1 amb 0 fast lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      // Not driving: the road noise is silent whatever the engine does.
      {6, "1.05 1.05 road 0 amb 1 fast lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      {7, "0.945 0.945 road 0.429 amb 0.571 fast lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      {8, "0.93 0.93 road 0.286 amb 0.714 slow lp 5000 on music 1 oc 1 off gains 1.3/1.3"},
      {39, "0.9 0.9 road 0 amb 1 slow lp 250 on music 0.8 oc 1 off gains 1.3/1.3"},
      {69, "0.9 0.9 road 0 amb 1 slow lp 5000 off music 1 oc 1 off gains 1.3/1.3"},
      {70, "0.9 0.9 road 0 amb 1 slow lp 5000 off music 1 oc 0.95 on gains 1.3/1.3"},
      // The master at 0: its own gain at once, the others a step later.
      {72, "0.9 0.9 road 0 amb 1 slow lp 5000 off music 1 oc 0.864 on gains 1.3/0"},
      {73, "0.9 0.9 road 0 amb 1 slow lp 5000 off music 1 oc 0.828 on gains 0/0"},
  };
  for (const auto& [step, line] : want) EXPECT_EQ(got[step], line) << "step " << step;
  // One accelerate on the way up (step 4), one decelerate on the way down (step 8).
  EXPECT_EQ(g_shots, "accel@4 decel@8 ");
}

}  // namespace sound_controller_test

namespace sound_controller_test {

// The gain pass outside the game room: a settings column of 0 silences its bus and 1 restores it, and a
// volume below 0 gives a gain of 0, never a negative one.
TEST(SoundController, TheGainPassAppliesTheSettingsColumnInEveryRoomAndNeverGoesNegative) {
  SoundWorld w;
  w.frames = 6;
  CValue controller;
  std::string gains;
  const auto column = [&](const CScriptFrame& f, const char* name, int bus, double value) {
    CValue values = f.Call(fn_variable_instance_get, {controller, CValue(name)});
    values[bus] = CValue(value);
    f.Call(fn_variable_instance_set, {controller, CValue(name), values});
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) controller = Make(f, "obj_sound_controller");
    if (n >= 2) {
      const CValue buses = f.Call(fn_variable_instance_get, {controller, CValue("audio_bus")});
      gains += R(Var(buses[5], var_gain).Get()) + " ";
    }
    // What the next step meets (the controller steps before the probe's End Step).
    if (n == 2) column(f, "audio_bus_settings_volume", 5, 0);
    if (n == 3) column(f, "audio_bus_settings_volume", 5, 1);
    if (n == 4) column(f, "audio_bus_volume", 5, -2);
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  EXPECT_EQ(gains, "1.3 0 1.3 0 0 ");
}

}  // namespace sound_controller_test

namespace sound_controller_test {

// The rest of the drive's mix over one run: no one-shot while character creation is on screen; the high-pass
// fade in (500 to 2500 Hz, music at 0.8) and out (bypassed at 500 Hz, music at 1); a low-pass fade flagged in
// another room waits, frozen, until the game room runs again; entering the game room keeps a playing road loop
// and restarts a stopped one; the other cars' bus holds still while the day-change vignette is on screen.
TEST(SoundController, CreationHoldsTheOneShotsFadesWaitOutsideTheGameRoomAndTheRoadLoopRestarts) {
  g_shots.clear();
  SoundWorld w;
  w.frames = 80;
  CValue controller, road, creation, vignette;
  std::map<int, std::string> got;
  std::vector<std::string> loops;
  const auto field = [&](const CScriptFrame& f, const char* name) {
    return f.Call(fn_variable_instance_get, {controller, CValue(name)});
  };
  const auto set = [&](const CScriptFrame& f, const CValue& i, const char* name, const CValue& v) {
    f.Call(fn_variable_instance_set, {i, CValue(name), v});
  };
  // What step n + 1 meets, set in the End Step of step n (the controller steps before the probe).
  const auto prepare = [&](const CScriptFrame& f, int n) {
    if (n == 4) set(f, road, "rpm", CValue(10));
    if (n == 5) f.Call(fn_instance_destroy, {creation});
    if (n == 6) {
      set(f, controller, "hp_fade_in", CValue(true));
      set(f, controller, "hp_fade_in_t", CValue(0));
    }
    if (n == 36) {
      set(f, controller, "hp_fade_out", CValue(true));
      set(f, controller, "hp_fade_out_t", CValue(0));
    }
    if (n == 66) f.Call(fn_room_goto, {CValue(1)});
    if (n == 67) {
      set(f, controller, "lp_fade_in", CValue(true));
      set(f, controller, "lp_fade_in_t", CValue(0));
    }
    if (n == 70 || n == 74) f.Call(fn_room_goto, {CValue(3)});
    if (n == 72) {
      f.Call(fn_audio_stop_sound, {field(f, "road_loop")});
      f.Call(fn_room_goto, {CValue(1)});
    }
    if (n == 76) {
      vignette = Make(f, "obj_snd_vignette");
      set(f, vignette, "persistent", CValue(true));
      set(f, controller, "inside", CValue(true));
    }
    if (n == 78) f.Call(fn_instance_destroy, {vignette});
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(fn_room_goto, {CValue(3)});
    if (n != 2) return;
    Global(var_scr_sound_pc_accelerate) = CValue::Method(&qxl_Script_sound_controller_test_accel, nullptr);
    Global(var_scr_sound_pc_deaccelerate) = CValue::Method(&qxl_Script_sound_controller_test_decel, nullptr);
    controller = Make(f, "obj_sound_controller");
    road = Make(f, "obj_snd_road");
    // Only its presence counts here: the real screen would start a run.
    TestSupport_SilenceObject("obj_character_creation");
    creation = Make(f, "obj_character_creation");
    for (const CValue& i : {controller, road, creation}) set(f, i, "persistent", CValue(true));
    set(f, road, "rpm", CValue(0));
    set(f, road, "mode", CValue("road"));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    g_step = n + 1;
    if (n < 3) return;
    const CValue hp = field(f, "music_hp_effect");
    got[n] = S(f, field(f, "accel_mode")) + " hp " + R(Var(hp, var_cutoff).Get()) +
             (Var(hp, var_bypass).Get().Bool() ? " off" : " on") + " music " + R(field(f, "audio_bus_volume")[4]) +
             " lp_t " + S(f, field(f, "lp_fade_in_t")) + " oc " + R(field(f, "audio_bus_volume")[3]);
    const CValue loop = field(f, "road_loop");
    const std::string line = S(f, loop) + (f.Call(fn_audio_is_playing, {loop}).Bool() ? " playing" : " stopped");
    if (loops.empty() || loops.back() != line) loops.push_back(line);
    prepare(f, n);
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::map<int, std::string> want = {
      // Engine speed 10 while character creation shows: the state holds; once it is gone, the one-shot plays.
      {5, "slow hp 2500 off music 1 lp_t 0 oc 1"},
      {6, "fast hp 2500 off music 1 lp_t 0 oc 1"},
      {7, "fast hp 505.478 on music 0.999 lp_t 0 oc 1"},
      {36, "fast hp 2500 on music 0.8 lp_t 0 oc 1"},
      {66, "fast hp 500 off music 1 lp_t 0 oc 1"},
      // Flagged in room 1 (step 68 on): frozen until the game room runs again in step 71.
      {70, "fast hp 500 off music 1 lp_t 0 oc 1"},
      {71, "fast hp 500 off music 0.999 lp_t 1 oc 1"},
      // The vignette holds the other cars' bus (steps 77, 78); indoors it then moves a tenth of the way.
      {78, "fast hp 500 off music 0.981 lp_t 6 oc 1"},
      {79, "fast hp 500 off music 0.974 lp_t 7 oc 0.95"},
  };
  for (const auto& [step, line] : want) EXPECT_EQ(got[step], line) << "step " << step;
  EXPECT_EQ(g_shots, "accel@6 ");
  // The loop kept through the first return to the game room, stopped in step 73, restarted on entering it again.
  ASSERT_EQ(loops.size(), 3u) << loops.size();
  EXPECT_NE(loops[0], loops[2]);
  EXPECT_EQ(loops[2].substr(loops[2].size() - 8), " playing");
}

}  // namespace sound_controller_test
