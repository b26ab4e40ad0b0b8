// The font table of obj_font_list: the two cell fonts of the character grid
// (advance and line height) and the four sprite fonts, made through the text
// library so that each is both an engine font and a font of the library.
// A font not in the table reads as entry 0: callers index with the answer.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace font_table {

// The text library's sprite-font wrapper, called through its global name.
CValue AddSpriteFont(const CScriptFrame& f, int32_t sprite, const char* glyphs, bool proportional) {
  return f.CallMethod(Global(var___quill_font_add_sprite_ext),
                      {CValue(sprite), CValue(glyphs), CValue(proportional), CValue(0)});
}

}  // namespace font_table

QXL_EVENT(obj_font_list, Create, 0) {
  f.Self(var_fonts) = CValue(2);
  f.Self(var_fnt_interact_sprite) = font_table::AddSpriteFont(f, 2595, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);
  f.Self(var_font)[0] = CValue(8);
  f.Self(var_font_xspacing)[0] = CValue(10);
  f.Self(var_font_yspacing)[0] = CValue(11);
  f.Self(var_font)[1] = CValue(7);
  f.Self(var_font_xspacing)[1] = CValue(6);
  f.Self(var_font_yspacing)[1] = CValue(8);
  f.Self(var_fnt_tcb_title) = font_table::AddSpriteFont(f, 2600, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);
  f.Self(var_fnt_new_music) = font_table::AddSpriteFont(f, 2598, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", true);
  f.Self(var_fnt_casino) = font_table::AddSpriteFont(f, 4273, "0123456789", false);
}

QXL_SCRIPT(scr_font_get_id) {
  const CValue list = Game_ObjectIndex(f, "obj_font_list");
  CValue result(0);
  const int32_t count = f.Of(list, var_fonts).Int();
  for (int32_t i = 0; i < count; ++i) {
    if (f.Arg(0) == f.Of(list, var_font)[i]) result = CValue(i);
  }
  f.Return(result);
}

QXL_SCRIPT(scr_font_get_xspacing) {
  f.Return(f.Of(Game_ObjectIndex(f, "obj_font_list"), var_font_xspacing)[f.Arg(0).Int()]);
}

QXL_SCRIPT(scr_font_get_yspacing) {
  f.Return(f.Of(Game_ObjectIndex(f, "obj_font_list"), var_font_yspacing)[f.Arg(0).Int()]);
}

GAME_BIND_SCRIPT(scr_font_get_id)
GAME_BIND_SCRIPT(scr_font_get_xspacing)
GAME_BIND_SCRIPT(scr_font_get_yspacing)
