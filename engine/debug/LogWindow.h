// The Log tool window: the overlay's copy of everything printed to the
// engine console, and the command line below it with history and name
// completion (the commands themselves are DebugConsole's).
// Invariants: the log text is touched only under the log lock, which the
// console sink takes on whatever thread prints and the window takes while it
// draws; after every append the text is at most the limit long unless no
// line break lies in the part that would be cut; history entries are never
// removed and stay linked oldest first.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>

#include "engine/debug/DebugWindows.h"

// The longest the log text is kept (bytes), unless one line is longer.
extern int32_t DebugLog_Limit;

// The engine console's print routine calls this for every message once the
// GUI exists. Any thread.
void DebugOverlay_LogSink(const char* text);
// The log lock (re-entrant: a command run while the window holds it may print).
void DebugLog_Lock();
void DebugLog_Unlock();
// A copy of the log text, taken under the lock.
std::string DebugLog_Snapshot();
// "Clear": empties the log text.
void DebugLog_Clear();

// One typed command line of the history (an owned copy). Its id comes from
// the counter debug-view elements are numbered by, so ids stay unique across
// both; making one shows no window.
struct LogText {
  explicit LogText(const char* line);
  ~LogText();
  LogText(const LogText&) = delete;
  LogText& operator=(const LogText&) = delete;

  LogText* previous = nullptr;
  LogText* next = nullptr;
  int32_t id;
  char* text = nullptr;
};

constexpr int32_t kConsoleInputSize = 1024;

class KvgLogWindow : public KvgDebugWindowBase {
 public:
  KvgLogWindow();
  ~KvgLogWindow() override;
  void Draw() override;
  // What Enter does with the popup closed: the line is echoed as ">line",
  // kept in the history and run; a line without words is dropped.
  void Submit();

  bool scrollToEnd = true;
  bool reclaimFocus = true;
  char inputLine[kConsoleInputSize] = {};
  bool scrollToHighlighted = false;
  bool popupOpen = false;
  int32_t chosenCandidate = -1;
  int32_t highlightedCandidate = -1;
  int32_t lastCompletionLength = -1;
  ImVector<const char*> candidates;  // not owned: names in tables that live as long as the game
  LogText* historyFirst = nullptr;
  LogText* historyLast = nullptr;
  LogText* historyCursor = nullptr;

 private:
  void DrawPopup();

  ImVec2 m_popupPos{0, 0};
  ImVec2 m_popupSize{0, 0};
  bool m_windowHovered = false;
  bool m_drawn = false;
};

KvgLogWindow* LogWindow_Create();
