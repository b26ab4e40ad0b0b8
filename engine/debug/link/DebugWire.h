// Little-endian writes into a debugger reply. Invariant: every write lands at
// the buffer's position and moves it past the bytes, and a grow buffer grows
// geometrically, so a reply of n small fields costs O(n) however long it is.
// A placeholder count is a position; it is filled in once its list is done.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/data/Buffer.h"

inline void DebugWire_Bytes(IBuffer* out, const void* bytes, int32_t n) {
  if (n <= 0) return;
  // A grow buffer's byte-array write grows it geometrically; other kinds take what fits.
  if (out->kind == BUFFER_GROW) {
    out->WriteArray(BUFFER_U8, bytes, n);
  } else {
    out->WriteBytes(bytes, 1, n);
  }
}

inline void DebugWire_U8(IBuffer* out, uint8_t v) { DebugWire_Bytes(out, &v, 1); }
inline void DebugWire_U16(IBuffer* out, uint16_t v) { DebugWire_Bytes(out, &v, 2); }
inline void DebugWire_U32(IBuffer* out, uint32_t v) { DebugWire_Bytes(out, &v, 4); }
inline void DebugWire_S32(IBuffer* out, int32_t v) { DebugWire_Bytes(out, &v, 4); }
inline void DebugWire_U64(IBuffer* out, uint64_t v) { DebugWire_Bytes(out, &v, 8); }
inline void DebugWire_F32(IBuffer* out, float v) { DebugWire_Bytes(out, &v, 4); }
inline void DebugWire_F64(IBuffer* out, double v) { DebugWire_Bytes(out, &v, 8); }
inline void DebugWire_Pointer(IBuffer* out, const void* p) { DebugWire_U64(out, uint64_t(uintptr_t(p))); }
// The text and its terminating NUL (a buffer string value).
inline void DebugWire_Text(IBuffer* out, const char* text, int32_t length) {
  DebugWire_Bytes(out, text, length);
  DebugWire_U8(out, 0);
}

// A counted list: reserve the count word, then fill it with the items written.
inline int32_t DebugWire_BeginCount(IBuffer* out) {
  const int32_t at = out->position;
  DebugWire_U32(out, 0);
  return at;
}
inline void DebugWire_EndCount(IBuffer* out, int32_t at, uint32_t count) { std::memcpy(out->data + at, &count, 4); }

// Reads from a request: each read checks the bytes left first, so nothing is
// read past the end; a failed read leaves the value 0 and marks the reader.
struct DebugReader {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t at = 0;
  bool failed = false;

  int64_t Left() const { return size - at; }
  bool Has(int64_t n) {
    if (n < 0 || Left() < n) failed = true;
    return !failed;
  }
  template <class T>
  T Read() {
    T v{};
    if (Has(int64_t(sizeof v))) {
      std::memcpy(&v, data + at, sizeof v);
      at += int64_t(sizeof v);
    }
    return v;
  }
  uint32_t U32() { return Read<uint32_t>(); }
  int32_t S32() { return Read<int32_t>(); }
  uint64_t U64() { return Read<uint64_t>(); }
  double F64() { return Read<double>(); }
  // n bytes in place (null when they are not all there).
  const uint8_t* Bytes(int64_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  }
  // A count of items of at least itemBytes each: refused (0, failed) when
  // the items cannot all be in what is left.
  uint32_t Count(int64_t itemBytes) {
    const uint32_t n = U32();
    if (failed) return 0;
    if (itemBytes > 0 && int64_t(n) > Left() / itemBytes) {
      failed = true;
      return 0;
    }
    return n;
  }
};
