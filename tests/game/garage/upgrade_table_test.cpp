// The upgrade table and its queries on one world: the records of the test's
// upgrades.tmr (locks, per-car sprites, capitalised descriptions), the items
// appended to the item table, availability per car, the lookups, and what a
// bad record or an out-of-range install does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace upgrade_table_test {

using garage_world::Make;
using garage_world::MakeStats;
using garage_world::Text;

QXL_BUILTIN(sprite_get_name);
QXL_VAR(CURRENT_CAR);
QXL_VAR(upgrades);
QXL_VAR(upg_available);
QXL_VAR(upg_car_sprite);
QXL_VAR(upg_item_sprite);
QXL_VAR(upg_price);
QXL_VAR(upg_desc);
QXL_VAR(upg_item);
QXL_VAR(old_items);
QXL_VAR(items);
QXL_VAR(item);
QXL_VAR(item_w);
QXL_VAR(item_h);
QXL_VAR(item_sprite);
QXL_VAR(item_price);
QXL_VAR(item_desc);
QXL_VAR(item_tag);
QXL_VAR(item_tags);
QXL_VAR(item_upg_slot);
QXL_VAR(item_disabled);
QXL_VAR(upg_id);
QXL_VAR(upg_slots);
QXL_VAR(car_wear_sprites);
QXL_VAR(car_wear_sprite);

using garage_world::Facts;

// Negative values mean there is no sprite, so they are printed as numbers and never passed to the
// name lookup.
std::string Sprite(const CScriptFrame& f, const CValue& s) {
  if (s.Real() < 0) return Text(f, s);
  return Game_TextOf(f.Call(fn_sprite_get_name, {s}));
}

// Joins one upgrade's values for cars 0 to 2, reading field[id][car], as sprite names or as plain
// text depending on the last argument.
std::string Cars(const CScriptFrame& f, const CValue& list, const CVariableBinding& field, int32_t id, bool sprites) {
  std::string out;
  for (int c = 0; c < 3; ++c) {
    const CValue v = f.Of(list, field)[id][c].Get();
    out += (c ? "," : "") + (sprites ? Sprite(f, v) : Text(f, v));
  }
  return out;
}

// Everything runs in one callback and the order matters: the early facts describe the first table,
// CURRENT_CAR and the slot count change along the way, and the forty-upgrade table comes last
// because it replaces the file and moves the end of the item table.
TEST(UpgradeTable, RecordsItemsQueriesAndBadInput) {
  GarageWorld w;
  Facts facts;
  w.before = [&](const CScriptFrame& f, int) {
    MakeStats(f, 0);
    const CValue list = Make(f, "obj_upgrade_list");
    const CValue items = Game_ObjectIndex(f, "obj_item_list");
    auto id = [&](const char* dev) { return f.Call(qxl_Script_scr_upgrade_get_id, {CValue(dev)}); };
    facts.Add("upgrades", Text(f, f.Of(list, var_upgrades).Get()));
    // old_items is the item count before the upgrades were appended. With 2 old items and 17
    // upgrades the total is 19, and upgrade u sits at item 2 + u, so upgrade 5 is item 7. Its key
    // is the upgrade's name with upg_ in front.
    facts.Add("old_items", Text(f, f.Of(list, var_old_items).Get()));
    facts.Add("items", Text(f, f.Of(items, var_items).Get()));
    facts.Add("item of 5", Text(f, f.Of(list, var_upg_item)[5].Get()));
    facts.Add("key of item 7", Text(f, f.Of(items, var_item)[7].Get()));
    const int32_t brakes = id("sport_brakes").Int(), skirts = id("skirts").Int(), wheels = id("basic_wheels").Int();
    facts.Add("brakes available", Cars(f, list, var_upg_available, brakes, false));
    facts.Add("wheels available", Cars(f, list, var_upg_available, wheels, false));
    facts.Add("brakes sprites", Cars(f, list, var_upg_car_sprite, brakes, true));
    facts.Add("skirts sprites", Cars(f, list, var_upg_car_sprite, skirts, true));
    facts.Add("wheels desc", Text(f, f.Of(list, var_upg_desc)[wheels].Get()));
    const int32_t skirtsItem = f.Of(list, var_upg_item)[skirts].Int();
    // The item's description carries a coloured heading naming the kind of slot above the
    // upgrade's own text, while upg_desc holds that text alone.
    facts.Add("skirts item desc", Text(f, f.Of(items, var_item_desc)[skirtsItem].Get()));
    const int32_t dog = f.Of(list, var_upg_item)[id("dog_head").Int()].Int();
    // The first 38 characters cover the heading up to the start of its closing colour tag, which
    // is enough to check the slot's wording without the description.
    facts.Add("dog item desc", Text(f, f.Of(items, var_item_desc)[dog].Get()).substr(0, 38));
    const int32_t wheelsItem = f.Of(list, var_upg_item)[wheels].Int();
    facts.Add("wheels item", Text(f, f.Of(items, var_item_w)[wheelsItem].Get()) + "x" +
                                 Text(f, f.Of(items, var_item_h)[wheelsItem].Get()) + " " +
                                 Sprite(f, f.Of(items, var_item_sprite)[wheelsItem].Get()) + " " +
                                 Text(f, f.Of(items, var_item_price)[wheelsItem].Get()));
    std::string tags;
    for (int32_t t = 0; t < f.Of(items, var_item_tags)[wheelsItem].Int(); ++t) {
      tags += (t ? "," : "") + Text(f, f.Of(items, var_item_tag)[wheelsItem][t].Get());
    }
    facts.Add("wheels tags", tags);
    const int32_t odd = id("oddity").Int(), oddItem = f.Of(list, var_upg_item)[odd].Int();
    // This record shows the fallbacks: slot 0, size 1x1, and -1 for both its own sprite and its
    // price. The item row still gets a usable picture, spr_upg_item_engine, while the upgrade's
    // own sprite field stays -1.
    facts.Add("odd item", Text(f, f.Of(items, var_item_upg_slot)[oddItem].Get()) + " " +
                              Text(f, f.Of(items, var_item_w)[oddItem].Get()) + "x" +
                              Text(f, f.Of(items, var_item_h)[oddItem].Get()) + " " +
                              Text(f, f.Of(list, var_upg_item_sprite)[odd].Get()) + " " +
                              Text(f, f.Of(list, var_upg_price)[odd].Get()) + " " +
                              Sprite(f, f.Of(items, var_item_sprite)[oddItem].Get()));
    // Car 1 has 7 wear sprites, so index 6 is its last one. The last value comes from car 0's row
    // and shows that the rows are kept apart.
    facts.Add("wear", Text(f, f.Of(list, var_car_wear_sprites)[1].Get()) + " " +
                          Sprite(f, f.Of(list, var_car_wear_sprite)[1][6].Get()) + " " +
                          Sprite(f, f.Of(list, var_car_wear_sprite)[0][1].Get()));
    // Availability follows the car: locked on car 1, enabled again on car 0.
    const int32_t brakesItem = f.Of(list, var_upg_item)[brakes].Int();
    std::string disabled;
    // Returning to car 0 matters: it proves that the script also clears the disabled flag, and
    // does not only set it for cars the brakes do not fit.
    for (int car : {0, 1, 0}) {
      Global(var_CURRENT_CAR) = CValue(car);
      f.Call(qxl_Script_scr_upgrades_disable_items);
      disabled += Text(f, f.Of(items, var_item_disabled)[brakesItem].Get()) + " ";
    }
    facts.Add("brakes disabled by car", disabled);
    // Queries.
    facts.Add("unknown ids", Text(f, id("nope")) + " " + Text(f, id("")) + " " +
                                 Text(f, f.Call(qxl_Script_scr_upgrade_got, {id("nope")})));
    facts.Add("dev of -1", Text(f, f.Call(qxl_Script_scr_upgrade_get_dev_name, {CValue(-1)})));
    // An unknown kind answers 0, the same as engine, so callers cannot tell a misspelt kind from a
    // real engine slot by this result.
    facts.Add("slot kinds", Text(f, f.Call(qxl_Script_scr_upgrade_slot_get_id, {CValue("cosmetic")})) + " " +
                                Text(f, f.Call(qxl_Script_scr_upgrade_slot_get_id, {CValue("engine")})) + " " +
                                Text(f, f.Call(qxl_Script_scr_upgrade_slot_get_id, {CValue("hovercraft")})));
    // Stays true only if the two lookups agree for every upgrade in the table; one difference
    // turns the fact into "no".
    bool same = true;
    for (int32_t u = 0; u < f.Of(list, var_upgrades).Int(); ++u) {
      same = same && f.Call(qxl_Script_scr_upgrade_get_title, {CValue(u)}) ==
                         f.Call(qxl_Script_scr_upgrade_get_name, {CValue(u)});
    }
    facts.Add("title is name", same ? "yes" : "no");
    std::string carSprites;
    // The stored sprite for car 1 is -1, and the getter turns that into spr_upg_placeholder. Code
    // that reads upg_car_sprite directly has to handle the -1 itself.
    for (int car : {0, 1, 2}) {
      Global(var_CURRENT_CAR) = CValue(car);
      carSprites += Sprite(f, f.Call(qxl_Script_scr_upgrade_get_car_sprite, {CValue(skirts)})) + " ";
    }
    facts.Add("skirts car sprite by car", carSprites);
    // The getter answers the placeholder here although the item row for the same wheels holds
    // spr_upg_item_wheels: the two choose their fallback separately.
    facts.Add("wheels item sprite", Sprite(f, f.Call(qxl_Script_scr_upgrade_get_item_sprite, {CValue(wheels)})));
    const CValue stats2 = MakeStats(f, 2);
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_garage_stats")});
    const CValue stats = MakeStats(f, 2);
    // Position 11 is the twelfth slot. It is found while the slot count covers it; once upg_slots
    // drops to 11 the search ends at position 10, and the same upgrade counts as not fitted though
    // its id is still stored.
    f.Of(stats, var_upg_id)[11] = CValue(7);
    std::string seen = Text(f, f.Call(qxl_Script_scr_upgrade_got, {CValue(7)})) + " " +
                       Text(f, f.Call(qxl_Script_scr_upgrade_in_slot, {CValue(11)}));
    f.Of(stats, var_upg_slots) = CValue(11);
    seen += " " + Text(f, f.Call(qxl_Script_scr_upgrade_got, {CValue(7)}));
    facts.Add("position 11", seen);
    (void)stats2;
    // Out of range: refused with a line, nothing written.
    f.Call(qxl_Script_scr_upgrade_install, {CValue(99), CValue(0)});
    // Upgrade 3 is valid, but position 11 is outside the 11 slots set above. The other two calls
    // fail on the upgrade id instead: 99 is past the 17 known ones and -2 is negative. Only the
    // first call aims at slot 0, which is why that slot is read afterwards.
    f.Call(qxl_Script_scr_upgrade_install, {CValue(3), CValue(11)});
    f.Call(qxl_Script_scr_upgrade_uninstall, {CValue(-2), CValue(1)});
    facts.Add("slot 0 after refusals", Text(f, f.Of(stats, var_upg_id)[0].Get()));
    // 120 items and 40 upgrades.
    std::string table;
    // These records leave out price, size and sprites, so the run also covers a table built mostly
    // from defaults.
    for (int u = 0; u < 40; ++u) {
      table += "{\n\tname: u" + std::to_string(u) + "\n\tslot: roof\n\ttitle: T\n\tdesc: d\n}\n";
    }
    // The file has to be replaced before the second list is made, since the list reads it on
    // creation.
    garage_world::WriteFile(f, "upgrades.tmr", table);
    // Moves the end of the item table to 120. The forty upgrades then take items 120 to 159, the
    // count becomes 160, and the last key is upg_u39.
    f.Of(items, var_items) = CValue(120);
    const CValue second = Make(f, "obj_upgrade_list");
    facts.Add("forty", Text(f, f.Of(second, var_old_items).Get()) + " " + Text(f, f.Of(second, var_upg_item)[0].Get()) +
                           " " + Text(f, f.Of(second, var_upg_item)[39].Get()) + " " +
                           Text(f, f.Of(items, var_items).Get()) + " " + Text(f, f.Of(items, var_item)[159].Get()));
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"upgrades", "17"},
      {"old_items", "2"},
      {"items", "19"},
      {"item of 5", "7"},
      {"key of item 7", "upg_flag_garage"},
      {"brakes available", "true,false,false"},
      {"wheels available", "true,true,true"},
      {"brakes sprites", "spr_test_paint,spr_test_paint,spr_test_paint_2"},
      {"skirts sprites", "spr_test_paint,-1,spr_test_paint"},
      {"wheels desc", "Round and plain."},
      {"skirts item desc", "[#7DB29B]-CAR UPGRADE: UTILITY FRONT-[/color]\nLower and smoother."},
      {"dog item desc", "[#7DB29B]-CAR UPGRADE: LUCKY CHARM-[/c"},
      {"wheels item", "3x2 spr_upg_item_wheels 25"},
      {"wheels tags", "car_upgrade,upgrade_find,non_shop"},
      {"odd item", "0 1x1 -1 -1 spr_upg_item_engine"},
      {"wear", "7 spr_car_wear_duct_tape_6 spr_car_wear_dirt_1"},
      {"brakes disabled by car", "false true false "},
      {"unknown ids", "-1 -1 false"},
      {"dev of -1", "none"},
      {"slot kinds", "8 0 0"},
      {"title is name", "yes"},
      {"skirts car sprite by car", "spr_test_paint spr_upg_placeholder spr_test_paint "},
      {"wheels item sprite", "spr_upg_placeholder"},
      {"position 11", "true 7 false"},
      {"slot 0 after refusals", "-1"},
      {"forty", "120 120 159 160 upg_u39"},
  };
  for (const auto& e : expected) EXPECT_EQ(facts.Of(e.key), e.value) << e.key;
  // Counted over the whole run: the forty-record table also has a record 13, without a price, and
  // adds no line. A missing key is therefore not reported, unlike a bad value.
  EXPECT_EQ(garage_world::Lines(w, "upgrades.tmr: record 13, key upg_price:"), 1u);
  // One line for each of the three refused calls, so none of them was dropped silently or reported
  // twice.
  EXPECT_EQ(garage_world::Lines(w, "out of range, refused"), 3u);
}

}  // namespace upgrade_table_test
