// Option kinds read by key, by type and by index, and the defaults every
// kind starts from. Invariants: the scans by key and by type always run over
// all `options` rows and keep the highest match, answering row 0 (the work
// station) when nothing matches; "map" and "sleep" are answered by name and
// never looked up; an index outside the table is the engine's array error.
#include <cstring>
#include <string>

#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/TextTables.h"

CValue Dest_List(const CScriptFrame& f) {
  CValue index = Global(dn___dest_obj_list);
  if (index.Kind() == VALUE_UNSET || index.IsUndefined()) {  // not looked up yet in this game
    index = Game_ObjectIndex(f, "obj_destination_list");
    Global(dn___dest_obj_list) = index;
  }
  return index;
}

void Dest_Say(const CScriptFrame& f, const std::string& text) {
  f.Call(dnf_show_debug_message, {CValue(text.c_str())});
}

namespace dest_option_lookups {

// The highest row below `options` whose column entry is the text `wanted`,
// 0 when none is. The column is read in place: every placement scans it.
int32_t LastRow(const CScriptFrame& f, const CVariableBinding& column, const CValue& wanted) {
  const CValue list = Dest_List(f);
  const int32_t count = f.Of(list, dn_options).Int();
  const CValue values = f.Of(list, column);
  const char* text = wanted.Text();
  int32_t found = 0;
  if (text == nullptr || count <= 0) return found;
  if (values.Length() < count) {
    (void)values[values.Length()];  // a short column is the engine's range error
    return found;
  }
  const RValue* entries = values.v.arr->items;
  for (int32_t i = 0; i < count; ++i) {
    const char* entry = RValue_StringText(&entries[i]);
    if (entry != nullptr && std::strcmp(entry, text) == 0) found = i;
  }
  return found;
}

bool Named(const CValue& v, const char* name) { return v.Text() != nullptr && std::strcmp(v.Text(), name) == 0; }

}  // namespace dest_option_lookups

// Writes at index k of self's arrays (longer arrays grow), in the table's order.
QXL_SCRIPT(scr_dest_option_base_values) {
  const int32_t k = f.Arg(0).Int();
  f.Self(dn_option_sprites)[k] = CValue(1);
  f.Self(dn_option_quest)[k] = CValue(0);
  f.Self(dn_option_extra)[k] = CValue(-1);
  f.Self(dn_option_shop_type)[k] = CValue("none");
  f.Self(dn_option_desc)[k] = CValue("no desc");
  f.Self(dn_option_title)[k] = CValue("no title");
  f.Self(dn_option_pre_extra_x)[k] = CValue(0);
  f.Self(dn_option_post_extra_x)[k] = CValue(0);
  f.Self(dn_option_enter_sound)[k] = CValue(-1);
  f.Self(dn_option_light_sprite)[k] = CValue(-1);
  f.Self(dn_option_front_sprite)[k] = CValue(-1);
  f.Self(dn_option_very_front_sprite)[k] = CValue(-1);
  f.Self(dn_option_city_reflection)[k] = CValue(-1);
  f.Self(dn_option_night_sprite)[k] = CValue(-1);
  f.Self(dn_option_rain_sprite)[k] = CValue(-1);
  f.Self(dn_option_introspection)[k] = CValue(-1);
  f.Self(dn_option_world_sound)[k] = CValue(-1);
  f.Self(dn_option_allow_hh)[k] = CValue(true);
  f.Self(dn_option_hh_pos)[k] = CValue(180);
}

QXL_SCRIPT(scr_destination_option_get_id) { f.Return(CValue(dest_option_lookups::LastRow(f, dn_option, f.Arg(0)))); }

// Two categories of the map are no option type: they stand for a row by key.
QXL_SCRIPT(scr_destination_option_type_get_id) {
  using namespace dest_option_lookups;
  CValue id(LastRow(f, dn_option_type, f.Arg(0)));
  if (Named(f.Arg(0), "thrift_shop")) id = f.Call(qxl_Script_scr_destination_option_get_id, {"shop_thrift_forest"});
  if (Named(f.Arg(0), "part_shop")) id = f.Call(qxl_Script_scr_destination_option_get_id, {"car_part_shop"});
  f.Return(id);
}

QXL_SCRIPT(scr_destination_option_get_name) {
  using namespace dest_option_lookups;
  const CValue name = f.Arg(0);
  if (Named(name, "sleep") || Named(name, "map")) return f.Return(name);
  const CValue k = f.Call(qxl_Script_scr_destination_option_get_id, {name});
  f.Return(f.Of(Dest_List(f), dn_option_text)[k.Int()].Get());
}

QXL_SCRIPT(scr_destination_option_get_dev_name) {
  if (f.Arg(0) == -1.0) return f.Return(CValue("error"));
  f.Return(f.Of(Dest_List(f), dn_option)[f.Arg(0).Int()].Get());
}

// A variant among the first option_sprites entries, drawn anew on every call.
QXL_SCRIPT(scr_destination_option_get_sprite) {
  using namespace dest_option_lookups;
  const CValue name = f.Arg(0);
  if (Named(name, "sleep")) return f.Return(CValue(0));
  if (Named(name, "map")) return f.Return(CValue(1));
  const int32_t k = f.Call(qxl_Script_scr_destination_option_get_id, {name}).Int();
  const CValue list = Dest_List(f);
  const CValue n = f.Of(list, dn_option_sprites)[k];
  const int32_t v = f.Call(dnf_irandom, {n - 1}).Int();
  f.Return(f.Of(list, dn_option_sprite)[k][v].Get());
}

QXL_SCRIPT(scr_destination_option_get_type) {
  const CValue k = f.Call(qxl_Script_scr_destination_option_get_id, {f.Arg(0)});
  f.Return(f.Of(Dest_List(f), dn_option_type)[k.Int()].Get());
}

// The table has no cost column; the script answers undefined.
QXL_SCRIPT(scr_destination_option_get_cost) { (void)f.Arg(0); }

#define DEST_BIND(name) Global(dn_##name) = CValue::Method(&qxl_Script_##name, nullptr)
QXL_GLOBAL_SCRIPT(scr_dest_option_base_values) { DEST_BIND(scr_dest_option_base_values); }
QXL_GLOBAL_SCRIPT(scr_destination_option_get_cost) { DEST_BIND(scr_destination_option_get_cost); }
QXL_GLOBAL_SCRIPT(scr_destination_option_get_id) {
  DEST_BIND(scr_destination_option_get_id);
  DEST_BIND(scr_destination_option_type_get_id);
}
QXL_GLOBAL_SCRIPT(scr_destination_option_get_name) {
  DEST_BIND(scr_destination_option_get_name);
  DEST_BIND(scr_destination_option_get_dev_name);
}
QXL_GLOBAL_SCRIPT(scr_destination_option_get_sprite) { DEST_BIND(scr_destination_option_get_sprite); }
QXL_GLOBAL_SCRIPT(scr_destination_option_get_type) { DEST_BIND(scr_destination_option_get_type); }
#undef DEST_BIND
