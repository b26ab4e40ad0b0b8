// The Texture window: one texture of the table at a time, drawn with point
// filtering over an optional checkerboard, optionally showing its alpha as
// brightness, with a zoomed tooltip. The draw-list callbacks save the two
// filter states of stage 0 and the four blend factors before changing them
// and restore exactly those afterwards, so the rest of the GUI draws as
// before.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/debug/ToolWindows.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureTable.h"

namespace {

// Blend factors in the device's numbering.
constexpr int32_t kTextureBlendZero = 1;
constexpr int32_t kTextureBlendOne = 2;
constexpr int32_t kTextureBlendSrcAlpha = 5;
constexpr int32_t kTextureFilterPoint = 0;

// DrawImage passes the window object as the callbacks' user data. They run when the GUI is
// rendered, after Draw has returned, so the object must live until then.
KvgTextureView* TextureViewOf(const ImDrawCmd* cmd) { return static_cast<KvgTextureView*>(cmd->UserCallbackData); }

// Flushes first, so that geometry already batched is still drawn with the old states. There is one
// set of saved values per window object, so save and restore pairs must not nest; the main image
// and the tooltip each finish their own pair within their own draw list.
void TextureSaveStates(const ImDrawList*, const ImDrawCmd* cmd) {
  KvgTextureView* view = TextureViewOf(cmd);
  VertexBuilder_Flush();
  RenderStateManager& rs = GR_RenderStates();
  view->savedFilter[0] = rs.GetSamplerState(0, kSS_MagFilter);
  view->savedFilter[1] = rs.GetSamplerState(0, kSS_MinFilter);
  rs.SetSamplerState(0, kSS_MagFilter, kTextureFilterPoint);
  rs.SetSamplerState(0, kSS_MinFilter, kTextureFilterPoint);
  view->savedBlend[0] = rs.GetRenderState(kRS_SrcBlend);
  view->savedBlend[1] = rs.GetRenderState(kRS_DestBlend);
  view->savedBlend[2] = rs.GetRenderState(kRS_SrcBlendAlpha);
  view->savedBlend[3] = rs.GetRenderState(kRS_DestBlendAlpha);
}

// Destination = white x source alpha: the image's alpha as brightness.
void TextureAlphaBlend(const ImDrawList*, const ImDrawCmd*) {
  VertexBuilder_Flush();
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_SrcBlend, kTextureBlendZero);
  rs.SetRenderState(kRS_SrcBlendAlpha, kTextureBlendZero);
  rs.SetRenderState(kRS_DestBlend, kTextureBlendSrcAlpha);
  // With the source factor at zero, a factor of one leaves the target's alpha as it was; only the
  // colour is scaled by the image's alpha.
  rs.SetRenderState(kRS_DestBlendAlpha, kTextureBlendOne);
}

void TextureRestoreStates(const ImDrawList*, const ImDrawCmd* cmd) {
  const KvgTextureView* view = TextureViewOf(cmd);
  // The image may still be batched, so it has to be drawn before the point filter and the alpha
  // blend are taken away.
  VertexBuilder_Flush();
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_SrcBlend, view->savedBlend[0]);
  rs.SetRenderState(kRS_DestBlend, view->savedBlend[1]);
  rs.SetRenderState(kRS_SrcBlendAlpha, view->savedBlend[2]);
  rs.SetRenderState(kRS_DestBlendAlpha, view->savedBlend[3]);
  rs.SetSamplerState(0, kSS_MagFilter, view->savedFilter[0]);
  rs.SetSamplerState(0, kSS_MinFilter, view->savedFilter[1]);
}

// The colour editors supply three components, so alpha is fixed at 1 and the checkerboard covers
// what lies behind it.
ImU32 TextureOpaque(const float rgb[3]) { return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb[0], rgb[1], rgb[2], 1.0f)); }

// Half of the smallest power of two at or above width (0 below 2).
int32_t TextureDisplayWidth(int32_t width) {
  if (width < 2) return 0;
  int64_t p = 1;
  while (p < width) p <<= 1;
  // A width of 500 finds 512 and gives 256; 513 finds 1024 and gives 512. The 64-bit p cannot
  // overflow while doubling past the largest 32-bit width.
  return int32_t(p / 2);
}

const char* TextureGroupName(int32_t group) {
  if (group < 0 || group >= TextureGroup_Count()) return "<unknown>";
  const TextureGroup* g = TextureGroup_Get(group);
  return g != nullptr && g->name != nullptr ? g->name : "<unknown>";
}

}  // namespace

KvgTextureView::KvgTextureView() : KvgDebugWindowBase("Texture", DEBUG_WINDOW_TEXTURE) {}

// Only queues commands; the states change when the list is rendered. The order matters: save,
// checkerboard, white base and alpha blend if wanted, image, restore.
void KvgTextureView::DrawImage(void* texture, const ImVec2& pos, const ImVec2& size, const ImVec2& uv0,
                               const ImVec2& uv1, float gridStep) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddCallback(&TextureSaveStates, this);
  const ImVec2 end(pos.x + size.x, pos.y + size.y);
  if (gridEnabled && gridStep > 0.0f) {
    const ImU32 dark = TextureOpaque(darkColour), light = TextureOpaque(lightColour);
    int32_t row = 0;
    for (float y = pos.y; y < end.y; y += gridStep, ++row) {
      int32_t column = 0;
      for (float x = pos.x; x < end.x; x += gridStep, ++column) {
        // Cells at the right and bottom edges are cut to the image: at a width of 100 and a step
        // of 32, the fourth column is 4 wide. The parity of row plus column alternates the
        // colours, starting with dark at the top left.
        const ImVec2 a(x, y), b(std::min(x + gridStep, end.x), std::min(y + gridStep, end.y));
        list->AddRectFilled(a, b, ((row + column) & 1) != 0 ? light : dark);
      }
    }
  }
  if (drawAlphaEnabled) {
    // The white base hides the checkerboard and is what the alpha blend scales. It must be queued
    // before the callback, so that it is itself drawn with normal blending.
    list->AddRectFilled(pos, end, IM_COL32_WHITE);
    list->AddCallback(&TextureAlphaBlend, this);
  }
  list->AddImage(texture, pos, end, uv0, uv1, IM_COL32_WHITE);
  list->AddCallback(&TextureRestoreStates, this);
}

void KvgTextureView::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Textures", &open)) {
    const int32_t count = Texture_Count();
    ImGui::Columns(2);
    ImGui::TextUnformatted("Texture Index");
    ImGui::NextColumn();
    ImGui::SliderInt("##1", &textureIndex, 0, count - 1);
    ImGui::NextColumn();
    // A typed-in index may lie outside the slider's range.
    textureIndex = std::clamp(textureIndex, 0, std::max(count - 1, 0));
    // An empty table is never asked for an entry; it takes the same path as a null one.
    TextureEntry* entry = count > 0 ? Texture_GetForUse(textureIndex, true, false, false, false) : nullptr;
    if (entry == nullptr) {
      ImGui::Columns(1);
      ImGui::TextUnformatted("texture is NULL");
    } else {
      // Each call fills both cells and steps back to the first column, so it works only while two
      // columns are set.
      const auto row = [](const char* label, const char* text) {
        ImGui::TextUnformatted(label);
        ImGui::NextColumn();
        ImGui::TextUnformatted(text);
        ImGui::NextColumn();
      };
      char text[32];
      std::snprintf(text, sizeof text, "%d", int32_t(entry->width));
      row("width", text);
      std::snprintf(text, sizeof text, "%d", int32_t(entry->height));
      row("height", text);
      row("group", TextureGroupName(entry->group));
      std::snprintf(text, sizeof text, "%d", entry->groupSlot);
      row("index in group", text);
      std::snprintf(text, sizeof text, "%d", entry->mipLevels);
      row("num mips", text);
      ImGui::Columns(1);
      ImGui::Checkbox("Grid Enable", &gridEnabled);
      ImGui::SameLine();
      ImGui::ColorEdit3("dark", darkColour, ImGuiColorEditFlags_NoInputs);
      ImGui::SameLine();
      ImGui::ColorEdit3("light", lightColour, ImGuiColorEditFlags_NoInputs);
      ImGui::SameLine();
      ImGui::Checkbox("Draw Alpha Enable", &drawAlphaEnabled);
      ImGui::SameLine();
      ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoomEnabled);
      ImGui::SameLine();
      ImGui::TextUnformatted("zoom");
      ImGui::SameLine();
      ImGui::SliderInt("##2", &zoom, 1, 5);
      // Typed input can leave the slider's range here too; the clamp keeps the shift below between
      // 2 and 32.
      zoom = std::clamp(zoom, 1, 5);

      const float displayWidth = float(TextureDisplayWidth(int32_t(ImGui::GetContentRegionAvail().x)));
      // Keeps the texture's proportions: 1024 x 512 shown 256 wide becomes 128 high. A zero width
      // gives height 0, which skips the drawing.
      const float displayHeight = entry->width > 0 ? float(entry->height) * displayWidth / float(entry->width) : 0.0f;
      if (displayWidth > 0.0f && displayHeight > 0.0f) {
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        DrawImage(entry->gpuTexture, pos, ImVec2(displayWidth, displayHeight), ImVec2(0, 0), ImVec2(1, 1), 32.0f);
        // Draw-list output takes no layout space. The dummy item reserves it and is also the item
        // that IsItemHovered tests, so nothing may come between the two.
        ImGui::Dummy(ImVec2(displayWidth, displayHeight));
        if (tooltipZoomEnabled && ImGui::IsItemHovered()) {
          const float m = float(1 << zoom);
          // The side, in displayed pixels, of the square to be magnified. Zoom 1 shows 64 pixels
          // in a 128 tooltip (2 times), zoom 2 shows 32 in 256 (8 times), zoom 3 shows 16 in 256
          // (16 times).
          const float area = 128.0f / m;
          const ImVec2 mouse = ImGui::GetIO().MousePos;
          // Centres the square on the mouse and keeps it inside the image: with a width of 256 and
          // an area of 16, rx runs from 0 to 240. The inner max keeps the upper bound from going
          // below the lower one when the image is smaller than the square.
          const float rx = std::clamp(mouse.x - pos.x - area * 0.5f, 0.0f, std::max(displayWidth - area, 0.0f));
          const float ry = std::clamp(mouse.y - pos.y - area * 0.5f, 0.0f, std::max(displayHeight - area, 0.0f));
          const float side = std::min(m * 64.0f, 256.0f);
          ImGui::BeginTooltip();
          const ImVec2 tipPos = ImGui::GetCursorScreenPos();
          // Dividing by the displayed size turns the square into texture coordinates: rx 240 with
          // area 16 in a width of 256 spans 0.9375 to 1.
          DrawImage(entry->gpuTexture, tipPos, ImVec2(side, side), ImVec2(rx / displayWidth, ry / displayHeight),
                    ImVec2((rx + area) / displayWidth, (ry + area) / displayHeight), 16.0f);
          ImGui::Dummy(ImVec2(side, side));
          ImGui::EndTooltip();
        }
      }
    }
  }
  StoreCollapsed();
  // ImGui needs an End for every Begin, even one that returned false, so this stands outside the
  // branch. StoreCollapsed comes before it, while this window is still the current one.
  ImGui::End();
}

// The object is allocated with new and handed over as a plain pointer, so its lifetime is up to
// the receiver.
KvgTextureView* TextureView_Create() { return new KvgTextureView(); }
