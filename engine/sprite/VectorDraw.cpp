// Drawing of vector sprites: each subshape's vertices are transformed once into
// scratch tables, then fringe edges and triangles copy points into the batch.
// SWF clipping layers count up the stencil where they cover and count it back
// down when they end. Invariants: every render and sampler state a draw
// changes is put back before it returns; a clipping layer that raises the
// stencil always lowers it again within the same draw, so the stencil holds
// what it held before; no vertex index read here is outside the scratch
// tables (the reader checked every index against its vertex array, and parts
// beyond the tables' size are skipped or cut).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/Vector.h"

// Turns a placed vector sprite into coloured or textured triangles in the vertex batch.
// Vector_DrawSWF and Vector_DrawSVG build a placement matrix and the draw colours,
// VectorShape_Draw walks the style groups, VectorDrawSubshape finds the paint of each fill and
// line, and CVectorWriter emits the vertices. The parts share one static scratch, so a part's
// points and texture coordinates must be computed and written out before the next part is started.
// The tiled forms repeat the single draw per copy, and the CSprite methods and installed hooks
// lead to the same functions.
float SwfToPixelScale = 0.05f;

namespace {

// Indices are 16-bit, so the highest possible index is 65535 and a table of this many points has a
// slot for every index value.
constexpr int32_t kVectorMaxPoints = 65536;
// Render states a draw saves: colour writes, stencil enable, comparison,
// pass operation, reference, depth writes.
constexpr int32_t kVectorSavedStates[6] = {24, 25, 29, 28, 30, 4};
// Comparisons go to state 29 and operations to state 28, so the 8 of kStencilAlways and the 8 of
// kStencilDecrement are unrelated values.
constexpr int32_t kStencilAlways = 8, kStencilEqual = 3;
constexpr int32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;
constexpr int32_t kAddressRepeat = 0, kAddressClamp = 1;

// The shared scratch: transformed points and texture coordinates of the part
// being drawn (x, y pairs), sized once for the largest part allowed.
struct VectorScratch {
  // Each table holds 131072 floats (512 KiB), about 2 MiB together. The fringe tables are written
  // only for parts that have fringe offsets; otherwise they keep values of an earlier part.
  std::vector<float> points, fringe, uv, fringeUv;
  VectorScratch()
      : points(2 * kVectorMaxPoints),
        fringe(2 * kVectorMaxPoints),
        uv(2 * kVectorMaxPoints),
        fringeUv(2 * kVectorMaxPoints) {}
};
// Built on the first call and kept until the program ends, which spares an allocation per draw.
// Everyone gets the same tables, so two parts can't be prepared at the same time.
VectorScratch& VectorScratchTables() {
  static VectorScratch scratch;
  return scratch;
}

// Points are row vectors, so the translation sits in elements 12 and 13, where VectorApply reads
// it.
void VectorTranslation(float out[16], float x, float y) {
  Matrix_Identity(out);
  out[12] = x;
  out[13] = y;
}
void VectorScaling(float out[16], float x, float y) {
  Matrix_Identity(out);
  out[0] = x;
  out[5] = y;
}

// T(-ox, -oy) x S(xs, ys) x Rz(angle) x T(x, y).
void VectorPlacement(float out[16], float ox, float oy, float xs, float ys, float angle, float x, float y) {
  // Three temporaries are juggled so that no multiply writes into one of its own inputs. Moving
  // the origin to zero first makes scale and rotation turn about it: with origin 10, scale 2, no
  // rotation and x = 100, a point at 15 lands at (15 - 10) x 2 + 100 = 110.
  float a[16], b[16], c[16];
  VectorTranslation(a, -ox, -oy);
  VectorScaling(b, xs, ys);
  Matrix_Multiply(c, a, b);
  Matrix_BuildRotationZ(a, angle);
  Matrix_Multiply(b, c, a);
  VectorTranslation(a, x, y);
  Matrix_Multiply(out, b, a);
}

void VectorGradientSpace(float out[16]) {
  Matrix_Identity(out);
  // The factor is 1/32768, so with the 0.5 offset a coordinate of -16384 maps to 0, 0 to 0.5 and
  // 16384 to 1.
  out[0] = out[5] = 3.0517578e-5f;
  out[12] = out[13] = 0.5f;
}

uint32_t VectorAlphaByte(float alpha) {
  const float a = alpha * 255.0f;
  // Written as a negated test so that NaN also gives 0. The upper test comes before the conversion
  // because turning an out-of-range float into an integer is undefined. Fractions are cut: alpha
  // 0.5 gives 127.5 and so 127.
  if (!(a >= 0.0f)) return 0;
  if (a >= 256.0f) return 255;
  return std::min(uint32_t(a), 255u);
}

uint32_t VectorClampByte(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); }
uint32_t VectorByte(uint32_t word, int32_t c) { return (word >> (8 * c)) & 0xFF; }

// Colours of a solid (fill colour through the draw colour and transform).
uint32_t VectorSolidColour(uint32_t fill, uint32_t colour, const int32_t* multiplier, const int32_t* addend) {
  // Works byte by byte in 64 bits, so a large multiplier can't overflow, and clamps before
  // shifting so that no byte spills into its neighbour. Example: fill 255 and colour 128 give
  // 32640 >> 8 = 127; multiplier 128 makes that 63, and addend 10 makes it 73.
  uint32_t out = 0;
  for (int32_t c = 0; c < 4; ++c) {
    const int64_t product = (int64_t(VectorByte(fill, c)) * VectorByte(colour, c)) >> 8;
    out |= VectorClampByte(((product * multiplier[c]) >> 8) + addend[c]) << (8 * c);
  }
  return out;
}
uint32_t VectorTexturedColour(uint32_t colour, const int32_t* multiplier, const int32_t* addend) {
  // The same transform without a fill colour, since the texture brings its own. A byte of 255 with
  // multiplier 255 and addend 0 gives 65025 >> 8 = 254.
  uint32_t out = 0;
  for (int32_t c = 0; c < 4; ++c)
    out |= VectorClampByte(((int64_t(multiplier[c]) * VectorByte(colour, c)) >> 8) + addend[c]) << (8 * c);
  return out;
}

// The 2D affine part of a 4 x 4 row-vector matrix applied to (x, y).
inline void VectorApply(const float* m, float x, float y, float* ox, float* oy) {
  *ox = x * m[0] + y * m[4] + m[12];
  *oy = x * m[1] + y * m[5] + m[13];
}

// One part (fill or line) ready to write: transformed points, colours, and
// the texture with its coordinates (or none).
struct VectorPart {
  int32_t vertexCount = 0;
  // The index pointers are borrowed from the subshape's vectors, so a part is valid only while the
  // payload is.
  const uint16_t* triangles = nullptr;
  int32_t triangleCount = 0;
  const uint16_t* edges = nullptr;
  int32_t edgeCount = 0;  // 0 when no fringe is written
  // The inner colour goes to the shape's own vertices and the outer one to the displaced fringe
  // points; blending between the two across the fringe gives the soft edge.
  uint32_t inner = 0, outer = 0;
  GPUTexture* texture = nullptr;
  bool textured = false;  // format 24 with coordinates from the uv tables
  bool fixedUv = false;   // format 24 with one coordinate for every vertex
  float u = 0.0f, v = 0.0f;
};

// Writes one prepared part and is used as a temporary. It keeps references to the part and the
// scratch, so both must hold their final values before Write runs.
class CVectorWriter {
 public:
  explicit CVectorWriter(const VectorPart& part) : m_part(part), m_s(VectorScratchTables()) {
    // The format is fixed once per part, because the reservation and the step between vertices in
    // Put must agree on the vertex size.
    m_format = part.textured || part.fixedUv ? kVF_TextureColourPosition : kVF_PositionColour;
  }

  int32_t Write() {
    const int32_t maxVertices = VertexBuilder_MaxBatchVertices();
    // Large parts are split so that no reservation exceeds what a batch holds, on whole edges or
    // triangles. With a limit of 1000 vertices, 166 edges (996 vertices) go at once. The minimum
    // of 1 keeps the loops advancing even when the limit is tiny.
    const int32_t edgesPer = std::max(1, maxVertices / 6), trianglesPer = std::max(1, maxVertices / 3);
    for (int32_t done = 0; done < m_part.edgeCount;) {
      const int32_t n = std::min(edgesPer, m_part.edgeCount - done);
      // Every reservation must be followed by exactly as many Put calls as it asked for: six per
      // edge here, three per triangle below.
      Reserve(n * 6);
      for (int32_t i = done; i < done + n; ++i) {
        const int32_t a = m_part.edges[2 * i], b = m_part.edges[2 * i + 1];
        // An edge becomes a strip of two triangles between the shape and its fringe: inner a,
        // inner b, outer a, then outer a, inner b, outer b. They share the diagonal from outer a
        // to inner b, so no gap is left.
        Inner(a);
        Inner(b);
        Outer(a);
        Outer(a);
        Inner(b);
        Outer(b);
      }
      done += n;
    }
    for (int32_t done = 0; done < m_part.triangleCount;) {
      const int32_t n = std::min(trianglesPer, m_part.triangleCount - done);
      Reserve(n * 3);
      for (int32_t i = 3 * done; i < 3 * (done + n); ++i) Inner(m_part.triangles[i]);
      done += n;
    }
    return 2 * m_part.edgeCount + m_part.triangleCount;
  }

 private:
  void Reserve(int32_t n) {
    m_at = static_cast<uint8_t*>(VertexBuilder_Reserve(kPrim_TriangleList, m_part.texture, m_format, n));
  }
  void Put(float x, float y, float u, float v, uint32_t colour) {
    // The two layouts order their fields differently: the 24-byte one starts with the coordinates
    // and colour and ends with the position. The write position moves by the size of the structure
    // just written, so successive calls fill the reservation without holes.
    if (m_format == kVF_PositionColour) {
      GR_Vertex16* out = reinterpret_cast<GR_Vertex16*>(m_at);
      *out = GR_Vertex16{x, y, GR_Depth, colour};
      m_at += sizeof(GR_Vertex16);
    } else {
      GR_Vertex24* out = reinterpret_cast<GR_Vertex24*>(m_at);
      *out = GR_Vertex24{u, v, colour, x, y, GR_Depth};
      m_at += sizeof(GR_Vertex24);
    }
  }
  void Inner(int32_t k) {
    // A part without per-vertex coordinates falls back to its single u, v pair, which Put drops
    // when the format carries no coordinates.
    const float* uv = m_part.textured ? &m_s.uv[2 * size_t(k)] : nullptr;
    Put(m_s.points[2 * size_t(k)], m_s.points[2 * size_t(k) + 1], uv ? uv[0] : m_part.u, uv ? uv[1] : m_part.v,
        m_part.inner);
  }
  void Outer(int32_t k) {
    // Reads the fringe tables, which hold this part's values only if offsets were passed to the
    // transform. That is why the edge count is left at 0 whenever the fringe is off.
    const float* uv = m_part.textured ? &m_s.fringeUv[2 * size_t(k)] : nullptr;
    Put(m_s.fringe[2 * size_t(k)], m_s.fringe[2 * size_t(k) + 1], uv ? uv[0] : m_part.u, uv ? uv[1] : m_part.v,
        m_part.outer);
  }

  const VectorPart& m_part;
  VectorScratch& m_s;
  int32_t m_format;
  uint8_t* m_at = nullptr;
};

// Transforms `count` points (and their fringe points when offsets are given)
// into the scratch tables.
void VectorTransformPoints(const float* vertices, const float* offsets, int32_t count, const VectorDrawParams& p) {
  // The caller keeps `count` within kVectorMaxPoints; there is no check here.
  VectorScratch& s = VectorScratchTables();
  const float* m = p.matrix;
  for (int32_t k = 0; k < count; ++k) {
    VectorApply(m, vertices[2 * k], vertices[2 * k + 1], &s.points[2 * size_t(k)], &s.points[2 * size_t(k) + 1]);
  }
  if (offsets == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    const float ox = offsets[2 * k] * p.fringeWidth, oy = offsets[2 * k + 1] * p.fringeWidth;
    // The offset is a displacement, so it goes through the linear part of the matrix without the
    // translation, and is added to the point already transformed. An offset of (1, 0) with width
    // 20 under a scale of 0.05 moves the fringe point one pixel.
    s.fringe[2 * size_t(k)] = s.points[2 * size_t(k)] + ox * m[0] + oy * m[4];
    s.fringe[2 * size_t(k) + 1] = s.points[2 * size_t(k) + 1] + ox * m[1] + oy * m[5];
  }
}

// Texture coordinates from shape-space positions: (x, y) x map, then
// u' = u x scale + offset per axis.
struct VectorUvMap {
  // Has no default: VectorTexturedFill writes it before returning Draw, and the map is read only
  // then. The default scale and offset suit a gradient with its own texture, whose mapped
  // coordinates already run from 0 to 1.
  float m[16];
  float scaleU = 1.0f, scaleV = 1.0f, offsetU = 0.0f, offsetV = 0.0f;
};
void VectorComputeUvs(const float* vertices, const float* offsets, int32_t count, float fringeWidth,
                      const VectorUvMap& map) {
  VectorScratch& s = VectorScratchTables();
  for (int32_t k = 0; k < count; ++k) {
    float u = 0, v = 0;
    // Coordinates come from the untransformed shape position, so the paint stays fixed to the
    // shape however the sprite is moved, scaled or turned.
    VectorApply(map.m, vertices[2 * k], vertices[2 * k + 1], &u, &v);
    s.uv[2 * size_t(k)] = u * map.scaleU + map.offsetU;
    s.uv[2 * size_t(k) + 1] = v * map.scaleV + map.offsetV;
    if (offsets == nullptr) continue;
    // The fringe point is displaced in shape space by the same offset and width as in
    // VectorTransformPoints, so the paint continues across the fringe without a jump.
    VectorApply(map.m, vertices[2 * k] + offsets[2 * k] * fringeWidth,
                vertices[2 * k + 1] + offsets[2 * k + 1] * fringeWidth, &u, &v);
    s.fringeUv[2 * size_t(k)] = u * map.scaleU + map.offsetU;
    s.fringeUv[2 * size_t(k) + 1] = v * map.scaleV + map.offsetV;
  }
}

// A page entry of the sprite and its usable texture, or false.
bool VectorEntryTexture(const CSprite* sprite, int32_t index, const TexturePageEntry** entry, TextureEntry** texture) {
  // Covers a sprite without page entries, the index -1 and an empty slot. The outputs are
  // meaningful only when the function returns true.
  if (sprite->entries == nullptr || index < 0 || index >= sprite->entryCount || sprite->entries[index] == nullptr)
    return false;
  *entry = sprite->entries[index];
  *texture = Texture_GetForUse((*entry)->texture, true, false, false, true);
  return *texture != nullptr && (*texture)->gpuTexture != nullptr;
}

void VectorSetAddress(int32_t mode) {
  // Changes stage 0 for both axes; CVectorStateScope in the calling draw puts the earlier modes
  // back.
  RenderStateManager& rs = GR_RenderStates();
  rs.SetSamplerState(0, kSS_AddressU, mode);
  rs.SetSamplerState(0, kSS_AddressV, mode);
}

// NoFill drops just the fill, and the subshape's line is still drawn. SkipGroup also gives up the
// line and the remaining subshapes of the style group.
enum class VectorFillResult { Draw, NoFill, SkipGroup };

// Resolves a textured fill: texture, coordinate map and address mode.
VectorFillResult VectorTexturedFill(const CSprite* sprite, const VectorFillStyle& fill, const VectorDrawParams& p,
                                    GPUTexture** texture, VectorUvMap* map) {
  if (fill.type == kVectorFill_Gradient) {
    // With row vectors the left matrix acts first: shape space to the gradient square, then the
    // square to 0..1.
    Matrix_Multiply(map->m, fill.matrix, p.gradientSpace);
    if (fill.entry == -1) {
      if (fill.texture == -1) return VectorFillResult::NoFill;
      TextureEntry* t = Texture_GetForUse(fill.texture, true, false, false, true);
      if (t == nullptr || t->gpuTexture == nullptr) return VectorFillResult::NoFill;
      *texture = t->gpuTexture;
    } else {
      const TexturePageEntry* e = nullptr;
      TextureEntry* t = nullptr;
      if (!VectorEntryTexture(sprite, fill.entry, &e, &t)) return VectorFillResult::SkipGroup;
      *texture = t->gpuTexture;
      // Uses width - 1 so that a coordinate of 1 lands on the last texel column and not on the
      // image beside it. With x = 64, width 256 and a texel width of 1/1024, 0..1 maps to
      // 64/1024..319/1024.
      map->scaleU = float(e->width - 1) * t->texelWidth;
      map->scaleV = float(e->height - 1) * t->texelHeight;
      map->offsetU = float(e->x) * t->texelWidth;
      map->offsetV = float(e->y) * t->texelHeight;
    }
    VectorSetAddress(kAddressClamp);
    return VectorFillResult::Draw;
  }
  // Bitmap.
  if (fill.bitmapItem < 0) return VectorFillResult::NoFill;
  const VectorPayload* payload = Vector_Payload(sprite);
  // The item is looked up at draw time, so a position past the item list leaves the fill out.
  if (payload == nullptr || size_t(fill.bitmapItem) >= payload->items.size()) return VectorFillResult::NoFill;
  const VectorItem& item = payload->items[size_t(fill.bitmapItem)];
  std::memcpy(map->m, fill.matrix, sizeof map->m);
  if (item.entry >= 0) {
    const TexturePageEntry* e = nullptr;
    TextureEntry* t = nullptr;
    if (!VectorEntryTexture(sprite, item.entry, &e, &t)) return VectorFillResult::SkipGroup;
    *texture = t->gpuTexture;
    // A frame size of 0 is replaced by 1 to avoid dividing by it. The ratio allows for an image
    // stored at another size than its frame: with frameWidth 100 and width 50, coordinate 100
    // lands 50 texels past the entry's x.
    const float fw = e->frameWidth != 0 ? float(e->frameWidth) : 1.0f;
    const float fh = e->frameHeight != 0 ? float(e->frameHeight) : 1.0f;
    map->scaleU = float(e->width) / fw * t->texelWidth;
    map->scaleV = float(e->height) / fh * t->texelHeight;
    map->offsetU = float(e->x) * t->texelWidth;
    map->offsetV = float(e->y) * t->texelHeight;
  } else {
    // The size is divided by below, so a bitmap without a positive width and height is not drawn.
    if (item.texture == -1 || item.width <= 0 || item.height <= 0) return VectorFillResult::NoFill;
    TextureEntry* t = Texture_GetForUse(item.texture, true, false, false, true);
    if (t == nullptr || t->gpuTexture == nullptr) return VectorFillResult::NoFill;
    *texture = t->gpuTexture;
    map->scaleU = 1.0f / float(item.width);
    map->scaleV = 1.0f / float(item.height);
  }
  // Masking out bit 1 makes kinds 0 and 2 repeat; kinds 1 and 3 both leave 1 and clamp.
  VectorSetAddress((fill.kind & ~2) != 0 ? kAddressClamp : kAddressRepeat);
  return VectorFillResult::Draw;
}

// The solid-colour form of a part: untextured, or the solid texel.
void VectorSolidPart(VectorPart* part, const VectorDrawParams& p) {
  // Without textured solids the part keeps its null texture and the position-colour format. With
  // them, every vertex samples the same texel, so a user shader reads one constant value.
  if (p.texturedSolids) {
    part->fixedUv = true;
    part->texture = static_cast<GPUTexture*>(p.solidTexture);
    part->u = p.solidU;
    part->v = p.solidV;
  }
}

// Draws one subshape; false when the rest of its style group is skipped.
bool VectorDrawSubshape(const CSprite* sprite, const VectorStyleGroup& group, const VectorSubshape& sub,
                        const VectorDrawParams& p, int32_t* triangles) {
  const VectorColourTransform& ct = p.transform;
  // The fill is written before the line of the same subshape, so the outline ends up over its own
  // fill.
  if (sub.fillIndex >= 0 && !sub.fillTriangles.empty()) {
    const int32_t count = sub.FillVertexCount();
    // Writing more points than this would run past the scratch tables. The early return leaves out
    // the subshape's line too, but true lets the rest of the group go on.
    if (count > kVectorMaxPoints) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "SWF/Vector subshape has too many verts!!\n");
      return true;
    }
    const bool fringe = p.fringe && !sub.fillFringeOffsets.empty();
    if (fringe && int32_t(sub.fillFringeOffsets.size() / 2) > kVectorMaxPoints) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "SWF/Vector subshape has too many aa verts!!\n");
      return true;
    }
    const float* offsets = fringe ? sub.fillFringeOffsets.data() : nullptr;
    const VectorFillStyle& fill = group.fills[size_t(sub.fillIndex)];
    VectorPart part;
    part.vertexCount = count;
    part.triangles = sub.fillTriangles.data();
    part.triangleCount = int32_t(sub.fillTriangles.size() / 3);
    part.edges = sub.fillFringeEdges.data();
    part.edgeCount = fringe ? int32_t(sub.fillFringeEdges.size() / 2) : 0;
    bool draw = true;
    if (fill.type == kVectorFill_Solid) {
      part.inner = VectorSolidColour(fill.colour, p.colour, ct.multiplier, ct.addend);
      // The outer colour starts from the draw colour with byte 3 cleared, so that byte's product
      // is 0 and the result is just the clamped fringe addend. An addend of 0 there fades the edge
      // out completely.
      part.outer = VectorSolidColour(fill.colour, p.transparent, ct.multiplier, ct.fringeAddend);
      VectorSolidPart(&part, p);
    } else if (fill.type == kVectorFill_Gradient || fill.type == kVectorFill_Bitmap) {
      VectorUvMap map;
      const VectorFillResult r = VectorTexturedFill(sprite, fill, p, &part.texture, &map);
      if (r == VectorFillResult::SkipGroup) return false;
      draw = r == VectorFillResult::Draw;
      if (draw) {
        part.textured = true;
        part.inner = VectorTexturedColour(p.colour, ct.multiplier, ct.addend);
        part.outer = VectorTexturedColour(p.transparent, ct.multiplier, ct.fringeAddend);
        VectorComputeUvs(sub.fillVertices.data(), offsets, count, p.fringeWidth, map);
      }
    } else {
      draw = false;
    }
    if (draw) {
      // Done only once the paint is known to be usable, so a missing texture costs no transform.
      // It must come before Write, which reads the tables.
      VectorTransformPoints(sub.fillVertices.data(), offsets, count, p);
      *triangles += CVectorWriter(part).Write();
    }
  }
  if (sub.lineIndex >= 0 && !sub.lineTriangles.empty()) {
    // Lines are cut to the tables rather than skipped; their indices are 16-bit.
    const int32_t count = std::min(sub.LineVertexCount(), kVectorMaxPoints);
    const bool fringe = p.fringe && !sub.lineFringeOffsets.empty();
    // Lines have a plain colour and no fill style, so they take the solid path and never need
    // texture coordinates from the tables.
    const uint32_t colour = group.lineColours[size_t(sub.lineIndex)];
    VectorPart part;
    part.vertexCount = count;
    part.triangles = sub.lineTriangles.data();
    part.triangleCount = int32_t(sub.lineTriangles.size() / 3);
    part.edges = sub.lineFringeEdges.data();
    part.edgeCount = fringe ? int32_t(sub.lineFringeEdges.size() / 2) : 0;
    part.inner = VectorSolidColour(colour, p.colour, ct.multiplier, ct.addend);
    part.outer = VectorSolidColour(colour, p.transparent, ct.multiplier, ct.fringeAddend);
    VectorSolidPart(&part, p);
    VectorTransformPoints(sub.lineVertices.data(), fringe ? sub.lineFringeOffsets.data() : nullptr, count, p);
    *triangles += CVectorWriter(part).Write();
  }
  return true;
}

// The fringe width in shape units for a screen width of `level` pixels.
float VectorFringeWidth(const float* matrix, float level) {
  // Finds how long one shape unit is on screen by projecting the origin and the unit points on x
  // and y through the placement, world, view and projection matrices. The translation cancels out,
  // since only distances from the projected origin count.
  float world[16], view[16], projection[16], a[16], b[16], full[16];
  GR_GetMatrix(kMatrix_World, world);
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
  Matrix_Multiply(a, matrix, world);
  Matrix_Multiply(b, a, view);
  Matrix_Multiply(full, b, projection);
  int32_t vx = 0, vy = 0, vw = 0, vh = 0;
  GR_GetViewport(&vx, &vy, &vw, &vh);
  float sx[3], sy[3];
  const float px[3] = {0.0f, 1.0f, 0.0f}, py[3] = {0.0f, 0.0f, 1.0f};
  for (int32_t i = 0; i < 3; ++i) {
    const float x = px[i] * full[0] + py[i] * full[4] + full[12];
    const float y = px[i] * full[1] + py[i] * full[5] + full[13];
    const float w = px[i] * full[3] + py[i] * full[7] + full[15];
    // Projected coordinates span -1 to 1, a range of 2, so multiplying by the full viewport size
    // doubles every length; the 0.5 below corrects that. A w of 0 skips the division.
    sx[i] = (w != 0.0f ? x / w : x) * float(vw);
    sy[i] = (w != 0.0f ? y / w : y) * float(vh);
  }
  // Takes the longer axis, so under uneven scale the fringe reaches `level` pixels along that axis
  // and stays narrower along the other.
  const float l1 = std::hypot(sx[1] - sx[0], sy[1] - sy[0]), l2 = std::hypot(sx[2] - sx[0], sy[2] - sy[0]);
  const float r = 0.5f * std::fmax(l1, l2);
  // A unit of 0.05 pixels with level 1 gives a width of 20 units. A collapsed or non-finite
  // projection falls back to the level itself.
  return r > 0.0f && std::isfinite(r) ? level / r : level;
}

// Textured solids: under a user shader, with the first page entry's texture.
void VectorSolidTexel(const CSprite* sprite, VectorDrawParams* p) {
  // Without a user shader solids stay untextured. With one, they point at the top-left texel of
  // the sprite's first page entry.
  if (Shader_Pending() == nullptr) return;
  const TexturePageEntry* e = nullptr;
  TextureEntry* t = nullptr;
  if (!VectorEntryTexture(sprite, 0, &e, &t)) return;  // no entry: plain solids
  p->texturedSolids = true;
  p->solidTexture = t->gpuTexture;
  p->solidU = float(e->x) * t->texelWidth;
  p->solidV = float(e->y) * t->texelHeight;
}

void VectorDrawColours(uint32_t colour, float alpha, VectorDrawParams* p) {
  // The sprite alpha replaces byte 3 of the colour, whatever it held before.
  p->colour = (colour & 0xFFFFFFu) | VectorAlphaByte(alpha) << 24;
  p->transparent = colour & 0xFFFFFFu;
}

// Saves the render and sampler states a vector draw changes; puts them back.
class CVectorStateScope {
 public:
  CVectorStateScope() {
    RenderStateManager& rs = GR_RenderStates();
    // The index order is that of kVectorSavedStates, and ColourMask and DepthWrite rely on it:
    // slot 0 is state 24 and slot 5 is state 4. Reordering the array means changing both.
    for (int32_t i = 0; i < 6; ++i) m_states[i] = rs.GetRenderState(kVectorSavedStates[i]);
    m_address[0] = rs.GetSamplerState(0, kSS_AddressU);
    m_address[1] = rs.GetSamplerState(0, kSS_AddressV);
  }
  ~CVectorStateScope() {
    RenderStateManager& rs = GR_RenderStates();
    for (int32_t i = 0; i < 6; ++i) rs.SetRenderState(kVectorSavedStates[i], m_states[i]);
    rs.SetSamplerState(0, kSS_AddressU, m_address[0]);
    rs.SetSamplerState(0, kSS_AddressV, m_address[1]);
  }
  // A copy would put the states back a second time, possibly in the middle of another draw.
  CVectorStateScope(const CVectorStateScope&) = delete;
  CVectorStateScope& operator=(const CVectorStateScope&) = delete;
  int32_t ColourMask() const { return m_states[0]; }
  int32_t DepthWrite() const { return m_states[5]; }

 private:
  int32_t m_states[6];
  int32_t m_address[2];
};

void VectorDrawSWFObject(CSprite* sprite, const VectorPayload& payload, const VectorPlacedObject& object,
                         const float* frameTransform, const float* gradientSpace, uint32_t colour, uint32_t transparent,
                         bool fringeAllowed) {
  const VectorItem& item = payload.items[size_t(object.item)];
  // A placed object may also name an empty or bitmap item; those draw nothing by themselves, and
  // bitmaps appear through the fills that refer to them.
  if (item.type != kVectorItem_Shape) return;
  float matrix[16];
  // The object's own matrix acts first, in SWF units, and the frame transform then takes the
  // result to world pixels.
  Matrix_Multiply(matrix, object.matrix, frameTransform);
  VectorDrawParams p;
  p.matrix = matrix;
  p.gradientSpace = gradientSpace;
  p.colour = colour;
  p.transparent = transparent;
  p.fringe = fringeAllowed;
  // Worked out per object, because each matrix has its own scale and the fringe should keep the
  // same width on screen.
  if (fringeAllowed) p.fringeWidth = VectorFringeWidth(matrix, GR_SwfAntialiasLevel);
  std::memcpy(p.transform.multiplier, object.multiplier, sizeof object.multiplier);
  std::memcpy(p.transform.addend, object.addend, sizeof object.addend);
  std::memcpy(p.transform.fringeAddend, object.fringeAddend, sizeof object.fringeAddend);
  VectorSolidTexel(sprite, &p);
  VectorShape_Draw(sprite, item.groups, p);
}

// Tiles copies of the sprite over the view (`draw` places one copy).
template <class DrawOne>
void VectorDrawTiled(const CSprite* sprite, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                     float viewLeft, float viewTop, float viewWidth, float viewHeight, DrawOne draw) {
  // A zero scale would make the step between copies zero. The negated tests below also stop NaN
  // and a sprite without size.
  if (xscale == 0.0f || yscale == 0.0f) return;
  const float w = std::fabs(xscale) * float(sprite->width), h = std::fabs(yscale) * float(sprite->height);
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  // The distance from a copy's left or top edge to the point it is drawn at. A mirrored copy
  // extends the other way, hence the added size: origin 10, scale -1 and width 100 give 90, and a
  // copy drawn at 90 covers 0 to 100.
  float ox = float(sprite->xOrigin) * xscale, oy = float(sprite->yOrigin) * yscale;
  if (xscale < 0.0f) ox += w;
  if (yscale < 0.0f) oy += h;
  if (!tileH) viewLeft = 0.0f;
  if (!tileV) viewTop = 0.0f;
  const auto first = [](float start, float offset, float view, float step) {
    // On a tiled axis this finds the copy that starts at or just before the view's edge. With view
    // 0, offset 0, step 100 and start 130, c wraps to 30 and the first copy goes to -70; a c of
    // exactly 0 already starts on the edge and is kept.
    float c = start - view - offset;
    if (c < 0.0f || c >= step) c = Float_WrapPositive(c, step);
    return offset + view + (c > 0.0f ? c - step : c);
  };
  const float x0 = first(x, ox, viewLeft, w), y0 = first(y, oy, viewTop, h);
  // A count the view cannot show is capped rather than looped over.
  const auto count = [](bool tiled, float view, float step) {
    if (!tiled) return int64_t(1);
    // The extra copy makes up for the first one starting before the edge: a view of 250 with step
    // 100 gives 3 + 1 = 4 copies, reaching from -70 to 330 in the case above.
    const double n = std::ceil(double(view) / double(step)) + 1.0;
    return n >= 1.0 ? int64_t(std::fmin(n, 65536.0)) : int64_t(1);
  };
  const int64_t columns = count(tileH, viewWidth, w), rows = count(tileV, viewHeight, h);
  for (int64_t i = 0; i < columns; ++i) {
    // Positions are multiplied out from the first copy and not summed up, so rounding errors don't
    // build up over many copies.
    for (int64_t j = 0; j < rows; ++j) draw(x0 + float(i) * w, y0 + float(j) * h);
  }
}

}  // namespace

int32_t VectorShape_Draw(const CSprite* sprite, const std::vector<VectorStyleGroup>& groups,
                         const VectorDrawParams& params) {
  int32_t triangles = 0;
  for (const VectorStyleGroup& group : groups) {
    for (const VectorSubshape& sub : group.subshapes) {
      // Leaves just the current style group; the next group is still drawn.
      if (!VectorDrawSubshape(sprite, group, sub, params, &triangles)) break;
    }
  }
  return triangles;
}

void Vector_DrawSWF(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha) {
  const VectorPayload* payload = Vector_Payload(sprite);
  // An empty timeline is turned away here because the frame index is wrapped by the number of
  // frames below.
  if (payload == nullptr || payload->kind != SPRITE_SWF || payload->timeline.frames.empty()) return;
  const VectorFrame& f =
      payload->timeline.frames[size_t(Sprite_WrapFrame(frame, int32_t(payload->timeline.frames.size())))];
  const float s = SwfToPixelScale;
  float transform[16], gradientSpace[16];
  // The origin is in pixels but is subtracted before scaling, so it is first turned into SWF
  // units: 10 pixels become 200 units, and the scale of 0.05 brings them back to 10.
  VectorPlacement(transform, xOrigin / s, yOrigin / s, xscale * s, yscale * s, angle, x, y);
  VectorGradientSpace(gradientSpace);
  VectorDrawParams colours;
  VectorDrawColours(colour, alpha, &colours);
  // Must be made before the first state change. It goes out of scope after the last layer is
  // lowered, so the stencil work at the end still runs under this draw's own states.
  CVectorStateScope saved;
  RenderStateManager& rs = GR_RenderStates();
  // Holds the clipping layers in force, as pointers into the frame's object list, which does not
  // change during the draw.
  std::vector<const VectorPlacedObject*> clips;
  clips.reserve(f.objects.size());
  int32_t active = 0;
  const auto unclip = [&](const VectorPlacedObject* layer) {
    // Draws the layer's shape again with the same matrix and no fringe, so it covers the same
    // pixels it counted up. Colour and depth writes are off, so only the stencil changes.
    rs.SetRenderState(29, kStencilAlways);
    rs.SetRenderState(28, kStencilDecrement);
    rs.SetRenderState(24, 0);
    rs.SetRenderState(4, 0);
    VectorDrawSWFObject(sprite, *payload, *layer, transform, gradientSpace, colours.colour, colours.transparent, false);
  };
  for (const VectorPlacedObject& o : f.objects) {
    if (!o.present) continue;
    // Layers whose reach ends below this depth lower the stencil again.
    for (size_t i = clips.size(); i-- > 0;) {
      // A layer clips objects up to and including its clip depth: with clip depth 5, the object at
      // depth 6 ends it. This relies on the objects being listed by rising depth. Going backwards
      // keeps the remaining positions valid after an erase.
      if (clips[i]->clipDepth >= o.depth) continue;
      unclip(clips[i]);
      --active;
      // The reference follows the number of layers left, and the drawing states that unclip
      // switched off are restored so the next object is visible.
      rs.SetRenderState(30, active);
      rs.SetRenderState(29, kStencilEqual);
      rs.SetRenderState(28, kStencilKeep);
      rs.SetRenderState(24, saved.ColourMask());
      rs.SetRenderState(4, saved.DepthWrite());
      clips.erase(clips.begin() + std::ptrdiff_t(i));
    }
    const bool clip = o.clipDepth > 0;
    if (clip) {
      clips.push_back(&o);
      // The layer's shape passes everywhere and adds 1 where it covers, without writing colour or
      // depth. A pixel inside two nested layers thus reaches 2, and one inside a single layer
      // stays at 1.
      rs.SetRenderState(25, 1);
      rs.SetRenderState(29, kStencilAlways);
      rs.SetRenderState(28, kStencilIncrement);
      rs.SetRenderState(24, 0);
      rs.SetRenderState(4, 0);
      ++active;
    }
    // With no layer in force the object is drawn without a stencil test. A clipping layer has
    // already been counted in `active`, so its own draw keeps the stencil enabled.
    if (active == 0) rs.SetRenderState(25, 0);
    // Clipping layers get no fringe, so the stencil counts only the shape itself and not a soft
    // border around it.
    VectorDrawSWFObject(sprite, *payload, o, transform, gradientSpace, colours.colour, colours.transparent,
                        !clip && GR_SwfAntialias);
    if (clip) {
      // From here objects show only where the stencil equals the number of active layers, that is,
      // inside all of them. The count starts from 0, so the stencil must be 0 in the drawn area
      // beforehand.
      rs.SetRenderState(30, active);
      rs.SetRenderState(29, kStencilEqual);
      rs.SetRenderState(28, kStencilKeep);
      rs.SetRenderState(24, saved.ColourMask());
      rs.SetRenderState(4, saved.DepthWrite());
    }
  }
  // Layers that reach past the last object are still counted in the stencil and are lowered here.
  // The states need no reset in between, as nothing visible follows and `saved` restores them.
  for (size_t i = clips.size(); i-- > 0;) unclip(clips[i]);
}

void Vector_DrawSVG(CSprite* sprite, int32_t, float xOrigin, float yOrigin, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha) {
  // The frame index is ignored: the shape list is the same for every frame.
  const VectorPayload* payload = Vector_Payload(sprite);
  if (payload == nullptr || payload->kind != SPRITE_SVG) return;
  float transform[16], gradientSpace[16];
  VectorPlacement(transform, xOrigin, yOrigin, xscale, yscale, angle, x, y);
  VectorGradientSpace(gradientSpace);
  CVectorStateScope saved;
  VectorDrawParams p;
  VectorDrawColours(colour, alpha, &p);
  p.matrix = transform;
  p.gradientSpace = gradientSpace;
  // With the fringe off the width stays 0 and no offsets are used.
  p.fringe = GR_SvgAntialias;
  if (p.fringe) p.fringeWidth = VectorFringeWidth(transform, GR_SvgAntialiasLevel);
  for (int32_t c = 0; c < 4; ++c) {
    // The payload has no colour transform, so a fixed one is set. Full white on a white fill gives
    // 255 x 255 >> 8 = 254, then 254 x 255 >> 8 = 253.
    p.transform.multiplier[c] = 255;
    p.transform.addend[c] = p.transform.fringeAddend[c] = 0;
  }
  VectorSolidTexel(sprite, &p);
  VectorShape_Draw(sprite, payload->shapes, p);
}

void Vector_DrawSWFTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                         bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                         float alpha) {
  // Each copy is a full Vector_DrawSWF call with its own state saving and clipping, so no stencil
  // count carries over from one copy to the next. Tiled copies are not rotated.
  VectorDrawTiled(sprite, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth, viewHeight,
                  [&](float cx, float cy) {
                    Vector_DrawSWF(sprite, frame, float(sprite->xOrigin), float(sprite->yOrigin), cx, cy, xscale,
                                   yscale, 0.0f, colour, alpha);
                  });
}

void Vector_DrawSVGTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                         bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                         float alpha) {
  VectorDrawTiled(sprite, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth, viewHeight,
                  [&](float cx, float cy) {
                    Vector_DrawSVG(sprite, frame, float(sprite->xOrigin), float(sprite->yOrigin), cx, cy, xscale,
                                   yscale, 0.0f, colour, alpha);
                  });
}

void CSprite::DrawSWF(int32_t frame, float xOriginIn, float yOriginIn, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha) {
  Vector_DrawSWF(this, frame, xOriginIn, yOriginIn, x, y, xscale, yscale, angle, colour, alpha);
}

void CSprite::DrawVector(int32_t frame, float xOriginIn, float yOriginIn, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) {
  Vector_DrawSVG(this, frame, xOriginIn, yOriginIn, x, y, xscale, yscale, angle, colour, alpha);
}

void CSprite::DrawSWFTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                           float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                           float alpha) {
  Vector_DrawSWFTiled(this, frame, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth, viewHeight, colour,
                      alpha);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                              float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                              float alpha) {
  Vector_DrawSVGTiled(this, frame, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth, viewHeight, colour,
                      alpha);
}

void Vector_InstallHooks() {
  Sprite_Hooks.vectorLoad = [](CSprite* sprite, int32_t kind, const uint8_t* payload, uint32_t available) -> void* {
    // The result is not checked: a failed read leaves the sprite without payload, so the pointer
    // returned below tells the caller. Passing the sprite's current origin keeps the one from its
    // record.
    Vector_ReadPayload(*sprite, kind, payload, available, sprite->xOrigin, sprite->yOrigin);
    return sprite->vectorPayload;
  };
  Sprite_Hooks.vectorFree = [](CSprite*, int32_t, void* payload) {
    Vector_FreePayload(static_cast<VectorPayload*>(payload));
  };
  // ".yys" files loaded at run time: the whole file is an SWF payload.
  SpriteLoad_Hooks.loadSWF = [](CSprite* sprite, const uint8_t* bytes, size_t size, int32_t xOrigin,
                                int32_t yOrigin) {
    // The reader takes a 32-bit size, so a larger file is refused before the conversion could cut
    // its length.
    return size <= 0xFFFFFFFFu && sprite->LoadSWF(bytes, uint32_t(size), xOrigin, yOrigin);
  };
  SpriteDraw_Hooks.drawSWF = &Vector_DrawSWF;
  SpriteDraw_Hooks.drawVector = &Vector_DrawSVG;
  SpriteDraw_Hooks.drawSWFTiled = &Vector_DrawSWFTiled;
  SpriteDraw_Hooks.drawVectorTiled = &Vector_DrawSVGTiled;
}
