// The façade's guard and result check: silent with "-noaudio", a warning
// naming the wrapper before start-up and after shutdown, each result code
// logged or raised as the error mode says, a missing streamed file refused
// once per sound, and the debug flag word set exactly.
#include <gtest/gtest.h>

#include "engine/audio/AudioHost.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace facade_test {

namespace {

// Starts with the audio module down, so that a test can bring it into each state itself.
class FacadeGuardTest : public FacadeTest {
 protected:
  FacadeGuardTest() : FacadeTest(false) {}
};

// Walks the guard through three states in which no audio runs. The row order matters: the second
// row needs a module that was not started yet, and the third row starts one and stops it again.
TEST_F(FacadeGuardTest, EveryStateOfTheModuleAnswersTheDefault) {
  const std::string warning = "Warning: Prevented call into an uninitialised zqral from Audio_SoundPlay\n";
  struct {
    const char* state;
    bool noAudio;
    bool startThenQuit;
    std::string said;
  } const cases[] = {
      {"-noaudio", true, false, ""},
      {"before start-up", false, false, warning},
      {"after shutdown", false, true, warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    CommandLine_Options.noAudio = c.noAudio;
    if (c.startThenQuit) {
      Audio_Init();
      Audio_Quit();
    }
    // Drops whatever start-up and shutdown printed, so the comparison below sees the text of the
    // one call.
    m_console.Clear();
    EXPECT_EQ(AudioReal(CallBuiltin("audio_play_sound", {0, 1, false})), -1.0);
    EXPECT_EQ(m_console.Text(), c.said);
    // Asked after the console comparison, because a warning from this call would otherwise be
    // added to the text under test.
    EXPECT_FALSE(AudioBool(CallBuiltin("audio_is_playing", {400001})));
    // The script-level question answers true in all three states, while Audio_IsInitialised
    // answers false. The two must not be swapped for one another.
    EXPECT_TRUE(AudioBool(CallBuiltin("audio_system_is_initialised", {})));
    EXPECT_FALSE(Audio_IsInitialised());
  }
  // The last row left the module shut down, so the flag has to stand before Audio_Init for this
  // call to show that it starts nothing.
  CommandLine_Options.noAudio = true;
  Audio_Init();
  EXPECT_FALSE(Audio_IsInitialised()) << "nothing starts with audio disabled";
}

class FacadeResultTest : public FacadeTest {};

// Runs each code in both error modes. Codes 0 and 8 say nothing, 1, 2, 3 and 6 are printed in
// either mode, and 4, 5, 7 and 42 are raised when throwing but printed when quiet.
TEST_F(FacadeResultTest, EachCodeIsSilentPrintedOrRaised) {
  enum Outcome { kSilent, kPrinted, kRaised };
  struct {
    int32_t code;
    Outcome throwing;
    Outcome quiet;
  } const cases[] = {
      {0, kSilent, kSilent},   {8, kSilent, kSilent},   {1, kPrinted, kPrinted}, {2, kPrinted, kPrinted},
      {3, kPrinted, kPrinted}, {6, kPrinted, kPrinted}, {4, kRaised, kPrinted},  {5, kRaised, kPrinted},
      {7, kRaised, kPrinted},  {42, kRaised, kPrinted},
  };
  for (const auto& c : cases) {
    for (bool throwOnError : {true, false}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (throwOnError ? " throwing" : " quiet"));
      Audio_ThrowOnError = throwOnError;
      // The stored text is what the check reports. Code 42 is the exception: it gets a fixed text,
      // and the stored one is passed over.
      AudioError_Set(kAudioFailed, "the library's text\n");
      const std::string text = c.code == 42 ? "Unknown zqral error - please report this as a bug!\n"
                                            : "the library's text\n";
      m_console.Clear();
      // Keeps -1 when the check raises, since the assignment in the lambda is then skipped. That
      // is why the returned code is compared for the other outcomes alone.
      int32_t returned = -1;
      const std::string raised = MessageOf([&] { returned = Audio_CheckResult(c.code); }, "");
      const Outcome expected = throwOnError ? c.throwing : c.quiet;
      EXPECT_EQ(raised, expected == kRaised ? text : "");
      // The printed form carries the prefix "Error: ", the raised form does not. A raised error
      // must leave the console empty, so that nothing is reported twice.
      EXPECT_EQ(m_console.Text(), expected == kPrinted ? "Error: " + text : "");
      if (expected != kRaised) {
        EXPECT_EQ(returned, c.code);
      }
    }
  }
}

TEST_F(FacadeResultTest, ALibraryFailureStopsTheScriptOnlyWhenThrowing) {
  Audio_ThrowOnError = false;
  // Index 99 names no sound. In quiet mode the script goes on with 0.0 and the text lands on the
  // console.
  EXPECT_EQ(AudioReal(CallBuiltin("audio_sound_get_gain", {99})), 0.0);
  EXPECT_EQ(m_console.Text(), "Error: Index did not map to an existing audio asset\n");
  CallBuiltin("audio_throw_on_error", {true});
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_sound_get_gain", {99}); }),
            "Index did not map to an existing audio asset\n");
}

TEST_F(FacadeResultTest, AStreamedFileIsLookedForUntilItIsFound) {
  Scratch();
  // A sound played from its own file, which is not there yet.
  CDataFileWriter w;
  DataFileSoundDesc music;
  music.name = "snd_music";
  music.kind = 100;
  music.fileName = "music.ogg";
  DataFileWrite_SOND(w, {music});
  DataFileImage image = w.Finish();
  // The chunk is loaded while the module is down, so the sound is already in the table when
  // Audio_Init runs.
  Audio_Quit();
  ASSERT_TRUE(LoadChunk(image, "SOND", &SOND_Load));
  Audio_Init();
  const std::string path = Scratch() + "/music.ogg";
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound", {0, 1, false}); }),
            "Failed to find streamed sound with path '" + path + "'\n");
  // An empty file is enough to end the search. Whatever playing it may raise is dropped here, as
  // this step only has to let the file be found.
  WriteFile("music.ogg", {});
  MessageOf([] { CallBuiltin("audio_play_sound", {0, 1, false}); });
  // Found once: the file is not looked for again.
  std::remove(path.c_str());
  // Playing the empty file may still fail in some other way, so the check rules out the search
  // message rather than every error.
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound", {0, 1, false}); }).find("Failed to find"),
            std::string::npos);
}

TEST_F(FacadeResultTest, TheOptionsChunkSetsTheErrorMode) {
  for (bool bit33 : {true, false}) {
    SCOPED_TRACE(bit33 ? "bit 33 set" : "bit 33 clear");
    CDataFileWriter w;
    DataFileOptionsDesc options;
    // The shift is done in 64 bits, because bit 33 lies outside a 32-bit word.
    options.flags = bit33 ? uint64_t(1) << 33 : 0;
    DataFileWrite_OPTN(w, options);
    DataFileImage image = w.Finish();
    // Starts from the value opposite to the expected one, so a load that leaves the mode alone
    // fails in both rounds. With the bit set the mode goes from true to false, with it clear from
    // false to true.
    Audio_ThrowOnError = bit33;
    ASSERT_TRUE(LoadChunk(image, "OPTN", &OPTN_Load));
    EXPECT_EQ(Audio_ThrowOnError, !bit33);
  }
}

TEST_F(FacadeResultTest, DebugSetsTheFlagWordExactly) {
  const uint32_t saved = Debug_Overlay.flags;
  // Begins with bit 0x2 set, which has to be gone after the call: a version that merely added 0x10
  // would give 0x40000012. Switching off must clear the whole word, not just 0x10.
  Debug_Overlay.flags = 0x40000002u;
  CallBuiltin("audio_debug", {true});
  EXPECT_EQ(Debug_Overlay.flags, 0x40000010u);
  CallBuiltin("audio_debug", {false});
  EXPECT_EQ(Debug_Overlay.flags, 0u);
  // The flag word is global, so it is put back for the tests that follow.
  Debug_Overlay.flags = saved;
}

TEST_F(FacadeResultTest, RetiredNamesSaySoWithTheirOwnName) {
  for (const char* name : {"audio_play_music", "audio_stop_music", "audio_music_is_playing"}) {
    m_console.Clear();
    const CValue result = CallBuiltin(name, {});
    EXPECT_EQ(m_console.Text(), std::string(name) + " :: deprecated function\n");
    // A script uses this answer as a condition, so its kind is checked as well as its text.
    if (std::string(name) == "audio_music_is_playing") {
      EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    }
  }
}

}  // namespace

}  // namespace facade_test
