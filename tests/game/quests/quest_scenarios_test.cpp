// The quest service, the calendar and the offer windows, stated
// directly from the two scenarios' dumps (quest_probe.cpp, calendar_probe.cpp
// drive them), so that a golden file rewritten by mistake cannot hide a
// fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/ScenarioHarness.h"
#include "tests/game/quests/draw_recorder.h"
#include "tests/game/quests/quest_stand_ins.h"

namespace quest_scenarios_test {

// One scenario run shared by a suite's tests, its dumps by step, and what
// the offer windows drew by step.
template <const char* kPath>
class ScenarioSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    draws_ = new DrawRecord{"obj_quest_window", [] { return QuestProbe_Step(); }, {}};
    DrawRecorder_Start(draws_);
    run_ = new ScenarioResult(Scenario_Run(kPath));
    DrawRecorder_Stop();
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
    delete draws_;
    draws_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(run_->ok) << run_->error;
    ASSERT_EQ(run_->exitCode, 0) << run_->console;
  }
  // The dump after step `frame`.
  static std::string Dump(int frame) {
    const std::string& json = run_->json;
    const size_t at = json.find("\"frame\": " + std::to_string(frame) + ",");
    if (at == std::string::npos) return "";
    return json.substr(at, json.find("\"frame\": ", at + 10) - at);
  }
  // Expects each text in the dump after step `frame`.
  static void Has(int frame, std::initializer_list<const char*> texts) {
    const std::string dump = Dump(frame);
    for (const char* text : texts) EXPECT_NE(dump.find(text), std::string::npos) << "step " << frame << ": " << text;
  }
  static void Lacks(int frame, const char* text) {
    EXPECT_EQ(Dump(frame).find(text), std::string::npos) << "step " << frame << ": " << text;
  }
  // The window's text draws of step `frame`, their texts only.
  static std::vector<std::string> Texts(int frame) {
    std::vector<std::string> out;
    for (const std::string& line : draws_->lines[frame]) {
      if (line.rfind("draw_text", 0) != 0) continue;
      // "draw_text x y text" or "draw_text_ext x y text sep w".
      size_t at = line.find(' ');
      for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) at = line.find(' ', at + 1);
      std::string text = at == std::string::npos ? "" : line.substr(at + 1);
      if (line.rfind("draw_text_ext", 0) == 0) {
        for (int cut = 0; cut < 2; ++cut) text = text.substr(0, text.rfind(' '));
      }
      out.push_back(text);
    }
    return out;
  }
  static ScenarioResult* run_;
  static DrawRecord* draws_;
};
template <const char* kPath>
ScenarioResult* ScenarioSuite<kPath>::run_ = nullptr;
template <const char* kPath>
DrawRecord* ScenarioSuite<kPath>::draws_ = nullptr;

constexpr char kQuestOffer[] = "tests/game/scenarios/quest_offer.scenario";
constexpr char kCalendarInput[] = "tests/game/scenarios/calendar_input.scenario";
using QuestScenario = ScenarioSuite<kQuestOffer>;
using CalendarInput = ScenarioSuite<kCalendarInput>;

TEST_F(QuestScenario, TheCalendarStartsOnAnEmptyLogWithItsSurfacesAndButtonsOff) {
  // February: days 0..28, 29 entries; nine buttons stand, the calendar's two among the kit's and the
  // map's three, its own off.
  Has(1, {"no_calendar=-1,-1 |", "february_day_events=[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0] |",
          "surf=240x240", "list_surf=175x140", "buttons=9 active 00", "empty_lookups=-1,-1",
          "day_names=[ Mo, Tu, We, Th, Fr, Sa, Su]"});
}

TEST_F(QuestScenario, TheTableAndTheLogKeepTheirEntriesInStep) {
  Has(1, {"ids=0,2,-1", "beta=Late Beta/2/[Count cats,Say goodbye]/[cats,]/[2,0]",
          // The repeated and the unknown quest are refused; log id 7 takes colour 0 (mod 7).
          "log=4 ids [0,3,2,4] log [0,1,2,7] colours [0,1,2,0] next 8", "deadlines=[7,7,7,8][23,23,25,29]",
          // The description's two lines are measured in the log's font (7), not the one the run
          // record's Create left current (8): 2 x 9 + 8, one objective of 14, 4 more.
          "alpha_entry=[1] Brightwater h 44=26+14+4", "progress_ids=[cats,]"});
  EXPECT_NE(run_->console.find("scr_quest_add: no quest named nope"), std::string::npos) << run_->console;
}

TEST_F(QuestScenario, DeadlinesMarkTheShownMonthInLogOrder) {
  // alpha (side) and gamma (main) on the 23rd, beta on the 25th, delta in September.
  Has(1, {"marks_23=2 [0,3] [1688,1687] [6854143,9043908]", "color_of_gamma=9043908", "marks_in_august=3 of 32",
          "plans_23=2 [Deadline: Alpha Run,Deadline: Gamma Trip,", "] [0,1]",
          // A deadline past the month's last day marks nothing.
          "past_the_end=1", "expanded=[0,0,1,0]"});
}

TEST_F(QuestScenario, ObjectivesCountCompleteOnceAndEndTheirQuest) {
  Has(1, {"cats_once=[1,0][0,0]", "cats_twice=[2,0][1,0]", "uncompleted=[0,0]", "gamma_half=0",
          // gamma completes itself: its entry leaves, the later ones move down, its pop-up comes.
          "after_gamma=3 ids [0,2,4] log [0,2,7] popups 1",
          // While that pop-up is up, failing delta only queues it.
          "queued_fail=3", "after_fail_and_remove=1 ids [2] got 10"});
}

TEST_F(QuestScenario, OpeningClosesTheJournalAndClosingReturnsToTheMonth) {
  Has(1, {"opened=1 quests month_view journal 0", "closed=0 calendar month_view buttons 00"});
}

TEST_F(QuestScenario, TheSideQuestSlidesPreviewsAndClosesOnce) {
  Has(60, {"bg=170,22 |", "accept@1 decline@1 location@1"});
  // Location with the map up: no reopening, but the mark and the pan.
  Has(70, {"pan:110,30", "\"obj_map.quest_dest\": 1"});
  Lacks(70, "map_open");
  Has(120, {"bg=290,22 |"});
  // A second click leaves the view on the right (the counter is past its end).
  Has(131, {"bg=289.88,22 |"});
  // Accept and decline in one step: one entry, one close, the new place shown, the intro page.
  Has(140,
      {"\"qp_window_state\": \"gone\"", "\"obj_calendar.quests\": 1", "map_close pins:1@0 map_open:show_new_dest\"",
       "\"obj_map.show_dest\": 2", "\"obj_character_creation.main_mode\": \"intro\""});
}

TEST_F(QuestScenario, AnUndeclineableOfferShowsOnlyAccept) {
  Has(150, {"\"qp_draws\": \"accept@1\""});
  Has(155, {"\"qp_window_state\": \"gone\"", "\"obj_calendar.quests\": 2"});
  // Closing with no new place leaves the map alone.
  Lacks(155, "map_open:show_new_dest sfx:348_loop map_close map_open");
}

TEST_F(QuestScenario, TheEnvelopeTearsAfterSixtyStepsOfHolding) {
  Has(250, {"rip=30 ii 3.50 pitch 1.45"});
  // Let go, then held off the envelope: the progress, frame and pitch stay.
  Has(255, {"rip=30 ii 3.50 pitch 1.45"});
  Has(260, {"rip=30 ii 3.50 pitch 1.45"});
  // Under a gamepad the envelope is under the pointer wherever it is; the press that starts the hold does not accept.
  Has(261, {"rip=31", "open=0"});
  Has(289, {"rip=59", "open=0"});
  Has(290, {"rip=60 ii 7 pitch 1.90", "open=1", "sfx:346 sfx:347"});
  // A later press accepts, with the buttons barely shown; the main quest never draws decline or location.
  Has(291, {"\"qp_draws\": \"accept@0.02\"", "\"obj_calendar.quests\": 2"});
  Has(292, {"\"qp_window_state\": \"gone\"", "\"obj_calendar.quests\": 3"});
}

TEST_F(QuestScenario, TheWindowDrawsThePostcardUnderTheEnvelopeAndTheRightPrompt) {
  const std::vector<std::string>& main = draws_->lines[250];
  const auto first = [&](const std::string& prefix) {
    for (size_t i = 0; i < main.size(); ++i) {
      if (main[i].rfind(prefix, 0) == 0) return int(i);
    }
    return -1;
  };
  const int postcard = first("draw_sprite spr_postcard_test 0 "), envelope = first("draw_sprite spr_envelope ");
  ASSERT_GE(postcard, 0) << testing::PrintToString(main);
  EXPECT_GT(envelope, postcard) << testing::PrintToString(main);
  // The prompt follows the device in the step it changes (the gamepad comes at step 261).
  const auto has = [](const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has(Texts(260), "Click and hold to open envelope")) << testing::PrintToString(Texts(260));
  EXPECT_TRUE(has(Texts(261), "Hold A to open envelope")) << testing::PrintToString(Texts(261));
  EXPECT_FALSE(has(Texts(261), "Click and hold to open envelope"));
  // A main quest lists its objectives; one without objectives lists none.
  EXPECT_TRUE(has(Texts(250), "-Pack") && has(Texts(250), "-Drive")) << testing::PrintToString(Texts(250));
  const std::vector<std::string> empty = Texts(296);
  ASSERT_FALSE(empty.empty());
  EXPECT_TRUE(has(empty, "Zeta Empty")) << testing::PrintToString(empty);
  for (const std::string& text : empty) EXPECT_NE(text.rfind("-", 0), 0u) << text;
}

// Ten collapsed quests: 10 x 14 + 7 = 147 high, a range of 7, a thumb of 133.
TEST_F(CalendarInput, TheListScrollsByWheelAndThumbWithinItsRange) {
  Has(1, {"list=147 thumb 133 scroll 0"});
  Has(3, {"scroll -5"});
  Has(4, {"scroll -7"});
  // The first quest expanded (a range of 51): the thumb dragged 20 px moves the list 20, then stops at the range.
  Has(8, {"list=191 thumb 89 scroll 0 drag 1"});
  Has(9, {"scroll -20 drag 1"});
  Has(10, {"scroll -51 drag 1"});
  Has(11, {"scroll -51 drag 0"});
}

TEST_F(CalendarInput, TheGamepadWalksTheLogAndChecksTheMap) {
  // The prompt a step shows is the previous step's End Step.
  Has(13, {"gp=0,0 inside 1", "prompt=[spr_gp_icon_face3,0]: Toggle Pins. [spr_gp_icon_face4,0]: Check on map."});
  // Leaving the expanded quest: already the collapsed quest's prompt.
  Has(14, {"gp=1,0 inside 0"});
  Has(15, {"prompt=[spr_gp_icon_face1,0]: Expand Quest."});
  // "any_city" focuses the city nearest the car's place; the map opens beside the open calendar.
  Has(15, {"map_open:choose closest:2 legend:1 pan:110,30", "map=1 calendar 1"});
}

TEST_F(CalendarInput, TheMonthGridFollowsItsDays) {
  Has(20, {"modes=calendar/month_view", "buttons=11", "cells=[29,60,51,82][185,190,207,212]"});
  // (0, 0) holds no day in March: hovered, but a click opens nothing.
  Has(21, {"modes=calendar/month_view", "cell00 1 hover 1"});
  Has(22, {"cursor=4,0"});
  Has(23, {"cursor=3,0"});
  Has(24, {"month=3 month3 days 30 start 6"});
  // Next on the run's last month stays there but reads the month again.
  Has(25, {"month=3 month3 days 30 start 6", "cursor=6,5"});
  Has(26, {"modes=calendar/month_view", "cursor=6,5"});
  Has(28, {"modes=calendar/day_view", "day=23 plans 6", "sfx:tag_sfx_skill_select"});
}

TEST_F(CalendarInput, AChosenPlanOpensItsQuestInTheLogInTheSameStep) {
  Has(29, {"modes=quests/day_view", "expanded=[0,0,1,0,0,0,0,0,0,0]", "buttons=00", "tooltip:Gamma Trip"});
  // The same click also reaches the list: theta's row lies under it and shuts again.
  Has(31, {"expanded=[0,0,0,0,0,0,0,0,0,0]", "sfx:tag_sfx_pen_tap_hard sfx:tag_sfx_pen_tap_hard"});
}

}  // namespace quest_scenarios_test
