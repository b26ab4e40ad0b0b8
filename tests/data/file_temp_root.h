// A scratch folder for file tests: <tmp>/save is the save area and
// <tmp>/prog the program folder (and launch directory). The roots are unset
// again and the folder removed when the fixture ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"

class FileTempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/engine-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    save = root + "/save";
    prog = root + "/prog";
    ASSERT_EQ(mkdir(save.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(prog.c_str(), 0700), 0);
    LoadSave_SetSaveDirectory((save + "/").c_str());
    LoadSave_SetProgramDirectory((prog + "/").c_str());
    LoadSave_SetLaunchDirectory(prog.c_str());
    LoadSave_SetUnrestrictedAccess(false);
  }

  void TearDown() override {
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    LoadSave_SetLaunchDirectory(nullptr);
    LoadSave_SetUnrestrictedAccess(false);
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  CConsoleCapture quiet{PlatformConsole::Debug};  // refusal lines stay out of the test log
  std::string root;
  std::string save;
  std::string prog;
};
