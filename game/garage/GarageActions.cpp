// The garage's global actions: closing the screen, an upgrade taken off the
// car becoming an inventory entry (in the hand or at the pointer), the job
// lines the budget repair leaves undone, and the old garage's price list.
// Invariants: closing with no garage open changes nothing; the budget lines
// are distinct indexes of the shown lines (never more asked than there are);
// the old prices are not rounded, the small amount is, halves to even.
#include <algorithm>

#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

namespace garage_actions {

using garage_kit::Num;
using garage_kit::Obj;

}  // namespace garage_actions

QXL_SCRIPT(scr_garage_close) {
  using namespace garage_actions;
  if (!garage_kit::Exists(f, "obj_garage_ui")) return;
  QXL_WITH(w, f, Obj(f, "obj_garage_ui")) {
    if (garage_kit::Exists(f, "obj_road_controller")) {
      f.Of(Obj(f, "obj_road_controller"), grv_dest_mode) = CValue("normal");
    }
    const CValue shop = w.Self(grv_shop).Get();
    if (garage_kit::IsNumber(shop) && f.Call(fn_instance_exists, {shop}).Bool()) f.Of(shop, grv_active) = CValue(false);
    garage_kit::CallAs(w, grc_scr_sound_ambience_change_back_to_outside);
    w.Call(fn_instance_destroy);
    garage_kit::CallAs(w, grc_scr_top_close_button_right_deactivate);
  }
}

QXL_SCRIPT(scr_garage_unequip_upgrade) {
  using namespace garage_actions;
  const CValue item = f.Arg(0);
  const double ox = Num(f.Arg(1)), oy = Num(f.Arg(2));
  const bool hold = f.argc < 4 || f.Arg(3).IsUndefined() || garage_kit::Yes(f.Arg(3));
  const CValue inv = Obj(f, "obj_inventory");
  const int32_t i = int32_t(Num(f.Of(inv, grv_items).Get()));
  f.Of(inv, grv_item)[i] = item;
  f.Of(inv, grv_item_x)[i] = CValue(Num(Global(var_MX).Get()) + ox);
  f.Of(inv, grv_item_y)[i] = CValue(Num(Global(var_MY).Get()) + oy);
  f.Of(inv, grv_item_charges)[i] = f.Of(Obj(f, "obj_item_list"), grv_item_charges)[item.Int()].Get();
  f.Of(inv, grv_item_in_trunk)[i] = CValue(false);
  f.Of(inv, grv_item_in_es)[i] = CValue(false);
  f.Of(inv, grv_item_rotated)[i] = CValue(false);
  f.Of(inv, grv_item_shake_x)[i] = CValue(0);
  f.Of(inv, grv_item_shake_y)[i] = CValue(0);
  f.Of(inv, grv_item_quest)[i] = CValue(-1);
  if (hold) {
    f.Of(inv, grv_holding_item) = CValue(i);
    f.Of(inv, grv_holding_item_offset_x) = CValue(ox);
    f.Of(inv, grv_holding_item_offset_y) = CValue(oy);
  }
  f.Of(inv, grv_items) = CValue(i + 1);
}

// Redraws until no earlier entry matches; asking for more lines than there
// are would never end, so the count is held to the lines there are.
QXL_SCRIPT(scr_repair_set_budget_texts) {
  using garage_kit::Num;
  const int32_t lines = int32_t(Num(f.Self(grv_repair_texts_max).Get()));
  const int32_t remove = std::min(int32_t(Num(f.Self(grv_repair_budget_texts_remove).Get())), lines);
  for (int32_t i = 0; i < remove; ++i) {
    f.Self(grv_repair_budget_text)[i] = f.Call(fn_irandom, {CValue(lines - 1)});
    for (bool again = i > 0; again;) {
      again = false;
      for (int32_t j = i - 1; j >= 0; --j) {
        if (f.Self(grv_repair_budget_text)[i].Get() == f.Self(grv_repair_budget_text)[j].Get()) again = true;
      }
      if (again) f.Self(grv_repair_budget_text)[i] = f.Call(fn_irandom, {CValue(lines - 1)});
    }
  }
}

QXL_SCRIPT(scr_garage_calc_repair_cost) {
  using namespace garage_actions;
  const double max = Num(f.Of(garage_kit::Stats(f), grv_car_health_max).Get());
  const double missing = max - Num(garage_kit::Call(f, grc_scr_stat_check, {CValue("carhealth")}));
  double full = missing * Num(f.Self(grv_rep_cost_per_ch).Get());
  double small = full * 0.55;
  const double amountFull = missing;
  const double amountSmall = garage_kit::RoundEven(amountFull * 0.5);
  if (garage_kit::Yes(garage_kit::Call(f, grc_scr_hh_got_perk, {CValue("cheap_repair")}))) {
    full *= 0.5;
    small *= 0.5;
  }
  f.Self(grv_rep_cost_full) = CValue(full);
  f.Self(grv_rep_cost_small) = CValue(small);
  f.Self(grv_rep_amount_full) = CValue(amountFull);
  f.Self(grv_rep_amount_small) = CValue(amountSmall);
}

GRG_BIND(scr_garage_close)
GRG_BIND(scr_garage_unequip_upgrade)
GRG_BIND(scr_repair_set_budget_texts)
GRG_BIND(scr_garage_calc_repair_cost)
