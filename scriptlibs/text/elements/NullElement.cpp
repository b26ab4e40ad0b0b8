// The null element: what draw, build and flush hand back, so that a chain
// continued after them stops with an error that shows the right order.
// Invariant: it holds no state and touches no element; its methods live
// on its constructor's statics, bound once, `__error` first.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_SCRIPT(__quill_class_null_element___error) {
  f.Call(qxl_Script___quill_error, {"Cannot call text element methods using the result from .draw()\n"
                                    "This can occur in two situations:\n"
                                    "  1. quill().draw().method();\n"
                                    "  2. t = quill().draw(); t.method()\n"
                                    "\n"
                                    "Instead use:\n"
                                    "  1. quill().method().draw();\n"
                                    "  2. t = quill(); t.method(); t.draw();"});
}

// Every misuse method: self.__error(), whatever the arguments.
QXL_SCRIPT(__quill_class_null_element_misuse) { Element_CallMethod(f, f.SelfValue(), qe::var___error); }

// region_detect and region_set_active: nothing, undefined.
QXL_SCRIPT(__quill_class_null_element_nothing) {}

namespace null_element {

// The names that raise the misuse error, in binding order. scale,
// pre_update_typist, refresh, randomize_animation and the internal model,
// uniform and matrix methods are absent on purpose.
const CVariableBinding* const kMisuse[] = {
    &qe::var_draw,
    &qe::var_starting_format,
    &qe::var_align,
    &qe::var_blend,
    &qe::var_gradient,
    &qe::var_fog,
    &qe::var_flash,
    &qe::var_origin,
    &qe::var_transform,
    &qe::var_skew,
    &qe::var_scale_to_box,
    &qe::var_wrap,
    &qe::var_fit_to_box,
    &qe::var_pin_guide_width,
    &qe::var_line_height,
    &qe::var_line_spacing,
    &qe::var_padding,
    &qe::var_bezier,
    &qe::var_right_to_left,
    &qe::var_region_get_active,
    &qe::var___update_bbox_matrix,
    &qe::var_get_left,
    &qe::var_get_top,
    &qe::var_get_right,
    &qe::var_get_bottom,
    &qe::var_get_width,
    &qe::var_get_height,
    &qe::var_get_bbox,
    &qe::var_get_bbox_revealed,
    &qe::var_page,
    &qe::var_get_page,
    &qe::var_get_pages,
    &qe::var_get_page_count,
    &qe::var_on_last_page,
    &qe::var_get_wrapped,
    &qe::var_get_text,
    &qe::var_get_glyph_data,
    &qe::var_get_glyph_count,
    &qe::var_get_line_count,
    &qe::var_reveal,
    &qe::var_get_reveal,
    &qe::var_animation_tick_speed,
    &qe::var_animation_speed,
    &qe::var_get_animation_speed,
    &qe::var_is_animated,
    &qe::var_animation_sync,
    &qe::var_animation_wave,
    &qe::var_animation_shake,
    &qe::var_animation_rainbow,
    &qe::var_animation_wobble,
    &qe::var_animation_pulse,
    &qe::var_animation_wheel,
    &qe::var_animation_cycle,
    &qe::var_animation_jitter,
    &qe::var_animation_blink,
    &qe::var_msdf_shadow,
    &qe::var_msdf_border,
    &qe::var_msdf_feather,
    &qe::var_build,
    &qe::var_flush,
    &qe::var_get_events,
    &qe::var_template,
    &qe::var_ignore_command_tags,
    &qe::var_z,
    &qe::var_get_z,
    &qe::var_overwrite,
    &qe::var_debug_draw_bbox,
    &qe::var_typewriter_off,
    &qe::var_typewriter_reset,
    &qe::var_typewriter_in,
    &qe::var_typewriter_out,
    &qe::var_typewriter_skip,
    &qe::var_typewriter_sound,
    &qe::var_typewriter_sound_per_char,
    &qe::var_typewriter_function,
    &qe::var_typewriter_pause,
    &qe::var_typewriter_unpause,
    &qe::var_typewriter_ease,
    &qe::var_get_typewriter_state,
    &qe::var_get_typewriter_paused,
    &qe::var_get_typewriter_pos,
};
static_assert(sizeof kMisuse / sizeof kMisuse[0] == 81, "81 methods raise the misuse error");

}  // namespace null_element

QXL_CONSTRUCTOR(__quill_class_null_element) {
  ZqrObjectBase* statics = TextStatics_Of(qxl_id___quill_class_null_element);
  if (statics->FindOwnVariable(qe::var___error.m_binding.id) != nullptr) return;
  Var(statics, qe::var___error) = CValue::Method(&qxl_Script___quill_class_null_element___error, nullptr);
  const CValue misuse = CValue::Method(&qxl_Script___quill_class_null_element_misuse, nullptr);
  for (const CVariableBinding* name : null_element::kMisuse) Var(statics, *name) = misuse;
  const CValue nothing = CValue::Method(&qxl_Script___quill_class_null_element_nothing, nullptr);
  Var(statics, qe::var_region_detect) = nothing;
  Var(statics, qe::var_region_set_active) = nothing;
}

QXL_GLOBAL_SCRIPT(__quill_class_null_element) {
  Global(qe::var___quill_class_null_element) = CValue::Method(&qxl_Script___quill_class_null_element, nullptr);
}
