// The recording device's object table and the device-side calls: creation
// and checking of resources, views, state objects, shaders and layouts, the
// adapter, outputs and swap chains. Every check here stands for one a
// Direct3D debug layer makes; a refused call creates nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuRecorderImpl.h"

// Declared by hand; the definition is in GpuRecordSystem.cpp, and the two signatures have to stay
// the same.
int32_t GpuRecord_TakeInjected(GpuCall call);

using namespace gpurec;

// Shared by the command texts built here and by the dump. Arguments travel as varargs, so each
// must match its format specifier.
std::string gpurec::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Platform_FormatV(format, args);
  va_end(args);
  return text;
}

// ---- Impl ------------------------------------------------------------------------

int32_t CGpuRecordingDevice::Impl::Fail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Platform_FormatV(format, args);
  va_end(args);
  // Printed before the text is moved into the validation list, as the move empties it. Handing the
  // code back lets a check end with "return m->Fail(...)".
  Platform_ConsolePrintf(PlatformConsole::Debug, "GPU validation: %s\n", text.c_str());
  validation.push_back(std::move(text));
  return code;
}

// Turns a caller's handle into the object, or null. A zero handle gives null without a message,
// since some calls may accept it; the caller decides whether that is an error. The other refusals
// are recorded here, so a caller that reports null as well, such as RecordedViewSource, leaves two
// entries for one stale handle.
gpurec::Obj* CGpuRecordingDevice::Impl::Find(uint64_t handle, GpuObjectKind kind, const char* call) {
  if (handle == 0) return nullptr;
  // Handles carry only the low 24 bits of the generation, so the device's own number is masked
  // before comparing: generation 0x01000002 matches handles that hold 2.
  if (GpuHandle_Generation(handle) != (generation & 0xFFFFFF)) {
    Fail(kGpuErrInvalidArg, "%s: handle from another device", call);
    return nullptr;
  }
  Obj* obj = Object(GpuHandle_Id(handle));
  // An object can still be in the table with no handles left, kept by a view, a chain or a
  // binding. For callers it counts as released all the same.
  if (obj == nullptr || obj->handleRefs == 0) {
    Fail(kGpuErrInvalidArg, "%s: object #%u was released", call, GpuHandle_Id(handle));
    return nullptr;
  }
  // Both kinds are compared: the one packed in the handle and the one stored with the object. Get
  // relies on this, because it casts the result to the concrete type.
  if (GpuHandle_Kind(handle) != kind || obj->kind != kind) {
    Fail(kGpuErrInvalidArg, "%s: object #%u is of the wrong kind", call, GpuHandle_Id(handle));
    return nullptr;
  }
  return obj;
}

// For calls that take either resource type: the handle itself names the kind to look for, and Find
// then confirms it against the table.
gpurec::Obj* CGpuRecordingDevice::Impl::FindResource(uint64_t handle, const char* call) {
  const GpuObjectKind kind = GpuHandle_Kind(handle);
  if (kind != GpuObjectKind::Buffer && kind != GpuObjectKind::Texture2D) {
    Fail(kGpuErrInvalidArg, "%s: not a buffer or texture", call);
    return nullptr;
  }
  return Find(handle, kind, call);
}

// Takes ownership and stamps kind and id before the move, since obj is empty afterwards. Reference
// counts stay as the caller set them, which MakeChainBuffer depends on. Ids rise in call order, so
// adding an extra object shifts the ids in later dump text.
uint64_t CGpuRecordingDevice::Impl::Add(std::unique_ptr<gpurec::Obj> obj, GpuObjectKind kind) {
  obj->kind = kind;
  const uint32_t id = nextId++;
  obj->id = id;
  objects.emplace(id, std::move(obj));
  return GpuHandle_Make(generation, kind, id);
}

// Paired with DropInner. An id that is not in the table is ignored.
void CGpuRecordingDevice::Impl::AddInner(uint32_t id) {
  if (Obj* obj = Object(id)) ++obj->innerRefs;
}

void CGpuRecordingDevice::Impl::DropInner(uint32_t id) {
  Obj* obj = Object(id);
  if (obj == nullptr || obj->innerRefs == 0) return;
  // Both counts must reach zero. If the caller still has a handle, the object stays and
  // ReleaseObject destroys it later; if the handles went first, the last inner reference ends it
  // here.
  if (--obj->innerRefs == 0 && obj->handleRefs == 0) Destroy(id);
}

// The id must be in the table, as the iterator is used without a test; DropInner and ReleaseObject
// have both just found the object. Neither count is looked at again here.
void CGpuRecordingDevice::Impl::Destroy(uint32_t id) {
  const auto it = objects.find(id);
  std::unique_ptr<Obj> obj = std::move(it->second);
  objects.erase(it);
  // The recent slots hold raw pointers, so this one has to be cleared before obj is freed at the
  // end of the method. Ids that differ by kRecentSlots share a slot, hence the test that it still
  // points at this object. The mask works only while kRecentSlots is a power of two.
  if (recent[id & (kRecentSlots - 1)] == obj.get()) recent[id & (kRecentSlots - 1)] = nullptr;
  // What it held goes after it is gone from the table, so chains of views
  // and resources unwind without revisiting it.
  switch (obj->kind) {
    case GpuObjectKind::ShaderResourceView:
    case GpuObjectKind::RenderTargetView:
    case GpuObjectKind::DepthStencilView:
      // If the texture's handles were already released and this was its last view, the drop takes
      // its count from 1 to 0 and destroys the texture too, one level deeper in the recursion.
      DropInner(static_cast<ViewObj*>(obj.get())->texture);
      break;
    case GpuObjectKind::SwapChain:
      DropInner(static_cast<SwapChainObj*>(obj.get())->info.buffer);
      break;
    default:
      break;
  }
}

uint32_t CGpuRecordingDevice::Impl::Support(GpuFormat format) const {
  const GpuRecordConfig& config = GpuRecord_Config();
  // A configured entry wins even when it is 0, so a test can take a format away as well as add
  // abilities. Without one the format table decides, and an unknown format supports nothing.
  if (auto it = config.formatSupport.find(format); it != config.formatSupport.end()) return it->second;
  const GpuFormatInfo* info = GpuFormat_Info(format);
  return info != nullptr ? info->defaultSupport : 0;
}

// Relies on feature levels comparing in numeric order. Level 10_1 falls through to 8192, and 9_1
// and 9_2 end at 2048.
uint32_t CGpuRecordingDevice::Impl::MaxTextureSize() const {
  if (level >= kGpuLevel11_0) return 16384;
  if (level >= kGpuLevel10_0) return 8192;
  if (level >= kGpuLevel9_3) return 4096;
  return 2048;
}

bool CGpuRecordingDevice::Impl::Recording() const { return GpuRecord_Config().recordCommands; }

int32_t CGpuRecordingDevice::Impl::Injected(GpuCall call) { return GpuRecord_TakeInjected(call); }

// The caller has already built the text when recording turns out to be off; only the storing is
// saved.
void CGpuRecordingDevice::Impl::Command(GpuCommandKind kind, std::string text) {
  if (!Recording()) return;
  GpuCommand command;
  command.kind = kind;
  command.text = std::move(text);
  commands.push_back(std::move(command));
}

// Present calls this after adding its own command, so the stored number is the index of the next
// frame's first command. With a keepFrames limit, older frames are cut from the front.
void CGpuRecordingDevice::Impl::EndFrame() {
  if (!Recording()) return;
  frameStarts.push_back(commands.size());
  const uint32_t keep = GpuRecord_Config().keepFrames;
  // A limit of 0 keeps everything.
  if (keep == 0 || frameStarts.size() <= keep) return;
  // The end of the newest frame to be dropped. With keep = 2 and frameStarts {10, 25, 40}, cut is
  // 10: commands 0 to 9 go, and the two frames 10..24 and 25..39 stay.
  const size_t cut = frameStarts[frameStarts.size() - 1 - keep];
  size_t drawsCut = 0;
  // The draws list runs parallel to the Draw commands, so as many records leave its front as Draw
  // commands are cut. This must be counted before the commands are erased.
  for (size_t i = 0; i < cut; ++i) drawsCut += commands[i].kind == GpuCommandKind::Draw ? 1 : 0;
  commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(cut));
  draws.erase(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(drawsCut));
  for (GpuCommand& command : commands) {
    // Indices move with the list: if four draws were cut, index 4 becomes 0. Dump would otherwise
    // print the wrong record or read past the end.
    if (command.kind == GpuCommandKind::Draw) command.draw -= static_cast<uint32_t>(drawsCut);
  }
  frameStarts.erase(frameStarts.begin(), frameStarts.end() - keep);
  // The remaining marks shift by the same amount; {25, 40} with cut 10 becomes {15, 30}.
  for (size_t& start : frameStarts) start -= cut;
}

// Compares textures, not views or levels: a target on one level makes the whole texture count as
// bound. Bound ids are looked up without a null test, so a binding has to keep its view in the
// table.
bool CGpuRecordingDevice::Impl::BoundAsTarget(uint32_t texture) const {
  for (uint32_t id : ctx.targets) {
    if (id != 0 && ObjectAs<ViewObj>(id)->texture == texture) return true;
  }
  return ctx.depth != 0 && ObjectAs<ViewObj>(ctx.depth)->texture == texture;
}

// The counterpart of BoundAsTarget for the shader stages, with the same rule that any view of the
// texture counts.
bool CGpuRecordingDevice::Impl::BoundAsView(uint32_t texture) const {
  for (uint32_t id : ctx.views) {
    if (id != 0 && ObjectAs<ViewObj>(id)->texture == texture) return true;
  }
  return false;
}

// ---- the device --------------------------------------------------------------------

namespace {

// Runs before the output pointer is checked, so it accepts null. Creation calls start with it, and
// a refused or failed call therefore leaves a null handle rather than the caller's old value.
template <GpuObjectKind K>
void Clear(GpuHandle<K>* out) {
  if (out != nullptr) out->value = 0;
}

// Takes 1 to 11, 14 and 15; the gap at 12 and 13 is deliberate in the test, and values above 15
// are refused.
bool ValidBlend(uint32_t v) { return (v >= 1 && v <= 11) || v == 14 || v == 15; }
// The colour factors 3, 4, 9 and 10 are valid for colour but not for alpha, which has a single
// component.
bool ValidAlphaBlend(uint32_t v) { return ValidBlend(v) && v != 3 && v != 4 && v != 9 && v != 10; }
bool ValidBlendOp(uint32_t v) { return v >= 1 && v <= 5; }
bool ValidCompare(uint32_t v) { return v >= 1 && v <= 8; }
bool ValidStencilOp(uint32_t v) { return v >= 1 && v <= 8; }
bool ValidAddress(uint32_t v) { return v >= 1 && v <= 5; }
// Apart from anisotropic, only bits 0, 2 and 4 may be set, which gives eight filters: 0, 1, 4, 5,
// 0x10, 0x11, 0x14 and 0x15. A value such as 0x80 is refused.
bool ValidFilter(uint32_t v) { return v == kGpuFilterAnisotropic || (v & ~0x15u) == 0; }

// The level count down to 1x1, driven by the larger side. 256 x 64 halves eight times and gives 9
// levels; 5 x 3 goes 5, 2, 1 and gives 3.
uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t size = std::max(width, height), levels = 1;
  while (size > 1) {
    size >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace

CGpuRecordingDevice::CGpuRecordingDevice(GpuDriverType driver, GpuFeatureLevel level, uint32_t generation)
    : m(std::make_unique<Impl>()) {
  m->driver = driver;
  m->level = level;
  m->generation = generation;
}

// Defaulted here, where Impl is a complete type, because destroying the owning pointer needs it.
CGpuRecordingDevice::~CGpuRecordingDevice() = default;

GpuFeatureLevel CGpuRecordingDevice::FeatureLevel() const { return m->level; }
GpuDriverType CGpuRecordingDevice::DriverType() const { return m->driver; }
uint32_t CGpuRecordingDevice::Generation() const { return m->generation; }
int32_t CGpuRecordingDevice::GetDeviceRemovedReason() const { return m->removedReason; }

void CGpuRecordingDevice::Remove(int32_t reason) {
  // A removal reason of kGpuOk would read as a device that is still there, so it is replaced by a
  // real error.
  m->removedReason = reason == kGpuOk ? kGpuErrDeviceRemoved : reason;
}

const std::vector<GpuCommand>& CGpuRecordingDevice::Commands() const { return m->commands; }
const std::vector<GpuDrawRecord>& CGpuRecordingDevice::Draws() const { return m->draws; }
// The three lists go together: frameStarts indexes commands, and Draw commands index draws.
// Validation errors are kept and have their own call.
void CGpuRecordingDevice::ClearRecording() {
  m->commands.clear();
  m->draws.clear();
  m->frameStarts.clear();
}
const std::vector<std::string>& CGpuRecordingDevice::ValidationErrors() const { return m->validation; }
void CGpuRecordingDevice::ClearValidationErrors() { m->validation.clear(); }

// Looks the object up without Find, so peeking records no validation error and still works on a
// texture whose handles are gone but which a view or chain keeps. The result points into the
// device's own storage and must not be used after the texture is destroyed. An unknown level gives
// null.
const std::vector<uint8_t>* CGpuRecordingDevice::TextureLevel(GpuTexture2D texture, uint32_t level) const {
  if (GpuHandle_Generation(texture.value) != (m->generation & 0xFFFFFF)) return nullptr;
  const Obj* obj = m->Object(GpuHandle_Id(texture.value));
  if (obj == nullptr || obj->kind != GpuObjectKind::Texture2D) return nullptr;
  // Reading a level writes a clear still waiting on it.
  auto* tex = const_cast<TextureObj*>(static_cast<const TextureObj*>(obj));
  return level < tex->LevelCount() ? &tex->Level(level) : nullptr;
}

// Follows TextureLevel in skipping Find. The pointer returned takes no share in the bytes, so it
// is good only while their owner lives.
const std::vector<uint8_t>* CGpuRecordingDevice::BufferBytes(GpuBuffer buffer) const {
  if (GpuHandle_Generation(buffer.value) != (m->generation & 0xFFFFFF)) return nullptr;
  const Obj* obj = m->Object(GpuHandle_Id(buffer.value));
  if (obj == nullptr || obj->kind != GpuObjectKind::Buffer) return nullptr;
  return static_cast<const BufferObj*>(obj)->bytes.get();
}

// Gives a copy of the chain's state, not a live view of it; on false, out is left untouched.
bool CGpuRecordingDevice::SwapChainInfo(GpuSwapChain chain, GpuSwapChainInfo* out) const {
  if (GpuHandle_Generation(chain.value) != (m->generation & 0xFFFFFF)) return false;
  const Obj* obj = m->Object(GpuHandle_Id(chain.value));
  if (obj == nullptr || obj->kind != GpuObjectKind::SwapChain) return false;
  *out = static_cast<const SwapChainObj*>(obj)->info;
  return true;
}

// Counts the whole table, including objects without a handle. A new swap chain adds two: itself
// and its buffer.
uint32_t CGpuRecordingDevice::LiveObjects() const { return static_cast<uint32_t>(m->objects.size()); }

// There is no removed-device check here, so callers can still give back their objects after the
// device is lost. A zero handle is accepted as nothing to do.
int32_t CGpuRecordingDevice::ReleaseObject(uint64_t handle) {
  if (handle == 0) return kGpuOk;
  Obj* obj = m->Find(handle, GpuHandle_Kind(handle), "Release");
  if (obj == nullptr) return kGpuErrInvalidArg;
  // With inner references left the object stays in the table, though its handles no longer work;
  // DropInner destroys it when the last one goes.
  if (--obj->handleRefs == 0 && obj->innerRefs == 0) m->Destroy(obj->id);
  return kGpuOk;
}

// ---- resources ---------------------------------------------------------------------

int32_t CGpuRecordingDevice::CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* init, GpuBuffer* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  // Injection comes before the argument checks, so a call with bad arguments also counts towards
  // the schedule. The other creation calls keep this order, and tests that fail the nth call
  // depend on it.
  GPU_CHECK_INJECTED(GpuCall::CreateBuffer);
  if (out == nullptr) return m->Invalid("CreateBuffer: no output");
  if (desc.byteWidth == 0) return m->Invalid("CreateBuffer: zero size");
  if ((desc.bindFlags & (kGpuBindRenderTarget | kGpuBindDepthStencil)) != 0) {
    return m->Invalid("CreateBuffer: a buffer cannot be a render or depth target");
  }
  if ((desc.bindFlags & kGpuBindConstantBuffer) != 0) {
    // An exact comparison: the constant flag together with any other binding is refused.
    if (desc.bindFlags != kGpuBindConstantBuffer) return m->Invalid("CreateBuffer: constant buffers bind alone");
    if (desc.byteWidth % 16 != 0) return m->Invalid("CreateBuffer: constant buffer size not a multiple of 16");
  }
  // Usage fixes what CPU access is allowed. Immutable needs its data now, dynamic takes exactly
  // CPU write, and staging takes some CPU access but no binding, since it exists only for copies
  // and maps.
  switch (desc.usage) {
    case kGpuUsageDefault:
      if (desc.cpuAccessFlags != 0) return m->Invalid("CreateBuffer: default usage takes no CPU access");
      break;
    case kGpuUsageImmutable:
      if (desc.cpuAccessFlags != 0 || init == nullptr) return m->Invalid("CreateBuffer: immutable needs data only");
      break;
    case kGpuUsageDynamic:
      if (desc.cpuAccessFlags != kGpuCpuAccessWrite) return m->Invalid("CreateBuffer: dynamic usage needs CPU write");
      break;
    case kGpuUsageStaging:
      if (desc.bindFlags != 0 || desc.cpuAccessFlags == 0) {
        return m->Invalid("CreateBuffer: staging takes CPU access and no binding");
      }
      break;
    default:
      return m->Invalid("CreateBuffer: unknown usage");
  }
  if (init != nullptr && init->data == nullptr) return m->Invalid("CreateBuffer: initial data without bytes");
  auto buffer = std::make_unique<BufferObj>();
  buffer->desc = desc;
  try {
    buffer->bytes = std::make_shared<Bytes>(desc.byteWidth, 0);
  } catch (const std::bad_alloc&) {
    return kGpuErrOutOfMemory;
  }
  // Reads byteWidth bytes from the caller and ignores the pitches. Without initial data the buffer
  // stays zero-filled, which keeps recordings repeatable.
  if (init != nullptr) std::memcpy(buffer->bytes->data(), init->data, desc.byteWidth);
  out->value = m->Add(std::move(buffer), GpuObjectKind::Buffer);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* init,
                                             GpuTexture2D* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateTexture2D);
  if (out == nullptr) return m->Invalid("CreateTexture2D: no output");
  const GpuFormatInfo* info = GpuFormat_Info(desc.format);
  const uint32_t support = m->Support(desc.format);
  // Both tests are needed: a configured support entry can exist for a format that has no
  // description, and the code below reads info.
  if (info == nullptr || (support & kGpuSupportTexture2D) == 0) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: format %u is not a texture format", desc.format);
  }
  const uint32_t maxSize = m->MaxTextureSize();
  if (desc.width == 0 || desc.height == 0 || desc.width > maxSize || desc.height > maxSize) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: size %u x %u outside 1..%u", desc.width, desc.height, maxSize);
  }
  if (desc.arraySize != 1) return m->Invalid("CreateTexture2D: only single textures");
  // Only the top level must be whole 4 x 4 blocks: 8 x 8 passes, 6 x 8 does not. Smaller levels of
  // a valid texture may end up below one block.
  if (info->blockSize == 4 && (desc.width % 4 != 0 || desc.height % 4 != 0)) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: compressed size %u x %u not whole blocks", desc.width,
                   desc.height);
  }
  const uint32_t full = FullChain(desc.width, desc.height);
  // Zero levels asks for the full chain, so 256 x 64 gets 9. The result replaces the caller's 0 in
  // the stored description.
  const uint32_t mips = desc.mipLevels == 0 ? full : desc.mipLevels;
  if (mips > full) return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: %u levels, at most %u", mips, full);
  const GpuSampleDesc& samples = desc.sampleDesc;
  if (samples.count == 0 || samples.count > 32) return m->Invalid("CreateTexture2D: bad sample count");
  // These two formats count as depth whatever their support bits say, since the typeless one gets
  // its meaning only from a view.
  const bool depthFamily = desc.format == kGpuFormatR24G8Typeless || desc.format == kGpuFormatD24UnormS8Uint;
  if (samples.count > 1) {
    // Bit n of multisampleCounts allows n samples: a mask of 0x14 allows 2 and 4. The format must
    // also be usable as a colour or depth target.
    const bool msOk = (GpuRecord_Config().multisampleCounts >> samples.count & 1u) != 0 && samples.count <= 16 &&
                      ((support & (kGpuSupportRenderTarget | kGpuSupportDepthStencil)) != 0 || depthFamily);
    // Only quality 0 exists, in step with CheckMultisampleQualityLevels, which reports at most one
    // level.
    if (!msOk || samples.quality != 0) {
      return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: %u samples (quality %u) not supported", samples.count,
                     samples.quality);
    }
    if (mips != 1 || desc.usage != kGpuUsageDefault || init != nullptr) {
      return m->Invalid("CreateTexture2D: multisampled textures take one level, default usage and no data");
    }
  } else if (samples.quality != 0) {
    return m->Invalid("CreateTexture2D: quality without multisampling");
  }
  const uint32_t bind = desc.bindFlags;
  if ((bind & (kGpuBindVertexBuffer | kGpuBindIndexBuffer | kGpuBindConstantBuffer)) != 0) {
    return m->Invalid("CreateTexture2D: buffer binding on a texture");
  }
  if ((bind & kGpuBindRenderTarget) != 0 && (support & kGpuSupportRenderTarget) == 0) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: %s cannot be a render target", info->name);
  }
  // Depth binding goes by the format family alone, whereas the render target test above goes by
  // support bits.
  if ((bind & kGpuBindDepthStencil) != 0 && !depthFamily) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: %s cannot be a depth target", info->name);
  }
  // The typeless depth format passes although it cannot be sampled as it stands;
  // CreateShaderResourceView later demands a compatible format that can.
  if ((bind & kGpuBindShaderResource) != 0 && (support & kGpuSupportShaderSample) == 0 &&
      desc.format != kGpuFormatR24G8Typeless) {
    return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: %s cannot be sampled", info->name);
  }
  switch (desc.usage) {
    case kGpuUsageDefault:
      if (desc.cpuAccessFlags != 0) return m->Invalid("CreateTexture2D: default usage takes no CPU access");
      break;
    case kGpuUsageImmutable:
      if (desc.cpuAccessFlags != 0 || init == nullptr) return m->Invalid("CreateTexture2D: immutable needs data");
      break;
    case kGpuUsageDynamic:
      if (desc.cpuAccessFlags != kGpuCpuAccessWrite || mips != 1 || (bind & ~kGpuBindShaderResource) != 0) {
        return m->Invalid("CreateTexture2D: dynamic textures are one level, CPU write, sampled only");
      }
      break;
    case kGpuUsageStaging:
      if (bind != 0 || desc.cpuAccessFlags == 0) {
        return m->Invalid("CreateTexture2D: staging takes CPU access and no binding");
      }
      break;
    default:
      return m->Invalid("CreateTexture2D: unknown usage");
  }
  auto texture = std::make_unique<TextureObj>();
  texture->desc = desc;
  // Views check their levels against this number, so it must be the resolved count and not a
  // caller's 0.
  texture->desc.mipLevels = mips;
  try {
    for (uint32_t level = 0; level < mips; ++level) {
      const uint32_t w = GpuFormat_MipSize(desc.width, level), h = GpuFormat_MipSize(desc.height, level);
      const uint32_t rowBytes = GpuFormat_RowBytes(desc.format, w), rows = GpuFormat_RowCount(desc.format, h);
      // Rows are stored tightly, without padding. The size is widened before multiplying, since
      // 16384 x 16384 at 16 bytes a pixel is 2^32 and would wrap to 0. The sample count does not
      // enter, so a multisampled texture stores one value per pixel.
      texture->AddLevel(static_cast<size_t>(rowBytes) * rows);
      if (init == nullptr) continue;
      // init must have one entry for each resolved level, so a caller that passes 0 levels has to
      // supply the full chain.
      const GpuSubresourceData& data = init[level];
      // A single row is never stepped over, so its pitch does not matter. For compressed formats a
      // row is a row of blocks.
      if (data.data == nullptr || (rows > 1 && data.rowPitch < rowBytes)) {
        // Nothing is in the table yet, so returning here simply frees the half-filled texture.
        return m->Fail(kGpuErrInvalidArg, "CreateTexture2D: level %u data shorter than a row", level);
      }
      for (uint32_t row = 0; row < rows; ++row) {
        // Copied row by row because the source pitch may exceed the tight row: with rowBytes 400
        // and pitch 512, row 2 goes from offset 1024 to offset 800.
        std::memcpy(texture->Level(level).data() + static_cast<size_t>(row) * rowBytes,
                    static_cast<const uint8_t*>(data.data) + static_cast<size_t>(row) * data.rowPitch, rowBytes);
      }
    }
  } catch (const std::bad_alloc&) {
    return kGpuErrOutOfMemory;
  }
  texture->mapped.assign(mips, false);
  out->value = m->Add(std::move(texture), GpuObjectKind::Texture2D);
  return kGpuOk;
}

// ---- views ----------------------------------------------------------------------

namespace {

// The texture a view is made of, checked for the binding the view needs, and
// the view's description: the caller's, or the texture's own format at the
// dimension its sample count asks for. kGpuOk, or the failure recorded.
template <typename Desc, typename Dimension>
int32_t RecordedViewSource(CGpuRecordingDevice::Impl* m, GpuTexture2D texture, const Desc* desc, bool hasOut,
                           const char* call, uint32_t bind, const char* binding, Dimension single, Dimension multi,
                           TextureObj** tex, Desc* d) {
  *tex = m->Get<TextureObj>(texture.value, GpuObjectKind::Texture2D, call);
  // Find stays silent on a zero handle, so the missing texture is reported here, together with a
  // missing output.
  if (*tex == nullptr || !hasOut) return m->Fail(kGpuErrInvalidArg, "%s: no texture or output", call);
  if (((*tex)->desc.bindFlags & bind) == 0) {
    return m->Fail(kGpuErrInvalidArg, "%s: texture #%u is not bound %s", call, (*tex)->id, binding);
  }
  if (desc != nullptr) {
    *d = *desc;
  } else {
    // The view takes over the texture's format. For a typeless depth texture that format is
    // refused by the callers, so such a texture needs an explicit description.
    d->format = (*tex)->desc.format;
    d->dimension = (*tex)->desc.sampleDesc.count > 1 ? multi : single;
  }
  return kGpuOk;
}

// A view over levels [first, first + count) of tex; it keeps tex alive.
uint64_t AddRecordedView(CGpuRecordingDevice::Impl* m, const TextureObj* tex, GpuFormat format, uint32_t first,
                         uint32_t count, GpuObjectKind kind) {
  // Does no checking of its own; the three callers have validated format and levels by now.
  auto view = std::make_unique<ViewObj>();
  view->texture = tex->id;
  view->format = format;
  view->multisampled = tex->desc.sampleDesc.count > 1;
  view->firstMip = first;
  view->mipCount = count;
  // The matching DropInner is in Destroy. Without this reference, releasing the texture's handle
  // would destroy it under the view.
  m->AddInner(tex->id);
  return m->Add(std::move(view), kind);
}

}  // namespace

int32_t CGpuRecordingDevice::CreateShaderResourceView(GpuTexture2D texture, const GpuShaderResourceViewDesc* desc,
                                                      GpuShaderResourceView* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateShaderResourceView);
  TextureObj* tex = nullptr;
  GpuShaderResourceViewDesc d;
  // A non-zero result means failure, already recorded, so it is passed on as it is. The other two
  // view calls share this pattern, which works because kGpuOk is zero.
  if (const int32_t r =
          RecordedViewSource(m.get(), texture, desc, out != nullptr, "CreateShaderResourceView", kGpuBindShaderResource,
                             "for sampling", kGpuViewTexture2D, kGpuViewTexture2DMS, &tex, &d)) {
    return r;
  }
  const bool ms = tex->desc.sampleDesc.count > 1;
  // Three conditions: a typed format, compatibility with the texture's storage, and sampling
  // support of the view's own format rather than the texture's.
  if (d.format == kGpuFormatR24G8Typeless || !GpuFormat_ViewCompatible(tex->desc.format, d.format) ||
      (m->Support(d.format) & kGpuSupportShaderSample) == 0) {
    return m->Fail(kGpuErrInvalidArg, "CreateShaderResourceView: format %u cannot view texture #%u", d.format, tex->id);
  }
  if (d.dimension != (ms ? kGpuViewTexture2DMS : kGpuViewTexture2D)) {
    return m->Invalid("CreateShaderResourceView: dimension does not match the sample count");
  }
  const uint32_t mips = tex->desc.mipLevels;
  const uint32_t first = ms ? 0 : d.mostDetailedMip;
  // 0xFFFFFFFF means all levels from first on: with 9 levels and first 3 the count is 6. The min
  // keeps the subtraction from going below zero: first 12 of 9 gives 0, which the next line
  // refuses. Multisampled textures ignore the caller's range and use level 0.
  const uint32_t count = ms ? 1 : (d.mipLevels == 0xFFFFFFFFu ? mips - std::min(first, mips) : d.mipLevels);
  if (first >= mips || count == 0 || first + count > mips) return m->Invalid("CreateShaderResourceView: bad levels");
  out->value = AddRecordedView(m.get(), tex, d.format, first, count, GpuObjectKind::ShaderResourceView);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateRenderTargetView(GpuTexture2D texture, const GpuRenderTargetViewDesc* desc,
                                                    GpuRenderTargetView* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateRenderTargetView);
  TextureObj* tex = nullptr;
  GpuRenderTargetViewDesc d;
  if (const int32_t r =
          RecordedViewSource(m.get(), texture, desc, out != nullptr, "CreateRenderTargetView", kGpuBindRenderTarget,
                             "as a target", kGpuViewTexture2D, kGpuViewTexture2DMS, &tex, &d)) {
    return r;
  }
  const bool ms = tex->desc.sampleDesc.count > 1;
  // Support is asked for the view's format, so a compatible format that cannot be a target is
  // refused even if the texture's own can.
  if (!GpuFormat_ViewCompatible(tex->desc.format, d.format) || (m->Support(d.format) & kGpuSupportRenderTarget) == 0) {
    return m->Fail(kGpuErrInvalidArg, "CreateRenderTargetView: format %u cannot target texture #%u", d.format, tex->id);
  }
  if (d.dimension != (ms ? kGpuViewTexture2DMS : kGpuViewTexture2D)) {
    return m->Invalid("CreateRenderTargetView: dimension does not match the sample count");
  }
  // A multisampled texture has just level 0, so the caller's mipSlice is ignored there.
  const uint32_t slice = ms ? 0 : d.mipSlice;
  if (slice >= tex->desc.mipLevels) return m->Invalid("CreateRenderTargetView: no such level");
  out->value = AddRecordedView(m.get(), tex, d.format, slice, 1, GpuObjectKind::RenderTargetView);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateDepthStencilView(GpuTexture2D texture, const GpuDepthStencilViewDesc* desc,
                                                    GpuDepthStencilView* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateDepthStencilView);
  TextureObj* tex = nullptr;
  GpuDepthStencilViewDesc d;
  if (const int32_t r =
          RecordedViewSource(m.get(), texture, desc, out != nullptr, "CreateDepthStencilView", kGpuBindDepthStencil,
                             "as depth", kGpuDsvTexture2D, kGpuDsvTexture2DMS, &tex, &d)) {
    return r;
  }
  const bool ms = tex->desc.sampleDesc.count > 1;
  // Depth is viewed only as D24UnormS8Uint; a typeless texture passes through the compatibility
  // test. This is how one texture can serve both as depth and, through another view, for sampling.
  if (d.format != kGpuFormatD24UnormS8Uint || !GpuFormat_ViewCompatible(tex->desc.format, d.format)) {
    return m->Fail(kGpuErrInvalidArg, "CreateDepthStencilView: format %u cannot view texture #%u", d.format, tex->id);
  }
  if (d.dimension != (ms ? kGpuDsvTexture2DMS : kGpuDsvTexture2D)) {
    return m->Invalid("CreateDepthStencilView: dimension does not match the sample count");
  }
  const uint32_t slice = ms ? 0 : d.mipSlice;
  if (slice >= tex->desc.mipLevels) return m->Invalid("CreateDepthStencilView: no such level");
  out->value = AddRecordedView(m.get(), tex, d.format, slice, 1, GpuObjectKind::DepthStencilView);
  return kGpuOk;
}

// ---- state objects -----------------------------------------------------------------

int32_t CGpuRecordingDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateBlendState);
  if (out == nullptr) return m->Invalid("CreateBlendState: no output");
  // Factors and operations are checked even when blending is disabled, so an unused field still
  // needs a valid value. The write mask has four bits, hence the limit 0xF.
  if (!ValidBlend(desc.srcBlend) || !ValidBlend(desc.destBlend) || !ValidBlendOp(desc.blendOp) ||
      !ValidAlphaBlend(desc.srcBlendAlpha) || !ValidAlphaBlend(desc.destBlendAlpha) ||
      !ValidBlendOp(desc.blendOpAlpha) || desc.renderTargetWriteMask > 0xF) {
    return m->Invalid("CreateBlendState: value out of range (alpha factors take no colour factor)");
  }
  auto state = std::make_unique<BlendObj>();
  // Equal descriptions are not merged: two identical calls give two objects with their own ids,
  // and the same holds for the other state objects.
  state->desc = desc;
  out->value = m->Add(std::move(state), GpuObjectKind::BlendState);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateDepthStencilState);
  if (out == nullptr) return m->Invalid("CreateDepthStencilState: no output");
  const GpuStencilFaceDesc& f = desc.face;
  // Stencil values must be in range even with stencil off, so a zero-initialised description is
  // refused.
  if (!ValidCompare(desc.depthFunc) || !ValidCompare(f.func) || !ValidStencilOp(f.failOp) ||
      !ValidStencilOp(f.depthFailOp) || !ValidStencilOp(f.passOp)) {
    return m->Invalid("CreateDepthStencilState: value out of range");
  }
  auto state = std::make_unique<DepthStencilObj>();
  state->desc = desc;
  out->value = m->Add(std::move(state), GpuObjectKind::DepthStencilState);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateRasterizerState);
  if (out == nullptr) return m->Invalid("CreateRasterizerState: no output");
  // The two float fields must be finite; the integer depthBias takes any value.
  if (desc.fillMode < kGpuFillWireframe || desc.fillMode > kGpuFillSolid || desc.cullMode < kGpuCullNone ||
      desc.cullMode > kGpuCullBack || !std::isfinite(desc.depthBiasClamp) ||
      !std::isfinite(desc.slopeScaledDepthBias)) {
    return m->Invalid("CreateRasterizerState: value out of range");
  }
  auto state = std::make_unique<RasterizerObj>();
  state->desc = desc;
  out->value = m->Add(std::move(state), GpuObjectKind::RasterizerState);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateSamplerState);
  if (out == nullptr) return m->Invalid("CreateSamplerState: no output");
  // NaN needs its own tests, because minLod > maxLod is false whenever one side is NaN. Infinite
  // limits pass, and so does a maxAnisotropy of 0.
  if (!ValidFilter(desc.filter) || !ValidAddress(desc.addressU) || !ValidAddress(desc.addressV) ||
      !ValidAddress(desc.addressW) || desc.maxAnisotropy > 16 || !ValidCompare(desc.comparisonFunc) ||
      std::isnan(desc.minLod) || std::isnan(desc.maxLod) || std::isnan(desc.mipLodBias) || desc.minLod > desc.maxLod) {
    return m->Invalid("CreateSamplerState: value out of range");
  }
  auto state = std::make_unique<SamplerObj>();
  state->desc = desc;
  out->value = m->Add(std::move(state), GpuObjectKind::SamplerState);
  return kGpuOk;
}

// ---- shaders and layouts --------------------------------------------------------------

namespace {

int32_t CreateShader(CGpuRecordingDevice::Impl* m, GpuShaderStage stage, const void* code, std::size_t size,
                     uint64_t* out) {
  const char* call = stage == kGpuStageVertex ? "CreateVertexShader" : "CreatePixelShader";
  GpuShaderCodeInfo info;
  // The stage can be compared only after the code has parsed, which is why the two failures have
  // separate messages.
  if (!GpuShaderCode_Parse(code, size, &info)) return m->Fail(kGpuErrInvalidArg, "%s: not shader code", call);
  if (info.stage != stage) return m->Fail(kGpuErrInvalidArg, "%s: code of the other stage", call);
  auto shader = std::make_unique<ShaderObj>();
  shader->stage = stage;
  // Only the input list is kept with the shader; the code itself is not stored, so the caller may
  // free it.
  shader->inputs = std::move(info.inputs);
  *out = m->Add(std::move(shader), stage == kGpuStageVertex ? GpuObjectKind::VertexShader : GpuObjectKind::PixelShader);
  return kGpuOk;
}

}  // namespace

int32_t CGpuRecordingDevice::CreateVertexShader(const void* code, std::size_t codeSize, GpuVertexShader* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateVertexShader);
  if (out == nullptr) return m->Invalid("CreateVertexShader: no output");
  return CreateShader(m.get(), kGpuStageVertex, code, codeSize, &out->value);
}

int32_t CGpuRecordingDevice::CreatePixelShader(const void* code, std::size_t codeSize, GpuPixelShader* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreatePixelShader);
  if (out == nullptr) return m->Invalid("CreatePixelShader: no output");
  return CreateShader(m.get(), kGpuStagePixel, code, codeSize, &out->value);
}

int32_t CGpuRecordingDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count, const void* code,
                                               std::size_t codeSize, GpuInputLayout* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateInputLayout);
  // A null list is fine when count is 0; such a layout suits a vertex shader that reads no inputs.
  if (out == nullptr || (elements == nullptr && count > 0) || count > 32) {
    return m->Invalid("CreateInputLayout: bad element list");
  }
  GpuShaderCodeInfo info;
  // The layout is matched against code bytes, not a shader object, so it does not keep any shader
  // alive.
  if (!GpuShaderCode_Parse(code, codeSize, &info) || info.stage != kGpuStageVertex) {
    return m->Invalid("CreateInputLayout: not vertex shader code");
  }
  auto layout = std::make_unique<LayoutObj>();
  for (uint32_t i = 0; i < count; ++i) {
    const GpuInputElement& e = elements[i];
    if (e.semanticName == nullptr || *e.semanticName == '\0') return m->Invalid("CreateInputLayout: unnamed element");
    // Zero bytes is how the format table says that a format cannot feed a vertex element.
    if (GpuFormat_VertexBytes(e.format) == 0) {
      return m->Fail(kGpuErrInvalidArg, "CreateInputLayout: %s%u has format %u, not a vertex format", e.semanticName,
                     e.semanticIndex, e.format);
    }
    if (e.inputSlot != 0 || e.perInstance != 0) return m->Invalid("CreateInputLayout: only slot 0, per vertex");
    // Name and index together identify an element, so TEXCOORD0 and TEXCOORD1 may stand side by
    // side. Comparing all pairs is cheap, as 32 elements need at most 496 comparisons.
    for (const GpuRecordElement& earlier : layout->elements) {
      if (earlier.index == e.semanticIndex && GpuShaderCode_SemanticEquals(earlier.semantic, e.semanticName)) {
        return m->Fail(kGpuErrInvalidArg, "CreateInputLayout: %s%u given twice", e.semanticName, e.semanticIndex);
      }
    }
    // The offset is kept exactly as given, and ElementBytes later adds it to the vertex start.
    layout->elements.push_back({e.semanticName, e.semanticIndex, e.format, e.alignedByteOffset});
  }
  // Checked in one direction only: every shader input needs an element, while an element that the
  // shader does not read is accepted.
  for (const GpuShaderInput& input : info.inputs) {
    const bool fed = std::any_of(layout->elements.begin(), layout->elements.end(), [&](const GpuRecordElement& e) {
      return e.index == input.index && GpuShaderCode_SemanticEquals(e.semantic, input.semantic);
    });
    if (!fed) {
      return m->Fail(kGpuErrInvalidArg, "CreateInputLayout: the shader reads %s%u, which no element provides",
                     input.semantic.c_str(), input.index);
    }
  }
  out->value = m->Add(std::move(layout), GpuObjectKind::InputLayout);
  return kGpuOk;
}

// ---- capability queries ------------------------------------------------------------------

int32_t CGpuRecordingDevice::CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) {
  if (levels != nullptr) *levels = 0;
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CheckMultisampleQualityLevels);
  if (levels == nullptr || sampleCount == 0 || sampleCount > 32) return m->Invalid("CheckMultisampleQualityLevels");
  const uint32_t support = m->Support(format);
  // A format without texture support is an answer, not an error: levels stays 0 and the call
  // succeeds.
  if ((support & kGpuSupportTexture2D) == 0) return kGpuOk;
  if (sampleCount == 1) {
    *levels = 1;
    return kGpuOk;
  }
  // The typeless depth format is added by hand because its support bits need not name it as a
  // target, though CreateTexture2D accepts it multisampled.
  const bool target =
      (support & (kGpuSupportRenderTarget | kGpuSupportDepthStencil)) != 0 || format == kGpuFormatR24G8Typeless;
  // Follows the same limits as CreateTexture2D, so a count reported here can be used there, with
  // quality 0.
  if (sampleCount <= 16 && target && (GpuRecord_Config().multisampleCounts >> sampleCount & 1u) != 0) *levels = 1;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CheckFormatSupport(GpuFormat format, uint32_t* support) {
  if (support != nullptr) *support = 0;
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CheckFormatSupport);
  if (support == nullptr) return m->Invalid("CheckFormatSupport: no output");
  *support = m->Support(format);
  // An unsupported format gives an error code but no validation entry, since asking is legitimate.
  return *support != 0 ? kGpuOk : kGpuErrFail;
}

// ---- adapter, outputs, swap chains ----------------------------------------------------------

int32_t CGpuRecordingDevice::GetAdapterDesc(GpuAdapterDesc* out) {
  GPU_CHECK_REMOVED();
  if (out == nullptr) return m->Invalid("GetAdapterDesc: no output");
  *out = GpuAdapterDesc();
  std::snprintf(out->description, sizeof out->description, "%s",
                m->driver == kGpuDriverWarp ? "Recording device (software)" : "Recording device");
  // Fixed figures, 256 MiB and 1 GiB, so that code choosing settings by memory behaves alike on
  // every test machine.
  out->dedicatedVideoMemory = 256u << 20;
  out->sharedSystemMemory = 1024u << 20;
  return kGpuOk;
}

namespace {

// A new object for each call, even for the same monitor, so the caller has to release each one. It
// stores the monitor's index, not its description.
uint64_t MakeOutput(CGpuRecordingDevice::Impl* m, uint32_t monitor) {
  auto output = std::make_unique<OutputObj>();
  output->monitor = monitor;
  return m->Add(std::move(output), GpuObjectKind::Output);
}

}  // namespace

int32_t CGpuRecordingDevice::EnumOutputs(uint32_t index, GpuOutput* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  if (out == nullptr) return m->Invalid("EnumOutputs: no output");
  // Callers enumerate until this answer, so running past the last monitor is no validation error.
  if (index >= GpuDisplay_MonitorCount()) return kGpuErrNotFound;
  out->value = MakeOutput(m.get(), index);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::GetOutputDesc(GpuOutput output, GpuOutputDesc* out) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<OutputObj>(output.value, GpuObjectKind::Output, "GetOutputDesc");
  if (obj == nullptr || out == nullptr) return m->Invalid("GetOutputDesc: no output");
  GpuMonitor monitor;
  // The monitor can be gone by now, since the output holds just an index; that is reported as not
  // found, not as misuse.
  if (!GpuDisplay_GetMonitor(obj->monitor, &monitor)) return kGpuErrNotFound;
  *out = GpuOutputDesc();
  // Names count from 1: monitor 0 is DISPLAY1.
  std::snprintf(out->deviceName, sizeof out->deviceName, "DISPLAY%u", obj->monitor + 1);
  out->desktopCoordinates = monitor.rect;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::WaitForVBlank(GpuOutput output) {
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::WaitForVBlank);
  auto* obj = m->Get<OutputObj>(output.value, GpuObjectKind::Output, "WaitForVBlank");
  if (obj == nullptr) return m->Invalid("WaitForVBlank: no output");
  return GpuDisplay_WaitForVBlank(obj->monitor) ? kGpuOk : kGpuErrNotFound;
}

namespace {

// The chain's buffer 0: a render target the chain alone holds.
uint32_t MakeChainBuffer(CGpuRecordingDevice::Impl* m, uint32_t width, uint32_t height, GpuFormat format,
                         GpuSampleDesc samples) {
  auto texture = std::make_unique<TextureObj>();
  texture->desc.width = width;
  texture->desc.height = height;
  texture->desc.format = format;
  texture->desc.sampleDesc = samples;
  texture->desc.bindFlags = kGpuBindRenderTarget;
  // Uses height as the row count, which holds because both callers let only the two uncompressed
  // display formats through.
  texture->AddLevel(static_cast<size_t>(GpuFormat_RowBytes(format, width)) * height);
  texture->mapped.assign(1, false);
  texture->swapChainBuffer = true;
  // No caller has a handle yet, and the single inner reference belongs to the chain. GetBuffer
  // adds handles; Destroy and ResizeBuffers drop the inner reference.
  texture->handleRefs = 0;
  texture->innerRefs = 1;
  return GpuHandle_Id(m->Add(std::move(texture), GpuObjectKind::Texture2D));
}

bool DisplayFormat(GpuFormat format) { return format == kGpuFormatB8G8R8A8Unorm || format == kGpuFormatR8G8B8A8Unorm; }

}  // namespace

int32_t CGpuRecordingDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::CreateSwapChain);
  if (out == nullptr) return m->Invalid("CreateSwapChain: no output");
  if (desc.width == 0 || desc.height == 0 || desc.width > m->MaxTextureSize() || desc.height > m->MaxTextureSize()) {
    return m->Invalid("CreateSwapChain: bad size");
  }
  if (!DisplayFormat(desc.format) || desc.bufferCount == 0 || desc.bufferCount > 16 ||
      (desc.bufferUsage & kGpuUsageRenderTargetOutput) == 0 || desc.sampleDesc.count != 1) {
    return m->Invalid("CreateSwapChain: bad description");
  }
  auto chain = std::make_unique<SwapChainObj>();
  chain->info.desc = desc;
  int32_t result = kGpuOk;
  // When fullscreen is not available the chain is still created, but windowed, and the status says
  // so. A caller that gets kGpuStatusOccluded therefore owns a valid chain and must release it.
  if (!desc.windowed) {
    if (GpuDisplay_Occluded()) {
      result = kGpuStatusOccluded;
      chain->info.desc.windowed = true;
    } else {
      chain->info.fullscreen = true;
    }
  }
  // Made only after all checks have passed, as a refused call would otherwise leave a buffer in
  // the table that no one owns.
  chain->info.buffer = MakeChainBuffer(m.get(), desc.width, desc.height, desc.format, desc.sampleDesc);
  out->value = m->Add(std::move(chain), GpuObjectKind::SwapChain);
  return result;
}

int32_t CGpuRecordingDevice::ResizeBuffers(GpuSwapChain chain, uint32_t bufferCount, uint32_t width, uint32_t height,
                                           GpuFormat format, uint32_t flags) {
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::ResizeBuffers);
  auto* sc = m->Get<SwapChainObj>(chain.value, GpuObjectKind::SwapChain, "ResizeBuffers");
  if (sc == nullptr) return m->Invalid("ResizeBuffers: no swap chain");
  const auto* buffer = m->ObjectAs<TextureObj>(sc->info.buffer);
  // Only the chain's own inner reference may be left. A handle from GetBuffer, a view, or a
  // released view that is still bound blocks the resize. The message subtracts the chain's share:
  // one handle and one view show as 1 and 1.
  if (buffer->handleRefs != 0 || buffer->innerRefs != 1) {
    return m->Fail(kGpuErrInvalidCall, "ResizeBuffers: buffer 0 is still held (%u handles, %u views or bindings)",
                   buffer->handleRefs, buffer->innerRefs - 1);
  }
  GpuSwapChainDesc& desc = sc->info.desc;
  // Zero sizes and an unknown format mean "keep the present value", and so does a bufferCount of 0
  // below.
  const uint32_t w = width != 0 ? width : desc.width, h = height != 0 ? height : desc.height;
  const GpuFormat f = format != kGpuFormatUnknown ? format : desc.format;
  if (w > m->MaxTextureSize() || h > m->MaxTextureSize() || !DisplayFormat(f) || bufferCount > 16) {
    return m->Invalid("ResizeBuffers: bad size or format");
  }
  // The description changes only after the last check, so a refused resize leaves the chain as it
  // was.
  desc.width = w;
  desc.height = h;
  desc.format = f;
  if (bufferCount != 0) desc.bufferCount = bufferCount;
  desc.flags = flags;
  const uint32_t old = sc->info.buffer;
  sc->info.buffer = MakeChainBuffer(m.get(), w, h, f, desc.sampleDesc);
  // The old buffer's count falls from 1 to 0 and, having no handles, it is destroyed. The new one
  // was stored first, so the chain does not name a dead id in between. The new buffer has a new
  // id, which shows in later dump lines.
  m->DropInner(old);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::SetFullscreenState(GpuSwapChain chain, bool fullscreen) {
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::SetFullscreenState);
  auto* sc = m->Get<SwapChainObj>(chain.value, GpuObjectKind::SwapChain, "SetFullscreenState");
  if (sc == nullptr) return m->Invalid("SetFullscreenState: no swap chain");
  // Only entering fullscreen can be refused; leaving it works while occluded too. The refusal is a
  // normal run-time condition and records no validation error.
  if (fullscreen && GpuDisplay_Occluded()) return kGpuErrNotCurrentlyAvailable;
  sc->info.fullscreen = fullscreen;
  sc->info.desc.windowed = !fullscreen;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::GetBuffer(GpuSwapChain chain, uint32_t index, GpuTexture2D* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::GetBuffer);
  auto* sc = m->Get<SwapChainObj>(chain.value, GpuObjectKind::SwapChain, "GetBuffer");
  if (sc == nullptr || out == nullptr) return m->Invalid("GetBuffer: no swap chain or output");
  // A discarding chain exposes only buffer 0.
  if (index != 0) return m->Fail(kGpuErrInvalidCall, "GetBuffer: buffer %u of a discarding chain", index);
  Obj* buffer = m->Object(sc->info.buffer);
  // Each call adds a handle reference to the same texture and returns the same handle value. All
  // of them must be released before ResizeBuffers succeeds.
  ++buffer->handleRefs;
  out->value = GpuHandle_Make(m->generation, GpuObjectKind::Texture2D, buffer->id);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::Present(GpuSwapChain chain, uint32_t syncInterval, uint32_t flags) {
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::Present);
  auto* sc = m->Get<SwapChainObj>(chain.value, GpuObjectKind::SwapChain, "Present");
  if (sc == nullptr) return m->Invalid("Present: no swap chain");
  if (syncInterval > 4) return m->Invalid("Present: sync interval above 4");
  // Counted whether or not commands are recorded, so SwapChainInfo can report presents with
  // recording off.
  ++sc->info.presents;
  sc->info.lastSyncInterval = syncInterval;
  m->Command(GpuCommandKind::Present,
             Format("present chain#%u buffer=tex#%u sync=%u flags=%u", sc->id, sc->info.buffer, syncInterval, flags));
  // Must follow the command above, so that a present closes its own frame and does not open the
  // next one.
  m->EndFrame();
  return kGpuOk;
}

int32_t CGpuRecordingDevice::GetContainingOutput(GpuSwapChain chain, GpuOutput* out) {
  Clear(out);
  GPU_CHECK_REMOVED();
  GPU_CHECK_INJECTED(GpuCall::GetContainingOutput);
  auto* sc = m->Get<SwapChainObj>(chain.value, GpuObjectKind::SwapChain, "GetContainingOutput");
  if (sc == nullptr || out == nullptr) return m->Invalid("GetContainingOutput: no swap chain or output");
  const int32_t monitor = GpuDisplay_WindowMonitor();
  // The window may be on no known monitor; the negative case is tested before the cast to
  // unsigned.
  if (monitor < 0 || static_cast<uint32_t>(monitor) >= GpuDisplay_MonitorCount()) return kGpuErrNotFound;
  // The caller receives a fresh output object here as well, and has to release it.
  out->value = MakeOutput(m.get(), static_cast<uint32_t>(monitor));
  return kGpuOk;
}
