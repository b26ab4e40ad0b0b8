// What the world-map builders share: their own bindings (mg_ for variables,
// mgfn_ for built-ins, mgcall_ for scripts of other parts called by their
// global names) beside the map object's (MapKit.h), and small readers of the
// map's records that treat an index outside a list as "not there".
// Invariants: numbers compare as the script language compares them (equal
// within 0.00001); an index read outside an array answers undefined, never
// raises; random draws go through the engine's built-ins, in script order.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"

#define MG_VAR(name) \
  inline CVariableBinding mg_##name { #name }
#define MG_FN(name) \
  inline CFunctionBinding mgfn_##name { #name }
#define MG_CALL(name) \
  inline CVariableBinding mgcall_##name { #name }

#include "game/map_generation/MapGenNames.h"

namespace mapgen_kit {

using map_kit::Elem;
using map_kit::Flag;
using map_kit::Int;
using map_kit::IsNumber;
using map_kit::IsText;
using map_kit::Num;
using map_kit::Str;

constexpr double kEpsilon = 0.00001;
constexpr int kNoone = -4;

// The script comparisons of reals.
inline bool Eq(double a, double b) { return std::fabs(a - b) <= kEpsilon; }
inline bool Lt(double a, double b) { return a < b && !Eq(a, b); }
inline bool Gt(double a, double b) { return a > b && !Eq(a, b); }

// Self's array field, and element i of it (undefined outside it).
inline CValue Arr(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
inline CValue At(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return Elem(Arr(f, b), i); }
inline CValue At2(const CScriptFrame& f, const CVariableBinding& b, int32_t i, int32_t j) {
  return Elem(Elem(Arr(f, b), i), j);
}
inline double AtN(const CScriptFrame& f, const CVariableBinding& b, int32_t i, double fallback = 0) {
  return Num(At(f, b, i), fallback);
}
inline double SelfN(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return Num(f.Self(b).Get(), fallback);
}

// The record a value names among `count` (self's destinations or roads): the
// whole number it equals, or -1 when it names none (saves and quests hand
// indexes in that no list may be read at).
inline int32_t IndexIn(const CValue& v, double count) {
  if (!IsNumber(v)) return -1;
  const double d = v.Real(), whole = std::nearbyint(d);
  if (!std::isfinite(d) || !Eq(d, whole) || whole < 0 || whole >= count) return -1;
  return int32_t(whole);
}
inline int32_t DestIndex(const CScriptFrame& f, const CValue& d) { return IndexIn(d, SelfN(f, mg_destinations)); }
inline int32_t RoadIndex(const CScriptFrame& f, const CValue& r) { return IndexIn(r, SelfN(f, mg_roads)); }

// Whether the record about to take `index` is one of the named cities (the
// first `cities` entries of city_dest).
inline bool IsCityIndex(const CScriptFrame& f, int32_t index) {
  const int32_t cities = Int(f.Self(mg_cities).Get(), 0);
  const CValue list = Arr(f, mg_city_dest);
  for (int32_t k = 0; k < cities; ++k) {
    if (Elem(list, k) == CValue(index)) return true;
  }
  return false;
}

// Built-ins with number results.
inline double N(const CScriptFrame& f, const CFunctionBinding& fn, CArgs args = {}) { return Num(f.Call(fn, args)); }
// irandom(n): a whole number from 0 to n, n cut toward zero first.
inline double Irandom(const CScriptFrame& f, double n) { return N(f, mgfn_irandom, {CValue(std::trunc(n))}); }
inline double Random(const CScriptFrame& f, double n) { return N(f, mgfn_random, {CValue(n)}); }
inline double Dist(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  return N(f, mgfn_point_distance, {CValue(x1), CValue(y1), CValue(x2), CValue(y2)});
}
inline double Dir(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  return N(f, mgfn_point_direction, {CValue(x1), CValue(y1), CValue(x2), CValue(y2)});
}
inline double LenX(const CScriptFrame& f, double len, double dir) {
  return N(f, mgfn_lengthdir_x, {CValue(len), CValue(dir)});
}
inline double LenY(const CScriptFrame& f, double len, double dir) {
  return N(f, mgfn_lengthdir_y, {CValue(len), CValue(dir)});
}
// round(): halves go to the even neighbour.
inline double RoundEven(double v) { return std::isfinite(v) ? std::nearbyint(v) : v; }

inline void Debug(const CScriptFrame& f, const std::string& text) {
  f.Call(mgfn_show_debug_message, {CValue(text.c_str())});
}
inline std::string S(const CScriptFrame& f, const CValue& v) { return Str(f, v); }
inline std::string S(const CScriptFrame& f, double v) { return Str(f, CValue(v)); }

// An object index by name; noone when the data file lacks the object.
inline CValue Obj(const CScriptFrame& f, const char* name) { return map_kit::Obj(f, name); }
inline CValue Make(const CScriptFrame& f, const char* object, double x, double y, double depth) {
  return road_kit::Make(f, object, x, y, depth);
}
inline void SetVar(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& v) {
  f.Call(mgfn_variable_instance_set, {inst, CValue(name), v});
}
inline CValue GetVar(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(mgfn_variable_instance_get, {inst, CValue(name)});
}

// Path points.
inline int32_t PathN(const CScriptFrame& f, const CValue& p) { return Int(f.Call(mgfn_path_get_number, {p}), 0); }
inline double PathX(const CScriptFrame& f, const CValue& p, int32_t i) {
  return N(f, mgfn_path_get_point_x, {p, CValue(i)});
}
inline double PathY(const CScriptFrame& f, const CValue& p, int32_t i) {
  return N(f, mgfn_path_get_point_y, {p, CValue(i)});
}

// Calls a script of another part by its global name (undefined, and listed
// with the placeholders, while it is not in this build).
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
// Whether a script of another part is in this build (its global name bound).
inline bool Landed(const CVariableBinding& name) { return Global(name).Get().Obj() != nullptr; }

}  // namespace mapgen_kit

namespace mapgen_kit {

// Runs `body` with the map object's instance as self, passing this script's
// first six arguments on; its answer, or undefined without a map.
inline CValue OnMap(const CScriptFrame& f, ScriptFunction body) {
  CValue out;
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    out = w.Call(body, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5)});
  }
  return out;
}

}  // namespace mapgen_kit
