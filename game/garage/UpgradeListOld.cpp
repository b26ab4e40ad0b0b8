// The old layout of the upgrade table (obj_upgrade_list_OLD Create): records
// that place an upgrade by car, tier and position and give its effect as a
// type, stat, amount and road kind; and the selection of one car's upgrades.
// Invariants: the selection lists ids in table order, only of the selected
// car; "car:", "tier:" and "pos:" keep digits only; a text's markers are
// filled from the record's lines read before it, by its type so far.
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

namespace upgrade_list_old {

// "§" is two bytes in the file's UTF-8.
const std::string kStat = "\xC2\xA7stat", kAmount = "\xC2\xA7" "amount", kRoad = "\xC2\xA7road";

CValue At(ZqrObjectBase* list, const CVariableBinding& field, int32_t n) {
  const CVarRef values = Var(list, field);
  return n < values.Length() ? values[n].Get() : CValue();
}

void Text(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  std::string text = Game_TextOf(value);
  const std::string type = Game_TextOf(At(list, grv_upg_type, n));
  if (type == "stats" || type == "road") {
    Text_ReplaceAll(&text, kStat, Game_TextOf(f.Call(qxl_Script_scr_definition_get_name, {At(list, grv_upg_stat, n)})));
    Text_ReplaceAll(&text, kAmount, Game_TextOf(f.Call(fn_string, {At(list, grv_upg_amount, n)})));
  }
  if (type == "road") {
    Text_ReplaceAll(&text, kRoad, Game_TextOf(f.Call(qxl_Script_scr_definition_get_name, {At(list, grv_upg_road, n)})));
  }
  Var(list, grv_upg_text)[n] = CValue(text.c_str());
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
using C = TextTableConv;

const TextTableDesc kOld{
    "upgrades.tmr",
    &grv_upgrades,
    true,
    {
        {"name:", &grv_upg_name, kClean, C::Text},
        {"type:", &grv_upg_type, kClean, C::Text},
        {"skill:", &grv_upg_skill, kClean, C::Text},
        {"stat:", &grv_upg_stat, kClean, C::Text},
        {"amount:", &grv_upg_amount, kClean, C::Text},
        {"road:", &grv_upg_road, kClean, C::Text},
        {"title:", &grv_upg_title, kClean, C::Text},
        {"text:", nullptr, kClean, C::Text, 0, nullptr, &Text},
        {"car:", &grv_upg_car, kClean, C::Digits, 0},
        {"tier:", &grv_upg_tier, kClean, C::Digits, 0},
        {"pos:", &grv_upg_pos, kClean, C::Digits, 0},
        {"reqs:", &grv_upg_reqs_string, kClean, C::Text},
    },
};

}  // namespace upgrade_list_old

QXL_EVENT(obj_upgrade_list_OLD, Create, 0) {
  TextTable_Read(f, f.self, upgrade_list_old::kOld);
  f.Self(grv_active_upgrades) = CValue(0);
  f.Call(qxl_Script_scr_upgrades_set_for_car, {CValue(0)});
}

// The selection lives on the old list, the only object that holds its fields.
QXL_SCRIPT(scr_upgrades_set_for_car) {
  const CValue car = f.Arg(0);
  QXL_WITH(w, f, garage_kit::Obj(f, "obj_upgrade_list_OLD")) {
    w.Self(grv_current_car) = car;
    w.Self(grv_active_upgrades) = CValue(0);
    const int32_t upgrades = w.Self(grv_upgrades).Int();
    for (int32_t id = 0; id < upgrades; ++id) {
      const CValue values = w.Self(grv_upg_car).Get();
      if (id >= values.Length() || values[id] != car) continue;
      const int32_t n = w.Self(grv_active_upgrades).Int();
      w.Self(grv_active_upg)[n] = CValue(id);
      w.Self(grv_active_upgrades) = CValue(n + 1);
    }
  }
}

GRG_BIND(scr_upgrades_set_for_car)
