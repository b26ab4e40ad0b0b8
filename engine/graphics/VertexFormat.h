// Vertex formats: the three fixed formats the engine draws its own geometry
// in (named by their stride), and the table of formats built at run time
// (ids with bit 0x1000000 set). A fixed format is never a record: its id is
// its stride. An id is never reused, so an id that is not in the table names
// nothing and is never used to index anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/gpu/GpuTypes.h"

// Fixed formats.
constexpr int32_t kVF_PositionColour = 16;               // x, y, z, colour
constexpr int32_t kVF_TextureColourPosition = 24;        // u, v, colour, x, y, z
constexpr int32_t kVF_PositionNormalColourTexture = 36;  // x, y, z, nx, ny, nz, colour, u, v
// Bit that marks a run-time format id.
constexpr int32_t kVF_CustomBit = 0x1000000;

struct GR_Vertex16 {
  float x, y, z;
  uint32_t colour;
};
struct GR_Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
struct GR_Vertex36 {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(GR_Vertex16) == 16 && sizeof(GR_Vertex24) == 24 && sizeof(GR_Vertex36) == 36);

// Element types.
enum VertexElementType : int32_t {
  kVET_Float1 = 1,
  kVET_Float2 = 2,
  kVET_Float3 = 3,
  kVET_Float4 = 4,
  kVET_Colour = 5,
  kVET_UByte4 = 6,
};

// Usages (also the usage numbers of shader input signatures).
enum VertexUsage : int32_t {
  kVU_Invalid = 0,
  kVU_Position = 1,
  kVU_Colour = 2,
  kVU_Normal = 3,
  kVU_TexCoord = 4,
  kVU_BlendWeight = 5,
  kVU_BlendIndices = 6,
  kVU_PSize = 7,
  kVU_Tangent = 8,
  kVU_Binormal = 9,
  kVU_TessFactor = 10,
  kVU_PositionT = 11,
  kVU_Fog = 12,
  kVU_Depth = 13,
  kVU_Sample = 14,
};

// Usage masks the built-in shader pairs draw (bit 1 << usage).
constexpr uint32_t kVF_MaskPositionColour = 6;
constexpr uint32_t kVF_MaskPositionColourTexture = 22;
constexpr uint32_t kVF_MaskPositionNormalColourTexture = 30;

struct VertexFormatElement {
  int32_t offset;
  int32_t type;
  int32_t usage;
  int32_t bit;
};

// One input-element description for the device. The semantic is the usage
// number; the name is put in when a layout is made.
struct VertexInputElement {
  int32_t usage;
  uint32_t semanticIndex;
  GpuFormat format;
  uint32_t offset;
};

class VertexFormat {
 public:
  VertexFormat() = default;
  ~VertexFormat();
  VertexFormat(const VertexFormat&) = delete;
  VertexFormat& operator=(const VertexFormat&) = delete;

  // Appends an element after the last one. Refuses (false) past 32 elements.
  bool AddElement(int32_t type, int32_t usage, int32_t bit);
  bool Equals(const VertexFormat& other) const;

  int32_t id = 0;
  int32_t elementCount = 0;
  VertexFormatElement* elements = nullptr;      // engine block of elementCount entries
  VertexInputElement* inputElements = nullptr;  // built when the format is entered
  uint32_t elementMask = 0;
  int32_t stride = 0;
  uint32_t usageMask = 0;

  // Table links (the table owns entered formats).
  VertexFormat* tablePrev = nullptr;
  VertexFormat* tableNext = nullptr;
};

// Type table columns (0 for other types).
int32_t VertexFormat_TypeBytes(int32_t type);
int32_t VertexFormat_TypeComponents(int32_t type);
int32_t VertexFormat_TypeUnitBytes(int32_t type);
GpuFormat VertexFormat_TypeDeviceFormat(int32_t type);
// "POSITION", "COLOR" ...; "INVALID" for usage 0 and for any number outside 0-14.
const char* VertexFormat_UsageName(int32_t usage);

// The format of a run-time id, or null (fixed ids and unknown ids give null).
VertexFormat* VertexFormat_Get(int32_t id);
// Takes ownership of a finished format: gives it the next id (the counter
// starts at 0 and is never reused), enters it in the table and builds its
// input-element descriptions. Returns the id.
int32_t VertexFormat_Enter(VertexFormat* format);
// Flushes the vertex batch; removes and frees the format when the id is in
// the table. An unknown id does nothing (false).
bool VertexFormat_Delete(int32_t id);
// At game end: flush, then free every format.
void VertexFormat_FreeAll();
// For tests: free every format and restart the id counter at 0.
void VertexFormat_ResetForTests();

void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexFormat_ReleaseInputElements(VertexFormat* format);

// Reverses every 4-byte unit of every element of count vertices starting at
// byte offset of data. size < 0 is unbounded (and with wrap does nothing);
// with a size no byte outside [0, size) is touched: without wrap the run is
// cut to the whole vertices that fit, with wrap addresses go modulo size.
void VertexFormat_ByteSwapVertices(const VertexFormat* format, uint8_t* data, int32_t count, int64_t offset,
                                   int64_t size, bool wrap);
