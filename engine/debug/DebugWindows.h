// The overlay's tool windows: a fixed list, made once, each owning one bit
// of the overlay flag word (open) and of the collapsed-flags word.
// Invariants: the list order is FPS, Log, Audio, Memory, Texture, FlexPanel,
// DebugView; a window's open state is read from the flag word before it is
// drawn and written back after, so the word is the one place that decides
// what is shown; bit 30 is masked out of every window-bit operation.
#pragma once

#include <cstdint>

class KvgDebugWindowBase {
 public:
  KvgDebugWindowBase(const char* name, uint32_t flag);
  virtual ~KvgDebugWindowBase();
  KvgDebugWindowBase(const KvgDebugWindowBase&) = delete;
  KvgDebugWindowBase& operator=(const KvgDebugWindowBase&) = delete;

  virtual void SyncOpen();
  virtual void PrepareWindow();
  virtual void Draw() = 0;
  virtual void AfterDraw();
  virtual void StoreCollapsed();
  virtual void StoreOpen();

  KvgDebugWindowBase* next = nullptr;
  char* name = nullptr;  // owned copy of the menu label
  bool open = false;
  uint32_t flag = 0;
};

// The head of the window list (null before the first overlay frame).
KvgDebugWindowBase* DebugWindows_List();
// Makes the seven windows in their creation order and links them in list
// order; does nothing when they exist.
void DebugWindows_Create();
// The audio plot's running range, reset when the Audio window is made.
struct DebugAudioPlotRange {
  float minimum = 0.0f;
  float maximum = 0.0f;
};
extern DebugAudioPlotRange DebugWindows_AudioPlot;
