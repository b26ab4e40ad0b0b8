// The road scene's scripts on the road scene world (tests/game/road/
// road_scene.toml), one run each: the scene's set-up (fresh and from a save)
// and the ring clean-up; the start from a destination, a side stop and a
// stop; stopping distances, warnings, tweens and the road panel's icons; the
// race from its Create to the finish; the glow and rain drawing; and the
// layer rebuild. Scripts of other parts are logging stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// These built-ins are called by the tests themselves, mostly to look at what a script left behind
// (instance counts, surface sizes, sprite names) or to prepare input such as a path or a table
// file. Bindings with the rs_, rfn_ and rsfn_ prefixes come from the included headers.
CFunctionBinding rsc_instance_number{"instance_number"}, rsc_random_set_seed{"random_set_seed"},
    rsc_sprite_get_name{"sprite_get_name"}, rsc_surface_get_width{"surface_get_width"},
    rsc_surface_get_height{"surface_get_height"}, rsc_instance_destroy{"instance_destroy"}, rsc_path_add{"path_add"},
    rsc_path_add_point{"path_add_point"}, rsc_variable_instance_get{"variable_instance_get"},
    rsc_file_text_open_write{"file_text_open_write"}, rsc_file_text_write_string{"file_text_write_string"},
    rsc_file_text_close{"file_text_close"}, rsc_file_delete{"file_delete"}, rsc_path_delete{"path_delete"};
// The upper-case names and quill are reached through ::Global. The last two are not: show is set
// as a field of the map instance, and add is called as a member of the sprite pool in the layer
// test.
CVariableBinding rsc_IS_LOADING{"IS_LOADING"}, rsc_CURRENT_CAR{"CURRENT_CAR"}, rsc_RACING{"RACING"},
    rsc_LAST_DEST_ID{"LAST_DEST_ID"}, rsc_DEST_ID{"DEST_ID"}, rsc_MAP_DEST_ID{"MAP_DEST_ID"}, rsc_quill{"quill"},
    rsc_show{"show"}, rsc_add{"add"};

std::string Text(const CScriptFrame& f, const CValue& v) { return RoadWorld_Text(f, v); }
// Turns a sprite value into its asset name so that expectations can be written with names instead
// of indices. If the name lookup gives no text, the plain text of the value is returned, so a
// wrong sprite still shows up readably in a failed comparison.
std::string SpriteName(const CScriptFrame& f, const CValue& v) {
  const CValue name = f.Call(rsc_sprite_get_name, {v});
  return name.Text() != nullptr ? name.Text() : Text(f, v);
}

// Scripts of other parts the road world does not stand in for.
#define RSC_STAND_INS(X)                                                                                \
  X(scr_hhs_in_car_update)                                                                              \
  X(scr_car_stats_update)                                                                               \
  X(scr_upgrades_disable_items)                                                                         \
  X(scr_upgrade_get_id)                                                                                 \
  X(scr_road_event_deck_setup)                                                                          \
  X(scr_introspection_deck_update)                                                                      \
  X(scr_create_button_text)                                                                             \
  X(scr_create_button)                                                                                  \
  X(scr_bg_strips_set_from_bgset)                                                                       \
  X(scr_bgset_get_id) X(scr_create_temp_bg_object) X(scr_weather_change) X(scr_road_buffs_update)       \
      X(scr_music_disable_cds) X(scr_break_glasses) X(scr_destination_option_get_id) X(scr_music_pause) \
          X(scr_save_game) X(scr_trigger_env_change) X(scr_bg_layer_part_update)
#define RSC_STAND_IN(name)                                                          \
  QXL_SCRIPT(road_scene_stand_in_##name) { f.Return(RoadWorld_StandIn(f, #name)); } \
  CVariableBinding bind_##name{#name};
RSC_STAND_INS(RSC_STAND_IN)
QXL_SCRIPT(road_scene_stand_in_quill) { f.Return(RoadWorld_StandIn(f, "quill")); }
// The sound controller stand-in holds the music emitter the race reads.
QXL_EVENT(obj_scene_sound, Create, 0) {}

void Bind() {
#define RSC_BIND(name) ::Global(bind_##name) = CValue::Method(&qxl_Script_road_scene_stand_in_##name, nullptr);
  RSC_STAND_INS(RSC_BIND)
#undef RSC_BIND
}

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
CValue Make(const CScriptFrame& f, const char* object) { return road_kit::Make(f, object); }
// A plain instance that stands for what a stand-in creates (strips, buttons, road objects).
CValue Thing(const CScriptFrame& f) { return Make(f, "obj_scene_stand_in"); }
// NAN is handed in as the fallback because it compares unequal to everything, itself included. A
// field that holds no number then fails an EXPECT_EQ or EXPECT_NEAR instead of passing as a zero.
double Num(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  return road_kit::Num(f.Of(target, b).Get(), NAN);
}
// A field of an instance, undefined when it never set it.
CValue Safe(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  if (!f.Call(rfn_variable_instance_exists, {inst, CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Of(inst, b).Get();
}
// Entries have the form "name(arg, arg)", in call order. The log runs on through the whole world,
// so a test that wants the calls of one step clears w.calls just before it.
std::vector<std::string> Calls(const StatsWorld& w, const std::string& name) { return StatsWorld_Calls(w, name); }
// Gives the field a new array instead of writing over the old one, so a shorter list leaves no
// tail from an earlier, longer one. An empty list leaves an empty array, which the tests then fill
// by index.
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
  // A test that sets no frame count gets one frame, enough for the scene itself. Tests that use
  // the step hooks set their own count first, and it is kept.
  if (w.frames == 0) w.frames = 1;
  // The scene is copied into the hook, but the lambdas passed in hold references to locals of the
  // test. That works because the world runs to its end inside RoadWorld_Run below, while the test
  // body is still waiting in RunScene.
  w.scene2 = [scene](const CScriptFrame& f) {
    Bind();
    scene(f);
  };
  // An empty string is the success result, so a failure prints the returned text. A fatal
  // assertion in a helper leaves the helper and not the calling test, so the expectations after
  // RunScene are still evaluated.
  ASSERT_EQ(RoadWorld_Run(w, kScenario), "");
}

// ---- the scene's set-up -------------------------------------------------------------

TEST(RoadScene, SetUpFreshAndFromSaveAndRingCleanUp) {
  StatsWorld w;
  // Distinct ids make the expected calls readable: a 7 in a strip call can be traced to
  // sidewalk_dirt_7. The 66 is also the id of the third saved strip below, which is what makes
  // that strip the campers' one in the save pass.
  w.answers["scr_bg_get_id"] = [](const CScriptFrame& f) {
    const std::string n = Game_TextOf(f.Arg(0));
    return CValue(n == "clouds" ? 0 : n == "sidewalk_dirt_7" ? 7 : n == "festival_6_campers" ? 66 : 1);
  };
  w.answers["scr_bgset_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame&) { return CValue(42); };
  // The makers hand back a real instance because the scripts go on to set fields on what they
  // create. The test reads some of these back later, such as kill and dead on a strip or active on
  // the stop button.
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
    // These two inputs decide the fresh destination position checked below: 25 percent of a road
    // of length 2000 gives 500.
    f.Of(road, rs_car_pos) = CValue(25);
    f.Of(road, rs_next_dest_length) = CValue(2000);
    ::Global(rsc_IS_LOADING) = CValue(false);
    w.calls.clear();
    // QXL_WITH supplies a frame whose self is the controller, and the script is called through
    // that frame. Calling through f instead would run it with the scene's own self, and the
    // controller's fields would not be the ones set up.
    QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_initialize);
    // Keeps the strip, event deck and introspection deck calls and writes an empty string for
    // anything else; the empty ones are dropped before the comparison. The relative order of the
    // kept calls is thus checked, while other calls may come and go between them.
    for (const std::string& c : w.calls)
      order.push_back(c.substr(0, c.find('(')) == "scr_bg_strip_create" || c.rfind("scr_bg_strips", 0) == 0 ||
                              c.rfind("scr_road_event", 0) == 0 || c.rfind("scr_introspection", 0) == 0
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
      // One entry reads as layer@car_pos, then environment, then background id. Putting both slots
      // into one string lets a single comparison cover all four arrays.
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
    // An x of -1 marks a strip that filled the screen, and in the expected calls it turns the
    // second argument to 1: (3, 1, -1). Strips with a real x are recreated with a 0 there: (4, 0,
    // 50) and (66, 0, 12).
    List(f, save, rs_bg_strip_set_x, {CValue(-1), CValue(50), CValue(12)});
    List(f, save, rs_bg_strip_id, {CValue(3), CValue(4), CValue(66)});
    f.Of(save, rs_tmp_objects) = CValue(2);
    // Road objects are saved by sprite name, background objects further down by sprite index. Each
    // list has one entry that resolves and one that does not, which accounts for one create call
    // in each list and for the two "has no sprite" lines expected in the log.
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
    // Set to true on purpose before the load, so that the false read afterwards shows that the
    // set-up cleared it and did not merely leave a default alone.
    f.Of(road, rs_hide_dest_hhs) = CValue(true);
    ::Global(rsc_IS_LOADING) = CValue(true);
    w.calls.clear();
    std::vector<CValue> made;
    // Replaces the earlier answer so that the strips are kept in creation order, matching the
    // order of the saved ids. The kill and dead fields are read from this list right after the
    // set-up, before later calls in the scene can add more strips to it.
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
    // Prints kill/dead for each strip. Safe yields undefined for a field that was never set, so an
    // untouched strip is told apart from one where the script wrote a zero.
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
    // Each ring takes the place of the controller's own parts: the count, the width of 64 and the
    // positions are all written again, so the result of one ring has no influence on the next.
    // With this width a closed ring has neighbours exactly 64 apart.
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
    // From here the log holds just the run's set-up. CURRENT_CAR was set to 7 above so that the
    // number can be recognised as the argument of scr_car_stats_update in the expected calls.
    w.calls.clear();
    f.Call(qxl_Script_scr_setup_road_controller);
    // Screens without a Create in this world: the run record reads their flag.
    for (const char* screen : {"obj_music_menu", "obj_journal", "obj_calendar"}) {
      if (road_kit::Exists(f, screen) && Safe(f, Obj(f, screen), rs_active).IsUndefined()) {
        f.Of(Obj(f, screen), rs_active) = CValue(false);
      }
    }
    controllers = int32_t(road_kit::Num(f.Call(rsc_instance_number, {Obj(f, "obj_road_controller")})));
    // Goes through the controllers by index, because Obj names the object and not one particular
    // instance. The scene's own controller and the one made by the set-up must both report
    // initialized.
    for (int32_t k = 0; k < controllers; ++k) {
      const CValue rc = f.Call(rsfn_instance_find, {Obj(f, "obj_road_controller"), CValue(k)});
      if (road_kit::Flag(f.Of(rc, rs_initialized).Get())) ++initializedAll;
    }
    social = int32_t(road_kit::Num(f.Call(rsc_instance_number, {Obj(f, "obj_social_ui")})));
    // The calls are gathered name by name, so the expected string fixes how often each script ran
    // and with which arguments, but not the order between different scripts.
    for (const char* name : {"scr_hhs_in_car_update", "scr_car_stats_update", "scr_upgrades_disable_items"}) {
      for (const std::string& c : Calls(w, name)) setupCalls += c + " ";
    }
    // Slot 5 must hold 42, the number that the scr_upgrade_get_id answer returned. This shows that
    // the slot was filled from the lookup and not with a constant.
    wheels = road_kit::Num(f.Of(Obj(f, "obj_stats_controller"), rs_upg_id)[5].Get(), NAN);
  });
  // Fresh: 23 parts of 64 px centred on 120 span -616 ... 856.
  EXPECT_EQ(parts, 23);
  // The first part starts at -616 and the last, 22 widths further, at -616 + 22 * 64 = 792. Adding
  // its own width gives 856 in the next check, so the two ends together prove that 23 parts lie
  // without gaps.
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
  EXPECT_EQ(seen,
            (std::vector<std::string>{"scr_road_event_deck_setup()", "scr_introspection_deck_update(env)",
                                      "scr_introspection_deck_update(road)", "scr_bg_strip_create(0, 1, undefined)",
                                      "scr_bg_strips_set_from_bgset(5, 1)", "scr_bg_strip_create(7, 1, undefined)"}));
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
  // The predecessor of part 0 is the last part, since the row is a ring: 256 + 64 = 320. The other
  // rings are closed by a direct neighbour instead, for example 128 + 64 = 192 in the second and
  // 64 - 64 = 0 in the third.
  EXPECT_EQ(cleaned[3], (std::vector<double>{320, 64, 128, 192, 256}));
  // The run's set-up: a second controller (this scene had one), both set up.
  EXPECT_EQ(controllers, 2);
  EXPECT_EQ(initializedAll, 2);
  EXPECT_EQ(social, 1);
  EXPECT_EQ(setupCalls,
            "scr_hhs_in_car_update() scr_hhs_in_car_update() scr_car_stats_update(7) scr_upgrades_disable_items() ");
  EXPECT_EQ(wheels, 42);
}

// ---- the start and the side-stop exit ----------------------------------------------

TEST(RoadScene, StartFromEachModeAndBackToNormal) {
  StatsWorld w;
  struct Case {
    const char* what;
    const char* mode;
    double wheels;  // slot 5 of the run record's upgrades
    // Expected afterwards.
    const char* modeAfter;
    bool loaded, noWheels;
    int objects;
  };
  // The -1 in slot 5 raises no_wheels only when the start comes from a destination. The side stop
  // and the stop are given the same -1 and must leave the flag false, and a destination with
  // wheels must do so too. The last row checks that a mode with nothing to start is kept as it is.
  const Case cases[] = {
      {"destination, no wheels", "destination", -1, "road", true, true, 0},
      {"destination, wheels", "destination", 3, "road", true, false, 0},
      {"side stop", "side_stop", -1, "road", false, false, 3},
      {"stop", "stopped", -1, "road", false, false, 0},
      {"driving (nothing to start)", "road_event", -1, "road_event", false, false, 0},
  };
  struct Seen {
    std::string mode, social, glassesMode, lastDest, calls, objects;
    double carPos = NAN, roadT = NAN, lastDestPos = NAN, banters = NAN, signs = NAN;
    bool noWheels = false, lights = false;
  };
  std::vector<Seen> seen;
  std::string atLoad;
  std::vector<std::string> destModes;
  // Notes the position at the moment of the load and then leaves 12 in car_pos. The 0 expected
  // afterwards can thus come only from a reset that runs after the load; a reset before it would
  // leave the 12 standing.
  w.answers["scr_road_load"] = [&](const CScriptFrame& f) {
    atLoad = Text(f, f.Self(rs_car_pos).Get()) + "/" + Text(f, f.Self(rs_road_t).Get());
    f.Self(rs_car_pos) = CValue(12);  // what a load might leave
    return CValue();
  };
  std::string glassesMode;
  // Reads the mode at the moment of the call. Reading it after the script would always show the
  // final mode and say nothing about whether the mode was switched before or after the glasses
  // broke.
  w.answers["scr_break_glasses"] = [&](const CScriptFrame& f) {
    glassesMode = Text(f, Safe(f, Road(f), rs_mode));
    return CValue();
  };
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f), social = Make(f, "obj_social_ui");
    // The cases share one controller, so each field that a start may touch is written again first.
    // The values are chosen to differ from what a start sets (40, 300, -5, 2, false), so a change
    // and a field left alone can be told apart.
    for (const Case& c : cases) {
      f.Of(road, rs_mode) = CValue(c.mode);
      f.Of(road, rs_next_dest_id) = CValue(9);
      f.Of(road, rs_car_pos) = CValue(40);
      f.Of(road, rs_road_t) = CValue(300);
      f.Of(road, rs_dest_pos) = CValue(77);
      f.Of(road, rs_last_dest_pos) = CValue(-5);
      f.Of(road, rs_banters_done_this_road) = CValue(2);
      f.Of(road, rs_spawn_road_street_lights) = CValue(false);
      f.Of(road, rs_no_wheels) = CValue(false);
      f.Of(road, rs_road_signs) = CValue(4);
      f.Of(road, rs_road_y) = CValue(196);
      f.Of(road, rs_side_stop_options) = CValue(3);
      List(f, road, rs_side_stop_option_sprite, {CValue(11), CValue(12), CValue(13)});
      List(f, road, rs_side_stop_option_x, {CValue(100), CValue(300), CValue(600)});
      List(f, road, rs_side_stop_option_x_extra, {CValue(0), CValue(10), CValue(20)});
      List(f, road, rs_side_stop_option_h, {CValue(40), CValue(50), CValue(60)});
      f.Of(Obj(f, "obj_stats_controller"), rs_upg_id)[5] = CValue(c.wheels);
      // Starts from a mode other than "road", so that the "road" expected in each case is proved
      // to be set by the start itself.
      f.Of(social, rs_mode) = CValue("journal");
      ::Global(rsc_LAST_DEST_ID) = CValue(-1);
      w.calls.clear();
      glassesMode.clear();
      QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_start);
      Seen s;
      s.mode = Text(f, f.Of(road, rs_mode).Get());
      s.social = Text(f, f.Of(social, rs_mode).Get());
      s.glassesMode = glassesMode;
      s.lastDest = Text(f, ::Global(rsc_LAST_DEST_ID).Get());
      // Road object calls are kept with their arguments because their places are checked. Other
      // calls are cut at the bracket to their bare names, which keeps the expected sequence
      // independent of their arguments.
      for (const std::string& call : w.calls) {
        if (call.rfind("scr_create_road_temp_object", 0) == 0) {
          s.objects += call + " ";
        } else {
          s.calls += call.substr(0, call.find('(')) + " ";
        }
      }
      s.carPos = Num(f, road, rs_car_pos);
      s.roadT = Num(f, road, rs_road_t);
      s.lastDestPos = Num(f, road, rs_last_dest_pos);
      s.banters = Num(f, road, rs_banters_done_this_road);
      s.signs = Num(f, road, rs_road_signs);
      s.noWheels = road_kit::Flag(f.Of(road, rs_no_wheels).Get());
      s.lights = road_kit::Flag(f.Of(road, rs_spawn_road_street_lights).Get());
      seen.push_back(s);
    }
    f.Of(road, rs_mode) = CValue("destination_view");
    // Outside a side stop, here in the mode destination_view, the script has no building to add
    // and must hand back undefined. The call goes through the scene's own frame, not through the
    // controller's.
    EXPECT_TRUE(f.Call(qxl_Script_scr_side_stop_add_building).IsUndefined());
  });
  // Has to be fatal: the loop below pairs each result with the case of the same index, and seen[2]
  // is read directly after it.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i];
    const Seen& s = seen[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.mode, c.modeAfter);
    EXPECT_EQ(s.social, "road");  // in every case, and the buffs are recomputed
    EXPECT_NE(s.calls.find("scr_road_buffs_update"), std::string::npos);
    EXPECT_EQ(s.noWheels, c.noWheels);
    if (c.loaded) {
      // Loaded, then the previous and next destinations; glasses break once the mode is "road".
      EXPECT_EQ(s.calls,
                "scr_road_load scr_destination_set_prev scr_destination_load_next scr_break_glasses "
                "scr_road_buffs_update ");
      EXPECT_EQ(s.carPos, 0);
      EXPECT_EQ(s.roadT, 0);
      EXPECT_EQ(s.glassesMode, "road");
      EXPECT_EQ(s.lastDest, "9");
      EXPECT_EQ(s.banters, 0);
      EXPECT_TRUE(s.lights);
      EXPECT_EQ(s.lastDestPos, 77);
    } else {
      EXPECT_EQ(s.calls.find("scr_road_load"), std::string::npos);
      EXPECT_EQ(s.carPos, 40);
      EXPECT_EQ(s.roadT, 300);
      EXPECT_EQ(s.signs, 4);
      EXPECT_EQ(s.banters, 2);
      EXPECT_EQ(s.lastDest, "-1");
      // The side stop and the stop also take dest_pos (77) over as the last destination position,
      // although they load nothing. Just the case with nothing to start keeps the -5 written
      // before it.
      EXPECT_EQ(s.lastDestPos, std::string(c.mode) == "road_event" ? -5 : 77);
    }
  }
  EXPECT_EQ(atLoad, "40/300");  // the load runs before the position is reset
  // Three options leave three road objects at their screen places (x - dest_pos + 240 - extra, road_y - h).
  EXPECT_EQ(seen[2].objects,
            "scr_create_road_temp_object(11, 263, 156) scr_create_road_temp_object(12, 453, 146) "
            "scr_create_road_temp_object(13, 743, 136) ");
}

TEST(RoadScene, BackToNormalTwiceSwitchesOnceTwoStepsAfterTheSecond) {
  std::vector<std::string> modes;
  StatsWorld v;
  v.frames = 8;
  // The mode is set to "shop" in step 2 before the first call, and the call is repeated in step 3
  // while the first request is still pending. The after hook then samples the mode once in each
  // step from 2 on.
  v.during = [](const CScriptFrame& f, int n) {
    if (n == 2) f.Of(Road(f), rs_dest_mode) = CValue("shop");
    if (n == 2 || n == 3) f.Call(qxl_Script_scr_road_dest_back_to_normal);
  };
  v.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2 && road_kit::Exists(f, "obj_road_controller"))
      modes.push_back(Text(f, f.Of(Road(f), rs_dest_mode).Get()));
  };
  RunScene(v, [](const CScriptFrame& f) { f.Of(Road(f), rs_mode) = CValue("none"); });
  // The samples belong to steps 2 to 8. The change appears in step 5, two steps after the second
  // call in step 3. Had the first call kept its own timing, "normal" would already show in step 4,
  // so the second call restarts the wait instead of adding a switch.
  EXPECT_EQ(modes, (std::vector<std::string>{"shop", "shop", "shop", "normal", "normal", "normal", "normal"}));
}

// ---- stopping distances, warnings, tweens, the road panel's icons --------------------

TEST(RoadScene, StopsWarningsTweensAndDestinationIcons) {
  StatsWorld w;
  struct StopCase {
    const char* what;
    double stopTime, stoppingSpeed, speed, goal;
  };
  // 120 passes of a normal stop cover 60.5 x speed; a hard stop 100 passes, 50.5 x speed.
  const StopCase stops[] = {
      {"normal stop", 120, 1, 4, 500 - 60.5 * 4},
      {"hard stop", 400, 4, 2, 500 - 50.5 * 2},
      {"no stop time", 0, 1, 3, 500},
      {"a counter that never moves", 120, 0, 3, 500},
  };
  std::vector<double> xs, factors;
  double hhFromHalf = NAN, hhFromStart = NAN, stopT = NAN;
  std::string warning, roadMode, tweens, icons, scrib, quillText, emptyIcons;
  w.answers["scr_destination_option_get_id"] = [](const CScriptFrame& f) {
    const std::string n = Game_TextOf(f.Arg(0));
    return CValue(n == "gas_station" ? 0 : n == "diner" ? 1 : 2);
  };
  w.answers["quill"] = [](const CScriptFrame&) { return CValue(); };
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    for (const StopCase& c : stops) {
      f.Of(road, rs_stop_time) = CValue(c.stopTime);
      f.Of(road, rs_stopping_speed) = CValue(c.stoppingSpeed);
      f.Of(road, rs_road_part_speed) = CValue(c.speed);
      // The factor is where the dry run starts and it is changed on the way, so it goes back to 1
      // before each case. Without this the second case would begin with the 0 left by the first.
      f.Of(road, rs_slow_down_factor) = CValue(1);
      xs.push_back(road_kit::Num(f.Call(qxl_Script_scr_road_stop_instance_calc_x, {CValue(500)})));
      factors.push_back(Num(f, road, rs_slow_down_factor));
    }
    // The hitchhiker's dry run counts one unit a pass, from where the stop is.
    f.Of(road, rs_stop_time) = CValue(120);
    f.Of(road, rs_stopping_speed) = CValue(4);
    f.Of(road, rs_road_part_speed) = CValue(2);
    f.Of(road, rs_hh_x_goal) = CValue(304);
    f.Of(road, rs_stop_t) = CValue(60);
    f.Of(road, rs_slow_down_factor) = CValue(0.5);
    QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_hh_calc_x_start);
    hhFromHalf = Num(f, road, rs_hh_x_start);
    stopT = Num(f, road, rs_stop_t);
    // stop_t is not written again here: the first run must have left it at 0, which stopT checks.
    // This run then covers the whole stop of 120 passes and ends at 304 - 2 * 60.5 = 183, against
    // 273.5 from halfway.
    f.Of(road, rs_slow_down_factor) = CValue(1);
    QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_hh_calc_x_start);
    hhFromStart = Num(f, road, rs_hh_x_start);

    // A warning switches only the driving panel.
    f.Of(road, rs_road_mode) = CValue("driving");
    if (!road_kit::Exists(f, "obj_drive_ui")) Make(f, "obj_drive_ui");
    f.Call(qxl_Script_scr_road_warning_start, {CValue(3)});
    const CValue ui = Obj(f, "obj_drive_ui");
    warning = Text(f, f.Of(ui, rs_mode).Get()) + " " + Text(f, f.Of(ui, rs_rw_current).Get());
    roadMode = Text(f, f.Of(road, rs_road_mode).Get());

    // Tweens: a missing time or -1 take the default; the explicit start keeps -1.
    f.Of(road, rs_road_y_tween_time_default) = CValue(120);
    // Puts road_y at 188 and the tween counter at 9 before each call, so the output shows that the
    // start is taken from the current y and that the counter goes back to 0. The fields are
    // printed as tweening, counter, start, goal, time.
    auto tween = [&](ScriptFunction script, CArgs args) {
      f.Of(road, rs_road_y) = CValue(188);
      f.Of(road, rs_road_y_tween_t) = CValue(9);
      f.Call(script, args);
      tweens += Text(f, f.Of(road, rs_road_y_tweening).Get()) + " " + Text(f, f.Of(road, rs_road_y_tween_t).Get()) +
                " " + Text(f, f.Of(road, rs_road_y_tween_start).Get()) + " " +
                Text(f, f.Of(road, rs_road_y_tween_goal).Get()) + " " +
                Text(f, f.Of(road, rs_road_y_tween_time).Get()) + "; ";
    };
    tween(qxl_Script_scr_road_y_tween, {CValue(150)});
    tween(qxl_Script_scr_road_y_tween, {CValue(150), CValue(-1)});
    tween(qxl_Script_scr_road_y_tween, {CValue(150), CValue(30)});
    tween(qxl_Script_scr_road_y_tween_time, {CValue(150), CValue(-1)});

    // The panel's icons for a destination of three options, then one of none.
    const CValue map = Make(f, "obj_map"), list = Make(f, "obj_destination_list");
    // The panel is asked for place 2, which leads through dest_id to destination 4 and from there
    // to row 4 of the list. The other rows have no options, so using the place itself as the row
    // would give zero icons instead of three.
    List(f, map, rs_dest_id, {CValue(0), CValue(0), CValue(4)});
    List(f, list, rs_dest_options, {CValue(0), CValue(0), CValue(0), CValue(0), CValue(3)});
    List(f, list, rs_dest_option, {CValue(), CValue(), CValue(), CValue(), CValue()});
    {
      CValue options = f.Call(rfn_array_create, {CValue(0)});
      options[0] = CValue("gas_station");
      options[1] = CValue("diner");
      options[2] = CValue("motel");
      f.Of(list, rs_dest_option)[4] = options;
    }
    List(f, list, rs_option_ss_icon, {CValue(21), CValue(22), CValue(23)});
    const CValue realQuill = ::Global(rsc_quill).Get();
    ::Global(rsc_quill) = CValue::Method(&qxl_Script_road_scene_stand_in_quill, nullptr);
    const CValue panel = Thing(f);
    f.Of(panel, rs_ri_w) = CValue(100);
    f.Of(panel, rs_sss_icon_wh) = CValue(15);
    f.Of(panel, rs_gas_cost) = CValue(4);
    w.calls.clear();
    QXL_WITH(p, f, panel) p.Call(qxl_Script_scr_road_info_update_dest_icons, {CValue(2)});
    icons = Text(f, f.Of(panel, rs_legend_icons).Get()) + " [" + Joined(f, f.Of(panel, rs_legend_icon).Get()) + "] " +
            Text(f, f.Of(panel, rs_icon_total_w).Get()) + " " + Text(f, f.Of(panel, rs_icon_start_x).Get());
    scrib = Text(f, f.Of(panel, rs_icon_scrib_text).Get());
    for (const std::string& c : Calls(w, "quill")) quillText += c;
    // The same panel is used again with its old icons still in place, so the count, the width and
    // the start all have to be written anew even when there is nothing to show.
    f.Of(list, rs_dest_options)[4] = CValue(0);
    QXL_WITH(p, f, panel) p.Call(qxl_Script_scr_road_info_update_dest_icons, {CValue(2)});
    emptyIcons = Text(f, f.Of(panel, rs_legend_icons).Get()) + " " + Text(f, f.Of(panel, rs_icon_total_w).Get()) + " " +
                 Text(f, f.Of(panel, rs_icon_start_x).Get());
    ::Global(rsc_quill) = realQuill;
    // The run record reads the show flag of a map each step, and this map was never given one. It
    // must therefore be gone before the scene ends.
    road_kit::DestroyAll(f, "obj_map");
  });
  for (size_t i = 0; i < std::size(stops); ++i) {
    EXPECT_NEAR(xs[i], stops[i].goal, 1e-9) << stops[i].what;
  }
  EXPECT_NEAR(factors[0], 0, 1e-9);  // left at the last value computed
  // From stop_t 60 only the last 60 passes run: 0.5 + (59 + ... + 1) / 120 = 15.25 of the speed.
  EXPECT_NEAR(hhFromHalf, 304 - 2 * 15.25, 1e-9);
  EXPECT_EQ(stopT, 0);
  EXPECT_NEAR(hhFromStart, 304 - 2 * 60.5, 1e-9);
  EXPECT_EQ(warning, "road_warning 3");
  EXPECT_EQ(roadMode, "driving");
  EXPECT_EQ(tweens, "1 0 188 150 120; 1 0 188 150 120; 1 0 188 150 30; 1 0 188 150 -1; ");
  // Three icons of 15 px make 45, and centring them in a width of 100 gives (100 - 45) / 2 = 27.5.
  // With no options the width is 0 and the start is the middle, 50.
  EXPECT_EQ(icons, "3 [21 22 23] 45 28");  // 27.5 to the even neighbour
  EXPECT_EQ(scrib, "[c_menu_bg][fnt_debug_small][c_menu_bg]\nGas cost: 4");
  EXPECT_EQ(quillText, "quill([c_menu_bg][fnt_debug_small][c_menu_bg]\nGas cost: 4)");
  EXPECT_EQ(emptyIcons, "0 0 50");
}

// ---- the race ---------------------------------------------------------------------------

QXL_CONSTRUCTOR(road_scene_race_car) { f.Self(rs_x) = CValue(0); }

TEST(RoadScene, RaceFromCreateToFinish) {
  StatsWorld w;
  w.frames = 228;
  w.fakeSounds = true;
  w.dashboard = false;  // nothing here reads the dashboard; its drawing would dominate the run
  struct Made {
    std::string sprite;
    double x;
    CValue inst;
    int frame;
  };
  // The log of the race's objects, each with the step it was made in. Later checks pick out the
  // objects of a single step by that number, so one list serves the take-off, the start, the crowd
  // and the flashes.
  std::vector<Made> made;
  int frame = 0;
  w.answers["scr_create_road_temp_object"] = [&](const CScriptFrame& f) {
    const CValue o = Thing(f);
    f.Of(o, rs_draw_x) = f.Arg(1);
    made.push_back({SpriteName(f, f.Arg(0)), road_kit::Num(f.Arg(1)), o, frame});
    return o;
  };
  w.answers["scr_road_controller_add_c_car"] = [](const CScriptFrame& f) { return f.New(qxl_id_road_scene_race_car); };
  // This answer and the next return their argument, so a name passes through as its own id. That
  // is why the event list can be compared as names further down.
  w.answers["scr_traffic_get_car_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_road_event_enemy_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_music_get_id"] = [](const CScriptFrame&) { return CValue(3); };
  w.answers["scr_music_get_track"] = [](const CScriptFrame&) { return CValue(900); };
  // A fixed handle that can be searched for: the pitch lines in the audio log are picked out by
  // 555, and the car loop field must hold the same number.
  w.answers["scr_sfx_play"] = [](const CScriptFrame&) { return CValue(555); };
  // Replaces the random pick by one fixed asset for each tag. The yelps can then be counted by
  // comparing whole call strings.
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame& f) {
    return road_kit::Asset(f, Game_TextOf(f.Arg(0)) == "race_yelp" ? "snd_race_yelp_1" : "spr_race_spectator_2");
  };
  auto race = [](const CScriptFrame& f) {
    return f.Call(rsfn_instance_find, {Obj(f, "obj_race_controller"), CValue(0)});
  };
  auto rival = [&](const CScriptFrame& f, int i) {
    return road_kit::Num(f.Of(f.Of(race(f), rs_rc_struct)[i].Get(), rs_x).Get(), NAN);
  };

  // The world's script: what each step does (in the probe's step, before the
  // controller's) and what is read after it.
  std::string goalIndex, events, createProps, mode0, countdown, takeOffObjects;
  double idleOff = 0;
  std::vector<double> pitches;
  std::string atSwitch, startCalls;
  double fallBack[6][3];
  std::vector<double> before(3);
  std::string noCrowds, skipped;
  int segments = 0, crowdFrame = 55;
  std::string yelpCall;
  double flashes = 0, standW = 0;
  std::vector<double> losing;
  std::string finish, duringRace;
  int saves = 0, tweenEnd = -1, placedAt[3] = {-1, -1, -1};
  double starts[3] = {0, 0, 0};
  std::string afterAll;
  // The controller steps before the probe: what `during` sets in step n acts
  // in step n + 1, where `after` reads it.
  w.before = [&](const CScriptFrame&, int n) { frame = n; };
  std::string noGoal;
  w.during = [&](const CScriptFrame& f, int n) {
    if (n == 227) {
      // A place without a race_goal: option 1, or option 0 with fewer than two options.
      for (int options : {3, 1}) {
        // Both passes write the same three names and differ only in the count. With a count of 1
        // the answer must be option 0 although a name stands at index 1, so it is the count that
        // decides and not the length of the array.
        f.Of(Road(f), rs_next_dest_options) = CValue(options);
        List(f, Road(f), rs_next_dest_option, {CValue("dest_leave"), CValue("shop"), CValue("diner")});
        const CValue other = Make(f, "obj_race_controller");
        noGoal += Text(f, f.Of(other, rs_race_goal_index).Get()) + " ";
        f.Call(rsc_instance_destroy, {other});
      }
    }
    if (!road_kit::Exists(f, "obj_race_controller")) return;
    const CValue r = race(f);
    auto set = [&](const CVariableBinding& b, const CValue& v) { f.Of(r, b) = v; };
    if (n == 2) {
      QXL_WITH(rc, f, r) rc.Call(qxl_Script_scr_race_start_countdown);
    }
    // The countdown runs a second time, now with the player marked as not playing, so the pause
    // count must stay at 1. The take-off follows in the same step, and whatever was made in step 3
    // is what the loop below gathers.
    if (n == 3) {
      f.Of(Obj(f, "obj_music_menu"), rs_playing) = CValue(false);
      QXL_WITH(rc, f, r) rc.Call(qxl_Script_scr_race_start_countdown);
      QXL_WITH(rc, f, r) rc.Call(qxl_Script_scr_race_take_off);
      for (const Made& m : made) {
        if (m.frame == 3) {
          takeOffObjects += m.sprite + "@" + StatsWorld_Number(m.x) + " is " + Text(f, Safe(f, m.inst, rs_is)) + " ";
        }
      }
    }
    // Fall-backs: each step's target from the 1 % it moved the rival.
    if (n >= 45 && n <= 50) {
      for (int i = 0; i < 3; ++i) {
        const double target = before[size_t(i)] + (rival(f, i) - before[size_t(i)]) * 100;
        fallBack[n - 45][i] = std::round((100 + 240 - 8 * i - target) * 1e6) / 1e6;
      }
    }
    // Holds everything but the event steady: the common x and its goal are equal, the wobble
    // frequency of 0 makes the sine 0, and the huge times keep crowds and yelps away. Event n - 44
    // set here acts in the next step, where the block above stores it under n - 45, the same
    // index.
    if (n >= 44 && n <= 49) {
      set(rs_race_event_current, CValue(n - 44));
      set(rs_race_others_x, CValue(100));
      set(rs_race_others_goal_x, CValue(100));
      for (int i = 0; i < 3; ++i) f.Of(r, rs_rc_wob_freq)[i] = CValue(0);
      set(rs_race_people_time, CValue(1e9));
      set(rs_yelp_time, CValue(1e9));
      for (int i = 0; i < 3; ++i) before[size_t(i)] = rival(f, i);
    }
    // Makes a crowd and a yelp due in each of three steps during the final stretch. The counters
    // are read in steps 51 to 53: the crowd counter must stay at 0, while the three yelps must be
    // the only ones in the whole run.
    if (n >= 50 && n <= 52) {
      set(rs_race_event_current, CValue(5));
      set(rs_race_people_t, CValue(0));
      set(rs_race_people_time, CValue(1));
      set(rs_yelp_t, CValue(0));
      set(rs_yelp_time, CValue(1));
    }
    // The same crowd becomes due in an ordinary event but on a road that skips road events, so the
    // counter must again read 0 in step 54. The yelps are switched off here, which keeps their
    // total at three.
    if (n == 53) {
      set(rs_race_event_current, CValue(0));
      f.Of(Road(f), rs_skip_road_events) = CValue(true);
      set(rs_race_people_t, CValue(0));
      set(rs_race_people_time, CValue(1));
      set(rs_yelp_time, CValue(1e9));
    }
    // Road events are allowed again and a crowd is due, so the controller places it in its next
    // step, crowdFrame. The line for crowdFrame itself then pushes the next crowd out of reach;
    // otherwise a second one would mix its flashes into the count.
    if (n == crowdFrame - 1) {
      f.Of(Road(f), rs_skip_road_events) = CValue(false);
      set(rs_race_people_t, CValue(0));
      set(rs_race_people_time, CValue(1));
      // Shorter gaps between bursts, so the whole run fits the world's steps.
      set(rs_flash_t_tick_between_min, CValue(1));
      set(rs_flash_t_tick_between_rand, CValue(1));
    }
    if (n == crowdFrame) set(rs_race_people_time, CValue(1e9));
    // The mode is set to losing in three steps in a row and the goal is read one step after each.
    // Three samples give two differences, both of which must be 1.
    if (n >= 120 && n <= 122) set(rs_race_mode, CValue("losing"));
    if (n == 123) {
      set(rs_race_mode, CValue("racing"));
      ::Global(rsc_RACING) = CValue(true);
      // Remembers the length of the list so that just the objects of this one call are gathered.
      // The last of them is the one whose raised offset is read through made.back().
      const size_t first = made.size();
      f.Call(qxl_Script_scr_race_create_temp_objects);
      for (size_t k = first; k < made.size(); ++k) {
        duringRace += made[k].sprite + "@" + StatsWorld_Number(made[k].x) + " ";
      }
      duringRace += "raised " + Text(f, Safe(f, made.back().inst, rs_draw_y_extra));
      // The rivals' places have to be taken before the finish, because the roll-in expected in
      // steps 124 and later is measured from them.
      for (int i = 0; i < 3; ++i) starts[i] = rival(f, i);
      f.Call(qxl_Script_scr_race_complete);
      finish = Text(f, f.Of(r, rs_race_mode).Get()) + " " + Text(f, f.Of(r, rs_racing).Get()) + " " +
               Text(f, f.Of(r, rs_race_complete).Get()) + " " + Text(f, ::Global(rsc_RACING).Get());
      saves = int(Calls(w, "scr_save_game").size());
    }
    // Removes the controller and then finishes again with RACING set. The flag must be cleared
    // even so, but no second game is saved, and the one clearing of the cars comes from the
    // controller's own clean-up.
    if (n == 226) {
      f.Call(rsc_instance_destroy, {r});
      ::Global(rsc_RACING) = CValue(true);
      f.Call(qxl_Script_scr_race_complete);
      afterAll = Text(f, ::Global(rsc_RACING).Get()) + " saves " + std::to_string(Calls(w, "scr_save_game").size()) +
                 " cleared " + std::to_string(Calls(w, "scr_road_controller_clear_cars").size());
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (!road_kit::Exists(f, "obj_race_controller")) return;
    const CValue r = race(f), road = Road(f);
    if (n == 1) {
      // Idle: each rival exactly at the line, 8 px apart, plus its fixed wobble.
      for (int i = 0; i < 3; ++i) {
        // The wobble is worked out again from the controller's own fields as sin(t * freq) * amp,
        // since its values differ between rivals. Without it the first rival stands at 700 + 8 -
        // 50 + 240 = 898, where 700 is the x of option 3 and 50 is dest_pos.
        const double wob =
            std::sin(road_kit::Num(f.Of(r, rs_rc_wob_t)[i].Get()) * road_kit::Num(f.Of(r, rs_rc_wob_freq)[i].Get())) *
            road_kit::Num(f.Of(r, rs_rc_wob_amp)[i].Get());
        idleOff += std::fabs(rival(f, i) - (700 + 8 - 50 + 240 - 8 * i + wob));
      }
    }
    if (n == 2) {
      countdown = Text(f, f.Of(r, rs_race_mode).Get()) + " " + Text(f, f.Of(r, rs_racing).Get()) + " " +
                  SpriteName(f, f.Of(road, rs_next_dest_option_sprite)[3].Get()) + " " +
                  Text(f, f.Of(road, rs_next_dest_option_iis)[3].Get()) + " " +
                  Text(f, f.Of(road, rs_next_dest_option_ii)[3].Get());
    }
    if (n == 43) {
      atSwitch = Text(f, Safe(f, r, rs_race_mode)) + " yelp_t " + Text(f, f.Of(r, rs_yelp_t).Get()) + " people_t " +
                 Text(f, f.Of(r, rs_race_people_t).Get()) + " RACING " + Text(f, ::Global(rsc_RACING).Get()) +
                 " loop " + Text(f, f.Of(r, rs_race_car_loop).Get()) + " music " +
                 Text(f, f.Of(r, rs_race_music).Get()) + " dest " + Text(f, f.Of(road, rs_dest_id).Get()) + " " +
                 Text(f, ::Global(rsc_DEST_ID).Get()) + " " + Text(f, ::Global(rsc_MAP_DEST_ID).Get()) + " " +
                 Text(f, Safe(f, Obj(f, "obj_map"), rs_dest_selected));
      for (const Made& m : made) {
        if (m.frame == 43) startCalls += m.sprite + "@" + StatsWorld_Number(m.x) + " ";
      }
      startCalls += std::to_string(Calls(w, "scr_car_start_up").size());
    }
    if (n >= 51 && n <= 53) noCrowds += Text(f, f.Of(r, rs_race_people_t).Get()) + " ";
    if (n == 54) skipped = Text(f, f.Of(r, rs_race_people_t).Get());
    if (n == crowdFrame) {
      for (const Made& m : made) {
        // Counts the grandstand pieces placed in the crowd's step and keeps the width of the last
        // one. The number of pieces is what the flash count is measured against later.
        if (m.frame != n) continue;
        if (m.sprite.rfind("spr_race_stand_", 0) == 0) {
          ++segments;
          standW = road_kit::Num(f.Call(rfn_sprite_get_width, {road_kit::Asset(f, m.sprite.c_str())}));
        }
      }
      flashes = Num(f, r, rs_flashes);
    }
    if (n >= 121 && n <= 123) losing.push_back(Num(f, r, rs_race_others_goal_x));
    if (n >= 124 && n <= 225) {
      // Steps are counted from the finish in step 123. The guards on a negative value keep the
      // first step at which the tween has ended or a rival has reached its place, since both
      // conditions go on being true afterwards.
      if (tweenEnd < 0 && !road_kit::Flag(f.Of(r, rs_finish_car_place_tween).Get())) tweenEnd = n - 123;
      for (int i = 0; i < 3; ++i) {
        const double target = 700 + 8 - 50 + 240 - 8 * i + starts[i] + 200;
        if (placedAt[i] < 0 && std::fabs(rival(f, i) - target) < 1e-9) placedAt[i] = n - 123;
      }
    }
  };

  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    f.Of(road, rs_mode) = CValue("none");
    f.Of(road, rs_next_dest_options) = CValue(4);
    // race_goal is listed twice so that the choice between the first and the last one shows. The
    // last, index 3, must win, and its x of 700 is what the line and the idle places are measured
    // from.
    List(f, road, rs_next_dest_option,
         {CValue("dest_leave"), CValue("race_goal"), CValue("shop"), CValue("race_goal")});
    List(f, road, rs_next_dest_option_x, {CValue(100), CValue(300), CValue(500), CValue(700)});
    List(f, road, rs_next_dest_option_sprite, {CValue(-1), CValue(-1), CValue(-1), CValue(-1)});
    f.Of(road, rs_dest_pos) = CValue(50);
    f.Of(road, rs_car_x) = CValue(100);
    f.Of(road, rs_car_speed_x) = CValue(2);
    f.Of(road, rs_cam_x) = CValue(3);
    f.Of(road, rs_skip_road_events) = CValue(false);
    const CValue map = Make(f, "obj_map");
    // The map stands at place 2, which holds destination 11. At the start of the race this must
    // appear as 11 in dest_id and DEST_ID, and as 2 in MAP_DEST_ID and dest_selected.
    f.Of(map, rs_dest_current) = CValue(2);
    f.Of(map, rsc_show) = CValue(false);  // the run record reads it each step
    List(f, map, rs_dest_id, {CValue(0), CValue(0), CValue(11)});
    f.Of(Make(f, "obj_scene_sound"), rs_music_emitter) = CValue(5);
    const CValue cars = Make(f, "obj_car_list");
    // CURRENT_CAR is 1, so the offsets -20 and 25 are the ones to use. Had the script read car 0,
    // both wheel spins would be placed at the same x.
    List(f, cars, rs_car_wheel_back_x, {CValue(0), CValue(-20)});
    List(f, cars, rs_car_wheel_front_x, {CValue(0), CValue(25)});
    const CValue music = Make(f, "obj_music_menu");
    // The player has to be playing when the first countdown runs, or there would be nothing to
    // pause and the expected single pause could not occur.
    f.Of(music, rs_playing) = CValue(true);
    f.Of(music, rs_active) = CValue(false);
    ::Global(rsc_CURRENT_CAR) = CValue(1);
    ::Global(rsc_RACING) = CValue(false);
    // A fixed seed makes the random choices of the run repeat: crowd size, stand width and bursts.
    // The expectations about them are still written as ranges and not as the values of this seed.
    f.Call(rsc_random_set_seed, {CValue(165)});
    Make(f, "obj_race_controller");
    yelpCall = "scr_sfx_play(" + StatsWorld_Number(road_kit::Num(road_kit::Asset(f, "snd_race_yelp_1"))) + ")";
    goalIndex = Text(f, f.Of(race(f), rs_race_goal_index).Get());
    events = Joined(f, f.Of(race(f), rs_race_event).Get());
    mode0 = Text(f, f.Of(race(f), rs_race_mode).Get());
    for (const Made& m : made) createProps += m.sprite + "@" + StatsWorld_Number(m.x) + " ";
  });
  ::Global(rsc_RACING) = CValue(false);

  // Create: the last race_goal is the line; six props, none of R while not racing.
  EXPECT_EQ(goalIndex, "3");
  EXPECT_EQ(mode0, "idle");
  EXPECT_EQ(events, "race_slow_start race_catching_up race_hard_turn muddy_road race_getting_ahead race_final_stretch");
  EXPECT_EQ(createProps,
            "spr_race_prop_1@1890 spr_race_prop_2@1930 spr_race_prop_3@2192 spr_race_prop_4@2240 "
            "spr_race_prop_5@2340 spr_race_prop_6@2160 ");
  EXPECT_NEAR(idleOff, 0, 1e-9);
  // The countdown plays the start sprite from its first frame; the player was paused once.
  EXPECT_EQ(countdown, "countdown 1 spr_race_start 12 0");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_music_pause").size(), 1u);
  // Take-off: the spins at this car's own wheels (105 - 20, 105 + 25), not animating by themselves.
  EXPECT_EQ(takeOffObjects, "spr_race_wheel_spin@85 is 0 spr_race_wheel_spin@130 is 0 ");
  for (const std::string& a : w.audio) {
    // The prefix is 22 characters long, so the rest of the line is the pitch. Changing the handle
    // 555 to one of another length would need a new offset here.
    if (a.rfind("audio_sound_pitch 555 ", 0) == 0) pitches.push_back(std::stod(a.substr(22)));
  }
  // The take-off is called in step 3 and racing is seen in step 43, which is 40 steps with one
  // pitch line each. The pitch must climb without a pause and end at 1.25.
  ASSERT_EQ(pitches.size(), 40u);
  EXPECT_GT(pitches.front(), 1);
  EXPECT_NEAR(pitches.back(), 1.25, 1e-9);
  for (size_t i = 1; i < pitches.size(); ++i) EXPECT_GT(pitches[i], pitches[i - 1]);
  // The switch to racing runs the racing work in the same step.
  EXPECT_EQ(atSwitch, "racing yelp_t 1 people_t 1 RACING 1 loop 555 music 555 dest 11 11 2 2");
  EXPECT_EQ(startCalls, "spr_race_wheel_spin_end@85 spr_race_wheel_spin_end@130 1");
  EXPECT_NE(std::find(w.audio.begin(), w.audio.end(), "audio_play_sound_on 5 900 1 1"), w.audio.end());
  // Fall-backs by the race's event: 64 past 1, 128 past 3 (rival 0); 176 in the last (rival 1); 128 (rival 2).
  const double expected[6][3] = {{0, 0, 0}, {0, 0, 0}, {64, 0, 0}, {64, 0, 0}, {128, 0, 0}, {128, 176, 128}};
  for (int e = 0; e < 6; ++e) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fallBack[e][i], expected[e][i]) << "event " << e << " rival " << i;
  }
  // No crowds in the final stretch, nor on a road without road events; yelps go on.
  EXPECT_EQ(noCrowds, "0 0 0 ");
  const std::vector<std::string> sounds = StatsWorld_Calls(w, "scr_sfx_play");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), yelpCall), 3);
  EXPECT_EQ(skipped, "0");
  // A crowd of n segments gets a run of 2n, 3n or 4n bursts of one to three flashes each.
  ASSERT_GE(segments, 2);
  ASSERT_LE(segments, 6);
  EXPECT_TRUE(flashes == 2 * segments || flashes == 3 * segments || flashes == 4 * segments) << flashes;
  EXPECT_TRUE(standW == 120 || standW == 180 || standW == 240);
  if (standW == 240) {
    EXPECT_EQ(segments, 2);
  }
  // Groups the flashes by the step they were made in. Each burst falls into a step of its own, so
  // the number of groups must equal the planned number of bursts and the size of a group is the
  // number of flashes in it.
  std::map<int, int> bursts;
  for (const Made& m : made) {
    if (m.sprite.rfind("spr_race_flash_", 0) != 0) continue;
    ++bursts[m.frame];
  }
  EXPECT_EQ(double(bursts.size()), flashes);
  for (const auto& [at, count] : bursts) {
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 3);
    EXPECT_GT(at, crowdFrame + 6);  // the run waits its delay first
  }
  // Losing: the common target moves right a pixel a step.
  ASSERT_EQ(losing.size(), 3u);
  EXPECT_EQ(losing[1] - losing[0], 1);
  EXPECT_EQ(losing[2] - losing[1], 1);
  // During a race the arrival places R twice (eight objects), the front one raised.
  EXPECT_EQ(duringRace,
            "spr_race_prop_1@1890 spr_race_prop_2@1930 spr_race_prop_3@2192 spr_race_prop_4@2240 "
            "spr_race_prop_5@2340 spr_race_prop_6@2160 spr_race_prop_r@1986 spr_race_prop_r@2113 raised -2");
  EXPECT_EQ(finish, "finished 0 1 0");
  EXPECT_EQ(saves, 1);
  // The roll-in ends after 100 steps: rival 2 reaches the end first, the others land on the next step.
  EXPECT_EQ(tweenEnd, 100);
  EXPECT_EQ(placedAt[2], 100);
  EXPECT_EQ(placedAt[0], 101);
  EXPECT_EQ(placedAt[1], 101);
  // Without a controller the finish only clears RACING; the controller's clean-up took the rivals.
  EXPECT_EQ(afterAll, "0 saves 1 cleared 1");
  EXPECT_EQ(noGoal, "1 0 ");
  EXPECT_EQ(StatsWorld_Lines(w, "no race_goal among 1 options, rivals at option 0"), 1u);
}

// ---- the glow and the rain ---------------------------------------------------------------

// The drawing built-ins the two scripts use, logged instead of run while a
// case draws: "name arg ...", numbers as the recorder writes them.
const char* const kDrawn[] = {"gpu_set_blendmode",          "gpu_set_blendmode_ext", "shader_set",
                              "shader_set_uniform_f",       "texture_set_stage",     "draw_surface_ext",
                              "draw_surface_stretched_ext", "shader_reset"};
// A plain global, because the replacements are installed as bare function pointers and cannot
// capture a local. It is emptied before each case, so it holds the calls of one case at a time.
std::vector<std::string> g_drawn;
// The index is a template parameter so that each built-in gets a function of its own that knows
// its name; the arguments of the call do not carry it. Number kinds are written as numbers and
// anything else as "tex", which hides texture values that the test could not predict.
template <int I>
void Drawn(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = kDrawn[I];
  for (int32_t i = 0; i < argc; ++i) {
    const uint32_t k = args[i].kind & 0xffffff;
    line += " " + (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF
                       ? StatsWorld_Number(RValue_GetReal(&args[i]))
                       : std::string("tex"));
  }
  g_drawn.push_back(line);
  // A built-in must leave a valid value in its result. The old content is released first, then a 0
  // is returned.
  RValue_Free(result);
  RValue_InitReal(result, 0);
}
template <int... I>
std::vector<NativeFunction> SwapDrawn(std::integer_sequence<int, I...>) {
  // For each index the old function is stored first and the replacement installed after it; the
  // comma operator fixes this order. The saved list therefore runs parallel to kDrawn, and the
  // restore can use the same index for both.
  std::vector<NativeFunction> saved;
  ((saved.push_back(BuiltinFunction_Entry(BuiltinFunction_IndexOf(kDrawn[I]))->function),
    BuiltinFunction_Replace(kDrawn[I], &Drawn<I>)),
   ...);
  return saved;
}

TEST(RoadScene, GlowAndRainDrawing) {
  StatsWorld w;
  std::vector<std::vector<std::string>> cases;
  std::string shaders;
  RunScene(w, [&](const CScriptFrame& f) {
    const CValue road = Road(f), button = Thing(f);
    f.Of(road, rs_cam_x) = CValue(3);
    f.Of(road, rs_cam_y) = CValue(2);
    f.Of(road, rs_dest_pos) = CValue(50);
    f.Of(road, rs_interact_glow_x) = CValue(0);
    f.Of(road, rs_interact_glow_y) = CValue(0);
    f.Of(road, rs_road_y) = CValue(196);
    f.Of(road, rs_interact_glow_h) = CValue(200);
    f.Of(road, rs_interact_glow_surf) = CValue(31);
    f.Of(road, rs_interact_button) = button;
    List(f, road, rs_ig_col_rgb, {CValue(0.5), CValue(0.25), CValue(1)});
    f.Of(road, rs_rain_surf) = CValue(41);
    f.Of(road, rs_rain_surf_2) = CValue(42);
    f.Of(road, rs_front_full_surf) = CValue(43);
    // Handles of our own, so each input is seen where it goes.
    const std::pair<const CVariableBinding*, int> handles[] = {
        {&rs_u_interact_glow_time, 101},      {&rs_u_interact_glow_col, 102},
        {&rs_u_interact_glow_noise_tex, 103}, {&rs_u_interact_glow_alpha_tex, 104},
        {&rs_u_alpha_mask_invert_rain, 111},  {&rs_u_alpha_mask_invert_alpha_mask, 112},
        {&rs_u_alpha_mask_night_rain, 113},   {&rs_u_alpha_mask_tex_rain, 114}};
    for (const auto& [b, v] : handles) f.Of(road, *b) = CValue(v);
    // The shader numbers are looked up in the running world rather than written down, since they
    // depend on the assets. The two are joined by a space and split again at it below.
    shaders =
        Text(f, road_kit::Asset(f, "shd_road_interact_glow")) + " " + Text(f, road_kit::Asset(f, "shd_road_rain_mask"));
    const std::vector<NativeFunction> saved = SwapDrawn(std::make_integer_sequence<int, int(std::size(kDrawn))>());
    // Empties the log, runs one drawing and stores its calls as the next case. The order of the
    // draw calls below is thus the index used in the expectations: two glows by hover state, one
    // without alpha, then three rains.
    auto draw = [&](std::function<void()> run) {
      g_drawn.clear();
      run();
      cases.push_back(g_drawn);
    };
    for (bool hovered : {false, true}) {
      f.Of(button, rs_hovered) = CValue(hovered);
      f.Of(road, rs_ig_surf_alpha) = CValue(0.5);
      draw([&] { QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_controller_draw_interact_glow); });
    }
    // With an alpha of 0 the glow is still expected to make its whole sequence of calls, just with
    // 0 at the end. There is no early way out to rely on here.
    f.Of(road, rs_ig_surf_alpha) = CValue(0);
    draw([&] { QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_controller_draw_interact_glow); });
    f.Of(road, rs_overall_rain_alpha) = CValue(0.6);
    draw([&] { QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_controller_draw_rain, {CValue(true)}); });
    draw([&] {
      QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_controller_draw_rain, {CValue(false), CValue(true)});
    });
    f.Of(road, rs_overall_rain_alpha) = CValue(0);
    // The second argument is passed as an explicit undefined and must act like a missing one, so
    // the masked layer is drawn. Only the true in the case before it leaves that layer out.
    draw([&] { QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_controller_draw_rain, {CValue(false), CValue()}); });
    // Puts the real functions back inside the scene, because the world goes on drawing after it.
    // Leaving the loggers in place would also affect tests that run later in the same process.
    for (size_t i = 0; i < std::size(kDrawn); ++i) BuiltinFunction_Replace(kDrawn[i], saved[i]);
  });
  ASSERT_EQ(cases.size(), 6u);
  const std::string glow = shaders.substr(0, shaders.find(' ')), mask = shaders.substr(shaders.find(' ') + 1);
  // The glow: premultiplied, at (cam_x + 240 - dest_pos, 2 cam_y + road_y - h), alpha 0.8 or 0.9 of ig_surf_alpha.
  auto glowCase = [&](const std::string& alpha) {
    return std::vector<std::string>{"gpu_set_blendmode_ext 2 6",
                                    "shader_set " + glow,
                                    "shader_set_uniform_f 101 0",
                                    "shader_set_uniform_f 102 0.5 0.25 1",
                                    "texture_set_stage 103 tex",
                                    "texture_set_stage 104 tex",
                                    "draw_surface_ext 31 193 0 1 1 0 16777215 " + alpha,
                                    "shader_reset",
                                    "gpu_set_blendmode 0"};
  };
  EXPECT_EQ(cases[0], glowCase("0.4"));
  EXPECT_EQ(cases[1], glowCase("0.45"));
  EXPECT_EQ(cases[2], glowCase("0"));
  // The rain: added at the rain's strength, then the masked layer at 0.15, one pixel up.
  auto rainCase = [&](const std::string& alpha, const char* night, bool masked) {
    std::vector<std::string> lines = {"gpu_set_blendmode 1", "draw_surface_ext 41 0 0 1 1 0 16777215 " + alpha,
                                      "gpu_set_blendmode 0"};
    if (!masked) return lines;
    for (const std::string& line :
         {std::string("gpu_set_blendmode 1"), "shader_set " + mask, std::string("shader_set_uniform_f 111 0"),
          std::string("shader_set_uniform_f 112 0"), "shader_set_uniform_f 113 " + std::string(night),
          std::string("texture_set_stage 114 -1"),
          std::string("draw_surface_stretched_ext 42 0 -1 480 270 16777215 0.15"), std::string("shader_reset"),
          std::string("gpu_set_blendmode 0")}) {
      lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(cases[3], rainCase("0.6", "1", true));   // (true): night, masked
  EXPECT_EQ(cases[4], rainCase("0.6", "0", false));  // (false, true): the main layer only
  EXPECT_EQ(cases[5], rainCase("0", "0", true));     // no rain strength: the masked layer still at 0.15
}

// ---- the layer rebuild -----------------------------------------------------------------

QXL_CONSTRUCTOR(road_scene_standing) {
  f.Self(rs_part) = f.Arg(0);
  f.Self(rs_swapped) = CValue(false);
  f.Self(rs_dead) = CValue(false);
}

TEST(RoadScene, LayerRebuild) {
  StatsWorld w;
  // Backgrounds by id: 2 and 3 are hills; every one 480 px wide.
  const std::map<std::string, int> ids = {{"hills_a", 1},  {"hills_b", 2},  {"hills_c", 3}, {"plain", 4},
                                          {"water_1", 11}, {"water_2", 12}, {"water_3", 13}};
  w.answers["scr_bg_get_id"] = [&ids](const CScriptFrame& f) {
    auto it = ids.find(Game_TextOf(f.Arg(0)));
    return CValue(it != ids.end() ? it->second : 0);
  };
  // One starting state of a layer. left is the index of the leftmost part, since the parts form a
  // ring; an empty y list stands for zeros; type is the name of the background the layer shows
  // before the rebuild.
  struct Layer {
    std::vector<double> x, y;
    int left;
    const char* type;
    std::vector<int> standing;  // the part each standing sprite is on
  };
  std::map<std::string, std::string> got;
  RunScene(w, [&](const CScriptFrame& f) {
    // The background list reads its table at Create: one row in the save area, which the
    // shipped table would yield to; the widths and hills below are the test's own.
    const CValue file = f.Call(rsc_file_text_open_write, {CValue("bgs.tmr")});
    f.Call(rsc_file_text_write_string, {file, CValue("\t{\n\tbg_name: none\n\t}\n")});
    f.Call(rsc_file_text_close, {file});
    const CValue road = Road(f), list = Make(f, "obj_bg_list");
    f.Call(rsc_file_delete, {CValue("bgs.tmr")});  // read; no other world may find it
    List(f, list, rs_bg_w, {});
    List(f, list, rs_bg_height_hill, {});
    // Covers the ids 0 to 13, the highest one that the answer above can return. A new background
    // with a higher id needs a larger table here.
    for (int i = 0; i < 14; ++i) {
      f.Of(list, rs_bg_w)[i] = CValue(480);
      f.Of(list, rs_bg_height_hill)[i] = CValue(i == 2 || i == 3);
    }
    f.Of(road, rs_bg_layer_range) = CValue(1440);
    f.Of(road, rs_bg_layer_range_clouds) = CValue(1920);
    f.Of(road, rs_road_env) = CValue("country");
    f.Of(road, rs_road_t) = CValue(0);
    f.Of(road, rs_road_time) = CValue(100);
    const CValue map = Make(f, "obj_map");
    f.Of(map, rsc_show) = CValue(false);
    // The path is a straight line along y 0 and the road time is 0, so the car stands at its
    // start, x 0. The river's x is therefore directly its distance from the car; 1000 keeps it far
    // away from the cases that are not about water.
    const CValue path = f.Call(rsc_path_add);
    f.Call(rsc_path_add_point, {path, CValue(0), CValue(0), CValue(100)});
    f.Call(rsc_path_add_point, {path, CValue(1000), CValue(0), CValue(100)});
    f.Of(map, rs_path_selected) = path;
    CValue river = Make(f, "obj_map_river");
    auto riverAt = [&](double x) { f.Call(rfn_variable_instance_set, {river, CValue("x"), CValue(x)}); };
    riverAt(1000);

    std::vector<CValue> standing;
    // Builds a layer from nothing, so no case sees what an earlier rebuild left. The right end
    // follows from the left one around the ring: with left 2 and four parts it is (2 + 3) % 4 = 1.
    // A layer without parts takes 0, as the remainder by zero must not be computed.
    auto reset = [&](int layer, const Layer& l) {
      const int n = int(l.x.size());
      f.Of(road, rs_bg_layer_type)[layer] = CValue(l.type);
      f.Of(road, rs_bg_layer_parts)[layer] = CValue(n);
      f.Of(road, rs_bg_part_left)[layer] = CValue(l.left);
      f.Of(road, rs_bg_part_right)[layer] = CValue(n > 0 ? (l.left + n - 1) % n : 0);
      for (const CVariableBinding* b : {&rs_bg_part_x, &rs_bg_part_y, &rs_bg_part_sprite, &rs_bg_part_ii, &rs_bg_part_w,
                                        &rs_bg_part_type, &rs_bg_part_extra_sprite, &rs_bg_part_extra_sprite_y,
                                        &rs_bg_part_extra_sprite_pos, &rs_bg_part_teleport_structs}) {
        f.Of(road, *b)[layer] = f.Call(rfn_array_create, {CValue(0)});
      }
      for (int j = 0; j < n; ++j) {
        f.Of(road, rs_bg_part_x)[layer][j] = CValue(l.x[size_t(j)]);
        f.Of(road, rs_bg_part_y)[layer][j] = CValue(l.y.empty() ? 0 : l.y[size_t(j)]);
        f.Of(road, rs_bg_part_sprite)[layer][j] = CValue(100 + j);  // follows its part through the unroll
        f.Of(road, rs_bg_part_teleport_structs)[layer][j] = CValue(true);
      }
      const CValue pool = f.New(qxl_id_struct_bg_sprites);
      standing.clear();
      for (int part : l.standing) {
        // The sprites are kept here as well as in the pool. Their part and dead fields can then be
        // read after the rebuild, whatever the pool has done with its own entries.
        standing.push_back(f.New(qxl_id_road_scene_standing, {CValue(part)}));
        Game_CallMember(f, pool, rsc_add, {standing.back()});
      }
      f.Of(road, rs_bg_layer_structs)[layer] = pool;
    };
    // Clears the log, rebuilds one layer and returns the arguments of the part updates it made.
    // Later looks into the log for this layer therefore see the calls of the latest rebuild and
    // nothing older.
    auto rebuild = [&](int layer, const char* name, const char* env) {
      w.calls.clear();
      QXL_WITH(rc, f, road) rc.Call(qxl_Script_scr_road_bg_update_layer, {CValue(layer), CValue(name), CValue(env)});
      std::string parts;
      for (const std::string& c : Calls(w, "scr_bg_layer_part_update")) parts += c.substr(c.find('(')) + " ";
      return parts;
    };
    auto row = [&](int layer, const CVariableBinding& b) { return Joined(f, f.Of(road, b)[layer].Get()); };
    // Part 2 at 800 is the first one past 735, so parts 0 to 2 stay and part 3 is cut. New parts
    // then begin at index 3, which is the second number in most expected updates.
    const Layer flat = {{0, 100, 800, 900}, {}, 0, "plain", {}};

    // Water near the car's point on the map: layers 1-3, 1-2 or only 1 by distance.
    for (double dist : {100.0, 200.0, 400.0}) {
      riverAt(dist);
      std::string bgs;
      for (int layer = 1; layer <= 3; ++layer) {
        reset(layer, flat);
        rebuild(layer, "hills_a", "none");
        // The background the first new part is made from: the third argument.
        const std::string first = Calls(w, "scr_bg_layer_part_update").at(0);
        // The update reads "(layer, part, background, ...": skipping two separators leads to the
        // third argument, which runs to the next comma.
        const size_t a = first.find(", ", first.find(", ") + 2) + 2;
        bgs += first.substr(a, first.find(',', a) - a) + "/" + Text(f, f.Of(road, rs_bg_layer_type)[layer].Get()) + " ";
      }
      got["water " + StatsWorld_Number(dist)] = bgs;
    }
    f.Call(rsc_instance_destroy, {river});
    reset(1, flat);
    got["no river"] = rebuild(1, "hills_a", "none").substr(0, 16);
    river = Make(f, "obj_map_river");
    riverAt(1000);

    // The environment hook: only layers 3, 6 and 7, only for a new environment.
    std::string env;
    // road_env is carried from one entry to the next, so the order matters: layer 5 leaves
    // "country", layer 3 changes it to "forest", layer 7 then finds nothing new, and "none" never
    // counts as an environment. The two digits printed are separate counts, one for each script.
    for (const auto& [layer, e] :
         std::vector<std::pair<int, const char*>>{{5, "forest"}, {3, "forest"}, {7, "forest"}, {6, "none"}}) {
      reset(layer, flat);
      rebuild(layer, "hills_a", e);
      env += Text(f, f.Of(road, rs_road_env).Get()) + " " + std::to_string(Calls(w, "scr_trigger_env_change").size()) +
             std::to_string(Calls(w, "scr_introspection_deck_update").size()) + "; ";
    }
    got["env"] = env;

    // The same background again: nothing rebuilt.
    reset(4, {{0, 100, 800, 900}, {}, 0, "hills_a", {}});
    got["same"] = rebuild(4, "hills_a", "none");
    got["same"] += "parts " + Text(f, f.Of(road, rs_bg_layer_parts)[4].Get());

    // Unroll from part 2, then the cut after the first part past x 735.
    reset(4, {{700, 900, -100, 300}, {}, 2, "plain", {2, 1, 0}});
    got["unroll"] = rebuild(4, "hills_a", "none");
    got["unroll x"] = row(4, rs_bg_part_x);
    got["unroll sprites"] = row(4, rs_bg_part_sprite);
    got["unroll ends"] =
        Text(f, f.Of(road, rs_bg_part_left)[4].Get()) + " " + Text(f, f.Of(road, rs_bg_part_right)[4].Get()) + " " +
        Text(f, f.Of(road, rs_bg_layer_parts)[4].Get()) + " " + Text(f, f.Of(road, rs_bg_layer_hill_mode)[4].Get());
    std::string stood;
    for (const CValue& st : standing)
      stood += Text(f, f.Of(st, rs_part).Get()) + (road_kit::Flag(f.Of(st, rs_dead).Get()) ? "d " : " ");
    got["unroll standing"] = stood;
    reset(4, {{0, 100, 200, 300}, {}, 0, "plain", {3, 2}});
    got["all on screen"] = rebuild(4, "hills_a", "none").substr(0, 14);
    stood.clear();
    for (const CValue& st : standing)
      stood += Text(f, f.Of(st, rs_part).Get()) + (road_kit::Flag(f.Of(st, rs_dead).Get()) ? "d " : " ");
    got["all on screen standing"] = stood;
    reset(4, {{-100, 300, 800, 1200}, {}, 0, "plain", {3, 2, 1}});
    got["cut"] = rebuild(4, "hills_a", "none").substr(0, 14);
    got["cut"] += " parts " + Text(f, f.Of(road, rs_bg_layer_parts)[4].Get());
    stood.clear();
    for (const CValue& st : standing)
      stood += Text(f, f.Of(st, rs_part).Get()) + (road_kit::Flag(f.Of(st, rs_dead).Get()) ? "d " : " ");
    got["cut standing"] = stood;

    // Hills: lowering over n parts of the old background, then the new one.
    reset(5, {{0, 100, 800, 900}, {0, 0, -3, -9}, 0, "hills_b", {}});
    got["lower 3"] = rebuild(5, "plain", "none");
    got["lower 3"] += Text(f, f.Of(road, rs_bg_layer_hill_mode)[5].Get());
    reset(5, {{0, 100, 800, 900}, {0, 0, -7, -9}, 0, "hills_b", {}});
    got["lower 5"] = rebuild(5, "plain", "none");
    got["lower 5"] += Text(f, f.Of(road, rs_bg_layer_hill_mode)[5].Get());
    reset(5, {{0, 100, 800, 900}, {}, 0, "hills_b", {}});
    got["hill to hill"] = rebuild(5, "hills_c", "none").substr(0, 34);
    got["hill to hill"] += Text(f, f.Of(road, rs_bg_layer_hill_mode)[5].Get());
    reset(0, {{0, 100, 800, 900}, {}, 0, "plain", {}});
    rebuild(0, "hills_a", "none");
    got["clouds"] = std::to_string(Calls(w, "scr_bg_layer_part_update").size());
    reset(8, {{}, {}, 0, "plain", {}});
    got["empty"] = rebuild(8, "hills_a", "none");
    got["empty"] += Text(f, f.Of(road, rs_bg_layer_type)[8].Get());
    f.Call(rsc_path_delete, {path});
    road_kit::DestroyAll(f, "obj_map");
  });
  // The first number is the background used for the new parts and 1 is the id of hills_a itself.
  // So a distance of 100 puts water into layers 1 to 3, 200 into layers 1 and 2, and 400 into
  // none. The layer's type stays hills_a, the name asked for, even where water is drawn.
  EXPECT_EQ(got["water 100"], "11/hills_a 12/hills_a 13/hills_a ");
  EXPECT_EQ(got["water 200"], "11/hills_a 12/hills_a 1/hills_a ");
  EXPECT_EQ(got["water 400"], "1/hills_a 1/hills_a 1/hills_a ");
  // One line for each of the three layers rebuilt at that distance.
  EXPECT_EQ(StatsWorld_Lines(w, "Changing bg, water distance: 200"), 3u);
  EXPECT_EQ(got["no river"], "(1, 3, 1, 0, sta");
  EXPECT_EQ(StatsWorld_Lines(w, "no river on the map"), 1u);
  EXPECT_EQ(got["env"], "country 00; forest 11; forest 00; forest 00; ");
  EXPECT_EQ(got["same"], "parts 4");
  // Ring [700 900 -100 300] from part 2 unrolls to [-100 300 700 900]; part 3 is the first past 735.
  EXPECT_EQ(got["unroll"], "(4, 4, 1, 0, start) (4, 5, 1, 0, mid) (4, 6, 1, 0, mid) (4, 7, 1, 0, mid) ");
  // Compares just the beginning of the row, which covers the old parts. The places of the new
  // parts behind them are not checked here.
  EXPECT_EQ(got["unroll x"].substr(0, 15), "-100 300 700 90");
  EXPECT_EQ(got["unroll sprites"].substr(0, 15), "102 103 100 101");
  EXPECT_EQ(got["unroll ends"], "0 7 8 rise");
  // The sprites stood on parts 2, 1 and 0 of the ring and are renumbered to 0, 3 and 2 along with
  // their parts. The one now on part 3, the last old part kept, dies.
  EXPECT_EQ(got["unroll standing"], "0 3d 2 ");
  // All parts on screen: all kept, only the last part's standing sprites die.
  EXPECT_EQ(got["all on screen"], "(4, 4, 1, 0, s");
  EXPECT_EQ(got["all on screen standing"], "3d 2 ");
  // Parts past the first one beyond 735 are cut; their standing sprites die.
  EXPECT_EQ(got["cut"], "(4, 3, 1, 0, s parts 7");
  // Part 2 at 800 stays but is the last one kept, so its sprite dies together with that of part 3,
  // which is cut. The sprite on part 1 is left alone.
  EXPECT_EQ(got["cut standing"], "3d 2d 1 ");
  // y -3: n = 3 "mid" parts of the old hill, then a "start_empty" of the new background.
  EXPECT_EQ(got["lower 3"], "(5, 3, 2, 0, mid) (5, 4, 2, 0, mid) (5, 5, 2, 0, mid) (5, 6, 4, 0, start_empty) none");
  // y -7: n = 5 exceeds the 4 the range needs; all five lower, none left for the new one.
  EXPECT_EQ(got["lower 5"],
            "(5, 3, 2, 0, mid) (5, 4, 2, 0, mid) (5, 5, 2, 0, mid) (5, 6, 2, 0, mid) (5, 7, 2, 0, mid) none");
  EXPECT_EQ(got["hill to hill"], "(5, 3, 3, 0, mid_hill_transition) rise");
  EXPECT_EQ(got["clouds"], "5");  // the cloud layer covers 1920 px: ceil(1920 / 480) + 1
  // An empty layer gets no part updates and even keeps its old type, so the result is the type
  // alone.
  EXPECT_EQ(got["empty"], "plain");
  EXPECT_EQ(StatsWorld_Lines(w, "layer 8 has no parts, left alone"), 1u);
}

#undef RSC_STAND_IN
#undef RSC_STAND_INS

}  // namespace road_scene_test
