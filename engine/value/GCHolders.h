// The collector's holder objects: GCArrayThing makes one array visible to
// the collector, GCObjectContainer keeps a set of objects reachable (the
// global container is GlobalStruct's "@@ObjectContainer@@").
// Invariants: a holder's array is the record inside it and points back at
// its holder until the holder dies; every object added to the global
// container passes the write barrier with the container, so a young object
// it holds is never swept.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

// The holder that makes one array visible to the collector.
class GCArrayThing : public ZqrObjectBase {
 public:
  GCArrayThing();
  ~GCArrayThing() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  RValue* Item(int32_t i) const { return m_array->items + i; }
  int32_t Length() const { return m_array->length; }

  CountedArray* m_array = nullptr;

 private:
  // The record lives in its holder: one block per array instead of two, and
  // the record still goes only with the holder.
  CountedArray m_record{};
};

// Keeps a set of objects reachable.
class GCObjectContainer : public ZqrObjectBase {
 public:
  GCObjectContainer();
  ~GCObjectContainer() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  void Add(ZqrObjectBase* object);
  // Removes; the set is rebuilt smaller when under a quarter full.
  void Remove(ZqrObjectBase* object);
  bool Contains(const ZqrObjectBase* object) const;
  uint32_t Count() const;

  OpenHashMap* m_members = nullptr;  // keyed by object pointer
};

// GlobalStruct is declared in RValue.h; null until Object_CreateGlobals.
extern GCObjectContainer* GlobalObjectContainer;

// Adds to the global container (nothing before it exists).
void GlobalContainer_Add(ZqrObjectBase* object);
// Removes from the global container; an instance first loses its physics body.
void ObjectContainer_Remove(ZqrObjectBase* object);
