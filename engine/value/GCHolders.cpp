// The collector's holder objects. A holder's array record is part of the
// holder and goes with it; on the collector's thread its strings and arrays
// are handed to the deferred list instead of being freed there.
#include "engine/value/GCHolders.h"

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/GC.h"
#include "engine/value/GCDeferred.h"
#include "engine/value/OpenHashMap.h"

GCObjectContainer* GlobalObjectContainer = nullptr;

// ---------------------------------------------------------------------------
// GCArrayThing

GCArrayThing::GCArrayThing() : ZqrObjectBase(0, VALUE_UNSET) {
  m_kind = OBJECT_KIND_ARRAY;
  m_array = &m_record;
  // The back pointer leads from the record to the object the collector knows; it is set before
  // registration, so the array is fully linked once it has a table slot.
  m_array->holder = this;
  GC_RegisterObject(this);
}

GCArrayThing::~GCArrayThing() {
  if (m_array) {
    // The link is cut before the items go, since the record is a member of this dying holder and
    // is not freed separately.
    m_array->holder = nullptr;
    Array_FreeItems(m_array);
    m_array = nullptr;
  }
}

bool GCArrayThing::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  // False also means already marked, so an array that contains itself is walked once and the
  // marking ends.
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_array) GC_MarkValuesInPlace(m_array->items, m_array->length, bitmap, bitmapWords);
  return true;
}

void GCArrayThing::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

// With a deferred list, string and array items are queued by address, so the item storage must
// outlive the flush. The holder therefore joins the list's arrays instead of being deleted here;
// without a list it dies at once.
void GCArrayThing::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  if (m_array) {
    for (int32_t i = 0; i < m_array->length; ++i) {
      RValue* item = &m_array->items[i];
      const uint32_t k = RValue_Kind(item);
      if (deferred && (k == VALUE_STRING || k == VALUE_ARRAY)) {
        GCDeferred_AppendValue(deferred, item, 0);
      } else {
        RValue_Free(item);
        RValue_InitUndefined(item);
      }
    }
    // The queued items now belong to the flush; a zero length keeps later walks of the array away
    // from them.
    if (deferred) m_array->length = 0;
  }
  if (deferred) {
    GCDeferred_AppendArray(deferred, this);
  } else {
    delete this;
  }
}

// The record lives inside the holder, so the caller must never free it on its own.
CountedArray* GCArrayThing_NewRecord() {
  auto* holder = new GCArrayThing();
  return holder->m_array;
}

// ---------------------------------------------------------------------------
// GCObjectContainer

GCObjectContainer::GCObjectContainer() : ZqrObjectBase(0, VALUE_UNSET) {
  m_kind = OBJECT_KIND_CONTAINER;
  m_members = new OpenHashMap(HashMapKeys::Pointer, 8);
  GC_RegisterObject(this);
}

GCObjectContainer::~GCObjectContainer() {
  if (GlobalObjectContainer == this) GlobalObjectContainer = nullptr;
  delete m_members;
  m_members = nullptr;
}

bool GCObjectContainer::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (uint32_t i = 0; i < m_members->Capacity(); ++i) {
    const OpenHashMapBucket& b = m_members->Bucket(i);
    // A zero hash marks an empty bucket. Members are queued rather than marked recursively.
    if (b.hash != 0) GC_MarkPush(static_cast<ZqrObjectBase*>(b.value), false);
  }
  return true;
}

void GCObjectContainer::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void GCObjectContainer::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// No write barrier runs here; a caller adding to a registered container must issue it, as
// GlobalContainer_Add does.
void GCObjectContainer::Add(ZqrObjectBase* object) {
  if (!object) return;
  m_members->Insert(reinterpret_cast<uintptr_t>(object), object);
}

void GCObjectContainer::Remove(ZqrObjectBase* object) {
  if (!m_members->Remove(reinterpret_cast<uintptr_t>(object))) return;
  const uint32_t count = m_members->Count();
  if (count < m_members->Capacity() / 4) {
    // With capacity 64 and 15 members left, 15 is under 16, and 15 * 1.6666666 truncates to 24
    // before the power-of-two rounding. An emptied set asks for 8.
    uint32_t wanted = static_cast<uint32_t>(static_cast<double>(count) * 1.6666666);
    if (wanted < 8) wanted = 8;
    wanted = HashMap_RoundPow2(wanted);
    if (wanted <= m_members->Capacity()) m_members->Rebuild(wanted);
  }
}

bool GCObjectContainer::Contains(const ZqrObjectBase* object) const {
  return m_members->FindBucket(reinterpret_cast<uintptr_t>(object)) != nullptr;
}

uint32_t GCObjectContainer::Count() const { return m_members->Count(); }

void GlobalContainer_Add(ZqrObjectBase* object) {
  if (!GlobalObjectContainer || !object) return;
  GlobalObjectContainer->Add(object);
  GC_WriteBarrier(GlobalObjectContainer, object);
}

void ObjectContainer_Remove(ZqrObjectBase* object) {
  if (!object) return;
  // The physics body goes even when no global container exists.
  if (object->m_kind == OBJECT_KIND_INSTANCE && ObjectBase_Hooks.destroyPhysicsBody) {
    ObjectBase_Hooks.destroyPhysicsBody(object);
  }
  if (GlobalObjectContainer) GlobalObjectContainer->Remove(object);
}
