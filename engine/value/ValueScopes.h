// Scope guards the value calls share: an object kept on the collector's
// owner stack for a call, and a value released when the scope ends.
// Invariant: each guard undoes exactly what it did, on every exit, also
// when the scope is left by a raise.
#pragma once

#include <cstdint>

#include "engine/value/GC.h"
#include "engine/value/RValue.h"

// Pushes an object on the owner stack; the stack is popped back to the
// depth it had before, whatever the scope pushed meanwhile.
class COwnerScope {
 public:
  explicit COwnerScope(ZqrObjectBase* object) : m_before(GCOwnerStack_Count()) { GCOwnerStack_Push(object); }
  ~COwnerScope() { GCOwnerStack_Pop(GCOwnerStack_Count() - m_before); }
  COwnerScope(const COwnerScope&) = delete;
  COwnerScope& operator=(const COwnerScope&) = delete;

 private:
  int32_t m_before;
};

// A value (undefined at first) released at scope exit.
struct CHeldValue {
  RValue v;
  CHeldValue() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~CHeldValue() { RValue_Free(&v); }
  // Hands the value on (its reference with it) and holds undefined again.
  RValue Release() {
    RValue out = v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    return out;
  }
  CHeldValue(const CHeldValue&) = delete;
  CHeldValue& operator=(const CHeldValue&) = delete;
};
