// Calls on registered fonts: style families, scaling, forced filtering,
// the glyph-range and character queries, and renaming.
// Invariant: a font is fetched by name through __quill_get_font_data, so an
// unknown name stops the game; nothing here rebuilds text already laid out.
#include <cstdio>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace font_styles {

// An unknown name raises inside the call, so callers use the record without testing it.
CValue FontData(const CScriptFrame& f, const CValue& name) { return f.Call(qxl_Script___quill_get_font_data, {name}); }

// The script's name is passed in because the static belongs to that function; the map is fetched
// only when that static is first made.
CValue FontDataMap(const CScriptFrame& f, const NameBinding& script) {
  return TextStatic(script, qf::var__font_data_map, [&] { return f.Call(qxl_Script___quill_get_font_data_map); }).Get();
}

// A closed range [first, last], as numbers or as hexadecimal texts.
CValue Range(const CScriptFrame& f, const CValue& first, const CValue& last, bool hexadecimal) {
  if (!hexadecimal) return ArrayOf(f, {first, last});
  // The text of the code as an address: 16 upper-case digits. Written here
  // rather than through string(ptr(code)), whose form this engine gives as
  // "0x41".
  const auto hex = [](const CValue& code) {
    // Sixteen digits and the terminator need 17 bytes. Code 65 becomes "0000000000000041".
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(code.Int64Value()));
    return CValue(static_cast<const char*>(text));
  };
  return ArrayOf(f, {hex(first), hex(last)});
}

}  // namespace font_styles

QXL_SCRIPT(quill_font_set_style_family) {
  const CValue map = font_styles::FontDataMap(f, qxl_id_quill_font_set_style_family);
  // Slots start undefined and take only strings, so a style passed as anything else is cleared on
  // the whole family.
  CValue names = f.Call(qf::fn_array_create, {4, CValue()});
  for (int32_t i = 0; i < 4; ++i) {
    if (f.Call(qf::fn_is_string, {f.Arg(i)}).Bool()) names[i] = f.Arg(i);
  }
  for (int32_t i = 0; i < 4; ++i) {
    // Looked up in the map directly rather than through FontData: an unregistered or undefined
    // name is skipped here instead of raising, though the other members still store it.
    const CValue record = f.Call(qf::fn_ds_map_find_value, {map, names[i]});
    if (!f.Call(qf::fn_is_struct, {record}).Bool()) continue;
    Var(record, qf::var___style_regular) = names[0];
    Var(record, qf::var___style_bold) = names[1];
    Var(record, qf::var___style_italic) = names[2];
    Var(record, qf::var___style_bold_italic) = names[3];
  }
}

QXL_SCRIPT(quill_font_scale) {
  const CValue record = font_styles::FontData(f, f.Arg(0));
  const CValue& factor = f.Arg(1);
  const CValue grid = Var(record, qf::var___glyph_data_grid).Get();
  // Region corners are inclusive, so the last column is the width less one.
  const CValue last = f.Call(qf::fn_ds_grid_width, {grid}) - 1;
  // Scales every row from FONT_GLYPH_X_OFFSET to FONT_GLYPH_FONT_SCALE in one go. The order of the
  // property constants therefore matters: one placed between these two is multiplied as well.
  f.Call(qf::fn_ds_grid_multiply_region, {grid, 0, FONT_GLYPH_X_OFFSET, last, FONT_GLYPH_FONT_SCALE, factor});
  // Factors accumulate: scaling by 2 and then by 1.5 leaves 3 here, matching the grid, which was
  // multiplied both times.
  Var(record, qf::var___scale) = Var(record, qf::var___scale).Get() * factor;
  // Must follow the multiplication, since it rereads the space glyph's height from the grid.
  TextFonts_CallMember(f, record, qf::var___calculate_font_height);
}

QXL_SCRIPT(quill_font_force_bilinear_filtering) {
  const CValue record = font_styles::FontData(f, f.Arg(0));
  const CValue count = f.Call(qf::fn_ds_map_size, {Var(record, qf::var___glyphs_map).Get()});
  // The width of the region comes from the number of mapped characters, not from the grid: 95
  // characters set columns 0 to 94.
  f.Call(qf::fn_ds_grid_set_region, {Var(record, qf::var___glyph_data_grid).Get(), 0, FONT_GLYPH_BILINEAR, count - 1,
                                     FONT_GLYPH_BILINEAR, f.Arg(1)});
}

QXL_SCRIPT(quill_font_get_glyph_ranges) {
  // Leaving the second argument undefined asks for numbers.
  const bool hexadecimal = f.Arg(1).IsUndefined() ? false : f.Arg(1).Bool();
  const CValue record = font_styles::FontData(f, f.Arg(0));
  const CValue keys = f.Call(qf::fn_ds_map_keys_to_array, {Var(record, qf::var___glyphs_map).Get()});
  // A map gives its keys in no useful order, and the scan below finds runs only in ascending
  // codes.
  f.Call(qf::fn_array_sort, {keys, true});

  CValue result = ArrayOf(f, {});
  // An empty map fails here with the language's index error.
  CValue start = keys[0];
  CValue end = start;
  const int32_t count = keys.Length();
  for (int32_t i = 1; i < count; ++i) {
    const CValue v = keys[i];
    // A gap closes the current run. Keys 32, 33, 34, 65, 66 give [32, 34] when 65 is met, and a
    // new run starts at 65.
    if (v > end + 1) {
      f.Call(qf::fn_array_push, {result, font_styles::Range(f, start, end, hexadecimal)});
      start = v;
    }
    end = v;
  }
  // The last run has no gap after it to close it, so it is added here: [65, 66] in that example. A
  // single key gives a range with equal ends.
  f.Call(qf::fn_array_push, {result, font_styles::Range(f, start, end, hexadecimal)});
  f.Return(result);
}

QXL_SCRIPT(quill_font_has_character) {
  const CValue record = font_styles::FontData(f, f.Arg(0));
  // The glyph map is keyed by character code, so the character goes through ord first.
  f.Return(f.Call(qf::fn_ds_map_exists, {Var(record, qf::var___glyphs_map).Get(), f.Call(qf::fn_ord, {f.Arg(1)})}));
}

QXL_SCRIPT(quill_font_rename) {
  const CValue& oldName = f.Arg(0);
  const CValue& newName = f.Arg(1);
  // Fetched before the names are compared, so an unknown font raises even when both names are
  // equal.
  const CValue record = font_styles::FontData(f, oldName);
  // Storing then deleting would drop a font renamed to its own name.
  if (oldName == newName) return;
  const CValue map = font_styles::FontDataMap(f, qxl_id_quill_font_rename);
  // Only the map entry moves; the record's __name keeps its old value. __destroy still finds the
  // entry because it searches by record, not by name.
  f.Call(qf::fn_ds_map_set, {map, newName, record});
  f.Call(qf::fn_ds_map_delete, {map, oldName});
  const CValue state = f.Call(qxl_Script___quill_get_state);
  // The default font is stored as a name, so it has to follow the rename or it would point at the
  // entry just deleted.
  if (Var(state, qf::var___default_font).Get() == oldName) Var(state, qf::var___default_font) = newName;
}

QXL_GLOBAL_SCRIPT(__quill_font_styles) {
  Global(qf::var_quill_font_set_style_family) = CValue::Method(&qxl_Script_quill_font_set_style_family, nullptr);
  Global(qf::var_quill_font_scale) = CValue::Method(&qxl_Script_quill_font_scale, nullptr);
  Global(qf::var_quill_font_force_bilinear_filtering) =
      CValue::Method(&qxl_Script_quill_font_force_bilinear_filtering, nullptr);
  Global(qf::var_quill_font_get_glyph_ranges) = CValue::Method(&qxl_Script_quill_font_get_glyph_ranges, nullptr);
  Global(qf::var_quill_font_has_character) = CValue::Method(&qxl_Script_quill_font_has_character, nullptr);
  Global(qf::var_quill_font_rename) = CValue::Method(&qxl_Script_quill_font_rename, nullptr);
}
