// The parser's shared objects: two working byte buffers, the effects map and
// the effects slash map that turn effect tag names into effect numbers, and
// the macros map of the user's tag macros.
// Invariant: each getter keeps its own object in its own static, so buffer A
// and buffer B are never the same buffer; after start-up each effect map
// holds exactly its 20 keys, every value an effect number from 1 to 10 (the
// effect's bit in a glyph's effect flags; bit 0 is not an effect's).
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

// 1,024 bytes of the grow kind, byte-aligned.
CValue NewWorkingBuffer(const CScriptFrame& f) { return f.Call(fn_buffer_create, {1024, 1, 1}); }

// Effect n + 1 is kEffectNames[n], in both cases and both maps.
const char* const kEffectNames[][2] = {
    {"wave", "WAVE"},   {"shake", "SHAKE"}, {"rainbow", "RAINBOW"}, {"wobble", "WOBBLE"}, {"pulse", "PULSE"},
    {"wheel", "WHEEL"}, {"cycle", "CYCLE"}, {"jitter", "JITTER"},   {"blink", "BLINK"},   {"slant", "SLANT"},
};

}  // namespace

QXL_SCRIPT(__quill_get_buffer_a) {
  f.Return(TextStatic(qxl_id___quill_get_buffer_a, var__buffer, [&] { return NewWorkingBuffer(f); }).Get());
}

QXL_SCRIPT(__quill_get_buffer_b) {
  f.Return(TextStatic(qxl_id___quill_get_buffer_b, var__buffer, [&] { return NewWorkingBuffer(f); }).Get());
}

QXL_SCRIPT(__quill_get_effects_map) {
  f.Return(TextStatic(qxl_id___quill_get_effects_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}

QXL_SCRIPT(__quill_get_effects_slash_map) {
  f.Return(TextStatic(qxl_id___quill_get_effects_slash_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}

QXL_SCRIPT(__quill_get_macros_map) {
  f.Return(TextStatic(qxl_id___quill_get_macros_map, var__map, [&] { return f.Call(fn_ds_map_create); }).Get());
}

QXL_SCRIPT(__quill_effects_maps_initialize) {
  const CValue effects = f.Call(qxl_Script___quill_get_effects_map);
  const CValue slash = f.Call(qxl_Script___quill_get_effects_slash_map);
  // Lower case into both maps, then upper case; a key set again keeps its number.
  for (int32_t letterCase = 0; letterCase < 2; ++letterCase) {
    for (int32_t n = 0; n < 10; ++n) f.Call(fn_ds_map_set, {effects, kEffectNames[n][letterCase], n + 1});
    for (int32_t n = 0; n < 10; ++n) {
      f.Call(fn_ds_map_set, {slash, CValue("/") + CValue(kEffectNames[n][letterCase]), n + 1});
    }
  }
}

QXL_GLOBAL_SCRIPT(__quill_shared_objects) {
  Global(var___quill_get_buffer_a) = CValue::Method(&qxl_Script___quill_get_buffer_a, nullptr);
  Global(var___quill_get_buffer_b) = CValue::Method(&qxl_Script___quill_get_buffer_b, nullptr);
  Global(var___quill_get_effects_map) = CValue::Method(&qxl_Script___quill_get_effects_map, nullptr);
  Global(var___quill_get_effects_slash_map) = CValue::Method(&qxl_Script___quill_get_effects_slash_map, nullptr);
  Global(var___quill_get_macros_map) = CValue::Method(&qxl_Script___quill_get_macros_map, nullptr);
  Global(var___quill_effects_maps_initialize) = CValue::Method(&qxl_Script___quill_effects_maps_initialize, nullptr);
}
