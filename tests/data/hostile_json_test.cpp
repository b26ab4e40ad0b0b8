// JSON from hostile values and text: arrays that share their sub-arrays level
// after level stop at the value bound with one error before any JSON is
// made, while the same sharing below the bound still converts; integers
// beyond the 64-bit range read as the nearest real, in json_parse and
// json_decode alike, and the digits inside strings are left alone.
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/CountedArray.h"
#include "tests/data/ds_fixture.h"

namespace hostile_json_test {

namespace {

using dstest::Call;
using dstest::CallArgs;
using dstest::V;

class HostileJsonTest : public dstest::DsTest {
 protected:
  static void SetUpTestSuite() {
    dstest::DsTest::SetUpTestSuite();
    if (BuiltinFunction_IndexOf("json_parse") < 0) {
      std::size_t count = 0;
      const BuiltinListEntry* list = Json_BuiltinList(&count);
      BuiltinGroup_RegisterList(list, count);
    }
  }

  // var a = [1]; repeat (levels) a = [a, a];
  static V SharedArray(int levels) {
    V a = Call("json_parse", {V("[1]")});
    for (int i = 0; i < levels; ++i) {
      V pair = Call("json_parse", {V("[0, 0]")});
      RValue_ArraySetElement(pair.raw(), a.raw(), nullptr, 0);
      RValue_ArraySetElement(pair.raw(), a.raw(), nullptr, 1);
      a = pair;
    }
    return a;
  }
  // The same array as a map's one member.
  static V MapHolding(const V& value) {
    const V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("v"), value});
    return map;
  }
};

TEST_F(HostileJsonTest, SharedSubArraysStopAtTheValueBound) {
  const std::string bound = "more than 4194304 values, counting shared containers each time";
  struct Case {
    const char* what;
    int levels;
    const char* builtin;
    bool map;         // the array inside a map (json_encode) instead of the value itself
    size_t textSize;  // 0: the bound is raised
  };
  const Case cases[] = {
      {"json_stringify, 24 levels (about 5 * 10^7 values along every path)", 24, "json_stringify", false, 0},
      {"json_encode of a map holding it", 24, "json_encode", true, 0},
      {"json_decode of a non-text value converts it too", 24, "json_decode", false, 0},
      // A few thousand values along every path: far below the bound.
      {"json_stringify, 10 levels", 10, "json_stringify", false, 6 * 1024 - 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V value = SharedArray(c.levels);
    const dstest::Outcome out = CallArgs(c.builtin, {c.map ? MapHolding(value) : value});
    if (c.textSize == 0) {
      EXPECT_NE(out.error.find(bound), std::string::npos) << out.error;
      EXPECT_NE(out.error.find(c.builtin), std::string::npos) << out.error;
    } else {
      EXPECT_EQ(out.error, "");
      EXPECT_EQ(out.result.Text().size(), c.textSize);
      EXPECT_EQ(out.result.Text().substr(0, 12), "[[[[[[[[[[[1");
    }
  }
}

TEST_F(HostileJsonTest, IntegersBeyondSixtyFourBitsReadAsTheNearestReal) {
  struct Case {
    const char* text;
    uint32_t kind;
    double real;
    int64_t i64;
  };
  const Case cases[] = {
      {"[123456789012345678901234567890]", VALUE_REAL, 1.2345678901234568e29, 0},
      {"[-123456789012345678901234567890]", VALUE_REAL, -1.2345678901234568e29, 0},
      {"[9223372036854775808]", VALUE_REAL, 9223372036854775808.0, 0},
      {"[18446744073709551616]", VALUE_REAL, 18446744073709551616.0, 0},
      {"[-9223372036854775809]", VALUE_REAL, -9223372036854775808.0, 0},
      {"[000009223372036854775807]", VALUE_INT64, 0, INT64_MAX},
      {"[9223372036854775807]", VALUE_INT64, 0, INT64_MAX},
      {"[-9223372036854775808]", VALUE_INT64, 0, INT64_MIN},
      {"[1.5e300]", VALUE_REAL, 1.5e300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const V array = Call("json_parse", {V(c.text)});
    ASSERT_EQ(array.kind(), VALUE_ARRAY);
    const V v(array.raw()->arr->items[0]);
    ASSERT_EQ(v.kind(), c.kind);
    if (c.kind == VALUE_INT64) {
      EXPECT_EQ(v.raw()->i64, c.i64);
    } else {
      EXPECT_EQ(v.raw()->real, c.real);
    }
  }
  // json_decode gives maps reals: the nearest one, not 2^63.
  const V map =
      Call("json_decode", {V(R"j({"big": 123456789012345678901234567890, "name": "1234567890123456789012"})j")});
  EXPECT_EQ(Call("ds_map_find_value", {map, V("big")}).Real(), 1.2345678901234568e29);
  // Digits inside strings are no numbers to widen.
  EXPECT_EQ(Call("ds_map_find_value", {map, V("name")}).Text(), "1234567890123456789012");
  const V quoted =
      Call("json_parse", {V(R"j(["a\" 123456789012345678901234567890", '123456789012345678901234567890'])j")});
  EXPECT_EQ(V(quoted.raw()->arr->items[0]).Text(), "a\" 123456789012345678901234567890");
}

}  // namespace

}  // namespace hostile_json_test
