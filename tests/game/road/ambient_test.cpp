// The road controller's ambient sub-steps in one 400-frame run of the scene
// world, each behaviour started at its own frame: light and its cross-fades,
// the forest shadows, heat, rain and insects, fog and wear, the scripted cars'
// clearing, the front flag and the place's sounds, the driver and the window.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/draw/DrawKit.h"
#include "tests/game/road/scene_world.h"
#include "tests/game/scenery/atmos/atmos_events.h"

namespace ambient_test {

CValue Road(const CScriptFrame& f) { return road_kit::Obj(f, "obj_road_controller"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
void SetAt(const CScriptFrame& f, const CVariableBinding& b, int i, const CValue& v) { f.Of(Road(f), b)[i] = v; }
// Reads one field of the controller, or one element of it when i is 0 or more. An index past the
// end becomes an undefined value and so NAN, which fails the comparison later instead of stopping
// the run.
double Num(const CScriptFrame& f, const CVariableBinding& b, int i = -1) {
  const CValue v = road_draw::Field(f, road_draw::Find(f, "obj_road_controller", 0), b);
  return road_kit::Num(i < 0 ? v : (i < v.Length() ? v[i] : CValue()), NAN);
}

// The before hook changes fields ahead of a frame's step, the after hook notes the results, and
// the checks come once the run is over. A value noted at frame n therefore already holds that
// frame's step: a ramp started at frame 2 with 60 steps ends at frame 61, not 62.
TEST(RoadAmbient, LightWeatherWearSoundsFlagDriverAndWindow) {
  StatsWorld w;
  SceneLog log;
  w.fakeSounds = true;
  // Energy and night are captured by reference in the answers, so changing them in the before hook
  // alters what the road's scripts are told from that frame on.
  int energy = 5;
  w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(false); };
  log.answers["scr_stat_check"] = [&](const CScriptFrame&) { return CValue(energy); };
  bool night = false;
  log.answers["scr_is_night"] = [&](const CScriptFrame&) { return CValue(night); };
  log.answers["scr_destination_option_get_id"] = [](const CScriptFrame&) { return CValue(-1); };
  // Noted values are keyed "field@frame", as in "heat_t@121"; the calls are kept by frame number.
  std::map<std::string, double> seen;
  std::map<int, std::vector<std::string>> calls;
  auto note = [&](const std::string& k, int n, double v) { seen[k + "@" + std::to_string(n)] = v; };
  w.before = [&](const CScriptFrame& f, int n) {
    // Emptied before each step so that the after hook sees only this frame's lines.
    log.lines.clear();
    log.on = true;
    // Several behaviours start together here because they end up in different fields. Their
    // lengths follow from the frames checked: the ending mask takes 30 steps (2 to 31), the table
    // fade 60 (2 to 61) and the heat ramp 120 (2 to 121).
    if (n == 2) {
      // The grading change itself starts the fade the steps then run.
      Set(f, rd_env_lut_prev, CValue(1671));
      f.Call(qxl_Script_scr_change_env_lut, {CValue(3518)});
      // Only haze layer 3 is started. It is half way after 100 steps, at frame 101, while layer 4
      // stays at 1 and shows that the layers move separately.
      SetAt(f, rd_haze_tweening, 3, CValue(true));
      SetAt(f, rd_haze_tween_t, 3, CValue(0));
      road_kit::Make(f, "obj_ending");
      Set(f, rd_forest_shadows, CValue(true));
      Set(f, rd_forest_shadow_alpha, CValue(0));
      Set(f, rd_weather, CValue("heat"));
      Set(f, rd_clear_controlled_car_timer_active, CValue(true));
    }
    // The shadows have rested at 0.6 since frame 13. Seven steps of 0.05, frames 20 to 26, bring
    // them to 0.95 and the eighth to 1.
    if (n == 20) Set(f, rd_forest_shadows_intense, CValue(true));
    if (n == 30) Set(f, rd_forest_shadows, CValue(false));
    if (n == 35) road_kit::DestroyAll(f, "obj_ending");
    if (n == 40) road_kit::Make(f, "obj_ending");  // a second ending screen: the mask at 1 at once
    if (n == 45) road_kit::DestroyAll(f, "obj_ending");
    if (n == 50) road_kit::Make(f, "obj_camera");
    // Written again ahead of each later step so that the width stays at 360. The ending screen is
    // gone since frame 45, so the 0.5 expected at frame 51 comes from the zoom alone.
    if (n >= 50) road_kit::Write(f, "obj_camera", rd_zoom_w, CValue(360));
    // Also ends the heat: the ramp loses 1 a frame from 120, giving 119 here and 0 at frame 249.
    // The rain gains 0.01 a frame and is full at frame 229.
    if (n == 130) Set(f, rd_weather, CValue("rain"));  // thunder stays off
    if (n == 250) Set(f, rd_weather, CValue("clear"));
    // The insects lose 0.1 a frame: 0.25, 0.15, 0.05, and then 0 at frame 263, where the fade flag
    // drops too.
    if (n == 260) {
      Set(f, rd_insect_alpha, CValue(0.35));
      Set(f, rd_insect_fade, CValue(true));
    }
    // Ten foggy frames, 270 to 279, raise the fog to 0.1, so the first clear one leaves 0.09. The
    // shadow alpha is set to 0.5 so that its drop to 0 in one step can be seen.
    if (n == 270) {
      Set(f, rd_weather, CValue("fog"));
      Set(f, rd_forest_shadow_alpha, CValue(0.5));
    }
    if (n == 280) Set(f, rd_weather, CValue("clear"));
    // Frames 285, 286 and 287 each hold a different mix of weather and road for a single step, so
    // the wear calls of each can be told apart.
    if (n == 285) {
      Set(f, rd_weather, CValue("rain"));
      Set(f, rd_road_type, CValue("rough"));
    }
    if (n == 286) Set(f, rd_road_type, CValue("normal"));
    if (n == 287) Set(f, rd_weather, CValue("clear"));
    // The expected end fits a step of 0.15 a frame: 66 steps from frame 290 reach 9.9, still under
    // 10, and the 67th, at frame 356, reaches 10.05.
    if (n == 290) {  // the bee's scripted animation: one pass of a 10-frame sprite
      Set(f, rd_driver_sprite, CValue(3518));
      Set(f, rd_driver_ii, CValue(0));
      Set(f, rd_driver_iis, CValue(10));
      Set(f, rd_driver_sprite_loops, CValue(0));
      Set(f, rd_driver_sprite_loops_max, CValue(1));
    }
    // The flag by the scroll speed (at a place the speed is the old minus the new position).
    const double positions[] = {2, 7, 14, 3.5};
    if (n >= 300 && n <= 303) {
      Set(f, rd_mode, CValue("destination"));
      Set(f, rc_old_dest_pos, CValue(0));
      // With the old position at 0, the new one is the negated speed, so old minus new gives 2, 7,
      // 14 and 3.5. The flag then adds 0, 0.5, 0.5 (capped) and 0.25, which makes 1.25 in all.
      Set(f, rd_dest_pos, CValue(-positions[n - 300]));
    }
    if (n == 304) {
      Set(f, rd_dest_pos, CValue(0));
      Set(f, rd_world_sounds, CValue(3));
      const double xs[] = {100, -101, 500};
      for (int k = 0; k < 3; ++k) {
        SetAt(f, rd_world_sound, k, CValue(101 + k));
        SetAt(f, rd_world_sound_x, k, CValue(xs[k]));
      }
    }
    // The sounds are there for a single frame, so one gain is logged for each of the three and the
    // exact list at the end holds.
    if (n == 305) {
      Set(f, rd_world_sounds, CValue(0));
      Set(f, rd_mode, CValue("none"));
    }
    if (n == 310) {  // at rest (no road mode): a chunk at exactly -480 stays, the glitter runs on
      // The chunks start at -480, 0 and 480. Only the first lies on the edge value; it is read
      // back one frame later.
      for (int c = 0; c < 3; ++c) f.Of(Road(f), rd_wl_chunk_x)[0][c] = CValue(480 * c - 480);
      Set(f, rd_water_glitter_ii, CValue(0));
      // With 4 frames in the glitter, two steps of 0.15 (frames 310 and 311) make the 0.3
      // expected.
      Set(f, rd_water_glitter_iis, CValue(4));
    }
    // The indices are set just short of a wrap. At 0.05 a step the race light passes its end at
    // once, 5.96 to 6.01 of 6, while the cafe only goes from 1 to 1.05; a frame later it starts at
    // 1.95 of 2 and so wraps by night.
    if (n == 320 || n == 321) {  // the race light at half speed, then the cafe by night
      if (n == 320) road_kit::Make(f, "obj_race_controller");
      night = n == 321;
      Set(f, rd_next_dest_options, CValue(2));
      SetAt(f, rd_next_dest_option, 0, CValue("race_start"));
      SetAt(f, rd_next_dest_option, 1, CValue("cafe_town_country"));
      for (int i = 0; i < 2; ++i) SetAt(f, rd_next_dest_option_type, i, CValue("building"));
      SetAt(f, rd_next_dest_option_sprite, 0, CValue(3581));
      SetAt(f, rd_next_dest_option_ii, 0, CValue(5.96));
      SetAt(f, rd_next_dest_option_iis, 0, CValue(6));
      SetAt(f, rd_next_dest_option_sprite, 1, Game_ObjectIndex(f, "spr_test_thing"));
      SetAt(f, rd_next_dest_option_ii, 1, CValue(n == 320 ? 1.0 : 1.95));
      SetAt(f, rd_next_dest_option_iis, 1, CValue(2));
    }
    // Takes both buildings away again so that they do not run on through the driver and window
    // frames.
    if (n == 322) {
      night = false;
      Set(f, rd_next_dest_options, CValue(0));
    }
    if (n == 360 || n == 365) {  // idle passes ending: sleepy at energy 2; at a place with 5
      energy = n == 360 ? 2 : 5;
      if (n == 365) Set(f, rd_mode, CValue("destination"));
      // The driver is put on the current idle sprite at 9.9 of 10 frames, so the next step ends an
      // idle pass and a new idle is chosen, by the energy and the mode set just above.
      Set(f, rd_driver_sprite, f.Of(Road(f), rd_driver_idle_sprite).Get());
      Set(f, rd_driver_ii, CValue(9.9));
      Set(f, rd_driver_iis, CValue(10));
    }
    if (n == 370) {
      Set(f, rd_mode, CValue("none"));
      Set(f, rd_front_window_tween, CValue(true));
      // Thirty steps from 0, frames 370 to 399, open the window fully: 29/30 is down at frame 398
      // and 1 at frame 399, the last frame checked.
      Set(f, rd_front_window_t, CValue(0));
      Set(f, rd_front_window_start, CValue(0));
      Set(f, rd_front_window_goal, CValue(1));
      Set(f, rd_front_window_mode, CValue("bee"));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    for (const std::string& l : log.lines) {
      // The night and energy questions are left out because no check below looks for them; what
      // stays are the calls that show what a step did.
      if (l.rfind("call ", 0) == 0 && l.find("scr_is_night") == std::string::npos &&
          l.find("scr_stat_check") == std::string::npos) {
        calls[n].push_back(l);
      }
    }
    // Each frame named in the case table must be listed here, or its value is never noted and the
    // case fails with NAN.
    const std::set<int> at = {2,   13,  14,  26,  27,  28,  30,  31,  32,  35,  40,  51,  61,  101, 121,
                              122, 130, 200, 201, 229, 249, 250, 260, 261, 262, 263, 270, 279, 280, 300,
                              301, 302, 303, 310, 311, 320, 321, 355, 356, 360, 365, 398, 399};
    // The calls are gathered above this return on purpose: frames 241 and 285 to 287 are checked
    // for calls but are not in the set.
    if (at.count(n) == 0) return;
    for (const auto* b : {&rd_fg_alpha_mask_alpha, &rd_env_lut_current_strength, &rd_env_lut_prev_strength,
                          &rd_env_lut_prev, &rd_env_lut_transitioning, &rd_forest_shadow_alpha, &rd_heat_t,
                          &rd_overall_rain_alpha, &rd_thunder_t, &rd_insect_alpha, &rd_insect_fade, &rd_fog_alpha,
                          &rd_front_flag_ii, &rd_front_window_down, &rd_front_window_tween, &rd_front_window_goal,
                          &rd_front_window_start, &rd_driver_sprite_loops, &rd_clear_controlled_car_timer_active}) {
      // The key is the binding's own name, so the field texts in the case table must match those
      // names exactly.
      note(b->m_binding.name, n, Num(f, *b));
    }
    for (int i : {3, 4}) {
      note("haze_alpha" + std::to_string(i), n, Num(f, rd_haze_alpha, i));
      note("haze_old_alpha" + std::to_string(i), n, Num(f, rd_haze_old_alpha, i));
    }
    note("chunk0", n, road_kit::Num(f.Of(Road(f), rd_wl_chunk_x).Get()[0][0], NAN));
    note("glitter", n, Num(f, rd_water_glitter_ii));
    note("race_sprite", n, Num(f, rd_next_dest_option_sprite, 0));
    note("cafe_sprite", n, Num(f, rd_next_dest_option_sprite, 1));
    note("cafe_ii", n, Num(f, rd_next_dest_option_ii, 1));
    note("cafe_iis", n, Num(f, rd_next_dest_option_iis, 1));
    note("hw_intensity", n, road_kit::Num(road_draw::SoftRead(f, "obj_world_drawer", rd_hw_intensity), NAN));
    note("thunders", n, road_draw::Count(f, "obj_thunder"));
    note("bees", n, road_draw::Count(f, "obj_bee"));
    // The position is noted only while a bee exists; without one the lookup gives NAN and not a
    // stale or made-up place.
    if (road_draw::Count(f, "obj_bee") > 0)
      note("bee_x", n, road_kit::Num(road_draw::SoftRead(f, "obj_bee", rd_draw_x)));
    // Noted as 1 or 0 so that a text field fits the same table of numbers.
    note("window_bee", n,
         road_kit::IsText(road_draw::Field(f, road_draw::Find(f, "obj_road_controller", 0), rd_front_window_mode),
                          "bee"));
    // The idle picture is compared with the controller's own sleepy and place sprites, so the test
    // does not depend on their numbers.
    const double idle = Num(f, rd_driver_idle_sprite);
    note("idle_sleepy", n, idle == Num(f, rd_driver_idle_sleepy_sprite));
    note("idle_dest", n, idle == Num(f, rd_driver_idle_dest_sprite));
    note("driver_is_idle", n, Num(f, rd_driver_sprite) == idle);
  };
  // The whole run, with both hooks, happens inside this call. It answers with an error text, and a
  // failed run stops here, since the checks below would only repeat the failure.
  ASSERT_EQ(SceneWorld_Run(w, log), "");
  // A value never noted comes back as NAN, which is near no number, so a misspelt field or frame
  // fails its case instead of passing.
  auto at = [&](const std::string& k, int n) {
    auto it = seen.find(k + "@" + std::to_string(n));
    return it == seen.end() ? NAN : it->second;
  };
  // The first text is printed when a case fails; field and frame together make the lookup key.
  struct Case {
    const char* what;
    const char* field;
    int frame;
    double want;
  };
  // clang-format off
  const Case cases[] = {
      {"ending fade: 1/30 on its first frame",       "fg_alpha_mask_alpha", 2, 1.0 / 30},
      {"ending fade: 1 on the thirtieth",            "fg_alpha_mask_alpha", 31, 1},
      {"no ending, no zoom: 0",                      "fg_alpha_mask_alpha", 35, 0},
      {"a second ending: 1 at once",                 "fg_alpha_mask_alpha", 40, 1},
      {"zoom width 360: 0.5",                        "fg_alpha_mask_alpha", 51, 0.5},
      {"LUT fade: 1/60 on its first frame",          "env_lut_current_strength", 2, 1.0 / 60},
      {"LUT fade: 1 on the sixtieth",                "env_lut_current_strength", 61, 1},
      {"LUT fade: the old table at 59/60 first",     "env_lut_prev_strength", 2, 59.0 / 60},
      {"LUT fade: the old table at 0 at the end",    "env_lut_prev_strength", 61, 0},
      {"LUT fade: the new table becomes prev",       "env_lut_prev", 61, 3518},
      {"LUT fade: over",                             "env_lut_transitioning", 61, 0},
      {"haze 3 half way in",                         "haze_alpha3", 101, 0.5},
      {"haze 3's old half way out",                  "haze_old_alpha3", 101, 0.5},
      {"haze 4 idle meanwhile",                      "haze_alpha4", 101, 1},
      {"haze 3 done",                                "haze_old_alpha3", 201, 0},
      {"shadows: 0.05 a frame",                      "forest_shadow_alpha", 2, 0.05},
      {"shadows: 0.6 on the twelfth",                "forest_shadow_alpha", 13, 0.6},
      {"shadows: held at 0.6",                       "forest_shadow_alpha", 14, 0.6},
      {"shadows intense: on up",                     "forest_shadow_alpha", 26, 0.95},
      {"shadows intense: 1",                         "forest_shadow_alpha", 27, 1},
      {"shadows intense: held at 1",                 "forest_shadow_alpha", 28, 1},
      {"shadows off: x 0.9",                         "forest_shadow_alpha", 30, 0.9},
      {"shadows off: x 0.9 again",                   "forest_shadow_alpha", 31, 0.81},
      {"heat ramp full",                             "heat_t", 121, 120},
      {"heat ramp held",                             "heat_t", 122, 120},
      {"heat haze on the drawer",                    "hw_intensity", 121, 0.25},
      {"heat falls after",                           "heat_t", 130, 119},
      {"heat gone",                                  "heat_t", 249, 0},
      {"heat haze gone",                             "hw_intensity", 249, 0},
      {"rain: one hundredth",                        "overall_rain_alpha", 130, 0.01},
      {"rain: 1 after 100 frames",                   "overall_rain_alpha", 229, 1},
      {"rain: 0 on the first dry frame",             "overall_rain_alpha", 250, 0},
      {"no thunder without thunder",                 "thunder_t", 200, 0},
      {"no thunder clap",                            "thunders", 200, 0},
      {"insects 0.35 -> 0.25",                       "insect_alpha", 260, 0.25},
      {"insects -> 0.15",                            "insect_alpha", 261, 0.15},
      {"insects -> 0",                               "insect_alpha", 263, 0},
      {"insects fade over",                          "insect_fade", 263, 0},
      {"fog clears the shadows",                     "forest_shadow_alpha", 270, 0},
      {"fog: 0.01 a frame",                          "fog_alpha", 270, 0.01},
      {"fog to clear: 0.01 a frame down",            "fog_alpha", 280, 0.09},
      {"flag still at 2 px a frame",                 "front_flag_ii", 300, 0},
      {"flag 0.5 from 7",                            "front_flag_ii", 301, 0.5},
      {"flag capped at 0.5",                         "front_flag_ii", 302, 1},
      {"flag 3.5 px: 0.25",                          "front_flag_ii", 303, 1.25},
      {"clearing timer over",                        "clear_controlled_car_timer_active", 249, 0},
      {"a chunk at exactly -480 stays",              "chunk0", 311, -480},
      {"the glitter runs on at rest",                "glitter", 311, 0.3},
      {"the race light ends and turns green",        "race_sprite", 320, 3582},
      {"a building after it at half speed",          "cafe_ii", 320, 1.05},
      {"the cafe by night",                          "cafe_sprite", 321, 1671},
      {"with the night picture's frame count",       "cafe_iis", 321, 4},
      {"bee pass not over at 66 frames",             "bees", 355, 0},
      {"bee pass over at 67 frames",                 "bees", 356, 1},
      {"the bee at the view's middle",               "bee_x", 356, 240},
      {"the window opens for the bee",               "window_bee", 356, 1},
      {"energy 2: the sleepy idle",                  "idle_sleepy", 360, 1},
      {"the driver idles on it",                     "driver_is_idle", 360, 1},
      {"energy 5 at a place: the place's idle",      "idle_dest", 365, 1},
      {"window: 29/30 down",                         "front_window_down", 398, 29.0 / 30},
      {"window: down in 30 frames",                  "front_window_down", 399, 1},
      {"window: movement over",                      "front_window_tween", 399, 0},
      {"window: goal flipped to false",              "front_window_goal", 399, 0},
      {"window: start 1",                            "front_window_start", 399, 1},
      {"window: back to normal",                     "window_bee", 399, 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_NEAR(at(c.field, c.frame), c.want, 1e-9) << c.what;
  // One step before the end the fade is still above 0; the next step would go to -0.05 and is held
  // at 0.
  EXPECT_NEAR(at("insect_alpha", 262), 0.05, 1e-9);
  EXPECT_GT(at("insect_alpha", 262), 0);

  // Wear: rain on a rough road rusts without washing; elsewhere it washes dirt and dust.
  auto has = [&](int n, const std::string& prefix) {
    // Matches by the start of the line, so "call scr_car_wear" covers both inc and dec. A frame
    // without calls gets an empty list and answers false.
    for (const std::string& l : calls[n]) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(285, "call scr_car_wear_inc(0, "));
  EXPECT_TRUE(has(285, "call scr_car_wear_inc(4, "));
  EXPECT_FALSE(has(285, "call scr_car_wear_dec"));
  // The amount is compared as logged text, so 0.0002 has to be written 2e-04 here.
  EXPECT_TRUE(has(286, "call scr_car_wear_dec(0, 2e-04)"));
  EXPECT_TRUE(has(286, "call scr_car_wear_dec(2, 2e-04)"));
  EXPECT_FALSE(has(287, "call scr_car_wear"));
  // The clearing timer drops the scripted cars once, 240 frames after it was armed.
  int clears = 0;
  // Goes through all frames, because a second clearing at any time would be wrong; the check of
  // frame 241 then fixes when the single one comes, the 240th step counted from frame 2.
  for (auto& [n, lines] : calls) {
    for (const std::string& l : lines) clears += l == "call scr_road_controller_clear_cars()" ? 1 : 0;
  }
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(has(241, "call scr_road_controller_clear_cars()"));
  EXPECT_TRUE(has(320, "call scr_race_take_off()"));
  // The bee's animation ends in the idle sprite without a loop limit; the window closes again.
  EXPECT_TRUE(has(356, "call scr_driver_change_sprite("));
  // This counts over the whole run, not one frame: the window is opened once, for the bee.
  EXPECT_EQ(StatsWorld_Calls(w, "scr_car_window_open").size(), 1u);
  EXPECT_TRUE(has(399, "call scr_car_window_close()"));
  // The place's sounds: full gain within 100 px, just under 0.8 at 101, silent at 500.
  std::vector<std::string> gains;
  for (const std::string& a : w.audio) {
    if (a.rfind("audio_sound_gain", 0) == 0) gains.push_back(a);
  }
  // The whole list is compared, so order and number count as well. The gain uses the distance
  // without its sign: -101 gives 1 - 101/500 = 0.798.
  EXPECT_EQ(gains, (std::vector<std::string>{"audio_sound_gain 101 1 0", "audio_sound_gain 102 0.798 0",
                                             "audio_sound_gain 103 0 0"}));
}

}  // namespace ambient_test
