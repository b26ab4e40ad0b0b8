// The debug-reference table and the three shapes a reference resolves
// through: an owner's variable, an element of a parent's array picked by
// another reference's value, and a parent's element or member.
// Invariants: the table only grows; an owner is reached only through its
// weak object, so a collected owner reads as "unresolved", never as freed
// memory; reading and writing never raise (script errors met on the way are
// held back and turn the answer false), so the overlay can evaluate while it
// draws.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/debug/DebugViews.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"

namespace {

DbgRef** g_refTable = nullptr;
int32_t g_refCount = 0;
int32_t g_refCapacity = 0;

// A chain longer than this is refused rather than followed (chains are
// acyclic, but scripts can make them long).
constexpr int32_t kDbgRefMaxDepth = 256;

char* DbgRefCopyName(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::string DbgRefIndexedName(const char* base, int32_t index) {
  std::string name = base != nullptr ? base : "";
  if (index >= 0) name += "@" + std::to_string(index);
  return name;
}

// Holds script errors back for one read or write and reports whether any
// was raised.
class DbgRefQuietErrors {
 public:
  DbgRefQuietErrors() : m_suppressed(ErrorsSuppressed), m_pending(ScriptErrorPending) {
    ErrorsSuppressed = true;
    ScriptErrorPending = false;
  }
  ~DbgRefQuietErrors() {
    ErrorsSuppressed = m_suppressed;
    ScriptErrorPending = m_pending;
  }
  DbgRefQuietErrors(const DbgRefQuietErrors&) = delete;
  DbgRefQuietErrors& operator=(const DbgRefQuietErrors&) = delete;
  bool Raised() const { return ScriptErrorPending; }

 private:
  bool m_suppressed;
  bool m_pending;
};

// An owned value, released at scope exit.
struct DbgRefValue {
  RValue v{};
  DbgRefValue() { RValue_InitUndefined(&v); }
  ~DbgRefValue() { RValue_Free(&v); }
  DbgRefValue(const DbgRefValue&) = delete;
  DbgRefValue& operator=(const DbgRefValue&) = delete;
};

bool DbgRefEvaluateAt(const DbgRef* ref, RValue* out, int32_t depth);

// The index a reference's index reference holds.
bool DbgRefIndexValue(const DbgRef* indexRef, int32_t* index, int32_t depth) {
  DbgRefValue value;
  if (!DbgRefEvaluateAt(indexRef, &value.v, depth + 1)) return false;
  const uint32_t kind = RValue_Kind(&value.v);
  if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET || kind == VALUE_ARRAY) return false;
  *index = RValue_GetInt32(&value.v);
  return true;
}

bool DbgRefInArray(const RValue* array, int32_t index) {
  return RValue_Kind(array) == VALUE_ARRAY && array->arr != nullptr && index >= 0 && index < array->arr->length;
}

// The owner's variable (shape 1). A variable the owner lacks reads as unset.
bool DbgRefReadOwner(const DbgRef* ref, RValue* out, int32_t depth) {
  int32_t index = ref->index;
  if (ref->indexRef != nullptr && !DbgRefIndexValue(ref->indexRef, &index, depth)) return false;
  ZqrObjectBase* owner = ref->weak != nullptr ? ref->weak->Target() : nullptr;
  if (owner == nullptr) return false;
  RValue read;
  read.flags = 0;
  Variable_GetOnObject(owner, ref->id, index, &read, false, false);
  RValue_Free(out);
  *out = read;
  return true;
}

bool DbgRefEvaluateAt(const DbgRef* ref, RValue* out, int32_t depth) {
  if (ref == nullptr || depth > kDbgRefMaxDepth) return false;
  if (ref->parent == nullptr) return DbgRefReadOwner(ref, out, depth);
  DbgRefValue parent;
  if (!DbgRefEvaluateAt(ref->parent, &parent.v, depth + 1)) return false;
  if (ref->indexRef != nullptr) {
    int32_t index = 0;
    if (!DbgRefIndexValue(ref->indexRef, &index, depth) || !DbgRefInArray(&parent.v, index)) return false;
    RValue_Free(out);
    RValue_CopyConstruct(out, &parent.v.arr->items[index]);
    return true;
  }
  if (ref->id < 0) {
    if (ref->index == kDbgRefNoIndex) {
      RValue_Free(out);
      RValue_CopyConstruct(out, &parent.v);
      return true;
    }
    if (!DbgRefInArray(&parent.v, ref->index)) return false;
    RValue_Free(out);
    RValue_CopyConstruct(out, &parent.v.arr->items[ref->index]);
    return true;
  }
  if (RValue_Kind(&parent.v) != VALUE_OBJECT || parent.v.obj == nullptr) return false;
  RValue read;
  read.flags = 0;
  Variable_GetOnObject(parent.v.obj, ref->id, ref->index, &read, false, false);
  RValue_Free(out);
  *out = read;
  return true;
}

bool DbgRefAssignAt(const DbgRef* ref, const RValue* value, int32_t depth) {
  if (ref == nullptr || depth > kDbgRefMaxDepth) return false;
  if (ref->parent == nullptr) {
    int32_t index = ref->index;
    if (ref->indexRef != nullptr && !DbgRefIndexValue(ref->indexRef, &index, depth)) return false;
    ZqrObjectBase* owner = ref->weak != nullptr ? ref->weak->Target() : nullptr;
    return owner != nullptr && Variable_SetOnObject(owner, ref->id, index, value);
  }
  DbgRefValue parent;
  if (!DbgRefEvaluateAt(ref->parent, &parent.v, depth + 1)) return false;
  int32_t index = ref->index;
  if (ref->indexRef != nullptr) {
    if (!DbgRefIndexValue(ref->indexRef, &index, depth)) return false;
  } else if (ref->id >= 0) {
    if (RValue_Kind(&parent.v) != VALUE_OBJECT || parent.v.obj == nullptr) return false;
    return Variable_SetOnObject(parent.v.obj, ref->id, ref->index, value);
  } else if (index == kDbgRefNoIndex) {
    return DbgRefAssignAt(ref->parent, value, depth + 1);
  }
  // The array the parent holds is written in place: the variable sees it.
  if (!DbgRefInArray(&parent.v, index)) return false;
  RValue_ArraySetElement(&parent.v, value, nullptr, index);
  return true;
}

DbgRef* DbgRefNew(DbgRef* parent, const std::string& name) {
  auto* ref = new DbgRef;
  ref->parent = parent;
  ref->name = DbgRefCopyName(name);
  return ref;
}

}  // namespace

int32_t DbgRef_Register(DbgRef* ref) {
  if (g_refCount == g_refCapacity) {
    const int32_t grown = (g_refCount > 10 ? g_refCount : 10) * 3 / 2;
    auto** table = static_cast<DbgRef**>(std::realloc(g_refTable, sizeof(DbgRef*) * size_t(grown)));
    if (table == nullptr) return -1;
    g_refTable = table;
    g_refCapacity = grown;
  }
  g_refTable[g_refCount] = ref;
  return g_refCount++;
}

int32_t DbgRef_Count() { return g_refCount; }

DbgRef* DbgRef_At(int32_t number) { return number >= 0 && number < g_refCount ? g_refTable[number] : nullptr; }

int32_t DbgRef_Create(const char* name, ZqrObjectBase* owner, int32_t id, int32_t index) {
  // Without the container the weak object could be collected under the table.
  if (GlobalObjectContainer == nullptr) return -1;
  if (index < 0) index = kDbgRefNoIndex;
  DbgRef* ref = DbgRefNew(nullptr, DbgRefIndexedName(name, index));
  ref->id = id;
  ref->index = index;
  ref->weak = new CWeakRef();
  GlobalContainer_Add(ref->weak);
  if (owner != nullptr) {
    ref->weak->SetTarget(owner);
    owner->AddWeakRef(ref->weak);
  }
  return DbgRef_Register(ref);
}

int32_t DbgRef_CreateIndexedByRef(const char* name, ZqrObjectBase* owner, int32_t id, int32_t indexRef) {
  DbgRef* by = DbgRef_At(indexRef);
  if (by == nullptr) return -1;
  const int32_t number = DbgRef_Create(name, owner, id, kDbgRefNoIndex);
  DbgRef* ref = DbgRef_At(number);
  if (ref == nullptr) return -1;
  ref->indexRef = by;
  std::free(ref->name);
  ref->name = DbgRefCopyName(std::string(name != nullptr ? name : "") + "@" + by->name);
  return number;
}

int32_t DbgRef_CreateMember(int32_t parent, int32_t id, int32_t index) {
  DbgRef* of = DbgRef_At(parent);
  if (of == nullptr) return -1;
  if (index < 0) index = kDbgRefNoIndex;
  DbgRef* ref = DbgRefNew(of, DbgRefIndexedName(of->name, index));
  ref->id = id;
  ref->index = index;
  return DbgRef_Register(ref);
}

int32_t DbgRef_CreateElement(int32_t parent, int32_t index) {
  DbgRef* of = DbgRef_At(parent);
  if (of == nullptr) return -1;
  if (index < 0) index = kDbgRefNoIndex;
  DbgRef* ref = DbgRefNew(of, DbgRefIndexedName(of->name, index));
  ref->index = index;
  return DbgRef_Register(ref);
}

int32_t DbgRef_CreateWithIndexRef(int32_t outer, int32_t inner) {
  DbgRef* of = DbgRef_At(outer);
  DbgRef* by = DbgRef_At(inner);
  if (of == nullptr || by == nullptr) return -1;
  DbgRef* ref = DbgRefNew(of, std::string(of->name) + "@" + by->name);
  ref->indexRef = by;
  return DbgRef_Register(ref);
}

bool DbgRef_Evaluate(const DbgRef* ref, RValue* out) {
  DbgRefQuietErrors quiet;
  bool ok = false;
  try {
    ok = DbgRefEvaluateAt(ref, out, 0);
  } catch (const ZqrQXLException&) {
    ok = false;  // a getter that threw
  }
  if (ok && !quiet.Raised()) return true;
  RValue_Free(out);
  RValue_InitUndefined(out);
  return false;
}

bool DbgRef_Assign(const DbgRef* ref, const RValue* value) {
  DbgRefQuietErrors quiet;
  bool ok = false;
  try {
    ok = DbgRefAssignAt(ref, value, 0);
  } catch (const ZqrQXLException&) {
    ok = false;  // a setter that threw
  }
  return ok && !quiet.Raised();
}

bool DbgRef_EvaluateText(const DbgRef* ref, std::string* text) {
  DbgRefValue value;
  if (!DbgRef_Evaluate(ref, &value.v)) return false;
  DbgRefQuietErrors quiet;
  try {
    *text = ValueText_String(&value.v);
  } catch (const ZqrQXLException&) {
    return false;  // a toString that threw
  }
  return !quiet.Raised();
}
