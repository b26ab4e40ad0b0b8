// Small helpers the garage and upgrade files share: objects by name, numbers
// that may be missing, calls of other parts by their global names (also with
// another instance as self) and text comparisons.
// Invariant: nothing here keeps state; a missing object or a missing number
// reads as "none" (noone, the fallback) instead of reading self.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageNames.h"

namespace garage_kit {

// Numbers, and the typed handles of assets and instances (which compare as numbers).
inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
inline double Num(const CValue& v, double fallback = 0) {
  return IsNumber(v) && std::isfinite(v.Real()) ? v.Real() : fallback;
}
inline bool Yes(const CValue& v) { return IsNumber(v) && v.Real() > 0.5; }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && Game_TextOf(v) == text; }

// The object's index, or noone (-4) when the data has no such object: an
// index of -1 would read self.
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return index.Real() < 0 ? CValue(-4) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return index.Real() >= 0 && f.Call(fn_instance_exists, {index}).Bool();
}
inline CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
inline CValue List(const CScriptFrame& f) { return Obj(f, "obj_upgrade_list"); }

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
// A script of another part with the block's instance as self.
inline CValue CallAs(const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  const CValue function = Global(name);
  if (function.Obj() == nullptr) return CValue();
  return w.CallMethod(function, args);
}

inline CValue Sprite(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }

// A built-in variable of an instance (x, y, depth), which instance fields cannot reach.
inline CValue BuiltinOf(const CScriptFrame& f, const CValue& instance, const char* name) {
  return f.Call(grf_variable_instance_get, {instance, CValue(name)});
}
inline void SetBuiltinOf(const CScriptFrame& f, const CValue& instance, const char* name, const CValue& value) {
  f.Call(grf_variable_instance_set, {instance, CValue(name), value});
}

// Half to the even neighbour, as the engine's round.
inline double RoundEven(double x) { return std::nearbyint(x); }

}  // namespace garage_kit
