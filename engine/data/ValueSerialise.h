// Values saved into and loaded from binary buffers in the small tagged
// format of saved instance and global variables: the kind word (u32), then
// a real or bool as f64, a string as a buffer string, an array as an s32
// count and its elements, a pointer, int64 or handle as u64, an int32 as
// s32, and nothing for every other kind.
// Invariant: a read either yields a whole value or changes nothing: the
// target and the buffer position are left as they were when the bytes are
// truncated or hostile.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class IBuffer;

// Deepest array nesting written or read; deeper data is refused.
constexpr int32_t SERIALISE_MAX_DEPTH = 512;
// Most values a write may go through inside arrays, counted along every
// path: a sub-array held n times counts n times, so arrays that share their
// sub-arrays level after level cannot make a write take exponential time.
constexpr int64_t SERIALISE_MAX_VALUES = int64_t{1} << 20;

// Writes v at the buffer position. False, with nothing written, for an
// array that contains itself, nests deeper than SERIALISE_MAX_DEPTH or goes
// through more than SERIALISE_MAX_VALUES values; false
// when the buffer refused a write (what was written stays).
bool RValue_Serialise(const RValue* v, IBuffer* buffer);
// Reads one value into v (its old content released). False, with v and the
// buffer position unchanged, when the data is cut short, names an unknown
// kind, holds a negative or impossible count or nests too deep.
bool RValue_Deserialise(RValue* v, IBuffer* buffer);
// A signed 32-bit value at the buffer position (0 when past the end).
int32_t IBuffer_ReadInt32(IBuffer* buffer);
