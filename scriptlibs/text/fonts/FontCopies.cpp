// Fonts as wholes: a duplicate registered under a new name, deletion of a
// registered font, and the retired combining call.
// Invariant: a duplicate owns its glyph map and grid (copies) and shares the
// source's kerning map and sprite; the sprite goes only with the last record
// that holds it.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_SCRIPT(quill_font_duplicate) {
  const CValue map = TextStatic(qxl_id_quill_font_duplicate, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue source = f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)});
  const CValue& newName = f.Arg(1);
  if (f.Call(qf::fn_ds_map_exists, {map, newName}).Bool()) {
    f.Call(qxl_Script___quill_error, {"Font \"", newName, "\" already exists"});
    return;
  }
  const CValue count = f.Call(qf::fn_ds_grid_width, {Var(source, qf::var___glyph_data_grid).Get()});
  const CValue record = f.New(qxl_id___quill_class_font, {newName, count, Var(source, qf::var___msdf).Get()});
  Var(record, qf::var___runtime) = true;
  TextFonts_CallMember(f, source, qf::var___copy_to, {record, true});
}

QXL_SCRIPT(quill_font_delete) {
  const CValue map = TextStatic(qxl_id_quill_font_delete, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue& name = f.Arg(0);
  if (!f.Call(qf::fn_ds_map_exists, {map, name}).Bool()) return;
  TextFonts_CallMember(f, f.Call(qf::fn_ds_map_find_value, {map, name}), qf::var___destroy);
  f.Call(qf::fn_ds_map_delete, {map, name});
}

QXL_SCRIPT(quill_font_combine) {
  f.Call(qxl_Script___quill_error, {"quill_font_combine() has been removed. Please use the font collaging functions "
                                    "instead:\nquill_super_create()\nquill_super_copy_all()\netc."});
}

QXL_GLOBAL_SCRIPT(__quill_font_copies) {
  Global(qrf::var_quill_font_duplicate) = CValue::Method(&qxl_Script_quill_font_duplicate, nullptr);
  Global(qrf::var_quill_font_delete) = CValue::Method(&qxl_Script_quill_font_delete, nullptr);
  Global(qrf::var_quill_font_combine) = CValue::Method(&qxl_Script_quill_font_combine, nullptr);
}
