// The occupation and starting-loadout tables, read once by obj_cc_list, and
// the lookup of a loadout by key.
// Invariants: the two tables are parallel arrays by record, read-only after
// the Create event; every loadout's item list holds `loadout_items` entries
// (-1 for a key the item table lacks), and every loadout but the home stock
// "return" ends with the festival letter.
#include <string>
#include <vector>

#include "game/character_creation/CcKit.h"

namespace cc_list {

using namespace cc_kit;

// The trait index of the value, kept at position 0 so a second line replaces the first.
void StoreTrait(const CScriptFrame& f, ZqrObjectBase* list, int32_t record, const CValue& value) {
  // An unknown name is kept as -1; the finish reports it when it is chosen.
  const double t = Num(Call(f, ccc_scr_trait_get_id, {value}), -1);
  CValue traits = NewArray(f);
  traits[0] = CValue(t);
  Var(list, ccv_occ_trait)[record] = traits;
}

void OpenOccupation(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, ccv_occ_locked)[record] = CValue(false);
}
void OpenLoadout(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, ccv_loadout_items)[record] = CValue(0);
}

// Entries split at every comma after the blanks go, so an empty list is one
// empty entry and a trailing comma adds one; the letter closes every list
// but the home stock's.
void CompleteLoadouts(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t n = Var(list, ccv_loadouts).Int();
  const CValue letter = Call(f, ccc_scr_item_get_id, {CValue("letter_festival")});
  for (int32_t i = 0; i < n; ++i) {
    std::string raw = Text(Var(list, ccv_loadout_item_string)[i].Get());
    Text_ReplaceAll(&raw, " ", "");
    std::vector<std::string> entries(1);
    for (char c : raw) {
      if (c == ',') {
        entries.emplace_back();
      } else {
        entries.back() += c;
      }
    }
    CValue items = NewArray(f);
    int32_t count = 0;
    for (std::string entry : entries) {
      Text_ReplaceAll(&entry, "item:", "");
      items[count++] = CValue(Num(Call(f, ccc_scr_item_get_id, {CValue(entry.c_str())}), -1));
    }
    if (!Is(Var(list, ccv_loadout)[i].Get(), "return")) items[count++] = CValue(Num(letter, -1));
    Var(list, ccv_loadout_item)[i] = items;
    Var(list, ccv_loadout_items)[i] = CValue(count);
  }
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;

const TextTableDesc kOccupations{
    "occupations.tmr",
    &ccv_occupations,
    true,
    {
        {"occ_name:", &ccv_occ, kClean, TextTableConv::Text},
        {"occ_title:", &ccv_occ_title, kClean, TextTableConv::Text},
        {"occ_desc:", &ccv_occ_desc, kClean, TextTableConv::Text},
        {"occ_trait:", &ccv_occ_trait, kClean, TextTableConv::Text, 0, nullptr, &StoreTrait},
        {"occ_locked:", &ccv_occ_locked, kClean, TextTableConv::Number},
    },
    &OpenOccupation,
};

const TextTableDesc kLoadouts{
    "starting_loadouts.tmr",
    &ccv_loadouts,
    true,
    {
        {"loadout_name:", &ccv_loadout, kClean, TextTableConv::Text},
        {"loadout_title:", &ccv_loadout_title, kClean, TextTableConv::Text},
        {"loadout_desc:", &ccv_loadout_desc, kClean, TextTableConv::Text},
        {"loadout_items:", &ccv_loadout_item_string, kClean, TextTableConv::Text},
        {"loadout_start:", &ccv_loadout_start, kClean, TextTableConv::Flag},
    },
    &OpenLoadout,
    nullptr,
    &CompleteLoadouts,
};

}  // namespace cc_list

QXL_EVENT(obj_cc_list, Create, 0) {
  TextTable_Read(f, f.self, cc_list::kOccupations);
  TextTable_Read(f, f.self, cc_list::kLoadouts);
}

QXL_SCRIPT(scr_cc_loadout_get_id) {
  const CValue list = cc_kit::Obj(f, "obj_cc_list");
  const int32_t n = int32_t(cc_kit::Num(f.Of(list, ccv_loadouts).Get(), 0));
  const CValue names = f.Of(list, ccv_loadout).Get();
  for (int32_t i = 0; i < n && i < names.Length(); ++i) {
    if (names[i] == f.Arg(0)) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}
QXL_GLOBAL_SCRIPT(scr_cc_loadout_get_id) {
  Global(ccc_scr_cc_loadout_get_id) = CValue::Method(&qxl_Script_scr_cc_loadout_get_id, nullptr);
}
