// A world for the array built-in tests: globals, the core group registered
// alone (the table as it was is put back after), array literals, table
// calls with byte copies of the arguments as compiled code makes them, and
// a compact text form of values to compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueOps.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

namespace arraytest {

// [1, "a", [2]] style text; reals in shortest %g form.
inline std::string Show(const RValue& v) {
  char buffer[64];
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      std::snprintf(buffer, sizeof buffer, "%.15g", v.real);
      return buffer;
    case VALUE_BOOL:
      return v.real > 0.5 ? "true" : "false";
    case VALUE_INT32:
      std::snprintf(buffer, sizeof buffer, "i%d", v.i32);
      return buffer;
    case VALUE_STRING:
      return std::string("\"") + (v.str && v.str->text ? v.str->text : "") + "\"";
    case VALUE_UNDEFINED:
      return "undefined";
    case VALUE_ARRAY: {
      if (v.arr == nullptr) return "[null]";
      std::string text = "[";
      for (int32_t i = 0; i < v.arr->length; ++i) text += (i ? "," : "") + Show(v.arr->items[i]);
      return text + "]";
    }
    default:
      return RValue_KindName(&v);
  }
}
inline std::string Show(const CValue& v) { return Show(v.v); }

// An array literal owned by the current array owner.
inline CValue Arr(std::initializer_list<CValue> items) {
  RValue raw;
  raw.flags = 0;
  raw.kind = VALUE_ARRAY;
  raw.arr = Array_Create();
  raw.arr->owner = ArrayOwnerContext;
  int32_t i = 0;
  for (const CValue& item : items) RValue_ArraySetElement(&raw, &item.v, nullptr, i++);
  return CValue::Adopt(raw);
}

// 0, 1, ..., n - 1 as reals.
inline CValue Iota(int32_t n) {
  CValue a = Arr({});
  for (int32_t i = n - 1; i >= 0; --i) {
    RValue x;
    x.flags = 0;
    RValue_InitRealFromInt(&x, i);
    RValue_ArraySetElement(&a.v, &x, nullptr, i);
  }
  return a;
}

inline CValue Fn(ScriptFunction function, ZqrObjectBase* bound = nullptr) { return CValue::Method(function, bound); }

class ArrayBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    failuresBefore_ = GC_ValidationFailures();
    savedOwner_ = ArrayOwnerContext;
    savedEpsilon_ = ComparisonEpsilon;
    for (int32_t i = 0; i < BuiltinFunction_Count(); ++i) {
      Entry e{};
      BuiltinFunction_GetEntry(i, &e.name, &e.function, &e.argCount);
      savedTable_.push_back(e);
    }
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    BuiltinFunction_Free();
    CoreGroup_Register();
  }
  void TearDown() override {
    ArrayOwnerContext = savedOwner_;
    ComparisonEpsilon = savedEpsilon_;
    ArrayCopyOnWriteEnabled = true;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    EXPECT_EQ(ArraySort_ContextDepth(), 0);
    Method_ResetCache();
    GC_Shutdown();
    GC_SetTorture(false);
    BuiltinFunction_Free();
    for (const Entry& e : savedTable_) BuiltinFunction_Register(e.name, e.function, e.argCount);
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
  }

  // The built-in called through the table with byte copies of the values.
  static CValue CallBytes(const char* name, std::vector<RValue> bytes, CInstance* self = nullptr) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    EXPECT_GE(index, 0) << name;
    CValue result;
    BuiltinFunction_Invoke(index, &result.v, self, self, static_cast<int32_t>(bytes.size()), bytes.data());
    return result;
  }
  static CValue Call(const char* name, std::initializer_list<CValue> args, CInstance* self = nullptr) {
    std::vector<RValue> bytes;
    for (const CValue& a : args) bytes.push_back(a.v);
    return CallBytes(name, bytes, self);
  }
  static std::vector<RValue> Bytes(const std::vector<CValue>& values) {
    std::vector<RValue> bytes;
    for (const CValue& v : values) bytes.push_back(v.v);
    return bytes;
  }
  static std::string ShowCall(const char* name, std::initializer_list<CValue> args) {
    return Show(Call(name, args));
  }
  static std::string ErrorOf(const char* name, std::initializer_list<CValue> args) {
    return MessageOf([&] { Call(name, args); });
  }

  // A value kept alive by the global object under `name`, and read back.
  static void Root(const char* name, const CValue& value) {
    GlobalStruct->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  static CValue Global(const char* name) {
    RValue* v = GlobalStruct->FindNamedVariable(name);
    return v != nullptr ? CValue(*v) : CValue();
  }

 private:
  struct Entry {
    const char* name;
    NativeFunction function;
    int32_t argCount;
  };
  std::vector<Entry> savedTable_;
  int32_t failuresBefore_ = 0;
  const void* savedOwner_ = nullptr;
  double savedEpsilon_ = 0;
};

}  // namespace arraytest
