// Drawing an element: the model fetched (or built), the animation clock and
// blink phase, the two shaders' uniforms, the element matrix over the world
// matrix, and the model's submission of the current page.
// Invariant: the clock advances at most once per library frame and only on
// a draw that has a model; a draw without a model touches nothing; the
// world matrix is put back whenever the submission returns.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_draw {

QXL_VAR(_quill_state);
QXL_VAR(__blink_on_duration);
QXL_VAR(__blink_off_duration);
QXL_VAR(__blink_time_offset);
QXL_VAR(__uses_standard_font);
QXL_VAR(__uses_msdf_font);
QXL_VAR(__submit);
QXL_BUILTIN(matrix_get);
QXL_BUILTIN(matrix_set);
QXL_BUILTIN(matrix_multiply);

constexpr int32_t kWorldMatrix = 2;
// One clock unit is a sixtieth of a second, in delta_time's microseconds.
constexpr double kMicrosecondsPerUnit = 16666;
// The clock wraps here (not at 16384), keeping the shaders' time small.
constexpr double kClockWrap = 16383;

}  // namespace element_draw

namespace edr = element_draw;

QXL_SCRIPT(__quill_class_element_draw) {
  const CValue typist = f.Arg(2);
  const CValue state = TextStatic(qxl_id___quill_class_element_draw, edr::var__quill_state, [&] {
                         return f.Call(qxl_Script___quill_get_state);
                       }).Get();
  const CValue null = TextStatic(qxl_id___quill_class_element_draw, qe::var__null, [&] {
                        return f.New(qxl_id___quill_class_null_element);
                      }).Get();
  // The typist runs its per-character work in the scope that drew the text.
  const CValue scope = f.OtherValue();

  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  if (!f.Call(qe::fn_is_struct, {model}).Bool()) return;

  const CValue frames = Var(f.Self(qe::var___quill_state).Get(), qe::var___frames).Get();
  if (f.Self(qe::var___last_drawn).Get() < frames) {
    const CValue delta = Element_BuiltinVariable(f, "delta_time");
    CValue time = f.Self(qe::var___animation_time).Get() +
                  f.Self(qe::var___animation_speed).Get() * (delta / edr::kMicrosecondsPerUnit);
    f.Self(qe::var___animation_time) = time % edr::kClockWrap;
  }
  f.Self(qe::var___last_drawn) = frames;

  const CValue on = Var(state, edr::var___blink_on_duration).Get();
  const CValue cycle = on + Var(state, edr::var___blink_off_duration).Get();
  if (cycle <= 0) {
    f.Self(qe::var___animation_blink_state) = true;
  } else {
    const CValue phase =
        (f.Self(qe::var___animation_time).Get() + Var(state, edr::var___blink_time_offset).Get()) % cycle;
    f.Self(qe::var___animation_blink_state) = phase < on;
  }

  if (Var(model, edr::var___uses_standard_font).Bool())
    Element_CallMethod(f, f.SelfValue(), qe::var___set_standard_uniforms, {typist, scope});
  if (Var(model, edr::var___uses_msdf_font).Bool())
    Element_CallMethod(f, f.SelfValue(), qe::var___set_msdf_uniforms, {typist, scope});

  const CValue old = f.Call(edr::fn_matrix_get, {edr::kWorldMatrix});
  const CValue element = Element_CallMethod(f, f.SelfValue(), qe::var___update_matrix, {model, f.Arg(0), f.Arg(1)});
  f.Call(edr::fn_matrix_set, {edr::kWorldMatrix, f.Call(edr::fn_matrix_multiply, {element, old})});
  const bool second =
      f.Self(qe::var___msdf_border_thickness).Get() > 0 || f.Self(qe::var___msdf_shadow_alpha).Get() > 0;
  Element_CallMethod(f, model, edr::var___submit,
                     {f.Self(qe::var___page), f.Self(qe::var___msdf_feather_thickness), second});
  f.Call(edr::fn_matrix_set, {edr::kWorldMatrix, old});
  f.Return(null);
}
