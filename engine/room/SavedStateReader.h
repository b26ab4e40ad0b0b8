// The typed-value reader of a saved room and its layers: numbers come back
// as int32, int64 or real values and are read as doubles, texts are copied.
// Invariant: `damaged` is set by any read past the end, missing text or count
// the rest of the buffer cannot hold, and stays set; what was read is then
// not the record that was written.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/data/Buffer.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/MemoryManager.h"

constexpr int32_t kSavedU32 = 5;
constexpr int32_t kSavedS32 = 6;
constexpr int32_t kSavedF32 = 8;

class SavedLayerReader {
 public:
  explicit SavedLayerReader(IBuffer* buffer) : m_buffer(buffer) {}
  IBuffer* Buffer() const { return m_buffer; }

  double Value(int32_t type) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 0.0);
    if (m_buffer->Read(type, &v) != 0) damaged = true;
    double d = 0.0;  // typed reads give int32, int64 or real values
    switch (RValue_Kind(&v)) {
      case VALUE_REAL:
      case VALUE_BOOL:
        d = v.real;
        break;
      case VALUE_INT32:
        d = double(v.i32);
        break;
      case VALUE_INT64:
        d = double(v.i64);
        break;
      default:
        break;
    }
    RValue_Free(&v);
    return d;
  }
  int32_t S32() { return Script_TruncateToInt32(Value(kSavedS32)); }
  uint32_t U32() {
    const double d = Value(kSavedU32);
    return d >= 0.0 && d <= 4294967295.0 ? uint32_t(d) : uint32_t(Script_TruncateToInt32(d));
  }
  float F32() { return float(Value(kSavedF32)); }
  bool Flag() { return S32() != 0; }
  // A new[] copy of the string read (null when none was read).
  char* Text() {
    char* block = m_buffer->ReadString();
    if (!block) {
      damaged = true;
      return nullptr;
    }
    char* copy = Room_DuplicateText(block);
    MemoryManager_Release(block);
    return copy;
  }
  // Bytes left after the position: no record of n fields of 4 bytes can be
  // read more often than this allows.
  int64_t Remaining() const { return std::max<int64_t>(int64_t(m_buffer->size) - m_buffer->position, 0); }
  int32_t Count() {
    const int32_t n = S32();
    const int64_t kept = std::clamp<int64_t>(n, 0, Remaining() / 4);
    if (kept != n) damaged = true;
    return int32_t(kept);
  }

  // Set by any read past the end, missing text or count the rest of the
  // buffer cannot hold: what was read is then not the record written.
  bool damaged = false;

 private:
  IBuffer* m_buffer;
};
