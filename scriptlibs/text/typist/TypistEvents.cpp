// User typist events and external sound aliases. An event name ties a tag
// of the markup to a function the typist calls when it reaches the tag; an
// alias gives a sound asset a name that typists and sound tags use.
// Invariant: an alias is never overwritten (it must be removed first), and
// it is stored only for a sound that exists; events follow the shared
// named-function rules, with macros as the other table.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistServices.h"

namespace typist_events {

QXL_VAR(quill_typists_add_event);
QXL_VAR(quill_external_sound_add);
QXL_VAR(quill_external_sound_remove);
QXL_VAR(quill_external_sound_exists);
QXL_BUILTIN(ds_map_exists);
QXL_BUILTIN(ds_map_set);
QXL_BUILTIN(ds_map_delete);
QXL_BUILTIN(audio_exists);

}  // namespace typist_events

namespace tev = typist_events;

QXL_SCRIPT(quill_typists_add_event) {
  static const QuillNamedFunctionKind kEvent = {"Event", &qxl_Script___quill_get_typewriter_events_map,
                                                &qxl_Script___quill_get_macros_map, "a macro"};
  Quill_AddNamedFunction(f, kEvent, f.Arg(0), f.Arg(1));
}

QXL_SCRIPT(quill_external_sound_add) {
  const CValue& sound = f.Arg(0);
  const CValue& alias = f.Arg(1);
  const CValue map = f.Call(qxl_Script___quill_get_external_sound_map);
  if (f.Call(tev::fn_ds_map_exists, {map, alias}).Bool()) {
    f.Call(qxl_Script___quill_error, {"External sound alias \"", alias, "\" already exists"});
    return;
  }
  if (!f.Call(tev::fn_audio_exists, {sound}).Bool()) {
    f.Call(qxl_Script___quill_error, {"Audio asset ", sound, " could not be found"});
    return;
  }
  f.Call(tev::fn_ds_map_set, {map, alias, sound});
}

QXL_SCRIPT(quill_external_sound_remove) {
  f.Call(tev::fn_ds_map_delete, {f.Call(qxl_Script___quill_get_external_sound_map), f.Arg(0)});
}

QXL_SCRIPT(quill_external_sound_exists) {
  f.Return(f.Call(tev::fn_ds_map_exists, {f.Call(qxl_Script___quill_get_external_sound_map), f.Arg(0)}));
}

QXL_GLOBAL_SCRIPT(quill_typists_add_event) {
  Global(tev::var_quill_typists_add_event) = CValue::Method(&qxl_Script_quill_typists_add_event, nullptr);
}

QXL_GLOBAL_SCRIPT(quill_external_sound) {
  Global(tev::var_quill_external_sound_add) = CValue::Method(&qxl_Script_quill_external_sound_add, nullptr);
  Global(tev::var_quill_external_sound_remove) = CValue::Method(&qxl_Script_quill_external_sound_remove, nullptr);
  Global(tev::var_quill_external_sound_exists) = CValue::Method(&qxl_Script_quill_external_sound_exists, nullptr);
}
