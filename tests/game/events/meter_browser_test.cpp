// The check meter and the debug browser in the cards' test world, driven by
// scripted keys, clicks and wheel turns (tests/game/events/events_input.scenario):
// the pointer's sweep and turn, where a press is judged, the click the meter
// takes from those stepped after it, and the browser's scrolling, hover
// edges and click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "tests/game/events/events_world.h"

namespace meter_browser_test {

using event_kit::Obj;

std::string N(const CValue& v) { return EventsWorld_Number(v.Real()); }
// Writes the pointer's x, then the pressed and clear flags with no space between them: "92 10" is
// a pointer at 92, pressed, not clear.
std::string State(const CScriptFrame& f, const CValue& meter) {
  return N(f.Of(meter, evv_pointer_x)) + " " + N(f.Of(meter, evv_pressed)) + N(f.Of(meter, evv_clear));
}
// Entries beyond count are left in place. When the test goes from 25 to 20, enemy_20 to enemy_24
// stay in the array and only the count hides them.
void Enemies(const CScriptFrame& f, int count) {
  const CValue list = Obj(f, "obj_road_event_list");
  f.Of(list, evv_enemies) = CValue(count);
  for (int i = 0; i < count; ++i) f.Of(list, evv_enemy)[i] = CValue(("enemy_" + std::to_string(i)).c_str());
}
// The rows the browser drew in a frame, as "first-last".
std::string Rows(const std::vector<std::string>& draws) {
  std::string first, last;
  int rows = 0;
  for (const std::string& d : draws) {
    const size_t at = d.find(" enemy_");
    if (d.rfind("draw_text ", 0) != 0 || at == std::string::npos) continue;
    // " enemy_" is seven characters long, so at + 7 leaves the number alone. Other draws are
    // skipped, and a frame without rows gives "- (0)".
    if (first.empty()) first = d.substr(at + 7);
    last = d.substr(at + 7);
    ++rows;
  }
  return first + "-" + last + " (" + std::to_string(rows) + ")";
}

TEST(MeterBrowserScenario, MeterSweepsJudgesAndTakesTheClick) {
  EventsWorld w;
  w.scenario = "tests/game/events/events_input.scenario";
  w.recordFrames = {47, 49, 50, 51, 59};
  // The callbacks below fill these locals by reference while the world runs; the expectations read
  // them afterwards.
  CValue edge, beyond, plain, browser, small;
  std::vector<std::string> sweep;
  std::string atTurn, beforeTurn, plainState, plainAtFour;
  std::vector<std::string> starts;
  std::string hovered, afterMiss, afterClick, smallStarts;
  w.create = [&](const CScriptFrame& f) {
    edge = EventsWorld_Make(f, "obj_skill_check", 240, 135);
    f.Of(edge, evv_skill_x) = CValue(90);  // the zone 88 to 92
    beyond = EventsWorld_Make(f, "obj_skill_check", 240, 135);
    f.Of(beyond, evv_skill_x) = CValue(100);  // the zone 96 to 104
    f.Of(beyond, evv_skill_w) = CValue(8);
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 41) {
      Enemies(f, 25);
      browser = EventsWorld_Make(f, "obj_event_debug");
    }
    if (n == 51) {
      // On the right edge of entry 5's key, on the line between rows 4 and 5.
      Global(evv_MX) = CValue(8 + f.Of(browser, evv_event_text_width)[5].Real());
      Global(evv_MY) = CValue(30);
    }
    // Far to the right of the keys, so step 53's click has no entry under it.
    if (n == 53) Global(evv_MX) = CValue(300);
    if (n == 55) {
      // This point lies on entry 6, the number the road-event start is expected to receive.
      Global(evv_MX) = CValue(10);
      Global(evv_MY) = CValue(45);
    }
    if (n == 57) {
      Enemies(f, 20);
      small = EventsWorld_Make(f, "obj_event_debug");
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n <= 13) sweep.push_back(N(f.Of(edge, evv_pointer_x)));
    if (n == 11) beforeTurn = State(f, edge);
    if (n == 12) atTurn = State(f, edge) + " / " + State(f, beyond);
    if (n == 13) {
      f.Call(evf_instance_destroy, {edge});
      f.Call(evf_instance_destroy, {beyond});
      plain = EventsWorld_Make(f, "obj_skill_check", 240, 135);
      // Made after the plain meter, so that it is stepped after it and can show whether a click
      // was left over.
      EventsWorld_Make(f, "obj_sweep_late");
    }
    if (n == 20) plainState = State(f, plain);
    if (n == 36) plainAtFour = State(f, plain);
    if (n == 37) f.Call(evf_instance_destroy, {plain});
    if (n >= 43 && n <= 50) starts.push_back(N(f.Of(browser, evv_events_start)));
    if (n == 51) hovered = N(f.Of(browser, evv_event_hovered));
    if (n == 53) afterMiss = N(f.Of(browser, evv_event_hovered)) + " " + N(f.Call(evf_instance_exists, {browser}));
    if (n == 55) afterClick = N(f.Call(evf_instance_exists, {browser}));
    if (n == 59 || n == 60) smallStarts += N(f.Of(small, evv_events_start)) + " ";
  };
  // Stops here on a failed run, since the checks below rely on values captured during it.
  ASSERT_EQ(EventsWorld_Run(w), "");
  // The pointer moves 8 a step from 12, so step 11 is at 92; step 12 reaches 100 and turns.
  EXPECT_EQ(sweep,
            (std::vector<std::string>{"12", "20", "28", "36", "44", "52", "60", "68", "76", "84", "92", "92", "84"}))
      << "at 100 the pointer turns back to 92 in the same step";
  EXPECT_EQ(beforeTurn, "92 00");
  EXPECT_EQ(atTurn, "92 11 / 92 10") << "judged after the turn: 92 is on the zone's edge, 100 was beyond's";
  // The plain meter first moves in step 14, so step 20 is at 12 + 6 * 8 = 60. It turns in step 25
  // and is back at 4 in step 36, with the press still held as a miss.
  EXPECT_EQ(plainState, "60 10") << "the defaults' zone -2 to 2 is never hit";
  EXPECT_EQ(plainAtFour, "4 10");
  // The meter took step 20's click; step 40's, with no meter, reaches the late object.
  std::string late;
  for (const std::string& s : w.late) {
    // Both possible flags are let through for each step, so a wrong one shows up in the
    // comparison.
    if (s == "20:0" || s == "20:1" || s == "40:0" || s == "40:1") late += s + " ";
  }
  EXPECT_EQ(late, "20:0 40:1 ");

  // With 25 entries and 20 rows the start stops at 25 - 20 = 5, and the last turn scrolls back to
  // 4.
  EXPECT_EQ(starts, (std::vector<std::string>{"1", "2", "3", "4", "5", "5", "5", "4"}));
  EXPECT_EQ(Rows(w.draws[47]), "5-24 (20)");
  EXPECT_EQ(Rows(w.draws[49]), "5-24 (20)");
  EXPECT_EQ(Rows(w.draws[50]), "4-23 (20)");
  EXPECT_EQ(hovered, "5") << "the right edge counts, the shared line is the lower row's";
  const std::vector<std::string>& lit = w.draws[51];
  bool yellow = false;
  // Looks at the draw just before the row's text, hence the start at 1. With entries up to 24, "
  // enemy_5" fits a single row.
  for (size_t i = 1; i < lit.size(); ++i) {
    if (lit[i].find(" enemy_5") != std::string::npos) yellow = lit[i - 1] == "draw_set_colour 65535";
  }
  EXPECT_TRUE(yellow);
  EXPECT_EQ(afterMiss, "-1 1") << "a click on nothing does nothing";
  EXPECT_EQ(EventsWorld_Calls(w, "scr_road_controller_start_road_event"), "scr_road_controller_start_road_event(6)");
  EXPECT_EQ(afterClick, "0");
  EXPECT_EQ(Rows(w.draws[59]), "0-19 (20)");
  EXPECT_EQ(smallStarts, "0 0 ") << "twenty entries or fewer do not scroll";
}

}  // namespace meter_browser_test
