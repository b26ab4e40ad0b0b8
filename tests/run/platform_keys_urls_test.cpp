// Virtual keys (slots, handles, the shown bit), url_open (files of either
// root, refused schemes, the opener's argument) and the recorder's paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/UrlOpen.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/VirtualKeys.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace platform_keys_urls_test {

namespace {

// Runs the virtual-key, url_open and recorder built-ins through CallBuiltin and checks what
// reaches the platform side. The fixture fills the built-in table afresh for each test and puts a
// recording opener in place of the real one, so an address that passes url_open's checks lands in
// a list and no browser starts. The file tests build a save root and a program root on disk and
// point the process-wide root settings at them. Those settings and the recorder's hooks are copied
// first and put back last, because later tests in the same process share them.
std::vector<std::string> g_opened;

class PlatformKeysUrls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is emptied before registering, so the groups another test left behind cannot mix
    // with this one.
    BuiltinFunction_Free();
    ZelvonGroup_Register();
    VirtualKey_Reset();
    g_opened.clear();
    // The opener reports 1 for a start, while url_open answers 0 for the same event; the tests
    // below check the second value.
    Platform_OpenUrlOverride = [](const char* address) {
      g_opened.emplace_back(address);
      return 1;
    };
  }
  void TearDown() override {
    BuiltinFunction_Free();
    VirtualKey_Reset();
    Platform_OpenUrlOverride = nullptr;
  }
};

// The arguments are x, y, width, height and key code; y 20 and height 40 put the bottom edge at
// 60.
CValue AddKey(double x) {
  return CallBuiltin("virtual_key_add", {CValue(x), CValue(20.0), CValue(30.0), CValue(40.0), CValue(65.0)});
}

}  // namespace

TEST_F(PlatformKeysUrls, VirtualKeysTakeTheFirstFreeSlotUntilTheTableIsFull) {
  // A handle is the slot index plus one, so the first key gets handle 1 and lies in slot 0.
  EXPECT_EQ(AddKey(10).v.real, 1);
  const VirtualKey& k = VirtualKey_Slots[0];
  EXPECT_EQ(k.flags, kVirtualKeyInUse);
  // The slot stores edges and not sizes: x 10 plus width 30 gives 40.
  EXPECT_EQ(k.right, 40);
  EXPECT_EQ(k.bottom, 60);
  EXPECT_EQ(k.keyCode, 65);
  for (int32_t i = 1; i < kVirtualKeySlots; ++i) EXPECT_EQ(AddKey(i).v.real, i + 1);
  // A full table answers -1 and raises no error.
  EXPECT_EQ(AddKey(0).v.real, -1);
  CallBuiltin("virtual_key_delete", {CValue(5.0)});
  EXPECT_EQ(VirtualKey_Slots[4].flags, 0);
  // Deleting handle 5 cleared slot 4, the one gap, so the next key takes it and gets 5 again.
  EXPECT_EQ(AddKey(0).v.real, 5);
}

TEST_F(PlatformKeysUrls, ShowAndHideTouchOnlyTheShownBitAndBadHandlesRaise) {
  AddKey(0);
  CallBuiltin("virtual_key_show", {CValue(1.0)});
  EXPECT_EQ(VirtualKey_Slots[0].flags, kVirtualKeyInUse | kVirtualKeyShown);
  CallBuiltin("virtual_key_hide", {CValue(1.0)});
  EXPECT_EQ(VirtualKey_Slots[0].flags, kVirtualKeyInUse);
  for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
    // Handles start at 1, so 0 and -3 lie below the range; 129 is tried as one past its top.
    for (double handle : {0.0, 129.0, -3.0}) {
      EXPECT_EQ(MessageOf([&] { CallBuiltin(name, {CValue(handle)}); }), "Illegal virtual key handle") << name;
    }
  }
  // The refused calls must leave the one live key as it was.
  EXPECT_EQ(VirtualKey_Slots[0].flags, kVirtualKeyInUse);
}

TEST_F(PlatformKeysUrls, UrlOpenRefusesSchemesAndMissingFilesAndPassesTheRest) {
  const char* missing =
      "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";
  const char* refused = "Requested URI protocol is not supported.";
  // A name with no scheme and one with a drive letter both count as files that were not found. The
  // scheme check ignores case, so "FILE:" is refused just as "file:" is.
  const struct {
    const char* address;
    const char* error;
  } cases[] = {
      {"no-such-file.txt", missing}, {"C:no-such-file", missing},   {"javascript:alert(1)", refused},
      {"JavaScript:x", refused},     {"FILE:/etc/passwd", refused}, {"file:/etc/passwd", refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf([&] { CallBuiltin("url_open", {CValue(c.address)}); }), c.error) << c.address;
  }
  EXPECT_TRUE(g_opened.empty());
  // The opener's answer: 0 when it started.
  EXPECT_EQ(CallBuiltin("url_open", {CValue("https://example.org/a b;echo x")}).v.real, 0);
  EXPECT_EQ(CallBuiltin("url_open_ext", {CValue("mailto:a@b.c"), CValue("_blank")}).v.real, 0);
  // Addresses arrive unchanged, with the space and the semicolon still in them.
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/a b;echo x", "mailto:a@b.c"}));
  EXPECT_EQ(MessageOf([] { CallBuiltin("url_open", {CValue(3.0)}); }), "Illegal argument type");
}

TEST_F(PlatformKeysUrls, UrlOpenOfAFileOpensItsPathInTheSaveAreaFirst) {
  const std::string savedSave = LoadSave_SaveDirectory(), savedProgram = LoadSave_ProgramDirectory();
  // The process id keeps test processes that run side by side out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("platform_keys_urls_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "save");
  std::filesystem::create_directories(root / "program");
  // Each temporary stream closes at the end of its statement, so the files are complete before
  // url_open looks for them.
  std::ofstream(root / "save" / "both.html") << "s";
  std::ofstream(root / "program" / "both.html") << "p";
  std::ofstream(root / "program" / "readme.html") << "p";
  LoadSave_SetSaveDirectory((root / "save").string().c_str());
  LoadSave_SetProgramDirectory((root / "program").string().c_str());

  // both.html lies in both roots and the save copy wins; readme.html is found by falling back to
  // the program root.
  EXPECT_EQ(CallBuiltin("url_open", {CValue("both.html")}).v.real, 0);
  EXPECT_EQ(CallBuiltin("url_open", {CValue("readme.html")}).v.real, 0);
  ASSERT_EQ(g_opened.size(), 2u);
  // A file: address typed by the caller is refused, yet a file name that maps to a root is opened
  // as one.
  EXPECT_EQ(g_opened[0].rfind("file:/", 0), 0u);
  EXPECT_NE(g_opened[0].find("save/both.html"), std::string::npos);
  EXPECT_NE(g_opened[1].find("program/readme.html"), std::string::npos);

  LoadSave_SetSaveDirectory(savedSave.c_str());
  LoadSave_SetProgramDirectory(savedProgram.c_str());
  std::filesystem::remove_all(root);
}

TEST_F(PlatformKeysUrls, RecorderSeesOnlyMappedPaths) {
  const std::string savedSave = LoadSave_SaveDirectory(), savedProgram = LoadSave_ProgramDirectory();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("platform_keys_urls_recorder_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "save");
  std::filesystem::create_directories(root / "program");
  std::ofstream(root / "program" / "demo.rec") << "r";
  LoadSave_SetSaveDirectory((root / "save").string().c_str());
  LoadSave_SetProgramDirectory((root / "program").string().c_str());
  // Hooks without captures can reach only static storage, and a static list keeps its entries when
  // the test is repeated, hence the clear.
  static std::vector<std::string> calls;
  calls.clear();
  const InputRecorderHooks savedHooks = InputRecorder_Hooks;
  InputRecorder_Hooks.playbackMissing = [](const char* name) { calls.push_back(std::string("missing ") + name); };
  InputRecorder_Hooks.playback = [](const char* path) { calls.push_back(std::string("play ") + path); };
  InputRecorder_Hooks.record = [](int32_t mode) { calls.push_back("record " + std::to_string(mode)); };
  InputRecorder_Hooks.save = [](const char* path) { calls.push_back(std::string("save ") + path); };

  CallBuiltin("vpw_input_playback", {CValue("demo.rec")});
  CallBuiltin("vpw_input_playback", {CValue("missing.rec")});
  CallBuiltin("vpw_record_input_playback", {CValue(3.0)});
  CallBuiltin("vpw_save_input_playback", {CValue("out.rec")});
  CallBuiltin("vpw_save_input_playback", {CValue("../../escape.rec")});
  // Five calls leave four entries: the save path that climbs out of the root reaches no hook.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("play ", 0), 0u);
  EXPECT_NE(calls[0].find("program/demo.rec"), std::string::npos);
  // A recording that is not found is reported by the name the caller gave, with no folder in
  // front.
  EXPECT_EQ(calls[1], "missing missing.rec");
  EXPECT_EQ(calls[2], "record 3");
  EXPECT_EQ(calls[3].rfind("save ", 0), 0u);
  // out.rec does not exist yet; a file to be written is placed under the save root.
  EXPECT_NE(calls[3].find("save/out.rec"), std::string::npos);

  InputRecorder_Hooks = savedHooks;
  LoadSave_SetSaveDirectory(savedSave.c_str());
  LoadSave_SetProgramDirectory(savedProgram.c_str());
  std::filesystem::remove_all(root);
}

}  // namespace platform_keys_urls_test
