// Tilemap element built-ins (layer_tilemap_*, tilemap_*) and the tile word
// built-ins (tile_*).
// Invariants: every check comes before the single write, so a refused call
// leaves the tilemap as it was; a cell is stored exactly as given (masks only
// filter what is read); no cell array is ever smaller than width x height,
// because creation and resizing refuse sizes Tilemap_SizeAllowed refuses.
#include <algorithm>
#include <cmath>

#include "engine/platform/Console.h"
#include "engine/room/Background.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Instance.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// Tag of the references that SetTilemapRef builds for layer_tilemap_create and
// layer_tilemap_get_id.
constexpr uint32_t REFTYPE_TILEMAP = 0x100000C;
// The low 19 bits of a tile word, so an index runs from 0 to 524287. An index of 0 counts as the
// empty tile, as F_TileGetEmpty shows.
constexpr uint32_t kTileIndexBits = 0x7FFFF;
// The three flags sit in bits 28, 29 and 30, clear of the index bits, so index and flags can be
// changed independently. The word 0x10000005 is tile 5 with the mirror flag.
constexpr uint32_t kTileMirrorBit = 0x10000000;
constexpr uint32_t kTileFlipBit = 0x20000000;
constexpr uint32_t kTileRotateBit = 0x40000000;

void TilemapNotice(const char* text) { Platform_ConsoleWrite(PlatformConsole::Output, text); }

// Releases what the result holds before rebuilding it, so it can be called twice on one result:
// first with -1 as the "none" answer, later with the real id.
void SetTilemapRef(RValue* result, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_TILEMAP, index);
}

// The tilemap an element id names in the target room; with needLayer, one
// without an owning layer counts as missing.
LayerElement* FindTilemap(const RValue* args, bool needLayer) {
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return nullptr;
  // Only argument 0 is read here, so every built-in that uses this helper must take the tilemap id
  // first.
  LayerElement* e = Room_FindElement(room, ZqrGI32(args, 0), nullptr);
  if (!e || e->kind != ELEMENT_TILEMAP) return nullptr;
  // Callers that go on to read e->layer pass needLayer as true; TilemapPixelCell adds the layer's
  // offset and would otherwise follow a null pointer.
  if (needLayer && !e->layer) return nullptr;
  return e;
}

// Whether a word's effective index is a tile of the tilemap's tileset; a
// missing tileset accepts every word.
bool WordFitsTileset(const TilemapElementData& t, uint32_t word) {
  const CBackground* tileset = Background_Get(t.tileset);
  if (!tileset) return true;
  // The word is cut by the tilemap's mask, the global mask and the index bits before the
  // comparison, so flags never make a tile too large. With both masks full, 0x10000005 has index
  // 5: it fits a tileset of 6 tiles but not one of 5.
  const uint32_t index = word & t.mask & Tile_GlobalMask() & kTileIndexBits;
  return int64_t(index) < int64_t(tileset->tileCount);
}

// ---- creation and lookup ----------------------------------------------------------------------

void F_LayerTilemapCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Set before the first check, so every early return answers with a tilemap reference of -1 and
  // not with a plain number.
  SetTilemapRef(result, -1);
  if (!LayerBuiltin_CheckCount(argc, 6, "layer_tilemap_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    Error_Raise("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  const int32_t width = ZqrGI32(args, 4), height = ZqrGI32(args, 5);
  // The size is tested before the element and its cells are allocated, so a refused size leaves
  // nothing to release.
  if (!Tilemap_SizeAllowed(width, height)) {
    Error_Raise("layer_tilemap_create() - tilemap size %d x %d is out of range\n", width, height);
    return;
  }
  LayerElement* e = LayerElement_New(ELEMENT_TILEMAP);
  TilemapElementData& t = e->tilemap;
  t.tileset = ZqrGI32(args, 3);
  t.x = ZqrGF(args, 1);
  t.y = ZqrGF(args, 2);
  t.width = width;
  t.height = height;
  // The trailing parentheses zero the cells, so a new tilemap starts with empty tiles. The product
  // is taken in 64 bits so that the test itself cannot overflow, and a size such as 0 x 5 gets no
  // new array.
  if (int64_t(width) * height > 0) t.cells = new uint32_t[size_t(width) * size_t(height)]();
  // The element joins the layer only after its size and cells agree, so nothing that walks the
  // layer meets a half-built tilemap.
  SetTilemapRef(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerTilemapDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  LayerElementBuiltin_Destroy(result, argc, args, "layer_tilemap_destroy");
}

void F_LayerTilemapExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_tilemap_exists")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  // A missing layer prints a notice; an id that is no tilemap of an existing layer just leaves 0
  // without one.
  if (!layer) {
    TilemapNotice("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  if (LayerElement_KindOfId(layer, ZqrGI32(args, 1)) == ELEMENT_TILEMAP) RValue_SetReal(result, 1.0);
}

void F_LayerTilemapGetId(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SetTilemapRef(result, -1);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tilemap_get_id")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    TilemapNotice("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  // Walks from the end of the layer's list towards its start, so with several tilemaps on one
  // layer the one nearest the end is returned. If the layer has none, the result stays a reference
  // of -1.
  for (LayerElement* e = layer->last; e; e = e->previous) {
    if (e->kind != ELEMENT_TILEMAP) continue;
    Tilemap_Cells(e);
    SetTilemapRef(result, e->id);
    return;
  }
}

// ---- fields -------------------------------------------------------------------------------------

template <typename Apply>
void TilemapSetter(RValue* result, int32_t argc, Args args, const char* name, Apply apply) {
  // As with the text setters, -1 stays the answer after a successful write too.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  if (LayerElement* e = FindTilemap(args, false)) apply(e->tilemap);
}

void F_TilemapTileset(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapSetter(r, argc, a, "tilemap_tileset", [a](TilemapElementData& t) { t.tileset = ZqrGI32(a, 1); });
}
void F_TilemapX(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapSetter(r, argc, a, "tilemap_x", [a](TilemapElementData& t) { t.x = ZqrGF(a, 1); });
}
void F_TilemapY(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapSetter(r, argc, a, "tilemap_y", [a](TilemapElementData& t) { t.y = ZqrGF(a, 1); });
}

// A missing tilemap leaves -1 without any message. Since -1 is also a possible position,
// tilemap_get_x and tilemap_get_y give the same answer for a tilemap at -1 and for an unknown id.
template <typename Read>
void TilemapGetter(RValue* result, int32_t argc, Args args, const char* name, Read read) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  if (LayerElement* e = FindTilemap(args, false)) RValue_SetReal(result, read(e->tilemap));
}

void F_TilemapGetTileset(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapGetter(r, argc, a, "tilemap_get_tileset", [](const TilemapElementData& t) { return double(t.tileset); });
}
void F_TilemapGetWidth(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapGetter(r, argc, a, "tilemap_get_width", [](const TilemapElementData& t) { return double(t.width); });
}
void F_TilemapGetHeight(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapGetter(r, argc, a, "tilemap_get_height", [](const TilemapElementData& t) { return double(t.height); });
}
void F_TilemapGetX(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapGetter(r, argc, a, "tilemap_get_x", [](const TilemapElementData& t) { return double(t.x); });
}
void F_TilemapGetY(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapGetter(r, argc, a, "tilemap_get_y", [](const TilemapElementData& t) { return double(t.y); });
}

// The tile size belongs to the tileset, not the tilemap, so it takes a second lookup. An unknown
// tilemap silently leaves -1, while a tilemap whose tileset cannot be found raises an error.
void TileSizeGetter(RValue* result, int32_t argc, Args args, const char* name, bool height) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) return;
  const CBackground* tileset = Background_Get(e->tilemap.tileset);
  if (!tileset) {
    Error_Raise("%s() - could not find tileset for this map", name);
    return;
  }
  RValue_SetReal(result, height ? tileset->tileHeight : tileset->tileWidth);
}
void F_TilemapGetTileWidth(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileSizeGetter(r, argc, a, "tilemap_get_tile_width", false);
}
void F_TilemapGetTileHeight(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileSizeGetter(r, argc, a, "tilemap_get_tile_height", true);
}

void F_TilemapGetFrame(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_get_frame")) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("tilemap_get_frame() - couldn't find specified tilemap\n");
    return;
  }
  RValue_SetReal(result, e->tilemap.frame);
}

void F_TilemapGetMask(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_get_mask")) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("tilemap_get_mask() - couldn't find specified tilemap\n");
    return;
  }
  // This is the tilemap's own mask alone; the global mask is not combined into it.
  RValue_SetReal(result, double(e->tilemap.mask));
}

void F_TilemapSetMask(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "tilemap_set_mask")) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("tilemap_set_mask() - couldn't find specified tilemap\n");
    return;
  }
  // Changes how words are read, not the words. The cells keep their bits, so widening the mask
  // again brings back what a narrower one hid.
  e->tilemap.mask = ZqrGU32(args, 1);
}

void F_TilemapGetGlobalMask(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // The argument count is ignored and there is no failing path, so no preset is needed.
  RValue_SetReal(result, double(Tile_GlobalMask()));
}

void F_TilemapSetGlobalMask(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_set_global_mask")) return;
  // The global mask is shared by all tilemaps: WordFitsTileset combines it with each tilemap's own
  // mask, so changing it also changes which words tilemap_set accepts.
  Tile_SetGlobalMask(ZqrGU32(args, 0));
}

// Changes one dimension and passes the other on as it is: on a 10 x 8 tilemap, tilemap_set_width
// with 20 asks for 20 x 8. The result is -1 whether or not the resize succeeds.
void TilemapResize(RValue* result, int32_t argc, Args args, const char* name, bool height) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) return;
  Tilemap_Cells(e);
  const TilemapElementData& t = e->tilemap;
  const int32_t size = ZqrGI32(args, 1);
  // Both numbers are copied out before the resize because t refers to the live tilemap. The error
  // message can then show the requested size whatever the resize does.
  const int32_t width = height ? t.width : size, newHeight = height ? size : t.height;
  if (!Tilemap_Resize(e, width, newHeight))
    Error_Raise("%s() - tilemap size %d x %d is out of range\n", name, width, newHeight);
}
void F_TilemapSetWidth(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapResize(r, argc, a, "tilemap_set_width", false);
}
void F_TilemapSetHeight(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TilemapResize(r, argc, a, "tilemap_set_height", true);
}

// ---- cells ------------------------------------------------------------------------------------------

void F_TilemapClear(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "tilemap_clear")) return;
  LayerElement* e = FindTilemap(args, true);
  if (!e) return;
  uint32_t* cells = Tilemap_Cells(e);
  if (!cells) {
    Error_Raise("tilemap_clear() - tilemap element corrupted");
    return;
  }
  const uint32_t word = uint32_t(ZqrGI32(args, 1));
  // Counted in 64 bits, since the product of two 32-bit sizes could overflow an int.
  const int64_t count = int64_t(e->tilemap.width) * e->tilemap.height;
  for (int64_t k = 0; k < count; ++k) cells[k] = word;
}

// The cell (cx, cy) of a tilemap with cells, or null outside it.
uint32_t* CellAt(LayerElement* e, uint32_t* cells, int32_t cx, int32_t cy) {
  const TilemapElementData& t = e->tilemap;
  // Negative coordinates have to be refused before the index is computed, because (-1, 1) would
  // otherwise land on the last cell of row 0. With a width or height of 0 every position is
  // outside.
  if (cx < 0 || cy < 0 || cx >= t.width || cy >= t.height) return nullptr;
  // Cells are stored row by row: with a width of 10, cell (3, 2) is at 2 * 10 + 3 = 23. The row is
  // widened first so that the product is taken in 64 bits.
  return cells + int64_t(cy) * t.width + cx;
}

void F_TilemapGet(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get")) return;
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("tilemap_get() - couldn't find specified tilemap\n");
    return;
  }
  // The cells are fetched through Tilemap_Cells instead of the field, and its null answer means
  // there is nothing to index.
  uint32_t* cells = Tilemap_Cells(e);
  if (!cells) {
    Error_Raise("tilemap_get() - tilemap element corrupted");
    return;
  }
  // A position outside the map silently leaves -1. The cell is returned whole, without applying a
  // mask, and as an unsigned number: a cell of 0xFFFFFFFF reads as 4294967295 and so cannot be
  // confused with -1.
  if (const uint32_t* cell = CellAt(e, cells, ZqrGI32(args, 1), ZqrGI32(args, 2)))
    RValue_SetReal(result, double(*cell));
}

void F_TilemapSet(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Unlike the field setters, this one reports success: 0 for every refusal and 1 only after the
  // cell has been written.
  RValue_SetBool(result, 0);
  if (argc != 4) {
    Error_Raise("tilemap_set() - wrong number of arguments\n");
    return;
  }
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("tilemap_set() - couldn't find specified tilemap\n");
    return;
  }
  uint32_t* cells = Tilemap_Cells(e);
  if (!cells) {
    // A tilemap without cells is only a notice here, whereas tilemap_get and tilemap_clear raise
    // an error for it.
    TilemapNotice("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    return;
  }
  // The tile word is argument 1 and the cell position follows in arguments 2 and 3, while
  // tilemap_get has the position in 1 and 2.
  const uint32_t word = uint32_t(ZqrGI32(args, 1));
  uint32_t* cell = CellAt(e, cells, ZqrGI32(args, 2), ZqrGI32(args, 3));
  if (!cell) return;
  // The position is checked first, so a call that is wrong in both ways returns silently without
  // this notice. The check looks at the masked index only; the word is then stored with all its
  // bits.
  if (!WordFitsTileset(e->tilemap, word)) {
    TilemapNotice("tilemap_set() - tile index outside tile set size\n");
    return;
  }
  *cell = word;
  RValue_SetBool(result, 1);
}

// A room position to a cell, in single precision: false (preset kept) when
// the position lies outside the tilemap. Raises the built-in's errors for a
// tilemap without cells or without a tileset.
struct PixelCell {
  // These are borrowed pointers into the tilemap, filled only when TilemapPixelCell returns true.
  // They are meant for use within the same built-in call, before anything can resize or destroy
  // the tilemap.
  LayerElement* element = nullptr;
  uint32_t* cells = nullptr;
  int32_t column = 0, row = 0;
};
bool TilemapPixelCell(Args args, int32_t xArg, const char* name, const char* lineEnd, PixelCell* out) {
  // xArg is the position of the x argument and y must follow it directly: the getters pass 1,
  // while tilemap_set_at_pixel passes 2 because its word comes first. lineEnd is added to the
  // raised errors only, as callers differ in whether those end in a newline.
  LayerElement* e = FindTilemap(args, true);
  if (!e) {
    Platform_ConsolePrintf(PlatformConsole::Output, "%s() - couldn't find specified tilemap\n", name);
    return false;
  }
  uint32_t* cells = Tilemap_Cells(e);
  if (!cells) {
    Error_Raise("%s() - tilemap element corrupted%s", name, lineEnd);
    return false;
  }
  const TilemapElementData& t = e->tilemap;
  const CBackground* tileset = Background_Get(t.tileset);
  if (!tileset) {
    Error_Raise("%s() - could not find tileset for this map%s", name, lineEnd);
    return false;
  }
  // The tilemap's position is relative to its layer, so both offsets are added. With the layer at
  // 8 and the tilemap at 24, the left edge is at 32.
  const float originX = t.x + e->layer->x, originY = t.y + e->layer->y;
  // Tile size times cell count is taken in 64 bits before it becomes a float, so large maps do not
  // overflow an int.
  const float extentX = float(int64_t(tileset->tileWidth) * t.width);
  const float extentY = float(int64_t(tileset->tileHeight) * t.height);
  const float dx = ZqrGF(args, xArg) - originX;
  const float dy = ZqrGF(args, xArg + 1) - originY;
  // The left and top edges belong to the map, the right and bottom ones do not: for an extent of
  // 160, 0 is inside and 160 is outside. Writing the test as a negated "inside" also refuses NaN,
  // for which every comparison is false.
  if (!(dx >= 0.0f && dx < extentX && dy >= 0.0f && dy < extentY)) return false;
  // Inside a non-empty extent both tile sizes are positive.
  out->element = e;
  out->cells = cells;
  // With an origin of 32, a tile width of 16 and x at 70, dx is 38, and 38 * 0.0625 = 2.375 gives
  // column 2. For tile sizes that are not powers of two the reciprocal is rounded, so a position
  // at a tile border can fall on either side of it.
  out->column = int32_t(std::floor(dx * (1.0f / float(tileset->tileWidth))));
  out->row = int32_t(std::floor(dy * (1.0f / float(tileset->tileHeight))));
  return true;
}

// Brings the rounded column and row back into the map before indexing: a column of 10 in a map 10
// cells wide becomes 9. This needs a width and height of at least 1, which a true result of
// TilemapPixelCell guarantees.
uint32_t* ClampedPixelCell(const PixelCell& p) {
  const TilemapElementData& t = p.element->tilemap;
  const int32_t cx = std::min(std::max(p.column, 0), t.width - 1);
  const int32_t cy = std::min(std::max(p.row, 0), t.height - 1);
  return p.cells + int64_t(cy) * t.width + cx;
}

void F_TilemapGetAtPixel(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_at_pixel")) return;
  PixelCell p;
  // Lookup errors are already reported by TilemapPixelCell, so a false result simply keeps -1. The
  // cell comes back unmasked and unsigned, as in tilemap_get.
  if (TilemapPixelCell(args, 1, "tilemap_get_at_pixel", "", &p)) RValue_SetReal(result, double(*ClampedPixelCell(p)));
}

void F_TilemapSetAtPixel(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetBool(result, 0);
  if (!LayerBuiltin_CheckCount(argc, 4, "tilemap_set_at_pixel")) return;
  PixelCell p;
  // The position is resolved before the word is read, so a point outside the map returns 0 without
  // any notice about the tile.
  if (!TilemapPixelCell(args, 2, "tilemap_set_at_pixel", "\n", &p)) return;
  const uint32_t word = uint32_t(ZqrGI32(args, 1));
  if (!WordFitsTileset(p.element->tilemap, word)) {
    TilemapNotice("tilemap_set_at_pixel() - tile index outside tile set count\n");
    return;
  }
  *ClampedPixelCell(p) = word;
  RValue_SetBool(result, 1);
}

void F_TilemapGetCellXAtPixel(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_cell_x_at_pixel")) return;
  PixelCell p;
  // Although only the column is wanted, the shared lookup also demands cells and a tileset, and
  // raises its errors if either is missing.
  if (TilemapPixelCell(args, 1, "tilemap_get_cell_x_at_pixel", "", &p)) RValue_SetReal(result, p.column);
}

void F_TilemapGetCellYAtPixel(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_cell_y_at_pixel")) return;
  PixelCell p;
  // The row depends on x as well: a point left or right of the map leaves -1 even if its y is
  // within it.
  if (TilemapPixelCell(args, 1, "tilemap_get_cell_y_at_pixel", "", &p)) RValue_SetReal(result, p.row);
}

// ---- drawing from scripts ------------------------------------------------------------------------

float TilemapDrawDepth() {
  // A forced depth wins over everything and is passed on without clamping. Otherwise the hook's
  // depth, or 0 without a hook, is limited to the range from -16000 to 16000, so 20000 becomes
  // 16000.
  if (Layer_IsDrawDepthForced()) return Layer_ForcedDepth();
  const float depth = RoomService_Hooks.drawDepth ? RoomService_Hooks.drawDepth() : 0.0f;
  return std::clamp(depth, -16000.0f, 16000.0f);
}

void F_DrawTile(RValue* result, CInstance* self, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 5, "draw_tile")) return;
  // Argument 0 names a tileset directly. No tilemap is involved, so neither a tilemap's mask nor
  // the global mask affects the index check below.
  const int32_t index = ZqrGI32(args, 0);
  const CBackground* tileset = Background_Get(index);
  if (!tileset) {
    TilemapNotice("draw_tile() - couldn't find specified tilemap\n");
    return;
  }
  const uint32_t word = uint32_t(ZqrGI32(args, 1));
  if (int64_t(word & kTileIndexBits) >= int64_t(tileset->tileCount)) {
    TilemapNotice("draw_tile() - tile index outside tile set count\n");
    return;
  }
  const int32_t frame = ZqrGI32(args, 2);
  const float x = ZqrGF(args, 3), y = ZqrGF(args, 4);
  float depth = TilemapDrawDepth();
  const ZqrObjectBase* object = Script_Object(self);
  // When the caller is an instance, its own depth replaces the one from TilemapDrawDepth, unless a
  // depth is forced. The object is tested for null and for its kind before m_depth is read,
  // because self need not be an instance.
  if (!Layer_IsDrawDepthForced() && object && object->m_kind == OBJECT_KIND_INSTANCE)
    depth = std::clamp(self->m_depth, -16000.0f, 16000.0f);
  // The word is handed over whole, so the hook receives the mirror, flip and rotate bits as well
  // as the index. Without a hook nothing is drawn, and the result is -1 either way.
  if (RoomService_Hooks.drawTile) RoomService_Hooks.drawTile(index, word, float(frame), x, y, depth);
}

void F_DrawTilemap(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "draw_tilemap")) return;
  // No owning layer is required, because the position comes from the arguments and the layer's
  // offset is not used.
  LayerElement* e = FindTilemap(args, false);
  if (!e) {
    TilemapNotice("draw_tilemap() - couldn't find specified tilemap\n");
    return;
  }
  if (!Tilemap_Cells(e)) {
    Error_Raise("draw_tilemap() - tilemap element corrupted");
    return;
  }
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  // Uses the shared depth only; unlike draw_tile, the calling instance's own depth is not
  // considered.
  if (RoomService_Hooks.drawTilemap) RoomService_Hooks.drawTilemap(e, x, y, TilemapDrawDepth());
}

// ---- the tile word ------------------------------------------------------------------------------------

// Setters answer the word read as signed, as the cells of scripts hold it.
void TileWordResult(RValue* result, uint32_t word) { RValue_SetReal(result, double(int32_t(word))); }

// Works on a plain number and touches no tilemap, so a script has to store the answer itself, for
// instance with tilemap_set. A wrong count returns without writing the result.
void TileFlagSetter(RValue* result, int32_t argc, Args args, const char* name, uint32_t bit) {
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  const uint32_t word = uint32_t(ZqrGI32(args, 0));
  const float flag = ZqrGF(args, 1);
  // Only a flag above 0.5 sets the bit; exactly 0.5 clears it. With the mirror bit, word 5 becomes
  // 268435461 (0x10000005), and clearing it gives 5 again. All other bits pass through unchanged.
  TileWordResult(result, flag > 0.5f ? (word | bit) : (word & ~bit));
}
void F_TileSetMirror(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileFlagSetter(r, argc, a, "tile_set_mirror", kTileMirrorBit);
}
void F_TileSetFlip(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileFlagSetter(r, argc, a, "tile_set_flip", kTileFlipBit);
}
void F_TileSetRotate(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileFlagSetter(r, argc, a, "tile_set_rotate", kTileRotateBit);
}

void F_TileSetEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!LayerBuiltin_CheckCount(argc, 1, "tile_set_empty")) return;
  // Clears the index but keeps the flags: 0x10000005 becomes 0x10000000. tile_get_empty still
  // answers 1 for that word, since it looks at the index bits alone.
  TileWordResult(result, uint32_t(ZqrGI32(args, 0)) & ~kTileIndexBits);
}

void F_TileSetIndex(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!LayerBuiltin_CheckCount(argc, 2, "tile_set_index")) return;
  const uint32_t word = uint32_t(ZqrGI32(args, 0));
  // The old index has to be cleared before the new one is merged in; putting 4 over 3 with a bare
  // OR would give 7.
  TileWordResult(result, (word & ~kTileIndexBits) | uint32_t(ZqrGI32(args, 1)));
}

// The getters name themselves with a "tilemap_" prefix in their count errors.
void TileWordGetter(RValue* result, int32_t argc, Args args, const char* errorName, uint32_t (*read)(uint32_t)) {
  // As in the word setters, a wrong count leaves the result as it was passed in.
  if (!LayerBuiltin_CheckCount(argc, 1, errorName)) return;
  // read is a plain function pointer, so the lambdas passed by the getters below cannot capture
  // anything. They receive the word as unsigned, which keeps the bit tests independent of its
  // sign.
  RValue_SetReal(result, double(read(uint32_t(ZqrGI32(args, 0)))));
}
void F_TileGetEmpty(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileWordGetter(r, argc, a, "tilemap_tile_get_empty", [](uint32_t w) { return (w & kTileIndexBits) == 0 ? 1u : 0u; });
}
void F_TileGetIndex(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileWordGetter(r, argc, a, "tilemap_tile_get_index", [](uint32_t w) { return w & kTileIndexBits; });
}
// The flag getters answer 1 or 0 and not the bit's own value, so the answer can be passed straight
// back to the matching setter, where 1 is above the 0.5 limit.
void F_TileGetMirror(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileWordGetter(r, argc, a, "tilemap_tile_get_mirror", [](uint32_t w) { return (w & kTileMirrorBit) ? 1u : 0u; });
}
void F_TileGetFlip(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileWordGetter(r, argc, a, "tilemap_tile_get_flip", [](uint32_t w) { return (w & kTileFlipBit) ? 1u : 0u; });
}
void F_TileGetRotate(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileWordGetter(r, argc, a, "tilemap_tile_get_rotate", [](uint32_t w) { return (w & kTileRotateBit) ? 1u : 0u; });
}

}  // namespace

// Ties the script names to the functions above, which are not visible outside this unit. The names
// in the rows are what scripts call; the strings inside the functions only serve their messages.
void LayerBuiltins_BindTilemaps() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_tilemap_get_id", &F_LayerTilemapGetId},
      {"layer_tilemap_exists", &F_LayerTilemapExists},
      {"layer_tilemap_create", &F_LayerTilemapCreate},
      {"layer_tilemap_destroy", &F_LayerTilemapDestroy},
      {"tilemap_tileset", &F_TilemapTileset},
      {"tilemap_x", &F_TilemapX},
      {"tilemap_y", &F_TilemapY},
      {"tilemap_set", &F_TilemapSet},
      {"tilemap_set_at_pixel", &F_TilemapSetAtPixel},
      {"tilemap_get_tileset", &F_TilemapGetTileset},
      {"tilemap_get_tile_width", &F_TilemapGetTileWidth},
      {"tilemap_get_tile_height", &F_TilemapGetTileHeight},
      {"tilemap_get_width", &F_TilemapGetWidth},
      {"tilemap_get_height", &F_TilemapGetHeight},
      {"tilemap_set_width", &F_TilemapSetWidth},
      {"tilemap_set_height", &F_TilemapSetHeight},
      {"tilemap_get_x", &F_TilemapGetX},
      {"tilemap_get_y", &F_TilemapGetY},
      {"tilemap_get", &F_TilemapGet},
      {"tilemap_get_at_pixel", &F_TilemapGetAtPixel},
      {"tilemap_get_cell_x_at_pixel", &F_TilemapGetCellXAtPixel},
      {"tilemap_get_cell_y_at_pixel", &F_TilemapGetCellYAtPixel},
      {"tilemap_clear", &F_TilemapClear},
      {"draw_tilemap", &F_DrawTilemap},
      {"draw_tile", &F_DrawTile},
      {"tilemap_set_global_mask", &F_TilemapSetGlobalMask},
      {"tilemap_get_global_mask", &F_TilemapGetGlobalMask},
      {"tilemap_set_mask", &F_TilemapSetMask},
      {"tilemap_get_mask", &F_TilemapGetMask},
      {"tilemap_get_frame", &F_TilemapGetFrame},
      {"tile_set_empty", &F_TileSetEmpty},
      {"tile_set_index", &F_TileSetIndex},
      {"tile_set_flip", &F_TileSetFlip},
      {"tile_set_mirror", &F_TileSetMirror},
      {"tile_set_rotate", &F_TileSetRotate},
      {"tile_get_empty", &F_TileGetEmpty},
      {"tile_get_index", &F_TileGetIndex},
      {"tile_get_flip", &F_TileGetFlip},
      {"tile_get_mirror", &F_TileGetMirror},
      {"tile_get_rotate", &F_TileGetRotate},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
