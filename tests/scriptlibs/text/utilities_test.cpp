// The system file's utilities: the library's own random sequence (its seed,
// its step, its independence from the engine's generator), array search
// under the language's equality, and a sprite's speed per game frame.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/script/builtins/DateBuiltins.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace utilities_test {

// 2026-07-01 12:34:56 UTC: a date with a time of day, so the seed has a fraction.
int64_t FixedNow() { return 1782909296; }

// What the faked sprite and game built-ins answer.
double g_speedType = 0;
// The sprite test sets these globals before each call, and the fakes read them when the script
// asks.
double g_speed = 0;
double g_fps = 0;
void FakeSpeedType(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, g_speedType); }
void FakeSpeed(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, g_speed); }
// Argument 0 selects frames per second; another value gives microseconds per frame, so 60 fps
// answers 60 or about 16,667. A script that asked in the wrong unit would miss the expected
// speeds.
void FakeGameSpeed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, RValue_GetReal(&args[0]) == 0 ? g_fps : 1000000.0 / g_fps);
}

// [1, 2, 1] and the like, as script arrays.
QXL_SCRIPT(textlib_test_array_of) {
  CValue a;
  for (int32_t i = 0; i < f.argc; ++i) a[i] = f.Arg(i);
  // With no arguments the loop assigns nothing and the value would not become an array, so the
  // empty one is made explicitly.
  if (f.argc == 0) a = ArrayOf(f, {});
  f.Return(a);
}

// Replaces the engine's clock with a fixed time for each test. The old source is saved before the
// swap and put back in TearDown, so later tests see the real one.
class UtilitiesTest : public TextLibTest {
 protected:
  void SetUp() override {
    TextLibTest::SetUp();
    savedDate_ = Date_TimeSource;
    Date_TimeSource = &FixedNow;
  }
  void TearDown() override {
    Date_TimeSource = savedDate_;
    TextLibTest::TearDown();
  }
  int64_t (*savedDate_)() = nullptr;
};

namespace {

TEST_F(UtilitiesTest, RandomStepsFromTheDateSeedAndIgnoresTheEnginesGenerator) {
  // The date counts in days with the time as a fraction, and the seed is a hundred times that.
  const double seed = CallBuiltin("date_current_datetime", {}).Real() * 100.0;
  ASSERT_NE(seed, std::floor(seed)) << "the fraction of the day is kept";
  // The test keeps its own copy of the state and steps it beside the library. The first expected
  // draw is one step past the seed, so the library must not have drawn before this point.
  double state = seed;
  for (int call = 0; call < 5; ++call) {
    SCOPED_TRACE(call);
    // The engine's own seed and draws change nothing here.
    CallBuiltin("random_set_seed", {CValue(call)});
    CallBuiltin("random", {CValue(10)});
    // A multiplicative step taken with fmod, so the fraction of the seed is carried on instead of
    // being cut off.
    state = std::fmod(48271.0 * state, 2147483647.0);
    const double got = Run(qxl_Script___quill_random).Real();
    // The divisor is one more than the modulus. The state stays below 2147483647, so the quotient
    // stays below 1. Exact equality holds because both sides do the same double arithmetic in the
    // same order.
    EXPECT_EQ(got, state / 2147483648.0);
    EXPECT_GE(got, 0.0);
    EXPECT_LT(got, 1.0);
  }
}

TEST_F(UtilitiesTest, ArraySearchFindsTheFirstEqualElement) {
  const CValue numbers = Run(qxl_Script_textlib_test_array_of, {CValue(1), CValue(2), CValue(1)});
  const CValue close = Run(qxl_Script_textlib_test_array_of, {CValue(0.5), CValue(1.000001)});
  const CValue texts = Run(qxl_Script_textlib_test_array_of, {CValue("a"), CValue("b"), CValue("1")});
  const CValue empty = Run(qxl_Script_textlib_test_array_of);
  const CValue s = CValue::NewStruct();
  // Both structs are empty and look alike, so finding the second at index 1 shows that the object
  // itself is compared and not its contents.
  const CValue holders = Run(qxl_Script_textlib_test_array_of, {CValue::NewStruct(), s});
  struct Case {
    const char* what;
    CValue array;
    CValue value;
    double index;
  };
  const Case cases[] = {
      {"the lower of two", numbers, CValue(1), 0}, {"the only one", numbers, CValue(2), 1},
      {"missing", numbers, CValue(3), -1},         {"within the epsilon", close, CValue(1), 1},
      {"a text", texts, CValue("b"), 1},           {"a number among texts", texts, CValue(2), -1},
      {"a struct by identity", holders, s, 1},     {"an empty array", empty, CValue(1), -1},
      {"not an array", CValue(5), CValue(5), -1},  {"undefined", CValue(), CValue(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CValue got = Run(qxl_Script___quill_array_find_index, {c.array, c.value});
    // A found index and the -1 for a miss must both be reals, also when the first argument is no
    // array.
    EXPECT_EQ(got.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(got.Real(), c.index);
  }
}

TEST_F(UtilitiesTest, SpriteSpeedIsFramesPerGameFrame) {
  Swap("sprite_get_speed_type", &FakeSpeedType);
  Swap("sprite_get_speed", &FakeSpeed);
  Swap("game_get_speed", &FakeGameSpeed);
  struct Case {
    const char* what;
    double type, speed, fps, expected;
  };
  // Type 0 divides the sprite's speed by the game's: 15 / 60 = 0.25 and 15 / 30 = 0.5. Type 1 is
  // already per game frame and comes back unchanged, so 2 at 30 fps stays 2.
  const Case cases[] = {
      {"frames per second", 0, 15, 60, 0.25},
      {"frames per game frame", 1, 0.5, 60, 0.5},
      {"per game frame ignores the game's speed", 1, 2, 30, 2},
      {"per second at 30 fps", 0, 15, 30, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_speedType = c.type;
    g_speed = c.speed;
    g_fps = c.fps;
    // The fakes ignore which sprite is asked for, so the 4 has no influence on the result.
    EXPECT_DOUBLE_EQ(Run(qxl_Script___quill_image_speed_get, {CValue(4)}).Real(), c.expected);
  }
}

}  // namespace

}  // namespace utilities_test
