// Generator step 10: for each side of the model's box, whether its padding
// moves that side's own edge or the opposite one, from how the text is
// anchored (the alignments met while placing words, the vertical alignment).
// Invariant: the horizontal pair is written on every build; the vertical
// pair only for a vertical alignment of 0, 1 or 2.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_padding {

QXL_VAR(_generator_state);
QXL_VAR(__valign);
QXL_VAR(__pad_bbox_l);
QXL_VAR(__pad_bbox_t);
QXL_VAR(__pad_bbox_r);
QXL_VAR(__pad_bbox_b);
QXL_VAR(__quill_gen_10_set_padding_flags);

}  // namespace quill_padding

QXL_SCRIPT(__quill_gen_10_set_padding_flags) {
  namespace qp = quill_padding;
  const CValue state = TextStatic(qxl_id___quill_gen_10_set_padding_flags, qp::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  const bool left = Var(state, var___uses_halign_left).Get().Bool();
  const bool centre = Var(state, var___uses_halign_center).Get().Bool();
  const bool right = Var(state, var___uses_halign_right).Get().Bool();
  const CValue valign = f.Self(qp::var___valign).Get();
  if (valign == CValue(0)) {
    f.Self(qp::var___pad_bbox_t) = false;
    f.Self(qp::var___pad_bbox_b) = true;
  } else if (valign == CValue(1)) {
    f.Self(qp::var___pad_bbox_t) = true;
    f.Self(qp::var___pad_bbox_b) = true;
  } else if (valign == CValue(2)) {
    f.Self(qp::var___pad_bbox_t) = true;
    f.Self(qp::var___pad_bbox_b) = false;
  }
  // Centred or mixed text grows both ways; no alignment at all acts as left.
  const bool both = centre || (left && right);
  f.Self(qp::var___pad_bbox_l) = both || (right && !left);
  f.Self(qp::var___pad_bbox_r) = both || !right;
}

QXL_GLOBAL_SCRIPT(__quill_gen_10_set_padding_flags) {
  Global(quill_padding::var___quill_gen_10_set_padding_flags) =
      CValue::Method(&qxl_Script___quill_gen_10_set_padding_flags, nullptr);
}
