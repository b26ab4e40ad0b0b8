// What every file of the road controller shares: its own bindings (rc_ for
// variables, rfn_ for built-ins, rcall_ for scripts of other parts called by
// their global names), so that no name it binds meets another part's binding
// of the same name in a unity batch, and small readers that treat a value a
// missing part never gave as a safe default.
// Invariant: a read through these helpers never raises for a missing value;
// a number that is not finite reads as the fallback.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

#define ROAD_VAR(name) \
  inline CVariableBinding rc_##name { #name }
#define ROAD_FN(name) \
  inline CFunctionBinding rfn_##name { #name }
#define ROAD_CALL(name) \
  inline CVariableBinding rcall_##name { #name }

#include "game/road/RoadNames.h"

namespace road_kit {

constexpr int kNoone = -4, kGameRoom = 3, kWhite = 16777215;

// Asset references (what asset_get_index answers) read as their index.
inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
// A finite number, or the fallback for anything else.
inline double Num(const CValue& v, double fallback = 0) {
  if (!IsNumber(v)) return fallback;
  const double d = v.Real();
  return std::isfinite(d) ? d : fallback;
}
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}

// Fields of self.
inline double R(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return Num(f.Self(b).Get(), fallback);
}
inline bool B(const CScriptFrame& f, const CVariableBinding& b) { return Flag(f.Self(b).Get()); }
inline bool Is(const CScriptFrame& f, const CVariableBinding& b, const char* text) {
  return IsText(f.Self(b).Get(), text);
}
inline void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }
inline void Copy(const CScriptFrame& f, const CVariableBinding& to, const CVariableBinding& from) {
  f.Self(to) = f.Self(from).Get();
}
// Element i of an array field, or the fallback beyond its end.
inline CValue At(const CScriptFrame& f, const CVariableBinding& b, int32_t i) {
  const CValue a = f.Self(b).Get();
  return (i >= 0 && i < a.Length()) ? a[i] : CValue();
}
inline double AtNum(const CScriptFrame& f, const CVariableBinding& b, int32_t i, double fallback = 0) {
  return Num(At(f, b, i), fallback);
}

// An asset or object by name; noone for an object the data file lacks (an
// index of -1 would designate self).
inline CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return Num(index, -1) < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return Num(index, -1) >= 0 && f.Call(rfn_instance_exists, {index}).Bool();
}
// A variable of an object's first instance, undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return Exists(f, object) ? f.Of(Obj(f, object), b).Get() : CValue();
}
inline void Write(const CScriptFrame& f, const char* object, const CVariableBinding& b, const CValue& v) {
  if (Exists(f, object)) f.Of(Obj(f, object), b) = v;
}
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (Num(index, -1) < 0) return CValue(kNoone);
  return f.Call(rfn_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
inline void DestroyAll(const CScriptFrame& f, const char* object) {
  if (Exists(f, object)) f.Call(rfn_instance_destroy, {Obj(f, object)});
}
// Run counter slot i of the run record.
inline CValue Counter(const CScriptFrame& f, int32_t i) {
  const CValue c = Read(f, "obj_stats_controller", rc_counter);
  return (i >= 0 && i < c.Length()) ? c[i] : CValue();
}

// Sizes of a sprite, 0 for one that the data file lacks.
inline bool SpriteOk(const CScriptFrame& f, const CValue& sprite) {
  return IsNumber(sprite) && sprite.Real() >= 0 && f.Call(rfn_sprite_exists, {sprite}).Bool();
}
inline double SpriteW(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(rfn_sprite_get_width, {s})) : 0;
}
inline double SpriteH(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(rfn_sprite_get_height, {s})) : 0;
}
inline double SpriteN(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(rfn_sprite_get_number, {s})) : 0;
}

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool GFlag(const CVariableBinding& b) { return Flag(::Global(b).Get()); }
inline double GNum(const CVariableBinding& b, double fallback) { return Num(::Global(b).Get(), fallback); }

inline bool InGameRoom() { return Room_CurrentIndex() == kGameRoom; }

// A built-in variable of the engine, set through self. A global one
// (room_persistent) has no slot on an instance: written through the
// instance it would become a plain variable of that instance and leave the
// room unchanged, so it goes to its own setter.
inline void SetBuiltinVar(const CScriptFrame& f, const char* name, const CValue& value) {
  const int32_t id = BuiltinVariable_Find(name);
  if (id < 0) return;
  if (id >= BuiltinVariable_InstanceSetCount()) {
    CValue v = value;
    BuiltinVariable_Set(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &v.v);
    return;
  }
  const CValue self = f.SelfValue();
  BuiltinVariable_SetOnValue(&self.v, id, ARRAY_INDEX_NONE, &value.v);
}

// A road length, time or multiplier from the map or the save: at or below
// zero (or not a number) the road has no extent.
inline double Positive(double v) { return (std::isfinite(v) && v > 0) ? v : 0; }
// ROAD_SPEED_MULTIPLIER, 1 when it is missing, not finite, or at or below 0.
inline double SpeedMultiplier() {
  const double m = GNum(rc_ROAD_SPEED_MULTIPLIER, 1);
  return m > 0 ? m : 1;
}

}  // namespace road_kit

namespace road_kit {
// The script language's comparisons of reals (equal within 0.00001), so a
// counter summed from fractions meets its threshold when it should.
inline bool Ge(double a, double b) { return CValue(a) >= CValue(b); }
inline bool Eq(double a, double b) { return CValue(a) == CValue(b); }
}  // namespace road_kit
