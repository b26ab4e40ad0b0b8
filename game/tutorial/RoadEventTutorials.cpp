// The two tutorials of the road events: the whole first road event of a
// run, step by step (threats, skills, a guided use of two skills, the road
// phase, escaping and the glovebox), and the passengers' portraits once.
// Invariant: the tables are fixed at creation; the keyboard-and-mouse or
// the gamepad wording of a row is chosen once, in Create, and both
// wordings of a row stand at the same place.
#include "game/tutorial/TutorialRows.h"

// Create only fills the table: each call adds one row, and the order of the calls is the order of
// the lesson. The first string is not a unique key, since several rows share one, such as
// `perfect_message`; the second names the kind of row. A row put in or taken out shifts the
// numbers noted behind all later rows.
QXL_EVENT(obj_road_event_tutorial, Create, 0) {
  using namespace tut;
  // Read once and handed to the rows that have a second wording. Changing to another input device
  // after this point leaves the texts as they are.
  const bool gp = UsingGamepad(f);
  // The parent's Create runs before the first row is added, so whatever it sets up is in place
  // when the table is filled.
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");                                  // row 0
  // The only message of this table with NoMasks, and also the only one that comes before the first
  // `blur_mask` row.
  r.Row("intro", "message").Message("This is a Road Event", 240, 130).NoMasks();  // row 1
  r.Row("intro_clear", "clear_messages");                                         // row 2
  // Rect takes left, top, right and bottom. This one spans 196 to 284, centred on 240, and the two
  // arrows stand 2 pixels outside its sides, at 194 and 286.
  r.Row("threat_mask", "blur_mask").Rect(196, 234, 284, 250);                     // row 3
  // The last number of an arrow is its angle. The table uses 0 to the left of a target, 180 to the
  // right, 90 below and 270 above, so that the arrow points at the target.
  r.Row("threat_arrow_a", "arrow").Arrow(194, 244, 0);                            // row 4
  r.Row("threat_arrow_b", "arrow").Arrow(286, 244, 180);                          // row 5
  r.Row("threat_a", "message")
      .Message("These symbols, that represents the road event, are called [#46B283]THREAT[/color]", 240, 212);  // row 6
  // Clears the text only. The mask and arrows around the threats stay for the next part, which
  // still talks about them, until rows 17 and 19.
  r.Row("clear_messages", "clear_messages");                                                                    // row 7
  // Starts one sentence that is built up over five messages. This line stands at 202, and the four
  // resources follow on one line at 212, at x 120, 180, 300 and 360, evenly placed around 240.
  r.Row("threat_b", "message")
      .Message("Each [#46B283]THREAT[/color] corresponds to one of your resources:", 240, 202);  // row 8
  // From here a mask row comes before each resource's message, so the place is marked when its
  // name appears. No clear row stands between them, so the marks add up until all four resources
  // show.
  r.Row("threat_mask_energy", "blur_mask").Rect(3, 211, 67, 230);                                // row 9
  r.Row("threat_c", "message")
      .Message("[spr_threat_warning_energy_status,0,0] [#60BA49]Energy[/color]", 120, 212);  // row 10
  r.Row("threat_mask_money", "blur_mask").Rect(3, 250, 69, 266);                             // row 11
  r.Row("threat_money", "message")
      .Message("[spr_threat_warning_money_status,0,0] [#FFBD00]Cash[/color]", 180, 212);  // row 12
  r.Row("threat_mask_durability", "blur_mask").Rect(410, 212, 478, 228);                  // row 13
  r.Row("threat_durability", "message")
      .Message("[spr_threat_warning_car_status,0,0] [#00AEF0]Durability[/color]", 300, 212);  // row 14
  r.Row("threat_mask_gas", "blur_mask").Rect(409, 232, 478, 266);                             // row 15
  // The string at the front says energy, but this is the Gas row: it belongs to the mask of row 15
  // and ends the sentence begun in row 8.
  r.Row("threat_energy", "message")
      .Message("and [spr_threat_warning_gas_status,0,0] [#FF9557]Gas[/color]", 360, 212);    // row 16
  // Masks, messages and arrows each have their own kind of clear row, so a full change of subject
  // takes three. Leaving one out carries that kind over into the next part.
  r.Row("clear_blur_masks", "clear_blur_masks");                                             // row 17
  r.Row("clear_messages", "clear_messages");                                                 // row 18
  r.Row("clear_arrows", "clear_arrows");                                                     // row 19
  // Covers the whole strip of skills, from 145 to 328. Later masks pick out parts of it, so these
  // literals must be moved together if the strip is ever drawn elsewhere.
  r.Row("skills_mask", "blur_mask").Rect(145, 52, 328, 108);                                 // row 20
  r.Row("skills_arrow_a", "arrow").Arrow(141, 82, 0);                                        // row 21
  r.Row("skills_arrow_b", "arrow").Arrow(332, 82, 180);                                      // row 22
  // Messages that stay up together are set 10 pixels apart, here at 130, 140 and 150. The next
  // group starts at 130 again, which works only because a `clear_messages` row comes first.
  r.Row("skills_a", "message").Message("These are your [#E4ACF1]SKILLS[/color]", 240, 130);  // row 23
  r.Row("skills_b", "message")
      .Message("you need to use skills in order to remove the [#46B283]THREAT[/color]", 240, 140);  // row 24
  r.Row("skills_c", "message")
      .Message("during the player-phase you can use [#46B283]ONE[/color] skill.", 240, 150);  // row 25
  r.Row("clear_blur_masks", "clear_blur_masks");                                              // row 26
  r.Row("clear_messages", "clear_messages");                                                  // row 27
  r.Row("clear_arrows", "clear_arrows");                                                      // row 28
  // Marks the dots of one skill only. Its span of 186 to 218 lies inside that of row 46, so the
  // skill used as the example here is the one the player is asked to use later.
  r.Row("skill_uses", "blur_mask").Rect(186, 64, 218, 76);                                    // row 29
  r.Row("skill_uses_arrow_a", "arrow").Arrow(184, 71, 0);                                     // row 30
  r.Row("skill_uses_arrow_b", "arrow").Arrow(220, 71, 180);                                   // row 31
  r.Row("skills_uses_a", "message")
      .Message("The dots [spr_skill_dot_example] shows how many USES a skill has", 240, 130);  // row 32
  r.Row("skills_uses_b", "message")
      .Message("When you're out of uses, the skill can't be used until you rest.", 240, 140);  // row 33
  r.Row("clear_blur_masks", "clear_blur_masks");                                               // row 34
  r.Row("clear_messages", "clear_messages");                                                   // row 35
  r.Row("clear_arrows", "clear_arrows");                                                       // row 36
  // The same skill again, now its lower edge: 184 to 220 across and 94 to 106 down, with the
  // arrows 2 pixels outside at 182 and 222.
  r.Row("skill_bottoms", "blur_mask").Rect(184, 94, 220, 106);                                 // row 37
  r.Row("skill_bottom_arrow_a", "arrow").Arrow(182, 100, 0);                                   // row 38
  r.Row("skill_bottom_arrow_b", "arrow").Arrow(222, 100, 180);                                 // row 39
  r.Row("skills_bottom_a", "message")
      .Message("The bottom icons shows what [#46B283]TYPE OF THREAT[/color] the skill can remove", 240, 130);  // row 40
  r.Row("skills_bottom_b", "message")
      .Message(
          "white STAR-icons ([spr_threat_solution_icons_small_all,0,0]) can remove [#46B283]THREAT[/color] of ANY type",
          240, 140);  // row 41
  r.Row("skills_bottom_c", "message")
      .Message("X-icons ([spr_threat_solution_icons_small_space,0,0]) remove no [#46B283]THREAT[/color]", 240,
               150);                                                 // row 42
  r.Row("clear_blur_masks", "clear_blur_masks");                     // row 43
  r.Row("clear_messages", "clear_messages");                         // row 44
  r.Row("clear_arrows", "clear_arrows");                             // row 45
  // One arrow from below is enough for a single skill: x 201 is the middle of 184 to 218, and y
  // 106 is 2 pixels under the mask.
  r.Row("relax_mask", "blur_mask").Rect(184, 64, 218, 104);          // row 46
  r.Row("relax_arrow", "arrow").Arrow(201, 106, 90);                 // row 47
  // The two targets are masked one by one, so the space between 253 and 270 is not marked. Each
  // arrow stands under the middle of its target: 247 for 240 to 253, and 277 for 270 to 284.
  r.Row("relax_target_mask", "blur_mask").Rect(240, 236, 253, 248);  // row 48
  r.Row("relax_target_arrow_a", "arrow").Arrow(247, 250, 90);        // row 49
  r.Row("relax_target_mask", "blur_mask").Rect(270, 236, 284, 248);  // row 50
  r.Row("relax_target_arrow_b", "arrow").Arrow(277, 250, 90);        // row 51
  // The skill is called by its name in the text but marked by fixed coordinates. The two agree
  // only while that skill is drawn in this place.
  r.Row("relax_a", "message")
      .Message(
          "Use the skill [#E4ACF1]'RELAX'[/color] and align it with the [#46B283]THREAT[/color] on the bottom to "
          "remove it.",
          240, 130);  // row 52
  // The mouse wording speaks of dragging, which a gamepad can't do, so the other text replaces the
  // whole line instead of just the name of a button.
  r.Row("relax_b", "message")
      .Message("Click and drag the skill to the threat icons in the bottom display.", 240, 140)
      .Gamepad(gp,
               "Select the skill with [spr_gp_icon_face1,0]. Use [spr_gp_icon_dpad,0] or [spr_gp_icon_ls,0] to change "
               "target.");                                            // row 53
  // The row holds no condition of its own, unlike `wait` with its number. It stands before the
  // three clear rows so that the instruction, masks and arrows are still up while the player acts.
  r.Row("relax_wait", "action_wait");                                 // row 54
  r.Row("clear_blur_masks", "clear_blur_masks");                      // row 55
  r.Row("clear_messages", "clear_messages");                          // row 56
  r.Row("clear_arrows", "clear_arrows");                              // row 57
  // The only timed row of the table. It sets a pause of 40 between the player's action and the
  // `activate` row. Each of the four `action_wait` rows has its `activate` further on, and a new
  // one should keep that pairing.
  r.Row("relax_done_wait", "wait").Wait(40);                          // row 58
  r.Row("relax_done_activate", "activate");                           // row 59
  r.Row("extra_turn_mask", "blur_mask").Rect(71, 253, 406, 268);      // row 60
  r.Row("perfect_message", "message").Message("PERFECT!", 240, 130);  // row 61
  r.Row("perfect_message", "message")
      .Message("When EACH of the skill icons remove [#46B283]THREAT[/color] you get a [#4abbb5]PERFECT[/color] hit.",
               240, 140);                         // row 62
  // Row 65 goes to the same place as row 62, 240 by 140, so the old text has to go first or the
  // two would overlap.
  r.Row("clear_messages", "clear_messages");      // row 63
  r.Row("clear_blur_masks", "clear_blur_masks");  // row 64
  r.Row("perfect_message", "message")
      .Message(
          "When you get a [#4abbb5]PERFECT[/color] hit, you get an [#E4ACF1]EXTRA TURN[/color]\nThis means you can use "
          "ANOTHER skill this turn!",
          240, 140);                                                                                           // row 65
  r.Row("clear_messages", "clear_messages");                                                                   // row 66
  // Moves on to the skill left of the earlier example: 150 to 176 here, and 144 to 182 in row 75,
  // where the player is told to use it.
  r.Row("skill_costs", "blur_mask").Rect(150, 65, 176, 76);                                                    // row 67
  r.Row("skill_cost_arrow_a", "arrow").Arrow(148, 72, 0);                                                      // row 68
  r.Row("skill_cost_arrow_b", "arrow").Arrow(178, 72, 180);                                                    // row 69
  r.Row("costs_message_a", "message").Message("Some skills have costs. It is shown here.", 240, 130);          // row 70
  // The cost is written into the text and not read from the skill, so a change to that skill's
  // cost needs a change here too.
  r.Row("costs_message_b", "message").Message("This skill costs [#60BA49]1 Energy[/color] to use", 240, 140);  // row 71
  r.Row("clear_blur_masks", "clear_blur_masks");                                                               // row 72
  r.Row("clear_messages", "clear_messages");                                                                   // row 73
  r.Row("clear_arrows", "clear_arrows");                                                                       // row 74
  r.Row("have_a_go_mask", "blur_mask").Rect(144, 64, 182, 105);                                                // row 75
  r.Row("have_a_go_arrow", "arrow").Arrow(161, 106, 90);                                                       // row 76
  r.Row("have_a_go_message", "message")
      .Message("Go ahead and use the [#E4ACF1]'Have a Go'[/color] skill to remove another [#46B283]THREAT[/color]", 240,
               130);                                                // row 77
  // The second guided action. The message of row 77 stays up until this row is passed, and row 79
  // then takes it away.
  r.Row("haveago_wait", "action_wait");                             // row 78
  r.Row("clear_messages", "clear_messages");                        // row 79
  r.Row("clear_arrows", "clear_arrows");                            // row 80
  r.Row("relax_done_activate", "activate");                         // row 81
  r.Row("perfect_message", "message").Message("GREAT!", 240, 130);  // row 82
  // Takes the short praise away before row 84 uses the same place, 240 by 130.
  r.Row("clear_messages", "clear_messages");                        // row 83
  r.Row("perfect_message", "message")
      .Message("Even though you got another [#4abbb5]PERFECT HIT[/color], your turn will end.", 240, 130);  // row 84
  r.Row("perfect_message", "message")
      .Message("You may only get [#E4ACF1]ONE[/color] extra turn each player phase.", 240, 140);  // row 85
  r.Row("clear_messages", "clear_messages");                                                      // row 86
  // Rows 87 to 89 explain the road phase before the wait in row 96, so the player has read what
  // the icons mean by the time the attack comes.
  r.Row("turn_end_a", "message")
      .Message(
          "On the ROAD PHASE, the [#46B283]THREAT[/color] with a "
          "[spr_threat_status_attack_example][#EE783C]WARNING[/color] icon over them will ATTACK you",
          240, 130);  // row 87
  r.Row("turn_end_b", "message")
      .Message("Each threat deals damage to its corresponding resource.", 240, 140);  // row 88
  r.Row("turn_end_c", "message")
      .Message("There are different kinds of [#EE783C]THREAT WARNINGS[/color].", 240, 150);  // row 89
  // Marks the button that row 92 speaks of. The arrow comes from above this time: x 319 is the
  // middle of 313 to 324, and y 206 is 2 pixels over the mask.
  r.Row("have_a_go_mask", "blur_mask").Rect(313, 208, 324, 221);                             // row 90
  r.Row("have_a_go_arrow", "arrow").Arrow(319, 206, 270);                                    // row 91
  // Set at 185 instead of 160, just above the arrow, and so close to the button it describes. The
  // gamepad wording drops the part about hovering.
  r.Row("turn_end_d", "message")
      .Message("You can hover over them to see what they do, or check a full list by pressing this button.", 240, 185)
      .Gamepad(gp,
               "You can press [spr_gp_icon_rs,0] to see a full list of [#EE783C]THREAT WARNINGS[/color].");  // row 92
  r.Row("clear_blur_masks", "clear_blur_masks");                                                             // row 93
  r.Row("clear_messages", "clear_messages");                                                                 // row 94
  r.Row("clear_arrows", "clear_arrows");                                                                     // row 95
  // The third wait. All messages, masks and arrows have been cleared by the rows before it, so
  // nothing of the lesson covers the road phase.
  r.Row("attack_wait", "action_wait");                                                                       // row 96
  r.Row("attack_done_activate", "activate");                                                                 // row 97
  r.Row("perfect_message", "message")
      .Message(
          "After the ROAD PHASE, something will happen, and new [#EE783C]THREAT WARNING[/color] will be displayed.",
          240, 130);  // row 98
  r.Row("perfect_message", "message")
      .Message("You defeat the road event when ALL [#46B283]THREAT[/color] is removed.", 240, 140);  // row 99
  r.Row("clear_blur_masks", "clear_blur_masks");                                                     // row 100
  r.Row("clear_messages", "clear_messages");                                                         // row 101
  r.Row("clear_arrows", "clear_arrows");                                                             // row 102
  // The last wait. What follows, escaping and the glovebox, asks for no action and is made of
  // messages alone.
  r.Row("player_phase_wait", "action_wait");                                                         // row 103
  r.Row("activate again", "activate");                                                               // row 104
  // The pedal lies left of the centre, so its arrow and messages move with it: the arrow to x 126,
  // the middle of 99 to 154, and the texts to x 142.
  r.Row("gas_pedal_mask", "blur_mask").Rect(99, 212, 154, 248);                                      // row 105
  r.Row("gas_pedal_arrow", "arrow").Arrow(126, 208, 270);                                            // row 106
  r.Row("gas_pedal_message_a", "message")
      .Message("You can escape from events by holding down the [#E4ACF1]GAS PEDAL[/color].", 142, 180)
      .Gamepad(gp, "You can escape from events by holding down [spr_gp_icon_rt,0].");  // row 107
  // Names no control, so one wording serves both mouse and gamepad.
  r.Row("gas_pedal_message_b", "message")
      .Message("Before escaping, each [#46B283]THREAT[/color] will damage you.", 142, 190);  // row 108
  r.Row("clear_blur_masks", "clear_blur_masks");                                             // row 109
  r.Row("clear_messages", "clear_messages");                                                 // row 110
  r.Row("clear_arrows", "clear_arrows");                                                     // row 111
  // Built like the pedal part: the arrow 4 pixels above the mask, and the messages at 180 and 190
  // above the arrow.
  r.Row("glovebox_mask", "blur_mask").Rect(325, 211, 405, 248);                              // row 112
  r.Row("glovebox_arrow", "arrow").Arrow(362, 207, 270);                                     // row 113
  r.Row("glovebox_message", "message")
      .Message("This is your glovebox. You can place small items here.", 340, 180);  // row 114
  r.Row("glovebox_message", "message")
      .Message("Some items can be [#E4ACF1]USED JUST LIKE SKILLS[/color] during road events!", 340, 190);  // row 115
  r.Row("clear_blur_masks", "clear_blur_masks");                                                           // row 116
}

// The same kind of table, but with no wait and no `activate` row: it shows one message and asks
// for nothing. The arrows stand 2 pixels outside the mask's sides, at 143 and 330.
QXL_EVENT(obj_hh_event_tutorial, Create, 0) {
  using namespace tut;
  const bool gp = UsingGamepad(f);
  Inherited(f);
  Rows r(f);
  r.Row("clear_blur_masks", "clear_blur_masks");            // row 0
  r.Row("mirror_mask", "blur_mask").Rect(145, 4, 328, 46);  // row 1
  r.Row("threat_arrow_a", "arrow").Arrow(143, 16, 0);       // row 2
  r.Row("threat_arrow_b", "arrow").Arrow(330, 16, 180);     // row 3
  // Stands at y 60, below the mask that ends at 46, so the text doesn't cover the portraits. The
  // mouse wording breaks into two lines, while the gamepad wording is a single one.
  r.Row("intro", "message")
      .Message("You can click on the portraits of your passengers\nto see their skills.", 240, 60)
      .Gamepad(gp, "Press [spr_gp_icon_lb,0] and [spr_gp_icon_rb,0] to see your passengers' skills.")
      .NoMasks();                                 // row 4
  r.Row("clear_blur_masks", "clear_blur_masks");  // row 5
}
