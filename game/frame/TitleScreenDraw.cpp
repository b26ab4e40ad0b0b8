// The title controller's Draw End: the whole title screen in one GUI block,
// back to front: background layers, ending props, the book, the title art
// with the smoker and the bottom overlay (until the zoom is done), the
// buttons with their shadows (in the menu), the version line and the
// press-start line.
// Invariant: every layer of the background shares one placement, so they
// move and scale together; the drawing alpha is 1 when the event ends.
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace title_draw {

constexpr double kClear = 921102;

CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(tkfn_asset_get_index, {CValue(name)}); }

void Ext(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y,
         const CValue& scale, const CValue& alpha) {
  f.Call(tkfn_draw_sprite_ext, {sprite, frame, x, y, scale, scale, CValue(0), CValue(kTkWhite), alpha});
}

void Background(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& alpha) {
  Ext(f, sprite, frame, f.Self(tk_bg_sprite_x), f.Self(tk_bg_sprite_y), f.Self(tk_bg_sprite_scale), alpha);
}

void Button(const CScriptFrame& f, const CValue& button) {
  const double lift = f.Of(button, tk_hovered).Bool() ? 1 : 0;
  f.Call(qxl_Script_scr_draw_button,
         {button, CValue(2 + lift), CValue(2 + lift), CValue(1), Global(tk_MENU_COL).Get()});
  f.Call(qxl_Script_scr_draw_button, {button, CValue(-lift), CValue(-lift)});
}

}  // namespace title_draw

QXL_EVENT(obj_title_screen_controller, Draw, 73) {
  using namespace title_draw;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tkfn_draw_clear_alpha, {CValue(kClear), CValue(1)});
  Background(f, f.Self(tk_bg_sprite), CValue(0), CValue(1));
  Background(f, Asset(f, "spr_title_bg_2"), CValue(0), CValue(1));
  for (int i = 0; i < f.Self(tk_table_sprites).Int(); ++i) {
    if (f.Self(tk_table_sprite_active)[i].Bool()) {
      Background(f, f.Self(tk_table_sprite)[i], CValue(0), f.Self(tk_book_things_alpha));
    }
  }
  Background(f, f.Self(tk_book_sprite), f.Self(tk_book_ii), CValue(1));
  if (!f.Self(tk_zoom_done).Bool()) {
    Ext(f, Asset(f, "spr_title_artwork"), f.Self(tk_main_menu_ii), f.Self(tk_title_sprite_x), f.Self(tk_title_sprite_y),
        f.Self(tk_title_sprite_scale), CValue(1));
    Ext(f, f.Self(tk_smoker_sprite), f.Self(tk_smoker_ii), f.Self(tk_title_sprite_x), f.Self(tk_title_sprite_y),
        f.Self(tk_title_sprite_scale), CValue(1));
    Ext(f, Asset(f, "spr_title_bottom"), CValue(0), CValue(0), CValue(0), CValue(1), f.Self(tk_bottom_text_alpha));
  }
  if (!f.Self(tk_zooming).Bool() && TkIs(f.Self(tk_mode), "menu")) {
    Button(f, f.Self(tk_new_game_button));
    Button(f, f.Self(tk_continue_button));
    Button(f, f.Self(tk_options_button));
    Button(f, f.Self(tk_exit_button));
    if (f.Self(tk_show_ending_button).Bool()) Button(f, f.Self(tk_ending_button));
  }
  if (!CValue(Global(tk_TRAILER_BUILD)).Bool()) {
    f.Call(tkfn_draw_set_font, {Asset(f, "fnt_title_small")});
    f.Call(tkfn_draw_set_halign, {CValue(kTkAlignRight)});
    f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
    f.Call(tkfn_draw_set_colour, {f.Self(tk_text_col).Get()});
    f.Call(tkfn_draw_text, {CValue(478), CValue(2), Global(tk_BUILD_STRING).Get()});
  }
  if (TkIs(f.Self(tk_mode), "press_start")) {
    f.Call(tkfn_draw_set_font, {Asset(f, "fnt_title_menu")});
    f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
    f.Call(tkfn_draw_set_valign, {CValue(kTkAlignMiddle)});
    f.Call(tkfn_draw_set_colour, {f.Self(tk_text_col).Get()});
    f.Call(tkfn_draw_set_alpha, {f.Self(tk_bottom_text_alpha).Get()});
    f.Call(tkfn_draw_text,
           {f.Self(tk_press_start_x).Get(), f.Self(tk_press_start_y).Get(), f.Self(tk_press_start_text).Get()});
    f.Call(tkfn_draw_set_alpha, {CValue(1)});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
