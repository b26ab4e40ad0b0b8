// The overlay's inspection windows: FPS (frame-time bars and history),
// Audio (mixer output and voices), Memory (totals and collector history),
// Texture (a texture-page viewer) and FlexPanel (a flex layout tester).
// Invariants: a window samples only while it is drawn; the FPS histories
// always number the bars of the frame that filled them; the memory histories
// never hold more than 999 samples; the audio plot's range only widens; the
// flex panel's node always shows the last text that applied cleanly.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/ZqrAL.h"
#include "engine/debug/DebugWindows.h"

class CFlexNode;

// One mixer slot's last output block: a copy of its samples, so the window
// never reads what the device thread may be writing.
struct DebugMixCapture {
  std::vector<uint8_t> samples;
  int32_t sampleCount = 0;  // frames x channels
  int32_t channels = 0;
  int32_t bytesPerSample = 0;  // 2: 16-bit, 4: float
};

// What the tool windows read of the audio engine. Empty entries: no mixer
// captures, no voices.
struct DebugToolHooks {
  // Fills out with the slots in use; false when the engine keeps no captures.
  bool (*mixCaptures)(std::vector<DebugMixCapture>* out);
  std::vector<ZqrALSourceDebugInfo> (*voices)();
};
extern DebugToolHooks DebugTool_Hooks;

// The mixCaptures the engine installs: the mixer's latest snapshot, one slot
// per block of its last log.
bool AudioWindow_MixCaptures(std::vector<DebugMixCapture>* out);

// A ring of (x, y) points: appends up to the maximum, then overwrites the
// oldest. Drawn from offset on with a stride of 8 bytes.
struct PlotHistory {
  PlotHistory();
  void AddPoint(float x, float y);

  int32_t maxSize = 2000;
  int32_t offset = 0;
  ImVector<ImVec2> points;
};

class KvgFPSWindow : public KvgDebugWindowBase {
 public:
  KvgFPSWindow();
  ~KvgFPSWindow() override;
  void Draw() override;

  PlotHistory* histories = nullptr;  // historyCount of them
  double yAxisMaximum = 0.0;
  float plotTime = 0.0f;
  float historyLength = 10.0f;
  bool stacked = false;
  int32_t skipCounter = 5;
  int32_t historyCount = 0;
  int32_t colourMapId = -1;

 private:
  void Record();
  void DrawBarStrip(const char* shownTitle);
};

class KvgAudioWindow : public KvgDebugWindowBase {
 public:
  KvgAudioWindow();
  void Draw() override;
};

class KvgMemoryView : public KvgDebugWindowBase {
 public:
  KvgMemoryView();
  void Draw() override;
  // The per-draw sample of totals and collector counts.
  void Sample();

  ImVector<double> allocatedHistory;  // megabytes
  ImVector<double> freeHistory;
  ImVector<uint32_t> touchedHistory;
  ImVector<uint32_t> collectedHistory;
  int32_t drawCounter = 0;
};

class KvgTextureView : public KvgDebugWindowBase {
 public:
  KvgTextureView();
  void Draw() override;

  int32_t textureIndex = 0;
  bool gridEnabled = true;
  bool drawAlphaEnabled = false;
  bool tooltipZoomEnabled = true;
  int32_t savedBlend[4] = {};  // source colour, destination colour, source alpha, destination alpha
  int32_t savedFilter[2] = {};
  float darkColour[3] = {0.125f, 0.125f, 0.125f};
  float lightColour[3] = {0.5f, 0.5f, 0.5f};
  int32_t zoom = 1;

 private:
  void DrawImage(void* texture, const ImVec2& pos, const ImVec2& size, const ImVec2& uv0, const ImVec2& uv1,
                 float gridStep);
};

constexpr int32_t kFlexPanelSourceSize = 16384;
// The layout the FlexPanel window starts with.
extern const char kFlexPanelDefaultLayout[];

class KvgFlexPanelView : public KvgDebugWindowBase {
 public:
  KvgFlexPanelView();
  ~KvgFlexPanelView() override;
  void Draw() override;
  // Parses the source and applies it to the node (what a dirty draw does).
  void Apply();
  // The rectangles drawn for the node's layout, in pre-order, at the cursor.
  int32_t DrawLayout(const ImVec2& origin, float availableWidth, float availableHeight);

  char* source = nullptr;  // kFlexPanelSourceSize bytes
  int32_t bufferSize = kFlexPanelSourceSize;
  CFlexNode* node = nullptr;
  bool hasError = false;
  std::string errorText;
  bool dirty = true;
};

// The FlexPanel palette (GUI packed colours).
extern const uint32_t kFlexPanelPalette[14];

KvgFPSWindow* FpsWindow_Create();
KvgAudioWindow* AudioWindow_Create();
KvgMemoryView* MemoryView_Create();
KvgTextureView* TextureView_Create();
KvgFlexPanelView* FlexPanelView_Create();
