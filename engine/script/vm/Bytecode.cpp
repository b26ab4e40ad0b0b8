// Names and sizes of the instruction encoding. Invariant: the tables here
// are the only place a type code or opcode byte is given a size or a name.
#include "engine/script/vm/Bytecode.h"

// Turns type codes and opcode bytes into the sizes and texts that interpreted code is stepped and
// printed by. Each size function, like the suffix lookup, masks its code to four bits and indexes
// a 16-entry table, so no code can index outside it. Instruction lengths rest on this first table.
// Opcode names come from one switch, which hands the break opcode to a name table of its own.
uint32_t VM_OperandSize(uint32_t typeCode) {
  static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  return kSizes[typeCode & 0xF];
}

uint32_t Bytecode_OperandSize(uint32_t typeCode) {
  static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return kSizes[typeCode & 0xF];
}

// Room on the stack differs from operand bytes in the code: type 5 has a 4-byte operand but fills
// 16 stack bytes, and type 6 has 4 against 8.
uint32_t VM_StackSlotSize(uint32_t typeCode) {
  static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return kSizes[typeCode & 0xF];
}

namespace {

const char* BreakName(uint32_t word) {
  // Ordered by negated sub-operation: the field 0xFFFE reads as -2 and picks entry 2, pushaf.
  // Values outside 0 to -11 read as a plain break.
  static const char* const kNames[12] = {"break",      "chkindex", "pushaf",     "popaf",
                                         "pushac",     "setowner", "isstaticok", "setstatic",
                                         "savearef",   "restorearef", "isnullish", "pushref"};
  const int32_t sub = VM_Field(word);
  return (sub <= 0 && sub >= -11) ? kNames[-sub] : "break";
}

}  // namespace

const char* VM_OpcodeName(uint32_t opcode, uint32_t word) {
  switch (opcode & 0xFF) {
    case VMOP_POPV: return "popv";
    case VMOP_CONV: return "conv";
    case VMOP_MUL: return "mul";
    case VMOP_DIV: return "div";
    case VMOP_REM: return "rem";
    case VMOP_MOD: return "mod";
    case VMOP_ADD: return "add";
    case VMOP_SUB: return "sub";
    case VMOP_AND: return "and";
    case VMOP_OR: return "or";
    case VMOP_XOR: return "xor";
    case VMOP_NEG: return "neg";
    case VMOP_NOT: return "not";
    case VMOP_SHL: return "shl";
    case VMOP_SHR: return "shr";
    case VMOP_SET: return "set";
    case VMOP_POP: return "pop";
    case VMOP_PUSHV: return "pushv";
    case VMOP_PUSHI: return "push.i";
    case VMOP_DUP: return "dup";
    case VMOP_CALLV: return "call";
    case VMOP_RET: return "ret";
    case VMOP_EXIT: return "exit";
    case VMOP_POPZ: return "popz";
    case VMOP_B: return "b";
    case VMOP_BT: return "bt";
    case VMOP_BF: return "bf";
    case VMOP_PUSHENV: return "pushenv";
    case VMOP_POPENV: return "popenv";
    case VMOP_PUSH: return "push";
    case VMOP_PUSHLOC: return "push.l";
    case VMOP_PUSHGLB: return "push.g";
    case VMOP_PUSHBLTN: return "push.b";
    case VMOP_CALL: return "call";
    case VMOP_BREAK: return BreakName(word);
    default: return "unknown";
  }
}

// Relies on no mnemonic but "unknown" starting with 'u', so a new one must not. The range test is
// needed because the lookup masks to a byte: 0x105 would otherwise pass as 0x05.
bool VM_IsKnownOpcode(uint32_t opcode) { return opcode <= 0xFF && VM_OpcodeName(opcode, 0)[0] != 'u'; }

const char* VM_TypeSuffix(uint32_t typeCode) {
  static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                            ".~", ".u", "",   "",   "",   "",   "",   ".e"};
  return kSuffixes[typeCode & 0xF];
}
