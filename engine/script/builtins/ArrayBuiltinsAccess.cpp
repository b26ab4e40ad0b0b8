// Array built-ins for length and element access (with the legacy
// two-dimensional forms and the direct forms), creation, copying, resizing,
// the stack operations and insertion and deletion.
// Invariants: edits happen in the record the argument refers to (no
// copy-on-write copy), moved elements change place without touching counts,
// and every index written or read is checked against the length at that
// moment; a built-in returning a new array stores it in the result before
// reading its arguments.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/ArrayBuiltinsInternal.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

using namespace arraybuiltins;

namespace {

bool IsArray(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY; }
// The kind can be VALUE_ARRAY while the record pointer is null, so code that reads arr needs both
// tests.
bool HasRecord(const RValue* v) { return IsArray(v) && v->arr != nullptr; }

// Compiled code passes the address of the variable holding the array.
RValue* Followed(RValue* v) {
  if (RValue_Kind(v) == VALUE_PTR && v->ptr != nullptr) return static_cast<RValue*>(v->ptr);
  return v;
}

// Called before a checked access, so that a flag left by an earlier one is not taken for a new
// failure.
void ClearIndexError() { ArrayIndexError.flag = 0; }
bool IndexErrorSet() { return ArrayIndexError.flag != 0; }

// The old result is released before the copy, so value must not be something that only result
// keeps alive.
void SetCopy(RValue* result, const RValue* value) {
  RValue_Free(result);
  RValue_CopyConstruct(result, value);
}

// result := the value taken out of the slot (its references move along);
// the slot is left as the real 0 for the caller to cut away.
void MoveOut(RValue* result, RValue* slot) {
  RValue_Free(result);
  *result = *slot;
  // The references now belong to result; without the clearing, cutting the slot away would release
  // them a second time.
  std::memset(static_cast<void*>(slot), 0, sizeof(RValue));
}

// A null array counts as empty, which lets F_ArrayConcat and F_ArrayLast use ReadArray's pointer
// without a null test of their own.
int32_t LengthOf(const CountedArray* array) { return array != nullptr ? array->length : 0; }

// Writes value at index of the array value v in place; a negative index
// raises "<name> :: variable Index [i] out of range [n]".
void SetChecked(const char* name, RValue* v, int32_t index, const RValue* value, CInstance* self) {
  ClearIndexError();
  RValue_ArraySetElement(v, value, self, index);
  if (IndexErrorSet()) {
    Error_Raise("%s :: variable Index [%d] out of range [%d]", name, ArrayIndexError.index, ArrayIndexError.length);
  }
}

// Element i of the array value v prepared for a nested write: the array
// grows to hold it and a non-array element becomes a new empty array; the
// current array owner is the array's own so that nothing is copied. Null
// when the access failed (ArrayIndexError says why).
RValue* OuterElementForWrite(RValue* v, int32_t i, CInstance* self) {
  // The caller must have checked v->arr, which is read here untested. The swap ends when this
  // function returns, so it covers the outer access but not the later write to the inner array.
  COwnerSwap owner(v->arr->owner);
  RValue access;
  InitValue(&access);
  if (!RValue_ArrayGet(&access, v, self, i, true, true)) return nullptr;
  // The nested access yields the element's address rather than a copy, so a write through it lands
  // in the outer array.
  return RValue_Kind(&access) == VALUE_PTR ? static_cast<RValue*>(access.ptr) : nullptr;
}

// An array value or the array value a pointer element points to; null when
// neither holds an array record.
RValue* InnerArray(RValue* element) {
  RValue* inner = Followed(element);
  return HasRecord(inner) ? inner : nullptr;
}

// The values index the message tables in Set2D, so the order here and there must match.
enum class Set2DForm { Plain, Pre, Post };

// One body for the three two-dimensional setters. It makes element i of the outer array writable,
// finds the inner array there and stores the value at j. Pre then returns the new value, Post
// returns the element read before the store, and Plain leaves result alone.
void Set2D(Set2DForm form, RValue* result, CInstance* self, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  static const char* const kCount[] = {"array_set_2d :: takes 4 arguments", "array_set_2d_pre :: takes 4 arguments",
                                       "array_set_2d_post :: takes 4 arguments"};
  static const char* const kKind[] = {"array_set_2d :: argument 0 is not an array",
                                      "array_set_2d_pre :: argument 0 is not an array",
                                      "array_set_2d_post :: argument 0 is not an array"};
  static const char* const kEntry[] = {"array_set_2D :: first referenced entry is not an array",
                                       "array_set_2D_pre :: first referenced entry is not an array",
                                       "array_set_2D_post :: first referenced entry is not an array"};
  static const char* const kIndex[] = {"array_set_2d", "array_set_2d_pre", "array_set_2d_post"};
  const int f = static_cast<int>(form);
  if (form == Set2DForm::Post) {
    // The post form takes no pointer: argument 0 itself must hold the array.
    if (argc != 4 || !HasRecord(&args[0])) {
      // Reached for a wrong count or a missing record: an array in argument 0 gets the count
      // message, anything else the kind message.
      Error_RaiseText(IsArray(&args[0]) ? kCount[f] : kKind[f]);
      return;
    }
  } else if (argc != 4) {
    Error_RaiseText(kCount[f]);
    return;
  }
  RValue* v = form == Set2DForm::Post ? &args[0] : Followed(&args[0]);
  if (!IsArray(v)) {
    Error_RaiseText(kKind[f]);
    return;
  }
  if (v->arr == nullptr) return;
  CGetterWatch watch;
  const int32_t i = ZqrGI32(args, 1);
  const int32_t j = ZqrGI32(args, 2);
  if (watch.Failed()) return;
  const RValue* value = &args[3];

  ClearIndexError();
  RValue* element = OuterElementForWrite(v, i, self);
  // Saved now because the flag is cleared again before each inner access, and a failure of the
  // outer one must still be reported.
  bool indexError = IndexErrorSet();
  RValue* inner = element != nullptr ? InnerArray(element) : nullptr;
  // A missing inner array is a type error only when the outer index was good; a bad index falls
  // through to the range message.
  if (inner == nullptr && !indexError) {
    Error_RaiseText(kEntry[f]);
    return;
  }
  if (inner != nullptr) {
    if (form == Set2DForm::Post) {
      RValue_Free(result);
      InitValue(result);
      ClearIndexError();
      // The old element is read before the store replaces it. A failure here is added to
      // indexError, since the flag is cleared again for the store.
      RValue_ArrayGet(result, inner, self, j, false, false);
      indexError = indexError || IndexErrorSet();
    }
    ClearIndexError();
    RValue_ArraySetElement(inner, value, self, j);
    indexError = indexError || IndexErrorSet();
  }
  if (indexError) {
    Error_Raise("%s :: variable Index [%d] out of range [%d]", kIndex[f], ArrayIndexError.index,
                ArrayIndexError.length);
    return;
  }
  if (form == Set2DForm::Pre) SetCopy(result, value);
}

}  // namespace

// ---- length and element access ---------------------------------------------------

void F_ArrayLength(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const bool has = argc > 0 && HasRecord(&args[0]);
  RValue_SetReal(result, has ? static_cast<double>(args[0].arr->length) : 0.0);
}

void F_ArrayLength2D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set first so that a missing argument, a non-array and an index without an inner array all end
  // as 0.
  RValue_SetReal(result, 0.0);
  if (argc < 2 || !HasRecord(&args[0])) return;
  const int32_t n = ZqrGI32(args, 1);
  const RValue* element = ElementAt(args[0].arr, n);
  if (element != nullptr && HasRecord(element)) RValue_SetReal(result, static_cast<double>(element->arr->length));
}

void F_ArrayHeight2D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const bool has = argc == 1 && HasRecord(&args[0]);
  RValue_SetReal(result, has ? static_cast<double>(args[0].arr->length) : 0.0);
}

RValue* array_get_direct_general(RValue* result, RValue* array, int32_t index, bool write) {
  RValue* v = Followed(array);
  RValue_Free(result);
  InitValue(result);
  // A non-array is not an error in the direct form: result stays as InitValue left it, whereas
  // F_ArrayGet raises.
  if (!HasRecord(v)) return result;
  ClearIndexError();
  if (!RValue_ArrayGet(result, v, nullptr, index, write, false)) {
    Error_Raise("array_get :: Index [%d] out of range [%d]", ArrayIndexError.index, ArrayIndexError.length);
  }
  return result;
}

void F_ArrayGet(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  RValue* v = Followed(&args[0]);
  if (!IsArray(v)) {
    Error_Raise("array_get :: argument 0 is not an array %d(%08x)", static_cast<int>(v->kind), v->kind);
    return;
  }
  if (v->arr == nullptr) {
    Error_RaiseText("array_get :: takes 2 arguments");
    return;
  }
  CGetterWatch watch;
  const bool write = argc > 2 ? ZqrGB(args, 2) : false;
  const int32_t index = ZqrGI32(args, 1);
  if (watch.Failed()) return;
  // The result is released only after the arguments have been read, so a failed conversion leaves
  // it as it was.
  RValue_Free(result);
  InitValue(result);
  ClearIndexError();
  if (!RValue_ArrayGet(result, v, self, index, write, false)) {
    Error_Raise("array_get :: Index [%d] out of range [%d]", ArrayIndexError.index, ArrayIndexError.length);
  }
}

void array_set_direct_general(RValue* array, int32_t index, const RValue* value) {
  RValue* v = Followed(array);
  // A pointer to the variable arrives here: the in-line store once followed.
  if (RValue_Kind(v) == VALUE_ARRAY && v->arr != nullptr) {
    ClearIndexError();
    if (Array_TryStorePlain(v->arr, index, value)) return;
  }
  if (!IsArray(v)) {
    Error_RaiseText("array_set :: argument 0 is not an array");
    return;
  }
  if (v->arr == nullptr) {
    Error_RaiseText("array_set :: takes 3 arguments");
    return;
  }
  SetChecked("array_set", v, index, value, nullptr);
}

void F_ArraySet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  RValue* v = Followed(&args[0]);
  if (argc != 3 || !HasRecord(v)) {
    Error_RaiseText(IsArray(&args[0]) ? "array_set :: takes 3 arguments" : "array_set :: argument 0 is not an array");
    return;
  }
  CGetterWatch watch;
  const int32_t index = ZqrGI32(args, 1);
  if (watch.Failed()) return;
  SetChecked("array_set", v, index, &args[2], self);
}

// Stores like array_set and returns the stored value; after an index error it leaves before
// SetCopy, so result is untouched.
void F_ArraySetPre(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  RValue* v = Followed(&args[0]);
  if (!IsArray(v)) {
    Error_RaiseText("array_set_pre :: argument 0 is not an array");
    return;
  }
  if (argc != 3 || v->arr == nullptr) {
    Error_RaiseText("array_set_pre :: takes 3 arguments");
    return;
  }
  CGetterWatch watch;
  const int32_t index = ZqrGI32(args, 1);
  if (watch.Failed()) return;
  ClearIndexError();
  RValue_ArraySetElement(v, &args[2], self, index);
  if (IndexErrorSet()) {
    Error_Raise("array_set_pre :: variable Index [%d] out of range [%d]", ArrayIndexError.index,
                ArrayIndexError.length);
    return;
  }
  SetCopy(result, &args[2]);
}

// Returns the element held before the store. The read and the length test below decide whether the
// index is valid, so this form never appends: with length 3, index 3 raises and nothing is
// written.
void F_ArraySetPost(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 3);
  args = padded.Values();
  RValue* v = Followed(&args[0]);
  CGetterWatch watch;
  const int32_t index = ZqrGI32(args, 1);
  if (watch.Failed()) return;
  RValue_Free(result);
  InitValue(result);
  ClearIndexError();
  const bool inside = RValue_ArrayGet(result, v, self, index, false, false);
  // Reading a non-array has raised already; with errors suppressed nothing
  // is written.
  if (!HasRecord(v)) return;
  if (!inside || index >= v->arr->length) {
    Error_Raise("array_set_post :: variable Index [%d] out of range [%d]", index, v->arr->length);
    return;
  }
  RValue_ArraySetElement(v, &args[2], self, index);
}

void F_ArrayGet2D(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  RValue* v = Followed(&args[0]);
  if (argc != 3) {
    Error_RaiseText(IsArray(v) ? "array_get_2D :: takes 3 arguments" : "array_get_2D :: argument 0 is not an array");
    return;
  }
  if (!IsArray(v)) {
    Error_RaiseText("array_get_2D :: argument 0 is not an array");
    return;
  }
  CGetterWatch watch;
  const int32_t i = ZqrGI32(args, 1);
  const int32_t j = ZqrGI32(args, 2);
  if (watch.Failed()) return;
  // Holds the outer element across both reads: inner may point at this very value, so it must not
  // go out of scope with the owner swap.
  CTempValue element;
  ClearIndexError();
  {
    // The swap is limited to the outer read. Without a record there is no owner to take, so the
    // current one is kept.
    COwnerSwap owner(v->arr != nullptr ? v->arr->owner : ArrayOwnerContext);
    RValue_ArrayGet(&element.v, v, self, i, false, false);
  }
  bool indexError = IndexErrorSet();
  RValue* inner = InnerArray(&element.v);
  if (inner == nullptr) {
    Error_RaiseText("array_get_2D :: first referenced entry is not an array");
  } else {
    RValue_Free(result);
    InitValue(result);
    ClearIndexError();
    RValue_ArrayGet(result, inner, self, j, false, false);
    indexError = indexError || IndexErrorSet();
  }
  if (indexError) {
    Error_Raise("array_get_2d :: variable Index [%d] out of range [%d]", ArrayIndexError.index, ArrayIndexError.length);
  }
}

void F_ArraySet2D(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Set2D(Set2DForm::Plain, result, self, argc, args);
}
void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Set2D(Set2DForm::Pre, result, self, argc, args);
}
void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Set2D(Set2DForm::Post, result, self, argc, args);
}

void F_ArrayFirst(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, false, &ok);
  const RValue* element = ElementAt(array, 0);
  if (element != nullptr) SetCopy(result, element);
}

void F_ArrayLast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, false, &ok);
  // An empty or null array gives index -1, for which ElementAt has no element, so result is left
  // alone.
  const RValue* element = ElementAt(array, LengthOf(array) - 1);
  if (element != nullptr) SetCopy(result, element);
}

void F_ArraySetOwner(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  CGetterWatch watch;
  const int64_t id = ZqrGI64(padded.Values(), 0);
  if (watch.Failed()) return;
  // Owners are only compared, so any integer token will do.
  ArrayOwnerContext = reinterpret_cast<const void*>(static_cast<intptr_t>(id));
}

// ---- creation, copying and size -------------------------------------------------------

void F_ArrayCreate(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* array = NewResultArray(result);
  if (array == nullptr || argc < 1) return;
  CGetterWatch watch;
  const int32_t size = ZqrGI32(args, 0);
  if (watch.Failed() || size <= 0) return;
  if (argc < 2) {
    Array_Resize(array, size);
    return;
  }
  // The last element first: one growth to the final length.
  for (int32_t k = size - 1; k >= 0; --k) {
    // With size 3 the order is 2, 1, 0, and the two later writes replace elements that exist by
    // then.
    WriteElement(array, k, &args[1], self);
    if (array->length <= k) return;  // the growth failed with errors suppressed
  }
}

// Like array_create, but each element is what the function returns for its index, called in
// ascending order.
void F_ArrayCreateExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CountedArray* array = NewResultArray(result);
  if (array == nullptr) return;
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CGetterWatch watch;
  const int32_t size = ZqrGI32(args, 0);
  RValue* function = ZqrGMethod(args, 1, self, other);
  if (watch.Failed() || function == nullptr || size <= 0) return;
  Array_Resize(array, size);
  // The function is not called at all when the resize did not reach size.
  if (array->length != size) return;
  CElementCaller caller(function, self, other, array);
  if (!caller.Ready()) return;
  // The length is tested again on each turn because the called function may have shortened the
  // array; writing past the new end would grow it back.
  for (int32_t k = 0; k < size && k < array->length; ++k) {
    CTempValue out;
    caller.CallIndex(&out.v, k);
    WriteElement(array, k, &out.v, self);
  }
}

void F_ArrayCopy(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (argc != 5) {
    Error_RaiseText("array_copy :: takes 5 arguments");
    return;
  }
  CGetterWatch watch;
  bool destOk = false;
  bool srcOk = false;
  CountedArray* dest = ReadArray(args, 0, true, &destOk);
  double destIndex = ZqrGR(args, 1);
  CountedArray* src = ReadArray(args, 2, false, &srcOk);
  const double srcIndex = ZqrGR(args, 3);
  const double length = ZqrGR(args, 4);
  if (watch.Failed() || dest == nullptr || src == nullptr) return;
  const ArrayRange range = ArrayRange_Compute(src->length, true, srcIndex, true, length);
  if (range.count <= 0) return;
  // A negative index counts from the end of dest: with length 5, -2 becomes 3, while -9 becomes -4
  // and is then set to 0. The tests are written with ! so that NaN also ends at 0.
  if (!(destIndex >= 0.0)) {
    destIndex += static_cast<double>(dest->length);
    if (!(destIndex >= 0.0)) destIndex = 0.0;
  }
  // From the last element back to the first, reading the source afresh each
  // time: copying up inside one array keeps every source element intact.
  for (int32_t k = range.count - 1; k >= 0; --k) {
    const int32_t from = range.start + k * range.step;
    const RValue* element = ElementAt(src, from);
    if (element == nullptr) continue;
    // The destination index stays a double until here: 1.5 with k = 2 gives 3.5, which is stored
    // at 3.
    const int32_t to = Script_TruncateToInt32(destIndex + static_cast<double>(k));
    WriteElement(dest, to, element, self);
  }
}

// Works in two passes. The first reads the sources and adds up their lengths, so a bad argument
// ends the call before any element is copied; the second fills the result backwards. Lengths 2 and
// 3 give a total of 5: the second source goes to 4, 3, 2 and the first to 1, 0.
void F_ArrayConcat(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* array = NewResultArray(result);
  if (array == nullptr) return;
  if (argc < 2) {
    Error_RaiseText("array_concat :: needs at least 2 arguments to operate on");
    return;
  }
  std::vector<CountedArray*> sources;
  sources.reserve(static_cast<size_t>(argc));
  // Kept in 64 bits because a sum of int32_t lengths can pass INT32_MAX; the range test below must
  // come before the narrowing to at.
  int64_t total = 0;
  for (int32_t i = 0; i < argc; ++i) {
    bool ok = false;
    CountedArray* source = ReadArray(args, i, false, &ok);
    if (!ok) return;
    sources.push_back(source);
    total += LengthOf(source);
  }
  if (total <= 0) return;
  if (total > INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(total) * sizeof(RValue));
    return;
  }
  // From the last element to the first: the first write sizes the array.
  int32_t at = static_cast<int32_t>(total);
  for (int32_t i = argc - 1; i >= 0; --i) {
    CountedArray* source = sources[static_cast<size_t>(i)];
    for (int32_t k = LengthOf(source) - 1; k >= 0; --k) {
      --at;
      WriteElement(array, at, &source->items[k], self);
    }
  }
}

void F_ArrayResize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CGetterWatch watch;
  bool ok = false;
  CountedArray* array = ReadArray(args, 0, true, &ok);
  const int32_t size = ZqrGI32(args, 1);
  if (watch.Failed() || array == nullptr) return;
  Array_Resize(array, size);
}

// ---- stack and insertion -------------------------------------------------------------

namespace {

// Every append but one number into spare room; kept out of line so that the
// common case needs no stack frame.
[[gnu::noinline]] void PushValues(CInstance* self, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, true, &ok);
  if (array == nullptr || argc < 2) return;
  // Index of the last value to write, in 64 bits: length 3 with three values gives 3 + 3 - 1 = 5.
  // It must stay below INT32_MAX because the length is one more.
  const int64_t last = static_cast<int64_t>(array->length) + (argc - 1) - 1;
  if (last >= INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(last + 1) * sizeof(RValue));
    return;
  }
  // With the array's own owner current, the writes change this record and do not make a copy of
  // it.
  COwnerSwap owner(array->owner);
  const int32_t base = array->length;
  // The last value first: the first write grows the array to its final length.
  for (int32_t i = argc - 1; i >= 1; --i) WriteElement(array, base + i - 1, &args[i], self);
}

}  // namespace

namespace {

// The common push, one plain value into room the array has, done; false
// with nothing done otherwise.
bool PushPlain(const RValue* array, const RValue* value) {
  // An append is a store at index length. A pointer to an array is not followed here and is left
  // to PushValues.
  return RValue_Kind(array) == VALUE_ARRAY && array->arr != nullptr &&
         Array_TryStorePlain(array->arr, array->arr->length, value);
}

}  // namespace

void F_ArrayPush(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (argc == 2 && PushPlain(&args[0], &args[1])) return;
  PushValues(self, argc, args);
}

// Null tells the caller that nothing was done and the body must run. The result is therefore
// tested before PushPlain: a null returned after a completed push would append the value twice.
RValue* ArrayBuiltins_PushCase(RValue* result, const RValue* array, const RValue* value) {
  // A result holding something counted is left to the body, which releases it.
  if (RValue_IsReferenceKind(result->kind) || !PushPlain(array, value)) return nullptr;
  RValue_InitUndefined(result);
  return result;
}

void F_ArrayPop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, true, &ok);
  if (array == nullptr || array->length == 0) return;
  MoveOut(result, &array->items[array->length - 1]);
  Array_Resize(array, array->length - 1);
}

void F_ArrayShift(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, true, &ok);
  if (array == nullptr || array->length == 0) return;
  const int32_t n = array->length;
  MoveOut(result, &array->items[0]);
  std::memmove(static_cast<void*>(array->items), array->items + 1, static_cast<size_t>(n - 1) * sizeof(RValue));
  // After the move the last element's bits stand in two slots. Clearing the old one keeps
  // Array_Resize from releasing a value that slot n - 2 still holds. With n = 1 nothing moves and
  // the slot is already zero.
  std::memset(static_cast<void*>(&array->items[n - 1]), 0, sizeof(RValue));
  Array_Resize(array, n - 1);
}

void F_ArrayInsert(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, true, &ok);
  if (!ok) return;
  if (argc < 3) {
    Error_RaiseText("array_insert :: takes at least 3 arguments.");
    return;
  }
  CGetterWatch watch;
  int32_t index = ZqrGI32(args, 1);
  if (watch.Failed() || array == nullptr) return;
  const int32_t length = array->length;
  // Clamped before the length is added: with length 4, -1 becomes 3, while -9 becomes -4 and then
  // 0. An index past the end is kept.
  if (index < -length) index = -length;
  if (index < 0) index += length;
  const int32_t k = argc - 2;
  // The final length, counted from the larger of index and length because an index past the end
  // leaves a hole.
  const int64_t end = static_cast<int64_t>(index > length ? index : length) + k;
  if (end > INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(end) * sizeof(RValue));
    return;
  }
  // Grow once by the number of values, then open the gap.
  Array_Resize(array, length + k);
  // The elements may move only once the room exists; after a failed growth memmove would write
  // past the items.
  if (array->length != length + k) return;
  if (index < length) {
    // With length 4, index 1 and two values, elements 1 to 3 move to 3 to 5. The regions can
    // overlap, hence memmove.
    std::memmove(static_cast<void*>(array->items + index + k), array->items + index,
                 static_cast<size_t>(length - index) * sizeof(RValue));
    // The gap can still hold the bits of elements that moved. Cleared to the real 0, it has
    // nothing for WriteElement to release, so the moved values keep their references.
    std::memset(static_cast<void*>(array->items + index), 0, static_cast<size_t>(k) * sizeof(RValue));
  }
  COwnerSwap owner(array->owner);
  // Past the old end the first write grows the array once more: length 3, index 5 and two values
  // were resized to 5, the write at 6 makes it 7, and elements 3 and 4 stay 0.
  for (int32_t i = k - 1; i >= 0; --i) WriteElement(array, index + i, &args[2 + i], self);
}

// Saves the selected values, closes the gap with the tail and shortens the array; only then are
// the saved values released.
void F_ArrayDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  bool ok = false;
  CountedArray* array = ReadArray(padded.Values(), 0, true, &ok);
  if (!ok) return;
  if (argc < 3) {
    Error_RaiseText("array_delete :: takes 3 arguments.");
    return;
  }
  CGetterWatch watch;
  const double index = ZqrGR(args, 1);
  const double count = ZqrGR(args, 2);
  if (watch.Failed() || array == nullptr) return;
  const ArrayRange range = ArrayRange_Compute(array->length, true, index, true, count);
  if (range.count <= 0) return;
  // A backward range covers the same elements as a forward one from its lowest index: start 4,
  // step -1 and count 3 name 4, 3, 2, so first is 2.
  const int32_t first = range.step > 0 ? range.start : range.start - range.count + 1;
  const int32_t n = range.count;
  const int32_t length = array->length;
  // The deleted values leave the array before they are released.
  std::vector<RValue> doomed(array->items + first, array->items + first + n);
  std::memmove(static_cast<void*>(array->items + first), array->items + first + n,
               static_cast<size_t>(length - first - n) * sizeof(RValue));
  // With length 6, first 2 and n = 3, one element moves to slot 2, and slots 3 to 5 keep bits that
  // now belong to doomed or to slot 2. Zeroing them leaves the resize nothing to release.
  std::memset(static_cast<void*>(array->items + length - n), 0, static_cast<size_t>(n) * sizeof(RValue));
  Array_Resize(array, length - n);
  // The vector holds plain copies of the values, so their references are given up here, once each.
  for (RValue& v : doomed) RValue_Free(&v);
}
