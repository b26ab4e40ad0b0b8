// Array built-ins that reorder (reverse, shuffle, sort), the distinct-value
// operations (unique, union, intersection) and equality.
// Invariants: a reordering leaves the array holding exactly the values it
// held, each once, whatever a comparison function answers or throws: the
// sort works on a scratch copy with a merge sort (defined for any answers)
// and the array is written only once the sort has finished; moves inside
// an array change no counts.
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/ArrayBuiltinsInternal.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"

using namespace arraybuiltins;

namespace {

// ---- sorting -----------------------------------------------------------------------

using SortOrder = int32_t (*)(const RValue* a, const RValue* b);

// One record per running sort with a comparison function; the innermost is
// last. A comparison function that sorts pushes its own above it.
struct ArraySortContext {
  RValue method;
  CInstance* self;
  CInstance* other;
};
std::vector<ArraySortContext> g_sortContexts;

struct CSortContextScope {
  CSortContextScope(const RValue* method, CInstance* self, CInstance* other) {
    g_sortContexts.push_back(ArraySortContext{*method, self, other});
  }
  ~CSortContextScope() { g_sortContexts.pop_back(); }
  CSortContextScope(const CSortContextScope&) = delete;
  CSortContextScope& operator=(const CSortContextScope&) = delete;
};

constexpr int32_t kInsertionRun = 12;

// Both sorts only ever move values between places they own, so the result
// is a permutation of the input whatever the order answers; for a
// consistent order it is sorted (and stable).
void InsertionSort(RValue* v, int32_t n, SortOrder order) {
  for (int32_t i = 1; i < n; ++i) {
    const RValue x = v[i];
    int32_t j = i;
    while (j > 0 && order(&v[j - 1], &x) > 0) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = x;
  }
}

void MergeSort(RValue* v, RValue* scratch, int32_t n, SortOrder order) {
  if (n <= kInsertionRun) {
    InsertionSort(v, n, order);
    return;
  }
  const int32_t half = n / 2;
  MergeSort(v, scratch, half, order);
  MergeSort(v + half, scratch, n - half, order);
  if (order(&v[half - 1], &v[half]) <= 0) return;
  std::memcpy(static_cast<void*>(scratch), v, static_cast<size_t>(half) * sizeof(RValue));
  int32_t i = 0;
  int32_t j = half;
  int32_t k = 0;
  // k never passes j, so the right run is read before it is overwritten.
  while (i < half && j < n) v[k++] = order(&scratch[i], &v[j]) > 0 ? v[j++] : scratch[i++];
  while (i < half) v[k++] = scratch[i++];
}

// Sorts a byte copy of the values; the caller decides what to write back.
std::vector<RValue> SortedCopy(const RValue* items, int32_t n, SortOrder order) {
  std::vector<RValue> values(items, items + n);
  std::vector<RValue> scratch(static_cast<size_t>(n / 2 + 1));
  MergeSort(values.data(), scratch.data(), n, order);
  return values;
}

// A new array holding copies (references taken) of count values, kept
// reachable by the caller's root scope.
CountedArray* Snapshot(const RValue* items, int32_t count) {
  CountedArray* copy = NewScratchArray();
  if (copy == nullptr) return nullptr;
  Array_Resize(copy, count);
  if (copy->length != count) return copy;
  GCOwnerStack_Push(copy->holder);
  for (int32_t k = 0; k < count; ++k) RValue_CopyConstruct(&copy->items[k], &items[k]);
  GCOwnerStack_Pop(1);
  return copy;
}

struct CReleaseArray {
  CountedArray* array;
  ~CReleaseArray() { Array_Resize(array, 0); }
};

void SortWithFunction(CountedArray* array, RValue* method, CInstance* self, CInstance* other) {
  const int32_t n = array->length;
  if (n < 2) return;
  // The function may change the array while the sort runs: the sort works on
  // its own counted copy, which the collector sees.
  CRootScope roots;
  roots.AddArray(array);
  roots.AddValue(method);
  CountedArray* snapshot = Snapshot(array->items, n);
  if (snapshot == nullptr || snapshot->length != n) return;
  roots.AddArray(snapshot);
  CReleaseArray release{snapshot};
  std::vector<RValue> sorted;
  {
    CSortContextScope context(method, self, other);
    sorted = SortedCopy(snapshot->items, n, &ArraySort_Custom);
  }
  // Written back over what the array holds now, never past its end.
  const int32_t count = n < array->length ? n : array->length;
  GCOwnerStack_Push(array->holder);
  for (int32_t k = 0; k < count; ++k) RValue_Assign(&array->items[k], &sorted[static_cast<size_t>(k)]);
  GCOwnerStack_Pop(1);
}

// ---- ranges as blocks ------------------------------------------------------------------

// The lowest index of the range's elements taken as one block.
int32_t BlockFirst(const ArrayRange& range) { return range.step > 0 ? range.start : range.start - range.count + 1; }

void Shuffle(RValue* block, int32_t n) {
  if (n <= 0) return;
  const int64_t swaps = static_cast<int64_t>(n) * 8;
  for (int64_t s = 0; s < swaps; ++s) {
    const uint32_t i = Random_Int(n);
    const uint32_t j = Random_Int(n);
    std::swap(block[i], block[j]);
  }
}

// The array (argument 0, mutable or not) and the range of arguments 1 and 2.
bool ReadArrayAndRange(int32_t argc, RValue* args, bool mutableArray, CountedArray** array, ArrayRange* range) {
  CGetterWatch watch;
  bool ok = false;
  *array = ReadArray(args, 0, mutableArray, &ok);
  if (!ok) return false;
  *range = ArrayRange_FromArgs(*array != nullptr ? (*array)->length : 0, argc, args, 1);
  return !watch.Failed();
}

// ---- distinct values -------------------------------------------------------------------------

using HashSet = std::unordered_set<int64_t>;

}  // namespace

// ---- sort orders ---------------------------------------------------------------------------

int32_t ArraySort_Ascending(const RValue* a, const RValue* b) { return RValue_Compare(a, b, ComparisonEpsilon, false); }

int32_t ArraySort_Descending(const RValue* a, const RValue* b) {
  return -RValue_Compare(a, b, ComparisonEpsilon, false);
}

int32_t ArraySort_Custom(const RValue* a, const RValue* b) {
  if (g_sortContexts.empty()) return 0;
  // A copy: a nested sort may move the stack's storage.
  ArraySortContext context = g_sortContexts.back();
  CTempValue first;
  CTempValue second;
  CTempValue answer;
  RValue_CopyConstruct(&first.v, a);
  RValue_CopyConstruct(&second.v, b);
  RValue* argv[2] = {&first.v, &second.v};
  Method_Call(context.self, context.other, &answer.v, 2, &context.method, argv);
  return RValue_GetInt32(&answer.v);
}

int32_t ArraySort_ContextDepth() { return static_cast<int32_t>(g_sortContexts.size()); }

// ---- reordering ------------------------------------------------------------------------------

void F_ArrayReverse(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* reversed = NewResultArray(result);
  if (reversed == nullptr) return;
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, false, &array, &range) || range.count <= 0) return;
  Array_Resize(reversed, range.count);
  if (reversed->length != range.count) return;
  for (int32_t k = 0; k < range.count; ++k) {
    WriteElement(reversed, range.count - 1 - k, &array->items[ArrayRange_At(range, k)], self);
  }
}

void F_ArrayReverseExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, true, &array, &range)) return;
  for (int32_t k = 0; k < range.count / 2; ++k) {
    std::swap(array->items[ArrayRange_At(range, k)], array->items[ArrayRange_At(range, range.count - 1 - k)]);
  }
  RValue_SetReal(result, static_cast<double>(range.count));
}

void F_ArrayShuffle(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, false, &array, &range)) return;
  // The copy is made only now that the arguments are read. The source keeps
  // its count: it is copied from, not replaced.
  CountedArray* shuffled = NewResultArray(result);
  if (shuffled == nullptr || range.count <= 0) return;
  Array_Resize(shuffled, range.count);
  if (shuffled->length != range.count) return;
  const int32_t first = BlockFirst(range);
  for (int32_t k = 0; k < range.count; ++k) WriteElement(shuffled, k, &array->items[first + k], self);
  Shuffle(shuffled->items, shuffled->length);
}

void F_ArrayShuffleExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, true, &array, &range) || range.count <= 0) return;
  Shuffle(array->items + BlockFirst(range), range.count);
}

void F_ArraySort(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 2);
  args = padded.Values();
  CGetterWatch watch;
  bool ok = false;
  CountedArray* array = ReadArray(args, 0, true, &ok);
  if (!ok) return;
  if (RValue_Kind(&args[1]) == VALUE_BOOL) {
    if (array == nullptr || array->length < 2) return;
    const SortOrder order = args[1].real > 0.5 ? &ArraySort_Ascending : &ArraySort_Descending;
    // Values move as whole 16-byte records; counts stay as they are.
    const std::vector<RValue> sorted = SortedCopy(array->items, array->length, order);
    std::memcpy(static_cast<void*>(array->items), sorted.data(), sorted.size() * sizeof(RValue));
    return;
  }
  RValue* method = ZqrGMethod(args, 1, self, other);
  if (method == nullptr || watch.Failed() || array == nullptr) return;
  SortWithFunction(array, method, self, other);
}

// ---- distinct values -----------------------------------------------------------------------

void F_ArrayUnique(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* unique = NewResultArray(result);
  if (unique == nullptr) return;
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, false, &array, &range) || range.count <= 0) return;
  Array_Resize(unique, range.count);
  if (unique->length != range.count) return;
  HashSet seen;
  int32_t n = 0;
  for (int32_t k = 0; k < range.count; ++k) {
    const RValue* element = &array->items[ArrayRange_At(range, k)];
    if (seen.insert(RValue_Hash(element)).second) WriteElement(unique, n++, element, self);
  }
  Array_Resize(unique, n);
}

void F_ArrayUniqueExt(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CPaddedArgs padded(argc, args, 1);
  args = padded.Values();
  CountedArray* array = nullptr;
  ArrayRange range{};
  if (!ReadArrayAndRange(argc, args, true, &array, &range)) return;
  HashSet seen;
  std::vector<RValue> distinct;
  struct Release {
    std::vector<RValue>* values;
    ~Release() {
      for (RValue& v : *values) RValue_Free(&v);
    }
  } release{&distinct};
  for (int32_t k = 0; k < range.count; ++k) {
    const RValue* element = &array->items[ArrayRange_At(range, k)];
    if (!seen.insert(RValue_Hash(element)).second) continue;
    distinct.emplace_back();
    RValue_CopyConstruct(&distinct.back(), element);
  }
  const int32_t n = static_cast<int32_t>(distinct.size());
  for (int32_t k = 0; k < n; ++k) WriteElement(array, ArrayRange_At(range, k), &distinct[static_cast<size_t>(k)], self);
  RValue_SetReal(result, static_cast<double>(n));
}

void F_ArrayUnion(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* merged = NewResultArray(result);
  if (merged == nullptr) return;
  if (argc < 2) {
    Error_RaiseText("array_union :: needs at least 2 arguments to operate on");
    return;
  }
  HashSet seen;
  std::vector<const RValue*> picked;
  for (int32_t i = 0; i < argc; ++i) {
    bool ok = false;
    const CountedArray* array = ReadArray(args, i, false, &ok);
    if (!ok) break;
    for (int32_t k = 0; k < (array != nullptr ? array->length : 0); ++k) {
      if (seen.insert(RValue_Hash(&array->items[k])).second) picked.push_back(&array->items[k]);
    }
  }
  // From the last value to the first: the first write sizes the array.
  for (size_t k = picked.size(); k > 0; --k) WriteElement(merged, static_cast<int32_t>(k - 1), picked[k - 1], self);
}

void F_ArrayIntersection(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  CountedArray* common = NewResultArray(result);
  if (common == nullptr) return;
  if (argc < 2) {
    Error_RaiseText("array_intersection :: needs at least 2 arguments to operate on");
    return;
  }
  bool ok = false;
  const CountedArray* first = ReadArray(args, 0, false, &ok);
  if (!ok) return;
  // counter[h] == i: h occurs in every one of arguments 1 to i.
  std::unordered_map<int64_t, int32_t> counter;
  for (int32_t i = 1; i < argc; ++i) {
    const CountedArray* array = ReadArray(args, i, false, &ok);
    if (!ok) return;
    for (int32_t k = 0; k < (array != nullptr ? array->length : 0); ++k) {
      const int64_t h = RValue_Hash(&array->items[k]);
      if (i == 1) {
        counter[h] = 1;
        continue;
      }
      auto found = counter.find(h);
      if (found != counter.end() && found->second == i - 1) found->second = i;
    }
  }
  const int32_t length = first != nullptr ? first->length : 0;
  Array_Resize(common, length);
  if (common->length != length) return;
  int32_t n = 0;
  for (int32_t k = 0; k < length; ++k) {
    auto found = counter.find(RValue_Hash(&first->items[k]));
    if (found == counter.end() || found->second != argc - 1) continue;
    WriteElement(common, n++, &first->items[k], self);
    found->second = -1;  // later duplicates are skipped
  }
  Array_Resize(common, n);
}

// ---- equality ------------------------------------------------------------------------------

namespace {

struct ArrayPair {
  const CountedArray* a;
  const CountedArray* b;
  bool operator==(const ArrayPair& o) const { return a == o.a && b == o.b; }
};
struct ArrayPairHash {
  size_t operator()(const ArrayPair& p) const {
    const auto x = reinterpret_cast<uintptr_t>(p.a);
    const auto y = reinterpret_cast<uintptr_t>(p.b);
    return std::hash<uintptr_t>()(x ^ (y * 0x9E3779B97F4A7C15ull));
  }
};

}  // namespace

int32_t Array_Equals(const CountedArray* a, const CountedArray* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : 1;
  if (a->length != b->length) return 1;
  // Iterative, with the pairs being compared on the path: nesting depth is
  // only bounded by memory, and an array that holds itself compares equal
  // to its counterpart instead of recursing forever. A pair found equal is
  // remembered: the first difference ends the whole comparison, so a pair
  // met again is equal again, and sub-arrays shared level after level cost
  // one comparison each instead of one per path.
  struct Frame {
    ArrayPair pair;
    int32_t next;
  };
  std::vector<Frame> path{{{a, b}, 0}};
  std::unordered_set<ArrayPair, ArrayPairHash> onPath{{a, b}};
  std::unordered_set<ArrayPair, ArrayPairHash> equal;
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.next >= top.pair.a->length) {
      onPath.erase(top.pair);
      equal.insert(top.pair);
      path.pop_back();
      continue;
    }
    const RValue* x = &top.pair.a->items[top.next];
    const RValue* y = &top.pair.b->items[top.next];
    ++top.next;
    const bool nested =
        RValue_Kind(x) == VALUE_ARRAY && RValue_Kind(y) == VALUE_ARRAY && x->arr != nullptr && y->arr != nullptr;
    if (!nested) {
      if (RValue_Compare(x, y, ComparisonEpsilon, false) != 0) return 1;
      continue;
    }
    if (x->arr == y->arr) continue;
    if (x->arr->length != y->arr->length) return 1;
    const ArrayPair inner{x->arr, y->arr};
    if (equal.count(inner) == 0 && onPath.insert(inner).second) path.push_back(Frame{inner, 0});
  }
  return 0;
}

void F_ArrayEquals(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 2) {
    Error_RaiseText("array_equals :: takes 2 arguments");
    return;
  }
  CGetterWatch watch;
  bool okA = false;
  bool okB = false;
  const CountedArray* a = ReadArray(args, 0, false, &okA);
  const CountedArray* b = okA ? ReadArray(args, 1, false, &okB) : nullptr;
  const bool equal = !watch.Failed() && a != nullptr && b != nullptr && Array_Equals(a, b) == 0;
  RValue_SetBool(result, equal ? 1 : 0);
}
