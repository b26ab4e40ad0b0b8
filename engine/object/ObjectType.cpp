// The object table, object records, their instance lists and the linking of
// parents with the inheritance and widening of events.
// Invariants: the table iterates bucket by bucket (index & 511), each bucket
// in insertion order, and a dense index gives Object_Get one probe; every
// CEvent is owned by the object named in its owner field and freed with it,
// children and other keys only borrow it; instance-list nodes come from one free list and
// go back to it; the node index holds exactly the nodes linked in some list.
#include "engine/object/ObjectType.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/script/CodeExecution.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/RValue.h"

namespace {

constexpr int32_t kBuckets = 512;

struct ObjectTable {
  std::vector<CObjectType*> buckets[kBuckets];
  std::vector<CObjectType*> byIndex;  // dense, null for empty slots
  // Every object of the table, by address: an instance the collector reclaims
  // after the table was freed must not reach its freed object.
  std::unordered_set<const CObjectType*> live;
  // Names to the first index in table order, made on the first look-up after
  // an insert: scripts look objects up by name every frame.
  std::unordered_map<std::string_view, int32_t> byName;
  bool byNameStale = true;
  int32_t count = 0;
  int32_t internalIndex = 0;
  bool anyManaged = false;
};
ObjectTable* g_table = nullptr;

// Nodes of the instance lists, recycled through a free list.
ObjectInstanceNode* g_freeNodes = nullptr;

ObjectInstanceNode* NewNode() {
  if (g_freeNodes == nullptr) {
    constexpr int kBlock = 256;
    auto* block = static_cast<ObjectInstanceNode*>(std::malloc(sizeof(ObjectInstanceNode) * kBlock));
    if (block == nullptr) std::abort();
    for (int i = 0; i < kBlock; ++i) {
      block[i].next = g_freeNodes;
      g_freeNodes = &block[i];
    }
  }
  ObjectInstanceNode* node = g_freeNodes;
  g_freeNodes = node->next;
  return node;
}

void FreeNode(ObjectInstanceNode* node) {
  node->next = g_freeNodes;
  node->instance = nullptr;
  g_freeNodes = node;
}

}  // namespace

uint32_t ObjectEventHash(int64_t key) {
  const uint64_t mixed = uint64_t(key) * 0x9E3779B97F4A7C55ull;
  const uint32_t hash = (uint32_t(mixed >> 32) + 1u) & 0x7FFFFFFFu;
  return hash != 0 ? hash : 1u;  // 0 marks an empty cell
}

uint32_t ObjectChildHash(int32_t index) {
  const uint32_t hash = (1u - uint32_t(index) * 0x61C8864Fu) & 0x7FFFFFFFu;
  return hash != 0 ? hash : 1u;
}

// ---------------------------------------------------------------------------
// Instance lists

namespace {

// The node index: (list, instance) -> the first node of the instance in the
// list, the others chained through nextSame. Open addressing with linear
// probing and backward-shift deletion, so no tombstones build up.
struct NodeIndexSlot {
  const ObjectInstanceList* list;
  const CInstance* instance;
  ObjectInstanceNode* node;  // null: empty slot
};

struct NodeIndex {
  std::vector<NodeIndexSlot> slots;
  size_t used = 0;
};
NodeIndex g_nodeIndex;

size_t NodeIndexHash(const ObjectInstanceList* list, const CInstance* instance) {
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(instance)) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(reinterpret_cast<uintptr_t>(list)) * 0xC2B2AE3D27D4EB4Full;
  return size_t(h ^ (h >> 29));
}

// The slot holding the key, or the empty slot where it would go.
NodeIndexSlot* NodeIndexProbe(const ObjectInstanceList* list, const CInstance* instance) {
  const size_t mask = g_nodeIndex.slots.size() - 1;
  for (size_t at = NodeIndexHash(list, instance) & mask;; at = (at + 1) & mask) {
    NodeIndexSlot& slot = g_nodeIndex.slots[at];
    if (slot.node == nullptr || (slot.list == list && slot.instance == instance)) return &slot;
  }
}

NodeIndexSlot* NodeIndexFind(const ObjectInstanceList* list, const CInstance* instance) {
  if (g_nodeIndex.used == 0) return nullptr;
  NodeIndexSlot* slot = NodeIndexProbe(list, instance);
  return slot->node ? slot : nullptr;
}

void NodeIndexGrow() {
  std::vector<NodeIndexSlot> old(g_nodeIndex.slots.empty() ? 256 : g_nodeIndex.slots.size() * 2, NodeIndexSlot{});
  old.swap(g_nodeIndex.slots);
  for (const NodeIndexSlot& slot : old) {
    if (slot.node) *NodeIndexProbe(slot.list, slot.instance) = slot;
  }
}

void NodeIndexAdd(const ObjectInstanceList* list, ObjectInstanceNode* node) {
  if ((g_nodeIndex.used + 1) * 2 > g_nodeIndex.slots.size()) NodeIndexGrow();
  NodeIndexSlot* slot = NodeIndexProbe(list, node->instance);
  if (slot->node == nullptr) {
    *slot = NodeIndexSlot{list, node->instance, node};
    ++g_nodeIndex.used;
    return;
  }
  // A second node of the instance in one list: it is the last in list order.
  ObjectInstanceNode* last = slot->node;
  while (last->nextSame) last = last->nextSame;
  last->nextSame = node;
}

void NodeIndexErase(NodeIndexSlot* slot) {
  const size_t mask = g_nodeIndex.slots.size() - 1;
  size_t hole = size_t(slot - g_nodeIndex.slots.data());
  g_nodeIndex.slots[hole] = NodeIndexSlot{};
  --g_nodeIndex.used;
  // Pull back the entries after the hole that could not sit in their home slot.
  for (size_t at = (hole + 1) & mask;; at = (at + 1) & mask) {
    NodeIndexSlot& next = g_nodeIndex.slots[at];
    if (next.node == nullptr) return;
    const size_t home = NodeIndexHash(next.list, next.instance) & mask;
    if (((at - home) & mask) < ((at - hole) & mask)) continue;
    g_nodeIndex.slots[hole] = next;
    next = NodeIndexSlot{};
    hole = at;
  }
}

// Drops the node (the first of its instance in the list) from the index.
void NodeIndexDropFirst(NodeIndexSlot* slot) {
  ObjectInstanceNode* node = slot->node;
  if (node->nextSame)
    slot->node = node->nextSame;
  else
    NodeIndexErase(slot);
}

void UnlinkNode(ObjectInstanceList* list, ObjectInstanceNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    list->head = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    list->tail = node->previous;
  --list->count;
}

}  // namespace

void ObjectInstanceList_Append(ObjectInstanceList* list, CInstance* instance) {
  ObjectInstanceNode* node = NewNode();
  node->instance = instance;
  node->next = nullptr;
  node->nextSame = nullptr;
  node->previous = list->tail;
  if (list->tail)
    list->tail->next = node;
  else
    list->head = node;
  list->tail = node;
  ++list->count;
  NodeIndexAdd(list, node);
}

bool ObjectInstanceList_Remove(ObjectInstanceList* list, CInstance* instance) {
  NodeIndexSlot* slot = NodeIndexFind(list, instance);
  if (slot == nullptr) return false;
  ObjectInstanceNode* node = slot->node;
  NodeIndexDropFirst(slot);
  UnlinkNode(list, node);
  FreeNode(node);
  return true;
}

void ObjectInstanceList_Clear(ObjectInstanceList* list) {
  ObjectInstanceNode* node = list->head;
  while (node) {
    ObjectInstanceNode* next = node->next;
    // Nodes go in list order, so each is the first of its instance when reached.
    if (NodeIndexSlot* slot = NodeIndexFind(list, node->instance)) NodeIndexDropFirst(slot);
    FreeNode(node);
    node = next;
  }
  *list = ObjectInstanceList{};
}

// ---------------------------------------------------------------------------
// Records

CObjectType::CObjectType(int32_t index) : m_index(index) {}

CObjectType::~CObjectType() {
  ObjectInstanceList_Clear(&m_ownInstances);
  ObjectInstanceList_Clear(&m_allInstances);
  for (CEvent* event : m_ownedEvents) delete event;
  std::free(m_name);
  std::free(m_physics.vertices);
}

bool CObjectType::HasAncestor(int32_t index) const {
  int32_t parent = m_parentIndex;
  while (parent >= 0) {
    if (parent == index) return true;
    const CObjectType* record = Object_Get(parent);
    if (record == nullptr) return false;
    parent = record->m_parentIndex;
  }
  return false;
}

void CObjectType::MarkQueried() {
  if (m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) return;
  m_flags |= OBJECT_QUERIED;
  for (uint32_t i = 0; i < m_children.Capacity(); ++i) {
    const ChildMap::Cell& cell = m_children.At(i);
    if (cell.hash != 0 && cell.value) cell.value->MarkQueried();
  }
}

void CEvent::Execute(CInstance* self, CInstance* other) const {
  if (m_code == nullptr) return;
  const uint8_t savedRelative = Argument_Relative;
  Argument_Relative = 0;
  struct Restore {
    uint8_t saved;
    ~Restore() { Argument_Relative = saved; }
  } restore{savedRelative};
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  struct Release {
    RValue* v;
    ~Release() { RValue_Free(v); }
  } release{&result};
  Code_ExecuteChecked(self, other, m_code, &result, 0);
}

// ---------------------------------------------------------------------------
// The table

void Object_InitTable() {
  Object_FreeAll();
  g_table = new ObjectTable();
}

void Object_FreeAll() {
  if (g_table == nullptr) return;
  for (std::vector<CObjectType*>& bucket : g_table->buckets) {
    for (CObjectType* object : bucket) delete object;
  }
  delete g_table;
  g_table = nullptr;
}

bool Object_Insert(CObjectType* object) {
  if (g_table == nullptr) g_table = new ObjectTable();
  const int32_t index = object->m_index;
  if (index < 0) return false;
  if (size_t(index) >= g_table->byIndex.size()) g_table->byIndex.resize(size_t(index) + 1, nullptr);
  if (g_table->byIndex[size_t(index)] != nullptr) return false;
  g_table->byIndex[size_t(index)] = object;
  g_table->buckets[index & (kBuckets - 1)].push_back(object);
  g_table->live.insert(object);
  g_table->byNameStale = true;
  if (index >= g_table->count) g_table->count = index + 1;
  return true;
}

CObjectType* Object_Get(int32_t index) {
  if (g_table == nullptr || index < 0 || size_t(index) >= g_table->byIndex.size()) return nullptr;
  return g_table->byIndex[size_t(index)];
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

int32_t Object_Count() { return g_table ? g_table->count : 0; }
int32_t Object_InternalIndex() { return g_table ? g_table->internalIndex : 0; }
bool Object_AnyManaged() { return g_table && g_table->anyManaged; }

void Object_SetCounts(int32_t count, int32_t internalIndex) {
  if (g_table == nullptr) g_table = new ObjectTable();
  g_table->count = count;
  g_table->internalIndex = internalIndex;
}
void Object_SetAnyManaged() {
  if (g_table == nullptr) g_table = new ObjectTable();
  g_table->anyManaged = true;
}

const char* Object_GetName(int32_t index) {
  const CObjectType* object = Object_Get(index);
  if (object == nullptr) return "<undefined>";
  return object->m_name;
}

void Object_ForEach(void (*visit)(CObjectType* object, void* user), void* user) {
  if (g_table == nullptr) return;
  for (const std::vector<CObjectType*>& bucket : g_table->buckets) {
    for (CObjectType* object : bucket) visit(object, user);
  }
}

int32_t Object_FindByName(const char* name) {
  if (g_table == nullptr || name == nullptr) return -1;
  if (g_table->byNameStale) {
    g_table->byName.clear();
    for (const std::vector<CObjectType*>& bucket : g_table->buckets) {
      for (const CObjectType* object : bucket) {
        if (object->m_name) g_table->byName.emplace(object->m_name, object->m_index);
      }
    }
    g_table->byNameStale = false;
  }
  const auto found = g_table->byName.find(name);
  return found == g_table->byName.end() ? -1 : found->second;
}

void Object_ListIndices(std::vector<int32_t>* out) {
  if (g_table == nullptr) return;
  const size_t prefix = std::strlen(OBJECT_INTERNAL_PREFIX);
  for (const std::vector<CObjectType*>& bucket : g_table->buckets) {
    for (const CObjectType* object : bucket) {
      if (object->m_name && std::strncmp(object->m_name, OBJECT_INTERNAL_PREFIX, prefix) == 0) continue;
      out->push_back(object->m_index);
    }
  }
}

void Object_ClearAllInstanceLists() {
  Object_ForEach(
      [](CObjectType* object, void*) {
        ObjectInstanceList_Clear(&object->m_ownInstances);
        ObjectInstanceList_Clear(&object->m_allInstances);
      },
      nullptr);
}

CEvent* Object_FindEvent(const CObjectType* object, int32_t type, int32_t number) {
  return object ? object->m_events.Find(Event_Key(type, number)) : nullptr;
}

bool Object_HasEvent(const CObjectType* object, int32_t type, int32_t number) {
  return Object_FindEvent(object, type, number) != nullptr;
}

void Object_AddInstance(CObjectType* object, CInstance* instance) {
  if (object == nullptr) return;
  ObjectInstanceList_Append(&object->m_ownInstances, instance);
  for (CObjectType* o = object; o; o = o->m_parent) ObjectInstanceList_Append(&o->m_allInstances, instance);
}

void Object_RemoveInstance(CObjectType* object, CInstance* instance) {
  if (object == nullptr || g_table == nullptr || g_table->live.count(object) == 0) return;
  ObjectInstanceList_Remove(&object->m_ownInstances, instance);
  for (CObjectType* o = object; o; o = o->m_parent) ObjectInstanceList_Remove(&o->m_allInstances, instance);
}

// ---------------------------------------------------------------------------
// Parents, inheritance and widening

namespace {

// A parent index that names a record (the chain stops at anything else).
CObjectType* ParentRecord(const CObjectType* object) {
  const int32_t parent = object->m_parentIndex;
  if (parent < 0 || parent >= OBJECT_INDEX_LIMIT) return nullptr;
  return Object_Get(parent);
}

// A parent chain that comes back on itself would never end; the link that
// closes the loop is cut, and the object it leaves from keeps no parent.
void BreakParentCycles() {
  std::vector<uint8_t> state(g_table->byIndex.size(), 0);  // 0 new, 1 on the walk, 2 done
  std::vector<CObjectType*> walk;
  std::pair<std::vector<uint8_t>*, std::vector<CObjectType*>*> scratch(&state, &walk);
  Object_ForEach(
      [](CObjectType* start, void* user) {
        auto* s = static_cast<std::pair<std::vector<uint8_t>*, std::vector<CObjectType*>*>*>(user);
        std::vector<uint8_t>& mark = *s->first;
        std::vector<CObjectType*>& path = *s->second;
        path.clear();
        for (CObjectType* o = start; o && mark[size_t(o->m_index)] == 0; o = ParentRecord(o)) {
          mark[size_t(o->m_index)] = 1;
          path.push_back(o);
          CObjectType* parent = ParentRecord(o);
          if (parent && mark[size_t(parent->m_index)] == 1) {
            DebugConsole->Output(
                "Corrupt game data: chunk OBJT, object %d (%s) is its own ancestor; its parent %d is "
                "cleared\n",
                o->m_index, o->m_name ? o->m_name : "", o->m_parentIndex);
            o->m_parentIndex = -1;
            break;
          }
        }
        for (CObjectType* o : path) mark[size_t(o->m_index)] = 2;
      },
      &scratch);
}

void InheritEvents(CObjectType* object) {
  for (const CObjectType* ancestor = ParentRecord(object); ancestor; ancestor = ParentRecord(ancestor)) {
    for (uint32_t i = 0; i < ancestor->m_events.Capacity(); ++i) {
      const EventMap::Cell& cell = ancestor->m_events.At(i);
      if (cell.hash == 0) continue;
      if (object->m_events.Find(cell.key) == nullptr) object->m_events.Insert(cell.key, cell.value);
    }
  }
}

constexpr int64_t kCollisionBase = int64_t(EVENT_COLLISION) << 32;
bool IsCollisionKey(int64_t key) { return (key >> 32) == EVENT_COLLISION; }

void AddCollisionEventForChildren(CObjectType* object, const CObjectType* other, CEvent* handler) {
  for (uint32_t i = 0; i < other->m_children.Capacity(); ++i) {
    const ChildMap::Cell& cell = other->m_children.At(i);
    if (cell.hash == 0 || cell.value == nullptr) continue;
    const int64_t key = kCollisionBase | int64_t(cell.value->m_index);
    if (object->m_events.Find(key) != nullptr) continue;
    object->m_events.Insert(key, handler);
    AddCollisionEventForChildren(object, cell.value, handler);
  }
}

void ExpandCollisionEvents(CObjectType* object) {
  if (object->m_flags & OBJECT_COLLISIONS_WIDENED) return;
  object->m_flags |= OBJECT_COLLISIONS_WIDENED;
  if (object->m_parent) ExpandCollisionEvents(object->m_parent);
  std::vector<std::pair<CEvent*, const CObjectType*>> pairs;
  for (uint32_t i = 0; i < object->m_events.Capacity(); ++i) {
    const EventMap::Cell& cell = object->m_events.At(i);
    if (cell.hash == 0 || !IsCollisionKey(cell.key)) continue;
    const CObjectType* other = Object_Get(int32_t(cell.key & 0xFFFFFFFF));
    if (other && other->m_children.Count() > 0) pairs.emplace_back(cell.value, other);
  }
  for (const auto& [handler, other] : pairs) AddCollisionEventForChildren(object, other, handler);
  if (const CObjectType* parent = object->m_parent) {
    for (uint32_t i = 0; i < parent->m_events.Capacity(); ++i) {
      const EventMap::Cell& cell = parent->m_events.At(i);
      if (cell.hash == 0 || !IsCollisionKey(cell.key)) continue;
      if (!Object_Exists(int32_t(cell.key & 0xFFFFFFFF))) continue;
      if (object->m_events.Find(cell.key) == nullptr) object->m_events.Insert(cell.key, cell.value);
    }
  }
}

}  // namespace

void Object_LinkParents() {
  if (g_table == nullptr) return;
  BreakParentCycles();
  Object_ForEach(
      [](CObjectType* object, void*) {
        CObjectType* parent = ParentRecord(object);
        object->m_parent = parent;
        if (parent) parent->m_children.Insert(object->m_index, object);
      },
      nullptr);
  const int64_t start = Timing_Microseconds();
  Object_ForEach([](CObjectType* object, void*) { InheritEvents(object); }, nullptr);
  Object_ForEach([](CObjectType* object, void*) { ExpandCollisionEvents(object); }, nullptr);
  const int64_t elapsed = Timing_Microseconds() - start;
  OutputConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(elapsed));
}
