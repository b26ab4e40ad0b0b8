// The roots of a collection besides the remembered sets (each generation's
// root list, the engine's and the interpreter's through GC_Hooks, the owner
// stack of containers being written, the pinned singletons), and what an
// object's deletion takes out of the collector.
// Invariant: a deleted object leaves every collector structure (remembered
// sets, mark list, dead arrays, array scan, pins, its slot) before its
// memory goes.
#include "engine/value/GC.h"

#include <vector>

#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RememberedSet.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {

void PushRoots(int32_t generation) {
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  rec.rootCount = 0;
  if (GC_Hooks.pushInternalRoots) GC_Hooks.pushInternalRoots();
  if (GC_Hooks.pushScriptRoots) GC_Hooks.pushScriptRoots();
  ObjectBase_PushParkedValues();
  // Containers being written are live whatever else refers to them.
  for (ZqrObjectBase* o : GC_State.ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : GC_State.pins) GC_MarkPush(o, true);
}

void PushRemembered(int32_t generation) {
  const CRememberedSet* set = GCGenerations[generation].remembered;
  for (uint32_t i = 0; i < set->Capacity(); ++i) GC_MarkPush(set->At(i), true);
}

}  // namespace gc

void GC_ObjectDeleted(ZqrObjectBase* object) {
  // The collector thread deletes only objects the sweep has already taken
  // out of every collector structure, which belong to the main thread.
  if (!gc::OnMainThread()) return;
  if (object->m_flags & OBJECT_FLAG_REMEMBERED) gc::RemoveFromAllRemembered(object);
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) {
    for (gc::MarkEntry& e : GC_State.markList) {
      if (e.object != object) continue;
      // Keep the list's positions (a resumed step continues from an
      // index): the entry stays, emptied, and the mark loop skips it.
      e.object = nullptr;
    }
  }
  // A dead holder deleted before the sweep reclaimed it (the sweep's own
  // deletions come after its slot is released).
  if (object->m_kind == OBJECT_KIND_ARRAY && object->m_gcSlot >= 0) {
    for (ZqrObjectBase*& dead : GC_State.deadArrays) {
      if (dead == object) dead = nullptr;
    }
  }
  if (object == GC_State.scanHolder) GC_State.scanHolder = nullptr;
  GC_Unpin(object);
  if (object->m_gcSlot >= 0) GC_ReleaseSlot(object);
}

void GC_Pin(ZqrObjectBase* object) {
  if (object) GC_State.pins.push_back(object);
}

void GC_Unpin(ZqrObjectBase* object) {
  for (size_t i = 0; i < GC_State.pins.size(); ++i) {
    if (GC_State.pins[i] == object) {
      GC_State.pins[i] = GC_State.pins.back();
      GC_State.pins.pop_back();
      return;
    }
  }
}

constinit ZqrObjectBase* GCOwnerStackTop = nullptr;
constinit thread_local int8_t GC_ThreadIsMain = -1;

void GCOwnerStack_Push(ZqrObjectBase* container) {
  if (!GC_State.enabled) return;
  GC_State.ownerStack.push_back(container);
  GCOwnerStackTop = container;
}

void GCOwnerStack_Pop(int32_t n) {
  if (n <= 0) return;
  const size_t drop =
      static_cast<size_t>(n) < GC_State.ownerStack.size() ? static_cast<size_t>(n) : GC_State.ownerStack.size();
  GC_State.ownerStack.resize(GC_State.ownerStack.size() - drop);
  GCOwnerStackTop = GC_State.ownerStack.empty() ? nullptr : GC_State.ownerStack.back();
}

void GCOwnerStack_PopOne() { GCOwnerStack_Pop(1); }

int32_t GCOwnerStack_Count() { return static_cast<int32_t>(GC_State.ownerStack.size()); }

void GC_ReleaseGlobals() {
  GCThread_WaitAndFlush();
  ObjectBase_ReleaseParkedValues();
  // The oldest generation's set holds global structs only (no generation is
  // older, to refer to its objects): this world's, and those of earlier runs
  // that a new world replaced without releasing them (a run's shutdown
  // leaves its globals). Each stops being a root, so the final collection
  // frees every world. One left filed would outlive GC_Reset, which forgets
  // the remembered sets, and a later partial collection would free what it
  // holds while it still refers to it.
  std::vector<ZqrObjectBase*> globals;
  if (GlobalStruct) globals.push_back(GlobalStruct);
  GC_ForEachRemembered(
      GC_GENERATIONS - 1,
      [](ZqrObjectBase* o, void* out) { static_cast<std::vector<ZqrObjectBase*>*>(out)->push_back(o); }, &globals);
  for (ZqrObjectBase* o : globals) gc::RemoveFromAllRemembered(o);
  GlobalStruct = nullptr;
  GlobalObjectContainer = nullptr;
  ObjectPrototype = nullptr;
  MethodPrototype = nullptr;
  StructPrototype = nullptr;
  GC_State.pins.clear();
}
