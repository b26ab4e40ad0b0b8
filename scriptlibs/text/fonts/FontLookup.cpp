// The system file's three font services: a font record by name, the folder
// MSDF descriptions are looked up in, and the Krutidev tag test.
// Invariant: the folder is worked out once per run (its log lines come
// with the first call only) and is either empty or ends in a separator;
// the lookup is exact (case counts) and fails loudly, never with undefined.
#include <string>

#include "engine/value/Variable.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

const char* TextFonts_FontSubdirectory = "";

namespace font_lookup {

// The built-in variable game_save_id, as a script reads it.
CValue GameSaveId(const CScriptFrame& f) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  const int32_t id = BuiltinVariable_Find("game_save_id");
  if (id >= 0 && !BuiltinVariable_Get(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

CValue WorkOutDirectory(const CScriptFrame& f) {
  CValue directory(TextFonts_FontSubdirectory != nullptr ? TextFonts_FontSubdirectory : "");
  if (directory == CValue("")) return directory;
  const CValue last = f.Call(qf::fn_string_char_at, {directory, f.Call(qf::fn_string_length, {directory})});
  if (last != CValue("\\") && last != CValue("/")) directory = directory + CValue("\\");
  f.Call(qxl_Script___quill_trace, {"Using font directory \"", directory, "\""});
  if (!f.Call(qf::fn_directory_exists, {directory}).Bool()) {
    f.Call(qxl_Script___quill_trace,
           {CValue("Warning! Font directory \"") + f.Call(qf::fn_string, {directory}) +
            CValue("\" could not be found in \"") + f.Call(qf::fn_string, {GameSaveId(f)}) + CValue("\"!")});
  }
  return directory;
}

}  // namespace font_lookup

QXL_SCRIPT(__quill_get_font_data) {
  const CValue map = TextStatic(qxl_id___quill_get_font_data, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue record = f.Call(qf::fn_ds_map_find_value, {map, f.Arg(0)});
  if (record.IsUndefined()) {
    f.Call(qxl_Script___quill_error, {"Font \"", f.Arg(0), "\" not recognised"});
    return;
  }
  f.Return(record);
}

QXL_SCRIPT(__quill_get_font_directory) {
  f.Return(TextStatic(qxl_id___quill_get_font_directory, qf::var__font_directory, [&] {
             return font_lookup::WorkOutDirectory(f);
           }).Get());
}

QXL_SCRIPT(__quill_asset_is_krutidev) {
  const CValue tags = f.Call(qf::fn_asset_get_tags, {f.Arg(0), f.Arg(1)});
  if (!f.Call(qf::fn_is_array, {tags}).Bool()) {
    f.Return(false);
    return;
  }
  const int32_t count = f.Call(qf::fn_array_length, {tags}).Int();
  for (int32_t i = 0; i < count; ++i) {
    const CValue tag = tags[i];
    for (const char* form : {"quill krutidev", "Quill krutidev", "Quill Krutidev"}) {
      if (tag == CValue(form)) {
        f.Return(true);
        return;
      }
    }
  }
  f.Return(false);
}
