// The names the interface kit and the title flow bind at load, and the few
// helpers they share. Every binding here carries a prefix of its own (tk_ for
// variables, tkfn_ for built-ins, tkcall_ for functions reached through their
// global names), so a file of another folder compiled in the same batch never
// defines it twice.
// Invariant: every kit and title-flow file takes its bindings from here.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

#define TK_VAR(name) \
  inline CVariableBinding tk_##name { #name }
#define TK_FN(name) \
  inline CFunctionBinding tkfn_##name { #name }
#define TK_CALL(name) \
  inline CVariableBinding tkcall_##name { #name }
// The global initialiser of a script file of one script: binds its name.
#define TK_BIND_SCRIPT(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(tkcall_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

#include "game/ui/KitBindings.h"

// Engine constants the kit draws and reads with.
constexpr int kTkAlignLeft = 0, kTkAlignCentre = 1, kTkAlignRight = 2;
constexpr int kTkAlignTop = 0, kTkAlignMiddle = 1;
constexpr double kTkWhite = 16777215;
constexpr int kTkNoInstance = -4;

inline CValue TkObj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
// An object this data file does not hold has index -1, which would read
// self: it counts as absent.
inline bool TkExists(const CScriptFrame& f, const char* name) {
  const CValue object = TkObj(f, name);
  return object.Real() >= 0 && f.Call(tkfn_instance_exists, {object}).Bool();
}
inline bool TkExistsValue(const CScriptFrame& f, const CValue& instance) {
  return f.Call(tkfn_instance_exists, {instance}).Bool();
}
inline std::string TkText(const CValue& v) { return Game_TextOf(v); }
inline bool TkIs(const CValue& v, const char* text) { return v.Kind() == VALUE_STRING && TkText(v) == text; }

// A built-in variable (x, y, sprite_index, ...) of an instance, by name.
inline CValue TkGet(const CScriptFrame& f, const CValue& instance, const char* name) {
  return f.Call(tkfn_variable_instance_get, {instance, name});
}
inline void TkSet(const CScriptFrame& f, const CValue& instance, const char* name, const CValue& value) {
  f.Call(tkfn_variable_instance_set, {instance, name, value});
}
// The same on an object the code holds (self, or the self of a with block),
// which may be a struct standing in for an instance.
inline void TkSetOn(ZqrObjectBase* object, const char* name, const CValue& value) {
  const int32_t id = BuiltinVariable_Find(name);
  const CValue target = CValue::Object(object);
  if (id >= 0) BuiltinVariable_SetOnValue(&target.v, id, ARRAY_INDEX_NONE, &value.v);
}
inline CValue TkGetOn(ZqrObjectBase* object, const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (id < 0 || !BuiltinVariable_Get(Script_Instance(object), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}
inline void TkSelfSet(const CScriptFrame& f, const char* name, const CValue& value) { TkSetOn(f.self, name, value); }
inline CValue TkSelfGet(const CScriptFrame& f, const char* name) { return TkGetOn(f.self, name); }

// Alarm `index` of another instance.
inline void TkAlarmOf(const CScriptFrame& f, const CValue& instance, int index, int steps) {
  QXL_WITH(w, f, instance) { w.Call(tkfn_alarm_set, {CValue(index), CValue(steps)}); }
}

// scr_sfx_play(sound, loop, overlap) through its global name.
inline void TkSfx(const CScriptFrame& f, const CValue& sound, bool loop = false, bool overlap = false) {
  Game_CallByName(f, tkcall_scr_sfx_play, {sound, CValue(loop), CValue(overlap)});
}
// One of the sounds tagged "sfx_mm_hover_over", at random.
QXL_DECLARE_SCRIPT(scr_get_random_asset_from_tag);
inline void TkHoverSound(const CScriptFrame& f) {
  TkSfx(f, f.Call(qxl_Script_scr_get_random_asset_from_tag, {CValue("sfx_mm_hover_over")}));
}

// A field of the first instance of an object, or undefined when the object,
// its instance or the field is missing (owners that have not set it yet).
inline CValue TkFieldOf(const CScriptFrame& f, const char* object, const char* field) {
  if (!TkExists(f, object)) return CValue();
  const CValue instance = f.Call(tkfn_instance_find, {TkObj(f, object), CValue(0)});
  if (!f.Call(tkfn_variable_instance_exists, {instance, CValue(field)}).Bool()) return CValue();
  return f.Call(tkfn_variable_instance_get, {instance, CValue(field)});
}

// The pointer (MX, MY); before anything has set it, NaN, which is inside nothing.
inline double TkNumberOr(const CValue& v, double fallback) {
  const uint32_t kind = v.Kind();
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ? v.Real() : fallback;
}
inline double TkMX() { return TkNumberOr(CValue(Global(tk_MX)), std::nan("")); }
inline double TkMY() { return TkNumberOr(CValue(Global(tk_MY)), std::nan("")); }

// A method member of a text-library element, run with the element as self
// (its methods are unbound statics that read their own record); nothing
// when it has none.
inline CValue TkCallMember(const CScriptFrame& f, const CValue& element, const CVariableBinding& member,
                           CArgs args = {}) {
  return Game_CallMember(f, element, member, args);
}

// The input library's verb tests for the default player.
inline bool TkVerbPressed(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, tkcall_input_check_pressed, {CValue(verb)}).Bool();
}
inline bool TkUsingGamepad(const CScriptFrame& f) {
  return Game_CallByName(f, tkcall_input_player_using_gamepad).Bool();
}
