// Adding, freeing and compacting held items (with what the car's contents
// decide afterwards: quests, the achievement, the skill screen, the
// "spartan" trait), and the trunk tag queries, on the real obj_inventory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/inventory/GridKit.h"
#include "tests/game/inventory/grid_world.h"

namespace grid_items_test {

using namespace grid_world;
using Calls = std::vector<std::string>;

TEST(GridItems, AddingAnItem) {
  GridWorld world;
  world.car = 1;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue pebble = Id(f, "pebble"), lamp = Id(f, "lamp");
    f.Call(qxl_Script_scr_inventory_add_item, {pebble, 1, 2});
    EXPECT_EQ(Var(inv, var_items).Real(), 1);
    EXPECT_EQ(Var(inv, var_item_charges)[0].Real(), 3);  // the table's
    EXPECT_TRUE(Var(inv, var_item_in_trunk)[0].Bool());
    EXPECT_FALSE(Var(inv, var_item_in_es)[0].Bool());
    EXPECT_FALSE(Var(inv, var_item_rotated)[0].Bool());
    EXPECT_EQ(Var(inv, var_item_quest)[0].Real(), -1);
    EXPECT_EQ(Var(inv, var_item_shake_x)[0].Real(), 0);
    EXPECT_EQ(Var(inv, var_item_shake_y)[0].Real(), 0);
    EXPECT_FALSE(Cell(inv, var_slot_empty, 1, 2).Bool());  // recomputed
    // An id of -1 still takes an entry, index 1, and gets 1 charge because it has no table value.
    // It stays in the arrays until scr_inventory_update_items drops it.
    f.Call(qxl_Script_scr_inventory_add_item, {-1, 3, 3});
    EXPECT_EQ(Var(inv, var_item_charges)[1].Real(), 1);
    // An explicit 0 is stored as 0 charges and not read as an omitted argument, which would give
    // the pebble's 3.
    f.Call(qxl_Script_scr_inventory_add_item, {pebble, 4, 4, 0});
    EXPECT_EQ(Var(inv, var_item_charges)[2].Real(), 0);
    f.Call(qxl_Script_scr_inventory_add_item, {pebble, 4, 5, 7, CValue(), CValue()});
    EXPECT_EQ(Var(inv, var_item_charges)[3].Real(), 7);
    EXPECT_TRUE(Var(inv, var_item_in_trunk)[3].Bool());  // undefined takes the default
    // The last three arguments are in-trunk, rotated and in-extra-space, in that order: true,
    // true, false must come back as a rotated item that is not in the extra space. The differing
    // last two values catch a swap.
    f.Call(qxl_Script_scr_inventory_add_item, {lamp, 0, 7, -1, true, true, false});
    EXPECT_TRUE(Var(inv, var_item_rotated)[4].Bool());
    EXPECT_FALSE(Var(inv, var_item_in_es)[4].Bool());
    // Turned at (0, 7), the lamp covers (0, 7), (1, 7) and (2, 7), so the last of these must be
    // absent from the list of free cells.
    EXPECT_EQ(TrueCells(inv, var_slot_empty, 8, 9).find("2,7"), std::string::npos);  // turned: 3 wide
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_EQ(Var(inv, var_items).Real(), 4);  // the -1 entry is gone
    EXPECT_EQ(Var(inv, var_item_y)[1].Real(), 4);
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

// scr_inventory_free_item clears cells in the grids that the mode, the mouse, the gamepad and the
// focus select. It takes a held item's index and leaves the entry in place. Each case rebuilds the
// same four items and frees three of them.
TEST(GridItems, FreeingFollowsThePointer) {
  struct Case {
    const char* name;
    bool mouseIn, mouseOutside, gamepad;
    const char* focus;
    bool rightOpen;
    const char* mode;
    bool trunkFreed, outsideFreed, esFreed;
  };
  // In normal mode the trunk is freed with the mouse over it or with a gamepad; the outside grid
  // is freed with the mouse over it or with the focus on the right while the right screen is
  // closed. Both can apply at once, as with a gamepad and the focus right. In the extra-space mode
  // the mouse or the gamepad frees the rack instead.
  const Case cases[] = {
      {"nowhere, focus left", false, false, false, "left", false, "normal", false, false, false},
      {"focus right, mouse elsewhere", false, false, false, "right", false, "normal", false, true, false},
      {"focus right, right screen open", false, false, false, "right", true, "normal", false, false, false},
      {"over the trunk", true, false, false, "left", false, "normal", true, false, false},
      {"gamepad, focus left", false, false, true, "left", false, "normal", true, false, false},
      {"gamepad, focus right", false, false, true, "right", false, "normal", true, true, false},
      {"over the outside grid", false, true, false, "left", false, "normal", false, true, false},
      {"gamepad in the extra-space view", false, false, true, "left", false, "extra_space", false, false, true},
      {"mouse over the extra-space view", true, false, false, "left", false, "extra_space", false, false, true},
  };
  // Both answers read this pointer through a reference when they are called. Null means no gamepad
  // and no open right screen, so the setup of a case does not depend on the case before it.
  const Case* current = nullptr;
  GridWorld world;
  world.car = 1;  // 8 x 9, no seat on the grid
  world.answers["input_player_using_gamepad"] = [&current](const CScriptFrame&) {
    return CValue(current != nullptr && current->gamepad);
  };
  world.answers["scr_top_close_button_active"] = [&current](const CScriptFrame& f) {
    return CValue(current != nullptr && current->rightOpen && grid_kit::IsText(f.Arg(0), "right"));
  };
  world.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    Var(inv, var_extra_space_active)[0] = CValue(true);  // the good rack: (4..9, 3..6)
    f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
    for (const Case& c : cases) {
      current = nullptr;
      Var(inv, var_items) = CValue(0);
      Put(f, inv, "plank", 6, 7);              // 0
      Put(f, inv, "pebble", 7, 7);             // 1: over the plank's second cell, marked later
      Put(f, inv, "plank", 7, 4);              // 2: reaches past the right edge
      Put(f, inv, "plank", 9, 4, true, true);  // 3: on the rack
      // The recomputation writes the item indices into the cells, and freeing compares against
      // them, so it must run after the Put calls and before the first free.
      f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
      // Row 7 of the outside grid is marked taken by hand in 15 columns, so a freed cell stands
      // out and the neighbours at 5 and 8 show that nothing more was cleared.
      for (int32_t x = 0; x < 15; ++x) Var(inv, var_outside_grid_empty)[x][7] = CValue(false);
      Var(inv, var_mouse_in_inventory) = CValue(c.mouseIn);
      Var(inv, var_mouse_in_outside_grid) = CValue(c.mouseOutside);
      Var(inv, var_mode) = CValue(c.mode);
      f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue(c.focus);
      current = &c;
      // The plank is two cells wide, (6, 7) and (7, 7). In the trunk only the first still carries
      // index 0; the second carries the pebble's 1 and must stay taken, or freeing one item would
      // open a cell that another occupies.
      f.Call(qxl_Script_scr_inventory_free_item, {0});
      EXPECT_EQ(Cell(inv, var_slot_empty, 6, 7).Bool(), c.trunkFreed) << c.name;
      EXPECT_FALSE(Cell(inv, var_slot_empty, 7, 7).Bool()) << c.name;  // marked with the pebble's index
      // The outside area has no markings: the footprint's cells are freed as they are.
      EXPECT_EQ(Cell(inv, var_outside_grid_empty, 6, 7).Bool(), c.outsideFreed) << c.name;
      EXPECT_EQ(Cell(inv, var_outside_grid_empty, 7, 7).Bool(), c.outsideFreed) << c.name;
      EXPECT_FALSE(Cell(inv, var_outside_grid_empty, 8, 7).Bool()) << c.name;
      EXPECT_FALSE(Cell(inv, var_outside_grid_empty, 5, 7).Bool()) << c.name;
      // Past the edge the footprint clamps onto the last column.
      f.Call(qxl_Script_scr_inventory_free_item, {2});
      EXPECT_EQ(Cell(inv, var_slot_empty, 7, 4).Bool(), c.trunkFreed) << c.name;
      f.Call(qxl_Script_scr_inventory_free_item, {3});
      EXPECT_EQ(Cell(inv, var_es_grid_empty, 9, 4).Bool(), c.esFreed) << c.name;
      EXPECT_EQ(Var(inv, var_item_x)[0].Real(), 6) << c.name;
    }
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

// Compaction keeps the entries still held in the car, closes the gaps and then reruns what depends
// on the contents. Three worlds cover the trait: items left, nothing left, and no trait.
TEST(GridItems, CompactingDropsAndDerives) {
  GridWorld world;
  bool spartan = true;
  world.answers["scr_quest_got"] = [](const CScriptFrame& f) { return CValue(f.Arg(0) == 5.0); };
  world.answers["scr_got_trait"] = [&spartan](const CScriptFrame&) { return CValue(spartan); };
  // The answer counts the items at the moment of the call, so it relies on the compaction having
  // finished: 2 are left in the first world, which gives false, and 0 in the second, which gives
  // true.
  world.answers["scr_check_spartan"] = [](const CScriptFrame& f) { return CValue(Var(Inv(f), var_items).Int() == 0); };
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    ClearHeld(f);
    Put(f, inv, "plank", 0, 1);          // A, in the trunk
    Put(f, inv, "pebble", 3, 3, false);  // B, emptied
    Var(inv, var_item)[1] = CValue(-1);
    Var(inv, var_item_quest)[1] = CValue(5);  // its quest is active: failed
    Put(f, inv, "crate", 2, 2, false);        // C, outside
    Var(inv, var_item_quest)[2] = CValue(6);  // its quest is not active
    Put(f, inv, "lamp", 4, 4, true, true);    // D, on a rack
    // The lamp moves from index 3 to 1, and its charges, rotation and shake must move with it. An
    // array left out of the shift would still show the emptied pebble's value at index 1.
    Var(inv, var_item_charges)[3] = CValue(9);
    Var(inv, var_item_rotated)[3] = CValue(true);
    Var(inv, var_item_shake_x)[3] = CValue(0.5);
    Put(f, inv, "pebble", 5, 5, false, true);  // emptied on a rack: no discard
    Var(inv, var_item)[4] = CValue(-1);
    Var(inv, var_gb_item_in_gb)[1] = CValue(false);
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_EQ(Var(inv, var_items).Real(), 2);
    EXPECT_EQ(Var(inv, var_item)[0].Get(), Id(f, "plank"));
    EXPECT_EQ(Var(inv, var_item)[1].Get(), Id(f, "lamp"));
    EXPECT_EQ(Var(inv, var_item_x)[1].Real(), 4);
    EXPECT_EQ(Var(inv, var_item_charges)[1].Real(), 9);
    EXPECT_TRUE(Var(inv, var_item_rotated)[1].Bool());
    EXPECT_TRUE(Var(inv, var_item_in_es)[1].Bool());
    EXPECT_EQ(Var(inv, var_item_shake_x)[1].Real(), 0.5);
    EXPECT_EQ(Var(inv, var_gb_items).Real(), 2);  // the glovebox was rebuilt
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  // Discards follow the entry order: B is passed as its emptied id -1, then the crate by its id 6.
  // The plank and the lamp stay, and the entry emptied on a rack adds no call.
  EXPECT_EQ(GridWorld_Calls(world, "scr_item_discard"), (Calls{"scr_item_discard(-1)", "scr_item_discard(6)"}));
  EXPECT_EQ(GridWorld_Calls(world, "scr_quest_fail"), (Calls{"scr_quest_fail(5)"}));
  // Items kept: the trait's status is cured; with none kept it is granted.
  EXPECT_EQ(GridWorld_Calls(world, "scr_ailment_cure"), (Calls{"scr_ailment_cure(satisfied)"}));
  EXPECT_TRUE(GridWorld_Calls(world, "scr_ailment_add").empty());

  GridWorld empty;
  empty.answers = world.answers;
  empty.answers["scr_got_trait"] = [](const CScriptFrame&) { return CValue(true); };
  empty.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    Put(f, inv, "pebble", 3, 3, false);
    // An empty glovebox still flagged full is a state the rebuild corrects, so the flag reading
    // false afterwards shows that the rebuild ran.
    Var(inv, var_gb_items) = CValue(0);
    Var(inv, var_gb_full) = CValue(true);
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_EQ(Var(inv, var_items).Real(), 0);
    EXPECT_FALSE(Var(inv, var_gb_full).Bool());
  };
  ASSERT_EQ(GridWorld_Run(empty), "");
  EXPECT_EQ(GridWorld_Calls(empty, "scr_ailment_add"), (Calls{"scr_ailment_add(satisfied)"}));
  EXPECT_TRUE(GridWorld_Calls(empty, "scr_ailment_cure").empty());

  // Without the trait nothing is granted or cured.
  GridWorld plain;
  plain.run = [](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
  };
  ASSERT_EQ(GridWorld_Run(plain), "");
  EXPECT_TRUE(GridWorld_Calls(plain, "scr_ailment_add").empty());
  EXPECT_TRUE(GridWorld_Calls(plain, "scr_ailment_cure").empty());
  // The trait was asked for once, so the two empty lists above come from the answer and not from a
  // skipped step.
  EXPECT_EQ(GridWorld_Calls(plain, "scr_got_trait"), (Calls{"scr_got_trait(spartan)"}));
}

// Passing another instance compacts that instance's arrays and stops there: its dropped item is
// still discarded, but the glovebox, the trait and the riders are left alone.
TEST(GridItems, AShopIsCompactedAlone) {
  GridWorld world;
  world.answers["scr_got_trait"] = [](const CScriptFrame&) { return CValue(true); };
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
    Var(shop, var_items) = CValue(0);
    Put(f, shop, "pebble", 0, 0);
    Put(f, shop, "plank", 1, 0, false);
    Var(inv, var_gb_items) = CValue(0);
    Var(inv, var_gb_full) = CValue(true);
    f.Call(qxl_Script_scr_inventory_update_items, {shop});
    EXPECT_EQ(Var(shop, var_items).Real(), 1);
    EXPECT_TRUE(Var(inv, var_gb_full).Bool());  // the glovebox was not rebuilt
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  EXPECT_EQ(GridWorld_Calls(world, "scr_item_discard"), (Calls{"scr_item_discard(4)"}));
  EXPECT_TRUE(GridWorld_Calls(world, "scr_got_trait").empty());
  EXPECT_TRUE(GridWorld_Calls(world, "scr_hh_got").empty());
}

TEST(GridItems, QuestObjectivesTheAchievementAndTheSunglasses) {
  GridWorld world;
  world.answers["scr_quest_get_objectives"] = [](const CScriptFrame&) { return CValue(3); };
  world.answers["scr_hh_get_id"] = [](const CScriptFrame& f) {
    return CValue(grid_kit::IsText(f.Arg(0), "hippie_girl") ? 4 : grid_kit::IsText(f.Arg(0), "mechanic") ? 6 : -1);
  };
  world.answers["scr_hh_got"] = [](const CScriptFrame& f) { return CValue(f.Arg(0) == 4.0 || f.Arg(0) == 6.0); };
  world.answers["scr_steam_achievement_unlock"] = [](const CScriptFrame&) { return CValue(0); };
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue calendar = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_calendar")});
    const CValue quests = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_quest_list")});
    const CValue skills = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_skill_ui")});
    Var(skills, gv_sunglasses) = CValue(false);
    Var(calendar, gv_quests) = CValue(1);
    // The calendar's slot 0 holds quest id 2, and the objective arrays are indexed by that id, not
    // by the slot.
    Var(calendar, gv_quest_id)[0] = CValue(2);
    const char* const types[] = {"item", "item_tag", "destination"};
    // All three objectives carry both an item and a tag, so only the type decides what counts: the
    // jar matches objective 0, the two planks match objective 1 by tag, and the destination
    // objective matches nothing although its fields are filled.
    for (int32_t o = 0; o < 3; ++o) {
      Var(quests, gv_quest_objective_type)[2][o] = CValue(types[o]);
      Var(quests, gv_quest_objective_item)[2][o] = CValue("egg_jar");
      Var(quests, gv_quest_objective_item_tag)[2][o] = CValue("timber");
    }
    Put(f, inv, "egg_jar", 0, 1);
    Put(f, inv, "plank", 0, 2);
    Put(f, inv, "plank", 0, 3);
    Put(f, inv, "sunglasses", 1, 1);
    Put(f, inv, "egg_jar", 3, 3, false);  // outside: dropped before the objectives are asked
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
    EXPECT_TRUE(Var(skills, gv_sunglasses).Bool());
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  // One call per matching held item: the call itself acts only once.
  EXPECT_EQ(GridWorld_Calls(world, "scr_quest_objective_complete"),
            (Calls{"scr_quest_objective_complete(2, 0)", "scr_quest_objective_complete(2, 1)",
                   "scr_quest_objective_complete(2, 1)"}));
  EXPECT_EQ(GridWorld_Calls(world, "scr_steam_achievement_unlock"),
            (Calls{"scr_steam_achievement_unlock(ACH_EXTRA_TWOLANE)"}));
  EXPECT_EQ(GridWorld_Calls(world, "scr_hh_get_id"), (Calls{"scr_hh_get_id(hippie_girl)", "scr_hh_get_id(mechanic)"}));

  // Without the jar no rider is asked and nothing is unlocked.
  GridWorld without;
  // Both riders still answer as present here. The jar alone is missing, and it is tested first, so
  // the rider question is not reached.
  without.answers = world.answers;
  without.run = [](const CScriptFrame& f) {
    Put(f, Inv(f), "plank", 0, 2);
    f.Call(qxl_Script_scr_inventory_update_items, {Game_ObjectIndex(f, "obj_inventory")});
  };
  ASSERT_EQ(GridWorld_Run(without), "");
  EXPECT_TRUE(GridWorld_Calls(without, "scr_steam_achievement_unlock").empty());
  EXPECT_TRUE(GridWorld_Calls(without, "scr_hh_got").empty());
}

TEST(GridItems, TheRetiredRandomPlacement) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    f.Call(qxl_Script_scr_inventory_add_item_random_position);
    EXPECT_EQ(Var(inv, var_items).Real(), 0);
  };
  ASSERT_EQ(GridWorld_Run(world), "");
  EXPECT_NE(world.console.find("CALLING SCRIPT THAT IS REPLACED"), std::string::npos) << world.console;
}

// The pick returns an index into the held entries, or -1 when nothing matches. A removal that
// finds a match also compacts the entries, so indices taken before it can be stale afterwards.
TEST(GridItems, TrunkTagQueries) {
  GridWorld world;
  world.run = [](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    auto got = [&](const char* tag) { return f.Call(qxl_Script_scr_trunk_got_tag, {tag}).Bool(); };
    auto pick = [&](const char* tag) { return f.Call(qxl_Script_scr_trunk_get_random_item_tag, {tag}).Real(); };
    // Nothing held (the glovebox's gum is "food" but does not count).
    EXPECT_FALSE(got("food"));
    EXPECT_EQ(pick("food"), -1);
    f.Call(qxl_Script_scr_trunk_remove_random_item_tag, {"food"});
    EXPECT_EQ(Var(inv, var_items).Real(), 0);
    Put(f, inv, "plank", 0, 1);
    Put(f, inv, "egg_jar", 5, 5, false);  // outside, tagged "food"
    Put(f, inv, "pebble", 8, 8);
    Put(f, inv, "biscuit", 8, 7);
    Var(inv, var_item)[3] = CValue(-1);  // an emptied entry is never a candidate
    // The egg jar matches though it lies outside: the tag query does not require the in-trunk
    // flag.
    EXPECT_TRUE(got("food"));
    // Tags match whole and by case, so neither a capital nor a prefix finds the jar.
    EXPECT_FALSE(got("Food"));
    EXPECT_FALSE(got("foo"));
    // The pick is random, but the jar at index 1 is the sole candidate, since the biscuit at 3 has
    // been emptied. Repeating the draw makes a wrong candidate more likely to show.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(pick("food"), 1);
    // No match means no compaction either: the emptied entry is still counted, so the total stays
    // 4.
    f.Call(qxl_Script_scr_trunk_remove_random_item_tag, {"Food"});
    EXPECT_EQ(Var(inv, var_items).Real(), 4);
    f.Call(qxl_Script_scr_trunk_remove_random_item_tag, {"food"});
    // Removed and compacted: the egg jar and the emptied entry are gone.
    EXPECT_EQ(Var(inv, var_items).Real(), 2);
    EXPECT_EQ(Var(inv, var_item)[1].Get(), Id(f, "pebble"));
    EXPECT_FALSE(got("food"));
  };
  ASSERT_EQ(GridWorld_Run(world), "");
}

}  // namespace grid_items_test
