// The base of every garbage-collected object and the small object kinds.
// Invariants: an object's variables live in its slot array (index = variable
// id) when it has one, else in member cells: up to four inline in the object,
// and once a fifth arrives an id-keyed map indexes every member (the inline
// cells included), so a cell's address never moves while the object lives.
// Objects are created on the main thread, hold a collector slot from
// construction until the collector frees them, and are freed only by the
// collector (or shutdown), never by holders. Unreachable objects of kinds 0,
// 2 and 4 go to a per-kind free list instead of being deleted; a pooled
// object's links reuse the inline member ids, which it does not use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"

class CWeakRef;
class CScriptRef;
struct CScript;
struct GCDeferredList;

// ---------------------------------------------------------------------------
// Object kinds and flags

enum ObjectKind : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR = 2,
  OBJECT_KIND_METHOD = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  // 8 to 28: engine-backed structs of other areas.
  OBJECT_KIND_PROTOTYPE = 29,
  OBJECT_KIND_COUNT = 30,
};

constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr int32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr int32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;
constexpr int32_t OBJECT_FLAG_MARK_QUEUED = 0x10;
constexpr int32_t OBJECT_FLAG_REMEMBERED = 0x20;
// The collector's own mark: filed as a container in the remembered set of a
// generation younger than its own (without it, an object flagged 0x20 is
// only in its own generation's set).
constexpr int32_t OBJECT_FLAG_FILED_YOUNGER = 0x40;
// The collector's own mark of the common struct: set by
// Struct_InitPlainObject on a plain ZqrObjectBase of kind struct with no slot
// array, no member map and the shared struct prototype, and dropped by
// anything that changes one of those (ZqrObjectBase::LeavePlainShape). Those
// fields lie in the object's first 32 bytes, which for half the objects are
// a cache line of their own: with the mark, marking and the sweep take such
// a struct from the line of its header alone (see the layout below).
constexpr int32_t OBJECT_FLAG_PLAIN_STRUCT = 0x80;

// Native property hooks (filled in by the struct property model).
using GetOwnPropertyHook = void (*)(ZqrObjectBase* object, RValue* out, const char* name);
using DeletePropertyHook = void (*)(ZqrObjectBase* object, RValue* out, const char* name, bool strict);
using DefinePropertyHook = int32_t (*)(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);

// Stops the program: more than 255 distinct hooks of one kind.
[[noreturn]] void PropertyHook_TableFull();

// A property hook stored in one byte: an index into a table of the distinct
// hooks ever stored (a handful), so that every object need not carry three
// pointers. Reads and calls behave like the function pointer itself.
template <class Fn>
class CPropertyHookRef {
 public:
  CPropertyHookRef() = default;
  CPropertyHookRef(const CPropertyHookRef&) = default;
  CPropertyHookRef& operator=(const CPropertyHookRef&) = default;
  CPropertyHookRef& operator=(Fn fn) {
    m_index = IndexOf(fn);
    return *this;
  }
  CPropertyHookRef& operator=(std::nullptr_t) {
    m_index = 0;
    return *this;
  }
  operator Fn() const { return s_table[m_index]; }

 private:
  static uint8_t IndexOf(Fn fn) {
    if (!fn) return 0;
    for (uint32_t i = 1; i < s_count; ++i) {
      if (s_table[i] == fn) return static_cast<uint8_t>(i);
    }
    if (s_count >= 256) PropertyHook_TableFull();
    s_table[s_count] = fn;
    return static_cast<uint8_t>(s_count++);
  }
  static inline Fn s_table[256] = {};
  static inline uint32_t s_count = 1;  // entry 0 is the null hook
  uint8_t m_index = 0;
};

// A value kind stored in one byte (VALUE_UNSET as 0xFF).
class CValueKindByte {
 public:
  CValueKindByte() = default;
  CValueKindByte(const CValueKindByte&) = default;
  CValueKindByte& operator=(const CValueKindByte&) = default;
  CValueKindByte& operator=(uint32_t kind) {
    m_kind = kind == VALUE_UNSET ? 0xFF : static_cast<uint8_t>(kind);
    return *this;
  }
  operator uint32_t() const { return m_kind == 0xFF ? uint32_t(VALUE_UNSET) : m_kind; }

 private:
  uint8_t m_kind = 0xFF;
};

// Calling conventions of compiled code (self and other are an instance or a struct).
using ScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
using NativeFunction = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// One entry of a native class's property table.
struct NativePropertyEntry {
  const char* name;
  NativeFunction getter;
  NativeFunction setter;
};

// ---------------------------------------------------------------------------
// The class tree

class CInstanceBase {
 public:
  virtual ~CInstanceBase() = default;
  virtual RValue* LookupVariable(int32_t id) = 0;
  virtual RValue* OwnVariable(int32_t id) = 0;
};

class ZqrObjectBase : public CInstanceBase {
 public:
  // Constructs without a collector slot: collected classes then call
  // GC_RegisterObject (ZqrObjectBase_NewPooled and the kinds below do).
  ZqrObjectBase(uint32_t slotCount, uint32_t defaultKind);
  ~ZqrObjectBase() override;
  ZqrObjectBase(const ZqrObjectBase&) = delete;
  ZqrObjectBase& operator=(const ZqrObjectBase&) = delete;
  // Plain objects come from a slab of exactly their size (a size-class pool
  // would round them up to 256 bytes); subclasses use the global operators.
  static void* operator new(size_t bytes);
  static void operator delete(void* block, size_t bytes);

  // Slot 1: the cell to read; never null. A miss everywhere creates an own cell.
  // Final, like slot 2: no kind reads its variables otherwise, and member
  // reads through a ZqrObjectBase pointer then make no virtual call.
  RValue* LookupVariable(int32_t id) final;
  // Slot 2: the own map cell, created when absent.
  RValue* OwnVariable(int32_t id) final;
  // LookupVariable's common case inline: an own member that holds no
  // property object is the cell itself; anything else takes the full path.
  RValue* ReadVariable(int32_t id) {
    RValue* cell = FindOwnVariable(id);
    if (cell == nullptr ||
        (RValue_Kind(cell) == VALUE_OBJECT && cell->obj != nullptr && cell->obj->m_kind == OBJECT_KIND_PROPERTY)) {
      return LookupVariable(id);
    }
    return cell;
  }
  // Slot 3: marks the object and queues what it references. True when the
  // object was newly marked.
  virtual bool GCMark(uint32_t* bitmap, int32_t bitmapWords);
  // Slot 4: marks the object alone; low byte 1 when newly marked.
  virtual uint32_t GCMarkSelf(uint32_t* bitmap, int32_t bitmapWords);
  // Slot 5: GCMarkSelf on the prototype and every object held in a variable.
  virtual void GCMarkChildren(uint32_t* bitmap, int32_t bitmapWords);
  // Slot 6: main-thread release. The base clears weak references and
  // releases variables (keeping an 8-bucket map when keepMap); every
  // subclass override must also delete the object (the collector relies on it).
  virtual void ReleaseObject(bool keepMap);
  // Slot 7: release on the collector thread, deferring main-thread work.
  virtual void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred);
  // Slot 8: nulls the target of every weak reference to this object.
  virtual void ClearWeakRefs();
  // Slot 9: the "@@Dispose@@" cell when it holds an object, else null.
  virtual RValue* FindDisposeMethod();

  // Variable access by id.
  // Inline: every member read by id starts here. The inline cells come
  // first even when a map exists: the map indexes each of them under the
  // same id, and the object's own line answers without a probe.
  RValue* FindOwnVariable(int32_t id) {
    for (uint32_t i = 0; i < kInlineMembers; ++i) {
      if (m_inlineIds[i] == id && ((m_inlineMask >> i) & 1u)) return &m_inline[i];
    }
    if (m_map) return static_cast<RValue*>(m_map->FindVariableIdValue(static_cast<uint32_t>(id)));
    return nullptr;
  }
  // Members: the variables outside the slot array (see ZqrMemberWalk).
  uint32_t MemberCount() const;
  // Frees member id's value and cell; false when there is no such member.
  bool RemoveMember(int32_t id);
  RValue* WritableVariable(int32_t id);
  // Variable access by name.
  RValue* NamedVariable(const char* name);
  RValue* FindNamedVariable(const char* name);
  bool HasNamedVariable(const char* name);

  // Named setters: null and no effect on a non-extensible object.
  RValue* SetVariableInt(int32_t id, int32_t value, uint32_t propertyFlags);
  RValue* SetVariableReal(int32_t id, double value, uint32_t propertyFlags);
  RValue* SetVariableBool(int32_t id, int32_t value, uint32_t propertyFlags);
  RValue* SetNamedInt(const char* name, int32_t value, uint32_t propertyFlags);
  RValue* SetNamedReal(const char* name, double value, uint32_t propertyFlags);
  RValue* SetNamedBool(const char* name, int32_t value, uint32_t propertyFlags);
  RValue* SetNamedInt64(const char* name, int64_t value, uint32_t propertyFlags);
  RValue* SetNamedString(const char* name, const char* text, uint32_t propertyFlags);
  RValue* SetNamedPointer(const char* name, void* pointer, uint32_t propertyFlags);
  RValue* SetNamedObject(const char* name, ZqrObjectBase* object, uint32_t propertyFlags);
  RValue* SetNamedRef(const char* name, int64_t handle, uint32_t propertyFlags);
  RValue* SetNamedValue(const char* name, const RValue* value, uint32_t propertyFlags);

  // Makes this a native-class object; see ObjectBase.cpp.
  void SetupNativeClass(ZqrObjectBase** prototypeHolder, const char* className,
                        const char* prototypeClassName, const NativePropertyEntry* table, int32_t entryCount);

  // Releases every variable (see ObjectBase.cpp). With a deferred list the
  // main-thread parts are queued on it.
  void ReleaseVariables(bool keepMap, GCDeferredList* deferred);
  // Appends a weak reference to this object's list (with the write barrier).
  void AddWeakRef(CWeakRef* ref);
  void RemoveWeakRef(CWeakRef* ref);

  // Writes variable id of this object (built-in setters for an instance's
  // built-ins; Variable_SetOnObject in Variable.h).
  bool SetVariable(int32_t id, int32_t arrayIndex, const RValue* value);

  // Sets the prototype through the write barrier.
  void SetPrototype(ZqrObjectBase* prototype);

  // Called before the slot array, the member map, the prototype or the kind
  // change: the object no longer vouches for the plain-struct shape.
  void LeavePlainShape() { m_flags &= ~OBJECT_FLAG_PLAIN_STRUCT; }

  static constexpr uint32_t kInlineMembers = 4;

  // ---- fields (their order fixes the object layout: 160 bytes) ----------
  // Everything marking reads of a struct with one inline member lies in the
  // first 64 bytes, the vtable pointer included: one cache line for an
  // object at the start of a line, two for one in its middle (the slab puts
  // objects at byte 0 or 32 of a line; see operator new). The marking
  // writes (mark stamp, flags) share that line too. Bytes 32 to 63 (the
  // header from m_weakRefCount on, and the first inline cell) lie in one
  // line either way: of a struct with OBJECT_FLAG_PLAIN_STRUCT and one
  // member, marking, the sweep and the release read nothing else.
  RValue* m_slots = nullptr;
  ZqrObjectBase* m_prototype = nullptr;
  // Made when a fifth member arrives; from then on it indexes every member.
  OpenHashMap* m_map = nullptr;
  uint32_t m_weakRefCount = 0;
  uint32_t m_markStamp = 0;
  int32_t m_gcSlot = -1;
  // OBJECT_FLAG_* bits: every one of them fits a byte.
  uint8_t m_flags = OBJECT_FLAG_EXTENSIBLE;
  static_assert(OBJECT_FLAG_PLAIN_STRUCT <= 0xFF);
  int8_t m_generation = 0;
  int8_t m_kind = OBJECT_KIND_STRUCT;
  uint8_t m_inlineMask = 0;  // bit i: inline cell i holds a member
  // A pooled object (no members) keeps its free list links in its first
  // inline cells: releasing a plain struct then writes nothing past its
  // first 64 bytes, the lines the sweep fetched.
  union {
    RValue m_inline[kInlineMembers];
    struct {
      ZqrObjectBase* m_poolNext;
      ZqrObjectBase* m_poolPrev;
    };
  };
  // The inline members' ids, which marking does not read; only those under
  // m_inlineMask mean anything.
  int32_t m_inlineIds[kInlineMembers];
  // Fields marking never reads.
  const char* m_className = nullptr;
  CWeakRef** m_weakRefs = nullptr;
  uint32_t m_slotCount = 0;
  uint32_t m_slotCapacity = 0;
  CPropertyHookRef<GetOwnPropertyHook> m_getOwnProperty;
  CPropertyHookRef<DeletePropertyHook> m_deleteProperty;
  CPropertyHookRef<DefinePropertyHook> m_defineOwnProperty;
  CValueKindByte m_defaultKind;

 protected:
  // Releases and frees the slot array (slot count and capacity become 0).
  void ReleaseSlots();
  // Frees the variable map and its cells on the main thread.
  void ReleaseMapNow(bool keepMap);

 private:
  RValue* MapCell(int32_t id, bool create);
  RValue* AddMember(int32_t id);
  RValue* SetCell(RValue* cell, uint32_t propertyFlags);
  // Frees every member's value and cell, or (with a deferred list) queues
  // that work; keeps an empty small map when keepMap.
  void ReleaseMembers(bool keepMap, GCDeferredList* deferred);

 public:
  // The inline part of ReleaseMembers: all the members of an object without
  // a map, released from its header line (see OBJECT_FLAG_PLAIN_STRUCT).
  void ReleaseInlineMembers(GCDeferredList* deferred);
  bool IsInlineCell(const RValue* cell) const { return cell >= m_inline && cell < m_inline + kInlineMembers; }
};

// Walks an object's members (not its slot array): with a map, in the map's
// bucket order; without one, in the order an 8-bucket map would give, so
// walks see members in one order whether or not they spilled into a map.
// The object must not gain or lose members during the walk.
//   for (ZqrMemberWalk walk(object); walk.Next();) Use(walk.Id(), walk.Cell());
class ZqrMemberWalk {
 public:
  explicit ZqrMemberWalk(const ZqrObjectBase* object);
  bool Next();
  int32_t Id() const { return m_id; }
  RValue* Cell() const { return m_cell; }

 private:
  const ZqrObjectBase* m_object;
  uint32_t m_pos = 0;
  uint32_t m_end = 0;
  int32_t m_id = -1;
  RValue* m_cell = nullptr;
  uint8_t m_order[ZqrObjectBase::kInlineMembers] = {};
};

// The method / function object behind a method value.
class CScriptRef : public ZqrObjectBase {
 public:
  explicit CScriptRef(uint32_t slotCount);
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;
  ~CScriptRef() override;

  CScript* m_script = nullptr;             // interpreted function, null when compiled
  NativeFunction m_native = nullptr;       // built-in function
  ScriptFunction m_function = nullptr;     // compiled script function
  RValue m_firstValue;                     // unset at construction
  RValue m_boundSelf;                      // unset, or an object value
  ZqrObjectBase* m_staticStruct = nullptr;
  int64_t m_reserved0 = 0;
  int64_t m_reserved1 = 0;
  const char* m_name = nullptr;
};

// A weak reference: does not keep its target alive; the target nulls it.
class CWeakRef : public ZqrObjectBase {
 public:
  CWeakRef();
  ~CWeakRef() override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;
  void ClearWeakRefs() override;
  // Leaves the old target's list; does not join the new target's list.
  void SetTarget(ZqrObjectBase* target);
  ZqrObjectBase* Target() const { return m_target; }

  ZqrObjectBase* m_target = nullptr;
};

// ---------------------------------------------------------------------------
// Globals

// Shared prototypes, created on first use.
extern ZqrObjectBase* MethodPrototype;
extern ZqrObjectBase* ObjectPrototype;
extern ZqrObjectBase* StructPrototype;  // "___struct___"

// Creates GlobalStruct (generation 4, `slotCount` slot hint, no slot array)
// with its object container, remembered as a root of every full collection.
void Object_CreateGlobals(uint32_t slotCount);

// ---------------------------------------------------------------------------
// Operations

ZqrObjectBase* ZqrObjectBase_NewPooled(uint32_t slotCount, uint32_t defaultKind, int32_t objectKind,
                                       bool withSlotArray);
// Shutdown: deletes every pooled object and clears the list heads.
void ZqrObjectBase_FreePooled();
// The values getters answered to direct reads, parked until their slot is
// taken again: the arrays among them are the collector's roots (pushed on
// every marking step and after every "dispose" method the sweep calls); all
// are let go when the globals are released.
void ObjectBase_PushParkedValues();
void ObjectBase_ReleaseParkedValues();
// Objects currently on a kind's free list (for tests and statistics).
int32_t ZqrObjectBase_PooledCount(int32_t objectKind);
// The "dispose" method that reclaiming the object calls: a plain struct
// (kind 0) without a slot array whose "dispose" property, read through the
// property hooks, is a callable object value (a borrowed view in *method).
// The read walks the prototype chain, so the whole chain must be alive.
bool ZqrObjectBase_FindReclaimDispose(ZqrObjectBase* object, RValue* method);
// Main-thread reclaim: bookkeeping, the "dispose" call, then pool or delete.
void ZqrObjectBase_Reclaim(ZqrObjectBase* object);
// The same without the "dispose" lookup: for the collector's sweep, which
// calls the dispose methods of the whole dead set before it frees any of it.
void ZqrObjectBase_ReclaimSwept(ZqrObjectBase* object);
// Pushes an unreachable object of kind 0, 2 or 4 on its free list.
void ZqrObjectBase_PushPooled(ZqrObjectBase* object);
// Puts a chain of such objects (linked both ways, head first) in front of
// the kind's free list.
void ZqrObjectBase_SplicePooled(int32_t kind, ZqrObjectBase* head, ZqrObjectBase* tail);
// Unlinks and returns the head of a kind's free list (null when empty),
// without registering it: the frame wait deletes released objects so.
ZqrObjectBase* ZqrObjectBase_TakePooled(int32_t kind);

void Struct_InitPlainObject(ZqrObjectBase* object);

// Whether the object has the shape OBJECT_FLAG_PLAIN_STRUCT vouches for.
bool ZqrObjectBase_HasPlainShape(const ZqrObjectBase* object);
bool RValue_IsCallable(const RValue* value);

// A property object (kind 4, class "Property", three pointer slots: the
// bound store, the getter and the setter).
ZqrObjectBase* Property_Create(void* store, NativeFunction getter, NativeFunction setter);

// The object kind, and deletion through the virtual destructor (declared in
// RValue.h for values).
int32_t ZqrObjectBase_GetKind(const ZqrObjectBase* object);
void ZqrObjectBase_Delete(ZqrObjectBase* object);

// The allocator bytes an object takes with its members: the object's block,
// the member map and its buckets, and the member cells outside the object
// (not the slot array or weak-reference list).
int64_t ZqrObjectBase_StorageBytes(const ZqrObjectBase* object);

// Value cells of variable maps.
RValue* RValueCell_Alloc();
void RValueCell_Recycle(RValue* cell);
int64_t RValueCell_FreeBytes();
// Puts a chain of cells (linked through the payload) on the recycled list.
void RValueCell_RecycleChain(RValue* head, RValue* tail, uint32_t count);

// Services of later areas; null entries fall back to a safe default.
struct ObjectBaseHooks {
  // Struct property model: the three native hooks of plain structs.
  GetOwnPropertyHook getOwnProperty;
  DeletePropertyHook deleteProperty;
  DefinePropertyHook defineOwnProperty;
  // Stores a "toString" method on a shared prototype.
  void (*defineToString)(ZqrObjectBase* prototype);
  // Reads a property by name through the hooks (plain-struct "dispose").
  void (*getPropertyByName)(ZqrObjectBase* object, RValue* out, const char* name);
  // Calls a value with self as self; the result is released by the caller.
  int32_t (*callValue)(ZqrObjectBase* self, RValue* result, RValue* value, int32_t argc, RValue* args);
  // Built-in table size and script existence, for RValue_IsCallable.
  int32_t (*builtinCount)();
  bool (*scriptExists)(int32_t index);
  // A per-frame temporary value (the nursery); a small ring when null.
  RValue* (*nurseryAlloc)();
  // Destroys an instance's physics body before it leaves the container.
  void (*destroyPhysicsBody)(ZqrObjectBase* instance);
};
extern ObjectBaseHooks ObjectBase_Hooks;
