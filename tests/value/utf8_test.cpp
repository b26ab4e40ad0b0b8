// UTF-8 helpers: lengths by lead byte, decoding that never passes the
// terminator, encoding at every width, counting, the two comparisons and the
// backwards search used for path separators.
#include <gtest/gtest.h>

#include <string>

#include "engine/value/Utf8.h"

namespace utf8_test {

namespace {

TEST(Utf8, DecodeAndEncodeEveryWidth) {
  const struct {
    const char* text;
    uint32_t cp;
    int32_t bytes;
  } cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(UTF8_PeekChar(p), c.cp);
    EXPECT_EQ(UTF8_DecodeChar(&p), c.cp);
    EXPECT_EQ(p - c.text, c.bytes);
    char out[5] = {};
    char* w = out;
    UTF8_PutChar(&w, c.cp);
    EXPECT_EQ(w - out, c.bytes);
    EXPECT_EQ(std::string(out), c.text);
  }
}

TEST(Utf8, LeadByteRuleWithoutValidation) {
  EXPECT_EQ(UTF8_CharLength(0x7F), 1);
  EXPECT_EQ(UTF8_CharLength(0xC3), 2);
  EXPECT_EQ(UTF8_CharLength(0xE2), 3);
  EXPECT_EQ(UTF8_CharLength(0xF0), 4);
  EXPECT_EQ(UTF8_CharLength(0xF8), 3);  // 11111xxx: bit 5 set
  EXPECT_EQ(UTF8_CharLength(0x80), 2);  // a stray continuation byte
  EXPECT_EQ(UTF8_CharLength(0xA0), 3);
}

TEST(Utf8, DecodingStopsAtTheTerminator) {
  const char cut[] = "\xE2\x82";  // three-byte lead, one byte short
  const char* p = cut;
  UTF8_DecodeChar(&p);
  EXPECT_EQ(p, cut + 2);  // on the terminator, not past it
  EXPECT_EQ(UTF8_DecodeChar(&p), 0u);
  EXPECT_EQ(p, cut + 2);
  const char lone[] = "\xF0";
  p = lone;
  UTF8_DecodeChar(&p);
  EXPECT_EQ(*p, '\0');
}

TEST(Utf8, CharCount) {
  EXPECT_EQ(UTF8_CharCount("\xC3\xA9" "A"), 2u);
  EXPECT_EQ(UTF8_CharCount(""), 0u);
  EXPECT_EQ(UTF8_CharCount("a\xF0\x9F\x98\x80z"), 3u);
}

TEST(Utf8, Comparisons) {
  EXPECT_EQ(UTF8_CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_LT(UTF8_CompareNoCase("abc", "abd"), 0);
  EXPECT_EQ(UTF8_CompareNoCase("ab", "abc"), -'c');
  EXPECT_EQ(UTF8_CompareNoCase("abc", "ab"), 'c');
  EXPECT_EQ(UTF8_CompareNoCase("A", "b"), 'A' - 'b');  // the unmapped code points

  EXPECT_EQ(UTF8_CompareN("abcX", "abcY", 3), 0);
  EXPECT_NE(UTF8_CompareN("abcX", "abcY", 4), 0);
  EXPECT_EQ(UTF8_CompareN("xa", "xb", 0), 0);   // n = 0 compares one character
  EXPECT_NE(UTF8_CompareN("a", "b", 0), 0);
  EXPECT_EQ(UTF8_CompareN("ab", "ab", 10), 0);  // equal texts end at the terminator
  EXPECT_EQ(UTF8_CompareN("\xE2\x82\xAC" "a", "\xE2\x82\xAC" "b", 1), 0);
}

TEST(Utf8, FindLastOf) {
  const char* path = "a/b\\c";
  EXPECT_EQ(UTF8_FindLastOf(path, '/', '\\'), path + 3);
  EXPECT_EQ(UTF8_FindLastOf(path, '/', '/'), path + 1);
  EXPECT_EQ(UTF8_FindLastOf("plain", '/', '\\'), nullptr);
  const char* text = "x\xE2\x82\xAC/";
  EXPECT_EQ(UTF8_FindLastOf(text, '/', '/'), text + 4);
  EXPECT_EQ(UTF8_FindLastOf(text, 'x', 'x'), text);
  EXPECT_EQ(UTF8_FindLastOf(text, '\0', '/'), text + 5);  // the terminator comes first
  EXPECT_EQ(UTF8_FindLastOf("", '/', '\\'), nullptr);
}

}  // namespace

}  // namespace utf8_test
