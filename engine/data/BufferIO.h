// What the buffer operations that exchange bytes with the outside need from
// graphics: a hook table that the graphics area fills at start-up. Until it
// does (and in tests that leave it empty) no surface and no vertex buffer
// exists, so the surface and vertex-buffer operations fail the way they fail
// for a missing one. Every hook may be null; a null hook means "absent".
// Blocks returned by the read hooks come from the engine allocator and are
// released by the caller with MemoryManager_Release.
#pragma once

#include <cstdint>

// One texture of a surface: its colour texture or its depth texture.
struct BufferSurfaceTexture {
  void* texture = nullptr;  // null: the surface has no such texture
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 0;  // of the texture's format
};

// A vertex buffer as the buffer built-ins see it.
struct BufferVertexSource {
  const uint8_t* data = nullptr;
  int32_t vertexCount = 0;
  int32_t format = -1;  // vertex format id, -1 for none
  bool frozen = false;
};

struct BufferGraphicsHooks {
  bool (*surfaceExists)(int32_t surface) = nullptr;
  // Fills out for the colour (depth false) or depth texture; false when the
  // surface does not exist.
  bool (*surfaceTexture)(int32_t surface, bool depth, BufferSurfaceTexture* out) = nullptr;
  // The rectangle read back to a new block of w x h x bytes-per-pixel bytes,
  // rows packed; null on failure.
  void* (*readPixels)(void* texture, int32_t x, int32_t y, int32_t w, int32_t h) = nullptr;
  // The depth values in a new block; null when they cannot be read back
  // (multisampled textures).
  void* (*readDepth)(void* texture) = nullptr;
  // Replaces the rectangle (clipped to the texture) with packed rows.
  void (*writePixels)(const void* bytes, void* texture, int32_t x, int32_t y, int32_t w, int32_t h) = nullptr;
  // Writes the depth values; false when the device or texture cannot.
  bool (*writeDepth)(const void* bytes, void* texture) = nullptr;
  // False when no vertex buffer has that index.
  bool (*vertexBufferGet)(int32_t index, BufferVertexSource* out) = nullptr;
  // Bytes per vertex of a format; 0 when no format has that id.
  int32_t (*vertexFormatBytes)(int32_t format) = nullptr;
};

// Installs the hooks; returns the ones they replace.
BufferGraphicsHooks Buffer_SetGraphicsHooks(const BufferGraphicsHooks& hooks);
const BufferGraphicsHooks& Buffer_GraphicsHooks();

// Largest output IBuffer::Decompress produces before it refuses a stream as
// too large (256 MiB at start, never above what a buffer can hold). Returns
// the previous limit; a value below 1 leaves the limit unchanged.
int64_t Buffer_SetDecompressLimit(int64_t bytes);
