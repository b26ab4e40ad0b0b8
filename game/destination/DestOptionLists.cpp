// A destination's option names: drawn at random from the option table's
// keys for the test destination, or read from the kind of a map place with
// their icons, and the world x of an option of the next destination.
// Invariants: a drawn list asks for no more names than the pool holds
// distinct keys, so the redraw always ends; every list ends with the base
// options; a kind without options gives an empty icon array.
#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace dest_option_lists {

// The option names of a place's kind joined by ", " (each one followed by it).
CValue KindText(const CScriptFrame& f, const CValue& place) {
  const CValue kind = f.Of(Game_ObjectIndex(f, "obj_map"), dn_dest_id)[place.Int()];
  const CValue list = Dest_List(f);
  const int32_t n = f.Of(list, dn_dest_options)[kind.Int()].Int();
  std::string text;
  for (int32_t i = 0; i < n; ++i) text += Game_TextOf(f.Of(list, dn_dest_option)[kind.Int()][i]) + ", ";
  return CValue(text.c_str());
}

}  // namespace dest_option_lists

// The pool is the whole option table: `options` keys in row order.
QXL_SCRIPT(scr_destination_get_options) {
  const CValue list = Dest_List(f);
  const int32_t size = f.Of(list, dn_options).Int();
  const CValue pool = f.Of(list, dn_option);
  std::set<std::string> distinct;
  for (int32_t k = 0; k < size; ++k) distinct.insert(Game_TextOf(pool[k]));
  // More names than the pool holds distinct keys would redraw for ever.
  int32_t count = f.Arg(0).IsUndefined() ? 0 : f.Arg(0).Int();
  if (count > int32_t(distinct.size())) count = int32_t(distinct.size());
  if (count < 0) count = 0;
  auto draw = [&] { return pool[f.Call(dnf_irandom, {CValue(size - 1)}).Int()]; };
  for (int32_t i = 0; i < count; ++i) {
    f.Self(dn_option)[i] = draw();
    for (int32_t j = i - 1; j >= 0; --j) {
      while (f.Self(dn_option)[i].Get() == f.Self(dn_option)[j].Get()) f.Self(dn_option)[i] = draw();
    }
  }
  // The base options follow the drawn names directly.
  f.Self(dn_options) = CValue(count);
  const int32_t bases = f.Of(list, dn_base_options).Int();
  for (int32_t k = 0; k < bases; ++k) {
    f.Self(dn_option)[f.Self(dn_options).Int()] = f.Of(list, dn_base_option)[k].Get();
    f.Self(dn_options) += CValue(1);
  }
}

QXL_SCRIPT(scr_dest_get_options_arr) {
  f.Return(f.Call(qxl_Script_scr_string_get_tags_arr, {dest_option_lists::KindText(f, f.Arg(0))}));
}

QXL_SCRIPT(scr_dest_get_icons_arr) {
  const CValue names = f.Call(qxl_Script_scr_string_get_tags_arr, {dest_option_lists::KindText(f, f.Arg(0))});
  const int32_t length = names.Length() - 1;  // the trailing separator's empty name
  CValue result = f.Call(dnf_array_create, {CValue(0)});
  const CValue icons = f.Of(Dest_List(f), dn_option_ss_icon);
  for (int32_t i = 0; i < length; ++i) {
    const CValue id = f.Call(qxl_Script_scr_destination_option_get_id, {names[i]});
    result[i] = icons[id.Int()];
  }
  f.Return(result);
}

QXL_SCRIPT(scr_dest_option_get_world_x) {
  CValue result(0);
  const CValue i = f.Arg(0);
  if (i != -1.0 && Game_InstanceExists(f, "obj_road_controller")) {
    QXL_WITH(w, f, Game_ObjectIndex(f, "obj_road_controller")) {
      const CValue base = w.Self(dn_cam_x).Get() - w.Self(dn_dest_pos).Get() + 240;
      result = w.Self(dn_next_dest_option_x)[i.Int()].Get() + base - w.Self(dn_next_dest_option_x_extra)[i.Int()].Get();
    }
  }
  f.Return(result);
}

#define DEST_BIND(name) Global(dn_##name) = CValue::Method(&qxl_Script_##name, nullptr)
QXL_GLOBAL_SCRIPT(scr_destination_get_options) { DEST_BIND(scr_destination_get_options); }
// One file holds both getters of a place's kind.
QXL_GLOBAL_SCRIPT(scr_dest_get_icons_arr) {
  DEST_BIND(scr_dest_get_icons_arr);
  DEST_BIND(scr_dest_get_options_arr);
}
QXL_GLOBAL_SCRIPT(scr_dest_option_get_world_x) { DEST_BIND(scr_dest_option_get_world_x); }
#undef DEST_BIND
