// With-statement iteration: targets, collection order and restoration.
// Invariants: a list block starts with its null entry and is freed exactly
// once (by End or FreeList); the global with-list is empty again before a
// collection returns; only active instances (created, neither destroyed
// nor deactivated) are ever stored or put into self.
#include "engine/script/With.h"

#include <vector>

#include "engine/script/WithLists.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"

namespace {

// Turns a with target into a fixed set of instances and steps through it from the last to the
// first. WithIteration_Begin saves self and other, picks a path by the target's kind and number,
// and puts the first instance to visit straight into self; the others wait in a block that
// WithIteration_Next walks backwards. Object targets pass through the shared global with-list,
// while -3 counts and fills its block directly. WithIteration_End must follow Begin whatever it
// returned, since it frees the block and restores the saved pair.
constexpr uint32_t kActiveBit = INSTANCE_CREATED;
// One set bit of this mask is enough to make an instance inactive, even when the created bit is
// set.
constexpr uint32_t kInactiveBits = 0x100003;
// Splits the non-negative targets: 99999 is still taken as an object index, 100000 is looked up as
// an instance id.
constexpr int32_t kInstanceIdBase = 100000;

// Goes up in AllocateList and down in WithIteration_FreeList, so it returns to zero when every
// Begin has had its End or FreeList.
int32_t g_liveLists = 0;

// The kind is tested before the cast because the list visitors receive plain objects; null and
// other kinds come back as null, which IsActive accepts.
CInstance* AsInstance(ZqrObjectBase* object) {
  return (object && object->m_kind == OBJECT_KIND_INSTANCE) ? static_cast<CInstance*>(object) : nullptr;
}

bool IsActive(const CInstance* instance) {
  return instance && (instance->m_instanceFlags & kActiveBit) && !(instance->m_instanceFlags & kInactiveBits);
}

// The slot count includes the leading null but not the instance that goes into self, so n
// instances need exactly n slots. A failed allocation is not counted as live.
CInstance** AllocateList(int32_t slots) {
  auto* list = static_cast<CInstance**>(
      MemoryManager_Allocate(sizeof(CInstance*) * static_cast<size_t>(slots), __FILE__, __LINE__, true));
  if (list) ++g_liveLists;
  return list;
}

// A list holding only its null: the body runs once, with no further entries.
void SingleRun(WithIterationSet* set) {
  set->list = AllocateList(1);
  if (set->list) set->list[0] = nullptr;
  // With the cursor at list + 1, the first Next reads the null and stops. If the allocation
  // failed, the null cursor stops it too, so the body still runs once.
  set->cursor = set->list ? set->list + 1 : nullptr;
}

int32_t CollectRoom(WithIterationSet* set, CInstance** self, CInstance** other) {
  struct Count {
    int32_t n = 0;
  } count;
  // The first walk only counts, because the block is allocated once at its final size. Returning
  // false keeps the walk going.
  WithLists_ForEach(WithList::Room, 0, [](ZqrObjectBase* o, void* user) {
    if (IsActive(AsInstance(o))) ++static_cast<Count*>(user)->n;
    return false;
  }, &count);
  if (count.n == 0) return 0;
  CInstance** list = AllocateList(count.n);
  if (!list) return 0;
  struct Fill {
    CInstance** list;
    int32_t size;
    int32_t next;
    // Trails one instance behind the walk, so that the final one never enters the block. With A,
    // B, C active the block becomes null, A, B and C goes to self; the body then visits C, B, A.
    CInstance* last;
  } fill{list, count.n, 1, nullptr};
  list[0] = nullptr;
  WithLists_ForEach(WithList::Room, 0, [](ZqrObjectBase* o, void* user) {
    auto* f = static_cast<Fill*>(user);
    CInstance* instance = AsInstance(o);
    if (!IsActive(instance)) return false;
    // Every active instance but the last goes into the list; the last one
    // seen is held back for self.
    if (f->last && f->next < f->size) f->list[f->next++] = f->last;
    f->last = instance;
    return false;
  }, &fill);
  set->list = list;
  // Points just past the last stored entry. For a single active instance next is still 1, so Next
  // meets the null at once.
  set->cursor = list + fill.next;
  *other = set->savedSelf;
  *self = fill.last;
  return fill.next;
}

struct QueueFilter {
  int32_t objectIndex;
};

bool AppendIfActive(ZqrObjectBase* o, void*) {
  CInstance* instance = AsInstance(o);
  if (IsActive(instance)) WithIteration_AppendInstance(instance);
  return false;
}

// Without a service to answer, only an exact object index matches; instances of descendant objects
// are then not recognised.
bool BelongsTo(CInstance* instance, int32_t objectIndex) {
  bool known = false;
  const bool belongs = WithLists_BelongsTo(instance, objectIndex, &known);
  return known ? belongs : instance->m_objectIndex == objectIndex;
}

bool AppendQueued(ZqrObjectBase* o, void* user) {
  CInstance* instance = AsInstance(o);
  if (IsActive(instance) && BelongsTo(instance, static_cast<QueueFilter*>(user)->objectIndex)) {
    WithIteration_AppendInstance(instance);
  }
  return false;
}

void AppendQueue(WithList list, const InstancePtrList& fallback, int32_t objectIndex) {
  QueueFilter filter{objectIndex};
  // An installed service settles the matter even if it visited nothing; the fallback queue is read
  // only when there is none.
  if (WithLists_ForEach(list, objectIndex, &AppendQueued, &filter)) return;
  // Without a list service, the instance record's own step queues.
  for (int32_t i = 0; i < fallback.count; ++i) AppendQueued(fallback.items[i], &filter);
}

}  // namespace

int32_t WithIteration_LiveLists() { return g_liveLists; }

void WithIteration_Collect(int32_t target, void (*add)(CInstance* instance, void* cookie), void* cookie) {
  WithIterationSet set;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  RValue value;
  RValue_InitReal(&value, double(target));
  // The visits are gathered first, so the block is already freed and the set closed before add is
  // called for the first time.
  std::vector<CInstance*> visited;
  if (WithIteration_Begin(&set, &self, &other, &value) > 0) {
    do visited.push_back(self);
    while (WithIteration_Next(&set, &self));
  }
  WithIteration_End(&set, &self, &other);
  // The body visits the collection from its end.
  for (auto it = visited.rbegin(); it != visited.rend(); ++it) add(*it, cookie);
}

int32_t WithIteration_CollectObject(WithIterationSet* set, CInstance** self, CInstance** other, int32_t objectIndex) {
  if (!Object_Find(objectIndex)) return 0;
  // The with-list is global, so it must start empty or entries from elsewhere would join this
  // collection.
  WithIteration_Clear();
  WithLists_ForEach(WithList::Object, objectIndex, &AppendIfActive, nullptr);
  // Instances waiting in the two change queues are added after the object's own list and filtered
  // by object index, which also makes them earlier in visiting order.
  AppendQueue(WithList::PendingChange, Instance_ObjectChanged, objectIndex);
  AppendQueue(WithList::ActivationChange, Instance_ActivationChanged, objectIndex);
  const int32_t count = WithIteration_Count();
  if (count == 0) return 0;
  CInstance** list = AllocateList(count);
  if (!list) {
    // The entries collected so far must go, or the with-list would not be empty on return.
    WithIteration_Clear();
    return 0;
  }
  *other = set->savedSelf;
  list[0] = nullptr;
  // Takes the first count - 1 entries and leaves the last for self. For a queue A, B, C the block
  // is null, A, B, and the final pop empties the with-list.
  for (int32_t i = 1; i < count; ++i) list[i] = WithIteration_PopFirst();
  *self = WithIteration_PopFirst();
  set->list = list;
  set->cursor = list + count;
  return count;
}

int32_t WithIteration_Begin(WithIterationSet* set, CInstance** self, CInstance** other, const RValue* target) {
  // Saved and cleared before any return, so End and FreeList work even when the body never runs.
  set->savedSelf = *self;
  set->savedOther = *other;
  set->list = nullptr;
  set->cursor = nullptr;
  switch (RValue_Kind(target)) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF:
      break;
    case VALUE_UNDEFINED:
      return -1;
    case VALUE_OBJECT:
      // A null object designates nothing: the body never runs without self.
      if (!target->obj) return 0;
      SingleRun(set);
      *other = set->savedSelf;
      *self = reinterpret_cast<CInstance*>(target->obj);
      return 1;
    default:
      Error_Raise("invalid with reference");
      return 0;
  }
  const int32_t n = RValue_GetInt32(target);
  if (n >= kInstanceIdBase) {
    CInstance* instance = AsInstance(WithLists_LookupId(n));
    if (!IsActive(instance)) return 0;
    SingleRun(set);
    *other = set->savedSelf;
    *self = instance;
    return 1;
  }
  if (n >= 0) return WithIteration_CollectObject(set, self, other, n);
  switch (n) {
    // Self stays as it is and other becomes the same instance for the body.
    case -1: case -6:
      SingleRun(set);
      *other = set->savedSelf;
      return 1;
    case -2:
      // Self and other trade places; both are taken from the saved values, so the order of the
      // assignments does not matter.
      SingleRun(set);
      *self = set->savedOther;
      *other = set->savedSelf;
      return 1;
    case -3:
      return CollectRoom(set, self, other);
    case -4: case -5: case -7:
      return -1;
    default:
      return 0;
  }
}

bool WithIteration_Next(WithIterationSet* set, CInstance** self) {
  if (!set->list || !set->cursor || set->cursor <= set->list) return false;
  CInstance* next = *(set->cursor - 1);
  // The cursor does not move on the null, so further calls keep returning false.
  if (!next) return false;
  --set->cursor;
  *self = next;
  return true;
}

void WithIteration_FreeList(WithIterationSet* set) {
  // Makes a second call harmless: the pointer is cleared below, so the block is released and
  // counted down once.
  if (!set->list) return;
  MemoryManager_Release(set->list);
  --g_liveLists;
  set->list = nullptr;
  set->cursor = nullptr;
}

void WithIteration_End(WithIterationSet* set, CInstance** self, CInstance** other) {
  WithIteration_FreeList(set);
  *self = set->savedSelf;
  *other = set->savedOther;
}
