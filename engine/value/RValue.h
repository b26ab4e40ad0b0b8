// The dynamic value of the script world: 16 bytes, an 8-byte payload, a flags
// word and a kind word whose top 8 bits are always zero.
// Invariant: a value of kind string or array owns exactly one counted reference
// to its record; an object value takes no count (the collector keeps objects
// alive), unless flag RVALUE_FLAG_OWNS_OBJECT says the value owns the object.
#pragma once

#include <cstdint>

class ZqrObjectBase;
class CInstanceBase;
class CInstance;
class GCArrayThing;
struct CountedString;
struct CountedArray;

// ---------------------------------------------------------------------------
// Kinds and flags

enum RValueKind : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_REF = 15,
  VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t RVALUE_KIND_MASK = 0xFFFFFF;
// Bit (kind & 31) of this mask is set for the kinds holding a counted
// reference (string, array, object); the unset kind maps to bit 31, clear.
constexpr uint32_t RVALUE_REFERENCE_KINDS = 0x46;

// Property attribute bits of a value stored as a struct member.
constexpr uint32_t RVALUE_FLAG_ENUMERABLE = 0x1;
constexpr uint32_t RVALUE_FLAG_CONFIGURABLE = 0x2;
constexpr uint32_t RVALUE_FLAG_WRITABLE = 0x4;
constexpr uint32_t RVALUE_FLAG_ALL_PROPERTIES = 0x7;
// The value owns its object: releasing the value destroys the object.
constexpr uint32_t RVALUE_FLAG_OWNS_OBJECT = 0x8;

// Index meaning "no index": the whole value is read or replaced.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

// ---------------------------------------------------------------------------
// The value

struct RValue {
  union {
    double real;           // real, bool
    int32_t i32;           // int32 (low half)
    int64_t i64;           // int64, reference handle
    uint64_t bits;         // raw payload
    void* ptr;             // ptr, accessor
    CountedString* str;    // string
    CountedArray* arr;     // array
    ZqrObjectBase* obj;    // object
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue must be 16 bytes");
static_assert(alignof(RValue) == 8, "RValue payload must be 8-aligned");

// Reference-counted string record. Bit 31 of `length` marks constant text
// that the record does not own.
struct CountedString {
  const char* text;
  uint32_t count;
  uint32_t length;
};
constexpr uint32_t COUNTED_STRING_CONSTANT = 0x80000000u;
constexpr uint32_t COUNTED_STRING_LENGTH_MASK = 0x7FFFFFFFu;

// Reference-counted array record, owned by its collector holder.
struct CountedArray {
  ZqrObjectBase* holder;  // the GCArrayThing (first base is ZqrObjectBase)
  RValue* items;          // `length` values, null for an empty array
  const void* owner;      // writer context that may write in place; compared only
  int32_t count;          // values holding the array (copy-on-write only)
  uint8_t flags;          // bit 0: immutable
  int32_t length;
  int32_t capacity;       // values the items block holds; never below length once set (0: exactly length)
};
constexpr uint8_t COUNTED_ARRAY_IMMUTABLE = 0x1;

// ---------------------------------------------------------------------------
// Kind tests

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & RVALUE_KIND_MASK; }
inline bool RValue_IsReferenceKind(uint32_t kind) {
  return ((RVALUE_REFERENCE_KINDS >> (kind & 31)) & 1u) != 0;
}
// Reference handles: type code in the upper half, index in the lower.
inline uint32_t RValue_RefType(const RValue* v) { return static_cast<uint32_t>(v->bits >> 32); }
inline int32_t RValue_RefIndex(const RValue* v) { return v->i32; }
inline int64_t RValue_MakeRef(uint32_t type, int32_t index) {
  return static_cast<int64_t>((static_cast<uint64_t>(type) << 32) | static_cast<uint32_t>(index));
}

// Name of the value's kind for messages ("number", "string", ..., "unknown").
const char* RValue_KindName(const RValue* v);

// ---------------------------------------------------------------------------
// Reference management

void RValue_ReleasePayload(RValue* v);
// dst takes src's payload and one reference (write barrier included).
void RValue_AddRef(RValue* dst, const RValue* src);
// dst's old content is already released.
void RValue_Copy(RValue* dst, const RValue* src);
// Out-of-line halves of the inline forms below, for reference kinds.
RValue* RValue_CopyConstructRef(RValue* dst, const RValue* src);
void RValue_AssignSlow(RValue* dst, const RValue* src);

// Leaves the kind word as it was; callers set a new kind afterwards.
inline void RValue_Free(RValue* v) {
  if (RValue_IsReferenceKind(v->kind)) RValue_ReleasePayload(v);
}

// dst := src bit for bit (no reference taken), as two 8-byte moves rather
// than one 16-byte move. A 16-byte load cannot take its value from two
// 8-byte stores still in flight (arguments built just before a call), nor a
// later 4-byte read of the kind word from a 16-byte store (a result read
// just after it was written); either stall costs more than the copy.
[[gnu::always_inline]] inline void RValue_CopyBits(RValue* dst, const RValue* src) {
  uint64_t payload;
  uint64_t kindWord;
  __builtin_memcpy(&payload, src, 8);
  __builtin_memcpy(&kindWord, reinterpret_cast<const unsigned char*>(src) + 8, 8);
  // Keeps the compiler from fusing the moves back into 16-byte ones.
  asm("" : "+r"(payload), "+r"(kindWord));
  __builtin_memcpy(static_cast<void*>(dst), &payload, 8);
  __builtin_memcpy(reinterpret_cast<unsigned char*>(dst) + 8, &kindWord, 8);
}

// dst is uninitialised: takes kind, flags and payload, and a reference.
inline RValue* RValue_CopyConstruct(RValue* dst, const RValue* src) {
  if (RValue_IsReferenceKind(src->kind)) return RValue_CopyConstructRef(dst, src);
  *dst = *src;
  return dst;
}

// dst := src with dst's old content released; safe for dst == src and for
// dst holding the last reference to src's array.
inline void RValue_Assign(RValue* dst, const RValue* src) {
  // Plain values over plain values need no counting; overwriting with
  // undefined may have to tell the collector about a dropped reference.
  if (!RValue_IsReferenceKind(dst->kind) && !RValue_IsReferenceKind(src->kind) &&
      (src->kind & RVALUE_KIND_MASK) != VALUE_UNDEFINED) {
    *dst = *src;
    return;
  }
  RValue_AssignSlow(dst, src);
}

// ---------------------------------------------------------------------------
// Constructors ("Init": v uninitialised) and setters ("Set": old content
// released first). The flags word is left as it was.

inline RValue* RValue_InitReal(RValue* v, double d) { v->real = d; v->kind = VALUE_REAL; return v; }
inline RValue* RValue_InitRealFromInt(RValue* v, int32_t i) { v->real = static_cast<double>(i); v->kind = VALUE_REAL; return v; }
// Init keeps the low byte as it is; Set normalises it to 1.0 or 0.0.
inline RValue* RValue_InitBool(RValue* v, int32_t b) {
  v->real = static_cast<double>(b & 0xFF); v->kind = VALUE_BOOL; return v;
}
inline RValue* RValue_InitInt64(RValue* v, int64_t n) { v->i64 = n; v->kind = VALUE_INT64; return v; }
inline RValue* RValue_InitUnset(RValue* v) { v->i64 = 0; v->kind = VALUE_UNSET; return v; }
inline RValue* RValue_InitObject(RValue* v, ZqrObjectBase* o) { v->obj = o; v->kind = VALUE_OBJECT; return v; }
// Asset constant word: type byte on top, index in the low 24 bits.
RValue* RValue_InitRefFromConstant(RValue* v, uint32_t constant);

inline RValue* RValue_SetReal(RValue* v, double d) { RValue_Free(v); return RValue_InitReal(v, d); }
inline RValue* RValue_SetRealFromInt(RValue* v, int32_t i) { RValue_Free(v); return RValue_InitRealFromInt(v, i); }
inline RValue* RValue_SetRealFromFloat(RValue* v, float f) { RValue_Free(v); return RValue_InitReal(v, static_cast<double>(f)); }
inline RValue* RValue_SetBool(RValue* v, int32_t b) {
  RValue_Free(v); v->real = (b & 0xFF) ? 1.0 : 0.0; v->kind = VALUE_BOOL; return v;
}
inline RValue* RValue_SetInt64(RValue* v, int64_t n) { RValue_Free(v); return RValue_InitInt64(v, n); }

// Conveniences for engine code (same rules as the forms above).
inline RValue* RValue_InitUndefined(RValue* v) { v->i64 = 0; v->kind = VALUE_UNDEFINED; return v; }
inline RValue* RValue_InitInt32(RValue* v, int32_t i) { v->i64 = 0; v->i32 = i; v->kind = VALUE_INT32; return v; }
inline RValue* RValue_InitPointer(RValue* v, void* p) { v->ptr = p; v->kind = VALUE_PTR; return v; }
inline RValue* RValue_InitRef(RValue* v, uint32_t type, int32_t index) { v->i64 = RValue_MakeRef(type, index); v->kind = VALUE_REF; return v; }

// ---------------------------------------------------------------------------
// Strings (records in CountedString.cpp)

// v becomes a string over constant text, not copied; returns the record.
CountedString* RValue_WrapConstString(RValue* v, const char* text);
// v becomes a string holding a copy of text; old content NOT released.
RValue* RValue_InitString(RValue* v, const char* text);
// Releases v's old content, then as RValue_InitString.
RValue* RValue_AssignString(RValue* v, const char* text);
// Releases v's old content; v gets a byte copy of a constant record.
RValue* RValue_SetStringFromRecord(RValue* v, const CountedString* record);
void CountedString_Release(CountedString* record);
const char* EmptyString_Get();
// Text of a string value, or null when not a string or without record.
inline const char* RValue_StringText(const RValue* v) {
  return (RValue_Kind(v) == VALUE_STRING && v->str) ? v->str->text : nullptr;
}

// ---------------------------------------------------------------------------
// Conversions (errors go through Error_Raise; after one, 0 / 0.0 / false)

double RValue_GetReal(const RValue* v);
inline double RValue_AsReal(const RValue* v) {
  return v->kind == VALUE_REAL ? v->real : RValue_GetReal(v);
}
int32_t RValue_GetInt32(const RValue* v);
int64_t RValue_GetInt64(const RValue* v);
bool RValue_GetBool(const RValue* v);
ZqrObjectBase* RValue_ToInstance(const RValue* v);

// ---------------------------------------------------------------------------
// Reference handle types

constexpr uint32_t REFTYPE_INSTANCE = 0x4000001;
constexpr uint32_t REFTYPE_OBJECT = 0x1000000;
constexpr uint32_t REFTYPE_SCRIPT = 0x1000005;
constexpr uint32_t REFTYPE_ASSET_BASE = 0x1000000;

int32_t RefType_FromName(const char* text);  // -1 when unknown
const char* RefType_Name(int32_t code);      // "unknown" when unknown

// ---------------------------------------------------------------------------
// Hashes

int64_t RValue_Hash(const RValue* v);
uint32_t RValue_HashKey(const RValue* v);

// ---------------------------------------------------------------------------
// Variable access of objects, out of line for compiled code (implemented with
// the object base).

RValue* Object_LookupVariable(ZqrObjectBase* o, int32_t id);
RValue* Object_OwnVariable(ZqrObjectBase* o, int32_t id);

// ---------------------------------------------------------------------------
// Services of the collector, the object base and the memory manager that
// values call. Their modules define them; until one does, a plain fallback in
// RValue.cpp (weak symbol) keeps values usable on their own.

void GC_WriteBarrier(ZqrObjectBase* container, ZqrObjectBase* stored);
void GC_NoteDroppedReference(ZqrObjectBase* object);
void GCOwnerStack_Push(ZqrObjectBase* container);
void GCOwnerStack_Pop(int32_t n);
// The owner stack's top entry (null when it is empty), kept by push and pop:
// every copy of an object value reads it.
extern constinit ZqrObjectBase* GCOwnerStackTop;
inline ZqrObjectBase* GCOwnerStack_Top() { return GCOwnerStackTop; }
// 1 on the collector's main thread, 0 on another thread, -1 while this
// thread has not asked yet (GC_OnMainThread answers and fixes it).
extern constinit thread_local int8_t GC_ThreadIsMain;
// The object kind field of an object (3 method, 4 property accessor, ...).
int32_t ZqrObjectBase_GetKind(const ZqrObjectBase* object);
// Destroys an object through its virtual destructor.
void ZqrObjectBase_Delete(ZqrObjectBase* object);
void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();
// The global object (holder of the global variables) and the object whose
// variable is being read by id; null while none exists.
extern ZqrObjectBase* GlobalStruct;
extern ZqrObjectBase* AccessorTarget;
// Conversions of other modules: the script-language ToNumber of a value
// (0 done, 1 no primitive, 2 thrown) and the instance a target designates.
int JS_ToNumber(RValue* out, const RValue* v, bool wantInt64);
CInstance* Instance_Find(int32_t target);
