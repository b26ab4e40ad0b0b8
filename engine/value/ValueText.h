// Values as text and text as numbers: the engine's own text form (the
// `string` built-in, text arguments, messages), the script-language
// conversions ToNumber / ToPrimitive / ToString, and the growable text the
// pieces are appended to.
// Invariant: text production is bracketed: every container that enters the
// cycle guard and raises the container depth leaves both again, also when a
// toString call throws, so a failed print never poisons the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/value/RValue.h"

// A growable text. `data` is an engine block (or null while empty) holding
// `length` bytes and a terminating zero.
struct TextBuffer {
  char* data;
  uint32_t capacity;
  uint32_t length;
};

// Appends a zero-terminated text, growing the block to at least twice its
// capacity (or the needed size plus one, whichever is larger).
void TextBuffer_AppendText(TextBuffer* buffer, const char* text);
void TextBuffer_AppendBytes(TextBuffer* buffer, const char* bytes, size_t count);
// Frees the data and zeroes capacity and length.
void TextBuffer_Free(TextBuffer* buffer);
// A TextBuffer freed at scope exit, also when text production raises.
struct CTextBufferScope {
  TextBuffer buffer{nullptr, 0, 0};
  CTextBufferScope() = default;
  CTextBufferScope(const CTextBufferScope&) = delete;
  CTextBufferScope& operator=(const CTextBufferScope&) = delete;
  ~CTextBufferScope() { TextBuffer_Free(&buffer); }
};

// Appends the engine text form of v (RValue_AppendString over a TextBuffer).
// A container nested 512 deep prints as "Warning: nested too deep"; a text
// that has entered 2^19 containers or grown past 64 MiB ends with "Warning:
// text too long, cut here" (both quoted, like the recursion warnings), so
// deep or massively shared values print in bounded stack and time.
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* v);
// The text of v: a string's own text, anything else in the engine text form.
std::string ValueText_String(const RValue* v);

// The engine text form of v appended to a growing block: *write is the
// write position inside *base, *capacity its size; all three are updated.
void RValue_AppendString(char** write, char** base, uint32_t* capacity, const RValue* v);

// Text of a real in the engine form: "NaN", "inf", "-inf", whole values
// within the 64-bit range as integers, anything else with two decimals.
// Writes at most 330 bytes and a zero; returns the length.
int32_t Real_FormatText(double d, char* out);
// The script-language text of a number: the shortest text that reads back
// to the same double, laid out as the language does ("1e+21", "1.5e-7",
// "0.001", "123"). Writes at most 32 bytes and a zero; returns the length.
int32_t Real_FormatShortest(double d, char* out);

// The cycle guard of text production: a sorted set of the containers whose
// text is being produced.
int32_t CycleGuard_Insert(const void* address);
bool CycleGuard_Contains(const void* address);
// An absent address writes "This should not happen\n" to the debug console.
void CycleGuard_Remove(const void* address);
// Containers currently being printed (strings are quoted while above zero).
int32_t ValueText_ContainerDepth();

// "toString" of the shared Object prototype: result (released first)
// becomes "{ name : value, ... }".
void Struct_DefaultToString(RValue* result, ZqrObjectBase* object);
// "toString" of method objects: "function" or "function <name>".
void Function_ToString(RValue* result, ZqrObjectBase* function);

// Script-language conversions. Results: 0 done, 1 no primitive, 2 an
// exception was thrown. `out` holds no counted reference on entry (it is
// overwritten, not released). Hints are kind codes: VALUE_REAL for number,
// VALUE_STRING for string.
// JS_ToNumber is declared with the value (RValue.h).
int F_JS_ToPrimitive(RValue* out, const RValue* v, int32_t hint);
int JS_OrdinaryToPrimitive(ZqrObjectBase* object, RValue* out, int32_t hint);
// out becomes unset first, then a string value.
int JS_ToString(RValue* out, const RValue* v);

// Bytes before the first zero within max bytes, or max.
size_t String_BoundedLength(const char* text, size_t max);
