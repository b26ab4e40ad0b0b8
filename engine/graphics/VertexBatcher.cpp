// The open batch, its staging array and the ring of dynamic vertex buffers.
// The staging block only grows (by powers of two) and the ring only grows
// while the device lives, so a warmed-up frame allocates nothing; both start
// empty with each device. A ring buffer stamped with frame f is taken again
// with discard only when f + 1 <= the frame number; within a frame a buffer
// is appended to.
#include "engine/graphics/VertexBatcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/DrawSubmit.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"

// Value-initialised so that every entry starts null; code that calls a hook tests it first and
// falls back to its default.
VertexBuilderHooks VertexBuilder_Hooks{};

namespace {

// The texture, type and format form the key a reservation is compared with. A negative type means
// that no batch is open, and count is in vertices, not bytes.
struct VertexBatch {
  int32_t type = -1;
  GPUTexture* texture = nullptr;
  int32_t format = 0;
  int32_t stride = 0;
  int32_t count = 0;
  // Starts true so that the first reservation takes the flushing path, which is where the stride
  // gets resolved.
  bool breakFlag = true;
  uint8_t* staging = nullptr;
  uint32_t stagingSize = 0;
  // In vertices, worked out with the stride in force when the staging block last grew. The bound
  // in bytes is stagingSize.
  int32_t capacity = 0;
};

// A singly linked list in order of creation. A search starts after current and wraps from the tail
// to head, so the buffers are taken in turn.
struct Ring {
  VertexBufferGPU* head = nullptr;
  VertexBufferGPU* tail = nullptr;
  VertexBufferGPU* current = nullptr;
  int32_t count = 0;
};

VertexBatch g_batch;
Ring g_ring;
VertexBuilderStats g_stats;

// Two strips or fans laid end to end would be joined by unwanted primitives, so each reservation
// of these types gets a batch of its own.
bool IsBreakType(int32_t type) {
  return type == kPrim_LineStrip || type == kPrim_TriangleStrip || type == kPrim_TriangleFan;
}

int32_t BaseTextureStage() {
  const bool shader = VertexBuilder_Hooks.activeShader != nullptr && VertexBuilder_Hooks.activeShader() != nullptr;
  if (!shader || VertexBuilder_Hooks.baseTextureStage == nullptr) return 0;
  return VertexBuilder_Hooks.baseTextureStage();
}

void BindBatchTexture(GPUTexture* texture) {
  const int32_t stage = BaseTextureStage();
  if (GR_Hooks.setTexture != nullptr) {
    GR_Hooks.setTexture(stage, texture);
  } else {
    GR_RenderStates().SetTexture(stage, texture);
  }
}

uint32_t NextPowerOfTwo(uint64_t n) { return uint32_t(std::bit_ceil(n)); }

// Sizes are rounded up to a power of two, so this cap keeps the rounded size at 2^30 or less,
// which fits in 32 bits.
constexpr uint64_t kStagingLimit = uint64_t{1} << 30;

// The ring buffer that takes `bytes` more bytes of this stride, or null when
// none could be made.
VertexBufferGPU* ChooseRingBuffer(uint32_t bytes, int32_t format, int32_t stride) {
  VertexBufferGPU* current = g_ring.current;
  if (current != nullptr) {
    const uint32_t s = uint32_t(stride);
    // Rounds the append position up to a whole vertex of this stride, since the last run may have
    // had another one: used 100 with stride 24 gives 123 / 24 * 24 = 120.
    const uint64_t used = (uint64_t(current->used) + s - 1) / s * s;
    if (used + bytes <= current->size) {
      current->used = uint32_t(used);
      return current;
    }
    int32_t walked = 0;
    VertexBufferGPU* candidate = current;
    // Visits each buffer once, starting after current and ending with current itself, which may
    // also be reused if its last draw was in an earlier frame.
    for (int32_t i = 0; i < g_ring.count; ++i) {
      candidate = candidate->next != nullptr ? candidate->next : g_ring.head;
      ++walked;
      if (candidate->size >= bytes && candidate->lastFrame + 1 <= g_stats.frame) {
        g_stats.longestRingSearch = std::max(g_stats.longestRingSearch, walked);
        // Zero is what makes DrawOpenBatch map the buffer with discard.
        candidate->used = 0;
        g_ring.current = candidate;
        return candidate;
      }
    }
    g_stats.longestRingSearch = std::max(g_stats.longestRingSearch, walked);
  }
  // Rounded down to whole vertices: stride 20 gives 29491 vertices, or 589820 bytes. A batch
  // larger than this gets a buffer of its own size.
  const uint32_t minimum = kVB_MinRingBufferBytes / uint32_t(stride) * uint32_t(stride);
  const uint32_t size = std::max(minimum, bytes);
  auto* buffer = new VertexBufferGPU();
  buffer->Create(format, size / uint32_t(stride), kVB_BufferDynamic);
  // Create returns true even when the device gave no buffer, so the handle is what must be tested.
  if (!buffer->buffer) {
    // Reported by the creation; the batch is skipped and nothing is kept.
    delete buffer;
    return nullptr;
  }
  if (g_ring.tail != nullptr) {
    g_ring.tail->next = buffer;
  } else {
    g_ring.head = buffer;
  }
  g_ring.tail = buffer;
  ++g_ring.count;
  g_stats.ringBuffers = g_ring.count;
  g_stats.ringBytes += buffer->size;
  g_ring.current = buffer;
  return buffer;
}

// Texture, format, stride and the staging block stay. The raised break flag sends the next
// reservation through the flushing path even if its key is the same.
void CloseBatch() {
  g_batch.count = 0;
  g_batch.type = -1;
  g_batch.breakFlag = true;
}

void DrawOpenBatch() {
  VertexBatch& b = g_batch;
  g_stats.largestBatch = std::max(g_stats.largestBatch, b.count);
  int64_t m = b.count;
  int32_t drawType = b.type;
  if (b.type == kPrim_TriangleFan) {
    // A fan of 5 vertices becomes 3 triangles, or 9 vertices. Fewer than 3 vertices give 0, and
    // nothing is drawn.
    m = b.count >= 3 ? (int64_t(b.count) - 2) * 3 : 0;
    drawType = kPrim_TriangleList;
  }
  GpuDevice* device = GR_Device();
  if (m <= 0 || device == nullptr || b.stride <= 0) return;
  const uint64_t total = uint64_t(m) * uint64_t(b.stride);
  if (total > 0xFFFFFFFFu) return;  // no device buffer can hold it
  const uint32_t bytes = uint32_t(total);
  VertexBufferGPU* ring = ChooseRingBuffer(bytes, b.format, b.stride);
  if (ring == nullptr) return;
  GpuMappedSubresource mapped;
  // No-overwrite promises the driver that bytes used by earlier draws stay untouched, which holds
  // because writing starts at used. Discard hands out fresh memory instead.
  const GpuMapType mapType = ring->used == 0 ? kGpuMapWriteDiscard : kGpuMapWriteNoOverwrite;
  if (Gpu_Failed(device->Map(ring->buffer, 0, mapType, 0, &mapped)) || mapped.data == nullptr) {
    // A failed map skips this batch's copy and draw.
    return;
  }
  // Stamped only after a successful map. From here until the next frame the buffer can be appended
  // to but not discarded.
  ring->lastFrame = g_stats.frame;
  uint8_t* out = static_cast<uint8_t*>(mapped.data) + ring->used;
  const size_t stride = size_t(b.stride);
  if (b.type == kPrim_TriangleFan) {
    const uint8_t* first = b.staging;
    // Writes triangles (0, i, i + 1). Vertices i and i + 1 are neighbours in staging, so one copy
    // takes both: 5 vertices give 0 1 2, 0 2 3, 0 3 4.
    for (int32_t i = 1; i <= b.count - 2; ++i) {
      std::memcpy(out, first, stride);
      std::memcpy(out + stride, b.staging + size_t(i) * stride, stride * 2);
      out += stride * 3;
    }
  } else {
    std::memcpy(out, b.staging, bytes);
  }
  device->Unmap(ring->buffer, 0);
  BindBatchTexture(b.texture);
  VertexBuilder_DrawBuffer(drawType, int32_t(m), ring->used, b.format, ring->buffer);
  // Advanced after the draw, which needs the old value as its byte offset.
  ring->used += bytes;
  g_stats.verticesThisFrame += m;
  ++g_stats.drawCalls;
}

}  // namespace

// The 1 returned for an unknown format keeps later divisions by the stride from dividing by zero.
int32_t VertexBuilder_ResolveStride(int32_t format) {
  if ((format & kVF_CustomBit) == 0) return format;
  const VertexFormat* f = VertexFormat_Get(format);
  if (f == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Invalid vertex format: 0x%x\n", uint32_t(format));
    return 1;
  }
  return f->stride;
}

void* VertexBuilder_Reserve(int32_t type, GPUTexture* texture, int32_t format, int32_t n) {
  VertexBatch& b = g_batch;
  ++g_stats.reservations;
  if (n < 0) n = 0;
  uint64_t needed;
  if (texture != b.texture || type != b.type || format != b.format || GR_RenderStates().AnyDirty() != 0 ||
      b.breakFlag || int64_t(b.count) + n > b.capacity) {
    // Read before the flush, which sets the count to zero.
    const int32_t closed = b.count;
    const bool over = int64_t(closed) + n > b.capacity;
    VertexBuilder_Flush();
    b.type = type;
    b.texture = texture;
    b.format = format;
    b.stride = VertexBuilder_ResolveStride(format);
    b.breakFlag = IsBreakType(type);
    // After an overflow the closed count is added to the request, so the block grows instead of
    // flushing at the same point again. With stride 24 and 2048 bytes (85 vertices), 84 held and 6
    // asked need 2160 bytes, so the block becomes 4096. Past kVB_MaxBatchVertices this extra is
    // dropped.
    int64_t keep = over ? closed : 0;
    if (keep + n > kVB_MaxBatchVertices) keep = 0;
    needed = uint64_t(keep + n) * uint64_t(b.stride);
  } else {
    needed = uint64_t(int64_t(b.count) + n) * uint64_t(b.stride);
  }
  // No real batch comes near this; a count from outside that does is refused
  // rather than wrapping the staging size or the vertex count.
  if (needed > kStagingLimit) return nullptr;
  if (needed > b.stagingSize) {
    const uint32_t size = NextPowerOfTwo(needed);
    void* grown = MemoryManager_Reallocate(b.staging, size, __FILE__, __LINE__);
    if (grown == nullptr) return nullptr;  // the memory manager has reported it
    // The block may have moved, so a pointer from an earlier reservation must no longer be used.
    b.staging = static_cast<uint8_t*>(grown);
    b.stagingSize = size;
    b.capacity = int32_t(std::min<uint32_t>(size / uint32_t(b.stride), 0x7FFFFFFF));
    g_stats.stagingBytes = size;
    ++g_stats.stagingGrowths;
  }
  uint8_t* at = b.staging + size_t(b.count) * size_t(b.stride);
  b.count += n;
  return at;
}

void* VertexBuilder_ReserveAppend(int32_t type, GPUTexture* texture, int32_t format, int32_t n, int32_t requests) {
  VertexBatch& b = g_batch;
  // Exactly the cases in which each of the requests would take Reserve's
  // appending path without growing the staging block.
  if (n < 0 || texture != b.texture || type != b.type || format != b.format || GR_RenderStates().AnyDirty() != 0 ||
      b.breakFlag || int64_t(b.count) + n > b.capacity ||
      (uint64_t(b.count) + uint64_t(n)) * uint64_t(b.stride) > b.stagingSize) {
    return nullptr;
  }
  // Counted as the separate reservations would have been, so the statistics do not depend on which
  // path the caller took.
  g_stats.reservations += requests;
  uint8_t* at = b.staging + size_t(b.count) * size_t(b.stride);
  b.count += n;
  return at;
}

void VertexBuilder_Unreserve(int32_t n) {
  if (n <= 0) return;
  g_batch.count = std::max(0, g_batch.count - n);
}

// Pending states are applied even when no batch is open, so direct device work can rely on them
// after this call.
void VertexBuilder_Flush() {
  if (g_batch.type >= 0) {
    DrawOpenBatch();
    CloseBatch();
  }
  GR_RenderStates().ApplyChangedStates();
}

// Raising the frame number is what frees the ring buffers for discard. The batch is closed without
// being drawn, so vertices not flushed before this call are dropped.
void VertexBuilder_EndFrame() {
  ++g_stats.frame;
  g_stats.largestFrame = std::max(g_stats.largestFrame, g_stats.verticesThisFrame);
  CloseBatch();
  g_stats.verticesThisFrame = 0;
}

void VertexBuilder_ForgetTexture(const GPUTexture* texture) {
  if (texture != nullptr && g_batch.texture == texture) g_batch.texture = nullptr;
}

int32_t VertexBuilder_MaxBatchVertices() { return kVB_MaxBatchVertices; }
uint32_t VertexBuilder_MinRingBufferBytes() { return kVB_MinRingBufferBytes; }
bool VertexBuilder_TypeDrawableFromGPUBuffer(int32_t type) { return type != kPrim_TriangleFan; }
// Both bits must be set and others are ignored: 14 passes, 10 does not.
bool VertexBuilder_FormatHasPositionAndColour(uint32_t usageMask) { return (usageMask & 6) == 6; }
bool VertexBuilder_GPUBufferStillValid() { return true; }

bool VertexBufferGPU::Create(int32_t formatId, uint32_t vertexCount, uint32_t createFlags) {
  format = formatId;
  stride = VertexBuilder_ResolveStride(formatId);
  flags = createFlags;
  size = uint32_t(std::min<uint64_t>(uint64_t(vertexCount) * uint64_t(stride), 0xFFFFFFFFu));
  used = 0;
  GpuDevice* device = GR_Device();
  if (device == nullptr) return true;
  GpuBufferDesc desc;
  desc.byteWidth = size;
  desc.bindFlags = kGpuBindVertexBuffer;
  // Mapping for CPU writes needs dynamic usage, while Upload goes through UpdateSubresource, which
  // needs default usage.
  if ((createFlags & kVB_BufferDynamic) != 0) {
    desc.usage = kGpuUsageDynamic;
    desc.cpuAccessFlags = kGpuCpuAccessWrite;
  } else {
    desc.usage = kGpuUsageDefault;
  }
  GR_CheckHResult(device->CreateBuffer(desc, nullptr, &buffer), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
  return true;
}

void VertexBufferGPU::Upload(const void* data, uint32_t bytes) {
  GpuDevice* device = GR_Device();
  if (!buffer || device == nullptr || data == nullptr) return;
  GpuBox box;
  box.right = std::min(bytes, size);
  if (box.right == 0) return;
  device->UpdateSubresource(buffer, 0, &box, data, 0, 0);
}

// Gives up only the device buffer. The object stays, and whoever owns it deletes it.
void VertexBufferGPU::Release() {
  GpuDevice* device = GR_Device();
  if (buffer && device != nullptr) device->Release(buffer);
  buffer = {};
}

void VertexBuilder_DrawGPUBuffer(int32_t type, int32_t count, uint32_t byteOffset, int32_t format, GPUTexture* texture,
                                 VertexBufferGPU* buffer) {
  if (buffer == nullptr) return;
  // Draws the batched vertices first to keep the drawing order, and applies the pending states
  // this draw needs.
  VertexBuilder_Flush();
  BindBatchTexture(texture);
  VertexBuilder_DrawBuffer(type, count, byteOffset, format, buffer->buffer);
  ++g_stats.drawCalls;
}

void VertexBuilder_ReleaseDeviceObjects() {
  for (VertexBufferGPU* b = g_ring.head; b != nullptr;) {
    VertexBufferGPU* next = b->next;
    b->Release();
    delete b;
    b = next;
  }
  g_ring = Ring();
  g_stats.ringBuffers = 0;
  g_stats.ringBytes = 0;
  GR_ReleaseBuiltinShaders();
}

void VertexBuilder_CreateDeviceObjects() {
  VertexBuilder_ReleaseDeviceObjects();
  // A new device batches from scratch: a staging array grown by what an
  // earlier device drew would flush batches at other points, so the same
  // frames would reach the device in other draw calls.
  MemoryManager_Release(g_batch.staging);
  // Also drops the pointer just released and its size, so the next reservation allocates a new
  // block.
  g_batch = VertexBatch();
  g_stats.stagingBytes = 0;
  GR_CreateBuiltinShaders();
}

const VertexBuilderStats& VertexBuilder_Stats() { return g_stats; }
void VertexBuilder_ResetDrawCalls() { g_stats.drawCalls = 0; }

void VertexBuilder_ResetForTests() {
  // The ring has to go along with the counters: buffers stamped with high frame numbers would not
  // be reusable once the frame restarts at 0.
  VertexBuilder_ReleaseDeviceObjects();
  MemoryManager_Release(g_batch.staging);
  g_batch = VertexBatch();
  g_stats = VertexBuilderStats();
}
