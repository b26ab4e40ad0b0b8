// Opening and closing the inventory screen on the real inventory: the
// engine sound at a destination, the glovebox lid, what closing loses and
// the traces it leaves, the close action's two warnings, the quest board's
// shop, the due skill trees, and the inventory sounds' tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/ScreenNames.h"
#include "tests/game/inventory/screen_world.h"

namespace screen_open_close_test {

using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Text;

// Bound by name so that one test can remove the world's own inventory before closing.
CFunctionBinding oc_instance_destroy{"instance_destroy"};

// Joins recorded calls with "; ", so {"a", "b"} gives "a; b" and an empty list gives "". Comparing
// the result with "" therefore asserts that nothing was called, and comparing with a longer text
// pins the count, the arguments and the order at once.
std::string Joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
  return out;
}

// Writes through the object index and makes no instance, so it relies on the world already having
// a road controller.
void Road(const CScriptFrame& f, const char* mode) {
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue(mode);
}

// A glovebox lid in a mode, with the frame counts its animation reads.
CValue Lid(const CScriptFrame& f, const char* mode) {
  const CValue lid = Make(f, "obj_glovebox_lid");
  f.Of(lid, var_mode) = CValue(mode);
  // Starts as true so that a test can tell a close that clears it from one that leaves the lid
  // alone.
  f.Of(lid, var_gp_gb_mode) = CValue(true);
  f.Of(lid, var_gb_sprite_open_iis) = CValue(6);
  f.Of(lid, var_gb_sprite_close_iis) = CValue(5);
  return lid;
}

// Gives entries 0 to 59 a definite false, which covers the indices 32, 46 and 54 used below. Call
// it before setting an entry, since the loop would overwrite it.
CValue Stats(const CScriptFrame& f) {
  const CValue stats = Make(f, "obj_screen_stats");
  for (int32_t i = 0; i < 60; ++i) f.Of(stats, isv_counter)[i] = CValue(false);
  return stats;
}

// Runs one open and one close per road mode. On the road the engine log must stay empty. At a
// destination it must hold "stopped" and then "idle". The log is read after both calls, so it
// proves their order but not which of the two steps made which call.
TEST(InventoryScreen, TheEngineSoundFollowsOpeningOnlyAwayFromTheRoad) {
  struct Case {
    const char* mode;
    const char* expected;
  } const cases[] = {
      {"road", ""},
      {"destination", "scr_sound_pc_change_mode(stopped); scr_sound_pc_change_mode(idle)"},
  };
  // The world is built inside the loop, so no recorded call or changed variable carries over from
  // one case to the next.
  for (const Case& c : cases) {
    ScreenWorld w;
    std::string state;
    w.run = [&](const CScriptFrame& f) {
      Road(f, c.mode);
      f.Call(qxl_Script_scr_inventory_open);
      const CValue inv = Inv(f);
      // The just-opened flag has to be read here, between the two calls, because the second half
      // of the text covers the state after closing.
      state = Text(f, f.Of(inv, var_active)) + " " + Text(f, f.Of(inv, var_mode)) + " " +
              Text(f, f.Of(inv, var_inventory_just_opened));
      f.Call(qxl_Script_scr_inventory_close);
      state += " / " + Text(f, f.Of(inv, var_active)) + " " + Text(f, f.Of(inv, var_mode));
    };
    // The run returns its error text, empty on success. The assert stops the test here, so a
    // failed run is not followed by misleading mismatches in strings it never filled.
    ASSERT_EQ(ScreenWorld_Run(w), "");
    EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_sound_pc_change_mode")), c.expected) << c.mode;
    EXPECT_EQ(state, "true normal true / false normal") << c.mode;
    // Opening plays its sound, closing an open inventory its own (indices 2 and 3).
    EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_sfx_play")),
              "scr_sfx_play(ref sound 2, false); scr_sfx_play(ref sound 3, false)");
    EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_top_close_button_left_activate")),
              "scr_top_close_button_left_activate(inventory)");
    EXPECT_EQ(ScreenWorld_Calls(w, "scr_top_close_button_left_deactivate").size(), 1u);
  }
}

// Traces the lid through one open and one close. A "closed" lid goes to "open" and stays there on
// closing, because the animation has not yet brought it to "opened". A lid that is already
// "opened" ignores the opening and goes to "close". The lid's other flag ends false in each of the
// four cases, even where the mode did not move.
TEST(InventoryScreen, TheLidOpensOnlyFromClosedAndClosesOnlyFromOpened) {
  struct Case {
    const char* lid;
    const char* afterOpen;
    const char* afterClose;
  } const cases[] = {
      {"closed", "open", "open"},
      {"open", "open", "open"},
      {"opened", "opened", "close"},
      {"close", "close", "close"},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::string seen;
    w.run = [&](const CScriptFrame& f) {
      const CValue lid = Lid(f, c.lid);
      f.Call(qxl_Script_scr_inventory_open);
      seen = Text(f, f.Of(lid, var_mode));
      f.Call(qxl_Script_scr_inventory_close);
      seen += " " + Text(f, f.Of(lid, var_mode)) + " " + Text(f, f.Of(lid, var_gp_gb_mode));
    };
    ASSERT_EQ(ScreenWorld_Run(w), "");
    EXPECT_EQ(seen, std::string(c.afterOpen) + " " + c.afterClose + " false") << c.lid;
  }
}

// Here the inventory is never opened, so closing must skip the sound and the lid but still discard
// the gum.
TEST(InventoryScreen, ClosingAClosedInventoryIsSilentButStillDropsWhatLiesOutside) {
  ScreenWorld w;
  std::string seen;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue lid = Lid(f, "opened");
    // The last argument decides the outcome: the gum, put with false, counts as outside and is
    // lost, while the pebble, put with true, is kept.
    Put(f, inv, "gum", 1, 1, false);
    Put(f, inv, "pebble", 0, 0, true);
    f.Call(qxl_Script_scr_inventory_close);
    f.Call(qxl_Script_scr_inventory_close);  // twice: harmless
    seen = Text(f, f.Of(inv, var_items)) + " " + Text(f, f.Of(inv, var_item)[0]) + " " + Text(f, f.Of(lid, var_mode)) +
           " " + Text(f, f.Of(lid, var_gp_gb_mode)) + " " + Text(f, f.Of(inv, var_active)) + " " +
           Text(f, f.Of(inv, var_outside_grid_active)) + " " + Text(f, f.Of(inv, isv_tooltip_item)) + " " +
           Text(f, f.Of(inv, var_active_shop));
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  // In order: one item left, its value in slot 0, the lid's mode and flag exactly as they were set
  // up, then the inventory's active flag, outside grid, tooltip item and active shop in their
  // resting values.
  EXPECT_EQ(seen, "1 3 opened true false false -1 -4");
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_sfx_play").size(), 0u);
  // One discard over two closes: the second close finds nothing left outside.
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_item_discard").size(), 1u);
}

// Both items end up discarded, yet the counter entry and the drawer's map must show that they were
// there. Closing has to look at the items before it drops them; the other way round it would find
// an empty inventory.
TEST(InventoryScreen, TheTicketAndTheCameraLeaveTracesBeforeTheyAreLost) {
  ScreenWorld w;
  std::string seen;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const CValue stats = Stats(f);
    const CValue drawer = Make(f, "obj_world_drawer");
    // A value other than the expected 0, so that the final 0 proves a change.
    f.Of(drawer, var_current_lut_map) = CValue(4);
    f.Call(qxl_Script_scr_inventory_open);
    Put(f, inv, "festival_ticket", 0, 0, false);
    Put(f, inv, "camera", 2, 0, false);
    f.Call(qxl_Script_scr_inventory_close);
    seen = Text(f, f.Of(stats, isv_counter)[32]) + " " + Text(f, f.Of(drawer, var_current_lut_map)) + " " +
           Text(f, f.Of(inv, var_items));
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(seen, "true 0 0");
}

// The inventory is not opened here, so the grants do not depend on a screen being up. Entry 54
// alone yields thrifty, as the next test shows, which leaves hiking to entry 46. The expected text
// also fixes thrifty as the first of the two.
TEST(InventoryScreen, DueSkillTreesAreGrantedOnClosing) {
  ScreenWorld w;
  w.run = [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    f.Of(stats, isv_counter)[54] = CValue(true);
    f.Of(stats, isv_counter)[46] = CValue(true);
    f.Call(qxl_Script_scr_inventory_close);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_skill_tree_add")),
            "scr_skill_tree_add(thrifty); scr_skill_tree_add(hiking)");
}

// A black-out can close the inventory in a room that has none (a run loaded
// with no gas left starts one in the loading room): nothing is read of it, and
// what does not need it still happens.
TEST(InventoryScreen, ClosingWhereThereIsNoInventoryReadsNoneOfIt) {
  ScreenWorld w;
  bool gone = false;
  w.run = [&](const CScriptFrame& f) {
    f.Of(Stats(f), isv_counter)[54] = CValue(true);
    f.Call(oc_instance_destroy, {Inv(f)});
    // Recorded inside the run to prove the precondition. Without it the test could pass with the
    // inventory still in place.
    gone = !Game_InstanceExists(f, "obj_inventory");
    f.Call(qxl_Script_scr_inventory_close);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_TRUE(gone);
  EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_skill_tree_add")), "scr_skill_tree_add(thrifty)");
}

// The close action: what lies outside decides between closing, refusing and asking.
TEST(InventoryScreen, TheCloseActionClosesRefusesOrAsks) {
  struct Case {
    const char* name;
    // The guitar stands second in its row, so the refusal must come from searching the outside
    // items and not just from looking at the first.
    std::vector<const char*> outside;
    CValue action;
    // The item count includes the pebble put inside: gum and guitar give 3, which shows that
    // refusing drops nothing. Asking drops nothing either, so one gum gives 2.
    const char* state;  // active, prompt_mode, items
    const char* prompts;
    // Sleeping happens at once only when nothing is outside. When the action has to ask, the wish
    // is kept in the prompt mode as "close_sleep" and the count stays 0.
    size_t sleeps;
  } const cases[] = {
      {"nothing outside, sleep", {}, CValue("sleep"), "false standby 1", "", 1},
      {"nothing outside", {}, CValue(), "false standby 1", "", 0},
      {"the guitar and more",
       {"gum", "songwriter_guitar"},
       CValue("sleep"),
       "true standby 3",
       "scr_create_prompt_empty(Warning!, You can't throw away the Songwriter's Guitar, -4)",
       0},
      {"other items",
       {"gum"},
       CValue("none"),
       "true close 2",
       "scr_create_prompt(Warning, All items outside the trunk will be lost, ref instance 100001)",
       0},
      {"other items, sleep",
       {"gum"},
       CValue("sleep"),
       "true close_sleep 2",
       "scr_create_prompt(Warning, All items outside the trunk will be lost, ref instance 100001)",
       0},
      {"other items, unknown action",
       {"gum"},
       CValue("dance"),
       "true close 2",
       "scr_create_prompt(Warning, All items outside the trunk will be lost, ref instance 100001)",
       0},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::string state, prompt, instance;
    // Fixes the value the prompt call returns, so the check at the end can tell that the inventory
    // stored that very result.
    w.answers["scr_create_prompt"] = [](const CScriptFrame&) { return CValue(777); };
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      instance = Text(f, inv);
      Put(f, inv, "pebble", 0, 0, true);
      int32_t x = 0;
      // Columns advance by three, so the gum lies at 0 and the guitar at 3.
      for (const char* dev : c.outside) Put(f, inv, dev, x++ * 3, 0, false);
      f.Call(qxl_Script_scr_inventory_open);
      f.Call(qxl_Script_scr_inventory_close_action, {c.action});
      state = Text(f, f.Of(inv, var_active)) + " " + Text(f, f.Of(inv, var_prompt_mode)) + " " +
              Text(f, f.Of(inv, var_items));
      prompt = Text(f, f.Of(inv, var_prompt));
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    EXPECT_EQ(state, c.state) << c.name;
    // The two logs are joined without a separator, which works because no row expects more than
    // one prompt in total.
    std::string prompts =
        Joined(ScreenWorld_Calls(w, "scr_create_prompt_empty")) + Joined(ScreenWorld_Calls(w, "scr_create_prompt"));
    std::string expected = c.prompts;
    const size_t at = expected.find("ref instance 100001");
    // 19 is the length of the searched text "ref instance 100001", so the two must change
    // together. Rows without that text are left as they are.
    if (at != std::string::npos) expected.replace(at, 19, instance);
    EXPECT_EQ(prompts, expected) << c.name;
    EXPECT_EQ(ScreenWorld_Calls(w, "scr_sleep_in_car").size(), c.sleeps) << c.name;
    // The leading space ties the match to the prompt mode: "true close 2" and "true close_sleep 2"
    // match, while the "standby" rows do not and skip the check of the stored prompt.
    if (std::string(c.state).find(" close") != std::string::npos) {
      EXPECT_EQ(prompt, "777") << c.name;
    }
  }
}

// Two boards are active, but only the one in "shop" mode may change. It returns to "board" and
// turns inactive, its shop turns inactive and the destination mode goes back to "normal". The
// other board must keep both its values, which catches a close that resets boards without looking
// at their mode.
TEST(InventoryScreen, ClosingReturnsAQuestBoardShowingItsShop) {
  ScreenWorld w;
  std::string seen;
  w.run = [&](const CScriptFrame& f) {
    Road(f, "destination");
    f.Of(Game_ObjectIndex(f, "obj_road_controller"), isv_dest_mode) = CValue("quest_board");
    const CValue shop = Make(f, "obj_shop");
    f.Of(shop, var_active) = CValue(true);
    const CValue showing = Make(f, "obj_quest_board");
    f.Of(showing, var_mode) = CValue("shop");
    f.Of(showing, var_active) = CValue(true);
    f.Of(showing, var_shop) = shop;
    const CValue idle = Make(f, "obj_quest_board");
    f.Of(idle, var_mode) = CValue("board");
    f.Of(idle, var_active) = CValue(true);
    f.Of(idle, var_shop) = CValue(-4);
    f.Call(qxl_Script_scr_inventory_close);
    seen = Text(f, f.Of(showing, var_mode)) + " " + Text(f, f.Of(showing, var_active)) + " " +
           Text(f, f.Of(shop, var_active)) + " " +
           Text(f, f.Of(Game_ObjectIndex(f, "obj_road_controller"), isv_dest_mode)) + " | " +
           Text(f, f.Of(idle, var_mode)) + " " + Text(f, f.Of(idle, var_active));
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(seen, "board false false normal | board true");
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_sound_ambience_change_back_to_outside").size(), 1u);
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_top_close_button_right_deactivate").size(), 1u);
}

TEST(InventoryScreen, ClosingEndsTheScreensThatBelongToIt) {
  ScreenWorld w;
  std::string seen;
  w.run = [&](const CScriptFrame& f) {
    // Two menus, so that ending just one of them would leave a count of 1 and fail.
    Make(f, "obj_hh_menu");
    Make(f, "obj_hh_menu");
    Make(f, "obj_inventory_upgrade_screen");
    // Three of the four effects use receipt sprites, under two different names and with one name
    // repeated. Closing must remove those three and leave the fourth.
    for (const char* sprite :
         {"spr_shop_receipt_effect", "spr_other_effect", "spr_shop_receipt_sparkle", "spr_shop_receipt_effect"}) {
      f.Of(Make(f, "obj_gui_effect"), isv_sprite) = f.Call(fn_asset_get_index, {sprite});
    }
    Global(isv_IGNORE_CAMERA_SPLIT) = CValue(true);
    f.Call(qxl_Script_scr_inventory_close);
    // Reading the sprite through the object index is clear only because a single effect should
    // remain, which the instance count in the same text confirms.
    const CValue effect = Game_ObjectIndex(f, "obj_gui_effect");
    seen = Text(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_hh_menu")})) + " " +
           Text(f, f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_inventory_upgrade_screen")})) + " " +
           Text(f, f.Call(fn_instance_number, {effect})) + " " +
           Text(f, f.Of(effect, isv_sprite).Get() == f.Call(fn_asset_get_index, {"spr_other_effect"})) + " " +
           Text(f, Global(isv_IGNORE_CAMERA_SPLIT).Get());
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(seen, "0 0 1 true false");
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_top_close_button_right_deactivate").size(), 2u);
  EXPECT_EQ(Joined(ScreenWorld_Calls(w, "scr_introspection_deck_update")), "scr_introspection_deck_update(items)");
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_camera_zoom_out").size(), 1u);
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_garage_close").size(), 1u);
}

// Player input at any moment: each sequence runs without an error and ends
// in a consistent state.
TEST(InventoryScreen, OpeningAndClosingInAnyOrder) {
  // The gum outside makes "ask" lead to the prompt. In "close during the prompt" the direct close
  // turns the inventory inactive but leaves the prompt mode at "close", so the expected state is
  // "false close".
  struct Case {
    const char* name;
    std::vector<const char*> steps;
    const char* state;  // active, prompt_mode
  } const cases[] = {
      {"open twice", {"open", "open"}, "true standby"},
      {"close while closed", {"close"}, "false standby"},
      {"close during the prompt", {"open", "ask", "close"}, "false close"},
      {"ask twice", {"open", "ask", "ask"}, "true close"},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::string state;
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      Put(f, inv, "gum", 0, 0, false);
      // The copy into std::string makes the comparisons below compare text; on the raw char
      // pointers they would compare addresses. A step with another name would be skipped silently.
      for (const std::string step : c.steps) {
        if (step == "open") f.Call(qxl_Script_scr_inventory_open);
        if (step == "close") f.Call(qxl_Script_scr_inventory_close);
        // Called without an argument, unlike in the table test above, so this also covers a
        // missing action.
        if (step == "ask") f.Call(qxl_Script_scr_inventory_close_action);
      }
      state = Text(f, f.Of(inv, var_active)) + " " + Text(f, f.Of(inv, var_prompt_mode));
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.name;
    EXPECT_EQ(state, c.state) << c.name;
  }
}

// The four sounds: each draws from its own tag and plays once, not looped,
// leaving the overlap flag unset so the player stops a copy still playing.
TEST(InventorySounds, EachPlaysOneAssetOfItsTag) {
  ScreenWorld w;
  // Lets the actual tag script make the draw, so the assets seen below come from the tags
  // themselves.
  w.real.insert("scr_get_random_asset_from_tag");
  std::vector<std::string> picks;
  w.run = [&](const CScriptFrame& f) {
    // Enough draws to see both assets of the tag. If the two are equally likely, forty draws miss
    // one of them about once in 550 billion runs.
    for (int i = 0; i < 40; ++i) f.Call(qxl_Script_scr_inventory_sound_pickup);
    f.Call(qxl_Script_scr_inventory_sound_pickdown);
    f.Call(qxl_Script_scr_inventory_sound_pickdown);
    f.Call(qxl_Script_scr_inventory_sound_car_seat_up);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  const std::vector<std::string> played = ScreenWorld_Calls(w, "scr_sfx_play");
  // 40 pickups, 2 pickdowns and 1 seat sound. It must be an assert, because the lines below index
  // up to 42.
  ASSERT_EQ(played.size(), 43u);
  int first = 0, second = 0;
  for (int i = 0; i < 40; ++i) {
    first += played[size_t(i)] == "scr_sfx_play(ref sound 4, false)";
    second += played[size_t(i)] == "scr_sfx_play(ref sound 5, false)";
  }
  // Each comparison adds 0 or 1, so a sum of 40 means no pickup played a sound from outside the
  // pair.
  EXPECT_EQ(first + second, 40);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  // A one-asset tag always plays that asset.
  EXPECT_EQ(played[40], "scr_sfx_play(ref sound 6, false)");
  EXPECT_EQ(played[41], "scr_sfx_play(ref sound 6, false)");
  EXPECT_EQ(played[42], "scr_sfx_play(ref sound 7, false)");
}

}  // namespace screen_open_close_test
