// The setters' value conventions: a number from every kind of value,
// rounding to nearest with ties to even where an integer is stored,
// narrowing to a 32-bit float where a float is stored, and the two flag
// forms ("at least 1" and "non-zero").
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "tests/script/builtin_var_fixture.h"

namespace builtin_var_convert_test {

namespace {

using BuiltinVarConvertTest = BuiltinVarTest;

// Each test writes a table of inputs through the variable table by name, then compares the C++
// field behind the variable with the expected result, so the conversion under test is the setter's
// own. Of builds a number of a chosen kind, and the fixture's Text supplies strings that hold
// numbers. Set hands the setter a copy, so one case value can feed several variables before it is
// freed. The last two tests turn to a conversion that fails and to the kinds of value that getters
// return.
RValue Of(uint32_t kind, double d) {
  RValue v;
  v.flags = 0;
  switch (kind) {
    // The casts truncate and are undefined outside the target type's range, so whole numbers that
    // fit are passed for the integer kinds.
    case VALUE_INT32: RValue_InitInt32(&v, static_cast<int32_t>(d)); break;
    case VALUE_INT64: RValue_InitInt64(&v, static_cast<int64_t>(d)); break;
    case VALUE_BOOL: RValue_InitBool(&v, d != 0.0 ? 1 : 0); break;
    default: RValue_InitReal(&v, d); break;
  }
  return v;
}

// The ties tell the rounding modes apart: half-up would turn 2.5 into 3, and truncation would turn
// 7.6 into 7. Out-of-range reals saturate instead of wrapping, and NaN stores 0. Text is parsed
// first and then rounded the same way, so "-3.5" gives -4.
TEST_F(BuiltinVarConvertTest, IntegerFieldsRoundToNearestWithTiesToEven) {
  struct Case {
    RValue value;
    int32_t stored;
  } cases[] = {
      {Of(VALUE_REAL, 0.5), 0},        {Of(VALUE_REAL, 1.5), 2},          {Of(VALUE_REAL, 2.5), 2},
      {Of(VALUE_REAL, 3.5), 4},        {Of(VALUE_REAL, -0.5), 0},         {Of(VALUE_REAL, -1.5), -2},
      {Of(VALUE_REAL, -2.5), -2},      {Of(VALUE_REAL, 2.4999), 2},       {Of(VALUE_REAL, 7.6), 8},
      {Of(VALUE_INT32, -12), -12},     {Of(VALUE_INT64, 1 << 20), 1 << 20}, {Of(VALUE_BOOL, 1), 1},
      {Of(VALUE_REAL, 1e12), INT32_MAX}, {Of(VALUE_REAL, -1e12), INT32_MIN},
      {Of(VALUE_REAL, std::nan("")), 0}, {Text("6.5"), 6},                {Text("-3.5"), -4},
  };
  CInstance* self = Make(0, 0);
  for (Case& c : cases) {
    ASSERT_TRUE(Set(self, "score", c.value));
    EXPECT_EQ(BuiltinVars.score, c.stored);
    ASSERT_TRUE(Set(self, "cursor_sprite", c.value));
    EXPECT_EQ(BuiltinVars.cursorSprite, c.stored);
    RValue_Free(&c.value);
  }
}

TEST_F(BuiltinVarConvertTest, FloatFieldsNarrowToSinglePrecision) {
  struct Case {
    RValue value;
    float stored;
  } cases[] = {
      {Of(VALUE_REAL, 0.1), 0.1f},
      {Of(VALUE_REAL, 16777217.0), 16777216.0f},
      {Of(VALUE_REAL, 1e40), std::numeric_limits<float>::infinity()},
      {Of(VALUE_REAL, -1e40), -std::numeric_limits<float>::infinity()},
      {Of(VALUE_REAL, 3.4028235e38), FLT_MAX},
      {Of(VALUE_INT32, -7), -7.0f},
      {Of(VALUE_INT64, 123456789), 123456792.0f},
      {Of(VALUE_BOOL, 1), 1.0f},
      {Text("2.75"), 2.75f},
  };
  CInstance* self = Make(0, 0);
  for (Case& c : cases) {
    ASSERT_TRUE(Set(self, "friction", c.value));
    EXPECT_EQ(self->m_friction, c.stored);
    // The getter widens exactly what is stored.
    EXPECT_EQ(GetReal(self, "friction"), static_cast<double>(c.stored));
    ASSERT_TRUE(Set(self, "image_alpha", c.value));
    EXPECT_EQ(self->m_imageAlpha, c.stored);
    RValue_Free(&c.value);
  }
}

// The value passes through a float before it is rounded, which shows where the two steps disagree
// with one: 1.49999999 becomes 1.5f and then 2, though rounding the double directly would give 1.
TEST_F(BuiltinVarConvertTest, IntegersStoredAfterNarrowingRoundTheFloat) {
  struct Case {
    double given;
    int32_t stored;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {1.49999999, 2} /* the float is 1.5 */, {16777217.0, 16777216}, {4e9, INT32_MAX}};
  CInstance* self = Make(0, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetReal(self, "path_endaction", c.given));
    EXPECT_EQ(self->m_pathState->pathEndAction, c.stored) << c.given;
    ASSERT_TRUE(SetReal(self, "timeline_index", c.given));
    EXPECT_EQ(self->m_pathState->timelineIndex, c.stored) << c.given;
  }
}

// Both forms round first, so 0.5 and -0.4 become 0 and count as false, while 0.51 becomes 1. Only
// then do they differ: -1 is non-zero but not at least 1.
TEST_F(BuiltinVarConvertTest, FlagsAtLeastOneAndNonZeroDifferForNegatives) {
  struct Case {
    double given;
    bool atLeastOne;
    bool nonZero;
  } cases[] = {{1.0, true, true},  {0.5, false, false}, {0.51, true, true},  {1.5, true, true},
               {-1.0, false, true}, {-0.4, false, false}, {0.0, false, false}, {2.5, true, true}};
  CInstance* self = Make(0, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetReal(self, "timeline_running", c.given));
    EXPECT_EQ((self->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0, c.atLeastOne) << c.given;
    ASSERT_TRUE(SetReal(self, "show_lives", c.given));
    // The flag is stored as exactly 0 or 1, so 2.5 leaves 1 here and not the rounded 2.
    EXPECT_EQ(BuiltinVars.showLives, c.atLeastOne ? 1 : 0) << c.given;
    ASSERT_TRUE(SetReal(self, "visible", c.given));
    EXPECT_EQ((self->m_instanceFlags & INSTANCE_VISIBLE) != 0, c.nonZero) << c.given;
    ASSERT_TRUE(SetReal(self, "solid", c.given));
    EXPECT_EQ((self->m_instanceFlags & INSTANCE_SOLID) != 0, c.nonZero) << c.given;
  }
}

TEST_F(BuiltinVarConvertTest, AValueThatIsNoNumberRaisesTheConversionError) {
  CInstance* self = Make(0, 0);
  const std::string message = ErrorOf([&] { SetText(self, "score", "seven"); });
  EXPECT_FALSE(message.empty());
  // The score still holds its start value, so the error has to be raised before anything is
  // stored.
  EXPECT_EQ(BuiltinVars.score, 0);
}

TEST_F(BuiltinVarConvertTest, GettersYieldRealsAndReferences) {
  // The first member, 5, is what sprite_index reads back below, because the instance is made from
  // object 3.
  world_.objects[3] = FakeObject{5, 6, 0, true, {}};
  CInstance* self = Make(0, 0, 100042, 3);
  RValue id = Get(self, "id");
  EXPECT_EQ(RValue_Kind(&id), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefType(&id), BUILTIN_REF_INSTANCE);
  EXPECT_EQ(RValue_RefIndex(&id), 100042);
  RValue object = Get(self, "object_index");
  EXPECT_EQ(RValue_RefType(&object), BUILTIN_REF_OBJECT);
  EXPECT_EQ(RValue_RefIndex(&object), 3);
  RValue sprite = Get(self, "sprite_index");
  EXPECT_EQ(RValue_RefType(&sprite), BUILTIN_REF_SPRITE);
  EXPECT_EQ(RValue_RefIndex(&sprite), 5);
  RValue path = Get(self, "path_index");
  EXPECT_EQ(RValue_RefType(&path), BUILTIN_REF_PATH);
  EXPECT_EQ(path.bits & 0xFFFFFFFFu, 0xFFFFFFFFu);  // -1 zero-extended into the low half
  // Sign-extending the -1 index would fill the upper half with ones and overwrite the reference
  // type kept there.
  EXPECT_EQ(path.bits >> 32, BUILTIN_REF_PATH);
  EXPECT_EQ(GetReal(self, "image_blend"), 16777215.0);
}

}  // namespace

}  // namespace builtin_var_convert_test
