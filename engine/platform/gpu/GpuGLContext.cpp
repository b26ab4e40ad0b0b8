// The GL device's immediate context. Every binding call changes the GL state
// at once, so GL always mirrors the bound objects; the only calls that touch
// other GL state (clears, copies, resolves, present) put it back from the
// bindings before they return. Direct3D's numbering of blend factors,
// comparisons and stencil operations is translated by the tables below;
// factors 12 and 13 have no meaning there and blend as zero.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuGLImpl.h"

using namespace gpugl;

namespace {

// Turns the device's binding, drawing and copying calls into OpenGL. A setter resolves its handles
// first, then records the object ids in m_ctx and passes the state on through the Apply functions,
// AttachTargets or direct GL calls. Program choice and vertex attributes wait until Draw, which
// redoes them only when the shader pair changes or m_inputDirty is set. The data paths treat a GL
// name of 0 as a resource whose bytes live in its cpu storage, and choose between GL calls and
// memcpy on that basis. Clears and resolves work through scratch framebuffers and finish by
// binding m_drawFbo again.
GLenum GLBlendFactor(uint32_t v) {
  static const GLenum kTable[] = {GL_ZERO,
                                  GL_ZERO,                      // 1 zero
                                  GL_ONE,                       // 2
                                  GL_SRC_COLOR,                 // 3
                                  GL_ONE_MINUS_SRC_COLOR,       // 4
                                  GL_SRC_ALPHA,                 // 5
                                  GL_ONE_MINUS_SRC_ALPHA,       // 6
                                  GL_DST_ALPHA,                 // 7
                                  GL_ONE_MINUS_DST_ALPHA,       // 8
                                  GL_DST_COLOR,                 // 9
                                  GL_ONE_MINUS_DST_COLOR,       // 10
                                  GL_SRC_ALPHA_SATURATE,        // 11
                                  GL_ZERO,                      // 12: no factor
                                  GL_ZERO,                      // 13: no factor
                                  GL_CONSTANT_COLOR,            // 14
                                  GL_ONE_MINUS_CONSTANT_COLOR,  // 15
                                  GL_SRC1_COLOR,                // 16
                                  GL_ONE_MINUS_SRC1_COLOR,      // 17
                                  GL_SRC1_ALPHA,                // 18
                                  GL_ONE_MINUS_SRC1_ALPHA};     // 19
  // A number past the end of the table blends as zero, like the entries without a factor.
  return v < sizeof kTable / sizeof kTable[0] ? kTable[v] : GL_ZERO;
}

// Numbers 1 to 5 are add, subtract, reverse subtract, min and max; 0 and anything above 5 fall
// back to add, so an unset field still gives GL a valid enum.
GLenum GLBlendOp(uint32_t v) {
  static const GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return v < 6 ? kTable[v] : GL_FUNC_ADD;
}

// Numbers run from 1 (never) to 8 (always), so 4 is less-or-equal. 0 and values above 8 let
// everything pass.
GLenum GLCompare(uint32_t v) {
  static const GLenum kTable[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v < 9 ? kTable[v] : GL_ALWAYS;
}

// 4 and 5 stop at the ends of the stencil range, while 7 and 8 wrap around. 0 and values above 8
// keep the stored value.
GLenum GLStencilOp(uint32_t v) {
  static const GLenum kTable[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v < 9 ? kTable[v] : GL_KEEP;
}

GLenum GLTopology(GpuTopology t) {
  switch (t) {
    case kGpuTopologyPointList:
      return GL_POINTS;
    case kGpuTopologyLineList:
      return GL_LINES;
    case kGpuTopologyLineStrip:
      return GL_LINE_STRIP;
    case kGpuTopologyTriangleStrip:
      return GL_TRIANGLE_STRIP;
    // The setter accepts only the range from point list to triangle strip and Draw turns away an
    // undefined topology, so what arrives here is the triangle list.
    default:
      return GL_TRIANGLES;
  }
}

// A sampler type not listed here makes ProgramFor refuse the whole program, since it then looks
// like a loose uniform outside any block.
bool GLIsSamplerType(GLenum type) {
  switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
      return true;
    default:
      return false;
  }
}

// Exact, case-sensitive match. The result points into the caller's table and is good only while
// that vector is unchanged.
const GpuShaderBinding* GLFindBinding(const std::vector<GpuShaderBinding>& table, const char* name) {
  for (const GpuShaderBinding& b : table) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

// A sampler's reflected name is the GLSL name, or that name behind the "sampler__" prefix that the
// shader compiler gives the sampler object paired with a texture.
const GpuShaderBinding* GLFindSampler(const std::vector<GpuShaderBinding>& table, const char* name) {
  // The plain name wins. For a GLSL sampler "diffuse" the table is searched for "diffuse" first
  // and then for "sampler__diffuse".
  const GpuShaderBinding* b = GLFindBinding(table, name);
  return b != nullptr ? b : GLFindBinding(table, (std::string("sampler__") + name).c_str());
}

// Copies a block region between two D3D-layout levels.
void GLCopyBlocks(const std::vector<uint8_t>& src, uint32_t srcRowBytes, uint32_t sx, uint32_t sy,
                  std::vector<uint8_t>* dst, uint32_t dstRowBytes, uint32_t dx, uint32_t dy, uint32_t bw, uint32_t bh,
                  uint32_t elementBytes) {
  // Goes row by row because the two levels may have different pitches. Positions and sizes are in
  // blocks, not pixels, and the region must already lie inside both vectors. The products are
  // taken in size_t so that large levels do not overflow 32 bits.
  for (uint32_t r = 0; r < bh; ++r) {
    std::memcpy(dst->data() + static_cast<size_t>(dy + r) * dstRowBytes + static_cast<size_t>(dx) * elementBytes,
                src.data() + static_cast<size_t>(sy + r) * srcRowBytes + static_cast<size_t>(sx) * elementBytes,
                static_cast<size_t>(bw) * elementBytes);
  }
}

}  // namespace

// ---- applying bound state ------------------------------------------------------------

void CGpuGLDevice::ApplyBlend() {
  // With no blend object bound, a default-constructed description applies, so unbinding returns to
  // the defaults and does not keep the last object's settings. ClearRenderTargetView also relies
  // on this function to put back the colour mask it overrides.
  const auto* obj = ObjectAs<GLBlendObj>(m_ctx.blend);
  const GpuBlendDesc d = obj != nullptr ? obj->desc : GpuBlendDesc();
  if (d.blendEnable) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  glBlendFuncSeparate(GLBlendFactor(d.srcBlend), GLBlendFactor(d.destBlend), GLBlendFactor(d.srcBlendAlpha),
                      GLBlendFactor(d.destBlendAlpha));
  glBlendEquationSeparate(GLBlendOp(d.blendOp), GLBlendOp(d.blendOpAlpha));
  const uint8_t mask = d.renderTargetWriteMask;
  // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 7 writes colour and keeps the
  // stored alpha.
  glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
  // This constant is read only by blend factors 14 to 15, but it is set regardless so that a later
  // state using them finds it current.
  glBlendColor(m_ctx.blendFactor[0], m_ctx.blendFactor[1], m_ctx.blendFactor[2], m_ctx.blendFactor[3]);
  if (d.alphaToCoverageEnable) {
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  } else {
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  }
}

// Rebuilds all depth and stencil state from the bound object and m_ctx.stencilRef, so callers
// store both before calling. ClearDepthStencilView calls it to restore the write masks it had
// opened.
void CGpuGLDevice::ApplyDepthStencil() {
  const auto* obj = ObjectAs<GLDepthStencilObj>(m_ctx.depthStencil);
  const GpuDepthStencilDesc d = obj != nullptr ? obj->desc : GpuDepthStencilDesc();
  if (d.depthEnable) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthFunc(GLCompare(d.depthFunc));
  // In GL a disabled depth test also stops depth writes, so this mask matters only while
  // depthEnable is set.
  glDepthMask(d.depthWriteAll ? GL_TRUE : GL_FALSE);
  if (d.stencilEnable) {
    glEnable(GL_STENCIL_TEST);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // The reference is cut to the eight bits a stencil value has: 0x1FF compares as 0xFF. These
  // calls set front and back faces together, from the single face description.
  glStencilFunc(GLCompare(d.face.func), GLint(m_ctx.stencilRef & 0xFF), d.stencilReadMask);
  glStencilOp(GLStencilOp(d.face.failOp), GLStencilOp(d.face.depthFailOp), GLStencilOp(d.face.passOp));
  glStencilMask(d.stencilWriteMask);
}

// Rebuilds the rasteriser state from the bound object, or from a default description when none is
// bound.
void CGpuGLDevice::ApplyRasterizer() {
  const auto* obj = ObjectAs<GLRasterizerObj>(m_ctx.rasterizer);
  const GpuRasterizerDesc d = obj != nullptr ? obj->desc : GpuRasterizerDesc();
  glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == kGpuFillWireframe ? GL_LINE : GL_FILL);
  if (d.cullMode == kGpuCullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(d.cullMode == kGpuCullFront ? GL_FRONT : GL_BACK);
  }
  // Facing is decided in window coordinates, which the upper-left origin has
  // made Direct3D's (y down): the winding needs no translation.
  glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
  // The offset is enabled for lines as well as fills because wireframe mode draws polygons as
  // lines, and GL has a separate switch for each. The slope factor scales with the polygon's depth
  // slope; depthBias is the constant part.
  if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(d.slopeScaledDepthBias, float(d.depthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  // The sense is reversed: GL's depth clamp replaces clipping at the near and far planes, so it is
  // on exactly when depth clipping is off.
  if (d.depthClipEnable) {
    glDisable(GL_DEPTH_CLAMP);
  } else {
    glEnable(GL_DEPTH_CLAMP);
  }
  // Triangles on a multisampled target always take every sample, as on
  // Direct3D 10.1 and later (the flag there chooses a line algorithm).
  glEnable(GL_MULTISAMPLE);
  // Whether the scissor rectangle counts is part of the rasteriser object, so a new object may
  // change the scissor box without any new rectangle.
  ApplyViewportScissor();
}

// Derives viewport and scissor from m_ctx. It runs after either changes, after a new rasteriser
// state, and after clears and resolves, which switch the scissor test off.
void CGpuGLDevice::ApplyViewportScissor() {
  const GpuViewport& v = m_ctx.viewport;
  if (m_ctx.hasViewport) {
    // GL takes whole pixels here. Position and size are rounded separately, halves away from zero:
    // a left edge of 10.5 with width 100.5 becomes 11 and 101.
    glViewport(GLint(std::lround(v.topLeftX)), GLint(std::lround(v.topLeftY)), GLsizei(std::lround(v.width)),
               GLsizei(std::lround(v.height)));
    glDepthRange(v.minDepth, v.maxDepth);
  } else {
    // With no viewport set, a zero-sized one is used so that the previous viewport does not stay
    // in force.
    glViewport(0, 0, 0, 0);
  }
  // The scissor test stays on: without a Direct3D scissor it covers all.
  glEnable(GL_SCISSOR_TEST);
  const auto* obj = ObjectAs<GLRasterizerObj>(m_ctx.rasterizer);
  if (obj != nullptr && obj->desc.scissorEnable) {
    const GpuRect& r = m_ctx.scissor;
    // An empty or inverted rectangle becomes a zero-sized box that passes nothing. Passing it on
    // would give glScissor a negative size, which GL rejects while keeping the old box.
    if (m_ctx.hasScissor && r.right > r.left && r.bottom > r.top) {
      // No vertical flip is needed, since rows are stored top row first and the rectangle already
      // counts from the top.
      glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
      glScissor(0, 0, 0, 0);
    }
  } else {
    // Scissoring is off in the rasteriser state, so a fixed box from the origin stands in for it,
    // whatever rectangle was last set.
    glScissor(0, 0, 16384, 16384);
  }
}

// Rebuilds all attachments of m_drawFbo from the bound views. The framebuffer stays bound
// afterwards, which is the state that draws expect and that clears and resolves return to.
void CGpuGLDevice::AttachTargets() {
  glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  GLenum buffers[4];
  GLsizei count = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const auto* view = ObjectAs<GLViewObj>(m_ctx.targets[i]);
    const auto* tex = view != nullptr ? ObjectAs<GLTextureObj>(view->texture) : nullptr;
    // Texture name 0 detaches, so an empty slot drops what an earlier call had attached there.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, tex != nullptr ? tex->target : GL_TEXTURE_2D,
                           tex != nullptr ? tex->name : 0, tex != nullptr ? GLint(view->firstMip) : 0);
    buffers[i] = tex != nullptr ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    // The count reaches the highest bound slot, not the number of bound ones. With targets in
    // slots 0 and 2 it is 3, and slot 1 passes GL_NONE so that shader output 2 still reaches slot
    // 2.
    if (tex != nullptr) count = GLsizei(i + 1);
  }
  glDrawBuffers(count, buffers);
  const auto* depth = ObjectAs<GLViewObj>(m_ctx.depth);
  const auto* dtex = depth != nullptr ? ObjectAs<GLTextureObj>(depth->texture) : nullptr;
  // Attaches depth and stencil together from one texture, or detaches both when no depth view is
  // bound.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, dtex != nullptr ? dtex->target : GL_TEXTURE_2D,
                         dtex != nullptr ? dtex->name : 0, dtex != nullptr ? GLint(depth->firstMip) : 0);
}

// ---- programs --------------------------------------------------------------------------

GLProgram* CGpuGLDevice::ProgramFor(uint32_t vsId, uint32_t psId) {
  // The vertex shader's id fills the high 32 bits and the pixel shader's the low ones: ids 3 and 5
  // give 0x0000000300000005, so swapped ids cannot collide.
  const uint64_t key = (uint64_t(vsId) << 32) | psId;
  auto found = m_programs.find(key);
  // Refused pairs are found here too, with ok false, so a bad pair is linked and reported once and
  // then fails quietly on later draws.
  if (found != m_programs.end()) return &found->second;
  // The entry is created before linking so that each refusal below has a place to record its
  // result. Both ids must name live shaders; Draw has checked that they are not 0.
  GLProgram& program = m_programs[key];
  const auto* vs = ObjectAs<GLShaderObj>(vsId);
  const auto* ps = ObjectAs<GLShaderObj>(psId);
  program.name = glCreateProgram();
  glAttachShader(program.name, vs->name);
  glAttachShader(program.name, ps->name);
  glLinkProgram(program.name);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
  auto refuse = [&](const std::string& why) {
    Platform_ConsolePrintf(PlatformConsole::Error, "GL device: shaders #%u and #%u refused: %s\n", vsId, psId,
                           why.c_str());
    program.ok = false;
    // Its checks made it the current program: the next draw binds its own again.
    glUseProgram(0);
    // Draw skips glUseProgram while these ids match the bound shaders. Zeroing them makes the next
    // draw bind its program even if that is the pair used just before this one.
    m_linkedVs = m_linkedPs = 0;
    return &program;
  };
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program.name, sizeof log, nullptr, log);
    return refuse(std::string("they do not link: ") + log);
  }
  // glUniform1i further down writes to the current program, so this one has to be current before
  // the samplers are assigned.
  glUseProgram(program.name);
  char name[256];
  // Attributes sit at their position in the input signature.
  GLint count = 0;
  glGetProgramiv(program.name, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLint size;
    GLenum type;
    glGetActiveAttrib(program.name, GLuint(i), sizeof name, nullptr, &size, &type, name);
    // Built-in inputs such as gl_VertexID have no attribute location and need no vertex data.
    if (std::strncmp(name, "gl_", 3) == 0) continue;
    const GLint location = glGetAttribLocation(program.name, name);
    // Draw feeds input i of the signature to location i, so with three inputs only locations 0 to
    // 2 would ever receive data.
    if (location < 0 || size_t(location) >= vs->info.inputs.size()) {
      return refuse(std::string("input ") + name + " is not at a position of the input signature");
    }
  }
  // Every block a stage reads is a buffer of that stage's table, no larger.
  glGetProgramiv(program.name, GL_ACTIVE_UNIFORM_BLOCKS, &count);
  for (GLint i = 0; i < count; ++i) {
    glGetActiveUniformBlockName(program.name, GLuint(i), sizeof name, nullptr, name);
    GLint bytes = 0, byVertex = 0, byPixel = 0;
    glGetActiveUniformBlockiv(program.name, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
    glGetActiveUniformBlockiv(program.name, GLuint(i), GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER, &byVertex);
    glGetActiveUniformBlockiv(program.name, GLuint(i), GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER, &byPixel);
    // A stage's table is consulted only if that stage reads the block, so v and p are null both
    // for "not read" and for "read but not listed"; the next test separates the two cases.
    const GpuShaderBinding* v = byVertex != 0 ? GLFindBinding(vs->info.buffers, name) : nullptr;
    const GpuShaderBinding* p = byPixel != 0 ? GLFindBinding(ps->info.buffers, name) : nullptr;
    // A block read by both stages is refused as well: it has a single binding point in GL, while
    // each stage has its own range of constant slots.
    if ((byVertex != 0 && v == nullptr) || (byPixel != 0 && p == nullptr) || (v != nullptr && p != nullptr)) {
      return refuse(std::string("block ") + name + " is not a buffer of the stage that reads it");
    }
    const GpuShaderBinding* b = v != nullptr ? v : p;
    // A block declared but read by neither stage (all its members unused)
    // stays active in std140 layout; it needs no buffer.
    if (b == nullptr) continue;
    // GL's size for the block may be smaller than the reflected buffer but not larger, or the
    // shader would read past the size the table promises.
    if (b->slot >= kConstantSlots || uint32_t(bytes) > b->size) {
      return refuse(std::string("block ") + name + " does not fit its buffer's slot and size");
    }
    // The same numbering as in GLSetConstants: vertex slot 2 is binding point 2, pixel slot 2 is
    // kPixelBindingBase + 2. Changing one side alone would feed shaders the wrong buffers.
    glUniformBlockBinding(program.name, GLuint(i), (v != nullptr ? 0 : kPixelBindingBase) + b->slot);
  }
  // Samplers take the unit of their slot; no uniform lives outside a block.
  glGetProgramiv(program.name, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    GLint size;
    GLenum type;
    glGetActiveUniform(program.name, GLuint(i), sizeof name, nullptr, &size, &type, name);
    GLint block = -1;
    const GLuint index = GLuint(i);
    // The block index is -1 for a uniform outside every block, and those are the ones examined
    // further; block members were covered by the loop above.
    glGetActiveUniformsiv(program.name, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
    if (block >= 0) continue;
    if (!GLIsSamplerType(type)) return refuse(std::string("uniform ") + name + " is in no buffer");
    // The pixel shader's table is asked first. A sampler name used in both stages is one uniform
    // in the linked program, so it can have only one unit.
    const GpuShaderBinding* b = GLFindSampler(ps->info.samplers, name);
    if (b == nullptr) b = GLFindSampler(vs->info.samplers, name);
    if (b == nullptr || b->slot >= kStages) return refuse(std::string("sampler ") + name + " has no slot");
    // The unit equals the slot, matching the units that PSSetShaderResources and PSSetSamplers
    // bind to. The value is stored in the program, so it is set once at link time.
    glUniform1i(glGetUniformLocation(program.name, name), GLint(b->slot));
  }
  // Set only after all checks have passed; Draw refuses to use the program otherwise.
  program.ok = true;
  return &program;
}

// ---- bindings -----------------------------------------------------------------------------

int32_t CGpuGLDevice::IASetInputLayout(GpuInputLayout layout) {
  GL_ENTER();
  auto* obj = Get<GLLayoutObj>(layout.value, GpuObjectKind::InputLayout);
  // A null handle is a valid request to unbind, while a non-null handle that does not resolve is
  // an error. The other setters draw the same line.
  if (obj == nullptr && layout) return kGpuErrInvalidArg;
  // The layout decides the attribute formats and offsets, so a different one makes Draw specify
  // them again. Rebinding the same layout costs nothing there.
  if (m_ctx.layout != (obj != nullptr ? obj->id : 0)) m_inputDirty = true;
  Bind(&m_ctx.layout, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

int32_t CGpuGLDevice::IASetPrimitiveTopology(GpuTopology topology) {
  GL_ENTER();
  // Undefined is refused along with unknown values, so once a topology has been set it can be
  // replaced but not cleared.
  if (topology < kGpuTopologyPointList || topology > kGpuTopologyTriangleStrip) return kGpuErrInvalidArg;
  m_ctx.topology = topology;
  return kGpuOk;
}

int32_t CGpuGLDevice::IASetVertexBuffer(GpuBuffer buffer, uint32_t stride, uint32_t offset) {
  GL_ENTER();
  auto* obj = Get<GLBufferObj>(buffer.value, GpuObjectKind::Buffer);
  // A buffer has to be created with the vertex-buffer flag to be bound here; a null handle skips
  // that test and unbinds.
  if ((obj == nullptr && buffer) || (obj != nullptr && (obj->desc.bindFlags & kGpuBindVertexBuffer) == 0)) {
    return kGpuErrInvalidArg;
  }
  // A new offset alone moves only the first vertex (Draw): see InputSplit.
  if (m_ctx.vertexBuffer != (obj != nullptr ? obj->id : 0) || m_ctx.stride != stride) m_inputDirty = true;
  Bind(&m_ctx.vertexBuffer, obj != nullptr ? obj->id : 0);
  // The stride is baked into the attribute pointers, so the test above marks them stale when it
  // changes. It has to run before the new value is stored.
  m_ctx.stride = stride;
  m_ctx.offset = offset;
  return kGpuOk;
}

int32_t CGpuGLDevice::VSSetShader(GpuVertexShader shader) {
  GL_ENTER();
  auto* obj = Get<GLShaderObj>(shader.value, GpuObjectKind::VertexShader);
  if (obj == nullptr && shader) return kGpuErrInvalidArg;
  // Attribute locations follow the order of the vertex shader's inputs, so another vertex shader
  // may need other pointers even with the same layout and buffer.
  if (m_ctx.vertexShader != (obj != nullptr ? obj->id : 0)) m_inputDirty = true;
  Bind(&m_ctx.vertexShader, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

int32_t CGpuGLDevice::PSSetShader(GpuPixelShader shader) {
  GL_ENTER();
  auto* obj = Get<GLShaderObj>(shader.value, GpuObjectKind::PixelShader);
  if (obj == nullptr && shader) return kGpuErrInvalidArg;
  // No attribute depends on the pixel shader, so m_inputDirty stays as it is; Draw notices the new
  // id when it compares shader pairs.
  Bind(&m_ctx.pixelShader, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

namespace {

// Shared by both stages: slots is the stage's list in m_ctx and base its first uniform binding
// point. Handles are resolved in one pass and bound in a second, so a bad handle anywhere in the
// range leaves all slots as they were.
int32_t GLSetConstants(CGpuGLDevice* d, uint32_t* slots, uint32_t base, uint32_t start, uint32_t count,
                       const GpuBuffer* buffers) {
  // The first test guards the subtraction in the second, which would wrap if start were larger
  // than kConstantSlots. Comparing count with the remainder also avoids a sum that could overflow.
  if (start > kConstantSlots || count > kConstantSlots - start || (count > 0 && buffers == nullptr)) {
    return kGpuErrInvalidArg;
  }
  GLBufferObj* objs[kConstantSlots] = {};
  for (uint32_t i = 0; i < count; ++i) {
    objs[i] = d->Get<GLBufferObj>(buffers[i].value, GpuObjectKind::Buffer);
    if ((objs[i] == nullptr && buffers[i]) ||
        (objs[i] != nullptr && (objs[i]->desc.bindFlags & kGpuBindConstantBuffer) == 0)) {
      return kGpuErrInvalidArg;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    // GL already holds a slot's buffer (a bound buffer cannot die), and
    // binding it again would have the driver look at the stage anew.
    const uint32_t id = objs[i] != nullptr ? objs[i]->id : 0;
    if (slots[start + i] == id) continue;
    d->Bind(&slots[start + i], id);
    // Binding point and slot move together: slot 3 of the pixel stage goes to kPixelBindingBase +
    // 3. Name 0 empties the point.
    glBindBufferBase(GL_UNIFORM_BUFFER, base + start + i, objs[i] != nullptr ? objs[i]->name : 0);
  }
  return kGpuOk;
}

}  // namespace

int32_t CGpuGLDevice::VSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) {
  GL_ENTER();
  return GLSetConstants(this, m_ctx.vsConstants, 0, startSlot, count, buffers);
}

int32_t CGpuGLDevice::PSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) {
  GL_ENTER();
  return GLSetConstants(this, m_ctx.psConstants, kPixelBindingBase, startSlot, count, buffers);
}

int32_t CGpuGLDevice::PSSetShaderResources(uint32_t startSlot, uint32_t count, const GpuShaderResourceView* views) {
  GL_ENTER();
  if (startSlot > kStages || count > kStages - startSlot || (count > 0 && views == nullptr)) return kGpuErrInvalidArg;
  GLViewObj* objs[kStages] = {};
  for (uint32_t i = 0; i < count; ++i) {
    // All views are resolved before any slot changes, so a refused call leaves the bindings
    // intact.
    objs[i] = Get<GLViewObj>(views[i].value, GpuObjectKind::ShaderResourceView);
    if (objs[i] == nullptr && views[i]) return kGpuErrInvalidArg;
  }
  bool moved = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t slot = startSlot + i;
    const uint32_t id = objs[i] != nullptr ? objs[i]->id : 0;
    // Binding the same view again changes nothing in GL, as long as its
    // texture still shows that view's levels.
    if (m_ctx.views[slot] == id && (objs[i] == nullptr || ObjectAs<GLTextureObj>(objs[i]->texture)->levelsView == id)) {
      continue;
    }
    Bind(&m_ctx.views[slot], id);
    moved = true;
    glActiveTexture(GL_TEXTURE0 + slot);
    // A texture unit holds one binding per target. Both are cleared, so that a slot going from a
    // multisampled to a plain texture does not keep the old one beside the new.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    if (objs[i] == nullptr) continue;
    auto* tex = ObjectAs<GLTextureObj>(objs[i]->texture);
    glBindTexture(tex->target, tex->name);
    if (tex->target == GL_TEXTURE_2D) {
      // The level range belongs to the GL texture, not to the view, so the view bound last sets
      // it: firstMip 2 with mipCount 3 gives levels 2 to 4. Multisampled textures have no mip
      // levels and skip this.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, GLint(objs[i]->firstMip));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(objs[i]->firstMip + objs[i]->mipCount - 1));
    }
    // Records whose range the texture now shows. The early exit above compares against it, so a
    // view is bound anew after another view of the same texture has moved the range.
    tex->levelsView = id;
  }
  // Leaves the slot units: a later glBindTexture with one of them active would replace the texture
  // a shader samples there.
  if (moved) glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  return kGpuOk;
}

int32_t CGpuGLDevice::PSSetSamplers(uint32_t startSlot, uint32_t count, const GpuSamplerState* samplers) {
  GL_ENTER();
  if (startSlot > kStages || count > kStages - startSlot || (count > 0 && samplers == nullptr)) {
    return kGpuErrInvalidArg;
  }
  GLSamplerObj* objs[kStages] = {};
  for (uint32_t i = 0; i < count; ++i) {
    objs[i] = Get<GLSamplerObj>(samplers[i].value, GpuObjectKind::SamplerState);
    if (objs[i] == nullptr && samplers[i]) return kGpuErrInvalidArg;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Bind(&m_ctx.samplers[startSlot + i], objs[i] != nullptr ? objs[i]->id : 0);
    // An empty slot gets m_defaultSampler rather than 0, because with sampler 0 GL would take
    // filtering and wrapping from the texture's own parameters.
    glBindSampler(startSlot + i, objs[i] != nullptr ? objs[i]->name : m_defaultSampler);
  }
  return kGpuOk;
}

// Checks all handles before it touches m_ctx, then replaces the complete set of targets and
// attaches them at once.
int32_t CGpuGLDevice::OMSetRenderTargets(uint32_t count, const GpuRenderTargetView* views, GpuDepthStencilView depth) {
  GL_ENTER();
  if (count > 4 || (count > 0 && views == nullptr)) return kGpuErrInvalidArg;
  uint32_t ids[4] = {};
  for (uint32_t i = 0; i < count; ++i) {
    auto* view = Get<GLViewObj>(views[i].value, GpuObjectKind::RenderTargetView);
    if (view == nullptr && views[i]) return kGpuErrInvalidArg;
    ids[i] = view != nullptr ? view->id : 0;
  }
  auto* dsv = Get<GLViewObj>(depth.value, GpuObjectKind::DepthStencilView);
  if (dsv == nullptr && depth) return kGpuErrInvalidArg;
  // Goes over all four slots, not just count: ids starts as zeros, so slots past the given ones
  // are unbound. A call with count 0 and a null depth view removes everything.
  for (uint32_t i = 0; i < 4; ++i) Bind(&m_ctx.targets[i], ids[i]);
  Bind(&m_ctx.depth, dsv != nullptr ? dsv->id : 0);
  AttachTargets();
  return kGpuOk;
}

int32_t CGpuGLDevice::OMSetBlendState(GpuBlendState state, const float blendFactor[4], uint32_t sampleMask) {
  GL_ENTER();
  auto* obj = Get<GLBlendObj>(state.value, GpuObjectKind::BlendState);
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  Bind(&m_ctx.blend, obj != nullptr ? obj->id : 0);
  // A null factor means 1 in all four channels.
  for (int i = 0; i < 4; ++i) m_ctx.blendFactor[i] = blendFactor != nullptr ? blendFactor[i] : 1.0f;
  // All bits set means every sample is kept, so the mask is switched off. Any other value, 0
  // included, limits which samples a draw can write.
  if (sampleMask != 0xFFFFFFFFu) {
    glEnable(GL_SAMPLE_MASK);
    glSampleMaski(0, sampleMask);
  } else {
    glDisable(GL_SAMPLE_MASK);
  }
  ApplyBlend();
  return kGpuOk;
}

int32_t CGpuGLDevice::OMSetDepthStencilState(GpuDepthStencilState state, uint32_t stencilRef) {
  GL_ENTER();
  auto* obj = Get<GLDepthStencilObj>(state.value, GpuObjectKind::DepthStencilState);
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  Bind(&m_ctx.depthStencil, obj != nullptr ? obj->id : 0);
  // Stored before ApplyDepthStencil, because GL takes the reference in the same call as the
  // compare function and read mask.
  m_ctx.stencilRef = stencilRef;
  ApplyDepthStencil();
  return kGpuOk;
}

int32_t CGpuGLDevice::RSSetState(GpuRasterizerState state) {
  GL_ENTER();
  auto* obj = Get<GLRasterizerObj>(state.value, GpuObjectKind::RasterizerState);
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  Bind(&m_ctx.rasterizer, obj != nullptr ? obj->id : 0);
  // This also re-evaluates viewport and scissor, since the object carries the scissor switch.
  ApplyRasterizer();
  return kGpuOk;
}

int32_t CGpuGLDevice::RSSetViewports(uint32_t count, const GpuViewport* viewports) {
  GL_ENTER();
  // One viewport at most. A count of 0 is accepted and removes the current one.
  if (count > 1 || (count == 1 && viewports == nullptr)) return kGpuErrInvalidArg;
  if (count == 1) {
    const GpuViewport& v = viewports[0];
    // Written as the negation of what is allowed, so that a NaN in the size or depth fields fails
    // a comparison and is refused. The top-left corner is unrestricted and may be negative.
    if (!(v.width >= 0 && v.height >= 0 && v.minDepth >= 0 && v.maxDepth <= 1 && v.minDepth <= v.maxDepth)) {
      return kGpuErrInvalidArg;
    }
    m_ctx.viewport = v;
  }
  m_ctx.hasViewport = count == 1;
  ApplyViewportScissor();
  return kGpuOk;
}

int32_t CGpuGLDevice::RSSetScissorRects(uint32_t count, const GpuRect* rects) {
  GL_ENTER();
  if (count > 1 || (count == 1 && rects == nullptr)) return kGpuErrInvalidArg;
  if (count == 1) m_ctx.scissor = rects[0];
  // After a count of 0, a rasteriser state with scissoring on lets nothing through, while one with
  // it off still draws everywhere.
  m_ctx.hasScissor = count == 1;
  ApplyViewportScissor();
  return kGpuOk;
}

// ---- clears and draws ------------------------------------------------------------------------

int32_t CGpuGLDevice::ClearRenderTargetView(GpuRenderTargetView view, const float rgba[4]) {
  GL_ENTER();
  auto* obj = Get<GLViewObj>(view.value, GpuObjectKind::RenderTargetView);
  if (obj == nullptr || rgba == nullptr) return kGpuErrInvalidArg;
  const auto* tex = ObjectAs<GLTextureObj>(obj->texture);
  // A clear ignores viewport, scissor and write mask, as on Direct3D.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
  // Attaches just the view's first level to the scratch framebuffer, so a texture can be cleared
  // without being a bound target and the attachments of m_drawFbo stay untouched.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, tex->target, tex->name, GLint(obj->firstMip));
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLFormat f;
  GLFormat_Get(obj->format, &f);
  // An integer format must be cleared with integer values; the float form is undefined for it in
  // GL. The casts drop the fraction, so 3.7 clears to 3.
  if (f.integer) {
    const GLuint values[4] = {GLuint(rgba[0]), GLuint(rgba[1]), GLuint(rgba[2]), GLuint(rgba[3])};
    glClearBufferuiv(GL_COLOR, 0, values);
  } else {
    glClearBufferfv(GL_COLOR, 0, rgba);
  }
  // Detached so that the scratch framebuffer does not hold on to the texture after the clear.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  // These two calls undo the overrides above: ApplyBlend restores the colour mask, and
  // ApplyViewportScissor turns the scissor test on again with its box.
  ApplyBlend();
  ApplyViewportScissor();
  return kGpuOk;
}

int32_t CGpuGLDevice::ClearDepthStencilView(GpuDepthStencilView view, uint32_t flags, float depth, uint8_t stencil) {
  GL_ENTER();
  auto* obj = Get<GLViewObj>(view.value, GpuObjectKind::DepthStencilView);
  // At least one of the two flags has to be given, and no unknown bits.
  if (obj == nullptr || flags == 0 || (flags & ~(kGpuClearDepth | kGpuClearStencil)) != 0) return kGpuErrInvalidArg;
  // The depth value is checked only when depth is cleared, so a stencil-only clear may pass
  // anything. The negated form also refuses NaN.
  if ((flags & kGpuClearDepth) != 0 && !(depth >= 0.0f && depth <= 1.0f)) return kGpuErrInvalidArg;
  const auto* tex = ObjectAs<GLTextureObj>(obj->texture);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, tex->target, tex->name,
                         GLint(obj->firstMip));
  const GLenum none = GL_NONE;
  // The scratch framebuffer has only a depth-stencil attachment here, so colour output is switched
  // off.
  glDrawBuffers(1, &none);
  glDisable(GL_SCISSOR_TEST);
  // GL applies the depth and stencil write masks to clears too; without these two calls, a bound
  // state with writes off would make the clear do nothing.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // Clearing both goes through the one call that takes a depth and a stencil value together. The
  // single-aspect calls below leave the other aspect's contents as they are.
  if (flags == (kGpuClearDepth | kGpuClearStencil)) {
    glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
  } else if ((flags & kGpuClearDepth) != 0) {
    glClearBufferfv(GL_DEPTH, 0, &depth);
  } else {
    const GLint value = stencil;
    glClearBufferiv(GL_STENCIL, 0, &value);
  }
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  // Puts back the write masks of the bound state. Leaving them open would let later draws write
  // depth or stencil that their state protects.
  ApplyDepthStencil();
  ApplyViewportScissor();
  return kGpuOk;
}

int32_t CGpuGLDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
  GL_ENTER();
  // Ids of 0 mean nothing is bound. Checking here lets ProgramFor and the input setup below use
  // both shaders without null tests.
  if (m_ctx.vertexShader == 0 || m_ctx.pixelShader == 0 || m_ctx.topology == kGpuTopologyUndefined) {
    return Refuse(kGpuErrInvalidArg, "Draw: no shaders or no topology");
  }
  // The common case of repeated draws with the same pair skips both the lookup and the program
  // switch.
  if (m_linkedVs != m_ctx.vertexShader || m_linkedPs != m_ctx.pixelShader) {
    GLProgram* program = ProgramFor(m_ctx.vertexShader, m_ctx.pixelShader);
    // ProgramFor has already reported why on first use. The linked ids are not updated, so the
    // pair is looked up again next time.
    if (!program->ok) return kGpuErrInvalidArg;
    glUseProgram(program->name);
    m_linkedVs = m_ctx.vertexShader;
    m_linkedPs = m_ctx.pixelShader;
  }
  // The split offset has two parts: pointerBase goes into the attribute pointers and first into
  // glDrawArrays. Moving through a buffer can then change just first and leave the pointers alone.
  const InputSplit split = SplitInputOffset(m_ctx.offset, m_ctx.stride, startVertex);
  if (split.pointerBase != m_pointerBase) m_inputDirty = true;
  if (m_inputDirty) {
    const auto* vs = ObjectAs<GLShaderObj>(m_ctx.vertexShader);
    const auto* layout = ObjectAs<GLLayoutObj>(m_ctx.layout);
    const auto* buffer = ObjectAs<GLBufferObj>(m_ctx.vertexBuffer);
    const auto& inputs = vs->info.inputs;
    // A shader without inputs, for example one that works from gl_VertexID, may draw with neither
    // layout nor buffer.
    if (!inputs.empty() && (layout == nullptr || buffer == nullptr)) {
      return Refuse(kGpuErrInvalidArg, "Draw: the vertex shader reads input, no layout or buffer");
    }
    // glVertexAttribPointer captures whichever buffer is bound to this target at the time of the
    // call, so the bind must come before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, buffer != nullptr ? buffer->name : 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const GLLayoutObj::Element* e = nullptr;
      for (const GLLayoutObj::Element& candidate : layout->elements) {
        // Inputs are matched by semantic name and index, not by position in the layout, so a
        // layout may list its elements in another order or hold extra ones. If two match, the
        // later one is taken.
        if (candidate.index == inputs[i].index &&
            GpuShaderCode_SemanticEquals(candidate.semantic, inputs[i].semantic)) {
          e = &candidate;
        }
      }
      if (e == nullptr) {
        // Returning here leaves m_inputDirty set, so pointers already changed by earlier turns of
        // the loop are all specified again by the next draw.
        return Refuse(kGpuErrInvalidArg, "Draw: the layout does not provide %s%u", inputs[i].semantic.c_str(),
                      inputs[i].index);
      }
      const auto location = GLuint(i);
      const auto* at = reinterpret_cast<const void*>(uintptr_t(split.pointerBase) + e->offset);
      const auto stride = GLsizei(m_ctx.stride);
      switch (e->format) {
        case kGpuFormatR8G8B8A8Unorm:
          glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
          break;
        case kGpuFormatR8G8B8A8Uint:
          glVertexAttribIPointer(location, 4, GL_UNSIGNED_BYTE, stride, at);
          break;
        default:
          glVertexAttribPointer(location, GLint(GpuFormat_VertexBytes(e->format) / 4), GL_FLOAT, GL_FALSE, stride, at);
          break;
      }
      glEnableVertexAttribArray(location);
    }
    // Switches off arrays a previous shader with more inputs left enabled; they would otherwise
    // still point at that draw's data.
    for (size_t i = inputs.size(); i < 16; ++i) glDisableVertexAttribArray(GLuint(i));
    // Cleared only once all attributes are in place, together with the base they were built from,
    // which the next draw compares against.
    m_inputDirty = false;
    m_pointerBase = split.pointerBase;
  }
  glDrawArrays(GLTopology(m_ctx.topology), split.first, GLsizei(vertexCount));
  return kGpuOk;
}

// ---- data paths ------------------------------------------------------------------------------

namespace {

// At most one pointer is set. Both are null when the handle is of another kind or does not
// resolve, and callers test for that.
struct GLResource {
  GLBufferObj* buffer = nullptr;
  GLTextureObj* texture = nullptr;
};

GLResource GLFindResource(CGpuGLDevice* d, uint64_t handle) {
  GLResource r;
  if (GpuHandle_Kind(handle) == GpuObjectKind::Buffer) {
    r.buffer = d->Get<GLBufferObj>(handle, GpuObjectKind::Buffer);
  } else if (GpuHandle_Kind(handle) == GpuObjectKind::Texture2D) {
    r.texture = d->Get<GLTextureObj>(handle, GpuObjectKind::Texture2D);
  }
  return r;
}

}  // namespace

int32_t CGpuGLDevice::UpdateSubresource(GpuResource resource, uint32_t subresource, const GpuBox* box, const void* data,
                                        uint32_t rowPitch, uint32_t depthPitch) {
  (void)depthPitch;
  GL_ENTER();
  GLResource r = GLFindResource(this, resource.value);
  if (data == nullptr) return kGpuErrInvalidArg;
  if (r.buffer != nullptr) {
    const uint32_t left = box != nullptr ? box->left : 0,
                   right = box != nullptr ? box->right : r.buffer->desc.byteWidth;
    // Name 0 marks a buffer with no GL storage, which this call refuses to update. A null box
    // covers the whole buffer.
    if (subresource != 0 || left > right || right > r.buffer->desc.byteWidth || r.buffer->name == 0) {
      return kGpuErrInvalidArg;
    }
    GLBufferObj* b = r.buffer;
    // The shadow is a copy of the buffer's current contents, valid only while shadowKnown is set.
    // If the new bytes equal the held ones the upload is skipped; otherwise the shadow is updated
    // with the same bytes that go to GL.
    if (b->shadowKnown) {
      uint8_t* held = b->shadow.data() + left;
      if (std::memcmp(held, data, right - left) == 0) return kGpuOk;
      std::memcpy(held, data, right - left);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, left, right - left, data);
    return kGpuOk;
  }
  GLTextureObj* t = r.texture;
  // Multisampled textures and those held only in cpu storage cannot be written this way.
  if (t == nullptr || subresource >= t->desc.mipLevels || t->name == 0 || t->target != GL_TEXTURE_2D) {
    return kGpuErrInvalidArg;
  }
  const uint32_t w = GpuFormat_MipSize(t->desc.width, subresource), h = GpuFormat_MipSize(t->desc.height, subresource);
  GpuBox b;
  if (box != nullptr) {
    b = *box;
  } else {
    b.right = w;
    b.bottom = h;
  }
  if (b.left > b.right || b.top > b.bottom || b.right > w || b.bottom > h) return kGpuErrInvalidArg;
  // An empty box inside the level counts as success and writes nothing.
  if (b.right == b.left || b.bottom == b.top) return kGpuOk;
  const uint32_t bw = b.right - b.left, bh = b.bottom - b.top;
  // The pitch matters only from the second row on. An 8 x 4 region of BC1 is one row of blocks and
  // accepts any pitch; 8 x 8 is two rows and needs at least 16 bytes.
  if (GpuFormat_RowCount(t->desc.format, bh) > 1 && rowPitch < GpuFormat_RowBytes(t->desc.format, bw)) {
    return kGpuErrInvalidArg;
  }
  WriteRegion(t, subresource, b.left, b.top, bw, bh, static_cast<const uint8_t*>(data), rowPitch);
  return kGpuOk;
}

namespace {

// Copies a texel region of one level to another, whichever side lives in GL.
int32_t GLCopyRegion(CGpuGLDevice* d, GLTextureObj* dst, uint32_t dl, uint32_t dx, uint32_t dy, GLTextureObj* src,
                     uint32_t sl, const GpuBox& box) {
  const GpuFormat format = src->desc.format;
  const GpuFormatInfo* info = GpuFormat_Info(format);
  const uint32_t w = box.right - box.left, h = box.bottom - box.top;
  // An empty region is done before any GL call or read-back is made.
  if (w == 0 || h == 0) return kGpuOk;
  const bool srcGL = src->name != 0, dstGL = dst->name != 0;
  // With both sides in GL the copy stays on the GPU and moves raw texels without conversion.
  if (srcGL && dstGL) {
    glCopyImageSubData(src->name, src->target, GLint(sl), GLint(box.left), GLint(box.top), 0, dst->name, dst->target,
                       GLint(dl), GLint(dx), GLint(dy), 0, GLsizei(w), GLsizei(h), 1);
    return kGpuOk;
  }
  const uint32_t bs = info->blockSize;
  const uint32_t srcRow = GpuFormat_RowBytes(format, GpuFormat_MipSize(src->desc.width, sl));
  std::vector<uint8_t> read;
  // Reads back the entire source level even for a small box, so srcRow is the pitch of the full
  // level.
  if (srcGL && !d->ReadLevel(src, sl, &read)) return kGpuErrInvalidArg;
  // A reference, so a source already in cpu storage is used in place without copying the level.
  const std::vector<uint8_t>& from = srcGL ? read : src->cpu[sl];
  if (dstGL) {
    // The start is found in blocks. For a BC1 level 256 wide, srcRow is 512; a box at left 8, top
    // 4 begins at 1 * 512 + 2 * 8 = 528.
    d->WriteRegion(dst, dl, dx, dy, w, h,
                   from.data() + static_cast<size_t>(box.top / bs) * srcRow +
                       static_cast<size_t>(box.left / bs) * info->elementBytes,
                   srcRow);
  } else {
    // Sizes round up, so a 2 x 2 level of a compressed format still copies its one full block.
    GLCopyBlocks(from, srcRow, box.left / bs, box.top / bs, &dst->cpu[dl],
                 GpuFormat_RowBytes(format, GpuFormat_MipSize(dst->desc.width, dl)), dx / bs, dy / bs,
                 (w + bs - 1) / bs, (h + bs - 1) / bs, info->elementBytes);
  }
  return kGpuOk;
}

}  // namespace

int32_t CGpuGLDevice::CopyResource(GpuResource destination, GpuResource source) {
  GL_ENTER();
  GLResource d = GLFindResource(this, destination.value), s = GLFindResource(this, source.value);
  if (d.buffer != nullptr && s.buffer != nullptr) {
    if (d.buffer->desc.byteWidth != s.buffer->desc.byteWidth) return kGpuErrInvalidArg;
    // The copy changes the destination without passing through its shadow. Were the shadow still
    // trusted, a later UpdateSubresource could skip an upload that is needed.
    d.buffer->shadowKnown = false;
    const auto size = GLsizeiptr(s.buffer->desc.byteWidth);
    // Four cases, by where each side lives: GPU to GPU, GL read back into cpu storage, cpu storage
    // uploaded to GL, and a plain vector copy.
    if (d.buffer->name != 0 && s.buffer->name != 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, s.buffer->name);
      glBindBuffer(GL_COPY_WRITE_BUFFER, d.buffer->name);
      glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size);
    } else if (d.buffer->name == 0 && s.buffer->name != 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, s.buffer->name);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, d.buffer->cpu.data());
    } else if (d.buffer->name != 0) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, d.buffer->name);
      glBufferSubData(GL_COPY_WRITE_BUFFER, 0, size, s.buffer->cpu.data());
    } else {
      d.buffer->cpu = s.buffer->cpu;
    }
    return kGpuOk;
  }
  // Also reached when one side is a buffer and the other a texture; the null tests refuse that
  // mix.
  if (d.texture == nullptr || s.texture == nullptr || d.texture->desc.width != s.texture->desc.width ||
      d.texture->desc.height != s.texture->desc.height || d.texture->desc.mipLevels != s.texture->desc.mipLevels ||
      d.texture->desc.sampleDesc.count != s.texture->desc.sampleDesc.count) {
    return kGpuErrInvalidArg;
  }
  // Copies level by level, each at its own size. A failure part way returns at once and leaves the
  // earlier levels copied.
  for (uint32_t level = 0; level < s.texture->desc.mipLevels; ++level) {
    GpuBox box;
    box.right = GpuFormat_MipSize(s.texture->desc.width, level);
    box.bottom = GpuFormat_MipSize(s.texture->desc.height, level);
    const int32_t result = GLCopyRegion(this, d.texture, level, 0, 0, s.texture, level, box);
    if (result != kGpuOk) return result;
  }
  return kGpuOk;
}

int32_t CGpuGLDevice::CopySubresourceRegion(GpuResource destination, uint32_t destSubresource, uint32_t x, uint32_t y,
                                            uint32_t z, GpuResource source, uint32_t sourceSubresource,
                                            const GpuBox* sourceBox) {
  GL_ENTER();
  GLResource d = GLFindResource(this, destination.value), s = GLFindResource(this, source.value);
  // There are only two-dimensional textures and buffers here, so any depth offset is an error.
  if (z != 0) return kGpuErrInvalidArg;
  if (d.buffer != nullptr && s.buffer != nullptr) {
    const uint32_t left = sourceBox != nullptr ? sourceBox->left : 0;
    const uint32_t right = sourceBox != nullptr ? sourceBox->right : s.buffer->desc.byteWidth;
    // The sum is taken in 64 bits, so an x close to the 32-bit limit cannot wrap round and appear
    // to fit.
    if (left > right || right > s.buffer->desc.byteWidth || uint64_t(x) + (right - left) > d.buffer->desc.byteWidth) {
      return kGpuErrInvalidArg;
    }
    // As in CopyResource, the destination's shadow no longer describes its contents.
    d.buffer->shadowKnown = false;
    // The bytes pass through system memory, so overlapping ranges of one buffer copy correctly:
    // the read is complete before the write begins. Reading from a GL buffer can make the CPU wait
    // for the GPU.
    std::vector<uint8_t> bytes(right - left);
    if (s.buffer->name != 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, s.buffer->name);
      glGetBufferSubData(GL_COPY_READ_BUFFER, left, GLsizeiptr(bytes.size()), bytes.data());
    } else {
      std::memcpy(bytes.data(), s.buffer->cpu.data() + left, bytes.size());
    }
    if (d.buffer->name != 0) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, d.buffer->name);
      glBufferSubData(GL_COPY_WRITE_BUFFER, x, GLsizeiptr(bytes.size()), bytes.data());
    } else {
      std::memcpy(d.buffer->cpu.data() + x, bytes.data(), bytes.size());
    }
    return kGpuOk;
  }
  if (d.texture == nullptr || s.texture == nullptr || destSubresource >= d.texture->desc.mipLevels ||
      sourceSubresource >= s.texture->desc.mipLevels) {
    return kGpuErrInvalidArg;
  }
  // The box is measured against the source level and the target position against the destination
  // level, as the two may differ in size: level 2 of a 256-wide texture is 64 wide.
  const uint32_t sw = GpuFormat_MipSize(s.texture->desc.width, sourceSubresource);
  const uint32_t sh = GpuFormat_MipSize(s.texture->desc.height, sourceSubresource);
  const uint32_t dw = GpuFormat_MipSize(d.texture->desc.width, destSubresource);
  const uint32_t dh = GpuFormat_MipSize(d.texture->desc.height, destSubresource);
  GpuBox box;
  if (sourceBox != nullptr) {
    box = *sourceBox;
  } else {
    box.right = sw;
    box.bottom = sh;
  }
  if (box.left > box.right || box.top > box.bottom || box.right > sw || box.bottom > sh ||
      x + (box.right - box.left) > dw || y + (box.bottom - box.top) > dh) {
    return kGpuErrInvalidArg;
  }
  return GLCopyRegion(this, d.texture, destSubresource, x, y, s.texture, sourceSubresource, box);
}

int32_t CGpuGLDevice::ResolveSubresource(GpuTexture2D destination, uint32_t destSubresource, GpuTexture2D source,
                                         uint32_t sourceSubresource, GpuFormat format) {
  (void)format;
  GL_ENTER();
  auto* d = Get<GLTextureObj>(destination.value, GpuObjectKind::Texture2D);
  auto* s = Get<GLTextureObj>(source.value, GpuObjectKind::Texture2D);
  // The source must be multisampled and the destination a plain GL texture of the same base size.
  if (d == nullptr || s == nullptr || d->name == 0 || s->target != GL_TEXTURE_2D_MULTISAMPLE ||
      d->target != GL_TEXTURE_2D || sourceSubresource != 0 || d->desc.width != s->desc.width ||
      d->desc.height != s->desc.height) {
    return kGpuErrInvalidArg;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, s->name, 0);
  // A blit reads and writes through separate framebuffer bindings, so the source and the
  // destination each need a scratch framebuffer of their own.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo2);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->name, GLint(destSubresource));
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  // The scissor test clips blits as well, so it is off for the copy and ApplyViewportScissor turns
  // it on again at the end.
  glDisable(GL_SCISSOR_TEST);
  const auto w = GLint(d->desc.width), h = GLint(d->desc.height);
  // Blitting from a multisampled to a single-sampled framebuffer is what combines the samples.
  // Both rectangles are the same, since GL does not scale such a blit.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // GL_FRAMEBUFFER binds for reading and drawing alike, which replaces both scratch bindings in
  // one call.
  glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
  ApplyViewportScissor();
  return kGpuOk;
}

int32_t CGpuGLDevice::Map(GpuResource resource, uint32_t subresource, GpuMapType type, uint32_t flags,
                          GpuMappedSubresource* out) {
  (void)flags;
  // Cleared before any check, so a caller that ignores a refusal does not find a stale pointer
  // from an earlier map.
  if (out != nullptr) *out = GpuMappedSubresource();
  GL_ENTER();
  GLResource r = GLFindResource(this, resource.value);
  if (out == nullptr) return kGpuErrInvalidArg;
  if (r.buffer != nullptr) {
    GLBufferObj* b = r.buffer;
    // A buffer can be mapped once at a time; Unmap has to come before the next Map.
    if (subresource != 0 || b->mapped) return kGpuErrInvalidArg;
    b->shadowKnown = false;  // the caller writes what it likes
    // Staging buffers hand out their cpu storage directly, with no GL call, for any map type.
    if (b->desc.usage == kGpuUsageStaging) {
      out->data = b->cpu.data();
    } else if (b->desc.usage == kGpuUsageDynamic && (type == kGpuMapWriteDiscard || type == kGpuMapWriteNoOverwrite)) {
      // Discard orphans the storage draws still read; no-overwrite promises
      // not to touch what they read, so neither waits for them.
      glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
      if (type == kGpuMapWriteDiscard) {
        // Giving the buffer new storage leaves the old block to the draws already queued. Without
        // it, the unsynchronised map below would overwrite data they have yet to read.
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b->desc.byteWidth), nullptr, GL_DYNAMIC_DRAW);
      }
      out->data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(b->desc.byteWidth),
                                   GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
      // The mapped flag is not yet set here, so the caller can try again without an Unmap.
      if (out->data == nullptr) return kGpuErrOutOfMemory;
    } else {
      return Refuse(kGpuErrInvalidArg, "Map: buffer #%u cannot be mapped that way", b->id);
    }
    b->mapped = true;
    out->rowPitch = out->depthPitch = b->desc.byteWidth;
    return kGpuOk;
  }
  GLTextureObj* t = r.texture;
  // Only textures that keep cpu storage can be mapped, and each mip level has its own mapped flag,
  // so different levels may be open at once.
  if (t == nullptr || subresource >= t->desc.mipLevels || t->mapped[subresource] || t->cpu.empty()) {
    return Refuse(kGpuErrInvalidArg, "Map: texture cannot be mapped");
  }
  // A dynamic texture accepts discard alone, and the caller should write the complete level,
  // because Unmap uploads all of it.
  if (t->desc.usage == kGpuUsageDynamic && type != kGpuMapWriteDiscard) return kGpuErrInvalidArg;
  t->mapped[subresource] = true;
  const uint32_t w = GpuFormat_MipSize(t->desc.width, subresource), h = GpuFormat_MipSize(t->desc.height, subresource);
  out->data = t->cpu[subresource].data();
  // Rows are packed without padding. A 256 x 256 BC1 level has a row pitch of 512 and 64 block
  // rows, so depthPitch is 32768.
  out->rowPitch = GpuFormat_RowBytes(t->desc.format, w);
  out->depthPitch = out->rowPitch * GpuFormat_RowCount(t->desc.format, h);
  return kGpuOk;
}

int32_t CGpuGLDevice::Unmap(GpuResource resource, uint32_t subresource) {
  GL_ENTER();
  GLResource r = GLFindResource(this, resource.value);
  if (r.buffer != nullptr) {
    if (!r.buffer->mapped) return kGpuErrInvalidArg;
    r.buffer->mapped = false;
    // A buffer without a GL name was written straight in its cpu storage, so there is nothing to
    // release.
    if (r.buffer->name != 0) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, r.buffer->name);
      glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    return kGpuOk;
  }
  GLTextureObj* t = r.texture;
  if (t == nullptr || subresource >= t->mapped.size() || !t->mapped[subresource]) return kGpuErrInvalidArg;
  t->mapped[subresource] = false;
  // The caller wrote into cpu storage, so the whole level goes to GL now. A texture without a GL
  // name keeps its data there and needs no upload.
  if (t->name != 0) {
    const uint32_t w = GpuFormat_MipSize(t->desc.width, subresource);
    const uint32_t h = GpuFormat_MipSize(t->desc.height, subresource);
    WriteRegion(t, subresource, 0, 0, w, h, t->cpu[subresource].data(), GpuFormat_RowBytes(t->desc.format, w));
  }
  return kGpuOk;
}

int32_t CGpuGLDevice::Flush() {
  GL_ENTER();
  // Hands the queued commands to the driver but does not wait for them to finish.
  glFlush();
  return kGpuOk;
}
