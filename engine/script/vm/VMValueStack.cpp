// Operand reading and result writing of the value handlers. Invariant: a
// dynamic value read here is copied out, never referenced, so a handler
// that stops with an error leaves the slot's reference where it was.
#include "engine/script/vm/VMValueStack.h"

// Moves typed items between the raw bytes of the value stack and the handlers' operands and
// results. Reading narrows a dynamic value to the type of its content, or records a fault and
// leaves the type as VMTYPE_VALUE when the content has no scalar or string form. Pushing first
// steps over the consumed operand bytes and then down by the size of the new item, since the stack
// grows towards lower addresses.
VMOperand VMStack_ReadOperand(uint32_t type, const uint8_t* slot) {
  VMOperand op;
  op.type = type;
  switch (type) {
    case VMTYPE_DOUBLE: op.d = VMStack_Read<double>(slot); break;
    case VMTYPE_FLOAT: op.f = VMStack_Read<float>(slot); break;
    case VMTYPE_INT32:
    case VMTYPE_BOOL: op.i = VMStack_Read<int32_t>(slot); break;
    case VMTYPE_INT64: op.l = VMStack_Read<int64_t>(slot); break;
    case VMTYPE_STRING: op.s = VMStack_Read<CountedString*>(slot); break;
    case VMTYPE_VALUE: {
      op.fromValue = true;
      op.value = VMStack_Read<RValue>(slot);
      op.kind = op.value.kind;
      switch (op.kind) {
        // A bool inside a dynamic value is held as a double, unlike a VMTYPE_BOOL stack item,
        // which is read as an int32.
        case VALUE_REAL:
        case VALUE_BOOL: op.type = VMTYPE_DOUBLE; op.d = op.value.real; break;
        case VALUE_STRING: op.type = VMTYPE_STRING; op.s = op.value.str; break;
        case VALUE_INT32: op.type = VMTYPE_INT32; op.i = op.value.i32; break;
        case VALUE_INT64: op.type = VMTYPE_INT64; op.l = op.value.i64; break;
        case VALUE_ARRAY: op.fault = VMNarrowFault::Array; break;
        case VALUE_PTR: op.fault = VMNarrowFault::Pointer; break;
        case VALUE_UNDEFINED: op.fault = VMNarrowFault::Undefined; break;
        default: op.fault = VMNarrowFault::Malformed; break;
      }
      break;
    }
    default: break;
  }
  return op;
}

// Clearing the slot after the release means that releasing it again finds null or undefined and
// drops no second reference.
void VMStack_ReleaseItem(uint32_t type, uint8_t* slot) {
  if (type == VMTYPE_STRING) {
    CountedString* s = VMStack_Read<CountedString*>(slot);
    if (s) CountedString_Release(s);
    VMStack_Write<CountedString*>(slot, nullptr);
  } else if (type == VMTYPE_VALUE) {
    RValue v = VMStack_Read<RValue>(slot);
    RValue_Free(&v);
    RValue_InitUndefined(&v);
    VMStack_Write(slot, v);
  }
}

// Consumed items are skipped, not released, and the write may cover them, so their references must
// be settled beforehand.
uint8_t* VMStack_PushValue(const RValue& value, uint8_t* sp, uint32_t consumed) {
  uint8_t* top = sp + consumed;
  top -= sizeof(RValue);
  VMStack_Write(top, value);
  return top;
}

uint8_t* VMStack_PushResult(const VMResult& result, uint8_t* sp, uint32_t consumed, bool asValue) {
  if (asValue) {
    RValue v{};
    v.flags = 0;
    switch (result.type) {
      case VMTYPE_DOUBLE: RValue_InitReal(&v, result.d); break;
      case VMTYPE_FLOAT: RValue_InitReal(&v, double(result.f)); break;
      case VMTYPE_INT32:
      // A bool result becomes an int32 value here; its bool kind is not kept.
      case VMTYPE_BOOL: RValue_InitInt32(&v, result.i); break;
      case VMTYPE_INT64: RValue_InitInt64(&v, result.l); break;
      // No reference is added, so the slot takes over the one the result holds.
      case VMTYPE_STRING: v.str = result.s; v.kind = VALUE_STRING; break;
      default: RValue_InitUndefined(&v); break;
    }
    return VMStack_PushValue(v, sp, consumed);
  }
  // The result may be larger than the operands it replaces (a 4-byte item
  // converted to an 8-byte one): step from the far end.
  uint8_t* end = sp + consumed;
  // With sp at 100 and a consumed int32, end is 104 and an int64 result lands at 96.
  switch (result.type) {
    case VMTYPE_DOUBLE: sp = end - 8; VMStack_Write(sp, result.d); break;
    case VMTYPE_FLOAT: sp = end - 4; VMStack_Write(sp, result.f); break;
    case VMTYPE_INT32:
    case VMTYPE_BOOL: sp = end - 4; VMStack_Write(sp, result.i); break;
    case VMTYPE_INT64: sp = end - 8; VMStack_Write(sp, result.l); break;
    case VMTYPE_STRING: sp = end - 8; VMStack_Write(sp, result.s); break;
    default: sp = end; break;
  }
  return sp;
}
