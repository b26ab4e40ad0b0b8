// What the run-state writers and loaders of the quest log, hitchhikers,
// inventory, journal, destination and its buildings share: safe element
// reads, reads of the open INI with their defaults, other parts' scripts by
// their global names and the console line of a save that does not fit.
// Invariant: nothing here opens or closes the INI, and an element past the
// end of an array, or of a value that is no array, reads as undefined.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveKit.h"

// Bindings of these files carry their own prefix (rs_, rscall_, rsfn_).
#define RESTORE_VAR(name) \
  inline CVariableBinding rs_##name { #name }
#define RESTORE_CALL(name) \
  inline CVariableBinding rscall_##name { #name }
#define RESTORE_FN(name) QXL_FUNCTION_NAMED(rsfn_##name, #name)
#define RESTORE_BIND_SCRIPT(name)               \
  inline CVariableBinding rsbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(rsbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

RESTORE_FN(instance_create_depth);
RESTORE_FN(instance_exists);
RESTORE_FN(instance_number);
RESTORE_FN(instance_find);
RESTORE_FN(asset_get_index);
RESTORE_FN(sprite_exists);
RESTORE_FN(sprite_get_number);
RESTORE_FN(sprite_get_width);
RESTORE_FN(sprite_get_height);
RESTORE_FN(sprite_get_name);
RESTORE_FN(show_debug_message);
RESTORE_FN(variable_instance_set);
RESTORE_FN(variable_instance_exists);

namespace restore_kit {

using save_kit::Exists;
using save_kit::Flag;
using save_kit::IsNumber;
using save_kit::Key;
using save_kit::Num;
using save_kit::Obj;
using save_kit::Read;

// A key prefix, the field it restores and the reader's default.
struct Field {
  const char* prefix;
  const CVariableBinding* field;
  double fallback;
};
using Fields = std::initializer_list<Field>;
struct Pair {
  const char* prefix;
  const CVariableBinding* field;
};
using Pairs = std::initializer_list<Pair>;

constexpr int kNoone = -4;

inline bool IsArray(const CValue& v) { return v.Kind() == VALUE_ARRAY; }
// Element i of an array; undefined past its end or for a value that is no array.
inline CValue At(const CValue& a, int i) { return IsArray(a) && i >= 0 && i < a.Length() ? a[i] : CValue(); }
inline CValue At(const CValue& a, int i, int j) { return At(At(a, i), j); }
inline int Whole(const CValue& v, int fallback = 0) { return IsNumber(v) ? int(std::floor(v.Real())) : fallback; }
inline std::string Str(const CScriptFrame& f, const CValue& v) { return save_kit::TextOf(f, v); }

// Another part's script by its global name (undefined while none is bound).
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline CValue CallAs(const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  return save_kit::CallByNameAs(w, name, args);
}

// Reads of the open INI with the reader's default.
inline double R(const CScriptFrame& f, const char* section, const std::string& key, double fallback) {
  return save_kit::ReadReal(f, section, key, fallback);
}
inline CValue T(const CScriptFrame& f, const char* section, const std::string& key, const char* fallback) {
  return save_kit::ReadText(f, section, key, fallback);
}
// A count from the file, whole and bounded (a hand-edited count never runs away).
inline int N(const CScriptFrame& f, const char* section, const std::string& key, double fallback) {
  return int(save_kit::Count(R(f, section, key, fallback)));
}
inline bool Truth(double v) { return v > 0.5; }

// Whether an INI is open to read: a road controller made while a load is
// flagged but no run save is open (a scene built outside the load) reads nothing.
inline bool IniOpen(const CScriptFrame& f) {
  bool open = true;
  Try(
      [&] {
        f.Call(svfn_ini_read_real, {CValue("restore"), CValue("open"), CValue(0)});
      },
      [&](const CValue&) { open = false; });
  return open;
}

// A line for a save that does not fit the running game; the load goes on.
inline void Say(const CScriptFrame& f, const std::string& line) {
  f.Call(rsfn_show_debug_message, {CValue(("restore: " + line).c_str())});
}

// A new instance of a named object at (x, y, depth); noone when the game has no such object.
inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Game_ObjectIndex(f, object);
  if (index.Real() < 0) return CValue(kNoone);
  return f.Call(rsfn_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
// A value that may name an asset or instance: a number or a reference.
inline bool Handle(const CValue& v) {
  const uint32_t k = v.Kind();
  return k != VALUE_UNDEFINED && k != VALUE_ARRAY && v.Text() == nullptr && v.Obj() == nullptr;
}
inline bool Live(const CScriptFrame& f, const CValue& v) {
  return Handle(v) && v.Real() >= 0 && f.Call(rsfn_instance_exists, {v}).Bool();
}
inline bool IsSprite(const CScriptFrame& f, const CValue& v) {
  return Handle(v) && v.Real() >= 0 && f.Call(rsfn_sprite_exists, {v}).Bool();
}
// An engine variable of an instance (x, y, sprite_index ...).
inline void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v) {
  f.Call(rsfn_variable_instance_set, {target, CValue(name), v});
}
// A variable of an instance that a callee may not have set: undefined then.
inline CValue Field(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  if ((target.Obj() == nullptr && !Live(f, target)) ||
      !f.Call(rsfn_variable_instance_exists, {target, CValue(b.m_binding.name)}).Bool()) {
    return CValue();
  }
  return f.Of(target, b).Get();
}
// The same of an object's first instance.
inline CValue FirstField(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  if (!Exists(f, object)) return CValue();
  return Field(f, f.Call(rsfn_instance_find, {Obj(f, object), CValue(0)}), b);
}
// The frame count of a sprite; -1 for a value that names none.
inline CValue Frames(const CScriptFrame& f, const CValue& sprite) {
  if (!IsSprite(f, sprite)) return CValue(-1);
  return f.Call(rsfn_sprite_get_number, {sprite});
}
inline double Height(const CScriptFrame& f, const CValue& sprite) {
  if (!IsSprite(f, sprite)) return 0;
  return Num(f.Call(rsfn_sprite_get_height, {sprite}), 0);
}
inline double Width(const CScriptFrame& f, const CValue& sprite) {
  if (!IsSprite(f, sprite)) return 0;
  return Num(f.Call(rsfn_sprite_get_width, {sprite}), 0);
}
// A sprite by its name; -1 when the name is no sprite.
inline CValue SpriteNamed(const CScriptFrame& f, const CValue& name) {
  const CValue id = f.Call(rsfn_asset_get_index, {name});
  return IsSprite(f, id) ? id : CValue(-1);
}
inline CValue SpriteName(const CScriptFrame& f, const CValue& sprite) {
  if (!IsSprite(f, sprite)) return CValue("none");
  return f.Call(rsfn_sprite_get_name, {sprite});
}

}  // namespace restore_kit
