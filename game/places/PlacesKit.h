// The names and small helpers the place screens of a destination share (the
// job table, the work, shop and hostel screens, the gas station and the
// slot machine). Every binding carries a prefix of its own (pl_ for
// variables, plfn_ for built-ins, plc_ for functions reached through their
// global names), so a file of another folder in the same batch never defines
// it twice.
// Invariant: calls to other parts go by global name, so a part missing from
// this build answers undefined and every reader here treats undefined as
// "no" or 0.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsKit.h"

#define PL_VAR(name) \
  inline CVariableBinding pl_##name { #name }
#define PL_FN(name) \
  inline CFunctionBinding plfn_##name { #name }
#define PL_CALL(name) \
  inline CVariableBinding plc_##name { #name }
// The global initialiser of a script: binds its name for callers by name.
#define PL_BIND_SCRIPT(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(plc_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

#include "game/places/PlacesBindings.h"

namespace places_kit {

using stats_kit::Exists;
using stats_kit::Flag;
using stats_kit::IsNumber;
using stats_kit::IsText;
using stats_kit::Live;
using stats_kit::Num;
using stats_kit::Obj;
using stats_kit::Read;
using stats_kit::SelfId;

constexpr int kNoone = -4;
constexpr double kWhite = 16777215;

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool Ask(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}

// A sound through the game's effects player, never overlapping itself.
inline CValue Sfx(const CScriptFrame& f, double sound, bool loop = false) {
  return Game_CallByName(f, plc_scr_sfx_play, {CValue(sound), CValue(loop)});
}
inline CValue MenuText(const CScriptFrame& f, const char* key) {
  return Game_CallByName(f, plc_scr_menu_text_get, {CValue(key)});
}
inline CValue Money(const CScriptFrame& f) { return Num(Call(f, plc_scr_stat_check, {CValue("money")}), 0); }
inline void Change(const CScriptFrame& f, const char* stat, const CValue& amount) {
  Game_CallByName(f, plc_scr_stat_change, {CValue(stat), amount});
}

inline CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
// Slot k of the run counters, undefined where the record has none.
inline CValue CounterAt(const CScriptFrame& f, int32_t k) {
  const CValue c = Read(f, "obj_stats_controller", pl_counter);
  return k < c.Length() ? c[k] : CValue();
}
inline CValue InputCtl(const CScriptFrame& f) { return Obj(f, "obj_input_controller"); }
inline void PointingHand(const CScriptFrame& f) {
  if (Exists(f, "obj_input_controller")) f.Of(InputCtl(f), pl_mouse_ii) = CValue(1);
}
inline bool FocusRight(const CScriptFrame& f) {
  return IsText(Read(f, "obj_input_controller", pl_gamepad_screen_focus), "right");
}
inline bool UsingGamepad(const CScriptFrame& f) { return Ask(f, plc_input_player_using_gamepad); }
// Gamepad control of a place screen: a gamepad in use and the bottom display not steered by it.
inline bool GamepadControl(const CScriptFrame& f) {
  return UsingGamepad(f) && !Flag(Read(f, "obj_stats_controller", pl_gp_status_mode));
}
inline bool Pressed(const CScriptFrame& f, const char* verb) { return Ask(f, plc_input_check_pressed, {CValue(verb)}); }
inline bool Held(const CScriptFrame& f, const char* verb) { return Ask(f, plc_input_check, {CValue(verb)}); }
inline bool Repeat(const CScriptFrame& f, const char* verb) { return Ask(f, plc_input_check_repeat, {CValue(verb)}); }
inline bool ClickPressed(const CScriptFrame& f) { return Ask(f, plc_scr_input_lclick_pressed); }
inline bool ClickHeld(const CScriptFrame& f) { return Ask(f, plc_scr_input_lclick); }
inline double MX() { return Num(Global(pl_MX).Get(), 0).Real(); }
inline double MY() { return Num(Global(pl_MY).Get(), 0).Real(); }

inline void Tooltip(const CScriptFrame& f, const CValue& title, const CValue& text) {
  Game_CallByName(f, plc_scr_tooltip_show, {CValue(0), CValue(0), title, text, CValue("normal")});
}

// The engine's own instance variables go through the instance built-ins.
inline CValue BuiltinOf(const CScriptFrame& f, const CValue& target, const char* name) {
  return stats_kit::Builtin(f, target, name);
}
inline void SetBuiltinOf(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value) {
  stats_kit::SetBuiltin(f, target, name, value);
}
inline double Depth(const CScriptFrame& f) { return Num(stats_kit::Mine(f, "depth"), 0).Real(); }
inline void SetPosition(const CScriptFrame& f, double x, double y) {
  stats_kit::SetMine(f, "x", CValue(x));
  stats_kit::SetMine(f, "y", CValue(y));
}

// A built-in instance variable of an instance (x, y), looked up by its id once:
// the coins of a pay-out read and move theirs every step.
struct BuiltinSlot {
  const char* name;
  int32_t id = -2;
  int32_t Id() {
    if (id == -2) id = BuiltinVariable_Find(name);
    return id;
  }
};
inline double BuiltinReal(CInstance* instance, BuiltinSlot& slot) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (instance == nullptr || slot.Id() < 0 || !BuiltinVariable_Get(instance, slot.Id(), ARRAY_INDEX_NONE, &out)) {
    return 0;
  }
  const CValue v = CValue::Adopt(out);
  return IsNumber(v) ? v.Real() : 0;
}
inline void SetBuiltinReal(CInstance* instance, BuiltinSlot& slot, double value) {
  CValue v(value);
  if (instance != nullptr && slot.Id() >= 0) BuiltinVariable_Set(instance, slot.Id(), ARRAY_INDEX_NONE, &v.v);
}

inline double SpriteW(const CScriptFrame& f, const CValue& s) {
  return Num(f.Call(plfn_sprite_get_width, {s}), 0).Real();
}
inline double SpriteH(const CScriptFrame& f, const CValue& s) {
  return Num(f.Call(plfn_sprite_get_height, {s}), 0).Real();
}
inline double SpriteN(const CScriptFrame& f, const CValue& s) {
  return Num(f.Call(plfn_sprite_get_number, {s}), 1).Real();
}

inline void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  f.Call(plfn_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}
inline void SpriteExt(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y,
                      const CValue& colour, const CValue& alpha) {
  f.Call(plfn_draw_sprite_ext, {sprite, frame, CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), colour, alpha});
}

// The four corners of the shared gamepad marker (frames: top-left, top-right, bottom-left, bottom-right).
inline void Marker(const CScriptFrame& f, const CValue& sprite, double x1, double y1, double x2, double y2) {
  Sprite(f, sprite, CValue(0), x1, y1);
  Sprite(f, sprite, CValue(1), x2, y1);
  Sprite(f, sprite, CValue(2), x1, y2);
  Sprite(f, sprite, CValue(3), x2, y2);
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace places_kit
