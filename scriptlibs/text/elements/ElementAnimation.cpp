// The element's animation settings, the one animation-properties array all
// text shares, and the per-element effect methods that moved to global
// functions, which now only say where they went.
// Invariant: the properties array is made once, by its getter's first call,
// and never replaced: its holders change and read it in place; only the
// randomisation setting is part of the model's key, so only it raises the
// key's flag, and only when it changes.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_animation {

QXL_VAR(_array);
QXL_VAR(__has_animation);
QXL_VAR(__quill_get_anim_properties);

constexpr int32_t kPropertyCount = 21;

void Replaced(const CScriptFrame& f, const char* method, const char* replacement) {
  f.Call(qxl_Script___quill_error, {".", method, "() has been replaced by ", replacement, "()"});
}

}  // namespace element_animation

namespace ean = element_animation;

QXL_SCRIPT(__quill_get_anim_properties) {
  // Every entry stays undefined until the first reset writes the defaults.
  f.Return(TextStatic(qxl_id___quill_get_anim_properties, ean::var__array, [&] {
             return f.Call(qe::fn_array_create, {ean::kPropertyCount, CValue()});
           }).Get());
}

QXL_GLOBAL_SCRIPT(__quill_get_anim_properties) {
  Global(ean::var___quill_get_anim_properties) = CValue::Method(&qxl_Script___quill_get_anim_properties, nullptr);
}

QXL_SCRIPT(__quill_class_element_animation_speed) {
  f.Self(qe::var___animation_speed) = f.Arg(0);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_get_animation_speed) { f.Return(f.Self(qe::var___animation_speed).Get()); }

QXL_SCRIPT(__quill_class_element_is_animated) {
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  if (!f.Call(qe::fn_is_struct, {model}).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(Var(model, ean::var___has_animation).Get());
}

QXL_SCRIPT(__quill_class_element_randomize_animation) {
  if (f.Arg(0) != f.Self(qe::var___randomize_animation).Get()) {
    f.Self(qe::var___model_cache_name_dirty) = true;
    f.Self(qe::var___randomize_animation) = f.Arg(0);
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_animation_tick_speed) {
  f.Call(qxl_Script___quill_error, {".animation_tick_speed() has been replaced by .animation_speed()"});
}

QXL_SCRIPT(__quill_class_element_animation_sync) {
  f.Call(qxl_Script___quill_error,
         {".animation_sync() has been removed\nPlease get in touch if this feature is essential for your project"});
}

QXL_SCRIPT(__quill_class_element_animation_wave) { ean::Replaced(f, "animation_wave", "quill_anim_wave"); }
QXL_SCRIPT(__quill_class_element_animation_shake) { ean::Replaced(f, "animation_shake", "quill_anim_shake"); }
QXL_SCRIPT(__quill_class_element_animation_rainbow) { ean::Replaced(f, "animation_rainbow", "quill_anim_rainbow"); }
QXL_SCRIPT(__quill_class_element_animation_wobble) { ean::Replaced(f, "animation_wobble", "quill_anim_wobble"); }
QXL_SCRIPT(__quill_class_element_animation_pulse) { ean::Replaced(f, "animation_pulse", "quill_anim_pulse"); }
QXL_SCRIPT(__quill_class_element_animation_wheel) { ean::Replaced(f, "animation_wheel", "quill_anim_wheel"); }
QXL_SCRIPT(__quill_class_element_animation_cycle) { ean::Replaced(f, "animation_cycle", "quill_anim_cycle"); }
QXL_SCRIPT(__quill_class_element_animation_jitter) { ean::Replaced(f, "animation_jitter", "quill_anim_jitter"); }
QXL_SCRIPT(__quill_class_element_animation_blink) { ean::Replaced(f, "animation_blink", "quill_anim_blink"); }
