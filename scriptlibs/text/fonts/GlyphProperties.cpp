// Reading and setting glyph properties of a registered font, one glyph or
// every glyph at once.
// Invariant: after a set, the space glyph's pairs (width and advance, height
// and font height) are equal, and a change of the space's height reaches
// every column's font height and the font's own height.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace glyph_properties {

constexpr int32_t kEveryGlyph = -3;
constexpr int32_t kSpace = 32;

// The property row, truncated through the clamping conversion.
CValue Row(const CValue& property) { return CValue::Int32(property.Int()); }

bool IsHeight(const CValue& row) { return row == FONT_GLYPH_HEIGHT || row == FONT_GLYPH_FONT_HEIGHT; }

// The row paired with `row` on the space glyph; -1 for an unpaired row.
int32_t PairedRow(const CValue& row) {
  if (row == FONT_GLYPH_ADVANCE) return FONT_GLYPH_WIDTH;
  if (row == FONT_GLYPH_WIDTH) return FONT_GLYPH_ADVANCE;
  if (row == FONT_GLYPH_HEIGHT) return FONT_GLYPH_FONT_HEIGHT;
  if (row == FONT_GLYPH_FONT_HEIGHT) return FONT_GLYPH_HEIGHT;
  return -1;
}

// The column of the glyph the character names; raises when the font lacks it.
CValue Column(const CScriptFrame& f, const CValue& record, const CValue& character, const CValue& name) {
  const CValue code = f.Call(qf::fn_is_real, {character}).Bool() ? character : f.Call(qf::fn_ord, {character});
  const CValue column = f.Call(qf::fn_ds_map_find_value, {Var(record, qf::var___glyphs_map).Get(), code});
  if (column.IsUndefined()) {
    f.Call(qxl_Script___quill_error, {"Character \"", character, "\" not found for font \"", name, "\""});
  }
  return column;
}

// The font height of every column, then the font's height from the space.
void SpreadFontHeight(const CScriptFrame& f, const CValue& record, const CValue& grid, const CValue& height) {
  f.Call(qf::fn_ds_grid_set_region,
         {grid, 0, FONT_GLYPH_FONT_HEIGHT, f.Call(qf::fn_ds_grid_width, {grid}) - 1, FONT_GLYPH_FONT_HEIGHT, height});
  TextFonts_CallMember(f, record, qf::var___calculate_font_height);
}

}  // namespace glyph_properties

QXL_SCRIPT(quill_glyph_get) {
  using namespace glyph_properties;
  const CValue record = f.Call(qxl_Script___quill_get_font_data, {f.Arg(0)});
  const CValue column = Column(f, record, f.Arg(1), f.Arg(0));
  if (column.IsUndefined()) return;
  f.Return(f.Call(qf::fn_ds_grid_get, {Var(record, qf::var___glyph_data_grid).Get(), column, Row(f.Arg(2))}));
}

QXL_SCRIPT(quill_glyph_set) {
  using namespace glyph_properties;
  const CValue& name = f.Arg(0);
  const CValue& character = f.Arg(1);
  const CValue row = Row(f.Arg(2));
  const CValue& value = f.Arg(3);
  const bool relative = f.Arg(4).IsUndefined() ? false : f.Arg(4).Bool();
  const CValue record = f.Call(qxl_Script___quill_get_font_data, {name});
  const CValue grid = Var(record, qf::var___glyph_data_grid).Get();
  const int32_t paired = PairedRow(row);

  if (character == kEveryGlyph || character == CValue("all")) {
    const CValue last = f.Call(qf::fn_ds_grid_width, {grid}) - 1;
    f.Call(relative ? qrf::fn_ds_grid_add_region : qf::fn_ds_grid_set_region, {grid, 0, row, last, row, value});
    const CValue space = f.Call(qf::fn_ds_map_find_value, {Var(record, qf::var___glyphs_map).Get(), kSpace});
    if (space.IsUndefined()) {
      f.Call(qxl_Script___quill_error, {"Space character not found for font \"", name, "\""});
      return;
    }
    if (paired >= 0) f.Call(qf::fn_ds_grid_set, {grid, space, paired, f.Call(qf::fn_ds_grid_get, {grid, space, row})});
    if (IsHeight(row))
      SpreadFontHeight(f, record, grid, f.Call(qf::fn_ds_grid_get, {grid, space, FONT_GLYPH_FONT_HEIGHT}));
    return;
  }

  const CValue column = Column(f, record, character, name);
  if (column.IsUndefined()) return;
  const CValue stored = relative ? f.Call(qf::fn_ds_grid_get, {grid, column, row}) + value : value;
  f.Call(qf::fn_ds_grid_set, {grid, column, row, stored});
  const CValue code = f.Call(qf::fn_is_real, {character}).Bool() ? character : f.Call(qf::fn_ord, {character});
  if (code == kSpace) {
    if (paired >= 0) f.Call(qf::fn_ds_grid_set, {grid, column, paired, stored});
    if (IsHeight(row)) SpreadFontHeight(f, record, grid, stored);
  }
  f.Return(stored);
}

QXL_GLOBAL_SCRIPT(__quill_glyph_properties) {
  Global(qrf::var_quill_glyph_get) = CValue::Method(&qxl_Script_quill_glyph_get, nullptr);
  Global(qrf::var_quill_glyph_set) = CValue::Method(&qxl_Script_quill_glyph_set, nullptr);
}
