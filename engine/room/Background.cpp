// Backgrounds and tilesets: the BGND reader, the background table and its
// lookups, texture set-up at graphics start-up, and tileset_get_info /
// tileset_get_name.
// Invariant: nothing is read outside the image. The record, its texture page
// entry, its name and its frame table (tile count x frames per tile words,
// counted in 64 bits) are checked before the record is filled; a bad record
// is refused with a message naming "BGND" and the record, and its slot stays
// empty. Sizes that would divide by zero or index outside the frame table are
// left to the readers, which test them (FrameEntry, the drawers).
#include "engine/room/Background.h"

#include <cstring>
#include <string>

#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Struct.h"

// Keeps the process-wide table of backgrounds, from loading through texture set-up to script
// queries. Background_LoadChunk checks each record against the data image and replaces the slots;
// the objects then point into that image, so it must outlive them. Tileset_InitTextures runs after
// loading and reaches the texture services through these hooks, each tested for null before its
// call. Lookups by index go through Background_Get, which answers null for an empty slot or a bad
// index, and the two script functions read the same table.
BackgroundHooks Background_Hooks = {};

namespace {

std::vector<CBackground*> g_backgrounds;
// Runs parallel to g_backgrounds: both are resized and cleared together, so an index valid in one
// is valid in the other. The strings are copies owned here and released with delete[].
std::vector<char*> g_backgroundNames;
uint32_t g_globalTileMask = 0x7FFFFFFF;

constexpr uint32_t kBackgroundBaseSize = 24;  // up to and including the data version
constexpr uint32_t kTilesetRecordSize = 64;   // the fields before the frame table
constexpr uint32_t kPageEntrySize = 22;

// Assembles the value from single bytes, so the entry needs no alignment. The result is signed:
// bytes FF FF read as -1.
int16_t EntryI16(const TexturePageEntry* entry, int at) {
  const auto* p = reinterpret_cast<const uint8_t*>(entry) + at;
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

int32_t RecordI32(const uint8_t* record, uint32_t at) { return int32_t(DataFile_GetU32(record + at)); }

char* CopyName(const char* name) {
  if (!name) return nullptr;
  const size_t n = strlen(name) + 1;
  auto* copy = new char[n];
  memcpy(copy, name, n);
  return copy;
}

// Checks one record and fills a new background; null (refused) when any
// field lies outside the image.
CBackground* ReadBackground(DataFileChunk& c, uint32_t i, uint32_t at, const char** name) {
  // The base fields are proved readable first, because the version that decides whether more is
  // needed lies among them, at offset 20.
  if (!c.InImage(at, kBackgroundBaseSize)) {
    c.RefuseRecord(i, at, "background %u: record lies outside the file", i);
    return nullptr;
  }
  const uint8_t* record = c.Image() + at;
  if (!c.Name(DataFile_GetU32(record), name, at)) return nullptr;
  // Offset 0 means the record has no page entry. It still loads, with width and height left at 0.
  const uint32_t entryAt = DataFile_GetU32(record + 16);
  if (entryAt != 0 && !c.InImage(entryAt, kPageEntrySize)) {
    c.RefuseRecord(i, at, "background %u: texture page entry lies outside the file", i);
    return nullptr;
  }
  const int32_t version = RecordI32(record, 20);
  // Records of version 1 or lower need only the base bytes, so one that ends right at the image's
  // end is still accepted.
  if (version > 1) {
    if (!c.InImage(at, kTilesetRecordSize)) {
      c.RefuseRecord(i, at, "background %u: tileset fields lie outside the file", i);
      return nullptr;
    }
    const int32_t tiles = RecordI32(record, 48), frames = RecordI32(record, 44);
    if (tiles < 0 || frames < 0) {
      c.RefuseRecord(i, at, "background %u: negative tile count or frames per tile", i);
      return nullptr;
    }
    // The signs are tested first because a negative count would become a huge unsigned one. Two
    // int32 maxima multiplied together and then by 4 still fit in 64 bits, so neither product
    // wraps. For example, 100 tiles of 4 frames need 1600 bytes, starting 64 bytes into the
    // record.
    const uint64_t words = uint64_t(tiles) * uint64_t(frames);
    if (!c.InImage(uint64_t(at) + kTilesetRecordSize, words * 4)) {
      c.RefuseRecord(i, at, "background %u: frame table lies outside the file", i);
      return nullptr;
    }
  }
  // Allocated only after the last check, so no refusal above has an object to free.
  auto* background = new CBackground();
  const auto* entry = entryAt != 0 ? reinterpret_cast<const TexturePageEntry*>(c.Image() + entryAt) : nullptr;
  background->LoadFromChunk(record, entry, version);
  return background;
}

}  // namespace

// ---- the record ------------------------------------------------------------------------------------

CBackground::~CBackground() { Clear(); }

// Releases what is owned before the pointers are reset. On a new object there is nothing to
// release, so LoadFromChunk can call it unconditionally.
void CBackground::Clear() {
  if (bitmap && Background_Hooks.bitmapFree) Background_Hooks.bitmapFree(bitmap);
  // An owned entry was allocated as a byte array by MakeTexturePageEntry and must be deleted as
  // one. An entry inside the data image is only forgotten.
  if (ownsEntry) delete[] reinterpret_cast<const uint8_t*>(entry);
  FreeTexture();
  width = height = 0;
  transparent = smooth = preload = false;
  bitmap = nullptr;
  entry = nullptr;
  ownsEntry = false;
  tileWidth = tileHeight = separatorX = separatorY = 0;
  tileColumns = framesPerTile = tileCount = 0;
  reserved = -1;
  frameLength = 0;
  frameTable = nullptr;
}

void CBackground::LoadFromChunk(const uint8_t* record, const TexturePageEntry* pageEntry, int32_t dataVersion) {
  Clear();
  entry = pageEntry;
  if (entry) {
    width = EntryI16(entry, 16);
    height = EntryI16(entry, 18);
  }
  transparent = DataFile_GetU32(record + 4) != 0;
  smooth = DataFile_GetU32(record + 8) != 0;
  preload = DataFile_GetU32(record + 12) != 0;
  // Older records keep the defaults from Clear. Their frame table stays null, which makes
  // FrameEntry answer 0.
  if (dataVersion <= 1) return;
  tileWidth = RecordI32(record, 24);
  tileHeight = RecordI32(record, 28);
  separatorX = RecordI32(record, 32);
  separatorY = RecordI32(record, 36);
  tileColumns = RecordI32(record, 40);
  framesPerTile = RecordI32(record, 44);
  tileCount = RecordI32(record, 48);
  reserved = RecordI32(record, 52);
  uint64_t length = 0;
  // Copied rather than read through a pointer, since the record may not be aligned for a 64-bit
  // load.
  memcpy(&length, record + 56, 8);
  frameLength = int64_t(length);
  // The table is not copied; this points straight into the record.
  frameTable = reinterpret_cast<const int32_t*>(record + kTilesetRecordSize);
}

// The table holds one row of framesPerTile entries per tile: with 4 frames per tile, tile 3 at
// frame 2 is entry 14, at byte 56. The bounds are tested before the multiplication, so large
// arguments cannot overflow it. A result of 0 may be a stored 0 or a position outside the table.
int32_t CBackground::FrameEntry(int64_t t, int64_t f) const {
  if (!frameTable || t < 0 || f < 0 || t >= tileCount || f >= framesPerTile) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(frameTable) + (t * framesPerTile + f) * 4;
  return int32_t(DataFile_GetU32(p));
}

// Drops any earlier texture first, so repeated calls do not leak. Without a bitmap, as after
// LoadFromChunk, the id stays -1.
void CBackground::CreateTexture() {
  FreeTexture();
  if (bitmap && Background_Hooks.textureFromBitmap) textureId = Background_Hooks.textureFromBitmap(bitmap);
  if (textureId >= 0 && preload && Background_Hooks.texturePreload) Background_Hooks.texturePreload(textureId);
}

void CBackground::MakeTexturePageEntry() {
  // An entry from the data image takes precedence and is kept; only one built here earlier is
  // replaced.
  if (entry && !ownsEntry) return;
  if (ownsEntry) delete[] reinterpret_cast<const uint8_t*>(entry);
  entry = nullptr;
  ownsEntry = false;
  if (!bitmap || !Background_Hooks.bitmapSize) return;
  int32_t w = 0, h = 0;
  Background_Hooks.bitmapSize(bitmap, &w, &h);
  // The 22-byte page record, little-endian: source (0, 0, w, h), target
  // (0, 0, w, h), original (w, h), the texture.
  const int16_t fields[11] = {0, 0, int16_t(w), int16_t(h), 0, 0, int16_t(w), int16_t(h), int16_t(w), int16_t(h),
                              int16_t(textureId)};
  auto* bytes = new uint8_t[kPageEntrySize];
  for (int k = 0; k < 11; ++k) {
    // Low byte first, the order EntryI16 reads, so a texture id of -1 comes back as -1.
    bytes[2 * k] = uint8_t(uint16_t(fields[k]) & 0xFF);
    bytes[2 * k + 1] = uint8_t(uint16_t(fields[k]) >> 8);
  }
  entry = reinterpret_cast<const TexturePageEntry*>(bytes);
  ownsEntry = true;
}

void CBackground::FreeTexture() {
  if (textureId >= 0 && Background_Hooks.textureUnload) Background_Hooks.textureUnload(textureId);
  // Resetting the id makes a second call harmless.
  textureId = -1;
}

// ---- the table --------------------------------------------------------------------------------------

bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  // A bad count or offset list returns here, before the existing table is touched.
  if (!c.U32(0, &count) || !c.Table(4, count, "background list")) return false;
  // Resizing would only drop the raw pointers, so slots past the new count are freed first: going
  // from 5 backgrounds to 3 frees slots 3 and 4.
  for (size_t i = count; i < g_backgrounds.size(); ++i) {
    delete g_backgrounds[i];
    delete[] g_backgroundNames[i];
  }
  g_backgrounds.resize(count, nullptr);
  g_backgroundNames.resize(count, nullptr);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = DataFile_GetU32(chunk + 4 + 4 * i);
    CBackground* background = nullptr;
    const char* name = nullptr;
    // Offset 0 marks a deliberately empty slot and does not count as a failure.
    if (at != 0) {
      background = ReadBackground(c, i, at, &name);
      // One refused record makes the result false, but the remaining records are still loaded.
      if (!background) ok = false;
    }
    // The old occupant goes even when the new record was refused, so no stale background survives
    // a reload. Slots added by the resize hold null, which delete ignores.
    delete g_backgrounds[i];
    delete[] g_backgroundNames[i];
    g_backgrounds[i] = background;
    g_backgroundNames[i] = background ? CopyName(name) : nullptr;
  }
  return ok;
}

int32_t Background_Count() { return int32_t(g_backgrounds.size()); }

// The table keeps ownership; the pointer is good until the slot is reloaded or Background_FreeAll
// runs.
CBackground* Background_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_backgrounds.size()) return nullptr;
  return g_backgrounds[size_t(index)];
}

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

// Matching is case-sensitive, and with duplicate names the lowest index wins.
int32_t Background_FindByName(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_backgroundNames.size(); ++i)
    if (g_backgrounds[i] && g_backgroundNames[i] && strcmp(g_backgroundNames[i], name) == 0) return int32_t(i);
  return -1;
}

const char* Background_GetName(int32_t index) {
  // A non-null background also proves that the index is in range for the names array.
  if (!Background_Get(index)) return "<undefined>";
  const char* name = g_backgroundNames[size_t(index)];
  return name ? name : "<undefined>";
}

// Appends in ascending order without clearing what the caller's vector already holds.
void Background_GetAllIndices(std::vector<int32_t>* out) {
  for (size_t i = 0; i < g_backgrounds.size(); ++i)
    if (g_backgrounds[i]) out->push_back(int32_t(i));
}

void Background_FreeAll() {
  for (size_t i = 0; i < g_backgrounds.size(); ++i) {
    delete g_backgrounds[i];
    delete[] g_backgroundNames[i];
  }
  g_backgrounds.clear();
  g_backgroundNames.clear();
}

void Tileset_InitTextures() {
  for (CBackground* b : g_backgrounds) {
    if (!b) continue;
    // The texture comes first because the page entry stores its id.
    b->CreateTexture();
    b->MakeTexturePageEntry();
  }
}

uint32_t Tile_GlobalMask() { return g_globalTileMask; }
void Tile_SetGlobalMask(uint32_t mask) { g_globalTileMask = mask; }

// ---- built-ins ------------------------------------------------------------------------------------------

namespace {

void TilesetPutReal(ZqrObjectBase* o, const char* name, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  JS_Put(o, &v, name, false);
}

// "frames": tiles whose animation shows anything but themselves, each with the
// entries walked up to the first 0.
void TilesetFrames(const CBackground* b, RValue* out) {
  JS_NewObject(out);
  const int32_t frames = b->framesPerTile;
  for (int32_t t = 0; t < b->tileCount && frames > 0; ++t) {
    // A leading 0 means the tile has no animation, so it gets no key.
    if (b->FrameEntry(t, 0) == 0) continue;
    std::vector<int32_t> walked;
    bool onlySelf = true;
    for (int32_t f = 0; f < frames; ++f) {
      const int32_t e = b->FrameEntry(t, f);
      if (e == 0) break;
      walked.push_back(e);
      if (e != t) onlySelf = false;
    }
    // With 4 frames per tile, a row 5, 5, 5, 5 for tile 5 is left out, while 5, 6, 5, 0 is stored
    // under key "5" as [5, 6, 5].
    if (onlySelf) continue;
    RValue list;
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    list.arr = Array_Create();
    Array_SetLength(list.arr, int32_t(walked.size()));
    for (size_t k = 0; k < walked.size(); ++k) RValue_InitReal(&list.arr->items[k], walked[k]);
    const std::string key = std::to_string(t);
    JS_Put(out->obj, &list, key.c_str(), false);
    RValue_Free(&list);
  }
}

void F_TilesetGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CBackground* b = Background_Get(ZqrGI32(args, 0));
  // For a missing tileset the result is left as the caller set it.
  if (!b) return;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* o = result->obj;
  TilesetPutReal(o, "width", b->width);
  TilesetPutReal(o, "height", b->height);
  // The page entry's last field names the texture; the background's own id, possibly -1, is used
  // only when there is no entry.
  TilesetPutReal(o, "texture", b->entry ? EntryI16(b->entry, 20) : b->textureId);
  TilesetPutReal(o, "tile_width", b->tileWidth);
  TilesetPutReal(o, "tile_height", b->tileHeight);
  TilesetPutReal(o, "tile_horizontal_separator", b->separatorX);
  TilesetPutReal(o, "tile_vertical_separator", b->separatorY);
  TilesetPutReal(o, "tile_columns", b->tileColumns);
  TilesetPutReal(o, "tile_count", b->tileCount);
  TilesetPutReal(o, "frame_count", b->framesPerTile);
  // Stored in microseconds and reported in milliseconds: 62500 becomes 62.5.
  TilesetPutReal(o, "frame_length_ms", double(b->frameLength) / 1000.0);
  RValue frames;
  TilesetFrames(b, &frames);
  JS_Put(o, &frames, "frames", false);
  RValue_Free(&frames);
}

// A missing tileset yields the text "<undefined>" here, whereas F_TilesetGetInfo leaves its result
// alone.
void F_TilesetGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Background_GetName(ZqrGI32(args, 0));
  RValue_Free(result);
  RValue_InitString(result, name);
}

}  // namespace

// The handlers have internal linkage, so scripts can reach them only once this has registered
// them.
void LayerBuiltins_BindTilesets() {
  BuiltinFunction_Replace("tileset_get_info", &F_TilesetGetInfo);
  BuiltinFunction_Replace("tileset_get_name", &F_TilesetGetName);
}
