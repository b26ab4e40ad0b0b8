// The extension package records: their binary layout, the EXTN chunk as the
// writer lays it out and the loader reads it back, function and package
// lookups, option values, and damaged chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/Random.h"
#include "tests/support/mutated_seeds.h"
#include "tools/datafile/DataFileExtensionWriter.h"

namespace extension_chunk_test {

// Byte offset of a member, measured from an instance.
template <class T, class M>
size_t OffsetIn(const T& record, const M& member) {
  // Works from the addresses in a live object, because offsetof is not guaranteed for types that
  // are not standard layout. It also reaches members of members, such as the count inside a list.
  return size_t(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&record));
}

// The numbers are fixed for 64-bit pointers. In each record the first listed member starts at 8. A
// list takes 24 bytes (capacity, items, count), so a package's files at 40 put its options at 64.
// Adding, removing or reordering a member changes what a library compiled against this layout
// reads.
TEST(ExtensionRecordLayout, EveryFieldSitsWhereLibrariesReadIt) {
  CExtensionPackage p;
  EXPECT_EQ(sizeof(CExtensionPackage), 88u);
  const std::vector<std::pair<size_t, size_t>> package = {{OffsetIn(p, p.m_name), 8},
                                                          {OffsetIn(p, p.m_version), 16},
                                                          {OffsetIn(p, p.m_folder), 24},
                                                          {OffsetIn(p, p.m_fourth), 32},
                                                          {OffsetIn(p, p.m_files.capacity), 40},
                                                          {OffsetIn(p, p.m_files.items), 48},
                                                          {OffsetIn(p, p.m_files.count), 56},
                                                          {OffsetIn(p, p.m_options.capacity), 64},
                                                          {OffsetIn(p, p.m_options.items), 72},
                                                          {OffsetIn(p, p.m_options.count), 80}};
  for (const auto& [actual, expected] : package) EXPECT_EQ(actual, expected);

  CExtensionFile f;
  EXPECT_EQ(sizeof(CExtensionFile), 64u);
  const std::vector<std::pair<size_t, size_t>> file = {{OffsetIn(f, f.m_fileName), 8},
                                                       {OffsetIn(f, f.m_kind), 16},
                                                       {OffsetIn(f, f.m_initName), 24},
                                                       {OffsetIn(f, f.m_finalName), 32},
                                                       {OffsetIn(f, f.m_functions.capacity), 40},
                                                       {OffsetIn(f, f.m_functions.items), 48},
                                                       {OffsetIn(f, f.m_functions.count), 56}};
  for (const auto& [actual, expected] : file) EXPECT_EQ(actual, expected);

  CExtensionFunction fn;
  EXPECT_EQ(sizeof(CExtensionFunction), 120u);
  // The argument types are sixteen four-byte values: 36 + 16 * 4 = 100, where the return type
  // starts. Storing a seventeenth would move the members behind it.
  const std::vector<std::pair<size_t, size_t>> function = {
      {OffsetIn(fn, fn.m_name), 8},         {OffsetIn(fn, fn.m_externalName), 16}, {OffsetIn(fn, fn.m_kind), 24},
      {OffsetIn(fn, fn.m_id), 28},          {OffsetIn(fn, fn.m_argCount), 32},     {OffsetIn(fn, fn.m_argTypes), 36},
      {OffsetIn(fn, fn.m_returnType), 100}, {OffsetIn(fn, fn.m_unused), 104},      {OffsetIn(fn, fn.m_package), 112}};
  for (const auto& [actual, expected] : function) EXPECT_EQ(actual, expected);

  CExtensionOption o;
  EXPECT_EQ(sizeof(CExtensionOption), 32u);
  EXPECT_EQ(OffsetIn(o, o.m_name), 8u);
  EXPECT_EQ(OffsetIn(o, o.m_value), 16u);
  EXPECT_EQ(OffsetIn(o, o.m_type), 24u);
}

TEST(ExtensionRecordLayout, NewRecordsHoldTheirDefaults) {
  CExtensionFunction fn;
  EXPECT_EQ(fn.m_argCount, -1);
  EXPECT_EQ(fn.m_returnType, 2);
  for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(fn.ArgType(i), 2);
  fn.SetArgType(16, 1);  // past the stored sixteen: reads as 2
  EXPECT_EQ(fn.ArgType(16), 2);
  CExtensionArray<CExtensionOption> options;
  options.SetLength(3);
  // SetLength has already put a record in each new slot, so a name can be set without creating
  // one. The later shrink to nothing then has a record with a text of its own to release.
  options.items[1]->SetName("kept");
  options.SetLength(-4);  // below 0 counts as 0
  EXPECT_EQ(options.count, 0);
  EXPECT_EQ(options.items, nullptr);
}

// Two packages (the second a script package), files with and without
// extensions, a function of 17 argument types, every option type, empty
// slots and texts left at offset 0.
std::vector<DataFileExtPackageDesc> TwoPackages() {
  // The values are positional. A function has its id after the name and its return type just
  // before the external name; a file has its final name before its init name. ext_add appears in
  // two files with ids 3 and 9, so a lookup can show which one it takes.
  DataFileExtFunctionDesc add{true, "ext_add", 3, 1, 2, "ext_add", {2, 2}};
  DataFileExtFunctionDesc wide{true, "ext_wide", 7, 1, 1, "ext_wide", std::vector<int32_t>(17, 1)};
  DataFileExtFunctionDesc absent;
  absent.present = false;
  DataFileExtFileDesc lib{true, "native.so", "fin_native", "init_native", 1, {add, absent, wide}};
  DataFileExtFileDesc script{true, "helpers", "", "", 2, {{true, "ext_add", 9, 2, 2, "", {}}}};
  DataFileExtFileDesc gap;
  gap.present = false;
  DataFileExtPackageDesc first;
  first.folder = "Native";
  first.name = "PkgNative";
  first.version = "1.2.3";
  first.fourth = "fourth";
  first.files = {lib, gap, script};
  // The last number is the option's type. "True" and "true" differ only in case, and type 9 is one
  // the decoder does not know.
  first.options = {{true, "Flag", "True", 0},  {true, "Lower", "true", 0}, {true, "Count", "42.5", 1},
                   {true, "Title", "Road", 2}, {true, "Odd", "x", 9},      {false, "", "", 0}};
  DataFileExtPackageDesc second;
  second.folder = "Zelvon";
  second.name = "PkgScript";
  second.hasOptionList = false;
  second.files = {{true, "script.qxl", "", "init_script", 2, {{true, "scr_only", 12, 2, 2, "", {}}}}};
  DataFileExtPackageDesc empty;
  empty.present = false;
  return {first, empty, second};
}

class ExtensionChunkTest : public ::testing::Test {
 protected:
  // The reader is made to forget the image here because image_ is destroyed with the fixture,
  // after TearDown has run.
  void TearDown() override {
    Extension_FreeAll();
    GameData_SetWalkImage(nullptr, 0);
  }

  // Writes the chunk and loads it the way the first pass hands it over.
  bool Load(const std::vector<DataFileExtPackageDesc>& packages) {
    CDataFileWriter w;
    DataFileWrite_EXTN(w, packages);
    image_ = w.Finish();
    return LoadImage();
  }
  bool LoadImage() {
    // The chunk's size is the word just before its data. The whole image is registered and passed
    // along as well, because offsets in the records count from its start and may lead outside the
    // chunk.
    const uint32_t at = image_.ChunkData("EXTN");
    GameData_SetWalkImage(image_.Data(), image_.Size());
    return Extension_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data());
  }

  // Kept as a member so the bytes outlive the load and a test can patch them and load again.
  DataFileImage image_;
  CConsoleCapture quiet_;
};

TEST_F(ExtensionChunkTest, RecordsRoundTripThroughTheWriter) {
  ASSERT_TRUE(Load(TwoPackages()));
  // The empty slot counts too, so positions in the file are kept and the script package has index
  // 2, not 1.
  ASSERT_EQ(Extension_PackageCount(), 3);
  const CExtensionPackage* p = Extension_Package(0);
  EXPECT_STREQ(p->m_folder, "Native");
  EXPECT_STREQ(p->m_name, "PkgNative");
  EXPECT_STREQ(p->m_version, "1.2.3");
  EXPECT_STREQ(p->m_fourth, "fourth");
  ASSERT_EQ(p->m_files.count, 3);
  const CExtensionFile* lib = p->m_files.items[0];
  EXPECT_STREQ(lib->m_fileName, "native.so");
  EXPECT_STREQ(lib->m_initName, "init_native");
  EXPECT_STREQ(lib->m_finalName, "fin_native");
  EXPECT_EQ(lib->m_kind, 1);
  ASSERT_EQ(lib->m_functions.count, 3);
  const CExtensionFunction* add = lib->m_functions.items[0];
  EXPECT_STREQ(add->m_name, "ext_add");
  EXPECT_STREQ(add->m_externalName, "ext_add");
  // The record holds the id as written; the number that Function_Find reports is a different one.
  EXPECT_EQ(add->m_id, 3);
  EXPECT_EQ(add->m_argCount, 2);
  EXPECT_EQ(add->ArgType(0), 2);
  // An empty function slot keeps a fresh record.
  EXPECT_EQ(lib->m_functions.items[1]->m_name, nullptr);
  EXPECT_EQ(lib->m_functions.items[1]->m_argCount, -1);
  const CExtensionFunction* wide = lib->m_functions.items[2];
  // The count keeps the 17 from the file even though only sixteen types are stored, so code that
  // walks the arguments has to go through ArgType.
  EXPECT_EQ(wide->m_argCount, 17);
  EXPECT_EQ(wide->ArgType(15), 1);
  EXPECT_EQ(wide->ArgType(16), 2);  // the 17th is not stored
  EXPECT_EQ(wide->m_returnType, 1);
  // Texts at offset 0 stay null; an empty file slot is a fresh record.
  EXPECT_EQ(p->m_files.items[1]->m_fileName, nullptr);
  EXPECT_EQ(p->m_files.items[2]->m_initName, nullptr);
  EXPECT_STREQ(p->m_files.items[2]->m_fileName, "helpers");
  ASSERT_EQ(p->m_options.count, 6);
  EXPECT_EQ(p->m_options.items[5]->m_name, nullptr);
  // The empty package slot: a default record with its "temp" folder.
  const CExtensionPackage* empty = Extension_Package(1);
  EXPECT_EQ(empty->m_name, nullptr);
  // rfind with position 0 looks only at the start of the text, so this checks the prefix. The rest
  // of the folder name is a random number.
  EXPECT_EQ(std::string(empty->m_folder).rfind("temp", 0), 0u);
  EXPECT_EQ(empty->m_files.count, 0);
  const CExtensionPackage* script = Extension_Package(2);
  EXPECT_STREQ(script->m_folder, "Zelvon");
  EXPECT_EQ(script->m_options.count, 0);
  EXPECT_EQ(script->m_files.items[0]->m_functions.items[0]->m_id, 12);
}

// Other users of the generator see its sequence shift if the loader draws more or fewer times. The
// test makes the draws itself, notes the number that follows, then seeds again and loads; the same
// following number proves that exactly three were used.
TEST_F(ExtensionChunkTest, EachNewPackageDrawsOnceForItsFolder) {
  const uint32_t seed = Random_GetSeed();
  Random_Seed(1234);
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) expected.push_back("temp" + std::to_string(Random_Int(999)));
  const uint32_t next = Random_Next();
  Random_Seed(1234);
  ASSERT_TRUE(Load(TwoPackages()));
  EXPECT_EQ(Random_Next(), next);  // three draws, one per package record
  // Only the empty slot still shows its drawn folder. The other two packages draw as well, but
  // their folder is then replaced by the one in the file.
  EXPECT_EQ(Extension_Package(1)->m_folder, expected[1]);
  Random_Seed(seed);
}

TEST_F(ExtensionChunkTest, LookupsTakeTheFirstMatchInPackageOrder) {
  ASSERT_TRUE(Load(TwoPackages()));
  EXPECT_EQ(Extension_Find("PkgScript"), 2);
  // Names are compared with case, and a null name is simply not found.
  EXPECT_EQ(Extension_Find("pkgscript"), -1);
  EXPECT_EQ(Extension_Find(nullptr), -1);
  EXPECT_EQ(Extension_FindFunctionId("ext_add"), 3);  // not the script file's id 9
  EXPECT_EQ(Extension_FindFunctionId("scr_only"), 12);
  EXPECT_EQ(Extension_FindFunctionId("nothing"), -1);
  int32_t id = 0;
  EXPECT_TRUE(Function_Find("ext_add", &id));
  // Function_Find adds 500000 to the id in the record: 3 becomes 500003 and 12 becomes 500012.
  // Extension_FindFunctionId gives the bare id.
  EXPECT_EQ(id, 500003);
  EXPECT_TRUE(Function_Find("scr_only", &id));
  EXPECT_EQ(id, 500012);
}

TEST_F(ExtensionChunkTest, OptionValuesDecodeByType) {
  ASSERT_TRUE(Load(TwoPackages()));
  struct Case {
    const char* option;
    uint32_t kind;
    const char* text;
    double real;
  };
  // Type 0 is true only for the exact text "True", so "true" decodes to false. Type 1 is parsed as
  // a number and type 2 stays text. An unknown type and an unknown option both give undefined and
  // raise no error.
  const Case cases[] = {{"Flag", VALUE_BOOL, nullptr, 1.0},   {"Lower", VALUE_BOOL, nullptr, 0.0},
                        {"Count", VALUE_REAL, nullptr, 42.5}, {"Title", VALUE_STRING, "Road", 0.0},
                        {"Odd", VALUE_UNDEFINED, nullptr, 0}, {"Missing", VALUE_UNDEFINED, nullptr, 0}};
  for (const Case& c : cases) {
    CValue v;
    Extension_GetOptionValue(0, c.option, &v.v);
    ASSERT_EQ(RValue_Kind(&v.v), c.kind) << c.option;
    if (c.text != nullptr) {
      EXPECT_STREQ(RValue_StringText(&v.v), c.text);
    }
    if (c.kind == VALUE_BOOL || c.kind == VALUE_REAL) {
      EXPECT_EQ(v.v.real, c.real) << c.option;
    }
  }
  CValue bad;
  // The indices just outside the three packages, one on each side.
  for (int32_t package : {-1, 3}) {
    Extension_GetOptionValue(package, "Flag", &bad.v);
    EXPECT_EQ(RValue_Kind(&bad.v), VALUE_UNDEFINED);
    Extension_GetVersion(package, &bad.v);
    EXPECT_EQ(RValue_Kind(&bad.v), VALUE_UNDEFINED);
    Extension_GetOptionCount(package, &bad.v);
    EXPECT_EQ(RValue_Kind(&bad.v), VALUE_UNDEFINED);
  }
  Extension_GetOptionCount(0, &bad.v);
  // The empty option slot is counted, so the answer is 6 and not 5.
  EXPECT_EQ(bad.v.real, 6.0);
  // The built-ins reach the same records.
  std::vector<CValue> args = {CValue("PkgNative"), CValue("Count")};
  CValue version;
  F_ExtensionGetVersion(&version.v, nullptr, nullptr, 1, &args[0].v);
  EXPECT_STREQ(RValue_StringText(&version.v), "1.2.3");
  CValue count;
  // The built-in gets a pointer to the first value and a count of 2, so it steps from one CValue
  // to the next as if they were plain values. That works only while CValue holds nothing besides
  // its v. The built-ins take the package by name, the functions above by index.
  F_ExtensionGetOptionValue(&count.v, nullptr, nullptr, 2, &args[0].v);
  EXPECT_EQ(count.v.real, 42.5);
  CValue names;
  F_ExtensionGetOptionNames(&names.v, nullptr, nullptr, 1, &args[0].v);
  ASSERT_EQ(RValue_Kind(&names.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(names.v.arr->length, 6);
}

TEST_F(ExtensionChunkTest, IdsOutsideTheTableRangeRefuseTheChunk) {
  // Ids from 0 to 99999 are accepted, so the numbers Function_Find reports run from 500000 to
  // 599999. INT32_MAX would overflow a 32-bit integer when 500000 is added.
  for (int32_t id : {-1, 100000, INT32_MAX}) {
    std::vector<DataFileExtPackageDesc> packages = TwoPackages();
    packages[0].files[0].functions[2].id = id;
    // Clears the output of the case before, so the text checked below belongs to this id alone.
    quiet_.Clear();
    EXPECT_FALSE(Load(packages)) << id;
    // The first package is read before the chunk is refused, yet nothing of it stays behind.
    EXPECT_EQ(Extension_PackageCount(), 0);
    const std::string error = quiet_.Text();
    EXPECT_NE(error.find("chunk EXTN, record 1"), std::string::npos) << error;
  }
  std::vector<DataFileExtPackageDesc> packages = TwoPackages();
  // The highest id that is accepted.
  packages[0].files[0].functions[0].id = 99999;
  EXPECT_TRUE(Load(packages));
}

TEST_F(ExtensionChunkTest, TheFirstPassLoadsTheChunkAndStopsOnABadOne) {
  // This fixture does not save the hooks by itself, so the test copies them here and puts them
  // back at the end.
  const GameDataHooks saved = GameData_Hooks;
  GameData_Hooks.initQXLFunctions = [] {};
  GameData_Hooks.extensionLoadChunk = &Extension_LoadChunk;
  // With this hook unset the records are read but no library is opened; native.so is only a name
  // in the test data.
  GameData_Hooks.extensionLoadLibraries = nullptr;
  for (int32_t id : {5, 100000}) {
    CDataFileWriter w;
    DataFileWrite_GEN8(w, DataFileHeaderDesc());
    std::vector<DataFileExtPackageDesc> packages = TwoPackages();
    packages[0].files[0].functions[0].id = id;
    DataFileWrite_EXTN(w, packages);
    DataFileImage image = w.Finish();
    const std::string error = MessageOf([&] { Wad_PreScan(image.Data(), image.Size()); }, "");
    if (id == 5) {
      EXPECT_EQ(error, "");
      // The id from the first file is found, not the 9 of the script file further on.
      EXPECT_EQ(Extension_FindFunctionId("ext_add"), 5);
    } else {
      // The loader only returns false; the first pass turns that into a raised error which names
      // the chunk.
      EXPECT_NE(error.find("Unable to load the game data"), std::string::npos);
      EXPECT_NE(error.find("EXTN"), std::string::npos);
    }
  }
  GameData_Hooks = saved;
  GameData_Free();
}

TEST_F(ExtensionChunkTest, CountsAndOffsetsOutsideTheImageAreRefused) {
  ASSERT_TRUE(Load(TwoPackages()));
  const DataFileImage good = image_;
  const uint32_t at = good.ChunkData("EXTN");
  // Follows the offsets as the loader does. The package offsets start after the count. In a
  // package record, word 4 (byte 16) leads to the file list and word 5 (byte 20) to the option
  // list. The file list is again a count followed by offsets.
  const uint32_t package = good.GetU32(at + 4);
  const uint32_t fileList = good.GetU32(package + 16);
  const uint32_t file = good.GetU32(fileList + 4);
  struct Patch {
    uint32_t where;
    uint32_t value;
  };
  // The counts are chosen around 32-bit overflow: 0x40000000 four-byte slots make 2^32 bytes,
  // which wraps to 0, and 0x3FFFFFFF make 0xFFFFFFFC, the largest that does not wrap. The function
  // count sits in the file record itself, after its four leading words.
  const Patch patches[] = {
      {at, 0x40000000},                 // package count
      {at + 4, good.Size() - 2},        // package record past the end
      {package + 4, good.Size() + 10},  // name text outside the image
      {fileList, 0x10000000},           // file count
      {file + 16, 0x3FFFFFFF},          // function count
      {package + 20, good.Size() - 1},  // option list past the end
  };
  for (const Patch& p : patches) {
    // Starts from the good bytes again, so only one patch is in force at a time.
    image_ = good;
    image_.PutU32(p.where, p.value);
    EXPECT_FALSE(LoadImage()) << p.where;
    // The good load above left three packages, so a refused load also drops what an earlier one
    // had made.
    EXPECT_EQ(Extension_PackageCount(), 0);
  }
}

TEST_F(ExtensionChunkTest, SharedListsCannotMultiplyTheRecords) {
  // 2,000 package slots name one package whose file list has 2,000 slots
  // naming one file: four million records from 16 KB, unless the loader
  // holds the records made to what the image could hold.
  CDataFileWriter w;
  CChunkBuilder& c = w.Chunk("EXTN");
  constexpr uint32_t kSlots = 2000;
  c.U32(kSlots);
  std::vector<size_t> packageSlots;
  // U32 returns the position of the word it wrote. The slots are filled with 0 first and kept,
  // because the package's position is known only after they have been written.
  for (uint32_t i = 0; i < kSlots; ++i) packageSlots.push_back(c.U32(0));
  // A package record of 24 bytes: four empty texts, the file list and no option list. With the
  // file record of 20 bytes and two lists of 8004, the chunk comes to 16052 bytes.
  const size_t package = c.Size();
  for (int k = 0; k < 4; ++k) c.Null();
  const size_t fileListAt = c.U32(0);
  c.Null();
  const size_t fileList = c.Size();
  c.U32(kSlots);
  std::vector<size_t> fileSlots;
  for (uint32_t i = 0; i < kSlots; ++i) fileSlots.push_back(c.U32(0));
  const size_t file = c.Size();
  for (int k = 0; k < 4; ++k) c.Null();
  c.U32(0);
  // Each offset and count is within bounds, so range checks alone would let this chunk through.
  for (size_t slot : packageSlots) c.SetOffset(slot, c, package);
  c.SetOffset(fileListAt, c, fileList);
  for (size_t slot : fileSlots) c.SetOffset(slot, c, file);
  image_ = w.Finish();
  quiet_.Clear();
  EXPECT_FALSE(LoadImage());
  // The text matters here: it shows that the limit on records refused the chunk and not some other
  // check.
  EXPECT_NE(quiet_.Text().find("more than the file can hold"), std::string::npos) << quiet_.Text();
  EXPECT_EQ(Extension_PackageCount(), 0);
}

TEST_F(ExtensionChunkTest, MutatedChunksLoadOrAreRefused) {
  ASSERT_TRUE(Load(TwoPackages()));
  const DataFileImage seed = image_;
  RunMutatedSeeds(seed.Data(), seed.Size(), 45, 300, [&](const uint8_t* data, size_t size) {
    image_.bytes.assign(data, data + size);
    // Puts back the one byte that the image keeps behind its end.
    image_.bytes.push_back(0);
    // A mutation can destroy the chunk's tag. ChunkData then gives 0, and reading the size at 4
    // bytes before it would wrap around.
    if (image_.ChunkData("EXTN") == 0) return;
    // The result is ignored on purpose, since loading and refusing are both fine. What counts is
    // that neither the load nor the lookups after it crash or read out of bounds; after a refusal
    // the count is 0 and the loop does nothing.
    LoadImage();
    for (int32_t i = 0; i < Extension_PackageCount(); ++i) {
      CValue v;
      Extension_GetOptionValue(i, "Title", &v.v);
    }
    Extension_FindFunctionId("ext_add");
  });
}

}  // namespace extension_chunk_test
