// Small helpers the run record and the dashboard share: objects by name that
// may be missing (a missing object is never self), texts compared without
// the engine's mixed-kind comparison, and calls into other parts by their
// global names.
// Invariant: a read of a missing object answers undefined; nothing here writes.
#pragma once

#include <cstring>

#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsNames.h"

namespace stats_kit {

constexpr int kNoone = -4, kGameRoom = 3;
// Fonts and shaders by index: a name look-up of those kinds is not reliable.
constexpr int kFontDashboardTop = 34, kFontDashboardMid = 35, kFontDashboardStrip = 36, kFontDrivePanel = 37;
constexpr int kShaderDisplayGlow = 27;

// The object's index, or noone when the data file has no such object (an
// index of -1 would designate self).
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return index.Real() < 0 ? CValue(kNoone) : index;
}

inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return index.Real() >= 0 && f.Call(fn_instance_exists, {index}).Bool();
}

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// True for a true flag or a non-zero number; undefined and texts are false.
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }

inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}

// a >= b when both are numbers; anything that does not compare is below.
inline bool AtLeast(const CValue& a, const CValue& b) { return IsNumber(a) && IsNumber(b) && a.Real() >= b.Real(); }

// A number, or the fallback for anything else (a missing object's value).
inline CValue Num(const CValue& v, double fallback) { return IsNumber(v) ? v : CValue(fallback); }

// An asset or sound handle that names something: not undefined, a text, -1 or noone.
inline bool Handle(const CValue& v) {
  return !v.IsUndefined() && v.Text() == nullptr && v != CValue(-1) && v != CValue(kNoone);
}

// A variable of an object's first instance, undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& name) {
  return Exists(f, object) ? CValue(f.Of(Obj(f, object), name)) : CValue();
}

// An instance value handed back by a call (a button, a prompt, an effect):
// only a live instance takes writes.
inline bool Live(const CScriptFrame& f, const CValue& instance) {
  return !instance.IsUndefined() && instance.Text() == nullptr && f.Call(fn_instance_exists, {instance}).Bool();
}

// The engine's own instance variables (x, y, depth, persistent, the image
// scales) go through the instance built-ins, not the variable table.
inline CValue SelfId(const CScriptFrame& f) { return CValue(Script_Instance(f.self)->m_id); }
inline CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(fn_variable_instance_get, {target, CValue(name)});
}
inline void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value) {
  f.Call(fn_variable_instance_set, {target, CValue(name), value});
}
inline CValue Mine(const CScriptFrame& f, const char* name) { return Builtin(f, SelfId(f), name); }
inline void SetMine(const CScriptFrame& f, const char* name, const CValue& value) {
  SetBuiltin(f, SelfId(f), name, value);
}

// Content the driver has: an installed upgrade, a trait, a rider's perk.
inline bool UpgradeInstalled(const CScriptFrame& f, const char* name) {
  const CValue id = Game_CallByName(f, call_scr_upgrade_get_id, {CValue(name)});
  return Flag(Game_CallByName(f, call_scr_upgrade_got, {id}));
}
inline bool HasTrait(const CScriptFrame& f, const char* name) {
  return Flag(Game_CallByName(f, call_scr_got_trait, {CValue(name)}));
}
inline bool HasPerk(const CScriptFrame& f, const char* name) {
  return Flag(Game_CallByName(f, call_scr_hh_got_perk, {CValue(name)}));
}

}  // namespace stats_kit
