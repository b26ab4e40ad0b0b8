// Array built-ins that search an array and that call a function for each
// element of a range.
// Invariants: the number of calls is fixed by the range before the first
// call; each element is read when its turn comes and only while its index
// is inside the array as it is then (an element the functions have cut away
// is skipped); the array walked, the function and the array being built stay
// reachable for the collector during every call.
#include <cstdint>

#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/ArrayBuiltinsInternal.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ValueOps.h"

using namespace arraybuiltins;

namespace {

bool Equal(const RValue* element, const RValue* value) {
  return RValue_Compare(element, value, ComparisonEpsilon, false) == 0;
}

// The array (argument 0), the function (argument 1) and the range (the
// arguments from offsetArg) of a built-in that calls a function per element.
struct PerElement {
  CountedArray* array = nullptr;
  RValue* function = nullptr;
  ArrayRange range{0, 1, 0};
  bool ok = false;  // false: nothing is called
};

PerElement ReadPerElement(int32_t argc, RValue* args, CInstance* self, CInstance* other, bool mutableArray,
                          int32_t offsetArg) {
  PerElement p;
  CGetterWatch watch;
  bool arrayOk = false;
  p.array = ReadArray(args, 0, mutableArray, &arrayOk);
  if (!arrayOk) return p;
  p.function = ZqrGMethod(args, 1, self, other);
  if (p.function == nullptr || watch.Failed()) return p;
  p.range = ArrayRange_FromArgs(p.array != nullptr ? p.array->length : 0, argc, args, offsetArg);
  p.ok = !watch.Failed();
  return p;
}

// The array (argument 0) and the range of a search without a function.
bool ReadSearch(int32_t argc, RValue* args, int32_t offsetArg, CountedArray** array, ArrayRange* range) {
  CGetterWatch watch;
  bool ok = false;
  *array = ReadArray(args, 0, false, &ok);
  if (!ok) return false;
  *range = ArrayRange_FromArgs(*array != nullptr ? (*array)->length : 0, argc, args, offsetArg);
  return !watch.Failed();
}

// The index of the first element of the range (still present) equal to
// `value`, or -1.
int32_t FirstEqualIndex(CountedArray* array, const ArrayRange& range, const RValue* value) {
  for (int32_t k = 0; k < range.count; ++k) {
    const int32_t i = ArrayRange_At(range, k);
    const RValue* element = ElementAt(array, i);
    if (element != nullptr && Equal(element, value)) return i;
  }
  return -1;
}

}  // namespace

// ---- searches ------------------------------------------------------------------------

void F_ArrayContains(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadSearch(argc, args, 2, &array, &range)) return;
  RValue_SetBool(result, FirstEqualIndex(array, range, &args[1]) >= 0 ? 1 : 0);
}

void F_ArrayContainsExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CGetterWatch watch;
  bool ok = false;
  CountedArray* array = ReadArray(args, 0, false, &ok);
  if (!ok) return;
  bool valuesOk = false;
  CountedArray* values = ReadArray(args, 1, false, &valuesOk);
  if (!valuesOk) return;
  const bool all = argc > 2 ? ZqrGB(args, 2) : false;
  const ArrayRange range = ArrayRange_FromArgs(array != nullptr ? array->length : 0, argc, args, 3);
  if (watch.Failed()) return;
  const int32_t valueCount = values != nullptr ? values->length : 0;
  if (valueCount == 0) {
    RValue_SetBool(result, 1);
    return;
  }
  int32_t matched = 0;
  bool any = false;
  for (int32_t k = 0; k < range.count && !any; ++k) {
    const RValue* element = ElementAt(array, ArrayRange_At(range, k));
    if (element == nullptr) continue;
    for (int32_t v = 0; v < valueCount; ++v) {
      if (!Equal(element, &values->items[v])) continue;
      ++matched;
      any = !all;
      break;
    }
  }
  RValue_SetBool(result, (all ? matched == valueCount : any) ? 1 : 0);
}

void F_ArrayGetIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadSearch(argc, args, 2, &array, &range)) return;
  RValue_SetReal(result, static_cast<double>(FirstEqualIndex(array, range, &args[1])));
}

// ---- functions called per element ------------------------------------------------------

namespace {

// array_find_index, array_any and array_all: the index of the first element
// (still present) whose answer is `wanted`, or -1. `begin` gives the result
// its value for "none found" once the arguments are read, before any call,
// so a raising function leaves that value. Returns false on bad arguments.
bool FirstAnswering(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args, bool wanted,
                    void (*begin)(RValue*), int32_t* found) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, false, 2);
  if (!p.ok) return false;
  begin(result);
  *found = -1;
  CElementCaller caller(p.function, self, other, p.array);
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element != nullptr && caller.Test(element, i) == wanted) {
      *found = i;
      break;
    }
  }
  return true;
}

}  // namespace

void F_ArrayFindIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  int32_t found;
  if (FirstAnswering(
          result, self, other, argc, args, true, [](RValue* r) { RValue_SetReal(r, -1.0); }, &found)) {
    RValue_SetReal(result, static_cast<double>(found));
  }
}

void F_ArrayAny(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  int32_t found;
  if (FirstAnswering(
          result, self, other, argc, args, true, [](RValue* r) { RValue_SetBool(r, 0); }, &found)) {
    RValue_SetBool(result, found >= 0 ? 1 : 0);
  }
}

void F_ArrayAll(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  int32_t found;
  if (FirstAnswering(
          result, self, other, argc, args, false, [](RValue* r) { RValue_SetBool(r, 1); }, &found)) {
    RValue_SetBool(result, found < 0 ? 1 : 0);
  }
}

void F_ArrayForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, false, 2);
  if (!p.ok) return;
  CElementCaller caller(p.function, self, other, p.array);
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element == nullptr) continue;
    CTempValue dropped;
    caller.Call(&dropped.v, element, i);
  }
}

void F_ArrayMap(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CountedArray* mapped = NewResultArray(result);
  if (mapped == nullptr) return;
  if (argc < 2) {
    Error_RaiseText("array_map : requires at least 2 arguments");
    return;
  }
  const PerElement p = ReadPerElement(argc, args, self, other, false, 2);
  if (!p.ok) return;
  // Sized once before the first call; each result lands in its own element.
  Array_Resize(mapped, p.range.count);
  if (mapped->length != p.range.count) return;
  CElementCaller caller(p.function, self, other, p.array);
  caller.Keep(mapped);
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element == nullptr) continue;
    CTempValue out;
    caller.Call(&out.v, element, i);
    WriteElement(mapped, k, &out.v, self);
  }
}

void F_ArrayMapExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, true, 2);
  if (!p.ok) return;
  RValue_SetReal(result, static_cast<double>(p.range.count));
  CElementCaller caller(p.function, self, other, p.array);
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element == nullptr) continue;
    CTempValue out;
    caller.Call(&out.v, element, i);
    // The function may have cut the array: only an element still there is
    // replaced.
    if (ElementAt(p.array, i) != nullptr) WriteElement(p.array, i, &out.v, self);
  }
}

namespace {

// array_filter and array_copy_while: a new array of the elements (as they
// were handed to the function) that pass; copy_while stops at the first miss.
void CollectPassing(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                    bool stopAtFirstMiss) {
  CountedArray* kept = NewResultArray(result);
  if (kept == nullptr) return;
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, false, 2);
  if (!p.ok) return;
  Array_Resize(kept, p.range.count);
  if (kept->length != p.range.count) return;
  CElementCaller caller(p.function, self, other, p.array);
  caller.Keep(kept);
  int32_t n = 0;
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element == nullptr) continue;
    CTempValue copy;
    RValue_CopyConstruct(&copy.v, element);
    if (caller.Test(&copy.v, i)) {
      WriteElement(kept, n++, &copy.v, self);
    } else if (stopAtFirstMiss) {
      break;
    }
  }
  Array_Resize(kept, n);
}

}  // namespace

void F_ArrayFilter(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CollectPassing(result, self, other, argc, args, false);
}

void F_ArrayFilterExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, true, 2);
  if (!p.ok) return;
  RValue_SetReal(result, 0.0);
  CElementCaller caller(p.function, self, other, p.array);
  int32_t written = 0;
  int32_t at = p.range.start;
  for (int32_t k = 0; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element == nullptr) continue;
    CTempValue copy;
    RValue_CopyConstruct(&copy.v, element);
    if (!caller.Test(&copy.v, i)) continue;
    WriteElement(p.array, at, &copy.v, self);
    at += p.range.step;
    ++written;
  }
  RValue_SetReal(result, static_cast<double>(written));
}

void F_ArrayCopyWhile(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CollectPassing(result, self, other, argc, args, true);
}

void F_ArrayReduce(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  const PerElement p = ReadPerElement(argc, args, self, other, false, 3);
  if (!p.ok) return;
  CElementCaller caller(p.function, self, other, p.array);
  if (!caller.Ready()) return;
  int32_t k = 0;
  if (argc >= 3) {
    caller.SetAccumulator(&args[2]);
  } else {
    // The first visited element still in the array starts the reduction.
    const RValue* first = nullptr;
    for (; k < p.range.count && first == nullptr; ++k) first = ElementAt(p.array, ArrayRange_At(p.range, k));
    if (first == nullptr) {
      Error_RaiseText("array_reduce :: called with both empty array and no initial value");
      return;
    }
    caller.SetAccumulator(first);
  }
  for (; k < p.range.count; ++k) {
    const int32_t i = ArrayRange_At(p.range, k);
    const RValue* element = ElementAt(p.array, i);
    if (element != nullptr) caller.Reduce(element, i);
  }
  RValue_Free(result);
  RValue_CopyConstruct(result, caller.Accumulator());
}
