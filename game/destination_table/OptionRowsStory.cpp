// Option rows 63 to 102: the story places (rehab home, friend's house,
// party cabin), the mountain, the inherited land, the race track, the old
// hospital, the festival grounds, the hospital and the empty plot.
// Invariant: every row takes the shop family's texts and the goal icon but
// the rehab home; the race post's companion is the row written after it.
#include "game/destination_table/DestTableKit.h"

// Appends forty rows to the option table, one chained statement per place. Row opens a row with
// its key, its kind of stop and a label, and the calls chained to it fill that same row with
// texts, sprites, icon, spacing and any quest or dialogue link. Nothing is returned, so the only
// result is what rows holds afterwards. Numbering starts at 63, so the earlier rows must already
// be in the table when this runs. The order of the statements is itself data: a row added or moved
// in the middle shifts the number of each row behind it.
void DestTable_StoryPlaces(COptionRows& rows) {
  // Used by the 39 rows after the rehab home, including those of kind "none", so a new number here
  // changes the icon of scenery as well as of real goals.
  constexpr int32_t kGoal = 4048;
  // Home, friend and party.
  rows.Row("rehab_home", "shop", "Home")
      .Texts("shop")
      .Sprite(1489)
      .Light(1488)
      .Icon(4065)
      .Enter(117)
      .Shop("home", "food")
      .HhPos(450)
      .Interact(249);
  // A row of kind "goal" names the quest it belongs to through dn_option_goal_quest, and the five
  // goal rows here all do so. This row calls neither HhPos nor NoHh, so it keeps whatever
  // hitchhiker setting a fresh row starts with.
  rows.Row("friends_house", "goal", "Friend's Home")
      .Texts("shop")
      .Sprite(237)
      .Light(238)
      .Icon(kGoal)
      .Set(dn_option_goal_quest, CValue("demo_main"))
      .Interact(227);
  // Same pattern as the friend's house with the quest "party", but with a hitchhiker position of
  // its own.
  rows.Row("party_cabin", "goal", "Party Cabin")
      .Texts("shop")
      .Sprite(239)
      .Light(240)
      .Icon(kGoal)
      .Set(dn_option_goal_quest, CValue("party"))
      .HhPos(552)
      .Interact(229);

  // Mountain: the tourist centre gives the quest, the flag on the summit closes it.
  rows.Row("mountain_base", "give_quest", "Tourist Center")
      .Texts("shop")
      .Sprite(1487)
      .Light(1486)
      .Icon(kGoal)
      .Set(dn_option_quest, CValue("mountain"))
      .HhPos(385)
      .Interact(224);
  // The quest name must stay the same string as the one in mountain_base. That row stores it under
  // dn_option_quest and this one under dn_option_goal_quest, so renaming only one of them would
  // part the giver from the goal.
  rows.Row("mountain_flag", "goal", "Mountain Flag")
      .Texts("shop")
      .Sprite(241)
      .Icon(kGoal)
      .Set(dn_option_goal_quest, CValue("mountain"))
      .NoHh()
      .Interact(48);
  // The flag, the three rock rows and the sign share the Interact value 48, so a change to that
  // distance on the mountain has to be made in five rows.
  rows.Row("mountain_rock", "none", "ROCK").Texts("shop").Sprite(242).Icon(kGoal).HhPos(20).Interact(48).Gaps(16, 16);
  rows.Row("mountain_rock_stack_1", "none", "ROCK")
      .Texts("shop")
      .Sprite(243)
      .Icon(kGoal)
      .NoHh()
      .Interact(48)
      .Gaps(48, 16);
  rows.Row("mountain_rock_stack_2", "none", "Party Cabin")
      .Texts("shop")
      .Sprite(244)
      .Icon(kGoal)
      .NoHh()
      .Interact(48)
      .Gaps(16, 32);
  rows.Row("mountain_sign", "none", "Party Cabin")
      .Texts("shop")
      .Sprite(245)
      .Icon(kGoal)
      .HhPos(6)
      .Interact(48)
      .Gaps(16, 32);

  // The inherited plot's sign: its space after is written twice, the later wins.
  rows.Row("inherited_land_sign", "goal", "Party Cabin")
      .Texts("shop")
      .Sprite(246)
      .Icon(kGoal)
      .Set(dn_option_goal_quest, CValue("inheritance_2"))
      .NoHh()
      .Interact(10)
      .Gaps(16, 32)
      .Set(dn_option_post_extra_x, CValue(200));

  // Race track; the race post brings its car.
  rows.Row("race_post", "dialogue", "post")
      .Texts("shop")
      .Sprite(247)
      .Icon(kGoal)
      .Set(dn_option_dialogue_dev_name, CValue("race_give_pamphlet"))
      .NoHh()
      .Interact(18)
      .Gaps(32, 32)
      .ExtraNext();
  // Row 74, directly behind race_post at 73, which is what makes it the companion that ExtraNext
  // refers to. A row put between the two would become the companion in its place.
  rows.Row("race_post_car", "none", "post").Texts("shop").Sprite(248).Icon(kGoal).NoHh().Interact(18).Gaps(16, 32);
  rows.Row("race_potty", "none", "post").Texts("shop").Sprite(249).Icon(kGoal).HhPos(108).Interact(128);
  rows.Row("race_ambulance", "none", "post").Texts("shop").Sprite(250).Icon(kGoal).NoHh().Interact(128).Gaps(0, 64);
  // A negative number in Gaps takes spacing away instead of adding it. The -600 here is the
  // largest such cut in this function; the next is -185 at the early festival truck.
  rows.Row("race_commercial", "none", "post").Texts("shop").Sprite(251).Icon(kGoal).NoHh().Interact(128).Gaps(0, -600);
  rows.Row("race_depot", "none", "post").Texts("shop").Sprite(252).Icon(kGoal).HhPos(114).Interact(128).Gaps(0, 120);
  rows.Row("race_end_fence_a", "none", "post").Texts("shop").Sprite(253).Icon(kGoal).NoHh().Interact(128).Gaps(-44, 0);
  // Draws the same sprite, 253, as the first end fence. Only the key and the gaps differ, so
  // replacing the picture means editing both rows.
  rows.Row("race_end_fence_b", "none", "post").Texts("shop").Sprite(253).Icon(kGoal).NoHh().Interact(128).Gaps(0, 120);
  // The one row of kind "race". It has two layers, the sprite 3583 and the very front sprite 3580,
  // and they need to be changed as a pair to keep matching.
  rows.Row("race_goal", "race", "post").Texts("shop").Sprite(3583).VeryFront(3580).Icon(kGoal).NoHh().Interact(128);

  rows.Row("hospital_old", "none", "post").Texts("shop").Sprite(254).Icon(kGoal).NoHh().Interact(128);

  // Festival grounds.
  rows.Row("festival_info", "dialogue", "post")
      .Texts("shop")
      .Sprite(255)
      .Icon(kGoal)
      .Set(dn_option_dialogue_dev_name, CValue("q_festival_turn_in_greeting"))
      .NoHh()
      .Interact(86)
      .Gaps(0, 48);
  rows.Row("festival_truck_early", "none", "post")
      .Texts("shop")
      .Sprite(256)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(0, -185);
  // The gate is split like the race goal, with 937 as its sprite and 938 as its very front layer.
  // These two rows are the only ones here that use VeryFront.
  rows.Row("festival_gate", "none", "post")
      .Texts("shop")
      .Sprite(937)
      .VeryFront(938)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(-100, 0);
  rows.Row("festival_fence_posters", "none", "post")
      .Texts("shop")
      .Sprite(257)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(12, -48);
  // Reuses sprite 257 from the first poster fence under a key of its own, which lets the same
  // picture stand twice with different gaps.
  rows.Row("festival_fence_posters_2", "none", "post")
      .Texts("shop")
      .Sprite(257)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(-50, -75);
  rows.Row("festival_white_tent", "none", "post")
      .Texts("shop")
      .Sprite(258)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(-180, 40);
  rows.Row("festival_merch_tent", "none", "post")
      .Texts("shop")
      .Sprite(259)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(0, 12);
  rows.Row("festival_porta_potty", "none", "post")
      .Texts("shop")
      .Sprite(260)
      .Icon(kGoal)
      .HhPos(168)
      .Interact(128)
      .Gaps(0, 16);
  rows.Row("festival_beer_tent", "none", "post")
      .Texts("shop")
      .Sprite(261)
      .Icon(kGoal)
      .HhPos(142)
      .Interact(128)
      .Gaps(0, -20);
  rows.Row("festival_reading", "none", "post")
      .Texts("shop")
      .Sprite(262)
      .Icon(kGoal)
      .HhPos(59)
      .Interact(128)
      .Gaps(-20, -20);
  rows.Row("festival_guitar", "none", "post")
      .Texts("shop")
      .Sprite(263)
      .Icon(kGoal)
      .HhPos(89)
      .Interact(128)
      .Gaps(-20, -20);
  rows.Row("festival_couples_tent", "none", "post")
      .Texts("shop")
      .Sprite(264)
      .Icon(kGoal)
      .HhPos(74)
      .Interact(128)
      .Gaps(-20, -20);
  rows.Row("festival_tent_nothing_1", "none", "post")
      .Texts("shop")
      .Sprite(265)
      .Icon(kGoal)
      .HhPos(162)
      .Interact(128)
      .Gaps(-20, 0);
  // Repeats the previous tent in everything but key and sprite: the hitchhiker position 162, the
  // Interact value and the gaps have to be kept equal by hand.
  rows.Row("festival_tent_nothing_2", "none", "post")
      .Texts("shop")
      .Sprite(266)
      .Icon(kGoal)
      .HhPos(162)
      .Interact(128)
      .Gaps(-20, 0);
  // The only goal among the festival rows. The tents and trucks around it are of kind "none" and
  // carry no quest, so the "festival" link hangs on this row alone.
  rows.Row("festival_friends", "goal", "post")
      .Texts("shop")
      .Sprite(267)
      .Icon(kGoal)
      .Set(dn_option_goal_quest, CValue("festival"))
      .NoHh()
      .Interact(128)
      .Gaps(-20, 0);
  rows.Row("festival_ice_cream", "none", "post")
      .Texts("shop")
      .Sprite(268)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(-20, 0);
  rows.Row("festival_semitruck_1", "none", "post").Texts("shop").Sprite(269).Icon(kGoal).NoHh().Interact(128);
  rows.Row("festival_semitruck_2", "none", "post")
      .Texts("shop")
      .Sprite(270)
      .Icon(kGoal)
      .NoHh()
      .Interact(128)
      .Gaps(-100, 0);

  // The hospital, and the plot that stands in for the race post.
  rows.Row("hospital", "hospital", "post")
      .Texts("shop")
      .Sprite(932)
      .Light(930)
      .Night(931)
      .Icon(kGoal)
      .HhPos(61)
      .Interact(279)
      .Gaps(-15, -21);
  // Row 102, the end of this block. A new story row placed before it would move it to 103, and a
  // saved 102 would then mean the new row.
  rows.Row("empty_space", "none", "post").Texts("shop").Sprite(271).Icon(kGoal).NoHh().Interact(0).Gaps(16, 32);
}
