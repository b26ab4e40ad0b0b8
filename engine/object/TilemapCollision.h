// Tilemaps as targets of collision queries: a shape meets a tilemap when it
// meets a cell whose tile shows something; a precise tileset image decides
// by its mask, read through the cell's mirror, flip and quarter turns.
// Invariants: every size comes from the data file and is checked before use
// (zero or disagreeing sizes answer "no hit"), so no cell or animation
// entry outside its array is ever read and no mask coordinate outside the
// tile's own cell of the image is ever asked for; the instance form puts
// the instance back, position and box, on every way out.
#pragma once

#include <cstdint>

#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"

// Cell words: the tile index after both masks, and the transform bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr int32_t TILE_TURN_SHIFT = 30;

// A tilemap element as the room area holds it.
struct TilemapView {
  int32_t tileset;
  float x, y;             // the element's position plus its layer's offsets
  int32_t width, height;  // in cells
  float frame;
  const uint32_t* cells;  // row after row: cell (i, j) at j * width + i
  int64_t cellCount;      // words readable from cells
  uint32_t mask;
};

// A tileset as the room area holds it.
struct TilesetView {
  int32_t tileWidth, tileHeight;
  int32_t framesPerTile;
  const int32_t* animation;  // tile t at frame f: entry t * framesPerTile + f (0: nothing)
  int64_t animationCount;
  int32_t sprite;  // the tileset's image
};

// What the room area answers about tilemaps. An empty entry answers as if
// there were no tilemap (or tileset) at all; the global mask defaults to
// every bit.
struct TilemapHooks {
  // The tilemap element of an id in the layer functions' target room; false
  // when missing, not a tilemap, without a layer or without cells.
  bool (*find)(int32_t elementId, TilemapView* out);
  // Position of the element of an id in the current room; false when none.
  bool (*elementPosition)(int32_t elementId, float* x, float* y);
  bool (*tileset)(int32_t index, TilesetView* out);
  uint32_t (*globalTileMask)();
};
extern TilemapHooks Tilemap_Hooks;

// With a list each appends the tilemap's handle once on a hit.
bool Tilemap_PointPlace(float x, float y, int32_t tilemap, CollisionResults* list);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                           bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionResults* list,
                           bool precise);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t tilemap, CollisionResults* list,
                           bool precise);

// The corners in the tileset image of the tile at (row, column) as the cell
// word turns it: corner i lands on corner i of the placed tile (top-left,
// top-right, bottom-right, bottom-left).
OrientedBox Tile_SourceCorners(int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight, uint32_t cell);
