// The container, the header and the chunk dispatch: files written by the
// writer library read back field for field, the edge cases of the
// walk, and the loader table that later subsystems fill.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/value/VariableNames.h"
#include "tests/script/datafile_fixture.h"

namespace datafile_container_test {

namespace {

using ContainerTest = DataFileTest;

// Filled by the hooks below and kept between tests, so a test that checks them calls
// InstallRecorders before loading. An fps of -1.0 means that no rate was reported.
std::vector<int32_t> g_roomOrder;
double g_fps = -1.0;
int g_initFunctions = 0;

// Copies the order, so the checks don't depend on how long the loader keeps its array.
void RecordRoomOrder(const int32_t* order, int32_t count) { g_roomOrder.assign(order, order + count); }
void RecordFps(double fps) { g_fps = fps; }
void CountInitFunctions() { ++g_initFunctions; }

void InstallRecorders() {
  g_roomOrder.clear();
  g_fps = -1.0;
  g_initFunctions = 0;
  GameData_Hooks.roomOrderLoad = RecordRoomOrder;
  GameData_Hooks.gameClockSetFPS = RecordFps;
  GameData_Hooks.initQXLFunctions = CountInitFunctions;
}

// Writes header, string table, features and code lists, loads them back and compares each with
// what went in. The hooks must be in place before Load, since room order, frame rate and the init
// call are reported through them while loading.
TEST_F(ContainerTest, RoundTripOfTheReaderOwnChunksWithAbsoluteOffsets) {
  InstallRecorders();
  CDataFileWriter w;
  DataFileHeaderDesc h = TestHeader();
  h.configName = "Release";
  h.debuggerFlags = 1;
  h.gameId[0] = 77;
  h.gameId[4] = 0xABCDEF01u;
  h.windowFlags = (1u << 12) | (1u << 16);
  h.featureMask = 0x0200000000000004ull;
  DataFileWrite_GEN8(w, h);
  // The table's place is fixed here, before FEAT adds its strings, yet "particles" is looked up in
  // it below: strings used after this call must still end up in the table.
  w.StringTable();
  w.Chunk("DAFL");  // empty: skipped by both passes
  DataFileWrite_FEAT(w, {"audio", "particles"});
  DataFileWrite_CodeList(w, "GLOB", {4, 2});
  DataFileWrite_CodeList(w, "GMEN", {7});
  DataFileImage image = w.Finish();

  ASSERT_TRUE(Load(image)) << GameData_LastError();

  const GameDataHeader& g = GameData_Header;
  EXPECT_EQ(g.version, 17);
  EXPECT_TRUE(GameData_NewLayout());
  EXPECT_EQ(g.debuggerFlags, 1);
  EXPECT_EQ(g.configName, "Release");
  EXPECT_EQ(g.gameName, "roadtrip");
  EXPECT_STREQ(g.fileName, "data");
  EXPECT_EQ(g.lastInstanceId, 123456u);
  EXPECT_EQ(g.lastTileId, 10000042u);
  EXPECT_EQ(g.gameId[0], 77u);
  EXPECT_EQ(g.gameId[4], 0xABCDEF01u);
  EXPECT_EQ(g.windowWidth, 1280u);
  EXPECT_EQ(g.windowHeight, 720u);
  EXPECT_TRUE(g.noExternalCalls);
  EXPECT_TRUE(g.extensionFlag);
  EXPECT_EQ(g.featureMask, 0x0200000000000004ull);
  EXPECT_EQ(g_roomOrder, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(g_fps, 30.0);
  EXPECT_EQ(g_initFunctions, 1);

  // Strings: the table lists every string; references are absolute offsets.
  ASSERT_GE(GameData_StringCount(), 5u);
  const uint32_t feat = image.ChunkData("FEAT");
  ASSERT_EQ(GameData_Features().size(), 2u);
  EXPECT_STREQ(GameData_Features()[0], "audio");
  // Word 0 of FEAT is the count and words 1 and 2 are string offsets, so the second feature's
  // offset sits at feat + 8. Comparing addresses, not text, shows that the feature points into the
  // image and that offsets count from the start of the file.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(GameData_Features()[1]), image.Data() + image.GetU32(feat + 8));
  bool found = false;
  // Searches the whole table because a string's index depends on the order in which the writer met
  // the strings.
  for (uint32_t i = 0; i < GameData_StringCount(); ++i) found |= std::strcmp(GameData_String(i), "particles") == 0;
  EXPECT_TRUE(found);
  // An index equal to the count gives null, so callers can detect the end.
  EXPECT_EQ(GameData_String(GameData_StringCount()), nullptr);

  EXPECT_EQ(GameData_GlobalInitCodes(), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(GameData_GameEndCodes(), (std::vector<int32_t>{7}));
  EXPECT_NE(capture.Text().find("Process Chunk: DAFL   0"), std::string::npos);
}

TEST_F(ContainerTest, HeaderFieldsFollowTheFormatVersion) {
  struct Case {
    uint8_t version;
    bool window;       // width, height and flags read (V >= 8)
    bool featureMask;  // read (V >= 12), else all bits
    bool frameRate;    // read (V >= 14)
  };
  // The versions lie on both sides of each limit: 7 and 8 for the window fields, 11 and 12 for the
  // feature mask, 13 and 14 for the frame rate. 14 and 17 also fall on either side of the new
  // layout, which starts at 15.
  const Case cases[] = {{7, false, false, false}, {8, true, false, false},  {9, true, false, false},
                        {10, true, false, false}, {11, true, false, false}, {12, true, true, false},
                        {13, true, true, false},  {14, true, true, true},   {17, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    InstallRecorders();
    // Fields a version lacks keep their earlier value, so the header is reset; otherwise version 7
    // could show a width of 1280 left by another load instead of 0.
    GameData_Header = GameDataHeader();
    CDataFileWriter w;
    DataFileHeaderDesc h = TestHeader(c.version);
    h.featureMask = 0x5;
    // Ends the order with the version, so an order left over from the previous case can't match.
    h.roomOrder = {9, int32_t(c.version)};
    DataFileWrite_GEN8(w, h);
    DataFileImage image = w.Finish();
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    EXPECT_EQ(GameData_Header.windowWidth, c.window ? 1280u : 0u);
    // A file too old to carry a mask counts as having all 64 bits set, not none.
    EXPECT_EQ(GameData_Header.featureMask, c.featureMask ? 0x5ull : ~0ull);
    EXPECT_EQ(g_roomOrder, (std::vector<int32_t>{9, int32_t(c.version)}));
    EXPECT_EQ(g_fps, c.frameRate ? 30.0 : -1.0);
    EXPECT_EQ(GameData_NewLayout(), c.version >= 15);
  }
}

TEST_F(ContainerTest, InAWindowClearsTheFullScreenBitOfTheHeader) {
  // The option is global and is read during the load, so it is set before Load and put back
  // afterwards for the other tests. Of the flags 0x3 just bit 0 is cleared, leaving 0x2.
  Options_InAWindow = true;
  CDataFileWriter w;
  DataFileHeaderDesc h = TestHeader();
  h.windowFlags = 0x3;
  DataFileWrite_GEN8(w, h);
  DataFileImage image = w.Finish();
  ASSERT_TRUE(Load(image));
  Options_InAWindow = false;
  EXPECT_EQ(GameData_Header.windowFlags, 0x2u);
}

TEST_F(ContainerTest, TrailingByteFailsTheFirstPassAndTheSecondLoadsNothing) {
  InstallRecorders();
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_FEAT(w, {"x"});
  DataFileImage image = w.Finish();
  // Makes the file one byte longer than its FORM header says, which is enough to stop the first
  // pass before it reads any chunk.
  image.Append(0);
  const std::string error = PreScan(image);
  EXPECT_NE(error.find("unexpected size"), std::string::npos) << error;
  EXPECT_EQ(g_initFunctions, 0);  // no header was read
  // The second pass still returns true here, so its result alone doesn't show that anything was
  // loaded; the empty features and room order do.
  EXPECT_TRUE(Process(image));
  EXPECT_TRUE(GameData_Features().empty());
  EXPECT_TRUE(g_roomOrder.empty());
}

// A file that fails the size test says where it goes wrong, beside the
// raised size message: the offset, and the chunk when there is one.
TEST_F(ContainerTest, SizeMismatchNamesTheOffsetAndTheChunk) {
  // Each case damages a fresh copy of one valid file. The expected messages are built from offsets
  // measured in that file, so they stay right if the header or the strings change length.
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_FEAT(w, {"x"});
  const DataFileImage whole = w.Finish();
  // ChunkData gives the offset of the data; the 4-byte tag and 4-byte size come before it.
  const uint32_t feat = whole.ChunkData("FEAT") - 8;  // the FEAT chunk's header
  const uint32_t featData = whole.GetU32(feat + 4);
  const std::string declared = std::to_string(whole.Size());
  struct Case {
    const char* name;
    std::function<void(DataFileImage&)> damage;
    std::string reason;
  };
  const Case cases[] = {
      {"empty", [](DataFileImage& i) { i.Truncate(0); }, "Corrupt game data: the file is empty (0 bytes)"},
      {"shorter than the header", [](DataFileImage& i) { i.Truncate(5); },
       "Corrupt game data: the file is 5 bytes, shorter than its 8-byte FORM header"},
      {"not a game data file",
       [](DataFileImage& i) {
         // The file now has both a wrong tag and a wrong length, and the tag is what gets
         // reported. The unprintable bytes 3 and 4 appear as question marks in the message.
         std::memcpy(i.Data(), "PK\x03\x04", 4);
         i.Append(1);
       },
       "Corrupt game data: offset 0 holds \"PK??\", not \"FORM\": this is not a game data file"},
      {"cut inside a chunk", [&](DataFileImage& i) { i.Truncate(feat + 10); },
       "Corrupt game data: the file ends at offset " + std::to_string(feat + 10) + ", inside chunk FEAT (at offset " +
           std::to_string(feat) + ", " + std::to_string(featData) + " bytes of data); the FORM header says " +
           declared + " bytes"},
      {"cut inside a chunk header", [&](DataFileImage& i) { i.Truncate(feat + 3); },
       "Corrupt game data: the file ends at offset " + std::to_string(feat + 3) +
           ", inside the chunk header at offset " + std::to_string(feat) + "; the FORM header says " + declared +
           " bytes"},
      {"a whole chunk missing", [&](DataFileImage& i) { i.Truncate(feat); },
       "Corrupt game data: the file ends at offset " + std::to_string(feat) +
           ", after chunk GEN8; the FORM header says " + declared + " bytes, so chunks are missing"},
      {"bytes past the end",
       [](DataFileImage& i) {
         i.Append(0);
         i.Append(0);
       },
       "Corrupt game data: the FORM header ends the file at offset " + declared + ", but 2 more bytes follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileImage image = whole;
    c.damage(image);
    // Without this, a reason logged by an earlier case would remain in the captured text.
    capture.Clear();
    const std::string error = PreScan(image);
    // There are two messages: the general one returned by the first pass, and the exact reason,
    // which is kept as the last error and also logged on a line of its own.
    EXPECT_NE(error.find("Error attempting to load wad file with unexpected size"), std::string::npos) << error;
    EXPECT_EQ(GameData_LastError(), c.reason);
    EXPECT_NE(capture.Text().find(c.reason + "\n"), std::string::npos) << capture.Text();
  }
}

// The format version comes from GEN8, so a VARI chunk placed before it is read while the version
// is still unknown. The old layout is then assumed, even though the header that follows says 17.
TEST_F(ContainerTest, VariablesBeforeTheHeaderAreReadWithTheOldLayout) {
  // Three old-layout records (12 bytes each): the chunk reaches 32 bytes.
  CDataFileWriter w;
  DataFileVariablesDesc v;
  v.variables = {{"alpha", 0, 0, {}}, {"beta", 0, 0, {}}, {"gamma", 0, 0, {}}};
  // Passing 14 makes the writer use the old layout, matching what the reader will assume.
  DataFileWrite_VARI(w, 14, v);
  DataFileWrite_GEN8(w, TestHeader(17));
  DataFileImage image = w.Finish();
  // Prepares the name list before the load, so that the three names counted below come from this
  // file.
  Variable_InitGlobalNames(0);
  // The first pass alone binds the variables; the second is not run here.
  ASSERT_EQ(PreScan(image), "");
  // The old layout binds through the global name list.
  EXPECT_EQ(Variable_GlobalNameCount(), 3);
  EXPECT_EQ(GameData_FormatVersion(), 17);
}

// Headers are applied in file order, so a later GEN8 replaces the values of an earlier one, and
// the load still succeeds.
TEST_F(ContainerTest, SecondHeaderOverridesTheFirst) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileHeaderDesc second = TestHeader();
  second.lastInstanceId = 900000;
  DataFileWrite_GEN8(w, second);
  DataFileImage image = w.Finish();
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(GameData_Header.lastInstanceId, 900000u);
}

TEST_F(ContainerTest, UnknownTagBetweenTwoKnownChunksFailsThePassButLoadsBoth) {
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  DataFileWrite_FEAT(w, {"a"});
  // One word of data, hence the size 4 in the logged "ZZZZ:4". The first pass accepts the tag; the
  // second returns false but goes on, so GLOB after it is loaded too.
  w.Chunk("ZZZZ").U32(5);
  DataFileWrite_CodeList(w, "GLOB", {1});
  DataFileImage image = w.Finish();
  ASSERT_EQ(PreScan(image), "");
  EXPECT_FALSE(Process(image));
  EXPECT_EQ(GameData_Features().size(), 1u);
  EXPECT_EQ(GameData_GlobalInitCodes().size(), 1u);
  EXPECT_NE(capture.Text().find("unknown Chunk ZZZZ:4\n"), std::string::npos);
}

// The first pass reads GENL as a header, calling the init hook and filling the window size. The
// second pass treats the same tag as unknown and returns false.
TEST_F(ContainerTest, OtherHeaderTagsAreHeadersOnlyForTheFirstPass) {
  InstallRecorders();
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader(), "GENL");
  DataFileImage image = w.Finish();
  ASSERT_EQ(PreScan(image), "");
  EXPECT_EQ(g_initFunctions, 1);
  EXPECT_EQ(GameData_Header.windowWidth, 1280u);
  EXPECT_FALSE(Process(image));
  EXPECT_NE(capture.Text().find("unknown Chunk GENL:"), std::string::npos);
}

std::vector<uint32_t> g_seen;
bool RecordingLoader(uint8_t* chunk, uint32_t size, uint8_t* image) {
  // Stores the distance from the image start, which can be compared directly with ChunkData; the
  // size follows as the next element.
  g_seen.push_back(uint32_t(chunk - image));
  g_seen.push_back(size);
  return true;
}

TEST_F(ContainerTest, ChunksGoToTheLoaderTableAndThoseWithoutOneAreSkipped) {
  const uint32_t sprt = DataFile_Tag("SPRT");
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  w.Chunk("SPRT").U32(0);
  w.Chunk("NINE").U32(0);
  w.Chunk("HELP").U32(0);
  DataFileImage image = w.Finish();

  // No subsystem has registered sprites yet: skipped, named, not a failure.
  ASSERT_EQ(DataFile_GetChunkLoader(sprt), nullptr);
  ASSERT_TRUE(Load(image));
  EXPECT_NE(capture.Text().find("Chunk SPRT:4 has no loader in this build; skipped\n"), std::string::npos);
  EXPECT_NE(capture.Text().find("Nine-slice resource type not handled yet\n"), std::string::npos);
  // NINE and HELP are not in this list: it holds tags that lack a loader in the table, and those
  // two are dealt with apart from it.
  EXPECT_EQ(DataFile_SkippedChunks(), std::vector<uint32_t>{sprt});

  // Once registered, the loader gets the chunk's data, size and the image.
  g_seen.clear();
  DataFile_SetChunkLoader(sprt, RecordingLoader);
  // The second pass can run again on the same image, and it rebuilds the skipped list, which is
  // why that list is empty afterwards.
  EXPECT_TRUE(Process(image));
  // The loader table is global, so the entry is removed before other tests load files.
  DataFile_SetChunkLoader(sprt, nullptr);
  EXPECT_EQ(g_seen, (std::vector<uint32_t>{image.ChunkData("SPRT"), 4}));
  EXPECT_TRUE(DataFile_SkippedChunks().empty());
  // A tag is known even with no loader registered, as SPRT is again at this point.
  EXPECT_TRUE(DataFile_IsKnownTag(sprt));
  EXPECT_FALSE(DataFile_IsKnownTag(DataFile_Tag("ZZZZ")));
}

// The directory ends at the last slash or backslash, and the new name is joined with a forward
// slash. A bare file name has no directory and gives an empty options path. The debug path swaps
// the extension of the file name; the dot in "road.v2" belongs to a directory, so that path gives
// an empty result.
TEST_F(ContainerTest, StartUpPathsBesideTheGameFile) {
  EXPECT_EQ(GameData_OptionsPathFor("/games/road/data.win"), "/games/road/options.ini");
  EXPECT_EQ(GameData_OptionsPathFor("C:\\games\\data.win"), "C:\\games/options.ini");
  EXPECT_EQ(GameData_OptionsPathFor("data.win"), "");
  EXPECT_EQ(GameData_DebugPathFor("/games/road/data.win"), "/games/road/data.zqrdebug");
  EXPECT_EQ(GameData_DebugPathFor("/games/road.v2/data"), "");
}

// The debug side file uses the same container as the game file but needs no GEN8 header; the words
// of INST become the instance table.
TEST_F(ContainerTest, DebugSideFileKeepsItsInstanceTable) {
  CDataFileWriter w;
  w.Chunk("DBGI").U32(1);
  DataFileWrite_WordList(w, "INST", {5, 6, 7});
  DataFileImage image = w.Finish();
  GameData_LoadDebugImage(image.Data(), image.Size());
  EXPECT_EQ(GameData_DebugImage().size(), image.Size());
  EXPECT_EQ(GameData_DebugInstances(), (std::vector<uint32_t>{5, 6, 7}));

  // A side file whose size does not match stays loaded but is not walked.
  image.Append(1);
  // Loading again replaces the earlier image and empties the instance table, so the values 5, 6
  // and 7 don't survive when the new file isn't walked.
  GameData_LoadDebugImage(image.Data(), image.Size());
  EXPECT_EQ(GameData_DebugImage().size(), image.Size());
  EXPECT_TRUE(GameData_DebugInstances().empty());
}

}  // namespace

}  // namespace datafile_container_test
