// The string built-ins through the built-in table: each built-in's main
// cases as tables, positions at and past both ends, empty texts, characters
// of 1 to 4 bytes, malformed UTF-8 (cut-short characters, stray
// continuation bytes), the placeholder and range rules, and the errors.
// Case mapping runs under C.UTF-8, set by the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/Nursery.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/value/Utf8.h"
#include "tests/script/script_fixture.h"
#include "tests/support/error_text.h"

namespace string_builtins_test {

namespace {

// a (1 byte), e-acute (2), euro sign (3), grinning face (4), b (1).
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
// These constants are single characters of 2, 3 and 4 bytes. Cases that mix them with ASCII can
// tell a count in characters from a count in bytes.
const char* const kEAcute = "\xC3\xA9";
const char* const kEuro = "\xE2\x82\xAC";
const char* const kFace = "\xF0\x9F\x98\x80";

// Joins constants and literals that the preprocessor cannot paste together. The parts are read as
// C strings, so none may be null or carry a zero byte inside.
std::string Cat(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

// An argument of a case: any value, also a std::string.
struct TArg : CValue {
  using CValue::CValue;
  // Inheriting the constructors does not bring in the one that takes a CValue, so it is declared
  // here. Both conversions are implicit so that a brace list can mix numbers, texts, arrays and
  // functions.
  TArg(const CValue& value) : CValue(value) {}  // NOLINT: cases list values directly
  TArg(const std::string& text) : CValue(text.c_str()) {}  // NOLINT
};

// Log shared by RecordVisit and the foreach tests. It only grows during a walk, so whoever
// compares it must clear it first.
std::string g_visits;

// A compiled function for string_foreach: records "(character,position)".
RValue* RecordVisit(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  // The first argument is the character and the second its position. A null text is logged as "?"
  // so that the mismatch shows in the comparison instead of ending the process.
  const char* text = RValue_StringText(args[0]);
  g_visits += "(" + std::string(text ? text : "?") + "," + std::to_string(static_cast<int>(args[1]->real)) + ")";
  return result;
}

// Raises at its second call.
RValue* RaiseOnSecond(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  // The test is on the position and not on a counter, so this raises at the second call only for a
  // walk that starts at position 1 and goes forward.
  if (args[1]->real == 2.0) Error_Raise("stop at %d", 2);
  return result;
}

// Calls a built-in by name; a raised error is returned in *message and the
// result is what the built-in had set by then.
CValue Call(const char* name, const std::vector<TArg>& args, std::string* message = nullptr) {
  // A name that is not in the table gives a negative index. The checks here record a failure but
  // do not stop, because a gtest ASSERT cannot be used in a function that returns a value.
  const int32_t index = BuiltinFunction_IndexOf(name);
  EXPECT_GE(index, 0) << name;
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  std::vector<RValue> bytes;
  // The entries of args must outlive the invocation, since the array handed to the built-in is
  // made of plain copies of their fields.
  for (const TArg& a : args) bytes.push_back(a.v);  // a byte copy, as the runtime passes
  CValue result;
  // The result is declared outside the lambda, so whatever the built-in stored before raising is
  // still there afterwards. The tests for refused byte writes and for split errors depend on this.
  const std::string error = MessageOf([&] {
    BuiltinFunction_Invoke(index, &result.v, nullptr, nullptr, static_cast<int32_t>(bytes.size()), bytes.data());
  });
  // With a message pointer the caller judges the outcome, and a call that raised nothing yields
  // the text "(no error)". Without one, a raised error fails the running test.
  if (message) *message = error;
  else if (error != "(no error)") ADD_FAILURE() << name << " raised " << error;
  return result;
}

// Keeps the message and drops the result. If the built-in does not raise, the return value is "(no
// error)", so a comparison with an expected message fails visibly.
std::string Error(const char* name, const std::vector<TArg>& args) {
  std::string message;
  Call(name, args, &message);
  return message;
}

// Builds a script array from a brace list, in list order from index 0. An empty list gives an
// array of length 0, which several cases use as an argument.
CValue Array(std::initializer_list<CValue> items) {
  RValue v;
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  v.arr = Array_Create();
  int32_t i = 0;
  for (const CValue& item : items) RValue_ArraySetElement(&v, &item.v, nullptr, i++);
  return CValue::Adopt(v);
}

// Elements as texts; an element that is not a string shows as "#kind".
std::vector<std::string> Texts(const CValue& array) {
  // Turns a script array into a vector that gtest can compare and print. Showing a non-string
  // element as "#" and its kind makes a wrongly typed piece differ from the expected text.
  std::vector<std::string> out;
  EXPECT_EQ(array.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  for (int32_t i = 0; i < array.Length(); ++i) {
    const CValue e = array[i];
    out.push_back(e.Kind() == VALUE_STRING ? std::string(e.Text()) : "#" + std::to_string(e.Kind()));
  }
  return out;
}

// Gives each test a newly registered built-in table and a known character locale, then puts the
// locale back. A test that calls built-ins through Call needs this fixture, since the lookup by
// name goes through that table.
class StringBuiltinsTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    // A null locale name only asks for the current one. The answer is copied into a std::string at
    // once, because the next setlocale call may overwrite the buffer it points to.
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
    // setlocale returns null when the system lacks this locale. The assertion then ends the set-up
    // and the test body does not run, while TearDown still does, which is why the old name is
    // saved first.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The table is emptied before the group is registered, so entries left from elsewhere do not
    // mix with the ones under test.
    BuiltinFunction_Free();
    CoreGroup_Register();
    g_visits.clear();
  }
  void TearDown() override {
    BuiltinFunction_Free();
    Nursery_Reset();
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later in the same binary.
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
    ScriptWorldTest::TearDown();
  }

  // Name of the LC_CTYPE locale that was active before the test, held as an own copy until
  // TearDown.
  std::string savedLocale_;
};

// One row of a table: the built-in's name, its arguments and the exact bytes of the text it must
// return. The expected text is a std::string so that rows can use Cat.
struct TextCase {
  const char* function;
  std::vector<TArg> args;
  std::string expected;
};

// The same kind of row for built-ins that return a number. The comparison is exact, which suits
// the whole numbers that the tables expect: positions, counts, byte values and code points.
struct NumberCase {
  const char* function;
  std::vector<TArg> args;
  double expected;
};

// Runs the rows in order through Call, so a row whose built-in raises an error is reported too.
// The row index in the failure text is the way to find the row, as many rows share a function
// name.
void ExpectTexts(const std::vector<TextCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const TextCase& c = cases[i];
    const CValue r = Call(c.function, c.args);
    // This has to be an ASSERT, because the next checks read the result as a string, which is not
    // valid for another kind. It leaves this helper, so the rows after it are not run.
    ASSERT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_STRING)) << c.function << " case " << i;
    EXPECT_EQ(std::string(r.Text()), c.expected) << c.function << " case " << i;
    // The record's length is the text's length.
    EXPECT_EQ(r.v.str->length, c.expected.size()) << c.function << " case " << i;
  }
}

// Unlike ExpectTexts, this goes on after a wrong kind, since reading the number field needs no
// pointer and the later rows still give useful results.
void ExpectNumbers(const std::vector<NumberCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const NumberCase& c = cases[i];
    const CValue r = Call(c.function, c.args);
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_REAL)) << c.function << " case " << i;
    EXPECT_EQ(r.v.real, c.expected) << c.function << " case " << i;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversion and formatting

TEST_F(StringBuiltinsTest, StringGivesTextFormsAndFillsPlaceholders) {
  // Whole numbers print without decimals and other numbers with two, so 1.5 becomes "1.50" and 3
  // stays "3". The value -0.125 lies exactly between two results and goes to the even digit,
  // "-0.12". Placeholder n takes the value n places after the format, and one without a value, or
  // written as "{01}", "{-1}" or "{ 0}", stays in the text.
  ExpectTexts({
      {"string", {1.5}, "1.50"},
      {"string", {3}, "3"},
      {"string", {-0.125}, "-0.12"},
      {"string", {std::nan("")}, "NaN"},
      {"string", {-INFINITY}, "-inf"},
      {"string", {true}, "1"},
      {"string", {CValue()}, "undefined"},
      {"string", {kMixed}, kMixed},
      // The single argument is never a format.
      {"string", {"{0}"}, "{0}"},
      {"string", {"{1}{0}", "a", "b"}, "ba"},
      {"string", {"{2}", "a"}, "{2}"},
      {"string", {"{0}{0}", "x"}, "xx"},
      // A value's text is not scanned again.
      {"string", {"{0}{1}", "{1}", "y"}, "{1}y"},
      {"string", {"{ 0}{0", "x"}, "{ 0}{0"},
      {"string", {"{01}{-1}", "x", "y"}, "{01}{-1}"},
      {"string", {"a{1}b{0}", 1, 2.5}, "a2.50b1"},
      {"string", {Cat({kEuro, "{0}", kFace}), kEAcute}, Cat({kEuro, kEAcute, kFace})},
      // A first argument that is not a string is printed alone.
      {"string", {5, "x"}, "5"},
      {"string_ext", {"{0}-{1}", Array({"a", 2})}, "a-2"},
      {"string_ext", {"{0}", Array({})}, "{0}"},
      {"string_ext", {"", Array({"a"})}, ""},
  });
}

TEST_F(StringBuiltinsTest, PlaceholdersBeyondAThousandValues) {
  // The values array holds pointers into these strings, so this vector gets its full size at the
  // start and is not resized afterwards.
  std::vector<std::string> texts(1001);
  std::vector<const char*> values(1001);
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i] = "v" + std::to_string(i);
    values[i] = texts[i].c_str();
  }
  CValue r;
  // With 1001 values the indices run from 0 to 1000. "{1000}" is therefore the last that can be
  // filled and "{1001}" the first that stays as written.
  String_FormatPlaceholders(&r.v, "{1000}|{999}|{1001}", values.data(), 1001);
  EXPECT_STREQ(r.Text(), "v1000|v999|{1001}");
  // The count decides what exists, not the array: it is 0 here, so "{0}" stays although the
  // pointer leads to filled entries.
  String_FormatPlaceholders(&r.v, "{0}", values.data(), 0);
  EXPECT_STREQ(r.Text(), "{0}");
}

TEST_F(StringBuiltinsTest, StringFormatPadsAndRounds) {
  // The width covers the part before the decimal point. For 3.14159 with 5 and 2, "3" is padded to
  // five characters and ".14" follows, eight in all. Strings pass through without padding.
  // ansi_char uses the low byte of its number, so 256 + 65 and -191 both give 65, and 233 gives
  // the single byte 0xE9 instead of a UTF-8 pair.
  ExpectTexts({
      {"string_format", {3.14159, 5, 2}, "    3.14"},
      {"string_format", {-2.345, 1, 1}, "-2.3"},
      {"string_format", {12, 5, 0}, "   12"},
      {"string_format", {1, 0, 0}, "1"},
      {"string_format", {2.5, -3, -1}, "2"},  // negatives count as 0; ties to even
      {"string_format", {0.5, 0, 3}, "0.500"},
      {"string_format", {"abc", 1, 1}, "abc"},
      {"string_format", {kMixed, 9, 9}, kMixed},
      {"ansi_char", {65}, "A"},
      {"ansi_char", {0}, ""},
      {"ansi_char", {256 + 65}, "A"},
      {"ansi_char", {-191}, "A"},
      {"ansi_char", {233}, "\xE9"},
  });
  // A width and precision past the result's room are cut, not overrun.
  const CValue huge = Call("string_format", {1e300, 2000000000, 2000000000});
  ASSERT_EQ(huge.Kind(), static_cast<uint32_t>(VALUE_STRING));
  // The number 1e300 has 301 digits before its point, so the value would pass this limit even
  // without padding.
  EXPECT_LE(std::string(huge.Text()).size(), 255u);
}

TEST_F(StringBuiltinsTest, ConversionErrors) {
  // The messages are compared in full, and they count arguments differently: string_ext starts at
  // 0, while string_format calls its first argument number 1.
  EXPECT_EQ(Error("string_ext", {5, Array({})}), "string_ext :: argument 0 is not a string");
  EXPECT_EQ(Error("string_ext", {"{0}", 5}), "string_ext :: argument 1 is not an array");
  EXPECT_EQ(Error("string_format", {CValue(), 1, 1}),
            "string_format argument 1 incorrect type (undefined) expecting a Number (ZqrGR)");
}

// ---------------------------------------------------------------------------
// Length and character access

TEST_F(StringBuiltinsTest, LengthsCountCharactersAndBytes) {
  // kMixed has 5 characters and 1 + 2 + 3 + 4 + 1 = 11 bytes. In "a\xF0\x9F" the lead byte asks
  // for four bytes and two are there, and these count as one character, which makes 2.
  ExpectNumbers({
      {"string_length", {""}, 0},
      {"string_length", {"abc"}, 3},
      {"string_length", {kMixed}, 5},
      {"string_length", {kEAcute}, 1},
      {"string_length", {12.5}, 5},  // the text "12.50"
      {"string_byte_length", {kMixed}, 11},
      {"string_byte_length", {kEAcute}, 2},
      {"string_byte_length", {""}, 0},
      // Malformed: a cut-short lead byte and a stray continuation byte.
      {"string_length", {"a\xF0\x9F"}, 2},
      {"string_byte_length", {"\x82" "a"}, 2},
  });
}

TEST_F(StringBuiltinsTest, CharAtAndOrdAtAtBothEnds) {
  // Positions count characters from 1. Anything below 1 means the first character, and anything
  // past the last gives an empty text. The lengths of stray bytes follow from one bit: 0x82 has
  // bit 0x20 clear and takes two bytes, while 0xA9 has it set and takes three.
  ExpectTexts({
      {"string_char_at", {"abc", 0}, "a"},
      {"string_char_at", {"abc", -5}, "a"},
      {"string_char_at", {"abc", 1}, "a"},
      {"string_char_at", {"abc", 3}, "c"},
      {"string_char_at", {"abc", 4}, ""},
      {"string_char_at", {"abc", 2147483647}, ""},
      {"string_char_at", {"", 1}, ""},
      {"string_char_at", {kMixed, 2}, kEAcute},
      {"string_char_at", {kMixed, 3}, kEuro},
      {"string_char_at", {kMixed, 4}, kFace},
      {"string_char_at", {kMixed, 5}, "b"},
      {"string_char_at", {kMixed, 6}, ""},
      // A four-byte lead cut short by the end gives what is there.
      {"string_char_at", {"a\xF0\x9F", 2}, "\xF0\x9F"},
      {"string_char_at", {"a\xF0\x9F", 3}, ""},
      // A stray continuation byte starts a character by the lead-byte rule.
      {"string_char_at", {"\x82" "bc", 1}, "\x82" "b"},
      {"string_char_at", {"\xA9" "bcd", 1}, "\xA9" "bc"},
  });
  // One position past the last character reads as 0 and anything further as -1, so an empty text
  // gives 0 at 1 and -1 at 2. In the cut-short case 0xE2 supplies 0x2000 and 0x82 supplies 0x80,
  // and the absent third byte adds nothing, hence 0x2080.
  ExpectNumbers({
      {"string_ord_at", {"abc", 0}, 97},
      {"string_ord_at", {"abc", 3}, 99},
      {"string_ord_at", {"abc", 4}, 0},
      {"string_ord_at", {"abc", 5}, -1},
      {"string_ord_at", {"abc", 2147483647}, -1},
      {"string_ord_at", {"", 1}, 0},
      {"string_ord_at", {"", 2}, -1},
      {"string_ord_at", {kMixed, 2}, 0xE9},
      {"string_ord_at", {kMixed, 3}, 0x20AC},
      {"string_ord_at", {kMixed, 4}, 0x1F600},
      {"string_ord_at", {kMixed, 6}, 0},
      // Missing bytes decode as zero bits; the terminator is not passed.
      {"string_ord_at", {"a\xE2\x82", 2}, 0x2080},
  });
}

TEST_F(StringBuiltinsTest, ByteAtClampsToTheText) {
  // Positions count bytes from 1 and are pulled into the text at both ends, so 10 on "abc" reads
  // the last byte, 99. An empty text has no byte to read and gives 0.
  const std::vector<NumberCase> cases = {
      {"string_byte_at", {"abc", 10}, 99},
      {"string_byte_at", {"abc", 0}, 97},
      {"string_byte_at", {"abc", -3}, 97},
      {"string_byte_at", {"abc", 2}, 98},
      {"string_byte_at", {kEAcute, 2}, 0xA9},
      {"string_byte_at", {kMixed, 11}, 98},
      {"string_byte_at", {"", 1}, 0},
      {"string_byte_at", {"", -1}, 0},
  };
  ExpectNumbers(cases);
  // The direct form follows the same rule.
  for (const NumberCase& c : cases) EXPECT_EQ(string_byte_at_direct(&c.args[0].v, &c.args[1].v), c.expected);
}

TEST_F(StringBuiltinsTest, SetByteAtCopiesAndRefusesOutsideTheText) {
  // The new value is cut to its low byte, so 256 + 66 writes 66, a "B". The write ignores
  // character borders and may leave a lone continuation byte, as in "A\xA9". For the zero byte,
  // ExpectTexts also requires the record's length to be 1 and not 3.
  ExpectTexts({
      {"string_set_byte_at", {"abc", 2, 65}, "aAc"},
      {"string_set_byte_at", {"abc", 3, 256 + 66}, "abB"},
      {"string_set_byte_at", {kEAcute, 1, 65}, "A\xA9"},
      // A zero byte ends the new text there.
      {"string_set_byte_at", {"abc", 2, 0}, "a"},
  });
  // The positions that string_byte_at would pull into the text are errors when writing.
  struct Refused {
    const char* text;
    int position;
  };
  // The four rows are one past the end, zero, the smallest int and an empty text. The smallest int
  // is written as a subtraction because 2147483648 does not fit an int literal.
  for (const Refused& c : {Refused{"abc", 4}, Refused{"abc", 0}, Refused{"abc", -2147483647 - 1},
                           Refused{"", 1}}) {
    std::string message;
    const CValue r = Call("string_set_byte_at", {c.text, c.position, 65}, &message);
    EXPECT_EQ(message, "string_set_byte_at : index beyond end of string") << c.position;
    ASSERT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(r.Text(), c.text);  // the unchanged copy is the result
  }
  // The argument's own text is never written.
  const CValue source("abc");
  // The same value object is passed in and read again afterwards, so a write into the argument's
  // own text would show here. The call's result does not matter.
  Call("string_set_byte_at", {source, 1, 90});
  EXPECT_STREQ(source.Text(), "abc");
}

// ---------------------------------------------------------------------------
// Searching

TEST_F(StringBuiltinsTest, PosAndPosExtFindTheFirstMatchAtACharacterStart) {
  // The text to find comes first, and 0 means not found. An empty one matches at the start
  // position, but no further than one past the last character, so 10 on "abc" gives 4. A start of
  // 0 counts as 1, while a negative start finds nothing. In the row with "\xA9", the first such
  // byte lies inside e-acute and the second starts character 2.
  ExpectNumbers({
      {"string_pos", {"", "abc"}, 1},
      {"string_pos", {"", ""}, 1},
      {"string_pos", {"b", "abc"}, 2},
      {"string_pos", {"c", "abc"}, 3},
      {"string_pos", {"d", "abc"}, 0},
      {"string_pos", {"abcd", "abc"}, 0},
      {"string_pos", {"a", ""}, 0},
      {"string_pos", {kEuro, kMixed}, 3},
      {"string_pos", {Cat({kFace, "b"}), kMixed}, 4},
      {"string_pos", {"b", kMixed}, 5},
      // Bytes that match inside a character are no match.
      {"string_pos", {"\x82\xAC", kMixed}, 0},
      {"string_pos", {"\xA9", Cat({kEAcute, "\xA9"})}, 2},
      {"string_pos", {"1", 2021}, 4},
      {"string_pos_ext", {"b", "abcb", 3}, 4},
      {"string_pos_ext", {"b", "abcb", -1}, 0},
      {"string_pos_ext", {"b", "abcb", 0}, 2},
      {"string_pos_ext", {"b", "abcb", 1}, 2},
      {"string_pos_ext", {"b", "abcb", 4}, 4},
      {"string_pos_ext", {"b", "abcb", 5}, 0},
      {"string_pos_ext", {"", "abc", 2}, 2},
      {"string_pos_ext", {"", "abc", 10}, 4},
      {"string_pos_ext", {"", "", 3}, 1},
      {"string_pos_ext", {kEuro, Cat({kEuro, "a", kEuro}), 2}, 3},
  });
}

TEST_F(StringBuiltinsTest, LastPosAndCountSeeOverlappingMatches) {
  // Matches may overlap: "aa" starts at 1, 2 and 3 in "aaaa", so the last position and the count
  // are both 3. The start argument limits where a match begins, not where it ends, so from 2 the
  // match covers characters 2 and 3. For an empty text to find, string_last_pos gives the
  // character count, but the form with a start can give one more.
  ExpectNumbers({
      {"string_last_pos", {"", "abc"}, 3},
      {"string_last_pos", {"", ""}, 0},
      {"string_last_pos", {"b", "abcb"}, 4},
      {"string_last_pos", {"aa", "aaaa"}, 3},
      {"string_last_pos", {"x", "abc"}, 0},
      {"string_last_pos", {"abcd", "abc"}, 0},
      {"string_last_pos", {kEAcute, Cat({kEAcute, "a", kEAcute})}, 3},
      {"string_last_pos", {"\xA9", Cat({kEAcute, "a"})}, 0},
      {"string_last_pos_ext", {"b", "abcb", 3}, 2},
      {"string_last_pos_ext", {"c", "abc", 10}, 3},
      {"string_last_pos_ext", {"b", "abcb", 0}, 0},
      {"string_last_pos_ext", {"b", "abcb", -1}, 0},
      {"string_last_pos_ext", {"b", "abcb", 1}, 0},
      {"string_last_pos_ext", {"aa", "aaaa", 2}, 2},
      {"string_last_pos_ext", {"", "abc", 2}, 2},
      {"string_last_pos_ext", {"", "abc", 10}, 4},
      {"string_last_pos_ext", {kFace, kMixed, 4}, 4},
      {"string_last_pos_ext", {kFace, kMixed, 3}, 0},
      {"string_count", {"", "abc"}, 3},
      {"string_count", {"", ""}, 0},
      {"string_count", {"aa", "aaaa"}, 3},
      {"string_count", {"a", "banana"}, 3},
      {"string_count", {"an", "banana"}, 2},
      {"string_count", {"ana", "banana"}, 2},
      {"string_count", {"x", ""}, 0},
      {"string_count", {kEAcute, Cat({kEAcute, kEuro, kEAcute})}, 2},
      {"string_count", {"\x82", Cat({kEuro, kEuro})}, 0},
  });
}

TEST_F(StringBuiltinsTest, StartsAndEndsWithCompareBytes) {
  // A row of plain C strings is enough here, since both arguments are texts and the result is a
  // yes or no.
  struct Case {
    const char* function;
    const char* text;
    const char* part;
    bool expected;
  };
  const std::string mixed = kMixed;
  // A part may end or begin in the middle of a character: "a\xC3" is accepted as a start of kMixed
  // although it holds half of e-acute. The searches above reject such matches.
  const Case cases[] = {
      {"string_starts_with", "abc", "ab", true},   {"string_starts_with", "abc", "", true},
      {"string_starts_with", "ab", "abc", false},  {"string_starts_with", "", "", true},
      {"string_starts_with", "abc", "b", false},   {"string_starts_with", kMixed, "a\xC3", true},
      {"string_ends_with", "abc", "bc", true},     {"string_ends_with", "abc", "abcd", false},
      {"string_ends_with", kMixed, "\x80" "b", true}, {"string_ends_with", "abc", "", true},
      {"string_ends_with", "abc", "ab", false},
  };
  for (const Case& c : cases) {
    const CValue r = Call(c.function, {c.text, c.part});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_BOOL)) << c.function;
    // A boolean result is stored as a number, so nonzero means true. The kind is checked
    // separately because a real would pass this comparison too.
    EXPECT_EQ(r.v.real != 0.0, c.expected) << c.function << " " << c.text << " " << c.part;
  }
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(StringBuiltinsTest, CopyDeleteAndInsertByCharacterPositions) {
  // string_copy takes a position below 1 as the first character and cuts a count that is too long.
  // In string_delete a negative position counts from the end, and a negative count removes
  // backwards including the position: 3 and -2 on "abcdef" remove "c" and "b". The smallest int as
  // a count is its own case because it cannot be negated within an int. string_insert puts the
  // text before the given character, or at the end when the position is past it.
  ExpectTexts({
      {"string_copy", {"abc", 0, 2}, "ab"},
      {"string_copy", {"abc", 5, 2}, ""},
      {"string_copy", {"abc", 4, 2}, ""},
      {"string_copy", {"abc", 2, -1}, ""},
      {"string_copy", {"abc", 2, 10}, "bc"},
      {"string_copy", {"abc", 3, 1}, "c"},
      {"string_copy", {"", 1, 1}, ""},
      {"string_copy", {kMixed, 2, 3}, Cat({kEAcute, kEuro, kFace})},
      {"string_copy", {"a\xF0\x9F", 2, 5}, "\xF0\x9F"},
      {"string_delete", {"abcdef", -2, 1}, "abcdf"},
      {"string_delete", {"abcdef", 3, -2}, "adef"},
      {"string_delete", {"abc", 0, 1}, "bc"},
      {"string_delete", {"abc", 1, 100}, ""},
      {"string_delete", {"abc", 10, 1}, "ab"},  // past the end: the last character
      {"string_delete", {"abc", -10, 1}, "bc"},
      {"string_delete", {"abc", 2, -100}, "c"},
      {"string_delete", {"abc", 2, 0}, "abc"},
      {"string_delete", {"abc", 2, -2147483647 - 1}, "c"},
      {"string_delete", {"", 1, 1}, ""},
      {"string_delete", {kMixed, 2, 2}, Cat({"a", kFace, "b"})},
      {"string_delete", {kMixed, -2, -2}, Cat({"a", kEAcute, "b"})},
      {"string_insert", {"X", "abc", 10}, "abcX"},
      {"string_insert", {"X", "abc", 4}, "abcX"},
      {"string_insert", {"X", "abc", 0}, "Xabc"},
      {"string_insert", {"X", "abc", 2}, "aXbc"},
      {"string_insert", {"", "abc", 2}, "abc"},
      {"string_insert", {"X", "", 5}, "X"},
      {"string_insert", {"X", Cat({kEAcute, kEuro}), 2}, Cat({kEAcute, "X", kEuro})},
      {"string_insert", {kFace, "ab", 2}, Cat({"a", kFace, "b"})},
  });
}

TEST_F(StringBuiltinsTest, ReplaceAndRepeat) {
  // Replacement goes from left to right and goes on after each match, so "aaa" with "aa" gives
  // "ba", and "aa" with "a" replaced by "aa" gives "aaaa" without looping. An empty search text
  // changes nothing. A match that starts inside a character, even a cut-short one, is left alone.
  ExpectTexts({
      {"string_replace_all", {"aaaa", "aa", "b"}, "bb"},
      {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
      {"string_replace", {"aaaa", "aa", "b"}, "baa"},
      {"string_replace", {"xaya", "a", "bc"}, "xbcya"},
      {"string_replace_all", {"abc", "", "x"}, "abc"},
      {"string_replace", {"abc", "", "x"}, "abc"},
      {"string_replace_all", {"abc", "d", "x"}, "abc"},
      {"string_replace_all", {"", "a", "b"}, ""},
      {"string_replace_all", {"abab", "ab", ""}, ""},
      {"string_replace_all", {"a.b.c", ".", "--"}, "a--b--c"},
      {"string_replace_all", {"aa", "a", "aa"}, "aaaa"},
      {"string_replace_all", {Cat({"a", kEuro, "b", kEuro}), kEuro, "e"}, "aebe"},
      {"string_replace_all", {kMixed, kFace, kEAcute}, Cat({"a", kEAcute, kEuro, kEAcute, "b"})},
      {"string_replace_all", {kEuro, "\x82", "x"}, kEuro},
      {"string_replace_all", {"a\xF0\x9F", "\x9F", "x"}, "a\xF0\x9F"},
      {"string_repeat", {"ab", 3}, "ababab"},
      {"string_repeat", {"ab", 1}, "ab"},
      {"string_repeat", {"ab", 0}, ""},
      {"string_repeat", {"ab", -1}, ""},
      {"string_repeat", {"", 5}, ""},
      {"string_repeat", {kEAcute, 2}, Cat({kEAcute, kEAcute})},
  });
  // Two bytes repeated 2147483647 times make 4294967294, and the terminator makes 4294967295. The
  // size must be computed without wrapping in a signed 32-bit number for this message to appear.
  EXPECT_EQ(Error("string_repeat", {"ab", 2147483647}),
            "Memory allocation failed: Attempting to allocate 4294967295 bytes\n");
}

TEST_F(StringBuiltinsTest, CaseMappingByCodePoint) {
  // A mapped character may need more or fewer bytes than before: the dotless i shrinks from two to
  // one, and the turned a grows from two to three. The result can thus be longer than the source,
  // so the source's size is not enough room.
  ExpectTexts({
      {"string_lower", {"ABC d\xC3\x89" "F"}, "abc d\xC3\xA9" "f"},
      {"string_upper", {"abc d\xC3\xA9" "f"}, "ABC D\xC3\x89" "F"},
      {"string_upper", {""}, ""},
      {"string_upper", {"123 _!"}, "123 _!"},
      {"string_upper", {kEuro}, kEuro},
      // The new code point takes the bytes it needs.
      {"string_upper", {"\xC4\xB1"}, "I"},                 // dotless i
      {"string_lower", {"\xE2\x84\xAA"}, "k"},             // Kelvin sign
      {"string_upper", {"\xC9\x90"}, "\xE2\xB1\xAF"},       // turned a
      {"string_upper", {"\xF0\x90\x90\xA8"}, "\xF0\x90\x90\x80"},  // Deseret
      {"string_lower", {"\xF0\x90\x90\x80"}, "\xF0\x90\x90\xA8"},
      // A cut-short character that maps to nothing is copied as it is.
      {"string_upper", {"a\xE2"}, "A\xE2"},
      {"string_lower", {"A\x80"}, "a\x80"},
  });
}

TEST_F(StringBuiltinsTest, CharacterClassesKeepOnlyAscii) {
  // Letters and digits stand directly beside characters of 2, 3 and 4 bytes, so a filter that
  // steps by the wrong length would lose or add one.
  const std::string text = Cat({"a1", kEAcute, "2B_", kEuro, "z9", kFace});
  // Numbers are filtered by their text form: -12.5 is "-12.50", which leaves "1250" without sign
  // and point. The underscore belongs to neither class, and e-acute is dropped although it is a
  // letter.
  ExpectTexts({
      {"string_letters", {text.c_str()}, "aBz"},
      {"string_digits", {text.c_str()}, "129"},
      {"string_lettersdigits", {text.c_str()}, "a12Bz9"},
      {"string_digits", {-12.5}, "1250"},
      {"string_letters", {""}, ""},
      // A stray lead byte swallows the letter after it.
      {"string_letters", {"\xC3" "ab"}, "b"},
  });
}

TEST_F(StringBuiltinsTest, HashToNewline) {
  // A backslash directly before a hash is removed and keeps the hash. Elsewhere it stays, so two
  // backslashes and a hash become one backslash and a hash. The last row holds because 0xC3 claims
  // the byte after it.
  ExpectTexts({
      {"string_hash_to_newline", {"a#b"}, "a\r\nb"},
      {"string_hash_to_newline", {"a\\#b"}, "a#b"},
      {"string_hash_to_newline", {"\\\\#"}, "\\#"},
      {"string_hash_to_newline", {"##"}, "\r\n\r\n"},
      {"string_hash_to_newline", {"\\"}, "\\"},
      {"string_hash_to_newline", {"\\a#"}, "\\a\r\n"},
      {"string_hash_to_newline", {Cat({kEAcute, "#"})}, Cat({kEAcute, "\r\n"})},
      {"string_hash_to_newline", {""}, ""},
      // The hash inside a malformed two-byte character is not a hash.
      {"string_hash_to_newline", {"\xC3#"}, "\xC3#"},
  });
}

// ---------------------------------------------------------------------------
// Trimming

TEST_F(StringBuiltinsTest, TrimWhiteSpace) {
  // These are std::string objects so that the rows can join them with +. Their characters take two
  // or three bytes, which means the trim at the end has to find where a character starts.
  const std::string ideographic = "\xE3\x80\x80";
  const std::string noBreak = "\xC2\xA0";
  const std::string mongolian = "\xE1\xA0\x8E";
  const std::string bom = "\xEF\xBB\xBF";
  // White space inside the text stays, as in "x y". U+200D and U+200E differ by one and fall on
  // different sides of the rule, so that pair marks the border of the set.
  ExpectTexts({
      {"string_trim", {" \t hi \n\r\v\f"}, "hi"},
      {"string_trim", {"  "}, ""},
      {"string_trim", {(" \t" + ideographic).c_str()}, ""},
      {"string_trim", {(ideographic + noBreak + "x y" + mongolian + bom).c_str()}, "x y"},
      {"string_trim_start", {" a "}, "a "},
      {"string_trim_end", {" a "}, " a"},
      {"string_trim", {""}, ""},
      {"string_trim", {kMixed}, kMixed},
      {"string_trim_end", {Cat({kEAcute, "\xE2\x80\x8D"})}, kEAcute},  // U+200D
      {"string_trim_end", {Cat({kEAcute, "\xE2\x80\x8E"})}, Cat({kEAcute, "\xE2\x80\x8E"})},  // U+200E
      {"string_trim", {"\xC2\x85" "a\xE2\x81\xA0"}, "a"},  // U+0085, U+2060
  });
}

TEST_F(StringBuiltinsTest, TrimByAListOfStrings) {
  // The list is gone through again until nothing more comes off: "-=-x" needs "-", then "=", then
  // "-" again. An empty list removes nothing, not even spaces, and so differs from leaving the
  // list out.
  ExpectTexts({
      {"string_trim", {"xxhixx", Array({"x"})}, "hi"},
      {"string_trim_start", {"abcabcX", Array({"abc"})}, "X"},
      {"string_trim_end", {"X--", Array({"-"})}, "X"},
      {"string_trim", {"ab", Array({"a", "b"})}, ""},
      {"string_trim_start", {"aab", Array({"aa", "a"})}, "b"},
      {"string_trim_start", {"-=-x", Array({"=", "-"})}, "x"},
      {"string_trim", {"  x  ", Array({})}, "  x  "},
      {"string_trim", {Cat({kEuro, "x", kEuro}), Array({kEuro})}, "x"},
      // An empty string removes nothing and the trim still ends.
      {"string_trim", {"xhix", Array({"", "x"})}, "hi"},
  });
  // The start form returns the index where the kept text begins and the end form the index where
  // it ends, so "aab" gives 2 and "baa" gives 1. The temporary array lives until the whole
  // expression is done, which keeps the raw pointer valid during the call.
  EXPECT_EQ(String_TrimStartByList("aab", Array({"a"}).v.arr), 2);
  EXPECT_EQ(String_TrimEndByList("baa", Array({"a"}).v.arr), 1);
  // A list holding anything but strings gives -1, even when an earlier entry already matched. The
  // trim built-ins have an error for such a list, tested separately below.
  EXPECT_EQ(String_TrimStartByList("aab", Array({"a", 1}).v.arr), -1);
  EXPECT_EQ(String_TrimEndByList("aab", Array({CValue()}).v.arr), -1);
}

TEST_F(StringBuiltinsTest, TrimErrors) {
  EXPECT_EQ(Error("string_trim", {}), "string_trim :: function expects either 1 or 2 arguments");
  // The spacing before the colons differs from the two neighbours and is part of the expected
  // text, so the three messages cannot be built from one pattern.
  EXPECT_EQ(Error("string_trim_start", {"a", Array({}), 1}),
            "string_trim_start:: function expects either 1 or 2 arguments");
  EXPECT_EQ(Error("string_trim_end", {}), "string_trim_end :: function expects either 1 or 2 arguments");
  EXPECT_EQ(Error("string_trim", {"a", Array({"x", 1})}), "string_trim :: argument1 should be an array of strings");
  EXPECT_EQ(Error("string_trim_start", {"a", Array({CValue()})}),
            "string_trim_start :: argument1 should be an array of strings");
  EXPECT_EQ(Error("string_trim_end", {"a", Array({Array({})})}),
            "string_trim_end :: argument1 should be an array of strings");
  EXPECT_EQ(Error("string_trim", {"a", 5}), "string_trim :: argument 1 is not an array");
}

TEST_F(StringBuiltinsTest, UTF8IsSpaceSet) {
  // The control characters 0x9 to 0xD are listed in full, while the block from 0x2000 is sampled.
  // The second list holds direct neighbours such as 0x8, 0xE, 0x200E and 0x3001, which catch a
  // range that is one too wide.
  const uint32_t spaces[] = {0x9,    0xA,    0xB,    0xC,    0xD,    0x20,   0x85,   0xA0,   0x1680,
                             0x180E, 0x2000, 0x2005, 0x200D, 0x2028, 0x2029, 0x202F, 0x205F, 0x2060,
                             0x3000, 0xFEFF};
  const uint32_t others[] = {0x0, 0x8, 0xE, 0x21, 0x84, 0xA1, 0x1681, 0x200E, 0x2061, 0x3001, 0xFEFE, 0x1F600};
  // The longest character here is 0x1F600 with four bytes, so eight leave room for the terminator.
  char text[8];
  for (uint32_t cp : spaces) {
    char* w = text;
    // The call moves the pointer past the bytes it wrote, so the terminator set afterwards lands
    // behind the character. The pointer therefore has to start at the buffer again for the next
    // value.
    UTF8_PutChar(&w, cp);
    *w = '\0';
    EXPECT_TRUE(UTF8_IsSpace(text)) << std::hex << cp;
  }
  for (uint32_t cp : others) {
    char* w = text;
    UTF8_PutChar(&w, cp);
    *w = '\0';
    EXPECT_FALSE(UTF8_IsSpace(text)) << std::hex << cp;
  }
}

// ---------------------------------------------------------------------------
// Splitting

TEST_F(StringBuiltinsTest, SplitCutsAtTheDelimiter) {
  struct Case {
    std::vector<TArg> args;
    std::vector<std::string> expected;
  };
  // The optional arguments are whether to drop empty pieces and how many splits to make at most.
  // In ",,a,b" with a limit of 2, the two leading commas use up the limit, so "a,b" stays whole. A
  // limit of 0 or below makes no split. Matches do not overlap, so "aaa" cut at "aa" gives an
  // empty piece and "a".
  const std::vector<Case> cases = {
      {{"a,b,,c", ","}, {"a", "b", "", "c"}},
      {{"a,b,,c", ",", true}, {"a", "b", "c"}},
      {{",a,", ","}, {"", "a", ""}},
      {{",a,", ",", true}, {"a"}},
      {{"a,b,c", ",", false, 1}, {"a", "b,c"}},
      {{",,a,b", ",", true, 2}, {"a,b"}},  // dropped empty pieces count as splits
      {{"a,b,c", ",", false, 0}, {"a,b,c"}},
      {{"a,b,c", ",", false, -1}, {"a,b,c"}},
      {{42, ","}, {"42"}},
      {{"", ","}, {""}},
      {{"", ",", true}, {}},
      {{"abc", "abcd"}, {"abc"}},
      {{"a::b", ":"}, {"a", "", "b"}},
      {{"a::b", "::"}, {"a", "b"}},
      {{"aaa", "aa"}, {"", "a"}},
      {{Cat({"a", kEuro, "b", kEuro}), kEuro}, {"a", "b", ""}},
      {{kMixed, kEuro}, {Cat({"a", kEAcute}), Cat({kFace, "b"})}},
      {{kEuro, "\x82"}, {kEuro}},
      {{"a\xF0\x9F", "\x9F"}, {"a\xF0\x9F"}},
  };
  // The pieces are compared as whole vectors, so a missing or extra piece fails as well as a wrong
  // one.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Texts(Call("string_split", cases[i].args)), cases[i].expected) << i;
}

TEST_F(StringBuiltinsTest, SplitWithoutADelimiterHoldsTheArgumentItself) {
  // With a real delimiter 42 is turned into the text "42". With an empty one the single element
  // stays the number it was.
  const CValue number = Call("string_split", {42, ""});
  ASSERT_EQ(number.Length(), 1);
  EXPECT_EQ(number[0].Kind(), static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(number[0].Real(), 42.0);
  const CValue array = Array({"x"});
  const CValue nested = Call("string_split_ext", {array, Array({","}), false, 0});
  ASSERT_EQ(nested.Length(), 1);
  // The pointers are compared to show that the element is the very array passed in and not a copy
  // or its text. Here the limit of 0 prevents the split, although a delimiter is given.
  EXPECT_EQ(nested[0].v.arr, array.v.arr);
}

TEST_F(StringBuiltinsTest, SplitExtTriesTheDelimitersInOrder) {
  struct Case {
    std::vector<TArg> args;
    std::vector<std::string> expected;
  };
  // At a given place the first listed delimiter that matches wins, not the longest. In "a-_b",
  // "-_" listed first cuts once into "a" and "b", while "-" listed first leaves "_b". Empty
  // delimiters are passed over, and numbers are used by their text, so 22 cuts at "22".
  const std::vector<Case> cases = {
      {{"a-b_c", Array({"-", "_"})}, {"a", "b", "c"}},
      {{"a-_b", Array({"-_", "-"})}, {"a", "b"}},
      {{"a-_b", Array({"-", "-_"})}, {"a", "_b"}},
      {{"abc", Array({})}, {"abc"}},
      {{"a b", Array({"", " "})}, {"a", "b"}},
      {{"a b", Array({""})}, {"a b"}},
      {{"a-b-c", Array({"-"}), false, 1}, {"a", "b-c"}},
      {{"-a_-b", Array({"-", "_"}), true}, {"a", "b"}},
      {{"x1y22z", Array({1, 22})}, {"x", "y", "z"}},
      {{Cat({"a", kEuro, "b", kFace, "c"}), Array({kFace, kEuro})}, {"a", "b", "c"}},
      {{kEuro, Array({"\x82", "\xAC"})}, {kEuro}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Texts(Call("string_split_ext", cases[i].args)), cases[i].expected) << i;
}

TEST_F(StringBuiltinsTest, SplitErrors) {
  std::string message;
  // The message pointer keeps the error from failing the test and lets the result be looked at as
  // well.
  const CValue r = Call("string_split_ext", {"a,b", 5}, &message);
  EXPECT_EQ(message, "string_split_ext :: argument 1 is not an array");
  EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_ARRAY));  // the new array is the result
  EXPECT_EQ(r.Length(), 0);
  EXPECT_EQ(Error("string_split", {"a"}), "string_split :: takes at least 2 arguments");
  EXPECT_EQ(Error("string_split_ext", {}), "string_split_ext :: takes at least 2 arguments");
}

// ---------------------------------------------------------------------------
// Joining and concatenation

TEST_F(StringBuiltinsTest, JoinAndConcatFollowTheRangeRule) {
  // One array serves many rows, so a built-in that changed its argument would upset the rows after
  // it.
  const CValue abc = Array({"a", "b", "c"});
  // The range is an offset from 0 and a count. A negative offset counts from the end, and one
  // outside the array moves to the nearest element, so -10 starts at "a" and 10 at "c". A negative
  // count walks backwards: offset 1 with -2 gives "b,a". Fractions are cut off, so 0.9 and 1.9
  // mean 0 and 1.
  ExpectTexts({
      {"string_join", {","}, ""},
      {"string_join", {}, ""},
      {"string_join", {",", "a"}, "a"},
      {"string_join", {", ", "a", 1, 2.5, CValue()}, "a, 1, 2.50, undefined"},
      {"string_join", {"", "x", "y"}, "xy"},
      {"string_join", {kEAcute, "a", kFace}, Cat({"a", kEAcute, kFace})},
      {"string_join_ext", {","}, ""},
      {"string_join_ext", {",", abc}, "a,b,c"},
      {"string_join_ext", {",", abc, 1}, "b,c"},
      {"string_join_ext", {",", abc, -1}, "c"},
      {"string_join_ext", {",", abc, -10}, "a,b,c"},
      {"string_join_ext", {",", abc, 10}, "c"},
      {"string_join_ext", {",", abc, 1, -2}, "b,a"},
      {"string_join_ext", {",", abc, 2, -10}, "c,b,a"},
      {"string_join_ext", {",", abc, 0, 0}, ""},
      {"string_join_ext", {",", abc, 0.9, 1.9}, "a"},
      {"string_join_ext", {",", Array({})}, ""},
      {"string_join_ext", {"-", Array({1, true, CValue()})}, "1-1-undefined"},
      {"string_concat", {"a", 1, kEAcute}, Cat({"a1", kEAcute})},
      {"string_concat", {""}, ""},
      {"string_concat_ext", {abc}, "abc"},
      {"string_concat_ext", {abc, -2}, "bc"},
      {"string_concat_ext", {abc, 2, -2}, "cb"},
      {"string_concat_ext", {abc, 1, 1}, "b"},
      {"string_concat_ext", {Array({})}, ""},
      {"string_concat_ext", {Array({"x", 0.5})}, "x0.50"},
  });
  EXPECT_EQ(Error("string_join_ext", {",", 5}), "string_join_ext :: argument 1 is not an array");
  EXPECT_EQ(Error("string_concat", {}), "string_concat :: needs at least 1 argument to operate on");
  EXPECT_EQ(Error("string_concat_ext", {5}), "string_concat_ext :: argument 0 is not an array");
  // With no arguments at all the message is the same as for a wrong type, so a missing array is
  // reported before any argument is read.
  EXPECT_EQ(Error("string_concat_ext", {}), "string_concat_ext :: argument 0 is not an array");
}

// ---------------------------------------------------------------------------
// A call per character

TEST_F(StringBuiltinsTest, ForeachVisitsTheRangeInEitherDirection) {
  // One callable serves all rows. It writes into the shared log, so the rows have to run one after
  // the other.
  const CValue f = CValue::Method(&RecordVisit, nullptr);
  const std::string mb = Cat({"a", kEuro, kFace});
  struct Case {
    std::vector<TArg> args;
    std::string expected;
  };
  // The range rule is that of the array joins, but positions start at 1: 10 with -2 on "abcd"
  // visits 4 and then 3. Walking backwards over multi-byte text must still deliver whole
  // characters and their forward positions, as the rows with a count of -10 and with the cut-short
  // character check.
  const std::vector<Case> cases = {
      {{mb.c_str(), f}, Cat({"(a,1)(", kEuro, ",2)(", kFace, ",3)"})},
      {{"abcd", f, 2}, "(b,2)(c,3)(d,4)"},
      {{"abcd", f, 2, 2}, "(b,2)(c,3)"},
      {{"abcd", f, -1}, "(d,4)"},
      {{"abcd", f, -10}, "(a,1)(b,2)(c,3)(d,4)"},
      {{"abcd", f, 10}, "(d,4)"},
      {{"abcd", f, 10, -2}, "(d,4)(c,3)"},
      {{"abcd", f, 3, -2}, "(c,3)(b,2)"},
      {{mb.c_str(), f, 3, -10}, Cat({"(", kFace, ",3)(", kEuro, ",2)(a,1)"})},
      {{"abcd", f, 0, 0}, ""},
      {{"", f}, ""},
      {{"", f, 1, -1}, ""},
      {{123, f}, "(1,1)(2,2)(3,3)"},
      {{"a\xF0\x9F", f, 2, -2}, "(\xF0\x9F,2)(a,1)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Without this the visits of the previous row would stand before those of the current one.
    g_visits.clear();
    const CValue r = Call("string_foreach", cases[i].args);
    EXPECT_TRUE(r.IsUndefined()) << i;
    EXPECT_EQ(g_visits, cases[i].expected) << i;
  }
}

TEST_F(StringBuiltinsTest, ForeachErrors) {
  // The text "f" is not looked up as a function name; a string is refused as a callable.
  EXPECT_EQ(Error("string_foreach", {"abc", "f"}), "string_foreach :: argument 1 is neither a method or a function");
  EXPECT_EQ(Error("string_foreach", {"abc"}), "string_foreach :: takes at least 2 arguments");
  // An error in a call stops the walk; nothing the walk held is lost.
  EXPECT_EQ(Error("string_foreach", {"abc", CValue::Method(&RaiseOnSecond, nullptr)}), "stop at 2");
}

// ---------------------------------------------------------------------------
// Every string built-in of the group has its body.

TEST_F(StringBuiltinsTest, NoStringBuiltinIsAPlaceholder) {
  // Looks at the group's own list, not at the registered table, so it covers entries that no other
  // test here calls.
  size_t count = 0;
  const BuiltinListEntry* list = CoreGroup_List(&count);
  int32_t strings = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = list[i].name;
    // Searching backwards from index 0 can match only at the very start, which makes this a prefix
    // test. The two names without the prefix are listed by hand.
    if (name == "string" || name == "ansi_char" || name.rfind("string_", 0) == 0) {
      EXPECT_NE(list[i].function, nullptr) << name;
      ++strings;
    }
  }
  // Guards the loop itself: if the names stopped matching, the checks above would pass without
  // running. Adding or removing a string built-in changes this number.
  EXPECT_EQ(strings, 39);
}

// ---------------------------------------------------------------------------
// Long texts: ASCII runs of every length between multi-byte characters and
// stray bytes, checked against a plain walk by the lead-byte rule.

TEST_F(StringBuiltinsTest, LongTextsMatchAPlainCharacterWalk) {
  // Characters of 2, 3 and 4 bytes, a stray continuation byte and a character cut short. The last
  // two claim a byte beyond their own, so they swallow the first letter of the run after them.
  const char* const pieces[] = {kEAcute, kEuro, kFace, "\x82", "\xE2\x82"};
  std::string text;
  for (int run = 0; run < 24; ++run) {
    // The runs have 0 to 23 letters, each run with its own letter from "a" to "x". The growing
    // length moves the pieces to ever different byte offsets, which would expose code that reads
    // several bytes at a time wrongly.
    text += std::string(static_cast<size_t>(run), static_cast<char>('a' + run % 26));
    text += pieces[run % 5];
  }
  std::vector<size_t> starts;  // character starts by the lead-byte rule
  for (size_t at = 0; at < text.size();) {
    starts.push_back(at);
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the test
    // for ASCII.
    const auto lead = static_cast<unsigned char>(text[at]);
    // The order matters: 0xF0 also has bit 0x20 set, so the four-byte test must come before the
    // three-byte one. 0xC3 and the stray 0x82 both end up with 2.
    const size_t n = lead < 0x80 ? 1 : (lead & 0xF8) == 0xF0 ? 4 : (lead & 0x20) ? 3 : 2;
    // The text ends with 0x82, which claims two bytes where one is left, so the step is limited to
    // the end.
    at = std::min(text.size(), at + n);
  }
  // The end of the text is added as one more start, so the length of the last character is also a
  // difference of two neighbours. The character count is therefore one less than the number of
  // entries.
  starts.push_back(text.size());
  const size_t chars = starts.size() - 1;
  const CValue source(text.c_str());
  // Goes one position past the last character to include the empty result there.
  for (size_t k = 1; k <= chars + 1; ++k) {
    const std::string expected = k <= chars ? text.substr(starts[k - 1], starts[k] - starts[k - 1]) : "";
    EXPECT_EQ(std::string(Call("string_char_at", {source, static_cast<int>(k)}).Text()), expected) << k;
    // Position k is index k - 1, and three characters end where index k + 2 starts. Both are
    // limited to the added last entry, so near the end the expected piece gets shorter and at
    // chars + 1 it is empty.
    const size_t from = starts[std::min(k - 1, chars)];
    const size_t to = starts[std::min(k + 2, chars)];
    EXPECT_EQ(std::string(Call("string_copy", {source, static_cast<int>(k), 3}).Text()), text.substr(from, to - from))
        << k;
  }
  // The last run's letters, found at character starts only.
  const std::string last = std::string(23, static_cast<char>('a' + 23));
  // The run of 23 letters "x" is followed by one last character, the stray byte. It therefore
  // starts at character chars - 23 and its last letter is character chars - 1.
  EXPECT_EQ(Call("string_pos", {last.c_str(), source}).Real(), static_cast<double>(chars - 23));
  EXPECT_EQ(Call("string_last_pos", {"x", source}).Real(), static_cast<double>(chars - 1));
  // The grinning face follows the runs 2, 7, 12, 17 and 22, which makes five.
  EXPECT_EQ(Call("string_count", {kFace, source}).Real(), 5.0);
  EXPECT_EQ(Call("string_count", {"", source}).Real(), static_cast<double>(chars));
}

}  // namespace string_builtins_test
