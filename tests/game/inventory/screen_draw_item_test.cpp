// Drawing one item, on the recorded drawing calls: the charge frame, the
// turning rule and the quest mark, the glovebox's dimming, the letter's
// reminder in a shop, a still item's fixed place, and the bad ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/ScreenNames.h"
#include "tests/game/inventory/grid_world.h"
#include "tests/game/inventory/screen_world.h"

namespace screen_draw_item_test {

using screen_world::Has;
using screen_world::Id;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Record;
using screen_world::Starting;

// draw_item(x, y, item, context, index, owner) with the inventory as self.
std::vector<std::string> Draw(const CScriptFrame& f, double x, double y, const CValue& item, const char* context,
                              int32_t index, const CValue& owner) {
  // In the trunk and shop draws below, index is a slot in the owner's item arrays, as Put returned
  // it, and not an item id, so it has to come from the same owner that is passed here. Setting up
  // items happens outside this lambda and stays out of the record.
  return Record(f, [&] {
    grid_world::CallAs(f, Inv(f), &qxl_Script_scr_draw_item,
                       {CValue(x), CValue(y), item, CValue(context), CValue(index), owner});
  });
}

TEST(DrawItem, FramesTurningAndTheQuestMark) {
  ScreenWorld w;
  // A fixed answer makes the mark's final colour predictable: 65280 has to come back as the last
  // colour set for the turned bar.
  w.answers["scr_quest_get_color"] = [](const CScriptFrame&) { return CValue(65280); };
  std::vector<std::string> used, full, shop, turned, unturned;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // 3 table charges, 1 left, a 2-frame sprite: 2 used, capped at frame 1.
    const int32_t tonic = Put(f, inv, "tonic", 0, 1);
    f.Of(inv, var_item_charges)[tonic] = CValue(1);
    used = Draw(f, 10, 20, Id(f, "tonic"), "trunk", tonic, inv);
    // This second tonic keeps the charges Put gave it, so none count as used and frame 0 is
    // expected, against frame 1 for the tonic above.
    const int32_t fresh = Put(f, inv, "tonic", 1, 1);
    full = Draw(f, 10, 20, Id(f, "tonic"), "trunk", fresh, inv);
    const CValue store = screen_world::MakeShop(f, 4, 4, 300, 40);
    const int32_t sold = Put(f, store, "tonic", 0, 0);
    // One charge left would give frame 1 in the trunk, and a quest would give a mark. Both are set
    // so that frame 0 and the missing text prove that the shop context ignores them.
    f.Of(store, var_item_charges)[sold] = CValue(1);
    f.Of(store, var_item_quest)[sold] = CValue(3);
    shop = Draw(f, 300, 40, Id(f, "tonic"), "shop", sold, store);
    const int32_t bar = Put(f, inv, "tow_bar", 0, 3, true, false, true);
    f.Of(inv, var_item_quest)[bar] = CValue(2);
    turned = Draw(f, 100, 50, Id(f, "tow_bar"), "trunk", bar, inv);
    // Clearing the flag in the same slot leaves the item, cell and quest alone, so the two draws
    // differ in turning only. The bar is now three cells wide, and the mark's right edge moves
    // from 100 + 16 to 100 + 3 * 16 = 148.
    f.Of(inv, var_item_rotated)[bar] = CValue(false);
    unturned = Draw(f, 100, 50, Id(f, "tow_bar"), "trunk", bar, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(Starting(used, "draw_sprite_ext"),
            std::vector<std::string>{"draw_sprite_ext spr_item_two 1 10 20 1 1 0 16777215 1"});
  EXPECT_EQ(Starting(full, "draw_sprite_ext"),
            std::vector<std::string>{"draw_sprite_ext spr_item_two 0 10 20 1 1 0 16777215 1"});
  EXPECT_EQ(Starting(shop, "draw_sprite_ext"),
            std::vector<std::string>{"draw_sprite_ext spr_item_two 0 300 40 1 1 0 16777215 1"});
  EXPECT_TRUE(Starting(shop, "draw_text").empty()) << "a shop item shows no quest mark";
  // Turned 3 x 1 at (100, 50): origin 48 px down, angle 90; "Q" right-aligned at 100 + 16.
  EXPECT_TRUE(Has(turned, "draw_sprite_ext spr_item_bar 0 100 98 1 1 90 16777215 1"));
  // Calling back() on an empty list is undefined behaviour, so this check has to stop the test
  // first. The last text is the one compared because the outline is drawn before the coloured
  // mark.
  ASSERT_FALSE(Starting(turned, "draw_text").empty());
  EXPECT_EQ(Starting(turned, "draw_text").back(), "draw_text 116 50 Q");
  const auto align = std::find(turned.begin(), turned.end(), "draw_set_halign 2");
  EXPECT_NE(align, turned.end());
  EXPECT_EQ(Starting(turned, "draw_set_colour")[0], "draw_set_colour 1448724") << "the outline in MENU_COL";
  EXPECT_EQ(Starting(turned, "draw_set_colour").back(), "draw_set_colour 65280") << "the quest's colour";
  EXPECT_EQ(Starting(unturned, "draw_text").back(), "draw_text 148 50 Q");
}

TEST(DrawItem, GloveboxItemsDimWhileNothingCanUseThem) {
  // Tape dims only while the inventory is closed and no road event exists; either one lifts the
  // dimming. Chocolate stays bright with both missing, so the rule depends on the item as well as
  // on the screen.
  struct Case {
    const char* dev;
    bool open, roadEvent;
    bool dimmed;
  } const cases[] = {
      {"duct_tape", false, false, true},
      {"duct_tape", true, false, false},
      {"duct_tape", false, true, false},
      {"chocolate", false, false, false},
  };
  for (const Case& c : cases) {
    ScreenWorld w;
    std::vector<std::string> draws;
    w.run = [&](const CScriptFrame& f) {
      const CValue inv = Inv(f);
      f.Of(inv, var_active) = CValue(c.open);
      if (c.roadEvent) Make(f, "obj_road_event");
      f.Call(qxl_Script_scr_gb_add_item, {Id(f, c.dev)});
      draws = Draw(f, 40, 200, Id(f, c.dev), "glovebox", 0, Game_ObjectIndex(f, "obj_inventory"));
    };
    ASSERT_EQ(ScreenWorld_Run(w), "") << c.dev;
    // The trailing space in the prefix keeps draw_sprite_ext out of the count. The item is one
    // plain draw in each case, and dimming adds the same sprite again in colour 0 at alpha 0.6.
    EXPECT_EQ(Starting(draws, "draw_sprite ").size(), 1u) << c.dev;
    EXPECT_EQ(Has(draws, "draw_sprite_ext spr_item_default 0 40 200 1 1 0 0 0.6"), c.dimmed) << c.dev;
    // duct tape's pattern "DR": always shown in the glovebox unless dimmed.
    const size_t patterns = ScreenWorld_Calls(w, "scr_draw_threat_pattern").size();
    EXPECT_EQ(patterns, std::string(c.dev) == "duct_tape" && !c.dimmed ? 1u : 0u) << c.dev;
    if (patterns == 1) {
      // The pattern sits 8 px right and 12 px down from the item's corner: 40 + 8 and 200 + 12.
      EXPECT_EQ(ScreenWorld_Calls(w, "scr_draw_threat_pattern")[0],
                "scr_draw_threat_pattern(48, 212, DR, undefined, undefined)");
    }
  }
}

// The dashboard draws the glovebox too, and holds no envelope sprite: in the
// glovebox the caller is never asked for one (asking stopped the frame).
TEST(DrawItem, AGloveboxItemDrawnByAnotherObjectNeedsNoEnvelope) {
  ScreenWorld w;
  std::vector<std::string> draws;
  w.run = [&](const CScriptFrame& f) {
    const CValue other = Make(f, "obj_road_event");
    f.Call(qxl_Script_scr_gb_add_item, {Id(f, "chocolate")});
    draws = Record(f, [&] {
      // The local Draw helper is not used because it fixes self to the inventory, which does hold
      // an envelope frame. Here self has to be the other object while the owner is still the
      // inventory.
      grid_world::CallAs(f, other, &qxl_Script_scr_draw_item,
                         {CValue(40), CValue(200), Id(f, "chocolate"), CValue("glovebox"), CValue(0),
                          Game_ObjectIndex(f, "obj_inventory")});
    });
  };
  // This is the check that matters most: reading a variable the caller lacks would end the run
  // with an error text instead of an empty one.
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(Starting(draws, "draw_sprite ").size(), 1u);
}

TEST(DrawItem, TheLetterRemindsThePlayerInAShop) {
  ScreenWorld w;
  std::vector<std::string> inShop, inTrunk;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // The frame is set on the inventory, which is self in both draws, so the letter lying in the
    // store is expected at frame 2 too.
    f.Of(inv, var_ia_envelope_ii) = CValue(2);
    const CValue store = screen_world::MakeShop(f, 4, 4, 300, 40);
    const int32_t letter = Put(f, store, "letter_home", 1, 1);
    inShop = Draw(f, 60, 70, Id(f, "letter_home"), "shop", letter, store);
    const int32_t held = Put(f, inv, "letter_home", 0, 1);
    inTrunk = Draw(f, 60, 70, Id(f, "letter_home"), "trunk", held, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  // With no trailing space the prefix matches both plain and extended draws, in call order, so the
  // list also shows which of the two lies on top.
  const std::vector<std::string> sprites = Starting(inShop, "draw_sprite");
  ASSERT_EQ(sprites.size(), 2u);
  // The reminder is placed from the item's corner: 60 + 16 and 70 + 18. Its text below is centred
  // at 60 + 8 and starts at 70 + 29.
  EXPECT_EQ(sprites[0], "draw_sprite spr_inv_letter_reminder 0 76 88");
  EXPECT_EQ(sprites[1], "draw_sprite_ext spr_inv_envelope 2 60 70 1 1 0 16777215 1") << "the item over the reminder";
  EXPECT_TRUE(Has(inShop, "draw_set_halign 1"));
  EXPECT_TRUE(Has(inShop, "draw_set_font 7"));
  EXPECT_EQ(Starting(inShop, "draw_text").back(), "draw_text 68 99 Don't forget your letter!");
  EXPECT_EQ(Starting(inShop, "draw_set_colour")[0], "draw_set_colour 2042931");
  EXPECT_EQ(Starting(inShop, "draw_set_colour").back(), "draw_set_colour 10280703");
  // In the trunk it animates but shows no reminder.
  EXPECT_EQ(Starting(inTrunk, "draw_sprite"),
            std::vector<std::string>{"draw_sprite_ext spr_inv_envelope 2 60 70 1 1 0 16777215 1"});
}

TEST(DrawItem, AStillItemKeepsItsOffsetsAndAShakingOneMoves) {
  ScreenWorld w;
  std::vector<std::string> first, second, shaking;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    const int32_t tape = Put(f, inv, "duct_tape", 0, 1);
    f.Of(inv, var_item_quest)[tape] = CValue(1);
    f.Of(inv, var_hovering_item) = CValue(tape);
    first = Draw(f, 30, 40, Id(f, "duct_tape"), "trunk", tape, inv);
    second = Draw(f, 30, 40, Id(f, "duct_tape"), "trunk", tape, inv);
    // Until now the slot had no shake set by the test, and its two draws must match call for call.
    // From here on the offset may differ between draws at the same position.
    f.Of(inv, var_item_shake_x)[tape] = CValue(3);
    // Two random offsets can be equal by chance, so five draws are collected and only their sprite
    // lines are kept.
    for (int i = 0; i < 5; ++i) {
      for (const std::string& d : Draw(f, 30, 40, Id(f, "duct_tape"), "trunk", tape, inv)) {
        if (d.rfind("draw_sprite_ext", 0) == 0) shaking.push_back(d);
      }
    }
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_EQ(first, second);
  EXPECT_TRUE(Has(first, "draw_sprite_ext spr_item_default 0 30 40 1 1 0 16777215 1"));
  const std::vector<std::string> patterns = ScreenWorld_Calls(w, "scr_draw_threat_pattern");
  // The shaking draws may log patterns too, so the count is a lower bound. The log is in call
  // order, which makes entries 0 and 1 those of the two still draws.
  ASSERT_GE(patterns.size(), 2u);
  EXPECT_EQ(patterns[0], "scr_draw_threat_pattern(38, 52, DR, undefined, undefined)");
  EXPECT_EQ(patterns[1], patterns[0]);
  // std::unique drops only neighbouring duplicates, so the lines are sorted first. More than one
  // distinct line is enough; the five need not all differ.
  std::sort(shaking.begin(), shaking.end());
  EXPECT_GT(std::unique(shaking.begin(), shaking.end()) - shaking.begin(), 1) << "a fresh offset each call";
}

// Bad ids: an item of -1 draws nothing; a sprite that names nothing prints
// the engine's line and draws nothing else.
TEST(DrawItem, BadIdsDrawNothing) {
  ScreenWorld w;
  std::vector<std::string> none, unknown;
  w.run = [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    none = Draw(f, 10, 10, CValue(-1), "trunk", -1, inv);
    const int32_t pebble = Put(f, inv, "pebble", 0, 1);
    // The sprite is replaced in the item list's table after Put, so the slot itself stays valid
    // and only the sprite lookup leads nowhere.
    f.Of(Game_ObjectIndex(f, "obj_item_list"), var_item_sprite)[Id(f, "pebble").Int()] = CValue(9999);
    // With a quest set, a routine that carried on after the failed sprite would still draw the
    // mark, and the record would not be empty.
    f.Of(inv, var_item_quest)[pebble] = CValue(1);
    unknown = Draw(f, 10, 10, Id(f, "pebble"), "trunk", pebble, inv);
  };
  ASSERT_EQ(ScreenWorld_Run(w), "");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(unknown.empty());
  EXPECT_NE(w.console.find("Unable to render sprite 9999\n"), std::string::npos);
}

}  // namespace screen_draw_item_test
