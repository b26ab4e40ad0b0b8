// The music-unlock pop-up over whole timed runs: the CD's rise and spin-down,
// the letter ring's slots and turn, the preview's start, the sparkles, the
// titles' timing to "idle", input before and at "idle", the outro and the
// destruction; the car music paused and resumed only when it was playing;
// then what a frame draws, from the dimming to the artist name on top.
// The pop-up is made in the End Step of the first step, so its own step s
// is read in the End Step of step s + 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "tests/game/sound/sound_world.h"

namespace music_unlock_test {

using namespace sound_world;

QXL_BUILTIN(variable_instance_get);
QXL_VAR(scr_music_pause);
QXL_VAR(scr_music_resume);
QXL_VAR(scr_music_disable_cds);

// The car music's and the CD list's scripts, by the pop-up step that called them.
std::string g_music;
int g_step = 0;
QXL_SCRIPT(music_unlock_test_pause) { g_music += "pause@" + std::to_string(g_step) + " "; }
QXL_SCRIPT(music_unlock_test_resume) { g_music += "resume@" + std::to_string(g_step) + " "; }
QXL_SCRIPT(music_unlock_test_disable) { g_music += "disable@" + std::to_string(g_step) + " "; }

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }
std::string Fixed(double d, int places = 2) {
  std::ostringstream out;
  out.precision(places);
  out << std::fixed << d;
  return out.str();
}

// The interface colours the game's first setup sets.
void Colours() {
  Global(var_MENU_COL) = CValue(1448724);
  Global(var_TEXT_COL) = CValue(14482941);
}

struct Album {
  int songs;
  bool musicPaused;  // the car's player was playing but paused
  std::function<bool(int step)> click, accept;
};

// One run: the facts of each pop-up step, and what the pop-up's scripts were called with.
struct UnlockRun {
  std::map<int, std::map<std::string, std::string>> at;
  std::map<int, int> sparkles;  // new sparkle calls per step
  std::vector<std::string> sparkleCalls;
  int previewStep = -1, gone = -1;
  std::string previewAudio;
  std::string music;
  std::map<std::string, std::string> create;
};

UnlockRun Play(const Album& album, int frames) {
  UnlockRun run;
  g_music.clear();
  SoundWorld w;
  w.frames = frames;
  CValue popup;
  size_t calls = 0;
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(album.click(g_step)); };
  w.answers["input_check_pressed"] = [&](const CScriptFrame&) { return CValue(album.accept(g_step)); };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    Colours();
    Global(var_scr_music_pause) = CValue::Method(&qxl_Script_music_unlock_test_pause, nullptr);
    Global(var_scr_music_resume) = CValue::Method(&qxl_Script_music_unlock_test_resume, nullptr);
    Global(var_scr_music_disable_cds) = CValue::Method(&qxl_Script_music_unlock_test_disable, nullptr);
    MakeController(f);
    const CValue menu = Make(f, "obj_snd_music_menu");
    f.Call(fn_variable_instance_set, {menu, CValue("playing"), CValue(true)});
    f.Call(fn_variable_instance_set, {menu, CValue("paused"), CValue(album.musicPaused)});
  };
  const auto get = [&](const CScriptFrame& f, const char* name) {
    return f.Call(fn_variable_instance_get, {popup, CValue(name)});
  };
  w.after = [&](const CScriptFrame& f, int n) {
    g_step = n;  // the pop-up's next Step is its step n
    if (n == 1) {
      popup = Make(f, "obj_music_unlock");
      for (const char* name : {"mode", "cd_y", "cd_r", "cd_tween_y_out", "new_music_letters", "songs_y_start",
                               "red_line_y", "paused_music", "music_playing", "depth"}) {
        run.create[name] = S(f, get(f, name));
      }
      for (int i : {0, 6, 22, 26}) {
        run.create["slot " + std::to_string(i)] =
            "\"" + S(f, get(f, "new_music_letter")[i].Get()) + "\" " + Fixed(get(f, "nml_dir")[i].Get().Real());
      }
      // What the creator sets, as the unlock script does.
      f.Call(fn_variable_instance_set, {popup, CValue("artist_text"), CValue("Tin Can Choir")});
      const char* titles[] = {"One Way", "Two Lanes", "Three Stops", "Four Wheels", "Five Miles"};
      CValue title = ArrayOf(f, {}), wob = ArrayOf(f, {}), alpha = ArrayOf(f, {}), drop = ArrayOf(f, {});
      for (int i = 0; i < album.songs; ++i) {
        title[i] = CValue(titles[i]);
        wob[i] = CValue(15 * i);
        alpha[i] = CValue(0);
        drop[i] = CValue(16);
      }
      f.Call(fn_variable_instance_set, {popup, CValue("song_title"), title});
      f.Call(fn_variable_instance_set, {popup, CValue("songs"), CValue(album.songs)});
      f.Call(fn_variable_instance_set, {popup, CValue("song_wob_dir"), wob});
      f.Call(fn_variable_instance_set, {popup, CValue("song_alpha"), alpha});
      f.Call(fn_variable_instance_set, {popup, CValue("song_tween_y"), drop});
      f.Call(fn_variable_instance_set, {popup, CValue("music_to_play"), Game_ObjectIndex(f, "mus_test_long")});
      f.Call(fn_variable_instance_set, {popup, CValue("music_to_play_track_pos"), CValue(12)});
      calls = w.calls.size();
      return;
    }
    const int s = n - 1;
    int made = 0;
    for (size_t i = calls; i < w.calls.size(); ++i) {
      if (w.calls[i].rfind("scr_create_gui_effect(", 0) != 0) continue;
      ++made;
      run.sparkleCalls.push_back(w.calls[i]);
    }
    calls = w.calls.size();
    run.sparkles[s] = made;
    if (!f.Call(fn_instance_exists, {popup}).Bool()) {
      if (run.gone == -1) run.gone = s;
      return;
    }
    if (run.previewStep == -1 && get(f, "music_playing").Real() != -1) {
      run.previewStep = s;
      const std::string handle = S(f, get(f, "music_playing"));
      for (const std::string& line : w.audio) {
        if (line.find(" " + handle + " ") != std::string::npos || line.rfind("audio_play_sound_on music", 0) == 0) {
          run.previewAudio += line + "; ";
        }
      }
    }
    auto& facts = run.at[s];
    for (const char* name : {"mode", "outro_t", "draw_cd", "show_cd_text", "make_sparkles", "current_song"}) {
      facts[name] = S(f, get(f, name));
    }
    facts["cd_y"] = Fixed(get(f, "cd_y").Real());
    facts["cd_is"] = Fixed(get(f, "cd_is").Real());
    facts["spin"] = Fixed(get(f, "text_spin_dir").Real());
    facts["outro_scale"] = Fixed(get(f, "outro_scale").Real(), 4);
    facts["red_line_ii"] = Fixed(get(f, "red_line_ii").Real());
  };
  EXPECT_EQ(SoundWorld_Run(w), "");
  run.music = g_music;
  return run;
}

TEST(MusicUnlock, FiveSongsRiseRevealPreviewSparklesIdleAndOutro) {
  // The accept input at step 1 and in the step before "idle" is ignored; the one after it starts the outro.
  const Album album{5, false, [](int) { return false; }, [](int s) { return s == 1 || s == 307 || s == 309; }};
  const UnlockRun run = Play(album, 372);

  const std::map<std::string, std::string> create = {
      {"mode", "intro"},
      {"cd_r", "96"},
      {"cd_y", "366"},
      {"cd_tween_y_out", "366"},
      {"new_music_letters", "27"},
      {"red_line_y", "97"},
      {"songs_y_start", "115"},
      {"paused_music", "true"},
      {"music_playing", "-1"},
      {"depth", "-996"},
      {"slot 0", "\"N\" 180.00"},
      {"slot 6", "\"M\" 100.00"},
      {"slot 22", "\"!\" -113.33"},
      {"slot 26", "\"\" -166.67"},
  };
  for (const auto& [key, value] : create) EXPECT_EQ(run.create.at(key), value) << key;

  // The rise overshoots by about a tenth of its 266 pixels and settles at 100 in step 30.
  int lowest = 1;
  for (int s = 1; s <= 30; ++s) {
    if (std::stod(run.at.at(s).at("cd_y")) < std::stod(run.at.at(lowest).at("cd_y"))) lowest = s;
  }
  const double overshoot = (100 - std::stod(run.at.at(lowest).at("cd_y"))) / 266;
  EXPECT_NEAR(overshoot, 0.10, 0.015);
  EXPECT_NEAR(lowest, 17, 2);
  EXPECT_EQ(run.at.at(30).at("cd_y"), "100.00");

  // The spin-down ends in step 120: the CD gives way to the ring, which has turned all along.
  EXPECT_EQ(run.at.at(119).at("draw_cd"), "true");
  EXPECT_EQ(run.at.at(120).at("draw_cd"), "false");
  EXPECT_EQ(run.at.at(120).at("show_cd_text"), "true");
  EXPECT_EQ(run.at.at(120).at("cd_is"), "0.15");
  EXPECT_EQ(run.at.at(120).at("spin"), "853.83");
  EXPECT_EQ(run.at.at(121).at("spin"), "854.83");

  // The preview starts a quarter into the name's growth, at the creator's position, ramping in 30 ms.
  EXPECT_EQ(run.previewStep, 129);
  EXPECT_EQ(run.at.at(128).at("make_sparkles"), "false");
  EXPECT_NE(run.previewAudio.find("audio_play_sound_on music ref sound 361 0"), std::string::npos) << run.previewAudio;
  EXPECT_NE(run.previewAudio.find("audio_sound_set_track_position"), std::string::npos) << run.previewAudio;
  EXPECT_NE(run.previewAudio.find(" 12; "), std::string::npos) << run.previewAudio;
  EXPECT_NE(run.previewAudio.find(" 1 30; "), std::string::npos) << run.previewAudio;

  // Sparkles from step 153, one a step, on the surface, just above the pop-up.
  EXPECT_EQ(run.sparkles.at(152), 0);
  for (int s = 153; s < 368; ++s) ASSERT_EQ(run.sparkles.at(s), 1) << "step " << s;
  for (const std::string& call : run.sparkleCalls) {
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(call.c_str(), "scr_create_gui_effect(%d, %d,", &x, &y), 2) << call;
    EXPECT_TRUE(x >= 0 && x <= 480 && y >= 0 && y <= 270) << call;
    EXPECT_NE(call.find(", -995, false, 16777215, 1)"), std::string::npos) << call;
  }

  // Titles one per 30 steps from step 159; "idle" in step 308; the accept a step later.
  EXPECT_EQ(run.at.at(188).at("current_song"), "1");
  EXPECT_EQ(run.at.at(307).at("mode"), "intro");
  EXPECT_EQ(run.at.at(308).at("mode"), "idle");
  EXPECT_EQ(run.at.at(309).at("mode"), "outro");
  EXPECT_EQ(run.at.at(309).at("outro_scale"), Fixed(std::pow(2, -1.0 / 6), 4));
  EXPECT_EQ(run.at.at(367).at("outro_t"), "59");
  EXPECT_EQ(run.gone, 368);
  // Paused at creation (it was playing), resumed when the outro ended; the CDs disabled on the way out.
  EXPECT_EQ(run.music, "pause@1 resume@368 disable@368 ");
}

TEST(MusicUnlock, ThreeSongsIgnoreClicksUntilIdleAndLeavePausedMusicAlone) {
  // Clicks in every step: only the one in the step that turns "idle" counts.
  const Album album{3, true, [](int) { return true; }, [](int) { return false; }};
  const UnlockRun run = Play(album, 310);
  EXPECT_EQ(run.create.at("paused_music"), "false");
  EXPECT_EQ(run.at.at(247).at("mode"), "intro");
  EXPECT_EQ(run.at.at(248).at("mode"), "outro");
  EXPECT_EQ(run.at.at(248).at("outro_t"), "1");
  // The line runs back at 0.3 frames a step from its last frame, 11.
  EXPECT_EQ(run.at.at(248).at("red_line_ii"), "10.70");
  EXPECT_EQ(run.gone, 307);
  // The car's player was paused already: neither paused nor resumed.
  EXPECT_EQ(run.music, "disable@307 ");
}

// A frame's drawing, parsed from the draw log.
struct Text3 {
  double x, y;
  std::string text;
};
std::vector<Text3> Texts(const std::vector<std::string>& frame) {
  std::vector<Text3> out;
  for (const std::string& line : frame) {
    if (line.rfind("draw_text_transformed ", 0) != 0) continue;
    std::istringstream in(line.substr(22));
    Text3 t{};
    in >> t.x >> t.y >> t.text;
    out.push_back(t);
  }
  return out;
}

TEST(MusicUnlock, DrawDimsTheSceneThenDrawsCdRingLineTitlesAndName) {
  SoundWorld w;
  w.record = true;
  w.frames = 312;
  std::map<int, std::vector<std::string>> frames;  // by pop-up step
  std::map<int, std::string> facts;
  CValue popup;
  g_music.clear();
  w.answers["scr_draw_gui_begin"] = [&](const CScriptFrame&) {
    w.draws.push_back("gui begin");
    return CValue();
  };
  w.answers["scr_draw_gui_end"] = [&](const CScriptFrame&) {
    w.draws.push_back("gui end");
    return CValue();
  };
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(g_step >= 248); };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      Colours();
      Global(var_scr_music_disable_cds) = CValue::Method(&qxl_Script_music_unlock_test_disable, nullptr);
      MakeController(f);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // What was drawn since the last End Step is the frame of the pop-up's step n - 1.
    frames[n - 2] = w.draws;
    w.draws.clear();
    g_step = n;
    if (n == 1) {
      popup = Make(f, "obj_music_unlock");
      f.Call(fn_variable_instance_set, {popup, CValue("songs"), CValue(3)});
      f.Call(fn_variable_instance_set, {popup, CValue("artist_text"), CValue("Tin Can Choir")});
      return;
    }
    if (f.Call(fn_instance_exists, {popup}).Bool()) {
      facts[n - 1] = S(f, f.Call(fn_variable_instance_get, {popup, CValue("text_spin_dir")})) + " " +
                     S(f, f.Call(fn_variable_instance_get, {popup, CValue("artist_text_dir")})) + " " +
                     S(f, f.Call(fn_variable_instance_get, {popup, CValue("outro_scale")}));
    }
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const auto count = [](const std::vector<std::string>& frame, const std::string& prefix) {
    return Count(frame, prefix);
  };

  // Step 1: the dimming goes to the scene before the block opens; only the CD shows (the titles at alpha 0, the
  // name at scale 0 are still drawn).
  const std::vector<std::string>& first = frames.at(1);
  ASSERT_GE(first.size(), 6u);
  EXPECT_EQ(first[0], "draw_set_colour 1448724");
  EXPECT_EQ(first[1], "draw_set_alpha 0.55");
  EXPECT_EQ(first[2], "draw_rectangle 0 0 480 270 0");
  EXPECT_EQ(first[3], "draw_set_alpha 1");
  EXPECT_EQ(first[4], "gui begin");
  EXPECT_EQ(first[5].rfind("draw_sprite_ext spr_music_unlock_cd ", 0), 0u) << first[5];
  EXPECT_EQ(first.back(), "gui end");
  EXPECT_EQ(count(first, "draw_sprite spr_music_unlock_red_line"), 0u);
  EXPECT_EQ(count(first, "draw_text_transformed "), 9u * (3 * 6 + 10));

  // Step 200: no CD, the ring's 27 slots (shadow, then letter), the line, six copies a title, ten of the name.
  const std::vector<std::string>& full = frames.at(200);
  EXPECT_EQ(count(full, "draw_sprite_ext spr_music_unlock_cd"), 0u);
  EXPECT_EQ(count(full, "draw_sprite spr_music_unlock_red_line"), 1u);
  const std::vector<Text3> texts = Texts(full);
  ASSERT_EQ(texts.size(), 9u * (27 * 2 + 3 * 6 + 10));
  std::istringstream state(facts.at(200));
  double spin = 0, dir = 0;
  state >> spin >> dir;
  const double rad = 3.14159265358979323846 / 180;
  // Slot 0 ("N"): the shadow's final copy at radius 100, the letter's at 102 (96 + 6, fully grown).
  const double a = (spin + 180) * rad;
  EXPECT_EQ(texts[8].text, "N");
  EXPECT_NEAR(texts[8].x, 240 + 100 * std::cos(a), 0.01);
  EXPECT_NEAR(texts[8].y, 100 - 100 * std::sin(a), 0.01);
  EXPECT_NEAR(texts[17].x, 240 + 102 * std::cos(a), 0.01);
  EXPECT_NEAR(texts[17].y, 100 - 102 * std::sin(a), 0.01);
  size_t titles = 0, names = 0;
  for (const Text3& t : texts) {
    titles += t.text == "Gravel" || t.text == "Night" || t.text == "Exit";
    names += t.text == "Tin";
  }
  EXPECT_EQ(titles, 9u * 6 * 3);
  EXPECT_EQ(names, 9u * 10);
  // The name's last copy is on top, 9 pixels along its direction.
  EXPECT_EQ(texts.back().text, "Tin");
  EXPECT_NEAR(texts.back().x, 240 + 9 * std::cos(dir * rad), 0.01);
  EXPECT_NEAR(texts.back().y, 102 - 9 * std::sin(dir * rad), 0.01);
  EXPECT_EQ(full.back(), "gui end");

  // The last frame drawn is outro step 59 (the outro starts in step 248), nearly faded; then nothing.
  const std::vector<std::string>& last = frames.at(306);
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last[1].rfind("draw_set_alpha 0.000", 0), 0u) << last[1];
  EXPECT_EQ(frames.at(307).size(), 0u);
}

}  // namespace music_unlock_test
