// String built-ins: conversion and formatting, length and character access,
// searching and editing, case mapping and the character classes.
// Invariants: positions count characters from 1 by the lead-byte walk (the
// byte built-ins count bytes), a position outside the text is clamped or
// answered as each built-in's rule says and never read, and a match counts
// only where it begins at a character start.
#include "engine/script/builtins/StringBuiltins.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/StringBuiltinsInternal.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/Utf8.h"

namespace {

// Turns script arguments into text views, works on them and stores a new string, number or bool in
// result. StringArg_Text yields a pointer with a byte length; CCharCursor walks that view by
// characters, and CSubstringScan proposes byte matches that the cursor then confirms. Edited text
// is gathered in a CStringBuilder and handed over by Finish, while plain slices go through
// StringResult_Set. The helpers at the top carry rules shared by several built-ins, so changing
// one changes them together. String_FormatPlaceholders, String_ReplaceText and
// string_byte_at_direct offer the same rules to native callers.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters pass. A byte above 127 fails both ranges whether char is signed or not.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A placeholder "{i}" at brace with i < count (no leading zeros): its index
// and the byte after it.
bool ParsePlaceholder(const char* brace, const char* end, int32_t count, int32_t* index, const char** after) {
  // The checks against end come before each read, so a brace at the very end of the format is
  // refused without looking past it.
  const char* p = brace + 1;
  if (p >= end || !IsDigit(*p)) return false;
  int64_t value = 0;
  // A leading zero is taken alone and must be followed by the closing brace: "{0}" is accepted,
  // while "{07}" stops at the 7 and is refused.
  if (*p == '0') {
    ++p;
  } else {
    while (p < end && IsDigit(*p)) {
      value = value * 10 + (*p - '0');
      // Leaving as soon as the value reaches count also keeps a long run of digits from
      // overflowing. With count 5, "{12}" goes from 1 to 12 and is refused there.
      if (value >= count) return false;
      ++p;
    }
  }
  if (p >= end || *p != '}' || value >= count) return false;
  *index = static_cast<int32_t>(value);
  *after = p + 1;
  return true;
}

// The byte rule of string_byte_at: the position clamps to 1 .. byte length.
double ByteAt(const CTextArg& text, int32_t position) {
  if (text.length == 0) return 0.0;  // no byte to clamp to
  // For "abc", position 0 reads the first byte, 97, and position 9 reads the last, 99.
  int64_t at = position;
  if (at < 1) at = 1;
  if (at > static_cast<int64_t>(text.length)) at = static_cast<int64_t>(text.length);
  // The step through uint8_t keeps bytes above 127 positive where char is signed: 0xC3 gives 195,
  // not -61.
  return static_cast<double>(static_cast<uint8_t>(text.text[at - 1]));
}

// The 1-based position of the first match at or after the skipped
// characters, 0 when none (algorithm of string_pos and string_pos_ext).
double FindFirst(const CTextArg& sub, const CTextArg& text, int64_t skip) {
  // A length test in bytes is enough to rule out a match, and it also settles an empty text with a
  // non-empty sub.
  if (text.length < sub.length) return 0.0;
  CCharCursor cursor(text.text, text.End());
  cursor.Skip(skip);
  // An empty sub matches wherever the cursor stands after the skip: in "abc" a skip of 2 gives 3.
  if (sub.length == 0) return static_cast<double>(cursor.index + 1);
  return StringText_FindAligned(&cursor, sub.text, sub.length) ? static_cast<double>(cursor.index + 1) : 0.0;
}

// Visits every match at a character start (overlapping ones included) in
// increasing order with its 1-based position; stops when visit says so.
template <typename Visit>
void ForEachMatch(const CTextArg& sub, const CTextArg& text, Visit visit) {
  // An empty sub must not reach this point; the callers answer that case before they start a
  // visit. For "aa" in "aaa" the visitor is given 1 and then 2.
  CSubstringScan scan(text.text, text.End(), sub.text, sub.length);
  CCharCursor cursor(text.text, text.End());
  while (const char* at = scan.Next()) {
    // Matches arrive in rising order, so one cursor moving forward serves them all and the
    // characters before a match are not recounted from the start.
    cursor.AdvanceTo(at);
    // The cursor stops only at character starts. If it does not land exactly on the match, the
    // match began inside a character and is passed over.
    if (cursor.p == at && !visit(cursor.index + 1)) return;
  }
}

// The position of the last match that begins at or before position limit.
double FindLast(const CTextArg& sub, const CTextArg& text, int64_t limit) {
  int64_t last = 0;
  ForEachMatch(sub, text, [&](int64_t position) {
    // Positions only rise, so the first one beyond the limit ends the visit. For "a" in "banana"
    // with limit 5 the visitor sees 2, 4 and 6, stops at 6 and leaves 4 as the answer.
    if (position > limit) return false;
    last = position;
    return true;
  });
  return static_cast<double>(last);
}

// Copies the text, case-mapping the characters the classifier picks.
void MapCase(RValue* result, const CTextArg& text, bool toUpper) {
  CStringBuilder out(text.length);
  const char* end = text.End();
  // The bytes from copied up to p are unchanged text not yet written. They are appended in one
  // piece when a character has to be mapped, and once more at the end.
  const char* copied = text.text;
  const char* p = text.text;
  while (p < end) {
    const char* next = p;
    const uint32_t cp = UTF8_DecodeChar(&next);
    if (next == p) break;  // a zero byte: the text ends here
    const auto wide = static_cast<wint_t>(cp);
    // The wide-character classifiers follow the current C locale, so what happens to letters
    // outside ASCII depends on it.
    if (toUpper ? std::iswlower(wide) : std::iswupper(wide)) {
      out.Append(copied, static_cast<size_t>(p - copied));
      // The mapped character is encoded afresh and may take a different number of bytes than the
      // original, so the text cannot be mapped in place.
      out.PutCodePoint(static_cast<uint32_t>(toUpper ? std::towupper(wide) : std::towlower(wide)));
      copied = next;
    }
    p = next;
  }
  out.Append(copied, static_cast<size_t>(end - copied));
  out.Finish(result);
}

// Keeps the one-byte characters that pass the test, in order.
template <typename Keep>
void KeepChars(RValue* result, const CTextArg& text, Keep keep) {
  CStringBuilder out(text.length);
  const char* end = text.End();
  // The test sees only the first byte of a character. The ASCII tests used here reject the lead
  // byte of a longer character, which drops it whole; a test that accepted such a byte would leave
  // a broken character in the result.
  for (const char* p = text.text; p < end; p = StringText_Next(p, end))
    if (keep(*p)) out.AppendByte(*p);
  out.Finish(result);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversion and formatting

void String_FormatPlaceholders(RValue* result, const char* format, const char* const* values, int32_t count) {
  if (!format) format = "";
  const size_t length = std::strlen(format);
  // Without values no index can be in range, so the format is returned with its braces untouched.
  if (count <= 0) {
    StringResult_Set(result, format, length);
    return;
  }
  CStringBuilder out(length + 16);
  const char* end = format + length;
  const char* copied = format;
  const char* p = format;
  while (p < end) {
    // Searching by bytes is enough, since in UTF-8 the byte of '{' does not occur inside a longer
    // character.
    const auto* brace = static_cast<const char*>(std::memchr(p, '{', static_cast<size_t>(end - p)));
    if (!brace) break;
    int32_t index;
    const char* after;
    if (!ParsePlaceholder(brace, end, count, &index, &after)) {
      // A refused brace stays as plain text, and the search moves on by just one byte so that a
      // placeholder right behind it is still found: "{{0}" with the value "x" becomes "{x".
      p = brace + 1;
      continue;
    }
    out.Append(copied, static_cast<size_t>(brace - copied));
    // A null entry in values counts as empty text, so its placeholder simply disappears.
    const char* value = values[index] ? values[index] : "";
    out.Append(value, std::strlen(value));
    copied = p = after;  // the value's text is not scanned again
  }
  out.Append(copied, static_cast<size_t>(end - copied));
  out.Finish(result);
}

void F_String(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc <= 0) {
    StringResult_SetEmpty(result);
    return;
  }
  // Only a string followed by further arguments is treated as a format. If the first argument is
  // anything else, it alone is converted and the rest are ignored.
  if (args[0].kind == VALUE_STRING && argc > 1) {
    const char* format = RValue_StringText(&args[0]);
    std::vector<const char*> values(static_cast<size_t>(argc - 1));
    for (int32_t i = 1; i < argc; ++i) values[static_cast<size_t>(i - 1)] = ZqrGS(args, i);
    String_FormatPlaceholders(result, format, values.data(), argc - 1);
    return;
  }
  CStringBuilder out;
  out.AppendValue(&args[0]);
  out.Finish(result);
}

void F_StringExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
    Error_Raise("string_ext :: argument 0 is not a string");
    return;
  }
  if (argc < 2 || RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Error_Raise("string_ext :: argument 1 is not an array");
    return;
  }
  const CountedArray* array = args[1].arr;
  const int32_t count = array ? array->length : 0;
  // A negative length must become zero before the cast, as it would otherwise turn into a huge
  // unsigned size.
  std::vector<const char*> values(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) values[static_cast<size_t>(i)] = ZqrGS(array->items, i);
  String_FormatPlaceholders(result, RValue_StringText(&args[0]), values.data(), count);
}

void F_StringFormat(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Text passes through unchanged, and the two width arguments are not read.
  if (args[0].kind == VALUE_STRING) {
    const CTextArg text = StringArg_Text(args, 0);
    StringResult_Set(result, text.text, text.length);
    return;
  }
  const double number = ZqrGR(args, 0);
  int32_t total = ZqrGI32(args, 1);
  int32_t decimals = ZqrGI32(args, 2);
  if (total < 0) total = 0;
  if (decimals < 0) decimals = 0;
  // Whatever would not fit the 256-byte result is cut; bounding the width
  // and precision keeps the printing itself small.
  constexpr int32_t kLimit = 255;
  // The total argument covers the part before the point, so the decimals and the point itself are
  // added to the field width. For 3.14159 with 5 and 2 the width is 8, giving four spaces and
  // "3.14". The sum is made in 64 bits because two large int32 values would overflow.
  int64_t width = static_cast<int64_t>(total) + decimals + (decimals > 0 ? 1 : 0);
  if (width > kLimit) width = kLimit;
  if (decimals > kLimit) decimals = kLimit;
  char text[256];
  const int written = std::snprintf(text, sizeof text, "%*.*f", static_cast<int>(width), decimals, number);
  // snprintf returns the length the full text would have had, or a negative value on failure.
  // 1e300 without decimals needs 301 characters, so the length is brought back to the 255 really
  // stored.
  size_t length = written < 0 ? 0 : static_cast<size_t>(written);
  if (length >= sizeof text) length = sizeof text - 1;
  StringResult_Set(result, text, length);
}

void F_AnsiChar(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the low eight bits count, so 321 gives the same "A" as 65. A value above 127 yields that
  // single byte, not the UTF-8 form of the code point.
  const char byte = static_cast<char>(ZqrGI32(args, 0) & 0xFF);
  StringResult_Set(result, &byte, byte ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Length and character access

void F_StringLength(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, static_cast<double>(UTF8_CharCount(StringArg_Text(args, 0).text)));
}

void F_StringByteLength(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // This is the size in bytes, so a lone "é" in UTF-8 counts as 2 here and as 1 in F_StringLength.
  RValue_SetReal(result, static_cast<double>(StringArg_Text(args, 0).length));
}

void F_StringCharAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  int32_t position = ZqrGI32(args, 1);
  if (position < 1) position = 1;
  CCharCursor cursor(text.text, text.End());
  // A position past the text leaves the cursor at the end, which gives an empty string; positions
  // below 1 have already become the first character.
  cursor.Skip(static_cast<int64_t>(position) - 1);
  if (cursor.AtEnd()) {
    StringResult_SetEmpty(result);
    return;
  }
  const char* next = StringText_Next(cursor.p, cursor.end);
  StringResult_Set(result, cursor.p, static_cast<size_t>(next - cursor.p));
}

void F_StringOrdAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  int32_t position = ZqrGI32(args, 1);
  if (position < 1) position = 1;
  CCharCursor cursor(text.text, text.End());
  const int64_t wanted = static_cast<int64_t>(position) - 1;
  // Skip reports how many characters it really passed. In "ab", position 3 passes both wanted
  // characters and answers 0 at the end, while position 4 wants three, gets two and answers -1.
  if (cursor.Skip(wanted) < wanted) {
    RValue_SetReal(result, -1.0);  // further out than one past the last character
    return;
  }
  RValue_SetReal(result, cursor.AtEnd() ? 0.0 : static_cast<double>(UTF8_PeekChar(cursor.p)));
}

void F_StringByteAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  RValue_SetReal(result, ByteAt(text, ZqrGI32(args, 1)));
}

// Native callers pass the two arguments as separate values, hence index 0 for both. The rule is
// the one F_StringByteAt uses.
double string_byte_at_direct(const RValue* text, const RValue* position) {
  const CTextArg t = StringArg_Text(text, 0);
  return ByteAt(t, ZqrGI32(position, 0));
}

void F_StringSetByteAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  // Unlike reading, writing does not clamp the position. Subtracting in 64 bits keeps the smallest
  // int32 from wrapping round to a large positive offset.
  const int64_t at = static_cast<int64_t>(ZqrGI32(args, 1)) - 1;
  const auto byte = static_cast<char>(ZqrGI32(args, 2) & 0xFF);
  // The copy is the result even when the position is refused.
  StringResult_Set(result, text.text, text.length);
  if (at < 0 || at >= static_cast<int64_t>(text.length)) {
    Error_Raise("string_set_byte_at : index beyond end of string");
    return;
  }
  if (RValue_Kind(result) != VALUE_STRING || !result->str || !result->str->text) return;
  CountedString* record = result->str;
  // The byte is written straight into the record that StringResult_Set just gave to result. That
  // call must keep making a separate copy, or other holders of the string would see it change.
  const_cast<char*>(record->text)[at] = byte;
  // The stored length has to follow the new end: a zero at position 3 of "abcd" leaves "ab" with
  // length 2.
  if (byte == 0) record->length = static_cast<uint32_t>(at);  // the zero ends the text
}

// ---------------------------------------------------------------------------
// Searching

void F_StringPos(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  RValue_SetReal(result, FindFirst(sub, text, 0));
}

void F_StringPosExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  const int32_t start = ZqrGI32(args, 2);
  if (start < 0) {
    RValue_SetReal(result, 0.0);
    return;
  }
  // Starts 0 and 1 both search from the first character, and start 4 skips three. The answer is
  // still counted from the beginning of the text, not from the start.
  RValue_SetReal(result, FindFirst(sub, text, start <= 1 ? 0 : static_cast<int64_t>(start) - 1));
}

void F_StringLastPos(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  if (text.length < sub.length) {
    RValue_SetReal(result, 0.0);
    return;
  }
  if (sub.length == 0) {  // matches at the last character
    RValue_SetReal(result, static_cast<double>(StringText_CountChars(text.text, text.End())));
    return;
  }
  // The largest limit lets the visit run through the whole text.
  RValue_SetReal(result, FindLast(sub, text, INT64_MAX));
}

void F_StringLastPosExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  const int32_t start = ZqrGI32(args, 2);
  if (start <= 0 || text.length < sub.length) {
    RValue_SetReal(result, 0.0);
    return;
  }
  if (sub.length == 0) {  // matches where the search begins
    // The end of the text is a valid place for an empty match, so "abc" with start 9 answers 4.
    const int64_t past = StringText_CountChars(text.text, text.End()) + 1;
    RValue_SetReal(result, static_cast<double>(start < past ? start : past));
    return;
  }
  // The start limits where a match begins, not where it ends: "na" in "banana" with start 3
  // answers 3, although that match covers position 4 too.
  RValue_SetReal(result, FindLast(sub, text, start));
}

void F_StringCount(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  if (text.length < sub.length) {
    RValue_SetReal(result, 0.0);
    return;
  }
  if (sub.length == 0) {  // counted at every character
    RValue_SetReal(result, static_cast<double>(StringText_CountChars(text.text, text.End())));
    return;
  }
  int64_t count = 0;
  // Overlapping matches count, so "aa" occurs three times in "aaaa", although F_StringReplaceAll
  // would replace only two.
  ForEachMatch(sub, text, [&](int64_t) {
    ++count;
    return true;
  });
  RValue_SetReal(result, static_cast<double>(count));
}

void F_StringStartsWith(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const CTextArg prefix = StringArg_Text(args, 1);
  // The length test must come first, as memcmp would otherwise read past a shorter text. An empty
  // prefix compares zero bytes and answers true.
  RValue_SetBool(result, text.length >= prefix.length && std::memcmp(text.text, prefix.text, prefix.length) == 0);
}

void F_StringEndsWith(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const CTextArg suffix = StringArg_Text(args, 1);
  // Here the length test also keeps the start of the comparison from falling before the text.
  RValue_SetBool(
      result, text.length >= suffix.length && std::memcmp(text.End() - suffix.length, suffix.text, suffix.length) == 0);
}

// ---------------------------------------------------------------------------
// Editing

void F_StringCopy(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  int32_t position = ZqrGI32(args, 1);
  int32_t count = ZqrGI32(args, 2);
  if (position < 1) position = 1;
  if (count < 0) count = 0;
  CCharCursor cursor(text.text, text.End());
  cursor.Skip(static_cast<int64_t>(position) - 1);
  const char* from = cursor.p;
  // The same cursor goes on from the start of the piece, so a count that is too large simply ends
  // at the end of the text. For "héllo", 2 and 3 it passes "h", then "éll".
  cursor.Skip(count);
  StringResult_Set(result, from, static_cast<size_t>(cursor.p - from));
}

void F_StringDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const int64_t position = ZqrGI32(args, 1);
  const int64_t count = ZqrGI32(args, 2);
  const int64_t n = StringText_CountChars(text.text, text.End());
  if (n == 0 || count == 0) {
    StringResult_Set(result, text.text, text.length);
    return;
  }
  // The range rule on the characters, from a 0-based position.
  const int64_t offset = position > 0 ? position - 1 : position;
  // A negative position counts from the end, -1 being the last character, and stops at the first.
  // A position past the end falls back to the last character: in "hello", position 9 has offset 8
  // and start 4.
  int64_t start = offset >= 0 ? (offset < n - 1 ? offset : n - 1) : (offset + n > 0 ? offset + n : 0);
  int64_t deleted;
  if (count >= 0) {
    deleted = count < n - start ? count : n - start;
  } else {
    // A negative count deletes backwards and includes the character at start. For "hello",
    // position 4 and count -2, start is 3, two characters go, and start moves to 2, leaving "heo".
    deleted = -count < start + 1 ? -count : start + 1;
    start = start - deleted + 1;
  }
  CCharCursor cursor(text.text, text.End());
  cursor.Skip(start);
  const char* cutFrom = cursor.p;
  cursor.Skip(deleted);
  CStringBuilder out(text.length - static_cast<size_t>(cursor.p - cutFrom));
  out.Append(text.text, static_cast<size_t>(cutFrom - text.text));
  out.Append(cursor.p, static_cast<size_t>(text.End() - cursor.p));
  out.Finish(result);
}

void F_StringInsert(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg sub = StringArg_Text(args, 0);
  const CTextArg text = StringArg_Text(args, 1);
  int32_t position = ZqrGI32(args, 2);
  if (position < 1) position = 1;
  CCharCursor cursor(text.text, text.End());
  // A position past the end leaves the cursor there, so sub is appended; "X" at 2 in "abc" gives
  // "aXbc".
  cursor.Skip(static_cast<int64_t>(position) - 1);
  CStringBuilder out(text.length + sub.length);
  out.Append(text.text, static_cast<size_t>(cursor.p - text.text));
  out.Append(sub.text, sub.length);
  out.Append(cursor.p, static_cast<size_t>(text.End() - cursor.p));
  out.Finish(result);
}

void String_ReplaceText(RValue* result, const char* text, const char* substring, const char* replacement, bool all) {
  if (!text) text = "";
  if (!substring) substring = "";
  if (!replacement) replacement = "";
  const size_t length = std::strlen(text);
  const size_t subLength = std::strlen(substring);
  const size_t replacementLength = std::strlen(replacement);
  // An empty substring leaves the text as it is, which also keeps it away from the two searches
  // below.
  if (subLength == 0 || length < subLength) {
    StringResult_Set(result, text, length);
    return;
  }
  const char* end = text + length;
  CStringBuilder out(length);
  CCharCursor cursor(text, end);
  const char* copied = text;
  if (!all) {
    if (const char* at = StringText_FindAligned(&cursor, substring, subLength)) {
      out.Append(text, static_cast<size_t>(at - text));
      out.Append(replacement, replacementLength);
      copied = at + subLength;
    }
  } else {
    CSubstringScan scan(text, end, substring, subLength);
    while (const char* at = scan.Next()) {
      // Replacing "aa" by "b" in "aaa" takes the match at byte 0 and sets copied to 2. The match
      // at byte 1 is skipped, and the tail "a" makes the result "ba".
      if (at < copied) continue;  // overlaps the previous match
      cursor.AdvanceTo(at);
      if (cursor.p != at) continue;
      out.Append(copied, static_cast<size_t>(at - copied));
      out.Append(replacement, replacementLength);
      copied = at + subLength;
      // Only the pointer is moved, so the cursor's index no longer fits and must not be used as a
      // position in this loop.
      cursor.p = copied;  // the scan resumes after the match
    }
  }
  out.Append(copied, static_cast<size_t>(end - copied));
  out.Finish(result);
}

void F_StringReplace(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const CTextArg sub = StringArg_Text(args, 1);
  const CTextArg replacement = StringArg_Text(args, 2);
  String_ReplaceText(result, text.text, sub.text, replacement.text, false);
}

void F_StringReplaceAll(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const CTextArg sub = StringArg_Text(args, 1);
  const CTextArg replacement = StringArg_Text(args, 2);
  String_ReplaceText(result, text.text, sub.text, replacement.text, true);
}

void F_StringRepeat(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  const int32_t count = ZqrGI32(args, 1);
  if (count <= 0 || text.length == 0) {
    StringResult_SetEmpty(result);
    return;
  }
  // Both factors are widened before multiplying, so the limit below is tested on the real size:
  // 3,000,000 bytes repeated 2,000 times are 6,000,000,000, more than 32 bits hold.
  const uint64_t total = static_cast<uint64_t>(text.length) * static_cast<uint64_t>(count);
  if (total > COUNTED_STRING_LENGTH_MASK) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(total + 1));
    return;
  }
  CStringBuilder out(static_cast<size_t>(total));
  for (int32_t i = 0; i < count; ++i) out.Append(text.text, text.length);
  out.Finish(result);
}

void F_StringLower(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  MapCase(result, StringArg_Text(args, 0), false);
}

void F_StringUpper(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  MapCase(result, StringArg_Text(args, 0), true);
}

void F_StringLetters(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  KeepChars(result, StringArg_Text(args, 0), IsLetter);
}

void F_StringDigits(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  KeepChars(result, StringArg_Text(args, 0), IsDigit);
}

void F_StringLettersDigits(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  KeepChars(result, StringArg_Text(args, 0), [](char c) { return IsLetter(c) || IsDigit(c); });
}

void F_StringHashToNewline(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTextArg text = StringArg_Text(args, 0);
  // A hash that becomes a line break adds one byte, so an eighth of the length is kept in reserve
  // for that growth.
  CStringBuilder out(text.length + text.length / 8);
  const char* end = text.End();
  bool afterBackslash = false;
  for (const char* p = text.text; p < end;) {
    const char* next = StringText_Next(p, end);
    const bool single = next - p == 1;
    if (single && *p == '#') {
      if (afterBackslash) {
        // The backslash was already appended in the previous round, so it is taken back here.
        out.DropLast(1);  // the escaping backslash goes, the hash stays
        out.AppendByte('#');
      } else {
        out.Append("\r\n", 2);
      }
    } else {
      out.Append(p, static_cast<size_t>(next - p));
    }
    // A hash clears this mark, so in a backslash followed by two hashes the first stays a hash and
    // the second becomes a line break. A second backslash sets it again: two backslashes and a
    // hash leave one backslash and the hash.
    afterBackslash = single && *p == '\\';
    p = next;
  }
  out.Finish(result);
}
