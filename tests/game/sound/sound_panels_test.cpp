// The two developer panels under scripted keys, wheel and pointer: the
// mixer opens and closes on Ctrl+M only with debug commands on and a fresh
// M, its handles hover, grab and drag a bus's mix level between 0 and 1
// (and the bus's gain with it), and it draws its rows; the sound list sorts
// its 25 effects by name (upper case first), scrolls between 0 and 5, hovers
// a name up to its right end and a row from its top, and plays what is
// clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/sound/sound_world.h"

namespace sound_panels_test {

using namespace sound_world;

QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(audio_is_playing);
QXL_VAR(gain);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }

TEST(SoundPanels, MixerChordHandlesAndDrawing) {
  SoundWorld w;
  w.frames = 61;
  w.record = true;
  CValue controller, input;
  std::map<int, std::string> open, drag;
  std::vector<std::string> drawn;
  // The pointer, and the button going down or up, by step.
  const std::map<int, std::pair<double, double>> pointer = {{55, {104, 40}}, {56, {104, 40}}, {57, {20, 40}},
                                                            {58, {300, 90}}, {59, {10, 40}},  {60, {300, 40}}};
  int step = 0;
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(step == 56); };
  w.answers["scr_input_lclick_released"] = [&](const CScriptFrame&) { return CValue(step == 59); };
  const auto field = [&](const CScriptFrame& f, const char* name) {
    return f.Call(fn_variable_instance_get, {controller, CValue(name)});
  };
  // The controller steps before the probe (its name sorts first): what its step n meets is set in the End
  // Step before it.
  const auto prepare = [&](const CScriptFrame& f, int n) {
    step = n;
    // Debug commands on, except around the M press of step 30.
    Global(var_DEBUG_COMMANDS) = CValue(n < 28 || n > 32);
    f.Call(fn_variable_instance_set, {input, CValue("mouse_ii"), CValue(0)});
    auto at = pointer.find(n);
    if (at != pointer.end()) {
      Global(var_MX) = CValue(at->second.first);
      Global(var_MY) = CValue(at->second.second);
    }
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      controller = Make(f, "obj_sound_controller");
      input = Make(f, "obj_snd_input");
      prepare(f, 2);
    }
    if (n == 57) drawn = w.draws;  // the frame of step 56, the handle held
    w.draws.clear();
  };
  w.after = [&](const CScriptFrame& f, int n) {
    open[n] = S(f, field(f, "mixer_active"));
    if (n >= 55) {
      drag[n] = S(f, field(f, "handle_hovered")) + " " + S(f, field(f, "handle_holding")) + " mix " +
                S(f, field(f, "audio_bus_mix_volume")[0]) + " at " + S(f, field(f, "audio_bus_slider_x")[0]) +
                " gain " + S(f, Var(field(f, "audio_bus")[0], var_gain).Get()) + " cursor " +
                S(f, f.Call(fn_variable_instance_get, {input, CValue("mouse_ii")}));
    }
    prepare(f, n + 1);
  };
  ASSERT_EQ(SoundWorld_Run(w, "tests/game/sound/panels_mixer.scenario"), "");

  // M alone (10), Ctrl+M (22), Ctrl+M without debug commands (30), Ctrl+M held on (40 to 45), Ctrl+M (51).
  std::string toggles;
  for (int n = 2; n <= 54; ++n) {
    if (open.at(n) != open.at(n - 1)) toggles += std::to_string(n) + ":" + open.at(n) + " ";
  }
  EXPECT_EQ(toggles, "22:true 40:false 51:true ");

  const std::map<int, std::string> want = {
      {55, "0 -1 mix 1 at 64 gain 1.3 cursor 1"},
      // The press grabs the hovered handle, which jumps under the pointer in the same step.
      {56, "0 0 mix 1 at 64 gain 1.3 cursor 1"},
      // Fully left silences the bus; past the right end gives 1, off the handle's row too.
      {57, "-1 0 mix 0 at 0 gain 0 cursor 0"},
      {58, "-1 0 mix 1 at 64 gain 1.3 cursor 0"},
      // The release ends the drag after this step's move.
      {59, "-1 -1 mix 0 at 0 gain 0 cursor 0"},
      {60, "-1 -1 mix 0 at 0 gain 0 cursor 0"},
  };
  for (const auto& [n, line] : want) EXPECT_EQ(drag.at(n), line) << "step " << n;

  // The panel's frame: the background, then per row its name, bars, handle and level.
  const auto has = [&](const std::string& line) { return std::find(drawn.begin(), drawn.end(), line) != drawn.end(); };
  std::string texts;
  for (const std::string& line : drawn) texts += line.rfind("draw_text ", 0) == 0 ? line + "; " : "";
  EXPECT_TRUE(has("draw_rectangle 0 32 130 152 0"));
  EXPECT_TRUE(has("draw_text 2 80 pc"));
  EXPECT_TRUE(has("draw_text 109 80 1.50")) << texts;
  EXPECT_TRUE(has("draw_sprite spr_mixer_slider_handle 0 132 76"));     // "pc" at 96, past the track's end
  EXPECT_TRUE(has("draw_sprite spr_mixer_slider_handle 0 119.2 156"));  // "master" at 83.2
  EXPECT_EQ(Count(drawn, "draw_sprite spr_mixer_slider_handle "), 7u);
  EXPECT_EQ(Count(drawn, "draw_text "), 14u);
}

TEST(SoundPanels, SoundListSortsScrollsHoversAndPlays) {
  SoundWorld w;
  w.frames = 34;
  CValue panel;
  std::string scroll, order, hovers;
  int step = 0;
  // The pointer by step: the right end of row 0's name, one pixel past it, the top of row 1, left of the
  // rows, below the last shown row.
  struct Point {
    int step;
    double x, y;
    const char* what;
  };
  std::vector<Point> points;
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(step >= 28); };
  const auto get = [&](const CScriptFrame& f, const char* name) {
    return f.Call(fn_variable_instance_get, {panel, CValue(name)});
  };
  // The panel steps before the probe (its name sorts first): what its step n meets is set in the End Step
  // before it.
  const auto prepare = [&](const CScriptFrame& f, int n) {
    step = n;
    Global(var_MX) = CValue(-100);
    Global(var_MY) = CValue(-100);
    if (n < 28) return;
    const double right = 8 + get(f, "sfx_w")[0].Real();
    points = {{28, right, 20, "row 0, right end"},
              {29, right + 1, 25, "past row 0's name"},
              {30, 8, 30, "row 1, its top"},
              {31, 7, 25, "left of the rows"},
              {32, 8, 220, "below the last row"}};
    for (const Point& p : points) {
      if (p.step != n) continue;
      Global(var_MX) = CValue(p.x);
      Global(var_MY) = CValue(p.y);
    }
  };
  w.before = [&](const CScriptFrame&, int n) {
    if (n == 1) Global(var_MENU_COL) = CValue(1448724);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      panel = Make(f, "obj_sound_debug");
      const int count = get(f, "audio_assets").Int();
      for (int i = 0; i < count; ++i) {
        const CValue name = get(f, "sfx_name")[i];
        order += S(f, name) + " ";
        // Each asset stands beside its own name.
        if (!(get(f, "audio_asset")[i] == Game_ObjectIndex(f, Text(f, name).c_str()))) order += "(asset?) ";
      }
      prepare(f, 2);
      return;
    }
    scroll += S(f, get(f, "sfx_start")) + " ";
    for (const Point& p : points) {
      if (p.step != n) continue;
      std::string sounding;
      const CValue assets = get(f, "audio_asset");
      for (int i = 0; i < get(f, "audio_assets").Int(); ++i) {
        if (f.Call(fn_audio_is_playing, {assets[i]}).Bool()) sounding += S(f, get(f, "sfx_name")[i]);
      }
      hovers += std::string(p.what) + ": " + S(f, get(f, "sfx_hovered")) + " [" + sounding + "]; ";
    }
    prepare(f, n + 1);
  };
  ASSERT_EQ(SoundWorld_Run(w, "tests/game/sound/panels_list.scenario"), "");
  EXPECT_EQ(order,
            "Bell Zed_Horn alpha_chime beep_high beep_low bell clank door_slam engine_cough fan_hum glass_tap "
            "horn_short jingle kettle latch motor_whirr pebble quack rattle siren_far thud ukulele_pluck valve_hiss "
            "whistle xylo_ping ");
  // Seven turns down stop at 5 (25 rows, 20 shown); seven up stop at 0.
  EXPECT_EQ(scroll, "0 0 0 0 0 0 0 0 1 2 3 4 5 5 5 5 5 5 4 3 2 1 0 0 0 0 0 0 0 0 0 0 0 ");
  // A click plays the hovered row's sound once; outside every name it plays nothing new.
  EXPECT_EQ(hovers,
            "row 0, right end: 0 [Bell]; past row 0's name: -1 [Bell]; row 1, its top: 1 [BellZed_Horn]; "
            "left of the rows: -1 [BellZed_Horn]; below the last row: -1 [BellZed_Horn]; ");
}

}  // namespace sound_panels_test
