// The recording device's immediate context: bindings, clears, draws and the
// data paths (update, copy, resolve, map). Bindings hold inner references,
// so what is bound stays alive after its handle is released, as on Direct3D.
// A texture is never at once a bound view and a bound target: the binding
// that would make it so is refused.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuRecorderImpl.h"

using namespace gpurec;

namespace {

// Poison for storage handed out by a discarding map: code that expects the
// old contents reads garbage it can notice.
constexpr uint8_t kFreshByte = 0xCD;

// For formats whose blocks are one texel the figures are plain texels, so callers can handle
// compressed and uncompressed levels with the same row loop. A zero bw or bh is a valid, empty
// region.
struct Region {
  uint32_t bx, by, bw, bh;  // in blocks
};

// Checks a box against a level and turns it into blocks; compressed boxes
// must start on a block and end on one or at the level's edge.
bool BoxToBlocks(GpuFormat format, uint32_t levelW, uint32_t levelH, const GpuBox& box, Region* out) {
  // Right and bottom are exclusive, so they may equal the level's size. An empty box (left equal
  // to right) passes here and comes out with bw 0; callers decide what to do with it. Front 0 and
  // back 1 are demanded because the textures handled here are one slice deep.
  if (box.left > box.right || box.top > box.bottom || box.right > levelW || box.bottom > levelH || box.front != 0 ||
      box.back != 1) {
    return false;
  }
  const uint32_t bs = GpuFormat_Info(format)->blockSize;
  if (bs > 1) {
    if (box.left % bs != 0 || box.top % bs != 0) return false;
    // A level's size need not be a multiple of the block size, so the last block may be partial.
    // With blocks of 4 on a level 10 wide, a box from 4 to 10 is accepted, although 10 is not a
    // multiple of 4, while one from 4 to 9 is refused.
    if (box.right % bs != 0 && box.right != levelW) return false;
    if (box.bottom % bs != 0 && box.bottom != levelH) return false;
  }
  out->bx = box.left / bs;
  out->by = box.top / bs;
  // Rounds up so that a partial block at the edge counts as a whole one. For left 4, right 10 and
  // blocks of 4, bx is 1 and bw is (6 + 3) / 4 = 2.
  out->bw = (box.right - box.left + bs - 1) / bs;
  out->bh = (box.bottom - box.top + bs - 1) / bs;
  return true;
}

// Sets the far corner and leaves the other members at GpuBox's defaults. Those have to be a zero
// origin, front 0 and back 1, or BoxToBlocks would refuse the box.
GpuBox WholeLevel(uint32_t w, uint32_t h) {
  GpuBox box;
  box.right = w;
  box.bottom = h;
  return box;
}

// Decides whether texel data may be copied between two formats unchanged. Compatibility is asked
// in both directions and the depth pair is spelled out both ways round, so the answer does not
// depend on which texture is source and which destination.
bool SameFamily(GpuFormat a, GpuFormat b) {
  return a == b || GpuFormat_ViewCompatible(a, b) || GpuFormat_ViewCompatible(b, a) ||
         (a == kGpuFormatD24UnormS8Uint && b == kGpuFormatR24UnormX8Typeless) ||
         (b == kGpuFormatD24UnormS8Uint && a == kGpuFormatR24UnormX8Typeless);
}

}  // namespace

// ---- bindings -----------------------------------------------------------------

int32_t CGpuRecordingDevice::IASetInputLayout(GpuInputLayout layout) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<LayoutObj>(layout.value, GpuObjectKind::InputLayout, "IASetInputLayout");
  // An empty handle is a request to unbind and ends up as id 0. A handle that is set but does not
  // resolve to a layout is an error, and returning before Bind leaves the earlier binding in
  // place. The other single-object setters follow the same pattern.
  if (obj == nullptr && layout) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.layout, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::IASetPrimitiveTopology(GpuTopology topology) {
  GPU_CHECK_REMOVED();
  // The range test relies on the enum values from point list to triangle strip being consecutive.
  // Undefined cannot be set through here, so Draw sees it only while no topology has been chosen.
  if (topology < kGpuTopologyPointList || topology > kGpuTopologyTriangleStrip) {
    return m->Invalid("IASetPrimitiveTopology: unknown topology");
  }
  // stateDirty is not needed for this: the topology goes into each GpuDrawRecord and not into the
  // shared GpuDrawState, so draws that differ only in topology can still share a block.
  m->ctx.topology = topology;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::IASetVertexBuffer(GpuBuffer buffer, uint32_t stride, uint32_t offset) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<BufferObj>(buffer.value, GpuObjectKind::Buffer, "IASetVertexBuffer");
  if (obj == nullptr && buffer) return kGpuErrInvalidArg;
  if (obj != nullptr && (obj->desc.bindFlags & kGpuBindVertexBuffer) == 0) {
    return m->Fail(kGpuErrInvalidArg, "IASetVertexBuffer: buffer #%u is not a vertex buffer", obj->id);
  }
  m->Bind(&m->ctx.vertexBuffer, obj != nullptr ? obj->id : 0);
  m->ctx.stride = stride;
  // The stride is part of GpuDrawState, and Bind is told only the slot and the id. Binding the
  // same buffer again with another stride must therefore raise the flag here, or the next draw
  // would reuse a block with the old stride. The offset goes into the draw record's vertexOffset
  // instead.
  m->stateDirty = true;
  m->ctx.offset = offset;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::VSSetShader(GpuVertexShader shader) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<ShaderObj>(shader.value, GpuObjectKind::VertexShader, "VSSetShader");
  if (obj == nullptr && shader) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.vertexShader, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::PSSetShader(GpuPixelShader shader) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<ShaderObj>(shader.value, GpuObjectKind::PixelShader, "PSSetShader");
  if (obj == nullptr && shader) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.pixelShader, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

namespace {

// Shared by the vertex and pixel setters, which pass their own slot array and their name for the
// error text. It works in two passes: all handles are resolved and checked into ids, and only then
// is anything bound, so a bad handle in the middle of the list changes no slot.
int32_t SetConstants(CGpuRecordingDevice::Impl* m, uint32_t* slots, uint32_t start, uint32_t count,
                     const GpuBuffer* buffers, const char* call) {
  // Testing start first keeps the subtraction from wrapping below zero, and comparing count with
  // what is left avoids adding two large numbers. Of 14 slots, start 12 with count 2 passes, start
  // 12 with count 3 fails, and start 14 with count 0 is an accepted call that does nothing.
  if (start > kGpuRecordConstantSlots || count > kGpuRecordConstantSlots - start || (count > 0 && !buffers)) {
    return m->Fail(kGpuErrInvalidArg, "%s: slots %u+%u out of range", call, start, count);
  }
  uint32_t ids[kGpuRecordConstantSlots] = {};
  for (uint32_t i = 0; i < count; ++i) {
    auto* obj = m->Get<BufferObj>(buffers[i].value, GpuObjectKind::Buffer, call);
    if (obj == nullptr && buffers[i]) return kGpuErrInvalidArg;
    if (obj != nullptr && (obj->desc.bindFlags & kGpuBindConstantBuffer) == 0) {
      return m->Fail(kGpuErrInvalidArg, "%s: buffer #%u is not a constant buffer", call, obj->id);
    }
    ids[i] = obj != nullptr ? obj->id : 0;
  }
  // Slots outside the given range keep their buffers; an empty handle inside the range clears its
  // slot.
  for (uint32_t i = 0; i < count; ++i) m->Bind(&slots[start + i], ids[i]);
  return kGpuOk;
}

}  // namespace

int32_t CGpuRecordingDevice::VSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) {
  GPU_CHECK_REMOVED();
  return SetConstants(m.get(), m->ctx.vsConstants, startSlot, count, buffers, "VSSetConstantBuffers");
}

int32_t CGpuRecordingDevice::PSSetConstantBuffers(uint32_t startSlot, uint32_t count, const GpuBuffer* buffers) {
  GPU_CHECK_REMOVED();
  return SetConstants(m.get(), m->ctx.psConstants, startSlot, count, buffers, "PSSetConstantBuffers");
}

int32_t CGpuRecordingDevice::PSSetShaderResources(uint32_t startSlot, uint32_t count,
                                                  const GpuShaderResourceView* views) {
  GPU_CHECK_REMOVED();
  if (startSlot > kGpuRecordStages || count > kGpuRecordStages - startSlot || (count > 0 && views == nullptr)) {
    return m->Fail(kGpuErrInvalidArg, "PSSetShaderResources: slots %u+%u out of range", startSlot, count);
  }
  uint32_t ids[kGpuRecordStages] = {};
  for (uint32_t i = 0; i < count; ++i) {
    auto* view = m->Get<ViewObj>(views[i].value, GpuObjectKind::ShaderResourceView, "PSSetShaderResources");
    if (view == nullptr && views[i]) return kGpuErrInvalidArg;
    // The question is asked about the texture and not the view, so a view of one mip level is
    // refused even if the bound target is another level of the same texture. A pass that samples
    // what it has just rendered must first unbind the target with OMSetRenderTargets.
    if (view != nullptr && m->BoundAsTarget(view->texture)) {
      return m->Fail(kGpuErrInvalidArg, "PSSetShaderResources: texture #%u is bound as a target", view->texture);
    }
    ids[i] = view != nullptr ? view->id : 0;
  }
  // Reached only when every view has passed, so a refused call leaves all stages as they were.
  // Stages outside the range are not touched.
  for (uint32_t i = 0; i < count; ++i) m->Bind(&m->ctx.views[startSlot + i], ids[i]);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::PSSetSamplers(uint32_t startSlot, uint32_t count, const GpuSamplerState* samplers) {
  GPU_CHECK_REMOVED();
  if (startSlot > kGpuRecordStages || count > kGpuRecordStages - startSlot || (count > 0 && samplers == nullptr)) {
    return m->Fail(kGpuErrInvalidArg, "PSSetSamplers: slots %u+%u out of range", startSlot, count);
  }
  uint32_t ids[kGpuRecordStages] = {};
  for (uint32_t i = 0; i < count; ++i) {
    auto* obj = m->Get<SamplerObj>(samplers[i].value, GpuObjectKind::SamplerState, "PSSetSamplers");
    if (obj == nullptr && samplers[i]) return kGpuErrInvalidArg;
    ids[i] = obj != nullptr ? obj->id : 0;
  }
  // Samplers are numbered by stage like the views but bound separately, so changing a stage's
  // texture keeps its sampler. Samplers have no counterpart to the target check made for views.
  for (uint32_t i = 0; i < count; ++i) m->Bind(&m->ctx.samplers[startSlot + i], ids[i]);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::OMSetRenderTargets(uint32_t count, const GpuRenderTargetView* views,
                                                GpuDepthStencilView depth) {
  GPU_CHECK_REMOVED();
  if (count > 4 || (count > 0 && views == nullptr)) return m->Invalid("OMSetRenderTargets: at most four targets");
  uint32_t ids[4] = {};
  uint32_t width = 0, height = 0, samples = 0;
  // Holds the targets and the depth view to one size and sample count. A samples value of 0 means
  // no view has been seen yet, so the first one present sets the reference and later ones are
  // compared with it. Sizes are those of the viewed mip level: level 1 of a 512 x 512 texture goes
  // with level 0 of a 256 x 256 one.
  auto sameSize = [&](const ViewObj* view) {
    const auto* tex = m->ObjectAs<TextureObj>(view->texture);
    const uint32_t w = GpuFormat_MipSize(tex->desc.width, view->firstMip);
    const uint32_t h = GpuFormat_MipSize(tex->desc.height, view->firstMip);
    if (samples == 0) {
      width = w, height = h, samples = tex->desc.sampleDesc.count;
      return true;
    }
    return w == width && h == height && samples == tex->desc.sampleDesc.count;
  };
  for (uint32_t i = 0; i < count; ++i) {
    auto* view = m->Get<ViewObj>(views[i].value, GpuObjectKind::RenderTargetView, "OMSetRenderTargets");
    if (view == nullptr && views[i]) return kGpuErrInvalidArg;
    // An empty handle leaves a gap: its id stays 0 and it takes no part in the size comparison, so
    // target 1 may be bound without target 0.
    if (view == nullptr) continue;
    // The mirror image of the test in PSSetShaderResources. Between them the order of calls
    // matters: a texture that changes from being sampled to being drawn into must be taken out of
    // its stages before this call.
    if (m->BoundAsView(view->texture)) {
      return m->Fail(kGpuErrInvalidArg, "OMSetRenderTargets: texture #%u is bound for sampling", view->texture);
    }
    if (!sameSize(view)) return m->Invalid("OMSetRenderTargets: targets differ in size or samples");
    ids[i] = view->id;
  }
  auto* dsv = m->Get<ViewObj>(depth.value, GpuObjectKind::DepthStencilView, "OMSetRenderTargets");
  if (dsv == nullptr && depth) return kGpuErrInvalidArg;
  if (dsv != nullptr) {
    if (m->BoundAsView(dsv->texture)) {
      return m->Fail(kGpuErrInvalidArg, "OMSetRenderTargets: depth texture #%u is bound for sampling", dsv->texture);
    }
    if (!sameSize(dsv)) return m->Invalid("OMSetRenderTargets: depth target differs in size or samples");
  }
  // All four slots are written, not just the first count of them. With count 1, ids 1 to 3 are
  // still 0 and those targets are unbound; count 0 with an empty depth handle unbinds everything.
  // This comes after the last check, so a refused call keeps the old set of targets.
  for (uint32_t i = 0; i < 4; ++i) m->Bind(&m->ctx.targets[i], ids[i]);
  m->Bind(&m->ctx.depth, dsv != nullptr ? dsv->id : 0);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::OMSetBlendState(GpuBlendState state, const float blendFactor[4], uint32_t sampleMask) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<BlendObj>(state.value, GpuObjectKind::BlendState, "OMSetBlendState");
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.blend, obj != nullptr ? obj->id : 0);
  // A null factor stands for 1 in all four channels, as in Direct3D, and does not mean that the
  // previous factor is kept.
  for (int i = 0; i < 4; ++i) m->ctx.blendFactor[i] = blendFactor != nullptr ? blendFactor[i] : 1.0f;
  m->ctx.sampleMask = sampleMask;
  // The factor and the sample mask are not part of the state object, so a call that passes the
  // same object with another mask still has to start a new state block.
  m->stateDirty = true;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::OMSetDepthStencilState(GpuDepthStencilState state, uint32_t stencilRef) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<DepthStencilObj>(state.value, GpuObjectKind::DepthStencilState, "OMSetDepthStencilState");
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.depthStencil, obj != nullptr ? obj->id : 0);
  m->ctx.stencilRef = stencilRef;
  // Needed for the reference value, which can change while the bound state object stays the same.
  m->stateDirty = true;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::RSSetState(GpuRasterizerState state) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<RasterizerObj>(state.value, GpuObjectKind::RasterizerState, "RSSetState");
  if (obj == nullptr && state) return kGpuErrInvalidArg;
  m->Bind(&m->ctx.rasterizer, obj != nullptr ? obj->id : 0);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::RSSetViewports(uint32_t count, const GpuViewport* viewports) {
  GPU_CHECK_REMOVED();
  if (count > 1 || (count == 1 && viewports == nullptr)) return m->Invalid("RSSetViewports: one viewport at most");
  if (count == 1) {
    const GpuViewport& v = viewports[0];
    // Written as a negated conjunction so that a NaN is refused too: every comparison with NaN is
    // false, which makes the whole condition false. A width or height of zero is accepted.
    if (!(v.width >= 0 && v.height >= 0 && v.minDepth >= 0 && v.maxDepth <= 1 && v.minDepth <= v.maxDepth)) {
      return m->Invalid("RSSetViewports: negative size or depth outside 0..1");
    }
    m->ctx.viewport = v;
  }
  // A count of 0 only lowers the flag; the old rectangle stays in the context and is copied into
  // later snapshots. Readers of a GpuDrawState must look at hasViewport before using viewport. The
  // scissor works the same way.
  m->ctx.hasViewport = count == 1;
  m->stateDirty = true;
  return kGpuOk;
}

int32_t CGpuRecordingDevice::RSSetScissorRects(uint32_t count, const GpuRect* rects) {
  GPU_CHECK_REMOVED();
  if (count > 1 || (count == 1 && rects == nullptr)) return m->Invalid("RSSetScissorRects: one rectangle at most");
  if (count == 1) m->ctx.scissor = rects[0];
  m->ctx.hasScissor = count == 1;
  m->stateDirty = true;
  return kGpuOk;
}

// ---- clears and draws --------------------------------------------------------------

int32_t CGpuRecordingDevice::ClearRenderTargetView(GpuRenderTargetView view, const float rgba[4]) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<ViewObj>(view.value, GpuObjectKind::RenderTargetView, "ClearRenderTargetView");
  if (obj == nullptr || rgba == nullptr) return m->Invalid("ClearRenderTargetView: no view or colour");
  auto* tex = m->ObjectAs<TextureObj>(obj->texture);
  uint8_t texel[16];
  // The colour is encoded in the view's format, not the texture's, since the two can differ when a
  // view reinterprets its texture. The 16 bytes are enough for four 32-bit channels.
  if (!GpuFormat_EncodeColour(obj->format, rgba, texel))
    return m->Invalid("ClearRenderTargetView: not a colour format");
  // The fill takes a level and a texel but no rectangle: the whole viewed level is cleared
  // whatever viewport or scissor is set, and the texture's other levels keep their contents.
  tex->Fill(obj->firstMip, texel, GpuFormat_Info(obj->format)->elementBytes);
  // Nine significant digits are enough to tell any two float values apart, so two clears with
  // different colours never give the same line.
  m->Command(GpuCommandKind::ClearTarget, Format("clear_target rtv#%u tex#%u colour=(%.9g, %.9g, %.9g, %.9g)", obj->id,
                                                 tex->id, rgba[0], rgba[1], rgba[2], rgba[3]));
  return kGpuOk;
}

int32_t CGpuRecordingDevice::ClearDepthStencilView(GpuDepthStencilView view, uint32_t flags, float depth,
                                                   uint8_t stencil) {
  GPU_CHECK_REMOVED();
  auto* obj = m->Get<ViewObj>(view.value, GpuObjectKind::DepthStencilView, "ClearDepthStencilView");
  if (obj == nullptr) return m->Invalid("ClearDepthStencilView: no view");
  if (flags == 0 || (flags & ~(kGpuClearDepth | kGpuClearStencil)) != 0) {
    return m->Invalid("ClearDepthStencilView: bad flags");
  }
  // The negated form also catches NaN. When only the stencil is cleared, the depth argument is not
  // checked, because it does not reach the texture.
  if ((flags & kGpuClearDepth) != 0 && !(depth >= 0.0f && depth <= 1.0f)) {
    return m->Invalid("ClearDepthStencilView: depth outside 0..1");
  }
  auto* tex = m->ObjectAs<TextureObj>(obj->texture);
  // A texel is one 32-bit word with depth in the low 24 bits and stencil in the top 8. Depth 0.5
  // gives 8388607.5, rounded to 0x800000, and with stencil 0x12 the word is 0x12800000. The
  // product is taken in double because float has too few digits to hold every such value before
  // rounding.
  const uint32_t depthBits = static_cast<uint32_t>(std::lround(static_cast<double>(depth) * 16777215.0));
  const uint32_t stencilBits = static_cast<uint32_t>(stencil) << 24;
  // One half of each texel is kept unless both are cleared.
  const uint32_t keep = flags == (kGpuClearDepth | kGpuClearStencil) ? 0u
                        : (flags & kGpuClearDepth) != 0              ? 0xFF000000u
                                                                     : 0x00FFFFFFu;
  const uint32_t put =
      ((flags & kGpuClearDepth) != 0 ? depthBits : 0u) | ((flags & kGpuClearStencil) != 0 ? stencilBits : 0u);
  // WaitingFill gives the one texel value that a level still stands for, or null when the level
  // has contents of its own. If a value is waiting, merging the kept half into that single texel
  // is enough and the level need not be walked.
  const uint8_t* waiting = tex->WaitingFill(obj->firstMip);
  if (keep == 0 || waiting != nullptr) {
    uint32_t texel = 0;
    if (waiting != nullptr) std::memcpy(&texel, waiting, 4);
    // With only the depth flag, a waiting 0x12FFFFFF cleared to depth 0 becomes (0x12FFFFFF &
    // 0xFF000000) | 0 = 0x12000000: the stencil 0x12 survives.
    texel = (texel & keep) | put;
    tex->Fill(obj->firstMip, &texel, 4);
  } else {
    // Here the texels may differ from each other, so the half that is kept must be read and merged
    // one texel at a time. memcpy is used because the level is a byte array, which must not be
    // read through a uint32_t pointer.
    Bytes& level = tex->Level(obj->firstMip);
    for (size_t at = 0; at + 4 <= level.size(); at += 4) {
      uint32_t texel;
      std::memcpy(&texel, level.data() + at, 4);
      texel = (texel & keep) | put;
      std::memcpy(level.data() + at, &texel, 4);
    }
  }
  m->Command(GpuCommandKind::ClearDepth, Format("clear_depth dsv#%u tex#%u flags=%u depth=%.9g stencil=%u", obj->id,
                                                tex->id, flags, depth, stencil));
  return kGpuOk;
}

// Runs in three stages: check everything the draw depends on, find or build the GpuDrawState that
// describes the bindings, then append a GpuDrawRecord and the command that points to it. Nothing
// is appended until all checks have passed, so a refused draw leaves no trace in the recording.
int32_t CGpuRecordingDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
  GPU_CHECK_REMOVED();
  const Context& c = m->ctx;
  if (c.vertexShader == 0 || c.pixelShader == 0) return m->Invalid("Draw: no vertex or pixel shader bound");
  if (c.topology == kGpuTopologyUndefined) return m->Invalid("Draw: no topology");
  const auto* vs = m->ObjectAs<ShaderObj>(c.vertexShader);
  const auto* layout = m->ObjectAs<LayoutObj>(c.layout);
  if (!vs->inputs.empty() && layout == nullptr) return m->Invalid("Draw: the vertex shader reads input, no layout");
  // Matching semantics by string for every draw would be slow, so the last layout and shader that
  // passed are remembered by id and the search is skipped while both stay the same. A pair that
  // fails returns before it is stored and is checked again at the next draw.
  if (layout != nullptr && (layout->id != m->fedLayout || vs->id != m->fedShader)) {
    // The layout must feed this shader, not only the one it was made for.
    for (const GpuShaderInput& input : vs->inputs) {
      const bool fed = std::any_of(layout->elements.begin(), layout->elements.end(), [&](const GpuRecordElement& e) {
        return e.index == input.index && GpuShaderCode_SemanticEquals(e.semantic, input.semantic);
      });
      if (!fed) {
        return m->Fail(kGpuErrInvalidArg, "Draw: layout #%u does not provide %s%u read by shader #%u", layout->id,
                       input.semantic.c_str(), input.index, vs->id);
      }
    }
    m->fedLayout = layout->id;
    m->fedShader = vs->id;
  }
  const auto* vb = m->ObjectAs<BufferObj>(c.vertexBuffer);
  // A shader that reads no input may draw without a layout or with an empty one, and then needs no
  // vertex buffer. The stride, range and mapping checks apply only when there are elements to
  // fetch.
  if (layout != nullptr && !layout->elements.empty()) {
    if (vb == nullptr) return m->Invalid("Draw: no vertex buffer bound");
    for (const GpuRecordElement& e : layout->elements) {
      // The element must fit inside one vertex: 8 bytes at offset 12 need a stride of at least 20.
      // A stride of 0 therefore fails for any element that has a size. Widening to 64 bits keeps a
      // huge offset from wrapping round to a small sum.
      if (static_cast<uint64_t>(e.offset) + GpuFormat_VertexBytes(e.format) > c.stride) {
        return m->Fail(kGpuErrInvalidArg, "Draw: element %s%u lies past the stride %u", e.semantic.c_str(), e.index,
                       c.stride);
      }
    }
    // The sum is made in 64 bits so that large counts cannot wrap. Offset 64, start 10, count 6
    // and stride 20 end at 64 + 16 * 20 = 384, which just fits a 384-byte buffer. The last vertex
    // is counted with its full stride, even if its elements end earlier.
    const uint64_t end = c.offset + (static_cast<uint64_t>(startVertex) + vertexCount) * c.stride;
    if (end > vb->desc.byteWidth) {
      return m->Fail(kGpuErrInvalidArg, "Draw: vertices end at byte %llu of a %u-byte buffer",
                     static_cast<unsigned long long>(end), vb->desc.byteWidth);
    }
    if (vb->mapped) return m->Invalid("Draw: the vertex buffer is mapped");
  }
  // While a buffer is mapped, the caller can still write through the pointer from Map. A snapshot
  // sharing that storage could change after the draw, so the buffer has to be unmapped first. All
  // slots are looked at, whether or not the shader reads them.
  for (uint32_t slot = 0; slot < kGpuRecordConstantSlots; ++slot) {
    const auto* a = m->ObjectAs<BufferObj>(c.vsConstants[slot]);
    const auto* b = m->ObjectAs<BufferObj>(c.psConstants[slot]);
    if ((a != nullptr && a->mapped) || (b != nullptr && b->mapped))
      return m->Invalid("Draw: a constant buffer is mapped");
  }
  // Placed after the checks so that a device with recording switched off still reports the same
  // misuse and only saves the cost of the snapshot.
  if (!m->Recording()) return kGpuOk;

  // Constant contents move to new storage when written, so a changed pointer
  // is a changed buffer.
  bool constantsMoved = false;
  // Map and UpdateSubresource do not raise stateDirty, so a rewritten constant buffer has to be
  // noticed here. The cached block holds references to the storage it recorded; a discarding map
  // or an update then finds that storage shared and moves the buffer away from it, which makes
  // comparing pointers enough.
  if (!m->stateDirty && m->drawState != nullptr) {
    for (uint32_t slot = 0; slot < kGpuRecordConstantSlots && !constantsMoved; ++slot) {
      const auto* a = m->ObjectAs<BufferObj>(c.vsConstants[slot]);
      const auto* b = m->ObjectAs<BufferObj>(c.psConstants[slot]);
      constantsMoved = (a != nullptr && a->bytes != m->drawState->vsConstants[slot].bytes) ||
                       (b != nullptr && b->bytes != m->drawState->psConstants[slot].bytes);
    }
  }
  if (m->stateDirty || m->drawState == nullptr || constantsMoved) {
    // A new block is built instead of changing the cached one, because earlier draw records still
    // point to that one.
    auto state = std::make_shared<GpuDrawState>();
    state->vertexShader = c.vertexShader;
    state->pixelShader = c.pixelShader;
    state->inputLayout = c.layout;
    if (layout != nullptr) state->layout = layout->elements;
    state->vertexBuffer = c.vertexBuffer;
    state->stride = c.stride;
    // With no state object bound, the description keeps the default that GpuDrawState gives it.
    // The depth-stencil, rasterizer and sampler descriptions below behave the same way.
    if (const auto* s = m->ObjectAs<BlendObj>(c.blend)) state->blend = s->desc;
    std::memcpy(state->blendFactor, c.blendFactor, sizeof state->blendFactor);
    state->sampleMask = c.sampleMask;
    if (const auto* s = m->ObjectAs<DepthStencilObj>(c.depthStencil)) state->depthStencil = s->desc;
    state->stencilRef = c.stencilRef;
    if (const auto* s = m->ObjectAs<RasterizerObj>(c.rasterizer)) state->rasterizer = s->desc;
    for (uint32_t i = 0; i < kGpuRecordStages; ++i) {
      GpuRecordStage& stage = state->stages[i];
      // Views and textures are recorded by id only. Unlike buffers, their contents are not
      // captured, so reading a texture after the recording shows its present contents and not
      // those at the time of the draw.
      if (const auto* v = m->ObjectAs<ViewObj>(c.views[i])) {
        stage.view = v->id;
        stage.texture = v->texture;
      }
      if (const auto* s = m->ObjectAs<SamplerObj>(c.samplers[i])) {
        stage.sampler = s->id;
        stage.samplerDesc = s->desc;
      }
    }
    for (uint32_t slot = 0; slot < kGpuRecordConstantSlots; ++slot) {
      // Takes a shared reference to the storage instead of copying it. This reference is what
      // later makes a write see the storage as shared and move away.
      if (const auto* b = m->ObjectAs<BufferObj>(c.vsConstants[slot])) state->vsConstants[slot] = {b->id, b->bytes};
      if (const auto* b = m->ObjectAs<BufferObj>(c.psConstants[slot])) state->psConstants[slot] = {b->id, b->bytes};
    }
    for (uint32_t i = 0; i < 4; ++i) {
      if (const auto* v = m->ObjectAs<ViewObj>(c.targets[i])) {
        state->targets[i] = v->id;
        state->targetTextures[i] = v->texture;
      }
    }
    if (const auto* v = m->ObjectAs<ViewObj>(c.depth)) {
      state->depthView = v->id;
      state->depthTexture = v->texture;
    }
    state->hasViewport = c.hasViewport;
    state->viewport = c.viewport;
    state->hasScissor = c.hasScissor;
    state->scissor = c.scissor;
    m->drawState = std::move(state);
    // Lowered only once the new block is in place. Draws that return early, through a failed check
    // or with recording off, leave the flag raised for the next recorded draw.
    m->stateDirty = false;
  }

  GpuDrawRecord draw;
  draw.topology = c.topology;
  draw.vertexCount = vertexCount;
  draw.startVertex = startVertex;
  if (vb != nullptr) {
    draw.vertexBytes = vb->bytes;
    // Where the first drawn vertex begins: offset 64, start 10 and stride 20 give 264.
    // ElementBytes counts its vertices from there, so readers must not add startVertex again.
    draw.vertexOffset = c.offset + startVertex * c.stride;
  }
  draw.state = m->drawState;
  GpuCommand command;
  command.kind = GpuCommandKind::Draw;
  // Taken before the push, so it is the index the new record is about to get in draws.
  command.draw = static_cast<uint32_t>(m->draws.size());
  m->draws.push_back(std::move(draw));
  m->commands.push_back(std::move(command));
  return kGpuOk;
}

// ---- data paths ---------------------------------------------------------------------

namespace {

// One mip level of a texture together with its size in texels, worked out once by TextureSub so
// that the copy and map paths do not repeat it.
struct Sub {
  TextureObj* texture;
  uint32_t level, width, height;
};

bool TextureSub(TextureObj* texture, uint32_t subresource, Sub* out) {
  // Textures are treated as having a single slice, which makes the sub-resource number the same as
  // the mip level. When this returns false, out is not written.
  if (subresource >= texture->desc.mipLevels) return false;
  *out = {texture, subresource, GpuFormat_MipSize(texture->desc.width, subresource),
          GpuFormat_MipSize(texture->desc.height, subresource)};
  return true;
}

// Copies a block region between two levels of formats of one element size.
void CopyBlocks(const Sub& dst, uint32_t dbx, uint32_t dby, const Sub& src, const Region& r) {
  // Nothing is checked here: the caller must have made sure that the formats are of one family and
  // that the region lies inside both levels. One element size then serves both sides, but each
  // side needs its own row length because the levels may differ in width.
  const GpuFormat df = dst.texture->desc.format, sf = src.texture->desc.format;
  const uint32_t elementBytes = GpuFormat_Info(df)->elementBytes;
  const uint32_t dstRow = GpuFormat_RowBytes(df, dst.width), srcRow = GpuFormat_RowBytes(sf, src.width);
  const Bytes& from = src.texture->Level(src.level);
  Bytes& to = dst.texture->Level(dst.level);
  for (uint32_t row = 0; row < r.bh; ++row) {
    // Rows are packed without padding. With 4-byte texels and a destination 8 wide, a row is 32
    // bytes and block (2, 3) begins at 3 * 32 + 2 * 4 = 104.
    std::memcpy(to.data() + static_cast<size_t>(dby + row) * dstRow + dbx * elementBytes,
                from.data() + static_cast<size_t>(r.by + row) * srcRow + r.bx * elementBytes,
                static_cast<size_t>(r.bw) * elementBytes);
  }
}

}  // namespace

int32_t CGpuRecordingDevice::UpdateSubresource(GpuResource resource, uint32_t subresource, const GpuBox* box,
                                               const void* data, uint32_t rowPitch, uint32_t depthPitch) {
  GPU_CHECK_REMOVED();
  (void)depthPitch;
  Obj* obj = m->FindResource(resource.value, "UpdateSubresource");
  if (obj == nullptr || data == nullptr) return m->Invalid("UpdateSubresource: no resource or data");
  if (obj->kind == GpuObjectKind::Buffer) {
    auto* buffer = static_cast<BufferObj*>(obj);
    if (buffer->desc.usage != kGpuUsageDefault) {
      return m->Fail(kGpuErrInvalidArg, "UpdateSubresource: buffer #%u is not of default usage", buffer->id);
    }
    if (subresource != 0) return m->Invalid("UpdateSubresource: a buffer has one sub-resource");
    // For a buffer the box is a byte range of which only left and right count. Without a box the
    // whole buffer is written, so data must then supply byteWidth bytes.
    uint32_t left = 0, right = buffer->desc.byteWidth;
    if (box != nullptr) {
      // Any box is refused for a constant buffer, even one that covers all of it; callers must
      // pass null.
      if ((buffer->desc.bindFlags & kGpuBindConstantBuffer) != 0) {
        return m->Invalid("UpdateSubresource: constant buffers are updated whole");
      }
      if (box->left > box->right || box->right > buffer->desc.byteWidth) {
        return m->Fail(kGpuErrInvalidArg, "UpdateSubresource: bytes %u..%u outside buffer #%u of %u", box->left,
                       box->right, buffer->id, buffer->desc.byteWidth);
      }
      left = box->left;
      right = box->right;
    }
    // An empty range succeeds but adds no command and leaves the storage where it is.
    if (left == right) return kGpuOk;
    // Has to come before data() is taken: it may replace the storage, and a pointer fetched
    // earlier would write into bytes that a recorded draw still holds. The data pointer belongs to
    // the first byte of the range, not to the start of the buffer.
    Unshare(&buffer->bytes);
    std::memcpy(buffer->bytes->data() + left, data, right - left);
    m->Command(GpuCommandKind::Update, Format("update buf#%u bytes %u..%u", buffer->id, left, right));
    return kGpuOk;
  }
  auto* texture = static_cast<TextureObj*>(obj);
  if (texture->desc.usage != kGpuUsageDefault || texture->desc.sampleDesc.count > 1 ||
      (texture->desc.bindFlags & kGpuBindDepthStencil) != 0) {
    return m->Fail(kGpuErrInvalidArg, "UpdateSubresource: texture #%u takes no updates (usage, samples or depth)",
                   texture->id);
  }
  Sub sub;
  if (!TextureSub(texture, subresource, &sub)) return m->Invalid("UpdateSubresource: no such sub-resource");
  const GpuBox b = box != nullptr ? *box : WholeLevel(sub.width, sub.height);
  Region r;
  if (!BoxToBlocks(texture->desc.format, sub.width, sub.height, b, &r)) {
    return m->Fail(kGpuErrInvalidArg, "UpdateSubresource: box (%u, %u)-(%u, %u) outside or unaligned in %u x %u",
                   b.left, b.top, b.right, b.bottom, sub.width, sub.height);
  }
  if (r.bw == 0 || r.bh == 0) return kGpuOk;
  const uint32_t elementBytes = GpuFormat_Info(texture->desc.format)->elementBytes;
  const uint32_t rowBytes = r.bw * elementBytes;
  // The pitch is the distance between rows of blocks in the caller's data and matters only when
  // there is a second row, so a one-row update may pass 0. A 16 x 16 update with 4-texel blocks of
  // 8 bytes has 4 rows and needs a pitch of at least 32.
  if (r.bh > 1 && rowPitch < rowBytes) {
    return m->Fail(kGpuErrInvalidArg, "UpdateSubresource: row pitch %u below the %u bytes of a row", rowPitch,
                   rowBytes);
  }
  // Two row lengths are in play: the level's own packed rows on the writing side and the caller's
  // rowPitch on the reading side. Bytes between rowBytes and rowPitch in the data are skipped.
  const uint32_t levelRow = GpuFormat_RowBytes(texture->desc.format, sub.width);
  Bytes& level = texture->Level(sub.level);
  for (uint32_t row = 0; row < r.bh; ++row) {
    std::memcpy(level.data() + static_cast<size_t>(r.by + row) * levelRow + r.bx * elementBytes,
                static_cast<const uint8_t*>(data) + static_cast<size_t>(row) * rowPitch, rowBytes);
  }
  m->Command(GpuCommandKind::Update, Format("update tex#%u level %u box (%u, %u)-(%u, %u) pitch %u", texture->id,
                                            sub.level, b.left, b.top, b.right, b.bottom, rowPitch));
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CopyResource(GpuResource destination, GpuResource source) {
  GPU_CHECK_REMOVED();
  Obj* dst = m->FindResource(destination.value, "CopyResource");
  Obj* src = m->FindResource(source.value, "CopyResource");
  if (dst == nullptr || src == nullptr) return m->Invalid("CopyResource: no resource");
  if (dst == src || dst->kind != src->kind) return m->Invalid("CopyResource: same resource or different kinds");
  if (dst->kind == GpuObjectKind::Buffer) {
    auto* d = static_cast<BufferObj*>(dst);
    auto* s = static_cast<BufferObj*>(src);
    // A whole copy cannot scale or cut, so the sizes must match exactly. Mapped buffers are
    // refused on both sides, since the caller may be in the middle of writing the source or
    // reading the destination.
    if (d->desc.byteWidth != s->desc.byteWidth || d->desc.usage == kGpuUsageImmutable || d->mapped || s->mapped) {
      return m->Invalid("CopyResource: buffers differ in size, or immutable or mapped");
    }
    Unshare(&d->bytes);
    *d->bytes = *s->bytes;
  } else {
    auto* d = static_cast<TextureObj*>(dst);
    auto* s = static_cast<TextureObj*>(src);
    if (d->desc.width != s->desc.width || d->desc.height != s->desc.height || d->desc.mipLevels != s->desc.mipLevels ||
        d->desc.sampleDesc.count != s->desc.sampleDesc.count || !SameFamily(d->desc.format, s->desc.format) ||
        d->desc.usage == kGpuUsageImmutable) {
      return m->Fail(kGpuErrInvalidArg, "CopyResource: textures #%u and #%u differ", d->id, s->id);
    }
    for (bool mapped : d->mapped) {
      if (mapped) return m->Invalid("CopyResource: destination mapped");
    }
    // Whole levels are handed over with no box arithmetic, so multisampled and depth textures can
    // be copied here, while CopySubresourceRegion refuses the former and restricts the latter.
    for (uint32_t level = 0; level < s->LevelCount(); ++level) d->Assign(level, *s, level);
  }
  m->Command(GpuCommandKind::Copy, Format("copy #%u <- #%u", dst->id, src->id));
  return kGpuOk;
}

int32_t CGpuRecordingDevice::CopySubresourceRegion(GpuResource destination, uint32_t destSubresource, uint32_t x,
                                                   uint32_t y, uint32_t z, GpuResource source,
                                                   uint32_t sourceSubresource, const GpuBox* sourceBox) {
  GPU_CHECK_REMOVED();
  Obj* dst = m->FindResource(destination.value, "CopySubresourceRegion");
  Obj* src = m->FindResource(source.value, "CopySubresourceRegion");
  if (dst == nullptr || src == nullptr || dst->kind != src->kind || z != 0) {
    return m->Invalid("CopySubresourceRegion: no resource, different kinds or z offset");
  }
  if (dst->kind == GpuObjectKind::Buffer) {
    auto* d = static_cast<BufferObj*>(dst);
    auto* s = static_cast<BufferObj*>(src);
    const uint32_t left = sourceBox != nullptr ? sourceBox->left : 0;
    const uint32_t right = sourceBox != nullptr ? sourceBox->right : s->desc.byteWidth;
    // The order of the tests matters: left > right is ruled out before right - left is formed, so
    // the difference cannot wrap. The end is then added in 64 bits: 32 bytes at x 96 just fit a
    // 128-byte destination.
    if (destSubresource != 0 || sourceSubresource != 0 || y != 0 || left > right || right > s->desc.byteWidth ||
        static_cast<uint64_t>(x) + (right - left) > d->desc.byteWidth || d->desc.usage == kGpuUsageImmutable) {
      return m->Invalid("CopySubresourceRegion: byte range outside a buffer");
    }
    Unshare(&d->bytes);
    // Source and destination may be the same buffer here, unlike in CopyResource, and the ranges
    // may overlap, which memmove allows and memcpy does not. The source pointer is read after
    // Unshare, so in that case it refers to the new storage.
    std::memmove(d->bytes->data() + x, s->bytes->data() + left, right - left);
    m->Command(GpuCommandKind::Copy, Format("copy buf#%u at %u <- buf#%u bytes %u..%u", d->id, x, s->id, left, right));
    return kGpuOk;
  }
  auto* d = static_cast<TextureObj*>(dst);
  auto* s = static_cast<TextureObj*>(src);
  Sub ds, ss;
  if (!TextureSub(d, destSubresource, &ds) || !TextureSub(s, sourceSubresource, &ss)) {
    return m->Invalid("CopySubresourceRegion: no such sub-resource");
  }
  if (d->desc.sampleDesc.count > 1 || s->desc.sampleDesc.count > 1 || d->desc.usage == kGpuUsageImmutable ||
      !SameFamily(d->desc.format, s->desc.format)) {
    return m->Fail(kGpuErrInvalidArg, "CopySubresourceRegion: textures #%u and #%u are not copy-compatible", d->id,
                   s->id);
  }
  const GpuBox b = sourceBox != nullptr ? *sourceBox : WholeLevel(ss.width, ss.height);
  // If either texture can be a depth target, the level must be copied in full: no box, no offset
  // and equal sizes. This follows Direct3D's rule for depth formats.
  const bool depth = ((d->desc.bindFlags | s->desc.bindFlags) & kGpuBindDepthStencil) != 0;
  if (depth && (sourceBox != nullptr || x != 0 || y != 0 || ds.width != ss.width || ds.height != ss.height)) {
    return m->Invalid("CopySubresourceRegion: depth textures are copied whole");
  }
  Region r;
  if (!BoxToBlocks(s->desc.format, ss.width, ss.height, b, &r)) {
    return m->Fail(kGpuErrInvalidArg, "CopySubresourceRegion: source box (%u, %u)-(%u, %u) outside %u x %u", b.left,
                   b.top, b.right, b.bottom, ss.width, ss.height);
  }
  const uint32_t bs = GpuFormat_Info(d->desc.format)->blockSize;
  const uint32_t dstBlocksW =
      GpuFormat_RowBytes(d->desc.format, ds.width) / GpuFormat_Info(d->desc.format)->elementBytes;
  const uint32_t dstBlocksH = GpuFormat_RowCount(d->desc.format, ds.height);
  // The bounds are compared in blocks, so a partial block at the edge counts as a whole one. A
  // level 10 wide with blocks of 4 has 3 block columns: one block at x 8 fits (2 + 1 = 3), one at
  // x 12 does not.
  if (x % bs != 0 || y % bs != 0 || x / bs + r.bw > dstBlocksW || y / bs + r.bh > dstBlocksH) {
    return m->Fail(kGpuErrInvalidArg, "CopySubresourceRegion: destination (%u, %u) + %u x %u outside %u x %u", x, y,
                   b.right - b.left, b.bottom - b.top, ds.width, ds.height);
  }
  // One mapped level is enough to refuse the copy, even if the copy would write a different level.
  for (uint32_t level = 0; level < d->desc.mipLevels; ++level) {
    if (d->mapped[level]) return m->Invalid("CopySubresourceRegion: destination mapped");
  }
  // An empty box moves nothing, yet the command below is still recorded; UpdateSubresource, by
  // contrast, returns before recording one.
  if (r.bw > 0 && r.bh > 0) CopyBlocks(ds, x / bs, y / bs, ss, r);
  m->Command(GpuCommandKind::Copy, Format("copy tex#%u level %u at (%u, %u) <- tex#%u level %u box (%u, %u)-(%u, %u)",
                                          d->id, ds.level, x, y, s->id, ss.level, b.left, b.top, b.right, b.bottom));
  return kGpuOk;
}

int32_t CGpuRecordingDevice::ResolveSubresource(GpuTexture2D destination, uint32_t destSubresource, GpuTexture2D source,
                                                uint32_t sourceSubresource, GpuFormat format) {
  GPU_CHECK_REMOVED();
  auto* d = m->Get<TextureObj>(destination.value, GpuObjectKind::Texture2D, "ResolveSubresource");
  auto* s = m->Get<TextureObj>(source.value, GpuObjectKind::Texture2D, "ResolveSubresource");
  if (d == nullptr || s == nullptr) return m->Invalid("ResolveSubresource: no texture");
  Sub ds, ss;
  if (!TextureSub(d, destSubresource, &ds) || !TextureSub(s, sourceSubresource, &ss)) {
    return m->Invalid("ResolveSubresource: no such sub-resource");
  }
  // The source must be multisampled and the destination must not be. The format argument is what
  // both textures are read as, so typeless textures can be resolved if each is compatible with it,
  // and that format must also report resolve support.
  if (s->desc.sampleDesc.count <= 1 || d->desc.sampleDesc.count != 1 || ds.width != ss.width ||
      ds.height != ss.height || !GpuFormat_ViewCompatible(d->desc.format, format) ||
      !GpuFormat_ViewCompatible(s->desc.format, format) || (m->Support(format) & kGpuSupportMultisampleResolve) == 0) {
    return m->Fail(kGpuErrInvalidArg, "ResolveSubresource: #%u cannot be resolved into #%u as format %u", s->id, d->id,
                   format);
  }
  // All samples of a pixel hold one value here, so the resolve is a copy.
  d->Assign(ds.level, *s, ss.level);
  m->Command(GpuCommandKind::Resolve, Format("resolve tex#%u level %u <- tex#%u", d->id, ds.level, s->id));
  return kGpuOk;
}

int32_t CGpuRecordingDevice::Map(GpuResource resource, uint32_t subresource, GpuMapType type, uint32_t flags,
                                 GpuMappedSubresource* out) {
  (void)flags;
  // Cleared before anything can fail, so that every error return, including a removed device,
  // leaves the caller with an empty mapping and not a stale pointer.
  if (out != nullptr) *out = GpuMappedSubresource();
  GPU_CHECK_REMOVED();
  // Asked before the arguments are checked, so a call that would be refused anyway still counts as
  // an occurrence. Calls on a removed device have already returned and do not count.
  if (const int32_t injected = m->Injected(GpuCall::Map); injected != kGpuOk) return injected;
  Obj* obj = m->FindResource(resource.value, "Map");
  if (obj == nullptr || out == nullptr) return m->Invalid("Map: no resource or output");
  // Read-write sets both flags, so a staging resource must have been created with both kinds of
  // CPU access to be mapped that way.
  const bool write = type != kGpuMapRead;
  const bool read = type == kGpuMapRead || type == kGpuMapReadWrite;
  if (obj->kind == GpuObjectKind::Buffer) {
    auto* buffer = static_cast<BufferObj*>(obj);
    const GpuBufferDesc& desc = buffer->desc;
    if (subresource != 0 || buffer->mapped) return m->Invalid("Map: buffer already mapped or bad sub-resource");
    if (desc.usage == kGpuUsageDynamic) {
      if (type != kGpuMapWriteDiscard && type != kGpuMapWriteNoOverwrite) {
        return m->Fail(kGpuErrInvalidArg, "Map: dynamic buffer #%u maps with discard or no-overwrite only", buffer->id);
      }
    } else if (desc.usage == kGpuUsageStaging) {
      if (type == kGpuMapWriteDiscard || type == kGpuMapWriteNoOverwrite ||
          (read && (desc.cpuAccessFlags & kGpuCpuAccessRead) == 0) ||
          (write && (desc.cpuAccessFlags & kGpuCpuAccessWrite) == 0)) {
        return m->Fail(kGpuErrInvalidArg, "Map: staging buffer #%u lacks the CPU access asked", buffer->id);
      }
    } else {
      return m->Fail(kGpuErrInvalidArg, "Map: buffer #%u has no CPU access (default or immutable usage)", buffer->id);
    }
    if (type == kGpuMapWriteDiscard) {
      // Fresh storage: draws recorded before keep the old bytes.
      if (buffer->bytes.use_count() > 1) {
        constexpr size_t kKeepRetired = 8;
        std::vector<std::shared_ptr<Bytes>>& retired = buffer->retired;
        // Storage the buffer has moved away from is kept in a short list. An entry with a count of
        // 1 is held by that list alone, meaning no draw refers to it any more, so it can be used
        // again without allocating. All entries have the buffer's fixed size.
        auto free = std::find_if(retired.begin(), retired.end(),
                                 [](const std::shared_ptr<Bytes>& b) { return b.use_count() == 1; });
        std::shared_ptr<Bytes> next;
        if (free != retired.end()) {
          next = std::move(*free);
          retired.erase(free);
        } else {
          next = std::make_shared<Bytes>(desc.byteWidth);
          // Makes room for the storage retired just below, which keeps the list at 8 entries or
          // fewer. Dropping the oldest entry gives up only the list's reference; a draw that still
          // holds those bytes keeps them alive.
          if (retired.size() >= kKeepRetired) retired.erase(retired.begin());
        }
        retired.push_back(std::move(buffer->bytes));
        buffer->bytes = std::move(next);
      }
      std::fill(buffer->bytes->begin(), buffer->bytes->end(), kFreshByte);
    } else if (type != kGpuMapWriteNoOverwrite && write) {
      // Only a staging buffer opened for writing gets here, and its contents have to survive the
      // move. A no-overwrite map takes neither branch: its pointer leads into storage that
      // recorded draws may share, so, as in Direct3D, the caller must not touch ranges that
      // earlier draws use.
      Unshare(&buffer->bytes);
    }
    buffer->mapped = true;
    // Taken last, because both branches above may have replaced the storage.
    out->data = buffer->bytes->data();
    out->rowPitch = out->depthPitch = desc.byteWidth;
    return kGpuOk;
  }
  auto* texture = static_cast<TextureObj*>(obj);
  Sub sub;
  // TextureSub has to come first: its success is what makes sub.level a valid index into mapped.
  // Levels are mapped one by one, so two levels of a texture can be open together.
  if (!TextureSub(texture, subresource, &sub) || texture->mapped[sub.level]) {
    return m->Invalid("Map: texture level already mapped or missing");
  }
  const GpuTexture2DDesc& desc = texture->desc;
  if (desc.usage == kGpuUsageDynamic) {
    if (type != kGpuMapWriteDiscard) return m->Invalid("Map: dynamic textures map with discard only");
    // Each discard overwrites the whole level, so the caller has to write every texel it wants to
    // keep, not just those that changed.
    texture->Fill(sub.level, &kFreshByte, 1);
  } else if (desc.usage == kGpuUsageStaging) {
    if (type == kGpuMapWriteDiscard || type == kGpuMapWriteNoOverwrite ||
        (read && (desc.cpuAccessFlags & kGpuCpuAccessRead) == 0) ||
        (write && (desc.cpuAccessFlags & kGpuCpuAccessWrite) == 0)) {
      return m->Fail(kGpuErrInvalidArg, "Map: staging texture #%u lacks the CPU access asked", texture->id);
    }
  } else {
    return m->Fail(kGpuErrInvalidArg, "Map: texture #%u has no CPU access", texture->id);
  }
  texture->mapped[sub.level] = true;
  out->data = texture->Level(sub.level).data();
  out->rowPitch = GpuFormat_RowBytes(desc.format, sub.width);
  // Counts rows of blocks, not of texels: a 16 x 16 level with 4-texel blocks of 8 bytes has a row
  // pitch of 32 and 4 rows, which makes 128 bytes.
  out->depthPitch = out->rowPitch * GpuFormat_RowCount(desc.format, sub.height);
  return kGpuOk;
}

int32_t CGpuRecordingDevice::Unmap(GpuResource resource, uint32_t subresource) {
  GPU_CHECK_REMOVED();
  Obj* obj = m->FindResource(resource.value, "Unmap");
  if (obj == nullptr) return m->Invalid("Unmap: no resource");
  if (obj->kind == GpuObjectKind::Buffer) {
    auto* buffer = static_cast<BufferObj*>(obj);
    if (subresource != 0 || !buffer->mapped) return m->Invalid("Unmap: buffer not mapped");
    // There is nothing to copy back, since the caller wrote straight into the buffer's storage.
    // Neither Map nor Unmap adds a command; the new contents appear in the recording through the
    // draws that use them.
    buffer->mapped = false;
    return kGpuOk;
  }
  auto* texture = static_cast<TextureObj*>(obj);
  // The size test guards the index, since subresource comes unchecked from the caller. Unmapping a
  // level twice is reported as misuse.
  if (subresource >= texture->mapped.size() || !texture->mapped[subresource]) {
    return m->Invalid("Unmap: texture level not mapped");
  }
  texture->mapped[subresource] = false;
  return kGpuOk;
}

// Commands take effect as they are called, so nothing is waiting to be sent; the call can only
// report a removed device.
int32_t CGpuRecordingDevice::Flush() {
  GPU_CHECK_REMOVED();
  return kGpuOk;
}
