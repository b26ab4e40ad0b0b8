// What the road scene's atmosphere files share (the props, strip drawing,
// grading, haze, clouds, leaves, the panel, weather, rain, thunder, mist and
// the sky): their own bindings (at_ for variables, afn_ for built-ins, acall_
// for scripts of other parts called by their global names, abind_ for the
// global names their own scripts are bound to), so that no name they bind
// meets another part's binding in a unity batch, and the object look-ups
// they repeat every step, cached once per game.
// Invariant: a write through an object name reaches every instance and does
// nothing when none exists; a read of a missing object gives undefined.
#pragma once

#include "game/frame/FrameScripts.h"
#include "game/road/RoadKit.h"
#include "game/scenery/backgrounds/BgKit.h"

#define AT_VAR(name) \
  inline CVariableBinding at_##name { #name }
#define AT_FN(name) \
  inline CFunctionBinding afn_##name { #name }
#define AT_CALL(name) \
  inline CVariableBinding acall_##name { #name }

#include "game/scenery/weather/AtmosNames.h"

// Binds scripts of one file to their global names in one initialiser.
#define AT_BIND(name) Global(acall_##name) = CValue::Method(&qxl_Script_##name, nullptr)

namespace atmos {

using road_kit::Flag;
using road_kit::IsNumber;
using road_kit::IsText;
using road_kit::Num;

constexpr int kWhite = 16777215, kRed = 255;

// Equal texts, or equal numbers (asset references included); a text never
// equals a number.
inline bool Same(const CValue& a, const CValue& b) {
  if (a.Text() != nullptr || b.Text() != nullptr) return IsText(a, b.Text() ? b.Text() : "") && b.Text() != nullptr;
  return IsNumber(a) && IsNumber(b) && a.Real() == b.Real();
}

// Object indices by name, looked up once per game (a name look-up scans
// every object; drops and clouds ask for the road controller every step).
inline CValue Object(const CScriptFrame& f, const CVariableBinding& cache, const char* name) {
  const CValue index = bg_kit::CachedObject(f, cache, name);
  return Num(index, -1) < 0 ? CValue(road_kit::kNoone) : index;
}
inline CValue Road(const CScriptFrame& f) { return Object(f, at___at_road, "obj_road_controller"); }
inline CValue Sky(const CScriptFrame& f) { return Object(f, at___at_sky, "obj_sky"); }
inline CValue Drawer(const CScriptFrame& f) { return Object(f, at___at_drawer, "obj_world_drawer"); }
inline CValue Stats(const CScriptFrame& f) { return Object(f, at___at_stats, "obj_stats_controller"); }
inline CValue ThunderObj(const CScriptFrame& f) { return Object(f, at___at_thunder, "obj_thunder"); }
inline CValue MistObj(const CScriptFrame& f) { return Object(f, at___at_mist, "obj_mist"); }
inline CValue SpawnerObj(const CScriptFrame& f) { return Object(f, at___at_spawner, "obj_rain_spawner"); }
inline CValue StripObj(const CScriptFrame& f) { return Object(f, at___at_strip, "obj_bg_strip"); }
inline CValue EventObj(const CScriptFrame& f) { return Object(f, at___at_event, "obj_road_event"); }

inline bool Exists(const CScriptFrame& f, const CValue& object) {
  return Num(object, -1) >= 0 && f.Call(afn_instance_exists, {object}).Bool();
}
// A variable of an object's first instance; undefined when it has none.
inline CValue Read(const CScriptFrame& f, const CValue& object, const CVariableBinding& b) {
  return Exists(f, object) ? f.Of(object, b).Get() : CValue();
}
// A write to every instance of the object; nothing when none exists.
inline void WriteAll(const CScriptFrame& f, const CValue& object, const CVariableBinding& b, const CValue& v) {
  if (!Exists(f, object)) return;
  QXL_WITH(w, f, object) { w.Self(b) = v; }
}

inline CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline double Irandom(const CScriptFrame& f, double n) { return f.Call(afn_irandom, {CValue(n)}).Real(); }
inline double Random(const CScriptFrame& f, double n) { return f.Call(afn_random, {CValue(n)}).Real(); }
inline bool Chance(const CScriptFrame& f, double percent) {
  return Game_CallByName(f, acall_scr_percent_chance, {CValue(percent)}).Bool();
}
inline bool NightNow(const CScriptFrame& f) { return Game_CallByName(f, acall_scr_is_night).Bool(); }

// A method of a struct, called with the struct as self.
inline CValue Method(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {}) {
  return f.CallMethod(f.Of(record, method), args);
}

// Sprite sizes, 0 for a sprite the data file lacks.
inline double SpriteW(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteW(f, s); }
inline double SpriteH(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteH(f, s); }
inline double SpriteN(const CScriptFrame& f, const CValue& s) { return road_kit::SpriteN(f, s); }

}  // namespace atmos
