// Draw submission: one draw call leaves the engine here. Without a user
// shader the four built-in shader pairs emulate a fixed-function pipeline,
// chosen by the vertex format (or its usage mask); with one, its program and
// its own input-layout cache are used. Invariant: an input layout is made
// once per (shader, format) combination; a failed combination stays cached
// as none, so its message is printed once and every later draw is refused.
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuDevice.h"

enum GR_BuiltinPair : int32_t { kPair_Colour = 0, kPair_Textured = 1, kPair_Unlit = 2, kPair_Lit = 3 };

struct InputLayoutCacheEntry {
  int32_t format;
  GpuInputLayout layout;
};

// A growable list of layouts with a one-entry memo (lastUsed, -1 none).
struct InputLayoutCache {
  InputLayoutCacheEntry* entries = nullptr;  // engine block
  int32_t count = 0;
  int32_t lastUsed = -1;
};

// One (usage, semantic index) pair a vertex shader reads.
struct ShaderInputSignature {
  int32_t usage;
  uint32_t index;
};

// The cached or new layout for the format, or a null handle. The signature
// says what the shader reads; the code is the vertex shader's.
GpuInputLayout InputLayout_GetOrCreate(int32_t format, InputLayoutCache* cache, const ShaderInputSignature* signature,
                                       int32_t signatureLength, const void* code, std::size_t codeSize);
// Releases every layout and empties the list.
void InputLayout_ClearCache(InputLayoutCache* cache);

// Issues one draw of count vertices from the byte offset of the buffer.
void VertexBuilder_DrawBuffer(int32_t type, int32_t count, uint32_t byteOffset, int32_t format, GpuBuffer buffer);

// The built-in pairs: signatures and code blobs (our shader code format, with
// the input signature the device checks layouts against).
const ShaderInputSignature* GR_BuiltinSignature(GR_BuiltinPair pair, int32_t* length);
const uint8_t* GR_BuiltinVertexCode(GR_BuiltinPair pair, std::size_t* size);
const uint8_t* GR_BuiltinPixelCode(GR_BuiltinPair pair, std::size_t* size);
// The program text of a built-in stage (BuiltinShaderText.cpp; the backend
// compiles it, the recording device only reads the signature).
const char* GR_BuiltinShaderText(GR_BuiltinPair pair, bool pixel);

// The four built-in pairs and the three fixed layouts (device creation), and
// their release with the four built-in layout caches.
void GR_CreateBuiltinShaders();
void GR_ReleaseBuiltinShaders();

// Which pair and which layout the last draw used (for tests and the debug view).
struct DrawSubmitInfo {
  int32_t pair = -1;  // -1: a user shader
  bool builtIn = false;
  GpuInputLayout layout;
};
const DrawSubmitInfo& GR_LastDrawInfo();
