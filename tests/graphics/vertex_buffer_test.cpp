// Script vertex buffers: the builder's checks, element placement, release
// mode's writers, freezing, submission limits and the copy built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/graphics/GpuResources.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/run/RunServices.h"
#include "engine/script/BuiltinTable.h"
#include "tests/graphics/batcher_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace vertex_buffer_test {

namespace {

double Number(const CValue& v) { return RValue_AsReal(&v.v); }

// Gives the tests one registered vertex format and a texture lookup, and calls the built-ins
// through their script names. Vertex buffers are reset before the base fixture is torn down.
class VertexBufferTest : public BatcherFixture {
 protected:
  void SetUp() override {
    BatcherFixture::SetUp();
    // Only id 7 resolves to a texture. Other ids give null, which the submit test uses to provoke
    // the missing-texture error.
    VertexBuilder_Hooks.textureForUse = [](int32_t id) { return id == 7 ? FakeTexture(7) : nullptr; };
    // position (float2), colour, texture coordinate: stride 20
    auto* f = new VertexFormat();
    // The position takes bytes 0 to 7, the colour 8 to 11 and the texture coordinate 12 to 19. The
    // byte checks in the tests depend on this layout.
    f->AddElement(kVET_Float2, kVU_Position, 1);
    f->AddElement(kVET_Colour, kVU_Colour, 2);
    f->AddElement(kVET_Float2, kVU_TexCoord, 4);
    m_format = VertexFormat_Enter(f);
  }
  void TearDown() override {
    VertexBuffer_ResetForTests();
    BatcherFixture::TearDown();
  }

  // Wraps the format id in a typed reference, the form in which the built-ins receive it.
  CValue Format() const {
    CValue v;
    RValue_InitRef(&v.v, kVertexFormatRefType, m_format);
    return v;
  }
  // The low 32 bits of a handle hold the buffer id that VertexBuffer_Get expects.
  static int32_t Index(const CValue& handle) { return int32_t(uint32_t(handle.v.i64)); }

  // A complete buffer of n vertices, vertex i at x = i.
  CValue Filled(int32_t n) {
    CValue vb = CallBuiltin("vertex_create_buffer", {});
    CallBuiltin("vertex_begin", {vb, Format()});
    for (int32_t i = 0; i < n; ++i) {
      // Elements go in the order of the format, so the checked writers have no reason to warn.
      CallBuiltin("vertex_position", {vb, double(i), 0.0});
      CallBuiltin("vertex_colour", {vb, 0xFFFFFF, 1.0});
      CallBuiltin("vertex_texcoord", {vb, 0.0, 0.0});
    }
    CallBuiltin("vertex_end", {vb});
    return vb;
  }

  int32_t m_format = -1;
};

TEST_F(VertexBufferTest, CheckedWritersPlaceElementsAndRefuseMisuse) {
  CValue vb = CallBuiltin("vertex_create_buffer", {});
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_position", {vb, 1.0, 2.0});
            }),
            "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
  CallBuiltin("vertex_begin", {vb, Format()});
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    CallBuiltin("vertex_texcoord", {vb, 0.25, 0.75});  // out of order: two earlier elements unwritten
    EXPECT_EQ(debug.Text(),
              "warning - vertex_texcoord - vertex buffer is being filled out of order, should be filled in same order "
              "as format declaration\n"
              "warning - vertex_texcoord - vertex buffer is being filled out of order, should be filled in same order "
              "as format declaration\n");
  }
  // The vertex still lacks its position and colour, so a second texture coordinate cannot start a
  // new one and is refused.
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_texcoord", {vb, 0.0, 0.0});
            }),
            "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_normal", {vb, 0.0, 0.0, 1.0});
            }),
            "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  // Only the texture coordinate has been accepted so far; the refused calls must not count towards
  // the vertex.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("vertex_end", {vb}); }), "Must finish writing vertex before end.");
  // The colour and then the position fill the two gaps. That completes the vertex, and the next
  // vertex_end is accepted.
  CallBuiltin("vertex_argb", {vb, double(0x80112233u)});
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    CallBuiltin("vertex_position", {vb, 3.0, 4.0});
  }
  CallBuiltin("vertex_end", {vb});
  const VertexBuffer* b = VertexBuffer_Get(Index(vb));
  ASSERT_EQ(b->vertexCount, 1);
  EXPECT_EQ(b->length, 20u);
  float f[5];
  // Read as five floats: 0 and 1 are the position, 3 and 4 the texture coordinate. Float 2 covers
  // the colour bits and is compared as an integer instead.
  std::memcpy(f, b->data.data(), 20);
  EXPECT_EQ(f[0], 3);
  EXPECT_EQ(f[1], 4);
  uint32_t colour;
  std::memcpy(&colour, b->data.data() + 8, 4);
  EXPECT_EQ(colour, 0x80112233u);
  EXPECT_EQ(f[3], 0.25f);
  EXPECT_EQ(f[4], 0.75f);
}

TEST_F(VertexBufferTest, ReleaseModeSwapsExactlyTheListedEntries) {
  // Records the function behind every entry while the checked writers are installed, for
  // comparison after each switch.
  std::vector<NativeFunction> before;
  const int32_t count = BuiltinFunction_Count();
  for (int32_t i = 0; i < count; ++i) {
    NativeFunction fn = nullptr;
    BuiltinFunction_GetEntry(i, nullptr, &fn, nullptr);
    before.push_back(fn);
  }
  // Mind the sense of the argument: false installs the unchecked writers and true brings the
  // checked ones back.
  ReleaseMode_Set(false);
  std::vector<std::string> changed;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    NativeFunction fn = nullptr;
    BuiltinFunction_GetEntry(i, &name, &fn, nullptr);
    if (fn != before[size_t(i)] && std::strncmp(name, "vertex_", 7) == 0) changed.emplace_back(name);
  }
  // Unchecked: the writers only append, whatever the element order.
  CValue vb = CallBuiltin("vertex_create_buffer", {});
  CallBuiltin("vertex_begin", {vb, Format()});
  CallBuiltin("vertex_texcoord", {vb, 5.0, 6.0});
  // The texture coordinate would belong at byte 12 of a vertex. A length of 8 shows it was simply
  // appended at byte 0.
  EXPECT_EQ(VertexBuffer_Get(Index(vb))->length, 8u);
  CallBuiltin("vertex_delete_buffer", {vb});
  CallBuiltin("vertex_position", {vb, 1.0, 2.0});  // a deleted buffer ignores the call
  vertex_position_direct(Index(vb) + 100, 1, 2);
  // The function table is shared by all tests, so the checked writers must return. The loop
  // compares every entry, not only the vertex ones.
  ReleaseMode_Set(true);
  for (int32_t i = 0; i < count; ++i) {
    NativeFunction fn = nullptr;
    BuiltinFunction_GetEntry(i, nullptr, &fn, nullptr);
    EXPECT_EQ(fn, before[size_t(i)]) << i;
  }
  const std::vector<std::string> expected = {"vertex_position", "vertex_position_3d", "vertex_colour", "vertex_color",
                                             "vertex_argb",     "vertex_texcoord",    "vertex_normal", "vertex_float1",
                                             "vertex_float2",   "vertex_float3",      "vertex_float4", "vertex_ubyte4",
                                             "vertex_submit",   "vertex_submit_ext",  "vertex_freeze"};
  // Both lists are sorted because the position of an entry in the table does not matter here.
  std::vector<std::string> sortedChanged = changed, sortedExpected = expected;
  std::sort(sortedChanged.begin(), sortedChanged.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(sortedChanged, sortedExpected);
}

TEST_F(VertexBufferTest, SubmitDrawsWithinTheBatcherLimits) {
  CValue small = Filled(6);
  CallBuiltin("vertex_submit_ext", {small, kPrim_TriangleList, -1, 7, 3});  // first beyond the count
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  // Texture 3 is unknown to the lookup hook, while -1 in the neighbouring calls means no texture.
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_submit", {small, kPrim_TriangleList, 3});
            }),
            "vertex_submit: trying to use a texture that does not exist");
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_submit_ext", {small, kPrim_TriangleList, -1, -1, 3});
            }),
            "vertex_submit_ext: offset cannot be a negative number!");
  CallBuiltin("vertex_submit", {small, kPrim_TriangleList, 7});
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexCount, 6u);

  // The fields are set directly, which avoids 100000 rounds of writer calls. The vertex contents
  // don't matter, as only counts are checked.
  const int32_t big = VertexBuffer_Create(100000 * 20);
  VertexBuffer* b = VertexBuffer_Get(big);
  b->format = m_format;
  b->vertexCount = 100000;
  b->length = 100000 * 20;
  Recorder()->ClearRecording();
  const int64_t reservations = VertexBuilder_Stats().reservations;
  // A count of -1 takes all vertices from the offset on. Of 100000, 99999 form 33333 whole
  // triangles and the last one is dropped.
  VertexBuffer_Submit(big, kPrim_TriangleList, -1, 0, -1);
  VertexBuilder_Flush();
  uint32_t drawn = 0;
  for (const GpuDrawRecord& d : Draws()) {
    EXPECT_EQ(d.vertexCount % 3, 0u);
    drawn += d.vertexCount;
  }
  EXPECT_EQ(drawn, 99999u);  // whole triangles only
  // Reservations of at most 0x3FFF vertices (whole triangles under 0x4000 and 0x90000 / 20 bytes).
  EXPECT_EQ(VertexBuilder_Stats().reservations - reservations, (99999 + 0x3FFE) / 0x3FFF);

  Recorder()->ClearRecording();
  CConsoleCapture debug(PlatformConsole::Debug);
  // Neighbouring triangles of a strip share vertices, so it cannot be cut at any multiple of three
  // like a list. Beyond the limit it is refused with a message and nothing is drawn.
  VertexBuffer_Submit(big, kPrim_TriangleStrip, -1, 0, -1);
  VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(debug.Text(), "vertex_submit()::size exceeds maximum allowable size\n");
}

TEST_F(VertexBufferTest, FreezingDrawsFromTheGpuAndAFailureLeavesTheBufferUsable) {
  CValue vb = Filled(3);
  // Makes one buffer creation fail, so the first vertex_freeze returns -1 and the second one can
  // succeed.
  GpuRecord_InjectFailure(GpuCall::CreateBuffer, 1, kGpuErrOutOfMemory);
  GR_Hooks.messageBox = [](const char*) {};  // the failed creation is reported, as every device failure is
  {
    CConsoleCapture quiet;
    EXPECT_EQ(Number(CallBuiltin("vertex_freeze", {vb})), -1);
  }
  // After the failure the buffer must still count as unfrozen and keep its vertices, so that the
  // submit below draws from memory.
  EXPECT_FALSE(VertexBuffer_Get(Index(vb))->frozen);
  CallBuiltin("vertex_submit", {vb, kPrim_TriangleList, -1});
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);

  EXPECT_EQ(Number(CallBuiltin("vertex_freeze", {vb})), 0);
  // A successful freeze gives up the copy in memory; from here on the vertices exist only on the
  // GPU side.
  EXPECT_TRUE(VertexBuffer_Get(Index(vb))->data.empty());
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_submit", {vb, kPrim_TriangleFan, -1});
            }),
            "vertex_submit: Primitive type error.");
  Recorder()->ClearRecording();
  CallBuiltin("vertex_submit", {vb, kPrim_TriangleList, -1});
  // There is no flush before this check: a frozen buffer is drawn at once, while an unfrozen one
  // waits in the batcher.
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexCount, 3u);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("vertex_freeze", {vb}); }), "vertex_freeze: Illegal vertex buffer specified.");
  Recorder()->ClearValidationErrors();
}

TEST_F(VertexBufferTest, CopiesStayInsideBothBuffers) {
  const int32_t binary = Buffer_Create(64, BUFFER_FIXED, 1);
  // Each byte holds its own index, so a copied byte tells which source offset it came from.
  for (int i = 0; i < 64; ++i) Buffer_Get(binary)->data[i] = uint8_t(i);
  // The bytes were stored directly, so the used size has to be set by hand.
  Buffer_Get(binary)->usedSize = 64;
  CValue bin;
  RValue_InitRef(&bin.v, kBinaryBufferRefType, binary);
  CValue whole = CallBuiltin("vertex_create_buffer_from_buffer", {bin, Format()});
  const VertexBuffer* w = VertexBuffer_Get(Index(whole));
  EXPECT_EQ(w->vertexCount, 3);  // 64 / 20
  // The length keeps all 64 bytes, although the 4 left over after three vertices don't form
  // another.
  EXPECT_EQ(w->length, 64u);

  // More vertices than the binary buffer holds: the copy stops at its end.
  CValue ext = CallBuiltin("vertex_create_buffer_from_buffer_ext", {bin, Format(), 40, 5});
  const VertexBuffer* e = VertexBuffer_Get(Index(ext));
  // Room is made for the five vertices asked for, 5 * 20 = 100 bytes, though only 64 - 40 = 24
  // bytes are there to copy.
  EXPECT_EQ(e->Capacity(), 100u);
  EXPECT_EQ(e->data[0], 40);
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_create_buffer_from_buffer_ext", {bin, Format(), -1, 5});
            }),
            "vertex_create_buffer_from_buffer_ext: could not create vertex buffer");

  // Offsets into the destination and sizes must be multiples of 4. The negative cases use -4 so
  // that alignment is not what fails. A source offset past the end is no error, and in the last
  // case the size of 1000 is cut to the 4 bytes left after 60.
  struct Case {
    int destOffset, sourceOffset, size;
    const char* message;
  } cases[] = {
      {2, 0, 4, "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element"},
      {0, 0, 6, "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"},
      {-4, 0, 4, "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
      {0, -4, 4, "vertex_update_buffer_from_buffer: source offset must be a positive number"},
      {0, 1000, 4, "(no error)"},
      {200, 60, 1000, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] {
                CallBuiltin("vertex_update_buffer_from_buffer", {whole, c.destOffset, bin, c.sourceOffset, c.size});
              }),
              c.message);
  }
  // The last case ends at 200 + 4 = 204, beyond the original 64 bytes, so the buffer had to grow.
  // The pointer taken before the updates is used again, so the test relies on the object staying
  // in place.
  EXPECT_GE(w->Capacity(), 204u);
  EXPECT_EQ(w->data[200], 60);
  EXPECT_EQ(w->vertexCount, 10);  // 204 / 20

  CValue other = Filled(2);
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("vertex_update_buffer_from_vertex", {other, 1, other});
            }),
            "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
  CallBuiltin("vertex_update_buffer_from_vertex", {other, 4, whole, 1, 100});
  // The 100 vertices requested shrink to 9, as the source holds 10 and copying starts at 1. Placed
  // from vertex 4 they end at 4 + 9 = 13, past the two vertices the destination had.
  EXPECT_EQ(VertexBuffer_Get(Index(other))->vertexCount, 13);  // vertices 1-9 of the source after vertex 4
  // TearDown resets the vertex buffers but does not mention binary buffers, so this one is
  // released here.
  Buffer_Destroy(binary);
}

}  // namespace

namespace {

TEST_F(VertexBufferTest, SwitchingModesInsideAVertexStaysInsideTheBuffer) {
  CValue vb = CallBuiltin("vertex_create_buffer_ext", {256});
  CallBuiltin("vertex_begin", {vb, Format()});
  for (int i = 0; i < 10; ++i) {
    CallBuiltin("vertex_position", {vb, 1.0, 2.0});
    // The switch comes while the vertex has only its position. Ten unchecked writes of 16 bytes
    // then append 160 bytes per pass, 1600 in all, far more than the 256 requested.
    ReleaseMode_Set(false);
    for (int k = 0; k < 10; ++k) CallBuiltin("vertex_float4", {vb, 1.0, 2.0, 3.0, 4.0});
    ReleaseMode_Set(true);
    CallBuiltin("vertex_colour", {vb, 0xFF, 1.0});  // written past the unchecked run
    CallBuiltin("vertex_texcoord", {vb, 0.0, 0.0});
  }
  const VertexBuffer* b = VertexBuffer_Get(Index(vb));
  // A whole stride of 20 bytes must still fit after the length, because checked writers place
  // elements by their offset within the next vertex.
  EXPECT_GE(b->Capacity(), b->length + 20);
}

TEST_F(VertexBufferTest, ADeviceResetKeepsBufferIds) {
  CValue plain = Filled(3);
  CValue frozen = Filled(3);
  ASSERT_EQ(Number(CallBuiltin("vertex_freeze", {frozen})), 0);
  // Freeing and recreating the GPU resources stands for a device reset. Both ids must stay valid,
  // and the frozen buffer must still report its three vertices.
  GR_FreeGpuResources();
  GR_CreateGpuResources();
  ASSERT_NE(VertexBuffer_Get(Index(plain)), nullptr);
  ASSERT_NE(VertexBuffer_Get(Index(frozen)), nullptr);
  EXPECT_EQ(Number(CallBuiltin("vertex_get_number", {frozen})), 3);
  Recorder()->ClearRecording();
  CallBuiltin("vertex_submit", {plain, kPrim_TriangleList, -1});
  CallBuiltin("vertex_submit", {frozen, kPrim_TriangleList, -1});  // its GPU copy went with the old device
  VertexBuilder_Flush();
  // The one draw belongs to the plain buffer, whose vertices are in memory. Submitting the frozen
  // one is accepted but draws nothing.
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexCount, 3u);
}

}  // namespace

}  // namespace vertex_buffer_test
