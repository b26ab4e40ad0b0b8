// The upgrade queries: the table of obj_upgrade_list by id, dev name and
// slot key, the slot positions of the stats controller, and the old
// layout's fields, which only obj_upgrade_list_OLD holds.
// Invariants: the queries change nothing (but the unlock); a lookup by
// name answers -1 (slot kinds: 0) when no record has it; the sprite queries
// never answer -1; `scr_upgrade_got` sees only the current car's positions.
#include <string>
#include <vector>

#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

namespace upgrade_queries {

using garage_kit::List;
using garage_kit::Num;

// Entry `id` of a list's field; undefined for an id the field does not hold
// (or no list at all), so a caller's stray id reads "nothing" instead of stopping the run.
CValue Entry(const CScriptFrame& f, const char* object, const CVariableBinding& field, const CValue& id) {
  if (!garage_kit::IsNumber(id) || !garage_kit::Exists(f, object)) return CValue();
  const CValue values = f.Of(garage_kit::Obj(f, object), field).Get();
  const double i = id.Real();
  if (i < 0 || i >= values.Length() || i != double(int32_t(i))) return CValue();
  return values[int32_t(i)];
}
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  return Entry(f, "obj_upgrade_list", field, f.Arg(0));
}
CValue OldField(const CScriptFrame& f, const CVariableBinding& field) {
  return Entry(f, "obj_upgrade_list_OLD", field, f.Arg(0));
}

CValue OrPlaceholder(const CScriptFrame& f, const CValue& sprite) {
  return Num(sprite, -1) == -1 ? garage_kit::Sprite(f, "spr_upg_placeholder") : sprite;
}

}  // namespace upgrade_queries

// Without the table (a game that has none) no name is an upgrade.
QXL_SCRIPT(scr_upgrade_get_id) {
  if (!garage_kit::Exists(f, "obj_upgrade_list")) {
    f.Return(CValue(-1));
    return;
  }
  const CValue list = garage_kit::List(f);
  const int32_t upgrades = f.Of(list, grv_upgrades).Int();
  for (int32_t id = 0; id < upgrades; ++id) {
    if (f.Of(list, grv_upg)[id].Get() == f.Arg(0)) {
      f.Return(CValue(id));
      return;
    }
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_upgrade_get_dev_name) {
  if (f.Arg(0) == -1.0) {
    f.Return(CValue("none"));
    return;
  }
  f.Return(upgrade_queries::Field(f, grv_upg));
}

QXL_SCRIPT(scr_upgrade_get_title) { f.Return(upgrade_queries::Field(f, grv_upg_title)); }
QXL_SCRIPT(scr_upgrade_get_name) { f.Return(upgrade_queries::Field(f, grv_upg_title)); }
QXL_SCRIPT(scr_upgrade_get_desc) { f.Return(upgrade_queries::Field(f, grv_upg_desc)); }
QXL_SCRIPT(scr_upgrade_get_item) { f.Return(upgrade_queries::Field(f, grv_upg_item)); }

QXL_SCRIPT(scr_upgrade_get_car_sprite) {
  const CValue sprites = upgrade_queries::Field(f, grv_upg_car_sprite);
  const double car = garage_kit::Num(Global(grv_CURRENT_CAR).Get(), -1);
  const CValue sprite = car >= 0 && car < sprites.Length() ? sprites[int32_t(car)] : CValue(-1);
  f.Return(upgrade_queries::OrPlaceholder(f, sprite));
}

QXL_SCRIPT(scr_upgrade_get_item_sprite) {
  f.Return(upgrade_queries::OrPlaceholder(f, upgrade_queries::Field(f, grv_upg_item_sprite)));
}

// The last match: slot keys are distinct, so it is the only one.
QXL_SCRIPT(scr_upgrade_slot_get_id) {
  int32_t found = 0;
  if (!garage_kit::Exists(f, "obj_upgrade_list")) {
    f.Return(CValue(found));
    return;
  }
  const CValue list = garage_kit::List(f);
  const int32_t slots = f.Of(list, grv_slots).Int();
  for (int32_t j = 0; j < slots; ++j) {
    if (f.Of(list, grv_slot)[j].Get() == f.Arg(0)) found = j;
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_upgrade_in_slot) {
  const CValue id = upgrade_queries::Entry(f, "obj_stats_controller", grv_upg_id, f.Arg(0));
  f.Return(id.IsUndefined() ? CValue(-1) : id);
}

QXL_SCRIPT(scr_upgrade_got) {
  if (f.Arg(0) == -1.0 || !garage_kit::Exists(f, "obj_stats_controller")) {
    f.Return(CValue(false));
    return;
  }
  const CValue stats = garage_kit::Stats(f);
  const int32_t slots = f.Of(stats, grv_upg_slots).Int();
  const CValue ids = f.Of(stats, grv_upg_id).Get();
  for (int32_t i = 0; i < slots && i < ids.Length(); ++i) {
    if (ids[i] == f.Arg(0)) {
      f.Return(CValue(true));
      return;
    }
  }
  f.Return(CValue(false));
}

// ---- the old layout ---------------------------------------------------------------------

QXL_SCRIPT(scr_upgrade_get_type) { f.Return(upgrade_queries::OldField(f, grv_upg_type)); }
QXL_SCRIPT(scr_upgrade_get_road) { f.Return(upgrade_queries::OldField(f, grv_upg_road)); }
QXL_SCRIPT(scr_upgrade_get_stat) { f.Return(upgrade_queries::OldField(f, grv_upg_stat)); }
QXL_SCRIPT(scr_upgrade_get_amount) { f.Return(f.Call(fn_real, {upgrade_queries::OldField(f, grv_upg_amount)})); }
QXL_SCRIPT(scr_upgrade_get_text) { f.Return(upgrade_queries::OldField(f, grv_upg_text)); }
QXL_SCRIPT(scr_upgrade_get_tier) { f.Return(upgrade_queries::OldField(f, grv_upg_tier)); }
QXL_SCRIPT(scr_upgrade_get_pos) { f.Return(upgrade_queries::OldField(f, grv_upg_pos)); }

// Split at every comma; entries keep their blanks, and an empty text is one empty entry.
QXL_SCRIPT(scr_upgrade_get_reqs) {
  const std::string s = Game_TextOf(upgrade_queries::OldField(f, grv_upg_reqs_string));
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  CValue out = f.Call(fn_array_create, {CValue(int32_t(parts.size()))});
  for (size_t k = 0; k < parts.size(); ++k) out[int32_t(k)] = CValue(parts[k].c_str());
  f.Return(out);
}

QXL_SCRIPT(scr_upgrade_unlock) {
  const CValue id = f.Arg(0);
  if (garage_kit::Is(upgrade_queries::OldField(f, grv_upg_type), "skill")) {
    const CValue skill = garage_kit::Call(f, grc_scr_skill_get_id, {upgrade_queries::OldField(f, grv_upg_skill)});
    garage_kit::Call(f, grc_scr_skill_gain, {skill});
  }
  const CValue stats = garage_kit::Stats(f);
  const int32_t n = f.Of(stats, grv_upgrades).Int();
  f.Of(stats, grv_upgrade)[n] = id;
  f.Of(stats, grv_upgrades) = CValue(n + 1);
  // Only the old garage keeps a price per point; the current one has none to recompute.
  QXL_WITH(w, f, garage_kit::Obj(f, "obj_garage_ui_old")) { w.Call(qxl_Script_scr_garage_calc_repair_cost); }
}

GRG_BIND(scr_upgrade_get_id)
GRG_BIND(scr_upgrade_get_dev_name)
GRG_BIND(scr_upgrade_get_title)
GRG_BIND(scr_upgrade_get_name)
GRG_BIND(scr_upgrade_get_desc)
GRG_BIND(scr_upgrade_get_item)
GRG_BIND(scr_upgrade_get_car_sprite)
GRG_BIND(scr_upgrade_get_item_sprite)
GRG_BIND(scr_upgrade_slot_get_id)
GRG_BIND(scr_upgrade_in_slot)
GRG_BIND(scr_upgrade_got)
GRG_BIND(scr_upgrade_get_type)
GRG_BIND(scr_upgrade_get_road)
GRG_BIND(scr_upgrade_get_stat)
GRG_BIND(scr_upgrade_get_amount)
GRG_BIND(scr_upgrade_get_text)
GRG_BIND(scr_upgrade_get_tier)
GRG_BIND(scr_upgrade_get_pos)
GRG_BIND(scr_upgrade_get_reqs)
GRG_BIND(scr_upgrade_unlock)
