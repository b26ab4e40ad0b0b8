// JSON: the marker strings both ways, exact numbers, references, cycles,
// filters and their order, strictness, json_decode's wrapping, depth limits
// and the writer's escapes.
#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/Json.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/CountedArray.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "tests/data/ds_fixture.h"

namespace json_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Values are built and read through the same builtins that scripts call, with helpers for structs
// and filters. The builtins are registered once and stay for the whole program, while the
// trailing-text option is put back after each test.
class JsonTest : public dstest::DsTest {
 protected:
  static void SetUpTestSuite() {
    dstest::DsTest::SetUpTestSuite();
    // The table of builtins is shared by the whole program, so another suite may have added the
    // JSON ones already. The lookup avoids a second registration.
    if (BuiltinFunction_IndexOf("json_parse") < 0) {
      std::size_t count = 0;
      const BuiltinListEntry* list = Json_BuiltinList(&count);
      BuiltinGroup_RegisterList(list, count);
    }
  }
  void TearDown() override {
    // A test may turn this on, and left on it would make later tests accept extra text that they
    // expect to be refused.
    GameOptions_Settings.jsonAllowTrailing = false;
    dstest::DsTest::TearDown();
  }

  static V NewStruct() {
    ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(o);
    return V::Object(o);
  }
  static void Set(const V& s, const char* name, const V& value) { s.raw()->obj->SetNamedValue(name, value.raw(), 7); }
  static V Get(const V& s, const char* name) {
    RValue* cell = s.raw()->obj->FindNamedVariable(name);
    // A missing member comes back as undefined, so a lookup that fails shows up as a failed
    // comparison and not as a null pointer read.
    return cell != nullptr ? V(*cell) : V();
  }
  // Wraps a native function as a script value, the form in which json_parse and json_stringify
  // take a filter.
  static V Method(NativeFunction native) { return V::Object(Function_NewNative(native, 2, false)); }
  static V Stringify(const V& value) { return Call("json_stringify", {value}); }
  static V Parse(const char* text) { return Call("json_parse", {V(text)}); }
  static V MapValue(const V& map, const char* key) { return Call("ds_map_find_value", {map, V(key)}); }
};

// ---- numbers and markers ------------------------------------------------------------------

struct WriteCase {
  const char* what;
  V value;
  const char* text;
};

TEST_F(JsonTest, ScalarsWriteTheirMarkersAndShortestText) {
  const double inf = std::numeric_limits<double>::infinity();
  // An int64 is written as plain digits when a double can hold it exactly, as 2^40 can. 2^53 + 1
  // cannot be held, so it goes out as a marker string with its 64 bits in hex: 20000000000001, or
  // ffdfffffffffffff for its negative in two's complement. The large real 1e20 gets a closing .0,
  // which makes it read back as a real and not as an integer.
  const std::vector<WriteCase> cases = {
      {"NaN", V(std::nan("")), R"j("@@nan$$")j"},
      {"+infinity", V(inf), R"j("@@infinity$$")j"},
      {"-infinity", V(-inf), R"j("@@-infinity$$")j"},
      {"0.1 stays short", V(0.1), "0.1"},
      {"whole real", V(3), "3"},
      {"whole real past 32 bits stays a real", V(1e20), "100000000000000000000.0"},
      {"2^53 + 1", V::Int64((int64_t(1) << 53) + 1), R"j("@i64@20000000000001$i64$")j"},
      {"negative int64 beyond doubles", V::Int64(-((int64_t(1) << 53) + 1)), R"j("@i64@ffdfffffffffffff$i64$")j"},
      {"int64 a double holds", V::Int64(int64_t(1) << 40), "1099511627776"},
      {"int64 low bound", V::Int64(-2147483647), "-2147483647"},
      {"int64 high bound", V::Int64(2147483646), "2147483646"},
      {"int32", V::Int32(-5), "-5"},
      {"bool", V::Bool(true), "true"},
      {"undefined", V(), "null"},
      {"slash is escaped", V("a/b"), R"j("a\/b")j"},
      {"quotes and controls", V("q\"\n"), R"j("q\"\n")j"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(Stringify(c.value).Text(), c.text) << c.what;
}

TEST_F(JsonTest, MarkersReadBackAndRawStringsKeepThem) {
  // NaN is unequal even to itself, so it needs isnan where the infinities can be compared
  // directly.
  EXPECT_TRUE(std::isnan(Parse(R"j("@@nan$$")j").Real()));
  EXPECT_EQ(Parse(R"j("@@infinity$$")j").Real(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Parse(R"j("@@-infinity$$")j").Real(), -std::numeric_limits<double>::infinity());
  const V exact = Parse(R"j("@i64@20000000000001$i64$")j");
  ASSERT_EQ(exact.kind(), VALUE_INT64);
  EXPECT_EQ(exact.raw()->i64, (int64_t(1) << 53) + 1);
  // With the raw-strings flag every marker stays the text it is.
  for (const char* text : {"@@nan$$", "@@infinity$$", "@i64@20000000000001$i64$", "@ref ds_map(0)"}) {
    const std::string json = std::string("\"") + text + "\"";
    // The flag is the third argument, so the filter in second place is passed as undefined,
    // meaning none.
    EXPECT_EQ(Call("json_parse", {V(json.c_str()), V(), V::Bool(true)}).Text(), text);
  }
  // Texts that only look like markers stay texts.
  EXPECT_EQ(Parse(R"j("@i64@xyz$i64$")j").Text(), "@i64@xyz$i64$");
  // A marker must fill the whole string: one trailing space makes it ordinary text.
  EXPECT_EQ(Parse(R"j("@@nan$$ ")j").Text(), "@@nan$$ ");
}

TEST_F(JsonTest, NumbersReadBackExactly) {
  struct Case {
    const char* text;
    uint32_t kind;
    double real;
    int64_t i64;
  };
  // The size of an integer decides its kind. -2147483647 is still a real, one step further in
  // either direction from the 32-bit limits gives an int64, and past 64 bits it is a real again,
  // rounded to the nearest double.
  const std::vector<Case> cases = {
      {"12", VALUE_REAL, 12, 0},
      {"-2147483647", VALUE_REAL, -2147483647.0, 0},
      {"2147483648", VALUE_INT64, 0, 2147483648LL},
      {"-2147483648", VALUE_INT64, 0, -2147483648LL},
      {"9223372036854775807", VALUE_INT64, 0, INT64_MAX},
      {"-9223372036854775808", VALUE_INT64, 0, INT64_MIN},
      {"123456789012345678901234567890", VALUE_REAL, 1.2345678901234568e29, 0},
      {"-123456789012345678901234567890", VALUE_REAL, -1.2345678901234568e29, 0},
      {"0.1", VALUE_REAL, 0.1, 0},
      {"100000000000000000000.0", VALUE_REAL, 1e20, 0},
  };
  for (const Case& c : cases) {
    const V v = Parse(c.text);
    // The kind is settled first because it tells which field of the value holds the number;
    // reading the other one would compare unrelated bits.
    ASSERT_EQ(v.kind(), c.kind) << c.text;
    if (c.kind == VALUE_INT64)
      EXPECT_EQ(v.raw()->i64, c.i64) << c.text;
    else
      EXPECT_EQ(v.raw()->real, c.real) << c.text;
  }
  // Reals of every size come back bit for bit.
  for (const double d : {0.1, 1.0 / 3.0, 1e20, 123456789.125, -4.9e-324, 1.7976931348623157e308}) {
    const V text = Stringify(V(d));
    EXPECT_EQ(Parse(text.Text().c_str()).raw()->real, d) << text.Text();
  }
}

// ---- references ------------------------------------------------------------------------------

TEST_F(JsonTest, ReferencesBothWays) {
  // Four maps take the indices 0 to 3, so 3 names a live map and 9 does not.
  for (int i = 0; i < 4; ++i) Call("ds_map_create");
  EXPECT_EQ(Stringify(V::Ref(REFTYPE_DS_MAP, 3)).Text(), R"j("@ref ds_map(3)")j");
  const V map = Parse(R"j("@ref ds_map(3)")j");
  ASSERT_EQ(map.kind(), VALUE_REF);
  EXPECT_EQ(RValue_RefType(map.raw()), REFTYPE_DS_MAP);
  EXPECT_EQ(RValue_RefIndex(map.raw()), 3);
  EXPECT_TRUE(Parse(R"j("@ref ds_map(9)")j").IsUndefined()) << "no such map";
  // A string that starts like a reference but cannot be resolved gives undefined. A malformed
  // int64 marker, by contrast, stays text.
  EXPECT_TRUE(Parse(R"j("@ref ds_map(3x)")j").IsUndefined());
  EXPECT_TRUE(Parse(R"j("@ref nonsense(1)")j").IsUndefined());
  EXPECT_TRUE(Parse(R"j("@ref ds_map")j").IsUndefined()) << "no parenthesis";

  // Assets travel by name.
  const AssetKindHooks saved = Asset_Hooks.kinds[ASSET_SPRITE];
  // The hooks are a table shared by the program, so they are swapped for fakes that know one
  // sprite, index 7, and restored at the end. Only EXPECT checks may stand in between: a failing
  // ASSERT returns at once and would leave the fakes in place.
  Asset_Hooks.kinds[ASSET_SPRITE].find = [](const char* name) { return std::string(name) == "spr_car" ? 7 : -1; };
  Asset_Hooks.kinds[ASSET_SPRITE].exists = [](int32_t index) { return index == 7; };
  Asset_Hooks.kinds[ASSET_SPRITE].name = [](int32_t index) { return index == 7 ? "spr_car" : nullptr; };
  const uint32_t spriteType = ASSET_REF_BASE + ASSET_SPRITE;
  EXPECT_EQ(Stringify(V::Ref(spriteType, 7)).Text(), R"j("@ref sprite(spr_car)")j");
  // The fake has no name for index 8, so -1 is written where the name would go.
  EXPECT_EQ(Stringify(V::Ref(spriteType, 8)).Text(), R"j("@ref sprite(-1)")j");
  const V sprite = Parse(R"j("@ref sprite(spr_car)")j");
  EXPECT_EQ(sprite.kind(), VALUE_REF);
  EXPECT_EQ(RValue_RefIndex(sprite.raw()), 7);
  const V missing = Parse(R"j("@ref sprite(spr_gone)")j");
  // A missing asset keeps its reference type and gets index -1, where a missing map gives
  // undefined.
  EXPECT_EQ(RValue_RefType(missing.raw()), spriteType);
  EXPECT_EQ(RValue_RefIndex(missing.raw()), -1);
  Asset_Hooks.kinds[ASSET_SPRITE] = saved;
}

// ---- containers ---------------------------------------------------------------------------------

TEST_F(JsonTest, StructsAndArraysRoundTrip) {
  const V s = NewStruct();
  Set(s, "name", V("road"));
  Set(s, "days", V(30));
  Set(s, "big", V::Int64(int64_t(1) << 60));
  const V inner = Parse("[1, [2, 3], {\"k\": true}]");
  Set(s, "list", inner);
  const V back = Parse(Stringify(s).Text().c_str());
  ASSERT_EQ(back.kind(), VALUE_OBJECT);
  EXPECT_STREQ(back.raw()->obj->m_className, "___struct___");
  EXPECT_EQ(Get(back, "name").Text(), "road");
  EXPECT_EQ(Get(back, "days").Real(), 30);
  // The int64 field is compared directly, so a value that came back as a real would fail too: its
  // bits are different.
  EXPECT_EQ(Get(back, "big").raw()->i64, int64_t(1) << 60);
  const V list = Get(back, "list");
  ASSERT_EQ(list.kind(), VALUE_ARRAY);
  ASSERT_EQ(list.raw()->arr->length, 3);
  // Item 1 of the list is the inner array [2, 3], and item 1 of that is 3.
  EXPECT_EQ(list.raw()->arr->items[1].arr->items[1].real, 3);
  EXPECT_EQ(Stringify(list).Text(), R"j([1,[2,3],{"k":true}])j");
}

TEST_F(JsonTest, CyclesWriteNull) {
  const V map = Call("ds_map_create");
  const V inner = Call("ds_map_create");
  // Adding a map this way marks the entry as a nested map, so the encoder follows it and does not
  // write a bare number.
  Call("ds_map_add_map", {map, V("self"), map});
  Call("ds_map_add_map", {map, V("inner"), inner});
  Call("ds_map_add_map", {inner, V("outer"), map});
  const std::string encoded = Call("json_encode", {map}).Text();
  // Null stands only where a container that is still being written turns up again. The self entry
  // meets its own map at once; the inner map is written in full until its outer entry leads back.
  EXPECT_NE(encoded.find(R"j("self":null)j"), std::string::npos) << encoded;
  EXPECT_NE(encoded.find(R"j("inner":{"outer":null})j"), std::string::npos) << encoded;
  // Unmarked again before the fixture frees them.
  Call("ds_map_delete", {map, V("self")});
  Call("ds_map_delete", {inner, V("outer")});

  const V s = NewStruct();
  Set(s, "me", s);
  const V arr = Parse("[0]");
  // The struct holds the array and the array holds the struct, so the loop runs through both kinds
  // of container, and null appears inside the array.
  RValue_ArraySetElement(const_cast<RValue*>(arr.raw()), s.raw(), nullptr, 0);
  Set(s, "arr", arr);
  const std::string text = Stringify(s).Text();
  EXPECT_NE(text.find(R"j("me":null)j"), std::string::npos) << text;
  EXPECT_NE(text.find(R"j("arr":[null])j"), std::string::npos) << text;
  // The same struct twice side by side is no cycle.
  const V pair = Parse("[0, 0]");
  const V leaf = NewStruct();
  RValue_ArraySetElement(const_cast<RValue*>(pair.raw()), leaf.raw(), nullptr, 0);
  RValue_ArraySetElement(const_cast<RValue*>(pair.raw()), leaf.raw(), nullptr, 1);
  // What counts is being on the current path, not having been seen: the first copy of the leaf is
  // finished when the second begins, so both are written in full.
  EXPECT_EQ(Stringify(pair).Text(), "[{},{}]");
}

TEST_F(JsonTest, NestingBeyondTheLimitIsRefused) {
  std::string deep;
  for (int i = 0; i < kJsonMaxDepth + 1; ++i) deep += "[";
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the message begins with this prefix.
  EXPECT_EQ(ErrorOf("json_parse", {V(deep.c_str())}).rfind("JSON parse error : ", 0), 0u);
  // A value built deeper than the writer goes.
  V value = V(1);
  // Each round puts the value so far into a new one-element array. That gives one array more than
  // the limit around the innermost 1, built without the parser, which would refuse such a text
  // itself.
  for (int i = 0; i < kJsonMaxDepth + 1; ++i) {
    V wrap = Parse("[0]");
    RValue_ArraySetElement(const_cast<RValue*>(wrap.raw()), value.raw(), nullptr, 0);
    value = wrap;
  }
  EXPECT_EQ(ErrorOf("json_stringify", {value}), "json_stringify : value nested deeper than 512 levels");
  std::string ok;
  for (int i = 0; i < kJsonMaxDepth; ++i) ok += "[";
  for (int i = 0; i < kJsonMaxDepth; ++i) ok += "]";
  // The innermost array is empty, so the text is nothing but brackets and must come back
  // unchanged.
  EXPECT_EQ(Stringify(Parse(ok.c_str())).Text(), ok) << "exactly the limit goes both ways";
}

// ---- filters -------------------------------------------------------------------------------------

std::vector<std::string> g_filterKeys;

// A filter gets the key as args[0] and the value as args[1], and its result replaces the value.
// Multiplying reals by ten shows that the result is used, while other kinds pass through so that
// containers keep their contents.
void RecordingFilter(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_filterKeys.push_back(RValue_StringText(&args[0]));
  if (RValue_Kind(&args[1]) == VALUE_REAL)
    RValue_SetReal(result, args[1].real * 10);
  else
    RValue_Assign(result, &args[1]);
}

void NestingFilter(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_filterKeys.push_back(RValue_StringText(&args[0]));
  // A parse of its own, without a filter, in the middle of the outer one.
  const V inner = Call("json_parse", {V("[5]")});
  EXPECT_EQ(inner.raw()->arr->items[0].real, 5) << "the inner parse has no filter";
  RValue_Assign(result, &args[1]);
}

TEST_F(JsonTest, ParseFiltersRunBottomUpWithTheTopLast) {
  g_filterKeys.clear();
  const V v = Call("json_parse", {V(R"j([1, {"a": 2}])j"), Method(&RecordingFilter)});
  // Members come before the container that holds them, and array items from the last to the first:
  // a inside the object, then the object as item 1, then the number as item 0, and the whole value
  // last under an empty key.
  EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"a", "1", "0", ""}));
  EXPECT_EQ(v.raw()->arr->items[0].real, 10);
  g_filterKeys.clear();
  Call("json_parse", {V(R"j([[1], 2])j"), Method(&NestingFilter)});
  // Item 1 is the 2. Then the 1 inside the first item reports key 0, the inner array reports key 0
  // as well, and the top comes last.
  EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"1", "0", "0", ""})) << "the outer filter stays active";
}

TEST_F(JsonTest, AFilterThatCannotBeCalledIsNoFilter) {
  // A number or a string given as the filter is ignored without an error.
  EXPECT_EQ(Call("json_parse", {V("[1]"), V(-5)}).raw()->arr->items[0].real, 1);
  EXPECT_EQ(Call("json_stringify", {Parse("[1]"), V::Bool(false), V("text")}).Text(), "[1]");
}

TEST_F(JsonTest, StringifyFiltersRunTopDown) {
  g_filterKeys.clear();
  const V value = Parse(R"j({"a": [1, 2]})j");
  EXPECT_EQ(Call("json_stringify", {value, V::Bool(false), Method(&RecordingFilter)}).Text(), R"j({"a":[10,20]})j");
  // Writing goes the other way from parsing: the whole value first under an empty key, then each
  // container before its members, and array items in rising order. The filter can thus replace a
  // container before its contents are visited.
  EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"", "a", "0", "1"}));
}

// ---- errors and strictness ----------------------------------------------------------------------

TEST_F(JsonTest, ParseErrorsAndStrictness) {
  EXPECT_EQ(ErrorOf("json_parse", {V(1)}), "json_parse : expects a string argument");
  EXPECT_EQ(ErrorOf("json_parse", {V("{")}), "JSON parse error : unexpected end of data");
  EXPECT_EQ(ErrorOf("json_stringify"), "json_stringify expects a parameter");
  // A complete value followed by more than white space is an error by default.
  EXPECT_EQ(ErrorOf("json_parse", {V("{} {}")}), "JSON parse error : extra characters at the end of JSON");
  EXPECT_EQ(ErrorOf("json_parse", {V("{} \n\t ")}), "") << "trailing white space is fine";
  GameOptions_Settings.jsonAllowTrailing = true;
  // With the option on, the first value is returned and the rest is ignored.
  EXPECT_EQ(Call("json_parse", {V(R"j({"a":1} {"b":2})j")}).kind(), VALUE_OBJECT);
  EXPECT_TRUE(Parse("null").IsUndefined());
}

// ---- maps -----------------------------------------------------------------------------------------

TEST_F(JsonTest, DecodeWrapsAnythingButAnObject) {
  struct Case {
    V argument;
    const char* expected;  // json_encode of the resulting map
  };
  // Text that is not JSON is kept as a string, and so is the text null. A number is wrapped
  // whether it arrives as text or as a number. Inside maps and lists true becomes 1, so encoding
  // does not give the boolean back.
  const std::vector<Case> cases = {
      {V("[1, 2]"), R"j({"default":[1,2]})j"},
      {V("plain words"), R"j({"default":"plain words"})j"},
      {V("null"), R"j({"default":"null"})j"},
      {V("42"), R"j({"default":42})j"},
      {V(7), R"j({"default":7})j"},
      {V(R"j({"a":{"b":[true]}})j"), R"j({"a":{"b":[1]}})j"},
  };
  for (const Case& c : cases) {
    const V map = Call("json_decode", {c.argument});
    ASSERT_EQ(map.kind(), VALUE_REF);
    EXPECT_EQ(RValue_RefType(map.raw()), REFTYPE_DS_MAP);
    EXPECT_EQ(Call("json_encode", {map}).Text(), c.expected);
  }
  const V nested = Call("json_decode", {V(R"j({"l":[1],"m":{}})j")});
  // The marks are what make json_encode write a child as a list or map; without them it would be
  // only an entry that refers to one.
  EXPECT_EQ(Call("ds_map_is_list", {nested, V("l")}).Real(), 1) << "nested children are marked";
  EXPECT_EQ(Call("ds_map_is_map", {nested, V("m")}).Real(), 1);
}

TEST_F(JsonTest, DecodeKeepsWideIntegersAndPresentKeys) {
  const V map = Call("json_decode", {V(R"j({"id":76561198000000000,"n":-3000000000})j")});
  // The number is above 2^53, where doubles no longer hold every integer. This one is a multiple
  // of 16, the spacing of doubles at that size, so it is held exactly.
  EXPECT_EQ(MapValue(map, "id").Real(), 76561198000000000.0);
  EXPECT_EQ(MapValue(map, "n").Real(), -3000000000.0);
  // Into an existing map: a key already present keeps its first value.
  const V into = Call("ds_map_create");
  Call("ds_map_add", {into, V("a"), V("first")});
  // With a target map given, the result is -1 even though the map has been filled, so here -1 is
  // no sign of failure.
  EXPECT_EQ(Json_DecodeToDsMap(R"j({"a":"second","b":2})j", into.Index()), -1);
  EXPECT_EQ(MapValue(into, "a").Text(), "first");
  EXPECT_EQ(MapValue(into, "b").Real(), 2);
  EXPECT_EQ(Json_DecodeToDsMap("[1]", -1), -1) << "only an object makes a map";
}

TEST_F(JsonTest, EncodeOfAMissingMapIsEmpty) {
  EXPECT_EQ(Call("json_encode", {V(99)}).Text(), "");
  const V map = Call("ds_map_create");
  Call("ds_map_add", {map, V("k"), V("v")});
  // JSON keys are strings, so the number 5 is written as the key "5".
  Call("ds_map_add", {map, V(5), V("number key")});
  const std::string pretty = Call("json_encode", {map, V::Bool(true)}).Text();
  EXPECT_NE(pretty.find('\n'), std::string::npos);
  std::string text;
  ASSERT_TRUE(Json_DsMapToText(map.Index(), &text));
  EXPECT_NE(text.find(R"j("5":"number key")j"), std::string::npos) << text;
  // The engine call reports a missing map by returning false, where the builtin gives scripts an
  // empty string.
  EXPECT_FALSE(Json_DsMapToText(99, &text));
}

TEST_F(JsonTest, EngineParseKeepsTheError) {
  V out;
  EXPECT_TRUE(Json_Parse(out.raw(), R"j({"x":[1]})j"));
  EXPECT_EQ(out.kind(), VALUE_OBJECT);
  EXPECT_FALSE(Json_Parse(out.raw(), "[1,"));
  // The kept message is the bare reason, without the "JSON parse error : " prefix that the
  // json_parse builtin puts in front.
  EXPECT_STREQ(Json_LastError(), "unexpected end of data");
}

}  // namespace

}  // namespace json_test
