// The title flow's and the kit's facts stated directly on their scenario
// runs (tests/game/frame/title.toml), so that a golden file rewritten by
// mistake cannot hide a fault: the disclaimer's and the splash screens'
// timings, the setup's two steps, the restart's census and music, the
// title's gamepad gate and clamps, the prompts' answers, the kit's clicks.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ScenarioHarness.h"

namespace title_flow_test {

// A run of tests/game/frame/<name>.scenario; with `golden`, its dumps are
// also held against tests/game/golden/<name>.json (one run for both).
ScenarioResult RunScenario(const std::string& name, bool golden = true) {
  ScenarioResult r = Scenario_Run("tests/game/frame/" + name + ".scenario");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.console;
  if (golden && r.ok) {
    EXPECT_EQ(Scenario_CheckGolden(name, r.json), "");
  }
  return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const ScenarioDump* At(const ScenarioResult& r, int frame) {
  for (const ScenarioDump& d : r.dumps) {
    if (d.frame == frame) return &d;
  }
  ADD_FAILURE() << "no dump at frame " << frame;
  return nullptr;
}

int Count(const ScenarioDump* d, const char* object) {
  if (d == nullptr) return -1;
  const auto it = d->census.find(object);
  return it == d->census.end() ? 0 : it->second;
}

TEST(TitleFlow, DisclaimerSetupAndSplashTimings) {
  const ScenarioResult r = RunScenario("title_opening");
  // A press during line 2's fade grows the alpha list by one and adds a wait.
  EXPECT_TRUE(Has(r.json, "\"obj_disclaimer.text_alpha\": [1, 1, 0.2966316784620998, 0.3454915028125263]")) << r.json;
  ASSERT_NE(At(r, 431), nullptr);
  EXPECT_EQ(At(r, 431)->room, 6);
  // Room 1 two steps, then the title.
  EXPECT_EQ(At(r, 432)->room, 1);
  EXPECT_EQ(At(r, 433)->room, 1);
  EXPECT_EQ(At(r, 434)->room, 4);
  // The splash screens live 408 steps from the title's first.
  EXPECT_EQ(Count(At(r, 841 - 1), "obj_splash_screens"), 1);
  EXPECT_EQ(Count(At(r, 841), "obj_splash_screens"), 0);
  // The A key alone leaves nothing; the gamepad waits two steps after the menu opens.
  EXPECT_TRUE(Has(r.json, "860: menu/main gp_just 1 grid 0,0")) << r.json;
  EXPECT_TRUE(Has(r.json, "861: menu/main gp_just 1 grid 0,0")) << r.json;
  EXPECT_TRUE(Has(r.json, "866: menu/main gp_just 0 grid 0,0 slot 1; 867")) << r.json;
  EXPECT_EQ(At(r, 870)->room, 7);
}

TEST(TitleFlow, FromAnEndingTheZoomTakes300StepsAndStandUpLeadsToTheEpilogue) {
  const ScenarioResult r = RunScenario("title_from_ending");
  EXPECT_TRUE(Has(r.json, "304: menu/main gp_just 0 grid 0,0 slot 1 zoom 300/300")) << r.json;
  EXPECT_TRUE(Has(r.json, "351: menu/main gp_just 0 grid 0,0 slot 0")) << "up stops at STAND UP";
  EXPECT_TRUE(Has(r.json, "356: menu/main gp_just 0 grid 0,0 slot 4")) << "down stops at EXIT";
  EXPECT_TRUE(Has(r.json, "362: outro/main")) << r.json;
  EXPECT_EQ(At(r, 388)->room, 9);
}

TEST(TitleFlow, NewGameAsksWithASaveAndTheAnswersComeAsSpecified) {
  const ScenarioResult r = RunScenario("title_prompts");
  EXPECT_TRUE(Has(r.json, "10: question New game gp right choice none; 11: menu/prompt")) << r.json;
  EXPECT_TRUE(Has(r.json, "11: question New game gp right choice no")) << "accept answers the step after";
  EXPECT_TRUE(Has(r.json, "12: question New game gp right choice no; 13: menu/main gp_just 1")) << "gone 2 steps later";
  EXPECT_TRUE(Has(r.json, "21: question Both gp right choice no")) << "both clicked: no";
  EXPECT_TRUE(Has(r.json, "20: question source undefined")) << r.json;
  EXPECT_TRUE(Has(r.json, "35: message source -4")) << r.json;
  EXPECT_TRUE(Has(r.json, "40: message Note choice yes")) << "accept without a gamepad";
  EXPECT_TRUE(Has(r.json, "32:hover; 35:sfx_ui_prompt; 39:hover; 50")) << "one hover sound per entry";
  EXPECT_EQ(At(r, 57)->room, 7);
}

TEST(TitleFlow, RestartLeavesOneOfEachRemadeControllerAndKeepsTheLastingOnes) {
  const ScenarioResult r = RunScenario("title_restart");
  const ScenarioDump* after = At(r, 6);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->room, 1);
  for (const char* object : {"obj_input_controller", "obj_world_drawer", "obj_car_list", "obj_ending_list",
                             "obj_meta_save_controller", "obj_sound_controller", "input_controller_object"}) {
    EXPECT_EQ(Count(after, object), 1) << object;
  }
  EXPECT_EQ(Count(after, "obj_title_probe"), 0) << "everything else ends with the room";
  EXPECT_EQ(At(r, 8)->room, 4);
}

TEST(TitleFlow, RestartMusicLandsInTheTitleMusicOrLeavesItUnchanged) {
  // A later run in one process may have no audio: then the track cannot
  // start, and the restart still runs through without an error.
  const ScenarioResult music = RunScenario("restart_music", false);
  if (Has(music.json, "\"tp_audio\": \"plays, ")) {
    EXPECT_TRUE(Has(music.json, "music playing at 12.5")) << music.json;
  } else {
    EXPECT_TRUE(Has(music.json, "music unchanged")) << music.json;
  }
  const ScenarioResult none = RunScenario("restart_no_track", false);
  EXPECT_TRUE(Has(none.json, "5: music unchanged")) << none.json;
  EXPECT_TRUE(Has(none.json, "\"TITLE_SCREEN_MUSIC\": -77")) << none.json;
  const ScenarioResult bad = RunScenario("restart_bad_track", false);
  EXPECT_TRUE(Has(bad.json, "5: music unchanged")) << bad.json;
  EXPECT_TRUE(Has(bad.console, "scr_game_restart: sound 4321 not played")) << bad.console;
}

TEST(KitBench, ButtonsTabsAndTooltipRequests) {
  const ScenarioResult r = RunScenario("kit_bench");
  const char* facts[] = {
      "6: button h1 p0 c0 i1",            // the exact corner hovers
      "11: button h1 p0 c1 i2",           // press, then release on it: clicked
      "13: button h1 p0 c0 i1",           // cleared by Alarm 0 two steps later
      "14: button h1 p0 c1 i2",           // press and release in one step click at once
      "27: button h0 p0 c0 i0",           // pressed, left, released: no click
      "30: button h0 p0 c0 i2",           // inactive: frame 2, not hovered
      "32: active list -1",               // no active button: -1
      "x [136,169,220] enabled [1,1,0]",  // the trunk's tabs, the extra one disabled
      "43: upgrades polled true; 43: upgrades polled again false",
      // With the inventory open and no extra space, "rb" on tab 1 moves nothing and plays nothing.
      "44: button h0 p0 c0 i0 left tabs 00,10,00", "46: button h0 p0 c0 i0 left tabs 11,00,00",
      "51: trunk tab polled late false",                                // expired after two steps
      "62: button h0 p0 c0 i0 left tabs 10,00,00 right tabs 00,00,11",  // the right re-clicks its end tab
      "63: garage shop polled in another mode false",
      "72: button h1 p0 c0 i1 left tabs 10,00,00 right tabs 00,10 hovered 0",
      "74: button h0 p0 c0 i0 left tabs 10,00,00 right tabs 00,10 hovered 1",
      "79: button h0 p0 c0 i0 left tabs 10,00,00 right tabs 11,00", "80: unknown key opens mode 0",
      "80: trunk close true; 80: left mode after 0", "80: journal close true; 80: left mode after -1 open 0",
      "80: save_game", "100: tooltip Second / two", "101: tooltip Shown again",
      "102: tooltip Tags / a, b, c, show 1 pos bottom at 160,208 corners --- | --- scroll linger_down tags 3 "
      "[4,23,42][13,13,13]",
      "105: tooltip Plain / \xC2\xA7"
      "amnt left",
      "107: tooltip Sling / A shot<AB> show 1 pos bottom at 160,208 corners "
      "[#f7dd6e][spr_debug_small_tm_dollar]15[/color] | 4/4",
      "110: tooltip Mirror / In the mirror show 1 pos top at 316,24", "112: drawn at 232,207 i 3",
      "120: scroll linger_down y 0 linger 1", "199: scroll down y 0 linger 0", "229: scroll down y -16",
      "259: scroll linger_up y -32"};
  for (const char* fact : facts) EXPECT_TRUE(Has(r.json, fact)) << fact;
  // The press sound once per press, none for a click on the selected tab (step 76).
  EXPECT_FALSE(Has(r.json, "76:sfx_ui_press")) << r.json;
  EXPECT_FALSE(Has(r.json, "44:sfx_ui_press")) << r.json;
  // One cross-fade per new text, none for the same text with its appended pattern.
  EXPECT_TRUE(Has(r.json, "106: copy_fade; 110: copy_fade")) << r.json;
}

}  // namespace title_flow_test
