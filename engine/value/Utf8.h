// UTF-8 helpers shared by the string built-ins and the rest of the engine.
// Character boundaries are decided by the lead byte alone and nothing is
// validated; the one guarantee kept is that no helper reads past the
// terminating zero of its text, even when the text ends inside a character.
#pragma once

#include <cstdint>

// Bytes of the character led by this byte (1 to 4).
int32_t UTF8_CharLength(uint8_t lead);
// Decodes the character at *text and moves *text past it (never past a zero
// byte: a character cut short by the terminator ends there).
uint32_t UTF8_DecodeChar(const char** text);
// Decodes the character at text without moving.
uint32_t UTF8_PeekChar(const char* text);
// Encodes cp at *writer and advances it by 1 to 4 bytes.
void UTF8_PutChar(char** writer, uint32_t cp);
// Bytes that are not continuation bytes (10xxxxxx).
uint32_t UTF8_CharCount(const char* text);
// Case-blind comparison by the C library's lower-case mapping (low 16 bits);
// the result is the difference of the unmapped code points where they part.
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// Compares at most n characters, and at least one.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The last character equal to c1 or c2 (only 0 to 127 can match; a zero
// finds the terminator), or null.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);
