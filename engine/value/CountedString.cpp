// String records: creation, release under MemoryManagerMutex, concatenation
// and repetition, and the engine's text-to-number parsers.
// Invariant: every record leaves here with count 1 and a text whose length
// matches bits 0-30 of its length word; a text is freed only when bit 31 is
// clear.
#include "engine/value/CountedString.h"

#include <cmath>
#include <cstring>

#include "engine/platform/Assert.h"
#include "engine/value/Error.h"

namespace {

void* AllocOrRaise(size_t size) {
  void* block = Value_AllocBlock(size);
  if (!block) Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(size));
  return block;
}

CountedString* NewRecord(const char* text, uint32_t length) {
  auto* record = static_cast<CountedString*>(AllocOrRaise(sizeof(CountedString)));
  if (!record) return nullptr;
  record->text = text;
  record->count = 1;
  record->length = length;
  return record;
}

// Takes ownership of an allocated text of `length` bytes.
void SetOwnedString(RValue* v, char* text, size_t length) {
  CountedString* record = NewRecord(text, static_cast<uint32_t>(length));
  if (!record) {
    Value_FreeBlock(text);
    return;
  }
  v->str = record;
  v->kind = VALUE_STRING;
}

char* AllocText(size_t length) {
  if (length > COUNTED_STRING_LENGTH_MASK) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(length) + 1);
    return nullptr;
  }
  return static_cast<char*>(AllocOrRaise(length + 1));
}

uint32_t TextLength(const CountedString* record) {
  return (record && record->text) ? (record->length & COUNTED_STRING_LENGTH_MASK) : 0;
}

}  // namespace

CountedString* CountedString_New(const char* text, size_t length) {
  char* copy = AllocText(length);
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  CountedString* record = NewRecord(copy, static_cast<uint32_t>(length));
  if (!record) Value_FreeBlock(copy);
  return record;
}

void CountedString_Release(CountedString* record) {
  MemoryManagerMutex_Lock();
  ENGINE_ASSERT(record->count > 0);
  if (--record->count == 0) {
    if (!(record->length & COUNTED_STRING_CONSTANT)) Value_FreeBlock(const_cast<char*>(record->text));
    record->text = nullptr;
    record->length = 0;
    Value_FreeBlock(record);
  }
  MemoryManagerMutex_Unlock();
}

const char* EmptyString_Get() { return ""; }

CountedString* RValue_WrapConstString(RValue* v, const char* text) {
  uint32_t length = text ? (static_cast<uint32_t>(std::strlen(text)) | COUNTED_STRING_CONSTANT) : 0;
  CountedString* record = NewRecord(text, length);
  v->str = record;
  v->kind = VALUE_STRING;
  return record;
}

RValue* RValue_InitString(RValue* v, const char* text) {
  v->kind = VALUE_STRING;
  v->str = text ? CountedString_New(text, std::strlen(text)) : NewRecord(nullptr, 0);
  return v;
}

RValue* RValue_AssignString(RValue* v, const char* text) {
  // Copy first: text may belong to v's own record.
  CountedString* record = text ? CountedString_New(text, std::strlen(text)) : NewRecord(nullptr, 0);
  RValue_Free(v);
  v->str = record;
  v->kind = VALUE_STRING;
  return v;
}

RValue* RValue_SetStringFromRecord(RValue* v, const CountedString* source) {
  CountedString* record;
  if (!source) {
    record = NewRecord(nullptr, 0);
  } else if (source->length & COUNTED_STRING_CONSTANT) {
    record = NewRecord(source->text, source->length);
  } else {
    // A byte copy of an owned record would free its text twice: copy the text.
    record = CountedString_New(source->text ? source->text : "", TextLength(source));
  }
  RValue_Free(v);
  v->str = record;
  v->kind = VALUE_STRING;
  return v;
}

void RValue_ConcatString(RValue* a, const RValue* b) {
  const CountedString* left = a->str;
  const CountedString* right = b->str;
  size_t leftLength = TextLength(left);
  size_t rightLength = TextLength(right);
  char* text = AllocText(leftLength + rightLength);
  if (!text) return;
  if (leftLength) std::memcpy(text, left->text, leftLength);
  if (rightLength) std::memcpy(text + leftLength, right->text, rightLength);
  text[leftLength + rightLength] = '\0';
  RValue_Free(a);
  SetOwnedString(a, text, leftLength + rightLength);
}

void RValue_RepeatString(RValue* a, const RValue* b, int32_t times) {
  size_t unit = TextLength(b->str);
  size_t count = times > 0 ? static_cast<size_t>(times) : 0;
  if (unit && count > COUNTED_STRING_LENGTH_MASK / unit) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(unit) * count + 1);
    return;
  }
  size_t length = unit * count;
  char* text = AllocText(length);
  if (!text) return;
  for (size_t k = 0; k < count && unit; ++k) std::memcpy(text + k * unit, b->str->text, unit);
  text[length] = '\0';
  RValue_Free(a);
  SetOwnedString(a, text, length);
}

// ---------------------------------------------------------------------------
// Parsers. Fallback definitions: the value-text module may provide its own.

bool StrictNumberParsing = true;

namespace {

int DigitValue(char c, int radix) {
  int d;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else return -1;
  return d < radix ? d : -1;
}

// Reads digit runs separated by "_" after a radix prefix. `accumulate` folds
// one digit in. Returns the end, or null when no digit follows the prefix.
template <typename Fold>
const char* ReadRuns(const char* p, int radix, Fold accumulate) {
  if (DigitValue(*p, radix) < 0) return nullptr;
  for (;;) {
    while (DigitValue(*p, radix) >= 0) accumulate(DigitValue(*p++, radix));
    if (*p != '_') return p;
    while (*p == '_') ++p;
    if (DigitValue(*p, radix) < 0) return p;
  }
}

int PrefixRadix(const char* text) {
  if (text[0] == '0' && text[1] == 'b') return 2;
  if (text[0] == '0' && text[1] == 'x') return 16;
  return 0;
}

// Integer reading shared by the 32- and 64-bit parsers (wrapping accumulation).
bool ParseInteger(const char* text, uint64_t* out, const char** end) {
  uint64_t value = 0;
  int radix = PrefixRadix(text);
  const char* p;
  if (radix) {
    p = ReadRuns(text + 2, radix, [&](int d) { value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d); });
  } else {
    bool negative = text[0] == '-';
    p = ReadRuns(text + (negative ? 1 : 0), 10, [&](int d) { value = value * 10u + static_cast<uint64_t>(d); });
    if (negative) value = 0 - value;
  }
  if (!p) return false;
  *out = value;
  *end = p;
  return true;
}

// Reads the digits of a binary or hexadecimal literal into a double rounded
// once, to nearest with ties to even. The leading 61 to 64 bits are kept
// exactly; later digits only raise the scale and set a sticky bit. Returns
// the end, or null when no digit follows the prefix.
const char* ReadRadixReal(const char* digits, int radix, double* out) {
  const int bitsPerDigit = radix == 16 ? 4 : 1;
  uint64_t mantissa = 0;
  int64_t scale = 0;  // binary digits dropped below the mantissa
  bool sticky = false;
  const char* end = ReadRuns(digits, radix, [&](int d) {
    if ((mantissa >> (64 - bitsPerDigit)) == 0) {
      mantissa = (mantissa << bitsPerDigit) | static_cast<uint64_t>(d);
    } else {
      scale += bitsPerDigit;
      sticky = sticky || d != 0;
    }
  });
  if (!end) return nullptr;
  // Once a digit is dropped the mantissa holds at least 61 bits, so its bit 0
  // lies below the round bit of a 53-bit double and can stand for the rest.
  if (sticky) mantissa |= 1;
  // The conversion rounds to nearest even; scaling by a power of two is exact
  // up to overflow, which gives infinity.
  const double rounded = static_cast<double>(mantissa);
  *out = scale > 2048 ? HUGE_VAL : std::ldexp(rounded, static_cast<int>(scale));
  return end;
}

}  // namespace

bool String_ParseNumber(const char* text, double* out) {
  if (!text) return false;
  int radix = PrefixRadix(text);
  const char* end;
  double value = 0.0;
  if (radix) {
    end = ReadRadixReal(text + 2, radix, &value);
    if (!end) return false;
  } else {
    char* stop;
    value = std::strtod(text, &stop);
    if (stop == text) {
      if (std::strncmp(text, "ref ", 4) != 0) return false;
      value = std::strtod(text + 4, &stop);
      if (stop == text + 4) return false;
    }
    end = stop;
  }
  if (StrictNumberParsing && *end) return false;
  *out = value;
  return true;
}

bool String_ParseInt64(const char* text, int64_t* out) {
  if (!text) return false;
  uint64_t value;
  const char* end;
  if (!ParseInteger(text, &value, &end)) return false;
  if (StrictNumberParsing && *end) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

bool String_ParseInt32(const char* text, int32_t* out) {
  if (!text) return false;
  uint64_t value;
  const char* end;
  if (!ParseInteger(text, &value, &end) || *end) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

bool String_ParseBool(const char* text, bool* out) {
  if (!text) return false;
  double number;
  if (String_ParseNumber(text, &number)) {
    *out = number > 0.5;
    return true;
  }
  if (strcasecmp(text, "true") == 0) {
    *out = true;
    return true;
  }
  if (strcasecmp(text, "false") == 0) {
    *out = false;
    return true;
  }
  return false;
}
