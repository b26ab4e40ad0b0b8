// Typed reads and writes of saved-game sections, with the bytes left checked
// before each read.
// Invariant: a Get that returns false has read nothing the caller may use
// (the output is zeroed), so a section reader stops at the first missing
// value instead of taking the buffer's failure value for data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/data/Buffer.h"

inline int32_t GameSaveIO_BytesLeft(IBuffer* buffer) {
  return buffer->position >= 0 && buffer->position < buffer->size ? buffer->size - buffer->position : 0;
}

inline void GameSaveIO_PutS32(IBuffer* buffer, int32_t value) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, value);
  buffer->Write(BUFFER_S32, &v);
}

inline void GameSaveIO_PutF64(IBuffer* buffer, double value) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, value);
  buffer->Write(BUFFER_F64, &v);
}

inline bool GameSaveIO_GetS32(IBuffer* buffer, int32_t* out) {
  if (GameSaveIO_BytesLeft(buffer) < 4) {
    *out = 0;
    return false;
  }
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  const bool ok = buffer->Read(BUFFER_S32, &v) == 0;
  *out = ok ? static_cast<int32_t>(RValue_GetReal(&v)) : 0;
  RValue_Free(&v);
  return ok;
}

inline bool GameSaveIO_GetF64(IBuffer* buffer, double* out) {
  if (GameSaveIO_BytesLeft(buffer) < 8) {
    *out = 0.0;
    return false;
  }
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  const bool ok = buffer->Read(BUFFER_F64, &v) == 0;
  *out = ok ? RValue_GetReal(&v) : 0.0;
  RValue_Free(&v);
  return ok;
}

// A string value: its zero byte must lie in the bytes left.
inline bool GameSaveIO_GetString(IBuffer* buffer, std::string* out) {
  const int32_t left = GameSaveIO_BytesLeft(buffer);
  if (left < 1 || std::memchr(buffer->data + buffer->position, 0, static_cast<std::size_t>(left)) == nullptr)
    return false;
  *out = reinterpret_cast<const char*>(buffer->data + buffer->position);
  buffer->position += static_cast<int32_t>(out->size()) + 1;
  return true;
}
