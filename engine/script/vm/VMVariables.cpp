// Variable pushes and pops by scope, push.l / push.g / push.b, and the
// `break` sub-operations. Invariant: ids and indexes come from outside
// bytecode, so every table is reached through an access that checks its
// range (the variable module's getters and setters, the locals object's
// own lookup); a failure is a fault, never a read out of range.
#include <cstdio>
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

// These negative numbers are the scope codes that an operand's field or the stack can carry. Zero
// and above is an instance id or object index and takes the default branches of ReadVariable and
// StoreVariable. The codes -11, -12 and -14 have no name here; a store through them is reported as
// an invalid object.
constexpr int32_t kScopeSelf = -1;
constexpr int32_t kScopeOther = -2;
constexpr int32_t kScopeAll = -3;
constexpr int32_t kScopeNoone = -4;
constexpr int32_t kScopeGlobal = -5;
constexpr int32_t kScopeBuiltin = -6;
constexpr int32_t kScopeLocal = -7;
constexpr int32_t kScopeLocalOrSelf = -8;
constexpr int32_t kScopeTarget = -9;
constexpr int32_t kScopeKeyed = -10;
constexpr int32_t kScopeOuterArgument = -13;
constexpr int32_t kScopeArgument = -15;
constexpr int32_t kScopeStatic = -16;
// The member that marks a static struct as initialised.
constexpr int32_t kStaticInitialisedId = 99999;

// A decoded variable operand with the index and scope taken off the stack.
struct VariableAccess {
  int32_t id = 0;
  int32_t scope = 0;
  // ARRAY_INDEX_NONE means that the whole variable is wanted. It stays in place when the operand
  // word is scalar and has no write flag, since no index is then taken off the stack.
  int32_t index = ARRAY_INDEX_NONE;
  // On a read this asks for the access that goes with a write: the flag is handed on to the
  // variable getters, and ReadSlot then goes through RValue_ArrayGet even when there is no index.
  bool write = false;
  // -9: the target value; -10: the target and the key below it (slots on
  // the stack, still holding their references).
  uint8_t* targetAt = nullptr;
  uint8_t* keyAt = nullptr;
  bool reported = false;  // the failure was reported where it happened
};

// Takes the index (when not scalar) and the scope (when not in the field)
// from sp; returns the new stack pointer.
uint8_t* TakeVariableAccess(uint32_t word, const uint8_t* operand, uint8_t* sp, VariableAccess* access) {
  // The items come off in a fixed order from the top: index, scope, then the target and key slots.
  // With index and scope both on the stack and scope -10, the index is at sp, the scope at sp+4,
  // the target at sp+8 and the key at sp+24, and sp+40 is returned. Target and key are just
  // located here, so their references still belong to the stack.
  const uint32_t v = VMStack_Read<uint32_t>(operand);
  access->id = int32_t(v & VMVAR_ID_MASK);
  access->write = (v & VMVAR_WRITE) != 0;
  // The write flag overrides the scalar bit: an operand with both still has an index on the stack,
  // and leaving it there would make every later item be read 4 bytes off.
  if (!(v & VMVAR_SCALAR) || (v & VMVAR_WRITE)) {
    access->index = VMStack_Read<int32_t>(sp);
    sp += 4;
  }
  if (v & VMVAR_SCOPE_IN_FIELD) {
    access->scope = VM_Field(word);
  } else {
    access->scope = VMStack_Read<int32_t>(sp);
    sp += 4;
  }
  // The encoded scope is then an offset from INSTANCE_ID_BASE. The base is added before the tests
  // for -9 and -10, so those tests see the final scope.
  if (v & VMVAR_INSTANCE_SCOPE) access->scope += INSTANCE_ID_BASE;
  if (access->scope == kScopeTarget) {
    access->targetAt = sp;
    sp += 16;
  } else if (access->scope == kScopeKeyed) {
    access->targetAt = sp;
    access->keyAt = sp + 16;
    sp += 32;
  }
  return sp;
}

// The lookup by name runs once and its result is kept, so the built-in table must hold this name
// before the first call. The id is an anchor: the next id is the indexed argument array, and the
// ids after that are the single arguments, counted from 0.
int32_t ArgumentRelativeId() {
  static const int32_t id = BuiltinVariable_Find("argument_relative");
  return id;
}

// Anything but -1 gives the other object, so callers must pass just -1 or -2, as ReadVariable and
// StoreVariable do.
ZqrObjectBase* ScopeObject(VMContext* ctx, int32_t scope) {
  return Script_Object(scope == kScopeSelf ? ctx->self : ctx->other);
}

// Reads a slot's value (element access with an index) into out.
bool ReadSlot(RValue* slot, const VariableAccess& a, VMContext* ctx, RValue* out) {
  // A missing slot is a successful read of an unset value, not a failure. VM_PushVariable then
  // reports it as a variable not set before reading, which is a clearer message than the general
  // one for a failed get.
  if (!slot) {
    RValue_InitUnset(out);
    return true;
  }
  if (a.index == ARRAY_INDEX_NONE && !a.write) {
    RValue_CopyConstruct(out, slot);
    return true;
  }
  return RValue_ArrayGet(out, slot, ctx->self, a.index, a.write, false);
}

// The running code entry's static struct, made on first use.
ZqrObjectBase* CodeStaticStruct(VMContext* ctx) {
  // Without a running code entry there is no place to keep the struct, so callers must handle
  // null. Once made, it is stored in the entry, which is how later calls of the same code find the
  // same statics.
  if (!ctx->code) return nullptr;
  if (!ctx->code->m_staticStruct) {
    ctx->code->m_staticStruct = MethodObject_Create();
    ctx->code->m_staticStruct->m_className = ctx->code->m_name;
  }
  return ctx->code->m_staticStruct;
}

// Scope -13: the argument slot named by an id (low byte the index, bits
// 8-15 how many locals objects up the chain). With 0 steps it is the
// running call's own argument; otherwise the enclosing call's, through the
// Arguments object in slot 0 of that locals object (its slot 1 holds the
// values). Null when the chain or the layout is shorter; *outside is set
// when the index lies beyond the arguments there.
RValue* OuterArgumentSlot(VMContext* ctx, int32_t id, bool* outside, ZqrObjectBase** holder = nullptr) {
  // An id of 0x0203 means index 3, two locals objects up the chain; 0x0003 means argument 3 of the
  // running call, at byte 48 of ctx->arguments, because each argument takes 16 bytes.
  const int32_t index = id & 0xFF;
  const int32_t steps = (id >> 8) & 0xFF;
  *outside = false;
  // The holder stays null for the running call's own argument, which lies in the argument area and
  // not in an object's slots. StoreVariable relies on this to decide whether a write barrier is
  // needed.
  if (holder) *holder = nullptr;
  if (steps == 0) {
    if (index >= ctx->argumentCount) {
      *outside = true;
      return nullptr;
    }
    return reinterpret_cast<RValue*>(ctx->arguments + size_t(index) * 16);
  }
  ZqrObjectBase* locals = ctx->locals;
  // The walk stops early when the chain runs out. The result is then null with *outside still
  // false, which the callers report as an error.
  for (int32_t i = 0; i < steps && locals; ++i) locals = locals->m_prototype;
  if (!locals || !locals->m_slots || locals->m_slotCount < 1 || RValue_Kind(&locals->m_slots[0]) != VALUE_OBJECT)
    return nullptr;
  ZqrObjectBase* arguments = locals->m_slots[0].obj;
  if (!arguments || !arguments->m_slots || arguments->m_slotCount < 2 ||
      RValue_Kind(&arguments->m_slots[1]) != VALUE_OBJECT)
    return nullptr;
  ZqrObjectBase* values = arguments->m_slots[1].obj;
  // Two kinds of failure are told apart here. If the values object exists but is too short, the
  // argument was simply not there and a read gives undefined; if the object itself is missing, the
  // layout is not the expected one and the caller reports a fault.
  if (!values || !values->m_slots || uint32_t(index) >= values->m_slotCount) {
    *outside = values != nullptr;
    return nullptr;
  }
  if (holder) *holder = values;
  return &values->m_slots[index];
}

// Splits the ids of scope -6. If argument_relative had id 20, then 20 and below, and 10000 and
// above, would be looked up on the self object, while 21 to 9999 would go to the built-in
// accessors.
bool IsSelfVariableId(int32_t id) { return id <= ArgumentRelativeId() || id >= 10000; }

// These are the kinds that can be turned into an instance id or object index. Strings are included
// for reading a -9 target; the keyed read and the store into a target exclude them in their own
// tests.
bool IsIdKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
         kind == VALUE_STRING || kind == VALUE_REF;
}

// A reference keeps its id in the low 32 bits, so the upper half is cut off; the other kinds go
// through the ordinary conversion to int32.
int32_t TargetId(const RValue& target) {
  return RValue_Kind(&target) == VALUE_REF ? int32_t(target.i64 & 0xFFFFFFFF) : ZqrGI32(&target, 0);
}

// An undefined or unset target: the reference error for unset, else the
// runtime error unless bad references are ignored. True when the access
// goes on with undefined.
bool UnresolvedTarget(const VariableAccess& a, const RValue& target, const char* format) {
  // Each format passed in must take two strings and then two ints: kind name, variable name, id,
  // index. A longer text is cut to fit the buffer.
  char text[512];
  std::snprintf(text, sizeof text, format, RValue_KindName(&target), Variable_GetName(nullptr, a.id), a.id, a.index);
  if (RValue_Kind(&target) == VALUE_UNSET)
    Exception_ThrowReferenceError(text);
  else if (!VM_BadRefsIgnore)
    Error_RaiseText(text);
  return VM_BadRefsIgnore && RValue_Kind(&target) != VALUE_UNSET;
}

// The member of a -9 target: an instance id or object index, or an object.
bool ReadTargetVariable(VariableAccess& a, VMContext* ctx, RValue* out) {
  // This copies the bytes without taking a reference. The slot on the stack keeps ownership, and
  // VM_PushVariable releases it once the read has succeeded.
  const RValue target = VMStack_Read<RValue>(a.targetAt);
  const uint32_t kind = RValue_Kind(&target);
  if (kind == VALUE_OBJECT || kind == VALUE_PTR) {
    ZqrObjectBase* object = kind == VALUE_OBJECT ? target.obj : static_cast<ZqrObjectBase*>(target.ptr);
    return object && Variable_GetOnObject(object, a.id, a.index, out, a.write, false);
  }
  if (IsIdKind(kind)) {
    const int32_t id = TargetId(target);
    // The flag is cleared first so that, after a failure, it tells about this lookup and not an
    // earlier one. If it is set, the specific message is given here and `reported` stops
    // VM_PushVariable from adding a second one.
    VariableNotFound = false;
    if (Variable_GetOnId(id, a.id, a.index, out, a.write, false)) return true;
    if (VariableNotFound) {
      a.reported = true;
      VM_Error(ctx, "Unable to find instance for object index %d", id);
    }
    return false;
  }
  // UnresolvedTarget gives its own error, so the failure counts as reported from the start. The
  // mark is taken back when bad references are ignored and the read goes on with undefined.
  a.reported = true;
  if (UnresolvedTarget(a, target, "Variable %s.%s(%d, %d) cannot be resolved.")) {
    RValue_InitUndefined(out);
    a.reported = false;
    return true;
  }
  return false;
}

// The element or member a -10 target and key name.
bool ReadKeyedVariable(VariableAccess& a, VMContext* ctx, RValue* out) {
  RValue target = VMStack_Read<RValue>(a.targetAt);
  const RValue key = VMStack_Read<RValue>(a.keyAt);
  const uint32_t kind = RValue_Kind(&target);
  // For an array the key is an index. A failure here leaves `reported` false, so VM_PushVariable
  // gives the general message.
  if (kind == VALUE_ARRAY) return RValue_ArrayGet(out, &target, ctx->self, ZqrGI32(&key, 0), false, false);
  ZqrObjectBase* object = nullptr;
  if (kind == VALUE_OBJECT)
    object = target.obj;
  else if (kind == VALUE_PTR)
    object = static_cast<ZqrObjectBase*>(target.ptr);
  else if (IsIdKind(kind) && kind != VALUE_STRING)
    object = Instance_ResolveId(Script_Object(ctx->self), Script_Object(ctx->other), TargetId(target));
  // For an object the key is a member name. A key without a name and a member that does not exist
  // both read as undefined; neither is a fault.
  if (object) {
    const char* name = ZqrGS(&key, 0);
    RValue* member = name ? object->FindNamedVariable(name) : nullptr;
    if (member)
      RValue_CopyConstruct(out, member);
    else
      RValue_InitUndefined(out);
    return true;
  }
  a.reported = true;
  if (UnresolvedTarget(a, target, "Variable %s.%s(%d, %d) cannot be resolved.")) {
    RValue_InitUndefined(out);
    a.reported = false;
    return true;
  }
  return false;
}

// Reads the variable of an access into out (unset when it holds nothing).
bool ReadVariable(VariableAccess& a, VMContext* ctx, RValue* out, bool* supported) {
  *supported = true;
  // The result starts as unset so that VM_PushVariable can free it after a failure in any branch,
  // and so that a getter that writes nothing is seen as reading an unset variable.
  RValue_InitUnset(out);
  switch (a.scope) {
    case kScopeSelf:
    case kScopeOther: {
      ZqrObjectBase* object = ScopeObject(ctx, a.scope);
      return object && Variable_GetOnObject(object, a.id, a.index, out, a.write, false);
    }
    case kScopeGlobal:
      return Variable_GlobalGet(a.id, a.index, out, a.write, false);
    case kScopeBuiltin:
      // Declared globals are tested before the id ranges, so a declared global wins even when its
      // id would otherwise lead to the self object. StoreVariable tests in the same order.
      if (Variable_IsDeclaredGlobal(a.id)) return Variable_GlobalGet(a.id, a.index, out, a.write, false);
      if (IsSelfVariableId(a.id)) {
        ZqrObjectBase* self = Script_Object(ctx->self);
        return self && Variable_GetOnObject(self, a.id, a.index, out, a.write, false);
      }
      return BuiltinVariable_Get(ctx->self, a.id, a.index, out);
    case kScopeLocal:
      if (!ctx->locals) return false;
      // With the write flag the slot comes from Object_OwnVariable, the same call StoreVariable
      // uses for a local, so such a read and the store that follows reach the same slot.
      return ReadSlot(a.write ? Object_OwnVariable(ctx->locals, a.id) : Object_LookupVariable(ctx->locals, a.id), a,
                      ctx, out);
    case kScopeArgument: {
      // Two id forms lead to an argument number. If argument_relative had id 20, id 21 with index
      // 3 would give argument 3, and id 24 would give 24 - 20 - 2 = 2. A number beyond the passed
      // arguments reads as undefined, whereas a store to it fails.
      const int32_t relative = ArgumentRelativeId();
      int32_t n = -1;
      if (a.id == relative + 1)
        n = a.index;
      else if (a.id > relative + 1)
        n = a.id - relative - 2;
      else
        return false;
      if (n < 0 || n >= ctx->argumentCount) {
        RValue_InitUndefined(out);
        return true;
      }
      RValue arg = VMStack_Read<RValue>(ctx->arguments + size_t(n) * 16);
      RValue_CopyConstruct(out, &arg);
      // For a single numbered argument the index picks an element inside it. The copy is moved to
      // `whole` first because `out` receives the element, and it is freed afterwards on success
      // and failure alike.
      if (a.id != relative + 1 && a.index != ARRAY_INDEX_NONE) {
        RValue whole = *out;
        const bool ok = RValue_ArrayGet(out, &whole, ctx->self, a.index, false, false);
        RValue_Free(&whole);
        return ok;
      }
      return true;
    }
    case kScopeLocalOrSelf: {
      if (a.id >= VARIABLE_NAMED_BASE && ctx->locals) {
        RValue* slot = Object_LookupVariable(ctx->locals, a.id);
        // The local counts just when it is set and can be read. Otherwise the search goes on to
        // the self object, and `out` is freed and reset first because the failed attempt may have
        // left a value in it.
        if (slot && RValue_Kind(slot) != VALUE_UNSET && ReadSlot(slot, a, ctx, out)) return true;
        RValue_Free(out);
        RValue_InitUnset(out);
      }
      ZqrObjectBase* self = Script_Object(ctx->self);
      return self && Variable_GetOnObject(self, a.id, a.index, out, a.write, false);
    }
    case kScopeNoone:
      // Setting the flag makes VM_PushVariable choose the message about a missing instance instead
      // of the general one.
      VariableNotFound = true;
      return false;
    case kScopeOuterArgument: {
      bool outside = false;
      RValue* slot = OuterArgumentSlot(ctx, a.id, &outside);
      if (!slot) {
        if (outside) {
          RValue_InitUndefined(out);
          return true;
        }
        VM_Error(ctx, "Unable to find any instance for argument scope '%d / %d'", (a.id >> 8) & 0xFF, a.id & 0xFF);
        a.reported = true;
        return false;
      }
      // An enclosing call's argument that was never set reads as undefined. Passing the unset
      // value on would make VM_PushVariable raise an error.
      if (RValue_Kind(slot) == VALUE_UNSET) {
        RValue_InitUndefined(out);
        return true;
      }
      return ReadSlot(slot, a, ctx, out);
    }
    case kScopeTarget:
      return ReadTargetVariable(a, ctx, out);
    case kScopeStatic: {
      ZqrObjectBase* statics = CodeStaticStruct(ctx);
      return statics && Variable_GetOnObject(statics, a.id, a.index, out, a.write, false);
    }
    case kScopeKeyed:
      return ReadKeyedVariable(a, ctx, out);
    default:
      if (a.scope >= 0 || a.scope == kScopeAll) return Variable_GetOnId(a.scope, a.id, a.index, out, a.write, false);
      *supported = false;
      return false;
  }
}

}  // namespace

// The stack grows downwards. On each fault the original sp is returned and no operand has been
// released, so the stack still owns what it owned before the instruction.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  VariableAccess a;
  uint8_t* below = TakeVariableAccess(word, operand, sp, &a);
  // The distance between the two pointers is the full size of the index, scope, target and key, so
  // one check against the frame covers them all.
  if (VM_PopsPastFrame(ctx, sp, uint32_t(below - sp), "Push")) return sp;
  RValue out{};
  out.flags = 0;
  bool supported = true;
  VariableNotFound = false;
  const bool ok = ReadVariable(a, ctx, &out, &supported);
  if (!supported) {
    VM_Error(ctx, "Push :: scope %d is not available in this build", a.scope);
    return sp;
  }
  if (!ok) {
    RValue_Free(&out);
    if (a.reported) return sp;
    if (VariableNotFound)
      VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", a.scope,
               Variable_GetName(nullptr, a.id));
    else
      VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.scope, Variable_GetName(nullptr, a.id),
               a.id, a.index);
    return sp;
  }
  // ReadVariable can succeed and still give unset; this is where that becomes a fault, with a name
  // for the scope in the message.
  if (RValue_Kind(&out) == VALUE_UNSET) {
    VM_Error(ctx, "Variable %s.%s(%d, %d) not set before reading it.",
             Instance_TypeName(Script_Object(ctx->self), Script_Object(ctx->other), a.scope),
             Variable_GetName(nullptr, a.id), a.id, a.index);
    return sp;
  }
  // The operands are released after the read, since the result may have come out of the target and
  // releasing it earlier could free the object being read.
  if (a.targetAt) VMStack_ReleaseItem(VMTYPE_VALUE, a.targetAt);
  if (a.keyAt) VMStack_ReleaseItem(VMTYPE_VALUE, a.keyAt);
  // The result ends where the consumed operands ended. With a -9 target and nothing else on the
  // stack, the 16 bytes taken equal the 16 written and sp is unchanged; a scalar with its scope in
  // the field moves sp down by 16.
  below -= 16;
  VMStack_Write(below, out);
  return below;
}

// The short form for a whole local: just the id is taken from the operand, and scope, index and
// flag bits are ignored. The value is copied from the slot, so the local keeps its own.
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const int32_t id = int32_t(VMStack_Read<uint32_t>(operand) & VMVAR_ID_MASK);
  RValue* slot = ctx->locals ? Object_LookupVariable(ctx->locals, id) : nullptr;
  if (!slot || RValue_Kind(slot) == VALUE_UNSET) {
    VM_Error(ctx, "local variable %s(%d) not set before reading it.", Variable_GetName(nullptr, id), id);
    return sp;
  }
  (void)word;
  RValue out{};
  RValue_CopyConstruct(&out, slot);
  sp -= 16;
  VMStack_Write(sp, out);
  return sp;
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const int32_t id = int32_t(VMStack_Read<uint32_t>(operand) & VMVAR_ID_MASK);
  RValue out{};
  out.flags = 0;
  RValue_InitUnset(&out);
  // A failed lookup and a global that holds nothing get the same message. The result is set to
  // unset beforehand, so freeing it is valid on both paths.
  if (!Variable_GlobalGet(id, ARRAY_INDEX_NONE, &out, false, false) || RValue_Kind(&out) == VALUE_UNSET) {
    RValue_Free(&out);
    VM_Error(ctx, "global variable name '%s' index (%d) not set before reading it.", Variable_GetName(nullptr, id), id);
    return sp;
  }
  sp -= 16;
  VMStack_Write(sp, out);
  return sp;
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const int32_t id = int32_t(VMStack_Read<uint32_t>(operand) & VMVAR_ID_MASK);
  // This handler goes straight to the built-in table without the scope logic of ReadVariable, so
  // it checks the upper bound itself.
  if (id >= BuiltinVariable_Count()) {
    VM_Error(ctx, "DoPushBuiltin :: variable index is out of range %d max is %d", id, BuiltinVariable_Count());
    return sp;
  }
  RValue out{};
  out.flags = 0;
  RValue_InitUndefined(&out);
  // The result of the getter is not tested: `out` already holds undefined, so a variable that
  // gives nothing is pushed as undefined and is not a fault.
  BuiltinVariable_Get(nullptr, id, ARRAY_INDEX_NONE, &out);
  if (RValue_Kind(&out) == VALUE_UNSET) RValue_InitUndefined(&out);
  sp -= 16;
  VMStack_Write(sp, out);
  return sp;
}

namespace {

// The popped value of a pop instruction as a dynamic value; false for a
// type that cannot be stored.
bool PoppedValue(uint32_t type, const uint8_t* at, bool valueFirst, RValue* out) {
  out->flags = 0;
  switch (type) {
    case VMTYPE_DOUBLE:
      RValue_InitReal(out, VMStack_Read<double>(at));
      return true;
    case VMTYPE_INT32:
      // An int32 is stored as a real. An int64 keeps its type unless the value lies on top of the
      // access operands; then it becomes a real too, and whole numbers beyond 2^53 can be rounded,
      // as 9007199254740993 is to 9007199254740992.
      RValue_InitReal(out, double(VMStack_Read<int32_t>(at)));
      return true;
    case VMTYPE_INT64:
      if (valueFirst)
        RValue_InitReal(out, double(VMStack_Read<int64_t>(at)));
      else
        RValue_InitInt64(out, VMStack_Read<int64_t>(at));
      return true;
    case VMTYPE_BOOL:
      RValue_SetBool(RValue_InitUndefined(out), VMStack_Read<int32_t>(at) != 0);
      return true;
    case VMTYPE_VALUE:
      *out = VMStack_Read<RValue>(at);
      return true;
    case VMTYPE_STRING: {
      CountedString* s = VMStack_Read<CountedString*>(at);
      // The pointer is taken over without a new reference, so the value now stands for the one the
      // stack held. DoPop gives it up with RValue_Free after a store, or leaves it with the stack
      // after a fault. A null string becomes undefined.
      if (s) {
        out->str = s;
        out->kind = VALUE_STRING;
      } else {
        RValue_InitUndefined(out);
      }
      return true;
    }
    default:
      return false;
  }
}

// Stores a value into a -9 or -10 target; as StoreVariable.
int32_t StoreIntoTarget(VariableAccess& a, VMContext* ctx, RValue* value) {
  // Besides the codes named for StoreVariable, -2 is returned when the error has already been
  // dealt with, so that DoPop adds no message of its own.
  const RValue target = VMStack_Read<RValue>(a.targetAt);
  const uint32_t kind = RValue_Kind(&target);
  ZqrObjectBase* object = nullptr;
  if (kind == VALUE_OBJECT)
    object = target.obj;
  else if (kind == VALUE_PTR)
    object = static_cast<ZqrObjectBase*>(target.ptr);
  if (a.scope == kScopeTarget) {
    if (object) return Variable_SetOnObject(object, a.id, a.index, value) ? 1 : 0;
    if (IsIdKind(kind) && kind != VALUE_STRING)
      return Variable_SetOnTarget(TargetId(target), a.id, a.index, value) ? 1 : 0;
    return UnresolvedTarget(a, target, "Variable %s.%s(%d, %d) cannot be resolved.") ? 1 : -2;
  }
  const RValue key = VMStack_Read<RValue>(a.keyAt);
  if (kind == VALUE_ARRAY) {
    // The assignment works on a copy of the slot's bytes and may change it, so the copy is written
    // back. DoPop later releases what lies in the slot, which must therefore be the current array.
    RValue array = target;
    RValue_ArrayAssign(&array, value, ctx->self, ZqrGI32(&key, 0));
    VMStack_Write(a.targetAt, array);
    return 1;
  }
  if (!object && (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF))
    object = Instance_ResolveId(Script_Object(ctx->self), Script_Object(ctx->other), TargetId(target));
  if (object) {
    const char* name = ZqrGS(&key, 0);
    if (!name) {
      Error_Raise("could not convert array-style access key to a string");
      return -2;
    }
    // The member gets its own copy of the value, because DoPop still frees the popped one after a
    // successful store.
    RValue copy{};
    RValue_CopyConstruct(&copy, value);
    object->SetNamedValue(name, &copy, RVALUE_FLAG_ALL_PROPERTIES);
    RValue_Free(&copy);
    return 1;
  }
  return UnresolvedTarget(a, target, "Variable %s[%s](%d, %d) cannot be resolved.") ? 1 : -2;
}

// Stores a value by scope; 1 done, 0 failed, -1 a scope not built here.
int32_t StoreVariable(VariableAccess& a, VMContext* ctx, RValue* value) {
  switch (a.scope) {
    case kScopeTarget:
    case kScopeKeyed:
      return StoreIntoTarget(a, ctx, value);
    case kScopeStatic: {
      ZqrObjectBase* statics = CodeStaticStruct(ctx);
      if (!statics) return 0;
      // The statics object is the owner just for the length of the store. The result is kept in a
      // variable so that the pop happens before the return and the owner stack stays balanced.
      GCOwnerStack_Push(statics);
      const bool ok = Variable_SetOnObject(statics, a.id, a.index, value);
      GCOwnerStack_Pop(1);
      return ok ? 1 : 0;
    }
    case kScopeSelf:
    case kScopeOther: {
      ZqrObjectBase* object = ScopeObject(ctx, a.scope);
      return object && Variable_SetOnObject(object, a.id, a.index, value) ? 1 : 0;
    }
    case kScopeGlobal:
      Variable_GlobalSet(a.id, a.index, value);
      return 1;
    case kScopeBuiltin:
      if (Variable_IsDeclaredGlobal(a.id)) {
        Variable_GlobalSet(a.id, a.index, value);
        return 1;
      }
      if (IsSelfVariableId(a.id)) {
        ZqrObjectBase* self = Script_Object(ctx->self);
        return self && Variable_SetOnObject(self, a.id, a.index, value) ? 1 : 0;
      }
      if (!BuiltinVariable_Set(ctx->self, a.id, a.index, value)) {
        VM_Error(ctx, "unable to set built in variable %s\n", Variable_GetName(nullptr, a.id));
        return -2;
      }
      return 1;
    case kScopeLocal: {
      if (!ctx->locals) return 0;
      RValue* slot = Object_OwnVariable(ctx->locals, a.id);
      if (!slot) return 0;
      GCOwnerStack_Push(ctx->locals);
      RValue_ArrayAssign(slot, value, ctx->self, a.index);
      GCOwnerStack_Pop(1);
      return 1;
    }
    case kScopeLocalOrSelf: {
      if (Variable_IsDeclaredGlobal(a.id)) {
        Variable_GlobalSet(a.id, a.index, value);
        return 1;
      }
      ZqrObjectBase* self = Script_Object(ctx->self);
      return self && Variable_SetOnObject(self, a.id, a.index, value) ? 1 : 0;
    }
    case kScopeArgument: {
      const int32_t relative = ArgumentRelativeId();
      int32_t n = -1;
      if (a.id == relative + 1)
        n = a.index;
      else if (a.id > relative + 1)
        n = a.id - relative - 2;
      // Ids at or below argument_relative leave n at -1 and fail here, together with numbers
      // beyond the passed arguments. A store cannot add an argument.
      if (n < 0 || n >= ctx->argumentCount) return 0;
      uint8_t* at = ctx->arguments + size_t(n) * 16;
      // Arguments may lie at 4-byte alignment, so the slot is copied out, changed and written back
      // instead of being used in place.
      RValue slot = VMStack_Read<RValue>(at);
      if (a.id != relative + 1 && a.index != ARRAY_INDEX_NONE)
        RValue_ArrayAssign(&slot, value, ctx->self, a.index);
      else
        RValue_Assign(&slot, value);
      VMStack_Write(at, slot);
      return 1;
    }
    case kScopeOuterArgument: {
      bool outside = false;
      ZqrObjectBase* holder = nullptr;
      RValue* slot = OuterArgumentSlot(ctx, a.id, &outside, &holder);
      if (!slot) {
        if (outside) return 0;
        VM_Error(ctx, "Unable to find any instance for argument scope '%d / %d'", (a.id >> 8) & 0xFF, a.id & 0xFF);
        return -2;
      }
      if (a.index != ARRAY_INDEX_NONE)
        RValue_ArrayAssign(slot, value, ctx->self, a.index);
      else
        RValue_Assign(slot, value);
      // The collector must hear of a new object stored inside another one. This applies when the
      // argument belongs to an enclosing call; for the running call's own argument the holder is
      // null and no barrier is needed.
      if (holder && RValue_Kind(value) == VALUE_OBJECT && value->obj) GC_WriteBarrier(holder, value->obj);
      return 1;
    }
    case kScopeAll:
    case kScopeNoone:
    case -11:
    case -12:
    case -14:
      VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", a.scope,
               Variable_GetName(nullptr, a.id));
      return -2;
    default:
      if (a.scope >= 0) return Variable_SetOnTarget(a.scope, a.id, a.index, value) ? 1 : 0;
      if (a.scope < -16) {
        VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", a.scope,
                 Variable_GetName(nullptr, a.id));
        return -2;
      }
      return -1;
  }
}

}  // namespace

uint8_t* VM_WithStackedOperand(uint32_t word, uint8_t* sp, VMContext* ctx, VMHandler handler, const char* name) {
  // Runs an instruction whose operand word is on top of the stack instead of in the bytecode. The
  // handler is called as usual, with the stack starting 4 bytes further on.
  if (VM_PopsPastFrame(ctx, sp, 4, name)) return sp;
  // The word comes from the stack, not from verified code: its id must
  // name a variable of the tables (argument scopes pack their own).
  uint8_t operand[4];
  // The word is copied to a local buffer because the handler may write its result over the place
  // the word came from: a 16-byte push that starts from sp+4 covers sp.
  std::memcpy(operand, sp, 4);
  const uint32_t v = VMStack_Read<uint32_t>(operand);
  const int32_t id = int32_t(v & VMVAR_ID_MASK);
  // Ids in these two scopes hold an index and a step count, not a number in the variable tables,
  // so the table test would be meaningless; OuterArgumentSlot checks the ranges for scope -13.
  const bool packedId = (v & VMVAR_SCOPE_IN_FIELD) && (VM_Field(word) == kScopeOuterArgument || VM_Field(word) == -14);
  const VMVerifyLimits limits = VMVerify_CurrentLimits();
  const bool known = (id >= 0 && id < limits.builtinVariables) ||
                     (id >= VARIABLE_NAMED_BASE && id - VARIABLE_NAMED_BASE < limits.namedVariables);
  if (!packedId && !known) {
    VM_Error(ctx, "%s :: variable id %d is outside the variable tables", name, id);
    return sp;
  }
  // A fault leaves the stack as it was, the word included.
  const bool earlier = VM_EvaluationError;
  // The flag is cleared so that an error of this one handler can be seen, and the earlier state is
  // merged back afterwards so that an error already pending is not lost. On failure sp is
  // returned, because the handler's own result would leave the word off the stack.
  VM_EvaluationError = false;
  uint8_t* top = handler(word, sp + 4, operand, ctx);
  const bool failed = VM_EvaluationError;
  VM_EvaluationError = earlier || failed;
  return failed ? sp : top;
}

namespace {

// The move form: the top item (h bytes, by type 2) goes under the n bytes
// below it, then the stack pointer moves by the word's second byte x 4.
// The items keep their bytes, so each is still released once; a move that
// would reach above the frame, or grow the stack over bytes nobody wrote,
// is refused.
uint8_t* PopMoveForm(uint32_t word, uint8_t* sp, VMContext* ctx) {
  // With a 16-byte top item and a low byte of 1, n is 4: the 4 bytes at sp+16 move to sp and the
  // item moves to sp+4. For other types h stays 0, the copies change nothing and just the stack
  // pointer moves.
  uint32_t h = 0;
  switch (VM_Type2(word)) {
    case VMTYPE_DOUBLE:
    case VMTYPE_INT64:
    case VMTYPE_STRING:
      h = 8;
      break;
    case VMTYPE_VALUE:
      h = 16;
      break;
    case VMTYPE_FLOAT:
    case VMTYPE_INT32:
    case VMTYPE_BOOL:
      h = 4;
      break;
    default:
      break;
  }
  // Both counts are signed bytes in units of 4, so 0xFF means -4 bytes and is refused below.
  const int32_t n = int32_t(int8_t(word & 0xFF)) * 4;
  const int32_t move = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
  if (n < 0 || move < 0) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  if (VM_PopsPastFrame(ctx, sp, h + uint32_t(n), "Pop") || VM_PopsPastFrame(ctx, sp, uint32_t(move), "Pop")) return sp;
  uint8_t saved[16];
  std::memcpy(saved, sp, h);
  // Source and destination overlap when n is larger than h, so this must be memmove; the top item
  // is saved first because its bytes are overwritten.
  std::memmove(sp, sp + h, size_t(n));
  std::memcpy(sp + n, saved, h);
  return sp + move;
}

}  // namespace

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const uint32_t type1 = VM_Type1(word);
  const uint32_t type2 = VM_Type2(word);
  // The move form names no variable, so it is handled before the operand is looked at. A missing
  // operand in the other forms means that the word is on the stack.
  if (type1 == VMTYPE_FIELD) return PopMoveForm(word, sp, ctx);
  if (!operand) return VM_WithStackedOperand(word, sp, ctx, &DoPop, "popv");
  if (type1 != VMTYPE_VALUE && type1 != VMTYPE_INT32) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  // Type 1 tells which lies on top. With a double, an index and a scope on the stack, int32 means
  // value at sp, index at sp+8, scope at sp+12; the value type means index at sp, scope at sp+4,
  // value at sp+8. Both end at sp+16.
  const bool valueFirst = type1 == VMTYPE_INT32;
  VariableAccess a;
  uint8_t* valueAt = sp;
  uint8_t* rest = sp;
  const uint32_t valueSize = type2 == VMTYPE_VALUE ? 16 : VM_StackSlotSize(type2);
  if (valueFirst) {
    rest = TakeVariableAccess(word, operand, sp + valueSize, &a);
  } else {
    valueAt = TakeVariableAccess(word, operand, sp, &a);
    rest = valueAt + valueSize;
  }
  if (VM_PopsPastFrame(ctx, sp, uint32_t(rest - sp), "Pop")) return sp;
  RValue value{};
  if (!PoppedValue(type2, valueAt, valueFirst, &value)) {
    VM_Error(ctx, "Pop :: Execution Engine");
    return sp;
  }
  if (valueFirst && type2 == VMTYPE_VALUE && (VMStack_Read<uint32_t>(operand) & VMVAR_WRITE)) value.flags &= ~2u;
  const int32_t stored = StoreVariable(a, ctx, &value);
  if (stored == -1) {
    VM_Error(ctx, "Pop :: scope %d is not available in this build", a.scope);
    return sp;
  }
  if (stored == 0) {
    VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?",
             Variable_GetName(nullptr, a.id));
    return sp;
  }
  // Other negative codes were reported where they arose. As on the other faults, nothing is freed
  // here, because the returned sp leaves the value and operands on the stack, which still owns
  // them.
  if (stored < 0) return sp;
  // The release comes last: the store still reads the value, target and key, and after this point
  // their bytes above sp are dead.
  RValue_Free(&value);
  if (a.targetAt) VMStack_ReleaseItem(VMTYPE_VALUE, a.targetAt);
  if (a.keyAt) VMStack_ReleaseItem(VMTYPE_VALUE, a.keyAt);
  return rest;
}

uint8_t* DoPopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  return DoPop(word, sp, operand, ctx);
}

namespace {

// The array-reference owner saved by `savearef`.
ZqrObjectBase* g_savedArrayHolder = nullptr;

// The value a slot holds, or the one its pointer value points to.
RValue* ArrayAccessTarget(uint8_t* slot, RValue* local) {
  *local = VMStack_Read<RValue>(slot);
  // A pointer value, as pushac leaves it, gives the element in place. Otherwise the result points
  // to the caller's `local`, so it is valid just as long as that variable.
  if (RValue_Kind(local) == VALUE_PTR && local->ptr) return static_cast<RValue*>(local->ptr);
  return local;
}

void ReportArrayIndexError(VMContext* ctx, int32_t index) {
  // The length is known when the failed access set the flag; otherwise 0 is shown. Clearing the
  // flag keeps the next error from using this length.
  const int32_t length = ArrayIndexError.flag ? ArrayIndexError.length : 0;
  ArrayIndexError.flag = 0;
  VM_Error(ctx, "Variable Index [%d] out of range [%d]", index, length);
}

// pushaf: the element at the popped index replaces the array below it.
uint8_t* BreakPushArrayElement(uint8_t* sp, VMContext* ctx) {
  // The instruction needs 20 bytes: a 4-byte index and the 16-byte array value below it.
  if (sp + 20 > ctx->frame) {
    VM_Error(ctx, "pushaf :: nothing to pop below the frame");
    return sp;
  }
  const int32_t index = VMStack_Read<int32_t>(sp);
  RValue local{};
  RValue* array = ArrayAccessTarget(sp + 4, &local);
  RValue element{};
  element.flags = 0;
  RValue_InitUndefined(&element);
  ArrayIndexError.flag = 0;
  if (!RValue_ArrayGet(&element, array, ctx->self, index, false, false)) {
    RValue_Free(&element);
    ReportArrayIndexError(ctx, index);
    return sp;
  }
  // The element is fetched before the array is released, since this may be the last reference to
  // the array. Taking 20 bytes and writing 16 leaves the result at sp+4.
  VMStack_ReleaseItem(VMTYPE_VALUE, sp + 4);
  VMStack_Write(sp + 4, element);
  return sp + 4;
}

// pushac: the element at the popped index (made an array when it is not
// one) becomes a pointer value in place of the array below it.
uint8_t* BreakPushArrayContainer(uint8_t* sp, VMContext* ctx) {
  if (sp + 20 > ctx->frame) {
    VM_Error(ctx, "pushac :: nothing to pop below the frame");
    return sp;
  }
  const int32_t index = VMStack_Read<int32_t>(sp);
  RValue local{};
  RValue* array = ArrayAccessTarget(sp + 4, &local);
  if (RValue_Kind(array) != VALUE_ARRAY || !array->arr) {
    VM_Error(ctx, "variable is not an array");
    return sp;
  }
  // A negative index is an error, but one past the end makes the array longer: index 5 in an array
  // of length 3 gives length 6.
  if (index < 0) {
    VM_Error(ctx, "Variable Index [%d] out of range [%d]", index, array->arr->length);
    return sp;
  }
  CountedArray* outer = array->arr;
  // An array without an owner takes the context set by the setowner operation; an existing owner
  // is left alone.
  if (!outer->owner) outer->owner = ArrayOwnerContext;
  if (index >= outer->length && !Array_SetLength(outer, index + 1)) return sp;
  // The address must be taken after the length change, since growing the array may move its items.
  RValue* element = &outer->items[index];
  if (RValue_Kind(element) != VALUE_ARRAY) {
    RValue_Free(element);
    element->flags = 0;
    element->arr = Array_Create();
    element->kind = VALUE_ARRAY;
    if (outer->holder && element->arr->holder) GC_WriteBarrier(outer->holder, element->arr->holder);
  }
  // The pointer value carries no holder, so it is remembered here for the popaf that stores
  // through the pointer.
  VM_CurrentArrayHolder = outer->holder;
  // The holder keeps the outer array alive for the collector; the slot's
  // own count goes.
  VMStack_ReleaseItem(VMTYPE_VALUE, sp + 4);
  RValue pointer{};
  pointer.flags = 0;
  RValue_InitPointer(&pointer, element);
  VMStack_Write(sp + 4, pointer);
  return sp + 4;
}

// popaf: stores the value below the pointer at the popped index.
uint8_t* BreakPopArrayElement(uint8_t* sp, VMContext* ctx) {
  // The 36 bytes are the index at sp, the pointer value at sp+4 and the value to store at sp+20.
  if (sp + 36 > ctx->frame) {
    VM_Error(ctx, "popaf :: nothing to pop below the frame");
    return sp;
  }
  const int32_t index = VMStack_Read<int32_t>(sp);
  const RValue pointer = VMStack_Read<RValue>(sp + 4);
  if (RValue_Kind(&pointer) != VALUE_PTR || !pointer.ptr) {
    VM_Error(ctx, "Array setup incorrect");
    return sp;
  }
  if (index < 0) {
    VM_Error(ctx, "Variable Index [%d] out of range [%d]", index, 0);
    return sp;
  }
  RValue value = VMStack_Read<RValue>(sp + 20);
  // The holder left by the last pushac is the owner for this store and is then cleared, so each
  // popaf uses it up. Code that runs other array stores in between keeps it with savearef and
  // restorearef.
  GCOwnerStack_Push(VM_CurrentArrayHolder);
  ArrayIndexError.flag = 0;
  RValue_ArrayAssign(static_cast<RValue*>(pointer.ptr), &value, ctx->self, index);
  GCOwnerStack_Pop(1);
  VM_CurrentArrayHolder = nullptr;
  // The flag, cleared before the assignment, is how a bad index is noticed here; the operands then
  // stay on the stack.
  if (ArrayIndexError.flag) {
    ReportArrayIndexError(ctx, index);
    return sp;
  }
  VMStack_ReleaseItem(VMTYPE_VALUE, sp + 20);
  return sp + 36;
}

}  // namespace

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  switch (VM_Field(word)) {
    case VMBREAK_CHKINDEX: {
      if (VM_PopsPastFrame(ctx, sp, 4, "chkindex")) return sp;
      // The index is checked but left on the stack for the instruction that uses it. The accepted
      // range is 0 to 31999.
      const int32_t index = VMStack_Read<int32_t>(sp);
      if (index < 0)
        VM_Error(ctx, "Array index must be positive");
      else if (index >= 32000)
        VM_Error(ctx, "Array index must be < %d", 32000);
      return sp;
    }
    case VMBREAK_SETOWNER: {
      if (VM_PopsPastFrame(ctx, sp, 4, "setowner")) return sp;
      // The 32-bit number is sign-extended to pointer size and serves as an owner mark for arrays;
      // pushac stores it in arrays that have none.
      ArrayOwnerContext = reinterpret_cast<const void*>(intptr_t(VMStack_Read<int32_t>(sp)));
      return sp + 4;
    }
    case VMBREAK_ISNULLISH: {
      if (VM_PopsPastFrame(ctx, sp, 16, "isnullish")) return sp;
      const RValue v = VMStack_Read<RValue>(sp);
      // The tested value stays on the stack and the answer is pushed above it as an int32.
      // Undefined and a null pointer value count; unset does not.
      const bool nullish = RValue_Kind(&v) == VALUE_UNDEFINED || (RValue_Kind(&v) == VALUE_PTR && v.ptr == nullptr);
      sp -= 4;
      VMStack_Write(sp, int32_t(nullish ? 1 : 0));
      return sp;
    }
    case VMBREAK_PUSHREF: {
      const uint32_t constant = VMStack_Read<uint32_t>(operand);
      // The top byte is the type and the low 24 bits the index: 0x03000007 gives reference type
      // 0x01000003 and index 7. Type 14 is the exception and maps to 0x04000001.
      const uint32_t assetType = constant >> 24;
      RValue v{};
      v.flags = 0;
      RValue_InitRef(&v, assetType == 14 ? 0x04000001u : 0x01000000u + assetType, int32_t(constant & 0xFFFFFF));
      sp -= 16;
      VMStack_Write(sp, v);
      return sp;
    }
    case VMBREAK_SAVEAREF:
      // There is room for one saved holder, so a second savearef before the restore replaces the
      // first. Restoring also empties it.
      g_savedArrayHolder = VM_CurrentArrayHolder;
      return sp;
    case VMBREAK_RESTOREAREF:
      VM_CurrentArrayHolder = g_savedArrayHolder;
      g_savedArrayHolder = nullptr;
      return sp;
    case VMBREAK_PUSHAF:
      return BreakPushArrayElement(sp, ctx);
    case VMBREAK_POPAF:
      return BreakPopArrayElement(sp, ctx);
    case VMBREAK_PUSHAC:
      return BreakPushArrayContainer(sp, ctx);
    case VMBREAK_ISSTATICOK: {
      ZqrObjectBase* statics = CodeStaticStruct(ctx);
      // Whether the mark is present decides, not its value: setstatic stores a real 1, and
      // anything but unset gives 1 here. Asking creates the static struct if it does not exist
      // yet.
      const RValue* mark = statics ? Object_LookupVariable(statics, kStaticInitialisedId) : nullptr;
      sp -= 4;
      VMStack_Write(sp, int32_t(mark && RValue_Kind(mark) != VALUE_UNSET ? 1 : 0));
      return sp;
    }
    case VMBREAK_SETSTATIC: {
      ZqrObjectBase* statics = CodeStaticStruct(ctx);
      if (!statics) return sp;
      RValue one{};
      one.flags = 0;
      RValue_InitReal(&one, 1.0);
      Variable_SetOnObject(statics, kStaticInitialisedId, ARRAY_INDEX_NONE, &one);
      return sp;
    }
    case VMBREAK_BREAKPOINT:
      return VM_DoBreakpoint(word, sp, operand, ctx);
    default:
      VM_Error(ctx, "Unhandled break instruction %08x", word);
      return sp;
  }
}
