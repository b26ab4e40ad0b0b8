// Arrays as values: records shared by count, written in place only by their
// owner, and element access for compiled code, the interpreter and built-ins.
// Invariant (copy-on-write on): before a write, an array whose owner is not
// the current array owner and whose count is not 1 is replaced, for the
// writing value, by a private copy.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Game option (on until the options are read): arrays carry counts and
// owners and are copied before a write through a non-owning, shared value.
extern bool ArrayCopyOnWriteEnabled;
// The current array owner: an object or any unique token, compared only.
extern const void* ArrayOwnerContext;

// Filled by the interpreter and built-in access routines on a bad index.
struct ArrayIndexErrorRecord {
  int32_t flag;
  int32_t index;
  int32_t zero;
  int32_t length;
  int32_t minusOne;
};
extern ArrayIndexErrorRecord ArrayIndexError;

// The interpreter's current array holder (set by element reads in write mode).
extern ZqrObjectBase* VM_CurrentArrayHolder;

constexpr int32_t ARRAY_COPY_WHOLE = 0x7FFFFFFF;

// A new empty array with its collector holder (count 1 when copy-on-write is
// on, no owner). The value that stores it takes that count.
CountedArray* Array_Create();
// A copy of `count` elements from `offset` (ARRAY_COPY_WHOLE: all), owned by
// `owner`; the source loses one count (copy-on-write on).
CountedArray* Array_CopyRange(CountedArray* source, const void* owner, int32_t offset, int32_t count);
// Makes the length n (n >= 0). Grown elements are the real 0 and the block
// keeps geometric spare room, so a run of appends costs amortised constant
// time; the caller has released the elements a cut drops. False (nothing
// changed, the failure raised) when the items cannot grow.
bool Array_SetLength(CountedArray* array, int32_t n);
// Releases the items and frees items and record (a record made on its own).
void Array_FreeRecord(CountedArray* array);
// Releases and frees the items, leaving the record empty: the holder's
// destructor calls it for the record it holds.
void Array_FreeItems(CountedArray* array);

// The common element store done in line: a value that needs no counting and
// tells the collector nothing, into a slot that holds such a value, at an
// index inside the array or one past its end within the spare room (an
// append). False, with nothing done, when the general store must run
// instead (reference kinds, accessors, immutable arrays, growth of the
// block, indexes past the end or negative).
inline bool Array_TryStorePlain(CountedArray* array, int32_t i, const RValue* x) {
  const uint32_t xKind = x->kind;
  if (RValue_IsReferenceKind(xKind) || (array->flags & COUNTED_ARRAY_IMMUTABLE) != 0) return false;
  const int32_t length = array->length;
  RValue* slot;
  if (static_cast<uint32_t>(i) < static_cast<uint32_t>(length)) {
    slot = &array->items[i];
    const uint32_t kind = RValue_Kind(slot);
    if (RValue_IsReferenceKind(kind) || kind == VALUE_ACCESSOR) return false;
  } else {
    if (i != length || i >= array->capacity) return false;
    // The spare slot may hold what a cut left behind: overwritten whole.
    slot = &array->items[i];
    array->length = i + 1;
  }
  // Field by field, as values are written: one 16-byte read of a value just
  // stored in parts would wait for the stores to drain.
  slot->bits = x->bits;
  slot->flags = x->flags;
  slot->kind = xKind;
  return true;
}

RValue* RValue_ArrayPrepareWrite(RValue* v, int32_t i);
// Prepares the write and pushes the array's holder on the owner stack; the
// caller assigns into the element and pops.
RValue* RValue_ArrayWriteBegin(RValue* v, int32_t i);
RValue* RValue_ArrayElement(RValue* v, int32_t i);
RValue* RValue_TryArrayElement(RValue* v, int32_t i);
// result is uninitialised on entry.
bool RValue_ArrayGet(RValue* result, RValue* v, CInstance* self, int32_t i, bool write, bool grow);
void RValue_ArrayAssign(RValue* v, const RValue* x, CInstance* self, int32_t i);
void RValue_ArraySetElement(RValue* v, const RValue* x, CInstance* self, int32_t i);
// result is uninitialised on entry.
void RValue_ReadThroughAccessor(RValue* result, const RValue* v, CInstance* self, int32_t i);
void RValue_AssignThroughAccessor(RValue* slot, const RValue* x, CInstance* self, int32_t i);

// Property accessor objects (object kind 4) keep a bound object, a getter and
// a setter. Getters receive one argument, the index; setters two, the value
// and the index.
typedef void (*PropertyAccessorFunction)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
struct PropertyAccessorParts {
  CInstance* bound;
  PropertyAccessorFunction getter;
  PropertyAccessorFunction setter;
};
// Provided with the accessor objects; false when the object is not one.
bool Property_GetParts(ZqrObjectBase* property, PropertyAccessorParts* parts);
// Provided with the collector holders: a new GCArrayThing's zeroed record,
// its holder field set.
CountedArray* GCArrayThing_NewRecord();
