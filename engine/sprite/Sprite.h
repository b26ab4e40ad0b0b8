// The sprite record and the global sprite table.
// Invariants: indices are stable (slots are only added at the end, a deleted
// sprite leaves an empty slot that is never reused); a filled slot's name is
// the block the sprite's `name` points at and the name map holds exactly the
// filled slots' names; the box, mask count and masks of a sprite always agree
// (a mask is H rows of ceil(W / 8) bytes over the inclusive box), and every
// mask read is bounded by the mask's own byte size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sprite/NineSlice.h"
#include "engine/sprite/TextureTable.h"

class CBitmap32;
class CInstance;
class CSprite;
class IBitmap;
class IBitmapLoader;
class TBitmap;
struct SpriteLoadRequest;

// One bit a pixel over the sprite's inclusive box, rows of ceil(W / 8)
// bytes, the leftmost pixel in the most significant bit.
struct CollisionMask {
  int32_t size = 0;
  uint8_t* bits = nullptr;
};

// What the sprites need of areas built above them (sequences, vector and
// skeletal payloads, texture read-back, the load manager). Every entry may
// be null; an empty entry loads nothing and reads nothing back.
struct SpriteHooks {
  // Reads a sequence record (`available` bytes from `record`); gives its
  // origin. Null result: no sequence.
  void* (*sequenceLoad)(const uint8_t* record, uint32_t available, float* xOrigin, float* yOrigin);
  void (*sequenceFree)(void* sequence);
  // Kind 1 (SWF) and 3 (SVG) payload at `payload`, `available` bytes; sets
  // the sprite's frame count and box as it sees fit. Returns the payload.
  void* (*vectorLoad)(CSprite* sprite, int32_t kind, const uint8_t* payload, uint32_t available);
  void (*vectorFree)(CSprite* sprite, int32_t kind, void* payload);
  // Kind 2: the scrambled texts, the page sizes (one pair per page) and the
  // skeleton data version. Null result or `valid` false: not valid, with the
  // runtime's error text in `error`.
  void* (*skeletonLoad)(CSprite* sprite, const char* json, uint32_t jsonLength, const char* atlas, uint32_t atlasLength,
                        const int32_t* pageSizes, int32_t pageCount, int32_t version, bool* valid, const char** error);
  void (*skeletonFree)(void* skeleton);
  // The pixels of a frame read back from its texture (owned by the caller);
  // null when they cannot be read.
  CBitmap32* (*readBackFrame)(CSprite* sprite, int32_t frame);
  // Cancels the load manager's pending requests for a sprite index.
  void (*cancelRequests)(int32_t index);
  // Makes the textures and page entries of a sprite that keeps bitmaps.
  void (*createTextures)(CSprite* sprite);
};
extern SpriteHooks Sprite_Hooks;

// A tile's quad: corners top-left, top-right, bottom-right, bottom-left.
struct TileQuad {
  float x[4];
  float y[4];
};

enum SpriteKind : int32_t { SPRITE_BITMAP = 0, SPRITE_SWF = 1, SPRITE_SKELETON = 2, SPRITE_SVG = 3 };

class CSprite {
 public:
  CSprite() = default;
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Frees what the sprite owns and restores the defaults; playback speed,
  // speed type, separate masks, the from-game-data flag, the data masks and
  // the cull radius are kept.
  void Clear();
  void FreeMasks();
  // Attaches (or with null detaches) shared nine-slice settings.
  void SetNineSlice(CNineSliceData* settings);
  // Detaches the GC proxy (the collector frees it).
  void DropGCProxy();

  // ---- drawing (SpriteDraw.cpp); angles in degrees, colour -1 is white ----
  void Draw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawSimple(float subimage, float x, float y);
  void DrawInstance(CInstance* instance);
  void DrawInstanceSimple(CInstance* instance);
  void DrawPart(float subimage, float left, float top, float width, float height, float x, float y, float xscale,
                float yscale, uint32_t colour, float alpha);
  void DrawGeneral(float subimage, float left, float top, float width, float height, float x, float y, float xscale,
                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
  void DrawStretched(float subimage, float x, float y, float width, float height, uint32_t colour, float alpha);
  void DrawTiled(float subimage, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float viewLeft,
                 float viewTop, float viewWidth, float viewHeight, uint32_t colour, float alpha);
  void DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               uint32_t colour, float alpha);

  // ---- vector payloads (Vector.h; VectorLoad.cpp, VectorDraw.cpp) ----
  // Read an SWF (kind 1) or SVG (kind 3) payload into the sprite; a null or
  // bad payload leaves the sprite empty and gives false.
  bool LoadSWF(const uint8_t* payload, uint32_t size, int32_t xOriginIn, int32_t yOriginIn);
  bool LoadSVG(const uint8_t* payload, uint32_t size, int32_t xOriginIn, int32_t yOriginIn);
  void FreeSWFData();
  void FreeSVGData();
  void DrawSWF(int32_t frame, float xOriginIn, float yOriginIn, float x, float y, float xscale, float yscale,
               float angle, uint32_t colour, float alpha);
  void DrawVector(int32_t frame, float xOriginIn, float yOriginIn, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
  void DrawSWFTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                    float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour, float alpha);
  void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                       float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour, float alpha);

  // ---- masks and boxes ----
  // The mask bytes of a frame and their count, or null (no mask: the box is
  // solid).
  const uint8_t* GetMaskData(int32_t frame, int32_t* size = nullptr) const;
  int32_t MaskRowBytes() const;
  int32_t MaskRows() const;
  void ComputeCullRadius();
  void ComputeBoundingBox();
  void SetCollisionMask(bool separate, int32_t bboxMode, const float box[4], int32_t kind, uint32_t tolerance);
  void CreateMasksFromFrames();
  void SetBoundingBoxMode(int32_t mode);
  void SetManualBoundingBox(const float box[4]);
  // Left, top, right, bottom relative to the origin under the scale.
  void GetScaledBounds(float out[4], float xscale, float yscale) const;

  // ---- precise tests ----
  bool PointInMask(int32_t x, int32_t y, const uint8_t* mask, int32_t maskSize) const;
  bool CollisionPoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                      float py) const;
  bool CollisionPointInt(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                         float py) const;
  bool CollisionRect(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                     const float rect[4]) const;
  bool CollisionRectInt(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                        const float rect[4]) const;
  bool CollisionLine(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                     float x1, float y1, float x2, float y2) const;
  bool CollisionLineInt(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                        float x1, float y1, float x2, float y2) const;
  bool CollisionEllipse(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                        const float ellipse[4]) const;
  bool PreciseCollision(int32_t frameA, const float boxA[4], float xA, float yA, float xscaleA, float yscaleA,
                        float angleA, const CSprite* b, int32_t frameB, const float boxB[4], float xB, float yB,
                        float xscaleB, float yscaleB, float angleB) const;
  bool PreciseCollisionInt(int32_t frameA, const float boxA[4], float xA, float yA, float xscaleA, float yscaleA,
                           float angleA, const CSprite* b, int32_t frameB, const float boxB[4], float xB, float yB,
                           float xscaleB, float yscaleB, float angleB) const;

  // ---- tiles: S is the cell on screen, T the tile's quad in the tileset;
  // the tileset tests are called on the tileset sprite with its frame-0
  // mask (null: every tileset pixel counts) ----
  bool CollisionTile(int32_t frame, const float box[4], float x, float y, float xscale, float yscale, float angle,
                     const TileQuad& s, const TileQuad& t, const uint8_t* tilesetMask, int32_t tilesetMaskSize,
                     const CSprite* tileset) const;
  bool CollisionRectTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t,
                         const float rect[4]) const;
  bool CollisionEllipseTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t,
                            const float ellipse[4]) const;
  bool CollisionLineTile(const uint8_t* mask, int32_t maskSize, const TileQuad& s, const TileQuad& t, float x1,
                         float y1, float x2, float y2) const;

  // ---- run-time frames (SpriteLoad.cpp, SpriteCompose.cpp) ----
  // Clear, keeping the slot's index and name.
  void ClearKeepingIdentity();
  // Unloads the frame textures; with entries the sprite does not own, stops
  // there, else one texture a frame bitmap (the flag makes no difference).
  void FreeTextures();
  void CreateTexturesFromBitmaps(bool unused = false);
  // One owned page entry a frame bitmap, covering the whole bitmap.
  void CreateTPEsFromBitmaps();
  // Frees the owned page entries and their array (nothing when not owned).
  void FreeOwnedEntries();
  CBitmap32* GenerateBitmapDataForFrame(int32_t frame);
  bool GenerateBitmaps();
  TBitmap* GetSaveBitmap(int32_t frame) const;
  void Assign(const CSprite* source);
  void AddFromSprite(const CSprite* source);
  void AddFromSurface(IBitmap* bitmap, bool removeback, bool smooth, bool keepAlpha);
  void CreateFromBitmap(IBitmap* bitmap, int32_t collision, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                        int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  void SetAlphaFromSprite(const CSprite* source);
  bool LoadFromFile(const char* path, int32_t frames, int32_t collision, bool removeback, bool smoothFlag,
                    int32_t unused, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadSWFFile(const char* path, int32_t xOrigin, int32_t yOrigin);
  // Automatic box, preloaded, textures, entries, box and masks from the frame bitmaps just loaded.
  void FinishFromBitmaps(int32_t collision, int32_t x, int32_t y);
  bool LoadFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t frames, int32_t collision, bool removeback,
                      bool smoothFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadJPEGData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                    bool smoothFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadGIFData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                   bool smoothFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  bool LoadPNGData(const uint8_t* bytes, size_t size, int32_t frames, int32_t collision, bool removeback,
                   bool smoothFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  void LoadStrip(IBitmapLoader* loader, bool removeback, bool smoothFlag, int32_t frames, bool keepAlpha);
  bool LoadAsync(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch,
                 bool fromProgramDirectory);
  bool SetupFromRequest(SpriteLoadRequest* request);

  // ---- fields ----
  int32_t ownedMaskCount = 0;
  CollisionMask* ownedMasks = nullptr;
  int32_t bitmapCount = 0;
  CBitmap32** bitmaps = nullptr;
  int32_t textureCount = 0;
  int32_t* textures = nullptr;
  const TexturePageEntry** entries = nullptr;
  int32_t entryCount = 0;  // entries in the array (frames, fill images or atlas pages)
  void* skeleton = nullptr;
  const uint8_t* dataMasks = nullptr;
  uint32_t dataMaskBytes = 0;  // bytes of all data masks together
  const char* name = nullptr;
  void* vectorPayload = nullptr;
  void* sequence = nullptr;
  CNineSliceData* nineSlice = nullptr;
  Sprite_GCProxy* gcProxy = nullptr;
  int32_t bboxMode = 0;
  float bboxLeft = 0.0f;
  float bboxTop = 0.0f;
  float bboxRight = 0.0f;
  float bboxBottom = 0.0f;
  int32_t frameCount = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  int32_t cullRadius = 0;
  int32_t ownedEntryCount = 0;
  int32_t index = 0;
  int32_t dataMaskCount = 0;
  float playbackSpeed = 30.0f;
  int32_t speedType = 0;
  int32_t kind = SPRITE_BITMAP;
  bool fromGameData = false;
  int32_t collisionKind = 1;
  bool masksOwned = false;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool separateMasks = true;
  bool entriesOwned = false;
  // The entry array (not the records) is this sprite's own copy.
  bool entryArrayOwned = false;
};

// ---- the table ----
void Sprite_Init();
bool Sprite_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
const char* Sprite_GetName(int32_t index);
void Sprite_InitTextures();
bool Sprite_Delete(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountLive();
void Sprite_ListIds(std::vector<int32_t>* list);
void Sprite_FreeAll();
// Skeletal sprites of the last SPRT load whose payload did not load, and the
// last of their messages (empty when none).
int32_t Sprite_SkeletonErrors(const char** lastError);
// Adds a sprite made at run time at the end of the table under the name
// (copied); returns its index.
int32_t Sprite_Add(CSprite* sprite, const char* name);
// A new empty sprite at the end of the table named "__newsprite<index>".
int32_t Sprite_NewEmpty();
// Takes back the last slot made by Sprite_NewEmpty (a load that failed), so
// the next sprite gets its index; a slot that is not the last is emptied.
void Sprite_GiveBack(int32_t index);
// The sprite of a slot in range, made (empty, named "__newsprite<index>"
// when the slot has no name) when the slot is empty; null out of range.
CSprite* Sprite_GetOrCreate(int32_t index);
// Gives the slot's sprite its index and table name again (after a Clear).
void Sprite_RestoreIdentity(int32_t index);
// Table operations of sprites made from sprites (SpriteCompose.cpp).
bool Sprite_Assign(int32_t destination, int32_t source);
int32_t Sprite_Duplicate(int32_t index);
// Gives the sprite one 64 x 64 frame of a filled circle in the current
// drawing colour (a joining player's stand-in); the index, or -1 without a
// surface to draw on.
int32_t Sprite_FillWithCircle(int32_t index);

bool Tile_EllipseOverlap(const TileQuad& s, const float ellipse[4]);
bool Tile_LineOverlap(const TileQuad& s, float x1, float y1, float x2, float y2);

float Float_WrapPositive(float a, float n);
int32_t Surface_FormatBytesPerPixel(uint32_t kind);

// Fills the data-file reader's and the instance area's sprite hooks and the
// SPRT loader.
void Sprites_InstallHooks();
// Fills the sprite entries of the collision hooks (shape data and the
// per-pixel tests); Sprites_InstallHooks calls it.
void Sprites_InstallCollisionHooks();
