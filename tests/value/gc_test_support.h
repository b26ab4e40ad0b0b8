// Helpers shared by the collector tests: a clock that moves a fixed step on
// every reading (so a test can count the readings a step makes and place
// its deadline exactly), small builders for structs and references, a scope
// for the check after every step, and one that gives a test the object hooks
// the value area's registration installs whatever the tests before it left.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/Struct.h"

// Each reading returns the current time and then advances it by `step`.
class TickingClock final : public CClock {
 public:
  explicit TickingClock(int64_t step) : step_(step) {}
  int64_t NowMicros() const override {
    ++reads_;
    const int64_t now = now_;
    now_ += step_;
    return now;
  }
  void SleepMicros(int64_t micros) override {
    if (micros > 0) now_ += micros;
  }
  int32_t Reads() const { return reads_; }
  void SetStep(int64_t step) { step_ = step; }

 private:
  int64_t step_;
  mutable int64_t now_ = 0;
  mutable int32_t reads_ = 0;
};

namespace gctest {

// Turns the collector's check after every step on or off for a scope.
class CStepValidation {
 public:
  explicit CStepValidation(bool on) : saved_(GC_StepValidation()) { GC_SetStepValidation(on); }
  ~CStepValidation() { GC_SetStepValidation(saved_); }
  CStepValidation(const CStepValidation&) = delete;
  CStepValidation& operator=(const CStepValidation&) = delete;

 private:
  bool saved_;
};

// The object hooks as the value area's registration leaves them (a game's
// sweep looks up "dispose" through them), for a scope; the previous hooks
// come back at its end, so no test hands its own to the next.
class CRegisteredObjectHooks {
 public:
  CRegisteredObjectHooks() : saved_(ObjectBase_Hooks) { Struct_InstallHooks(); }
  ~CRegisteredObjectHooks() { ObjectBase_Hooks = saved_; }
  CRegisteredObjectHooks(const CRegisteredObjectHooks&) = delete;
  CRegisteredObjectHooks& operator=(const CRegisteredObjectHooks&) = delete;

 private:
  ObjectBaseHooks saved_;
};

inline ZqrObjectBase* NewStruct() {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  return o;
}

// obj.name = value (undefined for null), as compiled code writes a member.
inline void Store(ZqrObjectBase* obj, const char* name, ZqrObjectBase* value) {
  RValue v;
  v.flags = 0;
  if (value) {
    RValue_InitObject(&v, value);
  } else {
    RValue_InitUndefined(&v);
  }
  obj->SetNamedValue(name, &v, RVALUE_FLAG_ALL_PROPERTIES);
}

// A weak reference kept alive by the global container: its target reads
// null once the watched object has been freed.
inline CWeakRef* Watch(ZqrObjectBase* target) {
  auto* w = new CWeakRef();
  w->SetTarget(target);
  target->AddWeakRef(w);
  GlobalContainer_Add(w);
  return w;
}

// A chain of `count` linked structs ("next"), hung on `root` as "next".
inline std::vector<ZqrObjectBase*> BuildChain(ZqrObjectBase* root, int32_t count) {
  std::vector<ZqrObjectBase*> links;
  ZqrObjectBase* previous = root;
  for (int32_t i = 0; i < count; ++i) {
    links.push_back(NewStruct());
    Store(previous, "next", links.back());
    previous = links.back();
  }
  return links;
}

}  // namespace gctest
