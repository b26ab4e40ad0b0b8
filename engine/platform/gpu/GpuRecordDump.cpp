// The text form of a recording, which golden tests compare byte for byte.
// Everything printed is a pure function of the command stream: object ids
// (handed out in call order), descriptions, numbers with nine significant
// digits, constant words in hex. No address, time or float rounding that
// depends on the build reaches it.
#include <cstring>
#include <string>

#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuRecorderImpl.h"

using namespace gpurec;

namespace {

// Any value outside the five cases, kGpuTopologyUndefined included, prints as "undefined", so an
// unset topology still gives a complete draw line.
const char* TopologyName(GpuTopology topology) {
  switch (topology) {
    case kGpuTopologyPointList:
      return "point_list";
    case kGpuTopologyLineList:
      return "line_list";
    case kGpuTopologyLineStrip:
      return "line_strip";
    case kGpuTopologyTriangleList:
      return "triangle_list";
    case kGpuTopologyTriangleStrip:
      return "triangle_strip";
    default:
      return "undefined";
  }
}

// An unbound slot (buffer id 0) prints nothing, so AppendDraw can walk the whole slot table and
// list just the bound ones. A bound slot must carry its bytes, because they are dereferenced
// without a test.
void AppendConstants(std::string* out, const char* stage, uint32_t slot, const GpuRecordConstants& c) {
  if (c.buffer == 0) return;
  *out += Format("  %s cb%u buf#%u:", stage, slot, c.buffer);
  const std::vector<uint8_t>& bytes = *c.bytes;
  // Whole 32-bit words only; a tail shorter than four bytes is left out. A new row begins every 64
  // bytes: an 80-byte buffer prints 16 words after the heading and 4 on the next line.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t word;
    // Copied rather than read through a cast, since the byte vector promises no uint32_t object
    // there. The word keeps the host's byte order, so 1.0f prints as 3f800000.
    std::memcpy(&word, bytes.data() + at, 4);
    *out += Format(at % 64 == 0 && at > 0 ? "\n    %08x" : " %08x", word);
  }
  *out += "\n";
}

// State shared with the snapshot comes from draw.state, while topology, counts and the vertex
// offset come from the record itself. The state pointer must be set here, although ElementBytes
// tolerates a null one. Golden files hold this text, so a changed space or field order breaks
// them.
void AppendDraw(std::string* out, uint32_t index, const GpuDrawRecord& draw) {
  const GpuDrawState& d = *draw.state;
  *out += Format("draw %u: %s count=%u start=%u vs#%u ps#%u layout#%u vb#%u stride=%u offset=%u\n", index,
                 TopologyName(draw.topology), draw.vertexCount, draw.startVertex, d.vertexShader, d.pixelShader,
                 d.inputLayout, d.vertexBuffer, d.stride, draw.vertexOffset);
  const GpuBlendDesc& b = d.blend;
  *out += Format(
      "  blend: enable=%d src=%u dst=%u op=%u srcA=%u dstA=%u opA=%u mask=%x a2c=%d factor=(%.9g, %.9g, "
      "%.9g, %.9g) sampleMask=%08x\n",
      b.blendEnable, b.srcBlend, b.destBlend, b.blendOp, b.srcBlendAlpha, b.destBlendAlpha, b.blendOpAlpha,
      b.renderTargetWriteMask, b.alphaToCoverageEnable, d.blendFactor[0], d.blendFactor[1], d.blendFactor[2],
      d.blendFactor[3], d.sampleMask);
  const GpuDepthStencilDesc& z = d.depthStencil;
  *out += Format(
      "  depth: enable=%d write=%d func=%u stencil=%d read=%02x write=%02x fail=%u depthFail=%u pass=%u "
      "func=%u ref=%u\n",
      z.depthEnable, z.depthWriteAll, z.depthFunc, z.stencilEnable, z.stencilReadMask, z.stencilWriteMask,
      z.face.failOp, z.face.depthFailOp, z.face.passOp, z.face.func, d.stencilRef);
  const GpuRasterizerDesc& r = d.rasterizer;
  *out += Format("  raster: fill=%u cull=%u ccw=%d bias=%d clamp=%.9g slope=%.9g clip=%d scissor=%d ms=%d aa=%d\n",
                 r.fillMode, r.cullMode, r.frontCounterClockwise, r.depthBias, r.depthBiasClamp, r.slopeScaledDepthBias,
                 r.depthClipEnable, r.scissorEnable, r.multisampleEnable, r.antialiasedLineEnable);
  if (d.hasViewport) {
    const GpuViewport& v = d.viewport;
    *out += Format("  viewport: (%.9g, %.9g) %.9g x %.9g depth %.9g..%.9g\n", v.topLeftX, v.topLeftY, v.width, v.height,
                   v.minDepth, v.maxDepth);
  }
  if (d.hasScissor) {
    *out += Format("  scissor: (%d, %d)-(%d, %d)\n", d.scissor.left, d.scissor.top, d.scissor.right, d.scissor.bottom);
  }
  *out += "  targets:";
  // All four slots print, an empty one as "-", so the position on the line tells the slot number.
  for (int i = 0; i < 4; ++i) {
    *out += d.targets[i] != 0 ? Format(" rtv#%u(tex#%u)", d.targets[i], d.targetTextures[i]) : std::string(" -");
  }
  *out += d.depthView != 0 ? Format(" dsv#%u(tex#%u)\n", d.depthView, d.depthTexture) : std::string(" dsv -\n");
  for (uint32_t i = 0; i < kGpuRecordStages; ++i) {
    const GpuRecordStage& s = d.stages[i];
    // A stage is skipped only when both ids are 0. A sampler bound without a view still prints, as
    // srv#0(tex#0).
    if (s.view == 0 && s.sampler == 0) continue;
    *out += Format("  stage %u: srv#%u(tex#%u)", i, s.view, s.texture);
    if (s.sampler != 0) {
      const GpuSamplerDesc& x = s.samplerDesc;
      *out += Format(" sampler#%u filter=%x address=%u,%u,%u bias=%.9g aniso=%u cmp=%u lod=%.9g..%.9g", s.sampler,
                     x.filter, x.addressU, x.addressV, x.addressW, x.mipLodBias, x.maxAnisotropy, x.comparisonFunc,
                     x.minLod, x.maxLod);
    } else {
      *out += " sampler default";
    }
    *out += "\n";
  }
  for (uint32_t slot = 0; slot < kGpuRecordConstantSlots; ++slot) AppendConstants(out, "vs", slot, d.vsConstants[slot]);
  for (uint32_t slot = 0; slot < kGpuRecordConstantSlots; ++slot) AppendConstants(out, "ps", slot, d.psConstants[slot]);
  // Without a layout the bytes have no meaning, so no vertex lines appear. Otherwise there is one
  // line per vertex with every layout element on it.
  for (uint32_t v = 0; v < draw.vertexCount && !d.layout.empty(); ++v) {
    *out += Format("  v%u:", v);
    for (uint32_t e = 0; e < d.layout.size(); ++e) {
      const GpuRecordElement& element = d.layout[e];
      float values[4];
      // Decode gives 0 components when the element lies outside the vertex buffer. The dump then
      // shows empty parentheses, which keeps the bad read visible in the text.
      const uint32_t n = draw.Decode(v, e, values);
      *out += Format(" %s%u=(", element.semantic.c_str(), element.index);
      for (uint32_t k = 0; k < n; ++k) *out += Format(k == 0 ? "%.9g" : ", %.9g", values[k]);
      *out += ")";
    }
    *out += "\n";
  }
}

}  // namespace

const uint8_t* GpuDrawRecord::ElementBytes(uint32_t v, uint32_t e) const {
  if (vertexBytes == nullptr || state == nullptr || e >= state->layout.size() || v >= vertexCount) return nullptr;
  const GpuRecordElement& element = state->layout[e];
  // The product is widened to 64 bits so that a large vertex index cannot wrap back into the
  // buffer. With vertexOffset 32, stride 20, vertex 3 and element offset 12 the element starts at
  // 32 + 60 + 12 = 104, and a 12-byte element then needs a buffer of at least 116 bytes.
  const uint64_t at = vertexOffset + static_cast<uint64_t>(v) * state->stride + element.offset;
  if (at + GpuFormat_VertexBytes(element.format) > vertexBytes->size()) return nullptr;
  return vertexBytes->data() + at;
}

// Returns how many floats were written, 0 when the bytes are out of reach. Entries of out past
// that count keep their old values, so callers must stop at the count, as AppendDraw does.
uint32_t GpuDrawRecord::Decode(uint32_t v, uint32_t e, float out[4]) const {
  const uint8_t* bytes = ElementBytes(v, e);
  if (bytes == nullptr) return 0;
  const GpuFormat format = state->layout[e].format;
  switch (format) {
    case kGpuFormatR8G8B8A8Unorm:
      // Maps 0..255 onto 0..1: byte 51 becomes 0.2 and 255 becomes exactly 1.
      for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(bytes[i]) / 255.0f;
      return 4;
    case kGpuFormatR8G8B8A8Uint:
      for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(bytes[i]);
      return 4;
    default: {
      // Other formats are taken as packed 32-bit floats, so 12 bytes give three components. A
      // format wider than 16 bytes would overrun out.
      const uint32_t n = GpuFormat_VertexBytes(format) / 4;
      std::memcpy(out, bytes, n * 4);
      return n;
    }
  }
}

std::string CGpuRecordingDevice::Dump() const {
  std::string out;
  for (const GpuCommand& command : m->commands) {
    if (command.kind == GpuCommandKind::Draw) {
      // A draw command holds only an index into the draws list; its text is made here. EndFrame
      // renumbers these indices when it drops old frames.
      AppendDraw(&out, command.draw, m->draws[command.draw]);
    } else {
      out += command.text;
      out += "\n";
    }
  }
  return out;
}
