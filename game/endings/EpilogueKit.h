// What the epilogue's files share (room 9: obj_3d_ending and its props): the
// bindings (eg_ variables, egfn_ built-ins, egcall_ scripts reached by their
// global names), the asset indices the scene uses and a few helpers.
// Invariant: every file of the epilogue takes its bindings from here, so a
// file of another folder compiled in the same batch never defines them twice.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

#define EG_VAR(name) \
  inline CVariableBinding eg_##name { #name }
#define EG_FN(name) \
  inline CFunctionBinding egfn_##name { #name }
#define EG_CALL(name) \
  inline CVariableBinding egcall_##name { #name }

#include "game/endings/EpilogueNames.h"

namespace epilogue_kit {

// Assets by index.
constexpr int kFogShader = 28, kGuiShader = 53, kGrainSprite = 1653;
constexpr int kFloorSprite = 2474, kCeilingSprite = 2470, kWallSprite = 2486, kTableSprite = 3277, kThingsSprite = 2481,
              kSkyWindowSprite = 2480, kOverlayBack = 3279, kOverlayTop = 3278;
constexpr int kBookSprite = 3297, kDefaultPropSprite = 2523;
constexpr int kStartSound = 537, kKnockSound = 540, kDoorSound = 541, kLastLineSound = 4;
constexpr int kLinesFont = 23;
constexpr int kWhite = 16777215;
constexpr int kBlendOne = 2, kBlendInvSrcAlpha = 6;
constexpr int kTriangleList = 4, kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2;

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF || k == VALUE_BOOL;
}
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && std::string_view(v.Text()) == text; }
inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline bool Exists(const CScriptFrame& f, const CValue& target) {
  return IsNumber(target) && target.Real() >= 0 && f.Call(egfn_instance_exists, {target}).Bool();
}
inline CValue Sfx(const CScriptFrame& f, const CValue& sound) {
  return Game_CallByName(f, egcall_scr_sfx_play, {sound});
}
inline CValue Lin(const CScriptFrame& f, const CValue& t, const CValue& start, const CValue& change,
                  const CValue& length) {
  return Game_CallByName(f, egcall_scr_tween_in_lin, {t, start, change, length});
}
inline CValue Sin(const CScriptFrame& f, const CValue& t, const CValue& start, const CValue& change,
                  const CValue& length) {
  return Game_CallByName(f, egcall_scr_tween_in_out_sin, {t, start, change, length});
}
inline CValue Ldx(const CScriptFrame& f, const CValue& len, const CValue& dir) {
  return f.Call(egfn_lengthdir_x, {len, dir});
}
inline CValue Ldy(const CScriptFrame& f, const CValue& len, const CValue& dir) {
  return f.Call(egfn_lengthdir_y, {len, dir});
}
inline bool Pressed(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, egcall_input_check_pressed, {verb}).Bool();
}
inline bool Repeat(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, egcall_input_check_repeat, {verb}).Bool();
}
inline bool Click(const CScriptFrame& f) { return Game_CallByName(f, egcall_scr_input_lclick_pressed).Bool(); }
// Whether a shader of the data file can be used: a data file without it, or a
// device that could not compile it, leaves the scene drawing without it.
inline bool ShaderOk(const CScriptFrame& f, int shader) {
  bool ok = false;
  Try([&] { ok = f.Call(egfn_shader_is_compiled, {shader}).Bool(); }, [&](const CValue&) { ok = false; });
  return ok;
}
// A flag another part may not have set: unset reads as false.
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }

}  // namespace epilogue_kit
