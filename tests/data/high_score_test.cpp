// The high-score table: ordering, the file layout with its padding, writes
// only after a change, and loads of damaged files that stay inside the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/HighScore.h"
#include "tests/data/file_temp_root.h"

namespace high_score_test {

namespace {

class HighScoreTest : public FileTempRoot {
 protected:
  void SetUp() override {
    FileTempRoot::SetUp();
    HighScore_Init();
  }
  void TearDown() override {
    HighScore_Init();
    FileTempRoot::TearDown();
  }
  static std::string Word(uint32_t w) {
    std::string out;
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(w >> (8 * k)));
    return out;
  }
  static void Load(const std::string& bytes) {
    HighScore_ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
};

TEST_F(HighScoreTest, BetterScoresGoAboveAndEqualOnesBelow) {
  HighScore_Add("ten", 10);
  HighScore_Add("thirty", 30);
  HighScore_Add("twenty", 20);
  HighScore_Add("also twenty", 20);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"thirty", 30}, {"twenty", 20}, {"also twenty", 20}, {"ten", 10}, {"<nobody>", 0}};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(HighScore_GetName(i + 1), expected[i].first) << i + 1;
    EXPECT_EQ(HighScore_GetValue(i + 1), expected[i].second) << i + 1;
  }
  EXPECT_STREQ(HighScore_GetName(10), "<nobody>");
  for (int32_t outside : {0, 11, -1}) {
    EXPECT_STREQ(HighScore_GetName(outside), "") << outside;
    EXPECT_EQ(HighScore_GetValue(outside), 0) << outside;
  }
  for (int32_t i = 0; i < 10; ++i) HighScore_Add("late", 100 + i);
  EXPECT_EQ(HighScore_GetValue(1), 109);
  EXPECT_EQ(HighScore_GetValue(10), 100) << "the eleventh better score pushed the last out";
}

TEST_F(HighScoreTest, ZeroOnAFreshTableChangesNothing) {
  HighScore_Add("nobody better", 0);
  EXPECT_FALSE(HighScore_Changed());
  EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
  HighScore_Save();
  EXPECT_FALSE(Exists(save + "/hiscore.dat")) << "written only when changed";
}

TEST_F(HighScoreTest, FileLayoutPadsNamesWithF0) {
  HighScore_Add("abcde", 7);
  HighScore_Add("wxyz", 5);
  HighScore_Clear();  // clearing does not count as a change
  HighScore_Add("abcde", 7);
  HighScore_Add("wxyz", 5);
  const std::string bytes = HighScore_Serialise();
  std::string expected = "HISC" + Word(static_cast<uint32_t>(bytes.size()));
  expected += Word(5) + "abcde" + std::string(3, static_cast<char>(0xF0)) + Word(7);
  expected += Word(4) + "wxyz" + Word(5);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  EXPECT_EQ(bytes.size(), expected.size() + 8 * (4 + 8 + 4));  // eight "<nobody>" rows

  HighScore_Save();
  EXPECT_EQ(ReadBytes(save + "/hiscore.dat"), bytes);
  HighScore_Init();
  HighScore_Load();
  EXPECT_STREQ(HighScore_GetName(1), "abcde");
  EXPECT_EQ(HighScore_GetValue(2), 5);
  EXPECT_FALSE(HighScore_Changed());
}

// Before a game names its save area (a runner started without one) the table
// is not looked for: no refused file operation, and the table stays as it was.
TEST_F(HighScoreTest, NoSaveAreaMeansNoFileIsTried) {
  const char* override = std::getenv("ENGINE_SAVE_ROOT");
  const std::string savedOverride = override != nullptr ? override : "";
  unsetenv("ENGINE_SAVE_ROOT");
  LoadSave_SetSaveDirectory(nullptr);
  ASSERT_EQ(LoadSave_SaveDirectory(), "");
  HighScore_Add("kept", 3);
  CConsoleCapture capture;
  HighScore_Load();
  EXPECT_EQ(capture.Text(), "");
  EXPECT_STREQ(HighScore_GetName(1), "kept");
  EXPECT_FALSE(HighScore_Changed());
  if (override != nullptr) setenv("ENGINE_SAVE_ROOT", savedOverride.c_str(), 1);
}

TEST_F(HighScoreTest, LongNamesAreCutAtACharacterBoundary) {
  const std::string name = std::string(255, 'a') + "\xC3\xA9" + "tail";  // é straddles byte 256
  HighScore_Add(name.c_str(), 1);
  EXPECT_EQ(std::string(HighScore_GetName(1)), std::string(255, 'a'));
  HighScore_Save();
  HighScore_Init();
  HighScore_Load();
  EXPECT_EQ(std::string(HighScore_GetName(1)), std::string(255, 'a')) << "the row reads back";
  EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
}

TEST_F(HighScoreTest, DamagedFilesNeverReadPastTheirBytes) {
  HighScore_Add("first", 9);
  HighScore_Add("second", 8);
  const std::string good = HighScore_Serialise();
  struct Case {
    const char* what;
    std::string bytes;
    const char* first;   // name at position 1 afterwards
    const char* second;  // name at position 2 afterwards
  };
  std::string badLength = good;
  badLength.replace(8, 4, Word(257));
  std::string negative = good;
  negative.replace(8 + 4 + 8 + 4, 4, Word(0xFFFFFFFFu));
  std::string longerThanFile = good;
  longerThanFile.replace(4, 4, Word(static_cast<uint32_t>(good.size() + 1)));
  std::string truncated = good.substr(0, 8 + 4 + 8 + 4 + 4 + 3);
  truncated.replace(4, 4, Word(static_cast<uint32_t>(truncated.size())));
  const std::vector<Case> cases = {
      {"whole file", good, "first", "second"},
      {"name length above 256", badLength, "", "<nobody>"},
      {"negative name length", negative, "first", ""},
      {"stored length beyond the file", longerThanFile, "<nobody>", "<nobody>"},
      {"cut inside the second row", truncated, "first", ""},
      {"wrong magic", "HISX" + good.substr(4), "<nobody>", "<nobody>"},
      {"four bytes", "HISC", "<nobody>", "<nobody>"},
  };
  for (const Case& c : cases) {
    HighScore_Init();
    Load(c.bytes);
    EXPECT_STREQ(HighScore_GetName(1), c.first) << c.what;
    EXPECT_STREQ(HighScore_GetName(2), c.second) << c.what;
    EXPECT_FALSE(HighScore_Changed()) << c.what;
  }
}

}  // namespace

}  // namespace high_score_test
