// The driving lessons of a destination scene: moving the car and opening
// the radial car menu, each as a full tutorial and as a light prompt. The
// prompts blur nothing and hold nothing back; the move-car prompt gives way
// to the car-menu prompt once the car has moved far enough.
// Invariants: the move-car prompt keeps the sprite chosen at its creation;
// the car-menu prompt follows the device in use frame by frame; whatever
// ends a move-car lesson leaves a car-menu prompt behind.
#include "game/tutorial/TutorialRows.h"

namespace driving_tutorials {

using namespace tut;

// The car's place in the scene; 0 (not moved) without a road controller that has one.
double DestPos(const CScriptFrame& f) {
  double pos = 0;
  ReadField(f, "obj_road_controller", tv_dest_pos, &pos);
  return pos;
}

}  // namespace driving_tutorials

QXL_EVENT(obj_move_car_tutorial, Create, 0) {
  using namespace tut;
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");           // row 0
  r.Row("road_mask", "blur_mask").Rect(0, 121, 480, 184);  // row 1
  r.Row("threat_arrow_a", "arrow").Arrow(340, 160, 0);     // row 2
  r.Row("threat_arrow_b", "arrow").Arrow(140, 160, 180);   // row 3
  r.Row("intro", "message")
      .Message(
          "Use the [#E4ACF1]LEFT[/color] or [#E4ACF1]RIGHT[/color] arrow keys or the [#E4ACF1]'A'[/color] and "
          "[#E4ACF1]'D'[/color] keys\n to move the car around",
          240, 60);  // row 4
  r.Row("arrow keys", "message")
      .Message("You can also hold [#E4ACF1]RIGHT MOUSE BUTTON[/color] to drag your car around", 240, 80);  // row 5
  r.Row("end_wait", "wait").Wait(80);                                                                      // row 6
  r.Row("clear_blur_masks", "clear_blur_masks");                                                           // row 7
}

QXL_EVENT(obj_move_car_tutorial, Step, 0) {
  using namespace tut;
  Inherited(f);
  if (IsText(f.Self(tv_mode).Get(), "step_wait")) {
    bool dismissed = ClickPressed(f) || Flag(Game_CallByName(f, tc_scr_input_rclick_released));
    for (int key : {37, 39, 65, 68}) dismissed = dismissed || f.Call(tf_keyboard_check_released, {CValue(key)}).Bool();
    if (dismissed) f.Self(tv_mode) = CValue("step_end");
  }
  // Driven far already: the rows left are passed over, one a frame.
  if (driving_tutorials::DestPos(f) > 600) f.Self(tv_mode) = CValue("step_end");
}

QXL_EVENT(obj_move_car_tutorial, Destroy, 0) { tut::Make(f, "obj_car_menu_tutorial_simplified"); }

QXL_EVENT(obj_car_menu_tutorial, Create, 0) {
  using namespace tut;
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                                      // row 0
  r.Row("road_mask", "blur_mask").Rect(0, 121, 480, 184);                                             // row 1
  r.Row("threat_arrow_a", "arrow").Arrow(236, 140, 270);                                              // row 2
  r.Row("intro", "message").Message("Click the car to open the [#E4ACF1]CAR MENU[/color]", 240, 60);  // row 3
  r.Row("car_menu_open_wait", "action_wait");                                                         // row 4
  r.Row("activate", "activate");                                                                      // row 5
  r.Row("clear_messages", "clear_messages");                                                          // row 6
  r.Row("road_mask", "blur_mask").Rect(130, 60, 350, 188);                                            // row 7
  r.Row("show options", "message")
      .Message("From this menu you can open your trunk, check your journal and your map.", 240, 32);  // row 8
  r.Row("show options", "message")
      .Message("More options will be added to your car menu as you play.", 240, 42);  // row 9
  r.Row("end_wait", "wait").Wait(40);                                                 // row 10
  r.Row("clear_blur_masks", "clear_blur_masks");                                      // row 11
}

QXL_EVENT(obj_car_menu_tutorial, Destroy, 0) { tut::SetSlot(f, 45); }

QXL_EVENT(obj_move_car_tutorial_simplified, Create, 0) {
  using namespace tut;
  const bool gp = UsingGamepad(f);
  Game_SetDepth(f, -11);
  SetMine(f, "x", CValue(240));
  SetMine(f, "y", CValue(129));
  f.Self(tv_sprite) = Game_ObjectIndex(f, gp ? "spr_move_car_prompt_gp" : "spr_move_car_prompt");
  f.Self(tv_iis) = f.Call(tf_sprite_get_number, {f.Self(tv_sprite).Get()});
  f.Self(tv_ii) = CValue(0);
  f.Self(tv_is) = CValue(0.15);
}

QXL_EVENT(obj_move_car_tutorial_simplified, Step, 0) {
  using namespace tut;
  if (driving_tutorials::DestPos(f) > 500) f.Call(tf_instance_destroy);
  f.Self(tv_ii) += f.Self(tv_is).Get();
  if (Reached(f.Self(tv_ii).Real(), f.Self(tv_iis).Real())) f.Self(tv_ii) = CValue(0);
}

QXL_EVENT(obj_move_car_tutorial_simplified, Draw, 73) {
  using namespace tut;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_sprite, {f.Self(tv_sprite).Get(), f.Self(tv_ii).Get(), CValue(240), CValue(129)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_move_car_tutorial_simplified, Destroy, 0) { tut::Make(f, "obj_car_menu_tutorial_simplified"); }

QXL_EVENT(obj_car_menu_tutorial_simplified, Create, 0) {
  using namespace tut;
  Game_SetDepth(f, -11);
  SetMine(f, "x", CValue(240));
  SetMine(f, "y", CValue(129));
  f.Self(tv_text) = CValue("Click on car to open CAR MENU");
  f.Self(tv_text_gp) = CValue("Press Y to open CAR MENU");
}

QXL_EVENT(obj_car_menu_tutorial_simplified, Draw, 73) {
  using namespace tut;
  const CValue textCol = Global(var_TEXT_COL), menuCol = Global(var_MENU_COL);
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tf_draw_set_valign, {CValue(kAlignBottom)});
  f.Call(tf_draw_set_halign, {CValue(kAlignCentre)});
  f.Call(tf_draw_set_font, {CValue(kFontPrompt)});
  const CValue text = UsingGamepad(f) ? f.Self(tv_text_gp).Get() : f.Self(tv_text).Get();
  f.Call(qxl_Script_scr_draw_text_outline,
         {CValue(double(Me(f).m_x)), CValue(Me(f).m_y - 40.0), text, textCol, menuCol});
  f.Call(tf_draw_sprite, {Game_ObjectIndex(f, "spr_car_menu_prompt"), CValue(0), CValue(240), CValue(129)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
