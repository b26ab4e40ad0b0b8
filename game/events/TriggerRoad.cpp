// The hooks of the road and the world around it: a road starts, the road
// summary is done, the environment or the day status changes, side stops,
// a loaded run's screen is done, a repair, a top-bar button.
// Invariants: the hooks keep no state; each applies its reactions in a fixed
// order through the owners' scripts; scopes over missing objects do nothing.
#include <string>
#include <utility>

#include "game/events/TriggerKit.h"
#include "game/events/TriggerScripts.h"

namespace trigger_road {

using namespace trig_kit;

constexpr double kRepairSound = 196;

// Non-hitchhikers follow their day or night presence; "grandma" stays away
// until the inheritance is in the log.
void PeopleByDayStatus(const CScriptFrame& f, bool night) {
  // Walks all persons by index. With no `obj_people_list` the table step is skipped, but the
  // "grandma" rule below still applies.
  if (!Exists(f, "obj_person")) return;
  const CValue people = First(f, "obj_people_list");
  const bool listed = Exists(f, "obj_people_list");
  const int32_t n = Count(f, "obj_person");
  for (int32_t k = 0; k < n; ++k) {
    const CValue p = Find(f, "obj_person", k);
    const CValue id = Get(f, p, tgv_person_id);
    // A person whose `hh_id` is missing counts as -1 and so as no hitchhiker; real hitchhikers
    // keep their `active` value. A `person_id` outside the table makes `At` answer undefined, and
    // `active` then receives that.
    if (R(Get(f, p, tgv_hh_id), -1) == -1 && listed) {
      f.Of(p, tgv_active) = At(Get(f, people, night ? tgv_person_night_active : tgv_person_day_active), R(id, -1));
    }
    // Comes after the table step so that it can overrule it. It only ever switches the person off;
    // once the quest is in the log, the table value stands.
    if (id == Call(f, tgc_scr_person_get_id_devname, {CValue("grandma")}) && !Quest(f, "inheritance")) {
      f.Of(p, tgv_active) = CValue(false);
    }
  }
}

}  // namespace trigger_road

// Gives the helper a name outside its namespace, the one `TriggerKit.h` declares, so that other
// files can share it.
void TriggerRoad_People(const CScriptFrame& f, bool night) { trigger_road::PeopleByDayStatus(f, night); }

// Cures run before the perks that add ailments, so "dirty" and the random negative ailment cannot
// be cured by the same road start that gave them.
QXL_SCRIPT(scr_trigger_road_start) {
  using namespace trigger_road;
  Call(f, tgc_scr_ailment_cure, {CValue("camping"), CValue()});
  Write(f, "obj_road_controller", tgv_city_reflection, CValue(false));
  if (Perk(f, "cure_negative")) Call(f, tgc_scr_ailment_cure_random_negative);
  if (Perk(f, "cure_positive")) Call(f, tgc_scr_ailment_cure_random_positive);
  if (Perk(f, "dirty")) AddAilment(f, "dirty");
  // The id is looked up once and serves both the ownership question and the flash.
  const CValue beads = Call(f, tgc_scr_upgrade_get_id, {CValue("seat_beads")});
  if (Ask(f, tgc_scr_upgrade_got, {beads})) {
    Call(f, tgc_scr_create_passive_effect_flash_upgrade, {beads});
    Stat(f, "energy", 3);
  }
  // Costs one energy for each empty slot, leaving slots 6 to 10 out of the count. With `upg_slots`
  // at 12 the slots 0 to 5 and 11 are looked at; if three of them hold -1, energy changes by -3.
  if (Perk(f, "upgrade_dependant")) {
    const CValue slots = Read(f, "obj_stats_controller", tgv_upg_slots);
    const CValue ids = Read(f, "obj_stats_controller", tgv_upg_id);
    double empty = 0;
    for (int32_t i = 0; i < R(slots); ++i) {
      if (i >= 6 && i <= 10) continue;
      // Only a stored -1 counts as empty. An entry beyond the array is undefined, which `R` turns
      // into 0, so it costs nothing.
      if (R(At(ids, i)) == -1) ++empty;
    }
    Call(f, tgc_scr_stat_change, {CValue("energy"), CValue(-empty), CValue(), CValue()});
  }
  if (Perk(f, "road_start_neg_status")) {
    Call(f, tgc_scr_ailment_add, {Call(f, tgc_scr_ailment_get_random, {CValue("negative")})});
  }
  if (Exists(f, "obj_road_controller")) {
    const CValue rc = First(f, "obj_road_controller");
    // With the perk, the timer and the per-road count start from zero and the interval is taken
    // from its base value. Without it only `do_pee_breaks` is cleared, and the other fields keep
    // what they had.
    if (Perk(f, "pee_breaks")) {
      f.Of(rc, tgv_do_pee_breaks) = CValue(true);
      f.Of(rc, tgv_pee_break_t) = CValue(0);
      f.Of(rc, tgv_pee_break_time) = Get(f, rc, tgv_pee_break_time_base);
      f.Of(rc, tgv_pee_breaks_this_road) = CValue(0);
      f.Of(rc, tgv_on_the_run_this_road) = CValue(false);
    } else {
      f.Of(rc, tgv_do_pee_breaks) = CValue(false);
    }
  }
  // Read after the cures and additions above, so it records whether the driver is drunk once they
  // have been applied.
  Write(f, "obj_road_controller", tgv_road_started_drunk, CValue(Ailment(f, "drunk")));
  if (Chance(f, 50)) Call(f, tgc_scr_hh_perk_do_messy);
  Call(f, tgc_scr_bg_sidewalk_stop);
  Call(f, tgc_scr_pedestrian_controller_activate, {CValue(false)});
  Write(f, "obj_road_controller", tgv_city_reflection, CValue(false));
  Write(f, "obj_road_controller", tgv_road_t_inc_extra, CValue(0));
  // While counter 43 is set, this hook neither releases the traffic nor resumes the music. A
  // missing counter reads as false, so both happen then.
  if (!Flag(Counter(f, 43))) {
    Write(f, "obj_traffic_controller", tgv_pause_all_cars, CValue(false));
    Call(f, tgc_scr_music_resume);
  }
}

QXL_SCRIPT(scr_trigger_road_summary_done) {
  using namespace trigger_road;
  // Completes every "delivery" objective in the calendar whose destination is the map's current
  // one. `g` carries the calendar as self into the completion script.
  QXL_WITH(w, f, Obj(f, "obj_calendar")) {
    TG_AS(g, w);
    const CValue here = Read(g, "obj_map", tgv_dest_current);
    // Both bounds are read again on every pass: a completion may change the log.
    for (int32_t i = 0; i < R(Get(f, w.SelfValue(), tgv_quests)); ++i) {
      for (int32_t j = 0; j < R(At(Get(f, w.SelfValue(), tgv_quest_objectives), i)); ++j) {
        const CValue type = At(At(Get(f, w.SelfValue(), tgv_quest_objective_type), i), j);
        const CValue dest = At(At(Get(f, w.SelfValue(), tgv_quest_objective_dest), i), j);
        // The number check keeps an objective without a destination from matching when the map has
        // no current destination either, as both would be undefined.
        if (Is(type, "delivery") && IsNumber(dest) && dest == here) {
          // The script takes the quest's id, read from `quest_id`, and not its row `i` in the log;
          // the objective is passed by its position `j`.
          CompleteObjective(g, At(Get(f, w.SelfValue(), tgv_quest_id), i), j);
        }
      }
    }
  }
  // Saved after the loop so that the completed deliveries are part of the save.
  Call(f, tgc_scr_save_game);
}

// Applies a new road environment: colour table, traffic, background strips, then weather. The
// argument drives the choice of environment, while weather, hour and mode are read from the
// controllers.
QXL_SCRIPT(scr_trigger_env_change) {
  using namespace trigger_road;
  const CValue env = f.argc > 0 ? f.Arg(0) : CValue();
  const std::string name = Text(env);
  Say(f, "road env changed: " + name);
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    TG_AS(g, w);
    // This runs before the weather changes further down, so it tests the weather the car arrived
    // with. Under any other weather the colour table is left alone here.
    if (Is(Get(f, w.SelfValue(), tgv_weather), "clear")) {
      Call(g, tgc_scr_change_env_lut, {Call(g, tgc_scr_env_get_lut, {env})});
    }
  }
  if (name == "city") {
    QXL_WITH(w, f, Obj(f, "obj_traffic_controller")) {
      TG_AS(g, w);
      // Each pair holds a pointer to a lane's binding and the value passed to that lane's
      // `change_spawn_freq`. A lane the controller does not have is skipped.
      for (const auto& [lane, every] : {std::pair{&tgv_speeding_cars, 200.0}, std::pair{&tgv_behind_cars, 100.0}}) {
        const CValue l = Get(g, w.SelfValue(), *lane);
        if (!l.IsUndefined()) g.CallMethod(g.Of(l, tgv_change_spawn_freq), {CValue(every)});
      }
    }
  }
  // Strip 4 is killed outside forest and mountain, strip 5 only in the mountain. So "forest" kills
  // neither, "mountain" kills 5 and "city" kills 4.
  if (name == "forest") {
    Write(f, "obj_road_controller", tgv_forest_shadows, CValue(true));
  } else {
    Write(f, "obj_road_controller", tgv_forest_shadows, CValue(false));
    if (name != "mountain") Call(f, tgc_scr_bg_strips_kill, {CValue(4)});
  }
  if (name == "mountain") Call(f, tgc_scr_bg_strips_kill, {CValue(5)});
  // A snapshot taken before any change below. In the desert, rain at a hot hour is therefore first
  // cleared and then replaced by heat, while heat carried into another environment is cleared by
  // the last branch.
  const CValue weather = Read(f, "obj_road_controller", tgv_weather);
  if (name == "desert") {
    if (Is(weather, "rain") || Is(weather, "fog")) Weather(f, "clear");
    if (Is(Read(f, "obj_stats_controller", tgv_day_status), "day")) {
      const double hour = R(Read(f, "obj_stats_controller", tgv_time_hour));
      // The start hour is included and the end hour is not: with bounds of 10 and 16, hour 10
      // brings heat and hour 16 does not.
      if (hour >= R(Read(f, "obj_stats_controller", tgv_desert_heat_time_start)) &&
          hour < R(Read(f, "obj_stats_controller", tgv_desert_heat_time_end))) {
        Weather(f, "heat");
      }
    } else if (Is(Read(f, "obj_road_controller", tgv_mode), "road")) {
      AddAilment(f, "cold");
    }
  } else if (Is(weather, "heat")) {
    Weather(f, "clear");
  }
  Call(f, tgc_scr_bg_railing_change);
  Call(f, tgc_scr_sound_ambience_change_back_to_outside);
  Call(f, tgc_scr_introspection_deck_update, {CValue("env")});
  Call(f, tgc_scr_banter_deck_shuffle);
}

// Night falling on a desert road gives the same "cold" as driving into the desert at night does in
// `scr_trigger_env_change`, and also clears the weather, which ends any heat.
QXL_SCRIPT(scr_trigger_day_status_change) {
  using namespace trigger_road;
  const CValue status = Read(f, "obj_stats_controller", tgv_day_status);
  if (Is(status, "night") && Is(Read(f, "obj_road_controller", tgv_road_env), "desert") &&
      Is(Read(f, "obj_road_controller", tgv_mode), "road")) {
    AddAilment(f, "cold");
    Weather(f, "clear");
  }
  if (!Flag(Global(tgv_PERMANENTLY_WORKING).Get())) Call(f, tgc_scr_sound_ambience_change_back_to_outside);
  // Every status other than "day" selects the night table, even a missing one, whereas the cold
  // above needs exactly "night".
  PeopleByDayStatus(f, !Is(status, "day"));
  Call(f, tgc_scr_banter_deck_shuffle);
}

// Swaps the railing for a sidewalk of the current environment; `scr_trigger_side_stop_leave` swaps
// them back, so the two hooks have to stay in step.
QXL_SCRIPT(scr_trigger_side_stop_slow_down) {
  using namespace trigger_road;
  Call(f, tgc_scr_bg_railing_end);
  Call(f, tgc_scr_bg_sidewalk_start, {Read(f, "obj_road_controller", tgv_road_env)});
}

QXL_SCRIPT(scr_trigger_side_stop) {
  using namespace trigger_road;
  Call(f, tgc_scr_sound_tire_condition_change, {CValue("none")});
}

QXL_SCRIPT(scr_trigger_side_stop_leave) {
  using namespace trigger_road;
  Call(f, tgc_scr_bg_railing_start);
  Call(f, tgc_scr_bg_sidewalk_stop);
}

QXL_SCRIPT(scr_trigger_load_screen_done) {
  using namespace trigger_road;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    TG_AS(g, w);
    // Replays the environment hook with the stored environment, so a loaded run gets its colour
    // table, traffic and strips again. Its weather rules run too and may change the weather or add
    // "cold".
    g.Call(qxl_Script_scr_trigger_env_change, {Get(f, w.SelfValue(), tgv_road_env)});
  }
  Call(f, tgc_scr_sound_pc_change_mode, {CValue("idle")});
}

QXL_SCRIPT(scr_trigger_car_repair) {
  using namespace trigger_road;
  Call(f, tgc_scr_car_wear_remove, {Call(f, tgc_scr_car_wear_get_id, {CValue("duct_tape")})});
  Call(f, tgc_scr_sfx_play, {CValue(kRepairSound), CValue(), CValue()});
  Write(f, "obj_stats_controller", tgv_car_wears, CValue(0));
}

// Only marks the message for its way out; nothing here destroys it.
QXL_SCRIPT(scr_trigger_any_top_button_activate) {
  using namespace trigger_road;
  if (Exists(f, "obj_tutorial_passive_message")) {
    Write(f, "obj_tutorial_passive_message", tgv_tween_out, CValue(true));
  }
}

TG_BIND(scr_trigger_road_start)
TG_BIND(scr_trigger_road_summary_done)
TG_BIND(scr_trigger_env_change)
TG_BIND(scr_trigger_day_status_change)
TG_BIND(scr_trigger_side_stop_slow_down)
TG_BIND(scr_trigger_side_stop)
TG_BIND(scr_trigger_side_stop_leave)
TG_BIND(scr_trigger_load_screen_done)
TG_BIND(scr_trigger_car_repair)
TG_BIND(scr_trigger_any_top_button_activate)
