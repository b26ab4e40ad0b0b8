// What the calendar draws, from its own drawing calls in a real run of the
// calendar's test game: each step of the probe's schedule sets one page up
// (closed, three months around today, the log full and empty), and the two
// pages are also drawn by the GL device through the paper shader, like the
// two kinds of offer window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/quests/calendar_probe.h"
#include "tests/game/quests/draw_recorder.h"
#include "tests/support/golden_image.h"

namespace calendar_draw_test {

std::map<std::string, std::string> g_facts;  // values read in the run, by name

std::string Num(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", d + 0.0);
  return text;
}

CValue Calendar(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_calendar"); }

// Shows month `m` of the run calendar, as paging to it would.
void Show(const CScriptFrame& f, int m) {
  const CValue cal = Calendar(f), stats = Game_ObjectIndex(f, "obj_stats_controller");
  f.Of(cal, qv_main_mode) = CValue("calendar");
  f.Of(cal, qv_display_month) = CValue(m);
  f.Of(cal, qv_month_name) = f.Of(stats, qv_month_name_full)[m];
  f.Of(cal, qv_days) = f.Of(stats, qv_month_days)[m];
  f.Of(cal, qv_day_start) = f.Of(stats, qv_month_start_day)[m];
  f.Call(qxl_Script_scr_calendar_set_active_quests);
}

std::string Cell(const CScriptFrame& f, int i, int j) {
  const CValue c = f.Call(qxl_Script_scr_calendar_get_cell_coords, {CValue(i), CValue(j)});
  return Num(c[0].Real()) + " " + Num(c[1].Real()) + " " + Num(c[2].Real()) + " " + Num(c[3].Real());
}

// The pages by step: 1 closed; 2 July (31 days from a Sunday, day_start 6) with today the 15th;
// 3 June, an earlier month; 4 August, a later one; 5 the log of four expanded quests; 6 the log empty.
void Pages(const CScriptFrame& f, int step) {
  const CValue cal = Calendar(f), stats = Game_ObjectIndex(f, "obj_stats_controller");
  switch (step) {
    case 1:
      f.Call(qxl_Script_scr_calendar_close);
      break;
    case 2:
      f.Call(qxl_Script_scr_calendar_open);
      f.Of(stats, qv_month) = CValue(6);
      f.Of(stats, qv_day) = CValue(15);
      Show(f, 6);
      g_facts["ink"] = Num(f.Of(cal, qv_cell_col).Real());
      g_facts["paper"] = Num(f.Of(cal, qv_bg_col).Real());
      g_facts["cell_15"] = Cell(f, 6, 2);  // 15 = 6 + 2 x 7 - 6 + 1
      break;
    case 3:
      Show(f, 5);
      break;
    case 4:
      Show(f, 7);
      break;
    case 5: {
      f.Of(cal, qv_main_mode) = CValue("quests");
      while (f.Of(cal, qv_quests).Int() > 0) f.Call(qxl_Script_scr_quest_remove, {CValue(0)});
      // Entry 3 (alpha) has a pinned place; beta counts cats, one of two.
      for (const char* q : {"beta", "gamma", "zeta", "alpha"}) f.Call(qxl_Script_scr_quest_add, {CValue(q)});
      for (int t = 0; t < 4; ++t) f.Of(cal, qv_quest_expanded)[t] = CValue(true);
      f.Of(cal, qv_quest_objective_progress)[0][0] = CValue(1);
      break;
    }
    case 6:
      while (f.Of(cal, qv_quests).Int() > 0) f.Call(qxl_Script_scr_quest_remove, {CValue(0)});
      break;
    default:
      break;
  }
}

class CalendarDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_facts.clear();
    record_ = new DrawRecord{"obj_calendar", [] { return CalendarProbe_Step(); }, {}};
    g_calendarProbeSteps = &Pages;
    DrawRecorder_Start(record_);
    run_ = new ScenarioResult(Scenario_Run("tests/game/quests/calendar_draw.scenario"));
    DrawRecorder_Stop();
    g_calendarProbeSteps = nullptr;
  }
  static void TearDownTestSuite() {
    delete run_;
    delete record_;
  }
  void SetUp() override {
    ASSERT_TRUE(run_->ok) << run_->error;
    ASSERT_EQ(run_->exitCode, 0) << run_->console;
  }
  static const std::vector<std::string>& At(int step) { return record_->lines[step]; }
  static std::string All(int step) {
    std::string out;
    for (const std::string& l : At(step)) out += l + "\n";
    return out;
  }
  static ScenarioResult* run_;
  static DrawRecord* record_;
};
ScenarioResult* CalendarDraw::run_ = nullptr;
DrawRecord* CalendarDraw::record_ = nullptr;

bool EndsWith(const std::string& line, const std::string& tail) {
  return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}
// How many text draws end with `tail`.
size_t TextsEnding(const std::vector<std::string>& lines, const std::string& tail) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.rfind("draw_text", 0) == 0 && EndsWith(l, tail);
  return n;
}

TEST_F(CalendarDraw, ClosedItDrawsNothing) { EXPECT_TRUE(At(1).empty()) << All(1); }

TEST_F(CalendarDraw, AMonthFromSundayTakesSixLinesWithEveryWeekdayNamed) {
  const std::vector<std::string>& d = At(2);
  // Each day's number once; the empty cells of the first and sixth lines get none.
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(TextsEnding(d, " " + std::to_string(day)), 1u) << day << "\n" << All(2);
  // Each weekday's name over each of its six cells.
  for (const char* name : {" Mo", " Tu", " We", " Th", " Fr", " Sa", " Su"}) {
    EXPECT_EQ(TextsEnding(d, name), 6u) << name << "\n" << All(2);
  }
  // Two rectangles a day (the frame and today's fill), none for an empty cell, and the backing.
  EXPECT_EQ(DrawRecorder_Count(d, "draw_rectangle "), 2u * 31u + 1u) << All(2);
}

TEST_F(CalendarDraw, TodayIsFilledInInkWithItsNumberInPaper) {
  const std::vector<std::string>& d = At(2);
  const std::string cell = g_facts["cell_15"];
  const int fill = DrawRecorder_Find(d, "draw_rectangle " + cell + " 0");
  ASSERT_GE(fill, 1) << cell << "\n" << All(2);
  int ink = fill - 1;
  while (ink >= 0 && d[size_t(ink)].rfind("draw_set_colour ", 0) != 0) --ink;
  ASSERT_GE(ink, 0);
  EXPECT_EQ(d[size_t(ink)], "draw_set_colour " + g_facts["ink"]);
  ASSERT_LT(size_t(fill + 2), d.size());
  EXPECT_EQ(d[size_t(fill + 1)], "draw_set_colour " + g_facts["paper"]);
  EXPECT_TRUE(EndsWith(d[size_t(fill + 2)], " 15")) << d[size_t(fill + 2)];
  // Only today is filled (and the page's backing).
  size_t filled = 0;
  for (const std::string& l : d) filled += l.rfind("draw_rectangle ", 0) == 0 && EndsWith(l, " 0");
  EXPECT_EQ(filled, 2u) << All(2);
}

TEST_F(CalendarDraw, PastDaysAreCrossedAndTheLastDayOfAugustMarked) {
  // The days before today in this month, every day of an earlier month, none of a later one.
  EXPECT_EQ(DrawRecorder_Count(At(2), "draw_sprite_ext spr_calendar_day_mark "), 14u) << All(2);
  EXPECT_EQ(DrawRecorder_Count(At(3), "draw_sprite_ext spr_calendar_day_mark "), 30u) << All(3);
  EXPECT_EQ(DrawRecorder_Count(At(4), "draw_sprite_ext spr_calendar_day_mark "), 0u) << All(4);
  // The cross's frame is the day mod 4: days 1, 5, 9 and 13 take frame 1.
  EXPECT_EQ(DrawRecorder_Count(At(2), "draw_sprite_ext spr_calendar_day_mark 1 "), 4u) << All(2);
  const auto extra = [](const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.rfind("draw_sprite_ext ", 0) == 0 && EndsWith(l, " 0.85");
    return n;
  };
  EXPECT_EQ(extra(At(4)), 1u) << All(4);
  EXPECT_EQ(extra(At(2)), 0u) << All(2);
}

TEST_F(CalendarDraw, TheLogDrawsCountersAndPinsByEntry) {
  const std::vector<std::string>& d = At(5);
  EXPECT_EQ(TextsEnding(d, "    Count cats     1/2"), 1u) << All(5);
  // The place's name stands where the description's first "§dest" was.
  EXPECT_EQ(TextsEnding(d, "second line at Brightwater 8 164"), 1u) << All(5);
  for (const std::string& l : d) EXPECT_EQ(l.find("\xC2\xA7"), std::string::npos) << l;
  // The pin of entry 3 takes frame 3 (the sprite wraps it).
  EXPECT_EQ(DrawRecorder_Count(d, "draw_sprite_ext spr_quest_obj_pin 3 "), 1u) << All(5);
  // The list goes into its own surface, that onto the page in the calendar's surface, and the page
  // onto the interface through the paper shader (51).
  EXPECT_EQ(DrawRecorder_Count(d, "surface_set_target "), 3u) << All(5);
  const int paper = DrawRecorder_Find(d, "shader_set 51");
  ASSERT_GE(paper, 0) << All(5);
  ASSERT_LT(size_t(paper + 1), d.size());
  EXPECT_EQ(d[size_t(paper + 1)], "draw_surface ? 0 0");
  const int list = DrawRecorder_Find(d, "draw_surface ? 34 52");
  EXPECT_TRUE(list >= 0 && list < paper) << All(5);
}

TEST_F(CalendarDraw, AnEmptyLogIsAPlainWhiteBoxUnderItsHeadingAndScrollBar) {
  const std::vector<std::string>& d = At(6);
  const int clear = DrawRecorder_Find(d, "draw_clear_alpha 16777215 1");
  ASSERT_GE(clear, 0) << All(6);
  ASSERT_LT(size_t(clear + 1), d.size());
  EXPECT_EQ(d[size_t(clear + 1)], "surface_reset_target") << "nothing drawn on the white";
  EXPECT_EQ(TextsEnding(d, " Log"), 1u) << All(6);
  // The track, the thumb (filled and outlined) and the backing.
  EXPECT_EQ(DrawRecorder_Count(d, "draw_rectangle "), 4u) << All(6);
}

TEST(CalendarGl, EachPageMatchesItsGoldenImageThroughThePaperShader) {
  g_calendarProbeSteps = &Pages;
  const ScenarioResult r = Scenario_Run("tests/game/quests/calendar_gl.scenario");
  g_calendarProbeSteps = nullptr;
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  for (const char* page : {"calendar_month", "calendar_log"}) {
    ASSERT_EQ(r.screens.count(page), 1u) << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", page, r.screens.at(page), 2);
  }
}

TEST(CalendarGl, TheOfferWindowsMatchTheirGoldenImages) {
  const ScenarioResult r = Scenario_Run("tests/game/quests/quest_offer_gl.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  for (const char* window : {"quest_offer_side", "quest_offer_main"}) {
    ASSERT_EQ(r.screens.count(window), 1u) << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", window, r.screens.at(window), 2);
  }
}

}  // namespace calendar_draw_test
