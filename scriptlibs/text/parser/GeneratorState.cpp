// The generator's single working state: eight grids that carry a model build
// from one step to the next, the counts of their valid records and the
// per-model values. It is made once and reused by every build; `__Reset`
// prepares it for the next one.
// Invariant: `__Reset` touches no grid, so a grid's cells past the current
// counts hold whatever an earlier build left there; only the counts say which
// records are current. Grids only grow, through QuillGrid_Reserve and the
// parser's widening, and never past QUILL_GRID_RECORD_LIMIT records.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

// The library's fatal error for a need past the limit; nothing is resized.
void RefuseGrowth(const CScriptFrame& f, double records, const char* gridName) {
  char message[160];
  std::snprintf(message, sizeof message,
                "Text too large: %s would need %.15g records, more than the %d one text may use", gridName, records,
                QUILL_GRID_RECORD_LIMIT);
  const char* text = message;
  f.Call(qxl_Script___quill_error, {text});
}

}  // namespace

void QuillGrid_Reserve(const CScriptFrame& f, const CValue& grid, double records, const char* gridName) {
  // Written so that NaN fails too.
  if (!(records <= QUILL_GRID_RECORD_LIMIT)) {
    RefuseGrowth(f, records, gridName);
    return;
  }
  const double width = f.Call(fn_ds_grid_width, {grid}).Real();
  if (records <= width) return;
  // Doubling keeps a long run of one-record reservations linear overall.
  double wanted = std::max(std::ceil(records), 2 * width);
  if (wanted > QUILL_GRID_RECORD_LIMIT) wanted = QUILL_GRID_RECORD_LIMIT;
  f.Call(fn_ds_grid_resize, {grid, wanted, f.Call(fn_ds_grid_height, {grid})});
}

void QuillGenerator_WidenForText(const CScriptFrame& f, const CValue& state, double length) {
  const double records = length + 2;
  const struct {
    const CVariableBinding& member;
    const char* name;
  } grids[] = {
      {var___glyph_grid, "__glyph_grid"},
      {var___word_grid, "__word_grid"},
      {var___vbuff_pos_grid, "__vbuff_pos_grid"},
  };
  if (!(records <= QUILL_GRID_RECORD_LIMIT)) {
    RefuseGrowth(f, records, grids[0].name);
    return;
  }
  for (const auto& g : grids) {
    const CValue grid = Var(state, g.member);
    // Exactly the text's need; a record past it is reserved by whoever writes it.
    if (f.Call(fn_ds_grid_width, {grid}).Real() < records) {
      f.Call(fn_ds_grid_resize, {grid, std::ceil(records), f.Call(fn_ds_grid_height, {grid})});
    }
  }
}

CValue QuillTag_NbspCount(const CScriptFrame& f, const CValue& parts, int32_t count) {
  if (count == 2) return f.Call(fn_real, {parts[1]});
  return CValue(1);
}

CValue QuillTag_CycleValue(const CScriptFrame& f, const CValue& parts, int32_t count, int32_t k) {
  if (count > k) return f.Call(fn_max, {1, f.Call(fn_real, {parts[k]})});
  return CValue(0);
}

QXL_CONSTRUCTOR(__quill_class_generator_state) {
  TextStatic(qxl_id___quill_class_generator_state, var___Reset,
             [] { return CValue::Method(&qxl_Script___quill_class_generator_state___Reset, nullptr); });

  f.Self(var___glyph_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_GLYPH_FIELDS});
  f.Self(var___control_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_CONTROL_FIELDS});
  f.Self(var___word_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_WORD_FIELDS});
  f.Self(var___line_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_LINE_FIELDS});
  f.Self(var___stretch_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_STRETCH_FIELDS});
  f.Self(var___temp_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_TEMP_FIELDS});
  f.Self(var___temp2_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_GLYPH_FIELDS});
  f.Self(var___vbuff_pos_grid) = f.Call(fn_ds_grid_create, {QUILL_GRID_START_RECORDS, QUILL_VBUFF_POS_FIELDS});

  f.CallMethod(f.Self(var___Reset));
}

// The static method __Reset: runs with the state as self.
QXL_SCRIPT(__quill_class_generator_state___Reset) {
  f.Self(var___element) = CValue();
  f.Self(var___glyph_count) = 0;
  f.Self(var___control_count) = 0;
  f.Self(var___word_count) = 0;
  f.Self(var___line_count) = 0;
  f.Self(var___line_height_min) = 0;
  f.Self(var___line_height_max) = 0;
  f.Self(var___model_max_width) = 0;
  f.Self(var___model_max_height) = 0;
  f.Self(var___overall_bidi) = int(BIDI_L2R);
  f.Self(var___uses_halign_left) = false;
  f.Self(var___uses_halign_center) = false;
  f.Self(var___uses_halign_right) = false;
  f.Self(var___bezier_lengths_array) = CValue();
  f.Self(var___line_spacing_add) = 0;
  f.Self(var___line_spacing_multiply) = 0;
}

QXL_SCRIPT(__quill_get_generator_state) {
  f.Return(TextStatic(qxl_id___quill_get_generator_state, var__struct, [&] {
             return f.New(qxl_id___quill_class_generator_state);
           }).Get());
}

QXL_GLOBAL_SCRIPT(__quill_class_generator_state) {
  Global(var___quill_class_generator_state) = CValue::Method(&qxl_Script___quill_class_generator_state, nullptr);
  Global(var___quill_get_generator_state) = CValue::Method(&qxl_Script___quill_get_generator_state, nullptr);
}
