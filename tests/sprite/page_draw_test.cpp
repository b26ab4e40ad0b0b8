// Texture page drawing on the recording device: the vertices each drawer
// writes, read back from the recorded draws after a flush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/run/Window.h"
#include "engine/sprite/SplashTexture.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/TextureTable.h"
#include "tests/sprite/image_fixtures.h"
#include "tests/support/error_text.h"

namespace page_draw_test {

namespace {

constexpr float kQuarterTurn = 1.5707964f;

class PageDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_batcherHooks = VertexBuilder_Hooks;
    m_textureHooks = Texture_Hooks;
    m_drawHooks = TexturePageDraw_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    VertexBuilder_EndFrame();
    Recorder()->ClearRecording();
    std::vector<uint32_t> pixels(32 * 32, 0xFF808080u);
    m_id = Texture_CreateFromPixels(32, 32, pixels.data(), 32 * 32 * 4, kGPUKind_RGBA8);
    m_page = TexturePageEntry{4, 8, 16, 12, 0, 0, 16, 12, 16, 12, int16_t(m_id)};
  }
  void TearDown() override {
    if (Recorder() != nullptr) {
      for (const std::string& error : Recorder()->ValidationErrors()) ADD_FAILURE() << error;
    }
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    EmbeddedImages_Clear();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    TexturePageDraw_Hooks = m_drawHooks;
    Texture_Hooks = m_textureHooks;
    VertexBuilder_Hooks = m_batcherHooks;
    GR_Hooks = m_hooks;
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // Every vertex drawn since the last call, in order.
  std::vector<GR_Vertex24> Flushed() {
    VertexBuilder_Flush();
    std::vector<GR_Vertex24> out;
    for (const GpuDrawRecord& d : Recorder()->Draws()) {
      for (uint32_t i = 0; i < d.vertexCount; ++i) {
        GR_Vertex24 v;
        std::memcpy(&v, d.vertexBytes->data() + d.vertexOffset + size_t(i) * 24, 24);
        out.push_back(v);
      }
    }
    m_draws = Recorder()->Draws().size();
    Recorder()->ClearRecording();
    return out;
  }

  int32_t m_id = -1;
  TexturePageEntry m_page{};
  size_t m_draws = 0;

 private:
  GraphicsHooks m_hooks{};
  VertexBuilderHooks m_batcherHooks{};
  TextureHooks m_textureHooks{};
  TexturePageDrawHooks m_drawHooks{};
  RenderStateManager m_states;
};

TEST_F(PageDrawTest, ExtQuadCornersAndTextureCoordinates) {
  m_page.xOffset = 2;
  m_page.yOffset = 3;
  ASSERT_TRUE(GR_TPE_DrawExt(&m_page, 1, 1, 100, 50, 2, 1, 0.0f, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  // TL, TR, BR, BR, BL, TL; left = -(1 - 2) * 2, top = -(1 - 3) * 1.
  const float xs[6] = {102, 134, 134, 134, 102, 102};
  const float ys[6] = {52, 52, 64, 64, 64, 52};
  const float us[6] = {4.0f / 32, 20.0f / 32, 20.0f / 32, 20.0f / 32, 4.0f / 32, 4.0f / 32};
  const float vs[6] = {8.0f / 32, 8.0f / 32, 20.0f / 32, 20.0f / 32, 20.0f / 32, 8.0f / 32};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, xs[i]);
    EXPECT_FLOAT_EQ(v[i].y, ys[i]);
    EXPECT_FLOAT_EQ(v[i].u, us[i]);
    EXPECT_FLOAT_EQ(v[i].v, vs[i]);
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
  }

  // Two quads on one page share one draw (once the batch has grown).
  for (int i = 0; i < 100; ++i) GR_TPE_Draw(&m_page, 0, 0);
  Flushed();
  GR_TPE_Draw(&m_page, 0, 0);
  GR_Texture_Draw(m_id, 0, 0);
  EXPECT_EQ(Flushed().size(), 12u);
  EXPECT_EQ(m_draws, 1u);
}

TEST_F(PageDrawTest, RotationThresholdsDifferByDrawer) {
  GR_TPE_DrawExt(&m_page, 0, 0, 10, 10, 1, 1, 0.0005f, 0xFFFFFF, 1.0f);
  GR_TPE_DrawGeneral(&m_page, 0, 0, 16, 12, 10, 10, 1, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // Ext: unrotated, so BR sits exactly at (26, 22); General: turned a little.
  EXPECT_EQ(v[2].x, 26.0f);
  EXPECT_EQ(v[2].y, 22.0f);
  EXPECT_NE(v[8].x, 26.0f);
  EXPECT_NE(v[8].y, 22.0f);
  EXPECT_NEAR(v[8].y, 22.0f - 16 * 0.0005f, 1e-4);
}

TEST_F(PageDrawTest, CropOffsetShiftUsesBothScales) {
  m_page.xOffset = 5;
  m_page.targetWidth = 16;
  ASSERT_TRUE(GR_TPE_DrawPart(&m_page, 0, 0, 10, 4, 100, 100, 2, 1, kQuarterTurn, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  // The drawing position moved by (0, -5); the part is 5 narrower.
  EXPECT_NEAR(v[0].x, 100.0f, 1e-4);
  EXPECT_NEAR(v[0].y, 95.0f, 1e-4);
  EXPECT_FLOAT_EQ(v[0].u, 4.0f / 32);
  EXPECT_FLOAT_EQ(v[1].u, 9.0f / 32);

  // A page scaled to half size samples half as many stored pixels as it draws.
  TexturePageEntry half = m_page;
  half.xOffset = 0;
  half.width = 8;
  ASSERT_TRUE(GR_TPE_DrawPart(&half, 4, 0, 8, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> h = Flushed();
  EXPECT_FLOAT_EQ(h[0].u, (4.0f + 2.0f) / 32);
  EXPECT_FLOAT_EQ(h[1].u, (4.0f + 6.0f) / 32);
  EXPECT_FLOAT_EQ(h[1].x, 8.0f);

  // Clipped to nothing: true, nothing drawn.
  EXPECT_TRUE(GR_TPE_DrawPart(&m_page, 40, 0, 4, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(PageDrawTest, AlphaTruncatesForTexturesAndRoundsForPages) {
  GR_Texture_DrawGeneral(m_id, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0.999f);
  GR_TPE_DrawGeneral(&m_page, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0.999f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].colour, 0xFE0000FFu);
  EXPECT_EQ(v[2].colour, 0xFEFF0000u);
  EXPECT_EQ(v[4].colour, 0xFE123456u);
  EXPECT_EQ(v[6].colour, 0xFF0000FFu);

  // Corner identifiers mark TL, TR, BR, BL in bits 0 and 16.
  GR_CornerIds = true;
  GR_Texture_DrawGeneral(m_id, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1.0f);
  const std::vector<GR_Vertex24> c = Flushed();
  GR_CornerIds = false;
  EXPECT_EQ(c[0].colour, 0xFF000000u);
  EXPECT_EQ(c[1].colour, 0xFF000001u);
  EXPECT_EQ(c[2].colour, 0xFF010000u);
  EXPECT_EQ(c[4].colour, 0xFF010001u);
}

TEST_F(PageDrawTest, TiledTextureStepsByScaledWidth) {
  ASSERT_TRUE(GR_Texture_DrawTiled(m_id, 0, 0, 10, 0, 1.5f, 1.0f, true, false, 0, 0, 100, 100, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> v = Flushed();
  // Columns at -38, 10, 58 and 106 > 100 stops: three tiles, one draw each.
  ASSERT_EQ(m_draws, 3u);
  ASSERT_EQ(v.size(), 18u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_FLOAT_EQ(v[6 * t].x, -38.0f + 48.0f * float(t));
    EXPECT_FLOAT_EQ(v[6 * t + 1].x - v[6 * t].x, 48.0f);
  }
  EXPECT_FALSE(GR_Texture_DrawTiled(m_id, 0, 0, 0, 0, 0.01f, 1.0f, true, true, 0, 0, 100, 100, 0xFFFFFF, 1.0f));
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(PageDrawTest, TiledPagesCoverTheViewInChunks) {
  GR_SetView(0, 0, 640, 480, 0);
  m_page.frameWidth = m_page.targetWidth = 4;
  m_page.frameHeight = m_page.targetHeight = 4;
  ASSERT_TRUE(GR_TPE_DrawTiled(&m_page, 0, 0, 1, 1, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> v = Flushed();
  // (width + 3) / 4 + 2 columns and (height + 3) / 4 + 2 rows of the view, six vertices a tile.
  const GR_ViewBounds& b = GR_GetViewBounds();
  const size_t columns = size_t((b.right - b.left + 3.0f) / 4.0f + 2.0f);
  const size_t rows = size_t((b.bottom - b.top + 3.0f) / 4.0f + 2.0f);
  EXPECT_GE(columns, 162u);
  EXPECT_EQ(v.size(), columns * rows * 6u);
  EXPECT_GT(m_draws, 1u);
  EXPECT_FLOAT_EQ(v[0].x, std::fmod(1.0f - b.left, 4.0f) + b.left - 4.0f);
  EXPECT_FLOAT_EQ(v[6].x, v[0].x + 4.0f);
  // TL, TR, BR, TL, BR, BL.
  EXPECT_FLOAT_EQ(v[3].x, v[0].x);
  EXPECT_FLOAT_EQ(v[5].y, v[2].y);

  // Under a perspective camera the page is drawn once at its position.
  TexturePageDraw_Hooks.perspectiveCamera = [] { return true; };
  ASSERT_TRUE(GR_TPE_DrawTiled(&m_page, 0, 0, 7, 9, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
  const std::vector<GR_Vertex24> once = Flushed();
  ASSERT_EQ(once.size(), 6u);
  EXPECT_FLOAT_EQ(once[0].x, 7.0f);
  EXPECT_FALSE(GR_TPE_DrawTiled(&m_page, 0, 0, 7, 9, 0.00001f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
}

TEST_F(PageDrawTest, UnloadedPageIdFailsWhileEntriesDrawTheFallback) {
  static int32_t unloaded = -1;
  unloaded = m_id;
  Texture_Hooks.requestLoad = [](int32_t id, bool substituteAllowed, bool, bool, bool) {
    return id != unloaded || substituteAllowed;
  };
  // A page of the data file that is not loaded: its slot stays, without texture.
  Texture_GetEntry(m_id)->dataIndex = 0;
  Texture_Unload(m_id);
  std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
  const int32_t fallback = Texture_CreateFromPixels(2, 2, pixels.data(), 16, kGPUKind_RGBA8);
  Texture_Hooks.fallbackSpriteTexture = [] { return int32_t(-1); };
  EXPECT_FALSE(GR_Texture_DrawExt(m_id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  EXPECT_FALSE(GR_TPE_DrawExt(&m_page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));  // no fallback yet
  static int32_t fallbackId = -1;
  fallbackId = fallback;
  Texture_Hooks.fallbackSpriteTexture = [] { return fallbackId; };
  EXPECT_TRUE(GR_TPE_DrawExt(&m_page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  EXPECT_EQ(Flushed().size(), 6u);
  EXPECT_FALSE(GR_TPE_DrawExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
}

TEST_F(PageDrawTest, ZeroSizesAreRepaired) {
  TextureEntry* e = Texture_GetEntry(m_id);
  e->width = 0;
  ASSERT_TRUE(GR_Texture_DrawExt(m_id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
  EXPECT_EQ(e->width, 8);
  EXPECT_EQ(e->gpuHeight, 8);
  EXPECT_FLOAT_EQ(e->texelWidth, 0.125f);
  m_page.targetWidth = 0;
  ASSERT_TRUE(GR_TPE_Draw(&m_page, 0, 0));
  EXPECT_EQ(m_page.targetWidth, 1);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[1].x, 8.0f);
  EXPECT_FLOAT_EQ(v[7].x, 1.0f);
}

}  // namespace

namespace {

// Script primitives take texture values through the texture table's decoder.
TEST_F(PageDrawTest, PrimitiveTexturesDecodeThroughTheTable) {
  EXPECT_EQ(MessageOf([] { GR_Primitive_Begin(kPrim_TriangleList, 57); }), "Illegal texture supplied.");
  EXPECT_EQ(MessageOf([] { GR_Primitive_Begin(kPrim_TriangleList, -1); }), "(no error)");
  TexturePageEntry_Register(&m_page);
  GR_Primitive_Begin(kPrim_TriangleList, int64_t(reinterpret_cast<intptr_t>(&m_page)));
  for (float u : {0.0f, 1.0f, 1.0f}) GR_Primitive_VertexTexture(u * 10, 0, u, 1.0f);
  GR_Primitive_End();
  TexturePageEntry_Unregister(&m_page);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 3u);
  // u' = (target width * u + x) / page width; v' likewise.
  EXPECT_FLOAT_EQ(v[0].u, 4.0f / 32);
  EXPECT_FLOAT_EQ(v[1].u, 20.0f / 32);
  EXPECT_FLOAT_EQ(v[1].v, 20.0f / 32);
  EXPECT_EQ(MessageOf([&] { GR_Primitive_Begin(kPrim_TriangleList, int64_t(reinterpret_cast<intptr_t>(&m_page))); }),
            "Illegal texture supplied.");
}

}  // namespace

namespace {

// A whole frame through the display, batcher and texture code together: the
// quad lands in the screen texture, which is then drawn onto the back buffer.
TEST_F(PageDrawTest, AFrameDrawsIntoTheScreenTextureThenTheBackBuffer) {
  ASSERT_TRUE(Start_Frame());
  EXPECT_EQ(GR_RenderTarget(0, 0), GR_ScreenTexture());
  ASSERT_TRUE(GR_TPE_DrawExt(&m_page, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1.0f));
  ASSERT_TRUE(End_Frame(true));
  const std::vector<GpuDrawRecord>& draws = Recorder()->Draws();
  ASSERT_GE(draws.size(), 2u);
  GPUTexture* screen = GR_ScreenTexture();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->objects, nullptr);
  const GPUTexture* page = Texture_GetEntry(m_id)->gpuTexture;
  // The page quad: sampled from the page, drawn into the screen texture.
  EXPECT_EQ(draws[0].state->targetTextures[0], GpuHandle_Id(screen->objects->texture.value));
  EXPECT_EQ(draws[0].state->stages[0].texture, GpuHandle_Id(page->objects->texture.value));
  // The blit: the screen texture sampled, the back buffer as target.
  EXPECT_EQ(draws.back().state->stages[0].texture, GpuHandle_Id(screen->objects->texture.value));
  EXPECT_EQ(draws.back().state->targets[0], GpuHandle_Id(GR_Display().backBufferView.value));
}

TEST_F(PageDrawTest, TheSplashIsOneTextureDrawnStretchedAndFreed) {
  // A 4 x 2 PNG drawn over (10, 20, 80, 40): one quad with the whole texture, under the window's 2D view.
  const Bytes png = MakeRgbaPng(4, 2, Bytes(4 * 2 * 4, 0xFF));
  int32_t width = 0, height = 0;
  const int32_t id = Splash_CreateTexture(std::string(png.begin(), png.end()), &width, &height);
  ASSERT_GE(id, 0);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 2);
  Splash_DrawTexture(id, 10, 20, 80, 40, 640, 480);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  const float xs[6] = {10, 90, 90, 90, 10, 10}, ys[6] = {20, 20, 60, 60, 60, 20};
  const float us[6] = {0, 1, 1, 1, 0, 0}, vs[6] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, xs[i]);
    EXPECT_FLOAT_EQ(v[i].y, ys[i]);
    EXPECT_FLOAT_EQ(v[i].u, us[i]);
    EXPECT_FLOAT_EQ(v[i].v, vs[i]);
  }
  Splash_FreeTexture(id);
  EXPECT_EQ(Texture_GetEntry(id), nullptr);
  // Bytes that are no image give no texture.
  EXPECT_EQ(Splash_CreateTexture("not a picture", &width, &height), -1);
  EXPECT_EQ(Splash_CreateTexture("", &width, &height), -1);
  // Registration put the three functions in the window's hooks.
  EXPECT_EQ(WindowProc_Hooks.splashCreateTexture, &Splash_CreateTexture);
  EXPECT_EQ(WindowProc_Hooks.splashDraw, &Splash_DrawTexture);
  EXPECT_EQ(WindowProc_Hooks.splashFreeTexture, &Splash_FreeTexture);
}

}  // namespace

}  // namespace page_draw_test
