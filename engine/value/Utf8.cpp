// UTF-8 decoding and encoding by lead byte. Invariant: a decode consumes at
// most up to (not past) the first zero byte, so a text cut inside a
// character is never read beyond its terminator.
#include "engine/value/Utf8.h"

#include <cwctype>

// Steps through and builds UTF-8 text one character at a time, taking each length from the lead
// byte. The comparisons and the backward search go through the decoder, which moves its pointer
// past what it read but stays on the terminator, so their loops may call it again at the end of a
// text. Nothing is validated: a stray continuation byte counts as a two- or three-byte lead.
int32_t UTF8_CharLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) ? 3 : 2;
}

uint32_t UTF8_DecodeChar(const char** text) {
  const auto* p = reinterpret_cast<const uint8_t*>(*text);
  const uint8_t lead = p[0];
  if (lead == 0) return 0;  // the terminator is never passed
  const int32_t length = UTF8_CharLength(lead);
  uint32_t cp;
  switch (length) {
    case 1: cp = lead; break;
    case 2: cp = lead & 0x1Fu; break;
    case 3: cp = lead & 0x0Fu; break;
    default: cp = lead & 0x07u; break;
  }
  int32_t used = 1;
  for (; used < length; ++used) {
    const uint8_t next = p[used];
    // For E2 82 and then zero the bits so far are 0x82 and one byte is missing, so the result is
    // 0x2080 and *text moves by two, onto the zero.
    if (next == 0) {
      // Cut short: missing bytes count as zero bits, the terminator stays.
      cp <<= 6 * (length - used);
      break;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  *text += used;
  return cp;
}

uint32_t UTF8_PeekChar(const char* text) { return UTF8_DecodeChar(&text); }

// The caller provides room for up to four bytes, and no terminator is written. 0x20AC becomes E2
// 82 AC.
void UTF8_PutChar(char** writer, uint32_t cp) {
  auto* w = reinterpret_cast<uint8_t*>(*writer);
  int32_t n;
  if (cp < 0x80) {
    w[0] = static_cast<uint8_t>(cp);
    n = 1;
  } else if (cp < 0x800) {
    w[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    w[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    w[0] = static_cast<uint8_t>(0xE0 | ((cp >> 12) & 0x0F));
    w[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    w[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    w[0] = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 0x07));
    w[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    w[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    w[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 4;
  }
  *writer += n;
}

uint32_t UTF8_CharCount(const char* text) {
  uint32_t count = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    if ((*p & 0xC0) != 0x80) ++count;
  return count;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
  for (;;) {
    const uint32_t ca = UTF8_DecodeChar(&a);
    const uint32_t cb = UTF8_DecodeChar(&b);
    const uint32_t la = static_cast<uint32_t>(std::towlower(static_cast<wint_t>(ca))) & 0xFFFF;
    const uint32_t lb = static_cast<uint32_t>(std::towlower(static_cast<wint_t>(cb))) & 0xFFFF;
    // When both texts end together the result is 0. The sign follows the unmapped characters: "a"
    // against "B" gives 97 - 66 = 31.
    if (la != lb || ca == 0) return static_cast<int32_t>(ca - cb);
  }
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
  for (;;) {
    const uint32_t ca = UTF8_DecodeChar(&a);
    const uint32_t cb = UTF8_DecodeChar(&b);
    if (ca != cb || n <= 1) return static_cast<int32_t>(ca - cb);
    --n;
    // ca equals cb here, so both texts have ended; going on would only compare terminators until n
    // ran out.
    if (ca == 0) return 0;
  }
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2) {
  const auto* start = reinterpret_cast<const uint8_t*>(text);
  const auto* p = start;
  while (*p) ++p;  // the terminator is examined first
  // Sign extension makes a byte of 128 or more negative, and no decoded character is negative, so
  // it cannot match.
  const int32_t t1 = static_cast<signed char>(c1);
  const int32_t t2 = static_cast<signed char>(c2);
  for (;;) {
    const char* at = reinterpret_cast<const char*>(p);
    const auto cp = static_cast<int32_t>(UTF8_PeekChar(at));
    if (cp == t1 || cp == t2) return at;
    if (p == start) return nullptr;
    --p;
    while (p > start && (*p & 0xC0) == 0x80) --p;
  }
}
