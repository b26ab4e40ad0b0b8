// Game options: the OPTN chunk written by the writer and read back through
// the second pass, the option word's switches into their owners, the
// constants, the refusal of other layout versions, the reset, and the
// [DEFAULT] section of options.ini.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/data/IniFile.h"
#include "engine/platform/PlatformFile.h"
#include "engine/run/OptionsFile.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "tests/script/datafile_fixture.h"

namespace options_test {

namespace {

// Each chunk test writes a data file image in memory, loads it through the fixture, and then looks
// at GameOptions_Settings, at the switches other modules own and at what the hooks recorded. The
// hook lambdas capture nothing, so they report into these namespace-level variables. The ini tests
// go straight to the ini reader instead. The state touched here is process-wide: SetUp puts the
// recorders and defaults in before a load, and TearDown puts shared values back for the next test.
uint32_t g_windowColour = 0;
uint32_t g_drawColour = 0;
int g_physicsReports = 0;

class OptionsTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    GameOptions_Settings = GameOptionSettings();
    // Copied before the three recorders go in, so TearDown puts back the hooks this test found
    // rather than the lambdas below.
    saved = GameOptions_Hooks;
    GameOptions_Hooks.setWindowColour = [](uint32_t c) { g_windowColour = c; };
    GameOptions_Hooks.setDrawColour = [](uint32_t c) { g_drawColour = c; };
    GameOptions_Hooks.enablePhysicsAssertReports = [] { ++g_physicsReports; };
    g_windowColour = g_drawColour = 0;
    g_physicsReports = 0;
  }
  // The hooks registration filled (the file-access option) stay in place.
  GameOptionsHooks saved{};
  // Taken when the fixture object is built, before SetUp runs. The ini test changes the overlay's
  // flags and TearDown restores them from here.
  DebugOverlayState savedOverlay = Debug_Overlay;

  // The switches owned by other modules go back to fixed values, since a load may leave them
  // either way: the round trip test, for one, turns the first three off and unrestricted file
  // access on.
  void TearDown() override {
    ArrayCopyOnWriteEnabled = true;
    StrictNumberParsing = true;
    MethodCallSetsOther = true;
    LoadSave_SetUnrestrictedAccess(false);
    Options_InAWindow = false;
    Options_WallpaperMode = false;
    GameOptions_Hooks = saved;
    GameOptions_Settings = GameOptionSettings();
    Debug_Overlay = savedOverlay;
    DataFileTest::TearDown();
  }

  // Loads a file of a header and the given options chunk.
  bool LoadOptions(const DataFileOptionsDesc& o) {
    CDataFileWriter w;
    DataFileWrite_GEN8(w, TestHeader());
    DataFileWrite_OPTN(w, o);
    // Kept in a member so that the bytes outlive this call; the round trip test reads chunk
    // offsets from them after the load.
    image = w.Finish();
    return Load(image);
  }

  DataFileImage image;
};

// The one is widened to 64 bits before the shift, because shifting a plain int by 32 or 33 is
// undefined. Bits({4, 9, 29}) is 0x10 + 0x200 + 0x20000000 = 0x20000210.
uint64_t Bits(std::initializer_list<int> bits) {
  uint64_t w = 0;
  for (int b : bits) w |= uint64_t(1) << b;
  return w;
}

TEST_F(OptionsTest, OptionWordAndConstantsRoundTrip) {
  DataFileOptionsDesc o;
  o.flags = Bits({0, 1, 15, 21, 27, 28, 30, 31, 32, 33});  // 4, 9 and 29 clear
  o.windowColour = 0x336699;
  // Six of the seven names have a settings field of their own. The seventh, @@SteamAppId, has none
  // and must end up in otherConstants with its text unchanged.
  o.constants = {{"@@SleepMargin", "4"},     {"@@DrawColour", "0xFF102030"}, {"@@VersionMajor", "2"},
                 {"@@VersionMinor", "7"},    {"@@VersionBuild", "11"},       {"@@VersionRevision", "3"},
                 {"@@SteamAppId", "12345"}};
  ASSERT_TRUE(LoadOptions(o)) << GameData_LastError();

  const GameOptionSettings& s = GameOptions_Settings;
  EXPECT_TRUE(s.fullScreen);
  EXPECT_TRUE(s.bit1);
  EXPECT_FALSE(s.cursorShown);
  EXPECT_FALSE(s.altEnterTogglesFullScreen);
  EXPECT_TRUE(s.freezeWhenInactive);
  EXPECT_TRUE(s.errorsEndGame);
  EXPECT_TRUE(s.collisionCompatibility);
  EXPECT_TRUE(s.allowOutsideFiles);
  // Bit 28 shows up in two places, the settings field and the load and save layer's own switch,
  // and the two must agree.
  EXPECT_TRUE(LoadSave_UnrestrictedAccess());
  EXPECT_FALSE(ArrayCopyOnWriteEnabled);
  EXPECT_TRUE(s.jsonAllowTrailing);
  // This switch runs against its bit: strict parsing is off for this word and on in the next test,
  // where bits 30 to 33 are clear. MethodCallSetsOther below behaves the same way.
  EXPECT_FALSE(StrictNumberParsing);
  // Bits 32 and 33 live in the upper half of the 64-bit word at offset 8.
  EXPECT_FALSE(MethodCallSetsOther);
  EXPECT_TRUE(s.audioErrorsToOutputOnly);

  EXPECT_EQ(s.windowColour, 0x336699u);
  // The setting keeps the colour as stored, while the hook gets it with the top byte filled:
  // 0x336699 becomes 0xFF336699. The draw colour already carries its top byte and reaches its hook
  // unchanged.
  EXPECT_EQ(g_windowColour, 0xFF336699u);
  EXPECT_EQ(s.sleepMargin, 4);
  EXPECT_TRUE(s.hasDrawColour);
  EXPECT_EQ(s.drawColour, 0xFF102030u);
  EXPECT_EQ(g_drawColour, 0xFF102030u);
  EXPECT_EQ(s.versionMajor, 2);
  EXPECT_EQ(s.versionMinor, 7);
  EXPECT_EQ(s.versionBuild, 11);
  EXPECT_EQ(s.versionRevision, 3);
  // An ASSERT, because the two lines below index the first element.
  ASSERT_EQ(s.otherConstants.size(), 1u);
  EXPECT_EQ(s.otherConstants[0].first, "@@SteamAppId");
  EXPECT_EQ(s.otherConstants[0].second, "12345");

  // The layout the writer produced: word at 8, nothing at 16..19, colour at 20.
  const uint32_t optn = image.ChunkData("OPTN");
  EXPECT_EQ(image.GetU32(optn + 8), uint32_t(o.flags));
  // Of the bits set above, 32 and 33 fall in this half, so the value here is 3.
  EXPECT_EQ(image.GetU32(optn + 12), uint32_t(o.flags >> 32));
  EXPECT_EQ(image.GetU32(optn + 16), 0u);
  EXPECT_EQ(image.GetU32(optn + 20), 0x336699u);
  // Seven, as many as the constants given above.
  EXPECT_EQ(image.GetU32(optn + 60), 7u);
}

// Sets exactly the three bits the round trip test left clear and clears the rest, so each switch
// checked here comes out the other way round. A switch that ignored its bit would fail one of the
// two tests.
TEST_F(OptionsTest, ClearWordGivesTheOppositeSwitches) {
  DataFileOptionsDesc o;
  o.flags = Bits({4, 9, 29});
  ASSERT_TRUE(LoadOptions(o));
  EXPECT_TRUE(GameOptions_Settings.cursorShown);
  EXPECT_TRUE(GameOptions_Settings.altEnterTogglesFullScreen);
  EXPECT_TRUE(ArrayCopyOnWriteEnabled);
  EXPECT_TRUE(StrictNumberParsing);
  EXPECT_TRUE(MethodCallSetsOther);
  EXPECT_FALSE(GameOptions_Settings.fullScreen);
}

TEST_F(OptionsTest, CommandLineModesMaskBitsZeroAndTwentyEight) {
  // Both modes have to be on before the load, because the masking shows in the values the load
  // applies. The word asks for full screen and for outside files, and neither request gets
  // through.
  Options_InAWindow = true;
  Options_WallpaperMode = true;
  DataFileOptionsDesc o;
  o.flags = Bits({0, 28});
  ASSERT_TRUE(LoadOptions(o));
  EXPECT_FALSE(GameOptions_Settings.fullScreen);
  EXPECT_FALSE(GameOptions_Settings.allowOutsideFiles);
  EXPECT_FALSE(LoadSave_UnrestrictedAccess());
}

TEST_F(OptionsTest, OtherLayoutsApplyNothing) {
  struct Case {
    int32_t marker;
    uint32_t version;
    bool result;
  };
  // Every layout but version 2 under a negative marker, and every positive
  // marker, is damage: refused, and the pass fails.
  const Case cases[] = {{-1, 1, false}, {-5, 3, false}, {0, 2, true}, {7, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // SetUp runs once for the whole loop, so each row needs its own fresh start; otherwise a value
    // applied by one row would be blamed on the next.
    GameOptions_Settings = GameOptionSettings();
    g_windowColour = 0;
    // The values differ from the defaults checked below (99 against 10, 0x123456 against
    // 0xFFFFFF), so a setting applied by mistake shows up.
    DataFileOptionsDesc o{c.marker, c.version, Bits({15, 21}), 0x123456, {{"@@SleepMargin", "99"}}};
    EXPECT_EQ(LoadOptions(o), c.result);
    // The message must name the chunk exactly when the load fails. The third row follows two
    // refused ones and expects no mention, so a new load has to drop the old message.
    EXPECT_EQ(GameData_LastError().find("chunk OPTN") != std::string::npos, !c.result) << GameData_LastError();
    EXPECT_FALSE(GameOptions_Settings.freezeWhenInactive);
    EXPECT_EQ(GameOptions_Settings.windowColour, 0xFFFFFFu);
    EXPECT_EQ(g_windowColour, 0u);
    EXPECT_EQ(GameOptions_Settings.sleepMargin, 10);
  }
}

TEST_F(OptionsTest, ConstantValuesParseLikeTheLibrary) {
  struct Case {
    const char* sleep;
    const char* colour;
    int32_t sleepMargin;
    uint32_t drawColour;
  };
  // The sleep margin reads leading decimal digits and stops at the first other character, so 12ms
  // gives 12. The colour takes its base from the prefix: 0x is hexadecimal, a leading 0 is octal
  // (0777 is 511), anything else decimal.
  const Case cases[] = {
      {"abc", "0xFFFFFFFF", 0, 0xFFFFFFFFu},   // no digits: 0; the top bit kept
      {"12ms", "4294967295", 12, 0xFFFFFFFFu},  // same colour in decimal
      {"-3", "0777", -3, 0777u},               // octal
      {"", "99999999999", 0, 0xFFFFFFFFu},     // beyond 32 bits saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    DataFileOptionsDesc o;
    o.flags = Bits({4, 9, 29});
    // The order is the reverse of the round trip test's, so constants have to be matched by name
    // and not by position.
    o.constants = {{"@@DrawColour", c.colour}, {"@@SleepMargin", c.sleep}};
    ASSERT_TRUE(LoadOptions(o));
    EXPECT_EQ(GameOptions_Settings.sleepMargin, c.sleepMargin);
    EXPECT_EQ(GameOptions_Settings.drawColour, c.drawColour);
  }
}

TEST_F(OptionsTest, ResetRestoresTheChunkControlledValuesOnly) {
  DataFileOptionsDesc o;
  o.flags = Bits({0, 15, 21, 27, 30});
  o.windowColour = 0x10;
  // A name without a field of its own, so that otherConstants has something for the reset to
  // empty.
  o.constants = {{"@@SleepMargin", "3"}, {"other", "x"}};
  ASSERT_TRUE(LoadOptions(o));
  Options_Reset();
  const GameOptionSettings& s = GameOptions_Settings;
  EXPECT_FALSE(s.fullScreen);
  EXPECT_FALSE(s.freezeWhenInactive);
  EXPECT_FALSE(s.errorsEndGame);
  // Bits 4 and 9 were clear in the word, so the load turned these two off, and true here can come
  // only from the reset. The reset value is the default, which is not zero for every field.
  EXPECT_TRUE(s.cursorShown);
  EXPECT_TRUE(s.altEnterTogglesFullScreen);
  EXPECT_EQ(s.windowColour, 0xFFFFFFu);
  EXPECT_TRUE(s.otherConstants.empty());
  // Not reset: bits 27 to 33 and the sleep margin.
  EXPECT_TRUE(s.collisionCompatibility);
  EXPECT_TRUE(s.jsonAllowTrailing);
  EXPECT_EQ(s.sleepMargin, 3);
}

TEST_F(OptionsTest, DefaultSectionOfOptionsIni) {
  IniFile ini;
  // Trace appears in two sections with opposite values; the check for tracing on proves that
  // [DEFAULT] is the one read.
  ini.LoadFromString(
      "[DEFAULT]\nOrientLandscape=True\nOrientLandscapeFlipped=2\nOrientPortrait=true\n"
      "OrientPortraitFlipped=False\nDebug=1\nTrace=1\n[Windows]\nTrace=0\n");
  // Set beforehand so that the false expected below must come from the read and not from the
  // default.
  GameOptions_Settings.orientPortrait = true;
  OptionsIni_Read(&ini);
  // A reference to the live settings, so the checks after the second and third reads see what
  // those reads did.
  const GameOptionSettings& s = GameOptions_Settings;
  EXPECT_TRUE(s.orientLandscape);
  EXPECT_TRUE(s.orientLandscapeFlipped);
  EXPECT_FALSE(s.orientPortrait);  // "true" is not "True"; its atoi is 0
  EXPECT_FALSE(s.orientPortraitFlipped);
  EXPECT_EQ(Debug_Overlay.flags, 0x40000002u);
  EXPECT_EQ(g_physicsReports, 1);
  EXPECT_TRUE(s.scriptTrace);

  // Debug=0 keeps a debug mode the command line set; Trace=0 turns tracing off;
  // missing keys keep their values.
  IniFile second;
  second.LoadFromString("[DEFAULT]\nDebug=0\nTrace=0\n");
  OptionsIni_Read(&second);
  EXPECT_EQ(Debug_Overlay.flags, 0x40000002u);
  EXPECT_FALSE(s.scriptTrace);
  EXPECT_TRUE(s.orientLandscape);

  OptionsIni_Read(nullptr);  // no file: nothing happens
  EXPECT_TRUE(s.orientLandscape);
}

TEST_F(OptionsTest, OptionsFileIsReadFromItsExactPath) {
  // A writable array and not a pointer to a literal, because mkdtemp replaces the six X characters
  // in place.
  char dir[] = "/tmp/options_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/options.ini";
  const std::string text = "[DEFAULT]\nTrace=1\n";
  ASSERT_TRUE(PlatformFile_WriteWholeFile(path.c_str(), text.data(), text.size()));
  EXPECT_TRUE(OptionsIni_ReadFile(path.c_str()));
  EXPECT_TRUE(GameOptions_Settings.scriptTrace);
  EXPECT_FALSE(OptionsIni_ReadFile((std::string(dir) + "/missing.ini").c_str()));
  // The file goes first, since rmdir removes only an empty directory.
  PlatformFile_Remove(path.c_str());
  rmdir(dir);
}

}  // namespace

}  // namespace options_test
