// The common base of every collected sequence object (sequences, instances,
// tracks, keys, keyframes, stores, curves, channels, points, evaluation
// nodes) and the change stamps that keep caches built from them fresh.
// Invariants: SequenceChangeCounter only grows; an object's changeStamp only
// grows; a checkStamp equal to the counter means the object's Refresh has
// already seen every change made so far, so no question refreshes it twice.
// A parent keeps its children alive by marking them and never deletes them.
#pragma once

#include <cstdint>

#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"

// Object kinds of the sequence classes.
constexpr int32_t OBJECT_KIND_SEQ_SEQUENCE = 8;
constexpr int32_t OBJECT_KIND_SEQ_INSTANCE = 9;
constexpr int32_t OBJECT_KIND_SEQ_TRACK = 10;
constexpr int32_t OBJECT_KIND_SEQ_CURVE = 11;
constexpr int32_t OBJECT_KIND_SEQ_CHANNEL = 12;
constexpr int32_t OBJECT_KIND_SEQ_POINT = 13;
constexpr int32_t OBJECT_KIND_SEQ_STORE = 14;
constexpr int32_t OBJECT_KIND_SEQ_KEYFRAME = 15;
constexpr int32_t OBJECT_KIND_SEQ_KEY = 16;
constexpr int32_t OBJECT_KIND_SEQ_EVAL_NODE = 18;

// Serial numbers of changes; 1 at program start.
extern int32_t SequenceChangeCounter;

class CSequenceBaseClass : public ZqrObjectBase {
 public:
  CSequenceBaseClass();
  ~CSequenceBaseClass() override;

  // Both release paths go through ClearWeakRefs, so that what a class gives
  // up when it dies (table slots, registry entries, sounds) is given up
  // whichever way the collector frees it.
  void ReleaseObject(bool keepMap) override;
  // Touches nothing but the object and the deferred list.
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  // Brings changeStamp up to date from the children; nothing in the base.
  virtual void Refresh() {}
  // Whether the object (or a child, once refreshed) changed after `stamp`.
  bool ChangedSince(int32_t stamp);
  // changeStamp := the counter, which then advances; returns the new counter.
  int32_t MarkChanged();

  int32_t changeStamp = 0;
  int32_t checkStamp = 0;

 protected:
  // Records a stored reference for the collector.
  void Adopt(ZqrObjectBase* child) {
    if (child) GC_WriteBarrier(this, child);
  }
  static void MarkChild(ZqrObjectBase* child) {
    if (child) GC_MarkPush(child, false);
  }
};

// One script class of the sequence code: its names, its property table and
// the shared prototype, made on first use (and again after the globals that
// held it were released at game end).
struct SequenceScriptClass {
  const char* className;
  const char* prototypeName;
  const NativePropertyEntry* properties;
  int32_t propertyCount;
  ZqrObjectBase* prototype;
};
void SequenceScriptClass_Apply(ZqrObjectBase* object, SequenceScriptClass* cls);

// Owned C text: a copy in an engine block (null for null), and its release.
char* Sequence_CopyText(const char* text);
void Sequence_FreeText(char** text);

// Growable arrays of the sequence code double their capacity, 0 becoming 1;
// new slots read as zero.
template <class T>
void Sequence_GrowArray(T** items, int32_t* capacity) {
  const int32_t grown = *capacity == 0 ? 1 : *capacity * 2;
  MemoryManager_ResizePointer(items, static_cast<size_t>(grown) * sizeof(T), __FILE__, __LINE__);
  *capacity = grown;
}
template <class T>
void Sequence_FreeArray(T** items) {
  MemoryManager_Release(*items);
  *items = nullptr;
}
