// The Memory window: allocated and free bytes and the collector's last
// counts, sampled on every draw into histories of at most 999 entries (the
// oldest dropped first), with the collector's switches and per-generation
// object counts.
#include <imgui.h>

#include <cstdio>

#include "engine/debug/Plot.h"
#include "engine/debug/ToolWindows.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"

namespace {

// Every draw takes one sample before the window opens, so the four histories keep growing while it
// is collapsed and stay equal in length, with one index meaning the same draw in each. When open,
// the window reads the totals and the collector's counts again for its tables, and plots the
// histories at positions derived from drawCounter, which moves on once per draw.
constexpr int32_t kMemoryHistoryLength = 999;

template <class T>
void MemoryPush(ImVector<T>& history, T value) {
  // Dropping before adding keeps the size at 999 or less, so the 1000 entries reserved by the
  // constructor are never outgrown. Each drop shifts the remaining entries down by one, which
  // keeps index 0 the oldest.
  if (history.Size >= kMemoryHistoryLength) history.erase(history.begin());
  history.push_back(value);
}

// One two-column row; every figure is a whole number.
void MemoryRow(const char* label, long long value) {
  // Needs Columns(2) in force and the cursor in the first column; the second NextColumn leaves it
  // at the start of the next row.
  ImGui::TextUnformatted(label);
  ImGui::NextColumn();
  ImGui::Text("%lld", value);
  ImGui::NextColumn();
}

}  // namespace

KvgMemoryView::KvgMemoryView() : KvgDebugWindowBase("Memory", DEBUG_WINDOW_MEMORY) {
  allocatedHistory.reserve(1000);
  freeHistory.reserve(1000);
  touchedHistory.reserve(1000);
  collectedHistory.reserve(1000);
}

void KvgMemoryView::Sample() {
  int64_t used = 0, pooled = 0, peak = 0;
  MemoryManager_GetTotals(&used, &pooled, &peak);
  MemoryPush(allocatedHistory, double(used) / 1048576.0);
  MemoryPush(freeHistory, double(pooled) / 1048576.0);
  GCStats stats{};
  GC_GetStats(&stats);
  // The generation serves as a validity check: outside 0 to GC_GENERATIONS - 1 the counts are
  // taken as unknown and zeros are pushed, so the histories stay in step.
  const bool known = stats.generationCollected >= 0 && stats.generationCollected < GC_GENERATIONS;
  MemoryPush(touchedHistory, known ? uint32_t(stats.objectsTouched) : 0u);
  MemoryPush(collectedHistory, known ? uint32_t(stats.objectsCollected) : 0u);
}

void KvgMemoryView::Draw() {
  Sample();
  ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Memory", &open)) {
    // The x position given to the oldest history entry. At drawCounter 1500 it is 500, the axis
    // spans 500 to 1500 and a full history of 999 entries covers 500 to 1498.
    const int32_t start = drawCounter > 1000 ? drawCounter - 1000 : 0;
    if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
      int64_t used = 0, pooled = 0, peak = 0;
      MemoryManager_GetTotals(&used, &pooled, &peak);
      ImGui::Columns(2);
      ImGui::TextUnformatted("Allocated memory");
      ImGui::NextColumn();
      ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)used, (unsigned long long)used, double(used) / 1048576.0);
      ImGui::NextColumn();
      ImGui::TextUnformatted("Free memory");
      ImGui::NextColumn();
      ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)pooled, (unsigned long long)pooled,
                  double(pooled) / 1048576.0);
      ImGui::NextColumn();
      // Back to one column before the plot, whose width of -1 takes what the current column has
      // left.
      ImGui::Columns(1);
      if (DebugPlot_Begin("Memory Graph", -1.0f, 200.0f)) {
        DebugPlot_SetupAxes("frames", "MB", kDebugPlotAutoFit, kDebugPlotAutoFit);
        // Setting limits fixes the x axis, so its autofit flag has no effect and only y follows
        // the data.
        DebugPlot_SetupAxisLimits(kDebugPlotX, double(start), double(start) + 1000.0);
        DebugPlot_LineDoubles("alloc", allocatedHistory.Data, allocatedHistory.Size, double(start));
        DebugPlot_LineDoubles("free", freeHistory.Data, freeHistory.Size, double(start));
        DebugPlot_End();
      }
    }
    if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
      if (ImGui::Button("Force Collection")) GC_RequestCollection();
      ImGui::SameLine();
      if (ImGui::Button("Toggle GC")) GC_SetAutomatic(!GC_IsAutomatic());
      GCStats stats{};
      GC_GetStats(&stats);
      ImGui::Columns(2);
      ImGui::TextUnformatted("GC Enabled");
      ImGui::NextColumn();
      ImGui::TextUnformatted(GC_IsAutomatic() ? "true" : "false");
      ImGui::NextColumn();
      MemoryRow("Objects Touched", stats.objectsTouched);
      MemoryRow("Objects Collected", stats.objectsCollected);
      MemoryRow("Traversal Time", (long long)stats.traversalTime);
      MemoryRow("Collection Time", (long long)stats.collectionTime);
      MemoryRow("GC Frame", stats.gcFrame);
      MemoryRow("Generation Collected", stats.generationCollected);
      int32_t perGeneration[GC_GENERATIONS] = {};
      const int32_t length = GC_TableLength();
      for (int32_t slot = 0; slot < length; ++slot) {
        const ZqrObjectBase* o = GC_TableEntry(slot);
        // Empty slots and generations outside the array are skipped; the scan covers the whole
        // table on each draw with this header open.
        if (o != nullptr && o->m_generation >= 0 && o->m_generation < GC_GENERATIONS) ++perGeneration[o->m_generation];
      }
      for (int32_t g = 0; g < GC_GENERATIONS; ++g) {
        char label[32];
        std::snprintf(label, sizeof label, "Generation %d", g);
        MemoryRow(label, perGeneration[g]);
      }
      ImGui::Columns(1);
      if (DebugPlot_Begin("GC graph", -1.0f, 200.0f)) {
        DebugPlot_SetupAxes("frames", "num objects", kDebugPlotAutoFit, kDebugPlotAutoFit);
        DebugPlot_SetupAxisLimits(kDebugPlotX, double(start), double(start) + 1000.0);
        DebugPlot_LineU32("touched", touchedHistory.Data, touchedHistory.Size, double(start));
        DebugPlot_LineU32("collected", collectedHistory.Data, collectedHistory.Size, double(start));
        DebugPlot_End();
      }
    }
  }
  StoreCollapsed();
  ImGui::End();
  // Counted for collapsed draws too, since Sample has added an entry for them.
  ++drawCounter;
}

KvgMemoryView* MemoryView_Create() { return new KvgMemoryView(); }
