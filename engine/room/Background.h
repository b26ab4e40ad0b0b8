// Backgrounds and tilesets: the BGND records, the background table and the
// tile geometry and animation table that tilemaps draw and collide through.
// Invariants: a background's frame table, when present, holds exactly
// tileCount x framesPerTile readable entries (the loader refuses a record
// whose table does not fit the image); texts and entries that point into the
// data image are never freed; the table's two arrays always have `count`
// slots.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap32;
struct TexturePageEntry;

class CBackground {
 public:
  CBackground() = default;
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Every field back to its default; frees what the record owns.
  void Clear();
  // Fills the record from a BGND record at `record` (already checked).
  void LoadFromChunk(const uint8_t* record, const TexturePageEntry* entry, int32_t dataVersion);
  void CreateTexture();
  void MakeTexturePageEntry();
  void FreeTexture();

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // The frame table entry for tile t at frame f (0 outside the table).
  int32_t FrameEntry(int64_t t, int64_t f) const;

  int32_t width = 0, height = 0;
  bool transparent = false, smooth = false, preload = false;
  int32_t textureId = -1;
  CBitmap32* bitmap = nullptr;
  const TexturePageEntry* entry = nullptr;
  bool ownsEntry = false;
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t separatorX = 0, separatorY = 0;
  int32_t tileColumns = 0, framesPerTile = 0, tileCount = 0;
  int32_t reserved = -1;
  int64_t frameLength = 0;  // microseconds per animation frame
  const int32_t* frameTable = nullptr;
};

bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_FindByName(const char* name);
const char* Background_GetName(int32_t index);
void Background_GetAllIndices(std::vector<int32_t>* out);
int32_t Background_Count();
void Background_FreeAll();
void Tileset_InitTextures();

// The process-wide tile mask every cell word is filtered through.
uint32_t Tile_GlobalMask();
void Tile_SetGlobalMask(uint32_t mask);

// Texture services of the sprite area. An empty entry is a service this build
// lacks: no texture is made (id -1) and nothing is freed or preloaded.
struct BackgroundHooks {
  int32_t (*textureFromBitmap)(CBitmap32* bitmap);  // rgba8 texture id, -1 on failure
  void (*texturePreload)(int32_t texture);
  void (*textureUnload)(int32_t texture);
  void (*bitmapFree)(CBitmap32* bitmap);
  void (*bitmapSize)(const CBitmap32* bitmap, int32_t* width, int32_t* height);
};
extern BackgroundHooks Background_Hooks;

// tileset_get_info and tileset_get_name in place of their placeholders.
void LayerBuiltins_BindTilesets();
