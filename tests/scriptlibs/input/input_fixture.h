// A fresh world for the input library's scripts, run without a data file:
// the engine's built-in variables, globals and the registry as the script
// table, with fakes in every seam entry of the library's other parts. The
// fakes keep just enough state for start-up to be observed (key names,
// ignored keys, Steam types) and note every other call.
// Invariant: every test starts with a library that has not started (the
// statics are forgotten) and leaves the seam, the replaced built-ins, the
// environment and the platform overrides as it found them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/OsInfo.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/TimeSource.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

// What the fakes saw, one line per call ("name arg arg").
inline std::vector<std::string> g_inputCalls;
// The member names of the library state each noting fake saw, by fake.
inline std::vector<std::pair<std::string, std::vector<std::string>>> g_inputSeen;
// The text each show_message call was given.
inline std::vector<std::string> g_inputBoxes;

inline std::string InputText(const RValue* v) {
  CValue text = CallBuiltin("string", {CValue(*v)});
  return text.Text() ? text.Text() : "";
}

inline std::string InputText(const CValue& v) { return InputText(&v.v); }

inline void InputNote(CScriptFrame& f, const char* name) {
  std::string line = name;
  for (int32_t i = 0; i < f.argc; ++i) line += " " + InputText(f.Arg(i));
  g_inputCalls.push_back(line);
}

inline CValue InputMember(const CValue& s, const char* name) {
  return CallBuiltin("variable_struct_get", {s, CValue(name)});
}

inline CValue InputStateNow(CScriptFrame& f) { return f.Call(qxl_Script___input_global); }

// Notes the members the state has at this call (during start-up: the ones set so far).
inline void InputNoteSeen(CScriptFrame& f, const char* name) {
  CValue names = CallBuiltin("variable_struct_get_names", {InputStateNow(f)});
  std::vector<std::string> seen;
  for (int32_t i = 0; i < names.Length(); ++i) seen.push_back(names[i].Get().Text());
  g_inputSeen.emplace_back(name, std::move(seen));
}

// The fakes of the seam's entries (input_fixture.cpp).
InputLibHooks InputFakeHooks();
// A show_message that records its text in g_inputBoxes.
void InputRecordBox(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// A built-in replaced for the life of the object.
class CReplacedBuiltin {
 public:
  CReplacedBuiltin(const char* name, NativeFunction function) : m_name(name) {
    const char* n = nullptr;
    int32_t argCount = 0;
    BuiltinFunction_GetEntry(BuiltinFunction_IndexOf(name), &n, &m_saved, &argCount);
    BuiltinFunction_Replace(name, function);
  }
  ~CReplacedBuiltin() { BuiltinFunction_Replace(m_name, m_saved); }
  CReplacedBuiltin(const CReplacedBuiltin&) = delete;
  CReplacedBuiltin& operator=(const CReplacedBuiltin&) = delete;

 private:
  const char* m_name;
  NativeFunction m_saved = nullptr;
};

// An environment variable set (or unset, with null) for the life of the object.
class CScopedEnv {
 public:
  CScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* previous = getenv(name);
    m_had = previous != nullptr;
    if (m_had) m_previous = previous;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~CScopedEnv() {
    if (m_had) {
      setenv(m_name, m_previous.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_previous;
};

class InputLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    savedScripts_ = Script_Hooks;
    savedHooks_ = InputLib_Hooks;
    savedOsInfo_ = OsInfo_Overrides;
    savedPlatform_ = PlatformFunctions_Hooks;
    BuiltinVariable_Init();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    InputLib_Hooks = InputFakeHooks();
    OsInfo_Overrides.locale = [] { return "en_GB"; };
    g_inputCalls.clear();
    g_inputBoxes.clear();
    g_inputSeen.clear();
  }
  void TearDown() override {
    TimeSource_DestroyAll();
    DialogScript_Clear();
    RValue_Free(&UnhandledExceptionHandler);
    RValue_InitUndefined(&UnhandledExceptionHandler);
    ScriptRegistry_ForgetStaticStructs();
    Method_ResetCache();  // its methods go with the collector
    GC_Shutdown();
    Script_Hooks = savedScripts_;
    InputLib_Hooks = savedHooks_;
    OsInfo_Overrides = savedOsInfo_;
    PlatformFunctions_Hooks = savedPlatform_;
    PendingNewCount = 0;
    EXPECT_EQ(StackTraceTop, nullptr);
  }

  // Runs a library script as compiled code does, with the global object as self.
  static CValue Run(ScriptFunction fn, std::vector<CValue> args = {}) {
    std::vector<RValue*> pointers;
    for (CValue& a : args) pointers.push_back(&a.v);
    CValue result;
    fn(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
       pointers.data());
    return result;
  }
  static CValue State() { return Run(qxl_Script___input_global); }
  // Starts the library and gives its debug output.
  std::string Start() {
    CConsoleCapture capture;
    CReplacedBuiltin boxes("show_message", &InputRecordBox);
    state_ = State();
    return capture.Text();
  }

  CValue state_;
  ScriptHooks savedScripts_{};
  InputLibHooks savedHooks_{};
  OsInfoOverrides savedOsInfo_{};
  PlatformFunctionsHooks savedPlatform_{};
};
