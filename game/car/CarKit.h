// What every file of the car shares: its own bindings (cv_ for variables,
// cfn_ for built-ins, ccl_ for scripts of other parts called by their global
// names), so that no name it binds meets another part's binding in a unity
// batch, and readers that treat what a missing object or asset never gave as
// a safe default.
// Invariant: a read through these helpers never raises for a missing object,
// instance or sprite; a number that is not finite reads as the fallback.
#pragma once

#include <cmath>
#include <cstring>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

#define CAR_VAR(name) \
  inline CVariableBinding cv_##name { #name }
#define CAR_FN(name) \
  inline CFunctionBinding cfn_##name { #name }
#define CAR_CALL(name) \
  inline CVariableBinding ccl_##name { #name }
// Binds script `name` to its global name at start-up (the file's global script).
#define CAR_BIND(name)                         \
  inline CVariableBinding cbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(cbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

#include "game/car/CarNames.h"

namespace car_kit {

constexpr int kNoone = -4, kWhite = 16777215;

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
inline double Num(const CValue& v, double fallback = 0) {
  if (!IsNumber(v)) return fallback;
  const double d = v.Real();
  return std::isfinite(d) ? d : fallback;
}
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}
// Two asset or instance references that are the same number.
inline bool Same(const CValue& a, const CValue& b) { return IsNumber(a) && IsNumber(b) && a.Real() == b.Real(); }
// Element i of an array value, undefined beyond its end.
inline CValue At(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }
inline double AtNum(const CValue& a, int32_t i, double fallback = 0) { return Num(At(a, i), fallback); }

// A field of an instance (by id), undefined when it was never set: reading
// an unset field raises, and the screens the car reads are often partly set.
inline CValue Field(double id, const CVariableBinding& b) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (!std::isfinite(id) || !Variable_GetOnId(int32_t(id), b.m_binding.id, ARRAY_INDEX_NONE, &out, false, false)) {
    RValue_InitUndefined(&out);
  }
  return CValue::Adopt(out);
}
inline double IdOf(ZqrObjectBase* self) { return self != nullptr ? double(Script_Instance(self)->m_id) : NAN; }
// Fields of self (or of a with block's self), soft as above.
inline CValue Mine(const CScriptFrame& f, const CVariableBinding& b) { return Field(IdOf(f.self), b); }
inline CValue Mine(const CWith& w, const CVariableBinding& b) { return Field(IdOf(w.Self()), b); }
inline double R(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return Num(Mine(f, b), fallback);
}
inline bool B(const CScriptFrame& f, const CVariableBinding& b) { return Flag(Mine(f, b)); }
inline bool Is(const CScriptFrame& f, const CVariableBinding& b, const char* text) { return IsText(Mine(f, b), text); }

// An object by name; noone for one the data file lacks (-1 would be self).
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return Num(index, -1) < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return Num(index, -1) >= 0 && f.Call(cfn_instance_exists, {index}).Bool();
}
// A variable of an object's first instance, undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  if (!Exists(f, object)) return CValue();
  return Field(Num(f.Call(cfn_instance_find, {Obj(f, object), CValue(0)}), NAN), b);
}
// The first instance of an object, noone without one.
inline CValue Inst(const CScriptFrame& f, const char* object) {
  return Exists(f, object) ? f.Call(cfn_instance_find, {Obj(f, object), CValue(0)}) : CValue(kNoone);
}
// A field of an instance value (an id a call handed back), soft as above.
inline CValue FieldOf(const CValue& inst, const CVariableBinding& b) { return Field(Num(inst, NAN), b); }
inline void Write(const CScriptFrame& f, const char* object, const CVariableBinding& b, const CValue& v) {
  if (Exists(f, object)) f.Of(Obj(f, object), b) = v;
}
// An object's flag, false without an instance.
inline bool ReadFlag(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return Flag(Read(f, object, b));
}
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (Num(index, -1) < 0) return CValue(kNoone);
  return f.Call(cfn_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
// Entry i of an array field of an object's first instance.
inline CValue ReadAt(const CScriptFrame& f, const char* object, const CVariableBinding& b, int32_t i) {
  return At(Read(f, object, b), i);
}
// Run counter slot i of the run record.
inline CValue Counter(const CScriptFrame& f, int32_t i) { return ReadAt(f, "obj_stats_controller", cv_counter, i); }

// Sprites: sizes and origins are 0 for one the data file lacks.
inline bool SpriteOk(const CScriptFrame& f, const CValue& s) {
  return IsNumber(s) && s.Real() >= 0 && f.Call(cfn_sprite_exists, {s}).Bool();
}
inline double SpriteW(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(cfn_sprite_get_width, {s})) : 0;
}
inline double SpriteH(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(cfn_sprite_get_height, {s})) : 0;
}
inline double SpriteN(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(cfn_sprite_get_number, {s})) : 0;
}
inline double SpriteXo(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(cfn_sprite_get_xoffset, {s})) : 0;
}
inline double SpriteYo(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(cfn_sprite_get_yoffset, {s})) : 0;
}
inline void SetOrigin(const CScriptFrame& f, const CValue& s, double x, double y) {
  if (SpriteOk(f, s)) f.Call(cfn_sprite_set_offset, {s, CValue(x), CValue(y)});
}
// An asset by name (-1 when the data file lacks it).
inline CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool GFlag(const CVariableBinding& b) { return Flag(::Global(b).Get()); }
inline double GNum(const CVariableBinding& b, double fallback) { return Num(::Global(b).Get(), fallback); }
inline int CurrentCar() { return int(GNum(cv_CURRENT_CAR, 0)); }

// A field of the car table for kind k.
inline CValue Car(const CScriptFrame& f, const CVariableBinding& b, int k) { return ReadAt(f, "obj_car_list", b, k); }
inline double CarNum(const CScriptFrame& f, const CVariableBinding& b, int k) { return Num(Car(f, b, k)); }

// The script language's comparisons of reals (equal within 0.00001).
inline bool Ge(double a, double b) { return CValue(a) >= CValue(b); }
inline bool Eq(double a, double b) { return CValue(a) == CValue(b); }

}  // namespace car_kit
