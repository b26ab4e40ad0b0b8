// The event window in the cards' test world (tests/game/events/events_world.h):
// windows opened with scr_create_event from the test table, their buttons
// clicked or hovered by the probe, their events run by the game loop. One
// run per concern: opening and layout, closing, the step's option
// handling, and drawing (on the logged drawing calls of chosen frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"
#include "tests/game/events/events_world.h"

namespace event_window_test {

using event_kit::Obj;

// Opens event windows from a test table, lets the game loop run them, and checks what they paid,
// drew, opened and logged. In each test the before hook opens windows and sets clicked or hovered
// flags at chosen steps, and the after hook reads their state once that step has run. The
// expectations follow after EventsWorld_Run has returned. Windows may be gone by then, so the
// hooks copy what is needed into strings and lists. The short helpers read instance variables
// through the frame and turn them into text.
std::string T(const CValue& v) { return v.Text() != nullptr ? v.Text() : EventsWorld_Number(v.Real()); }
double N(const CValue& v) { return v.Real(); }
// Options count from 0. The close button is not among them; it is held in evv_close_button.
CValue Button(const CScriptFrame& f, const CValue& window, int i) { return f.Of(window, evv_option_button)[i].Get(); }
double X(const CScriptFrame& f, const CValue& instance) { return event_kit::Get(f, instance, "x").Real(); }
double Y(const CScriptFrame& f, const CValue& instance) { return event_kit::Get(f, instance, "y").Real(); }
// A stored instance value outlives its window, so this is asked before reading from a window that
// may have closed.
bool Live(const CScriptFrame& f, const CValue& instance) { return f.Call(evf_instance_exists, {instance}).Bool(); }
int Count(const CScriptFrame& f, const char* object) { return f.Call(fn_instance_number, {Obj(f, object)}).Int(); }

// Cost names and amounts of option o, as "energy 2, gas -10".
std::string Costs(const CScriptFrame& f, const CValue& window, int o) {
  std::string out;
  // evv_costs holds the number of entries per option; the names and amounts lie in two parallel
  // arrays indexed by option and then entry.
  const int n = f.Of(window, evv_costs)[o].Int();
  for (int j = 0; j < n; ++j) {
    out += (j ? ", " : "") + T(f.Of(window, evv_cost)[o][j]) + " " + T(f.Of(window, evv_cost_amount)[o][j]);
  }
  return out;
}

// Everything happens in the hook of step 1: windows are read right after opening, before any step
// has changed them.
TEST(EventWindowScenario, OpeningParsesCostsAndLaysOutButtons) {
  EventsWorld w;
  w.frames = 1;
  std::map<std::string, std::string> got;
  std::vector<double> buttonX[3];
  double buttonY = 0;
  w.before = [&](const CScriptFrame& f, int) {
    const CValue ailments = Obj(f, "obj_ailment_list");
    // Distinct amounts make the adjustments readable in the results. Hungry and starving together
    // raise energy 2 to 5, so the low amount of 3 is added once and not per ailment. Inspired
    // brings the cost to 0 even with both present.
    f.Of(ailments, evv_speeded_amount) = CValue(5);
    f.Of(ailments, evv_low_amount) = CValue(3);
    const CValue plain = EventsWorld_Open(f, "cost_probe");
    got["plain"] = Costs(f, plain, 0);
    got["reqs"] = T(f.Of(plain, evv_reqs)[0]) + " " + T(f.Of(plain, evv_req)[0][0]) + " " +
                  T(f.Of(plain, evv_req)[0][1]) + " " + T(f.Of(plain, evv_req_met_type)[0][0]) + " " +
                  T(f.Of(plain, evv_req_met_type)[0][1]);
    got["title"] = T(f.Of(plain, evv_title));
    got["box"] = EventsWorld_Number(X(f, plain)) + " " + EventsWorld_Number(Y(f, plain)) + " " + T(f.Of(plain, evv_w)) +
                 " " + T(f.Of(plain, evv_h));
    // The window spans x 40 to 440, so a bar from 90 to 390 keeps 50 free on both sides.
    got["timer"] = T(f.Of(plain, evv_road_timer_x1)) + " " + T(f.Of(plain, evv_road_timer_x2)) + " " +
                   T(f.Of(plain, evv_road_timer_y1)) + " " + T(f.Of(plain, evv_road_timer_time));
    got["depth"] = T(event_kit::Get(f, plain, "depth")) + " " + T(event_kit::Get(f, Button(f, plain, 0), "depth"));
    // Ailments and buffs are set before each opening, because the costs are read from the new
    // window at once. They are cleared again before the layout windows.
    w.ailments = {"hungry", "starving"};
    const CValue hungry = EventsWorld_Open(f, "cost_probe");
    got["hungry"] = Costs(f, hungry, 0) + " / " + Costs(f, hungry, 4);
    w.ailments = {"hungry", "starving", "inspired"};
    got["inspired"] = Costs(f, EventsWorld_Open(f, "cost_probe"), 0);
    w.ailments = {"satisfied", "speeded"};
    w.buffs = {{"gas", 0.25}, {"car_health", 0.5}};
    const CValue buffed = EventsWorld_Open(f, "cost_probe");
    got["buffed"] = Costs(f, buffed, 1) + " / " + Costs(f, buffed, 2) + " / " + Costs(f, buffed, 3);
    w.ailments.clear();
    w.buffs.clear();
    const char* layouts[] = {"unknown_event", "two_options", "three_options"};
    for (int k = 0; k < 3; ++k) {
      const CValue window = EventsWorld_Open(f, layouts[k]);
      // Layout k has k + 1 options. The expected centres are 320 / n apart around the window's
      // middle at 240: two options lie 160 apart at 160 and 320, three about 106.667 apart from
      // 133.333.
      for (int i = 0; i <= k; ++i) buttonX[k].push_back(X(f, Button(f, window, i)));
      buttonY = Y(f, Button(f, window, 0));
    }
    got["bad"] = Costs(f, EventsWorld_Open(f, "bad_amount"), 0);
    // Counting before and after shows that an index outside the table, too high or negative, opens
    // no window; both calls answer -4.
    const int before = Count(f, "obj_event");
    got["outside"] = T(f.Call(qxl_Script_scr_create_event, {CValue(99)})) + " " +
                     T(f.Call(qxl_Script_scr_create_event, {CValue(-1)})) + " " +
                     std::to_string(Count(f, "obj_event") - before);
  };
  ASSERT_EQ(EventsWorld_Run(w), "");
  EXPECT_EQ(got["plain"], "energy 2, gas -10");
  EXPECT_EQ(got["reqs"], "2 strength quickwit none none");
  EXPECT_EQ(got["title"], "Costs [normal]");
  EXPECT_EQ(got["box"], "40 12 400 80");
  EXPECT_EQ(got["timer"], "90 390 84 600");
  EXPECT_EQ(got["depth"], "-1 -2") << "the window over its opener, its buttons over the window";
  EXPECT_EQ(got["hungry"], "energy 5, gas -10 / energy -3") << "a cost written negative is left alone";
  EXPECT_EQ(got["inspired"], "energy 0, gas -10");
  EXPECT_EQ(got["buffed"], "energy 0 / gas 7.5 / carhealth 1.5") << "1 - 1 - 5 is held at 0";
  EXPECT_EQ(buttonX[0], (std::vector<double>{240}));
  EXPECT_EQ(buttonX[1], (std::vector<double>{160, 320}));
  ASSERT_EQ(buttonX[2].size(), 3u);
  EXPECT_NEAR(buttonX[2][0], 133.333, 0.001);
  EXPECT_EQ(buttonX[2][1], 240);
  EXPECT_NEAR(buttonX[2][2], 346.667, 0.001);
  EXPECT_EQ(buttonY, 172);
  // An unreadable amount does not stop the window from opening: the entry gets the amount 0, and
  // the console names the record and key so the table's author can find it.
  EXPECT_EQ(got["bad"], "gaslots 0") << "the entry's letters are its name";
  EXPECT_NE(w.console.find("events.tmr: record 14, key option_cost:"), std::string::npos) << w.console;
  EXPECT_EQ(got["outside"], "-4 -4 0");
  EXPECT_NE(w.console.find("event 99 is outside the event table"), std::string::npos) << w.console;
}

// Five windows are opened together and end in different ways: two destroyed from outside, one by
// its close button and two by an option. Step 7 moves to room 2, where one more window is closed.
TEST(EventWindowScenario, ClosingPaysChainsAndCleansUp) {
  EventsWorld w;
  w.frames = 12;
  w.stats = {{"money", 10}, {"energy", 3}};
  std::map<std::string, std::string> got;
  CValue lone, three, unpaid, empty, broke;
  int buttons = 0;
  int brokeGone = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue destination = Obj(f, "obj_destination_controller");
    if (n == 1) {
      // A known mode is written first, so that a change made by a closing window would show.
      f.Of(destination, evv_mode) = CValue("idle");
      lone = EventsWorld_Open(f, "empty_card");
      three = EventsWorld_Open(f, "three_options");
      unpaid = EventsWorld_Open(f, "choice_card");
      empty = EventsWorld_Open(f, "choice_card");
      broke = EventsWorld_Open(f, "money_card");
    }
    if (n == 2) {
      // Three closings start in step 2: a plain close, a choice whose reward is empty, and an
      // option that 10 money cannot cover. The last one sets a next event, which opens as the
      // window goes.
      f.Of(f.Of(unpaid, evv_close_button).Get(), evv_clicked) = CValue(true);
      f.Of(Button(f, empty, 1), evv_clicked) = CValue(true);
      f.Of(Button(f, broke, 1), evv_clicked) = CValue(true);
    }
    // Destroyed from outside: the clean-up takes the window's own buttons.
    if (n == 2) f.Call(evf_instance_destroy, {lone});
    // The two outside destructions fall on separate steps, so the fall in the button count can be
    // assigned: 1 after step 2 and 5 in total after step 3, of which 4 belong to the second
    // window.
    if (n == 3) f.Call(evf_instance_destroy, {three});
    if (n == 7) f.Call(fn_room_goto, {CValue(2)});
    if (n == 8) {
      // The mode is set again and show_options turned off, so both values expected after step 8
      // can come only from what happens in this room.
      f.Of(destination, evv_mode) = CValue("idle");
      f.Of(destination, evv_show_options) = CValue(false);
      f.Of(f.Of(EventsWorld_Open(f, "unknown_event"), evv_close_button).Get(), evv_clicked) = CValue(true);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) buttons = Count(f, "obj_ev_button");
    if (n == 2) got["empty"] = std::to_string(Count(f, "obj_ev_button") - buttons);
    if (n == 3) got["three"] = std::to_string(Count(f, "obj_ev_button") - buttons);
    // Taken once, in the first step in which the window is gone. The loop lists every event window
    // then open, so the expected single entry also shows that the others have closed by that time.
    if (n >= 2 && brokeGone == 0 && !Live(f, broke)) {
      brokeGone = n;
      for (int k = 0; k < Count(f, "obj_event"); ++k) {
        const CValue window = f.Call(fn_instance_find, {Obj(f, "obj_event"), CValue(k)});
        got["chained"] += T(f.Of(window, evv_title)) + " " + T(event_kit::Get(f, window, "depth")) + ";";
      }
    }
    // Read before step 7 leaves the room, while the controller still shows what the closings in
    // room 0 did to it.
    if (n == 6) {
      got["room0"] = T(f.Of(Obj(f, "obj_destination_controller"), evv_mode));
      got["left"] = std::to_string(Count(f, "obj_event"));
    }
    if (n == 12) {
      const CValue destination = Obj(f, "obj_destination_controller");
      got["room2"] = T(f.Of(destination, evv_mode)) + " " + T(f.Of(destination, evv_show_options));
    }
  };
  ASSERT_EQ(EventsWorld_Run(w), "");
  EXPECT_EQ(got["empty"], "-1") << "a window without options has only its close button";
  EXPECT_EQ(got["three"], "-5") << "three option buttons and a close button more";
  EXPECT_EQ(EventsWorld_Calls(w, "scr_give_reward"), "") << "a window closed without a choice pays nothing";
  EXPECT_NE(w.console.find("no reward"), std::string::npos) << "a choice with an empty reward";
  EXPECT_EQ(got["chained"], "Broke [normal] -2;") << "opened as the old window goes, one depth nearer";
  // The click came in step 2 and the window was still there at its end, so code may read a closing
  // window during that step.
  EXPECT_GT(brokeGone, 2);
  EXPECT_EQ(got["room0"], "idle") << "outside room 2 the destination controller is left alone";
  EXPECT_EQ(got["left"], "1") << "only the chained window; \"none\" opens nothing";
  EXPECT_EQ(got["room2"], "choosing 1");
}

// One click a case, each on its own step, on windows opened at step 1.
struct StepCase {
  // The position in the table matters: case k is clicked in step k + 2, and its calls are searched
  // in that step.
  const char* what;
  const char* event;
  int option;                           // -1: the close button
  std::map<std::string, double> stats;  // what the driver has while the click is taken
  const char* calls;                    // the calls of the click's step (stats, ailments, people, dialogues)
  const char* next;                     // next_event afterwards
  bool stays;                           // the window is still open three steps later
};

// The expected calls fix an order: each entry is checked before the first one is paid, payment
// follows, and inspired is cured last. Two entries of 3 therefore both pass with 3 energy, as
// neither has been paid when the second is checked. A failed check ends the list with nothing
// paid. The money cases differ: they show no money check, and the other costs of the option are
// paid even when the money falls short.
const StepCase kSteps[] = {
    {"no costs, no requirements: taken at once", "take_card", 0, {}, "", "none", false},
    {"two entries of 3 with 3 energy: both paid",
     "take_card",
     1,
     {{"energy", 3}},
     "scr_stat_check(energy); scr_stat_check(energy); scr_stat_change(energy, -3); scr_stat_change(energy, -3); "
     "scr_ailment_cure(inspired)",
     "none",
     false},
    {"unaffordable: not_enough, nothing paid",
     "take_card",
     2,
     {{"energy", 3}},
     "scr_stat_check(energy)",
     "not_enough",
     false},
    {"any requirement: no_stats", "take_card", 3, {}, "", "no_stats", false},
    {"energy 0 still cures inspired",
     "take_card",
     4,
     {{"energy", 0}},
     "scr_stat_check(energy); scr_stat_change(energy, 0); scr_ailment_cure(inspired)",
     "none",
     false},
    {"all the money passes", "money_card", 0, {{"money", 10}}, "scr_stat_change(money, -10)", "none", false},
    {"one more: costs paid, then no_money",
     "money_card",
     1,
     {{"money", 10}, {"energy", 3}},
     "scr_stat_check(energy); scr_stat_change(energy, -1); scr_ailment_cure(inspired)",
     "no_money",
     false},
    {"a gain never fails", "money_card", 2, {{"money", 0}}, "scr_stat_change(money, 5)", "none", false},
    {"a choice closes and pays on closing", "choice_card", 0, {}, "", "none", false},
    {"shop pays and stays",
     "choice_card",
     2,
     {{"money", 10}},
     "scr_stat_check(money); scr_stat_change(money, -2)",
     "none",
     true},
    {"sleep pays and stays",
     "choice_card",
     3,
     {{"energy", 3}},
     "scr_stat_check(energy); scr_stat_change(energy, -1); scr_ailment_cure(inspired)",
     "none",
     true},
    {"a subject thanks for a taken option", "take_card", 0, {}, "scr_person_done(77)", "none", false},
    {"a subject's close plays the ignore line",
     "take_card",
     -1,
     {},
     "scr_person_get_id(77); scr_dialogue_get_id(ign_line); scr_create_dialogue(40, 77)",
     "none",
     false},
};
// Must follow the table: the last two cases sit at 11 and 12, so a case added before them moves
// this number too.
constexpr int kSubjectFrom = 11;  // the cases from here have a subject

// The calls a step case checks, in order.
std::string CaseCalls(const EventsWorld& w, int step) {
  std::string out;
  for (const EventsWorldCall& c : w.calls) {
    // The log holds the calls of the whole run. Only those of one step that start with a listed
    // prefix are kept, in the order they were made. No prefix begins another, so a call cannot be
    // added twice.
    if (c.step != step) continue;
    for (const char* prefix :
         {"scr_stat_", "scr_ailment_cure", "scr_person_", "scr_dialogue_", "scr_create_dialogue"}) {
      if (c.text.rfind(prefix, 0) == 0) out += (out.empty() ? "" : "; ") + c.text;
    }
  }
  return out;
}

TEST(EventWindowScenario, StepTakesOptionsByTheirCostsAndTypes) {
  EventsWorld w;
  constexpr int kCount = int(std::size(kSteps));
  // The road part has to start after the rest is done. With 13 cases the last look at a window
  // falls in step 17, well before 30. The fourth road window opens in step 45, so 20 more steps
  // cover its five.
  constexpr int kRoad = 30;  // four road windows from here, five steps apart
  w.frames = kRoad + 20;
  // These answers lead through the ignore line: person id 77 gives index 1, whose ignore text
  // ign_line is set in step 1, and that name gives dialogue 40. The expected final call is
  // therefore scr_create_dialogue(40, 77).
  w.answers["scr_person_get_id"] = [](const CScriptFrame&) { return CValue(1); };
  w.answers["scr_dialogue_get_id"] = [](const CScriptFrame&) { return CValue(40); };
  std::vector<CValue> windows(kCount);
  std::vector<std::string> next(kCount);
  std::vector<bool> stays(kCount);
  std::vector<bool> active(kCount, true);
  CValue hover, road[4];
  std::string checking, roadActive;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      f.Of(Obj(f, "obj_people_list"), evv_person_ignore)[1] = CValue("ign_line");
      for (int k = 0; k < kCount; ++k) {
        windows[size_t(k)] = EventsWorld_Open(f, kSteps[k].event);
        // The subject is attached after opening, in time for the click several steps later.
        if (k >= kSubjectFrom) f.Of(windows[size_t(k)], evv_subject_id) = CValue(77);
      }
      hover = EventsWorld_Open(f, "hover_card");
    }
    // Windows open in step 1, so the clicks start in step 2 with one case a step. That keeps the
    // calls of one case apart from the next.
    const int k = n - 2;
    if (k >= 0 && k < kCount) {
      // The stats are replaced just before the click, so a case does not depend on what earlier
      // ones had.
      w.stats = kSteps[k].stats;
      const CValue window = windows[size_t(k)];
      const CValue button =
          kSteps[k].option < 0 ? f.Of(window, evv_close_button).Get() : Button(f, window, kSteps[k].option);
      f.Of(button, evv_clicked) = CValue(true);
    }
    // The first step after the last case's click and one idle step. All six buttons are hovered at
    // once, yet only two tooltips are expected: one for a cost and one for a check.
    if (n == kCount + 3) {
      Global(evv_MX) = CValue(100);
      Global(evv_MY) = CValue(50);
      for (int i = 0; i < 6; ++i) f.Of(Button(f, hover, i), evv_hovered) = CValue(true);
    }
    // The hover flags are taken back before button 1 is clicked, so this step concerns the skill
    // check alone.
    if (n == kCount + 4) {
      for (int i = 0; i < 6; ++i) f.Of(Button(f, hover, i), evv_hovered) = CValue(false);
      f.Of(Button(f, hover, 1), evv_clicked) = CValue(true);
    }
    for (int r = 0; r < 4; ++r) {
      if (n != kRoad + 5 * r) continue;
      const char* const sets[4][2] = {{"", ""}, {"hungry", ""}, {"starving", ""}, {"hungry", "starving"}};
      // An empty text in the sets stands for no ailment. The set is rebuilt for each road window,
      // which gives the four combinations of hungry and starving.
      w.ailments.clear();
      for (const char* a : sets[r]) {
        if (*a != '\0') w.ailments.insert(a);
      }
      road[r] = EventsWorld_Open(f, "road_card");
      // The timer is cut to 4 so that the penalty falls within the five steps before the next
      // window opens and the ailments change.
      f.Of(road[r], evv_road_timer_time) = CValue(4);
      // The close button of a road event is not watched.
      f.Of(f.Of(road[r], evv_close_button).Get(), evv_clicked) = CValue(true);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const int k = n - 2;
    // next_event is read at the end of the click's own step, while the window still exists.
    if (k >= 0 && k < kCount) next[size_t(k)] = T(f.Of(windows[size_t(k)], evv_next_event));
    // Case k is clicked in step k + 2 and looked at again in step k + 5, three steps later, when a
    // closing window is expected to be gone. Buttons are read only from a window that is still
    // live.
    if (k >= 3 && k - 3 < kCount) {
      stays[size_t(k - 3)] = Live(f, windows[size_t(k - 3)]);
      if (stays[size_t(k - 3)]) {
        for (int i = 0; i < f.Of(windows[size_t(k - 3)], evv_options).Int(); ++i) {
          active[size_t(k - 3)] =
              active[size_t(k - 3)] && f.Of(Button(f, windows[size_t(k - 3)], i), evv_active).Bool();
        }
      }
    }
    if (n == kCount + 4) checking = T(f.Of(hover, evv_doing_skill_check)) + " " + (Live(f, hover) ? "open" : "gone");
    // Step 34 is the fifth step of the first road window, whose timer of 4 has run out by then.
    if (n == kRoad + 4) roadActive = T(f.Of(road[0], evv_road_timer_active));
  };
  ASSERT_EQ(EventsWorld_Run(w), "");
  for (int k = 0; k < kCount; ++k) {
    EXPECT_EQ(CaseCalls(w, k + 2), kSteps[k].calls) << kSteps[k].what;
    EXPECT_EQ(next[size_t(k)], kSteps[k].next) << kSteps[k].what;
    EXPECT_EQ(stays[size_t(k)], kSteps[k].stays) << kSteps[k].what;
    // The flags start as true and are changed only for windows that stayed, so they mean something
    // only for those cases.
    if (kSteps[k].stays) {
      EXPECT_TRUE(active[size_t(k)]) << kSteps[k].what;
    }
  }
  // The choice's reward is paid by the closing, and only its own.
  EXPECT_EQ(EventsWorld_Calls(w, "scr_give_reward"), "scr_give_reward(money:5, undefined)");
  EXPECT_EQ(EventsWorld_Calls(w, "scr_tooltip_show", kCount + 3),
            "scr_tooltip_show(100, 50, Details:, energy:1); scr_tooltip_show(100, 50, Details:, strong)");
  EXPECT_EQ(EventsWorld_Calls(w, "scr_create_skill_check", kCount + 4), "scr_create_skill_check(240, 135, strong)");
  EXPECT_EQ(checking, "0 open") << "the check ends in its own step and the window stays";
  // Each road window's penalty comes once, with the ailments of its time.
  const char* const penalties[4] = {
      "scr_stat_change(gas, -5); scr_stat_change(car_health, -5); scr_stat_change(energy, -1)",
      "scr_stat_change(gas, -5); scr_stat_change(car_health, -5); scr_stat_change(energy, -1); "
      "scr_stat_change(energy, -1)",
      "scr_stat_change(gas, -5); scr_stat_change(car_health, -5); scr_stat_change(energy, -1); "
      "scr_stat_change(energy, -2)",
      "scr_stat_change(gas, -5); scr_stat_change(car_health, -5); scr_stat_change(energy, -1); "
      "scr_stat_change(energy, -1); scr_stat_change(energy, -2)"};
  // The base penalty takes 5 gas, 5 car health and 1 energy. Hungry takes 1 more energy and
  // starving 2 more, as separate calls, so with both the driver loses 4 energy in three calls.
  for (int r = 0; r < 4; ++r) {
    std::string calls;
    for (int n = kRoad + 5 * r; n < kRoad + 5 * r + 5; ++n) {
      const std::string at = EventsWorld_Calls(w, "scr_stat_change", n);
      // The steps are joined with a bar, so a penalty that came twice or was spread over two steps
      // would not match the expected text.
      if (!at.empty()) calls += (calls.empty() ? "" : " | ") + at;
    }
    EXPECT_EQ(calls, penalties[r]) << "road window " << r;
  }
  EXPECT_EQ(roadActive, "0");
}

// An absent line gives draws.size(), one past the last index, which is what Has tests for. Compare
// the result with the size before using it as an index.
size_t At(const std::vector<std::string>& draws, const std::string& line) {
  return size_t(std::find(draws.begin(), draws.end(), line) - draws.begin());
}
bool Has(const std::vector<std::string>& draws, const std::string& line) { return At(draws, line) < draws.size(); }
// Matches the start of a line. Prefixes that end in a space keep 264 from also matching a longer
// number.
size_t CountPrefix(const std::vector<std::string>& draws, const std::string& prefix) {
  return size_t(
      std::count_if(draws.begin(), draws.end(), [&](const std::string& d) { return d.rfind(prefix, 0) == 0; }));
}

TEST(EventWindowScenario, DrawingPanelsCostsAndTheBottomRow) {
  EventsWorld w;
  w.frames = 4;  // the last step's frame is not drawn
  w.recordFrames = {1, 2, 3};
  CValue last;
  w.before = [&](const CScriptFrame& f, int n) {
    // The previous window is removed first, so every recorded frame shows a single one. In step 1
    // there is none yet.
    if (!last.IsUndefined()) f.Call(evf_instance_destroy, {last});
    // The three frames differ by step: plain, inspired with one amount changed, and a road window.
    // The ailments are set before opening because the costs depend on them.
    w.ailments.clear();
    if (n == 2) w.ailments = {"inspired"};
    last = EventsWorld_Open(f, n == 3 ? "road_card" : "draw_card");
    if (n == 2) f.Of(last, evv_cost_amount)[3][0] = CValue(7.25);
  };
  ASSERT_EQ(EventsWorld_Run(w), "");
  const std::vector<std::string>& plain = w.draws[1];
  // The box from 40, 12 to 440, 92 is drawn one pixel larger on every side.
  EXPECT_TRUE(Has(plain, "draw_rectangle 39 11 441 93 0")) << "the window's frame";
  EXPECT_TRUE(Has(plain, "draw_text 240 26 Draw [normal]"));
  EXPECT_TRUE(Has(plain, "draw_text_ext 240 52 Drawn. 8 300"));
  // Four options 80 apart: empty rows keep their headings.
  EXPECT_TRUE(Has(plain, "draw_text 120 112.25 Requirements:"));
  EXPECT_TRUE(Has(plain, "draw_text 120 140.25 Cost:"));
  // The button follows the heading directly, so a row without costs draws nothing in between.
  EXPECT_EQ(At(plain, "draw_text 120 140.25 Cost:") + 1, At(plain, "button [Plain] 120 172"));
  // Energy 3 from cx - 9, 6 apart; car health 5 from cx - 5, 2 apart (cx 184 and 216).
  for (const char* icon :
       {"draw_sprite 4283 0 175 153.25", "draw_sprite 4283 0 181 153.25", "draw_sprite 4283 0 187 153.25",
        "draw_sprite 4239 0 211 153.25", "draw_sprite 4239 0 219 153.25"}) {
    EXPECT_TRUE(Has(plain, icon)) << icon;
  }
  // Together with the positions above, the counts rule out additional icons.
  EXPECT_EQ(CountPrefix(plain, "draw_sprite 4283"), 3u);
  EXPECT_EQ(CountPrefix(plain, "draw_sprite 4239"), 5u);
  // Cost slots lie 32 apart around the option's centre. The third option is centred at 280, so its
  // two slots are at 264 and 296: the first draws nothing, and the second keeps its place instead
  // of moving to the middle.
  EXPECT_TRUE(Has(plain, "draw_text 296 156.25 $25")) << "the unknown cost's slot still counts";
  EXPECT_EQ(CountPrefix(plain, "draw_text 264 "), 0u);
  EXPECT_TRUE(Has(plain, "draw_text 344 156.25 Gas:10"));
  EXPECT_EQ(CountPrefix(plain, "draw_text 376 "), 0u) << "energy 0 without inspired draws nothing";
  // The second panel (150 to 250) covers the first (70 to 170) after the first's button.
  EXPECT_GT(At(plain, "draw_rectangle 149 107.25 251 184.25 0"), At(plain, "button [Plain] 120 172"));
  EXPECT_TRUE(Has(plain, "draw_rectangle 70 108.25 170 183.25 0"));
  EXPECT_TRUE(Has(plain, "draw_rectangle 223 195 257 205 0"));
  EXPECT_TRUE(Has(plain, "button close 240 200"));
  EXPECT_EQ(CountPrefix(plain, "draw_rectangle 90 84 "), 0u) << "no timer bar on an ordinary window";

  const std::vector<std::string>& inspired = w.draws[2];
  const size_t label = At(inspired, "draw_text 376 156.25 Inspired");
  // Guards the next line, which indexes by label. The colour has to be set directly before the
  // text, or another drawing could come between them.
  ASSERT_LT(label, inspired.size());
  EXPECT_EQ(inspired[label - 1], "draw_set_colour 32768");
  // Under inspired the energy slot at 184 shows the word in place of its three icons, which is why
  // no such sprite is drawn in this frame.
  EXPECT_TRUE(Has(inspired, "draw_text 184 156.25 Inspired"));
  EXPECT_EQ(CountPrefix(inspired, "draw_sprite 4283"), 0u);
  // The amount was changed after opening, so the drawing takes it from the window's own array and
  // not from the table's text.
  EXPECT_TRUE(Has(inspired, "draw_text 344 156.25 Gas:7.25"));

  // A road window has a timer bar and lacks the close button and its panel, the reverse of the
  // ordinary window in the first frame.
  const std::vector<std::string>& road = w.draws[3];
  EXPECT_TRUE(Has(road, "draw_rectangle 90 84 390 86 1"));
  EXPECT_EQ(CountPrefix(road, "draw_rectangle 90 84 "), 2u) << "the outline and the bar";
  EXPECT_EQ(CountPrefix(road, "button close"), 0u);
  EXPECT_EQ(CountPrefix(road, "draw_rectangle 223 195 "), 0u);
}

}  // namespace event_window_test
