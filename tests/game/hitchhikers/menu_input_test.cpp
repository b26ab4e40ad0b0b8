// The hitchhiker menu's state and input in the screens world, step by step:
// perk tooltips and the skill focus, numerals and impressions, the kick
// question, the close button, short perk lists, the gamepad cursor with its
// marker and legend, and the reveal fade's length.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace menu_input_test {

using screens_world::Exists;
using screens_world::First;
using screens_world::Object;
using screens_world::Text;

// One numbered step of the run. `act` may be null, which makes the step a pure reading; `read`
// must be set. The list has to stay in rising order of `at`, because its last entry decides when
// the run ends. Steps without an entry, such as 25, simply pass.
struct Step {
  int at;
  std::function<void(const CScriptFrame&)> act;          // in the Begin Step
  std::function<std::string(const CScriptFrame&)> read;  // in the End Step
  const char* want;
};

TEST(HhMenuInputScenario, PointerNumeralsKickAndGamepad) {
  ScreensWorld world;
  world.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  world.answers["scr_skill_get_name"] = [](const CScriptFrame&) { return CValue("Map Reading"); };
  world.answers["scr_skill_get_desc"] = [](const CScriptFrame&) { return CValue("Finds the way."); };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(9); };
  world.answers["scr_passive_skill_get_name"] = [](const CScriptFrame&) { return CValue("Calm"); };
  world.answers["scr_passive_skill_get_desc"] = [](const CScriptFrame&) { return CValue("Keeps calm."); };
  // Holds the menu opened last. The helpers below read through it, so after a kick or a close they
  // may only be used again once another step has opened a menu.
  CValue menu;
  auto m = [&](const CScriptFrame& f, const CVariableBinding& v) { return Text(f, f.Of(menu, v)); };
  auto open = [&](const CScriptFrame& f, int hh, int slot, bool pickup) {
    menu = f.Call(qxl_Script_scr_open_hh_menu, {CValue(hh), CValue(slot), CValue(pickup)});
    f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus) = CValue("right");
  };
  auto mouse = [](const CScriptFrame&, double x, double y) {
    Global(var_MX) = CValue(x);
    Global(var_MY) = CValue(y);
  };
  // Fetched from the current menu at each use, since a kick removes the button together with its
  // menu and a later opening has its own.
  auto kick = [&](const CScriptFrame& f) { return CValue(f.Of(menu, hsv_kick_button)); };
  // Joins the matching calls, each closed by a semicolon, and gives an empty text when there were
  // none. The log is emptied before each act, so only calls since the latest act show up.
  auto calls = [&](const char* name) {
    std::string out;
    for (const std::string& c : ScreensWorld_Calls(world, name)) out += c + ";";
    return out;
  };
  // The three pointer results: the perk index, the numeral index (-1 for none) and the cursor
  // flag. Perks count down each column first, so perk 3 is column 1, row 1.
  auto point = [&](const CScriptFrame& f) {
    return "hovered=" + m(f, hsv_perk_hovered) + " number=" + m(f, hsv_top_number_hovered) +
           " cursor=" + Text(f, f.Of(First(f, "obj_hs_input"), var_mouse_ii));
  };
  // In the grid the marker is the cell's corner plus (8, 8) to plus (32, 42). For gp=2,1 the cell
  // starts at 339 + 2 * 44 = 427 and 92 + 54 = 146, which gives 435,154-459,188.
  auto marker = [&](const CScriptFrame& f) {
    return "gp=" + m(f, hsv_gp_x) + "," + m(f, hsv_gp_y) + " portrait=" + m(f, hsv_gp_in_portrait) +
           " kick=" + m(f, hsv_gp_kick_hovered) + " marker=" + m(f, hsv_marker_x1) + "," + m(f, hsv_marker_y1) + "-" +
           m(f, hsv_marker_x2) + "," + m(f, hsv_marker_y2);
  };
  const std::vector<Step> steps = {
      {1,
       [&](const CScriptFrame& f) {
         screens_world::Sit(f, 1, 6, 2, 100, 4);
         open(f, 6, 1, false);
         // One pixel inside the first cell. The click on this active skill must give the tooltip,
         // a sound and the skill focus.
         mouse(f, 340, 93);
         world.click = true;
       },
       [&](const CScriptFrame& f) {
         return point(f) + " level=" + m(f, hsv_level) + " bar=" + m(f, hsv_exp_w) + " " + calls("scr_tooltip_show") +
                calls("scr_sfx_play") + calls("scr_skill_focus");
       },
       "hovered=0 number=-1 cursor=1 level=2 bar=33 scr_tooltip_show(0, 0, Map Reading, Finds the way., skill_info, 5);"
       "scr_sfx_play(306, false);scr_skill_focus(5, 240, 0);"},
      {2,
       [&](const CScriptFrame& f) {
         // x 383 is the left edge of column 1 and y 196 lies 50 px below the top of row 1, so the
         // edge still counts as perk 3. A passive shows its tooltip, but the click starts no skill
         // focus and the cursor flag stays 0.
         mouse(f, 383, 196);
         world.click = true;
       },  // passive, on its corner
       [&](const CScriptFrame& f) { return point(f) + " " + calls("scr_tooltip_show") + calls("scr_skill_focus"); },
       "hovered=3 number=-1 cursor=0 scr_tooltip_show(0, 0, Calm, Keeps calm., perk, -1);"},
      {3, [&](const CScriptFrame& f) { mouse(f, 428, 93); }, [&](const CScriptFrame& f) { return point(f); },
       "hovered=-1 number=-1 cursor=0"},
      {4,
       [&](const CScriptFrame& f) {
         // Over numeral II, index 1. Level 2 has reached it, so the click switches the text to the
         // second impression.
         mouse(f, 403, 88);
         world.click = true;
       },
       [&](const CScriptFrame& f) { return point(f) + " " + m(f, hsv_impression_text); },
       "hovered=-1 number=1 cursor=1 girl impression 2"},
      {5,
       [&](const CScriptFrame& f) {
         // Numeral III is still reported as hovered, but level 2 has not reached it: the cursor
         // flag stays 0 and the click leaves the second impression in place.
         mouse(f, 447, 88);
         world.click = true;
       },
       [&](const CScriptFrame& f) { return point(f) + " " + m(f, hsv_impression_text); },
       "hovered=-1 number=2 cursor=0 girl impression 2"},
      {6,
       [&](const CScriptFrame& f) {
         // The pointer is where step 1 hovered perk 0. With a focus instance present the menu must
         // report no hover at all.
         f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_hs_focus")});
         mouse(f, 340, 93);
       },
       [&](const CScriptFrame& f) {
         f.Call(fn_instance_destroy, {Object(f, "obj_skill_focus")});
         return point(f);
       },
       "hovered=-1 number=-1 cursor=0"},
      {7, [&](const CScriptFrame& f) { f.Of(kick(f), hsv_clicked) = CValue(true); },
       [&](const CScriptFrame& f) {
         // The menu has to take the click back to false itself, or the question would be asked
         // again. The cut at 75 characters ends right after the question and leaves out the
         // remaining arguments.
         return m(f, hsv_prompt_mode) + " clicked=" + Text(f, f.Of(kick(f), hsv_clicked)) + " " +
                calls("scr_create_prompt").substr(0, 75);
       },
       "kick_hh clicked=false scr_create_prompt(Kick Hitchhiker, Do you really want to kick girl rider?, "},
      {8,
       [&](const CScriptFrame& f) {
         // The answer "no" arrives together with a click on numeral II and a click on the close
         // button. In that step the menu must only return to standby: the marker text "kept"
         // survives, the menu stays open and nobody is kicked.
         f.Of(First(f, "obj_hs_prompt"), hsv_choice) = CValue("no");
         f.Of(menu, hsv_impression_text) = CValue("kept");
         mouse(f, 403, 88);
         world.click = true;
         world.closeClicked = true;
       },
       [&](const CScriptFrame& f) {
         return m(f, hsv_prompt_mode) + " " + m(f, hsv_impression_text) +
                " menu=" + std::to_string(Exists(f, "obj_hh_menu")) + " " + calls("scr_hh_kick");
       },
       "standby kept menu=1 "},
      {9,
       [&](const CScriptFrame& f) {
         // Removes the answered prompt first, so that First() in step 10 finds the one this second
         // click creates and not the old one.
         f.Call(fn_instance_destroy, {Object(f, "obj_hs_prompt")});
         f.Of(kick(f), hsv_clicked) = CValue(true);
       },
       [&](const CScriptFrame& f) { return m(f, hsv_prompt_mode); }, "kick_hh"},
      {10, [&](const CScriptFrame& f) { f.Of(First(f, "obj_hs_prompt"), hsv_choice) = CValue("yes"); },
       [&](const CScriptFrame& f) {
         // The 1 in scr_hh_kick is the seat given to the opening in step 1. Answering "yes" must
         // also take away the menu, its kick button and the top close button's mode.
         return "menu=" + std::to_string(Exists(f, "obj_hh_menu")) +
                " kick button=" + std::to_string(Exists(f, "obj_hs_button")) + " " + calls("scr_hh_kick") +
                calls("scr_top_close_button_right_deactivate");
       },
       "menu=0 kick button=0 scr_hh_kick(1, undefined);scr_top_close_button_right_deactivate();"},
      {11,
       [&](const CScriptFrame& f) {
         // The seat view normally offers the kick; for this record the button must be inactive
         // even though the seat is taken.
         screens_world::Sit(f, 2, 2, 1);
         open(f, 2, 2, false);
       },
       [&](const CScriptFrame& f) { return "dog kick active=" + Text(f, f.Of(kick(f), hkv_active)); },
       "dog kick active=false"},
      {12, [&](const CScriptFrame&) { world.closeClicked = true; },
       [&](const CScriptFrame& f) { return "closed menu=" + std::to_string(Exists(f, "obj_hh_menu")); },
       "closed menu=0"},
      {13,
       [&](const CScriptFrame& f) {
         open(f, 0, -1, true);
         // Forces a click on a button that is inactive in the pick-up view, which must not bring
         // up the question.
         f.Of(kick(f), hsv_clicked) = CValue(true);
       },
       [&](const CScriptFrame& f) {
         return "pickup kick active=" + Text(f, f.Of(kick(f), hkv_active)) + " prompts=" + calls("scr_create_prompt") +
                " level=" + m(f, hsv_level) + " bar=" + m(f, hsv_exp_w);
       },
       "pickup kick active=false prompts= level=1 bar=0"},
      {14,
       [&](const CScriptFrame& f) {
         open(f, 6, -1, false);
         // Without a seat there is nobody to kick: the click is consumed, as the false flag shows,
         // but no question follows.
         f.Of(kick(f), hsv_clicked) = CValue(true);
       },
       [&](const CScriptFrame& f) {
         return "no seat: " + m(f, hkv_mode) + " clicked=" + Text(f, f.Of(kick(f), hsv_clicked)) +
                " prompts=" + calls("scr_create_prompt");
       },
       "no seat: normal clicked=false prompts="},
      {15,
       [&](const CScriptFrame& f) {
         screens_world::Sit(f, 0, 7, 3);
         open(f, 7, 0, false);
         mouse(f, 384, 93);
       },
       [&](const CScriptFrame& f) { return point(f); }, "hovered=-1 number=-1 cursor=0"},
      {16, [&](const CScriptFrame& f) { mouse(f, 403, 88); }, [&](const CScriptFrame& f) { return point(f); },
       "hovered=-1 number=-1 cursor=0"},
      {17, [&](const CScriptFrame& f) { mouse(f, 355, 84); }, [&](const CScriptFrame& f) { return point(f); },
       "hovered=-1 number=0 cursor=1"},
      {18,
       [&](const CScriptFrame& f) {
         // Switched on before the opening and left on to the end of the run, so every later step
         // is read in gamepad mode.
         world.gamepad = true;
         open(f, 0, -1, true);
       },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=0,0 portrait=false kick=false marker=347,100-371,134"},
      {19, [&](const CScriptFrame&) { world.pressed.insert("left"); },
       [&](const CScriptFrame& f) {
         // Left from column 0 leaves the grid but keeps gp at 0,0, so that right in step 20
         // returns to the same cell. Here it leads to the portrait; in the seat view of step 27
         // the same press leads to the kick button.
         const CValue input = First(f, "obj_hs_input");
         return marker(f) + " legend=" + Text(f, f.Of(input, var_draw_gp_legend)) + " " +
                Text(f, f.Of(input, hsv_gp_legend_string)) + " " + calls("scr_tooltip_show").substr(0, 34);
       },
       "gp=0,0 portrait=true kick=false marker=260,35-324,99 legend=true "
       "[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Pick up. scr_tooltip_show(0, 0, Hitchhiker,"},
      {20, [&](const CScriptFrame&) { world.pressed.insert("right"); },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=0,0 portrait=false kick=false marker=347,100-371,134"},
      {21, [&](const CScriptFrame&) { world.pressed.insert("right"); },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=1,0 portrait=false kick=false marker=391,100-415,134"},
      {22,
       [&](const CScriptFrame&) {
         // Right moves from column 1 to 2, while up on the top row changes nothing.
         world.pressed.insert("right");
         world.pressed.insert("up");
       },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=2,0 portrait=false kick=false marker=435,100-459,134"},
      {23,
       [&](const CScriptFrame&) {
         // Column 2 is the last, so right is held there and only down takes effect. Another down
         // in step 24 stays on row 1 in the same way.
         world.pressed.insert("right");
         world.pressed.insert("down");
       },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=2,1 portrait=false kick=false marker=435,154-459,188"},
      {24, [&](const CScriptFrame&) { world.pressed.insert("down"); },
       [&](const CScriptFrame& f) { return marker(f) + " " + point(f); },
       "gp=2,1 portrait=false kick=false marker=435,154-459,188 hovered=-1 number=-1 cursor=0"},
      {26, [&](const CScriptFrame& f) { open(f, 6, 1, false); }, [&](const CScriptFrame& f) { return marker(f); },
       "gp=0,0 portrait=false kick=false marker=347,100-371,134"},
      {27, [&](const CScriptFrame&) { world.pressed.insert("left"); },
       [&](const CScriptFrame& f) { return marker(f) + " hovered=" + Text(f, f.Of(kick(f), hsv_hovered)); },
       "gp=0,0 portrait=false kick=true marker=256,190-280,186 hovered=true"},
      {28, [&](const CScriptFrame&) { world.pressed.insert("right"); },
       [&](const CScriptFrame& f) { return marker(f); }, "gp=0,0 portrait=false kick=false marker=347,100-371,134"},
      {29, [&](const CScriptFrame&) { world.pressed.insert("left"); }, [&](const CScriptFrame& f) { return marker(f); },
       "gp=0,0 portrait=false kick=true marker=256,190-280,186"},
      {30, [&](const CScriptFrame&) { world.pressed.insert("accept"); },
       [&](const CScriptFrame& f) { return m(f, hsv_prompt_mode); }, "kick_hh"},
      {144, nullptr,
       [&](const CScriptFrame& f) {
         // The menu opened in step 26 has counted 144 - 26 + 1 = 119 steps, also while the kick
         // question was up. The alpha is 1 - 119/120, about 0.008, which the text rounds to 0.01.
         return m(f, hsv_perk_fade) + " " + m(f, hsv_perk_fade_t) + " " + m(f, hsv_perk_fade_alpha);
       },
       "true 119 0.01"},
      {145, nullptr,
       [&](const CScriptFrame& f) {
         // At 120 the fade ends: the flag drops and the alpha is exactly 0.
         return m(f, hsv_perk_fade) + " " + m(f, hsv_perk_fade_t) + " " + m(f, hsv_perk_fade_alpha);
       },
       "false 120 0"},
  };
  std::vector<std::string> got, want;
  world.begin = [&](const CScriptFrame& f, int step) {
    // Cleared before the act of each step, so a cursor value of 1 in a reading was set during that
    // same step and is not left over.
    if (Exists(f, "obj_hs_input")) f.Of(First(f, "obj_hs_input"), var_mouse_ii) = CValue(0);
    for (const Step& s : steps) {
      if (s.at == step && s.act) {
        world.calls.clear();
        s.act(f);
      }
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    // Reads in the End Step, after the menu has worked on what the act changed in the Begin Step.
    for (const Step& s : steps) {
      if (s.at == step) got.push_back(std::to_string(step) + ": " + s.read(f));
    }
    return step >= steps.back().at;
  };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  // Carries the same step prefix as the readings, so a mismatch in the compared lists names its
  // step.
  for (const Step& s : steps) want.push_back(std::to_string(s.at) + ": " + s.want);
  EXPECT_EQ(got, want);
}

}  // namespace menu_input_test
