// The Log window and the log text behind it. The text is a plain string
// rather than a GUI buffer so that the sink, which may run on any thread,
// never touches the GUI's context; the window copies nothing and draws it
// under the same lock.
#include "engine/debug/LogWindow.h"

#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/debug/Console.h"
#include "engine/debug/DebugViews.h"
#include "engine/platform/Lock.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/ClockUtil.h"

int32_t DebugLog_Limit = 10240;

namespace {

// Made on first use and never destroyed: a thread may still print while the
// process ends.
CCriticalSection& LogLock() {
  static auto* lock = new CCriticalSection();
  return *lock;
}

std::string& LogBuffer() {
  static auto* text = new std::string();
  return *text;
}

bool IsLogBreak(char c) { return c == '\n' || c == '\r'; }

// Drops everything up to the end of the first line break at or past
// (length - limit); nothing when the tail has no break.
void TrimLogText(std::string& text, int32_t limit) {
  const size_t length = text.size();
  if (limit < 0 || length <= size_t(limit)) return;
  for (size_t i = length - size_t(limit); i < length; ++i) {
    if (!IsLogBreak(text[i])) continue;
    size_t cut = i + 1;
    // "\r\n" and "\n\r" are one break; "\n\n" is two.
    if (cut < length && IsLogBreak(text[cut]) && text[cut] != text[i]) ++cut;
    text.erase(0, cut);
    return;
  }
}

}  // namespace

void DebugOverlay_LogSink(const char* text) {
  if (text == nullptr) return;
  CCriticalSectionGuard guard(LogLock());
  std::string& log = LogBuffer();
  log.append(text);
  TrimLogText(log, DebugLog_Limit);
}

void DebugLog_Lock() { LogLock().Enter(); }
void DebugLog_Unlock() { LogLock().Leave(); }

std::string DebugLog_Snapshot() {
  CCriticalSectionGuard guard(LogLock());
  return LogBuffer();
}

void DebugLog_Clear() {
  CCriticalSectionGuard guard(LogLock());
  LogBuffer().clear();
}

LogText::LogText(const char* line) : id(DBGControl_NextId()), text(strdup(line != nullptr ? line : "")) {}

LogText::~LogText() { std::free(text); }

KvgLogWindow::KvgLogWindow() : KvgDebugWindowBase("Log", DEBUG_WINDOW_LOG) {}

KvgLogWindow::~KvgLogWindow() {
  for (LogText* e = historyFirst; e != nullptr;) {
    LogText* next = e->next;
    delete e;
    e = next;
  }
}

void KvgLogWindow::Submit() {
  scrollToEnd = true;
  auto* entry = new LogText(inputLine);
  std::vector<char*> words;
  const int32_t count = DebugConsole_SplitArgs(inputLine, kConsoleInputSize, &words);
  if (count > 0) {
    DebugConsole_AppendHistory(this, entry);
    // The line is an argument, never the format.
    if (OutputConsole != nullptr) OutputConsole->Output(">%s\n", entry->text);
    DebugConsole_Execute(count, words.data(), false);
  } else {
    delete entry;
  }
  inputLine[0] = '\0';
  reclaimFocus = true;
  historyCursor = nullptr;
  popupOpen = false;
  highlightedCandidate = -1;
}

void KvgLogWindow::Draw() {
  m_drawn = false;
  ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("console", &open)) {
    StoreCollapsed();
    m_windowHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    ImGui::End();
    return;
  }
  m_drawn = true;
  const ImGuiStyle& style = ImGui::GetStyle();
  DebugLog_Lock();
  const float footer = style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("scrolling", ImVec2(0.0f, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 1.0f));
  const std::string& log = LogBuffer();
  ImGui::TextUnformatted(log.data(), log.data() + log.size());
  ImGui::PopStyleVar();
  if (scrollToEnd) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();

  ImGui::Separator();
  if (ImGui::IsWindowAppearing() || reclaimFocus) {
    ImGui::SetKeyboardFocusHere(0);
    reclaimFocus = false;
  }
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                              ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
  if (popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
  ImGui::SetNextItemWidth(ImGui::GetWindowWidth() - 12.0f * style.ItemSpacing.x);
  const bool entered =
      ImGui::InputText("##Console", inputLine, kConsoleInputSize, flags, &DebugConsole_InputCallback, this);
  const ImVec2 inputMin = ImGui::GetItemRectMin();
  const ImVec2 inputSize = ImGui::GetItemRectSize();
  // The command runs once the log lock is released: it may run scripts for
  // as long as they like, and threads that print must not wait on it.
  bool submit = false;
  if (entered) {
    if (popupOpen) {
      chosenCandidate = highlightedCandidate;
    } else {
      submit = true;
    }
  }
  if (chosenCandidate != -1) ImGui::SetKeyboardFocusHere(-1);
  m_popupPos = ImVec2(inputMin.x, inputMin.y + inputSize.y);
  m_popupSize = ImVec2(inputSize.x - 60.0f, 4.0f * ImGui::GetFrameHeightWithSpacing());
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !ImGui::IsAnyItemActive() &&
      !ImGui::IsMouseClicked(0)) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
      popupOpen = false;
      chosenCandidate = -1;
      highlightedCandidate = -1;
      inputLine[0] = '\0';
    }
    ImGui::SetKeyboardFocusHere(-1);
  }
  ImGui::SameLine();
  if (ImGui::Button("Clear")) LogBuffer().clear();
  ImGui::SameLine();
  if (ImGui::Button("Copy")) ImGui::LogToClipboard();
  DebugLog_Unlock();
  if (submit) Submit();

  StoreCollapsed();
  m_windowHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
  ImGui::End();
  if (popupOpen && m_drawn) DrawPopup();
}

void KvgLogWindow::DrawPopup() {
  ImGui::SetNextWindowPos(m_popupPos);
  ImGui::SetNextWindowSize(m_popupSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                                 ImGuiWindowFlags_NoNav;
  ImGui::Begin("input_popup", nullptr, flags);
  ImGui::PushAllowKeyboardFocus(false);
  for (int32_t i = 0; i < candidates.Size; ++i) {
    ImGui::PushID(i);
    const bool highlighted = i == highlightedCandidate;
    if (highlighted) ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 0, 0, 255));
    if (ImGui::Selectable(candidates[i], highlighted)) chosenCandidate = i;
    if (highlighted) {
      ImGui::PopStyleColor();
      if (scrollToHighlighted) {
        ImGui::SetScrollHereY(0.5f);
        scrollToHighlighted = false;
      }
    }
    ImGui::PopID();
  }
  ImGui::PopAllowKeyboardFocus();
  const bool popupHovered = ImGui::IsWindowHovered();
  ImGui::End();
  ImGui::PopStyleVar();
  if (!m_windowHovered && !popupHovered) popupOpen = false;
}

KvgLogWindow* LogWindow_Create() { return new KvgLogWindow(); }
