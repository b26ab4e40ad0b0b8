// The road scripts on one road world each: costs, travel times, arrival
// texts and road buffs; the per-road environment lists and layer surfaces;
// road-type changes; and road loading, seeded. The scripts are called
// directly in the scene, right after the controller is made, with logging
// stand-ins for the scripts of other parts they call.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"
#include "tests/game/road/road_world.h"

namespace road_scripts_test {

using road_kit::Obj;

// Engine functions the tests call themselves, to seed the random generator or to inspect what a
// script made. Each binding is resolved by the name in its string.
CFunctionBinding rst_surface_get_width{"surface_get_width"}, rst_surface_get_height{"surface_get_height"},
    rst_surface_free{"surface_free"}, rst_instance_number{"instance_number"}, rst_instance_find{"instance_find"},
    rst_random_set_seed{"random_set_seed"}, rst_sprite_get_name{"sprite_get_name"};

// Gives every checked value one text form, so that expectations can be plain strings. Undefined
// and unset both read "undefined". Booleans are kept away from StatsWorld_Number and go through
// the engine's string function, which gives the 1 and 0 seen in the expected lines.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (road_kit::IsNumber(v) && v.Kind() != VALUE_BOOL) return StatsWorld_Number(v.Real());
  return Game_TextOf(f.Call(rsfn_string, {v}));
}

CValue StandIn(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  // The call is logged before the answer runs, so the log keeps the order in which the scripts
  // were entered.
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Scripts of other parts that neither test world binds.
#define RST_STAND_INS(X)                                                                                            \
  X(scr_close_car_menu)                                                                                             \
  X(scr_top_close_button_right_deactivate) X(scr_road_event_deck_draw) X(scr_sfx_play) X(scr_upgrade_get_stat)      \
      X(scr_upgrade_get_amount) X(scr_trigger_env_change) X(scr_ailment_add) X(scr_bg_railing_change)               \
          X(scr_road_event_deck_setup) X(scr_hh_get_new) X(scr_hh_get_id) X(scr_bg_queue_env) X(scr_bg_queue_bgset) \
              X(scr_bg_queue_specific) X(scr_bgset_get_id) X(scr_bgset_get_env) X(scr_road_log_reset)
// Defines two things per name: a script that forwards to StandIn, and the binding of the global
// variable through which other scripts reach it. The stringized name serves both as the log text
// and as the global's name, so the list entry must be spelled exactly like the script it replaces.
#define RST_STAND_IN(name)                                                  \
  QXL_SCRIPT(road_scripts_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding bind_##name{#name};
// Expanded at namespace scope, because the scripts and bindings must exist before Bind can refer
// to them.
RST_STAND_INS(RST_STAND_IN)

// Scripts of this part that the worlds replace with stand-ins.
CVariableBinding real_type_change{"scr_road_type_change"}, real_cost_mod{"scr_road_buffs_get_cost_mod"},
    real_load{"scr_road_load"}, racing{"RACING"};

void Bind() {
// Uses the same list as the definitions above, so a name added to RST_STAND_INS is both defined
// and bound without a second edit.
#define RST_BIND(name) ::Global(bind_##name) = CValue::Method(&qxl_Script_road_scripts_stand_in_##name, nullptr);
  RST_STAND_INS(RST_BIND)
#undef RST_BIND
  ::Global(real_type_change) = CValue::Method(&qxl_Script_scr_road_type_change, nullptr);
  ::Global(real_cost_mod) = CValue::Method(&qxl_Script_scr_road_buffs_get_cost_mod, nullptr);
  ::Global(real_load) = CValue::Method(&qxl_Script_scr_road_load, nullptr);
}

// These three look the instance up by object name at each call. The map is found only while a
// scene runs, since RunScene creates it just before and destroys it just after.
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Map(const CScriptFrame& f) { return Obj(f, "obj_map"); }

// Runs `scene` in the road scene once the controller exists, with a map.
void RunScene(StatsWorld& w, std::function<void(const CScriptFrame&)> scene) {
  // One frame is enough, as the tests do all their work inside the scene callback and not over
  // time.
  w.frames = 1;
  // This earlier callback sets the speed multiplier to 1, so that the road times expected by the
  // tests are not scaled.
  w.scene = [](const CScriptFrame&) { ::Global(rs_ROAD_SPEED_MULTIPLIER) = CValue(1); };
  // The scene is copied into the callback, but the scenes themselves capture the test's locals by
  // reference. That holds because RoadWorld_Run finishes before RunScene returns, while those
  // locals still exist.
  w.scene2 = [scene](const CScriptFrame& f) {
    Bind();
    road_kit::Make(f, "obj_map");
    scene(f);
    road_kit::DestroyAll(f, "obj_map");  // the run record's step reads a map's fields
  };
  // An empty string means that the run ended without an error. A fatal assertion in a helper
  // leaves only the helper, so after a failed run the test body still goes on to its own
  // comparisons.
  ASSERT_EQ(RoadWorld_Run(w), "");
}

// ---- costs, times, arrival, buffs ---------------------------------------------------

TEST(RoadScripts, CostsTimesArrivalAndBuffs) {
  StatsWorld w;
  // The upgrades the player has in the current case. The answers read it by reference, so changing
  // it between calls takes effect at once.
  std::set<std::string> owned;
  // Returning the argument makes the upgrade's name its own id, which lets scr_upgrade_got look it
  // up directly in the owned set.
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame& f) {
    // Text() can be null for a value that is not text, and a std::string must not be built from a
    // null pointer, so the null test comes first.
    return CValue(f.Arg(0).Text() != nullptr && owned.count(f.Arg(0).Text()) > 0);
  };
  // Upgrade 10 lowers gas costs by 20 %, 11 energy costs by 1, 12 car-health costs by 50 %.
  w.answers["scr_upgrade_get_stat"] = [](const CScriptFrame& f) {
    const int u = f.Arg(0).Int();
    return CValue(u == 10 ? "gas_cost_mod" : u == 11 ? "energy_cost_mod" : "car_health_cost_mod");
  };
  w.answers["scr_upgrade_get_amount"] = [](const CScriptFrame& f) {
    const int u = f.Arg(0).Int();
    return CValue(u == 10 ? 20 : u == 11 ? -1 : 50);
  };
  // The scene only collects text; the comparisons follow after the run, so one mismatch shows the
  // whole list at once.
  std::vector<std::string> gas, times, arrivals, suffixes, buffs;
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue map = Map(f), stats = Stats(f), road = Road(f);
    // Lengths by road index. Roads 0 to 3 serve the gas cases, 4 to 7 the travel times, and 8, 9
    // and 4 the arrival texts.
    const double lengths[] = {75, 105, 0, 30, 0, 12, 16, 36, 22, 14.5};
    for (int i = 0; i < 10; ++i) f.Of(map, rs_road_length)[i] = CValue(lengths[i]);
    // With a base of 30 the lengths give 75 / 30 = 2.5, 105 / 30 = 3.5, 0 and 1. The expected
    // costs 2, 4, 1 and 1 show that halves round to the even number and that a road costs at least
    // 1.
    f.Of(stats, rs_gas_road_drain_base) = CValue(30);
    f.Of(stats, rs_time_tick_normal) = CValue(240);
    // A tick adds 15 minutes, so road 5 with its 3 ticks reads "0:45" and road 7 with 9 ticks
    // "2:15".
    f.Of(stats, rs_time_minute_inc) = CValue(15);
    f.Of(road, rs_road_t_inc_base) = CValue(1.4);

    struct GasCase {
      int road;
      int upgrades;  // 1 true, 0 false, -1 left out, -2 undefined
      const char* type;
      std::set<std::string> owned;
    };
    // The exhaust pipe takes 1 off on the motorway and the muffler 1 off on a country road, so
    // road 1 drops from 4 to 3. The exhaust pipe does nothing in the country, and neither helps in
    // the city. Road 3 on the motorway stays at 1 despite the upgrade.
    const GasCase cases[] = {
        {0, -1, "rough", {}},
        {1, -1, "rough", {}},
        {2, -1, "rough", {}},
        {3, -1, "rough", {}},
        {3, -1, "motorway", {"exhaustpipe"}},
        {1, -1, "motorway", {"exhaustpipe"}},
        {1, 0, "motorway", {"exhaustpipe"}},
        {1, -2, "motorway", {"exhaustpipe"}},
        {1, 1, "country", {"exhaustpipe"}},
        {1, -1, "country", {"muffler"}},
        {1, -1, "city", {"exhaustpipe", "muffler"}},
    };
    for (const GasCase& c : cases) {
      owned = c.owned;
      f.Of(road, rs_road_type) = CValue(c.type);
      // The script's second argument is optional, so leaving it out and passing undefined are
      // different calls and both are tried. Both count the upgrades and give 3 on the motorway,
      // while an explicit false gives 4.
      const CValue cost = c.upgrades == -1 ? f.Call(qxl_Script_scr_road_calc_gas_cost, {CValue(c.road)})
                          : c.upgrades == -2
                              ? f.Call(qxl_Script_scr_road_calc_gas_cost, {CValue(c.road), CValue()})
                              : f.Call(qxl_Script_scr_road_calc_gas_cost, {CValue(c.road), CValue(c.upgrades == 1)});
      gas.push_back(Text(f, cost));
    }

    // With the speed factor 1.4 a length of 4 n gives n ticks.
    for (int r : {4, 5, 6, 7}) times.push_back(Text(f, f.Call(qxl_Script_scr_road_get_time_string, {CValue(r)})));
    // A false second argument gives road 6 six ticks instead of four, so 1:30 instead of 1:00.
    times.push_back(Text(f, f.Call(qxl_Script_scr_road_get_time_string, {CValue(6), CValue(false)})));

    const char* days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 7; ++i) f.Of(stats, rs_day_name)[i] = CValue(days[i]);
    for (int i = 0; i < 12; ++i) {
      f.Of(stats, rs_month_name)[i] = CValue(months[i]);
      // January starts on day index 3, a Wednesday, and every later month one weekday further. The
      // 5th of January is then (3 + 4) % 7 = 0, a Sunday.
      f.Of(stats, rs_month_start_day)[i] = CValue((i + 3) % 7);
    }
    // One month length serves all months here, so the 31st of December is the last day and the
    // next one is the 1st of January.
    f.Of(stats, rs_day_max) = CValue(31);
    // Sets the whole clock before each call, so the cases don't depend on each other. Starting at
    // 22:50 on the 31st of December, 90 minutes on road 8 carry over the hour, day, month and
    // weekday at once, giving "WED, JAN 1st, 12:20 AM".
    auto arrive = [&](int hour, int minute, int day, int month, int r) {
      f.Of(stats, rs_time_hour) = CValue(hour);
      f.Of(stats, rs_time_minute) = CValue(minute);
      f.Of(stats, rs_day) = CValue(day);
      f.Of(stats, rs_month) = CValue(month);
      return Text(f, f.Call(qxl_Script_scr_road_calc_est_time_of_arrival, {CValue(r)}));
    };
    // Road 8 takes 6 ticks (90 minutes) to arrive, road 9 four (60), road 4 none.
    arrivals = {arrive(22, 50, 31, 11, 8), arrive(23, 0, 5, 0, 9), arrive(11, 0, 5, 0, 9), arrive(8, 5, 5, 0, 9)};
    // The days where English ordinals go wrong easily: 11 to 13 take "th" although they end in 1,
    // 2 and 3, while 21 to 23 and 31 don't.
    for (int d : {1, 2, 3, 11, 12, 13, 21, 22, 23, 31}) {
      const std::string t = arrive(10, 0, d, 0, 4);
      // The weekday and month in front, as in "WED, JAN ", take nine characters, so the day starts
      // at index 9 and runs up to the next comma. Road 4 takes no time, so the date stays the one
      // that was set.
      suffixes.push_back(t.substr(9, t.find(',', 9) - 9));
    }

    // Buffs: an empty table, then three rows of which two are on "rough".
    auto mods = [&](const char* label) {
      // Writes one line per state: the cost modifier of each stat, then the panel's flag and
      // timer, then the number of active buffs.
      std::string line = label;
      for (const char* stat : {"gas", "energy", "durability", "carhealth", "money"}) {
        line += " " + Text(f, f.Call(qxl_Script_scr_road_buffs_get_cost_mod, {CValue(stat)}));
      }
      buffs.push_back(line + " panel " + Text(f, f.Of(road, rs_rta_active).Get()) + "/" +
                      Text(f, f.Of(road, rs_rta_active_t).Get()) + " active " +
                      Text(f, f.Of(stats, rs_active_road_buffs).Get()));
    };
    f.Of(road, rs_initialized) = CValue(true);
    f.Of(road, rs_road_type) = CValue("rough");
    f.Of(stats, rs_road_buffs) = CValue(0);
    f.Of(road, rs_rta_active) = CValue(false);
    // The false flag and the timer value 9 are markers. The expected "panel 1/0" can appear only
    // if the update itself opens the panel and restarts its timer, which it does even with an
    // empty table.
    f.Of(road, rs_rta_active_t) = CValue(9);
    f.Call(qxl_Script_scr_road_buffs_update);
    mods("empty");
    f.Of(stats, rs_road_buffs) = CValue(3);
    const char* types[] = {"rough", "rough", "city"};
    for (int i = 0; i < 3; ++i) {
      f.Of(stats, rs_rb_type)[i] = CValue(types[i]);
      // The rows get upgrades 10, 11 and 12 in turn, so "rough" matches the gas and energy
      // upgrades and "city" only the car-health one. Percentages come back as fractions, 20 as
      // 0.2, whereas the energy change stays a plain -1. The car-health modifier shows up under
      // both durability and carhealth.
      f.Of(stats, rs_rb_upg_id)[i] = CValue(10 + i);
    }
    f.Call(qxl_Script_scr_road_buffs_update);
    mods("rough");
    f.Of(road, rs_road_type) = CValue("city");
    f.Of(road, rs_initialized) = CValue(false);
    // The flag is cleared so that the skipped update can be seen: the panel stays 0, and the two
    // buffs of the rough road stay active although the type is now "city".
    f.Of(road, rs_rta_active) = CValue(false);
    f.Call(qxl_Script_scr_road_buffs_update);  // not set up: the list stays
    mods("uninitialised");
    f.Of(road, rs_initialized) = CValue(true);
    f.Call(qxl_Script_scr_road_buffs_update);
    mods("city");
    f.Of(road, rs_initialized) = CValue(false);  // the scene is not really set up
  });
  EXPECT_EQ(gas, (std::vector<std::string>{"2", "4", "1", "1", "1", "3", "4", "3", "4", "3", "4"}));
  EXPECT_EQ(times, (std::vector<std::string>{"0:00", "0:45", "1:00", "2:15", "1:30"}));
  EXPECT_EQ(arrivals, (std::vector<std::string>{"WED, JAN 1st, 12:20 AM", "MON, JAN 6th, 12:00 AM",
                                                "SUN, JAN 5th, 12:00 PM", "SUN, JAN 5th, 09:05 AM"}));
  EXPECT_EQ(suffixes,
            (std::vector<std::string>{"1st", "2nd", "3rd", "11th", "12th", "13th", "21st", "22nd", "23rd", "31st"}));
  EXPECT_EQ(buffs, (std::vector<std::string>{
                       "empty 0 0 0 0 0 panel 1/0 active 0", "rough 0.2 -1 0 0 0 panel 1/0 active 2",
                       "uninitialised 0.2 -1 0 0 0 panel 0/0 active 2", "city 0 0 0.5 0.5 0 panel 1/0 active 1"}));
}

// ---- environment lists and layer surfaces ---------------------------------------------

TEST(RoadScripts, EnvironmentListsAndLayerSurfaces) {
  StatsWorld w;
  std::vector<std::string> got;
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue map = Map(f), road = Road(f);
    // The add scripts append at the current count, so the counts of road 1 must start at 0.
    f.Of(map, rs_road_envs)[1] = CValue(0);
    f.Of(map, rs_road_env_changes)[1] = CValue(0);
    // "forest" is added twice on purpose. The expected count of 2 shows that an environment
    // already in the list is not added again.
    for (const char* env : {"forest", "desert", "forest"})
      f.Call(qxl_Script_scr_road_add_env, {CValue(1), CValue(env)});
    f.Call(qxl_Script_scr_road_add_env_change, {CValue(1), CValue("forest"), CValue(0.25)});
    // The fourth argument marks a change with water. Left out, as in the call before, it is stored
    // as 0, which gives the expected row "0 1".
    f.Call(qxl_Script_scr_road_add_env_change, {CValue(1), CValue("desert"), CValue(0.5), CValue(true)});
    auto row = [&](const CVariableBinding& b) {
      std::string s;
      // Reads the row by its real length and not by the stored count, so an entry written beyond
      // the count would show up too.
      const CValue r = f.Of(map, b)[1].Get();
      for (int32_t i = 0; i < r.Length(); ++i) s += (i ? " " : "") + Text(f, r[i]);
      return s;
    };
    got = {Text(f, f.Of(map, rs_road_envs)[1].Get()),
           row(rs_road_env),
           Text(f, f.Of(map, rs_road_env_changes)[1].Get()),
           row(rs_road_env_change),
           row(rs_road_env_change_pos),
           row(rs_road_env_change_point),
           row(rs_road_env_change_water)};
    f.Of(road, rs_bg_layers) = CValue(3);
    for (int i = 0; i < 3; ++i) {
      // Only the middle layer asks for a surface. The outer two must keep their -1, which shows
      // that the setup makes surfaces just where the flag is set.
      f.Of(road, rs_bg_layer_has_surf)[i] = CValue(i == 1);
      f.Of(road, rs_bg_layer_surf)[i] = CValue(-1);
    }
    // The script works on the fields of the instance it runs as, so it is called with the
    // controller as self.
    QXL_WITH(on, f, road) { on.Call(qxl_Script_scr_road_bg_setup); }
    const CValue surf = f.Of(road, rs_bg_layer_surf)[1].Get();
    got.push_back(Text(f, f.Of(road, rs_bg_layer_surf)[0].Get()) + " " +
                  Text(f, f.Of(road, rs_bg_layer_surf)[2].Get()));
    got.push_back(Text(f, f.Call(rst_surface_get_width, {surf})) + "x" +
                  Text(f, f.Call(rst_surface_get_height, {surf})));
    // The surface is freed by the test once its size has been read; after this the handle stored
    // on the controller no longer names a live surface.
    f.Call(rst_surface_free, {surf});
  });
  EXPECT_EQ(got, (std::vector<std::string>{"2", "forest desert", "2", "forest desert", "0.25 0.5", "0.25 0.5", "0 1",
                                           "-1 -1", "480x270"}));
}

// ---- road-type changes --------------------------------------------------------------------

TEST(RoadScripts, RoadTypeChanges) {
  StatsWorld w;
  // The answers below read these two flags at call time, so the scene can switch a trait or perk
  // on or off between changes.
  bool allergic = true, cityHate = false;
  w.answers["scr_got_trait"] = [&](const CScriptFrame&) { return CValue(allergic); };
  // The ids 4 and 8 are arbitrary but distinct. They come back in the logged flash calls and show
  // that the trait's id and the passive skill's id each reach the right script.
  w.answers["scr_trait_get_id"] = [](const CScriptFrame&) { return CValue(4); };
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(cityHate); };
  w.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(8); };
  // What each change did: the controller's fields (booleans as 1/0), then the calls it made.
  std::vector<std::string> got;
  std::vector<std::string> lookups;
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    f.Of(road, rs_road_type) = CValue("rough");
    f.Of(road, rs_road_env) = CValue("country");
    // Makes index 2 the right-hand road part, which is the one whose sprite the change script
    // replaces. The helper below therefore resets and reads rp_sprite[2].
    f.Of(road, rs_road_part_right) = CValue(2);
    for (int i = 0; i < 3; ++i) f.Of(road, rs_rp_sprite)[i] = CValue(0);
    const CValue start = Game_ObjectIndex(f, "spr_road_rough_start"), end = Game_ObjectIndex(f, "spr_road_rough_end");
    // Makes one change and records it as a line. Panel, sprite and call log are reset first, so
    // that the line holds only what this change did; a panel left alone reads "0/7".
    auto change = [&](const char* type) {
      f.Of(road, rs_rta_active) = CValue(false);
      f.Of(road, rs_rta_active_t) = CValue(7);
      f.Of(road, rs_rp_sprite)[2] = CValue(0);
      w.calls.clear();
      QXL_WITH(on, f, road) { on.Call(qxl_Script_scr_road_type_change, {CValue(type)}); }
      const CValue piece = f.Of(road, rs_rp_sprite)[2].Get();
      std::string line = Text(f, f.Of(road, rs_road_type).Get()) + " " + Text(f, f.Of(road, rs_road_env).Get()) +
                         " panel " + Text(f, f.Of(road, rs_rta_active).Get()) + "/" +
                         Text(f, f.Of(road, rs_rta_active_t).Get()) + " piece " +
                         (piece == start ? "start"
                          : piece == end ? "end"
                                         : "none") +
                         ":";
      for (const std::string& c : w.calls) {
        // rfind with position 0 finds a match only at the start of the text, so this works as a
        // prefix test.
        if (c.rfind("scr_ailment_got", 0) != 0) line += " " + c;  // the stats text's own reads
      }
      got.push_back(line);
    };
    change("country");  // leaving the rough stretch, allergic
    change("country");  // again: only the common steps
    allergic = false;
    change("city");  // no hitchhiker hates the city
    // Sets only the type back and leaves the environment at "city". The next change to the city
    // still calls scr_trigger_env_change, so that call follows the new road type and not a
    // difference in environment.
    f.Of(road, rs_road_type) = CValue("country");
    cityHate = true;
    change("city");
    // Going from the city to the rough road keeps the environment "city", and the line shows the
    // start sprite and no call for the environment.
    change("rough");

    QXL_WITH(on, f, road) {
      // The count is cleared first so that the two additions land at indexes 0 and 1. The line
      // below then reads the count, the second entry's type and position, and the first entry's
      // done flag, which starts as 0.
      on.Self(rs_rt_changes) = CValue(0);
      on.Call(qxl_Script_scr_road_type_change_add, {CValue("city"), CValue(40)});
      on.Call(qxl_Script_scr_road_type_change_add, {CValue("rough"), CValue(75)});
    }
    lookups.push_back(Text(f, f.Of(road, rs_rt_changes).Get()) + " " + Text(f, f.Of(road, rs_rt_change)[1].Get()) +
                      " " + Text(f, f.Of(road, rs_rt_change_pos)[1].Get()) + " " +
                      Text(f, f.Of(road, rs_rt_change_done)[0].Get()));

    const CValue list = road_kit::Make(f, "obj_road_event_list");
    const char* keys[] = {"country", "motorway", "rough", "city", "other"};
    for (int i = 0; i < 5; ++i) f.Of(list, rs_road_type)[i] = CValue(keys[i]);
    // Five keys are stored but only four are counted, so "other" at index 4 must not be found and
    // gives -1. "City" gives -1 as well, as the lookup respects case.
    f.Of(list, rs_road_types) = CValue(4);
    for (const char* key : {"city", "other", "country", "City"}) {
      lookups.push_back(std::string(key) + " " + Text(f, f.Call(qxl_Script_scr_road_type_get_id, {CValue(key)})));
    }
    // The icon lookup is more tolerant than the id lookup: "motor_way" gives the motorway icon,
    // and "Country" the country icon.
    for (const char* key : {"motorway", "motor_way", "rough", "city", "country", "Country"}) {
      const CValue icon = f.Call(qxl_Script_scr_road_type_get_icon, {CValue(key)});
      lookups.push_back(std::string(key) + " " + Game_TextOf(f.Call(rst_sprite_get_name, {icon})));
    }
  });
  // The calls that end every line of this test, even when the type stays the same.
  const std::string common =
      " scr_bg_railing_change() scr_road_event_deck_setup() scr_introspection_deck_update(road) "
      "scr_banter_deck_shuffle()";
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "country country panel 1/0 piece end: scr_sound_tire_condition_change(country) "
                "scr_got_trait(allergic) scr_stat_change(energy, -1) scr_trait_get_id(allergic) "
                "scr_create_passive_effect_flash_trait(4)" +
                    common,
                "country country panel 0/7 piece none:" + common,
                "city city panel 1/0 piece none: scr_sound_tire_condition_change(city) scr_trigger_env_change(city) "
                "scr_hh_got_perk(hh_city_hate)" +
                    common,
                "city city panel 1/0 piece none: scr_sound_tire_condition_change(city) "
                "scr_trigger_env_change(city) scr_hh_got_perk(hh_city_hate) "
                "scr_ailment_add(sad) scr_passive_skill_get_id(hh_city_hate) "
                "scr_create_passive_effect_flash_passive_skill(8)" +
                    common,
                "rough city panel 1/0 piece start: scr_sound_tire_condition_change(rough)" + common}));
  EXPECT_EQ(lookups,
            (std::vector<std::string>{"2 rough 75 0", "city 3", "other -1", "country 0", "City -1",
                                      "motorway spr_road_type_icon_motorway", "motor_way spr_road_type_icon_motorway",
                                      "rough spr_road_type_icon_rough", "city spr_road_type_icon_city",
                                      "country spr_road_type_icon_country", "Country spr_road_type_icon_country"}));
}

// ---- road-event start and threat strings ---------------------------------------------------

TEST(RoadScripts, RoadEventStartAndThreatStrings) {
  StatsWorld w;
  // The deck hands out enemy 1. Seeing enemy 1 in a line thus proves that the deck was asked,
  // which happens for -1 and for a missing argument but not for the explicit 0.
  w.answers["scr_road_event_deck_draw"] = [](const CScriptFrame&) { return CValue(1); };
  std::vector<std::string> got, threats;
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue list = road_kit::Make(f, "obj_road_event_list");
    // Enemy 0's name is 25 cells of the 8-pixel banner font wide: 200 pixels.
    const char* names[] = {"a rather long enemy name!", "Pee break"};
    for (int i = 0; i < 2; ++i) f.Of(list, rs_enemy_name)[i] = CValue(names[i]);
    // The wait is this base plus half the width of the name: 60 + 200 / 2 = 160 for enemy 0 and 60
    // + 72 / 2 = 96 for enemy 1. The banner's tween takes the same time as the wait.
    f.Of(road, rs_road_event_delay_time_base) = CValue(60);
    auto start = [&](const char* label, std::initializer_list<CValue> args) {
      w.calls.clear();
      // An empty list stands for a call without arguments, which must be told apart from passing
      // -1. Only the first element of a longer list would be used.
      if (args.size() == 0) {
        f.Call(qxl_Script_scr_road_controller_start_road_event);
      } else {
        f.Call(qxl_Script_scr_road_controller_start_road_event, {*args.begin()});
      }
      const CValue banners = Game_ObjectIndex(f, "obj_gui_sprite_scrolling");
      const int32_t n = f.Call(rst_instance_number, {banners}).Int();
      // Banners of earlier starts stay alive, so the count grows from 1 to 3 and the newest one is
      // read at the last index.
      const CValue banner = f.Call(rst_instance_find, {banners, CValue(n - 1)});
      std::string line = std::string(label) + ": " + Text(f, f.Of(road, rs_road_mode).Get()) + " t " +
                         Text(f, f.Of(road, rs_road_event_delay_t).Get()) + " enemy " +
                         Text(f, f.Of(road, rs_upcoming_road_event_id).Get()) + " wait " +
                         Text(f, f.Of(road, rs_road_event_delay_time).Get()) + " banner " + std::to_string(n) + " " +
                         Text(f, f.Of(banner, rs_text).Get()) + " " + Text(f, f.Of(banner, rs_w).Get()) + " " +
                         Text(f, f.Of(banner, rs_tween_time).Get()) + " " + Text(f, f.Of(banner, rs_goal_x).Get()) +
                         ":";
      for (const std::string& c : w.calls) line += " " + c;
      got.push_back(line);
    };
    start("chosen", {CValue(0)});
    f.Of(road, rs_road_event_delay_t) = CValue(30);  // part-way through the wait
    start("again", {CValue(-1)});
    // With the menu open the start must also close it, which adds the call that deactivates the
    // close button and leaves no obj_hh_menu, so the line after this start reads "hh menu 0".
    road_kit::Make(f, "obj_hh_menu");
    start("menu open", {});
    got.push_back("hh menu " + Text(f, CValue(Game_InstanceExists(f, "obj_hh_menu"))));

    // The three arrays describe eight enemies by index. A threat string uses only the enemies
    // whose road type and level both match, so the lower-case "ee" of level 2 stays out of the
    // level 1 country string.
    const char* rt[] = {"country", "country", "country", "city", "rough", "country", "motorway", "motorway"};
    const double level[] = {1, 1, 1, 1, 1, 2, 1, 1};
    const char* pattern[] = {"EE", "EG", "GD", "MMMM", "XAR", "ee", "eg", "GD"};
    for (int i = 0; i < 8; ++i) {
      f.Of(list, rs_enemy_rt)[i] = CValue(rt[i]);
      f.Of(list, rs_enemy_level)[i] = CValue(level[i]);
      f.Of(list, rs_enemy_pattern)[i] = CValue(pattern[i]);
    }
    f.Of(list, rs_enemies) = CValue(8);
    // The last pair matches no enemy at all and must give an empty string, just as the rough road
    // does, whose only pattern has no counted letters.
    for (auto [type, lvl] : std::vector<std::pair<const char*, double>>{
             {"country", 1}, {"country", 2}, {"city", 1}, {"rough", 1}, {"motorway", 1}, {"city", 3}}) {
      threats.push_back(Text(f, f.Call(qxl_Script_scr_road_type_get_threat_string, {CValue(type), CValue(lvl)})));
    }
  });
  // The banner ends as far beyond the left edge as it began beyond the right: its text's
  // width and the warning sprite's (8 here).
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "chosen: road_event_wait t 0 enemy 0 wait 160 banner 1 A RATHER LONG ENEMY NAME! 200 160 -208: "
                "scr_close_car_menu() scr_sfx_play(-1)",
                "again: road_event_wait t 0 enemy 1 wait 96 banner 2 PEE BREAK 72 96 -80: scr_close_car_menu() "
                "scr_road_event_deck_draw() scr_sfx_play(-1)",
                "menu open: road_event_wait t 0 enemy 1 wait 96 banner 3 PEE BREAK 72 96 -80: scr_close_car_menu() "
                "scr_top_close_button_right_deactivate() scr_road_event_deck_draw() scr_sfx_play(-1)",
                "hh menu 0"}));
  // EE EG GD: E 3, G 2, D 1 of 6 -> 5, 3.3, 1.7 tenths; lower case counts; X, A, R count for nothing;
  // eg GD: 2.5, 5, 2.5 tenths round to the even 2, 5, 2 (nine letters).
  EXPECT_EQ(threats, (std::vector<std::string>{"eeeeegggdd", "eeeeeeeeee", "mmmmmmmmmm", "", "eegggggdd", ""}));
}

// ---- road loading --------------------------------------------------------------------------

struct Loaded {
  // The banter count starts at -1 so that a result never filled in differs from a road with 0
  // banters. deadFromHalf counts the dead signs at position 50 or later, the second half of a road
  // that ends at 100.
  int signs = 0, dead = 0, deadFromHalf = 0, banters = -1;
  std::string kinds, time, gas, rt;
};

// Loads road `r` of the map on the controller and sums up what it holds.
Loaded Load(const CScriptFrame& f, const CValue& r) {
  const CValue road = Road(f);
  // The load script takes its road from the controller's road id and not from an argument, so the
  // id must be set before the call.
  f.Of(road, rs_road_id) = r;
  QXL_WITH(on, f, road) { on.Call(qxl_Script_scr_road_load); }
  Loaded l;
  l.signs = f.Of(road, rs_road_signs).Get().Int();
  for (int32_t i = 0; i < l.signs; ++i) {
    const bool dead = f.Of(road, rs_road_sign_dead)[i].Get().Bool();
    l.dead += dead;
    l.deadFromHalf += dead && f.Of(road, rs_road_sign_x)[i].Get().Real() >= 50;
    const CValue kind = f.Of(road, rs_road_sign)[i].Get();
    // Ordinary road events are left out, so the text names just the special signs, as index, kind
    // and id. "1:hh/7 " is a hitchhiker with id 7 on the second sign.
    if (!road_kit::IsText(kind, "road_event")) {
      l.kinds += std::to_string(i) + ":" + Text(f, kind) + "/" + Text(f, f.Of(road, rs_road_sign_id)[i].Get()) + " ";
    }
  }
  l.banters = f.Of(road, rs_max_banters).Get().Int();
  l.time = Text(f, f.Of(road, rs_road_time).Get());
  l.gas = Text(f, f.Of(road, rs_road_gas_cost).Get());
  const int32_t n = f.Of(road, rs_rt_changes).Get().Int();
  for (int32_t i = 0; i < n; ++i) {
    // Each entry reads as type@position; the entry at 0 is the road type the drive starts with.
    l.rt += Text(f, f.Of(road, rs_rt_change)[i].Get()) + "@" + Text(f, f.Of(road, rs_rt_change_pos)[i].Get()) + " ";
  }
  return l;
}

TEST(RoadScripts, RoadLoading) {
  StatsWorld w;
  w.answers["scr_hh_get_new"] = [](const CScriptFrame&) { return CValue(7); };
  // Gives the hiker an id of his own, so that "hh/12" in a result can only come from a lookup of
  // "hiker".
  w.answers["scr_hh_get_id"] = [](const CScriptFrame& f) {
    return CValue(road_kit::IsText(f.Arg(0), "hiker") ? 12 : 11);
  };
  std::vector<int> counts;
  std::vector<std::string> hitchhikers, queues;
  Loaded race, example, thinned, city, reverse, outside, bare;
  std::vector<std::string> exampleQueue, dropped, bareQueue;
  RunScene(w, [&](const CScriptFrame& f) {
    // Loading draws random numbers, so the expected sign counts belong to this seed and this order
    // of loads. Adding, removing or moving a load before the next seeding can change them.
    f.Call(rst_random_set_seed, {CValue(165)});
    const CValue map = Map(f), stats = Stats(f), road = Road(f);
    f.Of(road, rs_pixels_per_second) = CValue(600);
    // Positions on the controller run from 0 to 100, while the map stores them as fractions; a
    // change at 0.5 on the map becomes 50.
    f.Of(road, rs_car_pos_max) = CValue(100);
    f.Of(map, rs_roads) = CValue(40);
    f.Of(map, rs_reverse_mode) = CValue(false);
    f.Of(map, rs_dest_selected) = CValue(2);
    // Only slot 5 names a destination, number 9. Selecting destination 9 later is what makes a
    // road lead to the mountain top.
    for (int i = 0; i < 7; ++i) f.Of(map, rs_special_dest)[i] = CValue(i == 5 ? 9 : -1);
    f.Of(map, rs_dest_bgset)[0] = CValue(4);
    f.Of(map, rs_dest_bgset)[1] = CValue(5);
    // Destination 2 has no background set, marked by -1; the last case uses it as a goal.
    // Destination 1, the goal of the other roads, has set 5, which is the first argument in the
    // expected queue calls.
    f.Of(map, rs_dest_bgset)[2] = CValue(-1);
    for (int d = 0; d < 3; ++d) {
      for (int k = 0; k < 3; ++k) f.Of(map, rs_dest_coast)[d][k] = CValue(false);
    }
    // Road r: length (seconds of driving), goal destination 1, a country road.
    auto road_of = [&](int r, double length) {
      f.Of(map, rs_road_length)[r] = CValue(length);
      f.Of(map, rs_road_length_km)[r] = CValue(10);
      f.Of(map, rs_road_dest_start)[r] = CValue(0);
      f.Of(map, rs_road_dest_goal)[r] = CValue(1);
      f.Of(map, rs_road_side_stops)[r] = CValue(0);
      f.Of(map, rs_road_type_changes)[r] = CValue(0);
      f.Of(map, rs_road_env_changes)[r] = CValue(0);
      f.Of(map, rs_road_start_road_type)[r] = CValue("country");
      f.Of(map, rs_road_end_road_type)[r] = CValue("rough");
      return CValue(r);
    };
    // Gives all forty roads valid data, so a load never reads a missing field whatever road it
    // picks.
    for (int i = 0; i < 40; ++i) road_of(i, 1);
    for (int k = 0; k < 80; ++k) f.Of(stats, rs_counter)[k] = CValue(0);
    // With this counter at 1 a load places a new hitchhiker, as the second hitchhiker case shows,
    // so the counts below are taken with it at 2.
    f.Of(stats, rs_counter)[47] = CValue(2);

    // Sign counts by n = road_time / 600 rounded, then the two halves.
    for (int n = 0; n <= 6; ++n) counts.push_back(Load(f, road_of(n, 10 * n)).signs);
    counts.push_back(Load(f, road_of(7, 25)).signs);
    counts.push_back(Load(f, road_of(8, 35)).signs);

    // The log is cleared so that the queue read below holds the calls of this one load only.
    w.calls.clear();
    example = Load(f, road_of(10, 72));
    exampleQueue = StatsWorld_Calls(w, "scr_bg_queue_bgset");

    ::Global(racing) = CValue(true);
    w.calls.clear();
    // Has the same length as the worked example, so the differences come from racing: the time is
    // 1200 instead of 4320, the type is "rough" although the map says "country", and there are no
    // banters or hitchhikers.
    race = Load(f, road_of(11, 72));
    // Adds up the calls of all three queue scripts, so a single 0 covers them together.
    queues.push_back(std::to_string(StatsWorld_Calls(w, "scr_bg_queue_bgset").size() +
                                    StatsWorld_Calls(w, "scr_bg_queue_env").size() +
                                    StatsWorld_Calls(w, "scr_bg_queue_specific").size()));
    ::Global(racing) = CValue(false);

    // Hitchhikers: the first road, the second, the mountain top with the Hiker's quest done.
    f.Of(stats, rs_counter)[47] = CValue(0);
    hitchhikers.push_back(Load(f, road_of(12, 72)).kinds);
    f.Of(stats, rs_counter)[47] = CValue(1);
    hitchhikers.push_back(Load(f, road_of(12, 72)).kinds);
    f.Of(stats, rs_counter)[47] = CValue(2);
    f.Of(stats, rs_counter)[66] = CValue(1);
    // The hiker case needs the quest counter and the selected destination together, so both are
    // set before the load and put back after it.
    f.Of(map, rs_dest_selected) = CValue(9);
    hitchhikers.push_back(Load(f, road_of(13, 80)).kinds);
    f.Of(map, rs_dest_selected) = CValue(2);
    f.Of(stats, rs_counter)[66] = CValue(0);
    f.Of(stats, rs_counter)[47] = CValue(0);

    // The same seed with and without a city from the middle of the road on.
    f.Call(rst_random_set_seed, {CValue(7)});
    // The load without a city: it must thin out at least one sign, which shows that this seed does
    // remove signs.
    thinned = Load(f, road_of(14, 70));
    f.Of(map, rs_road_type_changes)[14] = CValue(1);
    f.Of(map, rs_road_type_change)[14][0] = CValue("city");
    f.Of(map, rs_road_type_change_pos)[14][0] = CValue(0.5);
    f.Call(rst_random_set_seed, {CValue(7)});
    city = Load(f, road_of(14, 70));
    f.Of(map, rs_road_type_changes)[14] = CValue(1);  // road_of reset the count
    // Seeding again gives this load the same random sequence as the one without the city, so the
    // type change is the only input that differs.
    f.Call(rst_random_set_seed, {CValue(7)});
    city = Load(f, CValue(14));

    // Environment changes at or past the arrival mark are dropped.
    road_of(15, 72);
    f.Of(map, rs_road_env_changes)[15] = CValue(3);
    const char* envs[] = {"forest", "desert", "mountain"};
    // The arrival mark lies at 85. The change at 0.85 falls exactly on it and is dropped like the
    // one at 0.9, so only the forest at 0.5 is queued, in four steps from 48 to 50.
    const double at[] = {0.5, 0.85, 0.9};
    for (int k = 0; k < 3; ++k) {
      f.Of(map, rs_road_env_change)[15][k] = CValue(envs[k]);
      f.Of(map, rs_road_env_change_pos)[15][k] = CValue(at[k]);
    }
    w.calls.clear();
    Load(f, CValue(15));
    dropped = StatsWorld_Calls(w, "scr_bg_queue_env");

    // Driven backwards: from the end's road type, a change at 0.3 lands at 70.
    road_of(16, 72);
    f.Of(map, rs_road_type_changes)[16] = CValue(1);
    f.Of(map, rs_road_type_change)[16][0] = CValue("motorway");
    f.Of(map, rs_road_type_change_pos)[16][0] = CValue(0.3);
    f.Of(map, rs_reverse_mode) = CValue(true);
    // A position p on the map becomes (1 - p) * 100 in reverse, so 0.3 gives 70, and the drive
    // starts with the end type "rough".
    reverse = Load(f, CValue(16));
    f.Of(map, rs_reverse_mode) = CValue(false);

    // Bad input: a road outside the map's roads, a goal without a background set.
    road_of(0, 72);
    // Road 99 falls back to road 0, which was just given the length 72 because the sign counts had
    // left it at 0. The time 4320 therefore proves that road 0 was loaded, and the controller's
    // road id is corrected to 0 as well.
    outside = Load(f, CValue(99));
    queues.push_back(Text(f, f.Of(road, rs_road_id).Get()));
    road_of(17, 72);
    f.Of(map, rs_road_dest_goal)[17] = CValue(2);
    w.calls.clear();
    // The missing background set skips only the queue; the rest of the road still loads, as its
    // type entry "country@0" shows.
    bare = Load(f, CValue(17));
    bareQueue = StatsWorld_Calls(w, "scr_bg_queue_bgset");
  });
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 4, 3, 4, 5, 3, 3}));

  // The worked example: 4,320 steps, 6 signs, two thinned out, arrival at 78.1 / 80.8 / 85.
  const double rate = 60.0 / 4320 * 100;
  EXPECT_EQ(example.time, "4320");
  EXPECT_EQ(example.signs, 6);
  EXPECT_EQ(example.banters, 2);  // ceil((6 - 2) / 2)
  // Thinning is random, so the test sets only an upper limit here and not an exact number.
  EXPECT_LE(example.dead, 2);
  EXPECT_EQ(exampleQueue,
            (std::vector<std::string>{
                "scr_bg_queue_bgset(5, 0, 1)", "scr_bg_queue_bgset(5, 10, 2)", "scr_bg_queue_bgset(5, 50, 3)",
                "scr_bg_queue_bgset(5, " + StatsWorld_Number(85 - 5 * rate) + ", 5)",
                "scr_bg_queue_bgset(5, " + StatsWorld_Number(85 - 3 * rate) + ", 6)", "scr_bg_queue_bgset(5, 85, 7)"}));
  EXPECT_NEAR(85 - 5 * rate, 78.1, 0.05);
  EXPECT_NEAR(85 - 3 * rate, 80.8, 0.05);

  EXPECT_EQ(race.signs, 6);
  EXPECT_EQ(race.time, "1200");
  EXPECT_EQ(race.gas, "4");
  EXPECT_EQ(race.rt, "rough@0 ");
  EXPECT_EQ(race.kinds, "");
  EXPECT_EQ(race.banters, 0);
  EXPECT_EQ(queues.at(0), "0");

  EXPECT_EQ(hitchhikers, (std::vector<std::string>{"", "1:hh/7 ", "6:hh/12 "}));

  EXPECT_GT(thinned.dead, 0);
  EXPECT_EQ(city.deadFromHalf, 0);
  EXPECT_EQ(city.rt, "country@0 city@50 ");

  EXPECT_EQ(dropped, (std::vector<std::string>{"scr_bg_queue_env(forest, 48, 5)", "scr_bg_queue_env(forest, 49, 6)",
                                               "scr_bg_queue_env(forest, 50, 7)", "scr_bg_queue_env(forest, 50, 9)"}));
  EXPECT_EQ(reverse.rt, "rough@0 motorway@70 ");

  EXPECT_EQ(queues.at(1), "0");
  EXPECT_EQ(outside.time, "4320");
  // Bad input must be reported exactly once, so the matching log lines are counted and not just
  // searched for.
  EXPECT_EQ(StatsWorld_Lines(w, "scr_road_load: road 99 is not a road of the map, loading road 0"), 1u);
  EXPECT_EQ(bareQueue, std::vector<std::string>{});
  EXPECT_EQ(StatsWorld_Lines(w, "scr_road_load: the goal 2 has no background set, no environment queued"), 1u);
  EXPECT_EQ(bare.rt, "country@0 ");
}

#undef RST_STAND_IN
#undef RST_STAND_INS

}  // namespace road_scripts_test
