// The overlay's window registry and the base behaviour every tool window
// shares: open state mirrored from the flag word, collapsed state mirrored
// from the collapsed-flags word, background alpha from the overlay alpha.
// The windows' contents belong to their own tools (LogWindow, ToolWindows).
#include "engine/debug/DebugWindows.h"

#include <imgui.h>

#include <cstdlib>
#include <cstring>

#include "engine/debug/DebugViews.h"
#include "engine/debug/LogWindow.h"
#include "engine/debug/ToolWindows.h"
#include "engine/script/builtins/MiscBuiltins.h"

DebugAudioPlotRange DebugWindows_AudioPlot;

namespace {

KvgDebugWindowBase* g_windowList = nullptr;

// Hosts one GUI window per script-built debug view; with no views it draws
// nothing.
class KvgDebugViewControl : public KvgDebugWindowBase {
 public:
  KvgDebugViewControl() : KvgDebugWindowBase("DebugView", DEBUG_WINDOW_DEBUGVIEW) {}
  void Draw() override { DebugViews_Draw(); }
};

}  // namespace

KvgDebugWindowBase::KvgDebugWindowBase(const char* label, uint32_t bit) : name(strdup(label)), flag(bit) {}

KvgDebugWindowBase::~KvgDebugWindowBase() { std::free(name); }

void KvgDebugWindowBase::SyncOpen() {
  if (flag == 0) return;
  open = (flag & Debug_Overlay.flags & DEBUG_WINDOW_BITS) != 0;
}

void KvgDebugWindowBase::PrepareWindow() {
  ImGui::SetNextWindowCollapsed((flag & Debug_Overlay.openWindows & DEBUG_WINDOW_BITS) != 0, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(Debug_Overlay.alpha);
}

void KvgDebugWindowBase::AfterDraw() {}

void KvgDebugWindowBase::StoreCollapsed() {
  if (ImGui::IsWindowCollapsed()) {
    Debug_Overlay.openWindows |= flag & DEBUG_WINDOW_BITS;
  } else {
    Debug_Overlay.openWindows &= ~(flag & DEBUG_WINDOW_BITS);
  }
}

void KvgDebugWindowBase::StoreOpen() {
  if (open) {
    Debug_Overlay.flags |= flag;
  } else {
    Debug_Overlay.flags &= ~(flag & DEBUG_WINDOW_BITS);
  }
}

KvgDebugWindowBase* DebugWindows_List() { return g_windowList; }

void DebugWindows_Create() {
  if (g_windowList != nullptr) return;
  // Made in this order; the list order differs.
  KvgDebugWindowBase* log = LogWindow_Create();
  KvgDebugWindowBase* fps = FpsWindow_Create();
  KvgDebugWindowBase* audio = AudioWindow_Create();
  auto* views = new KvgDebugViewControl();
  KvgDebugWindowBase* memory = MemoryView_Create();
  KvgDebugWindowBase* texture = TextureView_Create();
  KvgDebugWindowBase* flex = FlexPanelView_Create();
  KvgDebugWindowBase* order[] = {fps, log, audio, memory, texture, flex, views};
  for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i) order[i]->next = order[i + 1];
  g_windowList = fps;
}
