// The requirement tags and the enemy deck over a small enemy table: the tag
// language case by case (negation, prefixes, keywords, the caller's enemy,
// tags of odd shapes), the deck's copies, the draw's no-repeat, level and
// fallback rules, the lookups, and the random enemy of a road type.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game/road_event/road_event_fixture.h"

namespace enemy_deck_test {

using road_event_fixture::Enemy;

// The helpers keep nothing of their own. The deck, the last drawn id and the road's state live in
// the game objects, so what one call leaves there is what the next one starts from, until Fresh or
// a new set-up replaces it.
class EnemyDeck : public RoadEventTest {
 protected:
  // The caller is a parameter because some tags depend on who asks: "enemy:" and "moving" look at
  // the calling object's own enemy.
  static bool Tag(const CValue& tag, const char* as = "obj_road_controller") {
    return As(as, qxl_Script_scr_road_event_deck_check_tag, {tag}).Bool();
  }
  // Gives the handle of the list, not its cards; the cards are read by passing the handle to
  // ListOf.
  static CValue Deck() { return Get("obj_road_event_list", re_enemy_deck); }
  static double Draw() { return As("obj_road_controller", qxl_Script_scr_road_event_deck_draw).Real(); }
  // Refills the list the game already holds, so its handle stays valid. Cards go in in the order
  // given, and Draw takes them from the front.
  static void SetDeck(const std::vector<int>& cards) {
    InFrame([&](CScriptFrame& f) {
      const CValue deck = Var(Object("obj_road_event_list"), re_enemy_deck);
      f.Call(refn_ds_list_clear, {deck});
      for (int c : cards) f.Call(refn_ds_list_add, {deck, CValue(c)});
    });
  }
  // Counts copies per enemy id without regard to order, so a test need not know how the deck is
  // arranged. A list "0,0,5" gives {0: 2, 5: 1}, and an empty one an empty map.
  static std::map<int, int> Counts() {
    std::map<int, int> counts;
    const std::string list = ListOf(Deck());
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find(',', start);
      // The last number has no comma after it; it runs to the end of the string, and the next
      // start then lies past the end and stops the loop.
      if (end == std::string::npos) end = list.size();
      ++counts[std::stoi(list.substr(start, end - start))];
      start = end + 1;
    }
    return counts;
  }
};

TEST_F(EnemyDeck, TagsHoldAsTheLanguageSays) {
  // Filled once for all rows, so the table has to outlast the Fresh of each row: "moving" needs
  // mover at id 1.
  Enemies({{.name = "filler"}, {.name = "mover", .stop = true}});
  struct Case {
    const char* tag;
    // A function rather than a value, because the state must be put in place after the row's
    // Fresh.
    std::function<void()> state;
    bool holds;
    const char* as = "obj_road_controller";
  };
  // The returned lambda runs after this call has ended, so it copies its arguments; references
  // would dangle.
  auto road = [](const char* type) { return [=] { Set("obj_road_controller", re_road_type, CValue(type)); }; };
  auto stat = [](const char* name, int value) {
    return [=] { Answer(std::string("scr_stat_check(") + name + ")", CValue(value)); };
  };
  auto riders = [](int n) { return [=] { Set("obj_social_ui", re_hhs, CValue(n)); }; };
  auto nothing = [] {};
  // Neighbouring rows pin the limits: energy is low at 3 but not at 4, durability at 4 but not at
  // 5, and one rider is not enough for hh_in_car. Two negations do not cancel out: "none" holds,
  // "!!none" does not. The "tribe:race" rows remove obj_road_event so that a running enemy's types
  // cannot decide the result. "hh:nobody" fails on its id of -1 even though scr_hh_got answers
  // true.
  const Case cases[] = {
      {"!road:city", road("country"), true},
      {"!road:city", road("motorway"), true},
      {"!road:city", road("city"), false},
      {"road:city", road("city"), true},
      {"!!none", nothing, false},
      {"none", nothing, true},
      {"road:night", [] { Set("obj_stats_controller", re_day_status, CValue("night")); }, true},
      {"road:night", nothing, false},
      {"env:forest", nothing, true},
      {"rain", [] { Set("obj_road_controller", re_weather, CValue("rain")); }, true},
      {"specific", nothing, false},
      {"!specific", nothing, true},
      {"hh_in_car", riders(1), false},
      {"hh_in_car", riders(2), true},
      {"energy_low", stat("energy", 3), true},
      {"energy_low", stat("energy", 4), false},
      {"durability_low", stat("durability", 4), true},
      {"durability_low", stat("durability", 5), false},
      {"tribe:race", [] { Answer("scr_got_trait(racer)", CValue(true)), Gone("obj_road_event"); }, true},
      {"tribe:race", [] { Gone("obj_road_event"); }, false},
      {"ail:drunk", [] { Answer("scr_ailment_got(drunk)", CValue(true)); }, true},
      {"hh:convict", [] { Answer("scr_hh_get_id(convict)", CValue(3)), Answer("scr_hh_got(3)", CValue(true)); }, true},
      {"hh:nobody", [] { Answer("scr_hh_get_id(nobody)", CValue(-1)), Answer("scr_hh_got", CValue(true)); }, false},
      {"music_playing", [] { Set("obj_music_menu", re_playing, CValue(true)); }, true},
      {"gb_organize", [] { Answer("scr_hh_got_perk(gb_organize)", CValue(true)); }, true},
      // The caller's enemy: an unknown name matches enemy 0; a caller without one matches nothing.
      {"enemy:nobody_at_all", nothing, true, "obj_road_event"},
      {"enemy:mover", nothing, false, "obj_road_event"},
      {"enemy:nobody_at_all", nothing, false, "obj_road_controller"},
      {"moving", [] { Set("obj_road_event", re_enemy_id, CValue(1)); }, true, "obj_road_event"},
      {"moving", nothing, false, "obj_road_event"},
      {"moving", nothing, false, "obj_road_event_list"},
      // Odd shapes are evaluated, never raise.
      {"", nothing, false},
      {"!", nothing, true},
      {"road:env:hh:tribe:ail:enemy:", nothing, false},
      {"!!!road:!none", nothing, false},
  };
  for (const Case& c : cases) {
    Fresh();
    c.state();
    EXPECT_EQ(Tag(CValue(c.tag), c.as), c.holds) << c.tag;
  }
  Fresh();
  // Values that are not strings are no tags and simply do not hold.
  EXPECT_FALSE(Tag(CValue(42)));
  EXPECT_FALSE(Tag(CValue()));
}

TEST_F(EnemyDeck, TheRunningEnemysTypesHoldAsTribes) {
  Enemies({{.name = "filler"}, {.name = "deer", .types = {"animal_big", "wild"}}});
  // The enemy is set on obj_road_event while the tag is checked as the road controller, so
  // "tribe:" finds the running enemy whoever calls.
  Set("obj_road_event", re_enemy_id, CValue(1));
  EXPECT_TRUE(Tag(CValue("tribe:wild")));
  EXPECT_FALSE(Tag(CValue("tribe:police")));
  EXPECT_TRUE(Tag(CValue("!tribe:police")));
}

// One holding tag is enough: "half" gets in by "none" although the road is no city, while an empty
// tag list keeps "untagged" out. Rarity is cut to a whole number, 2.9 to 2, and capped at 100, as
// for 1e12. Zero, negative, NaN and infinite rarities give no copies.
TEST_F(EnemyDeck, SetUpPutsRarityCopiesOfEnemiesWhoseTagsHold) {
  const CValue before = Deck();
  Enemies({{.name = "three", .rarity = CValue(3)},
           {.name = "zero", .rarity = CValue(0)},
           {.name = "city_only", .tags = {"road:city"}, .rarity = CValue(2)},
           {.name = "untagged", .tags = {}},
           {.name = "not_a_number", .rarity = CValue(std::nan(""))},
           {.name = "endless", .rarity = CValue(1e12)},
           {.name = "half", .tags = {"road:city", "none"}, .rarity = CValue(2.9)},
           {.name = "negative", .rarity = CValue(-4)},
           {.name = "infinite", .rarity = CValue(INFINITY)}});
  // Old cards of an enemy with rarity 0: if set-up failed to clear the list, id 1 would show up in
  // the counts.
  SetDeck({1, 1, 1});
  OnEvent(qxl_Script_scr_road_event_deck_setup);
  const std::map<int, int> expected = {{0, 3}, {5, 100}, {6, 2}};
  EXPECT_EQ(Counts(), expected);
  // The same list, cleared and refilled.
  EXPECT_EQ(Deck(), before);
}

// The seven are added to the rarity, so 0 becomes 7 and 2 becomes 9; another ailment such as
// "speeded" leaves it at 2.
TEST_F(EnemyDeck, PolicePullOverGetsSevenMoreWhileDrunkOrHigh) {
  struct Case {
    const char* ailment;
    int rarity;
    int copies;
  };
  for (const Case& c : {Case{"", 0, 0}, Case{"drunk", 0, 7}, Case{"high", 2, 9}, Case{"speeded", 2, 2}}) {
    Fresh();
    Enemies({{.name = "filler", .tags = {}}, {.name = "police_pull_over", .rarity = CValue(c.rarity)}});
    if (*c.ailment) Answer(std::string("scr_ailment_got(") + c.ailment + ")", CValue(true));
    OnEvent(qxl_Script_scr_road_event_deck_setup);
    // Indexing the map yields 0 for an id with no cards, which is what a row expecting no copies
    // compares with.
    EXPECT_EQ(Counts()[1], c.copies) << c.ailment;
  }
}

TEST_F(EnemyDeck, DrawsNeverRepeatAnEnemyButByTheFallback) {
  // Without tags enemy 0 is never dealt, so a draw of 0 can only be the fallback, which may come
  // twice running.
  Enemies({{.name = "fallback", .tags = {}}, {.name = "fox"}, {.name = "owl"}});
  for (int seed = 0; seed < 20; ++seed) {
    OnEvent(qxl_Script_scr_road_event_deck_setup);
    // No enemy has id -1, so the first draw of a round is not compared with the last of the round
    // before.
    double last = -1;
    for (int k = 0; k < 10; ++k) {
      const double e = Draw();
      if (e != 0) {
        EXPECT_NE(e, last) << "draw " << k;
      }
      last = e;
      // Each draw records its result, the fallback's 0 included, for the next draw to compare
      // with.
      EXPECT_EQ(Get("obj_road_event_list", re_last_road_event_id).Real(), e);
    }
  }
  // Only fox left and fox drawn last: the fallback.
  SetDeck({1});
  Set("obj_road_event_list", re_last_road_event_id, CValue(1));
  EXPECT_EQ(Draw(), 0);
}

TEST_F(EnemyDeck, RejectedCardsAreDiscardedAndAnEmptyDeckGivesEnemyZero) {
  Enemies({{.name = "filler"},
           {.name = "late", .level = CValue(3)},
           {.name = "early"},
           {.name = "night_only", .reqs = {"night", "none"}},
           {.name = "police_pull_over", .level = CValue(3)}});
  // Cards go from the front: 1 has level 3 on a level 1 road, 3 fails because every requirement
  // must hold and "night" does not, and 2 is drawn. Both rejected cards are gone, leaving only the
  // last 1.
  SetDeck({1, 3, 2, 1});
  EXPECT_EQ(Draw(), 2);
  EXPECT_EQ(ListOf(Deck()), "1");
  SetDeck({});
  // Starts from something other than 0, so the check below proves that the fallback overwrote it.
  Set("obj_road_event_list", re_last_road_event_id, CValue(2));
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(Get("obj_road_event_list", re_last_road_event_id).Real(), 0);
  // Above the road's level but the driver is drunk.
  Answer("scr_ailment_got(drunk)", CValue(true));
  SetDeck({4});
  EXPECT_EQ(Draw(), 4);
  // A level that is not a number counts as 0.
  Enemies({{.name = "filler"}, {.name = "odd", .level = CValue(std::nan(""))}});
  SetDeck({1});
  EXPECT_EQ(Draw(), 1);
}

// With two enemies of one name the first wins. An unknown name or a number gives 0, which is also
// the tractor's id, so the result alone does not tell a miss from a hit. Types go by id: enemy 2
// shares the name but not the type, and ids outside the table have none.
TEST_F(EnemyDeck, LookupsByNameAndType) {
  Enemies({{.name = "tractor"}, {.name = "police_chase", .types = {"police"}}, {.name = "police_chase"}});
  EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_id, {CValue("police_chase")}).Real(), 1);
  EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_id, {CValue("nobody")}).Real(), 0);
  EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_id, {CValue(7)}).Real(), 0);
  EXPECT_TRUE(Run(qxl_Script_scr_road_event_enemy_is_type, {CValue(1), CValue("police")}).Bool());
  EXPECT_FALSE(Run(qxl_Script_scr_road_event_enemy_is_type, {CValue(2), CValue("police")}).Bool());
  EXPECT_FALSE(Run(qxl_Script_scr_road_event_enemy_is_type, {CValue(-1), CValue("police")}).Bool());
  EXPECT_FALSE(Run(qxl_Script_scr_road_event_enemy_is_type, {CValue(40), CValue("police")}).Bool());
}

TEST_F(EnemyDeck, RandomEnemyOfARoadType) {
  Enemies({{.name = "a", .level = CValue(1)}, {.name = "b", .level = CValue(2)}, {.name = "c", .level = CValue(1)}});
  InFrame([](CScriptFrame&) {
    ZqrObjectBase* list = Object("obj_road_event_list");
    const char* cats[] = {"country", "motorway", "rough", "city", "drunk"};
    // The categories are parallel arrays: slot c has a name, a count and a row of enemy ids. All
    // start empty; then motorway, slot 1, gets enemies 1 and 2, and drunk, slot 4, gets enemy 0.
    Var(list, re_enemy_cats) = CValue(5);
    for (int c = 0; c < 5; ++c) {
      Var(list, re_enemy_cat)[c] = CValue(cats[c]);
      Var(list, re_ec_count)[c] = CValue(0);
      Var(list, re_ec)[c][0] = CValue(-1);
    }
    Var(list, re_ec_count)[1] = CValue(2);
    Var(list, re_ec)[1][0] = CValue(1);
    Var(list, re_ec)[1][1] = CValue(2);
    Var(list, re_ec_count)[4] = CValue(1);
    Var(list, re_ec)[4][0] = CValue(0);
  });
  // The pick is random, hence the repeats. Enemy 1 has level 2 and must be passed over each time
  // on a level 1 road.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_from_road_type, {CValue("motorway")}).Real(), 2);
  }
  EXPECT_TRUE(road_event_fixture::Said().empty());
  // An empty category: enemy 0 and the message once.
  EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_from_road_type, {CValue("rough")}).Real(), 0);
  // Asserted, since the next line reads the first message and would run off an empty list.
  ASSERT_EQ(road_event_fixture::Said().size(), 1u);
  EXPECT_EQ(road_event_fixture::Said()[0], "NO ENEMY FOUND FOR ROAD TYPE: rough LEVEL: 1");
  // No enemy of the level after the redraws: the message, then the last drawn.
  Set("obj_road_controller", re_road_level, CValue(3));
  const double e = Run(qxl_Script_scr_road_event_enemy_get_from_road_type, {CValue("motorway")}).Real();
  EXPECT_TRUE(e == 1 || e == 2);
  EXPECT_EQ(road_event_fixture::Said().size(), 2u);
  Answer("scr_ailment_got(drunk)", CValue(true));
  // Being drunk overrides the type asked for: motorway lists only 1 and 2, while the drunk
  // category holds 0.
  EXPECT_EQ(Run(qxl_Script_scr_road_event_enemy_get_from_road_type, {CValue("motorway")}).Real(), 0);
}

}  // namespace enemy_deck_test
