// The overlay's renderer backend and font queue. The GUI's indexed meshes
// are expanded into plain triangle lists in the batcher's 24-byte layout, in
// window pixels (GUI positions times the framebuffer scale) at depth 0. The
// atlas owns a copy of every merged font's bytes: it reads them again on
// every later rebuild, so the queue's own copy can go at once.
#include <imgui.h>
#include <stb_truetype.h>

#include <cstdlib>
#include <cstring>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/ImGuiAdapter.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"

namespace {

// The GUI library is given the address of this object as its backend data. A null fontTexture is
// the signal that the texture has to be made before the next GUI frame.
struct RendererData {
  GPUTexture* fontTexture = nullptr;
};
RendererData g_rendererData;

// The states and matrices of the pass in progress.
DebugRenderSaved g_guiSaved;

// Each node owns its font bytes from DebugOverlay_QueueFont until DebugOverlay_MergeQueuedFonts
// frees them, whether the font was accepted or not.
struct QueuedFont {
  QueuedFont* next = nullptr;
  uint8_t* bytes = nullptr;  // owned (malloc)
  int32_t size = 0;
  int32_t pixelSize = 0;
  int32_t rangeKind = 0;
};
QueuedFont* g_fontQueue = nullptr;  // newest first
constexpr int32_t kDebugFontMaxPixels = 256;

// Kinds outside 0 to 7 get the default range, including the -1 that dbg_add_font_glyphs passes
// when the argument is left out. The atlas keeps the returned pointer and not a copy, so a new
// kind needs a table that outlives it.
const ImWchar* RangesOfKind(ImFontAtlas* atlas, int32_t kind) {
  switch (kind) {
    case 0:
      return DebugGui_GreekRanges();
    case 1:
      return atlas->GetGlyphRangesKorean();
    case 2:
      return atlas->GetGlyphRangesJapanese();
    case 3:
      return atlas->GetGlyphRangesChineseFull();
    case 4:
      return atlas->GetGlyphRangesChineseSimplifiedCommon();
    case 5:
      return atlas->GetGlyphRangesCyrillic();
    case 6:
      return atlas->GetGlyphRangesThai();
    case 7:
      return atlas->GetGlyphRangesVietnamese();
    default:
      return atlas->GetGlyphRangesDefault();
  }
}

// The atlas stops the program on a font it cannot read, so fonts are
// checked here first.
bool FontReadable(const uint8_t* bytes, int32_t size) {
  // stb_truetype is given no size, so very short data has to be turned away before it reads the
  // header.
  if (bytes == nullptr || size < 12) return false;
  // Index 0 is the first font. A plain font file gives offset 0, a collection gives the place of
  // its first member, and unrecognised data gives a negative result.
  const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || offset >= size) return false;
  stbtt_fontinfo info;
  return stbtt_InitFont(&info, bytes, offset) != 0;
}

// Clears the atlas's texture id together with the pointer, so that the GUI does not go on handing
// out a freed texture in its draw commands.
void ReleaseFontTexture() {
  if (g_rendererData.fontTexture == nullptr) return;
  FreeD3DTexture(g_rendererData.fontTexture);
  g_rendererData.fontTexture = nullptr;
  ImGui::GetIO().Fonts->SetTexID(nullptr);
}

}  // namespace

GPUTexture* DebugOverlayGfx_FontTexture() { return g_rendererData.fontTexture; }

// Swaps the pointer only. The previous texture is returned without being freed, and the atlas's
// texture id is not changed.
GPUTexture* DebugOverlayGfx_ExchangeFontTexture(GPUTexture* texture) {
  GPUTexture* previous = g_rendererData.fontTexture;
  g_rendererData.fontTexture = texture;
  return previous;
}

// Overwrites the stored pointer without freeing what it held, so callers first release the old
// texture or check that there is none. Asking for the pixels also builds the atlas if that has not
// happened yet. The id set at the end comes back as TextureId in the draw commands, where it is
// cast to a GPUTexture again.
void DebugOverlayGfx_CreateFontTexture() {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererUserData = &g_rendererData;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  GPUTextureInfo info;
  g_rendererData.fontTexture =
      GR_Texture_CreateFromPixels(pixels, uint32_t(width) * uint32_t(height) * 4, width, height, &info, kGPUKind_RGBA8);
  io.Fonts->SetTexID(g_rendererData.fontTexture);
}

void DebugOverlayGfx_ReleaseDeviceObjects() {}

// Does not hand over g_guiSaved, so a reset in the middle of a pass leaves what was saved at its
// start for the final restore.
void DebugOverlayGfx_SetupRenderState() { DebugRender_Setup(nullptr); }

void DebugOverlayGfx_RenderDrawData(ImDrawData* data) {
  if (data == nullptr) return;
  const int32_t fbWidth = int32_t(data->DisplaySize.x * data->FramebufferScale.x);
  const int32_t fbHeight = int32_t(data->DisplaySize.y * data->FramebufferScale.y);
  // A window without area, for example a minimised one, leaves before a state has been pushed, so
  // there is nothing to undo.
  if (fbWidth <= 0 || fbHeight <= 0) return;
  // Vertices still waiting in the batcher belong to what was drawn before the overlay and have to
  // go out before the states change.
  VertexBuilder_Flush();
  GR_RenderStates().PushStates();
  DebugRender_Setup(&g_guiSaved);
  const ImVec2 origin = data->DisplayPos;
  const ImVec2 scale = data->FramebufferScale;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd* cmd = &list->CmdBuffer[c];
      if (cmd->UserCallback != nullptr) {
        // This callback value is a marker of the library and not a real function, so it must be
        // recognised and never called.
        if (cmd->UserCallback == ImDrawCallback_ResetRenderState) {
          DebugOverlayGfx_SetupRenderState();
        } else {
          cmd->UserCallback(list, cmd);
        }
        continue;
      }
      // The clip rectangle is in GUI units and is moved and scaled to pixels. With origin 0 and
      // scale 2, a rectangle from (10, 20) to (110, 70) becomes (20, 40) to (220, 140), a scissor
      // 200 wide and 100 high.
      const float x0 = (cmd->ClipRect.x - origin.x) * scale.x;
      const float y0 = (cmd->ClipRect.y - origin.y) * scale.y;
      const float x1 = (cmd->ClipRect.z - origin.x) * scale.x;
      const float y1 = (cmd->ClipRect.w - origin.y) * scale.y;
      // Written as a negation so that coordinates that are not numbers are skipped along with
      // empty rectangles.
      if (!(x1 > x0 && y1 > y0)) continue;
      // Reserved triangles are drawn later, so those of the previous command have to be flushed
      // before its scissor is replaced, or they would be cut by the wrong rectangle.
      VertexBuilder_Flush();
      GR_D3D_SetScissor(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
      const int32_t count = int32_t(cmd->ElemCount);
      if (count <= 0) continue;
      auto* out = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(
          kPrim_TriangleList, static_cast<GPUTexture*>(cmd->TextureId), kVF_TextureColourPosition, count));
      if (out == nullptr) continue;
      // Both offsets are needed, as several commands share the list's buffers. With a VtxOffset of
      // 100, index 3 means vertex 103. Each index writes one output vertex, so a quad of 4
      // vertices and 6 indices takes 6 places.
      const ImDrawIdx* indices = list->IdxBuffer.Data + cmd->IdxOffset;
      const ImDrawVert* vertices = list->VtxBuffer.Data + cmd->VtxOffset;
      for (int32_t i = 0; i < count; ++i) {
        const ImDrawVert& v = vertices[indices[i]];
        out[i] = {v.uv.x, v.uv.y, v.col, v.pos.x * scale.x, v.pos.y * scale.y, 0.0f};
      }
    }
  }
  DebugRender_Restore(g_guiSaved);
  GR_RenderStates().PopStates(false);
  VertexBuilder_Flush();
  // The last command's scissor would go on clipping what is drawn next, so it is set back to the
  // whole client area.
  int32_t w = 0, h = 0;
  DebugRender_ClientSize(&w, &h);
  GR_D3D_SetScissor(0, 0, w, h);
}

// Takes over the malloc'd bytes and does not touch the atlas, which the library locks during a GUI
// frame, so a script can call this in mid-frame. The font is checked only when it is merged.
void DebugOverlay_QueueFont(uint8_t* bytes, int32_t size, int32_t pixelSize, int32_t rangeKind) {
  auto* entry = new QueuedFont;
  entry->bytes = bytes;
  entry->size = size;
  entry->pixelSize = pixelSize;
  entry->rangeKind = rangeKind;
  entry->next = g_fontQueue;
  g_fontQueue = entry;
}

int32_t DebugOverlay_QueuedFontCount() {
  int32_t count = 0;
  for (const QueuedFont* f = g_fontQueue; f != nullptr; f = f->next) ++count;
  return count;
}

// Has to run outside a GUI frame; DebugOverlay_BeginFrame calls it just before starting one. While
// the overlay is hidden the started GUI frame stays open, so fonts wait in the queue until a shown
// frame has been rendered. The newest font is merged first.
void DebugOverlay_MergeQueuedFonts() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  while (g_fontQueue != nullptr) {
    QueuedFont* entry = g_fontQueue;
    g_fontQueue = entry->next;
    // Sizes outside what an atlas can hold stop the library, like bad fonts.
    if (entry->pixelSize < 1 || entry->pixelSize > kDebugFontMaxPixels || !FontReadable(entry->bytes, entry->size)) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "dbg_add_font_glyphs: the font could not be read\n");
    } else {
      // Merging needs a font to merge into.
      if (atlas->Fonts.Size == 0) atlas->AddFontDefault();
      ImFontConfig config;
      config.MergeMode = true;
      config.FontDataOwnedByAtlas = true;
      // The atlas frees the data it owns with the library's own allocator, so the copy must come
      // from MemAlloc; the malloc'd original could not be handed over.
      void* copy = ImGui::MemAlloc(size_t(entry->size));
      std::memcpy(copy, entry->bytes, size_t(entry->size));
      atlas->AddFontFromMemoryTTF(copy, entry->size, float(entry->pixelSize), &config,
                                  RangesOfKind(atlas, entry->rangeKind));
      // The new glyphs change the atlas image, so the old texture is dropped and uploaded anew.
      // This happens once for each accepted font.
      atlas->Build();
      ReleaseFontTexture();
      DebugOverlayGfx_CreateFontTexture();
    }
    std::free(entry->bytes);
    delete entry;
  }
  // Covers an empty queue and one whose fonts were all rejected, so that a texture exists when the
  // frame starts.
  if (g_rendererData.fontTexture == nullptr) DebugOverlayGfx_CreateFontTexture();
}
