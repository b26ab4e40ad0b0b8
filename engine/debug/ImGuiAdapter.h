// The few GUI calls the overlay needs that this GUI library version (1.86)
// lacks or spells differently, in one place. Key input goes through the
// library's key-state array indexed by the engine's key codes, with its
// named-key map pointing at those codes; modifiers are latched here and only
// change when posted.
// Invariant: nothing outside this header touches the library's raw
// key-state, key-map or modifier fields.
#pragma once

#include <imgui.h>

#include <cstdint>

static_assert(IMGUI_VERSION_NUM == 18600, "the overlay is written against the GUI library 1.86");

// The GUI library's version and layout check: a mismatch stops the program
// with the library's own assertion.
inline void DebugGui_CheckVersion() { IMGUI_CHECKVERSION(); }

// Named keys whose engine codes the library needs to know (navigation, text
// editing and its shortcuts).
inline void DebugGui_MapNamedKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = 9;
  io.KeyMap[ImGuiKey_LeftArrow] = 37;
  io.KeyMap[ImGuiKey_RightArrow] = 39;
  io.KeyMap[ImGuiKey_UpArrow] = 38;
  io.KeyMap[ImGuiKey_DownArrow] = 40;
  io.KeyMap[ImGuiKey_PageUp] = 33;
  io.KeyMap[ImGuiKey_PageDown] = 34;
  io.KeyMap[ImGuiKey_Home] = 36;
  io.KeyMap[ImGuiKey_End] = 35;
  io.KeyMap[ImGuiKey_Insert] = 45;
  io.KeyMap[ImGuiKey_Delete] = 46;
  io.KeyMap[ImGuiKey_Backspace] = 8;
  io.KeyMap[ImGuiKey_Space] = 32;
  io.KeyMap[ImGuiKey_Enter] = 13;
  io.KeyMap[ImGuiKey_Escape] = 27;
  io.KeyMap[ImGuiKey_KeyPadEnter] = 13;
  io.KeyMap[ImGuiKey_A] = 'A';
  io.KeyMap[ImGuiKey_C] = 'C';
  io.KeyMap[ImGuiKey_V] = 'V';
  io.KeyMap[ImGuiKey_X] = 'X';
  io.KeyMap[ImGuiKey_Y] = 'Y';
  io.KeyMap[ImGuiKey_Z] = 'Z';
}

inline void DebugGui_PostKey(ImGuiIO& io, int32_t code, bool down) {
  if (code >= 0 && code < int32_t(sizeof io.KeysDown / sizeof io.KeysDown[0])) io.KeysDown[code] = down;
}
inline void DebugGui_PostModifiers(ImGuiIO& io, bool ctrl, bool shift, bool alt, bool super) {
  io.KeyCtrl = ctrl;
  io.KeyShift = shift;
  io.KeyAlt = alt;
  io.KeySuper = super;
}
inline void DebugGui_PostMouse(ImGuiIO& io, float x, float y, const bool buttons[3], float wheelX, float wheelY) {
  io.MousePos = ImVec2(x, y);
  for (int i = 0; i < 3; ++i) io.MouseDown[i] = buttons[i];
  io.MouseWheelH = wheelX;
  io.MouseWheel = wheelY;
}

// A label followed by a horizontal rule, as a separator with text.
inline void DebugGui_SeparatorText(const char* label) {
  ImGui::TextUnformatted(label);
  ImGui::Separator();
}
// Whether the next widgets take part in tabbing.
inline void DebugGui_PushTabStop(bool stop) { ImGui::PushAllowKeyboardFocus(stop); }
inline void DebugGui_PopTabStop() { ImGui::PopAllowKeyboardFocus(); }
// An image button whose identity is the given id (the library takes it from
// the id stack).
inline bool DebugGui_ImageButton(const char* id, ImTextureID texture, const ImVec2& size, const ImVec2& uv0,
                                 const ImVec2& uv1) {
  ImGui::PushID(id);
  const bool pressed = ImGui::ImageButton(texture, size, uv0, uv1);
  ImGui::PopID();
  return pressed;
}

// Basic Latin, Latin-1 and Greek and Coptic.
inline const ImWchar* DebugGui_GreekRanges() {
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};
  return ranges;
}
