// The FlexPanel window: a JSON layout description on the left, its layout
// at 1920 x 1080 drawn scaled to fit on the right. A text that fails to
// parse or to apply leaves the node with the last layout that applied, and
// shows why; children a new text replaces are freed, not leaked.
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/Json.h"
#include "engine/debug/ToolWindows.h"
#include "engine/room/flex/FlexLayout.h"
#include "engine/room/flex/FlexPanel.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/RValue.h"

const char kFlexPanelDefaultLayout[] =
    "{\r\n"
    "  \"width\": 250,\r\n"
    "  \"height\": 475,\r\n"
    "  \"padding\": 10,\r\n"
    "  \"nodes\": [\r\n"
    "    {\r\n"
    "      \"flex\": 1,\r\n"
    "      \"rowGap\": 10,\r\n"
    "      \"nodes\": [\r\n"
    "        { \"height\": 60 },\r\n"
    "        { \"flex\": 1, \"marginInline\": 10 },\r\n"
    "        { \"flex\": 2, \"marginInline\": 10 },\r\n"
    "        {\r\n"
    "          \"position\": \"absolute\",\r\n"
    "          \"width\": \"100%\",\r\n"
    "          \"bottom\": 0,\r\n"
    "          \"height\": 64,\r\n"
    "          \"flexDirection\": \"row\",\r\n"
    "          \"alignItems\": \"center\",\r\n"
    "          \"justifyContent\": \"space-around\",\r\n"
    "          \"nodes\": [\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 }\r\n"
    "          ]\r\n"
    "        }\r\n"
    "      ]\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}";

const uint32_t kFlexPanelPalette[14] = {0xff808080u, 0xff000080u, 0xff008000u, 0xff800000u, 0xff008080u,
                                        0xff808000u, 0xff800080u, 0xffc0c0c0u, 0xff0000c0u, 0xff00c000u,
                                        0xffc00000u, 0xff00c0c0u, 0xffc0c000u, 0xffc000c0u};

namespace {

// The largest right and bottom edge over the descendants of node, whose
// own top-left corner is at (x, y) in root coordinates.
void FlexExtent(const CFlexNode* node, float x, float y, float* right, float* bottom) {
  for (const CFlexNode* child : node->children) {
    const float cx = x + child->layout.left, cy = y + child->layout.top;
    *right = std::max(*right, cx + child->layout.width);
    *bottom = std::max(*bottom, cy + child->layout.height);
    FlexExtent(child, cx, cy, right, bottom);
  }
}

void FlexDrawNode(ImDrawList* list, const CFlexNode* node, const ImVec2& parentCorner, float scale, int32_t* k) {
  const ImVec2 a(parentCorner.x + node->layout.left * scale, parentCorner.y + node->layout.top * scale);
  const ImVec2 b(a.x + node->layout.width * scale, a.y + node->layout.height * scale);
  list->AddRectFilled(a, b, kFlexPanelPalette[*k % 14]);
  list->AddRect(a, b, 0xff000000u, 0.0f, 0, 1.0f);
  ++*k;
  for (const CFlexNode* child : node->children) FlexDrawNode(list, child, a, scale, k);
}

}  // namespace

KvgFlexPanelView::KvgFlexPanelView() : KvgDebugWindowBase("FlexPanel", DEBUG_WINDOW_FLEXPANEL) {
  source = static_cast<char*>(std::calloc(size_t(kFlexPanelSourceSize), 1));
  if (source != nullptr) std::memcpy(source, kFlexPanelDefaultLayout, sizeof kFlexPanelDefaultLayout);
}

KvgFlexPanelView::~KvgFlexPanelView() {
  if (node != nullptr) FlexPanel_DeleteNode(node, true);
  std::free(source);
}

void KvgFlexPanelView::Apply() {
  dirty = false;
  if (source == nullptr) return;
  if (node == nullptr) node = FlexPanel_CreateNode();
  if (node == nullptr) return;
  RValue description;
  description.flags = 0;
  RValue_InitUndefined(&description);
  if (!Json_Parse(&description, source)) {
    hasError = true;
    errorText = Json_LastError() != nullptr ? Json_LastError() : "";
    RValue_Free(&description);
    return;
  }
  // A description can be refused part-way, after some of it was applied: it
  // is tried on a scratch node first, so a refused text leaves the shown
  // layout as it was.
  CFlexNode* scratch = FlexPanel_CreateNode();
  const bool accepted = scratch != nullptr && FlexPanel_ApplyStruct(scratch, &description);
  if (scratch != nullptr) FlexPanel_DeleteNode(scratch, true);
  if (accepted) {
    // Applying replaces the children; the ones it detaches are freed here.
    const std::vector<CFlexNode*> previous = node->children;
    FlexPanel_ApplyStruct(node, &description);
    for (CFlexNode* child : previous) {
      if (FlexNode_GetParent(child) != node) FlexPanel_DeleteNode(child, true);
    }
  }
  RValue_Free(&description);
  hasError = !accepted;
  errorText = accepted ? "" : (FlexPanel_LastError() != nullptr ? FlexPanel_LastError() : "");
}

int32_t KvgFlexPanelView::DrawLayout(const ImVec2& origin, float availableWidth, float availableHeight) {
  if (node == nullptr) return 0;
  FlexNode_CalculateLayout(node, 1920.0f, 1080.0f, FLEX_DIRECTION_LTR);
  float right = 0.0f, bottom = 0.0f;
  FlexExtent(node, node->layout.left, node->layout.top, &right, &bottom);
  float scale = 1.0f;
  if (right > 0.0f && availableWidth < right) scale = std::max(availableWidth, 0.0f) / right;
  if (bottom > 0.0f && availableHeight < bottom) scale *= std::max(availableHeight, 0.0f) / bottom;
  int32_t k = 0;
  FlexDrawNode(ImGui::GetWindowDrawList(), node, origin, scale, &k);
  return k;
}

void KvgFlexPanelView::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("FlexPanel", &open)) {
    ImGui::Columns(2, nullptr, true);
    ImGui::BeginGroup();
    if (!dirty) {
      const ImVec2 size(ImGui::GetColumnWidth() - 2.0f * ImGui::GetStyle().ItemSpacing.x,
                        ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing());
      if (source != nullptr && ImGui::InputTextMultiline("##flexpanelsource", source, size_t(bufferSize), size,
                                                         ImGuiInputTextFlags_AllowTabInput)) {
        dirty = true;
      }
    } else {
      Apply();
    }
    ImGui::Text("%s", hasError ? errorText.c_str() : "ok");
    ImGui::EndGroup();
    ImGui::NextColumn();
    if (node != nullptr) {
      const ImVec2 avail = ImGui::GetContentRegionAvail();
      DrawLayout(ImGui::GetCursorScreenPos(), avail.x, avail.y);
    }
    ImGui::Columns(1);
  }
  StoreCollapsed();
  ImGui::End();
}

KvgFlexPanelView* FlexPanelView_Create() { return new KvgFlexPanelView(); }
