// The library's JSON writer: empty containers and methods in both layouts,
// the indented layout of nesting, escapes and unescaped names, sorted
// names, integer and real texts, the refused roots (a plain value, a
// container inside itself, nesting past the limit) and non-finite reals as
// the engine's own JSON writes them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "tests/scriptlibs/input/input_fixture.h"

namespace snap_to_json_test {

namespace {

// What each show_error call was given.
std::vector<std::string> g_errors;
void RecordError(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_errors.push_back(argc > 0 ? InputText(&args[0]) : "");
}

QXL_SCRIPT(snap_to_json_test_method) {}

class SnapToJsonTest : public InputLibTest {
 protected:
  void SetUp() override {
    InputLibTest::SetUp();
    g_errors.clear();
  }
  static std::string Json(const CValue& value, bool pretty, bool alphabetise = false) {
    return InputText(Run(qxl_Script___input_snap_to_json, {value, CValue(pretty), CValue(alphabetise)}));
  }
  // A struct from name/value pairs, members made in the order given.
  static CValue Struct(const std::vector<std::pair<const char*, CValue>>& members) {
    CValue s = CValue::NewStruct();
    for (const auto& m : members) CallBuiltin("variable_struct_set", {s, CValue(m.first), m.second});
    return s;
  }
  static CValue Array(const std::vector<CValue>& elements) {
    CValue a = CallBuiltin("array_create", {CValue(0)});
    for (const CValue& e : elements) CallBuiltin("array_push", {a, e});
    return a;
  }
  static CValue Method() { return CValue::Method(&qxl_Script_snap_to_json_test_method, nullptr); }
};

TEST_F(SnapToJsonTest, EmptyContainersAndMethodsInBothLayouts) {
  const struct {
    const char* what;
    CValue value;
    const char* compact;
    const char* pretty;
  } cases[] = {
      {"empty struct", CValue::NewStruct(), "{}", "{}"},
      {"empty array", Array({}), "[]", "[]"},
      // A method member leaves no trace, but the pretty struct still opens.
      {"methods only", Struct({{"m", Method()}, {"n", Method()}}), "{}", "{\n\n}"},
      {"method and undefined in an array", Array({Method(), CValue()}), "[null,null]", "[\n    null,\n    null\n]"},
      {"method member skipped", Struct({{"m", Method()}, {"x", CValue(1)}, {"n", Method()}}), "{\"x\":1}",
       "{\n    \"x\" : 1\n}"},
      // One member each: the order of a struct's members is the engine's.
      {"empty struct nested", Struct({{"s", CValue::NewStruct()}}), "{\"s\":{}}", "{\n    \"s\" : {}\n}"},
      {"empty array nested", Struct({{"a", Array({})}}), "{\"a\":[]}", "{\n    \"a\" : []\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Json(c.value, false), c.compact);
    EXPECT_EQ(Json(c.value, true), c.pretty);
  }
}

TEST_F(SnapToJsonTest, TheSevenLineExampleByteForByte) {
  // b is made first: sorting puts a before it.
  const CValue value = Struct({{"b", Array({CValue(1), CValue("x")})}, {"a", CValue(true)}});
  EXPECT_EQ(Json(value, true, true),
            "{\n"
            "    \"a\" : true,\n"
            "    \"b\" : [\n"
            "        1,\n"
            "        \"x\"\n"
            "    ]\n"
            "}");
  EXPECT_EQ(Json(value, false, true), "{\"a\":true,\"b\":[1,\"x\"]}");
  // Unsorted, the members come in the engine's listing order, which follows its name table.
  const std::string unsorted = Json(value, false);
  EXPECT_TRUE(unsorted == "{\"b\":[1,\"x\"],\"a\":true}" || unsorted == "{\"a\":true,\"b\":[1,\"x\"]}") << unsorted;
  // A struct inside an array inside a struct closes at each indent.
  const CValue nested = Struct({{"list", Array({Struct({{"k", CValue(false)}})})}});
  EXPECT_EQ(Json(nested, true), "{\n    \"list\" : [\n        {\n            \"k\" : false\n        }\n    ]\n}");
}

TEST_F(SnapToJsonTest, EscapesNamesSortingAndIntegers) {
  // The five escapes, backslash first: a backslash-n already in the text
  // is not mistaken for a line feed.
  const CValue text("back\\ line\n return\r tab\t quote\" written\\n");
  EXPECT_EQ(Json(Array({text}), false), "[\"back\\\\ line\\n return\\r tab\\t quote\\\" written\\\\n\"]");
  // Other control characters and bytes above 127 pass as they are.
  EXPECT_EQ(Json(Array({CValue("\x01 \xc3\xa9")}), false), "[\"\x01 \xc3\xa9\"]");
  // A member name is written as it is.
  EXPECT_EQ(Json(Struct({{"say \"hi\"", CValue(1)}}), false), "{\"say \"hi\"\":1}");

  const CValue names = Struct({{"a", CValue(1)}, {"__players", CValue(2)}, {"B", CValue(3)}, {"__mouse", CValue(4)}});
  EXPECT_EQ(Json(names, false, true), "{\"B\":3,\"__mouse\":4,\"__players\":2,\"a\":1}");
  // Unsorted, the names come in the engine's listing order.
  const CValue listed = CallBuiltin("variable_struct_get_names", {names});
  std::string engineOrder = "{";
  for (int32_t i = 0; i < listed.Length(); ++i)
    engineOrder += (i > 0 ? ",\"" : "\"") + InputText(listed[i]) +
                   "\":" + InputText(InputMember(names, InputText(listed[i]).c_str()));
  engineOrder += "}";
  EXPECT_EQ(Json(names, false, false), engineOrder);
  EXPECT_EQ(InputText(Run(qxl_Script___input_snap_to_json, {names})), engineOrder);
  // Options follow the truth test: above 0.5 is true.
  EXPECT_EQ(InputText(Run(qxl_Script___input_snap_to_json, {names, CValue(0.4), CValue(0.6)})),
            "{\"B\":3,\"__mouse\":4,\"__players\":2,\"a\":1}");

  EXPECT_EQ(Json(Array({CValue::Int32(-7), CValue::Int64(int64_t{1} << 40), CValue(false)}), false),
            "[-7,1099511627776,false]");
}

TEST_F(SnapToJsonTest, RealsAsFixedPointWithTrailingZerosRemoved) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {100, "100"},
               {0.5, "0.5"},
               {-3.25, "-3.25"},
               {1.0 / 3, "0.3333333333"},
               {2.00000000004, "2"},
               {-1e-13, "-0"},
               {1e15, "1000000000000000"}};
  for (const auto& c : cases)
    EXPECT_EQ(Json(Array({CValue(c.value)}), false), std::string("[") + c.text + "]") << c.value;
}

TEST_F(SnapToJsonTest, NonFiniteRealsReadBackAsTheEngineWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const CValue values = Array({CValue(inf), CValue(-inf), CValue(std::nan(""))});
  const std::string engine = InputText(CallBuiltin("json_stringify", {values}));
  EXPECT_EQ(Json(values, false), engine);
  const CValue back = CallBuiltin("json_parse", {CValue(Json(values, true).c_str())});
  EXPECT_TRUE(std::isinf(back[0].Real()) && back[0].Real() > 0);
  EXPECT_TRUE(std::isinf(back[1].Real()) && back[1].Real() < 0);
  EXPECT_TRUE(std::isnan(back[2].Real()));
}

TEST_F(SnapToJsonTest, RefusedRootsGiveEmptyTextAfterShowError) {
  CReplacedBuiltin errors("show_error", &RecordError);
  const CValue self = Struct({{"name", CValue("loop")}});
  CallBuiltin("variable_struct_set", {self, CValue("self"), self});
  CValue deep = Array({});
  for (int32_t level = 1; level < kInputSnapMaxDepth; ++level) deep = CallBuiltin("array_create", {CValue(1), deep});
  const std::string notContainer = "__value not struct or array. Returning empty string\n ";
  const std::string tooDeep = "__value nesting too deep. Returning empty string\n ";
  const struct {
    const char* what;
    CValue value;
    std::string error;
  } cases[] = {
      {"number", CValue(5), notContainer},
      {"string", CValue("{}"), notContainer},
      {"undefined", CValue(), notContainer},
      {"struct inside itself", self, tooDeep},
      {"one level too deep", Array({deep}), tooDeep},
  };
  for (const auto& c : cases) {
    for (const bool pretty : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pretty ? " pretty" : " compact"));
      g_errors.clear();
      EXPECT_EQ(Json(c.value, pretty), "");
      EXPECT_EQ(g_errors, std::vector<std::string>{c.error});
    }
  }
  // At the limit itself the text is written.
  g_errors.clear();
  EXPECT_EQ(Json(deep, false),
            std::string(size_t(kInputSnapMaxDepth - 1), '[') + "[]" + std::string(size_t(kInputSnapMaxDepth - 1), ']'));
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(SnapToJsonTest, TheEngineShowErrorRaisesTheMessage) {
  EXPECT_EQ(MessageOf([] { Run(qxl_Script___input_snap_to_json, {CValue(5)}); }),
            "__value not struct or array. Returning empty string\n ");
  // The writer is usable again at once.
  EXPECT_EQ(Json(Array({CValue(2)}), false), "[2]");
}

}  // namespace

}  // namespace snap_to_json_test
