// Whole scenes from sets, destinations and environments, the road's layer
// names and environment, and the environment change queue: what each
// replaces or keeps, the coast's water, the festival's own layer, and
// what is queued (or not) and in which order it is applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace bg_sets_queue_test {

using bg_kit::Road;

std::string T(const CValue& v) { return BgWorld_Text(v); }

// The environment change the controller's step calls (another part's; the world's stand-in answers).
CVariableBinding env_change{"scr_env_change"};

// Country on layers 1-3 and 7, water on layer 2, the festival's layer 3,
// desert only on layers 2 and 5, and a specific background of layer 6.
const char kTable[] =
    "{\n\tbg_name: none\n}\n"                                        // 0
    "{\n\tbg_name: c1\n\tbg_layer: 1\n\tbg_env: country\n}\n"        // 1
    "{\n\tbg_name: c2\n\tbg_layer: 2\n\tbg_env: country\n}\n"        // 2
    "{\n\tbg_name: c3\n\tbg_layer: 3\n\tbg_env: country\n}\n"        // 3
    "{\n\tbg_name: c7\n\tbg_layer: 7\n\tbg_env: country, city\n}\n"  // 4
    "{\n\tbg_name: w2\n\tbg_layer: 2\n\tbg_env: water\n}\n"          // 5
    "{\n\tbg_name: festival_3\n\tbg_layer: 3\n}\n"                   // 6
    "{\n\tbg_name: d2\n\tbg_layer: 2\n\tbg_env: desert\n}\n"         // 7
    "{\n\tbg_name: d5\n\tbg_layer: 5\n\tbg_env: desert\n}\n"         // 8
    "{\n\tbg_name: industry_6\n\tbg_layer: 6\n}\n";                  // 9

// The backgrounds of the live strips that are not ending, by layer.
std::string Scene(const CScriptFrame& f) {
  // Builds ten columns, one for each layer from 0 to 9, with a dash where no strip lives. "- 1 2 3
  // - - - 4 - -" means backgrounds 1, 2 and 3 on the layers of the same number and background 4 on
  // layer 7.
  const CValue object = bg_kit::StripObject(f);
  std::vector<std::string> layers(10);
  for (int32_t i = 0; i < f.Call(fn_instance_number, {object}).Int(); ++i) {
    const CValue s = f.Call(fn_instance_find, {object, CValue(i)});
    // A strip marked with kill stays in the instance list until it has run out, so it is skipped
    // here; otherwise a replaced background would still be shown beside its successor.
    if (f.Of(s, var_kill).Bool()) continue;
    const int32_t l = f.Of(s, var_bg_layer).Int();
    // Two live strips on one layer are joined with a plus sign, so a replacement that failed to
    // end the old strip would show as "2+5" rather than be hidden.
    layers[l] += (layers[l].empty() ? "" : "+") + T(f.Of(s, var_bg_id));
  }
  std::string out;
  for (int32_t l = 0; l < 10; ++l) out += (l ? " " : "") + (layers[l].empty() ? "-" : layers[l]);
  return out;
}

CValue Set(const CScriptFrame& f, const char* name) { return f.Call(qxl_Script_scr_bgset_get_id, {name}); }

// Runs the set, destination and environment scripts one after another in a single world and takes
// a picture of the layers after each stage. The order matters: a stage builds on the strips the
// previous one left, unless everything is destroyed in between.
TEST(BgStripSets, SetsDestinationsAndEnvironments) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           f.Call(qxl_Script_scr_bg_strips_set_from_bgset, {Set(f, "country_mix"), CValue(true)});
                           got.push_back(Scene(f));
                           // The festival's layer 3 is killed and left empty; layers 1 and 2 come from
                           // country; its fixed backgrounds this table lacks are id 0, "none", which
                           // ends the layer's strips and makes none (layer 7).
                           f.Call(qxl_Script_scr_bg_strips_set_from_bgset, {Set(f, "festival")});
                           // Compared with the first scene, layers 1 and 2 are unchanged while 3
                           // and 7 have become dashes. Their old strips may still exist at this
                           // point, but they are marked as ending and so left out.
                           got.push_back(Scene(f));
                           // Clears the strips so that the next scene shows only what the
                           // destination itself creates.
                           f.Call(qxl_Script_scr_bg_strip_destroy_all);
                           // A coast destination: water on layer 2 in place of the set's background.
                           const CValue map = Game_ObjectIndex(f, "obj_map");
                           // The destination tables are fields of the map, so an instance of it
                           // must exist before they are filled.
                           f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), map});
                           f.Of(map, var_dest_bgset)[0] = Set(f, "country_mix");
                           // Destination 1 has no background set. Applying it must leave the scene
                           // as it was, which is why the third and fourth results are equal.
                           f.Of(map, var_dest_bgset)[1] = CValue(-1);
                           // The coast table counts from 0 while the layers concerned start at 1,
                           // so the entry with j = 1 stands for layer 2. There the water
                           // background 5 takes the place of the country background 2; layers 1
                           // and 3 keep theirs.
                           for (int32_t j = 0; j < 3; ++j) f.Of(map, var_dest_coast)[0][j] = CValue(j == 1);
                           f.Call(qxl_Script_scr_bg_strips_set_from_dest, {CValue(0), CValue(true)});
                           got.push_back(Scene(f));
                           f.Call(qxl_Script_scr_bg_strips_set_from_dest, {CValue(1), CValue(true)});
                           got.push_back(Scene(f));
                           f.Call(qxl_Script_scr_bg_strip_destroy_all);
                           // An environment without sets draws each layer from its backgrounds.
                           f.Call(qxl_Script_scr_bg_strips_set_for_env,
                                  {f.Call(qxl_Script_scr_bg_get_env_id, {"desert"})});
                           // Desert has backgrounds only for layers 2 and 5 in this table, namely
                           // 7 and 8, and the remaining layers stay bare.
                           got.push_back(Scene(f));
                           // An id of -1 is accepted by both scripts and changes nothing: the live
                           // strips are neither ended nor replaced, so the last two scenes are
                           // equal.
                           f.Call(qxl_Script_scr_bg_strips_set_for_env, {CValue(-1)});
                           f.Call(qxl_Script_scr_bg_strips_set_from_bgset, {CValue(-1)});
                           got.push_back(Scene(f));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"- 1 2 3 - - - 4 - -", "- 1 2 - - - - - - -", "- 1 5 3 - - - 4 - -",
                                           "- 1 5 3 - - - 4 - -", "- - 7 - - 8 - - - -", "- - 7 - - 8 - - - -"}));
}

TEST(BgStripSets, ACoastWithoutAWaterEnvironmentKeepsTheSetsBackground) {
  BgWorld w;
  // The table has no background with the water environment, and its only country background is
  // record 1 on layer 2.
  w.table = "{\n\tbg_name: none\n}\n{\n\tbg_name: c2\n\tbg_layer: 2\n\tbg_env: country\n}\n";
  std::string scene;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue map = Game_ObjectIndex(f, "obj_map");
                           f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), map});
                           f.Of(map, var_dest_bgset)[0] = Set(f, "country_mix");
                           // The three coast layers are all switched on, including 1 and 3, for
                           // which the table has no background whatsoever.
                           for (int32_t j = 0; j < 3; ++j) f.Of(map, var_dest_coast)[0][j] = CValue(true);
                           f.Call(qxl_Script_scr_bg_strips_set_from_dest, {CValue(0), CValue(true)});
                           scene = Scene(f);
                         }),
            "");
  // Layer 2 falls back to the set's own background instead of being left bare.
  EXPECT_EQ(scene, "- - 1 - - - - - - -");
  // The missing water is reported once per coast layer, hence three lines although only one layer
  // gets a strip.
  EXPECT_EQ(BgWorld_Lines(w, "no water environment for the coast of layer"), 3u);
}

TEST(BgStripSets, TheRoadsEnvironmentFollowsOnlyLayers3To7) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue road = Road(f);
                           // Reads the road afresh on each call: first its environment, then the
                           // background names held for layers 2, 5 and 7. The name table is
                           // indexed by the layer number itself, without an offset.
                           const auto state = [&] {
                             return T(f.Of(road, var_road_env)) + " " + T(f.Of(road, var_bg_layer_type)[2].Get()) +
                                    " " + T(f.Of(road, var_bg_layer_type)[5].Get()) + " " +
                                    T(f.Of(road, var_bg_layer_type)[7].Get());
                           };
                           f.Call(qxl_Script_scr_bg_set_env, {"desert"});  // layers 2 and 5 only
                           // Desert renames layers 2 and 5 to d2 and d5, but the road's
                           // environment stays country and layer 7 stays none.
                           got.push_back(state());
                           f.Call(qxl_Script_scr_bg_set_env, {"city"});  // layer 7
                           // City has a background on layer 7 only. It sets that name and the
                           // road's environment, while layers 2 and 5 keep their desert names, so
                           // the names can come from different environments at the same time.
                           got.push_back(state());
                           f.Call(qxl_Script_scr_bg_set_env, {"city"});  // already current: no hook
                           f.Call(qxl_Script_scr_bg_set_env, {"nowhere"});
                           // Neither the repeated environment nor the unknown name alters the
                           // state, so the third result equals the second.
                           got.push_back(state());
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"country d2 d5 none", "city d2 d5 c7", "city d2 d5 c7"}));
  // Four calls to set an environment lead to a single trigger, for city; the desert call changed
  // layer names without setting it off.
  EXPECT_EQ(BgWorld_Calls(w, "scr_trigger_env_change"), std::vector<std::string>{"scr_trigger_env_change(city)"});
  EXPECT_EQ(BgWorld_Calls(w, "scr_introspection_deck_update").size(), 2u);
}

// A queued change is one index across several parallel arrays on the road: layer, environment,
// background id, car position and ignore flag. The test first checks what the queueing scripts
// write there, then replays the entries in the way a step would.
TEST(BgQueue, WhatIsQueuedAndInWhichOrderItApplies) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue road = Road(f);
                           // The arguments are environment, car position and layer. Country has
                           // just one background on layer 2 in this table, id 2, so the entry is
                           // fully determined: "2 country 2 50 0".
                           f.Call(qxl_Script_scr_bg_queue_env, {"country", CValue(50), CValue(2)});
                           f.Call(qxl_Script_scr_bg_queue_specific, {CValue(9), CValue(10), "city"});
                           // Here a set is given instead of an environment. The festival's layer 3
                           // resolves to background 6, and the entry carries the word "specific"
                           // in place of an environment name.
                           f.Call(qxl_Script_scr_bg_queue_bgset, {Set(f, "festival"), CValue(0), CValue(3)});
                           // Nothing for a layer without a background, an unknown environment or -1.
                           f.Call(qxl_Script_scr_bg_queue_env, {"desert", CValue(60), CValue(7)});
                           f.Call(qxl_Script_scr_bg_queue_env, {"nowhere", CValue(60), CValue(2)});
                           f.Call(qxl_Script_scr_bg_queue_specific, {CValue(-1), CValue(60), "city"});
                           // This set finds no background for layer 4 in the table, so like the
                           // three calls before it, it leaves the count of changes alone.
                           f.Call(qxl_Script_scr_bg_queue_bgset, {Set(f, "birch_hills"), CValue(60), CValue(4)});
                           // The count bounds what is read from the arrays. Three entries are
                           // expected; a refused call that still wrote something would raise it.
                           const int32_t n = f.Of(road, var_env_changes).Int();
                           for (int32_t i = 0; i < n; ++i) {
                             got.push_back(T(f.Of(road, var_env_change_layer)[i].Get()) + " " +
                                           T(f.Of(road, var_env_change_env)[i].Get()) + " " +
                                           T(f.Of(road, var_env_change_bg_id)[i].Get()) + " " +
                                           T(f.Of(road, var_env_change_car_pos)[i].Get()) + " " +
                                           T(f.Of(road, var_env_change_ignore)[i].Get()));
                           }
                           // The controller's step as the entry format serves it: the car jumps past
                           // all three at once, and they apply in index order.
                           const double car_pos = 80;
                           for (int32_t i = 0; i < n; ++i) {
                             // With the car at 80 the positions 50, 10 and 0 have all been passed.
                             // They were queued in falling order, so the result shows that
                             // application follows the index and not the position.
                             if (car_pos < f.Of(road, var_env_change_car_pos)[i].Real()) continue;
                             // An entry flagged to be ignored is passed over without a call. The
                             // three entries here carry 0, so they are all applied.
                             if (!f.Of(road, var_env_change_ignore)[i].Bool()) {
                               // The call gets only the environment and the background id. The
                               // layer is not handed over, so the receiver has to find it from the
                               // background.
                               Game_CallByName(f, env_change,
                                               {f.Of(road, var_env_change_env)[i].Get(),
                                                f.Of(road, var_env_change_bg_id)[i].Get()});
                             }
                           }
                         }),
            "");
  // The specific background goes on its own layer (6), whatever the caller had in mind.
  EXPECT_EQ(got, (std::vector<std::string>{"2 country 2 50 0", "6 city 9 10 0", "3 specific 6 0 0"}));
  EXPECT_EQ(BgWorld_Calls(w, "scr_env_change"),
            (std::vector<std::string>{"scr_env_change(country, 2)", "scr_env_change(city, 9)",
                                      "scr_env_change(specific, 6)"}));
}

TEST(BgQueue, TheRuralFieldsByLayer) {
  std::string table = "{\n\tbg_name: none\n}\n";
  for (const char* name : {"lavender_5", "lavender_6", "highgrass_7", "sunflower_6"}) {
    // Ids follow the order of the records after "none": lavender_5 is 1, lavender_6 is 2,
    // highgrass_7 is 3 and sunflower_6 is 4.
    table += std::string("{\n\tbg_name: ") + name + "\n}\n";
  }
  BgWorld w;
  w.table = table;
  std::string got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           // No type has been chosen yet, so this shows the starting one: on layer
                           // 6 it yields sunflower_6, id 4.
                           got += T(f.Call(qxl_Script_scr_bg_get_rural_bg, {CValue(6)}));  // sunflowers
                           f.Of(bg_kit::List(f), var_rural_type) = CValue("lavender");
                           // Lavender has its own fields on layers 5 and 6, and layer 7 gives the
                           // high grass, id 3. Layers 4 and 8 lie outside the range and give -1.
                           for (const int l : {4, 5, 6, 7, 8}) {
                             got += " " + T(f.Call(qxl_Script_scr_bg_get_rural_bg, {CValue(l)}));
                           }
                           // A type without a field gives -1 even on layer 6, where two other
                           // types have one; there is no fallback to either.
                           f.Of(bg_kit::List(f), var_rural_type) = CValue("barley");
                           got += " " + T(f.Call(qxl_Script_scr_bg_get_rural_bg, {CValue(6)}));
                         }),
            "");
  EXPECT_EQ(got, "4 -1 1 2 3 -1 -1");
}

}  // namespace bg_sets_queue_test
