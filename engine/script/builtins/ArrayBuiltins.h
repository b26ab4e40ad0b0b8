// The array built-ins of the core group: element access, creation, editing,
// searches, functions called per element, reordering and the set
// operations, with the engine functions they share (resizing, equality, the
// sort orders and the range rule of optional offset and length arguments).
// Invariants: a built-in that changes an array changes the record its
// argument refers to, never a copy; elements are read by index at their
// turn and never past the array's current end, whatever a called function
// does to the array; arrays that a running built-in still uses stay
// reachable for the collector while script functions run.
#pragma once

#include <cstdint>

#include "engine/value/CountedArray.h"
#include "engine/value/RValue.h"

// ---- the range rule ------------------------------------------------------------

// The elements selected by optional offset and length arguments: count
// indexes start, start + step, ... with step +1 or -1 (count 0: none).
struct ArrayRange {
  int32_t start;
  int32_t step;
  int32_t count;
};

// The array index of the range's k-th element.
inline int32_t ArrayRange_At(const ArrayRange& range, int32_t k) { return range.start + k * range.step; }
// The range of an array of `length` elements; an absent offset is 0 and an
// absent length is the array's length.
ArrayRange ArrayRange_Compute(int32_t length, bool hasOffset, double offset, bool hasLength, double count);
// The same with the offset and length read (ZqrGR) from arguments
// offsetArg and offsetArg + 1 when the call passes them.
ArrayRange ArrayRange_FromArgs(int32_t length, int32_t argc, RValue* args, int32_t offsetArg);

// ---- engine functions ------------------------------------------------------------

// Sets the length to n (negative: 0): elements from n on are released, new
// elements are the real 0.
void Array_Resize(CountedArray* array, int32_t n);
// 0 when both arrays hold equal elements (arrays inside compared the same
// way, every other pair by value comparison), 1 otherwise.
int32_t Array_Equals(const CountedArray* a, const CountedArray* b);

// Orders of array_sort: value comparison, its negation, and the comparison
// function of the innermost running custom sort.
int32_t ArraySort_Ascending(const RValue* a, const RValue* b);
int32_t ArraySort_Descending(const RValue* a, const RValue* b);
int32_t ArraySort_Custom(const RValue* a, const RValue* b);
// Custom sorts running now (each one's comparison context is stacked).
int32_t ArraySort_ContextDepth();

// Direct forms of array_get and array_set for compiled code. array is the
// array value or a pointer value to it; result is released first.
// array_get_direct in full, for every read the in-line part leaves.
RValue* array_get_direct_general(RValue* result, RValue* array, int32_t index, bool write);
// Reads of an element holding no counted value and no object (nothing to
// count, no accessor to call) are done here, in the caller.
inline RValue* array_get_direct(RValue* result, RValue* array, int32_t index, bool write) {
  if (!write && result != array && RValue_Kind(array) == VALUE_ARRAY && array->arr != nullptr) {
    CountedArray* record = array->arr;
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(record->length)) {
      const RValue* element = &record->items[index];
      const uint32_t kind = RValue_Kind(element);
      if (element != result && !RValue_IsReferenceKind(kind) && kind != VALUE_OBJECT) {
        RValue_Free(result);
        ArrayIndexError.flag = 0;
        if (record->owner == nullptr) record->owner = ArrayOwnerContext;
        result->bits = element->bits;
        result->flags = element->flags;
        result->kind = element->kind;
        return result;
      }
    }
  }
  return array_get_direct_general(result, array, index, write);
}
// array_set_direct in full, for every store the in-line part leaves.
void array_set_direct_general(RValue* array, int32_t index, const RValue* value);
// Numbers stored in place or appended within the spare room are the bulk of
// compiled code's element writes: they are done here, in the caller.
inline void array_set_direct(RValue* array, int32_t index, const RValue* value) {
  if (RValue_Kind(array) == VALUE_ARRAY && array->arr != nullptr) {
    ArrayIndexError.flag = 0;
    if (Array_TryStorePlain(array->arr, index, value)) return;
  }
  array_set_direct_general(array, index, value);
}

// ---- built-ins (the common built-in signature) ----------------------------------

#define ARRAY_BUILTIN(name) void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
// Access, creation and editing
ARRAY_BUILTIN(ArrayLength);
ARRAY_BUILTIN(ArrayLength2D);
ARRAY_BUILTIN(ArrayHeight2D);
ARRAY_BUILTIN(ArrayGet);
ARRAY_BUILTIN(ArraySet);
ARRAY_BUILTIN(ArraySetPre);
ARRAY_BUILTIN(ArraySetPost);
ARRAY_BUILTIN(ArrayGet2D);
ARRAY_BUILTIN(ArraySet2D);
ARRAY_BUILTIN(ArraySet2DPre);
ARRAY_BUILTIN(ArraySet2DPost);
ARRAY_BUILTIN(ArrayFirst);
ARRAY_BUILTIN(ArrayLast);
ARRAY_BUILTIN(ArraySetOwner);
ARRAY_BUILTIN(ArrayCreate);
ARRAY_BUILTIN(ArrayCreateExt);
ARRAY_BUILTIN(ArrayCopy);
ARRAY_BUILTIN(ArrayConcat);
ARRAY_BUILTIN(ArrayResize);
ARRAY_BUILTIN(ArrayPush);
ARRAY_BUILTIN(ArrayPop);
ARRAY_BUILTIN(ArrayShift);
ARRAY_BUILTIN(ArrayInsert);
ARRAY_BUILTIN(ArrayDelete);
// Searches and functions called per element
ARRAY_BUILTIN(ArrayContains);
ARRAY_BUILTIN(ArrayContainsExt);
ARRAY_BUILTIN(ArrayGetIndex);
ARRAY_BUILTIN(ArrayFindIndex);
ARRAY_BUILTIN(ArrayAny);
ARRAY_BUILTIN(ArrayAll);
ARRAY_BUILTIN(ArrayForeach);
ARRAY_BUILTIN(ArrayMap);
ARRAY_BUILTIN(ArrayMapExt);
ARRAY_BUILTIN(ArrayFilter);
ARRAY_BUILTIN(ArrayFilterExt);
ARRAY_BUILTIN(ArrayCopyWhile);
ARRAY_BUILTIN(ArrayReduce);
// Reordering and sets
ARRAY_BUILTIN(ArrayReverse);
ARRAY_BUILTIN(ArrayReverseExt);
ARRAY_BUILTIN(ArrayShuffle);
ARRAY_BUILTIN(ArrayShuffleExt);
ARRAY_BUILTIN(ArraySort);
ARRAY_BUILTIN(ArrayUnique);
ARRAY_BUILTIN(ArrayUniqueExt);
ARRAY_BUILTIN(ArrayUnion);
ARRAY_BUILTIN(ArrayIntersection);
ARRAY_BUILTIN(ArrayEquals);
#undef ARRAY_BUILTIN

// array_push's case answered in the call by id (see BuiltinInlineCase): one
// plain value into room the array has, leaving an undefined result as the
// body does.
RValue* ArrayBuiltins_PushCase(RValue* result, const RValue* array, const RValue* value);
