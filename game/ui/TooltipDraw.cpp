// scr_draw_tooltip: the parts of the tooltip that depend on its placement
// and type, drawn with the tooltip as self into whatever target is current
// (its mirror surface, or the dashboard's display). It draws no box.
// Invariant: it always moves the tooltip to the map-tag anchor and leaves
// the draw state as its step 3 set it (alpha 1, title font, centre/top,
// the display colour).
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace tooltip_draw {

void Corner(const CScriptFrame& f, const char* align, const CValue& text, const CValue& fontName, double x, double y) {
  const std::string markup = std::string(align) + TkText(f.Call(tkfn_string, {text}));
  const CValue element = Game_CallByName(f, tkcall_quill, {CValue(markup.c_str()), CValue()});
  if (element.Obj() == nullptr) return;  // no text library in this build
  TkCallMember(f, element, tk_starting_format, {fontName, CValue("c_dashboard")});
  TkCallMember(f, element, tk_blend, {CValue("c_white"), CValue(1)});
  TkCallMember(f, element, tk_flash, {CValue(0), CValue(0)});
  TkCallMember(f, element, tk_draw, {CValue(x), CValue(y)});
}

}  // namespace tooltip_draw

QXL_SCRIPT(scr_draw_tooltip) {
  using namespace tooltip_draw;
  const double border = f.Self(tk_border_extra_wh).Real();
  const double ax = 240 - (border + f.Self(tk_text_extra_x).Real());
  const double ay = f.Self(tk_set_pos_y).Real() + border * 0.5;
  TkSelfSet(f, "x", CValue(ax));
  TkSelfSet(f, "y", CValue(ay));
  const double w = f.Self(tk_tt_w).Real();
  const bool top = TkIs(f.Self(tk_tt_pos), "top");
  const double tx = top ? w * 0.5 : f.Self(tk_tt_x).Real() + w * 0.5;
  const double ty = top ? 3 : f.Self(tk_tt_y).Real() + 3;
  f.Call(tkfn_draw_set_alpha, {CValue(1)});
  f.Call(tkfn_draw_set_font, {f.Self(tk_font_title).Get()});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  f.Call(tkfn_draw_set_colour, {f.Self(tk_display_text_col).Get()});
  if (top) f.Call(tkfn_draw_text, {CValue(tx), CValue(ty), f.Self(tk_title).Get()});
  const CValue type = f.Self(tk_type);
  if (!TkIs(type, "map")) {
    const CValue fontName = f.Call(tkfn_font_get_name, {f.Self(tk_font).Get()});
    if (f.Call(tkfn_surface_exists, {f.Self(tk_tb_surf).Get()}).Bool()) {
      f.Call(tkfn_draw_surface, {f.Self(tk_tb_surf).Get(), CValue(tx - f.Self(tk_tb_surf_w).Real() * 0.5),
                                 CValue(ty + f.Self(tk_title_dist).Real())});
    }
    Corner(f, "[fa_left][fa_top]", f.Self(tk_tt_text_top_left), fontName, tx - w * 0.5 + 4, ty + 1);
    Corner(f, "[fa_right][fa_top]", f.Self(tk_tt_text_top_right), fontName, tx + w * 0.5 - 2, ty + 1);
  } else {
    const CValue icons = f.Of(TkObj(f, "obj_destination_list"), tk_option_ss_icon);
    for (f.Self(tk_i) = CValue(0); f.Self(tk_i).Real() < f.Self(tk_map_tags).Real(); ++f.Self(tk_i)) {
      const int i = f.Self(tk_i).Int();
      const CValue option = Game_CallByName(f, tkcall_scr_destination_option_get_id, {f.Self(tk_map_tag)[i].Get()});
      f.Call(tkfn_draw_sprite, {icons[option.Int()], CValue(0), CValue(ax + f.Self(tk_map_tag_x)[i].Real()),
                                CValue(ay + f.Self(tk_map_tag_y)[i].Real())});
    }
  }
  if (TkIs(type, "skill")) {
    Game_CallByName(f, tkcall_scr_draw_skill,
                    {CValue(tx + 1), CValue(f.Self(tk_tt_y).Real() + 12), f.Self(tk_identifier).Get(), CValue(false),
                     CValue(0), CValue(1), CValue()});
  }
}

TK_BIND_SCRIPT(scr_draw_tooltip)
