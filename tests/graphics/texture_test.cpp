// GPU textures, texture stages and the render-target stack on the recording
// device. Decoders are fakes in the texture hooks: what is tested here is
// what the texture code does with a blob's size, kind and pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/StateObjects.h"
#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"
#include "tests/graphics/fakes.h"
#include "tests/support/error_text.h"

namespace texture_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Follows a texture from an image blob or plain size to its record, its device objects, its mip
// levels and its place on stages and in the target stack. Creating a texture makes only the
// record; SetupD3DTexture, GR_Texture_Prefetch or a use as target makes the objects, so tests that
// look at them call Init() first. FakeDecoder supplies sizes and pixels through the hooks, and the
// recording device shows what was uploaded. Raw builds a blob of magic, width, height and format
// word, followed by as many pixel bytes as asked, even too few for the size.
Bytes Raw(int32_t width, int32_t height, uint32_t word, size_t pixelBytes) {
  Bytes b = {'R', 'A', 'W', ' '};
  // Each word is written lowest byte first, so a width of 4 becomes 4, 0, 0, 0; with the magic the
  // header is 16 bytes.
  for (uint32_t v : {uint32_t(width), uint32_t(height), word})
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  b.resize(b.size() + pixelBytes, 0x7F);
  return b;
}

// What the hook lambdas answer, static because they capture nothing. SetUp resets sizeOk, pixels
// and decodes, but width, height, mips and kind keep the values of the previous test, so a test
// that depends on them sets them itself. Empty pixels make the decoder fail.
struct FakeDecoder {
  static inline bool sizeOk = true;
  static inline int32_t width = 0, height = 0, mips = 0, kind = 5;
  static inline Bytes pixels;
  static inline int decodes = 0;
};

// Swaps the texture hooks for the fakes and keeps the old hooks and debug level to put back at the
// end. It does not start the device, so a test can also look at how records behave before there is
// one.
class TextureTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    m_savedTex = GR_TexHooks;
    // Hooks that are not filled in below stay at their initial value; a test that needs another
    // one, such as the group name, sets it itself.
    GR_TexHooks = GR_TextureHooks{};
    GR_Textures_ResetForTests();
    m_level = GR_TextureDebugLevel();
    FakeDecoder::sizeOk = true;
    FakeDecoder::decodes = 0;
    FakeDecoder::pixels.clear();
    GR_TexHooks.readSize = [](GR_ImageKind, const uint8_t*, size_t, int32_t* w, int32_t* h) {
      *w = FakeDecoder::width;
      *h = FakeDecoder::height;
      return FakeDecoder::sizeOk;
    };
    GR_TexHooks.readDDSHeader = [](const uint8_t*, size_t, int32_t* w, int32_t* h, int32_t* m, int32_t* k) {
      *w = FakeDecoder::width;
      *h = FakeDecoder::height;
      *m = FakeDecoder::mips;
      *k = FakeDecoder::kind;
      return FakeDecoder::sizeOk;
    };
    GR_TexHooks.decode = [](GR_ImageKind, const uint8_t*, size_t, bool, int32_t* w, int32_t* h, size_t* bytes) {
      // Counted before the check for empty pixels, so the number is of attempts and not of
      // successes.
      ++FakeDecoder::decodes;
      if (FakeDecoder::pixels.empty()) return static_cast<uint8_t*>(nullptr);
      *w = FakeDecoder::width;
      *h = FakeDecoder::height;
      *bytes = FakeDecoder::pixels.size();
      // The caller gets its own block from the memory manager, which releaseDecoded can free; the
      // fake's vector stays whole for the next decode.
      auto* copy = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(FakeDecoder::pixels.size()));
      std::memcpy(copy, FakeDecoder::pixels.data(), FakeDecoder::pixels.size());
      return copy;
    };
    GR_TexHooks.releaseDecoded = [](GR_ImageKind, uint8_t* p) { MemoryManager_Free(p); };
  }
  void TearDown() override {
    GR_Textures_ResetForTests();
    // The loop takes the head of the list each time and ends because FreeD3DTexture removes the
    // record from the list.
    while (GR_Texture_List() != nullptr) {
      GPUTexture* t = GR_Texture_List();
      // A texture that is still a current target would raise an error when freed, so it is taken
      // out of the target stack first.
      GR_ForgetRenderTarget(t);
      // Images in these tests are the tests' own vectors: never freed by the texture.
      t->image = nullptr;
      FreeD3DTexture(t);
    }
    GR_SetTextureDebugLevel(m_level);
    GR_TexHooks = m_savedTex;
    GraphicsFixture::TearDown();
  }
  void Init(int32_t width = 320, int32_t height = 200) {
    ASSERT_TRUE(GR_D3D_Init(1, width, height, 0));
    GR_Textures_CreateDefaults();
  }
  // Needs t->objects to exist. A level the recorder does not hold gives an empty vector, so a
  // comparison fails instead of reading through null.
  const std::vector<uint8_t>& Level(GPUTexture* t, uint32_t level) {
    static const std::vector<uint8_t> none;
    const std::vector<uint8_t>* bytes = Recorder()->TextureLevel(t->objects->texture, level);
    return bytes ? *bytes : none;
  }
  // Counts since the last ClearRecording(); tests clear first when earlier uploads would be
  // included.
  size_t Commands(GpuCommandKind kind) {
    size_t n = 0;
    for (const GpuCommand& c : Recorder()->Commands()) n += c.kind == kind;
    return n;
  }

 private:
  GR_TextureHooks m_savedTex{};
  int32_t m_level = 0;
};

TEST_F(TextureTest, CreateSizesFlagsAndClamp) {
  // One zero side empties the whole record: the height of 50 is not kept and there is no CPU copy.
  GPUTexture* empty = GR_Texture_Create(0, 50, 2, 0, 6);
  EXPECT_EQ(empty->width, 0);
  EXPECT_EQ(empty->height, 0);
  EXPECT_EQ(empty->cpuCopy, nullptr);
  // New records go to the head of the list.
  EXPECT_EQ(GR_Texture_List(), empty);

  struct Case {
    uint32_t flags;
    int32_t width, mips;
    uint32_t recordFlags;
    bool cpuCopy;
  } cases[] = {
      {0, 2048, 3, 0, true},                       // clamped to the size before the device
      {2, 5000, 0, 0, false},                      // render target: no copy, no clamp, no mips
      {4, 5000, 0, kGPUTex_Depth, false},          // depth buffer
      {6, 5000, 0, 0, false},                      // 2 and 4: only the clamp is skipped
      {0x20, 2048, 3, kGPUTex_MipMarked, true},    // marked for mips
      {0x40 | 0x80, 2048, 3, kGPUTex_Keep, true},  // keep; other bits ignored
  };
  // All cases ask for 5000 x 10 with 3 mips. Only those without bits 2 and 4 are clamped to 2048
  // and keep the mips and the CPU copy.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    GPUTexture* t = GR_Texture_Create(5000, 10, 3, c.flags, 6);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->mipCount, c.mips);
    EXPECT_EQ(t->flags, c.recordFlags);
    EXPECT_EQ(t->cpuCopy != nullptr, c.cpuCopy);
    // Both fields point at the same block, or are both null when there is no copy.
    EXPECT_EQ(t->cpuPixels, t->cpuCopy);
    // A new record has no table id yet.
    EXPECT_EQ(t->textureId, -1);
    EXPECT_EQ(t->sampleCount, 1);
  }

  // After the device: the feature level's limit.
  for (auto [level, limit] : {std::pair{kGpuLevel10_0, 8192}, std::pair{kGpuLevel11_0, 16384}}) {
    // The display is reset before the feature level is changed, because the limit comes from the
    // device that the next Init() creates.
    GR_DisplayResetForTests();
    GpuRecord_Config().maxFeatureLevel = level;
    Init();
    EXPECT_EQ(GR_MaxTextureSize(), limit);
    // 20000 is above both limits, so the width that comes back is the limit itself.
    EXPECT_EQ(GR_Texture_Create(20000, 1, 0, 0, 12)->width, limit);
    GR_Textures_ResetForTests();
  }
}

TEST_F(TextureTest, CreateFromPixelsKeepsTopLeftAndFillsInfo) {
  Bytes pixels(3000 * 2 * 4);
  // All four bytes of pixel n hold n modulo 256. Pixel 3000 gives 184 while pixel 2048 would give
  // 0, so the check on row 1 tells the source pitch from the clamped one.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 4);
  GPUTextureInfo info;
  GPUTexture* t = GR_Texture_CreateFromPixels(pixels.data(), uint32_t(pixels.size()), 3000, 2, &info, 6);
  EXPECT_EQ(info.width, 2048);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.kind, 6);
  EXPECT_EQ(info.kindCopy, 6);
  EXPECT_EQ(info.unused, -1);
  ASSERT_EQ(t->width, 2048);
  // Row 1 starts with source pixel 3000 (the source row pitch is kept).
  EXPECT_EQ(t->cpuCopy[2048 * 4], uint8_t(3000));
  // The last pixel kept of row 0; the rest of the source row, from 2048 to 2999, is cut off.
  EXPECT_EQ(t->cpuCopy[2047 * 4], uint8_t(2047));
}

TEST_F(TextureTest, FromImageDataByMagic) {
  // The format word decides kind and pixel size: 0 gives kind 6 with four bytes, 1 gives kind 11
  // with two.
  const Bytes raw6 = Raw(4, 2, 0, 4 * 2 * 4);
  const Bytes raw11 = Raw(4, 2, 1, 4 * 2 * 2);
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  const Bytes png = {0x89, 'P', 'N', 'G', 0, 0};
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0x11};
  // This header carries its own size, two 16-bit values with the low byte first: 34 12 is 0x1234
  // and 10 00 is 16. The 30 x 20 of the fake decoder must not show up here.
  const Bytes qiof = {'f', 'i', 'o', 'q', 0x34, 0x12, 0x10, 0x00};
  const Bytes dds = {'D', 'D', 'S', ' ', 0};
  FakeDecoder::width = 30;
  FakeDecoder::height = 20;
  FakeDecoder::mips = 9;
  FakeDecoder::kind = 5;
  // Passing false for mayScale sets kGPUTex_NoScale on the gif and the jpeg only; the raw and DDS
  // blobs are passed false as well and do not get the flag.
  struct Case {
    const char* name;
    const Bytes* blob;
    bool mayScale;
    int32_t width, height;
    uint32_t kind, flags;
    int32_t bits, mips;
  } cases[] = {
      {"raw rgba8", &raw6, false, 4, 2, 6, 0, 32, 0},
      {"raw rgba4", &raw11, false, 4, 2, 11, 0, 16, 0},
      {"gif", &gif, false, 30, 20, 6, kGPUTex_NoScale, 32, 0},
      {"png may scale", &png, true, 30, 20, 6, 0, 32, 0},
      {"jpeg", &jpeg, false, 30, 20, 6, kGPUTex_NoScale, 32, 0},
      {"qiof header", &qiof, true, 0x1234, 16, 6, 0, 32, 0},
      {"dds chain", &dds, false, 30, 20, 5, kGPUTex_StoredChain, 16, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GPUTextureInfo info;
    GPUTexture* t = GR_Texture_FromImageData(c.blob->data(), uint32_t(c.blob->size()), &info, 0, c.mayScale);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->flags, c.flags);
    // The record points at the caller's bytes and does not copy them, so the blob has to outlive
    // the texture's use of it.
    EXPECT_EQ(t->image, c.blob->data());
    EXPECT_EQ(t->imageSize, c.blob->size());
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.bitsPerPixel, c.bits);
    EXPECT_EQ(info.mipCount, c.mips);
    EXPECT_EQ(info.kind, int32_t(c.kind));
  }

  // Unknown first bytes, raw pixels the blob does not hold and an
  // uncompressed DDS make no texture.
  const Bytes unknown = {'A', 'B', 'C', 'D'};
  // The header promises 100 * 100 * 4 = 40000 bytes, but only 16 follow.
  const Bytes shortRaw = Raw(100, 100, 0, 16);
  EXPECT_EQ(GR_Texture_FromImageData(unknown.data(), 4, nullptr, 0, true), nullptr);
  EXPECT_EQ(GR_Texture_FromImageData(shortRaw.data(), uint32_t(shortRaw.size()), nullptr, 0, true), nullptr);
  // The header read still succeeds, so the null result comes from the kind alone.
  FakeDecoder::kind = 17;
  EXPECT_EQ(GR_Texture_FromImageData(dds.data(), uint32_t(dds.size()), nullptr, 0, true), nullptr);

  // A failed size read: a 1 x 1 RGBA8 record and one line.
  FakeDecoder::sizeOk = false;
  // The two blobs take different hooks, readSize for the PNG and readDDSHeader for the DDS. Both
  // fakes write 30 x 20 even when they report failure, so a result of 1 x 1 shows that those
  // values are dropped.
  for (const Bytes* blob : {&png, &dds}) {
    CConsoleCapture capture(PlatformConsole::Debug);
    GPUTexture* t = GR_Texture_FromImageData(blob->data(), uint32_t(blob->size()), nullptr, 0, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 1);
    EXPECT_EQ(t->kind, 6u);
    EXPECT_EQ(capture.Text(), "an error occured");
  }
}

TEST_F(TextureTest, MipLevelsCountAndAverages) {
  Init();
  // A mipCount of 0 means the full chain: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes 9 levels. Any
  // other count comes on top of the base level, so 3 gives 4.
  struct Case {
    int32_t mipCount;
    uint32_t levels;
  } cases[] = {{0, 9}, {3, 4}};
  for (const Case& c : cases) {
    GPUTexture* t = GR_Texture_Create(300, 200, c.mipCount, 0, 6);
    std::memset(t->cpuCopy, 0x40, 300 * 200 * 4);
    // The second argument, 1, asks for mips; the texture further down passes 0 and gets a single
    // level.
    SetupD3DTexture(t, 1, nullptr, 0, 0);
    ASSERT_NE(t->objects, nullptr);
    EXPECT_EQ(t->objects->desc.mipLevels, c.levels);
    EXPECT_NE(t->flags & kGPUTex_HasMips, 0u);
    EXPECT_EQ(t->objects->flags, kD3DObj_RGBA8Data | kD3DObj_MipsUploaded);
  }
  // Mode 0 keeps one level; asking again in mode 0 re-creates a texture that has mips.
  GPUTexture* plain = GR_Texture_Create(300, 200, 0, 0, 6);
  SetupD3DTexture(plain, 0, nullptr, 0, 0);
  EXPECT_EQ(plain->objects->desc.mipLevels, 1u);

  // A 64 x 1 row: every level averages adjacent pixel pairs (truncating).
  GPUTexture* row = GR_Texture_Create(64, 1, 0, 0, 6);
  for (int x = 0; x < 64; ++x) {
    row->cpuCopy[4 * x + 0] = uint8_t(x * 3);
    // Alternating 0 and 255 shows the truncation: (0 + 255) / 2 is 127 in level 1, where rounding
    // would give 128.
    row->cpuCopy[4 * x + 1] = uint8_t(x & 1 ? 255 : 0);
    row->cpuCopy[4 * x + 2] = uint8_t(x * 7 % 256);
    row->cpuCopy[4 * x + 3] = uint8_t(200 + x % 3);
  }
  SetupD3DTexture(row, 1, nullptr, 0, 0);
  ASSERT_EQ(row->objects->desc.mipLevels, 7u);
  // Holds the level above the one being checked. It moves down with the loop, since each level is
  // averaged from the previous one and carries its truncation along.
  std::vector<uint8_t> above(row->cpuCopy, row->cpuCopy + 64 * 4);
  for (uint32_t level = 1; level < 7; ++level) {
    const std::vector<uint8_t>& bytes = Level(row, level);
    ASSERT_EQ(bytes.size(), above.size() / 2) << level;
    for (size_t p = 0; p < bytes.size() / 4; ++p)
      for (size_t ch = 0; ch < 4; ++ch)
        EXPECT_EQ(bytes[4 * p + ch], (above[8 * p + ch] + above[8 * p + 4 + ch]) / 2) << level << " " << p;
    above = bytes;
  }
}

TEST_F(TextureTest, StoredChainUploadsEveryLevelAndStopsAtTheBlobEnd) {
  Init();
  // 256 x 256 BC3: 9 levels of 16-byte blocks, the last two one block each.
  Bytes chain;
  // The side is held at 1 and the block count at 1, so sides 4, 2 and 1 each still take one whole
  // block of 16 bytes.
  for (uint32_t side = 256, level = 0; level < 9; side = std::max(side / 2, 1u), ++level) {
    const uint32_t blocks = std::max(side / 4, 1u);
    // Every level is filled with its number plus one, so the bytes on the device tell which part
    // of the chain they came from: level 8 must hold nines.
    chain.insert(chain.end(), size_t(blocks) * blocks * 16, uint8_t(level + 1));
  }
  EXPECT_EQ(chain.size(), 65536u + 16384 + 4096 + 1024 + 256 + 64 + 16 + 16 + 16);
  const Bytes dds = {'D', 'D', 'S', ' '};
  FakeDecoder::width = FakeDecoder::height = 256;
  FakeDecoder::mips = 9;
  FakeDecoder::kind = 5;
  // The decoder returns the whole chain as one buffer, and the upload has to find the start of
  // each level in it.
  FakeDecoder::pixels = chain;
  GPUTexture* t = GR_Texture_FromImageData(dds.data(), 4, nullptr, 0, false);
  SetupD3DTexture(t, 0, nullptr, 0, 0);
  ASSERT_NE(t->objects, nullptr);
  ASSERT_EQ(t->objects->desc.mipLevels, 9u);
  EXPECT_EQ(Commands(GpuCommandKind::Update), 9u);
  EXPECT_EQ(Level(t, 8), Bytes(16, 9));
  EXPECT_EQ(Level(t, 7), Bytes(16, 8));
  EXPECT_NE(t->objects->flags & kD3DObj_MipsUploaded, 0u);

  // BC1 (kind 1) blocks are 8 bytes; a chain cut short stops at the blob end.
  FakeDecoder::width = FakeDecoder::height = 8;
  FakeDecoder::mips = 4;
  FakeDecoder::kind = 1;
  // An 8 x 8 base is 2 x 2 blocks, 32 bytes, and level 1 is one block of 8. The header claims four
  // levels, but after 40 bytes nothing is left for levels 2 and 3.
  FakeDecoder::pixels = Bytes(2 * 2 * 8 + 8, 0x21);  // levels 0 and 1 only
  // Removes the nine updates of the first texture from the count.
  Recorder()->ClearRecording();
  GPUTexture* bc1 = GR_Texture_FromImageData(dds.data(), 4, nullptr, 0, false);
  SetupD3DTexture(bc1, 0, nullptr, 0, 0);
  ASSERT_NE(bc1->objects, nullptr);
  EXPECT_EQ(Commands(GpuCommandKind::Update), 2u);
  EXPECT_EQ(Level(bc1, 0), Bytes(32, 0x21));
  EXPECT_EQ(Level(bc1, 1), Bytes(8, 0x21));
}

TEST_F(TextureTest, OversizedDecodeShowsMessageAndMakesNothing) {
  Init();
  const Bytes png = {0x89, 'P', 'N', 'G'};
  // One more than the largest allowed side of 16384.
  FakeDecoder::width = 16385;
  FakeDecoder::height = 16;
  // The pixels only have to be non-empty, or the fake decoder would fail before the size is
  // refused.
  FakeDecoder::pixels = Bytes(4, 0);
  GPUTexture* t = GR_Texture_FromImageData(png.data(), 4, nullptr, 0, false);
  GraphicsFakes::log.clear();
  SetupD3DTexture(t, 0, nullptr, 0, 0);
  EXPECT_EQ(t->objects, nullptr);
  ASSERT_EQ(GraphicsFakes::log.size(), 1u);
  EXPECT_EQ(GraphicsFakes::log[0],
            "box Attempting to create a texture of size 16385 x 16 in SetupD3DTexture, this is bigger than the "
            "maximum allowable dimension (16384)\n");
  // Every use tries again.
  GR_Texture_Prefetch(t);
  // One decode from SetupD3DTexture and one from the prefetch: a refused texture is not remembered
  // as failed.
  EXPECT_EQ(FakeDecoder::decodes, 2);
}

TEST_F(TextureTest, MultisampledSurfaceResolvesOnceBeforeSampling) {
  Init();
  // Set before the surface is made, so that it gets four samples.
  GR_Display().antialias = 4;
  GPUTexture* surface = GR_Texture_Create(64, 32, 0, kGPUTexCreate_RenderTarget, 6);
  ASSERT_TRUE(GR_PushRenderTargets());
  // Binding as a target creates the device objects; nothing has set the surface up before this.
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
  ASSERT_NE(surface->objects, nullptr);
  EXPECT_EQ(surface->sampleCount, 4);
  EXPECT_TRUE(surface->objects->multisampled);
  EXPECT_EQ(surface->objects->flags & (kD3DObj_Multisampled | kD3DObj_NeedsResolve),
            kD3DObj_Multisampled | kD3DObj_NeedsResolve);
  // The surface has to leave the target stack first, because a bound target is refused as a stage
  // texture.
  ASSERT_TRUE(GR_PopRenderTargets());
  Recorder()->ClearRecording();
  GR_BindTextureStage(1, surface, false);
  GR_BindTextureStage(2, surface, false);
  GR_Texture_Prefetch(surface);
  // The first use resolves the samples, and the second bind and the prefetch find nothing left to
  // resolve.
  EXPECT_EQ(Commands(GpuCommandKind::Resolve), 1u);
  EXPECT_EQ(GR_StageTexture(1), surface);
}

TEST_F(TextureTest, StaleObjectsAreRemadeAndFlushKeepsTheRecord) {
  Init();
  GPUTexture* t = GR_Texture_Create(8, 8, 0, 0, 6);
  std::memset(t->cpuCopy, 0x55, 8 * 8 * 4);
  // Level 2 is needed for the lines below, as this texture has no group and level 1 reports only
  // textures with one.
  GR_SetTextureDebugLevel(2);
  // With the initial id of -1 no line would be written.
  t->textureId = 3;
  CConsoleCapture capture(PlatformConsole::Output);
  GR_Texture_Prefetch(t);
  ASSERT_NE(t->objects, nullptr);
  const uint32_t first = t->objects->generation;
  EXPECT_NE(t->flags & kGPUTex_Counted, 0u);
  EXPECT_EQ(capture.Text(), "Texture unpacked - Group: None, Texture ID: 3, Width: 8, Height 8\n");
  // The reset makes the existing objects stale without touching the record. The next use compares
  // generations and builds new objects from the CPU copy, which is why the 0x55 bytes are back.
  GR_ResetDevice();
  GR_Texture_Prefetch(t);
  ASSERT_NE(t->objects, nullptr);
  EXPECT_GT(t->objects->generation, first);
  EXPECT_EQ(Level(t, 0), Bytes(256, 0x55));
  capture.Clear();
  FlushD3DTexture(t);
  // Only the device side goes: t is still a valid record after the flush.
  EXPECT_EQ(t->objects, nullptr);
  EXPECT_EQ(t->flags & kGPUTex_Counted, 0u);
  EXPECT_EQ(capture.Text(), "Texture flushed - Group: None, Texture ID: 3, Width: 8, Height 8\n");
}

TEST_F(TextureTest, UpdateRegionUploadsTheClippedRows) {
  Init();
  GPUTexture* t = GR_Texture_Create(8, 4, 0, 0, 6);
  std::memset(t->cpuCopy, 0, 8 * 4 * 4);
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, 0, 0, 2, 2));  // no objects yet: nothing to do
  GR_Texture_Prefetch(t);
  // Changed after the upload, so the device still holds zeros and a pixel's index appears there
  // only where the region was sent.
  for (int i = 0; i < 8 * 4 * 4; ++i) t->cpuCopy[i] = uint8_t(i / 4);
  Recorder()->ClearRecording();
  // The left side of -2 with width 5 ends at 3, and row 2 with height 10 is cut at the texture's
  // height of 4.
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, -2, 2, 5, 10));  // clipped to (0, 2)-(3, 4)
  ASSERT_EQ(Commands(GpuCommandKind::Update), 1u);
  const std::vector<uint8_t>& level = Level(t, 0);
  EXPECT_EQ(level[(2 * 8 + 0) * 4], 16);
  EXPECT_EQ(level[(3 * 8 + 2) * 4], 26);
  // Pixel 27 is just right of the region; it would read 27 if whole rows had been uploaded.
  EXPECT_EQ(level[(3 * 8 + 3) * 4], 0);  // outside the region
  EXPECT_EQ(level[(1 * 8 + 0) * 4], 0);
  // The region starts at x = 8, the width itself. Having nothing to upload counts as success and
  // sends no command.
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, 8, 0, 4, 4));  // empty after clipping
  EXPECT_EQ(Commands(GpuCommandKind::Update), 1u);
  EXPECT_FALSE(GR_Texture_UpdateRegion(nullptr, 0, 0, 1, 1));
}

TEST_F(TextureTest, UnpackedLinesNameTheGroup) {
  Init();
  GR_TexHooks.groupNameOfTexture = [](int32_t id) -> const char* { return id == 4 ? "ui" : nullptr; };
  // Level 1 writes a line only for a texture whose group has a name, level 2 also for one without
  // a group, and level 0 for none. An id of -1 stays silent even at level 2.
  struct Case {
    int32_t level, id;
    const char* unpacked;
  } cases[] = {
      {1, 4, "Texture unpacked - Group: \"ui\", Texture ID: 4, Width: 2, Height 2\n"},
      {1, 5, ""},
      {2, 5, "Texture unpacked - Group: None, Texture ID: 5, Width: 2, Height 2\n"},
      {2, -1, ""},
      {0, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    GR_SetTextureDebugLevel(c.level);
    // The line is written when the objects are made, so each case needs a texture that has not
    // been used.
    GPUTexture* t = GR_Texture_Create(2, 2, 0, 0, 6);
    t->textureId = c.id;
    CConsoleCapture capture(PlatformConsole::Output);
    GR_Texture_Prefetch(t);
    EXPECT_EQ(capture.Text(), c.unpacked);
  }
}

TEST_F(TextureTest, CopySurfaceRepeatsTheEdgeAndRefusesBadInput) {
  GPUTexture* t = GR_Texture_Create(16, 16, 0, 0, 6);
  std::memset(t->cpuCopy, 0, 16 * 16 * 4);
  std::vector<uint32_t> src(100);
  // Source pixel (x, y) holds y * 10 + x + 1, which is never zero, so pixels that were not written
  // stand out in the cleared texture.
  for (uint32_t i = 0; i < 100; ++i) src[i] = i + 1;
  ASSERT_TRUE(Graphics_CopySurface(t, 10, 10, src.data(), 400, 6));
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, t->cpuCopy + (y * 16 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(at(9, 9), 100u);
  // The copy adds one more column and row that repeat the last ones, including the corner at (10,
  // 10). Column 11 is left alone and stays 0.
  EXPECT_EQ(at(10, 3), at(9, 3));
  EXPECT_EQ(at(4, 10), at(4, 9));
  EXPECT_EQ(at(10, 10), at(9, 9));
  EXPECT_EQ(at(11, 3), 0u);

  CConsoleCapture capture(PlatformConsole::Debug);
  EXPECT_FALSE(Graphics_CopySurface(t, 10, 10, src.data(), 400, 12));
  // 10 * 10 * 4 is 400 bytes, so this buffer is one byte short.
  EXPECT_FALSE(Graphics_CopySurface(t, 10, 10, src.data(), 399, 6));
  EXPECT_EQ(capture.Text(),
            "Graphics::CopySurface - source buffer does not match format of destination texture\n"
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
  // A width of 0 returns true before anything else is checked: the null source, its size of 0 and
  // the wrong kind do not matter.
  EXPECT_TRUE(Graphics_CopySurface(t, 0, 10, nullptr, 0, 12));
}

TEST_F(TextureTest, FreeingACurrentTargetRaisesExceptTheScreen) {
  Init();
  GR_Textures_BeginFrame();
  GPUTexture* surface = GR_Texture_Create(32, 32, 0, kGPUTexCreate_RenderTarget, 6);
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
  EXPECT_EQ(MessageOf([&] { FreeD3DTexture(surface); }),
            "Cannot free this surface - call surface_reset_target before calling surface_free\n");
  // The refused free changes nothing: the surface keeps its objects and stays the target.
  EXPECT_NE(surface->objects, nullptr);
  EXPECT_EQ(GR_RenderTarget(1, 0), surface);
  // Once the target is reset the surface frees, and leaves no trace in the stack.
  ASSERT_TRUE(GR_PopRenderTargets());
  FreeD3DTexture(surface);
  EXPECT_EQ(GR_RenderTarget(1, 0), nullptr);
  ASSERT_TRUE(GR_PushRenderTargets());
  // A new level starts with the targets of the level below, here the screen texture.
  EXPECT_EQ(GR_RenderTarget(1, 0), GR_ScreenTexture());
  ASSERT_TRUE(GR_PopRenderTargets());

  EXPECT_EQ(GR_RenderTarget(0, 0), GR_ScreenTexture());
  FreeD3DTexture(GR_ScreenTexture());  // the screen texture goes even as a target
  EXPECT_EQ(GR_ScreenTexture(), nullptr);
  EXPECT_EQ(GR_RenderTarget(0, 0), nullptr);
}

TEST_F(TextureTest, StagesAndTargetStack) {
  Init();

  // Start of frame: white on every stage, the screen texture at slot 0.
  Recorder()->ClearRecording();
  GR_ResetTextureSwapCount();
  GR_Textures_BeginFrame();
  // One swap for each of the eight stages.
  EXPECT_EQ(GR_TextureSwapCount(), 8u);
  EXPECT_EQ(GR_RenderTargetLevel(), 0);
  EXPECT_EQ(GR_RenderTarget(0, 0), GR_ScreenTexture());
  EXPECT_EQ(GR_DepthTarget(0), GR_ScreenTexture());
  // A null stage texture means that the stage has the white default.
  for (int s = 0; s < kGR_TextureStages; ++s) EXPECT_EQ(GR_StageTexture(s), nullptr);

  GPUTexture* page = GR_Texture_Create(4, 4, 0, 0, 6);
  const uint32_t savedDirty = GR_StateObjects().dirty;
  // Cleared so that the check sees only the bit set by this one call; the saved bits are put back
  // afterwards so that state still waiting to be applied is not lost.
  GR_StateObjects().dirty = 0;
  GR_SetTexture(2, page);
  EXPECT_EQ(GR_D3D_DirtyFlags(), kSO_SamplerStage0 << 2);
  GR_StateObjects().dirty = savedDirty;
  EXPECT_EQ(GR_RenderStates().GetTexture(2), page);
  GR_SetTexture(2, page);  // same texture: nothing
  GPUTexture* other = GR_Texture_Create(4, 4, 0, 0, 6);
  GR_SetTexture(2, other);  // the stage already held one: its sampler is not marked again
  // Eight from the start of the frame, one for page and one for other; setting page a second time
  // is not counted.
  EXPECT_EQ(GR_TextureSwapCount(), 10u);
  GR_BindTextureStage(9, page, false);  // ignored

  // A pushed surface cannot be sampled at level 1; at level 0 it can.
  GPUTexture* surface = GR_Texture_Create(16, 16, 0, kGPUTexCreate_RenderTarget, 6);
  GPUTexture* depth = GR_Texture_Create(16, 16, 0, kGPUTexCreate_Depth, 8);
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, depth));
  EXPECT_FALSE(GR_SetRenderTarget(4, surface, nullptr));
  {
    CConsoleCapture capture(PlatformConsole::Debug);
    GR_BindTextureStage(3, surface, false);
    GR_BindTextureStage(3, depth, false);
    EXPECT_EQ(capture.Text(),
              "Trying to set texture that is also bound as surface - bailing...\n"
              "Trying to set texture that is also bound as depth buffer - bailing...\n");
    // The refused binds leave the stage as it was.
    EXPECT_EQ(GR_StageTexture(3), nullptr);
  }
  ASSERT_NE(depth->objects, nullptr);
  EXPECT_TRUE(depth->objects->depthView);
  GR_TargetSet targets;
  ASSERT_TRUE(GR_CurrentTargets(&targets));
  EXPECT_EQ(targets.colourCount, 1);
  EXPECT_EQ(targets.colour[0], surface);
  // The depth texture was not set up by hand; binding it as the depth target made its view.
  EXPECT_EQ(targets.depthView, depth->objects->depthView);
  // Slot 0 without a depth texture runs without a depth buffer.
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
  // Without a depth texture the slot names the surface itself, but a colour surface has no depth
  // view, so the current targets carry none.
  EXPECT_EQ(GR_DepthTarget(1), surface);
  ASSERT_TRUE(GR_CurrentTargets(&targets));
  EXPECT_FALSE(targets.depthView);
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, depth));
  ASSERT_TRUE(GR_PopRenderTargets());
  GR_BindTextureStage(3, surface, false);
  EXPECT_EQ(GR_StageTexture(3), surface);

  // Making it a target again unbinds it from the stage.
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
  EXPECT_EQ(GR_StageTexture(3), nullptr);
  ASSERT_TRUE(GR_PopRenderTargets());

  // Eight pushes succeed, the ninth fails; popping at level 0 stays and re-applies.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_PushRenderTargets()) << i;
  EXPECT_FALSE(GR_PushRenderTargets());
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_PopRenderTargets());
  GraphicsFakes::log.clear();
  // There is no level to drop here, so the call succeeds, keeps level 0 and applies its targets
  // again, which shows as a single flush.
  EXPECT_TRUE(GR_PopRenderTargets());
  EXPECT_EQ(GR_RenderTargetLevel(), 0);
  EXPECT_EQ(GraphicsFakes::Count("flush"), 1u);
  EXPECT_EQ(GR_RenderTarget(0, 0), GR_ScreenTexture());

  // Freeing a bound texture puts white back on its stage.
  GR_BindTextureStage(5, page, false);
  FreeD3DTexture(page);
  EXPECT_EQ(GR_StageTexture(5), nullptr);
  // Only the stage that held page changes; stage 2 was given other earlier and keeps it.
  EXPECT_EQ(GR_RenderStates().GetTexture(2), other);
}

TEST_F(TextureTest, EmbeddedImagesHaveTheStatedFormats) {
  // Valid indices run from 0 to 16, so both 17 and -1 return null.
  EXPECT_EQ(EmbeddedImage_Count(), 17);
  EXPECT_EQ(EmbeddedImage_Load(17), nullptr);
  EXPECT_EQ(EmbeddedImage_Load(-1), nullptr);
  GPUTexture* shape = EmbeddedImage_Load(3);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->width, 64);
  EXPECT_EQ(shape->imageSize, 16400u);
  EXPECT_TRUE(EmbeddedImage_Contains(shape->image));
  // Image 15, the debug text's font picture, is a PNG.
  FakeDecoder::width = 256;
  FakeDecoder::height = 128;
  GPUTexture* overlay = EmbeddedImage_Load(15);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->width, 256);
  EXPECT_EQ(overlay->height, 128);
  EXPECT_EQ(overlay->imageSize, kDebugFontPngSize);
  EXPECT_TRUE(EmbeddedImage_Contains(overlay->image));
  FakeDecoder::width = FakeDecoder::height = 64;
  GPUTexture* png = EmbeddedImage_Load(16);
  ASSERT_NE(png, nullptr);
  // Looks at the embedded bytes directly, since the fake decoder never reads them.
  EXPECT_EQ(std::memcmp(png->image, "\x89PNG", 4), 0);
  // Images in the table are never freed with their textures.
  for (GPUTexture* t : {shape, overlay, png}) FreeD3DTexture(t);
}

}  // namespace

}  // namespace texture_test
