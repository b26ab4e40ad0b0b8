// What the array built-in files share: padded arguments, getter-failure
// detection, collector roots held while script functions run, new result
// arrays and element writes, and the calls of per-element functions.
// Invariants: every object pushed on the owner stack by a scope is popped
// when the scope ends, also while an exception unwinds; values handed to a
// called function live in a holder array that the collector can reach.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

namespace arraybuiltins {

// The arguments with undefined values after the passed ones up to
// `minimum`, so that a call with too few arguments never reads past the
// caller's block (byte copies; the callee owns no argument).
class CPaddedArgs {
 public:
  CPaddedArgs(int32_t argc, RValue* args, int32_t minimum);
  CPaddedArgs(const CPaddedArgs&) = delete;
  CPaddedArgs& operator=(const CPaddedArgs&) = delete;
  RValue* Values() const { return m_values; }

 private:
  static constexpr int32_t kMaximum = 5;
  RValue m_buffer[kMaximum];
  RValue* m_values;
};

// Whether an argument getter failed while errors are suppressed (when they
// are not, the getter throws and nothing here matters).
class CGetterWatch {
 public:
  CGetterWatch();
  ~CGetterWatch();
  CGetterWatch(const CGetterWatch&) = delete;
  CGetterWatch& operator=(const CGetterWatch&) = delete;
  bool Failed() const;

 private:
  bool m_saved;
};

// Objects kept reachable for the collector until the scope ends. Each root
// is followed by the owner-stack top found at the start, so that writes made
// meanwhile still see the container they would have seen.
class CRootScope {
 public:
  CRootScope();
  ~CRootScope();
  CRootScope(const CRootScope&) = delete;
  CRootScope& operator=(const CRootScope&) = delete;
  void Add(ZqrObjectBase* object);
  void AddArray(const CountedArray* array);
  // The object of a method value (nothing for other kinds).
  void AddValue(const RValue* value);

 private:
  int32_t m_base;
  ZqrObjectBase* m_top;
};

// The current array owner replaced until the scope ends.
class COwnerSwap {
 public:
  explicit COwnerSwap(const void* owner);
  ~COwnerSwap();
  COwnerSwap(const COwnerSwap&) = delete;
  COwnerSwap& operator=(const COwnerSwap&) = delete;

 private:
  const void* m_saved;
};

// Reads argument n as an array (ZqrGArray). *ok is false when the getter
// failed; the record may be null for an array value without one.
CountedArray* ReadArray(RValue* args, int32_t n, bool refuseImmutable, bool* ok);
// result (released first) := a new empty array owned by the current array
// owner; null when it could not be made.
CountedArray* NewResultArray(RValue* result);
// A new empty array not stored anywhere, owned by the current array owner.
CountedArray* NewScratchArray();
// Element i of the array := a copy of x (the element assignment of values).
void WriteElement(CountedArray* array, int32_t i, const RValue* x, CInstance* self);
// Element i of the array when it is inside the array now, else null.
inline RValue* ElementAt(CountedArray* array, int32_t i) {
  return (array != nullptr && i >= 0 && i < array->length) ? &array->items[i] : nullptr;
}
// An undefined value with clear flags.
inline void InitValue(RValue* v) {
  v->flags = 0;
  RValue_InitUndefined(v);
}

// A value released when the scope ends (also while an exception unwinds).
struct CTempValue {
  RValue v;
  CTempValue() { InitValue(&v); }
  ~CTempValue() { RValue_Free(&v); }
  CTempValue(const CTempValue&) = delete;
  CTempValue& operator=(const CTempValue&) = delete;
};

// Calls of a function for elements of one array. The array, the function's
// object and the argument holder stay reachable while it lives.
class CElementCaller {
 public:
  CElementCaller(RValue* function, CInstance* self, CInstance* other, CountedArray* source);
  ~CElementCaller();
  CElementCaller(const CElementCaller&) = delete;
  CElementCaller& operator=(const CElementCaller&) = delete;

  // False when the argument holder could not be made (nothing is called).
  bool Ready() const { return m_box != nullptr && m_box->length >= 3; }
  // Keeps another array reachable (a result being built).
  void Keep(const CountedArray* array) { m_roots.AddArray(array); }
  // out (uninitialised) := function(copy of element, index).
  void Call(RValue* out, const RValue* element, int32_t index);
  // out (uninitialised) := function(index).
  void CallIndex(RValue* out, int32_t index);
  // The truth of function(copy of element, index).
  bool Test(const RValue* element, int32_t index);
  // The accumulator of a reduction, held where the collector sees it.
  const RValue* Accumulator() const;
  void SetAccumulator(const RValue* value);
  // Accumulator := function(accumulator, copy of element, index).
  void Reduce(const RValue* element, int32_t index);

 private:
  void Invoke(RValue* out, int32_t argc);

  CRootScope m_roots;
  RValue* m_function;
  CInstance* m_self;
  CInstance* m_other;
  CountedArray* m_box;  // 0: accumulator, 1: element, 2: index
};

}  // namespace arraybuiltins
