// Library start-up and the system file's initialiser. Start-up runs once per
// run: it announces the library, hangs the per-frame tick on a time source
// (the only engine feature it tests for), then creates the shared state in a
// fixed order so that no later call pays for it.
// Invariant: `_initialized` is set before anything else, so a creator that
// calls back into a guarded entry point returns at once, and a start-up that
// failed half-way is never retried.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

// The time source's callback: a function of no name of its own, bound to
// start-up's self; it runs the tick and drops its result.
RValue* QuillTickCallback(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  RValue_Free(result);
  RValue_InitUndefined(result);
  CScriptFrame f(self, other, result, argc, args, "qxl_Script___quill_initialize@tick", __LINE__);
  TextLib_Call(f, &TextLibHooks::tick);
  return result;
}

}  // namespace

QXL_SCRIPT(__quill_initialize) {
  CVarRef initialized = TextStatic(qxl_id___quill_initialize, var__initialized, [] { return CValue(false); });
  if (initialized.Bool()) return;
  initialized = true;

  f.Call(qxl_Script___quill_trace, {"Welcome to Quill by its authors! This is version 1.0.0, 2023-03-13"});
  f.Call(qxl_Script___quill_trace, {"Verbose mode is off, set QUILL_VERBOSE to <true> to see more information"});

  // Parent 0 is the engine's root, advanced every frame and never paused;
  // one frame, repeated without end.
  Try(
      [&] {
        const CValue source =
            f.Call(fn_time_source_create, {0, 1, 1, f.Method(&QuillTickCallback), ArrayOf(f, {}), -1});
        f.Call(fn_time_source_start, {source});
      },
      [&](const CValue& exception) {
        f.Call(qxl_Script___quill_trace, {exception});
        f.Call(qxl_Script___quill_error, {"Versions earlier than Quorvane 2022 LTS are not supported"});
      });

  TextLib_Call(f, &TextLibHooks::fontDirectory);
  f.Call(qxl_Script___quill_get_state);
  TextLib_Call(f, &TextLibHooks::generatorState);
  TextLib_Call(f, &TextLibHooks::glyphDataInitialize);
  TextLib_Call(f, &TextLibHooks::fontDataMap);
  f.Call(qxl_Script___quill_config_colours);
  TextLib_Call(f, &TextLibHooks::bufferA);
  TextLib_Call(f, &TextLibHooks::bufferB);
  TextLib_Call(f, &TextLibHooks::animProperties);
  TextLib_Call(f, &TextLibHooks::effectsMapsInitialize);
  f.Call(qxl_Script___quill_typewrite_events_map_initialize);
  TextLib_Call(f, &TextLibHooks::krutidevLookup);
  TextLib_Call(f, &TextLibHooks::krutidevMatraLookup);
  TextLib_Call(f, &TextLibHooks::animReset);
}

QXL_GLOBAL_SCRIPT(__quill_system) {
  f.Call(qxl_Script___quill_initialize);
  TextLib_Call(f, &TextLibHooks::fontAddAllFromProject);

  Global(var___quill_initialize) = CValue::Method(&qxl_Script___quill_initialize, nullptr);
  Global(var___quill_trace) = CValue::Method(&qxl_Script___quill_trace, nullptr);
  Global(var___quill_loud) = CValue::Method(&qxl_Script___quill_loud, nullptr);
  Global(var___quill_error) = CValue::Method(&qxl_Script___quill_error, nullptr);
  Global(var___quill_get_font_directory) = TextLib_HookMethod(&TextLibHooks::fontDirectory);
  Global(var___quill_get_font_data) = TextLib_HookMethod(&TextLibHooks::fontData);
  Global(var___quill_process_colour) = CValue::Method(&qxl_Script___quill_process_colour, nullptr);
  Global(var___quill_random) = CValue::Method(&qxl_Script___quill_random, nullptr);
  Global(var___quill_array_find_index) = CValue::Method(&qxl_Script___quill_array_find_index, nullptr);
  Global(var___quill_asset_is_krutidev) = TextLib_HookMethod(&TextLibHooks::assetIsKrutidev);
  Global(var___quill_buffer_read_unicode) = CValue::Method(&qxl_Script___quill_buffer_read_unicode, nullptr);
  Global(var___quill_buffer_peek_unicode) = CValue::Method(&qxl_Script___quill_buffer_peek_unicode, nullptr);
  Global(var___quill_buffer_write_unicode) = CValue::Method(&qxl_Script___quill_buffer_write_unicode, nullptr);
  Global(var___quill_image_speed_get) = CValue::Method(&qxl_Script___quill_image_speed_get, nullptr);
  Global(var___quill_matrix_inverse) = CValue::Method(&qxl_Script___quill_matrix_inverse, nullptr);
}
