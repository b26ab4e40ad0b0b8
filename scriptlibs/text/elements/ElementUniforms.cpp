// The per-element uniforms of the two text shaders, and the MSDF effect
// settings they read. A shader keeps each uniform until it is written
// again, so each family's statics record what its shader holds and the
// writes that would repeat it are skipped.
// Invariant: a family's statics describe only its own shader, whichever
// element wrote it last: `_shader_uniforms_dirty` is true while that shader
// may hold non-zero optional-effect values, `_shader_set_to_use_bezier`
// while it holds a curve; the animation array goes up only while the
// family's desync flag is set, which the upload clears.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_uniforms {

// These names, down to `_null_array`, are statics of each uniform method, so both methods own a
// separate copy under the same name.
QXL_VAR(_quill_state);
QXL_VAR(_anim_properties_array);
QXL_VAR(_shader_uniforms_dirty);
QXL_VAR(_shader_set_to_use_bezier);
QXL_VAR(_null_array);
// The six desync names below are members of the shared state struct, not of a method's statics.
// Each family has its own three, so one shader's upload does not cancel the upload the other still
// needs.
QXL_VAR(__standard_anim_desync);
QXL_VAR(__standard_anim_desync_to_default);
QXL_VAR(__standard_anim_default);
QXL_VAR(__msdf_anim_desync);
QXL_VAR(__msdf_anim_desync_to_default);
QXL_VAR(__msdf_anim_default);
QXL_VAR(__tick);
QXL_VAR(__set_shader_uniforms);
QXL_VAR(__set_msdf_shader_uniforms);
// The handles, in creation order: the shared nineteen of each family, then
// the MSDF shader's own five.
QXL_VAR(_u_fTime);
QXL_VAR(_u_vColourBlend);
QXL_VAR(_u_fBlinkState);
QXL_VAR(_u_vGradient);
QXL_VAR(_u_vSkew);
QXL_VAR(_u_vFlash);
QXL_VAR(_u_vRegionActive);
QXL_VAR(_u_vRegionColour);
QXL_VAR(_u_aDataFields);
QXL_VAR(_u_aBezier);
QXL_VAR(_u_iTypewriterUseLines);
QXL_VAR(_u_iTypewriterMethod);
QXL_VAR(_u_iTypewriterCharMax);
QXL_VAR(_u_fTypewriterWindowArray);
QXL_VAR(_u_fTypewriterSmoothness);
QXL_VAR(_u_vTypewriterStartPos);
QXL_VAR(_u_vTypewriterStartScale);
QXL_VAR(_u_fTypewriterStartRotation);
QXL_VAR(_u_fTypewriterAlphaDuration);
QXL_VAR(_msdf_u_fTime);
QXL_VAR(_msdf_u_vColourBlend);
QXL_VAR(_msdf_u_fBlinkState);
QXL_VAR(_msdf_u_vGradient);
QXL_VAR(_msdf_u_vSkew);
QXL_VAR(_msdf_u_vFlash);
QXL_VAR(_msdf_u_vRegionActive);
QXL_VAR(_msdf_u_vRegionColour);
QXL_VAR(_msdf_u_aDataFields);
QXL_VAR(_msdf_u_aBezier);
QXL_VAR(_msdf_u_iTypewriterUseLines);
QXL_VAR(_msdf_u_iTypewriterMethod);
QXL_VAR(_msdf_u_iTypewriterCharMax);
QXL_VAR(_msdf_u_fTypewriterWindowArray);
QXL_VAR(_msdf_u_fTypewriterSmoothness);
QXL_VAR(_msdf_u_vTypewriterStartPos);
QXL_VAR(_msdf_u_vTypewriterStartScale);
QXL_VAR(_msdf_u_fTypewriterStartRotation);
QXL_VAR(_msdf_u_fTypewriterAlphaDuration);
QXL_VAR(_msdf_u_vShadowOffsetAndSoftness);
QXL_VAR(_msdf_u_vShadowColour);
QXL_VAR(_msdf_u_vBorderColour);
QXL_VAR(_msdf_u_fBorderThickness);
QXL_VAR(_msdf_u_vOutputSize);
QXL_BUILTIN(shader_set);
QXL_BUILTIN(shader_reset);
QXL_BUILTIN(shader_get_uniform);
QXL_BUILTIN(shader_set_uniform_f);
QXL_BUILTIN(shader_set_uniform_i);
QXL_BUILTIN(shader_set_uniform_f_array);
QXL_BUILTIN(colour_get_red);
QXL_BUILTIN(colour_get_green);
QXL_BUILTIN(colour_get_blue);
QXL_BUILTIN(surface_get_target);
QXL_BUILTIN(surface_get_width);
QXL_BUILTIN(surface_get_height);
QXL_BUILTIN(window_get_width);
QXL_BUILTIN(window_get_height);
QXL_BUILTIN(max);

// The library's text shaders among the game's shader assets.
constexpr int32_t kMsdfShader = 4;
constexpr int32_t kStandardShader = 5;

// Indices into the handle tables, so the order here must match the rows there. The shared entries
// run from 0 to 18, which makes `U_SHARED_COUNT` 19. It is both the length of the standard table
// and the index of the first MSDF-only uniform, and the five of those bring `U_MSDF_COUNT` to 24.
enum Uniform : int32_t {
  U_TIME,
  U_COLOUR_BLEND,
  U_BLINK_STATE,
  U_GRADIENT,
  U_SKEW,
  U_FLASH,
  U_REGION_ACTIVE,
  U_REGION_COLOUR,
  U_DATA_FIELDS,
  U_BEZIER,
  U_TW_USE_LINES,
  U_TW_METHOD,
  U_TW_CHAR_MAX,
  U_TW_WINDOW,
  U_TW_SMOOTHNESS,
  U_TW_START_POS,
  U_TW_START_SCALE,
  U_TW_START_ROTATION,
  U_TW_ALPHA_DURATION,
  U_SHARED_COUNT,
  U_SHADOW_OFFSET_SOFTNESS = U_SHARED_COUNT,
  U_SHADOW_COLOUR,
  U_BORDER_COLOUR,
  U_BORDER_THICKNESS,
  U_OUTPUT_SIZE,
  U_MSDF_COUNT,
};

// Pairs the static that stores a handle with the uniform name it is looked up by.
struct Handle {
  const CVariableBinding* name;
  const char* uniform;
};
// Rows are found by position, so two swapped rows still compile but send values to the wrong
// uniform. A missing row would leave null pointers at the end, which `Statics` dereferences while
// filling the handles.
const Handle kStandardHandles[U_SHARED_COUNT] = {
    {&var__u_fTime, "u_fTime"},
    {&var__u_vColourBlend, "u_vColourBlend"},
    {&var__u_fBlinkState, "u_fBlinkState"},
    {&var__u_vGradient, "u_vGradient"},
    {&var__u_vSkew, "u_vSkew"},
    {&var__u_vFlash, "u_vFlash"},
    {&var__u_vRegionActive, "u_vRegionActive"},
    {&var__u_vRegionColour, "u_vRegionColour"},
    {&var__u_aDataFields, "u_aDataFields"},
    {&var__u_aBezier, "u_aBezier"},
    {&var__u_iTypewriterUseLines, "u_iTypewriterUseLines"},
    {&var__u_iTypewriterMethod, "u_iTypewriterMethod"},
    {&var__u_iTypewriterCharMax, "u_iTypewriterCharMax"},
    {&var__u_fTypewriterWindowArray, "u_fTypewriterWindowArray"},
    {&var__u_fTypewriterSmoothness, "u_fTypewriterSmoothness"},
    {&var__u_vTypewriterStartPos, "u_vTypewriterStartPos"},
    {&var__u_vTypewriterStartScale, "u_vTypewriterStartScale"},
    {&var__u_fTypewriterStartRotation, "u_fTypewriterStartRotation"},
    {&var__u_fTypewriterAlphaDuration, "u_fTypewriterAlphaDuration"},
};
// The uniform names repeat those of the standard table, but the statics differ because a handle
// belongs to one shader. The first nineteen rows must keep the standard order, since `SetShared`
// indexes both tables with the same values.
const Handle kMsdfHandles[U_MSDF_COUNT] = {
    {&var__msdf_u_fTime, "u_fTime"},
    {&var__msdf_u_vColourBlend, "u_vColourBlend"},
    {&var__msdf_u_fBlinkState, "u_fBlinkState"},
    {&var__msdf_u_vGradient, "u_vGradient"},
    {&var__msdf_u_vSkew, "u_vSkew"},
    {&var__msdf_u_vFlash, "u_vFlash"},
    {&var__msdf_u_vRegionActive, "u_vRegionActive"},
    {&var__msdf_u_vRegionColour, "u_vRegionColour"},
    {&var__msdf_u_aDataFields, "u_aDataFields"},
    {&var__msdf_u_aBezier, "u_aBezier"},
    {&var__msdf_u_iTypewriterUseLines, "u_iTypewriterUseLines"},
    {&var__msdf_u_iTypewriterMethod, "u_iTypewriterMethod"},
    {&var__msdf_u_iTypewriterCharMax, "u_iTypewriterCharMax"},
    {&var__msdf_u_fTypewriterWindowArray, "u_fTypewriterWindowArray"},
    {&var__msdf_u_fTypewriterSmoothness, "u_fTypewriterSmoothness"},
    {&var__msdf_u_vTypewriterStartPos, "u_vTypewriterStartPos"},
    {&var__msdf_u_vTypewriterStartScale, "u_vTypewriterStartScale"},
    {&var__msdf_u_fTypewriterStartRotation, "u_fTypewriterStartRotation"},
    {&var__msdf_u_fTypewriterAlphaDuration, "u_fTypewriterAlphaDuration"},
    {&var__msdf_u_vShadowOffsetAndSoftness, "u_vShadowOffsetAndSoftness"},
    {&var__msdf_u_vShadowColour, "u_vShadowColour"},
    {&var__msdf_u_vBorderColour, "u_vBorderColour"},
    {&var__msdf_u_fBorderThickness, "u_fBorderThickness"},
    {&var__msdf_u_vOutputSize, "u_vOutputSize"},
};

// What tells the two uniform methods apart.
struct Family {
  // The method whose statics hold this family's handles and flags.
  const NameBinding& script;
  // Used both to look up the handles and to set the shader, so the handles always belong to the
  // shader being written.
  int32_t shader;
  const Handle* handles;
  int32_t handleCount;
  const CVariableBinding& desync;
  const CVariableBinding& desyncToDefault;
  const CVariableBinding& isDefault;
  // The method called on a typist to write its uniforms for this family's shader.
  const CVariableBinding& typistSetter;
};

// The method's statics, made on its first call in their fixed order; the
// last one made tells whether they exist.
ZqrObjectBase* Statics(const CScriptFrame& f, const Family& family) {
  ZqrObjectBase* statics = TextStatics_Of(family.script);
  // `_null_array` has to stay the last static made. If an error cuts the setup short, it is absent
  // and the next call builds everything again; tested on an earlier static, a half-made set would
  // pass as complete.
  if (statics->FindOwnVariable(var__null_array.m_binding.id) != nullptr) return statics;
  for (int32_t i = 0; i < family.handleCount; ++i) {
    const Handle& h = family.handles[i];
    Var(statics, *h.name) = f.Call(fn_shader_get_uniform, {family.shader, h.uniform});
  }
  Var(statics, var__quill_state) = f.Call(qxl_Script___quill_get_state);
  Var(statics, var__anim_properties_array) = f.Call(qxl_Script___quill_get_anim_properties);
  // Starts true because nothing has been written yet. The first element without effects therefore
  // writes the zeros once, and later ones like it skip them until an effect is used.
  Var(statics, var__shader_uniforms_dirty) = true;
  // Starts false, so no bezier write is made until an element with a curve arrives.
  Var(statics, var__shader_set_to_use_bezier) = false;
  // Six zeros, sent in place of a curve when an element without one follows an element that had
  // one.
  Var(statics, var__null_array) = f.Call(qe::fn_array_create, {6, 0});
  return statics;
}

// A colour's channels over 255, then its alpha where the uniform has one.
void SetColour(const CScriptFrame& f, const CValue& handle, const CValue& colour) {
  // Dividing by 255.0 maps a channel from 0..255 to 0..1: 255 becomes 1.0 and 51 becomes 0.2. This
  // form sends three components, for a uniform without alpha.
  f.Call(fn_shader_set_uniform_f,
         {handle, f.Call(fn_colour_get_red, {colour}) / 255.0, f.Call(fn_colour_get_green, {colour}) / 255.0,
          f.Call(fn_colour_get_blue, {colour}) / 255.0});
}
// Sends four components. The alpha goes through unscaled, so unlike the channels it must already
// be in the shader's range.
void SetColour(const CScriptFrame& f, const CValue& handle, const CValue& colour, const CValue& alpha) {
  f.Call(fn_shader_set_uniform_f,
         {handle, f.Call(fn_colour_get_red, {colour}) / 255.0, f.Call(fn_colour_get_green, {colour}) / 255.0,
          f.Call(fn_colour_get_blue, {colour}) / 255.0, alpha});
}

// True when none of the five optional effects is in use, tested in order.
bool NoOptionalEffect(const CScriptFrame& f) {
  // Only strengths are tested, not colours or the region's glyph range: an element with a gradient
  // colour but a gradient alpha of 0 still counts as having no effect.
  for (const CVariableBinding* member : {&qe::var___gradient_alpha, &qe::var___skew_x, &qe::var___skew_y,
                                         &qe::var___flash_alpha, &qe::var___region_blend}) {
    if (!(f.Self(*member).Get() == 0)) return false;
  }
  return true;
}

// Everything the two shaders share: sets the shader and leaves it set.
void SetShared(const CScriptFrame& f, const Family& family, ZqrObjectBase* statics) {
  // Looks the handle up in the family's own table, which lets the code below serve both shaders
  // with one set of indices.
  const auto handle = [&](int32_t which) { return Var(statics, *family.handles[which].name).Get(); };
  const auto member = [&](const CVariableBinding& name) { return f.Self(name).Get(); };
  // Must come before the uniform writes, which go to the shader currently set.
  f.Call(fn_shader_set, {family.shader});
  // Time, blend colour and blink state are written on every call; no static records their last
  // values.
  f.Call(fn_shader_set_uniform_f, {handle(U_TIME), member(qe::var___animation_time)});
  SetColour(f, handle(U_COLOUR_BLEND), member(qe::var___blend_colour), member(qe::var___blend_alpha));
  f.Call(fn_shader_set_uniform_f, {handle(U_BLINK_STATE), member(qe::var___animation_blink_state)});

  // A reference to the static, so assigning to it below changes what the next element of this
  // family sees.
  CVarRef dirty = Var(statics, var__shader_uniforms_dirty);
  if (NoOptionalEffect(f)) {
    // The shader already holds zeros unless an element with an effect came before.
    if (dirty.Bool()) {
      dirty = false;
      // The component counts, 4, 2, 4, 2 and 4, match those written in the other branch, so no
      // part of an earlier effect is left behind.
      f.Call(fn_shader_set_uniform_f, {handle(U_GRADIENT), 0, 0, 0, 0});
      f.Call(fn_shader_set_uniform_f, {handle(U_SKEW), 0, 0});
      f.Call(fn_shader_set_uniform_f, {handle(U_FLASH), 0, 0, 0, 0});
      f.Call(fn_shader_set_uniform_f, {handle(U_REGION_ACTIVE), 0, 0});
      f.Call(fn_shader_set_uniform_f, {handle(U_REGION_COLOUR), 0, 0, 0, 0});
    }
  } else {
    // All five are written even if one effect is in use. When a skewed element follows a flashing
    // one, its own flash alpha of 0 overwrites the old flash; writing the skew alone would let the
    // flash carry over.
    dirty = true;
    SetColour(f, handle(U_GRADIENT), member(qe::var___gradient_colour), member(qe::var___gradient_alpha));
    f.Call(fn_shader_set_uniform_f, {handle(U_SKEW), member(qe::var___skew_x), member(qe::var___skew_y)});
    SetColour(f, handle(U_FLASH), member(qe::var___flash_colour), member(qe::var___flash_alpha));
    f.Call(fn_shader_set_uniform_f,
           {handle(U_REGION_ACTIVE), member(qe::var___region_glyph_start), member(qe::var___region_glyph_end)});
    SetColour(f, handle(U_REGION_COLOUR), member(qe::var___region_colour), member(qe::var___region_blend));
  }

  const CValue state = Var(statics, var__quill_state).Get();
  if (Var(state, family.desync).Bool()) {
    // Cleared for this family only, so the array is sent once per change and not once per element.
    Var(state, family.desync) = false;
    // Records whether the array now going up is the default one, as noted when the desync was
    // raised.
    Var(state, family.isDefault) = Var(state, family.desyncToDefault).Get();
    // The array is the one the statics took on the method's first call; it is not fetched again
    // here.
    f.Call(fn_shader_set_uniform_f_array, {handle(U_DATA_FIELDS), Var(statics, var__anim_properties_array)});
  }

  // Three cases: an element with a curve always writes it, the first one without a curve after
  // that writes zeros, and further ones without a curve write nothing. For the sequence curve,
  // none, none, that makes two writes.
  CVarRef usesBezier = Var(statics, var__shader_set_to_use_bezier);
  if (member(qe::var___bezier_using).Bool()) {
    usesBezier = true;
    f.Call(fn_shader_set_uniform_f_array, {handle(U_BEZIER), member(qe::var___bezier_array)});
  } else if (usesBezier.Bool()) {
    usesBezier = false;
    f.Call(fn_shader_set_uniform_f_array, {handle(U_BEZIER), Var(statics, var__null_array)});
  }

  // An undefined first argument means no typist; the second argument is only passed on to the
  // typist's tick.
  const CValue& typist = f.Arg(0);
  if (!typist.IsUndefined()) {
    // The typist writes its own nine typewriter uniforms while the shader is set.
    Element_CallMethod(f, typist, var___tick, {f.SelfValue(), f.Arg(1)});
    // Runs after the tick, so the uniforms are written from the typist's state as that tick left
    // it.
    Element_CallMethod(f, typist, family.typistSetter);
  } else if (!member(qe::var___tw_reveal).IsUndefined()) {
    // A typist's per-character reveal with its default ease and no smoothness.
    f.Call(fn_shader_set_uniform_i, {handle(U_TW_USE_LINES), 0});
    // Method 1 switches the reveal on; the last branch writes 0 to switch it off. All nine
    // typewriter uniforms are written here because an earlier typist may have left other values in
    // the shader.
    f.Call(fn_shader_set_uniform_i, {handle(U_TW_METHOD), 1});
    f.Call(fn_shader_set_uniform_i, {handle(U_TW_CHAR_MAX), 0});
    f.Call(fn_shader_set_uniform_f, {handle(U_TW_SMOOTHNESS), 0});
    f.Call(fn_shader_set_uniform_f, {handle(U_TW_START_POS), 0, 0});
    // The neutral scale is 1, not 0 as for position and rotation.
    f.Call(fn_shader_set_uniform_f, {handle(U_TW_START_SCALE), 1, 1});
    f.Call(fn_shader_set_uniform_f, {handle(U_TW_START_ROTATION), 0});
    f.Call(fn_shader_set_uniform_f, {handle(U_TW_ALPHA_DURATION), 1});
    f.Call(fn_shader_set_uniform_f_array, {handle(U_TW_WINDOW), member(qe::var___tw_reveal_window_array)});
  } else {
    // Only the method is reset. The other eight typewriter uniforms keep what an earlier element
    // left, so this branch relies on method 0 making them irrelevant.
    f.Call(fn_shader_set_uniform_i, {handle(U_TW_METHOD), 0});
  }
}

// Has handles for the shared nineteen only, so the indices from `U_SHADOW_OFFSET_SOFTNESS` on must
// not be used with this family.
const Family kStandard = {qxl_id___quill_class_element___set_standard_uniforms,
                          kStandardShader,
                          kStandardHandles,
                          U_SHARED_COUNT,
                          var___standard_anim_desync,
                          var___standard_anim_desync_to_default,
                          var___standard_anim_default,
                          var___set_shader_uniforms};
// Its flags sit on the MSDF method's statics, so a flash drawn through the standard shader does
// not mark this one dirty.
const Family kMsdf = {qxl_id___quill_class_element___set_msdf_uniforms,
                      kMsdfShader,
                      kMsdfHandles,
                      U_MSDF_COUNT,
                      var___msdf_anim_desync,
                      var___msdf_anim_desync_to_default,
                      var___msdf_anim_default,
                      var___set_msdf_shader_uniforms};

}  // namespace element_uniforms

namespace eun = element_uniforms;

// Writes the uniforms and unsets the shader. The values stay with the shader after the reset,
// which is what the skipped writes count on.
QXL_SCRIPT(__quill_class_element___set_standard_uniforms) {
  ZqrObjectBase* statics = eun::Statics(f, eun::kStandard);
  eun::SetShared(f, eun::kStandard, statics);
  f.Call(eun::fn_shader_reset);
}

// Adds the MSDF-only uniforms between `SetShared`, which leaves the shader set, and the reset.
// These five are written on every call, with no record of earlier values.
QXL_SCRIPT(__quill_class_element___set_msdf_uniforms) {
  ZqrObjectBase* statics = eun::Statics(f, eun::kMsdf);
  eun::SetShared(f, eun::kMsdf, statics);
  const auto handle = [&](int32_t which) { return Var(statics, *eun::kMsdfHandles[which].name).Get(); };
  const auto member = [&](const CVariableBinding& name) { return f.Self(name).Get(); };
  // One uniform carries three values: x offset, y offset, then softness.
  f.Call(eun::fn_shader_set_uniform_f, {handle(eun::U_SHADOW_OFFSET_SOFTNESS), member(qe::var___msdf_shadow_xoffset),
                                        member(qe::var___msdf_shadow_yoffset), member(qe::var___msdf_shadow_softness)});
  eun::SetColour(f, handle(eun::U_SHADOW_COLOUR), member(qe::var___msdf_shadow_colour),
                 member(qe::var___msdf_shadow_alpha));
  // The border colour uses the three-component form; it has no alpha.
  eun::SetColour(f, handle(eun::U_BORDER_COLOUR), member(qe::var___msdf_border_colour));
  f.Call(eun::fn_shader_set_uniform_f, {handle(eun::U_BORDER_THICKNESS), member(qe::var___msdf_border_thickness)});
  // The output size follows whatever is being drawn to. With a 512 by 256 surface as target it is
  // 512, 256; a negative id means no surface is targeted, and the window's size is used.
  const CValue target = f.Call(eun::fn_surface_get_target);
  if (target >= 0) {
    f.Call(eun::fn_shader_set_uniform_f, {handle(eun::U_OUTPUT_SIZE), f.Call(eun::fn_surface_get_width, {target}),
                                          f.Call(eun::fn_surface_get_height, {target})});
  } else {
    f.Call(eun::fn_shader_set_uniform_f,
           {handle(eun::U_OUTPUT_SIZE), f.Call(eun::fn_window_get_width), f.Call(eun::fn_window_get_height)});
  }
  f.Call(eun::fn_shader_reset);
}

// Stores the settings on the element without touching a shader; they reach it the next time the
// MSDF uniforms are written. Returns the element so that calls can be chained.
QXL_SCRIPT(__quill_class_element_msdf_shadow) {
  // Only an omitted softness becomes 1; an explicit 0 is kept.
  const CValue softness = f.Arg(4).IsUndefined() ? CValue(1) : f.Arg(4);
  f.Self(qe::var___msdf_shadow_colour) = f.Arg(0);
  f.Self(qe::var___msdf_shadow_alpha) = f.Arg(1);
  f.Self(qe::var___msdf_shadow_xoffset) = f.Arg(2);
  f.Self(qe::var___msdf_shadow_yoffset) = f.Arg(3);
  // Negative softness is raised to 0: -2 is stored as 0, while 0.5 stays 0.5.
  f.Self(qe::var___msdf_shadow_softness) = f.Call(eun::fn_max, {0, softness});
  f.Return(f.SelfValue());
}

// Stores colour and thickness as given, for the next MSDF uniform write, and returns the element
// for chaining.
QXL_SCRIPT(__quill_class_element_msdf_border) {
  f.Self(qe::var___msdf_border_colour) = f.Arg(0);
  f.Self(qe::var___msdf_border_thickness) = f.Arg(1);
  f.Return(f.SelfValue());
}

// Records the thickness on the element and returns it for chaining; no uniform is written here.
QXL_SCRIPT(__quill_class_element_msdf_feather) {
  f.Self(qe::var___msdf_feather_thickness) = f.Arg(0);
  f.Return(f.SelfValue());
}
