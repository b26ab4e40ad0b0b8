// Reference management, conversions, reference-handle types and hashes of
// the dynamic value.
// Invariant: a string count falls only under MemoryManagerMutex; arrays and
// objects are never freed here (the collector frees them), only counted and
// shown to the write barrier.
#include "engine/value/RValue.h"

#include <cmath>
#include <cstring>

#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/Hash.h"

// ---------------------------------------------------------------------------
// Kind names

const char* RValue_KindName(const RValue* v) {
  // Kinds with no case of their own, unset among them, come out as "unknown". RValue_GetReal puts
  // this name in its error text.
  switch (RValue_Kind(v)) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT:
      // An object value without object has no object kind: call it a struct.
      return (v->obj && ZqrObjectBase_GetKind(v->obj) == 3) ? "method" : "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_REF: return "ref";
    default: return "unknown";
  }
}

// ---------------------------------------------------------------------------
// Reference management

// The barrier of a copy into the container being written. With no container
// the barrier does nothing on the main thread (elsewhere it warns), so the
// call is skipped there: most copies are into locals, outside any write.
static inline void BarrierToOwner(ZqrObjectBase* stored) {
  ZqrObjectBase* const container = GCOwnerStack_Top();
  if (container == nullptr && GC_ThreadIsMain == 1) return;
  GC_WriteBarrier(container, stored);
}

// Gives up what the value holds but leaves its kind alone. Strings and owned objects have their
// pointer nulled, so a repeated call does nothing for them; an array keeps its pointer, so each
// call takes off another count and a caller must release it only once.
void RValue_ReleasePayload(RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_STRING:
      if (v->str) {
        CountedString_Release(v->str);
        v->str = nullptr;
      }
      break;
    case VALUE_ARRAY:
      // Array counts move only while copy-on-write is enabled. Reaching 0 frees nothing here; an
      // array that has no owner yet is given the current context.
      if (ArrayCopyOnWriteEnabled && v->arr) {
        --v->arr->count;
        if (!v->arr->owner) v->arr->owner = ArrayOwnerContext;
      }
      break;
    case VALUE_OBJECT:
      // Only a value flagged as owner destroys its object. Any other object value is a plain
      // pointer, and releasing it changes nothing.
      if ((v->flags & RVALUE_FLAG_OWNS_OBJECT) && v->obj) {
        ZqrObjectBase* object = v->obj;
        v->obj = nullptr;  // a second release must not destroy it again
        ZqrObjectBase_Delete(object);
      }
      break;
    default:
      break;
  }
}

// Copies the payload and takes the reference that goes with it, chosen by the kind of src. It sets
// neither kind nor flags of dst, which the caller writes, and it does not release what dst held
// before.
void RValue_AddRef(RValue* dst, const RValue* src) {
  dst->bits = src->bits;
  switch (RValue_Kind(src)) {
    case VALUE_STRING:
      if (src->str) ++src->str->count;
      break;
    case VALUE_ARRAY:
      if (CountedArray* array = src->arr) {
        if (ArrayCopyOnWriteEnabled) {
          ++array->count;
          if (!array->owner) array->owner = ArrayOwnerContext;
        }
        // The barrier works on objects, so an array is represented by its holder; an array without
        // one is not reported.
        if (array->holder) BarrierToOwner(array->holder);
      }
      break;
    case VALUE_OBJECT:
      if (src->obj) BarrierToOwner(src->obj);
      break;
    default:
      break;
  }
}

// Overwrites dst without releasing its old payload: a caller whose dst holds a string or array
// count must free it first, as RValue_AssignSlow does. The old kind and pointer are read up front
// because the lines below overwrite them.
void RValue_Copy(RValue* dst, const RValue* src) {
  uint32_t oldKind = RValue_Kind(dst);
  void* oldPointer = dst->ptr;
  uint32_t kind = src->kind;
  dst->kind = kind;
  dst->flags = src->flags;
  if (RValue_IsReferenceKind(kind)) RValue_AddRef(dst, src);
  else dst->bits = src->bits;
  // Storing undefined brings no new object to the barrier, so the collector is told here what dst
  // stops pointing at: the holder for an array, the object itself for an object or accessor.
  if ((kind & RVALUE_KIND_MASK) == VALUE_UNDEFINED && oldPointer) {
    if (oldKind == VALUE_ARRAY) {
      ZqrObjectBase* holder = static_cast<CountedArray*>(oldPointer)->holder;
      if (holder) GC_NoteDroppedReference(holder);
    } else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) {
      GC_NoteDroppedReference(static_cast<ZqrObjectBase*>(oldPointer));
    }
  }
}

// For a dst that holds nothing yet: its old contents are neither read nor released, and no dropped
// reference is noted. Kinds without a reference pass through RValue_AddRef as a plain copy of the
// payload.
RValue* RValue_CopyConstructRef(RValue* dst, const RValue* src) {
  dst->kind = src->kind;
  dst->flags = src->flags;
  RValue_AddRef(dst, src);
  return dst;
}

// Releases dst, then copies. Self-assignment must leave early, or the value would be freed before
// it is copied. The source is held in a local that takes no count of its own, so src is not read
// again once dst has been released.
void RValue_AssignSlow(RValue* dst, const RValue* src) {
  if (dst == src) return;
  RValue saved = *src;
  // Hold the array across the release of dst, which may hold its last count.
  CountedArray* array = (RValue_Kind(&saved) == VALUE_ARRAY) ? saved.arr : nullptr;
  // This hold is temporary and ignores the copy-on-write switch, since the line after the release
  // undoes it. With copy-on-write on and both sides holding one array at count 2, the count goes
  // 3, 2 on release, 1, and back to 2 in RValue_Copy.
  if (array) ++array->count;
  RValue_Free(dst);
  if (array) --array->count;
  RValue_Copy(dst, &saved);
}

// The top byte of the constant selects the type and the low 24 bits are the index. 0x01000005
// gives REFTYPE_ASSET_BASE | 1 with index 5; 0x0E000005 has top byte 14 and gives REFTYPE_INSTANCE
// with index 5. The index is therefore never negative.
RValue* RValue_InitRefFromConstant(RValue* v, uint32_t constant) {
  uint32_t typeByte = constant >> 24;
  uint32_t type = typeByte == 14 ? REFTYPE_INSTANCE : (REFTYPE_ASSET_BASE | typeByte);
  return RValue_InitRef(v, type, static_cast<int32_t>(constant & 0xFFFFFF));
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Lets callers test the first character without a null check; a string value without text counts
// as empty.
const char* TextOrEmpty(const RValue* v) {
  const char* text = RValue_StringText(v);
  return text ? text : "";
}

// Truncation toward zero, clamped so that out-of-range reals stay defined.
int32_t TruncateToInt32(double d) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  // Otherwise -1.9 gives -1 and 3e9 gives 2147483647.
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

int64_t TruncateToInt64(double d) {
  if (std::isnan(d)) return 0;
  // As a double this literal rounds up to 2^63, the first value that does not fit, so >= is
  // needed: with > a real of exactly 2^63 would reach the cast.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// ToNumber of an object; the result is never an object again.
RValue ObjectToNumber(const RValue* v, bool wantInt64) {
  // Starts as a real 0.0, so JS_ToNumber is handed an initialised value to write to.
  RValue number;
  RValue_InitReal(&number, 0.0);
  number.flags = 0;
  JS_ToNumber(&number, v, wantInt64);
  // The getters call themselves on this result, so an object left here could recurse without end.
  // As NaN it reads as NaN in RValue_GetReal and as 0 in the integer getters.
  if (RValue_Kind(&number) == VALUE_OBJECT) RValue_InitReal(&number, std::nan(""));
  return number;
}

}  // namespace

// Bools keep their value in the real field, so they share the first case. Arrays, pointers and
// undefined have no case and raise the error at the end, although the integer getters accept a
// pointer.
double RValue_GetReal(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return v->real;
    case VALUE_STRING: {
      const char* text = TextOrEmpty(v);
      // Empty text is 0 without an error; only non-empty text that fails to parse raises one.
      if (!*text) return 0.0;
      double d;
      if (String_ParseNumber(text, &d)) return d;
      Error_Raise("unable to convert string \"%s\" to number", text);
      return 0.0;
    }
    case VALUE_OBJECT: {
      RValue number = ObjectToNumber(v, false);
      double d = RValue_GetReal(&number);
      // The converted value may be a string or another counted kind, so it is released after the
      // number has been read out.
      RValue_Free(&number);
      return d;
    }
    case VALUE_INT32:
    case VALUE_REF:
      return static_cast<double>(v->i32);
    case VALUE_INT64:
      return static_cast<double>(v->i64);
    case VALUE_UNSET:
      Error_Raise("REAL argument is unset");
      return 0.0;
    default:
      Error_Raise("REAL argument incorrect type %s", RValue_KindName(v));
      return 0.0;
  }
}

// Reals are clamped, but a 64-bit integer or pointer is cut to the 32 bits read through i32. The
// real 4294967301.0 gives 2147483647, while the int64 4294967301 gives 5 on a little-endian
// machine. Empty text goes to the parser here, unlike in RValue_GetReal; only null text is 0 at
// once.
int32_t RValue_GetInt32(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return TruncateToInt32(v->real);
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (!text) return 0;
      int32_t n;
      if (String_ParseInt32(text, &n)) return n;
      Error_Raise("unable to convert string \"%s\" to integer", text);
      return 0;
    }
    case VALUE_ARRAY:
      Error_Raise("I32 argument is array");
      return 0;
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
      return v->i32;
    case VALUE_UNDEFINED:
      Error_Raise("I32 argument is undefined");
      return 0;
    case VALUE_OBJECT: {
      RValue number = ObjectToNumber(v, false);
      int32_t n = RValue_GetInt32(&number);
      RValue_Free(&number);
      return n;
    }
    case VALUE_UNSET:
      Error_Raise("I32 argument is unset");
      return 0;
    default:
      Error_Raise("I32 argument incorrect type %d", static_cast<int>(RValue_Kind(v)));
      return 0;
  }
}

// Follows RValue_GetInt32, except that pointers and 64-bit integers keep their full width and an
// object is converted with the int64 request set, where the other getters pass false.
int64_t RValue_GetInt64(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return TruncateToInt64(v->real);
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (!text) return 0;
      int64_t n;
      if (String_ParseInt64(text, &n)) return n;
      Error_Raise("unable to convert string \"%s\" to int64", text);
      return 0;
    }
    case VALUE_ARRAY:
      Error_Raise("INT64 argument is array");
      return 0;
    case VALUE_PTR:
    case VALUE_INT64:
      return v->i64;
    case VALUE_INT32:
    case VALUE_REF:
      return static_cast<int64_t>(v->i32);
    case VALUE_UNDEFINED:
      Error_Raise("I64 argument is undefined");
      return 0;
    case VALUE_OBJECT: {
      RValue number = ObjectToNumber(v, true);
      int64_t n = RValue_GetInt64(&number);
      RValue_Free(&number);
      return n;
    }
    case VALUE_UNSET:
      Error_Raise("I64 argument is unset");
      return 0;
    default:
      Error_Raise("I64 argument incorrect type %d", static_cast<int>(RValue_Kind(v)));
      return 0;
  }
}

// True means above a threshold, not merely non-zero: a real of 0.5 is false and 0.51 true, and
// negative numbers are false for reals and integers alike. Undefined is false without an error.
bool RValue_GetBool(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return v->real > 0.5;
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (!text) return false;
      bool b;
      if (String_ParseBool(text, &b)) return b;
      Error_Raise("unable to convert string \"%s\" to bool", text);
      return false;
    }
    case VALUE_UNDEFINED:
      return false;
    case VALUE_ARRAY:
      Error_Raise("bool argument is array");
      return false;
    case VALUE_PTR:
    // Only the pointer is tested; an object is not converted to a number first, so even one that
    // converts to 0 is true.
    case VALUE_OBJECT:
      return v->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32 > 0;
    case VALUE_INT64:
      return v->i64 > 0;
    case VALUE_UNSET:
      Error_Raise("bool argument is unset");
      return false;
    default:
      Error_Raise("bool argument incorrect type %d", static_cast<int>(RValue_Kind(v)));
      return false;
  }
}

ZqrObjectBase* RValue_ToInstance(const RValue* v) {
  int64_t target;
  switch (v->kind) {  // the whole kind word, on purpose
    case VALUE_OBJECT:
      return v->obj;
    case VALUE_REF: {
      uint32_t type = RValue_RefType(v);
      // A reference to any other type names no instance, so its index must not be looked up as an
      // instance id.
      if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE) return nullptr;
      target = RValue_RefIndex(v);
      break;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      // The four kinds that get here are converted without raising an error; strings, arrays and
      // undefined have already returned null.
      target = RValue_GetInt64(v);
      break;
    default:
      return nullptr;
  }
  // Clamping keeps the cast below from wrapping: 4294967301 would become 5 and find an unrelated
  // instance, whereas it is now looked up as 2147483647.
  if (target > INT32_MAX) target = INT32_MAX;
  if (target < INT32_MIN) target = INT32_MIN;
  // CInstance has ZqrObjectBase as its first base, at offset 0.
  return reinterpret_cast<ZqrObjectBase*>(Instance_Find(static_cast<int32_t>(target)));
}

// ---------------------------------------------------------------------------
// Reference handle types (searched in this order)

namespace {
struct RefTypeEntry {
  const char* name;
  int32_t code;
};
// The declared size has to match the number of entries: spare ones would have a null name, which
// strcmp in RefType_FromName cannot take. Names and codes are each unique, so the two lookups
// invert each other.
constexpr RefTypeEntry kRefTypes[32] = {
    {"instance", 0x4000001},   {"ds_list", 0x2000001},
    {"ds_map", 0x2000002},     {"ds_grid", 0x2000004},
    {"ds_queue", 0x2000008},   {"ds_stack", 0x2000010},
    {"ds_priority", 0x2000020}, {"object", 0x1000000},
    {"sprite", 0x1000001},     {"sound", 0x1000002},
    {"room", 0x1000003},       {"path", 0x1000004},
    {"script", 0x1000005},     {"font", 0x1000006},
    {"timeline", 0x1000007},   {"shader", 0x1000008},
    {"sequence", 0x1000009},   {"animcurve", 0x100000A},
    {"particle_system_resource", 0x100000B}, {"dbgref", 0x4000002},
    {"particle_system_instance", 0x4000004}, {"particle_emitter", 0x4000008},
    {"particle_type", 0x4000010}, {"buffer", 0x8000001},
    {"vertex_buffer", 0x8000002}, {"vertex_format", 0x8000003},
    {"surface", 0x8000004},    {"time_source", 0x8000005},
    {"layer", 0x8000006},      {"flexpanel", 0x8000007},
    {"tilemap", 0x100000C},    {"tileset", 0x100000D},
};
}  // namespace

// The match is exact and case-sensitive. -1 can stand for failure because every code in the table
// is positive.
int32_t RefType_FromName(const char* text) {
  if (!text) return -1;
  for (const RefTypeEntry& entry : kRefTypes)
    if (std::strcmp(entry.name, text) == 0) return entry.code;
  return -1;
}

const char* RefType_Name(int32_t code) {
  for (const RefTypeEntry& entry : kRefTypes)
    if (entry.code == code) return entry.name;
  return "unknown";
}

// ---------------------------------------------------------------------------
// Hashes

static uint32_t TextCrc(const RValue* v) {
  const char* text = RValue_StringText(v);
  return text ? CRC32_String(text) : 0;
}

// Reals are hashed by their raw bits, so 5.0 and the int32 5 differ here, while RValue_HashKey
// gives 5 for the real. An int32 is read through its own field and sign-extended, so the rest of
// the payload has no influence.
int64_t RValue_Hash(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_STRING: return TextCrc(v);
    case VALUE_UNDEFINED: return 1;
    case VALUE_INT32: return v->i32;
    case VALUE_UNSET:
      Error_Raise("HASH argument is unset");
      return 0;
    default: return v->i64;
  }
}

uint32_t RValue_HashKey(const RValue* v) {
  switch (RValue_Kind(v)) {
    // Going through int64 keeps negative reals defined: -1.0 becomes 0xFFFFFFFF. The fraction is
    // lost, so 5.0 and 5.7 share a key and equal keys do not prove equal values.
    case VALUE_REAL: return static_cast<uint32_t>(TruncateToInt64(v->real));
    case VALUE_STRING: return TextCrc(v);
    case VALUE_ARRAY:
      // Hashes the address of the item storage, not the contents: two arrays with equal items
      // normally differ, and an array's key changes if its storage moves.
      return v->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
    case VALUE_UNDEFINED: return 1;
    case VALUE_UNSET:
      Error_Raise("HASH argument is unset");
      return 0;
    default: return static_cast<uint32_t>(v->bits);
  }
}
