// The FPS, Audio, Memory, Texture and FlexPanel windows, each a fresh
// window drawn inside a real overlay frame: what they record, what they
// keep, and what they put on their draw lists.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/ZqrALState.h"
#include "engine/data/Json.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/DebugWindows.h"
#include "engine/debug/ToolWindows.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/sprite/TextureTable.h"
#include "tests/debug/debug_fixture.h"

namespace tool_windows_test {

class ToolWindowTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
    m_hooks = DebugTool_Hooks;
    m_range = DebugWindows_AudioPlot;
  }
  void TearDown() override {
    DebugTool_Hooks = m_hooks;
    DebugWindows_AudioPlot = m_range;
    DebugFixture::TearDown();
  }
  // One overlay frame with bars (after "Total") in which the window draws.
  void Frame(KvgDebugWindowBase* window, int bars = 0) {
    DebugOverlay_BeginFrame();
    for (int i = 0; i < bars; ++i) {
      DebugOverlay_TimingBegin(0xff00ff00u + uint32_t(i), "bar");
      Wait(100);
      DebugOverlay_TimingEnd();
    }
    window->open = true;
    window->PrepareWindow();
    window->Draw();
    DebugOverlay_EndFrame();
  }
  static bool DrawnThisFrame(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w != nullptr && w->LastFrameActive == ImGui::GetFrameCount();
  }
  static ImDrawList* DrawList(const char* name) { return ImGui::FindWindowByName(name)->DrawList; }

  DebugToolHooks m_hooks{};
  DebugAudioPlotRange m_range{};
};

TEST(PlotHistoryRing, AppendsToTheMaximumThenOverwritesTheOldest) {
  PlotHistory h;
  EXPECT_EQ(h.maxSize, 2000);
  EXPECT_GE(h.points.Capacity, 2000);
  h.maxSize = 3;
  for (int i = 0; i < 5; ++i) h.AddPoint(float(i), float(10 * i));
  ASSERT_EQ(h.points.Size, 3);
  EXPECT_EQ(h.offset, 2);
  // From the offset on: the three newest in order.
  EXPECT_EQ(h.points[2].x, 2.0f);
  EXPECT_EQ(h.points[0].x, 3.0f);
  EXPECT_EQ(h.points[1].x, 4.0f);
}

TEST_F(ToolWindowTest, FpsIsBlankForFiveDrawsAndABarCountChangeClearsTheHistories) {
  std::unique_ptr<KvgFPSWindow> fps(FpsWindow_Create());
  for (int i = 0; i < 5; ++i) {
    Frame(fps.get(), 2);
    EXPECT_FALSE(DrawnThisFrame("###FPS")) << i;
  }
  EXPECT_EQ(fps->historyCount, 0);
  Frame(fps.get(), 2);
  EXPECT_TRUE(DrawnThisFrame("###FPS"));
  Frame(fps.get(), 2);
  ASSERT_EQ(fps->historyCount, 3);  // "Total" and two bars
  EXPECT_EQ(fps->histories[1].points.Size, 2);
  // Running totals: bar 2's history holds bars 1 and 2.
  EXPECT_FLOAT_EQ(fps->histories[2].points[1].y, 2 * 100e-6f);

  Frame(fps.get(), 3);
  ASSERT_EQ(fps->historyCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fps->histories[i].points.Size, 1) << i;
}

TEST_F(ToolWindowTest, FpsYRangeGrowsByPowersOfTenFromFramesUnderAThirtiethOnly) {
  std::unique_ptr<KvgFPSWindow> fps(FpsWindow_Create());
  fps->skipCounter = 0;
  struct Case {
    int64_t barMicros;
    double maximum;
  };
  const Case cases[] = {{4000, 0.01}, {20000, 0.1}, {50000, 0.1}, {1000, 0.1}};
  for (const Case& c : cases) {
    DebugOverlay_BeginFrame();
    DebugOverlay_TimingBegin(0xff0000ffu, "update");
    Wait(c.barMicros);
    DebugOverlay_TimingEnd();
    fps->open = true;
    fps->PrepareWindow();
    fps->Draw();
    DebugOverlay_EndFrame();
    EXPECT_DOUBLE_EQ(fps->yAxisMaximum, c.maximum) << c.barMicros;
  }
  // The strip: one filled bar and five quarter lines in the title bar.
  Frame(fps.get(), 1);
  EXPECT_EQ(fps->colourMapId >= 0, true);
}

TEST_F(ToolWindowTest, MemoryKeepsTheNewest999Samples) {
  std::unique_ptr<KvgMemoryView> memory(MemoryView_Create());
  EXPECT_GE(memory->allocatedHistory.Capacity, 1000);
  for (int i = 0; i < 1005; ++i) memory->Sample();
  EXPECT_EQ(memory->allocatedHistory.Size, 999);
  EXPECT_EQ(memory->freeHistory.Size, 999);
  EXPECT_EQ(memory->touchedHistory.Size, 999);
  EXPECT_EQ(memory->collectedHistory.Size, 999);
  Frame(memory.get());
  EXPECT_EQ(memory->allocatedHistory.Size, 999);
  EXPECT_EQ(memory->drawCounter, 1);
  EXPECT_TRUE(DrawnThisFrame("Memory"));
}

std::vector<DebugMixCapture> g_captures;
std::vector<ZqrALSourceDebugInfo> g_voices;

TEST_F(ToolWindowTest, AudioRangeOnlyWidensAndOnlyLiveVoicesGetRows) {
  DebugTool_Hooks.mixCaptures = [](std::vector<DebugMixCapture>* out) {
    *out = g_captures;
    return true;
  };
  DebugTool_Hooks.voices = [] { return g_voices; };
  std::unique_ptr<KvgAudioWindow> audio(AudioWindow_Create());
  EXPECT_EQ(DebugWindows_AudioPlot.minimum, FLT_MAX);
  EXPECT_EQ(DebugWindows_AudioPlot.maximum, FLT_MIN);

  const int16_t wide[4] = {-16384, 8192, 0, 0};  // two frames of two channels
  const float narrow[2] = {-0.1f, 0.1f};
  const float wider[1] = {0.75f};
  const auto capture = [](const void* samples, size_t bytes, int32_t count, int32_t channels, int32_t width) {
    const auto* p = static_cast<const uint8_t*>(samples);
    return DebugMixCapture{std::vector<uint8_t>(p, p + bytes), count, channels, width};
  };
  struct Case {
    DebugMixCapture capture;
    float minimum, maximum;
  };
  const Case cases[] = {
      {capture(wide, sizeof wide, 4, 2, 2), -0.5f, 0.25f},
      {capture(narrow, sizeof narrow, 2, 1, 4), -0.5f, 0.25f},
      {capture(wider, sizeof wider, 1, 1, 4), -0.5f, 0.75f},
      // A width the plot cannot read gives zeros, inside the range already.
      {capture(wide, sizeof wide, 4, 2, 3), -0.5f, 0.75f},
      // A count beyond the copy reads zeros past its end.
      {capture(wide, 2, 4, 2, 2), -0.5f, 0.75f},
  };
  for (const Case& c : cases) {
    g_captures = {c.capture};
    Frame(audio.get());
    EXPECT_EQ(DebugWindows_AudioPlot.minimum, c.minimum);
    EXPECT_EQ(DebugWindows_AudioPlot.maximum, c.maximum);
  }

  g_captures.clear();
  const auto vertices = [&](std::vector<int32_t> states) {
    g_voices.clear();
    for (int32_t s : states) g_voices.push_back({1, 2, "snd", 3, 4, 5, 6, 0.0f, s});
    Frame(audio.get());
    return ImGui::FindWindowByName("Audio")->DC.ChildWindows[0]->DrawList->VtxBuffer.Size;
  };
  const int none = vertices({});
  EXPECT_EQ(vertices({0, 6}), none);
  EXPECT_GT(vertices({1, 5}), none);
  g_voices.clear();
}

TEST_F(ToolWindowTest, AudioPlotsTheMixerSnapshotOneLinePerChannelOfEachBlock) {
  ASSERT_EQ(DebugTool_Hooks.mixCaptures, &AudioWindow_MixCaptures) << "the register installs the mixer's snapshot";
  DebugTool_Hooks.voices = nullptr;
  // Anti-aliasing off (set between frames: draw lists take it at a frame's
  // start), so each line segment is one quad. The first frame makes the GUI.
  DebugOverlay_BeginFrame();
  DebugOverlay_EndFrame();
  ImGuiStyle& style = ImGui::GetStyle();
  const bool lines = style.AntiAliasedLines, fill = style.AntiAliasedFill;
  style.AntiAliasedLines = style.AntiAliasedFill = false;
  ZqrALStateScope audio;
  MixSnapshot& snapshot = audio.State().mixSnapshot;
  std::unique_ptr<KvgAudioWindow> window(AudioWindow_Create());

  // Hands over a set of blocks of `frames` frames of a saw from -0.5 up
  // (16-bit) or from 0.75 down (float), and returns the Audio child's vertices.
  const auto draw = [&](int32_t frames, int32_t channels, int32_t width, int32_t blocks) {
    for (int32_t b = 0; b < blocks; ++b) {
      std::vector<uint8_t> bytes(size_t(frames) * size_t(channels) * size_t(width));
      for (int32_t i = 0; i < frames * channels; ++i) {
        const float v = width == 2 ? -0.5f + float(i % 4) * 0.25f : 0.75f - float(i % 4) * 0.25f;
        if (width == 2) {
          const int16_t s16 = int16_t(v * 32768.0f);
          std::memcpy(bytes.data() + i * 2, &s16, 2);
        } else {
          std::memcpy(bytes.data() + i * 4, &v, 4);
        }
      }
      MixSnapshot_Record(snapshot, bytes.data(), frames, channels, width);
    }
    MixSnapshot_Publish(snapshot);
    Frame(window.get());
    return ImGui::FindWindowByName("Audio")->DC.ChildWindows[0]->DrawList->VtxBuffer.Size;
  };
  struct Case {
    int32_t channels, width, blocks;
    float minimum, maximum;
  };
  const Case cases[] = {
      {2, 2, 1, -0.5f, 0.25f},
      {1, 4, 1, -0.5f, 0.75f},
      {2, 4, 2, -0.5f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.width << " bytes, " << c.blocks << " blocks");
    // The first draw widens the range; the axis texts then stay the same.
    draw(10, c.channels, c.width, c.blocks);
    const int shorter = draw(10, c.channels, c.width, c.blocks);
    const int longer = draw(30, c.channels, c.width, c.blocks);
    EXPECT_EQ(longer - shorter, c.blocks * c.channels * 20 * 4) << "a quad per further point of every line";
    EXPECT_EQ(DebugWindows_AudioPlot.minimum, c.minimum);
    EXPECT_EQ(DebugWindows_AudioPlot.maximum, c.maximum);
  }
  style.AntiAliasedLines = lines;
  style.AntiAliasedFill = fill;
}

TEST_F(ToolWindowTest, TextureShowsTheEntryTheLoaderGivesOrTextureIsNull) {
  const TextureHooks saved = Texture_Hooks;
  const bool emptyTable = Texture_Count() == 0;
  static int32_t requested = -1;
  static bool substitutes = false;
  Texture_Hooks.requestLoad = [](int32_t id, bool substituteAllowed, bool, bool, bool) {
    requested = id;
    substitutes = substituteAllowed;
    return true;  // usable now, as the manager answers for a page it is loading
  };
  Texture_Hooks.fallbackSpriteTexture = nullptr;
  const uint32_t pixels[4] = {0xffffffffu, 0, 0, 0xffffffffu};
  const int32_t id = Texture_CreateFromPixels(2, 2, pixels, sizeof pixels, kGPUKind_RGBA8);
  ASSERT_NE(Texture_GetEntry(id), nullptr);
  GPUTexture* const loading = Texture_GetEntry(id)->gpuTexture;

  std::unique_ptr<KvgTextureView> view(TextureView_Create());
  view->textureIndex = id;
  const auto images = [&] {
    Frame(view.get());
    int found = 0, callbacks = 0;
    for (const ImDrawCmd& cmd : DrawList("Textures")->CmdBuffer) {
      if (cmd.UserCallback != nullptr) ++callbacks;
      if (cmd.UserCallback == nullptr && cmd.TextureId == loading) ++found;
    }
    return std::make_pair(found, callbacks);
  };
  EXPECT_EQ(images(), std::make_pair(1, 2));  // save and restore around the image
  EXPECT_EQ(requested, id);
  EXPECT_TRUE(substitutes);
  view->drawAlphaEnabled = true;
  EXPECT_EQ(images(), std::make_pair(1, 3));  // and the alpha blend before it

  Texture_Unload(id);  // no entry any more: "texture is NULL"
  EXPECT_EQ(images(), std::make_pair(0, 0));
  EXPECT_TRUE(DrawnThisFrame("Textures"));
  Texture_Hooks = saved;
  if (emptyTable) Textures_ClearTable();
}

TEST_F(ToolWindowTest, FlexPanelDefaultLayoutIsOkWithTenRectanglesAndBrokenJsonKeepsIt) {
  std::unique_ptr<KvgFlexPanelView> flex(FlexPanelView_Create());
  EXPECT_STREQ(flex->source, kFlexPanelDefaultLayout);
  EXPECT_NE(std::strstr(kFlexPanelDefaultLayout, "\r\n  \"width\": 250,\r\n"), nullptr);
  Frame(flex.get());  // the first draw applies the text
  EXPECT_FALSE(flex->dirty);
  EXPECT_FALSE(flex->hasError);
  ASSERT_NE(flex->node, nullptr);
  const auto rectangles = [&] {
    DebugOverlay_BeginFrame();
    ImGui::Begin("flex layout test");
    const int32_t n = flex->DrawLayout(ImGui::GetCursorScreenPos(), 200.0f, 200.0f);
    ImGui::End();
    DebugOverlay_EndFrame();
    return n;
  };
  EXPECT_EQ(rectangles(), 10);

  struct Case {
    const char* text;
    bool parses;
  };
  const Case broken[] = {{"{ \"width\": 250, ", false}, {"{ \"nodes\": [ { \"nosuchkey\": 1 } ] }", true}};
  for (const Case& c : broken) {
    std::snprintf(flex->source, size_t(kFlexPanelSourceSize), "%s", c.text);
    flex->dirty = true;
    {
      CConsoleCapture quiet;  // the flex code prints what it refused
      Frame(flex.get());
    }
    EXPECT_TRUE(flex->hasError) << c.text;
    EXPECT_FALSE(flex->errorText.empty()) << c.text;
    if (!c.parses) {
      EXPECT_EQ(flex->errorText, Json_LastError());
    }
    EXPECT_EQ(rectangles(), 10) << c.text;  // the last good layout
  }
  std::snprintf(flex->source, size_t(kFlexPanelSourceSize), "%s", "{ \"width\": 10, \"height\": 10, \"nodes\": [] }");
  flex->dirty = true;
  Frame(flex.get());
  EXPECT_FALSE(flex->hasError);
  EXPECT_EQ(rectangles(), 1);
}

}  // namespace tool_windows_test
