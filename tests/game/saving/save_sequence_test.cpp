// A save from request to file over the save area of one run: requests during
// a save, the roads stepped one a frame, the file's bytes, the backup, the
// end-of-run save, the icon; and a load from request to the game room with
// the loaders in their order and the loading screen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/saving/save_world.h"

namespace save_sequence_test {

QXL_VAR(roads);
QXL_VAR(upg_id);
QXL_VAR(cars);
QXL_VAR(last_car_upg_id);
QXL_VAR(last_car_upg_name);
QXL_VAR(last_car_exists);
QXL_VAR(save_exists);
QXL_VAR(save_sprite_show);
QXL_VAR(saving_map);
QXL_VAR(loading_bar_perc);
QXL_VAR(loading_screen_active);
QXL_VAR(load_sprite_show);
QXL_VAR(mode);
QXL_VAR(road_env);
QXL_VAR(next_dest_length);
QXL_BUILTIN(variable_global_get);

CValue G(const CScriptFrame& f, const char* name) { return f.Call(fn_variable_global_get, {CValue(name)}); }
void SetG(const CScriptFrame& f, const char* name, const CValue& v) {
  f.Call(fn_variable_global_set, {CValue(name), v});
}
CValue Of(const CScriptFrame& f, const char* object, const CVariableBinding& name) {
  return Game_InstanceExists(f, object) ? CValue(f.Of(Game_ObjectIndex(f, object), name)) : CValue();
}

void MakeMap(const CScriptFrame& f, int roads) { SaveWorld_MakeRun(f, roads); }

// The INI text of a file: the bytes up to the first zero.
std::string TextOf(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// The lines "[section]" and key=... of an INI text, each key as "section.key".
std::vector<std::string> Keys(const std::string& text) {
  std::vector<std::string> out;
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.size() - 2);
      out.push_back(line);
    } else if (!line.empty()) {
      out.push_back(section + "." + line);
    }
    at = end + 2;
  }
  return out;
}

bool Has(const std::vector<std::string>& keys, const std::string& key) {
  for (const std::string& k : keys) {
    if (k == key) return true;
  }
  return false;
}

TEST(SaveSequence, StepsRoadsWritesTheFileAndKeepsTheBackupNextTime) {
  SaveWorld w;
  w.frames = 24;
  std::map<int, std::string> state;  // per step: saving, icon, long save, road stepping
  std::string first, second, backupAfterFirst, backupAfterSecond;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      MakeMap(f, 3);
      f.Call(qxl_Script_scr_save_game);
      // A second ordinary request while the first runs changes nothing.
      f.Call(qxl_Script_scr_save_game);
    }
    if (n == 14) f.Call(qxl_Script_scr_save_game);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    state[n] = std::string(G(f, "IS_SAVING").Bool() ? "S" : "-") +
               (Of(f, "obj_save_controller", var_save_sprite_show).Bool() ? "I" : "-") +
               (G(f, "LONG_SAVE").Bool() ? "L" : "-") +
               (Of(f, "obj_save_controller", var_saving_map).Bool() ? "M" : "-");
    if (n == 12) {
      SaveWorld_ReadFile("savedata/savedata.ini", &first);
      SaveWorld_ReadFile("savedata/prev_savedata.ini", &backupAfterFirst);
    }
    if (n == 23) {
      SaveWorld_ReadFile("savedata/savedata.ini", &second);
      SaveWorld_ReadFile("savedata/prev_savedata.ini", &backupAfterSecond);
    }
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  // Requested in step 3: roads 0, 1 and 2 in the next three steps, the INI
  // ends in the third (LONG_SAVE clears), the completion event clears the
  // flag after it and the icon goes a step later.
  // S saving, I icon, L long save, M roads stepping. Requested in step 3's
  // begin: roads 0, 1 and 2 in steps 3, 4 and 5; the INI ends in the third
  // stepped frame, the completion event of that frame clears the save, and
  // the icon goes in the next step.
  EXPECT_EQ(state[2], "----");
  EXPECT_EQ(state[3], "SILM");
  EXPECT_EQ(state[4], "SILM");
  EXPECT_EQ(state[5], "-I--");
  EXPECT_EQ(state[6], "----");
  EXPECT_EQ(state[14], "SILM") << "a later request saves again";

  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(backupAfterFirst.empty()) << "the first save makes no backup";
  EXPECT_EQ(backupAfterSecond, first) << "the second save keeps the first as the backup";
  const std::string text = TextOf(first);
  EXPECT_EQ(text.rfind("[save]\r\nsave_done=\"1.000000\"\r\nsave_exists=\"1.000000\"\r\n[save_test]\r\n", 0), 0u)
      << text.substr(0, 120);
  size_t size = 1;
  while (size < text.size() + 1) size *= 2;
  EXPECT_EQ(first.size(), size) << "the smallest power of two holding the text and its zero";
  EXPECT_EQ(first.find_first_not_of('\0', text.size()), std::string::npos) << "zero-padded";
  const std::vector<std::string> keys = Keys(text);
  int saveDone = 0;
  for (const std::string& k : keys) saveDone += k.rfind("save.save_done=", 0) == 0;
  EXPECT_EQ(saveDone, 1);
  EXPECT_TRUE(Has(keys, "map.road_exists_2=\"0.000000\""));
  EXPECT_FALSE(Has(keys, "map.road_start_3=\"0.000000\""));
  EXPECT_EQ(keys.back(), "music.song_groups_unlocked=\"0.000000\"");
  EXPECT_EQ(TextOf(second).rfind("[save]\r\n", 0), 0u);
}

TEST(SaveSequence, FortyRoadsEndWithTheMarkerAfterTheLastRoad) {
  SaveWorld w;
  w.frames = 50;
  int ended = -1;
  std::string file;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      MakeMap(f, 40);
      f.Call(qxl_Script_scr_save_game);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 3 && ended < 0 && !G(f, "LONG_SAVE").Bool()) ended = n - 3 + 1;
    if (n == 49) SaveWorld_ReadFile("savedata/savedata.ini", &file);
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  EXPECT_EQ(ended, 40);
  const std::string text = TextOf(file);
  const size_t last = text.find("road_type_second_39=");
  const size_t marker = text.find("path_details_saved=\"1.000000\"");
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(text.find("\r\n", last) + 2, marker) << "the marker follows road 39's last key";
}

// The end of a run requested during an ordinary save: exactly one end-of-run
// save, started in the completion event of the running one; flower slots of
// the car keep what the meta controller had.
TEST(SaveSequence, EndOfRunDuringASaveRunsOnceAfterIt) {
  SaveWorld w;
  w.frames = 30;
  std::string file;
  int saves = 0;
  bool metaExists = true;
  std::vector<std::string> names;
  std::vector<double> ids;
  bool carExists = false;
  w.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) {
    return SaveWorld_Text(f, f.Arg(0)) == "idiot_flowers" ? CValue(7) : CValue(-1);
  };
  w.answers["scr_upgrade_get_dev_name"] = [](const CScriptFrame& f) {
    return f.Arg(0) == -1.0 ? CValue("none") : CValue(("upg_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      const SaveRun run = SaveWorld_MakeRun(f, 2);
      for (int i = 0; i < 12; ++i) f.Of(run.stats, var_upg_id)[i] = CValue(i == 1 ? 3 : (i == 2 ? 7 : -1));
      const CValue meta = Game_ObjectIndex(f, "obj_meta_save_controller");
      f.Of(meta, var_last_car_upg_id)[0][2] = CValue(9);
      f.Of(meta, var_last_car_upg_name)[0][2] = CValue("kept_horn");
      f.Call(qxl_Script_scr_save_game);
      SetG(f, "END_SAVE", CValue(true));
      f.Call(qxl_Script_scr_save_game);
      f.Call(qxl_Script_scr_save_game);  // a second end request sets the same flags again
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 29) {
      SaveWorld_ReadFile("savedata/savedata.ini", &file);
      const CValue meta = Game_ObjectIndex(f, "obj_meta_save_controller");
      metaExists = f.Of(meta, var_save_exists).Bool();
      carExists = f.Of(meta, var_last_car_exists)[0].Get().Bool();
      for (int i = 0; i < 4; ++i) {
        names.push_back(SaveWorld_Text(f, f.Of(meta, var_last_car_upg_name)[0][i].Get()));
        ids.push_back(f.Of(meta, var_last_car_upg_id)[0][i].Get().Real());
      }
    }
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  EXPECT_EQ(w.console.find("save: "), std::string::npos) << w.console;
  for (size_t at = w.console.find("saved data status"); at != std::string::npos;
       at = w.console.find("saved data status", at + 1)) {
    ++saves;
  }
  EXPECT_EQ(saves, 2) << w.console;
  const std::vector<std::string> keys = Keys(TextOf(file));
  std::vector<std::string> sections;
  for (const std::string& k : keys) {
    if (k[0] == '[') sections.push_back(k);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"[save]", "[save_test]", "[meta]", "[music]", "[map]"}));
  EXPECT_EQ(keys[1], "save.save_done=\"1.000000\"");
  EXPECT_EQ(keys[2], "save.save_exists=\"0.000000\"") << "written twice: first place, last value";
  EXPECT_TRUE(Has(keys, "map.road_start_0=\"0.000000\""));
  EXPECT_FALSE(Has(keys, "map.road_start_1=\"0.000000\""));
  EXPECT_EQ(keys.back(), "map.path_details_saved=\"1.000000\"");
  EXPECT_FALSE(Has(keys, "[stats]"));
  EXPECT_TRUE(Has(keys, "meta.last_car_exists_0=\"1.000000\""));
  EXPECT_TRUE(Has(keys, "meta.last_car_upg_0_1=\"upg_3\""));
  EXPECT_TRUE(Has(keys, "meta.last_car_upg_0_2=\"kept_horn\"")) << "the flowers' slot keeps its last car value";
  EXPECT_FALSE(metaExists);
  EXPECT_TRUE(carExists);
  EXPECT_EQ(names, (std::vector<std::string>{"none", "upg_3", "kept_horn", "none"}));
  EXPECT_EQ(ids, (std::vector<double>{-1, 3, 9, -1}));
}

TEST(SaveSequence, NewGameWritesNoContinuableSave) {
  SaveWorld w;
  w.frames = 12;
  std::string file;
  bool metaExists = true;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      SetG(f, "NEW_GAME", CValue(true));
      MakeMap(f, 1);
      f.Call(qxl_Script_scr_save_game);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 11) {
      SaveWorld_ReadFile("savedata/savedata.ini", &file);
      metaExists = Of(f, "obj_meta_save_controller", var_save_exists).Bool();
    }
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  EXPECT_TRUE(Has(Keys(TextOf(file)), "save.save_exists=\"0.000000\""));
  EXPECT_FALSE(metaExists);
}

// The icon is drawn in every frame of a save, never in a trailer build.
TEST(SaveSequence, IconDrawsWhileSavingExceptInATrailerBuild) {
  for (const bool trailer : {false, true}) {
    SaveWorld w;
    w.frames = 10;
    std::map<int, int> icons;
    w.before = [&](const CScriptFrame& f, int n) {
      w.recording = true;
      if (n == 3) {
        SetG(f, "TRAILER_BUILD", CValue(trailer));
        MakeMap(f, 2);
        f.Call(qxl_Script_scr_save_game);
      }
    };
    w.after = [&](const CScriptFrame&, int n) {
      int count = 0;
      for (const std::string& d : w.draws) count += d.rfind("draw_sprite 4469", 0) == 0;
      icons[n] = count;
      w.draws.clear();
    };
    ASSERT_EQ(SaveWorld_Run(w), "");
    // The draws of step n are logged before step n + 1's after hook.
    if (trailer) {
      for (const auto& [n, count] : icons) EXPECT_EQ(count, 0) << "step " << n;
    } else {
      EXPECT_EQ(icons[3], 0);
      EXPECT_EQ(icons[4], 1);
      EXPECT_EQ(icons[5], 1);
      EXPECT_EQ(icons[6], 0) << "gone in the step after the completion";
    }
  }
}

}  // namespace save_sequence_test
