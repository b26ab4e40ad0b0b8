// The overlay's two GUI backends: the platform side feeds the GUI the
// window's size, the frame time and the engine's mouse and keyboard state;
// the renderer side turns the GUI's draw data into triangles for the vertex
// batcher and owns the font texture. Also the queue of fonts that scripts
// add, merged into the atlas at the next overlay frame.
// Invariants: every GUI triangle goes through the batcher; a command with an
// empty clip rectangle neither draws nor flushes; the renderer leaves the
// render states, the matrices and the GPU state stack as it found them.
#pragma once

#include <cstdint>

struct ImDrawData;
struct GPUTexture;

// Named keys of the GUI for the engine's key codes.
enum DebugGuiKey : int32_t {
  kGuiKey_None = 0,
  kGuiKey_Backspace,
  kGuiKey_Tab,
  kGuiKey_Enter,
  kGuiKey_Pause,
  kGuiKey_Escape,
  kGuiKey_Space,
  kGuiKey_PageUp,
  kGuiKey_PageDown,
  kGuiKey_End,
  kGuiKey_Home,
  kGuiKey_LeftArrow,
  kGuiKey_UpArrow,
  kGuiKey_RightArrow,
  kGuiKey_DownArrow,
  kGuiKey_PrintScreen,
  kGuiKey_Insert,
  kGuiKey_Delete,
  kGuiKey_0,                   // to kGuiKey_0 + 9
  kGuiKey_A = kGuiKey_0 + 10,  // to kGuiKey_A + 25
  kGuiKey_LeftSuper = kGuiKey_A + 26,
  kGuiKey_RightSuper,
  kGuiKey_Keypad0,  // to kGuiKey_Keypad0 + 9
  kGuiKey_KeypadMultiply = kGuiKey_Keypad0 + 10,
  kGuiKey_KeypadAdd,
  kGuiKey_KeypadSubtract,
  kGuiKey_KeypadDecimal,
  kGuiKey_KeypadDivide,
  kGuiKey_F1,  // to kGuiKey_F1 + 11
  kGuiKey_LeftShift = kGuiKey_F1 + 12,
  kGuiKey_RightShift,
  kGuiKey_LeftCtrl,
  kGuiKey_RightCtrl,
  kGuiKey_LeftAlt,
  kGuiKey_RightAlt,
  kGuiKey_Semicolon,
  kGuiKey_Equal,
  kGuiKey_Comma,
  kGuiKey_Minus,
  kGuiKey_Period,
  kGuiKey_Slash,
  kGuiKey_GraveAccent,
  kGuiKey_LeftBracket,
  kGuiKey_Backslash,
  kGuiKey_RightBracket,
  kGuiKey_Apostrophe,
};
// The named key of a key code 0 to 255; kGuiKey_None when it has none.
DebugGuiKey DebugOverlayPlatform_GuiKey(int32_t code);

// GUI creation: version check, context, dark style, backend names and
// flags, key map; the settings file only on the desktop.
void DebugOverlayGui_Create();
void DebugOverlayPlatform_NewFrame();
// The typed-character handler's first stop.
void DebugOverlayPlatform_AddChar(int32_t code);

void DebugOverlayGfx_RenderDrawData(ImDrawData* data);
void DebugOverlayGfx_CreateFontTexture();
// Called as the device releases its objects; the font texture is kept.
void DebugOverlayGfx_ReleaseDeviceObjects();
GPUTexture* DebugOverlayGfx_FontTexture();
// For tests working in a GUI context of their own: puts a font texture in
// the renderer's place and gives back the one that was there.
GPUTexture* DebugOverlayGfx_ExchangeFontTexture(GPUTexture* texture);
// The render-state set-up of a GUI pass (public for the reset callback).
void DebugOverlayGfx_SetupRenderState();

// Queues a font file's bytes (the queue takes them) for the next frame's merge.
void DebugOverlay_QueueFont(uint8_t* bytes, int32_t size, int32_t pixelSize, int32_t rangeKind);
// Merges the queued fonts, newest first, rebuilding the font texture after
// each; makes the font texture when there is none. A font the atlas cannot
// read is dropped with a line on the debug console, the atlas unchanged.
void DebugOverlay_MergeQueuedFonts();
int32_t DebugOverlay_QueuedFontCount();
