// Backgrounds and tilesets: the BGND reader (round trip, data version 1,
// refused records), the table lookups and tileset_get_info / _name.
#include <string>
#include <vector>

#include "engine/value/Struct.h"
#include "tests/room/tilemap_fixture.h"
#include "tests/support/builtin_call.h"

namespace tileset_test {

using TilesetTest = TilemapTest;

// A struct member as a value (undefined when missing).
CValue Member(const CValue& object, const char* name) {
  CValue out;
  // Lets calls be nested: asking a missing struct for a member gives undefined instead of reading
  // obj from a value of another kind.
  if (RValue_Kind(&object.v) != VALUE_OBJECT) return out;
  RValue view;
  JS_GetOwnProperty(object.v.obj, &view, name);
  if (RValue_Kind(&view) != VALUE_UNDEFINED) RValue_CopyConstruct(&out.v, &view);
  return out;
}

// Joins the items with commas, so an array of 1 and 2 gives "1,2". It reads each item's real field
// directly, so the items must be reals; fractions are cut off.
std::string ArrayText(const CValue& v) {
  if (RValue_Kind(&v.v) != VALUE_ARRAY) return "not an array";
  std::string out;
  for (int32_t i = 0; i < v.v.arr->length; ++i) out += (i ? "," : "") + std::to_string(int(v.v.arr->items[i].real));
  return out;
}

TEST_F(TilesetTest, RecordsComeBackFieldForField) {
  DataFileTilesetDesc a = Tileset(3, 16, 8);
  a.name = "ts_ground";
  a.transparent = true;
  a.preload = true;
  a.separatorX = 2;
  a.separatorY = 1;
  a.tileColumns = 5;
  a.reserved = 77;
  a.frameLength = 250000;
  // An absent record still takes up its index, which is why bg_old is found at 2 and the count is
  // 3.
  DataFileTilesetDesc gap;
  gap.present = false;
  DataFileTilesetDesc old;
  old.name = "bg_old";
  old.dataVersion = 1;
  old.smooth = true;
  ASSERT_TRUE(LoadTilesets({a, gap, old}));

  EXPECT_EQ(Background_Count(), 3);
  const CBackground* b = Background_Get(0);
  ASSERT_NE(b, nullptr);
  // The fixture's entry is 8 x 8 on the page but has a frame size of 16 x 12; the frame size is
  // the one reported.
  EXPECT_EQ(b->width, 16);  // the page entry's original size
  EXPECT_EQ(b->height, 12);
  EXPECT_TRUE(b->transparent);
  EXPECT_FALSE(b->smooth);
  EXPECT_TRUE(b->preload);
  EXPECT_EQ(b->tileWidth, 16);
  EXPECT_EQ(b->tileHeight, 8);
  EXPECT_EQ(b->separatorX, 2);
  EXPECT_EQ(b->separatorY, 1);
  EXPECT_EQ(b->tileColumns, 5);
  EXPECT_EQ(b->tileCount, 3);
  EXPECT_EQ(b->framesPerTile, 1);
  EXPECT_EQ(b->reserved, 77);
  EXPECT_EQ(b->frameLength, 250000);
  // The table holds 0, 1, 2 with one frame per tile, so tile 2, frame 0 is entry 2. Tile 3 is past
  // the end and reads as 0.
  EXPECT_EQ(b->FrameEntry(2, 0), 2);
  EXPECT_EQ(b->FrameEntry(3, 0), 0);  // outside the table

  EXPECT_EQ(Background_Get(1), nullptr);
  EXPECT_FALSE(Background_Exists(1));
  EXPECT_FALSE(Background_Exists(-1));
  EXPECT_FALSE(Background_Exists(3));

  // Data version 1: the tile fields keep their defaults.
  const CBackground* o = Background_Get(2);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->smooth);
  EXPECT_EQ(o->width, 0);  // no page entry
  EXPECT_EQ(o->tileWidth, 0);
  EXPECT_EQ(o->tileCount, 0);
  EXPECT_EQ(o->framesPerTile, 0);
  // The default is -1 here, unlike the zeros of the tile fields above.
  EXPECT_EQ(o->reserved, -1);
  EXPECT_EQ(o->frameTable, nullptr);

  // Name lookup is case-sensitive; a miss gives -1.
  EXPECT_EQ(Background_FindByName("bg_old"), 2);
  EXPECT_EQ(Background_FindByName("BG_OLD"), -1);
  EXPECT_STREQ(Background_GetName(0), "ts_ground");
  // An empty slot and an index past the table give the same placeholder text, so the name alone
  // cannot tell them apart.
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  EXPECT_STREQ(Background_GetName(9), "<undefined>");
  std::vector<int32_t> indices;
  Background_GetAllIndices(&indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));

  Background_FreeAll();
  EXPECT_EQ(Background_Count(), 0);
}

// A good record stands before each spoiled one. Loading then reports failure as a whole, yet the
// good record stays usable and the bad slot reads as null.
TEST_F(TilesetTest, BadRecordsAreRefusedAndLeaveTheirSlotEmpty) {
  struct Case {
    const char* what;
    void (*spoil)(DataFileTilesetDesc* d);
  };
  const Case cases[] = {
      // The table promises more words than the record carries at the end of the file.
      {"frame table past the end", [](DataFileTilesetDesc* d) { d->tileCount = 1000000; }},
      {"negative tile count", [](DataFileTilesetDesc* d) { d->tileCount = -1; }},
      {"negative frames per tile", [](DataFileTilesetDesc* d) { d->framesPerTile = -3; }},
      {"tile count x frames overflowing 32 bits",
       [](DataFileTilesetDesc* d) {
         // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits; computed that way, the table
         // would seem empty and pass the size check.
         d->tileCount = 0x10000;
         d->framesPerTile = 0x10000;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileTilesetDesc good = Tileset(2);
    DataFileTilesetDesc bad = Tileset(2);
    c.spoil(&bad);
    capture_.Clear();
    EXPECT_FALSE(LoadTilesets({good, bad}));
    EXPECT_NE(Background_Get(0), nullptr);
    EXPECT_EQ(Background_Get(1), nullptr);
    // Empties the table so that the next case cannot find this one's records.
    Background_FreeAll();
  }
}

TEST_F(TilesetTest, TruncatedChunkAndEntryOutsideTheFileAreRefused) {
  ASSERT_TRUE(LoadTilesets({Tileset(2)}));
  // The offset of the chunk's data; the four bytes before it hold the chunk's size, which is what
  // GetU32(at - 4) passes on.
  const uint32_t at = tilesetImage_.ChunkData("BGND");
  uint8_t* chunk = tilesetImage_.Data() + at;
  // The record's page entry offset points past the image.
  const uint32_t record = DataFile_GetU32(chunk + 4);
  // The record's offset counts from the start of the image, and its page entry offset lies 16
  // bytes in. The new value leaves 4 bytes before the end, too few for an entry.
  DataFile_PutU32(tilesetImage_.Data() + record + 16, tilesetImage_.Size() - 4);
  EXPECT_FALSE(Background_LoadChunk(chunk, tilesetImage_.GetU32(at - 4), tilesetImage_.Data()));
  // The first load had filled this slot, so null shows that the failed reload does not leave the
  // old tileset behind.
  EXPECT_EQ(Background_Get(0), nullptr);
  // A count larger than the chunk's offset table.
  DataFile_PutU32(chunk, 0x40000000);
  // 0x40000000 offsets of 4 bytes are 2^32 bytes, a size that wraps to 0 in 32-bit arithmetic.
  EXPECT_FALSE(Background_LoadChunk(chunk, tilesetImage_.GetU32(at - 4), tilesetImage_.Data()));
}

TEST_F(TilesetTest, InfoReportsGeometryAndTheAnimatedTiles) {
  DataFileTilesetDesc still = Tileset(4);
  still.frames = {0, 1, 2, 3};
  DataFileTilesetDesc animated = Tileset(3);
  animated.framesPerTile = 2;
  // Two frames for each of three tiles: tile 0 has 0, 0, tile 1 has 1, 2 and tile 2 has 2, 2. Tile
  // 1 alone changes between frames, so it alone is reported as animated.
  animated.frames = {0, 0, 1, 2, 2, 2};
  animated.frameLength = 100000;
  animated.separatorX = 3;
  ASSERT_TRUE(LoadTilesets({still, animated}));

  CValue info = CallBuiltin("tileset_get_info", {0});
  ASSERT_EQ(RValue_Kind(&info.v), VALUE_OBJECT);
  // Without animated tiles the frames member is still there, as an empty struct.
  EXPECT_EQ(RealOf(CallBuiltin("struct_names_count", {Member(info, "frames")})), 0.0);
  EXPECT_EQ(RealOf(Member(info, "width")), 16.0);
  EXPECT_EQ(RealOf(Member(info, "tile_count")), 4.0);

  info = CallBuiltin("tileset_get_info", {1});
  const CValue frames = Member(info, "frames");
  EXPECT_EQ(RealOf(CallBuiltin("struct_names_count", {frames})), 1.0);
  // The key is the tile's index as text, and the value lists its frames in order.
  EXPECT_EQ(ArrayText(Member(frames, "1")), "1,2");
  // The stored length of 100000 is divided by 1000 to give milliseconds.
  EXPECT_EQ(RealOf(Member(info, "frame_length_ms")), 100.0);
  EXPECT_EQ(RealOf(Member(info, "frame_count")), 2.0);
  EXPECT_EQ(RealOf(Member(info, "tile_horizontal_separator")), 3.0);
  EXPECT_EQ(RealOf(Member(info, "tile_width")), 16.0);

  // An unknown tileset leaves the result unwritten.
  EXPECT_EQ(KindOf(CallBuiltin("tileset_get_info", {5})), VALUE_UNDEFINED);
  EXPECT_EQ(TextOf(CallBuiltin("tileset_get_name", {0})), "ts");
  EXPECT_EQ(TextOf(CallBuiltin("tileset_get_name", {-1})), "<undefined>");
}

// Entries of loaded tilesets point into the data image, so the set-up must neither replace them
// nor mark them as owned. The pointer is saved before the call because b is the live record.
TEST_F(TilesetTest, InitTexturesLeavesDataTilesetsOnTheirPageEntries) {
  ASSERT_TRUE(LoadTilesets({Tileset(2)}));
  const CBackground* b = Background_Get(0);
  const TexturePageEntry* entry = b->entry;
  Tileset_InitTextures();
  EXPECT_EQ(b->entry, entry);
  EXPECT_FALSE(b->ownsEntry);
  EXPECT_EQ(b->textureId, -1);
}

}  // namespace tileset_test
