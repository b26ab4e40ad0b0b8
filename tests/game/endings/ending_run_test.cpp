// Ending a run and what follows on screen: the unlock pop-up and the
// delayer, the one entry point that ends a run (queueing, grants, music,
// photo, text variants, save), the ending screen's stages, and the arrest
// that leads into the prison ending; and each ending's achievement as a
// ready store platform receives it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"
#include "game/frame/InputNames.h"
#include "tests/game/endings/endings_world.h"

namespace ending_run_test {

QXL_BUILTIN(file_exists);

std::string T(const CScriptFrame& f, const CValue& v) { return EndingsWorld_Text(f, v); }
std::string Field(const CScriptFrame& f, const char* object, const char* name) {
  return T(f, EndingsWorld_Get(f, EndingsWorld_Find(f, object), name));
}
void End(const CScriptFrame& f, int id) { f.Call(qxl_Script_scr_create_ending, {CValue(id)}); }
std::string Lines(const CScriptFrame& f, const CValue& a, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "|" : "") + T(f, a[i]);
  return out;
}

// ---- the pop-up -------------------------------------------------------------------

TEST(EndingUnlockPopup, FadesInWaitsForAPressThisStepAndFadesOut) {
  EndingsWorld w;
  w.frames = 70;
  w.keysHeld[5] = {65};
  for (int n = 5; n <= 70; ++n) w.keysHeld[n] = {65};  // a key held from before the pop-up is ready
  w.keysPressed[10] = {65};                            // pressed while it still fades in
  w.keysPressed[30] = {65};                            // pressed in the step the fade-in ends
  std::string first, colours;
  int gone = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      EndingsWorld_Make(f, "obj_ending_unlock");
      Global(env_TEXT_COL) = CValue(255);  // too late for the pop-up that exists
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const bool there = EndingsWorld_Exists(f, "obj_ending_unlock");
    if (n == 1) {
      first = Field(f, "obj_ending_unlock", "alpha") + " " + Field(f, "obj_ending_unlock", "text");
      colours = Field(f, "obj_ending_unlock", "text_col") + " " + Field(f, "obj_ending_unlock", "text_ol_col");
    }
    if (n == 30) first += " | " + Field(f, "obj_ending_unlock", "mode") + " " + Field(f, "obj_ending_unlock", "alpha");
    if (!there && gone == 0) gone = n;
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(first, "0.03333333333333333 You unlocked something | tween_out 0.9666666666666667");
  EXPECT_EQ(colours, "16777215 3355443");
  EXPECT_EQ(gone, 59);
}

TEST(EndingUnlockPopup, AHeldKeyNeverDismissesIt) {
  EndingsWorld w;
  w.frames = 120;
  for (int n = 1; n <= 120; ++n) w.keysHeld[n] = {65};
  w.verbsHeld[60] = {"accept"};
  std::string mode;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_ending_unlock");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 120) mode = Field(f, "obj_ending_unlock", "mode") + " " + Field(f, "obj_ending_unlock", "alpha");
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(mode, "idle 1");
}

TEST(EndingUnlockPopup, TheDelayerLivesEightySteps) {
  EndingsWorld w;
  w.frames = 90;
  int made = 0, gone = 0;
  // Made as the talk makes it, in a step's events (after that step's alarms).
  w.after = [&](const CScriptFrame& f, int n) {
    if (made != 0 && gone == 0 && !EndingsWorld_Exists(f, "obj_ending_delayer")) gone = n;
    if (n == 3) {
      EndingsWorld_Make(f, "obj_ending_delayer");
      made = n;
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(gone - made, 80);
}

// ---- ending a run -----------------------------------------------------------------

TEST(EndingRun, WithAPopUpWindowOpenOnlyTheQueueEntryHappens) {
  EndingsWorld w;
  w.frames = 2;
  bool screen = true;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    EndingsWorld_Make(f, "obj_en_popup");
    End(f, 2);
    screen = EndingsWorld_Exists(f, "obj_ending");
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_FALSE(screen);
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_"), "scr_queue_add_entry(ending, 2)");
}

TEST(EndingRun, EndsTheRunWithGrantsMusicRecordUnlocksAndSave) {
  EndingsWorld w;
  w.frames = 2;
  std::string idAtPause;
  std::vector<std::string> seen;
  w.answers["scr_music_pause"] = [&](const CScriptFrame& f) {
    idAtPause = Field(f, "obj_ending", "ending_id");  // the screen's Create has run, the id is not set yet
    return CValue();
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    End(f, 0);
    const CValue screen = EndingsWorld_Find(f, "obj_ending");
    seen.push_back(Field(f, "obj_ending", "ending_id") + " " + Field(f, "obj_ending", "texts") + " " +
                   Lines(f, EndingsWorld_Get(f, screen, "text"), 2) + " " +
                   Lines(f, EndingsWorld_Get(f, screen, "text_alpha"), 2));
    seen.push_back(Field(f, "obj_ending", "unlock_queue") + ": " +
                   Lines(f, EndingsWorld_Get(f, screen, "unlock_id"), 3));
    seen.push_back(
        std::string(ending_kit::Num(EndingsWorld_Get(f, screen, "music_playing"), -1) >= 0 ? "music" : "silent"));
    seen.push_back(T(f, Global(env_END_SAVE_ENDING_ID).Get()) + " " + T(f, Global(env_END_SAVE).Get()) + " " +
                   T(f, Global(env_END_SAVE_FAILED).Get()));
    seen.push_back(Lines(f, EndingsWorld_Get(f, EndingsWorld_Find(f, "obj_stats_controller"), "memory"), 1));
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(idAtPause, "-1");
  const std::vector<std::string> want = {"0 2  First line of the stall.| Second line of the stall. 0|0", "3: 0|8|-1",
                                         "music", "0 1 0", "end_game_over"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_", 1),
            "scr_ailment_cure(drunk); scr_ailment_cure(wasted); scr_steam_achievement_unlock(ACH_ENDING_FAIL); "
            "scr_music_pause(); scr_sound_pc_change_mode(stopped); scr_music_get_id(song_a); "
            "scr_music_get_track(0); scr_write_ending_to_meta_save_controller(0); scr_music_song_group_get_id(song_a); "
            "scr_music_unlock(song_a, 0); scr_save_game()");
}

TEST(EndingRun, EachEndingGrantsItsOwnAchievementAndMemory) {
  // Ending ids of the world's table; the two variants grant nothing.
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "ACH_ENDING_FAIL end_game_over"},
      {1, " "},
      {2, "ACH_ENDING_RACE end_race"},
      {3, "ACH_ENDING_FESTIVAL end_festival"},
      {4, "ACH_ENDING_JAIL end_prison"},
      {5, "ACH_ENDING_MOUNTAIN end_mountain"},
      {6, "ACH_ENDING_WORK end_work"},
      {7, "ACH_ENDING_REHAB end_rehab"},
      {8, "ACH_ENDING_INHERITANCE end_inheritance"},
      {9, " "},
      {10, "ACH_ENDING_PARTY end_party"},
  };
  for (const auto& [id, want] : cases) {
    EndingsWorld w;
    w.frames = 1;
    std::string granted;
    w.before = [&, id = id](const CScriptFrame& f, int) {
      End(f, id);
      const CValue stats = EndingsWorld_Find(f, "obj_stats_controller");
      const bool any = EndingsWorld_Get(f, stats, "memories").Real() > 0;
      granted = " " + (any ? T(f, EndingsWorld_Get(f, stats, "memory")[0]) : std::string());
    };
    ASSERT_EQ(EndingsWorld_Run(w), "") << id;
    const std::string call = EndingsWorld_Calls(w, "scr_steam_achievement_unlock");
    const std::string achievement = call.empty() ? "" : call.substr(29, call.size() - 30);
    EXPECT_EQ(achievement + granted, want) << id;
  }
}

TEST(EndingRun, ThePhotoIsBlurredDownThenAcrossWithItsStampAndSaved) {
  EndingsWorld w;
  w.frames = 2;
  w.recordFrames = {1};
  bool saved = false, other = true;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) End(f, 2);
    if (n == 2) {
      saved = f.Call(fn_file_exists, {CValue("ending_photo_2.png")}).Bool();
      other = f.Call(fn_file_exists, {CValue("ending_photo_0.png")}).Bool();
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_TRUE(saved);
  EXPECT_FALSE(other);
  // The draws of the call (before the frame's own drawing), shader state and stamp.
  std::string photo;
  for (const std::string& d : w.draws[1]) {
    if (d.rfind("surface_save", 0) == 0) {
      photo += "save " + d.substr(d.rfind(' ') + 1);
      break;
    }
    for (const char* p : {"shader_", "draw_text", "draw_set_halign", "draw_set_alpha"}) {
      if (d.rfind(p, 0) == 0) {
        std::string line = d;
        // Uniform handles are the device's own numbers.
        if (d.rfind("shader_set_uniform_f", 0) == 0) line = "uniform" + d.substr(d.find(' ', 21));
        photo += line + "; ";
      }
    }
  }
  EXPECT_EQ(photo,
            "shader_set 22; uniform 0.008333333333333333 0.016666666666666666; uniform 0 1; shader_reset; "
            "shader_set 22; uniform 0.008333333333333333 0.016666666666666666; uniform 1 0; draw_set_halign 2; "
            "draw_set_alpha 0.85; draw_text 118 2 200X-12-7; shader_reset; draw_set_alpha 1; save ending_photo_2.png");
}

// Which ending's lines the screen shows, and what else follows the id.
struct TextCase {
  const char* what;
  int ending;
  bool timeOut, inheritanceBad;
  const char* want;  // "ending_id texts first-line"
};

TEST(EndingRun, TheFlagsChooseTheLinesAndTheIdStays) {
  const std::vector<TextCase> cases = {
      {"plain", 0, false, false, "0 2  First line of the stall."},
      {"out of days", 0, true, false, "0 3  Days line one."},
      {"bad inheritance", 8, false, true, "8 1  Empty line."},
      {"both: the second wins", 0, true, true, "0 1  Empty line."},
  };
  for (const TextCase& c : cases) {
    EndingsWorld w;
    w.frames = 1;
    std::string got;
    w.before = [&](const CScriptFrame& f, int) {
      Global(env_GAME_OVER_TIME_OUT) = CValue(c.timeOut);
      Global(env_INHERITANCE_BAD_ENDING) = CValue(c.inheritanceBad);
      End(f, c.ending);
      const CValue screen = EndingsWorld_Find(f, "obj_ending");
      got = Field(f, "obj_ending", "ending_id") + " " + Field(f, "obj_ending", "texts") + " " +
            T(f, EndingsWorld_Get(f, screen, "text")[0]);
    };
    ASSERT_EQ(EndingsWorld_Run(w), "") << c.what;
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_NE(EndingsWorld_Calls(w, "scr_write_ending_to_meta_save_controller(" + std::to_string(c.ending) + ")"), "")
        << c.what;
  }
}

TEST(EndingRun, WithoutMusicTheBusIsStillSetAndTheMountainRestartsItsLoops) {
  EndingsWorld w;
  w.frames = 1;
  std::string bus;
  w.before = [&](const CScriptFrame& f, int) {
    End(f, 5);
    const CValue sound = EndingsWorld_Find(f, "obj_sound_controller");
    bus = T(f, EndingsWorld_Get(f, sound, "audio_bus_volume")[2]) + " " + Field(f, "obj_ending", "music_playing");
    for (const char* effect : {"music_lp_effect", "music_bb_effect", "music_hp_effect"}) {
      bus += " " + T(f, Var(EndingsWorld_Get(f, sound, effect), env_bypass).Get());
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  // The low-pass and second effect are bypassed; the high-pass is the credits' own.
  EXPECT_EQ(bus, "1 -1 1 1 0");
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_sfx_play"), "scr_sfx_play(134, 1); scr_sfx_play(135, 1)");
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_steam_achievement_unlock"), "scr_steam_achievement_unlock(ACH_ENDING_MOUNTAIN)");
}

TEST(EndingRun, AnIdTheTableLacksEndsTheRunAsTheFirstEnding) {
  EndingsWorld w;
  w.frames = 1;
  std::string id;
  w.before = [&](const CScriptFrame& f, int) {
    End(f, -1);
    id = Field(f, "obj_ending", "ending_id") + " " + T(f, Global(env_END_SAVE_ENDING_ID).Get());
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(id, "0 0");
  EXPECT_NE(w.console.find("scr_create_ending: no ending -1 in the table, ending 0 instead"), std::string::npos);
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_save_game"), "scr_save_game()");
}

TEST(EndingRun, ThePrisonPhotoCentresFrameFiveOfTheMugshot) {
  for (bool controller : {false, true}) {
    EndingsWorld w;
    w.frames = 1;
    w.recordFrames = {1};
    w.before = [&](const CScriptFrame& f, int) {
      if (controller) {
        EndingsWorld_Set(f, EndingsWorld_Find(f, "obj_stats_controller"), "rw_portrait_current", CValue(1));
        EndingsWorld_Make(f, "obj_prison_ending_controller");
        w.draws[1].clear();
      }
      End(f, 4);
    };
    ASSERT_EQ(EndingsWorld_Run(w), "");
    // Without the arrest the default mugshot (80 x 60), with it the player's (60 x 40).
    const std::string sprite = EndingsWorld_Draws(w, 1, "draw_sprite ");
    EXPECT_EQ(sprite.substr(0, sprite.find(';')), controller ? "draw_sprite 2117 5 30 10" : "draw_sprite 2466 5 20 0");
  }
}

// ---- the ending screen ------------------------------------------------------------

// main_mode by step, with the steps where it changed: "1:intro 80:text_fade_in ...".
struct ScreenRun {
  std::string modes;
  std::string popups;  // "step:+" when a pop-up appears, "step:-" when it goes
  int currentText = 0;
};

ScreenRun RunScreen(EndingsWorld& w, int ending) {
  ScreenRun run;
  std::string last;
  bool popup = false;
  auto before = w.before;
  w.before = [&, before](const CScriptFrame& f, int n) {
    if (n == 1) End(f, ending);
    if (before) before(f, n);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const std::string mode = Field(f, "obj_ending", "main_mode");
    if (mode != last) run.modes += (run.modes.empty() ? "" : " ") + std::to_string(n) + ":" + mode;
    last = mode;
    const bool there = EndingsWorld_Exists(f, "obj_ending_unlock");
    if (there != popup) run.popups += (run.popups.empty() ? "" : " ") + std::to_string(n) + (there ? ":+" : ":-");
    popup = there;
    run.currentText = int(ending_kit::Num(EndingsWorld_Get(f, EndingsWorld_Find(f, "obj_ending"), "current_text")));
  };
  EXPECT_EQ(EndingsWorld_Run(w), "");
  return run;
}

TEST(EndingScreen, LinesFadeInTurnByTurnAndOnlyAnIdlePressMovesOn) {
  EndingsWorld w;
  w.frames = 700;
  w.verbsPressed[600] = {"accept"};  // the last line is still fading in
  w.clicks = {300};
  w.verbsPressed[679] = {"accept"};  // the first idle step
  const ScreenRun run = RunScreen(w, 4);
  EXPECT_EQ(run.modes, "1:intro 80:text_fade_in 679:title_fade");
}

TEST(EndingScreen, WithoutLinesOneFadeStillPasses) {
  EndingsWorld w;
  w.frames = 300;
  const ScreenRun run = RunScreen(w, 5);
  EXPECT_EQ(run.modes, "1:intro 80:text_fade_in 279:idle");
  EXPECT_EQ(run.currentText, -1);
}

// The first restart the screen asks for: "step: call" (the stand-in restarts nothing, so it asks again).
std::string FirstRestart(const EndingsWorld& w) {
  for (const EndingsWorldCall& c : w.calls) {
    if (c.text.rfind("scr_game_restart", 0) == 0) return std::to_string(c.step) + ": " + c.text;
  }
  return "";
}

TEST(EndingScreen, UnlocksComeOneAfterAnotherThenTheRestartCarriesTheMusic) {
  // The first ending ever, "prison": the truck, then its own unlock; its music is no song group.
  EndingsWorld w;
  w.frames = 1010;
  w.verbsPressed[679] = {"accept"};
  // title_fade: 679..798, title_idle from 798. Each pop-up fades in for 30 steps.
  w.keysPressed[840] = {32};
  w.keysPressed[900] = {32};
  const ScreenRun run = RunScreen(w, 4);
  EXPECT_EQ(run.modes, "1:intro 80:text_fade_in 679:title_fade 798:title_idle 930:main_menu_fade");
  EXPECT_EQ(run.popups, "798:+ 869:- 870:+ 929:-");
  // The track and where it has got to, so the title goes on with it.
  const std::string restart = FirstRestart(w);
  ASSERT_EQ(restart.rfind("1009: scr_game_restart(62, ", 0), 0u) << restart;
  const double position = std::stod(restart.substr(27));
  EXPECT_NEAR(position, 1009 / 60.0, 0.5);
}

TEST(EndingScreen, AnEndingWithoutMusicRestartsWithNoTrack) {
  EndingsWorld w;
  w.frames = 600;
  w.verbsPressed[279] = {"accept"};  // taken in the first idle step
  for (int n = 400; n <= 600; ++n) w.keysPressed[n] = {32};
  const ScreenRun run = RunScreen(w, 5);
  EXPECT_EQ(run.modes.substr(0, 54), "1:intro 80:text_fade_in 279:title_fade 398:title_idle ");
  EXPECT_EQ(FirstRestart(w).substr(FirstRestart(w).find(':')), ": scr_game_restart(-1, 0)");
}

// ---- the arrest -------------------------------------------------------------------

TEST(PrisonEnding, PortraitChoosesTheMugshotAndFlashesAreRemoved) {
  for (double portrait : {0.0, 1.0, 2.0}) {
    EndingsWorld w;
    w.frames = 1;
    std::string got;
    w.before = [&](const CScriptFrame& f, int) {
      EndingsWorld_Set(f, EndingsWorld_Find(f, "obj_stats_controller"), "rw_portrait_current", CValue(portrait));
      EndingsWorld_Make(f, "obj_passive_effect_flash");
      EndingsWorld_Make(f, "obj_passive_effect_flash");
      EndingsWorld_Make(f, "obj_prison_ending_controller");
      got = Field(f, "obj_prison_ending_controller", "mugshot_sprite") + " " +
            Field(f, "obj_prison_ending_controller", "mugshot_x") + " " +
            (EndingsWorld_Exists(f, "obj_passive_effect_flash") ? "flash" : "none");
    };
    ASSERT_EQ(EndingsWorld_Run(w), "");
    EXPECT_EQ(got, portrait == 1.0 ? "2117 210 none" : "2116 200 none") << portrait;
  }
}

TEST(PrisonEnding, TheFlashLightsFramesTwoAndThreeAndTheEndingStartsInStep466) {
  EndingsWorld w;
  w.frames = 470;
  for (int n = 360; n <= 390; ++n) w.recordFrames.insert(n);
  int ending = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_prison_ending_controller");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (ending == 0 && EndingsWorld_Exists(f, "obj_ending")) ending = n;
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  std::string full, half;
  for (int n = 360; n <= 390; ++n) {
    const std::string clear = EndingsWorld_Draws(w, n, "draw_clear_alpha");
    if (clear == "draw_clear_alpha 16777215 1") full += std::to_string(n) + " ";
    if (clear == "draw_clear_alpha 16777215 0.5") half += std::to_string(n) + " ";
  }
  // The mugshot animation starts in step 358; with six frames each lasts six steps.
  EXPECT_EQ(full, "369 370 371 372 373 374 ");
  EXPECT_EQ(half, "375 376 377 378 379 380 ");
  EXPECT_EQ(ending, 466);
  EXPECT_NE(EndingsWorld_Calls(w, "scr_road_controller_add_c_car"), "");
}

TEST(PrisonEnding, AcceptingTheEndingHidesTheMugshotAndKeepsTheOverlay) {
  EndingsWorld w;
  // The prison ending's screen (from step 466) is idle some 680 steps later; accept is held down to it.
  w.frames = 1200;
  for (int n = 1100; n <= 1200; ++n) {
    w.verbsPressed[n] = {"accept"};
    w.recordFrames.insert(n);
  }
  int done = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_prison_ending_controller");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (done == 0 && Field(f, "obj_prison_ending_controller", "mode") == "done") done = n;
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  ASSERT_GT(done, 1100);
  // The screen made in step 466 takes its first step in the next one.
  EXPECT_EQ(done, 467 + 678);
  EXPECT_NE(EndingsWorld_Draws(w, done - 1, "draw_sprite 2116"), "");
  EXPECT_EQ(EndingsWorld_Draws(w, done, "draw_sprite 2116"), "");
  // The overlay is still drawn at full opacity.
  EXPECT_NE(EndingsWorld_Draws(w, done, "").find("draw_set_alpha 1; draw_rectangle 0 0 480 270 0"), std::string::npos);
}

// ---- achievements through the store platform -------------------------------------------
// Each ending's achievement through the game's own reporting script to a
// store platform that answers as a ready one would: the platform's functions
// are built-ins of their names for the length of the run (the endings' world
// has no package, so the names bind to them), and they keep what they were told.

CVariableBinding unlock_script{"scr_steam_achievement_unlock"};
bool g_ready = false;
std::vector<std::string> g_told;

void Ready(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, g_ready ? 1 : 0); }
void SetAchievement(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* name = argc > 0 && RValue_Kind(&args[0]) == VALUE_STRING ? RValue_StringText(&args[0]) : "?";
  g_told.push_back(std::string("set ") + name);
  RValue_InitReal(result, 1);
}
void Update(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  g_told.push_back("update");
  RValue_InitReal(result, 1);
}

// The built-in groups as the run registers them, and the platform after them.
void RegisterWithPlatform() {
  InitQXLFunctions();
  BuiltinFunction_Register("steam_initialised", &Ready, 0);
  BuiltinFunction_Register("steam_stats_ready", &Ready, 0);
  BuiltinFunction_Register("steam_set_achievement", &SetAchievement, 1);
  BuiltinFunction_Register("steam_update", &Update, 0);
}

// What the platform was told when ending `id` closed the run.
std::vector<std::string> Told(int id, bool ready) {
  g_ready = ready;
  g_told.clear();
  EndingsWorld w;
  w.frames = 1;
  // The game's own reporting script in place of the world's stand-in.
  w.create = [](const CScriptFrame&) {
    Global(unlock_script) = CValue::Method(&qxl_Script_scr_steam_achievement_unlock, nullptr);
  };
  w.before = [id](const CScriptFrame& f, int) { f.Call(qxl_Script_scr_create_ending, {CValue(id)}); };
  // A package an earlier game declared outlives its run and would take the names first.
  Extension_FreeAll();
  const auto saved = GameData_Hooks.initQXLFunctions;
  GameData_Hooks.initQXLFunctions = &RegisterWithPlatform;
  const std::string failure = EndingsWorld_Run(w);
  GameData_Hooks.initQXLFunctions = saved;
  EXPECT_EQ(failure, "") << id;
  return g_told;
}

TEST(EndingAchievements, EachEndingTellsTheReadyPlatformItsOwnOnce) {
  using V = std::vector<std::string>;
  const std::vector<std::pair<int, V>> cases = {
      {0, {"set ACH_ENDING_FAIL", "update"}},        {1, {}},  // the time-out keeps no achievement of its own
      {2, {"set ACH_ENDING_RACE", "update"}},        {3, {"set ACH_ENDING_FESTIVAL", "update"}},
      {4, {"set ACH_ENDING_JAIL", "update"}},        {5, {"set ACH_ENDING_MOUNTAIN", "update"}},
      {6, {"set ACH_ENDING_WORK", "update"}},        {7, {"set ACH_ENDING_REHAB", "update"}},
      {8, {"set ACH_ENDING_INHERITANCE", "update"}}, {9, {}},
      {10, {"set ACH_ENDING_PARTY", "update"}},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(Told(id, true), want) << id;
  // A platform whose statistics are not ready is told nothing.
  EXPECT_EQ(Told(0, false), V{});
}

}  // namespace ending_run_test
