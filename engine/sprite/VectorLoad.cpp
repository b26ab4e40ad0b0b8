// Reading of SWF and SVG vector payloads into their records, the textures made
// while reading (gradients, bitmap items) and the run-length collision masks.
// Invariants: the reader never looks at a byte outside [payload, payload +
// size): every count is checked against the bytes left before anything is
// allocated for it, and every stored index against the array it indexes; the
// sprite is changed only once the whole payload has read, so a refusal leaves
// it empty and never half-filled.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/data/ByteStream.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/Vector.h"
#include "engine/value/MemoryManager.h"

namespace {

// A stored coordinate of 200 becomes 10 pixels. Twips() applies this factor; words read through
// Float() are taken unscaled.
constexpr float kVectorTwipsToPixels = 0.05f;
// All owned masks of one sprite together; a box that asks for more is a bad
// payload rather than a reason to claim gigabytes.
constexpr uint64_t kVectorMaxMaskBytes = uint64_t(64) << 20;

// A matrix from six stored words: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
void VectorMatrixFromWords(const float w[6], float out[16]) {
  // Element (row, column) sits at out[column * 4 + row], so the translation words w[2] and w[5]
  // land at 12 and 13. The z row stays an identity row, and whatever is not set below must be
  // zero.
  std::memset(out, 0, 16 * sizeof(float));
  out[0] = w[0];
  out[4] = w[1];
  out[12] = w[2];
  out[1] = w[3];
  out[5] = w[4];
  out[13] = w[5];
  out[10] = 1.0f;
  out[15] = 1.0f;
}

// Reads the payload in one forward pass of little-endian 32-bit words. Its bool methods return
// false as soon as something is refused, and callers must pass that on at once, because the
// position then no longer stands at a record boundary.
class CVectorReader {
 public:
  CVectorReader(const uint8_t* bytes, uint32_t size, int32_t kind) : m_bytes(bytes), m_size(size), m_kind(kind) {}

  bool Read(VectorPayload* out);
  const char* Error() const { return m_error; }
  uint64_t ErrorAt() const { return m_errorAt; }
  // The masks' run-length streams (bytes, length), in order.
  std::vector<std::pair<const uint8_t*, uint32_t>> masks;

 private:
  // Keeps only the first message and its position, so an outer caller cannot overwrite the real
  // cause. It returns false so that a check can refuse and leave in one statement.
  bool Fail(const char* what) {
    if (m_error == nullptr) {
      m_error = what;
      m_errorAt = m_at;
    }
    return false;
  }
  // m_at never passes m_size, because each advance is checked or clamped first; without that, this
  // unsigned subtraction would wrap to a huge number and let later checks pass.
  uint64_t Left() const { return m_size - m_at; }
  bool Word(int32_t* out) {
    if (Left() < 4) return Fail("the payload ends inside a record");
    const uint32_t v = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 | uint32_t(m_bytes[m_at + 2]) << 16 |
                       uint32_t(m_bytes[m_at + 3]) << 24;
    m_at += 4;
    *out = int32_t(v);
    return true;
  }
  bool Float(float* out) {
    int32_t w = 0;
    if (!Word(&w)) return false;
    // The word's bits are reinterpreted as a float, not converted by value. NaN and infinity
    // therefore come through unchanged.
    std::memcpy(out, &w, sizeof *out);
    return true;
  }
  bool Twips(float* out) {
    int32_t w = 0;
    if (!Word(&w)) return false;
    *out = float(w) * kVectorTwipsToPixels;
    return true;
  }
  bool Skip(uint64_t bytes) {
    if (Left() < bytes) return Fail("a block runs past the end of the payload");
    m_at += bytes;
    return true;
  }
  // A count whose elements take at least `minBytes` each of what is left.
  bool Count(int32_t* out, uint64_t minBytes, const char* what) {
    if (!Word(out)) return false;
    // With minBytes 8, a count of 10 needs 80 bytes still unread. The negative test comes first
    // because the unsigned conversion would turn such a count into an enormous one. Callers resize
    // arrays straight from the result, so this bounds the allocation.
    if (*out < 0 || uint64_t(*out) * minBytes > Left()) return Fail(what);
    return true;
  }
  // A byte block of `length` bytes padded to a multiple of 4.
  bool Block(int64_t length, const uint8_t** out) {
    if (length < 0 || uint64_t(length) > Left()) return Fail("a byte block runs past the end of the payload");
    *out = m_bytes + m_at;
    // A length of 5 advances by 8. The clamp on the next line accepts a last block whose padding
    // is absent, while the block's own bytes have already been checked in full.
    const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
    m_at += std::min<uint64_t>(padded, Left());
    return true;
  }
  bool Floats(int32_t count, std::vector<float>* out) {
    // Two floats per element, x and y pairs. The count is not checked here: Subshape() has already
    // compared all its array sizes with the bytes left.
    out->resize(size_t(count) * 2);
    for (float& f : *out)
      if (!Float(&f)) return false;
    return true;
  }
  // Index words truncated to 16 bits, each below `limit`.
  bool Indices(int32_t count, int32_t per, int32_t limit, std::vector<uint16_t>* out) {
    out->resize(size_t(count) * size_t(per));
    for (uint16_t& index : *out) {
      int32_t w = 0;
      if (!Word(&w)) return false;
      // The limit is tested after truncation, so a stored 65537 counts as index 1 and passes when
      // the array has at least two vertices. What is kept is exactly the value that was tested.
      index = uint16_t(w);
      if (index >= limit) return Fail("an index lies outside its vertex array");
    }
    return true;
  }
  bool Swf() const { return m_kind == SPRITE_SWF; }

  bool FillStyle(VectorFillStyle* fill, int32_t itemCount);
  bool Subshape(VectorSubshape* sub, int32_t fills, int32_t lines);
  bool Shape(VectorStyleGroup* group, int32_t itemCount);
  bool Bitmap(VectorItem* item);
  bool ReadSWF(VectorPayload* out);
  bool ReadSVG(VectorPayload* out);
  bool Masks(int32_t count);

  const uint8_t* m_bytes;
  uint64_t m_size;
  // Offset of the next unread byte, also reported as the error position. When a word was read and
  // then rejected, it points just past that word.
  uint64_t m_at = 0;
  int32_t m_kind;
  // Applies when the SWF header carries no version word. SVG leaves it at 4 too, which is why
  // version tests for shapes ask Swf() first.
  int32_t m_version = 4;
  // Points into the caller's payload, not to a copy. ReadSWF() sets it before any item is read,
  // since bitmaps of kind 0 need these bytes.
  const uint8_t* m_tables = nullptr;
  uint32_t m_tableBytes = 0;
  VectorPayload* m_payload = nullptr;
  const char* m_error = nullptr;
  uint64_t m_errorAt = 0;
};

// Reads one style, whose length depends on its type, version and kind. Every word must be consumed
// even if it is not kept, or the next style would start at the wrong place. itemCount is the
// number of items read before the current one.
bool CVectorReader::FillStyle(VectorFillStyle* fill, int32_t itemCount) {
  int32_t type = 0;
  if (!Word(&type)) return false;
  if (type == kVectorFill_Solid) {
    int32_t colour = 0;
    if (!Word(&colour)) return false;
    fill->type = type;
    fill->colour = uint32_t(colour);
    return true;
  }
  if (type != kVectorFill_Gradient && type != kVectorFill_Bitmap) return true;  // one word, an empty style
  fill->type = type;
  if (!Word(&fill->kind)) return false;
  if (type == kVectorFill_Gradient) {
    // SWF before version 8 has no entry word: the gradient has its own texture.
    if ((!Swf() || m_version >= 8) && !Word(&fill->entry)) return false;
  } else {
    int32_t bitmapId = 0;
    if (!Word(&bitmapId)) return false;
    // SWF: the first earlier item whose id is the bitmap id; SVG keeps -1.
    for (int32_t i = 0; Swf() && i < itemCount; ++i) {
      // Only items before the current one are searched, so a shape cannot refer to itself or to a
      // later bitmap. If no id matches, bitmapItem is left as it was and the payload is still
      // accepted.
      if (m_payload->items[size_t(i)].id == bitmapId) {
        fill->bitmapItem = i;
        break;
      }
    }
  }
  float words[6];
  for (float& w : words)
    if (!Float(&w)) return false;
  VectorMatrixFromWords(words, fill->matrix);
  if (!Skip(12)) return false;  // the third matrix row
  if (type == kVectorFill_Bitmap) return true;
  int32_t stops = 0;
  // A stop takes two words, a ratio and a colour, hence the minimum of 8 bytes.
  if (!Count(&stops, 8, "a gradient's stop count exceeds the payload")) return false;
  fill->stops.resize(size_t(stops));
  for (VectorGradientStop& s : fill->stops) {
    int32_t colour = 0;
    if (!Word(&s.ratio) || !Word(&colour)) return false;
    s.colour = uint32_t(colour);
  }
  // SVG gradients, and SWF gradients of other kinds, leave here with their stops read but no
  // texture made.
  if (!Swf() || (fill->kind != 0 && fill->kind != 1)) return true;
  // SWF gradients get their texture at once: a 256 x 1 ramp or a 64 x 64 disc.
  if (fill->kind == 0) {
    uint32_t ramp[256];
    // Column i holds the colour at ratio i, so the 256 columns cover the whole ratio range one to
    // one.
    for (int32_t i = 0; i < 256; ++i) ramp[i] = Vector_GradientColour(fill->stops, i);
    fill->texture = Texture_CreateFromPixels(256, 1, ramp, sizeof ramp, kGPUKind_RGBA8);
  } else {
    std::vector<uint32_t> disc(64 * 64);
    for (int32_t r = 0; r < 64; ++r) {
      for (int32_t c = 0; c < 64; ++c) {
        // The centre is pixel (31, 31) and the radius 31. Column 62 of row 31 has distance 31 and
        // ratio 255; the corner (63, 63) has distance about 45.25 and ratio 372, which
        // Vector_GradientColour() clamps to the last colour.
        const float d = std::sqrt(float((c - 31) * (c - 31) + (r - 31) * (r - 31)));
        disc[size_t(r * 64 + c)] = Vector_GradientColour(fill->stops, int32_t(d / 31.0f * 255.0f));
      }
    }
    fill->texture = Texture_CreateFromPixels(64, 64, disc.data(), uint32_t(disc.size() * 4), kGPUKind_RGBA8);
  }
  return true;
}

bool CVectorReader::Subshape(VectorSubshape* sub, int32_t fills, int32_t lines) {
  int32_t h[12] = {};
  // The header is three words followed by up to nine array counts. SWF below version 5 stores five
  // counts, version 5 adds the two for the fill fringe, and version 6 and SVG add the two for the
  // line fringe. Counts that are not stored stay 0 and their arrays read as empty.
  const int32_t words = !Swf() || m_version >= 6 ? 12 : m_version >= 5 ? 10 : 8;
  for (int32_t i = 0; i < words; ++i)
    if (!Word(&h[i])) return false;
  sub->kept = h[0];
  sub->fillIndex = h[1];
  sub->lineIndex = h[2];
  // Only the upper end is refused, so a negative index passes and is stored as it is. The same
  // holds for the line index.
  if (sub->fillIndex >= fills) return Fail("a subshape names a fill style the shape does not have");
  if (sub->lineIndex >= lines) return Fail("a subshape names a line style the shape does not have");
  // Words per element of the nine arrays, in stored order: 2 for a point or an edge, 3 for a
  // triangle. Three triangles thus add 3 * 3 * 4 = 36 bytes to the total.
  static const int32_t kPer[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
  uint64_t total = 0;
  for (int32_t a = 0; a < 9; ++a) {
    // A negative count must go before the sum, where its unsigned form could wrap the total to a
    // small number and let the arrays through.
    if (h[3 + a] < 0) return Fail("a subshape has a negative count");
    total += uint64_t(h[3 + a]) * uint64_t(kPer[a]) * 4;
  }
  if (total > Left()) return Fail("a subshape's arrays run past the end of the payload");
  const int32_t vertices = h[3], lineVertices = h[6];
  // Offsets are matched to vertices by position, so there is either none at all or exactly one for
  // each vertex.
  if (h[9] != 0 && h[9] != vertices) return Fail("fill fringe offsets are not one per fill vertex");
  if (h[11] != 0 && h[11] != lineVertices) return Fail("line fringe offsets are not one per line vertex");
  if (!Floats(vertices, &sub->fillVertices)) return false;
  if (!Skip(uint64_t(h[4]) * 8)) return false;  // array 2 plays no part in drawing
  // The order of the calls is the order of the arrays in the payload, and && stops at the first
  // refusal. Triangles and fringe edges are checked against the vertex array they belong to: fill
  // indices against vertices, line indices against lineVertices.
  return Indices(h[5], 3, vertices, &sub->fillTriangles) && Floats(lineVertices, &sub->lineVertices) &&
         Indices(h[7], 3, lineVertices, &sub->lineTriangles) && Indices(h[8], 2, vertices, &sub->fillFringeEdges) &&
         Floats(h[9], &sub->fillFringeOffsets) && Indices(h[10], 2, lineVertices, &sub->lineFringeEdges) &&
         Floats(h[11], &sub->lineFringeOffsets);
}

bool CVectorReader::Shape(VectorStyleGroup* group, int32_t itemCount) {
  int32_t fills = 0, lines = 0, subshapes = 0;
  // The minimums are the shortest possible records: one type word for a fill, one colour word for
  // a line, and eight header words, 32 bytes, for a subshape.
  if (!Count(&fills, 4, "a fill style count exceeds the payload") ||
      !Count(&lines, 4, "a line style count exceeds the payload") ||
      !Count(&subshapes, 32, "a subshape count exceeds the payload"))
    return false;
  group->fills.resize(size_t(fills));
  for (VectorFillStyle& f : group->fills)
    if (!FillStyle(&f, itemCount)) return false;
  group->lineColours.resize(size_t(lines));
  for (uint32_t& c : group->lineColours) {
    int32_t w = 0;
    if (!Word(&w)) return false;
    c = uint32_t(w);
  }
  group->subshapes.resize(size_t(subshapes));
  // The style counts are handed down so that each subshape's indices are checked against the
  // arrays just filled.
  for (VectorSubshape& s : group->subshapes)
    if (!Subshape(&s, fills, lines)) return false;
  return true;
}

// Pixels of a bitmap item below version 8, or null when they cannot be made.
uint8_t* VectorDecodeBitmap(int32_t kind, int32_t itemWidth, int32_t itemHeight, const uint8_t* tables,
                            uint32_t tableBytes, const uint8_t* data, uint32_t dataBytes, const uint8_t* alpha,
                            uint32_t alphaBytes, const uint8_t* palette, uint32_t paletteBytes, int32_t* width,
                            int32_t* height) {
  *width = itemWidth;
  *height = itemHeight;
  // Each case yields four bytes per pixel in a block the caller must release with
  // MemoryManager_Free, or null. The item's size stands as the result's size unless a decoder
  // writes its own.
  switch (kind) {
    case 0: {
      // The shared tables go in front. Two whole streams meet at the tables' end
      // of image and the data's start of image; those markers go, or the decoder
      // would stop at the tables.
      std::vector<uint8_t> joined(tables, tables + tableBytes);
      const uint8_t* rest = data;
      uint32_t restBytes = dataBytes;
      // Both markers must be present: if either is missing the two parts are joined unchanged,
      // since removing just one would damage a stream that is already continuous.
      if (joined.size() >= 2 && joined[joined.size() - 2] == 0xFF && joined.back() == 0xD9 && restBytes >= 2 &&
          rest[0] == 0xFF && rest[1] == 0xD8) {
        joined.resize(joined.size() - 2);
        rest += 2;
        restBytes -= 2;
      }
      joined.insert(joined.end(), rest, rest + restBytes);
      return JPEG_DecodeQuiet(joined.data(), joined.size(), width, height);
    }
    case 1:
      return JPEG_DecodeQuiet(data, dataBytes, width, height);
    case 2: {
      uint8_t* pixels = JPEG_DecodeQuiet(data, dataBytes, width, height);
      if (pixels == nullptr) return nullptr;
      ByteStream compressed(const_cast<uint8_t*>(alpha), int64_t(alphaBytes));
      ByteStream inflated(0);
      // The alpha plane has one byte per pixel of the decoded image, so the count uses the
      // decoder's size and not the item's. A shorter plane refuses the bitmap, and the decoded
      // pixels must be released on that path.
      const uint64_t count = uint64_t(*width) * uint64_t(*height);
      if (alphaBytes == 0 || compressed.Inflate(&inflated) != 0 || uint64_t(inflated.position) < count) {
        MemoryManager_Free(pixels);
        return nullptr;
      }
      for (uint64_t i = 0; i < count; ++i) pixels[i * 4 + 3] = inflated.data[i];
      return pixels;
    }
    case 3: {
      uint8_t* pixels = nullptr;
      return ReadPNG(data, dataBytes, &pixels, width, height) ? pixels : nullptr;
    }
    case 4:
      return ReadGIF(data, dataBytes, width, height, false, false);
    case 5:
    case 8: {
      const size_t bytes = Image_BlockBytes(itemWidth, itemHeight);
      // Index rows are padded to a multiple of 4 bytes: a width of 5 takes 8 bytes per row. The
      // output rows have no padding, so the two offsets below are computed differently.
      const uint64_t stride = (uint64_t(itemWidth) + 3) & ~uint64_t(3);
      if (bytes == 0 || stride * uint64_t(itemHeight) > dataBytes) return nullptr;
      // A palette entry is four bytes; a trailing part of an entry is not counted, which keeps
      // e[3] inside the palette.
      const uint32_t entries = paletteBytes / 4;
      uint8_t* pixels = ImageBlock_Allocate(bytes, true);
      if (pixels == nullptr) return nullptr;
      for (int32_t y = 0; y < itemHeight; ++y) {
        for (int32_t x = 0; x < itemWidth; ++x) {
          const uint8_t index = data[uint64_t(y) * stride + uint64_t(x)];
          if (index >= entries) continue;  // outside the palette: clear
          const uint8_t* e = palette + size_t(index) * 4;
          uint8_t* out = pixels + (size_t(y) * size_t(itemWidth) + size_t(x)) * 4;
          // Bytes 0 and 2 change places between the stored order and the RGBA texture; byte 3, the
          // alpha, keeps its place.
          out[0] = e[2];
          out[1] = e[1];
          out[2] = e[0];
          out[3] = e[3];
        }
      }
      return pixels;
    }
    case 6:
    case 7:
    case 9: {
      const size_t bytes = Image_BlockBytes(itemWidth, itemHeight);
      // These kinds hold four bytes per pixel without row padding, so the data must be at least as
      // long as the output. Extra bytes are ignored.
      if (bytes == 0 || bytes > dataBytes) return nullptr;
      uint8_t* pixels = ImageBlock_Allocate(bytes, false);
      if (pixels == nullptr) return nullptr;
      for (size_t i = 0; i < bytes; i += 4) {
        pixels[i] = data[i + 2];
        pixels[i + 1] = data[i + 1];
        pixels[i + 2] = data[i];
        pixels[i + 3] = data[i + 3];
      }
      return pixels;
    }
    default:
      return nullptr;
  }
}

// Fills in one bitmap item. False means a broken payload and ends the whole read; an image that
// merely fails to decode still returns true, because its bytes were consumed and the following
// items can be read.
bool CVectorReader::Bitmap(VectorItem* item) {
  if (!Word(&item->bitmapKind) || !Word(&item->width) || !Word(&item->height)) return false;
  // From version 8 on the item carries no image bytes, only an entry word.
  if (m_version >= 8) return Word(&item->entry);
  int32_t dataBytes = 0, alphaBytes = 0, paletteBytes = 0;
  if (!Word(&dataBytes) || !Word(&alphaBytes) || !Word(&paletteBytes)) return false;
  // The three lengths are added in 64 bits, as three large 32-bit values could overflow and appear
  // to fit.
  if (dataBytes < 0 || alphaBytes < 0 || paletteBytes < 0 ||
      uint64_t(dataBytes) + uint64_t(alphaBytes) + uint64_t(paletteBytes) > Left())
    return Fail("a bitmap's image blocks run past the end of the payload");
  const uint8_t* data = m_bytes + m_at;
  const uint8_t* alpha = data + dataBytes;
  const uint8_t* palette = alpha + alphaBytes;
  const uint8_t* block = nullptr;
  // Data, alpha and palette lie back to back and are padded once, after the last. Lengths of 5, 2
  // and 4 make 11 bytes and advance by 12; padding each one separately would lose the position.
  if (!Block(int64_t(dataBytes) + alphaBytes + paletteBytes, &block)) return false;
  if (item->bitmapKind < 0 || item->bitmapKind > 9) return true;  // nothing is made
  int32_t width = 0, height = 0;
  uint8_t* pixels =
      VectorDecodeBitmap(item->bitmapKind, item->width, item->height, m_tables, m_tableBytes, data, uint32_t(dataBytes),
                         alpha, uint32_t(alphaBytes), palette, uint32_t(paletteBytes), &width, &height);
  if (pixels == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "SWF bitmap %d of kind %d could not be decoded\n", item->id,
                           item->bitmapKind);
    return true;
  }
  // The decoded size replaces the stored one, so that the item agrees with its texture where an
  // image's own header says otherwise.
  item->width = width;
  item->height = height;
  item->texture =
      Texture_CreateFromPixels(width, height, pixels, uint32_t(Image_BlockBytes(width, height)), kGPUKind_RGBA8);
  MemoryManager_Free(pixels);
  return true;
}

bool CVectorReader::Masks(int32_t count) {
  // The minimum of 4 bytes per mask in the callers' Count() covers the length word, so this resize
  // is already bounded.
  masks.resize(size_t(count));
  for (auto& m : masks) {
    int32_t length = 0;
    if (!Word(&length)) return false;
    const uint8_t* bytes = nullptr;
    if (!Block(length, &bytes)) return false;
    // Only a pointer into the payload is kept. The runs must be decoded while the caller's buffer
    // is still alive, which Vector_ReadPayload() does before it returns.
    m = {bytes, uint32_t(length)};
  }
  return true;
}

bool CVectorReader::ReadSWF(VectorPayload* out) {
  int32_t w0 = 0;
  if (!Word(&w0)) return false;
  int64_t tableBytes = w0;
  // The top bit of the first word announces a version word, and the other 31 bits are the table
  // length. 0x80000010 means 16 table bytes with a version following; a plain 16 means the same
  // tables and version 4.
  if ((uint32_t(w0) & 0x80000000u) != 0) {
    tableBytes = uint32_t(w0) & 0x7FFFFFFFu;
    if (!Word(&m_version)) return false;
  }
  out->version = m_version;
  if (!Block(tableBytes, &m_tables)) return false;
  m_tableBytes = uint32_t(tableBytes);
  int32_t items = 0;
  if (!Count(&items, 8, "the item count exceeds the payload")) return false;
  // Sized once before the loop, so the item references stay valid and FillStyle() can look up
  // earlier items through m_payload.
  out->items.resize(size_t(items));
  for (int32_t i = 0; i < items; ++i) {
    VectorItem& item = out->items[size_t(i)];
    int32_t type = 0;
    if (!Word(&type) || !Word(&item.id)) return false;
    // An item of another type is taken to be just its type and id words: nothing more is consumed,
    // and its slot remains so that later indices still fit.
    if (type == kVectorItem_Shape) {
      item.type = type;
      for (float& b : item.bounds)
        if (!Float(&b)) return false;
      int32_t groups = 0;
      if (!Count(&groups, 12, "a shape's style group count exceeds the payload")) return false;
      item.groups.resize(size_t(groups));
      for (VectorStyleGroup& g : item.groups)
        if (!Shape(&g, i)) return false;
    } else if (type == kVectorItem_Bitmap) {
      item.type = type;
      if (!Bitmap(&item)) return false;
    }
  }
  VectorTimeline& t = out->timeline;
  int32_t frames = 0, maskCount = 0;
  // A frame takes at least 20 bytes: its object count and four bounds words.
  if (!Word(&t.kept) || !Count(&frames, 20, "the frame count exceeds the payload")) return false;
  for (float& b : t.bounds)
    if (!Twips(&b)) return false;
  if (!Count(&maskCount, 4, "the mask count exceeds the payload") || !Word(&t.width) || !Word(&t.height)) return false;
  t.frames.resize(size_t(frames));
  for (VectorFrame& f : t.frames) {
    int32_t objects = 0;
    // The 100 bytes are the whole size of a placed object: 48 for its twelve words, 16 for the
    // unused values, 24 for the matrix and 12 for the skipped row.
    if (!Count(&objects, 100, "a frame's object count exceeds the payload")) return false;
    for (float& b : f.bounds)
      if (!Twips(&b)) return false;
    f.objects.resize(size_t(objects));
    for (VectorPlacedObject& o : f.objects) {
      int32_t w[12];
      for (int32_t& v : w)
        if (!Word(&v)) return false;
      o.present = w[0] != 0;
      o.item = w[1];
      o.depth = w[2];
      o.clipDepth = w[3];
      // Checked here once, so that a stored item number can index the item array directly.
      if (o.item < 0 || o.item >= items) return Fail("a placed object names an item the payload does not have");
      static const int32_t kOrder[4] = {2, 1, 0, 3};  // words 6, 5, 4, 7 and 10, 9, 8, 11
      for (int32_t c = 0; c < 4; ++c) {
        o.multiplier[c] = w[4 + kOrder[c]];
        o.addend[c] = w[8 + kOrder[c]];
        // The fringe takes the same addend as the inner vertices, so an added
        // colour does not stop short of the anti-aliased edge.
        o.fringeAddend[c] = o.addend[c];
      }
      for (float& u : o.unused)
        if (!Twips(&u)) return false;
      float m[6];
      for (float& v : m)
        if (!Float(&v)) return false;
      VectorMatrixFromWords(m, o.matrix);
      if (!Skip(12)) return false;
    }
  }
  // The masks come last in the payload, although their count was read ahead of the frames.
  return Masks(maskCount);
}

bool CVectorReader::ReadSVG(VectorPayload* out) {
  int32_t unused = 0, shapes = 0, maskCount = 0;
  if (!Word(&unused)) return false;
  for (float& b : out->bounds)
    if (!Float(&b)) return false;
  if (!Count(&shapes, 12, "the shape count exceeds the payload")) return false;
  out->shapes.resize(size_t(shapes));
  // SVG has no items, so the count of 0 leaves bitmap fills without an item. The shape records are
  // otherwise read by the same code as those of SWF.
  for (VectorStyleGroup& g : out->shapes)
    if (!Shape(&g, 0)) return false;
  if (!Count(&maskCount, 4, "the mask count exceeds the payload") || !Word(&out->timeline.width) ||
      !Word(&out->timeline.height))
    return false;
  return Masks(maskCount);
}

bool CVectorReader::Read(VectorPayload* out) {
  // Must be set before reading starts, because FillStyle() reaches the items through it. Every
  // kind other than SPRITE_SWF is read as SVG; the caller admits only these two.
  m_payload = out;
  out->kind = m_kind;
  return m_kind == SPRITE_SWF ? ReadSWF(out) : ReadSVG(out);
}

void VectorFreeStyleGroups(std::vector<VectorStyleGroup>& groups) {
  for (VectorStyleGroup& g : groups) {
    for (VectorFillStyle& f : g.fills) {
      if (f.texture != -1) Texture_Unload(f.texture);
      // Marks the texture as gone, so a second pass over the same groups unloads nothing twice.
      f.texture = -1;
    }
  }
}

// Decodes the masks over the sprite's box; false when the box cannot hold them.
bool VectorBuildMasks(CSprite& s, const std::vector<std::pair<const uint8_t*, uint32_t>>& masks) {
  s.FreeMasks();
  // Having nothing to build counts as success. The caller must have set collisionKind and the box
  // before this call.
  if (s.collisionKind != 1 || masks.empty()) return true;
  const int64_t rows = MaskSpan(s.bboxTop, s.bboxBottom);
  // Rows are padded to whole bytes: a span of 17 pixels takes 3 bytes. Every mask has this same
  // size, because all are laid over the same box.
  const int64_t rowBytes = (MaskSpan(s.bboxLeft, s.bboxRight) + 7) / 8;
  const uint64_t bytes = uint64_t(rows) * uint64_t(rowBytes);
  if (rows <= 0 || rowBytes <= 0 || bytes * masks.size() > kVectorMaxMaskBytes) return false;
  s.ownedMasks = static_cast<CollisionMask*>(std::calloc(masks.size(), sizeof(CollisionMask)));
  s.ownedMaskCount = int32_t(masks.size());
  s.masksOwned = true;
  for (size_t i = 0; i < masks.size(); ++i) {
    s.ownedMasks[i].size = int32_t(bytes);
    // The bits must start at zero: Vector_DecodeMask() only sets bits and leaves the rest as they
    // are.
    s.ownedMasks[i].bits = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    Vector_DecodeMask(masks[i].first, masks[i].second, s.ownedMasks[i].bits, uint32_t(bytes));
  }
  return true;
}

int32_t VectorCullRadius(const CSprite& s, bool roundUp) {
  const float xs[2] = {s.bboxLeft, s.bboxRight}, ys[2] = {s.bboxTop, s.bboxBottom};
  double best = 0.0;
  for (float x : xs) {
    for (float y : ys) {
      const double dx = double(x) - s.xOrigin, dy = double(y) - s.yOrigin;
      // The farthest corner from the origin gives the radius, so the circle encloses the box at
      // any rotation. A box from (0, 0) to (30, 40) with its origin at (0, 0) gives 50.
      best = std::fmax(best, std::sqrt(dx * dx + dy * dy));
    }
  }
  return SpriteInt(roundUp ? std::ceil(best) : best);
}

void VectorEmptySprite(CSprite& s) {
  // The pointer is treated as a VectorPayload only for these two kinds, so the sprite's kind must
  // still be the one that was in force when the payload was attached.
  if (auto* old = static_cast<VectorPayload*>(s.vectorPayload); old != nullptr && (s.kind == 1 || s.kind == 3))
    Vector_FreePayload(old);
  s.vectorPayload = nullptr;
  s.frameCount = 0;
  s.FreeMasks();
}

}  // namespace

uint32_t Vector_GradientColour(const std::vector<VectorGradientStop>& stops, int32_t ratio) {
  if (stops.empty()) return 0;
  // Clamping lets callers pass ratios beyond the end, as the corners of the radial disc do.
  const int32_t t = std::clamp(ratio, 0, 255);
  if (t < stops.front().ratio) return stops.front().colour;
  if (t >= stops.back().ratio) return stops.back().colour;
  // The loop cannot run off the end: t is below the last stop's ratio here, so it stops there at
  // the latest.
  size_t i = 0;
  while (stops[i].ratio < t) ++i;
  // The first stop at or past t: at stop 0 (t equals its ratio) that colour.
  if (i == 0) return stops[0].colour;
  const int64_t span = int64_t(stops[i].ratio) - stops[i - 1].ratio;
  // Stored ratios are any 32-bit value: the differences are formed in 64 bits.
  const int64_t e = span == 0 ? 0 : ((int64_t(t) - stops[i - 1].ratio) * 256) / span;
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int64_t a = (stops[i - 1].colour >> shift) & 0xFF, b = (stops[i].colour >> shift) & 0xFF;
    // e is the blend weight in 256ths. Between ratio 0 with a byte of 200 and ratio 255 with a
    // byte of 100, t = 128 gives e = 128 and 100 + 50 = 150. Each of the four colour bytes is
    // blended on its own, with fractions dropped.
    const int64_t c = a * (256 - e) / 256 + b * e / 256;
    out |= uint32_t(std::clamp<int64_t>(c, 0, 255)) << shift;
  }
  return out;
}

void Vector_DecodeMask(const uint8_t* runs, uint32_t length, uint8_t* bits, uint32_t maskBytes) {
  const uint64_t total = uint64_t(maskBytes) * 8;
  uint64_t bit = 0;
  for (uint32_t i = 0; i < length && bit < total; ++i) {
    // The low seven bits hold the run length less one and the top bit says whether its pixels are
    // set. 0x82 is three set bits; starting at bit 6 they put 0x03 into byte 0 and 0x80 into byte
    // 1. Runs cross row ends freely, and the last is cut at the mask's end.
    const uint64_t run = std::min<uint64_t>((runs[i] & 0x7F) + 1u, total - bit);
    if ((runs[i] & 0x80) != 0) {
      for (uint64_t k = 0; k < run; ++k) bits[(bit + k) >> 3] |= uint8_t(0x80 >> ((bit + k) & 7));
    }
    bit += run;
  }
}

// The payload owns the textures stored in its items and gradients, so they are unloaded before the
// delete. Styles that refer to a bitmap hold only an item index and release nothing.
void Vector_FreePayload(VectorPayload* payload) {
  if (payload == nullptr) return;
  for (VectorItem& item : payload->items) {
    VectorFreeStyleGroups(item.groups);
    if (item.texture != -1) Texture_Unload(item.texture);
    item.texture = -1;
  }
  VectorFreeStyleGroups(payload->shapes);
  delete payload;
}

VectorPayload* Vector_Payload(const CSprite* sprite) {
  // The kind is tested before the cast, since the pointer is meaningful as a VectorPayload only
  // for these two kinds.
  if (sprite == nullptr || (sprite->kind != SPRITE_SWF && sprite->kind != SPRITE_SVG)) return nullptr;
  return static_cast<VectorPayload*>(sprite->vectorPayload);
}

bool Vector_FrameBounds(const CSprite* sprite, int32_t frame, float box[4]) {
  const VectorPayload* p = Vector_Payload(sprite);
  if (p == nullptr) return false;
  const float* b = p->bounds;
  if (p->kind == SPRITE_SWF) {
    if (frame < 0 || size_t(frame) >= p->timeline.frames.size()) return false;
    b = p->timeline.frames[size_t(frame)].bounds;
  }
  // Stored bounds run left, right, top, bottom while the box is left, top, right, bottom, so the
  // middle two change places: 0, 100, 0, 50 becomes 0, 0, 100, 50. SVG has a single box and
  // ignores the frame number.
  box[0] = b[0];
  box[1] = b[2];
  box[2] = b[1];
  box[3] = b[3];
  return true;
}

bool Vector_ReadPayload(CSprite& sprite, int32_t kind, const uint8_t* bytes, uint32_t size, int32_t xOrigin,
                        int32_t yOrigin) {
  // The old contents go first, so they are lost even when the new payload is refused.
  VectorEmptySprite(sprite);
  // Sprites of the game data are named only once their record has loaded.
  const char* name = sprite.name != nullptr ? sprite.name : "(loading)";
  if (kind != SPRITE_SWF && kind != SPRITE_SVG) return false;
  if (bytes == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Vector sprite \"%s\": no payload\n", name);
    return false;
  }
  auto payload = std::make_unique<VectorPayload>();
  CVectorReader reader(bytes, size, kind);
  if (!reader.Read(payload.get())) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Vector sprite \"%s\": %s (at byte %llu of %u); it stays empty\n",
                           name, reader.Error(), static_cast<unsigned long long>(reader.ErrorAt()), size);
    // The payload is released into Vector_FreePayload() because textures may already have been
    // made before the read failed, and these have to be unloaded as well.
    Vector_FreePayload(payload.release());
    return false;
  }
  const bool swf = kind == SPRITE_SWF;
  const VectorTimeline& t = payload->timeline;
  // Bounds as left, right, top, bottom.
  const float* b = swf ? t.bounds : payload->bounds;
  const bool masked = !reader.masks.empty();
  // With masks present the stored width and height are used as they are; otherwise the size comes
  // from the bounds.
  if (masked) {
    sprite.width = t.width;
    sprite.height = t.height;
  } else if (swf) {
    // SWF takes the right and bottom edges themselves as the size, while SVG takes the
    // differences. Bounds from 10 to 110 give a width of 110 for SWF and 100 for SVG.
    sprite.width = SpriteInt(b[1]);
    sprite.height = SpriteInt(b[3]);
  } else {
    sprite.width = SpriteInt(double(b[1]) - double(b[0]));
    sprite.height = SpriteInt(double(b[3]) - double(b[2]));
  }
  // Sprites from the game data keep the collision kind, box and origin they already have. This
  // block must run before the masks and the cull radius, which are both computed from those
  // fields.
  if (!sprite.fromGameData) {
    sprite.collisionKind = masked ? 1 : 0;
    sprite.bboxMode = 0;
    sprite.preload = true;
    sprite.bboxLeft = b[0];
    sprite.bboxTop = b[2];
    sprite.bboxRight = b[1];
    sprite.bboxBottom = b[3];
    sprite.xOrigin = xOrigin;
    sprite.yOrigin = yOrigin;
  }
  if (!VectorBuildMasks(sprite, reader.masks)) {
    Platform_ConsolePrintf(PlatformConsole::Error,
                           "Vector sprite \"%s\": its masks are too large for its box; it stays empty\n", name);
    Vector_FreePayload(payload.release());
    return false;
  }
  sprite.frameCount = swf ? int32_t(t.frames.size()) : 1;
  sprite.transparent = true;
  // SVG rounds the radius up before the integer conversion; SWF passes it on unrounded.
  sprite.cullRadius = VectorCullRadius(sprite, !swf);
  sprite.kind = kind;
  // Ownership moves to the sprite only here, after the last step that can fail, together with the
  // kind that tells Vector_Payload() and VectorEmptySprite() how to treat the pointer.
  sprite.vectorPayload = payload.release();
  return true;
}

bool CSprite::LoadSWF(const uint8_t* payload, uint32_t size, int32_t xOriginIn, int32_t yOriginIn) {
  return Vector_ReadPayload(*this, SPRITE_SWF, payload, size, xOriginIn, yOriginIn);
}

bool CSprite::LoadSVG(const uint8_t* payload, uint32_t size, int32_t xOriginIn, int32_t yOriginIn) {
  return Vector_ReadPayload(*this, SPRITE_SVG, payload, size, xOriginIn, yOriginIn);
}

void CSprite::FreeSWFData() {
  // The test on the kind makes this do nothing for a sprite of another type. The kind itself stays
  // set afterwards, with a null payload, so a second call is harmless.
  if (kind == SPRITE_SWF) VectorEmptySprite(*this);
}

void CSprite::FreeSVGData() {
  if (kind == SPRITE_SVG) VectorEmptySprite(*this);
}
