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

QXL_BUILTIN(object_get_name);
QXL_BUILTIN(variable_instance_get);

// The enemy table: one row per kind, with its stop flag, speed, sprite type
// and sprite.
struct Enemy {
  std::string kind;
  bool stop = false;
  double speed = -1;
  const char* spriteType = "normal";
  double sprite = -1;
};

void FillEnemies(const CScriptFrame& f, const std::vector<Enemy>& enemies) {
  const CValue list = HooksWorld_Obj(f, "obj_road_event_list");
  CValue kind = HooksWorld_Array(f, {}), level = HooksWorld_Array(f, {}), stop = HooksWorld_Array(f, {}),
         speed = HooksWorld_Array(f, {}), type = HooksWorld_Array(f, {}), sprite = HooksWorld_Array(f, {});
  for (size_t i = 0; i < enemies.size(); ++i) {
    const int32_t k = int32_t(i);
    kind[k] = CValue(enemies[i].kind.c_str());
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
  HooksWorld_Set(f, list, "enemies", CValue(double(enemies.size())));
}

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
void Paused(const CScriptFrame& f, bool on) {
  HooksWorld_Set(f, "obj_traffic_controller", "pause_all_cars", CValue(on));
}
std::string ObjectOf(const CScriptFrame& f, const CValue& inst) {
  if (!trig_kit::Live(f, inst)) return "none";
  const CValue index = f.Call(fn_variable_instance_get, {inst, CValue("object_index")});
  return HooksWorld_Text(f, f.Call(fn_object_get_name, {index}));
}

TEST(RoadEventStartScenario, ClearsTheWayStopsTheCarAndReadiesTheEncounter) {
  HooksWorld w;
  struct Seen {
    std::string oldGone, count, destination, alreadyPaused, ownPause, slow, armour, mastery, panels, bar, onRoad, badId,
        badCalls, level;
  } seen;
  std::string armourWanted;
  w.body = [&](const CScriptFrame& f) {
    FillEnemies(f, {{"robber", true}, {"muddy_road", false, 0}, {"falcon"}, {"tumbleweed", false, -1, "on_road", 77}});
    for (const char* v : {"slow_driving", "rp_extra_sprite_chance", "road_extra_sprite"})
      SetRoad(f, v, CValue("untouched"));
    SetRoad(f, "mode", CValue("road"));

    // An earlier road event goes before the new one is made.
    const CValue old = HooksWorld_Make(f, "obj_road_event");
    HooksWorld_Set(f, old, "attack_deck", CValue(-1));
    const CValue first = Start(f, 2);
    seen.oldGone = trig_kit::Live(f, old) ? "old lives" : "old gone";
    seen.count = std::to_string(HooksWorld_Count(f, "obj_road_event"));
    seen.slow = Road(f, "slow_driving");
    seen.level = Field(f, first, "enemy_level");
    seen.onRoad = Road(f, "rp_extra_sprite_chance") + " " + Road(f, "road_extra_sprite");

    // A stopping enemy at a destination: no stop, no pause.
    SetRoad(f, "mode", CValue("destination"));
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
    Paused(f, false);
    mark = w.calls.size();
    e = Start(f, 0);
    seen.ownPause = HooksWorld_Calls(w, "scr_car_stop,scr_traffic_pause", mark) + "|" + Field(f, e, "paused_traffic");

    // Speed 0 is a goal too; both upgrades arm the event before its enemy.
    w.upgrades = {"seat_sport", "roof_hardcover"};
    mark = w.calls.size();
    e = Start(f, 1);
    seen.slow += " " + Road(f, "slow_driving") + " " + Road(f, "slow_driving_goal");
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
    HooksWorld_Set(f, "obj_map", "show", CValue(false));
    HooksWorld_Set(f, "obj_calendar", "active", CValue(true));
    HooksWorld_Set(f, "obj_social_ui", "active", CValue(true));
    HooksWorld_Set(f, "obj_social_ui", "activate", CValue(false));
    const CValue bar = HooksWorld_Obj(f, "obj_skill_ui");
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

}  // namespace road_event_start_test
