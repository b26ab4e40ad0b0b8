// What the dashboard and the driving panel draw, on the drawing calls of one
// frame: the display's modes (tooltip, encounter, sliding card), the glow
// colours, the gamepad shade, the panel's texts and gearbox, the road
// warning and its frozen target gear.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_test_names.h"
#include "tests/game/stats/stats_world.h"

namespace dashboard_draw_test {

using stats_kit::Obj;

// Each test runs a simulated game room, captures the draw calls of one frame as text lines, and
// checks them by whole line or by counting a prefix. RecordFrame installs the hooks that apply the
// test's state and switch recording on and off; StatsWorld_Run then plays the frames and returns
// an empty string on success. Hooks and answers must be in place before the run, and a test that
// assigns one of RecordFrame's hooks again takes over its duty.
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}
size_t Count(const std::vector<std::string>& draws, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start of a line. A trailing space in
  // the prefix matters: "draw_text " leaves out longer function names that begin the same way.
  return size_t(
      std::count_if(draws.begin(), draws.end(), [&](const std::string& d) { return d.rfind(prefix, 0) == 0; }));
}
bool Has(const std::vector<std::string>& draws, const std::string& line) {
  return std::find(draws.begin(), draws.end(), line) != draws.end();
}
std::string Glow(int r, int g, int b) {
  // Scales channels from 0 to 255 down to 0 to 1, so 185 becomes about 0.7255. The leading space
  // stops the first number from matching the tail of a longer one.
  return " " + StatsWorld_Number(r / 255.0) + " " + StatsWorld_Number(g / 255.0) + " " + StatsWorld_Number(b / 255.0);
}

// The game room with the dashboard; `setUp` runs at the Begin Step of frame 3,
// whose drawing is recorded.
void RecordFrame(StatsWorld& w, std::function<void(const CScriptFrame&)> setUp) {
  w.gameRoom = true;
  w.frames = 4;
  // setUp is copied into the hook, which runs after this function has returned; the world is held
  // by reference and must stay alive and in place until the run ends.
  w.before = [&w, setUp](const CScriptFrame& f, int n) {
    if (n == 3) setUp(f);
    if (n == 4) w.recording = false;
  };
  // Recording starts only in the after hook, so calls made by setUp or earlier are not in the
  // list.
  w.after = [&w](const CScriptFrame&, int n) {
    if (n == 3) w.recording = true;
  };
}

CValue RoadEvent(const CScriptFrame& f) {
  const CValue e = Make(f, "obj_road_event");
  f.Of(e, var_mode) = CValue("passive");
  f.Of(e, var_phase) = CValue("player_phase");
  f.Of(e, var_flee_mode) = CValue(false);
  f.Of(e, var_armor) = CValue(0);
  f.Of(e, var_tween_out) = CValue(false);
  return e;
}

TEST(DashboardDraw, NormalDisplayShowsClockMusicRoadAndWeather) {
  StatsWorld w;
  RecordFrame(w, [](const CScriptFrame&) {});
  ASSERT_EQ(StatsWorld_Run(w), "");
  // The green display is 146 x 40: its content 144 x 39, centred at 72.
  EXPECT_TRUE(Has(w.draws, "quill [fa_center][fa_top] Sunday, JUN 3rd, 10:00 AM fnt_dashboard_top c_dashboard 72 3"));
  EXPECT_EQ(Count(w.draws, "quill [fa_left][fa_top][spr_text_music_note]"), 2u);
  EXPECT_TRUE(Has(w.draws, "quill [fa_center][fa_top]highway fnt_dashboard_mid c_dashboard 22 32"));
  EXPECT_TRUE(Has(w.draws, "quill [fa_center][fa_top][spr_text_weather] fnt_dashboard_mid c_dashboard 122 23"));
  // Two passes of the glow shader, each with the texel size of the 144 x 39 content.
  EXPECT_EQ(Count(w.draws, "shader_set 27"), 2u);
  EXPECT_EQ(Count(w.draws, "shader_set_uniform_f "), 4u);
  // Both passes glow green; the body follows at (71, 190).
  size_t green = 0;
  for (const std::string& d : w.draws) green += d.size() > 20 && d.find(Glow(185, 213, 61)) != std::string::npos;
  EXPECT_EQ(green, 2u);
  EXPECT_TRUE(Has(w.draws, "draw_sprite spr_dash_body 0 71 190"));
  EXPECT_TRUE(Has(w.draws, "draw_sprite spr_dash_gp_stuck 0 92 196")) << "locked: the stuck pedal";
}

TEST(DashboardDraw, TooltipAtTheBottomShowsOnlyTheStripAndTheBox) {
  StatsWorld w;
  RecordFrame(w, [](const CScriptFrame&) {});
  // A request stands only from a Step: the tooltip's Begin Step drops the last one.
  w.during = [](const CScriptFrame& f, int n) {
    // Acts in frame 3 only, after its Begin Step, so the request is still standing when the frame
    // is drawn.
    if (n != 3) return;
    const CValue tip = Obj(f, "obj_tooltip");
    f.Of(tip, var_show) = CValue(true);
    f.Of(tip, var_tt_pos) = CValue("bottom");
    f.Of(tip, var_title) = CValue("Brake");
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  // Only the tooltip's own body text goes through the text library.
  EXPECT_EQ(Count(w.draws, "quill "), Count(w.draws, "quill [fa_center][fa_top]This is an important description"));
  EXPECT_EQ(Count(w.draws, "draw_surface "), 4u) << "the strip, the two glow passes' sources and the display";
  EXPECT_NE(std::find_if(w.draws.begin(), w.draws.end(),
                         [](const std::string& d) {
                           // The test does not know the surface handle, so the strip is found by
                           // its position, 32 and 2.
                           return d.rfind("draw_surface ", 0) == 0 && d.find(" 32 2") != std::string::npos;
                         }),
            w.draws.end());
  EXPECT_TRUE(Has(w.draws, "draw_text 40 5 Brake")) << "the title in the strip";
  EXPECT_EQ(StatsWorld_Calls(w, "scr_draw_tooltip").size(), 1u);
}

TEST(DashboardDraw, EncounterAndSlidingCard) {
  // A card takes over the display: its title replaces the encounter's name and the glow turns from
  // green to orange. While the card slides in, the glow is already orange but no text is drawn,
  // hence 0 texts and an empty first line.
  struct Case {
    const char* name;
    const char* cardMode;  // nullptr: no card
    size_t texts;
    std::string first, glow;
  } const cases[] = {
      {"encounter", nullptr, 1, "quill [fa_center][fa_top]Tailgater fnt_dashboard_top c_dashboard 72 3",
       Glow(185, 213, 61)},
      {"card up", "shown", 2, "quill [fa_center][fa_top]Flat Tyre fnt_dashboard_top c_dashboard_o 72 3",
       Glow(214, 97, 62)},
      {"card sliding", "tween_in", 0, "", Glow(214, 97, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatsWorld w;
    w.answers["quill_color_get"] = [](const CScriptFrame&) { return CValue(255); };
    const char* mode = c.cardMode;
    RecordFrame(w, [mode](const CScriptFrame& f) {
      RoadEvent(f);
      f.Of(Obj(f, "obj_dashboard"), var_display_text) = CValue("Tailgater");
      if (mode == nullptr) return;
      const CValue card = Make(f, "obj_road_event_card");
      f.Of(card, var_mode) = CValue(mode);
      f.Of(card, var_title) = CValue("Flat Tyre");
      f.Of(card, var_desc) = CValue("Something goes thump.");
      f.Of(card, var_input_wait_t) = CValue(0);
      f.Of(card, var_input_wait_time) = CValue(60);
    });
    ASSERT_EQ(StatsWorld_Run(w), "");
    EXPECT_EQ(Count(w.draws, "quill "), c.texts);
    if (!c.first.empty()) {
      EXPECT_TRUE(Has(w.draws, c.first));
    }
    size_t glows = 0;
    for (const std::string& d : w.draws) glows += d.find(c.glow) != std::string::npos;
    EXPECT_EQ(glows, 2u);
  }
}

TEST(DashboardDraw, GamepadShadeCoversTheHalfWithoutFocus) {
  // The shade falls on the half opposite the focus: focus right darkens x 72 to 240, focus left
  // 240 to 408, both 168 wide and meeting at 240. With the inventory on the left, focus left draws
  // no shade.
  struct Case {
    const char* focus;
    bool inventoryLeft;
    const char* shade;  // nullptr: none
  } const cases[] = {{"right", false, "draw_rectangle 72 200 240 270 0"},
                     {"left", false, "draw_rectangle 240 200 408 270 0"},
                     {"left", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    StatsWorld w;
    RecordFrame(w, [](const CScriptFrame&) {});
    const Case* current = &c;
    w.scene = [](const CScriptFrame& f) { Make(f, "obj_input_controller"); };
    // This replaces RecordFrame's after hook, so it has to switch recording on itself; the before
    // hook still switches it off at frame 4.
    w.after = [&w, current](const CScriptFrame& f, int n) {
      if (n != 3) return;
      const CValue input = Obj(f, "obj_input_controller");
      f.Of(input, var_draw_gp_screen_separator) = CValue(true);
      f.Of(input, var_gamepad_screen_focus) = CValue(current->focus);
      f.Of(input, var_inv_left) = CValue(current->inventoryLeft);
      w.recording = true;
    };
    ASSERT_EQ(StatsWorld_Run(w), "");
    // The screen controller dims the upper rows (0 to 200) of the same half itself.
    const size_t upper =
        Count(w.draws, "draw_rectangle 0 0 240 200 ") + Count(w.draws, "draw_rectangle 240 0 480 200 ");
    EXPECT_EQ(Count(w.draws, "draw_rectangle ") - upper, c.shade ? 1u : 0u);
    if (c.shade) {
      EXPECT_TRUE(Has(w.draws, c.shade));
    }
  }
}

TEST(DriveUi, PanelBelowTheSurfaceAndItsGearbox) {
  // A manual gearbox draws two texts, the speed and the gear number; an automatic one draws only
  // the speed.
  struct Case {
    bool automatic;
    size_t texts;
  } const cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    StatsWorld w;
    const bool automatic = c.automatic;
    RecordFrame(
        w, [automatic](const CScriptFrame& f) { f.Of(Obj(f, "obj_drive_ui"), var_gear_auto) = CValue(automatic); });
    ASSERT_EQ(StatsWorld_Run(w), "");
    EXPECT_TRUE(Has(w.draws, "draw_sprite spr_drive_panel_bg 0 71 334"));
    // "speed:0" 64 above the pedal module (y 334 + 43.2); the gear "0" 2 above the gearbox (y 352).
    EXPECT_TRUE(Has(w.draws, "draw_text " + StatsWorld_Number(71 + 338 * 0.1) + " " +
                                 StatsWorld_Number(334 + 54 * 0.8 - 64) + " speed:0"));
    // Besides the dashboard's tooltip strip.
    EXPECT_EQ(Count(w.draws, "draw_text ") - 1, c.texts);
    // Compared with !automatic, so the gear number at x 307.6 must be present for the manual
    // gearbox and absent for the automatic one.
    EXPECT_EQ(Has(w.draws, "draw_text " + StatsWorld_Number(71 + 338 * 0.7) + " 350 0"), !c.automatic);
    EXPECT_EQ(Count(w.draws, "draw_sprite spr_drive_gear_auto "), c.automatic ? 1u : 0u);
    EXPECT_EQ(Count(w.draws, "draw_sprite spr_drive_gear_stick "), c.automatic ? 0u : 1u);
    EXPECT_EQ(Count(w.draws, "draw_sprite spr_drive_warning_board"), 0u);
  }
}

// The panel's alarm 1 is made to ring in three successive frames while a warning is on. The target
// gear must stay 3 each time, although the alarm did its round and re-armed itself.
TEST(DriveUi, ARoadWarningShowsTheSignAndFreezesTheTargetGear) {
  StatsWorld w;
  w.gameRoom = true;
  w.frames = 6;
  std::vector<std::string> goals;
  w.scene = [](const CScriptFrame& f) {
    const CValue signs = Make(f, "obj_warning_signs_list");
    // Entry 0 is the sign that rw_current = 0 selects below; its sprite is expected at the same
    // point as the board.
    f.Of(signs, var_rw_sprite)[0] = Game_ObjectIndex(f, "spr_text_road");
  };
  w.before = [&w](const CScriptFrame& f, int n) {
    const CValue ui = Obj(f, "obj_drive_ui");
    if (n == 2) {
      f.Of(ui, var_mode) = CValue("road_warning");
      f.Of(ui, var_rw_current) = CValue(0);
      f.Of(ui, var_gear_goal) = CValue(3);
    }
    // Make alarm 1 ring now (the engine counts it down at the alarms stage).
    if (n >= 2 && n <= 4) {
      // The block runs with the panel as self, so the alarm being set is the panel's own.
      QXL_WITH(u, f, ui) { u.Call(fn_alarm_set, {CValue(1), CValue(1)}); }
    }
    if (n == 5) w.recording = false;
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue ui = Obj(f, "obj_drive_ui");
    if (n >= 2 && n <= 4) {
      CValue left;
      // Read later in the same frame: a value in the re-arm range shows that the alarm rang, since
      // the 1 set above could not have grown by counting down.
      QXL_WITH(u, f, ui) { left = u.Call(fn_alarm_get, {CValue(1)}); }
      // Re-armed for 400 to 1200 frames each time it rang.
      goals.push_back(StatsWorld_Number(f.Of(ui, var_gear_goal).Real()) +
                      (left >= 399 && left <= 1200 ? " armed" : " idle"));
    }
    if (n == 4) w.recording = true;
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(goals, (std::vector<std::string>{"3 armed", "3 armed", "3 armed"}));
  EXPECT_TRUE(Has(w.draws, "draw_sprite spr_drive_warning_board 0 240 60"));
  EXPECT_TRUE(Has(w.draws, "draw_sprite spr_text_road 0 240 60"));
}

}  // namespace dashboard_draw_test
