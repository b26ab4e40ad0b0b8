// Inside of the recording device, shared by its source files. Objects live in
// one table keyed by id; an id is never reused, so a dead handle never finds
// a live object, and the table holds only the living. An object dies when both its caller references and its
// inner references (views, swap chains, context bindings) are gone; a caller
// can reach it only while it still holds a reference of its own.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/platform/gpu/GpuShaderCode.h"

namespace gpurec {

using Bytes = std::vector<uint8_t>;

struct Obj {
  GpuObjectKind kind = GpuObjectKind::None;
  uint32_t id = 0;
  uint32_t handleRefs = 1;
  uint32_t innerRefs = 0;
  virtual ~Obj() = default;
};

struct BufferObj final : Obj {
  GpuBufferDesc desc;
  std::shared_ptr<Bytes> bytes;
  // Storage given up by discarding maps; taken again once no snapshot holds
  // it, so a ring buffer cycles through a few blocks instead of allocating.
  std::vector<std::shared_ptr<Bytes>> retired;
  bool mapped = false;
};

// Fills `level` with one element repeated, in doubling runs.
inline void FillRepeated(Bytes* level, const void* element, size_t bytes) {
  const size_t size = level->size() / bytes * bytes;
  if (size == 0) return;
  uint8_t* data = level->data();
  std::memcpy(data, element, bytes);
  for (size_t filled = bytes; filled < size; filled *= 2)
    std::memcpy(data + filled, data, std::min(filled, size - filled));
}

struct TextureObj final : Obj {
  GpuTexture2DDesc desc;  // mipLevels resolved (never 0)
  std::vector<bool> mapped;
  bool swapChainBuffer = false;

  // A level's bytes; a clear still waiting is written first. Every read or
  // write of texels goes through here.
  Bytes& Level(uint32_t level) {
    if (level < fills.size() && fills[level].bytes != 0) {
      FillRepeated(&levels[level], fills[level].element, fills[level].bytes);
      fills[level].bytes = 0;
    }
    return levels[level];
  }
  // Clears a level to one element. Targets are cleared whole every frame and
  // seldom read back, so the bytes are written only when something reads or
  // writes the level.
  void Fill(uint32_t level, const void* element, uint32_t bytes) {
    if (fills.size() <= level) fills.resize(levels.size());
    std::memcpy(fills[level].element, element, bytes);
    fills[level].bytes = bytes;
  }
  // The element a level is waiting to be cleared to, or null.
  const uint8_t* WaitingFill(uint32_t level) const {
    return level < fills.size() && fills[level].bytes != 0 ? fills[level].element : nullptr;
  }
  // A level replaced whole by another texture's level (copy, resolve). A
  // clear waiting there moves over as it is: the bytes it will overwrite are
  // not copied (unless the sizes differ, which the level must then take).
  void Assign(uint32_t level, const TextureObj& from, uint32_t fromLevel) {
    const uint8_t* waiting = from.WaitingFill(fromLevel);
    if (waiting == nullptr || levels[level].size() != from.levels[fromLevel].size()) {
      levels[level] = from.levels[fromLevel];
    }
    if (waiting != nullptr) {
      Fill(level, waiting, from.fills[fromLevel].bytes);
    } else if (level < fills.size()) {
      fills[level].bytes = 0;
    }
  }
  size_t LevelCount() const { return levels.size(); }
  void AddLevel(size_t bytes) { levels.emplace_back(bytes, 0); }

 private:
  struct PendingFill {
    uint8_t element[16];
    uint32_t bytes = 0;  // 0: nothing waiting
  };
  std::vector<Bytes> levels;
  std::vector<PendingFill> fills;  // by level; a missing entry waits for nothing
};

struct ViewObj final : Obj {
  uint32_t texture = 0;
  GpuFormat format = kGpuFormatUnknown;
  bool multisampled = false;
  uint32_t firstMip = 0;
  uint32_t mipCount = 1;
};

template <typename Desc>
struct StateObj final : Obj {
  Desc desc;
};
using BlendObj = StateObj<GpuBlendDesc>;
using DepthStencilObj = StateObj<GpuDepthStencilDesc>;
using RasterizerObj = StateObj<GpuRasterizerDesc>;
using SamplerObj = StateObj<GpuSamplerDesc>;

struct LayoutObj final : Obj {
  std::vector<GpuRecordElement> elements;
};

struct ShaderObj final : Obj {
  GpuShaderStage stage = kGpuStageVertex;
  std::vector<GpuShaderInput> inputs;
};

struct SwapChainObj final : Obj {
  GpuSwapChainInfo info;
};

struct OutputObj final : Obj {
  uint32_t monitor = 0;
};

struct Context {
  uint32_t layout = 0, vertexShader = 0, pixelShader = 0;
  GpuTopology topology = kGpuTopologyUndefined;
  uint32_t vertexBuffer = 0, stride = 0, offset = 0;
  uint32_t vsConstants[kGpuRecordConstantSlots] = {};
  uint32_t psConstants[kGpuRecordConstantSlots] = {};
  uint32_t views[kGpuRecordStages] = {};
  uint32_t samplers[kGpuRecordStages] = {};
  uint32_t targets[4] = {};
  uint32_t depth = 0;
  uint32_t blend = 0;
  float blendFactor[4] = {1, 1, 1, 1};
  uint32_t sampleMask = 0xFFFFFFFFu;
  uint32_t depthStencil = 0;
  uint32_t stencilRef = 0;
  uint32_t rasterizer = 0;
  bool hasViewport = false;
  GpuViewport viewport;
  bool hasScissor = false;
  GpuRect scissor;
};

}  // namespace gpurec

struct CGpuRecordingDevice::Impl {
  GpuDriverType driver;
  GpuFeatureLevel level;
  uint32_t generation;
  int32_t removedReason = kGpuOk;
  std::unordered_map<uint32_t, std::unique_ptr<gpurec::Obj>> objects;
  uint32_t nextId = 1;  // 0 is the null object
  gpurec::Context ctx;
  std::vector<GpuCommand> commands;
  std::vector<GpuDrawRecord> draws;
  std::vector<std::string> validation;
  // Command index where each kept frame starts (at the present before it).
  std::vector<size_t> frameStarts;
  // The state block of the last draw, reused while nothing it holds changed.
  std::shared_ptr<const GpuDrawState> drawState;
  bool stateDirty = true;
  // The last layout and vertex shader a draw found to fit each other. Both
  // are unchangeable and ids are never reused, so the pair fits for good.
  uint32_t fedLayout = 0, fedShader = 0;

  // Records a validation failure and returns code.
  int32_t Fail(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int32_t Invalid(const char* what) { return Fail(kGpuErrInvalidArg, "%s", what); }

  // The live object a caller handle names, or null (with a validation line
  // unless the handle is null). kind must match.
  gpurec::Obj* Find(uint64_t handle, GpuObjectKind kind, const char* call);
  template <typename T>
  T* Get(uint64_t handle, GpuObjectKind kind, const char* call) {
    return static_cast<T*>(Find(handle, kind, call));
  }
  // A buffer or texture from a resource handle.
  gpurec::Obj* FindResource(uint64_t handle, const char* call);
  gpurec::Obj* Object(uint32_t id) const {
    if (id == 0) return nullptr;
    gpurec::Obj*& slot = recent[id & (kRecentSlots - 1)];
    if (slot != nullptr && slot->id == id) return slot;
    const auto it = objects.find(id);
    if (it == objects.end()) return nullptr;
    slot = it->second.get();
    return slot;
  }
  // In front of the table, by the id's low bits: draw after draw names the
  // same few objects. A slot holds only a living object (Destroy empties it).
  static constexpr uint32_t kRecentSlots = 256;
  mutable gpurec::Obj* recent[kRecentSlots] = {};
  template <typename T>
  T* ObjectAs(uint32_t id) const {
    return static_cast<T*>(Object(id));
  }

  uint64_t Add(std::unique_ptr<gpurec::Obj> obj, GpuObjectKind kind);
  void AddInner(uint32_t id);
  void DropInner(uint32_t id);
  void Destroy(uint32_t id);
  // Points a context slot at another object, moving the inner reference.
  void Bind(uint32_t* slot, uint32_t id) {
    if (*slot == id) return;
    stateDirty = true;
    AddInner(id);
    const uint32_t old = *slot;
    *slot = id;
    DropInner(old);
  }

  uint32_t Support(GpuFormat format) const;
  uint32_t MaxTextureSize() const;
  bool Recording() const;
  int32_t Injected(GpuCall call);
  void Command(GpuCommandKind kind, std::string text);
  // Ends a frame of the recording at a present, dropping frames past the
  // configured number.
  void EndFrame();

  // Whether texture id is bound as a colour or depth target, or on a stage.
  bool BoundAsTarget(uint32_t texture) const;
  bool BoundAsView(uint32_t texture) const;
};

// Every call of a removed device fails the same way, before any check.
#define GPU_CHECK_REMOVED()                                      \
  do {                                                           \
    if (m->removedReason != kGpuOk) return kGpuErrDeviceRemoved; \
  } while (0)

#define GPU_CHECK_INJECTED(call)                                                            \
  do {                                                                                      \
    if (const int32_t injected_ = m->Injected(call); injected_ != kGpuOk) return injected_; \
  } while (0)

namespace gpurec {
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies, on first write, storage that a snapshot still shares.
inline void Unshare(std::shared_ptr<Bytes>* bytes) {
  if (bytes->use_count() > 1) *bytes = std::make_shared<Bytes>(**bytes);
}
}  // namespace gpurec
