// The bytecode of one code entry and its decoded form: a handler and an
// instruction index per word, shared by every buffer over the same code.
// Invariant: no table is made for bytecode that VMBuffer_Verify refuses, so
// a decoded buffer's every operand lies inside it, every branch lands on an
// instruction start or the end, and every string, function and variable id
// it names lies inside its table. Decoded tables are counted: they live as
// long as some buffer uses them, and the decode cache never hands out
// tables that were freed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/vm/VMContext.h"

struct VMDecodedTables;

struct VMBuffer {
  uint32_t size = 0;            // code bytes
  int32_t localsCount = 0;
  int32_t argumentField = 0;    // low 13 bits: declared arguments; top 3: flags
  const uint8_t* code = nullptr;
  bool ownsCode = false;        // code outside the game data image, freed with the buffer
  const char* name = nullptr;   // the code entry's name, for messages (not owned)
  VMHandler* handlers = nullptr;      // one per instruction, plus a spare entry
  int32_t* index = nullptr;           // one per code word, plus a spare entry; -1 at operand words
  int32_t instructionCount = 0;
  VMDecodedTables* decoded = nullptr;  // the shared record the two tables belong to
};

// A buffer over code bytes. With ownsCode the buffer takes a copy of the
// bytes (freed with it); otherwise the bytes must outlive the buffer.
VMBuffer* VMBuffer_Create(const char* name, const uint8_t* code, uint32_t size, int32_t localsCount,
                          int32_t argumentField, bool ownsCode);
// Frees the decoded tables (VMBuffer_FreeDecoded), owned code and the buffer.
void VMBuffer_Delete(VMBuffer* buffer);

// The tables the verifier checks ids against.
struct VMVerifyLimits {
  int32_t stringCount = 0;        // the data file's string table
  int32_t debugStringCount = 0;   // the debugger's run-time string list
  int32_t builtinFunctions = 0;   // ids 0 .. n-1
  int32_t scripts = 0;            // ids 100,000 .. 100,000 + n - 1
  int32_t extensions = 0;         // ids 500,000 .. 500,000 + n - 1
  int32_t builtinVariables = 0;   // variable ids 0 .. n-1
  int32_t namedVariables = 0;     // variable ids 100,000 .. 100,000 + n - 1
};
// The limits of the running game (tables as they stand now).
VMVerifyLimits VMVerify_CurrentLimits();

// Checks a buffer: size a multiple of 4, known opcodes and `break`
// sub-operations, operands inside the buffer, branch targets on an
// instruction start or the end, and the ids named above inside their
// tables. On failure returns false with "code entry "<name>": offset
// 0x<offset>: <reason>" in *error (when given).
bool VMBuffer_Verify(const VMBuffer* buffer, const VMVerifyLimits& limits, std::string* error);
// Checks the types on the stack, for code VMBuffer_Verify has accepted: every
// instruction pops the types its word names from a modelled stack, nothing
// pops an empty stack, and all paths reaching an instruction (or the end)
// bring the same stack. Instructions whose stack effect depends on run-time
// data are refused: pushv, popv, callv, call through a value, with blocks,
// pop's move form, array break sub-operations, arithmetic between raw types,
// and variable accesses whose scope on the stack is not a constant the code
// pushed on every path. Calls by id pop as many dynamic values as their
// field says and push one. On failure the message is as VMBuffer_Verify's.
bool VMBuffer_VerifyStackTypes(const VMBuffer* buffer, std::string* error);
// The item a `with` block keeps on the stack, in the stack map: 24, 32 or
// 40 bytes as its first word says (0 one pass, -1 a list, else two).
constexpr uint8_t VMSTACKMAP_WITH_RECORD = 14;
inline uint32_t VMStack_WithRecordBytes(uint64_t head) { return head == 0 ? 24 : head == uint64_t(-1) ? 40 : 32; }
// The same model run for the stack map of running code (calls through a
// value, array break sub-operations, `with` blocks, pushv, popv, pop's move
// form, arithmetic between raw types (typed as its handler types the result)
// and scopes that are not constants modelled too). Where an effect depends on
// run-time data (a scope or an operand word on the stack) each possible effect gives
// a stack shape of its own, so a word may be reached with several shapes
// (at most VM_STACK_MAX_SHAPES); the running stack's shape is one of them.
constexpr int32_t VM_STACK_MAX_SHAPES = 16;
struct VMStackTypeMap {
  std::vector<int32_t> starts;  // per code word: first shape, shape count (-1 where nothing reaches)
  std::vector<int32_t> shapes;  // per shape: first entry in types, length (bottom first)
  std::vector<uint8_t> types;
};
// False when the model refuses the code.
bool VMBuffer_StackTypeMap(const VMBuffer* buffer, VMStackTypeMap* map);

// One shape of the stack: its types, bottom first.
struct VMStackShape {
  const uint8_t* types;
  int32_t count;
};
// The shapes the stack can have on entry to the instruction at a code
// offset of a decoded buffer (the map is built on first use and shared with
// the decoded tables), at most VM_STACK_MAX_SHAPES in out. 0 when the model
// refuses the code, the buffer has no tables or nothing reaches the offset.
int32_t VMBuffer_StackShapesAt(VMBuffer* buffer, uint32_t offset, VMStackShape* out);

// Makes the handler and index tables ready (nothing when the buffer has
// them). The code is verified first (against the current limits) unless
// the decode cache holds tables for the same code and size; a refused
// buffer gets no tables, false is returned and VMBuffer_LastError says why.
bool VMBuffer_Decode(VMBuffer* buffer);
// As VMBuffer_Decode without the verification (benchmarks of the decoding
// itself; never for code from outside).
bool VMBuffer_DecodeVerified(VMBuffer* buffer);
const char* VMBuffer_LastError();
// Lets go of the buffer's tables; they are freed (and leave the decode
// cache) when no other buffer uses them.
void VMBuffer_FreeDecoded(VMBuffer* buffer);
// Whether an address is the start of an instruction of a buffer whose
// tables are alive (in the decode cache).
bool VMBuffer_IsLiveInstructionStart(const uint8_t* address);
// Entries of the decode cache (tests).
int32_t VMBuffer_CacheCount();
