// Objects: the class of a group of instances, its event map with inherited
// and widened handlers, its two instance lists, and the object table.
// Invariants: records are only added while the OBJT chunk loads (and the
// internal object after it) and only freed at shutdown, so a record pointer
// stays valid for the whole run; an object's event map already holds every
// handler it inherits, so dispatch never walks parents; the all-instances
// list of an object holds its own instances and those of every descendant;
// parent chains never form a cycle (the loader breaks them).
#pragma once

#include <cstdint>
#include <vector>

class CCode;
class CInstance;
class CObjectType;

// ---------------------------------------------------------------------------
// Object flags

constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJECT_COLLIDES = 0x10;
constexpr uint32_t OBJECT_QUERIED = 0x20;
constexpr uint32_t OBJECT_COLLISIONS_WIDENED = 0x40;
constexpr uint32_t OBJECT_MANAGED = 0x80;

constexpr int32_t OBJECT_INDEX_LIMIT = 100000;  // below: object indexes; from here: instance ids
constexpr const char* OBJECT_INTERNAL_PREFIX = "__ZqrInternalObject__";

// Event types.
enum EventType : int32_t {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_CLEANUP = 12,
  EVENT_GESTURE = 13,
  EVENT_PRECREATE = 14,
  EVENT_TYPE_COUNT = 15,
};

inline int64_t Event_Key(int32_t type, int32_t number) {
  return int64_t(uint64_t(uint32_t(type)) << 32) | int64_t(number);
}

// A handler: its code entry (null: the event exists but runs nothing) and
// the object that defines it. Children that inherit it share the record.
class CEvent {
 public:
  CEvent(CCode* code, int32_t owner) : m_code(code), m_owner(owner) {}
  // Runs the code with argument_relative reading false meanwhile.
  void Execute(CInstance* self, CInstance* other) const;

  CCode* m_code;
  int32_t m_owner;
};

// ---------------------------------------------------------------------------
// Open-addressing maps with Robin Hood displacement. Cells keep a 31-bit
// hash; 0 marks an empty cell. Iteration goes in cell order.

template <class Key, class Value, uint32_t (*HashOf)(Key)>
class CRobinMap {
 public:
  struct Cell {
    Value value;
    Key key;
    uint32_t hash;
  };

  explicit CRobinMap(uint32_t capacity) : m_cells(capacity, Cell{}) {}

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return uint32_t(m_cells.size()); }
  const Cell& At(uint32_t i) const { return m_cells[i]; }

  // Inserting an existing key replaces its value.
  void Insert(Key key, Value value) {
    if (m_count + 1 > uint32_t(double(m_cells.size()) * 0.6)) Grow();
    Place(key, value, HashOf(key));
  }

  Value Find(Key key) const {
    const uint32_t hash = HashOf(key);
    const uint32_t mask = Capacity() - 1;
    uint32_t slot = hash & mask;
    for (uint32_t distance = 0;; ++distance) {
      const Cell& cell = m_cells[slot];
      if (cell.hash == 0) return Value{};
      if (((slot - cell.hash) & mask) < distance) return Value{};
      if (cell.hash == hash && cell.key == key) return cell.value;
      slot = (slot + 1) & mask;
    }
  }

  void Clear() {
    for (Cell& cell : m_cells) cell = Cell{};
    m_count = 0;
  }

 private:
  void Place(Key key, Value value, uint32_t hash) {
    const uint32_t mask = Capacity() - 1;
    uint32_t slot = hash & mask;
    uint32_t distance = 0;
    for (;;) {
      Cell& cell = m_cells[slot];
      if (cell.hash == 0) {
        cell = Cell{value, key, hash};
        ++m_count;
        return;
      }
      if (cell.hash == hash && cell.key == key) {
        cell.value = value;
        return;
      }
      const uint32_t residentDistance = (slot - cell.hash) & mask;
      if (residentDistance < distance) {
        Cell incoming{value, key, hash};
        std::swap(cell, incoming);
        key = incoming.key;
        value = incoming.value;
        hash = incoming.hash;
        distance = residentDistance;
      }
      slot = (slot + 1) & mask;
      ++distance;
    }
  }

  void Grow() {
    std::vector<Cell> old(m_cells.size() * 2, Cell{});
    old.swap(m_cells);
    m_count = 0;
    for (const Cell& cell : old) {
      if (cell.hash != 0) Place(cell.key, cell.value, cell.hash);
    }
  }

  std::vector<Cell> m_cells;
  uint32_t m_count = 0;
};

uint32_t ObjectEventHash(int64_t key);
uint32_t ObjectChildHash(int32_t index);
using EventMap = CRobinMap<int64_t, CEvent*, &ObjectEventHash>;
using ChildMap = CRobinMap<int32_t, CObjectType*, &ObjectChildHash>;

// ---------------------------------------------------------------------------
// Instance lists

// Lists keep their order (appends go to the tail); an index keyed by list
// and instance finds an instance's node, so removal does not walk the list.
struct ObjectInstanceNode {
  ObjectInstanceNode* next;
  ObjectInstanceNode* previous;
  CInstance* instance;
  ObjectInstanceNode* nextSame;  // the next node of the same instance in the same list, in list order
};

struct ObjectInstanceList {
  ObjectInstanceNode* head = nullptr;
  ObjectInstanceNode* tail = nullptr;
  int32_t count = 0;
};

void ObjectInstanceList_Append(ObjectInstanceList* list, CInstance* instance);
// Removes the first node holding the instance; false when there is none.
bool ObjectInstanceList_Remove(ObjectInstanceList* list, CInstance* instance);
void ObjectInstanceList_Clear(ObjectInstanceList* list);

// ---------------------------------------------------------------------------
// The record

struct ObjectPhysics {
  bool usesPhysics = false;
  bool isSensor = false;
  bool awake = true;
  bool kinematic = false;
  int32_t shape = 0;
  int32_t group = 0;
  float density = 0.0f;
  float restitution = 0.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  float friction = 0.2f;
  int32_t vertexCount = 0;
  float* vertices = nullptr;  // vertexCount (x, y) pairs
};

class CObjectType {
 public:
  explicit CObjectType(int32_t index);
  ~CObjectType();
  CObjectType(const CObjectType&) = delete;
  CObjectType& operator=(const CObjectType&) = delete;

  // Whether a parent index up the chain equals index (the object itself is
  // not compared).
  bool HasAncestor(int32_t index) const;
  // Flags the object and its descendants as targets of collision queries.
  void MarkQueried();

  char* m_name = nullptr;
  CObjectType* m_parent = nullptr;
  ChildMap m_children{4};
  EventMap m_events{8};
  // The handlers this object defines (its map may name one under several keys).
  std::vector<CEvent*> m_ownedEvents;
  ObjectPhysics m_physics;
  ObjectInstanceList m_ownInstances;
  ObjectInstanceList m_allInstances;
  uint32_t m_flags = OBJECT_COLLIDES | OBJECT_VISIBLE;
  int32_t m_spriteIndex = -1;
  int32_t m_depth = 0;
  int32_t m_parentIndex = -1;
  int32_t m_maskIndex = -1;
  int32_t m_index;
};

// ---------------------------------------------------------------------------
// The table

// Creates the empty table; the count becomes 0.
void Object_InitTable();
// Shutdown: frees every record and the handlers they define.
void Object_FreeAll();
// The OBJT chunk loader.
bool Object_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// Start sequence: reports the object count on the progress console.
bool Object_Prepare();

CObjectType* Object_Get(int32_t index);  // null when none
bool Object_Exists(int32_t index);
// The object count, the internal object included.
int32_t Object_Count();
int32_t Object_InternalIndex();
// The name, "<undefined>" when the index names no object.
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* name);
// Appends every index but the internal object's.
void Object_ListIndices(std::vector<int32_t>* out);
void Object_ClearAllInstanceLists();
// Records in table order: bucket (index & 511) by bucket, each in insertion order.
void Object_ForEach(void (*visit)(CObjectType* object, void* user), void* user);

CEvent* Object_FindEvent(const CObjectType* object, int32_t type, int32_t number);
bool Object_HasEvent(const CObjectType* object, int32_t type, int32_t number);

// Links into the object's own list and the all-instances lists up the chain.
void Object_AddInstance(CObjectType* object, CInstance* instance);
void Object_RemoveInstance(CObjectType* object, CInstance* instance);

// Whether some object is managed (takes part in rollback games).
bool Object_AnyManaged();

// Adds a record to the table (the loader, tests); replaces nothing: a
// record whose index is taken is refused (false).
bool Object_Insert(CObjectType* object);
// The loader's counts: the object count and the internal object's index.
void Object_SetCounts(int32_t count, int32_t internalIndex);
void Object_SetAnyManaged();
// Links parents, inherits events and widens collision events; reports
// parent cycles on the debug console and cuts them.
void Object_LinkParents();
