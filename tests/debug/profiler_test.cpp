// The profiler on a virtual clock: the call tree, frames that count and
// frames that do not, the report file and the debugger's block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/debug/Profiler.h"
#include "engine/object/Collision.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/vm/VMContext.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/SpriteDraw.h"

namespace profiler_test {

// Drives the global profiler through frames of known length and checks its node tree, its text
// report and the block written for the debugger. Time is moved by sleeping on the virtual clock,
// so the expected durations are exact. A test starts the profiler, opens a frame, nests begin and
// end calls in it, closes the frame and then reads the nodes or asks for a dump. The fixture saves
// the shared profiler state before a test and puts it back afterwards.
class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = Profiler;
    m_active = Profiler_Active;
    m_gameFile = CommandLine_Options.gameFile;
    CommandLine_Options.gameFile = "/games/data.win";
    m_file = "/tmp/engine-profile-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  }
  void TearDown() override {
    // The shutdown acts on the test's own profiler, so it has to run before the saved state
    // returns.
    Profiler_Shutdown();
    Profiler = m_saved;
    Profiler_Active = m_active;
    CommandLine_Options.gameFile = m_gameFile;
    std::remove(m_file.c_str());
  }
  void Wait(int64_t micros) { m_clock.SleepMicros(micros); }
  // Opens one node, lets the given time pass inside it and closes it again. Being static, it is
  // handed the clock instead of using the member.
  static void Timed(int32_t kind, int32_t id, int64_t micros, CVirtualClock* clock) {
    Profiler_Begin(kind, id);
    clock->SleepMicros(micros);
    Profiler_End();
  }
  std::string Report() const {
    std::ifstream in(m_file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string Pad(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
  }

  // The override is given a pointer to the clock. Members are built in this order and destroyed in
  // reverse, so the clock must stay declared before it.
  CVirtualClock m_clock{5000000};
  CClockOverride m_clockOverride{&m_clock};
  CConsoleCapture m_console{PlatformConsole::Debug};
  std::string m_file;

 private:
  CProfiler m_saved;
  bool m_active = false;
  std::string m_gameFile;
};

TEST_F(ProfilerTest, SwitchingOffMidFrameAddsNoFrame) {
  Profiler_Start(nullptr, 0);
  Profiler_SetOn(true);
  Profiler_FrameBegin();
  EXPECT_TRUE(Profiler_Active);
  Wait(1000);
  Profiler_FrameEnd();
  EXPECT_EQ(Profiler.frameCount, 1);
  EXPECT_EQ(Profiler.totalFrameTime, 1000);
  Profiler_FrameBegin();
  // Switching off inside an open frame takes effect at once, and the frame's end must then add
  // neither a count nor its 1000 microseconds.
  Profiler_SetOn(false);
  EXPECT_FALSE(Profiler_Active);
  Wait(1000);
  Profiler_FrameEnd();
  EXPECT_EQ(Profiler.frameCount, 1);
  EXPECT_EQ(Profiler.totalFrameTime, 1000);
  // Paused frames are not measured either, and nothing runs before a start.
  Profiler_SetOn(true);
  Profiler_SetPaused(true);
  Profiler_FrameBegin();
  EXPECT_FALSE(Profiler_Active);
  Profiler_Shutdown();
  Profiler_SetPaused(false);
  Profiler_FrameBegin();
  EXPECT_FALSE(Profiler_Active);
}

TEST_F(ProfilerTest, OneBuiltinUnderTwoParentsIsTwoNodesAndOneRow) {
  const int32_t builtin = BuiltinFunction_IndexOf("show_debug_overlay");
  ASSERT_GE(builtin, 0);
  Profiler_Start(m_file.c_str(), 0);
  Profiler_FrameBegin();
  Profiler_Begin(kProfileMarker, kMarker_HandleStep);
  Timed(kProfileBuiltin, builtin, 300, &m_clock);
  Profiler_End();
  Profiler_Begin(kProfileMarker, kMarker_HandleOther);
  Timed(kProfileBuiltin, builtin, 100, &m_clock);
  Profiler_End();
  Profiler_FrameEnd();
  // Nodes are appended in the order they are first opened: root 0, step marker 1, built-in 2,
  // other marker 3, built-in 4. The built-in gets a second node because its parent differs, and
  // marker 1 links past its child to marker 3.
  ASSERT_EQ(Profiler.nodes.size(), 5u);
  EXPECT_EQ(Profiler.nodes[2].key, uint32_t(builtin));
  EXPECT_EQ(Profiler.nodes[4].key, uint32_t(builtin));
  EXPECT_EQ(Profiler.nodes[1].nextSibling, 3);
  ASSERT_TRUE(Profiler_Dump());
  const std::string report = Report();
  // The row merges both nodes: 300 + 100 microseconds in one frame give 0.400 ms per frame, over
  // two calls 0.200 ms per call, and 2.000 calls per frame.
  const std::string row = Pad("show_debug_overlay", 50) + " " + Pad("0.400", 12) + " " + Pad("0.200", 12) + " 2.000";
  EXPECT_NE(report.find(row + "\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("show_debug_overlay"), report.rfind("show_debug_overlay"));
}

TEST_F(ProfilerTest, ReportAndDebuggerBlockLayouts) {
  const int32_t builtin = BuiltinFunction_IndexOf("show_debug_overlay");
  Profiler_Start(m_file.c_str(), 0);
  EXPECT_TRUE(Profiler.on);  // dump mode switches profiling on
  Profiler_FrameBegin();
  // The step is a node too, so the two timed entries become its children and its 2500 microseconds
  // are their sum. The wait after its end counts for the frame alone, which makes 3500.
  Profiler_StepBegin();
  Timed(kProfileMarker, kMarker_DrawRoom, 2000, &m_clock);
  Timed(kProfileBuiltin, builtin, 500, &m_clock);
  Profiler_StepEnd();
  Wait(1000);
  Profiler_FrameEnd();
  ASSERT_TRUE(Profiler_Dump());
  EXPECT_NE(m_console.Text().find("Dumping profile data to " + m_file + "\n"), std::string::npos);
  // The total is printed in whole milliseconds, so 3500 microseconds show as 3, while the average
  // keeps two decimals. Marker names stand in brackets, built-in names do not.
  const std::string expected =
      "/games/data.win (Win32)\n\n" + Pad("Frame Count:", 30) + " 1\n" + Pad("Frame total ms:", 30) + " 3\n" +
      Pad("Average frame time(ms):", 30) + " 3.50\n" + Pad("Average step time(ms):", 30) + " 2.50\n\n" +
      Pad("CALL", 50) + " " + Pad("MS/FRAME", 12) + " " + Pad("MS/CALL", 12) + " CALLS/FRAME\n" + Pad("[DoAStep]", 50) +
      " 2.500        2.500        1.000\n" + Pad("[DrawRoom]", 50) + " 2.000        2.000        1.000\n" +
      Pad("show_debug_overlay", 50) + " 0.500        0.500        1.000\n";
  EXPECT_EQ(Report(), expected);

  IBuffer buffer(0, BUFFER_GROW, 1);
  Profiler_WriteToBuffer(&buffer);
  struct Word {
    bool isFloat;
    uint32_t u;
    float f;
  };
  auto U = [](uint32_t v) { return Word{false, v, 0}; };
  auto F = [](float v) { return Word{true, 0, v}; };
  const uint32_t none = 0xffffffffu;
  // Five header words come first, then five per node in index order: id, calls, microseconds,
  // first child and next sibling, with all bits set where there is no such node. A closing zero
  // follows, so four nodes take 5 + 4 * 5 + 1 = 26 words, or 104 bytes.
  const std::vector<Word> words = {U(1),
                                   F(3.5f),
                                   F(2.5f),
                                   F(0.0f),
                                   U(4),  // frames, frame, step and wall ms, nodes
                                   U(0),
                                   U(0),
                                   U(0),
                                   U(1),
                                   U(none),  // the root
                                   U(600021),
                                   U(1),
                                   U(2500),
                                   U(2),
                                   U(none),  // [DoAStep]
                                   U(600012),
                                   U(1),
                                   U(2000),
                                   U(none),
                                   U(3),  // [DrawRoom]
                                   U(uint32_t(builtin)),
                                   U(1),
                                   U(500),
                                   U(none),
                                   U(none),
                                   U(0)};  // the built-in, then the end
  ASSERT_EQ(buffer.usedSize, int32_t(4 * words.size()));
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].isFloat) {
      float f;
      std::memcpy(&f, buffer.data + 4 * i, 4);
      EXPECT_EQ(f, words[i].f) << i;
    } else {
      uint32_t u;
      std::memcpy(&u, buffer.data + 4 * i, 4);
      EXPECT_EQ(u, words[i].u) << i;
    }
  }
  // The read starts a fresh tree; a file dump does not.
  EXPECT_EQ(Profiler.frameCount, 0);
  EXPECT_EQ(Profiler.nodes.size(), 1u);
}

TEST_F(ProfilerTest, MidFrameReadAnswersZeroAndChangesNothing) {
  Profiler_Start(nullptr, 0);
  Profiler_SetOn(true);
  IBuffer empty(0, BUFFER_GROW, 1);
  Profiler_WriteToBuffer(&empty);  // no frame measured yet
  EXPECT_EQ(empty.usedSize, 4);
  Profiler_FrameBegin();
  Timed(kProfileMarker, kMarker_HandleAlarm, 10, &m_clock);
  Profiler_FrameEnd();
  Profiler_FrameBegin();
  Profiler_Begin(kProfileMarker, kMarker_HandleAlarm);
  IBuffer buffer(0, BUFFER_GROW, 1);
  // With a node still open the answer is one zero word and, unlike a read between frames, it does
  // not reset the tree.
  Profiler_WriteToBuffer(&buffer);
  ASSERT_EQ(buffer.usedSize, 4);
  int32_t word = -1;
  std::memcpy(&word, buffer.data, 4);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(Profiler.frameCount, 1);
  // The root and the alarm marker: the second begin found the node of the frame before and added
  // none.
  EXPECT_EQ(Profiler.nodes.size(), 2u);
  EXPECT_EQ(Profiler.stack.size(), 1u);
  Profiler_End();
  Profiler_FrameEnd();
}

TEST_F(ProfilerTest, IdsPastTwentyEightBitsAddANodeOnEveryBegin) {
  Profiler_Start(nullptr, 0);
  Profiler_SetOn(true);
  Profiler_FrameBegin();
  // A key keeps 28 bits for the id. 1 << 28 needs one more, so its key becomes 0 and a later begin
  // does not find the node again: three begins make nodes 1, 2 and 3. Id 7 fits, so its two calls
  // share node 4.
  for (int i = 0; i < 3; ++i) Timed(kProfileBuiltin, 1 << 28, 1, &m_clock);
  Timed(kProfileBuiltin, 7, 1, &m_clock);
  Timed(kProfileBuiltin, 7, 1, &m_clock);
  Profiler_FrameEnd();
  ASSERT_EQ(Profiler.nodes.size(), 5u);
  EXPECT_EQ(Profiler.nodes[1].key, 0u);  // the id's low 28 bits
  EXPECT_EQ(Profiler.nodes[4].calls, 2u);
  // The table grew past its first 128 nodes as needed.
  Profiler_FrameBegin();
  for (int i = 0; i < 300; ++i) Timed(kProfileCode, i, 1, &m_clock);
  Profiler_FrameEnd();
  // The 5 nodes so far plus 300 ids not seen before; the tree is kept from frame to frame.
  EXPECT_EQ(Profiler.nodes.size(), 305u);
}

TEST_F(ProfilerTest, IntervalZeroNeverDumpsButTheExitDumpHappens) {
  struct Case {
    int32_t interval;
    bool periodic;
  };
  // Three frames of 0.7 s pass in each case: an interval of 1 has to write the file by then, an
  // interval of 0 must not.
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    std::remove(m_file.c_str());
    Profiler_Start(m_file.c_str(), c.interval);
    for (int i = 0; i < 3; ++i) {
      Profiler_FrameBegin();
      Wait(700000);
      Profiler_FrameEnd();
    }
    EXPECT_EQ(std::filesystem::exists(m_file), c.periodic) << c.interval;
    // A periodic file is removed first, so that one found below can only come from the exit dump.
    std::remove(m_file.c_str());
    Profiler_DumpAtExit();
    EXPECT_TRUE(std::filesystem::exists(m_file)) << c.interval;
    Profiler_Shutdown();
  }
  // A long interval does not overflow into a dump on every frame.
  std::remove(m_file.c_str());
  Profiler_Start(m_file.c_str(), 3000);
  for (int i = 0; i < 2; ++i) {
    Profiler_FrameBegin();
    Wait(1000000);
    Profiler_FrameEnd();
  }
  EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(ProfilerTest, InstrumentedAreasOpenNodesOnlyWhileProfiled) {
  Profiler_Start(nullptr, 0);
  Profiler_SetOn(true);
  // Opens three nodes, each inside the last, with a name that is no marker in between. If that
  // name's end call closed a node anyway, the particle node would be closed too early.
  auto instrumented = [] {
    Particle_Hooks.profileBegin("ParticleSystem_UpdateAll");
    Collision_Hooks.profileBegin("not a marker");  // opens nothing, closes nothing
    VM_Hooks.profileBuiltinBegin(42);
    SpriteDraw_Hooks.profileBegin(kMarker_SpriteDraw);
    SpriteDraw_Hooks.profileEnd(kMarker_SpriteDraw);
    VM_Hooks.profileBuiltinEnd();
    Collision_Hooks.profileEnd("not a marker");
    Particle_Hooks.profileEnd("ParticleSystem_UpdateAll");
  };
  Profiler_FrameBegin();
  instrumented();
  Profiler_FrameEnd();
  ASSERT_EQ(Profiler.nodes.size(), 4u);
  // A key holds the kind in its top four bits and the id below. A built-in's key equals its bare
  // index, as 42 shows.
  EXPECT_EQ(Profiler.nodes[1].key, uint32_t(kProfileMarker) << 28 | kMarker_ParticleSystemUpdateAll);
  EXPECT_EQ(Profiler.nodes[2].key, 42u);
  EXPECT_EQ(Profiler.nodes[3].key, uint32_t(kProfileMarker) << 28 | kMarker_SpriteDraw);
  EXPECT_EQ(Profiler.nodes[2].firstChild, 3);
  EXPECT_TRUE(Profiler.stack.empty());
  // Not profiled: the same calls leave the tree alone.
  Profiler_SetOn(false);
  Profiler_FrameBegin();
  instrumented();
  Profiler_FrameEnd();
  EXPECT_EQ(Profiler.nodes.size(), 4u);
}

TEST_F(ProfilerTest, UnwritableReportSaysSoOnTheDebugConsole) {
  // The folder does not exist, so the report cannot be created; the dump must return false and
  // leave its message on the captured console.
  Profiler_Start("/nonexistent-folder/profile.txt", 0);
  EXPECT_FALSE(Profiler_Dump());
  EXPECT_NE(m_console.Text().find("...FAILED to open file\n"), std::string::npos);
}

}  // namespace profiler_test
