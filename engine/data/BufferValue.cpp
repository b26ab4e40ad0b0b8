// Value side of the binary buffers: converting dynamic values to the bytes of
// a value type and back, and the typed operations built on that.
// Invariant: a value is encoded completely (conversions may raise a script
// error) before any byte of the buffer changes, so a raised error never
// leaves a half-written value; decoding always replaces the out value whole,
// releasing what it held.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/MemoryManager.h"

namespace {

// Written values go through the argument getters, as argument 1 of the
// running built-in, so their messages name the built-in that passed them.
int32_t ToI32(const RValue* v) { return ZqrGI32(v, 0); }
uint32_t ToU32(const RValue* v) { return ZqrGU32(v, 0); }
bool ToBool(const RValue* v) { return ZqrGB(v, 0); }

// The bytes of one value of a type. Fill converts u16 and u32 as signed.
struct Encoded {
  uint8_t small[8];
  const uint8_t* bytes = nullptr;
  int64_t length = 0;
};

bool Encode(int32_t type, const RValue* v, bool fillConversions, Encoded& out) {
  out.bytes = out.small;
  out.length = Buffer_TypeSize(type);
  auto put = [&out](auto value) { std::memcpy(out.small, &value, sizeof value); };
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      put(static_cast<uint8_t>(ToI32(v)));
      return true;
    case BUFFER_U16:
      put(static_cast<uint16_t>(fillConversions ? static_cast<uint32_t>(ToI32(v)) : ToU32(v)));
      return true;
    case BUFFER_S16:
      put(static_cast<uint16_t>(ToI32(v)));
      return true;
    case BUFFER_U32:
      put(fillConversions ? static_cast<uint32_t>(ToI32(v)) : ToU32(v));
      return true;
    case BUFFER_S32:
      put(ToI32(v));
      return true;
    case BUFFER_F16:
      put(Half_FromDouble(ZqrGR(v, 0)));
      return true;
    case BUFFER_F32:
      put(ZqrGF(v, 0));
      return true;
    case BUFFER_F64:
      put(ZqrGR(v, 0));
      return true;
    case BUFFER_BOOL:
      put(static_cast<uint8_t>(ToBool(v) ? 1 : 0));
      return true;
    case BUFFER_U64:
      put(RValue_GetInt64(v));
      return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
      const char* text = ZqrGS(v, 0);
      if (!text) return false;
      size_t length = std::strlen(text);
      // A string keeps its terminator, so its zero byte is part of the value.
      out.length = static_cast<int64_t>(length) + (type == BUFFER_STRING ? 1 : 0);
      if (out.length > INT32_MAX - 1) return false;
      out.bytes = reinterpret_cast<const uint8_t*>(text);
      return true;
    }
    default:
      return false;
  }
}

void Decode(int32_t type, const uint8_t* bytes, RValue* out) {
  RValue_Free(out);
  switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
      RValue_InitInt32(out, bytes[0]);
      return;
    case BUFFER_S8:
      RValue_InitInt32(out, static_cast<int8_t>(bytes[0]));
      return;
    case BUFFER_U16: {
      uint16_t u;
      std::memcpy(&u, bytes, 2);
      RValue_InitInt32(out, u);
      return;
    }
    case BUFFER_S16: {
      int16_t s;
      std::memcpy(&s, bytes, 2);
      RValue_InitInt32(out, s);
      return;
    }
    case BUFFER_U32: {
      uint32_t u;
      std::memcpy(&u, bytes, 4);
      RValue_InitInt64(out, u);
      return;
    }
    case BUFFER_S32: {
      int32_t s;
      std::memcpy(&s, bytes, 4);
      RValue_InitInt32(out, s);
      return;
    }
    case BUFFER_F16: {
      uint16_t h;
      std::memcpy(&h, bytes, 2);
      RValue_InitReal(out, static_cast<double>(Half_ToFloat(h)));
      return;
    }
    case BUFFER_F32: {
      float f;
      std::memcpy(&f, bytes, 4);
      RValue_InitReal(out, static_cast<double>(f));
      return;
    }
    case BUFFER_F64: {
      double d;
      std::memcpy(&d, bytes, 8);
      RValue_InitReal(out, d);
      return;
    }
    case BUFFER_U64: {
      int64_t n;
      std::memcpy(&n, bytes, 8);
      RValue_InitInt64(out, n);
      return;
    }
    default:
      RValue_InitReal(out, 0.0);
      return;
  }
}

// out becomes a string of the n bytes at p (not terminated in the buffer).
void AssignBytesAsString(RValue* out, const uint8_t* p, int64_t n) {
  std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  RValue_AssignString(out, text.c_str());
}

bool IsStringType(int32_t type) { return type == BUFFER_STRING || type == BUFFER_TEXT; }
bool IsValidType(int32_t type) { return type >= BUFFER_U8 && type <= BUFFER_TEXT; }

void SetReal(RValue* out, double d) { RValue_SetReal(out, d); }

}  // namespace

// ---------------------------------------------------------------------------
// Standard typed operations

int32_t IBuffer::Write(int32_t type, const RValue* value) {
  if (!IsValidType(type) || !value) return BUFFER_ERR_TYPE;
  Encoded encoded;
  if (!Encode(type, value, false, encoded)) return BUFFER_ERR_TYPE;
  return PutTyped(encoded.bytes, static_cast<int32_t>(encoded.length));
}

bool IBuffer::GetTypedString(RValue* out) {
  if (!AlignForAccess(false)) return false;
  int64_t p = position;
  // The scan stops at the end of the buffer; it never wraps.
  const void* zero = std::memchr(data + p, 0, static_cast<size_t>(size - p));
  int64_t length;
  if (zero) {
    length = static_cast<const uint8_t*>(zero) - (data + p);
    RValue_AssignString(out, reinterpret_cast<const char*>(data + p));
  } else {
    length = size - p;
    AssignBytesAsString(out, data + p, length);
  }
  position = static_cast<int32_t>(p + length + 1);
  return true;
}

int32_t IBuffer::Read(int32_t type, RValue* out) {
  if (!IsValidType(type)) {
    SetReal(out, 0.0);
    return BUFFER_ERR_TYPE;
  }
  if (IsStringType(type)) {
    if (GetTypedString(out)) return BUFFER_OK;
    SetReal(out, BUFFER_READ_PAST_END);
    return BUFFER_ERR_TYPE;
  }
  uint8_t bytes[8];
  if (!GetTyped(bytes, Buffer_TypeSize(type))) {
    SetReal(out, BUFFER_READ_PAST_END);
    return BUFFER_ERR_TYPE;
  }
  Decode(type, bytes, out);
  return BUFFER_OK;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* out) {
  if (offset < 0 || !IsValidType(type) || !out) return;
  const bool wraps = kind == BUFFER_WRAP;
  int64_t off = offset;
  if (wraps) {
    if (size == 0) return;
    off %= size;
  }
  if (IsStringType(type)) {
    if (off > size) return;
    if (off == size) {
      RValue_AssignString(out, "");
      return;
    }
    const void* zero = std::memchr(data + off, 0, static_cast<size_t>(size - off));
    int64_t length = zero ? static_cast<const uint8_t*>(zero) - (data + off) : size - off;
    AssignBytesAsString(out, data + off, length);
    return;
  }
  int32_t n = Buffer_TypeSize(type);
  uint8_t bytes[8];
  if (!wraps) {
    if (off > static_cast<int64_t>(size) - n) return;
    std::memcpy(bytes, data + off, static_cast<size_t>(n));
  } else {
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = data[off];
      if (++off == size) off = 0;
    }
  }
  Decode(type, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (offset < 0 || !IsValidType(type) || !value) return;
  Encoded encoded;
  if (!Encode(type, value, false, encoded)) return;
  int64_t off = offset;
  if (kind == BUFFER_WRAP) {
    if (size == 0) return;
    off %= size;
  } else if (off > static_cast<int64_t>(size) - encoded.length) {
    return;
  }
  PutAt(off, encoded.bytes, encoded.length);
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t stride,
                   bool zeroGaps) {
  if (size == 0 || !IsValidType(type) || !value) return;
  Encoded encoded;
  if (!Encode(type, value, true, encoded)) return;
  FillEncoded(offset, count, encoded.bytes, static_cast<int32_t>(encoded.length), stride, zeroGaps);
}

char* IBuffer::ReadString() {
  Read(BUFFER_STRING, &scratch);
  const char* text = RValue_StringText(&scratch);
  char* copy = nullptr;
  if (RValue_Kind(&scratch) == VALUE_STRING) copy = MemoryManager_DuplicateString(text ? text : "");
  RValue_Free(&scratch);
  RValue_InitUndefined(&scratch);
  return copy;
}

int32_t IBuffer::WriteString(const char* text) {
  // A null text is written as a one-character string of code 4, which readers
  // of these streams take as "no text".
  static const char kNoText[] = {4, 0};
  RValue_Free(&scratch);
  RValue_InitString(&scratch, text ? text : kNoText);
  int32_t result = Write(BUFFER_STRING, &scratch);
  RValue_Free(&scratch);
  RValue_InitUndefined(&scratch);
  return result;
}

// ---------------------------------------------------------------------------
// Fast kind: one byte at a time, nothing else

int32_t Buffer_Fast::Write(int32_t type, const RValue* value) {
  if (type != BUFFER_U8) return BUFFER_ERR_FAST_TYPE;
  if (position >= size) return BUFFER_ERR_NO_ROOM;
  if (!value) return BUFFER_ERR_TYPE;
  uint8_t byte = static_cast<uint8_t>(ToI32(value));
  data[position] = byte;
  usedSize = std::max(usedSize, position + 1);
  ++position;
  return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* out) {
  SetReal(out, 0.0);
  if (type != BUFFER_U8) return BUFFER_ERR_FAST_TYPE;
  if (position >= size) return BUFFER_ERR_NO_ROOM;
  out->real = static_cast<double>(data[position]);
  ++position;
  return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out) {
  if (!out) return;
  SetReal(out, 0.0);
  if (type == BUFFER_U8 && offset >= 0 && offset < size) out->real = static_cast<double>(data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (type != BUFFER_U8 || offset < 0 || offset >= size || !value) return;
  uint8_t byte = static_cast<uint8_t>(ToI32(value));
  usedSize = std::max(usedSize, offset + 1);
  data[offset] = byte;
}
