// The icon strings of the map's destinations: one in-line sprite tag per
// thing a place offers, optionally wrapped in a region named after the
// icon's option type, which the map compares with the icon table's option
// names to show the icon's title.
// Invariants: every region name is an option type or one of the shop
// categories ("thrift_shop", "part_shop", "home"), never a type that draws no
// icon; the current destination's stored string is empty; a far destination
// that is neither hovered nor reachable shows only the icon kinds switched on
// in the icon legend.
#include <string>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace icon_strings {

using namespace map_kit;

constexpr double kHomeIcon = 4050, kDefaultSmallIcon = 4057;

bool Skipped(const CValue& type) {
  for (const char* t : {"goal", "dialogue", "race", "hospital", "none"}) {
    if (IsText(type, t)) return true;
  }
  return false;
}

// The tables one icon string reads, looked up once per string (the map
// rebuilds every destination's string at once).
struct Tables {
  CValue options, names, types, shops, optionIcons;  // the destination table's options
  int32_t icons = 0;
  CValue big, small;  // its icon table
  int32_t rows = 0;
  CValue rowIcons, rowActive;  // the map's icon legend
  Tables(const CScriptFrame& f, bool legend) {
    const CValue list = Exists(f, "obj_destination_list") ? Obj(f, "obj_destination_list") : CValue(kNoone);
    options = Field(list, mv_dest_options);
    names = Field(list, mv_dest_option);
    types = Field(list, mv_option_type);
    shops = Field(list, mv_option_shop_type);
    optionIcons = Field(list, mv_option_ss_icon);
    Icons(list);
    if (!legend) return;
    const CValue map = Obj(f, "obj_map");
    rows = Int(Field(map, mv_ic_legend_icons), 0);
    rowIcons = Field(map, mv_ic_legend_icon);
    rowActive = Field(map, mv_ic_legend_icon_active);
  }
  void Icons(const CValue& list) {
    icons = Int(Field(list, mv_icons), 0);
    big = Field(list, mv_icon);
    small = Field(list, mv_icon_small);
  }
  // The small variant: the last icon-table entry of the sprite, or the default.
  CValue Small(const CValue& sprite) const {
    CValue out(kDefaultSmallIcon);
    for (int32_t n = 0; n < icons; ++n) {
      if (Elem(big, n) == sprite) out = Elem(small, n);
    }
    return out;
  }
  // Whether an icon legend row holds the sprite and is switched on.
  bool Shows(const CValue& sprite) const {
    for (int32_t m = 0; m < rows; ++m) {
      if (Elem(rowIcons, m) == sprite && Flag(Elem(rowActive, m))) return true;
    }
    return false;
  }
};

// The option types of destination kind k, as a list "type, type, ".
std::string TagList(const CScriptFrame& f, const Tables& t, const CValue& k) {
  const int32_t kind = Int(k);
  const int32_t options = Int(Elem(t.options, kind), 0);
  const CValue names = Elem(t.names, kind);
  std::string list;
  for (int32_t i = 0; i < options; ++i) {
    const CValue name = Elem(names, i);
    const int32_t o = Int(Call(f, mcall_scr_destination_option_get_id, {name}));
    CValue type = Elem(t.types, o);
    if (Skipped(type)) continue;
    if (IsText(type, "shop")) {
      const CValue shop = Elem(t.shops, o);
      if (IsText(shop, "thrift")) type = CValue("thrift_shop");
      if (IsText(shop, "mechanic")) type = CValue("part_shop");
      if (IsText(shop, "home")) type = CValue("home");
    }
    list += Str(f, type) + ", ";
    if (IsText(name, "gas_shop_forest")) list += "gas, ";
    if (IsText(name, "explore_city")) list += "thrift_shop, ";
  }
  return list;
}

}  // namespace icon_strings

QXL_SCRIPT(scr_map_dest_get_icon_string) {
  using namespace icon_strings;
  const bool small = Flag(f.Arg(1)), regions = Flag(f.Arg(2)), filtered = Flag(f.Arg(3));
  const Tables t(f, filtered);
  const CValue kind = Elem(Read(f, "obj_map", mv_dest_id), Int(f.Arg(0)));
  const std::string list = TagList(f, t, kind);
  f.Call(mfn_show_debug_message, {CValue("get icon string")});
  f.Call(mfn_show_debug_message, {CValue(list.c_str())});
  const CValue tags = Call(f, mcall_scr_string_get_tags_arr, {CValue(list.c_str())});
  const int32_t n = tags.Length() > 0 ? tags.Length() - 1 : 0;
  f.Self(mv_legend_icons) = CValue(n);
  std::string text;
  for (int32_t j = 0; j < n; ++j) {
    const CValue tag = tags[j];
    CValue sprite = Elem(t.optionIcons, Int(Call(f, mcall_scr_destination_option_type_get_id, {tag}), 0));
    if (IsText(tag, "home")) sprite = CValue(kHomeIcon);
    if (small) {
      sprite = t.Small(sprite);
      f.Self(mv__return_icon) = sprite;  // what the small-icon lookup leaves
    }
    f.Self(mv_legend_icon)[j] = sprite;
    if (filtered && !t.Shows(sprite)) continue;
    const std::string icon = "[" + Str(f, f.Call(mfn_sprite_get_name, {sprite})) + "," + (small ? "1" : "0") + "] ";
    text += regions ? "[region," + Str(f, tag) + "]" + icon + "[/region]" : icon;
  }
  f.Self(mv_icon_scrib_text) = CValue(text.c_str());
  f.Return(CValue(text.c_str()));
}
GAME_BIND_SCRIPT(scr_map_dest_get_icon_string);

QXL_SCRIPT(scr_map_dest_update_icon_string) {
  using namespace icon_strings;
  const CValue d = f.Arg(0);
  const bool near = f.Self(mv_dest_hovered).Get() == d || Flag(Elem(f.Self(mv_dest_available).Get(), Int(d)));
  f.Self(mv_dest_icon_string)[Int(d)] =
      f.Call(qxl_Script_scr_map_dest_get_icon_string, {d, CValue(true), CValue(true), CValue(!near)});
  if (f.Self(mv_dest_current).Get() == d) f.Self(mv_dest_icon_string)[Int(d)] = CValue("");
}
GAME_BIND_SCRIPT(scr_map_dest_update_icon_string);

QXL_SCRIPT(scr_map_dests_update_icon_string) {
  using namespace icon_strings;
  f.Call(mfn_show_debug_message, {CValue("scr_map_dests_update_icon_string called")});
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    const int32_t n = Int(w.Self(mv_destinations).Get(), 0);
    for (int32_t i = 0; i < n; ++i) w.Call(qxl_Script_scr_map_dest_update_icon_string, {CValue(i)});
  }
}
GAME_BIND_SCRIPT(scr_map_dests_update_icon_string);

QXL_SCRIPT(scr_sss_icon_get_small) {
  using namespace icon_strings;
  Tables t(f, false);
  f.Self(mv__return_icon) = t.Small(f.Arg(0));
  f.Return(f.Self(mv__return_icon).Get());
}
GAME_BIND_SCRIPT(scr_sss_icon_get_small);
