// Small helpers the background scripts share: the bgs table object, the
// road controller and the strip object by name, a debug line, a method of a
// struct called with the struct as self, and optional arguments.
// Invariant: nothing here keeps state; every read goes through the objects.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/scenery/backgrounds/BgNames.h"
#include "game/stats/StatsKit.h"

namespace bg_kit {

using stats_kit::Flag;
using stats_kit::IsNumber;
using stats_kit::IsText;

// Equal texts, or equal numbers; a text never equals a number.
inline bool Same(const CValue& a, const CValue& b) {
  const char* at = a.Text();
  const char* bt = b.Text();
  if (at != nullptr || bt != nullptr) return at != nullptr && bt != nullptr && std::strcmp(at, bt) == 0;
  return IsNumber(a) && IsNumber(b) && a.Real() == b.Real();
}

// An object's index, looked up by name once per game: parts and standing
// sprites ask for the road controller on every move, and a name look-up
// scans every object. The cache is a global, so a new game starts without it.
inline CValue CachedObject(const CScriptFrame& f, const CVariableBinding& cache, const char* name) {
  CValue index = Global(cache);
  if (index.Kind() == VALUE_UNSET || index.IsUndefined()) {  // not looked up yet in this game
    index = Game_ObjectIndex(f, name);
    Global(cache) = index;
  }
  return index;
}
inline CValue List(const CScriptFrame& f) { return CachedObject(f, var___bg_obj_list, "obj_bg_list"); }
inline CValue Road(const CScriptFrame& f) { return CachedObject(f, var___bg_obj_road, "obj_road_controller"); }
inline CValue StripObject(const CScriptFrame& f) { return CachedObject(f, var___bg_obj_strip, "obj_bg_strip"); }

inline void Say(const CScriptFrame& f, const std::string& text) {
  f.Call(fn_show_debug_message, {CValue(text.c_str())});
}
// string(v): a text is itself and a whole number its digits, without the
// built-in's trip (the table reader says one of each per sprite tag).
inline std::string Str(const CScriptFrame& f, const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  if (const uint32_t k = v.Kind(); k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) {
    const double d = v.Real();
    if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
      return std::to_string(static_cast<long long>(d));
    }
  }
  return Game_TextOf(f.Call(fn_string, {v}));
}

// The last index below the list's `count` whose name equals `name`, -1 for
// none: the table's scans run to the end, so of two equal names the later wins.
inline int32_t LastNamed(const CScriptFrame& f, const CVariableBinding& count, const CVariableBinding& names,
                         const CValue& name) {
  const CValue list = List(f);
  const int32_t n = f.Of(list, count).Int();
  const CValue all = f.Of(list, names);
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (Same(all[i], name)) found = i;
  }
  return found;
}

// A method of a struct: methods are bound to their struct when it is made.
inline CValue Call(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {}) {
  return f.CallMethod(f.Of(record, method), args);
}

// A missing or undefined argument takes its default.
inline CValue ArgOr(const CScriptFrame& f, int32_t i, const CValue& fallback) {
  return f.Arg(i).IsUndefined() ? fallback : f.Arg(i);
}

inline CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }
inline double Irandom(const CScriptFrame& f, double n) { return f.Call(fn_irandom, {CValue(n)}).Real(); }
inline double Random(const CScriptFrame& f, double n) { return f.Call(fn_random, {CValue(n)}).Real(); }

// Whether the road controller drives ("road" mode): only then do parts and sprites leave on the left.
inline bool Driving(const CScriptFrame& f) { return IsText(f.Of(Road(f), var_mode).Get(), "road"); }
inline bool Night(const CScriptFrame& f) { return f.Of(Road(f), var_is_night).Bool(); }

}  // namespace bg_kit
