// A destination strip restored from a run save, with the building records
// its options' buildings write and read back through the dispatch: shops
// (also of a garage and a quest option), a quest board, work places, people,
// a kind the option table no longer holds, and a save without the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/loading/RestoreScripts.h"
#include "tests/game/loading/restore_world.h"

namespace restore_destination_test {

// Handles for engine built-ins looked up by their script names. The two INI writers act on the INI
// that is open at the time, so calls to them belong between Rw_Open and Rw_Close.
QXL_FUNCTION_NAMED(rd_ini_write_real, "ini_write_real");
QXL_FUNCTION_NAMED(rd_ini_write_string, "ini_write_string");
QXL_FUNCTION_NAMED(rd_sprite_get_name, "sprite_get_name");
QXL_FUNCTION_NAMED(rd_instance_number, "instance_number");
QXL_FUNCTION_NAMED(rd_instance_find, "instance_find");

CValue A(const CScriptFrame& f, std::initializer_list<CValue> v) { return Rw_Array(f, v); }
// Sets several variables of one instance in list order, so that a test object reads as a table of
// names and values.
void Fields(const CScriptFrame& f, const CValue& o, std::initializer_list<std::pair<const char*, CValue>> fields) {
  for (const auto& [name, value] : fields) Rw_Set(f, o, name, value);
}
// Writes one numeric key to the open INI. The section and key are spelled out by the caller, so
// they must match what the loader reads to the letter.
void Real(const CScriptFrame& f, const char* section, const std::string& key, double v) {
  f.Call(rd_ini_write_real, {CValue(section), CValue(key.c_str()), CValue(v)});
}
void Text(const CScriptFrame& f, const char* section, const std::string& key, const char* v) {
  f.Call(rd_ini_write_string, {CValue(section), CValue(key.c_str()), CValue(v)});
}
// Joins the first n elements of an array variable with single spaces. The caller gives n; with n =
// 0 the result is empty, which is why a work place without jobs starts with "/" in the expected
// text.
std::string List(const CScriptFrame& f, const CValue& o, const char* name, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + Rw_Text(f, Rw_At(f, o, name, i));
  return out;
}
// Turns a sprite value into its asset name, so the expectations do not depend on asset indices.
// Undefined and -1 both give "-1" without asking the engine for a name.
std::string SpriteName(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || Rw_Text(f, v) == "-1") return "-1";
  return Rw_Text(f, f.Call(rd_sprite_get_name, {v}));
}

// Option kinds of the table, with their types.
const std::vector<std::pair<std::string, std::string>> kKinds = {
    {"shop_a", "shop"}, {"garage_b", "garage"}, {"bar_desert", "quest"}, {"work_c", "work"},
    {"sign", "sign"},   {"cafe_city", "quest"}, {"park_spot", "quest"}};
// Item dev names by item id. The last, "gone", can be written to a save but not looked up again,
// because scr_item_get_id stops one entry earlier.
const std::vector<std::string> kItems = {"apple", "map", "rope", "gone"};
// Objective counts by quest id, 0 to 2. Quest 1 has 4 here while the saved board lists 3 for it,
// so the load has to fill one in.
const std::vector<int> kQuestObjectives = {1, 4, 2};

// The strip as saved: n, kind id, type, x.
struct Option {
  // Index into kKinds. -1 goes with the persons, and 99 lies past the table's 7 kinds to stand for
  // a kind that was removed.
  int id;
  const char* type;
  double x;
};
// The position in this array is the option number n used in every key and expectation below.
// Options 3, 7 and 9 share kind 3 (work_c), 4 and 5 are persons, 6 has the unknown kind, and 10
// and 11 are quest kinds with no saved shop or board.
const Option kStrip[] = {{0, "building", 10}, {1, "building", 20}, {2, "building", 30},  {3, "building", 35},
                         {-1, "person", 40},  {-1, "person", 60},  {99, "building", 70}, {3, "building", 80},
                         {4, "building", 90}, {3, "building", 95}, {5, "building", 100}, {6, "building", 110}};
constexpr int kOptions = int(sizeof kStrip / sizeof kStrip[0]);

// What the run observed, flattened to text inside the body and compared only after the run has
// ended, when the instances are no longer at hand.
struct Seen {
  std::string text, road, options, sizes, bars, persons, kid, dog, bgs, car, shops, board, works, noSection;
  std::string shopsKept;  // the loaded shops' persistent flags
  // The type passed to each scr_create_quest_board call, in call order.
  std::vector<std::string> boardTypes;
};

TEST(RestoreDestination, TheStripAndItsBuildingsComeBack) {
  RestoreWorld w;
  Seen seen;
  w.answers["scr_destination_option_get_type"] = [](const CScriptFrame& f) {
    for (const auto& [kind, type] : kKinds) {
      if (kind == Rw_Text(f, f.Arg(0))) return CValue(type.c_str());
    }
    // A kind that is not in kKinds, such as the -1 held by option 6, gets undefined as its type.
    return CValue();
  };
  // Every kind gets the same sprite, so differences in the loaded widths come only from the pre
  // and post tables.
  w.answers["scr_destination_option_get_sprite"] = [](const CScriptFrame& f) {
    return Game_ObjectIndex(f, "obj_rs_probe").Real() >= 0 ? CValue(f.Call(fn_asset_get_index, {"spr_rs_bar"}))
                                                           : CValue();
  };
  w.answers["scr_item_get_dev_name"] = [](const CScriptFrame& f) {
    const int i = f.Arg(0).Int();
    return CValue(i >= 0 && i < int(kItems.size()) ? kItems[size_t(i)].c_str() : "none");
  };
  // The reverse of scr_item_get_dev_name for all but the last name: the bound i + 1 < size leaves
  // out "gone", so item 3 is saved by name and comes back as -1.
  w.answers["scr_item_get_id"] = [](const CScriptFrame& f) {
    for (size_t i = 0; i + 1 < kItems.size(); ++i) {
      if (kItems[i] == Rw_Text(f, f.Arg(0))) return CValue(int(i));
    }
    return CValue(-1);
  };
  // Indexes the table directly, so it answers for quest ids 0 to 2 only; the board's quest 7 has
  // no entry here.
  w.answers["scr_quest_get_objectives"] = [](const CScriptFrame& f) {
    return CValue(kQuestObjectives[size_t(f.Arg(0).Int())]);
  };
  // Returns a board already filled with values the load must replace: 2 quests become 3, the
  // scales of 0.5 become 1, and the shop -4 becomes the option's own shop.
  w.answers["scr_create_quest_board"] = [&](const CScriptFrame& f) {
    seen.boardTypes.push_back(Rw_Text(f, f.Arg(0)));
    const CValue b = Rw_Make(f, "obj_rs_board");
    // The creation's own random papers.
    Fields(f, b, {{"quests", CValue(2)}, {"shop", CValue(-4)}, {"quest_scale", A(f, {CValue(0.5), CValue(0.5)})}});
    return b;
  };
  // Kid is 5 and punk is 6, the same ids the save gives to the persons at options 4 and 5. Any
  // other name gives -1.
  w.answers["scr_person_get_id_devname"] = [](const CScriptFrame& f) {
    return CValue(Rw_Text(f, f.Arg(0)) == "kid" ? 5 : Rw_Text(f, f.Arg(0)) == "punk" ? 6 : -1);
  };
  // Every memory counts as already gained.
  w.answers["scr_memory_got"] = [](const CScriptFrame&) { return CValue(true); };
  // The person option: its own type and sprite, and the person.
  w.answers["scr_dest_add_person"] = [](const CScriptFrame& f) {
    const int i = f.Arg(0).Int();
    const CValue p = Rw_Make(f, "obj_rs_person");
    // The idle sprite set here is deliberately not the kid's, so the check on person 4 shows that
    // the load replaced it. The quest starts at -1.
    Fields(f, p, {{"idle_sprite", f.Call(fn_asset_get_index, {"spr_rs_idle"})}, {"quest", CValue(-1)}});
    // Self is the road controller that is being loaded, so the option's type and kind are written
    // into its arrays at index i.
    for (const char* name : {"next_dest_option_type", "next_dest_option"}) {
      CValue a = Rw_Get(f, f.SelfValue(), name);
      a[i] = CValue("person");
      Rw_Set(f, f.SelfValue(), name, a);
    }
    CValue people = Rw_Get(f, f.SelfValue(), "next_dest_option_person");
    // A fresh road controller has no person array yet; the first person, option 4, creates it and
    // the second, option 5, extends it.
    if (people.Kind() != VALUE_ARRAY) people = Rw_Array(f, {});
    people[i] = p;
    Rw_Set(f, f.SelfValue(), "next_dest_option_person", people);
    return p;
  };
  w.body = [&](const CScriptFrame& f) {
    const CValue list = Rw_Make(f, "obj_rs_dest_list");
    // A kind's position in this array is the id the save stores, so the order must stay that of
    // kKinds and of the three width and interaction tables below.
    CValue kinds = Rw_Array(f, {});
    for (size_t k = 0; k < kKinds.size(); ++k) kinds[int(k)] = CValue(kKinds[k].first.c_str());
    // Worked for kind 0: the sprite is 40 wide, so the option's width is 40 + 6 + 4 = 50, and its
    // extra x is 100 - 64 = 36. The saved dest_id 1 picks "forest" and "Elmwood" from the last two
    // tables.
    Fields(
        f, list,
        {{"option", kinds},
         {"option_pre_extra_x", A(f, {CValue(6), CValue(0), CValue(0), CValue(2), CValue(0), CValue(0), CValue(0)})},
         {"option_post_extra_x", A(f, {CValue(4), CValue(0), CValue(0), CValue(3), CValue(0), CValue(0), CValue(0)})},
         {"option_interact_x",
          A(f, {CValue(100), CValue(64), CValue(70), CValue(80), CValue(64), CValue(64), CValue(64)})},
         {"dest_type", A(f, {"town", "forest"})},
         {"dest_name", A(f, {"Pinewood", "Elmwood"})}});
    // Charges by item id. The loaded stock shows these values, 2, 1 and 4, and not the 1, 1 and 3
    // that the first shop holds at the save.
    Fields(f, Rw_Make(f, "obj_rs_item_list"), {{"item_charges", A(f, {CValue(2), CValue(1), CValue(4)})}});
    Fields(f, Rw_Make(f, "obj_rs_quest_list"), {{"quest_sprite", A(f, {CValue(11), CValue(12), CValue(13)})}});
    // ---- the buildings of the strip as they stand at the save.
    const CValue road = Rw_Make(f, "obj_rs_road");
    CValue optionKinds = Rw_Array(f, {}), shops = Rw_Array(f, {}), boards = Rw_Array(f, {}), works = Rw_Array(f, {});
    for (int n = 0; n < kOptions; ++n) {
      const int id = kStrip[n].id;
      // Persons and the id 99 get -1 in place of a kind name, which keeps kKinds from being
      // indexed outside its range.
      optionKinds[n] = id >= 0 && id < int(kKinds.size()) ? CValue(kKinds[size_t(id)].first.c_str()) : CValue(-1);
      // -4 means the option has no such building; the real ones are put in below.
      shops[n] = CValue(-4);
      boards[n] = CValue(-4);
      works[n] = CValue(-4);
    }
    // Some values differ on purpose from what comes back: the sell multiplier 0.9 loads as 0.5,
    // and the first item's rotation loads as 0. Type, buy multiplier, shoplifted flag, items and
    // positions return as set here.
    const CValue shop0 = Rw_Make(f, "obj_shop");
    Fields(f, shop0,
           {{"items", CValue(3)},
            {"shop_type", CValue("bar")},
            {"buy_multiplier", CValue(1.5)},
            {"sell_multiplier", CValue(0.9)},
            {"shoplifted", CValue(true)},
            {"item", A(f, {CValue(0), CValue(1), CValue(2)})},
            {"item_x", A(f, {CValue(0), CValue(2), CValue(0)})},
            {"item_y", A(f, {CValue(0), CValue(0), CValue(3)})},
            {"item_rotated", A(f, {CValue(true), CValue(false), CValue(false)})},
            {"item_charges", A(f, {CValue(1), CValue(1), CValue(3)})}});
    // Its second item is id 3, "gone", so two items are saved and one is loaded.
    const CValue shop2 = Rw_Make(f, "obj_shop");
    Fields(f, shop2,
           {{"items", CValue(2)},
            {"shop_type", CValue("pub")},
            {"buy_multiplier", CValue(1.1)},
            {"shoplifted", CValue(false)},
            {"item", A(f, {CValue(2), CValue(3)})},
            {"item_x", A(f, {CValue(4), CValue(1)})},
            {"item_y", A(f, {CValue(1), CValue(1)})}});
    // Slot 0 holds quest 1, slot 1 is empty, and slot 2 holds quest 7, which the quest table
    // lacks. Slots 1 and 2 carry stray destinations and positions to show that the load resets
    // them to -1 and 0.
    const CValue board = Rw_Make(f, "obj_rs_board");
    Fields(f, board,
           {{"quests", CValue(3)},
            {"quest_id", A(f, {CValue(1), CValue(-1), CValue(7)})},
            {"quest_taken", A(f, {CValue(false), CValue(false), CValue(false)})},
            {"quest_objectives", A(f, {CValue(3), CValue(0), CValue(1)})},
            {"quest_obj_dest", A(f, {A(f, {CValue(8), CValue(9), CValue(10)}), A(f, {}), A(f, {CValue(1)})})},
            {"quest_dest", A(f, {CValue(5), CValue(7), CValue(2)})},
            {"quest_x", A(f, {CValue(10), CValue(9), CValue(3)})},
            {"quest_y", A(f, {CValue(20), CValue(9), CValue(3)})}});
    // Rows shorter than 12 are padded with zeros, so jobCount, not the row, says how many jobs are
    // real.
    const int jobs[3][12] = {{4, 2, 7}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    const int jobCount[3] = {3, 0, 12};
    // The strip options of kind work_c; they must agree with the ids in kStrip.
    const int workAt[3] = {3, 7, 9};
    for (int k = 0; k < 3; ++k) {
      const CValue place = Rw_Make(f, "obj_work_ui");
      CValue list2 = Rw_Array(f, {});
      for (int j = 0; j < jobCount[k]; ++j) list2[j] = CValue(jobs[k][j]);
      Fields(f, place, {{"jobs", CValue(jobCount[k])}, {"work", list2}, {"times_worked_here", CValue(k + 2)}});
      works[workAt[k]] = place;
    }
    // Option 1, the garage, keeps -4: it writes no shop record, yet the load still gives it an
    // empty shop.
    shops[0] = shop0;
    shops[2] = shop2;
    boards[2] = board;
    Fields(f, road,
           {{"next_dest_option", optionKinds},
            {"next_dest_shop", shops},
            {"next_dest_quest_board", boards},
            {"next_dest_work", works}});
    // ---- the save: the strip's keys (as the world section writes them) and the records.
    Rw_Open(f);
    Real(f, "world", "dest_id", 1);
    // Equal to the fresh controller's car_pos_max, so the car is restored at the very end of the
    // road.
    Real(f, "world", "car_pos", 300);
    Text(f, "road_controller", "road_type", "highway");
    Text(f, "road_controller", "road_env", "city");
    Real(f, "dest", "dest_length", 200);
    Real(f, "dest", "next_dest_options", kOptions);
    // The save script runs with the road controller as self, because the buildings it writes are
    // held in that instance's arrays. The INI must still be open here.
    QXL_WITH(rw, f, road) {
      for (int n = 0; n < kOptions; ++n) {
        Real(f, "dest", "next_dest_option_id_" + std::to_string(n), kStrip[n].id);
        Real(f, "dest", "next_dest_option_x_" + std::to_string(n), kStrip[n].x);
        Text(f, "dest", "next_dest_option_type_" + std::to_string(n), kStrip[n].type);
        if (std::string(kStrip[n].type) == "building") {
          Real(f, "dest", "next_dest_option_hh_occupied_" + std::to_string(n), n == 0 ? 1 : 0);
          // Called for every building option, including 6 with no known kind and 8, a sign, so the
          // dispatch also meets options without a record.
          rw.Call(qxl_Script_scr_dest_building_save_asset, {CValue(n)});
        }
      }
    }
    for (int n : {4, 5}) {
      Real(f, "dest", "person_interacted_" + std::to_string(n), 1);
      Real(f, "dest", "person_id_" + std::to_string(n), n == 4 ? 5 : 6);
      Real(f, "dest", "person_hh_quest_complete_" + std::to_string(n), 1);
      // Unlike its neighbours this key has no underscore before the option number. The expected 2
      // depends on this exact spelling.
      Real(f, "dest", "person_quest_complete_id" + std::to_string(n), 2);
    }
    // Only option 5 gets a quest key; option 4 goes without one to exercise the default.
    Real(f, "dest", "person_quest_5", 3);
    Real(f, "dest", "next_dest_bg_sprites", 2);
    Text(f, "dest", "dest_bg_sprite_0", "spr_rs_wall");
    Real(f, "dest", "dest_bg_sprite_x_0", 30);
    // Backgrounds are saved by sprite name. This name matches no asset, so the sprite loads as -1
    // while its x of 40 and the count of 2 are kept.
    Text(f, "dest", "dest_bg_sprite_1", "spr_no_longer_here");
    Real(f, "dest", "dest_bg_sprite_x_1", 40);
    // Closing returns the INI as text, used twice: as the input of the load and for the key checks
    // after the run.
    seen.text = Rw_Close(f);
    // The work places are reached through the road's array, so they must go before the road
    // itself. With all the originals destroyed, whatever is found after the load was built by the
    // load.
    for (int k : workAt) Rw_Destroy(f, Rw_At(f, road, "next_dest_work", k));
    for (const CValue& o : {road, shop0, shop2, board}) Rw_Destroy(f, o);
    // ---- the load into a fresh road controller.
    const auto fresh = [&] {
      const CValue r = Rw_Make(f, "obj_rs_road");
      // The load needs these from the controller's own creation. With a saved length of 200, the
      // expected drag_mult is 50 / 200 = 0.25.
      Fields(f, r, {{"drag_mult_base", CValue(50)}, {"car_pos_max", CValue(300)}, {"road_y", CValue(120)}});
      return r;
    };
    const CValue loaded = fresh();
    Rw_Open(f, seen.text);
    QXL_WITH(rw, f, loaded) rw.Call(qxl_Script_scr_load_destination);
    Rw_Close(f);
    // Reads from the first loaded controller only; the bare one further down is read directly.
    const auto V = [&](const char* name) { return Rw_Text(f, Rw_Get(f, loaded, name)); };
    seen.road = V("dest_id") + " " + V("next_dest_id") + " " + V("next_dest_name") + " " + V("road_type") + " " +
                V("road_env") + " " + V("next_dest_length") + " " + V("drag_mult") + " " + V("next_dest_options");
    seen.options = List(f, loaded, "next_dest_option_id", kOptions) + "|" +
                   List(f, loaded, "next_dest_option_type", kOptions) + "|" +
                   List(f, loaded, "next_dest_option_x", kOptions) + "|" +
                   List(f, loaded, "next_dest_option_hh_occupied", 2);
    seen.sizes = List(f, loaded, "next_dest_option_w", 4) + "|" + List(f, loaded, "next_dest_option_h", 1) + "|" +
                 List(f, loaded, "next_dest_option_x_extra", 4) + "|" +
                 SpriteName(f, Rw_At(f, loaded, "next_dest_option_sprite", 0));
    seen.bars = List(f, loaded, "next_dest_option_bar_x", 3) + "|" + List(f, loaded, "next_dest_option_dot", kOptions) +
                "|" + List(f, loaded, "next_dest_option_ii", 3) + "|" + List(f, loaded, "next_dest_option_iis", 1) +
                "|" + List(f, loaded, "next_dest_option_draw_x", 2);
    for (int n : {4, 5}) {
      const CValue p = Rw_At(f, loaded, "next_dest_option_person", n);
      seen.persons += Rw_Text(f, Rw_Get(f, p, "interacted")) + " " + Rw_Text(f, Rw_Get(f, p, "quest")) + " " +
                      Rw_Text(f, Rw_Get(f, p, "hh_quest_complete")) + " " +
                      Rw_Text(f, Rw_Get(f, p, "quest_complete_id")) + ";";
    }
    const CValue kid = Rw_At(f, loaded, "next_dest_option_person", 4);
    seen.kid = SpriteName(f, Rw_Get(f, kid, "idle_sprite")) + " " + SpriteName(f, Rw_Get(f, kid, "talk_sprite")) + " " +
               SpriteName(f, Rw_Get(f, kid, "current_sprite")) + " " + Rw_Text(f, Rw_Get(f, kid, "idle_sprite_iis")) +
               " " + Rw_Text(f, Rw_Get(f, kid, "current_iis"));
    const CValue dogs = Game_ObjectIndex(f, "obj_hh_road_dog");
    const int dogCount = f.Call(rd_instance_number, {dogs}).Int();
    seen.dog = std::to_string(dogCount);
    // Looks for the dog's position only when there is exactly one, so any other count shows up as
    // a bare number in the failure message.
    if (dogCount == 1) {
      const CValue dog = f.Call(rd_instance_find, {dogs, CValue(0)});
      seen.dog += " " + Rw_Text(f, Rw_Get(f, dog, "draw_x")) + " " + Rw_Text(f, Rw_Get(f, dog, "draw_y"));
    }
    seen.bgs = V("next_dest_bg_sprites") + "|" + SpriteName(f, Rw_At(f, loaded, "next_dest_bg_sprite", 0)) + " " +
               SpriteName(f, Rw_At(f, loaded, "next_dest_bg_sprite", 1)) + "|" +
               List(f, loaded, "next_dest_bg_sprite_x", 2) + "|" + List(f, loaded, "next_dest_bg_sprite_iis", 2);
    seen.car = V("car_pos") + " " + V("car_pos_world") + " " + V("old_car_pos") + " " + V("dest_pos") + " " +
               V("old_dest_pos") + " " + V("road_part_speed");
    // Shops of options 0, 1 (a garage without a shop at the save) and 2.
    for (int n : {0, 1, 2}) {
      const CValue s = Rw_At(f, loaded, "next_dest_shop", n);
      const int items = Rw_Get(f, s, "items").Int();
      seen.shops += Rw_Text(f, Rw_Get(f, s, "shop_type")) + " " + Rw_Text(f, Rw_Get(f, s, "buy_multiplier")) + " " +
                    Rw_Text(f, Rw_Get(f, s, "sell_multiplier")) + " " + Rw_Text(f, Rw_Get(f, s, "shoplifted")) + " " +
                    std::to_string(items) + ":";
      for (int i = 0; i < items; ++i) {
        seen.shops += " " + Rw_Text(f, Rw_At(f, s, "item", i)) + "@" + Rw_Text(f, Rw_At(f, s, "item_x", i)) + "," +
                      Rw_Text(f, Rw_At(f, s, "item_y", i)) + "c" + Rw_Text(f, Rw_At(f, s, "item_charges", i)) + "r" +
                      Rw_Text(f, Rw_At(f, s, "item_rotated", i)) + "q" + Rw_Text(f, Rw_At(f, s, "item_quest", i)) +
                      "t" + Rw_Text(f, Rw_At(f, s, "item_in_trunk", i)) + "e" +
                      Rw_Text(f, Rw_At(f, s, "item_in_es", i));
      }
      seen.shops += "|";
      seen.shopsKept += Rw_Text(f, Rw_Get(f, s, "persistent")) + " ";
    }
    // The other building options: a shop only for the quest kinds (10, 11).
    for (int n = 3; n < kOptions; ++n) {
      // Persons have no place in this list, so options 3, 6, 7, 8 and 9 give the five -4 and
      // options 10 and 11 the two shops.
      const std::string s = Rw_Text(f, Rw_At(f, loaded, "next_dest_shop", n));
      if (n != 5 && n != 4) seen.shops += (s == "-4" ? s : std::string("shop")) + " ";
    }
    const CValue b = Rw_At(f, loaded, "next_dest_quest_board", 2);
    seen.board = std::string(Rw_Get(f, b, "shop") == Rw_At(f, loaded, "next_dest_shop", 2) ? "linked " : "apart ") +
                 Rw_Text(f, Rw_Get(f, b, "quests")) + "|" + List(f, b, "quest_id", 3) + "|" +
                 List(f, b, "quest_taken", 3) + "|" + List(f, b, "quest_objectives", 3) + "|" +
                 Rw_Text(f, Rw_At(f, b, "quest_obj_dest", 0)) + "|" + List(f, b, "quest_dest", 3) + "|" +
                 List(f, b, "quest_x", 3) + "|" + List(f, b, "quest_y", 3) + "|" + List(f, b, "quest_scale", 3) + "|" +
                 List(f, b, "quest_x_offset", 3) + "|" + Rw_Text(f, Rw_At(f, b, "quest_sprite", 0)) + " " +
                 SpriteName(f, Rw_At(f, b, "quest_sprite", 1)) + " " + SpriteName(f, Rw_At(f, b, "quest_sprite", 2));
    for (int k : workAt) {
      const CValue place = Rw_At(f, loaded, "next_dest_work", k);
      const int n = Rw_Get(f, place, "jobs").Int();
      seen.works +=
          List(f, place, "work", n) + "/" + Rw_Text(f, Rw_Get(f, place, "times_worked_here")) + "/" +
          Rw_Text(f, Rw_Get(f, place, "in_display_y_max")) + "/" + Rw_Text(f, Rw_Get(f, place, "scroller_h")) + "/" +
          Rw_Text(f, Rw_Get(f, place, "scroller_y_max_adj")) + "/" + Rw_Text(f, Rw_Get(f, place, "depth")) + "|";
    }
    // ---- no strip in the save at all.
    const CValue bare = fresh();
    // An empty INI, so each value below is the loader's own default.
    Rw_Open(f);
    QXL_WITH(rw, f, bare) rw.Call(qxl_Script_scr_load_destination);
    Rw_Close(f);
    seen.noSection = Rw_Text(f, Rw_Get(f, bare, "road_type")) + " " + Rw_Text(f, Rw_Get(f, bare, "road_env")) + " " +
                     Rw_Text(f, Rw_Get(f, bare, "next_dest_length")) + " " +
                     Rw_Text(f, Rw_Get(f, bare, "next_dest_options")) + " " +
                     List(f, bare, "next_dest_option_type", 1) + " " + List(f, bare, "next_dest_option_id", 1) + " " +
                     List(f, bare, "next_dest_shop", 1) + " " + Rw_Text(f, Rw_Get(f, bare, "car_pos"));
  };
  // A failed run ends the test here, since the recorded strings would be incomplete.
  ASSERT_EQ(RestoreWorld_Run(w), "");

  const std::vector<std::string> dest = Rw_Section(seen.text, "dest");
  const auto count = [&](const std::string& pattern) {
    const std::regex re(pattern);
    // The whole key, up to "=", must match the pattern, so each pattern has to spell out the
    // optional item number at its end.
    return std::count_if(dest.begin(), dest.end(),
                         [&](const std::string& l) { return std::regex_match(l.substr(0, l.find('=')), re); });
  };
  // The line number of a key within the section, used to check the order of writing. A missing key
  // gives -1; the added "=" keeps a key from matching a longer one that starts the same.
  const auto at = [&](const std::string& key) {
    for (size_t i = 0; i < dest.size(); ++i) {
      if (dest[i].rfind(key + "=", 0) == 0) return int(i);
    }
    return -1;
  };
  // Shop: 4 keys and 3 per item; no record for the garage that had no shop.
  EXPECT_EQ(count("shop_(items|type|buy_multiplier|shoplifted|item|item_x|item_y)_0(_[0-9]+)?"), 13);
  EXPECT_EQ(count("shop_[a-z_]+_1(_[0-9]+)?"), 0);
  EXPECT_LT(at("shop_items_2"), at("qb_quests_2"));
  // A missing shop key would give -1 and still pass the order check above, so its presence is
  // checked separately.
  EXPECT_GE(at("shop_items_2"), 0);
  // Board: the empty slot writes its keys too; quest 1 three objective keys.
  EXPECT_EQ(count("qb_quest_obj_dest_2_0_[0-9]+"), 3);
  EXPECT_GE(at("qb_quest_x_2_1"), 0);
  // Work: jobs, listings, times; no jobs: two keys.
  EXPECT_EQ(count("work_[a-z_]+_3(_[0-9]+)?"), 5);
  EXPECT_EQ(count("work_[a-z_]+_7(_[0-9]+)?"), 2);
  EXPECT_LT(at("work_jobs_3"), at("work_work_3_0"));
  EXPECT_LT(at("work_work_3_2"), at("work_times_worked_3"));

  EXPECT_EQ(seen.road, "1 1 Elmwood highway city 200 0.25 12");
  EXPECT_EQ(seen.options,
            "0 1 2 3 -1 -1 99 3 4 3 5 6|building building building building person person building building "
            "building building building building|10 20 30 35 40 60 70 80 90 95 100 110|1 0");
  // Sprite and size from the table, widened by pre and post; interaction point - 64.
  EXPECT_EQ(seen.sizes, "50 40 40 45|30|36 0 6 16|spr_rs_bar");
  EXPECT_EQ(seen.bars, "15 30 45|-4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4 -4|0 0 0|3|0 0");
  // Missing "person_quest_4": -1.
  EXPECT_EQ(seen.persons, "1 -1 1 2;1 3 1 2;");
  EXPECT_EQ(seen.kid, "spr_hh_kid_authorised spr_hh_kid_authorised spr_hh_kid_authorised 4 4");
  // One dog at x 60, the place of option 5, and at y 96, 24 above the road_y of 120.
  EXPECT_EQ(seen.dog, "1 60 96");
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_dest_add_person"),
            (std::vector<std::string>{"scr_dest_add_person(4, 5, 40, forest, undefined, undefined)",
                                      "scr_dest_add_person(5, 6, 60, forest, undefined, undefined)"}));
  EXPECT_EQ(seen.bgs, "2|spr_rs_wall -1|30 40|1 -1");
  // car_pos at car_pos_max: dest_pos at the strip's length.
  EXPECT_EQ(seen.car, "300 300 300 200 200 0");
  EXPECT_EQ(seen.shops,
            "bar 1.5 0.5 1 3: 0@0,0c2r0q-1t1e0 1@2,0c1r0q-1t1e0 2@0,3c4r0q-1t1e0|"
            "bar 0.5 0.5 0 0:|pub 1.1 0.5 0 1: 2@4,1c4r0q-1t1e0|-4 -4 -4 -4 -4 shop shop ");
  // The load builds them in the loading room: each is kept through the move to the game room.
  EXPECT_EQ(seen.shopsKept, "1 1 1 ");
  EXPECT_EQ(RestoreWorld_Lines(w, "stock item 1 left out"), 1u);
  EXPECT_EQ(RestoreWorld_Lines(w, "option 6 has no building kind"), 1u);
  // Option 2 passes its saved shop type, "pub", rather than anything from its kind bar_desert.
  // Options 10 and 11, of kinds cafe_city and park_spot, have no saved type and give "cafe" and
  // "park".
  EXPECT_EQ(seen.boardTypes, (std::vector<std::string>{"pub", "cafe", "park"}));
  // Quest 1 now lists 4 objectives: the fourth reads 0. Slot 2's quest 7 is not in the table.
  EXPECT_EQ(seen.board,
            "linked 3|1 -1 -1|0 1 1|4 0 0|[ 8,9,10,0 ]|5 -1 -1|10 0 0|20 0 0|1 1 1|0 0 0|12 "
            "spr_quest_board_empty spr_quest_board_empty");
  EXPECT_EQ(RestoreWorld_Lines(w, "board 2 slot 2 emptied"), 1u);
  // Three jobs in order; none: the handle's largest height (93); twelve: 32.
  EXPECT_EQ(seen.works, "4 2 7/2/22/71/90/0|/3/-110/93/68/0|1 2 3 4 5 6 7 8 9 10 11 12/4/418/32/129/0|");
  // Without a strip the road still gets one building option, with id -1 and no shop, on a road of
  // length 100 with the car at 0.
  EXPECT_EQ(seen.noSection, "country country 100 1 building -1 -4 0");
}

}  // namespace restore_destination_test
