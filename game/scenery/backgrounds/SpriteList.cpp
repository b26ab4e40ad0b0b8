// The weighted sprite list: entries are only appended, a removal only marks
// its entry, and every entry's weight (its sprite's x origin when added, at
// least 1) is stored once and never recomputed.
// Invariant: count, sprite, sprite_rarity and removed always have count
// elements; an empty list, or one with no entry left to draw, answers the
// spacer sprite with its message instead of drawing for ever.
#include <cmath>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_sprite_list {

using namespace bg_kit;

CValue Spacer(const CScriptFrame& f) {
  Say(f, "no sprites in struct, returned spr_bg_space_64");
  return Asset(f, "spr_bg_space_64");
}

void Append(const CScriptFrame& f, const CValue& sprite) {
  const int32_t at = f.Self(var_count).Int();
  f.Self(var_sprite)[at] = sprite;
  f.Self(var_removed)[at] = CValue(false);
  f.Self(var_sprite_rarity)[at] = CValue(std::max(1.0, f.Call(fn_sprite_get_xoffset, {sprite}).Real()));
  f.Self(var_count) = CValue(at + 1);
}

// The entries that may be drawn.
std::vector<int32_t> Eligible(const CScriptFrame& f) {
  std::vector<int32_t> out;
  const int32_t n = f.Self(var_count).Int();
  const CValue removed = f.Self(var_removed);
  for (int32_t i = 0; i < n; ++i) {
    if (!removed[i].Bool()) out.push_back(i);
  }
  return out;
}

}  // namespace bg_sprite_list

QXL_SCRIPT(struct_sprite_list_add) {
  using namespace bg_sprite_list;
  const CValue sprite = f.Arg(0);
  const bool tall = f.Arg(1).IsUndefined() ? false : f.Arg(1).Bool();
  bool accepted = f.Call(fn_sprite_get_height, {sprite}).Real() <= 255 || tall;
  if (!accepted) accepted = f.Call(fn_asset_has_tags, {sprite, "fg", CValue(1)}).Bool();
  if (!accepted) {
    Say(f, "didn't add sprite (" + Game_TextOf(f.Call(fn_sprite_get_name, {sprite})) +
               ", since its height exceeds 255 pixels");
    return;
  }
  Append(f, sprite);
}

QXL_SCRIPT(struct_sprite_list_remove) {
  const int32_t n = f.Self(var_count).Int();
  const CValue sprites = f.Self(var_sprite);
  for (int32_t i = 0; i < n; ++i) {
    if (sprites[i] == f.Arg(0)) f.Self(var_removed)[i] = CValue(true);
  }
}

QXL_SCRIPT(struct_sprite_list_get) {
  using namespace bg_sprite_list;
  // Every entry removed: the redraw would never end, so the spacer answers.
  if (f.Self(var_count).Int() <= 0 || Eligible(f).empty()) return f.Return(Spacer(f));
  const CValue removed = f.Self(var_removed);
  const double last = f.Self(var_count).Real() - 1;
  int32_t i = int32_t(Irandom(f, last));
  while (removed[i].Bool()) i = int32_t(Irandom(f, last));
  f.Return(f.Self(var_sprite)[i].Get());
}

QXL_SCRIPT(struct_sprite_list_get_from_rarity) {
  using namespace bg_sprite_list;
  if (f.Self(var_count).Int() <= 0) return f.Return(Spacer(f));
  const CValue pool = f.Call(fn_ds_list_create);
  const CValue rarity = f.Self(var_sprite_rarity);
  for (int32_t i : Eligible(f)) {
    const double copies = std::trunc(rarity[i].Real());
    for (double c = 0; c < copies; ++c) f.Call(fn_ds_list_add, {pool, CValue(i)});
  }
  // Every weight cut below 1 leaves an empty pool: the spacer answers.
  if (f.Call(fn_ds_list_size, {pool}).Int() == 0) {
    f.Call(fn_ds_list_destroy, {pool});
    return f.Return(Spacer(f));
  }
  f.Call(fn_ds_list_shuffle, {pool});
  const int32_t chosen = f.Call(fn_ds_list_find_value, {pool, CValue(0)}).Int();
  f.Call(fn_ds_list_destroy, {pool});
  f.Return(f.Self(var_sprite)[chosen].Get());
}

QXL_SCRIPT(struct_sprite_list_change_offset) {
  const int32_t n = f.Self(var_count).Int();
  const CValue sprites = f.Self(var_sprite);
  for (int32_t i = 0; i < n; ++i) {
    const CValue s = sprites[i];
    f.Call(fn_sprite_set_offset, {s, f.Call(fn_sprite_get_width, {s}) * 0.5, f.Call(fn_sprite_get_height, {s})});
  }
}

QXL_SCRIPT(struct_sprite_list_change_offset_from_sprite) {
  const CValue ref = f.Arg(0);
  const CValue x = f.Call(fn_sprite_get_xoffset, {ref}), y = f.Call(fn_sprite_get_yoffset, {ref});
  const int32_t n = f.Self(var_count).Int();
  const CValue sprites = f.Self(var_sprite);
  for (int32_t i = 0; i < n; ++i) {
    if (sprites[i] != ref) f.Call(fn_sprite_set_offset, {sprites[i], x, y});
  }
}

QXL_SCRIPT(struct_sprite_list_add_from_tag) {
  using namespace bg_kit;
  const CValue names = f.Call(fn_tag_get_assets, {f.Arg(0)});
  Say(f, "Adding sprites from tag: " + Str(f, f.Arg(0)));
  Say(f, "sprites found: " + Str(f, CValue(names.Length())));
  const CValue tall = f.Arg(1).IsUndefined() ? CValue(false) : f.Arg(1);
  for (int32_t i = 0; i < names.Length(); ++i) {
    f.Call(qxl_Script_struct_sprite_list_add, {f.Call(fn_asset_get_index, {names[i]}), tall});
  }
}

QXL_CONSTRUCTOR(struct_sprite_list) {
  f.Self(var_count) = CValue(0);
  f.Self(var_sprite) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_sprite_rarity) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_removed) = f.Call(fn_array_create, {CValue(0)});
  // The constructor takes sprites of any height.
  for (int32_t i = 0; i < f.argc; ++i) bg_sprite_list::Append(f, f.Arg(i));
  f.Self(var_add) = f.Method(&qxl_Script_struct_sprite_list_add);
  f.Self(var_remove) = f.Method(&qxl_Script_struct_sprite_list_remove);
  f.Self(var_get) = f.Method(&qxl_Script_struct_sprite_list_get);
  f.Self(var_get_from_rarity) = f.Method(&qxl_Script_struct_sprite_list_get_from_rarity);
  f.Self(var_change_offset) = f.Method(&qxl_Script_struct_sprite_list_change_offset);
  f.Self(var_change_offset_from_sprite) = f.Method(&qxl_Script_struct_sprite_list_change_offset_from_sprite);
  f.Self(var_add_from_tag) = f.Method(&qxl_Script_struct_sprite_list_add_from_tag);
}

BG_BIND_SCRIPT(struct_sprite_list)
