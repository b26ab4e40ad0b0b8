// The command line: tokens and parameters, exact options, arguments, the
// per-parse flags, the limits on outside input, the relaunch line and the
// "@" file moves.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/run/CommandLine.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/GC.h"

namespace command_line_test {

namespace {

// Feeds command lines, argv arrays and file names to the command-line code and compares the global
// state they leave behind. Parsing writes to process-wide variables, so the fixture saves the
// collector mode and the debug overlay before a test, and afterwards puts them back and resets the
// remaining flags, settings and console files. Parameters() copies the stored parameter list into
// strings for comparison, while capture_ holds the console text in which warnings are looked up.
// The last two tests handle "@" names, first as a plain mapping from name to target and then as
// real moves in a temporary folder.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automatic_ = GC_IsAutomatic();
    overlay_ = Debug_Overlay;
  }
  // Runs even when an assertion ended the test early, so a failed test does not leave its flags
  // set for the next one.
  void TearDown() override {
    CommandLine_ResetAll();
    Options_Headless = false;
    Options_InAWindow = false;
    Options_WallpaperMode = false;
    NativeCallsDisabled = false;
    CommandLine_Given = {};
    GameOptions_Settings = GameOptionSettings();
    Debug_Overlay = overlay_;
    GC_SetHeadless(false);
    GC_SetAutomatic(automatic_);
    Console_ResetFiles();
  }
  static std::vector<std::string> Parameters() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < CommandLine_ParameterCount(); ++i) out.emplace_back(CommandLine_Parameter(i));
    return out;
  }

  bool automatic_ = true;
  DebugOverlayState overlay_ = Debug_Overlay;
  // As a member it captures from before SetUp until after TearDown, so a warning printed by any
  // parse in the test body can be found in it.
  CConsoleCapture capture_;
};

TEST_F(CommandLineTest, AQuotedPathWithASpaceIsOneParameterInBothForms) {
  const std::vector<std::string> expected = {"/opt/runner", "-game", "/games/road trip/data.win", "-noaudio"};
  // The quotes hold the space inside one token and are then dropped. The program name is parameter
  // 0, and an option's argument is listed as a parameter of its own, which gives four.
  CommandLine_Parse("/opt/runner -game \"/games/road trip/data.win\" -noaudio");
  EXPECT_EQ(Parameters(), expected);
  EXPECT_EQ(CommandLine_Options.gameFile, "/games/road trip/data.win");
  EXPECT_TRUE(CommandLine_Options.noAudio);

  // argv elements are tokens as they stand: no splitting, no quote removal.
  const char* argv[] = {"/opt/runner", "-game", "/games/road trip/data.win", "-noaudio"};
  CommandLine_ParseTokens(4, argv);
  EXPECT_EQ(Parameters(), expected);
  // The quote marks are part of the element here, so parameter 1 is the five characters "a b" with
  // its quotes, where the text form would have removed them.
  const char* quoted[] = {"runner", "\"a b\""};
  CommandLine_ParseTokens(2, quoted);
  EXPECT_EQ(CommandLine_Parameter(1), std::string("\"a b\""));
}

TEST_F(CommandLineTest, OptionsMatchTheWholeTokenExactly) {
  struct Case {
    const char* line;
    bool noAudio;
  };
  // Quotes are removed before the match, even in the middle of a token, so -no"audio" becomes
  // -noaudio and counts. A longer token, other letter case or a missing dash does not match.
  const Case cases[] = {{"x -noaudio", true}, {"x -noaudiox", false},   {"x -NOAUDIO", false},
                        {"x noaudio", false}, {"x \"-noaudio\"", true}, {"x -no\"audio\"", true}};
  for (const Case& c : cases) {
    CommandLine_Parse(c.line);
    EXPECT_EQ(CommandLine_Options.noAudio, c.noAudio) << c.line;
  }
}

TEST_F(CommandLineTest, ArgumentsAndNumbers) {
  // "-profiledump" takes two arguments, a file and a frame count, and the number reading stops at
  // the first non-digit, so "12x" gives 12. The nine parameters are x, three options with their
  // four arguments, and the final "-game".
  CommandLine_Parse("x -sleepmargin 4 -monitor span -profiledump prof.txt 12x -game");
  const CommandLineOptions& o = CommandLine_Options;
  EXPECT_TRUE(o.sleepMarginGiven);
  EXPECT_EQ(o.sleepMargin, 4);
  EXPECT_TRUE(CommandLine_Given.sleepMargin);
  EXPECT_EQ(o.monitorMode, 2);
  EXPECT_EQ(o.profileDumpFile, "prof.txt");
  EXPECT_EQ(o.profileFrames, 12);
  // A missing argument at the end is empty, and adds no parameter.
  EXPECT_EQ(o.gameFile, "");
  EXPECT_EQ(CommandLine_ParameterCount(), 9);

  struct Monitor {
    const char* arg;
    int32_t mode;
    int32_t index;
  };
  // A word other than "main" or "span" is read as a monitor number: "abc" has no digits and gives
  // index 0, and the eleven-digit value stops at the largest int32_t instead of wrapping.
  for (const Monitor& m :
       {Monitor{"main", 0, 0}, Monitor{"1", 1, 1}, Monitor{"abc", 1, 0}, Monitor{"99999999999", 1, 2147483647}}) {
    const std::string line = std::string("x -monitor ") + m.arg;
    CommandLine_Parse(line.c_str());
    EXPECT_EQ(CommandLine_Options.monitorMode, m.mode) << m.arg;
    EXPECT_EQ(CommandLine_Options.monitorIndex, m.index) << m.arg;
  }
}

TEST_F(CommandLineTest, DebugOnlyWhileNoGameFileIsKnown) {
  CommandLine_Parse("x -debug");
  EXPECT_TRUE(CommandLine_Options.debugMode);
  EXPECT_EQ(Debug_Overlay.flags, 0x40000002u);
  EXPECT_EQ(Debug_Overlay.openWindows, 0x40000002u);

  // "-game" comes before "-debug", so a file is known when "-debug" is reached and it is ignored.
  // The overlay bits set by the previous parse must also be back at zero.
  CommandLine_Parse("x -game a.win -debug");
  EXPECT_FALSE(CommandLine_Options.debugMode);
  EXPECT_EQ(Debug_Overlay.flags, 0u);
  EXPECT_EQ(Debug_Overlay.openWindows, 0u);

  // data.win beside the program is known before the line is read.
  CommandLine_ResetAll();
  CommandLine_Options.gameFile = "/opt/data.win";
  // The line has no "-game", so the path assigned above is what blocks "-debug". "-audiodebug" is
  // not blocked: its 0x10 bit is set, while the 0x2 bit that "-debug" gave earlier is absent.
  CommandLine_Parse("x -debug -audiodebug");
  EXPECT_FALSE(CommandLine_Options.debugMode);
  EXPECT_EQ(Debug_Overlay.flags, 0x40000010u);
}

TEST_F(CommandLineTest, FlagsResetOnEachParsePathsStay) {
  // One line sets several flags and two paths, so that the bare "y" after it shows which of them a
  // new parse clears and which it keeps.
  CommandLine_Parse("x -noaudio -headless -inawindow -ext -output out.txt -game g.win");
  EXPECT_TRUE(Options_Headless);
  EXPECT_TRUE(Options_InAWindow);
  EXPECT_TRUE(NativeCallsDisabled);  // "-ext" stops marshalled native calls
  EXPECT_TRUE(CommandLine_Options.minidump);  // "-headless" asks for it
  // The parse also takes the collector out of automatic mode, which is why the fixture saves that
  // mode and restores it.
  EXPECT_FALSE(GC_IsAutomatic());
  CommandLine_Parse("y");
  EXPECT_FALSE(CommandLine_Options.noAudio);
  EXPECT_FALSE(CommandLine_Options.headless);
  EXPECT_FALSE(Options_Headless);
  EXPECT_FALSE(Options_InAWindow);
  EXPECT_FALSE(NativeCallsDisabled);
  EXPECT_EQ(CommandLine_Options.gameFile, "g.win");
  EXPECT_EQ(CommandLine_Options.outputFile, "out.txt");
  EXPECT_EQ(Parameters(), std::vector<std::string>{"y"});
  // Null text only resets; the parameters stay.
  CommandLine_Parse("z -noaudio");
  CommandLine_Parse(nullptr);
  EXPECT_FALSE(CommandLine_Options.noAudio);
  EXPECT_EQ(CommandLine_ParameterCount(), 2);
  // An empty line differs from null: it is parsed as a line with no tokens, so the two parameters
  // left from "z -noaudio" go away.
  CommandLine_Parse("");
  EXPECT_EQ(CommandLine_ParameterCount(), 0);
}

TEST_F(CommandLineTest, OverlongTokensAreCutAtACharacterBoundary) {
  // 4,094 ASCII bytes and then a 3-byte character straddle the limit.
  std::string token(4094, 'a');
  // These three bytes sit at offsets 4094 to 4096. The whole character is dropped rather than
  // split, and the "tail" behind it goes too, which leaves 4094 bytes.
  token += "\xE2\x82\xAC";
  token += "tail";
  const char* argv[] = {"x", token.c_str()};
  CommandLine_ParseTokens(2, argv);
  EXPECT_EQ(std::string(CommandLine_Parameter(1)), std::string(4094, 'a'));
  // The warning names the length that was kept, not the limit.
  EXPECT_NE(capture_.Text().find("cut to 4094 bytes"), std::string::npos);

  // The text form cuts the same way and goes on with the next token.
  const std::string line = "x " + token + " -noaudio";
  // "-noaudio" takes effect only if the rest of the overlong token is skipped up to the space
  // instead of being read as further tokens.
  CommandLine_Parse(line.c_str());
  EXPECT_EQ(std::string(CommandLine_Parameter(1)).size(), 4094u);
  EXPECT_TRUE(CommandLine_Options.noAudio);
}

TEST_F(CommandLineTest, PastAHundredTokensOptionsStillAct) {
  std::string line = "x";
  // With x, 150 fillers and the three tokens added below, the line has 154 tokens, so both options
  // stand well past the stored list.
  for (int i = 0; i < 150; ++i) line += " p" + std::to_string(i);
  line += " -noaudio -game last.win";
  CommandLine_Parse(line.c_str());
  EXPECT_EQ(CommandLine_ParameterCount(), kCommandLineMaxParameters);
  // x is parameter 0 and p0 is parameter 1, so the last stored slot, 99, holds p98.
  EXPECT_EQ(std::string(CommandLine_Parameter(99)), "p98");
  EXPECT_TRUE(CommandLine_Options.noAudio);
  EXPECT_EQ(CommandLine_Options.gameFile, "last.win");
}

TEST_F(CommandLineTest, RelaunchLineQuotesTheFile) {
  EXPECT_EQ(CommandLine_RelaunchLine("/g/road trip.win"), "-game \"/g/road trip.win\"");
  // The relaunch line must survive its own parser: the quotes keep the space in the path, and the
  // path comes back unchanged.
  CommandLine_Parse(CommandLine_RelaunchLine("/g/road trip.win").c_str());
  EXPECT_EQ(CommandLine_Options.gameFile, "/g/road trip.win");
  // A quote in the name cannot travel inside the quoted argument.
  EXPECT_EQ(CommandLine_RelaunchLine("a\"b"), "-game \"ab\"");
}

TEST_F(CommandLineTest, AtNameTargets) {
  struct Case {
    std::string name;
    bool moves;
    const char* target;
  };
  // Each "@" becomes a folder separator, provided that no part is empty, "." or "..". The
  // 2048-letter name has valid parts, so its length is what refuses it.
  const Case cases[] = {
      {"x@y@z", true, "x/y/z"},
      {"plain.txt", false, ""},
      {"a@..@..@x", false, ""},
      {"@x", false, ""},
      {"x@", false, ""},
      {"x@@y", false, ""},
      {"x@.@y", false, ""},
      {std::string(2048, 'a') + "@b", false, ""},
      {"dir@name.ini", true, "dir/name.ini"},
  };
  for (const Case& c : cases) {
    std::string target;
    // The name is cut to 40 characters for the failure message, so the very long case stays
    // readable.
    EXPECT_EQ(Files_AtNameTarget(c.name.c_str(), &target), c.moves) << c.name.substr(0, 40);
    if (c.moves) {
      EXPECT_EQ(target, c.target);
    }
  }
}

TEST_F(CommandLineTest, AtFilesMoveIntoTheirFolders) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char templ[] = "/tmp/atmovesXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  auto make = [&](const std::string& name) {
    // A failed ASSERT leaves just this lambda, not the test. The missing file then shows up in the
    // checks further down.
    ASSERT_TRUE(PlatformFile_WriteWholeFile((dir + "/" + name).c_str(), "x", 1));
  };
  // Of the five entries made here one may move. The others are a name starting with a dot, a
  // read-only file, a name with ".." parts and a folder, so the expected count is 1.
  make("x@y@z");
  make(".hidden@a");
  make("ro@file");
  chmod((dir + "/ro@file").c_str(), 0444);
  make("a@..@..@escape");
  ASSERT_EQ(mkdir((dir + "/d@e").c_str(), 0700), 0);

  EXPECT_EQ(Files_MoveAtNames(dir.c_str()), 1);
  EXPECT_TRUE(PlatformFile_IsRegular((dir + "/x/y/z").c_str()));
  EXPECT_FALSE(PlatformFile_Exists((dir + "/x@y@z").c_str()));
  for (const char* kept : {".hidden@a", "ro@file", "a@..@..@escape", "d@e"})
    EXPECT_TRUE(PlatformFile_Exists((dir + "/" + kept).c_str())) << kept;
  EXPECT_NE(capture_.Text().find("Refusing to move \"a@..@..@escape\""), std::string::npos);

  // Files go first and "x/y" before "x", because rmdir removes only empty folders.
  for (const char* f : {"x/y/z", ".hidden@a", "ro@file", "a@..@..@escape"})
    PlatformFile_Remove((dir + "/" + f).c_str());
  for (const char* d : {"x/y", "x", "d@e"}) rmdir((dir + "/" + d).c_str());
  rmdir(dir.c_str());
}

}  // namespace

}  // namespace command_line_test
