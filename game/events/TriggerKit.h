// Names and helpers of the trigger hooks and the road-event start: bindings
// with prefixes of their own (tgv_ variables, tgf_ built-ins, tgc_ global
// names of scripts), so no other folder's file in a unity batch meets them,
// and small questions of the run asked through other parts' global names.
// Invariant: every call into another part goes by global name (an unbuilt
// part answers undefined), a missing object is never read as self, and a
// read of something missing counts as false or 0.
#pragma once

#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

#define TG_VAR(name) \
  inline CVariableBinding tgv_##name { #name }
#define TG_FN(name) \
  inline CFunctionBinding tgf_##name { #name }
#define TG_CALL(name) \
  inline CVariableBinding tgc_##name { #name }
// Binds a script of this folder to its global name (its own TG_CALL).
#define TG_BIND(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(tgc_##name) = CValue::Method(&qxl_Script_##name, nullptr); }
// A frame whose self is the with block's current instance.
#define TG_AS(frame, w)                                                                                                \
  CValue frame##_result;                                                                                               \
  CScriptFrame frame(Script_Instance((w).Self()), Script_Instance((w).Other()), &frame##_result.v, 0, nullptr, "with", \
                     0)

#include "game/events/TriggerNames.h"

namespace trig_kit {

constexpr int kNoone = -4;

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline double R(const CValue& v, double fallback = 0) { return IsNumber(v) ? v.Real() : fallback; }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0; }
inline std::string Text(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }
// -1 (a name its table lacks) or undefined (a part not in this build).
inline bool NoId(const CValue& v) { return v.IsUndefined() || (IsNumber(v) && v.Real() == -1); }

// The object's index, noone when the data file lacks it (-1 would be self).
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return index.IsUndefined() || index.Text() != nullptr || index.Real() < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return index.Real() >= 0 && f.Call(tgf_instance_exists, {index}).Bool();
}
// A variable of an instance, undefined when it never was set (a read of an
// unset variable would raise).
inline CValue Get(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  const CValue v = f.Call(tgf_variable_instance_get, {target, CValue(b.m_binding.name)});
  return v.Kind() == VALUE_UNSET ? CValue() : v;
}
// An object's first instance, noone when it has none.
inline CValue First(const CScriptFrame& f, const char* object) {
  if (!Exists(f, object)) return CValue(kNoone);
  return f.Call(tgf_instance_find, {Obj(f, object), CValue(0)});
}
// A variable of an object's first instance, undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  if (!Exists(f, object)) return CValue();
  return Get(f, First(f, object), b);
}
inline void Write(const CScriptFrame& f, const char* object, const CVariableBinding& b, const CValue& v) {
  if (Exists(f, object)) f.Of(Obj(f, object), b) = v;
}
inline CValue At(const CValue& array, double i) {
  if (i < 0 || i >= array.Length()) return CValue();
  return array[int32_t(i)];
}
// An instance value that designates a live instance.
inline bool Live(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || v.Text() != nullptr || (IsNumber(v) && v.Real() < 0)) return false;
  return f.Call(tgf_instance_exists, {v}).Bool();
}
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (index.Real() < 0) return CValue(kNoone);
  return f.Call(tgf_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
inline int32_t Count(const CScriptFrame& f, const char* object) {
  const CValue index = Obj(f, object);
  return index.Real() < 0 ? 0 : f.Call(tgf_instance_number, {index}).Int();
}
inline CValue Find(const CScriptFrame& f, const char* object, int32_t i) {
  return f.Call(tgf_instance_find, {Obj(f, object), CValue(i)});
}
inline void Say(const CScriptFrame& f, const std::string& text) {
  f.Call(tgf_show_debug_message, {CValue(text.c_str())});
}
// The engine's own instance variables go through the instance built-ins.
inline CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(tgf_variable_instance_get, {target, CValue(name)});
}

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool Ask(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}
inline bool Chance(const CScriptFrame& f, double p) { return Ask(f, tgc_scr_percent_chance, {CValue(p)}); }
inline bool Night(const CScriptFrame& f) { return Ask(f, tgc_scr_is_night); }
inline bool Racing() { return Flag(Global(tgv_RACING).Get()); }

// What the run holds: a trait, a rider's perk, a driver's ailment, an
// installed upgrade, an item in the car, a quest in the log.
inline bool Trait(const CScriptFrame& f, const char* dev) { return Ask(f, tgc_scr_got_trait, {CValue(dev)}); }
inline bool Perk(const CScriptFrame& f, const char* dev) { return Ask(f, tgc_scr_hh_got_perk, {CValue(dev)}); }
inline bool Ailment(const CScriptFrame& f, const char* dev) { return Ask(f, tgc_scr_ailment_got, {CValue(dev)}); }
inline bool Upgrade(const CScriptFrame& f, const char* dev) {
  return Ask(f, tgc_scr_upgrade_got, {Call(f, tgc_scr_upgrade_get_id, {CValue(dev)})});
}
// Without the item table (a game without it) no item is known.
inline CValue ItemId(const CScriptFrame& f, const char* dev) {
  return Exists(f, "obj_item_list") ? Call(f, tgc_scr_item_get_id, {CValue(dev)}) : CValue(-1);
}
inline bool Item(const CScriptFrame& f, const char* dev) { return Ask(f, tgc_scr_item_got, {ItemId(f, dev)}); }
inline CValue QuestId(const CScriptFrame& f, const char* dev) { return Call(f, tgc_scr_quest_get_id, {CValue(dev)}); }
inline bool Quest(const CScriptFrame& f, const char* dev) { return Ask(f, tgc_scr_quest_got, {QuestId(f, dev)}); }
inline bool Rides(const CScriptFrame& f, const char* hh) {
  return Ask(f, tgc_scr_hh_got, {Call(f, tgc_scr_hh_get_id, {CValue(hh)})});
}

inline void AddAilment(const CScriptFrame& f, const char* dev) { Call(f, tgc_scr_ailment_add, {CValue(dev)}); }
inline void CureAilment(const CScriptFrame& f, const char* dev) { Call(f, tgc_scr_ailment_cure, {CValue(dev)}); }
inline void Stat(const CScriptFrame& f, const char* stat, double amount) {
  Call(f, tgc_scr_stat_change, {CValue(stat), CValue(amount)});
}
inline void GainTrait(const CScriptFrame& f, const char* dev) { Call(f, tgc_scr_trait_gain, {CValue(dev)}); }
inline void Weather(const CScriptFrame& f, const char* w) { Call(f, tgc_scr_weather_change, {CValue(w)}); }
inline void CompleteObjective(const CScriptFrame& f, const CValue& quest, double j) {
  Call(f, tgc_scr_quest_objective_complete, {quest, CValue(j)});
}
inline void EnableTalk(const CScriptFrame& f, const char* talk) { Call(f, tgc_scr_hh_enable_talk, {CValue(talk)}); }
inline void PlaySound(const CScriptFrame& f, double sound) { Call(f, tgc_scr_sfx_play, {CValue(sound)}); }

// Slot k of the stats controller's run counters.
inline CValue Counter(const CScriptFrame& f, int32_t k) { return At(Read(f, "obj_stats_controller", tgv_counter), k); }
inline void SetCounter(const CScriptFrame& f, int32_t k, const CValue& v) {
  if (Exists(f, "obj_stats_controller")) f.Of(Obj(f, "obj_stats_controller"), tgv_counter)[k] = v;
}
inline void AddCounter(const CScriptFrame& f, int32_t k, double d) { SetCounter(f, k, CValue(R(Counter(f, k)) + d)); }

// Sets `pause_all_cars` of the traffic controller.
inline void HoldTraffic(const CScriptFrame& f) { Write(f, "obj_traffic_controller", tgv_pause_all_cars, CValue(true)); }

}  // namespace trig_kit

// Non-hitchhiker persons take their day or night presence, and "grandma"
// stays away until the inheritance is in the log (the day-status hook and
// the arrival share it).
void TriggerRoad_People(const CScriptFrame& f, bool night);
