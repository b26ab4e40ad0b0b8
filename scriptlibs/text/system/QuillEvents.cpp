// Typewriter event records and the two maps they are looked up in: the
// events map (which tag names are events, and for a user event its
// function) and the external sound map (script-chosen names for sounds).
// Each map is a ds_map made by its getter's first call; its id lives in the
// getter's static `_map`.
// Invariant: neither map is ever destroyed or replaced; the five built-in
// event names map to undefined from start-up on.
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_CONSTRUCTOR(__quill_class_event) {
  f.Self(var_name) = f.Arg(0);
  f.Self(var_data) = f.Arg(1);
  // Filled when the text's vertex buffers are written.
  f.Self(var_position) = CValue();
  f.Self(var_character_index) = CValue();
  f.Self(var_line_index) = CValue();
}

QXL_GLOBAL_SCRIPT(__quill_class_event) {
  Global(var___quill_class_event) = CValue::Method(&qxl_Script___quill_class_event, nullptr);
}

QXL_SCRIPT(__quill_get_typewriter_events_map) {
  f.Return(
      TextStatic(qxl_id___quill_get_typewriter_events_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}

QXL_SCRIPT(__quill_typewrite_events_map_initialize) {
  const CValue map = f.Call(qxl_Script___quill_get_typewriter_events_map);
  for (const char* name : {"pause", "delay", "sync", "speed", "/speed"}) f.Call(fn_ds_map_set, {map, name, CValue()});
}

QXL_SCRIPT(__quill_get_external_sound_map) {
  f.Return(TextStatic(qxl_id___quill_get_external_sound_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}
