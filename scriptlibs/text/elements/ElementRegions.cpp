// Named regions of the current page: which one lies under a pointer, and
// which one is highlighted.
// Invariant: the pointer is mapped into the model's frame with the inverse
// of the element matrix times the world matrix as it was when the element
// matrix was last rebuilt; the highlight changes only through
// `region_set_active`, never by a failed lookup.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_regions {

QXL_VAR(__pages_array);
QXL_VAR(__region_array);
QXL_VAR(__bbox_array);
QXL_VAR(__name);
QXL_VAR(__start_glyph);
QXL_VAR(__end_glyph);
QXL_VAR(__x1);
QXL_VAR(__y1);
QXL_VAR(__x2);
QXL_VAR(__y2);
QXL_BUILTIN(matrix_multiply);
QXL_BUILTIN(matrix_get);
QXL_BUILTIN(matrix_transform_vertex);

constexpr int kWorldMatrix = 2;

// The current page's regions; an element without a model fails here with
// the engine's error, as the member read of undefined does.
CValue Regions(const CScriptFrame& f, const CValue& model) {
  const CValue page = f.Of(model, var___pages_array).Get()[f.Self(qe::var___page).Get().Int()];
  return Var(page, var___region_array).Get();
}

}  // namespace element_regions

namespace ereg = element_regions;

QXL_SCRIPT(__quill_class_element_region_detect) {
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  const CValue regions = ereg::Regions(f, model);
  const CValue matrix = Element_CallMethod(f, f.SelfValue(), qe::var___update_matrix, {model, f.Arg(0), f.Arg(1)});
  if (f.Self(qe::var___matrix_inverse).Get().IsUndefined()) {
    const CValue placed = f.Call(ereg::fn_matrix_multiply, {matrix, f.Call(ereg::fn_matrix_get, {ereg::kWorldMatrix})});
    f.Self(qe::var___matrix_inverse) = f.Call(qxl_Script___quill_matrix_inverse, {placed});
  }
  const CValue v = f.Call(ereg::fn_matrix_transform_vertex, {f.Self(qe::var___matrix_inverse), f.Arg(2), f.Arg(3), 0});
  const CValue x = v[0], y = v[1];
  // Later regions win where boxes overlap; edges count as inside.
  for (int32_t i = f.Call(qe::fn_array_length, {regions}).Int() - 1; i >= 0; --i) {
    const CValue region = regions[i];
    const CValue boxes = Var(region, ereg::var___bbox_array).Get();
    const int32_t count = f.Call(qe::fn_array_length, {boxes}).Int();
    for (int32_t j = 0; j < count; ++j) {
      const CValue box = boxes[j];
      if (x >= Var(box, ereg::var___x1).Get() && y >= Var(box, ereg::var___y1).Get() &&
          x <= Var(box, ereg::var___x2).Get() && y <= Var(box, ereg::var___y2).Get()) {
        f.Return(Var(region, ereg::var___name).Get());
        return;
      }
    }
  }
}

QXL_SCRIPT(__quill_class_element_region_set_active) {
  const CValue& name = f.Arg(0);
  if (!f.Call(qe::fn_is_string, {name}).Bool()) {
    f.Self(qe::var___region_active) = CValue();
    for (const CVariableBinding* member : {&qe::var___region_glyph_start, &qe::var___region_glyph_end,
                                           &qe::var___region_colour, &qe::var___region_blend})
      f.Self(*member) = 0;
    return;
  }
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  const CValue regions = ereg::Regions(f, model);
  const int32_t count = f.Call(qe::fn_array_length, {regions}).Int();
  for (int32_t i = 0; i < count; ++i) {
    const CValue region = regions[i];
    if (Var(region, ereg::var___name).Get() != name) continue;
    f.Self(qe::var___region_active) = name;
    f.Self(qe::var___region_glyph_start) = Var(region, ereg::var___start_glyph).Get();
    f.Self(qe::var___region_glyph_end) = Var(region, ereg::var___end_glyph).Get();
    f.Self(qe::var___region_colour) = f.Arg(1);
    f.Self(qe::var___region_blend) = f.Arg(2);
    return;
  }
  f.Call(qxl_Script___quill_error, {"Region \"", name, "\" not found"});
}

QXL_SCRIPT(__quill_class_element_region_get_active) { f.Return(f.Self(qe::var___region_active).Get()); }
