// Draw recording: input layouts are checked against the shader's signature,
// each draw keeps a snapshot of its whole state, a texture cannot be a view
// and a target at once, and the same command stream dumps to the same text.
#include <cstring>

#include "tests/platform/gpu/gpu_fixture.h"

namespace gpu_draw_test {

namespace {

// Runs small command streams through the fixture's recording device and judges it by return codes,
// validation lines and the draws, commands and dump text it keeps. DrawScene is the common
// starting point: it creates a full pipeline on the device it is given, draws twice, presents, and
// leaves everything bound, so a test can go on drawing without any setup. Vertex is the 24-byte
// record behind its vertex buffer, and its field offsets must agree with the input elements
// declared there. Two tests skip the scene and check layouts and shader blobs directly.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// DrawScene takes the device as a parameter instead of using dev, so the dump test can play
// identical calls into a second device.
class GpuDrawTest : public GpuTest {
 protected:
  // Builds a textured scene of two triangles into a 32 x 32 target and
  // returns nothing; everything lands in the device's recording.
  void DrawScene(CGpuRecordingDevice* d) {
    // A failed ASSERT in here only leaves DrawScene, not the calling test, so later checks in the
    // caller still run on a half-built scene.
    const std::vector<uint8_t> vs = VertexCode({{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}});
    const std::vector<uint8_t> ps = PixelCode();
    GpuVertexShader v;
    GpuPixelShader p;
    ASSERT_EQ(d->CreateVertexShader(vs.data(), vs.size(), &v), kGpuOk);
    ASSERT_EQ(d->CreatePixelShader(ps.data(), ps.size(), &p), kGpuOk);
    // The offsets follow Vertex: three floats end at 12, the packed colour ends at 16, and two
    // floats complete the stride of 24.
    const GpuInputElement elements[] = {
        {"POSITION", 0, kGpuFormatR32G32B32Float, 0, 0},
        {"COLOR", 0, kGpuFormatR8G8B8A8Unorm, 0, 12},
        {"TEXCOORD", 0, kGpuFormatR32G32Float, 0, 16},
    };
    GpuInputLayout layout;
    ASSERT_EQ(d->CreateInputLayout(elements, 3, vs.data(), vs.size(), &layout), kGpuOk);

    GpuBufferDesc bd;
    // Six vertices of 24 bytes make 144 bytes, the size the refused draw in
    // DrawsThatCannotRunAreRefused expects to read in its message.
    bd.byteWidth = 6 * sizeof(Vertex);
    bd.usage = kGpuUsageDynamic;
    bd.bindFlags = kGpuBindVertexBuffer;
    bd.cpuAccessFlags = kGpuCpuAccessWrite;
    GpuBuffer vb;
    ASSERT_EQ(d->CreateBuffer(bd, nullptr, &vb), kGpuOk);
    GpuMappedSubresource map;
    ASSERT_EQ(d->Map(vb, 0, kGpuMapWriteDiscard, 0, &map), kGpuOk);
    // Colours are packed with red in the lowest byte. Only vertex 4 has z 0.5 and only vertex 3
    // has alpha 0x80, so decoding them proves that the second draw starts at vertex 3.
    const Vertex quad[6] = {{0, 0, 0, 0xFF0000FFu, 0, 0},      {32, 0, 0, 0xFF00FF00u, 1, 0},
                            {0, 32, 0, 0xFFFF0000u, 0, 1},     {32, 0, 0, 0x80FFFFFFu, 1, 0},
                            {32, 32, 0.5f, 0xFFFFFFFFu, 1, 1}, {0, 32, 0, 0xFFFFFFFFu, 0, 1}};
    std::memcpy(map.data, quad, sizeof quad);
    d->Unmap(vb, 0);

    GpuBufferDesc cd;
    cd.byteWidth = 64;
    cd.bindFlags = kGpuBindConstantBuffer;
    GpuBuffer cb;
    ASSERT_EQ(d->CreateBuffer(cd, nullptr, &cb), kGpuOk);
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With no box and zero pitches this replaces the whole 64-byte buffer.
    ASSERT_EQ(d->UpdateSubresource(cb, 0, nullptr, matrix, 0, 0), kGpuOk);

    GpuTexture2DDesc td;
    td.width = td.height = 32;
    td.format = kGpuFormatR8G8B8A8Unorm;
    td.bindFlags = kGpuBindRenderTarget | kGpuBindShaderResource;
    GpuTexture2D target, page;
    ASSERT_EQ(d->CreateTexture2D(td, nullptr, &target), kGpuOk);
    // The sampled page is a texture of its own, because the target is bound while drawing and
    // could not be sampled at the same time.
    td.bindFlags = kGpuBindShaderResource;
    ASSERT_EQ(d->CreateTexture2D(td, nullptr, &page), kGpuOk);
    GpuRenderTargetView rtv;
    GpuShaderResourceView srv;
    ASSERT_EQ(d->CreateRenderTargetView(target, nullptr, &rtv), kGpuOk);
    ASSERT_EQ(d->CreateShaderResourceView(page, nullptr, &srv), kGpuOk);

    GpuBlendDesc blend;
    blend.blendEnable = true;
    blend.srcBlend = kGpuBlendSrcAlpha;
    blend.destBlend = kGpuBlendInvSrcAlpha;
    blend.srcBlendAlpha = kGpuBlendSrcAlpha;
    blend.destBlendAlpha = kGpuBlendInvSrcAlpha;
    GpuDepthStencilDesc depth;
    depth.depthEnable = false;
    depth.stencilEnable = true;
    depth.face.passOp = kGpuStencilReplace;
    GpuRasterizerDesc raster;
    raster.cullMode = kGpuCullNone;
    raster.scissorEnable = true;
    GpuSamplerDesc sampler;
    sampler.filter = kGpuFilterPoint;
    sampler.addressU = kGpuAddressWrap;
    GpuBlendState bs;
    GpuDepthStencilState ds;
    GpuRasterizerState rs;
    GpuSamplerState ss;
    ASSERT_EQ(d->CreateBlendState(blend, &bs), kGpuOk);
    ASSERT_EQ(d->CreateDepthStencilState(depth, &ds), kGpuOk);
    ASSERT_EQ(d->CreateRasterizerState(raster, &rs), kGpuOk);
    ASSERT_EQ(d->CreateSamplerState(sampler, &ss), kGpuOk);

    const float clear[4] = {0, 0, 0, 1};
    ASSERT_EQ(d->OMSetRenderTargets(1, &rtv, GpuDepthStencilView()), kGpuOk);
    ASSERT_EQ(d->ClearRenderTargetView(rtv, clear), kGpuOk);
    d->IASetInputLayout(layout);
    d->IASetPrimitiveTopology(kGpuTopologyTriangleList);
    d->IASetVertexBuffer(vb, sizeof(Vertex), 0);
    d->VSSetShader(v);
    d->PSSetShader(p);
    d->VSSetConstantBuffers(0, 1, &cb);
    d->PSSetShaderResources(0, 1, &srv);
    d->PSSetSamplers(0, 1, &ss);
    const float factor[4] = {0, 0, 0, 0};
    d->OMSetBlendState(bs, factor, 0xFFFFFFFFu);
    // The reference value 7 is read back from the snapshot as stencilRef.
    d->OMSetDepthStencilState(ds, 7);
    d->RSSetState(rs);
    GpuViewport viewport;
    viewport.width = viewport.height = 32;
    d->RSSetViewports(1, &viewport);
    // The scissor covers the left half only, so it can't be mistaken for the 32 x 32 viewport in
    // the snapshot or the dump.
    const GpuRect scissor = {0, 0, 16, 32};
    d->RSSetScissorRects(1, &scissor);
    ASSERT_EQ(d->Draw(3, 0), kGpuOk);
    // The matrix changes between the draws; the first keeps the old one.
    matrix[12] = 10;
    ASSERT_EQ(d->UpdateSubresource(cb, 0, nullptr, matrix, 0, 0), kGpuOk);
    // Starts at vertex 3, so it reads vertices 3 to 5, the second triangle.
    ASSERT_EQ(d->Draw(3, 3), kGpuOk);
    GpuSwapChainDesc sd;
    sd.width = sd.height = 32;
    GpuSwapChain chain;
    // The chain exists only so that Present can close the frame, which the frame-limit test
    // counts.
    ASSERT_EQ(d->CreateSwapChain(sd, &chain), kGpuOk);
    ASSERT_EQ(d->Present(chain, 1, 0), kGpuOk);
  }
};

// The shader reads POSITION0 and TEXCOORD1. Extra elements are allowed and semantic names match
// without regard to case, but the index must match and no semantic may be given twice.
TEST_F(GpuDrawTest, LayoutsMustFeedEveryInputTheShaderReads) {
  const std::vector<uint8_t> vs = VertexCode({{"POSITION", 0}, {"TEXCOORD", 1}});
  struct Case {
    const char* what;
    std::vector<GpuInputElement> elements;
    int32_t expect;
  };
  const Case cases[] = {
      {"exact", {{"POSITION", 0, kGpuFormatR32G32Float, 0, 0}, {"TEXCOORD", 1, kGpuFormatR32G32Float, 0, 8}}, kGpuOk},
      {"extra elements left over",
       {{"POSITION", 0, kGpuFormatR32G32Float, 0, 0},
        {"COLOR", 0, kGpuFormatR8G8B8A8Unorm, 0, 8},
        {"texcoord", 1, kGpuFormatR32G32Float, 0, 12},
        {"TEXCOORD", 0, kGpuFormatR32G32Float, 0, 20}},
       kGpuOk},
      {"index differs",
       {{"POSITION", 0, kGpuFormatR32G32Float, 0, 0}, {"TEXCOORD", 0, kGpuFormatR32G32Float, 0, 8}},
       kGpuErrInvalidArg},
      {"missing", {{"POSITION", 0, kGpuFormatR32G32Float, 0, 0}}, kGpuErrInvalidArg},
      {"twice",
       {{"POSITION", 0, kGpuFormatR32G32Float, 0, 0},
        {"POSITION", 0, kGpuFormatR32G32Float, 0, 8},
        {"TEXCOORD", 1, kGpuFormatR32G32Float, 0, 16}},
       kGpuErrInvalidArg},
      {"not a vertex format",
       {{"POSITION", 0, kGpuFormatBC1Unorm, 0, 0}, {"TEXCOORD", 1, kGpuFormatR32G32Float, 0, 8}},
       kGpuErrInvalidArg},
  };
  for (const Case& c : cases) {
    GpuInputLayout layout;
    EXPECT_EQ(dev->CreateInputLayout(c.elements.data(), static_cast<uint32_t>(c.elements.size()), vs.data(), vs.size(),
                                     &layout),
              c.expect)
        << c.what;
    // A refused creation must leave the handle empty; it is declared inside the loop so no earlier
    // success can show through.
    EXPECT_EQ(static_cast<bool>(layout), c.expect == kGpuOk) << c.what;
  }
  // Takes the lines of all the refused cases together; the message sought belongs to the cases
  // where TEXCOORD1 is absent.
  EXPECT_NE(TakeValidation().find("reads TEXCOORD1, which no element provides"), std::string::npos);
  // Pixel code is no vertex signature.
  const std::vector<uint8_t> ps = PixelCode();
  const GpuInputElement position = {"POSITION", 0, kGpuFormatR32G32Float, 0, 0};
  GpuInputLayout layout;
  EXPECT_EQ(dev->CreateInputLayout(&position, 1, ps.data(), ps.size(), &layout), kGpuErrInvalidArg);
  TakeValidation();
}

// Covers both ways in: GpuShaderCode_Parse on raw bytes, and CreateVertexShader, which must also
// reject code of the wrong stage.
TEST_F(GpuDrawTest, ShaderCodeIsCheckedBeforeUse) {
  const std::vector<uint8_t> good = VertexCode({{"POSITION", 0}, {"COLOR", 2}});
  GpuShaderCodeInfo info;
  ASSERT_TRUE(GpuShaderCode_Parse(good.data(), good.size(), &info));
  ASSERT_EQ(info.inputs.size(), 2u);
  EXPECT_EQ(info.inputs[1].semantic, "COLOR");
  EXPECT_EQ(info.inputs[1].index, 2u);
  EXPECT_EQ(info.text, "void main() {}");
  // Every truncation and a grown count are refused, never read past.
  for (size_t size = 0; size < good.size(); ++size) {
    // Starts at size 0, so an empty blob is covered along with cuts in the header, the tables and
    // the text.
    EXPECT_FALSE(GpuShaderCode_Parse(good.data(), size, &info)) << "truncated to " << size;
  }
  std::vector<uint8_t> bad = good;
  // The blob holds two inputs; claiming three makes the parser look for an input in bytes that
  // belong to what follows.
  bad[12] = 3;  // input count
  EXPECT_FALSE(GpuShaderCode_Parse(bad.data(), bad.size(), &info));
  bad = good;
  bad[8] = 1;  // stage: pixel code handed to CreateVertexShader
  GpuVertexShader vs;
  EXPECT_EQ(dev->CreateVertexShader(bad.data(), bad.size(), &vs), kGpuErrInvalidArg);
  // Four bytes with a foreign tag, too short for a header.
  EXPECT_EQ(dev->CreateVertexShader("DXBC", 4, &vs), kGpuErrInvalidArg);
  TakeValidation();
}

// Reads the two recorded draws back through Decode and their state blocks, then adds two more
// draws to see when a state block is shared and when it is replaced.
TEST_F(GpuDrawTest, DrawsKeepASnapshotOfTheirState) {
  DrawScene(dev);
  ASSERT_EQ(dev->Draws().size(), 2u);
  const GpuDrawRecord& first = dev->Draws()[0];
  EXPECT_EQ(first.topology, kGpuTopologyTriangleList);
  EXPECT_EQ(first.vertexCount, 3u);
  ASSERT_EQ(first.state->layout.size(), 3u);
  float values[4];
  // Decode takes the vertex within the draw, then the element, and returns how many components it
  // wrote: 3 for the position, 4 for the colour.
  ASSERT_EQ(first.Decode(1, 0, values), 3u);
  EXPECT_EQ(values[0], 32.0f);
  ASSERT_EQ(first.Decode(0, 1, values), 4u);
  EXPECT_EQ(values[0], 1.0f);  // 0xFF0000FF: red byte first
  EXPECT_EQ(values[1], 0.0f);
  const GpuDrawRecord& second = dev->Draws()[1];
  ASSERT_EQ(second.Decode(1, 0, values), 3u);
  EXPECT_EQ(values[2], 0.5f) << "vertex 4 of the buffer is the second draw's vertex 1";
  // The second draw's vertex 0 is buffer vertex 3, whose colour 0x80FFFFFF has alpha 128.
  ASSERT_EQ(second.Decode(0, 1, values), 4u);
  EXPECT_FLOAT_EQ(values[3], 128.0f / 255.0f);

  EXPECT_TRUE(first.state->blend.blendEnable);
  EXPECT_EQ(first.state->blend.destBlend, kGpuBlendInvSrcAlpha);
  EXPECT_EQ(first.state->depthStencil.face.passOp, kGpuStencilReplace);
  EXPECT_EQ(first.state->stencilRef, 7u);
  EXPECT_EQ(first.state->rasterizer.cullMode, kGpuCullNone);
  EXPECT_EQ(first.state->stages[0].samplerDesc.addressU, kGpuAddressWrap);
  EXPECT_NE(first.state->stages[0].texture, 0u);
  // Zero means nothing is bound; the scene fills stage 0 only.
  EXPECT_EQ(first.state->stages[1].view, 0u);
  EXPECT_NE(first.state->targets[0], 0u);
  EXPECT_EQ(first.state->scissor.right, 16);
  float m12;
  // Element 12 of the matrix sits at byte 12 * 4 = 48 of the constant buffer snapshot.
  std::memcpy(&m12, first.state->vsConstants[0].bytes->data() + 48, 4);
  EXPECT_EQ(m12, 0.0f) << "the first draw kept the matrix it was drawn with";
  std::memcpy(&m12, second.state->vsConstants[0].bytes->data() + 48, 4);
  EXPECT_EQ(m12, 10.0f);

  // Draws with nothing changed between them share one state block.
  ASSERT_EQ(dev->Draw(3, 0), kGpuOk);
  GpuViewport half;
  half.width = half.height = 16;
  ASSERT_EQ(dev->RSSetViewports(1, &half), kGpuOk);
  ASSERT_EQ(dev->Draw(3, 0), kGpuOk);
  // The records are indexed afresh from here on, since adding draws to a vector can move the ones
  // that first and second refer to.
  const std::vector<GpuDrawRecord>& draws = dev->Draws();
  EXPECT_NE(draws[0].state, draws[1].state);
  // Compares the state pointers, not their contents: the scene's present and the draw itself
  // changed no state, so draw 2 reuses the block of draw 1.
  EXPECT_EQ(draws[2].state, draws[1].state);
  EXPECT_NE(draws[3].state, draws[2].state);
  EXPECT_EQ(draws[3].state->viewport.width, 16.0f);
  // The new viewport must go into a new block; writing it into the shared one would change draws 1
  // and 2 after the fact.
  EXPECT_EQ(draws[2].state->viewport.width, 32.0f);
}

TEST_F(GpuDrawTest, TheSameStreamDumpsToTheSameBytes) {
  DrawScene(dev);
  const std::string dump = dev->Dump();
  std::unique_ptr<GpuDevice> other;
  // Made while the first device is still alive, so the dumps can only be equal if the object
  // numbers in them do not depend on what other devices created.
  ASSERT_EQ(GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &other, nullptr), kGpuOk);
  auto* second = static_cast<CGpuRecordingDevice*>(other.get());
  DrawScene(second);
  EXPECT_EQ(second->Dump(), dump);
  // TearDown looks at dev alone, so the second device's validation lines have to be checked here.
  EXPECT_TRUE(second->ValidationErrors().empty());

  // The text names what a golden test needs to see.
  for (const char* expected :
       {"clear_target rtv#", "draw 0: triangle_list count=3 start=0", "draw 1: triangle_list count=3 start=3",
        "blend: enable=1 src=5 dst=6", "scissor: (0, 0)-(16, 32)", "vs cb0 buf#", " 41200000",
        "v1: POSITION0=(32, 0, 0) COLOR0=(0, 1, 0, 1) TEXCOORD0=(1, 0)", "present chain#"}) {
    // 41200000 is the bit pattern of 10.0f, the matrix element changed before draw 1. The v1 line
    // is quad[1], whose colour 0xFF00FF00 decodes to (0, 1, 0, 1).
    EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
  }
}

TEST_F(GpuDrawTest, DropAllModeKeepsResourcesAndRecordsNothing) {
  // The device already exists, so the setting has to take effect on a live device. It is not put
  // back here; later tests rely on the fixture's reset.
  GpuRecord_Config().recordCommands = false;
  DrawScene(dev);
  EXPECT_TRUE(dev->Commands().empty());
  EXPECT_TRUE(dev->Draws().empty());
  EXPECT_EQ(dev->Dump(), "");
  // The scene creates 14 objects, and they outlive the local handles in DrawScene because nothing
  // releases them.
  EXPECT_GT(dev->LiveObjects(), 10u);
}

TEST_F(GpuDrawTest, OnlyTheLastFramesStayRecorded) {
  // Counts finished frames; the one still being built is kept on top of them.
  GpuRecord_Config().keepFrames = 2;
  DrawScene(dev);  // frame 1: a clear, two draws and a present
  GpuSwapChainDesc sd;
  sd.width = sd.height = 8;
  GpuSwapChain chain;
  ASSERT_EQ(dev->CreateSwapChain(sd, &chain), kGpuOk);
  for (uint32_t frame = 2; frame <= 5; ++frame) {
    // Works without further setup because the scene's pipeline is still bound. The count may not
    // exceed 6, the number of vertices in the buffer.
    ASSERT_EQ(dev->Draw(frame, 0), kGpuOk);  // the vertex count names the frame
    ASSERT_EQ(dev->Present(chain, 0, 0), kGpuOk);
  }
  ASSERT_EQ(dev->Draw(6, 0), kGpuOk);  // the frame being built
  const std::vector<GpuDrawRecord>& draws = dev->Draws();
  // Frames 4 and 5 and the open one remain, with one draw each: counts 4, 5 and 6.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].vertexCount, 4u);
  EXPECT_EQ(draws[2].vertexCount, 6u);
  ASSERT_EQ(dev->Commands().size(), 5u);
  // Commands refer to draws by index, so dropping old frames must renumber them: five commands
  // remain, draw, present, draw, present, draw, and the last points at draw 2.
  EXPECT_EQ(dev->Commands()[0].draw, 0u);
  EXPECT_EQ(dev->Commands()[4].draw, 2u);
  // rfind from position 0 matches only at the start, so nothing of the dropped frames may come
  // before this line.
  EXPECT_EQ(dev->Dump().rfind("draw 0: triangle_list count=4", 0), 0u);
}

// Tries the conflict in both orders, for colour and for depth. Whichever binding comes second is
// refused, and the earlier one must be undone first.
TEST_F(GpuDrawTest, ATextureIsNeverAViewAndATargetAtOnce) {
  const GpuTexture2D surface =
      MakeTexture(8, 8, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget | kGpuBindShaderResource);
  GpuRenderTargetView rtv;
  GpuShaderResourceView srv;
  ASSERT_EQ(dev->CreateRenderTargetView(surface, nullptr, &rtv), kGpuOk);
  ASSERT_EQ(dev->CreateShaderResourceView(surface, nullptr, &srv), kGpuOk);

  ASSERT_EQ(dev->OMSetRenderTargets(1, &rtv, GpuDepthStencilView()), kGpuOk);
  EXPECT_EQ(dev->PSSetShaderResources(2, 1, &srv), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("bound as a target"), std::string::npos);

  // Clears the targets, so the same view that was just refused can now be bound.
  ASSERT_EQ(dev->OMSetRenderTargets(0, nullptr, GpuDepthStencilView()), kGpuOk);
  ASSERT_EQ(dev->PSSetShaderResources(2, 1, &srv), kGpuOk);
  EXPECT_EQ(dev->OMSetRenderTargets(1, &rtv, GpuDepthStencilView()), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("bound for sampling"), std::string::npos);

  // Depth textures likewise, and targets of different sizes never pair.
  const GpuTexture2D depth = MakeTexture(8, 8, kGpuFormatR24G8Typeless, kGpuBindDepthStencil | kGpuBindShaderResource);
  GpuDepthStencilViewDesc dd;
  dd.format = kGpuFormatD24UnormS8Uint;
  GpuDepthStencilView dsv;
  ASSERT_EQ(dev->CreateDepthStencilView(depth, &dd, &dsv), kGpuOk);
  GpuShaderResourceViewDesc sd;
  sd.format = kGpuFormatR24UnormX8Typeless;
  GpuShaderResourceView depthView;
  ASSERT_EQ(dev->CreateShaderResourceView(depth, &sd, &depthView), kGpuOk);
  // Slot 2 still holds the colour view and slot 3 now holds the depth view.
  ASSERT_EQ(dev->PSSetShaderResources(3, 1, &depthView), kGpuOk);
  EXPECT_EQ(dev->OMSetRenderTargets(0, nullptr, dsv), kGpuErrInvalidArg);
  const GpuTexture2D small = MakeTexture(4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget);
  GpuRenderTargetView smallView;
  ASSERT_EQ(dev->CreateRenderTargetView(small, nullptr, &smallView), kGpuOk);
  // Empties slots 2 and 3, which leaves the size mismatch, 8 x 8 against 4 x 4, as the only reason
  // for the next refusal.
  const GpuShaderResourceView none[2];
  ASSERT_EQ(dev->PSSetShaderResources(2, 2, none), kGpuOk);
  const GpuRenderTargetView pair[2] = {rtv, smallView};
  EXPECT_EQ(dev->OMSetRenderTargets(2, pair, GpuDepthStencilView()), kGpuErrInvalidArg);
  // Succeeds only because both textures were unbound from sampling and both views are 8 x 8.
  EXPECT_EQ(dev->OMSetRenderTargets(1, &rtv, dsv), kGpuOk);
  TakeValidation();
}

TEST_F(GpuDrawTest, DrawsThatCannotRunAreRefused) {
  DrawScene(dev);
  const size_t draws = dev->Draws().size();
  // Vertices 3 to 6 would need 7 * 24 = 168 bytes.
  EXPECT_EQ(dev->Draw(4, 3), kGpuErrInvalidArg) << "past the end of the vertex buffer";
  EXPECT_NE(TakeValidation().find("of a 144-byte buffer"), std::string::npos);
  // A layout built for another shader does not feed this one.
  const std::vector<uint8_t> normals = VertexCode({{"POSITION", 0}, {"NORMAL", 0}});
  GpuVertexShader lit;
  // Creating and binding the shader raises no complaint; the mismatch with the bound layout shows
  // up when drawing.
  ASSERT_EQ(dev->CreateVertexShader(normals.data(), normals.size(), &lit), kGpuOk);
  dev->VSSetShader(lit);
  EXPECT_EQ(dev->Draw(3, 0), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("does not provide NORMAL0"), std::string::npos);
  // A fitting pair draws; the same shader with another layout is checked again.
  const GpuInputElement withNormal[] = {{"POSITION", 0, kGpuFormatR32G32B32Float, 0, 0},
                                        {"NORMAL", 0, kGpuFormatR32G32B32Float, 0, 12}};
  GpuInputLayout fitting, positions;
  ASSERT_EQ(dev->CreateInputLayout(withNormal, 2, normals.data(), normals.size(), &fitting), kGpuOk);
  const std::vector<uint8_t> position = VertexCode({{"POSITION", 0}});
  // Passes only the first element, which is enough for a shader that reads just POSITION.
  ASSERT_EQ(dev->CreateInputLayout(withNormal, 1, position.data(), position.size(), &positions), kGpuOk);
  dev->IASetInputLayout(fitting);
  // The two elements also fill 24 bytes, so the vertex buffer and stride still fit; the normals
  // are simply whatever bits lie at offset 12.
  EXPECT_EQ(dev->Draw(3, 0), kGpuOk);
  dev->IASetInputLayout(positions);
  // The shader has not changed since the draw that passed, so an earlier pass must not be
  // remembered for the shader alone.
  EXPECT_EQ(dev->Draw(3, 0), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("does not provide NORMAL0"), std::string::npos);
  dev->IASetInputLayout(fitting);
  EXPECT_EQ(dev->Draw(3, 0), kGpuOk);
  const size_t fitted = dev->Draws().size();
  // Only the two accepted draws were recorded; the refused ones left no trace.
  EXPECT_EQ(fitted, draws + 2);
  dev->VSSetShader(GpuVertexShader());
  EXPECT_EQ(dev->Draw(3, 0), kGpuErrInvalidArg);
  TakeValidation();
  EXPECT_EQ(dev->Draws().size(), fitted);
}

}  // namespace

}  // namespace gpu_draw_test
