// The ROOM chunk: records of each version round-trip through the writer and
// the loader; layer data (GUI kinds, effects, run-length cells); bad input.
#include <cmath>
#include <cstring>

#include "tests/room/room_fixture.h"

namespace room_load_test {

using RoomLoadTest = RoomTest;

// The same room is written at record versions 1, 2 and 3 and must load with the same fields each
// time. The one difference is layers: version 1 gives a room with layerCount 0 although the
// descriptor lists a layer, so the layer lookups run for versions 2 and 3 alone.
TEST_F(RoomLoadTest, RecordVersionsRoundTrip) {
  for (int16_t version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    DataFileRoomDesc r;
    r.name = "rm_test";
    r.caption = "Caption";
    r.width = 1024;
    r.height = 768;
    r.speed = 60;
    r.persistent = 1;
    r.colour = 0x112233;
    r.showColour = 0;
    // With bits 1, 2 and 4 all set, the room loads with views on, viewport clearing on and display
    // buffer clearing off. The next test writes 0 and expects the reverse of all three, so the
    // display buffer setting is the one whose sense is inverted on loading.
    r.flags = 1 | 2 | 4;
    r.recordVersion = version;
    r.views[2].visible = 1;
    r.views[2].x = 10;
    r.views[2].portWidth = 320;
    r.views[2].object = 4;
    r.physicsWorld = 0;
    r.instances = {Inst(100001, -1, 5, 6)};
    r.layers = {InstanceLayer(7, 100, {100001})};
    ASSERT_TRUE(Load({}, {r}));
    CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(Room_GetName(0), "rm_test");
    EXPECT_STREQ(room->caption, "Caption");
    EXPECT_EQ(room->width, 1024);
    EXPECT_EQ(room->height, 768);
    EXPECT_EQ(room->speed, 60);
    EXPECT_EQ(room->persistent, 1);
    EXPECT_EQ(room->backgroundColour, 0x112233u);
    EXPECT_FALSE(room->showBackgroundColour);
    EXPECT_EQ(room->viewsEnabled, 1);
    EXPECT_TRUE(room->clearViewportBackground);
    EXPECT_FALSE(room->clearDisplayBuffer);
    EXPECT_EQ(room->views[2].visible, 1);
    EXPECT_EQ(room->views[2].xview, 10.0f);
    EXPECT_EQ(room->views[2].wport, 320);
    EXPECT_EQ(room->views[2].object, 4);
    // View 0 was left at the descriptor's defaults, so this checks that an unfilled view loads
    // with a speed of -1 rather than 0.
    EXPECT_EQ(room->views[0].hspeed, -1);
    ASSERT_NE(room->instanceRecords, nullptr);
    EXPECT_EQ(room->instanceRecords->size(), 1u);
    EXPECT_EQ(room->layerCount, version == 1 ? 0 : 1);
    if (version > 1) {
      EXPECT_EQ(Layer_FindById(room, 7)->depth, 100);
      EXPECT_EQ(Room_GetInstanceLayerId(room, 100001), 7);
    }
    // Resets the tables between passes, so that Room_Get(0) in the next pass answers for that
    // pass's record and not for this one.
    Room_InitTables();
  }
}

TEST_F(RoomLoadTest, FlagsZeroClearsTheDisplayBufferAndGravityTruncates) {
  DataFileRoomDesc r;
  r.flags = 0;
  r.physicsWorld = 1;
  r.gravityX = 0.0f;
  r.gravityY = 9.8f;
  // This value replaces the 0.0f above. A negative fraction is needed to tell truncation from
  // rounding down: -2.7 must load as -2, where rounding down would give -3. Likewise 9.8 must load
  // as 9, where rounding to nearest would give 10.
  r.gravityX = -2.7f;
  // A static can be used by the lambda below without a capture. It keeps its value if the test
  // runs again in the same process, hence the separate assignment to 0.
  static int created = 0;
  created = 0;
  // The hook counts its calls and hands back no world. hasPhysicsWorld is still expected to be
  // true, so that flag comes from the record and not from the pointer the hook returns.
  RoomService_Hooks.physicsWorldCreate = [](CRoom*, float, int32_t) -> void* {
    ++created;
    return nullptr;
  };
  ASSERT_TRUE(Load({}, {r}));
  CRoom* room = Room_Get(0);
  EXPECT_EQ(room->viewsEnabled, 0);
  EXPECT_FALSE(room->clearViewportBackground);
  EXPECT_TRUE(room->clearDisplayBuffer);
  EXPECT_TRUE(room->hasPhysicsWorld);
  EXPECT_EQ(room->gravityX, -2);
  EXPECT_EQ(room->gravityY, 9);
  EXPECT_EQ(created, 1);
  // Below bytecode version 6 no room has a physics world.
  GameData_Header.version = 5;
  // Clears the rooms of the first load, so that LoadRooms reads the same image again and decides
  // about physics afresh under the changed header version.
  Room_InitTables();
  ASSERT_TRUE(LoadRooms());
  EXPECT_FALSE(Room_Get(0)->hasPhysicsWorld);
  GameData_Header.version = 17;
}

TEST_F(RoomLoadTest, OutOfRangeGravityClampsInsteadOfOverflowing) {
  struct Case {
    float stored;
    int32_t loaded;
  } cases[] = {{1e30f, INT32_MAX}, {-1e30f, INT32_MIN}, {INFINITY, INT32_MAX}, {NAN, 0}, {-0.5f, 0}};
  for (const Case& c : cases) {
    DataFileRoomDesc r;
    r.gravityX = c.stored;
    // The negated value goes into the other axis, so each case tests both signs and both fields in
    // one load.
    r.gravityY = -c.stored;
    Room_InitTables();
    ASSERT_TRUE(Load({}, {r})) << c.stored;
    EXPECT_EQ(Room_Get(0)->gravityX, c.loaded) << c.stored;
    // Works out the mirrored result without negating INT32_MIN, which would overflow. For 1e30 the
    // x axis gives INT32_MAX and the y axis, holding -1e30, gives INT32_MIN; the two cases that
    // load as 0 give 0 on both axes.
    EXPECT_EQ(Room_Get(0)->gravityY, c.loaded == INT32_MIN ? INT32_MAX : c.loaded == INT32_MAX ? INT32_MIN : c.loaded)
        << c.stored;
  }
  Room_InitTables();
}

// For each header version the writer and the loader must agree on where the room order starts. The
// position is first checked in the written bytes, then through GEN8_Load, so a failure shows which
// side is wrong.
TEST_F(RoomLoadTest, RoomOrderPositionFollowsTheBytecodeVersion) {
  struct Case {
    uint8_t version;
    // Byte offset of the order's count from the start of the GEN8 data. It grows as versions add
    // fields, from 44 at version 7 to 128 at version 14, and is still 128 at version 17.
    uint32_t countAt;
  } cases[] = {{7, 44}, {8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}, {17, 128}};
  for (const Case& c : cases) {
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.version = c.version;
    // An order unlike the plain index order, so that a loader falling back on 0, 1, 2 would fail:
    // the first room must be 2, and the room after 0 must be 1.
    h.roomOrder = {2, 0, 1};
    DataFileWrite_GEN8(w, h);
    DataFileImage image = w.Finish();
    const uint32_t at = image.ChunkData("GEN8");
    EXPECT_EQ(image.GetU32(at + c.countAt), 3u) << int(c.version);
    GameData_SetWalkImage(image.Data(), image.Size());
    // The word four bytes before a chunk's data is its length, which is passed on as the size the
    // loader may read.
    ASSERT_TRUE(GEN8_Load(image.Data() + at, image.GetU32(at - 4), image.Data()));
    EXPECT_EQ(RoomOrder_Count(), 3);
    EXPECT_EQ(RoomOrder_First(), 2);
    EXPECT_EQ(RoomOrder_Next(0), 1);
    // Empties the order, so that the next version cannot pass on the list left by this one.
    Room_LoadOrder(nullptr, 0);
  }
  // Each pass loaded its own version into the global header. It is put back to a blank one at
  // version 17 so that later tests do not depend on the last case.
  GameData_Header = GameDataHeader{};
  GameData_Header.version = 17;
}

TEST_F(RoomLoadTest, InstanceRecordCodeFieldsBecomeCodeTableSlots) {
  DataFileRoomDesc r;
  DataFileRoomInstanceDesc i = Inst(100001, 0);
  i.creationCode = 3;
  i.preCreationCode = -1;
  r.instances = {i};
  ASSERT_TRUE(Load({}, {r}));
  const uint8_t* rec = (*Room_Get(0)->instanceRecords)[0];
  // Offsets 16 and 44 are the record's two code fields. After loading they hold slots in the code
  // table instead of the 3 and -1 that were written, so they have to go through Code_Get.
  const int32_t creation = int32_t(DataFile_GetU32(rec + 16));
  const int32_t pre = int32_t(DataFile_GetU32(rec + 44));
  ASSERT_NE(Code_Get(creation), nullptr);
  EXPECT_EQ(Code_Get(creation)->m_codeIndex, 3);
  // A code index of -1 still receives a slot that is not negative; the absence of code shows in
  // the null entry at that slot. Testing the field for a negative value would therefore miss it.
  EXPECT_GE(pre, 0);
  EXPECT_EQ(Code_Get(pre), nullptr);
}

TEST_F(RoomLoadTest, LayerTypesBecomeElements) {
  DataFileRoomDesc r;
  DataFileLayerDesc bg;
  // This name contains both "gui_gui_layer" and the shorter "gui_layer", and must be taken as the
  // former. The text is found although the name starts with something else.
  bg.name = "my gui_gui_layer";
  bg.id = 1;
  bg.type = 1;
  bg.background.sprite = 4;
  // The top byte is the alpha and the low three bytes are the blend colour: 0x80 becomes 128 /
  // 255, about 0.5, and 0xFF0000 remains as the blend.
  bg.background.colour = 0x80FF0000;
  DataFileLayerDesc gui;
  gui.name = "a gui_layer";
  gui.id = 2;
  gui.type = 5;
  DataFileLayerDesc upper;
  upper.name = "GUI_GUI_LAYER";
  upper.id = 3;
  upper.type = 5;
  DataFileLayerDesc assets;
  assets.name = "Assets";
  assets.id = 4;
  assets.type = 3;
  DataFileSpriteAssetDesc s1, s2;
  s1.name = "first";
  s1.imageIndex = 2.0f;
  s2.name = "second";
  assets.sprites = {s1, s2};
  DataFileTextAssetDesc t;
  t.name = "label";
  t.text = "hello";
  t.alignment = 0x0102;
  assets.texts = {t};
  DataFileLegacyTileDesc tile;
  tile.sprite = 9;
  tile.width = 16;
  assets.tiles = {tile};
  DataFileLayerDesc tiles;
  tiles.name = "Tiles";
  tiles.id = 5;
  tiles.type = 4;
  tiles.tileset = 2;
  tiles.width = 3;
  tiles.height = 2;
  tiles.cells = {7, 7, 7, 1, 2, 3};
  // A copy of the tile layer that differs in id and tileset. With tileset -1 the layer itself
  // still loads, but it gets no tilemap element, so its count is 0.
  DataFileLayerDesc none = tiles;
  none.id = 6;
  none.tileset = -1;
  r.layers = {bg, gui, upper, assets, tiles, none};
  ASSERT_TRUE(Load({}, {r}));
  CRoom* room = Room_Get(0);
  EXPECT_EQ(Layer_FindById(room, 1)->guiKind, LAYER_GUI_OVER_GUI);
  EXPECT_EQ(Layer_FindById(room, 2)->guiKind, LAYER_GUI);
  EXPECT_EQ(Layer_FindById(room, 3)->guiKind, LAYER_GUI_ORDINARY);  // the test is case-sensitive
  LayerElement* b = Layer_FindById(room, 1)->first;
  ASSERT_EQ(b->kind, ELEMENT_BACKGROUND);
  EXPECT_EQ(b->background->sprite, 4);
  EXPECT_EQ(b->background->blend, 0xFF0000u);
  EXPECT_FLOAT_EQ(b->background->alpha, 128.0f / 255.0f);
  EXPECT_STREQ(b->name, "my gui_gui_layer");
  // Assets: each inserted at the front of the non-instance part.
  std::vector<std::string> names;
  for (LayerElement* e = Layer_FindById(room, 4)->first; e; e = e->next) names.push_back(e->name ? e->name : "-");
  // The tile is inserted first, then the sprites in file order, then the text. As each goes to the
  // front, the list reads backwards: label, second, first, and last the tile, which has no name
  // and shows as "-".
  EXPECT_EQ(names, (std::vector<std::string>{"label", "second", "first", "-"}));
  LayerElement* text = Layer_FindById(room, 4)->first;
  EXPECT_STREQ(text->text.text, "hello");
  EXPECT_EQ(text->text.alignment, 0x0102u);
  LayerElement* first = text->next->next;
  EXPECT_EQ(first->sprite.sequencePosition, 2.0f);
  EXPECT_EQ(Layer_FindById(room, 4)->last->kind, ELEMENT_TILE);
  EXPECT_EQ(Layer_FindById(room, 4)->last->tile.sprite, 9);
  LayerElement* map = Layer_FindById(room, 5)->first;
  ASSERT_EQ(map->kind, ELEMENT_TILEMAP);
  EXPECT_EQ(map->tilemap.cells, nullptr);  // packed until first used
  // The first request for the cells unpacks them: 3 columns by 2 rows give the six words compared
  // below.
  uint32_t* cells = Tilemap_Cells(map);
  EXPECT_EQ(std::vector<uint32_t>(cells, cells + 6), (std::vector<uint32_t>{7, 7, 7, 1, 2, 3}));
  EXPECT_EQ(Layer_FindById(room, 6)->count, 0);
  ExpectValid(room);
}

TEST_F(RoomLoadTest, EffectParametersGroupByNameAndDropImages) {
  DataFileRoomDesc r;
  DataFileLayerDesc l;
  l.name = "fx";
  l.id = 1;
  l.type = 6;
  l.effectType = "_filter_tint";
  // Six entries become three parameters. The two g_Amount entries merge into one with two values,
  // the type 2 entry g_Tex is dropped as an image, and g_None, marked false, is dropped too. The
  // rest keep their order.
  l.params = {{0, "g_Amount", "4"},         {0, "g_Amount", "6"},  {2, "g_Tex", "noise.png"},
              {1, "g_Colour", "#FF0000FF"}, {1, "g_Other", "red"}, {0, "g_None", "", false}};
  r.layers = {l};
  ASSERT_TRUE(Load({}, {r}));
  const LayerEffectInfo* info = Layer_FindById(Room_Get(0), 1)->effectInfo;
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->typeName, "_filter_tint");
  EXPECT_FALSE(info->affectsSingleLayer);  // an effect layer
  ASSERT_EQ(info->paramCount, 3);
  EXPECT_STREQ(info->params[0].name, "g_Amount");
  ASSERT_EQ(info->params[0].count, 2);
  const float* amount = static_cast<const float*>(info->params[0].values);
  EXPECT_EQ(amount[0], 4.0f);
  EXPECT_EQ(amount[1], 6.0f);
  const float* colour = static_cast<const float*>(info->params[1].values);
  ASSERT_EQ(info->params[1].count, 4);
  // Each pair of hex digits becomes one float from 0 to 1, so FF gives 1 and 00 gives 0, and one
  // colour entry counts as four values.
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 0, 0, 1}));
  const float* other = static_cast<const float*>(info->params[2].values);
  // "red" is not in the # form. The parameter is kept with its four floats, all zero, so code that
  // reads four values still finds them.
  EXPECT_EQ(std::vector<float>(other, other + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(RoomLoadTest, RunLengthCellsExpand) {
  // A control byte with the high bit set starts a run: 0x83 has 3 in its low seven bits and means
  // 3 + 1 = 4 copies of the next word, here 7. Without the high bit it counts literal words: 0x02
  // is followed by 1 and 2. Together that makes six cells.
  const uint8_t stream[] = {0x83, 7, 0, 0, 0, 0x02, 1, 0, 0, 0, 2, 0, 0, 0};
  uint32_t out[6] = {};
  EXPECT_EQ(Tilemap_ExpandRLE(stream, sizeof stream, out, 6), 6);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 6), (std::vector<uint32_t>{7, 7, 7, 7, 1, 2}));
  CConsoleCapture err(PlatformConsole::Error);
  // Longer than the destination: the excess is dropped with the notice.
  uint32_t small[3] = {9, 9, 9};
  uint32_t guard = 0xDEADBEEF;
  (void)guard;
  // The run of four already overshoots three cells. The result counts all four, though three are
  // stored, and the two literals after the run are not added.
  EXPECT_EQ(Tilemap_ExpandRLE(stream, sizeof stream, small, 3), 4);
  EXPECT_EQ(std::vector<uint32_t>(small, small + 3), (std::vector<uint32_t>{7, 7, 7}));
  EXPECT_NE(err.Text().find("size mismatch got 4 expected 3"), std::string::npos);
  // Shorter than the destination (the stream ends): the rest stays empty.
  err.Clear();
  uint32_t big[8];
  // Five bytes cover just the first run, which yields four cells. The array is not initialised
  // here, so the zeros expected in the other four must come from the function itself.
  Tilemap_ExpandRLE(stream, 5, big, 8);
  EXPECT_EQ(std::vector<uint32_t>(big, big + 8), (std::vector<uint32_t>{7, 7, 7, 7, 0, 0, 0, 0}));
  EXPECT_NE(err.Text().find("size mismatch got 4 expected 8"), std::string::npos);
  // The writer's encoding reads back.
  std::vector<uint32_t> cells;
  // Mixes short and long stretches. Cells 249 to 300 are all 5, a run of 52, while elsewhere
  // single 5s alternate with two other cells. 700 cells are also more than one seven-bit count can
  // hold, so the stream needs many control bytes.
  for (uint32_t k = 0; k < 700; ++k) cells.push_back(k % 3 == 0 ? 5 : k / 50);
  const std::vector<uint8_t> packed = DataFile_EncodeRLE(cells);
  std::vector<uint32_t> back(cells.size());
  EXPECT_EQ(Tilemap_ExpandRLE(packed.data(), uint32_t(packed.size()), back.data(), int32_t(back.size())), 700);
  EXPECT_EQ(back, cells);
}

TEST_F(RoomLoadTest, LegacyListsWriteOneNoticeEachAndLoadingGoesOn) {
  DataFileRoomDesc r;
  r.legacyBackgrounds = 3;
  r.legacyTiles = 2;
  DataFileRoomDesc plain;
  plain.name = "second";
  CConsoleCapture err(PlatformConsole::Error);
  ASSERT_TRUE(Load({}, {r, plain}));
  // The first room has three backgrounds and two tiles, yet each list gives one line. Comparing
  // the whole text also proves that the second room, which has neither, adds nothing.
  EXPECT_EQ(err.Text(), "Background found\nRoom tiles found\n");
  EXPECT_TRUE(Room_Exists(1));
}

TEST_F(RoomLoadTest, MoreThanEightViewsAreCheckedNotKept) {
  DataFileRoomDesc r;
  r.views.resize(12);
  // The entries past the eighth must be read over without landing in the room. View 7 is the last
  // one kept and has to show its own 8, not this 77.
  r.views[11].x = 77;
  r.views[7].x = 8;
  ASSERT_TRUE(Load({}, {r}));
  EXPECT_EQ(Room_Get(0)->views[7].xview, 8.0f);
}

// ---- bad input ----------------------------------------------------------------------------------

namespace {
// One damaged field of a room record: the word to overwrite, the value to put there, and the words
// the error message must contain.
struct Patch {
  const char* what;
  // Position of the word to patch: relative to the room record.
  uint32_t field;
  uint32_t value;
  const char* expected;
};
}  // namespace

TEST_F(RoomLoadTest, BadRecordsAreRefusedNamingTheRoomAndField) {
  DataFileRoomDesc r;
  r.name = "rm_bad";
  r.instances = {Inst(100001, 0)};
  r.layers = {InstanceLayer(1, 0, {100001})};
  // The values point far outside the small image, and some lie so close to 2^32 that adding a few
  // bytes wraps: 0xFFFFFFFC + 4 is 0 in 32 bits. A bounds check that adds before comparing would
  // let them through.
  const Patch patches[] = {
      {"caption", 4, 0xFFFFFF00u, "caption"},
      {"views", 44, 0xFFFFFFF0u, "view list"},
      {"instances", 48, 0x7FFFFFF0u, "instance list"},
      {"layers", 88, 0xFFFFFFFFu, "layer list"},
      {"backgrounds", 40, 0xFFFFFFFCu, "background list"},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    Room_InitTables();
    CDataFileWriter w;
    DataFileWrite_ROOM(w, {r});
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    GameData_SetImage(image_.Data(), image_.Size());
    const uint32_t chunk = image_.ChunkData("ROOM");
    // The chunk starts with the room count, so the first record's position is the word after it.
    const uint32_t record = image_.GetU32(chunk + 4);
    image_.PutU32(record + p.field, p.value);
    CConsoleCapture err(PlatformConsole::Error);
    EXPECT_FALSE(LoadRooms());
    const std::string text = err.Text();
    EXPECT_NE(text.find("ROOM"), std::string::npos) << text;
    // The room's name must appear even though one of its other fields is damaged, so it has to be
    // read before that field is reported.
    EXPECT_NE(text.find("rm_bad"), std::string::npos) << text;
    EXPECT_NE(text.find(p.expected), std::string::npos) << text;
    EXPECT_FALSE(Room_Exists(0));
  }
}

TEST_F(RoomLoadTest, CountsThatOverrunTheFileAreRefused) {
  DataFileRoomDesc r;
  r.layers = {InstanceLayer(1, 0, {1, 2, 3})};
  DataFileLayerDesc tiles;
  tiles.name = "t";
  tiles.id = 2;
  tiles.type = 4;
  tiles.tileset = 0;
  tiles.width = 2;
  tiles.height = 2;
  tiles.cells = {1, 2, 3, 4};
  r.layers.push_back(tiles);
  CDataFileWriter w;
  DataFileWrite_ROOM(w, {r});
  // Each case starts from this undamaged copy. Otherwise the first patch would still be in place
  // and could be the reason the second case is refused.
  const DataFileImage pristine = w.Finish();
  struct Case {
    const char* what;
    uint32_t wordFromLayerData;  // which layer's data
    int layer;
    // 0x40000000 words of four bytes make 2^32 bytes, which is 0 in 32 bits, so a size computed
    // that way would look as if it fitted.
    uint32_t value;
  } cases[] = {{"instance id", 0, 0, 0x40000000u}, {"tilemap size", 1, 1, 0x7FFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Room_InitTables();
    image_ = pristine;
    GameData_SetWalkImage(image_.Data(), image_.Size());
    GameData_SetImage(image_.Data(), image_.Size());
    const uint32_t chunk = image_.ChunkData("ROOM");
    const uint32_t record = image_.GetU32(chunk + 4);
    const uint32_t list = image_.GetU32(record + 88);
    // The layer list is a count followed by one position per layer, hence the 4 skipped before
    // indexing.
    const uint32_t layer = image_.GetU32(list + 4 + 4 * uint32_t(c.layer));
    // The part of a layer record that depends on its type starts 48 bytes in, after the fields
    // common to the layers.
    image_.PutU32(layer + 48 + 4 * c.wordFromLayerData, c.value);
    CConsoleCapture err(PlatformConsole::Error);
    EXPECT_FALSE(LoadRooms());
    EXPECT_NE(err.Text().find(c.what), std::string::npos) << err.Text();
  }
}

TEST_F(RoomLoadTest, ARunLengthStreamNeverReadsPastTheImage) {
  DataFileRoomDesc r;
  DataFileLayerDesc tiles;
  tiles.name = "t";
  tiles.id = 2;
  tiles.type = 4;
  tiles.tileset = 0;
  tiles.width = 64;
  tiles.height = 1;
  tiles.packedCells = {0x7F};  // a literal of 127 words with none behind it
  r.layers = {tiles};
  CDataFileWriter w;
  // Written ahead of ROOM, so that ROOM is the last chunk and the cut below removes nothing the
  // rooms need.
  w.StringTable();
  DataFileWrite_ROOM(w, {r});
  image_ = w.Finish();
  // Ends the image exactly where the ROOM data ends, so no bytes follow that could pass for the
  // missing literal words.
  image_.Truncate(image_.ChunkData("ROOM") + image_.GetU32(image_.ChunkData("ROOM") - 4));
  GameData_SetWalkImage(image_.Data(), image_.Size());
  GameData_SetImage(image_.Data(), image_.Size());
  // Loading succeeds because the cells stay packed. The short stream is noticed when Tilemap_Cells
  // expands it, which is why the console capture starts after this line.
  ASSERT_TRUE(LoadRooms());
  CConsoleCapture err(PlatformConsole::Error);
  LayerElement* map = Layer_FindById(Room_Get(0), 2)->first;
  uint32_t* cells = Tilemap_Cells(map);
  ASSERT_NE(cells, nullptr);
  EXPECT_NE(err.Text().find("size mismatch"), std::string::npos);
}

TEST_F(RoomLoadTest, TheReaderFillsTheTableOrderAndIdCounter) {
  CDataFileWriter w;
  DataFileHeaderDesc h;
  h.lastInstanceId = 100500;
  h.roomOrder = {1, 0};
  DataFileWrite_GEN8(w, h);
  w.StringTable();
  DataFileRoomDesc a, b;
  a.name = "rm_first";
  b.name = "rm_second";
  DataFileWrite_ROOM(w, {a, b});
  image_ = w.Finish();
  // The hooks are replaced by empty ones for the run through the whole reader. The result is
  // checked with EXPECT, which does not leave the test on failure, so the lines that put the hooks
  // back are still reached.
  const auto savedInit = GameData_Hooks.initQXLFunctions;
  const auto savedGlobals = GameData_Hooks.createGlobals;
  GameData_Hooks.initQXLFunctions = [] {};
  GameData_Hooks.createGlobals = [](uint32_t) {};
  Wad_PreScan(image_.Data(), image_.Size());
  EXPECT_TRUE(Wad_ProcessChunks(image_.Data(), image_.Size())) << GameData_LastError();
  GameData_Hooks.initQXLFunctions = savedInit;
  GameData_Hooks.createGlobals = savedGlobals;
  EXPECT_EQ(Room_Count(), 2);
  EXPECT_STREQ(Room_GetName(1), "rm_second");
  EXPECT_EQ(RoomOrder_First(), 1);
  EXPECT_EQ(RoomOrder_Next(1), 0);
  // The header stores the last id used, 100500, so the next one handed out is one higher.
  EXPECT_EQ(Room_NextInstanceId(), 100501);
  Script_Free();
  GameData_Header = GameDataHeader{};
  GameData_Header.version = 17;
}

}  // namespace room_load_test
