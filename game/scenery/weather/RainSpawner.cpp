// The rain build-up (obj_rain_spawner): over 1,098 steps the wind rises
// ("windy", 200 steps), the sky darkens and the onset ambience starts
// ("sky_change", 400), the first drops fall on the windscreen ("drip_drop",
// 500); then the weather turns to "rain" and the spawner destroys itself.
// Invariant: a phase that ends hands over to the next within the same step,
// so the phases end on steps 200, 599 and 1,098.
#include "game/scenery/weather/AtmosKit.h"

QXL_EVENT(obj_rain_spawner, Create, 0) {
  using namespace atmos;
  f.Self(at_mode) = CValue("windy");
  f.Self(at_wind_t) = CValue(0);
  f.Self(at_wind_time) = CValue(200);
  f.Self(at_sky_change_t) = CValue(0);
  f.Self(at_sky_change_time) = CValue(400);
  f.Self(at_drip_drop_t) = CValue(0);
  f.Self(at_drip_drop_time) = CValue(500);
  const CValue sky = Sky(f);
  if (Exists(f, sky) && !Flag(f.Of(sky, at_rain_spawning).Get())) {
    f.Of(sky, at_current_rain_sprite) = CValue(Irandom(f, Num(f.Of(sky, at_rain_sprites).Get()) - 1));
  }
}

QXL_EVENT(obj_rain_spawner, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f), sky = Sky(f), drawer = Drawer(f);
  if (IsText(f.Self(at_mode).Get(), "windy")) {
    ++f.Self(at_wind_t);
    WriteAll(f, road, at_wind_strength,
             f.Call(qxl_Script_scr_tween_in_lin, {f.Self(at_wind_t), CValue(0), CValue(1), f.Self(at_wind_time)}));
    if (CValue(f.Self(at_wind_t)) >= CValue(f.Self(at_wind_time))) {
      f.Self(at_mode) = CValue("sky_change");
      WriteAll(f, sky, at_rain_spawning, CValue(true));
    }
  }
  if (IsText(f.Self(at_mode).Get(), "sky_change")) {
    ++f.Self(at_sky_change_t);
    WriteAll(f, sky, at_rain_alpha,
             f.Call(qxl_Script_scr_tween_in_out_sin,
                    {f.Self(at_sky_change_t), CValue(0), CValue(1), f.Self(at_sky_change_time)}));
    if (CValue(f.Self(at_sky_change_t)) >= CValue(f.Self(at_sky_change_time))) {
      Game_CallByName(f, acall_scr_sound_weather_ambience_change, {Asset(f, "snd_ambience_rain_onset")});
      f.Self(at_mode) = CValue("drip_drop");
      WriteAll(f, drawer, at_rain_active, CValue(true));
      WriteAll(f, drawer, at_pre_rain, CValue(true));
    }
  }
  if (IsText(f.Self(at_mode).Get(), "drip_drop")) {
    ++f.Self(at_drip_drop_t);
    WriteAll(
        f, drawer, at_pre_rain_intensity,
        f.Call(qxl_Script_scr_tween_in_lin, {f.Self(at_drip_drop_t), CValue(0), CValue(1), f.Self(at_drip_drop_time)}));
    if (CValue(f.Self(at_drip_drop_t)) >= CValue(f.Self(at_drip_drop_time))) {
      WriteAll(f, drawer, at_pre_rain_intensity, CValue(0));
      Game_CallByName(f, acall_scr_weather_change, {CValue("rain")});
      WriteAll(f, drawer, at_pre_rain, CValue(false));
      f.Call(afn_instance_destroy);
    }
  }
}
