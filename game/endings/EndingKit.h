// What the files of the endings share: their own bindings (env_ for
// variables, enfn_ for built-ins, encall_ for scripts of other parts called
// by their global names), so that no name bound here meets another part's
// binding in a unity batch, and soft readers for the many objects an ending
// touches that a small world may lack.
// Invariant: a read through these helpers never raises for a missing object,
// instance, field or sprite; a number that is not finite reads as the fallback.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

#define EN_VAR(name) \
  inline CVariableBinding env_##name { #name }
#define EN_FN(name) \
  inline CFunctionBinding enfn_##name { #name }
#define EN_CALL(name) \
  inline CVariableBinding encall_##name { #name }
// Binds script `name` to its global name at start-up.
#define EN_BIND(name)                           \
  inline CVariableBinding enbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(enbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

#include "game/endings/EndingNames.h"

namespace ending_kit {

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
inline std::string Text(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }
// The engine's equality for the values the tables hold: texts byte by byte, numbers as numbers.
inline bool Same(const CValue& a, const CValue& b) {
  if (a.Text() != nullptr || b.Text() != nullptr) {
    return a.Text() != nullptr && b.Text() != nullptr && !std::strcmp(a.Text(), b.Text());
  }
  return IsNumber(a) && IsNumber(b) && a.Real() == b.Real();
}
inline CValue At(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }

// A field of an instance (by id), undefined when it was never set.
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
inline CValue Mine(const CScriptFrame& f, const CVariableBinding& b) { return Field(IdOf(f.self), b); }
inline double R(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return Num(Mine(f, b), fallback);
}
inline bool B(const CScriptFrame& f, const CVariableBinding& b) { return Flag(Mine(f, b)); }
inline bool Is(const CScriptFrame& f, const CVariableBinding& b, const char* text) { return IsText(Mine(f, b), text); }
inline void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }
// timer += 1; answers whether it reached its length.
inline bool Tick(const CScriptFrame& f, const CVariableBinding& t, const CVariableBinding& time) {
  Set(f, t, CValue(R(f, t) + 1));
  return R(f, t) >= R(f, time);
}

// An object by name; noone for one the data file lacks (-1 would be self).
inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return Num(index, -1) < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return Num(index, -1) >= 0 && f.Call(enfn_instance_exists, {index}).Bool();
}
// The first instance of an object, noone without one.
inline CValue Inst(const CScriptFrame& f, const char* object) {
  return Exists(f, object) ? f.Call(enfn_instance_find, {Obj(f, object), CValue(0)}) : CValue(kNoone);
}
inline CValue FieldOf(const CValue& inst, const CVariableBinding& b) { return Field(Num(inst, NAN), b); }
// A variable of an object's first instance, undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return FieldOf(Inst(f, object), b);
}
inline double ReadNum(const CScriptFrame& f, const char* object, const CVariableBinding& b, double fallback = 0) {
  return Num(Read(f, object, b), fallback);
}
inline void Write(const CScriptFrame& f, const char* object, const CVariableBinding& b, const CValue& v) {
  if (Exists(f, object)) f.Of(Inst(f, object), b) = v;
}
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (Num(index, -1) < 0) return CValue(kNoone);
  return f.Call(enfn_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}

// Sprites: sizes are 0 for one the data file lacks.
inline bool SpriteOk(const CScriptFrame& f, const CValue& s) {
  return IsNumber(s) && s.Real() >= 0 && f.Call(enfn_sprite_exists, {s}).Bool();
}
inline double SpriteW(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(enfn_sprite_get_width, {s})) : 0;
}
inline double SpriteH(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(enfn_sprite_get_height, {s})) : 0;
}
inline double SpriteN(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(enfn_sprite_get_number, {s})) : 0;
}
inline void DrawExt(const CScriptFrame& f, const CValue& s, double frame, double x, double y, double scale, double rot,
                    double alpha) {
  if (!SpriteOk(f, s)) return;
  f.Call(enfn_draw_sprite_ext, {s, CValue(frame), CValue(x), CValue(y), CValue(scale), CValue(scale), CValue(rot),
                                CValue(kWhite), CValue(alpha)});
}

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline CValue G(const CVariableBinding& b) { return ::Global(b).Get(); }
inline bool GFlag(const CVariableBinding& b) { return Flag(G(b)); }
inline double GNum(const CVariableBinding& b, double fallback) { return Num(G(b), fallback); }

inline double Tween(const CScriptFrame& f, ScriptFunction curve, double t, double b, double c, double d) {
  return Num(f.Call(curve, {CValue(t), CValue(b), CValue(c), CValue(d)}));
}
inline double Lin(const CScriptFrame& f, double t, double b, double c, double d) {
  return Tween(f, &qxl_Script_scr_tween_in_lin, t, b, c, d);
}
inline double Sin(const CScriptFrame& f, double t, double b, double c, double d) {
  return Tween(f, &qxl_Script_scr_tween_in_out_sin, t, b, c, d);
}
inline void GuiBegin(const CScriptFrame& f) { Call(f, encall_scr_draw_gui_begin); }
inline void GuiEnd(const CScriptFrame& f) { Call(f, encall_scr_draw_gui_end); }
// A verb pressed this step, through the input library by its global name.
inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return Flag(Call(f, encall_input_check_pressed, {CValue(verb)}));
}

// The ending table's and the meta save's counts.
inline int Endings(const CScriptFrame& f) { return int(ReadNum(f, "obj_ending_list", env_endings)); }

}  // namespace ending_kit
