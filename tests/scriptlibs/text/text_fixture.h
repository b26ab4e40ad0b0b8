// A fresh runtime for the text library's scripts: the script world of the
// script tests, the library's hook table emptied, the output console (where
// debug messages go) captured, and any built-in a test swapped for a fake
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TimeSource.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/CoreGroup.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

class TextLibTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedHooks_ = TextLib_Hooks;
    TextLib_Hooks = {};
  }
  void TearDown() override {
    for (auto it = swapped_.rbegin(); it != swapped_.rend(); ++it)
      BuiltinFunction_Replace(it->first.c_str(), it->second);
    swapped_.clear();
    TimeSource_DestroyAll();
    TextLib_Hooks = savedHooks_;
    Method_ResetCache();  // its methods (a constructor's among them) go with the collector
    ScriptWorldTest::TearDown();
  }

  // Runs a library script with no self, as the engine's start-up would.
  static CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(nullptr, nullptr, &result.v, int32_t(pointers.size()), pointers.data());
    return result;
  }
  // The text of the error a script raises ("(no error)" when none).
  static std::string ErrorOf(ScriptFunction script, const std::vector<CValue>& args = {}) {
    return MessageOf([&] { Run(script, args); });
  }
  // A member of a struct value by name (undefined when absent).
  static CValue Member(const CValue& object, const char* name) {
    RValue* cell = object.Obj() ? object.Obj()->FindNamedVariable(name) : nullptr;
    return cell ? CValue(*cell) : CValue();
  }

  // Swaps a built-in's body for the test; put back at tear-down.
  void Swap(const char* name, NativeFunction fake) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    swapped_.emplace_back(name, BuiltinFunction_Entry(index)->function);
    BuiltinFunction_Replace(name, fake);
  }
  // The body a built-in had before the test swapped it (its own when not swapped).
  NativeFunction Original(const char* name) const {
    for (const auto& s : swapped_)
      if (s.first == name) return s.second;
    return BuiltinFunction_Entry(BuiltinFunction_IndexOf(name))->function;
  }

  // Every entry of the hook table gets the same script.
  static void FillHooks(ScriptFunction script) {
    TextLibHooks& h = TextLib_Hooks;
    for (ScriptFunction* entry :
         {&h.fontDirectory, &h.generatorState, &h.glyphDataInitialize, &h.fontDataMap, &h.bufferA, &h.bufferB,
          &h.animProperties, &h.effectsMapsInitialize, &h.krutidevLookup, &h.krutidevMatraLookup, &h.animReset, &h.tick,
          &h.fontAddAllFromProject, &h.fontData, &h.assetIsKrutidev, &h.matrixInverse, &h.glyphData})
      *entry = script;
  }
  static RValue* NoOpScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

  // What the scripts wrote with show_debug_message since the test began.
  std::string Log() const { return log_.Text(); }

  CConsoleCapture log_{PlatformConsole::Output};
  TextLibHooks savedHooks_{};
  std::vector<std::pair<std::string, NativeFunction>> swapped_;
};
