// The change stamps and the release protocol shared by every sequence class.
// Invariant: the counter is read and advanced on the main thread only; a
// release on the collector thread never reads or writes it.
#include "engine/sequence/SequenceBase.h"
#include "engine/value/GCHolders.h"

#include <cstring>

int32_t SequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass() : ZqrObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  checkStamp = SequenceChangeCounter;
  changeStamp = SequenceChangeCounter;
  ++SequenceChangeCounter;
  m_kind = 0;
}

// The object base gives the collector slot back (on the main thread).
CSequenceBaseClass::~CSequenceBaseClass() = default;

void CSequenceBaseClass::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void CSequenceBaseClass::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

bool CSequenceBaseClass::ChangedSince(int32_t stamp) {
  if (checkStamp < SequenceChangeCounter) {
    Refresh();
    checkStamp = SequenceChangeCounter;
  }
  return stamp < changeStamp;
}

int32_t CSequenceBaseClass::MarkChanged() {
  changeStamp = SequenceChangeCounter;
  return ++SequenceChangeCounter;
}

void SequenceScriptClass_Apply(ZqrObjectBase* object, SequenceScriptClass* cls) {
  // A prototype released with the globals is made again; the container is
  // asked by address only, so a stale pointer is never read.
  if (cls->prototype && (!GlobalObjectContainer || !GlobalObjectContainer->Contains(cls->prototype))) {
    cls->prototype = nullptr;
  }
  object->SetupNativeClass(&cls->prototype, cls->className, cls->prototypeName, cls->properties, cls->propertyCount);
}

char* Sequence_CopyText(const char* text) { return text ? MemoryManager_DuplicateString(text) : nullptr; }

void Sequence_FreeText(char** text) {
  MemoryManager_Release(*text);
  *text = nullptr;
}
