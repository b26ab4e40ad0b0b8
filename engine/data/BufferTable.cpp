// The buffer table as fixed segments: segment 0 holds slots 0..31 and
// segment k (k >= 1) the 32 << (k - 1) slots that doubling the table to
// 32 << k adds. Segments are published before the slot count that covers
// them and are never moved or freed, so Buffer_Get reads without a lock
// while a worker thread reserves a slot and grows the table. A reserved slot
// holds a tag that is never handed out as a buffer.
#include "engine/data/BufferTable.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "engine/data/Buffer.h"
#include "engine/platform/Lock.h"
#include "engine/value/Error.h"

namespace {

constexpr int32_t kFirstSegmentSlots = 32;
// 32 << 25 = 2^30 slots at most: the count stays a positive int32.
constexpr int32_t kSegments = 26;

using Slot = std::atomic<IBuffer*>;

Slot* g_segments[kSegments] = {};
std::atomic<int32_t> g_slotCount{0};
int32_t g_lowestFree = 0;  // no empty slot lies below it; under "Buffer_Alloc"

char g_reservedTag;
// A function, not a constant: it is ready before any static initialiser runs.
IBuffer* Reserved() { return reinterpret_cast<IBuffer*>(&g_reservedTag); }

int32_t SegmentOf(int32_t index, int32_t* offset) {
  if (index < kFirstSegmentSlots) {
    *offset = index;
    return 0;
  }
  const int32_t segment = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(index) >> 5));
  *offset = index - (kFirstSegmentSlots << (segment - 1));
  return segment;
}

int32_t SegmentSlots(int32_t segment) {
  return segment == 0 ? kFirstSegmentSlots : kFirstSegmentSlots << (segment - 1);
}

// The slot of an index inside the table.
Slot& SlotAt(int32_t index) {
  int32_t offset = 0;
  const int32_t segment = SegmentOf(index, &offset);
  return g_segments[segment][offset];
}

bool InTable(int32_t index) { return index >= 0 && index < g_slotCount.load(std::memory_order_acquire); }

// Adds the next segment; false when the table cannot grow. Under the lock.
bool GrowLocked() {
  const int32_t count = g_slotCount.load(std::memory_order_relaxed);
  int32_t offset = 0;
  const int32_t segment = count == 0 ? 0 : SegmentOf(count, &offset);
  if (segment >= kSegments) return false;
  g_segments[segment] = new Slot[static_cast<size_t>(SegmentSlots(segment))]();
  g_slotCount.store(count + SegmentSlots(segment), std::memory_order_release);
  return true;
}

IBuffer* MakeBuffer(int32_t size, int32_t kind, int32_t alignment) {
  if (kind == BUFFER_FAST) return new Buffer_Fast(size, kind, alignment);
  return new Buffer_Standard(size, kind, alignment);
}

bool KnownKind(int32_t kind) { return kind >= BUFFER_FIXED && kind <= BUFFER_VBUFFER; }

}  // namespace

CCriticalSection& Buffer_AllocMutex() {
  static CCriticalSection mutex;
  return mutex;
}

CCriticalSection& Buffer_FrameMutex() {
  static CCriticalSection mutex;
  return mutex;
}

int32_t Buffer_SlotCount() { return g_slotCount.load(std::memory_order_acquire); }

int32_t Buffer_AllocSlot() {
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  const int32_t count = g_slotCount.load(std::memory_order_relaxed);
  for (int32_t i = g_lowestFree; i < count; ++i) {
    Slot& slot = SlotAt(i);
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(Reserved(), std::memory_order_release);
      g_lowestFree = i + 1;
      return i;
    }
  }
  if (!GrowLocked()) return -1;
  SlotAt(count).store(Reserved(), std::memory_order_release);
  g_lowestFree = count + 1;
  return count;
}

void Buffer_FillSlot(int32_t index, IBuffer* buffer) {
  if (!InTable(index)) return;
  SlotAt(index).store(buffer, std::memory_order_release);
}

void Buffer_FreeSlot(int32_t index) {
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  if (!InTable(index)) return;
  Slot& slot = SlotAt(index);
  if (slot.load(std::memory_order_relaxed) != Reserved()) return;
  slot.store(nullptr, std::memory_order_release);
  g_lowestFree = std::min(g_lowestFree, index);
}

int32_t Buffer_Add(IBuffer* buffer) {
  const int32_t index = Buffer_AllocSlot();
  if (index < 0) {
    delete buffer;
    return -1;
  }
  Buffer_FillSlot(index, buffer);
  return index;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment) {
  const int32_t index = Buffer_AllocSlot();
  if (index < 0) return -1;
  if (!KnownKind(kind)) {
    Buffer_FreeSlot(index);
    Error_Raise("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    return -1;
  }
  IBuffer* buffer = nullptr;
  try {
    buffer = MakeBuffer(size, kind, alignment);
  } catch (...) {
    Buffer_FreeSlot(index);  // an allocation failure raised: the slot goes back
    throw;
  }
  Buffer_FillSlot(index, buffer);
  return index;
}

int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool ownsBlock, int32_t kind, int32_t alignment) {
  if (!KnownKind(kind)) return -1;
  const int32_t index = Buffer_AllocSlot();
  if (index < 0) return -1;
  IBuffer* buffer = nullptr;
  try {
    if (kind == BUFFER_FAST) {
      buffer = new Buffer_Fast(size, kind, alignment);
      if (block != nullptr && size > 0) buffer->WriteArray(BUFFER_U8, block, size);
    } else {
      buffer = new Buffer_Standard(block, size, kind, alignment, ownsBlock);
    }
  } catch (...) {
    delete buffer;
    Buffer_FreeSlot(index);
    throw;
  }
  Buffer_FillSlot(index, buffer);
  return index;
}

IBuffer* Buffer_Get(int32_t index) {
  if (!InTable(index)) return nullptr;
  IBuffer* buffer = SlotAt(index).load(std::memory_order_acquire);
  return buffer == Reserved() ? nullptr : buffer;
}

void Buffer_Destroy(int32_t index) {
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  if (!InTable(index)) return;
  Slot& slot = SlotAt(index);
  IBuffer* buffer = slot.load(std::memory_order_relaxed);
  if (buffer == nullptr || buffer == Reserved()) return;
  slot.store(nullptr, std::memory_order_release);
  g_lowestFree = std::min(g_lowestFree, index);
  delete buffer;
}

void Buffer_DestroyAll() {
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  const int32_t count = g_slotCount.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    Slot& slot = SlotAt(i);
    IBuffer* buffer = slot.load(std::memory_order_relaxed);
    if (buffer == nullptr || buffer == Reserved()) continue;  // a reservation belongs to its creator
    slot.store(nullptr, std::memory_order_release);
    g_lowestFree = std::min(g_lowestFree, i);
    delete buffer;
  }
}

int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Error_Raise("Illegal Buffer Index %d", index);
    return -1;
  }
  return buffer->Write(type, value);
}

int32_t Buffer_WriteRaw(int32_t index, const void* bytes, int32_t size) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Error_Raise("Illegal Buffer Index %d", index);
    return -1;
  }
  return buffer->WriteArray(BUFFER_U8, bytes, size);
}

int32_t Buffer_CountInfo(int32_t* highestIndex, int32_t* slotCount) {
  const int32_t count = Buffer_SlotCount();
  int32_t live = 0;
  int32_t highest = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (Buffer_Get(i) == nullptr) continue;
    ++live;
    highest = i;
  }
  if (highestIndex != nullptr) *highestIndex = highest;
  if (slotCount != nullptr) *slotCount = count;
  return live;
}
