// Start-up around the reader: finding the game file in the program folder,
// options.ini and the debug side file beside it, the image kept for the run,
// and the ends of a start-up that has no file.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/run/GameLoad.h"
#include "engine/platform/PlatformFile.h"
#include "engine/value/MemoryManager.h"
#include "tests/script/datafile_fixture.h"

namespace datafile_startup_test {

namespace {

std::string g_message;

class StartupTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    char templ[] = "/tmp/datafile_startupXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    LoadSave_SetProgramDirectory(dir.c_str());
    LoadSave_SetSaveDirectory((dir + "/save").c_str());
    g_message.clear();
    GameData_Hooks.showMessageBox = [](const char* text) { g_message = text; };
    GameOptions_Settings = GameOptionSettings();
  }
  void TearDown() override {
    uint8_t* image = GameData_Image();
    DataFileTest::TearDown();
    MemoryManager_Release(image);
    for (const char* name : {"data.win", "options.ini", "data.zqrdebug"}) PlatformFile_Remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    LoadSave_SetProgramDirectory(nullptr);
    LoadSave_SetSaveDirectory(nullptr);
    GameData_SetFileName(nullptr);
    Options_Headless = false;
    GameOptions_Settings = GameOptionSettings();
  }
  void Write(const char* name, const void* data, size_t size) {
    ASSERT_TRUE(PlatformFile_WriteWholeFile((dir + "/" + name).c_str(), data, size));
  }

  std::string dir;
};

TEST_F(StartupTest, LoadsTheGameFileWithItsOptionsAndDebugFile) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_FEAT(w, {"x"});
  DataFileImage game = w.Finish();
  Write("data.win", game.Data(), game.Size());
  const std::string ini = "[DEFAULT]\nTrace=1\n";
  Write("options.ini", ini.data(), ini.size());
  CDataFileWriter d;
  DataFileWrite_WordList(d, "INST", {9});
  DataFileImage debug = d.Finish();
  Write("data.zqrdebug", debug.Data(), debug.Size());

  GameData_SetFileName("data.win");
  ASSERT_TRUE(RunnerLoadGame());
  EXPECT_EQ(GameData_FileName(), dir + "/data.win");
  ASSERT_NE(GameData_Image(), nullptr);
  ASSERT_EQ(GameData_Size(), game.Size());
  EXPECT_EQ(std::memcmp(GameData_Image(), game.Data(), game.Size()), 0);
  EXPECT_EQ(GameData_Image()[game.Size()], 0);  // the guard byte
  EXPECT_TRUE(GameOptions_Settings.scriptTrace);
  EXPECT_EQ(GameData_DebugInstances(), std::vector<uint32_t>{9});

  // The link record came from the program's registry; this file has no code.
  Code_SetLinkRecord(nullptr);
  Wad_PreScan(GameData_Image(), GameData_Size());
  EXPECT_TRUE(LoadGameData());
  ASSERT_EQ(GameData_Features().size(), 1u);
  EXPECT_TRUE(GameData_PointerInImage(GameData_Features()[0]));
  EXPECT_FALSE(GameData_PointerInImage(game.Data()));
}

TEST_F(StartupTest, NoFileEndsTheProcess) {
  GameData_SetFileName("missing.win");
  EXPECT_FALSE(RunnerLoadGame());
  EXPECT_EQ(ExitCode(), 1);
  // The name is the resolved path by then.
  EXPECT_EQ(g_message, "Unable to find game!!: " + dir + "/save/missing.win");
  EXPECT_NE(capture.Text().find("not in bundle"), std::string::npos);

  // Without a name a headless run cannot ask for one.
  ExitCode() = -1;
  GameData_SetFileName(nullptr);
  Options_Headless = true;
  EXPECT_FALSE(RunnerLoadGame());
  EXPECT_EQ(ExitCode(), 1);
}

}  // namespace

}  // namespace datafile_startup_test
