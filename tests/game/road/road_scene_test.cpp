// The road scene's scripts on the road scene world (tests/game/road/
// road_scene.toml), one run each: the scene's set-up (fresh and from a save)
// and the ring clean-up; the start from a destination, a side stop and a
// stop; stopping distances, warnings, tweens and the road panel's icons; the
// race from its Create to the finish; the glow and rain drawing; and the
// layer rebuild. Scripts of other parts are logging stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/road/road_world.h"

namespace road_scene_test {

using road_kit::Obj;

const char* const kScenario = "tests/game/road/road_scene.scenario";

CFunctionBinding rsc_instance_number{"instance_number"}, rsc_random_set_seed{"random_set_seed"},
    rsc_sprite_get_name{"sprite_get_name"}, rsc_surface_get_width{"surface_get_width"},
    rsc_surface_get_height{"surface_get_height"}, rsc_instance_destroy{"instance_destroy"},
    rsc_path_add{"path_add"}, rsc_path_add_point{"path_add_point"}, rsc_variable_instance_get{"variable_instance_get"},
    rsc_alarm_get{"alarm_get"};
CVariableBinding rsc_IS_LOADING{"IS_LOADING"}, rsc_CURRENT_CAR{"CURRENT_CAR"}, rsc_RACING{"RACING"},
    rsc_LAST_DEST_ID{"LAST_DEST_ID"}, rsc_DEST_ID{"DEST_ID"}, rsc_MAP_DEST_ID{"MAP_DEST_ID"}, rsc_quill{"quill"};

std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (road_kit::IsNumber(v) && v.Kind() != VALUE_BOOL) return StatsWorld_Number(v.Real());
  return Game_TextOf(f.Call(rsfn_string, {v}));
}
std::string SpriteName(const CScriptFrame& f, const CValue& v) {
  const CValue name = f.Call(rsc_sprite_get_name, {v});
  return name.Text() != nullptr ? name.Text() : Text(f, v);
}

CValue StandIn(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Scripts of other parts the road world does not stand in for.
#define RSC_STAND_INS(X)                                                                                             \
  X(scr_hhs_in_car_update)                                                                                           \
  X(scr_car_stats_update) X(scr_upgrades_disable_items) X(scr_upgrade_get_id) X(scr_road_event_deck_setup)           \
      X(scr_introspection_deck_update) X(scr_create_button_text) X(scr_create_button) X(scr_bg_strips_set_from_bgset) \
          X(scr_bgset_get_id) X(scr_create_temp_bg_object) X(scr_weather_change) X(scr_road_buffs_update)            \
              X(scr_music_disable_cds) X(scr_break_glasses) X(scr_destination_option_get_id) X(scr_music_pause)      \
                  X(scr_save_game) X(scr_trigger_env_change) X(scr_bg_layer_part_update)
#define RSC_STAND_IN(name)                                                 \
  QXL_SCRIPT(road_scene_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding bind_##name{#name};
RSC_STAND_INS(RSC_STAND_IN)
QXL_SCRIPT(road_scene_stand_in_quill) { f.Return(StandIn(f, "quill")); }

void Bind() {
#define RSC_BIND(name) ::Global(bind_##name) = CValue::Method(&qxl_Script_road_scene_stand_in_##name, nullptr);
  RSC_STAND_INS(RSC_BIND)
#undef RSC_BIND
}

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
CValue Make(const CScriptFrame& f, const char* object) { return road_kit::Make(f, object); }
// A plain instance that stands for what a stand-in creates (strips, buttons, road objects).
CValue Thing(const CScriptFrame& f) { return Make(f, "obj_scene_stand_in"); }
double Num(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  return road_kit::Num(f.Of(target, b).Get(), NAN);
}
// A field of an instance, undefined when it never set it.
CValue Safe(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  if (!f.Call(rfn_variable_instance_exists, {inst, CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Of(inst, b).Get();
}
std::vector<std::string> Calls(const StatsWorld& w, const std::string& name) { return StatsWorld_Calls(w, name); }
void List(const CScriptFrame& f, const CValue& target, const CVariableBinding& b, std::vector<CValue> values) {
  f.Of(target, b) = f.Call(rfn_array_create, {CValue(0)});
  for (size_t i = 0; i < values.size(); ++i) f.Of(target, b)[int32_t(i)] = values[i];
}
std::string Joined(const CScriptFrame& f, const CValue& array) {
  std::string out;
  for (int32_t i = 0; i < array.Length(); ++i) out += (i ? " " : "") + Text(f, array[i]);
  return out;
}

// Runs `scene` in the road scene once the controller exists.
void RunScene(StatsWorld& w, std::function<void(const CScriptFrame&)> scene) {
  if (w.frames == 0) w.frames = 1;
  w.scene2 = [scene](const CScriptFrame& f) {
    Bind();
    scene(f);
  };
  ASSERT_EQ(RoadWorld_Run(w, kScenario), "");
}

// ---- the scene's set-up -------------------------------------------------------------

TEST(RoadScene, SetUpFreshAndFromSaveAndRingCleanUp) {
  StatsWorld w;
  w.answers["scr_bg_get_id"] = [](const CScriptFrame& f) {
    const std::string n = Game_TextOf(f.Arg(0));
    return CValue(n == "clouds" ? 0 : n == "sidewalk_dirt_7" ? 7 : n == "festival_6_campers" ? 66 : 1);
  };
  w.answers["scr_bgset_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame&) { return CValue(42); };
  for (const char* maker : {"scr_bg_strip_create", "scr_create_road_temp_object", "scr_create_temp_bg_object",
                            "scr_create_button", "scr_create_button_text"}) {
    w.answers[maker] = [](const CScriptFrame& f) { return Thing(f); };
  }
  std::vector<double> ring;
  std::vector<std::string> horizons, types, order;
  double parts = 0, w0 = 0, buttonX = NAN, surfW = 0, surfH = 0, destPos = NAN;
  std::string presets, strips, objects, bgObjects, weather, killed, persistent, setupCalls;
  bool initialized = false, stopActive = true, hideHhs = true;
  std::vector<std::vector<double>> cleaned;
  int controllers = 0, initializedAll = 0, social = 0;
  double wheels = NAN, savedSprite = -1, propSprite = -1;
  RunScene(w, [&](const CScriptFrame& f) {
    savedSprite = road_kit::Num(road_kit::Asset(f, "spr_scene_saved_prop"));
    propSprite = road_kit::Num(road_kit::Asset(f, "spr_race_prop_1"));
    const CValue road = Road(f);
    f.Of(road, rs_car_pos) = CValue(25);
    f.Of(road, rs_next_dest_length) = CValue(2000);
    ::Global(rsc_IS_LOADING) = CValue(false);
    w.calls.clear();
    QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_initialize);
    for (const std::string& c : w.calls) order.push_back(c.substr(0, c.find('(')) == "scr_bg_strip_create" ||
                                                                 c.rfind("scr_bg_strips", 0) == 0 ||
                                                                 c.rfind("scr_road_event", 0) == 0 ||
                                                                 c.rfind("scr_introspection", 0) == 0
                                                             ? c
                                                             : "");
    parts = Num(f, road, rs_road_parts);
    w0 = Num(f, road, rs_road_part_w);
    const CValue xs = f.Of(road, rs_road_part_x).Get();
    ring = {road_kit::Num(xs[0]), road_kit::Num(xs[xs.Length() - 1])};
    const CValue hs = f.Of(road, rs_bg_layer_horizon_y).Get(), ts = f.Of(road, rs_bg_layer_type).Get();
    for (int i = 0; i < hs.Length(); ++i) horizons.push_back(Text(f, hs[i]));
    for (int i = 0; i < ts.Length(); ++i) types.push_back(Text(f, ts[i]));
    for (int i = 0; i < 2; ++i) {
      presets += Text(f, f.Of(road, rs_env_change_layer)[i].Get()) + "@" +
                 Text(f, f.Of(road, rs_env_change_car_pos)[i].Get()) + " " +
                 Text(f, f.Of(road, rs_env_change_env)[i].Get()) + " " +
                 Text(f, f.Of(road, rs_env_change_bg_id)[i].Get()) + "; ";
    }
    initialized = road_kit::Flag(f.Of(road, rs_initialized).Get());
    stopActive = road_kit::Flag(f.Of(f.Of(road, rs_hh_stop_button).Get(), rs_active).Get());
    buttonX = Num(f, road, rs_interact_button_x);
    surfW = road_kit::Num(f.Call(rsc_surface_get_width, {f.Of(road, rs_surf_ping).Get()}));
    surfH = road_kit::Num(f.Call(rsc_surface_get_height, {f.Of(road, rs_surf_extra).Get()}));
    destPos = Num(f, road, rs_dest_pos);

    // From a save: three strips (a fill, a placed one, the campers'), two road
    // objects (one whose sprite is gone), two background objects (one bad index).
    const CValue save = Make(f, "obj_save_controller");
    f.Of(save, rs_bg_strips) = CValue(3);
    List(f, save, rs_bg_strip_set_x, {CValue(-1), CValue(50), CValue(12)});
    List(f, save, rs_bg_strip_id, {CValue(3), CValue(4), CValue(66)});
    f.Of(save, rs_tmp_objects) = CValue(2);
    List(f, save, rs_tmp_object_sprite, {CValue("spr_scene_saved_prop"), CValue("spr_prop_no_longer_made")});
    List(f, save, rs_tmp_object_x, {CValue(10), CValue(20)});
    List(f, save, rs_tmp_object_front, {CValue(true), CValue(false)});
    List(f, save, rs_tmp_object_loop, {CValue(false), CValue(true)});
    List(f, save, rs_tmp_object_way_back, {CValue(true), CValue(false)});
    f.Of(save, rs_tmp_bg_objects) = CValue(2);
    List(f, save, rs_tmp_bg_object_sprite, {road_kit::Asset(f, "spr_race_prop_1"), CValue(99999)});
    List(f, save, rs_tmp_bg_object_x, {CValue(30), CValue(40)});
    List(f, save, rs_tmp_bg_object_y, {CValue(5), CValue(6)});
    List(f, save, rs_tmp_bg_object_layer, {CValue(4), CValue(4)});
    List(f, save, rs_tmp_bg_object_loop, {CValue(true), CValue(true)});
    f.Of(save, rs_weather) = CValue("hail");
    f.Of(road, rs_hide_dest_hhs) = CValue(true);
    ::Global(rsc_IS_LOADING) = CValue(true);
    w.calls.clear();
    std::vector<CValue> made;
    w.answers["scr_bg_strip_create"] = [&made](const CScriptFrame& g) {
      made.push_back(Thing(g));
      return made.back();
    };
    QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_initialize);
    ::Global(rsc_IS_LOADING) = CValue(false);
    for (const std::string& c : Calls(w, "scr_bg_strip_create")) strips += c + " ";
    for (const std::string& c : Calls(w, "scr_create_road_temp_object")) objects += c + " ";
    for (const std::string& c : Calls(w, "scr_create_temp_bg_object")) bgObjects += c + " ";
    for (const std::string& c : Calls(w, "scr_weather_change")) weather += c;
    for (const CValue& s : made) {
      killed += Text(f, Safe(f, s, rs_kill)) + "/" + Text(f, Safe(f, s, rs_dead)) + " ";
    }
    const int32_t things = int32_t(road_kit::Num(f.Call(rsc_instance_number, {Obj(f, "obj_scene_stand_in")})));
    persistent = Text(f, f.Call(rsc_variable_instance_get,
                                {f.Call(rsfn_instance_find, {Obj(f, "obj_scene_stand_in"), CValue(things - 1)}),
                                 CValue("persistent")}));
    hideHhs = road_kit::Flag(f.Of(road, rs_hide_dest_hhs).Get());

    // The ring clean-up: part 3 lies 10 px past part 2's end; a part too far left; the wrap.
    const std::vector<std::vector<double>> rings = {
        {0, 64, 128, 202, 256}, {0, 64, 128, 150, 256}, {-300, 64, 128, 192, 256}, {400, 64, 128, 192, 256}};
    for (const std::vector<double>& r : rings) {
      f.Of(road, rs_road_parts) = CValue(int32_t(r.size()));
      f.Of(road, rs_road_part_w) = CValue(64);
      List(f, road, rs_road_part_x, {});
      for (size_t i = 0; i < r.size(); ++i) f.Of(road, rs_road_part_x)[int32_t(i)] = CValue(r[i]);
      QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_parts_clean_up);
      std::vector<double> got;
      for (size_t i = 0; i < r.size(); ++i) got.push_back(road_kit::Num(f.Of(road, rs_road_part_x)[int32_t(i)].Get()));
      cleaned.push_back(got);
    }

    // The scene objects of a run, then every controller's set-up.
    ::Global(rsc_CURRENT_CAR) = CValue(7);
    w.calls.clear();
    f.Call(qxl_Script_scr_setup_road_controller);
    // Screens without a Create in this world: the run record reads their flag.
    for (const char* screen : {"obj_music_menu", "obj_journal", "obj_calendar"}) {
      if (road_kit::Exists(f, screen) && Safe(f, Obj(f, screen), rs_active).IsUndefined()) {
        f.Of(Obj(f, screen), rs_active) = CValue(false);
      }
    }
    controllers = int32_t(road_kit::Num(f.Call(rsc_instance_number, {Obj(f, "obj_road_controller")})));
    for (int32_t k = 0; k < controllers; ++k) {
      const CValue rc = f.Call(rsfn_instance_find, {Obj(f, "obj_road_controller"), CValue(k)});
      if (road_kit::Flag(f.Of(rc, rs_initialized).Get())) ++initializedAll;
    }
    social = int32_t(road_kit::Num(f.Call(rsc_instance_number, {Obj(f, "obj_social_ui")})));
    for (const char* name : {"scr_hhs_in_car_update", "scr_car_stats_update", "scr_upgrades_disable_items"}) {
      for (const std::string& c : Calls(w, name)) setupCalls += c + " ";
    }
    wheels = road_kit::Num(f.Of(Obj(f, "obj_stats_controller"), rs_upg_id)[5].Get(), NAN);
  });
  // Fresh: 23 parts of 64 px centred on 120 span -616 ... 856.
  EXPECT_EQ(parts, 23);
  EXPECT_EQ(ring[0], -616);
  EXPECT_EQ(ring[1] + w0, 856);
  EXPECT_EQ(horizons, (std::vector<std::string>{"0", "111", "119", "131", "135", "149", "151", "179", "196", "190"}));
  EXPECT_EQ(types[0], "clouds");
  EXPECT_EQ(types[9], "basic_fg");
  EXPECT_EQ(presets, "3@25 none -1; 3@75 none -1; ");
  EXPECT_TRUE(initialized);
  EXPECT_FALSE(stopActive);
  EXPECT_EQ(buttonX, 240 - 96 / 2);
  EXPECT_EQ(surfW, 480);
  EXPECT_EQ(surfH, 270);
  EXPECT_EQ(destPos, 25.0 / 100 * 2000);
  std::vector<std::string> seen;
  for (const std::string& c : order) {
    if (!c.empty()) seen.push_back(c);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"scr_road_event_deck_setup()", "scr_introspection_deck_update(env)",
                                            "scr_introspection_deck_update(road)", "scr_bg_strip_create(0, 1, undefined)",
                                            "scr_bg_strips_set_from_bgset(5, 1)",
                                            "scr_bg_strip_create(7, 1, undefined)"}));
  // From the save: x -1 is a fresh fill; the campers' strip ends at once.
  EXPECT_EQ(strips, "scr_bg_strip_create(3, 1, -1) scr_bg_strip_create(4, 0, 50) scr_bg_strip_create(66, 0, 12) ");
  EXPECT_EQ(killed, "undefined/undefined undefined/undefined 1/1 ");
  // A saved sprite name that no longer resolves (and a bad index) is skipped with a line.
  EXPECT_EQ(objects, "scr_create_road_temp_object(" + StatsWorld_Number(savedSprite) + ", 10, 0, 1, 0, 0, 1) ");
  EXPECT_EQ(bgObjects, "scr_create_temp_bg_object(" + StatsWorld_Number(propSprite) + ", 30, 5, 4, 1, 0, 1) ");
  EXPECT_EQ(StatsWorld_Lines(w, "has no sprite"), 2u);
  EXPECT_EQ(persistent, "1");
  // A saved weather that is no weather is handed on as it was, with a line.
  EXPECT_EQ(weather, "scr_weather_change(hail)");
  EXPECT_EQ(StatsWorld_Lines(w, "saved weather hail is no weather"), 1u);
  EXPECT_FALSE(hideHhs);
  // Clean-up in index order: part 2 is pulled right against part 3 (which then
  // fits behind it); part 3 too far left moves right; part 0 too far left of
  // part 1 moves right; part 0 too far right of its ring predecessor moves back.
  EXPECT_EQ(cleaned[0], (std::vector<double>{0, 64, 138, 202, 256}));
  EXPECT_EQ(cleaned[1], (std::vector<double>{0, 64, 128, 192, 256}));
  EXPECT_EQ(cleaned[2], (std::vector<double>{0, 64, 128, 192, 256}));
  EXPECT_EQ(cleaned[3], (std::vector<double>{320, 64, 128, 192, 256}));
  // The run's set-up: a second controller (this scene had one), both set up.
  EXPECT_EQ(controllers, 2);
  EXPECT_EQ(initializedAll, 2);
  EXPECT_EQ(social, 1);
  EXPECT_EQ(setupCalls,
            "scr_hhs_in_car_update() scr_hhs_in_car_update() scr_car_stats_update(7) scr_upgrades_disable_items() ");
  EXPECT_EQ(wheels, 42);
}

}  // namespace road_scene_test

#undef RSC_STAND_IN
#undef RSC_STAND_INS
