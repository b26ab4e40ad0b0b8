// Tilemaps as collision targets, against a fake tilemap, tileset and
// tileset image: the cell word, cell ranges, precise tiles read through
// their transforms, the instance form and malformed sizes.
#include <cmath>

#include "engine/data/DsList.h"
#include "engine/object/TilemapCollision.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace tilemap_collision_test {

// The find and position hooks refuse every other id, so a reference to 99 further down stands for
// an element that is not a tilemap.
constexpr int32_t kElement = 7;
// Key of the tileset image in g_sprites. It must differ from 0, which the tests give to their
// objects' sprite.
constexpr int32_t kImage = 5;

// One tilemap element and its tileset.
struct FakeTilemap {
  // The two flags fail at different stages. With exists false the find hook refuses the element
  // and a query is a silent miss; with tilesetExists false the map is found but its tileset is
  // not, which raises an error.
  bool exists = true;  // in the target room, as a tilemap
  bool tilesetExists = true;
  TilemapView map{};
  std::vector<uint32_t> cells;
  TilesetView set{};
  std::vector<int32_t> animation;
  uint32_t globalMask = 0xFFFFFFFFu;
};
// The hooks are lambdas without captures, so they reach the current test's map through this
// pointer. SetUp points it at the fixture's member and TearDown clears it.
FakeTilemap* g_map = nullptr;

// Each hook copies the view and then sets its pointer from the vector at the time of the call.
// Tests may therefore resize or reassign the vectors between queries without leaving an old
// pointer in the view.
void InstallTilemapHooks() {
  Tilemap_Hooks.find = [](int32_t id, TilemapView* out) {
    if (!g_map || !g_map->exists || id != kElement) return false;
    *out = g_map->map;
    out->cells = g_map->cells.data();
    // A negative count means "report the vector's real size". A test that sets a count of its own,
    // such as 11 for 12 cells, has it passed on unchanged.
    if (out->cellCount < 0) out->cellCount = int64_t(g_map->cells.size());
    return true;
  };
  Tilemap_Hooks.elementPosition = [](int32_t id, float* x, float* y) {
    if (!g_map || id != kElement) return false;
    *x = g_map->map.x;
    *y = g_map->map.y;
    return true;
  };
  Tilemap_Hooks.tileset = [](int32_t, TilesetView* out) {
    if (!g_map->tilesetExists) return false;
    *out = g_map->set;
    out->animation = g_map->animation.data();
    if (out->animationCount < 0) out->animationCount = int64_t(g_map->animation.size());
    return true;
  };
  Tilemap_Hooks.globalTileMask = [] { return g_map->globalMask; };
}

// Rows are strings in which '#' is solid, and a sprite without a mask is solid everywhere. A read
// outside the rows fails the test instead of quietly returning false, so a wrong corner or
// transform shows up even where a miss was expected.
bool FakeMaskBit(int32_t sprite, int32_t, int32_t x, int32_t y) {
  const FakeSprite& s = g_sprites.at(sprite);
  if (s.mask.empty()) return true;
  if (y < 0 || y >= int32_t(s.mask.size()) || x < 0 || x >= int32_t(s.mask[size_t(y)].size())) {
    ADD_FAILURE() << "mask read outside the image at " << x << "," << y;
    return false;
  }
  return s.mask[size_t(y)][size_t(x)] == '#';
}

// The mask sample of a room point inside a placed tile.
bool FakeTileSample(int32_t sprite, const float placed[4], const OrientedBox& c, double px, double py) {
  // fu and fv say how far the point lies across and down the placed box, from 0 to 1. They are
  // then walked along the source edges from corner 0 to corner 1 and from corner 0 to corner 3,
  // which covers mirrors, flips and turns without separate cases. For tile 1 mirrored in the box
  // 100..116, x 112 gives fu 0.75 and image x 32 - 16 * 0.75 = 20, a solid column in PreciseImage.
  const double fu = (px - placed[0]) / (placed[2] - placed[0]);
  const double fv = (py - placed[1]) / (placed[3] - placed[1]);
  const double sx = c.x[0] + (double(c.x[1]) - c.x[0]) * fu + (double(c.x[3]) - c.x[0]) * fv;
  const double sy = c.y[0] + (double(c.y[1]) - c.y[0]) * fu + (double(c.y[3]) - c.y[0]) * fv;
  return FakeMaskBit(sprite, 0, int32_t(std::floor(sx)), int32_t(std::floor(sy)));
}

// Samples pixel centres in the overlap of the rectangle and the placed tile: a rectangle from 102
// to 104 is tested at 102.5 and 103.5. The rectangle's corners must already be in order. Where
// there is no overlap the loops do not run and the answer is false.
bool FakeTileRectangle(int32_t sprite, const float placed[4], const OrientedBox& c, const float r[4]) {
  for (double py = std::floor(std::max(r[1], placed[1])) + 0.5; py < std::min(r[3], placed[3]); py += 1.0) {
    for (double px = std::floor(std::max(r[0], placed[0])) + 0.5; px < std::min(r[2], placed[2]); px += 1.0) {
      if (FakeTileSample(sprite, placed, c, px, py)) return true;
    }
  }
  return false;
}

// Treats the instance as a solid box and ignores its own mask. It reads m_bbox as it stands during
// the call, so a query for another place gives the right answer only if the box has been moved
// there first.
bool FakeTileInstance(CInstance* in, int32_t, int32_t sprite, const float placed[4], const OrientedBox& c) {
  const float box[4] = {in->m_bbox[0], in->m_bbox[1], in->m_bbox[2], in->m_bbox[3]};
  return FakeTileRectangle(sprite, placed, c, box);
}

// Each test starts from an empty 4 x 3 map with a non-precise image. A test then fills cells and
// changes fields of map_, and the next query sees the change because the hooks read map_ afresh.
class TilemapTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    CollisionWorldTest::SetUp();
    // The hooks are global, so the copy has to be taken before InstallTilemapHooks overwrites
    // them; TearDown puts it back.
    saved_ = Tilemap_Hooks;
    g_map = &map_;
    InstallTilemapHooks();
    Collision_Hooks.maskBit = &FakeMaskBit;
    Collision_Hooks.tileMaskRectangle = &FakeTileRectangle;
    Collision_Hooks.tileMaskInstance = &FakeTileInstance;
    // Origin (100, 50), 4 x 3 cells of 16 x 16; the image holds two tiles
    // side by side (tile 1 is the second), each frame showing itself.
    map_.map = TilemapView{0, 100, 50, 4, 3, 0, nullptr, -1, 0x7FFFFFFF};
    map_.cells.assign(12, 0);
    map_.set = TilesetView{16, 16, 1, nullptr, -1, kImage};
    // With one frame per tile, entry n is what tile n shows. Entry 0 is 0, which means nothing is
    // drawn.
    map_.animation = {0, 1, 2};
    g_sprites[kImage] = Sprite(32, 16);
    g_sprites[0] = Sprite(10, 10);
  }
  void TearDown() override {
    for (int32_t list : lists_) DsList_DestroyIndex(list);
    Tilemap_Hooks = saved_;
    g_map = nullptr;
    CollisionWorldTest::TearDown();
  }
  // Cells are stored row by row: with a width of 4, cell (1, 1) is entry 5 and cell (0, 2) is
  // entry 8. The index uses the map's current width, so fill cells before changing it.
  void Fill(int32_t i, int32_t j, uint32_t cell) { map_.cells[size_t(j * map_.map.width + i)] = cell; }
  // Tile 1's left half solid, its right half empty; tile 0's columns empty.
  void PreciseImage() {
    g_sprites[kImage] = Sprite(32, 16, COLLISION_PRECISE);
    // All 16 rows are alike: image columns 16 to 23 are solid and the rest empty. Since the rows
    // do not differ, a result depends on x alone unless a quarter turn swaps the axes.
    g_sprites[kImage].mask.assign(16, std::string(16, '.') + std::string(8, '#') + std::string(8, '.'));
  }
  // Remembers the index so that TearDown destroys the list even when an assertion ends the test
  // early.
  int32_t NewList() {
    lists_.push_back(DsList_Create());
    return lists_.back();
  }
  FakeTilemap map_;
  TilemapHooks saved_{};
  std::vector<int32_t> lists_;
};

CValue Tilemap() { return CValue::Ref(REFTYPE_TILEMAP, kElement); }

// ---- the cell word ------------------------------------------------------------------------

TEST(TileSourceCornersTest, EveryMirrorFlipAndTurn) {
  // Row 1, column 2 of 8 x 4 tiles: corners (16,4) (24,4) (24,8) (16,8).
  const float bx[4] = {16, 24, 24, 16}, by[4] = {4, 4, 8, 8};
  struct Case {
    bool mirror, flip;
    uint32_t turns;
    const char* order;  // which base corner lands on corners 0..3
  } cases[] = {
      {false, false, 0, "0123"}, {true, false, 0, "1032"}, {false, true, 0, "3210"}, {true, true, 0, "2301"},
      {false, false, 1, "3012"}, {true, false, 1, "2103"}, {false, true, 1, "0321"}, {true, true, 1, "1230"},
      {false, false, 2, "2301"}, {true, false, 2, "3210"}, {false, true, 2, "1032"}, {true, true, 2, "0123"},
      {false, false, 3, "1230"}, {true, false, 3, "0321"}, {false, true, 3, "2103"}, {true, true, 3, "3012"},
  };
  // The order is mirror and flip first, then the clockwise quarter turns. Each turn moves the last
  // digit of the string to the front: a mirrored tile is "1032", one turn makes it "2103" and a
  // second "3210". Turning before mirroring would give other results for odd turns.
  for (const Case& c : cases) {
    const uint32_t cell = 5u | (c.mirror ? TILE_MIRROR : 0u) | (c.flip ? TILE_FLIP : 0u) | (c.turns << 30);
    const OrientedBox box = Tile_SourceCorners(1, 2, 8, 4, cell);
    for (int i = 0; i < 4; ++i) {
      const int from = c.order[i] - '0';
      EXPECT_EQ(box.x[i], bx[from]) << std::hex << cell << " corner " << i;
      EXPECT_EQ(box.y[i], by[from]) << std::hex << cell << " corner " << i;
    }
  }
}

TEST_F(TilemapTest, TheIndexIsBitsZeroToEighteenAfterBothMasks) {
  // A hit needs an index that is still non-zero after both masks and a tile inside the image. With
  // the map's mask 0x7FFFFFFE, cell 1 becomes 0 and counts as empty; the global mask 0xFFFFFFFE
  // does the same.
  struct Case {
    uint32_t cell;
    uint32_t mapMask;
    uint32_t globalMask;
    bool hit;
  } cases[] = {
      {1, 0x7FFFFFFF, 0xFFFFFFFF, true},       {0x80000, 0x7FFFFFFF, 0xFFFFFFFF, false},    // bit 19 is not the index
      {0x80001, 0x7FFFFFFF, 0xFFFFFFFF, true}, {0x10000001, 0x7FFFFFFF, 0xFFFFFFFF, true},  // a mirrored tile 1
      {1, 0x7FFFFFFE, 0xFFFFFFFF, false},                                                   // the map's mask
      {1, 0x7FFFFFFF, 0xFFFFFFFE, false},                                                   // the global mask
      {2, 0x7FFFFFFF, 0xFFFFFFFF, false},  // tile 2 would lie outside the two-tile image
  };
  for (const Case& c : cases) {
    Fill(0, 0, c.cell);
    map_.map.mask = c.mapMask;
    map_.globalMask = c.globalMask;
    EXPECT_EQ(Tilemap_PointPlace(105, 55, kElement, nullptr), c.hit) << std::hex << c.cell;
  }
}

TEST_F(TilemapTest, ATileWhoseAnimationEntryIsZeroIsEmpty) {
  // The table is indexed by tile * framesPerTile + frame, so tile 1 owns entries 2 and 3. Frame
  // 1.9 is cut to 1 and finds the zero in entry 3. Frame 2 must not wrap round to frame 0, which
  // would hit.
  map_.set.framesPerTile = 2;
  map_.animation = {0, 0, 1, 0, 2, 2};  // tile 1 shows 1 in frame 0, nothing in frame 1
  Fill(0, 0, 1);
  struct Case {
    float frame;
    bool hit;
  } cases[] = {{0, true}, {1, false}, {1.9f, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    map_.map.frame = c.frame;
    EXPECT_EQ(Tilemap_PointPlace(105, 55, kElement, nullptr), c.hit) << c.frame;
    EXPECT_EQ(Tilemap_CollisionRect(100, 50, 110, 60, kElement, nullptr, false), c.hit) << c.frame;
  }
}

// ---- cell ranges ----------------------------------------------------------------------------

TEST_F(TilemapTest, CellRanges) {
  // A cell number is the distance from the origin divided by 16, rounded down. The far edge is
  // included: 116 gives (116 - 100) / 16 = 1 and takes in column 1, while 115.9 stays in column 0.
  // Ranges are cut to the map only if they overlap it: y 97 is still in row 2, but a range
  // starting at 98 begins at row 3 and must miss, not be pulled back to the last row.
  struct Case {
    const char* what;
    int32_t i, j;  // the one filled cell
    float x1, y1, x2, y2;
    bool hit;
  } cases[] = {
      {"first column truncated, at least 0", 0, 0, 20, 55, 100.5f, 56, true},
      {"left of the origin", 0, 0, 20, 55, 99.5f, 56, false},
      {"last column limited", 3, 0, 160, 55, 9000, 56, true},
      {"far edge on a boundary takes the next cell", 1, 0, 100, 55, 116, 56, true},
      {"far edge short of the boundary", 1, 0, 100, 55, 115.9f, 56, false},
      {"bottom edge on a boundary", 0, 1, 101, 50, 102, 66, true},
      {"above the map", 0, 0, 101, 0, 102, 49.9f, false},
      {"last row limited", 0, 2, 101, 97, 102, 900, true},
      {"starting on the map's bottom edge", 0, 2, 101, 98, 102, 900, false},
      {"entirely past the map", 3, 2, 165, 99, 900, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a single filled cell, the answer shows whether exactly that cell is in the range.
    std::fill(map_.cells.begin(), map_.cells.end(), 0u);
    Fill(c.i, c.j, 1);
    EXPECT_EQ(Tilemap_CollisionRect(c.x1, c.y1, c.x2, c.y2, kElement, nullptr, false), c.hit);
    EXPECT_EQ(Tilemap_CollisionRect(c.x2, c.y2, c.x1, c.y1, kElement, nullptr, false), c.hit) << "corners swapped";
  }
}

TEST_F(TilemapTest, PointsLeftOfOrAboveTheOriginOrPastTheLastCellNeverHit) {
  // With all cells filled, a miss can come only from the position and never from an empty cell.
  std::fill(map_.cells.begin(), map_.cells.end(), 1u);
  // The map covers x 100 to 164 and y 50 to 98, far edges excluded. At 99.99 the cell position is
  // about -0.0006, which a plain integer cast would turn into column 0, so the sign has to be
  // checked before the cast. NAN and -1e30 cannot be converted to an integer at all and must be
  // rejected beforehand.
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{100, 50, true},  {99.99f, 55, false}, {105, 49.99f, false}, {163.9f, 97.9f, true},
               {164, 60, false}, {110, 98, false},    {NAN, 60, false},     {-1e30f, 60, false}};
  for (const Case& c : cases) EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, kElement, nullptr), c.hit) << c.x << "," << c.y;
}

// ---- shapes ----------------------------------------------------------------------------------

TEST_F(TilemapTest, NonPreciseTilesHitAsSoonAsACoveredCellHoldsATile) {
  Fill(1, 1, 1);  // placed box (116, 66) - (132, 82)
  // The misses are close ones. The circle at (113, 63) has radius 4, but the tile's nearest corner
  // (116, 66) is about 4.24 away. The line from (125, 50) to (100, 75) keeps x + y at 175, while
  // that corner has 182. The point (132, 82) is on the tile's far edge and so falls in cell (2,
  // 2), which is empty.
  struct Case {
    const char* name;
    std::vector<CValue> args;
    bool hit;
  } cases[] = {
      {"collision_rectangle", {110, 60, 116, 66, Tilemap(), false, false}, true},  // only the boundary
      {"collision_rectangle", {110, 60, 115, 65, Tilemap(), false, false}, false},
      {"collision_circle", {124, 74, 3, Tilemap(), false, false}, true},
      {"collision_circle",
       {113, 63, 4, Tilemap(), false, false},
       false},  // the square reaches the tile, the circle not
      {"collision_ellipse", {110, 60, 140, 90, Tilemap(), false, false}, true},
      {"collision_line", {100, 50, 164, 98, Tilemap(), false, false}, true},
      {"collision_line",
       {125, 50, 100, 75, Tilemap(), false, false},
       false},  // its extent covers the tile, it does not
      {"collision_line", {120, 0, 120, 500, Tilemap(), false, false}, true},
      {"collision_point", {116, 66, Tilemap(), false, false}, true},
      {"instance_position", {131.9f, 81.9f, Tilemap()}, true},
      {"position_meeting", {132, 82, Tilemap()}, false},
  };
  for (const Case& c : cases) {
    const CValue result = CallBuiltin(c.name, c.args);
    // The builtins answer in two forms: a reference to what was hit, or a number that is 1 for a
    // hit. A miss reported as -4 is a number other than 1 and so counts as no hit.
    const bool hit =
        RValue_Kind(&result.v) == VALUE_REF ? RValue_RefIndex(&result.v) == kElement : RValue_GetReal(&result.v) == 1.0;
    EXPECT_EQ(hit, c.hit) << c.name << " " << RValue_GetReal(&c.args[0].v) << "," << RValue_GetReal(&c.args[1].v);
    if (hit && RValue_Kind(&result.v) == VALUE_REF) {
      EXPECT_EQ(RValue_RefType(&result.v), REFTYPE_TILEMAP);
    }
  }
}

TEST_F(TilemapTest, APreciseMirroredTileHitsWhereTheMirroredImageHasPixels) {
  PreciseImage();
  // Cell (0, 0) shows tile 1: solid on its left half (x 100..108).
  struct Case {
    // The tile's solid image columns are 16 to 23. Unturned, x 103 reads column 19 and x 112 reads
    // column 28. Mirrored or turned by 180 degrees, they read columns 29 and 20, so the results
    // swap.
    uint32_t cell;
    float x;
    bool hit;
  } cases[] = {
      {1, 103, true},
      {1, 112, false},
      {1 | TILE_MIRROR, 103, false},
      {1 | TILE_MIRROR, 112, true},
      {1 | TILE_FLIP, 103, true},  // a vertical flip keeps the columns
      {1 | (2u << TILE_TURN_SHIFT), 112, true},
  };
  for (const Case& c : cases) {
    Fill(0, 0, c.cell);
    // The fixture's default mask would clear bit 31 and turn the two-turn cell into an unturned
    // one, which misses at 112.
    map_.map.mask = 0xFFFFFFFF;
    SCOPED_TRACE(testing::Message() << std::hex << c.cell << std::dec << " at " << c.x);
    EXPECT_EQ(Tilemap_PointPlace(c.x, 55, kElement, nullptr), c.hit);
    // The two-pixel square lies wholly on one side of the solid edge at x 108, so it must agree
    // with the point test.
    EXPECT_EQ(Tilemap_CollisionRect(c.x - 1, 54, c.x + 1, 56, kElement, nullptr, true), c.hit);
    EXPECT_TRUE(Tilemap_CollisionRect(c.x - 1, 54, c.x + 1, 56, kElement, nullptr, false)) << "not precise";
  }
}

// Filled by the line hook, which captures nothing and so needs a global to record into.
std::vector<std::vector<float>> g_maskCalls;

TEST_F(TilemapTest, PreciseLinesAreClippedToTheTileBeforeTheMaskIsAsked) {
  PreciseImage();
  Fill(1, 1, 1);  // placed box (116, 66) - (132, 82)
  // Returning true makes the query's result say whether the mask was asked at all. The recorded
  // values are the tile's placed corner followed by the line as it was passed on.
  Collision_Hooks.tileMaskLine = [](int32_t, const float placed[4], const OrientedBox&, const float line[4]) {
    g_maskCalls.push_back({placed[0], placed[1], line[0], line[1], line[2], line[3]});
    return true;
  };
  // The line is cut to the tile's x range only. From (100, 50) to (140, 70) the slope is 0.5,
  // giving y 58 at x 116 and y 66 at x 132; 66 is the tile's top edge, which still counts. Ending
  // at y 68 the slope is 0.45 and y at 132 is 64.4, above the tile, so the mask is not asked. A
  // vertical line has no slope to cut with and is passed whole.
  struct Case {
    float x1, y1, x2, y2;
    std::vector<std::vector<float>> calls;
  } cases[] = {
      {100, 50, 140, 70, {{116, 66, 116, 58, 132, 66}}},  // clipped at both edges, reaching the top
      {140, 70, 100, 50, {{116, 66, 116, 58, 132, 66}}},  // the ends are ordered first
      {100, 50, 140, 68, {}},                             // clipped, it stays above the tile
      {120, 40, 120, 90, {{116, 66, 120, 40, 120, 90}}},  // vertical: not clipped
  };
  for (const Case& c : cases) {
    g_maskCalls.clear();
    EXPECT_EQ(Tilemap_CollisionLine(c.x1, c.y1, c.x2, c.y2, kElement, nullptr, true), !c.calls.empty()) << c.x1;
    EXPECT_EQ(g_maskCalls, c.calls) << c.x1;
  }
  Collision_Hooks.tileMaskLine = nullptr;
}

TEST_F(TilemapTest, InstancePlaceLeavesThePositionAndBoxUntouched) {
  PreciseImage();
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_me");
    d.sprite = 0;
    return d;
  }()}));
  Fill(0, 0, 1);
  // The fractional position would expose a restore that goes through whole numbers.
  CInstance* me = Spawn(0, 3.5f, 4.25f);
  me->RefreshBoundingBox(true);
  const std::vector<float> box = BoxOf(me);
  // The object's box is 10 x 10 and the tile's solid half spans x 100 to 108. At 95 the box covers
  // 95..105 and hits; at 109 it covers 109..119, which meets only the tile's empty half.
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{95, 50, true}, {109, 50, false}, {60, 50, false}, {100, 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Real(CallAs(me, "place_meeting", {c.x, c.y, Tilemap()})), c.hit ? 1 : 0);
    const CValue found = CallAs(me, "instance_place", {c.x, c.y, Tilemap()});
    EXPECT_EQ(RValue_Kind(&found.v) == VALUE_REF, c.hit);
    EXPECT_EQ(me->m_x, 3.5f);
    EXPECT_EQ(me->m_y, 4.25f);
    EXPECT_EQ(BoxOf(me), box);
  }
  EXPECT_EQ(Real(CallAs(me, "place_empty", {95, 50, Tilemap()})), 0);
  // Not precise: the boxes' pixel centres decide, wherever the mask is empty.
  EXPECT_TRUE(Tilemap_InstancePlace(me, 109, 50, kElement, nullptr, false));
  // At 116 the box begins where the tile ends, so no pixel centre is shared, and the next cell is
  // empty.
  EXPECT_FALSE(Tilemap_InstancePlace(me, 116, 50, kElement, nullptr, false));
  EXPECT_EQ(BoxOf(me), box);
}

TEST_F(TilemapTest, ArrayOfATilemapAndAnObject) {
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_a");
    d.sprite = 0;
    return d;
  }()}));
  Fill(0, 0, 1);
  CInstance* a = Spawn(0, 95, 45);  // box 95..105 x 45..55: over the tile's corner
  CInstance* b = Spawn(0, 300, 300);
  CValue targets = ArrayOf({Tilemap(), 0});
  struct Case {
    // At (102, 52) the point is inside both the tile and instance a; the answer is the tilemap,
    // which stands first in the array. At (97, 47) it is inside a alone.
    float x, y;
    bool tilemap;
    int32_t id;
  } cases[] = {{102, 52, true, kElement}, {97, 47, false, a->m_id}, {305, 305, false, b->m_id}, {500, 500, false, -4}};
  for (const Case& c : cases) {
    const CValue r = CallAs(nullptr, "collision_point", {c.x, c.y, targets, false, false});
    // A miss is the plain number -4, so the checks on the reference below would not apply.
    if (c.id == -4) {
      EXPECT_EQ(Real(r), -4);
      continue;
    }
    ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REF)) << c.x;
    EXPECT_EQ(RValue_RefType(&r.v), c.tilemap ? REFTYPE_TILEMAP : REFTYPE_INSTANCE);
    EXPECT_EQ(RValue_RefIndex(&r.v), c.id);
  }
  // A list collects both, the tilemap once; ordered by distance to the
  // element's position for the tilemap and the instance's for instances.
  const int32_t list = NewList();
  // The rectangle's centre is (100, 50), which is the tilemap's own position, while a stands at
  // (95, 45), about 7.07 away. That puts the tilemap first although both are hit.
  EXPECT_EQ(Real(CallAs(nullptr, "collision_rectangle_list", {96, 46, 104, 54, targets, false, false, list, true})), 2);
  CDS_List* l = DsList_Find(list);
  ASSERT_EQ(l->Size(), 2);
  EXPECT_EQ(RValue_RefType(l->GetItem(0)), REFTYPE_TILEMAP) << "the element at (100, 50) is nearest the centre";
  EXPECT_EQ(RValue_RefIndex(l->GetItem(1)), a->m_id);
  // However many tiles a shape covers, the tilemap is listed once.
  std::fill(map_.cells.begin(), map_.cells.end(), 1u);
  const int32_t all = NewList();
  EXPECT_EQ(Real(CallAs(nullptr, "collision_rectangle_list", {0, 0, 500, 500, Tilemap(), false, false, all, false})),
            1);
  EXPECT_EQ(DsList_Find(all)->Size(), 1);
}

TEST_F(TilemapTest, PlaceHandleForTheMotionBuiltins) {
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_a");
    d.sprite = 0;
    return d;
  }()}));
  Fill(0, 0, 1);
  // This instance is also of object 0 and so matches the target array itself. The query must skip
  // it, or the empty place at (500, 0) would find it there.
  CInstance* me = Spawn(0, 0, 0);
  CInstance* other = Spawn(0, 300, 300);
  const CValue targets = ArrayOf({Tilemap(), 0});
  struct Case {
    float x, y;
    uint32_t type;
    int32_t index;
  } cases[] = {{95, 45, REFTYPE_TILEMAP, kElement}, {295, 295, REFTYPE_INSTANCE, other->m_id}, {500, 0, 0, -4}};
  for (const Case& c : cases) {
    CValue result;
    // The return value says whether anything was hit, and the result is written in both cases: a
    // reference for a hit, -4 for a miss.
    EXPECT_EQ(Command_InstancePlaceHandle(me, c.x, c.y, &targets.v, &result.v), c.index != -4) << c.x;
    if (c.index == -4) {
      EXPECT_EQ(Real(result), -4);
    } else {
      EXPECT_EQ(RValue_RefType(&result.v), c.type);
      EXPECT_EQ(RValue_RefIndex(&result.v), c.index);
    }
    EXPECT_EQ(me->m_x, 0.0f);
  }
}

// ---- failures and malformed data ------------------------------------------------------------

TEST_F(TilemapTest, MissingTilesetRaisesOtherElementsAreSilent) {
  Fill(0, 0, 1);
  map_.tilesetExists = false;
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_me");
    d.sprite = 0;
    return d;
  }()}));
  CInstance* me = Spawn(0, 100, 50);
  const std::vector<float> box = BoxOf(me);
  // The ellipse query is expected to report the rectangle query's name in its message.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] { Tilemap_PointPlace(105, 55, kElement, nullptr); },
       "Tilemap_PointPlace() - could not find tileset for this map"},
      {[] { Tilemap_CollisionRect(0, 0, 200, 200, kElement, nullptr, false); },
       "Tilemap_CollisionRect() - could not find tileset for this map"},
      {[] { Tilemap_CollisionEllipse(0, 0, 200, 200, kElement, nullptr, false); },
       "Tilemap_CollisionRect() - could not find tileset for this map"},
      {[] { Tilemap_CollisionLine(0, 0, 200, 200, kElement, nullptr, false); },
       "Tilemap_CollisionLine() - could not find tileset for this map"},
      {[me] { Tilemap_InstancePlace(me, 100, 50, kElement, nullptr, true); },
       "Tilemap_InstancePlace() - could not find tileset for this map"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);
  // The instance query raised an error, yet the position and box must be as they were before it.
  EXPECT_EQ(me->m_x, 100.0f);
  EXPECT_EQ(BoxOf(me), box);
  // Not a tilemap, or in another room: no hit and no message.
  map_.exists = false;
  // The tileset is still missing here, so the silence shows that the map is looked up first and a
  // failed lookup ends the query before the tileset is needed.
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.call), "(no error)");
  EXPECT_EQ(Real(CallAs(nullptr, "collision_point", {105, 55, CValue::Ref(REFTYPE_TILEMAP, 99), false, false})), -4);
}

TEST_F(TilemapTest, SizesThatAreZeroOrDisagreeAnswerNoHit) {
  // Each entry breaks one value of a map that otherwise hits. A height of 1000 asks for 4000 cells
  // where 12 are stored; animation entry 9, with two tiles to a row, would start in row 4 of an
  // image one row high; a table cut to one entry has nothing for tile 1.
  struct Case {
    const char* what;
    std::function<void(FakeTilemap&)> spoil;
  } cases[] = {
      {"width 0", [](FakeTilemap& m) { m.map.width = 0; }},
      {"height 0", [](FakeTilemap& m) { m.map.height = 0; }},
      {"negative width", [](FakeTilemap& m) { m.map.width = -4; }},
      {"more cells than stored", [](FakeTilemap& m) { m.map.height = 1000; }},
      {"cell count short", [](FakeTilemap& m) { m.map.cellCount = 11; }},
      {"tile width 0", [](FakeTilemap& m) { m.set.tileWidth = 0; }},
      {"tile height 0", [](FakeTilemap& m) { m.set.tileHeight = 0; }},
      {"tile wider than the image", [](FakeTilemap& m) { m.set.tileWidth = 40; }},
      {"tile taller than the image", [](FakeTilemap& m) { m.set.tileHeight = 17; }},
      {"no animation frames", [](FakeTilemap& m) { m.set.framesPerTile = 0; }},
      {"animation table short", [](FakeTilemap& m) { m.animation.resize(1); }},
      {"animation names a tile below the image", [](FakeTilemap& m) { m.animation[1] = 9; }},
      {"no image frames", [](FakeTilemap&) { g_sprites[kImage].data.frameCount = 0; }},
      {"no image", [](FakeTilemap&) { g_sprites.erase(kImage); }},
      {"origin not finite", [](FakeTilemap& m) { m.map.x = INFINITY; }},
  };
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_me");
    d.sprite = 0;
    return d;
  }()}));
  CInstance* me = Spawn(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Map, cells and image are rebuilt for each case because the previous one left them broken.
    // PreciseImage also puts back an image that was erased or had its frame count set to 0.
    map_ = FakeTilemap{};
    map_.map = TilemapView{0, 100, 50, 4, 3, 0, nullptr, -1, 0x7FFFFFFF};
    map_.cells.assign(12, 1);
    map_.set = TilesetView{16, 16, 1, nullptr, -1, kImage};
    map_.animation = {0, 1, 2};
    PreciseImage();
    ASSERT_TRUE(Tilemap_CollisionRect(0, 0, 1000, 1000, kElement, nullptr, false)) << "the unspoilt map hits";
    c.spoil(map_);
    // The point (101, 51) falls on solid column 17 of the image, so a miss comes from the broken
    // value and not from an empty pixel.
    EXPECT_FALSE(Tilemap_PointPlace(101, 51, kElement, nullptr));
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 1000, 1000, kElement, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionEllipse(0, 0, 1000, 1000, kElement, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionLine(0, 0, 1000, 1000, kElement, nullptr, false));
    EXPECT_FALSE(Tilemap_InstancePlace(me, 101, 51, kElement, nullptr, false));
  }
}

}  // namespace tilemap_collision_test
