// Font-wide settings: the MSDF thickness offset every MSDF text is drawn
// with, the rebuild of every cached text element, the colour byte swap the
// parser uses for hexadecimal colours, and the retired registration calls,
// which now only say what replaced them.
// Invariant: nothing here rebuilds text except quill_refresh_everything,
// and it refreshes exactly the elements cached when it was called.
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_SCRIPT(quill_msdf_thickness_offset) {
  const CValue state = TextStatic(qxl_id_quill_msdf_thickness_offset, qf::var__quill_state, [&] {
                         return f.Call(qxl_Script___quill_get_state);
                       }).Get();
  Var(state, qf::var___msdf_thickness_offset) = f.Arg(0);
}

QXL_SCRIPT(quill_refresh_everything) {
  const CValue cache = f.Call(qxl_Script___quill_get_cache_state);
  const int32_t count = Var(cache, qf::var___ecache_array).Length();
  for (int32_t i = 0; i < count; ++i) {
    // Read afresh: a refresh may change the array.
    const CValue elements = Var(cache, qf::var___ecache_array).Get();
    TextFonts_CallMember(f, elements[i], qf::var_refresh);
  }
}

QXL_SCRIPT(quill_rgb_to_bgr) {
  // The language's 64-bit conversion: undefined and text that is no number raise.
  const int64_t c = f.Arg(0).Int64Value();
  f.Return(CValue::Int64((c & 0xFF00FF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF)));
}

QXL_SCRIPT(quill_font_add_all) {
  f.Call(qxl_Script___quill_error,
         {"quill_font_add_all() has been fully deprecated - all standard fonts are automatically loaded on "
          "boot\nAdditionally, you can delete all .zqr files from Included Files"});
}

QXL_SCRIPT(quill_font_add_from_sprite) {
  f.Call(qxl_Script___quill_error,
         {"quill_font_add_from_sprite() has been fully deprecated\nPlease use Kvg's native "
          "font_add_sprite_ext()\nSpace width can be customised with quill_glyph_set() if required"});
}

QXL_SCRIPT(quill_font_add_msdf) {
  f.Call(qxl_Script___quill_error,
         {"quill_font_add_msdf() has been fully deprecated\nPlease tag MSDF sprites with \"quill msdf\" and rename "
          "your source JSON files to match the sprite's name"});
}

QXL_SCRIPT(quill_font_add) {
  f.Call(qxl_Script___quill_error,
         {"quill_font_add() has been fully deprecated - all standard fonts are automatically loaded on "
          "boot\nAdditionally, you can delete all .zqr files from Included Files"});
}

QXL_GLOBAL_SCRIPT(__quill_font_settings) {
  Global(qf::var_quill_msdf_thickness_offset) = CValue::Method(&qxl_Script_quill_msdf_thickness_offset, nullptr);
  Global(qf::var_quill_refresh_everything) = CValue::Method(&qxl_Script_quill_refresh_everything, nullptr);
  Global(qf::var_quill_rgb_to_bgr) = CValue::Method(&qxl_Script_quill_rgb_to_bgr, nullptr);
  Global(qf::var_quill_font_add_all) = CValue::Method(&qxl_Script_quill_font_add_all, nullptr);
  Global(qf::var_quill_font_add_from_sprite) = CValue::Method(&qxl_Script_quill_font_add_from_sprite, nullptr);
  Global(qf::var_quill_font_add_msdf) = CValue::Method(&qxl_Script_quill_font_add_msdf, nullptr);
  Global(qf::var_quill_font_add) = CValue::Method(&qxl_Script_quill_font_add, nullptr);
}
