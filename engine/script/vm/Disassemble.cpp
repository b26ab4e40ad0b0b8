// Disassembly lines: "[address] offset : bytes", the mnemonic and type
// suffixes from column counter 36, the operand from 46. Invariant: the line
// is built whole in a TextBuffer and written in one console call.
#include "engine/script/vm/Disassemble.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/VariableNames.h"

// Formats interpreted code as text, one line for each instruction. VM_Disassemble walks a buffer
// from offset 0; VM_DisassembleInstruction builds a line, lets AppendOperand decode what belongs
// to the word, and returns where the next instruction starts, which drives the walk. Formatted
// pieces go through the append helper here, which tries a stack scratch first and uses a heap
// string only when that is too small.
void TextBuffer_AppendFormat(TextBuffer* buffer, const char* format, ...) {
  char scratch[4096];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass for long text needs its own copy, which
  // is ended on every path.
  va_copy(again, args);
  const int n = std::vsnprintf(scratch, sizeof scratch, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // vsnprintf returns the full length without the terminator, so 4,095 still fits, while 4,096 was
  // cut and is formatted again.
  if (size_t(n) < sizeof scratch) {
    va_end(again);
    TextBuffer_AppendBytes(buffer, scratch, size_t(n));
    return;
  }
  std::string whole(size_t(n) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), format, again);
  va_end(again);
  TextBuffer_AppendBytes(buffer, whole.data(), size_t(n));
}

namespace {

void PadTo(TextBuffer* line, int32_t* column, int32_t target) {
  while (*column < target) {
    TextBuffer_AppendBytes(line, " ", 1);
    ++*column;
  }
}

void AppendQuotedText(TextBuffer* line, const char* text) {
  TextBuffer_AppendBytes(line, "\"", 1);
  TextBuffer_AppendText(line, text ? text : "");
  TextBuffer_AppendBytes(line, "\"", 1);
}

void AppendOperand(TextBuffer* line, uint32_t word, const uint8_t* operand, uint32_t offset) {
  const uint32_t opcode = VM_Opcode(word);
  if (opcode == VMOP_PUSHI) {
    TextBuffer_AppendFormat(line, "%d", VM_Field(word));
    return;
  }
  if (!VM_HasOperand(word)) {
    // Branch targets print as absolute offsets: a branch at 0x20 with offset -2 words prints
    // 0x00000018.
    if (VM_IsBranchForm(word) && opcode != VMOP_BREAK)
      TextBuffer_AppendFormat(line, "0x%08x", uint32_t(int64_t(offset) + int64_t(VM_BranchOffset(word)) * 4));
    return;
  }
  // Types without operand bytes (8 and up) read nothing after the word.
  uint32_t u32 = 0;
  if (VM_OperandSize(VM_Type1(word)) >= 4) std::memcpy(&u32, operand, 4);
  switch (VM_Type1(word)) {
    case VMTYPE_DOUBLE: {
      double d;
      std::memcpy(&d, operand, 8);
      TextBuffer_AppendFormat(line, "%f", d);
      break;
    }
    case VMTYPE_FLOAT: {
      float f;
      std::memcpy(&f, operand, 4);
      TextBuffer_AppendFormat(line, "%f", double(f));
      break;
    }
    case VMTYPE_INT32: {
      const int32_t id = int32_t(u32);
      // Only ids below both 100000 and the builtin count are looked up by name; other ids print as
      // numbers.
      if (opcode == VMOP_CALL && id >= 0 && id < 100000 && id < BuiltinFunction_Count())
        TextBuffer_AppendFormat(line, "%s", BuiltinFunction_Name(BuiltinFunction_Entry(id)));
      else
        TextBuffer_AppendFormat(line, "%d", id);
      break;
    }
    case VMTYPE_INT64: {
      int64_t l;
      std::memcpy(&l, operand, 8);
      TextBuffer_AppendFormat(line, "%lld", static_cast<long long>(l));
      break;
    }
    case VMTYPE_BOOL: TextBuffer_AppendText(line, u32 == 1 ? "true" : "false"); break;
    case VMTYPE_VALUE:
      if (u32 & VMVAR_SCOPE_IN_FIELD)
        TextBuffer_AppendFormat(line, "$%s$", Variable_GetName(nullptr, int32_t(u32 & VMVAR_ID_MASK)));
      else
        TextBuffer_AppendText(line, "$unknown$");
      break;
    case VMTYPE_STRING: AppendQuotedText(line, GameData_String(u32)); break;
    case VMTYPE_DEBUG_STRING:
      // The index is widened to 64 bits, so one above INT32_MAX fails the count test instead of
      // turning negative. Without both hooks the operand prints as empty quotes.
      AppendQuotedText(line, (VM_Hooks.debugString && VM_Hooks.debugStringCount && int64_t(u32) < VM_Hooks.debugStringCount())
                                 ? VM_Hooks.debugString(int32_t(u32))
                                 : nullptr);
      break;
    case VMTYPE_FIELD: TextBuffer_AppendFormat(line, "%d", VM_Field(word)); break;
    default: break;
  }
}

}  // namespace

uint32_t VM_DisassembleInstruction(const uint8_t* code, uint32_t size, uint32_t offset, tagIConsole* console) {
  // The offset test comes first so that the subtraction cannot wrap. Returning the size ends the
  // caller's walk.
  if (offset >= size || size - offset < 4) return size;
  uint32_t word;
  std::memcpy(&word, code + offset, 4);
  const uint32_t length = VM_InstructionSize(word);
  const bool fits = length <= size - offset;
  const uint32_t shown = fits ? length : 4;
  CTextBufferScope text;
  TextBuffer* line = &text.buffer;
  TextBuffer_AppendFormat(line, "[%08x] %08x : ", uint32_t(reinterpret_cast<uintptr_t>(code + offset)), offset);
  // The counter starts at 11, not at the prefix's printed width, so it only measures relative
  // padding. A 12-byte instruction reaches 11 + 24 = 35 and gets one space.
  int32_t column = 11;
  for (uint32_t i = 0; i < shown; ++i) {
    TextBuffer_AppendFormat(line, "%02x", code[offset + i]);
    column += 2;
  }
  PadTo(line, &column, 36);
  const uint32_t opcode = VM_Opcode(word);
  const char* name = VM_OpcodeName(opcode, word);
  TextBuffer_AppendText(line, name);
  column += int32_t(std::strlen(name));
  // Bits 7 and 5 of the opcode choose the suffixes: push (0xC0) shows type 1, add (0x0C) shows
  // types 1 and 2, and b (0xB6) shows none.
  if ((opcode & 0xA0) == 0x80) {
    TextBuffer_AppendText(line, VM_TypeSuffix(VM_Type1(word)));
    column += 2;
  } else if ((opcode & 0xA0) == 0) {
    TextBuffer_AppendText(line, VM_TypeSuffix(VM_Type1(word)));
    TextBuffer_AppendText(line, VM_TypeSuffix(VM_Type2(word)));
    column += 4;
  }
  PadTo(line, &column, 46);
  // An instruction cut off by the end of the code shows its word and mnemonic only, because its
  // operand bytes would lie past the end.
  if (fits) AppendOperand(line, word, code + offset + 4, offset);
  TextBuffer_AppendBytes(line, "\n", 1);
  if (console) console->Output("%s", line->data);
  return fits ? offset + length : size;
}

void VM_Disassemble(const char*, const VMBuffer* buffer, tagIConsole* console) {
  if (!buffer) return;
  for (uint32_t at = 0; at < buffer->size;) at = VM_DisassembleInstruction(buffer->code, buffer->size, at, console);
}
