// Input recording: the raw file of "-record" and "-playback" over scripted
// steps, the recorder's saved size and replay (same flags in the same steps,
// same random numbers, one end event), its refusals, and damaged or hostile
// recordings, which are refused or stopped without reading past their end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/run/InputRecorder.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"
#include "tests/run/input_fixture.h"

namespace input_recorder_test {

namespace {

// Counts the playbackStopped events; SetUp installs the hook and sets this to zero.
int g_stopped = 0;

// A file that can't be opened reads as an empty string, so a missing recording shows up as a
// failed size or content check.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the code under test opens it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Unpacks a saved recording so that tests can check it by offset. The block from Decompress
// belongs to the caller: it is copied into the string first and then released through the memory
// manager.
std::string Inflate(const std::string& packed) {
  Buffer_Standard b(int32_t(packed.size()), BUFFER_FIXED, 1);
  b.WriteBytes(packed.data(), 1, int32_t(packed.size()));
  int32_t length = 0;
  uint8_t* block = b.Decompress(&length);
  std::string out(reinterpret_cast<const char*>(block), size_t(length));
  MemoryManager_Release(block);
  return out;
}

// The reverse of Inflate. Damaged content is packed again with it, so the stream itself stays
// valid and the recorder's own header and length checks are reached.
std::string Deflate(const std::string& content) {
  Buffer_Standard b(int32_t(content.size()), BUFFER_FIXED, 1);
  b.WriteBytes(content.data(), 1, int32_t(content.size()));
  int32_t length = 0;
  uint8_t* block = b.Compress(0, -1, &length);
  std::string out(reinterpret_cast<const char*>(block), size_t(length));
  MemoryManager_Release(block);
  return out;
}

// Copies the bytes because offsets such as 5134 are not multiples of four. There is no bounds
// check: the caller must keep at + 4 within the string.
int32_t S32At(const std::string& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void PutS32At(std::string* bytes, size_t at, int32_t v) { std::memcpy(bytes->data() + at, &v, 4); }

// Adds a private directory, the command line options, the recorder state and the random state to
// what the input fixture restores, because recording and playback touch all of them.
class InputRecorderTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    // The process id keeps test processes running side by side apart; a directory left by an
    // earlier process with the same id is removed first.
    dir_ = std::filesystem::temp_directory_path() / ("input_recorder_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    options_ = CommandLine_Options;
    events_ = InputRecorder_EventHooks;
    InputRecorder_Reset();
    g_stopped = 0;
    // The earlier hooks were copied above, so TearDown can put them back after this replacement.
    InputRecorder_EventHooks.playbackStopped = [] { ++g_stopped; };
    Random_SaveState(&random_);
  }
  void TearDown() override {
    // The raw file is closed before its directory is removed, and the base fixture is torn down
    // last, the reverse of SetUp.
    RawInput_Close();
    InputRecorder_Reset();
    InputRecorder_EventHooks = events_;
    CommandLine_Options = options_;
    Random_RestoreState(&random_);
    std::filesystem::remove_all(dir_);
    InputFixture::TearDown();
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // The flags a step shows: pressed, held and released keys and buttons of device 0.
  static std::string Flags() {
    // Edges and held state are written separately, so a key pressed in this step appears twice:
    // 'W' gives " +87 87", and " 87" alone while it stays down. Two steps match when their strings
    // do.
    std::string out;
    for (int32_t k = 1; k < 256; ++k) {
      if (IO_KeyPressed(k)) out += " +" + std::to_string(k);
      if (IO_KeyDown(k)) out += " " + std::to_string(k);
      if (IO_KeyReleased(k)) out += " -" + std::to_string(k);
    }
    for (int32_t b = 1; b <= 5; ++b) {
      if (IO_MouseButtonPressed(b, 0)) out += " +b" + std::to_string(b);
      if (IO_MouseButtonDown(b, 0)) out += " b" + std::to_string(b);
      if (IO_MouseButtonReleased(b, 0)) out += " -b" + std::to_string(b);
    }
    return out + " @" + std::to_string(IO_Frame.deviceX[0]) + "," + std::to_string(IO_Frame.deviceY[0]);
  }

  // A few steps of live input: keys, a click and moves.
  void LiveStep(int step) {
    // Step 2 lets go of one key, presses another and moves in the same step. The callers run five
    // steps, so step 4 falls to the default and covers a step without new messages.
    switch (step) {
      case 0:
        KeyDown('W');
        Send(WindowMsg::MouseMove, 0, 0, 30, 40);
        break;
      case 1:
        Send(WindowMsg::MouseDown, 1, 0, 30, 40);
        break;
      case 2:
        KeyUp('W');
        KeyDown(' ');
        Send(WindowMsg::MouseMove, 0, 0, 35, 45);
        break;
      case 3:
        Send(WindowMsg::MouseUp, 1, 0, 35, 45);
        KeyUp(' ');
        break;
      default:
        break;
    }
  }

  std::filesystem::path dir_;
  CommandLineOptions options_;
  InputRecorderEventHooks events_{};
  RandomState random_{};
};

}  // namespace

TEST_F(InputRecorderTest, ARawRecordGrowsByOneRecordPerStepAndPlaysBackTheSameFrames) {
  // The fixture has already initialised input, so the options are changed first and input is then
  // reset and initialised again to take them up.
  CommandLine_Options.record = true;
  CommandLine_Options.recordFile = Path("raw.bin");
  IO_ResetAll();
  IO_Init();
  // Each step's frame state as its raw record.
  auto frameBytes = [] {
    uint8_t record[kRawInputRecordSize];
    RawInput_Encode(IO_Frame, record);
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
  };
  std::vector<std::string> recorded;
  for (int step = 0; step < 5; ++step) {
    LiveStep(step);
    Step();
    recorded.push_back(frameBytes());
    // The size is checked while the file is still open, so each record must be written out within
    // its own step and not held back until the close.
    EXPECT_EQ(std::filesystem::file_size(dir_ / "raw.bin"), uintmax_t(kRawInputRecordSize) * uintmax_t(step + 1));
  }
  // Ends the recording before the same file is opened for playback.
  RawInput_Close();

  // Playback wins over recording: the record file is not touched.
  CommandLine_Options.record = true;
  CommandLine_Options.recordFile = Path("other.bin");
  CommandLine_Options.playback = true;
  CommandLine_Options.playbackFile = Path("raw.bin");
  IO_ResetAll();
  IO_Init();
  for (int step = 0; step < 5; ++step) {
    KeyDown('Q');  // live input is off while a file plays
    Step();
    // Compared through EXPECT_TRUE, so a mismatch prints the step number and not two binary
    // records.
    EXPECT_TRUE(frameBytes() == recorded[size_t(step)]) << step;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.bin"));
}

TEST_F(InputRecorderTest, ARawFileCutInARecordStopsAtTheLastWholeOneAndLiveInputStaysOff) {
  IOFrameState frame{};
  frame.held['A'] = 1;
  frame.pressed['A'] = 1;
  frame.mouseX = 17;
  uint8_t record[kRawInputRecordSize];
  RawInput_Encode(frame, record);
  std::string bytes(reinterpret_cast<const char*>(record), sizeof record);
  // The file now holds one whole record and the first 100 bytes of a second.
  bytes += bytes.substr(0, 100);
  WriteFile(dir_ / "cut.bin", bytes);
  CommandLine_Options.playback = true;
  CommandLine_Options.playbackFile = Path("cut.bin");
  IO_ResetAll();
  IO_Init();
  Step();
  EXPECT_TRUE(IO_KeyPressed('A'));
  EXPECT_EQ(IO_Frame.mouseX, 17);
  // The first pass meets the cut record and the second comes after it; both must give the same
  // state, so the live key stays out even once the file has ended.
  for (int i = 0; i < 2; ++i) {
    KeyDown('B');
    Step();
    // The held state of the last record stays; its edges and the live key do not.
    EXPECT_TRUE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyDown('B'));
  }
}

TEST_F(InputRecorderTest, TheRawRecordIsTheFrameStateFieldByField) {
  IOFrameState frame{};
  frame.lastChar = 0x41;
  frame.string[1024] = 7;  // the recorded text ends where its terminator is
  frame.currentKey = 66;
  frame.buttonHeld[9][4] = 1;
  frame.cursorScreen[1] = -5;
  frame.mouseY = 123;
  uint8_t record[kRawInputRecordSize];
  RawInput_Encode(frame, record);
  const std::string r(reinterpret_cast<const char*>(record), sizeof record);
  EXPECT_EQ(S32At(r, 0), 0x41);
  EXPECT_EQ(S32At(r, 4108), 66);
  // Button flags take one byte each, five to a device: 4960 + 9 * 5 + 4 = 5009 is the fifth button
  // of device 9.
  EXPECT_EQ(r[4960 + 9 * 5 + 4], 1);
  // A negative value checks that the sign survives encoding.
  EXPECT_EQ(S32At(r, 5134), -5);
  EXPECT_EQ(S32At(r, 5142), 123);
  IOFrameState back{};
  RawInput_Decode(record, &back);
  EXPECT_EQ(back.mouseY, 123);
  EXPECT_EQ(back.buttonHeld[9][4], 1);
  // The 7 put into this element does not come back: the decoded text has a zero there.
  EXPECT_EQ(back.string[1024], 0u);
}

TEST_F(InputRecorderTest, KeyboardRecordingOfTenStepsSavesTheHeaderAndTenBlocks) {
  InputRecorder_StartRecording(kInputRecorderKeyboard);
  for (int i = 0; i < 10; ++i) Step();
  InputRecorder_Save(Path("kb.rec").c_str());
  const std::string content = Inflate(ReadFile(dir_ / "kb.rec"));
  // 88 bytes of numbers, the name (none: the one-character string 4) and 10 x 3,092.
  EXPECT_EQ(content.size(), 88u + 2u + 10u * 3092u);
  // This is the version number that playback compares with its own before it accepts a file. The
  // step count follows at 80 and the recorded kinds at 84.
  EXPECT_EQ(S32At(content, 0), 20817);
  EXPECT_EQ(S32At(content, 80), 10);
  EXPECT_EQ(S32At(content, 84), kInputRecorderKeyboard);
  // The length is given because the zero is part of the expected bytes; without it the string
  // would end after the first one.
  EXPECT_EQ(content.substr(88, 2), std::string("\x04\0", 2));
  // A successful save gives up the buffer as well as ending the recording, which leaves the
  // recorder ready for another start.
  EXPECT_EQ(InputRecorder.recordBuffer, -1);
  EXPECT_FALSE(InputRecorder.recording);
}

TEST_F(InputRecorderTest, AllMiceWinOverMouseZero) {
  InputRecorder_StartRecording(kInputRecorderMouseZero | kInputRecorderAllMice);
  Step();
  Step();
  InputRecorder_Save(Path("mice.rec").c_str());
  // The 90 bytes are the numbers and the empty name. Each step then holds ten blocks of 84, which
  // makes 1,770 in all; an extra block for mouse zero would make it 1,938.
  EXPECT_EQ(Inflate(ReadFile(dir_ / "mice.rec")).size(), 90u + 2u * 10u * 84u);
}

TEST_F(InputRecorderTest, RefusalsPrintTheirLineAndChangeNothing) {
  CConsoleCapture debug(PlatformConsole::Debug);
  // The flag is set by hand with no buffer behind it, which shows that the flag alone is enough
  // for the refusal.
  InputRecorder.playing = true;
  InputRecorder_StartRecording(4);
  EXPECT_EQ(debug.Text(), "Input already playing back, can't record\n");
  EXPECT_EQ(InputRecorder.recordBuffer, -1);
  InputRecorder.playing = false;

  struct Case {
    // Lambdas without captures convert to plain function pointers, so the calls can sit in a table
    // beside their expected lines.
    void (*call)();
    const char* line;
  };
  const Case cases[] = {
      {[] { InputRecorder_StartRecording(4); }, "Input already recording, can't record\n"},
      {[] { InputRecorder_StartPlayback(); }, "Input already recording, can't playback\n"},
      {[] { InputRecorder_PlayStep(); }, "Recording, can't playback frame\n"},
  };
  // This start succeeds and puts the recorder in the state that all three table calls are refused
  // in.
  InputRecorder_StartRecording(4);
  for (const Case& c : cases) {
    debug.Clear();
    c.call();
    EXPECT_EQ(debug.Text(), c.line);
  }
  // Saving fails to write but ends the recording; the unsaved buffer is gone
  // only when it was written, so the next start is refused while it stays.
  InputRecorder.recording = false;
  debug.Clear();
  InputRecorder_StartRecording(4);
  // The flag was cleared by hand but the buffer is still set. With both set, the table got the
  // other message, so the flag is tested before the buffer.
  EXPECT_EQ(debug.Text(), "Record buffer already set, can't record\n");
  debug.Clear();
  InputRecorder_Reset();
  InputRecorder_Save(Path("none.rec").c_str());
  InputRecorder_RecordStep();
  // The capture is not cleared between the two calls, so their lines are expected together and in
  // call order.
  EXPECT_EQ(debug.Text(), "Unable to find RecordBuffer, can't save recording\nNot recording, can't record frame\n");
}

TEST_F(InputRecorderTest, AReplayGivesTheSameFlagsInTheSameStepsAndTheSameRandomNumbers) {
  // The seed fixes the live run. The replay starts from seed 99 and must still give these numbers,
  // so the random state has to come from the recording.
  Random_Seed(1234);
  InputRecorder_StartRecording(kInputRecorderMouseZero | kInputRecorderKeyboard);
  std::vector<std::string> live;
  for (int step = 0; step < 5; ++step) {
    LiveStep(step);
    Step();
    // One number is drawn per step here and in the replay; a different count of draws would put
    // the two sequences out of line.
    live.push_back(Flags() + " r" + std::to_string(Random_Next()));
  }
  InputRecorder_Save(Path("replay.rec").c_str());

  Random_Seed(99);
  // Clears the keys and positions left by the live run, so that matching flags can come from the
  // recording alone.
  IO_ResetAll();
  IO_Init();
  InputRecorder_Hooks.playback(Path("replay.rec").c_str());
  ASSERT_TRUE(InputRecorder.playing);
  CConsoleCapture debug(PlatformConsole::Debug);
  for (int step = 0; step < 5; ++step) {
    KeyDown('Z');  // the replayed keyboard replaces the live one
    Step();
    EXPECT_EQ(Flags() + " r" + std::to_string(Random_Next()), live[size_t(step)]) << step;
  }
  // Reading the last block does not end playback; the next step, which finds nothing left, does.
  EXPECT_EQ(g_stopped, 0);
  Step();
  // A second step past the end checks that neither the message nor the event is repeated.
  Step();
  // The header and name take 90 bytes, and each of the five steps one mouse block and one keyboard
  // block: 90 + 5 * 3176 = 15,970.
  const int32_t size = 90 + 5 * (84 + 3092);
  EXPECT_EQ(debug.Text(), "Ending playback as we have reached the end of the buffer " + std::to_string(size) + "\n");
  EXPECT_EQ(g_stopped, 1);
  EXPECT_FALSE(InputRecorder.playing);
  EXPECT_EQ(InputRecorder.playBuffer, -1) << "a finished play buffer is freed";
}

TEST_F(InputRecorderTest, DamagedRecordingsAreRefusedOrStoppedAtTheirLastWholeStep) {
  // A real recording of three keyboard steps to damage.
  InputRecorder_StartRecording(kInputRecorderKeyboard);
  for (int i = 0; i < 3; ++i) Step();
  InputRecorder_Save(Path("good.rec").c_str());
  const std::string good = Inflate(ReadFile(dir_ / "good.rec"));
  ASSERT_EQ(good.size(), 90u + 3u * 3092u);
  // Returns the recorder to its starting state before the damaged files are tried.
  InputRecorder_Reset();
  CConsoleCapture debug(PlatformConsole::Debug);

  std::string version = good;
  PutS32At(&version, 0, 20816);
  std::string badIndex = good;
  // The number at offset 8 is the random index, and 16 is already outside its range.
  PutS32At(&badIndex, 8, 16);
  struct Refused {
    const char* what;
    std::string file;
    const char* line;
  };
  // The first four files inflate and fail on their content. Cutting at 89 keeps the 88 bytes of
  // numbers and the first byte of the name without its zero, while 40 ends among the numbers. The
  // last two fail before there is a header to look at.
  const Refused refused[] = {
      {"another version", Deflate(version), "Version mismatch in input playback 20816 to 20817 \n"},
      {"a random index out of range", Deflate(badIndex), "Input playback header is damaged\n"},
      {"a name without terminator", Deflate(good.substr(0, 89)), "Input playback header is damaged\n"},
      {"a header cut short", Deflate(good.substr(0, 40)), "Input playback header is damaged\n"},
      {"bytes that do not inflate", "not a zlib stream at all", "Unable to decompress input playback\n"},
      {"an empty file", "", "Unable to decompress input playback\n"},
  };
  for (const Refused& r : refused) {
    WriteFile(dir_ / "bad.rec", r.file);
    debug.Clear();
    InputRecorder_Hooks.playback(Path("bad.rec").c_str());
    EXPECT_EQ(debug.Text(), r.line) << r.what;
    EXPECT_FALSE(InputRecorder.playing) << r.what;
    // A refusal must also leave no play buffer behind, or the next file in the loop would start
    // from a changed state.
    EXPECT_EQ(InputRecorder.playBuffer, -1) << r.what;
  }

  // A last step cut short: two whole steps play, then the end.
  WriteFile(dir_ / "short.rec", Deflate(good.substr(0, good.size() - 1000)));
  // The cut leaves 2,092 of the last block's 3,092 bytes, so the third step finds too little to
  // read and stops without being counted.
  InputRecorder_Hooks.playback(Path("short.rec").c_str());
  ASSERT_TRUE(InputRecorder.playing);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(InputRecorder.stepsDone, 2);
  EXPECT_FALSE(InputRecorder.playing);
  // The count runs from the start of the test, so it also shows that the refused files raised no
  // event.
  EXPECT_EQ(g_stopped, 1);
}

TEST_F(InputRecorderTest, ADecompressionBombIsRefusedAtTheCap) {
  // The cap is 65,536 bytes, and the content below inflates to 88 + 262,144, about four times as
  // much. Its version number is valid, so a version mismatch cannot be the cause of the refusal.
  const int64_t previous = Buffer_SetDecompressLimit(1 << 16);
  std::string content(88, '\0');
  PutS32At(&content, 0, 20817);
  content += std::string(1 << 18, '\0');
  WriteFile(dir_ / "bomb.rec", Deflate(content));
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_FALSE(InputRecorder_Load(Path("bomb.rec").c_str()));
  EXPECT_EQ(InputRecorder.playBuffer, -1);
  // The limit outlives the test and the fixture does not restore it. The EXPECT checks above do
  // not return early, so this line is reached even when they fail.
  Buffer_SetDecompressLimit(previous);
}

TEST_F(InputRecorderTest, AMissingRecordingStartsAndReportsItsMissingBufferEveryStep) {
  CConsoleCapture debug(PlatformConsole::Debug);
  InputRecorder_Hooks.playbackMissing("gone.rec");
  // Playback counts as started although there is no buffer, and it does not end by itself: each
  // step prints the same line again.
  ASSERT_TRUE(InputRecorder.playing);
  Step();
  Step();
  EXPECT_EQ(debug.Text(),
            "Unable to load file unable to playback input gone.rec\n"
            "Unable to find PlayBuffer, can't playback frame\n"
            "Unable to find PlayBuffer, can't playback frame\n");
}

}  // namespace input_recorder_test
