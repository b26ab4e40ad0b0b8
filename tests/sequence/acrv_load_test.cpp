// The "ACRV" chunk: curves, channels and points read into the curve table
// from files the writer builds, empty entries, the listing of ids around a
// freed slot, and damaged files refused with a message naming the chunk and
// the entry, never read outside the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/sequence/sequence_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace acrv_load_test {

namespace {

// Build() writes curve descriptions into an image in memory, and Load() runs the chunk loader on
// it and keeps what it printed. The tests then look at the shared curve table.
class AcrvLoad : public SequenceFixture {
 protected:
  void TearDown() override {
    // The image is a local of the test body and is gone by now, so the engine must not keep its
    // address.
    GameData_SetWalkImage(nullptr, 0);
    SequenceFixture::TearDown();
  }
  // Loads the file's ACRV chunk as the second pass would.
  bool Load(DataFileImage& image) {
    // ChunkData gives the offset of the chunk's contents; the four bytes before it hold their
    // length, which is read below.
    const uint32_t at = image.ChunkData("ACRV");
    // The loader gets bare pointers, so the image and its size are registered first for the whole
    // load.
    GameData_SetWalkImage(image.Data(), image.Size());
    CConsoleCapture console;
    const bool ok = AnimCurveTable_LoadChunk(image.Data() + at, image.GetU32(at - 4), image.Data());
    // The text is copied before the capture ends, and on failure too, since the damage test reads
    // the message of a refused load.
    console_ = console.Text();
    return ok;
  }
  static DataFileImage Build(const std::vector<DataFileCurveDesc>& curves) {
    CDataFileWriter w;
    DataFileWrite_ACRV(w, curves);
    return w.Finish();
  }
  std::string console_;  // what the last load printed
};

// A channel lists its name, type, iterations and points; a point lists position, value, in handle
// and out handle, with handles left at zero when omitted. The second channel has no name and its
// last point lies at 0.5, after the one at 1, so any sorting would show.
DataFileCurveDesc ShakeCurve() {
  return {true,
          "ac_shake",
          {{"left", 0, 16, {{0, 0}, {1, 1, 0.5f, 0.25f, -0.5f, -0.25f}}}, {"", 2, 4, {{0, 1}, {1, 0}, {0.5f, 2}}}}};
}

TEST_F(AcrvLoad, CurvesChannelsAndPointsAreReadIntoTheirSlots) {
  // An entry that is not present is written as offset 0, yet it still takes up slot 1, so the
  // curve after it keeps index 2.
  DataFileCurveDesc gap;
  gap.present = false;
  DataFileImage image = Build({ShakeCurve(), gap, {true, "", {}}});
  ASSERT_TRUE(Load(image));
  ASSERT_EQ(AnimCurveTable::curveCount, 3);
  CAnimCurve* shake = AnimCurveTable::Get(0);
  ASSERT_NE(shake, nullptr);
  EXPECT_STREQ(shake->name, "ac_shake");
  EXPECT_EQ(shake->index, 0);
  EXPECT_TRUE(shake->createdInIde);
  ASSERT_EQ(shake->channelCount, 2);
  const CAnimCurveChannel* left = shake->channels[0];
  EXPECT_STREQ(left->name, "left");
  EXPECT_EQ(left->type, 0);
  EXPECT_EQ(left->iterations, 16);
  ASSERT_EQ(left->pointCount, 2);
  const CCurvePoint* p = left->points[1];
  EXPECT_EQ(p->posx, 1.0f);
  EXPECT_EQ(p->inHandleX, 0.5f);
  EXPECT_EQ(p->inHandleY, 0.25f);
  EXPECT_EQ(p->outHandleX, -0.5f);
  EXPECT_EQ(p->outHandleY, -0.25f);
  // An empty name in the file is read as a null pointer, not as an empty string; the unnamed curve
  // in slot 2 behaves the same way.
  EXPECT_EQ(shake->channels[1]->name, nullptr);
  EXPECT_EQ(shake->channels[1]->pointCount, 3) << "points in the order given";
  EXPECT_EQ(shake->channels[1]->points[2]->posx, 0.5f);

  // Offset 0: an empty curve in its slot, which scripts may destroy.
  CAnimCurve* empty = AnimCurveTable::Get(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->name, nullptr);
  EXPECT_EQ(empty->channelCount, 0);
  EXPECT_FALSE(empty->createdInIde);
  EXPECT_EQ(AnimCurveTable::Get(2)->name, nullptr);
  EXPECT_TRUE(AnimCurveTable::Get(2)->createdInIde);

  // The asset lookups see the table.
  int32_t kind = -1;
  // The lookup must set the kind itself, which is why it starts at -1: index 0 alone could belong
  // to another asset type.
  EXPECT_EQ(Asset_FindByName("ac_shake", &kind), 0);
  EXPECT_EQ(kind, ASSET_ANIMCURVE);
  EXPECT_STREQ(Asset_GetName(0, ASSET_ANIMCURVE), "ac_shake");
  EXPECT_EQ(AnimCurveTable::FindByName("AC_SHAKE"), -1);
  // The watched point hangs below a channel of a curve, so it survives the collection only if the
  // table's hold reaches down through both levels.
  CWeakRef* watch = Watch(left->points[1]);
  CollectAll();
  EXPECT_NE(watch->Target(), nullptr) << "the table keeps its curves whole";
}

TEST_F(AcrvLoad, ListingIdsAfterALowerSlotIsFreedStillReachesTheLastSlots) {
  DataFileImage image = Build({ShakeCurve(), {true, "b", {}}, {true, "c", {}}});
  ASSERT_TRUE(Load(image));
  CAnimCurve* extra = AnimCurveTable::Add();
  ASSERT_EQ(extra->index, 3);
  // This leaves three curves in four slots. A walk that stopped after as many slots as there are
  // live curves would end at slot 2 and miss index 3.
  AnimCurveTable::Remove(AnimCurveTable::Get(1));
  int32_t* ids = nullptr;
  int32_t count = 0, capacity = 0;
  AnimCurveTable::ListIds(&ids, &count, &capacity);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + count), (std::vector<int32_t>{0, 2, 3}));
  // The listing allocated this array because it was handed a null pointer, and the caller has to
  // release it.
  MemoryManager_Release(ids);
}

TEST_F(AcrvLoad, DamagedFilesAreRefusedNamingTheChunkAndTheEntry) {
  struct Case {
    const char* what;
    // Patches the built file: (image, chunk data offset, first record offset).
    void (*damage)(DataFileImage& image, uint32_t chunk, uint32_t record);
    const char* entryText;  // in the first error, or null for a chunk-level refusal
  };
  // The patches rely on the layout. At chunk + 4 is the curve count and at chunk + 8 the first
  // record's offset. In a record, + 0 is the name, + 8 the channel count and + 12 the first
  // channel, whose own name is at + 0 and point count at + 12, hence 12 + 12. Values with the top
  // bit set are negative as signed counts, and the large positive ones need more bytes than the
  // file has.
  const Case cases[] = {
      {"negative curve count", [](DataFileImage& im, uint32_t c, uint32_t) { im.PutU32(c + 4, 0xFFFFFFFFu); }, nullptr},
      {"too many curve offsets", [](DataFileImage& im, uint32_t c, uint32_t) { im.PutU32(c + 4, 0x10000000u); },
       nullptr},
      {"record outside the file", [](DataFileImage& im, uint32_t c, uint32_t) { im.PutU32(c + 8, 0x7FFFFFF0u); },
       "record 0"},
      {"negative channel count", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r + 8, 0x80000000u); },
       "record 0"},
      {"huge channel count", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r + 8, 0x00FFFFFFu); },
       "record 0"},
      {"negative point count", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r + 12 + 12, 0xFFFFFFFEu); },
       "record 0"},
      {"huge point count", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r + 12 + 12, 0x01000000u); },
       "record 0"},
      {"name outside the file", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r, 0xFFFFFF00u); }, nullptr},
      {"channel name outside the file", [](DataFileImage& im, uint32_t, uint32_t r) { im.PutU32(r + 12, 5u << 28); },
       nullptr},
  };
  for (const Case& c : cases) {
    // Each case damages a newly built image, so one patch cannot hide or cause the failure of the
    // next.
    DataFileImage image = Build({ShakeCurve()});
    const uint32_t chunk = image.ChunkData("ACRV");
    // The record offset is read before the damage, because one case overwrites that very field.
    const uint32_t record = image.GetU32(chunk + 8);
    c.damage(image, chunk, record);
    EXPECT_FALSE(Load(image)) << c.what;
    const std::string error = console_;
    EXPECT_NE(error.find("ACRV"), std::string::npos) << c.what << ": " << error;
    // A null text means that only the chunk name is required in the message.
    if (c.entryText) {
      EXPECT_NE(error.find(c.entryText), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST_F(AcrvLoad, ALoadReplacesTheCurvesOfAnEarlierOne) {
  DataFileImage first = Build({ShakeCurve(), {true, "b", {}}});
  ASSERT_TRUE(Load(first));
  DataFileImage second = Build({{true, "only", {}}});
  ASSERT_TRUE(Load(second));
  // The count drops from 2 to 1, so the second load neither appends to the old curves nor leaves
  // one behind in slot 1.
  EXPECT_EQ(AnimCurveTable::curveCount, 1);
  EXPECT_STREQ(AnimCurveTable::Get(0)->name, "only");
}

}  // namespace

}  // namespace acrv_load_test
