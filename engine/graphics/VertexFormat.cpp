// The vertex format table: 128 chained buckets keyed by id & 127 and a
// one-entry cache of the last lookup. Ids come from a counter that only grows,
// so a deleted id is never found again; a lookup of an unknown id touches
// only the bucket lists.
#include "engine/graphics/VertexFormat.h"

#include <cstring>

#include "engine/graphics/VertexBatcher.h"
#include "engine/value/MemoryManager.h"

namespace {

// One row per element type. In each row bytes equals components times unitBytes, and the byte
// swapper relies on the unit being 4 bytes. The two packed types at the end count as a single
// unit, so their four bytes are reversed as one word.
struct TypeInfo {
  int32_t bytes;
  int32_t components;
  int32_t unitBytes;
  GpuFormat device;
};

constexpr TypeInfo kTypes[] = {
    {0, 0, 0, kGpuFormatR32G32B32A32Float},   // other
    {4, 1, 4, kGpuFormatR32Float},            // float1
    {8, 2, 4, kGpuFormatR32G32Float},         // float2
    {12, 3, 4, kGpuFormatR32G32B32Float},     // float3
    {16, 4, 4, kGpuFormatR32G32B32A32Float},  // float4
    {4, 1, 4, kGpuFormatR8G8B8A8Unorm},       // colour
    {4, 1, 4, kGpuFormatR8G8B8A8Uint},        // ubyte4
};

// A type outside 1 to 6 gets row 0, whose sizes are zero: such an element leaves the stride
// unchanged and the byte swapper skips it.
const TypeInfo& Type(int32_t type) { return type >= 1 && type <= 6 ? kTypes[type] : kTypes[0]; }

// Indexed directly by usage and bounded by kVU_Sample rather than by the array's length, so the
// order and number of names must keep matching the usage constants.
constexpr const char* kUsageNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                       "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};

// Must stay a power of two, since buckets are picked by masking with kBuckets - 1.
constexpr int kBuckets = 128;

struct FormatTable {
  VertexFormat* heads[kBuckets] = {};
  VertexFormat* tails[kBuckets] = {};
  VertexFormat* cache = nullptr;
  int32_t nextId = 0;
};

FormatTable& VertexFormats() {
  static FormatTable table;
  return table;
}

// Finds the bucket from the id, so the id must not have changed since the format was entered.
// Clearing the cache keeps VertexFormat_Get from returning a format that is about to be deleted.
void UnlinkFormat(FormatTable& t, VertexFormat* f) {
  const int b = f->id & (kBuckets - 1);
  if (f->tablePrev != nullptr) {
    f->tablePrev->tableNext = f->tableNext;
  } else {
    t.heads[b] = f->tableNext;
  }
  if (f->tableNext != nullptr) {
    f->tableNext->tablePrev = f->tablePrev;
  } else {
    t.tails[b] = f->tablePrev;
  }
  f->tablePrev = f->tableNext = nullptr;
  if (t.cache == f) t.cache = nullptr;
}

// Reverses four bytes: 11 22 33 44 becomes 44 33 22 11.
void SwapUnit(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

}  // namespace

// Does not touch the table, so an entered format must go through UnlinkFormat before it is
// deleted.
VertexFormat::~VertexFormat() {
  VertexFormat_ReleaseInputElements(this);
  MemoryManager_Release(elements);
}

// Elements are packed in the order added, each starting at the stride so far: float3, colour,
// float2 get offsets 0, 12 and 16 and leave a stride of 24. A 33rd element is refused with the
// format unchanged.
bool VertexFormat::AddElement(int32_t type, int32_t usage, int32_t bit) {
  if (elementCount >= 32) return false;
  const int32_t offset = stride;
  MemoryManager_ResizePointer(&elements, sizeof(VertexFormatElement) * size_t(elementCount + 1), __FILE__, __LINE__);
  elements[elementCount] = {offset, type, usage, bit};
  ++elementCount;
  elementMask |= uint32_t(bit);
  stride = offset + VertexFormat_TypeBytes(type);
  // The range test keeps the shift defined; an element with a usage outside it is still added,
  // just not recorded in usageMask.
  if (usage >= 0 && usage < 32) usageMask |= 1u << usage;
  return true;
}

// Order matters: the same elements added in another sequence compare unequal. Ids are not
// compared.
bool VertexFormat::Equals(const VertexFormat& other) const {
  if (elementCount != other.elementCount) return false;
  for (int32_t i = 0; i < elementCount; ++i) {
    const VertexFormatElement& a = elements[i];
    const VertexFormatElement& b = other.elements[i];
    if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
  }
  return true;
}

int32_t VertexFormat_TypeBytes(int32_t type) { return Type(type).bytes; }
int32_t VertexFormat_TypeComponents(int32_t type) { return Type(type).components; }
int32_t VertexFormat_TypeUnitBytes(int32_t type) { return Type(type).unitBytes; }
GpuFormat VertexFormat_TypeDeviceFormat(int32_t type) { return Type(type).device; }

const char* VertexFormat_UsageName(int32_t usage) {
  return usage >= 0 && usage <= kVU_Sample ? kUsageNames[usage] : kUsageNames[0];
}

VertexFormat* VertexFormat_Get(int32_t id) {
  FormatTable& t = VertexFormats();
  if (t.cache != nullptr && t.cache->id == id) return t.cache;
  VertexFormat* found = nullptr;
  for (VertexFormat* f = t.heads[id & (kBuckets - 1)]; f != nullptr; f = f->tableNext) {
    if (f->id == id) {
      found = f;
      break;
    }
  }
  // A miss stores null, so it also drops the previously cached format.
  t.cache = found;
  return found;
}

// The table owns the format from here on and frees it with delete. Add all elements first, because
// the input elements are built from them here, and never enter a format twice, as that would
// overwrite its links.
int32_t VertexFormat_Enter(VertexFormat* format) {
  FormatTable& t = VertexFormats();
  format->id = t.nextId++ | kVF_CustomBit;
  const int b = format->id & (kBuckets - 1);
  format->tableNext = nullptr;
  format->tablePrev = t.tails[b];
  if (t.tails[b] != nullptr) {
    t.tails[b]->tableNext = format;
  } else {
    t.heads[b] = format;
  }
  t.tails[b] = format;
  VertexFormat_BuildInputElements(format);
  return format->id;
}

// The flush comes before the lookup, so it happens even when the id is unknown and false is
// returned.
bool VertexFormat_Delete(int32_t id) {
  VertexBuilder_Flush();
  VertexFormat* f = VertexFormat_Get(id);
  if (f == nullptr) return false;
  UnlinkFormat(VertexFormats(), f);
  delete f;
  return true;
}

void VertexFormat_FreeAll() {
  VertexBuilder_Flush();
  FormatTable& t = VertexFormats();
  for (int b = 0; b < kBuckets; ++b) {
    // UnlinkFormat moves the head on to the next format, which is what ends this loop.
    while (t.heads[b] != nullptr) {
      VertexFormat* f = t.heads[b];
      UnlinkFormat(t, f);
      delete f;
    }
  }
  t.cache = nullptr;
}

// Restarting the counter hands out the same ids again, so ids kept from before the reset may then
// match new formats.
void VertexFormat_ResetForTests() {
  VertexFormat_FreeAll();
  VertexFormats().nextId = 0;
}

void VertexFormat_BuildInputElements(VertexFormat* format) {
  VertexFormat_ReleaseInputElements(format);
  if (format->elementCount <= 0) return;
  format->inputElements = static_cast<VertexInputElement*>(
      MemoryManager_Allocate(sizeof(VertexInputElement) * size_t(format->elementCount), __FILE__, __LINE__, true));
  for (int32_t i = 0; i < format->elementCount; ++i) {
    const VertexFormatElement& e = format->elements[i];
    uint32_t index = 0;
    // The index counts earlier elements with the same usage: texcoord, colour, texcoord get 0, 0
    // and 1.
    for (int32_t j = 0; j < i; ++j) index += format->elements[j].usage == e.usage ? 1 : 0;
    format->inputElements[i] = {e.usage, index, VertexFormat_TypeDeviceFormat(e.type), uint32_t(e.offset)};
  }
}

void VertexFormat_ReleaseInputElements(VertexFormat* format) {
  MemoryManager_Release(format->inputElements);
  format->inputElements = nullptr;
}

// Swaps in place, so a second identical call restores the data. A negative size means no bound is
// known, which is accepted only without wrap.
void VertexFormat_ByteSwapVertices(const VertexFormat* format, uint8_t* data, int32_t count, int64_t offset,
                                   int64_t size, bool wrap) {
  if (format == nullptr || data == nullptr || count <= 0 || offset < 0 || format->stride <= 0) return;
  if (size < 0 && wrap) return;
  const int64_t stride = format->stride;
  int64_t n = count;
  if (size >= 0) {
    if (size == 0) return;
    if (!wrap) {
      // Keeps only whole vertices that fit: with stride 24, offset 10, size 100 and count 5, the
      // end would be 130, so n becomes 90 / 24 = 3.
      if (offset + n * stride > size) n = offset >= size ? 0 : (size - offset) / stride;
    } else if (n * stride > size) {
      // One trip round the ring at most; going further would swap some bytes twice and undo them.
      n = size / stride;
    }
  }
  // A wrapping run that ends before the buffer does needs no modulo and takes the direct path too.
  const bool linear = !wrap || offset + n * stride <= size;
  if (linear) {
    for (int64_t v = 0; v < n; ++v) {
      uint8_t* vertex = data + offset + v * stride;
      for (int32_t e = 0; e < format->elementCount; ++e) {
        const VertexFormatElement& el = format->elements[e];
        const int32_t units = VertexFormat_TypeComponents(el.type);
        // An element past the stride cannot happen for built formats; a unit
        // is swapped only when it lies inside the vertex.
        for (int32_t u = 0; u < units; ++u) {
          const int64_t at = int64_t(el.offset) + u * 4;
          if (at + 4 <= stride) SwapUnit(vertex + at);
        }
      }
    }
    return;
  }
  int64_t p = offset % size;
  for (int64_t v = 0; v < n; ++v) {
    for (int32_t e = 0; e < format->elementCount; ++e) {
      const VertexFormatElement& el = format->elements[e];
      const int32_t units = VertexFormat_TypeComponents(el.type);
      for (int32_t u = 0; u < units; ++u) {
        const int64_t start = p + el.offset + u * 4;
        // Each byte wraps on its own because a unit may straddle the end: with size 10 and start 8
        // the bytes are 8, 9, 0 and 1.
        uint8_t* b0 = data + (start % size);
        uint8_t* b1 = data + ((start + 1) % size);
        uint8_t* b2 = data + ((start + 2) % size);
        uint8_t* b3 = data + ((start + 3) % size);
        std::swap(*b0, *b3);
        std::swap(*b1, *b2);
      }
    }
    p = (p + stride) % size;
  }
}
