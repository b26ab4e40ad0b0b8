// Where an element's model lands: the transform setters, the scale that
// fits the text to a box, the element matrix built from them, and the
// matrix inverse region detection maps a pointer back with.
// Invariant: `__matrix` is rebuilt only while `__matrix_dirty` is set or
// the draw position moved (beyond the engine's epsilon), and every rebuild
// drops the cached inverse; the scale-to-box scale is always a finite
// number once updated, 1 when there is no box or no model to measure.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_transform {

// These members are read from the model, not from the element, so the callers below need a model
// to read them from.
QXL_VAR(__fit_scale);
QXL_VAR(__pad_bbox_l);
QXL_VAR(__pad_bbox_t);
QXL_VAR(__pad_bbox_r);
QXL_VAR(__pad_bbox_b);
QXL_VAR(__get_width);
QXL_VAR(__get_height);
QXL_BUILTIN(matrix_build);
QXL_BUILTIN(matrix_multiply);
QXL_BUILTIN(min);

// The nine values are position x, y, z, then rotation about x, y, z, then scale x, y, z.
CValue Build(const CScriptFrame& f, CArgs args) { return f.Call(fn_matrix_build, args); }
// The transform in `a` acts on a vertex first and the one in `b` after it; swapping them would
// change where the text lands.
CValue Multiply(const CScriptFrame& f, const CValue& a, const CValue& b) { return f.Call(fn_matrix_multiply, {a, b}); }

// Only raises flags: the old matrix and its cached inverse stay in place until `__update_matrix`
// next runs, so that must be called before either is read.
void RaiseMatrixAndBox(const CScriptFrame& f) {
  f.Self(qe::var___matrix_dirty) = true;
  f.Self(qe::var___bbox_dirty) = true;
}

}  // namespace element_transform

namespace etr = element_transform;

// The box scale and the fit scale are shared by both axes; only `postScale` tells x from y. With
// 0.5, 1 and 2 the result is 1, which `__update_matrix` treats as unscaled.
CValue Element_DrawScale(const CScriptFrame& f, const CValue& model, const CVariableBinding& postScale) {
  return f.Self(qe::var___scale_to_box_scale).Get() * Var(model, etr::var___fit_scale).Get() * f.Self(postScale).Get();
}

QXL_SCRIPT(__quill_class_element_origin) {
  // Setting the same origin again, as a caller may do on each draw, leaves the cached matrix
  // valid.
  if (f.Arg(0) != f.Self(qe::var___origin_x).Get() || f.Arg(1) != f.Self(qe::var___origin_y).Get()) {
    etr::RaiseMatrixAndBox(f);
    f.Self(qe::var___origin_x) = f.Arg(0);
    f.Self(qe::var___origin_y) = f.Arg(1);
  }
  f.Return(f.SelfValue());
}

// Omitted arguments take defaults rather than keeping their former values: `transform(2)` means
// scale 2 by 2 at angle 0, even if an angle was set before.
QXL_SCRIPT(__quill_class_element_transform) {
  const CValue xscale = f.Arg(0);
  const CValue yscale = f.Arg(1).IsUndefined() ? xscale : f.Arg(1);
  const CValue angle = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  if (xscale != f.Self(qe::var___post_xscale).Get() || yscale != f.Self(qe::var___post_yscale).Get() ||
      angle != f.Self(qe::var___post_angle).Get()) {
    etr::RaiseMatrixAndBox(f);
    f.Self(qe::var___post_xscale) = xscale;
    f.Self(qe::var___post_yscale) = yscale;
    f.Self(qe::var___post_angle) = angle;
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_scale) {
  // The layout scale makes another model; the matrix is not touched.
  if (f.Arg(0) != f.Self(qe::var___pre_scale).Get()) {
    f.Self(qe::var___model_cache_name_dirty) = true;
    f.Self(qe::var___pre_scale) = f.Arg(0);
  }
  f.Return(f.SelfValue());
}

// No flag is raised, since `__update_matrix` does not read the skew.
QXL_SCRIPT(__quill_class_element_skew) {
  f.Self(qe::var___skew_x) = f.Arg(0);
  f.Self(qe::var___skew_y) = f.Arg(1);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_scale_to_box) {
  // Undefined and negative sizes become 0, which the update reads as no limit on that axis: (200,
  // -1) limits the width alone.
  const auto size = [](const CValue& v) { return v.IsUndefined() || v < 0 ? CValue(0) : v; };
  const CValue width = size(f.Arg(0));
  const CValue height = size(f.Arg(1));
  const CValue maximise = f.Arg(2).IsUndefined() ? CValue(false) : f.Arg(2);
  if (width != f.Self(qe::var___scale_to_box_width).Get() || height != f.Self(qe::var___scale_to_box_height).Get() ||
      maximise != f.Self(qe::var___scale_to_box_maximise).Get()) {
    f.Self(qe::var___scale_to_box_width) = width;
    f.Self(qe::var___scale_to_box_height) = height;
    f.Self(qe::var___scale_to_box_maximise) = maximise;
    // The matrix flag is left alone here; the update raises it only if the new box really yields
    // another scale.
    f.Self(qe::var___scale_to_box_dirty) = true;
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element___update_scale_to_box_scale) {
  if (!f.Self(qe::var___scale_to_box_dirty).Bool()) return;
  // Lowered before the model is fetched, so a flag raised during the fetch would survive until the
  // next update.
  f.Self(qe::var___scale_to_box_dirty) = false;
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  // An axis without a limit keeps 1 and still takes part in the minimum below.
  CValue sx = 1, sy = 1;
  // Without a model there is nothing to measure: the scale stays 1.
  if (model.Obj() != nullptr) {
    const CValue width = f.Self(qe::var___scale_to_box_width).Get();
    const CValue height = f.Self(qe::var___scale_to_box_height).Get();
    if (width > 0) {
      // The padding has to fit in the box too: a width of 200 for a text of 380 with 10 on either
      // side gives 200 / 400 = 0.5.
      sx = width / (Element_CallMethod(f, model, etr::var___get_width) + f.Self(qe::var___padding_l).Get() +
                    f.Self(qe::var___padding_r).Get());
    }
    if (height > 0) {
      sy = height / (Element_CallMethod(f, model, etr::var___get_height) + f.Self(qe::var___padding_t).Get() +
                     f.Self(qe::var___padding_b).Get());
    }
  }
  const CValue old = f.Self(qe::var___scale_to_box_scale).Get();
  // The smaller ratio serves both axes, so the text keeps its proportions and neither limit is
  // exceeded: ratios 2 and 0.5 give 0.5.
  CValue scale = f.Call(etr::fn_min, {sx, sy});
  // Unless maximised, the box can only shrink the text, never enlarge it.
  if (!f.Self(qe::var___scale_to_box_maximise).Bool()) scale = f.Call(etr::fn_min, {1, scale});
  // A zero-size model under a maximised box would scale without bound.
  if (!std::isfinite(scale.Real())) scale = 1;
  f.Self(qe::var___scale_to_box_scale) = scale;
  if (scale != old) etr::RaiseMatrixAndBox(f);
}

QXL_SCRIPT(__quill_class_element___update_matrix) {
  // Must come before the test below: a changed box scale raises `__matrix_dirty`, and testing
  // first would return the outdated matrix.
  Element_CallMethod(f, f.SelfValue(), qe::var___update_scale_to_box_scale);
  const CValue& model = f.Arg(0);
  const CValue& x = f.Arg(1);
  const CValue& y = f.Arg(2);
  // A moved draw position raises no flag, so it is compared with the one the matrix was last built
  // for.
  if (!f.Self(qe::var___matrix_dirty).Bool() && x == f.Self(qe::var___matrix_x).Get() &&
      y == f.Self(qe::var___matrix_y).Get()) {
    f.Return(f.Self(qe::var___matrix).Get());
    return;
  }
  f.Self(qe::var___matrix_dirty) = false;
  // Undefined is what region detection tests for before it computes the inverse again; a kept
  // value would map the pointer through the former placement.
  f.Self(qe::var___matrix_inverse) = CValue();
  f.Self(qe::var___matrix_x) = x;
  f.Self(qe::var___matrix_y) = y;

  // Negated, so that the origin point of the text lands on the draw position.
  CValue ox = CValue(0) - f.Self(qe::var___origin_x).Get();
  CValue oy = CValue(0) - f.Self(qe::var___origin_y).Get();
  const CValue sx = Element_DrawScale(f, model, qe::var___post_xscale);
  const CValue sy = Element_DrawScale(f, model, qe::var___post_yscale);
  const CValue angle = f.Self(qe::var___post_angle).Get();
  // The padding pushes the text off the anchor on the sides it is aligned to.
  if (!Var(model, etr::var___pad_bbox_l).Bool()) ox += f.Self(qe::var___padding_l).Get();
  if (!Var(model, etr::var___pad_bbox_t).Bool()) oy += f.Self(qe::var___padding_t).Get();
  // Left and right padding can both apply: 10 on the left and 4 on the right shift the text by 6.
  if (!Var(model, etr::var___pad_bbox_r).Bool()) ox -= f.Self(qe::var___padding_r).Get();
  if (!Var(model, etr::var___pad_bbox_b).Bool()) oy -= f.Self(qe::var___padding_b).Get();
  const CValue z = f.Self(qe::var___z).Get();
  // With no scale and no rotation, one translation equals the whole product below and saves the
  // multiplications.
  if (sx == 1 && sy == 1 && angle == 0) {
    f.Self(qe::var___matrix) = etr::Build(f, {ox + x, oy + y, z, 0, 0, 0, 1, 1, 1});
  } else {
    // Offset, then scale, then rotation about the anchor, then the position.
    const CValue place = etr::Build(f, {x, y, z, 0, 0, 0, 1, 1, 1});
    const CValue turn = etr::Multiply(f, etr::Build(f, {0, 0, 0, 0, 0, angle, 1, 1, 1}), place);
    const CValue scaled = etr::Multiply(f, etr::Build(f, {0, 0, 0, 0, 0, 0, sx, sy, 1}), turn);
    // The product grows from the last step back to the first, each new matrix going on the left.
    // For x 10, origin 4, scale 2, angle 0 and draw position 100, the result is (10 - 4) * 2 + 100
    // = 112.
    f.Self(qe::var___matrix) = etr::Multiply(f, etr::Build(f, {ox, oy, 0, 0, 0, 0, 1, 1, 1}), scaled);
  }
  f.Return(f.Self(qe::var___matrix).Get());
}

// Divides the adjugate by the determinant and returns a new array of 16; a matrix with a
// determinant near zero is returned as given, after a warning.
QXL_SCRIPT(__quill_matrix_inverse) {
  const CValue m = f.Arg(0);
  double a[16];
  for (int32_t i = 0; i < 16; ++i) a[i] = m[i].Real();
  // The adjugate, entry by entry in the order 0, 4, 8, 12, 1, 5, ...
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  // Each entry is the signed determinant of the 3 by 3 block left after striking out the row and
  // column of its transposed place: entry 4 leaves out row 0 and column 1 of the input. The sign
  // is negative where row plus column is odd.
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Expands along the first row of the input, reusing the first four entries computed above.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The absolute value lets mirrored matrices through: scales -2 and 2 give -4. The limit is not
  // relative to size, so a scale of 0.003 on both axes, giving 0.000009, counts as zero.
  if (std::fabs(det) <= 0.00001) {
    f.Call(qxl_Script___quill_trace, {"Warning! Determinant of the matrix is zero"});
    // Region detection stores this defined value as its inverse, so the warning does not recur
    // until the matrix is rebuilt.
    f.Return(m);
    return;
  }
  const double r = 1 / det;
  CValue result = f.Call(qe::fn_array_create, {16});
  // For scale 2 on x and y and position 100, entry 0 is 2 / 4 = 0.5 and entry 12 is -200 / 4 =
  // -50, so 100 maps back to 0.
  for (int32_t i = 0; i < 16; ++i) result[i] = inv[i] * r;
  f.Return(result);
}
