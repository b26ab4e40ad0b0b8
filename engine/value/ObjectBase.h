// The base of every garbage-collected object and the small object kinds.
// Invariants: an object's variables live in its slot array (index = variable
// id) when it has one, else in value cells owned by its id-keyed map; a cell's
// address never moves while the map grows. Objects are created on the main
// thread, hold a collector slot from construction until the collector frees
// them, and are freed only by the collector (or shutdown), never by holders.
// Unreachable objects of kinds 0, 2 and 4 go to a per-kind free list instead
// of being deleted.
#pragma once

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

// Native property hooks (filled in by the struct property model).
using GetOwnPropertyHook = void (*)(ZqrObjectBase* object, RValue* out, const char* name);
using DeletePropertyHook = void (*)(ZqrObjectBase* object, RValue* out, const char* name, bool strict);
using DefinePropertyHook = int32_t (*)(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);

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

  // Slot 1: the cell to read; never null. A miss everywhere creates an own cell.
  RValue* LookupVariable(int32_t id) override;
  // Slot 2: the own map cell, created when absent.
  RValue* OwnVariable(int32_t id) override;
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
  // Inline: every member read by id starts here.
  RValue* FindOwnVariable(int32_t id) {
    return m_map ? static_cast<RValue*>(IntHashMap_Find(m_map, id)) : nullptr;
  }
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

  // ---- fields (their order fixes the object layout) ------------------
  RValue* m_slots = nullptr;
  ZqrObjectBase* m_poolNext = nullptr;
  ZqrObjectBase* m_poolPrev = nullptr;
  ZqrObjectBase* m_prototype = nullptr;
  const char* m_className = nullptr;
  GetOwnPropertyHook m_getOwnProperty = nullptr;
  DeletePropertyHook m_deleteProperty = nullptr;
  DefinePropertyHook m_defineOwnProperty = nullptr;
  OpenHashMap* m_map = nullptr;
  CWeakRef** m_weakRefs = nullptr;
  uint32_t m_weakRefCount = 0;
  uint32_t m_slotCount = 0;
  int32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
  uint32_t m_slotCapacity = 0;
  uint32_t m_markStamp = 0;
  int32_t m_generation = 0;
  uint32_t m_creationStamp = 0;
  int32_t m_gcSlot = -1;
  int32_t m_kind = OBJECT_KIND_STRUCT;
  uint32_t m_defaultKind = VALUE_UNSET;

 protected:
  // Releases and frees the slot array (slot count and capacity become 0).
  void ReleaseSlots();
  // Frees the variable map and its cells on the main thread.
  void ReleaseMapNow(bool keepMap);

 private:
  RValue* MapCell(int32_t id, bool create);
  RValue* SetCell(RValue* cell, uint32_t propertyFlags);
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
bool RValue_IsCallable(const RValue* value);

// A property object (kind 4, class "Property", three pointer slots: the
// bound store, the getter and the setter).
ZqrObjectBase* Property_Create(void* store, NativeFunction getter, NativeFunction setter);

// The object kind, and deletion through the virtual destructor (declared in
// RValue.h for values).
int32_t ZqrObjectBase_GetKind(const ZqrObjectBase* object);
void ZqrObjectBase_Delete(ZqrObjectBase* object);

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
