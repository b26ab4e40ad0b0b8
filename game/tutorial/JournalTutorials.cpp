// The journal's tutorials: the journal itself (the first openings, until one
// is played to its end), swift skills (the first swift skill in a road
// event's bar) and the reminder to spend skill points on arrival.
// Invariant: the journal and swift tutorials mark their run counter slot
// only when they end, so an unfinished one comes again; the gamepad choice
// and the number of rows are fixed in Create.
#include "game/tutorial/TutorialRows.h"

// Lays out three journal lessons as ordered rows of masks, arrows, messages and clears, and
// records two of them as played. Each Create runs the inherited handler first and then appends its
// rows through a single Rows object, so the order of the statements is the order of the lesson. No
// stepping or drawing is done here; that is left to what the objects inherit. The Destroy handlers
// write the lesson's slot, and the skill point reminder has none.
QXL_EVENT(obj_journal_tutorial, Create, 0) {
  using namespace tut;
  // Read once, so the texts chosen below and the extra last row agree on one device. The lesson
  // has 32 rows with a gamepad and 31 without.
  const bool gp = UsingGamepad(f);
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                                             // row 0
  // The four numbers are two corners, not a position and a size: 0 to 240 across and 0 to 270 down
  // is the left half of a 480 by 270 screen.
  r.Row("whole_journal", "blur_mask").Rect(0, 0, 240, 270);                                                  // row 1
  r.Row("intro", "message").Message("This is your Journal", 120, 60).NoMasks();                              // row 2
  r.Row("clear_blur_masks", "clear_blur_masks");                                                             // row 3
  // Shares its name with rows 1 and 11 but covers only 21 to 86 down, so a row's name does not
  // identify it.
  r.Row("whole_journal", "blur_mask").Rect(0, 21, 240, 86);                                                  // row 4
  r.Row("skills", "message").Message("These are your [#E4ACF1]EQUIPPED SKILLS[/color]", 120, 86).NoMasks();  // row 5
  r.Row("clear_blur_masks", "clear_blur_masks");                                                             // row 6
  // Masks and messages are cleared by separate row kinds. This one is needed because row 9 writes
  // at 120, 86, the very spot where row 5 still stands.
  r.Row("intro_clear", "clear_messages");                                                                    // row 7
  r.Row("loadout_mask", "blur_mask").Rect(0, 92, 240, 197);                                                  // row 8
  r.Row("loadout", "message").Message("This is your [#E4ACF1]SKILL LOADOUT[/color]", 120, 86).NoMasks();     // row 9
  r.Row("clear_blur_masks", "clear_blur_masks");                                                             // row 10
  r.Row("whole_journal", "blur_mask").Rect(0, 0, 240, 270);                                                  // row 11
  r.Row("clear_messages", "clear_messages");                                                                 // row 12
  r.Row("dragging", "message")
      .Message("You can drag [#E4ACF1]SKILLS[/color] from your [#E4ACF1]LOADOUT[/color] up to your skill bar", 240, 86)
      .Gamepad(gp, "You can move [#E4ACF1]SKILLS[/color] from your [#E4ACF1]LOADOUT[/color] up to your skill bar")
      .NoMasks();  // row 13
  // Stands 10 below row 13 with no clear between them, so both can be read together. The gamepad
  // text is a different instruction and not a rewording: it explains picking a skill up, where the
  // mouse text explains unequipping.
  r.Row("dragging", "message")
      .Message("Likewise, you can drag [#E4ACF1]SKILLS[/color] down to your [#E4ACF1]LOADOUT[/color] to unequip them.",
               240, 96)
      .Gamepad(gp, "Pick up an unlocked or equipped skill by pressing [spr_gp_icon_face3,0].")
      .NoMasks();                                         // row 14
  r.Row("clear_messages", "clear_messages");              // row 15
  r.Row("clear_blur_masks", "clear_blur_masks");          // row 16
  r.Row("lock_mask", "blur_mask").Rect(0, 92, 240, 197);  // row 17
  // The longer gamepad text brings its own x, 140 in place of 120. The heights stay 75 here and 85
  // in row 19, so the two lines do not overlap on either device.
  r.Row("dragging", "message")
      .Message("Unlock new [#E4ACF1]SKILLS[/color] by clicking and holding on them.", 120, 75)
      .GamepadAt(gp, "Unlock new [#E4ACF1]SKILLS[/color] by selecting them and holding down [spr_gp_icon_face1,0].",
                 140)
      .NoMasks();  // row 18
  r.Row("dragging", "message")
      .Message("You can right-click [#E4ACF1]SKILLS[/color] to see more info about them.", 120, 85)
      .GamepadAt(gp, "You can press [spr_gp_icon_face4,0] to see more info about each skill.", 140)
      .NoMasks();                                                                                          // row 19
  // Only the mask goes. The messages at 75 and 85 may stay, since rows 22 and 23 write lower down
  // at 167 and 177; row 25 then removes the four together.
  r.Row("clear_blur_masks", "clear_blur_masks");                                                           // row 20
  r.Row("lock_mask", "blur_mask").Rect(0, 189, 71, 210);                                                   // row 21
  r.Row("dragging", "message").Message("You'll need skill points to unlock skills.", 100, 167).NoMasks();  // row 22
  r.Row("dragging", "message").Message("Gain skill points by completing roads.", 100, 177).NoMasks();      // row 23
  r.Row("clear_blur_masks", "clear_blur_masks");                                                           // row 24
  r.Row("clear_messages", "clear_messages");                                                               // row 25
  // Sits just below the region of the next row and points up at it: 176 lies between 162 and 192,
  // and 20 is under its lower edge at 18. Move the two together.
  r.Row("threat_arrow_a", "arrow").Arrow(176, 20, 90);                                                     // row 26
  r.Row("lock_mask", "blur_mask").Rect(162, 6, 192, 18);                                                   // row 27
  r.Row("dragging", "message").Message("Here you can check your TRAITS.", 225, 28).NoMasks();              // row 28
  r.Row("dragging", "message")
      .Message("TRAITS are passive skills that you will gain during your journey.", 225, 38)
      .NoMasks();                                 // row 29
  r.Row("clear_blur_masks", "clear_blur_masks");  // row 30
  // Added last so that rows 0 to 30 keep the same numbers on both devices. Its height of 48
  // continues the lines at 28 and 38.
  if (gp)
    r.Row("intro", "message")
        .Message("Press [spr_gp_icon_lb,0] and [spr_gp_icon_rb,0] to switch tabs.", 225, 48)
        .NoMasks();  // row 31
}

// Each lesson needs a slot number of its own, 41 here and 44 for the swift lesson; sharing one
// would make playing either count for both.
QXL_EVENT(obj_journal_tutorial, Destroy, 0) { tut::SetSlot(f, 41); }

QXL_EVENT(obj_swift_journal_tutorial, Create, 0) {
  using namespace tut;
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                                               // row 0
  // Covers the whole screen in spite of its name, and no later row takes it off. The three
  // messages below stack at 120, 130 and 140, so they need no clear between them.
  r.Row("left_mask", "blur_mask").Rect(0, 0, 480, 270);                                                        // row 1
  r.Row("intro", "message").Message("You have unlocked a [#E4ACF1]SWIFT[/color] skill.", 240, 120).NoMasks();  // row 2
  r.Row("intro", "message")
      .Message("When you use a [#E4ACF1]SWIFT[/color] skill, you automatically gain an extra turn.", 240, 130)
      .NoMasks();  // row 3
  r.Row("intro", "message")
      .Message("Just as when you get a [#4abbb5]PERFECT HIT[/color].", 240, 140)
      .NoMasks();  // row 4
}

QXL_EVENT(obj_swift_journal_tutorial, Destroy, 0) { tut::SetSlot(f, 44); }

QXL_EVENT(obj_open_journal_tutorial, Create, 0) {
  using namespace tut;
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                           // row 0
  r.Row("intro", "message").Message("You've got some skill points!", 240, 120).NoMasks();  // row 1
  r.Row("intro", "message")
      .Message("Don't forget to open your journal to learn new skills.", 240, 128)
      .NoMasks();                                                                                           // row 2
  // Needed because rows 4 and 5 reuse the places of rows 1 and 2, at heights 120 and 128; without
  // it the new lines would be written over the old ones.
  r.Row("intro_clear", "clear_messages");                                                                   // row 3
  r.Row("intro", "message").Message("You can access your journal from your CAR MENU", 240, 120).NoMasks();  // row 4
  r.Row("intro", "message")
      .Message("Oh, and if you're out of skill uses, you should probably rest.", 240, 128)
      .NoMasks();  // row 5
}
