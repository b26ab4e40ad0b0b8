// Loading stays linear in the file size whatever the file shares: many
// references to one long text, many chunks patching the same words, and many
// names read in full. The pathological files are built with the writer and
// patched where the writer would not share (it writes each text once).
#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/script/datafile_fixture.h"

namespace datafile_linear_test {

namespace {

using LinearLoadTest = DataFileTest;

// CPU time of this thread: other work on the machine does not count, so a
// generous bound holds on a loaded machine.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Every STRG entry and every FEAT entry points at one text of a megabyte:
// a check that searches the text for each reference makes 2^19 searches of
// a megabyte (seconds); now both passes take milliseconds. The bound is on
// this thread's CPU time and generous, so a loaded machine never trips it.
TEST_F(LinearLoadTest, ManyReferencesToOneLongTextLoadQuickly) {
  constexpr uint32_t kEntries = 1u << 18;
  const std::string longText(1u << 20, 'x');
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader());
  w.StringTable();
  for (uint32_t i = 0; i < kEntries; ++i) w.Intern("s" + std::to_string(i));
  CChunkBuilder& feat = w.Chunk("FEAT");
  feat.U32(kEntries);
  feat.String(longText);
  feat.Zeros(4 * size_t(kEntries - 1));
  DataFileImage image = w.Finish();
  const uint32_t strg = image.ChunkData("STRG");
  const uint32_t featAt = image.ChunkData("FEAT");
  const uint32_t text = image.GetU32(featAt + 4);
  for (uint32_t i = 0; i < kEntries; ++i) {
    image.PutU32(strg + 4 + 4 * i, text);
    image.PutU32(featAt + 4 + 4 * i, text);
  }

  const double start = ThreadSeconds();
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_LT(ThreadSeconds() - start, 2.0);
  ASSERT_EQ(GameData_Features().size(), kEntries);
  EXPECT_EQ(GameData_Features().back(), reinterpret_cast<const char*>(image.Data() + text));
  EXPECT_EQ(GameData_String(kEntries - 1), reinterpret_cast<const char*>(image.Data() + text));
}

// The string check still refuses text that a patch left unterminated: the
// last NUL of the image overwritten after a first check has seen it.
TEST_F(LinearLoadTest, TextUnterminatedAfterAPatchIsRefused) {
  CDataFileWriter w;
  CChunkBuilder& pad = w.Chunk("PAD ");
  pad.Bytes("abc", 3);
  pad.U8(0);
  DataFileImage image = w.Finish();
  GameData_SetWalkImage(image.Data(), image.Size());
  const uint32_t at = image.ChunkData("PAD ");
  DataFileChunk c(image.Data() + at, 4, image.Data());
  const char* text = nullptr;
  EXPECT_TRUE(c.String(at, &text, at));
  EXPECT_TRUE(c.String(at + 3, &text, at));
  image.Data()[at + 3] = 'd';  // the only NUL of the image is gone
  EXPECT_FALSE(c.String(at, &text, at));
  EXPECT_NE(capture.Text().find("is not terminated"), std::string::npos) << capture.Text();
}

// Three VARI chunks each patch one word over and over, each within a quarter
// of the image: the budget is the file's, so the third chunk is refused.
TEST_F(LinearLoadTest, PatchBudgetIsSharedByEveryVariableChunk) {
  // A built-in variable has id 0: patching its occurrence keeps the chain's
  // step at 0, so the chain stays on one word.
  BuiltinVariable_Init();
  struct FreeBuiltins {
    ~FreeBuiltins() { BuiltinVariable_Free(); }
  } freeBuiltins;
  const std::string name = BuiltinVariable_Name(0);
  ASSERT_EQ(BuiltinVariable_Find(name.c_str()), 0);
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader(17));
  CChunkBuilder& pad = w.Chunk("PAD ");
  pad.Zeros(1 << 16);
  for (int k = 0; k < 3; ++k) {
    CChunkBuilder& vari = w.Chunk("VARI");
    vari.U32(0);
    vari.U32(0);
    vari.U32(0);
    vari.String(name);
    vari.I32(-1);
    vari.I32(0);
    vari.U32(0);  // count, set below
    vari.Offset(pad, 0);
  }
  DataFileImage image = w.Finish();
  const uint32_t perChunk = image.Size() / 4 * 2 / 5;
  for (int k = 0; k < 3; ++k) image.PutU32(image.ChunkData("VARI", k) + 24, perChunk);

  const std::string error = PreScan(image);
  EXPECT_NE(error.find("chunk VARI, record 0"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot fit in the file"), std::string::npos) << error;
  EXPECT_NE(error.find("offset " + std::to_string(image.ChunkData("VARI", 2) + 12)), std::string::npos) << error;
}

// Names are hashed or copied in full: many records naming one long text run
// out of the file's text budget instead of copying it each time, whichever
// chunk holds them and whichever pass reads it.
TEST_F(LinearLoadTest, ManyRecordsNamingOneLongTextRunOutOfTheTextBudget) {
  const std::string longName(1u << 14, 'v');
  constexpr uint32_t kRecords = 256;
  struct Case {
    const char* chunk;
    std::function<void(CDataFileWriter&)> write;
    std::function<void(DataFileImage&)> share;  // points the records at one text
  };
  const Case cases[] = {
      {"VARI",
       [&](CDataFileWriter& w) {
         CChunkBuilder& vari = w.Chunk("VARI");
         vari.Zeros(12);
         vari.String(longName);
         vari.Zeros(16 + 20 * size_t(kRecords - 1));
       },
       [](DataFileImage& image) {
         const uint32_t records = image.ChunkData("VARI") + 12;
         const uint32_t text = image.GetU32(records);
         for (uint32_t i = 0; i < kRecords; ++i) {
           image.PutU32(records + 20 * i, text);
           image.PutU32(records + 20 * i + 4, 0xFFFFFFFF);  // instance type -1
         }
       }},
      {"GEN8",  // a header repeated, its game name copied each time
       [&](CDataFileWriter& w) {
         DataFileHeaderDesc h = TestHeader(17);
         h.gameName = longName;
         for (uint32_t i = 1; i < kRecords; ++i) DataFileWrite_GEN8(w, h);
       },
       [](DataFileImage&) {}},
      {"SCPT",
       [&](CDataFileWriter& w) {
         std::vector<DataFileScriptDesc> scripts(kRecords);
         for (DataFileScriptDesc& d : scripts) d.name = longName;
         DataFileWrite_SCPT(w, scripts);
       },
       [](DataFileImage&) {}},
      {"OPTN",
       [&](CDataFileWriter& w) {
         DataFileOptionsDesc o;
         o.constants.assign(kRecords, {"@@Name", longName});
         DataFileWrite_OPTN(w, o);
       },
       [](DataFileImage&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    CDataFileWriter w;
    DataFileWrite_GEN8(w, TestHeader(17));
    c.write(w);
    DataFileImage image = w.Finish();
    c.share(image);
    std::string error = PreScan(image);
    if (error.empty() && !Process(image)) error = GameData_LastError();
    EXPECT_NE(error.find(std::string("chunk ") + c.chunk), std::string::npos) << error;
    EXPECT_NE(error.find("budget"), std::string::npos) << error;
    Script_Free();
  }
}

}  // namespace

}  // namespace datafile_linear_test
