// Shared machinery of the array built-ins: the range rule, resizing, roots
// held for the collector and the calls of per-element functions.
// Invariant: a range never names an index outside [0, length) of the array
// it was computed for; the owner stack is back at its depth on entry when a
// root scope ends.
#include <cmath>
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/ArrayBuiltinsInternal.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"

// ---- the range rule ------------------------------------------------------------

ArrayRange ArrayRange_Compute(int32_t length, bool hasOffset, double offset, bool hasLength, double count) {
  ArrayRange range{0, 1, 0};
  if (length <= 0) return range;
  const double n = static_cast<double>(length);
  if (!hasOffset) offset = 0.0;
  if (!hasLength) count = n;
  // An offset past the end starts at the last element; a negative one counts
  // from the end (a NaN offset lands on 0 through the truncation).
  const double start = offset >= 0.0 ? std::fmin(offset, n - 1.0) : std::fmax(offset + n, 0.0);
  range.start = Script_TruncateToInt32(start);
  if (range.start < 0) range.start = 0;
  if (range.start > length - 1) range.start = length - 1;
  double available;
  if (count >= 0.0) {
    range.step = 1;
    available = static_cast<double>(length - range.start);
  } else {
    range.step = -1;
    available = static_cast<double>(range.start + 1);
  }
  const double wanted = std::fabs(count);
  range.count = wanted < available ? Script_TruncateToInt32(wanted) : static_cast<int32_t>(available);
  return range;
}

ArrayRange ArrayRange_FromArgs(int32_t length, int32_t argc, RValue* args, int32_t offsetArg) {
  const bool hasOffset = argc > offsetArg;
  const bool hasLength = argc > offsetArg + 1;
  const double offset = hasOffset ? ZqrGR(args, offsetArg) : 0.0;
  const double count = hasLength ? ZqrGR(args, offsetArg + 1) : 0.0;
  return ArrayRange_Compute(length, hasOffset, offset, hasLength, count);
}

// ---- resizing ------------------------------------------------------------------

void Array_Resize(CountedArray* array, int32_t n) {
  if (array == nullptr) return;
  if (n < 0) n = 0;
  // Released in place first: a released value never sits in the array.
  for (int32_t k = n; k < array->length; ++k) {
    RValue_Free(&array->items[k]);
    RValue_InitUndefined(&array->items[k]);
  }
  Array_SetLength(array, n);
}

namespace arraybuiltins {

// ---- arguments -------------------------------------------------------------------

CPaddedArgs::CPaddedArgs(int32_t argc, RValue* args, int32_t minimum) : m_values(args) {
  if (minimum > kMaximum) minimum = kMaximum;
  if (argc >= minimum) return;
  if (argc < 0) argc = 0;
  for (int32_t i = 0; i < minimum; ++i) {
    if (i < argc) {
      m_buffer[i] = args[i];
    } else {
      InitValue(&m_buffer[i]);
    }
  }
  m_values = m_buffer;
}

CGetterWatch::CGetterWatch() : m_saved(ScriptErrorPending) { ScriptErrorPending = false; }
CGetterWatch::~CGetterWatch() { ScriptErrorPending = ScriptErrorPending || m_saved; }
bool CGetterWatch::Failed() const { return ScriptErrorPending; }

CountedArray* ReadArray(RValue* args, int32_t n, bool refuseImmutable, bool* ok) {
  const RValue* v = &args[n];
  *ok = RValue_Kind(v) == VALUE_ARRAY &&
        !(refuseImmutable && v->arr != nullptr && (v->arr->flags & COUNTED_ARRAY_IMMUTABLE) != 0);
  CountedArray* array = ZqrGArray(args, n, refuseImmutable);
  return *ok ? array : nullptr;
}

// ---- roots and owners --------------------------------------------------------------

CRootScope::CRootScope() : m_base(GCOwnerStack_Count()), m_top(GCOwnerStack_Top()) {}

CRootScope::~CRootScope() {
  // Also drops whatever a failing callee left above our entries.
  const int32_t extra = GCOwnerStack_Count() - m_base;
  if (extra > 0) GCOwnerStack_Pop(extra);
}

void CRootScope::Add(ZqrObjectBase* object) {
  if (object == nullptr) return;
  GCOwnerStack_Push(object);
  GCOwnerStack_Push(m_top);
}

void CRootScope::AddArray(const CountedArray* array) {
  if (array != nullptr) Add(array->holder);
}

void CRootScope::AddValue(const RValue* value) {
  if (value != nullptr && RValue_Kind(value) == VALUE_OBJECT) Add(value->obj);
}

COwnerSwap::COwnerSwap(const void* owner) : m_saved(ArrayOwnerContext) { ArrayOwnerContext = owner; }
COwnerSwap::~COwnerSwap() { ArrayOwnerContext = m_saved; }

// ---- new arrays and element writes ---------------------------------------------------

CountedArray* NewScratchArray() {
  CountedArray* array = Array_Create();
  if (array != nullptr) array->owner = ArrayOwnerContext;
  return array;
}

CountedArray* NewResultArray(RValue* result) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = NewScratchArray();
  result->kind = VALUE_ARRAY;
  return result->arr;
}

void WriteElement(CountedArray* array, int32_t i, const RValue* x, CInstance* self) {
  RValue view;
  view.flags = 0;
  view.kind = VALUE_ARRAY;
  view.arr = array;
  RValue_ArraySetElement(&view, x, self, i);
}

// ---- per-element calls ---------------------------------------------------------------

namespace {

// A slot of the argument holder := a copy of x. Plain assignment: whatever
// the slot held before is replaced, never written through.
void StoreInBox(CountedArray* box, int32_t i, const RValue* x) {
  GCOwnerStack_Push(box->holder);
  RValue_Assign(&box->items[i], x);
  GCOwnerStack_Pop(1);
}

}  // namespace

CElementCaller::CElementCaller(RValue* function, CInstance* self, CInstance* other, CountedArray* source)
    : m_function(function), m_self(self), m_other(other), m_box(NewScratchArray()) {
  m_roots.AddArray(source);
  m_roots.AddValue(function);
  m_roots.AddArray(m_box);
  Array_Resize(m_box, 3);
}

CElementCaller::~CElementCaller() { Array_Resize(m_box, 0); }

const RValue* CElementCaller::Accumulator() const { return &m_box->items[0]; }

void CElementCaller::SetAccumulator(const RValue* value) {
  if (Ready()) StoreInBox(m_box, 0, value);
}

void CElementCaller::Invoke(RValue* out, int32_t argc) {
  RValue* argv[3] = {&m_box->items[0], &m_box->items[1], &m_box->items[2]};
  // The arguments are the last argc slots.
  RValue** first = argv + (3 - argc);
  // The copies leave the holder whether the call returns or throws.
  struct Clear {
    CountedArray* box;
    ~Clear() {
      for (int32_t k = 1; k < 3; ++k) {
        RValue_Free(&box->items[k]);
        InitValue(&box->items[k]);
      }
    }
  } clear{m_box};
  Method_Call(m_self, m_other, out, argc, m_function, first);
}

void CElementCaller::Call(RValue* out, const RValue* element, int32_t index) {
  InitValue(out);
  if (!Ready()) return;
  StoreInBox(m_box, 1, element);
  RValue_InitRealFromInt(&m_box->items[2], index);
  Invoke(out, 2);
}

void CElementCaller::CallIndex(RValue* out, int32_t index) {
  InitValue(out);
  if (!Ready()) return;
  RValue_InitRealFromInt(&m_box->items[2], index);
  Invoke(out, 1);
}

bool CElementCaller::Test(const RValue* element, int32_t index) {
  CTempValue out;
  Call(&out.v, element, index);
  return RValue_GetBool(&out.v);
}

void CElementCaller::Reduce(const RValue* element, int32_t index) {
  if (!Ready()) return;
  StoreInBox(m_box, 1, element);
  RValue_InitRealFromInt(&m_box->items[2], index);
  CTempValue out;
  Invoke(&out.v, 3);
  StoreInBox(m_box, 0, &out.v);
}

}  // namespace arraybuiltins
