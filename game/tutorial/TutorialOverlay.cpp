// The tutorial's overlay: its arrows and outlined messages drawn into its
// own 480x270 surface, which is then copied once above the full-screen blur
// so the overlay stays sharp while the screen under it is blurred.
// Invariants: the surface is redrawn in full every frame (a lost surface is
// made again before drawing, so nothing shows a gap); text lies over
// arrows, later messages over earlier ones; a message's alpha covers its
// outline and its text alike.
#include "game/tutorial/TutorialNames.h"

namespace tutorial_overlay {

using namespace tut;

// The eight outline offsets, in their drawing order.
constexpr int kOutline[8][2] = {{-1, -1}, {-1, 1}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {1, 0}};

void Message(const CScriptFrame& f, int i, const CValue& menuCol) {
  const double x = f.Self(tv_active_message_x)[i].Real(), y = f.Self(tv_active_message_y)[i].Real();
  const std::string markup = "[fa_center][fa_top]" + Game_TextOf(f.Self(tv_active_message)[i].Get());
  const CValue element = Game_CallByName(f, tc_quill, {CValue(markup.c_str())});
  if (element.Obj() == nullptr) return;  // no text library in this build
  Game_CallMember(f, element, tv_starting_format, {CValue("fnt_dashboard_mid"), CValue("c_white_text")});
  Game_CallMember(f, element, tv_blend, {CValue(kWhite), f.Self(tv_active_message_alpha)[i].Get()});
  Game_CallMember(f, element, tv_flash, {menuCol, CValue(1)});
  for (const auto& d : kOutline) Game_CallMember(f, element, tv_draw, {CValue(x + d[0]), CValue(y + d[1])});
  Game_CallMember(f, element, tv_flash, {menuCol, CValue(0)});
  Game_CallMember(f, element, tv_draw, {CValue(x), CValue(y)});
}

}  // namespace tutorial_overlay

QXL_EVENT(obj_tutorial, Draw, 73) {
  using namespace tut;
  const CValue menuCol = Global(var_MENU_COL);
  if (!f.Call(tf_surface_exists, {f.Self(tv_surf).Get()}).Bool()) {
    f.Self(tv_surf) = f.Call(tf_surface_create, {CValue(480), CValue(270)});
  }
  f.Call(tf_surface_set_target, {f.Self(tv_surf).Get()});
  f.Call(tf_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  const int arrows = int(Num(f.Self(tv_active_arrows).Get()));
  for (int i = 0; i < arrows; ++i) {
    f.Call(tf_draw_sprite_ext, {f.Self(tv_arrow_sprite).Get(), f.Self(tv_arrow_ii).Get(),
                                f.Self(tv_active_arrow_x)[i].Get(), f.Self(tv_active_arrow_y)[i].Get(), CValue(1),
                                CValue(1), f.Self(tv_active_arrow_dir)[i].Get(), CValue(kWhite), CValue(1)});
  }
  const int messages = int(Num(f.Self(tv_active_messages).Get()));
  for (int i = 0; i < messages; ++i) tutorial_overlay::Message(f, i, menuCol);
  f.Call(tf_surface_reset_target);
  if (!Exists(f, "obj_world_drawer")) return;  // no interface surfaces to copy onto
  f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  f.Call(tf_draw_surface, {f.Self(tv_surf).Get(), CValue(0), CValue(0)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_tutorial, CleanUp, 0) {
  using namespace tut;
  if (f.Call(tf_surface_exists, {f.Self(tv_surf).Get()}).Bool()) f.Call(tf_surface_free, {f.Self(tv_surf).Get()});
}
