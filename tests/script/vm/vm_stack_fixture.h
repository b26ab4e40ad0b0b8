// A value stack for handler tests: operands are pushed as the interpreter
// lays them out (the stack grows down, items at their slot sizes), one
// handler runs on one assembled word, and interpreter faults are recorded
// by a fake fatal-error hook that returns instead of ending the process.
// Invariant: every test leaves the hooks and flags as it found them, and
// whatever is left on the stack is released by the item kinds that were
// pushed (the handlers leave operands in place on every error).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMContext.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "engine/value/ValueOps.h"
#include "tests/script/vm/vm_assembler.h"

namespace vmtest {

// An operand as a test states it: a raw item of a type code, or a dynamic
// value (type 5) of a kind.
struct Item {
  uint32_t type = 0;
  uint32_t kind = 0;  // of a dynamic value
  double d = 0.0;
  int64_t l = 0;
  const char* text = nullptr;
};
inline Item R(double d) { Item i; i.type = 0; i.d = d; return i; }
inline Item Fl(double d) { Item i; i.type = 1; i.d = d; return i; }
inline Item I(int64_t v) { Item i; i.type = 2; i.l = v; return i; }
inline Item L(int64_t v) { Item i; i.type = 3; i.l = v; return i; }
inline Item B(int64_t v) { Item i; i.type = 4; i.l = v; return i; }
inline Item S(const char* t) { Item i; i.type = 6; i.text = t; return i; }
inline Item V(uint32_t kind, double d = 0.0, int64_t l = 0, const char* t = nullptr) {
  Item i; i.type = 5; i.kind = kind; i.d = d; i.l = l; i.text = t; return i;
}
inline Item VR(double d) { return V(VALUE_REAL, d); }
inline Item VS(const char* t) { return V(VALUE_STRING, 0, 0, t); }
inline Item VI(int64_t v) { return V(VALUE_INT32, 0, v); }
inline Item VL(int64_t v) { return V(VALUE_INT64, 0, v); }
inline Item VB(bool b) { return V(VALUE_BOOL, b ? 1.0 : 0.0); }
inline Item VU() { return V(VALUE_UNDEFINED); }
inline Item VP(int64_t p) { return V(VALUE_PTR, 0, p); }

class CValueStack {
 public:
  CValueStack() { std::memset(m_block, 0, sizeof m_block); }
  ~CValueStack() { Clear(); }

  uint8_t* Top() const { return m_sp; }
  uint8_t* Base() const { return const_cast<uint8_t*>(m_block) + sizeof m_block; }
  uint32_t Depth() const { return uint32_t(Base() - m_sp); }

  // Pushes an item; strings get a new record (count 1) owned by the stack.
  void Push(const Item& item) {
    switch (item.type) {
      case 0: PushRaw(item.d); break;
      case 1: PushRaw(float(item.d)); break;
      case 2:
      case 4: PushRaw(int32_t(item.l)); break;
      case 3: PushRaw(int64_t(item.l)); break;
      case 6: PushRaw(NewRecord(item.text)); break;
      case 5: {
        RValue v{};
        v.flags = 0;
        v.kind = item.kind;
        switch (item.kind) {
          case VALUE_REAL:
          case VALUE_BOOL: v.real = item.d; break;
          case VALUE_STRING: v.str = NewRecord(item.text); break;
          default: v.i64 = item.l; break;
        }
        PushRaw(v);
        break;
      }
      default: break;
    }
    m_items.push_back(item.type);
  }
  // A value the test made (takes its reference).
  void PushValue(const RValue& v) {
    PushRaw(v);
    m_items.push_back(5);
  }

  // Runs one handler on the word at the top of the stack. The handler's
  // result replaces `consumed` items by one of type `resultType` unless the
  // stack pointer did not move (an error, or an in-place instruction).
  void Run(VMHandler handler, uint32_t word, VMContext* ctx) { m_sp = handler(word, m_sp, nullptr, ctx); }
  void SetTop(uint8_t* sp, uint32_t consumed, uint32_t resultType) {
    for (uint32_t k = 0; k < consumed && !m_items.empty(); ++k) m_items.pop_back();
    m_sp = sp;
    m_items.push_back(resultType);
  }
  // After a handler that left its result: the bookkeeping of item kinds.
  void Replace(uint32_t consumed, uint32_t resultType) { SetTop(m_sp, consumed, resultType); }

  template <class T>
  T Read(uint32_t at = 0) const {
    T v;
    std::memcpy(&v, m_sp + at, sizeof v);
    return v;
  }
  RValue ReadValue() const { return Read<RValue>(); }

  // Releases every item left, by the kinds pushed.
  void Clear() {
    while (!m_items.empty()) {
      const uint32_t type = m_items.back();
      m_items.pop_back();
      if (type == 6) {
        CountedString* s = Read<CountedString*>();
        if (s) CountedString_Release(s);
      } else if (type == 5) {
        RValue v = ReadValue();
        RValue_Free(&v);
      }
      m_sp += SlotSize(type);
    }
  }

  static uint32_t SlotSize(uint32_t type) { return type == 5 ? 16 : VM_StackSlotSize(type); }
  static CountedString* NewRecord(const char* text) {
    return text ? CountedString_New(text, std::strlen(text)) : nullptr;
  }

 private:
  template <class T>
  void PushRaw(const T& v) {
    m_sp -= sizeof v;
    std::memcpy(m_sp, &v, sizeof v);
  }

  alignas(16) uint8_t m_block[1024];
  uint8_t* m_sp = m_block + sizeof m_block;
  std::vector<uint32_t> m_items;
};

// Records interpreter faults instead of ending the process.
class VMHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHooks_ = VM_Hooks;
    savedSuppressed_ = VM_ErrorsSuppressed;
    savedErrorPending_ = ScriptErrorPending;
    savedEpsilon_ = ComparisonEpsilon;
    VM_ErrorsSuppressed = false;
    VM_Hooks.fatalError = [](const char* message) { Faults().push_back(message); };
    Faults().clear();
    ctx_.codeSize = 64;
    ctx_.frame = stack_.Base();  // nothing lies above the fixture's stack
  }
  void TearDown() override {
    stack_.Clear();
    VM_Hooks = savedHooks_;
    VM_ErrorsSuppressed = savedSuppressed_;
    ScriptErrorPending = savedErrorPending_;  // a suppressed conversion error sets it
    VM_EvaluationError = false;
    ComparisonEpsilon = savedEpsilon_;
    Faults().clear();
  }

  static std::vector<std::string>& Faults() {
    static std::vector<std::string> faults;
    return faults;
  }
  // The faults recorded so far, joined by " | ".
  static std::string FaultText() {
    std::string all;
    for (const std::string& f : Faults()) all += (all.empty() ? "" : " | ") + f;
    return all;
  }

  CValueStack stack_;
  VMContext ctx_;
  VMHooks savedHooks_{};
  bool savedSuppressed_ = false;
  bool savedErrorPending_ = false;
  double savedEpsilon_ = 0.0;
};

}  // namespace vmtest
