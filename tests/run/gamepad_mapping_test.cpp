// Controller mappings: the parse of one line (fields, platform, markers,
// hostile numbers and shapes), the list text (comments, CR/LF runs, bad
// lines skipped), lookup precedence and case, writing back, the value of
// each target (halves, hats, out-of-range raw indexes) and the standard
// layout with its unreferenced raw inputs, and the file source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/run/GamepadMapping.h"

namespace gamepad_mapping_test {

namespace {

// Follows controller mappings from text to values: a line is parsed into one entry per target,
// entries are looked up by GUID or written back as text, and raw axes, buttons and hats are turned
// into target values and the standard layout. Tests that need a single mapping hold it in
// OwnedMapping and never list it. The others fill the one global list, which TearDown clears.
// Malformed text, odd numbers and raw indexes the device lacks are used throughout, because
// mapping lines come from files and from scripts.
const uint8_t kPadGuid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
// The bytes of kPadGuid in order, as lower-case hex.
constexpr const char* kPadGuidText = "03000000300f00000a01000000000000";

class GamepadMappingTest : public testing::Test {
 protected:
  // The tests count the list and look at its head, so a mapping left by an earlier test would
  // falsify them.
  void SetUp() override { ASSERT_EQ(GamepadMapping_ListHead(), nullptr); }
  void TearDown() override { GamepadMapping_ClearList(); }
};

// Frees a parsed mapping that was never listed. A refused line leaves m null, so m has to be
// tested before it is read.
struct OwnedMapping {
  explicit OwnedMapping(const std::string& text) : m(GamepadMapping_Parse(text)) {}
  ~OwnedMapping() { GamepadMapping_FreeUnlisted(m); }
  GamepadMapping* m;
};

TEST_F(GamepadMappingTest, TheExampleLineMapsButtonAndAxis) {
  OwnedMapping p(std::string(kPadGuidText) + ",Any,a:b2,leftx:a0,");
  ASSERT_NE(p.m, nullptr);
  EXPECT_EQ(p.m->guid, kPadGuidText);
  EXPECT_EQ(p.m->name, "Any");
  EXPECT_EQ(p.m->platform, 0);
  EXPECT_FALSE(p.m->inList);
  // Entry 0 is the target a and entry 16 is leftx; the loop below checks that all other targets
  // stayed unmapped.
  EXPECT_EQ(p.m->entries[0].kind, kGamepadMapButton);
  EXPECT_EQ(p.m->entries[0].rawIndex, 2);
  EXPECT_EQ(p.m->entries[16].kind, kGamepadMapAxis);
  EXPECT_EQ(p.m->entries[16].rawIndex, 0);
  for (int t = 1; t < kGamepadMappingTargets; ++t) {
    if (t != 16) {
      EXPECT_EQ(p.m->entries[t].kind, kGamepadMapNone) << t;
    }
  }
  const float axes[2] = {-0.25f, 0.9f};
  const float buttons[3] = {0.0f, 0.0f, 1.0f};
  std::vector<float> outAxes, outButtons;
  GamepadMapping_ApplyLayout(p.m, axes, 2, buttons, 3, nullptr, 0, &outAxes, &outButtons);
  // 28 + (3 - 1) buttons, 4 + (2 - 1) axes; raw button 0, 1 and raw axis 1 follow.
  EXPECT_EQ(outButtons, (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(outAxes, (std::vector<float>{-0.25f, 0, 0, 0, 0.9f}));
}

TEST_F(GamepadMappingTest, FieldValuesAndPlatforms) {
  // Target is the index into entries, and the other columns are what that entry holds after the
  // parse. An entry no field has set has the kind none and raw index -1.
  struct Case {
    const char* fields;
    int target;
    int32_t kind, rawIndex, hatMask, flags, platform;
  };
  // A sign before the target name picks another target, +leftx being 17 where leftx is 16, while a
  // sign before the raw axis sets a flag, as "~" does. Names and platforms match in any case, and
  // an unknown platform counts as 0. Raw numbers are held to the 32-bit range, may be negative,
  // and are 0 without digits. A field with no colon ends the line, so x after "b2" stays unmapped;
  // an unknown target is only passed over.
  const Case cases[] = {
      {"dpup:h0.1", 12, kGamepadMapHat, 0, 1, 0, 0},
      {"DPLeft:h2.8,platform:LINUX", 14, kGamepadMapHat, 2, 8, 0, 6},
      {"+leftx:+a3", 17, kGamepadMapAxis, 3, 0, kGamepadMapPositive, 0},
      {"-lefty:-a1~", 21, kGamepadMapAxis, 1, 0, kGamepadMapNegative | kGamepadMapInverted, 0},
      {"righty:a4~,platform:Mac OS X", 25, kGamepadMapAxis, 4, 0, kGamepadMapInverted, 1},
      {"misc6:b12,platform:Android", 39, kGamepadMapButton, 12, 0, 0, 4},
      {"back:b6,platform:Amiga", 28, kGamepadMapButton, 6, 0, 0, 0},
      {"a:b99999999999999999999", 0, kGamepadMapButton, INT32_MAX, 0, 0, 0},  // saturates
      {"a:b", 0, kGamepadMapButton, 0, 0, 0, 0},
      {"a:b-7", 0, kGamepadMapButton, -7, 0, 0, 0},
      {"a:b-99999999999", 0, kGamepadMapButton, INT32_MIN, 0, 0, 0},
      {"a:b1,a:b5", 0, kGamepadMapButton, 5, 0, 0, 0},  // the later field wins
      {"start:b1,b2,x:b3", 2, kGamepadMapNone, -1, 0, 0, 0},  // stops at "b2"
      {"unknown:b1,x:", 2, kGamepadMapNone, -1, 0, 0, 0},
      {"x:-", 2, kGamepadMapNone, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Puts a GUID and a name before the fields, because a line has to have both.
    OwnedMapping p(std::string("g,n,") + c.fields);
    ASSERT_NE(p.m, nullptr);
    const GamepadMappingEntry& e = p.m->entries[c.target];
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.rawIndex, c.rawIndex);
    EXPECT_EQ(e.hatMask, c.hatMask);
    EXPECT_EQ(e.flags, c.flags);
    EXPECT_EQ(p.m->platform, c.platform);
  }
}

TEST_F(GamepadMappingTest, RejectedLinesAndValuesSayWhy) {
  CConsoleCapture capture;
  // A line needs two commas, one after the GUID and one after the name. This one has a single
  // comma and is refused whole.
  EXPECT_EQ(GamepadMapping_Parse("onlyone,comma"), nullptr);
  EXPECT_EQ(GamepadMapping_Parse(""), nullptr);
  EXPECT_EQ(capture.Text(), "Unable to parse mapping string - onlyone,comma\nUnable to parse mapping string - \n");
  capture.Clear();
  OwnedMapping p("g,n,a:z3,b:b1");
  ASSERT_NE(p.m, nullptr);
  EXPECT_EQ(capture.Text(), "Unable to parse gamepad mapping value - z3");
  EXPECT_EQ(p.m->entries[0].kind, kGamepadMapNone);  // only the bad field is skipped
  EXPECT_EQ(p.m->entries[1].kind, kGamepadMapButton);
  // Empty GUID and name still parse.
  OwnedMapping empty(",,");
  // Two commas are enough even with nothing between them, so the texts may be empty.
  ASSERT_NE(empty.m, nullptr);
  EXPECT_EQ(empty.m->guid, "");
}

TEST_F(GamepadMappingTest, ListTextSkipsCommentsAndSplitsAtLineBreakRuns) {
  const std::string text =
      "# Windows\r\n"
      "g1,one,a:b0\r\n\r\n"
      "bad line\n"
      "g2,two,a:b1\r"
      "#g3,three,a:b2\n"
      "g4,four,a:b3";
  CConsoleCapture capture(PlatformConsole::Debug);
  // Three of the seven pieces count. Any run of CR and LF is one break, so neither the blank line
  // nor the lone CR after g2 does harm, "#g3" is skipped though it would parse, and the last line
  // needs no break.
  EXPECT_EQ(GamepadMapping_ParseList(text.data(), text.size()), 3);
  EXPECT_EQ(capture.Text(), "Unable to parse mapping string - bad line\n");
  ASSERT_EQ(GamepadMapping_ListCount(), 3);
  EXPECT_EQ(GamepadMapping_ListHead()->name, "four");  // the last added is first
  EXPECT_TRUE(GamepadMapping_ListHead()->inList);
  // A null text gives 0 whatever its length says.
  EXPECT_EQ(GamepadMapping_ParseList(nullptr, 5), 0);
}

TEST_F(GamepadMappingTest, LookupTakesTheNewestPlatformZeroMatchIgnoringCase) {
  CConsoleCapture capture(PlatformConsole::Debug);
  // With an empty list the lookup answers null and reports the GUID in the debug output, which the
  // capture collects.
  EXPECT_EQ(GamepadMapping_FindByGUID(kPadGuid), nullptr);
  EXPECT_EQ(capture.Text(), std::string("No gamepad mapping found for GUID ") + kPadGuidText + "\n");
  const std::string db =
      "03000000300F00000A01000000000000,builtin,a:b0\n"
      "03000000300f00000a01000000000000,linux one,a:b1,platform:Linux\n";
  GamepadMapping_ParseList(db.data(), db.size());
  ASSERT_NE(GamepadMapping_FindByGUID(kPadGuid), nullptr);
  // The Linux line is newer and has the right GUID but is passed over for its platform, so the
  // older line with upper-case hex is found.
  EXPECT_EQ(GamepadMapping_FindByGUID(kPadGuid)->name, "builtin");
  const std::string later = "03000000300f00000a01000000000000,later,a:b2,platform:windows\n";
  GamepadMapping_ParseList(later.data(), later.size());
  // "windows" is read as platform 0, so this line takes part, and being the newest it comes before
  // the built-in one.
  EXPECT_EQ(GamepadMapping_FindByGUID(kPadGuid)->name, "later");
}

TEST_F(GamepadMappingTest, WritingBackDropsMarkers) {
  OwnedMapping p("abc,Pad,platform:bogus,+leftx:+a3~,-leftx:-a3,dpup:h0.1,a:b2,misc6:b9,");
  ASSERT_NE(p.m, nullptr);
  // Fields come out in target order and not in input order, so a stands before dpup. The unknown
  // platform was stored as 0 and is written as Windows. The raw side loses its signs and "~", but
  // the sign of +leftx stays because it is part of the target's name.
  EXPECT_EQ(GamepadMapping_ToString(p.m), "abc,Pad,platform:Windows,a:b2,dpup:h0.1,+leftx:a3,-leftx:a3,misc6:b9,");
  // Only the number of the platform is kept, so it is written in its standard spelling whatever
  // the case of the input.
  OwnedMapping mac("abc,Pad,platform:mac os x");
  EXPECT_EQ(GamepadMapping_ToString(mac.m), "abc,Pad,platform:Mac OS X,");
}

TEST_F(GamepadMappingTest, TargetValues) {
  OwnedMapping p(
      "g,n,+leftx:+a3,-leftx:-a3,lefty:a1,rightx:a20,a:b1,b:b-4,x:b7,dpup:h0.1,dpleft:h0.8,dpdown:h5.4,"
      "lefttrigger:a2,righttrigger:+a2,guide:a-1");
  ASSERT_NE(p.m, nullptr);
  // Raw axis 3 is changed by each case; the others stay as they are here.
  const float axes[4] = {0.0f, -0.5f, 0.5f, 0.0f};
  const float buttons[3] = {0.0f, 1.0f, 1.0f};
  // Two directions are held at once. The hat value 3 shares bit 1 with dpup, giving 1, and nothing
  // with bit 8 of dpleft, giving 0.
  const int32_t hats[1] = {1 | 2};
  struct Case {
    float axis3;
    int target;
    float expected;
  };
  // leftx has no entry of its own here and is put together from its two halves. On a button target
  // a full axis is moved to 0 to 1, (0.5 + 1) / 2 = 0.75, while the half "+a2" passes 0.5 on. A
  // missing raw input counts as 0 on that scale, which is -1 for the axis target rightx and 0 for
  // the button guide. An unmapped axis target gives 0, not -1.
  const Case cases[] = {
      {-0.5f, 16, -0.5f}, {0.5f, 16, 0.5f}, {0.0f, 16, 0.0f},  // halves of raw axis 3
      {0.0f, 19, -0.5f},                                         // full axis passes through
      {0.0f, 22, -1.0f},                                         // raw axis 20 missing: d = 0
      {0.0f, 0, 1.0f},    {0.0f, 1, 0.0f},  {0.0f, 2, 0.0f},     // negative and missing raw buttons
      {0.0f, 12, 1.0f},   {0.0f, 14, 0.0f}, {0.0f, 13, 0.0f},    // hats (hat 5 missing)
      {0.0f, 6, 0.75f},   {0.0f, 7, 0.5f},  {0.0f, 8, 0.0f},     // axes onto button targets
      {0.0f, 25, 0.0f},                                          // unmapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " raw " << c.axis3);
    float a[4] = {axes[0], axes[1], axes[2], c.axis3};
    EXPECT_FLOAT_EQ(GamepadMapping_MappedValue(p.m, c.target, a, 4, buttons, 3, hats, 1), c.expected);
  }
  // Target 40 lies past misc6, which is 39. An unknown target gives 0 and so does a missing
  // mapping.
  EXPECT_EQ(GamepadMapping_MappedValue(p.m, 40, axes, 4, buttons, 3, hats, 1), 0.0f);
  EXPECT_EQ(GamepadMapping_MappedValue(nullptr, 0, axes, 4, buttons, 3, hats, 1), 0.0f);
}

TEST_F(GamepadMappingTest, LayoutCountsOnlyReferencedRawInputsTheDeviceHas) {
  // Raw button 1 is named twice and raw button 50 does not exist: u = 3 - 1.
  OwnedMapping p("g,n,a:b1,b:b1,x:b50,leftx:a1,-lefty:-a1,righty:a9");
  ASSERT_NE(p.m, nullptr);
  const float axes[3] = {0.1f, 0.2f, 0.3f};
  const float buttons[3] = {1.0f, 0.0f, 1.0f};
  std::vector<float> outAxes, outButtons;
  GamepadMapping_ApplyLayout(p.m, axes, 3, buttons, 3, nullptr, 0, &outAxes, &outButtons);
  ASSERT_EQ(outButtons.size(), 30u);
  // Raw buttons 0 and 2 are named by no target, so they follow the 28 standard ones in raw order,
  // which makes 30 in all.
  EXPECT_EQ(outButtons[28], 1.0f);
  EXPECT_EQ(outButtons[29], 1.0f);
  // Raw axis 1 is named by two targets but counts once, and raw axis 9 does not exist, so 3 - 1 =
  // 2 axes follow the 4 standard ones: raw axis 0 at index 4 and raw axis 2 at index 5.
  ASSERT_EQ(outAxes.size(), 6u);
  EXPECT_FLOAT_EQ(outAxes[0], 0.2f);
  EXPECT_FLOAT_EQ(outAxes[4], 0.1f);
  EXPECT_FLOAT_EQ(outAxes[5], 0.3f);
}

TEST_F(GamepadMappingTest, FileComesFromTheSaveAreaBeforeTheProgramFolder) {
  char programDir[] = "/tmp/padmap_prog_XXXXXX";
  char saveDir[] = "/tmp/padmap_save_XXXXXX";
  ASSERT_NE(mkdtemp(programDir), nullptr);
  ASSERT_NE(mkdtemp(saveDir), nullptr);
  const std::string oldProgram = LoadSave_ProgramDirectory(), oldSave = LoadSave_SaveDirectory();
  LoadSave_SetProgramDirectory(programDir);
  LoadSave_SetSaveDirectory(saveDir);
  // Two lines here and one in the save file, so the returned count tells which of the files was
  // read.
  const std::string inProgram = "g,program,a:b0\ng,program2,a:b0\n";
  const std::string inSave = "g,save,a:b0\n";
  const std::string programFile = std::string(programDir) + "/gamecontrollerdb.txt";
  const std::string saveFile = std::string(saveDir) + "/gamecontrollerdb.txt";
  // Neither folder has the file yet, and a missing file is no error.
  EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 0);
  ASSERT_TRUE(PlatformFile_WriteWholeFile(programFile.c_str(), inProgram.data(), inProgram.size()));
  EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 2);
  ASSERT_TRUE(PlatformFile_WriteWholeFile(saveFile.c_str(), inSave.data(), inSave.size()));
  // Both files exist now, yet only one line is loaded: the search stops at the save area and does
  // not join the files.
  EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 1);
  EXPECT_EQ(GamepadMapping_ListHead()->name, "save");
  // With no save area (no game named yet) only the program folder is tried,
  // and nothing is refused.
  const char* override = std::getenv("ENGINE_SAVE_ROOT");
  // A copy, because the pointer from getenv need not stay valid once the variable is removed.
  const std::string savedOverride = override != nullptr ? override : "";
  // The variable has to go too, since it can supply a save area of its own even when no directory
  // is set.
  unsetenv("ENGINE_SAVE_ROOT");
  LoadSave_SetSaveDirectory(nullptr);
  {
    CConsoleCapture capture;
    EXPECT_EQ(GamepadMapping_LoadFile("gamecontrollerdb.txt"), 2);
    EXPECT_EQ(GamepadMapping_ListHead()->name, "program2");
    EXPECT_EQ(capture.Text(), "");
  }
  if (override != nullptr) setenv("ENGINE_SAVE_ROOT", savedOverride.c_str(), 1);
  // The files go before the folders because rmdir removes only empty ones.
  unlink(programFile.c_str());
  unlink(saveFile.c_str());
  rmdir(programDir);
  rmdir(saveDir);
  LoadSave_SetProgramDirectory(oldProgram.c_str());
  LoadSave_SetSaveDirectory(oldSave.c_str());
}

TEST_F(GamepadMappingTest, HostileLinesStayBounded) {
  // A target name of 100000 characters and then 5000 empty fields, to try the parser's limits on
  // length and on field count.
  const std::string longLine = "g,n," + std::string(100000, 'a') + ":b1," + std::string(5000, ',');
  // Each text has the two commas a line needs, so each must give a mapping however odd its fields
  // are. The last is built with its length of 13, since without it the string would end at the
  // zero byte and "b:b2" would never reach the parser.
  const std::string texts[] = {
      "g,n,a:b-2147483649,b:a99999999999999999,x:h-1.-1,y:h1.,dpup:h.5,leftx:+,lefty:-~",
      "g,n,:,::,:b1,a::b1,platform:,platform",
      longLine,
      std::string("g,n,a:b1\0b:b2", 13),
  };
  CConsoleCapture capture;
  for (const std::string& t : texts) {
    OwnedMapping p(t);
    ASSERT_NE(p.m, nullptr);
    const float axes[1] = {0.5f};
    const float buttons[1] = {1.0f};
    const int32_t hats[1] = {15};
    std::vector<float> outAxes, outButtons;
    GamepadMapping_ApplyLayout(p.m, axes, 1, buttons, 1, hats, 1, &outAxes, &outButtons);
    // The 28 standard buttons are there whatever the mapping says; how many raw ones follow
    // depends on the text.
    EXPECT_GE(outButtons.size(), 28u);
    // The text is not compared. The call only has to come through entries with extreme or negative
    // numbers.
    GamepadMapping_ToString(p.m);
  }
}

}  // namespace

}  // namespace gamepad_mapping_test
