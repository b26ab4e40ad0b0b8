// The vertex batcher on the recording device: what merges into one draw and
// what splits, fans, strips, large reservations, the ring's reuse across
// frames, the staging growth rule and the failure paths.
#include <gtest/gtest.h>

#include "engine/platform/gpu/GpuRecorder.h"
#include "tests/graphics/batcher_fixture.h"

namespace batcher_test {

namespace {

using BatcherTest = BatcherFixture;

// Drives the process-wide vertex batcher and checks the draws that reach a recording device. A
// test reserves vertices, writes them through the returned pointer and flushes; the open batch
// then becomes a recorded draw whose bytes, topology and state can be read back. Reservations
// share a batch while their key, the render state and the staging space allow it.
// VertexBuilder_EndFrame moves the frame counter on, which decides when ring buffers may be
// reused. The last group covers the end of a frame and a device reset.
TEST_F(BatcherTest, TwoQuadsWithOneKeyMakeOneDraw) {
  // A full staging array also closes a batch: warm it up first.
  VertexBuilder_Reserve(kPrim_PointList, nullptr, 24, 100);
  // Giving back all 100 vertices leaves the grown staging array but nothing to draw, so the flush
  // records no draw.
  VertexBuilder_Unreserve(100);
  VertexBuilder_Flush();
  Quad(FakeTexture(1));
  Quad(FakeTexture(1));
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].topology, kGpuTopologyTriangleList);
  EXPECT_EQ(Draws()[0].vertexCount, 12u);
  EXPECT_EQ(Draws()[0].state->stride, 24u);
  // Vertex 11 is the sixth of the second quad, and Quad sets x to the index within its own six.
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 11).x, 5.0f);
  EXPECT_EQ(VertexBuilder_Stats().drawCalls, 1);
}

// Each row differs from the first reservation (triangle list, texture 1, format 24) in one
// respect, so a split can be put down to that one.
TEST_F(BatcherTest, AChangedKeyOrStateSplitsTheBatch) {
  struct Case {
    const char* name;
    int32_t type2, format2;
    int texture2;
    bool stateChange;
  } cases[] = {
      {"texture", kPrim_TriangleList, 24, 2, false},
      {"format", kPrim_TriangleList, 16, 1, false},
      {"type", kPrim_LineList, 24, 1, false},
      {"render state", kPrim_TriangleList, 24, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder()->ClearRecording();
    // An earlier row may have left another blend value, so each case sets its own start. The
    // checks below show 5 arriving as source alpha and 2 as one.
    GR_RenderStates().SetRenderState(kRS_SrcBlend, 5);
    VertexBuilder_Flush();
    void* a = VertexBuilder_Reserve(kPrim_TriangleList, FakeTexture(1), 24, 6);
    std::memset(a, 0, 6 * 24);
    // Changed while the first batch is still open: that batch must keep the old blend, and the
    // second must get the new one.
    if (c.stateChange) GR_RenderStates().SetRenderState(kRS_SrcBlend, 2);
    // For the two formats used here the id equals the stride in bytes.
    const int32_t stride = c.format2;
    void* b = VertexBuilder_Reserve(c.type2, FakeTexture(c.texture2), c.format2, 6);
    std::memset(b, 0, size_t(6 * stride));
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), 2u);
    // Each batch is drawn with the state in force when it was reserved.
    EXPECT_EQ(Draws()[0].state->blend.srcBlend, kGpuBlendSrcAlpha);
    EXPECT_EQ(Draws()[1].state->blend.srcBlend, c.stateChange ? kGpuBlendOne : kGpuBlendSrcAlpha);
  }
}

TEST_F(BatcherTest, FansBecomeTriangleListsAndStripsNeverMerge) {
  auto* fan = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_TriangleFan, nullptr, 16, 5));
  for (int i = 0; i < 5; ++i) fan[i] = {float(i), 0, 0, 0xFF000000u};
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].topology, kGpuTopologyTriangleList);
  ASSERT_EQ(Draws()[0].vertexCount, 9u);
  // A fan of n vertices becomes n - 2 triangles that all start at vertex 0, so five vertices give
  // 3 * 3 = 9.
  const float expected[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  for (uint32_t v = 0; v < 9; ++v) EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[0], v).x, expected[v]) << v;

  // A fan of fewer than three vertices draws nothing.
  Recorder()->ClearRecording();
  auto* small = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_TriangleFan, nullptr, 16, 2));
  small[0] = small[1] = {0, 0, 0, 0};
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());

  // Two strips in one draw would be joined by stray triangles or a stray line, so equal keys must
  // still give two draws.
  for (int32_t type : {kPrim_TriangleStrip, kPrim_LineStrip}) {
    Recorder()->ClearRecording();
    for (int i = 0; i < 2; ++i) {
      auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(type, nullptr, 16, 4));
      for (int k = 0; k < 4; ++k) v[k] = {float(k), float(i), 0, 0};
    }
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), 2u) << type;
    EXPECT_EQ(Draws()[1].vertexCount, 4u);
  }
}

TEST_F(BatcherTest, LargeReservationsAndBatchesAreServedWhole) {
  // 20,480 vertices of 16 bytes, 327,680 bytes in one reservation. The last vertex is checked to
  // show that the run was not cut short.
  const int32_t n = 0x5000;
  auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_PointList, nullptr, 16, n));
  for (int32_t i = 0; i < n; ++i) v[i] = {float(i), 0, 0, 0};
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexCount, uint32_t(n));
  EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[0], n - 1).x, float(n - 1));
  EXPECT_GE(VertexBuilder_Stats().stagingBytes, uint32_t(n) * 16);

  // 30,000 vertices of 24 bytes pass the smallest ring buffer: a buffer of
  // exactly their size is made for them.
  VertexBuilder_EndFrame();
  Recorder()->ClearRecording();
  void* big = VertexBuilder_Reserve(kPrim_PointList, nullptr, 24, 30000);
  std::memset(big, 0, 30000 * 24);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexBytes->size(), 30000u * 24u);
  EXPECT_EQ(Draws()[0].vertexOffset, 0u);

  // A count no caller makes (32 GiB of vertices) is refused, not wrapped.
  EXPECT_EQ(VertexBuilder_Reserve(kPrim_PointList, nullptr, 16, 0x7FFFFFFF), nullptr);
  // The refused request must leave the batcher usable: an ordinary quad still draws its six
  // vertices.
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_EQ(Draws().back().vertexCount, 6u);
}

TEST_F(BatcherTest, RingBuffersOfOddStridesHoldWholeVertices) {
  auto* format = new VertexFormat();
  format->AddElement(kVET_Float3, kVU_Position, 1);
  format->AddElement(kVET_Colour, kVU_Colour, 2);
  format->AddElement(kVET_Colour, kVU_Colour, 4);
  const int32_t id = VertexFormat_Enter(format);
  // 12 bytes of position and two colours of 4 bytes each.
  ASSERT_EQ(format->stride, 20);
  void* v = VertexBuilder_Reserve(kPrim_PointList, nullptr, id, 3);
  std::memset(v, 0, 60);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // The smallest ring size is rounded down to a multiple of the stride, so no partial vertex is
  // left at the end. With stride 20, for example, 50 bytes would become 40.
  EXPECT_EQ(Draws()[0].vertexBytes->size(), kVB_MinRingBufferBytes / 20 * 20);
}

TEST_F(BatcherTest, RingBuffersAreReusedWithDiscardOnlyInALaterFrame) {
  // Writes the tag into x of each vertex, so that a recorded draw can be traced to the batch that
  // made it.
  auto batch = [](int32_t n, float tag) {
    auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_PointList, nullptr, 16, n));
    for (int32_t i = 0; i < n; ++i) v[i] = {tag, 0, 0, 0};
    VertexBuilder_Flush();
  };
  batch(30000, 1);  // frame 0, buffer A at 0
  batch(100, 2);    // appended to A
  batch(30000, 3);  // A is full and used this frame: buffer B
  ASSERT_EQ(Draws().size(), 3u);
  const uint32_t a = Draws()[0].state->vertexBuffer;
  EXPECT_EQ(Draws()[1].state->vertexBuffer, a);
  // The first batch took 30,000 * 16 = 480,000 bytes, and the second starts right behind it.
  EXPECT_EQ(Draws()[1].vertexOffset, 30000u * 16u);
  EXPECT_NE(Draws()[2].state->vertexBuffer, a);
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 2);

  // The frame change is what frees A for reuse. Within frame 0 the third batch had to go to a new
  // buffer although it was the same size as the first.
  VertexBuilder_EndFrame();
  batch(30000, 4);  // frame 1: B cannot take it, A was last mapped in frame 0
  ASSERT_EQ(Draws().size(), 4u);
  EXPECT_EQ(Draws()[3].state->vertexBuffer, a);
  EXPECT_EQ(Draws()[3].vertexOffset, 0u);
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 2);
  // The discard gave A fresh storage: the frame-0 draw kept its vertices.
  EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[0], 0).x, 1.0f);
  EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[3], 0).x, 4.0f);
}

TEST_F(BatcherTest, KeepRuleSettlesStagingAndWarmFramesAllocateNothing) {
  // One frame is 40,000 * 6 * 24 = 5,760,000 bytes, far more than staging keeps, so it goes out as
  // several draws.
  auto frame = [] {
    for (int q = 0; q < 40000; ++q) Quad(FakeTexture(1));
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  };
  // Three frames let the staging and ring sizes settle. The counters read afterwards are the
  // baseline that three more frames must not move.
  for (int i = 0; i < 3; ++i) frame();
  // 512 KiB, room for 3,640 whole quads of 144 bytes.
  EXPECT_EQ(VertexBuilder_Stats().stagingBytes, 524288u);
  const int64_t growths = VertexBuilder_Stats().stagingGrowths;
  const int32_t rings = VertexBuilder_Stats().ringBuffers;
  const uint32_t objects = Recorder()->LiveObjects();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(VertexBuilder_Stats().stagingGrowths, growths);
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, rings);
  EXPECT_EQ(Recorder()->LiveObjects(), objects);
}

TEST_F(BatcherTest, UnknownFormatIsReportedAndItsDrawRefused) {
  CConsoleCapture capture(PlatformConsole::Debug);
  // Reserve still returns writable memory for an unknown id. The draw is refused later, at the
  // flush, so a caller sees no null here.
  void* v = VertexBuilder_Reserve(kPrim_TriangleList, nullptr, 0x1000005, 3);
  std::memset(v, 0, 3);  // stride 1: three bytes
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  const std::string text = capture.Text();
  // Position 0 means that this message comes before anything else in the captured text.
  EXPECT_EQ(text.find("Invalid vertex format: 0x1000005\n"), 0u) << text;
  EXPECT_NE(text.find("Draw failed due to invalid input layout\n"), std::string::npos) << text;
}

TEST_F(BatcherTest, FailedMapSkipsTheBatchAndTheNextOneDraws) {
  // The first map of a new ring buffer fails: that batch is dropped.
  GpuRecord_InjectFailure(GpuCall::Map, 1, kGpuErrFail);
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // Six and not twelve: the vertices of the dropped batch are not carried over into the next draw.
  EXPECT_EQ(Draws()[0].vertexCount, 6u);
}

TEST_F(BatcherTest, UnreserveAndForgetTexture) {
  auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_PointList, FakeTexture(3), 16, 10));
  for (int i = 0; i < 10; ++i) v[i] = {float(i), 0, 0, 0};
  // Takes the last four vertices back and leaves six, with x from 0 to 5.
  VertexBuilder_Unreserve(4);
  VertexBuilder_ForgetTexture(FakeTexture(3));
  // The forgotten texture no longer keys the batch: a request without one appends.
  auto* w = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_PointList, nullptr, 16, 1));
  w[0] = {99, 0, 0, 0};
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // Six kept plus one appended, so the new vertex is number 6.
  EXPECT_EQ(Draws()[0].vertexCount, 7u);
  EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[0], 6).x, 99.0f);
  // The flush must not bind the forgotten pointer again, since its texture may be gone by then.
  EXPECT_EQ(GR_RenderStates().GetTexture(0), nullptr);
}

TEST_F(BatcherTest, AnAppendedRunIsTakenOnlyWhereEachOfItsPartsWouldAppend) {
  // Staging warmed with the 16-byte format: 2048 bytes, a capacity of 128
  // vertices that the 24-byte batches below inherit (room for only 85).
  VertexBuilder_Reserve(kPrim_PointList, nullptr, 16, 100);
  VertexBuilder_Unreserve(100);
  VertexBuilder_Flush();
  ASSERT_EQ(VertexBuilder_Stats().stagingBytes, 2048u);
  // Each row has one reason for refusal. The two size rows follow a quad of six: 6 + 123 = 129
  // passes the 128 vertex capacity, while 6 + 84 = 90 is within it but needs 90 * 24 = 2,160 bytes
  // of the 2,048. The capacity test alone would therefore let the second one overrun staging.
  struct Case {
    const char* name;
    int32_t type;
    int texture;
    int32_t format, n;
    bool open, stateChange;
  } refused[] = {
      {"another texture", kPrim_TriangleList, 2, 24, 6, true, false},
      {"another format", kPrim_TriangleList, 1, 16, 6, true, false},
      {"another type", kPrim_LineList, 1, 24, 6, true, false},
      {"a pending state change", kPrim_TriangleList, 1, 24, 6, true, true},
      {"past the capacity", kPrim_TriangleList, 1, 24, 123, true, false},
      {"within the capacity, past the staging bytes", kPrim_TriangleList, 1, 24, 84, true, false},
      {"no open batch", kPrim_TriangleList, 1, 24, 6, false, false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Recorder()->ClearRecording();
    // The batch that the run would join. The "no open batch" row leaves it out, although its key
    // would match.
    if (c.open) Quad(FakeTexture(1));
    if (c.stateChange)
      GR_RenderStates().SetRenderState(kRS_SrcBlend, GR_RenderStates().GetRenderState(kRS_SrcBlend) + 1);
    // A refusal must change nothing: the request count stays as it was, and the open batch is
    // later drawn with its own six vertices.
    const int64_t reservations = VertexBuilder_Stats().reservations;
    EXPECT_EQ(VertexBuilder_ReserveAppend(c.type, FakeTexture(c.texture), c.format, c.n, 1), nullptr);
    EXPECT_EQ(VertexBuilder_Stats().reservations, reservations);
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), c.open ? 1u : 0u);
    if (c.open) {
      EXPECT_EQ(Draws()[0].vertexCount, 6u);
    }
  }
  // A strip never takes more vertices, even of its own key.
  Recorder()->ClearRecording();
  std::memset(VertexBuilder_Reserve(kPrim_TriangleStrip, FakeTexture(1), 24, 4), 0, 4 * 24);
  EXPECT_EQ(VertexBuilder_ReserveAppend(kPrim_TriangleStrip, FakeTexture(1), 24, 2, 1), nullptr);
  // Closes the strip so that it cannot show up in the recording cleared below.
  VertexBuilder_Flush();

  // Taken: the run follows the batch's vertices and counts as its requests.
  Recorder()->ClearRecording();
  Quad(FakeTexture(1));
  const int64_t reservations = VertexBuilder_Stats().reservations;
  // Twelve vertices standing for two requests of six; the last argument is what the reservation
  // counter goes up by.
  auto* run = static_cast<GR_Vertex24*>(VertexBuilder_ReserveAppend(kPrim_TriangleList, FakeTexture(1), 24, 12, 2));
  ASSERT_NE(run, nullptr);
  for (int i = 0; i < 12; ++i) run[i] = {0, 0, 0, float(100 + i), 0, 0};
  EXPECT_EQ(VertexBuilder_Stats().reservations, reservations + 2);
  // An ordinary reservation after the run still joins the same batch.
  Quad(FakeTexture(1));
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // 6 + 12 + 6 vertices. Vertices 6 to 17 are the run, with x from 100 to 111, and the checks sit
  // on both sides of its edges.
  EXPECT_EQ(Draws()[0].vertexCount, 24u);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 5).x, 5.0f);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 6).x, 100.0f);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 17).x, 111.0f);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 23).x, 5.0f);
}

TEST_F(BatcherTest, FrozenBuffersDrawFromTheirOwnDeviceBuffer) {
  VertexBufferGPU frozen;
  // Stride 16 times three vertices gives the 48 bytes checked next.
  ASSERT_TRUE(frozen.Create(16, 3, 0));
  EXPECT_EQ(frozen.size, 48u);
  const GR_Vertex16 vertices[3] = {{1, 2, 3, 0xFF0000FFu}, {4, 5, 6, 0xFF00FF00u}, {7, 8, 9, 0xFFFF0000u}};
  frozen.Upload(vertices, 1000);  // only the buffer's 48 bytes are copied
  Quad(nullptr);                  // an open batch is flushed first
  VertexBuilder_DrawGPUBuffer(kPrim_TriangleList, 3, 0, 16, FakeTexture(2), &frozen);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[1].vertexCount, 3u);
  EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[1], 2).z, 9.0f);
  EXPECT_EQ(GR_RenderStates().GetTexture(0), static_cast<void*>(FakeTexture(2)));
  // Released while the device still exists; TearDown resets it.
  frozen.Release();
  // A fan is rewritten as a triangle list before it is drawn, so it cannot come straight from a
  // device buffer as a strip can.
  EXPECT_FALSE(VertexBuilder_TypeDrawableFromGPUBuffer(kPrim_TriangleFan));
  EXPECT_TRUE(VertexBuilder_TypeDrawableFromGPUBuffer(kPrim_TriangleStrip));
  EXPECT_TRUE(VertexBuilder_FormatHasPositionAndColour(22));
  EXPECT_FALSE(VertexBuilder_FormatHasPositionAndColour(18));
}

}  // namespace

namespace {

using BatcherLifecycleTest = BatcherFixture;

// Ending a frame throws away vertices that were not flushed, so a caller that wants them drawn
// must flush first. The flush afterwards finds nothing left.
TEST_F(BatcherLifecycleTest, EndOfFrameClosesTheBatchWithoutDrawing) {
  Quad(nullptr);
  // Compared as a difference because the fixture has already ended a frame of its own.
  const int64_t frame = VertexBuilder_Stats().frame;
  VertexBuilder_EndFrame();
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(VertexBuilder_Stats().frame, frame + 1);
}

TEST_F(BatcherLifecycleTest, ANewDeviceBatchesLikeAFreshOneWhateverTheLastOneDrew) {
  // Returns how many draws the quads were split into, which depends on how large the staging array
  // was at the start. Ending the frame lets the batcher apply its sizing rule.
  auto drawsOf = [](int quads) {
    Recorder()->ClearRecording();
    for (int q = 0; q < quads; ++q) Quad(FakeTexture(1));
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
    return Draws().size();
  };
  const size_t fresh = drawsOf(3000);
  ASSERT_GT(fresh, 1u);  // the staging array grew on the way, flushing each time
  // A much heavier frame enlarges staging. If that size outlived the reset, the last 3,000 quads
  // would be split into fewer draws than the first.
  drawsOf(40000);
  {
    // Keeps the reset's debug output out of the test log; the inner block ends the capture right
    // after it.
    CConsoleCapture quiet(PlatformConsole::Debug);
    GR_ResetDevice();
  }
  EXPECT_EQ(VertexBuilder_Stats().stagingBytes, 0u);
  EXPECT_EQ(drawsOf(3000), fresh);
}

TEST_F(BatcherLifecycleTest, ADeviceResetRemakesEverythingTheBatcherDrawsWith) {
  int32_t saved[4];
  // The test changes the scissor, so the old rectangle is read here and put back on the last line.
  GR_GetScissor(&saved[0], &saved[1], &saved[2], &saved[3]);
  GR_D3D_SetScissor(2, 3, 40, 50);
  // Drawing once on the old device makes the batcher create its buffers and layout there, so a
  // handle kept by mistake would show after the reset.
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    GR_ResetDevice();
  }
  ASSERT_NE(Recorder(), nullptr);
  // The old device's ring buffers must be forgotten; the next draw makes one new buffer, counted
  // below.
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 0);
  Recorder()->ClearRecording();
  GR_RenderStates().ApplyDirtyStates();
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // The new device's objects: shaders, layout, buffers and constant buffers.
  const GpuDrawState& st = *Draws()[0].state;
  // One entry for each element of the 24-byte format.
  EXPECT_EQ(st.layout.size(), 3u);
  ASSERT_NE(st.vsConstants[0].bytes, nullptr);
  EXPECT_EQ(st.vsConstants[0].bytes->size(), 192u);
  ASSERT_NE(st.psConstants[0].bytes, nullptr);
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 1);
  // The scissor rectangle reaches the new device without a view setting it.
  ASSERT_TRUE(st.hasScissor);
  EXPECT_EQ(st.scissor.left, 2);
  // The rectangle is given as x, y, width and height, so the bottom edge is 3 + 50.
  EXPECT_EQ(st.scissor.bottom, 53);
  GR_D3D_SetScissor(saved[0], saved[1], saved[2], saved[3]);
}

}  // namespace

}  // namespace batcher_test
