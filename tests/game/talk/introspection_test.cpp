// The introspection table, its decks, their upkeep and the opening of a card
// in the talk world: the weighted shuffle, the discard pile's refusals, the
// refill from "basic", the situation tags' thresholds and lifetimes, the
// answers shown by requirement and lettered in shown order, and the window
// reading the outcome of the answer picked.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/talk/talk_world.h"

namespace introspection_test {

using talk_world::DsList;
using talk_world::Object;
using talk_world::Text;

std::string Card(const char* name, const char* tags, int weight, std::initializer_list<const char*> answers) {
  std::string t = std::string("\t{\n\tname: ") + name + "\n\ttitle: T " + name + "\n\ttext: Text of " + name +
                  "\n\tweight: " + std::to_string(weight) + "\n\ttags: " + tags + "\n";
  int n = 0;
  for (const char* req : answers) {
    t += "\tchoice: Answer " + std::to_string(n) + "\n\tchoice_req: " + req + "\n\tchoice_reward: money:" +
         std::to_string(n) + "\n\tchoice_resolution: Outcome " + std::to_string(n) + "\n";
    ++n;
  }
  return t + "\t}\n";
}

std::string Table() {
  return Card("a_basic", "basic", 0, {"none"}) +            // 0
         Card("b_basic_night", "basic , night", 0, {"none"}) +  // 1
         Card("c_night", "night", 0, {"none"}) +           // 2
         Card("w_first", "basic", 1, {"none"}) +           // 3
         Card("d_gas", "gas_low", 0, {"none"}) +           // 4
         Card("e_parents", "bad_parent_relation", 0, {"none"}) +  // 5
         Card("f_day", "day", 0, {"none"}) +               // 6
         Card("w_second", "basic", 2, {"none"}) +          // 7
         Card("light_house", "env:coast", 0, {"none", "money:100", "none"}) +  // 8
         Card("five", "none", 0, {"none", "none", "none", "none", "none"}) +  // 9
         Card("a_basic", "night, night", 0, {"none"});     // 10: a twin name, its tag twice
}

TEST(IntrospectionScenario, DecksUpkeepAndOpening) {
  TalkWorld world;
  world.files = {{"introspections.tmr", Table()}};
  world.lists = {"obj_introspection_list"};
  double gas = 5, money = 99;
  bool day = true, click = false;
  world.answers["scr_stat_check"] = [&](const CScriptFrame& f) {
    const std::string stat = Game_TextOf(f.Arg(0));
    return CValue(stat == "gas" ? gas : stat == "money" ? money : 5.0);
  };
  world.answers["scr_road_event_deck_check_tag"] = [&day](const CScriptFrame& f) {
    const std::string tag = Game_TextOf(f.Arg(0));
    return CValue(tag == "day" ? day : tag == "road:city");
  };
  world.answers["scr_input_lclick_pressed"] = [&click](const CScriptFrame&) { return CValue(click); };
  std::string table, shuffle, refuse, refill, upkeep, open, window;
  world.begin = [&](const CScriptFrame& f, int step) {
    click = false;
    const CValue stats = Object(f, "obj_stats_controller"), list = Object(f, "obj_introspection_list");
    const CValue deck = f.Of(stats, tlv_introspection_deck), pile = f.Of(stats, tlv_introspection_discard_pile);
    auto call = [&](const CValue& d, const CVariableBinding& m, std::initializer_list<CValue> args = {}) {
      if (args.size() == 0) return f.CallMethod(f.Of(d, m));
      return f.CallMethod(f.Of(d, m), {*args.begin()});
    };
    auto ids = [&](const CValue& d) {
      const CValue cards = f.Of(d, tlv_deck);
      std::string out = "[";
      const int n = f.Call(tlf_ds_list_size, {cards}).Int();
      for (int i = 0; i < n; ++i) {
        out += (i ? "," : "") + Text(f, f.Of(f.Call(tlf_ds_list_find_value, {cards, CValue(i)}), tlv_introspection_id));
      }
      return out + "]";
    };
    if (step != 1) {
      if (step == 2) {
        // Answer line 1 (table answer 2) under the pointer, clicked.
        Global(tlv_MX) = CValue(141);
        Global(tlv_MY) = CValue(163);
        click = true;
      }
      return;
    }
    table = "n=" + Text(f, f.Of(list, tlv_introspections)) + " weighted=" +
            talk_world::List(f, f.Of(list, tlv_weighted_introspection), f.Of(list, tlv_weighted_introspections).Int()) +
            " tags1=" + talk_world::List(f, f.Of(list, tlv_introspection_tag)[1]) +
            " twin=" + Text(f, f.Call(qxl_Script_scr_introspection_get_id, {"a_basic"})) +
            " pile_tags=" + DsList(f, f.Of(pile, tlv_tags));
    // Weighted records 3 and 7 always end on top, in that order.
    call(deck, tlv_add_from_tag, {CValue("basic")});
    for (int i = 0; i < 12; ++i) {
      call(deck, tlv_shuffle);
      const std::string order = ids(deck);
      shuffle += order.substr(0, 5) + (i < 11 ? " " : "");
    }
    // The draw deck refuses what the pile holds; the pile takes it once; an index outside the table is refused.
    call(pile, tlv_add, {CValue(2)});
    call(pile, tlv_add, {CValue(2)});
    call(deck, tlv_add_from_tag, {CValue("night")});
    call(deck, tlv_add, {CValue(11)});
    refuse = "deck=" + ids(deck) + " pile=" + ids(pile) + " deck_tags=" + DsList(f, f.Of(deck, tlv_tags));
    // Removing "night" takes out the card that is also "basic"; drawing every card, then one more refills.
    call(deck, tlv_remove_from_tag, {CValue("night")});
    refill = "after_night=" + ids(deck);
    std::string drawn;
    while (f.Call(tlf_ds_list_size, {f.Of(deck, tlv_deck)}).Int() > 0) {
      drawn += Text(f, f.Call(qxl_Script_scr_introspection_deck_draw)) + ",";
    }
    refill += " drawn=" + drawn + " pile=" + ids(pile) + " empty=" + ids(deck);
    const CValue refilled = f.Call(qxl_Script_scr_introspection_deck_draw);
    refill += " refill_draw=" + Text(f, refilled) + " deck=" + ids(deck) + " pile=" + ids(pile);
    // Thresholds and lifetimes of the situation tags.
    auto update = [&](const char* kind) { f.Call(qxl_Script_scr_introspection_deck_update, {CValue(kind)}); };
    auto tags = [&] { return DsList(f, f.Of(deck, tlv_tags)); };
    gas = 3;
    f.Of(stats, tlv_phone_success_chance) = CValue(21);
    update("hh");
    upkeep = "gas3,chance21=" + tags();
    gas = 2;
    f.Of(stats, tlv_phone_success_chance) = CValue(20);
    update("unknown_kind");
    upkeep += " gas2,chance20=" + tags();
    update("road");
    upkeep += " road_day=" + tags();
    day = false;
    update("items");
    upkeep += " night_items=" + tags();
    update("road");
    upkeep += " night_road=" + tags() + " deck=" + ids(deck);
    // Opening: with 99 money the "money:100" answer is skipped and the next one takes its letter.
    money = 99;
    f.Call(qxl_Script_scr_create_introspection, {CValue(8)});
    const CValue w = talk_world::First(f, "obj_introspection");
    open = "choices=" + Text(f, f.Of(w, tlv_choices)) + " " + talk_world::List(f, f.Of(w, tlv_choice), 2) +
           talk_world::List(f, f.Of(w, tlv_choice_answer), 2) + " c71=" +
           Text(f, f.Of(stats, tlv_counter)[71]) + " windows=" +
           Text(f, f.Call(fn_instance_number, {Object(f, "obj_introspection")}));
    auto req = [&](const char* r) { return Text(f, f.Call(qxl_Script_scr_introspection_check_req, {CValue(r)})); };
    money = 1499;
    open += " 1,500@1499=" + req("money:1,500");
    money = 1500;
    open += " @1500=" + req("money:1,500") + " bare=" + req("money:") + " odd=" + req("money") + " none=" + req("none");
    // Five answers met: the fifth is lettered "a" again.
    f.Call(qxl_Script_scr_create_introspection, {CValue(9)});
    const CValue five = f.Call(fn_instance_find, {Object(f, "obj_introspection"), CValue(1)});
    open += " five=" + talk_world::List(f, f.Of(five, tlv_choice), 5);
    f.Call(fn_instance_destroy, {five});
    // A draw with no "basic" card in the table opens nothing.
    f.Call(qxl_Script_scr_create_introspection, {CValue(-1)});
  };
  world.end = [&](const CScriptFrame& f, int step) {
    if (step == 2) {
      const CValue w = talk_world::First(f, "obj_introspection");
      window = "made=" + Text(f, f.Of(w, tlv_choice_made)) + " resolution=" + Text(f, f.Of(w, tlv_resolution)) +
               " reward=" + Text(f, f.Of(w, tlv_reward));
    }
    return step >= 2;
  };
  ASSERT_EQ(TalkWorld_Run(world), "");
  EXPECT_EQ(table, "n=11 weighted=[3,7] tags1=[basic,night] twin=0 pile_tags=[basic]");
  EXPECT_EQ(shuffle, "[3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7, [3,7,");
  EXPECT_NE(world.console.find("no introspection card 11 in the table: not added"), std::string::npos);
  EXPECT_EQ(refuse.substr(refuse.find(" pile=")), " pile=[2] deck_tags=[basic,night]");
  EXPECT_EQ(refill.substr(0, refill.find(" empty=")), "after_night=[3,7,0] drawn=3,7,0, pile=[2,3,7,0]");
  EXPECT_NE(world.console.find("didnt find a card to remove)"), std::string::npos);
  EXPECT_EQ(refill.substr(refill.find(" empty=")), " empty=[] refill_draw=0 deck=[1,3,7] pile=[2,0]");
  // Gas 3 and chance 21 activate nothing; gas 2 and chance 20 do, whatever the kind; "day"
  // comes with a "road" update and stays through another kind until the next "road" one.
  EXPECT_EQ(upkeep.substr(0, upkeep.find(" deck=")),
            "gas3,chance21=[basic] gas2,chance20=[basic,gas_low,bad_parent_relation] "
            "road_day=[basic,road:city,day,gas_low,bad_parent_relation] "
            "night_items=[basic,road:city,day,gas_low,bad_parent_relation] "
            "night_road=[basic,road:city,night,gas_low,bad_parent_relation]");
  EXPECT_EQ(open,
            "choices=2 [a) Answer 0,b) Answer 2][0,2] c71=true windows=1 1,500@1499=false @1500=true bare=true "
            "odd=false none=true five=[a) Answer 0,b) Answer 1,c) Answer 2,d) Answer 3,a) Answer 4]");
  EXPECT_NE(world.console.find("no introspection card to open"), std::string::npos);
  // Line 1 is table answer 2: its own outcome, not answer 1's.
  EXPECT_EQ(window, "made=1 resolution=Outcome 2 reward=money:2");
}

}  // namespace introspection_test
