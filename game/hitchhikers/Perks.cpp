// Perks: unlocking a hitchhiker's perk in a seat slot, asking whether any
// rider holds a perk, and the plain perk getters.
// Invariants: a slot's perks are the first `slot_perks` entries of its
// `slot_perk`/`slot_perk_id` (entries past the count no longer count, and
// an empty slot's entries never do); unlocking appends one entry and grants
// its skill or passive skill once per unlock. The lists no table fills
// (`perk`, `perk_name`, `perk_desc`, `n_perk`, ...) read as empty: their
// getters answer "" (or -1) instead of failing.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"

namespace hh_kit {

bool GotPerk(const CScriptFrame& f, const char* perk) {
  const int32_t n = Slots(f);
  const CValue social = Social(f);
  for (int32_t s = 0; s < n; ++s) {
    if (Rider(f, s) == -1) continue;
    const int32_t k = Whole(f.Of(social, hkv_slot_perks)[s]);
    for (int32_t j = 0; j < k; ++j) {
      if (Is(f.Of(social, hkv_slot_perk)[s][j], perk)) return true;
    }
  }
  return false;
}

}  // namespace hh_kit

namespace hh_perks {

using namespace hh_kit;

// Entry i of a per-record list of a valid record, else the fallback.
CValue PerkField(const CScriptFrame& f, const CVariableBinding& field, const CValue& fallback) {
  const int32_t hh = Record(f, f.Arg(0));
  const int32_t i = Whole(f.Arg(1), -1);
  if (hh < 0 || i < 0) return fallback;
  const CValue list = f.Of(List(f), field)[hh];
  return i < list.Length() ? list[i] : fallback;
}

// A list of obj_hh_list that no table fills: undefined while nothing made it.
CValue Unfilled(const CScriptFrame& f, const CVariableBinding& field) {
  if (!Exists(f, "obj_hh_list")) return CValue();
  const CValue first = f.Call(fn_instance_find, {List(f), CValue(0)});
  if (!f.Call(hkf_variable_instance_exists, {first, field.m_binding.name}).Bool()) return CValue();
  return f.Of(first, field);
}

// Entry k of a list of obj_hh_list that no table fills ("" past its end).
CValue Listed(const CScriptFrame& f, const CVariableBinding& field, const CValue& index) {
  const uint32_t kind = index.Kind();
  if (!Exists(f, "obj_hh_list") || (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64)) {
    return CValue("");
  }
  const CValue list = Unfilled(f, field);
  const int32_t k = index.Int();
  return k >= 0 && k < list.Length() ? list[k] : CValue("");
}

int32_t PerkIndex(const CScriptFrame& f, int32_t hh, const CValue& devName) {
  if (hh < 0) return -1;
  const CValue list = f.Of(List(f), hkv_hh_perk)[hh];
  const int32_t n = Whole(f.Of(List(f), hkv_hh_perks)[hh]);
  for (int32_t i = 0; i < n && i < list.Length(); ++i) {
    if (list[i] == devName) return i;
  }
  return -1;
}

CValue NPerk(const CScriptFrame& f) {
  const int32_t hh = Record(f, f.Arg(0));
  return hh < 0 ? CValue(-1) : CValue(f.Of(List(f), hkv_hh_n_perk)[hh]);
}

}  // namespace hh_perks

QXL_SCRIPT(scr_hh_add_perk) {
  using namespace hh_perks;
  const int32_t hh = Record(f, f.Arg(0));
  const int32_t slot = Whole(f.Arg(1), -1);
  const int32_t i = Whole(f.Arg(2), -1);
  const CValue list = List(f), social = Social(f);
  if (hh < 0 || slot < 0 || slot >= Slots(f) || i < 0 || i >= Whole(f.Of(list, hkv_hh_perks)[hh])) {
    Debug(f, "didn't add perk");
    return;
  }
  const int32_t n = Whole(f.Of(social, hkv_slot_perks)[slot]);
  const CValue perk = f.Of(list, hkv_hh_perk)[hh][i];
  f.Of(social, hkv_slot_perk)[slot][n] = perk;
  f.Of(social, hkv_slot_perk_id)[slot][n] = CValue(i);
  f.Of(social, hkv_slot_perks)[slot] = CValue(n + 1);
  const CValue type = f.Of(list, hkv_hh_perk_type)[hh][i];
  if (Is(type, "skill")) {
    Game_CallByName(f, hkc_scr_skill_gain, {Game_CallByName(f, hkc_scr_skill_get_id, {perk})});
  } else if (Is(type, "passive")) {
    Game_CallByName(f, hkc_scr_passive_skill_gain, {Game_CallByName(f, hkc_scr_passive_skill_get_id, {perk})});
  }
  Game_CallByName(f, hkc_scr_skill_bars_update);
}

QXL_SCRIPT(scr_hh_got_perk) { f.Return(CValue(hh_kit::GotPerk(f, Game_TextOf(f.Arg(0)).c_str()))); }

QXL_SCRIPT(scr_hh_get_perk_name) { f.Return(hh_perks::PerkField(f, hkv_hh_perk_name, CValue(""))); }
QXL_SCRIPT(scr_hh_get_perk_type) { f.Return(hh_perks::PerkField(f, hkv_hh_perk_type, CValue(""))); }
QXL_SCRIPT(scr_hh_get_perk_dialogue) { f.Return(hh_perks::PerkField(f, hkv_hh_perk_dialogue, CValue(""))); }
QXL_SCRIPT(scr_hh_perk_get_id) { f.Return(CValue(hh_perks::PerkIndex(f, hh_kit::Record(f, f.Arg(0)), f.Arg(1)))); }
QXL_SCRIPT(scr_hh_perk_get_id_from_devname) {
  // A caller that holds no `_hhid` names no hitchhiker.
  const bool held = f.Call(hkf_variable_instance_exists, {f.SelfValue(), "_hhid"}).Bool();
  const CValue hh = held ? CValue(f.Self(hkv__hhid)) : CValue(-1);
  f.Return(CValue(hh_perks::PerkIndex(f, hh_kit::Record(f, hh), f.Arg(0))));
}
QXL_SCRIPT(scr_hh_perk_get_name_from_id) {
  using namespace hh_kit;
  const int32_t id = Whole(f.Arg(0), -1);
  CValue name("");
  if (id >= 0 && Exists(f, "obj_skill_list")) {
    const CValue names = f.Of(Obj(f, "obj_skill_list"), hkv_passive_skill_name);
    if (id < names.Length()) name = names[id];
  }
  f.Return(name);
}
// The perk's entry of the unfilled lists, by its dev name taken as an index.
QXL_SCRIPT(scr_hh_get_perk) { f.Return(hh_perks::Listed(f, hkv_perk, hh_perks::PerkField(f, hkv_hh_perk, CValue()))); }
QXL_SCRIPT(scr_hh_perk_get_name) {
  f.Return(hh_perks::Listed(f, hkv_perk_name, hh_perks::PerkField(f, hkv_hh_perk, CValue())));
}
QXL_SCRIPT(scr_hh_perk_get_desc) {
  f.Return(hh_perks::Listed(f, hkv_perk_desc, hh_perks::PerkField(f, hkv_hh_perk, CValue())));
}

QXL_SCRIPT(scr_hh_get_n_perk) { f.Return(hh_perks::NPerk(f)); }
QXL_SCRIPT(scr_hh_n_perk_get_name) { f.Return(hh_perks::Listed(f, hkv_n_perk_name, hh_perks::NPerk(f))); }
QXL_SCRIPT(scr_hh_n_perk_get_desc) { f.Return(hh_perks::Listed(f, hkv_n_perk_desc, hh_perks::NPerk(f))); }
QXL_SCRIPT(scr_hh_n_perk_get_dev_name) { f.Return(hh_perks::Listed(f, hkv_n_perk, f.Arg(0))); }
QXL_SCRIPT(scr_hh_n_perk_get_id) {
  using namespace hh_kit;
  int32_t found = -1;
  if (Exists(f, "obj_hh_list")) {
    const CValue names = hh_perks::Unfilled(f, hkv_n_perk);
    const int32_t n = Whole(hh_perks::Unfilled(f, hkv_n_perks));
    for (int32_t k = 0; k < n && k < names.Length(); ++k) {
      if (names[k] == f.Arg(0)) found = k;  // the last match wins
    }
  }
  f.Return(CValue(found));
}

HK_BIND_SCRIPT(scr_hh_add_perk)
HK_BIND_SCRIPT(scr_hh_got_perk)
HK_BIND_SCRIPT(scr_hh_get_perk_name)
HK_BIND_SCRIPT(scr_hh_get_perk_type)
HK_BIND_SCRIPT(scr_hh_get_perk_dialogue)
HK_BIND_SCRIPT(scr_hh_perk_get_id)
HK_BIND_SCRIPT(scr_hh_perk_get_id_from_devname)
HK_BIND_SCRIPT(scr_hh_perk_get_name_from_id)
HK_BIND_SCRIPT(scr_hh_get_perk)
HK_BIND_SCRIPT(scr_hh_perk_get_name)
HK_BIND_SCRIPT(scr_hh_perk_get_desc)
HK_BIND_SCRIPT(scr_hh_get_n_perk)
HK_BIND_SCRIPT(scr_hh_n_perk_get_name)
HK_BIND_SCRIPT(scr_hh_n_perk_get_desc)
HK_BIND_SCRIPT(scr_hh_n_perk_get_dev_name)
HK_BIND_SCRIPT(scr_hh_n_perk_get_id)
