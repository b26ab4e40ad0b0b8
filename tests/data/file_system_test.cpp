// File-system built-ins over a scratch save area and program folder: name
// parts with both separators, the two roots of each test and action, the
// save-area limits of every change, directory removal that never leaves the
// area or follows links, the search with its masks, attributes, the command
// line, the environment and load_csv.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/FileSystem.h"
#include "engine/script/BuiltinGroups.h"
#include "tests/data/ds_fixture.h"
#include "tests/data/file_temp_root.h"

namespace file_system_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Calls the file built-ins by name, as a script would, against real files in a temporary save area
// and program folder, then checks both the returned value and what is left on disk. SetUpTestSuite
// makes sure the built-ins are registered, the base fixture makes fresh folders and sets the roots
// before a test body runs, and TearDown clears script state before those folders go. Tests create
// their files through absolute paths, which bypass the rules being tested. The current search and
// the hooks outlive a single call, so they are closed or put back.
class FileSystemTest : public FileTempRoot {
 protected:
  // The built-in table outlives this suite, so one name from each list is looked up before
  // registering it again. The ds_ functions are needed too, because the load_csv test reads its
  // result with ds_grid_get.
  static void SetUpTestSuite() {
    if (BuiltinFunction_IndexOf("ds_list_create") < 0) DS_RegisterBuiltins();
    if (BuiltinFunction_IndexOf("file_exists") < 0) {
      std::size_t count = 0;
      const BuiltinListEntry* list = FileSystem_BuiltinList(&count);
      BuiltinGroup_RegisterList(list, count);
    }
  }
  // The grid made by load_csv is not destroyed by its test; DS_FreeAll takes it here. The search
  // is closed while its folders still exist.
  void TearDown() override {
    Call("file_find_close");
    DS_FreeAll();
    FileTempRoot::TearDown();
  }
  static std::string Text(const char* name, std::vector<V> args) { return Call(name, std::move(args)).Text(); }
  static double Real(const char* name, std::vector<V> args) { return Call(name, std::move(args)).Real(); }

  // Runs one search to its end, which an empty name marks. Directory order is not fixed, so the
  // names are sorted by byte value: ".hidden" comes before "B.TXT", and capitals before small
  // letters.
  std::vector<std::string> Find(const char* pattern, int mask) {
    std::vector<std::string> names;
    for (std::string n = Text("file_find_first", {V(pattern), V(mask)}); !n.empty(); n = Text("file_find_next", {}))
      names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileSystemTest, NamePartsTakeBothSeparators) {
  struct Case {
    const char* function;
    const char* name;
    const char* expected;
  };
  // The last separator of either kind ends the folder part, but the extension starts at the last
  // dot of the whole text, even one in a folder name: "dir.v2\file" gives ".v2\file".
  // filename_path keeps the final separator and filename_dir drops it, except that "/c.txt" still
  // gives "/". "nowhere.txt" is in neither root, so it has no folder to report.
  const std::vector<Case> cases = {
      {"filename_name", "a\\b/c.txt", "c.txt"},
      {"filename_name", "a/b\\c", "c"},
      {"filename_name", "plain", "plain"},
      {"filename_ext", "a/b.tar.gz", ".gz"},
      {"filename_ext", "dir.v2\\file", ".v2\\file"},
      {"filename_ext", "noext", ""},
      {"filename_drive", "C:\\x.txt", "C:"},
      {"filename_drive", "x.txt", ""},
      {"filename_path", "a\\b/c.txt", "a\\b/"},
      {"filename_dir", "a\\b/c.txt", "a\\b"},
      {"filename_dir", "a/b\\c.txt", "a/b"},
      {"filename_dir", "/c.txt", "/"},
      {"filename_path", "", ""},
      {"filename_dir", "nowhere.txt", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.function, {V(c.name)}), c.expected) << c.function << " " << c.name;

  struct ChangeCase {
    const char* name;
    const char* extension;
    const char* expected;
  };
  // The new extension replaces everything from the last dot, and a dot is added just when the name
  // had none: "a/b.txt" with "ini" becomes "a/bini", while "name" becomes "name.ini". The last dot
  // may again belong to a folder, so "dir.v2/file" is cut down to "dir.x".
  const std::vector<ChangeCase> changes = {
      {"a/b.txt", ".ini", "a/b.ini"}, {"a/b.txt", "ini", "a/bini"}, {"name", "ini", "name.ini"},
      {"name", ".ini", "name.ini"},   {"name", "", "name"},         {"dir.v2/file", ".x", "dir.x"},
  };
  for (const ChangeCase& c : changes)
    EXPECT_EQ(Text("filename_change_ext", {V(c.name), V(c.extension)}), c.expected) << c.name << " " << c.extension;
}

// A bare name has no folder part of its own, so the answer is the root that holds the file, and it
// depends on what is on disk at that moment.
TEST_F(FileSystemTest, BareNamesFindTheirFolderThroughTheRoots) {
  WriteBytes(save + "/bare.txt", "s");
  WriteBytes(prog + "/shipped.txt", "p");
  EXPECT_EQ(Text("filename_dir", {V("bare.txt")}), save);
  EXPECT_EQ(Text("filename_path", {V("bare.txt")}), save + "/");
  EXPECT_EQ(Text("filename_dir", {V("shipped.txt")}), prog);
}

TEST_F(FileSystemTest, TestsLookInBothRootsAndDirectoriesAreNoFiles) {
  WriteBytes(save + "/s.txt", "s");
  WriteBytes(prog + "/p.txt", "p");
  // This file really exists one level above the save area, so a 0 for "../outside.txt" means the
  // path was refused, not that nothing was there.
  WriteBytes(root + "/outside.txt", "o");
  ASSERT_EQ(mkdir((save + "/dir").c_str(), 0700), 0);
  EXPECT_EQ(Real("file_exists", {V("s.txt")}), 1);
  EXPECT_EQ(Real("file_exists", {V("p.txt")}), 1);
  EXPECT_EQ(Real("file_exists", {V("dir")}), 0);
  EXPECT_EQ(Real("file_exists", {V("missing")}), 0);
  EXPECT_EQ(Real("file_exists", {V("../outside.txt")}), 0);
  EXPECT_EQ(Real("directory_exists", {V("dir")}), 1);
  EXPECT_EQ(Real("directory_exists", {V("s.txt")}), 0);
}

TEST_F(FileSystemTest, DeleteAndRenameOnlyInTheSaveArea) {
  WriteBytes(save + "/s.txt", "s");
  WriteBytes(save + "/t.txt", "t");
  WriteBytes(prog + "/p.txt", "p");
  WriteBytes(root + "/outside.txt", "o");
  // The file exists and file_exists would find it, so the 0 comes from the rule that changes are
  // limited to the save area.
  EXPECT_EQ(Real("file_delete", {V("p.txt")}), 0);
  EXPECT_TRUE(Exists(prog + "/p.txt"));
  EXPECT_EQ(Real("file_delete", {V("../outside.txt")}), 0);
  EXPECT_TRUE(Exists(root + "/outside.txt"));
  EXPECT_EQ(Real("file_rename", {V("s.txt"), V("t.txt")}), 0) << "never onto an existing name";
  EXPECT_EQ(ReadBytes(save + "/t.txt"), "t");
  EXPECT_EQ(Real("file_rename", {V("p.txt"), V("q.txt")}), 0) << "program-folder files stay";
  EXPECT_FALSE(Exists(save + "/q.txt"));
  EXPECT_EQ(Real("file_rename", {V("s.txt"), V("../moved.txt")}), 0);
  // This rename also proves that the refused ones left s.txt in place, since it still finds the
  // file and its byte "s".
  EXPECT_EQ(Real("file_rename", {V("s.txt"), V("u.txt")}), 1);
  EXPECT_EQ(ReadBytes(save + "/u.txt"), "s");
  EXPECT_EQ(Real("file_delete", {V("u.txt")}), 1);
  EXPECT_FALSE(Exists(save + "/u.txt"));
}

TEST_F(FileSystemTest, CopyReadsEitherRootAndWritesTheSaveArea) {
  WriteBytes(prog + "/p.txt", "program bytes");
  // The folder "copies" does not exist yet, so the copy has to create it. Success is 0 and failure
  // -1 here, unlike delete and rename, which return 1 and 0.
  EXPECT_EQ(Real("file_copy", {V("p.txt"), V("copies/c.txt")}), 0);
  EXPECT_EQ(ReadBytes(save + "/copies/c.txt"), "program bytes");
  // Opening the target for writing before the source is read would empty the file, so the bytes
  // are compared again afterwards.
  EXPECT_EQ(Real("file_copy", {V("copies/c.txt"), V("copies/c.txt")}), 0);
  EXPECT_EQ(ReadBytes(save + "/copies/c.txt"), "program bytes") << "a copy onto itself loses nothing";
  EXPECT_EQ(Real("file_copy", {V("missing.txt"), V("x.txt")}), -1);
  EXPECT_EQ(Real("file_copy", {V("p.txt"), V("/etc/x.txt")}), -1);
  EXPECT_EQ(Real("file_copy", {V("p.txt"), V("../x.txt")}), -1);
  EXPECT_FALSE(Exists(root + "/x.txt"));
}

TEST_F(FileSystemTest, DirectoryDestroyStaysInsideTheSaveArea) {
  EXPECT_EQ(Real("directory_create", {V("d/e/f")}), 1);
  EXPECT_TRUE(Exists(save + "/d/e/f"));
  EXPECT_EQ(Real("directory_create", {V("../escape")}), 0);
  EXPECT_FALSE(Exists(root + "/escape"));
  WriteBytes(save + "/keep.txt", "k");
  WriteBytes(prog + "/shipped.txt", "p");
  // These names stand for the save area itself, for something above it, or for an absolute, drive
  // or network path. "d/../.." goes from d to the save area and then out of it. Both marker files
  // are checked after each name, so a failure shows which name did the damage.
  for (const char* name : {"", ".", "..", "d/../..", "/", "/tmp", "C:\\x", "\\\\srv\\x"}) {
    Call("directory_destroy", {V(name)});
    EXPECT_TRUE(Exists(save + "/keep.txt")) << name;
    EXPECT_TRUE(Exists(prog + "/shipped.txt")) << name;
  }
  // A link inside the tree goes as a link; what it points at stays.
  ASSERT_EQ(mkdir((root + "/elsewhere").c_str(), 0700), 0);
  WriteBytes(root + "/elsewhere/precious.txt", "x");
  // The link sits two levels down, so the recursive removal meets it while walking the tree.
  // Following it would delete precious.txt.
  ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (save + "/d/e/link").c_str()), 0);
  Call("directory_destroy", {V("d")});
  EXPECT_FALSE(Exists(save + "/d"));
  EXPECT_TRUE(Exists(root + "/elsewhere/precious.txt"));
  EXPECT_TRUE(Exists(save + "/keep.txt"));

  // A save area reached through a link still has its folders removable.
  ASSERT_EQ(symlink(save.c_str(), (root + "/linked").c_str()), 0);
  // Now the root itself is a link to the save folder. Refusing links must therefore apply to
  // entries below the root and not to the root, or "via" could not be removed. The checks keep
  // using the real path, which shows the same files.
  LoadSave_SetSaveDirectory((root + "/linked/").c_str());
  EXPECT_EQ(Real("directory_create", {V("via/link")}), 1);
  Call("directory_destroy", {V("via")});
  EXPECT_FALSE(Exists(save + "/via"));
  Call("directory_destroy", {V(".")});
  EXPECT_TRUE(Exists(save + "/keep.txt"));
}

TEST_F(FileSystemTest, SearchListsEachNameOnceUnderItsMask) {
  WriteBytes(save + "/a.txt", "1");
  WriteBytes(save + "/B.TXT", "2");
  WriteBytes(save + "/.hidden", "3");
  ASSERT_EQ(mkdir((save + "/sub.txt").c_str(), 0700), 0);
  // a.txt is in both roots and must still be listed once.
  WriteBytes(prog + "/a.txt", "4");
  WriteBytes(prog + "/c.txt", "5");
  using Names = std::vector<std::string>;
  // sub.txt matches the pattern but is a folder, so mask 0 leaves it out.
  EXPECT_EQ(Find("*.txt", 0), (Names{"B.TXT", "a.txt", "c.txt"}));
  // 16 adds folders to the ordinary files instead of selecting folders alone.
  EXPECT_EQ(Find("*.txt", 16), (Names{"B.TXT", "a.txt", "c.txt", "sub.txt"}));
  // With 2 the ordinary files drop out and just the dot file is left.
  EXPECT_EQ(Find("*", 2), (Names{".hidden"}));
  EXPECT_EQ(Find("?.TXT", 0), (Names{"B.TXT", "a.txt", "c.txt"})) << "letters match without case";
  EXPECT_EQ(Find("a*", 0), (Names{"a.txt"}));
  // The five are a.txt, B.TXT, c.txt, sub.txt and .hidden, so 16 lets the dot file through as
  // well.
  EXPECT_EQ(Find("*", 16).size(), 5u) << "never . or ..";
  EXPECT_EQ(Find("../*", 0), Names{}) << "the pattern is mapped like any name";
  EXPECT_EQ(Text("file_find_first", {V("*.none"), V(0)}), "");
  EXPECT_EQ(Text("file_find_next", {}), "") << "no search is active";
  // The first call already hands out the single match, so both calls after it are past the end.
  Text("file_find_first", {V("a.txt"), V(0)});
  EXPECT_EQ(Text("file_find_next", {}), "");
  EXPECT_EQ(Text("file_find_next", {}), "") << "past the end stays empty";
}

TEST_F(FileSystemTest, AttributesOfBothRoots) {
  WriteBytes(save + "/ro.txt", "r");
  ASSERT_EQ(chmod((save + "/ro.txt").c_str(), 0444), 0);
  WriteBytes(prog + "/.hid", "h");
  ASSERT_EQ(mkdir((save + "/dir").c_str(), 0700), 0);
  // The second argument masks the result: a file with mode 0444 has 1 + 32 = 33, which 63 lets
  // through whole and 32 cuts to 32. The folder below has 16 without the 32 that both files carry.
  EXPECT_EQ(Real("file_attributes", {V("ro.txt"), V(63)}), 1 + 32);
  EXPECT_EQ(Real("file_attributes", {V("ro.txt"), V(32)}), 32);
  EXPECT_EQ(Real("file_attributes", {V(".hid"), V(63)}), 2 + 32);
  EXPECT_EQ(Real("file_attributes", {V("dir"), V(63)}), 16);
  EXPECT_EQ(Real("file_attributes", {V("missing"), V(63)}), 0);
}

TEST_F(FileSystemTest, CommandLineEnvironmentAndCsv) {
  // Static storage lets the lambda below read the words without a capture.
  static const char* const kWords[] = {"-game", "data.win", "two words"};
  // The hooks are global, so they are copied here and put back before the last count; left in
  // place, they would feed these words to later tests.
  const FileSystemHooks saved = FileSystem_Hooks;
  FileSystem_Hooks.parameterCount = [] { return 3; };
  FileSystem_Hooks.parameter = [](int32_t i) { return (i >= 0 && i < 3) ? kWords[i] : nullptr; };
  EXPECT_EQ(Real("parameter_count", {}), 3);
  EXPECT_EQ(Text("parameter_string", {V(2)}), "two words");
  // The valid indexes are 0 to 2. One past the end and a negative index both read as empty text,
  // not as an error.
  EXPECT_EQ(Text("parameter_string", {V(3)}), "");
  EXPECT_EQ(Text("parameter_string", {V(-1)}), "");
  FileSystem_Hooks = saved;
  EXPECT_EQ(Real("parameter_count", {}), 0);

  setenv("ENGINE_FS_TEST_VALUE", "hello", 1);
  EXPECT_EQ(Text("environment_get_variable", {V("ENGINE_FS_TEST_VALUE")}), "hello");
  unsetenv("ENGINE_FS_TEST_VALUE");
  EXPECT_EQ(Text("environment_get_variable", {V("ENGINE_FS_TEST_VALUE")}), "");

  EXPECT_EQ(ErrorOf("load_csv", {V(3)}), "load_csv - parameter should be a filename");
  // The comma inside the quotes must not split the cell. Column 1 of row 1 is x,y without its
  // quotes; a plain split at commas would give "x with a stray quote.
  WriteBytes(prog + "/t.csv", "a,b\n1,\"x,y\"\n");
  const V grid = Call("load_csv", {V("t.csv")});
  // Stops the test on a failed load, because the cell read below needs a valid grid.
  ASSERT_GE(grid.Real(), 0);
  EXPECT_EQ(Call("ds_grid_get", {grid, V(1), V(1)}).Text(), "x,y");
  EXPECT_EQ(Real("load_csv", {V("missing.csv")}), -1);
}

}  // namespace

}  // namespace file_system_test
