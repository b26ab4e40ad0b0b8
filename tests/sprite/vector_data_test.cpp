// Vector payloads read into sprites: the layouts chosen by the SWF version,
// bitmap items of every kind, gradient textures, run-length masks, the size,
// box and cull radius taken from the payload, the SPRT and ".yys" paths, and
// bad payloads, which leave the sprite empty with a message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/sprite/image_fixtures.h"
#include "tests/sprite/vector_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace vector_data_test {

namespace {

// The suite adds no state of its own to VectorDeviceTest. Its tests describe a payload, change the
// description, write it to bytes and load those into a VectorSpriteFixture.
class VectorDataTest : public VectorDeviceTest {};

// A shape of one gradient fill (stops black to white) over the square.
DataFileVecShapeDesc GradientShape(int32_t kind) {
  // The kind goes through unchecked, so tests can ask for a linear gradient (0), a radial one (1)
  // or an unknown one. The square uses fill 0, and its line index of -1 means it has no outline.
  DataFileVecFillDesc g;
  g.type = 2;
  g.kind = kind;
  g.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
  DataFileVecShapeDesc shape;
  shape.fills = {g};
  shape.subshapes = {VectorSquare(10, 0, -1, true)};
  return shape;
}

// Tables, alpha and palette stay empty; callers whose kind needs them set them afterwards.
DataFileSwfItemDesc BitmapItem(int32_t id, int32_t kind, int32_t w, int32_t h, Bytes data) {
  DataFileSwfItemDesc b;
  b.type = 2;
  b.id = id;
  b.bitmapKind = kind;
  b.width = w;
  b.height = h;
  b.data = std::move(data);
  return b;
}

}  // namespace

TEST_F(VectorDataTest, WordZeroGivesVersionFourLayouts) {
  DataFileSwfDesc d = VectorOneShapeSwf(GradientShape(0));
  d.versionWord = false;  // word 0 = 0: no tables, version 4
  d.items.push_back(BitmapItem(7, 6, 1, 1, {1, 2, 3, 4}));
  const std::vector<uint8_t> bytes = DataFileWrite_SwfPayload(d);
  // OR-ing the four bytes gives 0 just when each of them is 0, so this proves that the payload
  // really starts with a zero word.
  ASSERT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, bytes));
  const VectorPayload* p = f.Payload();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->version, 4);
  ASSERT_EQ(p->items.size(), 2u);
  const VectorFillStyle& fill = p->items[0].groups[0].fills[0];
  EXPECT_EQ(fill.entry, -1) << "no entry word below version 8";
  EXPECT_NE(fill.texture, -1);
  const VectorSubshape& sub = p->items[0].groups[0].subshapes[0];
  // The square has four corners and is drawn as two triangles, hence six indices.
  EXPECT_EQ(sub.FillVertexCount(), 4);
  EXPECT_EQ(sub.fillTriangles.size(), 6u);
  EXPECT_TRUE(sub.fillFringeOffsets.empty()) << "an 8-word header has no fringe arrays";
  // The bitmap item carried its image data: raw bytes 2, 1, 0, 3.
  EXPECT_EQ(Pixels(p->items[1].texture), std::vector<uint32_t>{0x04010203u});
  EXPECT_EQ(f.sprite.kind, SPRITE_SWF);
  EXPECT_EQ(f.sprite.frameCount, 1);

  // The same description from version 8 reads its entry words and fringe arrays.
  d.versionWord = true;
  d.items.pop_back();
  // Loading again replaces the sprite's payload, so Payload() is asked anew and the references
  // taken above are not used any more.
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  EXPECT_EQ(f.Payload()->version, 8);
  // Four vertices with an x and a y offset each make 8 numbers.
  EXPECT_EQ(f.Payload()->items[0].groups[0].subshapes[0].fillFringeOffsets.size(), 8u);
}

TEST_F(VectorDataTest, BitmapKindsDecodeByKind) {
  const Bytes rgb = {200, 100, 50, 200, 100, 50};
  const Bytes jpeg = MakeJpeg(2, 1, 3, rgb);
  // The cut falls at half the byte count, wherever that is in the stream: the parts are meant to
  // be joined again before decoding.
  const size_t cut = jpeg.size() / 2;
  const Bytes head(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut)),
      tail(jpeg.begin() + std::ptrdiff_t(cut), jpeg.end());
  // Tables that are a whole stream (ending in end-of-image) before data that starts a new one.
  Bytes wholeTables = head, wholeData = {0xFF, 0xD8};
  // Joined as they stand, the two parts would have an end marker and a second start marker in the
  // middle. The reader has to drop both to get the original stream back.
  wholeTables.insert(wholeTables.end(), {0xFF, 0xD9});
  wholeData.insert(wholeData.end(), tail.begin(), tail.end());
  uint8_t alpha[2] = {0x11, 0x22};
  Bytes packedAlpha(64);
  // compress2 reads this as the room available and writes back the size used, so the buffer is cut
  // to it afterwards.
  uLongf packedBytes = packedAlpha.size();
  ASSERT_EQ(compress2(packedAlpha.data(), &packedBytes, alpha, 2, 9), Z_OK);
  packedAlpha.resize(packedBytes);
  GifLayout gif;
  gif.screenWidth = gif.width = 2;
  // Three bytes per colour: index 1 is 40, 50, 60, which comes out as 0xFF3C3228 with red in the
  // lowest byte.
  gif.palette = {10, 20, 30, 40, 50, 60};
  gif.indices = {1, 0};

  // For JPEG rows the colours are compared within a tolerance, so pixels gives nothing but the
  // alpha there, and an empty list means opaque.
  struct Case {
    int32_t kind;
    Bytes tables, data, alpha, palette;
    std::vector<uint32_t> pixels;  // empty: no texture
    bool nearJpeg;
  };
  // In the palette rows the two 9s pad a row of 2 pixels to 4 bytes and must not be read as
  // pixels. Index 1 of kind 5 picks 1, 2, 3, 4 and gives 0x04010203. In kind 8, index 5 lies past
  // the single palette colour and gives 0. Kind 10 is unknown and gets no texture.
  const std::vector<Case> cases = {
      {0, head, tail, {}, {}, {}, true},
      {0, wholeTables, wholeData, {}, {}, {}, true},
      {1, {}, jpeg, {}, {}, {}, true},
      {2, {}, jpeg, packedAlpha, {}, {0x11u << 24, 0x22u << 24}, true},
      {3, {}, MakeRgbaPng(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), {}, {}, {0x04030201u, 0x08070605u}, false},
      {4, {}, MakeGif(gif), {}, {}, {0xFF3C3228u, 0xFF1E140Au}, false},
      {5, {}, {1, 0, 9, 9}, {}, {10, 20, 30, 40, 1, 2, 3, 4}, {0x04010203u, 0x280A141Eu}, false},
      {8, {}, {0, 5, 9, 9}, {}, {10, 20, 30, 40}, {0x280A141Eu, 0u}, false},
      {6, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {0x04010203u, 0x08050607u}, false},
      {7, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {0x04010203u, 0x08050607u}, false},
      {9, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {0x04010203u, 0x08050607u}, false},
      {10, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {}, false},
      {6, {}, {1, 2, 3, 4}, {}, {}, {}, false},  // raw pixels shorter than the item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    DataFileSwfDesc d = VectorOneShapeSwf(GradientShape(0));
    d.version = 7;
    d.jpegTables = c.tables;
    DataFileSwfItemDesc item = BitmapItem(3, c.kind, 2, 1, c.data);
    item.alpha = c.alpha;
    item.palette = c.palette;
    d.items.push_back(item);
    VectorSpriteFixture f;
    CConsoleCapture quiet;
    // A bitmap that cannot be decoded does not fail the payload: the load succeeds for each row,
    // and the item is left with texture -1.
    ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
    const VectorItem& b = f.Payload()->items[1];
    const std::vector<uint32_t> pixels = b.texture == -1 ? std::vector<uint32_t>{} : Pixels(b.texture);
    if (c.nearJpeg) {
      ASSERT_EQ(pixels.size(), 2u);
      for (uint32_t p : pixels) {
        // JPEG loses detail, so a channel may be off by up to 4. The alpha below was packed
        // without loss and is compared exactly.
        EXPECT_NEAR(int(p & 0xFF), 200, 4);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 100, 4);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 50, 4);
      }
      if (!c.pixels.empty()) {
        EXPECT_EQ(pixels[0] >> 24, c.pixels[0] >> 24) << "alpha inflated into the pixels";
        EXPECT_EQ(pixels[1] >> 24, c.pixels[1] >> 24);
      } else {
        EXPECT_EQ(pixels[0] >> 24, 255u);
      }
    } else {
      EXPECT_EQ(pixels, c.pixels);
    }
  }
}

TEST_F(VectorDataTest, GradientColoursAndTextures) {
  const std::vector<VectorGradientStop> ramp = {{0, 0x00}, {255, 0xFF}};
  EXPECT_EQ(Vector_GradientColour(ramp, 127), 126u) << "e = 127, then trunc(255 x 127 / 256)";
  // Ratios outside the stops take the colour of the nearest one, and a list without stops gives 0.
  EXPECT_EQ(Vector_GradientColour(ramp, -5), 0u);
  EXPECT_EQ(Vector_GradientColour(ramp, 300), 0xFFu);
  EXPECT_EQ(Vector_GradientColour({}, 100), 0u);
  const std::vector<VectorGradientStop> late = {{100, 0x10}, {200, 0x20}};
  EXPECT_EQ(Vector_GradientColour(late, 50), 0x10u) << "before the first stop";
  EXPECT_EQ(Vector_GradientColour(late, 100), 0x10u) << "at the first stop";
  EXPECT_EQ(Vector_GradientColour(late, 200), 0x20u);
  // From INT32_MIN to 255 is a span of 2147483903, more than a signed 32-bit number can hold, so
  // the difference has to be taken in a wider type.
  EXPECT_EQ(Vector_GradientColour({{INT32_MIN, 0x00}, {255, 0xFF}}, 255), 0xFFu);
  EXPECT_EQ(Vector_GradientColour({{INT32_MIN, 0x00}, {256, 0xFF}}, 255), 0xFEu) << "a stored ratio far below 0";

  DataFileVecShapeDesc shapes = GradientShape(1);
  DataFileVecFillDesc linear = GradientShape(0).fills[0], other = linear;
  other.kind = 5;
  // The right side is copied in full before the assignment, so reading fills[0] while replacing
  // the list works. The square still uses fill 0, now the radial one.
  shapes.fills = {shapes.fills[0], linear, other};
  DataFileSwfDesc d = VectorOneShapeSwf(shapes);
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  const std::vector<VectorFillStyle>& fills = f.Payload()->items[0].groups[0].fills;
  const std::vector<uint32_t> disc = Pixels(fills[0].texture);
  ASSERT_EQ(disc.size(), 64u * 64u);
  // The middle of 64 x 64 lies between pixels 31 and 32, so this is one of the four closest to it.
  // The corners are about 44 pixels away, beyond the radius of 32, and take the last stop.
  EXPECT_EQ(disc[31 * 64 + 31], 0xFF000000u) << "ratio 0 at the centre";
  for (size_t corner : {size_t(0), size_t(63), size_t(63 * 64), size_t(64 * 64 - 1)})
    EXPECT_EQ(disc[corner], 0xFFFFFFFFu);
  const std::vector<uint32_t> line = Pixels(fills[1].texture);
  ASSERT_EQ(line.size(), 256u);
  // The two shares are cut separately: 255 x 129 / 256 gives 128 and 255 x 127 / 256 gives 126,
  // together 254 = 0xFE. The colour channels start from black and have just the 126 = 0x7E.
  EXPECT_EQ(line[127], 0xFE7E7E7Eu) << "alpha 255 to 255 loses one in the integer mix";
  EXPECT_EQ(fills[2].texture, -1) << "an unknown gradient kind gets no texture";

  // SVG gradients get no texture while reading.
  DataFileSvgDesc svg;
  svg.shapes = {GradientShape(0)};
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  EXPECT_EQ(f.Payload()->shapes[0].fills[0].texture, -1);
}

TEST_F(VectorDataTest, MaskRunsAndSizesFromThePayload) {
  uint8_t bits[2] = {0, 0};
  // The top bit of a run byte is the value and the low seven bits are the length less one. 0x81 is
  // therefore two set bits. They follow 8 + 3 others, and with the highest bit first they land on
  // 0x10 and 0x08 of the second byte.
  const uint8_t runs[] = {0x87, 0x02, 0x81};
  Vector_DecodeMask(runs, 2, bits, 2);
  EXPECT_EQ(bits[0], 0xFF) << "0x87: eight set";
  EXPECT_EQ(bits[1], 0x00) << "0x02: three clear";
  Vector_DecodeMask(runs, 3, bits, 2);
  EXPECT_EQ(bits[1], 0x18) << "the stream goes on from bit 11";
  uint8_t one = 0;
  const uint8_t longRun[] = {0xFF, 0xFF};
  // Two runs of 128 bits meet a mask of 8, so the byte after it would be overwritten if the length
  // were not checked.
  Vector_DecodeMask(longRun, 2, &one, 1);
  EXPECT_EQ(one, 0xFF) << "runs past the mask are cut";

  // SVG with two masks over a 12 x 2 box (rows of 2 bytes): kind 1, trailer size.
  DataFileSvgDesc svg;
  // Bounds are stored as left, right, top, bottom, and for masks both ends count: 11 - 0 + 1 = 12
  // columns and 1 - 0 + 1 = 2 rows. Twelve bits need 2 bytes, so a mask takes 4.
  svg.bounds[0] = 0, svg.bounds[1] = 11, svg.bounds[2] = 0, svg.bounds[3] = 1;
  svg.width = 40, svg.height = 30;
  svg.masks = {{0x87, 0x02}, {0x8F}};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg), 3, 4));
  EXPECT_EQ(f.sprite.collisionKind, 1);
  EXPECT_EQ(f.sprite.width, 40);
  EXPECT_EQ(f.sprite.height, 30);
  ASSERT_EQ(f.sprite.ownedMaskCount, 2);
  EXPECT_EQ(f.sprite.ownedMasks[0].size, 4);
  EXPECT_EQ(f.sprite.ownedMasks[0].bits[0], 0xFF);
  EXPECT_EQ(f.sprite.ownedMasks[1].bits[1], 0xFF);
  // 0x8F sets 16 bits, which fills the two bytes of the first row and leaves the second row clear.
  EXPECT_EQ(f.sprite.ownedMasks[1].bits[2], 0x00);
  EXPECT_EQ(f.sprite.frameCount, 1);
  EXPECT_EQ(f.sprite.xOrigin, 3);

  // Without masks: kind 0 and the size from the bounds (SWF: right and bottom).
  svg.masks.clear();
  svg.bounds[0] = 2.5f, svg.bounds[1] = 20.9f, svg.bounds[2] = -3, svg.bounds[3] = 7;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  EXPECT_EQ(f.sprite.collisionKind, 0);
  EXPECT_EQ(f.sprite.ownedMaskCount, 0);
  // 20.9 - 2.5 = 18.4 is cut to 18, and 7 - (-3) gives 10. The 40 x 30 still set in the
  // description plays no part without masks.
  EXPECT_EQ(f.sprite.width, 18);
  EXPECT_EQ(f.sprite.height, 10);
  EXPECT_EQ(f.sprite.bboxLeft, 2.5f);
  EXPECT_EQ(f.sprite.bboxTop, -3.0f);
  EXPECT_EQ(f.sprite.cullRadius, 23) << "SVG rounds up: sqrt(20.9^2 + 7^2) = 22.04";
  DataFileSwfDesc swf = VectorOneShapeSwf(GradientShape(0), 3);
  swf.bounds[0] = 20, swf.bounds[1] = 610, swf.bounds[2] = 40, swf.bounds[3] = 419;  // 1, 30.5, 2, 20.95 px
  // SWF bounds are in twentieths of a pixel: 20, 60, 40, 100 become 1, 3, 2, 5. They are stored as
  // left, right, top, bottom but returned as left, top, right, bottom.
  swf.frames[1].bounds[0] = 20, swf.frames[1].bounds[1] = 60, swf.frames[1].bounds[2] = 40;
  swf.frames[1].bounds[3] = 100;
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(swf), 0, 0));
  float box[4];
  ASSERT_TRUE(Vector_FrameBounds(&f.sprite, 1, box));
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{1, 2, 3, 5})) << "left, top, right, bottom in pixels";
  // With three frames the last valid index is 2.
  EXPECT_FALSE(Vector_FrameBounds(&f.sprite, 3, box));
  EXPECT_EQ(f.sprite.collisionKind, 0);
  // The width is the right edge, 30.5, cut to 30. Right minus left would be 29.5 and give 29, so
  // this tells the two rules apart.
  EXPECT_EQ(f.sprite.width, 30);
  EXPECT_EQ(f.sprite.height, 20);
  EXPECT_EQ(f.sprite.frameCount, 3);
  EXPECT_EQ(f.sprite.cullRadius, 37) << "SWF truncates: sqrt(30.5^2 + 20.95^2) = 37.002";
}

TEST_F(VectorDataTest, BadPayloadsLeaveTheSpriteEmptyWithAMessage) {
  DataFileVecShapeDesc shape = GradientShape(0);
  shape.fills.push_back(VectorSolid(0xFF0000FFu));
  shape.lines = {0xFFFFFFFFu};
  shape.subshapes.push_back(VectorSquare(4, 1, 0, true));
  DataFileSwfDesc good = VectorOneShapeSwf(shape, 2);
  // The good payload has a mask, so finding no masks after a failed load means that they were
  // really dropped.
  good.masks = {{0x83}};
  const std::vector<uint8_t> bytes = DataFileWrite_SwfPayload(good);
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, bytes));

  struct Case {
    const char* what;
    void (*damage)(DataFileSwfDesc&);
    const char* message;
  };
  const Case cases[] = {
      {"triangle index", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].triangles[4] = 4; },
       "outside its vertex array"},
      {"index truncated to 16 bits", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].triangles[0] = 65540; },
       "outside its vertex array"},
      {"fringe edge", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[1].fillFringeEdges[7] = 9; },
       "outside its vertex array"},
      {"line triangle", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[1].lineTriangles[2] = 3; },
       "outside its vertex array"},
      {"fringe offsets", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].fillFringeOffsets.resize(6); },
       "one per fill vertex"},
      {"fill index", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].fillIndex = 2; }, "fill style"},
      {"line index", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[1].lineIndex = 1; }, "line style"},
      {"vertex count", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].counts[0] = 0x20000000; },
       "run past the end"},
      {"negative count", [](DataFileSwfDesc& d) { d.items[0].groups[0].subshapes[0].counts[2] = -2; }, "negative"},
      {"placed item", [](DataFileSwfDesc& d) { d.frames[1].objects[0].item = 1; }, "names an item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The damage goes into a copy, so the cases do not add up.
    DataFileSwfDesc d = good;
    c.damage(d);
    const std::vector<uint8_t> bad = DataFileWrite_SwfPayload(d);
    CConsoleCapture capture(PlatformConsole::Error);
    // The sprite is filled with the good payload first. Without this, the checks for an empty
    // sprite would pass even if a failed load left the old content in place.
    ASSERT_TRUE(f.Load(SPRITE_SWF, bytes));
    EXPECT_FALSE(f.Load(SPRITE_SWF, bad));
    EXPECT_EQ(f.Payload(), nullptr);
    EXPECT_EQ(f.sprite.frameCount, 0);
    EXPECT_EQ(f.sprite.ownedMaskCount, 0);
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("stays empty"), std::string::npos);
  }

  // Every cut of a good payload is refused without reading past it.
  CConsoleCapture quiet;
  // The steps are whole words, from nothing up to one word short of the full payload. Each cut
  // gets a vector of its own length, so a memory checker can notice a read past its end.
  for (size_t n = 0; n < bytes.size(); n += 4) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    EXPECT_FALSE(Vector_ReadPayload(f.sprite, SPRITE_SWF, cut.data(), uint32_t(n), 0, 0)) << n;
    EXPECT_EQ(f.Payload(), nullptr);
  }
  EXPECT_FALSE(Vector_ReadPayload(f.sprite, SPRITE_SWF, nullptr, 0, 0, 0));
  // A mask box too large for memory is refused too.
  DataFileSvgDesc huge;
  // A row of 1e9 bits is about 125 million bytes, and 1e9 such rows make about 1.25e17, so the
  // size has to be refused before anything is allocated.
  huge.bounds[1] = 1e9f, huge.bounds[3] = 1e9f;
  huge.masks = {{0x80}};
  EXPECT_FALSE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(huge)));
  EXPECT_EQ(f.sprite.frameCount, 0);
}

TEST_F(VectorDataTest, SprtRecordsAndYysFilesReachTheReader) {
  // Another test in the same process may have made the container already, so it is created just
  // when missing.
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  const SpriteHooks savedHooks = Sprite_Hooks;
  DataFileSwfDesc payload = VectorOneShapeSwf(GradientShape(0), 2);
  // 2000 twentieths are 100 pixels, well away from the record's right edge of 9, so the checks
  // below can tell which of the two was used.
  payload.bounds[1] = 2000;
  CDataFileWriter w;
  std::vector<DataFileTexturePageEntryDesc> e(2);
  const auto pages = DataFileWrite_TPAGEntries(w, e);
  DataFileSpriteDesc swf;
  swf.name = "swf";
  swf.layoutVersion = 1;
  swf.kind = 1;
  swf.vectorVersion = 8;
  swf.entries = {1};
  swf.bboxLeft = 1, swf.bboxRight = 9, swf.bboxTop = 2, swf.bboxBottom = 6;
  swf.xOrigin = 5, swf.collisionKind = 2;
  swf.vectorData = DataFileWrite_SwfPayload(payload);
  DataFileSpriteDesc svg = swf;
  svg.name = "svg";
  svg.kind = 3;
  svg.vectorVersion = 0;
  svg.entries.clear();
  // Damaged (a shape count the payload cannot hold): the sprite stays empty, the record loads.
  svg.vectorData = std::vector<uint8_t>(20, 0);
  // The bytes read as 0x7FFFFFFF, the largest positive 32-bit count, so a test for negative
  // numbers alone would not stop it.
  svg.vectorData.insert(svg.vectorData.end(), {0xFF, 0xFF, 0xFF, 0x7F});
  DataFileWrite_SPRT(w, {swf, svg}, pages);
  DataFileImage image = w.Finish();
  Sprite_Init();
  GameData_SetWalkImage(image.Data(), image.Size());
  const uint32_t at = image.ChunkData("SPRT");
  {
    CConsoleCapture capture(PlatformConsole::Error);
    // The chunk's length word stands 4 bytes before its data, hence at - 4. The load returns true
    // although the second sprite's payload is refused.
    ASSERT_TRUE(Sprite_Load(image.Data() + at, image.GetU32(at - 4), image.Data()));
    EXPECT_NE(capture.Text().find("the shape count exceeds the payload"), std::string::npos) << capture.Text();
  }
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  // The frame count comes from the payload's two frames, not from the single page entry of the
  // record.
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->entryCount, 1);
  EXPECT_EQ(s->width, 100);
  EXPECT_EQ(s->bboxRight, 9.0f) << "a sprite from the game data keeps its record's box";
  EXPECT_EQ(s->collisionKind, 2);
  EXPECT_EQ(s->xOrigin, 5);
  ASSERT_NE(Vector_Payload(s), nullptr);
  EXPECT_EQ(Sprite_Get(1)->frameCount, 0);
  EXPECT_EQ(Vector_Payload(Sprite_Get(1)), nullptr);
  Sprite_FreeAll();
  GameData_SetWalkImage(nullptr, 0);
  Sprite_Hooks = savedHooks;

  // A ".yys" file is a whole SWF payload: sprite_add reads it through the load hook.
  Sprite_Init();
  const std::string root = ::testing::TempDir() + "vector_data_test/";
  std::filesystem::create_directories(root);
  LoadSave_SetSaveDirectory(root.c_str());
  ASSERT_TRUE(DataFileWrite_YysFile(root + "v.yys", payload));
  // The name is relative and is found through the save directory set above. The last two arguments
  // are the origin. One frame is asked for, but the payload's two are what counts.
  const int32_t index = Sprite_Add("v.yys", 1, 0, false, false, 0, 4, 6);
  LoadSave_SetSaveDirectory(nullptr);
  // The directory is removed before the index is checked, so a failed sprite_add leaves no files
  // behind.
  std::filesystem::remove_all(root);
  ASSERT_GE(index, 0);
  const CSprite* added = Sprite_Get(index);
  EXPECT_EQ(added->kind, SPRITE_SWF);
  EXPECT_EQ(added->frameCount, 2);
  EXPECT_EQ(added->yOrigin, 6);
  // There is no record here to supply a box, so it comes from the payload: 2000 / 20 = 100.
  EXPECT_EQ(added->bboxRight, 100.0f);
  Sprite_FreeAll();
  const std::vector<uint8_t> file = DataFileWrite_SwfPayload(payload);
  VectorSpriteFixture f;
  // This goes straight from memory to the reader, without a file or the sprite table, to test the
  // two free methods. Each acts on its own kind of sprite, so the first call leaves the SWF
  // payload alone and the second drops it and sets the frame count to 0.
  ASSERT_TRUE(f.sprite.LoadSWF(file.data(), uint32_t(file.size()), 4, 6));
  f.sprite.FreeSVGData();
  EXPECT_NE(f.Payload(), nullptr) << "not an SVG sprite";
  f.sprite.FreeSWFData();
  EXPECT_EQ(f.Payload(), nullptr);
  EXPECT_EQ(f.sprite.frameCount, 0);
}

}  // namespace vector_data_test
