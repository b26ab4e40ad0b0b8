// A scratch program folder and save area for the extension tests, with
// copies of the test tree's native library installed under any name; the
// roots, the extension state and the switches are put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Directory.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/NativeLibrary.h"
#include "tools/datafile/DataFileExtensionWriter.h"

class CExtensionFolders {
 public:
  CExtensionFolders() {
    m_savedProgram = LoadSave_ProgramDirectory();
    m_savedSave = LoadSave_SaveDirectory();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_root = std::filesystem::path(Platform_TempPath()) /
             ("ext_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "program");
    std::filesystem::create_directories(m_root / "save");
    LoadSave_SetProgramDirectory((m_root / "program").c_str());
    LoadSave_SetSaveDirectory((m_root / "save").c_str());
  }
  ~CExtensionFolders() {
    Extension_FreeAll();
    NativeCallsDisabled = false;
    Options_WallpaperMode = false;
    LoadSave_SetProgramDirectory(m_savedProgram.c_str());
    LoadSave_SetSaveDirectory(m_savedSave.c_str());
    std::filesystem::remove_all(m_root);
  }
  CExtensionFolders(const CExtensionFolders&) = delete;
  CExtensionFolders& operator=(const CExtensionFolders&) = delete;

  // A copy of the test library under a name relative to a folder of the root.
  void Install(const std::string& name, const char* folder = "program") {
    std::filesystem::create_directories((m_root / folder / name).parent_path());
    std::filesystem::copy_file(EXT_TEST_LIBRARY, m_root / folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string ProgramPath(const std::string& name) const { return (m_root / "program" / name).string(); }
  const std::filesystem::path& Root() const { return m_root; }

  // A data symbol of the library a name loads.
  template <class T>
  static T* Data(const char* name, const char* symbol) {
    std::string mapped;
    return static_cast<T*>(Library_Symbol(DLL_Load(name, &mapped), symbol));
  }

  // Writes the packages as an EXTN chunk, loads it and then the libraries.
  void LoadPackages(const std::vector<DataFileExtPackageDesc>& packages) {
    CDataFileWriter w;
    DataFileWrite_EXTN(w, packages);
    m_image = w.Finish();
    const uint32_t at = m_image.ChunkData("EXTN");
    GameData_SetWalkImage(m_image.Data(), m_image.Size());
    EXPECT_TRUE(Extension_LoadChunk(m_image.Data() + at, m_image.GetU32(at - 4), m_image.Data()));
    GameData_SetWalkImage(nullptr, 0);
    Extension_LoadLibraries();
  }

 private:
  std::filesystem::path m_root;
  std::string m_savedProgram;
  std::string m_savedSave;
  DataFileImage m_image;
};
