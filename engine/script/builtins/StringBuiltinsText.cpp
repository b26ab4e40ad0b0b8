// Result texts, character walks and substring scans for the string built-ins.
// Invariants: a builder's block always has room for its terminator and
// comes from the value allocator, so a finished block can become a string
// record's text as it is; scans never read outside [text, end).
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/script/builtins/StringBuiltinsInternal.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/Utf8.h"
#include "engine/value/ValueText.h"

namespace {

// The terminator is not part of this count, so the largest block a builder makes is one byte
// longer than this.
constexpr size_t kMaxTextLength = COUNTED_STRING_LENGTH_MASK;

void RaiseTooLong(size_t bytes) {
  Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n", static_cast<unsigned long long>(bytes));
}

// A record that takes over an allocated text of `length` bytes.
void AdoptText(RValue* result, char* text, size_t length) {
  // The text belongs to this function from the call on: when no record can be had it is freed
  // here, and the caller must not touch it again.
  auto* record = static_cast<CountedString*>(Value_AllocBlock(sizeof(CountedString)));
  if (!record) {
    Value_FreeBlock(text);
    RaiseTooLong(sizeof(CountedString));
    return;
  }
  record->text = text;
  record->count = 1;
  record->length = static_cast<uint32_t>(length);
  // The old value goes only once the new record is complete, so a failed allocation leaves result
  // as it was.
  RValue_Free(result);
  result->str = record;
  result->kind = VALUE_STRING;
}

}  // namespace

// ---------------------------------------------------------------------------
// CStringBuilder

CStringBuilder::~CStringBuilder() {
  if (m_data) Value_FreeBlock(m_data);
}

void CStringBuilder::Reserve(size_t total) {
  // Equality grows too, since the terminator needs a byte: with a capacity of 32, a total of 31
  // fits and 32 does not.
  if (total >= m_capacity) Grow(total);
}

void CStringBuilder::Grow(size_t needed) {
  if (needed > kMaxTextLength) {
    RaiseTooLong(needed + 1);
    return;
  }
  size_t capacity = m_capacity * 2;
  // Doubling may fall short of one large append: at capacity 32, needed 40 gives 64, but needed
  // 100 gives 101. An empty builder starts at 32.
  if (capacity < needed + 1) capacity = needed + 1;
  if (capacity < 32) capacity = 32;
  if (capacity > kMaxTextLength + 1) capacity = kMaxTextLength + 1;
  // The allocator clears new blocks and copies on resize; doubling keeps
  // the total work linear.
  char* data = static_cast<char*>(MemoryManager_Allocate(capacity, __FILE__, __LINE__, false));
  if (!data) {
    RaiseTooLong(capacity);
    return;
  }
  // Text and length survive a failed allocation above, because the old block is freed only after
  // its bytes are copied.
  if (m_length) std::memcpy(data, m_data, m_length);
  if (m_data) Value_FreeBlock(m_data);
  m_data = data;
  m_capacity = capacity;
}

void CStringBuilder::PutCodePoint(uint32_t cp) {
  // A character takes up to four bytes and the terminator one more, so at capacity 32 a length of
  // 27 still has room and 28 grows first.
  if (m_length + 4 >= m_capacity) {
    Grow(m_length + 4);
    if (m_length + 4 >= m_capacity) return;  // the raise was suppressed
  }
  char* w = m_data + m_length;
  UTF8_PutChar(&w, cp);
  m_length = static_cast<size_t>(w - m_data);
}

void CStringBuilder::AppendValue(const RValue* v) {
  // A string outside any container is appended directly up to its first zero byte; everything else
  // is rendered into a scratch buffer first.
  if (RValue_Kind(v) == VALUE_STRING && ValueText_ContainerDepth() == 0) {
    const char* text = RValue_StringText(v);
    if (text) Append(text, std::strlen(text));
    return;
  }
  CTextBufferScope text;
  TextBuffer_AppendValue(&text.buffer, v);
  if (text.buffer.data) Append(text.buffer.data, text.buffer.length);
}

void CStringBuilder::Finish(RValue* result) {
  if (!m_data) {
    StringResult_SetEmpty(result);
    return;
  }
  m_data[m_length] = '\0';
  char* text = m_data;
  const size_t length = m_length;
  // The block now belongs to the result. Clearing the members keeps the destructor from freeing it
  // and lets the builder start again from empty.
  m_data = nullptr;
  m_length = 0;
  m_capacity = 0;
  AdoptText(result, text, length);
}

void StringResult_Set(RValue* result, const char* bytes, size_t count) {
  if (count > kMaxTextLength) {
    RaiseTooLong(count + 1);
    return;
  }
  char* text = static_cast<char*>(MemoryManager_Allocate(count + 1, __FILE__, __LINE__, false));
  if (!text) {
    RaiseTooLong(count + 1);
    return;
  }
  // The copy comes before AdoptText releases the old value, so bytes may point into the string
  // that result holds now.
  if (count) std::memcpy(text, bytes, count);
  text[count] = '\0';
  AdoptText(result, text, count);
}

void StringResult_SetEmpty(RValue* result) { StringResult_Set(result, "", 0); }

// ---------------------------------------------------------------------------
// Characters and scans

int64_t StringText_CountChars(const char* text, const char* end) {
  CCharCursor cursor(text, end);
  cursor.AdvanceTo(end);
  return cursor.index;
}

// Searches raw bytes, then walks the cursor by characters to the hit. On success the cursor stands
// on the match, so its index is the match's character position.
const char* StringText_FindAligned(CCharCursor* cursor, const char* needle, size_t length) {
  const char* from = cursor->p;
  for (;;) {
    if (static_cast<size_t>(cursor->end - from) < length) return nullptr;
    const void* found = memmem(from, static_cast<size_t>(cursor->end - from), needle, length);
    if (!found) return nullptr;
    const char* at = static_cast<const char*>(found);
    cursor->AdvanceTo(at);
    if (cursor->p == at) return at;
    // The bytes matched inside a character: look again from the next start.
    from = cursor->p;
  }
}

CSubstringScan::CSubstringScan(const char* text, const char* end, const char* needle, size_t length)
    : m_at(text), m_end(end), m_needle(needle), m_length(length) {
  // Next handles these lengths without the table: an empty needle has no matches and a single byte
  // needs only memchr.
  if (length < 2) return;
  // Longest proper border of each prefix: after a mismatch the scan keeps
  // what already matched, so no byte of the text is read twice.
  m_fallback.assign(length, 0);
  // k is the border length of the prefix before i. For "abab" the table becomes 0, 0, 1, 2: the
  // last two bytes repeat the first two.
  uint32_t k = 0;
  for (size_t i = 1; i < length; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = m_fallback[k - 1];
    if (needle[i] == needle[k]) ++k;
    m_fallback[i] = k;
  }
}

// Each call resumes where the last one stopped and returns the next match, or null once the text
// is used up. Matches may overlap.
const char* CSubstringScan::Next() {
  if (m_length == 0) return nullptr;
  if (m_length == 1) {
    if (m_at >= m_end) return nullptr;
    const void* found = std::memchr(m_at, m_needle[0], static_cast<size_t>(m_end - m_at));
    if (!found) {
      m_at = m_end;
      return nullptr;
    }
    const char* at = static_cast<const char*>(found);
    m_at = at + 1;
    return at;
  }
  while (m_at < m_end) {
    // With nothing matched yet, memchr can skip straight to the next possible first byte.
    if (m_matched == 0) {
      const void* found = std::memchr(m_at, m_needle[0], static_cast<size_t>(m_end - m_at));
      if (!found) {
        m_at = m_end;
        return nullptr;
      }
      m_at = static_cast<const char*>(found);
    }
    const char c = *m_at;
    while (m_matched > 0 && c != m_needle[m_matched]) m_matched = m_fallback[m_matched - 1];
    // m_matched is below m_length here, because a full match drops it back at once, so the index
    // stays inside the needle.
    if (c == m_needle[m_matched]) ++m_matched;
    ++m_at;
    if (m_matched == m_length) {
      // Keeping the border finds overlaps: "abab" in "ababab" matches at 0, keeps 2 bytes and
      // matches again at 2.
      m_matched = m_fallback[m_length - 1];
      return m_at - m_length;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// White space

bool UTF8_IsSpace(const char* text) {
  const uint32_t cp = UTF8_PeekChar(text);
  if (cp < 0x80) return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20;
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200D;
  }
}

// ---------------------------------------------------------------------------
// Arguments

CTextArg StringArg_Text(const RValue* args, int32_t n) {
  const char* text = ZqrGS(args, n);
  if (!text) text = "";
  return {text, std::strlen(text)};
}

CRange StringRange_Select(int32_t n, double offset, double length) {
  if (n <= 0) return {0, 1, 0};
  const double last = static_cast<double>(n - 1);
  double start;
  if (offset >= 0) {
    // An offset past the end selects the last element rather than nothing: n 5 and offset 9 start
    // at 4.
    start = offset < last ? offset : last;
  } else {
    // Negative offsets count from the end: with n 5, -2 starts at 3 and -9 is raised to 0. The
    // negated test also turns NaN into 0.
    start = offset + static_cast<double>(n);
    if (!(start > 0)) start = 0;
  }
  const int32_t first = Script_TruncateToInt32(start);
  CRange range{first, 1, 0};
  double available;
  double wanted;
  if (length >= 0) {
    available = static_cast<double>(n - first);
    wanted = length;
  } else {
    // A negative length walks backwards and includes the start: first 3 and length -2 select 3,
    // then 2, out of 4 available.
    range.step = -1;
    available = static_cast<double>(first + 1);
    wanted = -length;
  }
  // Limiting the count as a double keeps huge or infinite lengths from reaching the integer
  // conversion.
  const double count = wanted < available ? wanted : available;
  range.count = Script_TruncateToInt32(count);
  if (range.count < 0) range.count = 0;
  return range;
}
