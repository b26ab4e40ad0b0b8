// Script vertex buffers: a CPU copy built vertex by vertex (or copied from a
// binary buffer) in a run-time vertex format, optionally frozen into a GPU
// buffer, and drawn through the batcher or from the frozen copy.
// Invariants: data always holds capacity bytes and no write or copy reaches
// past them (the unchecked writers too grow before they write); a frozen
// buffer has no CPU data and is only drawn; no batcher reservation exceeds
// 0x4000 vertices or 0x90000 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/VertexBatcher.h"

struct VertexBuffer {
  std::vector<uint8_t> data;  // capacity bytes; empty once frozen
  uint32_t length = 0;
  uint32_t elementCount = 0;
  uint32_t elementsPerVertex = 0;
  int32_t writtenMask = 0;
  int32_t vertexCount = 0;
  bool frozen = false;
  int32_t buildingFormat = -1;
  int32_t format = -1;
  VertexFormat* building = nullptr;
  VertexBufferGPU* gpu = nullptr;

  VertexBuffer() = default;
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;
  // A frozen buffer's GPU copy goes with it, also when the table is dropped
  // at exit with buffers no script deleted (the device released them first).
  ~VertexBuffer() { delete gpu; }

  uint32_t Capacity() const { return uint32_t(data.size()); }
};

constexpr uint32_t kVertexBufferRefType = 0x8000002;
constexpr uint32_t kVertexFormatRefType = 0x8000003;
constexpr uint32_t kBinaryBufferRefType = 0x8000001;

int32_t VertexBuffer_Create(uint32_t capacity);
VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_TableLength();
void VertexBuffer_Delete(int32_t index);
void VertexBuffer_SetCapacity(VertexBuffer* buffer, uint32_t bytes);
// 0 on success, -1 when the GPU buffer could not be made (the buffer stays usable).
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
void VertexBuffer_FreeAllGPU();
// Draws vertices [first, first + count) (count < 0: all) with the primitive
// and texture value (-1 untextured, a texture id, or a page entry's bits).
void VertexBuffer_Submit(int32_t index, int32_t primitive, int64_t texture, int32_t first, int32_t count);
// Puts the checked (true) or unchecked writers into the built-in table.
void VertexBuffer_SelectWriters(bool checksOn);
// Copies whole vertices from a binary buffer (count < 0 with offset 0: all of it).
void VertexBuffer_FillFromBuffer(VertexBuffer* buffer, int32_t binary, const VertexFormat* format, int32_t offset,
                                 int32_t count);
// For tests: frees every buffer and the table.
void VertexBuffer_ResetForTests();

// The list appended to the "Buffers.." group, and the group's installation.
void VertexBuffer_RegisterBuiltins();

// Direct-call forms for compiled scripts.
void vertex_begin_direct(int32_t buffer, int32_t format);
void vertex_end_direct(int32_t buffer);
void vertex_colour_direct(int32_t buffer, uint32_t colour, double alpha);
void vertex_argb_direct(int32_t buffer, uint32_t argb);
void vertex_position_direct(int32_t buffer, float x, float y);
void vertex_texcoord_direct(int32_t buffer, float u, float v);
void vertex_float2_direct(int32_t buffer, float a, float b);
void vertex_position_3d_direct(int32_t buffer, float x, float y, float z);
void vertex_normal_direct(int32_t buffer, float x, float y, float z);
