// The one switch between the road scene's weathers ("clear", "rain", "fog",
// "heat"): it stores the weather on the road controller and puts the world
// drawer's windscreen rain, the sky's rain layer, the mist, the thunder
// chance, the wind, the grading, the ambience, the umbrellas and the haze
// into the matching state.
// Invariants: after every call the world drawer's raining is false unless
// the weather is "rain", no mist of an earlier fog is left, and the haze is
// recomputed; a name that is no weather is stored and runs only the common
// steps.
#include "game/scenery/weather/AtmosKit.h"

namespace weather_change {

void Umbrellas(const CScriptFrame& f, bool on) {
  const CValue pedestrian = atmos::Asset(f, "obj_pedestrian");
  if (!atmos::Exists(f, pedestrian)) return;
  QXL_WITH(w, f, pedestrian) {
    // The umbrella script runs in each pedestrian's scope.
    CValue method = Global(acall_scr_pedestrian_set_umbrella).Get();
    if (method.Obj() != nullptr) {
      w.CallMethod(method, {CValue(on)});
    } else {
      Game_CallByName(f, acall_scr_pedestrian_set_umbrella, {CValue(on)});
    }
  }
}

}  // namespace weather_change

QXL_SCRIPT(scr_weather_change) {
  using namespace atmos;
  const CValue weather = f.Arg(0);
  const CValue road = Road(f), sky = Sky(f), drawer = Drawer(f);
  WriteAll(f, road, at_weather, weather);
  WriteAll(f, drawer, at_raining, CValue(false));
  if (Exists(f, MistObj(f))) f.Call(afn_instance_destroy, {MistObj(f)});
  if (IsText(weather, "heat")) {
    Game_CallByName(f, acall_scr_ailment_add, {CValue("hot")});
    Game_CallByName(f, acall_scr_sound_weather_ambience_change, {CValue(-1)});
    Game_CallByName(f, acall_scr_sfx_play, {Asset(f, "snd_weather_heat"), CValue(), CValue()});
  } else if (IsText(weather, "fog")) {
    Game_CallByName(f, acall_scr_sound_weather_ambience_change, {CValue(-1)});
    f.Call(afn_instance_create_depth, {CValue(0), CValue(0), CValue(0), MistObj(f)});
  } else if (IsText(weather, "rain")) {
    WriteAll(f, road, at_thunder, CValue(Chance(f, 10)));
    Game_CallByName(f, acall_scr_change_env_lut, {Asset(f, "spr_lut_env_rain")});
    Game_CallByName(f, acall_scr_sound_weather_ambience_change, {Asset(f, "snd_ambience_rain")});
    if (Exists(f, sky) && !Flag(f.Of(sky, at_rain_spawning).Get())) {
      f.Of(sky, at_current_rain_sprite) = CValue(Irandom(f, Num(f.Of(sky, at_rain_sprites).Get()) - 1));
    }
    WriteAll(f, drawer, at_raining, CValue(true));
    WriteAll(f, drawer, at_rain_active, CValue(true));
    weather_change::Umbrellas(f, true);
  } else if (IsText(weather, "clear")) {
    if (Exists(f, sky)) f.Of(sky, at_rain_spawning) = CValue(false);
    WriteAll(f, road, at_wind_strength, CValue(0));
    // Without a road controller there is no environment to grade by.
    const bool graded = Exists(f, road);
    const CValue lut = graded ? Game_CallByName(f, acall_scr_env_get_lut, {f.Of(road, at_road_env).Get()}) : CValue();
    Game_CallByName(f, acall_scr_sound_weather_ambience_change, {CValue(-1)});
    if (graded) Game_CallByName(f, acall_scr_change_env_lut, {lut});
    weather_change::Umbrellas(f, false);
  }
  Game_CallByName(f, acall_scr_change_all_haze);
}

QXL_GLOBAL_SCRIPT(scr_weather_change) { AT_BIND(scr_weather_change); }
