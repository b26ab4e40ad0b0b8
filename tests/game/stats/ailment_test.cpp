// The held ailments: lookups by name and id, counts by type, the random
// kind, and the timers that cure an ailment when its time is up.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace ailment_test {

using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }

// Holds the kinds in slots 0.. with their timer maxima.
void Hold(const CScriptFrame& f, const std::vector<std::pair<int, int>>& kinds) {
  const CValue s = Stats(f);
  f.Of(s, var_ailments) = CValue(int(kinds.size()));
  for (size_t i = 0; i < kinds.size(); ++i) {
    f.Of(s, var_ailment)[int(i)] = CValue(kinds[i].first);
    f.Of(s, var_ailment_timer)[int(i)] = CValue(0);
    f.Of(s, var_ailment_timer_max)[int(i)] = CValue(kinds[i].second);
  }
}

void RunAfterFirstStep(StatsWorld& w, std::function<void(const CScriptFrame&)> body) {
  w.frames = 1;
  w.after = [body](const CScriptFrame& f, int) { body(f); };
  ASSERT_EQ(StatsWorld_Run(w), "");
}

TEST(Ailments, IdsByLettersOfTheKey) {
  struct Case {
    const char* name;
    int id;
  } const cases[] = {{"tired", 12}, {"zone", 9}, {"tired_2", 12},    {"In the Zone", -1},
                     {"Hot", -1},   {"low", 11}, {"Withdrawal", -1}, {"", -1}};
  StatsWorld w;
  std::vector<int> got;
  RunAfterFirstStep(w, [&](const CScriptFrame& f) {
    for (const Case& c : cases) got.push_back(f.Call(qxl_Script_scr_ailment_get_id, {CValue(c.name)}).Int());
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got.at(i), cases[i].id) << cases[i].name;
}

TEST(Ailments, HeldKindsAndCountsByType) {
  StatsWorld w;
  std::string got;
  RunAfterFirstStep(w, [&](const CScriptFrame& f) {
    Hold(f, {{3, -60}, {13, 240}, {16, 180}, {40, 0}});
    got = std::to_string(f.Call(qxl_Script_scr_count_negative_ailments).Int()) + " " +
          std::to_string(f.Call(qxl_Script_scr_count_positive_ailments).Int()) + " " +
          std::to_string(f.Call(qxl_Script_scr_ailment_got, {CValue("cold")}).Bool()) +
          std::to_string(f.Call(qxl_Script_scr_ailment_got, {CValue("hot")}).Bool()) +
          std::to_string(f.Call(qxl_Script_scr_ailment_got, {CValue("nothing")}).Bool());
  });
  // An id outside the table is held by no name and counts for no type.
  EXPECT_EQ(got, "2 1 100");
}

TEST(Ailments, RandomKindsLeaveOutTheFour) {
  StatsWorld w;
  std::set<std::string> both, negative;
  std::string unknown;
  RunAfterFirstStep(w, [&](const CScriptFrame& f) {
    for (int i = 0; i < 300; ++i) {
      both.insert(f.Call(qxl_Script_scr_ailment_get_random).Text());
      negative.insert(f.Call(qxl_Script_scr_ailment_get_random, {CValue("negative")}).Text());
    }
    unknown = f.Call(qxl_Script_scr_ailment_get_random, {CValue("sour")}).Text();
  });
  EXPECT_EQ(both.size(), 18u);
  for (const char* never : {"low", "speeded", "starving", "drunk"}) EXPECT_EQ(both.count(never), 0u) << never;
  EXPECT_EQ(negative,
            (std::set<std::string>{"headache", "hungry", "dirty", "hot", "tired", "cold", "saver", "sad", "scared"}));
  EXPECT_EQ(unknown, "");
}

// The cure stand-in removes the slot and closes the gap, as the cure does.
CValue Cure(const CScriptFrame& f) {
  const CValue s = Stats(f);
  const CValue id = f.Call(qxl_Script_scr_ailment_get_id, {f.Arg(0)});
  const int held = CValue(f.Of(s, var_ailments)).Int();
  for (int i = 0; i < held; ++i) {
    if (f.Of(s, var_ailment)[i].Get() != id) continue;
    for (const CVariableBinding* a : {&var_ailment, &var_ailment_timer, &var_ailment_timer_max}) {
      CValue array = f.Of(s, *a);
      f.Call(fn_array_delete, {array, CValue(i), CValue(1)});
    }
    f.Of(s, var_ailments) = CValue(held - 1);
    break;
  }
  return CValue();
}

TEST(Ailments, TimersCureWhenTimeIsUp) {
  StatsWorld w;
  w.answers["scr_ailment_cure"] = &Cure;
  std::vector<std::string> cured;
  RunAfterFirstStep(w, [&](const CScriptFrame& f) {
    // satisfied (2 h), then hot and cold (4 h) together, and hungry that never runs out.
    Hold(f, {{6, 120}, {8, 240}, {13, 240}, {3, -60}});
    for (int tick = 1; tick <= 18; ++tick) {
      const size_t before = w.calls.size();
      f.Call(qxl_Script_scr_ailments_time_inc);
      for (size_t c = before; c < w.calls.size(); ++c) cured.push_back(std::to_string(tick) + " " + w.calls[c]);
    }
    cured.push_back("hungry timer " + StatsWorld_Number(f.Of(Stats(f), var_ailment_timer)[0].Get().Real()));
  });
  // Satisfied at the 8th tick. Its cure moves hot into slot 0, which that tick
  // passes over: hot and cold, due together, end one tick apart (cold 16, hot 17).
  EXPECT_EQ(cured, (std::vector<std::string>{"8 scr_ailment_cure(satisfied, undefined)",
                                             "16 scr_ailment_cure(cold, undefined)",
                                             "17 scr_ailment_cure(hot, undefined)", "hungry timer 0"}));
}

}  // namespace ailment_test
