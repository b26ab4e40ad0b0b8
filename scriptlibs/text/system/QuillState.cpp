// The library's two shared records: the global state (frame counter, default
// font, blink timing, shader upload flags, MSDF offset, markdown styles) and
// the cache state (element and model caches, vertex buffers awaiting
// release). Each is made by its getter's first call and kept in the getter's
// static `_struct`.
// Invariant: neither record is ever rebuilt or replaced, so every holder
// sees every member change; the cache state's containers are changed only
// in place by their users.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_SCRIPT(__quill_get_state) {
  // One member a line, name then value.
  // clang-format off
  f.Return(TextStatic(qxl_id___quill_get_state, var__struct, [&] {
    return StructOf(f, {
        "__frames", 0,
        "__default_font", "quill_fallback_font",
        "__blink_on_duration", 50,
        "__blink_off_duration", 50,
        "__blink_time_offset", 0,
        "__standard_anim_desync", false,
        "__standard_anim_desync_to_default", false,
        "__standard_anim_default", false,
        "__msdf_anim_desync", false,
        "__msdf_anim_desync_to_default", false,
        "__msdf_anim_default", false,
        "__msdf_thickness_offset", 0,
        "__markdown_styles_struct", StructOf(f, {}),
    });
  }).Get());
  // clang-format on
}

QXL_GLOBAL_SCRIPT(__quill_get_state) {
  Global(var___quill_get_state) = CValue::Method(&qxl_Script___quill_get_state, nullptr);
}

QXL_SCRIPT(__quill_get_cache_state) {
  // One member a line, name then value.
  // clang-format off
  f.Return(TextStatic(qxl_id___quill_get_cache_state, var__struct, [&] {
    return StructOf(f, {
        "__mcache_dict", StructOf(f, {}),
        "__mcache_name_array", ArrayOf(f, {}),
        "__ecache_dict", StructOf(f, {}),
        "__ecache_array", ArrayOf(f, {}),
        "__ecache_name_array", ArrayOf(f, {}),
        "__gc_vbuff_refs", ArrayOf(f, {}),
        "__gc_vbuff_ids", ArrayOf(f, {}),
    });
  }).Get());
  // clang-format on
}

QXL_GLOBAL_SCRIPT(__quill_get_cache_state) {
  Global(var___quill_get_cache_state) = CValue::Method(&qxl_Script___quill_get_cache_state, nullptr);
}
