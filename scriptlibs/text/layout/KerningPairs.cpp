// The element test and the kerning pairs of a registered font, for game
// code. A pair lives in the font's kerning map under the parser's key (the
// low 16 bits of each code), so a change holds for texts laid out after it.
// Invariant: nothing is stored unless the font is registered and both
// characters and the value were accepted; an absent pair reads as 0.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace quill_kerning {

QXL_VAR(__kerning_map);
QXL_VAR(quill_is_text_element);
QXL_VAR(quill_kerning_pair_get);
QXL_VAR(quill_kerning_pair_set);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(instanceof);
QXL_BUILTIN(is_real);
QXL_BUILTIN(ord);
QXL_BUILTIN(ds_map_find_value);
QXL_BUILTIN(ds_map_set);

// A real number is the code itself; anything else gives its first character's.
CValue Code(const CScriptFrame& f, const CValue& character) {
  return f.Call(fn_is_real, {character}).Bool() ? character : f.Call(fn_ord, {character});
}

// The stored value, 0 for no entry or a null pointer.
CValue Stored(const CScriptFrame& f, const CValue& map, const CValue& key) {
  CValue value = f.Call(fn_ds_map_find_value, {map, key});
  if (value.IsUndefined() || (value.Kind() == VALUE_PTR && value.v.ptr == nullptr)) return 0;
  return value;
}

}  // namespace quill_kerning

namespace qkp = quill_kerning;

QXL_SCRIPT(quill_is_text_element) {
  const CValue& value = f.Arg(0);
  f.Return(f.Call(qkp::fn_is_struct, {value}).Bool() &&
           f.Call(qkp::fn_instanceof, {value}) == CValue("__quill_class_element"));
}

QXL_SCRIPT(quill_kerning_pair_get) {
  const CValue font = f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)});
  const CValue first = qkp::Code(f, f.Arg(1));
  const CValue second = qkp::Code(f, f.Arg(2));
  f.Return(qkp::Stored(f, Var(font, qkp::var___kerning_map).Get(), TextFonts_KerningKey(first, second)));
}

QXL_SCRIPT(quill_kerning_pair_set) {
  const bool relative = f.Arg(4).IsUndefined() ? false : f.Arg(4).Bool();
  const CValue first = qkp::Code(f, f.Arg(1));
  const CValue second = qkp::Code(f, f.Arg(2));
  const CValue map = Var(f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)}), qkp::var___kerning_map).Get();
  const CValue key = TextFonts_KerningKey(first, second);
  const CValue value = relative ? qkp::Stored(f, map, key) + f.Arg(3) : f.Arg(3);
  f.Call(qkp::fn_ds_map_set, {map, key, value});
  f.Return(value);
}

QXL_GLOBAL_SCRIPT(quill_kerning_pair_get) {
  Global(qkp::var_quill_is_text_element) = CValue::Method(&qxl_Script_quill_is_text_element, nullptr);
  Global(qkp::var_quill_kerning_pair_get) = CValue::Method(&qxl_Script_quill_kerning_pair_get, nullptr);
  Global(qkp::var_quill_kerning_pair_set) = CValue::Method(&qxl_Script_quill_kerning_pair_set, nullptr);
}
