// The item table (items.tmr, read once by obj_item_list) and its getters.
// Invariants: an item id is an index of the table's parallel arrays and stays
// valid while the program runs (entries are only appended); a record is
// always filled at index `items`, which rises only at its closing "}" and
// only for a record with a dev name; list fields are two-level arrays whose
// count field says how many entries hold; a value the engine cannot convert
// is reported and leaves the default; every item is 1 x 1 to 9 x 7 cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace item_table {

// A count of whole units as the table writes it into texts ("5", not "5.00").
std::string Whole(const CValue& v) {
  const bool number = v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64;
  return std::to_string(number && std::isfinite(v.Real()) ? static_cast<long long>(std::llround(v.Real())) : 0LL);
}

void Defaults(const CScriptFrame& f, ZqrObjectBase* list, int32_t n) {
  Var(list, var_item_type)[n] = CValue("none");
  Var(list, var_item_charges)[n] = CValue(1);
  Var(list, var_item_w)[n] = CValue(1);
  Var(list, var_item_h)[n] = CValue(1);
  Var(list, var_item_sprite)[n] = f.Call(fn_asset_get_index, {"spr_item_default"});
  Var(list, var_item_sound)[n] = CValue(-1);
  Var(list, var_item_pattern)[n] = CValue("none");
  Var(list, var_item_cons_stats)[n] = CValue(0);
  Var(list, var_item_cures)[n] = CValue(0);
  Var(list, var_item_buffs)[n] = CValue(0);
  Var(list, var_item_bonus_req)[n] = CValue("none");
  Var(list, var_item_bonus_cons_stats)[n] = CValue(0);
  Var(list, var_item_bonus_cures)[n] = CValue(0);
  Var(list, var_item_bonus_buffs)[n] = CValue(0);
  Var(list, var_item_bonus_text)[n] = CValue("none");
  Var(list, var_item_music_group)[n] = CValue("none");
  Var(list, var_item_upg_slot)[n] = CValue(-1);
  Var(list, var_item_upg_id)[n] = CValue(-1);
  Var(list, var_item_disabled)[n] = CValue(false);
}

// Entry n of a field, undefined where the field was never written that far
// (a key line before the first "{" finds no defaults yet).
CValue At(ZqrObjectBase* list, const CVariableBinding& field, int32_t n) {
  const CVarRef values = Var(list, field);
  return n < values.Length() ? values[n].Get() : CValue();
}
// Entry k of the list entry n of a field; undefined where it was never written
// (an amount line without its name line, say).
CValue At2(ZqrObjectBase* list, const CVariableBinding& field, int32_t n, int32_t k) {
  const CValue entry = At(list, field, n);
  return entry.Kind() == VALUE_ARRAY && k >= 0 && k < entry.Length() ? entry[k] : CValue();
}
int32_t CountAt(ZqrObjectBase* list, const CVariableBinding& count, int32_t n) {
  const CValue c = At(list, count, n);
  return c.Kind() == VALUE_REAL || c.Kind() == VALUE_INT32 || c.Kind() == VALUE_INT64 ? c.Int() : 0;
}

// A record without a dev name cannot be named by anything: it is dropped
// with a line, and its fields without a default are cleared so that nothing
// carries into the record filled next at the same index.
bool Drop(const CScriptFrame& f, ZqrObjectBase* list, int32_t n) {
  if (At(list, var_item, n).Text() != nullptr) return false;
  const std::string line = "items.tmr: record " + std::to_string(n) + " has no dev_name: and is dropped";
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
  for (const CVariableBinding* field :
       {&var_item, &var_item_name, &var_item_desc, &var_item_price, &var_item_tag_string, &var_item_cons_stat,
        &var_item_cons_stat_amount, &var_item_cure, &var_item_buff, &var_item_bonus_cons_stat,
        &var_item_bonus_cons_stat_amount, &var_item_bonus_cure, &var_item_bonus_buff}) {
    Var(list, *field)[n] = CValue();
  }
  return true;
}

void Close(const CScriptFrame& f, ZqrObjectBase* list, int32_t n) {
  f.Call(fn_show_debug_message, {CValue("added item: ") + Var(list, var_item)[n].Get()});
}

// A list entry at the position its count names; `closes` moves the count on.
void StoreAt(const CScriptFrame& f, ZqrObjectBase* list, const CVariableBinding& field, const CVariableBinding& count,
             int32_t n, const CValue& value, bool closes) {
  const int32_t at = CountAt(list, count, n);
  if (At(list, field, n).Kind() != VALUE_ARRAY) Var(list, field)[n] = f.Call(fn_array_create, {0});
  Var(list, field)[n][at] = value;
  if (closes) Var(list, count)[n] = CValue(at + 1);
}

#define ITEM_LIST_STORE(fn, field, count, closes)                                       \
  void fn(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) { \
    StoreAt(f, list, var_##field, var_##count, n, value, closes);                       \
  }
ITEM_LIST_STORE(ConsStat, item_cons_stat, item_cons_stats, false)
ITEM_LIST_STORE(ConsAmount, item_cons_stat_amount, item_cons_stats, true)
ITEM_LIST_STORE(ConsCure, item_cure, item_cures, true)
ITEM_LIST_STORE(ConsBuff, item_buff, item_buffs, true)
ITEM_LIST_STORE(BonusStat, item_bonus_cons_stat, item_bonus_cons_stats, false)
ITEM_LIST_STORE(BonusAmount, item_bonus_cons_stat_amount, item_bonus_cons_stats, true)
ITEM_LIST_STORE(BonusCure, item_bonus_cure, item_bonus_cures, true)
ITEM_LIST_STORE(BonusBuff, item_bonus_buff, item_bonus_buffs, true)
#undef ITEM_LIST_STORE

// The glossary pass, then the last resource change and the last cure read
// before this line fill their markers.
void Description(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  std::string text = Game_TextOf(f.Call(qxl_Script_scr_string_replace_definitions, {value}));
  const int32_t stats = CountAt(list, var_item_cons_stats, n);
  if (stats > 0) {
    const CValue stat = At2(list, var_item_cons_stat, n, stats - 1);
    Text_ReplaceAll(&text, "\xC2\xA7st", Game_TextOf(f.Call(qxl_Script_scr_definition_get_name, {stat})));
    Text_ReplaceAll(&text,
                    "\xC2\xA7"
                    "amnt",
                    Whole(At2(list, var_item_cons_stat_amount, n, stats - 1)));
  }
  const int32_t cures = CountAt(list, var_item_cures, n);
  if (cures > 0) {
    const CValue id = Game_CallByName(f, var_scr_ailment_get_id, {At2(list, var_item_cure, n, cures - 1)});
    Text_ReplaceAll(&text,
                    "\xC2\xA7"
                    "cure",
                    Game_TextOf(Game_CallByName(f, var_scr_ailment_get_name, {id})));
  }
  Var(list, var_item_desc)[n] = CValue(text.c_str());
}

// No glossary pass here; only the last bonus change fills its markers.
void BonusText(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  std::string text = Game_TextOf(value);
  const int32_t stats = CountAt(list, var_item_bonus_cons_stats, n);
  if (stats > 0) {
    const CValue stat = At2(list, var_item_bonus_cons_stat, n, stats - 1);
    Text_ReplaceAll(&text,
                    "\xC2\xA7"
                    "bst",
                    Game_TextOf(f.Call(qxl_Script_scr_definition_get_name, {stat})));
    Text_ReplaceAll(&text,
                    "\xC2\xA7"
                    "bamnt",
                    Whole(At2(list, var_item_bonus_cons_stat_amount, n, stats - 1)));
  }
  Var(list, var_item_bonus_text)[n] = CValue(text.c_str());
}

const char kReadingLine[] =
    "\n[#7DB29B]-Spend some time reading. When the book is finished you might feel something-[/color]";

// Tags are split once the whole file is in; books get their reading line.
// A record without "tags:" has the empty tag list (one empty tag), so the
// last record needs no tags line for the load to finish.
void After(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t count = Var(list, var_items).Int();
  for (int32_t n = 0; n < count; ++n) {
    const CValue written = At(list, var_item_tag_string, n);
    const CValue tagString = written.Text() != nullptr ? written : CValue("");
    const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {tagString});
    // The splitter's fresh array, piece j at position j.
    Var(list, var_item_tag)[n] = tags;
    Var(list, var_item_tags)[n] = CValue(tags.Length());
    // Items fit the car's grids: at least one cell, at most 9 x 7.
    Var(list, var_item_w)[n] = CValue(std::clamp(CValue(At(list, var_item_w, n)).Real(), 1.0, 9.0));
    Var(list, var_item_h)[n] = CValue(std::clamp(CValue(At(list, var_item_h, n)).Real(), 1.0, 7.0));
    if (Game_TextOf(At(list, var_item_type, n)) == "book") {
      Var(list, var_item_desc)[n] = CValue((Game_TextOf(At(list, var_item_desc, n)) + kReadingLine).c_str());
    }
  }
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
using C = TextTableConv;

const TextTableDesc kItems{
    "items.tmr",
    &var_items,
    true,
    {
        {"dev_name:", &var_item, kClean, C::Text},
        {"title:", &var_item_name, kClean, C::Text},
        {"item_type:", &var_item_type, kClean, C::Text},
        {"cons_stat:", nullptr, kClean, C::Text, 0, nullptr, &ConsStat},
        {"cons_amount:", nullptr, kClean, C::Digits, 0, nullptr, &ConsAmount},
        {"cons_cure:", nullptr, kClean, C::Text, 0, nullptr, &ConsCure},
        {"cons_buff:", nullptr, kClean, C::Text, 0, nullptr, &ConsBuff},
        {"pattern:", &var_item_pattern, kClean, C::Text},
        {"desc:", nullptr, kClean, C::Text, 0, nullptr, &Description},
        {"tags:", &var_item_tag_string, kClean, C::Text},
        {"price:", &var_item_price, kClean, C::Number},
        {"charges:", &var_item_charges, kClean, C::Digits, 1},
        {"w:", &var_item_w, kClean, C::Digits, 1},
        {"h:", &var_item_h, kClean, C::Digits, 1},
        {"sprite:", &var_item_sprite, kClean, C::Asset},
        {"sound:", &var_item_sound, kClean, C::Asset},
        {"bonus_req:", &var_item_bonus_req, kClean, C::Text},
        {"bonus_stat:", nullptr, kClean, C::Text, 0, nullptr, &BonusStat},
        {"bonus_amount:", nullptr, kClean, C::Digits, 0, nullptr, &BonusAmount},
        {"bonus_cure:", nullptr, kClean, C::Text, 0, nullptr, &BonusCure},
        {"bonus_buff:", nullptr, kClean, C::Text, 0, nullptr, &BonusBuff},
        {"bonus_text:", nullptr, kClean, C::Text, 0, nullptr, &BonusText},
        {"music_group:", &var_item_music_group, kClean, C::Text},
    },
    &Defaults,
    &Close,
    &After,
    true,
    &Drop,
};

// The table's field of an item id, read like the engine reads an array element.
// A field that has no default and no line in the rows from some row on was
// never written that far: those rows read undefined; an id outside the
// table stays an error.
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  const int32_t id = RValue_GetInt32(&f.Arg(0).v);
  const CValue list = Game_ObjectIndex(f, "obj_item_list");
  const CVarRef values = f.Of(list, field);
  if (id >= values.Length() && id < f.Of(list, var_items).Int()) return CValue();
  return values[id];
}

}  // namespace item_table

QXL_EVENT(obj_item_list, Create, 0) { TextTable_Read(f, f.self, item_table::kItems); }

QXL_EVENT(obj_item, Create, 0) {
  f.Self(var_item_id) = CValue(0);
  f.Self(var_place) = CValue("inventory");
}

#define ITEM_GETTER(script, field) \
  QXL_SCRIPT(script) { f.Return(item_table::Field(f, var_##field)); }
ITEM_GETTER(scr_item_get_charges, item_charges)
ITEM_GETTER(scr_item_get_desc, item_desc)
ITEM_GETTER(scr_item_get_dev_name, item)
ITEM_GETTER(scr_item_get_devname, item)
ITEM_GETTER(scr_item_get_h, item_h)
ITEM_GETTER(scr_item_get_name, item_name)
ITEM_GETTER(scr_item_get_pattern, item_pattern)
ITEM_GETTER(scr_item_get_price, item_price)
ITEM_GETTER(scr_item_get_upg_slot, item_upg_slot)
ITEM_GETTER(scr_item_get_upgrade, item_upg_id)
ITEM_GETTER(scr_item_get_w, item_w)
#undef ITEM_GETTER

// -1 (compared as a number) is "no item", whose type is "none"; the table is not read.
QXL_SCRIPT(scr_item_get_type) {
  if (f.Arg(0) == -1.0) {
    f.Return(CValue("none"));
    return;
  }
  f.Return(item_table::Field(f, var_item_type));
}

// The last entry with the dev name wins; the scan never stops early.
QXL_SCRIPT(scr_item_get_id) {
  const CValue list = Game_ObjectIndex(f, "obj_item_list");
  const char* wanted = f.Arg(0).Text();
  int32_t found = -1;
  const int32_t count = f.Of(list, var_items).Int();
  const CValue devs = f.Of(list, var_item);
  const int32_t scanned = std::min(count, devs.Length());
  // Read in place: the scan runs over every entry on every call.
  const RValue* entries = scanned > 0 ? devs.v.arr->items : nullptr;
  for (int32_t id = 0; wanted != nullptr && id < scanned; ++id) {
    const char* dev = RValue_StringText(&entries[id]);
    if (dev != nullptr && std::strcmp(wanted, dev) == 0) found = id;
  }
  // Ids past the written entries read the engine's range error, as a getter does.
  if (scanned < count) (void)f.Of(list, var_item)[scanned].Get();
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_item_is_small) {
  const CValue w = f.Call(qxl_Script_scr_item_get_w, {f.Arg(0)});
  const CValue h = f.Call(qxl_Script_scr_item_get_h, {f.Arg(0)});
  f.Return(CValue(w == 1.0 && h == 1.0));
}

GAME_BIND_SCRIPT(scr_item_get_charges)
GAME_BIND_SCRIPT(scr_item_get_desc)
GAME_BIND_SCRIPT(scr_item_get_dev_name)
GAME_BIND_SCRIPT(scr_item_get_devname)
GAME_BIND_SCRIPT(scr_item_get_h)
GAME_BIND_SCRIPT(scr_item_get_name)
GAME_BIND_SCRIPT(scr_item_get_pattern)
GAME_BIND_SCRIPT(scr_item_get_price)
GAME_BIND_SCRIPT(scr_item_get_upg_slot)
GAME_BIND_SCRIPT(scr_item_get_upgrade)
GAME_BIND_SCRIPT(scr_item_get_w)
GAME_BIND_SCRIPT(scr_item_get_type)
GAME_BIND_SCRIPT(scr_item_get_id)
GAME_BIND_SCRIPT(scr_item_is_small)
