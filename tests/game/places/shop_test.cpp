// The shop screen against the real car inventory (the packing grid's world,
// tests/game/inventory/grid_world.h): the instant purchase's price, refusal
// and shake, shoplifting by size, a stock item picked up and dropped into the
// trunk (bought, or refused and put back), the gamepad leaving the shop's
// first column, a home shop's silence and a garage shop that never closes.
// The shop's Step is run directly, a step at a time, inside the world's hook.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/inventory/grid_world.h"

namespace shop_test {

using grid_world::CallAs;
using grid_world::Id;
using grid_world::Inv;
using grid_world::Items;

QXL_BUILTIN(event_perform);

CVariableBinding money_global{"places_shop_test_money"};
CVariableBinding g_stat_check{"scr_stat_check"}, g_stat_change{"scr_stat_change"}, g_click{"scr_input_lclick_pressed"},
    g_held{"scr_input_lclick"}, g_pressed{"input_check_pressed"}, g_closed{"scr_top_close_button_right_clicked"},
    g_take_space{"scr_inventory_items_take_space"};

// Callees of the shop that this world leaves silent.
CVariableBinding g_silent[] = {CVariableBinding{"scr_inventory_sound_pickup"},
                               CVariableBinding{"scr_inventory_sound_pickdown"},
                               CVariableBinding{"scr_tooltip_show"},
                               CVariableBinding{"scr_tooltip_hide"},
                               CVariableBinding{"scr_dark_screen_right"},
                               CVariableBinding{"scr_trigger_item_buy"},
                               CVariableBinding{"scr_create_gui_effect"},
                               CVariableBinding{"scr_road_dest_back_to_normal"},
                               CVariableBinding{"scr_top_close_button_right_deactivate"},
                               CVariableBinding{"scr_sound_ambience_change_back_to_outside"},
                               CVariableBinding{"scr_inventory_close"},
                               CVariableBinding{"scr_item_get_name"},
                               CVariableBinding{"scr_item_get_desc"}};

struct Inputs {
  bool click = false, held = false, left = false;
  std::vector<std::string> changes;
};
Inputs* g_in = nullptr;

QXL_SCRIPT(shop_test_stat_check) { f.Return(Global(money_global).Get()); }
QXL_SCRIPT(shop_test_stat_change) {
  if (std::string(f.Arg(0).Text() ? f.Arg(0).Text() : "") == "money") {
    Global(money_global) = CValue(Global(money_global).Get().Real() + f.Arg(1).Real());
    if (g_in) g_in->changes.push_back(grid_world::Text(f, f.Arg(1)));
  }
}
QXL_SCRIPT(shop_test_click) { f.Return(CValue(g_in && g_in->click)); }
QXL_SCRIPT(shop_test_held) { f.Return(CValue(g_in && g_in->held)); }
QXL_SCRIPT(shop_test_pressed) {
  f.Return(CValue(g_in && g_in->left && f.Arg(0).Text() && std::string(f.Arg(0).Text()) == "left"));
}
QXL_SCRIPT(shop_test_no) { f.Return(CValue(false)); }

std::string T(const CScriptFrame& f, const CValue& v) { return grid_world::Text(f, v); }

// One Step event of the shop (event type 3, number 0), with the car inventory open.
void RunStep(const CScriptFrame& f, const CValue& shop) {
  QXL_WITH(s, f, shop) { s.Call(fn_event_perform, {CValue(3), CValue(0)}); }
}
void Step(const CScriptFrame& f, const CValue& shop) {
  Var(Inv(f), pl_active) = CValue(true);
  RunStep(f, shop);
}

// A fresh shop of `type` stocking gum (1 x 1) at (0, 0) and a plank (2 x 1) at (2, 0), both at table price 3.
CValue Shop(const CScriptFrame& f, const char* type) {
  const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  Var(shop, pl_shop_type) = CValue(type);
  for (const char* dev : {"gum", "plank"}) Var(Items(f), pl_item_price)[Id(f, dev).Int()] = CValue(3);
  grid_world::Put(f, shop, "gum", 0, 0);
  grid_world::Put(f, shop, "plank", 2, 0);
  f.CallMethod(Global(g_take_space), {shop});
  Var(shop, pl_active) = CValue(true);
  return shop;
}

double Money() { return Global(money_global).Get().Real(); }
void SetMoney(double m) { Global(money_global) = CValue(m); }
std::string Stock(const CScriptFrame& f, const CValue& shop) {
  std::string s = T(f, Var(shop, pl_items).Get());
  return s;
}

TEST(Shop, BuysRefusesShakesAndCloses) {
  Inputs in;
  g_in = &in;
  GridWorld w;
  std::map<std::string, std::string> got;
  w.run = [&](const CScriptFrame& f) {
    Global(g_stat_check) = CValue::Method(&qxl_Script_shop_test_stat_check, nullptr);
    Global(g_stat_change) = CValue::Method(&qxl_Script_shop_test_stat_change, nullptr);
    Global(g_click) = CValue::Method(&qxl_Script_shop_test_click, nullptr);
    Global(g_held) = CValue::Method(&qxl_Script_shop_test_held, nullptr);
    Global(g_pressed) = CValue::Method(&qxl_Script_shop_test_pressed, nullptr);
    Global(g_closed) = CValue::Method(&qxl_Script_shop_test_no, nullptr);
    for (const CVariableBinding& name : g_silent) Global(name) = CValue::Method(&qxl_Script_shop_test_no, nullptr);
    grid_world::ClearHeld(f);
    const CValue inv = Inv(f);
    // Money equal to the price (3 x 1.25) buys the plank; one less refuses the gum with 415.
    CValue shop = Shop(f, "market");
    SetMoney(3.75);
    w.calls.clear();
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(1)});
    got["exact"] = T(f, CValue(Money())) + " car " + T(f, Var(inv, pl_items).Get()) + " stock " + Stock(f, shop) + " " +
                   ::testing::PrintToString(in.changes) + " " +
                   ::testing::PrintToString(GridWorld_Calls(w, "scr_sfx_play"));
    SetMoney(2.75);
    w.calls.clear();
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(0)});
    got["short"] = T(f, CValue(Money())) + " stock " + Stock(f, shop) + " " +
                   ::testing::PrintToString(GridWorld_Calls(w, "scr_sfx_play"));
    // No room (an extra space of no cells is the target): the gum shakes and settles in 8 steps.
    Var(inv, pl_mode) = CValue("extra_space");
    SetMoney(10);
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(0)});
    std::string shake = T(f, Var(shop, pl_item_shake_x)[0].Get());
    for (int k = 0; k < 8; ++k) {
      Step(f, shop);
      shake += " " + T(f, Var(shop, pl_item_shake_x)[0].Get());
    }
    got["shake"] = shake + " money " + T(f, CValue(Money()));
    Var(inv, pl_mode) = CValue("shop");
    f.Call(fn_instance_destroy, {shop});
    grid_world::ClearHeld(f);
    // Shoplifting: the gum goes for nothing and ends it; the plank cannot be picked up but buys at full price.
    shop = Shop(f, "market");
    Var(shop, pl_shoplifting) = CValue(true);
    SetMoney(0);
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(0)});
    got["lift small"] = T(f, CValue(Money())) + " " + T(f, Var(shop, pl_shoplifting).Get()) + " " +
                        T(f, Var(shop, pl_shoplifted).Get()) + " car " + T(f, Var(inv, pl_items).Get());
    Var(shop, pl_shoplifting) = CValue(true);
    // Stock is now the plank alone, at (2, 0): a press over it picks nothing up.
    Global(pl_MX) = CValue(259 + 2 * 16 + 4);
    Global(pl_MY) = CValue(41 + 4);
    in.click = in.held = true;
    Step(f, shop);
    got["lift large press"] = T(f, Var(shop, pl_holding_item).Get());
    in.click = in.held = false;
    SetMoney(5);
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(0)});
    got["lift large"] = T(f, CValue(Money())) + " " + T(f, Var(shop, pl_shoplifting).Get());
    f.Call(fn_instance_destroy, {shop});
    grid_world::ClearHeld(f);
    // Picked up and dropped on the trunk's first free cell (0, 1): bought; dropped without the money: put back.
    shop = Shop(f, "market");
    Global(pl_MX) = CValue(259);
    Global(pl_MY) = CValue(41);
    in.click = in.held = true;
    Step(f, shop);
    got["picked"] = T(f, Var(shop, pl_holding_item).Get()) + " " + T(f, Var(inv, pl_shop_holding_item).Get());
    in.click = false;
    SetMoney(2);
    Global(pl_MX) = CValue(Var(inv, pl_inv_x).Get().Real() + 1);
    Global(pl_MY) = CValue(Var(inv, pl_inv_y).Get().Real() + 17);
    in.held = false;
    w.calls.clear();
    Step(f, shop);
    got["refused drop"] = T(f, Var(shop, pl_holding_item).Get()) + " stock " + Stock(f, shop) + " rotated " +
                          T(f, Var(shop, pl_item_rotated)[0].Get()) + " " +
                          ::testing::PrintToString(GridWorld_Calls(w, "scr_sfx_play"));
    Global(pl_MX) = CValue(259);
    Global(pl_MY) = CValue(41);
    in.click = in.held = true;
    Step(f, shop);
    in.click = in.held = false;
    SetMoney(10);
    Global(pl_MX) = CValue(Var(inv, pl_inv_x).Get().Real() + 1);
    Global(pl_MY) = CValue(Var(inv, pl_inv_y).Get().Real() + 17);
    Step(f, shop);
    got["dropped"] = T(f, CValue(Money())) + " car " + T(f, Var(inv, pl_items).Get()) + " at " +
                     T(f, Var(inv, pl_item_x)[0].Get()) + "," + T(f, Var(inv, pl_item_y)[0].Get()) + " stock " +
                     Stock(f, shop);
    // The gamepad leaving column 0 hands the focus to the car's last column, same row.
    w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(true); };
    Var(Game_ObjectIndex(f, "obj_input_controller"), pl_gamepad_screen_focus) = CValue("right");
    Var(shop, pl_gp_x) = CValue(0);
    Var(shop, pl_gp_y) = CValue(4);
    in.left = true;
    Step(f, shop);
    in.left = false;
    got["gamepad"] = T(f, Var(Game_ObjectIndex(f, "obj_input_controller"), pl_gamepad_screen_focus).Get()) + " car " +
                     T(f, Var(inv, pl_gp_x).Get()) + "," + T(f, Var(inv, pl_gp_y).Get()) + " shop " +
                     T(f, Var(shop, pl_gp_x).Get());
    w.answers.erase("input_player_using_gamepad");
    f.Call(fn_instance_destroy, {shop});
    // A home shop buys without a sound; a garage shop stays open with the inventory closed.
    shop = Shop(f, "home");
    SetMoney(10);
    w.calls.clear();
    CallAs(f, shop, qxl_Script_scr_shop_insta_buy, {CValue(0)});
    got["home"] = ::testing::PrintToString(GridWorld_Calls(w, "scr_sfx_play"));
    f.Call(fn_instance_destroy, {shop});
    shop = Shop(f, "garage");
    Var(inv, pl_active) = CValue(false);
    RunStep(f, shop);
    got["garage"] = T(f, Var(shop, pl_active).Get());
  };
  ASSERT_EQ(GridWorld_Run(w), "");
  g_in = nullptr;
  const std::map<std::string, std::string> want = {
      {"exact", "0 car 1 stock 1 { \"-3.75\" } { \"scr_sfx_play(414, false)\" }"},
      {"short", "2.75 stock 1 { \"scr_sfx_play(415, false)\" }"},
      {"shake", "2 1.75 1.50 1.25 1 0.75 0.50 0.25 0 money 10"},
      {"lift small", "0 false true car 1"},
      {"lift large press", "-1"},
      {"lift large", "1.25 false"},
      {"picked", "0 true"},
      {"refused drop", "-1 stock 2 rotated false { \"scr_sfx_play(415, false)\" }"},
      {"dropped", "6.25 car 1 at 0,1 stock 1"},
      {"gamepad", "left car 8,4 shop 0"},
      {"home", "{}"},
      {"garage", "true"},
  };
  EXPECT_EQ(got, want);
}

}  // namespace shop_test
