// The FPS window: this frame's recorder bars as a strip in the title bar and
// a scrolling history of frame times, one history per bar. The histories
// are rebuilt whenever the bar count changes, so history i always belongs
// to bar i; the y range only grows, in powers of ten, and only from frames
// shorter than 1/30 s.
#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/debug/DebugTiming.h"
#include "engine/debug/Plot.h"
#include "engine/debug/ToolWindows.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace {

// Each draw adds one sample of the frame's timing bars to the ring histories, then paints the bars
// into the title bar and plots the histories through the DebugPlot calls. Record runs before the
// window opens, so sampling goes on while it is collapsed, and the plot code can index the bars by
// historyCount, which Record has just matched to the clamped bar count. Bar 0 is kept apart: it is
// plotted alone as FrameTime, while bars 1 onward fill the strip and add up into the stacked
// lines.
constexpr int32_t kFpsColourMapEntries = 1024;
constexpr uint32_t kFpsWhite = 0xffffffffu;

// Bar times are in microseconds: a bar from 2000 to 6000 gives 0.004.
double FpsBarSeconds(const DebugTimingBar& bar) { return double(bar.end - bar.start) / 1000000.0; }

int32_t FpsWholeNumber(float value) {
  // The negated test also sends NaN to 0. float(INT_MAX) rounds up to 2147483648, so the next line
  // stops every value whose cast to int32_t would overflow.
  if (!(value > 0.0f)) return 0;
  return value >= float(INT_MAX) ? INT_MAX : int32_t(value);
}

}  // namespace

PlotHistory::PlotHistory() { points.reserve(maxSize); }

// Points are appended until maxSize are held; after that each new one overwrites the oldest and
// offset moves on to the next oldest. With room for 3, a fourth point replaces entry 0 and offset
// becomes 1, where DebugPlot_LineRing then starts reading.
void PlotHistory::AddPoint(float x, float y) {
  if (points.Size < maxSize) {
    points.push_back(ImVec2(x, y));
  } else {
    points[offset] = ImVec2(x, y);
    offset = (offset + 1) % maxSize;
  }
}

KvgFPSWindow::KvgFPSWindow() : KvgDebugWindowBase("FPS", DEBUG_WINDOW_FPS) {}

KvgFPSWindow::~KvgFPSWindow() { delete[] histories; }

void KvgFPSWindow::Record() {
  const DebugTimingState& t = DebugOverlay_Timing;
  const int32_t n = std::clamp(t.count, 0, kDebugTimingBars);
  // With n at 0 this still allocates an empty array, so the null test does not fire again on every
  // frame.
  if (histories == nullptr || historyCount != n) {
    delete[] histories;
    histories = new PlotHistory[size_t(n)];
    historyCount = n;
    if (colourMapId < 0) {
      std::vector<uint32_t> colours;
      colours.push_back(kFpsWhite);
      for (int32_t i = 1; i <= n - 2; ++i) colours.push_back(t.bars[i].colour);
      colours.push_back(kFpsWhite);
      colours.resize(kFpsColourMapEntries, 0u);
      colourMapId = DebugPlot_AddColourMap("FPS", colours.data(), kFpsColourMapEntries);
    }
  }
  plotTime += ImGui::GetIO().DeltaTime;
  if (n == 0) return;
  histories[0].AddPoint(plotTime, float(FpsBarSeconds(t.bars[0])));
  double sum = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    // Each history holds the running total, not the bar's own time: bars of 2, 3 and 5 ms are
    // stored as 0.002, 0.005 and 0.010, which stacks the lines.
    sum += FpsBarSeconds(t.bars[i]);
    histories[i].AddPoint(plotTime, float(sum));
  }
  if (sum > 0.0 && sum < 1.0 / 30.0) {
    // A sum of 0.004 has a log10 of about -2.4, rounded up to -2, so the candidate is 0.01. The
    // upper limit on sum keeps candidates at 0.1 or below, and sum > 0 keeps the logarithm finite.
    const double candidate = std::pow(10.0, std::ceil(std::log10(sum)));
    if (candidate > yAxisMaximum) yAxisMaximum = candidate;
  }
}

void KvgFPSWindow::DrawBarStrip(const char* shownTitle) {
  const DebugTimingState& t = DebugOverlay_Timing;
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImVec2 titleSize = ImGui::CalcTextSize(shownTitle);
  // Rounds up to the next multiple of 75 past the title, so the strip does not shift with every
  // small change in the title's width: 150 and 160 both give 225.
  const int32_t titleLeft = (int32_t(titleSize.x) + 75) / 75 * 75;
  const int32_t width = int32_t(size.x - 75.0f - float(titleLeft));
  const float left = pos.x + float(titleLeft);
  const float top = pos.y + ImGui::GetStyle().FramePadding.y;
  const float bottom = top + titleSize.y;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The title bar lies outside the content's clip rectangle.
  list->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
  const auto xOf = [&](int64_t time) {
    return float(double(time - t.frameStart) / double(kDebugTimingBarSpan) * double(width)) + left;
  };
  const int32_t n = std::clamp(t.count, 0, kDebugTimingBars);
  for (int32_t i = 1; i < n; ++i) {
    list->AddRectFilled(ImVec2(xOf(t.bars[i].start), top), ImVec2(xOf(t.bars[i].end), bottom), t.bars[i].colour);
  }
  const int32_t quarter = width / 4;
  for (int32_t k = 0; k <= 4; ++k) {
    const float x = left + float(k * quarter);
    list->AddLine(ImVec2(x, top), ImVec2(x, bottom), kFpsWhite, 1.0f);
  }
  list->PopClipRect();
}

void KvgFPSWindow::Draw() {
  if (skipCounter > 0) {
    --skipCounter;
    return;
  }
  Record();
  int32_t clientWidth = 0, clientHeight = 0;
  DebugRender_ClientSize(&clientWidth, &clientHeight);
  ImGui::SetNextWindowSize(ImVec2(0.8f * float(clientWidth), -1.0f), ImGuiCond_FirstUseEver);
  char title[192];
  std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", int32_t(GR_TextureSwapCount()),
                VertexBuilder_Stats().drawCalls, FpsWholeNumber(DebugOverlay_Timing.fpsReal), name);
  const bool expanded = ImGui::Begin(title, &open);
  // Only the text before ### is displayed, so the title is cut there before the strip measures it.
  // The part after it is the window's identity, which stays the same while the counters change.
  char* hidden = std::strstr(title, "###");
  if (hidden != nullptr) *hidden = '\0';
  DrawBarStrip(title);
  if (expanded) {
    ImGui::BeginGroup();
    ImGui::Checkbox("Stacked", &stacked);
    ImGui::SameLine();
    ImGui::TextUnformatted("       ");
    ImGui::SameLine();
    ImGui::SliderFloat("History", &historyLength, 1.0f, 30.0f, "%.1f s");
    ImGui::EndGroup();
    const ImVec4 background(0.2f, 0.2f, 0.2f, Debug_Overlay.alpha);
    DebugPlot_PushStyleColour(kDebugPlotFrameBg, background);
    DebugPlot_PushStyleColour(kDebugPlotPlotBg, background);
    if (DebugPlot_Begin("##Scrolling", -1.0f, 200.0f)) {
      DebugPlot_SetupAxes(nullptr, nullptr, 0, 0);
      DebugPlot_SetupAxisLimits(kDebugPlotX, double(plotTime - historyLength), double(plotTime));
      DebugPlot_SetupAxisLimits(kDebugPlotY, 0.0, yAxisMaximum);
      DebugPlot_SetNextFillAlpha(0.5f);
      const DebugTimingState& t = DebugOverlay_Timing;
      if (stacked) {
        DebugPlot_PushColourMap(colourMapId);
        for (int32_t i = 1; i < historyCount; ++i) {
          const PlotHistory& h = histories[i];
          DebugPlot_LineRing(t.bars[i].label != nullptr ? t.bars[i].label : "",
                             reinterpret_cast<const float*>(h.points.Data), h.points.Size, h.offset,
                             int32_t(sizeof(ImVec2)));
        }
        DebugPlot_PopColourMap();
      }
      if (historyCount > 0) {
        const PlotHistory& h = histories[0];
        DebugPlot_LineRing("FrameTime", reinterpret_cast<const float*>(h.points.Data), h.points.Size, h.offset,
                           int32_t(sizeof(ImVec2)));
      }
      DebugPlot_End();
    }
    DebugPlot_PopStyleColour(2);
  }
  StoreCollapsed();
  ImGui::End();
}

KvgFPSWindow* FpsWindow_Create() { return new KvgFPSWindow(); }
