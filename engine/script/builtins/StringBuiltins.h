// The string built-ins of the core group: conversion and placeholder
// formatting, length and character access, searching, editing, case
// mapping, trimming, splitting and joining, and a call per character; also
// typeof and the weak-reference built-ins that the group lists beside them.
// Invariants: texts are UTF-8 whose character boundaries come from the lead
// byte alone, positions are 1-based character counts, and no walk ever
// steps past a text's terminating zero, however malformed the text; every
// string a built-in hands back is a new record of count 1.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Whether the character at text is white space for the trims (U+0009 to
// U+000D, U+0020, U+0085, U+00A0, U+1680, U+180E, U+2000 to U+200D, U+2028,
// U+2029, U+202F, U+205F, U+2060, U+3000, U+FEFF).
bool UTF8_IsSpace(const char* text);

// result (released first) := the format with each "{i}" (i < count, written
// without leading zeros) replaced by values[i]; a value's text is never
// scanned again, and any other "{" is copied as it stands.
void String_FormatPlaceholders(RValue* result, const char* format, const char* const* values, int32_t count);

// result (released first) := text with the first (all: every) occurrence of
// substring that begins at a character start replaced, left to right and
// without overlaps; an empty substring gives a copy of the text.
void String_ReplaceText(RValue* result, const char* text, const char* substring, const char* replacement, bool all);

// Trims by a list of strings: the byte offset of the first kept byte
// (String_TrimStartByList) or the byte length of the kept text
// (String_TrimEndByList), -1 when the array holds something that is not a
// string. Empty strings in the list remove nothing.
int32_t String_TrimStartByList(const char* text, const CountedArray* strings);
int32_t String_TrimEndByList(const char* text, const CountedArray* strings);

// The direct-call form of string_byte_at: the byte at the 1-based position,
// which is clamped to the text (0 for the empty text).
double string_byte_at_direct(const RValue* text, const RValue* position);

// Bodies (the common built-in signature).
#define STRING_BUILTIN(name) \
  void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
STRING_BUILTIN(String);
STRING_BUILTIN(StringExt);
STRING_BUILTIN(StringFormat);
STRING_BUILTIN(AnsiChar);
STRING_BUILTIN(StringLength);
STRING_BUILTIN(StringByteLength);
STRING_BUILTIN(StringCharAt);
STRING_BUILTIN(StringOrdAt);
STRING_BUILTIN(StringByteAt);
STRING_BUILTIN(StringSetByteAt);
STRING_BUILTIN(StringPos);
STRING_BUILTIN(StringPosExt);
STRING_BUILTIN(StringLastPos);
STRING_BUILTIN(StringLastPosExt);
STRING_BUILTIN(StringCount);
STRING_BUILTIN(StringStartsWith);
STRING_BUILTIN(StringEndsWith);
STRING_BUILTIN(StringCopy);
STRING_BUILTIN(StringDelete);
STRING_BUILTIN(StringInsert);
STRING_BUILTIN(StringReplace);
STRING_BUILTIN(StringReplaceAll);
STRING_BUILTIN(StringRepeat);
STRING_BUILTIN(StringLower);
STRING_BUILTIN(StringUpper);
STRING_BUILTIN(StringLetters);
STRING_BUILTIN(StringDigits);
STRING_BUILTIN(StringLettersDigits);
STRING_BUILTIN(StringHashToNewline);
STRING_BUILTIN(StringTrim);
STRING_BUILTIN(StringTrimStart);
STRING_BUILTIN(StringTrimEnd);
STRING_BUILTIN(StringSplit);
STRING_BUILTIN(StringSplitExt);
STRING_BUILTIN(StringJoin);
STRING_BUILTIN(StringJoinExt);
STRING_BUILTIN(StringConcat);
STRING_BUILTIN(StringConcatExt);
STRING_BUILTIN(StringForeach);
// typeof and the weak references, registered beside the strings.
STRING_BUILTIN(TypeOf);
STRING_BUILTIN(WeakRefCreate);
STRING_BUILTIN(WeakRefAlive);
STRING_BUILTIN(WeakRefAnyAlive);
#undef STRING_BUILTIN
