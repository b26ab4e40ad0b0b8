// The four GIF built-ins over fake surfaces: every written file is decoded
// back with giflib's decoder and compared frame by frame (index bytes and
// colour tables), and the raw bytes are walked block by block. Also the
// slot table, the bad-input answers and the save-area mapping of gif_save.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/gif/GifQuantiser.h"
#include "tests/data/gif_fixture.h"

namespace gif_writer_test {

namespace {

std::vector<uint8_t> FixedColours() {
  std::vector<uint8_t> colours(GIF_PALETTE_SIZE * 3);
  Gif_FixedPalette(colours.data());
  return colours;
}

uint8_t FixedIndexOf(uint32_t rgb) { return Gif_FixedIndex(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

uint32_t Pattern(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x * 8 & 0xFF) << 16) | (static_cast<uint32_t>(y * 10 & 0xFF) << 8) |
         static_cast<uint32_t>((x + y) * 4 & 0xFF);
}

TEST(GifPalette, FixedPaletteLevelsAndIndex) {
  const int kRedGreen[8] = {15, 47, 79, 111, 143, 175, 207, 239};
  const int kBlue[4] = {31, 95, 159, 223};
  const std::vector<uint8_t> colours = FixedColours();
  for (int r3 = 0; r3 < 8; ++r3) {
    for (int g3 = 0; g3 < 8; ++g3) {
      for (int b2 = 0; b2 < 4; ++b2) {
        const int k = r3 * 32 + g3 * 4 + b2;
        EXPECT_EQ(colours[3 * k], kRedGreen[r3]) << k;
        EXPECT_EQ(colours[3 * k + 1], kRedGreen[g3]) << k;
        EXPECT_EQ(colours[3 * k + 2], kBlue[b2]) << k;
        // Each entry's own colour maps back to it.
        EXPECT_EQ(Gif_FixedIndex(colours[3 * k], colours[3 * k + 1], colours[3 * k + 2]), k);
      }
    }
  }
  EXPECT_EQ(FixedIndexOf(0xFF0000), 224);
  EXPECT_EQ(FixedIndexOf(0xFFFFFF), 255);
  EXPECT_EQ(FixedIndexOf(0x000000), 0);
  EXPECT_EQ(FixedIndexOf(0x20403F), 1 * 32 + 2 * 4 + 0);
}

TEST(GifPalette, QualitySelectsTheSamplingFactor) {
  struct Case {
    bool given;
    int32_t quality;
    int32_t factor;
  } const cases[] = {{true, 1, 30}, {true, 2, 10},  {true, 3, 1},   {true, 0, 0},
                     {true, 4, 10}, {true, -1, 10}, {false, 0, 10}, {false, 3, 10}};
  for (const Case& c : cases) EXPECT_EQ(Gif_SamplingFactor(c.given, c.quality), c.factor) << c.quality;
}

TEST_F(GifTest, BuiltinsReplaceTheMiscPlaceholders) {
  const char* names[] = {"gif_add_surface", "gif_save", "gif_save_buffer", "gif_open"};
  const int32_t counts[] = {3, 2, 1, -1};
  const int32_t first = BuiltinFunction_IndexOf(names[0]);
  for (int i = 0; i < 4; ++i) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(first + i);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, names[i]);
    EXPECT_EQ(entry->argCount, counts[i]);
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(first + i)) << names[i];
  }
}

TEST_F(GifTest, FixedPaletteFramesDecodeBack) {
  Filled(1, 32, 24, 0xFF0000);
  Surface(2, 40, 30, Pattern);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {32, 24, 0xFFFFFF})));
  ASSERT_EQ(gif, 0);
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 5, 0, 0, 0})), 0);
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 5, -10, 0, 0})), 0);
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(2), 5, 3, 2, 0})), 0);
  EXPECT_EQ(Gif_FrameCount(gif), 3);

  const DecodedGif file = DecodeGif(SavedBytes(gif));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.version, "GIF89a");
  EXPECT_EQ(file.width, 32);
  EXPECT_EQ(file.height, 24);
  EXPECT_EQ(file.background, 255);
  EXPECT_EQ(file.colourResolution, 8);
  EXPECT_EQ(file.globalColours, FixedColours());
  ASSERT_EQ(file.frames.size(), 3u);
  for (const DecodedFrame& f : file.frames) {
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 24);
    EXPECT_FALSE(f.interlaced);
    EXPECT_EQ(f.colours, FixedColours());
  }
  EXPECT_EQ(file.frames[0].indexes, std::vector<uint8_t>(32 * 24, 224));
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      const size_t at = static_cast<size_t>(y) * 32 + x;
      ASSERT_EQ(file.frames[1].indexes[at], x < 10 ? 255 : 224) << x << "," << y;
      ASSERT_EQ(file.frames[2].indexes[at], FixedIndexOf(Pattern(x + 3, y + 2))) << x << "," << y;
    }
  }
}

TEST_F(GifTest, WindowOffTheSurfaceKeepsTheBackground) {
  Surface(1, 20, 12, Pattern);
  struct Case {
    int32_t x, y;
  } const cases[] = {{0, 0},  {-10, 0}, {0, -5},  {5, 3},       {12, 8},      {-19, -11},
                     {20, 0}, {0, 12},  {-16, 0}, {INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MIN}};
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {16, 10, 0x00FF00})));
  const uint8_t background = FixedIndexOf(0x0000FF);  // 0xBBGGRR 0x00FF00 is green
  for (const Case& c : cases) {
    ASSERT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1, c.x, c.y, 0})), 0);
  }
  const DecodedGif file = DecodeGif(SavedBytes(gif));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.background, FixedIndexOf(0x00FF00));
  EXPECT_NE(background, file.background);
  ASSERT_EQ(file.frames.size(), std::size(cases));
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    for (int j = 0; j < 10; ++j) {
      for (int i = 0; i < 16; ++i) {
        const int64_t sx = static_cast<int64_t>(c.x) + i, sy = static_cast<int64_t>(c.y) + j;
        const bool inside = sx >= 0 && sx < 20 && sy >= 0 && sy < 12;
        const int want =
            inside ? FixedIndexOf(Pattern(static_cast<int32_t>(sx), static_cast<int32_t>(sy))) : file.background;
        ASSERT_EQ(file.frames[n].indexes[static_cast<size_t>(j) * 16 + i], want)
            << "case " << n << " at " << i << "," << j;
      }
    }
  }
}

TEST_F(GifTest, QuantisedFrameCarriesTheQuantisersPaletteAndIndexes) {
  Surface(1, 40, 30, Pattern);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {30, 25})));
  // Quality 3 over the whole window; quality 1 with the frame half off the
  // surface (the rest learned and mapped as black); no quality means 2's.
  ASSERT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 2, 5, 2, 3})), 0);
  ASSERT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 2, 25, 20, 1})), 0);
  ASSERT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 2})), 0);

  struct Want {
    int32_t x, y, factor;
  } const wants[] = {{5, 2, 1}, {25, 20, 30}, {0, 0, 10}};
  const DecodedGif file = DecodeGif(SavedBytes(gif));
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.frames.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    std::vector<uint8_t> block(30 * 25 * 4, 0);
    for (int j = 0; j < 25; ++j) {
      for (int i = 0; i < 30; ++i) {
        const int sx = wants[n].x + i, sy = wants[n].y + j;
        if (sx >= 40 || sy >= 30) continue;
        const uint32_t c = Pattern(sx, sy);
        uint8_t* p = &block[4 * (static_cast<size_t>(j) * 30 + i)];
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
      }
    }
    CGifQuantiser quantiser;
    std::vector<uint8_t> indexes(30 * 25);
    quantiser.Quantise(block.data(), 30 * 25, wants[n].factor, indexes.data());
    std::vector<uint8_t> colours(GIF_PALETTE_SIZE * 3);
    quantiser.Palette(colours.data());
    EXPECT_EQ(file.frames[n].colours, colours) << "frame " << n;
    EXPECT_EQ(file.frames[n].indexes, indexes) << "frame " << n;
  }
  // Black stays an exact palette entry: the pixels off the surface show it.
  const DecodedFrame& half = file.frames[1];
  const uint8_t off = half.indexes[24 * 30 + 29];
  EXPECT_EQ(half.colours[3 * off], 0);
  EXPECT_EQ(half.colours[3 * off + 1], 0);
  EXPECT_EQ(half.colours[3 * off + 2], 0);
}

TEST_F(GifTest, QuantisingNeedsFiveHundredThreePixels) {
  Surface(1, 30, 30, Pattern);
  const int32_t small = static_cast<int32_t>(Real(CallBuiltin("gif_open", {20, 25})));
  for (int quality : {1, 2, 3, 7}) {
    EXPECT_EQ(MessageOf([&] {
                CallBuiltin("gif_add_surface", {small, SurfaceRef(1), 0, 0, 0, quality});
              }),
              "Gif too small");
  }
  EXPECT_EQ(MessageOf([&] { CallBuiltin("gif_add_surface", {small, SurfaceRef(1), 0}); }), "Gif too small");
  EXPECT_EQ(Gif_FrameCount(small), 0);
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {small, SurfaceRef(1), 0, 0, 0, 0})), 0);
  EXPECT_EQ(Gif_FrameCount(small), 1);

  const int32_t enough = static_cast<int32_t>(Real(CallBuiltin("gif_open", {503, 1})));
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {enough, SurfaceRef(1), 0})), 0);
  EXPECT_EQ(Gif_FrameCount(enough), 1);
}

// Reads the sub-blocks at `at` up to their terminator; the data joined.
std::string SubBlocks(const std::string& bytes, size_t* at) {
  std::string data;
  while (*at < bytes.size()) {
    const auto n = static_cast<uint8_t>(bytes[(*at)++]);
    if (n == 0) return data;
    data += bytes.substr(*at, n);
    *at += n;
  }
  ADD_FAILURE() << "sub-blocks run past the end";
  return data;
}

TEST_F(GifTest, FileBytesFollowTheBlockLayout) {
  Surface(1, 33, 17, Pattern);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {33, 17, 0x0000FF})));
  const int32_t delays[] = {300, 0, 65535};
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), delays[0], 0, 0, 0});
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), delays[1], 0, 0, 2});
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), delays[2], 0, 0, 0});
  const std::string bytes = SavedBytes(gif);
  const DecodedGif decoded = DecodeGif(bytes);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 3u);

  auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes.at(i)); };
  ASSERT_GT(bytes.size(), 13u + 768u);
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
  EXPECT_EQ(byteAt(6) | byteAt(7) << 8, 33);
  EXPECT_EQ(byteAt(8) | byteAt(9) << 8, 17);
  EXPECT_EQ(byteAt(10), 0xF7);
  EXPECT_EQ(byteAt(11), 224);  // red background
  EXPECT_EQ(byteAt(12), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 13 + 768), FixedColours());
  size_t at = 13 + 768;
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(bytes.substr(at, 3), std::string("\x21\xFF\x0B", 3));
    EXPECT_EQ(bytes.substr(at + 3, 11), "NETSCAPE2.0");
    EXPECT_EQ(bytes.substr(at + 14, 5), std::string("\x03\x01\x00\x00\x00", 5));
    at += 19;
    const std::string control = {
        '\x21', '\xF9', '\x04', '\x00', static_cast<char>(delays[n] & 0xFF), static_cast<char>(delays[n] >> 8),
        '\xFF', '\x00'};
    EXPECT_EQ(bytes.substr(at, 8), control);
    at += 8;
    EXPECT_EQ(bytes.substr(at, 5), std::string("\x2C\x00\x00\x00\x00", 5));
    EXPECT_EQ(byteAt(at + 5) | byteAt(at + 6) << 8, 33);
    EXPECT_EQ(byteAt(at + 7) | byteAt(at + 8) << 8, 17);
    EXPECT_EQ(byteAt(at + 9), 0x87);
    at += 10;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 768),
              decoded.frames[n].colours);
    at += 768;
    EXPECT_EQ(byteAt(at), 8);  // LZW minimum code size
    ++at;
    EXPECT_FALSE(SubBlocks(bytes, &at).empty());
  }
  EXPECT_EQ(at, bytes.size() - 1);
  EXPECT_EQ(byteAt(bytes.size() - 1), 0x3B);
}

TEST_F(GifTest, EveryFrameCarriesItsOwnLoopAndControlExtensions) {
  Filled(1, 8, 8, 0x123456);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));
  struct Case {
    int32_t delay;
    int32_t stored;
  } const cases[] = {{4, 4}, {-5, 0}, {INT_MIN, 0}, {65535, 65535}, {65536, 65535}, {INT_MAX, 65535}};
  for (const Case& c : cases) CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), c.delay, 0, 0, 0});
  const DecodedGif file = DecodeGif(SavedBytes(gif));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.background, 0);
  ASSERT_EQ(file.frames.size(), std::size(cases));
  for (size_t n = 0; n < std::size(cases); ++n) {
    const auto& ext = file.frames[n].extensions;
    ASSERT_EQ(ext.size(), 3u) << n;
    EXPECT_EQ(ext[0], std::make_pair(APPLICATION_EXT_FUNC_CODE, std::string("NETSCAPE2.0")));
    EXPECT_EQ(ext[1], std::make_pair(CONTINUE_EXT_FUNC_CODE, std::string("\x01\x00\x00", 3)));
    const std::string control = {'\0', static_cast<char>(cases[n].stored & 0xFF),
                                 static_cast<char>(cases[n].stored >> 8), '\xFF'};
    EXPECT_EQ(ext[2], std::make_pair(GRAPHICS_EXT_FUNC_CODE, control)) << "delay " << cases[n].delay;
  }
}

TEST_F(GifTest, OpenRefusesSizesAnEncoderCannotTake) {
  EXPECT_EQ(MessageOf([] { CallBuiltin("gif_open", {10}); }), "gif_open: must specify dimensions for gif");
  EXPECT_EQ(MessageOf([] { CallBuiltin("gif_open", {}); }), "gif_open: must specify dimensions for gif");
  struct Case {
    int32_t width, height;
  } const refused[] = {{0, 10}, {10, 0}, {-3, 5}, {65536, 1}, {1, 65536}, {INT_MIN, INT_MAX}};
  for (const Case& c : refused) {
    EXPECT_EQ(Real(CallBuiltin("gif_open", {c.width, c.height})), -1) << c.width << "x" << c.height;
  }
  EXPECT_EQ(Gif_TableCapacity(), 0);
  EXPECT_EQ(Real(CallBuiltin("gif_open", {65535, 1})), 0);
  EXPECT_EQ(Real(CallBuiltin("gif_open", {1, 65535})), 1);
}

TEST_F(GifTest, EmptyGifIsStillAWholeFile) {
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {4, 3, 0xFFFFFF})));
  const std::string bytes = SavedBytes(gif);
  EXPECT_EQ(bytes.size(), 13u + 768u + 1u);
  const DecodedGif file = DecodeGif(bytes);
  EXPECT_TRUE(file.ok);
  EXPECT_EQ(file.version, "GIF89a");
  EXPECT_EQ(file.background, 255);
  EXPECT_TRUE(file.frames.empty());
}

TEST_F(GifTest, SlotsGrowByDoublingAndSavedSlotsAreReused) {
  EXPECT_EQ(Gif_TableCapacity(), 0);
  const int32_t capacities[] = {1, 2, 4, 4, 8};
  for (int32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(Real(CallBuiltin("gif_open", {4, 4})), n);
    EXPECT_EQ(Gif_TableCapacity(), capacities[n]);
  }
  buffers.push_back(static_cast<int32_t>(Real(CallBuiltin("gif_save_buffer", {1}))));
  EXPECT_EQ(Gif_FrameCount(1), -1);
  EXPECT_EQ(Real(CallBuiltin("gif_open", {4, 4})), 1);
  EXPECT_EQ(Gif_TableCapacity(), 8);
}

TEST_F(GifTest, BadIndexesAndEmptySlotsGiveMinusOneQuietly) {
  Filled(1, 8, 8, 0);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));
  buffers.push_back(static_cast<int32_t>(Real(CallBuiltin("gif_save_buffer", {gif}))));
  for (int32_t bad : {gif, -1, 1, 99, INT_MIN}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(MessageOf([&] {
                EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {bad, SurfaceRef(1), 1})), -1);
              }),
              "(no error)");
    EXPECT_EQ(MessageOf([&] { EXPECT_EQ(Real(CallBuiltin("gif_save", {bad, "x.gif"})), -1); }), "(no error)");
    EXPECT_EQ(MessageOf([&] { EXPECT_EQ(Real(CallBuiltin("gif_save_buffer", {bad})), -1); }), "(no error)");
  }
  EXPECT_FALSE(Exists(save + "/x.gif"));
}

TEST_F(GifTest, MissingSurfaceWrongFormatAndFailedReadBack) {
  Filled(1, 8, 8, 0);
  FakeSurfaces()[2] = FakeSurfaces()[1];
  FakeSurfaces()[2].format = 10;
  FakeSurfaces()[3] = FakeSurfaces()[1];
  FakeSurfaces()[3].readFails = true;
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));

  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(7), 1})), -1);  // no such surface
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(2), 1})), -1);
    EXPECT_EQ(debug.Text(),
              "gif_add_surface - can't add surface with format surface_r32float, must be "
              "surface_rgba8unorm\n");
  }
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(3), 1})), 0);
  EXPECT_EQ(Gif_FrameCount(gif), 0);
  // A reference of another type is the argument getter's error.
  CValue buffer;
  RValue_InitRef(&buffer.v, BUFFER_REF_TYPE, 0);
  EXPECT_NE(MessageOf([&] {
              CallBuiltin("gif_add_surface", {gif, buffer, 1});
            }).find("incorrect type"),
            std::string::npos);
  // Until graphics fills the hooks no surface exists.
  Gif_Hooks = GifHooks{};
  EXPECT_EQ(Real(CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1})), -1);
  EXPECT_EQ(Gif_FrameCount(gif), 0);
}

TEST_F(GifTest, SaveBufferOutlivesItsSlot) {
  Filled(1, 8, 8, 0xFF0000);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));
  const int32_t output = Gif_OutputBuffer(gif);
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1, 0, 0, 0});
  const std::string first = SavedBytes(gif);
  EXPECT_EQ(buffers.back(), output);
  // The next writer takes the slot; the first file stays as it was.
  EXPECT_EQ(Real(CallBuiltin("gif_open", {8, 8})), gif);
  EXPECT_NE(Gif_OutputBuffer(gif), output);
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1, 0, 0, 0});
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1, 0, 0, 0});
  IBuffer* kept = Buffer_Get(output);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->data), static_cast<size_t>(kept->usedSize)), first);
  EXPECT_EQ(DecodeGif(first).frames.size(), 1u);
}

TEST_F(GifTest, SaveWritesThroughTheSaveAreaAndFreesTheWriter) {
  Filled(1, 8, 8, 0xFF0000);
  const int32_t gif = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));
  const int32_t output = Gif_OutputBuffer(gif);
  CallBuiltin("gif_add_surface", {gif, SurfaceRef(1), 1, 0, 0, 0});
  EXPECT_EQ(Real(CallBuiltin("gif_save", {gif, "shots/anim.gif"})), 0);
  EXPECT_EQ(Gif_FrameCount(gif), -1);
  EXPECT_EQ(Buffer_Get(output), nullptr);
  const DecodedGif file = DecodeGif(ReadBytes(save + "/shots/anim.gif"));
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.frames.size(), 1u);
  EXPECT_EQ(file.frames[0].indexes, std::vector<uint8_t>(64, 224));

  // A name the save-area mapping refuses: nothing written, and the failure is
  // the result; the writer and its buffer are gone all the same.
  for (const char* refused : {"../escape.gif", "/tmp/escape.gif", ""}) {
    SCOPED_TRACE(refused);
    const int32_t again = static_cast<int32_t>(Real(CallBuiltin("gif_open", {8, 8})));
    const int32_t buffer = Gif_OutputBuffer(again);
    CallBuiltin("gif_add_surface", {again, SurfaceRef(1), 1, 0, 0, 0});
    EXPECT_EQ(Real(CallBuiltin("gif_save", {again, refused})), -1);
    EXPECT_EQ(Gif_FrameCount(again), -1);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
  }
  EXPECT_FALSE(Exists(root + "/escape.gif"));
}

}  // namespace

}  // namespace gif_writer_test
