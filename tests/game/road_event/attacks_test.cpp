// Turns of an encounter: how many threats attack and which, the cards' and
// the flight's flags, the perks and traits that change the choice, the
// tutorial's fixed first attack, the hit that flies to a resource, and the
// attack deck with its forced and replaced cards.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/game/road_event/road_event_fixture.h"

namespace attacks_test {

using road_event_fixture::Card;
using road_event_fixture::Threat;

// Plays single steps of a road encounter against the fixture's fake objects and checks the state
// they leave. One group of tests sets up a row of threats, runs the attacker selection and reads
// back marks, statuses and the attack count; another defines cards, builds the deck and draws from
// it. Fresh separates the cases within a test, and flags or answers a case needs are set after it.
// Where the outcome is random, a case is repeated and either the range of results or an unchanging
// result is checked.
NativeFunction g_destroy = nullptr;
std::vector<double> g_destroyed;
// Notes the list's id, then passes the call on so the list is still freed. g_destroy must hold the
// real function before this is swapped in.
void CountedDestroy(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  g_destroyed.push_back(CValue(args[0]).Real());
  g_destroy(result, self, other, argc, args);
}

class Attacks : public RoadEventTest {
 protected:
  static void Select(double count) { OnEvent(qxl_Script_scr_road_event_select_attackers, {CValue(count)}); }
  static int Marked() {
    int n = 0;
    for (char c : Marks()) n += c == '1';
    return n;
  }
  static double Last() { return Get("obj_road_event", re_last_turn_attacks).Real(); }
  // Sets the variable on the encounter instance by its name rather than through a binding.
  static void Flag(const char* name, bool value) {
    CValue v(value);
    Object("obj_road_event")->SetNamedValue(name, &v.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // Counts over the whole list of created instances, so a test that repeats a selection has to
  // clear that list between rounds.
  static int Spawns() {
    int n = 0;
    for (const auto& made : road_event_fixture::Created()) n += made.object == "obj_road_event_attack_spawn_effect";
    return n;
  }
  static CValue Event() { return CValue::Object(Object("obj_road_event")); }
  static double Draw() { return Run(qxl_Script_scr_road_event_draw_attack_card, {Event()}).Real(); }
  static void BuildDeck() { OnEvent(qxl_Script_scr_road_event_create_attack_deck, {Event()}); }
  static CValue Deck() { return Get("obj_road_event", re_attack_deck); }
  // Splits the deck's comma-separated list into card indexes. A multiset keeps the number of
  // copies but drops the order: "0,2,0" gives 0 twice and 2 once. An empty list gives an empty
  // set.
  static std::multiset<std::string> DeckCards() {
    std::multiset<std::string> out;
    const std::string list = ListOf(Deck());
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      out.insert(list.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
};

// A count of 2.7 gives 1 to 3, so the fraction is dropped before the spread: 2 - 1 to 2 + 1. A
// count of 1 gives only 1 or 2, because 0 is raised to 1.
TEST_F(Attacks, TheCountSpreadsByOneAndNeverFallsBelowOne) {
  struct Case {
    double count;
    int low, high;
  };
  // 0 spreads to -1, 0 or 1, all of which are raised to 1.
  for (const Case& c : {Case{3, 2, 4}, Case{1, 1, 2}, Case{0, 1, 1}, Case{2.7, 1, 3}}) {
    std::set<int> seen;
    // The counter is not used as a seed; it only repeats the random choice often enough for both
    // ends of the range to turn up.
    for (int seed = 0; seed < 60; ++seed) {
      Row(std::vector<Threat>(6, Threat{"energy"}));
      Select(c.count);
      seen.insert(Marked());
      EXPECT_EQ(Last(), Marked());
      EXPECT_EQ(Spawns(), Marked());
      road_event_fixture::Created().clear();
    }
    EXPECT_EQ(*seen.begin(), c.low) << c.count;
    EXPECT_EQ(*seen.rbegin(), c.high) << c.count;
    // With both ends matched, the size shows that no value between them is missing.
    EXPECT_EQ(int(seen.size()), c.high - c.low + 1) << c.count;
  }
}

TEST_F(Attacks, StatusesDecideWhoCanBeChosen) {
  // Shields and bombs only: nobody attacks and the phase counts as empty.
  Row({{"energy", "shield"}, {"gas", "bomb"}});
  Select(3);
  EXPECT_EQ(Marks(), "00");
  EXPECT_EQ(Last(), 0);
  EXPECT_EQ(Statuses(), "shield,bomb");
  // Chosen "crit" and "debuff" threats take places but stay unmarked and keep their status.
  Fresh();
  Row({{"energy", "crit"}, {"gas", "debuff"}, {"money", "combo"}});
  Select(10);
  EXPECT_EQ(Marks(), "001");
  EXPECT_EQ(Statuses(), "crit,debuff,none");
  // The attack count includes the unmarked "crit" and "debuff" threats, while the spawn effect
  // appears only for the marked one.
  EXPECT_EQ(Last(), 3);
  EXPECT_EQ(Spawns(), 1);
}

TEST_F(Attacks, CardFlagsAndTheFlightActOnOneSelection) {
  Row(std::vector<Threat>(5, Threat{"energy"}));
  // The first and last threats of the row become bombs, and the flag is used up by that one
  // selection.
  Flag("force_side_bombs", true);
  Select(1);
  EXPECT_EQ(Text(At("obj_road_event", re_threat_status, 0)), "bomb");
  EXPECT_EQ(Text(At("obj_road_event", re_threat_status, 4)), "bomb");
  EXPECT_FALSE(Get("obj_road_event", re_force_side_bombs).Bool());

  Fresh();
  Row({{"energy", "shield"}, {"gas", "bomb"}, {"money"}});
  // Overrides the count of 1: shield and bomb are removed and the whole row attacks. This flag is
  // also cleared afterwards.
  Flag("all_attack", true);
  Select(1);
  EXPECT_EQ(Marks(), "111");
  EXPECT_EQ(Statuses(), "none,none,none");
  EXPECT_FALSE(Get("obj_road_event", re_all_attack).Bool());

  for (int seed = 0; seed < 10; ++seed) {
    Fresh();
    Row(std::vector<Threat>(4, Threat{"gas"}));
    Flag("flee_mode", true);
    // With a free escape nobody attacks, even for a count of 10. Ten rounds make a lucky pass
    // unlikely.
    Flag("free_escape", true);
    Select(10);
    EXPECT_EQ(Marks(), "0000");
  }
  Fresh();
  Row(std::vector<Threat>(4, Threat{"gas", "shield"}));
  // Fleeing without the free escape has the whole row attack, shields removed, whatever the count.
  Flag("flee_mode", true);
  Select(1);
  EXPECT_EQ(Marks(), "1111");
  EXPECT_EQ(Statuses(), "none,none,none,none");
}

TEST_F(Attacks, TheCarefulOwnerAndTheTutorial) {
  for (int seed = 0; seed < 10; ++seed) {
    Fresh();
    Row({{"durability"}, {"durability", "crit"}, {"gas", "shield"}, {"durability", "bomb"}});
    Answer("scr_got_trait(careful_car_owner)", CValue(true));
    Select(1);
    // Both durability threats that are plain or bombed attack, although a count of 1 could stop at
    // one. The "crit" one stays unmarked and the gas threat is left out.
    EXPECT_EQ(Marks(), "1001");
  }
  Fresh();
  Row(std::vector<Threat>(6, Threat{"money"}));
  Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(true);
  Select(1);
  // The fixed attack takes places 0, 1, 3 and 4, and the flag is cleared so that it happens once.
  EXPECT_EQ(Marks(), "110110");
  EXPECT_EQ(Last(), 4);
  EXPECT_FALSE(Global(re_DO_TUTORIAL_FIRST_ATTACK).Bool());
  // A shorter row: the places past its end are skipped.
  Fresh();
  Row(std::vector<Threat>(3, Threat{"money"}));
  Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(true);
  Select(1);
  EXPECT_EQ(Marks(), "110");
  // Skipped tutorials leave the choice to chance.
  Fresh();
  Row(std::vector<Threat>(6, Threat{"money"}));
  Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(true);
  Global(re_SKIP_TUTORIALS) = CValue(true);
  Select(1);
  // The flag is left standing when tutorials are skipped. The marks are not checked here because
  // they are random.
  EXPECT_TRUE(Global(re_DO_TUTORIAL_FIRST_ATTACK).Bool());
}

// An unknown target such as "lava" uses the energy position and sprite but plays no sound. The
// screen shake is the same for each target.
TEST_F(Attacks, HitsFlyToTheirResource) {
  struct Case {
    const char* target;
    double x, y;
    const char* sprite;
    const char* sound;
  };
  const Case cases[] = {
      {"car_health", 440, 217, "spr_re_hit_durability", "scr_re_sound_hit_durability()"},
      {"gas", 443, 250, "spr_re_hit_gas", "scr_re_sound_hit_gas()"},
      {"money", 33, 254, "spr_re_hit_money", "scr_re_sound_hit_money()"},
      {"energy", 34, 217, "spr_re_hit_energy", "scr_re_sound_hit_energy()"},
      {"lava", 34, 217, "spr_re_hit_energy", ""},
  };
  for (const Case& c : cases) {
    Fresh();
    const CValue effect =
        OnEvent(qxl_Script_scr_road_event_create_attack_effect, {CValue(100), CValue(50), CValue(c.target)});
    ASSERT_NE(effect.Obj(), nullptr);
    EXPECT_EQ(Member(effect.Obj(), "goal_x").Real(), c.x) << c.target;
    EXPECT_EQ(Member(effect.Obj(), "goal_y").Real(), c.y) << c.target;
    EXPECT_EQ(Member(effect.Obj(), "start_x").Real(), 100);
    EXPECT_EQ(Member(effect.Obj(), "image_blend").Real(), 2506948);
    // The expected sprite number is 1000 plus the name's position in the fixture's art list.
    EXPECT_EQ(Member(effect.Obj(), "sprite_index").Real(),
              1000 + double(std::find(skill_fixture::Art().begin(), skill_fixture::Art().end(), c.sprite) -
                            skill_fixture::Art().begin()))
        << c.target;
    EXPECT_EQ(CallsOf("scr_re_sound"), c.sound) << c.target;
    EXPECT_EQ(CallsOf("scr_screen_shake_add"), "scr_screen_shake_add(10)");
  }
  Fresh();
  Row({{"gas"}});
  Run(qxl_Script_scr_road_event_attack);
  EXPECT_EQ(Text(Get("obj_road_event", re_mode)), "attacking");
  EXPECT_EQ(Text(Get("obj_skill_ui", re_mode)), "waiting");
  // With no threats left the attack falls back to "passive" instead of "attacking".
  Row({});
  Run(qxl_Script_scr_road_event_attack);
  EXPECT_EQ(Text(Get("obj_road_event", re_mode)), "passive");
  // A road type whose id is -1 gets "gas" as its target.
  Answer("scr_road_type_get_id", CValue(-1));
  EXPECT_EQ(Text(Run(qxl_Script_scr_road_event_get_target, {CValue("lava_fields")})), "gas");
}

TEST_F(Attacks, TheDeckHoldsRarityCopiesOfQualifyingCards) {
  // Copies follow the rarity: card 0 gets 3. Cards 1 and 2 come out doubled in this setup, 3 to 6
  // and 1 to 2. Too high a level, an unmet road requirement and a NaN rarity give no copies, and
  // 1e15 is capped at 100.
  Cards({{.key = "three", .rarity = CValue(3)},
         {.key = "race_happy", .rarity = CValue(3)},
         {.key = "playing_music", .rarity = CValue(1)},
         {.key = "too_high", .level = CValue(2)},
         {.key = "city_only", .reqs = {"road:city", "none"}},
         {.key = "odd", .rarity = CValue(std::nan(""))},
         {.key = "endless", .rarity = CValue(1e15)}});
  Answer("scr_upgrade_get_id(speakers)", CValue(11));
  Answer("scr_upgrade_got(11)", CValue(true));
  BuildDeck();
  std::multiset<std::string> expected = {"0", "0", "0", "1", "1", "1", "1", "1", "1", "2", "2"};
  for (int k = 0; k < 100; ++k) expected.insert("6");
  EXPECT_EQ(DeckCards(), expected);
  // A rebuild frees the list it replaces.
  const CValue old = Deck();
  // Read before the swap, so that the counting wrapper forwards to the built-in and not to itself.
  g_destroy = BuiltinFunction_Entry(BuiltinFunction_IndexOf("ds_list_destroy"))->function;
  g_destroyed.clear();
  Swap("ds_list_destroy", &CountedDestroy);
  BuildDeck();
  // Exactly one list is destroyed, and it is the one the event held before the rebuild.
  EXPECT_EQ(g_destroyed, std::vector<double>{old.Real()});
}

TEST_F(Attacks, ANewRunStartsWithTheTutorialsCardsAndEmptyPhasesForceAllAttack) {
  Cards({{.key = "all_attack"},
         {.key = "tractor_humming"},
         {.key = "rough_road_shields"},
         {.key = "plain", .rarity = CValue(5)},
         {.key = "saving_grace", .rarity = CValue(0)}});
  // With this counter entry false, card 1 is drawn first and the rough road's card 2 follows it.
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), re_counter)[37] = CValue(false); });
  Set("obj_road_controller", re_road_type, CValue("rough"));
  BuildDeck();
  EXPECT_EQ(Draw(), 1);
  EXPECT_EQ(Draw(), 2);
  // The second road phase without attackers draws "all_attack".
  Set("obj_road_event", re_last_turn_attacks, CValue(0));
  // The attack count stays 0 across the next two draws, so each counts as an empty phase: the
  // first raises the counter to 1, the second forces card 0 and resets it.
  const double first = Draw();
  EXPECT_NE(first, 0);
  EXPECT_EQ(Get("obj_road_event", re_last_turn_attacks_zero).Real(), 1);
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(Get("obj_road_event", re_last_turn_attacks_zero).Real(), 0);
  // The forced card is not remembered as the last one drawn.
  EXPECT_NE(Get("obj_road_event", re_last_attack_card_id).Real(), 0);
  // Racing on a rough road: only the tutorial's card goes on top.
  Fresh();
  InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), re_counter)[37] = CValue(false); });
  Set("obj_road_controller", re_road_type, CValue("rough"));
  Global(re_RACING) = CValue(true);
  BuildDeck();
  EXPECT_EQ(Draw(), 1);
  EXPECT_NE(Draw(), 2);
}

// Drawing the toll of -3 with 3 money would leave 0, so card 1 is returned instead; with 4 money 1
// is left and the toll stands. Rarity 0 keeps "saving_grace" out of the deck, so only the
// replacement can produce it.
TEST_F(Attacks, ALethalResourceCardBecomesSavingGrace) {
  Cards({{.key = "toll", .type = "stat_change", .rarity = CValue(1), .stat = "money", .amount = CValue(-3)},
         {.key = "saving_grace", .rarity = CValue(0)}});
  struct Case {
    int money;
    double card;
  };
  for (const Case& c : {Case{3, 1}, Case{4, 0}, Case{0, 1}}) {
    Fresh();
    Answer("scr_stat_check(money)", CValue(c.money));
    BuildDeck();
    EXPECT_EQ(Draw(), c.card) << c.money;
    // The deck keeps the resource card.
    EXPECT_EQ(ListOf(Deck()), "0");
  }
}

TEST_F(Attacks, DrawsEndWithoutACardToRepeatOrNone) {
  // The only card is the one drawn last: after one rebuild the repeat is accepted.
  Cards({{.key = "only"}});
  Set("obj_road_event", re_last_attack_card_id, CValue(0));
  EXPECT_EQ(Draw(), 0);
  // A required card missing: the drawn card stays, one line says so.
  Set("obj_road_event", re_last_turn_attacks, CValue(0));
  // One empty phase is already counted, so this draw tries to force "all_attack", which is not
  // among the cards. The last card is set to -1 so that card 0 is no repeat.
  Set("obj_road_event", re_last_turn_attacks_zero, CValue(1));
  Set("obj_road_event", re_last_attack_card_id, CValue(-1));
  EXPECT_EQ(Draw(), 0);
  ASSERT_EQ(road_event_fixture::Said().size(), 1u);
  EXPECT_NE(road_event_fixture::Said()[0].find("all_attack"), std::string::npos);
  // No card qualifies: no card and no card instance.
  Fresh();
  Cards({{.key = "city_only", .reqs = {"road:city"}}});
  // -1 means no card. Creating the card afterwards must then make no instance and leave -4 in the
  // event's card variable.
  EXPECT_EQ(Draw(), -1);
  OnEvent(qxl_Script_scr_road_event_create_attack_card);
  EXPECT_EQ(Get("obj_road_event", re_attack_card).Real(), -4);
  EXPECT_TRUE(road_event_fixture::Created().empty());
}

TEST_F(Attacks, TheCardInstanceShowsTheDrawnCard) {
  Cards({{.key = "fog_bank", .type = "status"}});
  OnEvent(qxl_Script_scr_road_event_create_attack_card);
  ASSERT_EQ(road_event_fixture::Created().size(), 1u);
  EXPECT_EQ(road_event_fixture::Created()[0].object, "obj_road_event_card");
  ZqrObjectBase* card = road_event_fixture::Created()[0].instance;
  // The event keeps the created instance itself, and the card's "re" points back to the event, so
  // each can reach the other.
  EXPECT_EQ(Get("obj_road_event", re_attack_card).Obj(), card);
  EXPECT_EQ(Member(card, "card_id").Real(), 0);
  EXPECT_EQ(Text(Member(card, "title")), "Card fog_bank");
  EXPECT_EQ(Text(Member(card, "desc")), "About fog_bank");
  EXPECT_EQ(Text(Member(card, "card_name")), "fog_bank");
  EXPECT_EQ(Text(Member(card, "card_type")), "status");
  EXPECT_EQ(Member(card, "re").Obj(), Object("obj_road_event"));
}

}  // namespace attacks_test
