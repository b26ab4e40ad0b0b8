// The gamepad's on-screen help, drawn by the input controller inside its
// GUI block: the one-line legend a screen asks for this frame, the LB and RB
// icons beside the focused half's top-bar tabs and beside the skill bar in
// the player's phase, and the skill menu's targeting overlay.
// Invariant: the legend box is sized from its text each frame (8 px wider),
// and nothing here outlives the frame; Begin Step clears the request.
#include "engine/room/Room.h"
#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"

namespace input_legend {

constexpr int kLbIcon = 2678, kRbIcon = 2681, kGameRoom = 3, kSkillHintY = 30;

void Icon(const CScriptFrame& f, int sprite, int frame, const CValue& x, const CValue& y, const CValue& colour) {
  f.Call(fn_draw_sprite_ext, {CValue(sprite), CValue(frame), x, y, CValue(1), CValue(1), CValue(0), colour, CValue(1)});
}

// LB and RB beside the tabs of an open half that has the gamepad's focus.
void TopBarHints(const CScriptFrame& f, bool usingGamepad) {
  if (!Input_Exists(f, "obj_top_close_buttons")) return;
  const CValue bar = Game_ObjectIndex(f, "obj_top_close_buttons");
  const CValue text = Global(var_TEXT_COL);
  const bool left = CValue(f.Self(var_gamepad_screen_focus)) == CValue("left");
  const bool right = CValue(f.Self(var_gamepad_screen_focus)) == CValue("right");
  if (f.Of(CValue(f.Of(bar, icv_tcb_left_button)), var_active).Bool() && usingGamepad && left &&
      CValue(f.Of(bar, icv_tcb_left_sub_buttons)) > CValue(0)) {
    Icon(f, kLbIcon, 0, f.Of(bar, icv_gp_lb_left_x), f.Of(bar, icv_gp_lb_left_y), text);
    Icon(f, kRbIcon, 0, f.Of(bar, icv_gp_rb_left_x), f.Of(bar, icv_gp_lb_left_y), text);
  }
  if (f.Of(CValue(f.Of(bar, icv_tcb_right_button)), var_active).Bool() && usingGamepad && right &&
      CValue(f.Of(bar, icv_tcb_right_sub_buttons)) > CValue(0)) {
    Icon(f, kLbIcon, 0, f.Of(bar, icv_gp_lb_right_x), f.Of(bar, icv_gp_lb_right_y), text);
    Icon(f, kRbIcon, 0, f.Of(bar, icv_gp_rb_right_x), f.Of(bar, icv_gp_lb_right_y), text);
  }
}

// LB and RB at the skill menu's frame while the player may switch hitchhikers.
void SkillBarHints(const CScriptFrame& f, bool usingGamepad) {
  if (!Input_Exists(f, "obj_skill_ui") || !usingGamepad) return;
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  if (!f.Of(ui, var_active).Bool() || !Input_Exists(f, "obj_road_event")) return;
  const CValue event = Game_ObjectIndex(f, "obj_road_event");
  if (CValue(f.Of(event, icv_phase)) != CValue("player_phase") || !(CValue(f.Of(event, icv_threat)) > CValue(0)))
    return;
  if (!(CValue(f.Of(Game_ObjectIndex(f, "obj_social_ui"), icv_hhs)) > CValue(0))) return;
  const CValue left = f.Of(ui, icv_rm_frame_x);
  const CValue right = left + CValue(f.Of(ui, icv_rm_frame_w));
  const CValue menu = Global(var_MENU_COL), text = Global(var_TEXT_COL), y(kSkillHintY);
  Icon(f, kLbIcon, 1, left - 16, y, menu);
  Icon(f, kLbIcon, 0, left - 16, y, text);
  Icon(f, kRbIcon, 1, right, y, menu);
  Icon(f, kRbIcon, 0, right, y, text);
}

void Targeting(const CScriptFrame& f) {
  if (!Input_Exists(f, "obj_skill_ui") || !Input_Exists(f, "obj_road_event")) return;
  const CValue script = Global(icc_scr_skill_ui_draw_targeting_stuff);
  if (script.Obj() == nullptr) {
    Game_CallByName(f, icc_scr_skill_ui_draw_targeting_stuff);
    return;
  }
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) w.CallMethod(script);
}

}  // namespace input_legend

bool Input_LegendFontKnown(const CScriptFrame& f) {
  const CValue font = Game_ObjectIndex(f, "fnt_dashboard_top");
  const uint32_t kind = font.Kind();
  return !((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && font.Real() < 0);
}

void InputLegend_Init(const CScriptFrame& f) {
  f.Self(var_draw_gp_legend) = CValue(false);
  f.Self(icv_gp_legend_string) =
      CValue(" [spr_gp_icon_face1,0] GP_CONTROLS HERE [spr_gp_icon_face3,0] [spr_gp_icon_face2,0]");
  f.Self(icv_gp_legend_x) = CValue(240);
  f.Self(icv_gp_legend_y) = CValue(201);
  f.Self(icv_gp_legend_h) = CValue(16);
  f.Self(var_gp_legend_w_original) = CValue(210);
  f.Self(var_gp_legend_w) = f.Self(var_gp_legend_w_original);
  f.Self(icv_gp_lt_x) = CValue(1);
  f.Self(icv_gp_rt_x) = CValue(479);
  f.Self(icv_gp_trigger_y) = CValue(30);
  f.Self(icv_gp_trigger_w) = CValue(54);
  f.Self(icv_gp_lt_string) = CValue("[spr_gp_icon_lt,0]: Switch");
  f.Self(icv_gp_rt_string) = CValue("[spr_gp_icon_rt,0]: Switch");
}

void InputLegend_Draw(const CScriptFrame& f) {
  if (!f.Self(var_draw_gp_legend).Bool() || Input_Exists(f, "obj_vignette") || !Input_LegendFontKnown(f)) return;
  const CValue element =
      Game_CallByName(f, var_quill, {CValue("[fa_center][fa_middle]") + CValue(f.Self(icv_gp_legend_string))});
  if (element.Obj() == nullptr) return;  // no text library in this build
  Game_CallMember(f, element, var_starting_format, {CValue("fnt_dashboard_top"), CValue("c_white_text")});
  const double width = Game_CallMember(f, element, icv_get_width).Real() + 8;
  const double x = CValue(f.Self(icv_gp_legend_x)).Real(), y = CValue(f.Self(icv_gp_legend_y)).Real();
  const double h = CValue(f.Self(icv_gp_legend_h)).Real();
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(fn_draw_rectangle, {CValue(x - width * 0.5), CValue(y - h * 0.5 + 1), CValue(x + width * 0.5),
                             CValue(y + h * 0.5 - 3), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  Game_CallMember(f, element, var_draw, {CValue(x), CValue(y)});
}

void InputLegend_DrawHints(const CScriptFrame& f, bool usingGamepad) {
  if (Room_CurrentIndex() == input_legend::kGameRoom) input_legend::TopBarHints(f, usingGamepad);
  input_legend::SkillBarHints(f, usingGamepad);
  input_legend::Targeting(f);
}
