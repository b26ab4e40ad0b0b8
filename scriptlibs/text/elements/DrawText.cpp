// One call draws a text in the engine's current draw state: the draw font
// (or the library's default), white as the starting colour with the draw
// colour and alpha as the blend, and the draw alignment. Behind it is the
// cached element of the text under one unique id that both functions share.
// Invariant: the functions set only the font, colour, blend, alignment,
// (for _ext) the wrap, and the reveal when a count is given; every other
// setting of the shared element, an earlier reveal or wrap included, stays.
#include "scriptlibs/text/elements/DrawText.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistScripts.h"

namespace draw_text {

QXL_VAR(_quill_state);
QXL_VAR(draw_text_quill);
QXL_VAR(draw_text_quill_ext);
QXL_BUILTIN(draw_get_font);
QXL_BUILTIN(draw_get_halign);
QXL_BUILTIN(draw_get_valign);
QXL_BUILTIN(draw_get_color);
QXL_BUILTIN(draw_get_alpha);
QXL_BUILTIN(font_exists);
QXL_BUILTIN(font_get_name);

constexpr double kWhite = 16777215;

// Draws f's text at (x, y); `width` is the wrap of the _ext form (undefined
// for the plain one) and `count` the reveal position when given. The element.
CValue Draw(const CScriptFrame& f, const NameBinding& owner, bool wrapped, const CValue& width, const CValue& count) {
  const CValue state = TextStatic(owner, var__quill_state, [&] { return f.Call(qxl_Script___quill_get_state); }).Get();
  CValue font = f.Call(fn_draw_get_font);
  // A font reference compares by its index.
  if (f.Call(qe::fn_is_numeric, {font}).Bool() && font >= 0 && f.Call(fn_font_exists, {font}).Bool()) {
    font = f.Call(fn_font_get_name, {font});
    if (!f.Call(qxl_Script_quill_font_exists, {font}).Bool()) {
      f.Call(qxl_Script___quill_error,
             {"Font \"", font, "\" does not exist in Quill\n(Fonts added with font_add() are not supported)"});
      return CValue();
    }
  } else {
    font = Var(state, qe::var___default_font).Get();
  }
  CValue element = f.Call(qxl_Script_quill, {f.Arg(2), "__draw_text_quill__"});
  element = Element_CallMethod(f, element, qe::var_align, {f.Call(fn_draw_get_halign), f.Call(fn_draw_get_valign)});
  element = Element_CallMethod(f, element, qe::var_starting_format, {font, kWhite});
  element = Element_CallMethod(f, element, qe::var_blend, {f.Call(fn_draw_get_color), f.Call(fn_draw_get_alpha)});
  if (wrapped) element = Element_CallMethod(f, element, qe::var_wrap, {width});
  if (!count.IsUndefined()) Element_CallMethod(f, element, qe::var_reveal, {count});
  Element_CallMethod(f, element, qe::var_draw, {f.Arg(0), f.Arg(1)});
  return element;
}

}  // namespace draw_text

namespace dtq = draw_text;

QXL_SCRIPT(draw_text_quill) { f.Return(dtq::Draw(f, qxl_id_draw_text_quill, false, CValue(), f.Arg(3))); }

QXL_SCRIPT(draw_text_quill_ext) { f.Return(dtq::Draw(f, qxl_id_draw_text_quill_ext, true, f.Arg(3), f.Arg(4))); }

QXL_GLOBAL_SCRIPT(draw_text_quill) {
  Global(dtq::var_draw_text_quill) = CValue::Method(&qxl_Script_draw_text_quill, nullptr);
}

QXL_GLOBAL_SCRIPT(draw_text_quill_ext) {
  Global(dtq::var_draw_text_quill_ext) = CValue::Method(&qxl_Script_draw_text_quill_ext, nullptr);
}
