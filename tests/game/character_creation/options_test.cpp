// The pause screen: when opening is refused, what an opening from the title
// or the game sets up, the option table, volumes and their buses, the
// camera filter, the refused exits while saving, and the drawing passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/character_creation/CcNames.h"
#include "game/frame/FrameNames.h"
#include "tests/game/character_creation/cc_fixture.h"

namespace options_test {

using cc_world::Field;
using cc_world::First;
using cc_world::Lines;
using cc_world::Set;
using cc_world::T;

// Script globals reached by name. The tests read the two pause flags after an opening. IS_SAVING
// is written by a test and has to be cleared again afterwards.
CVariableBinding ot_PAUSE_FROM_GAME{"PAUSE_FROM_GAME"};
CVariableBinding ot_PAUSE_MUSIC_WAS_PLAYING{"PAUSE_MUSIC_WAS_PLAYING"};
CVariableBinding ot_IS_SAVING{"IS_SAVING"};

// The tests tell from the room number whether an opening or an exit took effect. A change asked
// for in one frame shows in the next frame's number, so they read it at least one frame later.
double Room(const CScriptFrame& f) { return Game_BuiltinVariable(f, "room").Real(); }
CValue Options(const CScriptFrame& f) { return First(f, "obj_options"); }
// Looks the screen up anew at each call, so the screen has to exist at that moment. Calls belong
// in frames between the opening and the close.
CValue Opt(const CScriptFrame& f, const char* field) { return Field(f, Options(f), field); }

// One reason to refuse the opening: the room the world starts in and what is made there
// beforehand. `make` is null where the room alone is the reason.
struct Refusal {
  const char* name;
  int room;
  std::function<void(const CScriptFrame&)> make;
};

// Each case asks for the screen at the end of frame 1 and looks in frame 3, by which time an
// accepted opening would have changed the room.
TEST(OptionsOpening, RefusedWhileSomethingHoldsThePause) {
  // Both helpers return a closure that runs later, inside the set-up. It captures by value because
  // the helper's own parameters are gone by then.
  const auto make = [](const char* object) { return [object](const CScriptFrame& f) { cc_world::Make(f, object); }; };
  // For objects that refuse the opening only in a certain state: the instance is made and the
  // field set at once, before the first frame.
  const auto with = [](const char* object, const char* field, CValue v) {
    return [object, field, v](const CScriptFrame& f) { Set(f, cc_world::Make(f, object), field, v); };
  };
  const std::vector<Refusal> cases = {
      {"ending", 3, make("obj_ending")},
      {"quest window", 3, make("obj_quest_window")},
      {"creation screen", 3, make("obj_character_creation")},
      {"time pass", 3, make("obj_time_pass")},
      {"vignette", 3, make("obj_vignette")},
      {"tutorial", 3, make("obj_tutorial")},
      {"dialogue", 3, make("obj_dialogue")},
      {"hospital", 3, make("obj_hospital_visit")},
      {"map folding", 3, with("obj_map_3d_test", "tweening", CValue(true))},
      {"black-out phone", 3, with("obj_black_out", "mode", CValue("phone"))},
      {"race countdown", 3, with("obj_race_controller", "race_mode", CValue("countdown"))},
      {"load room", 5, nullptr},
      {"new-run room", 7, nullptr},
  };
  // A fresh world for each case, so objects and logged calls of one refusal can't decide the next.
  for (const Refusal& c : cases) {
    CcWorld w;
    cc_fixture::Standard(w);
    w.makeScreen = false;
    w.room = c.room;
    w.frames = 3;
    w.setup = [&](const CScriptFrame& f) {
      // The two room cases carry no function, and calling an empty std::function throws.
      if (c.make) c.make(f);
      cc_world::Make(f, "obj_skill_focus");
    };
    // Both start values fail the checks below, so a run that never reaches frame 3 can't pass by
    // accident.
    double room = -1;
    bool focus = true;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 1) f.Call(qxl_Script_scr_open_options);
      if (n == 3) {
        room = Room(f);
        focus = cc_world::Exists(f, "obj_skill_focus");
      }
    };
    ASSERT_EQ(CcWorld_Run(w), "") << c.name;
    EXPECT_EQ(room, c.room) << c.name;
    EXPECT_FALSE(focus) << c.name;  // a skill-focus window closes even then
    EXPECT_EQ(Lines(w.calls, "scr_close_car_menu").size(), 1u) << c.name;
    EXPECT_TRUE(Lines(w.calls, "scr_sfx_play(201").empty()) << c.name;
  }
}

// With both sides of the top bar in a non-zero mode, the request is spent on closing them: the
// room stays 3 and the log holds the right click before the left one.
TEST(OptionsOpening, AnOpenTopBarScreenIsClosedInstead) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.makeScreen = false;
  w.frames = 3;
  // Set before the first frame, so both modes are already in place when frame 1 asks for the
  // screen.
  w.setup = [](const CScriptFrame& f) {
    Set(f, First(f, "obj_top_close_buttons"), "tcb_left_current_mode", CValue(1));
    Set(f, First(f, "obj_top_close_buttons"), "tcb_right_current_mode", CValue(2));
  };
  double room = -1;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_open_options);
    if (n == 3) room = Room(f);
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(room, 3);
  EXPECT_EQ(
      Lines(w.calls, "scr_force_top_close_button_click"),
      (std::vector<std::string>{"scr_force_top_close_button_click(right)", "scr_force_top_close_button_click(left)"}));
}

// Room 4 is the title and room 8 the options room. The test opens in frame 1, reads the tables and
// closes in frame 3, then watches the room for the remaining frames.
TEST(OptionsOpening, FromTheTitleOffersCloseCreditsAndResetAndReturns) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.makeScreen = false;
  w.room = 4;
  w.frames = 6;
  std::string main, rooms, flag;
  w.after = [&](const CScriptFrame& f, int n) {
    // Logged ahead of this frame's own open or close, so each entry is the room before the request
    // acts.
    rooms += T(CValue(Room(f))) + " ";
    if (n == 1) f.Call(qxl_Script_scr_open_options);
    if (n == 3) {
      // The first index of these tables is the mode, the second the row. `options` holds the
      // number of rows for each mode, here 3 for mode 0.
      main = T(Opt(f, "option")[0]) + " " + T(Opt(f, "option_title")[0]) + " " + T(Opt(f, "options"));
      flag = T(Global(ot_PAUSE_FROM_GAME).Get());
      // The close script works on the instance it runs on, so it is called with the options screen
      // as self and not with the instance this hook runs for.
      CWith with(f, Options(f));
      while (with.Next()) with.Call(qxl_Script_scr_options_close);
    }
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(main, "[resume,credits,reset_tutorials] [CLOSE,CREDITS,RESET TUTORIALS] [3,3,3,1,2]");
  EXPECT_EQ(flag, "0");
  // Opened in frame 1, the room reads 8 in frames 2 and 3; closed in frame 3, it reads 4 again
  // from frame 4.
  EXPECT_EQ(rooms, "4 8 8 4 4 4 ");
  EXPECT_TRUE(Lines(w.calls, "scr_music_pause").empty());
  // The settings are written before the screen goes, and the close sound plays first.
  std::vector<std::string> order;
  // Keeps just the close sound and the settings write, in the order they were logged. The sound is
  // matched by its beginning, the write by its whole text.
  for (const std::string& c : w.calls) {
    if (c.rfind("scr_sfx_play(202", 0) == 0 || c == "scr_save_settings()") order.push_back(c);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"scr_sfx_play(202,undefined,undefined)", "scr_save_settings()"}));
}

// Runs twice with music marked as playing, and only `paused` differs. Music that was already
// paused must not be paused again nor remembered as playing, or closing the screen could not tell
// the two apart.
TEST(OptionsOpening, FromTheGamePausesOnlyPlayingMusicAndKeepsTheRoom) {
  for (bool paused : {false, true}) {
    CcWorld w;
    cc_fixture::Standard(w);
    w.makeScreen = false;
    w.frames = 6;
    w.setup = [&](const CScriptFrame& f) {
      Set(f, First(f, "obj_music_menu"), "playing", CValue(true));
      Set(f, First(f, "obj_music_menu"), "paused", CValue(paused));
      cc_world::Make(f, "obj_shop");  // an instance of the game room, kept while paused
    };
    std::string state, main;
    bool kept = false;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 1) {
        f.Call(qxl_Script_scr_open_options);
      }
      if (n == 3) {
        // Both flags are read while the screen is open: "1 1" when the music was running, "1 0"
        // when it was already paused.
        state = T(Global(ot_PAUSE_FROM_GAME).Get()) + " " + T(Global(ot_PAUSE_MUSIC_WAS_PLAYING).Get());
        main = T(Opt(f, "option")[0]) + " " + T(Opt(f, "option_title")[0]);
        CWith with(f, Options(f));
        while (with.Next()) with.Call(qxl_Script_scr_options_close);
      }
      // Two frames after the close, so the return to room 3 has happened. The shop instance shows
      // that the room was resumed and not built afresh, since only the set-up makes one.
      if (n == 5) {
        kept = Room(f) == 3 && cc_world::Exists(f, "obj_shop");
      }
    };
    ASSERT_EQ(CcWorld_Run(w), "");
    EXPECT_EQ(state, paused ? "1 0" : "1 1");
    EXPECT_EQ(Lines(w.calls, "scr_music_pause").size(), paused ? 0u : 1u);
    EXPECT_EQ(main, "[resume,exit,desktop] [RESUME,EXIT TO MENU,EXIT TO DESKTOP]");
    EXPECT_TRUE(kept);
  }
}

// Opens the screen from the game; `at` runs ahead of each options step, from the first.
std::string InOptions(CcWorld& w, std::function<void(const CScriptFrame&, int)> at) {
  // `before` and `after` are replaced below, so a test hands its per-step work over as `at`. The
  // opening in frame 1 puts the first step in frame 3, so `at` runs at most `frames` minus 2
  // times: 4 frames give steps 1 and 2.
  cc_fixture::Standard(w);
  w.makeScreen = false;
  w.after = [](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_open_options);
  };
  w.before = [at](const CScriptFrame& f, int n) {
    // Once the screen is gone `at` is no longer called, so it may look the screen up without
    // checking.
    if (n >= 3 && cc_world::Exists(f, "obj_options")) at(f, n - 2);
  };
  return CcWorld_Run(w);
}

// The car's inventory stays behind in the paused game room: the camera
// filter is offered only when an inventory is at hand here and holds the
// camera; without one the screen still opens.
TEST(OptionsOpening, CameraFilterOnlyWithAnInventoryAtHand) {
  // `inventory` decides whether an inventory instance is made, `camera` what the item query
  // answers. The first case has the camera but no inventory, which shows that the answer alone is
  // not enough.
  struct Case {
    const char* name;
    bool inventory, camera;
    const char* rows;
  };
  const Case cases[] = {
      {"no inventory in the options room", false, true, "[STREAMER MODE,FULL SCREEN,BORDERLESS]"},
      {"inventory without the camera", true, false, "[STREAMER MODE,FULL SCREEN,BORDERLESS]"},
      {"inventory with the camera", true, true, "[STREAMER MODE,FULL SCREEN,BORDERLESS,CAMERA FILTER]"},
  };
  for (const Case& c : cases) {
    CcWorld w;
    w.frames = 4;
    w.setup = [&](const CScriptFrame& f) {
      // Filter 0 is the one whose sub-title reads CLEAN, the text expected below when the row is
      // offered.
      Set(f, First(f, "obj_world_drawer"), "current_lut_map", CValue(0));
      if (!c.inventory) return;
      // Carried into the options room, as a persistent inventory would be.
      const CValue inventory = cc_world::Make(f, "obj_inventory");
      // A named value, because the setter takes its address.
      const CValue on(true);
      // Persistent instances survive a room change. Without this the inventory would stay in room
      // 3 and each case would act like the first one.
      BuiltinVariable_SetOnValue(&inventory.v, BuiltinVariable_Find("persistent"), ARRAY_INDEX_NONE, &on.v);
    };
    w.answer = [&](const std::string& name, const CScriptFrame&) {
      return name == "scr_item_got" ? CValue(c.camera) : CValue();
    };
    std::string rows, under;
    ASSERT_EQ(InOptions(w,
                        [&](const CScriptFrame& f, int n) {
                          if (n != 1) return;
                          // The row count for mode 2 bounds the loop, so only rows that are
                          // offered are read. The text is joined by hand into the bracketed form
                          // the cases expect.
                          const int32_t count = Opt(f, "options")[2].Int();
                          rows = "[";
                          for (int32_t k = 0; k < count; ++k) {
                            rows += (k ? "," : "") + T(Opt(f, "option_title")[2][k]);
                          }
                          rows += "]";
                          // Row 3 is the camera filter and exists only when the count is 4, so its
                          // sub-title is read only then.
                          if (count > 3) under = T(Opt(f, "option_under_title")[2][3]);
                        }),
              "")
        << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(under, c.inventory && c.camera ? "CLEAN" : "") << c.name;
    // The item is asked for once with an inventory and not at all without one. In that case the
    // console has to say that the filter is not offered.
    EXPECT_EQ(Lines(w.calls, "scr_item_got").size(), c.inventory ? 1u : 0u) << c.name;
    EXPECT_EQ(w.console.find("camera filter is not offered") != std::string::npos, !c.inventory) << c.name;
  }
}

TEST(OptionsVolumes, LevelsBusesAndClamping) {
  CcWorld w;
  w.frames = 6;
  w.setup = [](const CScriptFrame& f) {
    // Master 1, sound 0.5, music 0; the music bus holds a value from outside data.
    Set(f, First(f, "obj_sound_controller"), "audio_bus_settings_volume",
        cc_world::Array(f, {1, 1, 1, 1, 1.7, 0.5, 0}));
  };
  std::string levels, buses;
  ASSERT_EQ(InOptions(w,
                      [&](const CScriptFrame& f, int n) {
                        if (n == 1) {
                          // Read before the presses below are handled, so these are the levels the
                          // opening worked out from the buses.
                          levels = T(Opt(f, "option_volume")[1]);
                          // A minus press on SOUND, a plus on MUSIC (already full), a plus on MASTER.
                          Set(f, Opt(f, "option_minus_button")[1][1], "clicked", CValue(true));
                          Set(f, Opt(f, "option_plus_button")[1][2], "clicked", CValue(true));
                          Set(f, Opt(f, "option_plus_button")[1][0], "clicked", CValue(true));
                          // The volume rows belong to mode 1, the same first index as in the
                          // button tables above.
                          Set(f, Options(f), "option_mode_selected", CValue(1));
                        }
                        if (n == 2) {
                          // Step 2 begins after step 1 has handled all three presses, so this is
                          // their combined result.
                          buses = T(Field(f, First(f, "obj_sound_controller"), "audio_bus_settings_volume"));
                        }
                      }),
            "");
  // Volumes 0, 0.5 and 1 read as levels 0, 5 and 10 of the 11-frame bar; 1.7 as the top.
  EXPECT_EQ(levels, "[0,5,10]");
  // Row 0 goes with bus 6, row 1 with bus 5 and row 2 with bus 4. Plus takes bus 6 from 0 to 0.1,
  // and minus takes bus 5 from 0.5 to 0.4, a level that buses 0 to 3 follow. Plus on the full row
  // leaves bus 4 at 1, down from 1.7.
  EXPECT_EQ(buses, "[0.4,0.4,0.4,0.4,1,0.4,0.1]");
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(204").size(), 1u);
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(206").size(), 1u);
}

// Two checks in one run: accepting the camera row at filter 2 goes round to filter 0, and then
// both exits are tried while a save is under way.
TEST(OptionsStep, CameraWrapsAndExitsWaitForTheSave) {
  CcWorld w;
  w.frames = 12;
  w.setup = [](const CScriptFrame& f) { Set(f, First(f, "obj_world_drawer"), "current_lut_map", CValue(2)); };
  std::string camera, room;
  ASSERT_EQ(InOptions(w,
                      [&](const CScriptFrame& f, int n) {
                        const CValue o = Options(f);
                        if (n == 1) {
                          // The camera row, as a game with the camera item offers it.
                          Set(f, o, "option_mode_selected", CValue(2));
                          // The row is added by hand to five tables that must agree: count, key,
                          // title, button flag and sub-title. Each table is fetched, changed and
                          // stored again, so the change reaches the screen whether or not the
                          // fetched value shares its array.
                          CValue options = Field(f, o, "options");
                          options[2] = CValue(4);
                          Set(f, o, "options", options);
                          CValue keys = Field(f, o, "option");
                          keys[2][3] = CValue("camera");
                          Set(f, o, "option", keys);
                          CValue titles = Field(f, o, "option_title");
                          titles[2][3] = CValue("CAMERA FILTER");
                          Set(f, o, "option_title", titles);
                          CValue buttons = Field(f, o, "option_is_button");
                          buttons[2][3] = CValue(true);
                          Set(f, o, "option_is_button", buttons);
                          CValue under = Field(f, o, "option_under_title");
                          under[2][3] = CValue("FADED");
                          Set(f, o, "option_under_title", under);
                          Set(f, o, "gp_right_hover", CValue(3));
                          w.gamepad = true;
                        }
                        // Input is cleared ahead of each `before`, so a press lasts for one step.
                        if (n == 2) w.pressed = {"accept"};
                        if (n == 3) {
                          // The press of step 2 has been handled by now: the filter went from 2 to
                          // 0 and the sub-title from FADED to CLEAN.
                          camera = T(Field(f, First(f, "obj_world_drawer"), "current_lut_map")) + " " +
                                   T(Field(f, o, "option_under_title")[2][3]);
                          Set(f, o, "option_mode_selected", CValue(0));
                          Set(f, o, "gp_right_hover", CValue(1));
                          // Set one step ahead of the first exit press, so both exits find the
                          // save running.
                          Global(ot_IS_SAVING) = CValue(true);
                        }
                        if (n == 4 || n == 5) w.pressed = {"accept"};  // "exit", then "desktop", both refused
                        // Moves the focus from "exit" to "desktop" before this step handles its
                        // press, so each row is accepted once.
                        if (n == 5) Set(f, o, "gp_right_hover", CValue(2));
                        // Two steps after the last press, late enough for a room change to show if
                        // an exit had gone through.
                        if (n == 7) room = T(CValue(Room(f)));
                      }),
            "");
  // Cleared outside the run, so the flag does not stay set for a test that follows.
  Global(ot_IS_SAVING) = CValue(false);
  EXPECT_EQ(camera, "0 CLEAN");
  // Still the options room. No settings were written either, as an exit that went through would
  // have done on its way out.
  EXPECT_EQ(room, "8");
  EXPECT_TRUE(Lines(w.calls, "scr_save_settings").empty());
}

// The window rows toggle the window's own state each time they are chosen:
// full screen on and off with its sub-title left alone, borderless with its
// sub-title following what the window reports; each press clicks once.
TEST(OptionsStep, FullScreenAndBorderlessToggleTheWindow) {
  CcWorld w;
  w.frames = 9;
  std::vector<std::string> seen;
  // Puts the window's own answers beside the sub-titles of rows 1 and 2, so a row that changes
  // only its text, or only the window, shows up.
  auto window = [](const CScriptFrame& f, const CValue& o) {
    return "full " + T(f.Call(ccfn_window_get_fullscreen)) + " '" + T(Field(f, o, "option_under_title")[2][1]) +
           "' borderless " + T(f.Call(ccfn_window_get_borderless_fullscreen)) + " '" +
           T(Field(f, o, "option_under_title")[2][2]) + "'";
  };
  size_t clicks = 0;
  ASSERT_EQ(InOptions(w,
                      [&](const CScriptFrame& f, int n) {
                        const CValue o = Options(f);
                        if (n == 1) {
                          // Sound 203 may already be in the log before the first press, so only
                          // the lines added from here on are counted.
                          clicks = Lines(w.calls, "scr_sfx_play(203").size();
                          Set(f, o, "option_mode_selected", CValue(2));
                          w.gamepad = true;
                        }
                        // Taken before this step's press is handled, so entry 0 shows the result
                        // of the first press, entry 1 that of the second, and so on.
                        if (n > 1) seen.push_back(window(f, o));
                        // Rows 1, 2, 2, 1: full screen on, borderless on and off, full screen off.
                        const int rows[] = {1, 2, 2, 1};
                        // Steps run on to 7, but there are only four rows to press; the bound
                        // keeps the index inside the array.
                        if (n <= 4) {
                          Set(f, o, "gp_right_hover", CValue(rows[n - 1]));
                          w.pressed = {"accept"};
                        }
                      }),
            "");
  // Stops the test before the fixed indices below could read past the end. Steps 2 to 7 give six
  // entries when the screen stays open.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], "full 1 '' borderless 0 'OFF'");
  EXPECT_EQ(seen[1], "full 1 '' borderless 1 'ON'");
  EXPECT_EQ(seen[2], "full 1 '' borderless 0 'OFF'");
  EXPECT_EQ(seen[3], "full 0 '' borderless 0 'OFF'");
  EXPECT_EQ(Lines(w.calls, "scr_sfx_play(203").size() - clicks, 4u);
}

TEST(OptionsDraw, ThreePassesWithTheirAberration) {
  CcWorld w;
  w.frames = 5;
  std::vector<std::string> uniforms;
  ASSERT_EQ(InOptions(w,
                      [&](const CScriptFrame&, int n) {
                        // Switched on ahead of step 1 and off ahead of step 2, so the log holds
                        // the drawing of a single frame and the counts below are per frame.
                        if (n == 1) w.recording = true;
                        if (n == 2) w.recording = false;
                      }),
            "");
  const std::vector<std::string> sets = Lines(w.draws, "shader_set_uniform_f");
  ASSERT_EQ(sets.size(), 6u);
  // A drawing line separates its arguments with spaces, so the text after the last space is the
  // last value passed to the uniform.
  EXPECT_EQ(sets[0].substr(sets[0].rfind(' ') + 1), "0.002");
  EXPECT_EQ(sets[3].substr(sets[3].rfind(' ') + 1), "5e-08");
  EXPECT_EQ(sets[5].substr(sets[5].rfind(' ') + 1), "0");
  // The space at the end of the prefix keeps the shader_set_uniform_f lines out of this count.
  EXPECT_EQ(Lines(w.draws, "shader_set ").size(), 2u);
  EXPECT_EQ(Lines(w.draws, "surface_set_target").size(), 3u);
  // The still, the noise, the wash and the panel are composed in that order.
  std::vector<std::string> composed;
  // Walks the log in drawing order and notes which prefix each line begins with. The result
  // therefore shows both the order and that each of the three calls was made exactly once.
  for (const std::string& d : w.draws) {
    for (const char* p : {"draw_surface_stretched", "draw_sprite_tiled_ext", "draw_surface_ext"}) {
      if (d.rfind(p, 0) == 0) composed.push_back(p);
    }
  }
  EXPECT_EQ(composed,
            (std::vector<std::string>{"draw_surface_stretched", "draw_sprite_tiled_ext", "draw_surface_ext"}));
}

}  // namespace options_test
