// Hand-edited save files: mutated INI texts fed to the meta save's start-up
// read and to the whole load of a run, one run of the test world for all of
// them. Whatever the text, the read ends, raises no script error and
// leaves the progress's counts whole and bounded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/saving/save_world.h"

namespace save_file_fuzz_test {

QXL_VAR(load_done);
QXL_VAR(endings_done);
QXL_VAR(skill_trees);

const char* const kSeed =
    "[save]\r\nsave_done=\"1.000000\"\r\nsave_exists=\"1.000000\"\r\n[stats]\r\nmemories=\"2.000000\"\r\n"
    "memory_0=\"mem_a\"\r\n[meta]\r\ncounter_3=\"4.000000\"\r\nskill_trees=\"2.000000\"\r\nskill_tree_id_0=\"1\"\r\n"
    "endings_done=\"2.000000\"\r\nending_done_0=\"end_a\"\r\nending_hhs_0=\"2.000000\"\r\nending_hh_0_0=\"hh_a\"\r\n"
    "ending_km_0=\"12.5\"\r\nending_memories_0=\"1\"\r\nending_memory_0_0=\"mem_a\"\r\nunlock_got_3=\"1.000000\"\r\n"
    "last_car_exists_1=\"1.000000\"\r\nlast_car_upg_1_5=\"upg_a\"\r\n[music]\r\nplaylist_exists=\"1.000000\"\r\n";

// Pieces a hand edit leaves behind.
const char* const kPieces[] = {"[",
                               "]",
                               "=",
                               "\"",
                               "\r\n",
                               "\n",
                               "\0",
                               "nan",
                               "inf",
                               "-inf",
                               "1e308",
                               "-7",
                               "999999999",
                               "endings_done=\"1e9\"\r\n",
                               "skill_trees=\"inf\"\r\n",
                               "memories=\"-3\"\r\n",
                               "ending_hhs_1=\"nan\"\r\n",
                               "[meta",
                               "==",
                               "\xff\xfe"};

std::vector<std::string> Inputs() {
  std::vector<std::string> out = {"", std::string(1, '\0'), kSeed, std::string(kSeed) + std::string(64, '\0')};
  uint32_t state = 20261220u;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int n = 0; n < 28; ++n) {  // the world's scenario runs 400 steps at most
    std::string text = kSeed;
    for (int edits = 1 + next() % 6; edits > 0; --edits) {
      const size_t at = next() % (text.size() + 1);
      switch (next() % 4) {
        case 0:
          text.insert(at, kPieces[next() % (sizeof kPieces / sizeof kPieces[0])]);
          break;
        case 1:
          text.erase(at, next() % 12);
          break;
        case 2:
          if (at < text.size()) text[at] = static_cast<char>(next() & 0xff);
          break;
        default:
          text = text.substr(0, at);
      }
    }
    out.push_back(text);
  }
  return out;
}

TEST(SaveFileFuzz, StartUpReadAndRunLoadTakeAnyText) {
  const std::vector<std::string> inputs = Inputs();
  SaveWorld w;
  w.saveController = false;
  const int metaPhase = 2 * int(inputs.size());
  const int period = 8;
  w.frames = 4 + metaPhase + period * int(inputs.size()) + 2;
  int readsDone = 0, bounded = 0, roomsReached = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    // Start-up reads: a fresh meta save controller in room 0 every other step.
    if (n >= 2 && n < 2 + metaPhase && n % 2 == 0) {
      const size_t i = size_t(n - 2) / 2;
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_meta_save_controller")});
      SaveWorld_WriteFile("savedata/savedata.ini", inputs[i]);
      SaveWorld_Make(f, "obj_meta_save_controller");
    }
    // Run loads: each input from the request to the game room.
    const int k = n - (2 + metaPhase);
    if (k == 0) {
      SaveWorld_MakeRun(f, 0);
      SaveWorld_Make(f, "obj_save_controller");
    }
    // The input before this one has reached the game room by now.
    if (k > 1 && (k - 1) % period == 0 && (k - 1) / period <= int(inputs.size())) {
      if (Game_BuiltinVariable(f, "room") == 3.0) {
        ++roomsReached;
      } else {
        ADD_FAILURE() << "input " << (k - 1) / period - 1 << " left the run in room "
                      << Game_BuiltinVariable(f, "room").Int();
      }
    }
    if (k >= 1 && (k - 1) % period == 0 && (k - 1) / period < int(inputs.size())) {
      SaveWorld_WriteFile("savedata/savedata.ini", inputs[size_t((k - 1) / period)]);
      f.Call(qxl_Script_scr_load_game);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2 && n < 2 + metaPhase && n % 2 == 1) {
      const CValue meta = Game_ObjectIndex(f, "obj_meta_save_controller");
      readsDone += f.Of(meta, var_load_done).Bool();
      const double endings = f.Of(meta, var_endings_done).Real();
      const double trees = f.Of(meta, var_skill_trees).Real();
      bounded += endings >= 0 && endings <= 1000 && trees >= 0 && trees <= 1000;
    }
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  EXPECT_EQ(readsDone, int(inputs.size()));
  EXPECT_EQ(bounded, int(inputs.size()));
  EXPECT_EQ(roomsReached, int(inputs.size()));
  EXPECT_EQ(w.console.find("unhandled"), std::string::npos);
}

}  // namespace save_file_fuzz_test
