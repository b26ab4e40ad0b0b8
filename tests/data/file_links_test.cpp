// Symbolic links inside the save area: every opener goes through the
// save-area mapping, which follows the links that exist and refuses a name
// whose real location is outside the save area, for reading and writing
// alike. A link that stays inside the save area still works, and the path
// handed out is the real one, which is what gets opened.
#include <unistd.h>

#include <functional>
#include <string>

#include "engine/data/BufferBuiltins.h"
#include "engine/data/FileBuiltins.h"
#include "engine/data/FileTable.h"
#include "engine/data/IniOpenFile.h"
#include "engine/platform/PlatformFile.h"
#include "engine/value/RValue.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/builtin_call.h"

namespace {

// Builds a folder beside the save area and links in the save area that lead to it, one that leads
// to a missing file and one that stays inside. The tests then go through the script functions and
// the whole-file functions with the same links.
class FileLinksTest : public FileTempRoot {
 protected:
  // The groups are installed once per test program, as their own suites do.
  static void SetUpTestSuite() {
    // Another suite in the same program may have installed a group already, so each group is
    // looked up by one of its functions first.
    if (BuiltinFunction_IndexOf("file_text_open_read") < 0) FileBuiltins_RegisterTextBinaryAndIni();
    if (BuiltinFunction_IndexOf("buffer_create") < 0) InitBufferFunctions();
  }
  void SetUp() override {
    FileTempRoot::SetUp();
    FileTable_Reset();
    outside = root + "/outside";
    // The contents are valid ini text, so that an ini_open that followed the link would really
    // return "secret" for section s, key k.
    WriteBytes(outside + "/secret.txt", "[s]\r\nk=\"secret\"\r\n");
    // A relative link is resolved from the folder that holds it, here the save area, so
    // "../outside" means the folder beside it.
    ASSERT_EQ(symlink("../outside", (save + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("../outside/secret.txt", (save + "/filelink").c_str()), 0);
    // The target does not exist. Opening this link for writing in the ordinary way would create
    // new.txt outside.
    ASSERT_EQ(symlink("../outside/new.txt", (save + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (save + "/absolutelink").c_str()), 0);
    ASSERT_EQ(mkdir((save + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("sub", (save + "/inner").c_str()), 0);
  }
  void TearDown() override {
    FileTable_Reset();
    // The open ini file is kept apart from the handle tables and needs its own cleanup.
    Ini_DropOpenFile();
    FileTempRoot::TearDown();
  }

  // A result that is not a real becomes 1e300. The read cases then see a value that is neither
  // negative nor -1 and fail, so a wrong kind of result cannot pass for a refusal.
  static double Real(const CValue& value) {
    return RValue_Kind(&value.v) == VALUE_REAL ? value.v.real : 1e300;
  }

  std::string outside;
};

TEST_F(FileLinksTest, ReadsThroughLinksLeadingOutAreRefused) {
  struct Case {
    const char* what;
    // Returns true when the outside file could be opened or its contents reached the caller, so
    // every case must give false.
    std::function<bool()> readsOutside;
  };
  // Most openers show a refusal in their result. ini_open does not, so that case reads a key and
  // compares the text: the default "none" means that the outside file was not used.
  const Case cases[] = {
      {"file_text_open_read through a folder link",
       [] { return Real(CallBuiltin("file_text_open_read", {"dirlink/secret.txt"})) >= 0; }},
      {"file_text_open_read of a file link", [] { return Real(CallBuiltin("file_text_open_read", {"filelink"})) >= 0; }},
      {"file_text_open_read through an absolute link",
       [] { return Real(CallBuiltin("file_text_open_read", {"absolutelink/secret.txt"})) >= 0; }},
      {"file_bin_open for reading", [] { return Real(CallBuiltin("file_bin_open", {"dirlink/secret.txt", 0})) >= 0; }},
      {"buffer_load", [] { return Real(CallBuiltin("buffer_load", {"dirlink/secret.txt"})) != -1; }},
      {"ini_open",
       [] {
         CallBuiltin("ini_open", {"filelink"});
         CValue text = CallBuiltin("ini_read_string", {"s", "k", "none"});
         CallBuiltin("ini_close", {});
         return RValue_Kind(&text.v) == VALUE_STRING && std::string(RValue_StringText(&text.v)) == "secret";
       }},
      {"whole-file read", [] {
         std::string bytes;
         return LoadSave_ReadSaveFile("dirlink/secret.txt", &bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.readsOutside());
    // Drops a handle that a failing case may have opened, so the cases stay independent.
    FileTable_Reset();
  }
  EXPECT_NE(quiet.Text().find("not allowing file operation"), std::string::npos);
}

// The cases return nothing, because the proof is on disk: no new file outside and the existing one
// unchanged.
TEST_F(FileLinksTest, WritesThroughLinksLeadingOutCreateNothingOutside) {
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  // The text, binary and ini cases also close what they opened, since a written file reaches the
  // disk only at close. Without that step a wrong mapping could go unnoticed. The handle is closed
  // only if the open gave one.
  const Case cases[] = {
      {"file_text_open_write",
       [] {
         const double h = Real(CallBuiltin("file_text_open_write", {"dirlink/a.txt"}));
         if (h >= 0) CallBuiltin("file_text_close", {h});
       }},
      {"file_text_open_append",
       [] {
         const double h = Real(CallBuiltin("file_text_open_append", {"dirlink/b.txt"}));
         if (h >= 0) CallBuiltin("file_text_close", {h});
       }},
      {"file_bin_open for writing",
       [] {
         const double h = Real(CallBuiltin("file_bin_open", {"dirlink/c.bin", 1}));
         if (h >= 0) CallBuiltin("file_bin_close", {h});
       }},
      {"buffer_save",
       [] {
         CValue buffer = CallBuiltin("buffer_create", {16, 1, 1});
         CallBuiltin("buffer_save", {buffer, "dirlink/d.bin"});
         CallBuiltin("buffer_save_ext", {buffer, "dirlink/e.bin", 0, 4});
         CallBuiltin("buffer_delete", {buffer});
       }},
      {"ini_open and ini_close",
       [] {
         CallBuiltin("ini_open", {"dirlink/f.ini"});
         CallBuiltin("ini_write_string", {"s", "k", "v"});
         CallBuiltin("ini_close", {});
       }},
      {"a dangling link as the file",
       [] {
         const double h = Real(CallBuiltin("file_text_open_write", {"dangling"}));
         if (h >= 0) CallBuiltin("file_text_close", {h});
       }},
      {"whole-file write over a file link", [] { LoadSave_WriteSaveFile("filelink", "x", 1); }},
      {"delete of a file link's target", [] { LoadSave_DeleteSaveFile("dirlink/secret.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    FileTable_Reset();
  }
  // One name for each file the cases would have created; new.txt is the target of the dangling
  // link.
  for (const char* name : {"a.txt", "b.txt", "c.bin", "d.bin", "e.bin", "f.ini", "new.txt"}) {
    EXPECT_FALSE(Exists(outside + "/" + name)) << name;
  }
  // Covers the last two cases, which would overwrite or delete this file if the link were
  // followed.
  EXPECT_EQ(ReadBytes(outside + "/secret.txt"), "[s]\r\nk=\"secret\"\r\n");
}

TEST_F(FileLinksTest, LinksInsideTheSaveAreaMapToTheirRealLocation) {
  char path[kLoadSavePathRoom];
  // The path returned has the link replaced by its target: "inner" points to "sub", so the file is
  // under sub. The script calls below must end up at the same place.
  ASSERT_EQ(LoadSave_SavePath(path, sizeof path, "inner/a.txt"), 0);
  EXPECT_EQ(std::string(path), save + "/sub/a.txt");
  const double h = Real(CallBuiltin("file_text_open_write", {"inner/a.txt"}));
  ASSERT_GE(h, 0);
  CallBuiltin("file_text_write_string", {h, "kept"});
  CallBuiltin("file_text_close", {h});
  EXPECT_EQ(ReadBytes(save + "/sub/a.txt"), "kept");
  // A name that climbs out through a link and back in lands inside.
  ASSERT_EQ(LoadSave_SavePath(path, sizeof path, "inner/../sub/b.txt"), 0);
  EXPECT_EQ(std::string(path), save + "/sub/b.txt");
  // The link itself is refused as well, not only names below it, and the earlier path in the
  // buffer is cleared so that a caller cannot go on using it.
  EXPECT_EQ(LoadSave_SavePath(path, sizeof path, "dirlink"), -1);
  EXPECT_STREQ(path, "");
}

// Links are followed as far as the path exists, and the missing rest is added unchanged. This lets
// a file that is yet to be created be judged by the place where it would land.
TEST_F(FileLinksTest, RealLocationFollowsEveryLinkOfTheExistingPart) {
  std::string real;
  ASSERT_TRUE(PlatformFile_RealLocation(save + "/dirlink/missing/x.txt", &real));
  EXPECT_EQ(real, outside + "/missing/x.txt");
  // The last component is a link whose target is missing; it still has to be followed, or the
  // result would look as if it were inside the save area.
  ASSERT_TRUE(PlatformFile_RealLocation(save + "/dangling", &real));
  EXPECT_EQ(real, outside + "/new.txt");
  ASSERT_TRUE(PlatformFile_RealLocation(save + "/inner/../filelink", &real));
  EXPECT_EQ(real, outside + "/secret.txt");
  // A link that points to itself has no real location. The call must give up and return false, not
  // follow it for ever.
  ASSERT_EQ(symlink("loop", (save + "/loop").c_str()), 0);
  EXPECT_FALSE(PlatformFile_RealLocation(save + "/loop/x", &real));
  EXPECT_FALSE(PlatformFile_RealLocation("relative/x", &real));
}

}  // namespace
