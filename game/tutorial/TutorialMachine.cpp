// The step machine every scripted tutorial plays: one row of its table at a
// time, through the modes "step_start", "tween_in_message", "step_wait",
// "wait", "action_wait" and "step_end", each frame passing through the
// blocks in that fixed order; and the highlight rectangles it cuts out of
// the full-screen blur.
// Invariants: `active` turns false only in an "action_wait" row and true
// only at an "activate" row; the instance ends in the frame its last row
// ends, with `current_step` on that row; the click and the verb that end a
// message are read, never consumed.
#include "game/tutorial/TutorialNames.h"

namespace tutorial_machine {

using namespace tut;

CValue Row(const CScriptFrame& f, const CVariableBinding& column) {
  return f.Self(column)[f.Self(tv_current_step).Int()].Get();
}

// Only when there are some: the removal script takes a missing object for self.
void RemoveMasks(const CScriptFrame& f) {
  if (Exists(f, "obj_blur_mask")) f.Call(qxl_Script_scr_remove_all_blur_masks);
}

// Block 1: what the current row's type does; an unknown type stays put.
void StartRow(const CScriptFrame& f) {
  if (f.Self(tv_steps).Real() <= 0) {
    // An empty table has nothing to play: it ends at once.
    f.Self(tv_mode) = CValue("step_end");
    return;
  }
  const int row = f.Self(tv_current_step).Int();
  const CValue type = Row(f, tv_step_type);
  if (IsText(type, "message")) {
    const int n = f.Self(tv_active_messages).Int();
    f.Self(tv_active_message)[n] = Row(f, tv_step_message);
    f.Self(tv_active_message_x)[n] = Row(f, tv_step_message_x);
    f.Self(tv_active_message_y)[n] = Row(f, tv_step_message_y);
    f.Self(tv_active_message_alpha)[n] = CValue(0);
    f.Self(tv_active_messages) = CValue(n + 1);
    f.Self(tv_mode) = CValue("tween_in_message");
  } else if (IsText(type, "arrow")) {
    const int n = f.Self(tv_active_arrows).Int();
    f.Self(tv_active_arrow_x)[n] = Row(f, tv_step_arrow_x);
    f.Self(tv_active_arrow_y)[n] = Row(f, tv_step_arrow_y);
    f.Self(tv_active_arrow_dir)[n] = Row(f, tv_step_arrow_dir);
    f.Self(tv_active_arrows) = CValue(n + 1);
    f.Self(tv_mode) = CValue("step_end");
  } else if (IsText(type, "blur_mask")) {
    const int masks = int(Num(Row(f, tv_step_blur_masks)));
    // The rectangles are the world drawer's to cut out: without one there is nothing to uncover.
    for (int k = 0; k < masks && Exists(f, "obj_world_drawer"); ++k) {
      f.Call(qxl_Script_scr_create_blur_mask,
             {f.Self(tv_step_blur_mask_x1)[row][k].Get(), f.Self(tv_step_blur_mask_y1)[row][k].Get(),
              f.Self(tv_step_blur_mask_x2)[row][k].Get(), f.Self(tv_step_blur_mask_y2)[row][k].Get()});
    }
    f.Self(tv_mode) = CValue("step_end");
  } else if (IsText(type, "clear_messages")) {
    f.Self(tv_active_messages) = CValue(0);
    f.Self(tv_mode) = CValue("step_end");
  } else if (IsText(type, "clear_arrows")) {
    f.Self(tv_active_arrows) = CValue(0);
    f.Self(tv_mode) = CValue("step_end");
  } else if (IsText(type, "clear_blur_masks")) {
    RemoveMasks(f);
    f.Self(tv_mode) = CValue("step_end");
  } else if (IsText(type, "action_wait")) {
    RemoveMasks(f);
    Blur(f, false);
    f.Self(tv_mode) = CValue("action_wait");
  } else if (IsText(type, "wait")) {
    f.Self(tv_mode) = CValue("wait");
    f.Self(tv_wait_time) = Row(f, tv_step_wait_time);
  } else if (IsText(type, "activate")) {
    f.Self(tv_active) = CValue(true);
    f.Self(tv_mode) = CValue("step_end");
  }
}

bool In(const CScriptFrame& f, const char* mode) { return IsText(f.Self(tv_mode).Get(), mode); }

}  // namespace tutorial_machine

QXL_EVENT(obj_tutorial, Create, 0) {
  using namespace tut;
  Game_SetDepth(f, -100);
  f.Self(tv_active) = CValue(true);
  f.Self(tv_mode) = CValue("step_start");
  Blur(f, true);
  f.Self(tv_surf) = f.Call(tf_surface_create, {CValue(480), CValue(270)});
  f.Self(tv_current_step) = CValue(0);
  f.Self(tv_active_messages) = CValue(0);
  f.Self(tv_message_tween_t) = CValue(0);
  f.Self(tv_message_tween_time) = CValue(30);
  f.Self(tv_active_arrows) = CValue(0);
  f.Self(tv_arrow_sprite) = Game_ObjectIndex(f, "spr_tutorial_arrow");
  f.Self(tv_arrow_ii) = CValue(0);
  // A data file without the arrow (a test world) animates nothing.
  const CValue arrow = f.Self(tv_arrow_sprite);
  f.Self(tv_arrow_iis) = arrow.Real() >= 0 ? f.Call(tf_sprite_get_number, {arrow}) : CValue(0);
  f.Self(tv_arrow_is) = CValue(0.15);
  f.Self(tv_action_done) = CValue(false);
  f.Self(tv_wait_t) = CValue(0);
  f.Self(tv_wait_time) = CValue(0);
  f.Self(tv_steps) = CValue(0);
}

QXL_EVENT(obj_tutorial, Step, 0) {
  using namespace tut;
  using namespace tutorial_machine;
  const bool gamepad = UsingGamepad(f);
  if (In(f, "step_start")) StartRow(f);
  if (In(f, "tween_in_message")) {
    f.Self(tv_message_tween_t) += CValue(1);
    const int newest = f.Self(tv_active_messages).Int() - 1;
    f.Self(tv_active_message_alpha)[newest] =
        f.Call(qxl_Script_scr_tween_in_lin,
               {f.Self(tv_message_tween_t).Get(), CValue(0), CValue(1), f.Self(tv_message_tween_time).Get()});
    if (Reached(f.Self(tv_message_tween_t).Real(), f.Self(tv_message_tween_time).Real())) {
      f.Self(tv_message_tween_t) = CValue(0);
      f.Self(tv_mode) = CValue("step_wait");
    }
  }
  if (In(f, "step_wait")) {
    if (ClickPressed(f) || (gamepad && Flag(Game_CallByName(f, tc_input_check_pressed, {CValue("accept")})))) {
      f.Self(tv_mode) = CValue("step_end");
    }
  }
  if (In(f, "wait")) {
    f.Self(tv_wait_t) += CValue(1);
    if (Reached(f.Self(tv_wait_t).Real(), Num(f.Self(tv_wait_time).Get()))) {
      f.Self(tv_wait_t) = CValue(0);
      f.Self(tv_mode) = CValue("step_end");
    }
  }
  if (In(f, "action_wait")) {
    f.Self(tv_active) = CValue(false);
    if (Flag(f.Self(tv_action_done).Get())) {
      f.Self(tv_action_done) = CValue(false);
      f.Self(tv_mode) = CValue("step_end");
      Blur(f, true);
    }
  }
  bool ended = false;
  if (In(f, "step_end")) {
    f.Self(tv_current_step) += CValue(1);
    if (f.Self(tv_current_step).Real() < f.Self(tv_steps).Real()) {
      f.Self(tv_mode) = CValue("step_start");
    } else {
      f.Self(tv_current_step) = CValue(f.Self(tv_steps).Real() - 1);
      Blur(f, false);
      ended = true;
    }
  }
  f.Self(tv_arrow_ii) += f.Self(tv_arrow_is).Get();
  if (Reached(f.Self(tv_arrow_ii).Real(), Num(f.Self(tv_arrow_iis).Get()))) f.Self(tv_arrow_ii) = CValue(0);
  // The end's destruction comes after the arrow's advance, which it would not see anyway.
  if (ended) f.Call(tf_instance_destroy);
}

QXL_EVENT(obj_blur_mask, Create, 0) {
  using namespace tut;
  f.Self(tv_x1) = CValue(200);
  f.Self(tv_x2) = CValue(240);
  f.Self(tv_y1) = CValue(80);
  f.Self(tv_y2) = CValue(120);
  f.Self(tv_alpha) = CValue(0);
  f.Self(tv_tween_in) = CValue(true);
  f.Self(tv_tween_in_t) = CValue(0);
  f.Self(tv_tween_in_time) = CValue(30);
}

QXL_EVENT(obj_blur_mask, Step, 0) {
  using namespace tut;
  if (!Flag(f.Self(tv_tween_in).Get())) return;
  f.Self(tv_tween_in_t) += CValue(1);
  f.Self(tv_alpha) = f.Call(qxl_Script_scr_tween_in_lin,
                            {f.Self(tv_tween_in_t).Get(), CValue(0), CValue(1), f.Self(tv_tween_in_time).Get()});
  if (Reached(f.Self(tv_tween_in_t).Real(), f.Self(tv_tween_in_time).Real())) f.Self(tv_tween_in) = CValue(false);
}
