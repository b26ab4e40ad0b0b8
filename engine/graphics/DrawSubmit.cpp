// Draw submission and the built-in device objects: four shader pairs, the
// three fixed input layouts and one layout cache per pair for run-time
// formats drawn without a user shader. Every draw picks its shaders and
// layout here; a draw without a layout is refused, never sent.
#include "engine/graphics/DrawSubmit.h"

#include <array>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuShaderCode.h"
#include "engine/value/MemoryManager.h"

namespace {

// Each entry is a usage and its semantic index. The signatures serve twice: Code declares the
// vertex shader inputs from them, and InputLayout_GetOrCreate picks the matching vertex elements,
// so a change here affects both sides.
constexpr ShaderInputSignature kSigColour[] = {{kVU_Position, 0}, {kVU_Colour, 0}};
constexpr ShaderInputSignature kSigTextured[] = {{kVU_Position, 0}, {kVU_Colour, 0}, {kVU_TexCoord, 0}};
constexpr ShaderInputSignature kSigNormal[] = {{kVU_Position, 0}, {kVU_Normal, 0}, {kVU_Colour, 0}, {kVU_TexCoord, 0}};

struct PairCode {
  std::vector<uint8_t> vertex;
  std::vector<uint8_t> pixel;
};

// All four pairs are built together on the first call and kept until the program ends, so pointers
// into the code stay valid for callers. The pair is used as an array index and must lie in 0 to 3.
const PairCode& Code(GR_BuiltinPair pair) {
  static const std::array<PairCode, 4> codes = [] {
    std::array<PairCode, 4> out;
    for (int p = 0; p < 4; ++p) {
      int32_t length = 0;
      const ShaderInputSignature* sig = GR_BuiltinSignature(GR_BuiltinPair(p), &length);
      std::vector<GpuShaderInput> inputs;
      // Input names come from VertexFormat_UsageName, which also names the elements of the
      // layouts, so shader and layout agree on semantics.
      for (int32_t i = 0; i < length; ++i) inputs.push_back({VertexFormat_UsageName(sig[i].usage), sig[i].index});
      // The slots the state manager binds the four built-in buffers at.
      const std::vector<GpuShaderBinding> vsBuffers = {{"Matrices", 0, 192}, {"Material", 1, 16}, {"Lights", 2, 528}};
      const std::vector<GpuShaderBinding> psBuffers = {{"PixelConstants", 0, 32}};
      std::vector<GpuShaderBinding> psSamplers;
      // The colour pair takes no texture coordinates, so it declares no texture binding.
      if (p != kPair_Colour) psSamplers.push_back({"BaseTexture", 0, 0});
      out[p].vertex =
          GpuShaderCode_Build(kGpuStageVertex, inputs, GR_BuiltinShaderText(GR_BuiltinPair(p), false), vsBuffers);
      out[p].pixel =
          GpuShaderCode_Build(kGpuStagePixel, {}, GR_BuiltinShaderText(GR_BuiltinPair(p), true), psBuffers, psSamplers);
    }
    return out;
  }();
  return codes[pair];
}

// The arrays share one index, the pair. The handles belong to the device and are given back in
// GR_ReleaseBuiltinShaders.
struct BuiltinObjects {
  GpuVertexShader vertex[4];
  GpuPixelShader pixel[4];
  GpuInputLayout fixed16, fixed24, fixed36;
  InputLayoutCache caches[4];
};

BuiltinObjects g_objects;
DrawSubmitInfo g_lastDraw;

void DebugLine(const char* text) { Platform_ConsoleWrite(PlatformConsole::Debug, text); }

GpuTopology Topology(int32_t type) {
  switch (type) {
    case kPrim_LineList:
      return kGpuTopologyLineList;
    case kPrim_LineStrip:
      return kGpuTopologyLineStrip;
    case kPrim_TriangleList:
      return kGpuTopologyTriangleList;
    case kPrim_TriangleStrip:
      return kGpuTopologyTriangleStrip;
    default:
      // Any type not listed above is drawn as points; nothing is raised for an unknown value.
      return kGpuTopologyPointList;
  }
}

// The fixed formats' elements for the usages a shader reads.
bool FixedElement(int32_t format, int32_t usage, GpuInputElement* out) {
  struct Fixed {
    int32_t format, usage;
    GpuFormat device;
    uint32_t offset;
  };
  // Offsets are bytes from the start of the vertex. In the 24-byte format the texture coordinate
  // takes 0 to 7, the colour 8 to 11 and the position 12 to 23, so position is last there but
  // first in the other two.
  static constexpr Fixed kFixed[] = {
      {16, kVU_Position, kGpuFormatR32G32B32Float, 0},  {16, kVU_Colour, kGpuFormatR8G8B8A8Unorm, 12},
      {24, kVU_Position, kGpuFormatR32G32B32Float, 12}, {24, kVU_Colour, kGpuFormatR8G8B8A8Unorm, 8},
      {24, kVU_TexCoord, kGpuFormatR32G32Float, 0},     {36, kVU_Position, kGpuFormatR32G32B32Float, 0},
      {36, kVU_Normal, kGpuFormatR32G32B32Float, 12},   {36, kVU_Colour, kGpuFormatR8G8B8A8Unorm, 24},
      {36, kVU_TexCoord, kGpuFormatR32G32Float, 28},
  };
  for (const Fixed& f : kFixed) {
    if (f.format == format && f.usage == usage) {
      out->semanticName = VertexFormat_UsageName(usage);
      out->format = f.device;
      out->alignedByteOffset = f.offset;
      return true;
    }
  }
  // The format lacks this usage, such as a normal in the 24-byte format. On success the semantic
  // index is left for the caller to set.
  return false;
}

GpuInputLayout CreateFixedLayout(GpuDevice* device, int32_t format, GR_BuiltinPair against) {
  // The fixed layouts list their elements in the vertex's byte order.
  static constexpr int32_t kOrder16[] = {kVU_Position, kVU_Colour};
  static constexpr int32_t kOrder24[] = {kVU_TexCoord, kVU_Colour, kVU_Position};
  static constexpr int32_t kOrder36[] = {kVU_Position, kVU_Normal, kVU_Colour, kVU_TexCoord};
  const int32_t* order = format == 16 ? kOrder16 : format == 24 ? kOrder24 : kOrder36;
  const uint32_t n = format == 16 ? 2 : format == 24 ? 3 : 4;
  // Four is the element count of the 36-byte format, the largest of the three.
  GpuInputElement elements[4];
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    GpuInputElement e;
    if (FixedElement(format, order[i], &e)) elements[count++] = e;
  }
  // The device checks a layout against the input signature in a vertex shader's code, so the pair
  // passed in has to read what this format provides.
  const PairCode& code = Code(against);
  GpuInputLayout layout;
  GR_CheckHResult(device->CreateInputLayout(elements, count, code.vertex.data(), code.vertex.size(), &layout),
                  "GR_D3D_Device->CreateInputLayout", __FILE__, __LINE__);
  return layout;
}

template <GpuObjectKind K>
void ReleaseHandle(GpuDevice* device, GpuHandle<K>* handle) {
  // The handle is cleared even without a device, so a second release does nothing.
  if (*handle && device != nullptr) device->Release(*handle);
  *handle = {};
}

}  // namespace

const ShaderInputSignature* GR_BuiltinSignature(GR_BuiltinPair pair, int32_t* length) {
  switch (pair) {
    case kPair_Colour:
      *length = 2;
      return kSigColour;
    case kPair_Textured:
      *length = 3;
      return kSigTextured;
    // The lit and unlit pairs share this signature, which is why one 36-byte layout can serve
    // both.
    default:
      *length = 4;
      return kSigNormal;
  }
}

const uint8_t* GR_BuiltinVertexCode(GR_BuiltinPair pair, std::size_t* size) {
  const PairCode& code = Code(pair);
  *size = code.vertex.size();
  return code.vertex.data();
}

const uint8_t* GR_BuiltinPixelCode(GR_BuiltinPair pair, std::size_t* size) {
  const PairCode& code = Code(pair);
  *size = code.pixel.size();
  return code.pixel.data();
}

// Returns the layout for a format, building it on first use. The cache is keyed by format alone,
// so a cache must be used with one shader's code and signature only.
GpuInputLayout InputLayout_GetOrCreate(int32_t format, InputLayoutCache* cache, const ShaderInputSignature* signature,
                                       int32_t signatureLength, const void* code, std::size_t codeSize) {
  if (cache == nullptr || signature == nullptr || code == nullptr) return {};
  // Fast path for repeated draws in one format. The index is checked against count before it is
  // used.
  if (cache->lastUsed >= 0 && cache->lastUsed < cache->count && cache->entries[cache->lastUsed].format == format) {
    return cache->entries[cache->lastUsed].layout;
  }
  for (int32_t i = 0; i < cache->count; ++i) {
    if (cache->entries[i].format == format) {
      cache->lastUsed = i;
      return cache->entries[i].layout;
    }
  }
  // Build a new entry from what the shader reads and the format provides.
  std::vector<GpuInputElement> elements;
  if ((format & kVF_CustomBit) != 0) {
    const VertexFormat* f = VertexFormat_Get(format);
    if (f != nullptr && f->inputElements != nullptr) {
      // The shader's signature drives the search, so elements the shader does not read are left
      // out. For each input the first element with the same usage and index wins; an input without
      // a match adds nothing.
      for (int32_t s = 0; s < signatureLength; ++s) {
        for (int32_t e = 0; e < f->elementCount; ++e) {
          const VertexInputElement& in = f->inputElements[e];
          if (in.usage == signature[s].usage && in.semanticIndex == signature[s].index) {
            GpuInputElement out;
            out.semanticName = VertexFormat_UsageName(in.usage);
            out.semanticIndex = in.semanticIndex;
            out.format = in.format;
            out.alignedByteOffset = in.offset;
            elements.push_back(out);
            break;
          }
        }
      }
    }
  } else if (format == 16 || format == 24 || format == 36) {
    for (int32_t s = 0; s < signatureLength; ++s) {
      GpuInputElement out;
      if (!FixedElement(format, signature[s].usage, &out)) continue;
      out.semanticIndex = signature[s].index;
      elements.push_back(out);
    }
  }
  GpuInputLayout layout;
  GpuDevice* device = GR_Device();
  // With no matching element the device is not called and the layout stays empty, which makes the
  // draw be refused.
  if (!elements.empty() && device != nullptr) {
    const int32_t result =
        device->CreateInputLayout(elements.data(), uint32_t(elements.size()), code, codeSize, &layout);
    if (Gpu_Failed(result) || !layout) {
      DebugLine("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
      layout = {};
    }
  }
  // The array grows by one entry and may move, so pointers into it must not be kept across this
  // call. An empty layout is stored too, so a format that failed is not tried again until the
  // cache is cleared.
  MemoryManager_ResizePointer(&cache->entries, sizeof(InputLayoutCacheEntry) * size_t(cache->count + 1), __FILE__,
                              __LINE__);
  cache->entries[cache->count++] = {format, layout};
  return layout;
}

// The layouts are released before the array that holds them. Resetting count and lastUsed keeps
// later lookups away from the freed entries and leaves the cache ready for reuse. The cache
// pointer must not be null.
void InputLayout_ClearCache(InputLayoutCache* cache) {
  GpuDevice* device = GR_Device();
  for (int32_t i = 0; i < cache->count; ++i) ReleaseHandle(device, &cache->entries[i].layout);
  MemoryManager_Release(cache->entries);
  cache->entries = nullptr;
  cache->count = 0;
  cache->lastUsed = -1;
}

void GR_CreateBuiltinShaders() {
  // Releasing first lets this be called again without leaking the earlier objects.
  GR_ReleaseBuiltinShaders();
  GpuDevice* device = GR_Device();
  if (device == nullptr) return;
  for (int p = 0; p < 4; ++p) {
    const PairCode& code = Code(GR_BuiltinPair(p));
    GR_CheckHResult(device->CreateVertexShader(code.vertex.data(), code.vertex.size(), &g_objects.vertex[p]), "",
                    __FILE__, __LINE__);
    GR_CheckHResult(device->CreatePixelShader(code.pixel.data(), code.pixel.size(), &g_objects.pixel[p]), "", __FILE__,
                    __LINE__);
  }
  // Checked against the unlit pair but also used with the lit one, since both have the same
  // signature.
  g_objects.fixed36 = CreateFixedLayout(device, 36, kPair_Unlit);
  g_objects.fixed16 = CreateFixedLayout(device, 16, kPair_Colour);
  g_objects.fixed24 = CreateFixedLayout(device, 24, kPair_Textured);
}

void GR_ReleaseBuiltinShaders() {
  GpuDevice* device = GR_Device();
  ReleaseHandle(device, &g_objects.fixed16);
  ReleaseHandle(device, &g_objects.fixed24);
  ReleaseHandle(device, &g_objects.fixed36);
  for (int p = 0; p < 4; ++p) {
    ReleaseHandle(device, &g_objects.vertex[p]);
    ReleaseHandle(device, &g_objects.pixel[p]);
    InputLayout_ClearCache(&g_objects.caches[p]);
  }
}

const DrawSubmitInfo& GR_LastDrawInfo() { return g_lastDraw; }

void VertexBuilder_DrawBuffer(int32_t type, int32_t count, uint32_t byteOffset, int32_t format, GpuBuffer buffer) {
  GpuDevice* device = GR_Device();
  if (device == nullptr) return;
  const int32_t stride = VertexBuilder_ResolveStride(format);
  // These starting values are the fallback for a user shader that could not be bound; the other
  // paths replace the layout.
  GpuInputLayout layout = g_objects.fixed36;
  GR_BuiltinPair pair = kPair_Colour;
  bool builtIn = false;
  bool setPair = true;
  const bool userShader = VertexBuilder_Hooks.activeShader != nullptr && VertexBuilder_Hooks.activeShader() != nullptr;
  if (userShader) {
    GpuInputLayout programLayout;
    if (VertexBuilder_Hooks.bindShaderForDraw != nullptr &&
        VertexBuilder_Hooks.bindShaderForDraw(format, &programLayout)) {
      layout = programLayout;
      setPair = false;
      // The program's buffers take the slots: the built-in ones go again at
      // the next built-in draw.
      GR_D3D_MarkDirty(kSO_Matrices | kSO_Material | kSO_Lights | kSO_Pixel);
    } else if (format != kVF_PositionNormalColourTexture) {
      // A shader that failed to compile draws with the colour pair through
      // the 36-byte layout; any other format would be read past its stride.
      layout = {};
    }
  } else if ((format & kVF_CustomBit) != 0) {
    const VertexFormat* f = VertexFormat_Get(format);
    const uint32_t mask = f != nullptr ? f->usageMask : 0;
    bool known = true;
    // The mask must match exactly. A custom format with one usage more or less is not drawn with
    // the nearest pair but ends with an empty layout, and so does an unknown format, whose mask
    // counts as 0.
    if (mask == kVF_MaskPositionColour) {
      pair = kPair_Colour;
    } else if (mask == kVF_MaskPositionColourTexture) {
      pair = kPair_Textured;
    } else if (mask == kVF_MaskPositionNormalColourTexture) {
      pair = GR_D3D_LightingEnabledMirror() ? kPair_Lit : kPair_Unlit;
    } else {
      known = false;
    }
    layout = {};
    if (known) {
      int32_t length = 0;
      const ShaderInputSignature* sig = GR_BuiltinSignature(pair, &length);
      const PairCode& code = Code(pair);
      layout =
          InputLayout_GetOrCreate(format, &g_objects.caches[pair], sig, length, code.vertex.data(), code.vertex.size());
    }
    builtIn = true;
  } else {
    builtIn = true;
    if (format == kVF_PositionColour) {
      layout = g_objects.fixed16;
      pair = kPair_Colour;
    } else if (format == kVF_TextureColourPosition) {
      layout = g_objects.fixed24;
      pair = kPair_Textured;
    } else if (format == kVF_PositionNormalColourTexture) {
      layout = g_objects.fixed36;
      pair = GR_D3D_LightingEnabledMirror() ? kPair_Lit : kPair_Unlit;
    } else {
      layout = {};  // no fixed format of that stride
    }
  }
  // Recorded before the layout check, so a refused draw shows up here too, with an empty layout.
  // The pair is -1 when the user program's own shaders are used.
  g_lastDraw = {setPair ? int32_t(pair) : -1, builtIn, layout};
  if (!layout) {
    DebugLine("Draw failed due to invalid input layout\n");
    return;
  }
  device->IASetVertexBuffer(buffer, uint32_t(stride), byteOffset);
  device->IASetPrimitiveTopology(Topology(type));
  device->IASetInputLayout(layout);
  // When a user program was bound, its shaders are already in place and must not be replaced.
  if (setPair) {
    device->VSSetShader(g_objects.vertex[pair]);
    device->PSSetShader(g_objects.pixel[pair]);
  }
  // State is applied after the shader choice, because builtIn depends on it, and before the draw
  // that needs it.
  GR_StateObjects().Apply(builtIn);
  // The start vertex is 0 because byteOffset on the vertex buffer already selects where the data
  // begins.
  device->Draw(uint32_t(count), 0);
}
