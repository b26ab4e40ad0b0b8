// Root mapping, allowed paths and whole-file access against a scratch save
// area and program folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "tests/data/file_temp_root.h"

namespace file_roots_test {

namespace {

// Turns each mapping into one string, so the tests can compare a path or a refusal in the same
// way.
class FileRootsTest : public FileTempRoot {
 protected:
  // The mapped path, or "<refused>" when the mapping gave -1 (and then the
  // output must be empty).
  static std::string Save(const char* name, std::size_t room = kLoadSavePathRoom) {
    // Filled with 'x' so that a refusal which leaves the buffer untouched shows up as "output not
    // empty".
    std::vector<char> out(room + 1, 'x');
    const int rc = LoadSave_SavePath(out.data(), room, name);
    if (rc != 0) return out[0] == '\0' ? "<refused>" : "<refused, output not empty>";
    return out.data();
  }
  static std::string Bundle(const char* name) {
    char out[kLoadSavePathRoom];
    std::memset(out, 'x', sizeof out);
    const int rc = LoadSave_BundlePath(out, sizeof out, name);
    if (rc != 0) return out[0] == '\0' ? "<refused>" : "<refused, output not empty>";
    return out;
  }
};

// Names are folded first and judged afterwards. Relative names start at the save area; absolute
// names inside it stay, and those inside the working directory or the program folder are moved to
// the same place under the save area. What remains is refused.
TEST_F(FileRootsTest, SaveAreaMappingTable) {
  const std::string W = PlatformFile_WorkingDirectory();
  const std::string R = "<refused>";
  const std::string longName(3000, 'n');
  // Starts with the same text as the save area but is a different folder. Comparing plain prefixes
  // would accept it, so the comparison must stop at whole components.
  const std::string sibling = root + "/save2/x";
  const std::string progFile = prog + "/cfg/a.ini";
  const std::string progSibling = root + "/prog2/a.ini";
  const std::string inWorking = W + "/sub/x.txt";
  const std::string inSave = save + "/already/there.txt";
  struct Case {
    const char* name;
    std::string expected;
  };
  // Two traces: "..\\save\\a.txt" folds to the save area's own a.txt and is accepted, while
  // "dir/../../a.txt" goes into dir, back out and up once more, which leaves the save area.
  const Case cases[] = {
      {"a.txt", save + "/a.txt"},                    // plain relative name
      {"dir/a.txt", save + "/dir/a.txt"},            // with a folder
      {"dir\\a.txt", save + "/dir/a.txt"},           // backslash separates too
      {"dir\\sub/a.txt", save + "/dir/sub/a.txt"},   // mixed separators
      {"dir//./a.txt", save + "/dir/a.txt"},         // empty and "." components
      {"dir/../a.txt", save + "/a.txt"},             // ".." folded inside
      {"dir/", save + "/dir"},                       // final separator dropped
      {"..\\save\\a.txt", save + "/a.txt"},          // out and back in
      {"../a.txt", R},                               // the save area's parent
      {"dir/../../a.txt", R},                        // climbs out through a folder
      {"../save2/x", R},                             // sibling sharing the prefix
      {sibling.c_str(), R},                          // same, absolute
      {inSave.c_str(), inSave},                      // inside: stays
      {inWorking.c_str(), save + "/sub/x.txt"},      // working directory moved in
      {progFile.c_str(), save + "/cfg/a.ini"},       // program folder moved in
      {progSibling.c_str(), R},                      // not the program folder
      {"/etc/passwd", R},                            // elsewhere on the disk
      {"\\etc\\passwd", R},                          // rooted with backslashes
      {"C:\\x.txt", R},                              // drive forms
      {"c:x.txt", R},
      {"\\\\srv\\share\\x", R},                      // UNC
      {"//srv/share/x", R},
      {"\\\\?\\C:\\x", R},                           // device forms
      {"\\\\.\\pipe\\x", R},
      {longName.c_str(), R},                         // over-long after mapping
      {"", R},                                       // empty
      {nullptr, R},                                  // null
  };
  for (const Case& c : cases) {
    // The null row must not be streamed as a C string, so it is printed as text.
    EXPECT_EQ(Save(c.name), c.expected) << "name: " << (c.name ? c.name : "(null)");
  }
}

// The room includes the ending zero. A path of n characters needs n + 1 bytes; with n the mapping
// refuses and does not return a shortened path, which would name another file.
TEST_F(FileRootsTest, RoomIsExactAndNeverOverrun) {
  const std::string expected = save + "/ab";
  EXPECT_EQ(Save("ab", expected.size() + 1), expected);
  EXPECT_EQ(Save("ab", expected.size()), "<refused>");
  EXPECT_EQ(Save("ab", 1), "<refused>");
}

// Relative names are taken from the working directory and then moved into the program folder:
// "data/./y/../x.txt" folds to data/x.txt and ends up under prog. Unlike the save mapping, this
// one refuses names in the other root.
TEST_F(FileRootsTest, ProgramFolderMappingTable) {
  const std::string W = PlatformFile_WorkingDirectory();
  const std::string R = "<refused>";
  const std::string inProg = prog + "/data/x.txt";
  const std::string inWorking = W + "/data/x.txt";
  const std::string progSibling = root + "/prog2/x.txt";
  const std::string inSave = save + "/x.txt";
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"x.txt", prog + "/x.txt"},                  // relative: from the working directory
      {"data\\x.txt", prog + "/data/x.txt"},
      {"data/./y/../x.txt", prog + "/data/x.txt"},
      {inProg.c_str(), inProg},                    // inside the program folder
      {inWorking.c_str(), prog + "/data/x.txt"},   // working directory moved in
      {progSibling.c_str(), R},
      {inSave.c_str(), R},                         // the save area is not a read root
      {"/etc/passwd", R},
      {"C:\\x", R},
      {"\\\\srv\\x", R},
      {"", R},
      {nullptr, R},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bundle(c.name), c.expected) << "name: " << (c.name ? c.name : "(null)");
  }
}

TEST_F(FileRootsTest, RefusalsAreLoggedForTheSaveAreaOnly) {
  CConsoleCapture capture(PlatformConsole::Debug);
  EXPECT_EQ(Save("../escape.txt"), "<refused>");
  // The message holds the resolved path, not the name as given, so "../escape.txt" is logged as a
  // file in the save area's parent.
  EXPECT_NE(capture.Text().find("Error! not allowing file operation with filename '" + root + "/escape.txt'."),
            std::string::npos)
      << capture.Text();
  // Without this the save area's message would still be in the text, and the check for silence
  // below would fail.
  capture.Clear();
  EXPECT_EQ(Bundle("/etc/passwd"), "<refused>");
  EXPECT_EQ(capture.Text(), "");
}

// With the restriction lifted, a path outside the roots is returned as it is. Relative names still
// start at the save area, so "../x.txt" is in its parent, and drive and network forms are still
// refused.
TEST_F(FileRootsTest, UnrestrictedAccessMapsAnyLocalPathToItself) {
  LoadSave_SetUnrestrictedAccess(true);
  EXPECT_EQ(Save("/etc/hosts"), "/etc/hosts");
  EXPECT_EQ(Bundle("/etc/hosts"), "/etc/hosts");
  EXPECT_EQ(Save("../x.txt"), root + "/x.txt");
  // Still lexical and still local.
  EXPECT_EQ(Save("C:\\x"), "<refused>");
  EXPECT_EQ(Bundle("\\\\srv\\x"), "<refused>");
}

TEST_F(FileRootsTest, AllowedPathsRespectComponentsAndCase) {
  const std::string dir = root + "/extra";
  const std::string file = root + "/One.txt";
  // The last argument tells a folder entry, which also covers what lies below it, from a file
  // entry, which covers that one path. Reading and writing have separate lists.
  FileAccessList_Add(FileAccess_WriteList(), dir.c_str(), true);
  FileAccessList_Add(FileAccess_ReadList(), dir.c_str(), true);
  FileAccessList_Add(FileAccess_WriteList(), file.c_str(), false);

  EXPECT_EQ(Save((dir + "/x").c_str()), dir + "/x");
  EXPECT_EQ(Bundle((dir + "/x").c_str()), dir + "/x");
  // The name is folded before the list is searched. Compared as written, it would start with the
  // allowed folder although it points beside it.
  EXPECT_EQ(Save((dir + "/../escape").c_str()), "<refused>");
  EXPECT_EQ(Save((root + "/extra2/x").c_str()), "<refused>");
  EXPECT_EQ(Save(file.c_str()), file);
  EXPECT_EQ(Save((root + "/one.txt").c_str()), "<refused>");  // a different file here
  EXPECT_EQ(Save((file + "/x").c_str()), "<refused>");        // a file entry covers nothing below it
  EXPECT_EQ(Bundle(file.c_str()), "<refused>");               // the read list has no such entry

  // The question is whether a folder is covered, so a subfolder of an entry counts, and a
  // backslash works as a separator. A file entry never answers yes.
  EXPECT_TRUE(FileAccessList_HasDirectory(FileAccess_WriteList(), (dir + "\\sub").c_str()));
  EXPECT_FALSE(FileAccessList_HasDirectory(FileAccess_WriteList(), file.c_str()));
  EXPECT_TRUE(FileAccess_WriteAllows(file.c_str()));
  EXPECT_TRUE(FileAccess_ReadHasDirectory(dir.c_str()));
}

TEST_F(FileRootsTest, RedirectOfAnAllowedPathIsLogged) {
  const std::string W = PlatformFile_WorkingDirectory();
  // This path lies in the working directory and is on the list too, so two rules could apply to
  // it. The process id keeps the name unlike anything already there.
  const std::string allowed = W + "/engine-files-allowed-" + std::to_string(getpid());
  FileAccessList_Add(FileAccess_WriteList(), allowed.c_str(), true);
  CConsoleCapture capture(PlatformConsole::Debug);
  // The working-directory rule comes first; the list only makes it a warning.
  EXPECT_EQ(Save((allowed + "/x").c_str()), save + allowed.substr(W.size()) + "/x");
  EXPECT_NE(capture.Text().find("Warning! Save location - redirected to: '" + save), std::string::npos)
      << capture.Text();
}

TEST_F(FileRootsTest, SaveAreaInsideWorkingDirectoryKeepsMappingsInPlace) {
  // As with a save area under the home folder and the game started from home:
  // names already in the save area stay put, and relative names may not climb
  // out of it even though the working directory holds the result.
  const std::string W = PlatformFile_WorkingDirectory();
  // The save area is now inside the working directory, so a name in it also matches the working
  // directory rule. If that rule came first, a.txt would be moved a second time, to a nested copy
  // of the same folders.
  const std::string nested = W + "/engine-files-nested/save";
  LoadSave_SetSaveDirectory(nested.c_str());
  EXPECT_EQ(Save("a.txt"), nested + "/a.txt");
  EXPECT_EQ(Save((nested + "/a.txt").c_str()), nested + "/a.txt");
  // Folds to a path in the working directory, where an absolute name would be moved in. A relative
  // name is refused.
  EXPECT_EQ(Save("../a.txt"), "<refused>");
  EXPECT_EQ(Save((W + "/b.txt").c_str()), nested + "/b.txt");
}

// A relative save root is not accepted and reads back as empty. With no root set, even a name that
// would have been inside the old program folder is refused, so a missing setup never opens up the
// disk.
TEST_F(FileRootsTest, UnsetRootsRefuseEverything) {
  LoadSave_SetProgramDirectory(nullptr);
  LoadSave_SetLaunchDirectory(nullptr);
  LoadSave_SetSaveDirectory("relative/is/not/a/root");
  EXPECT_EQ(LoadSave_SaveDirectory(), "");
  EXPECT_EQ(Save("a.txt"), "<refused>");
  EXPECT_EQ(Bundle("a.txt"), "<refused>");
  EXPECT_EQ(Bundle((prog + "/a.txt").c_str()), "<refused>");
}

TEST_F(FileRootsTest, SaveAreaFallsBackToTheEnvironmentRoot) {
  const std::string envRoot = root + "/env-root";
  // Null below means that no folder was chosen; the variable is then used.
  ASSERT_EQ(setenv("ENGINE_SAVE_ROOT", envRoot.c_str(), 1), 0);
  LoadSave_SetSaveDirectory(nullptr);
  EXPECT_EQ(LoadSave_SaveDirectory(), envRoot + "/");
  EXPECT_EQ(Save("x"), envRoot + "/x");
  // The environment belongs to the whole process, so a value left here would reach later tests.
  unsetenv("ENGINE_SAVE_ROOT");
}

// Folding works on the text alone, so the folder "x" need not exist. The roots are reported with a
// final separator, and a file name can be added directly.
TEST_F(FileRootsTest, RootsAreNormalisedAndReportedWithFinalSeparator) {
  LoadSave_SetSaveDirectory((root + "//save/./").c_str());
  LoadSave_SetProgramDirectory((root + "\\x\\..\\prog").c_str());
  EXPECT_EQ(LoadSave_SaveDirectory(), save + "/");
  EXPECT_EQ(LoadSave_ProgramDirectory(), prog + "/");
}

TEST_F(FileRootsTest, WholeFileWriteReadDelete) {
  // The length is passed because the second byte is zero. A write or read that treated the data as
  // text would stop after "a".
  const std::string bytes("a\0b\xff", 4);
  // The folders "deep" and "er" do not exist yet; writing creates them.
  ASSERT_TRUE(LoadSave_WriteSaveFile("deep\\er/x.bin", bytes.data(), bytes.size()));
  EXPECT_EQ(ReadBytes(save + "/deep/er/x.bin"), bytes);
  std::string read;
  ASSERT_TRUE(LoadSave_ReadSaveFile("deep/er/x.bin", &read));
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(read.c_str()[read.size()], '\0');
  EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/x.bin"));
  // This question is about the program folder, so a file that exists only in the save area is not
  // found.
  EXPECT_FALSE(LoadSave_FileExists("deep/er/x.bin"));

  // Replacing writes leave no temporary files behind.
  ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/x.bin", "new", 3));
  EXPECT_EQ(ReadBytes(save + "/deep/er/x.bin"), "new");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(save + "/deep/er")) {
    (void)entry;
    ++entries;
  }
  // Only the file itself may be in the folder after it has been written twice.
  EXPECT_EQ(entries, 1);

  EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/er/x.bin"));
  EXPECT_FALSE(Exists(save + "/deep/er/x.bin"));
  // A second delete finds nothing and returns false, so true means that a file was removed.
  EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er/x.bin"));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er"));  // never a directory
  EXPECT_TRUE(Exists(save + "/deep/er"));

  EXPECT_FALSE(LoadSave_WriteSaveFile("../outside.bin", "x", 1));
  EXPECT_FALSE(Exists(root + "/outside.bin"));
}

TEST_F(FileRootsTest, DirectoriesAndPipesAreNotFiles) {
  ASSERT_EQ(mkdir((save + "/folder").c_str(), 0700), 0);
  // Opening a pipe for reading normally waits for a writer, and none exists here. A read that did
  // not check the kind of file could hang the whole test run.
  ASSERT_EQ(mkfifo((save + "/pipe").c_str(), 0600), 0);
  std::string read;
  EXPECT_FALSE(LoadSave_SaveFileExists("folder"));
  EXPECT_FALSE(LoadSave_ReadSaveFile("folder", &read));
  EXPECT_FALSE(LoadSave_WriteSaveFile("folder", "x", 1));
  // The refused write must not have replaced the folder with a file.
  EXPECT_TRUE(std::filesystem::is_directory(save + "/folder"));
  // A pipe with no writer would block an ordinary open.
  EXPECT_FALSE(LoadSave_SaveFileExists("pipe"));
  EXPECT_FALSE(LoadSave_ReadSaveFile("pipe", &read));
  EXPECT_FALSE(LoadSave_SaveFileExists("."));  // the save area itself
}

TEST_F(FileRootsTest, ProgramFolderReadsAndAsyncRead) {
  WriteBytes(prog + "/shipped/table.txt", "rows");
  EXPECT_TRUE(LoadSave_FileExists("shipped/table.txt"));
  EXPECT_FALSE(LoadSave_SaveFileExists("shipped/table.txt"));
  std::string read;
  ASSERT_TRUE(LoadSave_ReadBundleFile("shipped\\table.txt", &read));
  EXPECT_EQ(read, "rows");

  struct Got {
    bool called = false;
    std::string data;
    bool null = false;
  } got;
  // It captures nothing, so it converts to a plain function pointer, and the result goes through
  // the user pointer. Null data means that the read failed; the size is used only when there is
  // data.
  auto callback = [](const uint8_t* data, int32_t size, void* user) {
    auto* g = static_cast<Got*>(user);
    g->called = true;
    g->null = data == nullptr;
    if (data != nullptr) g->data.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  ASSERT_TRUE(LoadSave_ReadBundleFileAsync("shipped/table.txt", callback, &got));
  // Checked directly after the call: with no job function set, the read and its callback finish
  // before the call returns.
  EXPECT_TRUE(got.called);
  EXPECT_EQ(got.data, "rows");
  Got missing;
  // True means that the request was taken, not that the file was read. A refused name is reported
  // through the callback with null data.
  ASSERT_TRUE(LoadSave_ReadBundleFileAsync("../outside.txt", callback, &missing));
  EXPECT_TRUE(missing.called && missing.null);
  // With no name or no callback the request is not taken at all, and the call returns false.
  EXPECT_FALSE(LoadSave_ReadBundleFileAsync(nullptr, callback, &missing));
  EXPECT_FALSE(LoadSave_ReadBundleFileAsync("x", nullptr, &missing));

  // A job manager that refuses the job: nothing is called.
  LoadSave_SetJobPush([](void (*)(void*), void*) { return false; });
  Got refused;
  EXPECT_FALSE(LoadSave_ReadBundleFileAsync("shipped/table.txt", callback, &refused));
  EXPECT_FALSE(refused.called);
  // The job function is kept after the test, so the default has to be put back or later reads
  // would be refused too.
  LoadSave_SetJobPush(nullptr);
}

TEST(FilePathResolve, FoldsLexically) {
  struct Case {
    const char* name;
    const char* base;
    const char* expected;  // null: refused
  };
  // Trace of "a\\..\\..\\b" from /r/s: a is added and removed, the next ".." removes s, and b
  // gives /r/b. Going up from "/" stays there, and "..." is an ordinary name. The base must be
  // absolute, the name must not be empty, and a drive or two leading separators, even mixed ones,
  // are refused.
  const Case cases[] = {
      {"a/b", "/r", "/r/a/b"},       {"..", "/r", "/"},          {"../../..", "/r", "/"},
      {"/x/../y", "/r", "/y"},       {"a\\..\\..\\b", "/r/s", "/r/b"}, {".", "/r/", "/r"},
      {"...", "/r", "/r/..."},       {"a", "", nullptr},          {"a", "rel", nullptr},
      {"", "/r", nullptr},           {"Z:/x", "/r", nullptr},     {"/\\x", "/r", nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    const bool ok = FilePath_Resolve(c.name, c.base, &out);
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(out, "");
    } else {
      EXPECT_TRUE(ok) << c.name;
      EXPECT_EQ(out, c.expected) << c.name;
    }
  }
  // A folder counts as inside itself, with or without a final separator. A longer name with the
  // same beginning does not, and "/" contains every absolute path.
  EXPECT_TRUE(FilePath_IsInside("/game", "/game/"));
  EXPECT_TRUE(FilePath_IsInside("/game/x", "/game"));
  EXPECT_FALSE(FilePath_IsInside("/game2/x", "/game"));
  EXPECT_TRUE(FilePath_IsInside("/anything", "/"));
}

}  // namespace

}  // namespace file_roots_test
