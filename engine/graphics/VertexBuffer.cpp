// Script vertex buffers: the table, the builder's state machine, the checked
// and unchecked element writers, freezing, submission and the copy
// built-ins. Sizes taken from scripts are checked (or widened to 64 bits)
// before any copy, so no copy reads or writes outside either buffer.
#include "engine/graphics/VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

// The same size as the batcher's smallest ring buffer, so a run cut to this limit fits in one ring
// buffer of the minimum size.
constexpr uint32_t kVbMaxBatchBytes = 0x90000;

// Slots hold pointers, so a VertexBuffer keeps its address when the table grows. A null slot is
// free and will be reused.
std::vector<std::unique_ptr<VertexBuffer>>& VbTable() {
  static std::vector<std::unique_ptr<VertexBuffer>> table;
  return table;
}

void VbGrowFor(VertexBuffer* b, uint64_t needed, uint32_t stride) {
  if (b->Capacity() >= needed) return;
  // Grows by half plus one stride so that repeated writes seldom reallocate: 100 bytes with stride
  // 24 become 174. A larger need wins. Resizing can move the data, so callers take their pointers
  // afterwards.
  uint64_t grown = uint64_t(b->Capacity()) + b->Capacity() / 2 + stride;
  grown = std::max(grown, needed);
  b->data.resize(size_t(grown), 0);
}

// Builder state reset as after a copy.
void VbResetBuilder(VertexBuffer* b, const VertexFormat* format) {
  // Clearing building and buildingFormat makes the writers refuse the buffer until the next
  // vertex_begin, while setting format makes it ready to submit without a vertex_end.
  b->writtenMask = 0;
  b->buildingFormat = -1;
  b->building = nullptr;
  b->format = format->id;
  b->elementCount = 0;
  b->elementsPerVertex = uint32_t(format->elementCount);
}

// The index is not checked against the table here; VertexBuffer_Get answers null for one outside
// it.
int32_t VbIndexArg(const RValue* args, int32_t n) {
  return int32_t(uint32_t(ZqrGRefIndex(args, n, kVertexBufferRefType, true)));
}

int32_t VbFormatArg(const RValue* args, int32_t n) {
  return int32_t(uint32_t(ZqrGRefIndex(args, n, kVertexFormatRefType, true)));
}

int32_t VbBinaryArg(const RValue* args, int32_t n) {
  return int32_t(uint32_t(ZqrGRefIndex(args, n, kBinaryBufferRefType, true)));
}

// ---- checked writers ----

// The common preamble; null after raising.
VertexBuffer* VbCheckWrite(RValue* result, int32_t argc, const RValue* args, int32_t expected) {
  // Set before any check, so a refused write returns 0.
  RValue_SetReal(result, 0);
  if (argc != expected) {
    Error_Raise("VERTEX BUILDER: Illegal argument count");
    return nullptr;
  }
  VertexBuffer* b = VertexBuffer_Get(VbIndexArg(args, 0));
  if (b == nullptr || b->frozen || b->data.empty()) {
    Error_Raise("VERTEX BUILDER: Illegal vertex buffer specified.");
    return nullptr;
  }
  if (b->buildingFormat == -1 || b->building == nullptr) {
    Error_Raise("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return nullptr;
  }
  // Room for the whole vertex at the write position, checked at every write so
  // that unchecked writes mixed in by a release-mode switch cannot push a
  // checked one past the end.
  const auto stride = uint32_t(b->building->stride);
  // The length moves only when a vertex is complete, so reserving one stride from it covers each
  // element of the vertex being written.
  VbGrowFor(b, uint64_t(b->length) + stride, stride);
  return b;
}

// Claims the first unwritten element that matches and returns where its bytes go. Usage 0 matches
// any usage: in a format with a three-float position and a three-float normal, two vertex_float3
// calls fill the position and then the normal. The caller must store the value at once, because
// the element already counts as written.
uint8_t* VbElement(VertexBuffer* b, int32_t usage, int32_t type, const char* builtin) {
  const VertexFormat* f = VertexFormat_Get(b->buildingFormat);
  if (f == nullptr) {
    Error_Raise("VERTEX BUILDER: vertex format invalid\n\n");
    return nullptr;
  }
  bool matched = false;
  for (int32_t i = 0; i < f->elementCount; ++i) {
    const VertexFormatElement& e = f->elements[i];
    if (e.type != type || (usage != 0 && e.usage != usage)) continue;
    matched = true;
    // Skipping written elements lets a second element of the same kind, such as another texture
    // coordinate, take the next call.
    if ((b->writtenMask & e.bit) != 0) continue;
    if (usage != 0) {
      // Warns once for each earlier element still missing. The write goes ahead, since each
      // element has its own offset within the vertex.
      for (int32_t j = 0; j < i; ++j) {
        if ((b->writtenMask & f->elements[j].bit) == 0) {
          Platform_ConsolePrintf(PlatformConsole::Debug,
                                 "warning - %s - vertex buffer is being filled out of order, should be filled in "
                                 "same order as format declaration\n",
                                 builtin);
        }
      }
    }
    b->writtenMask |= e.bit;
    // Taken before the length moves on, so the last element of a vertex still lands in that
    // vertex.
    uint8_t* at = b->data.data() + b->length + e.offset;
    // With element bits 1, 2 and 4 the vertex is complete when the mask reaches 7. The mask is
    // then cleared for the next vertex.
    if (uint32_t(b->writtenMask) == f->elementMask) {
      b->writtenMask = 0;
      b->vertexCount += 1;
      b->length += uint32_t(f->stride);
    }
    return at;
  }
  // The flag tells a format that lacks such an element from one whose matching elements are all
  // filled for this vertex.
  Error_Raise(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                      : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  return nullptr;
}

void VbPutFloats(uint8_t* at, const float* values, int32_t n) { std::memcpy(at, values, size_t(n) * 4); }

uint32_t VbColour(double colour, double alpha) {
  // Alpha is truncated, not rounded: 0.5 gives 127.5 and then 127. Values outside 0 to 1 are
  // clamped and NaN becomes 0, so the conversion to an integer is defined.
  double a = std::trunc(alpha * 255.0);
  a = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, 255.0);
  // The colour keeps its low 24 bits and alpha takes the top byte: 0x0000FF with alpha 0.5 gives
  // 0x7F0000FF.
  return (uint32_t(int64_t(colour)) & 0xFFFFFFu) | (uint32_t(a) << 24);
}

// The shared body of the float writers. It expects n values after the buffer argument, with n at
// most 4, and reads them all before VbElement marks the element as written.
void VbCheckedFloats(RValue* result, int32_t argc, RValue* args, int32_t usage, int32_t type, int32_t n) {
  VertexBuffer* b = VbCheckWrite(result, argc, args, n + 1);
  if (b == nullptr) return;
  float v[4];
  for (int32_t i = 0; i < n; ++i) v[i] = ZqrGF(args, i + 1);
  uint8_t* at = VbElement(b, usage, type, BuiltinFunction_Name(CurrentBuiltin));
  if (at != nullptr) VbPutFloats(at, v, n);
}

// Matches only a two-float position; a format with a three-float position needs
// vertex_position_3d.
void CW_Position(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VbCheckedFloats(r, c, a, kVU_Position, kVET_Float2, 2);
}
void CW_Position3d(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VbCheckedFloats(r, c, a, kVU_Position, kVET_Float3, 3);
}
void CW_Texcoord(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VbCheckedFloats(r, c, a, kVU_TexCoord, kVET_Float2, 2);
}
void CW_Normal(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VbCheckedFloats(r, c, a, kVU_Normal, kVET_Float3, 3);
}
// The generic writers pass usage 0, so they fill the next unwritten element of their type whatever
// its usage.
void CW_Float1(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbCheckedFloats(r, c, a, 0, kVET_Float1, 1); }
void CW_Float2(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbCheckedFloats(r, c, a, 0, kVET_Float2, 2); }
void CW_Float3(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbCheckedFloats(r, c, a, 0, kVET_Float3, 3); }
void CW_Float4(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbCheckedFloats(r, c, a, 0, kVET_Float4, 4); }

void CW_Colour(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VertexBuffer* b = VbCheckWrite(r, c, a, 3);
  if (b == nullptr) return;
  const uint32_t word = VbColour(ZqrGR(a, 1), ZqrGR(a, 2));
  uint8_t* at = VbElement(b, kVU_Colour, kVET_Colour, BuiltinFunction_Name(CurrentBuiltin));
  if (at != nullptr) std::memcpy(at, &word, 4);
}

// Fills the same element as CW_Colour, but stores the word as given, with alpha already in it.
void CW_Argb(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VertexBuffer* b = VbCheckWrite(r, c, a, 2);
  if (b == nullptr) return;
  const uint32_t word = ZqrGU32(a, 1);
  uint8_t* at = VbElement(b, kVU_Colour, kVET_Colour, BuiltinFunction_Name(CurrentBuiltin));
  if (at != nullptr) std::memcpy(at, &word, 4);
}

void CW_Ubyte4(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VertexBuffer* b = VbCheckWrite(r, c, a, 5);
  if (b == nullptr) return;
  uint8_t bytes[4];
  // Only the low 8 bits of each value are kept, so 300 is stored as 44.
  for (int32_t i = 0; i < 4; ++i) bytes[i] = uint8_t(ZqrGU32(a, i + 1) & 0xFF);
  uint8_t* at = VbElement(b, 0, kVET_UByte4, BuiltinFunction_Name(CurrentBuiltin));
  if (at != nullptr) std::memcpy(at, bytes, 4);
}

// ---- unchecked writers ----

// Appends bytes at the write position; a deleted, frozen, unknown or
// unbegun buffer ignores the call.
void VbAppend(int32_t index, const void* bytes, uint32_t size) {
  // Nothing here compares the bytes with the format, so the caller must write the elements in
  // declared order and with their exact sizes. This path leaves writtenMask alone and counts
  // elements instead.
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr || b->frozen || b->building == nullptr) return;
  const auto stride = uint32_t(b->building->stride);
  // Makes room for a whole vertex, or for the value itself if that is larger, so the copy stays
  // inside the data.
  VbGrowFor(b, uint64_t(b->length) + std::max(stride, size), stride);
  std::memcpy(b->data.data() + b->length, bytes, size);
  b->length += size;
  // Each call counts as one element whatever its size: with three elements per vertex, the third
  // call completes the vertex.
  if (++b->elementCount >= b->elementsPerVertex) {
    b->vertexCount += 1;
    b->elementCount = 0;
  }
}

void VbAppendFloats(RValue* args, int32_t n) {
  float v[4];
  for (int32_t i = 0; i < n; ++i) v[i] = ZqrGF(args, i + 1);
  VbAppend(VbIndexArg(args, 0), v, uint32_t(n) * 4);
}

// The unchecked writers look at neither the argument count nor the result, which stays as the
// caller left it.
void UW_Float1(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { VbAppendFloats(a, 1); }
void UW_Float2(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { VbAppendFloats(a, 2); }
void UW_Float3(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { VbAppendFloats(a, 3); }
void UW_Float4(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { VbAppendFloats(a, 4); }
void UW_Colour(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  const uint32_t word = VbColour(ZqrGR(a, 1), ZqrGR(a, 2));
  VbAppend(VbIndexArg(a, 0), &word, 4);
}
void UW_Argb(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  const uint32_t word = ZqrGU32(a, 1);
  VbAppend(VbIndexArg(a, 0), &word, 4);
}
void UW_Ubyte4(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  uint8_t bytes[4];
  for (int32_t i = 0; i < 4; ++i) bytes[i] = uint8_t(ZqrGU32(a, i + 1) & 0xFF);
  VbAppend(VbIndexArg(a, 0), bytes, 4);
}

// ---- submit and freeze built-ins ----

void VbSubmitChecked(RValue* result, int32_t argc, RValue* args, bool ext) {
  const char* name = ext ? "vertex_submit_ext" : "vertex_submit";
  // The result stays -1 even after a successful submission.
  RValue_SetReal(result, -1);
  if (argc != (ext ? 5 : 3)) {
    Error_Raise("%s: Illegal argument count", name);
    return;
  }
  const int32_t index = VbIndexArg(args, 0);
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) {
    Error_Raise("%s: Illegal vertex buffer specified.", name);
    return;
  }
  // The format is set by vertex_end or by a copy into the buffer, so -1 means there is no finished
  // content yet.
  if (b->format == -1) {
    Error_Raise("%s: Must finish with vertex_end() before submitting.", name);
    return;
  }
  const int32_t primitive = ZqrGI32(args, 1);
  // The fan, type 6, is accepted only for an unfrozen buffer, because the batcher has to expand it
  // from CPU data.
  if (primitive < 1 || primitive > (b->frozen ? 5 : 6)) {
    Error_Raise("%s: Primitive type error.", name);
    return;
  }
  // A count of -1 stands for every vertex from first onwards. In the extended form a negative
  // count from the script means the same.
  int32_t first = 0, count = -1;
  if (ext) {
    first = ZqrGI32(args, 3);
    count = ZqrGI32(args, 4);
    if (first < 0) {
      Error_Raise("vertex_submit_ext: offset cannot be a negative number!");
      return;
    }
  }
  VertexBuffer_Submit(index, primitive, int64_t(ZqrGPtrOrNum(args, 2)), first, count);
}

void F_VertexSubmit(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbSubmitChecked(r, c, a, false); }
void F_VertexSubmitExt(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbSubmitChecked(r, c, a, true); }
void UF_VertexSubmit(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  VertexBuffer_Submit(VbIndexArg(a, 0), ZqrGI32(a, 1), int64_t(ZqrGPtrOrNum(a, 2)), 0, -1);
}
void UF_VertexSubmitExt(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  const int32_t first = ZqrGI32(a, 3);
  // Checked here because VertexBuffer_Submit returns silently on a negative start.
  if (first < 0) {
    Error_Raise("vertex_submit_ext: offset cannot be a negative number!");
    return;
  }
  VertexBuffer_Submit(VbIndexArg(a, 0), ZqrGI32(a, 1), int64_t(ZqrGPtrOrNum(a, 2)), first, ZqrGI32(a, 4));
}

void F_VertexFreeze(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (argc != 1) {
    Error_Raise("vertex_freeze: Illegal argument count");
    return;
  }
  VertexBuffer* b = VertexBuffer_Get(VbIndexArg(args, 0));
  if (b == nullptr || b->frozen) {
    Error_Raise("vertex_freeze: Illegal vertex buffer specified.");
    return;
  }
  // While a build is open the data may still change and may end in a partial vertex, so freezing
  // has to wait for vertex_end.
  if (b->buildingFormat != -1) {
    Error_Raise("vertex_freeze: must end the vertex builder first");
    return;
  }
  RValue_SetReal(result, VertexBuffer_Freeze(b));
}

void UF_VertexFreeze(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  VertexBuffer* b = VertexBuffer_Get(VbIndexArg(args, 0));
  // Even unchecked, only a complete unfrozen buffer has something to freeze.
  RValue_SetReal(result, b != nullptr && !b->frozen && b->format != -1 ? VertexBuffer_Freeze(b) : -1);
}

// ---- create, delete, begin, end ----

void VbReturnHandle(RValue* result, int32_t index) {
  // Releases what the result held before it is overwritten with a reference.
  RValue_Free(result);
  RValue_InitRef(result, kVertexBufferRefType, index);
}

void F_VertexCreateBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  RValue_SetReal(result, -1);
  if (argc != 0) {
    Error_Raise("vertex_create_buffer: Illegal argument count");
    return;
  }
  VbReturnHandle(result, VertexBuffer_Create(32768));
}

void F_VertexCreateBufferExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A negative size is taken as the smallest buffer.
  const int32_t size = ZqrGI32(args, 0);
  // Sizes below 256 are raised to it: 100 and -5 both give 256 bytes.
  VbReturnHandle(result, VertexBuffer_Create(uint32_t(std::max(size, 256))));
}

// The source, format and range are checked before the buffer is created, so a refused call does
// not take up a table slot.
void VbCreateFromBuffer(RValue* result, int32_t argc, RValue* args, bool ext) {
  const char* name = ext ? "vertex_create_buffer_from_buffer_ext" : "vertex_create_buffer_from_buffer";
  RValue_SetReal(result, -1);
  if (argc != (ext ? 4 : 2)) {
    Error_Raise("%s: Illegal argument count", name);
    return;
  }
  const int32_t binary = VbBinaryArg(args, 0);
  IBuffer* source = Buffer_Get(binary);
  if (source == nullptr) {
    Error_Raise("%s: specified buffer doesn't exists", name);
    return;
  }
  const VertexFormat* format = VertexFormat_Get(VbFormatArg(args, 1));
  if (format == nullptr || format->stride <= 0) {
    Error_Raise("%s: specified vertex format doesn't exist", name);
    return;
  }
  // Offset 0 with count -1 makes VertexBuffer_FillFromBuffer take the whole source.
  int32_t offset = 0, count = -1;
  uint64_t capacity = uint64_t(std::max(source->size, 256));
  if (ext) {
    offset = ZqrGI32(args, 2);
    count = ZqrGI32(args, 3);
    // The product is formed in 64 bits and capped because the fill passes the byte count as a
    // signed 32-bit value. With stride 24, 100 million vertices would be 2.4 billion bytes and are
    // refused. A count of 0 is allowed and gives an empty buffer.
    if (offset < 0 || count < 0 || uint64_t(count) * uint64_t(format->stride) > 0x7FFFFFFFu) {
      Error_Raise("%s: could not create vertex buffer", name);
      return;
    }
    capacity = uint64_t(count) * uint64_t(format->stride);
  }
  const int32_t index = VertexBuffer_Create(uint32_t(capacity));
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) {
    Error_Raise("%s: could not create vertex buffer", name);
    return;
  }
  VertexBuffer_FillFromBuffer(b, binary, format, offset, count);
  VbReturnHandle(result, index);
}

void F_CreateFromBuffer(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { VbCreateFromBuffer(r, c, a, false); }
void F_CreateFromBufferExt(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  VbCreateFromBuffer(r, c, a, true);
}

void F_VertexDeleteBuffer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    Error_Raise("vertex_delete_buffer: Illegal argument count");
    return;
  }
  const int32_t index = VbIndexArg(args, 0);
  // VertexBuffer_Delete ignores an unknown index without a word, so the error has to be raised
  // here.
  if (VertexBuffer_Get(index) == nullptr) {
    Error_Raise("vertex_delete_buffer: Invalid vertex buffer specified");
    return;
  }
  VertexBuffer_Delete(index);
}

void F_VertexBegin(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  vertex_begin_direct(VbIndexArg(args, 0), VbFormatArg(args, 1));
}
void F_VertexEnd(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { vertex_end_direct(VbIndexArg(args, 0)); }

void F_VertexGetNumber(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (argc != 1) {
    Error_Raise("vertex_get_number: Illegal argument count");
    return;
  }
  const VertexBuffer* b = VertexBuffer_Get(VbIndexArg(args, 0));
  if (b == nullptr) {
    Error_Raise("vertex_get_number: specified vertex buffer doesn't exists");
    return;
  }
  // Freezing leaves vertexCount as it is, so a frozen buffer still reports its number of vertices.
  RValue_SetReal(result, b->vertexCount);
}

void F_VertexGetBufferSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  const VertexBuffer* b = VertexBuffer_Get(VbIndexArg(args, 0));
  if (b == nullptr) {
    Error_Raise("Vertex Buffer index is out of range");
    return;
  }
  // Gives the capacity in bytes, which can be more than has been written.
  RValue_SetReal(result, b->Capacity());
}

// Whether a byte offset within a vertex falls on a 4-byte component of an element.
bool VbAlignedToElement(const VertexFormat* f, uint64_t within) {
  // Accepts each 4-byte step from an element's start up to and including its end. With three
  // floats at offset 0, 8 and 12 pass but 6 does not.
  for (int32_t i = 0; i < f->elementCount; ++i) {
    const VertexFormatElement& e = f->elements[i];
    const auto start = uint64_t(e.offset);
    const auto end = start + uint64_t(VertexFormat_TypeBytes(e.type));
    if (within >= start && within <= end && (within - start) % 4 == 0) return true;
  }
  return false;
}

void VbAfterCopy(VertexBuffer* d, const VertexFormat* f, uint64_t end) {
  // The length and count only rise, so overwriting the start of a buffer does not cut off what
  // follows. A partial last vertex is left out of the count: an end at byte 50 with stride 24
  // counts 2.
  d->length = uint32_t(std::max<uint64_t>(d->length, end));
  d->vertexCount = int32_t(std::max<uint64_t>(uint64_t(std::max(d->vertexCount, 0)), end / uint64_t(f->stride)));
  VbResetBuilder(d, f);
}

void F_UpdateFromBuffer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* n = "vertex_update_buffer_from_buffer";
  if (argc < 3 || argc > 5) {
    Error_Raise("%s: Illegal argument count", n);
    return;
  }
  VertexBuffer* d = VertexBuffer_Get(VbIndexArg(args, 0));
  if (d == nullptr) {
    Error_Raise("%s: Vertex Buffer index is out of range", n);
    return;
  }
  // Offsets and sizes here are in bytes, while vertex_update_buffer_from_vertex counts in
  // vertices.
  const int32_t destOffset = ZqrGI32(args, 1);
  if (destOffset < 0) {
    Error_Raise("%s: destination offset must be a positive number", n);
    return;
  }
  IBuffer* source = Buffer_Get(VbBinaryArg(args, 2));
  if (source == nullptr) {
    Error_Raise("%s: specified buffer doesn't exists", n);
    return;
  }
  const int32_t sourceOffset = argc > 3 ? ZqrGI32(args, 3) : 0;
  if (sourceOffset < 0) {
    Error_Raise("%s: source offset must be a positive number", n);
    return;
  }
  if (d->frozen) {
    Error_Raise("%s: cannot update a frozen vertex buffer", n);
    return;
  }
  // The format the buffer already has sets the stride for the alignment checks, so a buffer
  // without one cannot be updated this way.
  const VertexFormat* f = VertexFormat_Get(d->format);
  if (f == nullptr || f->stride <= 0) {
    Error_Raise("%s: unknown vertex buffer format", n);
    return;
  }
  const int32_t sizeArg = argc > 4 ? ZqrGI32(args, 4) : -1;
  // A missing or negative size means the whole source, which the next step cuts to what lies after
  // the offset: 100 bytes with offset 40 copy 60.
  const int64_t size = sizeArg >= 0 ? sizeArg : source->size;
  // A source offset past the buffer copies nothing.
  const int64_t bytes = std::min<int64_t>(size, int64_t(source->size) - sourceOffset);
  if (bytes <= 0) return;
  const auto stride = uint64_t(f->stride);
  const uint64_t end = uint64_t(destOffset) + uint64_t(bytes);
  // Tested only once there is something to copy, so an empty copy returns without an alignment
  // error.
  if (!VbAlignedToElement(f, uint64_t(destOffset) % stride)) {
    Error_Raise("%s: destination offset must be aligned to a vertex element", n);
    return;
  }
  if (!VbAlignedToElement(f, end % stride)) {
    Error_Raise("%s: destination size must be aligned to a vertex element", n);
    return;
  }
  // Byte positions are kept within a signed 32-bit range. A copy that would end past it is dropped
  // without an error.
  if (end > 0x7FFFFFFFu) return;
  // Must come before the destination pointer is taken, since growing can move the data.
  VbGrowFor(d, end, 0);
  std::memcpy(d->data.data() + destOffset, source->data + sourceOffset, size_t(bytes));
  VbAfterCopy(d, f, end);
}

void F_UpdateFromVertex(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* n = "vertex_update_buffer_from_vertex";
  if (argc < 3 || argc > 5) {
    Error_Raise("%s: Illegal argument count", n);
    return;
  }
  const int32_t destIndex = VbIndexArg(args, 0);
  VertexBuffer* d = VertexBuffer_Get(destIndex);
  if (d == nullptr) {
    Error_Raise("%s: destination vertex buffer index is out of range", n);
    return;
  }
  const int32_t destVertex = ZqrGI32(args, 1);
  if (destVertex < 0) {
    Error_Raise("%s: destination vertex cannot be a negative number", n);
    return;
  }
  const int32_t sourceIndex = VbIndexArg(args, 2);
  VertexBuffer* s = VertexBuffer_Get(sourceIndex);
  if (s == nullptr) {
    Error_Raise("%s: source vertex buffer index is out of range", n);
    return;
  }
  // The copy below uses memcpy, which does not allow the two ranges to overlap.
  if (s == d) {
    Error_Raise("%s: source and destination cannot be the same vertex buffer", n);
    return;
  }
  if (d->frozen) {
    Error_Raise("%s: destination vertex buffer cannot be frozen", n);
    return;
  }
  if (s->frozen) {
    Error_Raise("%s: source vertex buffer cannot be frozen", n);
    return;
  }
  const VertexFormat* f = VertexFormat_Get(s->format);
  if (f == nullptr || f->stride <= 0) {
    Error_Raise("%s: unknown source vertex buffer format", n);
    return;
  }
  // A destination without a known format passes this test and takes the source's format in
  // VbAfterCopy.
  const VertexFormat* df = VertexFormat_Get(d->format);
  if (df != nullptr && !df->Equals(*f)) {
    Error_Raise("%s: source and destination vertex buffers must use the same vertex format", n);
    return;
  }
  const int32_t sourceVertex = argc > 3 ? ZqrGI32(args, 3) : 0;
  if (sourceVertex < 0) {
    Error_Raise("%s: source vertex cannot be a negative number", n);
    return;
  }
  const int32_t countArg = argc > 4 ? ZqrGI32(args, 4) : -1;
  const auto stride = int64_t(f->stride);
  const int64_t count = countArg >= 0 ? countArg : s->vertexCount;
  // Only vertices the source holds are read.
  const int64_t held = std::min<int64_t>(s->vertexCount, int64_t(s->length) / stride);
  // With 8 vertices held, a start at 3 and 10 asked for, 5 are copied. A start past the end makes
  // the second term zero or negative, and the call then returns without copying.
  const int64_t bytes = std::min(count * stride, (held - sourceVertex) * stride);
  if (bytes <= 0) return;
  // Multiplied in 64 bits, so a large vertex number cannot wrap round to a small offset before the
  // range check.
  const uint64_t at = uint64_t(destVertex) * uint64_t(stride);
  const uint64_t end = at + uint64_t(bytes);
  if (end > 0x7FFFFFFFu) return;
  VbGrowFor(d, end, 0);
  std::memcpy(d->data.data() + at, s->data.data() + int64_t(sourceVertex) * stride, size_t(bytes));
  VbAfterCopy(d, f, end);
}

// ---- release mode ----

struct VbWriterPair {
  const char* name;
  NativeFunction checked;
  NativeFunction unchecked;
};
// Several names share an unchecked writer because appending depends only on the size:
// vertex_position and vertex_texcoord both append two floats. A spelling variant needs its own
// row, since functions are replaced by name.
const VbWriterPair kVbWriters[] = {
    {"vertex_position", CW_Position, UW_Float2},
    {"vertex_position_3d", CW_Position3d, UW_Float3},
    {"vertex_colour", CW_Colour, UW_Colour},
    {"vertex_color", CW_Colour, UW_Colour},
    {"vertex_argb", CW_Argb, UW_Argb},
    {"vertex_texcoord", CW_Texcoord, UW_Float2},
    {"vertex_normal", CW_Normal, UW_Float3},
    {"vertex_float1", CW_Float1, UW_Float1},
    {"vertex_float2", CW_Float2, UW_Float2},
    {"vertex_float3", CW_Float3, UW_Float3},
    {"vertex_float4", CW_Float4, UW_Float4},
    {"vertex_ubyte4", CW_Ubyte4, UW_Ubyte4},
    {"vertex_submit", F_VertexSubmit, UF_VertexSubmit},
    {"vertex_submit_ext", F_VertexSubmitExt, UF_VertexSubmitExt},
    {"vertex_freeze", F_VertexFreeze, UF_VertexFreeze},
};

// The register function that was installed for the group before this module took its place; null
// when there was none.
BuiltinGroupRegister g_vbBuffersGroup = nullptr;

void VbRegisterList() {
  // The checked forms are registered here, and VertexBuffer_SelectWriters swaps them later. The
  // two update functions have -1 as their argument count and check for 3 to 5 arguments
  // themselves.
  static const BuiltinListEntry kList[] = {
      {"vertex_create_buffer", F_VertexCreateBuffer, 0},
      {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
      {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
      {"vertex_begin", F_VertexBegin, 2},
      {"vertex_end", F_VertexEnd, 1},
      {"vertex_position", CW_Position, 3},
      {"vertex_position_3d", CW_Position3d, 4},
      {"vertex_colour", CW_Colour, 3},
      {"vertex_color", CW_Colour, 3},
      {"vertex_argb", CW_Argb, 2},
      {"vertex_texcoord", CW_Texcoord, 3},
      {"vertex_normal", CW_Normal, 4},
      {"vertex_float1", CW_Float1, 2},
      {"vertex_float2", CW_Float2, 3},
      {"vertex_float3", CW_Float3, 4},
      {"vertex_float4", CW_Float4, 5},
      {"vertex_ubyte4", CW_Ubyte4, 5},
      {"vertex_submit", F_VertexSubmit, 3},
      {"vertex_submit_ext", F_VertexSubmitExt, 5},
      {"vertex_freeze", F_VertexFreeze, 1},
      {"vertex_get_number", F_VertexGetNumber, 1},
      {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
      {"vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2},
      {"vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4},
      {"vertex_update_buffer_from_buffer", F_UpdateFromBuffer, -1},
      {"vertex_update_buffer_from_vertex", F_UpdateFromVertex, -1},
  };
  BuiltinGroup_RegisterList(kList);
}

// The buffers group as the data area installed it, then the vertex buffers.
void VbBuffersGroup() {
  // The earlier group runs first, because installing this function took its place and it would
  // otherwise not be registered.
  if (g_vbBuffersGroup != nullptr) g_vbBuffersGroup();
  VbRegisterList();
}

}  // namespace

// ---- the table ----

int32_t VertexBuffer_Create(uint32_t capacity) {
  auto& table = VbTable();
  auto b = std::make_unique<VertexBuffer>();
  b->data.assign(capacity, 0);
  // The lowest free slot is taken, so the index of a deleted buffer can come to mean a new one.
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) {
      table[i] = std::move(b);
      return int32_t(i);
    }
  }
  // With no slot free, the old size is the index of the first new slot. The table grows to 32,
  // then 64, and so on, leaving the other new slots null.
  const size_t first = table.size();
  table.resize(table.empty() ? 32 : table.size() * 2);
  table[first] = std::move(b);
  return int32_t(first);
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
  auto& table = VbTable();
  // The signed test comes first because a negative index would turn into a huge unsigned one. A
  // free slot within the table also gives null.
  if (index < 0 || size_t(index) >= table.size()) return nullptr;
  return table[size_t(index)].get();
}

// Counts the free slots too, so it is a bound for indices and not a number of buffers.
int32_t VertexBuffer_TableLength() { return int32_t(VbTable().size()); }

void VertexBuffer_Delete(int32_t index) {
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) return;
  if (b->gpu != nullptr) {
    // The open batch is drawn before a device buffer is released. An unfrozen buffer needs no
    // flush, because submitting it copied its vertices into the batcher.
    VertexBuilder_Flush();
    b->gpu->Release();
  }
  VbTable()[size_t(index)].reset();
}

void VertexBuffer_SetCapacity(VertexBuffer* buffer, uint32_t bytes) {
  if (buffer->Capacity() != bytes) buffer->data.resize(bytes, 0);
  // Shrinking cuts the length but leaves vertexCount, so submission checks the capacity again.
  buffer->length = std::min(buffer->length, bytes);
}

int32_t VertexBuffer_Freeze(VertexBuffer* buffer) {
  auto* gpu = new VertexBufferGPU();
  // The handle is tested as well because Create returns true without a device or after a failed
  // creation. On failure the buffer keeps its CPU data and stays unfrozen.
  if (buffer->vertexCount <= 0 || !gpu->Create(buffer->format, uint32_t(buffer->vertexCount), 0) || !gpu->buffer) {
    gpu->Release();
    delete gpu;
    return -1;
  }
  gpu->Upload(buffer->data.data(), std::min(buffer->length, buffer->Capacity()));
  buffer->gpu = gpu;
  buffer->frozen = true;
  // Dropped only after the upload. Swapping with an empty vector gives the memory back, which
  // clear would not do.
  std::vector<uint8_t>().swap(buffer->data);
  return 0;
}

void VertexBuffer_FreeAllGPU() {
  for (auto& b : VbTable()) {
    // The GPU object and the frozen flag stay. Submission then finds an empty handle and draws
    // nothing.
    if (b && b->gpu != nullptr) b->gpu->Release();
  }
}

void VertexBuffer_Submit(int32_t index, int32_t primitive, int64_t texture, int32_t first, int32_t count) {
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr) {
    Error_Raise("Vertex Submit being passed an invalid buffer index");
    return;
  }
  int64_t n = count < 0 ? b->vertexCount : count;
  // Cut to the vertices after first: with 10 vertices, first 4 and count -1, 6 are drawn. A start
  // past the end leaves nothing and returns without an error.
  n = std::min<int64_t>(n, int64_t(b->vertexCount) - first);
  if (n <= 0 || first < 0) return;

  GR_PrimitiveTexture decoded;
  decoded.id = int32_t(texture);
  if (VertexBuilder_Hooks.decodePrimitiveTexture != nullptr &&
      !VertexBuilder_Hooks.decodePrimitiveTexture(texture, &decoded)) {
    // Puts the plain id back, since the failed decoding may have changed it. An id with no texture
    // behind it then raises the error below.
    decoded.id = int32_t(texture);
  }
  GPUTexture* gpuTexture = nullptr;
  // An id of -1 without a page entry means drawing untextured, so no lookup is made and no error
  // raised.
  if (decoded.id != -1 || decoded.hasEntry) {
    gpuTexture = VertexBuilder_Hooks.textureForUse != nullptr ? VertexBuilder_Hooks.textureForUse(decoded.id) : nullptr;
    if (gpuTexture == nullptr) {
      Error_Raise("vertex_submit: trying to use a texture that does not exist");
      return;
    }
  }
  const VertexFormat* f = VertexFormat_Get(b->format);
  if (b->frozen) {
    if (f == nullptr) {
      Error_Raise("vertex_submit: vertex format invalid");
      return;
    }
    // A frozen buffer has no CPU copy to feed the batcher: a fan is not drawn.
    // A GPU copy lost with a device has no CPU data to come back from.
    if (primitive == kPrim_TriangleFan || b->gpu == nullptr || !b->gpu->buffer) return;
    // The start becomes a byte offset into the GPU copy. It lies below vertexCount here, because
    // otherwise the count would have been cut to nothing.
    VertexBuilder_DrawGPUBuffer(primitive, int32_t(n), uint32_t(first) * uint32_t(f->stride), b->format, gpuTexture,
                                b->gpu);
    return;
  }
  if (f == nullptr) {
    Error_Raise("vertex_submit: vertex format invalid");
    return;
  }
  // The need for position and colour comes from the built-in shaders, so it is not applied while a
  // user shader is active.
  const bool shader = VertexBuilder_Hooks.activeShader != nullptr && VertexBuilder_Hooks.activeShader() != nullptr;
  if (!shader && !VertexBuilder_FormatHasPositionAndColour(f->usageMask)) {
    Error_Raise(
        "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
        "position and colour)");
    return;
  }
  const auto stride = int64_t(f->stride);
  // Only bytes the buffer holds are read.
  n = std::min<int64_t>(n, int64_t(b->Capacity()) / stride - first);
  if (n <= 0) return;
  const uint8_t* src = b->data.data() + int64_t(first) * stride;
  // A run below both limits goes in as one reservation. This is the only way for strips and fans,
  // which cannot be split.
  if (n * stride < kVbMaxBatchBytes && n < kVB_MaxBatchVertices) {
    void* dest = VertexBuilder_Reserve(primitive, gpuTexture, b->format, int32_t(n));
    if (dest != nullptr) std::memcpy(dest, src, size_t(n * stride));
    return;
  }
  // The number of vertices per primitive, so that a split falls between primitives. It stays 0 for
  // strips and fans, whose vertices are shared between neighbours.
  int64_t unit = 0;
  if (primitive == kPrim_PointList) unit = 1;
  if (primitive == kPrim_LineList) unit = 2;
  if (primitive == kPrim_TriangleList) unit = 3;
  if (unit == 0) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "vertex_submit()::size exceeds maximum allowable size\n");
    return;
  }
  int64_t chunk = std::min<int64_t>(kVB_MaxBatchVertices, kVbMaxBatchBytes / stride);
  // For triangles with stride 24 the chunk is the smaller of 16384 and 24576; 16384 leaves a
  // remainder of 1, so 16383 are taken at a time.
  chunk -= chunk % unit;
  // A stride too large for one primitive per chunk would otherwise keep the loop below running
  // without progress.
  if (chunk <= 0) return;
  // Drops an incomplete primitive at the end: 50000 vertices of a triangle list become 49998.
  n -= n % unit;
  while (n > 0) {
    const int64_t take = std::min(chunk, n);
    void* dest = VertexBuilder_Reserve(primitive, gpuTexture, b->format, int32_t(take));
    // Chunks already reserved stay in the batcher and are still drawn; only the rest is given up.
    if (dest == nullptr) return;
    std::memcpy(dest, src, size_t(take * stride));
    src += take * stride;
    n -= take;
  }
}

void VertexBuffer_SelectWriters(bool checksOn) {
  // The functions are replaced under their script names, so those names have to be registered
  // before this is called.
  for (const VbWriterPair& w : kVbWriters) BuiltinFunction_Replace(w.name, checksOn ? w.checked : w.unchecked);
}

void VertexBuffer_FillFromBuffer(VertexBuffer* buffer, int32_t binary, const VertexFormat* format, int32_t offset,
                                 int32_t count) {
  IBuffer* source = Buffer_Get(binary);
  if (source == nullptr || format->stride <= 0) return;
  const auto stride = uint32_t(format->stride);
  // The whole source is taken, including a partial last vertex: 100 bytes with stride 24 give a
  // length of 100 but 4 vertices.
  if (offset == 0 && count < 0) {
    const auto size = uint32_t(std::max(source->size, 0));
    buffer->data.assign(source->data, source->data + size);
    buffer->length = size;
    buffer->vertexCount = int32_t(size / stride);
  } else {
    const uint64_t bytes = uint64_t(std::max(count, 0)) * stride;
    // Zeroed first, so whatever the copy does not reach reads as zero. The vertex count is still
    // the number asked for.
    buffer->data.assign(size_t(bytes), 0);
    if (bytes > 0) {
      // Through the buffer's own copy, which wraps for a wrap buffer and
      // stops at either end otherwise.
      IBuffer view(buffer->data.data(), int32_t(bytes), BUFFER_FIXED, 1, false);
      source->Copy(offset, int32_t(bytes), &view, 0);
    }
    buffer->length = uint32_t(bytes);
    buffer->vertexCount = std::max(count, 0);
  }
  VbResetBuilder(buffer, format);
}

void VertexBuffer_ResetForTests() {
  // The device buffers are released while the table still leads to them.
  VertexBuffer_FreeAllGPU();
  VbTable().clear();
}

void VertexBuffer_RegisterBuiltins() {
  static bool installed = false;
  // A second run would find VbBuffersGroup itself as the installed group, and that function would
  // then call itself without end.
  if (installed) return;
  installed = true;
  g_vbBuffersGroup = BuiltinGroup_Installed(BUILTIN_GROUP_BUFFERS);
  BuiltinGroup_Install(BUILTIN_GROUP_BUFFERS, &VbBuffersGroup);
  GR_Hooks.vertexBuffersFreeGpu = VertexBuffer_FreeAllGPU;
}

// ---- direct-call forms ----

void vertex_begin_direct(int32_t index, int32_t format) {
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr || b->frozen) {
    Error_Raise("Illegal vertex buffer specified");
    return;
  }
  VertexFormat* f = VertexFormat_Get(format);
  if (f == nullptr) {
    Error_Raise("Illegal vertex format specified");
    return;
  }
  // Writing restarts at the beginning, but the data keeps its size, so refilling a buffer each
  // frame need not allocate. The finished format is left as it was until vertex_end.
  b->buildingFormat = format;
  b->building = f;
  b->elementsPerVertex = uint32_t(f->elementCount);
  b->writtenMask = 0;
  b->length = 0;
  b->elementCount = 0;
  b->vertexCount = 0;
}

void vertex_end_direct(int32_t index) {
  VertexBuffer* b = VertexBuffer_Get(index);
  if (b == nullptr || b->frozen) {
    Error_Raise("Illegal vertex buffer specified.");
    return;
  }
  // Only the checked writers set this mask, so a vertex left partial by the unchecked writers is
  // not noticed here.
  if (b->writtenMask != 0) {
    Error_Raise("Must finish writing vertex before end.");
    return;
  }
  // Moving the format over marks the content as finished, and clearing building stops the writers
  // until the next begin.
  b->format = b->buildingFormat;
  b->buildingFormat = -1;
  b->building = nullptr;
}

void vertex_colour_direct(int32_t buffer, uint32_t colour, double alpha) {
  // A double holds every 32-bit value exactly, so the detour through it loses nothing. The top
  // byte is then replaced by alpha.
  const uint32_t word = VbColour(double(colour), alpha);
  VbAppend(buffer, &word, 4);
}
void vertex_argb_direct(int32_t buffer, uint32_t argb) { VbAppend(buffer, &argb, 4); }
// Like the other direct forms, it appends without checks and counts as one element, so it must
// match the next element in the format.
void vertex_position_direct(int32_t buffer, float x, float y) {
  const float v[2] = {x, y};
  VbAppend(buffer, v, 8);
}
// Can share the position writer because appending looks only at the 8 bytes and not at what they
// are used for.
void vertex_texcoord_direct(int32_t buffer, float u, float v) { vertex_position_direct(buffer, u, v); }
void vertex_float2_direct(int32_t buffer, float a, float b) { vertex_position_direct(buffer, a, b); }
void vertex_position_3d_direct(int32_t buffer, float x, float y, float z) {
  const float v[3] = {x, y, z};
  VbAppend(buffer, v, 12);
}
void vertex_normal_direct(int32_t buffer, float x, float y, float z) { vertex_position_3d_direct(buffer, x, y, z); }
