// The element's boxes: the bounding-box matrix with the oriented and the
// axis-aligned box of the current page (relative to the draw position),
// the queries that add the position, the revealed box, and the debug
// outline of the wrap limits.
// Invariant: the box members are rebuilt only while `__bbox_dirty` is set
// (the draw position never enters them); a query always updates first, so
// it reads the current settings, model and page.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_bounds {

QXL_VAR(__fit_scale);
QXL_VAR(__get_bbox);
QXL_VAR(__get_bbox_revealed);
QXL_VAR(__window_array);
QXL_VAR(__window_index);
QXL_VAR(left);
QXL_VAR(top);
QXL_VAR(right);
QXL_VAR(bottom);
QXL_BUILTIN(matrix_build);
QXL_BUILTIN(matrix_multiply);
QXL_BUILTIN(matrix_transform_vertex);
QXL_BUILTIN(min);
QXL_BUILTIN(max);
QXL_BUILTIN(draw_get_colour);
QXL_BUILTIN(draw_set_colour);
QXL_BUILTIN(draw_rectangle);

// Only the lowest byte is set, which is where this colour format keeps red.
constexpr int kRed = 255;

// Index k means the same corner in both arrays. Keeping the axes apart lets one whole axis go to
// Smallest or Largest.
struct Corners {
  CValue x[4], y[4];
};

// The box's corners in the order (l, t), (r, t), (l, b), (r, b), through the matrix.
Corners Transformed(const CScriptFrame& f, const CValue& matrix, const CValue& l, const CValue& t, const CValue& r,
                    const CValue& b) {
  // The pointer tables spell out the corner order: k = 1 takes r and t, k = 2 takes l and b. The
  // stored corner members and the returned structs rely on this numbering.
  Corners c;
  const CValue* xs[4] = {&l, &r, &l, &r};
  const CValue* ys[4] = {&t, &t, &b, &b};
  for (int32_t k = 0; k < 4; ++k) {
    // The box is flat, so z goes in as 0 and only the first two entries of the result are kept.
    const CValue v = f.Call(fn_matrix_transform_vertex, {matrix, *xs[k], *ys[k], 0});
    c.x[k] = v[0];
    c.y[k] = v[1];
  }
  return c;
}

// After a rotation or a negative scale any of the four corners can be the extreme one, so all four
// are compared instead of trusting l to be the left edge.
CValue Smallest(const CScriptFrame& f, const CValue (&v)[4]) { return f.Call(fn_min, {v[0], v[1], v[2], v[3]}); }
CValue Largest(const CScriptFrame& f, const CValue (&v)[4]) { return f.Call(fn_max, {v[0], v[1], v[2], v[3]}); }

// A pure translation that brings the origin to (0, 0): an origin of (10, 4) gives a shift of (-10,
// -4). It has to come before scale and rotation, so that both turn around the origin.
CValue OriginOffset(const CScriptFrame& f) {
  return f.Call(fn_matrix_build, {CValue(0) - f.Self(qe::var___origin_x).Get(),
                                  CValue(0) - f.Self(qe::var___origin_y).Get(), 0, 0, 0, 0, 1, 1, 1});
}

// Alternates x and y, so corner k sits at 2k and 2k + 1; corner 2 uses entries 4 and 5.
const CVariableBinding* const kObb[8] = {&qe::var___bbox_obb_x0, &qe::var___bbox_obb_y0, &qe::var___bbox_obb_x1,
                                         &qe::var___bbox_obb_y1, &qe::var___bbox_obb_x2, &qe::var___bbox_obb_y2,
                                         &qe::var___bbox_obb_x3, &qe::var___bbox_obb_y3};

// Lets a query be called without a position: undefined counts as 0 and the answer is then relative
// to the anchor. Other values pass through unchanged.
CValue OrZero(const CValue& v) { return v.IsUndefined() ? CValue(0) : v; }

void UpdateBox(const CScriptFrame& f) { Element_CallMethod(f, f.SelfValue(), qe::var___update_bbox_matrix); }

// x + member, after the update.
void ReturnOffset(CScriptFrame& f, const CVariableBinding& member) {
  // With a stored left edge of -5 and an argument of 100 the result is 95. The member is read only
  // after the update, as its old value may belong to earlier settings.
  const CValue at = OrZero(f.Arg(0));
  UpdateBox(f);
  f.Return(f.Self(member).Get() + at);
}

}  // namespace element_bounds

namespace ebox = element_bounds;

QXL_SCRIPT(__quill_class_element___update_bbox_matrix) {
  // Runs on every call, ahead of the flag test, so that if it raises the flag the same call
  // already rebuilds the box.
  Element_CallMethod(f, f.SelfValue(), qe::var___update_scale_to_box_scale);
  if (!f.Self(qe::var___bbox_dirty).Bool()) return;
  // Cleared before the model is fetched: if the fetch raises it again, the flag survives and the
  // next query rebuilds. The early return below also leaves it cleared, so the collapsed box stays
  // until the flag is raised again.
  f.Self(qe::var___bbox_dirty) = false;
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  if (!f.Call(qe::fn_is_struct, {model}).Bool()) {
    // No model: the box collapses to the anchor; the sizes keep their values.
    f.Self(qe::var___bbox_matrix) = ebox::OriginOffset(f);
    for (const CVariableBinding* edge :
         {&qe::var___bbox_aabb_left, &qe::var___bbox_aabb_top, &qe::var___bbox_aabb_right, &qe::var___bbox_aabb_bottom})
      f.Self(*edge) = 0;
    for (const CVariableBinding* corner : ebox::kObb) f.Self(*corner) = 0;
    return;
  }
  // The short path below depends on these results of Element_DrawScale, not on the bare post
  // scales.
  const CValue sx = Element_DrawScale(f, model, qe::var___post_xscale);
  const CValue sy = Element_DrawScale(f, model, qe::var___post_yscale);
  const CValue angle = f.Self(qe::var___post_angle).Get();
  // The model measures the current page with the paddings. These edges know nothing yet of origin,
  // scale or rotation, which are applied below.
  const CValue box =
      Element_CallMethod(f, model, ebox::var___get_bbox,
                         {f.Self(qe::var___page), f.Self(qe::var___padding_l), f.Self(qe::var___padding_t),
                          f.Self(qe::var___padding_r), f.Self(qe::var___padding_b)});
  const CValue l = Var(box, ebox::var_left).Get(), t = Var(box, ebox::var_top).Get();
  const CValue r = Var(box, ebox::var_right).Get(), b = Var(box, ebox::var_bottom).Get();
  // Edges are inclusive, hence the 1: l = 0 and r = 99 give 100. Taken before the transform, so
  // the raw sizes ignore scale and rotation.
  f.Self(qe::var___bbox_raw_width) = 1 + r - l;
  f.Self(qe::var___bbox_raw_height) = 1 + b - t;
  ebox::Corners c;
  // Without scale or rotation the matrix is only the origin shift, so plain subtraction replaces
  // the matrix calls. With an origin x of 10, edges 0 and 99 become -10 and 89, and the width
  // stays 100.
  if (sx == 1 && sy == 1 && angle == 0) {
    f.Self(qe::var___bbox_matrix) = ebox::OriginOffset(f);
    const CValue ox = f.Self(qe::var___origin_x).Get(), oy = f.Self(qe::var___origin_y).Get();
    const CValue left = CValue(0) - ox + l, top = CValue(0) - oy + t;
    const CValue right = CValue(0) - ox + r, bottom = CValue(0) - oy + b;
    // Same corner order as Transformed, so the shared loop below can store the result of either
    // branch.
    c = {{left, right, left, right}, {top, top, bottom, bottom}};
    f.Self(qe::var___bbox_aabb_left) = left;
    f.Self(qe::var___bbox_aabb_top) = top;
    f.Self(qe::var___bbox_aabb_right) = right;
    f.Self(qe::var___bbox_aabb_bottom) = bottom;
  } else {
    // Offset, then scale, then rotation: the element matrix less the position.
    const CValue matrix =
        f.Call(ebox::fn_matrix_multiply,
               {ebox::OriginOffset(f),
                f.Call(ebox::fn_matrix_multiply, {f.Call(ebox::fn_matrix_build, {0, 0, 0, 0, 0, 0, sx, sy, 1}),
                                                  f.Call(ebox::fn_matrix_build, {0, 0, 0, 0, 0, angle, 1, 1, 1})})});
    // Stored as well as used here, because get_bbox_revealed puts its own, smaller box through the
    // same matrix.
    f.Self(qe::var___bbox_matrix) = matrix;
    c = ebox::Transformed(f, matrix, l, t, r, b);
    // The upright box around the turned one. A box of 100 by 20 turned by 90 degrees spans 99
    // vertically and 19 horizontally, so its sizes below come out as 20 wide and 100 high, apart
    // from rounding.
    f.Self(qe::var___bbox_aabb_left) = ebox::Smallest(f, c.x);
    f.Self(qe::var___bbox_aabb_top) = ebox::Smallest(f, c.y);
    f.Self(qe::var___bbox_aabb_right) = ebox::Largest(f, c.x);
    f.Self(qe::var___bbox_aabb_bottom) = ebox::Largest(f, c.y);
  }
  for (int32_t k = 0; k < 4; ++k) {
    f.Self(*ebox::kObb[2 * k]) = c.x[k];
    f.Self(*ebox::kObb[2 * k + 1]) = c.y[k];
  }
  // The inclusive 1 is added after scaling: edges 0 and 99 at scale 2 become 0 and 198, which
  // gives 199.
  f.Self(qe::var___bbox_aabb_width) =
      1 + f.Self(qe::var___bbox_aabb_right).Get() - f.Self(qe::var___bbox_aabb_left).Get();
  f.Self(qe::var___bbox_aabb_height) =
      1 + f.Self(qe::var___bbox_aabb_bottom).Get() - f.Self(qe::var___bbox_aabb_top).Get();
}

// Each of these four takes a single coordinate as its first argument: x for left and right, y for
// top and bottom.
QXL_SCRIPT(__quill_class_element_get_left) { ebox::ReturnOffset(f, qe::var___bbox_aabb_left); }
QXL_SCRIPT(__quill_class_element_get_top) { ebox::ReturnOffset(f, qe::var___bbox_aabb_top); }
QXL_SCRIPT(__quill_class_element_get_right) { ebox::ReturnOffset(f, qe::var___bbox_aabb_right); }
QXL_SCRIPT(__quill_class_element_get_bottom) { ebox::ReturnOffset(f, qe::var___bbox_aabb_bottom); }

// Returns the unscaled, unrotated width, whereas the "width" entry of get_bbox is that of the
// axis-aligned box. The two differ once the element is scaled or turned.
QXL_SCRIPT(__quill_class_element_get_width) {
  ebox::UpdateBox(f);
  f.Return(f.Self(qe::var___bbox_raw_width).Get());
}

QXL_SCRIPT(__quill_class_element_get_height) {
  ebox::UpdateBox(f);
  f.Return(f.Self(qe::var___bbox_raw_height).Get());
}

QXL_SCRIPT(__quill_class_element_get_bbox) {
  const CValue x = ebox::OrZero(f.Arg(0));
  const CValue y = ebox::OrZero(f.Arg(1));
  ebox::UpdateBox(f);
  // Reads the member when called, so it must be used only after the update above. Sizes do not
  // depend on the position and are stored without it.
  const auto at = [&](const CVariableBinding& member, const CValue& offset) { return offset + f.Self(member).Get(); };
  // clang-format off
  f.Return(StructOf(f, {
      "x", x,
      "y", y,
      "left", at(qe::var___bbox_aabb_left, x),
      "top", at(qe::var___bbox_aabb_top, y),
      "right", at(qe::var___bbox_aabb_right, x),
      "bottom", at(qe::var___bbox_aabb_bottom, y),
      "width", f.Self(qe::var___bbox_aabb_width),
      "height", f.Self(qe::var___bbox_aabb_height),
      "x0", at(qe::var___bbox_obb_x0, x),
      "y0", at(qe::var___bbox_obb_y0, y),
      "x1", at(qe::var___bbox_obb_x1, x),
      "y1", at(qe::var___bbox_obb_y1, y),
      "x2", at(qe::var___bbox_obb_x2, x),
      "y2", at(qe::var___bbox_obb_y2, y),
      "x3", at(qe::var___bbox_obb_x3, x),
      "y3", at(qe::var___bbox_obb_y3, y),
  }));
  // clang-format on
}

QXL_SCRIPT(__quill_class_element_get_bbox_revealed) {
  // Passed on as given. Only the get_bbox route turns an undefined position into 0; the later
  // routes calculate with x and y directly, so callers there must supply both.
  const CValue& x = f.Arg(0);
  const CValue& y = f.Arg(1);
  const CValue& typist = f.Arg(2);
  const CValue reveal = f.Self(qe::var___tw_reveal).Get();
  // With neither a typist nor a reveal value nothing is hidden, so the full box is the answer.
  if (typist.IsUndefined() && reveal.IsUndefined()) {
    f.Return(Element_CallMethod(f, f.SelfValue(), qe::var_get_bbox, {x, y}));
    return;
  }
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  // Shared by the three exits below, which must pass final edges and corners with the position
  // already included.
  const auto result = [&](const CValue& l, const CValue& t, const CValue& r, const CValue& b, const ebox::Corners& c) {
    // clang-format off
    f.Return(StructOf(f, {
        "left", l, "top", t, "right", r, "bottom", b,
        "width", 1 + r - l, "height", 1 + b - t,
        "x0", c.x[0], "y0", c.y[0], "x1", c.x[1], "y1", c.y[1],
        "x2", c.x[2], "y2", c.y[2], "x3", c.x[3], "y3", c.y[3],
    }));
    // clang-format on
  };
  if (!f.Call(qe::fn_is_struct, {model}).Bool()) {
    // All edges fall on the draw position, and the inclusive rule makes both sizes 1.
    result(x, y, x, y, {{x, x, x, x}, {y, y, y, y}});
    return;
  }
  // A typist takes precedence over the element's own reveal value when both are present; its limit
  // is the window array's entry at its current window index.
  const CValue end =
      typist.IsUndefined()
          ? reveal
          : Var(typist, ebox::var___window_array).Get()[Var(typist, ebox::var___window_index).Get().Int()];
  // In this configuration the model refuses here with the library's error.
  const CValue box =
      Element_CallMethod(f, model, ebox::var___get_bbox_revealed,
                         {f.Self(qe::var___page), 0, end, f.Self(qe::var___padding_l), f.Self(qe::var___padding_t),
                          f.Self(qe::var___padding_r), f.Self(qe::var___padding_b)});
  // Needed before the stored matrix is read below, which could otherwise describe an older origin,
  // scale or angle.
  ebox::UpdateBox(f);
  const CValue l = Var(box, ebox::var_left).Get(), t = Var(box, ebox::var_top).Get();
  const CValue r = Var(box, ebox::var_right).Get(), b = Var(box, ebox::var_bottom).Get();
  const CValue xscale = Element_DrawScale(f, model, qe::var___post_xscale);
  const CValue yscale = Element_DrawScale(f, model, qe::var___post_yscale);
  // The short path of the box update with the position added: x = 100, an origin x of 10 and l = 0
  // give a left edge of 90.
  if (xscale == 1 && yscale == 1 && f.Self(qe::var___post_angle).Get() == 0) {
    const CValue ox = f.Self(qe::var___origin_x).Get(), oy = f.Self(qe::var___origin_y).Get();
    const CValue left = x - ox + l, top = y - oy + t, right = x - ox + r, bottom = y - oy + b;
    result(left, top, right, bottom, {{left, right, left, right}, {top, top, bottom, bottom}});
    return;
  }
  ebox::Corners c = ebox::Transformed(f, f.Self(qe::var___bbox_matrix).Get(), l, t, r, b);
  // The stored matrix leaves out the draw position, so it is added to each corner before the
  // extremes are taken.
  for (int32_t k = 0; k < 4; ++k) {
    c.x[k] = x + c.x[k];
    c.y[k] = y + c.y[k];
  }
  result(ebox::Smallest(f, c.x), ebox::Smallest(f, c.y), ebox::Largest(f, c.x), ebox::Largest(f, c.y), c);
}

QXL_SCRIPT(__quill_class_element_debug_draw_bbox) {
  // Restored at the end, so the red does not carry over into the caller's later drawing.
  const CValue saved = f.Call(ebox::fn_draw_get_colour);
  f.Call(ebox::fn_draw_set_colour, {ebox::kRed});
  const CValue width = f.Self(qe::var___wrap_max_width).Get();
  const CValue height = f.Self(qe::var___wrap_max_height).Get();
  CValue x = f.Arg(0), y = f.Arg(1);
  const CValue halign = f.Self(qe::var___starting_halign).Get();
  const CValue valign = f.Self(qe::var___starting_valign).Get();
  // Pinned and justified lines start at the draw position, as left ones do.
  if (halign == 1) {
    x = x - width / 2.0;
  } else if (halign == 2) {
    x = x - width;
  }
  // The same shift vertically: half the height for middle alignment, the full height for bottom.
  if (valign == 1) {
    y = y - height / 2.0;
  } else if (valign == 2) {
    y = y - height;
  }
  f.Call(ebox::fn_draw_rectangle, {x, y, x + width, y + height, true});
  // A second outline one pixel further in makes the frame two pixels thick.
  f.Call(ebox::fn_draw_rectangle, {x + 1, y + 1, x + width - 1, y + height - 1, true});
  f.Call(ebox::fn_draw_set_colour, {saved});
  f.Return(f.SelfValue());
}
