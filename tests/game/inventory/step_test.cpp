// The inventory's Step with the mouse, run step by step on the real
// inventory: its frame and gates, hovering and lifting items, holding and
// dropping them (trunk, glovebox, outside area, shops), the top block's
// tabs, outside area and portrait, closing with its questions, and the
// glovebox. The pointer is set through MX and MY; the click scripts and the
// other parts' scripts stand in and log their calls; the keyboard checks are
// swapped for the test's own keys. Each test runs its table in one world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/value/RValue.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/inventory/RewardScripts.h"
#include "game/inventory/ScreenNames.h"
#include "tests/game/inventory/grid_world.h"
#include "tests/game/inventory/screen_world.h"
#include "tests/game/inventory/step_world.h"

namespace step_test {

using screen_world::Id;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Text;

// Field names these tests set or read directly. `i` is read after a Step to see where its loop
// counter was left.
QXL_VAR(hh_exists);
QXL_VAR(hh_floating_portrait);
QXL_VAR(hh_id);
QXL_VAR(i);
QXL_VAR(choice);
QXL_VAR(counter);
QXL_VAR(prompt_discard_item);

using step_world::Answers;
using step_world::At;
using step_world::Broken;
using step_world::Case;
using step_world::CellX;
using step_world::CellY;
using step_world::Field;
using step_world::Fresh;
using step_world::Joined;
using step_world::LiveCount;
using step_world::Num;
using step_world::Pointer;
using step_world::Step;

// Both wrappers below run on this one scenario, so the tests need not name it.
const char kScenario[] = "tests/game/inventory/reward_world.scenario";

void RunCases(const std::vector<Case>& cases) { step_world::RunCases(kScenario, cases); }
void RunWorld(ScreenWorld& w, Answers& answers, const std::function<void(const CScriptFrame&)>& body) {
  step_world::RunWorld(w, answers, kScenario, body);
}

TEST(InventoryStep, FrameGatesAndItsOwnSmallPhases) {
  // Each case packs what it saw into one string, so a single comparison checks a whole sequence of
  // steps and a failure shows where it went wrong.
  RunCases({
      {"closed: nothing hovered, the envelope still turns and wraps on step 40",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         f.Of(inv, var_active) = CValue(false);
         // The envelope moves 0.1 a step towards this limit: 0.1 after the first step, 3.9 after
         // 39, and at the 40th it would reach 4 and goes back to 0.
         f.Of(inv, var_ia_envelope_iis) = CValue(4);
         // The pointer is right on the pebble, so the -1 comes from the closed screen and not from
         // a miss.
         Pointer(CellX(f, 0), CellY(f, 0));
         Step(f);
         std::string out = Field(f, var_hovering_item) + " " + Field(f, var_ia_envelope_ii);
         Step(f, 38);
         // Adding 0.1 many times leaves a small error, so the value is compared as round(3.9 * 10)
         // = 39.
         out += " " + Text(f, f.Call(fn_round, {CValue(Num(f, var_ia_envelope_ii) * 10)}));
         Step(f);
         return out + " " + Field(f, var_ia_envelope_ii);
       },
       "-1 0.1 39 0"},
      {"the trunk's margin: 16 px left of inv_x is in, 17 is not; a gamepad's -1 is out",
       [](const CScriptFrame& f, Answers& a) {
         // A height inside the trunk, so only the horizontal position decides.
         const double y = CellY(f, 2);
         Pointer(Num(f, var_inv_x) - 16, y);
         Step(f);
         std::string out = Field(f, var_mouse_in_inventory);
         Pointer(Num(f, var_inv_x) - 17, y);
         Step(f);
         out += " " + Field(f, var_mouse_in_inventory);
         // With the gamepad on the right half; on the left half its cursor sets the flag itself.
         a.gamepad = true;
         f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("right");
         // The flag was already false after the 17 px step, so this checks that -1 with a gamepad
         // doesn't turn it on.
         Pointer(-1, -1);
         Step(f);
         return out + " " + Field(f, var_mouse_in_inventory);
       },
       "true false false"},
      {"shakes: 1 runs down by quarters; 0.3 dips below zero once",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         Put(f, inv, "gum", 2, 0);
         // The shake loses 0.25 a step. From 1 it lands on zero exactly: 0.75, 0.5, 0.25, 0. From
         // 0.3 it goes to 0.05, then -0.2, and only the step after that sets it to 0.
         f.Of(inv, var_item_shake_x)[0] = CValue(1);
         f.Of(inv, var_item_shake_y)[0] = CValue(1);
         f.Of(inv, var_item_shake_x)[1] = CValue(0.3);
         std::string out;
         for (int k = 0; k < 4; ++k) {
           Step(f);
           // The second item's shake is shown as rounded hundredths, so 0.05 reads 5 and -0.2
           // reads -20.
           out += Text(f, f.Of(inv, var_item_shake_y)[0].Get()) + "/" +
                  Text(f, f.Call(fn_round, {CValue(f.Of(inv, var_item_shake_x)[1].Get().Real() * 100)})) + " ";
         }
         // With two items the loop leaves its counter at 2.
         return out + Field(f, var_i);
       },
       "0.75/5 0.5/-20 0.25/0 0/0 2"},
      {"upgrades: no body (no decay), but the answer is carried out",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         // Used in several cases as a sign of whether the Step's body ran: it is 0.75 after one
         // step if it did and still 1 if it didn't.
         f.Of(inv, var_item_shake_x)[0] = CValue(1);
         f.Of(inv, var_mode) = CValue("upgrades");
         const CValue p = Make(f, "obj_step_prompt");
         f.Of(p, var_choice) = CValue("no");
         // The prompt is attached by hand, with its answer already given, so one step is enough to
         // act on it. The mode returning to standby shows that the answer was handled.
         f.Of(inv, var_prompt) = p;
         f.Of(inv, var_prompt_mode) = CValue("close");
         (void)a;
         Step(f);
         return Text(f, f.Of(inv, var_item_shake_x)[0].Get()) + " " + Field(f, var_prompt_mode);
       },
       "1 standby"},
      {"an event card: the tabs still work, the body waits",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         f.Of(inv, var_item_shake_x)[0] = CValue(1);
         Make(f, "obj_event");
         // The tab choice is read with a top bar present, so the case makes one next to the event
         // card.
         Make(f, "obj_step_top_bar");
         a.tabs = {"extra_space"};
         Step(f);
         const std::string out = Text(f, f.Of(inv, var_item_shake_x)[0].Get()) + " " + Field(f, var_mode);
         // Cases share one world, so the bar is removed before the next case steps without it.
         f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_top_close_buttons")});
         return out;
       },
       "1 extra_space"},
      {"a music pop-up: no top block (outside area off), the body runs",
       [](const CScriptFrame& f, Answers&) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         f.Of(inv, var_item_shake_x)[0] = CValue(1);
         // Both flags are set to true by hand. After the step the area is off, while the pointer
         // flag keeps the true it was given, since the block that would work it out again didn't
         // run.
         f.Of(inv, var_outside_grid_active) = CValue(true);
         f.Of(inv, var_mouse_in_outside_grid) = CValue(true);
         Make(f, "obj_music_unlock");
         Step(f);
         return Text(f, f.Of(inv, var_item_shake_x)[0].Get()) + " " + Field(f, var_outside_grid_active) + " " +
                Field(f, var_mouse_in_outside_grid);
       },
       "0.75 false true"},
      {"the lid: closed, opening and closing keep the glovebox shut to the mouse; opened lets it",
       [](const CScriptFrame& f, Answers&) {
         const CValue lid = Make(f, "obj_glovebox_lid");
         Pointer(Num(f, var_gb_x) + 2, Num(f, var_gb_y) + 2);
         std::string out;
         // The pointer stays on the same glovebox pixel throughout, so only the lid's mode can
         // change the result. "opened" comes last to show that the earlier refusals don't stick.
         for (const char* mode : {"closed", "open", "close", "opened"}) {
           f.Of(lid, var_mode) = CValue(mode);
           Step(f);
           out += Field(f, var_mouse_in_glovebox) + " ";
         }
         return out;
       },
       "false false false true "},
  });
}

TEST(InventoryStep, HoverAndPickupWithTheMouse) {
  RunCases({
      {"a turned crate (3 x 1) is hit over 1 x 3; its bottom edge pixel is outside",
       [](const CScriptFrame& f, Answers&) {
         // Turned, the crate covers column 1, rows 1 to 3. Pixel 15 of row 3 is its last one and
         // hits; column 2 misses, and so does pixel 0 of row 4, one pixel further down.
         Put(f, Inv(f), "crate", 1, 1, true, false, true);
         Pointer(CellX(f, 1), CellY(f, 3, 15));
         Step(f);
         std::string out = Field(f, var_hovering_item);
         Pointer(CellX(f, 2), CellY(f, 1));
         Step(f);
         out += " " + Field(f, var_hovering_item);
         Pointer(CellX(f, 1), CellY(f, 4, 0));
         Step(f);
         return out + " " + Field(f, var_hovering_item);
       },
       "0 -1 -1"},
      {"mode filters: trunk items in extra_space, extra-space items in normal, outside ones under the rider menu",
       [](const CScriptFrame& f, Answers&) {
         // All three items have cell (0, 0), each in its own grid, so the number that comes back
         // tells which grid was searched: 0 trunk, 1 extra space, 2 outside.
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);            // trunk
         Put(f, inv, "gum", 0, 0, true, true);   // extra space
         Put(f, inv, "chocolate", 0, 0, false);  // outside
         std::string out;
         f.Of(inv, var_mode) = CValue("extra_space");
         Pointer(CellX(f, 0), CellY(f, 0));
         Step(f);
         out += Field(f, var_hovering_item);
         Pointer(Num(f, var_es_x) + 1, Num(f, var_es_y) + 1);
         Step(f);
         out += " " + Field(f, var_hovering_item);
         // Only the mode changes here; the pointer stays on the extra-space item, which now no
         // longer answers.
         f.Of(inv, var_mode) = CValue("normal");
         Step(f);
         out += " " + Field(f, var_hovering_item);
         Pointer(Num(f, var_outside_grid_x) + 1, Num(f, var_outside_grid_y) + 1);
         Step(f);
         out += " " + Field(f, var_hovering_item);
         // Again the pointer stays, this time on the outside item, and the menu alone takes the
         // hover away.
         Make(f, "obj_hh_menu");
         Step(f);
         return out + " " + Field(f, var_hovering_item);
       },
       // In extra_space the es item's own cell lies at es (0, 0); in normal the pebble at the trunk's.
       "-1 1 -1 2 -1"},
      {"the menu open: no hover; overlapping hits: the higher index; the cursor cell follows",
       [](const CScriptFrame& f, Answers&) {
         // Put doesn't refuse a taken cell, so both items really share (3, 2). With the menu
         // closed, slot 1 wins over slot 0.
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 3, 2);
         Put(f, inv, "gum", 3, 2);
         Pointer(CellX(f, 3), CellY(f, 2));
         f.Of(inv, var_rc_menu_active) = CValue(true);
         Step(f);
         std::string out = Field(f, var_hovering_item);
         f.Of(inv, var_rc_menu_active) = CValue(false);
         Step(f);
         return out + " " + Field(f, var_hovering_item) + " " + Field(f, var_gp_x) + "," + Field(f, var_gp_y);
       },
       "-1 1 3,2"},
      {"two steps held lift; the count carries to a second item; the lift hides the tooltip",
       [](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         Put(f, inv, "gum", 4, 4);
         // Held without a press flag, since the lift counts held steps. The first step brings the
         // count to 1 with nothing in hand, the second lifts.
         a.lclick = true;
         Pointer(CellX(f, 0), CellY(f, 0));
         Step(f);
         // Two numbers joined without a space: "1-1" is a count of 1 followed by -1 for the empty
         // hand.
         std::string out = Field(f, var_item_drag_t) + Field(f, var_holding_item);
         // Moving to the gum between the two steps shows that the count belongs to the button and
         // not to the item. The pointer is 5 and 7 pixels into the cell, which gives the offsets
         // -5 and -7.
         Pointer(CellX(f, 4, 5), CellY(f, 4, 7));
         // Cleared so that the tooltip calls counted below come from the lifting step alone.
         g_screenWorld->calls.clear();
         Step(f);
         out += " " + Field(f, var_holding_item) + " " + Field(f, var_hovering_item) + " " +
                Field(f, var_holding_item_offset_x) + "," + Field(f, var_holding_item_offset_y) + " " +
                Field(f, var_holding_item_origin_x) + "," + Field(f, var_holding_item_origin_y);
         return out + " " + std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_tooltip_hide").size());
       },
       "1-1 1 -1 -5,-7 4,4 1"},
      {"Shift: acts on the press step only and never lifts",
       [](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0);
         a.lclick = true;
         // Key 16 is Shift. Five held steps are well past the two that lift, yet the count stays
         // at 0. No press is sent, so Shift has nothing to act on either.
         a.keys = {16};
         Pointer(CellX(f, 0), CellY(f, 0));
         Step(f, 5);
         return Field(f, var_holding_item) + " " + Field(f, var_item_drag_t);
       },
       "-1 0"},
  });
}

TEST(InventoryStep, HoldingAndDroppingWithTheMouse) {
  // Lifts the item in slot `slot` with the pointer at (x, y): two held steps.
  const auto lift = [](const CScriptFrame& f, Answers& a, double x, double y) {
    // The button is cleared again afterwards but no release is sent, so the item stays in the hand
    // and a case can move the pointer before it drops.
    a.lclick = true;
    Pointer(x, y);
    Step(f, 2);
    a.lclick = false;
  };
  // Sends the release for exactly one step at (x, y). The log is cleared just before, so calls
  // counted after a release belong to that drop only.
  const auto release = [](const CScriptFrame& f, Answers& a, double x, double y) {
    Pointer(x, y);
    a.lreleased = true;
    g_screenWorld->calls.clear();
    Step(f);
    a.lreleased = false;
  };
  RunCases({
      {"a crate (3 wide) in the 9-wide trunk takes columns 0..6",
       [&](const CScriptFrame& f, Answers& a) {
         // The width is fixed so the limit is known: a 3-wide item in 9 columns can start at
         // column 9 - 3 = 6 at most. Far right gives 6 and far left gives 0.
         f.Of(Inv(f), var_w) = CValue(9);
         Put(f, Inv(f), "crate", 0, 0);
         lift(f, a, CellX(f, 0), CellY(f, 0));
         // Below the outside area, far right and far left of the trunk.
         Pointer(CellX(f, 20), CellY(f, 11));
         Step(f);
         std::string out = Field(f, var_mouse_gridpos_x);
         Pointer(CellX(f, -20), CellY(f, 11));
         Step(f);
         return out + " " + Field(f, var_mouse_gridpos_x);
       },
       "6 0"},
      {"a free drop places the item with shake 1 and empties the hand",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0);
         // The pointer is on pixel (0, 0) of cell (3, 3) at the drop. The small offset from where
         // the item was gripped is less than half a cell, so it still rounds to that cell.
         lift(f, a, CellX(f, 0), CellY(f, 0));
         release(f, a, CellX(f, 3, 0), CellY(f, 3, 0));
         return At(f, 0) + " " + Text(f, f.Of(Inv(f), var_item_shake_x)[0].Get()) + " " + Field(f, var_holding_item) +
                " " + std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_tooltip_hide").size());
       },
       "3,3 1 -1 1"},
      {"the cell is floor(x + 0.5): half a cell past the border moves on, a hair less stays",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0);
         // Gripped at its very corner, the item has no offset, so the pointer alone decides the
         // cell.
         lift(f, a, CellX(f, 0, 0), CellY(f, 0, 0));
         // 8 of 16 pixels is 1.5 cells; adding 0.5 gives 2, so the cell is 2. With 7.9 pixels it
         // is 1.49375 + 0.5, just under 2, and the cell stays 1.
         Pointer(CellX(f, 1, 8), CellY(f, 1, 0));
         Step(f);
         std::string out = Field(f, var_mouse_gridpos_x);
         Pointer(CellX(f, 1, 7.9), CellY(f, 1, 0));
         Step(f);
         return out + " " + Field(f, var_mouse_gridpos_x);
       },
       "2 1"},
      {"R turns a pole (1 x 2) in the same step and swaps the offsets; R with rb turns once",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pole", 0, 0);
         // Gripped 3 pixels across and 9 down, so the offsets are -3 and -9. The turn swaps them
         // to -9 and -3.
         lift(f, a, CellX(f, 0, 3), CellY(f, 0, 9));
         // Key 82 is R. Key and shoulder button arrive in the same step; two turns would leave the
         // item unturned, so "true" shows that they count as one.
         a.keysPressed = {82};
         a.verbs = {"rb"};
         Step(f);
         a.keysPressed.clear();
         a.verbs.clear();
         return Text(f, f.Of(Inv(f), var_item_rotated)[0].Get()) + " " + Field(f, var_holding_item_offset_x) + "," +
                Field(f, var_holding_item_offset_y);
       },
       "true -9,-3"},
      {"taken cells: a swap when the other fits the origin, else a snap back",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         Put(f, inv, "gum", 3, 3);
         // Put only fills the entries, so the taken cells have to be worked out before the drop,
         // or (3, 3) would look free and there would be no swap to see.
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         lift(f, a, CellX(f, 0), CellY(f, 0));
         release(f, a, CellX(f, 3, 0), CellY(f, 3, 0));
         return At(f, 0) + " " + At(f, 1);
       },
       "3,3 0,0"},
      {"keys and illegal goods are never sold; anything else goes to the shop with both sounds",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // At (300, 40) with 4 x 4 cells, the drop at (310, 50) lies in the shop's first cell.
         const CValue shop = screen_world::MakeShop(f, 4, 4, 300, 40);
         std::string out;
         for (const char* dev : {"house_key", "gate_key", "contraband", "pebble"}) {
           // Each item starts in slot 0 with nothing else held, so a refused one from the pass
           // before can't be in the way.
           screen_world::ClearHeld(f);
           Put(f, inv, dev, 0, 0);
           f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
           lift(f, a, CellX(f, 0), CellY(f, 0));
           release(f, a, 310, 50);
           // One digit per item: three refusals and a sale make "0001".
           out += std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_sell_item").size());
         }
         // Each release clears the log, so this counts the sounds of the last drop, the pebble's,
         // and no others.
         out += " " + std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_sfx_play").size());
         // The same shop with another type: the pointer still counts as over it, but the drop
         // sells nothing.
         f.Of(shop, var_shop_type) = CValue("home");
         screen_world::ClearHeld(f);
         Put(f, inv, "pebble", 0, 0);
         lift(f, a, CellX(f, 0), CellY(f, 0));
         Pointer(300 + 64, 40 + 64);  // the grid's far corner still counts
         Step(f);
         out += " " + Text(f, f.Of(inv, var_shop).Get() == shop ? CValue("over") : CValue("off"));
         release(f, a, 300 + 64, 40 + 64);
         return out + std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_sell_item").size());
       },
       "0001 1 over0"},
      {"no active shop: shop is -4",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0);
         lift(f, a, CellX(f, 0), CellY(f, 0));
         Step(f);
         // -4 is the engine's `noone`, so the field says outright that there is no shop.
         return Field(f, var_shop);
       },
       "-4"},
      {"extra_space: a drop into the extra space sets both flags",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // Switches on one extra space and has the script lay it out; its first cell is then read
         // back instead of being written into the test.
         f.Of(inv, var_extra_space_active)[0] = CValue(true);
         f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
         const int32_t x0 = f.Of(inv, var_extra_space_x)[0].Get().Int(),
                       y0 = f.Of(inv, var_extra_space_y)[0].Get().Int();
         f.Of(inv, var_mode) = CValue("extra_space");
         // Starts outside at the extra space's own first cell, with both flags false, so both have
         // to change.
         Put(f, inv, "pebble", x0, y0, false, false);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         lift(f, a, Num(f, var_outside_grid_x) + x0 * 16 + 1, Num(f, var_outside_grid_y) + y0 * 16 + 1);
         // One cell to the right of the start, measured from the extra space's origin. The item
         // was gripped one pixel in, and that pixel is lost in the rounding.
         release(f, a, Num(f, var_es_x) + (x0 + 1) * 16, Num(f, var_es_y) + y0 * 16);
         // Given relative to the space's first cell, so "1,0" holds wherever the layout puts it.
         const std::string out = std::to_string(f.Of(inv, var_item_x)[0].Get().Int() - x0) + "," +
                                 std::to_string(f.Of(inv, var_item_y)[0].Get().Int() - y0) + " " +
                                 Text(f, f.Of(inv, var_item_in_trunk)[0].Get()) + " " +
                                 Text(f, f.Of(inv, var_item_in_es)[0].Get());
         // Puts the extra space back as it was, so later cases in this world don't see it.
         f.Of(inv, var_extra_space_active)[0] = CValue(false);
         f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
         return out;
       },
       "1,0 true true"},
      {"a 1 x 1 onto a free glovebox slot becomes an entry; a plank (2 x 1) snaps back",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         // The glovebox starts empty, so the counts below come from this case's drops.
         f.Of(inv, var_gb_items) = CValue(0);
         Put(f, inv, "pebble", 0, 0);
         Put(f, inv, "plank", 2, 2);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         lift(f, a, CellX(f, 0), CellY(f, 0));
         // Slots are 17 pixels apart, so 17 + 2 lies two pixels into slot 1, and 34 + 2 below lies
         // in slot 2.
         release(f, a, Num(f, var_gb_x) + 17 + 2, Num(f, var_gb_y) + 2);
         // The held entry isn't removed: slot 0 becomes -1 and the count stays 2, so the plank
         // keeps its index 1. The glovebox has one entry, at column 1.
         std::string out = Text(f, f.Of(inv, var_item)[0].Get()) + " " + Field(f, var_items) + " " +
                           Field(f, var_gb_items) + " " + Text(f, f.Of(inv, var_gb_item_x)[0].Get());
         lift(f, a, CellX(f, 2), CellY(f, 2));
         release(f, a, Num(f, var_gb_x) + 34 + 2, Num(f, var_gb_y) + 2);
         return out + " " + At(f, 1) + " " + Field(f, var_gb_items);
       },
       "-1 2 1 1 2,2 1"},
      {"the outside area: a drop on a free pointer cell lands there",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 0, 0);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         lift(f, a, CellX(f, 0, 0), CellY(f, 0, 0));
         // Measured from the outside grid's corner, 5 and 4 cells of 16 pixels. The coordinates
         // are kept relative to the grid, and the trunk flag going false says which grid they
         // belong to.
         release(f, a, Num(f, var_outside_grid_x) + 5 * 16, Num(f, var_outside_grid_y) + 4 * 16);
         return At(f, 0) + " " + Text(f, f.Of(inv, var_item_in_trunk)[0].Get());
       },
       "5,4 false"},
      {"off every grid: a snap back",
       [&](const CScriptFrame& f, Answers& a) {
         const CValue inv = Inv(f);
         Put(f, inv, "pebble", 1, 1);
         f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
         lift(f, a, CellX(f, 1), CellY(f, 1));
         // A point on none of the grids. The trunk flag is checked with the cell, since (1, 1)
         // alone could also mean the outside area.
         release(f, a, 5, 265);
         return At(f, 0) + " " + Text(f, f.Of(inv, var_item_in_trunk)[0].Get());
       },
       "1,1 true"},
  });
}

TEST(InventoryStep, TopBlockTabsOutsideAreaAndPortrait) {
  RunCases({
      {"the ruffle: made once, refused while playing, in extra_space, with the view open, at x + 65",
       [](const CScriptFrame& f, Answers& a) {
         const double x = Num(f, var_player_seat_sprite_x), y = Num(f, var_player_seat_sprite_y);
         // The press stays on for the whole case, so each step is another try and every refusal
         // has to come from its own rule.
         a.lpressed = true;
         Pointer(x + 64, y + 1);
         Step(f);
         // A running total, as the log isn't cleared. The first step makes one effect and each
         // later "1" means that none was added.
         const auto made = [&] { return ScreenWorld_Calls(*g_screenWorld, "scr_create_gui_effect").size(); };
         std::string out = std::to_string(made());
         Step(f);
         out += std::to_string(made());
         // With the playing effect gone, the refusals that follow can only come from the position,
         // the mode or the open screen.
         f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_gui_effect")});
         Pointer(x + 65, y + 1);
         Step(f);
         out += std::to_string(made());
         Pointer(x + 1, y + 1);
         f.Of(Inv(f), var_mode) = CValue("extra_space");
         Step(f);
         out += std::to_string(made());
         f.Of(Inv(f), var_mode) = CValue("normal");
         Make(f, "obj_inventory_upgrade_screen");
         Step(f);
         return out + std::to_string(made());
       },
       "11111"},
      {"the outside area: its far edge is in the area but on no cell; a shop makes it unavailable",
       [](const CScriptFrame& f, Answers&) {
         // The area is 15 x 13 cells, so this is (240, 208) from its corner. That edge still
         // counts as inside but has no cell; one pixel back is the last cell, (14, 12).
         const double x = Num(f, var_outside_grid_x) + 15 * 16, y = Num(f, var_outside_grid_y) + 13 * 16;
         Pointer(x, y);
         Step(f);
         std::string out = Field(f, var_mouse_in_outside_grid) + " " + Field(f, var_ox_hovered);
         Pointer(x - 1, y - 1);
         Step(f);
         out += " " + Field(f, var_ox_hovered) + "," + Field(f, var_oy_hovered);
         return out;
       },
       "true -1 14,12"},
      {"the floating portrait: hovered at (11..12, 5..6), not (13, 5); accept opens the rider menu",
       [](const CScriptFrame& f, Answers& a) {
         a.gamepad = true;
         // The focus is put on the right half, so the cell written into the fields below is what
         // decides the hover.
         f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("right");
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_floating_portrait) = CValue(true);
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_id) = CValue(3);
         std::string out;
         for (const auto& [x, y] : std::vector<std::pair<int, int>>{{11, 5}, {12, 6}, {13, 5}}) {
           f.Of(Inv(f), var_gp_og_x) = CValue(x);
           f.Of(Inv(f), var_gp_og_y) = CValue(y);
           Step(f);
           out += Field(f, var_gp_floating_hh_hovered) + " ";
         }
         // Only x is set back: y is still 5 from the last pass of the loop, so the cursor is at
         // (11, 5) again, where the portrait is hovered.
         f.Of(Inv(f), var_gp_og_x) = CValue(11);
         a.verbs = {"accept"};
         Step(f);
         return out + Joined(ScreenWorld_Calls(*g_screenWorld, "scr_open_hh_menu"));
       },
       "true true false scr_open_hh_menu(3, -1, true)"},
      {"tabs: trunk at (0, 1) for car 0, (0, 0) for car 1; extra space at round(w / 2) (halves to even); upgrades ends "
       "the ruffle",
       [](const CScriptFrame& f, Answers& a) {
         Make(f, "obj_step_top_bar");
         // The choice stays set, so the second step picks the same tab again and only the change
         // of car makes the difference.
         a.tabs = {"trunk"};
         Step(f);
         std::string out = Field(f, var_gp_x) + "," + Field(f, var_gp_y);
         Global(var_CURRENT_CAR) = CValue(1);
         Step(f);
         out += " " + Field(f, var_gp_x) + "," + Field(f, var_gp_y);
         // Back to car 0 before the next tabs are checked.
         Global(var_CURRENT_CAR) = CValue(0);
         a.tabs = {"extra_space"};
         Step(f);
         // Rounding halves to even matters for an odd width: 9 / 2 = 4.5 becomes 4 and not 5.
         out += " " + Field(f, var_gp_x) + "," + Field(f, var_gp_y) + " " + Field(f, var_mode);
         // Gives the inventory a live effect to end. Afterwards no effect exists and the upgrade
         // screen does, which the "0 1" shows.
         f.Of(Inv(f), var_hair_russle) = Make(f, "obj_gui_effect");
         a.tabs = {"upgrades"};
         Step(f);
         out += " " + Field(f, var_mode) + " " + std::to_string(Game_InstanceExists(f, "obj_gui_effect")) + " " +
                std::to_string(Game_InstanceExists(f, "obj_inventory_upgrade_screen"));
         f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_top_close_buttons")});
         return out;
       },
       "0,1 0,0 4,4 extra_space upgrades 0 1"},
  });
}

TEST(InventoryStep, ClosingAsksBeforeAnythingIsLost) {
  // Clicks the close button for a single step and reports what was asked, whether the screen is
  // still open and which answer it waits for. The bar is made and removed inside, so a case can
  // close twice.
  const auto close = [](const CScriptFrame& f, Answers& a) {
    Make(f, "obj_step_top_bar");
    a.closeClicked = true;
    Step(f);
    a.closeClicked = false;
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_top_close_buttons")});
    // The logs of both kinds of prompt are joined, so a question of the other kind would show up
    // in the text.
    return Joined(ScreenWorld_Calls(*g_screenWorld, "scr_create_prompt")) +
           Joined(ScreenWorld_Calls(*g_screenWorld, "scr_create_prompt_empty")) + " | " + Field(f, var_active) + " " +
           Field(f, var_prompt_mode);
  };
  RunCases({
      {"a waiting rider and items outside: only the rider's question",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0, false);
         f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_exists) = CValue(true);
         // The first 48 characters hold the script's name, the title and the question, and leave
         // out the arguments after them. The pebble outside would have brought up the question
         // about lost items had it come first.
         return close(f, a).substr(0, 48);
       },
       "scr_create_prompt(Warning, Abandon hithchiker?, "},
      {"the guitar alone: its message, the screen stays; moved inside, it closes at once",
       [&](const CScriptFrame& f, Answers& a) {
         const int32_t g = Put(f, Inv(f), "songwriter_guitar", 0, 0, false);
         std::string out = close(f, a);
         // The same guitar, now in the trunk. The second close asks nothing and leaves the screen
         // closed.
         f.Of(Inv(f), var_item_in_trunk)[g] = CValue(true);
         // Without this the message of the first close would appear again in the second result.
         g_screenWorld->calls.clear();
         return out + " / " + close(f, a);
       },
       "scr_create_prompt_empty(Warning!, You can't throw away the Songwriter's Guitar, undefined) | true "
       "standby /  | false standby"},
      {"the letter wins over other items",
       [&](const CScriptFrame& f, Answers& a) {
         // The pebble has the lower slot, so the letter's message shows that the order of the
         // items doesn't decide.
         Put(f, Inv(f), "pebble", 0, 0, false);
         Put(f, Inv(f), "letter_festival", 2, 0, false);
         return close(f, a);
       },
       "scr_create_prompt_empty(Warning!, Don't throw this letter!, undefined) | true standby"},
      {"items outside: the question; no keeps everything",
       [&](const CScriptFrame& f, Answers& a) {
         Put(f, Inv(f), "pebble", 0, 0, false);
         // Set ahead of the click. The question comes up in the closing step and the extra step
         // below lets the answer be taken, after which the screen is open and the item still
         // there.
         a.choice = "no";
         // 72 characters reach through the question to the "100" after it; what follows is left
         // out.
         std::string out = close(f, a).substr(0, 72);
         Step(f);
         return out + " | " + Field(f, var_active) + " " + Field(f, var_items) + " " + Field(f, var_prompt_mode);
       },
       "scr_create_prompt(Warning, All items outside the trunk will be lost, 100 | true 1 standby"},
      {"a discarded quest item fails its quest first; the answer acts once",
       [](const CScriptFrame& f, Answers&) {
         const int32_t k = Put(f, Inv(f), "pebble", 0, 0);
         // Put gives every item quest -1, so the quest has to be set for the discard to have one
         // to fail.
         f.Of(Inv(f), var_item_quest)[k] = CValue(4);
         const CValue p = Make(f, "obj_step_prompt");
         f.Of(p, var_choice) = CValue("yes");
         f.Of(Inv(f), var_prompt) = p;
         f.Of(Inv(f), var_prompt_mode) = CValue("discard_item");
         f.Of(Inv(f), var_prompt_discard_item) = CValue(k);
         // More steps than one answer needs: if it were taken again, a second scr_quest_fail would
         // be in the log.
         Step(f, 3);
         return Joined(ScreenWorld_Calls(*g_screenWorld, "scr_quest_fail")) + " " +
                Text(f, f.Of(Inv(f), var_item)[k].Get());
       },
       "scr_quest_fail(4) -1"},
      {"close_sleep with yes: closes, then sleeps",
       [](const CScriptFrame& f, Answers&) {
         const CValue p = Make(f, "obj_step_prompt");
         f.Of(p, var_choice) = CValue("yes");
         f.Of(Inv(f), var_prompt) = p;
         f.Of(Inv(f), var_prompt_mode) = CValue("close_sleep");
         // The second step would repeat the sleep if the answer stayed active; the count of 1
         // shows that it doesn't.
         Step(f, 2);
         return Field(f, var_active) + " " +
                std::to_string(ScreenWorld_Calls(*g_screenWorld, "scr_sleep_in_car").size());
       },
       "false 1"},
  });
}

TEST(InventoryStep, GloveboxWithTheMouse) {
  // Replaces the glovebox's contents with the named items, one per column from 0 in row 0. Columns
  // go up by one whatever an item's width, so a wide one has to be alone or last. The taken cells
  // are worked out once all entries are in.
  const auto glovebox = [](const CScriptFrame& f, const std::vector<const char*>& devs) {
    const CValue inv = Inv(f);
    f.Of(inv, var_gb_items) = CValue(0);
    for (size_t k = 0; k < devs.size(); ++k) {
      const int32_t n = int32_t(k);
      f.Of(inv, var_gb_item)[n] = Id(f, devs[k]);
      f.Of(inv, var_gb_item_x)[n] = CValue(n);
      f.Of(inv, var_gb_item_y)[n] = CValue(0);
      f.Of(inv, var_gb_item_in_gb)[n] = CValue(true);
      f.Of(inv, var_gb_item_charges)[n] = CValue(1);
      f.Of(inv, var_gb_item_quest)[n] = CValue(-1);
    }
    f.Of(inv, var_gb_items) = CValue(int32_t(devs.size()));
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  };
  RunCases({
      {"pixels 397-399 are outside; a gap pixel is inside but on no cell",
       [&](const CScriptFrame& f, Answers&) {
         glovebox(f, {"gum"});
         std::string out;
         // 396 is the last of these inside, on slot 3. At 397 and 399 the area is left and the
         // slot keeps its old 3; 349 lies between two slots, so it is inside with slot -1.
         for (double x : {396.0, 397.0, 399.0, 349.0}) {
           Pointer(x, Num(f, var_gb_y) + 3);
           Step(f);
           out += Field(f, var_mouse_in_glovebox) + Field(f, var_gb_slot_hover_x) + " ";
         }
         return out;
       },
       "true3 false3 false3 true-1 "},
      {"a plank (2 cells) is hovered from both cells",
       [&](const CScriptFrame& f, Answers&) {
         glovebox(f, {"plank"});
         std::string out;
         // 17 pixels apart, so the same spot in slots 0, 1 and 2. The plank covers the first two
         // and the third finds nothing.
         for (double x : {335.0, 352.0, 369.0}) {
           Pointer(x, Num(f, var_gb_y) + 3);
           Step(f);
           out += Field(f, var_gb_item_hover) + " ";
         }
         return out;
       },
       "0 0 -1 "},
      {"two steps lift the first of three: it is the last held entry, two are left renumbered",
       [&](const CScriptFrame& f, Answers& a) {
         glovebox(f, {"gum", "duct_tape", "chocolate"});
         // The glovebox uses the same two-step lift as the trunk: the count is 1 after the first
         // step and the item is in the hand after the second.
         a.lclick = true;
         Pointer(335, Num(f, var_gb_y) + 3);
         Step(f);
         std::string out = Field(f, var_item_drag_t) + " ";
         Step(f);
         const CValue inv = Inv(f);
         // Turns ids back into names, so the expected text doesn't depend on the item table's
         // numbering.
         const auto dev = [&](const CValue& id) { return Text(f, f.Call(qxl_Script_scr_item_get_dev_name, {id})); };
         // The gum becomes held entry 0, as nothing else was held. The glovebox list closes up, so
         // the duct tape is now entry 0, but it keeps its column 1.
         return out + Field(f, var_holding_item) + " " + dev(f.Of(inv, var_item)[0].Get()) + " " +
                Field(f, var_gb_items) + " " + dev(f.Of(inv, var_gb_item)[0].Get()) + "@" +
                Text(f, f.Of(inv, var_gb_item_x)[0].Get()) + " " + Field(f, var_holding_item_from_glovebox);
       },
       "1 0 gum 2 duct_tape@1 0"},
      {"nothing lifts while the hand holds a shop item; a right click still opens the menu",
       [&](const CScriptFrame& f, Answers& a) {
         glovebox(f, {"gum"});
         f.Of(Inv(f), var_shop_holding_item) = CValue(true);
         a.lclick = true;
         a.rpressed = true;
         Pointer(335, Num(f, var_gb_y) + 3);
         // One step more than a lift takes, so the empty hand comes from the shop item and not
         // from too short a hold.
         Step(f, 3);
         return Field(f, var_holding_item) + " " + Field(f, var_rc_menu_active) + " " + Field(f, var_rc_menu_from_gb) +
                " " + Field(f, var_rc_menu_x);
       },
       "-1 true true 335"},
      {"no menu in the pickup step",
       [&](const CScriptFrame& f, Answers& a) {
         glovebox(f, {"gum"});
         // One step already counted, so the next step lifts. The right press comes in that same
         // step and opens no menu.
         f.Of(Inv(f), var_item_drag_t) = CValue(1);
         a.lclick = true;
         a.rpressed = true;
         Pointer(335, Num(f, var_gb_y) + 3);
         Step(f);
         return Field(f, var_holding_item) + " " + Field(f, var_rc_menu_active);
       },
       "0 false"},
  });
}

// The invariants of the inventory after a release; empty when they hold.
// Seeded random frames of the mouse, both buttons, Shift, R and the tabs over
// a car with 20 items, a shop that opens and closes and the close button's
// question answered at random. A sale kills the held entry as the shop does.
TEST(InventoryStep, RandomFramesKeepEveryItemInOnePlace) {
  ScreenWorld w;
  Answers answers;
  // Filled inside the hook and compared after the run; the loop stops as soon as it isn't empty,
  // so it holds the first thing that went wrong.
  std::string failure;
  int32_t releases = 0, sales = 0;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    // This object's Create is empty, so the mode and the counters are given values here.
    const CValue stats = Make(f, "obj_screen_stats");
    f.Of(stats, var_gp_status_mode) = CValue(false);
    for (int32_t k = 0; k < 80; ++k) f.Of(stats, var_counter)[k] = CValue(0);
    Fresh(f, answers);
    const CValue inv = Inv(f);
    Make(f, "obj_step_top_bar");
    const char* kinds[] = {"pebble", "gum", "plank", "crate", "chocolate", "house_key", "contraband", "pole"};
    // The first twelve go in the trunk, three to a row at columns 0, 3 and 6 on every second row;
    // the other eight go outside, four to a row. For example k = 7 is a pole at (3, 4) and k = 17
    // a gum at (3, 3) outside.
    for (int32_t k = 0; k < 20; ++k) {
      const bool outside = k >= 12;
      Put(f, inv, kinds[k % 8], outside ? (k - 12) % 4 * 3 : k % 3 * 3, outside ? (k - 12) / 4 * 3 : k / 3 * 2,
          !outside);
    }
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    // Start from a valid car: drop the entries the layout refused.
    for (int32_t k = 0; k < 20; ++k) {
      // Asks the inventory's own check whether the item fits where it was put, passing its own
      // slot along. Only trunk entries are dropped for a refusal.
      if (!grid_world::CallAs(f, inv, &qxl_Script_scr_inventory_check_empty,
                              {f.Of(inv, var_item_x)[k].Get(), f.Of(inv, var_item_y)[k].Get(),
                               f.Of(inv, var_item)[k].Get(), CValue(k)})
               .Bool() &&
          f.Of(inv, var_item_in_trunk)[k].Get().Bool()) {
        // -1 marks a dead entry. The slot stays, so the indexes of the others don't move.
        f.Of(inv, var_item)[k] = CValue(-1);
        f.Of(inv, var_item_in_trunk)[k] = CValue(false);
      }
    }
    // The dropped entries no longer take cells, so these are worked out again before the starting
    // state is checked.
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    // A start that is already broken keeps the loop from running and is reported as it is.
    failure = Broken(f);
    // A fixed seed, so a failure at a given frame comes back at that frame on the next run.
    uint32_t seed = 20261220;
    const auto next = [&](uint32_t range) {
      // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on. Its
      // low bits repeat quickly, so the result is taken from the bits above the lowest eight.
      // `range` must not be 0.
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % range;
    };
    CValue shop;
    bool down = false;
    // The number of live items there should be. A sale takes one off, closing takes off what lay
    // outside, and each reopening counts afresh.
    int32_t expected = LiveCount(f);
    for (int frame = 0; frame < 2000 && failure.empty(); ++frame) {
      // Closing is one of the random events, so the screen is opened again and the frames go on.
      if (!f.Of(inv, var_active).Bool()) {
        f.Call(qxl_Script_scr_inventory_open);
        expected = LiveCount(f);
      }
      // Half the moves go to a random item's first cell, so lifts happen often.
      Pointer(next(480), next(270));
      // Dead entries keep their slots, so the live ones are collected first; a pick among all
      // slots could aim at an item that is gone.
      std::vector<int32_t> live;
      for (int32_t k = 0; k < f.Of(inv, var_items).Int(); ++k) {
        if (f.Of(inv, var_item)[k].Get() != CValue(-1)) live.push_back(k);
      }
      if (next(2) == 0 && !live.empty()) {
        const int32_t pick = live[next(uint32_t(live.size()))];
        const bool inside = f.Of(inv, var_item_in_trunk)[pick].Get().Bool();
        // 8 pixels is the middle of a 16-pixel cell. The trunk and the outside area have their own
        // corners, so the item's flag chooses which one to measure from.
        Pointer((inside ? Num(f, var_inv_x) : Num(f, var_outside_grid_x)) +
                    f.Of(inv, var_item_x)[pick].Get().Real() * 16 + 8,
                (inside ? Num(f, var_inv_y) : Num(f, var_outside_grid_y)) +
                    f.Of(inv, var_item_y)[pick].Get().Real() * 16 + 8);
      }
      const bool wasDown = down;
      // The button changes in about one frame of three, so it is often down for the two steps a
      // lift needs and still let go regularly.
      down = next(3) != 0 ? down : !down;
      answers.lclick = down;
      // Press and release are worked out from the change since the last frame, so each lasts one
      // frame and they can't contradict the held state.
      answers.lpressed = down && !wasDown;
      answers.lreleased = !down && wasDown;
      answers.rpressed = next(40) == 0;
      answers.keys = next(10) == 0 ? std::set<int>{16} : std::set<int>{};
      answers.keysPressed = next(12) == 0 ? std::set<int>{82} : std::set<int>{};
      // Answers last from frame to frame, so a tab chosen once would be chosen again in each frame
      // without this.
      answers.tabs.clear();
      if (next(60) == 0) answers.tabs = {next(2) ? "trunk" : "extra_space"};
      answers.closeClicked = next(150) == 0;
      answers.choice = next(2) ? "yes" : "no";
      if (next(100) == 0) {
        if (Game_InstanceExists(f, "obj_shop")) {
          f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_shop")});
        } else {
          shop = screen_world::MakeShop(f, 4, 4, 300, 40);
        }
      }
      // An open menu stops hovering, so one right click would otherwise put an end to the lifts.
      f.Of(inv, var_rc_menu_active) = CValue(false);  // the menu is the gamepad side's
      const bool holding = f.Of(inv, var_holding_item).Get() != CValue(-1);
      // The calls are compared as a difference, because a frame that ends with the screen closed
      // skips the clearing at the bottom of the loop.
      const size_t soldBefore = ScreenWorld_Calls(w, "scr_sell_item").size();
      // Counted before the step, since closing removes these items during it. The item in the hand
      // is left out of the count.
      const int32_t outsideBefore = [&] {
        int32_t n = 0;
        for (int32_t k = 0; k < f.Of(inv, var_items).Int(); ++k) {
          n += f.Of(inv, var_item)[k].Get() != CValue(-1) && !f.Of(inv, var_item_in_trunk)[k].Get().Bool() &&
               k != f.Of(inv, var_holding_item).Get().Int();
        }
        return n;
      }();
      Step(f);
      // An answered question goes away, as the prompt does two steps after the answer.
      if (Game_InstanceExists(f, "obj_step_prompt") && Field(f, var_prompt_mode) == "standby") {
        f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_step_prompt")});
      }
      // The item was sold during this step, so one fewer is expected before the counts are
      // compared below.
      if (ScreenWorld_Calls(w, "scr_sell_item").size() > soldBefore) {
        ++sales;
        --expected;
      }
      if (!f.Of(inv, var_active).Bool()) {
        expected -= outsideBefore;  // closing leaves the outside area behind
        continue;
      }
      // The checks run when a full hand has become empty, because that is when an item has just
      // been put somewhere.
      if (holding && f.Of(inv, var_holding_item).Get() == CValue(-1)) {
        ++releases;
        failure = Broken(f);
        // A broken rule is reported before a wrong count. The count finds items that vanished or
        // doubled while every remaining one still looks right.
        if (failure.empty() && LiveCount(f) != expected) {
          failure = "count " + std::to_string(LiveCount(f)) + ", expected " + std::to_string(expected);
        }
        if (!failure.empty()) failure = "frame " + std::to_string(frame) + ": " + failure;
      }
      w.calls.clear();
    }
    f.Of(inv, var_active) = CValue(false);
  });
  EXPECT_EQ(failure, "");
  // Guards the test itself: if the random input hardly ever lifted and dropped anything, the
  // checks above would pass with nothing tested. Sales are only recorded, with no minimum.
  EXPECT_GT(releases, 20);
  RecordProperty("releases", releases);
  RecordProperty("sales", sales);
}

}  // namespace step_test
