// Compacting a holder's held items: entries emptied or left in the outside
// area are dropped (counted as discarded, failing an active quest they
// belong to), the survivors close up in order, and for the car's inventory
// what the car's contents decide is derived again: the glovebox, item quest
// objectives, one achievement, the skill screen's sunglasses and the
// "spartan" trait's status.
// Invariants: survivors keep their relative order and all ten fields;
// `items` is their count; only entries with an item that lie in the trunk or
// an extra space survive; a shop's compaction derives nothing.
#include <vector>

#include "game/inventory/GridKit.h"

namespace update_items {

const CVariableBinding* const kFields[] = {&var_item,          &var_item_x,     &var_item_y,       &var_item_charges,
                                           &var_item_in_trunk, &var_item_in_es, &var_item_rotated, &var_item_shake_x,
                                           &var_item_shake_y,  &var_item_quest};
constexpr size_t kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

void Compact(const CScriptFrame& f, const CValue& o) {
  std::vector<CValue> kept;
  int32_t survivors = 0;
  const int32_t n = Var(o, var_items).Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue item = Var(o, var_item)[i].Get();
    const bool inTrunk = Var(o, var_item_in_trunk)[i].Bool();
    const bool inEs = Var(o, var_item_in_es)[i].Bool();
    if (item != -1.0 && (inTrunk || inEs)) {
      for (const CVariableBinding* field : kFields) kept.push_back(Var(o, *field)[i].Get());
      ++survivors;
      continue;
    }
    if (!inTrunk && !inEs) Game_CallByName(f, gcall_scr_item_discard, {item});
    const CValue quest = Var(o, var_item_quest)[i].Get();
    if (quest != -1.0 && Game_CallByName(f, var_scr_quest_got, {quest}).Bool()) {
      Game_CallByName(f, gcall_scr_quest_fail, {quest});
    }
  }
  for (int32_t k = 0; k < survivors; ++k) {
    for (size_t j = 0; j < kFieldCount; ++j) Var(o, *kFields[j])[k] = kept[size_t(k) * kFieldCount + j];
  }
  Var(o, var_items) = CValue(survivors);
}

void QuestObjectives(const CScriptFrame& f, const CValue& o) {
  const CValue calendar = Game_ObjectIndex(f, "obj_calendar");
  if (!f.Call(fn_instance_exists, {calendar}).Bool()) return;
  const CValue table = Game_ObjectIndex(f, "obj_quest_list");
  const int32_t quests = f.Of(calendar, gv_quests).Int();
  for (int32_t j = 0; j < quests; ++j) {
    const CValue quest = f.Of(calendar, gv_quest_id)[j].Get();
    const int32_t objectives = Game_CallByName(f, gcall_scr_quest_get_objectives, {quest}).Int();
    for (int32_t k = 0; k < objectives; ++k) {
      const CValue type = f.Of(table, gv_quest_objective_type)[quest.Int()][k].Get();
      const int32_t items = Var(o, var_items).Int();
      if (grid_kit::IsText(type, "item")) {
        const CValue wanted =
            f.Call(qxl_Script_scr_item_get_id, {f.Of(table, gv_quest_objective_item)[quest.Int()][k].Get()});
        for (int32_t i = 0; i < items; ++i) {
          if (Var(o, var_item)[i].Get() == wanted) {
            Game_CallByName(f, gcall_scr_quest_objective_complete, {quest, CValue(k)});
          }
        }
      }
      if (grid_kit::IsText(type, "item_tag")) {
        const CValue tag = f.Of(table, gv_quest_objective_item_tag)[quest.Int()][k].Get();
        for (int32_t i = 0; i < items; ++i) {
          if (f.Call(qxl_Script_scr_item_got_tag, {Var(o, var_item)[i].Get(), tag}).Bool()) {
            Game_CallByName(f, gcall_scr_quest_objective_complete, {quest, CValue(k)});
          }
        }
      }
    }
  }
}

bool Carries(const CScriptFrame& f, const char* dev) {
  return f.Call(qxl_Script_scr_item_got, {f.Call(qxl_Script_scr_item_get_id, {dev})}).Bool();
}
bool Rides(const CScriptFrame& f, const char* dev) {
  return Game_CallByName(f, gcall_scr_hh_got, {Game_CallByName(f, gcall_scr_hh_get_id, {dev})}).Bool();
}

void Derive(const CScriptFrame& f, const CValue& o) {
  QuestObjectives(f, o);
  if (Carries(f, "egg_jar") && Rides(f, "hippie_girl") && Rides(f, "mechanic")) {
    Game_CallByName(f, gcall_scr_steam_achievement_unlock, {"ACH_EXTRA_TWOLANE"});
  }
  if (Carries(f, "sunglasses") && Game_InstanceExists(f, "obj_skill_ui")) {
    f.Of(Game_ObjectIndex(f, "obj_skill_ui"), gv_sunglasses) = CValue(true);
  }
  if (Game_CallByName(f, gcall_scr_got_trait, {"spartan"}).Bool()) {
    if (Game_CallByName(f, gcall_scr_check_spartan).Bool()) {
      Game_CallByName(f, gcall_scr_ailment_add, {"satisfied"});
    } else {
      Game_CallByName(f, gcall_scr_ailment_cure, {"satisfied"});
    }
  }
}

}  // namespace update_items

QXL_SCRIPT(scr_inventory_update_items) {
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  update_items::Compact(f, o);
  if (!grid_kit::IsInventory(f, o)) return;
  f.Call(qxl_Script_scr_inventory_update_glovebox, {o});
  update_items::Derive(f, o);
}

GRID_BIND_SCRIPT(scr_inventory_update_items)
