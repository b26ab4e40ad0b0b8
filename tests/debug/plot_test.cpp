// The plot layer, seen through what it adds to a GUI window's draw list:
// vertices per line point, item colours from the pushed colour map, the
// pushed background colours, fixed and fitted limits, and the ring order.
// Anti-aliasing is off here so that every segment is one quad.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/debug/Plot.h"
#include "tests/debug/debug_fixture.h"

namespace plot_test {

class PlotTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
    // Before the frame starts: the draw lists take their flags from it.
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    ImGuiStyle& style = ImGui::GetStyle();
    m_lines = style.AntiAliasedLines;
    m_fill = style.AntiAliasedFill;
    style.AntiAliasedLines = false;
    style.AntiAliasedFill = false;
    DebugOverlay_BeginFrame();
  }
  void TearDown() override {
    DebugOverlay_EndFrame();
    ImGuiStyle& style = ImGui::GetStyle();
    style.AntiAliasedLines = m_lines;
    style.AntiAliasedFill = m_fill;
    DebugFixture::TearDown();
  }
  // The vertices and commands one plot adds to a fresh window.
  struct Added {
    std::vector<ImDrawVert> vertices;
    int commands = 0;
    ImVec2 frameMin{0, 0};
  };
  Added Plot(const std::function<void()>& items, const char* title = "##p") {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin(("plot window " + std::to_string(m_windows++)).c_str());
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int v0 = list->VtxBuffer.Size;
    const int c0 = list->CmdBuffer.Size;
    Added added;
    added.frameMin = ImGui::GetCursorScreenPos();
    if (DebugPlot_Begin(title, -1.0f, 200.0f)) {
      items();
      DebugPlot_End();
    }
    added.vertices.assign(list->VtxBuffer.Data + v0, list->VtxBuffer.Data + list->VtxBuffer.Size);
    added.commands = list->CmdBuffer.Size - c0;
    ImGui::End();
    return added;
  }

  bool m_lines = true, m_fill = true;
  int m_windows = 0;
};

TEST_F(PlotTest, EachFurtherLinePointAddsOneQuadAndLinesGetTheirOwnClipCommand) {
  std::vector<double> values(100);
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i % 7);
  const auto line = [&](int n) {
    return Plot([&, n] {
      DebugPlot_SetupAxes(nullptr, nullptr, 0, 0);
      DebugPlot_SetupAxisLimits(kDebugPlotX, 0, 100);
      DebugPlot_SetupAxisLimits(kDebugPlotY, 0, 10);
      DebugPlot_LineDoubles("##unlabelled", values.data(), n, 0.0);
    });
  };
  const Added two = line(2), hundred = line(100), none = line(0);
  EXPECT_EQ(hundred.vertices.size() - two.vertices.size(), 98u * 4u);
  EXPECT_EQ(two.vertices.size() - none.vertices.size(), 4u);
  // The lines sit in a command of their own (the plot rectangle's clip).
  EXPECT_GE(hundred.commands, 2);
}

TEST_F(PlotTest, ItemsTakeColoursFromThePushedMapInOrderAndBackgroundsFromThePushedColours) {
  const uint32_t colours[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff123456u};
  const int32_t map = DebugPlot_AddColourMap("plot test map", colours, 4);
  EXPECT_EQ(DebugPlot_AddColourMap("plot test map", colours, 2), map);
  EXPECT_EQ(DebugPlot_ColourMapSize(map), 4);
  const double ys[2] = {0, 1};
  const Added added = Plot([&] {
    DebugPlot_PushColourMap(map);
    DebugPlot_LineDoubles("##a", ys, 2, 0.0);
    DebugPlot_LineDoubles("##b", ys, 2, 0.0);
    DebugPlot_PopColourMap();
    EXPECT_NE(DebugPlot_NextItemColour(), colours[2]);  // the default map again
  });
  std::vector<ImU32> lineColours;
  for (const ImDrawVert& v : added.vertices) {
    if (std::find(std::begin(colours), std::end(colours), v.col) != std::end(colours) &&
        (lineColours.empty() || lineColours.back() != v.col)) {
      lineColours.push_back(v.col);
    }
  }
  EXPECT_EQ(lineColours, (std::vector<ImU32>{colours[0], colours[1]}));

  const ImVec4 grey(0.2f, 0.2f, 0.2f, 0.5f);
  DebugPlot_PushStyleColour(kDebugPlotFrameBg, grey);
  const Added framed = Plot([] {});
  DebugPlot_PopStyleColour(1);
  ASSERT_FALSE(framed.vertices.empty());
  EXPECT_EQ(framed.vertices[0].col, ImGui::ColorConvertFloat4ToU32(grey));
  EXPECT_EQ(framed.vertices[0].pos.x, framed.frameMin.x);
}

TEST_F(PlotTest, FittedAxesSpanTheDataAndFixedLimitsWin) {
  const double ys[3] = {5, 15, 10};
  const auto extent = [&](bool fit) {
    const Added added = Plot([&] {
      DebugPlot_SetupAxes("x", "y", kDebugPlotAutoFit, kDebugPlotAutoFit);
      if (!fit) DebugPlot_SetupAxisLimits(kDebugPlotY, 0, 1000);
      DebugPlot_LineDoubles("##line", ys, 3, 0.0);
    });
    // The line's quads are the last vertices before the legend (none: unlabelled).
    float top = 1e9f, bottom = -1e9f;
    for (size_t i = added.vertices.size() - 8; i < added.vertices.size(); ++i) {
      top = std::min(top, added.vertices[i].pos.y);
      bottom = std::max(bottom, added.vertices[i].pos.y);
    }
    return bottom - top;
  };
  const float fitted = extent(true), fixed = extent(false);
  EXPECT_GT(fitted, 100.0f);
  EXPECT_LT(fixed, 5.0f);
}

TEST_F(PlotTest, RingIsReadFromItsOffsetAndTheLegendSwatchUsesTheFillAlpha) {
  // Written as a full ring of three whose oldest point sits at index 1.
  const float ring[6] = {2, 20, 0, 0, 1, 10};
  const auto firstSegmentsX = [&](int32_t offset) {
    const Added added = Plot([&] {
      DebugPlot_SetupAxisLimits(kDebugPlotX, 0, 2);
      DebugPlot_SetupAxisLimits(kDebugPlotY, 0, 20);
      DebugPlot_LineRing("##ring", ring, 3, offset, 8);
    });
    const size_t n = added.vertices.size();
    return std::vector<float>{added.vertices[n - 8].pos.x, added.vertices[n - 4].pos.x};
  };
  const std::vector<float> ordered = firstSegmentsX(1);
  EXPECT_LT(ordered[0], ordered[1]);  // left to right
  const std::vector<float> unordered = firstSegmentsX(0);
  EXPECT_GT(unordered[0], unordered[1]);

  const double ys[2] = {0, 1};
  uint32_t colour = 0;
  const Added legend = Plot([&] {
    DebugPlot_SetNextFillAlpha(0.5f);
    colour = DebugPlot_NextItemColour();
    DebugPlot_LineDoubles("shown", ys, 2, 0.0);
  });
  ImVec4 half = ImGui::ColorConvertU32ToFloat4(colour);
  half.w *= 0.5f;
  const ImU32 swatch = ImGui::ColorConvertFloat4ToU32(half);
  const bool found =
      std::any_of(legend.vertices.begin(), legend.vertices.end(), [&](const ImDrawVert& v) { return v.col == swatch; });
  EXPECT_TRUE(found);
}

}  // namespace plot_test
