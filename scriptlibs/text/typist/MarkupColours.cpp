// The named markup colours read and changed by name, and the flush of
// every cache. A colour change rebuilds every cached element so that text
// on screen takes it; the flush empties the caches in place, because other
// scripts hold the very containers in their statics.
// Invariant: the colour table changes only through a numeric value (or a
// removal) and only when the value differs; after a flush the seven cache
// containers are the same objects, empty, and no cached element is left
// unflushed.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistServices.h"

namespace markup_colours {

QXL_VAR(_colourDict);
QXL_VAR(__flushed);
QXL_VAR(__ecache_dict);
QXL_VAR(__ecache_array);
QXL_VAR(__ecache_name_array);
QXL_VAR(__mcache_dict);
QXL_VAR(__mcache_name_array);
QXL_VAR(__gc_vbuff_refs);
QXL_VAR(__gc_vbuff_ids);
QXL_VAR(quill_color_get);
QXL_VAR(quill_color_set);
QXL_VAR(quill_flush_everything);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(variable_struct_exists);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(variable_struct_get_names);
QXL_BUILTIN(vertex_delete_buffer);
QXL_BUILTIN(array_resize);

CValue Colours(const CScriptFrame& f, const NameBinding& script) {
  return TextStatic(script, var__colourDict, [&] { return f.Call(qxl_Script___quill_config_colours); }).Get();
}

// Removes every member of a struct, leaving the struct itself.
void EmptyStruct(const CScriptFrame& f, const CValue& dict) {
  const CValue names = f.Call(fn_variable_struct_get_names, {dict});
  const int32_t count = names.Length();
  for (int32_t i = 0; i < count; ++i) f.Call(fn_variable_struct_remove, {dict, names[i]});
}

}  // namespace markup_colours

namespace mcl = markup_colours;

QXL_SCRIPT(quill_color_get) {
  f.Return(f.Call(mcl::fn_variable_struct_get, {mcl::Colours(f, qxl_id_quill_color_get), f.Arg(0)}));
}

QXL_SCRIPT(quill_color_set) {
  const CValue colours = mcl::Colours(f, qxl_id_quill_color_set);
  const CValue& name = f.Arg(0);
  const CValue& colour = f.Arg(1);
  if (colour.IsUndefined()) {
    if (!f.Call(mcl::fn_variable_struct_exists, {colours, name}).Bool()) return;
    f.Call(mcl::fn_variable_struct_remove, {colours, name});
    f.Call(qxl_Script_quill_refresh_everything);
    return;
  }
  // Text is refused even when it spells a number; the range is not checked.
  if (!f.Call(mcl::fn_is_numeric, {colour}).Bool()) {
    f.Call(qxl_Script___quill_error, {"Colour values should be 24-bit BGR values"});
    return;
  }
  if (f.Call(mcl::fn_variable_struct_get, {colours, name}) != colour) {
    f.Call(mcl::fn_variable_struct_set, {colours, name, colour});
    f.Call(qxl_Script_quill_refresh_everything);
  }
}

QXL_SCRIPT(quill_flush_everything) {
  const CValue cache = f.Call(qxl_Script___quill_get_cache_state);
  const auto member = [&](const CVariableBinding& name) { return Var(cache, name).Get(); };
  const CValue elements = member(mcl::var___ecache_array);
  for (int32_t i = 0; i < elements.Length(); ++i) Var(elements[i], mcl::var___flushed) = true;
  const CValue ids = member(mcl::var___gc_vbuff_ids);
  for (int32_t i = 0; i < ids.Length(); ++i) f.Call(mcl::fn_vertex_delete_buffer, {ids[i]});
  mcl::EmptyStruct(f, member(mcl::var___ecache_dict));
  f.Call(mcl::fn_array_resize, {member(mcl::var___ecache_name_array), 0});
  f.Call(mcl::fn_array_resize, {elements, 0});
  mcl::EmptyStruct(f, member(mcl::var___mcache_dict));
  f.Call(mcl::fn_array_resize, {member(mcl::var___mcache_name_array), 0});
  f.Call(mcl::fn_array_resize, {member(mcl::var___gc_vbuff_refs), 0});
  f.Call(mcl::fn_array_resize, {ids, 0});
}

QXL_GLOBAL_SCRIPT(quill_color) {
  Global(mcl::var_quill_color_get) = CValue::Method(&qxl_Script_quill_color_get, nullptr);
  Global(mcl::var_quill_color_set) = CValue::Method(&qxl_Script_quill_color_set, nullptr);
}

QXL_GLOBAL_SCRIPT(quill_flush_everything) {
  Global(mcl::var_quill_flush_everything) = CValue::Method(&qxl_Script_quill_flush_everything, nullptr);
}
