// The names the sound and music scripts bind at load, and the few helpers
// they share. Every binding carries a prefix of its own (mu_ variables,
// mufn_ built-ins, mucall_ functions reached through their global names),
// so a file of another folder compiled in the same batch never defines it
// twice.
// Invariant: every file of this folder takes its bindings from here, and an
// object the data file lacks (index -1, which would read self) is absent.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

#define MU_VAR(name) \
  inline CVariableBinding mu_##name { #name }
#define MU_FN(name) \
  inline CFunctionBinding mufn_##name { #name }
#define MU_CALL(name) \
  inline CVariableBinding mucall_##name { #name }

#include "game/sound/SoundBindings.h"
#include "game/sound/SoundScripts.h"

namespace sound_kit {

inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue object = Obj(f, name);
  return object.Real() >= 0 && f.Call(mufn_instance_exists, {object}).Bool();
}
// A flag another part may not have set yet: unset reads as false.
inline bool Flag(const CValue& v) {
  const uint32_t k = v.Kind();
  return (k == VALUE_BOOL || k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) && v.Bool();
}
inline std::string Text(const CValue& v) { return Game_TextOf(v); }
inline bool Is(const CValue& v, const char* text) { return v.Kind() == VALUE_STRING && Text(v) == text; }
// Whether a sound plays; a handle another part never set is no sound.
inline bool Playing(const CScriptFrame& f, const CValue& sound) {
  const uint32_t k = sound.Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_REF) return false;
  return f.Call(mufn_audio_is_playing, {sound}).Bool();
}
// Plays on an emitter of the controller (the with block's self); a
// controller whose emitter another part never set plays nothing (-1).
inline CValue PlayOn(const CWith& w, const CVariableBinding& emitter, const CValue& sound, bool loop, int priority) {
  const CValue e = w.Self(emitter).Get();
  const uint32_t k = e.Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_REF) return CValue(-1);
  // No sound (an ambience table not read yet) plays nothing.
  const uint32_t s = sound.Kind();
  if (s != VALUE_REAL && s != VALUE_INT32 && s != VALUE_INT64 && s != VALUE_REF) return CValue(-1);
  return w.Call(mufn_audio_play_sound_on, {e, sound, CValue(loop), CValue(priority)});
}
inline CValue Sfx(const CScriptFrame& f, const CValue& sound) {
  return Game_CallByName(f, mucall_scr_sfx_play, {sound});
}
inline CValue Tween(const CScriptFrame& f, const CValue& t, const CValue& start, const CValue& change,
                    const CValue& length) {
  return Game_CallByName(f, mucall_scr_tween_in_out_sin, {t, start, change, length});
}
// The dashboard's now-playing line, written only where one exists.
inline void Dashboard(const CScriptFrame& f, const CValue& text) {
  if (Exists(f, "obj_dashboard")) f.Of(Obj(f, "obj_dashboard"), mu_music_text) = text;
}
// A built-in variable of self (x, y), also when self is a struct stand-in.
inline void SetSelfBuiltin(const CScriptFrame& f, const char* name, const CValue& value) {
  const int32_t id = BuiltinVariable_Find(name);
  const CValue target = f.SelfValue();
  if (id >= 0) BuiltinVariable_SetOnValue(&target.v, id, ARRAY_INDEX_NONE, &value.v);
}
inline void TkSelfSetX(const CScriptFrame& f, const CValue& v) { SetSelfBuiltin(f, "x", v); }
inline void TkSelfSetY(const CScriptFrame& f, const CValue& v) { SetSelfBuiltin(f, "y", v); }
inline double SelfY(const CScriptFrame& f) { return Game_BuiltinVariable(f, "y").Real(); }
inline double SelfX(const CScriptFrame& f) { return Game_BuiltinVariable(f, "x").Real(); }
// Bus and effect structs: with audio off the engine makes none, and their member writes are skipped.
inline bool IsStruct(const CValue& v) { return v.Kind() == VALUE_OBJECT; }
inline void SetMember(const CValue& target, const CVariableBinding& member, const CValue& value) {
  if (IsStruct(target)) Var(target, member) = value;
}
inline CValue Member(const CValue& target, const CVariableBinding& member) {
  return IsStruct(target) ? Var(target, member).Get() : CValue();
}
inline CValue NoMusicText(const CScriptFrame& f) { return f.Of(Obj(f, "obj_music_list"), mu_no_music_text).Get(); }

}  // namespace sound_kit
