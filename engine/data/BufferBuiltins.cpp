// Built-in wrappers of the buffer table and the buffer operations. They hold
// no state of their own: buffers live in the table, graphics behind the hooks
// of BufferIO.h. Every built-in stores its result before it raises, and a
// block handed out by a buffer operation is either adopted by a new buffer
// or released on every path.
#include "engine/data/BufferBuiltins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/data/BufferTable.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

namespace {

// Tag given to ZqrGRefIndex when a vertex-buffer argument is read; the constant below does the
// same for surface arguments.
constexpr uint32_t kVertexBufferRefType = 0x8000002;
constexpr uint32_t kSurfaceRefType = 0x8000004;

// Asks for the current built-in at the moment of the call, so shared helpers such as CheckArgs and
// RangeToValue can name the right function in a message without being passed its name.
const char* Running() { return BuiltinFunction_Name(CurrentBuiltin); }

// The count must match exactly; extra arguments are refused too. It runs before anything else in a
// built-in because the argument reads index args without a bound of their own. On false the caller
// returns at once, with its result untouched.
bool CheckArgs(int32_t argc, int32_t expected) {
  if (argc == expected) return true;
  Error_Raise("%s() - wrong number of arguments", Running());
  return false;
}


// Argument n as a buffer index; an index outside the table raises the
// ranged-reference error.
int32_t BufferIndexArg(const RValue* args, int32_t n) {
  // The slot count is read on each call, so the accepted range follows the table's present extent.
  // An index that passes can still name an empty slot, so the result of Buffer_Get has to be
  // tested for null as well.
  return ZqrGRefRanged(args, n, BUFFER_REF_TYPE, Buffer_SlotCount(), nullptr, false, false);
}

// As an index without any range message (callers raise their own).
int32_t QuietBufferIndexArg(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, BUFFER_REF_TYPE, Buffer_SlotCount(), nullptr, true, true);
}

// The buffer of argument n; an empty slot raises "Illegal Buffer Index %d".
IBuffer* BufferArg(const RValue* args, int32_t n) {
  // Resolves the index first and the slot second. Null comes back after the error is raised, and
  // callers usually read their remaining arguments before testing it, so the pointer must not be
  // used ahead of that test.
  const int32_t index = BufferIndexArg(args, n);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) Error_Raise("Illegal Buffer Index %d", index);
  return buffer;
}

// Often called twice in one built-in: first with the failure value, then with the real answer once
// the work succeeded. Any early return in between leaves the failure value for the script.
void ReturnReal(RValue* result, double value) { RValue_SetReal(result, value); }

void ReturnBool(RValue* result, bool value) { RValue_SetBool(result, value ? 1 : 0); }

// A buffer reference, or the real -1 when no buffer was made.
void ReturnBuffer(RValue* result, int32_t index) {
  // Creation reports failure as a negative index, and this is the one place where that becomes the
  // script's -1, so callers can pass a creation result straight in.
  if (index < 0) {
    RValue_SetReal(result, -1.0);
    return;
  }
  // The Init functions write over the slot without looking at what it holds, so the old value is
  // released first.
  RValue_Free(result);
  RValue_InitRef(result, BUFFER_REF_TYPE, index);
}

// ---- create, delete, typed access ---------------------------------------------

void F_BufferCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  const int32_t size = ZqrGI32(args, 0);
  const int32_t kind = ZqrGI32(args, 1);
  const int32_t alignment = ZqrGI32(args, 2);
  // Stored before the range checks so that each failing path below leaves -1 without having to set
  // it.
  ReturnReal(result, -1);
  // Zero is accepted; only negative sizes are refused.
  if (size < 0) {
    Error_Raise("buffer_create: Illegal size %d", size);
    return;
  }
  // Both ends are included: 1 and 1024 pass, 0 and 1025 raise. A value that is not a power of two,
  // such as 3, also gets past this check.
  if (alignment < 1 || alignment > 1024) {
    Error_Raise("buffer_create: Illegal alignment size %d", alignment);
    return;
  }
  // The kind is handed on unchecked; if no buffer comes of it, the negative index turns into -1 in
  // ReturnBuffer.
  ReturnBuffer(result, Buffer_Create(size, kind, alignment));
}

void F_BufferDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  // Held across the argument read too: every way out releases it.
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  // Lookup, use-count test and destroy all happen under one hold of the lock. If it were dropped
  // between them, another thread taking the same lock could change the slot after it was tested.
  const int32_t index = BufferIndexArg(args, 0);
  IBuffer* buffer = Buffer_Get(index);
  // An empty slot is passed over without an error, so deleting the same index a second time does
  // nothing while the slot stays empty.
  if (buffer == nullptr) return;
  // A buffer still in use stays in the table untouched; the script has to delete it again once the
  // other users are done.
  if (buffer->useCount > 0) {
    Error_Raise("Cannot delete buffer, it's in use by %d others", buffer->useCount);
    return;
  }
  Buffer_Destroy(index);
}

void F_BufferWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnReal(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  // The value goes to Write as a whole RValue, since its handling depends on the type argument.
  // Undefined is the one kind turned away here, with the message a failed number argument would
  // give.
  if (RValue_Kind(&args[2]) == VALUE_UNDEFINED) {
    Error_Raise("%s: argument 3 incorrect type (%s) expecting a Number (ZqrGR)", Running(), RValue_KindName(&args[2]));
    return;
  }
  if (buffer == nullptr) return;
  // The status of Write replaces the -1 stored above, so the script sees the outcome of the write
  // itself.
  ReturnReal(result, buffer->Write(type, &args[2]));
}

void F_BufferRead(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 2)) return;
  ReturnReal(result, 0);
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  if (buffer == nullptr) return;
  // Given a valid real before the call, so that the value can be inspected and freed below even if
  // Read fails without storing anything.
  RValue value;
  value.flags = 0;
  RValue_InitReal(&value, 0.0);
  if (buffer->Read(type, &value) == BUFFER_OK) {
    // The old result is released and the value moved in by plain assignment. The local must not be
    // freed on this path, because the result now owns whatever it refers to.
    RValue_Free(result);
    *result = value;  // the result takes the value's reference
    return;
  }
  // Read marks a position past the end by leaving BUFFER_READ_PAST_END in the value, which must
  // therefore be looked at before it is freed. Other failures raise nothing here, and in both
  // cases the script gets the 0 stored at the start.
  const bool pastEnd = RValue_Kind(&value) == VALUE_REAL && value.real == BUFFER_READ_PAST_END;
  RValue_Free(&value);
  if (pastEnd) Error_Raise("Attempting to read from outside the buffer, returning 0");
}

// Takes an explicit offset where buffer_write takes none. The outcome of Poke is not passed on,
// and no result is stored.
void F_BufferPoke(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 4)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t offset = ZqrGI32(args, 1);
  const int32_t type = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  buffer->Poke(offset, type, &args[3]);
}

void F_BufferPeek(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  // Peek writes straight into the result, so it has to be a valid undefined value beforehand. A
  // script can then tell a failed peek (undefined) from a stored zero.
  RValue_Free(result);
  RValue_InitUndefined(result);
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t offset = ZqrGI32(args, 1);
  const int32_t type = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  buffer->Peek(offset, type, result);  // untouched (undefined) when it cannot be read
}

void F_BufferSeek(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnReal(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t base = ZqrGI32(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  // The script receives whatever Seek returns; -1 remains only when the buffer was missing.
  ReturnReal(result, buffer->Seek(base, offset));
}

// ---- files ----------------------------------------------------------------------

// A save that did not reach the disk must not look like one that did: 0 (and
// undefined for the ranged form) only on success, -1 when the write failed
// (the old file is kept and the reason is on the error console).
constexpr double kSaveFailed = -1;

void F_BufferSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 2)) return;
  ReturnReal(result, 0);
  IBuffer* buffer = BufferArg(args, 0);
  const char* name = ZqrGS(args, 1);
  if (buffer == nullptr) return;
  // Passes offset 0 and size -1 where the ranged form passes the script's own values.
  if (!buffer->Save(name, 0, -1)) ReturnReal(result, kSaveFailed);
}

void F_BufferSaveExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 4)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  const int32_t size = ZqrGI32(args, 3);
  if (buffer == nullptr) return;
  // Nothing is stored on success, so the result keeps the value it had on entry; only a failed
  // write overwrites it.
  if (!buffer->Save(name, offset, size)) ReturnReal(result, kSaveFailed);
}

void F_BufferLoad(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  const char* name = ZqrGS(args, 0);
  // The new buffer is owned locally and stays out of the table until the file has been read. A
  // failed load destroys it on return, and no slot is ever taken.
  auto buffer = std::make_unique<Buffer_Standard>();
  if (buffer->Load(name, 0, -1, 0) == 0) {
    // A failed load is reported on the debug console only and raises no script error; the script
    // recognises it by the -1. The name is replaced by an empty text when null, because formatting
    // a null string with %s is undefined.
    Platform_ConsolePrintf(PlatformConsole::Debug, "ERROR!!! :: Failed to open file: %s for buffer_load()\n",
                           name != nullptr ? name : "");
    return;
  }
  // From release() on, the buffer belongs to the table and is no longer freed by this function.
  ReturnBuffer(result, Buffer_Add(buffer.release()));
}

void F_BufferLoadExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  // Loads into an existing buffer. The script's offset is the place in the buffer, not in the
  // file: the file is read from 0, as the argument order of the partial form below shows.
  buffer->Load(name, 0, -1, offset);
}

void F_BufferLoadPartial(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 5)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t sourceOffset = ZqrGI32(args, 2);
  const int32_t size = ZqrGI32(args, 3);
  const int32_t destOffset = ZqrGI32(args, 4);
  if (buffer == nullptr) return;
  buffer->Load(name, sourceOffset, size, destOffset);
}

// ---- copies -----------------------------------------------------------------------

// The source buffer of a copy; an empty slot is raised.
IBuffer* CopySource(int32_t sourceIndex) {
  // Both copy built-ins call this before CopyDestination, so when both slots are empty only the
  // source is reported.
  IBuffer* source = Buffer_Get(sourceIndex);
  if (source == nullptr) Error_Raise("Illegal Source Buffer Index %d", sourceIndex);
  return source;
}

// The destination buffer of a copy; an empty slot, or the source itself, is
// raised and gives null.
IBuffer* CopyDestination(int32_t destIndex, int32_t sourceIndex) {
  IBuffer* dest = Buffer_Get(destIndex);
  if (dest == nullptr) {
    Error_Raise("Illegal Destination Buffer Index %d", destIndex);
    return nullptr;
  }
  // Compares indexes, not contents. The source was found to exist before this call, so two equal
  // indexes pass the empty-slot test above and get this message.
  if (sourceIndex == destIndex) {
    Error_Raise("Source and Destination buffers can't be the same");
    return nullptr;
  }
  return dest;
}

void F_BufferCopy(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 5)) return;
  ReturnReal(result, 0);
  // Both indexes and all offsets are read before either slot is looked up, so argument errors come
  // ahead of empty-slot errors.
  const int32_t sourceIndex = BufferIndexArg(args, 0);
  const int32_t sourceOffset = ZqrGI32(args, 1);
  const int32_t size = ZqrGI32(args, 2);
  const int32_t destIndex = BufferIndexArg(args, 3);
  const int32_t destOffset = ZqrGI32(args, 4);
  IBuffer* source = CopySource(sourceIndex);
  if (source == nullptr) return;
  IBuffer* dest = CopyDestination(destIndex, sourceIndex);
  if (dest == nullptr) return;
  source->Copy(sourceOffset, size, dest, destOffset);
}

// Element i's byte k goes from o + i*p + k to q + i*r + k. An offset outside
// a buffer ends the whole copy, unless that buffer wraps (offset modulo its
// size). Runs that stay inside both buffers move as one block.
void CopyStrided(IBuffer* source, int64_t o, int64_t n, int64_t p, int64_t c, IBuffer* dest, int64_t q, int64_t r) {
  // All offsets are 64-bit: i * p can come near 2^62 for 32-bit inputs, which would overflow in 32
  // bits but leaves room here for adding the start and k.
  const int64_t sourceSize = source->size;
  const int64_t destSize = dest->size;
  const bool sourceWraps = source->kind == BUFFER_WRAP;
  const bool destWraps = dest->kind == BUFFER_WRAP;
  if (sourceSize <= 0 || destSize <= 0) return;  // every offset lies outside
  // High-water mark of the bytes written. It starts at the present used size, so a copy that lands
  // in the middle of the buffer does not lower it.
  int64_t used = dest->usedSize;
  for (int64_t i = 0; i < c; ++i) {
    const int64_t from = o + i * p;
    const int64_t to = q + i * r;
    int64_t k = 0;
    // Moves one element in as many pieces as the buffer ends require; s and d are worked out
    // afresh for each piece, which is where wrapping takes effect.
    while (k < n) {
      int64_t s = from + k;
      int64_t d = to + k;
      if (sourceWraps) {
        s = Buffer_PositiveMod(s, sourceSize);
      } else if (s < 0 || s >= sourceSize) {
        // Bytes moved before this point stay in the destination, so the used size has to be stored
        // before leaving early. The destination check below does the same.
        dest->usedSize = static_cast<int32_t>(std::min(used, destSize));
        return;
      }
      if (destWraps) {
        d = Buffer_PositiveMod(d, destSize);
      } else if (d < 0 || d >= destSize) {
        dest->usedSize = static_cast<int32_t>(std::min(used, destSize));
        return;
      }
      // The longest run that fits the element, the source and the destination. With a wrapping
      // source of 10 bytes, from = 8, n = 5 and ample room in the destination, the first piece is
      // 2 bytes at offset 8, then s wraps to 0 and the second is 3. After the checks above s and d
      // lie inside their buffers, so a piece is at least 1 byte and the loop ends.
      const int64_t piece = std::min({n - k, sourceSize - s, destSize - d});
      std::memmove(dest->data + d, source->data + s, static_cast<size_t>(piece));
      used = std::max(used, d + piece);
      k += piece;
    }
  }
  dest->usedSize = static_cast<int32_t>(std::min(used, destSize));
}

void F_BufferCopyStride(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 8)) return;
  ReturnReal(result, 0);
  // Both buffers are plain integers here (a reference gives its index).
  const int32_t sourceIndex = ZqrGI32(args, 0);
  // Kept non-const, like q below, because a negative start is folded into the buffer once that
  // buffer is known.
  int64_t o = ZqrGI32(args, 1);
  const int64_t n = ZqrGI32(args, 2);
  const int64_t p = ZqrGI32(args, 3);
  const int64_t c = ZqrGI32(args, 4);
  const int32_t destIndex = ZqrGI32(args, 5);
  int64_t q = ZqrGI32(args, 6);
  const int64_t r = ZqrGI32(args, 7);
  IBuffer* source = CopySource(sourceIndex);
  if (source == nullptr) return;
  // A negative start counts back from the end, whatever the buffer's kind: -3 in a source of 10
  // bytes begins at 7. Only the start is folded; with a negative stride a later element can still
  // fall below 0 and end the copy. The size test avoids a modulo by zero.
  if (o < 0 && source->size > 0) o = Buffer_PositiveMod(o, source->size);
  if (n < 0) {
    Error_Raise("Size cannot be a negative number");
    return;
  }
  if (c < 0) {
    Error_Raise("Count cannot be a negative number");
    return;
  }
  IBuffer* dest = CopyDestination(destIndex, sourceIndex);
  if (dest == nullptr) return;
  // Leaves before the growth step, so an empty copy never enlarges the destination, and c - 1
  // below is never negative.
  if (n == 0 || c == 0) return;
  if (q < 0 && dest->size > 0) q = Buffer_PositiveMod(q, dest->size);
  if (dest->kind == BUFFER_GROW) {
    // Finds the end of the furthest element, which is the first one when the stride is negative.
    // For q = 10, n = 2, c = 3: r = 4 gives max(10, 18) + 2 = 20, while r = -4 gives max(10, 2) +
    // 2 = 12.
    const int64_t needed = std::max(q, q + r * (c - 1)) + n;
    // A size no buffer can have is not attempted: the copy then ends at the
    // present end.
    if (needed > dest->size && needed <= INT32_MAX) dest->Resize(static_cast<int32_t>(needed));
  }
  // Must follow the resize, because CopyStrided takes the destination size once on entry.
  CopyStrided(source, o, n, p, c, dest, q, r);
}

// ---- queries ----------------------------------------------------------------------

// The index a value names for buffer_exists; false when it names none.
bool ExistsIndex(const RValue* v, int32_t* index) {
  // Decides without raising, unlike BufferIndexArg, so that buffer_exists can answer false for an
  // argument of the wrong kind. The index is written only when true is returned.
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      // NaN has no integer value to truncate to, so it names no buffer.
      if (std::isnan(v->real)) return false;
      *index = Script_TruncateToInt32(v->real);
      return true;
    case VALUE_INT32:
      *index = v->i32;
      return true;
    case VALUE_INT64:
      // Refused rather than cut down: 4294967296 cast to 32 bits would become 0 and wrongly name
      // the first slot.
      if (v->i64 < INT32_MIN || v->i64 > INT32_MAX) return false;
      *index = static_cast<int32_t>(v->i64);
      return true;
    case VALUE_REF:
      // Only a buffer reference names a buffer: a list or surface handle
      // whose index happens to match is not one.
      if (RValue_RefType(v) != BUFFER_REF_TYPE) return false;
      *index = RValue_RefIndex(v);
      return true;
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (text == nullptr) return false;
      char* end = nullptr;
      const double d = std::strtod(text, &end);
      // When end equals text, no number stood at the front. Text after a number is ignored, so
      // "12abc" names index 12, while "abc" names none.
      if (end == text || std::isnan(d)) return false;
      *index = Script_TruncateToInt32(d);
      return true;
    }
    default:
      return false;
  }
}

void F_BufferExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  int32_t index = -1;
  // The lookup runs only once an index was found. No range check is made here, so an index outside
  // the table relies on Buffer_Get giving null.
  ReturnBool(result, ExistsIndex(&args[0], &index) && Buffer_Get(index) != nullptr);
}

// For get_type and get_alignment: -1 quietly for an empty slot or an
// argument that is not a number or a reference.
IBuffer* QuietlyEmptyBufferArg(const RValue* args) {
  // Filtering by kind first keeps other arguments, such as strings, away from the argument getter,
  // which could raise on them. A number outside the table still goes through the ranged check and
  // raises there.
  switch (RValue_Kind(&args[0])) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF:
      return Buffer_Get(BufferIndexArg(args, 0));
    default:
      return nullptr;
  }
}

void F_BufferGetType(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  if (IBuffer* buffer = QuietlyEmptyBufferArg(args)) ReturnReal(result, buffer->kind);
}

void F_BufferGetAlignment(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  if (IBuffer* buffer = QuietlyEmptyBufferArg(args)) ReturnReal(result, buffer->alignment);
}

void F_BufferFill(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 5)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t offset = ZqrGI32(args, 1);
  const int32_t type = ZqrGI32(args, 2);
  // The size is the last argument; argument 3, the fill value, is passed on below as a whole
  // RValue, to be read according to the type.
  const int32_t size = ZqrGI32(args, 4);
  if (buffer == nullptr) return;
  buffer->Fill(offset, size, type, &args[3], -1, true);
}

void F_BufferGetSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  // Reports the size of the buffer, not the used size that writes and copies keep track of.
  if (IBuffer* buffer = BufferArg(args, 0)) ReturnReal(result, buffer->size);
}

void F_BufferTell(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  if (IBuffer* buffer = BufferArg(args, 0)) ReturnReal(result, buffer->position);
}

void F_BufferResize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 2)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t size = ZqrGI32(args, 1);
  if (buffer == nullptr) return;
  // The size is not checked here; whatever the script gave is left to Resize.
  buffer->Resize(size);
}

// ---- digests and Base64 -----------------------------------------------------------

using RangeOperation = void (IBuffer::*)(RValue*, int32_t, int32_t);

// Digests and the encoder leave the result undefined when they give nothing.
void RangeToValue(RValue* result, int32_t argc, RValue* args, RangeOperation operation) {
  // Shared body of the three digests and the encoder. The count check can live here because its
  // message takes the name from the running built-in, not from this helper.
  if (!CheckArgs(argc, 3)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t offset = ZqrGI32(args, 1);
  const int32_t size = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  (buffer->*operation)(result, offset, size);
}

// This wrapper and the three after it differ only in the member function they select.
void F_BufferMD5(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RangeToValue(result, argc, args, &IBuffer::MD5);
}

void F_BufferSHA1(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RangeToValue(result, argc, args, &IBuffer::SHA1);
}

void F_BufferCRC32(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RangeToValue(result, argc, args, &IBuffer::CRC32);
}

void F_BufferBase64Encode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RangeToValue(result, argc, args, &IBuffer::Base64Encode);
}

void F_BufferBase64Decode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  const char* text = ZqrGS(args, 0);
  // As in F_BufferLoad, the buffer is owned locally until decoding has succeeded, so bad text
  // never takes up a slot.
  auto buffer = std::make_unique<Buffer_Standard>();
  if (!buffer->Base64Decode(text, 0, -1)) return;  // nothing decoded: the buffer is discarded
  ReturnBuffer(result, Buffer_Add(buffer.release()));
}

void F_BufferBase64DecodeExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const char* text = ZqrGS(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  if (buffer == nullptr) return;
  // Decodes into an existing buffer from the given offset. The outcome is not reported to the
  // script.
  buffer->Base64Decode(text, offset, -1);
}

void F_BufferSizeof(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, Buffer_TypeSize(ZqrGI32(args, 0)));
}

void F_BufferGetAddress(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  if (IBuffer* buffer = BufferArg(args, 0)) {
    RValue_Free(result);
    // The address as it is at this moment. Nothing here keeps the buffer alive or updates the
    // pointer, so a script must ask again after anything that may move or free the data.
    RValue_InitPointer(result, buffer->data);
  }
}

// ---- surfaces ----------------------------------------------------------------------

bool SurfaceExists(int32_t surface) {
  // Without a graphics hook no surface counts as existing, so the four surface built-ins then
  // raise "surface does not exist" and never reach the buffer operation.
  const BufferGraphicsHooks& hooks = Buffer_GraphicsHooks();
  return hooks.surfaceExists != nullptr && hooks.surfaceExists(surface);
}

// The buffer and the surface of (buffer, surface, offset); null after
// raising when either is missing.
IBuffer* SurfaceArgs(const RValue* args, int32_t* surface, int32_t* offset) {
  // All three arguments are read before any test, so surface and offset are filled in even when
  // null is returned. A missing buffer was already raised by BufferArg and gets no second message.
  IBuffer* buffer = BufferArg(args, 0);
  *surface = static_cast<int32_t>(ZqrGRefIndex(args, 1, kSurfaceRefType, false));
  *offset = ZqrGI32(args, 2);
  if (buffer == nullptr) return nullptr;
  if (!SurfaceExists(*surface)) {
    Error_Raise("surface does not exist %d", *surface);
    return nullptr;
  }
  return buffer;
}

void F_BufferGetSurface(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  int32_t surface = 0, offset = 0;
  IBuffer* buffer = SurfaceArgs(args, &surface, &offset);
  if (buffer == nullptr) return;
  // GetSurface takes no offset, so the script's offset reaches it through the buffer's position;
  // without the seek the pixels would go wherever the last access ended. A script sees the moved
  // position in buffer_tell.
  buffer->Seek(BUFFER_SEEK_START, offset);
  buffer->GetSurface(surface);
}

void F_BufferGetSurfaceDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnBool(result, false);
  int32_t surface = 0, offset = 0;
  IBuffer* buffer = SurfaceArgs(args, &surface, &offset);
  if (buffer == nullptr) return;
  // Same need as in F_BufferGetSurface: the depth read takes its place in the buffer from the
  // position.
  buffer->Seek(BUFFER_SEEK_START, offset);
  ReturnBool(result, buffer->GetSurfaceDepth(surface));
}

void F_BufferSetSurface(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  int32_t surface = 0, offset = 0;
  IBuffer* buffer = SurfaceArgs(args, &surface, &offset);
  if (buffer == nullptr) return;
  // The offset is passed directly here, so no seek is needed first, unlike in the two reading
  // built-ins.
  buffer->SetSurface(surface, offset);
}

void F_BufferSetSurfaceDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnBool(result, false);
  int32_t surface = 0, offset = 0;
  IBuffer* buffer = SurfaceArgs(args, &surface, &offset);
  if (buffer == nullptr) return;
  ReturnBool(result, buffer->SetSurfaceDepth(surface, offset));
}

// The request is limited from both sides. With a used size of 20 in a buffer of 50 bytes, asking
// for 30 gives 30, asking for 10 leaves 20, and asking for 80 gives 50.
void F_BufferSetUsedSize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 2)) return;
  IBuffer* buffer = BufferArg(args, 0);
  const int32_t size = ZqrGI32(args, 1);
  if (buffer == nullptr) return;
  if (size < 0) {
    Error_Raise("Illegal size passed to buffer_set_used_size %d", size);
    return;
  }
  // Never lowers the used size, never raises it past the size.
  buffer->usedSize = std::min(std::max(buffer->usedSize, size), buffer->size);
}

// ---- vertex buffers ------------------------------------------------------------------

// The fixed texts of one vertex-buffer built-in, in the order of its checks.
struct VertexMessages {
  // The texts also act as switches: a null alignment, count or start makes CheckVertexRun skip
  // that check, so a table must have a text for each argument its built-in takes.
  const char* missing;
  const char* frozen;
  const char* empty;
  const char* alignment;  // null: no alignment argument
  const char* count;      // null: all vertices
  const char* start;
  // When null, an unknown format is reported with the empty text, by the earlier check.
  const char* format;
  // Not used by CheckVertexRun; the code that makes or looks up the target buffer raises it.
  const char* target;
};

// No count, start or format text: this built-in takes neither a first vertex nor a count and
// always asks for the whole vertex buffer.
const VertexMessages kFromVertexBuffer = {
    "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
    "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.",
    "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.",
    "buffer_create_from_vertex_buffer: Illegal alignment size",
    nullptr,
    nullptr,
    nullptr,
    "buffer_create_from_vertex_buffer: Error occurred created buffer",
};

const VertexMessages kFromVertexBufferExt = {
    "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
    "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.",
    "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer.",
    "buffer_create_from_vertex_buffer_ext: Illegal alignment size",
    "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.",
    "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.",
    "buffer_create_from_vertex_buffer_ext: vertex format is invalid.",
    "buffer_create_from_vertex_buffer: Error occurred created buffer",
};

// The alignment text is null because the destination already exists and has its own; the caller
// passes a dummy alignment of 1.
const VertexMessages kCopyFromVertexBuffer = {
    "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index",
    "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.",
    "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.",
    nullptr,
    "buffer_copy_from_vertex_buffer: Specified number of verts invalid.",
    "buffer_copy_from_vertex_buffer: Specified start vertex out of range.",
    "buffer_copy_from_vertex_buffer: vertex format is invalid.",
    "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index",
};

// Folds a negative format, an absent hook and a negative answer from the hook into 0, so callers
// have a single "no usable format" value to test for.
int32_t FormatBytes(int32_t format) {
  const BufferGraphicsHooks& hooks = Buffer_GraphicsHooks();
  if (format < 0 || hooks.vertexFormatBytes == nullptr) return 0;
  return std::max(hooks.vertexFormatBytes(format), 0);
}

// A run of vertices that passed every check: start and length in bytes.
struct VertexRun {
  // Points into the vertex buffer's own data and owns nothing, so the run has to be used before
  // that vertex buffer changes.
  const uint8_t* bytes = nullptr;
  // Kept in 64 bits because vertices times bytes per vertex can pass the 32-bit limit; users
  // compare it with INT32_MAX before narrowing it.
  int64_t length = 0;
};

// Runs the checks in their order; false after raising the first that fails.
// count < 0 means "all vertices from first".
bool CheckVertexRun(int32_t vertexBuffer, int32_t alignment, int32_t first, int32_t count,
                    const VertexMessages& m, VertexRun* run) {
  // The order of the checks fixes which message a script sees when several things are wrong. The
  // run is written only after all of them have passed.
  const BufferGraphicsHooks& hooks = Buffer_GraphicsHooks();
  BufferVertexSource v;
  if (hooks.vertexBufferGet == nullptr || !hooks.vertexBufferGet(vertexBuffer, &v)) {
    Error_RaiseText(m.missing);
    return false;
  }
  if (v.frozen) {
    Error_RaiseText(m.frozen);
    return false;
  }
  const int32_t bytesPerVertex = FormatBytes(v.format);
  // The all-vertices form has no later format check: a format that cannot
  // be found leaves it with nothing to copy.
  const bool hasFormat = v.format != -1 && (m.format != nullptr || bytesPerVertex > 0);
  // A format of -1 counts as empty in every form. Any other format of unknown size gets this far
  // only where a format text exists, and is then reported by the later check.
  if (v.data == nullptr || v.vertexCount <= 0 || !hasFormat) {
    Error_RaiseText(m.empty);
    return false;
  }
  if (m.alignment != nullptr && (alignment < 1 || alignment > 1024)) {
    Error_RaiseText(m.alignment);
    return false;
  }
  // Where a count is taken it must be positive, so the "all vertices" meaning of a negative count
  // is open only to the form without a count text.
  if (m.count != nullptr && count <= 0) {
    Error_RaiseText(m.count);
    return false;
  }
  if (m.start != nullptr && (first < 0 || first >= v.vertexCount)) {
    Error_RaiseText(m.start);
    return false;
  }
  if (bytesPerVertex <= 0) {
    Error_RaiseText(m.format != nullptr ? m.format : m.empty);
    return false;
  }
  // A count running past the end is shortened, not refused. With 100 vertices of 16 bytes, first =
  // 90 and count = 20 give 10 vertices: 160 bytes starting at byte 1440.
  const int64_t vertices = count < 0 ? v.vertexCount - first : std::min(count, v.vertexCount - first);
  run->bytes = v.data + static_cast<int64_t>(first) * bytesPerVertex;
  run->length = vertices * bytesPerVertex;
  return true;
}

// A new buffer holding the run at offset 0; its index, or -1 after raising.
int32_t BufferFromVertexRun(const VertexRun& run, int32_t kind, int32_t alignment, const VertexMessages& m) {
  // A run too long for a buffer skips the creation and takes index -1, which leads into the same
  // failure path as a creation that failed.
  const int32_t index = run.length <= INT32_MAX ? Buffer_Create(static_cast<int32_t>(run.length), kind, alignment) : -1;
  IBuffer* buffer = Buffer_Get(index);
  // A buffer of a different size than asked for is no use for the run, so it is destroyed again;
  // otherwise it would stay in the table with no script knowing its index.
  if (buffer == nullptr || buffer->size != run.length) {
    if (buffer != nullptr) Buffer_Destroy(index);
    Error_RaiseText(m.target);
    return -1;
  }
  // The bytes go into the buffer's own storage, so it no longer depends on the vertex buffer
  // afterwards.
  Buffer_CopyMemory(buffer, run.bytes, static_cast<int32_t>(run.length), 0, -1, 0, false, false, false);
  return index;
}

void F_BufferCreateFromVertexBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnReal(result, -1);
  const int32_t vertexBuffer = static_cast<int32_t>(ZqrGRefIndex(args, 0, kVertexBufferRefType, true));
  const int32_t kind = ZqrGI32(args, 1);
  const int32_t alignment = ZqrGI32(args, 2);
  VertexRun run;
  // First vertex 0 and count -1 select the whole vertex buffer.
  if (!CheckVertexRun(vertexBuffer, alignment, 0, -1, kFromVertexBuffer, &run)) return;
  ReturnBuffer(result, BufferFromVertexRun(run, kind, alignment, kFromVertexBuffer));
}

void F_BufferCreateFromVertexBufferExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 5)) return;
  ReturnReal(result, -1);
  const int32_t vertexBuffer = static_cast<int32_t>(ZqrGRefIndex(args, 0, kVertexBufferRefType, true));
  const int32_t kind = ZqrGI32(args, 1);
  const int32_t alignment = ZqrGI32(args, 2);
  const int32_t first = ZqrGI32(args, 3);
  const int32_t count = ZqrGI32(args, 4);
  VertexRun run;
  if (!CheckVertexRun(vertexBuffer, alignment, first, count, kFromVertexBufferExt, &run)) return;
  ReturnBuffer(result, BufferFromVertexRun(run, kind, alignment, kFromVertexBufferExt));
}

void F_BufferCopyFromVertexBuffer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 5)) return;
  const int32_t vertexBuffer = static_cast<int32_t>(ZqrGRefIndex(args, 0, kVertexBufferRefType, true));
  const int32_t first = ZqrGI32(args, 1);
  const int32_t count = ZqrGI32(args, 2);
  // Read quietly so that a bad destination is reported by this built-in's own text further down,
  // after the vertex checks have had their turn.
  const int32_t destIndex = QuietBufferIndexArg(args, 3);
  const int32_t destOffset = ZqrGI32(args, 4);
  VertexRun run;
  if (!CheckVertexRun(vertexBuffer, 1, first, count, kCopyFromVertexBuffer, &run)) return;
  IBuffer* dest = Buffer_Get(destIndex);
  // A run too long for a 32-bit length shares the message of a missing destination, and is stopped
  // before the cast below could cut it short.
  if (dest == nullptr || run.length > INT32_MAX) {
    Error_RaiseText(kCopyFromVertexBuffer.target);
    return;
  }
  Buffer_CopyMemory(dest, run.bytes, static_cast<int32_t>(run.length), 0, -1, destOffset, true,
                    dest->kind == BUFFER_WRAP, false);
}

// ---- compression ----------------------------------------------------------------------

// A buffer of the source's kind and alignment over a block from Compress or
// Decompress; the block is adopted or released.
int32_t BufferFromBlock(const IBuffer& source, uint8_t* block, int32_t length) {
  // Takes over the block from the caller, who must not touch it afterwards. A block that came with
  // a length of 0 is released too, so an empty outcome does not leak.
  if (block == nullptr || length <= 0) {
    MemoryManager_Release(block);
    return -1;
  }
  const int32_t index = Buffer_CreateFromMemory(block, length, true, source.kind, source.alignment);
  // A fast buffer copies the bytes; nothing adopted the block on failure.
  if (source.kind == BUFFER_FAST || index < 0) MemoryManager_Release(block);
  return index;
}

void F_BufferCompress(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 3)) return;
  ReturnReal(result, -1);
  const int32_t index = BufferIndexArg(args, 0);
  const int32_t offset = ZqrGI32(args, 1);
  const int32_t size = ZqrGI32(args, 2);
  // Looked up here rather than through BufferArg so that an empty slot is reported under the name
  // of this built-in; buffer_decompress does the same.
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Error_Raise("Error in buffer_compress(): Illegal Buffer Index");
    return;
  }
  // Starts at 0 so that a call which never sets it is treated by BufferFromBlock as having
  // produced nothing.
  int32_t length = 0;
  uint8_t* block = buffer->Compress(offset, size, &length);
  // The source only lends its kind and alignment; its own contents are not replaced. The script
  // gets a new buffer, or -1 when there was no block.
  ReturnBuffer(result, BufferFromBlock(*buffer, block, length));
}

void F_BufferDecompress(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckArgs(argc, 1)) return;
  ReturnReal(result, -1);
  const int32_t index = BufferIndexArg(args, 0);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Error_Raise("Error in buffer_decompress(): Illegal Buffer Index");
    return;
  }
  int32_t length = 0;
  // Takes no offset or size, unlike Compress: the script cannot choose a range for decompression.
  uint8_t* block = buffer->Decompress(&length);
  ReturnBuffer(result, BufferFromBlock(*buffer, block, length));
}

// Each row holds the script name, the function and its argument count. The count must agree with
// the number that function gives to CheckArgs, so change both together.
const BuiltinListEntry kBufferList[] = {
    {"buffer_create", &F_BufferCreate, 3},
    {"buffer_delete", &F_BufferDelete, 1},
    {"buffer_write", &F_BufferWrite, 3},
    {"buffer_read", &F_BufferRead, 2},
    {"buffer_poke", &F_BufferPoke, 4},
    {"buffer_peek", &F_BufferPeek, 3},
    {"buffer_seek", &F_BufferSeek, 3},
    {"buffer_save", &F_BufferSave, 2},
    {"buffer_save_ext", &F_BufferSaveExt, 4},
    {"buffer_load", &F_BufferLoad, 1},
    {"buffer_load_ext", &F_BufferLoadExt, 3},
    {"buffer_load_partial", &F_BufferLoadPartial, 5},
    {"buffer_save_async", nullptr, 4},
    {"buffer_load_async", nullptr, 4},
    {"buffer_async_group_begin", nullptr, 1},
    {"buffer_async_group_end", nullptr, 0},
    {"buffer_async_group_option", nullptr, 2},
    {"buffer_copy", &F_BufferCopy, 5},
    {"buffer_copy_stride", &F_BufferCopyStride, 8},
    {"buffer_exists", &F_BufferExists, 1},
    {"buffer_get_type", &F_BufferGetType, 1},
    {"buffer_get_alignment", &F_BufferGetAlignment, 1},
    {"buffer_fill", &F_BufferFill, 5},
    {"buffer_get_size", &F_BufferGetSize, 1},
    {"buffer_tell", &F_BufferTell, 1},
    {"buffer_resize", &F_BufferResize, 2},
    {"buffer_md5", &F_BufferMD5, 3},
    {"buffer_sha1", &F_BufferSHA1, 3},
    {"buffer_crc32", &F_BufferCRC32, 3},
    {"buffer_base64_encode", &F_BufferBase64Encode, 3},
    {"buffer_base64_decode", &F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", &F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", &F_BufferSizeof, 1},
    {"buffer_get_address", &F_BufferGetAddress, 1},
    {"buffer_get_surface", &F_BufferGetSurface, 3},
    {"buffer_get_surface_depth", &F_BufferGetSurfaceDepth, 3},
    {"buffer_set_surface", &F_BufferSetSurface, 3},
    {"buffer_set_surface_depth", &F_BufferSetSurfaceDepth, 3},
    {"buffer_set_used_size", &F_BufferSetUsedSize, 2},
    {"buffer_create_from_vertex_buffer", &F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", &F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", &F_BufferCopyFromVertexBuffer, 5},
    {"buffer_compress", &F_BufferCompress, 3},
    {"buffer_decompress", &F_BufferDecompress, 1},
};

}  // namespace

// The list is static, so the pointer stays valid for the whole run and must not be freed. The
// count is derived from the array, so added rows are included by themselves, and it may be left
// out by passing null.
const BuiltinListEntry* BufferBuiltins_List(std::size_t* count) {
  if (count != nullptr) *count = sizeof kBufferList / sizeof kBufferList[0];
  return kBufferList;
}

void InitBufferFunctions() {
  // The returned mutexes are not used here; the calls make sure both accessors have run once
  // before registration makes the built-ins reachable from scripts.
  Buffer_AllocMutex();
  Buffer_FrameMutex();
  BuiltinGroup_RegisterList(kBufferList);
}
