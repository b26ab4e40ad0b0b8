// Reading and writing the interpreter's value stack, shared by the value
// handlers. Items lie at 4-byte alignment (4-byte items share the stack with
// 8- and 16-byte ones), so every access copies bytes instead of casting.
// Invariant: reading an operand never changes the stack; only a handler
// that has finished without an error releases its operands and writes its
// result.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/script/vm/Bytecode.h"
#include "engine/value/RValue.h"

template <class T>
inline T VMStack_Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void VMStack_Write(uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// Why a dynamic value could not be given a static type.
enum class VMNarrowFault : uint8_t { None, Array, Pointer, Undefined, Reference, Malformed, Unset, UndefinedOrNull };

// One operand of a value instruction, read from its slot.
struct VMOperand {
  uint32_t type = 0;         // the static type after narrowing (still 5 after a fault)
  uint32_t kind = 0;         // the whole kind word of a dynamic value
  bool fromValue = false;    // read from a 16-byte dynamic value
  VMNarrowFault fault = VMNarrowFault::None;
  double d = 0.0;
  float f = 0.0f;
  int32_t i = 0;
  int64_t l = 0;
  CountedString* s = nullptr;
  RValue value{};            // the dynamic value as read (no reference taken)
};

// Reads an operand of a raw type, or a dynamic value with the narrowing of
// the arithmetic family: real and bool to 0, string to 6, int32 to 2, int64
// to 3; array, pointer and undefined faults; any other kind word malformed.
VMOperand VMStack_ReadOperand(uint32_t type, const uint8_t* slot);

// The text of a string operand ("" when it has none).
inline const char* VMStack_Text(const CountedString* s) { return (s && s->text) ? s->text : ""; }
inline uint32_t VMStack_TextLength(const CountedString* s) {
  return (s && s->text) ? (s->length & COUNTED_STRING_LENGTH_MASK) : 0;
}

// Releases the item of a type at a slot (a string record, or a dynamic
// value's reference); other types hold nothing.
void VMStack_ReleaseItem(uint32_t type, uint8_t* slot);

// A result of a value instruction.
struct VMResult {
  uint32_t type = 0;  // 0 real, 1 float, 2 int32, 3 int64, 4 truth value, 6 string
  double d = 0.0;
  float f = 0.0f;
  int32_t i = 0;
  int64_t l = 0;
  CountedString* s = nullptr;  // one reference, handed to the stack
};

// Writes a result where `consumed` operand bytes above sp were, as a 16-byte
// dynamic value when asValue is set; returns the new stack pointer.
uint8_t* VMStack_PushResult(const VMResult& result, uint8_t* sp, uint32_t consumed, bool asValue);
// Writes a dynamic value over `consumed` bytes above sp.
uint8_t* VMStack_PushValue(const RValue& value, uint8_t* sp, uint32_t consumed);

// Wrapping integer arithmetic (no signed overflow).
inline int32_t VMWrap_Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t VMWrap_Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t VMWrap_Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t VMWrap_Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t VMWrap_Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t VMWrap_Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
