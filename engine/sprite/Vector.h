// Vector sprites: the pre-triangulated shapes of SWF (kind 1) and SVG (kind 3)
// sprites, read from a payload once and drawn by transforming vertices into
// the batch. Invariants: a payload is checked whole while it is read (every
// count and length against the bytes left, every triangle and fringe index
// against the vertex array it indexes), so a record in memory never indexes
// outside its own arrays; a payload that fails a check leaves the sprite
// without payload, frames or masks. Textures made while reading (gradients,
// bitmap items) belong to the payload and go with it.
#pragma once

#include <cstdint>
#include <vector>

class CSprite;

// ---- records --------------------------------------------------------------------------------

enum VectorFillType : int32_t {
  kVectorFill_None = 0,
  kVectorFill_Solid = 1,
  kVectorFill_Gradient = 2,
  kVectorFill_Bitmap = 3
};

struct VectorGradientStop {
  int32_t ratio;
  uint32_t colour;
};

struct VectorFillStyle {
  int32_t type = kVectorFill_None;
  uint32_t colour = 0;  // solid
  // Gradient: 0 linear, 1 radial (others: no texture); bitmap: the fill kind.
  int32_t kind = 0;
  // Gradient: the sprite's page entry holding the image, or -1 (own texture).
  int32_t entry = -1;
  // Bitmap: the item list position of the bitmap, or -1.
  int32_t bitmapItem = -1;
  float matrix[16] = {};  // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5 as a row-vector 4 x 4
  std::vector<VectorGradientStop> stops;
  int32_t texture = -1;  // a gradient's own texture id
};

// Every index array has been checked against the vertex array it indexes;
// fringe offsets are either absent or one per vertex.
struct VectorSubshape {
  int32_t kept = 0;
  int32_t fillIndex = -1;
  int32_t lineIndex = -1;
  std::vector<float> fillVertices;      // x, y pairs
  std::vector<uint16_t> fillTriangles;  // triples
  std::vector<float> lineVertices;
  std::vector<uint16_t> lineTriangles;
  std::vector<uint16_t> fillFringeEdges;  // pairs
  std::vector<float> fillFringeOffsets;   // one pair per fill vertex
  std::vector<uint16_t> lineFringeEdges;
  std::vector<float> lineFringeOffsets;
  int32_t FillVertexCount() const { return int32_t(fillVertices.size() / 2); }
  int32_t LineVertexCount() const { return int32_t(lineVertices.size() / 2); }
};

// A style group of an SWF shape item, or one shape of an SVG payload.
struct VectorStyleGroup {
  std::vector<VectorFillStyle> fills;
  std::vector<uint32_t> lineColours;
  std::vector<VectorSubshape> subshapes;
};

enum VectorItemType : int32_t { kVectorItem_Empty = 0, kVectorItem_Shape = 1, kVectorItem_Bitmap = 2 };

struct VectorItem {
  int32_t type = kVectorItem_Empty;
  int32_t id = 0;
  float bounds[4] = {};  // shape
  std::vector<VectorStyleGroup> groups;
  // Bitmap: the sprite's page entry (version 8 and later) or an own texture.
  int32_t bitmapKind = 0;
  int32_t entry = -1;
  int32_t texture = -1;
  int32_t width = 0, height = 0;
};

struct VectorPlacedObject {
  bool present = false;
  int32_t item = -1;
  int32_t depth = 0;
  int32_t clipDepth = 0;
  // Per byte 0-3 of a colour word.
  int32_t multiplier[4] = {};
  int32_t addend[4] = {};
  int32_t fringeAddend[4] = {};
  float unused[4] = {};
  float matrix[16] = {};
};

struct VectorFrame {
  float bounds[4] = {};  // left, right, top, bottom in pixels
  std::vector<VectorPlacedObject> objects;
};

struct VectorTimeline {
  int32_t kept = 0;
  float bounds[4] = {};  // left, right, top, bottom in pixels
  int32_t width = 0, height = 0;
  std::vector<VectorFrame> frames;
};

// What a vector sprite's payload pointer holds.
struct VectorPayload {
  int32_t kind = 0;  // 1 SWF, 3 SVG
  int32_t version = 4;
  // SWF.
  std::vector<VectorItem> items;
  VectorTimeline timeline;
  // SVG: bounds left, right, top, bottom and the shapes, drawn as one.
  float bounds[4] = {};
  std::vector<VectorStyleGroup> shapes;
};

// ---- reading ---------------------------------------------------------------------------------

// Reads an SWF (kind 1) or SVG (kind 3) payload of `size` bytes into the
// sprite, replacing any payload it held, with the origin given (a sprite from
// the game data keeps its record's origin and box). On success the sprite's
// kind, frame count, size, box, masks and cull radius follow the payload.
// A null or bad payload leaves the sprite empty (no payload, no frames),
// writes why to the error console and returns false. This is also the entry
// of ".yys" files: their bytes are a whole SWF payload. CSprite::LoadSWF and
// CSprite::LoadSVG are this with the kind given.
bool Vector_ReadPayload(CSprite& sprite, int32_t kind, const uint8_t* bytes, uint32_t size, int32_t xOrigin,
                        int32_t yOrigin);
// Frees a payload and unloads its textures.
void Vector_FreePayload(VectorPayload* payload);
// The sprite's payload, or null when it has none of a vector kind.
VectorPayload* Vector_Payload(const CSprite* sprite);

// The bounds (left, top, right, bottom) of a frame: an SWF frame's own, or
// the SVG shape list's; false for a sprite without a vector payload or an SWF
// frame index outside the timeline.
bool Vector_FrameBounds(const CSprite* sprite, int32_t frame, float box[4]);
// The gradient colour at a ratio (clamped to 0-255).
uint32_t Vector_GradientColour(const std::vector<VectorGradientStop>& stops, int32_t ratio);
// Fills mask bits (rowBytes x rows bytes, already zero) from a run-length
// stream: each byte is a run of (byte & 0x7F) + 1 pixels of bit 7's value.
// Runs that pass the end of the mask are cut.
void Vector_DecodeMask(const uint8_t* runs, uint32_t length, uint8_t* bits, uint32_t maskBytes);

// ---- drawing ---------------------------------------------------------------------------------

// The size of one SWF shape unit in pixels.
extern float SwfToPixelScale;

// The colour transform of one draw: a multiplier and two addends per byte.
struct VectorColourTransform {
  int32_t multiplier[4];
  int32_t addend[4];
  int32_t fringeAddend[4];
};

struct VectorDrawParams {
  const float* matrix = nullptr;         // shape space to world (4 x 4)
  const float* gradientSpace = nullptr;  // the gradient square to 0..1
  float fringeWidth = 0.0f;              // in shape units
  bool fringe = false;
  bool texturedSolids = false;
  uint32_t colour = 0;       // bytes 0-3
  uint32_t transparent = 0;  // the colour with byte 3 cleared
  VectorColourTransform transform{};
  void* solidTexture = nullptr;  // GPUTexture* of the first page entry
  float solidU = 0.0f, solidV = 0.0f;
};

// Writes the triangles of one item's style groups (an SWF shape item or the
// SVG shape list); returns the triangles written (fill and line triangles and
// two per fringe edge).
int32_t VectorShape_Draw(const CSprite* sprite, const std::vector<VectorStyleGroup>& groups,
                         const VectorDrawParams& params);

void Vector_DrawSWF(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);
void Vector_DrawSVG(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);
void Vector_DrawSWFTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                         bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                         float alpha);
void Vector_DrawSVGTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                         bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                         float alpha);

// Fills the sprite hooks of vector payloads and the vector entries of the
// sprite drawing hooks.
void Vector_InstallHooks();
