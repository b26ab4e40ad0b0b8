// The element's layout limits: the wrap, fit and guide box, line height and
// spacing, padding, the Bezier curve, the direction hint, command tags, and
// the drawing depth.
// Invariant: a setter writes and raises its flags only when the stored
// value would change (the box setters: unless the box is already exactly
// theirs), flags before members; the depth writes always and raises none.
// Nothing is built here, and only `bezier` looks at its arguments.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_layout {

struct Box {
  CValue apply, width, height, perChar, noPages, maxScale;
};

bool SameBox(const CScriptFrame& f, const Box& b) {
  return f.Self(qe::var___wrap_apply).Get() == b.apply && f.Self(qe::var___wrap_max_width).Get() == b.width &&
         f.Self(qe::var___wrap_max_height).Get() == b.height && f.Self(qe::var___wrap_per_char).Get() == b.perChar &&
         f.Self(qe::var___wrap_no_pages).Get() == b.noPages && f.Self(qe::var___wrap_max_scale).Get() == b.maxScale;
}

void Raise(const CScriptFrame& f, std::initializer_list<const CVariableBinding*> flags) {
  for (const CVariableBinding* flag : flags) f.Self(*flag) = true;
}

void StoreBox(const CScriptFrame& f, const Box& b) {
  f.Self(qe::var___wrap_apply) = b.apply;
  f.Self(qe::var___wrap_max_width) = b.width;
  f.Self(qe::var___wrap_max_height) = b.height;
  f.Self(qe::var___wrap_per_char) = b.perChar;
  f.Self(qe::var___wrap_no_pages) = b.noPages;
  f.Self(qe::var___wrap_max_scale) = b.maxScale;
}

// Lines break only at a finite width of zero or more (undefined is none).
CValue Breaks(const CScriptFrame& f, const CValue& width) {
  return width >= 0 && !f.Call(qe::fn_is_infinity, {width}).Bool();
}

CValue Or(const CValue& value, const CValue& fallback) { return value.IsUndefined() ? fallback : value; }

// Skipped only while the stored box already wraps with the same values, so
// a width that does not break lines is never skipped.
void SetWrappingBox(CScriptFrame& f, const Box& b, bool fit) {
  if (SameBox(f, {true, b.width, b.height, b.perChar, b.noPages, b.maxScale})) {
    f.Return(f.SelfValue());
    return;
  }
  if (fit) {
    Raise(f, {&qe::var___model_cache_name_dirty, &qe::var___matrix_dirty, &qe::var___bbox_dirty,
              &qe::var___scale_to_box_dirty});
  } else {
    Raise(f, {&qe::var___model_cache_name_dirty, &qe::var___bbox_dirty, &qe::var___scale_to_box_dirty});
  }
  StoreBox(f, b);
  f.Return(f.SelfValue());
}

void SetKeyMember(const CScriptFrame& f, const CVariableBinding& member, const CValue& value) {
  if (value == f.Self(member).Get()) return;
  f.Self(qe::var___model_cache_name_dirty) = true;
  f.Self(member) = value;
}

}  // namespace element_layout

namespace elay = element_layout;

QXL_SCRIPT(__quill_class_element_wrap) {
  const CValue width = f.Arg(0);
  elay::SetWrappingBox(f, {elay::Breaks(f, width), width, elay::Or(f.Arg(1), -1), elay::Or(f.Arg(2), false), false, 1},
                       false);
}

QXL_SCRIPT(__quill_class_element_fit_to_box) {
  const CValue width = f.Arg(0);
  elay::SetWrappingBox(
      f, {elay::Breaks(f, width), width, f.Arg(1), elay::Or(f.Arg(2), false), true, elay::Or(f.Arg(3), 1)}, true);
}

QXL_SCRIPT(__quill_class_element_pin_guide_width) {
  const elay::Box box{false, f.Arg(0), -1, false, false, 1};
  if (!elay::SameBox(f, box)) {
    elay::Raise(f, {&qe::var___model_cache_name_dirty, &qe::var___bbox_dirty, &qe::var___scale_to_box_dirty});
    elay::StoreBox(f, box);
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_line_height) {
  elay::SetKeyMember(f, qe::var___line_height_min, f.Arg(0));
  elay::SetKeyMember(f, qe::var___line_height_max, f.Arg(1));
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_line_spacing) {
  elay::SetKeyMember(f, qe::var___line_spacing, f.Arg(0));
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_padding) {
  const CVariableBinding* sides[] = {&qe::var___padding_l, &qe::var___padding_t, &qe::var___padding_r,
                                     &qe::var___padding_b};
  bool differs = false;
  for (int32_t i = 0; i < 4; ++i) differs = differs || f.Arg(i) != f.Self(*sides[i]).Get();
  if (differs) {
    elay::Raise(f, {&qe::var___model_cache_name_dirty, &qe::var___matrix_dirty, &qe::var___bbox_dirty,
                    &qe::var___scale_to_box_dirty});
    for (int32_t i = 0; i < 4; ++i) f.Self(*sides[i]) = f.Arg(i);
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_bezier) {
  CValue curve;
  if (f.argc == 0) {
    curve = f.Call(qe::fn_array_create, {6, 0});
  } else if (f.argc == 8) {
    CValue p[8];
    bool numeric = true;
    for (int32_t i = 0; i < 8; ++i) {
      p[i] = f.Arg(i);
      numeric = numeric && f.Call(qe::fn_is_numeric, {p[i]}).Bool();
    }
    if (!numeric) {
      f.Call(qxl_Script___quill_trace, {"Warning! One or more Bezier parameters were not numeric (", p[0], ", ", p[1],
                                        ", ", p[2], ", ", p[3], ", ", p[4], ", ", p[5], ", ", p[6], ", ", p[7], ")"});
      for (CValue& v : p) v = 0;
    }
    // Offsets from the first point: a shifted curve is the same curve.
    curve = ArrayOf(f, {p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[6] - p[0], p[7] - p[1]});
  } else {
    f.Call(qxl_Script___quill_error, {"Wrong number of arguments (", CValue(f.argc), ") provided\nExpecting 0 or 8"});
    return;
  }
  if (!f.Call(qe::fn_array_equals, {curve, f.Self(qe::var___bezier_array)}).Bool()) {
    f.Self(qe::var___model_cache_name_dirty) = true;
    f.Self(qe::var___bezier_array) = curve;
    f.Self(qe::var___bezier_using) = true;
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_right_to_left) {
  const CValue& state = f.Arg(0);
  const CValue hint = state.IsUndefined() ? CValue() : CValue::Int64(state.Bool() ? 6 : 4);
  elay::SetKeyMember(f, qe::var___bidi_hint, hint);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_ignore_command_tags) {
  elay::SetKeyMember(f, qe::var___ignore_command_tags, f.Arg(0));
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_z) {
  f.Self(qe::var___z) = f.Arg(0);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_get_z) { f.Return(f.Self(qe::var___z).Get()); }
