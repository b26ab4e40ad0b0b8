// A script world for the frame's scripts without a data file: the scripts'
// object world, a scratch save area and program folder for the tables, the
// debug output captured, built-ins a test swaps for recorders put back, and
// globals a test sets (stand-ins for library functions among them) dropped
// with the world. Without a data file no object exists, so a read through an
// object's name reads self: tests run table lookups with the list as self.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/CoreGroup.h"
#include "tests/script/script_fixture.h"

class FrameScriptTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    // The built-in table, as a game load fills it (a scenario's run empties it again).
    if (BuiltinFunction_Count() == 0) {
      CConsoleCapture quiet;
      BuiltinGroup_RegisterCamera();
      InitQXLFunctions();
      ownTable_ = true;
    }
    ScriptWorldTest::SetUp();
    char pattern[] = "/tmp/game-frame-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/save");
    std::filesystem::create_directories(root_ + "/prog");
    LoadSave_SetSaveDirectory((root_ + "/save/").c_str());
    LoadSave_SetProgramDirectory((root_ + "/prog/").c_str());
    LoadSave_SetLaunchDirectory((root_ + "/prog").c_str());
  }
  void TearDown() override {
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    LoadSave_SetLaunchDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    for (auto it = swapped_.rbegin(); it != swapped_.rend(); ++it)
      BuiltinFunction_Replace(it->first.c_str(), it->second);
    swapped_.clear();
    Method_ResetCache();  // its methods go with the collector
    ScriptWorldTest::TearDown();
    if (ownTable_) BuiltinFunction_Free();
  }

  // A shipped table (program folder) or a save-area one.
  void Ship(const std::string& name, const std::string& bytes) const { Write(root_ + "/prog/" + name, bytes); }
  void Override(const std::string& name, const std::string& bytes) const { Write(root_ + "/save/" + name, bytes); }

  // Runs `body` inside a script frame with no self, as an event would.
  template <class Body>
  static void InFrame(Body&& body) {
    CValue result;
    CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "frame_test", 0);
    body(f);
  }
  // Runs a script with arguments and no self.
  static CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(nullptr, nullptr, &result.v, int32_t(pointers.size()), pointers.data());
    return result;
  }
  // A member of a struct by name (undefined when absent).
  static CValue Member(ZqrObjectBase* object, const char* name) {
    RValue* cell = object != nullptr ? object->FindNamedVariable(name) : nullptr;
    return cell ? CValue(*cell) : CValue();
  }
  static std::string Text(const CValue& v) { return v.Text() != nullptr ? v.Text() : "(not a text)"; }

  // Swaps a built-in's body for the test; put back at tear-down.
  void Swap(const char* name, NativeFunction fake) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    swapped_.emplace_back(name, BuiltinFunction_Entry(index)->function);
    BuiltinFunction_Replace(name, fake);
  }

  std::string Log() const { return log_.Text(); }
  std::string SaveArea() const { return root_ + "/save"; }

  CConsoleCapture log_{PlatformConsole::Output};
  CConsoleCapture quiet_{PlatformConsole::Debug};

 private:
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string root_;
  bool ownTable_ = false;
  std::vector<std::pair<std::string, NativeFunction>> swapped_;
};
