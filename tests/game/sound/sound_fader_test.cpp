// The sound fader started through the fade script, read from the audio calls
// it makes on its sound step by step: a straight line down from full gain
// whatever the sound had, then gain 1 and the stop in the last step; fades
// of one step, none and a negative length end in the first step; two faders
// on one sound both run to their ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsNames.h"
#include "tests/game/sound/sound_world.h"

namespace sound_fader_test {

using namespace sound_world;

QXL_BUILTIN(audio_play_sound);
QXL_BUILTIN(audio_sound_get_gain);

std::string Short(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", d);
  return text;
}

TEST(SoundFader, FadesDownInAStraightLineThenRestoresAndStops) {
  struct Case {
    const char* what;
    double start;               // the sound's gain before the fade
    std::vector<double> fades;  // lengths of the faders started on it, in order
    const char* calls;          // the faders' calls on the sound, a step a group
  };
  const Case cases[] = {
      {"20 steps",
       1,
       {20},
       "0.95 | 0.9 | 0.85 | 0.8 | 0.75 | 0.7 | 0.65 | 0.6 | 0.55 | 0.5 | 0.45 | 0.4 | 0.35 | 0.3 | 0.25 | 0.2 | 0.15 | "
       "0.1 | 0.05 | 0 1 stop | "},
      {"from 0.3", 0.3, {20}, "0.95 | 0.9 | 0.85 | "},
      {"one step", 1, {1}, "0 1 stop | "},
      {"no length", 1, {0}, "0 1 stop | "},
      {"negative length", 1, {-5}, "0 1 stop | "},
      {"two faders",
       1,
       {4, 8},
       "0.75 0.875 | 0.5 0.75 | 0.25 0.625 | 0 1 stop 0.5 | 0.375 | 0.25 | 0.125 | 0 1 stop | "},
  };
  SoundWorld w;
  w.frames = 24;
  std::vector<std::string> handles;
  std::vector<std::string> got(std::size(cases));
  std::vector<std::string> heard(std::size(cases));
  std::string faders;
  size_t seen = 0;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      for (const Case& c : cases) {
        const CValue sound =
            f.Call(fn_audio_play_sound, {Game_ObjectIndex(f, "snd_test_town"), CValue(1), CValue(true)});
        f.Call(fn_audio_sound_gain, {sound, CValue(c.start), CValue(0)});
        for (double length : c.fades) Call(f, "scr_sound_fade_out", {sound, CValue(length)});
        handles.push_back(Text(f, sound));
      }
      seen = w.audio.size();
      return;
    }
    // The calls of this step, by sound.
    std::vector<std::string> step(std::size(cases));
    for (; seen < w.audio.size(); ++seen) {
      const std::string& line = w.audio[seen];
      for (size_t i = 0; i < handles.size(); ++i) {
        const std::string& h = handles[i];
        if (line == "audio_stop_sound " + h) step[i] += " stop";
        const std::string gain = "audio_sound_gain " + h + " ";
        if (line.rfind(gain, 0) == 0) step[i] += " " + Short(std::stod(line.substr(gain.size())));
      }
    }
    for (size_t i = 0; i < step.size(); ++i) {
      if (!step[i].empty()) got[i] += step[i].substr(1) + " | ";
    }
    // What the sound from 0.3 holds after the first step: the jump to 0.95.
    if (n == 2) heard[1] = Short(f.Call(fn_audio_sound_get_gain, {CValue(std::stod(handles[1]))}).Real());
    faders += std::to_string(f.Call(fn_instance_number, {Game_ObjectIndex(f, "obj_sound_fader")}).Int()) + " ";
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string want = cases[i].calls;
    // The case from 0.3 is checked over its first steps only.
    EXPECT_EQ(i == 1 ? got[i].substr(0, want.size()) : got[i], want) << cases[i].what;
  }
  EXPECT_EQ(heard[1], "0.95");
  // Seven faders: three end in their first step, the two-fader case's in steps 4 and 8, the twenty-step ones in
  // step 20.
  EXPECT_EQ(faders, "4 4 4 3 3 3 3 2 2 2 2 2 2 2 2 2 2 2 2 0 0 0 0 ");
}

}  // namespace sound_fader_test
