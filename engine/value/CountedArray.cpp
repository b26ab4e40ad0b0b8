// Array records and element access.
// Invariants: the items block holds max(capacity, length) values, of which
// the first `length` are the array; grown elements are the real 0 (zero
// bytes); no write lands in an array shared with another owner while
// copy-on-write is on; no access reads or writes outside the items.
#include "engine/value/CountedArray.h"

#include <cstring>

#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

bool ArrayCopyOnWriteEnabled = true;
const void* ArrayOwnerContext = nullptr;
ArrayIndexErrorRecord ArrayIndexError = {0, 0, 0, 0, -1};
ZqrObjectBase* VM_CurrentArrayHolder = nullptr;

namespace {

constexpr int32_t kPropertyObjectKind = 4;

ZqrObjectBase* OwnerOrGlobalContainer() {
  ZqrObjectBase* top = GCOwnerStack_Top();
  return top ? top : GlobalStruct;
}

void Barrier(ZqrObjectBase* container, CountedArray* array) {
  if (array->holder) GC_WriteBarrier(container, array->holder);
}

bool IsPropertyAccessor(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && ZqrObjectBase_GetKind(v->obj) == kPropertyObjectKind;
}

// Grows to newLength elements; the new ones are the real 0.
bool Grow(CountedArray* array, int32_t newLength) {
  if (newLength <= array->length) return true;
  return Array_SetLength(array, newLength);
}

// Growth to hold index i; refuses the one index whose length overflows.
bool GrowToIndex(CountedArray* array, int32_t i) {
  if (i < array->length) return true;
  if (i == INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(static_cast<size_t>(INT32_MAX) + 1) * sizeof(RValue));
    return false;
  }
  return Grow(array, i + 1);
}

// v := a new empty array owned by the current owner (v's old content released).
void MakeNewArray(RValue* v, ZqrObjectBase* container) {
  RValue_Free(v);
  CountedArray* array = Array_Create();
  v->arr = array;
  v->kind = VALUE_ARRAY;
  if (!array) return;
  Barrier(container, array);
}

CountedArray* NewArrayCopy(CountedArray* source, const void* owner, int32_t offset, int32_t count) {
  CountedArray* copy = Array_Create();
  if (!copy) return nullptr;
  copy->owner = owner;
  if (count > 0 && Grow(copy, count)) {
    GCOwnerStack_Push(copy->holder);
    for (int32_t k = 0; k < count; ++k) RValue_CopyConstruct(&copy->items[k], &source->items[offset + k]);
    GCOwnerStack_Pop(1);
  }
  return copy;
}

// The copy-on-write rule: v (holding an array) gets a private copy when the
// array is shared with another owner.
void CopyOnWrite(RValue* v) {
  CountedArray* array = v->arr;
  if (!ArrayCopyOnWriteEnabled || array->owner == ArrayOwnerContext || array->count == 1) return;
  CountedArray* copy = NewArrayCopy(array, ArrayOwnerContext, 0, array->length);
  if (!copy) return;
  --array->count;
  v->arr = copy;
  Barrier(OwnerOrGlobalContainer(), copy);
}

void AdoptOwner(CountedArray* array) {
  if (!array->owner) array->owner = ArrayOwnerContext;
}

void SetIndexError(int32_t i, int32_t length) { ArrayIndexError = {1, i, 0, length, -1}; }

// Where a compiled-code write with a bad index goes: a slot nobody reads.
RValue* DiscardSlot() {
  static RValue discard;
  // Strings are counted and must be let go; arrays and objects belong to the
  // collector and are only forgotten.
  if (RValue_Kind(&discard) == VALUE_STRING) RValue_Free(&discard);
  RValue_InitUndefined(&discard);
  discard.flags = 0;
  return &discard;
}

}  // namespace

CountedArray* Array_Create() {
  CountedArray* array = GCArrayThing_NewRecord();
  if (!array) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(sizeof(CountedArray)));
    return nullptr;
  }
  array->count = ArrayCopyOnWriteEnabled ? 1 : 0;
  array->owner = nullptr;
  array->length = 0;
  array->capacity = 0;
  return array;
}

CountedArray* Array_CopyRange(CountedArray* source, const void* owner, int32_t offset, int32_t count) {
  if (!source) return nullptr;
  // Keep the range inside the source whatever the caller asked.
  if (offset < 0) offset = 0;
  if (offset > source->length) offset = source->length;
  int32_t available = source->length - offset;
  if (count == ARRAY_COPY_WHOLE || count > available) count = available;
  if (count < 0) count = 0;
  CountedArray* copy = NewArrayCopy(source, owner, offset, count);
  if (copy && ArrayCopyOnWriteEnabled) --source->count;
  return copy;
}

bool Array_SetLength(CountedArray* array, int32_t n) {
  if (n < 0) n = 0;
  const int32_t old = array->length;
  const int32_t room = array->capacity > old ? array->capacity : old;
  if (n > old) {
    if (n > room) {
      // Doubling: each element moves a bounded number of times on average.
      int64_t wanted = static_cast<int64_t>(room) * 2;
      if (wanted < n) wanted = n;
      if (wanted > INT32_MAX) wanted = INT32_MAX;
      size_t bytes = static_cast<size_t>(wanted) * sizeof(RValue);
      auto* items = static_cast<RValue*>(Value_ResizeBlock(array->items, bytes));
      if (!items && wanted > n) {
        // No room for the spare: try the exact size before giving up.
        wanted = n;
        bytes = static_cast<size_t>(n) * sizeof(RValue);
        items = static_cast<RValue*>(Value_ResizeBlock(array->items, bytes));
      }
      if (!items) {
        Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                    static_cast<unsigned long long>(static_cast<size_t>(n) * sizeof(RValue)));
        return false;
      }
      array->items = items;
      array->capacity = static_cast<int32_t>(wanted);
    }
    // The spare may hold what a cut left behind. One element (an append)
    // is stored directly rather than through a call.
    if (n - old == 1) {
      array->items[old].bits = 0;
      array->items[old].flags = 0;
      array->items[old].kind = 0;
    } else {
      std::memset(static_cast<void*>(array->items + old), 0, static_cast<size_t>(n - old) * sizeof(RValue));
    }
    array->length = n;
    return true;
  }
  if (n == old) return true;
  if (n == 0) {
    Value_FreeBlock(array->items);
    array->items = nullptr;
    array->capacity = 0;
  } else if (n < room / 4) {
    // Give most of the room back, keeping some for the next appends.
    int32_t keep = n * 2;
    auto* items = static_cast<RValue*>(Value_ResizeBlock(array->items, static_cast<size_t>(keep) * sizeof(RValue)));
    if (items) {
      array->items = items;
      array->capacity = keep;
    }
  }
  array->length = n;
  return true;
}

void Array_FreeItems(CountedArray* array) {
  if (!array) return;
  for (int32_t k = 0; k < array->length; ++k) {
    RValue_Free(&array->items[k]);
    RValue_InitUndefined(&array->items[k]);
  }
  Value_FreeBlock(array->items);
  array->items = nullptr;
  array->length = 0;
  array->capacity = 0;
}

void Array_FreeRecord(CountedArray* array) {
  if (!array) return;
  Array_FreeItems(array);
  Value_FreeBlock(array);
}

RValue* RValue_ArrayPrepareWrite(RValue* v, int32_t i) {
  if (RValue_Kind(v) != VALUE_ARRAY || !v->arr) {
    MakeNewArray(v, OwnerOrGlobalContainer());
    if (!v->arr) return nullptr;
    v->arr->owner = ArrayOwnerContext;
  } else {
    CopyOnWrite(v);
  }
  CountedArray* array = v->arr;
  if (array->flags & COUNTED_ARRAY_IMMUTABLE) {
    Error_Raise("Unable to write to immutable array");
    return nullptr;
  }
  if (i < 0) return nullptr;
  if (!GrowToIndex(array, i)) return nullptr;
  return &array->items[i];
}

RValue* RValue_ArrayWriteBegin(RValue* v, int32_t i) {
  RValue* element = RValue_ArrayPrepareWrite(v, i);
  CountedArray* array = RValue_Kind(v) == VALUE_ARRAY ? v->arr : nullptr;
  // A negative index (or a refused write) stores nowhere.
  if (!element && i < 0 && array && !(array->flags & COUNTED_ARRAY_IMMUTABLE))
    Error_Raise("index out of bounds request %d maximum size is %d", i, array->length);
  GCOwnerStack_Push(array ? array->holder : nullptr);
  return element ? element : DiscardSlot();
}

RValue* RValue_ArrayElement(RValue* v, int32_t i) {
  if (RValue_Kind(v) != VALUE_ARRAY || !v->arr) {
    Error_Raise("trying to index variable that is not an array");
    return v;
  }
  CountedArray* array = v->arr;
  AdoptOwner(array);
  if (i >= 0 && i < array->length) return &array->items[i];
  Error_Raise("index out of bounds request %d maximum size is %d", i, array->length);
  return nullptr;
}

RValue* RValue_TryArrayElement(RValue* v, int32_t i) {
  uint32_t kind = RValue_Kind(v);
  if (kind == VALUE_UNSET) {
    Error_Raise("ARRAY argument is unset");
    return nullptr;
  }
  if (kind != VALUE_ARRAY || !v->arr || i < 0 || i >= v->arr->length) return nullptr;
  return &v->arr->items[i];
}

bool RValue_ArrayGet(RValue* result, RValue* v, CInstance* self, int32_t i, bool write, bool grow) {
  bool isArray = RValue_Kind(v) == VALUE_ARRAY;
  if (i == ARRAY_INDEX_NONE) {
    if (IsPropertyAccessor(v)) {
      RValue_ReadThroughAccessor(result, v, self, i);
    } else {
      if (isArray && v->arr && ArrayCopyOnWriteEnabled) AdoptOwner(v->arr);
      RValue_CopyConstruct(result, v);
    }
    return true;
  }
  if (!write && !isArray) {
    if (!IsPropertyAccessor(v)) Error_Raise("trying to index a variable which is not an array");
    RValue_ReadThroughAccessor(result, v, self, i);
    return true;
  }
  if (write && (!isArray || !v->arr)) {
    ZqrObjectBase* container = AccessorTarget ? AccessorTarget : GlobalStruct;
    MakeNewArray(v, container);
  }
  CountedArray* array = v->arr;
  if (array) {
    AdoptOwner(array);
    if (write && grow) {
      if (ArrayCopyOnWriteEnabled && array->owner != ArrayOwnerContext) {
        CountedArray* copy = Array_CopyRange(array, ArrayOwnerContext, 0, ARRAY_COPY_WHOLE);
        if (copy) {
          v->arr = array = copy;
          Barrier(OwnerOrGlobalContainer(), copy);
        }
      }
      if (i >= 0 && !GrowToIndex(array, i)) array = nullptr;
    }
  }
  if (array && i >= 0 && i < array->length) {
    RValue* element = &array->items[i];
    if (!write) {
      RValue_ReadThroughAccessor(result, element, self, i);
      return true;
    }
    if (RValue_Kind(element) != VALUE_ARRAY) {
      MakeNewArray(element, array->holder);
    }
    RValue_InitPointer(result, element);
    result->flags = 0;
    VM_CurrentArrayHolder = array->holder;
    return true;
  }
  SetIndexError(i, array ? array->length : 0);
  RValue_InitReal(result, 0.0);
  result->flags = 0;
  return false;
}

namespace {

// A slot whose overwriting needs no release and tells the collector nothing:
// not a counted kind and not an accessor.
inline bool IsPlainSlot(const RValue* slot) {
  const uint32_t kind = RValue_Kind(slot);
  return !RValue_IsReferenceKind(kind) && kind != VALUE_ACCESSOR;
}

// Steps shared by element assignment: immutability, growth, the index check
// and the store with the holder on the owner stack.
void StoreElement(CountedArray* array, const RValue* x, CInstance* self, int32_t i) {
  if (Array_TryStorePlain(array, i, x)) return;
  if (array->flags & COUNTED_ARRAY_IMMUTABLE) {
    Error_Raise("Unable to write to immutable array");
    return;
  }
  if (i >= array->length) {
    // x may live in these very items: find it again after the move.
    RValue* oldItems = array->items;
    bool inside = oldItems && x >= oldItems && x < oldItems + array->length;
    ptrdiff_t at = inside ? x - oldItems : 0;
    if (!GrowToIndex(array, i)) return;
    if (inside) x = array->items + at;
  }
  if (i < 0) {
    SetIndexError(i, array->length);
    return;
  }
  RValue* slot = &array->items[i];
  if (IsPlainSlot(slot) && !RValue_IsReferenceKind(x->kind)) {
    // Nothing to release, count or bar: the bytes are the whole value.
    *slot = *x;
    return;
  }
  GCOwnerStack_Push(array->holder);
  RValue_AssignThroughAccessor(&array->items[i], x, self, i);
  GCOwnerStack_Pop(1);
}

}  // namespace

void RValue_ArrayAssign(RValue* v, const RValue* x, CInstance* self, int32_t i) {
  bool isArray = RValue_Kind(v) == VALUE_ARRAY;
  if ((!isArray && i == ARRAY_INDEX_NONE) || IsPropertyAccessor(v)) {
    RValue_AssignThroughAccessor(v, x, self, i);
    return;
  }
  if (isArray && i == ARRAY_INDEX_NONE) {
    RValue_Assign(v, x);
    return;
  }
  if (isArray && !v->arr)
    MakeNewArray(v, OwnerOrGlobalContainer());
  else if (isArray)
    CopyOnWrite(v);
  else
    MakeNewArray(v, OwnerOrGlobalContainer());
  CountedArray* array = v->arr;
  if (!array) return;
  AdoptOwner(array);
  StoreElement(array, x, self, i);
}

void RValue_ArraySetElement(RValue* v, const RValue* x, CInstance* self, int32_t i) {
  if (RValue_Kind(v) != VALUE_ARRAY || !v->arr) {
    Error_Raise("trying to index variable that is not an array");
    return;
  }
  StoreElement(v->arr, x, self, i);
}

void RValue_ReadThroughAccessor(RValue* result, const RValue* v, CInstance* self, int32_t i) {
  PropertyAccessorParts parts;
  if (!IsPropertyAccessor(v) || !Property_GetParts(v->obj, &parts)) {
    RValue_CopyConstruct(result, v);
    return;
  }
  RValue_InitUndefined(result);
  result->flags = 0;
  if (!parts.getter) {
    Error_Raise("Unable to get property");
    return;
  }
  CInstance* target = parts.bound ? parts.bound : self;
  if (!target) {
    Error_Raise("Dynamically bound property called with NULL self");
    return;
  }
  RValue index;
  RValue_InitRealFromInt(&index, i);
  index.flags = 0;
  parts.getter(result, target, target, 1, &index);
  uint32_t kind = RValue_Kind(result);
  if (kind == VALUE_ARRAY && result->arr)
    Barrier(GCOwnerStack_Top(), result->arr);
  else if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && result->ptr)
    GC_WriteBarrier(GCOwnerStack_Top(), static_cast<ZqrObjectBase*>(result->ptr));
}

void RValue_AssignThroughAccessor(RValue* slot, const RValue* x, CInstance* self, int32_t i) {
  PropertyAccessorParts parts;
  if (IsPropertyAccessor(slot) && Property_GetParts(slot->obj, &parts)) {
    if (!parts.setter) {
      Error_Raise("Unable to set property");
      return;
    }
    CInstance* target = parts.bound ? parts.bound : self;
    if (!target) {
      Error_Raise("Dynamically bound property called with NULL self");
      return;
    }
    // Arguments are handed over byte for byte, as to any built-in.
    RValue args[2];
    args[0] = *x;
    RValue_InitRealFromInt(&args[1], i);
    args[1].flags = 0;
    RValue ignored;
    RValue_InitUndefined(&ignored);
    ignored.flags = 0;
    parts.setter(&ignored, target, target, 2, args);
    RValue_Free(&ignored);
    return;
  }
  if (slot == x) return;
  RValue_Free(slot);
  RValue_Copy(slot, x);
}
