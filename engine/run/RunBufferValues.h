// Typed buffer values for the run area's binary blocks (saved virtual keys,
// input recordings). Invariant: a read never passes the buffer's size: it
// checks the bytes left first and reports failure instead of the value the
// buffer gives past its end.
#pragma once

#include <cstdint>

#include "engine/data/Buffer.h"

inline int32_t RunBuffer_BytesLeft(const IBuffer* buffer) {
  return buffer->position >= 0 && buffer->position < buffer->size ? buffer->size - buffer->position : 0;
}

inline void RunBuffer_Put(IBuffer* buffer, int32_t type, double value) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, value);
  buffer->Write(type, &v);
}

inline bool RunBuffer_Get(IBuffer* buffer, int32_t type, double* out) {
  if (RunBuffer_BytesLeft(buffer) < Buffer_TypeSize(type)) return false;
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  const bool ok = buffer->Read(type, &v) == 0;
  *out = ok ? RValue_GetReal(&v) : 0.0;
  RValue_Free(&v);
  return ok;
}

inline bool RunBuffer_GetS32(IBuffer* buffer, int32_t* out) {
  double d = 0.0;
  const bool ok = RunBuffer_Get(buffer, BUFFER_S32, &d);
  *out = ok ? static_cast<int32_t>(d) : 0;
  return ok;
}

inline bool RunBuffer_GetU32(IBuffer* buffer, uint32_t* out) {
  double d = 0.0;
  const bool ok = RunBuffer_Get(buffer, BUFFER_U32, &d);
  *out = ok ? static_cast<uint32_t>(d) : 0u;
  return ok;
}

inline bool RunBuffer_GetS16(IBuffer* buffer, int16_t* out) {
  double d = 0.0;
  const bool ok = RunBuffer_Get(buffer, BUFFER_S16, &d);
  *out = ok ? static_cast<int16_t>(d) : int16_t(0);
  return ok;
}
