// The day-change card: when night falls or the sun rises, a full-screen card
// (an animation above a title, on the menu colour) while the ambient sound
// buses dip to silence and come back; behind it the clouds are renewed and
// the colour grading changes, and at its end the next weather is rolled.
// Invariant: the card lives exactly as long as its animation plays once;
// an ambient bus is never written above the volume it had before the first
// card of a change (a card made while another runs starts from that one's).
#include <functional>

#include "game/frame/FrameScripts.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace day_change_vignette {

using namespace stats_kit;

constexpr int kFontVignette = 42;
constexpr int kTextCol = 0xB7CBC7, kTextColNight = 0x412724, kTextColDay = 0x6E7CCB, kRainNight = 0x808080;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }

// The card made before this one, if one still runs.
CValue OtherCard(const CScriptFrame& f) {
  // Each instance of the object is compared with the calling one and the first that differs is
  // returned. With three or more cards it does not matter which is found, because TakeBuses passes
  // the same start volumes from card to card.
  const CValue object = Obj(f, "obj_vignette");
  const int cards = f.Call(fn_instance_number, {object}).Int();
  for (int k = 0; k < cards; ++k) {
    const CValue card = f.Call(fn_instance_find, {object, CValue(k)});
    if (card != SelfId(f)) return card;
  }
  return CValue(kNoone);
}

// The buses the card leaves alone (master, music, effects) and the others' volumes.
void TakeBuses(const CScriptFrame& f) {
  const CValue sound = Obj(f, "obj_sound_controller");
  const CValue earlier = OtherCard(f);
  // When the bus count does not read as a number it falls back to 0, so the loop is skipped and
  // nothing is read through `sound`.
  const int buses = Num(Read(f, "obj_sound_controller", var_audio_buses), 0).Int();
  for (int i = 0; i < buses; ++i) {
    // Marked as skipped first and cleared only for a bus that will be dipped. A skipped bus gets
    // no start volume, so SetBuses has to test this flag before it reads one.
    f.Self(var_audio_bus_skip)[i] = CValue(true);
    const CValue name = f.Of(sound, var_audio_bus_name)[i].Get();
    if (IsText(name, "master") || IsText(name, "music") || IsText(name, "sfx")) continue;
    f.Self(var_audio_bus_skip)[i] = CValue(false);
    // A card over a card: the buses are already dipped, so its start is the earlier one's.
    f.Self(var_audio_bus_start_volume)[i] = earlier != CValue(kNoone)
                                                ? f.Of(earlier, var_audio_bus_start_volume)[i].Get()
                                                : f.Of(sound, var_audio_bus_volume)[i].Get();
  }
}

// Hands `volume` the stored start of each dipped bus, not its present level, so a ramp worked out
// anew each step does not build on its own last write.
void SetBuses(const CScriptFrame& f, const std::function<CValue(const CValue& start)>& volume) {
  const CValue sound = Obj(f, "obj_sound_controller");
  const int buses = Num(Read(f, "obj_sound_controller", var_audio_buses), 0).Int();
  for (int i = 0; i < buses; ++i) {
    if (Flag(f.Self(var_audio_bus_skip)[i].Get())) continue;
    f.Of(sound, var_audio_bus_volume)[i] = volume(f.Self(var_audio_bus_start_volume)[i].Get());
  }
}

// The weather for the new half of the day.
void RollWeather(const CScriptFrame& f) {
  const CValue road = Obj(f, "obj_road_controller"), stats = Obj(f, "obj_stats_controller");
  const CValue weather = f.Of(road, var_weather), env = f.Of(road, var_road_env);
  const bool raining = IsText(weather, "rain"), foggy = IsText(weather, "fog");
  // DayStatus in the clock sets the day status before it makes the card, so this already answers
  // for the half of the day that has just begun.
  const bool night = f.Call(qxl_Script_scr_is_night).Bool();
  // An environment not listed below keeps both chances at 0.
  double rain = 0, fog = 0;
  if (IsText(env, "country") || IsText(env, "rural")) {
    rain = 15;
    fog = night ? 0 : 15;
  } else if (IsText(env, "forest")) {
    rain = 10;
    fog = night ? 0 : 15;
  } else if (IsText(env, "city")) {
    rain = 10;
    fog = 10;
  }
  // Raises 15 to 27 and 10 to 18. It comes before the early-days rule, so that the rule's 0 wins
  // over the trait.
  if (HasTrait(f, "downer")) rain *= 1.8;
  // After at least one finished ending, with a first day of 10, days up to 11 of the starting
  // month get no new rain. Rain already falling is only made likelier to stop: 100 - (0 + 10) = 90
  // percent.
  if (Num(Read(f, "obj_meta_save_controller", var_endings_done), 0) > 0 &&
      CValue(f.Of(stats, var_day)) < CValue(f.Of(stats, var_first_day)) + 2 &&
      CValue(f.Of(stats, var_month)) == CValue(f.Of(stats, var_start_month))) {
    f.Call(fn_show_debug_message, {CValue("rain perc set to 0 because its EARLY")});
    rain = 0;
  }
  if (Flag(f.Of(road, var_thunder))) f.Of(road, var_thunder) = CValue(false);
  // Drops rain still queued from an earlier roll; only the branch below can queue it again.
  f.Of(road, var_queue_rain_next_road) = CValue(false);
  auto chance = [&](double percent) { return Flag(Game_CallByName(f, call_scr_percent_chance, {CValue(percent)})); };
  if (raining) {
    // Rain goes on with a chance of `rain` + 10: at 15 it clears in 75 percent of rolls, at 27 in
    // 63. By day one clearing in three turns to fog instead.
    if (chance(100 - (rain + 10))) {
      CValue next("clear");
      if (!night) next = f.Call(fn_choose, {CValue("clear"), CValue("clear"), CValue("fog")});
      Game_CallByName(f, call_scr_weather_change, {next});
    }
  } else if (chance(rain)) {
    // Rain is queued on the road controller, not started here. The wait is 200 plus 0..300 plus
    // 0..400, so 200 to 900. The first draw has its own statement because C++ does not fix the
    // order in which the operands of a sum are evaluated.
    f.Of(road, var_queue_rain_next_road) = CValue(true);
    const CValue first = f.Call(fn_irandom, {CValue(300)});
    f.Of(road, var_queue_rain_time) = CValue(200) + first + f.Call(fn_irandom, {CValue(400)});
  } else if (chance(fog)) {
    Game_CallByName(f, call_scr_weather_change, {CValue("fog")});
  }
  // `foggy` was read before the roll, so fog that was already there ends whatever was rolled,
  // while fog rolled just now from clear weather stays.
  if (foggy) Game_CallByName(f, call_scr_weather_change, {CValue("clear")});
}

}  // namespace day_change_vignette

// Sets up the night card. scr_create_day_change_vignette overwrites the fields that differ by day
// once this event has run.
QXL_EVENT(obj_vignette, Create, 0) {
  using namespace day_change_vignette;
  SetMine(f, "depth", CValue(-999));
  f.Self(var_bg_col) = Global(var_MENU_COL);
  f.Self(var_flushing) = CValue(false);
  f.Self(var_alpha) = CValue(1);
  // The two fade times, in steps, shape only the sound; the picture keeps its alpha of 1
  // throughout.
  f.Self(var_fade_in_time) = CValue(12);
  f.Self(var_mode) = CValue("night");
  f.Self(var_fade_out_time) = CValue(12);
  f.Self(var_sprite) = Game_ObjectIndex(f, "spr_vignette_nightfall");
  f.Self(var_iis) = f.Call(fn_sprite_get_number, {Self(f, var_sprite)});
  f.Self(var_ii) = CValue(0);
  f.Self(var_is) = CValue(0.18);
  f.Self(var_sprite_w) = f.Call(fn_sprite_get_width, {Self(f, var_sprite)});
  f.Self(var_sprite_x) = CValue(240) - Self(f, var_sprite_w) * 0.5;
  f.Self(var_sprite_y) = CValue(33);
  f.Self(var_text) = CValue("night falls");
  f.Self(var_text_col) = CValue(kTextCol);
  f.Self(var_text_col_night) = CValue(kTextColNight);
  f.Self(var_text_col_day) = CValue(kTextColDay);
  f.Self(var_text_col_extra) = Self(f, var_text_col_night);
  f.Self(var_text_x) = CValue(240);
  f.Self(var_text_y) = CValue(217);
  f.Self(var_text_y_change) = CValue(11);
  f.Self(var_text_y_extra) = CValue(0);
  f.Self(var_surf) = f.Call(fn_surface_create, {CValue(480), CValue(270)});
  // Both arrays start empty and grow as TakeBuses writes by index, so they must exist before that
  // call.
  f.Self(var_audio_bus_skip) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_audio_bus_start_volume) = f.Call(fn_array_create, {CValue(0)});
  TakeBuses(f);
  f.Self(var_life_tween_t) = CValue(0);
  // Frames divided by frames per step gives the life in steps: 18 / 0.18 = 100. It must be worked
  // out again whenever the sprite changes.
  f.Self(var_life_tween_time) = Self(f, var_iis) / Self(f, var_is);
}

QXL_EVENT(obj_vignette, Step, 0) {
  using namespace day_change_vignette;
  // Runs one step after the life ends, so a last Draw without the animation comes first. The
  // return is needed because destroying an instance does not end its running event.
  if (Flag(Self(f, var_flushing))) {
    f.Call(fn_draw_texture_flush);
    f.Call(fn_instance_destroy);
    return;
  }
  const CValue life = Self(f, var_life_tween_time);
  f.Self(var_life_tween_t) += CValue(1);
  const CValue t = Self(f, var_life_tween_t);
  f.Self(var_ii) = f.Call(qxl_Script_scr_tween_in_lin, {t, CValue(0), Self(f, var_iis), life});
  // Offset of the coloured copy of the title, from 0 to 11 pixels down by night and up by day.
  f.Self(var_text_y_extra) = f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(0), Self(f, var_text_y_change), life});
  const CValue fadeIn = Self(f, var_fade_in_time), fadeOut = Self(f, var_fade_out_time);
  // The tween takes time, start, change and duration. A bus at 0.8 is at 0.4 on step 6 and 0 on
  // step 12; the card then leaves it there until the fade-out.
  if (t <= fadeIn) {
    SetBuses(f, [&](const CValue& s) { return f.Call(qxl_Script_scr_tween_in_lin, {t, s, CValue(0) - s, fadeIn}); });
  }
  // With a life of 100 this covers steps 89 to 100. With 20 frames the life is 111.1, the last
  // step is 112 and the tween time 12.9 of 12, which would give 1.075 times the start without the
  // minimum.
  if (t > life - fadeOut) {
    // A life that is not a whole number of steps would carry the last write past the start.
    SetBuses(f, [&](const CValue& s) {
      return f.Call(fn_min, {s, f.Call(qxl_Script_scr_tween_in_lin, {t - (life - fadeOut), CValue(0), s, fadeOut})});
    });
  }
  if (t >= life) {
    // Happens once per card, since the flag set next sends the following step into the early
    // return.
    RollWeather(f);
    f.Self(var_flushing) = CValue(true);
  }
}

QXL_EVENT(obj_vignette, Draw, 73) {
  using namespace day_change_vignette;
  // A surface can be lost at any time, for instance with the graphics device. The card is redrawn
  // in full each time, so a new empty one is enough.
  if (!f.Call(fn_surface_exists, {Self(f, var_surf)}).Bool()) {
    f.Self(var_surf) = f.Call(fn_surface_create, {CValue(480), CValue(270)});
  }
  f.Call(fn_surface_set_target, {Self(f, var_surf)});
  f.Call(fn_draw_clear_alpha, {Self(f, var_bg_col), CValue(1)});
  // By now the frame index has reached the frame count and would wrap to the first picture, so the
  // closing Draw shows the plain colour alone.
  if (!Flag(Self(f, var_flushing))) {
    f.Call(fn_draw_sprite, {Self(f, var_sprite), Self(f, var_ii), Self(f, var_sprite_x), Self(f, var_sprite_y)});
    f.Call(fn_draw_set_font, {CValue(kFontVignette)});
    f.Call(fn_draw_set_halign, {CValue(1)});
    f.Call(fn_draw_set_valign, {CValue(1)});
    // The coloured copy is drawn first, hidden under the main title at the start and sliding out
    // from beneath it.
    f.Call(fn_draw_set_colour, {Self(f, var_text_col_extra)});
    f.Call(fn_draw_text, {Self(f, var_text_x), Self(f, var_text_y) + Self(f, var_text_y_extra), Self(f, var_text)});
    f.Call(fn_draw_set_colour, {Self(f, var_text_col)});
    f.Call(fn_draw_text, {Self(f, var_text_x), Self(f, var_text_y), Self(f, var_text)});
  }
  f.Call(fn_surface_reset_target);
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(fn_draw_surface_ext, {Self(f, var_surf), CValue(0), CValue(0), CValue(1), CValue(1), CValue(0),
                               CValue(0xFFFFFF), Self(f, var_alpha)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_vignette, CleanUp, 0) {
  // Surfaces are not freed with their instance, and this one may already be gone.
  if (f.Call(fn_surface_exists, {f.Self(var_surf)}).Bool()) f.Call(fn_surface_free, {f.Self(var_surf)});
}

QXL_SCRIPT(scr_create_day_change_vignette) {
  using namespace stats_kit;
  // Any argument other than "day" makes a night card; a missing one is also stored as "night".
  const bool day = IsText(f.Arg(0), "day");
  const CValue mode = f.Arg(0).IsUndefined() ? CValue("night") : f.Arg(0);
  const CValue card = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_vignette")});
  QXL_WITH(w, f, card) {
    w.Self(var_mode) = mode;
    Game_CallByName(f, call_scr_clear_clouds);
    Game_CallByName(f, call_scr_create_clouds_small, {CValue(0), day ? CValue() : CValue(true)});
    if (day) {
      w.Self(var_text_col_extra) = CValue(w.Self(var_text_col_day));
      w.Self(var_text) = CValue("sun rises");
      w.Self(var_sprite) = Game_ObjectIndex(f, "spr_vignette_sunrise");
      w.Self(var_iis) = w.Call(fn_sprite_get_number, {w.Self(var_sprite)});
      // Create counted the nightfall frames, so the life is derived again from the sunrise sprite;
      // otherwise the animation would run at another speed.
      w.Self(var_life_tween_time) = CValue(w.Self(var_iis)) / CValue(w.Self(var_is));
      w.Self(var_text_y_change) = CValue(-11);
    }
    Game_CallByName(f, call_scr_sfx_play, {Game_ObjectIndex(f, day ? "snd_sunrise" : "snd_nightfall")});
    // By day the grading depends on the road's environment; by night one table serves them all.
    const CValue lut = day ? Game_CallByName(f, call_scr_env_get_lut, {Read(f, "obj_road_controller", var_road_env)})
                           : Game_ObjectIndex(f, "spr_lut_night");
    Game_CallByName(f, call_scr_change_env_lut, {lut});
    if (Exists(f, "obj_world_drawer")) {
      f.Of(Obj(f, "obj_world_drawer"), var_rain_bg_col) = CValue(day ? 0 : day_change_vignette::kRainNight);
    }
  }
}

STATS_BIND_SCRIPT(scr_create_day_change_vignette)
