// The GL device's object table and device-side calls: creation of buffers,
// textures, views, state objects, shaders and layouts, the adapter, outputs
// and the swap chain. State objects hold only their description (GL has no
// such objects: they become GL state when bound). Texture bytes keep
// Direct3D's layout on the CPU side (top row first, D24S8 with the stencil in
// the high byte) and are converted only on the way into and out of GL.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuGLImpl.h"

using namespace gpugl;

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// S3TC never became part of core GL, so a core header may lack these names; the first one missing
// stands for all three.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

// Maps an engine format to GL's internal format, transfer format and transfer type, in that order;
// the fourth and fifth fields are the compressed and depth flags that WriteRegion and ReadLevel
// branch on. An unlisted format returns false and leaves *out untouched.
bool gpugl::GLFormat_Get(GpuFormat format, GLFormat* out) {
  GLFormat f;
  switch (format) {
    case kGpuFormatR32G32B32A32Float:
      f = {GL_RGBA32F, GL_RGBA, GL_FLOAT};
      break;
    case kGpuFormatR16G16B16A16Float:
      f = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
      break;
    case kGpuFormatR32G32Float:
      f = {GL_RG32F, GL_RG, GL_FLOAT};
      break;
    case kGpuFormatR8G8B8A8Unorm:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    case kGpuFormatR8G8B8A8Uint:
      // GL moves texels of an integer internal format only with an _INTEGER transfer format; plain
      // GL_RGBA here would make the upload an invalid operation.
      f = {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, false, false, true};
      break;
    case kGpuFormatR32Float:
      f = {GL_R32F, GL_RED, GL_FLOAT};
      break;
    case kGpuFormatR24G8Typeless:
    case kGpuFormatD24UnormS8Uint:
    case kGpuFormatR24UnormX8Typeless:
      // The typeless name and its two typed readings share one storage, so a texture made with one
      // can be viewed as another. The depth flag makes uploads and readbacks rotate each texel.
      f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true};
      break;
    case kGpuFormatR8G8Unorm:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
      break;
    case kGpuFormatR16Float:
      f = {GL_R16F, GL_RED, GL_HALF_FLOAT};
      break;
    case kGpuFormatR8Unorm:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      break;
    case kGpuFormatBC1Unorm:
      // Compressed transfers name the internal format and a byte count, so the transfer format and
      // type stay 0 and must not reach glTexImage2D.
      f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
      break;
    case kGpuFormatBC2Unorm:
      f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
      break;
    case kGpuFormatBC3Unorm:
      f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
      break;
    case kGpuFormatBC7Unorm:
      f = {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, true};
      break;
    case kGpuFormatB8G8R8A8Unorm:
      // Stored just like R8G8B8A8; only the transfer order differs, so GL swaps red and blue on
      // upload and readback and shaders see the channels in their usual places.
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
      break;
    // B in bits 0-3 up to A in 12-15: the reversed packing of BGRA.
    case kGpuFormatB4G4R4A4Unorm:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      break;
    default:
      return false;
  }
  *out = f;
  return true;
}

namespace {

// Set by the first GpuGL_Register and not cleared again, so the backend is installed once however
// often that is called.
bool g_glRegistered = false;

// Zeroes the caller's handle before any check can fail, so a failed create leaves 0 there and not
// an old handle. A null pointer is let through; the create calls refuse it themselves.
template <GpuObjectKind K>
void GLClearOut(GpuHandle<K>* out) {
  if (out != nullptr) out->value = 0;
}

// Counts the levels down to 1 x 1, halving the larger side and rounding down. For 300 x 200 the
// sizes run 300, 150, 75, 37, 18, 9, 4, 2, 1, which gives 9 levels.
uint32_t GLFullChain(uint32_t width, uint32_t height) {
  uint32_t size = std::max(width, height), levels = 1;
  while (size > 1) {
    size >>= 1;
    ++levels;
  }
  return levels;
}

// D3D keeps the stencil in the high byte of a D24S8 texel, GL in the low one.
void GLRotateDepthTexels(std::vector<uint8_t>* bytes, bool toGL) {
  for (size_t at = 0; at + 4 <= bytes->size(); at += 4) {
    uint32_t t;
    // Copied through memcpy because the bytes are a plain byte array; reading them through a
    // uint32_t pointer would break the aliasing rules.
    std::memcpy(&t, bytes->data() + at, 4);
    // A rotation by one byte, so nothing is lost and the other direction undoes it. Stencil 0x80
    // with depth 0x123456 is 0x80123456 on the CPU side and becomes 0x12345680 for GL.
    t = toGL ? (t << 8) | (t >> 24) : (t >> 8) | (t << 24);
    std::memcpy(bytes->data() + at, &t, 4);
  }
}

// Walks the extensions by index, since a core profile no longer gives them as one string. It
// compares whole names, so a longer name with the same beginning does not match. A context must be
// current.
bool GLHasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext != nullptr && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

}  // namespace

// ---- creation -------------------------------------------------------------------

void GpuGL_Register() {
  if (g_glRegistered) return;
  g_glRegistered = true;
  Gpu_InstallBackend(GpuBackendKind::GL, &GpuGL_CreateDevice);
}

// Settles the feature level from the caller's list first, then makes a context and checks that its
// GL version can carry the device. *out is emptied early, so after a failure it holds no device.
int32_t GpuGL_CreateDevice(GpuDriverType driver, uint32_t flags, const GpuFeatureLevel* levels, uint32_t levelCount,
                           std::unique_ptr<GpuDevice>* out, GpuFeatureLevel* outLevel) {
  (void)flags;
  if (out == nullptr) return kGpuErrInvalidArg;
  out->reset();
  if (driver != kGpuDriverHardware && driver != kGpuDriverWarp) return kGpuErrUnsupported;
  static const GpuFeatureLevel kDefault[] = {kGpuLevel11_0, kGpuLevel10_1, kGpuLevel10_0,
                                             kGpuLevel9_3,  kGpuLevel9_2,  kGpuLevel9_1};
  // A null list means the default one, and the caller's count is then ignored; a list that is
  // given but has count 0 is an error.
  if (levels == nullptr) {
    levels = kDefault;
    levelCount = 6;
  }
  if (levelCount == 0) return kGpuErrInvalidArg;
  GpuFeatureLevel level = kGpuLevel9_1;
  bool found = false;
  for (uint32_t i = 0; i < levelCount && !found; ++i) {
    // Takes the first entry that is not above 11_0, not the highest one: the list is in the
    // caller's order of preference. Entries above 11_0 are passed over, and a list with nothing
    // else is unsupported.
    if (levels[i] <= kGpuLevel11_0) {
      level = levels[i];
      found = true;
    }
  }
  if (!found) return kGpuErrUnsupported;
  std::string why;
  std::unique_ptr<CGpuGLDevice::Context> context = GpuGL_MakeContext(&why);
  if (context != nullptr) {
    // Clip control turns the depth range and the row order into Direct3D's;
    // image copies serve the copy calls. Both are core from 4.5 and 4.3.
    GLint major = 0, minor = 0;
    // These queries go to the context just made, which has to be current on this thread by now. If
    // a check below fails, the unique_ptr destroys the context on return.
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Packs the version into two digits for plain comparisons: 3.3 becomes 33 and 4.5 becomes 45.
    const int version = major * 10 + minor;
    if (version < 33) {
      why = "OpenGL 3.3 is needed";
    } else if (version < 45 && !GLHasExtension("GL_ARB_clip_control")) {
      why = "OpenGL clip control (4.5 or GL_ARB_clip_control) is needed";
    } else if (version < 43 && !GLHasExtension("GL_ARB_copy_image")) {
      why = "OpenGL image copies (4.3 or GL_ARB_copy_image) are needed";
    } else {
      *out = std::make_unique<CGpuGLDevice>(driver, level, Gpu_NextDeviceGeneration(), std::move(context));
      // The level is reported on success only; on the failure paths *outLevel keeps whatever the
      // caller had in it.
      if (outLevel != nullptr) *outLevel = level;
      return kGpuOk;
    }
  }
  // Both kinds of failure end here: no context at all, with the reason from GpuGL_MakeContext, or
  // a context that failed one of the checks above.
  Platform_ConsolePrintf(PlatformConsole::Error, "GL device: %s\n", why.c_str());
  return kGpuErrUnsupported;
}

// Finds out by making a real context, which is destroyed again on return, so this is not a cheap
// query. *why is written only when the answer is no.
bool GpuGL_Available(std::string* why) {
  std::string reason;
  std::unique_ptr<CGpuGLDevice::Context> context = GpuGL_MakeContext(&reason);
  if (context == nullptr && why != nullptr) *why = reason;
  return context != nullptr;
}

// The cast gives null both for a null device and for a device of another backend, and either case
// returns false without touching anything.
bool GpuGL_ForceContextLoss(GpuDevice* device) {
  auto* gl = dynamic_cast<CGpuGLDevice*>(device);
  if (gl == nullptr) return false;
  gl->LoseContext();
  return true;
}

std::string GpuGL_RendererName(GpuDevice* device) {
  auto* gl = dynamic_cast<CGpuGLDevice*>(device);
  return gl != nullptr ? gl->Renderer() : std::string();
}

// Expects the context to be current. It reads the capabilities that later checks use, then sets
// the GL state that the other methods count on and do not set again for each call.
CGpuGLDevice::CGpuGLDevice(GpuDriverType driver, GpuFeatureLevel level, uint32_t generation,
                           std::unique_ptr<Context> context)
    : m_context(std::move(context)), m_driver(driver), m_level(level), m_generation(generation) {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString may return null, and a std::string must not be built from a null pointer.
  m_renderer = renderer != nullptr ? renderer : "OpenGL";
  m_s3tc = GLHasExtension("GL_EXT_texture_compression_s3tc");
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // BPTC is core from 4.2 and anisotropic filtering from 4.6; older contexts may still offer them
  // as extensions. CheckFormatSupport and CreateSamplerState read these flags.
  m_bptc = major * 10 + minor >= 42 || GLHasExtension("GL_ARB_texture_compression_bptc");
  m_anisotropy = major * 10 + minor >= 46 || GLHasExtension("GL_EXT_texture_filter_anisotropic");
  glGetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
  // GL starts with the origin at the lower left and depth from -1 to 1, so this has to be set
  // before anything is drawn.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // WriteRegion and ReadLevel pass rows without padding. With GL's default alignment of 4, a row
  // of three R8 texels would be taken as 4 bytes and every later row would be shifted.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Leaves a spare unit active, so the texture binds made while creating, uploading and reading
  // back land there and do not replace a texture bound for drawing.
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  // A core profile cannot draw without a vertex array object, so one is made here and bound.
  glGenVertexArrays(1, &m_vao);
  glBindVertexArray(m_vao);
  glGenFramebuffers(1, &m_drawFbo);
  glGenFramebuffers(1, &m_scratchFbo);
  glGenFramebuffers(1, &m_scratchFbo2);
  glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  // A null sampler slot samples as Direct3D's default: linear, clamped.
  glGenSamplers(1, &m_defaultSampler);
  glSamplerParameteri(m_defaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(m_defaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(m_defaultSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(m_defaultSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The units start with the default sampler, so one that is never given a sampler still has
  // defined filtering and does not fall back on the texture's own parameters.
  for (uint32_t i = 0; i < kStages; ++i) glBindSampler(i, m_defaultSampler);
  glEnable(GL_SCISSOR_TEST);
  ApplyBlend();
  ApplyDepthStencil();
  ApplyRasterizer();
}

CGpuGLDevice::~CGpuGLDevice() {
  if (!Enter()) return;  // a lost context took its names with it
  // Deleting the context frees every name; only the context goes explicitly.
  glFinish();
  m_context.reset();
}

// The gate before GL work: true means the context is current on this thread. A failed MakeCurrent
// is remembered in m_removed, so from then on the device answers false without trying again.
bool CGpuGLDevice::Enter() {
  if (m_removed != kGpuOk || m_context == nullptr) return false;
  if (!m_context->MakeCurrent()) {
    m_removed = kGpuErrDeviceRemoved;
    return false;
  }
  return true;
}

// Drops the context but keeps the object table. Handles can still be released afterwards;
// DestroyObject then does the bookkeeping and skips the GL calls.
void CGpuGLDevice::LoseContext() {
  m_context.reset();
  m_removed = kGpuErrDeviceReset;
}

// Writes the reason to the debug console and hands the code straight back, so a caller can report
// and return in one statement. The format is printf style, and the arguments must match it.
int32_t CGpuGLDevice::Refuse(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  Platform_ConsolePrintf(PlatformConsole::Debug, "GL device: %s\n", text.c_str());
  return code;
}

// Turns a handle into its object, or null when the handle is 0, comes from another device
// generation, names another kind, or has no handle references left.
GLObj* CGpuGLDevice::Find(uint64_t handle, GpuObjectKind kind) {
  // Only the low 24 bits of the generation are compared, since the handle keeps no more of it:
  // generation 0x1000002 is matched as 0x000002.
  if (handle == 0 || GpuHandle_Generation(handle) != (m_generation & 0xFFFFFF) || GpuHandle_Kind(handle) != kind) {
    return nullptr;
  }
  GLObj* obj = Object(GpuHandle_Id(handle));
  // An object may still be in the table because a view or swap chain holds it. Without the
  // handleRefs test, a handle the caller had fully released would go on working.
  return obj != nullptr && obj->kind == kind && obj->handleRefs > 0 ? obj : nullptr;
}

// Takes ownership, stamps the kind and id, and builds the handle from them. Ids come from a rising
// counter, so the id of a destroyed object is not handed straight to a new one.
uint64_t CGpuGLDevice::Add(std::unique_ptr<GLObj> obj, GpuObjectKind kind) {
  obj->kind = kind;
  const uint32_t id = m_nextId++;
  obj->id = id;
  m_objects.emplace(id, std::move(obj));
  return GpuHandle_Make(m_generation, kind, id);
}

// Counts a hold by another object, such as a view on its texture, apart from the caller's handle
// references. An unknown id is ignored.
void CGpuGLDevice::AddInner(uint32_t id) {
  if (GLObj* obj = Object(id)) ++obj->innerRefs;
}

void CGpuGLDevice::DropInner(uint32_t id) {
  GLObj* obj = Object(id);
  // The zero test keeps the unsigned count from wrapping round to a huge value, which would keep
  // the object alive for good.
  if (obj == nullptr || obj->innerRefs == 0) return;
  // An object goes only when both counts are 0, so a texture outlives its last view while the
  // caller still holds its handle.
  if (--obj->innerRefs == 0 && obj->handleRefs == 0) DestroyObject(id);
}

// The id must be in the table, as the lookup is not tested; DropInner and ReleaseObject have both
// just found the object when they call this.
void CGpuGLDevice::DestroyObject(uint32_t id) {
  const auto it = m_objects.find(id);
  // The object leaves the table before the switch, because dropping a view or chain can come back
  // into DestroyObject for its texture and change the map. The local pointer keeps it alive until
  // the end.
  std::unique_ptr<GLObj> obj = std::move(it->second);
  m_objects.erase(it);
  // False once the context is lost. Its GL names are gone by then, so only the table, the inner
  // references and the program list are still tidied.
  const bool live = m_removed == kGpuOk && m_context != nullptr && m_context->MakeCurrent();
  switch (obj->kind) {
    case GpuObjectKind::Buffer:
      if (live) glDeleteBuffers(1, &static_cast<GLBufferObj*>(obj.get())->name);
      break;
    case GpuObjectKind::Texture2D:
      // A staging texture has no GL name; glDeleteTextures ignores the 0.
      if (live) glDeleteTextures(1, &static_cast<GLTextureObj*>(obj.get())->name);
      break;
    case GpuObjectKind::SamplerState:
      if (live) glDeleteSamplers(1, &static_cast<GLSamplerObj*>(obj.get())->name);
      break;
    case GpuObjectKind::VertexShader:
    case GpuObjectKind::PixelShader: {
      if (live) glDeleteShader(static_cast<GLShaderObj*>(obj.get())->name);
      // Programs linked from it go with it.
      for (auto p = m_programs.begin(); p != m_programs.end();) {
        // The key packs two shader ids into 64 bits, so both halves are compared. Releasing shader
        // 7 drops the programs keyed 0x0000000700000009 and 0x0000000900000007 alike.
        if (static_cast<uint32_t>(p->first >> 32) == id || static_cast<uint32_t>(p->first) == id) {
          if (live) glDeleteProgram(p->second.name);
          p = m_programs.erase(p);
        } else {
          ++p;
        }
      }
      break;
    }
    case GpuObjectKind::ShaderResourceView:
    case GpuObjectKind::RenderTargetView:
    case GpuObjectKind::DepthStencilView:
      // Gives back the hold taken by GLMakeView. If the caller released the texture's handle
      // earlier, this destroys the texture too.
      DropInner(static_cast<GLViewObj*>(obj.get())->texture);
      break;
    case GpuObjectKind::SwapChain:
      // A back buffer still held through a GetBuffer handle, or by a view on it, survives its swap
      // chain.
      DropInner(static_cast<GLChainObj*>(obj.get())->buffer);
      break;
    default:
      break;
  }
}

// Takes handles of any kind, reading the kind from the handle itself, and treats 0 as a release of
// nothing. It does not go through Enter, so releasing still works on a lost device.
int32_t CGpuGLDevice::ReleaseObject(uint64_t handle) {
  if (handle == 0) return kGpuOk;
  GLObj* obj = Find(handle, GpuHandle_Kind(handle));
  if (obj == nullptr) return kGpuErrInvalidArg;
  // While inner references remain, the object stays in the table but Find no longer accepts its
  // handle; the last DropInner destroys it.
  if (--obj->handleRefs == 0 && obj->innerRefs == 0) DestroyObject(obj->id);
  return kGpuOk;
}

// ---- resources ---------------------------------------------------------------------

int32_t CGpuGLDevice::CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* init, GpuBuffer* out) {
  GLClearOut(out);
  GL_ENTER();
  if (out == nullptr || desc.byteWidth == 0) return Refuse(kGpuErrInvalidArg, "CreateBuffer: no output or size 0");
  // Direct3D lays constants out in 16-byte registers, so 32 bytes pass and 20 are refused.
  if ((desc.bindFlags & kGpuBindConstantBuffer) != 0 && desc.byteWidth % 16 != 0) {
    return Refuse(kGpuErrInvalidArg, "CreateBuffer: constant buffer size not a multiple of 16");
  }
  if (init != nullptr && init->data == nullptr) return Refuse(kGpuErrInvalidArg, "CreateBuffer: data without bytes");
  // An immutable buffer cannot be filled later, so the data has to come now.
  if (desc.usage == kGpuUsageImmutable && init == nullptr) {
    return Refuse(kGpuErrInvalidArg, "CreateBuffer: immutable without data");
  }
  auto buffer = std::make_unique<GLBufferObj>();
  buffer->desc = desc;
  // Staging buffers live only in CPU memory and get no GL name.
  if (desc.usage == kGpuUsageStaging) {
    buffer->cpu.assign(desc.byteWidth, 0);
    if (init != nullptr) std::memcpy(buffer->cpu.data(), init->data, desc.byteWidth);
  } else {
    glGenBuffers(1, &buffer->name);
    // Bound to the copy target because no draw reads from it; binding to the element array target
    // would change the bound vertex array object.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
    std::vector<uint8_t> zero;
    const void* data = init != nullptr ? init->data : nullptr;
    // A null pointer would leave the GL storage undefined, so zeros are uploaded. The vector is
    // declared outside this block because data still points into it when the shadow copy is made
    // below.
    if (data == nullptr) {
      zero.assign(desc.byteWidth, 0);
      data = zero.data();
    }
    // Constant buffers are rewritten all the time; so marked, the driver
    // takes each update as expected (a buffer marked static has it report
    // every update as misuse, which costs a formatted message each time).
    const bool rewritten = desc.usage == kGpuUsageDynamic ||
                           (desc.usage == kGpuUsageDefault && (desc.bindFlags & kGpuBindConstantBuffer) != 0);
    glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, data, rewritten ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // GL reports a failed allocation only through its error flag. The object is not in the table
    // yet, so the name must be deleted by hand.
    if (glGetError() == GL_OUT_OF_MEMORY) {
      glDeleteBuffers(1, &buffer->name);
      return kGpuErrOutOfMemory;
    }
    // Constant buffers also keep a CPU copy of their contents. It equals what was just uploaded,
    // zeros included, so it counts as known from the start.
    if ((desc.bindFlags & kGpuBindConstantBuffer) != 0) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      buffer->shadow.assign(bytes, bytes + desc.byteWidth);
      buffer->shadowKnown = true;
    }
  }
  out->value = Add(std::move(buffer), GpuObjectKind::Buffer);
  return kGpuOk;
}

// Uploads a rectangle of one level from rows that lie rowPitch bytes apart. The rectangle is in
// texels, while rows of compressed data are rows of 4 x 4 blocks: 8 x 8 BC1 texels are 2 rows of
// 16 bytes. Only single-sampled textures can come here.
void CGpuGLDevice::WriteRegion(GLTextureObj* texture, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               const uint8_t* data, uint32_t rowPitch) {
  const GpuFormat format = texture->desc.format;
  GLFormat f;
  // The result needs no check: CreateTexture2D refuses any format that is not in the table.
  GLFormat_Get(format, &f);
  const uint32_t rowBytes = GpuFormat_RowBytes(format, w), rows = GpuFormat_RowCount(format, h);
  // The rows are packed into a copy first, as GL's row length counts texels, not bytes, and the
  // depth rotation must not touch the caller's data. With 12-byte rows and a pitch of 256, source
  // offsets 0, 256, 512 become 0, 12, 24.
  std::vector<uint8_t> tight(static_cast<size_t>(rowBytes) * rows);
  for (uint32_t r = 0; r < rows; ++r) {
    std::memcpy(tight.data() + static_cast<size_t>(r) * rowBytes, data + static_cast<size_t>(r) * rowPitch, rowBytes);
  }
  if (f.depth) GLRotateDepthTexels(&tight, true);
  glBindTexture(texture->target, texture->name);
  const auto level_ = static_cast<GLint>(level);
  if (f.compressed) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, level_, GLint(x), GLint(y), GLsizei(w), GLsizei(h), f.internal,
                              GLsizei(tight.size()), tight.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, level_, GLint(x), GLint(y), GLsizei(w), GLsizei(h), f.format, f.type, tight.data());
  }
}

// Reads a whole level back in Direct3D's layout with no gaps between rows. It returns false, with
// *out untouched, for a texture without GL storage or with several samples, which glGetTexImage
// cannot read.
bool CGpuGLDevice::ReadLevel(GLTextureObj* texture, uint32_t level, std::vector<uint8_t>* out) {
  const GpuFormat format = texture->desc.format;
  if (texture->name == 0 || texture->target != GL_TEXTURE_2D) return false;
  GLFormat f;
  GLFormat_Get(format, &f);
  const uint32_t w = GpuFormat_MipSize(texture->desc.width, level), h = GpuFormat_MipSize(texture->desc.height, level);
  // The buffer gets its full size before the call, because GL writes through the bare pointer and
  // has no bound to stop at.
  out->assign(static_cast<size_t>(GpuFormat_RowBytes(format, w)) * GpuFormat_RowCount(format, h), 0);
  glBindTexture(GL_TEXTURE_2D, texture->name);
  if (f.compressed) {
    glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), out->data());
  } else {
    // Reading into client memory makes the CPU wait until the GPU has finished the work that
    // writes this texture.
    glGetTexImage(GL_TEXTURE_2D, GLint(level), f.format, f.type, out->data());
  }
  if (f.depth) GLRotateDepthTexels(out, false);
  return true;
}

// Checks the description first, while there is nothing to clean up, then makes the CPU levels, the
// GL storage and last the initial contents. The finished texture enters the table only at the end.
int32_t CGpuGLDevice::CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* init, GpuTexture2D* out) {
  GLClearOut(out);
  GL_ENTER();
  GLFormat f;
  const GpuFormatInfo* info = GpuFormat_Info(desc.format);
  uint32_t support = 0;
  // The return code can be ignored because the call zeroes support before anything else, so a
  // failure shows up as a missing texture bit.
  CheckFormatSupport(desc.format, &support);
  if (out == nullptr || info == nullptr || !GLFormat_Get(desc.format, &f) || (support & kGpuSupportTexture2D) == 0) {
    return Refuse(kGpuErrInvalidArg, "CreateTexture2D: format %u is not a texture format here", desc.format);
  }
  if (desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384 || desc.arraySize != 1) {
    return Refuse(kGpuErrInvalidArg, "CreateTexture2D: size %u x %u", desc.width, desc.height);
  }
  // A compressed top level must be whole 4 x 4 blocks: 12 x 8 passes and 10 x 8 does not. The
  // smaller levels are not held to this.
  if (info->blockSize == 4 && (desc.width % 4 != 0 || desc.height % 4 != 0)) {
    return Refuse(kGpuErrInvalidArg, "CreateTexture2D: compressed size not whole blocks");
  }
  const uint32_t full = GLFullChain(desc.width, desc.height);
  // 0 asks for the full chain, so 256 x 64 gets 9 levels; an explicit count may be shorter but not
  // longer.
  const uint32_t mips = desc.mipLevels == 0 ? full : desc.mipLevels;
  const uint32_t samples = desc.sampleDesc.count;
  // A multisampled texture has a single level, cannot take initial data and cannot be compressed.
  // Taking at least 1 as the limit keeps single-sampled textures allowed even if the device
  // reported no sample count.
  if (mips > full || samples == 0 || (samples > 1 && (mips != 1 || init != nullptr || f.compressed)) ||
      static_cast<int32_t>(samples) > std::max(m_maxSamples, 1)) {
    return Refuse(kGpuErrInvalidArg, "CreateTexture2D: %u levels, %u samples", mips, samples);
  }
  if (desc.usage == kGpuUsageImmutable && init == nullptr) {
    return Refuse(kGpuErrInvalidArg, "CreateTexture2D: immutable without data");
  }
  auto texture = std::make_unique<GLTextureObj>();
  texture->desc = desc;
  // Stores the resolved count in place of a possible 0, since GLMakeView checks its level range
  // against this field.
  texture->desc.mipLevels = mips;
  texture->mapped.assign(mips, false);
  const bool cpuOnly = desc.usage == kGpuUsageStaging;
  // Staging textures exist only in these CPU levels. Dynamic ones have both the CPU levels and a
  // GL texture, and default or immutable ones only the GL texture.
  if (cpuOnly || desc.usage == kGpuUsageDynamic) {
    for (uint32_t level = 0; level < mips; ++level) {
      const uint32_t w = GpuFormat_MipSize(desc.width, level), h = GpuFormat_MipSize(desc.height, level);
      texture->cpu.emplace_back(
          static_cast<size_t>(GpuFormat_RowBytes(desc.format, w)) * GpuFormat_RowCount(desc.format, h), 0);
    }
  }
  if (!cpuOnly) {
    glGenTextures(1, &texture->name);
    if (samples > 1) {
      texture->target = GL_TEXTURE_2D_MULTISAMPLE;
      glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture->name);
      // GL_TRUE asks for fixed sample positions, which multisampled attachments must agree on to
      // be used together in one framebuffer.
      glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(samples), f.internal, GLsizei(desc.width),
                              GLsizei(desc.height), GL_TRUE);
    } else {
      glBindTexture(GL_TEXTURE_2D, texture->name);
      // GL's default maximum level is 1000, so a chain that stops early would count as incomplete
      // and could not be sampled. With 3 levels the last index is 2.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(mips - 1));
      for (uint32_t level = 0; level < mips; ++level) {
        const uint32_t w = GpuFormat_MipSize(desc.width, level), h = GpuFormat_MipSize(desc.height, level);
        if (f.compressed) {
          const auto size = GLsizei(GpuFormat_RowBytes(desc.format, w) * GpuFormat_RowCount(desc.format, h));
          // Compressed levels are created from a block of zeros whose size must be exactly what GL
          // works out for the format and dimensions.
          std::vector<uint8_t> zero(static_cast<size_t>(size), 0);
          glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.internal, GLsizei(w), GLsizei(h), 0, size, zero.data());
        } else {
          glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internal), GLsizei(w), GLsizei(h), 0, f.format, f.type,
                       nullptr);
        }
      }
    }
    if (glGetError() == GL_OUT_OF_MEMORY) {
      glDeleteTextures(1, &texture->name);
      return kGpuErrOutOfMemory;
    }
  }
  if (init != nullptr) {
    for (uint32_t level = 0; level < mips; ++level) {
      const uint32_t w = GpuFormat_MipSize(desc.width, level), h = GpuFormat_MipSize(desc.height, level);
      const uint32_t rowBytes = GpuFormat_RowBytes(desc.format, w), rows = GpuFormat_RowCount(desc.format, h);
      // init must hold one entry for each level. The pitch matters only from the second row on, so
      // a level with a single row may leave it 0.
      if (init[level].data == nullptr || (rows > 1 && init[level].rowPitch < rowBytes)) {
        // The texture is not in the table yet, so nothing else would free its GL name.
        if (texture->name != 0) glDeleteTextures(1, &texture->name);
        return Refuse(kGpuErrInvalidArg, "CreateTexture2D: level %u data shorter than a row", level);
      }
      const auto* data = static_cast<const uint8_t*>(init[level].data);
      // The CPU levels take the bytes as given, in Direct3D's order; only WriteRegion's own copy
      // is rotated for GL.
      if (!texture->cpu.empty()) {
        for (uint32_t r = 0; r < rows; ++r) {
          std::memcpy(texture->cpu[level].data() + static_cast<size_t>(r) * rowBytes,
                      data + static_cast<size_t>(r) * init[level].rowPitch, rowBytes);
        }
      }
      if (texture->name != 0) WriteRegion(texture.get(), level, 0, 0, w, h, data, init[level].rowPitch);
    }
  }
  out->value = Add(std::move(texture), GpuObjectKind::Texture2D);
  return kGpuOk;
}

// ---- views ------------------------------------------------------------------------

namespace {

// Shared by the three kinds of view; bind is the flag the texture must have been created with. The
// view stores the texture's id and not a pointer.
int32_t GLMakeView(CGpuGLDevice* d, GpuTexture2D texture, GpuFormat format, uint32_t bind, uint32_t first,
                   uint32_t count, GpuObjectKind kind, uint64_t* out) {
  auto* tex = d->Get<GLTextureObj>(texture.value, GpuObjectKind::Texture2D);
  if (tex == nullptr || out == nullptr) return d->Refuse(kGpuErrInvalidArg, "view: no texture or output");
  // A staging texture has no GL name, so it cannot be viewed whatever its bind flags say.
  if ((tex->desc.bindFlags & bind) == 0 || tex->name == 0) {
    return d->Refuse(kGpuErrInvalidArg, "view: texture #%u lacks the binding", tex->id);
  }
  if (format == kGpuFormatUnknown) format = tex->desc.format;
  // The typeless format says nothing about how to read the bits. Since an unknown format has just
  // become the texture's own, a view of a typeless texture must name a typed format.
  if (!GpuFormat_ViewCompatible(tex->desc.format, format) || format == kGpuFormatR24G8Typeless) {
    return d->Refuse(kGpuErrInvalidArg, "view: format %u cannot view texture #%u", format, tex->id);
  }
  const uint32_t mips = tex->desc.mipLevels;
  // This count means the rest of the chain: 5 levels viewed from level 2 give 3. A start past the
  // end gives 0, which the next test refuses.
  if (count == 0xFFFFFFFFu) count = first < mips ? mips - first : 0;
  if (first >= mips || count == 0 || first + count > mips) return d->Refuse(kGpuErrInvalidArg, "view: bad levels");
  auto view = std::make_unique<GLViewObj>();
  view->texture = tex->id;
  view->format = format;
  view->firstMip = first;
  view->mipCount = count;
  // The view holds its texture, so the caller may release the texture's handle first;
  // DestroyObject gives the hold back.
  d->AddInner(tex->id);
  *out = d->Add(std::move(view), kind);
  return kGpuOk;
}

}  // namespace

int32_t CGpuGLDevice::CreateShaderResourceView(GpuTexture2D texture, const GpuShaderResourceViewDesc* desc,
                                               GpuShaderResourceView* out) {
  GLClearOut(out);
  GL_ENTER();
  // Without a description the view covers every level in the texture's own format.
  return GLMakeView(this, texture, desc != nullptr ? desc->format : kGpuFormatUnknown, kGpuBindShaderResource,
                    desc != nullptr ? desc->mostDetailedMip : 0, desc != nullptr ? desc->mipLevels : 0xFFFFFFFFu,
                    GpuObjectKind::ShaderResourceView, out != nullptr ? &out->value : nullptr);
}

int32_t CGpuGLDevice::CreateRenderTargetView(GpuTexture2D texture, const GpuRenderTargetViewDesc* desc,
                                             GpuRenderTargetView* out) {
  GLClearOut(out);
  GL_ENTER();
  // A target is one level, so the count is fixed at 1 and a missing description means level 0.
  return GLMakeView(this, texture, desc != nullptr ? desc->format : kGpuFormatUnknown, kGpuBindRenderTarget,
                    desc != nullptr ? desc->mipSlice : 0, 1, GpuObjectKind::RenderTargetView,
                    out != nullptr ? &out->value : nullptr);
}

int32_t CGpuGLDevice::CreateDepthStencilView(GpuTexture2D texture, const GpuDepthStencilViewDesc* desc,
                                             GpuDepthStencilView* out) {
  GLClearOut(out);
  GL_ENTER();
  return GLMakeView(this, texture, desc != nullptr ? desc->format : kGpuFormatUnknown, kGpuBindDepthStencil,
                    desc != nullptr ? desc->mipSlice : 0, 1, GpuObjectKind::DepthStencilView,
                    out != nullptr ? &out->value : nullptr);
}

// ---- state objects -------------------------------------------------------------------

namespace {

// Makes an object that is only a copy of its description, with no GL call. The caller's structure
// is not needed afterwards.
template <typename Obj, typename Desc, typename Handle>
int32_t GLMakeState(CGpuGLDevice* d, const Desc& desc, GpuObjectKind kind, Handle* out) {
  if (out == nullptr) return kGpuErrInvalidArg;
  auto state = std::make_unique<Obj>();
  state->desc = desc;
  out->value = d->Add(std::move(state), kind);
  return kGpuOk;
}

}  // namespace

int32_t CGpuGLDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState* out) {
  GLClearOut(out);
  GL_ENTER();
  return GLMakeState<GLBlendObj>(this, desc, GpuObjectKind::BlendState, out);
}

int32_t CGpuGLDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState* out) {
  GLClearOut(out);
  GL_ENTER();
  // Direct3D numbers both its comparisons and its stencil operations from 1 to 8, so a field left
  // at 0 is caught here.
  const auto inRange = [](uint32_t v, uint32_t hi) { return v >= 1 && v <= hi; };
  if (!inRange(desc.depthFunc, 8) || !inRange(desc.face.func, 8) || !inRange(desc.face.failOp, 8) ||
      !inRange(desc.face.depthFailOp, 8) || !inRange(desc.face.passOp, 8)) {
    return Refuse(kGpuErrInvalidArg, "CreateDepthStencilState: value out of range");
  }
  return GLMakeState<GLDepthStencilObj>(this, desc, GpuObjectKind::DepthStencilState, out);
}

int32_t CGpuGLDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState* out) {
  GLClearOut(out);
  GL_ENTER();
  if (desc.fillMode < kGpuFillWireframe || desc.fillMode > kGpuFillSolid || desc.cullMode < kGpuCullNone ||
      desc.cullMode > kGpuCullBack) {
    return Refuse(kGpuErrInvalidArg, "CreateRasterizerState: value out of range");
  }
  return GLMakeState<GLRasterizerObj>(this, desc, GpuObjectKind::RasterizerState, out);
}

namespace {

GLint GLAddress(GpuAddressMode mode) {
  switch (mode) {
    case kGpuAddressWrap:
      return GL_REPEAT;
    case kGpuAddressMirror:
      return GL_MIRRORED_REPEAT;
    case kGpuAddressBorder:
      return GL_CLAMP_TO_BORDER;
    case kGpuAddressClamp:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_MIRROR_CLAMP_TO_EDGE;  // 5: mirror once
  }
}

}  // namespace

int32_t CGpuGLDevice::CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState* out) {
  GLClearOut(out);
  GL_ENTER();
  // NaN is tested on its own because every comparison with it is false, so minLod > maxLod would
  // let it pass.
  if (out == nullptr || desc.addressU < 1 || desc.addressU > 5 || desc.addressV < 1 || desc.addressV > 5 ||
      desc.maxAnisotropy > 16 || std::isnan(desc.minLod) || std::isnan(desc.maxLod) || desc.minLod > desc.maxLod) {
    return Refuse(kGpuErrInvalidArg, "CreateSamplerState: value out of range");
  }
  auto sampler = std::make_unique<GLSamplerObj>();
  sampler->desc = desc;
  glGenSamplers(1, &sampler->name);
  const GLuint s = sampler->name;
  const bool aniso = desc.filter == kGpuFilterAnisotropic;
  // The filter is a bit set: 0x10 is linear minifying, 0x4 linear magnifying and 0x1 linear
  // between levels. So 0x14 blends texels but picks the nearest level, and 0x15 is trilinear.
  // Anisotropic counts as all three.
  const bool minLinear = aniso || (desc.filter & 0x10) != 0, magLinear = aniso || (desc.filter & 0x4) != 0;
  const bool mipLinear = aniso || (desc.filter & 0x1) != 0;
  // GL has no separate setting for filtering between levels; it is folded into the minifying
  // filter, hence four combinations.
  const GLint minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                    : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLAddress(desc.addressU));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLAddress(desc.addressV));
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
  // The limits are held to -1000 and 1000, which are GL's defaults and mean no limit in practice;
  // Direct3D callers often pass the largest float for that.
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, std::max(desc.minLod, -1000.0f));
  glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, std::min(desc.maxLod, 1000.0f));
  // A maxAnisotropy of 0 goes in as 1. Where the device lacks the feature, the sampler keeps the
  // trilinear filtering set above.
  if (aniso && m_anisotropy) glSamplerParameterf(s, 0x84FE, float(std::max(desc.maxAnisotropy, 1u)));
  out->value = Add(std::move(sampler), GpuObjectKind::SamplerState);
  return kGpuOk;
}

// ---- shaders and layouts ---------------------------------------------------------------

namespace {

// Parses the code, checks that it is of the wanted stage, and compiles its text. Linking is not
// done here: programs are kept apart, keyed by the ids of their shaders.
int32_t GLCompileShader(CGpuGLDevice* d, GpuShaderStage stage, const void* code, std::size_t size, uint64_t* out) {
  const char* call = stage == kGpuStageVertex ? "CreateVertexShader" : "CreatePixelShader";
  auto shader = std::make_unique<GLShaderObj>();
  if (out == nullptr || !GpuShaderCode_Parse(code, size, &shader->info) || shader->info.stage != stage) {
    return d->Refuse(kGpuErrInvalidArg, "%s: not shader code of this stage", call);
  }
  shader->stage = stage;
  // The text is copied and info.text is then set from the copy, so the shader does not lean on the
  // caller's code buffer after the call.
  shader->text.assign(shader->info.text);
  shader->info.text = shader->text;
  shader->name = glCreateShader(stage == kGpuStageVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* source = shader->text.c_str();
  // The null length array tells GL to read up to the terminating zero, which c_str provides.
  glShaderSource(shader->name, 1, &source, nullptr);
  glCompileShader(shader->name);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader->name, GL_COMPILE_STATUS, &ok);
  // Compile errors go to the error console, not through Refuse, so they show as errors with GL's
  // log, cut to 1023 characters.
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader->name, sizeof log, nullptr, log);
    glDeleteShader(shader->name);
    Platform_ConsolePrintf(PlatformConsole::Error, "%s: the program does not compile:\n%s\n", call, log);
    return kGpuErrInvalidArg;
  }
  shader->kind = stage == kGpuStageVertex ? GpuObjectKind::VertexShader : GpuObjectKind::PixelShader;
  *out = d->Add(std::move(shader), stage == kGpuStageVertex ? GpuObjectKind::VertexShader : GpuObjectKind::PixelShader);
  return kGpuOk;
}

}  // namespace

int32_t CGpuGLDevice::CreateVertexShader(const void* code, std::size_t codeSize, GpuVertexShader* out) {
  GLClearOut(out);
  GL_ENTER();
  return GLCompileShader(this, kGpuStageVertex, code, codeSize, out != nullptr ? &out->value : nullptr);
}

int32_t CGpuGLDevice::CreatePixelShader(const void* code, std::size_t codeSize, GpuPixelShader* out) {
  GLClearOut(out);
  GL_ENTER();
  return GLCompileShader(this, kGpuStagePixel, code, codeSize, out != nullptr ? &out->value : nullptr);
}

// Checks the elements against the vertex shader's inputs, so a layout that cannot feed the shader
// fails here and not at the first draw.
int32_t CGpuGLDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count, const void* code,
                                        std::size_t codeSize, GpuInputLayout* out) {
  GLClearOut(out);
  GL_ENTER();
  GpuShaderCodeInfo info;
  // A layout without elements is allowed, and elements may then be null; it still fails below if
  // the shader reads any input.
  if (out == nullptr || (elements == nullptr && count > 0) || count > 32 ||
      !GpuShaderCode_Parse(code, codeSize, &info) || info.stage != kGpuStageVertex) {
    return Refuse(kGpuErrInvalidArg, "CreateInputLayout: bad elements or code");
  }
  auto layout = std::make_unique<GLLayoutObj>();
  for (uint32_t i = 0; i < count; ++i) {
    const GpuInputElement& e = elements[i];
    // Only per-vertex data from slot 0 is accepted, in formats that have a size as a vertex
    // element.
    if (e.semanticName == nullptr || GpuFormat_VertexBytes(e.format) == 0 || e.inputSlot != 0 || e.perInstance != 0) {
      return Refuse(kGpuErrInvalidArg, "CreateInputLayout: element %u is not a slot-0 vertex element", i);
    }
    layout->elements.push_back({e.semanticName, e.semanticIndex, e.format, e.alignedByteOffset});
  }
  for (const GpuShaderInput& input : info.inputs) {
    // An input matches on semantic and index together: a shader reading TEXCOORD1 is refused if
    // the elements are only POSITION0 and TEXCOORD0. Elements the shader does not read do no harm.
    const bool fed = std::any_of(layout->elements.begin(), layout->elements.end(), [&](const GLLayoutObj::Element& e) {
      return e.index == input.index && GpuShaderCode_SemanticEquals(e.semantic, input.semantic);
    });
    if (!fed) {
      return Refuse(kGpuErrInvalidArg, "CreateInputLayout: the shader reads %s%u, which no element provides",
                    input.semantic.c_str(), input.index);
    }
  }
  out->value = Add(std::move(layout), GpuObjectKind::InputLayout);
  return kGpuOk;
}

// ---- capability queries -------------------------------------------------------------------

int32_t CGpuGLDevice::CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) {
  if (levels != nullptr) *levels = 0;
  GL_ENTER();
  if (levels == nullptr || sampleCount == 0) return kGpuErrInvalidArg;
  uint32_t support = 0;
  CheckFormatSupport(format, &support);
  // An unsupported format is not an error here; the answer is success with 0 quality levels.
  if ((support & kGpuSupportTexture2D) == 0) return kGpuOk;
  // The typeless depth format is named on its own, since it serves as a target through a typed
  // depth view.
  const bool target =
      (support & (kGpuSupportRenderTarget | kGpuSupportDepthStencil)) != 0 || format == kGpuFormatR24G8Typeless;
  // One sample works for any texture format. Higher counts need a target format, the device's
  // limit and a power of two: 4 & 3 is 0 and passes, 6 & 5 is 4 and does not.
  if (sampleCount == 1 ||
      (target && static_cast<int32_t>(sampleCount) <= m_maxSamples && (sampleCount & (sampleCount - 1)) == 0)) {
    *levels = 1;
  }
  return kGpuOk;
}

// Gives the format table's support bits, cut down to what this context can do. CreateTexture2D and
// the multisample query rely on *support being 0 after a failure.
int32_t CGpuGLDevice::CheckFormatSupport(GpuFormat format, uint32_t* support) {
  if (support != nullptr) *support = 0;
  GL_ENTER();
  if (support == nullptr) return kGpuErrInvalidArg;
  const GpuFormatInfo* info = GpuFormat_Info(format);
  GLFormat f;
  if (info == nullptr || !GLFormat_Get(format, &f)) return kGpuErrFail;
  // Without the matching compression extension, the format loses its texture bits and keeps at
  // most the vertex buffer one; if nothing is left, the call fails.
  const bool missing =
      ((format == kGpuFormatBC1Unorm || format == kGpuFormatBC2Unorm || format == kGpuFormatBC3Unorm) && !m_s3tc) ||
      (format == kGpuFormatBC7Unorm && !m_bptc);
  *support = missing ? (info->defaultSupport & kGpuSupportVertexBuffer) : info->defaultSupport;
  return *support != 0 ? kGpuOk : kGpuErrFail;
}

// ---- adapter, outputs, swap chain ----------------------------------------------------------

int32_t CGpuGLDevice::GetAdapterDesc(GpuAdapterDesc* out) {
  GL_ENTER();
  if (out == nullptr) return kGpuErrInvalidArg;
  *out = GpuAdapterDesc();
  std::snprintf(out->description, sizeof out->description, "%s", m_renderer.c_str());
  // Both memory sizes are fixed figures, 256 MB and 1024 MB, and are not asked of the driver.
  out->dedicatedVideoMemory = 256u << 20;
  out->sharedSystemMemory = 1024u << 20;
  return kGpuOk;
}

// Callers count index up from 0 until they get not found. Each success makes a new object, even
// for the same monitor, and its handle has to be released.
int32_t CGpuGLDevice::EnumOutputs(uint32_t index, GpuOutput* out) {
  GLClearOut(out);
  GL_ENTER();
  if (out == nullptr) return kGpuErrInvalidArg;
  if (index >= GpuDisplay_MonitorCount()) return kGpuErrNotFound;
  auto output = std::make_unique<GLOutputObj>();
  output->monitor = index;
  out->value = Add(std::move(output), GpuObjectKind::Output);
  return kGpuOk;
}

int32_t CGpuGLDevice::GetOutputDesc(GpuOutput output, GpuOutputDesc* out) {
  GL_ENTER();
  auto* obj = Get<GLOutputObj>(output.value, GpuObjectKind::Output);
  GpuMonitor monitor;
  if (obj == nullptr || out == nullptr) return kGpuErrInvalidArg;
  // The object stores only the monitor's index, so its details are looked up on each call and the
  // lookup can fail although the handle is good.
  if (!GpuDisplay_GetMonitor(obj->monitor, &monitor)) return kGpuErrNotFound;
  *out = GpuOutputDesc();
  // Names count from 1, so monitor 0 is DISPLAY1.
  std::snprintf(out->deviceName, sizeof out->deviceName, "DISPLAY%u", obj->monitor + 1);
  out->desktopCoordinates = monitor.rect;
  return kGpuOk;
}

int32_t CGpuGLDevice::WaitForVBlank(GpuOutput output) {
  GL_ENTER();
  auto* obj = Get<GLOutputObj>(output.value, GpuObjectKind::Output);
  if (obj == nullptr) return kGpuErrInvalidArg;
  return GpuDisplay_WaitForVBlank(obj->monitor) ? kGpuOk : kGpuErrNotFound;
}

// Makes the back buffer with the ordinary texture call, then passes it from handle ownership to
// the chain's. Returns its id, or 0 on failure.
uint32_t CGpuGLDevice::MakeChainBuffer(uint32_t width, uint32_t height, GpuFormat format) {
  GpuTexture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = kGpuBindRenderTarget;
  GpuTexture2D texture;
  if (Gpu_Failed(CreateTexture2D(desc, nullptr, &texture))) return 0;
  auto* obj = Get<GLTextureObj>(texture.value, GpuObjectKind::Texture2D);
  obj->swapChainBuffer = true;
  // With no handle reference, Find refuses this texture until GetBuffer adds one; the inner
  // reference is the chain's own hold.
  obj->handleRefs = 0;
  obj->innerRefs = 1;
  return obj->id;
}

int32_t CGpuGLDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain* out) {
  GLClearOut(out);
  GL_ENTER();
  // The back buffer is a plain texture with one sample and one of two 8-bit formats.
  if (out == nullptr || desc.width == 0 || desc.height == 0 || desc.sampleDesc.count != 1 ||
      (desc.format != kGpuFormatB8G8R8A8Unorm && desc.format != kGpuFormatR8G8B8A8Unorm)) {
    return Refuse(kGpuErrInvalidArg, "CreateSwapChain: bad description");
  }
  auto chain = std::make_unique<GLChainObj>();
  chain->desc = desc;
  int32_t result = kGpuOk;
  // Failing to go full screen does not fail the call: the chain is made windowed and the occluded
  // status is returned, so callers must not treat that code as an error.
  if (!desc.windowed) {
    if (GpuDisplay_Occluded() || !m_context->SetFullscreen(true)) {
      result = kGpuStatusOccluded;
      chain->desc.windowed = true;
    } else {
      chain->fullscreen = true;
    }
  }
  chain->buffer = MakeChainBuffer(desc.width, desc.height, desc.format);
  if (chain->buffer == 0) return kGpuErrOutOfMemory;
  out->value = Add(std::move(chain), GpuObjectKind::SwapChain);
  return result;
}

int32_t CGpuGLDevice::ResizeBuffers(GpuSwapChain chain, uint32_t bufferCount, uint32_t width, uint32_t height,
                                    GpuFormat format, uint32_t flags) {
  GL_ENTER();
  auto* sc = Get<GLChainObj>(chain.value, GpuObjectKind::SwapChain);
  if (sc == nullptr) return kGpuErrInvalidArg;
  // No null test is needed, because the chain's inner reference keeps its buffer in the table.
  const auto* buffer = ObjectAs<GLTextureObj>(sc->buffer);
  // Only the chain's own hold may remain. An unreleased GetBuffer handle shows in handleRefs, and
  // a view on the buffer raises innerRefs to 2; either would be left with a buffer the chain no
  // longer shows.
  if (buffer->handleRefs != 0 || buffer->innerRefs != 1) {
    return Refuse(kGpuErrInvalidCall, "ResizeBuffers: buffer 0 is still held");
  }
  GpuSwapChainDesc& desc = sc->desc;
  const uint32_t w = width != 0 ? width : desc.width, h = height != 0 ? height : desc.height;
  const GpuFormat f = format != kGpuFormatUnknown ? format : desc.format;
  if (f != kGpuFormatB8G8R8A8Unorm && f != kGpuFormatR8G8B8A8Unorm) return kGpuErrInvalidArg;
  // The new buffer is made before the chain is changed, so a failure leaves the old one in use.
  // The references into sc stay good while the table grows, as it holds pointers to the objects.
  const uint32_t next = MakeChainBuffer(w, h, f);
  if (next == 0) return kGpuErrOutOfMemory;
  desc.width = w;
  desc.height = h;
  desc.format = f;
  if (bufferCount != 0) desc.bufferCount = bufferCount;
  desc.flags = flags;
  const uint32_t old = sc->buffer;
  sc->buffer = next;
  // The old buffer had just this one hold, so it is destroyed at once; the chain already points at
  // the new one.
  DropInner(old);
  return kGpuOk;
}

int32_t CGpuGLDevice::SetFullscreenState(GpuSwapChain chain, bool fullscreen) {
  GL_ENTER();
  auto* sc = Get<GLChainObj>(chain.value, GpuObjectKind::SwapChain);
  if (sc == nullptr) return kGpuErrInvalidArg;
  // Only entering full screen is refused while occluded; going back to a window is still tried.
  if (fullscreen && GpuDisplay_Occluded()) return kGpuErrNotCurrentlyAvailable;
  if (!m_context->SetFullscreen(fullscreen)) return kGpuErrNotCurrentlyAvailable;
  // The chain's record changes only after the switch worked, so a refused request leaves it
  // describing the real state.
  sc->fullscreen = fullscreen;
  sc->desc.windowed = !fullscreen;
  return kGpuOk;
}

int32_t CGpuGLDevice::GetBuffer(GpuSwapChain chain, uint32_t index, GpuTexture2D* out) {
  GLClearOut(out);
  GL_ENTER();
  auto* sc = Get<GLChainObj>(chain.value, GpuObjectKind::SwapChain);
  if (sc == nullptr || out == nullptr) return kGpuErrInvalidArg;
  // The chain has a single buffer whatever bufferCount says, so 0 is the only index.
  if (index != 0) return kGpuErrInvalidCall;
  GLObj* buffer = Object(sc->buffer);
  // Each call adds a reference and returns the same handle value, so every GetBuffer needs its own
  // release before ResizeBuffers will work.
  ++buffer->handleRefs;
  out->value = GpuHandle_Make(m_generation, GpuObjectKind::Texture2D, buffer->id);
  return kGpuOk;
}

int32_t CGpuGLDevice::Present(GpuSwapChain chain, uint32_t syncInterval, uint32_t flags) {
  (void)flags;
  GL_ENTER();
  auto* sc = Get<GLChainObj>(chain.value, GpuObjectKind::SwapChain);
  if (sc == nullptr || syncInterval > 4) return kGpuErrInvalidArg;
  // A driver reset shows here first, as a lost device does on Present.
  if (glGetGraphicsResetStatus() != GL_NO_ERROR) {
    // Drops the context at once, so later calls fail in Enter and do not reach a context that was
    // reset.
    LoseContext();
    return kGpuErrDeviceReset;
  }
  if (m_context->HasWindow()) {
    auto* buffer = ObjectAs<GLTextureObj>(sc->buffer);
    // A texture cannot be copied to the window directly, so the back buffer is attached to a
    // scratch framebuffer and read from there.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer->name, 0);
    // The size comes from the description, which ResizeBuffers keeps in step with the buffer.
    GpuGL_PresentToWindow(m_scratchFbo, sc->desc.width, sc->desc.height);
    m_context->Swap();
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // Puts the device's own viewport and scissor back, so drawing after Present does not depend on
    // what the window pass set.
    ApplyViewportScissor();
  } else {
    m_context->Swap();
  }
  return kGpuOk;
}

int32_t CGpuGLDevice::GetContainingOutput(GpuSwapChain chain, GpuOutput* out) {
  GLClearOut(out);
  GL_ENTER();
  auto* sc = Get<GLChainObj>(chain.value, GpuObjectKind::SwapChain);
  if (sc == nullptr || out == nullptr) return kGpuErrInvalidArg;
  const int32_t monitor = GpuDisplay_WindowMonitor();
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (monitor < 0 || static_cast<uint32_t>(monitor) >= GpuDisplay_MonitorCount()) return kGpuErrNotFound;
  // As in EnumOutputs, each call makes a new output object that the caller has to release.
  auto output = std::make_unique<GLOutputObj>();
  output->monitor = static_cast<uint32_t>(monitor);
  out->value = Add(std::move(output), GpuObjectKind::Output);
  return kGpuOk;
}
