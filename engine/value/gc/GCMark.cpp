// Marking: the mark list, and the marking in place of the small structs a
// walk meets, with the memory they read fetched ahead.
// Invariant: between incremental steps no black object (marked, or out of
// the collection's reach: older than the collected generation or made after
// it began) refers to a white object of the collection that is not queued.
// Marking in place and the prefetches change only the order in which memory
// is read, never what is marked nor the counts at which a step reads the
// clock.
#include "engine/value/GC.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// The mark-list work an entry counts for itself. The minimum mark count
// counts entries: what a struct marks in place counts one each as it goes,
// like the entries it replaces, and what it queues counts when it is marked,
// so a struct is one entry however many members it has. A large array or
// container counts its items at once (mostly plain values, a read each), so
// that a step cannot hide a huge traversal behind one entry.
int64_t MarkWeight(ZqrObjectBase* o) {
  return o->m_kind == OBJECT_KIND_ARRAY || o->m_kind == OBJECT_KIND_CONTAINER ? LargeSize(o) : 1;
}

// An array longer than this is marked a chunk of items at a time: its
// holder turns black first and the items are pushed in chunks, with a time
// check after each, so a step can end inside it. Stores into the holder
// meanwhile pass the barrier like stores into any black container.
constexpr int32_t kChunkedArray = 8192;
constexpr int32_t kArrayChunk = 4096;

bool IsChunkedArray(ZqrObjectBase* o) {
  if (o->m_kind != OBJECT_KIND_ARRAY || typeid(*o) != typeid(GCArrayThing)) return false;
  const CountedArray* array = static_cast<GCArrayThing*>(o)->m_array;
  return array && array->length > kChunkedArray;
}

// Pushes the items of the array being scanned; false when a time check says
// the step is over.
bool ScanArray(int64_t* processed, bool timed, int32_t minimum) {
  while (GC_State.scanHolder) {
    const CountedArray* array = static_cast<GCArrayThing*>(GC_State.scanHolder)->m_array;
    const int32_t length = array ? array->length : 0;
    const int32_t end = length - GC_State.scanNext > kArrayChunk ? GC_State.scanNext + kArrayChunk : length;
    for (int32_t i = GC_State.scanNext; i < end; ++i) RValue_MarkRefs(&array->items[i], GC_State.scanHolder);
    const int64_t before = *processed;
    *processed += end > GC_State.scanNext ? end - GC_State.scanNext : 0;
    GC_State.scanNext = end;
    if (GC_State.scanNext >= length) GC_State.scanHolder = nullptr;
    if (timed && *processed >= minimum && *processed / kTimeCheckInterval != before / kTimeCheckInterval &&
        NowMicros() > GC_State.deadline) {
      return false;
    }
  }
  return true;
}

// Sets how many objects the entry about to be marked may mark in place,
// `processed` already counting the entry itself: any number without a
// deadline or for a large container (whose weight crosses check points
// anyway), else up to the next multiple of the check interval at which the
// step would read the clock.
void BeginInPlaceMarking(int64_t processed, int64_t weight, bool timed, int32_t minimum) {
  GC_State.markedInPlace = 0;
  GC_State.inPlaceTimed = false;
  GC_State.inPlaceBase = processed;
  GC_State.inPlaceReadAt = -1;
  GC_State.inPlaceOutOfTime = false;
  if (!timed || weight > 1) {
    GC_State.inPlaceAllowance = INT64_MAX;
    return;
  }
  const int64_t from = processed > minimum ? processed : minimum;
  const int64_t checkPoint = (from + kTimeCheckInterval - 1) / kTimeCheckInterval * kTimeCheckInterval;
  GC_State.inPlaceAllowance = checkPoint - processed;
  GC_State.inPlaceTimed = true;
}

// Outside an entry's marking nothing is marked in place.
void EndInPlaceMarking() {
  GC_State.inPlaceAllowance = 0;
  GC_State.inPlaceTimed = false;
}

// The walk marking in place has reached a check point (at or past the
// step's minimum): true, with one more interval allowed, while the step has
// time; else the clock is not read again for this entry.
[[gnu::noinline]] bool ExtendInPlaceMarking() {
  if (!GC_State.inPlaceTimed) return false;
  GC_State.inPlaceReadAt = GC_State.inPlaceBase + GC_State.inPlaceAllowance;
  if (NowMicros() > GC_State.deadline) {
    GC_State.inPlaceTimed = false;
    GC_State.inPlaceOutOfTime = true;
    return false;
  }
  GC_State.inPlaceAllowance += kTimeCheckInterval;
  return true;
}

// Fetches an object's first 64 bytes, everything marking reads of a struct
// with one inline member (see ObjectBase.h): one line for an object at the
// start of a line, two for one in its middle. (Always inlined: the compiler
// takes a call to a function that only fetches for one without effects, and
// drops it.)
[[gnu::always_inline]] inline void PrefetchFirstBytes(const ZqrObjectBase* o) {
  __builtin_prefetch(o);
  __builtin_prefetch(reinterpret_cast<const char*>(&o->m_inline[1]) - 1);
}

// Queued entries are mostly objects far apart in memory (the rest of a walk
// that ran out of time, remembered-set roots, structs with a member map):
// marked one by one, each would stall, and a struct with a map on each link
// of its chain (object, map, buckets, cells). So each link is fetched some
// entries ahead of the entry, once the one before has arrived: the first 64
// bytes kEntryAhead entries ahead; the map kMapAhead ahead; its buckets (of
// a small map, all of them) and the bitmap word kReachAhead ahead; the cells
// of a small map kCellsAhead ahead. Fetches only: what is marked, in which
// order and at which counts, is untouched.
constexpr size_t kEntryAhead = 16;
constexpr size_t kMapAhead = 11;
constexpr size_t kReachAhead = 6;
constexpr size_t kCellsAhead = 2;

// A map of at most this many buckets is marked from the queue in place, its
// buckets and cells fetched ahead (a larger one streams, see CMarkStream).
constexpr uint32_t kQueuedSmallMapCapacity = 16;

// The member map of a queued object, read once its first bytes have arrived.
[[gnu::always_inline]] inline const OpenHashMap* QueuedMap(size_t i) {
  return MapUnlessPlain(GC_State.markList[i].object);
}

[[gnu::always_inline]] inline void PrefetchQueued(size_t i, const uint32_t* bitmap, int32_t words) {
  const size_t size = GC_State.markList.size();
  if (i + kEntryAhead < size) {
    if (const ZqrObjectBase* o = GC_State.markList[i + kEntryAhead].object) PrefetchFirstBytes(o);
  }
  if (i + kMapAhead < size) {
    if (const OpenHashMap* map = QueuedMap(i + kMapAhead)) __builtin_prefetch(map);
  }
  if (i + kReachAhead < size) {
    if (const ZqrObjectBase* o = GC_State.markList[i + kReachAhead].object) PrefetchBitmapWord(o, bitmap, words);
    if (const OpenHashMap* map = QueuedMap(i + kReachAhead)) {
      const char* buckets = reinterpret_cast<const char*>(&map->Bucket(0));
      const size_t bytes = std::min(map->Capacity(), kQueuedSmallMapCapacity) * sizeof(OpenHashMapBucket);
      for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(buckets + off);
    }
  }
  if (i + kCellsAhead < size) {
    const OpenHashMap* map = QueuedMap(i + kCellsAhead);
    if (map && map->Capacity() <= kQueuedSmallMapCapacity) PrefetchMapCells(map);
  }
}

bool MarkObjectFields(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords);

// Marks a mark-list entry. An object without a marking of its own (a plain
// struct, mostly) is marked by the inlined steps of ZqrObjectBase::GCMark:
// a queued entry is often such a struct whose marking is a few tests and
// stores, and the calls of the out-of-line method cost as much again.
[[gnu::always_inline]] inline bool MarkQueued(ZqrObjectBase* o, uint32_t* bitmap, int32_t words) {
  if (typeid(*o) == typeid(ZqrObjectBase)) return MarkObjectFields(o, bitmap, words);
  return o->GCMark(bitmap, words);
}

struct CMarkLoopScope {
  CMarkLoopScope() { ++GC_State.markLoops; }
  ~CMarkLoopScope() { --GC_State.markLoops; }
  CMarkLoopScope(const CMarkLoopScope&) = delete;
  CMarkLoopScope& operator=(const CMarkLoopScope&) = delete;
};

}  // namespace
}  // namespace gc

namespace gc {

bool RunMarkLoop(uint32_t* bitmap, int32_t words, size_t from, bool timed, int32_t minimum, bool feed) {
  const CMarkLoopScope scope;
  int64_t processed = 0;
  size_t i = from;
  for (;;) {
    if (!ScanArray(&processed, timed, minimum)) {
      GC_State.resume = i;
      GC_State.stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
      return false;
    }
    for (; i < GC_State.markList.size(); ++i) {
      PrefetchQueued(i, bitmap, words);
      const MarkEntry e = GC_State.markList[i];
      if (!e.object) continue;
      if (timed && IsChunkedArray(e.object)) {
        GCMarkForced = e.forced;
        BeginInPlaceMarking(processed + 1, 1, timed, minimum);
        GC_State.inPlaceTimed = false;  // the array's scan reads the clock from here
        const bool fresh = e.object->ZqrObjectBase::GCMark(bitmap, words);
        GCMarkForced = false;
        e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
        processed += 1 + GC_State.markedInPlace;
        EndInPlaceMarking();
        if (fresh) {
          GC_State.scanHolder = e.object;
          GC_State.scanNext = 0;
        }
        if (!ScanArray(&processed, timed, minimum)) {
          GC_State.resume = i + 1;
          GC_State.stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
          return false;
        }
        continue;
      }
      const int64_t before = processed;
      const int64_t weight = MarkWeight(e.object);
      processed += weight;
      GCMarkForced = e.forced;
      BeginInPlaceMarking(processed, weight, timed, minimum);
      MarkQueued(e.object, bitmap, words);
      GCMarkForced = false;
      e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
      processed += GC_State.markedInPlace;
      const bool outOfTime = GC_State.inPlaceOutOfTime;
      const int64_t readAt = GC_State.inPlaceReadAt;
      EndInPlaceMarking();
      // The clock is read each time the work crosses a multiple of the check
      // interval: every 32 ordinary objects, and after any large container.
      // A walk marking in place has read it at the multiples it reached.
      const int64_t lastMultiple = processed / kTimeCheckInterval * kTimeCheckInterval;
      if (timed && processed >= minimum && processed / kTimeCheckInterval != before / kTimeCheckInterval &&
          (outOfTime || (lastMultiple > readAt && NowMicros() > GC_State.deadline))) {
        GC_State.resume = i + 1;
        GC_State.stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
        return false;
      }
    }
    if (!feed) break;
    // Every entry so far is marked: the list starts over, so that feeding a
    // large remembered set keeps it as short as the work outstanding. (Grown
    // instead, past 260,000 entries at 10^5 live structs, the step that
    // doubled it spent 2 to 5 ms copying and faulting in the larger block.)
    GC_State.markList.clear();
    i = 0;
    const Feed fed = FeedSnapshot(bitmap, words, &processed, timed, minimum);
    if (fed == Feed::Exhausted) break;
    if (fed == Feed::OutOfTime) {
      GC_State.resume = i;
      GC_State.stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
      return false;
    }
  }
  GC_State.stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
  GC_State.markList.clear();
  GC_State.resume = 0;
  return true;
}

}  // namespace gc

namespace gc {
namespace {

// How a value marked in place counts against the entry's allowance (see
// BeginInPlaceMarking). A lone value keeps the counts in the globals.
struct CGlobalInPlaceCount {
  [[gnu::always_inline]] bool Take() {
    return GC_State.markedInPlace < GC_State.inPlaceAllowance || ExtendInPlaceMarking();
  }
  [[gnu::always_inline]] void Count() {
    ++GC_State.markedInPlace;
    ++GC_State.touched;
  }
  // Nothing to remember: every prototype is pushed (and the push finds it
  // queued or marked already when it has been).
  [[gnu::always_inline]] bool FreshPrototype(const ZqrObjectBase*) { return true; }
};

// A walk keeps them in registers and settles with the globals when it ends
// or reaches the allowance, and pushes a prototype once.
struct CWalkInPlaceCount : CPrototypeMemo {
  int64_t room = GC_State.inPlaceAllowance - GC_State.markedInPlace;
  int64_t marked = 0;

  [[gnu::always_inline]] bool Take() {
    if (room > 0) return true;
    Settle();
    if (!ExtendInPlaceMarking()) return false;
    room = GC_State.inPlaceAllowance - GC_State.markedInPlace;
    return true;
  }
  [[gnu::always_inline]] void Count() {
    --room;
    ++marked;
  }
  void Settle() {
    GC_State.markedInPlace += marked;
    GC_State.touched += static_cast<int32_t>(marked);
    marked = 0;
  }
};

// RValue_MarkRefsInPlace for a value holding `object` (not null).
template <class Count>
[[gnu::always_inline]] inline void MarkHeldInPlace(ZqrObjectBase* object, uint32_t* bitmap, int32_t bitmapWords,
                                                   const CMarkContext& context, Count& count) {
  if (context.capture || !count.Take() || (object->m_flags & OBJECT_FLAG_MARK_QUEUED) ||
      object->m_markStamp >= context.collection || object->m_generation > context.generationLimit ||
      !MarkableInPlace(object)) {
    PushObject(object, false, context);
    return;
  }
  MarkStructInPlace(object, bitmap, bitmapWords, context, count);
}

// The object a value holds that marking would look at, else null.
[[gnu::always_inline]] inline ZqrObjectBase* HeldObject(const RValue* v) {
  const uint32_t kind = RValue_Kind(v);
  return kind == VALUE_OBJECT || kind == VALUE_ACCESSOR ? v->obj : nullptr;
}

template <class Count>
[[gnu::always_inline]] inline void MarkRefInPlace(const RValue* value, uint32_t* bitmap, int32_t bitmapWords,
                                                  const CMarkContext& context, Count& count) {
  if (RValue_Kind(value) == VALUE_ARRAY) {
    if (value->arr && value->arr->holder) PushObject(value->arr->holder, false, context);
    return;
  }
  if (ZqrObjectBase* object = HeldObject(value)) MarkHeldInPlace(object, bitmap, bitmapWords, context, count);
}

}  // namespace
}  // namespace gc

void GC_MarkPush(ZqrObjectBase* object, bool forced) { gc::PushObject(object, forced); }

void RValue_MarkRefs(const RValue* value, ZqrObjectBase* /*parent*/) { gc::PushHeld(value, gc::CMarkContext{}); }

void RValue_MarkRefsInPlace(const RValue* value, uint32_t* bitmap, int32_t bitmapWords) {
  gc::CGlobalInPlaceCount count;
  gc::MarkRefInPlace(value, bitmap, bitmapWords, gc::CMarkContext{}, count);
}

namespace gc {
namespace {

// Marks a walk's values in place, in the order given, exactly as
// RValue_MarkRefsInPlace would one by one, while fetching what later values
// will read: a value enters the window with its cell fetched; kObjectStage
// values later the object it holds (its header and first member) is fetched
// and noted; kHeaderStage values later that header tells which bitmap word
// and which further members marking will touch, and those are fetched;
// kMarkStage values after it entered the value is marked. The misses of a
// few dozen values so overlap instead of each stalling the walk, without
// ever asking for more lines than marking reads.
class CMarkStream {
 public:
  CMarkStream(uint32_t* bitmap, int32_t bitmapWords) : m_bitmap(bitmap), m_words(bitmapWords) {}
  CMarkStream(const CMarkStream&) = delete;
  CMarkStream& operator=(const CMarkStream&) = delete;

  [[gnu::always_inline]] void Add(const RValue* value) {
    __builtin_prefetch(value);
    const uint32_t n = m_added++;
    m_cells[n & kMask] = value;
    if (n >= kMarkStage) {
      // Every stage has a value: no bounds to test.
      FetchObject(n - kObjectStage);
      FetchReach(m_objects[(n - kHeaderStage) & kMask]);
      Mark(n - kMarkStage);
    } else {
      Advance(n);
    }
  }
  // Marks the values still in the window.
  [[gnu::always_inline]] void Finish() {
    for (uint32_t n = m_added; n < m_added + kMarkStage; ++n) Advance(n);
    m_count.Settle();
  }

 private:
  static constexpr uint32_t kObjectStage = 12;
  static constexpr uint32_t kHeaderStage = 30;
  static constexpr uint32_t kMarkStage = 34;
  static constexpr uint32_t kWindow = 64;
  static constexpr uint32_t kMask = kWindow - 1;
  static_assert(kMarkStage < kWindow && (kWindow & kMask) == 0);

  // Runs the stages due when value n (which may lie past the last one) is
  // the newest in the window.
  // (Always inlined, like the stages: the compiler takes a call to a
  // function that only prefetches for one without effects, and drops it.)
  [[gnu::always_inline]] void Advance(uint32_t n) {
    if (n >= kObjectStage && n - kObjectStage < m_added) FetchObject(n - kObjectStage);
    if (n >= kHeaderStage && n - kHeaderStage < m_added) FetchReach(m_objects[(n - kHeaderStage) & kMask]);
    if (n >= kMarkStage && n - kMarkStage < m_added) Mark(n - kMarkStage);
  }

  // Notes the object value i holds, and fetches the line of its header.
  [[gnu::always_inline]] void FetchObject(uint32_t i) {
    ZqrObjectBase* o = HeldObject(m_cells[i & kMask]);
    m_objects[i & kMask] = o;
    if (o) PrefetchHeaderLine(o);
  }

  // What marking the object in place reads beyond its header line: its
  // bitmap word, its further inline members, and the first 32 bytes of an
  // object without the plain-struct shape (its map, when it has one, is
  // read when it is marked).
  [[gnu::always_inline]] void FetchReach(const ZqrObjectBase* o) const {
    // Marked already, or older than the collection reaches: only queued
    // (and the queue test reads no more than the header).
    if (!o || o->m_markStamp >= m_context.collection || o->m_generation > m_context.generationLimit) return;
    PrefetchBitmapWord(o, m_bitmap, m_words);
    PrefetchStartUnlessPlain(o);
    if (o->m_inlineMask > 1) {
      const uint32_t last = 31u - static_cast<uint32_t>(__builtin_clz(o->m_inlineMask));
      __builtin_prefetch(&o->m_inline[last]);
    }
  }

  // Marks value i: its object as noted, or whatever else it holds.
  [[gnu::always_inline]] void Mark(uint32_t i) {
    if (ZqrObjectBase* o = m_objects[i & kMask]) {
      MarkHeldInPlace(o, m_bitmap, m_words, m_context, m_count);
    } else {
      MarkRefInPlace(m_cells[i & kMask], m_bitmap, m_words, m_context, m_count);
    }
  }

  const RValue* m_cells[kWindow];
  ZqrObjectBase* m_objects[kWindow];
  uint32_t m_added = 0;
  uint32_t* m_bitmap;
  int32_t m_words;
  const CMarkContext m_context;
  CWalkInPlaceCount m_count;
};

}  // namespace
}  // namespace gc

void GC_MarkMembersInPlace(const OpenHashMap* map, uint32_t* bitmap, int32_t bitmapWords) {
  // Buckets are read in order, eight (three lines) at a time: fetched far
  // enough ahead that the cells they name can be asked for at once.
  constexpr uint32_t kBucketsAhead = 24;
  gc::CMarkStream stream(bitmap, bitmapWords);
  const OpenHashMapBucket* buckets = &map->Bucket(0);
  const uint32_t capacity = map->Capacity();
  for (uint32_t group = 0; group < capacity; group += 8) {
    if (group + kBucketsAhead < capacity) {
      const char* ahead = reinterpret_cast<const char*>(&buckets[group + kBucketsAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
      __builtin_prefetch(ahead + 191);
    }
    const uint32_t end = capacity - group > 8 ? group + 8 : capacity;
    for (uint32_t b = group; b < end; ++b) {
      if (buckets[b].hash != 0) stream.Add(static_cast<const RValue*>(buckets[b].value));
    }
  }
  stream.Finish();
}

void GC_MarkValuesInPlace(const RValue* values, int32_t count, uint32_t* bitmap, int32_t bitmapWords) {
  gc::CMarkStream stream(bitmap, bitmapWords);
  for (int32_t i = 0; i < count; ++i) stream.Add(&values[i]);
  stream.Finish();
}

namespace gc {
namespace {

// ZqrObjectBase::GCMark (which calls it): the object's own mark, then what
// it holds, in the order of its fields.
bool MarkObjectFields(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords) {
  if (!GCMarkForced && o->m_generation > GCMarkGenerationLimit) return false;
  GCMarkForced = false;
  if (o->m_markStamp >= GCCollectionNumber) return false;
  StampObject(o, bitmap, bitmapWords, GCCollectionNumber);
  ++GC_State.touched;
  const CMarkContext context;
  if (o->m_prototype) PushObject(o->m_prototype, false, context);
  CGlobalInPlaceCount count;
  if (const OpenHashMap* map = o->m_map; !map) {
    for (uint32_t mask = o->m_inlineMask; mask != 0; mask &= mask - 1) {
      MarkRefInPlace(&o->m_inline[__builtin_ctz(mask)], bitmap, bitmapWords, context, count);
    }
  } else if (map->Capacity() <= kQueuedSmallMapCapacity) {
    // Bucket by bucket: from the queue its cells were fetched ahead (see
    // PrefetchQueued), and a stream would not get ahead of so few.
    for (uint32_t b = 0; b < map->Capacity(); ++b) {
      const OpenHashMapBucket& bucket = map->Bucket(b);
      if (bucket.hash != 0)
        MarkRefInPlace(static_cast<const RValue*>(bucket.value), bitmap, bitmapWords, context, count);
    }
  } else {
    GC_MarkMembersInPlace(map, bitmap, bitmapWords);
  }
  if (o->m_slots) GC_MarkValuesInPlace(o->m_slots, static_cast<int32_t>(o->m_slotCount), bitmap, bitmapWords);
  PushWeakRefs(o, context);
  return true;
}

}  // namespace
}  // namespace gc

bool GC_MarkObject(ZqrObjectBase* object, uint32_t* bitmap, int32_t bitmapWords) {
  return gc::MarkObjectFields(object, bitmap, bitmapWords);
}

void GC_MarkBit(uint32_t* bitmap, int32_t bitmapWords, int32_t slot) { gc::MarkBit(bitmap, bitmapWords, slot); }

void GC_CountTouched() { ++GC_State.touched; }

int32_t GC_MarkListLength() {
  int32_t n = 0;
  for (size_t i = GC_State.resume; i < GC_State.markList.size(); ++i) {
    if (GC_State.markList[i].object) ++n;
  }
  return n;
}

void GC_EnumerateReferences(ZqrObjectBase* object, std::vector<ZqrObjectBase*>* out) {
  const uint32_t stamp = object->m_markStamp;
  const int32_t flags = object->m_flags;
  const int32_t touched = GC_State.touched;
  const bool forced = GCMarkForced;
  object->m_markStamp = 0;
  GCMarkForced = true;
  GC_State.capture = out;
  uint32_t noBitmap = 0;
  object->GCMark(&noBitmap, 0);
  GC_State.capture = nullptr;
  GCMarkForced = forced;
  object->m_markStamp = stamp;
  object->m_flags = flags;
  GC_State.touched = touched;
}
