// Helpers the encounter scripts share: objects by name that may be missing
// (a missing object is never self), numbers that must be finite, texts
// compared exactly, element reads that never raise, and calls into other
// parts by their global names, optionally run as another instance.
// Invariant: a read of something missing answers undefined (or the given
// fallback); nothing here writes.
#pragma once

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/value/Instance.h"
#include "game/road_event/RoadEventNames.h"

namespace re_kit {

constexpr int kNoone = -4;

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
// A finite number, or the fallback for anything else (NaN, infinities,
// texts, undefined): table values the save area may override.
inline double Number(const CValue& v, double fallback = 0) {
  if (!IsNumber(v)) return fallback;
  const double d = v.Real();
  return std::isfinite(d) ? d : fallback;
}
// True for a true flag or a non-zero number; undefined and texts are false.
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline std::string Text(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0; }

// The object's index, or noone when the data file has no such object (an
// index of -1 would designate self).
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return IsNumber(index) && index.Real() < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return !(IsNumber(index) && index.Real() < 0) && f.Call(refn_instance_exists, {index}).Bool();
}
// A variable of an object's first instance; undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& name) {
  const CValue index = Obj(f, object);
  if (IsNumber(index) && index.Real() < 0) return CValue();
  return f.Call(refn_instance_exists, {index}).Bool() ? CValue(f.Of(index, name)) : CValue();
}

// Element i of an array value; undefined when it is not an array or i is outside it.
inline CValue At(const CValue& array, double i) {
  if (array.Kind() != VALUE_ARRAY || !(i >= 0) || i >= double(array.Length())) return CValue();
  return array[int32_t(i)];
}
inline CValue At(const CValue& array, double i, double j) { return At(At(array, i), j); }

// A value that designates an instance or struct for the instance built-ins:
// an instance by its id (so built-in variables such as x resolve), a struct as itself.
inline CValue Designate(ZqrObjectBase* o) {
  if (o == nullptr) return CValue(kNoone);
  if (o->m_kind == OBJECT_KIND_INSTANCE) return CValue(Script_Instance(o)->m_id);
  return CValue::Object(o);
}
// A built-in variable (x, y, depth) of self, of a with block's self, or of a value.
inline CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(refn_variable_instance_get, {target, CValue(name)});
}
inline CValue MyBuiltin(const CScriptFrame& f, const char* name) { return Builtin(f, Designate(f.self), name); }
// A variable of self that self may not carry (the road controller asking a
// tag has no enemy): undefined then, and without a self.
inline CValue Mine(const CScriptFrame& f, const CVariableBinding& name) {
  return f.self != nullptr ? MyBuiltin(f, name.m_binding.name) : CValue();
}
// The same for a variable of what a value designates (an instance or struct value, or an id).
inline CValue Carried(const CScriptFrame& f, const CValue& target, const CVariableBinding& name) {
  return Builtin(f, target.Obj() != nullptr ? Designate(target.Obj()) : target, name.m_binding.name);
}

// A script of another part by its global name (undefined while it is not built).
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool Holds(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}
// The same with the self of a with block (a script run as the road event).
inline CValue CallAs(const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  CValue result;
  CScriptFrame inner(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
  return Game_CallByName(inner, name, args);
}
// A frame whose self is a with block's self, so that the frame helpers (and
// calls by global name) run as that instance.
#define RE_AS(frame, w)                                                                                                \
  CValue frame##_result;                                                                                               \
  CScriptFrame frame(Script_Instance((w).Self()), Script_Instance((w).Other()), &frame##_result.v, 0, nullptr, "with", \
                     0)

// Where threat i's icon sits (self is the road event): x from the row's
// layout for the current count, y from the row's anchor.
inline CValue ThreatX(const CScriptFrame& f, double i) {
  return CValue(Number(MyBuiltin(f, "x")) + Number(Call(f, recall_scr_road_event_threat_get_x, {CValue(i)})));
}
inline CValue ThreatY(const CScriptFrame& f) {
  return CValue(Number(MyBuiltin(f, "y")) + Number(f.Self(re_threat_y)) + Number(f.Self(re_threat_bg_extra_y)));
}
// A move icon of threat i at its place, showing its target's icon; its goal x is the caller's.
inline CValue MoveIcon(const CScriptFrame& f, double i) {
  const CValue x = ThreatX(f, i), y = ThreatY(f);
  const CValue icon = f.Call(refn_instance_create_depth, {x, y, CValue(0), Obj(f, "obj_threat_move_effect")});
  f.Of(icon, re_start_x) = x;
  f.Of(icon, re_start_y) = y;
  f.Of(icon, re_goal_y) = y;
  f.Of(icon, re_sprite) = Call(f, recall_scr_threat_get_icon_status, {At(f.Self(re_threat_target), i)});
  return icon;
}

inline bool UpgradeInstalled(const CScriptFrame& f, const char* name) {
  return Holds(f, recall_scr_upgrade_got, {Call(f, recall_scr_upgrade_get_id, {CValue(name)})});
}
inline bool HasTrait(const CScriptFrame& f, const char* name) { return Holds(f, recall_scr_got_trait, {CValue(name)}); }
inline bool HasAilment(const CScriptFrame& f, const char* name) {
  return Holds(f, recall_scr_ailment_got, {CValue(name)});
}
inline bool RiderPerk(const CScriptFrame& f, const char* perk) {
  return Holds(f, recall_scr_hh_got_perk, {CValue(perk)});
}

// The characters of a text (UTF-8 code points), as string_char_at counts them.
inline std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || out.empty()) {
      out.emplace_back(1, text[i]);
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

}  // namespace re_kit

// The run's state a requirement tag reads: day status, road type,
// environment and weather. A deck checks hundreds of tags, most of them
// alike, against one state asked by one caller: the riders on the social
// screen are read when a tag first asks for them, and each tag's answer is
// kept for the next check of the same text.
struct TagWorld {
  std::string day, roadType, env, weather;
  mutable std::optional<double> riders;
  mutable std::unordered_map<std::string, bool> answers;
};
TagWorld RoadEvent_TagWorld(const CScriptFrame& f);
// One requirement tag against that state, asked as f's self.
bool RoadEvent_CheckTag(const CScriptFrame& f, const CValue& tag, const TagWorld& world);
