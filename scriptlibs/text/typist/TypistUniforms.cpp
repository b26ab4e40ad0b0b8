// The typist's reveal state as the text shaders read it: nine uniforms set
// on every draw while the element has the shader set. Each of the two
// methods keeps its own nine handles, looked up in its shader on its first
// call and shared by every typist.
// Invariant: a typist with no direction sends only the method 0, which
// shows every glyph; otherwise the method carries the direction (typing
// out adds 15) and the window array goes last.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistRecord.h"

namespace typist_uniforms {

// Each name becomes a `var_`-prefixed binding that the handle tables below point at; the handles
// themselves are stored as variables on a method's statics, not in this namespace.
QXL_VAR(_u_iTypewriterUseLines);
QXL_VAR(_u_iTypewriterMethod);
QXL_VAR(_u_iTypewriterCharMax);
QXL_VAR(_u_fTypewriterWindowArray);
QXL_VAR(_u_fTypewriterSmoothness);
QXL_VAR(_u_vTypewriterStartPos);
QXL_VAR(_u_vTypewriterStartScale);
QXL_VAR(_u_fTypewriterStartRotation);
QXL_VAR(_u_fTypewriterAlphaDuration);
QXL_VAR(_msdf_u_iTypewriterUseLines);
QXL_VAR(_msdf_u_iTypewriterMethod);
QXL_VAR(_msdf_u_iTypewriterCharMax);
QXL_VAR(_msdf_u_fTypewriterWindowArray);
QXL_VAR(_msdf_u_fTypewriterSmoothness);
QXL_VAR(_msdf_u_vTypewriterStartPos);
QXL_VAR(_msdf_u_vTypewriterStartScale);
QXL_VAR(_msdf_u_fTypewriterStartRotation);
QXL_VAR(_msdf_u_fTypewriterAlphaDuration);

// The enumerators index the name table and both handle tables, and `HANDLES` has to stay last
// because it sizes them. An enumerator added without its table entries still compiles, but leaves
// a null pointer at the end of each table for the lookup loop to use.
enum { USE_LINES, METHOD, CHAR_MAX, WINDOW, SMOOTHNESS, START_POS, START_SCALE, START_ROTATION, ALPHA, HANDLES };
// The order here must match the enum: each handle is looked up by this name and later fetched by
// enumerator, so two swapped names would send values to each other's uniforms.
const char* const kUniformNames[HANDLES] = {
    "u_iTypewriterUseLines",    "u_iTypewriterMethod",        "u_iTypewriterCharMax",
    "u_fTypewriterWindowArray", "u_fTypewriterSmoothness",    "u_vTypewriterStartPos",
    "u_vTypewriterStartScale",  "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration",
};
// Storing and reading both go through the same index, so this order only decides which static
// variable holds which handle.
const CVariableBinding* const kStandardHandles[HANDLES] = {
    &var__u_iTypewriterUseLines,    &var__u_iTypewriterMethod,        &var__u_iTypewriterCharMax,
    &var__u_fTypewriterWindowArray, &var__u_fTypewriterSmoothness,    &var__u_vTypewriterStartPos,
    &var__u_vTypewriterStartScale,  &var__u_fTypewriterStartRotation, &var__u_fTypewriterAlphaDuration,
};
const CVariableBinding* const kMsdfHandles[HANDLES] = {
    &var__msdf_u_iTypewriterUseLines,    &var__msdf_u_iTypewriterMethod,        &var__msdf_u_iTypewriterCharMax,
    &var__msdf_u_fTypewriterWindowArray, &var__msdf_u_fTypewriterSmoothness,    &var__msdf_u_vTypewriterStartPos,
    &var__msdf_u_vTypewriterStartScale,  &var__msdf_u_fTypewriterStartRotation, &var__msdf_u_fTypewriterAlphaDuration,
};

// Passed to `shader_get_uniform` as the shader. A handle belongs to the shader it was looked up
// in, so each id must stay paired with its own handle table.
constexpr int32_t kStandardShader = 5;
constexpr int32_t kMsdfShader = 4;
// Typing out is told to the shader as the ease method plus this.
constexpr int32_t kOutMethodOffset = 15;

// Owns nothing: the script binding is held by reference and the table by pointer, so both must
// outlive it.
struct Family {
  const NameBinding& script;
  int32_t shader;
  const CVariableBinding* const* handles;
};

void SetUniforms(CScriptFrame& f, const Family& family) {
  ZqrObjectBase* statics = TextStatics_Of(family.script);
  // `ALPHA` is the last handle the loop stores, so finding it means that all nine are there.
  // Another enumerator placed after it would make this test pass too early if a lookup broke off.
  if (statics->FindOwnVariable(family.handles[ALPHA]->m_binding.id) == nullptr) {
    for (int32_t i = 0; i < HANDLES; ++i)
      Var(statics, *family.handles[i]) = f.Call(qty::fn_shader_get_uniform, {family.shader, kUniformNames[i]});
  }
  const auto handle = [&](int32_t which) { return Var(statics, *family.handles[which]).Get(); };
  const CValue in = f.Self(qty::var___in).Get();
  // Undefined has to be caught before `in` is read as a bool below, where false means typing out.
  if (in.IsUndefined()) {
    f.Call(qty::fn_shader_set_uniform_i, {handle(METHOD), CValue::Int32(0)});
    return;
  }
  CValue method = f.Self(qty::var___ease_method).Get();
  // Ease method 3 is sent as 3 when typing in and as 18 when typing out.
  if (!in.Bool()) method = method + kOutMethodOffset;
  // Stays 0 unless the typist runs backwards and its page exists.
  CValue charMax(0);
  if (f.Self(qty::var___backwards).Bool()) {
    const CValue element = Var(f.Self(qty::var___last_element).Get(), qty::var_ref).Get();
    const CValue model = Element_CallMethod(f, element, qty::var___get_model, {true});
    // No model: the shader keeps what it last had.
    if (!f.Call(qty::fn_is_struct, {model}).Bool()) return;
    const CValue pages = Element_CallMethod(f, model, qty::var___get_page_array);
    const CValue lastPage = f.Self(qty::var___last_page).Get();
    const CValue count = f.Call(qty::fn_array_length, {pages});
    // Pages count from 0: with three pages, page 2 passes and page 3 does not. That case only
    // traces a warning and still sends everything, with a maximum of 0.
    if (count > lastPage) {
      const CValue page = pages[lastPage.Int()];
      // Must be in the same unit as the heads in the window array, which the tick also bounds by
      // lines or characters according to `__per_line`.
      charMax = Var(page, f.Self(qty::var___per_line).Bool() ? qty::var___line_count : qty::var___character_count);
    } else {
      f.Call(qxl_Script___quill_trace,
             {"Warning! Typist page (", lastPage, ") exceeds text element page count (", count, ")"});
    }
  }
  f.Call(qty::fn_shader_set_uniform_i, {handle(USE_LINES), f.Self(qty::var___per_line)});
  f.Call(qty::fn_shader_set_uniform_i, {handle(METHOD), method});
  f.Call(qty::fn_shader_set_uniform_i, {handle(CHAR_MAX), charMax});
  f.Call(qty::fn_shader_set_uniform_f, {handle(SMOOTHNESS), f.Self(qty::var___smoothness)});
  // Position and scale are two-part uniforms, so x and y go in one call.
  f.Call(qty::fn_shader_set_uniform_f, {handle(START_POS), f.Self(qty::var___ease_dx), f.Self(qty::var___ease_dy)});
  f.Call(qty::fn_shader_set_uniform_f,
         {handle(START_SCALE), f.Self(qty::var___ease_xscale), f.Self(qty::var___ease_yscale)});
  f.Call(qty::fn_shader_set_uniform_f, {handle(START_ROTATION), f.Self(qty::var___ease_rotation)});
  f.Call(qty::fn_shader_set_uniform_f, {handle(ALPHA), f.Self(qty::var___ease_alpha_duration)});
  // Heads sit at even indexes, each followed by its tail, as the tick writes them.
  f.Call(qty::fn_shader_set_uniform_f_array, {handle(WINDOW), f.Self(qty::var___window_array)});
}

}  // namespace typist_uniforms

namespace tyu = typist_uniforms;

QXL_SCRIPT(__quill_class_typist___set_shader_uniforms) {
  // Built on the first call and then kept. The script id is this method's own, which puts the
  // cached handles on its own statics.
  static const tyu::Family kStandard = {qxl_id___quill_class_typist___set_shader_uniforms, tyu::kStandardShader,
                                        tyu::kStandardHandles};
  tyu::SetUniforms(f, kStandard);
}

QXL_SCRIPT(__quill_class_typist___set_msdf_shader_uniforms) {
  // All three members differ from the standard family and have to change together.
  static const tyu::Family kMsdf = {qxl_id___quill_class_typist___set_msdf_shader_uniforms, tyu::kMsdfShader,
                                    tyu::kMsdfHandles};
  tyu::SetUniforms(f, kMsdf);
}
