// A shop's record: its kind, buy factor, shoplifted flag and stock by dev
// name at its cells. The stock comes back with full charges, unrotated and
// without quest ties; the sell factor is the new shop's own.
// Invariant: a stock item the item table no longer holds is left out (said
// on the console), so no item of the stock is ever -1.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

QXL_SCRIPT(scr_save_shop) {
  using namespace restore_kit;
  const CValue shop = f.Arg(0);
  const int n = Whole(f.Arg(1), 0);
  if (!Live(f, shop)) return;
  QXL_WITH(w, f, shop) {
    const char* s = "dest";
    save_kit::Real(f, s, Key("shop_items_", n), w.Self(rs_items));
    save_kit::Text(f, s, Key("shop_type_", n), w.Self(rs_shop_type));
    save_kit::Real(f, s, Key("shop_buy_multiplier_", n), w.Self(rs_buy_multiplier));
    save_kit::Real(f, s, Key("shop_shoplifted_", n), w.Self(rs_shoplifted));
    for (int i = 0; i < Num(w.Self(rs_items), 0); ++i) {
      save_kit::Text(f, s, Key("shop_item_", n, i),
                     Call(f, rscall_scr_item_get_dev_name, {At(w.Self(rs_item).Get(), i)}));
      save_kit::Real(f, s, Key("shop_item_x_", n, i), At(w.Self(rs_item_x).Get(), i));
      save_kit::Real(f, s, Key("shop_item_y_", n, i), At(w.Self(rs_item_y).Get(), i));
    }
  }
}

QXL_SCRIPT(scr_load_shop) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), 0);
  const CValue shop = Make(f, "obj_shop");
  const char* s = "dest";
  QXL_WITH(w, f, Live(f, shop) ? shop : CValue(kNoone)) {
    const int saved = N(f, s, Key("shop_items_", n), 0);
    w.Self(rs_shop_type) = T(f, s, Key("shop_type_", n), "bar");
    w.Self(rs_buy_multiplier) = CValue(R(f, s, Key("shop_buy_multiplier_", n), 0.5));
    w.Self(rs_shoplifted) = CValue(R(f, s, Key("shop_shoplifted_", n), 0));
    const CValue charges = FirstField(f, "obj_item_list", rs_item_charges);
    int k = 0;
    for (int i = 0; i < saved; ++i) {
      const CValue name = T(f, s, Key("shop_item_", n, i), "apple");
      const int id = Whole(Call(f, rscall_scr_item_get_id, {name}), -1);
      if (id < 0) {
        Say(f, "shop " + std::to_string(n) + " stock item " + std::to_string(i) + " left out: no item \"" +
                   Str(f, name) + "\"");
        continue;
      }
      w.Self(rs_item)[k] = CValue(id);
      w.Self(rs_item_x)[k] = CValue(R(f, s, Key("shop_item_x_", n, i), 0));
      w.Self(rs_item_y)[k] = CValue(R(f, s, Key("shop_item_y_", n, i), 0));
      w.Self(rs_item_charges)[k] = At(charges, id);
      w.Self(rs_item_quest)[k] = CValue(-1);
      w.Self(rs_item_rotated)[k] = CValue(false);
      w.Self(rs_item_in_trunk)[k] = CValue(true);
      w.Self(rs_item_in_es)[k] = CValue(false);
      w.Self(rs_item_shake_x)[k] = CValue(0);
      w.Self(rs_item_shake_y)[k] = CValue(0);
      ++k;
    }
    w.Self(rs_items) = CValue(k);
  }
  if (Live(f, shop)) {
    Call(f, rscall_scr_inventory_items_take_space, {shop});
    Call(f, rscall_scr_shop_set_bg, {shop});
  }
  f.Return(shop);
}

RESTORE_BIND_SCRIPT(scr_save_shop)
RESTORE_BIND_SCRIPT(scr_load_shop)
