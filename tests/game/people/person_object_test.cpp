// The person's own steps on the places' world: a 6-frame look wrapping on
// the 60th step (the tolerance), a destroyed greeting running its follow-up
// once, the gift question (no money, money twice), the turn-in question
// (yes and no), the grandmother's rain look following the weather step by
// step, and the hitchhiker's seat. One run of about seventy steps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

namespace person_object_test {

using namespace people_world;

// Turns the dev name into a table id first, because creation takes an id; the hitchhiker below is
// created straight from the id 31.
CValue Person(const CScriptFrame& f, const char* key) {
  return f.Call(qxl_Script_scr_create_person, {f.Call(qxl_Script_scr_person_get_id_devname, {key})});
}

// Stands in for a question the player has already answered: a plain prop carries the choice, the
// person points at it, and the mode names the branch the person's own step takes next. Callers
// read the outcome one step later and don't use the returned prop.
CValue Prompt(const CScriptFrame& f, const CValue& p, const char* mode, const char* choice) {
  const CValue box = Make(f, "obj_pw_prop");
  Set(f, box, "choice", CValue(choice));
  Set(f, p, "prompt", box);
  Set(f, p, "mode", CValue(mode));
  return box;
}

// The callback sees the world after step n has run, so a change made at n shows in the reads at n
// + 1. That is why the people are set up at 3, their first results are read at 4, and the hobo is
// given his next question at 4 and again at 5.
TEST(PersonObject, StepsPromptsRainAndFrames) {
  StatsWorld w = PeopleWorld_Make();
  double money = 0;
  std::set<std::string> memories;
  // Answers by reference: raising money to 5 in step 4 changes what the hobo's next step is told.
  // Nothing here lowers it when a gift is paid, so the second gift finds 5 again.
  w.answers["scr_stat_check"] = [&](const CScriptFrame&) { return CValue(money); };
  w.answers["scr_memory_got"] = [&](const CScriptFrame& f) { return CValue(memories.count(T(f.Arg(0))) > 0); };
  w.answers["scr_memory_add"] = [&](const CScriptFrame& f) {
    memories.insert(T(f.Arg(0)));
    return CValue();
  };
  int pillowSleeps = 0;
  w.answers["scr_create_prompt_empty"] = [&](const CScriptFrame& f) {
    // The comparison adds 1 or 0, so prompts with another title don't count.
    pillowSleeps += T(f.Arg(0)) == "Sleep!";
    return CValue();
  };
  CValue party, pillow, greeting, hobo, quester, refuser, grandma, rider;
  std::map<std::string, std::string> got;
  std::vector<std::string> frames, rain;
  // The run must return an empty text before the results are compared; reading a key that was
  // never stored in a std::map just gives an empty string.
  ASSERT_EQ(
      PeopleWorld_Run(w, 66,
                      [&](const CScriptFrame& f, int n) {
                        const CValue rc = Obj(f, "obj_road_controller");
                        if (n == 3) {
                          MakeTable(f, 1);
                          const CValue fresh = Make(f, "obj_person");
                          // Read before this person has had a step of its own, so these are the
                          // values creation leaves.
                          got["fresh"] = T(Get(f, fresh, "mode")) + " " + T(Get(f, fresh, "interacted")) + " " +
                                         T(Get(f, fresh, "interactable")) + " " + T(Get(f, fresh, "active")) + " " +
                                         T(Get(f, fresh, "current_sprite")) + " " + T(Get(f, fresh, "is"));
                          f.Call(fn_instance_destroy, {fresh});
                          party = Person(f, "puking_guy");  // six frames
                          pillow = Person(f, "demo_hobo");
                          // A plain prop takes the place of the greeting window. The person stays
                          // in dialogue mode while the prop exists; step 4 destroys it and step 5
                          // finds perform mode.
                          greeting = Make(f, "obj_pw_prop");
                          Set(f, pillow, "dialogue", greeting);
                          Set(f, pillow, "mode", CValue("dialogue"));
                          hobo = Person(f, "hobo_1");
                          Prompt(f, hobo, "hobo_prompt", "yes");
                          quester = Person(f, "quest_turn_in_test");
                          Set(f, quester, "quest", CValue(77));
                          Prompt(f, quester, "quest_turn_in_prompt", "yes");
                          refuser = Person(f, "quest_turn_in_test");
                          Prompt(f, refuser, "quest_turn_in_prompt", "no");
                          grandma = Person(f, "grandma");
                          rider = f.Call(qxl_Script_scr_create_person, {31});
                          // Slot 2 holds hitchhiker 0, the rider's hh_id, while the other two hold
                          // -1. Its level-up flag is true and slot 1's is false, so the rider is
                          // expected to end with slot 2 and true.
                          const CValue ui = Make(f, "obj_pw_social");
                          Set(f, ui, "slots", CValue(3));
                          for (int s = 0; s < 3; ++s) {
                            f.Of(ui, pk_slot_hh)[s] = CValue(s == 2 ? 0 : -1);
                            f.Of(ui, pk_slot_level_up)[s] = CValue(s != 1);
                          }
                          // Drops whatever the setup recorded, so the counts read at step 4 belong
                          // to one step.
                          w.calls.clear();
                        }
                        if (n == 4) {
                          got["seat"] = T(Get(f, rider, "social_slot")) + " " + T(Get(f, rider, "hh_level_up"));
                          // A yes with 0 money looks up the hobo_poor talk once; the memory and
                          // stat calls are added together, so a single 0 rules out both.
                          got["poor"] = T(Get(f, hobo, "mode")) + " " +
                                        std::to_string(Count(w, "scr_dialogue_get_id(hobo_poor)")) + " " +
                                        std::to_string(Count(w, "scr_memory_add") + Count(w, "scr_stat_change"));
                          got["turn in"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_quest_complete")) + " " +
                                           T(Get(f, quester, "mode")) + " " + T(Get(f, quester, "interacted")) + " " +
                                           T(Get(f, quester, "current_sprite"));
                          got["refused"] = T(Get(f, refuser, "mode")) + " " + T(Get(f, refuser, "interacted"));
                          got["pillow waits"] = T(Get(f, pillow, "mode"));
                          f.Call(fn_instance_destroy, {greeting});
                          money = 5;
                          // The poor branch has put the hobo back to idle, so the question is
                          // asked afresh with a new prop, this time with money 5.
                          Prompt(f, hobo, "hobo_prompt", "yes");
                          w.calls.clear();
                        }
                        if (n == 5) {
                          got["pillow"] = T(Get(f, pillow, "mode"));
                          got["gift 1"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_memory_add")) +
                                          ::testing::PrintToString(StatsWorld_Calls(w, "scr_stat_change"));
                          // The first gift has put generous into memories, so this round expects
                          // the payment without a second memory.
                          Prompt(f, hobo, "hobo_prompt", "yes");
                          w.calls.clear();
                        }
                        if (n == 6) {
                          got["gift 2"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_memory_add")) +
                                          ::testing::PrintToString(StatsWorld_Calls(w, "scr_stat_change"));
                          Set(f, rc, "weather", CValue("rain"));
                        }
                        // At 6 the rain is already set, but grandma hasn't stepped since, so the
                        // first entry still holds the dry look.
                        if (n >= 6 && n <= 9) {
                          rain.push_back(T(Get(f, grandma, "idle_sprite")) + "/" + T(Get(f, grandma, "current_iis")));
                        }
                        if (n == 7) Set(f, rc, "weather", CValue("clear"));
                        if (n == 8) Set(f, rc, "weather", CValue("rain"));
                        // The six-frame look, created in step 3, has stepped n - 3 times.
                        if (n >= 61 && n <= 64)
                          frames.push_back(T(CValue(std::round(Get(f, party, "ii").Real() * 10) / 10)));
                      }),
      "");
  EXPECT_EQ(got["fresh"], "idle false true true 2034 0.1");
  EXPECT_EQ(got["seat"], "2 true");
  EXPECT_EQ(got["poor"], "idle 1 0");
  EXPECT_EQ(got["turn in"], "{ \"scr_quest_complete(77)\" } idle true 2058");
  EXPECT_EQ(got["refused"], "idle false");
  EXPECT_EQ(got["pillow waits"], "dialogue");
  EXPECT_EQ(got["pillow"], "perform");
  // Checked after the full 66 steps, so a follow-up that ran again on a later step would show here
  // as 2 or more.
  EXPECT_EQ(pillowSleeps, 1);
  EXPECT_EQ(got["gift 1"], "{ \"scr_memory_add(generous)\" }{ \"scr_stat_change(money, -1)\" }");
  EXPECT_EQ(got["gift 2"], "{}{ \"scr_stat_change(money, -1)\" }");
  // Rain set after step 6 shows from step 7; clear after 7 from 8, rain again from 9; the frame count stays.
  EXPECT_EQ(::testing::PrintToString(rain), "{ \"2062/2\", \"2064/2\", \"2062/2\", \"2064/2\" }");
  // At step 61 the look has had 58 steps of 0.1, giving 5.8; at 63 the sixtieth step would reach 6
  // and wraps to 0. Repeated sums of 0.1 carry a small binary error, so the reads are rounded to a
  // tenth.
  EXPECT_EQ(::testing::PrintToString(frames), "{ \"5.8\", \"5.9\", \"0\", \"0.1\" }");
}

}  // namespace person_object_test
