// Shared helpers of the data-structure tests: owning values, calls through
// the built-in table exactly as scripts make them, and a fixture that
// registers the ds_ group once per suite and frees every structure after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/data/DsBuiltins.h"
#include "engine/data/DsCore.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "tests/support/error_text.h"

namespace dstest {

// A value that owns its reference.
class V {
 public:
  V() { RValue_InitUndefined(&v_); v_.flags = 0; }
  V(double d) { v_.flags = 0; RValue_InitReal(&v_, d); }          // NOLINT: scripts pass numbers freely
  V(int d) { v_.flags = 0; RValue_InitReal(&v_, d); }             // NOLINT
  V(const char* s) { v_.flags = 0; RValue_InitString(&v_, s); }   // NOLINT
  explicit V(const RValue& raw) { RValue_CopyConstruct(&v_, &raw); }
  V(const V& o) { RValue_CopyConstruct(&v_, &o.v_); }
  V& operator=(const V& o) {
    RValue_Assign(&v_, &o.v_);
    return *this;
  }
  ~V() { RValue_Free(&v_); }

  static V Int32(int32_t i) { RValue r; r.flags = 0; RValue_InitInt32(&r, i); return V(r); }
  static V Int64(int64_t i) { RValue r; r.flags = 0; RValue_InitInt64(&r, i); return V(r); }
  static V Bool(bool b) { RValue r; r.flags = 0; RValue_InitBool(&r, b ? 1 : 0); return V(r); }
  static V Ref(uint32_t type, int32_t index) { RValue r; r.flags = 0; RValue_InitRef(&r, type, index); return V(r); }
  static V Kind(uint32_t kind, uint64_t bits) { RValue r; r.flags = 0; r.bits = bits; r.kind = kind; return V(r); }
  static V Object(ZqrObjectBase* o) { RValue r; r.flags = 0; RValue_InitObject(&r, o); return V(r); }

  RValue* raw() { return &v_; }
  const RValue* raw() const { return &v_; }
  uint32_t kind() const { return v_.kind & RVALUE_KIND_MASK; }
  uint32_t kindWord() const { return v_.kind; }
  bool IsUndefined() const { return kind() == VALUE_UNDEFINED; }
  double Real() const { return RValue_GetReal(&v_); }
  std::string Text() const {
    const char* t = RValue_StringText(&v_);
    return t ? t : "";
  }
  int32_t Index() const { return kind() == VALUE_REF ? RValue_RefIndex(&v_) : static_cast<int32_t>(v_.real); }

 private:
  RValue v_;
};

struct Outcome {
  std::string error;  // "" when nothing was raised
  V result;
};

inline Outcome CallArgs(const char* name, std::vector<V> args) {
  Outcome out;
  const int32_t index = BuiltinFunction_IndexOf(name);
  EXPECT_GE(index, 0) << name;
  if (index < 0) return out;
  std::vector<RValue> raw(args.size());
  for (size_t i = 0; i < args.size(); ++i) raw[i] = *args[i].raw();  // borrowed, args keep them alive
  out.error = MessageOf(
      [&] {
        BuiltinFunction_Invoke(index, out.result.raw(), nullptr, nullptr, static_cast<int32_t>(raw.size()),
                               raw.empty() ? nullptr : raw.data());
      },
      "");
  return out;
}

// Calls and expects no error; the result.
inline V Call(const char* name, std::vector<V> args = {}) {
  Outcome out = CallArgs(name, std::move(args));
  EXPECT_EQ(out.error, "") << name;
  return out.result;
}

// The error text a call raises ("" for none).
inline std::string ErrorOf(const char* name, std::vector<V> args = {}) { return CallArgs(name, std::move(args)).error; }

class DsTest : public ::testing::Test {
 protected:
  // A suite that found the table empty empties it again when it ends (with
  // what its tests added), so a later suite that fills the whole table
  // does not find a part of it and leave it at that.
  static void SetUpTestSuite() {
    ownsTable_ = BuiltinFunction_Count() == 0;
    if (BuiltinFunction_IndexOf("ds_list_create") < 0) DS_RegisterBuiltins();
  }
  static void TearDownTestSuite() {
    if (ownsTable_) BuiltinFunction_Free();
    ownsTable_ = false;
  }
  void SetUp() override {
    DS_FreeAll();
    DsPrecision = 1e-08;
  }
  void TearDown() override {
    DS_FreeAll();
    DsPrecision = 1e-08;
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
  }

 private:
  static inline bool ownsTable_ = false;
};

}  // namespace dstest
