// Items chosen by tags and by named pools. A tag string lists wanted tags
// and "!"-excluded ones; an item is a candidate once for each wanted tag it
// carries, so such duplicates weigh the draw.
// Invariants: the table is only read; a random pick never returns an item
// that carries an excluded tag, and never loops when none can pass.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace item_picks {

struct TagString {
  std::vector<std::string> wanted;
  std::vector<std::string> excluded;  // the names, every "!" removed
};

TagString Split(const CScriptFrame& f, const CValue& text) {
  TagString out;
  const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {text});
  for (int32_t i = 0; i < tags.Length(); ++i) {
    std::string tag = Game_TextOf(tags[i]);
    if (!tag.empty() && tag[0] == '!') {
      Text_ReplaceAll(&tag, "!", "");
      out.excluded.push_back(tag);
    } else {
      out.wanted.push_back(tag);
    }
  }
  return out;
}

// The table's tag columns, read once per call (the scans touch every item).
struct TagColumns {
  CValue tags, counts, disabled;
  int32_t items;
  explicit TagColumns(const CScriptFrame& f) {
    const CValue list = Game_ObjectIndex(f, "obj_item_list");
    tags = f.Of(list, var_item_tag);
    counts = f.Of(list, var_item_tags);
    disabled = f.Of(list, var_item_disabled);
    items = f.Of(list, var_items).Int();
  }
  // The tag test of scr_item_got_tag: one of the item's tags equals it.
  bool Carries(int32_t item, const std::string& tag) const {
    if (item < 0 || item >= tags.Length() || item >= counts.Length()) return false;
    // Read in place: the scans touch every tag of every item.
    const RValue& own = tags.v.arr->items[item];
    const int32_t length = RValue_Kind(&own) == VALUE_ARRAY && own.arr != nullptr ? own.arr->length : 0;
    const int32_t n = std::min(RValue_GetInt32(&counts.v.arr->items[item]), length);
    for (int32_t k = 0; k < n; ++k) {
      const char* t = RValue_StringText(&own.arr->items[k]);
      if (t != nullptr && std::strcmp(t, tag.c_str()) == 0) return true;
    }
    return false;
  }
  bool CarriesNone(int32_t item, const std::vector<std::string>& excluded) const {
    for (const std::string& tag : excluded) {
      if (Carries(item, tag)) return false;
    }
    return true;
  }
  bool Disabled(int32_t item) const { return item < disabled.Length() && disabled[item].Bool(); }
};

struct Pool {
  const char* name;
  const char* tags;
};

const Pool kPools[] = {
    {"random_car_upgrade", "upgrade_find"},
    {"random_food", "food,!non_shop"},
    {"random_drug", "illegal_drug,legal_drug"},
    {"random_drug_illegal", "illegal_drug"},
    {"random_common_find", "common_find"},
    {"random_trash", "trash"},
    {"random_book", "book"},
    {"random_mushroom", "mushroom"},
    {"random_camping", "camping"},
    {"random_porn", "porn"},
    {"random_scrap", "scrap"},
    {"random_berries", "berries"},
    {"random_box", "box"},
    {"random_music_equipment", "musical_equipment"},
    {"random_spray", "spray"},
};

}  // namespace item_picks

// An id that names no item carries no tag.
QXL_SCRIPT(scr_item_got_tag) {
  const item_picks::TagColumns table(f);
  const int32_t item = f.Arg(0).Int();
  const CValue tag = f.Arg(1);
  const bool valid = item >= 0 && item < table.items && tag.Text() != nullptr;
  f.Return(CValue(valid && table.Carries(item, tag.Text())));
}

QXL_SCRIPT(scr_item_get_from_tag_string) {
  using namespace item_picks;
  const TagString tags = Split(f, f.Arg(0));
  const TagColumns table(f);
  std::vector<int32_t> candidates;
  for (const std::string& tag : tags.wanted) {
    for (int32_t id = 0; id < table.items; ++id) {
      if (table.Carries(id, tag) && !table.Disabled(id)) candidates.push_back(id);
    }
  }
  // Redraws are fresh draws over all candidates; when none can pass there is nothing to draw.
  bool any = false;
  for (int32_t id : candidates) any = any || table.CarriesNone(id, tags.excluded);
  if (!any) {
    f.Return(CValue(-1));
    return;
  }
  const int32_t last = int32_t(candidates.size()) - 1;
  for (;;) {
    const int32_t drawn = candidates[size_t(f.Call(fn_irandom, {last}).Int())];
    if (table.CarriesNone(drawn, tags.excluded)) {
      f.Return(CValue(drawn));
      return;
    }
  }
}

// Disabled items stay in: the shops that draw from these lists test it themselves.
QXL_SCRIPT(scr_item_array_get_from_tag_string) {
  using namespace item_picks;
  const TagString tags = Split(f, f.Arg(0));
  const TagColumns table(f);
  std::vector<int32_t> found;
  for (const std::string& tag : tags.wanted) {
    for (int32_t id = 0; id < table.items; ++id) {
      if (table.Carries(id, tag) && table.CarriesNone(id, tags.excluded)) found.push_back(id);
    }
  }
  if (found.empty()) {
    f.Return(CValue(-1));
    return;
  }
  CValue result = f.Call(fn_array_create, {int32_t(found.size()), 0});
  for (size_t i = 0; i < found.size(); ++i) result[int32_t(i)] = CValue(found[i]);
  f.Return(result);
}

QXL_SCRIPT(scr_item_get_from_pool) {
  using namespace item_picks;
  const std::string name = Game_TextOf(f.Arg(0));
  for (const Pool& pool : kPools) {
    if (name != pool.name) continue;
    CValue result = f.Call(qxl_Script_scr_item_get_from_tag_string, {pool.tags});
    // A missing cat turns up among common finds while its quest is open.
    if (name == "random_common_find") {
      const CValue cat = f.Call(qxl_Script_scr_item_get_id, {"cat"});
      if (!f.Call(qxl_Script_scr_item_got, {cat}).Bool()) {
        const CValue quest = Game_CallByName(f, var_scr_quest_get_id, {"missing_cat"});
        if (Game_CallByName(f, var_scr_quest_got, {quest}).Bool()) result = cat;
      }
    }
    f.Return(result);
    return;
  }
  f.Return(CValue(1));
}

GAME_BIND_SCRIPT(scr_item_got_tag)
GAME_BIND_SCRIPT(scr_item_get_from_tag_string)
GAME_BIND_SCRIPT(scr_item_array_get_from_tag_string)
GAME_BIND_SCRIPT(scr_item_get_from_pool)
