// The work screen on the real job table and run record: the list and its
// scroll range from the opener, scrolling by the held verb, picking a card by
// pointer and by gamepad, answering it, working a job (what the time skip is
// handed, the list, the third job and the steady job), short energy, a card
// left open across closing, and what the draw event paints (an empty
// viewport, cards cut at its edges, a cost of 0 without energy icons).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

namespace work_screen_test {

using namespace places_world;

// Five city jobs (ids j0..j4, cost k+1, pay 10k, k+2 hours), one forest job, and the steady job.
std::vector<std::string> Jobs() {
  std::vector<std::string> lines;
  for (int k = 0; k < 5; ++k) {
    for (const std::string& l :
         std::vector<std::string>{"{", "\tid: j" + std::to_string(k), "\ttitle: Job " + std::to_string(k),
                                  "\tenv: city", "\tcost: " + std::to_string(k + 1), "\tpay: " + std::to_string(10 * k),
                                  "\ttime: " + std::to_string(k + 2), "\tdesc: d", "}"}) {
      lines.push_back(l);
    }
  }
  for (const char* l : {"{", "\tid: woods", "\tenv: forest", "\tcost: 0", "\tpay: 9", "}", "{",
                        "\tid: permanent_position", "\tenv: none", "\tcost: 2", "\tpay: 80", "\ttime: 8", "}"}) {
    lines.push_back(l);
  }
  return lines;
}

CVariableBinding energy_var{"energy"};

struct Input {
  std::set<std::string> held, pressed;
  bool click = false, gamepad = false, close = false;
};

// The world with its inputs answered from `in`; the skip handed a job is a bare instance.
StatsWorld World(Input& in) {
  StatsWorld w = PlacesWorld_Make();
  w.answers["input_check"] = [&in](const CScriptFrame& f) { return CValue(in.held.count(T(f.Arg(0))) != 0); };
  w.answers["input_check_pressed"] = [&in](const CScriptFrame& f) {
    return CValue(in.pressed.count(T(f.Arg(0))) != 0);
  };
  w.answers["input_player_using_gamepad"] = [&in](const CScriptFrame&) { return CValue(in.gamepad); };
  w.answers["scr_input_lclick_pressed"] = [&in](const CScriptFrame&) { return CValue(in.click); };
  w.answers["scr_top_close_button_right_clicked"] = [&in](const CScriptFrame&) { return CValue(in.close); };
  w.answers["scr_pass_time"] = [](const CScriptFrame& f) { return Make(f, "obj_places_inventory"); };
  return w;
}

// A field of an instance, undefined where it was never set.
CValue Field(const CScriptFrame& f, const CValue& i, const CVariableBinding& b) {
  return f.Call(fn_variable_instance_get, {i, CValue(b.m_binding.name)});
}
double N(const CScriptFrame& f, const CValue& i, const CVariableBinding& b) { return Field(f, i, b).Real(); }
void SetEnergy(const CScriptFrame& f, double e) { f.Of(Obj(f, "obj_stats_controller"), energy_var) = CValue(e); }

TEST(WorkScreen, ListScrollPickAndWork) {
  Input in;
  StatsWorld w = World(in);
  std::set<std::string> ailments = {"drunk", "high"};
  w.answers["scr_ailment_got"] = [&](const CScriptFrame& f) { return CValue(ailments.count(T(f.Arg(0))) != 0); };
  CValue a, fits, empty;
  std::map<std::string, std::string> got, want;  // "skip" and "energy" follow the job the shuffle put on card 2
  std::vector<double> scroll;
  ASSERT_EQ(
      PlacesWorld_Run(
          w, 80,
          [&](const CScriptFrame& f, int n) {
            if (n == 3) {
              ReadJobs(f, Jobs());
              a = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
              fits = f.Call(qxl_Script_scr_create_work_ui, {CValue("forest")});
              empty = f.Call(qxl_Script_scr_create_work_ui, {CValue("desert")});
              got["list"] = T(Field(f, a, pl_jobs)) + " " + T(Field(f, a, pl_in_display_y_max)) + " " +
                            T(Field(f, a, pl_scroller_h)) + " " + T(Field(f, a, pl_scroller_y_max_adj));
              got["fits"] = T(Field(f, fits, pl_jobs)) + " " + T(Field(f, fits, pl_scroller_h)) + " " +
                            T(Field(f, fits, pl_scroller_y_max_adj));
              got["empty"] = T(Field(f, empty, pl_jobs));
              f.Call(qxl_Script_scr_work_ui_show, {a});
              in.held = {"right_down"};
            }
            if (n >= 4 && n <= 17) scroll.push_back(N(f, a, pl_scroller_y));
            if (n == 17) {
              got["bottom"] = T(Field(f, a, pl_in_display_y));
              in.held.clear();
            }
            if (n == 40) {
              got["startup"] = T(Field(f, a, pl_startup));
              // Over card 2 (tops at 60 - 66 + 44 i): y 90.
              Global(pl_MX) = CValue(300);
              Global(pl_MY) = CValue(90);
              in.click = true;
              w.calls.clear();
            }
            if (n == 41) {
              in.click = false;
              got["chosen"] = T(Field(f, a, pl_prompt)) + " " + T(Field(f, a, pl_prompt_work_index));
              got["sounds"] =
                  std::to_string(Count(w, "scr_sfx_play(307")) + std::to_string(Count(w, "scr_sfx_play(310"));
              const CValue job = Field(f, a, pl_prompt_work_id);
              const std::string cost = T(f.Call(qxl_Script_scr_work_get_cost, {job}));
              SetEnergy(f, f.Call(qxl_Script_scr_work_get_cost, {job}).Real());
              want["skip"] = cost + " " + T(f.Call(qxl_Script_scr_work_get_pay, {job})) + " drunk true high undefined";
              want["energy"] = cost;
              f.Of(a, pl_times_worked_here) = CValue(2);
              Global(pl_MAP_DEST_ID) = CValue(7);
              Global(pl_MX) = CValue(-100);
              f.Of(Field(f, a, pl_prompt_yes_button), pl_clicked) = CValue(true);
              w.calls.clear();
            }
            if (n == 42) {
              const CValue tp = Obj(f, "obj_places_inventory");
              got["skip"] = T(Field(f, tp, pl_work_energy_cost)) + " " + T(Field(f, tp, pl_work_pay)) + " drunk " +
                            T(Field(f, tp, pl_started_work_drunk)) + " high " + T(Field(f, tp, pl_started_work_high));
              got["after"] = T(Field(f, a, pl_jobs)) + " " + T(Field(f, a, pl_active)) + " " +
                             std::to_string(Count(w, "scr_top_close_button_right_deactivate"));
              got["workaholic"] = std::to_string(Count(w, "scr_trait_gain(workaholic")) + " " +
                                  T(f.Of(Obj(f, "obj_stats_controller"), pl_counter)[27].Get());
              got["energy"] = T(f.Of(Obj(f, "obj_stats_controller"), energy_var).Get());
              // The steady job on the card.
              f.Of(a, pl_work)[0] = f.Call(qxl_Script_scr_work_get_id, {CValue("permanent_position")});
              f.Of(a, pl_jobs) = CValue(1);
              f.Of(a, pl_active) = CValue(true);
              f.Of(a, pl_startup) = CValue(false);
              f.Of(a, pl_prompt) = CValue(true);
              f.Of(a, pl_prompt_work_index) = CValue(0);
              f.Of(a, pl_prompt_work_id) = f.Of(a, pl_work)[0].Get();
              SetEnergy(f, 5);
              f.Of(Field(f, a, pl_prompt_yes_button), pl_clicked) = CValue(true);
              w.calls.clear();
            }
            if (n == 43) {
              got["steady"] =
                  T(Global(pl_PERMANENTLY_WORKING).Get()) + " " + std::to_string(Count(w, "scr_sfx_play(140"));
              // Short energy: the card closes with a message and the job stays.
              f.Of(a, pl_jobs) = CValue(1);
              f.Of(a, pl_active) = CValue(true);
              f.Of(a, pl_prompt) = CValue(true);
              SetEnergy(f, 1);
              f.Of(Field(f, a, pl_prompt_yes_button), pl_clicked) = CValue(true);
              w.calls.clear();
            }
            if (n == 44) {
              got["short"] = std::to_string(Count(w, "scr_create_prompt_empty(No energy, Not enough energy!")) +
                             std::to_string(Count(w, "scr_sfx_play(309")) + " " + T(Field(f, a, pl_jobs)) + " " +
                             T(Field(f, a, pl_active)) + " " + T(Field(f, a, pl_prompt));
              // Gamepad "accept" held for three steps: the press that opens the card never answers it.
              in.gamepad = true;
              in.pressed = {"accept"};
              f.Of(a, pl_gp_position) = CValue(0);
            }
            if (n == 47) {
              got["gp"] = T(Field(f, a, pl_prompt)) + " " + T(Field(f, a, pl_jobs));
              in.pressed.clear();
              in.close = true;
            }
            if (n == 48) in.close = false;
            if (n == 49) {
              got["closed"] = T(Field(f, a, pl_active)) + " " + T(Field(f, a, pl_prompt)) + " " +
                              T(Field(f, Field(f, a, pl_prompt_yes_button), pl_active));
              f.Call(qxl_Script_scr_work_ui_show, {a});
            }
            if (n == 50) {
              got["reopened"] = T(Field(f, Field(f, a, pl_prompt_yes_button), pl_active));
              f.Call(qxl_Script_scr_work_ui_show, {empty});
              f.Of(a, pl_active) = CValue(false);
            }
            if (n == 51)
              got["empty gp"] = T(Field(f, empty, pl_gp_position)) + " " + T(Field(f, empty, pl_job_hovered));
          }),
      "");
  want.insert({
      {"list", "4 66 32 129"},  // 4 x 44 - 110; the handle held at 32
      {"fits", "1 93 68"},      // the forest job fits: the handle fills the track
      {"empty", "0"},
      {"bottom", "-66"},  // R = 61 reached in 13 steps of 5 px
      {"startup", "false"},
      {"chosen", "true 2"},
      {"sounds", "11"},
      {"after", "3 false 1"},
      {"workaholic", "1 7"},
      {"steady", "true 1"},
      {"short", "11 1 true false"},
      {"gp", "true 1"},
      {"closed", "false true false"},
      {"reopened", "true"},
      {"empty gp", "-1 -1"},
  });
  EXPECT_EQ(got, want);
  std::vector<double> steps;
  for (int k = 1; k <= 14; ++k) steps.push_back(std::min(5.0 * k, 61.0));
  EXPECT_EQ(scroll, steps);
}

// The card's cost line and icons, the viewport's cut and an empty viewport, as drawn.
TEST(WorkScreen, DrawsCardsThroughTheViewport) {
  Input in;
  StatsWorld w = World(in);
  std::vector<std::string> full, empty;
  CValue a;
  ASSERT_EQ(PlacesWorld_Run(w, 8,
                            [&](const CScriptFrame& f, int n) {
                              if (n == 3) {
                                ReadJobs(f, Jobs());
                                a = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
                                f.Call(qxl_Script_scr_work_ui_show, {a});
                                f.Of(a, pl_startup) = CValue(false);
                                f.Of(a, pl_scroller_y) = CValue(0);
                                f.Of(a, pl_in_display_y) = CValue(-22);
                                // The card open on the job that costs nothing here.
                                f.Of(a, pl_prompt) = CValue(true);
                                f.Of(a, pl_prompt_work_id) = f.Call(qxl_Script_scr_work_get_id, {CValue("woods")});
                                w.recording = true;
                              }
                              if (n == 4) {
                                full = w.draws;
                                w.draws.clear();
                                f.Of(a, pl_jobs) = CValue(0);
                                f.Of(a, pl_prompt) = CValue(false);
                                w.recording = true;
                              }
                              if (n == 5) empty = w.draws;
                            }),
            "");
  auto between = [](const std::vector<std::string>& d) {
    // The sprites drawn into the viewport: from its clearing to the screen's background.
    size_t end = 0;
    while (end < d.size() && d[end].rfind("draw_sprite spr_work_bg", 0) != 0) ++end;
    size_t start = end;
    while (start > 0 && d[start - 1].rfind("draw_clear_alpha 16777215 0", 0) != 0) --start;
    std::vector<std::string> out;
    for (size_t i = start; i < end && i < d.size(); ++i) {
      if (d[i].rfind("draw_sprite", 0) == 0) out.push_back(d[i]);
    }
    return out;
  };
  const std::vector<std::string> cards = between(full);
  ASSERT_GE(cards.size(), 4u);
  // The first card starts above the viewport (cut there); the list follows at the card pitch.
  EXPECT_EQ(cards[0], "draw_sprite spr_work_card 0 0 -22");
  EXPECT_TRUE(between(empty).empty()) << ::testing::PrintToString(between(empty));
  bool costLine = false;
  int icons = 0;
  bool inPrompt = false;
  for (const std::string& line : full) {
    if (line.rfind("draw_sprite spr_work_prompt_card", 0) == 0) inPrompt = true;
    if (inPrompt && line == "draw_text 297 90 Cost: [0]") costLine = true;
    if (inPrompt && line.find("spr_work_energy_icon") != std::string::npos) ++icons;
    if (line.rfind("draw_sprite spr_work_opening", 0) == 0) inPrompt = false;
  }
  EXPECT_TRUE(costLine);
  EXPECT_EQ(icons, 0);
}

}  // namespace work_screen_test
