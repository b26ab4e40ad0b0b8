// Outline and shadow baking: each call sets its bake shader's colour (and
// offset) uniforms and bakes with the padding the effect paints in.
// Invariant: a colour name is resolved before any shader state is touched,
// so an unknown name leaves the shaders as they were; the uniforms set here
// stay on the shader for the bake, which sets only "u_vTexel".
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace font_bake_effects {

constexpr double kByteToUnit = 0.00392156862745098;

// A named colour of the library (masked to 24 bits) or a number as given.
// Returns false when the call must stop.
bool Colour(const CScriptFrame& f, const CValue& argument, CValue* colour) {
  if (!f.Call(qf::fn_is_string, {argument}).Bool()) {
    *colour = argument;
    return true;
  }
  const CValue member = f.Call(qf::fn_variable_struct_get, {f.Call(qxl_Script___quill_config_colours), argument});
  if (member.IsUndefined()) {
    f.Call(qxl_Script___quill_error, {"Colour \"", argument, "\" not recognised"});
    return false;
  }
  *colour = CValue::Int64(member.Int64Value() & 0xFFFFFF);
  return true;
}

// Sets the current shader's uniform to the colour's channels (and alpha).
void SetColourUniform(const CScriptFrame& f, const char* uniform, const CValue& colour, const CValue* alpha) {
  const CValue handle = f.Call(qrf::fn_shader_get_uniform, {f.Call(qrf::fn_shader_current), uniform});
  const CValue red = f.Call(qrf::fn_colour_get_red, {colour}) * kByteToUnit;
  const CValue green = f.Call(qrf::fn_colour_get_green, {colour}) * kByteToUnit;
  const CValue blue = f.Call(qrf::fn_colour_get_blue, {colour}) * kByteToUnit;
  if (alpha != nullptr) {
    f.Call(qrf::fn_shader_set_uniform_f, {handle, red, green, blue, *alpha});
  } else {
    f.Call(qrf::fn_shader_set_uniform_f, {handle, red, green, blue});
  }
}

// An outline of p pixels: p of padding on each side and p more advance.
void Outline(const CScriptFrame& f, QuillBakeShader shader, int32_t p) {
  CValue colour;
  if (!Colour(f, f.Arg(2), &colour)) return;
  f.Call(qrf::fn_shader_set, {int32_t(shader)});
  SetColourUniform(f, "u_vOutlineColor", colour, nullptr);
  f.Call(qrf::fn_shader_reset);
  f.Call(qxl_Script_quill_font_bake_shader,
         {f.Arg(0), f.Arg(1), int32_t(shader), 2, p, p, p, p, p, f.Arg(3), f.Arg(4)});
}

}  // namespace font_bake_effects

QXL_SCRIPT(quill_font_bake_outline_4dir) { font_bake_effects::Outline(f, QUILL_BAKE_OUTLINE_4DIR_SHADER, 1); }

QXL_SCRIPT(quill_font_bake_outline_8dir) { font_bake_effects::Outline(f, QUILL_BAKE_OUTLINE_8DIR_SHADER, 1); }

QXL_SCRIPT(quill_font_bake_outline_8dir_2px) { font_bake_effects::Outline(f, QUILL_BAKE_OUTLINE_8DIR_2PX_SHADER, 2); }

QXL_SCRIPT(quill_font_bake_shadow) {
  using namespace font_bake_effects;
  const CValue& dx = f.Arg(2);
  const CValue& dy = f.Arg(3);
  CValue colour;
  if (!Colour(f, f.Arg(4), &colour)) return;
  f.Call(qrf::fn_shader_set, {int32_t(QUILL_BAKE_SHADOW_SHADER)});
  const CValue delta = f.Call(qrf::fn_shader_get_uniform, {f.Call(qrf::fn_shader_current), "u_vShadowDelta"});
  f.Call(qrf::fn_shader_set_uniform_f, {delta, dx, dy});
  SetColourUniform(f, "u_vShadowColor", colour, &f.Arg(5));
  f.Call(qrf::fn_shader_reset);
  // Room only on the sides the shadow falls towards, as wide as the offset.
  const auto room = [&](const CValue& v) { return f.Call(qrf::fn_max, {0, v}); };
  f.Call(qxl_Script_quill_font_bake_shader, {f.Arg(0), f.Arg(1), int32_t(QUILL_BAKE_SHADOW_SHADER), 2, room(0 - dx),
                                             room(0 - dy), room(dx), room(dy), f.Arg(6), f.Arg(7), CValue()});
}

QXL_SCRIPT(quill_font_bake_outline) {
  f.Call(qxl_Script___quill_error, {"This function has been deprecated\nPlease use quill_font_bake_outline_4dir() or "
                                    "quill_font_bake_outline_8dir()"});
}

QXL_GLOBAL_SCRIPT(__quill_font_bake_effects) {
  Global(qrf::var_quill_font_bake_outline_4dir) = CValue::Method(&qxl_Script_quill_font_bake_outline_4dir, nullptr);
  Global(qrf::var_quill_font_bake_outline_8dir) = CValue::Method(&qxl_Script_quill_font_bake_outline_8dir, nullptr);
  Global(qrf::var_quill_font_bake_outline_8dir_2px) =
      CValue::Method(&qxl_Script_quill_font_bake_outline_8dir_2px, nullptr);
  Global(qrf::var_quill_font_bake_shadow) = CValue::Method(&qxl_Script_quill_font_bake_shadow, nullptr);
  Global(qrf::var_quill_font_bake_outline) = CValue::Method(&qxl_Script_quill_font_bake_outline, nullptr);
}
