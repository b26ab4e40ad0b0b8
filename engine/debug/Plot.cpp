// The plot layer on the GUI's draw list. A plot keeps its items' points in
// plot coordinates until End, then fits the axes that ask for it, maps
// everything into the plot rectangle and draws: frame, plot background,
// lines clipped to the plot rectangle, tick values, axis labels, legend.
#include "engine/debug/Plot.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds one plot at a time in g_plot: Begin resets it and claims layout space, the setup and line
// calls fill it in, and End fits, draws and closes it. Setup calls must come after a Begin that
// returned true, because Begin discards the axes and fill alpha set earlier. Line calls copy their
// values, so the caller's arrays need not outlive the call, whereas axis labels are kept as
// pointers and must last until End. Colour maps and the two stacks live outside g_plot, so they
// carry over from plot to plot and pushes need matching pops.
struct PlotItem {
  std::string label;
  uint32_t colour = 0;
  float fillAlpha = -1.0f;  // < 0: the colour's own
  std::vector<double> xy;   // pairs
};

struct PlotAxisState {
  const char* label = nullptr;
  int32_t flags = 0;
  // Fixed limits win over autofit; with neither, the axis keeps its range of 0 to 1.
  bool fixed = false;
  double minimum = 0.0, maximum = 1.0;
};

struct PlotColourMap {
  std::string name;
  std::vector<uint32_t> colours;
};

struct PlotState {
  bool open = false;
  std::string title;
  ImVec2 frameMin, frameMax;
  PlotAxisState axes[2];
  float nextFillAlpha = -1.0f;
  int32_t itemIndex = 0;
  std::vector<PlotItem> items;
};

PlotState g_plot;
// An id is an index into this vector. Entries are never removed, so ids stay valid, and index 0 is
// the default map, which PlotEnsureDefaultMap adds before any other.
std::vector<PlotColourMap> g_plotMaps;
std::vector<int32_t> g_plotMapStack;
std::vector<std::pair<int32_t, ImVec4>> g_plotStyleStack;

// Ten distinct hues for plots that push no map.
const uint32_t kPlotDefaultColours[] = {0xffe0a040u, 0xff40a0e0u, 0xff40c060u, 0xff4040e0u, 0xffc060a0u,
                                        0xff40c0c0u, 0xffa0a0a0u, 0xff2080c0u, 0xffc0c040u, 0xff8040c0u};

void PlotEnsureDefaultMap() {
  if (!g_plotMaps.empty()) return;
  PlotColourMap map;
  map.name = "Default";
  map.colours.assign(std::begin(kPlotDefaultColours), std::end(kPlotDefaultColours));
  g_plotMaps.push_back(std::move(map));
}

// The reference points into g_plotMaps and is good only until a map is added. The stacked id needs
// no check here since DebugPlot_PushColourMap admits valid ids only.
const PlotColourMap& PlotCurrentMap() {
  PlotEnsureDefaultMap();
  const int32_t id = g_plotMapStack.empty() ? 0 : g_plotMapStack.back();
  return g_plotMaps[size_t(id)];
}

ImU32 PlotStyleColour(int32_t which) {
  // Searched from the newest push back, so an inner push hides an outer one of the same kind.
  for (auto it = g_plotStyleStack.rbegin(); it != g_plotStyleStack.rend(); ++it) {
    if (it->first == which) return ImGui::ColorConvertFloat4ToU32(it->second);
  }
  return which == kDebugPlotFrameBg ? ImGui::GetColorU32(ImGuiCol_FrameBg) : ImGui::GetColorU32(ImGuiCol_WindowBg);
}

// The shown part of a label: up to "##".
std::string PlotShownLabel(const std::string& label) {
  // "##Scrolling" is cut at 0 and gives an empty text, which End takes as no title.
  const size_t cut = label.find("##");
  return cut == std::string::npos ? label : label.substr(0, cut);
}

PlotItem* PlotNewItem(const char* label, int32_t count) {
  if (!g_plot.open) return nullptr;
  PlotItem item;
  item.label = label != nullptr ? label : "";
  // The colour has to be read before itemIndex moves on, or the first colour of a map would be
  // skipped.
  item.colour = DebugPlot_NextItemColour();
  item.fillAlpha = g_plot.nextFillAlpha;
  g_plot.nextFillAlpha = -1.0f;
  ++g_plot.itemIndex;
  item.xy.reserve(size_t(std::max(count, 0)) * 2);
  g_plot.items.push_back(std::move(item));
  // Good until the next item is added, which may move the vector's storage.
  return &g_plot.items.back();
}

template <class T>
void PlotAddSeries(const char* label, const T* values, int32_t count, double xStart) {
  PlotItem* item = PlotNewItem(label, count);
  if (item == nullptr || values == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    item->xy.push_back(xStart + double(i));
    item->xy.push_back(double(values[i]));
  }
}

void PlotFitAxis(int32_t axis) {
  PlotAxisState& a = g_plot.axes[axis];
  if (a.fixed || (a.flags & kDebugPlotAutoFit) == 0) return;
  double lo = INFINITY, hi = -INFINITY;
  for (const PlotItem& item : g_plot.items) {
    // The axis number doubles as the offset within each pair, so x must be 0 and y 1.
    for (size_t i = size_t(axis); i < item.xy.size(); i += 2) {
      const double v = item.xy[i];
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // True when no finite value was found; the axis then keeps its old range.
  if (!(lo <= hi)) return;
  // A flat series at 50 gets 49.5 to 50.5; a span of zero would make End skip the lines.
  if (lo == hi) {
    lo -= 0.5;
    hi += 0.5;
  }
  a.minimum = lo;
  a.maximum = hi;
}

void PlotTickText(char* out, size_t size, double v) { std::snprintf(out, size, "%.4g", v); }

}  // namespace

bool DebugPlot_Begin(const char* title, float width, float height) {
  // A caller refused here must not call End, which would close the plot already open.
  if (g_plot.open) return false;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 size(width > 0.0f ? width : std::max(avail.x, 1.0f), height > 0.0f ? height : std::max(avail.y, 1.0f));
  // Read before Dummy, which advances the cursor past the plot. The space is taken even if the
  // plot is scrolled out of view, so the window's content height does not change.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushID(title != nullptr ? title : "##plot");
  ImGui::Dummy(size);
  ImGui::PopID();
  if (!ImGui::IsItemVisible()) return false;
  g_plot = PlotState{};
  g_plot.open = true;
  g_plot.title = title != nullptr ? title : "";
  g_plot.frameMin = pos;
  g_plot.frameMax = ImVec2(pos.x + size.x, pos.y + size.y);
  return true;
}

void DebugPlot_SetupAxes(const char* xLabel, const char* yLabel, int32_t xFlags, int32_t yFlags) {
  g_plot.axes[kDebugPlotX].label = xLabel;
  g_plot.axes[kDebugPlotX].flags = xFlags;
  g_plot.axes[kDebugPlotY].label = yLabel;
  g_plot.axes[kDebugPlotY].flags = yFlags;
}

void DebugPlot_SetupAxisLimits(int32_t axis, double minimum, double maximum) {
  if (axis != kDebugPlotX && axis != kDebugPlotY) return;
  PlotAxisState& a = g_plot.axes[axis];
  a.fixed = true;
  a.minimum = minimum;
  a.maximum = maximum;
}

void DebugPlot_SetNextFillAlpha(float alpha) { g_plot.nextFillAlpha = alpha; }

void DebugPlot_LineRing(const char* label, const float* pairs, int32_t count, int32_t offset, int32_t stride) {
  PlotItem* item = PlotNewItem(label, count);
  // The item already exists at this point, so an empty ring still uses up a colour and can show in
  // the legend.
  if (item == nullptr || pairs == nullptr || count <= 0 || stride < int32_t(2 * sizeof(float))) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(pairs);
  // Brings any offset, negative ones included, into 0 to count - 1: offset -2 with 5 points gives
  // 3, and the entries are read as 3, 4, 0, 1, 2.
  const int32_t start = ((offset % count) + count) % count;
  for (int32_t i = 0; i < count; ++i) {
    float p[2];
    std::memcpy(p, bytes + size_t((start + i) % count) * size_t(stride), sizeof p);
    item->xy.push_back(double(p[0]));
    item->xy.push_back(double(p[1]));
  }
}

void DebugPlot_LineDoubles(const char* label, const double* values, int32_t count, double xStart) {
  PlotAddSeries(label, values, count, xStart);
}

void DebugPlot_LineU32(const char* label, const uint32_t* values, int32_t count, double xStart) {
  PlotAddSeries(label, values, count, xStart);
}

void DebugPlot_LineFloats(const char* label, const float* values, int32_t count, double xStart) {
  PlotAddSeries(label, values, count, xStart);
}

void DebugPlot_End() {
  if (!g_plot.open) return;
  // Fitting comes first since the tick texts, the left margin and the scaling all depend on the
  // final ranges.
  PlotFitAxis(kDebugPlotX);
  PlotFitAxis(kDebugPlotY);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float line = ImGui::GetTextLineHeight();
  const float pad = 6.0f;
  const PlotAxisState& ax = g_plot.axes[kDebugPlotX];
  const PlotAxisState& ay = g_plot.axes[kDebugPlotY];

  list->AddRectFilled(g_plot.frameMin, g_plot.frameMax, PlotStyleColour(kDebugPlotFrameBg));
  const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
  const std::string shownTitle = PlotShownLabel(g_plot.title);
  float top = g_plot.frameMin.y + pad;
  if (!shownTitle.empty()) {
    const float w = ImGui::CalcTextSize(shownTitle.c_str()).x;
    list->AddText(ImVec2((g_plot.frameMin.x + g_plot.frameMax.x - w) * 0.5f, top), textColour, shownTitle.c_str());
    top += line;
  }
  if (ay.label != nullptr) {
    list->AddText(ImVec2(g_plot.frameMin.x + pad, top), textColour, ay.label);
    top += line;
  }
  char lowY[32], highY[32], lowX[32], highX[32];
  PlotTickText(lowY, sizeof lowY, ay.minimum);
  PlotTickText(highY, sizeof highY, ay.maximum);
  PlotTickText(lowX, sizeof lowX, ax.minimum);
  PlotTickText(highX, sizeof highX, ax.maximum);
  const float tickWidth = std::max(ImGui::CalcTextSize(lowY).x, ImGui::CalcTextSize(highY).x);
  float bottom = g_plot.frameMax.y - pad - line;  // x tick values
  if (ax.label != nullptr) bottom -= line;
  const ImVec2 pmin(g_plot.frameMin.x + pad + tickWidth + pad, top);
  // Keeps the rectangle at least one pixel high when the frame is too short for its texts.
  const ImVec2 pmax(g_plot.frameMax.x - pad, std::max(bottom, top + 1.0f));
  list->AddRectFilled(pmin, pmax, PlotStyleColour(kDebugPlotPlotBg));

  // Tick values at the ends of each axis, and the x label centred below.
  list->AddText(ImVec2(pmin.x - pad - ImGui::CalcTextSize(highY).x, pmin.y), textColour, highY);
  list->AddText(ImVec2(pmin.x - pad - ImGui::CalcTextSize(lowY).x, pmax.y - line), textColour, lowY);
  list->AddText(ImVec2(pmin.x, pmax.y), textColour, lowX);
  list->AddText(ImVec2(pmax.x - ImGui::CalcTextSize(highX).x, pmax.y), textColour, highX);
  if (ax.label != nullptr) {
    const float w = ImGui::CalcTextSize(ax.label).x;
    list->AddText(ImVec2((pmin.x + pmax.x - w) * 0.5f, pmax.y + line), textColour, ax.label);
  }

  const double spanX = ax.maximum - ax.minimum;
  const double spanY = ay.maximum - ay.minimum;
  // Intersected with the window's own clip, so a partly scrolled plot does not draw outside it.
  list->PushClipRect(pmin, pmax, true);
  std::vector<ImVec2> points;
  for (const PlotItem& item : g_plot.items) {
    const size_t n = item.xy.size() / 2;
    // A line needs two points, and a zero span would divide by zero below.
    if (n < 2 || spanX == 0.0 || spanY == 0.0) continue;
    points.clear();
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const double fx = (item.xy[2 * i] - ax.minimum) / spanX;
      const double fy = (item.xy[2 * i + 1] - ay.minimum) / spanY;
      // Clamped far outside the rectangle, so the clip does the rest and
      // no coordinate overflows a float.
      const double px = std::clamp(double(pmin.x) + fx * double(pmax.x - pmin.x), -1.0e6, 1.0e6);
      // Screen y grows downwards, so the fraction is taken off the bottom: between 100 and 300, a
      // quarter of the range lies at 250.
      const double py = std::clamp(double(pmax.y) - fy * double(pmax.y - pmin.y), -1.0e6, 1.0e6);
      points.push_back(ImVec2(float(std::isnan(px) ? pmin.x : px), float(std::isnan(py) ? pmax.y : py)));
    }
    list->AddPolyline(points.data(), int(points.size()), item.colour, 0, 1.0f);
  }
  list->PopClipRect();

  // The legend: entries left to right, the row's right end at the plot's.
  const float swatch = std::max(line - 4.0f, 2.0f);
  // The full width is needed before the first entry can be placed. Each entry adds the same terms
  // the drawing loop steps by, and the two must stay equal or the row misses the right edge.
  float total = 0.0f;
  for (const PlotItem& item : g_plot.items) {
    const std::string shown = PlotShownLabel(item.label);
    if (!shown.empty()) total += swatch + 4.0f + ImGui::CalcTextSize(shown.c_str()).x + pad;
  }
  if (total > 0.0f) {
    float x = pmax.x - total;
    const float y = pmin.y + 2.0f;
    for (const PlotItem& item : g_plot.items) {
      const std::string shown = PlotShownLabel(item.label);
      if (shown.empty()) continue;
      ImU32 fill = item.colour;
      if (item.fillAlpha >= 0.0f) {
        ImVec4 c = ImGui::ColorConvertU32ToFloat4(item.colour);
        c.w *= std::clamp(item.fillAlpha, 0.0f, 1.0f);
        fill = ImGui::ColorConvertFloat4ToU32(c);
      }
      list->AddRectFilled(ImVec2(x, y + 2.0f), ImVec2(x + swatch, y + 2.0f + swatch), fill);
      x += swatch + 4.0f;
      list->AddText(ImVec2(x, y), textColour, shown.c_str());
      x += ImGui::CalcTextSize(shown.c_str()).x + pad;
    }
  }
  g_plot.open = false;
  g_plot.items.clear();
}

// A name already present returns its id and leaves the stored colours alone, even if others are
// passed. Empty maps are refused with -1, which DebugPlot_NextItemColour relies on when it divides
// by the map's size.
int32_t DebugPlot_AddColourMap(const char* name, const uint32_t* colours, int32_t count) {
  PlotEnsureDefaultMap();
  const int32_t existing = DebugPlot_FindColourMap(name);
  if (existing >= 0) return existing;
  if (name == nullptr || colours == nullptr || count <= 0) return -1;
  PlotColourMap map;
  map.name = name;
  map.colours.assign(colours, colours + count);
  g_plotMaps.push_back(std::move(map));
  return int32_t(g_plotMaps.size()) - 1;
}

int32_t DebugPlot_FindColourMap(const char* name) {
  PlotEnsureDefaultMap();
  if (name == nullptr) return -1;
  for (size_t i = 0; i < g_plotMaps.size(); ++i) {
    if (g_plotMaps[i].name == name) return int32_t(i);
  }
  return -1;
}

int32_t DebugPlot_ColourMapSize(int32_t id) {
  PlotEnsureDefaultMap();
  if (id < 0 || size_t(id) >= g_plotMaps.size()) return 0;
  return int32_t(g_plotMaps[size_t(id)].colours.size());
}

void DebugPlot_PushColourMap(int32_t id) {
  PlotEnsureDefaultMap();
  // An unknown id pushes the default map instead of nothing, so the caller's pop still matches.
  g_plotMapStack.push_back(id >= 0 && size_t(id) < g_plotMaps.size() ? id : 0);
}

void DebugPlot_PopColourMap() {
  if (!g_plotMapStack.empty()) g_plotMapStack.pop_back();
}

void DebugPlot_PushStyleColour(int32_t which, const ImVec4& colour) { g_plotStyleStack.emplace_back(which, colour); }

void DebugPlot_PopStyleColour(int32_t count) {
  for (int32_t i = 0; i < count && !g_plotStyleStack.empty(); ++i) g_plotStyleStack.pop_back();
}

// Reads the colour without moving on; PlotNewItem advances the index. Indices past the end wrap
// round: with the ten default colours, index 12 gives colour 2.
uint32_t DebugPlot_NextItemColour() {
  const PlotColourMap& map = PlotCurrentMap();
  return map.colours[size_t(g_plot.itemIndex) % map.colours.size()];
}
