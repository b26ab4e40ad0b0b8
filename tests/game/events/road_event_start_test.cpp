// Starting a road event in the hooks' test world: the old road event goes
// first, the car stops only on the road and the traffic is marked only when
// this start paused it, slow driving and the road sprite come from the
// enemy, armour comes before the enemy, the skill bar is readied; and the
// scene of each of the fifty kinds, with its cars, traffic, sound and camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/TriggerKit.h"
#include "game/events/TriggerScripts.h"
#include "tests/game/events/hooks_world.h"

namespace road_event_start_test {

// The two built-ins serve ObjectOf, which asks an instance for its object index and then turns
// that index into a name.
QXL_BUILTIN(object_get_name);
QXL_BUILTIN(variable_instance_get);

// The enemy table: one row per kind, with its stop flag, speed, sprite type
// and sprite.
struct Enemy {
  // The name is written to the table as it stands, and the scene is chosen by exact spelling: a
  // row named Cow gets no scene where cow gets one.
  std::string kind;
  bool stop = false;
  // With -1 a start leaves the road's slow driving as it was. 0 is a real goal, so a test for a
  // positive speed would lose the muddy_road row.
  double speed = -1;
  // A normal row leaves the road's extra sprite and its chance alone. The on_road row with sprite
  // 77 sets the sprite to 77 and the chance to 100.
  const char* spriteType = "normal";
  double sprite = -1;
};

// Writes the rows as parallel arrays on the list object, so a row's position is the id that Start
// takes. Each array is filled before it is stored, and a second call replaces the whole table.
void FillEnemies(const CScriptFrame& f, const std::vector<Enemy>& enemies) {
  const CValue list = HooksWorld_Obj(f, "obj_road_event_list");
  CValue kind = HooksWorld_Array(f, {}), level = HooksWorld_Array(f, {}), stop = HooksWorld_Array(f, {}),
         speed = HooksWorld_Array(f, {}), type = HooksWorld_Array(f, {}), sprite = HooksWorld_Array(f, {});
  for (size_t i = 0; i < enemies.size(); ++i) {
    const int32_t k = int32_t(i);
    kind[k] = CValue(enemies[i].kind.c_str());
    // Levels repeat 1, 2, 3 by position, so neighbouring rows differ and a read from the wrong row
    // shows. Id 2 gives 2 % 3 + 1 = 3, the level the first test expects.
    level[k] = CValue(double(i % 3 + 1));
    stop[k] = CValue(enemies[i].stop);
    speed[k] = CValue(enemies[i].speed);
    type[k] = CValue(enemies[i].spriteType);
    sprite[k] = CValue(enemies[i].sprite);
  }
  HooksWorld_Set(f, list, "enemy", kind);
  HooksWorld_Set(f, list, "enemy_level", level);
  HooksWorld_Set(f, list, "enemy_stop", stop);
  HooksWorld_Set(f, list, "enemy_speed", speed);
  HooksWorld_Set(f, list, "enemy_sprite_type", type);
  HooksWorld_Set(f, list, "enemy_sprite", sprite);
  // The row count is the bound for ids: with four rows, 0 to 3 start an event, while 9 and -1 are
  // refused.
  HooksWorld_Set(f, list, "enemies", CValue(double(enemies.size())));
}

// Returns what the script returns: the new event's instance, or -4 when the id lies outside the
// table.
CValue Start(const CScriptFrame& f, double id) { return f.Call(qxl_Script_scr_create_road_event, {CValue(id)}); }
std::string Field(const CScriptFrame& f, const CValue& target, const char* name) {
  return HooksWorld_Text(f, HooksWorld_Get(f, target, name));
}
std::string Road(const CScriptFrame& f, const char* name) {
  return HooksWorld_Text(f, HooksWorld_Get(f, "obj_road_controller", name));
}
void SetRoad(const CScriptFrame& f, const char* name, const CValue& v) {
  HooksWorld_Set(f, "obj_road_controller", name, v);
}
// Sets the controller's flag directly, so no scr_traffic_pause call enters the log and a test can
// tell traffic that was already paused from a pause made by the start.
void Paused(const CScriptFrame& f, bool on) {
  HooksWorld_Set(f, "obj_traffic_controller", "pause_all_cars", CValue(on));
}
// Liveness is checked first, because a field may hold no instance or one already destroyed; both
// give "none" instead of a read from a missing instance.
std::string ObjectOf(const CScriptFrame& f, const CValue& inst) {
  if (!trig_kit::Live(f, inst)) return "none";
  const CValue index = f.Call(fn_variable_instance_get, {inst, CValue("object_index")});
  return HooksWorld_Text(f, f.Call(fn_object_get_name, {index}));
}

// One run covers all the checks in sequence, and road fields, upgrades and traits carry over from
// one start to the next. The body turns what it sees into text at once, since later starts replace
// the event; the expectations read that text after the run.
TEST(RoadEventStartScenario, ClearsTheWayStopsTheCarAndReadiesTheEncounter) {
  HooksWorld w;
  struct Seen {
    std::string oldGone, count, destination, alreadyPaused, ownPause, slow, armour, mastery, panels, bar, onRoad, badId,
        badCalls, level;
  } seen;
  // Filled inside the run, because the expected call contains the text of the event instance,
  // which is not known before the start.
  std::string armourWanted;
  w.body = [&](const CScriptFrame& f) {
    // Ids by position: 0 stops the car, 1 sets a speed goal of 0, 2 is plain with all defaults, 3
    // brings a road sprite. The starts below pick their row by these numbers.
    FillEnemies(f, {{"robber", true}, {"muddy_road", false, 0}, {"falcon"}, {"tumbleweed", false, -1, "on_road", 77}});
    // A marker no start would write. If it is still there afterwards, the field was left alone,
    // which a default such as false or 0 could not prove.
    for (const char* v : {"slow_driving", "rp_extra_sprite_chance", "road_extra_sprite"})
      SetRoad(f, v, CValue("untouched"));
    SetRoad(f, "mode", CValue("road"));

    // An earlier road event goes before the new one is made.
    const CValue old = HooksWorld_Make(f, "obj_road_event");
    HooksWorld_Set(f, old, "attack_deck", CValue(-1));
    // The plain row is used first, so the slow driving and sprite fields read next must still hold
    // the marker. One live event afterwards shows that the old one went and a single new one came.
    const CValue first = Start(f, 2);
    seen.oldGone = trig_kit::Live(f, old) ? "old lives" : "old gone";
    seen.count = std::to_string(HooksWorld_Count(f, "obj_road_event"));
    seen.slow = Road(f, "slow_driving");
    seen.level = Field(f, first, "enemy_level");
    seen.onRoad = Road(f, "rp_extra_sprite_chance") + " " + Road(f, "road_extra_sprite");

    // A stopping enemy at a destination: no stop, no pause.
    SetRoad(f, "mode", CValue("destination"));
    // The log keeps growing through the run, so its length is taken just before a start and the
    // filter looks only at calls from there on.
    size_t mark = w.calls.size();
    CValue e = Start(f, 0);
    seen.destination =
        HooksWorld_Calls(w, "scr_car_stop,scr_traffic_pause", mark) + "|" + Field(f, e, "paused_traffic");

    // On the road with the traffic already paused: the car stops, nothing is marked.
    SetRoad(f, "mode", CValue("road"));
    Paused(f, true);
    mark = w.calls.size();
    e = Start(f, 0);
    seen.alreadyPaused =
        HooksWorld_Calls(w, "scr_car_stop,scr_traffic_pause", mark) + "|" + Field(f, e, "paused_traffic");
    // The same enemy with the flag cleared: now the start pauses the traffic itself, and
    // paused_traffic becomes true. Together with the case above, this ties the mark to who made
    // the pause, not to the traffic standing still.
    Paused(f, false);
    mark = w.calls.size();
    e = Start(f, 0);
    seen.ownPause = HooksWorld_Calls(w, "scr_car_stop,scr_traffic_pause", mark) + "|" + Field(f, e, "paused_traffic");

    // Speed 0 is a goal too; both upgrades arm the event before its enemy.
    w.upgrades = {"seat_sport", "roof_hardcover"};
    mark = w.calls.size();
    e = Start(f, 1);
    seen.slow += " " + Road(f, "slow_driving") + " " + Road(f, "slow_driving_goal");
    // Both names go into one filter so that the result keeps their order in the log; two separate
    // filters would lose whether armour came before the enemy.
    seen.armour = HooksWorld_Calls(w, "scr_road_event_add_armor,scr_road_event_set_enemy", mark);
    armourWanted = "scr_road_event_add_armor(1); scr_road_event_add_armor(1); scr_road_event_set_enemy(" +
                   HooksWorld_Text(f, e) + ", 1)";
    Start(f, 3);
    seen.onRoad += " / " + Road(f, "rp_extra_sprite_chance") + " " + Road(f, "road_extra_sprite");
    w.upgrades.clear();

    // The mastery flag follows the trait on every start.
    HooksWorld_Set(f, "obj_skill_ui", "driving_mastery", CValue(true));
    Start(f, 2);
    seen.mastery = Field(f, HooksWorld_Obj(f, "obj_skill_ui"), "driving_mastery");
    w.traits.insert("driving_mastery");
    Start(f, 2);
    seen.mastery += " " + Field(f, HooksWorld_Obj(f, "obj_skill_ui"), "driving_mastery");

    // Open panels close through their scripts, closed ones are left alone.
    HooksWorld_Set(f, "obj_journal", "active", CValue(true));
    // The map is the closed panel here, so its close script must be missing from the log, while
    // the journal and calendar scripts appear. The social panel is checked by its activate field,
    // which must turn from false to true.
    HooksWorld_Set(f, "obj_map", "show", CValue(false));
    HooksWorld_Set(f, "obj_calendar", "active", CValue(true));
    HooksWorld_Set(f, "obj_social_ui", "active", CValue(true));
    HooksWorld_Set(f, "obj_social_ui", "activate", CValue(false));
    const CValue bar = HooksWorld_Obj(f, "obj_skill_ui");
    // Distinct numbers make each result traceable: the frame lands on 200, the skill tween on its
    // start of 300, and the expected bar position 232 equals 200 + 30 + 4 - 2.
    HooksWorld_Set(f, bar, "rm_frame_y_out", CValue(200));
    HooksWorld_Set(f, bar, "rm_frame_h", CValue(30));
    HooksWorld_Set(f, bar, "skill_bar_frame_dist", CValue(4));
    HooksWorld_Set(f, bar, "rm_y_offset", CValue(2));
    HooksWorld_Set(f, bar, "skills_tween_y_start", CValue(300));
    mark = w.calls.size();
    Start(f, 2);
    seen.panels = HooksWorld_Calls(w,
                                   "scr_inventory_close,scr_journal_close,scr_music_menu_close,scr_map_close,"
                                   "scr_calendar_close,scr_stat_menu_close",
                                   mark) +
                  "|" + Field(f, HooksWorld_Obj(f, "obj_social_ui"), "activate");
    seen.bar = Field(f, bar, "rm_frame_y") + " " + Field(f, bar, "skill_bar_y") + " " +
               Field(f, bar, "skills_tween_y") + " " + Field(f, bar, "gp_mode");

    // An id outside the table starts nothing and closes nothing.
    const CValue liveBefore = HooksWorld_Obj(f, "obj_road_event");
    mark = w.calls.size();
    seen.badId = HooksWorld_Text(f, Start(f, 9)) + " " + HooksWorld_Text(f, Start(f, -1)) + " " +
                 (HooksWorld_Obj(f, "obj_road_event") == liveBefore ? "kept" : "replaced");
    seen.badCalls = HooksWorld_Calls(w, "scr_", mark);
    HooksWorld_DestroyAll(f, "obj_road_event");
  };
  // A run that reports an error may have left the body early with texts unfilled, so the test
  // stops here instead of comparing them.
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.oldGone, "old gone");
  EXPECT_EQ(seen.count, "1");
  EXPECT_EQ(seen.level, "3");
  EXPECT_EQ(seen.onRoad, "untouched untouched / 100 77");
  EXPECT_EQ(seen.destination, "|false");
  EXPECT_EQ(seen.alreadyPaused, "scr_car_stop(road_event)|false");
  EXPECT_EQ(seen.ownPause, "scr_car_stop(road_event); scr_traffic_pause(true)|true");
  EXPECT_EQ(seen.slow, "untouched true 0");
  EXPECT_EQ(seen.armour, armourWanted);
  EXPECT_EQ(seen.mastery, "false true");
  EXPECT_EQ(seen.panels,
            "scr_inventory_close(); scr_journal_close(); scr_calendar_close(); scr_stat_menu_close()|true");
  EXPECT_EQ(seen.bar, "200 232 300 skills");
  EXPECT_EQ(seen.badId, "-4 -4 kept");
  EXPECT_EQ(seen.badCalls, "");
  EXPECT_NE(w.console.find("enemy 9 is outside the enemy table"), std::string::npos) << w.console;
}

// One kind's scene as the start leaves it: the sound call, the traffic, the
// scripted cars, the camera, the main actor and the tyre sound.
struct SceneCase {
  const char* kind;
  // A null pointer expects no scr_sfx_play call. An empty string expects the call with the sound's
  // id alone, and other text is appended after the id, as in "id, true, false".
  const char* sound;    // "": none; else the flags after the kind's sound: "true, false" ...
  // Looked at only when a sound is expected; null then stands for snd_re_scene_loop.
  const char* soundOf;  // the sound's name (nullptr: the shared scene loop)
  const char* traffic;  // "-", "pause" (marked) or "hold" (not marked)
  // Counts calls to scr_road_controller_add_c_car, so vehicles that are actors, such as the
  // tractor, give 0 here and appear in the actor column.
  int cars;
  const char* camera;  // the zoom's centre, scale and frames
  const char* actor;   // the object of `special_object`, "temp" for a road object, "none"
  const char* tyre;    // "" or the condition
};
constexpr const char* kLoop = "true, false";
constexpr const char* kOnce = "";  // the sound alone
constexpr const char* kNone = nullptr;
// Camera columns are compared as text with the logged arguments, so spacing and number format must
// match the log exactly.
constexpr const char* kDefault = "313, 160, 0.5, 120";
constexpr const char* kWhole = "240, 135, 1, 120";
// The order of the rows sets the ids, but the edge checks look kinds up by name, so rows can be
// moved or added without changing those checks.
const SceneCase kScenes[] = {
    {"slow_driving", kNone, nullptr, "-", 0, kDefault, "none", "slow_driving"},
    {"robber", kNone, nullptr, "-", 0, kDefault, "temp", ""},
    {"pee_break", kNone, nullptr, "-", 0, kDefault, "none", ""},
    {"loan_sharks", kNone, nullptr, "-", 0, kDefault, "temp", ""},
    {"police_pull_over", kOnce, "sfx_re_police_pull_over", "-", 1, kWhole, "none", ""},
    {"police_chase", "true, true", "snd_re_siren_loop", "-", 1, "167, 160, 0.5, 120", "none", ""},
    {"behind_large_truck", kNone, nullptr, "pause", 1, kDefault, "none", ""},
    {"traffic_jam", kLoop, "snd_re_jam_loop", "pause", 4, kDefault, "none", ""},
    {"tailgating", kLoop, nullptr, "pause", 1, "167, 160, 0.5, 120", "none", ""},
    {"thunder_storm", kNone, nullptr, "-", 0, kWhole, "none", ""},
    {"window_cleaner", kOnce, nullptr, "-", 0, "240, 135, 1, 30", "obj_window_cleaner", ""},
    {"water_puddles", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"race_hard_turn", kNone, nullptr, "-", 0, kDefault, "none", ""},
    {"muddy_road", kNone, nullptr, "-", 0, kDefault, "none", "mud"},
    {"rough_terrain", kNone, nullptr, "-", 0, kDefault, "none", "rough_terrain"},
    {"falcon", kNone, nullptr, "-", 0, kDefault, "obj_falcon", ""},
    {"pot_holes", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"tumbleweed", kNone, nullptr, "-", 0, kDefault, "none", ""},
    {"construction_area", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"speed_cameras", kNone, nullptr, "-", 0, kDefault, "obj_re_upcoming", ""},
    {"chicken_race", kLoop, "snd_re_race_loop", "-", 0, kDefault, "obj_re_upcoming", ""},
    {"ambulance", kLoop, "snd_re_ambulance_pass", "-", 0, "168, 160, 0.5, 120", "obj_re_upcoming", ""},
    {"tractor", kLoop, "snd_re_tractor_loop", "pause", 0, kDefault, "obj_tractor", ""},
    {"epa", kNone, nullptr, "pause", 0, kDefault, "obj_epa", ""},
    {"cyclist", kLoop, "snd_re_cyclist_loop", "pause", 0, kDefault, "obj_cyclist", ""},
    {"birds_on_road", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"hh_argument", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"biker_gang", kLoop, nullptr, "-", 0, "240, 155, 0.5, 120", "none", ""},
    {"skate_kids", kLoop, nullptr, "-", 0, kDefault, "obj_skate_kid", ""},
    {"insect_swarm", kLoop, "snd_re_swarm_loop", "-", 0, kDefault, "none", ""},
    {"fireflies", kNone, nullptr, "-", 0, kDefault, "none", ""},
    {"bee", kLoop, "snd_re_bee_loop", "-", 0, kDefault, "none", ""},
    {"cow", kLoop, "snd_re_cow_loop", "pause", 0, kDefault, "none", ""},
    {"fallen_tree", kLoop, nullptr, "hold", 0, kDefault, "none", ""},
    {"fallen_rocks", kNone, nullptr, "pause", 0, kDefault, "none", ""},
    {"snake", kNone, nullptr, "pause", 0, kDefault, "none", ""},
    {"turtle", kNone, nullptr, "pause", 0, kDefault, "none", ""},
    {"car_crash", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"car_weird_sounds", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"sun_in_eyes", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"road_kill", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"kids_playing", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"leg_cramps", "false, false", "sfx_re_leg_cramps", "-", 0, kDefault, "none", ""},
    {"sheep", kLoop, "snd_re_herd_loop", "pause", 0, kDefault, "none", ""},
    {"goats", kLoop, "snd_re_herd_loop", "hold", 0, kDefault, "none", ""},
    {"deer", kNone, nullptr, "pause", 0, kDefault, "obj_deer", ""},
    {"confusing_road", kLoop, nullptr, "-", 0, kDefault, "none", ""},
    {"lost", kNone, nullptr, "-", 0, kDefault, "obj_temp_player_effect", ""},
    {"rainbow", kNone, nullptr, "-", 0, kWhole, "none", ""},
    {"forest_shadows", kNone, nullptr, "-", 0, kDefault, "none", ""},
    // Not a kind of the table, and a kind in other letters: no scene at all.
    {"roadside_stand", kNone, nullptr, "-", 0, kDefault, "none", ""},
    {"Cow", kNone, nullptr, "-", 0, kDefault, "none", ""},
};

// Counts how often the text occurs in a joined call list. Passing the name with its opening
// bracket gives one hit per call; an empty list gives "0".
std::string Count(const std::string& calls, const std::string& what) {
  int n = 0;
  for (size_t at = calls.find(what); at != std::string::npos; at = calls.find(what, at + 1)) ++n;
  return std::to_string(n);
}

// First each row is started once and compared as a whole line, then chosen kinds are started again
// for details the table has no column for. The road set up at the top of the body serves both
// parts, so changing its numbers moves the expected positions.
TEST(RoadEventStartScenario, EachKindBuildsItsSceneOnce) {
  HooksWorld w;
  std::vector<std::string> got, wanted;
  std::string ramp, sign;
  struct Edges {
    std::string jamNone, jamPaused, stops, slowDriving, bikers, marker, lost, police, effects;
  } edges;
  double tjStructs = -1;  // what the enemy set-up leaves in `tj_structs` (-1: the default)
  // Stands in for the enemy set-up and writes to the event it is given. The number is captured by
  // reference, so changing it between starts takes effect on the next one. The cars are made after
  // this call, which is why 0 here gives a jam without cars.
  w.answers["scr_road_event_set_enemy"] = [&tjStructs](const CScriptFrame& f) {
    if (tjStructs >= 0) HooksWorld_Set(f, f.Arg(0), "tj_structs", CValue(tjStructs));
    return CValue();
  };
  // Answers with text instead of an instance, carrying the sprite and the x asked for. That lets
  // the actor check tell a road object from a real instance, and keeps the ramp's position
  // readable in other_object.
  w.answers["scr_create_road_temp_object"] = [](const CScriptFrame& f) {
    return CValue(("temp " + HooksWorld_Text(f, f.Arg(0)) + " " + HooksWorld_Text(f, f.Arg(1))).c_str());
  };
  // The stop point lies 10 short of the asked x: the road that scrolls by.
  w.answers["scr_road_stop_instance_calc_x"] = [](const CScriptFrame& f) { return CValue(f.Arg(0).Real() - 10); };
  w.body = [&](const CScriptFrame& f) {
    std::vector<Enemy> enemies;
    for (const SceneCase& c : kScenes) enemies.push_back({c.kind});
    FillEnemies(f, enemies);
    SetRoad(f, "mode", CValue("road"));
    SetRoad(f, "hh_x_goal", CValue(100));
    SetRoad(f, "road_part_left", CValue(0));
    SetRoad(f, "road_parts", CValue(3));
    // Parts 50 wide at 0, 100 and 200 have their right edges at 50, 150 and 250, so a sign's x
    // tells which part it was placed on.
    SetRoad(f, "road_part_x", HooksWorld_Array(f, {CValue(0), CValue(100), CValue(200)}));
    SetRoad(f, "road_part_w", CValue(50));
    SetRoad(f, "car_x", CValue(50));
    SetRoad(f, "car_w", CValue(30));
    // Gives each start a clean setting: the previous event is destroyed and the traffic flag set
    // before the mark is taken, so calls made by that clean-up stay out of the new event's log.
    // Returns the event with its mark.
    auto start = [&](size_t i, bool paused) {
      HooksWorld_DestroyAll(f, "obj_road_event");
      Paused(f, paused);
      const size_t mark = w.calls.size();
      const CValue e = Start(f, double(i));
      return std::make_pair(e, mark);
    };
    for (size_t i = 0; i < std::size(kScenes); ++i) {
      const SceneCase& c = kScenes[i];
      const auto [e, mark] = start(i, false);
      const bool mine = HooksWorld_Get(f, e, "paused_traffic").Bool();
      const bool held = HooksWorld_Get(f, "obj_traffic_controller", "pause_all_cars").Bool();
      const std::string pauses = HooksWorld_Calls(w, "scr_traffic_pause", mark);
      // The start's script call is logged but does not raise the controller's flag here, so
      // "pause" needs the call and the mark with the flag still down. "hold" is the flag raised
      // directly, with neither call nor mark. Other mixtures become "odd" with the calls, which
      // matches no row.
      const std::string traffic = mine && !held && pauses == "scr_traffic_pause(true)" ? "pause"
                                  : held && !mine && pauses.empty()                    ? "hold"
                                  : !mine && !held && pauses.empty()                   ? "-"
                                                                                       : "odd " + pauses;
      const std::string cars = Count(HooksWorld_Calls(w, "scr_road_controller_add_c_car", mark), "add_c_car(");
      const CValue actor = HooksWorld_Get(f, e, "special_object");
      // A text value comes from the answer above, and its first four letters are "temp"; an
      // instance is named by its object, and a missing one gives "none".
      const std::string who = actor.Text() != nullptr ? HooksWorld_Text(f, actor).substr(0, 4) : ObjectOf(f, actor);
      // The actors' own Create events play their sounds (none in this game: -1).
      std::string sounds = HooksWorld_Calls(w, "scr_sfx_play", mark);
      // The order keeps the list well formed: entries followed by another go first with their
      // separator, then a trailing one with the separator before it, then a lone one. Removing the
      // bare call first would leave stray separators and fail the comparison.
      for (const std::string own : {"scr_sfx_play(-1); ", "; scr_sfx_play(-1)", "scr_sfx_play(-1)"}) {
        for (size_t at = sounds.find(own); at != std::string::npos; at = sounds.find(own)) sounds.erase(at, own.size());
      }
      // Observed and expected lines use the same columns and separators, and one of each is added
      // per row, so equal indexes belong to the same kind. A new column has to be added to both.
      got.push_back(std::string(c.kind) + " | " + sounds + " | " + traffic + " | " + cars + " | " +
                    HooksWorld_Calls(w, "scr_camera_zoom_time", mark) + " | " + who + " | " +
                    HooksWorld_Calls(w, "scr_sound_tire_condition_change", mark));
      std::string sound;
      if (c.sound != nullptr) {
        const std::string of = c.soundOf != nullptr ? c.soundOf : "snd_re_scene_loop";
        // The log shows a sound as its number, so the expected name is resolved to its index while
        // the game's frame is at hand.
        const std::string id = HooksWorld_Text(f, Game_ObjectIndex(f, of.c_str()));
        sound = "scr_sfx_play(" + id + (*c.sound != 0 ? std::string(", ") + c.sound : "") + ")";
      }
      wanted.push_back(std::string(c.kind) + " | " + sound + " | " + c.traffic + " | " + std::to_string(c.cars) +
                       " | scr_camera_zoom_time(" + c.camera + ") | " + c.actor + " | " +
                       (*c.tyre != 0 ? "scr_sound_tire_condition_change(" + std::string(c.tyre) + ")" : ""));
    }
    // The name must match a row exactly; one that is not found gives 0, the slow_driving row.
    auto index = [](const char* kind) {
      for (size_t i = 0; i < std::size(kScenes); ++i) {
        if (std::string(kScenes[i].kind) == kind) return i;
      }
      return size_t(0);
    };
    // A jam without cars waits as any event; a jam in paused traffic still has its cars.
    tjStructs = 0;
    auto [jam, jamMark] = start(index("traffic_jam"), false);
    edges.jamNone = Count(HooksWorld_Calls(w, "scr_road_controller_add_c_car", jamMark), "add_c_car(") + " " +
                    Field(f, jam, "event_start_wait_time");
    tjStructs = -1;
    std::tie(jam, jamMark) = start(index("traffic_jam"), true);
    edges.jamPaused = Count(HooksWorld_Calls(w, "scr_road_controller_add_c_car", jamMark), "add_c_car(") + " " +
                      Field(f, jam, "paused_traffic") + " " + Field(f, jam, "event_start_wait_time") + " " +
                      Road(f, "traffic_jam") + " " + Road(f, "traffic_jam_time");
    // The actors' places from the stop point: +20 after it, +20 and +100 before it.
    for (const char* kind : {"deer", "skate_kids", "window_cleaner"}) {
      const CValue e = start(index(kind), false).first;
      edges.stops += Field(f, HooksWorld_Get(f, e, "special_object"), "draw_x") + " ";
      // The skating scene also has a second object, the ramp. As a road object it is the answer's
      // text, here with x 130.
      if (std::string(kind) == "skate_kids") edges.stops += Field(f, e, "other_object") + " ";
    }
    // The slow-driving sign at the right edge of the last part when none is left of the car.
    size_t mark = start(index("slow_driving"), false).second;
    edges.slowDriving = HooksWorld_Calls(w, "scr_create_road_temp_object", mark);
    // The parts form a ring beginning at the leftmost index. From 0 the last part is 2, with its
    // right edge at 200 + 50 = 250; from 2 the last is (2 + 3 - 1) % 3 = 1, with its edge at 100 +
    // 50 = 150.
    SetRoad(f, "road_part_left", CValue(2));
    mark = start(index("slow_driving"), false).second;
    edges.slowDriving += " / " + HooksWorld_Calls(w, "scr_create_road_temp_object", mark);
    CValue e = start(index("biker_gang"), false).first;
    // All three bikers begin at -100 and differ by their extra x of 0, 60 and 130; biker_c, with
    // the largest, is the one marked as front.
    for (const char* b : {"biker_a", "biker_b", "biker_c"}) {
      const CValue biker = HooksWorld_Get(f, e, b);
      edges.bikers += ObjectOf(f, biker) + " " + Field(f, biker, "draw_x") + " " + Field(f, biker, "x_extra_t") + " " +
                      Field(f, biker, "front") + "; ";
    }
    e = start(index("ambulance"), false).first;
    const CValue marker = HooksWorld_Get(f, e, "special_object");
    edges.marker = Field(f, marker, "draw_x") + " " + Field(f, marker, "draw_y") + " " + Field(f, marker, "iis") + " " +
                   Field(f, marker, "pos");
    e = start(index("lost"), false).first;
    const CValue effect = HooksWorld_Get(f, e, "special_object");
    edges.lost = Field(f, effect, "draw_x") + " " + Field(f, effect, "iis");
    e = start(index("police_chase"), false).first;
    edges.police = ObjectOf(f, HooksWorld_Get(f, e, "gui_effect")) + " " + Field(f, e, "event_start_wait_time");
    // The sprite chance sits on the shared road controller, not on the event, so it is read before
    // the next start can change it.
    e = start(index("construction_area"), false).first;
    edges.effects = Field(f, e, "continuous_sprite_spawn") + " " + Field(f, e, "css_tick_base") + " " +
                    Field(f, e, "css_tick_rand") + " " + Road(f, "rp_extra_sprite_chance");
    e = start(index("insect_swarm"), false).first;
    edges.effects += " / " + Field(f, e, "spawn_insects");
    // Sprite numbers are looked up during the run and kept as text, because the expectations that
    // need them are built after it.
    ramp = HooksWorld_Text(f, Game_ObjectIndex(f, "spr_skate_prop"));
    sign = HooksWorld_Text(f, Game_ObjectIndex(f, "spr_re_slow_driving_sign"));
    HooksWorld_DestroyAll(f, "obj_road_event");
  };
  ASSERT_EQ(HooksWorld_Run(w), "");
  // The loop below indexes both lists by the length of the first, so their sizes must agree before
  // it runs.
  ASSERT_EQ(got.size(), wanted.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], wanted[i]);
  EXPECT_EQ(edges.jamNone, "0 60");
  EXPECT_EQ(edges.jamPaused, "4 false 200 true 400");
  EXPECT_EQ(edges.stops, "110 110 temp " + ramp + " 130 190 ");
  EXPECT_EQ(edges.slowDriving,
            "scr_create_road_temp_object(" + sign + ", 250, 0) / scr_create_road_temp_object(" + sign + ", 150, 0)");
  EXPECT_EQ(edges.bikers, "obj_biker -100 0 false; obj_biker -100 60 false; obj_biker -100 130 true; ");
  EXPECT_EQ(edges.marker, "436 123 3 left");
  EXPECT_EQ(edges.lost, "73 5");
  EXPECT_EQ(edges.police, "obj_siren_light 120");
  EXPECT_EQ(edges.effects, "true 80 120 75 / true");
}

}  // namespace road_event_start_test
