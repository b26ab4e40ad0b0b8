// The public measuring functions: a text measured as the library lays it
// out, through the library's cached element for the text, set up like a
// plain draw in the current draw font and white.
// Invariant: the functions keep no state of their own beyond the library
// state they bind once; measuring and a later `quill` of the same text share
// one element, so what the measure set (font, wrap) stays on it.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistScripts.h"

namespace quill_measure {

QXL_VAR(_quill_state);
QXL_VAR(__default_font);
QXL_VAR(starting_format);
QXL_VAR(wrap);
QXL_VAR(get_width);
QXL_VAR(get_height);
QXL_VAR(get_glyph_count);
QXL_VAR(string_width_quill);
QXL_VAR(string_height_quill);
QXL_VAR(string_width_quill_ext);
QXL_VAR(string_height_quill_ext);
QXL_VAR(string_length_quill);
QXL_BUILTIN(draw_get_font);
QXL_BUILTIN(font_exists);
QXL_BUILTIN(font_get_name);

constexpr int32_t kWhite = 16777215;

// The element of the text, started in the draw font (or the library's
// default) and white, wrapped at `width` for the _ext forms; then the query.
CValue Measure(const CScriptFrame& f, const NameBinding& owner, const CVariableBinding& query, bool wrapped) {
  const CValue state = TextStatic(owner, var__quill_state, [&] { return f.Call(qxl_Script___quill_get_state); }).Get();
  CValue font = f.Call(fn_draw_get_font);
  font =
      f.Call(fn_font_exists, {font}).Bool() ? f.Call(fn_font_get_name, {font}) : Var(state, var___default_font).Get();
  const CValue element = f.Call(qxl_Script_quill, {f.Arg(0), CValue()});
  TextFonts_CallMember(f, element, var_starting_format, {font, kWhite});
  if (wrapped) TextFonts_CallMember(f, element, var_wrap, {f.Arg(1)});
  return TextFonts_CallMember(f, element, query);
}

}  // namespace quill_measure

namespace qms = quill_measure;

QXL_SCRIPT(string_width_quill) { f.Return(qms::Measure(f, qxl_id_string_width_quill, qms::var_get_width, false)); }
QXL_SCRIPT(string_height_quill) { f.Return(qms::Measure(f, qxl_id_string_height_quill, qms::var_get_height, false)); }
QXL_SCRIPT(string_width_quill_ext) {
  f.Return(qms::Measure(f, qxl_id_string_width_quill_ext, qms::var_get_width, true));
}
QXL_SCRIPT(string_height_quill_ext) {
  f.Return(qms::Measure(f, qxl_id_string_height_quill_ext, qms::var_get_height, true));
}

QXL_SCRIPT(string_length_quill) {
  const CValue element = f.Call(qxl_Script_quill, {f.Arg(0), CValue()});
  f.Return(TextFonts_CallMember(f, element, qms::var_get_glyph_count));
}

QXL_GLOBAL_SCRIPT(string_width_quill) {
  Global(qms::var_string_width_quill) = CValue::Method(&qxl_Script_string_width_quill, nullptr);
  Global(qms::var_string_height_quill) = CValue::Method(&qxl_Script_string_height_quill, nullptr);
  Global(qms::var_string_width_quill_ext) = CValue::Method(&qxl_Script_string_width_quill_ext, nullptr);
  Global(qms::var_string_height_quill_ext) = CValue::Method(&qxl_Script_string_height_quill_ext, nullptr);
  Global(qms::var_string_length_quill) = CValue::Method(&qxl_Script_string_length_quill, nullptr);
}
