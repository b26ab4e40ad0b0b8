// What the map object and its scripts share: their own bindings (mv_ for
// variables, mfn_ for built-ins, mcall_ for scripts of other parts called by
// their global names), so no name they bind meets another part's binding in a
// unity batch, and readers that treat what a missing part never set as a safe
// default.
// Invariant: a read of another object's field never raises; scripts of other
// parts are reached only through their global names (Game_CallByName).
#pragma once

#include <string>

#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road/RoadKit.h"

#define MAP_VAR(name) \
  inline CVariableBinding mv_##name { #name }
#define MAP_FN(name) \
  inline CFunctionBinding mfn_##name { #name }
#define MAP_CALL(name) \
  inline CVariableBinding mcall_##name { #name }

#include "game/map/MapNames.h"

namespace map_kit {

using road_kit::At;
using road_kit::Flag;
using road_kit::IsNumber;
using road_kit::IsText;
using road_kit::Num;

constexpr int kNoone = -4;

// A field of an instance (or of an object's first instance), undefined when
// it was never set or the target is missing.
inline CValue Field(const CValue& inst, const CVariableBinding& b) {
  if (!IsNumber(inst) && inst.Obj() == nullptr) return CValue();
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  const int32_t target = inst.Obj() != nullptr ? -4 : int32_t(Num(inst, -4));
  if (inst.Obj() != nullptr || target < 0 ||
      !Variable_GetOnId(target, b.m_binding.id, ARRAY_INDEX_NONE, &out, false, false)) {
    RValue_InitUndefined(&out);
  }
  return CValue::Adopt(out);
}
// The named object's first instance's field, undefined without one.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return road_kit::Exists(f, object) ? Field(road_kit::Obj(f, object), b) : CValue();
}
// Element i of an array value, undefined beyond its end.
inline CValue Elem(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }
inline int32_t Int(const CValue& v, int32_t fallback = -1) { return int32_t(Num(v, fallback)); }

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline CValue Obj(const CScriptFrame& f, const char* name) { return road_kit::Obj(f, name); }
inline bool Exists(const CScriptFrame& f, const char* name) { return road_kit::Exists(f, name); }

// The text of a value as the script language's string() writes it.
inline std::string Str(const CScriptFrame& f, const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const CValue s = f.Call(mfn_string, {v});
  return s.Text() != nullptr ? s.Text() : "";
}
// round(): halves to the even neighbour.
inline double Round(const CScriptFrame& f, double v) { return Num(f.Call(mfn_round, {CValue(v)})); }

// Sprite facts of an asset, 0 for one the data file lacks.
inline double SpriteW(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteW(f, s); }
inline double SpriteH(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteH(f, s); }
inline double SpriteN(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteN(f, s); }
inline bool SpriteOk(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteOk(f, s); }

}  // namespace map_kit
