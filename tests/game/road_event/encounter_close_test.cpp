// The encounter's road phase and close in the world of plain structs:
// shattering's ticks and bombs, the attack card table's reader and the
// card's timeline and effects, the move and armour-lost effects, the
// threats' attacks and the flight, the tooltips and the turn timer, the
// drawing's cases on recorded draws, the Destroy event and the aftermath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/road_event/encounter_step_fixture.h"

namespace encounter_close_test {

using namespace encounter_step_fixture;
using skill_fixture::TextOfArg;

using Event = void (*)(CInstance*, CInstance*);

// Fixture for the tests that run object events directly on plain structs. It adds the objects
// these events touch and helpers to run an event, write a member and find what was created or
// destroyed.
class EncounterCloseTest : public EncounterStepTest {
 protected:
  void SetUp() override {
    EncounterStepTest::SetUp();
    for (const char* name :
         {"obj_road_event_card", "obj_threat_move_effect", "obj_armor_lose_effect", "obj_police_chase_creator",
          "obj_road_event_post", "obj_road_controller", "obj_black_out", "obj_traffic_controller", "obj_world_drawer",
          "obj_dashboard", "obj_temp_player_effect", "obj_prison_ending_controller", "obj_input_controller"}) {
      // An object the base fixture has already made is kept, since replacing it would drop the
      // members set on it.
      if (skill_fixture::Objects().count(name) == 0) skill_fixture::Objects()[name] = RootedStruct(name);
    }
  }
  static void Run(Event event, const char* object, int times = 1) {
    // Each repetition gets a frame of its own, as separate game steps would, and other is null, so
    // an event run this way must not depend on it.
    for (int i = 0; i < times; ++i) InFrame([&](CScriptFrame&) { event(Script_Instance(Object(object)), nullptr); });
  }
  static void RunOn(Event event, ZqrObjectBase* o, int times = 1) {
    for (int i = 0; i < times; ++i) InFrame([&](CScriptFrame&) { event(Script_Instance(o), nullptr); });
  }
  static CValue Of(const char* object, const char* name) { return Member(Object(object), name); }
  static void Put(ZqrObjectBase* o, const char* name, const CValue& value) {
    // SetNamedValue takes a pointer to a non-const value, so the const has to be cast away here.
    InFrame([&](CScriptFrame&) { o->SetNamedValue(name, &const_cast<CValue&>(value).v, RVALUE_FLAG_ALL_PROPERTIES); });
  }
  static void Put(const char* object, const char* name, const CValue& value) { Put(Object(object), name, value); }
  // The last struct instance_create_depth made for the object.
  static ZqrObjectBase* Made(const char* object) {
    // The search goes backwards because a test may create the same object several times and wants
    // the latest one. With no match the result is null, so callers check it before use.
    for (auto it = road_event_fixture::Created().rbegin(); it != road_event_fixture::Created().rend(); ++it) {
      if (it->object == object) return it->instance;
    }
    return nullptr;
  }
  // Counts logged calls; the struct itself stays usable afterwards. A test that measures a second
  // lifetime has to clear the log first, or its loop would stop at once.
  static int Destroyed() { return Count("instance_destroy"); }
};

// ---- shattering ---------------------------------------------------------------------

TEST_F(EncounterCloseTest, ShatteringTicksHitsAndEnds) {
  // "money" x3 on one money threat: hit at step 12, nothing at 24, the end.
  Row({{"energy"}, {"money"}});
  // Ticks are 12 steps apart. The first takes the one money threat at step 12, and the second
  // finds nothing at step 24 and ends the shatter, although a third hit was still owed.
  OnEvent(qxl_Script_scr_threat_shatter_start, {CValue("money"), CValue(3), CValue("passive")});
  EXPECT_EQ(ReText("mode"), "shattering");
  int hitAt = 0, endAt = 0;
  // The limit of 40 keeps a shatter that does not end from hanging the test; endAt then stays 0
  // and the check fails.
  for (int step = 1; step <= 40 && endAt == 0; ++step) {
    // The row is counted on both sides of the step, so hitAt names the exact step in which a
    // threat disappeared.
    const int before = Threats();
    Step();
    if (Threats() < before) hitAt = step;
    if (ReText("mode") != "shattering") endAt = step;
  }
  EXPECT_EQ(hitAt, 12);
  EXPECT_EQ(endAt, 24);
  EXPECT_EQ(Targets(), "energy");
  EXPECT_EQ(ReText("wait_mode"), "passive");
  EXPECT_EQ(Count("scr_trigger_skill_played"), 1);

  // "one_of_each" x4: energy, gas, durability, money; a missing gas costs its tick; ends on tick 5.
  Reset();
  // The row has no gas on purpose. Step 12 takes energy, 24 finds no gas, 36 takes durability, 48
  // takes the left money threat, and 60 ends the shatter with one money threat over.
  Row({{"money"}, {"durability"}, {"energy"}, {"money"}});
  OnEvent(qxl_Script_scr_threat_shatter_start, {CValue("one_of_each"), CValue(4), CValue("passive")});
  std::vector<std::string> rows;
  int end = 0;
  for (int step = 1; step <= 80 && end == 0; ++step) {
    Step();
    // Sampling comes before the end is noticed, so the closing tick at step 60 still adds the
    // fifth entry.
    if (step % 12 == 0) rows.push_back(Targets());
    if (ReText("mode") != "shattering") end = step;
  }
  EXPECT_EQ(end, 60);
  const std::vector<std::string> expected = {"money,durability,money", "money,durability,money", "money,money", "money",
                                             "money"};
  EXPECT_EQ(rows, expected);
}

TEST_F(EncounterCloseTest, ShatterStartsAddBonusesAndWaitModes) {
  struct Case {
    const char* mode;
    const char* wait;
    bool carburetor, doubleEngine;
    double amount;
    const char* waitAfter;
  };
  // The bonus of 2 needs carburetor and perk together: 1 becomes 3 with both and stays 1 with the
  // perk alone. A requested wait of "waiting" is not stored: the current mode "passive" takes its
  // place, or "attacking" when the current mode is "waiting" too.
  const Case cases[] = {{"passive", "attacking", false, false, 1, "attacking"},
                        {"passive", "attacking", true, true, 3, "attacking"},
                        {"passive", "attacking", false, true, 1, "attacking"},
                        {"waiting", "waiting", false, false, 1, "attacking"},
                        {"passive", "waiting", false, false, 1, "passive"}};
  for (const Case& c : cases) {
    Reset();
    Row({{"energy"}});
    SetRe("mode", CValue(c.mode));
    // This answer is given without arguments, so it holds for whatever upgrade id the script asks
    // about.
    Answer("scr_upgrade_got", CValue(c.carburetor));
    Answer("scr_hh_got_perk(double_engine)", CValue(c.doubleEngine));
    OnEvent(qxl_Script_scr_threat_shatter_start, {CValue("gas"), CValue(1), CValue(c.wait)});
    EXPECT_EQ(Re("shatter_amount").Real(), c.amount) << c.mode << c.wait;
    EXPECT_EQ(ReText("wait_mode"), c.waitAfter) << c.mode << c.wait;
  }
  // A start while shattering adds its hits and keeps type and wait mode.
  OnEvent(qxl_Script_scr_threat_shatter_start, {CValue("energy"), CValue(2), CValue("attacking")});
  EXPECT_EQ(Re("shatter_amount").Real(), 3);
  EXPECT_EQ(ReText("shatter_type"), "gas");
  EXPECT_EQ(ReText("wait_mode"), "passive");
}

TEST_F(EncounterCloseTest, ShatterBombsAndTheGamble) {
  // A bomb at 0 is its own left neighbour: two blasts on 0 and 1, threat 2 stays.
  Row({{"energy", "bomb"}, {"gas", "bomb"}, {"money"}});
  // The hit script is called directly, without a start, so the result shows at once and not after
  // 12 steps.
  OnEvent(qxl_Script_scr_threat_shatter, {CValue("energy"), CValue()});
  EXPECT_EQ(Targets(), "money");  // the neighbouring bomb died without exploding
  // The gamble: every money threat struck grants one more hit.
  Reset();
  Row({{"money"}, {"money"}, {"money"}});
  SetRe("shatter_gambler", CValue(true));
  SetRe("shatter_amount", CValue(1));
  // One call strikes one of the three money threats, so the amount goes from 1 to 2.
  OnEvent(qxl_Script_scr_threat_shatter, {CValue("all"), CValue()});
  EXPECT_EQ(Re("shatter_amount").Real(), 2);
}

// ---- attack cards ---------------------------------------------------------------------

TEST_F(EncounterCloseTest, CardTableReaderOddLines) {
  // Where a literal stops right after \xA7, the next word begins with "a", which is a hex digit
  // and would be read as part of the escape. The two bytes C2 A7 are the UTF-8 form of the section
  // sign that opens a placeholder.
  Ship("event_cards.tmr",
       "\t{\n\tdev_name: lone_name\n\t}\n"
       "\t{\n\tdev_name: lost\n"  // no "}": the next "{" resets the same record
       "\t{\n\tdev_name: second\n\tdesc: Lose \xC2\xA7"
       "amnt \xC2\xA7st above\n\tamount: -15\n\tstat: gas\n"
       "\tdesc: Lose \xC2\xA7"
       "amnt \xC2\xA7st\n\tname:  two spaces\n\treqs: road:rough, night\n\t}\n"
       "\t{\n\tdev_name: third\n\tdesc: mentions stat: money here\n\t// a comment\n\tname: read in its place\n"
       "\tamount: lots\n\tname: First\n\tname: Later\n\t {\n\t}\n");
  Run(qxl_Object_obj_road_event_card_list_Create_0, "obj_road_event_card_list");
  const char* list = "obj_road_event_card_list";
  // Records are counted when they close, so the unclosed "lost" does not add one. In the last
  // record the brace after a tab and a space opens nothing; otherwise the name read above it would
  // be gone.
  EXPECT_EQ(Get(list, re_cards).Real(), 3);
  EXPECT_EQ(RoadEventTest::Joined(list, re_card, 3), "lone_name,second,third");
  // A record without a name gets "noname" followed by its index, which starts at 0.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_name, 0).v), "noname0");
  // The later description replaces the earlier one. It stands below amount and stat, so the
  // placeholders take their values, and -15 is shown without its sign.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_desc, 1).v), "Lose 15 gas");
  // One space after the colon belongs to the syntax; the second is part of the value and is kept.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_name, 1).v), " two spaces");
  // The comma separates requirements, so "road:rough, night" counts as two, and the colon inside
  // the first does not split it.
  EXPECT_EQ(RoadEventTest::At(list, re_card_reqs, 1).Real(), 2);
  // "stat:" in a description sets the stat too (from the line as it stood) and leaves the description.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_stat, 2).v), "desc:mentions  money here");
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_desc, 2).v), "mentions money here");
  // A repeated key overwrites the value, so the last of the three names wins.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_name, 2).v), "Later");
  EXPECT_EQ(RoadEventTest::At(list, re_card_amount, 2).Real(), 1);  // "lots" keeps the default
  bool reported = false;
  // The message must name both the record and the key. Records are counted from 0, so the third
  // one is reported as 2.
  for (const std::string& said : road_event_fixture::Said())
    reported = reported || said.find("record 2, key amount:") != std::string::npos;
  EXPECT_TRUE(reported);
  // The description read above "amount:" and "stat:" shows their defaults.
  Ship("event_cards.tmr",
       "\t{\n\tdesc: Lose \xC2\xA7"
       "amnt \xC2\xA7st\n\tamount: -15\n\tstat: gas\n\t}\n");
  Run(qxl_Object_obj_road_event_card_list_Create_0, "obj_road_event_card_list");
  // Placeholders are filled in when the description line is read and not again later, so this card
  // shows amount 1 and stat "error" although both are set further down.
  EXPECT_EQ(TextOfArg(RoadEventTest::At(list, re_card_desc, 0).v), "Lose 1 error");
}

TEST_F(EncounterCloseTest, CardTimelinesByKind) {
  struct Case {
    const char* what;
    const char* dev;
    const char* type;
    int answerAt;  // 0: nobody answers
    int effectAt, goneAt;
    int playerEffects;
  };
  // Without a click the effect comes at step 269; the shake lead-up adds 19 steps and the player
  // effects add 119. The card then leaves 29 steps after its effect, the shuffle card after 58 and
  // the add_threat card after 88. A click at step 20 is ignored, while one at step 30 brings the
  // effect forward to that step and the end to 59.
  const Case cases[] = {
      {"stat card", "sc_toll", "stat_change", 0, 269, 298, 0},
      {"shuffle card", "animal_instincts", "special", 0, 269, 327, 0},
      {"add_threat card", "at_parade", "add_threat", 0, 269, 357, 0},
      {"shake lead-up", "all_attack", "special", 0, 288, 317, 0},
      {"player effects", "country_ailment", "ailment", 0, 388, 417, 4},
      {"click in the intro", "sc_toll", "stat_change", 20, 269, 298, 0},
      {"click at step 30", "sc_toll", "stat_change", 30, 30, 59, 0},
  };
  for (const Case& c : cases) {
    Reset();
    Row({{"energy"}, {"gas"}});
    skill_fixture::Existing().push_back("obj_road_event_card");
    skill_fixture::Existing().push_back("obj_road_event_card_list");
    // The list holds one record, so everything the card looks up is put at index 0.
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* list = Object("obj_road_event_card_list");
      Var(list, re_cards) = CValue(1);
      Var(list, re_card_stat)[0] = CValue("gas");
      Var(list, re_card_amount)[0] = CValue(-1);
      Var(list, rq_card_ailment)[0] = CValue("tired");
      Var(list, rq_card_status)[0] = CValue("none");
    });
    ZqrObjectBase* card = Object("obj_road_event_card");
    Run(qxl_Object_obj_road_event_card_Create_0, "obj_road_event_card");
    // Name and type are written after Create, so that the event cannot overwrite them with its own
    // starting values.
    Put(card, "card_name", CValue(c.dev));
    Put(card, "card_type", CValue(c.type));
    int effectAt = 0, goneAt = 0;
    for (int step = 1; step <= 500 && goneAt == 0; ++step) {
      // The click is true for a single step. Steps count from 1, so an answerAt of 0 means that no
      // click comes.
      Answer("scr_input_lclick_pressed", CValue(step == c.answerAt));
      const int before = int(skill_fixture::Calls().size());
      Run(qxl_Object_obj_road_event_card_Step_0, "obj_road_event_card");
      // Only the calls added by this step are searched, which ties what is found to the current
      // step number.
      for (size_t k = size_t(before); k < skill_fixture::Calls().size(); ++k) {
        const std::string& call = skill_fixture::Calls()[k];
        if (effectAt == 0 && (call.rfind("scr_stat_change", 0) == 0 || call.rfind("scr_ailment_add", 0) == 0 ||
                              call.rfind("create(obj_threat_move_effect", 0) == 0)) {
          effectAt = step;
        }
        if (call == "instance_destroy()") goneAt = step;
      }
      // Some effects log none of the calls above and show in the state instead: all_attack is set,
      // or the row no longer has the two threats it began with.
      if (effectAt == 0 && (Re("all_attack").Bool() || Threats() != 2)) effectAt = step;
    }
    EXPECT_EQ(effectAt, c.effectAt) << c.what;
    EXPECT_EQ(goneAt, c.goneAt) << c.what;
    EXPECT_EQ(Count("create(obj_temp_player_effect"), c.playerEffects) << c.what;
  }
}

TEST_F(EncounterCloseTest, CardEffectsOnTheRowAndRiders) {
  // Plays one card effect without its timeline: the card is put straight into "execute" and
  // stepped once. The mode it moves on to is returned, which tells a played effect from a card
  // that is leaving.
  auto play = [&](const char* dev, const char* type, double amount, const char* status) {
    skill_fixture::Existing().push_back("obj_road_event_card_list");
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* list = Object("obj_road_event_card_list");
      Var(list, re_cards) = CValue(1);
      Var(list, re_card_stat)[0] = CValue("energy");
      Var(list, re_card_amount)[0] = CValue(amount);
      Var(list, rq_card_status)[0] = CValue(status);
    });
    ZqrObjectBase* card = Object("obj_road_event_card");
    Run(qxl_Object_obj_road_event_card_Create_0, "obj_road_event_card");
    Put(card, "card_name", CValue(dev));
    Put(card, "card_type", CValue(type));
    Put(card, "mode", CValue("execute"));
    Run(qxl_Object_obj_road_event_card_Step_0, "obj_road_event_card");
    return TextOfArg(Member(card, "mode").v);
  };
  // "foggy" on one threat obscures it.
  Row({{"energy"}});
  play("foggy", "special", 1, "none");
  EXPECT_TRUE(RoadEventTest::At("obj_road_event", re_threat_obscured, 0).Bool());
  // "hh_sleep" with only the player's bar sleeps none.
  Reset();
  // One bar means the player's alone, at index 0, so there is no rider left to put to sleep.
  Set("obj_skill_ui", re_skill_bars, CValue(1));
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_ui"), re_skill_bar_sleeping)[0] = CValue(false); });
  EXPECT_EQ(play("hh_sleep", "special", 1, "none"), "wait");
  EXPECT_FALSE(RoadEventTest::At("obj_skill_ui", re_skill_bar_sleeping, 0).Bool());
  EXPECT_FALSE(Get("obj_skill_ui", re_hh_wake_up).Bool());
  // A status card for more threats than the row gives all of them.
  Reset();
  Row({{"energy"}, {"gas"}, {"money"}});
  // The amount is 5 and the row has three threats, so the card must stop at the end of the row and
  // add no entries.
  play("ss_plates", "status", 5, "shield");
  EXPECT_EQ(Statuses(), "shield,shield,shield");
  // A gain neither shakes nor sounds; a loss does both.
  for (double amount : {2.0, -2.0}) {
    Reset();
    play("sc_gift", "stat_change", amount, "none");
    EXPECT_EQ(Count("scr_screen_shake_add"), amount < 0 ? 1 : 0) << amount;
    EXPECT_EQ(Count("scr_get_random_asset_from_tag(sfx_re_hit_e)"), amount < 0 ? 1 : 0) << amount;
  }
  // An unknown type leaves through "tween_out" with one debug line.
  Reset();
  // The list of debug lines is emptied by hand because the check below expects exactly one line.
  road_event_fixture::Said().clear();
  EXPECT_EQ(play("odd", "teleport", 1, "none"), "tween_out");
  ASSERT_EQ(road_event_fixture::Said().size(), 1u);
  EXPECT_NE(road_event_fixture::Said()[0].find("teleport"), std::string::npos);
}

TEST_F(EncounterCloseTest, MoveAndArmourLostEffectsTimeTheirLives) {
  ZqrObjectBase* move = Object("obj_threat_move_effect");
  RunOn(qxl_Object_obj_threat_move_effect_Create_0, move);
  int life = 0;
  // The loop stops after the step that logs the destroy, so life holds the number of that step.
  for (int step = 1; step <= 30 && Destroyed() == 0; ++step) {
    RunOn(qxl_Object_obj_threat_move_effect_Step_0, move);
    life = step;
  }
  EXPECT_EQ(life, 20);
  // The armour piece drifts against angle - 90: a piece at 90 moves left 1 px a step; gone on step 40.
  skill_fixture::Calls().clear();
  ZqrObjectBase* piece = Object("obj_armor_lose_effect");
  RunOn(qxl_Object_obj_armor_lose_effect_Create_0, piece);
  Put(piece, "x", CValue(100));
  Put(piece, "y", CValue(50));
  // An angle of 0 points right and the piece moves against it, so x falls from 100 to 97 in three
  // steps while y stays at 50.
  Put(piece, "move_angle", CValue(0));
  RunOn(qxl_Object_obj_armor_lose_effect_Step_0, piece, 3);
  EXPECT_NEAR(Member(piece, "x").Real(), 97, 1e-9);
  EXPECT_NEAR(Member(piece, "y").Real(), 50, 1e-9);
  // The alpha drops by 1/40 a step and so reaches 0 on step 40, the same step in which the piece
  // is destroyed.
  EXPECT_NEAR(Member(piece, "image_alpha").Real(), 1 - 3.0 / 40, 1e-9);
  int gone = 0;
  // Counting goes on from 4 because three steps have already run on this piece.
  for (int step = 4; step <= 60 && gone == 0; ++step) {
    RunOn(qxl_Object_obj_armor_lose_effect_Step_0, piece);
    if (Destroyed() > 0) gone = step;
  }
  EXPECT_EQ(gone, 40);
}

// ---- road phase -------------------------------------------------------------------------

TEST_F(EncounterCloseTest, AttacksLandByStatusArmourAndResource) {
  struct Case {
    const char* what;
    const char* target;
    const char* status;
    double armor;
    bool headache;
    const char* expected;
  };
  // A crit costs 2, and money is counted in tens, so it costs 20, or 40 with a headache. Armour
  // takes a debuff whole: one piece is lost and no ailment is added.
  const Case cases[] = {
      {"crit, not marked", "energy", "crit", 0, false, "scr_stat_change(energy,-2,undefined,undefined)"},
      {"crit money", "money", "crit", 0, false, "scr_stat_change(money,-20,undefined,undefined)"},
      {"crit money, headache", "money", "crit", 0, true, "scr_stat_change(money,-40,undefined,undefined)"},
      {"debuff without armour", "gas", "debuff", 0, false, "scr_ailment_add(sad)"},
      {"debuff with armour", "gas", "debuff", 1, false, "create(obj_armor_lose_effect"},
  };
  for (const Case& c : cases) {
    Reset();
    // No attack mark is set in these cases, so the threats attack because of their status alone.
    Row({{c.target, c.status}});
    SetRe("mode", CValue("attacking"));
    SetRe("current_attack", CValue(0));
    SetRe("attack_start_time", CValue(2));
    SetRe("armor", CValue(c.armor));
    Answer("scr_ailment_got(headache)", CValue(c.headache));
    Answer("scr_ailment_get_random", CValue("sad"));
    Step(4);
    const std::string log =
        CallsOf("scr_stat_change") + CallsOf("scr_ailment_add") + CallsOf("create(obj_armor_lose_effect");
    // The order in which the logs are joined matters. In the armour case the text must begin with
    // the created piece, which proves that neither a stat change nor an ailment came before it.
    EXPECT_EQ(log.substr(0, std::string(c.expected).size()), c.expected) << c.what << ": " << log;
    EXPECT_EQ(Re("armor").Real(), c.armor > 0 ? c.armor - 1 : 0) << c.what;
    // The status is used up by the attack and does not carry over to the next turn.
    EXPECT_EQ(Statuses(), "none") << c.what;
    EXPECT_FALSE(Re("golden_clear").Bool()) << c.what;
  }
  // Money at 0: nothing to take, the trait "broke".
  Reset();
  Row({{"money"}});
  // This threat has no status, so it needs the attack mark to strike at all.
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), re_threat_attacking)[0] = CValue(true); });
  SetRe("mode", CValue("attacking"));
  SetRe("current_attack", CValue(0));
  SetRe("attack_start_time", CValue(2));
  Answer("scr_stat_check", CValue(0));
  Step(4);
  EXPECT_EQ(CallsOf("scr_trait_gain"), "scr_trait_gain(broke)");
}

// Armour is spent first: two attacks cost a piece each and the third changes a stat. With
// hiking_mastery two threats leave the row, as many as the pieces spent, so one of three remains.
TEST_F(EncounterCloseTest, ThreeAttackersTwoArmourAndTheTurnsEnd) {
  for (bool hiking : {false, true}) {
    Reset();
    Row({{"energy"}, {"gas"}, {"energy"}});
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* re = Object("obj_road_event");
      for (int i = 0; i < 3; ++i) Var(re, re_threat_attacking)[i] = CValue(true);
      // The drawn pieces need a place and an angle as well as the armour number, because the
      // effect of a lost piece copies its angle from them.
      for (int i = 0; i < 2; ++i) {
        Var(re, re_armor_x)[i] = CValue(240 + 8 * i);
        Var(re, re_armor_y)[i] = CValue(210);
        Var(re, re_armor_angle)[i] = CValue(90);
        Var(re, re_armor_ii)[i] = CValue(i);
      }
    });
    SetRe("armor", CValue(2));
    SetRe("mode", CValue("attacking"));
    SetRe("current_attack", CValue(0));
    SetRe("attack_start_time", CValue(2));
    Answer("scr_got_trait(hiking_mastery)", CValue(hiking));
    for (int step = 0; step < 60 && ReText("mode") == "attacking"; ++step) Step();
    EXPECT_EQ(Count("create(obj_armor_lose_effect"), 2) << hiking;
    EXPECT_EQ(Count("scr_stat_change"), 1) << hiking;
    EXPECT_EQ(Re("armor").Real(), 0);
    EXPECT_EQ(Threats(), hiking ? 1 : 3) << hiking;
    // The marks are compared with a string as long as the row that is left, so the check holds for
    // one threat and for three.
    EXPECT_EQ(Marks(), std::string(size_t(Threats()), '0')) << hiking;
    EXPECT_EQ(Count("scr_trigger_road_event_turn_end"), 1);
  }
  // The piece takes the armour piece's angle and drifts off against angle - 90.
  ZqrObjectBase* piece = Made("obj_armor_lose_effect");
  ASSERT_NE(piece, nullptr);
  // Comparing the two members with each other keeps the check independent of the angle the piece
  // happened to have.
  EXPECT_EQ(Member(piece, "move_angle").Real(), Member(piece, "image_angle").Real() - 90);
}

TEST_F(EncounterCloseTest, FlightLeavesAChaseOrTheKidBehind) {
  Enemies({{"police_pull_over"}, {"pee_break"}});
  for (double enemy : {0.0, 1.0}) {
    Reset();
    Row({{"energy"}});
    SetRe("enemy_id", CValue(enemy));
    SetRe("flee_mode", CValue(true));
    SetRe("mode", CValue("attacking"));
    // The row has one threat, so attack 1 is already past its end and the next step goes straight
    // to the end of the attacks, where the flight takes effect.
    SetRe("current_attack", CValue(1));
    // The kid's id and slot are given different numbers, 3 and 2, so passing the id to the kick
    // instead of the slot would show.
    Answer("scr_hh_get_id(kid)", CValue(3));
    Answer("scr_hh_get_slot", CValue(2));
    Step();
    EXPECT_TRUE(Re("tween_out").Bool());
    EXPECT_EQ(Count("create(obj_police_chase_creator"), enemy == 0 ? 1 : 0);
    EXPECT_EQ(CallsOf("scr_hh_kick"), enemy == 1 ? "scr_hh_kick(2,undefined)" : "");
  }
  // The chase starts once the road drives again and its clock has caught up.
  ZqrObjectBase* creator = Object("obj_police_chase_creator");
  skill_fixture::Existing().push_back("obj_road_controller");
  Set("obj_road_controller", rq_road_t, CValue(500));
  // Create runs while the road clock reads 500, and that is the time the creator has to see again
  // before it may start the chase.
  RunOn(qxl_Object_obj_police_chase_creator_Create_0, creator);
  struct Road {
    double t;
    bool startingUp;
    const char* mode;
    bool starts;
  };
  // Each of the first three roads fails one condition: still starting up, not driving, clock
  // behind. The last one meets them all, with the clock exactly at 500, so equality is enough. It
  // comes last because the creator has to be still waiting in the other cases.
  for (const Road& r : {Road{600, true, "driving", false}, Road{600, false, "stopped", false},
                        Road{100, false, "driving", false}, Road{500, false, "driving", true}}) {
    skill_fixture::Calls().clear();
    Set("obj_road_controller", rq_road_t, CValue(r.t));
    Set("obj_road_controller", rq_starting_up, CValue(r.startingUp));
    Set("obj_road_controller", rq_road_mode, CValue(r.mode));
    RunOn(qxl_Object_obj_police_chase_creator_Step_0, creator);
    EXPECT_EQ(Count("scr_road_controller_start_road_event"), r.starts ? 1 : 0) << r.t << r.mode;
  }
}

// ---- turn and view ----------------------------------------------------------------------

TEST_F(EncounterCloseTest, TooltipsTimerAndTheWin) {
  // Threat 0 at x 71 + get_x(0); its status box 13 up.
  Row({{"energy", "bomb"}, {"gas", "done"}});
  InFrame([](CScriptFrame&) { Var(Object("obj_road_event"), re_threat_attacking)[0] = CValue(true); });
  SetRe("threat_status_y", CValue(-13));
  SetRe("threat_status_extra_y", CValue(0));  // the strip shown
  // The general answer covers any text key, and the keyed one below takes precedence for the
  // bomb's title. That is why the expected tooltips mix "Volatile" with "menu".
  Answer("scr_menu_text_get", CValue("menu"));
  Answer("scr_menu_text_get(threat_bomb_title)", CValue("Volatile"));
  double x0 = 0, x1 = 0;
  InFrame([&](CScriptFrame&) {
    x0 =
        71 + CallScript(&qxl_Script_scr_road_event_threat_get_x, Object("obj_road_event"), nullptr, {CValue(0)}).Real();
    x1 =
        71 + CallScript(&qxl_Script_scr_road_event_threat_get_x, Object("obj_road_event"), nullptr, {CValue(1)}).Real();
  });
  struct Case {
    double mx, my;
    const char* shown;
  };
  // The row lies at y 236 and the status strip 13 pixels higher, at 223.
  const double row = 206 + 30, strip = row - 13;
  // An offset of 12 still hits and 13 does not, across and down. The "done" threat shows nothing
  // on its strip but keeps the plain threat tooltip on its icon.
  for (const Case& c :
       {Case{x0, strip, "scr_tooltip_show(0,0,Volatile,menu,none)"},
        Case{x0 + 12, strip + 12, "scr_tooltip_show(0,0,Volatile,menu,none)"}, Case{x0 + 13, strip, ""},
        Case{x1, strip, ""}, Case{x1, row, "scr_tooltip_show(0,0,Threat,menu,none)"}, Case{x1, row + 13, ""}}) {
    skill_fixture::Calls().clear();
    InFrame([&](CScriptFrame&) {
      Global(re_MX) = CValue(c.mx);
      Global(re_MY) = CValue(c.my);
    });
    Step();
    EXPECT_EQ(CallsOf("scr_tooltip_show"), c.shown) << c.mx - x0 << "," << c.my - row;
  }
  // Untimed: time stays 0 and the bar stays full; drunk (780 frames, timed): the turn ends on frame 780.
  struct Timer {
    bool timed;
    double max;
    int endsAt;
  };
  // The untimed turn runs through all 800 frames, past the 780 at which the timed one ends, so
  // endsAt stays 0 for it.
  for (const Timer& t : {Timer{false, 3600000, 0}, Timer{true, 780, 780}}) {
    Reset();
    Row({{"energy"}});
    SetRe("phase", CValue("player_phase"));
    SetRe("do_timer", CValue(t.timed));
    SetRe("time", CValue(0));
    SetRe("draw_time", CValue(0));
    SetRe("time_max", CValue(t.max));
    int endsAt = 0;
    for (int frame = 1; frame <= 800 && endsAt == 0; ++frame) {
      Step();
      if (Count("scr_skill_end_turn") > 0) endsAt = frame;
    }
    EXPECT_EQ(endsAt, t.endsAt) << t.max;
    // This holds for both turns: the untimed one has not counted, and the timed one is back at 0
    // after it ended.
    EXPECT_EQ(Re("time").Real(), 0);
    if (!t.timed) {
      EXPECT_EQ(Re("draw_time").Real(), 0);
    }
  }
  // The last threat's removal clears the encounter in that same frame.
  Reset();
  Row({{"energy", "none", true}});
  SetRe("mode", CValue("waiting"));
  SetRe("wait_mode", CValue("passive"));
  // With wait_t at 29 the wait is one step short of its end, so a single step must both remove the
  // dead threat and close the encounter.
  SetRe("wait_t", CValue(29));
  Step();
  EXPECT_EQ(Threats(), 0);
  EXPECT_TRUE(Re("tween_out").Bool());
}

// Logs a stretched draw as text, with the sprite given by name and the other arguments as plain
// values. The line goes into the same log that CallsOf and Count read.
void FakeStretched(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = "draw_sprite_stretched_ext(";
  for (int32_t i = 0; i < argc; ++i)
    line += (i ? "," : "") + (i == 0 ? skill_fixture::ArtOrText(args[i]) : TextOfArg(args[i]));
  skill_fixture::Calls().push_back(line + ")");
  RValue_SetReal(result, 0);
}

TEST_F(EncounterCloseTest, DrawingCasesOnRecordedDraws) {
  RecordDrawing();
  Swap("draw_sprite_stretched_ext", &FakeStretched);
  Swap("sprite_exists", &FakeSpriteExists);
  for (const char* art : {"spr_re_marker_shield", "spr_re_attack_marker", "spr_re_hover_frame", "spr_re_hidden_threat",
                          "spr_threat_icon_energy", "spr_threat_icon_gas", "spr_re_timer_end", "spr_re_timer_fill"}) {
    skill_fixture::Art().push_back(art);
  }
  // The log is emptied before each draw, so the counts that follow belong to that one picture.
  auto draw = [&]() {
    skill_fixture::Calls().clear();
    skill_fixture::Existing().push_back("obj_world_drawer");
    Run(qxl_Object_obj_road_event_Draw_73, "obj_road_event");
  };
  // The text is matched from its beginning, so a shortened name such as "spr_threat_icon" counts a
  // whole family of sprites.
  auto drawn = [&](const std::string& what) { return Count("draw_sprite_ext(" + what); };
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* re = Object("obj_road_event");
    Var(re, rq_timer_sprite) = CValue(ArtIndex("spr_re_timer_fill"));
    Var(re, rq_timer_sprite_end) = CValue(ArtIndex("spr_re_timer_end"));
    Var(re, rq_timer_w) = CValue(334);
    Var(re, rq_timer_end_w) = CValue(4);
    Var(re, rq_time_max) = CValue(780);
    Var(re, rq_re_alpha) = CValue(1);
  });
  // No threats: no icon, no marker.
  Row({});
  draw();
  EXPECT_EQ(drawn("spr_threat_icon") + drawn("spr_re_marker") + drawn("spr_re_attack_marker"), 0);
  // A dead shield keeps its icon but not its marker; a dead attacker keeps its marker.
  Row({{"energy", "shield", true}, {"gas", "none", true}});
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* re = Object("obj_road_event");
    // Both threats are dead. The first has its alpha raised to 1 and the second does not, so one
    // icon is drawn and the other is not, while the attack marker shows all the same.
    Var(re, re_threat_attacking)[1] = CValue(true);
    Var(re, rq_threat_alpha)[0] = CValue(1);
    Var(re, rq_threat_status_alpha)[0] = CValue(1);
  });
  draw();
  EXPECT_EQ(drawn("spr_threat_icon_energy"), 1);
  EXPECT_EQ(drawn("spr_threat_icon_gas"), 0);
  EXPECT_EQ(drawn("spr_re_marker_shield"), 0);
  EXPECT_EQ(drawn("spr_re_attack_marker"), 1);
  // draw_perfect hides the markers.
  SetRe("draw_perfect", CValue(true));
  draw();
  EXPECT_EQ(drawn("spr_re_attack_marker"), 0);
  SetRe("draw_perfect", CValue(false));
  // A move effect hides the icons.
  skill_fixture::Existing().push_back("obj_threat_move_effect");
  draw();
  EXPECT_EQ(drawn("spr_threat_icon"), 0);
  // The effect is taken out of the existing objects again; left in place, it would hide the icons
  // in the cases below.
  Gone("obj_threat_move_effect");
  // An obscured hovered threat: grey frame and the hidden icon.
  Row({{"energy"}});
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* re = Object("obj_road_event");
    Var(re, re_threat_obscured)[0] = CValue(true);
    Var(re, re_threat_hovered)[0] = CValue(true);
  });
  draw();
  // 8421504 is 0x808080, a middle grey. A failure prints the recorded draws, since the search
  // itself would not show what colour was used.
  EXPECT_NE(CallsOf("draw_sprite_ext(spr_re_hover_frame").find(",8421504,"), std::string::npos)
      << CallsOf("draw_sprite_ext");
  EXPECT_EQ(drawn("spr_re_hidden_threat"), 1);
  EXPECT_EQ(drawn("spr_threat_icon_energy"), 0);
  // The timer fill is 0 wide once narrower than the end cap; the cap sits at lx.
  Set("obj_skill_ui", re_mode, CValue("selecting"));
  // At 779 of 780 the remaining width is 334 / 780, about 0.43 pixels. That is below the 4 pixels
  // of the end cap, so the fill shrinks to 0 and the cap stands at x 72.
  SetRe("draw_time", CValue(779));
  draw();
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_re_timer_end").substr(0, 34), "draw_sprite_ext(spr_re_timer_end,0");
  EXPECT_NE(CallsOf("draw_sprite_ext(spr_re_timer_end").find(",72,"), std::string::npos)
      << CallsOf("draw_sprite_ext(spr_re_timer_end");
  // An empty deck: no deck text.
  EXPECT_EQ(Count("draw_text("), 0);
}

// ---- close ------------------------------------------------------------------------------

TEST_F(EncounterCloseTest, DestroyHandsOverAndReleasesTraffic) {
  // The position in this list is the enemy_id used below. The ambulance, id 4, is left out of the
  // first loop because it needs a lane to drive in.
  Enemies({{"behind_large_truck"},
           {"tailgating"},
           {"police_chase"},
           {"traffic_jam"},
           {"ambulance"},
           {"chicken_race"},
           {"speed_cameras"},
           {"cow"}});
  struct Case {
    double enemy;
    bool trafficFreed;
    bool done;
  };
  // The truck, the tailgater, the chase and the jam release the traffic and leave a scene to be
  // played. The chicken race and the cow have none, and the speed cameras have a scene but do not
  // release the traffic.
  for (const Case& c : {Case{0, true, false}, Case{1, true, false}, Case{2, true, false}, Case{3, true, false},
                        Case{5, false, true}, Case{6, false, false}, Case{7, false, true}}) {
    Reset();
    skill_fixture::Existing().push_back("obj_traffic_controller");
    Set("obj_traffic_controller", rq_pause_all_cars, CValue(true));
    SetRe("enemy_id", CValue(c.enemy));
    // This flag and the paused traffic are the same in every case, so a difference in the outcome
    // comes from the enemy alone.
    SetRe("paused_traffic", CValue(false));
    CValue car = CValue::NewStruct();
    InFrame([&](CScriptFrame&) { Var(car.Obj(), rq_x) = CValue(333); });
    SetRe("car_struct", car);
    Run(qxl_Object_obj_road_event_Destroy_0, "obj_road_event");
    ZqrObjectBase* post = Made("obj_road_event_post");
    ASSERT_NE(post, nullptr) << c.enemy;
    EXPECT_EQ(Get("obj_traffic_controller", rq_pause_all_cars).Bool(), !c.trafficFreed) << c.enemy;
    // The post object's own Create did not run here: done is only what the Destroy wrote.
    EXPECT_EQ(Member(post, "done").IsUndefined() ? true : Member(post, "done").Bool(), c.done) << c.enemy;
  }
  // The ambulance starts at 16 on the road, 8 elsewhere.
  for (const char* mode : {"road", "town"}) {
    Reset();
    CValue lane = CValue::NewStruct();
    // The lane's methods are plain function pointers and cannot capture a local variable, so the
    // speeds are collected in the fixture's global list of random numbers.
    std::vector<double>* speeds = &Randoms();
    speeds->clear();
    InFrame([&](CScriptFrame&) {
      Var(lane.Obj(), rq_clear) =
          CValue::Method([](CInstance*, CInstance*, RValue* r, int32_t, RValue**) -> RValue* { return r; }, nullptr);
      Var(lane.Obj(), rq_add_car) = CValue::Method(
          [](CInstance*, CInstance*, RValue* r, int32_t argc, RValue** args) -> RValue* {
            // The second argument is the speed. Fewer arguments record nothing, and the size check
            // below would then fail.
            if (argc >= 2) Randoms().push_back(CValue(*args[1]).Real());
            return r;
          },
          nullptr);
      Var(Object("obj_traffic_controller"), rq_speeding_cars) = lane;
      Var(Object("obj_road_controller"), re_mode) = CValue(mode);
    });
    skill_fixture::Existing().push_back("obj_traffic_controller");
    skill_fixture::Existing().push_back("obj_road_controller");
    SetRe("enemy_id", CValue(4));
    Run(qxl_Object_obj_road_event_Destroy_0, "obj_road_event");
    ASSERT_EQ(Randoms().size(), 1u) << mode;
    EXPECT_EQ(Randoms()[0], std::string(mode) == "road" ? 16 : 8);
  }
}

// The counter is global because the replaced functions are plain function pointers. It outlives a
// test, so the test sets it back to 0 itself.
int g_fontsDeleted = 0;
void FakeFontExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A font number of 0 or more keeps existing even after it was deleted. The second Destroy is
  // therefore held back only if the event forgets its own handle.
  RValue_SetBool(result, CValue(args[0]).Real() >= 0);
}
void FakeFontDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_fontsDeleted;
  RValue_SetReal(result, 0);
}

TEST_F(EncounterCloseTest, DestroyFreesTheDeckAndFontOnceOverManyEncounters) {
  Swap("font_exists", &FakeFontExists);
  Swap("font_delete", &FakeFontDelete);
  g_fontsDeleted = 0;
  for (int n = 0; n < 100; ++n) {
    CValue deck;
    InFrame([&](CScriptFrame& f) {
      // The deck is created through the engine's own list functions, so that its existence can be
      // asked for after the two Destroy events.
      deck = f.Call(refn_ds_list_create);
      f.Call(refn_ds_list_add, {deck, CValue(1)});
      Var(Object("obj_road_event"), re_attack_deck) = deck;
      Var(Object("obj_road_event"), rq_phase_font) = CValue(5);
    });
    Run(qxl_Object_obj_road_event_Destroy_0, "obj_road_event");
    // A second Destroy of the same instance (a replaced encounter destroyed again) frees nothing twice.
    Run(qxl_Object_obj_road_event_Destroy_0, "obj_road_event");
    bool exists = true;
    InFrame([&](CScriptFrame& f) { exists = f.Call(refn_ds_exists, {deck, CValue(2)}).Bool(); });
    ASSERT_FALSE(exists) << n;
  }
  // One deletion for each of the 100 encounters; 200 would mean that the second Destroy freed the
  // font again.
  EXPECT_EQ(g_fontsDeleted, 100);
}

TEST_F(EncounterCloseTest, AftermathScenesRewardsAndTheCar) {
  Enemies({{"cow"}, {"behind_large_truck"}, {"traffic_jam"}, {"pee_break"}, {"police_chase"}, {"find_item"}});
  // Builds a fresh aftermath for one enemy, with neutral reward members. They are written after
  // Create, which would otherwise have the last word. The member done is left as it is, so a case
  // with a scene has to set it to false.
  auto post = [&](double enemy) {
    ZqrObjectBase* p = Object("obj_road_event_post");
    RunOn(qxl_Object_obj_road_event_post_Create_0, p);
    Put(p, "enemy_id", CValue(enemy));
    Put(p, "reward_string", CValue("none"));
    Put(p, "give_reward", CValue(false));
    Put(p, "reward_given", CValue(false));
    Put(p, "item_reward", CValue(false));
    return p;
  };
  // Returns the number of the step in which the object was destroyed, or 0 if it outlived max.
  auto life = [&](ZqrObjectBase* p, int max) {
    for (int step = 1; step <= max; ++step) {
      RunOn(qxl_Object_obj_road_event_post_Step_0, p);
      if (Destroyed() > 0) return step;
    }
    return 0;
  };
  // A kind without a scene finishes in its first step; "cow" closes with its sounds.
  ZqrObjectBase* p = post(0);
  EXPECT_EQ(life(p, 5), 1);
  EXPECT_EQ(Count("scr_sound_fade_out"), 1);
  EXPECT_EQ(Count("scr_camera_zoom_time"), 1);
  // The truck leaves to -170 in 120 steps.
  Reset();
  p = post(1);
  CValue car = CValue::NewStruct();
  Put(p, "car_struct", car);
  Put(p, "bhl_x_start", CValue(490));
  // The close of the encounter writes this for enemies with a scene, so the case has to do the
  // same before the first step.
  Put(p, "done", CValue(false));
  EXPECT_EQ(life(p, 200), 120);
  // The way from 490 to -170 is 660 pixels in 120 steps. The position is read from the shared car
  // struct, which is where the scene moves the truck.
  EXPECT_NEAR(Member(car.Obj(), "x").Real(), -170, 1e-6);
  // The jam in 200.
  Reset();
  p = post(2);
  Put(p, "done", CValue(false));
  EXPECT_EQ(life(p, 300), 200);
  // "pee_break" after a flight: at once, the kid untouched.
  Reset();
  p = post(3);
  Put(p, "done", CValue(false));
  Put(p, "flee_mode", CValue(true));
  EXPECT_EQ(life(p, 5), 1);
  // With the prison ending the chase keeps its siren.
  for (bool jail : {false, true}) {
    Reset();
    if (jail) skill_fixture::Existing().push_back("obj_prison_ending_controller");
    InFrame([&](CScriptFrame&) { Global(rq_GOING_TO_JAIL) = CValue(jail); });
    p = post(4);
    Put(p, "car_struct", CValue::NewStruct());
    Put(p, "done", CValue(false));
    EXPECT_EQ(life(p, 200), 120);
    EXPECT_EQ(Count("scr_sound_fade_out"), jail ? 0 : 2) << jail;
  }
  // The flag is a global and is put back by hand, so that the cases below do not run with the
  // prison ending.
  InFrame([](CScriptFrame&) { Global(rq_GOING_TO_JAIL) = CValue(false); });
  // A container gone: the scene ends at once.
  Reset();
  p = post(5);
  Put(p, "done", CValue(false));
  EXPECT_EQ(life(p, 5), 1);
  // The reward once and never "none"; the car restarts only when stopped for the event without a black-out.
  struct Reward {
    const char* reward;
    bool give, given, stopped, blackOut;
    int rewards, starts;
  };
  // The rows take one condition away at a time: reward already given and car driving, reward
  // "none" during a black-out, reward not granted. The last one shows that the car restarts even
  // when there is nothing to give.
  for (const Reward& r :
       {Reward{"money:5", true, false, true, false, 1, 1}, Reward{"money:5", true, true, false, false, 0, 0},
        Reward{"none", true, false, true, true, 0, 0}, Reward{"money:5", false, false, true, false, 0, 1}}) {
    Reset();
    skill_fixture::Existing().push_back("obj_road_controller");
    if (r.blackOut) skill_fixture::Existing().push_back("obj_black_out");
    Set("obj_road_controller", rq_road_event_mode, CValue(r.stopped ? "stop" : "drive"));
    Set("obj_road_controller", rq_stop_mode, CValue("road_event"));
    p = post(0);
    Put(p, "reward_string", CValue(r.reward));
    Put(p, "give_reward", CValue(r.give));
    Put(p, "reward_given", CValue(r.given));
    // The enemy "cow" finishes in its first step, so three steps are enough, and the two extra
    // ones would be cut off by the destroy.
    life(p, 3);
    EXPECT_EQ(Count("scr_give_reward"), r.rewards) << r.reward << r.give << r.given;
    EXPECT_EQ(Count("scr_car_start_up"), r.starts) << r.stopped << r.blackOut;
  }
  // "speeded" costs 1 energy at creation.
  Reset();
  // The answer has to be in place before post() runs, because the energy is taken in Create and
  // not in a step.
  Answer("scr_ailment_got(speeded)", CValue(true));
  post(0);
  EXPECT_EQ(CallsOf("scr_stat_change"), "scr_stat_change(energy,-1)");
}

}  // namespace encounter_close_test
