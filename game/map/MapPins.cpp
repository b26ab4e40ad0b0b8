// The quest pins' list on the folding sheet: adding and removing one pin,
// the same for a quest objective's destination value, and emptying it.
// Invariants after every add and remove: dest_pins[d] of the map counts the
// pins standing at d, and the k-th pin at d in list order leans at -45 k
// degrees; a removal keeps the other pins in order, already dropped.
// A destination index outside the map (a loaded quest log) adds no pin, and a
// quest without a colour takes quest 0's, each with a debug line.
#include <vector>

#include "game/map/MapScreenKit.h"

namespace map_pins {

using namespace map_screen;

struct Pin {
  CValue dest, quest, colour;
};

void Debug(const CScriptFrame& f, const std::string& text) {
  f.Call(mfn_show_debug_message, {CValue(text.c_str())});
}

// The colour of quest log entry q in the calendar; quest 0's (with a debug
// line) when the calendar has none for q.
CValue QuestColour(const CScriptFrame& f, const CValue& quest) {
  const CValue colours = Read(f, "obj_calendar", msv_quest_color), ids = Read(f, "obj_calendar", msv_quest_color_id);
  const int32_t q = Int(quest, -1);
  const CValue id = (IsNumber(quest) && q == Num(quest)) ? Elem(ids, q) : CValue();
  const CValue colour = IsNumber(id) ? Elem(colours, Int(id)) : CValue();
  if (IsNumber(colour)) return colour;
  Debug(f, "---quest has no colour, pin takes quest 0's: " + Str(f, quest));
  return Elem(colours, Int(Elem(ids, 0), 0));
}

double DestPins(const CValue& map, int32_t d) {
  return Num(Elem(Field(map, msv_dest_pins), d));
}

void AddPin(const CScriptFrame& f, const CValue& map, const CValue& dest, const CValue& quest) {
  const int32_t d = Int(dest, -1);
  if (!IsNumber(dest) || d != Num(dest) || d < 0 || d >= Int(Field(map, mv_destinations), 0)) {
    Debug(f, "---pin skipped, destination outside the map: " + Str(f, dest));
    return;
  }
  if (!Flag(Elem(Field(map, mv_dest_exists), d)) || Flag(Elem(Field(map, msv_dest_hidden), d))) return;
  const CValue colour = QuestColour(f, quest);
  const int32_t n = Int(Me(f, mv_pins), 0);
  f.Self(mv_pin_x)[n] = CValue(0);
  f.Self(mv_pin_y)[n] = CValue(0);
  f.Self(msv_pin_dest)[n] = CValue(d);
  f.Self(msv_pin_dest_x)[n] = Elem(Field(map, mv_dest_x), d);
  f.Self(msv_pin_dest_y)[n] = Elem(Field(map, mv_dest_y), d);
  f.Self(mv_pin_x_offset)[n] = CValue(0);
  f.Self(mv_pin_y_offset)[n] = CValue(0);
  f.Self(mv_pin_draw)[n] = CValue(false);
  f.Self(msv_pin_tween_t)[n] = CValue(0);
  f.Self(mv_pin_id)[n] = quest;
  f.Self(mv_pin_color)[n] = colour;
  const double here = DestPins(map, d);
  f.Self(msv_pin_angle)[n] = CValue(-45 * here);
  f.Of(map, msv_dest_pins)[d] = CValue(here + 1);
  f.Self(mv_pins) = CValue(n + 1);
}

void RemovePin(const CScriptFrame& f, const CValue& map, const CValue& dest, const CValue& quest) {
  Call(f, mcall_scr_sfx_play, {Asset(f, "sfx_map_pin_remove"), CValue(false), CValue(false)});
  const int32_t n = Int(Me(f, mv_pins), 0);
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (MeAt(f, msv_pin_dest, i) == dest && MeAt(f, mv_pin_id, i) == quest) found = i;
  }
  if (found < 0) {
    Debug(f, "---no pin found to remove, dest: " + Str(f, dest));
    return;
  }
  std::vector<Pin> kept;
  for (int32_t i = 0; i < n; ++i) {
    if (i != found) kept.push_back({MeAt(f, msv_pin_dest, i), MeAt(f, mv_pin_id, i), MeAt(f, mv_pin_color, i)});
  }
  f.Self(mv_pins) = CValue(int32_t(kept.size()));
  f.Of(map, msv_dest_pins)[Int(MeAt(f, msv_pin_dest, found))] = CValue(0);
  for (const Pin& p : kept) f.Of(map, msv_dest_pins)[Int(p.dest)] = CValue(0);
  const double dropped = MeN(f, mv_pin_tween_time);
  for (int32_t i = 0; i < int32_t(kept.size()); ++i) {
    const int32_t d = Int(kept[i].dest);
    f.Self(msv_pin_dest)[i] = kept[i].dest;
    f.Self(mv_pin_id)[i] = kept[i].quest;
    f.Self(mv_pin_color)[i] = kept[i].colour;
    f.Self(msv_pin_dest_x)[i] = Elem(Field(map, mv_dest_x), d);
    f.Self(msv_pin_dest_y)[i] = Elem(Field(map, mv_dest_y), d);
    f.Self(mv_pin_x_offset)[i] = CValue(0);
    f.Self(mv_pin_y_offset)[i] = CValue(0);
    f.Self(mv_pin_draw)[i] = CValue(true);
    f.Self(msv_pin_tween_t)[i] = CValue(dropped);
    const double here = DestPins(map, d);
    f.Self(msv_pin_angle)[i] = CValue(-45 * here);
    f.Of(map, msv_dest_pins)[d] = CValue(here + 1);
  }
}

// Runs `script` as every sheet instance (none: nothing happens).
void OnSheets(const CScriptFrame& f, ScriptFunction script, const CValue& dest, const CValue& quest) {
  if (!Exists(f, "obj_map_3d_test") || !Exists(f, "obj_map")) return;
  QXL_WITH(w, f, Obj(f, "obj_map_3d_test")) { w.Call(script, {dest, quest}); }
}

void EachDest(const CScriptFrame& f, const CValue& dests, const CValue& quest, ScriptFunction script) {
  if (dests.Kind() == VALUE_ARRAY) {
    for (int32_t i = 0; i < dests.Length(); ++i) f.Call(script, {dests[i], quest});
  } else if (!(IsNumber(dests) && Num(dests) == -1)) {
    f.Call(script, {dests, quest});
  }
}

}  // namespace map_pins

QXL_SCRIPT(map_add_pin_as_sheet) { map_pins::AddPin(f, map_kit::Obj(f, "obj_map"), f.Arg(0), f.Arg(1)); }
QXL_SCRIPT(map_remove_pin_as_sheet) { map_pins::RemovePin(f, map_kit::Obj(f, "obj_map"), f.Arg(0), f.Arg(1)); }

QXL_SCRIPT(scr_map_add_pin) {
  using namespace map_pins;
  const CValue dest = f.Arg(0);
  const CValue quest = (f.argc > 1 && !f.Arg(1).IsUndefined()) ? f.Arg(1) : CValue(0);
  if (IsNumber(dest) && Num(dest) == -1) return;
  OnSheets(f, qxl_Script_map_add_pin_as_sheet, dest, quest);
}
GAME_BIND_SCRIPT(scr_map_add_pin);

QXL_SCRIPT(scr_map_remove_pin) {
  using namespace map_pins;
  OnSheets(f, qxl_Script_map_remove_pin_as_sheet, f.Arg(0), f.Arg(1));
}
GAME_BIND_SCRIPT(scr_map_remove_pin);

QXL_SCRIPT(scr_map_add_pins_from_quest_obj) {
  map_pins::EachDest(f, f.Arg(0), f.Arg(1), qxl_Script_scr_map_add_pin);
}
GAME_BIND_SCRIPT(scr_map_add_pins_from_quest_obj);

QXL_SCRIPT(scr_map_remove_pins_from_quest_obj) {
  map_pins::EachDest(f, f.Arg(0), f.Arg(1), qxl_Script_scr_map_remove_pin);
}
GAME_BIND_SCRIPT(scr_map_remove_pins_from_quest_obj);

QXL_SCRIPT(scr_map_reset_pins) {
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map_3d_test")) { w.Self(mv_pins) = CValue(0); }
}
GAME_BIND_SCRIPT(scr_map_reset_pins);
