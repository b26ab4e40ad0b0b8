// Bulk changes of an element: a template (one function or an array of
// them, run with the element as self) and an overwrite of the text, which
// moves the element to the cache entry of its new name.
// Invariant: a template applied only on change is stored as a copy when it
// is an array, so a caller changing its own array is seen as a change;
// after an overwrite to a new name the element is registered live under it
// exactly once, and whoever held that name before is flushed.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_template {

// method(self, function)(): the function runs with the element as self.
void RunOnSelf(const CScriptFrame& f, const CValue& function) {
  f.CallMethod(f.Call(qe::fn_method, {f.SelfValue(), function}));
}

}  // namespace element_template

QXL_SCRIPT(__quill_class_element_template) {
  const CValue& given = f.Arg(0);
  const bool onlyOnChange = f.Arg(1).IsUndefined() || f.Arg(1).Bool();
  const CValue stored = f.Self(qe::var___template).Get();
  if (f.Call(qe::fn_is_array, {given}).Bool()) {
    if (onlyOnChange && f.Call(qe::fn_is_array, {stored}).Bool() &&
        f.Call(qe::fn_array_equals, {stored, given}).Bool()) {
      f.Return(f.SelfValue());
      return;
    }
    const int32_t length = f.Call(qe::fn_array_length, {given}).Int();
    if (onlyOnChange) {
      const CValue copy = f.Call(qe::fn_array_create, {length});
      f.Call(qe::fn_array_copy, {copy, 0, given, 0, length});
      f.Self(qe::var___template) = copy;
    } else {
      f.Self(qe::var___template) = given;
    }
    for (int32_t i = 0; i < length; ++i) element_template::RunOnSelf(f, given[i]);
  } else {
    if (onlyOnChange && !f.Call(qe::fn_is_array, {stored}).Bool() && stored == given) {
      f.Return(f.SelfValue());
      return;
    }
    f.Self(qe::var___template) = given;
    element_template::RunOnSelf(f, given);
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_overwrite) {
  const CValue text = f.Arg(0);
  const CValue uniqueId = f.Arg(1).IsUndefined() ? f.Self(qe::var___unique_id).Get() : f.Arg(1);
  f.Self(qe::var___text) = text;
  f.Self(qe::var___unique_id) = uniqueId;
  const CValue name = Element_CacheName(f, text, uniqueId);
  if (name == f.Self(qe::var___cache_name).Get()) {
    f.Return(f.SelfValue());
    return;
  }
  // Under the old name still: takes the element out of the old entry.
  Element_CallMethod(f, f.SelfValue(), qe::var_flush);
  f.Self(qe::var___flushed) = false;
  f.Self(qe::var___model_cache_name_dirty) = true;
  f.Self(qe::var___cache_name) = name;

  Element_Register(f, name, "\" due to cache name collision (try choosing a different unique ID)");
  f.Return(f.SelfValue());
}
