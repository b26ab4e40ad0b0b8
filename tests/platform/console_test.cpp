// Console text arrives exactly as written (never read as a format), on the
// right stream, whole even when threads write at once; captures nest and
// unlink cleanly whatever order they end in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Console.h"

namespace console_test {

TEST(Console, WritesTextLiterallyAndFormatsOnlyOnRequest) {
  CConsoleCapture capture;
  // Read as a format, this text would look for arguments that were never passed; it must come
  // through character for character.
  Platform_ConsoleWrite(PlatformConsole::Output, "%s%d");
  Platform_ConsoleWrite(PlatformConsole::Debug, "|100%|");
  // Null text adds nothing: in the expected string, the bytes of the next write follow "|100%|"
  // directly.
  Platform_ConsoleWrite(PlatformConsole::Error, nullptr);
  // The explicit length carries the zero byte through. The expected text is built with a length
  // too, since a string made from the bare literal would end at that zero.
  Platform_ConsoleWriteBytes(PlatformConsole::Error, "a\0b", 3);
  Platform_ConsolePrintf(PlatformConsole::Error, "|%s=%d|", "lives", 3);
  EXPECT_EQ(capture.Text(), "%s%d|100%|" + std::string("a\0b", 3) + "|lives=3|");

  capture.Clear();
  // Long enough to overrun a modest fixed format buffer; all 5002 characters, brackets included,
  // must arrive.
  const std::string longText(5000, 'x');
  Platform_ConsolePrintf(PlatformConsole::Output, "<%s>", longText.c_str());
  EXPECT_EQ(capture.Text(), "<" + longText + ">") << "long formatted text was cut";
  EXPECT_EQ(Platform_Format("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(Platform_Format("%d-%s", 7, "x"), "7-x");
}

TEST(Console, StreamsWithoutCapture) {
  // No CConsoleCapture is alive here, so the text reaches the process streams and gtest's own
  // capture picks it up. Debug and Error share stderr and keep the order they were written in.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Platform_ConsoleWrite(PlatformConsole::Output, "out %d\n");
  Platform_ConsoleWrite(PlatformConsole::Debug, "debug\n");
  Platform_ConsoleWrite(PlatformConsole::Error, "error\n");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "out %d\n");
  EXPECT_EQ(err, "debug\nerror\n");
}

TEST(Console, CapturesNestPerConsoleAndUnlinkOutOfOrder) {
  // Takes every console, but a newer capture of one console goes first for that console only: d1
  // lands in the newest Debug capture, while o1 still comes here.
  CConsoleCapture all;
  {
    // Held by pointer so the test can pick the order in which they end; plain locals would always
    // end newest first.
    auto first = std::make_unique<CConsoleCapture>(PlatformConsole::Debug);
    auto second = std::make_unique<CConsoleCapture>(PlatformConsole::Debug);
    Platform_ConsoleWrite(PlatformConsole::Debug, "d1");
    Platform_ConsoleWrite(PlatformConsole::Output, "o1");
    EXPECT_EQ(second->Text(), "d1");
    EXPECT_EQ(first->Text(), "");
    EXPECT_EQ(all.Text(), "o1");

    // Ending the older one must leave the newer linked to what lies beyond it. If the newer still
    // pointed at the ended capture, d3 below would go there instead of to the outermost one.
    first.reset();  // ends before the newer capture
    Platform_ConsoleWrite(PlatformConsole::Debug, "d2");
    EXPECT_EQ(second->Text(), "d1d2");
    second.reset();
  }
  Platform_ConsoleWrite(PlatformConsole::Debug, "d3");
  EXPECT_EQ(all.Text(), "o1d3") << "text went to a capture that had ended";
}

TEST(Console, ConcurrentWritesStayWhole) {
  CConsoleCapture capture;
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  // All lines have the same length, so the captured text can be cut at fixed steps below; a write
  // split by another thread gives a slice that matches none of the four.
  const std::string lines[kThreads] = {"aaaaaaaaaaaaaaaa\n", "bbbbbbbbbbbbbbbb\n", "cccccccccccccccc\n",
                                       "dddddddddddddddd\n"};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &lines] {
      // Threads 0 and 2 write to one stream and 1 and 3 to the other, so writes must stay whole
      // across consoles as well as within one.
      const PlatformConsole console = t % 2 == 0 ? PlatformConsole::Output : PlatformConsole::Error;
      for (int i = 0; i < kLines; ++i) {
        // Alternates the plain and the formatting call, so both paths compete for the same
        // capture.
        if (i % 2 == 0) {
          Platform_ConsoleWrite(console, lines[t].c_str());
        } else {
          Platform_ConsolePrintf(console, "%s", lines[t].c_str());
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  const std::string text = capture.Text();
  // 4 threads of 500 lines make 2000 lines; checking the size first rules out lost or extra text
  // before the slicing.
  ASSERT_EQ(text.size(), static_cast<size_t>(kThreads * kLines) * lines[0].size());
  int counts[kThreads] = {};
  for (size_t at = 0; at < text.size(); at += lines[0].size()) {
    const std::string line = text.substr(at, lines[0].size());
    bool known = false;
    for (int t = 0; t < kThreads; ++t) {
      if (line == lines[t]) {
        ++counts[t];
        known = true;
      }
    }
    ASSERT_TRUE(known) << "interleaved write: " << line;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kLines);
}

}  // namespace console_test
