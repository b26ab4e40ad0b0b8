// The disassembler: one line per instruction, for tracing and the debugger.
// Invariant: it steps by the interpreter's instruction length, the same as
// the decoder, and never reads past the code it is given.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/value/ValueText.h"

class tagIConsole;
struct VMBuffer;

// printf-style append through a 4,096-byte scratch text; a longer piece is
// formatted again at its full length.
void TextBuffer_AppendFormat(TextBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes the line of the instruction at `offset` of `size` code bytes to the
// console's output and returns the offset of the next instruction (the size
// when the instruction does not fit).
uint32_t VM_DisassembleInstruction(const uint8_t* code, uint32_t size, uint32_t offset, tagIConsole* console);
// Every instruction of a buffer from offset 0.
void VM_Disassemble(const char* codeName, const VMBuffer* buffer, tagIConsole* console);
