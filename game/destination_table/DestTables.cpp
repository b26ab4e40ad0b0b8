// The destination list's tables after the option rows: map icons,
// destination kinds and roadside stops, background building groups and, last,
// the shop pools. Invariants: a kind's row index is the id the world map
// keeps, so the order is fixed; texts are resolved once here; a pool is made
// only for the shop, quest and garage rows, from the item table as it is now.
#include <string>
#include <vector>

#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/destination_table/DestTableKit.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryScripts.h"

namespace dest_tables {

// Turns constant arrays into parallel columns on the destination list instance: row i of an array
// becomes entry i of its columns, with a row count stored beside them. The Create event calls the
// four DestTable functions after the option rows are written. The icon, kind and background steps
// take their rows from constants here, while DestTable_ShopPools walks the finished option rows
// and so needs dn_options and the type and tag columns filled first. Menu is the text lookup for
// the icons; the key it is given must be a complete menu key, prefix and suffix included.
CValue Menu(const CScriptFrame& f, const std::string& key) {
  return f.Call(qxl_Script_scr_menu_text_get, {key.c_str()});
}

// The key and the text word are kept apart because icons may share texts: goal and culture both
// use the word "explore", and misc uses "cafe_bar". The literal title is stored in a column of its
// own beside the looked-up one, so neither replaces the other.
struct IconRow {
  const char* option;
  const char* title;
  int32_t icon, small;
  const char* word;  // "dest_option_<word>_desc" / "_title"
  bool onMap;
};

// Large icon, small icon; the small "misc" icon (row 5) is the fallback of the small-icon lookup.
const IconRow kIcons[] = {
    {"sleep", "Sleep", 4067, 4066, "hostel", true},
    {"shop", "Shop", 4065, 4062, "shop", true},
    {"garage", "Garage", 4056, 4055, "garage", true},
    {"gas", "Gas", 4046, 4045, "gas", true},
    {"quest", "Cafe/Pub", 4043, 4042, "cafe_bar", true},
    {"misc", "?", 4058, 4057, "cafe_bar", false},
    {"work", "Work", 4070, 4069, "work", true},
    {"explore", "Explore", 4040, 4039, "explore", true},
    {"home", "Home", 4050, 4049, "home", false},
    {"goal", "Goal", 4048, 4047, "explore", false},
    {"culture", "Culture", 4038, 4037, "explore", false},
    {"part_shop", "Car Shop", 4061, 4060, "part_shop", true},
    {"thrift_shop", "Thrift", 4064, 4063, "thrift_shop", true},
    {"junk_yard", "Junkyard", 4053, 4052, "junkyard", false},
};

// Options are listed by key, not by row number, so option rows can move without touching this
// table. A key whose option row has a companion link stands for both: forest_4 lists only
// gas_shop_forest, and that row links to gas_forest itself.
struct KindRow {
  const char* name;
  const char* type;
  std::vector<const char*> options;
};

// "work" (rows 5 and 8) is no option key: the lookup answers row 0, the work station.
const KindRow kKinds[] = {
    {"Hometown", "start", {"player_home"}},
    {"first_stop", "secondi", {"gas_town_country"}},
    {"rural_1", "rural", {"mechanic", "gas"}},
    {"rural_2", "rural", {"gas_town_country", "car_part_shop_forest"}},
    {"rural_3", "rural", {"gas_town_country", "shop_grocery", "mechanic"}},
    {"city_small_1", "country", {"car_part_shop_forest", "gas_town_country", "work"}},
    {"city_small_2", "city_small", {"shop_grocery", "hostel", "bar", "mechanic", "gas_town_country"}},
    {"city_small_3", "city_small", {"shop_grocery", "gas_town_country", "car_part_shop_forest"}},
    {"city_small_4", "country", {"mechanic", "work", "gas_town_country"}},
    {"forest_1", "forest", {"work_forest", "explore_forest", "bar_forest", "race_post", "gas_shop_forest"}},
    {"forest_2", "forest", {"cafe_forest", "explore_forest", "mechanic_forest"}},
    {"forest_3", "forest", {"mechanic_forest", "car_part_shop_forest"}},
    {"forest_4", "forest", {"gas_shop_forest", "shop_thrift_forest"}},
    {"forest_5", "forest", {"hotel_forest", "race_post", "explore_forest", "mechanic_forest"}},
    {"mountain_1", "mountain", {"gas_shop_forest"}},
    {"mountain_2", "mountain", {"gas_shop_forest", "hotel_forest"}},
    {"desert_1", "desert", {"mechanic_desert", "bar_desert", "shop_grocery_desert"}},
    {"desert_2", "desert", {"hotel_desert", "car_part_shop_desert", "gas_shop_desert", "cafe_desert"}},
    {"desert_3",
     "desert",
     {"work_desert", "mechanic_desert", "gas_shop_desert", "shop_grocery_desert", "shop_thrift_desert"}},
    {"city_north",
     "city",
     {"work_city", "shop_grocery_city", "gas_city", "bar_city", "mechanic_city", "explore_city", "hospital",
      "car_part_shop", "hotel"}},
    {"city_east",
     "city",
     {"gas_city", "cafe_city", "explore_city", "hotel", "work_city", "shop_grocery_city", "mechanic_city",
      "shop_corner_store_city"}},
    {"city_south",
     "city",
     {"gas_city", "cafe_city", "explore_city", "hotel", "work_city", "shop_grocery_city", "mechanic_city",
      "shop_corner_store_city"}},
    {"city_coast",
     "city",
     {"mechanic_city", "bar_desert", "explore_city", "hotel", "work_city", "cafe_desert", "gas_city",
      "shop_corner_store_city"}},
    {"city_not_main_1", "city", {"gas_city", "mechanic_city", "shop_corner_store_city", "car_part_shop"}},
    {"city_not_main_2", "city", {"gas_city", "mechanic_city", "shop_corner_store_city", "car_part_shop"}},
    {"festival",
     "special",
     {"dest_leave", "festival_fence_posters", "festival_info", "festival_truck_early", "festival_fence_posters_2",
      "festival_gate", "festival_white_tent", "festival_merch_tent", "festival_porta_potty", "festival_beer_tent",
      "festival_tent_nothing_1", "festival_reading", "festival_guitar", "festival_tent_nothing_2",
      "festival_couples_tent", "festival_friends", "festival_ice_cream", "festival_semitruck_1",
      "festival_semitruck_2"}},
    {"rehab", "special", {"rehab"}},
    {"party", "special", {}},
    {"race_track",
     "special",
     {"mechanic_forest_race", "race_potty", "race_commercial", "race_ambulance", "race_depot", "race_goal",
      "race_end_fence_a", "race_end_fence_b"}},
    {"mountain_base", "special", {"mountain_base", "mechanic", "gas"}},
    {"mountain_top",
     "special",
     {"mountain_sign", "mountain_rock_stack_2", "mountain_rock", "mountain_flag", "mountain_rock_stack_1"}},
    {"hospital", "special", {"gas", "hospital"}},
    {"inherited_land", "special", {"inherited_land_sign"}},
    {"graveyard", "special", {"grave", "graveyard"}},
    {"casino", "special", {"shop_grocery_desert", "casino", "gas_shop_desert"}},
    {"light_house", "special", {"light_house"}},
    {"friends_home", "special", {"friends_house"}},
    {"side_stop_gas", "side_stop", {"gas_town_country_side_stop"}},
    {"side_stop_garage", "side_stop", {"mechanic"}},
    {"side_stop_fruit_stand", "side_stop", {"fruit_stand"}},
    {"side_stop_honey_stand", "side_stop", {"honey_stand"}},
    {"side_stop_gas_desert", "side_stop", {"gas_shop_desert"}},
    {"side_stop_gas_desert_church", "side_stop", {"gas_shop_desert", "church"}},
    {"side_stop_motel_desert", "side_stop", {"desert_motel"}},
    {"side_stop_gas_forest", "side_stop", {"gas_shop_forest"}},
    {"side_stop_gas_forest_church", "side_stop", {"church_forest", "gas_shop_forest"}},
    {"side_stop_explore_forest", "side_stop", {"camp_fire", "explore_forest", "ruins"}},
    {"side_stop_junkyard", "side_stop", {"junk_yard"}},
    {"side_stop_camping_grounds", "side_stop", {"camping_grounds"}},
};

// Same shape as a kind, but stored in separate dn_side_stop columns with an index of its own. Stop
// 0 is gas_station while kind 0 is Hometown, so the two indexes must not be mixed.
struct StopRow {
  const char* key;
  const char* name;
  std::vector<const char*> options;
};

// The number of rows here must equal the count written by hand in DestTable_Kinds. The first stop
// names pumps and store as two options; gas_station_2 names only gas_town_country, because that
// option row already links to its store.
const StopRow kStops[] = {
    {"gas_station", "Gas Station", {"gas", "shop_gas"}},
    {"motel", "Roadside Motel", {"hostel"}},
    {"fruit_market", "Fruit Market", {"shop_fruit_stand"}},
    {"garage", "Roadside Garage", {"mechanic"}},
    {"gas_station_2", "Gas Station", {"gas_town_country"}},
    {"supermarket", "Super Market", {"shop_grocery"}},
    {"junkyard", "Junk Yard", {"junk_yard"}},
};

// Starts from an array of length 0 and grows it by writing entries 0, 1, 2 and so on, which keeps
// the listed order. An empty list, as for party, skips the loop and gives an empty array. Each
// call makes a new array, so city_not_main_1 and city_not_main_2 hold equal but separate lists.
// Keys are not checked against the option rows here.
CValue Names(const CScriptFrame& f, const std::vector<const char*>& names) {
  CValue out = f.Call(dnf_array_create, {CValue(0)});
  for (size_t i = 0; i < names.size(); ++i) out[int32_t(i)] = CValue(names[i]);
  return out;
}

// The null test has to come first, since building a std::string from a null pointer is undefined.
// A value that is not text therefore answers false, and the comparison is exact, including case.
bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && std::string(v.Text()) == text; }

}  // namespace dest_tables

void DestTable_MapIcons(const CScriptFrame& f) {
  using namespace dest_tables;
  // Written by hand, so it has to change together with kIcons, which has 14 rows, indexes 0 to 13.
  f.Self(dn_icons) = CValue(14);
  // Advances with the range loop so that one index ties the columns together: entry 0 is sleep,
  // with 4067 as the large icon and 4066 as the small one.
  int32_t i = 0;
  for (const IconRow& r : kIcons) {
    f.Self(dn_icon)[i] = CValue(r.icon);
    f.Self(dn_icon_small)[i] = CValue(r.small);
    f.Self(dn_icon_option)[i] = CValue(r.option);
    f.Self(dn_icon_option_title)[i] = CValue(r.title);
    // Row 11 has the word "part_shop", so it asks for dest_option_part_shop_desc here and
    // dest_option_part_shop_title on the next line.
    f.Self(dn_icon_desc)[i] = Menu(f, std::string("dest_option_") + r.word + "_desc");
    f.Self(dn_icon_title)[i] = Menu(f, std::string("dest_option_") + r.word + "_title");
    f.Self(dn_icon_show_on_map)[i] = CValue(r.onMap);
    ++i;
  }
}

// Fills two independent tables, n numbering the kinds and s the roadside stops. In both, the
// length of the option list is stored next to the list itself: city_small_2 gets index 6 and the
// count 5.
void DestTable_Kinds(const CScriptFrame& f) {
  using namespace dest_tables;
  int32_t n = 0;
  for (const KindRow& r : kKinds) {
    f.Self(dn_dest_name)[n] = CValue(r.name);
    f.Self(dn_dest_type)[n] = CValue(r.type);
    f.Self(dn_dest_options)[n] = CValue(int32_t(r.options.size()));
    f.Self(dn_dest_option)[n] = Names(f, r.options);
    ++n;
  }
  // Taken from the counter after the loop, so a new row in kKinds is counted without another edit.
  f.Self(dn_destinations) = CValue(n);
  // Unlike the kinds, this count is a literal: a row added to kStops without raising it would be
  // stored but lie outside the count.
  f.Self(dn_side_stops) = CValue(7);
  int32_t s = 0;
  for (const StopRow& r : kStops) {
    f.Self(dn_side_stop)[s] = CValue(r.key);
    f.Self(dn_side_stop_name)[s] = CValue(r.name);
    f.Self(dn_side_stop_options)[s] = CValue(int32_t(r.options.size()));
    f.Self(dn_side_stop_option)[s] = Names(f, r.options);
    ++s;
  }
  f.Self(dn_dest_option_spacing) = CValue(32);
}

// Gives each environment a sprite list struct of its own. The environment words also occur as kind
// types in kKinds; the types start, secondi, rural, special and side_stop have no group here.
void DestTable_BgGroups(const CScriptFrame& f) {
  struct Group {
    const char* environment;
    const char* tag;  // every sprite of the tag, or else the one sprite
    int32_t sprite;
  };
  // 1611 is the forest and country backdrop, 1614 the mountain one.
  const Group groups[] = {
      {"city_small", "bg_7_tc_building", -1}, {"city", "bg_7_city_building", -1}, {"forest", nullptr, 1611},
      {"desert", "bg_7_desert_building", -1}, {"country", nullptr, 1611},         {"mountain", nullptr, 1614},
  };
  // Must match the number of rows in `groups`, as the loop below does not update it.
  f.Self(dn_bg_groups) = CValue(6);
  int32_t i = 0;
  for (const Group& g : groups) {
    f.Self(dn_bg_environment)[i] = CValue(g.environment);
    // Created inside the loop so that groups do not share a list: forest and country use the same
    // sprite 1611 but hold separate structs. It is stored in the column before it is filled, so
    // the column and the local have to refer to the same struct.
    const CValue list = f.New(qxl_id_struct_dest_sprite_list);
    f.Self(dn_bg_group_sprite_list)[i] = list;
    // A null tag selects the single sprite. Rows with a tag carry -1 as sprite, and this branch
    // keeps that -1 from being added to a list.
    if (g.tag != nullptr) {
      f.CallMethod(f.Of(list, dn_add_from_tag), {g.tag});
    } else {
      f.CallMethod(f.Of(list, dn_add), {CValue(g.sprite)});
    }
    ++i;
  }
}

// The item lookup keeps its own rules: a tag string matching nothing gives -1.
// Without an item table every pool is -1, as for tags that match nothing, with
// one line: the run goes on with empty shops rather than stopping.
void DestTable_ShopPools(const CScriptFrame& f) {
  using dest_tables::Is;
  // Set by the Create event after the last option row; calling this function earlier would miss
  // rows.
  const int32_t n = f.Self(dn_options).Int();
  const CValue items = Game_ObjectIndex(f, "obj_item_list");
  // The index test comes first and short-circuits, so instance_exists is not asked about a
  // negative object index. An object that exists without an instance also counts as not loaded.
  const bool loaded = items.Real() >= 0 && f.Call(dnf_instance_exists, {items}).Bool();
  if (!loaded) Dest_Say(f, "no item table: every shop pool of the destination list is -1");
  for (int32_t k = 0; k < n; ++k) {
    const CValue type = f.Self(dn_option_type)[k];
    // The option type decides, not the shop type. A cafe row has type "quest" and shop type
    // "garage" and gets a pool through the former; pumps of type "gas" are skipped and their pool
    // entry is left as it was.
    if (Is(type, "shop") || Is(type, "quest") || Is(type, "garage")) {
      const CValue tags = f.Self(dn_option_shop_tags)[k];
      f.Self(dn_option_shop_item_pool)[k] =
          loaded ? f.Call(qxl_Script_scr_item_array_get_from_tag_string, {tags}) : CValue(-1);
    }
  }
}
