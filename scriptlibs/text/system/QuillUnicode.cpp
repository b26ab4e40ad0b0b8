// UTF-8 in engine buffers, one character at a time. The decoder never
// refuses input: a lead byte is recognised by its top bits alone and each
// following byte gives its low six bits, so any bytes decode to some number
// in a known length (overlong forms, surrogates and values past U+10FFFF
// included). Bytes move only through the engine's buffer built-ins, so a
// read past the end is the engine's error, never a read outside the buffer.
// Invariant: every code point from 0 to U+10FFFF that the writer writes
// reads back as itself; the writer writes nothing for larger values.
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace {

constexpr int kBufferU8 = 1;

// A byte as the script's bit operators see it (the engine's clamping conversion).
int64_t Bits(const CValue& byte) { return byte.Int64Value(); }

// The character whose first byte is b1; next() gives each following byte.
// A one-byte character is the byte exactly as the buffer gave it.
template <class Next>
CValue Decode(const CValue& b1, Next next) {
  const int64_t c1 = Bits(b1);
  if ((c1 & 0xE0) == 0xC0) {
    const int64_t c2 = Bits(next());
    return CValue::Int64(((c1 & 0x1F) << 6) + (c2 & 0x3F));
  }
  if ((c1 & 0xF0) == 0xE0) {
    const int64_t c2 = Bits(next());
    const int64_t c3 = Bits(next());
    return CValue::Int64(((c1 & 0x0F) << 12) + ((c2 & 0x3F) << 6) + (c3 & 0x3F));
  }
  if ((c1 & 0xF8) == 0xF0) {
    const int64_t c2 = Bits(next());
    const int64_t c3 = Bits(next());
    const int64_t c4 = Bits(next());
    return CValue::Int64(((c1 & 0x07) << 18) + ((c2 & 0x3F) << 12) + ((c3 & 0x3F) << 6) + (c4 & 0x3F));
  }
  return b1;
}

}  // namespace

QXL_SCRIPT(__quill_buffer_read_unicode) {
  const CValue& buffer = f.Arg(0);
  const auto next = [&] { return f.Call(fn_buffer_read, {buffer, kBufferU8}); };
  f.Return(Decode(next(), next));
}

QXL_SCRIPT(__quill_buffer_peek_unicode) {
  const CValue& buffer = f.Arg(0);
  const CValue& offset = f.Arg(1);
  int32_t step = 0;
  const auto next = [&] { return f.Call(fn_buffer_peek, {buffer, offset + step++, kBufferU8}); };
  f.Return(Decode(next(), next));
}

QXL_SCRIPT(__quill_buffer_write_unicode) {
  const CValue& buffer = f.Arg(0);
  const CValue& v = f.Arg(1);
  const auto put = [&](const CValue& byte) { f.Call(fn_buffer_write, {buffer, kBufferU8, byte}); };
  // The range tests are the language's ordered comparisons: undefined passes none.
  if (v <= 127) {
    put(v);
    return;
  }
  const auto byte = [](int64_t b) { return CValue::Int64(b); };
  if (v <= 2047) {
    const int64_t n = Bits(v);
    put(byte(0xC0 | (n >> 6)));
    put(byte(0x80 | (n & 0x3F)));
  } else if (v <= 65535) {
    const int64_t n = Bits(v);
    put(byte(0xE0 | (n >> 12)));
    put(byte(0x80 | ((n >> 6) & 0x3F)));
    put(byte(0x80 | (n & 0x3F)));
  } else if (v <= 0x10FFFF) {
    const int64_t n = Bits(v);
    put(byte(0xF0 | (n >> 18)));
    put(byte(0x80 | ((n >> 12) & 0x3F)));
    put(byte(0x80 | ((n >> 6) & 0x3F)));
    put(byte(0x80 | (n & 0x3F)));
  }
}
