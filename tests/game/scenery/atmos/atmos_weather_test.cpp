// The weathers and what they drive: the weather change, the rain build-up,
// the rain passes, windscreen drops and trails, thunder, mist, leaves and
// gusts, and the water panel's sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/AtmosKit.h"
#include "tests/game/scenery/atmos/atmos_events.h"
#include "tests/game/scenery/atmos/atmos_world.h"

namespace atmos_weather_test {

using Strings = std::vector<std::string>;
using atmos::Asset;
std::string T(const CValue& v) { return AtmosWorld_Text(v); }

QXL_FUNCTION_NAMED(wt_surface_get_width, "surface_get_width");
QXL_FUNCTION_NAMED(wt_surface_get_height, "surface_get_height");
QXL_FUNCTION_NAMED(wt_ds_list_clear, "ds_list_clear");

const std::set<std::string> kRoadCreate = {"scr_rc_calc_money", "scr_hh_get_sprite", "scr_hh_get_portrait"};

CValue Road(const CScriptFrame& f) {
  const CValue road = AtmosWorld_Make(f, "obj_road_controller");
  AtmosWorld_RoadFields(f, road);
  return road;
}

// Puts one space between calls and none at the ends. A call's own text may hold spaces too, so the
// result is good for comparing but not for splitting again.
std::string Joined(const Strings& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
  return out;
}

// Counts the live instances of the object with this name; the name is resolved to its index first.
int Count(const CScriptFrame& f, const char* object) {
  return f.Call(afn_instance_number, {Game_ObjectIndex(f, object)}).Int();
}

TEST(AtmosWeather, EachWeatherSetsItsPiecesAndNoOthers) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  for (const char* n :
       {"scr_ailment_add", "scr_sound_weather_ambience_change", "scr_sfx_play", "scr_pedestrian_set_umbrella",
        "scr_change_env_lut", "scr_env_get_lut", "scr_change_all_haze", "scr_percent_chance", "scr_is_night"}) {
    w.standIns.insert(n);
  }
  // Odd rolls win and even rolls lose. Of the weathers below only rain rolls, once each time, so
  // the first rain gets thunder and the second does not.
  int rolls = 0;
  w.answers["scr_percent_chance"] = [&](const CScriptFrame&, const std::vector<CValue>&) {
    return CValue(++rolls % 2 == 1);
  };
  // An easily spotted number: "clear" must look up the grading for the road's environment and pass
  // this same 77 on to scr_change_env_lut.
  w.answers["scr_env_get_lut"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(77); };
  // The word RAIN in calls is a placeholder for the rain grading asset, whose text is known only
  // once the world runs.
  struct Case {
    const char* weather;
    std::string calls, state;
  };
  // State: weather, thunder, wind, raining, rain_active, rain_spawning, mists.
  const std::vector<Case> cases = {
      {"rain",
       "scr_percent_chance(10) scr_change_env_lut(RAIN) scr_sound_weather_ambience_change(1) "
       "scr_pedestrian_set_umbrella(1) scr_pedestrian_set_umbrella(1) scr_change_all_haze()",
       "rain thunder 1 wind 0.5 raining 1 active 1 spawning 0 mists 0"},
      {"rain",
       "scr_percent_chance(10) scr_change_env_lut(RAIN) scr_sound_weather_ambience_change(1) "
       "scr_pedestrian_set_umbrella(1) scr_pedestrian_set_umbrella(1) scr_change_all_haze()",
       "rain thunder 0 wind 0.5 raining 1 active 1 spawning 0 mists 0"},
      {"fog", "scr_sound_weather_ambience_change(-1) scr_change_all_haze()",
       "fog thunder 0 wind 0.5 raining 0 active 1 spawning 0 mists 1"},
      {"fog", "scr_sound_weather_ambience_change(-1) scr_change_all_haze()",
       "fog thunder 0 wind 0.5 raining 0 active 1 spawning 0 mists 1"},
      {"heat",
       "scr_ailment_add(hot) scr_sound_weather_ambience_change(-1) scr_sfx_play(0, undefined, undefined) "
       "scr_change_all_haze()",
       "heat thunder 0 wind 0.5 raining 0 active 1 spawning 1 mists 0"},
      {"heat",
       "scr_ailment_add(hot) scr_sound_weather_ambience_change(-1) scr_sfx_play(0, undefined, undefined) "
       "scr_change_all_haze()",
       "heat thunder 0 wind 0.5 raining 0 active 1 spawning 1 mists 0"},
      {"clear",
       "scr_env_get_lut(desert) scr_sound_weather_ambience_change(-1) scr_change_env_lut(77) "
       "scr_pedestrian_set_umbrella(0) scr_pedestrian_set_umbrella(0) scr_change_all_haze()",
       "clear thunder 0 wind 0 raining 0 active 1 spawning 0 mists 0"},
      {"snow", "scr_change_all_haze()", "snow thunder 0 wind 0 raining 0 active 1 spawning 0 mists 0"},
  };
  Strings got, sprites;
  std::string noRoad, rainLut;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    rainLut = T(Asset(f, "spr_lut_env_rain"));
    f.Of(road, at_road_env) = CValue("desert");
    // A wind that is not zero makes it visible that "clear" resets it and that the weathers before
    // it do not.
    f.Of(road, at_wind_strength) = CValue(0.5);
    const CValue sky = AtmosWorld_Make(f, "obj_sky");
    const CValue drawer = AtmosWorld_Bare(f, "obj_world_drawer");
    // Two walkers, so a weather that touches umbrellas has to call the script once for each of
    // them.
    const CValue walkers[] = {AtmosWorld_Bare(f, "obj_pedestrian"), AtmosWorld_Bare(f, "obj_pedestrian")};
    for (const Case& c : cases) {
      // The heat comes in the middle of a build-up, which only "clear" stops.
      if (std::string(c.weather) == "heat") f.Of(sky, at_rain_spawning) = CValue(true);
      // Reset before each weather, so any other value afterwards was set by that weather and is
      // not left over from an earlier rain.
      f.Of(sky, at_current_rain_sprite) = CValue(-1);
      w.calls.clear();
      f.Call(qxl_Script_scr_weather_change, {CValue(c.weather)});
      got.push_back(Joined(w.calls) + " | " + T(f.Of(road, at_weather)) + " thunder " + T(f.Of(road, at_thunder)) +
                    " wind " + T(f.Of(road, at_wind_strength)) + " raining " + T(f.Of(drawer, at_raining)) +
                    " active " + T(f.Of(drawer, at_rain_active)) + " spawning " + T(f.Of(sky, at_rain_spawning)) +
                    " mists " + std::to_string(Count(f, "obj_mist")));
      sprites.push_back(T(f.Of(sky, at_current_rain_sprite)));
    }
    // Without a road controller "clear" skips the grading.
    f.Call(afn_instance_destroy, {road, CValue(false)});
    w.calls.clear();
    f.Call(qxl_Script_scr_weather_change, {CValue("clear")});
    noRoad = Joined(w.calls);
    AtmosWorld_Drop(f, drawer);
    for (const CValue& p : walkers) AtmosWorld_Drop(f, p);
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  // The loop below indexes got by case, so the sizes have to match first.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string calls = cases[i].calls;
    // The search starts from the beginning after each replacement, so it ends only because the
    // inserted text does not itself contain RAIN.
    for (size_t at = calls.find("RAIN"); at != std::string::npos; at = calls.find("RAIN"))
      calls.replace(at, 4, rainLut);
    EXPECT_EQ(got[i], calls + " | " + cases[i].state) << i;
  }
  // Rain picks one of the three rain skies; the other weathers leave it.
  EXPECT_TRUE(sprites[0] == "0" || sprites[0] == "1" || sprites[0] == "2") << sprites[0];
  EXPECT_TRUE(sprites[1] == "0" || sprites[1] == "1" || sprites[1] == "2") << sprites[1];
  // Eight cases less the two rains leave six, and each of them must still show the -1 set
  // beforehand.
  EXPECT_EQ(Strings(sprites.begin() + 2, sprites.end()), Strings(6, "-1"));
  EXPECT_EQ(noRoad,
            "scr_sound_weather_ambience_change(-1) scr_pedestrian_set_umbrella(0) "
            "scr_pedestrian_set_umbrella(0) scr_change_all_haze()");
}

TEST(AtmosRain, BuildUpPhasesPassesAndDrops) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  // scr_weather_change is listed so that the spawner's closing call is recorded and not carried
  // out. The real script is still reached below, by calling its function directly.
  w.standIns.insert({"scr_weather_change", "scr_sound_weather_ambience_change", "scr_change_env_lut", "scr_env_get_lut",
                     "scr_change_all_haze", "scr_percent_chance", "scr_pedestrian_set_umbrella", "scr_is_night"});
  w.answers["scr_percent_chance"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(true); };
  Strings got, passes;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue sky = AtmosWorld_Make(f, "obj_sky");
    const CValue drawer = AtmosWorld_Bare(f, "obj_world_drawer");
    f.Of(drawer, at_rain_drop_trail) = f.Call(afn_array_create, {CValue(0)});
    // These start at 0 so that the phase lines show exactly when the spawner changes them.
    for (const CVariableBinding* flag : {&at_rain_active, &at_pre_rain, &at_raining, &at_pre_rain_intensity}) {
      f.Of(drawer, *flag) = CValue(0);
    }
    // The build-up, with a "clear" in its sky change: the sky side stops, the spawner ends in rain.
    const CValue spawner = AtmosWorld_Make(f, "obj_rain_spawner");
    // Starts as the spawner's first mode, so only changes of mode produce a line.
    std::string last = "windy";
    // The spawner destroys itself at the end, so its existence is tested before each step. The
    // limit of 1100 sits just above the expected 1098 and ends the loop if the phases run too
    // long.
    for (int n = 1; n <= 1100 && f.Call(afn_instance_exists, {spawner}).Bool(); ++n) {
      AtmosWorld_Event(f, spawner, &qxl_Object_obj_rain_spawner_Step_0);
      if (n == 100) got.push_back("wind 100 " + T(f.Of(road, at_wind_strength)));
      if (n == 300) {
        // This runs the real script, so it stops the sky's part of the build-up and drops the wind
        // to 0. It leaves no scr_weather_change entry in the recorded calls, where only the
        // spawner's own "rain" is expected.
        f.Call(qxl_Script_scr_weather_change, {CValue("clear")});
        got.push_back("clear at 300: spawning " + T(f.Of(sky, at_rain_spawning)) + " wind " +
                      T(f.Of(road, at_wind_strength)));
      }
      // The mode can be read only while the instance lives, so its disappearance gets a name of
      // its own and is reported like any other change.
      const std::string mode =
          f.Call(afn_instance_exists, {spawner}).Bool() ? T(f.Of(spawner, at_mode)) : std::string("gone");
      if (mode != last) {
        got.push_back(mode + " on " + std::to_string(n) + ": sky " + T(f.Of(sky, at_rain_alpha)) + " active " +
                      T(f.Of(drawer, at_rain_active)) + " pre " + T(f.Of(drawer, at_pre_rain)) + " intensity " +
                      T(f.Of(drawer, at_pre_rain_intensity)));
        last = mode;
      }
    }
    got.push_back(Joined(AtmosWorld_Calls(w, "scr_weather_change")));
    // Two ambience calls are expected: -1 from the "clear" at step 300 and 2 from the build-up
    // itself.
    got.push_back(Joined(AtmosWorld_Calls(w, "scr_sound_weather_ambience_change")));
    // The passes: the first only while rain_draw is set; a lost surface is made again first.
    f.Call(afn_surface_free, {f.Of(road, at_rain_surf)});
    f.Of(road, at_jr_pos2) = CValue(0);
    f.Of(road, at_road_part_speed) = CValue(-4);
    // Chosen close to the end of the wave's travel: the first pass still draws with -0.49, then
    // the wave jumps back to 1.25 and stops moving.
    f.Of(road, at_jr_wave_pos) = CValue(-0.49);
    // Uniform handles are plain numbers in the recorded text, so each is paired with a readable
    // name. The space after the handle keeps a handle such as 1 from matching 12.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [field, name] :
         {std::pair{&rc_jr_uni_scale, "scale"}, std::pair{&rc_jr_uni_pos, "pos"}, std::pair{&rc_jr_uni_pos2, "pos2"},
          std::pair{&rc_jr_uni_wave_pos, "wave_pos"}, std::pair{&rc_jr_uni_night, "night"},
          std::pair{&rc_jr_uni_full_force, "full_force"}}) {
      names.emplace_back("shader_set_uniform_f " + T(f.Of(road, *field)) + " ", std::string("uniform ") + name + " ");
    }
    // Looked up anew for each recorded line, because a surface that is made again may get another
    // id than it had before the pass.
    auto surfaces = [&]() {
      std::vector<std::pair<std::string, std::string>> out;
      for (const auto& [field, name] :
           {std::pair{&at_rain_surf, "rain_surf"}, std::pair{&at_rain_surf_0, "rain_surf_0"},
            std::pair{&at_rain_surf_2, "rain_surf_2"}}) {
        out.emplace_back(" " + T(f.Of(road, *field)), std::string(" ") + name);
      }
      return out;
    };
    // On, off, on: the middle round shows that positions stand still without the first pass, and
    // the last that they go on from where they stopped.
    for (const bool first : {true, false, true}) {
      f.Of(road, at_rain_draw) = CValue(first);
      w.draws.clear();
      w.recording = true;
      // The script works on the instance that runs it, so it is called with the road as self.
      QXL_WITH(r, f, road) { r.Call(qxl_Script_scr_pre_draw_rain); }
      w.recording = false;
      std::string row;
      // Taken by value, since the text is rewritten before it is added to the row.
      for (std::string d : w.draws) {
        if (d.rfind("texture_set_stage", 0) == 0) continue;  // stage handles and textures vary by device
        for (const auto& [from, to] : names) {
          if (d.rfind(from, 0) == 0) d = to + d.substr(from.size());
        }
        if (d.rfind("surface_set_target", 0) == 0 || d.rfind("draw_surface", 0) == 0) {
          for (const auto& [from, to] : surfaces()) {
            const size_t at = d.find(from);
            // The id counts only as a whole word, followed by a space or the end of the text.
            // Otherwise surface 1 would also be found inside 12.
            if (at != std::string::npos && (at + from.size() == d.size() || d[at + from.size()] == ' ')) {
              d.replace(at, from.size(), to);
              break;
            }
          }
        }
        row += (row.empty() ? "" : "; ") + d;
      }
      passes.push_back(row);
      passes.push_back("pos " + T(f.Of(road, at_jr_pos)) + " pos2 " + T(f.Of(road, at_jr_pos2)) + " wave " +
                       T(f.Of(road, at_jr_wave_pos)) + " moving " + T(f.Of(road, at_jr_wave_move)) + " pause " +
                       T(f.Of(road, at_jr_wave_pause_t)));
    }
    // The size is read after the passes, so it describes the surface that was made again in place
    // of the freed one.
    passes.push_back("surface " + T(f.Call(wt_surface_get_width, {f.Of(road, at_rain_surf)})) + "x" +
                     T(f.Call(wt_surface_get_height, {f.Of(road, at_rain_surf)})));
    AtmosWorld_Drop(f, drawer);
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got, (Strings{"wind 100 0.5", "sky_change on 200: sky 1.5421e-05 active 0 pre 0 intensity 0",
                          "clear at 300: spawning 0 wind 0", "drip_drop on 599: sky 1 active 1 pre 1 intensity 0.002",
                          "gone on 1098: sky 1 active 1 pre 0 intensity 0", "scr_weather_change(rain)",
                          "scr_sound_weather_ambience_change(-1) scr_sound_weather_ambience_change(2)"}));
  // The second pass is the same in all rounds except for its position, marked POS. It runs after
  // the first pass has moved things on, so it shows the new values.
  const std::string second =
      "surface_set_target rain_surf_2; draw_clear 0; shader_set 1; uniform scale 1 1; uniform pos POS; "
      "uniform wave_pos 1.25; uniform night 0; uniform full_force 1; draw_surface rain_surf_0 0 0; shader_reset; "
      "surface_reset_target";
  auto withPos = [&](const std::string& pos) { return std::string(second).replace(second.find("POS"), 3, pos); };
  // Three rounds add two entries each and the surface size is the seventh, which the fixed indices
  // below rely on.
  ASSERT_EQ(passes.size(), 7u);
  EXPECT_EQ(passes[0],
            "surface_set_target rain_surf; draw_clear 0; shader_set 1; uniform scale 1 1; uniform pos 0; "
            "uniform pos2 0; uniform wave_pos -0.49; uniform night 0; uniform full_force 0; "
            "draw_surface rain_surf_0 0 0; shader_reset; surface_reset_target; " +
                withPos("-0.01"));
  // The first round drew with position 0 and then moved it to -0.01. The second position moves by
  // a tenth of the road's speed, so -4 gives -0.4, and -0.8 after the other active round.
  EXPECT_EQ(passes[1], "pos -0.01 pos2 -0.4 wave 1.25 moving 0 pause 0");
  // Without the first pass the target is set and reset with nothing drawn into it, and nothing moves.
  EXPECT_EQ(passes[2], "surface_set_target rain_surf; surface_reset_target; " + withPos("-0.01"));
  EXPECT_EQ(passes[3], "pos -0.01 pos2 -0.4 wave 1.25 moving 0 pause 0");
  EXPECT_EQ(passes[5], "pos -0.02 pos2 -0.8 wave 1.25 moving 0 pause 1");
  EXPECT_EQ(passes[6], "surface 480x270");
}

TEST(AtmosRain, DropsClampWanderTrailAndFade) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue drawer = AtmosWorld_Bare(f, "obj_world_drawer");
    f.Of(drawer, at_rain_drop_trail) = f.Call(afn_array_create, {CValue(0)});
    // The constructor sets a direction of its own, so the wanted one is written afterwards. All
    // drops begin at 100, 100.
    auto drop = [&](double dir) {
      const CValue d = New(f, Global(acall_struct_water_drop).Get(), {CValue(100), CValue(100), CValue(1)});
      f.Of(d, at_dir) = CValue(dir);
      return d;
    };
    // From either bound the direction stays within [190, 250] and sits on the bound at times.
    for (const double bound : {190.0, 250.0}) {
      const CValue d = drop(bound);
      // Far more than the 40 updates below, so the drop cannot die while its direction is being
      // watched.
      f.Of(d, at_life_time) = CValue(1000);
      int on = 0;
      bool inside = true;
      for (int k = 0; k < 40; ++k) {
        atmos::Method(f, d, at_update);
        const double dir = f.Of(d, at_dir).Real();
        inside = inside && dir >= 190 && dir <= 250;
        // An exact comparison works here because a direction held at its limit is the limit
        // itself; a wander that only came near it would not count.
        on += dir == bound ? 1 : 0;
      }
      got.push_back("bound " + T(CValue(bound)) + (inside ? " inside" : " outside") + (on > 0 ? " touched" : ""));
    }
    // A trail piece every 4 updates, where the drop stood; dead after life_time updates.
    f.Of(drawer, at_rain_drop_trail) = f.Call(afn_array_create, {CValue(0)});
    f.Of(road, at_road_part_speed) = CValue(0);
    const CValue d = drop(220);
    f.Of(d, at_life_time) = CValue(9);
    std::string at;
    for (int k = 1; k <= 9; ++k) {
      // The position is noted before updates 4 and 8, since the piece is laid where the drop was
      // before that update moved it. Nine updates therefore leave two pieces.
      if (k == 4 || k == 8) at += T(f.Of(d, at_x)) + "," + T(f.Of(d, at_y)) + " a 1 ";
      atmos::Method(f, d, at_update);
      if (k == 8) got.push_back("dead at 8 " + T(f.Of(d, at_dead)));
    }
    got.push_back("dead at 9 " + T(f.Of(d, at_dead)));
    const CValue trails = f.Of(drawer, at_rain_drop_trail).Get();
    std::string laid;
    for (int i = 0; i < trails.Length(); ++i) {
      laid += T(f.Of(trails[i], at_x)) + "," + T(f.Of(trails[i], at_y)) + " a " + T(f.Of(trails[i], at_alpha)) + " ";
    }
    // A mismatch puts both lists into the line, so the failure shows where the pieces went.
    got.push_back(laid == at ? "laid where it stood" : "laid " + laid + "vs " + at);
    // Pieces fade out after 199, 99 or 133 updates; one at or below its loss dies at once.
    for (const double dec : {0.005, 0.01, 0.0075}) {
      const CValue p =
          New(f, Global(acall_struct_water_drop_trail).Get(), {CValue(0), CValue(0), CValue(1), CValue(1)});
      f.Of(p, at_alpha_dec) = CValue(dec);
      int n = 0;
      // The limit of 500 ends the loop for a piece that does not fade.
      while (!f.Of(p, at_dead).Bool() && n < 500) {
        atmos::Method(f, p, at_update);
        ++n;
      }
      got.push_back("fade " + T(CValue(dec)) + " " + std::to_string(n));
    }
    const CValue faint =
        New(f, Global(acall_struct_water_drop_trail).Get(), {CValue(0), CValue(0), CValue(0.01), CValue(1)});
    f.Of(faint, at_alpha_dec) = CValue(0.01);
    atmos::Method(f, faint, at_update);
    got.push_back("faint " + T(f.Of(faint, at_dead)));
    // A piece that moves with the road drifts a hundredth of its scroll.
    f.Of(road, at_road_part_speed) = CValue(-4);
    const CValue moving =
        New(f, Global(acall_struct_water_drop_trail).Get(), {CValue(50), CValue(0), CValue(1), CValue(1)});
    f.Of(moving, at_move_with_road) = CValue(true);
    atmos::Method(f, moving, at_update);
    // A speed of -4 divided by a hundred is -0.04, so 50 becomes 49.96.
    got.push_back("drift " + T(f.Of(moving, at_x)));
    AtmosWorld_Drop(f, drawer);
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got, (Strings{"bound 190 inside touched", "bound 250 inside touched", "dead at 8 0", "dead at 9 1",
                          "laid where it stood", "fade 0.005 199", "fade 0.01 99", "fade 0.0075 133", "faint 1",
                          "drift 49.96"}));
}

TEST(AtmosThunderMist, PhasesFlashBoltAndBands) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  w.standIns.insert({"scr_sfx_play", "scr_get_random_asset_from_tag"});
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame&, const std::vector<CValue>&) {
    return CValue(4);
  };
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    // Create: the pause follows the bolt's length; the bolt's 16 points run down.
    bool formula = true, bolt = true;
    // Length and shape of the bolt vary between instances, so thirty are made and a single bad one
    // turns its flag false for good.
    for (int k = 0; k < 30; ++k) {
      const CValue t = AtmosWorld_Make(f, "obj_thunder");
      const double lt = f.Of(t, at_lightning_time).Real();
      // A longer bolt gets a shorter pause: 6 steps give 180 and 18 give 60.
      formula = formula && lt >= 6 && lt <= 18 && f.Of(t, at_linger_time).Real() == 240 - 10 * lt;
      bolt = bolt && f.Of(t, at_lightning_length).Real() == 16 && f.Of(t, at_lightning_x).Length() == 16;
      for (int i = 1; i < 16; ++i) {
        const double dy = f.Of(t, at_lightning_y)[i].Real() - f.Of(t, at_lightning_y)[i - 1].Real();
        const double dx = f.Of(t, at_lightning_x)[i].Real() - f.Of(t, at_lightning_x)[i - 1].Real();
        // Each point must lie 8 to 22 below the one before it and at most 16 to either side.
        bolt = bolt && dy >= 8 && dy <= 22 && std::abs(dx) <= 16;
      }
      f.Call(afn_instance_destroy, {t, CValue(false)});
    }
    got.push_back(std::string(formula ? "linger by bolt" : "linger wrong") +
                  (bolt ? ", bolt runs down" : ", bolt off"));
    // The two ends of the range are tried. Linger is set along with the bolt time, because Create
    // worked it out from the time it had picked itself.
    for (const double lt : {6.0, 18.0}) {
      const CValue t = AtmosWorld_Make(f, "obj_thunder");
      f.Of(t, at_lightning_time) = CValue(lt);
      f.Of(t, at_linger_time) = CValue(240 - 10 * lt);
      w.calls.clear();
      std::set<std::string> flicker;
      std::string fade, sound;
      // The later of the two sounds is expected on step 244, so 300 steps are enough for both; the
      // loop also stops if the thunder removes itself.
      for (int n = 1; n <= 300 && f.Call(afn_instance_exists, {t}).Bool(); ++n) {
        AtmosWorld_Event(f, t, &qxl_Object_obj_thunder_Step_0);
        const CValue s = f.Of(road, at_thunder_strength).Get();
        // The two flicker strengths, 0.8 and 1, fold into one word, so the random order does not
        // matter while any other strength shows up as "steady".
        if (n < lt) flicker.insert(T(s) == "0.8" || T(s) == "1" ? "flicker" : "steady " + T(s));
        // The fade covers 60 steps, from lt to lt + 59, where the strength reaches 0.
        if (n == lt) fade = "fade starts " + T(s);
        if (n == lt + 59) fade += " ends " + T(s);
        // Only the first sound is kept. It falls on lt + 59 + linger - 1: 6 + 59 + 180 - 1 is 244,
        // and 18 + 59 + 60 - 1 is 136.
        if (sound.empty() && !w.calls.empty()) sound = " sound on " + std::to_string(n) + " " + w.calls.back();
      }
      std::string fl;
      for (const std::string& s : flicker) fl += s + " ";
      got.push_back("bolt " + T(CValue(lt)) + ": " + fl + fade + sound);
    }
    // Mist: at road speed 0 the bands drift 0.15 and 0.1; a piece at -width or 480 wraps next to its neighbour.
    const CValue mist = AtmosWorld_Make(f, "obj_mist");
    got.push_back("bands " + T(f.Of(mist, at_fog_part_7_x)) + " " + T(f.Of(mist, at_fog_part_6_x)));
    f.Of(road, at_road_part_speed) = CValue(0);
    AtmosWorld_Event(f, mist, &qxl_Object_obj_mist_Step_0);
    // The last piece of the narrow band moves from 560 to 559.9, which is beyond 480, so it goes
    // to the left of the first piece: -0.1 - 80 is -80.1.
    got.push_back("still " + T(f.Of(mist, at_fog_part_7_x)) + " " + T(f.Of(mist, at_fog_part_6_x)));
    f.Of(mist, at_fog_part_7_x) = f.Call(afn_array_create, {CValue(4), CValue(0)});
    // Both starts reach an edge exactly. -159.85 falls to -160 and goes behind the last piece,
    // 469.85 + 160 = 629.85; 480.15 falls to 480 and goes before the first, -0.15 - 160 = -160.15.
    for (const auto& start : {std::vector<double>{-159.85, 160, 320, 470}, std::vector<double>{0, 160, 320, 480.15}}) {
      for (int i = 0; i < 4; ++i) f.Of(mist, at_fog_part_7_x)[i] = CValue(start[size_t(i)]);
      AtmosWorld_Event(f, mist, &qxl_Object_obj_mist_Step_0);
      got.push_back("edges " + T(f.Of(mist, at_fog_part_7_x)));
    }
    // A road fast enough to carry a piece past a whole width still wraps it once, by its neighbour.
    for (int i = 0; i < 4; ++i) f.Of(mist, at_fog_part_7_x)[i] = CValue(160 * i);
    f.Of(road, at_road_part_speed) = CValue(-300);
    AtmosWorld_Event(f, mist, &qxl_Object_obj_mist_Step_0);
    // Every piece moves by -300.15. The first lands at -300.15 and is set behind the last, 179.85
    // + 160 = 339.85; the second, at -140.15, is still within one width of the edge and stays.
    got.push_back("fast " + T(f.Of(mist, at_fog_part_7_x)));
    f.Call(afn_instance_destroy, {mist, CValue(false)});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(
      got,
      (Strings{"linger by bolt, bolt runs down",
               "bolt 6: flicker fade starts 0.890898718 ends 0 sound on 244 scr_sfx_play(4, undefined, undefined)",
               "bolt 18: flicker fade starts 0.890898718 ends 0 sound on 136 scr_sfx_play(4, undefined, undefined)",
               "bands [0,160,320,480] [0,80,160,240,320,400,480,560]",
               "still [-0.15,159.85,319.85,479.85] [-0.1,79.9,159.9,239.9,319.9,399.9,479.9,-80.1]",
               "edges [629.85,159.85,319.85,469.85]", "edges [-0.15,159.85,319.85,-160.15]",
               "fast [339.85,-140.15,19.85,179.85]"}));
}

// A leaf that records where it was made and never moves or dies.
QXL_SCRIPT(atmos_test_leaf_move) {}
// Move and draw both point to the empty script, so the controller can call them without any
// effect, and dead stays false so the leaf is kept in the list. The start position can then still
// be read after many steps.
QXL_CONSTRUCTOR(atmos_test_leaf) {
  f.Self(at_x) = f.Arg(0);
  f.Self(at_y) = f.Arg(1);
  f.Self(at_dead) = CValue(false);
  f.Self(at_move) = f.Method(&qxl_Script_atmos_test_leaf_move);
  f.Self(at_draw) = f.Method(&qxl_Script_atmos_test_leaf_move);
}

TEST(AtmosLeaves, SpawnsByEnvironmentAndSpeedGustsAndTheSurface) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  w.standIns.insert({"scr_percent_chance", "scr_create_road_temp_object"});
  // With every chance won, a road that sheds leaves adds one in each step, so 40 steps must give
  // 40 leaves.
  w.answers["scr_percent_chance"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(true); };
  // Filled once the world runs; the answer below hands it out as the gust object, so the test can
  // look at what the controller wrote into it.
  CValue gust;
  w.answers["scr_create_road_temp_object"] = [&](const CScriptFrame&, const std::vector<CValue>&) { return gust; };
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    gust = AtmosWorld_Make(f, "obj_atmos_blank");
    // Set before the controller takes its first step, so every leaf it makes is the recording
    // kind.
    Global(acall_struct_leaf) = CValue::Method(&qxl_Script_atmos_test_leaf, nullptr);
    const CValue pc = AtmosWorld_Make(f, "obj_particle_controller");
    auto step = [&](int n) { AtmosWorld_Event(f, pc, &qxl_Object_obj_particle_controller_Step_0, n); };
    auto leaves = [&]() { return f.Call(afn_ds_list_size, {f.Of(pc, at_leaf_list)}).Int(); };
    f.Of(road, at_road_env) = CValue("city");
    step(50);
    // A city road sheds no leaves even though every chance is won, and it leaves the gust timer at
    // 0.
    got.push_back("city " + std::to_string(leaves()) + " wind_t " + T(f.Of(pc, at_wind_t)));
    struct Spawn {
      double speed;
      double xlo, xhi, ylo, yhi;
    };
    f.Of(road, at_road_env) = CValue("forest");
    // On a moving road leaves enter at the right edge, x 480, at heights from 0 to 100. On a
    // standing one they fall from the top, y 0, anywhere from -240 to 1200.
    for (const Spawn& s : {Spawn{-4, 480, 480, 0, 100}, Spawn{0, -240, 1200, 0, 0}}) {
      f.Of(road, at_road_part_speed) = CValue(s.speed);
      // Leaves from the speed before would spoil both the count and the position check.
      f.Call(wt_ds_list_clear, {f.Of(pc, at_leaf_list)});
      step(40);
      bool ok = leaves() == 40;
      for (int i = 0; i < leaves(); ++i) {
        const CValue leaf = f.Call(afn_ds_list_find_value, {f.Of(pc, at_leaf_list), CValue(i)});
        const double x = f.Of(leaf, at_x).Real(), y = f.Of(leaf, at_y).Real();
        ok = ok && x >= s.xlo && x <= s.xhi && y >= s.ylo && y <= s.yhi;
      }
      got.push_back("speed " + T(CValue(s.speed)) + (ok ? " in place" : " out of place"));
    }
    // Gusts: every 60 mountain steps, counted across other roads, in front and not looping.
    f.Of(road, at_road_env) = CValue("mountain");
    // 59 mountain steps, 30 city steps and one more mountain step make the sixtieth, which brings
    // the first gust; the next 60 bring the second. If the city steps reset the timer there would
    // be only one.
    step(59);
    f.Of(road, at_road_env) = CValue("city");
    step(30);
    f.Of(road, at_road_env) = CValue("mountain");
    step(1);
    step(60);
    const Strings gusts = AtmosWorld_Calls(w, "scr_create_road_temp_object");
    bool shape = gusts.size() == 2;
    // The last two arguments, 1 and 0, are what put the gust in front and keep it from looping.
    for (const std::string& g : gusts) shape = shape && g.find(", 1, 0)") != std::string::npos;
    const double lift = f.Of(gust, at_draw_y_extra).Real();
    got.push_back(std::to_string(gusts.size()) + " gusts" + (shape ? " in front, once" : " wrong") +
                  (lift <= 0 && lift >= -200 ? " lifted" : " not lifted"));
    // A lost surface is made again, 480 x 270, before the leaves are drawn.
    f.Call(afn_surface_free, {f.Of(pc, at_leaf_surf)});
    AtmosWorld_Event(f, pc, &qxl_Object_obj_particle_controller_Draw_73);
    const CValue surf = f.Of(pc, at_leaf_surf).Get();
    got.push_back("surface " + T(f.Call(afn_surface_exists, {surf})) + " " + T(f.Call(wt_surface_get_width, {surf})) +
                  "x" + T(f.Call(wt_surface_get_height, {surf})));
    f.Call(afn_instance_destroy, {pc});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got, (Strings{"city 0 wind_t 0", "speed -4 in place", "speed 0 in place", "2 gusts in front, once lifted",
                          "surface 1 480x270"}));
}

TEST(AtmosPanel, SlidersDragClampAndWriteBack) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  w.standIns.insert("scr_input_lclick");
  // Read by reference in the answer, so each case decides whether the button is down.
  bool held = true;
  w.answers["scr_input_lclick"] = [&](const CScriptFrame&, const std::vector<CValue>&) { return CValue(held); };
  struct Case {
    double mx, my;
    bool held;
    std::string row0, row1;
  };
  // Row 0's track runs 70..102 at y 14, row 1's at y 26; the road holds 0.99 and 0.9 there.
  const std::vector<Case> cases = {
      {67, 14, true, "0", "0.9"},    {105, 14, true, "1", "0.9"},    {66, 14, true, "1", "0.9"},
      {86, 12, true, "0.5", "0.9"},  {78, 16, true, "0.25", "0.9"},  {94, 11, true, "0.25", "0.9"},
      {94, 17, true, "0.25", "0.9"}, {94, 26, true, "0.25", "0.75"}, {70, 14, false, "0.25", "0.75"},
  };
  Strings got;
  std::string first, none;
  w.create = [&](const CScriptFrame& f) {
    // No road controller: the panel has no rows and waits.
    const CValue early = AtmosWorld_Make(f, "obj_water_controls");
    AtmosWorld_Event(f, early, &qxl_Object_obj_water_controls_Step_0);
    none = T(f.Of(early, at_sliders));
    f.Call(afn_instance_destroy, {early});
    const CValue road = Road(f);
    // Both values lie outside the range 0 to 1, so the first step has to pull them in and write 1
    // and 0 back to the road.
    f.Of(road, at_ws_contrast) = CValue(1.5);
    f.Of(road, at_ws_brightness) = CValue(-0.2);
    const CValue panel = AtmosWorld_Make(f, "obj_water_controls");
    // The pointer is parked away from the rows, so what the first step changes comes from clamping
    // and not from a drag.
    Global(at_MX) = CValue(400);
    Global(at_MY) = CValue(250);
    AtmosWorld_Event(f, panel, &qxl_Object_obj_water_controls_Step_0);
    first = T(f.Of(panel, at_sliders)) + " " + T(f.Of(panel, at_bg_h)) + " contrast " + T(f.Of(road, at_ws_contrast)) +
            " brightness " + T(f.Of(road, at_ws_brightness)) + " " + T(f.Of(panel, at_slider_name)[14]);
    for (const Case& c : cases) {
      Global(at_MX) = CValue(c.mx);
      Global(at_MY) = CValue(c.my);
      held = c.held;
      AtmosWorld_Event(f, panel, &qxl_Object_obj_water_controls_Step_0);
      // Rows 0 and 1 are read back from the road's own fields and not from the panel, which proves
      // that the drag was written through.
      got.push_back(T(f.Of(road, at_ws_blend_col_r)) + " " + T(f.Of(road, at_ws_blend_col_g)));
    }
    f.Call(afn_instance_destroy, {panel});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(none, "0");
  EXPECT_EQ(first, "15 182 contrast 1 brightness 0 ws_pattern_h");
  ASSERT_EQ(got.size(), cases.size());
  // The case number is added to a failure, since neighbouring cases often expect the same values.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].row0 + " " + cases[i].row1) << i;
}

}  // namespace atmos_weather_test
