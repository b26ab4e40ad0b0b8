// The core built-in group: its registration order and count, the numeric
// and random built-ins' edge cases through the table, the direct forms
// against the table calls, kind tests, conversions, handle parsing and the
// method built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/CoreBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

namespace core_builtins_test {

namespace {

// Taken before any test runs: the generator as the process starts.
struct StartState {
  uint32_t seed;
  uint32_t draws[4];
};
// The lambda runs while namespace-scope objects are initialised, which comes before main and
// therefore before any test can seed or draw.
const StartState g_start = [] {
  // The seed is read before the draws, so it describes the state that the four stored numbers
  // start from.
  StartState s{Random_GetSeed(), {}};
  for (uint32_t& d : s.draws) d = Random_Next();
  return s;
}();

// One argument for a table call.
struct Arg {
  RValue v;
  // The converting constructors allow argument lists such as {1.0, "5", 4.0}, in which numbers and
  // texts are mixed.
  Arg(double d) {  // NOLINT: arguments read as plain numbers
    v.flags = 0;
    RValue_InitReal(&v, d);
  }
  // Without this overload a literal 0 could become a double or a null text pointer equally well,
  // and the call would be ambiguous.
  Arg(int i) : Arg(static_cast<double>(i)) {}  // NOLINT: a literal 0 is a number here
  Arg(const char* text) {  // NOLINT
    v.flags = 0;
    RValue_InitString(&v, text);
  }
  // A raw RValue has to be wrapped by hand, as in Arg(v). The Arg then holds a copy of its own and
  // frees only that, so the caller still owns the original.
  explicit Arg(const RValue& value) {
    v.flags = 0;
    RValue_CopyConstruct(&v, &value);
  }
  // Building an initializer list from existing Args copies them. A plain byte copy would make two
  // destructors free the same value.
  Arg(const Arg& other) {
    v.flags = 0;
    RValue_CopyConstruct(&v, &other.v);
  }
  Arg& operator=(const Arg&) = delete;
  ~Arg() { RValue_Free(&v); }
};

struct Result {
  RValue v;
  Result() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  Result(const Result&) = delete;
  // The source is set to undefined after its bytes were taken over, so its destructor has nothing
  // left to free.
  Result(Result&& other) noexcept : v(other.v) { RValue_InitUndefined(&other.v); }
  ~Result() { RValue_Free(&v); }
  // Reads the number field without any conversion, so it is only meaningful for results of a real
  // or bool kind.
  double Real() const { return v.real; }
  std::string Text() const {
    // A result that is not a string gives a marker text instead of null, so a failed comparison
    // prints something readable.
    const char* t = RValue_StringText(&v);
    return t ? t : "(not a string)";
  }
};

// Recording built-in for method calls: the text of its arguments.
void RecordArgs(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string text;
  for (int32_t i = 0; i < argc; ++i) {
    TextBuffer t{nullptr, 0, 0};
    TextBuffer_AppendValue(&t, &args[i]);
    text += (i ? "," : "");
    // An argument that appended nothing may leave the buffer without data, and adding a null
    // pointer to a std::string is not allowed.
    text += t.data ? t.data : "";
    TextBuffer_Free(&t);
  }
  RValue_AssignString(result, text.c_str());
}

class CoreGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    BuiltinFunction_Free();
    CoreGroup_Register();
    // Registered last, so that it cannot shift the ids of the core group. The -1 stands for any
    // number of arguments, which method_call needs for its varying lists.
    BuiltinFunction_Register("test_record", &RecordArgs, -1);
    savedEpsilon_ = ComparisonEpsilon;
  }
  void TearDown() override {
    ComparisonEpsilon = savedEpsilon_;
    RandomSeedLocked = false;
    // Several tests install hooks that look up data structures or assets; emptying them keeps one
    // test's answers out of the next.
    CoreBuiltins_Hooks = {};
    // Unbound methods are kept in a cache, so it is emptied before the garbage collector shuts
    // down and the cached pointers lose their objects.
    Method_ResetCache();
    BuiltinFunction_Free();
    GC_Shutdown();
  }

  // Looks the name up, lays the arguments out as one contiguous array and invokes the entry with
  // no self and no other. The result starts as undefined, which is what a built-in that sets
  // nothing leaves behind.
  static Result Call(const char* name, std::initializer_list<Arg> args) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    EXPECT_GE(index, 0) << name;
    std::vector<RValue> values;
    // The vector does not own these values: the Args in the list stay alive until the call has
    // returned and free them afterwards.
    for (const Arg& a : args) values.push_back(a.v);  // a byte view, as the runtime passes
    Result r;
    BuiltinFunction_Invoke(index, &r.v, nullptr, nullptr, static_cast<int32_t>(values.size()), values.data());
    return r;
  }
  static double Real(const char* name, std::initializer_list<Arg> args) { return Call(name, args).Real(); }
  // Comparing bit patterns tells -0.0 from 0.0 and lets a NaN equal itself; the == operator does
  // neither.
  static uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  }

  double savedEpsilon_ = 0;
};

TEST(CoreGroupStart, TheGeneratorStartsAsSeedZero) {
  EXPECT_EQ(g_start.seed, 0u);
  Random_Seed(0);
  // Comparing the draws as well shows that the whole state matches a generator seeded with 0, not
  // just the reported seed.
  for (uint32_t d : g_start.draws) EXPECT_EQ(Random_Next(), d);
}

TEST_F(CoreGroupTest, RegistersTheListInOrderAndCount) {
  size_t count = 0;
  const BuiltinListEntry* list = CoreGroup_List(&count);
  // Asserted, because the loops below use these counts to index the list and the table.
  ASSERT_EQ(count, 178u);
  // The 28 runtime operations follow the core list, then the test's own entry.
  ASSERT_EQ(BuiltinFunction_Count(), 178 + 28 + 1);
  // Ids start at 0, so 178 core entries take 0 to 177 and the first runtime operation gets 178.
  // The test's own entry comes out at 206.
  EXPECT_STREQ(BuiltinFunction_Entry(178)->name, "@@NewQXLObject@@");
  for (size_t i = 0; i < count; ++i) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(static_cast<int32_t>(i));
    EXPECT_STREQ(entry->name, list[i].name);
    EXPECT_EQ(entry->argCount, list[i].argCount) << list[i].name;
  }
  // The group boundaries fix every later id.
  const struct {
    int32_t index;
    const char* name;
    int32_t args;
  } marks[] = {
      {0, "is_bool", 1},          {12, "method", 2},          {15, "method_call", -1},
      {19, "typeof", 1},          {21, "is_instanceof", 2},   {22, "array_length", 1},
      {30, "array_get_2D", 2},    {69, "@@array_set_owner@@", 1}, {70, "random", 1},
      {76, "randomize", 0},       {77, "randomise", 0},       {78, "abs", 1},
      {109, "max", -1},           {114, "lerp", 3},           {115, "real", 1},
      {117, "string", -1},        {124, "ord", 1},            {125, "string_length", 1},
      {149, "string_trim_start", 1}, {160, "string_foreach", -1}, {161, "point_distance", 4},
      {174, "angle_difference", 1}, {175, "weak_ref_create", 1}, {177, "weak_ref_any_alive", -1},
  };
  for (const auto& m : marks) {
    EXPECT_STREQ(BuiltinFunction_Entry(m.index)->name, m.name) << m.index;
    EXPECT_EQ(BuiltinFunction_Entry(m.index)->argCount, m.args) << m.name;
  }
  // Pairs sharing one function.
  const char* pairs[][2] = {{"randomize", "randomise"},
                            {"dot_product_normalised", "dot_product_normalized"},
                            {"dot_product_3d_normalised", "dot_product_3d_normalized"}};
  for (const auto& p : pairs) {
    // The function pointers are compared, so both spellings must be separate entries that lead to
    // one body.
    EXPECT_EQ(BuiltinFunction_Entry(BuiltinFunction_IndexOf(p[0]))->function,
              BuiltinFunction_Entry(BuiltinFunction_IndexOf(p[1]))->function);
  }
  // Every name of the group has its body: none is left as a placeholder.
  for (size_t i = 0; i < count; ++i) {
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(list[i].name))) << list[i].name;
  }
}

TEST_F(CoreGroupTest, DirectFormsMatchTheTableCalls) {
  struct Case {
    const char* what;
    double (*table)();
    double (*direct)();
  };
  const Case cases[] = {
      {"abs", [] { return Real("abs", {-3.25}); }, [] { return abs_direct(-3.25); }},
      {"cos", [] { return Real("cos", {0.7}); }, [] { return cos_direct(0.7); }},
      {"degtorad", [] { return Real("degtorad", {33.0}); }, [] { return degtorad_direct(33.0); }},
      {"clamp", [] { return Real("clamp", {5, 10, 0}); }, [] { return clamp_direct(5, 10, 0); }},
      {"sign", [] { return Real("sign", {-0.0001}); }, [] { return sign_direct(-0.0001); }},
      {"random", [] { return Real("random", {10}); }, [] { return random_direct(10); }},
      {"random_range", [] { return Real("random_range", {7, -3}); }, [] { return random_range_direct(7, -3); }},
      {"irandom", [] { return Real("irandom", {-9}); }, [] { return irandom_direct(-9); }},
      {"irandom_range", [] { return Real("irandom_range", {5, 2}); }, [] { return irandom_range_direct(5, 2); }},
      {"lengthdir_x", [] { return Real("lengthdir_x", {10, 33}); },
       [] { return static_cast<double>(lengthdir_x_direct(10, 33)); }},
      {"lengthdir_y", [] { return Real("lengthdir_y", {10, 180}); },
       [] { return static_cast<double>(lengthdir_y_direct(10, 180)); }},
      {"point_direction", [] { return Real("point_direction", {1, 2, 4, -7}); },
       [] { return static_cast<double>(point_direction_direct(1, 2, 4, -7)); }},
  };
  for (const Case& c : cases) {
    // The generator is set to the same seed before each form, so a random pair agrees only if both
    // forms take the same draws in the same way. For the other cases the seed changes nothing.
    for (uint32_t seed : {1u, 99u, 123456u}) {
      Random_Seed(seed);
      const double fromTable = c.table();
      Random_Seed(seed);
      const double direct = c.direct();
      // Equality is checked down to the last bit, so a direct form must not round differently from
      // the table call.
      EXPECT_EQ(Bits(fromTable), Bits(direct)) << c.what << " seed " << seed;
    }
  }
  // The value-picking forms.
  Arg a(1.0), b("5"), d(4.0);
  RValue* values[] = {&a.v, &b.v, &d.v};
  Result r;
  max_direct(&r.v, 3, values);
  // The text "5" wins over 1 and 4 by its numeric value, but it is returned as the original string
  // and not as a number.
  EXPECT_EQ(r.Text(), "5");
  EXPECT_EQ(Call("max", {1.0, "5", 4.0}).Text(), "5");
  min_direct(&r.v, 3, values);
  EXPECT_EQ(r.v.kind, VALUE_REAL);
  EXPECT_EQ(r.Real(), 1.0);
  for (uint32_t seed : {3u, 4u, 5u}) {
    Random_Seed(seed);
    Result viaTable = Call("choose", {1.0, "5", 4.0});
    Random_Seed(seed);
    choose_direct(&r.v, 3, values);
    // The pick may be a number or a string, so both results are turned into text before they are
    // compared.
    TextBuffer x{nullptr, 0, 0}, y{nullptr, 0, 0};
    TextBuffer_AppendValue(&x, &viaTable.v);
    TextBuffer_AppendValue(&y, &r.v);
    EXPECT_STREQ(x.data, y.data);
    TextBuffer_Free(&x);
    TextBuffer_Free(&y);
  }
  // With nothing to choose from, no value is read, so a null array is allowed and the result is
  // the number 0.
  choose_direct(&r.v, 0, nullptr);
  EXPECT_EQ(r.v.kind, VALUE_REAL);
  EXPECT_EQ(r.Real(), 0.0);
}

TEST_F(CoreGroupTest, NumericEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The got values are computed while the table is being built. Halves round to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4. With swapped bounds, clamp(5, 10, 0) raises 5 to 10
  // and then lowers it to 0, so the upper bound wins. A median of an even count is the upper of
  // the two middle values, so 1, 2, 3, 4 gives 3.
  struct Case {
    const char* call;
    double got;
    double expected;
  };
  // Directions grow anticlockwise on a y axis that points down: a target at (0, 5) lies at 270 and
  // one at (0, -5) at 90. angle_difference(10, 350) is -340, which wraps to 20, and a difference
  // of 180 comes out as -180. The distance 1.4142135381698608 is the square root of 2 rounded to
  // single precision.
  const Case cases[] = {
      {"round(2.5)", Real("round", {2.5}), 2},
      {"round(3.5)", Real("round", {3.5}), 4},
      {"round(-2.5)", Real("round", {-2.5}), -2},
      {"round(0.5)", Real("round", {0.5}), 0},
      {"round(inf)", Real("round", {inf}), inf},
      {"round(1e300)", Real("round", {1e300}), 1e300},
      {"floor(-1.5)", Real("floor", {-1.5}), -2},
      {"ceil(-1.5)", Real("ceil", {-1.5}), -1},
      {"frac(-1.25)", Real("frac", {-1.25}), -0.25},
      {"sign(NaN)", Real("sign", {nan}), -1},
      {"sign(0)", Real("sign", {0.0}), 0},
      {"clamp(5,10,0)", Real("clamp", {5, 10, 0}), 0},
      {"clamp(5,0,10)", Real("clamp", {5, 0, 10}), 5},
      {"sqrt(-0.000001)", Real("sqrt", {-0.000001}), 0},
      {"sqrt(16)", Real("sqrt", {16}), 4},
      {"sqr(-3)", Real("sqr", {-3}), 9},
      {"log2(8)", Real("log2", {8}), std::log(8.0) / std::log(2.0)},
      {"logn(3,81)", Real("logn", {3, 81}), std::log(81.0) / std::log(3.0)},
      {"power(2,10)", Real("power", {2, 10}), 1024},
      {"darccos(1.000001)", Real("darccos", {1.000001}), 0},
      {"darcsin(1)", Real("darcsin", {1}), 90},
      {"arccos(1.000001)", Real("arccos", {1.000001}), 0},
      {"arctan2(1,0)", Real("arctan2", {1, 0}), M_PI / 2},
      {"darctan2(1,1)", Real("darctan2", {1, 1}), std::atan2(1.0, 1.0) * 180.0 / M_PI},
      {"dsin(90)", Real("dsin", {90}), 1},
      {"point_distance(0,0,1,1)", Real("point_distance", {0, 0, 1, 1}), 1.4142135381698608},
      {"point_distance_3d(0,0,0,1,2,2)", Real("point_distance_3d", {0, 0, 0, 1, 2, 2}), 3},
      {"point_direction(0,0,0,5)", Real("point_direction", {0, 0, 0, 5}), 270},
      {"point_direction(0,0,0,-5)", Real("point_direction", {0, 0, 0, -5}), 90},
      {"point_direction(0,0,1,-1)", Real("point_direction", {0, 0, 1, -1}), 45},
      {"point_direction(0,0,-1,0)", Real("point_direction", {0, 0, -1, 0}), 180},
      {"lengthdir_y(10,180)", Real("lengthdir_y", {10, 180}), 0},
      {"lengthdir_x(1,60)", Real("lengthdir_x", {1, 60}), 0.4999999701976776},
      {"angle_difference(10,350)", Real("angle_difference", {10, 350}), 20},
      {"angle_difference(180,0)", Real("angle_difference", {180, 0}), -180},
      {"dot_product(1,2,3,4)", Real("dot_product", {1, 2, 3, 4}), 11},
      {"dot_product_3d(1,2,3,4,5,6)", Real("dot_product_3d", {1, 2, 3, 4, 5, 6}), 32},
      {"dot_product_normalised(1,0,0,1)", Real("dot_product_normalised", {1, 0, 0, 1}), 0},
      {"median(1,2,3,4)", Real("median", {1, 2, 3, 4}), 3},
      {"median(5,1,3)", Real("median", {5, 1, 3}), 3},
      {"median()", Real("median", {}), 0},
      {"mean()", Real("mean", {}), 0},
      {"mean(1,2,4)", Real("mean", {1, 2, 4}), 7.0 / 3.0},
      {"lerp(2,4,0.25)", Real("lerp", {2, 4, 0.25}), 2.5},
      {"irandom(0)", Real("irandom", {0}), 0},
      {"ord(\"\")", Real("ord", {""}), 0},
      {"ord(\"\xE2\x82\xAC\")", Real("ord", {"\xE2\x82\xAC"}), 0x20AC},
      {"real(\"0x10\")", Real("real", {"0x10"}), 16},
  };
  // Bits are compared because a plain == would accept -0.0 where the table expects 0.0.
  for (const Case& c : cases) EXPECT_EQ(Bits(c.got), Bits(c.expected)) << c.call << " gave " << c.got;

  // Tested apart from the table, since only being a NaN matters here and not its exact bits.
  EXPECT_TRUE(std::isnan(Real("clamp", {nan, 0, 1})));
  const double negZero = Real("round", {-0.5});
  EXPECT_EQ(Bits(negZero), 0u);  // a positive zero
  EXPECT_EQ(Bits(Real("abs", {-0.0})), 0u);
  // Only the sign bit is cleared: a negative quiet NaN becomes the positive one with the same
  // remaining bits.
  EXPECT_EQ(Bits(Real("abs", {-nan})), 0x7FF8000000000000ull);
  EXPECT_TRUE(std::signbit(Real("lengthdir_x", {10, 90})));  // the snapped residue keeps its sign
  // This comparison treats -0.0 and 0.0 as equal, so it does not contradict the sign check above
  // it.
  EXPECT_EQ(Real("lengthdir_x", {10, 90}), 0.0);
}

TEST_F(CoreGroupTest, NumericErrors) {
  EXPECT_EQ(MessageOf([] { Call("sqrt", {-1}); }), "Cannot apply sqrt to negative number.");
  EXPECT_EQ(MessageOf([] { Call("sqrt", {std::nan("")}); }), "Cannot apply sqrt to NaN");
  // The degree versions report under the radian names, so darccos shows arccos() in its message
  // and darcsin shows arcsin().
  EXPECT_EQ(MessageOf([] { Call("darccos", {1.1}); }), "Error in function arccos().");
  EXPECT_EQ(MessageOf([] { Call("arccos", {std::nan("")}); }), "Error in function arccos().");
  EXPECT_EQ(MessageOf([] { Call("darcsin", {-1.1}); }), "Error in function arcsin().");
  // arcsin reads a single-precision float: a double just outside the band
  // but rounding to 1.0f is accepted.
  ComparisonEpsilon = 1e-9;
  EXPECT_EQ(Real("arcsin", {1.00000001}), M_PI / 2);
  // arccos keeps the double: 1.00000001 is 1e-8 above 1, ten times the epsilon of 1e-9, so it is
  // refused.
  EXPECT_EQ(MessageOf([] { Call("arccos", {1.00000001}); }), "Error in function arccos().");
}

TEST_F(CoreGroupTest, EpsilonIsSetOnlyInsideItsRange) {
  const struct {
    double set;
    double after;
  } cases[] = {{0.001, 0.001}, {0.0, 1e-11}, {1.0, 1e-11}, {-0.1, 1e-11}, {std::nan(""), 1e-11}, {0.5, 0.5}};
  ComparisonEpsilon = 0.00001;
  // The cases run in order, each starting from the value before it. Setting 0.0 turns 0.001 into
  // 1e-11, while 1.0, -0.1 and NaN leave that 1e-11 in force.
  for (const auto& c : cases) {
    Result r = Call("math_set_epsilon", {c.set});
    EXPECT_EQ(r.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(Real("math_get_epsilon", {}), c.after) << c.set;
  }
  // The epsilon widens sqrt's band.
  EXPECT_EQ(Real("sqrt", {-0.4}), 0.0);
}

TEST_F(CoreGroupTest, RandomBuiltins) {
  EXPECT_EQ(Real("random_set_seed", {-1}), 0);
  // The seed is kept as an unsigned 32-bit number, so -1 reads back as 2 to the power of 32 minus
  // 1.
  EXPECT_EQ(Real("random_get_seed", {}), 4294967295.0);
  Call("random_set_seed", {42});
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) first.push_back(Real("random", {100}));
  Call("random_set_seed", {42});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Real("random", {100}), first[static_cast<size_t>(i)]);
  for (int i = 0; i < 300; ++i) {
    // For a negative limit the range runs from the limit to 0, both ends included, so -3 can give
    // -3, -2, -1 or 0.
    const double n = Real("irandom", {-3});
    EXPECT_TRUE(n >= -3 && n <= 0 && n == std::floor(n)) << n;
    const double m = Real("irandom_range", {5, 2});
    EXPECT_TRUE(m >= 2 && m <= 5 && m == std::floor(m)) << m;
    // Swapped bounds are put in order, and the upper one stays excluded: 3 and 1 give numbers from
    // 1 up to but not including 3.
    const double r = Real("random_range", {3, 1});
    EXPECT_TRUE(r >= 1 && r < 3) << r;
    // A signed 64-bit integer ends near 9.22e18, so both bounds lie outside what a plain
    // conversion could hold.
    const double big = Real("irandom_range", {-9.3e18, 9.3e18});  // saturated, no overflow
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_GE(Real("irandom", {1e30}), 0);
  }
  EXPECT_EQ(Real("choose", {}), 0);
  EXPECT_EQ(Call("choose", {"a"}).Text(), "a");
  // The call returns the seed it has just chosen, so a game can store it and replay the same
  // sequence later.
  const double seed = Real("randomise", {});
  EXPECT_EQ(Real("random_get_seed", {}), seed);

  RandomSeedLocked = true;
  EXPECT_EQ(MessageOf([] { Call("random_set_seed", {7}); }), "The random number seed is set to be read-only");
  EXPECT_EQ(MessageOf([] { Call("randomize", {}); }), "The random number seed is set to be read-only");
  ErrorsSuppressed = true;  // suppressed: the seed is still set
  Call("random_set_seed", {7});
  // Both flags are put back by hand, because TearDown resets only the seed lock. Left set, they
  // would change how later tests see errors.
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  EXPECT_EQ(Real("random_get_seed", {}), 7);
}

TEST_F(CoreGroupTest, KindTestsAndConversions) {
  RValue i32;
  i32.flags = 0;
  RValue_InitInt32(&i32, 3);
  RValue ref;
  ref.flags = 0;
  RValue_InitRef(&ref, 0x2000001, 1);
  RValue undef;
  undef.flags = 0;
  RValue_InitUndefined(&undef);
  // Test built-ins answer with a bool value whose number field is 0 or 1, so the field can be read
  // directly.
  auto is = [](const char* name, const RValue& v) { return Call(name, {Arg(v)}).v.real != 0.0; };
  // is_real accepts only the double kind, while is_numeric also takes integers and references.
  EXPECT_FALSE(is("is_real", i32));
  EXPECT_TRUE(is("is_numeric", i32));
  EXPECT_TRUE(is("is_int32", i32));
  EXPECT_TRUE(is("is_numeric", ref));
  EXPECT_TRUE(is("is_handle", ref));
  EXPECT_TRUE(is("is_undefined", undef));
  EXPECT_EQ(Call("is_bool", {1.0}).v.kind, VALUE_BOOL);

  // Methods count as structs; instances do not.
  Result m = Call("method", {Arg(undef), static_cast<double>(BuiltinFunction_IndexOf("test_record"))});
  ASSERT_EQ(m.v.kind, VALUE_OBJECT);
  EXPECT_TRUE(is("is_struct", m.v));
  EXPECT_TRUE(is("is_method", m.v));
  EXPECT_TRUE(is("is_callable", m.v));
  EXPECT_FALSE(is("is_method", i32));

  const struct {
    Arg v;
    bool nan;
  } nans[] = {{Arg("12"), false}, {Arg("abc"), true}, {Arg(std::nan("")), true}, {Arg(1.0), false},
              {Arg(undef), true}, {Arg(i32), false}};
  // Text is parsed first: "12" is a number, so the answer is false, while "abc" and undefined have
  // no number and count as NaN.
  for (const auto& c : nans) EXPECT_EQ(Call("is_nan", {c.v}).v.real != 0.0, c.nan);
  RValue ptr;
  ptr.flags = 0;
  RValue_InitPointer(&ptr, nullptr);
  EXPECT_FALSE(is("is_nan", ptr));  // the failed read is suppressed and not left pending
  EXPECT_FALSE(ScriptErrorPending);
  EXPECT_TRUE(is("is_infinity", Arg(HUGE_VAL).v));
  EXPECT_FALSE(is("is_infinity", Arg("x").v));

  Result b = Call("bool", {"true"});
  EXPECT_EQ(b.v.kind, VALUE_BOOL);
  EXPECT_EQ(b.v.real, 1.0);
  EXPECT_EQ(MessageOf([] { Call("bool", {"maybe"}); }), "unable to convert string \"maybe\" to bool");
  Result n = Call("int64", {"0x10"});
  EXPECT_EQ(n.v.kind, VALUE_INT64);
  // The text form understands the hexadecimal prefix, so "0x10" becomes 16.
  EXPECT_EQ(n.v.i64, 16);
  EXPECT_EQ(Call("ptr", {16.0}).v.kind, VALUE_PTR);

  const std::string euro = Call("chr", {static_cast<double>(0x20AC)}).Text();
  // Characters come out as UTF-8: 0x20AC takes three bytes, 65 takes one and 0x1F600 takes four.
  // Character 0 gives an empty text, as it would only be the terminator.
  EXPECT_EQ(euro, "\xE2\x82\xAC");
  EXPECT_EQ(Call("chr", {65.0}).Text(), "A");
  EXPECT_EQ(Call("chr", {0.0}).Text(), "");
  EXPECT_EQ(Call("chr", {static_cast<double>(0x1F600)}).Text(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Call("chr", {-1.0}).Text().size(), 4u);  // compared unsigned: the four-byte form
}

TEST_F(CoreGroupTest, HandleParse) {
  // A map is dsType 1 for this hook, while the reference itself carries type 0x2000002. Only map 0
  // exists here, so parsing "ref ds_map 1" fails.
  CoreBuiltins_Hooks.dsExists = [](int32_t index, int32_t dsType) { return dsType == 1 && index == 0; };
  Result map = Call("handle_parse", {"ref ds_map 0"});
  ASSERT_EQ(map.v.kind, VALUE_REF);
  EXPECT_EQ(RValue_RefType(&map.v), 0x2000002u);
  EXPECT_EQ(RValue_RefIndex(&map.v), 0);
  EXPECT_EQ(Call("handle_parse", {"ref ds_map 1"}).v.kind, VALUE_UNDEFINED);   // no such map
  EXPECT_EQ(Call("handle_parse", {"ds_map 0"}).v.kind, VALUE_UNDEFINED);       // no "ref "
  EXPECT_EQ(Call("handle_parse", {"ref nothing 0"}).v.kind, VALUE_UNDEFINED);  // no such type
  EXPECT_EQ(Call("handle_parse", {"ref layer 12"}).v.kind, VALUE_REF);         // layers always exist
  // A type without an index is refused as well; the answer is undefined, not an error.
  EXPECT_EQ(Call("handle_parse", {"ref ds_map"}).v.kind, VALUE_UNDEFINED);
}

TEST_F(CoreGroupTest, RefValidityByFamily) {
  EXPECT_FALSE(Ref_IsValid(0x2000002, 0));  // no data structures exist
  EXPECT_TRUE(Ref_IsValid(0x8000006, 123));  // layer
  EXPECT_TRUE(Ref_IsValid(0x4000008, -5));   // particle emitter
  EXPECT_TRUE(Ref_IsValid(0x10000000, 1));   // unknown family
  CoreBuiltins_Hooks.handleLimit = [](uint32_t type) { return type == 0x8000001 ? 3 : 0; };
  // The hook gives a count, so valid indexes are those below it: with 3, index 2 is accepted and 3
  // is not.
  EXPECT_TRUE(Ref_IsValid(0x8000001, 2));
  EXPECT_FALSE(Ref_IsValid(0x8000001, 3));
  CoreBuiltins_Hooks.assetName = [](int32_t kind, int32_t index) -> const char* {
    return kind == 1 && index == 4 ? "spr_car" : nullptr;
  };
  // Assets have no such count; an index is valid when the hook can name it, so index 4 passes and
  // 5, which has no name, fails.
  EXPECT_TRUE(Ref_IsValid(0x1000001, 4));
  EXPECT_FALSE(Ref_IsValid(0x1000001, 5));
}

TEST_F(CoreGroupTest, InstanceOf) {
  EXPECT_EQ(Call("instanceof", {5.0}).v.kind, VALUE_UNDEFINED);
  EXPECT_EQ(MessageOf([] {
              const int32_t index = BuiltinFunction_IndexOf("instanceof");
              Result r;
              BuiltinFunction_Invoke(index, &r.v, nullptr, nullptr, 0, nullptr);
            }),
            "too many arguments to instanceof");
  ZqrObjectBase* proto = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  proto->m_className = "qxl_Script_Car";
  GlobalContainer_Add(proto);
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(s);
  RValue v;
  v.flags = 0;
  RValue_InitObject(&v, s);
  // The name comes from the prototype, so a struct without one has no type to report.
  EXPECT_EQ(Call("instanceof", {Arg(v)}).Text(), "<unknown>");
  s->SetPrototype(proto);
  // The prefix qxl_Script_ is stripped, which leaves the name the script was written with.
  EXPECT_EQ(Call("instanceof", {Arg(v)}).Text(), "Car");
  proto->m_className = "___struct___";
  EXPECT_EQ(Call("instanceof", {Arg(v)}).Text(), "struct");
  RValue global;
  global.flags = 0;
  RValue_InitObject(&global, GlobalStruct);
  // A prototype or a class name on the global struct would change the answer, so "global" is
  // checked only when it has neither.
  if (!GlobalStruct->m_prototype && !GlobalStruct->m_className) {
    EXPECT_EQ(Call("instanceof", {Arg(global)}).Text(), "global");
  }
  Result m = Call("method", {Arg(v), static_cast<double>(BuiltinFunction_IndexOf("test_record"))});
  EXPECT_EQ(Call("instanceof", {Arg(m.v)}).Text(), "function");
  // Although instanceof answers "function" for a method, that text is not accepted as the type
  // here; the second argument must be a number or a method. This message counts arguments from 1.
  EXPECT_EQ(MessageOf([&] { Call("is_instanceof", {Arg(m.v), "function"}); }),
            "is_instanceof argument 2 incorrect type (string) expecting a Number (ZqrGI32)");
}

TEST_F(CoreGroupTest, MethodsOfBuiltins) {
  RValue undef;
  undef.flags = 0;
  RValue_InitUndefined(&undef);
  const double id = BuiltinFunction_IndexOf("test_record");
  Result a = Call("method", {Arg(undef), id});
  Result b = Call("method", {Arg(undef), id});
  ASSERT_EQ(a.v.kind, VALUE_OBJECT);
  EXPECT_EQ(a.v.obj, b.v.obj);  // unbound methods are cached
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(s);
  RValue sv;
  sv.flags = 0;
  RValue_InitObject(&sv, s);
  Result c = Call("method", {Arg(sv), id});
  Result d = Call("method", {Arg(sv), id});
  // Bound methods are made anew on each call, so two with the same context and function are still
  // different objects. Code must not compare them by address.
  EXPECT_NE(c.v.obj, d.v.obj);
  Result self = Call("method_get_self", {Arg(c.v)});
  ASSERT_EQ(self.v.kind, VALUE_OBJECT);
  EXPECT_EQ(self.v.obj, s);
  // Both an unbound method and a value that is no method answer undefined, so the result alone
  // does not tell them apart.
  EXPECT_EQ(Call("method_get_self", {Arg(a.v)}).v.kind, VALUE_UNDEFINED);
  EXPECT_EQ(Call("method_get_self", {5.0}).v.kind, VALUE_UNDEFINED);

  Result index = Call("method_get_index", {Arg(a.v)});
  ASSERT_EQ(index.v.kind, VALUE_REF);
  EXPECT_EQ(RValue_RefType(&index.v), REFTYPE_SCRIPT);
  // The id of a built-in is handed back unchanged inside a script reference, so it can be passed
  // to method again.
  EXPECT_EQ(RValue_RefIndex(&index.v), static_cast<int32_t>(id));
  EXPECT_EQ(Method_GetFunctionIndex(&a.v), static_cast<int32_t>(id));
  Result bad = Call("method", {Arg(undef), -1.0});
  EXPECT_EQ(bad.v.kind, VALUE_UNDEFINED);
  EXPECT_EQ(Call("method", {Arg(undef), 99999.0}).v.kind, VALUE_UNDEFINED);  // names nothing
  EXPECT_EQ(MessageOf([] { Call("method_get_index", {Arg(RValue{{0}, 0, VALUE_PTR})}); }),
            "unhandled type for JS_IsCallable 3");

  // The method prototype answers toString with the function's name.
  ZqrObjectBase* proto = MethodPrototype_Get();
  // A second request must return the same object, so all users share one prototype.
  EXPECT_EQ(proto, MethodPrototype_Get());
  EXPECT_TRUE(proto->HasNamedVariable("toString"));
  RValue text;
  text.flags = 0;
  RValue_InitUndefined(&text);
  Function_ToString(&text, a.v.obj);
  EXPECT_STREQ(RValue_StringText(&text), "function test_record");
  // A bare RValue has no destructor, so the text has to be released by hand; Result does this by
  // itself.
  RValue_Free(&text);
}

TEST_F(CoreGroupTest, MethodCallSelectsItsArguments) {
  RValue undef;
  undef.flags = 0;
  RValue_InitUndefined(&undef);
  Result m = Call("method", {Arg(undef), static_cast<double>(BuiltinFunction_IndexOf("test_record"))});
  RValue array;
  array.flags = 0;
  array.arr = Array_Create();
  array.kind = VALUE_ARRAY;
  const char* items[] = {"a", "b", "c"};
  for (int32_t i = 0; i < 3; ++i) {
    Arg x(items[i]);
    RValue_ArraySetElement(&array, &x.v, nullptr, i);
  }
  // This Arg is a counted copy used by the calls below, and the original array is freed separately
  // at the end of the test.
  const Arg arr(array);
  struct Case {
    std::vector<double> extra;  // offset, count
    const char* expected;
  };
  // A negative offset counts from the end and a negative count walks backwards: {-1, -2} starts at
  // 3 - 1 = 2 and takes c, then b. Offsets too far below are moved to 0, so {-9} gives everything.
  // An offset past the end gives nothing going forwards, but starts at the last item going
  // backwards, so {9, -2} gives "c,b". Counts that are too large stop at the array's edge.
  const Case cases[] = {
      {{}, "a,b,c"},      {{1}, "b,c"},        {{-1, -2}, "c,b"},  {{0, 2}, "a,b"},
      {{2, -5}, "c,b,a"}, {{5}, ""},           {{-9}, "a,b,c"},    {{9, -2}, "c,b"},
      {{1, 100}, "b,c"},  {{0, 0}, ""},
  };
  for (const Case& c : cases) {
    Result r;
    // Only the bytes of the method and the array are copied in. Their owners outlive the call, and
    // the added numbers hold nothing that needs freeing.
    std::vector<RValue> values = {m.v, arr.v};
    for (double e : c.extra) {
      RValue x;
      x.flags = 0;
      values.push_back(*RValue_InitReal(&x, e));
    }
    BuiltinFunction_Invoke(BuiltinFunction_IndexOf("method_call"), &r.v, nullptr, nullptr,
                           static_cast<int32_t>(values.size()), values.data());
    EXPECT_EQ(r.Text(), c.expected);
  }
  // The array may be left out, in which case the method runs with no arguments and the recorded
  // text is empty.
  EXPECT_EQ(Call("method_call", {Arg(m.v)}).Text(), "");
  EXPECT_EQ(MessageOf([] {
              Result r;
              BuiltinFunction_Invoke(BuiltinFunction_IndexOf("method_call"), &r.v, nullptr, nullptr, 0, nullptr);
            }),
            "method_call : wrong number of arguments");
  EXPECT_EQ(MessageOf([&] { Call("method_call", {Arg(m.v), 5.0}); }), "method_call : argument 1 must be an array");
  RValue_Free(&array);
}

// One compiled script, "qxl_Script_Car", as the script table.
RValue* CarScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  RValue_AssignString(result, "vroom");
  return result;
}
ZqrObjectBase* g_carStatics = nullptr;

class ScriptMethodTest : public CoreGroupTest {
 protected:
  void SetUp() override {
    CoreGroupTest::SetUp();
    saved_ = Script_Hooks;
    // The slot starts empty so that the test can see it being filled when the first method of the
    // script is made.
    g_carStatics = nullptr;
    Script_Hooks = {};
    Script_Hooks.count = [] { return 1; };
    Script_Hooks.exists = [](int32_t i) { return i == 0; };
    // The lookup goes from function pointer to script index, and any other function gets -1 for
    // not found.
    Script_Hooks.indexByFunction = [](ScriptFunction fn) { return fn == &CarScript ? 0 : -1; };
    Script_Hooks.codeWord = [](int32_t) { return 0x80000007u; };  // a constructor, code entry 7
    Script_Hooks.name = [](int32_t) -> const char* { return "qxl_Script_Car"; };
    Script_Hooks.function = [](int32_t) -> ScriptFunction { return &CarScript; };
    // The hook returns the address of the slot rather than its content, so the runtime can store a
    // new static struct there.
    Script_Hooks.staticStructSlot = [](int32_t) { return &g_carStatics; };
  }
  void TearDown() override {
    Script_Hooks = saved_;
    // The script hooks are restored first, then the base class clears the method cache and shuts
    // the collector down.
    CoreGroupTest::TearDown();
  }
  ScriptHooks saved_{};
};

TEST_F(ScriptMethodTest, MethodsOfScriptsAndInstanceTests) {
  RValue undef;
  undef.flags = 0;
  RValue_InitUndefined(&undef);
  Result a = Call("method", {Arg(undef), 100000.0});
  ASSERT_EQ(a.v.kind, VALUE_OBJECT);
  // Script ids start at 100000, so this names script 0. Asking twice returns the cached object, as
  // it does for built-ins.
  EXPECT_EQ(a.v.obj, Call("method", {Arg(undef), 100000.0}).v.obj);
  auto* method = static_cast<CScriptRef*>(a.v.obj);
  EXPECT_EQ(method->m_function, &CarScript);
  EXPECT_STREQ(method->m_name, "qxl_Script_Car");
  // The flag comes from the top bit of 0x80000007; the remaining bits hold the code entry.
  EXPECT_TRUE(method->m_flags & OBJECT_FLAG_CONSTRUCTOR);
  ASSERT_NE(g_carStatics, nullptr);
  // Making the method created the static struct, and the method points to the same object as the
  // script's slot.
  EXPECT_EQ(method->m_staticStruct, g_carStatics);
  EXPECT_EQ(Method_GetFunctionIndex(&a.v), 100000);
  EXPECT_EQ(Call("method_call", {Arg(a.v)}).Text(), "vroom");

  // A method object given as the function is rebound to the new context.
  ZqrObjectBase* s = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(s);
  RValue sv;
  sv.flags = 0;
  RValue_InitObject(&sv, s);
  Result bound = Call("method", {Arg(sv), Arg(a.v)});
  ASSERT_EQ(bound.v.kind, VALUE_OBJECT);
  // The cached unbound method is left alone: binding gives a new object with s as its context.
  EXPECT_NE(bound.v.obj, a.v.obj);
  EXPECT_EQ(Call("method_get_self", {Arg(bound.v)}).v.obj, s);

  // is_instanceof walks the prototype chain for the script's name.
  EXPECT_EQ(Call("is_instanceof", {Arg(sv), 100000.0}).v.real, 0.0);
  ZqrObjectBase* proto = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  proto->m_className = "qxl_Script_Car";
  GlobalContainer_Add(proto);
  ZqrObjectBase* top = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(top);
  top->SetPrototype(proto);
  // The chain is now s, top, proto. Since top was given no class name, a match needs the search to
  // go on past the first prototype.
  s->SetPrototype(top);
  EXPECT_EQ(Call("is_instanceof", {Arg(sv), 100000.0}).v.real, 1.0);
  // The type may also be given as a method object, which leads to the same script name as the
  // number does.
  EXPECT_EQ(Call("is_instanceof", {Arg(sv), Arg(a.v)}).v.real, 1.0);
  // A number that leads to no script in the chain gives 0 and raises no error.
  EXPECT_EQ(Call("is_instanceof", {Arg(sv), -1.0}).v.real, 0.0);
  EXPECT_EQ(Call("is_instanceof", {Arg(sv), static_cast<double>(0x1000000 | 3)}).v.real, 0.0);
  EXPECT_EQ(Call("is_instanceof", {Arg(a.v), 100000.0}).v.real, 0.0);  // a method is a "function"
}

TEST(CoreKernels, SortCompareRealsAndNaN) {
  const double nan = std::nan("");
  const double one = 1, two = 2;
  EXPECT_EQ(Sort_CompareReals(&one, &two), -1);
  EXPECT_EQ(Sort_CompareReals(&two, &one), 1);
  EXPECT_EQ(Sort_CompareReals(&one, &one), 0);
  EXPECT_EQ(Sort_CompareReals(&nan, &one), 1);
  // A NaN gives 1 on either side, so swapping the arguments does not flip the sign as it does for
  // 1 and 2. Where NaNs end up therefore depends on the order in which a sort compares them.
  EXPECT_EQ(Sort_CompareReals(&one, &nan), 1);
}

}  // namespace

}  // namespace core_builtins_test
