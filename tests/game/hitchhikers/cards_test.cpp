// The two screens no flow opens, in the screens world: the level-up window
// (rows, edges, colours, the pick with its story dialogue, the missing
// dialogue and the empty window) and the preview card (layout, trait line,
// wrapping, both buttons, the two steps it stays).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace cards_test {

using screens_world::Exists;
using screens_world::First;
using screens_world::Object;
using screens_world::Text;

// The draws of a frame from its first line with `from`, `n` lines on.
std::string Lines(const std::vector<std::string>& lines, const std::string& from, size_t n) {
  // The match is on the whole line, not on a prefix. A line that was not drawn gives an empty
  // string, and a frame that ends early gives fewer than `n` lines, so either case fails the
  // comparison in the test. Each line is followed by ";", the last one too.
  auto it = std::find(lines.begin(), lines.end(), from);
  std::string out;
  for (size_t k = 0; it != lines.end() && k < n; ++k, ++it) out += *it + ";";
  return out;
}
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// `begin` sets up the mouse and the scene for a step, the game then runs it, and `end` writes one
// line on what came of it into `seen`. The steps build on each other: the window of step 1 stays
// open until the pick in step 5, and step 6 reads fields of the person that step 5 left behind.
TEST(HhLevelUpWindowScenario, RowsPickAndClosing) {
  ScreensWorld world;
  // The skill id 5 and the passive id 9 differ so that a tooltip shows which lookup a perk went
  // through: row 2 ends in "skill_info, 5", row 3 in "passive_skill_info, 9".
  world.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  world.answers["scr_skill_get_name"] = [](const CScriptFrame&) { return CValue("Map Reading"); };
  world.answers["scr_skill_get_desc"] = [](const CScriptFrame&) { return CValue("Finds the way."); };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(9); };
  world.answers["scr_passive_skill_get_name"] = [](const CScriptFrame&) { return CValue("Calm"); };
  world.answers["scr_passive_skill_get_desc"] = [](const CScriptFrame&) { return CValue("Keeps calm."); };
  bool missing = false;
  // `missing` is captured by reference, so step 6 can turn the answer from 12 to -1 without
  // replacing this lambda.
  world.answers["scr_dialogue_get_id"] = [&](const CScriptFrame&) { return CValue(missing ? -1 : 12); };
  CValue window, person;
  std::vector<std::string> seen;
  std::vector<std::vector<std::string>> frames;
  auto mouse = [](double x, double y) {
    Global(var_MX) = CValue(x);
    Global(var_MY) = CValue(y);
  };
  auto open = [&](const CScriptFrame& f) {
    window = f.Call(qxl_Script_scr_hh_create_level_up_window, {CValue(6), CValue(1), person});
  };
  auto state = [&](const CScriptFrame& f) {
    // This has to come first: once the window has closed, `window` still holds the old reference
    // and its fields must not be read.
    if (!Exists(f, "obj_hh_level_up_window")) return std::string("closed");
    return "hovered=" + Text(f, f.Of(window, hsv_perk_hovered)) +
           " topic=" + Text(f, f.Of(window, hsv_topic_selected)) +
           " button=" + Text(f, Global(var_HOVERING_BUTTON).Get()) +
           " cursor=" + Text(f, f.Of(First(f, "obj_hs_input"), var_mouse_ii));
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    // The draws found here are those of the step before, so frames[0] is the picture of step 1 and
    // frames[1] that of step 2. Step 1 saves nothing and only drops what was drawn before the
    // scene stood.
    if (step >= 2) frames.push_back(world.draws);
    world.draws.clear();
    world.calls.clear();
    world.record = true;
    // The hover flag and the cursor are put back in each step, so "button=true cursor=1" can only
    // come from the step under test and not from an earlier hover.
    Global(var_HOVERING_BUTTON) = CValue(false);
    f.Of(First(f, "obj_hs_input"), var_mouse_ii) = CValue(0);
    person = First(f, "obj_hs_person");
    switch (step) {
      case 1:
        screens_world::Sit(f, 1, 6, 2, 0, 2);
        // Set by hand so that step 5 can show the pick clearing it: its line expects
        // level_up=false.
        f.Of(Object(f, "obj_social_ui"), hkv_slot_level_up)[1] = CValue(true);
        f.Of(person, hsv_hh_mode) = CValue("normal");
        open(f);
        mouse(342, 59);  // row 0's top-left corner: an unlocked perk
        world.click = true;
        break;
      case 2:
        // Rows are 12 px high and 24 px apart, so row 2 runs from 59 + 2 * 24 = 107 to 119. This
        // point is its last corner and still counts as inside.
        mouse(470, 119);
        break;  // row 2's bottom-right corner
      case 3:
        // Row 3 runs from 59 + 3 * 24 = 131 to 143, which makes 137 its middle.
        mouse(406, 137);
        break;  // row 3
      case 4:
        // The y of 89 is the middle of row 1 (83 to 95), so only x, one pixel left of 342, keeps
        // the row from being hovered.
        mouse(341, 89);
        break;  // beside the rows
      case 5:
        mouse(406, 113);
        world.click = true;
        break;
      case 6:
        // From here on the dialogue lookup answers -1. The person's mode is put back to "normal"
        // because step 5 left "perk_story" there. If the failed pick still started a story, the
        // mode would show it.
        missing = true;
        f.Of(person, hsv_hh_mode) = CValue("normal");
        open(f);
        mouse(406, 137);
        world.click = true;
        break;
      case 7:
        // Made directly, without the script that fills in the perks, so the window has no rows. It
        // is expected to be gone by the end of this same step.
        window =
            f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_hh_level_up_window")});
        break;
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    std::string line = std::to_string(step) + ": " + state(f);
    for (const char* name : {"scr_tooltip_show", "scr_dialogue_get_id", "scr_create_dialogue"}) {
      for (std::string c : ScreensWorld_Calls(world, name)) {
        // The number in an instance reference is not fixed by the test, so it is replaced by a
        // plain word. Cutting from there to the end also drops the closing bracket, which is put
        // back. This works only while the person is the last argument.
        const size_t ref = c.find("ref instance");
        if (ref != std::string::npos) c = c.substr(0, ref) + "<person>)";
        line += " " + c;
      }
    }
    if (step == 5 || step == 6) {
      line += " person=" + Text(f, f.Of(person, hsv_hh_mode)) + "/" + Text(f, f.Of(person, hsv_hh_perk_to_unlock)) +
              "/" + Text(f, f.Of(person, hkv_mode)) +
              " level_up=" + Text(f, f.Of(Object(f, "obj_social_ui"), hkv_slot_level_up)[1]);
    }
    // Only step 5 creates a dialogue. In step 6 the lookup fails, so there is no new one to read.
    if (step == 5) {
      const CValue d = f.Of(person, hsv_dialogue);
      line += " dialogue zoom_wait=" + Text(f, f.Of(d, hsv_zoom_wait)) + " skip=" + Text(f, f.Of(d, hsv_skip_zoom_out));
    }
    seen.push_back(line);
    return step >= 7;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  // Step 1 clicks an unlocked perk: the row is hovered, but no topic is selected, no tooltip is
  // shown and the window stays open. In step 6 the "2" after the mode is left from step 5, which
  // shows that the failed pick of perk 3 did not overwrite it.
  const std::vector<std::string> want = {
      "1: hovered=0 topic=-1 button=true cursor=1",
      "2: hovered=2 topic=2 button=true cursor=1 scr_tooltip_show(0, 0, Map Reading, Finds the way., skill_info, 5)",
      "3: hovered=3 topic=3 button=true cursor=1 scr_tooltip_show(0, 0, Calm, Keeps calm., passive_skill_info, 9)",
      "4: hovered=-1 topic=-1 button=false cursor=0",
      "5: closed scr_tooltip_show(0, 0, Map Reading, Finds the way., skill_info, 5) scr_dialogue_get_id(girl_story_2) "
      "scr_create_dialogue(12, <person>) person=perk_story/2/dialogue level_up=false dialogue zoom_wait=false "
      "skip=true",
      "6: closed scr_tooltip_show(0, 0, Calm, Keeps calm., passive_skill_info, 9) scr_dialogue_get_id(girl_story_3) "
      "person=normal/2/dialogue level_up=false",
      "7: closed",
  };
  EXPECT_EQ(seen, want);
  EXPECT_NE(world.console.find("level-up window: no story dialogue or person for perk 3; nothing started"),
            std::string::npos);
  // The checks below index frames[0] and frames[1], so the test stops here if those were not
  // drawn.
  ASSERT_GE(frames.size(), 2u);
  // Frame 1: the window, the heading, an unlocked row in grey with the hovered perk's card 20 px up-left.
  EXPECT_TRUE(Has(frames[0], "draw_rectangle 356 25 456 165 false"));
  EXPECT_TRUE(Has(frames[0], "draw_text 406 29 Pick a topic:"));
  // Colour numbers hold blue, green and red from the high byte down. 8421504 is 0x808080, grey
  // either way round, while 4235519 in the next frame is 0x40A0FF, which is red 255, green 160,
  // blue 64.
  EXPECT_EQ(Lines(frames[0], "draw_rectangle 342 59 470 71 false", 4),
            "draw_rectangle 342 59 470 71 false;draw_set_colour 8421504;draw_rectangle 342 59 470 71 true;draw_text "
            "406 65 perk 0;");
  // Frame 2: the picked row orange, outlined yellow, its name black; others white.
  EXPECT_EQ(Lines(frames[1], "draw_set_colour 4235519", 6),
            "draw_set_colour 4235519;draw_rectangle 342 107 470 119 false;draw_set_colour 65535;"
            "draw_rectangle 342 107 470 119 true;draw_set_colour 0;draw_text 406 113 perk 2;");
  // Row 4 starts at 59 + 4 * 24 = 155. It is neither unlocked nor hovered, so it shows the plain
  // look.
  EXPECT_EQ(Lines(frames[1], "draw_rectangle 342 155 470 167 false", 4),
            "draw_rectangle 342 155 470 167 false;draw_set_colour 16777215;draw_rectangle 342 155 470 167 true;"
            "draw_text 406 161 perk 4;");
}

// The card is opened three times, in steps 1, 5 and 9, and goes through the same four steps each
// time: open, choose, one more step on screen, gone. The choices are accept in step 2, both
// buttons in step 6 and decline in step 10.
TEST(HhPreviewCardScenario, LayoutButtonsAndTheTwoSteps) {
  ScreensWorld world;
  CValue card;
  std::vector<std::string> seen;
  std::vector<std::vector<std::string>> frames;
  // The button is looked up through `card` on each use, because every opening replaces the card
  // and its buttons.
  auto button = [&](const CScriptFrame& f, const CVariableBinding& which) { return CValue(f.Of(card, which)); };
  auto open = [&](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_hh_preview, {CValue(6)});
    card = First(f, "obj_hh_preview");
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step >= 2) frames.push_back(world.draws);
    world.draws.clear();
    world.record = true;
    const CValue road = First(f, "obj_hs_road");
    if (step == 1) {
      // The values 77 and 300 come back in step 10 as the first arguments of
      // scr_create_road_temp_object, which shows that the figure left at the roadside takes its
      // sprite and place from the road.
      f.Of(road, hsv_hh_sprite) = CValue(77);
      f.Of(road, hsv_hh_x) = CValue(300);
      open(f);
      f.Of(card, hkv_desc) = CValue("A long description that runs past the card's width and wraps.");
    }
    // The click is written straight into the button, with no mouse involved. The card has to take
    // it back, which the "clicked=false/false" of the step checks.
    if (step == 2) f.Of(button(f, hsv_accept_button), hsv_clicked) = CValue(true);
    if (step == 5) open(f);
    if (step == 6) {
      f.Of(button(f, hsv_accept_button), hsv_clicked) = CValue(true);
      f.Of(button(f, hsv_decline_button), hsv_clicked) = CValue(true);
    }
    if (step == 9) open(f);
    if (step == 10) f.Of(button(f, hsv_decline_button), hsv_clicked) = CValue(true);
    if (step == 2 || step == 6 || step == 10) {
      // Each field gets a text that the card does not write. A field it forgot to set would then
      // read "unset" instead of passing on a value left from an earlier choice.
      for (const CVariableBinding* v :
           {&hsv_road_mode, &hsv_hh_exists, &hsv_starting_up, &hsv_start_up_t, &hsv_stopped}) {
        f.Of(road, *v) = CValue("unset");
      }
      world.calls.clear();
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    const CValue road = First(f, "obj_hs_road");
    std::string line = std::to_string(step) + ": card=" + std::to_string(Exists(f, "obj_hh_preview")) +
                       " buttons=" + Text(f, f.Call(fn_instance_number, {Object(f, "obj_hs_button")}));
    if (step == 1) {
      // The layout is read once. The buttons' depth of -100 puts them in front of the card at -99,
      // since lower depths are drawn on top.
      line += " " + Text(f, f.Of(card, hkv_w)) + "x" + Text(f, f.Of(card, hkv_h)) + " depth " +
              Text(f, f.Of(card, var_depth)) + " " + Text(f, f.Of(card, hkv_name));
      for (const std::string& c : ScreensWorld_Calls(world, "scr_create_button_text")) line += " " + c;
    }
    if (step == 2 || step == 6 || step == 10) {
      line += " road=" + Text(f, f.Of(road, hsv_road_mode)) + "/" + Text(f, f.Of(road, hsv_hh_exists)) + "/" +
              Text(f, f.Of(road, hsv_starting_up)) + "/" + Text(f, f.Of(road, hsv_start_up_t)) + "/" +
              Text(f, f.Of(road, hsv_stopped));
      for (const char* name : {"scr_hh_add", "scr_create_road_temp_object"}) {
        for (const std::string& c : ScreensWorld_Calls(world, name)) line += " " + c;
      }
      // The buttons can still be read here because the card keeps them through the step of the
      // choice. Two steps later both are gone.
      line += " clicked=" + Text(f, f.Of(button(f, hsv_accept_button), hsv_clicked)) + "/" +
              Text(f, f.Of(button(f, hsv_decline_button), hsv_clicked));
    }
    seen.push_back(line);
    return step >= 12;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  const std::vector<std::string> want = {
      "1: card=1 buttons=2 200x100 depth -99 girl rider scr_create_button_text(192, 104, -100, [PICK UP], 8) "
      "scr_create_button_text(288, 104, -100, [LEAVE], 8)",
      "2: card=1 buttons=2 road=driving/false/true/0/false scr_hh_add(6) clicked=false/false",
      "3: card=1 buttons=2",
      "4: card=0 buttons=0",
      "5: card=1 buttons=2",
      // Both at once: taken in, and no roadside figure left behind.
      "6: card=1 buttons=2 road=driving/false/true/0/false scr_hh_add(6) clicked=false/false",
      "7: card=1 buttons=2",
      "8: card=0 buttons=0",
      "9: card=1 buttons=2",
      "10: card=1 buttons=2 road=driving/false/true/0/false scr_create_road_temp_object(77, 300, 0) "
      "clicked=false/false",
      "11: card=1 buttons=2",
      "12: card=0 buttons=0",
  };
  EXPECT_EQ(seen, want);
  ASSERT_GE(frames.size(), 3u);
  // The card, its name, the trait line (prefix even when empty) in teal, the description wrapped at 150 with 8 px
  // lines.
  EXPECT_EQ(Lines(frames[0], "draw_set_colour 1000", 2), "draw_set_colour 1000;draw_rectangle 140 16 340 116 false;");
  // The text is placed at x 240, the middle of the card from 140 to 340. The buttons at 192 and
  // 288 lie 48 px to either side of it.
  EXPECT_TRUE(Has(frames[0], "draw_text 240 18 girl rider"));
  EXPECT_EQ(Lines(frames[0], "draw_set_colour 8421376", 2), "draw_set_colour 8421376;draw_text 240 34 Trait: ;");
  EXPECT_TRUE(
      Has(frames[0], "draw_text_ext 240 44 A long description that runs past the card's width and wraps. 8 150"));
  // Drawn in the step of the choice and the step after it.
  EXPECT_TRUE(Has(frames[1], "draw_rectangle 140 16 340 116 false"));
  // This is the picture of step 3, the last one before step 4 finds no card and no buttons.
  EXPECT_TRUE(Has(frames[2], "draw_rectangle 140 16 340 116 false"));
}

}  // namespace cards_test
