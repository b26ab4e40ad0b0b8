// The padding of native calls: a short call sees undefined in the missing
// slots and the count it was given; a call with enough arguments runs on the
// caller's own array; what the built-in leaves in the caller's slots goes
// back to them, also when it raises.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/value/NativeFunction.h"

namespace native_call_test {

namespace {

struct SeenCall {
  RValue* args = nullptr;
  int32_t argc = -1;
  uint32_t kinds[4] = {};
};
SeenCall g_seen;

void SeeThree(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_seen.args = args;
  g_seen.argc = argc;
  for (int i = 0; i < 3; ++i) g_seen.kinds[i] = RValue_Kind(&args[i]);
}

// Takes its first argument over (as a built-in that consumes a value may)
// and then fails.
void TakeFirstAndThrow(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_InitReal(&args[0], 7.0);
  throw std::runtime_error("raised");
}

TEST(NativeCall, ShortCallsArePaddedWithUndefinedAndKeepTheirCount) {
  struct Case {
    int32_t argc;
    bool nullArray;
  };
  for (const Case& c : {Case{0, true}, Case{0, false}, Case{1, false}, Case{2, false}}) {
    SCOPED_TRACE(c.argc);
    RValue given[2];
    for (RValue& v : given) {
      v.flags = 0;
      RValue_InitReal(&v, 5.0);
    }
    g_seen = SeenCall{};
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    NativeFunction_Call(&SeeThree, 3, &result, nullptr, nullptr, c.argc, c.nullArray ? nullptr : given);
    EXPECT_EQ(g_seen.argc, c.argc);
    EXPECT_NE(g_seen.args, given);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(g_seen.kinds[i], i < c.argc ? VALUE_REAL : VALUE_UNDEFINED) << i;
  }
}

TEST(NativeCall, EnoughArgumentsRunOnTheCallersArray) {
  RValue given[4];
  for (RValue& v : given) {
    v.flags = 0;
    RValue_InitReal(&v, 1.0);
  }
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  for (int32_t argc : {3, 4}) {
    g_seen = SeenCall{};
    NativeFunction_Call(&SeeThree, 3, &result, nullptr, nullptr, argc, given);
    EXPECT_EQ(g_seen.args, given);
    EXPECT_EQ(g_seen.argc, argc);
  }
  // Any-count built-ins are never padded.
  NativeFunction_Call(&SeeThree, -1, &result, nullptr, nullptr, 3, given);
  EXPECT_EQ(g_seen.args, given);
}

TEST(NativeCall, WhatTheBuiltinLeftReturnsToTheCallerAlsoWhenItThrows) {
  RValue given;
  given.flags = 0;
  RValue_InitReal(&given, 1.0);
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  EXPECT_THROW(NativeFunction_Call(&TakeFirstAndThrow, 2, &result, nullptr, nullptr, 1, &given), std::runtime_error);
  EXPECT_EQ(RValue_GetReal(&given), 7.0);
}

TEST(NativeCall, MethodValuesUseTheLargestNotedCount) {
  NativeFunction_NoteArgCount(&SeeThree, 2);
  NativeFunction_NoteArgCount(&SeeThree, 3);
  NativeFunction_NoteArgCount(&SeeThree, 1);
  EXPECT_EQ(NativeFunction_ArgCount(&SeeThree), 3);
  EXPECT_EQ(NativeFunction_ArgCount(&TakeFirstAndThrow), -1);
  g_seen = SeenCall{};
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  NativeFunction_CallNoted(&SeeThree, &result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(g_seen.kinds[2], VALUE_UNDEFINED);
}

}  // namespace

}  // namespace native_call_test
