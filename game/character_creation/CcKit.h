// Small helpers shared by the creation screen and the options screen: object
// lookups, calls by global name, input terms and the half-open hit test.
// Invariant: every call into another part of the game goes through its
// global name, so a part that is not built yet answers undefined instead of
// stopping the screen, and tests can stand in for it.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/character_creation/CcNames.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace cc_kit {

inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline bool Exists(const CScriptFrame& f, const char* name) { return Game_InstanceExists(f, name); }
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline std::string Text(const CValue& v) { return Game_TextOf(v); }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && Text(v) == text; }
// A number, or `fallback` when the value holds none.
inline double Num(const CValue& v, double fallback = 0) {
  const uint32_t k = v.Kind();
  if (k == VALUE_UNDEFINED || k == VALUE_UNSET || v.Text() != nullptr || k == VALUE_ARRAY) return fallback;
  return v.Real();
}
inline bool Flag(const CValue& v) { return Num(v, 0) > 0.5; }

inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return Flag(Call(f, ccc_input_check_pressed, {CValue(verb)}));
}
inline bool Repeat(const CScriptFrame& f, const char* verb) {
  return Flag(Call(f, ccc_input_check_repeat, {CValue(verb)}));
}
inline bool Gamepad(const CScriptFrame& f) { return Flag(Call(f, ccc_input_player_using_gamepad)); }
inline bool Key(const CScriptFrame& f, int key) { return f.Call(ccfn_keyboard_check_pressed, {CValue(key)}).Bool(); }
inline bool Click(const CScriptFrame& f) { return Flag(Call(f, ccc_scr_input_lclick_pressed)); }
inline bool Held(const CScriptFrame& f) { return Flag(Call(f, ccc_scr_input_lclick)); }

// x1 <= x < x2 and y1 <= y < y2.
inline bool In(double x, double y, double x1, double y1, double x2, double y2) {
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}

inline CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(ccfn_asset_get_index, {CValue(name)}); }
inline void Sfx(const CScriptFrame& f, const CValue& sound, CValue loop = CValue(), CValue overlap = CValue()) {
  Call(f, ccc_scr_sfx_play, {sound, loop, overlap});
}
inline void SfxNamed(const CScriptFrame& f, const char* name, CValue loop = CValue()) { Sfx(f, Asset(f, name), loop); }
inline void SfxTag(const CScriptFrame& f, const char* tag, CValue loop = CValue(), CValue overlap = CValue()) {
  Sfx(f, Call(f, ccc_scr_get_random_asset_from_tag, {CValue(tag)}), loop, overlap);
}
// The pointing cursor for this step.
inline void Pointer(const CScriptFrame& f, int frame = 1) {
  if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), ccv_mouse_ii) = CValue(frame);
}
// A field of the first instance of `object`; undefined when there is none or
// the field was never set (a table without one of its keys).
inline CValue Field(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  const CValue first = f.Call(ccfn_instance_find, {Obj(f, object), CValue(0)});
  if (!f.Call(ccfn_instance_exists, {first}).Bool()) return CValue();
  return f.Call(ccfn_variable_instance_get, {first, CValue(field.m_binding.name)});
}
inline CValue NewArray(const CScriptFrame& f) { return f.Call(ccfn_array_create, {CValue(0)}); }
inline double Round(const CScriptFrame& f, double v) { return f.Call(ccfn_round, {CValue(v)}).Real(); }
inline double Choose4(const CScriptFrame& f) {
  return f.Call(ccfn_choose, {CValue(0), CValue(90), CValue(180), CValue(270)}).Real();
}
inline bool UnlockGot(const CScriptFrame& f, const char* key) {
  return Flag(Call(f, ccc_scr_ending_unlock_got, {Call(f, ccc_scr_ending_unlock_get_id, {CValue(key)})}));
}
// A value of the built-in variable `name` of self (room, keyboard_string).
inline void SetBuiltin(const CScriptFrame& f, const char* name, const CValue& value) {
  const int32_t id = BuiltinVariable_Find(name);
  CValue v = value;
  if (id >= 0) BuiltinVariable_Set(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &v.v);
}
inline double Room(const CScriptFrame& f) { return Num(Game_BuiltinVariable(f, "room"), -1); }

}  // namespace cc_kit
