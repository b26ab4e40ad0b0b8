// Persons, their talks and the business after a greeting, on the places'
// world with the real people table: the environment pick (none, empty table,
// the doubled person), creation (the haggler's dealer shop, the hitchhiker,
// the held quest with and without a calendar), the screen x and the drawing;
// then a table of picks (requirements, overrides, tags, hitchhikers,
// drinking) and a table of follow-ups. One run, one step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

namespace person_talk_test {

using namespace people_world;

// Gives the id in the same text form as the recorded calls, so the two can be compared as strings.
// The number is looked up by key, which keeps the expectations free of fixed ids.
std::string Id(const std::string& key) { return T(CValue(DialogueId(key))); }

// The first argument of the last dialogue opened, as a key of `keys`.
std::string Opened(const StatsWorld& w, const std::vector<std::string>& keys) {
  // Looks at the calls recorded since the last clear; the caller has to empty the log first, or an
  // older dialogue could be reported.
  const std::vector<std::string> calls = StatsWorld_Calls(w, "scr_create_dialogue");
  if (calls.empty()) return "nothing";
  const std::string last = calls.back();
  for (const std::string& k : keys) {
    // The bracket and the comma pin the whole first argument: id 12 can't match a call that opens
    // 112 or 123.
    if (last.find("(" + Id(k) + ",") != std::string::npos) return k;
  }
  // A dialogue outside the list comes back as the raw call, so a failed expectation shows what was
  // opened.
  return last;
}

// The dev name has to become an id before the person can be created; rows picked by number skip
// this helper.
CValue Person(const CScriptFrame& f, const char* key) {
  return f.Call(qxl_Script_scr_create_person, {f.Call(qxl_Script_scr_person_get_id_devname, {key})});
}

// Everything happens inside one callback at step 3: scripts are called directly and their effects
// read at once, with no object steps in between. The cases share one world, so their order
// matters, and flags, counters and instances that would sway a later case are put back or
// destroyed.
TEST(PersonTalk, PersonsTalksAndFollowUps) {
  StatsWorld w = PeopleWorld_Make();
  bool haggler = false, cage = false, drunk = false, questGot = false;
  double level = 0;
  // These answers ignore their arguments: while a flag is on, any perk, upgrade, ailment or quest
  // asked about counts as held. So each flag is raised just before the calls that need it and
  // dropped straight after.
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(haggler); };
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame&) { return CValue(cage); };
  w.answers["scr_ailment_got"] = [&](const CScriptFrame&) { return CValue(drunk); };
  w.answers["scr_quest_got"] = [&](const CScriptFrame&) { return CValue(questGot); };
  w.answers["scr_hh_get_level"] = [&](const CScriptFrame&) { return CValue(level); };
  std::map<std::string, std::string> got;
  // The dialogues Opened can name; a new pick expecting another dialogue needs its key added here.
  const std::vector<std::string> keys = {"race_enter_fail",
                                         "race_enter_accept",
                                         "race_wowed",
                                         "race_enter_done",
                                         "business_man_1_reject",
                                         "festival_ticket_vendor_greeting_lost_ticket",
                                         "tag old_lady",
                                         "hh_default_dest_greeting",
                                         "g_last",
                                         "g_first",
                                         "talk_a",
                                         "hh_default_kicked_greeting"};
  ASSERT_EQ(PeopleWorld_Run(
                w, 3,
                [&](const CScriptFrame& f, int n) {
                  if (n != 3) return;
                  const CValue rc = Obj(f, "obj_road_controller");
                  // ---- the environment pick
                  got["empty table"] = T(f.Call(qxl_Script_scr_person_get_from_env, {"city"}));
                  // Made after the first pick on purpose, since that one checks the -1 returned
                  // with no people loaded. The list is kept because a row is changed further down.
                  const CValue list = MakeTable(f, 1);
                  got["no match"] = T(f.Call(qxl_Script_scr_person_get_from_env, {"moon_base"}));
                  // Counts how often each id is drawn over 6000 picks from two environments. With
                  // five people and one of them holding a double share, there are six shares:
                  // about 2000 draws for person 11 and about 1000 for person 2.
                  std::map<int, int> picks;
                  for (int i = 0; i < 6000; ++i)
                    ++picks[f.Call(qxl_Script_scr_person_get_from_env, {"city, city_small"}).Int()];
                  // The band from 1.7 to 2.3 leaves room for chance round the expected 2. Indexing
                  // the map also adds a missing id with a count of 0, so the pool size read below
                  // includes 2 and 11 in any case; both belong to the expected five.
                  const double ratio = double(picks[11]) / double(picks[2]);
                  got["doubled"] = ratio > 1.7 && ratio < 2.3 ? "about twice" : std::to_string(ratio);
                  got["pool"] = std::to_string(picks.size());
                  // ---- creation
                  const CValue plain = Person(f, "drug_dealer_1");
                  got["shop plain"] = T(Get(f, Get(f, plain, "shop"), "buy_multiplier"));
                  // The perk is held during creation and gone again before the multiplier is read.
                  // The 0.5 found then shows that it was stored in the shop when the dealer was
                  // made; the dealer created without the perk has no such variable.
                  haggler = true;
                  const CValue haggled = Person(f, "drug_dealer_1");
                  haggler = false;
                  got["shop haggler"] = T(Get(f, Get(f, haggled, "shop"), "buy_multiplier"));
                  // The shop is reached through its dealer, so its handle must be taken before the
                  // dealer is destroyed. The check after that expects the shop to have gone too.
                  const CValue shop = Get(f, haggled, "shop");
                  f.Call(fn_instance_destroy, {haggled});
                  got["shop after"] = T(f.Call(fn_instance_exists, {shop}));
                  const CValue rider = f.Call(qxl_Script_scr_create_person, {31});
                  got["rider"] = T(Get(f, rider, "interactable")) + " " + T(Get(f, rider, "hh_id"));
                  // Turns row 8 into a quest person for this test; people created from row 8
                  // afterwards see the change.
                  f.Of(list, pk_person_type)[8] = CValue("quest");
                  f.Of(list, pk_person_quest_name)[8] = CValue("lost_cat");
                  questGot = true;
                  const CValue noCalendar = f.Call(qxl_Script_scr_create_person, {8});
                  // Created between the two people so that just the calendar differs: without it
                  // the held quest leaves interacted false, with it the person starts as
                  // interacted. Moving this line up would make both cases the same.
                  Make(f, "obj_pw_calendar");
                  const CValue withCalendar = f.Call(qxl_Script_scr_create_person, {8});
                  questGot = false;
                  got["quest"] = T(Get(f, noCalendar, "interacted")) + " " + T(Get(f, withCalendar, "interacted")) +
                                 " " + T(Get(f, withCalendar, "quest_to_give"));
                  // One id past the table and one below zero; both give -4, the value scripts use
                  // for no instance.
                  got["bad id"] = T(f.Call(qxl_Script_scr_create_person, {40})) + " " +
                                  T(f.Call(qxl_Script_scr_create_person, {-1}));
                  // ---- the screen x and the drawing
                  SetBuiltin(f, plain, "x", CValue(100));
                  // The same person and position give 364 here and 240 once the controller is in
                  // road mode, so the mode alone changes the result.
                  Set(f, rc, "dest_pos", CValue(40));
                  got["draw x"] = T(f.Call(qxl_Script_scr_person_get_draw_x, {plain}));
                  Set(f, rc, "mode", CValue("road"));
                  got["draw x road"] = T(f.Call(qxl_Script_scr_person_get_draw_x, {plain}));
                  // Leaves road mode before the drawing cases; hiding hitchhikers is tried at a
                  // destination.
                  Set(f, rc, "mode", CValue("destination"));
                  Set(f, rc, "hide_dest_hhs", CValue(true));
                  // Recording is on just for the drawing calls below, and the log is emptied first
                  // so that its size counts them alone.
                  w.recording = true;
                  w.draws.clear();
                  f.Call(qxl_Script_scr_draw_person, {rider, 50, 200, 1});
                  got["hidden rider"] = std::to_string(w.draws.size());
                  Set(f, rc, "hide_dest_hhs", CValue(false));
                  // The sidewalk lifts the dealer: feet at 193 instead of 200, less the sprite's
                  // height of 40, puts the top at 153.
                  Set(f, rc, "sidewalk_active", CValue(true));
                  Set(f, rc, "sidewalk_h", CValue(8));
                  f.Call(qxl_Script_scr_draw_person, {plain, 50, 200, 1});
                  Set(f, rc, "sidewalk_active", CValue(false));
                  // An inactive person must draw nothing. The log isn't cleared before this call,
                  // so the expected list of a single draw checks both the dealer's look and the
                  // absence of a second one.
                  Set(f, plain, "active", CValue(false));
                  f.Call(qxl_Script_scr_draw_person, {plain, 50, 200, 1});
                  w.recording = false;
                  got["drawn"] = ::testing::PrintToString(w.draws);
                  // ---- the picks
                  struct Pick {
                    const char* name;
                    const char* key;
                    std::function<void(const CScriptFrame&, const CValue&)> set;
                  };
                  // These two fields steer a hitchhiker's pick: slot 0 leads to the level
                  // greetings, talk 0 with slot -1 to that talk, and -1 in both to the kicked
                  // greeting.
                  auto hhSetup = [&](const CScriptFrame& g, const CValue& p, double slot, double talk) {
                    Set(g, p, "social_slot", CValue(slot));
                    Set(g, p, "hh_talk_id", CValue(talk));
                  };
                  // The first index is the hitchhiker, 0 for person 31. Two greetings are filled
                  // in, so the levels tried below fall before, on and past the end of the list.
                  const CValue hh = Obj(f, "obj_hh_list");
                  f.Of(hh, pk_hh_greetings)[0] = CValue(2);
                  f.Of(hh, pk_hh_greeting)[0][0] = CValue("g_first");
                  f.Of(hh, pk_hh_greeting)[0][1] = CValue("g_last");
                  f.Of(hh, pk_hh_talk_dialogue)[0][0] = CValue("talk_a");
                  const CValue stats = Obj(f, "obj_stats_controller");
                  std::vector<std::string> picksSaid;
                  // Empties the log, lets the person choose, then reports the dialogue opened, the
                  // mode and whether the person counts as done. No time passes, so the mode is the
                  // one interact itself leaves.
                  auto pick = [&](const CValue& p) {
                    w.calls.clear();
                    f.Call(qxl_Script_scr_person_interact, {p});
                    return Opened(w, keys) + " " + T(Get(f, p, "mode")) + " " + T(Get(f, p, "interacted"));
                  };
                  // A failed requirement leaves the man idle and not interacted, so he can be
                  // asked again; the same man then accepts once the upgrade is there.
                  const CValue race = Person(f, "race_man");
                  got["cage no"] = pick(race);
                  cage = true;
                  got["cage yes"] = pick(race);
                  cage = false;
                  const CValue business = Person(f, "business_man_1");
                  // Asked twice to show that a refusal doesn't use the person up. The two calls
                  // may run in either order within the expression, which makes no difference as
                  // both give the same text.
                  got["other req"] = pick(business) + " / " + pick(business);
                  // With a finished race in the world, the man who has already been interacted
                  // with still opens a dialogue, now race_wowed.
                  const CValue podium = Make(f, "obj_pw_race");
                  Set(f, podium, "race_complete", CValue(true));
                  got["race done"] = pick(race);
                  // A fresh man whose requirement passes: the finished race still wins over
                  // race_enter_accept.
                  const CValue race2 = Person(f, "race_man");
                  cage = true;
                  got["race passing"] = pick(race2);
                  cage = false;
                  // Removes the finished race so that it can't sway the picks that follow.
                  f.Call(fn_instance_destroy, {podium});
                  // With this counter set the vendor opens the lost-ticket greeting; it is cleared
                  // again right after the pick.
                  f.Of(stats, pk_counter)[32] = CValue(true);
                  got["ticket"] = pick(Person(f, "festival_ticket_vendor"));
                  f.Of(stats, pk_counter)[32] = CValue(false);
                  got["tag"] = pick(Person(f, "old_lady"));
                  const CValue hitch = f.Call(qxl_Script_scr_create_person, {31});
                  hhSetup(f, hitch, 0, -1);
                  // Level 0 falls back to the default greeting, level 1 takes the first entry, and
                  // level 7 is held to the last of the two, g_last, instead of reading past the
                  // end.
                  level = 0;
                  got["hh level 0"] = pick(hitch);
                  level = 7;
                  got["hh level 7"] = pick(hitch);
                  level = 1;
                  got["hh level 1"] = pick(hitch);
                  hhSetup(f, hitch, -1, 0);
                  got["hh talk out"] = pick(hitch);
                  hhSetup(f, hitch, -1, -1);
                  got["hh kicked"] = pick(hitch);
                  drunk = true;
                  // The talk while drunk raises counter 20 from 2 to 3, the number placed in
                  // counter 21, and the trait is gained in that same call. What the business man
                  // says is not looked at here.
                  f.Of(stats, pk_counter)[20] = CValue(2);
                  f.Of(stats, pk_counter)[21] = CValue(3);
                  pick(business);
                  got["drunk"] = T(f.Of(stats, pk_counter)[20].Get()) + " " +
                                 ::testing::PrintToString(StatsWorld_Calls(w, "scr_trait_gain"));
                  drunk = false;
                  // ---- the follow-ups
                  auto done = [&](const CValue& p) {
                    // Runs the follow-up directly, without a greeting before it, and leaves just
                    // this call's records in the log.
                    w.calls.clear();
                    f.Call(qxl_Script_scr_person_greeting_done, {p});
                  };
                  const CValue friendly = Person(f, "demo_journal_girl");
                  // A one-time signal: the follow-up shows both prompts, saves once and sets the
                  // counter back to false.
                  f.Of(stats, pk_counter)[42] = CValue(true);
                  done(friendly);
                  got["calendar"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_create_prompt_empty")) + " " +
                                    T(Get(f, friendly, "interacted")) + " " + T(f.Of(stats, pk_counter)[42].Get()) +
                                    " " + std::to_string(Count(w, "scr_save_game"));
                  const CValue merchant = Person(f, "upgrade_merchant");
                  done(merchant);
                  // The log is cleared between the two calls, so the single shop counted belongs
                  // to the second one: the merchant stays uninteracted and opens the shop again.
                  done(merchant);
                  got["shop"] = std::to_string(Count(w, "scr_show_shop")) + " " + T(Get(f, merchant, "interacted"));
                  const CValue grandma = Person(f, "grandma");
                  // The follow-up depends on which dialogue was last said, so the greeting is
                  // named here in place of a real talk.
                  Set(f, grandma, "last_dialogue_id", CValue(DialogueId("grandma_greeting")));
                  const CValue traffic = Make(f, "obj_pw_traffic");
                  Set(f, traffic, "pause_all_cars", CValue(true));
                  const CValue cal = Obj(f, "obj_calendar");
                  const double inh = DialogueId("quest inheritance");
                  // The quest sits at 0 and 2 with another one between. Both copies must go while
                  // 1 stays, and the positions expected are those of this list as filled here, 0
                  // and 2.
                  Set(f, cal, "quests", CValue(3));
                  f.Of(cal, pk_quest_id)[0] = CValue(inh);
                  f.Of(cal, pk_quest_id)[1] = CValue(5);
                  f.Of(cal, pk_quest_id)[2] = CValue(inh);
                  questGot = true;
                  done(grandma);
                  questGot = false;
                  got["grandma"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_quest_remove")) + " " +
                                   ::testing::PrintToString(StatsWorld_Calls(w, "scr_create_quest_window")) + " " +
                                   T(Get(f, traffic, "pause_all_cars")) + " " + T(Get(f, grandma, "interacted"));
                  const CValue kid = f.Call(qxl_Script_scr_create_person, {31});
                  Set(f, kid, "hh_quest_complete", CValue(true));
                  Set(f, kid, "quest_complete_id", CValue(DialogueId("quest kid_dad_4")));
                  done(kid);
                  got["kid_dad_4"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_quest_complete")) +
                                     ::testing::PrintToString(StatsWorld_Calls(w, "scr_quest_add"));
                  // The same kid is used again, so the fields the second case relies on are set
                  // once more whatever the first one left. Here no quest is completed; the kid
                  // stops being interactable and changes look.
                  Set(f, kid, "hh_quest_complete", CValue(true));
                  Set(f, kid, "interactable", CValue(true));
                  Set(f, kid, "quest_complete_id", CValue(DialogueId("quest kid_auth")));
                  done(kid);
                  got["kid_auth"] = std::to_string(Count(w, "scr_quest_complete")) + " " +
                                    T(Get(f, kid, "interactable")) + " " + T(Get(f, kid, "current_sprite"));
                  // With -1 as the talk's quest, the end of the talk must neither add a quest nor
                  // open a quest window.
                  f.Of(hh, pk_hh_talk_dialogue_quest)[0][0] = CValue(-1);
                  const CValue talker = f.Call(qxl_Script_scr_create_person, {31});
                  Set(f, talker, "hh_talk_id", CValue(0));
                  // A new hitchhiker starts as not interactable, so it is set to true first;
                  // otherwise the expected false would prove nothing.
                  Set(f, talker, "interactable", CValue(true));
                  Set(f, talker, "last_dialogue_id", CValue(DialogueId("hh_hiker_quest_fail")));
                  done(talker);
                  got["talk"] = std::to_string(Count(w, "scr_quest_add") + Count(w, "scr_create_quest_window")) + " " +
                                T(f.Of(hh, pk_hh_talk_done)[0][0].Get()) + " " + T(Get(f, talker, "interactable")) +
                                " " + T(Get(f, talker, "hh_talk_id")) + " " + std::to_string(Count(w, "scr_hh_kick")) +
                                " " + ::testing::PrintToString(StatsWorld_Calls(w, "scr_create_prompt_empty"));
                  // Something that isn't a person can also be marked done: interacted becomes true
                  // and no dialogue opens.
                  const CValue prop = Make(f, "obj_pw_prop");
                  w.calls.clear();
                  f.Call(qxl_Script_scr_person_done, {prop});
                  got["done other"] =
                      T(Get(f, prop, "interacted")) + " " + std::to_string(Count(w, "scr_create_dialogue"));
                }),
            "");
  EXPECT_EQ(got["empty table"], "-1");
  EXPECT_EQ(got["no match"], "-1");
  EXPECT_EQ(got["doubled"], "about twice");
  EXPECT_EQ(got["pool"], "5");  // 2, 10, 11, 18, 30
  EXPECT_EQ(got["shop plain"], "undefined");
  EXPECT_EQ(got["shop haggler"], "0.5");
  EXPECT_EQ(got["shop after"], "0");
  EXPECT_EQ(got["rider"], "false 0");
  EXPECT_EQ(got["quest"], "false true " + T(CValue(DialogueId("quest lost_cat"))));
  EXPECT_EQ(got["bad id"], "-4 -4");
  EXPECT_EQ(got["draw x"], "364");
  EXPECT_EQ(got["draw x road"], "240");
  EXPECT_EQ(got["hidden rider"], "0");
  // One draw: the dealer's 40-high sprite with its feet at 200 - 7 on the sidewalk.
  EXPECT_EQ(got["drawn"], "{ \"draw_sprite_ext spr_person_merchant 0 50 153 1 1 0 16777215 1\" }");
  EXPECT_EQ(got["cage no"], "race_enter_fail idle false");
  EXPECT_EQ(got["cage yes"], "race_enter_accept dialogue true");
  EXPECT_EQ(got["other req"], "business_man_1_reject idle false / business_man_1_reject idle false");
  EXPECT_EQ(got["race done"], "race_wowed dialogue true");
  EXPECT_EQ(got["race passing"], "race_wowed dialogue true");
  EXPECT_EQ(got["ticket"], "festival_ticket_vendor_greeting_lost_ticket dialogue false");
  EXPECT_EQ(got["tag"], "tag old_lady dialogue false");
  EXPECT_EQ(got["hh level 0"], "hh_default_dest_greeting dialogue false");
  EXPECT_EQ(got["hh level 7"], "g_last dialogue false");
  EXPECT_EQ(got["hh level 1"], "g_first dialogue false");
  EXPECT_EQ(got["hh talk out"], "talk_a dialogue false");
  EXPECT_EQ(got["hh kicked"], "hh_default_kicked_greeting dialogue false");
  EXPECT_EQ(got["drunk"], "3 { \"scr_trait_gain(social_drinker)\" }");
  EXPECT_EQ(got["calendar"],
            "{ \"scr_create_prompt_empty(Car Menu Update!, JOURNAL, REST and MUSIC added to car menu.)\", "
            "\"scr_create_prompt_empty(Sleep!, Sleep added to car menu. Rest wherever you are!)\" } true false 1");
  EXPECT_EQ(got["shop"], "1 false");
  const std::string q = T(CValue(DialogueId("quest inheritance_2")));
  EXPECT_EQ(got["grandma"], "{ \"scr_quest_remove(0)\", \"scr_quest_remove(2)\" } { \"scr_create_quest_window(" + q +
                                ")\" } false true");
  const std::string dad = T(CValue(DialogueId("quest kid_dad_4")));
  EXPECT_EQ(got["kid_dad_4"], "{ \"scr_quest_complete(" + dad + ")\" }{ \"scr_quest_add(kid_dad_4, -1, 0)\" }");
  EXPECT_EQ(got["kid_auth"], "0 false 2873");
  EXPECT_EQ(got["talk"],
            "0 true false -1 0 { \"scr_create_prompt_empty(The Hiker left, The Hiker has left your car)\" }");
  EXPECT_EQ(got["done other"], "true 0");
}

}  // namespace person_talk_test
