// The tilemap and tile word built-ins: the word's bits and masks, cell
// reads and writes with validation, pixel mapping, resizing, creation and
// lookup, and the stored (packed) cells of a room asset.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/room/LayerBuiltins.h"
#include "tests/room/tilemap_fixture.h"

namespace tilemap_builtins_test {

using TilemapBuiltinTest = TilemapTest;

// Builds a reference value, the kind that layer_tilemap_create answers with. The built-ins also
// accept a bare number as the id, as the calls with first and sprite in CreateFindAndDestroy show.
CValue Ref(int32_t id) {
  CValue v;
  RValue_InitRef(&v.v, 0x100000C, id);
  return v;
}

// Each row calls one built-in and compares its answer as a double, so an expected word must be
// written with the sign the built-in gives it.
TEST_F(TilemapBuiltinTest, TileWordBuiltins) {
  struct Case {
    const char* name;
    std::vector<CValue> args;
    double result;
  };
  // The bits are joined as integers before the conversion, since script arguments are reals. The
  // value is 268435461: tile 5 with the mirror bit 0x10000000 set.
  const double mirror5 = double(0x10000000 | 5);
  // The index is the low 19 bits (0x7FFFF); mirror, flip and rotate are 0x10000000, 0x20000000 and
  // 0x40000000. Index 524288 is 0x80000, one past that mask, and tile_set_index still stores it. A
  // switch argument counts as on above 0.5, so 0.5 and NaN both clear the bit. A word with just
  // the three switch bits, 0x70000000, still counts as empty because its index is 0.
  const Case cases[] = {
      {"tile_set_index", {mirror5, 7}, double(0x10000000 | 7)},
      {"tile_set_index", {mirror5, 524288}, double(0x10000000 | 0x80000)},  // not reduced to 19 bits
      {"tile_set_flip", {5, 0.5}, 5},
      {"tile_set_flip", {5, 0.6}, double(0x20000000 | 5)},
      {"tile_set_flip", {double(0x20000005), std::numeric_limits<double>::quiet_NaN()}, 5},
      {"tile_set_mirror", {5, 1}, mirror5},
      {"tile_set_rotate", {5, 1}, double(0x40000000 | 5)},
      // Words are read as signed 32-bit integers and answered the same way.
      {"tile_set_empty", {double(int32_t(0xF0000009u))}, double(int32_t(0xF0000000u))},
      {"tile_set_mirror", {double(int32_t(0x90000001u)), 0}, double(int32_t(0x80000001u))},
      {"tile_get_empty", {double(0x70000000)}, 1},
      {"tile_get_empty", {3}, 0},
      {"tile_get_index", {double(0x7FFFFFFF)}, double(0x7FFFF)},
      {"tile_get_mirror", {double(0x10000000)}, 1},
      {"tile_get_flip", {double(0x10000000)}, 0},
      {"tile_get_rotate", {double(0x40000000)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TilemapCall r = CallTilemap(c.name, c.args);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(RealOf(r.result), c.result);
  }
  // The getters name themselves with the tilemap prefix in count errors.
  EXPECT_EQ(CallTilemap("tile_get_index", {}).error, "tilemap_tile_get_index() - wrong number of arguments");
  EXPECT_EQ(CallTilemap("tile_get_empty", {1, 2}).error, "tilemap_tile_get_empty() - wrong number of arguments");
  // The setter reports under its own name, so the prefix belongs to the getters alone.
  EXPECT_EQ(CallTilemap("tile_set_index", {1}).error, "tile_set_index() - wrong number of arguments");
}

// The index check depends on the tilemap's mask, the global mask and the tileset, so the steps
// below change one of them at a time and put it back before the next. Their order matters.
TEST_F(TilemapBuiltinTest, CellsKeepTheWordAndValidateItsMaskedIndex) {
  ASSERT_TRUE(LoadTilesets({Tileset(4)}));
  // Cells are stored row by row, so in this 3 x 2 map cell (x, y) is cells[y * 3 + x].
  LayerElement* map = Tilemap(0, 3, 2);
  const int32_t id = map->id;

  // Index 4 equals the tile count: refused with a notice, the result false.
  TilemapCall r = CallTilemap("tilemap_set", {Ref(id), 4, 0, 0});
  // The refusal answers a real boolean; the kind is tested because RealOf would read a plain 0 the
  // same way.
  EXPECT_EQ(RValue_Kind(&r.result.v), VALUE_BOOL);
  EXPECT_EQ(RealOf(r.result), 0.0);
  EXPECT_NE(capture_.Text().find("tilemap_set() - tile index outside tile set size\n"), std::string::npos);
  // Masked out by the tilemap's mask, the same word is accepted and stored whole.
  CallTilemap("tilemap_set_mask", {Ref(id), double(0x7FFFFFFB)});
  // The mask 0x7FFFFFFB lacks bit 2, so 0x10000004 masks to 0x10000000, whose index 0 is below the
  // tile count of 4. The mask is applied for the check and not to what is stored: cell (2, 1), at
  // 1 * 3 + 2 = 5, receives the mirror bit and the 4.
  r = CallTilemap("tilemap_set", {Ref(id), double(0x10000004), 2, 1});
  EXPECT_EQ(RealOf(r.result), 1.0);
  EXPECT_EQ(map->tilemap.cells[5], 0x10000004u);
  // tilemap_get answers unsigned, the setters signed.
  map->tilemap.cells[0] = 0x80000001u;
  // The top bit is set, so a signed reading would give -2147483647 instead.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get", {Ref(id), 0, 0}).result), 2147483649.0);
  // Outside the map: the preset, no message.
  capture_.Clear();
  // Column 3 is one past the width of 3, and row -1 is before the first. The getter's preset is
  // -1, the setter's 0.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get", {Ref(id), 3, 0}).result), -1.0);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set", {Ref(id), 1, 0, -1}).result), 0.0);
  EXPECT_EQ(capture_.Text(), "");

  // A global mask of 0 accepts every word.
  CallTilemap("tilemap_set_mask", {Ref(id), double(0x7FFFFFFF)});
  // The tilemap's own mask was set back to full first, so the global mask alone lets 99999
  // through: masked with 0 its index is 0, below 4.
  CallTilemap("tilemap_set_global_mask", {0});
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_global_mask", {}).result), 0.0);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set", {Ref(id), 99999, 1, 1}).result), 1.0);
  EXPECT_EQ(map->tilemap.cells[4], 99999u);

  // Without a tileset nothing is validated.
  map->tilemap.tileset = 7;
  // Slot 7 holds no tileset. The global mask must be full again here, or 500 would pass because of
  // the mask and the missing tileset would prove nothing.
  Tile_SetGlobalMask(0x7FFFFFFF);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set", {Ref(id), 500, 1, 0}).result), 1.0);
  // Writing by pixel cannot skip the tileset as tilemap_set does: the tile size that turns a pixel
  // into a cell comes from it.
  EXPECT_EQ(CallTilemap("tilemap_set_at_pixel", {Ref(id), 1, 0, 0}).error,
            "tilemap_set_at_pixel() - could not find tileset for this map\n");

  EXPECT_EQ(CallTilemap("tilemap_set", {Ref(id), 1, 0}).error, "tilemap_set() - wrong number of arguments\n");
  // Still the full mask set on this tilemap above; the global mask is kept apart from it.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_mask", {Ref(id)}).result), 2147483647.0);
}

TEST_F(TilemapBuiltinTest, NotFoundAndEmptyTilemapsAnswerAsTheirBuiltinsSay) {
  ASSERT_TRUE(LoadTilesets({Tileset(4)}));
  // The fixture allocates no cells for a size of 0 x 0, so this is a tilemap that is found but has
  // nothing to read.
  LayerElement* empty = Tilemap(0, 0, 0);
  const int32_t sprite = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);

  // On an empty map the setter prints a notice and answers 0, while the getter and tilemap_clear
  // raise an error.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set", {Ref(empty->id), 1, 0, 0}).result), 0.0);
  EXPECT_NE(capture_.Text().find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"), std::string::npos);
  EXPECT_EQ(CallTilemap("tilemap_get", {Ref(empty->id), 0, 0}).error, "tilemap_get() - tilemap element corrupted");
  EXPECT_EQ(CallTilemap("tilemap_clear", {Ref(empty->id), 1}).error, "tilemap_clear() - tilemap element corrupted");

  capture_.Clear();
  // An id of another element kind and an id that names nothing are treated alike: the answer is -1
  // and the notice is the same.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get", {sprite, 0, 0}).result), -1.0);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_frame", {999}).result), -1.0);
  EXPECT_EQ(capture_.Text(),
            "tilemap_get() - couldn't find specified tilemap\n"
            "tilemap_get_frame() - couldn't find specified tilemap\n");
  capture_.Clear();
  // The width and position built-ins also answer -1 for a tilemap that is not found, but print
  // nothing.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_width", {sprite}).result), -1.0);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_x", {999, 5}).result), -1.0);
  EXPECT_EQ(capture_.Text(), "");

  // Width 4 on the 0 x 0 map gives a 4 x 1 map of empty cells.
  CallTilemap("tilemap_set_width", {Ref(empty->id), 4});
  EXPECT_EQ(empty->tilemap.width, 4);
  EXPECT_EQ(empty->tilemap.height, 1);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get", {Ref(empty->id), 3, 0}).result), 0.0);
}

TEST_F(TilemapBuiltinTest, PixelsMapToCellsInSinglePrecision) {
  // With 16 x 8 tiles, a 3 x 2 map at (10, 20) covers x from 10 up to 58 and y from 20 up to 36,
  // both ends exclusive. Unequal tile sides make a mix-up of width and height show.
  ASSERT_TRUE(LoadTilesets({Tileset(4, 16, 8)}));
  LayerElement* map = Tilemap(0, 3, 2, 10.0f, 20.0f);
  const int32_t id = map->id;
  // Each cell holds its position in the array plus one, so the word read back tells which cell was
  // hit.
  for (int32_t k = 0; k < 6; ++k) map->tilemap.cells[k] = uint32_t(k + 1);
  struct Case {
    float x, y;
    double cellX, cellY, word;
  };
  // For (26, 28): (26 - 10) / 16 = 1 and (28 - 20) / 8 = 1, so cell (1, 1), array position 4, word
  // 5. A miss on either axis gives -1 from all three built-ins, even from the one asking for the
  // axis that is inside.
  const Case cases[] = {
      {10.0f, 20.0f, 0, 0, 1},     // the origin is cell (0, 0)
      {25.99f, 27.99f, 0, 0, 1},   // last pixel of the first cell
      {26.0f, 28.0f, 1, 1, 5},     //
      {57.99f, 35.99f, 2, 1, 6},   // the last cell
      {58.0f, 20.0f, -1, -1, -1},  // origin + extent is outside
      {10.0f, 36.0f, -1, -1, -1},
      {9.99f, 20.0f, -1, -1, -1},
      {30.0f, 100.0f, -1, -1, -1},  // x inside, y outside: both tested
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(RealOf(CallTilemap("tilemap_get_cell_x_at_pixel", {Ref(id), c.x, c.y}).result), c.cellX);
    EXPECT_EQ(RealOf(CallTilemap("tilemap_get_cell_y_at_pixel", {Ref(id), c.x, c.y}).result), c.cellY);
    EXPECT_EQ(RealOf(CallTilemap("tilemap_get_at_pixel", {Ref(id), c.x, c.y}).result), c.word);
  }
  // Moving the layer moves the cells under a room position.
  CallTilemap("layer_x", {"tiles", 16});
  // The layer offset adds to the element's x: the map now starts at 10 + 16 = 26, so pixel 26, in
  // column 1 before, is in column 0.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_cell_x_at_pixel", {Ref(id), 26.0f, 20.0f}).result), 0.0);
  // (42 - 26) / 16 = 1 and (28 - 20) / 8 = 1, which is cells[4].
  EXPECT_TRUE(RealOf(CallTilemap("tilemap_set_at_pixel", {Ref(id), 3, 42.0f, 28.0f}).result) > 0.5);
  EXPECT_EQ(map->tilemap.cells[4], 3u);
  // Tile 4 equals the tile count and is refused. The notice says "count" where tilemap_set says
  // "size", so the two texts are not interchangeable.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set_at_pixel", {Ref(id), 4, 42.0f, 28.0f}).result), 0.0);
  EXPECT_NE(capture_.Text().find("tilemap_set_at_pixel() - tile index outside tile set count\n"), std::string::npos);

  // Tile sizes of 0 make an empty extent: nothing is inside, nothing divides by zero.
  Background_Get(0)->tileWidth = 0;
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_cell_x_at_pixel", {Ref(id), 26.0f, 20.0f}).result), -1.0);
  // A tile width of 0 is still an answer, since the tileset exists; the error below needs a slot
  // without one.
  EXPECT_EQ(CallTilemap("tilemap_get_tile_width", {Ref(id)}).error, "");
  map->tilemap.tileset = 3;
  EXPECT_EQ(CallTilemap("tilemap_get_tile_width", {Ref(id)}).error,
            "tilemap_get_tile_width() - could not find tileset for this map");
}

TEST_F(TilemapBuiltinTest, ResizingKeepsTheTopLeftBlockAndRefusesHugeSizes) {
  ASSERT_TRUE(LoadTilesets({Tileset(8)}));
  LayerElement* map = Tilemap(0, 3, 2);
  // The rows are 1 2 3 and 4 5 6, so a resize that copied the array straight through, ignoring
  // rows, would show in the comparisons below.
  for (int32_t k = 0; k < 6; ++k) map->tilemap.cells[k] = uint32_t(k + 1);
  const int32_t id = map->id;
  CallTilemap("tilemap_set_width", {Ref(id), 2});
  // Narrowing drops the last column, 3 and 6. Widening again does not bring them back: the new
  // column is filled with empty cells.
  EXPECT_EQ(std::vector<uint32_t>(map->tilemap.cells, map->tilemap.cells + 4), (std::vector<uint32_t>{1, 2, 4, 5}));
  CallTilemap("tilemap_set_width", {Ref(id), 3});
  EXPECT_EQ(std::vector<uint32_t>(map->tilemap.cells, map->tilemap.cells + 6),
            (std::vector<uint32_t>{1, 2, 0, 4, 5, 0}));
  // The address is compared, not the contents, because a needless reallocation would leave equal
  // cells.
  const uint32_t* before = map->tilemap.cells;
  CallTilemap("tilemap_set_width", {Ref(id), 3});  // the current width: nothing happens
  EXPECT_EQ(map->tilemap.cells, before);
  // A width of 0 is raised to 1, so resizing cannot leave the map without cells.
  CallTilemap("tilemap_set_width", {Ref(id), 0});
  EXPECT_EQ(map->tilemap.width, 1);
  EXPECT_EQ(map->tilemap.height, 2);

  // 4 x 2^29 cells is 2^31: refused before anything is allocated.
  CallTilemap("tilemap_set_width", {Ref(id), 4});
  TilemapCall r = CallTilemap("tilemap_set_height", {Ref(id), 0x20000000});
  EXPECT_NE(r.error.find("tilemap_set_height() - tilemap size"), std::string::npos) << r.error;
  // Both dimensions must stay as they were after the refusal, or they would no longer match the
  // cells still allocated.
  EXPECT_EQ(map->tilemap.height, 2);
  EXPECT_EQ(map->tilemap.width, 4);
  // 65536 x 32768 is 2^16 x 2^15 = 2^31, one more than a signed 32-bit count can hold. A negative
  // side, as in the next call, is refused with the same message.
  r = CallTilemap("layer_tilemap_create", {"tiles", 0, 0, 0, 65536, 32768});
  EXPECT_NE(r.error.find("layer_tilemap_create() - tilemap size"), std::string::npos) << r.error;
  r = CallTilemap("layer_tilemap_create", {"tiles", 0, 0, 0, -1, 4});
  EXPECT_NE(r.error.find("layer_tilemap_create() - tilemap size"), std::string::npos) << r.error;
  // The one element is the map made at the top: a refused creation adds nothing to the layer.
  EXPECT_EQ(layer_->count, 1);
}

TEST_F(TilemapBuiltinTest, CreateFindAndDestroy) {
  ASSERT_TRUE(LoadTilesets({Tileset(8)}));
  // The layer is named "tiles", so finding it as "TILES" shows that the lookup ignores case. The
  // position 4.5 must keep its fraction.
  TilemapCall made = CallTilemap("layer_tilemap_create", {"TILES", 4.5, 6, 0, 3, 2});
  ASSERT_EQ(made.error, "");
  ASSERT_EQ(RValue_Kind(&made.result.v), VALUE_REF);
  const int32_t first = RValue_RefIndex(&made.result.v);
  LayerElement* e = Room_FindElement(room_, first, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->tilemap.x, 4.5f);
  EXPECT_EQ(e->tilemap.mask, 0x7FFFFFFFu);
  EXPECT_TRUE(e->setUp);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get_mask", {made.result}).result), 2147483647.0);
  const int32_t second = RefIndexOf(CallTilemap("layer_tilemap_create", {"tiles", 0, 0, 0, 1, 1}).result);
  // A sprite on the same layer, so that the lookups below have an element they must pass over.
  const int32_t sprite = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);

  // The tilemap nearest the end of the list.
  int32_t nearestEnd = -1;
  // Walks back from the last element rather than assuming where a new element is inserted, so the
  // test holds whichever end that is.
  for (LayerElement* k = layer_->last; k && nearestEnd < 0; k = k->previous)
    if (k->kind == ELEMENT_TILEMAP) nearestEnd = k->id;
  // Guards the comparison below: without a tilemap found, nearestEnd would be -1, which is also
  // the answer for a failed lookup.
  ASSERT_TRUE(nearestEnd == first || nearestEnd == second);
  TilemapCall id = CallTilemap("layer_tilemap_get_id", {"tiles"});
  EXPECT_EQ(RefIndexOf(id.result), nearestEnd);
  EXPECT_EQ(RealOf(CallTilemap("layer_tilemap_exists", {"tiles", first}).result), 1.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_tilemap_exists", {"tiles", sprite}).result), 0.0);
  capture_.Clear();
  EXPECT_EQ(RefIndexOf(CallTilemap("layer_tilemap_get_id", {"nowhere"}).result), -1);
  EXPECT_EQ(capture_.Text(), "layer_tilemap_get_id() - specified tilemap not found\n");
  EXPECT_EQ(CallTilemap("layer_tilemap_create", {"nowhere", 0, 0, 0, 1, 1}).error,
            "layer_tilemap_create() - could not find specified layer in current room\n");

  // Destroy removes whatever element the id names.
  CallTilemap("layer_tilemap_destroy", {sprite});
  EXPECT_EQ(Room_FindElement(room_, sprite, nullptr), nullptr);
  CallTilemap("layer_tilemap_destroy", {first});
  EXPECT_EQ(Room_FindElement(room_, first, nullptr), nullptr);
}

// A stored map starts with packed data and a size but no cells; the first access expands them, and
// later writes go to the expanded copy.
TEST_F(TilemapBuiltinTest, StoredCellsAreExpandedAndTheDataImageStaysUnchanged) {
  ASSERT_TRUE(LoadTilesets({Tileset(8)}));
  // Run-length cells: a run of four 3s, then two literal words 5 and 6.
  const uint8_t packedBytes[] = {0x83, 3, 0, 0, 0, 0x02, 5, 0, 0, 0, 6, 0, 0, 0};
  std::vector<uint8_t> packed(packedBytes, packedBytes + sizeof packedBytes);
  // Made as 0 x 0 so that the fixture allocates no cells; the size and packed data are then set by
  // hand.
  LayerElement* map = Tilemap(0, 0, 0);
  map->tilemap.width = 3;
  map->tilemap.height = 2;
  map->tilemap.packed = packed.data();
  map->tilemap.packedSize = uint32_t(packed.size());
  const std::vector<uint8_t> before = packed;
  // Expanded, the rows are 3 3 3 and 3 5 6, so cell (2, 1) is the last word, 6.
  EXPECT_EQ(RealOf(CallTilemap("tilemap_get", {Ref(map->id), 2, 1}).result), 6.0);
  EXPECT_EQ(RealOf(CallTilemap("tilemap_set", {Ref(map->id), 1, 0, 0}).result), 1.0);
  EXPECT_EQ(map->tilemap.cells[0], 1u);
  // Cell (0, 1) keeps its unpacked 3, so the write did not disturb the rest of the map.
  EXPECT_EQ(map->tilemap.cells[3], 3u);
  EXPECT_EQ(packed, before);
}

// Log shared with the hook lambdas, which capture nothing and so can reach it just at namespace
// scope. It is cleared before each group of draws.
std::vector<std::string> g_drawn;

TEST_F(TilemapBuiltinTest, DrawTileAndDrawTilemapReachTheRenderer) {
  ASSERT_TRUE(LoadTilesets({Tileset(4)}));
  g_drawn.clear();
  RoomService_Hooks.drawTile = [](int32_t tileset, uint32_t word, float frame, float x, float y, float depth) {
    // The floats are cut to int because std::to_string would print them with six decimals.
    g_drawn.push_back("tile " + std::to_string(tileset) + " " + std::to_string(word) + " " +
                      std::to_string(int(frame)) + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                      " depth " + std::to_string(int(depth)));
    return true;
  };
  RoomService_Hooks.drawTilemap = [](LayerElement* e, float x, float y, float depth) {
    g_drawn.push_back("map " + std::to_string(e->id) + " at " + std::to_string(int(x)) + "," +
                      std::to_string(int(y)) + " depth " + std::to_string(int(depth)));
  };
  RoomService_Hooks.drawDepth = [] { return 20000.0f; };  // clamped

  // The answer is -1 although the tile is drawn, so it is no sign of failure. The renderer gets
  // the whole word, 268435459 = 0x10000003, with its mirror bit.
  EXPECT_EQ(RealOf(CallTilemap("draw_tile", {0, double(0x10000003), 1, 5, 6}).result), -1.0);
  capture_.Clear();
  CallTilemap("draw_tile", {0, 4, 0, 0, 0});  // the index equals the tile count
  CallTilemap("draw_tile", {9, 1, 0, 0, 0});
  EXPECT_EQ(capture_.Text(),
            "draw_tile() - tile index outside tile set count\n"
            "draw_tile() - couldn't find specified tilemap\n");
  // A forced depth replaces the one from the hook. It must be switched off again, as the tilemap
  // draw below expects the clamped 16000.
  Layer_ForceDrawDepth(true, -30);
  CallTilemap("draw_tile", {0, 1, 0, 0, 0});
  Layer_ForceDrawDepth(false, 0);
  // Two entries for four calls: the refused ones print a notice and never reach the renderer.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"tile 0 268435459 1 at 5,6 depth 16000", "tile 0 1 0 at 0,0 depth -30"}));

  g_drawn.clear();
  LayerElement* map = Tilemap(0, 2, 2);
  LayerElement* empty = Tilemap(0, 0, 0);
  // The map is drawn at the position given in the call, not at the element's own (0, 0).
  CallTilemap("draw_tilemap", {Ref(map->id), 7, 8});
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"map " + std::to_string(map->id) + " at 7,8 depth 16000"}));
  EXPECT_EQ(CallTilemap("draw_tilemap", {Ref(empty->id), 0, 0}).error, "draw_tilemap() - tilemap element corrupted");
  capture_.Clear();
  CallTilemap("draw_tilemap", {999, 0, 0});
  EXPECT_EQ(capture_.Text(), "draw_tilemap() - couldn't find specified tilemap\n");
  EXPECT_EQ(CallTilemap("draw_tile", {0, 1}).error, "draw_tile() - wrong number of arguments");
}

}  // namespace tilemap_builtins_test
