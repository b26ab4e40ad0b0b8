// The destination's unweighted sprite pool: entries are only appended, a
// removal only marks every entry of that sprite, and each live entry is
// drawn with the same chance. Invariant: `sprite` and `removed` always hold
// `count` elements; `get` on a list with no live entry answers -1 at once
// (callers place no prop) instead of redrawing for ever.
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"

namespace dest_sprite_list {

void Append(const CScriptFrame& f, const CValue& sprite) {
  const int32_t at = f.Self(dn_count).Int();
  f.Self(dn_sprite)[at] = sprite;
  f.Self(dn_removed)[at] = CValue(false);
  f.Self(dn_count) = CValue(at + 1);
}

bool AnyLive(const CScriptFrame& f, int32_t n) {
  const CValue removed = f.Self(dn_removed);
  for (int32_t i = 0; i < n; ++i) {
    if (!removed[i].Bool()) return true;
  }
  return false;
}

}  // namespace dest_sprite_list

QXL_SCRIPT(struct_dest_sprite_list_add) { dest_sprite_list::Append(f, f.Arg(0)); }

QXL_SCRIPT(struct_dest_sprite_list_remove) {
  const int32_t n = f.Self(dn_count).Int();
  const CValue sprites = f.Self(dn_sprite);
  for (int32_t i = 0; i < n; ++i) {
    if (sprites[i] == f.Arg(0)) f.Self(dn_removed)[i] = CValue(true);
  }
}

// Rejection over the full range: removed entries stay in the draw range.
QXL_SCRIPT(struct_dest_sprite_list_get) {
  const int32_t n = f.Self(dn_count).Int();
  if (n <= 0 || !dest_sprite_list::AnyLive(f, n)) return f.Return(CValue(-1));
  const CValue removed = f.Self(dn_removed);
  int32_t i = f.Call(dnf_irandom, {CValue(n - 1)}).Int();
  while (removed[i].Bool()) i = f.Call(dnf_irandom, {CValue(n - 1)}).Int();
  f.Return(f.Self(dn_sprite)[i].Get());
}

// Sprites keep their own origins here.
QXL_SCRIPT(struct_dest_sprite_list_change_offset) {}

QXL_SCRIPT(struct_dest_sprite_list_add_from_tag) {
  const CValue names = f.Call(dnf_tag_get_assets, {f.Arg(0)});
  for (int32_t i = 0; i < names.Length(); ++i) {
    dest_sprite_list::Append(f, f.Call(dnf_asset_get_index, {names[i]}));
  }
}

QXL_CONSTRUCTOR(struct_dest_sprite_list) {
  f.Self(dn_count) = CValue(0);
  f.Self(dn_sprite) = f.Call(dnf_array_create, {CValue(0)});
  f.Self(dn_removed) = f.Call(dnf_array_create, {CValue(0)});
  for (int32_t i = 0; i < f.argc; ++i) dest_sprite_list::Append(f, f.Arg(i));
  f.Self(dn_add) = f.Method(&qxl_Script_struct_dest_sprite_list_add);
  f.Self(dn_remove) = f.Method(&qxl_Script_struct_dest_sprite_list_remove);
  f.Self(dn_get) = f.Method(&qxl_Script_struct_dest_sprite_list_get);
  f.Self(dn_change_offset) = f.Method(&qxl_Script_struct_dest_sprite_list_change_offset);
  f.Self(dn_add_from_tag) = f.Method(&qxl_Script_struct_dest_sprite_list_add_from_tag);
}

// The file's top level only binds the constructor.
QXL_GLOBAL_SCRIPT(scr_dest_bg_structs) {
  Global(dn_struct_dest_sprite_list) = CValue::Method(&qxl_Script_struct_dest_sprite_list, nullptr);
}
