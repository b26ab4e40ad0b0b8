// What the journal's files share: the journal instance, calls to the rest of
// the game by global name, verb checks and the step-local inputs the Step's
// parts read. Invariant: every call the journal makes to another part goes
// through its global name here, so a part not in the build answers undefined
// instead of stopping the game.
#pragma once

#include <string>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/frame/TextTables.h"
#include "game/journal/JournalNames.h"

namespace journal {

inline CValue Journal(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_journal"); }
inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline bool Exists(const CScriptFrame& f, const char* name) { return Game_InstanceExists(f, name); }
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline std::string Text(const CValue& v) { return Game_TextOf(v); }
inline double Num(const CValue& v, double otherwise = 0) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL ? v.Real() : otherwise;
}

// The instance's own x and y (the engine's variables, which other objects
// read through the instance), on self or the self of a with block.
inline double Own(ZqrObjectBase* object, const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (id < 0 || !BuiltinVariable_Get(Script_Instance(object), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return Num(CValue::Adopt(out));
}
inline void SetOwn(ZqrObjectBase* object, const char* name, double value) {
  const int32_t id = BuiltinVariable_Find(name);
  const CValue target = CValue::Object(object), v(value);
  if (id >= 0) BuiltinVariable_SetOnValue(&target.v, id, ARRAY_INDEX_NONE, &v.v);
}
inline double X(const CScriptFrame& f) { return Own(f.self, "x"); }
inline double Y(const CScriptFrame& f) { return Own(f.self, "y"); }
inline void SetY(const CScriptFrame& f, double y) { SetOwn(f.self, "y", y); }

inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return Call(f, jnc_input_check_pressed, {CValue(verb)}).Bool();
}
inline bool Repeat(const CScriptFrame& f, const char* verb) {
  return Call(f, jnc_input_check_repeat, {CValue(verb)}).Bool();
}
inline bool Held(const CScriptFrame& f, const char* verb) { return Call(f, jnc_input_check, {CValue(verb)}).Bool(); }
inline bool PressedOrRepeat(const CScriptFrame& f, const char* verb) { return Pressed(f, verb) || Repeat(f, verb); }

inline void Sfx(const CScriptFrame& f, const CValue& sound) { Call(f, jnc_scr_sfx_play, {sound, CValue(), CValue()}); }

// Sprite sizes; 0 for a sprite the data file does not hold (its drawing then shows nothing).
inline bool SpriteOk(const CScriptFrame& f, int sprite) { return f.Call(jnfn_sprite_exists, {CValue(sprite)}).Bool(); }
inline double SpriteW(const CScriptFrame& f, int sprite) {
  return SpriteOk(f, sprite) ? f.Call(jnfn_sprite_get_width, {CValue(sprite)}).Real() : 0;
}
inline double SpriteH(const CScriptFrame& f, int sprite) {
  return SpriteOk(f, sprite) ? f.Call(jnfn_sprite_get_height, {CValue(sprite)}).Real() : 0;
}
inline double Round(const CScriptFrame& f, double v) { return f.Call(jnfn_round, {CValue(v)}).Real(); }

// Whether a shader of the data file can be used: a data file without it, or
// a device that could not compile it, leaves the journal drawing plain.
inline bool ShaderOk(const CScriptFrame& f, int shader) {
  bool ok = false;
  Try([&] { ok = f.Call(jnfn_shader_is_compiled, {CValue(shader)}).Bool(); }, [&](const CValue&) { ok = false; });
  return ok;
}

inline bool Tutorial(const CScriptFrame& f) { return Call(f, jnc_scr_waiting_for_tutorial).Bool(); }
inline CValue SkillSlot(const CScriptFrame& f, const CValue& skill) {
  return Call(f, jnc_scr_skill_id_get_player_slot, {skill});
}

// A field of the first instance of an object; undefined when there is none.
inline CValue FieldOf(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  return Exists(f, object) ? f.Of(Obj(f, object), field).Get() : CValue();
}

// A field of a button the kit made; nothing while no button was made.
inline void ButtonSet(const CScriptFrame& f, const CValue& button, const CVariableBinding& field, const CValue& v) {
  if (!button.IsUndefined()) f.Of(button, field) = v;
}
inline CValue ButtonGet(const CScriptFrame& f, const CValue& button, const CVariableBinding& field) {
  return button.IsUndefined() ? CValue() : f.Of(button, field).Get();
}

// The inputs the Step reads once, at the start of its active part.
struct StepInputs {
  double mx = 0, my = 0;
  bool gamepad = false;  // a gamepad in use and the status screen not holding it
  bool book = false;     // the gamepad focus is in the book; cleared when it goes to the skill bar
};

// The tree cells of the skills page (hover, tooltips, learning, details window).
void TreeCells(const CScriptFrame& f, StepInputs& in);
// The gamepad cursor in the tree.
void TreeCursor(const CScriptFrame& f, StepInputs& in);
// The answer of an open learn prompt.
void PromptAnswer(const CScriptFrame& f);
// The loadout: strip arrows, slot hover, carrying and dropping.
void Loadout(const CScriptFrame& f, StepInputs& in);
// Picks the skill of cell (c, r) up from the tree.
void PickUpFromTree(const CScriptFrame& f, StepInputs& in, int c, int r);
// The sideways cursor search in the tree (dir -1 left, +1 right), from (bx, by).
void CursorSideways(const CScriptFrame& f, int dir, int bx, int by);

}  // namespace journal
