// The destination list's tables as its Create event builds them from the
// fixture tables, and the scripts that read them: option lookups and their
// defaults, map icons, kinds, backdrop groups, shop pools, the sprite list,
// the classification of map places and the option lists. One run of the
// test world computes every case (named "group/case") and the tests compare
// them group by group.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryScripts.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/destination/dest_world.h"
#include "tests/game/scenery/bg_world.h"

namespace destination_tables_test {

inline CFunctionBinding dtf_instance_create_depth{"instance_create_depth"};
inline CFunctionBinding dtf_instance_number{"instance_number"};
inline CFunctionBinding dtf_array_create{"array_create"};
inline CFunctionBinding dtf_tag_get_assets{"tag_get_assets"};
inline CFunctionBinding dtf_asset_get_index{"asset_get_index"};

using Results = std::map<std::string, std::string>;

// Sprite references (what asset_get_index hands out) show as their index.
std::string T(const CValue& v) {
  if (v.Kind() == VALUE_REF) return std::to_string(v.Int());
  if (v.Kind() != VALUE_ARRAY) return BgWorld_Text(v);
  // Nested arrays go through this same function, with commas and no spaces, so a whole array stays
  // one word. BackdropGroups relies on that when it splits a result at its spaces.
  std::string out = "[";
  for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + T(v[i]);
  return out + "]";
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test has to come first: for a text shorter than the ending the unsigned subtraction
  // would wrap to a huge position, and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The error a call raises, "(none)" when it raises nothing.
template <class Body>
std::string Raised(Body&& body) {
  CTryBlock block;
  try {
    body();
  } catch (ZqrQXLException& e) {
    (void)block.Caught(e);
    // Returning the text instead of letting the exception through makes the failure a result like
    // the others, and the steps after it still run.
    return e.what();
  }
  return "(none)";
}

// The sprites of a tag in the tag service's order, as "a,b,c".
std::string TagOrder(const CScriptFrame& f, const char* tag) {
  const CValue names = f.Call(dtf_tag_get_assets, {tag});
  std::string out;
  // The tag call gives names, so each goes through asset_get_index to become a number. The text
  // then matches what T prints for a list's sprite array, apart from the brackets.
  for (int32_t i = 0; i < names.Length(); ++i) out += (i ? "," : "") + T(f.Call(dtf_asset_get_index, {names[i]}));
  return out;
}

CValue Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(dtf_instance_create_depth, {CValue(x), CValue(y), CValue(0), Game_ObjectIndex(f, object)});
}

// ---- the cases, computed inside the run --------------------------------------------

void Build(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  auto at = [&](const CVariableBinding& column, const char* key) {
    // Columns are read through the key's row, so the cases hold no row numbers. A key that is not
    // found resolves to row 0 (see lookups/unknown), so a misspelt key here would read the first
    // row without an error.
    const int32_t k = f.Call(qxl_Script_scr_destination_option_get_id, {key}).Int();
    return f.Of(list, column)[k].Get();
  };
  r["build/options"] = T(f.Of(list, dn_options));
  r["build/base"] = T(f.Of(list, dn_base_options)) + " " + T(f.Of(list, dn_base_option));
  for (const char* key :
       {"work_station", "hotel_desert", "desert_motel", "rehab", "rehab_home", "race_post_car", "empty_space"}) {
    r[std::string("build/id/") + key] = T(f.Call(qxl_Script_scr_destination_option_get_id, {key}));
  }
  std::string companions;
  const CValue extra = f.Of(list, dn_option_extra);
  // Lists the rows that have a companion as row>companion, so 33>34 says that row 33 names row 34.
  // Rows holding -1 are left out, and 103 is the option count that build/options expects.
  for (int32_t k = 0; k < 103; ++k) {
    if (extra[k] != -1.0) companions += std::to_string(k) + ">" + T(extra[k]) + " ";
  }
  r["build/companions"] = companions;
  r["build/inherited_post_gap"] = T(at(dn_option_post_extra_x, "inherited_land_sign"));
  const CValue gasHh = at(dn_option_allow_hh, "gas");
  const CValue leaveHh = at(dn_option_allow_hh, "dest_leave");
  // The kind is printed apart from the value because T shows a true as 1, which a plain number 1
  // would match too.
  r["build/hh"] = T(gasHh) + " " + T(leaveHh) + " " + (leaveHh.Kind() == VALUE_BOOL ? "bool" : "not bool");
  r["build/hostel_texts"] = T(at(dn_option_title, "hotel_forest")) + " | " + T(at(dn_option_desc, "desert_motel"));
}

// The defaults on a struct of its own, with the four columns a bare row sets.
void Defaults(const CScriptFrame& f, Results& r) {
  const CValue row = CValue::NewStruct();
  // Inside the block the new struct is self, so the script writes its defaults for row 3 there and
  // the shared list stays untouched for the other steps.
  QXL_WITH(w, f, row) {
    w.Call(qxl_Script_scr_dest_option_base_values, {CValue(3)});
    w.Self(dn_option)[3] = CValue("bare");
    w.Self(dn_option_type)[3] = CValue("none");
    w.Self(dn_option_text)[3] = CValue("Bare");
    w.Self(dn_option_sprite)[3][0] = CValue(7);
  }
  std::string values;
  for (const CVariableBinding* column :
       {&dn_option_sprites, &dn_option_quest, &dn_option_extra, &dn_option_shop_type, &dn_option_desc, &dn_option_title,
        &dn_option_pre_extra_x, &dn_option_post_extra_x, &dn_option_enter_sound, &dn_option_light_sprite,
        &dn_option_front_sprite, &dn_option_very_front_sprite, &dn_option_city_reflection, &dn_option_night_sprite,
        &dn_option_rain_sprite, &dn_option_introspection, &dn_option_world_sound, &dn_option_allow_hh,
        &dn_option_hh_pos}) {
    // The columns are joined in the order of the list above, each with a comma after it, so the
    // expected text must keep that order and its final comma.
    values += T(f.Of(row, *column)[3].Get()) + ",";
  }
  r["defaults/values"] = values;
  r["defaults/allow_hh_kind"] = f.Of(row, dn_option_allow_hh)[3].Kind() == VALUE_BOOL ? "bool" : "not bool";
  // Writing row 3 makes the column reach from index 0 to 3, hence the expected length of 4. A
  // larger number would mean that the script wrote past the row it was given.
  r["defaults/length"] = std::to_string(f.Of(row, dn_option_hh_pos).Length());
  // A table row that sets no hitchhiker place keeps the default one.
  const CValue list = Dest_List(f);
  const int32_t friends = f.Call(qxl_Script_scr_destination_option_get_id, {"friends_house"}).Int();
  r["defaults/friends_house"] =
      T(f.Of(list, dn_option_hh_pos)[friends].Get()) + " " + T(f.Of(list, dn_option_allow_hh)[friends].Get());
}

void Lookups(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  auto id = [&](const char* key) { return T(f.Call(qxl_Script_scr_destination_option_get_id, {key})); };
  auto typeId = [&](const char* type) { return T(f.Call(qxl_Script_scr_destination_option_type_get_id, {type})); };
  // An option key that is not found answers with row 0, and the name and type lookups give that
  // row's values: 0, Work and work.
  r["lookups/unknown"] = id("no_such_option") + " " + T(f.Call(qxl_Script_scr_destination_option_get_name, {"nope"})) +
                         " " + T(f.Call(qxl_Script_scr_destination_option_get_type, {"nope"}));
  // A number is not taken as a row index: 5 is treated as an unknown key and gives 0, not 5.
  r["lookups/number_key"] = T(f.Call(qxl_Script_scr_destination_option_get_id, {CValue(5)}));
  // Two rows of one key, then a row that takes the "thrift_shop" type: the later
  // row wins the key, and the alias still answers the forest thrift shop.
  f.Of(list, dn_option)[30] = CValue("work_city");
  f.Of(list, dn_option_type)[40] = CValue("thrift_shop");
  r["lookups/shared"] = id("work_city") + " " + typeId("thrift_shop");
  // Both cells are put back before the next case, because the steps share one list: the type
  // lookups below and Pools later expect row 30 to be car_part_shop.
  f.Of(list, dn_option)[30] = CValue("car_part_shop");
  f.Of(list, dn_option_type)[40] = CValue("shop");
  r["lookups/types"] = typeId("thrift_shop") + " " + typeId("part_shop") + " " + typeId("gas") + " " + typeId("quest") +
                       " " + typeId("no_type");
  // Row -1 gives the text error, while 102 is the last of the 103 rows. The next case asks for
  // 103, one past the end, and expects an exception.
  r["lookups/dev_name"] = T(f.Call(qxl_Script_scr_destination_option_get_dev_name, {CValue(-1)})) + " " +
                          T(f.Call(qxl_Script_scr_destination_option_get_dev_name, {CValue(102)}));
  r["lookups/dev_name_past_end"] =
      Raised([&] { (void)f.Call(qxl_Script_scr_destination_option_get_dev_name, {CValue(103)}); });
  std::string base;
  for (const char* name : {"map", "sleep"}) {
    base += T(f.Call(qxl_Script_scr_destination_option_get_name, {name})) + "=" +
            T(f.Call(qxl_Script_scr_destination_option_get_sprite, {name})) + " ";
  }
  // The base options map and sleep have names and sprites of their own but no row, so both ids
  // come out as 0. They are joined without a space, which is the 00 at the end of the expected
  // text.
  r["lookups/base"] = base + id("map") + id("sleep");
  for (const char* key : {"hostel", "work_station", "gas", "cafe_town_country"}) {
    // The sprite is drawn at random, so the case collects the distinct results of 300 draws. With
    // three sprites at even odds, the chance of missing a given one is (2/3)^300, practically
    // zero. The set also sorts the texts, which makes the result independent of the draw order.
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) seen.insert(T(f.Call(qxl_Script_scr_destination_option_get_sprite, {key})));
    std::string all;
    for (const std::string& s : seen) all += s + " ";
    r[std::string("lookups/sprites/") + key] = all;
  }
  r["lookups/type_and_name"] = T(f.Call(qxl_Script_scr_destination_option_get_type, {"bar"})) + " " +
                               T(f.Call(qxl_Script_scr_destination_option_get_name, {"honey_stand"})) + " " +
                               T(f.Call(qxl_Script_scr_destination_option_get_cost, {CValue(3)}));
}

void Icons(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  const int32_t n = f.Of(list, dn_icons).Int();
  std::string legend, largeCulture;
  for (int32_t i = 0; i < n; ++i) {
    // The legend keeps row order and takes just the icons flagged for the map, which are 9 of the
    // 14 in the expected text.
    if (f.Of(list, dn_icon_show_on_map)[i].Bool()) legend += T(f.Of(list, dn_icon_option_title)[i]) + ",";
    if (f.Of(list, dn_icon)[i] == 4037.0) largeCulture += std::to_string(i);
  }
  r["icons/count"] = std::to_string(n);
  r["icons/legend"] = legend;
  // No large icon is 4037, so its small-icon lookup falls back to row 5's.
  r["icons/no_large_4037"] = largeCulture.empty() ? "none" : largeCulture;
  r["icons/misc_small"] = T(f.Of(list, dn_icon_option)[5]) + " " + T(f.Of(list, dn_icon_small)[5]);
  auto texts = [&](int32_t i) { return T(f.Of(list, dn_icon_title)[i]) + " / " + T(f.Of(list, dn_icon_desc)[i]); };
  r["icons/row4"] = texts(4);
  r["icons/row5"] = texts(5);
  r["icons/row13"] = texts(13);
}

void Kinds(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  auto kindId = [&](const char* name) { return T(f.Call(qxl_Script_scr_dest_get_id, {name})); };
  r["kinds/counts"] =
      T(f.Of(list, dn_destinations)) + " " + T(f.Of(list, dn_side_stops)) + " " + T(f.Of(list, dn_dest_option_spacing));
  // Kind lookups fail differently from option lookups: an unknown name gives -1 here, not 0, and
  // index -1 gives the name none. The 48 is the last of the 49 kinds.
  r["kinds/ids"] = kindId("Hometown") + " " + kindId("nowhere") + " " + kindId("side_stop_camping_grounds") + " " +
                   T(f.Call(qxl_Script_scr_dest_get_devname, {CValue(-1)})) + " " +
                   T(f.Call(qxl_Script_scr_dest_get_devname, {CValue(7)}));
  std::string work;
  // Each pair is a kind and a slot in its option line-up. Both slots hold the text work, and the
  // option lookup turns it into row 0, so the result reads work>0 twice.
  for (const auto& [kind, slot] : {std::pair{5, 2}, std::pair{8, 1}}) {
    const CValue entry = f.Of(list, dn_dest_option)[kind][slot];
    work += T(entry) + ">" + T(f.Call(qxl_Script_scr_destination_option_get_id, {entry})) + " ";
  }
  r["kinds/work"] = work;
  // Kind 27 has an option count of 0 and an empty line-up. OptionLists uses the same kind for a
  // place without options.
  r["kinds/party"] = T(f.Of(list, dn_dest_options)[27]) + " " + T(f.Of(list, dn_dest_option)[27]);
  r["kinds/stop_row_0"] = T(f.Of(list, dn_side_stop_name)[0]) + " " + T(f.Of(list, dn_side_stop_option)[0]);
  // The script reads this flag from its caller. It is set beforehand so that the 300 draws are
  // ordinary ones; with a false flag the first draw may be the work place, as the rural case below
  // shows.
  f.Self(dn_added_work_dest) = CValue(true);
  std::set<std::string> mountain;
  for (int i = 0; i < 300; ++i) mountain.insert(T(f.Call(qxl_Script_scr_destination_get_from_type, {"mountain"})));
  std::string drawn;
  // The set orders texts, not numbers, which is why 9 comes after 13 in the expected result.
  for (const std::string& s : mountain) drawn += s + " ";
  r["kinds/mountain"] = drawn;
  // The probe is the calling instance: its flag is the map's during generation.
  f.Self(dn_added_work_dest) = CValue(false);
  // With the flag false the first rural draw gives 7. That call also sets the flag on the probe,
  // so the 100 draws after it come from 2, 3 and 4.
  const std::string first = T(f.Call(qxl_Script_scr_destination_get_from_type, {"rural"}));
  std::set<std::string> later;
  for (int i = 0; i < 100; ++i) later.insert(T(f.Call(qxl_Script_scr_destination_get_from_type, {"rural"})));
  std::string rest;
  for (const std::string& s : later) rest += s + " ";
  // The last part is the flag itself, not a drawn kind: in "7 then 2 3 4 1" the 1 is the true that
  // the first draw left behind.
  r["kinds/work_dest"] = first + " then " + rest + T(f.Self(dn_added_work_dest));
  r["kinds/unknown_type"] = T(f.Call(qxl_Script_scr_destination_get_from_type, {"swamp"}));
  std::string envs;
  for (const char* type : {"city_small", "city", "forest", "desert", "mountain"}) {
    envs += T(f.Call(qxl_Script_scr_destination_get_env_from_type, {type})) + " ";
  }
  r["kinds/env_from_type"] = envs;
}

void Groups(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  std::string groups;
  // Seven environments share six groups: coast answers 4, the same as country. The loop below
  // therefore stops at group 5.
  for (const char* env : {"city_small", "city", "forest", "desert", "country", "mountain", "coast"}) {
    groups += T(f.Call(qxl_Script_scr_dest_get_bg_group, {env})) + " ";
  }
  r["groups/of"] = groups;
  std::string sprites;
  for (int32_t g = 0; g < 6; ++g) {
    sprites += T(f.Of(f.Of(list, dn_bg_group_sprite_list)[g].Get(), dn_sprite)) + " ";
  }
  r["groups/sprites"] = sprites;
  // One space stands between the bracketed parts and none inside them, because BackdropGroups cuts
  // this text at its spaces.
  r["groups/tag_order"] = "[" + TagOrder(f, "bg_7_tc_building") + "] [" + TagOrder(f, "bg_7_city_building") + "] [" +
                          TagOrder(f, "bg_7_desert_building") + "]";
  const CValue country = f.Of(list, dn_bg_group_sprite_list)[4];
  std::set<std::string> got;
  for (int i = 0; i < 20; ++i) got.insert(T(f.CallMethod(f.Of(country, dn_get))));
  // The number of distinct results follows the sprite, so "1611 1" says that all 20 draws gave
  // 1611. The loop has inserted at least one result, so begin() can be read.
  r["groups/country_get"] = *got.begin() + " " + std::to_string(got.size());
}

void Pools(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  const CValue pools = f.Of(list, dn_option_shop_item_pool);
  for (const char* key : {"bar", "shop_grocery", "mechanic", "cafe_city", "player_home", "car_part_shop",
                          "gas_shop_forest", "honey_stand", "gas", "hostel", "dest_leave"}) {
    const int32_t k = f.Call(qxl_Script_scr_destination_option_get_id, {key}).Int();
    // The column may be shorter than the option table when its last rows were not filled, so the
    // row is checked first. Reading past the end would raise an error and stop the steps that
    // follow.
    r[std::string("pools/") + key] = k < pools.Length() ? T(pools[k]) : "past the column";
  }
  r["pools/no_match"] = T(f.Call(qxl_Script_scr_item_array_get_from_tag_string, {"nothing_here,!bar"}));
}

// Each case builds its own list; a case is "name: list after, draws".
void SpriteList(const CScriptFrame& f, Results& r) {
  auto make = [&](CArgs sprites) { return f.New(qxl_id_struct_dest_sprite_list, sprites); };
  auto call = [&](const CValue& list, const CVariableBinding& method, CArgs args = {}) {
    // The method is read from the struct and then called, so these cases go through the list's own
    // functions and do not touch its arrays directly.
    return f.CallMethod(f.Of(list, method), args);
  };
  auto state = [&](const CValue& list) {
    // Prints the count, the sprites and the removed flags side by side, because a removal changes
    // the flags alone. The draws are recorded separately to show what those flags do to get.
    return T(f.Of(list, dn_count)) + " " + T(f.Of(list, dn_sprite)) + " " + T(f.Of(list, dn_removed));
  };
  auto draws = [&](const CValue& list) {
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) seen.insert(T(call(list, dn_get)));
    std::string out;
    for (const std::string& s : seen) out += s + " ";
    return out;
  };
  const CValue abc = make({CValue(30), CValue(31), CValue(32)});
  r["sprites/constructed"] = state(abc);
  const CValue empty = make({});
  r["sprites/empty"] = state(empty) + " | " + draws(empty);
  const CValue one = make({});
  call(one, dn_add, {CValue(33)});
  r["sprites/add"] = state(one) + " | " + draws(one);
  const CValue aba = make({CValue(30), CValue(31), CValue(30)});
  // Removal flags both 30s and keeps all three entries: the count stays 3, the flags become
  // [1,0,1], and get can return just 31.
  call(aba, dn_remove, {CValue(30)});
  r["sprites/remove_every_match"] = state(aba) + " | " + draws(aba);
  call(aba, dn_remove, {CValue(99)});
  r["sprites/remove_absent"] = state(aba);
  // With 31 flagged as well nothing is left to draw, and get returns -1, the same answer an empty
  // list gives, although the count is still 3.
  call(aba, dn_remove, {CValue(31)});
  r["sprites/all_removed"] = state(aba) + " | " + draws(aba);
  const CValue tagged = make({CValue(5)});
  call(tagged, dn_add_from_tag, {"bg_7_tc_building"});
  call(tagged, dn_add_from_tag, {"no_such_tag"});
  r["sprites/from_tag"] = state(tagged);
  r["sprites/tag_order"] = TagOrder(f, "bg_7_tc_building");
  call(tagged, dn_change_offset);
  r["sprites/change_offset"] = state(tagged);
}

// The markers: forest 0..63 x 0..63, mountain 64..95 x 0..31, a town inside
// the forest at 20..35 x 40..55, water at 200..215 x 0..15, desert 300..363.
void Classification(const CScriptFrame& f, Results& r) {
  Make(f, "obj_map_forest", 0, 0);
  Make(f, "obj_map_mountain", 64, 0);
  Make(f, "obj_map_city", 20, 40);
  Make(f, "obj_map_lake", 200, 0);
  Make(f, "obj_map_desert", 300, 0);
  // This case needs a world without a map, so it has to run before the next line creates one.
  r["places/without_map"] = Raised([&] { f.Call(qxl_Script_scr_destination_set_env_and_type, {CValue(0)}); });
  const CValue map = Make(f, "obj_map", 0, 0);
  struct Place {
    const char* name;
    double x, y;
  };
  const Place places[] = {
      {"open", 150, 150},   {"forest_by_mountain", 62, 10}, {"on_mountain", 80, 10}, {"town_in_forest", 25, 45},
      {"by_water", 190, 8}, {"inherited_by_water", 190, 8}, {"desert", 320, 20},     {"forest", 10, 30}};
  int32_t d = 0;
  for (const Place& p : places) {
    // The place's position in the table is its index on the map: open is 0, desert is 6 and forest
    // is 7. Inserting a place would shift the indexes that special_dest and the expected console
    // line rely on.
    f.Of(map, dn_dest_x)[d] = CValue(p.x);
    f.Of(map, dn_dest_y)[d] = CValue(p.y);
    ++d;
  }
  f.Of(map, dn_special_dest) = f.Call(dtf_array_create, {CValue(7), CValue(-1)});
  // The 5 is the index of inherited_by_water, stored in slot 6; the other slots stay -1. That
  // place has the same coordinates as by_water, so the differing water flags, [0,0,0] against
  // [0,1,1], come from this entry.
  f.Of(map, dn_special_dest)[6] = CValue(5);
  auto set = [&](const char* name) { return T(f.Call(qxl_Script_scr_bgset_get_id, {name})); };
  // The set ids are looked up by name and stored, so the test can compare places with them without
  // knowing the numbers of the backgrounds table.
  r["places/sets"] = set("home") + " " + set("mountain_forest") + " " + set("mountain_trail");
  for (int32_t i = 0; i < d; ++i) {
    f.Call(qxl_Script_scr_destination_set_env_and_type, {CValue(i)});
    r[std::string("places/") + places[i].name] =
        T(f.Of(map, dn_dest_type)[i].Get()) + " " + T(f.Of(map, dn_dest_env)[i].Get()) + " " +
        T(f.Of(map, dn_dest_bgset)[i].Get()) + " " + T(f.Of(map, dn_dest_coast)[i].Get());
  }
  // Counts the checker instances once all eight places are classified; both counts must be 0, or
  // each classification would leave objects behind in the room.
  r["places/probes_left"] = T(f.Call(dtf_instance_number, {Game_ObjectIndex(f, "obj_map_dest_checker")})) + " " +
                            T(f.Call(dtf_instance_number, {Game_ObjectIndex(f, "obj_map_mountain_checker")}));
  // The open place's draws over many classifications: both types and both environments.
  std::set<std::string> open;
  // Place 0 lies away from the markers, so its type is drawn at random. Classifying it again
  // overwrites its row, and the set gathers the combinations that occur.
  for (int i = 0; i < 200; ++i) {
    f.Call(qxl_Script_scr_destination_set_env_and_type, {CValue(0)});
    open.insert(T(f.Of(map, dn_dest_type)[0].Get()) + "/" + T(f.Of(map, dn_dest_env)[0].Get()));
  }
  std::string all;
  for (const std::string& s : open) all += s + " ";
  r["places/open_draws"] = all;
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) names.push_back(T(f.Call(qxl_Script_scr_destination_generate_name)));
  std::string joined;
  for (const std::string& n : names) joined += n + " ";
  r["places/names"] = joined;
}

void OptionLists(const CScriptFrame& f, Results& r) {
  const CValue list = Dest_List(f);
  auto drawn = [&](double count) {
    const CValue holder = CValue::NewStruct();
    Var(holder, dn_options) = CValue(count);
    // The script runs with a fresh struct as self and leaves its option line-up there. The wanted
    // count goes in both as the argument and as the struct's own options value.
    QXL_WITH(w, f, holder) { w.Call(qxl_Script_scr_destination_get_options, {CValue(count)}); }
    return holder;
  };
  const CValue none = drawn(0);
  r["lists/zero"] = T(f.Of(none, dn_option)) + " " + T(f.Of(none, dn_options));
  // Lowering the list's count shrinks the pool to rows 0 and 1. Two names have two orders, and at
  // even odds 30 draws almost surely show both. The base options follow the drawn ones, which
  // makes four entries.
  f.Of(list, dn_options) = CValue(2);  // a pool of two names: rows 0 and 1
  std::set<std::string> pairs;
  for (int i = 0; i < 30; ++i) pairs.insert(T(f.Of(drawn(2), dn_option)));
  std::string all;
  for (const std::string& s : pairs) all += s + " ";
  r["lists/two_of_two"] = all;
  // Five are asked of a pool of two, so the count is cut to 2 and the two base options bring it to
  // 4.
  r["lists/capped_small"] = T(f.Of(drawn(5), dn_options));
  // The full count is restored before the larger request: 400 is cut to 103, and with map and
  // sleep added the total is 105.
  f.Of(list, dn_options) = CValue(103);
  const CValue many = drawn(400);
  // A redraw may repeat a name already passed, so the drawn names need not be distinct.
  const int32_t n = f.Of(many, dn_options).Int();
  r["lists/capped"] = std::to_string(n) + " " + T(f.Of(many, dn_option)[n - 2].Get()) + " " +
                      T(f.Of(many, dn_option)[n - 1].Get()) + " " + std::to_string(f.Of(many, dn_option).Length());

  // The object's index stands for its one instance, which Classification created; this step
  // therefore has to run after that one.
  const CValue map = Game_ObjectIndex(f, "obj_map");  // the map the classification made
  f.Of(map, dn_dest_id)[0] = CValue(2);               // rural_1, given the line-up "gas, shop" below
  f.Of(map, dn_dest_id)[1] = CValue(27);              // party: no option
  f.Of(map, dn_dest_id)[2] = CValue(19);              // city_north
  // The old line-up is held and put back after the loop, since the list belongs to the whole run.
  // The row is replaced by a new array, not edited in place, so the held value keeps its contents.
  const CValue kept = f.Of(list, dn_dest_option)[2];
  CValue gasShop = f.Call(dtf_array_create, {CValue(0)});
  gasShop[0] = CValue("gas");
  gasShop[1] = CValue("shop");
  f.Of(list, dn_dest_option)[2] = gasShop;
  for (int32_t place = 0; place < 3; ++place) {
    const CValue icons = f.Call(qxl_Script_scr_dest_get_icons_arr, {CValue(place)});
    const CValue names = f.Call(qxl_Script_scr_dest_get_options_arr, {CValue(place)});
    // The length is printed because the text alone is ambiguous: an array with one element that
    // prints as nothing also reads []. The names array is one longer than the icons array in all
    // three places: 3 and 2, 1 and 0, 10 and 9.
    r["lists/place" + std::to_string(place)] = T(names) + "#" + std::to_string(names.Length()) + " " + T(icons) + "#" +
                                               std::to_string(icons.Length()) + " " +
                                               (icons.Kind() == VALUE_ARRAY ? "array" : "not array");
  }
  f.Of(list, dn_dest_option)[2] = kept;

  // Asked before the road controller exists, where the answer is 0. The line below creates the
  // controller, so this order matters.
  r["lists/world_x_no_road"] = T(f.Call(qxl_Script_scr_dest_option_get_world_x, {CValue(1)}));
  const CValue road = Make(f, "obj_road_controller", 0, 0);
  f.Of(road, dn_cam_x) = CValue(500);
  f.Of(road, dn_dest_pos) = CValue(100);
  // Entries 0 and 1 get different values, 10 and 50 here and 0 and 5 for the extra column, so that
  // reading the wrong entry would change the result. Option -1 gives 0 even with a road.
  f.Of(road, dn_next_dest_option_x)[0] = CValue(10);
  f.Of(road, dn_next_dest_option_x)[1] = CValue(50);
  f.Of(road, dn_next_dest_option_x_extra)[0] = CValue(0);
  f.Of(road, dn_next_dest_option_x_extra)[1] = CValue(5);
  r["lists/world_x"] = T(f.Call(qxl_Script_scr_dest_option_get_world_x, {CValue(1)})) + " " +
                       T(f.Call(qxl_Script_scr_dest_option_get_world_x, {CValue(-1)}));
}

// The first test to call this runs the world, and later calls return the stored results, so the
// tests work in any order or alone. The reference is to a static map and stays valid until the
// program ends.
const Results& WorldResults(std::string* console = nullptr) {
  static Results results;
  static std::string printed;
  static bool ran = false;
  if (!ran) {
    // Set before the run, so a run that fails is not started again by the next test; its error
    // stays in the results.
    ran = true;
    DestWorld w;
    w.create = [](const CScriptFrame& f) {
      // The steps share one world and their order counts: Classification creates the map that
      // OptionLists writes to, and a step that alters the list restores it for those after it. An
      // exception that leaves a step also skips the rest.
      for (auto step :
           {&Build, &Defaults, &Lookups, &Icons, &Kinds, &Groups, &Pools, &SpriteList, &Classification, &OptionLists}) {
        step(f, results);
      }
    };
    const std::string error = DestWorld_Run(w);
    // The error is stored as a case of its own, and cases finished before the failure stay in the
    // map. Expect checks for this key before it compares anything.
    if (!error.empty()) results["run/error"] = error;
    printed = w.console;
  }
  if (console != nullptr) *console = printed;
  return results;
}

struct Case {
  const char* name;
  const char* expected;
};

void Expect(std::initializer_list<Case> cases) {
  const Results& r = WorldResults();
  // The message is evaluated just when the assertion fails, so at() is not reached while the key
  // is absent. A failed assertion returns from Expect alone; the calling test goes on with its
  // next statement.
  ASSERT_EQ(r.count("run/error"), 0u) << r.at("run/error");
  for (const Case& c : cases) {
    auto it = r.find(c.name);
    // A missing case ends the comparison here, before the iterator is read, and a mistyped name
    // cannot pass unnoticed.
    ASSERT_NE(it, r.end()) << c.name;
    EXPECT_EQ(it->second, c.expected) << c.name;
  }
}

// ---- the tests ------------------------------------------------------------------------

TEST(DestinationTablesScenario, TheBuild) {
  Expect({
      {"build/options", "103"},
      {"build/base", "2 [map,sleep]"},
      {"build/id/work_station", "0"},
      {"build/id/hotel_desert", "26"},
      {"build/id/desert_motel", "27"},
      {"build/id/rehab", "62"},
      {"build/id/rehab_home", "63"},
      {"build/id/race_post_car", "74"},
      {"build/id/empty_space", "102"},
      {"build/companions", "33>34 35>36 37>38 40>39 42>41 48>49 73>74 "},
      {"build/inherited_post_gap", "200"},
      {"build/hh", "0 1 bool"},
      {"build/hostel_texts", "Lodging | A bed for the night and a shower that mostly works."},
  });
}

TEST(DestinationTablesScenario, DefaultsOfABareRow) {
  // Read the values against the column list in Defaults: the leading 1 is the sprite count, and
  // the closing 1 and 180 are the hitchhiker permission and position.
  Expect({
      {"defaults/values", "1,0,-1,none,no desc,no title,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,1,180,"},
      {"defaults/allow_hh_kind", "bool"},
      {"defaults/length", "4"},
      {"defaults/friends_house", "180 1"},
  });
}

TEST(DestinationTablesScenario, LookupsByKeyTypeAndIndex) {
  Expect({
      {"lookups/unknown", "0 Work work"},
      {"lookups/number_key", "0"},
      {"lookups/shared", "30 20"},
      {"lookups/types", "20 30 41 46 0"},
      {"lookups/dev_name", "error empty_space"},
      {"lookups/base", "map=1 sleep=0 00"},
      {"lookups/sprites/hostel", "2945 2946 2947 "},
      {"lookups/sprites/work_station", "2432 2433 "},
      {"lookups/sprites/gas", "2636 "},
      {"lookups/sprites/cafe_town_country", "1668 1669 1670 "},
      {"lookups/type_and_name", "quest Fruit Stand undefined"},
  });
  // A saved id past the table is the engine's range error naming the index.
  const std::string past = WorldResults().at("lookups/dev_name_past_end");
  EXPECT_NE(past.find("103"), std::string::npos) << past;
}

TEST(DestinationTablesScenario, MapIcons) {
  Expect({
      {"icons/count", "14"},
      {"icons/legend", "Sleep,Shop,Garage,Gas,Cafe/Pub,Work,Explore,Car Shop,Thrift,"},
      {"icons/no_large_4037", "none"},
      {"icons/misc_small", "misc 4057"},
      {"icons/row4", "Cafe or Pub / Somewhere to eat, drink and pick up an errand or two."},
      {"icons/row5", "Cafe or Pub / Somewhere to eat, drink and pick up an errand or two."},
      // The fixture menus lack the junkyard keys: the error text is stored and the build goes on.
      {"icons/row13",
       "ERROR no menu text found matching: dest_option_junkyard_title / ERROR no menu text found matching: "
       "dest_option_junkyard_desc"},
  });
}

TEST(DestinationTablesScenario, KindsAndRoadsideStops) {
  Expect({
      {"kinds/counts", "49 7 32"},
      {"kinds/ids", "0 -1 48 none city_small_3"},
      {"kinds/work", "work>0 work>0 "},
      {"kinds/party", "0 []"},
      {"kinds/stop_row_0", "Gas Station [gas,shop_gas]"},
      {"kinds/mountain", "10 11 12 13 9 "},
      {"kinds/work_dest", "7 then 2 3 4 1"},
      {"kinds/unknown_type", "0"},
      {"kinds/env_from_type", "town_country town_country forest forest_pine forest_pine "},
  });
}

TEST(DestinationTablesScenario, BackdropGroups) {
  Expect({
      {"groups/of", "0 1 2 3 4 5 4 "},
      {"groups/country_get", "1611 1"},
  });
  // A tag's group holds every sprite of the tag, in the tag service's order.
  const Results& r = WorldResults();
  const std::string tags = r.at("groups/tag_order");  // "[tc] [city] [desert]"
  // Finds the two spaces between the three tag parts. For "[30,31,32] [33,34] [35,36]" they are at
  // 10 and 18, so the middle part starts at 11 and is 18 - 10 - 1 = 7 characters long. The parts
  // belong to groups 0, 1 and 3; the other groups hold fixed sprites.
  const size_t one = tags.find(' '), two = tags.find(' ', one + 1);
  EXPECT_EQ(r.at("groups/sprites"), tags.substr(0, one) + " " + tags.substr(one + 1, two - one - 1) + " [1611] " +
                                        tags.substr(two + 1) + " [1611] [1614] ");
  // Each tag's own sprites, whatever their order.
  EXPECT_EQ(tags.size(), std::string("[30,31,32] [33,34] [35,36]").size()) << tags;
  // The equal length leaves no room for further sprites, and this search shows that none of the
  // seven is missing.
  for (const char* s : {"30", "31", "32", "33", "34", "35", "36"}) EXPECT_NE(tags.find(s), std::string::npos) << s;
}

TEST(DestinationTablesScenario, ShopPools) {
  // A pool keeps repeated items: 5 appears twice for shop_grocery and 8 twice for mechanic, and
  // their order is part of the comparison.
  Expect({
      {"pools/bar", "[0,2]"},
      {"pools/shop_grocery", "[1,6,3,5,4,5]"},
      {"pools/mechanic", "[8,9,10,8]"},
      {"pools/cafe_city", "[13]"},
      {"pools/player_home", "[1,2,13]"},
      {"pools/car_part_shop", "[8,12]"},
      {"pools/gas_shop_forest", "[11]"},
      // The fixture items have no honey: the pool is -1, not an empty array.
      {"pools/honey_stand", "-1"},
      {"pools/no_match", "-1"},
  });
  // Pumps, lodging and the exit sign get no pool.
  for (const char* key : {"pools/gas", "pools/hostel", "pools/dest_leave"}) {
    const std::string got = WorldResults().at(key);
    // Any form of an unfilled cell is accepted. A -1 would fail, because it marks a shop whose
    // search found no item, which is different from a row that has no pool at all.
    EXPECT_TRUE(got == "undefined" || got == "past the column" || got == "0") << key << ": " << got;
  }
}

TEST(DestinationTablesScenario, SpriteListCases) {
  Expect({
      {"sprites/constructed", "3 [30,31,32] [0,0,0]"},
      {"sprites/empty", "0 [] [] | -1 "},
      {"sprites/add", "1 [33] [0] | 33 "},
      {"sprites/remove_every_match", "3 [30,31,30] [1,0,1] | 31 "},
      {"sprites/remove_absent", "3 [30,31,30] [1,0,1]"},
      {"sprites/all_removed", "3 [30,31,30] [1,1,1] | -1 "},
  });
  // Three sprites of a tag follow the constructed one, in the tag service's order; an
  // unknown tag adds nothing, and change_offset leaves the list as it was.
  const Results& r = WorldResults();
  const std::string after = "4 [5," + r.at("sprites/tag_order") + "] [0,0,0,0]";
  EXPECT_EQ(r.at("sprites/from_tag"), after);
  EXPECT_EQ(r.at("sprites/change_offset"), after);
}

TEST(DestinationTablesScenario, ClassificationOfMapPlaces) {
  const Results& r = WorldResults();
  // The reads below use at(), which throws for a missing key, so a failed run has to end the test
  // here with its own message.
  ASSERT_EQ(r.count("run/error"), 0u) << r.at("run/error");
  // Without a map the classification does nothing (and raises nothing).
  EXPECT_EQ(r.at("places/without_map"), "(none)");
  std::string home, mountainForest, mountainTrail;
  {
    std::vector<std::string> sets;
    std::string s = r.at("places/sets"), part;
    // The added space closes the last part, so three ids give three entries; without it the third
    // would stay in part and be lost.
    for (char c : s + " ") {
      if (c == ' ') {
        sets.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    ASSERT_EQ(sets.size(), 3u);
    home = sets[0], mountainForest = sets[1], mountainTrail = sets[2];
    // A set that was not found would be -1 both here and in the place's result, and the
    // comparisons below would then agree by mistake.
    EXPECT_NE(home, "-1");
    EXPECT_NE(mountainForest, "-1");
    EXPECT_NE(mountainTrail, "-1");
  }
  // Type and environment are random for this place, so just the fixed ending is compared: the home
  // set and three clear water flags.
  EXPECT_TRUE(EndsWith(r.at("places/open"), " " + home + " [0,0,0]")) << r.at("places/open");
  // At x 62 the place stands on the forest marker but 2 units from the mountain that begins at 64,
  // and it counts as mountain with the forest variant of the set. At x 80, on the mountain itself,
  // it gets the trail set.
  EXPECT_EQ(r.at("places/forest_by_mountain"), "mountain mountain " + mountainForest + " [0,0,0]");
  EXPECT_EQ(r.at("places/on_mountain"), "mountain mountain " + mountainTrail + " [0,0,0]");
  // Compares type and environment alone: "city city " is 10 characters and "forest forest " is 14.
  // The set that follows is left open.
  EXPECT_EQ(r.at("places/town_in_forest").substr(0, 10), "city city ");
  EXPECT_EQ(r.at("places/forest").substr(0, 14), "forest forest ");
  EXPECT_TRUE(EndsWith(r.at("places/forest"), " [0,0,0]")) << r.at("places/forest");
  // Water counts within each layer's probe: not the smallest, the two larger.
  EXPECT_TRUE(EndsWith(r.at("places/by_water"), " [0,1,1]")) << r.at("places/by_water");
  EXPECT_TRUE(EndsWith(r.at("places/inherited_by_water"), " [0,0,0]")) << r.at("places/inherited_by_water");
  // The fixture bgs table has no desert: no set and one line, no array error.
  EXPECT_EQ(r.at("places/desert"), "desert desert -1 [0,0,0]");
  std::string console;
  WorldResults(&console);
  size_t lines = 0;
  for (size_t at = console.find("no background environment desert for map place 6"); at != std::string::npos;
       at = console.find("no background environment desert for map place 6", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(r.at("places/probes_left"), "0 0");
  EXPECT_EQ(r.at("places/open_draws"), "city_small/country country/country rural/rural ");
}

TEST(DestinationTablesScenario, PlaceNamesHaveTwoOrThreeParts) {
  const std::vector<std::string> first = {"Ta",  "Sko",  "Hon",  "Han", "Got",  "Fre", "Po",  "Lin",  "Par",  "Dus",
                                          "Tor", "Lang", "Kort", "Lon", "Stol", "Tim", "Far", "Karl", "Mead", "Inn"};
  const std::vector<std::string> middle = {"er", "o", "e", "a", "ims", "do", "kop", "um", "tar", "le", "ta", "ska"};
  const std::vector<std::string> last = {"burgh", "dilly", "stown", "sby",  "rby",  "sta",  "rud", "ville",
                                         "hamn",  "ston",  "is",    "dorf", "ol",   "ing",  "o",   "schol",
                                         "y",     "polis", "erry",  "grad", "sund", "mouth"};
  auto parts = [&](const std::string& name) {
    // The number of parts of the first reading that fits, 0 for none.
    for (const std::string& a : first) {
      // When the name is shorter than the part, compare uses what is there and reports a
      // difference, so short names need no check of their own.
      if (name.compare(0, a.size(), a) != 0) continue;
      const std::string rest = name.substr(a.size());
      for (const std::string& z : last) {
        // Two parts are tried before three. Honsta leaves sta after Hon, which is an ending, so
        // the answer is 2. Talesta leaves lesta after Ta, which is not; taking off le then leaves
        // sta, and the answer is 3.
        if (rest == z) return 2;
      }
      for (const std::string& m : middle) {
        if (rest.compare(0, m.size(), m) != 0) continue;
        for (const std::string& z : last) {
          if (rest.substr(m.size()) == z) return 3;
        }
      }
    }
    return 0;
  };
  const std::string names = WorldResults().at("places/names");
  std::string name;
  // Indexed by the result of parts, which is 0, 2 or 3, so four entries suffice and entry 1 stays
  // 0.
  int counts[4] = {0, 0, 0, 0};
  for (char c : names) {
    // WorldResults stores a space after each name, the last included, so the final name is also
    // counted before the loop ends.
    if (c != ' ') {
      name += c;
      continue;
    }
    const int n = parts(name);
    EXPECT_NE(n, 0) << name;
    ++counts[n];
    name.clear();
  }
  // At even odds about 200 of the 400 names would have each form, so a bound of 100 leaves wide
  // room for chance and still notices a form that has become rare.
  EXPECT_GT(counts[2], 100);
  EXPECT_GT(counts[3], 100);
}

TEST(DestinationTablesScenario, OptionLists) {
  Expect({
      {"lists/zero", "[map,sleep] 2"},
      {"lists/two_of_two", "[work_city,work_station,map,sleep] [work_station,work_city,map,sleep] "},
      {"lists/capped_small", "4"},
      {"lists/capped", "105 map sleep 105"},
      {"lists/place0", "[gas,shop,]#3 [4046,4070]#2 array"},
      {"lists/place1", "[]#1 []#0 array"},
      {"lists/place2",
       "[work_city,shop_grocery_city,gas_city,bar_city,mechanic_city,explore_city,hospital,car_part_shop,hotel,]#10 "
       "[4070,4065,4046,4043,4056,4040,4048,4061,4067]#9 array"},
      {"lists/world_x_no_road", "0"},
      {"lists/world_x", "685 0"},
  });
}

}  // namespace destination_tables_test
