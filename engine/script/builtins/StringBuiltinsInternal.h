// Shared machinery of the string built-ins: a growing result text that
// becomes a string record without a copy, a character cursor, substring
// scans, and the argument and result helpers.
// Invariants: a cursor never leaves [text, end], where *end is the text's
// terminating zero, so a character cut short by the end stops there; scans
// report occurrences in increasing order and in time linear in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/value/RValue.h"

// ---- result texts ------------------------------------------------------------------

// A text built piece by piece in one engine block; Finish hands the block to
// a new string record. A builder that is not finished frees its block, so an
// error raised halfway loses nothing.
class CStringBuilder {
 public:
  CStringBuilder() = default;
  explicit CStringBuilder(size_t reserve) { Reserve(reserve); }
  ~CStringBuilder();
  CStringBuilder(const CStringBuilder&) = delete;
  CStringBuilder& operator=(const CStringBuilder&) = delete;

  // Room for at least `total` bytes (plus the terminator).
  void Reserve(size_t total);
  void Append(const char* bytes, size_t count) {
    if (m_length + count >= m_capacity) {
      Grow(m_length + count);
      if (m_length + count >= m_capacity) return;  // the raise was suppressed
    }
    if (count) std::memcpy(m_data + m_length, bytes, count);
    m_length += count;
  }
  void AppendByte(char c) {
    if (m_length + 1 >= m_capacity) {
      Grow(m_length + 1);
      if (m_length + 1 >= m_capacity) return;
    }
    m_data[m_length++] = c;
  }
  // A code point in UTF-8 (1 to 4 bytes).
  void PutCodePoint(uint32_t cp);
  // The engine text form of a value.
  void AppendValue(const RValue* v);
  void DropLast(size_t count) { m_length = count < m_length ? m_length - count : 0; }
  size_t Length() const { return m_length; }
  const char* Data() const { return m_data; }

  // result (released first) := a new string holding the text; the builder
  // is empty afterwards.
  void Finish(RValue* result);

 private:
  void Grow(size_t needed);

  char* m_data = nullptr;
  size_t m_length = 0;
  size_t m_capacity = 0;
};

// result (released first) := a new string of exactly these bytes.
void StringResult_Set(RValue* result, const char* bytes, size_t count);
// result (released first) := the empty string.
void StringResult_SetEmpty(RValue* result);

// ---- characters --------------------------------------------------------------------

// Bytes of the character this lead byte starts (the lead-byte rule).
inline size_t StringText_LeadLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) ? 3 : 2;
}

// The start of the character after the one at p (never past end).
inline const char* StringText_Next(const char* p, const char* end) {
  const size_t n = StringText_LeadLength(static_cast<uint8_t>(*p));
  return static_cast<size_t>(end - p) < n ? end : p + n;
}

// Whether the 8 bytes at p are all ASCII (eight one-byte characters).
inline bool StringText_Ascii8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// Walks a text character by character; `index` is the 0-based character
// index of `p` counted from where the walk began.
struct CCharCursor {
  const char* p;
  const char* end;
  int64_t index;

  CCharCursor(const char* text, const char* textEnd) : p(text), end(textEnd), index(0) {}
  bool AtEnd() const { return p >= end; }
  void Step() {
    p = StringText_Next(p, end);
    ++index;
  }
  // Moves over up to k characters; returns how many it moved.
  int64_t Skip(int64_t k) {
    int64_t moved = 0;
    while (k - moved >= 8 && end - p >= 8 && StringText_Ascii8(p)) {
      p += 8;
      index += 8;
      moved += 8;
    }
    while (moved < k && p < end) {
      Step();
      ++moved;
    }
    return moved;
  }
  // Moves to the first character start at or after target.
  void AdvanceTo(const char* target) {
    while (p < target) {
      if (target - p >= 8 && StringText_Ascii8(p)) {
        p += 8;
        index += 8;
      } else {
        Step();
      }
    }
  }
};

// Number of characters of [text, end) by the lead-byte walk.
int64_t StringText_CountChars(const char* text, const char* end);

// The first occurrence of needle (length >= 1) that begins at a character
// start at or after the cursor; the cursor is left on it. Null when none.
const char* StringText_FindAligned(CCharCursor* cursor, const char* needle, size_t length);

// Every occurrence of a needle (length >= 1), overlapping ones included, in
// increasing order of start, in one linear pass.
class CSubstringScan {
 public:
  CSubstringScan(const char* text, const char* end, const char* needle, size_t length);
  // The next occurrence's start, null when there is none.
  const char* Next();
  size_t NeedleLength() const { return m_length; }

 private:
  const char* m_at;
  const char* m_end;
  const char* m_needle;
  size_t m_length;
  size_t m_matched = 0;
  std::vector<uint32_t> m_fallback;
};

// ---- arguments -------------------------------------------------------------------

// Argument n as text (ZqrGS) and its byte length.
struct CTextArg {
  const char* text;
  size_t length;
  const char* End() const { return text + length; }
};
CTextArg StringArg_Text(const RValue* args, int32_t n);

// The range rule of the array built-ins over n items: the first index, the
// step (+1 or -1) and the number of items visited.
struct CRange {
  int32_t start;
  int32_t step;
  int32_t count;
};
CRange StringRange_Select(int32_t n, double offset, double length);
