// Buffers on the recording device: a discarding map hands out fresh storage
// while recorded draws keep theirs, no-overwrite appends to what is there, and
// the usages refuse the access they do not allow.
#include <cstring>

#include "tests/platform/gpu/gpu_fixture.h"

namespace gpu_buffer_test {

namespace {

// Adds to GpuTest the smallest pipeline that can draw, one float per vertex, with a helper to
// write floats into a map and one to read back what a recorded draw saw. Tests bind the pipeline
// before the first draw, and read draws back last so that later writes have had their chance to
// disturb them.
class GpuBufferTest : public GpuTest {
 protected:
  // A position-only pipeline drawing from the given buffer (stride 4).
  void BindPipeline(GpuBuffer vb) {
    const std::vector<uint8_t> vs = VertexCode({{"POSITION", 0}});
    const std::vector<uint8_t> ps = PixelCode();
    GpuVertexShader v;
    GpuPixelShader p;
    GpuInputLayout layout;
    GpuInputElement element;
    element.semanticName = "POSITION";
    element.format = kGpuFormatR32Float;
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void; a failure here ends the helper but not the test that called it.
    ASSERT_EQ(dev->CreateVertexShader(vs.data(), vs.size(), &v), kGpuOk);
    ASSERT_EQ(dev->CreatePixelShader(ps.data(), ps.size(), &p), kGpuOk);
    // The layout is created against the same shader bytes, so its element has to carry the
    // POSITION name the vertex code declares.
    ASSERT_EQ(dev->CreateInputLayout(&element, 1, vs.data(), vs.size(), &layout), kGpuOk);
    dev->VSSetShader(v);
    dev->PSSetShader(p);
    dev->IASetInputLayout(layout);
    dev->IASetPrimitiveTopology(kGpuTopologyPointList);
    // With stride 4 and offset 0, vertex n starts at byte 4n of the buffer.
    dev->IASetVertexBuffer(vb, 4, 0);
  }

  // Takes the position in floats, not bytes: position 2 writes from byte 8. There is no bounds
  // check, so the caller must hold a live map with room for the values.
  static void WriteFloats(const GpuMappedSubresource& map, uint32_t at, std::initializer_list<float> values) {
    std::memcpy(static_cast<uint8_t*>(map.data) + at * 4, values.begin(), values.size() * 4);
  }

  // Vertices count from the draw's own start, so vertex 0 of a draw that began at vertex 2 is the
  // buffer's third float. Decode must report one component, matching the single-float format.
  float Drawn(uint32_t draw, uint32_t vertex) {
    float v[4] = {};
    EXPECT_EQ(dev->Draws().at(draw).Decode(vertex, 0, v), 1u);
    return v[0];
  }
};

TEST_F(GpuBufferTest, DiscardGivesFreshStorageAndDrawsKeepTheirBytes) {
  const GpuBuffer vb = MakeBuffer(64, kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite);
  BindPipeline(vb);
  GpuMappedSubresource map;
  ASSERT_EQ(dev->Map(vb, 0, kGpuMapWriteDiscard, 0, &map), kGpuOk);
  WriteFloats(map, 0, {1, 2});
  dev->Unmap(vb, 0);
  ASSERT_EQ(dev->Draw(2, 0), kGpuOk);

  ASSERT_EQ(dev->Map(vb, 0, kGpuMapWriteDiscard, 0, &map), kGpuOk);
  // What a discarding map shows is not fixed to a value; the test only demands that it is not the
  // 1 written before.
  float old;
  std::memcpy(&old, map.data, 4);
  EXPECT_NE(old, 1.0f) << "a discarding map showed the previous contents";
  WriteFloats(map, 0, {7});
  dev->Unmap(vb, 0);
  ASSERT_EQ(dev->Draw(1, 0), kGpuOk);

  // Read back after the second map and draw: the first draw still has 1 and 2, though the buffer
  // itself now begins with 7.
  EXPECT_EQ(Drawn(0, 0), 1.0f);
  EXPECT_EQ(Drawn(0, 1), 2.0f);
  EXPECT_EQ(Drawn(1, 0), 7.0f);
}

TEST_F(GpuBufferTest, NoOverwriteAppendsAfterWhatIsThere) {
  const GpuBuffer vb = MakeBuffer(64, kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite);
  BindPipeline(vb);
  GpuMappedSubresource map;
  ASSERT_EQ(dev->Map(vb, 0, kGpuMapWriteDiscard, 0, &map), kGpuOk);
  WriteFloats(map, 0, {1, 2});
  dev->Unmap(vb, 0);
  ASSERT_EQ(dev->Draw(2, 0), kGpuOk);

  ASSERT_EQ(dev->Map(vb, 0, kGpuMapWriteNoOverwrite, 0, &map), kGpuOk);
  float kept[2];
  std::memcpy(kept, map.data, 8);
  EXPECT_EQ(kept[0], 1.0f);
  EXPECT_EQ(kept[1], 2.0f);
  // Goes to bytes 8 to 15, behind the two floats the first draw uses. No-overwrite is the caller's
  // promise to leave such bytes alone, in return for keeping the contents.
  WriteFloats(map, 2, {3, 4});
  dev->Unmap(vb, 0);
  // Two vertices starting at vertex 2, which are the 3 and 4 just appended.
  ASSERT_EQ(dev->Draw(2, 2), kGpuOk);

  EXPECT_EQ(Drawn(0, 1), 2.0f);
  EXPECT_EQ(Drawn(1, 0), 3.0f);
  EXPECT_EQ(Drawn(1, 1), 4.0f);
}

TEST_F(GpuBufferTest, UpdateOfADefaultBufferLeavesEarlierDrawsAlone) {
  const GpuBuffer vb = MakeBuffer(16, kGpuUsageDefault, kGpuBindVertexBuffer);
  BindPipeline(vb);
  const float first[2] = {5, 6};
  GpuBox box;
  box.left = 0;
  // For a buffer the box counts bytes and the right edge is exclusive, so 0 to 8 covers both
  // floats.
  box.right = 8;
  ASSERT_EQ(dev->UpdateSubresource(vb, 0, &box, first, 0, 0), kGpuOk);
  ASSERT_EQ(dev->Draw(2, 0), kGpuOk);
  const float second = 9;
  // The right edge is still 8, so only bytes 4 to 7, the second float, are replaced.
  box.left = 4;
  ASSERT_EQ(dev->UpdateSubresource(vb, 0, &box, &second, 0, 0), kGpuOk);
  // The draw keeps the 6 it was recorded with, while the buffer's own bytes now hold 9 in the same
  // place.
  EXPECT_EQ(Drawn(0, 1), 6.0f);
  const std::vector<uint8_t>* now = dev->BufferBytes(vb);
  float value;
  std::memcpy(&value, now->data() + 4, 4);
  EXPECT_EQ(value, 9.0f);
}

// Runs each refused pairing of usage and map type, then the refused updates. A refusal has to give
// the error code, clear the output and leave a validation message, so that a caller ignoring the
// code finds a null pointer rather than stale memory.
TEST_F(GpuBufferTest, UsagesRefuseTheAccessTheyDoNotAllow) {
  struct Case {
    const char* what;
    GpuUsage usage;
    uint32_t bind, cpu;
    GpuMapType type;
  };
  const Case cases[] = {
      {"default buffer", kGpuUsageDefault, kGpuBindVertexBuffer, 0, kGpuMapWriteDiscard},
      {"dynamic read", kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite, kGpuMapRead},
      {"dynamic plain write", kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite, kGpuMapWrite},
      {"staging read without read access", kGpuUsageStaging, 0, kGpuCpuAccessWrite, kGpuMapRead},
      {"staging discard", kGpuUsageStaging, 0, kGpuCpuAccessWrite | kGpuCpuAccessRead, kGpuMapWriteDiscard},
  };
  for (const Case& c : cases) {
    const GpuBuffer buffer = MakeBuffer(32, c.usage, c.bind, c.cpu);
    GpuMappedSubresource map;
    // Starts as a non-null pointer, so the null check below proves that the failed map cleared it.
    map.data = &map;
    EXPECT_EQ(dev->Map(buffer, 0, c.type, 0, &map), kGpuErrInvalidArg) << c.what;
    EXPECT_EQ(map.data, nullptr) << c.what;
    EXPECT_NE(TakeValidation(), "") << c.what;
  }
  // Updates: only default usage, inside the buffer, constant buffers whole.
  const GpuBuffer dynamic = MakeBuffer(32, kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite);
  const GpuBuffer plain = MakeBuffer(32, kGpuUsageDefault, kGpuBindVertexBuffer);
  const GpuBuffer constants = MakeBuffer(32, kGpuUsageDefault, kGpuBindConstantBuffer);
  const uint8_t data[64] = {};
  // Bytes 16 to 40 of a 32-byte buffer start inside and end 8 bytes past the end.
  GpuBox past;
  past.left = 16;
  past.right = 40;
  GpuBox part;
  // Stops at byte 16 of 32. The same size would be fine for a vertex buffer, but a constant buffer
  // takes only whole updates.
  part.right = 16;
  EXPECT_EQ(dev->UpdateSubresource(dynamic, 0, nullptr, data, 0, 0), kGpuErrInvalidArg);
  EXPECT_EQ(dev->UpdateSubresource(plain, 0, &past, data, 0, 0), kGpuErrInvalidArg);
  EXPECT_EQ(dev->UpdateSubresource(constants, 0, &part, data, 0, 0), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("outside buffer"), std::string::npos);
  // A null box means the whole buffer, here 32 bytes out of the 64 supplied.
  EXPECT_EQ(dev->UpdateSubresource(constants, 0, nullptr, data, 0, 0), kGpuOk);
}

TEST_F(GpuBufferTest, CreationChecksTheDescription) {
  struct Case {
    const char* what;
    GpuBufferDesc desc;
  };
  auto desc = [](uint32_t bytes, GpuUsage usage, uint32_t bind, uint32_t cpu) {
    GpuBufferDesc d;
    d.byteWidth = bytes;
    d.usage = usage;
    d.bindFlags = bind;
    d.cpuAccessFlags = cpu;
    return d;
  };
  // Each row breaks one creation rule; 40 bytes, for example, is refused because a constant
  // buffer's size must be a multiple of 16.
  const Case cases[] = {
      {"zero size", desc(0, kGpuUsageDefault, kGpuBindVertexBuffer, 0)},
      {"constant size not 16s", desc(40, kGpuUsageDefault, kGpuBindConstantBuffer, 0)},
      {"constant with vertex", desc(32, kGpuUsageDefault, kGpuBindConstantBuffer | kGpuBindVertexBuffer, 0)},
      {"default with CPU access", desc(32, kGpuUsageDefault, kGpuBindVertexBuffer, kGpuCpuAccessWrite)},
      {"dynamic without write", desc(32, kGpuUsageDynamic, kGpuBindVertexBuffer, 0)},
      {"staging bound", desc(32, kGpuUsageStaging, kGpuBindVertexBuffer, kGpuCpuAccessRead)},
  };
  for (const Case& c : cases) {
    GpuBuffer buffer;
    // A non-zero start value, so an empty handle afterwards shows that the failed creation reset
    // it.
    buffer.value = 99;
    EXPECT_EQ(dev->CreateBuffer(c.desc, nullptr, &buffer), kGpuErrInvalidArg) << c.what;
    EXPECT_FALSE(buffer) << c.what;
  }
  TakeValidation();
}

}  // namespace

}  // namespace gpu_buffer_test
