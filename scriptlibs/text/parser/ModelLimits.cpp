// Generator step 1: the element's layout settings as the plain numbers the
// later steps read (the room inside the padding, the bounds of a line's
// height, the line spacing split in two, and the arc lengths of a Bezier
// path).
// Invariant: every member it writes is a number (infinity for "none"), and
// the length table exists exactly when the element sets a curve; a spacing
// it cannot read ends the build before anything is written.
#include <cmath>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_limits {

QXL_VAR(_generator_state);
QXL_VAR(__wrap_max_width);
QXL_VAR(__wrap_max_height);
QXL_VAR(__padding_l);
QXL_VAR(__padding_r);
QXL_VAR(__padding_t);
QXL_VAR(__padding_b);
QXL_VAR(__bezier_array);
QXL_VAR(__line_spacing);
QXL_VAR(message);
QXL_VAR(__quill_gen_1_model_limits_and_bezier_curves);
QXL_BUILTIN(string_copy);
QXL_BUILTIN(array_create);

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Samples along the curve, its start included.
constexpr int32_t kBezierSamples = 20;

}  // namespace quill_limits

QXL_SCRIPT(__quill_gen_1_model_limits_and_bezier_curves) {
  const CValue state =
      TextStatic(qxl_id___quill_gen_1_model_limits_and_bezier_curves, quill_limits::var__generator_state, [&] {
        return f.Call(qxl_Script___quill_get_generator_state);
      }).Get();
  const CValue element = Var(state, var___element).Get();

  // The room left is the maximum minus both paddings: 200 with 10 on each side gives 180. A
  // negative result, such as a maximum of -1 with no padding, stands for no limit and becomes
  // infinity; the height below follows the same rule.
  CValue width =
      Var(element, quill_limits::var___wrap_max_width).Get() -
      (Var(element, quill_limits::var___padding_l).Get() + Var(element, quill_limits::var___padding_r).Get());
  if (width < 0) width = quill_limits::kInfinity;
  CValue height =
      Var(element, quill_limits::var___wrap_max_height).Get() -
      (Var(element, quill_limits::var___padding_t).Get() + Var(element, quill_limits::var___padding_b).Get());
  if (height < 0) height = quill_limits::kInfinity;

  const CValue bezier = Var(element, quill_limits::var___bezier_array).Get();
  const CValue x1 = bezier[0], y1 = bezier[1], x2 = bezier[2], y2 = bezier[3], x3 = bezier[4], y3 = bezier[5];
  // The array holds two control points and the end point as x, y pairs. A first control point
  // equal to the end point, as in an array of zeros, counts as no curve: the width stays as
  // computed and no length table is stored.
  if (x1 != x3 || y1 != y3) {
    const double ax = x1.Real(), ay = y1.Real(), bx = x2.Real(), by = y2.Real(), cx = x3.Real(), cy = y3.Real();
    // Entry 0 keeps its 0, the arc length at the curve's start; the loop fills entries 1 to 19.
    CValue lengths = f.Call(quill_limits::fn_array_create, {quill_limits::kBezierSamples, 0});
    // Twenty samples make 19 steps, so t runs from 1/19 to about 1. The last point begins at 0, 0
    // because the curve starts at the origin.
    double px = 0, py = 0, length = 0, t = 1.0 / 19;
    for (int32_t index = 1; index < quill_limits::kBezierSamples; ++index) {
      const double u = 1 - t;
      const double lastX = px, lastY = py;
      // This is the cubic Bezier formula without its u * u * u term, which vanishes for a start
      // point at the origin. At t = 1 it yields the end point.
      px = 3 * u * u * t * ax + 3 * u * t * t * bx + t * t * t * cx;
      py = 3 * u * u * t * ay + 3 * u * t * t * by + t * t * t * cy;
      // The straight distances between neighbouring samples are summed, so each entry approximates
      // the arc length up to its sample, and a bent curve comes out slightly short.
      length += std::sqrt((px - lastX) * (px - lastX) + (py - lastY) * (py - lastY));
      lengths[index] = length;
      // Added, not recomputed, as the table's readers expect.
      t += 1.0 / 19;
    }
    // The warning is for a finite maximum width that the curve overrides; an infinite one is
    // replaced silently.
    if (width >= 0 && width != quill_limits::kInfinity) {
      f.Call(qxl_Script___quill_trace,
             {CValue("Warning! Maximum width (") + f.Call(fn_string, {width}) +
              CValue(") has been replaced with Bezier curve length (") + f.Call(fn_string, {length}) +
              CValue("). Use -1 as the maximum width to turn off this warning")});
    }
    width = length;
    Var(state, var___bezier_lengths_array) = lengths;
  }

  // A negative minimum means unset and becomes 1, while an explicit 0 is kept.
  CValue lineMin = Var(element, var___line_height_min).Get();
  if (lineMin < 0) lineMin = 1;
  CValue lineMax = Var(element, var___line_height_max).Get();
  if (lineMax < 0) lineMax = quill_limits::kInfinity;

  const CValue spacing = Var(element, quill_limits::var___line_spacing).Get();
  // A plain number is an amount to add: 30 gives add 30 and multiply 0. A percentage swaps the
  // roles: "150%" gives add 0 and multiply 1.5.
  CValue add = spacing;
  CValue multiply = 0;
  if (f.Call(fn_is_string, {spacing}).Bool()) {
    const CValue length = f.Call(fn_string_length, {spacing});
    bool read = false;
    // String positions count from 1, so the position equal to the length is the last character.
    // For "150%" the copy below takes 3 characters, "150".
    if (f.Call(fn_string_char_at, {spacing, length}) == CValue("%")) {
      CTryBlock t;
      try {
        multiply = f.Call(fn_real, {f.Call(quill_limits::fn_string_copy, {spacing, 1, length - 1})}) / 100;
        add = 0;
        // Set last, so a conversion that throws leaves it false and the build goes on to the error
        // below.
        read = true;
      } catch (ZqrQXLException& e) {
        const CValue caught = t.Caught(e);
        // A script can throw a struct or a plain value; a struct is traced by its message,
        // anything else as it is.
        const CValue text = caught.Obj() != nullptr ? Var(caught, quill_limits::var_message).Get() : caught;
        f.Call(qxl_Script___quill_trace, {text});
      }
    }
    // Text without a percent sign lands here too, so the string "30" is refused although the
    // number 30 is accepted.
    if (!read) {
      f.Call(qxl_Script___quill_error, {"Could not parse line spacing \"", spacing,
                                        "\"\nLine spacing must be number or percentage strings e.g. \"200%\""});
      return;
    }
  }

  // These six members are stored after the spacing has been accepted, so the error return above
  // leaves them untouched.
  Var(state, var___model_max_width) = width;
  Var(state, var___model_max_height) = height;
  Var(state, var___line_height_min) = lineMin;
  Var(state, var___line_height_max) = lineMax;
  Var(state, var___line_spacing_add) = add;
  Var(state, var___line_spacing_multiply) = multiply;
}

QXL_GLOBAL_SCRIPT(__quill_gen_1_model_limits_and_bezier_curves) {
  Global(quill_limits::var___quill_gen_1_model_limits_and_bezier_curves) =
      CValue::Method(&qxl_Script___quill_gen_1_model_limits_and_bezier_curves, nullptr);
}
