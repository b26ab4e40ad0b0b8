// The tagged value format over the buffers' typed reads and writes (so the
// buffer's alignment applies to every field alike on both sides).
// Invariants: nothing is written before the whole value has been checked
// for cycles and depth; a read builds into a private value and only a
// complete, well-formed value replaces the target.
#include "engine/data/ValueSerialise.h"

#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

namespace {

// Whether an array tree can be written: no array inside itself, no nesting
// deeper than the limit, no more values than the budget (*left, spent as the
// walk goes, which is the walk the write makes). `path` holds the arrays
// from the root down.
bool Writable(const CountedArray* array, const CountedArray** path, int32_t depth, int64_t* left) {
  if (!array) return true;
  if (depth >= SERIALISE_MAX_DEPTH) return false;
  *left -= array->length;
  if (*left < 0) return false;
  for (int32_t i = 0; i < depth; ++i)
    if (path[i] == array) return false;
  path[depth] = array;
  for (int32_t k = 0; k < array->length; ++k) {
    const RValue* item = &array->items[k];
    if (RValue_Kind(item) == VALUE_ARRAY && !Writable(item->arr, path, depth + 1, left)) return false;
  }
  return true;
}

bool WriteTyped(IBuffer* buffer, int32_t type, const RValue* value) {
  return buffer->Write(type, value) == BUFFER_OK;
}

bool WriteInt32(IBuffer* buffer, int32_t type, int32_t n) {
  RValue v;
  v.flags = 0;
  RValue_InitInt32(&v, n);
  return WriteTyped(buffer, type, &v);
}

bool WriteValue(const RValue* v, IBuffer* buffer) {
  RValue field;
  field.flags = 0;
  // The kind word travels whole (bit pattern kept, top byte always zero).
  RValue_InitInt64(&field, static_cast<int64_t>(v->kind));
  if (!WriteTyped(buffer, BUFFER_U32, &field)) return false;
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      RValue_InitReal(&field, v->real);
      return WriteTyped(buffer, BUFFER_F64, &field);
    case VALUE_STRING:
      // A string without record or text is written as the empty string.
      return WriteTyped(buffer, BUFFER_STRING, v);
    case VALUE_ARRAY: {
      const CountedArray* array = v->arr;
      const int32_t count = array ? array->length : 0;
      if (!WriteInt32(buffer, BUFFER_S32, count)) return false;
      for (int32_t k = 0; k < count; ++k)
        if (!WriteValue(&array->items[k], buffer)) return false;
      return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      RValue_InitInt64(&field, v->i64);
      return WriteTyped(buffer, BUFFER_U64, &field);
    case VALUE_INT32:
      return WriteInt32(buffer, BUFFER_S32, v->i32);
    default:
      return true;
  }
}

// Reads one typed field; false when the buffer has no more.
bool ReadTyped(IBuffer* buffer, int32_t type, RValue* out) {
  if (buffer->Read(type, out) != BUFFER_OK) return false;
  // A string read that found no terminator ran to the end: cut short.
  if (type == BUFFER_STRING && buffer->position > buffer->size) return false;
  return true;
}

// Bytes left to read; every serialised value takes at least 4 of them.
int64_t BytesLeft(const IBuffer* buffer) {
  const int64_t left = static_cast<int64_t>(buffer->size) - buffer->position;
  return left > 0 ? left : 0;
}

struct CField {
  RValue v;
  CField() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~CField() { RValue_Free(&v); }
  CField(const CField&) = delete;
  CField& operator=(const CField&) = delete;
};

// out is uninitialised on entry and holds a value (possibly partial, but
// always releasable) on return.
bool ReadValue(RValue* out, IBuffer* buffer, int32_t depth) {
  out->flags = 0;
  RValue_InitUndefined(out);
  CField field;
  if (!ReadTyped(buffer, BUFFER_S32, &field.v)) return false;
  const int32_t kind = field.v.i32;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      if (!ReadTyped(buffer, BUFFER_F64, &field.v)) return false;
      out->real = field.v.real;
      out->kind = static_cast<uint32_t>(kind);
      return true;
    case VALUE_STRING: {
      if (!ReadTyped(buffer, BUFFER_STRING, &field.v)) return false;
      const char* text = RValue_StringText(&field.v);
      RValue_InitString(out, text ? text : "");
      return true;
    }
    case VALUE_ARRAY: {
      if (depth >= SERIALISE_MAX_DEPTH) return false;
      if (!ReadTyped(buffer, BUFFER_S32, &field.v)) return false;
      const int32_t count = field.v.i32;
      if (count < 0 || count > BytesLeft(buffer) / 4) return false;
      CountedArray* array = Array_Create();
      if (!array) return false;
      out->arr = array;
      out->kind = VALUE_ARRAY;
      if (count == 0) return true;
      const size_t bytes = static_cast<size_t>(count) * sizeof(RValue);
      auto* items = static_cast<RValue*>(Value_ResizeBlock(array->items, bytes));
      if (!items) return false;
      std::memset(static_cast<void*>(items), 0, bytes);  // real 0: releasable
      array->items = items;
      array->length = count;
      for (int32_t k = 0; k < count; ++k) {
        RValue element;
        const bool ok = ReadValue(&element, buffer, depth + 1);
        items[k] = element;
        if (RValue_Kind(&element) == VALUE_ARRAY && element.arr && element.arr->holder && array->holder)
          GC_WriteBarrier(array->holder, element.arr->holder);
        if (!ok) return false;
      }
      return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      if (!ReadTyped(buffer, BUFFER_U64, &field.v)) return false;
      out->i64 = field.v.i64;
      out->kind = static_cast<uint32_t>(kind);
      return true;
    case VALUE_INT32:
      if (!ReadTyped(buffer, BUFFER_S32, &field.v)) return false;
      RValue_InitInt32(out, field.v.i32);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_OBJECT:
    case static_cast<int32_t>(VALUE_UNSET):
      // Nothing follows: an object comes back without its object.
      out->i64 = 0;
      out->kind = static_cast<uint32_t>(kind);
      return true;
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
      // Their payload points at memory that was not saved: read back as
      // undefined rather than as a kind whose null payload would be followed.
      return true;
    default:
      return false;  // not a kind: hostile or misaligned data
  }
}

}  // namespace

bool RValue_Serialise(const RValue* v, IBuffer* buffer) {
  if (!buffer || !v) return false;
  if (RValue_Kind(v) == VALUE_ARRAY) {
    const CountedArray* path[SERIALISE_MAX_DEPTH];
    int64_t left = SERIALISE_MAX_VALUES;
    if (!Writable(v->arr, path, 0, &left)) return false;
  }
  return WriteValue(v, buffer);
}

bool RValue_Deserialise(RValue* v, IBuffer* buffer) {
  if (!buffer || !v) return false;
  const int32_t start = buffer->position;
  RValue read;
  const bool ok = ReadValue(&read, buffer, 0);
  if (!ok) {
    RValue_Free(&read);
    buffer->position = start;
    return false;
  }
  RValue_Free(v);
  const uint32_t flags = v->flags;
  *v = read;
  v->flags = flags;
  return true;
}

int32_t IBuffer_ReadInt32(IBuffer* buffer) {
  CField field;
  if (!buffer || buffer->Read(BUFFER_S32, &field.v) != BUFFER_OK || RValue_Kind(&field.v) != VALUE_INT32) return 0;
  return field.v.i32;
}
