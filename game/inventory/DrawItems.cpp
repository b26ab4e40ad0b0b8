// Drawing the held items of the car and of every open shop: the resting
// items at their cells (the extra space, the outside area and the upgrade
// view each showing their own), a shoplifting shop's covers and the drag
// overlays, the glovebox, then the dragged items at the pointer or the
// gamepad cursor; and, in a later layer, the resting items' threat patterns.
// Invariants: nothing is written; the dragged slot and slots of -1 are never
// drawn at rest; an inactive owner draws nothing; the walk is the inventory,
// then the shops in instance order.
#include <vector>

#include "game/inventory/ScreenNames.h"

namespace draw_items {

using namespace inventory_screen;

// The grid owners in walk order, resolved; inactive ones are left out.
std::vector<CValue> Owners(const CScriptFrame& f) {
  const CValue inv = grid_kit::InventoryObject(f), shop = Game_ObjectIndex(f, "obj_shop");
  const int32_t invs = inv.Real() >= 0 ? f.Call(fn_instance_number, {inv}).Int() : 0;
  const int32_t shops = shop.Real() >= 0 ? f.Call(fn_instance_number, {shop}).Int() : 0;
  std::vector<CValue> out;
  // One counter walks both kinds. Past the last inventory instance_find gives -4 and the shop
  // lookup takes over with i - 1: with one inventory and two shops, i = 0 is the car, 1 is shop 0
  // and 2 is shop 1. The offset relies on exactly one inventory; both scripts return early when
  // there is none.
  for (int32_t i = 0; i < invs + shops; ++i) {
    CValue owner = inv.Real() >= 0 ? f.Call(fn_instance_find, {inv, CValue(i)}) : CValue(-4);
    if (owner == -4.0 && shop.Real() >= 0) owner = f.Call(fn_instance_find, {shop, CValue(i - 1)});
    if (owner == -4.0) continue;
    const CValue o = grid_kit::Resolve(f, owner);
    if (Var(o, var_active).Bool()) out.push_back(o);
  }
  return out;
}

// The outside flag is kept apart from visible because the upgrade view in Resting selects by it
// alone.
struct Place {
  double x = 0, y = 0;
  bool outside = false, visible = true;
};

// Where slot j of an owner rests and whether this mode shows it.
Place RestingPlace(const CScriptFrame& f, const CValue& o, bool car, int32_t j, bool hhMenu) {
  const double g = Var(o, var_grid_size).Real();
  const double ix = Var(o, var_item_x)[j].Real(), iy = Var(o, var_item_y)[j].Real();
  Place p;
  p.x = Var(o, var_inv_x).Real() + ix * g;
  p.y = Var(o, var_inv_y).Real() + iy * g;
  const bool inTrunk = Var(o, var_item_in_trunk)[j].Bool();
  // The same item coordinates are read as cells of another grid here: ix 2 with a cell size of 16
  // is 32 pixels from the outside grid's origin instead of the trunk's. A shop's item keeps its
  // shop position whatever its in-trunk flag says.
  if (!inTrunk && car) {
    p.outside = true;
    p.x = Var(o, var_outside_grid_x).Real() + ix * g;
    p.y = Var(o, var_outside_grid_y).Real() + iy * g;
  }
  if (car) {
    const bool inEs = Var(o, var_item_in_es)[j].Bool();
    // The extra-space view hides trunk items, moves extra-space items to that grid's origin and
    // leaves outside items where they were. In other modes only the extra-space items are hidden,
    // since their coordinates do not refer to the trunk grid.
    if (grid_kit::IsText(Var(o, var_mode).Get(), "extra_space")) {
      p.visible = false;
      if (inEs) {
        p.x = Var(o, var_es_x).Real() + ix * g;
        p.y = Var(o, var_es_y).Real() + iy * g;
        p.visible = true;
      } else if (!inTrunk) {
        p.visible = true;
      }
    } else {
      p.visible = !inEs;
    }
  }
  if (p.outside && hhMenu) p.visible = false;
  (void)f;
  return p;
}

// A drag left without an item (another screen's state) reads no table row.
bool NoSale(const CScriptFrame& f, const CValue& held, const CValue& shop) {
  // A home shop refuses everything, so it is tested before the held item, even when that is -1.
  if (grid_kit::IsText(Var(shop, var_shop_type).Get(), "home")) return true;
  if (held == -1.0) return false;
  return grid_kit::IsText(f.Call(qxl_Script_scr_item_get_type, {held}), "key") ||
         f.Call(qxl_Script_scr_item_got_tag, {held, "key"}).Bool() ||
         f.Call(qxl_Script_scr_item_got_tag, {held, "illegal"}).Bool();
}

void Resting(const CScriptFrame& f, const CValue& inv, const CValue& o, bool hhMenu, bool upgrades) {
  const bool car = grid_kit::IsInventory(f, o);
  const CValue context(car ? "trunk" : "shop");
  const CValue holding = Var(o, var_holding_item).Get();
  const double g = Var(o, var_grid_size).Real();
  const int32_t n = Var(o, var_items).Int();
  for (int32_t j = 0; j < n; ++j) {
    const CValue item = Var(o, var_item)[j].Get();
    // The held slot is left to DraggedItem; without this test it would appear twice, at its cell
    // and at the cursor.
    if (item == -1.0 || holding == CValue(j)) continue;
    Place p = RestingPlace(f, o, car, j, hhMenu);
    // This overrides what RestingPlace decided, including its hiding of outside items behind the
    // hh menu. Shop items are never outside, so none of them show in the upgrade view.
    if (upgrades) p.visible = p.outside;
    if (!p.visible) continue;
    f.Call(qxl_Script_scr_draw_item, {CValue(p.x), CValue(p.y), item, context, CValue(j), o});
    if (car || !Var(o, isv_shoplifting).Bool()) continue;
    const int32_t w = f.Call(qxl_Script_scr_item_get_w, {item}).Int();
    const int32_t h = f.Call(qxl_Script_scr_item_get_h, {item}).Int();
    // Items larger than one cell get a cover of their full table size, in the same 0.85 black that
    // the cells of a shoplifting shop get.
    if (w == 1 && h == 1) continue;
    f.Call(fn_draw_set_alpha, {CValue(0.85)});
    f.Call(fn_draw_set_colour, {CValue(0)});
    f.Call(fn_draw_rectangle, {CValue(p.x), CValue(p.y), CValue(p.x + w * g), CValue(p.y + h * g), CValue(false)});
    // The draw alpha is shared state; left at 0.85 it would carry over into later drawing.
    f.Call(fn_draw_set_alpha, {CValue(1)});
  }
  const CValue dragged = Var(inv, var_holding_item).Get();
  if (car || dragged == -1.0) return;
  // The overlay concerns the car's dragged item, not the shop's own. An index outside the car's
  // list becomes -1, which NoSale answers without a table lookup.
  const bool known = dragged.Real() >= 0 && dragged.Int() < Var(inv, var_items).Int();
  const CValue held = known ? Var(inv, var_item)[dragged.Int()].Get() : CValue(-1);
  const int32_t sprite = NoSale(f, held, o) ? kNoSaleOverlaySprite : kSellOverlaySprite;
  f.Call(fn_draw_sprite,
         {CValue(sprite), Var(inv, var_sell_overlay_ii).Get(), Var(o, var_inv_x).Get(), Var(o, var_inv_y).Get()});
}

void DraggedItem(const CScriptFrame& f, const CValue& inv, const CValue& o, bool gamepad, bool leftFocus,
                 bool outsideFocus) {
  const CValue holding = Var(o, var_holding_item).Get();
  // The index is checked against the list before any read, so a negative or outdated one draws
  // nothing.
  if (holding.Real() < 0 || holding.Int() >= Var(o, var_items).Int()) return;
  const CValue item = Var(o, var_item)[holding.Int()].Get();
  if (item == -1.0) return;
  double x = Global(var_MX).Real() + Var(inv, var_holding_item_offset_x).Real();
  double y = Global(var_MY).Real() + Var(inv, var_holding_item_offset_y).Real() - 2;
  // With a gamepad each matching case below overwrites x and y, so the order is a priority: trunk
  // cell, extra space, outside area, glovebox, then the garage marker. Moving a block changes
  // which one wins.
  if (gamepad) {
    const double g = Var(inv, var_grid_size).Real();
    auto at = [&](const CVariableBinding& ox, const CVariableBinding& oy, const CVariableBinding& cx,
                  const CVariableBinding& cy, double lift) {
      x = Var(inv, ox).Real() + Var(inv, cx).Real() * g;
      y = Var(inv, oy).Real() + Var(inv, cy).Real() * g - lift;
    };
    at(var_inv_x, var_inv_y, var_gp_x, var_gp_y, 2);
    if (grid_kit::IsText(Var(o, var_mode).Get(), "extra_space")) at(var_es_x, var_es_y, var_gp_x, var_gp_y, 2);
    if (outsideFocus) at(var_outside_grid_x, var_outside_grid_y, var_gp_og_x, var_gp_og_y, 2);
    if (Var(inv, var_gp_glovebox).Bool()) {
      // The glovebox cursor is only a column, so the item is placed at the top of the box and
      // without the 2 pixel lift.
      x = Var(inv, var_gb_x).Real() + Var(inv, var_gp_gb_hover).Real() * g;
      y = Var(inv, var_gb_y).Real();
    }
    if (Game_InstanceExists(f, "obj_garage_ui") && !leftFocus &&
        grid_kit::IsText(FieldOf(f, "obj_garage_ui", var_mode), "customize")) {
      x = FieldOf(f, "obj_garage_ui", var_marker_x1).Real();
      y = FieldOf(f, "obj_garage_ui", var_marker_y1).Real() - 16;
    }
  }
  // The context decides where scr_draw_item reads the turning and shake from: the inventory for
  // "trunk", the passed owner for "shop". The index must therefore belong to the same owner.
  const CValue context(grid_kit::IsInventory(f, o) ? "trunk" : "shop");
  f.Call(qxl_Script_scr_draw_item, {CValue(x), CValue(y), item, context, holding, o});
}

}  // namespace draw_items

QXL_SCRIPT(scr_draw_items) {
  using namespace draw_items;
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool();
  const bool leftFocus =
      grid_kit::IsText(FieldOf(f, "obj_input_controller", var_gamepad_screen_focus), "left");
  const bool outsideFocus = !leftFocus && !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool();
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  const std::vector<CValue> owners = Owners(f);
  const bool hhMenu = Game_InstanceExists(f, "obj_hh_menu");
  const bool upgrades = grid_kit::IsText(Var(inv, var_mode).Get(), "upgrades");
  // All owners finish their resting items before any dragged one is drawn; a single loop would let
  // a later shop's items cover what is dragged from the car. The glovebox comes between, above the
  // resting items and below the dragged ones.
  for (const CValue& o : owners) Resting(f, inv, o, hhMenu, upgrades);
  Game_CallByName(f, iscall_scr_draw_glovebox_items, {Var(inv, var_gb_x).Get(), Var(inv, var_gb_y).Get()});
  for (const CValue& o : owners) DraggedItem(f, inv, o, gamepad, leftFocus, outsideFocus);
}

QXL_SCRIPT(scr_draw_items_only_patterns) {
  using namespace draw_items;
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  const bool hhMenu = Game_InstanceExists(f, "obj_hh_menu");
  const bool upgrades = grid_kit::IsText(Var(inv, var_mode).Get(), "upgrades");
  for (const CValue& o : Owners(f)) {
    const bool car = grid_kit::IsInventory(f, o);
    // In the upgrade view the car shows no patterns at all, not even for the outside items that
    // Resting still draws.
    if (car && upgrades) continue;
    const CValue holding = Var(o, var_holding_item).Get();
    const int32_t n = Var(o, var_items).Int();
    for (int32_t j = 0; j < n; ++j) {
      const CValue item = Var(o, var_item)[j].Get();
      if (item == -1.0 || holding == CValue(j)) continue;
      // Sharing RestingPlace with the item pass keeps each pattern on its item; a change to the
      // placement rules reaches both layers.
      const Place p = RestingPlace(f, o, car, j, hhMenu);
      if (!p.visible) continue;
      const CValue pattern = f.Call(qxl_Script_scr_item_get_pattern, {item});
      if (grid_kit::IsText(pattern, "none")) continue;
      // The offsets of 8 and 12 match those in scr_draw_item, so the pattern it draws for a
      // hovered item without shake falls on the same spot.
      Game_CallByName(f, iscall_scr_draw_threat_pattern, {CValue(p.x + 8), CValue(p.y + 12), pattern});
    }
  }
}

GRID_BIND_SCRIPTS(scr_draw_items, scr_draw_items_only_patterns)
