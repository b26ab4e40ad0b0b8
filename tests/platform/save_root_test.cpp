// The save root lands where the environment says, exists afterwards, ends
// with '/', and a hostile game name cannot move it out of the data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <iterator>
#include <vector>

#include "engine/platform/SaveRoot.h"

namespace save_root_test {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A scratch folder and a clean environment; both are put back afterwards.
class SaveRootTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    char pattern[] = "/tmp/save_root_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_scratch = pattern;
  }

  void TearDown() override {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (m_saved[i]) {
        setenv(kVariables[i], m_saved[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
  }

  static constexpr const char* kVariables[] = {"ENGINE_SAVE_ROOT", "XDG_DATA_HOME", "HOME"};
  std::vector<std::optional<std::string>> m_saved;
  std::string m_scratch;
};

}  // namespace

TEST_F(SaveRootTest, OverrideIsUsedAsTheWholeRoot) {
  struct Case { const char* suffix; const char* game; const char* expect; };
  const Case cases[] = {
      {"/over/deep", "Game", "/over/deep/"},
      {"/slash/", "Game", "/slash/"},
      {"/nameless", "", "/nameless/"},  // the override needs no game name
  };
  setenv("XDG_DATA_HOME", (m_scratch + "/xdg").c_str(), 1);
  for (const Case& c : cases) {
    setenv("ENGINE_SAVE_ROOT", (m_scratch + c.suffix).c_str(), 1);
    const std::string root = Platform_SaveRoot(c.game);
    EXPECT_EQ(root, m_scratch + c.expect);
    EXPECT_TRUE(IsFolder(root)) << root;
  }
  EXPECT_FALSE(IsFolder(m_scratch + "/xdg")) << "the data folder was touched despite the override";
}

TEST_F(SaveRootTest, DefaultIsDataFolderPlusGameName) {
  setenv("HOME", (m_scratch + "/home").c_str(), 1);

  setenv("XDG_DATA_HOME", (m_scratch + "/xdg/").c_str(), 1);
  EXPECT_EQ(Platform_SaveRoot("Road Trip"), m_scratch + "/xdg/Road Trip/");
  EXPECT_TRUE(IsFolder(m_scratch + "/xdg/Road Trip"));

  // A relative XDG_DATA_HOME is invalid and falls back to the home folder,
  // as does an empty one.
  for (const char* xdg : {"relative/data", ""}) {
    setenv("XDG_DATA_HOME", xdg, 1);
    EXPECT_EQ(Platform_SaveRoot("Game"), m_scratch + "/home/.local/share/Game/") << '"' << xdg << '"';
  }
  EXPECT_TRUE(IsFolder(m_scratch + "/home/.local/share/Game"));

  // An existing folder is simply reused.
  EXPECT_EQ(Platform_SaveRoot("Game"), m_scratch + "/home/.local/share/Game/");
}

TEST_F(SaveRootTest, RefusesNamesThatAreNotOneFolder) {
  setenv("XDG_DATA_HOME", (m_scratch + "/xdg/inner").c_str(), 1);
  for (const char* name : {"", ".", "..", "../escape", "a/b", "/abs"}) {
    std::string error;
    EXPECT_EQ(Platform_SaveRoot(name, &error), "") << '"' << name << '"';
    EXPECT_FALSE(error.empty()) << '"' << name << '"';
  }
  EXPECT_EQ(Platform_SaveRoot(nullptr), "");
  EXPECT_FALSE(IsFolder(m_scratch + "/xdg/escape"));
  EXPECT_FALSE(IsFolder(m_scratch + "/xdg/inner")) << "a refused name still created folders";
  // Dots inside a name are just characters.
  EXPECT_EQ(Platform_SaveRoot("..game.."), m_scratch + "/xdg/inner/..game../");
}

TEST_F(SaveRootTest, FileInTheWayIsAnError) {
  std::ofstream(m_scratch + "/blocker") << "not a folder";
  for (const char* suffix : {"/blocker", "/blocker/below"}) {
    setenv("ENGINE_SAVE_ROOT", (m_scratch + suffix).c_str(), 1);
    std::string error;
    EXPECT_EQ(Platform_SaveRoot("Game", &error), "") << suffix;
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
  }
}

}  // namespace save_root_test
