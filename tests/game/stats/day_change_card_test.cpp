// The day-change card over whole steps: its life is the animation's, the
// ambient buses dip and come back (never above where they were), a card
// over a card starts from the first one's volumes, and the weather roll at
// its end by place, time, trait and the run's first days.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace day_change_card_test {

using stats_kit::Obj;

std::string Num(const CValue& v) { return StatsWorld_Number(v.Real()); }
// A volume to six places: the linear fades leave rounding dust (0.39999999999999997).
std::string Vol(const CValue& v) { return StatsWorld_Number(std::round(v.Real() * 1e6) / 1e6); }

// The sound controller's buses: two the card leaves alone, two ambient ones.
void Buses(const CScriptFrame& f) {
  const CValue sound = Obj(f, "obj_sound_controller");
  const char* names[] = {"master", "music", "ambience", "weather"};
  const double volumes[] = {1, 0.7, 0.8, 0.5};
  // The count goes in beside the two arrays it describes. Names and volumes share an index, so
  // slot 2 is ambience at 0.8 and slot 3 is weather at 0.5, which are the slots the tests below
  // read.
  f.Of(sound, var_audio_buses) = CValue(4);
  for (int i = 0; i < 4; ++i) {
    f.Of(sound, var_audio_bus_name)[i] = CValue(names[i]);
    f.Of(sound, var_audio_bus_volume)[i] = CValue(volumes[i]);
  }
}

void Card(const CScriptFrame& f, const char* mode) {
  Game_CallByName(f, call_scr_create_day_change_vignette, {CValue(mode)});
}

// A run in the game room: the card is made at step 2 (after the road
// screen's stand-ins exist) and `each` sees every later step's end.
class DayChangeCard : public ::testing::Test {
 protected:
  // Hooks `start` and `each` into one callback that gets the world's step number n. `start` runs
  // once at n = 2 and `each` from n = 3 on, renumbered from 1, so a run of 104 frames gives `each`
  // the steps 1 to 102. Any test that samples a late step must ask for at least two more frames
  // than that step.
  void Run(std::function<void(const CScriptFrame&)> start, std::function<void(const CScriptFrame&, int)> each,
           int frames) {
    world_.frames = frames;
    world_.gameRoom = true;
    world_.dashboard = false;
    world_.real = {"scr_create_day_change_vignette"};
    world_.after = [start, each](const CScriptFrame& f, int n) {
      if (n == 2) {
        // The buses and the road's defaults are written before `start` runs, so the card finds
        // volumes to save, and a test can overwrite the place, weather or thunder in its own
        // `start`.
        Buses(f);
        const CValue road = Obj(f, "obj_road_controller");
        f.Of(road, var_road_env) = CValue("country");
        f.Of(road, var_weather) = CValue("clear");
        f.Of(road, var_thunder) = CValue(false);
        start(f);
      } else if (n > 2) {
        each(f, n - 2);
      }
    };
    // A fatal assertion in a helper returns from the helper only, so the calling test carries on
    // after a failed run. That is why results collected by the callbacks are checked for size
    // before they are indexed.
    ASSERT_EQ(StatsWorld_Run(world_), "");
  }
  StatsWorld world_;
};

TEST_F(DayChangeCard, EighteenFramesLiveAHundredSteps) {
  std::vector<std::string> seen;
  Run([](const CScriptFrame& f) { Card(f, "night"); },
      [&](const CScriptFrame& f, int step) {
        const CValue card = Obj(f, "obj_vignette");
        // The card destroys itself during the run, so its existence is checked before any of its
        // fields are read. Every step without it adds a "gone" entry; with 104 frames that happens
        // at steps 101 and 102, making eight entries in all.
        if (!f.Call(fn_instance_exists, {card}).Bool()) {
          seen.push_back(std::to_string(step) + " gone");
          return;
        }
        const CValue sound = Obj(f, "obj_sound_controller");
        if (step == 1 || step == 6 || step == 12 || step == 94 || step == 99 || step == 100) {
          seen.push_back(std::to_string(step) + " t " + Num(f.Of(card, var_life_tween_t)) + " flushing " +
                         Num(f.Of(card, var_flushing)) + " buses " + Vol(f.Of(sound, var_audio_bus_volume)[0].Get()) +
                         " " + Vol(f.Of(sound, var_audio_bus_volume)[1].Get()) + " " +
                         Vol(f.Of(sound, var_audio_bus_volume)[2].Get()) + " " +
                         Vol(f.Of(sound, var_audio_bus_volume)[3].Get()));
        }
      },
      104);
  ASSERT_GE(seen.size(), 7u);
  // The ambient buses fall in a straight line over the first 12 steps and rise over the last 12.
  // At step 1 ambience is 0.8 x 11/12 = 0.733333 and weather 0.5 x 11/12 = 0.458333. Step 94 is 6
  // steps from the end, so both are at half, the same values as at step 6.
  EXPECT_EQ(seen[0], "1 t 1 flushing 0 buses 1 0.7 0.733333 0.458333");
  EXPECT_EQ(seen[1], "6 t 6 flushing 0 buses 1 0.7 0.4 0.25");
  EXPECT_EQ(seen[2], "12 t 12 flushing 0 buses 1 0.7 0 0");
  EXPECT_EQ(seen[3], "94 t 94 flushing 0 buses 1 0.7 0.4 0.25");
  EXPECT_EQ(seen[4], "99 t 99 flushing 0 buses 1 0.7 0.733333 0.458333");
  // The roll and the flush at t 100; the flush and destruction the step after.
  EXPECT_EQ(seen[5], "100 t 100 flushing 1 buses 1 0.7 0.8 0.5");
  EXPECT_EQ(seen[6], "101 gone");
  // Two calls also show that the first chance came out false: in the table of the weather test, a
  // first answer of true ends the roll after one question.
  EXPECT_EQ(StatsWorld_Calls(world_, "scr_percent_chance").size(), 2u) << "rain (15), then fog (15)";
}

// Covers a life that does not divide into whole steps. If 18 frames last 100 steps, `is` is 0.18,
// and 20 frames last 20 / 0.18 = 111.11 steps. The card therefore ends on step 112, past its
// nominal end, where an unclamped fade would carry the volume above its start.
TEST_F(DayChangeCard, ALifeOfNoWholeStepsEndsAtTheStartVolumes) {
  double highest = 0, last = 0;
  int ended = 0;
  Run(
      [](const CScriptFrame& f) {
        Card(f, "day");
        const CValue card = Obj(f, "obj_vignette");
        f.Of(card, var_iis) = CValue(20);
        // The life is worked out again from the new `iis`, because changing the frame count alone
        // would leave the length set when the card was made.
        f.Of(card, var_life_tween_time) = CValue(20) / CValue(f.Of(card, var_is));
      },
      [&](const CScriptFrame& f, int step) {
        const CValue card = Obj(f, "obj_vignette");
        // Returning once the card is gone makes `last` the volume on the final step the card
        // existed, not one from some step after it.
        if (!f.Call(fn_instance_exists, {card}).Bool()) return;
        const double v = CValue(f.Of(Obj(f, "obj_sound_controller"), var_audio_bus_volume)[2].Get()).Real();
        highest = std::max(highest, v);
        last = v;
        if (ended == 0 && stats_kit::Flag(f.Of(card, var_flushing))) ended = step;
      },
      120);
  EXPECT_EQ(ended, 112);
  // Compared without the rounding used in the first test: the fade has to land on the saved volume
  // itself, since even a tiny overshoot would fail the check on `highest`.
  EXPECT_EQ(last, 0.8);
  EXPECT_EQ(highest, 0.8) << "never above the start volume";
}

// The second card is made at step 12, when the first has faded the ambient buses to 0. If it saved
// the volumes it finds there, it would fade back to silence, so it has to take over the 0.8 and
// 0.5 saved by the first card.
TEST_F(DayChangeCard, ACardOverACardKeepsTheFirstStartVolumes) {
  std::string second;
  double after = -1;
  Run([](const CScriptFrame& f) { Card(f, "night"); },
      [&](const CScriptFrame& f, int step) {
        if (step == 12) {
          Card(f, "day");
          const CValue object = Obj(f, "obj_vignette");
          // Index 1 is the second instance of the object, and it exists because the first card is
          // still alive at step 12.
          const CValue newest = f.Call(fn_instance_find, {object, CValue(1)});
          second = Num(f.Of(newest, var_audio_bus_start_volume)[2].Get()) + " " +
                   Num(f.Of(newest, var_audio_bus_start_volume)[3].Get()) + " " + Game_TextOf(f.Of(newest, var_text));
        }
        // The first card is gone by step 101 and the second, made at step 12, about 12 steps
        // later. Step 120 is thus past both, and it is also the last step that 122 frames provide.
        if (step == 120) after = CValue(f.Of(Obj(f, "obj_sound_controller"), var_audio_bus_volume)[2].Get()).Real();
      },
      122);
  EXPECT_EQ(second, "0.8 0.5 sun rises");
  EXPECT_EQ(after, 0.8) << "the buses come back once both cards are gone";
}

TEST_F(DayChangeCard, TheWeatherRollAtTheEnd) {
  struct Case {
    const char* env;
    const char* weather;
    bool night, downer, early, thunder;
    std::vector<bool> answers;  // what the chances come out as, in order
    const char* chances;        // the percents asked
    const char* changes;        // the weather changes made
    const char* after;          // thunder, rain queued
  } const cases[] = {
      {"country", "clear", false, true, false, false, {true}, "27", "", "0 1"},
      {"country", "rain", false, true, false, true, {false}, "63", "", "0 0"},
      {"desert", "rain", true, false, false, false, {true}, "90", "clear", "0 0"},
      {"desert", "clear", false, false, false, false, {false, false}, "0 0", "", "0 0"},
      {"forest", "clear", true, false, false, false, {false, false}, "10 0", "", "0 0"},
      {"country", "rain", true, false, false, false, {true}, "75", "clear", "0 0"},
      {"city", "fog", false, false, false, false, {false, true}, "10 10", "fog clear", "0 0"},
      {"country", "clear", false, false, true, false, {false, false}, "0 15", "", "0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.weather + (c.night ? " night" : "") + (c.downer ? " downer" : "") +
                 (c.early ? " early" : ""));
    // A fresh world for each row drops the recorded calls and console text of the row before. It
    // also drops the old answers, which hold references to that row's `answer` and `c`.
    world_ = StatsWorld();
    size_t answer = 0;
    world_.answers["scr_percent_chance"] = [&](const CScriptFrame&) {
      // Answers are handed out in order, and a question beyond the end of the list gets false
      // without moving the index. An extra question still shows up, because the percents asked are
      // compared as a whole below.
      return CValue(answer < c.answers.size() && c.answers[answer++]);
    };
    world_.answers["scr_got_trait"] = [&](const CScriptFrame& f) {
      return CValue(c.downer && stats_kit::IsText(f.Arg(0), "downer"));
    };
    std::string after;
    Run(
        [&](const CScriptFrame& f) {
          const CValue road = Obj(f, "obj_road_controller"), stats = Obj(f, "obj_stats_controller");
          f.Of(road, var_road_env) = CValue(c.env);
          f.Of(road, var_weather) = CValue(c.weather);
          f.Of(road, var_thunder) = CValue(c.thunder);
          // Starts as true so that a 0 in the expected result proves the roll cleared it. Only the
          // first row, where the rain chance succeeds under a clear sky, ends with 1.
          f.Of(road, var_queue_rain_next_road) = CValue(true);
          f.Of(stats, var_day_status) = CValue(c.night ? "night" : "day");
          // Every row is put on the first day of its run, yet only the early row expects the rain
          // chance to be forced to 0. What sets that row apart is the meta save controller with
          // one ending done, created below.
          f.Of(stats, var_first_day) = CValue(f.Of(stats, var_day));
          f.Of(stats, var_start_month) = CValue(f.Of(stats, var_month));
          if (c.early) {
            const CValue meta =
                f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_meta_save_controller")});
            f.Of(meta, var_endings_done) = CValue(1);
          }
          Card(f, c.night ? "night" : "day");
          // A short card: the roll is the same at the end of any life.
          f.Of(Obj(f, "obj_vignette"), var_life_tween_time) = CValue(2);
        },
        [&](const CScriptFrame& f, int step) {
          // With a life of 2 the card ends at step 2, so this is the step on which the roll has
          // just set thunder and the queued rain.
          if (step != 2) return;
          const CValue road = Obj(f, "obj_road_controller");
          after = Num(f.Of(road, var_thunder)) + " " + Num(f.Of(road, var_queue_rain_next_road));
        },
        5);
    std::string chances, changes;
    for (const std::string& call : StatsWorld_Calls(world_, "scr_percent_chance")) {
      // Both script names plus their opening bracket are 19 characters long, and the 20th
      // character dropped is the closing bracket. "scr_percent_chance(27)" has 22 characters, so 2
      // are kept: "27".
      chances += (chances.empty() ? "" : " ") + call.substr(19, call.size() - 20);
    }
    for (const std::string& call : StatsWorld_Calls(world_, "scr_weather_change")) {
      changes += (changes.empty() ? "" : " ") + call.substr(19, call.size() - 20);
    }
    EXPECT_EQ(chances, c.chances);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(StatsWorld_Lines(world_, "rain perc set to 0 because its EARLY"), c.early ? 1u : 0u);
  }
}

}  // namespace day_change_card_test
