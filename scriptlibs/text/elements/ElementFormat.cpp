// The element's starting format (font, colour, alignment) and its
// draw-time colours (blend, gradient, flash).
// Invariant: only the starting format is part of the model's key, so only
// its setters raise `__model_cache_name_dirty`, and only when a value
// changes; every stored colour is its value's low 24 bits.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_format {

constexpr int64_t kColourBits = 0xFFFFFF;

// The engine's integer conversion raises for what is no number (undefined included).
CValue Masked(const CValue& colour) { return CValue::Int64(colour.Int64Value() & kColourBits); }

// A colour argument of blend, gradient or flash: a text is looked up in the
// named-colour table the method keeps; a name the table lacks is fatal.
CValue NamedColour(const CScriptFrame& f, const NameBinding& script, const CValue& colour) {
  if (!f.Call(qe::fn_is_string, {colour}).Bool()) return colour;
  const CValue table =
      TextStatic(script, qe::var__colors_struct, [&] { return f.Call(qxl_Script___quill_config_colours); }).Get();
  const CValue found = f.Call(qe::fn_variable_struct_get, {table, colour});
  if (found.IsUndefined()) f.Call(qxl_Script___quill_error, {"Colour name \"", colour, "\" not recognised"});
  return found;
}

// Stores the value when it differs, raising the key's flag with it.
void SetKeyMember(const CScriptFrame& f, const CVariableBinding& member, const CValue& value) {
  if (value == f.Self(member).Get()) return;
  f.Self(qe::var___model_cache_name_dirty) = true;
  f.Self(member) = value;
}

// gradient and flash: both members on every call, undefined included.
void SetColourPair(CScriptFrame& f, const NameBinding& script, const CVariableBinding& colourMember,
                   const CVariableBinding& alphaMember) {
  const CValue colour = NamedColour(f, script, f.Arg(0));
  f.Self(colourMember) = Masked(colour);
  f.Self(alphaMember) = f.Arg(1);
  f.Return(f.SelfValue());
}

}  // namespace element_format

namespace efmt = element_format;

QXL_SCRIPT(__quill_class_element_starting_format) {
  const CValue& font = f.Arg(0);
  const CValue& colour = f.Arg(1);
  if (f.Call(qe::fn_is_string, {font}).Bool()) {
    efmt::SetKeyMember(f, qe::var___starting_font, font);
  } else if (!font.IsUndefined()) {
    f.Call(qxl_Script___quill_error,
           {"Fonts should be specified using their name as a string\nUse <undefined> to not set a new font"});
  }
  if (!colour.IsUndefined()) {
    const CValue processed = f.Call(qxl_Script___quill_process_colour, {colour});
    // Compared before the mask, so a wide colour raises the flag even when
    // its low bits are the current colour.
    if (!processed.IsUndefined() && processed >= 0 && processed != f.Self(qe::var___starting_colour).Get()) {
      f.Self(qe::var___model_cache_name_dirty) = true;
      f.Self(qe::var___starting_colour) = efmt::Masked(processed);
    }
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_align) {
  CValue halign = f.Arg(0);
  const struct {
    const char* text;
    int code;
  } pinned[] = {{"pin_left", 3}, {"pin_centre", 4}, {"pin_center", 4}, {"pin_right", 5}, {"fa_justify", 6}};
  for (const auto& p : pinned) {
    if (halign == CValue(p.text)) {
      halign = p.code;
      break;
    }
  }
  efmt::SetKeyMember(f, qe::var___starting_halign, halign);
  efmt::SetKeyMember(f, qe::var___starting_valign, f.Arg(1));
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_blend) {
  const CValue colour = efmt::NamedColour(f, qxl_id___quill_class_element_blend, f.Arg(0));
  if (!colour.IsUndefined()) f.Self(qe::var___blend_colour) = efmt::Masked(colour);
  if (!f.Arg(1).IsUndefined()) f.Self(qe::var___blend_alpha) = f.Arg(1);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_gradient) {
  efmt::SetColourPair(f, qxl_id___quill_class_element_gradient, qe::var___gradient_colour, qe::var___gradient_alpha);
}

QXL_SCRIPT(__quill_class_element_flash) {
  efmt::SetColourPair(f, qxl_id___quill_class_element_flash, qe::var___flash_colour, qe::var___flash_alpha);
}

QXL_SCRIPT(__quill_class_element_fog) { f.Call(qxl_Script___quill_error, {".fog() has been replaced by .flash()"}); }
