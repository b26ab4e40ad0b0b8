// Damaged files: every offset, count and string taken from the file is
// checked against the image; a failed check names the chunk and the offset
// and fails the pass, and nothing is read outside the image (the sanitizer
// build runs these with the image sized exactly).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/script/datafile_fixture.h"

namespace datafile_corrupt_test {

namespace {

using CorruptTest = DataFileTest;

// A file with one of each chunk whose reader lives here.
DataFileImage GoodFile() {
  // One chunk of each kind the cases damage. FEAT, GLOB, SCPT and CODE each start with a count, so
  // their first entry sits 4 bytes into the chunk data, where the cases patch it.
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  w.StringTable();
  DataFileWrite_FEAT(w, {"a", "b"});
  DataFileWrite_CodeList(w, "GLOB", {0});
  DataFileWrite_OPTN(w, DataFileOptionsDesc{-1, 2, 0, 0, {{"@@VersionMajor", "1"}}});
  DataFileWrite_LANG(w, {"k"}, {{"English", "en", {"hello"}}});
  DataFileWrite_SCPT(w, {{"qxl_Script_s", 0}});
  DataFileWrite_CODE(w, 17, {{"qxl_Script_s", {}, 0, 0}});
  return w.Finish();
}

// The image copied into a block of exactly its size, so that the sanitizer
// catches any read past the end.
struct ExactImage {
  // The length copied is image.Size(), which leaves out the spare byte that follows the image
  // bytes (the last test copies Size() + 1). Reading the DataFileImage itself one byte too far
  // would hit that spare byte and go unnoticed.
  explicit ExactImage(const DataFileImage& image) : size(image.Size()), data(new uint8_t[image.Size()]) {
    std::memcpy(data, image.Data(), size);
  }
  ~ExactImage() { delete[] data; }
  uint32_t size;
  uint8_t* data;
};

// One kind of damage, applied to a fresh good file. The text in expected must occur somewhere in
// the error, so it names the chunk but leaves the exact offset open.
struct Case {
  const char* name;
  std::function<void(DataFileImage&)> damage;
  const char* expected;  // part of the first error
};

TEST_F(CorruptTest, DamagedSecondPassChunksAreRefusedByChunkAndOffset) {
  {
    // The undamaged file must load first; otherwise the refusals below could come from the file
    // itself and would prove nothing about the damage.
    DataFileImage good = GoodFile();
    ASSERT_TRUE(Load(good)) << GameData_LastError();
  }
  // The values sit at edges. A FEAT count of 0x40000000 four-byte entries makes 2^32 bytes, which
  // wraps to 0 in 32 bits. A script record at Size() - 3 leaves too few bytes for one word, and a
  // code entry at Size() starts just past the end. 0xFFFFFFFF is -1 when read as signed.
  const Case cases[] = {
      {"feature string outside the file",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("FEAT") + 4, f.Size() + 10); }, "chunk FEAT, offset"},
      {"feature count larger than the chunk",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("FEAT"), 0x40000000); }, "chunk FEAT, offset"},
      {"code index list count larger than the chunk",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("GLOB"), 3); }, "chunk GLOB, offset"},
      {"negative code index", [](DataFileImage& f) { f.PutU32(f.ChunkData("GLOB") + 4, 0xFFFFFFFF); },
       "chunk GLOB, record 0"},
      {"option constants beyond the chunk", [](DataFileImage& f) { f.PutU32(f.ChunkData("OPTN") + 60, 1000); },
       "chunk OPTN, offset"},
      {"option constant value outside the file",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("OPTN") + 68, 0xFFFFFF00); }, "chunk OPTN, offset"},
      {"option layout version other than 2", [](DataFileImage& f) { f.PutU32(f.ChunkData("OPTN") + 4, 3); },
       "chunk OPTN, offset"},
      {"positive option marker", [](DataFileImage& f) { f.PutU32(f.ChunkData("OPTN"), 5); }, "chunk OPTN, offset"},
      {"negative language count", [](DataFileImage& f) { f.PutU32(f.ChunkData("LANG") + 4, 0xFFFFFFFF); },
       "chunk LANG, offset"},
      {"negative language key count", [](DataFileImage& f) { f.PutU32(f.ChunkData("LANG") + 8, 0xFFFFFFFF); },
       "chunk LANG, offset"},
      {"language table larger than the chunk", [](DataFileImage& f) { f.PutU32(f.ChunkData("LANG") + 4, 50); },
       "chunk LANG, offset"},
      {"script record outside the file",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("SCPT") + 4, f.Size() - 3); }, "chunk SCPT, offset"},
      {"script name outside the file",
       [](DataFileImage& f) {
         // The word after the count is the record's offset from the start of the image; the
         // record's first word is in turn the offset of its name.
         const uint32_t record = f.GetU32(f.ChunkData("SCPT") + 4);
         f.PutU32(record, 0x7FFFFFFF);
       },
       "chunk SCPT, offset"},
      {"code entry outside the file", [](DataFileImage& f) { f.PutU32(f.ChunkData("CODE") + 4, f.Size()); },
       "chunk CODE, record 0"},
      {"code entry bytecode outside the file",
       [](DataFileImage& f) {
         // Two words change together: the entry is written with an empty list, so it gets a size
         // of 64 before its bytecode is moved far away.
         const uint32_t entry = f.GetU32(f.ChunkData("CODE") + 4);
         f.PutU32(entry + 4, 64);
         f.PutU32(entry + 12, 0x10000000);
       },
       "chunk CODE, record 0"},
      {"room order longer than the header",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("GEN8") + 128, 0x20000000); }, "chunk GEN8, offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileImage file = GoodFile();
    c.damage(file);
    // Copied after the damage, because a case may change the size as well as the bytes.
    ExactImage exact(file);
    EXPECT_FALSE(Wad_ProcessChunks(exact.data, exact.size));
    EXPECT_NE(GameData_LastError().find(c.expected), std::string::npos) << GameData_LastError();
    // TearDown frees once, after the last case, so what one pass registered is dropped here before
    // the next case.
    Script_Free();
  }
}

TEST_F(CorruptTest, ContainerDamageStopsBothPasses) {
  // The word at offset 4 is the size of the whole container, 8 less than the file. The cases that
  // cut the file set it again, so the outer size agrees and the error has to come from the cut
  // chunk.
  const Case cases[] = {
      {"chunk runs past the end",
       [](DataFileImage& f) { f.PutU32(f.ChunkData("GLOB") - 4, 4000); }, "chunk GLOB at offset"},
      {"file cut inside a chunk",
       [](DataFileImage& f) {
         f.Truncate(f.ChunkData("LANG") + 6);
         f.PutU32(4, f.Size() - 8);
       },
       "chunk LANG at offset"},
      {"file cut inside a chunk header",
       [](DataFileImage& f) {
         // A chunk's data follows its tag and its size, four bytes each; cutting 4 bytes before
         // the data keeps the tag and loses the size.
         f.Truncate(f.ChunkData("LANG") - 4);
         f.PutU32(4, f.Size() - 8);
       },
       "cut off by the end of the file"},
      {"header shorter than its version needs",
       [](DataFileImage& f) {
         // The header claims 50 bytes; the rest of its old data becomes a
         // chunk of its own, so the container stays whole.
         const uint32_t gen8 = f.ChunkData("GEN8");
         const uint32_t size = f.GetU32(gen8 - 4);
         f.PutU32(gen8 - 4, 50);
         f.PutU32(gen8 + 50, DataFile_Tag("PAD "));
         // The new chunk's header takes bytes 50 to 57 and its data starts at 58, so size - 58
         // makes it end exactly where GEN8 ended.
         f.PutU32(gen8 + 54, size - 58);
       },
       "chunk GEN8, offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileImage file = GoodFile();
    c.damage(file);
    ExactImage exact(file);
    // The first pass raises its error, which MessageOf turns into text; the second pass reports by
    // returning false.
    const std::string error = MessageOf([&] { Wad_PreScan(exact.data, exact.size); }, "");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_FALSE(Wad_ProcessChunks(exact.data, exact.size));
    Script_Free();
  }
}

TEST_F(CorruptTest, StringTableIsCheckedByTheFirstPass) {
  DataFileImage file = GoodFile();
  // Entries start 4 bytes into STRG, so this damages the second one. The first is still good, yet
  // it reads as null below: one bad entry leaves the whole table empty.
  file.PutU32(file.ChunkData("STRG") + 8, 0xFFFFFFF0);
  const std::string error = PreScan(file);
  EXPECT_NE(error.find("chunk STRG, offset"), std::string::npos) << error;
  EXPECT_EQ(GameData_StringCount(), 0u);
  EXPECT_EQ(GameData_String(0), nullptr);
}

TEST_F(CorruptTest, DamagedFileDoesNotStartTheGame) {
  DataFileImage file = GoodFile();
  file.PutU32(file.ChunkData("FEAT") + 4, file.Size() + 10);
  auto* block = static_cast<uint8_t*>(std::malloc(file.Size() + 1));
  std::memcpy(block, file.Data(), file.Size() + 1);
  GameData_SetImage(block, file.Size());
  EXPECT_FALSE(LoadGameData());
  // GameData_Free comes before the block is released, and the block stays the test's own, since
  // the test frees it.
  GameData_Free();
  std::free(block);
}

}  // namespace

}  // namespace datafile_corrupt_test
