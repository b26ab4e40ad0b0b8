// Asynchronous buffer saves and loads over a scratch save area and program
// folder: where files land and are looked for, the snapshot and the range,
// event 72's map, use counts, groups and their errors, and names the save
// area refuses.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferTable.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "tests/data/async_fixture.h"

namespace async_save_load_test {

namespace {

using namespace asynctest;
using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Runs the buffer builtins against a scratch folder holding a save area and a program folder, with
// the real request pass in between. A test calls a builtin, runs Async_ProcessRequests, then looks
// at the files, the buffers and the map that event 72 carried. The group state, both folder roots
// and the buffer table outlive a test, so the fixture records what it makes and undoes it in
// TearDown.
class AsyncSaveLoadTest : public AsyncTest {
 protected:
  // The buffer functions are added only if buffer_create is not known yet, so running this for
  // each test does not register them again.
  void ProvideBuiltins() override {
    if (BuiltinFunction_IndexOf("buffer_create") < 0) InitBufferFunctions();
    AsyncSaveLoad_ProvideBuiltins();
  }
  void SetUp() override {
    AsyncTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/engine-async-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    save = root + "/save";
    prog = root + "/prog";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(prog);
    LoadSave_SetSaveDirectory((save + "/").c_str());
    LoadSave_SetProgramDirectory((prog + "/").c_str());
  }
  // The order matters. Requests are forgotten while their buffers still exist, so use counts go
  // back to live buffers; then the buffers go, then the roots and the folder. The error_code form
  // keeps a failed removal from throwing.
  void TearDown() override {
    AsyncSaveLoad_ResetGroup();
    Async_ForgetRequests();
    for (int32_t index : buffers) Buffer_Destroy(index);
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    AsyncTest::TearDown();
  }

  // Starts at one byte and grows as it is written, so the used size equals the text's length; for
  // empty text nothing is written. The index is noted for TearDown, and a test that deletes the
  // buffer itself has to take it off that list.
  V NewBuffer(const std::string& bytes) {
    const int32_t index = Buffer_Create(1, BUFFER_GROW, 1);
    buffers.push_back(index);
    if (!bytes.empty()) Buffer_Get(index)->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    return V::Ref(BUFFER_REF_TYPE, index);
  }
  static std::string Contents(const V& buffer) {
    IBuffer* b = Buffer_Get(buffer.Index());
    return std::string(reinterpret_cast<const char*>(b->data), static_cast<std::size_t>(b->usedSize));
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The one event 72 fired since the last call, as its map read.
  static std::map<std::string, std::string> LastEvent() {
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ASYNC_EVENT_SAVE_LOAD});
    // An empty map stands in when nothing fired, since back() on an empty log is undefined; at()
    // in the caller then throws instead.
    std::map<std::string, std::string> content =
        TheLog().fired.empty() ? std::map<std::string, std::string>{} : TheLog().fired.back().content;
    TheLog().fired.clear();
    return content;
  }
  // Formats the number the same way as the logged map values, so the two can be compared as text.
  static std::string Id(double id) { return ValueText(V(id).raw()); }

  CConsoleCapture quiet{PlatformConsole::Debug};
  CConsoleCapture quietErrors{PlatformConsole::Error};  // refused saves are reported there
  std::string root, save, prog;
  std::vector<int32_t> buffers;
};

TEST_F(AsyncSaveLoadTest, SaveLandsInTheGroupFolderNextPassWithASnapshot) {
  const V buffer = NewBuffer("hello world");
  const double id = Call("buffer_save_async", {buffer, V("a.dat"), V(0), V(-1)}).Real();
  EXPECT_GE(id, 0);
  // 88 is 'X'. The bytes are copied when the save is queued, so the first file still reads "hello
  // world", while saves queued from here on start with "Xello".
  Buffer_Get(buffer.Index())->Poke(0, BUFFER_U8, V(88).raw());  // after queueing: not in the file
  EXPECT_FALSE(std::filesystem::exists(save + "/default/a.dat")) << "nothing before the pass";
  Async_ProcessRequests();
  EXPECT_EQ(Read(save + "/default/a.dat"), "hello world");
  const auto event = LastEvent();
  EXPECT_EQ(event.at("id"), Id(id));
  EXPECT_EQ(event.at("status"), "1");
  EXPECT_EQ(event.at("error"), "0");
  EXPECT_EQ(LiveMaps(), mapsBefore_) << "the event's map is gone";

  // Offset and size are clamped into the used bytes.
  Call("buffer_save_async", {buffer, V("b.dat"), V(6), V(100)});
  // Offset -5 becomes 0 and the size stays 5, giving "Xello".
  Call("buffer_save_async", {buffer, V("c.dat"), V(-5), V(5)});
  // Offset 50 lies past the 11 used bytes, so nothing is left to write.
  Call("buffer_save_async", {buffer, V("d.dat"), V(50), V(3)});
  Async_ProcessRequests();
  // From offset 6 only 5 of the 11 bytes remain, so the size of 100 is cut to 5.
  EXPECT_EQ(Read(save + "/default/b.dat"), "world");
  EXPECT_EQ(Read(save + "/default/c.dat"), "Xello");
  EXPECT_EQ(Read(save + "/default/d.dat"), "");
}

TEST_F(AsyncSaveLoadTest, LoadsSearchGroupThenNameInBothRoots) {
  struct Case {
    const char* what;
    std::string file;  // written before the load
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"group folder in the save area", save + "/default/x.dat", "S-group"},
      {"group folder in the program folder", prog + "/default/x.dat", "P-group"},
      {"bare name in the save area", save + "/x.dat", "S-bare"},
      {"bare name in the program folder", prog + "/x.dat", "P-bare"},
  };
  for (const Case& c : cases) {
    // Both folders are emptied for each case, so only the one file just written can satisfy the
    // load.
    std::filesystem::remove_all(save);
    std::filesystem::remove_all(prog);
    Write(c.file, c.expect);
    const V buffer = NewBuffer("");
    Call("buffer_load_async", {buffer, V("x.dat"), V(0), V(-1)});
    // A pending load holds one use of its target, which the pass gives back.
    EXPECT_EQ(Buffer_Get(buffer.Index())->useCount, 1) << c.what;
    Async_ProcessRequests();
    EXPECT_EQ(LastEvent().at("status"), "1") << c.what;
    EXPECT_EQ(Contents(buffer), c.expect) << c.what;
    EXPECT_EQ(Buffer_Get(buffer.Index())->useCount, 0) << c.what;
  }
  // Both group and bare present: the group file wins, the save area first.
  Write(save + "/default/x.dat", "group");
  Write(save + "/x.dat", "bare");
  // The offset of a load is a place in the buffer: reading at 2 keeps the two dots and puts the
  // file after them.
  const V buffer = NewBuffer("..");
  Call("buffer_load_async", {buffer, V("x.dat"), V(2), V(-1)});
  Async_ProcessRequests();
  EXPECT_EQ(Contents(buffer), "..group");
  TheLog().fired.clear();
}

TEST_F(AsyncSaveLoadTest, MissingFilesAndRefusedNamesReportStatusZero) {
  Write(root + "/outside.dat", "secret");
  const V buffer = NewBuffer("keep");
  Call("buffer_load_async", {buffer, V("missing.dat"), V(0), V(-1)});
  Async_ProcessRequests();
  EXPECT_EQ(LastEvent().at("status"), "0");
  EXPECT_EQ(Contents(buffer), "keep");
  EXPECT_EQ(Call("buffer_delete", {buffer}).IsUndefined(), true) << "no use count left behind";
  // The script call has already deleted this buffer, so TearDown must not destroy its index again.
  buffers.clear();

  const V source = NewBuffer("data");
  // An absolute path, a drive, a network share, a climb and a device path. Taken from
  // save/default, "../../outside.dat" would be the file written above, which has to keep its text.
  for (const char* name : {"/etc/passwd", "C:\\x", "\\\\srv\\x", "../../outside.dat", "\\\\?\\C:\\x"}) {
    Call("buffer_save_async", {source, V(name), V(0), V(-1)});
    Async_ProcessRequests();
    EXPECT_EQ(LastEvent().at("status"), "0") << name;
  }
  EXPECT_EQ(Read(root + "/outside.dat"), "secret");
}

TEST_F(AsyncSaveLoadTest, GroupsCollectEntriesIntoOneRequest) {
  const V a = NewBuffer("A");
  const V b = NewBuffer("B");
  Call("buffer_async_group_begin", {V("savedata")});
  // Inside a group an entry gets -1 instead of an id; the only id comes from the group's end, and
  // one event 72 reports both files.
  EXPECT_EQ(Call("buffer_save_async", {a, V("a.ini"), V(0), V(-1)}).Real(), -1);
  EXPECT_EQ(Call("buffer_save_async", {b, V("b.ini"), V(0), V(-1)}).Real(), -1);
  // The refused load leaves the group as it was, so the two saves still go through.
  EXPECT_EQ(ErrorOf("buffer_load_async", {a, V("x"), V(0), V(-1)}), "mixing async save and loads in the same group");
  const double id = Call("buffer_async_group_end").Real();
  EXPECT_GE(id, 0);
  Async_ProcessRequests();
  EXPECT_EQ(Read(save + "/savedata/a.ini"), "A");
  EXPECT_EQ(Read(save + "/savedata/b.ini"), "B");
  EXPECT_EQ(LastEvent().at("id"), Id(id));

  EXPECT_EQ(ErrorOf("buffer_async_group_end"), "no matching buffer_group_begin");
  for (const char* bad : {"a b", "a/b", "a\\b", "a\tb"})
    EXPECT_EQ(ErrorOf("buffer_async_group_begin", {V(bad)}),
              "Group name should not contain whitespace or slash characters.")
        << bad;
  // Ending an empty group is an error that does not close it, so the next begin fails as well.
  // TearDown resets the group.
  Call("buffer_async_group_begin", {V("g")});
  EXPECT_EQ(ErrorOf("buffer_async_group_end"), "no content in group to save");
  EXPECT_EQ(ErrorOf("buffer_async_group_begin", {V("h")}), "only one buffer group at a time") << "still open";
  EXPECT_TRUE(Buffer_GroupIsOpen());
}

TEST_F(AsyncSaveLoadTest, ALoadGroupMayNotReachIntoTheProgramFolder) {
  Write(prog + "/shipped.dat", "p");
  Write(save + "/g/mine.dat", "s");
  const V a = NewBuffer("");
  const V b = NewBuffer("");
  Call("buffer_async_group_begin", {V("g")});
  Call("buffer_load_async", {a, V("mine.dat"), V(0), V(-1)});
  Call("buffer_load_async", {b, V("shipped.dat"), V(0), V(-1)});
  // The first file is found in the save area and the second only in the program folder. Unlike the
  // empty group, this failure closes the group, returns both use counts and makes no request.
  EXPECT_EQ(ErrorOf("buffer_async_group_end"), "Do not mix buffer loads from bundle and savedata in one group.");
  EXPECT_FALSE(Buffer_GroupIsOpen());
  EXPECT_EQ(Buffer_Get(a.Index())->useCount, 0) << "use counts given back";
  EXPECT_EQ(Buffer_Get(b.Index())->useCount, 0);
  EXPECT_EQ(Async_RequestList(), nullptr);
}

TEST_F(AsyncSaveLoadTest, UseCountsComeBackWithTheirConsoleLines) {
  Write(save + "/default/x.dat", "x");
  const V gone = NewBuffer("");
  Call("buffer_load_async", {gone, V("x.dat"), V(0), V(-1)});
  EXPECT_EQ(ErrorOf("buffer_delete", {gone}), "Cannot delete buffer, it's in use by 1 others");
  // Destroys the buffer directly, past the use check that has just stopped buffer_delete.
  Buffer_Destroy(gone.Index());  // taken away from under the request
  buffers.pop_back();
  // Cleared so that the text searched below can only come from the pass.
  quiet.Clear();
  Async_ProcessRequests();
  EXPECT_NE(quiet.Text().find("Attempting to dec buffer ref count on buffer that doesn't exist index: " +
                              std::to_string(gone.Index()) + "\n"),
            std::string::npos)
      << quiet.Text();
  EXPECT_EQ(LastEvent().at("status"), "1") << "the file was read; the buffer was gone";
}

TEST_F(AsyncSaveLoadTest, TemporaryLocationOnlyInsideTheSaveArea) {
  std::filesystem::create_directories(save + "/tmp");
  for (const char* value : {"/etc", "../elsewhere", "tmp"}) {
    Call("buffer_async_group_option", {V("temprloc"), V(value)});
  }
  EXPECT_TRUE(FileAccess_WriteAllows((save + "/tmp/x").c_str()));
  EXPECT_FALSE(FileAccess_WriteAllows("/etc/x"));
  EXPECT_FALSE(FileAccess_WriteAllows((root + "/elsewhere/x").c_str()));
  // The result is 0 even for an accepted location, the same as for an unknown option, so it does
  // not show whether the location was taken.
  EXPECT_EQ(Call("buffer_async_group_option", {V("temprloc"), V("tmp")}).Real(), 0);
  EXPECT_EQ(Call("buffer_async_group_option", {V("subtitle"), V("s")}).Real(), 1);
  EXPECT_EQ(Call("buffer_async_group_option", {V("showdialog"), V(1)}).Real(), 1);
  EXPECT_EQ(Call("buffer_async_group_option", {V("nonsense"), V(1)}).Real(), 0);
}

}  // namespace

}  // namespace async_save_load_test
