// The built-in variable table filled as at start-up over the fake instance
// world, with helpers that read and write variables by name the way
// compiled code does (through the table, by id).
#pragma once

#include <cstring>
#include <string>

#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"
#include "tests/support/error_text.h"
#include "tests/value/instance_fixture.h"

class BuiltinVarTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    BuiltinVariable_Init();
    BuiltinVariable_ResetGameState();
  }
  void TearDown() override {
    BuiltinVariable_Hooks = {};
    Room_Hooks = {};
    BuiltinVars.errorOccurred = 0;
    BuiltinVariable_ResetGameState();
    Argument_Values = nullptr;
    Argument_Count = 0;
    BuiltinVariable_Free();
    InstanceTest::TearDown();
  }

  static int32_t Id(const char* name) {
    const int32_t id = BuiltinVariable_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
  }
  // Reads through the table; a raised error fails the test.
  static RValue Get(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(BuiltinVariable_Get(self, Id(name), index, &out)) << name;
    return out;
  }
  static double GetReal(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue out = Get(self, name, index);
    EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_REAL)) << name;
    return out.real;
  }
  static std::string GetText(CInstance* self, const char* name) {
    RValue out = Get(self, name);
    const char* text = RValue_StringText(&out);
    std::string s = text ? text : "<not a string>";
    RValue_Free(&out);
    return s;
  }
  // The value stays the caller's.
  static bool Set(CInstance* self, const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NONE) {
    RValue copy = value;  // a setter never keeps what it is given
    return BuiltinVariable_Set(self, Id(name), index, &copy);
  }
  // Sets a text value and releases it.
  static bool SetText(CInstance* self, const char* name, const char* text, int32_t index = ARRAY_INDEX_NONE) {
    struct Owned {
      RValue v;
      ~Owned() { RValue_Free(&v); }  // also when the setter raises
    } owned{Text(text)};
    return Set(self, name, owned.v, index);
  }
  static bool SetReal(CInstance* self, const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
    return Set(self, name, Real(d), index);
  }
  static RValue Real(double d) {
    RValue v;
    RValue_InitReal(&v, d);
    v.flags = 0;
    return v;
  }
  static RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
  }
  // The message of the script error that running f raises ("" when none).
  template <typename F>
  static std::string ErrorOf(F f) {
    return MessageOf(f, "");
  }
};
