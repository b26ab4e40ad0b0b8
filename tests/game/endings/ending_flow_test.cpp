// Whole-game runs of a run's end, both going on from the first run's saved
// file with the tank nearly dry: the black-out's unanswered call ends the run and
// the restart leads to the ending book; a lasting progress that holds every
// ending and the true one offers STAND UP after the restart, which plays the
// epilogue and the credits and restarts the game; that run is also heard, in
// a capture file.
// Invariant: the starting file is the first run's golden save, changed only
// where a line says so; a change that finds no line fails the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/ScenarioHarness.h"

namespace ending_flow_test {

const char* const kSaveFile = "savedata/savedata.ini";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces every line `from` (whole, with its line break) by `to`; false
// when there is none.
bool Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::string line = "\r\n" + from + "\r\n";
  bool found = false;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + to.size())) {
    text.replace(at + 2, from.size(), to);
    found = true;
  }
  return found;
}

// The first run's save as one that can be continued: past its tutorials (the
// car menu whole), the letters taken, a worn car (health 1) and 0.05 of gas,
// which the road drinks at once.
std::string EmptyTankRun() {
  std::string text = ReadFile(Scenario_SourceRoot() + "/tests/game/golden/save_first_run.ini");
  EXPECT_TRUE(Replace(text, "save_exists=\"0.000000\"", "save_exists=\"1.000000\""));
  EXPECT_TRUE(Replace(text, "car_health=\"16.000000\"", "car_health=\"1.000000\""));
  EXPECT_TRUE(Replace(text, "counter_40=\"0.000000\"", "counter_40=\"1.000000\""));
  EXPECT_TRUE(Replace(text, "counter_42=\"1.000000\"", "counter_42=\"0.000000\""));
  EXPECT_TRUE(Replace(text, "counter_52=\"0.000000\"", "counter_52=\"1.000000\""));
  EXPECT_TRUE(Replace(text, "gas=\"10.000000\"", "gas=\"0.050000\""));
  return text;
}

// The same run with a lasting progress that has reached the nine endings
// and holds every unlock, the true ending's among them.
std::string EveryEndingRun() {
  std::string text = EmptyTankRun();
  std::string meta = "endings_done=\"9.000000\"";
  const char* const endings[] = {"game_over", "race",        "festival", "prison", "mountain",
                                 "work",      "inheritance", "rehab",    "party"};
  for (int i = 0; i < 9; ++i) {
    const std::string n = std::to_string(i);
    meta += "\r\nending_done_" + n + "=\"" + endings[i] + "\"\r\nending_hhs_" + n + "=\"0.000000\"\r\nending_km_" + n +
            "=\"" + std::to_string(120 * (i + 1)) + ".000000\"\r\nending_memories_" + n + "=\"0.000000\"";
  }
  EXPECT_TRUE(Replace(text, "endings_done=\"0.000000\"", meta));
  for (int u = 0; u < 15; ++u) {
    const std::string key = "unlock_got_" + std::to_string(u) + "=";
    EXPECT_TRUE(Replace(text, key + "\"0.000000\"", key + "\"1.000000\"")) << key;
  }
  return text;
}

ScenarioResult RunFlow(const std::string& name, const std::string& save) {
  return Scenario_Run("tests/game/endings/" + name + ".scenario", {{kSaveFile, save}});
}

// The rooms of the dumps, in order.
std::vector<int> Rooms(const ScenarioResult& r) {
  std::vector<int> rooms;
  for (const ScenarioDump& d : r.dumps) rooms.push_back(d.room);
  return rooms;
}

// The 16-bit samples of a capture (empty when the file is not one).
std::vector<int16_t> WaveSamples(const std::string& path, int* channels) {
  const std::string b = ReadFile(path);
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(36, 4, "data") != 0 || u16(34) != 16) return {};
  *channels = int(u16(22));
  std::vector<int16_t> samples(std::min<size_t>(u32(40), b.size() - 44) / 2);
  std::memcpy(samples.data(), b.data() + 44, samples.size() * 2);
  return samples;
}

// The level of the capture over steps [from, to): step n ends n / 60 s into
// it, 800 sample frames a step at 48 kHz.
double Rms(const std::vector<int16_t>& samples, int channels, int from, int to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(from) * 800 * channels; i < size_t(to) * 800 * channels && i < samples.size(); ++i, ++n) {
    sum += double(samples[i]) * samples[i];
  }
  return n > 0 ? std::sqrt(sum / double(n)) : -1;
}

bool Has(const std::string& json, const std::string& text) { return json.find(text) != std::string::npos; }

TEST(EndingFlowScenario, TheBlackOutsUnansweredCallEndsTheRunAndTheRestartOpensTheBook) {
  const ScenarioResult r = RunFlow("ending_restart", EmptyTankRun());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(Rooms(r), (std::vector<int>{3, 3, 3, 3, 3, 3, 1, 4, 4}));
  // The black-out came from the road, and the call went unanswered.
  EXPECT_EQ(r.dumps[0].census.count("obj_black_out"), 1u);
  EXPECT_TRUE(Has(r.json, "\"obj_black_out.from_mode\": \"road\""));
  EXPECT_TRUE(Has(r.json, "\"obj_black_out.phone_success\": false"));
  EXPECT_EQ(r.dumps[2].census.count("obj_black_out"), 0u);
  EXPECT_EQ(r.dumps[2].census.count("obj_ending"), 1u);
  EXPECT_TRUE(Has(r.json, "\"obj_ending.ending_id\": 0"));
  // The three pop-ups, the song's in the lasting progress's own words.
  EXPECT_TRUE(Has(r.json, "\"obj_ending_unlock.text\": \"A new car waits in the garage: the Truck\""));
  EXPECT_TRUE(Has(r.json, "\"obj_ending_unlock.text\": \"Overpass Lullaby by Cass Ambrose added to music library.\""));
  // After the restart one of each object the restart makes, and no trace of the run's end.
  for (const ScenarioDump& d : {r.dumps[6], r.dumps[7]}) {
    for (const auto& [object, count] : d.census) {
      if (object != "obj_button") {
        EXPECT_EQ(count, 1) << d.frame << " " << object;
      }
    }
    for (const char* gone : {"obj_ending", "obj_black_out", "obj_road_controller", "obj_ending_unlock"}) {
      EXPECT_EQ(d.census.count(gone), 0u) << d.frame << " " << gone;
    }
  }
  EXPECT_TRUE(Has(r.json, "\"obj_meta_save_controller.endings_done\": 1"));
  EXPECT_EQ(r.dumps[8].census.count("obj_ending_book"), 1u);
  EXPECT_EQ(Scenario_CheckGolden("ending_restart", r.json), "");
}

TEST(EndingFlowScenario, StandUpPlaysTheEpilogueAndTheCreditsAndRestartsTheGame) {
  // What the player hears goes to a capture file as well.
  const std::string wav =
      (std::filesystem::temp_directory_path() / ("epilogue_credits_" + std::to_string(getpid()) + ".wav")).string();
  setenv("ENGINE_AUDIO_WAV", wav.c_str(), 1);
  const ScenarioResult r = RunFlow("epilogue_credits", EveryEndingRun());
  unsetenv("ENGINE_AUDIO_WAV");
  int channels = 0;
  const std::vector<int16_t> samples = WaveSamples(wav, &channels);
  std::filesystem::remove(wav);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(Rooms(r), (std::vector<int>{1, 4, 4, 9, 9, 9, 9, 10, 10, 10, 0}));
  EXPECT_TRUE(Has(r.json, "\"obj_title_screen_controller.show_ending_button\": true"));
  EXPECT_EQ(r.dumps[3].census.count("obj_3d_ending"), 1u);
  EXPECT_TRUE(Has(r.json, "\"obj_3d_ending.current_dialogue\": 11"));
  EXPECT_EQ(r.dumps[7].census.count("obj_credits"), 1u);
  EXPECT_TRUE(Has(r.json, "\"obj_credits.mode\": \"done\""));
  // The lasting progress is unchanged by an ending reached before.
  EXPECT_TRUE(Has(r.json, "\"obj_meta_save_controller.endings_done\": 9"));
  // What was heard: the epilogue's closing fade stopped every sound; the credits room (4176) plays its
  // 12 s music from 9.6 s in, so 2.4 s (144 steps) of it, and then nothing until the restart.
  ASSERT_EQ(channels, 2) << wav;
  EXPECT_EQ(Rms(samples, channels, 4030, 4170), 0);
  EXPECT_GT(Rms(samples, channels, 4180, 4310), 1000);
  EXPECT_EQ(Rms(samples, channels, 4330, 4995), 0);
  EXPECT_EQ(Scenario_CheckGolden("epilogue_credits", r.json), "");
}

}  // namespace ending_flow_test
