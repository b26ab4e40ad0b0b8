// The upgrade table (obj_upgrade_list Create): the nine slot kinds, the
// upgrade records of upgrades.tmr, one inventory item per upgrade appended
// to the item table, the car wear table, and the per-car availability of
// the upgrade items.
// Invariants: upgrade i's item is item `old_items` + i, and items are only
// appended; every record starts from its defaults at "{" (three cars, one
// entry each); a slot key no kind has puts the item in kind 0 at 1 x 1; an
// availability entry is written only for a car 0..2, never past the array.
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

namespace upgrade_list {

using garage_kit::Num;

// w and h become both the slot's size and the size of each item of that kind; frame is the slot's
// sprite, and picture stands in for an item without a sprite of its own.
struct SlotRow {
  const char* key;
  const char* name;
  int w, h;
  const char* frame;
  const char* picture;
};
// A row's index is the kind number stored in item_upg_slot and answered by
// scr_upgrade_slot_get_id, so inserting or reordering rows renumbers the kinds. The count 9 is
// repeated in the loops below and in the slots field.
const SlotRow kSlots[9] = {
    {"engine", "Engine", 2, 2, "spr_upg_slot_square", "spr_upg_item_engine"},
    {"roof", "Roof", 3, 2, "spr_upg_slot_wide", "spr_upg_item_common"},
    {"interior", "Interior", 2, 2, "spr_upg_slot_square", "spr_upg_item_common"},
    {"front", "Utility Front", 2, 1, "spr_upg_slot_flat", "spr_upg_item_common"},
    {"back", "Utility Back", 2, 1, "spr_upg_slot_flat", "spr_upg_item_common"},
    {"wheels", "Wheels", 3, 2, "spr_upg_slot_wide", "spr_upg_item_wheels"},
    {"idol", "Lucky Charm", 1, 2, "spr_upg_slot_idol", "spr_upg_item_common"},
    {"color", "Spray", 1, 1, "spr_upg_slot_spray", "spr_upg_item_common"},
    {"cosmetic", "Cosmetic", 1, 1, "spr_upg_slot_cosmetic", "spr_upg_item_common"},
};

struct WearRow {
  const char* name;
  int sprites;
};
// Dirt has to stay in row 0, because the Create event writes its extra layer to index 0 directly.
const WearRow kWears[6] = {{"dirt", 1}, {"duct_tape", 7}, {"dust", 2}, {"scratches", 4}, {"rust", 2}, {"mud", 2}};

// These defaults cover keys a record may leave out: -1 stands for no sprite or no price, and Items
// later replaces both. Name, slot, title and description get no default here, which is why Items
// reads through At.
void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t n) {
  for (int c = 0; c < 3; ++c) {
    Var(list, grv_upg_car_sprite)[n][c] = CValue(-1);
    Var(list, grv_upg_available)[n][c] = CValue(true);
  }
  Var(list, grv_upg_item_sprite)[n] = CValue(-1);
  Var(list, grv_upg_price)[n] = CValue(-1);
  Var(list, grv_upg_item_tags)[n] = CValue("");
}

// A lock names a car; one outside 0..2 locks nothing and is reported.
void Lock(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  // A value that is not a number becomes -1 and ends in the report. Each valid call closes one car
  // and leaves the others as they were, so locks for several cars add up.
  const double car = Num(value, -1);
  if (car == 0 || car == 1 || car == 2) {
    Var(list, grv_upg_available)[n][int32_t(car)] = CValue(false);
    return;
  }
  const std::string line = "upgrades.tmr: record " + std::to_string(n) + ", key upg_lock: names no car 0-2";
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}

void Description(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  // Definitions are replaced before the capital is made, so a description that opens with a
  // definition gets its capital from the replaced text.
  std::string text = Game_TextOf(f.Call(qxl_Script_scr_string_replace_definitions, {value}));
  if (!text.empty()) {
    const CValue first = f.Call(grf_string_upper, {CValue(text.substr(0, 1).c_str())});
    text = Game_TextOf(first) + text.substr(1);
  }
  Var(list, grv_upg_desc)[n] = CValue(text.c_str());
}

void Tags(const CScriptFrame&, ZqrObjectBase* list, int32_t n, const CValue& value) {
  // The prefix comes only with this key: "rare" becomes "car_upgrade,rare", while a record without
  // item_tags keeps the empty text from Open.
  Var(list, grv_upg_item_tags)[n] = CValue(("car_upgrade," + Game_TextOf(value)).c_str());
}

// The asset lookup answers -1 for "-1" and for a name no asset has alike.
void CarSpriteAll(const CScriptFrame&, ZqrObjectBase* list, int32_t n, const CValue& value) {
  // This overwrites all three cars, including one set by its own key, so whichever handler runs
  // last decides a car's sprite.
  for (int c = 0; c < 3; ++c) Var(list, grv_upg_car_sprite)[n][c] = value;
}
// A handler receives no car number, so each car needs its own function with the index built in.
#define UPG_CAR_SPRITE(c)                                                                          \
  void CarSprite##c(const CScriptFrame&, ZqrObjectBase* list, int32_t n, const CValue& value) { \
    Var(list, grv_upg_car_sprite)[n][c] = value;                                                    \
  }
UPG_CAR_SPRITE(0)
UPG_CAR_SPRITE(1)
UPG_CAR_SPRITE(2)
#undef UPG_CAR_SPRITE

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
using C = TextTableConv;

// Keys with a field are stored as read; those without one go to a handler, because they write a
// per-car entry or reshape the text.
const TextTableDesc kUpgrades{
    "upgrades.tmr",
    &grv_upgrades,
    true,
    {
        {"name:", &grv_upg, kClean, C::Text},
        {"slot:", &grv_upg_slot, kClean, C::Text},
        {"upg_price:", &grv_upg_price, kClean, C::Number, -1},
        {"upg_lock:", nullptr, kClean, C::Number, -1, nullptr, &Lock},
        {"title:", &grv_upg_title, kClean, C::Text},
        {"desc:", nullptr, kClean, C::Text, 0, nullptr, &Description},
        {"item_tags:", nullptr, kClean, C::Text, 0, nullptr, &Tags},
        {"item_sprite:", &grv_upg_item_sprite, kClean, C::Asset},
        {"car_sprite:", nullptr, kClean, C::Asset, -1, nullptr, &CarSpriteAll},
        {"car_sprite0:", nullptr, kClean, C::Asset, -1, nullptr, &CarSprite0},
        {"car_sprite1:", nullptr, kClean, C::Asset, -1, nullptr, &CarSprite1},
        {"car_sprite2:", nullptr, kClean, C::Asset, -1, nullptr, &CarSprite2},
    },
    &Open,
};

// Entry i of a field, undefined where a record never wrote it.
CValue At(const CValue& list, const CVariableBinding& field, int32_t i) {
  // A field reaches only as far as its last written record, so the length is checked before
  // reading.
  const CVarRef values = Var(list, field);
  return i < values.Length() ? values[i].Get() : CValue();
}

// Needs the record count and the default sprites of the slot kinds to be in place. An item is one
// index across many parallel fields, so those an upgrade has no use for are filled too.
void Items(const CScriptFrame& f, const CValue& list) {
  const CValue items = garage_kit::Obj(f, "obj_item_list");
  // Saved before the first append, since the Create event starts splitting tags from this index.
  f.Self(grv_old_items) = f.Of(items, grv_items).Get();
  const int32_t upgrades = f.Self(grv_upgrades).Int();
  for (int32_t i = 0; i < upgrades; ++i) {
    // The count is read again each round because the end of the body raises it: with 120 items
    // before, upgrade 0 becomes item 120 and upgrade 1 item 121.
    const int32_t n = f.Of(items, grv_items).Int();
    const std::string dev = Game_TextOf(At(list, grv_upg, i));
    f.Of(items, grv_item)[n] = CValue(("upg_" + dev).c_str());
    int32_t s = 0, w = 1, h = 1;
    const CValue slot = At(list, grv_upg_slot, i);
    for (int32_t j = 0; j < 9; ++j) {
      // All three assignments belong to the condition: "roof" gives kind 1 at 3 x 2. Without a
      // match the values set above remain, so the item is 1 x 1 and not the 2 x 2 of kind 0.
      if (slot.Text() != nullptr && Game_TextOf(slot) == kSlots[j].key) s = j, w = kSlots[j].w, h = kSlots[j].h;
    }
    const CValue slotName = f.Call(grf_string_upper, {CValue(kSlots[s].name)});
    const std::string desc = "[#7DB29B]-CAR UPGRADE: " + Game_TextOf(slotName) + "-[/color]\n" +
                             Game_TextOf(At(list, grv_upg_desc, i));
    std::string tags = Game_TextOf(At(list, grv_upg_item_tags, i));
    if (dev == "basic_wheels" || dev == "idiot_flowers") tags += ",non_shop";
    const double price = Num(At(list, grv_upg_price, i), -1);
    CValue sprite = At(list, grv_upg_item_sprite, i);
    // The fallback follows the kind found above, so an unknown slot key gives the engine picture.
    if (Num(sprite, -1) == -1) sprite = f.Self(grv_slot_default_item_sprite)[s].Get();
    f.Of(items, grv_item_name)[n] = At(list, grv_upg_title, i);
    f.Of(items, grv_item_desc)[n] = CValue(desc.c_str());
    f.Of(items, grv_item_type)[n] = CValue("upgrade");
    f.Of(items, grv_item_w)[n] = CValue(w);
    f.Of(items, grv_item_h)[n] = CValue(h);
    f.Of(items, grv_item_upg_slot)[n] = CValue(s);
    f.Of(items, grv_item_upg_id)[n] = CValue(i);
    f.Of(items, grv_item_tag_string)[n] = CValue(tags.c_str());
    // Only -1 is replaced by 25; a price of 0 stays 0.
    f.Of(items, grv_item_price)[n] = CValue(price == -1 ? 25 : price);
    f.Of(items, grv_item_max_shop_amount)[n] = CValue(1);
    f.Of(items, grv_item_min_shop_amount)[n] = CValue(1);
    f.Of(items, grv_item_sprite)[n] = sprite;
    // A negative sprite has no frames to ask for, so its count is set to 0.
    f.Of(items, grv_item_iis)[n] = Num(sprite, -1) >= 0 ? f.Call(grf_sprite_get_number, {sprite}) : CValue(0);
    f.Of(items, grv_item_charges)[n] = CValue(1);
    for (const CVariableBinding* zero : {&grv_item_cons_stats, &grv_item_cures, &grv_item_buffs, &grv_item_bonus_cons_stats,
                                         &grv_item_bonus_cures, &grv_item_bonus_buffs}) {
      f.Of(items, *zero)[n] = CValue(0);
    }
    for (const CVariableBinding* none : {&grv_item_bonus_type, &grv_item_bonus_req, &grv_item_bonus_text}) {
      f.Of(items, *none)[n] = CValue("none");
    }
    f.Of(items, grv_item_pattern)[n] = CValue("none");
    f.Of(items, grv_item_unique)[n] = CValue(false);
    f.Of(items, grv_item_disabled)[n] = CValue(false);
    // The link back to item_upg_id; scr_upgrades_disable_items goes from upgrade to item through
    // it.
    f.Self(grv_upg_item)[i] = CValue(n);
    f.Of(items, grv_items) = CValue(n + 1);
  }
}

}  // namespace upgrade_list

// The order matters: slot kinds come first because Items takes default sprites from them, then the
// records, then their items, and only then the disabling, which needs the item links.
QXL_EVENT(obj_upgrade_list, Create, 0) {
  using namespace upgrade_list;
  f.Self(grv_slots) = CValue(9);
  for (int32_t j = 0; j < 9; ++j) {
    f.Self(grv_slot)[j] = CValue(kSlots[j].key);
    f.Self(grv_slot_name)[j] = CValue(kSlots[j].name);
    f.Self(grv_slot_w)[j] = CValue(kSlots[j].w);
    f.Self(grv_slot_h)[j] = CValue(kSlots[j].h);
    f.Self(grv_slot_sprite)[j] = garage_kit::Sprite(f, kSlots[j].frame);
    f.Self(grv_slot_default_item_sprite)[j] = garage_kit::Sprite(f, kSlots[j].picture);
  }
  TextTable_Read(f, f.self, kUpgrades);
  f.Self(grv_active_upgrades) = CValue(0);
  Items(f, f.SelfValue());
  f.Call(qxl_Script_scr_upgrades_disable_items);
  // Tags of the appended items, split as the item table splits its own.
  const CValue items = garage_kit::Obj(f, "obj_item_list");
  const int32_t count = f.Of(items, grv_items).Int();
  // Only the appended items are split; with 120 old items and 40 upgrades these are 120 to 159.
  for (int32_t index = f.Self(grv_old_items).Int(); index < count; ++index) {
    const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {f.Of(items, grv_item_tag_string)[index].Get()});
    f.Of(items, grv_item_tag)[index] = tags;
    // item_tags holds the number of entries in item_tag, not the tags themselves.
    f.Of(items, grv_item_tags)[index] = CValue(tags.Length());
  }
  f.Self(grv_car_wears) = CValue(6);
  for (int32_t k = 0; k < 6; ++k) {
    f.Self(grv_car_wear)[k] = CValue(kWears[k].name);
    f.Self(grv_car_wear_sprites)[k] = CValue(kWears[k].sprites);
    // Layers count from 0, so duct_tape with 7 loads the sprites ending in _0 to _6.
    for (int32_t layer = 0; layer < kWears[k].sprites; ++layer) {
      const std::string name = std::string("spr_car_wear_") + kWears[k].name + "_" + std::to_string(layer);
      f.Self(grv_car_wear_sprite)[k][layer] = garage_kit::Sprite(f, name.c_str());
    }
  }
  // Dirt keeps a second layer that nothing draws (its count is 1).
  f.Self(grv_car_wear_sprite)[0][1] = garage_kit::Sprite(f, "spr_car_wear_dirt_1");
}

// Every upgrade item is enabled, then disabled again where the current car may not take it.
QXL_SCRIPT(scr_upgrades_disable_items) {
  if (!garage_kit::Exists(f, "obj_upgrade_list") || !garage_kit::Exists(f, "obj_item_list")) return;
  const CValue list = garage_kit::List(f);
  const CValue items = garage_kit::Obj(f, "obj_item_list");
  const double car = garage_kit::Num(Global(grv_CURRENT_CAR).Get(), 0);
  // A car outside 0 to 2 has no availability entry, so every upgrade item stays enabled for it; a
  // car that is not a number counts as 0.
  const bool known = car == 0 || car == 1 || car == 2;
  const int32_t upgrades = f.Of(list, grv_upgrades).Int();
  for (int32_t u = 0; u < upgrades; ++u) {
    const int32_t item = f.Of(list, grv_upg_item)[u].Int();
    // Clearing first lets the script run again after a change of car without keeping the previous
    // car's locks. It also clears a disabled flag set on an upgrade item for any other reason.
    f.Of(items, grv_item_disabled)[item] = CValue(false);
    if (known && !f.Of(list, grv_upg_available)[u][int32_t(car)].Bool()) f.Of(items, grv_item_disabled)[item] = CValue(true);
  }
}

GRG_BIND(scr_upgrades_disable_items)
