// The garage's and the trunk's tutorials: the garage window on the first
// visit of a run, moving items from a shop into the trunk and using an item
// in the trunk (both until one is played to its end).
// Invariant: rows marked for a gamepad exist only when one was in use at
// creation; the item tutorials mark their slot only when they end.
#include "game/tutorial/TutorialRows.h"

QXL_EVENT(obj_garage_tutorial, Create, 0) {
  using namespace tut;
  const bool gp = UsingGamepad(f);
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                                        // row 0
  r.Row("mirror_mask", "blur_mask").Rect(240, 0, 480, 200);                                             // row 1
  r.Row("intro", "message").Message("Welcome to the Garage!", 180, 80);                                 // row 2
  r.Row("intro_clear", "clear_messages");                                                               // row 3
  r.Row("clear_blur_masks", "clear_blur_masks");                                                        // row 4
  r.Row("mirror_mask", "blur_mask").Rect(276, 4, 320, 17);                                              // row 5
  r.Row("intro", "message").Message("You can install upgrades and customize your car here.", 294, 24);  // row 6
  r.Row("clear_blur_masks", "clear_blur_masks");                                                        // row 7
  r.Row("intro_clear", "clear_messages");                                                               // row 8
  r.Row("mirror_mask", "blur_mask").Rect(242, 4, 275, 17);                                              // row 9
  r.Row("intro", "message").Message("It's also the place to repair your car.", 294, 24);                // row 10
  if (gp)
    r.Row("intro", "message")
        .Message("Press [spr_gp_icon_lb,0] and [spr_gp_icon_rb,0] to switch tabs.", 294, 34);  // row 11
}

QXL_EVENT(obj_item_drag_tutorial, Create, 0) {
  using namespace tut;
  const bool gp = UsingGamepad(f);
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");           // row 0
  r.Row("mirror_mask", "blur_mask").Rect(0, 0, 480, 270);  // row 1
  r.Row("intro", "message")
      .Message("Click and drag items from your home into your trunk", 340, 140)
      .Gamepad(gp, "Use [spr_gp_icon_ls,0] or [spr_gp_icon_dpad,0] to select an item.");  // row 2
  r.Row("intro", "message")
      .Message("You can also shift-click items to move them instantly", 340, 150)
      .Gamepad(gp, "Press [spr_gp_icon_face1,0] to move selected item to your trunk");  // row 3
  if (gp) r.Row("clear_messages", "clear_messages");                                    // row 4
  if (gp)
    r.Row("intro", "message")
        .Message("Press [spr_gp_icon_lt,0] or [spr_gp_icon_rt,0] to switch window.", 240, 150);  // row 5
}

QXL_EVENT(obj_item_drag_tutorial, Destroy, 0) { tut::SetSlot(f, 70); }

QXL_EVENT(obj_item_use_tutorial, Create, 0) {
  using namespace tut;
  const bool gp = UsingGamepad(f);
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");           // row 0
  r.Row("mirror_mask", "blur_mask").Rect(0, 0, 480, 270);  // row 1
  r.Row("intro", "message")
      .Message("Right-click an item in your trunk to use it.", 108, 140)
      .Gamepad(gp,
               "Select an item with [spr_gp_icon_ls,0] or [spr_gp_icon_dpad,0] and press [spr_gp_icon_face1,0] to use "
               "it.");  // row 2
}

QXL_EVENT(obj_item_use_tutorial, Destroy, 0) { tut::SetSlot(f, 69); }
