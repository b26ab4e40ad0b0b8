// The log text: the sink's trimming to the newest whole lines, its lock
// against printing threads, the sink's installation with the GUI, and the
// Log window drawing it with its completion popup.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/LogWindow.h"
#include "engine/run/RunConsole.h"
#include "tests/debug/debug_fixture.h"

namespace log_window_test {

// Text enters the log through DebugOverlay_LogSink, is trimmed there against DebugLog_Limit, and
// is read back with DebugLog_Snapshot. Log and limit are global, so the fixture saves both, starts
// each test with an empty log and puts them back afterwards. The later tests reach the same log
// through the console hook and through a window drawn between DebugOverlay_BeginFrame and
// DebugOverlay_EndFrame.
class LogTextTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    m_saved = DebugLog_Snapshot();
    m_limit = DebugLog_Limit;
    DebugLog_Clear();
  }
  void TearDown() override {
    // The limit goes back before the text: the sink trims as it appends, so a small limit left by
    // a test would cut the saved log.
    DebugLog_Limit = m_limit;
    DebugLog_Clear();
    DebugOverlay_LogSink(m_saved.c_str());
    DebugFixture::TearDown();
  }

  std::string m_saved;
  int32_t m_limit = 0;
};

// The size includes the line break, so bytes must be at least 1, and large enough for the digits
// or the number is cut.
std::string Line(int i, size_t bytes) {
  std::string s = std::to_string(i);
  s.resize(bytes - 1, '.');
  return s + "\n";
}

TEST_F(LogTextTest, TwoHundredLinesLeaveTheNewestHundredAndTwo) {
  ASSERT_EQ(DebugLog_Limit, 10240);
  for (int i = 0; i < 200; ++i) DebugOverlay_LogSink(Line(i, 100).c_str());
  const std::string text = DebugLog_Snapshot();
  EXPECT_EQ(text.size(), 10200u);
  EXPECT_EQ(text.substr(0, 100), Line(98, 100));
  EXPECT_EQ(text.substr(text.size() - 100), Line(199, 100));
}

TEST_F(LogTextTest, ALineWithoutBreaksIsKeptWhole) {
  // Trimming removes whole lines only, so a single line may exceed the limit.
  const std::string line(20000, 'x');
  DebugOverlay_LogSink(line.c_str());
  EXPECT_EQ(DebugLog_Snapshot(), line);
}

TEST_F(LogTextTest, CrLfAndLfCrAreOneBreakButTwoLfAreTwo) {
  DebugLog_Limit = 10;
  struct Case {
    const char* first;
    const char* second;
    const char* kept;
  };
  // Each first text has 9 characters and fits; the second brings it to 12, or 11 in the last row,
  // which pushes out "aaaa" with its break. Half a pair left behind would show as a break at the
  // front, which only the double LF should give.
  const Case cases[] = {
      {"aaaa\r\nbbb", "ccc", "bbbccc"},
      {"aaaa\n\rbbb", "ccc", "bbbccc"},
      {"aaaa\n\nbbb", "ccc", "\nbbbccc"},
      {"aaaa\rbbbb", "cc", "bbbbcc"},
  };
  for (const Case& c : cases) {
    DebugLog_Clear();
    DebugOverlay_LogSink(c.first);
    DebugOverlay_LogSink(c.second);
    EXPECT_EQ(DebugLog_Snapshot(), c.kept) << c.first;
  }
}

TEST_F(LogTextTest, ThreadsPrintingTogetherLeaveWholeLinesWithinTheLimit) {
  DebugLog_Limit = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::string line = std::string(9, char('a' + t)) + "\n";
      for (int i = 0; i < 400; ++i) DebugOverlay_LogSink(line.c_str());
    });
  }
  // Reads while the others print, so the lock is tried from the reading side too.
  for (int i = 0; i < 50; ++i) DebugLog_Snapshot();
  for (std::thread& t : threads) t.join();
  const std::string text = DebugLog_Snapshot();
  ASSERT_EQ(text.size(), 1000u);
  // Lines are 10 bytes and the limit is a multiple of that, so each step must land on a line
  // start; interleaved prints would mix letters within a step.
  for (size_t at = 0; at < text.size(); at += 10) {
    EXPECT_EQ(text.substr(at, 9), std::string(9, text[at])) << at;
    EXPECT_EQ(text[at + 9], '\n');
  }
}

TEST_F(LogTextTest, TheSinkIsInstalledWithTheGuiAndPrintsReachTheLog) {
  DebugOverlay_BeginFrame();
  DebugOverlay_EndFrame();
  EXPECT_EQ(Console_Hooks.logHook, &DebugOverlay_LogSink);
  CConsoleCapture quiet;
  Console_Output()->Output("%s\n", "hello log");
  EXPECT_EQ(DebugLog_Snapshot(), "hello log\n");
}

TEST_F(LogTextTest, WindowDrawsTheLogAndOpensItsPopupOverTheInputLine) {
  std::unique_ptr<KvgLogWindow> window(LogWindow_Create());
  window->open = true;
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN;
  const auto drawnVertices = [&](const char* text) {
    DebugLog_Clear();
    DebugOverlay_LogSink(text);
    DebugOverlay_BeginFrame();
    window->PrepareWindow();
    window->Draw();
    ImGuiWindow* child = ImGui::FindWindowByName("console")->DC.ChildWindows[0];
    const int vertices = child->DrawList->VtxBuffer.Size;
    DebugOverlay_EndFrame();
    return vertices;
  };
  // The empty log gives the baseline of vertices. "abc" then adds three quads of four vertices,
  // and the line break draws nothing.
  const int empty = drawnVertices("");
  const int some = drawnVertices("abc\n");
  // Three glyph quads more.
  EXPECT_EQ(some - empty, 12);

  static const char* names[] = {"alpha", "beta", "gamma"};
  window->candidates.clear();
  for (const char* n : names) window->candidates.push_back(n);
  window->popupOpen = true;
  window->highlightedCandidate = 1;
  DebugOverlay_BeginFrame();
  window->PrepareWindow();
  window->Draw();
  ImGuiWindow* popup = ImGui::FindWindowByName("input_popup");
  ASSERT_NE(popup, nullptr);
  // ImGui still finds a window by name after it stops being drawn, so only the frame number proves
  // the popup was drawn now.
  EXPECT_EQ(popup->LastFrameActive, ImGui::GetFrameCount());
  DebugOverlay_EndFrame();
  // The mouse is over neither window: the popup closes.
  EXPECT_FALSE(window->popupOpen);
}

}  // namespace log_window_test
