// The overlay frame: begin restarts the recorder, zeroes the draw counters,
// makes the GUI and the windows the first time, merges queued fonts and
// starts the GUI frame; end closes "Total", and when the overlay is shown
// draws the menu bar and the open windows and renders them into the frame;
// the texture-group text follows in every case.
#include "engine/debug/DebugOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/DebugViews.h"
#include "engine/debug/DebugWindows.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/sprite/TextureGroupBuiltins.h"

DebugOverlayFrameState DebugOverlay_Frame;

namespace {

void ScaleItem(const char* label, float value, bool atOrBelow) {
  const float current = Debug_Overlay.scale;
  const bool checked = atOrBelow ? current <= value : current == value;
  if (ImGui::MenuItem(label, nullptr, checked)) Debug_Overlay.scale = value;
}

void AlphaItem(const char* label, float value, bool atOrBelow) {
  const float current = Debug_Overlay.alpha;
  const bool checked = atOrBelow ? current <= value : current == value;
  if (ImGui::MenuItem(label, nullptr, checked)) Debug_Overlay.alpha = value;
}

void DrawMainMenu() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("Debug")) {
    for (KvgDebugWindowBase* w = DebugWindows_List(); w != nullptr; w = w->next)
      ImGui::MenuItem(w->name, nullptr, &w->open);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Views")) {
    DebugViews_MenuItems();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("System")) {
    if (ImGui::BeginMenu("Scale")) {
      ScaleItem("x0.5", 0.5f, true);
      ScaleItem("x1", 1.0f, false);
      ScaleItem("x2", 2.0f, false);
      ScaleItem("x3", 3.0f, false);
      ScaleItem("x4", 4.0f, false);
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Alpha")) {
      AlphaItem("0.5", 0.5f, true);
      AlphaItem("0.8", 0.8f, false);
      AlphaItem("1.0", 1.0f, false);
      ImGui::EndMenu();
    }
    ImGui::EndMenu();
  }
  // The version sits 400 pixels left of the bar's end, but never over the
  // menus: on a narrow bar it follows them, and when it would then run past
  // the end it is left out, the game's version with it.
  const float menusEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x;
  const float barWidth = ImGui::GetWindowWidth();
  char runner[64];
  std::snprintf(runner, sizeof runner, "Quorvane v%d.%d.%d.%d", kDebugRunnerVersion[0], kDebugRunnerVersion[1],
                kDebugRunnerVersion[2], kDebugRunnerVersion[3]);
  const float x = std::max(barWidth - 400.0f, menusEnd);
  if (x + ImGui::CalcTextSize(runner).x > barWidth) {
    ImGui::EndMainMenuBar();
    return;
  }
  ImGui::SameLine(x);
  ImGui::TextUnformatted(runner);
  if (GameData_Image() != nullptr) {
    const GameOptionSettings& o = GameOptions_Settings;
    ImGui::SameLine();
    // Revision before build, as the option constants are read.
    ImGui::Text(" - v%d.%d.%d.%d %s", o.versionMajor, o.versionMinor, o.versionRevision, o.versionBuild,
                GameData_Header.gameName.c_str());
  }
  ImGui::EndMainMenuBar();
}

void DrawTextureGroupText() {
  if ((Debug_Overlay.flags & DEBUG_TEXTUREGROUP_TEXT) == 0) return;
  DebugOverlay_BeginScreenDraw();
  TextureGroup_DrawDebugInfo();
  DebugOverlay_EndScreenDraw();
}

}  // namespace

void DebugOverlay_BeginFrame() {
  DebugTiming_FrameRestart();
  GR_ResetTextureSwapCount();
  VertexBuilder_ResetDrawCalls();
  DebugOverlayFrameState& f = DebugOverlay_Frame;
  if (!f.windowsCreated) {
    if (!f.guiCreated) {
      DebugOverlayGui_Create();
      f.guiCreated = true;
    }
    DebugWindows_Create();
    f.windowsCreated = true;
  }
  if (f.guiCreated && f.guiFrameStarted == 0) {
    DebugOverlay_MergeQueuedFonts();
    DebugOverlayPlatform_NewFrame();
    if (DebugOverlayGfx_FontTexture() == nullptr) DebugOverlayGfx_CreateFontTexture();
    ImGui::NewFrame();
    f.guiFrameStarted = 1;
  }
  DebugOverlay_TimingBegin(kDebugTimingTotalColour, "Total");
}

void DebugOverlay_EndFrame() {
  DebugTiming_FrameClose();
  DebugOverlayFrameState& f = DebugOverlay_Frame;
  if (f.guiCreated && f.guiFrameStarted != 0 && (Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN) != 0) {
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(Debug_Overlay.scale, Debug_Overlay.scale);
    for (KvgDebugWindowBase* w = DebugWindows_List(); w != nullptr; w = w->next) w->SyncOpen();
    DrawMainMenu();
    for (KvgDebugWindowBase* w = DebugWindows_List(); w != nullptr; w = w->next) {
      if (!w->open) continue;
      w->PrepareWindow();
      w->Draw();
      w->AfterDraw();
    }
    ImGui::Render();
    DebugOverlayGfx_RenderDrawData(ImGui::GetDrawData());
    f.guiFrameStarted = 0;
    for (KvgDebugWindowBase* w = DebugWindows_List(); w != nullptr; w = w->next) w->StoreOpen();
  }
  DrawTextureGroupText();
  DebugOverlay_Timing.frameOpen = false;
}

bool DebugOverlay_WantsKeyboard() {
  return DebugOverlay_Frame.guiCreated && (Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN) != 0 &&
         ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlay_WantsMouse() {
  return DebugOverlay_Frame.guiCreated && (Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN) != 0 &&
         ImGui::GetIO().WantCaptureMouse;
}
