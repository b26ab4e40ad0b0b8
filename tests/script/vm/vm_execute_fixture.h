// The fixture of the interpreter's execution tests: code entries made from
// programs written with the test assembler, a script table of them, and
// interpreter faults collected instead of ending the process.
// Invariant: everything a test changes (hooks, the suppression flag, the
// built-in variables it registered, the argument globals) is put back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/Variable.h"
#include "tests/script/script_fixture.h"
#include "tests/script/vm/vm_assembler.h"

namespace vmtest {

// Code entries made from programs, and a script table of them.
class VMExecuteTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedHooks_ = VM_Hooks;
    savedSuppressed_ = VM_ErrorsSuppressed;
    VM_ErrorsSuppressed = false;
    VM_Hooks.fatalError = [](const char* message) { Faults().push_back(message); };
    VM_Hooks.scriptCode = [](int32_t index, CCode** code, uint32_t* codeWord) {
      if (index < 0 || size_t(index) >= Scripts().size()) return false;
      *code = Scripts()[size_t(index)];
      *codeWord = 0;
      return true;
    };
    VM_Hooks.scriptCount = [] { return int32_t(Scripts().size()); };
    Faults().clear();
    Scripts().clear();
    ownsBuiltinVariables_ = BuiltinVariable_Count() == 0;
    if (ownsBuiltinVariables_) BuiltinVariable_Init();
  }
  void TearDown() override {
    for (CCode* code : codes_) delete code;
    for (VMBuffer* b : positions_) VMBuffer_Delete(b);
    Scripts().clear();
    VM_Hooks = savedHooks_;
    VM_ErrorsSuppressed = savedSuppressed_;
    VM_EvaluationError = false;
    if (ownsBuiltinVariables_) BuiltinVariable_Free();
    Argument_Values = nullptr;
    Argument_Count = 0;
    ScriptWorldTest::TearDown();
  }

  static std::vector<std::string>& Faults() {
    static std::vector<std::string> faults;
    return faults;
  }
  static std::vector<CCode*>& Scripts() {
    static std::vector<CCode*> scripts;
    return scripts;
  }

  // A code entry running the program, with declared arguments and locals.
  CCode* Code(const std::string& program, int32_t declaredArgs = 0, int32_t locals = 0) {
    const std::vector<uint8_t> bytes = vmtest::Assemble(program);
    CCode* code = new CCode(0, 0);
    code->m_bytecode = VMBuffer_Create("test_code", bytes.data(), uint32_t(bytes.size()), locals, declaredArgs, true);
    codes_.push_back(code);
    return code;
  }
  // Adds a script (index = its position) running the program.
  int32_t Script(const std::string& program, int32_t declaredArgs = 0, int32_t locals = 0) {
    Scripts().push_back(Code(program, declaredArgs, locals));
    return int32_t(Scripts().size() - 1);
  }

  // Gives a code entry a source text and its offset -> character table.
  void WithSource(CCode* code, const char* source, std::vector<VMDebugPosition> pairs) {
    VMBuffer* table = VMBuffer_Create("positions", reinterpret_cast<const uint8_t*>(pairs.data()),
                                      uint32_t(pairs.size() * sizeof(VMDebugPosition)), 0, 0, true);
    positions_.push_back(table);
    code->m_source = source;
    code->m_debugBuffer = table;
  }

  CValue Run(CCode* code, std::vector<CValue> args = {}, ZqrObjectBase* self = nullptr) {
    CValue result;
    VM_Execute(code, Script_Instance(self), Script_Instance(self), &result.v, nullptr, int32_t(args.size()),
               args.empty() ? nullptr : reinterpret_cast<RValue*>(args.data()));
    return result;
  }

  std::vector<CCode*> codes_;
  std::vector<VMBuffer*> positions_;
  VMHooks savedHooks_{};
  bool savedSuppressed_ = false;
  bool ownsBuiltinVariables_ = false;
};

}  // namespace vmtest
