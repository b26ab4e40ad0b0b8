// The objects behind a street's buildings and the test room's destination
// menu, on a bare option table (the shops' world, tests/game/places/
// shops_world.h): which kinds get a shop, a work screen, an exploration
// scene, a junkyard or a quest board (and which board), the shop slot's
// reset, and the menu's labels, its clicks that never pass and its one
// out-of-energy event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/places/ShopBindings.h"
#include "tests/game/places/shops_world.h"

namespace destination_objects_test {

using places_world::Make;
using places_world::Obj;
using places_world::T;

// Checks what the destination scripts leave behind by running them in a simulated world that logs
// script calls. Table builds the option list both tests work from, and World swaps the scripts
// around it for answers with recognisable results. Each test collects readings as strings in a map
// inside the run's callback and compares them once the run has returned an empty string. Table has
// to run before the building script or the menu, and the menu test clears the call log before each
// part whose calls it counts.
QXL_BUILTIN(event_perform);

CVariableBinding v_options{"options"}, v_option{"option"}, v_option_type{"option_type"}, v_option_text{"option_text"},
    v_option_shop_type{"option_shop_type"}, v_option_shop_item_pool{"option_shop_item_pool"},
    v_base_options{"base_options"}, v_base_option{"base_option"}, v_next_dest_option{"next_dest_option"},
    v_next_dest_shop{"next_dest_shop"}, v_next_dest_work{"next_dest_work"}, v_next_dest_explore{"next_dest_explore"},
    v_next_dest_junkyard{"next_dest_junkyard"}, v_next_dest_quest_board{"next_dest_quest_board"},
    v_option_button{"option_button"}, v_show_options{"show_options"}, v_energy{"energy"};

// One option of the table: its key, its kind, the shop type it carries and the items for its pool.
// An empty pool is legal and marks an option without stock.
struct Row {
  const char* key;
  const char* type;
  const char* shopType;
  std::vector<const char*> pool;
};
// The order matters: a row's index is its option number in Table and its slot on the road
// controller, and the quest board calls are expected in row order. The three quest rows differ in
// key while two share the shop type bar, so a board chosen by shop type alone would fail.
const std::vector<Row> kRows = {
    {"work_office", "work", "none", {}},      {"garage_main", "garage", "garage", {"gum"}},
    {"bar_city", "quest", "bar", {"pebble"}}, {"cafe_forest", "quest", "garage", {"gum"}},
    {"town_square", "quest", "bar", {"gum"}}, {"explore_city", "explore", "none", {}},
    {"explore_woods", "explore", "none", {}}, {"junk_pile", "junk_yard", "none", {}},
    {"folk", "person", "none", {}},           {"grocer", "shop", "market", {"gum", "pebble"}},
};

// Writes the rows as parallel arrays on one new list object, all sharing the same index. The two
// base options stand apart from the counted rows; the menu test expects the second one, sleep, as
// its last button.
void Table(const CScriptFrame& f) {
  const CValue list = Make(f, "obj_shops_dest_list");
  for (size_t i = 0; i < kRows.size(); ++i) {
    const int32_t k = int32_t(i);
    f.Of(list, v_option)[k] = CValue(kRows[i].key);
    f.Of(list, v_option_type)[k] = CValue(kRows[i].type);
    f.Of(list, v_option_text)[k] = CValue((std::string("Name ") + kRows[i].key).c_str());
    f.Of(list, v_option_shop_type)[k] = CValue(kRows[i].shopType);
    // A row without items stores -1 in place of a pool, so there is no first item to read.
    f.Of(list, v_option_shop_item_pool)[k] =
        kRows[i].pool.empty() ? CValue(-1) : shops_world::Pool(f, {kRows[i].pool[0]});
  }
  f.Of(list, v_options) = CValue(int32_t(kRows.size()));
  f.Of(list, v_base_options) = CValue(2);
  f.Of(list, v_base_option)[0] = CValue("map");
  f.Of(list, v_base_option)[1] = CValue("sleep");
}

StatsWorld World() {
  StatsWorld w = PlacesWorld_Make();
  // The old create hook is copied into the capture before the new one replaces it, so it still
  // runs, and runs first. Without the copy the places world's own setup would be lost.
  w.create = [prev = w.create](const CScriptFrame& f) {
    if (prev) prev(f);
    ShopsWorld_BindStandIns();
  };
  w.answers["scr_create_quest_board"] = [](const CScriptFrame& f) { return Make(f, "obj_shops_board"); };
  // The answer carries its argument, so the scene chosen can be read from the stored value:
  // explore_city must give "explore city" and explore_woods "explore forest".
  w.answers["scr_create_explore"] = [](const CScriptFrame& f) { return CValue(("explore " + T(f.Arg(0))).c_str()); };
  w.answers["scr_junkyard_create"] = [](const CScriptFrame&) { return CValue("junkyard"); };
  w.answers["scr_event_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  // Every chance roll fails, which keeps the outcome independent of luck.
  w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(false); };
  return w;
}

// Runs the building script once for each row and condenses the five slots of that row into one
// line of text. A slot the script did not touch still holds 77, which is how a kind that gets
// nothing is told from one that gets something.
TEST(DestinationObjects, BuildingsPerKind) {
  StatsWorld w = World();
  std::map<std::string, std::string> got;
  ASSERT_EQ(
      ShopsWorld_Run(
          w, 3,
          [&](const CScriptFrame& f, int) {
            Table(f);
            f.Of(Make(f, "obj_shops_inventory"), pl_items) = CValue(0);
            // One job, in the same city_small that is passed to the script below, so work_office
            // should list exactly 1 job.
            places_world::ReadJobs(f, {"{", "\tid: porter", "\tenv: city_small", "\tcost: 1", "}"});
            const CValue road = Obj(f, "obj_road_controller");
            for (size_t i = 0; i < kRows.size(); ++i) {
              const int32_t k = int32_t(i);
              f.Of(road, v_next_dest_option)[k] = CValue(kRows[i].key);
              for (const CVariableBinding* b : {&v_next_dest_shop, &v_next_dest_work, &v_next_dest_explore,
                                                &v_next_dest_junkyard, &v_next_dest_quest_board}) {
                // The marker also tests the shop slot's reset: folk expects "shop -4", so a slot
                // left alone would read "shop 77" and fail.
                f.Of(road, *b)[k] = CValue(77);  // whatever an earlier street left
              }
            }
            for (size_t i = 0; i < kRows.size(); ++i) {
              const int32_t k = int32_t(i);
              // The call runs with the road controller as its instance, the object whose slots are
              // read back afterwards.
              QXL_WITH(rc, f, road) {
                rc.Call(qxl_Script_scr_destination_create_option_asset, {CValue(k), CValue(k), CValue("city_small")});
              }
              const CValue shop = f.Of(road, v_next_dest_shop)[k].Get();
              // Both tests are needed: -4 is the expected empty value, and the existence check
              // keeps a leftover 77 from being read as a shop object.
              const bool isShop = shop != CValue(-4) && f.Call(plfn_instance_exists, {shop}).Bool();
              std::string line = isShop ? "shop " + T(f.Of(shop, pl_shop_type).Get()) + " persistent " +
                                              T(f.Call(plfn_variable_instance_get, {shop, CValue("persistent")}))
                                        : "shop " + T(shop);
              const CValue work = f.Of(road, v_next_dest_work)[k].Get();
              if (work != CValue(77)) line += " work " + T(f.Of(work, pl_jobs).Get());
              const CValue explore = f.Of(road, v_next_dest_explore)[k].Get();
              if (explore != CValue(77)) line += " " + T(explore);
              const CValue junk = f.Of(road, v_next_dest_junkyard)[k].Get();
              if (junk != CValue(77)) line += " " + T(junk);
              const CValue board = f.Of(road, v_next_dest_quest_board)[k].Get();
              // Compares the board's shop with the one in the same slot, so a board tied to
              // another street building would print "no".
              if (board != CValue(77))
                line += std::string(" board knows shop ") + (f.Of(board, pl_shop).Get() == shop ? "yes" : "no");
              got[kRows[i].key] = line;
            }
            got["boards"] = testing::PrintToString(StatsWorld_Calls(w, "scr_create_quest_board"));
          }),
      "");
  const std::map<std::string, std::string> want = {
      {"work_office", "shop -4 work 1"},
      {"garage_main", "shop garage persistent 1"},
      {"bar_city", "shop bar persistent 1 board knows shop yes"},
      {"cafe_forest", "shop garage persistent 1 board knows shop yes"},
      {"town_square", "shop bar persistent 1 board knows shop yes"},
      {"explore_city", "shop -4 explore city"},
      {"explore_woods", "shop -4 explore forest"},
      {"junk_pile", "shop -4 junkyard"},
      {"folk", "shop -4"},
      {"grocer", "shop market persistent 1"},
      {"boards",
       "{ \"scr_create_quest_board(pub)\", \"scr_create_quest_board(cafe)\", \"scr_create_quest_board(park)\" }"},
  };
  // Indexing got with a missing key yields an empty string, so a row that was never recorded shows
  // up as a mismatch under its own name.
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  EXPECT_EQ(StatsWorld_Lines(w, "created work ui"), 1u);
  EXPECT_EQ(StatsWorld_Lines(w, "dest_option-found for [type quest]: bar_city"), 1u);
}

// Drives the menu by performing its event by hand, first with energy 100 and every button clicked,
// then twice with energy 0.
TEST(DestinationObjects, TestRoomMenuNeverActs) {
  StatsWorld w = World();
  std::map<std::string, std::string> got;
  ASSERT_EQ(ShopsWorld_Run(w, 3,
                           [&](const CScriptFrame& f, int) {
                             Table(f);
                             const CValue stats = Obj(f, "obj_stats_controller");
                             f.Of(stats, v_energy) = CValue(100);
                             w.calls.clear();
                             const CValue menu = Make(f, "obj_destination_controller");
                             const std::vector<std::string> labels = StatsWorld_Calls(w, "scr_create_button_text");
                             // Starts false when there are no labels, so an empty menu cannot pass
                             // as "all undefined".
                             bool undefinedCost = !labels.empty();
                             for (const std::string& l : labels)
                               undefinedCost = undefinedCost && l.find("(undefined), 8)") != std::string::npos;
                             got["labels"] =
                                 std::to_string(labels.size()) + " " + (undefinedCost ? "all undefined" : "costed");
                             // Cuts the first label after its position, because the text of the
                             // first option is not fixed; only x 240 and y 50 are checked.
                             got["first"] = labels.empty() ? "" : labels[0].substr(0, labels[0].find(", 0, "));
                             got["last"] = labels.empty() ? "" : labels.back();
                             got["options"] = T(f.Of(menu, v_options).Get());
                             // Every button clicked with plenty of energy: nothing passes, the clicks stay.
                             const int32_t n = f.Of(menu, v_options).Get().Int();
                             for (int32_t i = 0; i < n; ++i)
                               f.Of(f.Of(menu, v_option_button)[i].Get(), pl_clicked) = CValue(true);
                             // Drops the calls made while the menu was built, so the event count
                             // below covers only the clicks.
                             w.calls.clear();
                             QXL_WITH(m, f, menu) { m.Call(fn_event_perform, {CValue(3), CValue(0)}); }
                             // With no buttons this would stay true, but the check for at least 3
                             // options further down rules that out.
                             bool still = true;
                             for (int32_t i = 0; i < n; ++i)
                               still = still && f.Of(f.Of(menu, v_option_button)[i].Get(), pl_clicked).Get().Bool();
                             got["clicked"] = T(f.Of(menu, v_show_options).Get()) + " " + (still ? "kept" : "cleared") +
                                              " energy " + T(f.Of(stats, v_energy).Get()) + " events " +
                                              std::to_string(StatsWorld_Calls(w, "scr_create_event").size());
                             // Out of energy while choosing: the sleep event once.
                             f.Of(stats, v_energy) = CValue(0);
                             // The second pass shows the event is not repeated: the log is not
                             // cleared in between and must hold a single no_energy_dest.
                             for (int k = 0; k < 2; ++k) {
                               QXL_WITH(m, f, menu) { m.Call(fn_event_perform, {CValue(3), CValue(0)}); }
                             }
                             got["no energy"] = T(f.Of(menu, pl_mode).Get()) + " " +
                                                testing::PrintToString(StatsWorld_Calls(w, "scr_create_event"));
                           }),
            "");
  const std::map<std::string, std::string> want = {
      {"first", "scr_create_button_text(240, 50"},
      {"clicked", "true kept energy 100 events 0"},
      {"no energy", "go_to_sleep { \"scr_create_event(no_energy_dest)\" }"},
  };
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  // The number of options varies, so the remaining expectations are worked out from the count the
  // run reported.
  const int options = std::stoi(got["options"]);
  EXPECT_GE(options, 3);  // one to three kinds and the two base options
  EXPECT_LE(options, 5);
  EXPECT_EQ(got["labels"], std::to_string(options) + " all undefined");
  // Buttons are 18 apart starting at 50: with 3 options the last sits at 86, with 5 at 122.
  EXPECT_EQ(got["last"],
            "scr_create_button_text(240, " + std::to_string(50 + 18 * (options - 1)) + ", 0, sleep(undefined), 8)");
}

}  // namespace destination_objects_test
