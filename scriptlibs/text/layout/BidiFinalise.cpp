// Generator step 5: every whitespace or symbol word gets a direction from
// its neighbours, so later steps see each word as left to right or right to
// left. Only texts holding right-to-left letters are touched.
// Invariant: only WORD_BIDI of neutral words (raw class at most a symbol)
// inside the word count changes; words are settled left to right, each
// seeing its left neighbour's settled class.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_bidi {

QXL_VAR(_generator_state);
QXL_VAR(__has_r2l);
QXL_VAR(__quill_gen_5_finalize_bidi);
QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);

}  // namespace quill_bidi

QXL_SCRIPT(__quill_gen_5_finalize_bidi) {
  namespace qb = quill_bidi;
  const CValue state = TextStatic(qxl_id___quill_gen_5_finalize_bidi, qb::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  if (!f.Self(qb::var___has_r2l).Bool()) return;
  const CValue words = Var(state, var___word_grid).Get();
  const int64_t count = Var(state, var___word_count).Get().Int64Value();
  const int64_t overall = Var(state, var___overall_bidi).Get().Int64Value();
  const auto get = [&](int64_t i, int32_t field) {
    return f.Call(qb::fn_ds_grid_get, {words, CValue::Int64(i), field}).Int64Value();
  };
  for (int64_t i = 0; i < count; ++i) {
    if (get(i, WORD_BIDI_RAW) > BIDI_SYMBOL) continue;
    // The text's start and end count as neutral.
    int64_t prev = i > 0 ? get(i - 1, WORD_BIDI) : int64_t(BIDI_SYMBOL);
    int64_t next = i < count - 1 ? get(i + 1, WORD_BIDI) : int64_t(BIDI_SYMBOL);
    if (prev <= BIDI_SYMBOL) prev = next;
    if (next <= BIDI_SYMBOL) next = prev;
    int64_t settled = prev != overall && next != overall ? prev : overall;
    if (settled <= BIDI_SYMBOL) settled = BIDI_L2R;
    f.Call(qb::fn_ds_grid_set, {words, CValue::Int64(i), WORD_BIDI, CValue::Int64(settled)});
  }
}

QXL_GLOBAL_SCRIPT(__quill_gen_5_finalize_bidi) {
  Global(quill_bidi::var___quill_gen_5_finalize_bidi) =
      CValue::Method(&qxl_Script___quill_gen_5_finalize_bidi, nullptr);
}
