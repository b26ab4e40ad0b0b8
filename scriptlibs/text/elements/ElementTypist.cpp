// The element's reveal outside a typist's draw: a typist's update run ahead
// of drawing, a fixed reveal position that needs no typist, and the old
// typewriter methods, which only send the caller to the typist.
// Invariant: `__tw_reveal` and entry 0 of the element's own window array
// change together, and only when the position differs (beyond the
// engine's epsilon); the retired methods raise before touching anything.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"

namespace element_typist {

QXL_VAR(__tick);
QXL_BUILTIN(array_set);

void RaiseRetired(const CScriptFrame& f) {
  f.Call(qxl_Script___quill_error, {".typewriter_*() methods have been deprecated\n"
                                    "It is recommend you move to the new \"typist\" system\n"
                                    "Please visit scriptlibs/text/README.md\n"
                                    " \n"
                                    "(Set QUILL_WARNING_LEGACY_TYPEWRITER to <false> to turn off this warning)"});
}

}  // namespace element_typist

namespace ety = element_typist;

QXL_SCRIPT(__quill_class_element_pre_update_typist) {
  const CValue scope = f.OtherValue();
  const CValue& typist = f.Arg(0);
  // The element is the typist's other, as when draw updates it.
  if (f.Call(qe::fn_is_struct, {typist}).Bool()) Element_CallMethod(f, typist, ety::var___tick, {f.SelfValue(), scope});
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_reveal) {
  const CValue& position = f.Arg(0);
  if (position != f.Self(qe::var___tw_reveal).Get()) {
    f.Self(qe::var___tw_reveal) = position;
    // array_set writes the element's own array, never a copy of it.
    f.Call(ety::fn_array_set, {f.Self(qe::var___tw_reveal_window_array), 0, position});
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_get_reveal) { f.Return(f.Self(qe::var___tw_reveal).Get()); }

#define QUILL_RETIRED_TYPEWRITER(method) \
  QXL_SCRIPT(__quill_class_element_##method) { ety::RaiseRetired(f); }
QUILL_RETIRED_TYPEWRITER(typewriter_off)
QUILL_RETIRED_TYPEWRITER(typewriter_reset)
QUILL_RETIRED_TYPEWRITER(typewriter_in)
QUILL_RETIRED_TYPEWRITER(typewriter_out)
QUILL_RETIRED_TYPEWRITER(typewriter_skip)
QUILL_RETIRED_TYPEWRITER(typewriter_sound)
QUILL_RETIRED_TYPEWRITER(typewriter_sound_per_char)
QUILL_RETIRED_TYPEWRITER(typewriter_function)
QUILL_RETIRED_TYPEWRITER(typewriter_pause)
QUILL_RETIRED_TYPEWRITER(typewriter_unpause)
QUILL_RETIRED_TYPEWRITER(typewriter_ease)
QUILL_RETIRED_TYPEWRITER(get_typewriter_state)
QUILL_RETIRED_TYPEWRITER(get_typewriter_paused)
QUILL_RETIRED_TYPEWRITER(get_typewriter_pos)
#undef QUILL_RETIRED_TYPEWRITER
