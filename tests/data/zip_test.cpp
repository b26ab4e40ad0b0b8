// ZIP extraction over archives built with libzip at run time, hostile names
// included: what is counted, what is written and where, the entry limits,
// a damaged entry, and the asynchronous form with its event.
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferIO.h"
#include "engine/data/FileRoots.h"
#include "engine/data/Zip.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/GC.h"
#include "tests/data/async_fixture.h"

namespace zip_test {

namespace {

using namespace asynctest;
using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

struct Entry {
  std::string name;
  std::string content;  // a name ending in '/' is a folder entry
  bool stored = false;  // no compression
};

// Gives each test its own folder under /tmp, with a save and a program folder inside, and points
// the engine's two file roots at them. Archives are built there with libzip, unpacked or saved
// through the script calls, and then judged by the files left on disk, the debug console text and
// the events fired.
class ZipTest : public AsyncTest {
 protected:
  void ProvideBuiltins() override {
    if (BuiltinFunction_IndexOf("zip_unzip") < 0) {
      std::size_t count = 0;
      const BuiltinListEntry* list = Zip_BuiltinList(&count);
      BuiltinGroup_RegisterList(list, count);
    }
    if (BuiltinFunction_IndexOf("buffer_create") < 0) InitBufferFunctions();
    AsyncSaveLoad_ProvideBuiltins();  // replaces placeholders that may stand under these names
  }
  void SetUp() override {
    AsyncTest::SetUp();
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/engine-zip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    save = root + "/save";
    prog = root + "/prog";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(prog);
    LoadSave_SetSaveDirectory((save + "/").c_str());
    LoadSave_SetProgramDirectory((prog + "/").c_str());
  }
  void TearDown() override {
    // Some tests end with an async group still open. Left open, it would make the zip calls of the
    // next test fail with the "not supported within" error.
    AsyncSaveLoad_ResetGroup();
    Async_ForgetRequests();
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    // The overload with an error code does not throw, so a failed clean-up can't cut TearDown
    // short before the base class has run.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    AsyncTest::TearDown();
  }

  // An ASSERT in here leaves only this helper, and the calling test carries on, so a broken
  // archive shows up as later failures too. Entry names are handed to libzip as given, which is
  // what lets the tests store hostile ones.
  static void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const Entry& e : entries) {
      if (!e.name.empty() && e.name.back() == '/') {
        ASSERT_GE(zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << e.name;
        continue;
      }
      // The final 0 means libzip neither copies nor frees the bytes. It reads them during
      // zip_close, so the entries must live until then, as the caller's argument does.
      zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
      const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      ASSERT_GE(index, 0) << e.name;
      // Without compression the content stands in the archive byte for byte, so a test can find it
      // and damage it.
      if (e.stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
  }
  // A missing file reads as an empty string, the same as an empty one, so absence has to be
  // checked with Exists.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // Not cleared within a test, so a line found in it may come from any earlier call of that same
  // test.
  CConsoleCapture log{PlatformConsole::Debug};
  CConsoleCapture quietErrors{PlatformConsole::Error};
  std::string root, save, prog;
};

TEST_F(ZipTest, CountsEveryEntryAndWritesOnlyThoseInsideTheTarget) {
  std::string longName;
  // Eleven folders of 101 bytes with the slash make 1,111, and "f.txt" brings the name to 1,116,
  // past the limit of 1,023 even before the target is put in front.
  for (int i = 0; i < 11; ++i) longName += std::string(100, 'n') + "/";
  longName += "f.txt";
  MakeZip(save + "/in.zip", {{"a.txt", "A"},
                             {"dir/", ""},
                             {"dir/b.txt", "B"},
                             {"empty.txt", ""},
                             {"../evil.txt", "E"},
                             {"x/../../evil2.txt", "E"},
                             {"sub\\..\\..\\evil3.txt", "E"},
                             {"/abs.txt", "E"},
                             {"C:evil4.txt", "E"},
                             {"\\\\srv\\share\\evil5.txt", "E"},
                             {"\\\\?\\C:\\evil6.txt", "E"},
                             {longName, "L"}});
  // The result counts entries looked at, not files written: four ordinary ones, including the
  // folder and the empty file, seven refused names and the overlong one make 12.
  EXPECT_EQ(Call("zip_unzip", {V("in.zip"), V("out")}).Real(), 12);
  EXPECT_EQ(Read(save + "/out/a.txt"), "A");
  EXPECT_EQ(Read(save + "/out/dir/b.txt"), "B");
  EXPECT_FALSE(Exists(save + "/out/empty.txt")) << "size 0 writes nothing";
  for (const char* outside : {"/evil.txt", "/save/evil2.txt", "/save/evil3.txt", "/abs.txt", "/save/out/C:evil4.txt"})
    EXPECT_FALSE(Exists(root + outside)) << outside;
  const std::string text = log.Text();
  for (const char* refused : {"../evil.txt", "x/../../evil2.txt", "sub\\..\\..\\evil3.txt", "/abs.txt", "C:evil4.txt",
                              "\\\\srv\\share\\evil5.txt", "\\\\?\\C:\\evil6.txt"}) {
    // The message shows the target, a slash and the raw name, with nothing resolved, so "/abs.txt"
    // appears as ".../out//abs.txt".
    const std::string line = "UNZIP: Suspicious zip entry file will be ignored: " + save + "/out/" + refused + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << refused;
  }
  // Cutting the path to fit would still have created the first 100-character folder, so its
  // absence shows that the entry was dropped whole.
  EXPECT_FALSE(Exists(save + "/out/" + std::string(100, 'n'))) << "joined paths past 1,023 bytes are refused, not cut";
}

TEST_F(ZipTest, ArchivesFromTheProgramFolderAndMissingOnes) {
  MakeZip(prog + "/shipped.zip", {{"p.txt", "P"}});
  // The archive lies only in the program folder, yet the target is created in the save folder.
  EXPECT_EQ(Call("zip_unzip", {V("shipped.zip"), V("t")}).Real(), 1);
  EXPECT_EQ(Read(save + "/t/p.txt"), "P");
  EXPECT_EQ(Call("zip_unzip", {V("missing.zip"), V("t")}).Real(), 0);
  EXPECT_NE(log.Text().find("Unable to open " + save + "/missing.zip for decompression"), std::string::npos);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened as an archive.
  std::ofstream(save + "/junk.zip") << "not an archive";
  EXPECT_EQ(Call("zip_unzip", {V("junk.zip"), V("t")}).Real(), 0);
  MakeZip(save + "/z.zip", {{"q.txt", "Q"}});
  EXPECT_EQ(Call("zip_unzip", {V("z.zip"), V("../outside")}).Real(), 0) << "a refused target extracts nothing";
  EXPECT_FALSE(Exists(root + "/outside"));
}

TEST_F(ZipTest, OversizedAndDamagedEntriesLeaveNoFile) {
  MakeZip(save + "/big.zip", {{"small.txt", "1234"}, {"big.txt", "0123456789"}});
  // The limit is inclusive: "1234" has exactly 4 bytes and is written, while the 10 bytes of the
  // other entry are not. It outlives the call, so the previous value is put back straight after
  // the extraction, with only a non-fatal check between.
  const int64_t previous = Buffer_SetDecompressLimit(4);
  EXPECT_EQ(Call("zip_unzip", {V("big.zip"), V("o")}).Real(), 2);
  Buffer_SetDecompressLimit(previous);
  EXPECT_EQ(Read(save + "/o/small.txt"), "1234");
  EXPECT_FALSE(Exists(save + "/o/big.txt"));
  EXPECT_NE(log.Text().find("UNZIP: Zip entry too large, ignored: " + save + "/o/big.txt"), std::string::npos);

  // A stored entry whose bytes were changed fails its CRC.
  const std::string payload = "payload-bytes-to-damage";
  MakeZip(save + "/bad.zip", {{"bad.txt", payload, true}});
  std::string bytes = Read(save + "/bad.zip");
  const std::size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  // Flips one bit of the fourth byte, turning 'l' into 'L'. The length and the archive's structure
  // stay intact, so the checksum is what fails.
  bytes[at + 3] ^= 0x20;
  std::ofstream(save + "/bad.zip", std::ios::binary | std::ios::trunc) << bytes;
  // A damaged entry still counts as one, so the caller can't tell from the number that nothing was
  // kept.
  EXPECT_EQ(Call("zip_unzip", {V("bad.zip"), V("d")}).Real(), 1);
  EXPECT_FALSE(Exists(save + "/d/bad.txt"));
}

TEST_F(ZipTest, AsyncExtractionReportsThroughEvent72) {
  MakeZip(save + "/in.zip", {{"a.txt", "A"}, {"../x.txt", "X"}});
  const double id = Call("zip_unzip_async", {V("in.zip"), V("async")}).Real();
  EXPECT_GE(id, 0);
  Async_ProcessRequests();
  Async_ProcessRequests();  // the event queued by the extraction
  EXPECT_EQ(Read(save + "/async/a.txt"), "A");
  EXPECT_FALSE(Exists(save + "/x.txt"));
  ASSERT_EQ(Numbers(), std::vector<int32_t>{ASYNC_EVENT_SAVE_LOAD});
  // The fixture records event values as text, hence the string "0" below and the id passed through
  // ValueText.
  const auto& content = TheLog().fired.back().content;
  EXPECT_EQ(content.at("id"), ValueText(V(id).raw()));
  // A refused entry is no failure: the extraction reports success although "../x.txt" was skipped.
  EXPECT_EQ(content.at("status"), "0");
  EXPECT_NE(log.Text().find("UNZIP: Suspicious zip entry file will be ignored: "), std::string::npos);
  TheLog().fired.clear();

  // The request still gets an id, and the failure shows up only later as status -1. The direct
  // zip_unzip reports a missing archive with 0 instead.
  const double missing = Call("zip_unzip_async", {V("missing.zip"), V("async")}).Real();
  Async_ProcessRequests();
  Async_ProcessRequests();
  ASSERT_EQ(Numbers(), std::vector<int32_t>{ASYNC_EVENT_SAVE_LOAD});
  EXPECT_EQ(TheLog().fired.back().content.at("id"), ValueText(V(missing).raw()));
  EXPECT_EQ(TheLog().fired.back().content.at("status"), "-1");
  TheLog().fired.clear();

  Call("buffer_async_group_begin", {V("g")});
  EXPECT_EQ(ErrorOf("zip_unzip_async", {V("in.zip"), V("async")}),
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

TEST_F(ZipTest, PathInsideTest) {
  struct Case {
    const char* target;
    const char* name;
    bool inside;
  };
  // The name is judged by its path parts. "a/.." is refused because it comes back to the target
  // itself, whereas "..a/b" is allowed because "..a" is an ordinary folder name that merely begins
  // with dots.
  const std::vector<Case> cases = {
      {"/s/out", "a.txt", true}, {"/s/out", "a/b/c.txt", true}, {"/s/out", "..", false},  {"/s/out", "a/..", false},
      {"/s/out", "..a/b", true}, {"/s/out", "", false},         {"/s/out", "C:x", false}, {"/s/out", "/x", false},
      {"/s/out", "\\x", false},  {"/s/OUT", "a.txt", true},
  };
  for (const Case& c : cases) {
    const std::string joined = std::string(c.target) + "/" + c.name;
    EXPECT_EQ(Zip_IsPathInside(c.target, joined, c.name), c.inside) << c.name;
  }
  // "/s/outer/x" does begin with the text "/s/out", but the next byte is 'e', so a plain prefix
  // comparison would wrongly accept it.
  EXPECT_FALSE(Zip_IsPathInside("/s/out", "/s/outer/x", "x")) << "the byte after the target is a separator";
  EXPECT_TRUE(Zip_IsPathInside("/s/out", "/S/Out/x", "x")) << "the prefix ignores ASCII case";
}

// ---- building archives ---------------------------------------------------------------------

class ZipSaveTest : public ZipTest {
 protected:
  // Passes until an event fires (at most a few); the events that reached
  // the instances.
  static std::vector<Fired> RunPasses() {
    // Four passes are the ceiling, so a request that never fires ends the loop and gives an empty
    // result, which a test can use to show that no event came.
    for (int i = 0; i < 4 && Numbers().empty(); ++i) Async_ProcessRequests();
    std::vector<Fired> fired = TheLog().fired;
    TheLog().fired.clear();
    return fired;
  }
  // Lists names and contents in archive order. An archive that can't be opened gives an empty
  // list, so check the size before indexing.
  static std::vector<std::pair<std::string, std::string>> ReadArchive(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
      zip_stat_t st;
      zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
      // Sized from the uncompressed length and filled with zeros. If the entry can't be opened,
      // the zeros remain and the comparison with the expected text fails.
      std::string data(static_cast<std::size_t>(st.size), '\0');
      zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      if (f != nullptr) {
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
      }
      out.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0), data);
    }
    // Closes the archive without writing anything back, which is enough after reading.
    zip_discard(archive);
    return out;
  }
};

TEST_F(ZipSaveTest, CreateRevertsABadLevel) {
  const V zip = Call("zip_create", {V(12)});
  // Fatal, because the next line follows the object pointer. It also shows that a bad level still
  // yields an archive object and not an error.
  ASSERT_EQ(zip.kind(), VALUE_OBJECT);
  EXPECT_EQ(zip.raw()->obj->m_kind, kZipFileObjectKind);
  EXPECT_NE(log.Text().find("zip_create() - compression level must be between 0 and 9 but specified value was 12 - "
                            "reverting to default"),
            std::string::npos);
}

TEST_F(ZipSaveTest, AddFileChecksInOrder) {
  const V zip = Call("zip_create");
  struct Case {
    std::vector<V> args;
    const char* error;
  };
  // Each row breaks one rule and satisfies those before it, so the message can come only from the
  // check that is meant.
  const std::vector<Case> cases = {
      {{zip, V("a")}, "zip_add_file() - wrong number of arguments passed to function"},
      {{V(3), V("a"), V("b")}, "zip_add_file() - first argument should be zip file object"},
      {{zip, V(1), V("b")}, "zip_add_file() - second argument should be path to destination location in zip file"},
      {{zip, V("a"), V(2)}, "zip_add_file() - third argument should be path to source file"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf("zip_add_file", c.args), c.error);
  // No a.txt exists in this test, and adding it still succeeds: the source is looked for when the
  // archive is saved, not here.
  EXPECT_EQ(Call("zip_add_file", {zip, V("in/a.txt"), V("a.txt")}).Real(), 0);
}

TEST_F(ZipSaveTest, SaveOfTwoSourcesReadsBackWithLibzip) {
  std::ofstream(save + "/a.txt") << "alpha";
  std::filesystem::create_directories(save + "/default");
  // This source lies only in the "default" subfolder but is added below as plain "b.txt", while
  // a.txt lies directly in the save folder. Saving therefore has to find sources in both places.
  std::ofstream(save + "/default/b.txt") << "beta";
  V zip = Call("zip_create");
  Call("zip_add_file", {zip, V("first.txt"), V("a.txt")});
  Call("zip_add_file", {zip, V("dir/second.txt"), V("b.txt")});
  const double id = Call("zip_save", {zip, V("out.zip")}).Real();
  EXPECT_GE(id, 0);
  // No pass has run yet, so the archive is locked from the zip_save call itself and not from the
  // moment the work begins.
  EXPECT_EQ(ErrorOf("zip_add_file", {zip, V("x"), V("y")}),
            "zip_add_file() - can't add new file as specified zip file is currently being saved");
  EXPECT_EQ(ErrorOf("zip_save", {zip, V("again.zip")}),
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  // Only the global container holds the archive now, through collections
  // at every safe point.
  zip = V();
  // With torture on, the safe point before each pass collects, so an archive that nothing held
  // would be gone before its save had finished.
  GC_SetTorture(true);
  for (int i = 0; i < 4 && Numbers().empty(); ++i) {
    GC_SafePoint();
    Async_ProcessRequests();
  }
  // Switched off before the fatal checks, since leaving the test early would otherwise keep it on
  // for later tests.
  GC_SetTorture(false);
  ASSERT_EQ(Numbers(), std::vector<int32_t>{ASYNC_EVENT_SAVE_LOAD});
  EXPECT_EQ(TheLog().fired.back().content.at("id"), ValueText(V(id).raw()));
  EXPECT_EQ(TheLog().fired.back().content.at("status"), "0");
  TheLog().fired.clear();
  const auto entries = ReadArchive(save + "/out.zip");
  // Must be fatal: the next lines index the list, which is empty if the archive could not be
  // opened. They also fix the order, with entries appearing as they were added.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"first.txt", "alpha"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"dir/second.txt", "beta"}));
}

TEST_F(ZipSaveTest, NoEntriesMissingSourcesAndGroups) {
  const V empty = Call("zip_create");
  // An archive without entries is turned down at once with -1. A missing source, further down,
  // gets a valid id first and fails through its event.
  EXPECT_EQ(Call("zip_save", {empty, V("none.zip")}).Real(), -1);
  EXPECT_TRUE(RunPasses().empty()) << "no event without entries";
  EXPECT_FALSE(Exists(save + "/none.zip"));

  const V zip = Call("zip_create");
  Call("zip_add_file", {zip, V("m.txt"), V("missing.txt")});
  EXPECT_GE(Call("zip_save", {zip, V("m.zip")}).Real(), 0);
  const auto fired = RunPasses();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].content.at("status"), "-1");
  EXPECT_FALSE(Exists(save + "/m.zip"));
  EXPECT_NE(log.Text().find("Couldn't load file: missing.txt to add to zip: m.zip"), std::string::npos);

  Call("buffer_async_group_begin", {V("g")});
  EXPECT_EQ(ErrorOf("zip_save", {zip, V("m.zip")}),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  // The first argument is wrong as well, but the group is checked first, so its message wins.
  // After the reset, the same call reports the argument instead.
  EXPECT_EQ(ErrorOf("zip_save", {V(1), V("m.zip")}),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  AsyncSaveLoad_ResetGroup();
  EXPECT_EQ(ErrorOf("zip_save", {V(1), V("m.zip")}), "zip_save() - first argument should be zip file object");
  EXPECT_EQ(ErrorOf("zip_save", {zip}), "zip_save() - wrong number of arguments passed to function");
}

}  // namespace

}  // namespace zip_test
