// The inventory's own drawing and its upgrade view, on the recorded drawing
// calls of the real events: what each mode draws, the outside area's mask
// cells, the two markers and the right-click menu, the carried convict; the
// upgrade view's cursor over its columns, its hovers and tooltips, and what
// its slots draw (a fitted upgrade's picture or its item's). Other parts'
// scripts stand in; each test runs one world.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/RewardScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/inventory/screen_world.h"
#include "tests/support/golden_image.h"

namespace view_test {

using screen_world::Has;
using screen_world::Inv;
using screen_world::Make;
using screen_world::Put;
using screen_world::Record;
using screen_world::Starting;

// Each line here goes with the var_ name that the tests pass to f.Of, as upg_gp_x does with
// var_upg_gp_x in Cursor. Fields used below without a line here, such as var_mode, get their names
// from the included headers.
QXL_VAR(portrait_holding);
QXL_VAR(portrait_holding_x);
QXL_VAR(portrait_holding_y);
QXL_VAR(portrait_holding_sprite);
QXL_VAR(hh_id);
QXL_VAR(upg_slots);
QXL_VAR(upg_slot);
QXL_VAR(upg_slot_x);
QXL_VAR(upg_slot_y);
QXL_VAR(upg_id);
QXL_VAR(gp_status_mode);
QXL_VAR(slot_sprite);
QXL_VAR(slot_name);
QXL_VAR(upg_item_sprite);
QXL_VAR(upg_item);
QXL_VAR(upg_gp_x);
QXL_VAR(upg_gp_y);
QXL_VAR(car_x);
QXL_VAR(car_y);

const char kScenario[] = "tests/game/inventory/reward_world.scenario";

// What the stand-ins answer; every call is logged in the world.
struct Answers {
  bool gamepad = false;
  std::set<std::string> pressed;
};
Answers* g_answers = nullptr;

CValue Log(const CScriptFrame& f, const std::string& name) {
  std::string call = name + "(";
  // The separator goes before every argument but the first, so two arguments a and b are logged as
  // "name(a, b)", and a call without arguments as "name()".
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + screen_world::Text(f, f.Arg(i));
  if (g_screenWorld != nullptr) g_screenWorld->calls.push_back(call + ")");
  const Answers* a = g_answers;
  // Turning the first argument into text lets one comparison serve both kinds of key: a verb or
  // slot key is compared as it is, and the numeric id 7 as "7". A call without arguments compares
  // as the empty string.
  const std::string first = f.argc > 0 ? Game_TextOf(f.Call(fn_string, {f.Arg(0)})) : "";
  if (a == nullptr) return CValue();
  if (name == "input_player_using_gamepad") return CValue(a->gamepad);
  if (name == "input_check_pressed") return CValue(a->pressed.count(first) > 0);
  if (name == "scr_top_close_button_active") return CValue(false);
  if (name == "quill_color_get") return CValue(0xEEEEEE);
  // The carried-convict case below sets hh_id to 7 to get this answer; any other id counts as a
  // drifter, so changing the number here or there breaks that case.
  if (name == "scr_hh_get_dev_name") return CValue(first == "7" ? "convict" : "drifter");
  // Kinds: "engine" 0 (a 24 x 24 frame), "wheels" 1 (40 x 20), "cosmetic" 2; an unknown key gives 0.
  if (name == "scr_upgrade_slot_get_id") return CValue(first == "wheels" ? 1 : first == "cosmetic" ? 2 : 0);
  if (name == "scr_upgrade_get_title") return CValue("Chrome hubcaps");
  if (name == "scr_upgrade_get_desc") return CValue("They shine.");
  if (name == "scr_car_get_width") return CValue(101);
  if (name == "scr_car_get_height") return CValue(40);
  if (name == "scr_car_get_y_offset") return CValue(6);
  // Names without a branch above, such as scr_tooltip_show and scr_draw_car, end here: they only
  // leave their line in the log and return an empty value.
  return CValue();
}

// The one list of names to replace. It is expanded once to define the scripts and again wherever a
// world binds them, in RunWorld and in the GL test, so a name added here gets both. A name that
// must answer something also needs a branch in Log, else it returns an empty value.
#define VIEW_STAND_INS(X)                                                                                    \
  X(input_player_using_gamepad)                                                                              \
  X(input_check_pressed)                                                                                     \
  X(scr_top_close_button_active)                                                                             \
  X(quill_color_get) X(scr_hh_get_dev_name) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_ui_draw_divider) \
      X(scr_tooltip_show) X(scr_upgrade_slot_get_id) X(scr_upgrade_get_title) X(scr_upgrade_get_desc)        \
          X(scr_car_get_width) X(scr_car_get_height) X(scr_car_get_y_offset) X(scr_draw_car)                 \
              X(scr_draw_car_only_upgrades) X(scr_draw_threat_pattern) X(scr_dark_screen_left)
// For each name this makes a script that passes its own name, as text, to Log, and a binding
// through which VIEW_BIND reaches the global of that name.
#define VIEW_STAND_IN(name)                                     \
  QXL_SCRIPT(view_stand_in_##name) { f.Return(Log(f, #name)); } \
  inline CVariableBinding view_standin_##name{#name};
VIEW_STAND_INS(VIEW_STAND_IN)
#undef VIEW_STAND_IN

void RunWorld(ScreenWorld& w, Answers& answers, const std::function<void(const CScriptFrame&)>& body) {
  g_answers = &answers;
  // The lambda holds body and w by reference, so it may only be called while this function is
  // still running the scenario.
  w.run = [&](const CScriptFrame& f) {
#define VIEW_BIND(name) Global(view_standin_##name) = CValue::Method(&qxl_Script_view_stand_in_##name, nullptr);
    VIEW_STAND_INS(VIEW_BIND)
#undef VIEW_BIND
    w.calls.clear();
    // The log has just been emptied, so it holds nothing from the world's start-up or the binding,
    // only what the body causes.
    body(f);
  };
  ScenarioResult result;
  const std::string error = ScreenWorld_RunScenario(w, kScenario, &result);
  // Cleared before the assertion, because a failing ASSERT_EQ returns at once and would leave the
  // pointer aimed at the caller's local Answers.
  g_answers = nullptr;
  ASSERT_EQ(error, "");
}

// Calls an event function directly, with the instance as both self and other, so an event runs
// exactly when a test asks for it and can be recorded alone. The value must be the id of an
// instance that exists.
void Event(const CValue& instance, void (*event)(CInstance*, CInstance*)) {
  CInstance* i = Instance_Find(instance.Int());
  event(i, i);
}

// Counts by the start of the line, so the exact prefix matters: "draw_sprite spr_x" leaves out
// draw_sprite_ext lines, because a space follows the function's name, but it does take in longer
// sprite names that begin with spr_x.
size_t Count(const std::vector<std::string>& draws, const std::string& prefix) {
  return Starting(draws, prefix).size();
}

// Puts a list into one string, so that a single comparison covers the lines' text, number and
// order. An empty list gives "", which is how the tests state that no tooltip was shown.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "; ") + l;
  return out;
}

// The four corners of a marker, as "x,y" in drawing order.
std::string MarkerAt(const std::vector<std::string>& draws, const char* sprite) {
  std::string out;
  // The space after the sprite's name keeps out sprites whose names merely begin with it.
  for (const std::string& d : Starting(draws, std::string("draw_sprite ") + sprite + " ")) {
    // draw_sprite <sprite> <frame> <x> <y>
    std::vector<std::string> words;
    // Splits the line at its spaces. The last word has no space after it, so its end is set to the
    // line's length, and the next start then lies one past that and ends the loop: "a b" gives a
    // from 0 to 1, b from 2 to 3, and stops at 4.
    for (size_t at = 0, next; at <= d.size(); at = next + 1) {
      next = d.find(' ', at);
      if (next == std::string::npos) next = d.size();
      words.push_back(d.substr(at, next - at));
    }
    out += (out.empty() ? "" : " ") + words[3] + "," + words[4];
  }
  return out;
}

// One row of the table. `set` changes the freshly reset inventory inside the running world, while
// `check` runs after the world has ended and sees only the recorded draws and calls, not live
// instances.
struct Screen {
  const char* name;
  std::function<void(const CScriptFrame&, const CValue&)> set;
  std::function<void(const std::vector<std::string>&, const ScreenWorld&)> check;
};

TEST(InventoryDrawEnd, EachModeDrawsItsPartsWithTheirMarkersAndMask) {
  // Brings the inventory, the focus and the globals back to a common start before each case, since
  // all cases share one world. Marker corners, menu texts, mask cells and seat 4's place are not
  // restored; a case that needs them writes them itself or, like the car 1 case, inherits them.
  const auto reset = [](const CScriptFrame& f, const CValue& inv) {
    f.Of(inv, var_active) = CValue(true);
    f.Of(inv, var_mode) = CValue("normal");
    f.Of(inv, var_outside_grid_active) = CValue(false);
    f.Of(inv, var_outside_grid_available) = CValue(true);
    f.Of(inv, var_marker_active) = CValue(false);
    f.Of(inv, var_rc_menu_active) = CValue(false);
    f.Of(inv, var_rc_menu_from_gb) = CValue(false);
    f.Of(inv, var_gp_front_seat) = CValue(false);
    f.Of(inv, var_gp_seat_hovered) = CValue(-1);
    f.Of(inv, var_seat_dragging) = CValue(-1);
    f.Of(inv, var_gp_x) = CValue(2);
    f.Of(inv, var_gp_y) = CValue(3);
    f.Of(inv, var_inv_x) = CValue(28);
    f.Of(inv, var_inv_y) = CValue(41);
    f.Of(inv, var_bg_x) = CValue(0);
    f.Of(inv, var_bg_y) = CValue(19);
    f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("left");
    Global(var_CURRENT_CAR) = CValue(0);
    Global(var_DEBUG_COMMANDS) = CValue(false);
    g_answers->gamepad = false;
  };
  // Four different coordinates, so that each corner can be told apart: MarkerAt should give 10,20
  // 30,20 10,40 30,40.
  const auto marker = [](const CScriptFrame& f, const CValue& inv) {
    f.Of(inv, var_marker_active) = CValue(true);
    f.Of(inv, var_marker_x1) = CValue(10);
    f.Of(inv, var_marker_y1) = CValue(20);
    f.Of(inv, var_marker_x2) = CValue(30);
    f.Of(inv, var_marker_y2) = CValue(40);
  };
  // Builds a three-option menu with option 1 hovered and option 2 disabled. The number of options
  // stays 3 even for the glovebox, so the single row expected there has to come from the from_gb
  // flag.
  const auto menu = [](const CScriptFrame& f, const CValue& inv, bool fromGlovebox) {
    f.Of(inv, var_rc_menu_active) = CValue(true);
    f.Of(inv, var_rc_menu_from_gb) = CValue(fromGlovebox);
    f.Of(inv, var_rc_menu_options) = CValue(3);
    f.Of(inv, var_rc_menu_x) = CValue(100);
    f.Of(inv, var_rc_menu_y) = CValue(50);
    f.Of(inv, var_rc_menu_text_x) = CValue(4);
    f.Of(inv, var_rc_menu_text_y) = CValue(2);
    f.Of(inv, var_rc_menu_option_hovered) = CValue(1);
    const char* names[] = {"Use", "Rotate", "Discard"};
    for (int32_t i = 0; i < 3; ++i) {
      f.Of(inv, var_rc_menu_option_name)[i] = CValue(names[i]);
      f.Of(inv, var_rc_menu_option_active)[i] = CValue(i != 2);
    }
    // Install and Read are both set to replace "Use". The expected first label is "Read", so the
    // case also fixes which of the two wins when both apply.
    f.Of(inv, var_rc_menu_install_instead_of_use) = CValue(true);
    f.Of(inv, var_rc_menu_install_text) = CValue("Install");
    f.Of(inv, var_rc_menu_read_instead_of_use) = CValue(true);
    f.Of(inv, var_rc_menu_read_text) = CValue("Read");
    f.Of(inv, var_rc_menu_play_music) = CValue(false);
    f.Of(inv, var_rc_menu_refill_instead_of_rotate) = CValue(true);
    f.Of(inv, var_rc_menu_refill_text) = CValue("Refill");
  };
  // Clears all 15 x 13 cells and then marks three. Two are taken and one is hovered but empty, so
  // either condition alone has to produce a mask cell.
  const auto mask = [](const CScriptFrame& f, const CValue& inv) {
    f.Of(inv, var_outside_grid_active) = CValue(true);
    for (int32_t i = 0; i < 15; ++i) {
      for (int32_t j = 0; j < 13; ++j) {
        f.Of(inv, var_outside_grid_empty)[i][j] = CValue(true);
        f.Of(inv, var_outside_grid_hover)[i][j] = CValue(false);
      }
    }
    f.Of(inv, var_outside_grid_empty)[0][0] = CValue(false);  // taken
    f.Of(inv, var_outside_grid_hover)[1][0] = CValue(true);   // hovered
    f.Of(inv, var_outside_grid_empty)[3][2] = CValue(false);  // taken
  };
  const std::vector<Screen> screens = {
      {"shut: nothing, not even the bracket",
       [](const CScriptFrame& f, const CValue& inv) { f.Of(inv, var_active) = CValue(false); },
       [](const std::vector<std::string>& d, const ScreenWorld& w) {
         // A shut inventory must be left before scr_draw_gui_begin is called, so the call log is
         // checked as well as the draws.
         EXPECT_TRUE(d.empty());
         EXPECT_TRUE(ScreenWorld_Calls(w, "scr_draw_gui_begin").empty());
       }},
      {"normal: panel, trunk item, divider, glovebox; no outside area", [](const CScriptFrame&, const CValue&) {},
       [](const std::vector<std::string>& d, const ScreenWorld& w) {
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_outside_mask_cell"), 0u);
         EXPECT_EQ(Count(d, "surface_set_target"), 0u);
         EXPECT_EQ(Count(d, "draw_surface"), 0u);
         EXPECT_TRUE(Has(d, "draw_set_colour 1448724"));
         EXPECT_TRUE(Has(d, "draw_sprite spr_car_bg_test 0 0 19"));
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_glovebox_cell"), 4u);
         EXPECT_GE(Count(d, "draw_sprite_ext spr_item_default"), 1u);
         EXPECT_EQ(ScreenWorld_Calls(w, "scr_ui_draw_divider").size(), 1u);
         EXPECT_EQ(ScreenWorld_Calls(w, "scr_draw_gui_end").size(), 1u);
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_marker"), 0u);
       }},
      {"outside area: a mask cell only where taken or hovered, then the finished surface", mask,
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         // Cells are 16 px and are placed from the surface's own corner, not the screen's: [0][0]
         // gives 0 0, [1][0] gives 16 0 and [3][2] gives 48 32. The first index is the column.
         EXPECT_EQ(Joined(Starting(d, "draw_sprite spr_inv_outside_mask_cell")),
                   "draw_sprite spr_inv_outside_mask_cell 0 0 0; draw_sprite spr_inv_outside_mask_cell 0 16 0; "
                   "draw_sprite spr_inv_outside_mask_cell 0 48 32");
         EXPECT_TRUE(Has(d, "gpu_set_blendmode_ext 2 6"));
         EXPECT_TRUE(Has(d, "draw_sprite spr_inv_outside 0 0 0"));
         // The space at the end keeps shader_set_uniform_f lines out of this count.
         EXPECT_EQ(Count(d, "shader_set "), 1u);
         EXPECT_EQ(Count(d, "surface_set_target"), 3u);
         // As many resets as sets: a target left set would send all later drawing into that
         // surface instead of the screen.
         EXPECT_EQ(Count(d, "surface_reset_target"), 3u);
         EXPECT_EQ(Count(d, "draw_surface"), 2u);  // the picture through the mask, then the result at (240, 0)
         // Compares only the last six characters, the position " 240 0", because the earlier part
         // of the line depends on which surface was drawn.
         EXPECT_EQ(Starting(d, "draw_surface").back().substr(Starting(d, "draw_surface").back().size() - 6), " 240 0");
       }},
      {"outside area unavailable: no mask",
       [&](const CScriptFrame& f, const CValue& inv) {
         // The area is active and has the same three marked cells as before, so the availability
         // flag alone must suppress the drawing.
         mask(f, inv);
         f.Of(inv, var_outside_grid_available) = CValue(false);
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_outside_mask_cell"), 0u);
         EXPECT_EQ(Count(d, "draw_surface"), 0u);
       }},
      {"another mode: outside area, divider and glovebox only",
       [&](const CScriptFrame& f, const CValue& inv) {
         mask(f, inv);
         // The hover marker is switched on here so that its absence in the check means the mode
         // hid it, not that there was none to draw.
         marker(f, inv);
         f.Of(inv, var_mode) = CValue("garage");
       },
       [](const std::vector<std::string>& d, const ScreenWorld& w) {
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_outside_mask_cell"), 3u);
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_glovebox_cell"), 4u);
         EXPECT_EQ(ScreenWorld_Calls(w, "scr_ui_draw_divider").size(), 1u);
         EXPECT_FALSE(Has(d, "draw_sprite spr_car_bg_test 0 0 19"));
         EXPECT_EQ(Count(d, "draw_sprite_ext spr_item_default"), 0u);
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_marker"), 0u);
       }},
      {"upgrades: the hover marker shows",
       [&](const CScriptFrame& f, const CValue& inv) {
         marker(f, inv);
         f.Of(inv, var_mode) = CValue("upgrades");
         // Both the hover marker and a gamepad are on. If the gamepad's marker were drawn too,
         // four more corners would appear in the string compared below.
         g_answers->gamepad = true;
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), "10,20 30,20 10,40 30,40");
         EXPECT_FALSE(Has(d, "draw_sprite spr_car_bg_test 0 0 19"));
       }},
      {"upgrades: never the gamepad marker",
       [](const CScriptFrame& f, const CValue& inv) {
         f.Of(inv, var_mode) = CValue("upgrades");
         g_answers->gamepad = true;
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) { EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), ""); }},
      {"normal with a gamepad: the marker on the trunk cursor's cell centre",
       [](const CScriptFrame&, const CValue&) { g_answers->gamepad = true; },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         // inv (28, 41) + cell (2, 3) x 16 + 8.
         EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), "68,97 68,97 68,97 68,97");
       }},
      {"car 0's front seat: the marker covers seat 4",
       [](const CScriptFrame& f, const CValue& inv) {
         g_answers->gamepad = true;
         f.Of(inv, var_gp_front_seat) = CValue(true);
         f.Of(inv, var_seat_x)[4] = CValue(5);
         f.Of(inv, var_seat_y)[4] = CValue(1);
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         // x1 = 28 + 80 + 8, x2 = x1 + 4 x 16 - 16; y1 = 41 + 16 + 8, y2 = y1 + 3 x 16 - 16.
         EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), "116,65 164,65 116,97 164,97");
       }},
      {"car 1 skips the front-seat rule",
       [](const CScriptFrame& f, const CValue& inv) {
         g_answers->gamepad = true;
         Global(var_CURRENT_CAR) = CValue(1);
         // Seat 4 still has the place (5, 1) that the case before gave it. If the front-seat rule
         // were applied to car 1, the corners would start at 116,65 instead of the trunk cell's
         // 68,97, so this case relies on following that one.
         f.Of(inv, var_gp_front_seat) = CValue(true);
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), "68,97 68,97 68,97 68,97");
       }},
      {"an open menu hides both markers and shows its options with their labels",
       [&](const CScriptFrame& f, const CValue& inv) {
         // A hover marker and a gamepad are both present, so an empty marker string shows that the
         // open menu hides the two of them.
         marker(f, inv);
         menu(f, inv, false);
         g_answers->gamepad = true;
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_EQ(MarkerAt(d, "spr_inv_marker"), "");
         // Rows are 12 px apart from the menu's y: 50, 62, 74. The hovered row, index 1, uses
         // frame 1 and the others frame 0.
         EXPECT_EQ(Joined(Starting(d, "draw_sprite spr_inv_rc_option")),
                   "draw_sprite spr_inv_rc_option 0 100 50; draw_sprite spr_inv_rc_option 1 100 62; "
                   "draw_sprite spr_inv_rc_option 0 100 74");
         // Each label sits at its row's corner plus the text offset (4, 2), so the first is at 100
         // + 4 and 50 + 2. "Use" and "Rotate" have been replaced by "Read" and "Refill", and
         // "Discard" keeps its own name.
         EXPECT_EQ(Joined(Starting(d, "draw_text")),
                   "draw_text 104 52 Read; draw_text 104 64 Refill; draw_text 104 76 Discard");
         EXPECT_TRUE(Has(d, "draw_set_colour 8421504"));  // the disabled option in grey
       }},
      {"a glovebox menu shows one option", [&](const CScriptFrame& f, const CValue& inv) { menu(f, inv, true); },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_EQ(Count(d, "draw_sprite spr_inv_rc_option"), 1u);
         EXPECT_EQ(Joined(Starting(d, "draw_text")), "draw_text 104 52 Read");
       }},
      {"a carried convict: the overlay twice, 96 px apart, in any mode",
       [](const CScriptFrame& f, const CValue& inv) {
         f.Of(inv, var_mode) = CValue("garage");
         const CValue hh = Make(f, "obj_hh_menu");
         f.Of(hh, var_mode) = CValue("pickup");
         f.Of(hh, var_portrait_holding) = CValue(true);
         f.Of(hh, var_portrait_holding_x) = CValue(150);
         f.Of(hh, var_portrait_holding_y) = CValue(120);
         f.Of(hh, var_portrait_holding_sprite) = f.Call(fn_asset_get_index, {"spr_test_portrait"});
         f.Of(hh, var_hh_id) = CValue(7);
       },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_TRUE(Has(d, "draw_sprite spr_test_portrait 0 150 120"));
         // The portrait is at y 120 and the overlays lie 48 px above and below it: 120 - 48 = 72
         // and 120 + 48 = 168.
         EXPECT_EQ(Joined(Starting(d, "draw_sprite spr_inv_convict_overlay")),
                   "draw_sprite spr_inv_convict_overlay 0 150 72; draw_sprite spr_inv_convict_overlay 0 150 168");
       }},
      {"debug line names the mode",
       [](const CScriptFrame&, const CValue&) { Global(var_DEBUG_COMMANDS) = CValue(true); },
       [](const std::vector<std::string>& d, const ScreenWorld&) {
         EXPECT_TRUE(Has(d, "draw_text 1 50 mode: normal"));
         EXPECT_TRUE(Has(d, "draw_set_colour 255"));
       }},
  };
  ScreenWorld w;
  Answers answers;
  // One entry per case, filled inside the world and checked after it, in the order of the table.
  std::vector<std::vector<std::string>> draws;
  std::vector<std::vector<std::string>> calls;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    screen_world::ClearHeld(f);
    Put(f, inv, "pebble", 1, 1);
    f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
    for (const Screen& s : screens) {
      reset(f, inv);
      s.set(f, inv);
      // Emptied after `set`, which may call scripts of its own, so that the log copied below
      // belongs to the draw event alone.
      w.calls.clear();
      draws.push_back(Record(f, [&] { Event(inv, &qxl_Object_obj_inventory_Draw_73); }));
      calls.push_back(w.calls);
      // The convict case makes this instance and `reset` does not know of it. Left alive, its
      // portrait would be drawn in every later case.
      if (Game_InstanceExists(f, "obj_hh_menu")) f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_hh_menu")});
    }
    f.Of(inv, var_active) = CValue(false);
  });
  // A failed assertion in RunWorld returns from that helper only, and this test goes on. The size
  // check stops it before the loop would index recordings that were never made.
  ASSERT_EQ(draws.size(), screens.size());
  for (size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE(screens[i].name);
    // This world is never run; it only carries the case's calls, so that ScreenWorld_Calls can
    // search them as it would in a live one.
    ScreenWorld view;
    view.calls = calls[i];
    screens[i].check(draws[i], view);
  }
}

// Twelve slots in a row at y 100, 30 px apart: "wheels" at 5 (40 x 20, an
// upgrade fitted), "cosmetic" at 8, an unknown key at 9, "engine" elsewhere
// (24 x 24 frames).
void Slots(const CScriptFrame& f) {
  const CValue stats = Make(f, "obj_screen_stats");
  const CValue list = Make(f, "obj_upgrade_list");
  f.Of(stats, var_upg_slots) = CValue(12);
  f.Of(stats, var_gp_status_mode) = CValue(false);
  for (int32_t i = 0; i < 12; ++i) {
    f.Of(stats, var_upg_slot)[i] = CValue(i == 5 ? "wheels" : i == 8 ? "cosmetic" : i == 9 ? "spoiler" : "engine");
    f.Of(stats, var_upg_slot_x)[i] = CValue(i * 30);
    f.Of(stats, var_upg_slot_y)[i] = CValue(100);
    // Slot 5 holds upgrade 3, and -1 marks an empty slot. The tests then use index 3 of the
    // upgrade list for that upgrade's picture and item.
    f.Of(stats, var_upg_id)[i] = CValue(i == 5 ? 3 : -1);
  }
  const char* names[] = {"Engine", "Wheels", "Cosmetic"};
  const char* frames[] = {"spr_upg_slot_frame", "spr_upg_slot_wide", "spr_upg_slot_frame"};
  // The index is the slot kind that scr_upgrade_slot_get_id answers in Log, so the order here must
  // match it: engine 0, wheels 1, cosmetic 2. The key "spoiler" is unknown there and falls to kind
  // 0.
  for (int32_t k = 0; k < 3; ++k) {
    f.Of(list, var_slot_name)[k] = CValue(names[k]);
    f.Of(list, var_slot_sprite)[k] = f.Call(fn_asset_get_index, {frames[k]});
  }
  f.Of(list, var_upg_item_sprite)[3] = f.Call(fn_asset_get_index, {"spr_upg_picture"});
}

std::string Cursor(const CScriptFrame& f, const CValue& view) {
  return screen_world::Text(f, f.Of(view, var_upg_gp_x).Get()) + "," +
         screen_world::Text(f, f.Of(view, var_upg_gp_y).Get());
}

TEST(UpgradeView, CursorMovesOverItsColumnsAndClamps) {
  struct Case {
    int32_t car, x, y;
    std::set<std::string> pressed;
    const char* expected;
  };
  // Each row is a car, a starting cursor, the verbs pressed in one step and the cursor expected
  // after it. Opposite verbs in the same step are both applied in turn, so left and right cancel
  // out from column 2, while from column 0 only the right move has an effect.
  const std::vector<Case> cases = {
      {0, 0, 0, {"left"}, "0,0"},          {0, 0, 0, {"up"}, "0,0"},
      {0, 3, 0, {"right"}, "3,0"},         {0, 0, 4, {"right"}, "1,1"},  // the last cosmetic row to the back slot
      {0, 2, 0, {"left", "right"}, "2,0"}, {0, 0, 0, {"left", "right"}, "1,0"},  // the left move clamps at 0 first
      {0, 3, 1, {"down"}, "3,1"},                                                // two rows on the other cars
      {2, 3, 1, {"down"}, "3,2"},                                                // three on car 2
      {2, 3, 0, {"down"}, "3,1"},                                                // its middle row: slot 11
      {0, 1, 0, {"down", "up"}, "1,0"},
  };
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> got;
  std::string car2Middle, statusBar, rightFocus;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    Slots(f);
    answers.gamepad = true;
    const CValue input = Game_ObjectIndex(f, "obj_input_controller");
    f.Of(input, var_gamepad_screen_focus) = CValue("left");
    for (const Case& c : cases) {
      Global(var_CURRENT_CAR) = CValue(c.car);
      // A new view for every case, so that nothing but the cursor written below carries into its
      // step.
      const CValue view = Make(f, "obj_inventory_upgrade_screen");
      f.Of(view, var_upg_gp_x) = CValue(c.x);
      f.Of(view, var_upg_gp_y) = CValue(c.y);
      answers.pressed = c.pressed;
      Event(view, &qxl_Object_obj_inventory_upgrade_screen_Step_0);
      got.push_back(Cursor(f, view));
      // Only one case fits, the one starting at (3, 0) on car 2, whose "down" leads to the middle
      // row.
      if (c.car == 2 && c.y == 0) {
        // Car 2's middle engine row is slot 11 (x 330): the marker sits inside its frame.
        car2Middle = screen_world::Text(f, f.Of(view, var_marker_x1).Get()) + " " +
                     screen_world::Text(f, f.Of(view, var_marker_x2).Get());
      }
      f.Call(fn_instance_destroy, {view});
    }
    Global(var_CURRENT_CAR) = CValue(0);
    // "right" would take a new view's cursor from 0,0 to 1,0, as the table shows, so an unchanged
    // 0,0 means that the move was blocked.
    answers.pressed = {"right"};
    // The status bar holds the gamepad: no move, no marker.
    f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode) = CValue(true);
    CValue view = Make(f, "obj_inventory_upgrade_screen");
    Event(view, &qxl_Object_obj_inventory_upgrade_screen_Step_0);
    statusBar = Cursor(f, view) + " " + screen_world::Text(f, f.Of(view, var_marker_active).Get());
    f.Call(fn_instance_destroy, {view});
    // The status bar is released first, so that the next check depends on the screen focus alone.
    f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_gp_status_mode) = CValue(false);
    // Focus on the right half: no move, but the cursor's slot is still marked.
    f.Of(input, var_gamepad_screen_focus) = CValue("right");
    view = Make(f, "obj_inventory_upgrade_screen");
    Event(view, &qxl_Object_obj_inventory_upgrade_screen_Step_0);
    rightFocus = Cursor(f, view) + " " + screen_world::Text(f, f.Of(view, var_marker_active).Get());
    f.Call(fn_instance_destroy, {view});
  });
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
  // Slot 11 is at 11 x 30 = 330 and its frame is 24 wide. The marker is inset by 8 on each side:
  // 330 + 8 = 338 and 330 + 24 - 8 = 346.
  EXPECT_EQ(car2Middle, "338 346");
  EXPECT_EQ(statusBar, "0,0 false");
  EXPECT_EQ(rightFocus, "0,0 true");
}

TEST(UpgradeView, HoversShowTooltipsAndSlotsDrawTheirFrames) {
  ScreenWorld w;
  Answers answers;
  std::string edge, both, carrying, carryingMarker, cosmetic, unknown, made;
  std::vector<std::string> draws, padDraws, rightDraws;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    Slots(f);
    Global(var_CURRENT_CAR) = CValue(0);
    const CValue input = Game_ObjectIndex(f, "obj_input_controller");
    f.Of(input, var_gamepad_screen_focus) = CValue("left");
    const CValue inv = Inv(f);
    f.Of(inv, var_holding_item) = CValue(-1);
    const CValue view = Make(f, "obj_inventory_upgrade_screen");
    // Read before the first step, so these are the values the view has from its creation.
    made =
        screen_world::Text(f, f.Of(view, var_car_x).Get()) + " " + screen_world::Text(f, f.Of(view, var_car_y).Get());
    const auto tooltips = [&](double mx, double my) {
      Global(var_MX) = CValue(mx);
      Global(var_MY) = CValue(my);
      w.calls.clear();
      Event(view, &qxl_Object_obj_inventory_upgrade_screen_Step_0);
      return Joined(ScreenWorld_Calls(w, "scr_tooltip_show"));
    };
    // Slot 0 starts at (0, 100) and its frame is 24 x 24, so (24, 124) is the far corner itself; a
    // tooltip here shows that the hover test includes that edge.
    edge = tooltips(24, 124);       // slot 0's x2, y2
    cosmetic = tooltips(264, 124);  // slot 8 measured by its kind's 24 x 24 frame
    unknown = tooltips(290, 101);   // slot 9's unknown key is measured as the first kind
    answers.gamepad = true;         // the cursor on slot 6, the mouse on the fitted slot 5
    // The wide slot 5 covers x 150 to 190 and slot 6 starts at 180, so a mouse at 160 touches slot
    // 5 only. The second tooltip therefore comes from the gamepad cursor, and the order of the two
    // follows the slot order.
    both = tooltips(160, 110);
    // Item index 0 already counts as holding, since only -1 means nothing. Carrying must silence
    // both tooltips while the cursor's marker stays on slot 6.
    f.Of(inv, var_holding_item) = CValue(0);
    carrying = tooltips(160, 110);
    carryingMarker = screen_world::Text(f, f.Of(view, var_marker_active).Get()) + " " +
                     screen_world::Text(f, f.Of(view, var_marker_x1).Get());
    f.Of(inv, var_holding_item) = CValue(-1);
    answers.gamepad = false;
    // Called for its step only: (-1, -1) is outside all the slots, so the hover left by the
    // earlier calls is gone before the drawing is recorded.
    tooltips(-1, -1);
    draws = Record(f, [&] { Event(view, &qxl_Object_obj_inventory_upgrade_screen_Draw_73); });
    answers.gamepad = true;
    tooltips(-1, -1);
    padDraws = Record(f, [&] { Event(view, &qxl_Object_obj_inventory_upgrade_screen_Draw_73); });
    f.Of(input, var_gamepad_screen_focus) = CValue("right");
    tooltips(-1, -1);
    rightDraws = Record(f, [&] { Event(view, &qxl_Object_obj_inventory_upgrade_screen_Draw_73); });
    f.Call(fn_instance_destroy, {view});
  });
  EXPECT_EQ(made, "81 132");
  EXPECT_EQ(edge, "scr_tooltip_show(0, 0, Engine, Nothing fitted here yet, upg, 0, false, false, false)");
  EXPECT_EQ(cosmetic, "scr_tooltip_show(0, 0, Cosmetic, Nothing fitted here yet, upg, 0, false, false, false)");
  EXPECT_EQ(unknown, "scr_tooltip_show(0, 0, Engine, Nothing fitted here yet, upg, 0, false, false, false)");
  EXPECT_EQ(both,
            "scr_tooltip_show(0, 0, Chrome hubcaps, They shine., upg, 0, false, false, false); "
            "scr_tooltip_show(0, 0, Engine, Nothing fitted here yet, upg, 0, false, false, false)");
  EXPECT_EQ(carrying, "");
  EXPECT_EQ(carryingMarker, "true 188");  // slot 6 at x 180, inset by 8
  // Slot frames (frame 1, tinted), the fitted picture inset 3 px, the cosmetic frame, the hint.
  EXPECT_TRUE(Has(draws, "draw_sprite_ext spr_upg_slot_frame 1 0 100 1 1 0 11709856 1"));
  EXPECT_TRUE(Has(draws, "draw_sprite_ext spr_upg_slot_wide 1 150 100 1 1 0 11709856 1"));
  // The fitted picture is drawn in plain white, 16777215, which leaves its colours as they are,
  // while the slot frames get a tint.
  EXPECT_TRUE(Has(draws, "draw_sprite_ext spr_upg_picture 0 153 103 1 1 0 16777215 1"));
  EXPECT_TRUE(Has(draws, "draw_sprite_ext spr_upg_view_cosmetic_frame 1 240 100 1 1 0 11709856 1"));
  EXPECT_EQ(Count(draws, "draw_sprite_ext spr_upg_picture"), 1u);
  EXPECT_TRUE(Has(draws, "draw_text 120 30 Visit a garage to install car-upgrades"));
  EXPECT_TRUE(Has(draws, "draw_rectangle 0 0 240 270 0"));
  EXPECT_TRUE(Has(draws, "draw_sprite spr_upg_view_bg 0 0 0"));
  EXPECT_EQ(Count(draws, "draw_surface"), 3u);  // the car and its upgrades through the shader, then the result
  EXPECT_EQ(Count(draws, "shader_set_uniform_f"), 2u);
  EXPECT_EQ(MarkerAt(draws, "spr_inv_marker"), "");
  // Slot 6 is at (180, 100) with a 24 x 24 frame, so an inset of 8 gives x 188 and 196, y 108 and
  // 116.
  EXPECT_EQ(MarkerAt(padDraws, "spr_inv_marker"), "188,108 196,108 188,116 196,116");
  // The cursor test shows that a step with the focus on the right still sets marker_active, so it
  // is the draw event that must leave the marker out here.
  EXPECT_EQ(MarkerAt(rightDraws, "spr_inv_marker"), "");
}

// A fitted upgrade without a picture of its own (no upgrade of the table
// names one) shows its item's, the slot kind's default; with neither it
// shows none and the view goes on drawing.
TEST(UpgradeView, AFittedUpgradeWithoutItsOwnPictureShowsItsItemsOrNone) {
  struct Case {
    const char* own;    // the upgrade's picture, null: none
    int32_t item;       // its item, -1: none
    const char* held;   // that item's picture, null: none
    const char* drawn;  // the picture drawn in the fitted slot, null: none
  };
  // The rows go down the order of choice: with both pictures present the upgrade's own wins,
  // without it the item's is used, and the last two find nothing, first because the item has no
  // picture and then because there is no item.
  const Case cases[] = {
      {"spr_upg_picture", 7, "spr_item_default", "spr_upg_picture"},
      {nullptr, 7, "spr_item_default", "spr_item_default"},
      {nullptr, 7, nullptr, nullptr},
      {nullptr, -1, nullptr, nullptr},
  };
  ScreenWorld w;
  Answers answers;
  std::vector<std::vector<std::string>> draws;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    Slots(f);
    Global(var_CURRENT_CAR) = CValue(0);
    const CValue list = Game_ObjectIndex(f, "obj_upgrade_list");
    const CValue items = Game_ObjectIndex(f, "obj_item_list");
    // A null name becomes -1, the value for no sprite, rather than being looked up.
    const auto sprite = [&](const char* name) { return name ? f.Call(fn_asset_get_index, {name}) : CValue(-1); };
    // One view serves all the cases and no step is run between them, so the draw event has to read
    // the upgrade and item tables anew each time it runs.
    const CValue view = Make(f, "obj_inventory_upgrade_screen");
    for (const Case& c : cases) {
      f.Of(list, var_upg_item_sprite)[3] = sprite(c.own);
      f.Of(list, var_upg_item)[3] = CValue(c.item);
      f.Of(items, var_item_sprite)[7] = sprite(c.held);
      draws.push_back(Record(f, [&] { Event(view, &qxl_Object_obj_inventory_upgrade_screen_Draw_73); }));
    }
    f.Call(fn_instance_destroy, {view});
  });
  ASSERT_EQ(draws.size(), std::size(cases));
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    // The fitted wheels slot at (150, 100), its picture inset 3 px.
    for (const char* picture : {"spr_upg_picture", "spr_item_default"}) {
      // Both pictures are checked in every case: the expected one must be drawn and the other must
      // not. The null test comes first because std::strcmp may not be given a null pointer.
      const bool drawn = cases[i].drawn != nullptr && std::strcmp(cases[i].drawn, picture) == 0;
      EXPECT_EQ(Has(draws[i], std::string("draw_sprite_ext ") + picture + " 0 153 103 1 1 0 16777215 1"), drawn);
    }
    EXPECT_TRUE(Has(draws[i], "draw_text 120 30 Visit a garage to install car-upgrades"));
  }
}

// The GL world's shading object: the screen halves' alpha without the world's own drawing.
QXL_EVENT(obj_view_drawer, Create, 0) { f.Self(var_screen_alpha_dark) = CValue(0.5); }
QXL_EVENT(obj_view_drawer, Step, 0) {}
QXL_EVENT(obj_view_drawer, Step, 1) {}
QXL_EVENT(obj_view_drawer, Draw, 64) {}
QXL_EVENT(obj_view_drawer, Draw, 72) {}
QXL_EVENT(obj_view_drawer, CleanUp, 0) {}

// Finds the entry by plain text search, so it relies on the exact form "490,10": "...", with one
// space after the colon. It returns the nine characters of the value, one leading sign and four
// pairs of hex digits, or "(none)" when the point was not sampled.
std::string Pixel(const std::string& json, const std::string& at) {
  const std::string key = "\"" + at + "\": \"";
  const size_t p = json.find(key);
  return p == std::string::npos ? "(none)" : json.substr(p + key.size(), 9);
}

// On the GL device: the outside picture comes through the mask on the taken
// and the hovered cell only (the golden image holds the whole screen).
TEST(InventoryDrawEndGl, OutsidePictureShowsOnlyOnTakenAndHoveredCells) {
  ScreenWorld w;
  Answers answers;
  g_answers = &answers;
  // Only sets up state and calls no event itself. The picture comes from the scenario's own
  // frames, and its pixels are read from the result afterwards.
  w.run = [](const CScriptFrame& f) {
#define VIEW_BIND(name) Global(view_standin_##name) = CValue::Method(&qxl_Script_view_stand_in_##name, nullptr);
    VIEW_STAND_INS(VIEW_BIND)
#undef VIEW_BIND
    const CValue inv = Inv(f);
    f.Of(inv, var_active) = CValue(true);
    f.Of(inv, var_mode) = CValue("garage");  // no car panel: the outside area alone
    f.Of(inv, var_outside_grid_active) = CValue(true);
    f.Of(inv, var_outside_grid_available) = CValue(true);
    for (int32_t i = 0; i < 15; ++i) {
      for (int32_t j = 0; j < 13; ++j) {
        f.Of(inv, var_outside_grid_empty)[i][j] = CValue(true);
        f.Of(inv, var_outside_grid_hover)[i][j] = CValue(false);
      }
    }
    f.Of(inv, var_outside_grid_empty)[0][0] = CValue(false);
    f.Of(inv, var_outside_grid_hover)[2][1] = CValue(true);
  };
  w.draw = [](const CScriptFrame&) {};
  ScenarioResult r;
  const std::string error = ScreenWorld_RunScenario(w, "tests/game/inventory/view_gl.scenario", &r);
  g_answers = nullptr;
  ASSERT_EQ(error, "");
  // The sample points fit cells of 32 screen pixels with the area starting at x 480: 490,10 is in
  // cell [0][0], 560,40 in [2][1], and 520,10 in [1][0], which is neither taken nor hovered.
  const std::string taken = Pixel(r.json, "490,10"), hovered = Pixel(r.json, "560,40"), free = Pixel(r.json, "520,10");
  // "(none)" is only six characters long and fails here, before `channel` would hand letters that
  // are not hex digits to std::stoi, which throws.
  ASSERT_EQ(taken.size(), 9u) << r.json;
  // Green (capped at 0.95) where the mask is set; the grey backdrop between them.
  const auto channel = [](const std::string& p, int k) { return std::stoi(p.substr(1 + 2 * k, 2), nullptr, 16); };
  // The cap of 0.95 gives about 242 of 255, so a limit of 0xe0, 224, leaves some room for
  // rounding.
  EXPECT_GT(channel(taken, 1), 0xe0) << taken;
  EXPECT_LT(channel(taken, 0), 0x40) << taken;
  EXPECT_EQ(hovered, taken);
  // Equal red and green mean that none of the green picture has come through on the free cell.
  EXPECT_EQ(channel(free, 0), channel(free, 1)) << free;
  // The saved screen must exist before it is fetched below, because `at` throws on a missing key.
  ASSERT_EQ(r.screens.count("inventory_outside_mask"), 1u) << r.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "inventory_outside_mask",
                  r.screens.at("inventory_outside_mask"), 2);
}

#undef VIEW_STAND_INS

}  // namespace view_test
