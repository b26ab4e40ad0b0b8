// Operators and comparison: kind promotion, string behaviour, errors, and
// the three-way comparison of every pair of kinds with its tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "engine/value/ValueOps.h"
#include "tests/support/error_text.h"

namespace ops_test {

namespace {

// Runs f and hands back the text of the error it raised. A call that raises nothing yields "<no
// error>", which CompareErrors uses as the expected text for its rows without a message, so both
// outcomes go through one string comparison.
std::string Raised(const std::function<void()>& f) { return MessageOf(f, "<no error>"); }

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A test value that owns its string, if any. Strings are described by text,
// so that tables can hold them.
struct V {
  RValue v;
  // The member starts with indeterminate contents, so flags is cleared by hand before the value
  // becomes undefined. The factories below all start from this constructor and overwrite an
  // undefined value, which owns nothing that would have to be released first.
  V() { v.flags = 0; RValue_InitUndefined(&v); }
  // Construction writes into raw storage while the assignment below replaces a live value, hence
  // two different calls. Copying goes through the value API and not member by member, because the
  // destructor frees each V separately.
  V(const V& o) { RValue_CopyConstruct(&v, &o.v); }
  V& operator=(const V& o) { RValue_Assign(&v, &o.v); return *this; }
  // Releases whatever the value owns when the V goes out of scope. A test that changes v.kind by
  // hand must therefore leave a kind that matches the payload.
  ~V() { RValue_Free(&v); }
  static V Real(double d) { V x; RValue_InitReal(&x.v, d); return x; }
  static V I32(int32_t i) { V x; RValue_InitInt32(&x.v, i); return x; }
  static V I64(int64_t n) { V x; RValue_InitInt64(&x.v, n); return x; }
  static V Bool(bool b) { V x; RValue_InitBool(&x.v, b); return x; }
  // In a comparison of two refs, t is looked at before i: (0x1000001, 9) sorts before (0x1000002,
  // 1) although 9 is greater than 1. Against a number only i counts, so Ref(0x1000001, 3) equals
  // real 3.
  static V Ref(uint32_t t, int32_t i) { V x; RValue_InitRef(&x.v, t, i); return x; }
  static V Str(const char* s) { V x; RValue_InitString(&x.v, s); return x; }
  // A string value with a null pointer, which is not the same as Str(""). It compares equal to "",
  // but adding "cd" to it gives "cd", and comparing it with "x" gives 1 in either order.
  static V NoText() { V x; x.v.kind = VALUE_STRING; x.v.str = nullptr; return x; }
  static V Undef() { return V(); }
  static V Unset() { V x; RValue_InitUnset(&x.v); return x; }
  static V Ptr(void* p) { V x; RValue_InitPointer(&x.v, p); return x; }
  // The address is stored as a plain number. The rows pass 0x1000 and 0x2000, where no object
  // lives, so they hold only as long as comparing and freeing such a value do not follow the
  // address.
  static V Obj(uintptr_t address) { V x; x.v.kind = VALUE_OBJECT; x.v.bits = address; return x; }
  // Wraps an array owned by the caller without going through an initialiser. The tests pass static
  // arrays, which outlive each V, and the fixture switches copy-on-write off for them.
  static V Arr(CountedArray* a) { V x; x.v.kind = VALUE_ARRAY; x.v.arr = a; return x; }
};

class OpsTest : public ::testing::Test {
 protected:
  // These are globals shared with the code under test, and some tests change them. Setting them
  // here makes each test independent of what ran before, including a test that left early.
  void SetUp() override {
    ErrorsSuppressed = false;
    ComparisonEpsilon = 1e-05;
    ArrayCopyOnWriteEnabled = false;  // plain array values, no counts to balance
  }
  // Runs after the locals of the test body are gone, so array values are freed while copy-on-write
  // is still off. Turning it on inside a test would change how those values are released.
  void TearDown() override {
    ArrayCopyOnWriteEnabled = true;
    ComparisonEpsilon = 1e-05;
  }
};

// The kind is checked first because it selects which payload member may be read. A failed ASSERT
// returns only from this helper, so a caller's loop goes on with its next row, and where tells
// which row failed.
void ExpectValue(const RValue& v, uint32_t kind, double number, const char* text, const std::string& where) {
  ASSERT_EQ(v.kind, kind) << where;
  switch (kind) {
    case VALUE_REAL:
      // NaN is not equal to itself, so an expected NaN needs isnan and cannot go through
      // EXPECT_EQ.
      if (std::isnan(number)) {
        EXPECT_TRUE(std::isnan(v.real)) << where;
      } else {
        EXPECT_EQ(v.real, number) << where;
      }
      break;
    // The expected number travels as a double, which holds each int32 exactly, INT32_MIN included.
    case VALUE_INT32: EXPECT_EQ(v.i32, static_cast<int32_t>(number)) << where; break;
    // A double is exact for integers only up to 2^53 or when the low bits are zero. The expected
    // values keep to that: 2^40 - 1 is small enough, and INT64_MIN is a power of two.
    case VALUE_INT64: EXPECT_EQ(v.i64, static_cast<int64_t>(number)) << where; break;
    case VALUE_STRING: EXPECT_STREQ(RValue_StringText(&v), text) << where; break;
    // Other kinds are checked by kind alone.
    default: break;
  }
}

using Compound = RValue* (*)(RValue*, const RValue*);

}  // namespace

// ---------------------------------------------------------------------------
// Compound operators

TEST_F(OpsTest, CompoundOperatorsPromoteByKind) {
  struct Row {
    const char* name;
    Compound op;
    V a, b;
    uint32_t kind;
    double number;
    const char* text;
  };
  // The left kind mostly picks the rule. Integer division truncates toward zero (-7 / 2 is -3),
  // the remainder takes the sign of the left side (-7 % 3 is -1), and overflow wraps (INT32_MAX +
  // 1 is INT32_MIN). A bool on the right leaves an int32 sum int32 but turns an int32 product into
  // a real. A number times a string repeats the text, so 3 * "ab" is "ababab", and a count of 0 or
  // -2 gives the empty string.
  const Row rows[] = {
      // +=
      {"i32+i32", RValue_AddAssign, V::I32(2), V::I32(3), VALUE_INT32, 5, nullptr},
      {"i32+i32 wraps", RValue_AddAssign, V::I32(INT32_MAX), V::I32(1), VALUE_INT32, INT32_MIN, nullptr},
      {"i32+real", RValue_AddAssign, V::I32(2), V::Real(0.5), VALUE_REAL, 2.5, nullptr},
      {"i32+i64", RValue_AddAssign, V::I32(-1), V::I64(1LL << 40), VALUE_INT64, static_cast<double>((1LL << 40) - 1), nullptr},
      {"i32+bool", RValue_AddAssign, V::I32(2), V::Bool(true), VALUE_INT32, 3, nullptr},
      {"i32+\"4\"", RValue_AddAssign, V::I32(2), V::Str("4"), VALUE_INT32, 6, nullptr},
      {"i64+real", RValue_AddAssign, V::I64(2), V::Real(0.25), VALUE_REAL, 2.25, nullptr},
      {"i64+i32", RValue_AddAssign, V::I64(5), V::I32(-7), VALUE_INT64, -2, nullptr},
      {"bool+real", RValue_AddAssign, V::Bool(true), V::Real(1), VALUE_REAL, 2, nullptr},
      {"real+i32", RValue_AddAssign, V::Real(0.5), V::I32(2), VALUE_REAL, 2.5, nullptr},
      {"real+\"2\"", RValue_AddAssign, V::Real(1), V::Str("2"), VALUE_REAL, 3, nullptr},
      {"str+str", RValue_AddAssign, V::Str("ab"), V::Str("cd"), VALUE_STRING, 0, "abcd"},
      {"str+missing", RValue_AddAssign, V::Str("ab"), V::NoText(), VALUE_STRING, 0, "ab"},
      {"missing+str", RValue_AddAssign, V::NoText(), V::Str("cd"), VALUE_STRING, 0, "cd"},
      // -=
      {"\"5\"-1", RValue_SubAssign, V::Str("5"), V::Real(1), VALUE_REAL, 4, nullptr},
      {"i32-i32", RValue_SubAssign, V::I32(INT32_MIN), V::I32(1), VALUE_INT32, INT32_MAX, nullptr},
      {"i32-i64", RValue_SubAssign, V::I32(1), V::I64(3), VALUE_INT64, -2, nullptr},
      {"i32-real", RValue_SubAssign, V::I32(1), V::Real(0.5), VALUE_REAL, 0.5, nullptr},
      {"i64-i64", RValue_SubAssign, V::I64(10), V::I64(3), VALUE_INT64, 7, nullptr},
      {"bool-real", RValue_SubAssign, V::Bool(false), V::Real(1), VALUE_REAL, -1, nullptr},
      // *=
      {"3*\"ab\"", RValue_MulAssign, V::Real(3), V::Str("ab"), VALUE_STRING, 0, "ababab"},
      {"i32 2*\"xy\"", RValue_MulAssign, V::I32(2), V::Str("xy"), VALUE_STRING, 0, "xyxy"},
      {"0*\"ab\"", RValue_MulAssign, V::I32(0), V::Str("ab"), VALUE_STRING, 0, ""},
      {"-2*\"ab\"", RValue_MulAssign, V::Real(-2), V::Str("ab"), VALUE_STRING, 0, ""},
      {"true*\"ab\"", RValue_MulAssign, V::Bool(true), V::Str("ab"), VALUE_STRING, 0, "ab"},
      {"i32*i32 wraps", RValue_MulAssign, V::I32(65536), V::I32(65536), VALUE_INT32, 0, nullptr},
      {"i32*i64", RValue_MulAssign, V::I32(-3), V::I64(1LL << 33), VALUE_INT64, -3.0 * (1LL << 33), nullptr},
      {"i32*real", RValue_MulAssign, V::I32(3), V::Real(0.5), VALUE_REAL, 1.5, nullptr},
      {"i32*bool", RValue_MulAssign, V::I32(3), V::Bool(true), VALUE_REAL, 3, nullptr},
      {"i64*i32", RValue_MulAssign, V::I64(1LL << 33), V::I32(-1), VALUE_INT64, -1.0 * (1LL << 33), nullptr},
      {"i64*real", RValue_MulAssign, V::I64(3), V::Real(0.5), VALUE_REAL, 1.5, nullptr},
      {"bool*real", RValue_MulAssign, V::Bool(true), V::Real(4), VALUE_REAL, 4, nullptr},
      // /=
      {"i32 7/2", RValue_DivAssign, V::I32(7), V::I32(2), VALUE_INT32, 3, nullptr},
      {"i32 -7/2", RValue_DivAssign, V::I32(-7), V::I32(2), VALUE_INT32, -3, nullptr},
      {"i32 7/2.0", RValue_DivAssign, V::I32(7), V::Real(2), VALUE_REAL, 3.5, nullptr},
      {"i32 min/-1", RValue_DivAssign, V::I32(INT32_MIN), V::I32(-1), VALUE_INT32, INT32_MIN, nullptr},
      {"i32/i64", RValue_DivAssign, V::I32(-9), V::I64(2), VALUE_INT64, -4, nullptr},
      {"i64/i32", RValue_DivAssign, V::I64(9), V::I32(-2), VALUE_INT64, -4, nullptr},
      {"i64 min/-1", RValue_DivAssign, V::I64(INT64_MIN), V::I64(-1), VALUE_INT64, static_cast<double>(INT64_MIN), nullptr},
      {"i64/real", RValue_DivAssign, V::I64(3), V::Real(2), VALUE_REAL, 1.5, nullptr},
      {"real/0", RValue_DivAssign, V::Real(1), V::Real(0), VALUE_REAL, kInf, nullptr},
      {"real/i32 0", RValue_DivAssign, V::Real(-1), V::I32(0), VALUE_REAL, -kInf, nullptr},
      {"\"9\"/2", RValue_DivAssign, V::Str("9"), V::I32(2), VALUE_REAL, 4.5, nullptr},
      {"bool/real", RValue_DivAssign, V::Bool(true), V::Real(4), VALUE_REAL, 0.25, nullptr},
      // %=
      {"i32 -7%3", RValue_ModAssign, V::I32(-7), V::I32(3), VALUE_INT32, -1, nullptr},
      {"i32 min%-1", RValue_ModAssign, V::I32(INT32_MIN), V::I32(-1), VALUE_INT32, 0, nullptr},
      {"i32%i64", RValue_ModAssign, V::I32(7), V::I64(-4), VALUE_INT64, 3, nullptr},
      {"i32%real", RValue_ModAssign, V::I32(7), V::Real(2.5), VALUE_REAL, 2, nullptr},
      {"i64%i32", RValue_ModAssign, V::I64(-7), V::I32(3), VALUE_INT64, -1, nullptr},
      {"i64%real", RValue_ModAssign, V::I64(7), V::Real(2), VALUE_REAL, 1, nullptr},
      {"real -7%3", RValue_ModAssign, V::Real(-7), V::Real(3), VALUE_REAL, -1, nullptr},
      {"real 5.5%2", RValue_ModAssign, V::Real(5.5), V::I32(2), VALUE_REAL, 1.5, nullptr},
      {"\"7\"%2", RValue_ModAssign, V::Str("7"), V::Real(2), VALUE_REAL, 1, nullptr},
      {"bool%real", RValue_ModAssign, V::Bool(true), V::Real(3), VALUE_REAL, 1, nullptr},
  };
  for (const Row& row : rows) {
    // The operator writes into its left side, so it works on a copy and the table stays const.
    V a = row.a;
    RValue* result = row.op(&a.v, &row.b.v);
    // Each compound operator returns its own left pointer, which lets calls be chained.
    EXPECT_EQ(result, &a.v) << row.name;
    ExpectValue(a.v, row.kind, row.number, row.text, row.name);
  }
}

TEST_F(OpsTest, CompoundOperatorErrorsLeaveTheLeftSide) {
  // Gives the pointer row a real, non-null address. The other pointer rows use null, which is
  // printed as "null" and can be compared in full.
  int cell = 0;
  struct Row {
    const char* name;
    Compound op;
    V a, b;
    // Null where the text contains an address that differs from run to run. Only the start of the
    // message is compared then.
    const char* message;
  };
  // A string on the left is refused by += but parsed by -=, which is why "5" + 1 fails with a
  // message of its own while "x" - 1 fails in the conversion. Zero is treated differently by the
  // two division operators: a real divided by 0 is infinity and so has no row here, but a real % 0
  // raises, and -0.0 counts as zero.
  const Row rows[] = {
      {"str+1", RValue_AddAssign, V::Str("5"), V::Real(1), "unable to add a number to string"},
      {"str*3", RValue_MulAssign, V::Str("ab"), V::Real(3), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
      {"str*str", RValue_MulAssign, V::Str("ab"), V::Str("c"), "invalid type for *= lhs=ab (type=1), rhs=c (type=1)"},
      {"undef+=", RValue_AddAssign, V::Undef(), V::Real(1.5), "invalid type for += lhs=undefined (type=5), rhs=1.50 (type=0)"},
      {"unset-=", RValue_SubAssign, V::Unset(), V::I32(1), "invalid type for -= lhs=unset (type=16777215), rhs=1 (type=7)"},
      {"i32/0", RValue_DivAssign, V::I32(7), V::I32(0), "divide by zero"},
      {"i32/i64 0", RValue_DivAssign, V::I32(7), V::I64(0), "divide by zero"},
      {"i64/0", RValue_DivAssign, V::I64(7), V::I32(0), "divide by zero"},
      {"i64/ptr", RValue_DivAssign, V::I64(7), V::Ptr(nullptr), "invalid type for /= lhs=7 (type=10), rhs=null (type=3)"},
      {"real/ptr", RValue_DivAssign, V::Real(2), V::Ptr(nullptr), "invalid type for /= lhs=2 (type=0), rhs=null (type=3)"},
      {"i32%0", RValue_ModAssign, V::I32(7), V::I32(0), "unable to mod by 0"},
      {"i32%0.0", RValue_ModAssign, V::I32(7), V::Real(0), "unable to mod by 0"},
      {"i64%0", RValue_ModAssign, V::I64(7), V::I64(0), "unable to mod by 0"},
      {"real%0", RValue_ModAssign, V::Real(7), V::Real(-0.0), "unable to mod by 0"},
      {"str%0", RValue_ModAssign, V::Str("7"), V::I32(0), "unable to mod by 0"},
      {"i32%ptr", RValue_ModAssign, V::I32(7), V::Ptr(nullptr), "invalid type for %= lhs=7 (type=7), rhs=null (type=3)"},
      {"real+undef", RValue_AddAssign, V::Real(1), V::Undef(), "REAL argument incorrect type undefined"},
      {"real+unset", RValue_AddAssign, V::Real(1), V::Unset(), "REAL argument is unset"},
      {"real+\"x\"", RValue_AddAssign, V::Real(1), V::Str("x"), "unable to convert string \"x\" to number"},
      {"\"x\"-1", RValue_SubAssign, V::Str("x"), V::Real(1), "unable to convert string \"x\" to number"},
      {"ptr*1", RValue_MulAssign, V::Ptr(&cell), V::Undef(), nullptr},
  };
  for (const Row& row : rows) {
    V a = row.a;
    // A plain struct copy that serves only to compare kind and bits afterwards. It is not handed
    // to RValue_Free, since a is the value that owns the string.
    RValue before = a.v;
    std::string message = Raised([&] { row.op(&a.v, &row.b.v); });
    if (row.message) {
      EXPECT_EQ(message, row.message) << row.name;
    } else {
      EXPECT_EQ(message.rfind("invalid type for *= lhs=0x", 0), 0u) << message;
    }
    // Kind and raw payload must both be as before, so an operator has to detect the error before
    // it converts or overwrites its left side.
    EXPECT_EQ(a.v.kind, before.kind) << row.name;
    EXPECT_EQ(a.v.bits, before.bits) << row.name;
  }
}

TEST_F(OpsTest, IncrementAndDecrement) {
  struct Row {
    V a;
    bool up;
    uint32_t kind;
    double number;
  };
  // Int32 and int64 keep their kind, and int32 wraps at both ends. A bool or a numeric string
  // becomes a real: true goes to 2 and "5" to 6 or 4.
  const Row rows[] = {
      {V::Str("5"), true, VALUE_REAL, 6},         {V::Str("5"), false, VALUE_REAL, 4},
      {V::I32(INT32_MAX), true, VALUE_INT32, INT32_MIN},
      {V::I32(INT32_MIN), false, VALUE_INT32, INT32_MAX},
      {V::I64(1LL << 40), true, VALUE_INT64, static_cast<double>((1LL << 40) + 1)},
      {V::Bool(true), true, VALUE_REAL, 2},       {V::Real(0.5), false, VALUE_REAL, -0.5},
  };
  for (const Row& row : rows) {
    V a = row.a;
    if (row.up) RValue_Increment(&a.v);
    else RValue_Decrement(&a.v);
    // The label comes from the row's own value, since a may have changed kind by now.
    ExpectValue(a.v, row.kind, row.number, nullptr, RValue_KindName(&row.a.v));
  }
  // The same u serves both checks, which works because a failed increment leaves it undefined.
  // With only one operand, the message names that value on both sides.
  V u;
  EXPECT_EQ(Raised([&] { RValue_Increment(&u.v); }),
            "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
  EXPECT_EQ(Raised([&] { RValue_Decrement(&u.v); }),
            "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST_F(OpsTest, ConstantOperandForms) {
  V seven = V::I32(7);
  // Reused for one result after another without a free in between. That is fine here because each
  // result is a number; a string result would have to be released before the next call.
  V out;
  RValue_AddInt(&out.v, &seven.v, 1);  // stays int32
  ExpectValue(out.v, VALUE_INT32, 8, nullptr, "AddInt");
  RValue_SubInt(&out.v, &seven.v, 1);  // the constant travels as a real
  ExpectValue(out.v, VALUE_REAL, 6, nullptr, "SubInt");
  RValue_MulInt(&out.v, &seven.v, 2);
  ExpectValue(out.v, VALUE_REAL, 14, nullptr, "MulInt");
  RValue_AddReal(&out.v, &seven.v, 0.5);
  ExpectValue(out.v, VALUE_REAL, 7.5, nullptr, "AddReal");
  RValue_AddFloat(&out.v, &seven.v, 0.25f);
  ExpectValue(out.v, VALUE_REAL, 7.25, nullptr, "AddFloat");
  RValue_SubReal(&out.v, &seven.v, 0.5);
  ExpectValue(out.v, VALUE_REAL, 6.5, nullptr, "SubReal");
  RValue_MulReal(&out.v, &seven.v, 0.5);
  ExpectValue(out.v, VALUE_REAL, 3.5, nullptr, "MulReal");
  RValue_DivReal(&out.v, &seven.v, 2);
  ExpectValue(out.v, VALUE_REAL, 3.5, nullptr, "DivReal");
  // The constant is now the left operand, so it decides the kind. It acts as a real, and 3 + 7
  // gives real 10, whereas AddInt on the same int32 stays int32.
  RValue_IntAdd(&out.v, 3, &seven.v);
  ExpectValue(out.v, VALUE_REAL, 10, nullptr, "IntAdd");
  // Order matters here: 3 - 7 is -4, not 4.
  RValue_IntSub(&out.v, 3, &seven.v);
  ExpectValue(out.v, VALUE_REAL, -4, nullptr, "IntSub");
  RValue_IntMul(&out.v, 3, &seven.v);
  ExpectValue(out.v, VALUE_REAL, 21, nullptr, "IntMul");
  RValue_RealSub(&out.v, 0.5, &seven.v);
  ExpectValue(out.v, VALUE_REAL, -6.5, nullptr, "RealSub");
  RValue_RealMul(&out.v, 0.5, &seven.v);
  ExpectValue(out.v, VALUE_REAL, 3.5, nullptr, "RealMul");
  RValue_RealDiv(&out.v, 14, &seven.v);
  ExpectValue(out.v, VALUE_REAL, 2, nullptr, "RealDiv");
  V i64 = V::I64(3);
  // AddInt keeps the kind of an int64 as well: 3 + 2 is int64 5. AddReal on the same value gives a
  // real.
  RValue_AddInt(&out.v, &i64.v, 2);
  ExpectValue(out.v, VALUE_INT64, 5, nullptr, "AddInt i64");
  RValue_AddReal(&out.v, &i64.v, 0.5);
  ExpectValue(out.v, VALUE_REAL, 3.5, nullptr, "AddReal i64");
  V b = V::Bool(true);
  // A bool has no integer sum of its own, so true + 2 becomes real 3.
  RValue_AddInt(&out.v, &b.v, 2);
  ExpectValue(out.v, VALUE_REAL, 3, nullptr, "AddInt bool");

  V s = V::Str("5");
  // The in-place forms refuse a string on the left just like += with a real. The second call can
  // use the same s because the first one left it a string.
  EXPECT_EQ(Raised([&] { RValue_AddAssignInt(&s.v, 1); }), "unable to add a number to string");
  EXPECT_EQ(Raised([&] { RValue_AddAssignReal(&s.v, 1); }), "unable to add a number to string");
  V u;
  // The message reports the constant as type 0, a real, even though it was passed as an integer.
  EXPECT_EQ(Raised([&] { RValue_AddAssignInt(&u.v, 2); }),
            "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)");
  // The whole kind word decides: stray top bits are a type error.
  V dirty = V::I32(1);
  // Sets bit 24, so the kind word becomes 0x1000007 while its low part still reads as int32.
  dirty.v.kind |= 0x1000000;
  EXPECT_EQ(Raised([&] { RValue_AddAssignInt(&dirty.v, 1); }).rfind("invalid type for +=", 0), 0u);
  // Restored before the destructor passes the value to RValue_Free.
  dirty.v.kind = VALUE_INT32;
}

TEST_F(OpsTest, BinaryFormsCopyTheLeftAndReleaseOnError) {
  V s = V::Str("ab");
  V t = V::Str("cd");
  V out;
  RValue_Add(&out.v, &s.v, &t.v);
  EXPECT_STREQ(RValue_StringText(&out.v), "abcd");
  EXPECT_STREQ(RValue_StringText(&s.v), "ab");
  // The sum lives in a string of its own, and s is again the only holder of its text.
  EXPECT_EQ(s.v.str->count, 1u);

  // A raw RValue and not a V, because out is taken as uninitialised storage. Only flags is set
  // beforehand.
  RValue fresh;
  fresh.flags = 0;
  V one = V::Real(1);
  EXPECT_EQ(Raised([&] { RValue_Add(&fresh, &s.v, &one.v); }), "unable to add a number to string");
  EXPECT_EQ(s.v.str->count, 1u);  // the copy taken for out was let go
  // On an error out ends up undefined, so it holds no stale share of s's string and the caller has
  // nothing to free.
  EXPECT_EQ(fresh.kind, static_cast<uint32_t>(VALUE_UNDEFINED));

  // out may be either operand.
  V x = V::Real(2), y = V::Real(5);
  // Here out is the left operand: 2 - 5 is stored over the 2.
  RValue_Sub(&x.v, &x.v, &y.v);
  EXPECT_EQ(x.v.real, -3.0);
  V p = V::Str("p"), q = V::Str("q");
  // Here out is the right operand. Copying "p" into out before the right side had been read would
  // lose "q", and the result would not be "pq".
  RValue_Add(&q.v, &p.v, &q.v);
  EXPECT_STREQ(RValue_StringText(&q.v), "pq");
  EXPECT_EQ(p.v.str->count, 1u);

  V n = V::I32(4);
  V old;
  // old receives the value from before the change, n the one after it: 4 and 5, then 5 and 4 for
  // the decrement.
  RValue_PostIncrement(&old.v, &n.v);
  EXPECT_EQ(old.v.i32, 4);
  EXPECT_EQ(n.v.i32, 5);
  RValue_PostDecrement(&old.v, &n.v);
  EXPECT_EQ(old.v.i32, 5);
  EXPECT_EQ(n.v.i32, 4);
  // It still owns "abcd" from the first addition, and the multiplication below would overwrite
  // that pointer without letting it go.
  RValue_Free(&out.v);  // out is written as uninitialised
  RValue_Mul(&out.v, &n.v, &n.v);
  EXPECT_EQ(out.v.i32, 16);
  // y is still real 5, so the int32 4 is divided as a real and gives 0.8 instead of truncating to
  // 0.
  RValue_Div(&out.v, &n.v, &y.v);
  EXPECT_EQ(out.v.real, 0.8);
}

// ---------------------------------------------------------------------------
// Comparison

TEST_F(OpsTest, CompareEveryPairOfKinds) {
  // Two elements of one array, so their addresses have a defined order: cells[0] is the lower one.
  int cells[2] = {0, 0};
  // Both arrays are value-initialised and so have the same contents. That A against B still gives
  // 1 shows that arrays compare by identity.
  static CountedArray arrayA{}, arrayB{};
  struct Row {
    const char* name;
    V a, b;
    // Results are -1, 0 and 1, plus -2 for undefined against a value it cannot be ordered with.
    int loose;   // strict false
    int strict;  // strict true (same unless an error is raised)
  };
  // With a tolerance of 1e-05, 1 equals 1.000001 but is less than 1.0001. Any NaN gives 1 in both
  // orders, so swapping the sides does not flip the sign. A real against an int32 is compared in
  // single precision, where 16777217 rounds to 16777216. Text against an int32 keeps the low 32
  // bits, so "0x100000001" equals int32 1 but exceeds int64 1.
  const Row rows[] = {
      {"0.1+0.2 vs 0.3", V::Real(0.1 + 0.2), V::Real(0.3), 0, 0},
      {"1 vs 1.000001", V::Real(1), V::Real(1.000001), 0, 0},
      {"1 vs 1.0001", V::Real(1), V::Real(1.0001), -1, -1},
      {"2 vs 1", V::Real(2), V::Real(1), 1, 1},
      {"inf vs inf", V::Real(kInf), V::Real(kInf), 0, 0},
      {"-inf vs inf", V::Real(-kInf), V::Real(kInf), -1, -1},
      {"NaN vs 1", V::Real(kNaN), V::Real(1), 1, 1},
      {"1 vs NaN", V::Real(1), V::Real(kNaN), 1, 1},
      {"NaN vs NaN", V::Real(kNaN), V::Real(kNaN), 1, 1},
      {"bool vs real", V::Bool(true), V::Real(1), 0, 0},
      // single precision against int32 and refs
      {"real 16777217 vs i32 16777216", V::Real(16777217.0), V::I32(16777216), 0, 0},
      {"i32 16777216 vs real 16777217", V::I32(16777216), V::Real(16777217.0), 0, 0},
      {"real 1.5 vs i32 1", V::Real(1.5), V::I32(1), 1, 1},
      {"i32 1 vs real 1.5", V::I32(1), V::Real(1.5), -1, -1},
      {"real vs ref index", V::Real(3), V::Ref(0x1000001, 3), 0, 0},
      {"real vs i64", V::Real(9007199254740992.0), V::I64(9007199254740993LL), 0, 0},
      {"i64 vs real", V::I64(2), V::Real(2.5), -1, -1},
      // integers
      {"i32 2e9 vs -2e9", V::I32(2000000000), V::I32(-2000000000), 1, 1},
      {"i32 vs ref", V::I32(4), V::Ref(0x2000001, 5), -1, -1},
      {"ref vs ref (type first)", V::Ref(0x1000001, 9), V::Ref(0x1000002, 1), -1, -1},
      {"ref vs ref equal", V::Ref(0x1000001, 9), V::Ref(0x1000001, 9), 0, 0},
      {"i32 vs i64", V::I32(-1), V::I64(1LL << 40), -1, -1},
      {"i64 vs ref", V::I64(-1), V::Ref(0x1000001, -1), 0, 0},
      {"i64 vs i64", V::I64(1LL << 41), V::I64(1LL << 40), 1, 1},
      {"i32 vs bool", V::I32(1), V::Bool(true), 0, 0},
      {"bool vs i32", V::Bool(true), V::I32(2), -1, -1},
      {"i64 vs bool", V::I64(5), V::Bool(true), 1, 1},
      // strings
      {"abc vs abd", V::Str("abc"), V::Str("abd"), -1, -1},
      {"high byte vs a", V::Str("\xC3\xA9"), V::Str("a"), 1, 1},
      {"empty vs x", V::Str(""), V::Str("x"), -1, -1},
      {"missing vs empty", V::NoText(), V::Str(""), 0, 0},
      {"missing vs x", V::NoText(), V::Str("x"), 1, 1},
      {"x vs missing", V::Str("x"), V::NoText(), 1, 1},
      {"\"5\" vs 5", V::Str("5"), V::Real(5), 0, 0},
      {"5 vs \"6\"", V::Real(5), V::Str("6"), -1, -1},
      {"\"inf\" vs inf", V::Str("inf"), V::Real(kInf), 0, 0},
      {"\"7\" vs i32 7", V::Str("7"), V::I32(7), 0, 0},
      {"i32 8 vs \"7\"", V::I32(8), V::Str("7"), 1, 1},
      {"\"0x100000001\" vs i32 1", V::Str("0x100000001"), V::I32(1), 0, 0},
      {"\"0x100000001\" vs i64 1", V::Str("0x100000001"), V::I64(1), 1, 1},
      {"\"true\" vs bool 1", V::Str("true"), V::Bool(true), 0, 0},
      {"\"false\" vs bool 1", V::Str("false"), V::Bool(true), -1, -1},
      {"bool 1 vs \"0.2\"", V::Bool(true), V::Str("0.2"), 1, 1},
      // arrays
      {"array vs itself", V::Arr(&arrayA), V::Arr(&arrayA), 0, 0},
      {"array vs another", V::Arr(&arrayA), V::Arr(&arrayB), 1, 1},
      {"null arrays", V::Arr(nullptr), V::Arr(nullptr), 1, 1},
      {"array vs undefined", V::Arr(&arrayA), V::Undef(), 1, 1},
      {"undefined vs null array", V::Undef(), V::Arr(nullptr), 0, 0},
      // undefined
      {"undefined vs undefined", V::Undef(), V::Undef(), 0, 0},
      {"undefined vs 0", V::Undef(), V::Real(0), -2, -2},
      {"0 vs undefined", V::Real(0), V::Undef(), -2, -2},
      {"i64 vs undefined", V::I64(0), V::Undef(), -2, -2},
      {"undefined vs ref", V::Undef(), V::Ref(0x4000001, 1), -2, -2},
      {"undefined vs struct", V::Undef(), V::Obj(0x1000), -2, -2},
      {"undefined vs \"\"", V::Undef(), V::Str(""), 1, 1},
      // pointers and objects: the lower address first gives 1
      {"ptr lower first", V::Ptr(&cells[0]), V::Ptr(&cells[1]), 1, 1},
      {"ptr higher first", V::Ptr(&cells[1]), V::Ptr(&cells[0]), -1, -1},
      {"ptr equal", V::Ptr(&cells[0]), V::Ptr(&cells[0]), 0, 0},
      {"obj lower first", V::Obj(0x1000), V::Obj(0x2000), 1, 1},
      {"obj equal", V::Obj(0x1000), V::Obj(0x1000), 0, 0},
      // every other pair
      {"real vs ptr", V::Real(1), V::Ptr(nullptr), -1, -1},
      {"ptr vs real", V::Ptr(nullptr), V::Real(1), 1, 1},
      {"real vs struct", V::Real(1), V::Obj(0x1000), -1, -1},
      {"string vs struct", V::Str("a"), V::Obj(0x1000), 1, 1},
      {"unset vs string", V::Unset(), V::Str("a"), 1, 1},
      {"string vs unset", V::Str("a"), V::Unset(), 1, 1},
      {"unset vs undefined", V::Unset(), V::Undef(), 1, 1},
  };
  for (const Row& row : rows) {
    // Each row runs in both modes. Strict mode may only add errors, and no pair in this table
    // raises one, so both columns agree.
    EXPECT_EQ(RValue_Compare(&row.a.v, &row.b.v, ComparisonEpsilon, false), row.loose) << row.name;
    EXPECT_EQ(RValue_Compare(&row.a.v, &row.b.v, ComparisonEpsilon, true), row.strict) << row.name;
  }
}

TEST_F(OpsTest, CompareErrors) {
  static CountedArray array{};
  struct Row {
    const char* name;
    V a, b;
    bool strict;
    const char* message;  // null: no error
  };
  // Strict mode raises for an array against a number and for text that does not parse; loose mode
  // lets both pass. An unset value raises in both modes against a number, an array, a struct or
  // another unset, but against a string or undefined it just compares as 1, as the table of pairs
  // shows.
  const Row rows[] = {
      {"array vs 5 loose", V::Arr(&array), V::Real(5), false, nullptr},
      {"array vs 5 strict", V::Arr(&array), V::Real(5), true, "Illegal array use"},
      {"i64 vs array strict", V::I64(5), V::Arr(&array), true, "Illegal array use"},
      {"abc vs 5 loose", V::Str("abc"), V::Real(5), false, nullptr},
      {"abc vs 5 strict", V::Str("abc"), V::Real(5), true, "unable to convert string \"abc\" to float"},
      {"5 vs abc strict", V::Real(5), V::Str("abc"), true, "unable to convert string \"abc\" to float"},
      {"abc vs i32 strict", V::Str("abc"), V::I32(5), true, "unable to convert string \"abc\" to int64"},
      {"abc vs i64 strict", V::Str("abc"), V::I64(5), true, "unable to convert string \"abc\" to int64"},
      {"abc vs bool strict", V::Str("abc"), V::Bool(true), true, "unable to convert string \"abc\" to bool"},
      {"unset vs 1 loose", V::Unset(), V::Real(1), false, "Cannot compare unset variables"},
      {"1 vs unset strict", V::Real(1), V::Unset(), true, "Cannot compare unset variables"},
      {"unset vs unset", V::Unset(), V::Unset(), false, "Cannot compare unset variables"},
      {"unset vs array", V::Unset(), V::Arr(&array), false, "Cannot compare unset variables"},
      {"struct vs unset", V::Obj(0x1000), V::Unset(), false, "Cannot compare unset variables"},
  };
  for (const Row& row : rows) {
    // The result is dropped, since only the error matters here.
    std::string message = Raised([&] { RValue_Compare(&row.a.v, &row.b.v, ComparisonEpsilon, row.strict); });
    EXPECT_EQ(message, row.message ? row.message : "<no error>") << row.name;
  }
  // Suppressed: the unset comparison answers 0, a failed parse 1.
  ErrorsSuppressed = true;
  V u = V::Unset(), one = V::Real(1), abc = V::Str("abc");
  // The 0 is the same answer as for equal values, so with errors suppressed a caller cannot tell
  // the two apart.
  EXPECT_EQ(RValue_Compare(&u.v, &one.v, ComparisonEpsilon, false), 0);
  EXPECT_EQ(RValue_Compare(&abc.v, &one.v, ComparisonEpsilon, true), 1);
  // TearDown does not reset this flag, so tests outside the fixture would otherwise run with
  // errors suppressed.
  ErrorsSuppressed = false;
}

TEST_F(OpsTest, EqualityAndOrderingWrappers) {
  static CountedArray array{};
  V undef, zero = V::Real(0), empty = V::Str(""), arr = V::Arr(&array), five = V::Real(5);
  // -2 is neither equal nor ordered.
  EXPECT_FALSE(RValue_Equal(&undef.v, &zero.v));
  EXPECT_TRUE(RValue_NotEqual(&undef.v, &zero.v));
  // -2 is below zero, so Less and LessEqual must not take just any negative result for "less".
  EXPECT_FALSE(RValue_Less(&undef.v, &zero.v));
  EXPECT_FALSE(RValue_LessEqual(&undef.v, &zero.v));
  EXPECT_FALSE(RValue_Greater(&undef.v, &zero.v));
  EXPECT_FALSE(RValue_GreaterEqual(&undef.v, &zero.v));
  EXPECT_TRUE(RValue_Equal(&undef.v, &undef.v));
  EXPECT_FALSE(RValue_Equal(&undef.v, &empty.v));
  // Equality compares loosely: an array against a number is simply unequal. The ordering check
  // below uses the same pair and raises, so ordering is strict.
  EXPECT_FALSE(RValue_Equal(&arr.v, &five.v));
  EXPECT_TRUE(RValue_Equal(&arr.v, &arr.v));
  EXPECT_EQ(Raised([&] { RValue_Less(&arr.v, &five.v); }), "Illegal array use");

  V a = V::Real(1), b = V::Real(2);
  EXPECT_TRUE(RValue_Less(&a.v, &b.v));
  EXPECT_TRUE(RValue_LessEqual(&a.v, &a.v));
  EXPECT_TRUE(RValue_Greater(&b.v, &a.v));
  EXPECT_TRUE(RValue_GreaterEqual(&b.v, &b.v));

  V three = V::I32(3);
  EXPECT_TRUE(RValue_EqualInt(&three.v, 3));
  EXPECT_TRUE(RValue_NotEqualInt(&three.v, 4));
  EXPECT_TRUE(RValue_LessInt(&three.v, 4));
  EXPECT_TRUE(RValue_LessEqualInt(&three.v, 3));
  EXPECT_TRUE(RValue_GreaterInt(&three.v, 2));
  EXPECT_TRUE(RValue_GreaterEqualInt(&three.v, 3));
  // Undefined against the constant 0 gives -2 as well, so the constant forms follow the same rule
  // as the wrappers above.
  EXPECT_FALSE(RValue_GreaterEqualInt(&undef.v, 0));
  // 2^40 does not fit an int32, so this value needs the int64 constant forms.
  V big = V::I64(1LL << 40);
  EXPECT_TRUE(RValue_EqualInt64(&big.v, 1LL << 40));
  EXPECT_TRUE(RValue_NotEqualInt64(&big.v, 1));
  // The tolerance applies to ordering too. 1 and 1.000001 count as equal, so <= holds; 1 is not
  // greater than 0.999999 for the same reason, but it is greater than 0.99.
  EXPECT_TRUE(RValue_LessEqualReal(&a.v, 1.000001));
  EXPECT_FALSE(RValue_GreaterReal(&a.v, 0.999999));
  EXPECT_TRUE(RValue_GreaterReal(&a.v, 0.99));
}

TEST_F(OpsTest, EpsilonIsTheSharedTolerance) {
  EXPECT_EQ(ComparisonEpsilon, 1e-05);
  // The two differ by 0.001, which is more than 1e-05 but less than the 0.01 set below.
  V a = V::Real(1), b = V::Real(1.001);
  EXPECT_FALSE(RValue_Equal(&a.v, &b.v));
  ComparisonEpsilon = 0.01;
  EXPECT_TRUE(RValue_Equal(&a.v, &b.v));
  // RValue_Compare goes by the tolerance it is given, not by the shared one: at 1e-11 the same
  // pair is ordered again. The equality wrapper reads the shared value.
  EXPECT_EQ(RValue_Compare(&a.v, &b.v, 1e-11, false), -1);
}

TEST_F(OpsTest, ResultsKeepTheTopKindBitsZero) {
  // Five operators, five left kinds and five right kinds make 125 combinations, including the ones
  // that are errors.
  const Compound ops[] = {RValue_AddAssign, RValue_SubAssign, RValue_MulAssign, RValue_DivAssign, RValue_ModAssign};
  const V lefts[] = {V::Real(3), V::I32(3), V::I64(3), V::Bool(true), V::Str("3")};
  const V rights[] = {V::Real(2), V::I32(2), V::I64(2), V::Bool(true), V::Str("2")};
  // Pairs such as "3" + 2 would raise and end the loop. With errors suppressed, the left side is
  // checked after these too.
  ErrorsSuppressed = true;
  for (Compound op : ops)
    for (const V& l : lefts)
      for (const V& r : rights) {
        // A fresh copy for each operator, because the previous one may have changed both kind and
        // value.
        V a = l;
        op(&a.v, &r.v);
        // Operators match on the whole kind word, so a result with stray bits above bit 23 would
        // be a type error in the next operation.
        EXPECT_EQ(a.v.kind >> 24, 0u);
      }
  ErrorsSuppressed = false;
}

}  // namespace ops_test
