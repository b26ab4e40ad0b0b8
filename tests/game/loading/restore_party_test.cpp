// The hitchhikers, the inventory and the journal of a run: written, read
// back into fresh objects and compared field by field, with the keys the
// writers must write and the defaults of a save that lacks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/loading/RestoreScripts.h"
#include "tests/game/loading/restore_world.h"

namespace restore_party_test {

// Handles to the built-ins that the answers and the body call by name: sprite lookups in both
// directions, and finding an instance by number.
QXL_FUNCTION_NAMED(rp_sprite_get_name, "sprite_get_name");
QXL_FUNCTION_NAMED(rp_asset_get_index, "asset_get_index");
QXL_FUNCTION_NAMED(rp_instance_find, "instance_find");

CValue A(const CScriptFrame& f, std::initializer_list<CValue> v) { return Rw_Array(f, v); }
void Fields(const CScriptFrame& f, const CValue& o, std::initializer_list<std::pair<const char*, CValue>> fields) {
  for (const auto& [name, value] : fields) Rw_Set(f, o, name, value);
}
// Compares whole lines, so the value must match in its saved form, six decimals included.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool HasKey(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
// Joins the first n elements with single spaces. The caller passes n, so a list with more elements
// than expected does not show here.
std::string List(const CScriptFrame& f, const CValue& o, const char* name, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + Rw_Text(f, Rw_At(f, o, name, i));
  return out;
}

// The position is the banter's id. The save stores names, and the answer below turns "snacks" and
// "cows" back into 2 and 5.
const std::vector<std::string> kBanters = {"rain", "radio", "snacks", "maps", "stars", "cows"};
const std::vector<std::string> kItems = {"apple", "map", "rope"};

// Filled in the body and checked after the run: first the saved texts, then the hitchhikers'
// results, the inventory's and the journal's, one line each.
struct Seen {
  std::string hhText, emptySeatsText, invText, emptyInvText;
  std::string slots, perks, people, flags, banters, sprites;
  std::string itemsAtTakeSpace, items, glovebox, seats, extra, keylessGlovebox;
  std::string trees, buttons, uses, bar;
};

TEST(RestoreParty, HitchhikersInventoryAndJournalComeBackFieldByField) {
  RestoreWorld w;
  Seen seen;
  // The perk script is to run itself instead of being answered by the test, because the perks
  // added to a seat, and the messages about those it could not add, are part of what is checked.
  w.real = {"scr_hh_add_perk"};
  w.answers["scr_banter_get_id"] = [](const CScriptFrame& f) {
    for (size_t i = 0; i < kBanters.size(); ++i) {
      if (kBanters[i] == Rw_Text(f, f.Arg(0))) return CValue(int(i));
    }
    return CValue(-1);
  };
  w.answers["scr_hh_get_sprite"] = [](const CScriptFrame& f) { return f.Call(rp_asset_get_index, {"spr_rs_idle"}); };
  // An index outside the table, such as the -1 of a removed entry, is named "none". The lookup
  // below turns that name back into -1, so the removed entry survives the round trip.
  w.answers["scr_item_get_dev_name"] = [](const CScriptFrame& f) {
    const int i = f.Arg(0).Int();
    return CValue(i >= 0 && i < int(kItems.size()) ? kItems[size_t(i)].c_str() : "none");
  };
  w.answers["scr_item_get_id"] = [](const CScriptFrame& f) {
    for (size_t i = 0; i < kItems.size(); ++i) {
      if (kItems[i] == Rw_Text(f, f.Arg(0))) return CValue(int(i));
    }
    return CValue(-1);
  };
  // What the held list holds when the occupancy is recomputed.
  w.answers["scr_inventory_items_take_space"] = [&](const CScriptFrame& f) {
    // The script receives an object index, so the first instance of it is looked up. Only the
    // first non-empty list is kept, which stops the second, keyless load further down from
    // overwriting it.
    const CValue inv = f.Call(rp_instance_find, {f.Arg(0), CValue(0)});
    if (seen.itemsAtTakeSpace.empty()) seen.itemsAtTakeSpace = List(f, inv, "item", Rw_Get(f, inv, "items").Int());
    return CValue();
  };
  // The skill table as it stands now: reordered since the save.
  w.answers["scr_skill_get_id"] = [](const CScriptFrame& f) {
    const std::string name = Rw_Text(f, f.Arg(0));
    return CValue(name == "brake" ? 0 : name == "honk" ? 1 : name == "nap" ? 2 : -1);
  };
  // The button is placed at the first two arguments, so the positions can be read from the objects
  // afterwards.
  w.answers["scr_create_button"] = [](const CScriptFrame& f) {
    return Rw_Make(f, "obj_rs_button", f.Arg(0).Real(), f.Arg(1).Real());
  };
  w.body = [&](const CScriptFrame& f) {
    // ---- hitchhikers: four seats, the last holding a hitchhiker the table no longer has.
    CValue social = Rw_Make(f, "obj_rs_social");
    // Seat 3 has a level of 1 and experience of 2 besides its unknown hitchhiker. Those two
    // numbers are expected back even though the seat itself is emptied.
    Fields(f, social,
           {{"slots", CValue(4)},
            {"hhs", CValue(2)},
            {"slot_hh", A(f, {CValue(1), CValue(-1), CValue(-1), CValue(9)})},
            {"slot_level", A(f, {CValue(3), CValue(0), CValue(0), CValue(1)})},
            {"slot_exp", A(f, {CValue(7), CValue(0), CValue(0), CValue(2)})},
            {"slot_blocked", A(f, {CValue(false), CValue(true), CValue(false), CValue(false)})}});
    CValue list = Rw_Make(f, "obj_rs_hh_list");
    // The inner talk arrays have the lengths given by hh_talks: 2, 0 and 1. Hitchhiker 1 has no
    // talks but four perks, which level 3 will exhaust.
    Fields(f, list,
           {{"hhs", CValue(3)},
            {"hh", A(f, {"dog", "kid", "punk"})},
            {"hh_picked_up_this_run", A(f, {CValue(true), CValue(false), CValue(true)})},
            {"hh_talks", A(f, {CValue(2), CValue(0), CValue(1)})},
            {"hh_talk_done", A(f, {A(f, {CValue(true), CValue(false)}), A(f, {}), A(f, {CValue(true)})})},
            {"hh_talk_available", A(f, {A(f, {CValue(false), CValue(true)}), A(f, {}), A(f, {CValue(false)})})},
            {"hh_perks", A(f, {CValue(0), CValue(4), CValue(0)})},
            {"hh_perk", A(f, {A(f, {}), A(f, {"calm", "quick", "warm", "lucky"}), A(f, {})})},
            {"hh_perk_type", A(f, {A(f, {}), A(f, {"trait", "trait", "trait", "trait"}), A(f, {})})}});
    CValue banters = Rw_Make(f, "obj_rs_banter_list");
    // Two banters, 2 and 5, are marked as seen. The gap between them shows that the save numbers
    // its entries 0 and 1 and does not use the table's positions.
    Fields(f, banters,
           {{"banters", CValue(6)},
            {"banter", A(f, {"rain", "radio", "snacks", "maps", "stars", "cows"})},
            {"banter_seen",
             A(f, {CValue(false), CValue(false), CValue(true), CValue(false), CValue(false), CValue(true)})}});
    // Opened without a text, the ini starts out empty, and closing it returns what was written in
    // between.
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_hhs);
    seen.hhText = Rw_Close(f);
    // No passenger at all.
    CValue empty = Rw_Make(f, "obj_rs_social");
    Fields(f, empty,
           {{"slots", CValue(2)},
            {"hhs", CValue(0)},
            {"slot_hh", A(f, {CValue(-1), CValue(-1)})},
            {"slot_level", A(f, {CValue(0), CValue(0)})},
            {"slot_exp", A(f, {CValue(0), CValue(0)})},
            {"slot_blocked", A(f, {CValue(false), CValue(false)})}});
    // The first seats have to go before the second save, since the script takes no argument and
    // finds the seats by itself. The hitchhiker table stays, which is why picked-up keys still
    // appear in the second text.
    Rw_Destroy(f, social);
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_hhs);
    seen.emptySeatsText = Rw_Close(f);
    Rw_Destroy(f, empty);
    // Fresh objects; the table has gained a talk for hitchhiker 2 since the save.
    Rw_Destroy(f, list);
    Rw_Destroy(f, banters);
    social = Rw_Make(f, "obj_rs_social");
    // The seat count and zeroed perk counters are given; who sits where, at which level, has to
    // come from the load.
    Fields(f, social, {{"slots", CValue(4)}, {"slot_perks", A(f, {CValue(0), CValue(0), CValue(0), CValue(0)})}});
    list = Rw_Make(f, "obj_rs_hh_list");
    // All talk marks start as true, so a mark that the load fails to set shows up as a wrong 1 in
    // the flags string.
    Fields(f, list,
           {{"hhs", CValue(3)},
            {"hh", A(f, {"dog", "kid", "punk"})},
            {"hh_talks", A(f, {CValue(2), CValue(0), CValue(2)})},
            {"hh_perks", A(f, {CValue(0), CValue(4), CValue(0)})},
            {"hh_perk", A(f, {A(f, {}), A(f, {"calm", "quick", "warm", "lucky"}), A(f, {})})},
            {"hh_perk_type", A(f, {A(f, {}), A(f, {"trait", "trait", "trait", "trait"}), A(f, {})})},
            {"hh_talk_done", A(f, {A(f, {CValue(true), CValue(true)}), A(f, {}), A(f, {CValue(true), CValue(true)})})},
            {"hh_talk_available",
             A(f, {A(f, {CValue(true), CValue(true)}), A(f, {}), A(f, {CValue(true), CValue(true)})})}});
    banters = Rw_Make(f, "obj_rs_banter_list");
    Fields(f, banters,
           {{"banters", CValue(6)},
            {"banter_seen",
             A(f, {CValue(false), CValue(false), CValue(false), CValue(false), CValue(false), CValue(false)})}});
    // Two people stand for hitchhiker 1, one for 0.
    CValue people[3];
    for (int i = 0; i < 3; ++i) {
      people[i] = Rw_Make(f, "obj_rs_person");
      // Persons 0 and 1 get hitchhiker 1 and person 2 gets hitchhiker 0. Number 0 has no seat in
      // the save, so person 2 must be left untouched.
      Rw_Set(f, people[i], "hh_id", CValue(i == 2 ? 0 : 1));
    }
    Rw_Open(f, seen.hhText);
    f.Call(qxl_Script_scr_load_hhs);
    Rw_Close(f);
    seen.slots = List(f, social, "slot_hh", 4) + "|" + List(f, social, "slot_level", 4) + "|" +
                 List(f, social, "slot_exp", 4) + "|" + List(f, social, "slot_blocked", 4) + "|" +
                 Rw_Text(f, Rw_Get(f, social, "hhs"));
    // Seat 0's perk count is followed by its first and fourth perk, the two ends of the table
    // entry.
    seen.perks = List(f, social, "slot_perks", 4) + "|" + Rw_Text(f, Rw_At(f, social, "slot_perk", 0, 0)) + " " +
                 Rw_Text(f, Rw_At(f, social, "slot_perk", 0, 3));
    for (const CValue& p : people) {
      // The sprite of a person that was not updated is undefined, so it is written out as such and
      // not passed to the name lookup.
      const CValue idle = Rw_Get(f, p, "idle_sprite");
      seen.people += (idle.IsUndefined() ? "undefined" : Rw_Text(f, f.Call(rp_sprite_get_name, {idle}))) + "/" +
                     Rw_Text(f, Rw_Get(f, p, "talk_sprite_iis")) + "/" + Rw_Text(f, Rw_Get(f, p, "current_iis")) + " ";
    }
    seen.flags = List(f, list, "hh_picked_up_this_run", 3) + "|" + Rw_Text(f, Rw_Get(f, list, "hh_talk_done")) + "|" +
                 Rw_Text(f, Rw_Get(f, list, "hh_talk_available"));
    seen.banters = List(f, banters, "banter_seen", 6);

    // ---- inventory: a removed entry between two items, a glovebox, five seats, two extra spaces.
    CValue inv = Rw_Make(f, "obj_rs_inventory");
    // Items 0 and 2 are apple and rope with a removed entry between them that still has a position
    // and charges. Seat 1 is inactive and has passenger 2. The numbers differ from field to field
    // so that mixed-up keys cannot cancel out.
    Fields(f, inv,
           {{"items", CValue(3)},
            {"item", A(f, {CValue(0), CValue(-1), CValue(2)})},
            {"item_x", A(f, {CValue(1), CValue(2), CValue(3)})},
            {"item_y", A(f, {CValue(4), CValue(5), CValue(6)})},
            {"item_quest", A(f, {CValue(-1), CValue(-1), CValue(7)})},
            {"item_rotated", A(f, {CValue(true), CValue(false), CValue(false)})},
            {"item_charges", A(f, {CValue(2), CValue(1), CValue(3)})},
            {"item_in_trunk", A(f, {CValue(true), CValue(true), CValue(false)})},
            {"item_in_es", A(f, {CValue(false), CValue(false), CValue(true)})},
            {"gb_items", CValue(1)},
            {"gb_item", A(f, {CValue(1)})},
            {"gb_item_x", A(f, {CValue(2)})},
            {"gb_item_y", A(f, {CValue(1)})},
            {"gb_item_quest", A(f, {CValue(4)})},
            {"gb_item_charges", A(f, {CValue(5)})},
            {"seats", CValue(5)},
            {"seat_active", A(f, {CValue(true), CValue(false), CValue(true), CValue(true), CValue(true)})},
            {"seat_passenger", A(f, {CValue(-1), CValue(2), CValue(-1), CValue(-1), CValue(-1)})},
            {"extra_spaces", CValue(2)},
            {"extra_space_active", A(f, {CValue(true), CValue(false)})}});
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_inventory);
    seen.invText = Rw_Close(f);
    // Only the two counts are set to zero and the arrays keep their old contents. The second save
    // must therefore go by the counts to write no item lines.
    Fields(f, inv, {{"items", CValue(0)}, {"gb_items", CValue(0)}});
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_inventory);
    seen.emptyInvText = Rw_Close(f);
    Rw_Destroy(f, inv);
    // A fresh inventory of a car with six seats.
    inv = Rw_Make(f, "obj_rs_inventory");
    // One seat more than was saved, to see what a seat without keys becomes. All seats start
    // inactive, so an active seat 5 can only come from the load. With 6 frames per seat the last
    // frame is 5.
    Fields(f, inv,
           {{"seats", CValue(6)},
            {"extra_spaces", CValue(2)},
            {"seat_iis", A(f, {CValue(6), CValue(6), CValue(6), CValue(6), CValue(6), CValue(6)})},
            {"seat_active",
             A(f, {CValue(false), CValue(false), CValue(false), CValue(false), CValue(false), CValue(false)})}});
    Rw_Open(f, seen.invText);
    f.Call(qxl_Script_scr_load_inventory);
    Rw_Close(f);
    // Nine lists in a row. The last, item_shake_x, is not part of what was set before saving and
    // is expected to come back as 0 for the three items.
    seen.items = List(f, inv, "item", 3) + "|" + List(f, inv, "item_x", 3) + "|" + List(f, inv, "item_y", 3) + "|" +
                 List(f, inv, "item_quest", 3) + "|" + List(f, inv, "item_rotated", 3) + "|" +
                 List(f, inv, "item_charges", 3) + "|" + List(f, inv, "item_in_trunk", 3) + "|" +
                 List(f, inv, "item_in_es", 3) + "|" + List(f, inv, "item_shake_x", 3);
    seen.glovebox = List(f, inv, "gb_item", 1) + " " + List(f, inv, "gb_item_x", 1) + " " +
                    List(f, inv, "gb_item_y", 1) + " " + List(f, inv, "gb_item_quest", 1) + " " +
                    List(f, inv, "gb_item_charges", 1) + " " + List(f, inv, "gb_item_in_gb", 1);
    seen.seats =
        List(f, inv, "seat_active", 6) + "|" + List(f, inv, "seat_passenger", 6) + "|" + List(f, inv, "seat_ii", 6);
    seen.extra = List(f, inv, "extra_space_active", 2);
    // A count of one item without any keys describing it. The load goes into the inventory already
    // filled above, so the glovebox values 1 2 1 4 5 must be replaced by defaults and not left
    // standing.
    Rw_Open(f, "[inventory]\r\ngb_items=\"1\"\r\n");
    f.Call(qxl_Script_scr_load_inventory);
    Rw_Close(f);
    seen.keylessGlovebox = List(f, inv, "gb_item", 1) + " " + List(f, inv, "gb_item_x", 1) + " " +
                           List(f, inv, "gb_item_y", 1) + " " + List(f, inv, "gb_item_quest", 1) + " " +
                           List(f, inv, "gb_item_charges", 1);

    // ---- journal: three trees in the lasting progress, one in the run save.
    const CValue meta = Rw_Make(f, "obj_rs_meta");
    // Three tree ids, 4, 1 and 2, against the single id 9 in the run's text. The 9 must not appear
    // in the journal afterwards.
    Fields(f, meta, {{"skill_trees", CValue(3)}, {"skill_tree_id", A(f, {CValue(4), CValue(1), CValue(2)})}});
    // The position and the depth of 10 feed into the buttons: they are expected relative to (100,
    // 50) and one depth lower, at 9.
    const CValue journal = Rw_Make(f, "obj_rs_journal", 100, 50);
    Rw_Set(f, journal, "depth", CValue(10));
    Fields(f, journal,
           {{"skill_tree_icon_x", CValue(210)},
            {"skill_tree_icon_y_start", CValue(6)},
            {"skill_tree_icon_y_spc", CValue(14)},
            {"skill_tree_icon_wh", CValue(12)},
            {"btn_col_active", CValue(0x485d5e)},
            {"btn_col_pressed", CValue(0x131919)},
            {"btn_col_hover", CValue(0x3f7c7f)}});
    const CValue skills = Rw_Make(f, "obj_rs_skill_list");
    // Each skill starts with one use. The nap has no uses in the save, so its 1 must still be
    // there after the load.
    Fields(f, skills, {{"skills", CValue(3)}, {"skill_active_uses", A(f, {CValue(1), CValue(1), CValue(1)})}});
    const CValue bar = Rw_Make(f, "obj_rs_skill_ui");
    // The bar starts with four skills, while the save names three. The fourth element lies past
    // the new count and keeps its 0.
    Fields(f, bar,
           {{"skills", A(f, {CValue(4)})}, {"skill", A(f, {A(f, {CValue(0), CValue(1), CValue(2), CValue(0)})})}});
    // Saved when the table read honk, brake, a skill since removed.
    Rw_Open(f,
            "[journal]\r\nskill_trees=\"1.000000\"\r\nskill_tree_id_0=\"9.000000\"\r\nskills=\"3.000000\"\r\n"
            "skill_0=\"honk\"\r\nskill_1=\"none\"\r\nskill_2=\"nap\"\r\nskill_uses_0=\"3.000000\"\r\n"
            "skill_uses_name_0=\"honk\"\r\nskill_uses_1=\"5.000000\"\r\nskill_uses_name_1=\"brake\"\r\n"
            "skill_uses_2=\"9.000000\"\r\nskill_uses_name_2=\"gone\"\r\n");
    f.Call(qxl_Script_scr_load_journal);
    Rw_Close(f);
    seen.trees = Rw_Text(f, Rw_Get(f, journal, "skill_trees")) + "|" + List(f, journal, "skill_tree_id", 3);
    for (int i = 0; i < 3; ++i) {
      const CValue b = Rw_At(f, journal, "skill_tree_button", i);
      // One entry per button: x, y, persistent and active, separated by commas.
      seen.buttons += Rw_Text(f, Rw_Get(f, b, "x")) + "," + Rw_Text(f, Rw_Get(f, b, "y")) + "," +
                      Rw_Text(f, Rw_Get(f, b, "persistent")) + "," + Rw_Text(f, Rw_Get(f, b, "active")) + " ";
    }
    seen.uses = List(f, skills, "skill_active_uses", 3);
    seen.bar = Rw_Text(f, Rw_At(f, bar, "skills", 0)) + "|" + Rw_Text(f, Rw_At(f, bar, "skill", 0));
  };
  ASSERT_EQ(RestoreWorld_Run(w), "");

  // Hitchhikers: the keys.
  const auto hh = Rw_Section(seen.hhText, "hitchhikers");
  // An empty seat is written out as -1 and not omitted, so the load can tell it from a seat that
  // has no key.
  EXPECT_TRUE(Has(hh, "hh_1=-1.000000") && Has(hh, "hh_2=-1.000000") && Has(hh, "hh_level_0=3.000000"));
  EXPECT_TRUE(Has(hh, "hh_picked_up_1=0.000000"));
  const auto talks = Rw_Section(seen.hhText, "hh_list");
  // Three talks in the table give six lines, done before available for each. Hitchhiker 1 has no
  // talks and leaves no line at all.
  EXPECT_EQ(talks, (std::vector<std::string>{"hh_talk_done_0_0=1.000000", "hh_talk_available_0_0=0.000000",
                                             "hh_talk_done_0_1=0.000000", "hh_talk_available_0_1=1.000000",
                                             "hh_talk_done_2_0=1.000000", "hh_talk_available_2_0=0.000000"}));
  // The count follows the entries, as it is known once the table has been walked through.
  EXPECT_EQ(Rw_Section(seen.hhText, "hh_banter"),
            (std::vector<std::string>{"banter_seen_0=snacks", "banter_seen_1=cows", "banters_seen=2.000000"}));
  // The complete section: the count, four keys for each of the two seats, then one picked-up mark
  // for each of the three table entries, 12 lines in all. The marks belong to the table and do not
  // depend on who is seated.
  EXPECT_EQ(Rw_Section(seen.emptySeatsText, "hitchhikers"),
            (std::vector<std::string>{"hhs=0.000000", "hh_0=-1.000000", "hh_level_0=0.000000", "hh_exp_0=0.000000",
                                      "hh_blocked_0=0.000000", "hh_1=-1.000000", "hh_level_1=0.000000",
                                      "hh_exp_1=0.000000", "hh_blocked_1=0.000000", "hh_picked_up_0=1.000000",
                                      "hh_picked_up_1=0.000000", "hh_picked_up_2=1.000000"}));
  // Hitchhikers: restored. Seat 3's hitchhiker 9 is not in the table: the seat is empty.
  EXPECT_EQ(seen.slots, "1 -1 -1 -1|3 0 0 1|7 0 0 2|0 1 0 0|2");
  // The only seat that is emptied; seats 1 and 2 were saved as -1 and give no such message.
  EXPECT_EQ(RestoreWorld_Lines(w, "seat 3 emptied"), 1u);
  // Level 3 asks for six perks of a table entry that lists four.
  EXPECT_EQ(seen.perks, "4 0 0 0|calm lucky");
  // Six perks asked for and four available leave two that could not be added, and each of them is
  // reported.
  EXPECT_EQ(RestoreWorld_Lines(w, "didn't add perk"), 2u);
  // Both persons of the seated hitchhiker are updated, not just the first one found. The sprite is
  // asked for once per person, as the two equal calls below show.
  EXPECT_EQ(seen.people, "spr_rs_idle/5/5 spr_rs_idle/5/5 undefined/undefined/undefined ");
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_hh_get_sprite"),
            (std::vector<std::string>{"scr_hh_get_sprite(1, idle, 2)", "scr_hh_get_sprite(1, idle, 2)"}));
  // The talk the table gained reads as neither done nor available.
  EXPECT_EQ(seen.flags, "1 0 1|[ [ 1,0 ],[  ],[ 1,0 ] ]|[ [ 0,1 ],[  ],[ 0,0 ] ]");
  EXPECT_EQ(seen.banters, "0 0 1 0 0 1");

  // Inventory: the keys.
  const auto inv = Rw_Section(seen.invText, "inventory");
  // The removed entry keeps its place in the list, so the rope stays number 2 and its position,
  // quest and charges stay lined up with it.
  EXPECT_TRUE(Has(inv, "item_1=none") && Has(inv, "item_id_1=-1.000000") && Has(inv, "item_2=rope"));
  EXPECT_TRUE(Has(inv, "gb_item_0=map") && Has(inv, "seat_passenger_1=2.000000"));
  // 14 lines: two counts of zero, two keys for each of the five seats and one for each extra
  // space. No item line may appear, although the arrays still held items.
  EXPECT_EQ(
      Rw_Section(seen.emptyInvText, "inventory"),
      (std::vector<std::string>{"items=0.000000", "gb_items=0.000000", "seat_active_0=1.000000",
                                "seat_passenger_0=-1.000000", "seat_active_1=0.000000", "seat_passenger_1=2.000000",
                                "seat_active_2=1.000000", "seat_passenger_2=-1.000000", "seat_active_3=1.000000",
                                "seat_passenger_3=-1.000000", "seat_active_4=1.000000", "seat_passenger_4=-1.000000",
                                "extra_space_active_0=1.000000", "extra_space_active_1=0.000000"}));
  // Inventory: restored, the removed entry -1 when the occupancy is recomputed.
  EXPECT_EQ(seen.itemsAtTakeSpace, "0 -1 2");
  // Read in order: item, x, y, quest, rotated, charges, in trunk, in extra space, shake. The
  // middle value of each list belongs to the removed entry, which is restored like the others.
  EXPECT_EQ(seen.items, "0 -1 2|1 2 3|4 5 6|-1 -1 7|1 0 0|2 1 3|1 1 0|0 0 1|0 0 0");
  // Item, x, y, quest and charges as saved, then gb_item_in_gb, which was not set before saving
  // and has to be 1 after the load.
  EXPECT_EQ(seen.glovebox, "1 2 1 4 5 1");
  // Seat 1 inactive on its last frame; seat 5 had no keys: active and empty.
  EXPECT_EQ(seen.seats, "1 0 1 1 1 1|-1 2 -1 -1 -1 -1|0 5 0 0 0 0");
  EXPECT_EQ(seen.extra, "1 0");
  // Without keys the item is 0 at position (0, 0), tied to no quest (-1) and with one charge.
  EXPECT_EQ(seen.keylessGlovebox, "0 0 0 -1 1");
  // The calls are counted over the whole run, so the load of the saved text and the keyless one
  // share this total.
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_inventory_extra_space_enable_space").size(), 2u);

  // Journal: the meta progress's trees, buttons at journal + (218, 6 + 14 i).
  EXPECT_EQ(seen.trees, "3|4 1 2");
  // With the journal at y 50, the first button sits at 50 + 6 = 56 and the next two follow 14
  // apart, at 70 and 84. All three are persistent and not active.
  EXPECT_EQ(seen.buttons, "318,56,1,0 318,70,1,0 318,84,1,0 ");
  const auto buttons = RestoreWorld_Calls(w, "scr_create_button");
  // An assertion, because the next check reads the second call and needs it to exist.
  ASSERT_EQ(buttons.size(), 3u);
  // The first 30 characters cover the position and the depth; the remaining arguments of the call
  // are not compared.
  EXPECT_EQ(buttons[1].substr(0, 30), "scr_create_button(318, 70, 9, ");
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_button_set_colors").size(), 3u);
  // Uses by name: honk (now 1) 3, brake (now 0) 5; the removed skill is skipped.
  EXPECT_EQ(seen.uses, "5 3 1");
  // The names are looked up in the present table: honk gives 1, "none" gives -1 and nap gives 2.
  // The count drops from 4 to 3.
  EXPECT_EQ(seen.bar, "3|[ 1,-1,2,0 ]");
  // The first tree of the lasting progress, id 4, becomes the active one, and that happens once.
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_journal_set_active_skill_tree"),
            (std::vector<std::string>{"scr_journal_set_active_skill_tree(4)"}));
}

}  // namespace restore_party_test
