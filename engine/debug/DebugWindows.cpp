// The overlay's window registry and the base behaviour every tool window
// shares: open state mirrored from the flag word, collapsed state mirrored
// from the collapsed-flags word, background alpha from the overlay alpha.
// The windows' contents belong to their own tools; here each window is its
// GUI window with its title.
#include "engine/debug/DebugWindows.h"

#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/debug/DebugViews.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/builtins/MiscBuiltins.h"

DebugAudioPlotRange DebugWindows_AudioPlot;

namespace {

KvgDebugWindowBase* g_windowList = nullptr;

// One GUI window with a fixed title; its contents come with its tool.
class TitledDebugWindow : public KvgDebugWindowBase {
 public:
  TitledDebugWindow(const char* menuName, uint32_t bit, const char* title)
      : KvgDebugWindowBase(menuName, bit), m_title(title) {}
  void Draw() override {
    ImGui::Begin(Title(), &open);
    StoreCollapsed();
    ImGui::End();
  }

 protected:
  virtual const char* Title() { return m_title; }

 private:
  const char* m_title;
};

class KvgFPSWindow : public TitledDebugWindow {
 public:
  KvgFPSWindow() : TitledDebugWindow("FPS", DEBUG_WINDOW_FPS, nullptr) {}

 protected:
  const char* Title() override {
    std::snprintf(m_text, sizeof m_text, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", int32_t(GR_TextureSwapCount()),
                  VertexBuilder_Stats().drawCalls, Frame_Timing.framesLastSecond, name);
    return m_text;
  }

 private:
  char m_text[160] = {};
};

class KvgLogWindow : public TitledDebugWindow {
 public:
  KvgLogWindow() : TitledDebugWindow("Log", DEBUG_WINDOW_LOG, "console") {}
};

class KvgAudioWindow : public TitledDebugWindow {
 public:
  KvgAudioWindow() : TitledDebugWindow("Audio", DEBUG_WINDOW_AUDIO, "Audio") {
    DebugWindows_AudioPlot.minimum = FLT_MAX;
    DebugWindows_AudioPlot.maximum = FLT_MIN;
  }
};

class KvgMemoryView : public TitledDebugWindow {
 public:
  KvgMemoryView() : TitledDebugWindow("Memory", DEBUG_WINDOW_MEMORY, "Memory") {}
};

class KvgTextureView : public TitledDebugWindow {
 public:
  KvgTextureView() : TitledDebugWindow("Texture", DEBUG_WINDOW_TEXTURE, "Textures") {}
};

class KvgFlexPanelView : public TitledDebugWindow {
 public:
  KvgFlexPanelView() : TitledDebugWindow("FlexPanel", DEBUG_WINDOW_FLEXPANEL, "FlexPanel") {}
};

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
  auto* log = new KvgLogWindow();
  auto* fps = new KvgFPSWindow();
  auto* audio = new KvgAudioWindow();
  auto* views = new KvgDebugViewControl();
  auto* memory = new KvgMemoryView();
  auto* texture = new KvgTextureView();
  auto* flex = new KvgFlexPanelView();
  KvgDebugWindowBase* order[] = {fps, log, audio, memory, texture, flex, views};
  for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i) order[i]->next = order[i + 1];
  g_windowList = fps;
}
