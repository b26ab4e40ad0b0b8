// The hooks of items, books and ailments: a purchase (saver and spender
// stacks), an item used up, an item sold (the camera's filter, the thrift
// tree), a book read (student, bookworm) and an ailment pushed out (moody).
// Invariants: a stack is cured on the purchase that empties it; the push-out
// that earns "moody" gives no energy yet; an item of -1 does nothing.
#include "game/events/TriggerKit.h"

namespace trigger_items {

using namespace trig_kit;

// One purchase off the ailment's stacks; cured when they run out.
void Stacks(const CScriptFrame& f, const char* ailment, const CVariableBinding& stacks, double energy) {
  if (!Ailment(f, ailment)) return;
  Stat(f, "energy", energy);
  const CValue stats = First(f, "obj_stats_controller");
  if (!Exists(f, "obj_stats_controller")) return;
  f.Of(stats, stacks) = CValue(R(Get(f, stats, stacks)) - 1);
  if (R(Get(f, stats, stacks)) <= 0) CureAilment(f, ailment);
}

}  // namespace trigger_items

QXL_SCRIPT(scr_trigger_item_buy) {
  using namespace trigger_items;
  Stacks(f, "saver", tgv_saver_stacks, -1);
  Stacks(f, "spender", tgv_spender_stacks, 1);
}

QXL_SCRIPT(scr_trigger_item_fully_consumed) {
  using namespace trigger_items;
  const CValue item = f.argc > 0 ? f.Arg(0) : CValue(-1);
  if (NoId(item)) return;
  if (Ask(f, tgc_scr_item_got_tag, {item, CValue("finish_satisfied")})) AddAilment(f, "satisfied");
}

QXL_SCRIPT(scr_trigger_item_sold) {
  using namespace trigger_items;
  const CValue item = f.argc > 0 ? f.Arg(0) : CValue(-1);
  if (IsNumber(item) && item == ItemId(f, "camera")) Write(f, "obj_world_drawer", tgv_current_lut_map, CValue(0));
  const CValue shop = Read(f, "obj_inventory", tgv_active_shop);
  if (Live(f, shop) && Is(Get(f, shop, tgv_shop_type), "thrift") &&
      !Ask(f, tgc_scr_skill_tree_got, {CValue("thrifty")})) {
    SetCounter(f, 54, CValue(true));
  }
}

QXL_SCRIPT(scr_trigger_read_book) {
  using namespace trigger_items;
  if (Trait(f, "student")) Call(f, tgc_scr_gain_skill_point, {CValue(1)});
  AddCounter(f, 62, 1);
  if (R(Counter(f, 62)) >= R(Counter(f, 63), 1e300)) GainTrait(f, "bookworm");
}

QXL_SCRIPT(scr_trigger_ailment_rotate) {
  using namespace trigger_items;
  const CValue stats = First(f, "obj_stats_controller");
  const bool counted = Exists(f, "obj_stats_controller");
  if (counted) f.Of(stats, tgv_ailments_rotated) = CValue(R(Get(f, stats, tgv_ailments_rotated)) + 1);
  if (Trait(f, "moody")) {
    Stat(f, "energy", 1);
    Call(f, tgc_scr_create_passive_effect_flash_trait, {Call(f, tgc_scr_trait_get_id, {CValue("moody")})});
  }
  if (counted && R(Get(f, stats, tgv_ailments_rotated)) >= R(Get(f, stats, tgv_moody_rotations), 1e300)) {
    GainTrait(f, "moody");
  }
}

TG_BIND(scr_trigger_item_buy)
TG_BIND(scr_trigger_item_fully_consumed)
TG_BIND(scr_trigger_item_sold)
TG_BIND(scr_trigger_read_book)
TG_BIND(scr_trigger_ailment_rotate)
