// The instruction encoding of interpreted code: 32-bit little-endian words,
// some followed by one 4- or 8-byte operand. Every field accessor here reads
// the word alone, so a decoder, the verifier, the disassembler and the
// handlers agree on where each field lies.
// Invariant: an instruction's length is 4 plus, when bit 30 is set, the
// interpreter's operand size of type 1 (VM_OperandSize); every walk over a
// buffer steps by that length and nothing else.
#pragma once

#include <cstdint>

// Type codes (four bits).
enum VMType : uint32_t {
  VMTYPE_DOUBLE = 0,
  VMTYPE_FLOAT = 1,
  VMTYPE_INT32 = 2,
  VMTYPE_INT64 = 3,
  VMTYPE_BOOL = 4,
  VMTYPE_VALUE = 5,
  VMTYPE_STRING = 6,
  VMTYPE_DEBUG_STRING = 7,
  VMTYPE_DELETE = 8,
  VMTYPE_UNSET = 9,
  VMTYPE_FIELD = 15,
};

// Opcode bytes.
enum VMOpcode : uint32_t {
  VMOP_POPV = 0x05,
  VMOP_CONV = 0x07,
  VMOP_MUL = 0x08,
  VMOP_DIV = 0x09,
  VMOP_REM = 0x0A,
  VMOP_MOD = 0x0B,
  VMOP_ADD = 0x0C,
  VMOP_SUB = 0x0D,
  VMOP_AND = 0x0E,
  VMOP_OR = 0x0F,
  VMOP_XOR = 0x10,
  VMOP_NEG = 0x11,
  VMOP_NOT = 0x12,
  VMOP_SHL = 0x13,
  VMOP_SHR = 0x14,
  VMOP_SET = 0x15,
  VMOP_POP = 0x45,
  VMOP_PUSHV = 0x80,
  VMOP_PUSHI = 0x84,
  VMOP_DUP = 0x86,
  VMOP_CALLV = 0x99,
  VMOP_RET = 0x9C,
  VMOP_EXIT = 0x9D,
  VMOP_POPZ = 0x9E,
  VMOP_B = 0xB6,
  VMOP_BT = 0xB7,
  VMOP_BF = 0xB8,
  VMOP_PUSHENV = 0xBA,
  VMOP_POPENV = 0xBB,
  VMOP_PUSH = 0xC0,
  VMOP_PUSHLOC = 0xC1,
  VMOP_PUSHGLB = 0xC2,
  VMOP_PUSHBLTN = 0xC3,
  VMOP_CALL = 0xD9,
  VMOP_BREAK = 0xFF,
};

// Handler slots of the specialised shapes' generic families.
constexpr uint32_t VMSLOT_POP = 5;
constexpr uint32_t VMSLOT_CONV = 7;
constexpr uint32_t VMSLOT_CALL = 25;

// Comparison kinds of `set` (bits 8-11).
enum VMCompare : int32_t { VMCMP_LT = 1, VMCMP_LE, VMCMP_EQ, VMCMP_NE, VMCMP_GE, VMCMP_GT };

// `break` sub-operations (the signed 16-bit field).
enum VMBreak : int32_t {
  VMBREAK_BREAKPOINT = 0,
  VMBREAK_CHKINDEX = -1,
  VMBREAK_PUSHAF = -2,
  VMBREAK_POPAF = -3,
  VMBREAK_PUSHAC = -4,
  VMBREAK_SETOWNER = -5,
  VMBREAK_ISSTATICOK = -6,
  VMBREAK_SETSTATIC = -7,
  VMBREAK_SAVEAREF = -8,
  VMBREAK_RESTOREAREF = -9,
  VMBREAK_ISNULLISH = -10,
  VMBREAK_PUSHREF = -11,
};

// The function id whose real id is the call's first argument.
constexpr int32_t VM_INDIRECT_SCRIPT_ID = 499999;
constexpr int32_t VM_SCRIPT_ID_BASE = 100000;
constexpr int32_t VM_EXTENSION_ID_BASE = 500000;

// Variable operand word bits.
constexpr uint32_t VMVAR_ID_MASK = 0x07FFFFFFu;
constexpr uint32_t VMVAR_WRITE = 1u << 28;
constexpr uint32_t VMVAR_SCOPE_IN_FIELD = 1u << 29;
constexpr uint32_t VMVAR_INSTANCE_SCOPE = 1u << 30;
constexpr uint32_t VMVAR_SCALAR = 1u << 31;

// ---- fields of a word --------------------------------------------------------------

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Slot(uint32_t word) { return (word >> 24) & 0x1F; }
inline bool VM_HasOperand(uint32_t word) { return (word & 0x40000000u) != 0; }
inline bool VM_IsBranchForm(uint32_t word) { return (word & 0x20000000u) != 0; }
inline bool VM_IsOneType(uint32_t word) { return (word & 0x80000000u) != 0; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline int32_t VM_CompareKind(uint32_t word) { return int32_t((word >> 8) & 0xF); }
inline int32_t VM_Field(uint32_t word) { return int32_t(int16_t(uint16_t(word & 0xFFFF))); }
// Signed count of words, relative to the branch's own offset.
inline int32_t VM_BranchOffset(uint32_t word) { return int32_t(word << 9) >> 9; }

// The interpreter's operand bytes by type 1: 8, 4, 4, 8, 4, 4, 4, 4 for codes
// 0 to 7, 0 for the rest.
uint32_t VM_OperandSize(uint32_t typeCode);
// The data-file walk's operand bytes: as above but 0 for type 7. Kept for the
// loader; the interpreter's walks use VM_OperandSize.
uint32_t Bytecode_OperandSize(uint32_t typeCode);
// Bytes of the instruction whose word this is (4 plus its operand).
inline uint32_t VM_InstructionSize(uint32_t word) {
  return 4 + (VM_HasOperand(word) ? VM_OperandSize(VM_Type1(word)) : 0);
}
// Stack bytes of an operand of a value instruction: 8 for 0, 3 and 6; 4 for
// 1, 2 and 4; 16 for 5; 0 otherwise.
uint32_t VM_StackSlotSize(uint32_t typeCode);

// The mnemonic of an opcode byte ("unknown" when there is none); the word
// names the `break` sub-operations.
const char* VM_OpcodeName(uint32_t opcode, uint32_t word);
// ".d", ".f", ... by the low nibble; "" for 10 to 14.
const char* VM_TypeSuffix(uint32_t typeCode);
// Whether the byte is one of the instruction set's opcodes.
bool VM_IsKnownOpcode(uint32_t opcode);
