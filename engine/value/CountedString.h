// Storage of string records and the text parsers that values use.
// Invariant: a record's length (bits 0-30) is the byte length of its text; a
// record with bit 31 set never frees its text; counts fall only under
// MemoryManagerMutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <strings.h>

#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

// Where value storage comes from (the engine allocator; blocks zero-filled).
inline void* Value_AllocBlock(size_t size) { return MemoryManager_Allocate(size, __FILE__, __LINE__, true); }
inline void* Value_ResizeBlock(void* block, size_t size) {
  return MemoryManager_Reallocate(block, size, __FILE__, __LINE__);
}
inline void Value_FreeBlock(void* block) { MemoryManager_Free(block); }

// A new record (count 1) holding a copy of `length` bytes of text.
CountedString* CountedString_New(const char* text, size_t length);

// a := a's text followed by b's (both strings); a's old record is released.
void RValue_ConcatString(RValue* a, const RValue* b);
// a := the text of string b repeated `times` times (empty for times <= 0);
// a's old content is released.
void RValue_RepeatString(RValue* a, const RValue* b, int32_t times);

// Text to number parsers of the engine (binary and hexadecimal prefixes,
// "_" digit separators). Each returns whether the text was read.
extern bool StrictNumberParsing;
bool String_ParseNumber(const char* text, double* out);
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);
bool String_ParseBool(const char* text, bool* out);
