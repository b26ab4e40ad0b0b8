// Superfonts: records made empty at run time and filled with glyphs copied
// from other registered fonts, so that one font name draws glyphs of
// several fonts.
// Invariant: a superfont's grid only grows: column 0 is never mapped, each
// glyph new to it appends a column, and deleting or clearing removes map
// entries only. A copy call checks the kinds of both fonts before it copies
// any glyph, so standard and MSDF glyphs never mix in one font.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace superfonts {

// The largest code point a glyph map may hold: the last Unicode code point
// shifted as a Krutidev glyph is. Ranges are walked only inside 0 to this,
// so a range such as [0, 1e12] ends at once.
constexpr double kLastGlyphCode = 0x10FFFF + 0xFFFF;

// Calls visit(code) for first, first + 1, ... (1 + last - first of them,
// truncated), the codes outside 0 to kLastGlyphCode left out.
template <class Visit>
void ForEachCode(const CValue& pair, Visit visit) {
  // Example: [65, 90] has span 26, so k runs from 0 to 25 and visits 65 to 90. A reversed pair
  // such as [90, 65] has span -24 and visits nothing.
  const CValue first = pair[0];
  const CValue last = pair[1];
  const double span = ((1 + last) - first).Real();
  const double from = first.Real();
  // Written as a negated test so that a NaN span also returns here. An infinite start must be
  // refused as well, because the bounds below are computed from it.
  if (!(span >= 1) || !std::isfinite(from)) return;
  // Skips the steps that would give negative codes: for [-3, 2] the span is 6 and k starts at 3,
  // so 0, 1 and 2 are visited.
  const double low = from >= 0 ? 0 : std::ceil(-from);
  // The smaller of the span and the steps left up to the limit. An infinite last code is cut here
  // too, which keeps the loop finite.
  const double high = std::fmin(std::trunc(span), std::floor(kLastGlyphCode - from) + 1);
  for (double k = low; k < high; ++k) visit(CValue(from + k));
}

// The trailing range arguments from index `from` on, as the work array.
CValue WorkArray(const CScriptFrame& f, int32_t from) {
  // A call without trailing arguments gives a count of 0, never a negative one, and so an empty
  // work array.
  const int32_t count = f.argc > from ? f.argc - from : 0;
  CValue ranges = f.Call(qf::fn_array_create, {count});
  for (int32_t i = 0; i < count; ++i) ranges[i] = f.Arg(from + i);
  return f.Call(qxl_Script___quill_prepare_super_work_array, {ranges});
}

// Takes the target before the source, as the copy calls do, but the script it calls wants the
// source's map and grid first. Swapping them would copy glyphs the wrong way.
void Duplicate(const CScriptFrame& f, const CValue& target, const CValue& source, const CValue& code,
               const CValue& overwrite) {
  f.Call(qxl_Script___quill_glyph_duplicate,
         {Var(source, qf::var___glyphs_map).Get(), Var(source, qf::var___glyph_data_grid).Get(),
          Var(target, qf::var___glyphs_map).Get(), Var(target, qf::var___glyph_data_grid).Get(), code, overwrite});
}

// The font height of every column of the target, mapped or not.
void SetFontHeightRow(const CScriptFrame& f, const CValue& target, const CValue& height) {
  // Both corners of the region name the same row, so no other property changes. The width is read
  // at the time of the call, so this has to run after the glyphs have been added.
  const CValue grid = Var(target, qf::var___glyph_data_grid).Get();
  f.Call(qf::fn_ds_grid_set_region,
         {grid, 0, FONT_GLYPH_FONT_HEIGHT, f.Call(qf::fn_ds_grid_width, {grid}), FONT_GLYPH_FONT_HEIGHT, height});
}

// A missing flag means that glyphs the target already holds are kept.
CValue Overwrite(const CValue& flag) { return flag.IsUndefined() ? CValue(false) : flag; }

}  // namespace superfonts

// The record starts with one column and an undefined kind; the first copy call settles the kind.
// Nothing is returned, since the other calls find the font by its name.
QXL_SCRIPT(quill_super_create) {
  f.Call(qxl_Script___quill_initialize);
  const CValue record = f.New(qxl_id___quill_class_font, {f.Arg(0), 1, CValue()});
  Var(record, qf::var___runtime) = true;
  Var(record, qf::var___superfont) = true;
}

QXL_SCRIPT(__quill_glyph_duplicate) {
  const CValue& sourceMap = f.Arg(0);
  const CValue& sourceGrid = f.Arg(1);
  const CValue& targetMap = f.Arg(2);
  const CValue& targetGrid = f.Arg(3);
  const CValue& code = f.Arg(4);
  const bool overwrite = superfonts::Overwrite(f.Arg(5)).Bool();

  const CValue from = f.Call(qf::fn_ds_map_find_value, {sourceMap, code});
  // A code the source lacks costs a warning only: the target is left as it was, and a caller's
  // loop goes on with the next code.
  if (from.IsUndefined()) {
    // Joined as text here: the trace would write the code with decimals.
    f.Call(qxl_Script___quill_trace, {CValue("Warning! Glyph ") + f.Call(qf::fn_string, {code}) + CValue(" (") +
                                      f.Call(qf::fn_chr, {code}) + CValue(") not found in source font")});
    return;
  }
  CValue column = f.Call(qf::fn_ds_map_find_value, {targetMap, code});
  // The current width is the index of the column about to be added, so it is read before the
  // resize. In a new superfont the width is 1: the first glyph gets column 1 and the grid grows to
  // 2. A glyph already present reuses its column when overwriting.
  if (column.IsUndefined()) {
    column = f.Call(qf::fn_ds_grid_width, {targetGrid});
    f.Call(qf::fn_ds_map_set, {targetMap, code, column});
    f.Call(qf::fn_ds_grid_resize, {targetGrid, column + 1, FONT_GLYPH_PROPERTY_COUNT});
  } else if (!overwrite) {
    return;
  }
  f.Call(qrf::fn_ds_grid_set_grid_region,
         {targetGrid, sourceGrid, from, 0, from, FONT_GLYPH_PROPERTY_COUNT, column, 0});
}

// Compares the two fonts' kinds and, for MSDF, their pixel ranges, then gives the target the
// source's values. It copies no glyph itself and has to be called before the copying starts.
QXL_SCRIPT(__quill_super_glyph_copy_common) {
  const CValue& target = f.Arg(0);
  const CValue& source = f.Arg(1);
  const CValue targetMsdf = Var(target, qf::var___msdf).Get();
  const CValue sourceMsdf = Var(source, qf::var___msdf).Get();
  const CValue targetRange = Var(target, qf::var___msdf_pxrange).Get();
  const CValue sourceRange = Var(source, qf::var___msdf_pxrange).Get();
  // A source of unknown kind, such as a superfont still without glyphs, is refused, because the
  // target would take over an undefined kind.
  if (sourceMsdf.IsUndefined()) {
    f.Call(qxl_Script___quill_error, {"Cannot determine if the source font is an MSDF font. Please add glyphs to it"});
    return;
  }
  // Skipped when the target has no kind yet, as it then accepts whatever the source is, and when
  // both fonts are standard, as there is no pixel range to compare.
  if (!targetMsdf.IsUndefined() && (targetMsdf.Bool() || sourceMsdf.Bool())) {
    if (targetMsdf == CValue(false)) {
      f.Call(qxl_Script___quill_error,
             {"Cannot mix standard/sprite fonts with MSDF fonts (target is not an MSDF font)"});
      return;
    }
    if (sourceMsdf == CValue(false)) {
      f.Call(qxl_Script___quill_error,
             {"Cannot mix standard/sprite fonts with MSDF fonts (source is not an MSDF font)"});
      return;
    }
    if (sourceRange.IsUndefined()) {
      f.Call(qxl_Script___quill_error, {"Source font's MSDF pxrange must be defined before copying glyphs"});
      return;
    }
    // Reached only when both fonts are MSDF. Ranges 4 and 4 pass, 4 and 8 are refused, and a
    // target without a range takes the source's.
    if (!targetRange.IsUndefined() && targetRange != sourceRange) {
      f.Call(qxl_Script___quill_error,
             {"MSDF font pxrange must match (target = ", targetRange, " vs. source = ", sourceRange, ")"});
      return;
    }
  }
  Var(target, qf::var___msdf) = sourceMsdf;
  Var(target, qf::var___msdf_pxrange) = sourceRange;
}

// Turns each argument into [first, last] pairs for ForEachCode: "AB" gives [65, 65] and [66, 66],
// the number 65 gives [65, 65], and an array is passed on as it is. Other types are dropped
// silently, and repeated codes are not merged.
QXL_SCRIPT(__quill_prepare_super_work_array) {
  const CValue& ranges = f.Arg(0);
  CValue work = ArrayOf(f, {});
  const int32_t count = ranges.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue range = ranges[i];
    if (f.Call(qf::fn_is_string, {range}).Bool()) {
      const int32_t length = f.Call(qf::fn_string_length, {range}).Int();
      // String positions count from 1 in the script language, so the last one equals the length.
      for (int32_t j = 1; j <= length; ++j) {
        const CValue code = f.Call(qf::fn_ord, {f.Call(qf::fn_string_char_at, {range, j})});
        f.Call(qf::fn_array_push, {work, ArrayOf(f, {code, code})});
      }
    } else if (f.Call(qrf::fn_is_numeric, {range}).Bool()) {
      f.Call(qf::fn_array_push, {work, ArrayOf(f, {range, range})});
    } else if (f.Call(qf::fn_is_array, {range}).Bool()) {
      f.Call(qf::fn_array_push, {work, range});
    }
  }
  f.Return(work);
}

QXL_SCRIPT(quill_super_glyph_copy_all) {
  using namespace superfonts;
  const CValue target = f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)});
  const CValue source = f.Call(qxl_Script___quill_get_font_data, {f.Arg(1)});
  f.Call(qxl_Script___quill_super_glyph_copy_common, {target, source});
  // Takes the source's codes straight from its map, so shifted Krutidev codes are copied under the
  // same keys.
  const CValue keys = f.Call(qf::fn_ds_map_keys_to_array, {Var(source, qf::var___glyphs_map).Get()});
  const int32_t count = keys.Length();
  for (int32_t i = 0; i < count; ++i) Duplicate(f, target, source, keys[i], f.Arg(2));
  Var(target, qf::var___height) =
      f.Call(qrf::fn_max, {Var(target, qf::var___height).Get(), Var(source, qf::var___height).Get()});
  // Copied columns bring their source's font height with them, so the row is rewritten after the
  // loop: heights 20 and 32 leave 32 in every column.
  SetFontHeightRow(f, target, Var(target, qf::var___height).Get());
}

// Ranges are matched against the keys of the source's map, so a Krutidev glyph has to be named by
// its shifted code. They start at argument 3, after both fonts and the overwrite flag.
QXL_SCRIPT(quill_super_glyph_copy) {
  using namespace superfonts;
  const CValue target = f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)});
  const CValue source = f.Call(qxl_Script___quill_get_font_data, {f.Arg(1)});
  f.Call(qxl_Script___quill_super_glyph_copy_common, {target, source});
  const CValue work = WorkArray(f, 3);
  const int32_t count = work.Length();
  for (int32_t i = 0; i < count; ++i)
    ForEachCode(work[i], [&](const CValue& code) { Duplicate(f, target, source, code, f.Arg(2)); });
  SetFontHeightRow(f, target,
                   f.Call(qrf::fn_max, {Var(target, qf::var___height).Get(), Var(source, qf::var___height).Get()}));
}

QXL_SCRIPT(quill_super_glyph_delete) {
  using namespace superfonts;
  const CValue map = TextStatic(qxl_id_quill_super_glyph_delete, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue target = f.Call(qf::fn_ds_map_find_value, {map, f.Arg(0)});
  if (target.IsUndefined()) {
    f.Call(qxl_Script___quill_error, {"Font \"", f.Arg(0), "\" not found"});
    return;
  }
  const CValue glyphs = Var(target, qf::var___glyphs_map).Get();
  const CValue work = WorkArray(f, 1);
  const int32_t count = work.Length();
  // Only the map entry goes; the column stays behind unused. If the same code is copied in again
  // later, it gets a new column at the end of the grid.
  for (int32_t i = 0; i < count; ++i)
    ForEachCode(work[i], [&](const CValue& code) { f.Call(qf::fn_ds_map_delete, {glyphs, code}); });
}

QXL_SCRIPT(quill_super_clear) {
  TextFonts_CallMember(f, f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)}), qf::var___clear);
}

// The internal helpers are bound too, although the calls within this file reach them directly
// through their functions and not through these globals.
QXL_GLOBAL_SCRIPT(__quill_super) {
  Global(qrf::var_quill_super_create) = CValue::Method(&qxl_Script_quill_super_create, nullptr);
  Global(qrf::var_quill_super_glyph_copy_all) = CValue::Method(&qxl_Script_quill_super_glyph_copy_all, nullptr);
  Global(qrf::var_quill_super_glyph_copy) = CValue::Method(&qxl_Script_quill_super_glyph_copy, nullptr);
  Global(qrf::var_quill_super_glyph_delete) = CValue::Method(&qxl_Script_quill_super_glyph_delete, nullptr);
  Global(qrf::var_quill_super_clear) = CValue::Method(&qxl_Script_quill_super_clear, nullptr);
  Global(qrf::var___quill_super_glyph_copy_common) =
      CValue::Method(&qxl_Script___quill_super_glyph_copy_common, nullptr);
  Global(qrf::var___quill_prepare_super_work_array) =
      CValue::Method(&qxl_Script___quill_prepare_super_work_array, nullptr);
  Global(qrf::var___quill_glyph_duplicate) = CValue::Method(&qxl_Script___quill_glyph_duplicate, nullptr);
}
