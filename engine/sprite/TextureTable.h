// The texture table: every texture is known by a small id, its slot here.
// Invariants: slots are never moved and the array grows one slot at a time;
// a slot whose entry is not valid is reused lowest first; an entry owns its
// gpuTexture unless `substitute` is set (then the pointer is borrowed from the
// fallback texture and never freed through this entry).
// Texture values: a script value names a TexturePageEntry only when the
// pointer is one this table knows (a TPAG record of the loaded game data, or
// one registered by its run-time maker); every other value is a texture id.
// No unknown pointer is ever dereferenced.
#pragma once

#include <cstdint>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/TexturePageEntry.h"

struct RValue;
class CBitmap32;

struct TextureEntry {
  GPUTexture* gpuTexture = nullptr;
  int16_t width = 0;
  int16_t height = 0;
  float texelWidth = 0.0f;
  float texelHeight = 0.0f;
  int16_t gpuWidth = 0;
  int16_t gpuHeight = 0;
  int32_t mipLevels = 0;
  int32_t dataIndex = -1;
  int32_t groupSlot = 0;
  int32_t group = -1;
  int32_t loadError = 0;
  bool valid = false;
  bool substitute = false;
  bool internal = false;
};

struct EmbeddedImageEntry {
  const char* name = nullptr;
  TexturePageEntry* page = nullptr;
};

// What the table needs of the texture load manager, texture groups, sprites
// and surfaces (built above or beside it). Every entry may be null.
struct TextureHooks {
  // The load manager's part of Texture_RequestLoad, for a valid id: whether
  // the caller may use the entry now. Null: the entry is usable when it has
  // its own texture or substitutes are allowed.
  bool (*requestLoad)(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup);
  // The fallback sprite's first frame texture id; -1 when there is none.
  int32_t (*fallbackSpriteTexture)();
  // Texture groups: clear a group's loaded flag; recompute the state of the
  // group of a texture id; the name of the group listing a texture id.
  void (*groupClearLoaded)(int32_t group);
  void (*groupUpdateState)(int32_t textureId);
  const char* (*groupNameOfTexture)(int32_t textureId);
  // Game end: empties the surface table.
  void (*surfaceFreeAll)();
};
extern TextureHooks Texture_Hooks;

// ---- the table ------------------------------------------------------------------------
int32_t Texture_Count();
int32_t Texture_AllocateId();
int32_t Texture_CreateFromTXTR(const uint8_t* image, uint32_t size, bool mayScale);
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* pixels, uint32_t byteSize, uint32_t kind);
int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, bool second, uint32_t kind);
// The image is handed over: unless it lies in the game data, it is freed
// (MemoryManager_Free) with the texture.
int32_t Texture_CreateFromImageData(const uint8_t* data, uint32_t size);

bool Texture_RequestLoad(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup);
TextureEntry* Texture_GetForUse(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup);
TextureEntry* Texture_GetEntry(int32_t id);
GPUTexture* Texture_GetGPUTexture(int32_t id);
void Texture_Unload(int32_t id);
void Texture_UpdateGroupState(int32_t id);
void Texture_Preload(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
bool Texture_IsFormatSupported(uint32_t kind);
void Textures_ClearTable();
void Textures_FreeAll();
void FlushAllD3DTextures(bool all);

// The TXTR hook's second step: record index, group slot and mip levels, and
// the size of a page whose image is not in the file.
void Texture_SetPage(int32_t id, int32_t page, uint32_t groupSlot, uint32_t mipLevels, int32_t width, int32_t height);

// ---- texture values ----------------------------------------------------------------------
enum class TextureValueKind { None, Id, Entry, Invalid };
struct TextureValue {
  TextureValueKind kind = TextureValueKind::None;
  int32_t id = -1;                          // Id and Entry: the texture id
  const TexturePageEntry* entry = nullptr;  // Entry only
};
TextureValue Texture_DecodeValue(const RValue* value);
// The same for a value already read as a number (a pointer's bits or an id).
TextureValue Texture_DecodeNumber(int64_t number);
// The run-time makers of page entries (sprites, fonts, skeletons) register
// them so that scripts may pass them back; unregister before freeing.
void TexturePageEntry_Register(const TexturePageEntry* entry);
void TexturePageEntry_Unregister(const TexturePageEntry* entry);
bool TexturePageEntry_IsKnown(const void* pointer);
// Learns the TPAG records of the run's game data image (after loading).
void TexturePageEntries_LearnDataFile();

// The part of the texture's coordinate range the image covers; 1.0 for no
// texture (and for a value that names none).
float Texture_GetWidthUV(const TextureValue& value);
float Texture_GetHeightUV(const TextureValue& value);

// ---- embedded images (EMBI) ----------------------------------------------------------------
bool EmbeddedImages_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
const EmbeddedImageEntry* EmbeddedImages_Find(const char* name, bool substring);
void EmbeddedImages_FindFallback();
const EmbeddedImageEntry* EmbeddedImages_Fallback();
int32_t EmbeddedImages_Count();
void EmbeddedImages_Clear();

// Installs the chunk loader and the hooks of the data-file reader and the
// graphics area that the table fills.
void Textures_InstallHooks();
