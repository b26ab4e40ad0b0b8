// Data files built to hurt the reader: many scripts named by many function
// records bind through the name index (and a second file's names replace
// the first's), and damaged LANG and OPTN chunks either refuse the file with
// the chunk and the offset or load the documented default and say so.
#include <functional>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/Language.h"
#include "tests/script/datafile_fixture.h"

namespace hostile_datafile_test {

namespace {

using HostileDataFileTest = DataFileTest;

// count scripts "qxl_Script_s<i>" and a function record naming each, in
// reverse order; the last slot repeats the first slot's name.
DataFileImage ScriptsAndFunctions(int32_t count, const std::string& prefix) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  w.StringTable();
  std::vector<DataFileScriptDesc> scripts;
  std::vector<DataFileFunctionDesc> functions;
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i == count - 1 ? 0 : i);
    scripts.push_back({name, 0});
    functions.push_back({prefix + std::to_string(count - 2 - i < 0 ? 0 : count - 2 - i), {}});
  }
  DataFileWrite_SCPT(w, scripts);
  DataFileWrite_FUNC(w, 17, functions);
  return w.Finish();
}

TEST_F(HostileDataFileTest, ManyFunctionRecordsBindThroughTheNameIndex) {
  const int32_t count = 20000;
  DataFileImage first = ScriptsAndFunctions(count, "qxl_Script_s");
  ASSERT_TRUE(Load(first)) << GameData_LastError();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("qxl_Script_s7", &id));
  EXPECT_EQ(id, 100007);
  // A repeated name binds its highest slot, under either spelling.
  EXPECT_EQ(Script_IndexByName("qxl_Script_s0"), count - 1);
  EXPECT_EQ(Script_Find("s0"), 100000 + count - 1);
  EXPECT_EQ(Script_IndexByName("qxl_Script_sx"), -1);

  // A second file's scripts replace the first's names in the index.
  Script_Free();
  GameData_Free();
  DataFileImage second = ScriptsAndFunctions(3, "qxl_Script_t");
  ASSERT_TRUE(Load(second)) << GameData_LastError();
  EXPECT_EQ(Script_IndexByName("qxl_Script_s7"), -1);
  EXPECT_EQ(Script_IndexByName("qxl_Script_t1"), 1);
  EXPECT_EQ(Script_IndexByName("qxl_Script_t0"), 2);
}

// A file with one language of one key and options carrying a version.
DataFileImage OptionsAndLanguages() {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  w.StringTable();
  DataFileWrite_OPTN(w, DataFileOptionsDesc{-1, 2, 0, 0, {{"@@VersionMajor", "4"}}});
  DataFileWrite_LANG(w, {"k"}, {{"English", "en", {"hello"}}});
  return w.Finish();
}

TEST_F(HostileDataFileTest, DamagedLanguageAndOptionChunksAreRefusedOrSaySo) {
  struct Case {
    const char* what;
    std::function<void(DataFileImage&)> damage;
    bool loads;
    const char* said;  // part of the load error, or of the console text when it loads
    int32_t languages;
    int32_t versionMajor;
  };
  const Case cases[] = {
      {"undamaged", [](DataFileImage&) {}, true, "", 1, 4},
      // The record of language 0 starts after the one key offset.
      {"language name offset 0", [](DataFileImage& f) { f.PutU32(f.ChunkData("LANG") + 16, 0); }, false,
       "chunk LANG, record 0 at offset", 0, -7},
      {"languages without keys", [](DataFileImage& f) { f.PutU32(f.ChunkData("LANG") + 8, 0); }, true,
       "chunk LANG, offset", 0, 4},
      {"option marker 0", [](DataFileImage& f) { f.PutU32(f.ChunkData("OPTN"), 0); }, true, "chunk OPTN, offset", 1,
       -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameOptions_Settings.versionMajor = -7;
    DataFileImage file = OptionsAndLanguages();
    c.damage(file);
    capture.Clear();
    EXPECT_EQ(Load(file), c.loads);
    if (c.loads) {
      EXPECT_NE(capture.Text().find(c.said), std::string::npos) << capture.Text();
      EXPECT_EQ(Language_Count(), c.languages);
      EXPECT_EQ(Language_Current(), c.languages == 0 ? -1 : 0);
      EXPECT_EQ(GameOptions_Settings.versionMajor, c.versionMajor);
    } else {
      EXPECT_NE(GameData_LastError().find(c.said), std::string::npos) << GameData_LastError();
      EXPECT_NE(GameData_LastError().find("language without a name"), std::string::npos) << GameData_LastError();
      EXPECT_EQ(Language_Count(), 0) << "no partial table";
    }
    Language_Free();
    Script_Free();
    GameData_Free();
  }
  GameOptions_Settings.versionMajor = 0;
}

}  // namespace

}  // namespace hostile_datafile_test
