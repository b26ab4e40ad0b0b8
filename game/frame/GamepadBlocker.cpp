// The split screen under a gamepad: obj_gamepad_screen_controller darkens
// the half without the focus while both halves hold a menu, and
// scr_input_draw_gp_screen_blocker puts the trigger's "Switch" box on the
// side the focus can move to. Both only draw; the controller decides.
// Invariant: after either has drawn, the drawing alpha is 1.
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"

namespace gamepad_blocker {

// A missing screen object counts as closed: a read through an object with no
// instance would stop the game in the middle of its drawing.
bool Flag(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  return Input_Exists(f, object) && f.Of(Game_ObjectIndex(f, object), field).Bool();
}

void Box(const CScriptFrame& f, double x1, double x2, const char* align, const CVariableBinding& text,
         const CVariableBinding& anchor) {
  const double y = CValue(f.Self(icv_gp_trigger_y)).Real(), h = CValue(f.Self(icv_gp_legend_h)).Real();
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(fn_draw_rectangle, {CValue(x1), CValue(y - h * 0.5), CValue(x2), CValue(y + h * 0.5), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  if (!Input_LegendFontKnown(f)) return;
  const CValue element = Game_CallByName(f, var_quill, {CValue(align) + CValue(f.Self(text))});
  if (element.Obj() == nullptr) return;  // no text library in this build
  Game_CallMember(f, element, var_starting_format, {CValue("fnt_dashboard_top"), CValue("c_white_text")});
  Game_CallMember(f, element, var_draw, {f.Self(anchor), f.Self(icv_gp_trigger_y)});
}

}  // namespace gamepad_blocker

QXL_SCRIPT(scr_input_draw_gp_screen_blocker) {
  using namespace gamepad_blocker;
  const CValue focus = f.Self(var_gamepad_screen_focus);
  const bool inventory = Flag(f, "obj_inventory", var_active);
  bool showRight = false, showLeft = false;
  if (focus == CValue("left")) {
    showRight = inventory || Game_CallByName(f, var_scr_top_close_button_active, {CValue("right")}).Bool();
  }
  if (focus == CValue("right")) {
    showLeft = inventory || Game_CallByName(f, var_scr_top_close_button_active, {CValue("left")}).Bool();
  }
  if (Flag(f, "obj_map", var_show)) showRight = showLeft = false;
  const double w = CValue(f.Self(icv_gp_trigger_w)).Real();
  if (showRight) {
    const double x = CValue(f.Self(icv_gp_rt_x)).Real();
    Box(f, x - w, x + 1, "[fa_right][fa_middle]", icv_gp_rt_string, icv_gp_rt_x);
  }
  if (showLeft) {
    const double x = CValue(f.Self(icv_gp_lt_x)).Real();
    Box(f, x - 1, x + w, "[fa_left][fa_middle]", icv_gp_lt_string, icv_gp_lt_x);
  }
}
GAME_BIND_SCRIPT(scr_input_draw_gp_screen_blocker);

QXL_EVENT(obj_gamepad_screen_controller, Create, 0) { Game_SetDepth(f, -99); }

QXL_EVENT(obj_gamepad_screen_controller, Draw, 73) {
  const CValue controller = Game_ObjectIndex(f, "obj_input_controller");
  // The GUI block is opened only for the shade: an empty block draws nothing,
  // and worlds without the compositor never see one.
  if (!f.Of(controller, var_draw_gp_screen_separator).Bool()) return;
  double x = 0;
  bool skip = false;
  if (CValue(f.Of(controller, var_gamepad_screen_focus)) == CValue("left")) {
    x = 240;
    skip = f.Of(controller, var_inv_left).Bool();
  }
  if (skip) return;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(fn_draw_set_alpha, {CValue(0.6)});
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL)});
  f.Call(fn_draw_rectangle, {CValue(x), CValue(0), CValue(x + 240), CValue(200), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
