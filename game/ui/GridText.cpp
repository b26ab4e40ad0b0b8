// Text on a grid of character cells, one draw_text a character, rows broken
// at words when a width in columns is given (-1: no wrap, no escapes). The
// pass count is the text's length, fixed before the loop, so escapes leave
// empty passes at the end that still move the column (and may add a row).
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace grid_text {

// Character i (from 1) of the text, empty past either end (string_char_at).
std::string CharAt(const std::string& text, int64_t i) {
  if (i < 1 || i > int64_t(text.size())) return std::string();
  return text.substr(size_t(i - 1), 1);
}

}  // namespace grid_text

QXL_SCRIPT(scr_draw_text_script) {
  using grid_text::CharAt;
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real();
  const CValue arg = f.Arg(2).Text() != nullptr ? f.Arg(2) : f.Call(fn_string, {f.Arg(2)});
  const std::string text = arg.Text() != nullptr ? arg.Text() : "";
  const double width = f.Arg(3).Real();
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  const CValue id = f.Call(qxl_Script_scr_font_get_id, {f.Call(fn_draw_get_font)});
  const CValue list = Game_ObjectIndex(f, "obj_font_list");
  const double cellWidth = CValue(f.Of(list, var_font_xspacing)[id.Int()]).Real();
  const double rowHeight = CValue(f.Of(list, var_font_yspacing)[id.Int()]).Real();
  // Characters are bytes here, as the grid counts them.
  const int64_t len = int64_t(text.size());
  double column = 0, row = 0;
  int64_t index = 1;
  for (int64_t pass = 0; pass < len; ++pass) {
    std::string ch = CharAt(text, index);
    if (width != -1) {
      if (ch == "\\") {
        ++index;
        if (CharAt(text, index) == "n") {
          column = 0;
          ++row;
          ++index;
        }
        ch = CharAt(text, index);
      }
      if (ch != " ") {
        int64_t j = 0;
        while (CharAt(text, index + j) != " " && index + j < len) ++j;
        if (column + double(j) > width) {
          column = 0;
          ++row;
        }
      }
      if (column > width && ch != " ") {
        column = 0;
        ++row;
      }
    }
    f.Call(fn_draw_text, {CValue(x + column * cellWidth), CValue(y + row * rowHeight), CValue(ch.c_str())});
    ++column;
    ++index;
  }
  f.Return(CValue(row + 1));
}

GAME_BIND_SCRIPT(scr_draw_text_script)
