// The library's entry: `quill` hands out the text element of a text and a
// unique id, the cached one while it lives and is not flushed, else a new
// one; and the two retired typewriter functions, which only say where
// their work went.
// Invariant: `quill` never builds, lays out or refreshes anything; it
// makes an element only when no live, unflushed element holds the key, so
// a cached element comes back with every setting callers chained onto it.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistScripts.h"

QXL_SCRIPT(quill) {
  const CValue dict = TextStatic(qxl_id_quill, qe::var__ecache_dict, [&] {
                        return Var(f.Call(qxl_Script___quill_get_cache_state), qe::var___ecache_dict).Get();
                      }).Get();
  const CValue& text = f.Arg(0);
  const CValue& uniqueId = f.Arg(1);
  if (f.Call(qe::fn_is_struct, {text}).Bool() && f.Call(qe::fn_instanceof, {text}) == CValue("__quill_class_element")) {
    f.Call(qxl_Script___quill_error, {"quill() should not be used to access/draw text elements\n"
                                      "Please instead call the .draw() method on a text element e.g. "
                                      "quill(\"text\").draw(x, y);"});
    return;
  }
  const CValue asText = f.Call(qe::fn_string, {text});
  const CValue weak = f.Call(qe::fn_variable_struct_get, {dict, Element_CacheName(f, asText, uniqueId)});
  if (!weak.IsUndefined() && f.Call(qe::fn_weak_ref_alive, {weak}).Bool()) {
    CValue element = Var(weak, qe::var_ref).Get();
    if (!Var(element, qe::var___flushed).Bool()) {
      f.Return(element);
      return;
    }
  }
  f.Return(f.New(qxl_id___quill_class_element, {asText, uniqueId}));
}

QXL_SCRIPT(quill_typewriter_add_character_delay) {
  f.Call(qxl_Script___quill_error,
         {"quill_typewriter_add_character_delay() has been moved to a typist method\n"
          "Please use <typist>.character_delay_add() instead\n"
          "Additioanlly, QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay"});
}

QXL_SCRIPT(quill_typewriter_add_event) {
  f.Call(qxl_Script___quill_error, {"quill_typewriter_add_event() has been replaced by quill_typists_add_event()"});
}

QXL_GLOBAL_SCRIPT(quill) {
  Global(qe::var_quill) = CValue::Method(&qxl_Script_quill, nullptr);
  Global(qe::var_quill_typewriter_add_character_delay) =
      CValue::Method(&qxl_Script_quill_typewriter_add_character_delay, nullptr);
  Global(qe::var_quill_typewriter_add_event) = CValue::Method(&qxl_Script_quill_typewriter_add_event, nullptr);
}
