// Shader programs and the shader table: stage blobs checked before use, the
// SHDR chunk, name lookups, uniform packing, the built-in uniforms a shader
// gets when it becomes active, uploads per draw and device resets.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/graphics/GpuResources.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Struct.h"
#include "tests/graphics/batcher_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tools/datafile/DataFileWriter.h"

namespace shader_test {

namespace {

// The vertex stage reads the matrices; the pixel stage holds a mixture of
// arrays, a matrix and the fog and alpha-test values.
ShaderBlobDesc VertexBlobDesc() {
  ShaderBlobDesc s;
  // The block holds exactly five 4 x 4 float matrices: 5 * 64 = 320 bytes.
  s.buffers = {{"VSBlock", 0, 320}};
  s.uniforms = {{"kvg_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  s.inputs = {{"POSITION", 0}, {"COLOR", 0}};
  s.text = "#version 330\nvoid main() {}\n";
  return s;
}

ShaderBlobDesc PixelBlobDesc() {
  ShaderBlobDesc s;
  // The last uniform, "pair", ends at 176 + 24 = 200, inside the 208 bytes. The block sits in slot
  // 1, where a later test looks for the uploaded bytes.
  s.buffers = {{"PSBlock", 1, 208}};
  // Array elements start on 16-byte registers and the last one is not padded: "_arr" takes 3 * 16
  // + 4 = 52 bytes, "pair" takes 16 + 8 = 24. The order fixes the handles that tests expect,
  // because these entries follow the single vertex uniform, so "_arr" is 1 and "pair" is 9.
  s.uniforms = {
      {"_arr", 0, 0, 52, 3, 1, 1, 4},
      {"mat", 0, 64, 64, 5, 4, 4, 0},
      {"kvg_AmbientColour", 0, 128, 16, 3, 4, 1, 0},
      {"kvg_FogStart", 0, 144, 4, 3, 1, 1, 0},
      {"kvg_RcpFogRange", 0, 148, 4, 3, 1, 1, 0},
      {"kvg_AlphaRefValue", 0, 152, 4, 3, 1, 1, 0},
      {"kvg_AlphaTestEnabled", 0, 156, 4, 2, 1, 1, 0},
      {"kvg_FogColour", 0, 160, 16, 3, 4, 1, 0},
      {"pair", 0, 176, 24, 3, 2, 1, 2},
  };
  // The stages differ from 0 and from each other, so a lookup that returned a default or the wrong
  // sampler would show.
  s.samplers = {{"sampler__kvg_BaseTexture", 2}, {"sampler__tex", 3}};
  s.text = "#version 330\nout vec4 c; void main() { c = vec4(1); }\n";
  return s;
}

// Owns two well-formed stage blobs and adds shaders built from them. The assets are given the
// address and size of a blob, so a test that passes its own vector must keep it alive while the
// shader is in use.
class ShaderTest : public BatcherFixture {
 protected:
  void SetUp() override {
    BatcherFixture::SetUp();
    m_vertex = ShaderBlob_Build(VertexBlobDesc());
    m_pixel = ShaderBlob_Build(PixelBlobDesc());
    Shader_InstallHooks();
  }
  void TearDown() override {
    // Shaders and programs go before the base fixture's TearDown, so they are released ahead of
    // the fixture they were set up on.
    Shader_FreeAll();
    ShaderProgram_ResetForTests();
    BatcherFixture::TearDown();
  }

  // An asset over the fixture's blobs (or the given ones), compiled.
  ShaderAsset* Add(int32_t kind = 1, const std::vector<uint8_t>* vertex = nullptr,
                   const std::vector<uint8_t>* pixel = nullptr) {
    auto* a = new ShaderAsset();
    // The number is the count before adding, so the first shader of a test is "shd0" at index 0.
    a->name = "shd" + std::to_string(Shader_Count());
    a->type = kind;
    const std::vector<uint8_t>& v = vertex != nullptr ? *vertex : m_vertex;
    const std::vector<uint8_t>& p = pixel != nullptr ? *pixel : m_pixel;
    // Slot 6 takes the vertex stage and slot 7 the pixel stage. A null parameter selects the
    // fixture's blob, while an empty vector leaves the slot unset; that is how tests make a shader
    // that lacks a stage.
    if (!v.empty()) a->sources[6] = {v.data(), v.size()};
    if (!p.empty()) a->sources[7] = {p.data(), p.size()};
    Shader_AddForTests(a);
    return a;
  }

  // Reads the program's CPU copy of the constant buffer, so it shows what was written and not what
  // was uploaded. The asset needs a program and the name must exist: a lookup result of -1 would
  // turn into a huge index.
  static const uint8_t* UniformBytes(const ShaderAsset* a, const char* name) {
    ShaderProgram* p = ShaderProgram_Get(a->program);
    const ShaderUniform& u = p->uniforms[size_t(Shader_FindUniform(a, name))];
    return p->buffers[size_t(u.buffer)].cpu.data() + u.offset;
  }
  // The index counts floats, so register n begins at index 4 * n. The copy avoids reading a byte
  // pointer as a float.
  static float FloatAt(const uint8_t* at, int index) {
    float f;
    std::memcpy(&f, at + 4 * index, 4);
    return f;
  }
  // Setting a shader pending does not yet make it the active one; Shader_Apply does that and fills
  // the built-in uniforms.
  static void Activate(ShaderAsset* a) {
    Shader_SetPending(a);
    Shader_Apply();
  }
  // Counts buffer updates since the last ClearRecording, whichever buffer they went to, so tests
  // clear the recording right before the part they measure.
  size_t Updates() const {
    size_t n = 0;
    for (const GpuCommand& c : Recorder()->Commands()) n += c.kind == GpuCommandKind::Update ? 1 : 0;
    return n;
  }

  std::vector<uint8_t> m_vertex, m_pixel;
};

TEST_F(ShaderTest, LookupsFindPrefixedNamesAndTheBuiltinHandles) {
  const ShaderAsset* a = Add();
  ASSERT_GE(a->program, 0);
  EXPECT_FALSE(a->hasError);
  EXPECT_EQ(Shader_FindUniform(a, "arr"), 1);   // stored as "_arr", after the vertex uniform
  EXPECT_EQ(Shader_FindUniform(a, "_arr"), 1);  // the stored name itself
  EXPECT_EQ(Shader_FindUniform(a, "nothing"), -1);
  EXPECT_EQ(Shader_FindSampler(a, "tex"), 3);
  EXPECT_EQ(Shader_FindSampler(a, "nothing"), -1);
  EXPECT_EQ(a->baseTexture, 2);
  // Entry i is the handle of built-in uniform i, or -1 where neither blob declares it. Handles are
  // positions in the joined uniform list: the matrices are 0, the ambient colour 3, the fog start
  // 4 and the fog colour 8.
  const int32_t expected[kSU_Count] = {0, -1, -1, -1, 3, -1, -1, -1, 4, 5, 8, 7, 6};
  for (int32_t i = 0; i < kSU_Count; ++i) EXPECT_EQ(a->handles[i], expected[i]) << Shader_BuiltinUniformName(i);
  EXPECT_EQ(Shader_FindUniform(nullptr, "arr"), -1);
}

TEST_F(ShaderTest, ArraysTakeOneRegisterPerElementAndRefuseTooMuch) {
  ShaderAsset* a = Add();
  Activate(a);
  const int32_t arr = Shader_FindUniform(a, "arr");
  const float four[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(Shader_SetUniformFloatArray(arr, 4, four));
  const uint8_t* at = UniformBytes(a, "arr");
  // Element j begins at byte 16 * j, which is float index 4 * j, although each element is a single
  // float.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(FloatAt(at, 4 * j), float(j + 1)) << j;

  const float other[5] = {9, 9, 9, 9, 9};
  CConsoleCapture out(PlatformConsole::Output);
  // The limit for "_arr" is 1 x 1 x 4 = 4 values, so 5 raises an error.
  EXPECT_THROW(Shader_SetUniformFloatArray(arr, 5, other), ZqrQXLException);  // more than columns x rows x length
  // Under the array check the packing itself refuses and writes nothing.
  ShaderProgram_SetUniformData(ShaderProgram_Get(a->program), arr, other, 20, a->type);
  EXPECT_EQ(out.Text(), "Trying to set too much data for shader uniform _arr...\n");
  // The values of the first call are still in place, so neither refused write stored a part of its
  // data.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(FloatAt(at, 4 * j), float(j + 1)) << j;

  // A float2 array set with three floats: element 0 at byte 0, the odd float at byte 16.
  const float three[3] = {7, 8, 9};
  ASSERT_TRUE(Shader_SetUniformFloatArray(Shader_FindUniform(a, "pair"), 3, three));
  const uint8_t* pair = UniformBytes(a, "pair");
  EXPECT_EQ(FloatAt(pair, 0), 7);
  EXPECT_EQ(FloatAt(pair, 1), 8);
  EXPECT_EQ(FloatAt(pair, 4), 9);
}

TEST_F(ShaderTest, MatricesOfKindOneAreTransposed) {
  float m[16];
  // Each element holds its own index, which makes a swap visible: for row 0, column 1, kind 1
  // stores m[4] = 4 and kind 2 stores m[1] = 1.
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  for (int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    ShaderAsset* a = Add(kind);
    Activate(a);
    ASSERT_TRUE(Shader_SetUniformMatrices(Shader_FindUniform(a, "mat"), 1, m));
    const uint8_t* at = UniformBytes(a, "mat");
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(FloatAt(at, r * 4 + c), kind == 1 ? m[c * 4 + r] : m[r * 4 + c]);
    }
  }
}

TEST_F(ShaderTest, WritesThroughBadHandlesOrWithoutAProgramFail) {
  ShaderAsset* a = Add();
  const float v[4] = {1, 0, 0, 0};
  EXPECT_FALSE(Shader_SetUniformFloats(0, 1, v));  // nothing active
  Activate(a);
  // -1 is what a failed lookup returns, so a script may pass it on without checking; the write
  // reports failure and touches nothing. The next line tries the first handle past the end of the
  // list.
  EXPECT_FALSE(Shader_SetUniformFloats(-1, 1, v));
  EXPECT_FALSE(Shader_SetUniformFloats(int32_t(ShaderProgram_Get(a->program)->uniforms.size()), 1, v));
  EXPECT_TRUE(Shader_SetUniformFloats(Shader_FindUniform(a, "kvg_FogStart"), 1, v));
  const std::vector<uint8_t> none;
  ShaderAsset* broken = Add(1, &m_vertex, &none);
  Activate(broken);
  EXPECT_FALSE(Shader_SetUniformFloats(0, 1, v));
}

TEST_F(ShaderTest, ApplyUploadsTheBuiltinUniforms) {
  RenderStateManager& rs = GR_RenderStates();
  // The reciprocal of the range is 1 / (30 - 10) = 0.05. An empty or reversed range, 30 to 30 or
  // 40 to 30, gives 1 and so avoids a division by zero or a negative factor.
  struct Case {
    float start, end, rcp;
  } cases[] = {{10, 30, 0.05f}, {30, 30, 1}, {40, 30, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ShaderAsset* a = Add();
    int32_t bits;
    // Render states hold 32-bit integers, so a float is passed as its bit pattern and not
    // converted; a conversion would store a different value.
    std::memcpy(&bits, &c.start, 4);
    rs.SetRenderState(kRS_FogStart, bits);
    std::memcpy(&bits, &c.end, 4);
    rs.SetRenderState(kRS_FogEnd, bits);
    // Red is in the low byte: 0x20 = 32 gives about 0.125 in the first component. The top byte
    // 0xFF gives an alpha of about 1.
    rs.SetRenderState(kRS_FogColor, int32_t(0xFF804020u));
    rs.SetRenderState(kRS_AlphaTestEnable, 1);
    rs.SetRenderState(kRS_AlphaTestRef, 51);
    GR_Lights().ambient[0] = 0.5f;
    float world[16];
    Matrix_Identity(world);
    world[12] = 7;
    // The matrix and the states above must be set before Activate, because the built-in uniforms
    // are filled from them when the shader is applied.
    GR_SetMatrix(kMatrix_World, world);
    Activate(a);
    EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_FogStart"), 0), c.start);
    EXPECT_FLOAT_EQ(FloatAt(UniformBytes(a, "kvg_RcpFogRange"), 0), c.rcp);
    EXPECT_FLOAT_EQ(FloatAt(UniformBytes(a, "kvg_AlphaRefValue"), 0), 51.0f / 255.0f);
    // This uniform is stored as an integer, so it is copied into an int32_t; read as a float, a
    // stored 1 would be a tiny number and not 1.
    int32_t alphaOn;
    std::memcpy(&alphaOn, UniformBytes(a, "kvg_AlphaTestEnabled"), 4);
    EXPECT_EQ(alphaOn, 1);
    const uint8_t* fog = UniformBytes(a, "kvg_FogColour");
    EXPECT_FLOAT_EQ(FloatAt(fog, 0), 0x20 * 0.003921569f);
    EXPECT_FLOAT_EQ(FloatAt(fog, 3), 1.0f * 255 * 0.003921569f);
    EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_AmbientColour"), 0), 0.5f);
    // The five matrices in order: view, projection, world, world-view, world-view-projection.
    const uint8_t* m = UniformBytes(a, "kvg_Matrices");
    const CurrentMatrices& cur = GR_CurrentMatrices();
    // The world matrix is the third of the five, so it starts at float 2 * 16. Its translation,
    // element 12, lands at row 0, column 3 once transposed, hence + 3.
    EXPECT_EQ(FloatAt(m, 2 * 16 + 3), cur.m[2][12]);  // kind 1: stored transposed
    EXPECT_EQ(FloatAt(m, 2 * 16 + 3), 7);
  }
  // The ambient light set above is global state, so the mirror goes back to its defaults.
  GR_Lights() = GR_LightingMirror();
}

TEST_F(ShaderTest, SettingTheActiveShaderAgainAppliesNothing) {
  ShaderAsset* a = Add();
  Activate(a);
  const float v[1] = {3};
  // The 3 acts as a marker: applying the shader again would overwrite it with the fog start from
  // the render states.
  Shader_SetUniformFloats(Shader_FindUniform(a, "kvg_FogStart"), 1, v);
  Shader_SetPending(a);
  EXPECT_FALSE(Shader_PendingDiffers());
  shader_set_direct(a->index);
  EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_FogStart"), 0), 3);  // not re-uploaded from the render states
  EXPECT_EQ(shader_current_direct(), a->index);
  // After the reset there is no active shader, and the current index is reported as -1.
  shader_reset_direct();
  EXPECT_EQ(Shader_Active(), nullptr);
  EXPECT_EQ(shader_current_direct(), -1);
}

TEST_F(ShaderTest, EachDirtyBufferIsUploadedOncePerDrawAndValuesSurviveAReset) {
  ShaderAsset* a = Add();
  Activate(a);
  const int32_t fog = Shader_FindUniform(a, "kvg_FogStart");
  const float v[1] = {12};
  Recorder()->ClearRecording();
  // Four writes to one buffer before a draw cost one upload, since a write changes the CPU copy
  // and the upload waits for the draw.
  for (int i = 0; i < 4; ++i) Shader_SetUniformFloats(fog, 1, v);
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_EQ(Updates(), 2u);  // both buffers are new: one upload each
  Recorder()->ClearRecording();
  Quad(FakeTexture(1));
  VertexBuilder_Flush();
  EXPECT_EQ(Updates(), 0u);  // nothing written since
  Shader_SetUniformFloats(fog, 1, v);
  Quad(FakeTexture(2));
  VertexBuilder_Flush();
  // The write touched a uniform of the pixel buffer, so the vertex buffer is not sent again.
  EXPECT_EQ(Updates(), 1u);

  // The GPU objects are released and made again, as in a device reset. Handles held by scripts
  // must stay valid and the CPU copy must keep its values, because nothing writes them a second
  // time.
  GR_FreeGpuResources();
  GR_CreateGpuResources();
  EXPECT_EQ(Shader_FindUniform(a, "kvg_FogStart"), fog);
  EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_FogStart"), 0), 12);
  Recorder()->ClearRecording();
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  // Slot 1 is where the pixel block is bound, and byte 144 is the offset of kvg_FogStart in it.
  // The 12 found there shows that the kept value reached the new buffer and not just the CPU copy.
  const GpuRecordConstants& ps = Draws()[0].state->psConstants[1];
  ASSERT_TRUE(ps.bytes);
  EXPECT_EQ(FloatAt(ps.bytes->data() + 144, 0), 12);
}

TEST_F(ShaderTest, CreateProgramOutcomes) {
  std::vector<uint8_t> none;
  // The zero byte ends the text: the expected message is "bad vs", without the x behind it. The
  // same bytes serve as the lone pixel stage, so that case expects the same words with stage 1.
  std::vector<uint8_t> text = {'b', 'a', 'd', ' ', 'v', 's', 0, 'x'};
  // The first 40 bytes of a good blob, so it begins correctly and then breaks off.
  std::vector<uint8_t> cut(m_vertex.begin(), m_vertex.begin() + 40);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* vertex;
    const std::vector<uint8_t>* pixel;
    // GpuCall::Count stands for no injected failure; the loop tests for it before injecting.
    GpuCall inject;
    bool error;
    const char* text;
    int32_t stage;
  } cases[] = {
      {"both", &m_vertex, &m_pixel, GpuCall::Count, false, "", 0},
      {"vertex refused", &m_vertex, &m_pixel, GpuCall::CreateVertexShader, true,
       "Vertex shader not compatible with this device", 0},
      {"pixel refused", &m_vertex, &m_pixel, GpuCall::CreatePixelShader, true,
       "Pixel shader not compatible with this device", 1},
      {"damaged vertex blob", &cut, &m_pixel, GpuCall::Count, true, "Vertex shader not compatible with this device", 0},
      {"vertex alone", &text, &none, GpuCall::Count, true, "bad vs", 0},
      {"pixel alone", &none, &text, GpuCall::Count, true, "bad vs", 1},
      {"no blob", &none, &none, GpuCall::Count, true, "Invalid shader", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inject != GpuCall::Count) GpuRecord_InjectFailure(c.inject, 1, kGpuErrInvalidArg);
    CConsoleCapture debug(PlatformConsole::Debug);
    ShaderAsset* a = Add(1, c.vertex, c.pixel);
    EXPECT_EQ(a->program >= 0, !c.error);
    EXPECT_EQ(a->hasError, c.error);
    EXPECT_EQ(a->errorText, c.text);
    EXPECT_EQ(a->errorStage, c.stage);
    const bool logged = debug.Text().find("Invalid shader (is it marked") != std::string::npos;
    // The console notice belongs to the case with no blob at all; the other failures must not
    // print it.
    EXPECT_EQ(logged, std::string(c.text) == "Invalid shader");
    // A shader without a program still becomes active, and then raises its
    // error text with the shader and the failing stage as the context.
    const ErrorContext saved = Error_Context;
    EXPECT_EQ(MessageOf([&] { Activate(a); }), c.error ? c.text : "(no error)");
    EXPECT_EQ(Shader_Active(), a);
    if (c.error) {
      EXPECT_EQ(Error_Context.kind, c.stage == 0 ? ErrorContextKind::VertexShader : ErrorContextKind::FragmentShader);
      EXPECT_STREQ(Error_Context.shaderName, a->name.c_str());
    }
    // Activating a failing shader changes the global error context, so it is put back before the
    // next case checks it.
    Error_Context = saved;
    // 2 is the stage of the base texture sampler in the pixel blob. Without a program the stage
    // falls back to 0.
    EXPECT_EQ(Shader_BaseTextureStage(), c.error ? 0 : 2);
  }
  // The refusals above were provoked, so whatever the recorder noted about them is dropped.
  Recorder()->ClearValidationErrors();
}

std::vector<uint8_t> LongName() {
  ShaderBlobDesc desc = PixelBlobDesc();
  // One character over the longest name a blob may hold, while the rest of the description stays
  // valid.
  desc.uniforms[0].name.assign(kShaderBlobMaxName + 1, 'n');
  return ShaderBlob_Build(desc);
}

TEST_F(ShaderTest, DamagedBlobsAreRefused) {
  const std::vector<uint8_t>& good = m_pixel;
  // Copies the good blob and overwrites one 32-bit word, so a refusal can be traced to that single
  // change.
  auto patched = [&good](uint32_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    DataFile_PutU32(b.data() + at, value);
    return b;
  };
  // The word at byte 32 is the offset of the uniform table, and the first word of a table entry is
  // the offset of its name. Reading both from the blob keeps the patches right if the layout in
  // front of the table grows.
  const uint32_t uniforms = DataFile_GetU32(good.data() + 32);
  const uint32_t nameAt = DataFile_GetU32(good.data() + uniforms);
  std::vector<uint8_t> unterminated = good;
  // Keeps two characters of the first uniform's name and cuts off its terminator.
  unterminated.resize(nameAt + 2);  // the name runs off the end
  // Several values are chosen to wrap in 32-bit sums: with a bytecode offset of 64, adding the
  // size 0xFFFFFFF0 gives 48, which looks as if it fitted. Bounds checks must therefore not depend
  // on such a sum.
  std::vector<std::vector<uint8_t>> bad = {
      patched(4, 0x10000000),              // buffer count
      patched(8, 1000),                    // uniform count
      patched(12, 0xFFFFFFFF),             // sampler count
      patched(32, uint32_t(good.size())),  // uniform table offset
      patched(32, 0),                      // uniforms without a table
      patched(48, uint32_t(good.size())),  // bytecode offset
      patched(24, 0xFFFFFFF0),             // bytecode size
      patched(uniforms, 0x7FFFFFF0),       // a uniform's name offset
      patched(uniforms + 12, 0xFFFFFFFF),  // a uniform's negative size
      unterminated,
      {},
      LongName(),
      patched(DataFile_GetU32(good.data() + 28) + 16, kShaderBlobMaxBufferBytes + 16),  // a buffer's size
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    ShaderStageInfo info;
    EXPECT_FALSE(ShaderStageInfo_Read(bad[i].data(), bad[i].size(), &info)) << i;
  }
  ShaderStageInfo info;
  // The unpatched blob is the control: it reads fully, so the refusals above come from the
  // patches.
  ASSERT_TRUE(ShaderStageInfo_Read(good.data(), good.size(), &info));
  EXPECT_EQ(info.uniforms.size(), 9u);
  EXPECT_EQ(info.samplers[1].name, "sampler__tex");
  EXPECT_EQ(info.bytecode, PixelBlobDesc().text);

  // A uniform reaching past its buffer is dropped rather than written out of bounds.
  ShaderBlobDesc desc = PixelBlobDesc();
  // 200 + 16 = 216 exceeds the buffer's 208 bytes. The shader still gets its program, and the
  // lookup of this one name fails.
  desc.uniforms.push_back({"past", 0, 200, 16, 3, 4, 1, 0});
  const std::vector<uint8_t> past = ShaderBlob_Build(desc);
  const ShaderAsset* a = Add(1, &m_vertex, &past);
  ASSERT_GE(a->program, 0);
  EXPECT_EQ(Shader_FindUniform(a, "past"), -1);
}

// Writes an SHDR chunk into a data file image and loads it from there. The image is a member so
// that a test can patch bytes in it and call LoadImage again without rebuilding it.
class ShaderChunkTest : public ShaderTest {
 protected:
  bool Load(const std::vector<DataFileShaderDesc>& shaders) {
    CDataFileWriter w;
    DataFileWrite_SHDR(w, shaders);
    m_image = w.Finish();
    return LoadImage();
  }
  bool LoadImage() {
    // ChunkData gives the offset of the chunk's contents; the 32-bit word just before it is the
    // chunk's length, which is passed to the loader.
    const uint32_t at = m_image.ChunkData("SHDR");
    GameData_SetWalkImage(m_image.Data(), m_image.Size());
    return Shader_LoadChunk(m_image.Data() + at, m_image.GetU32(at - 4), m_image.Data());
  }
  DataFileImage m_image;
};

TEST_F(ShaderChunkTest, PlainAndExtendedRecordsAndEmptySlotsRoundTrip) {
  DataFileShaderDesc plain;
  plain.name = "plain";
  plain.vertex = m_vertex;
  plain.pixel = m_pixel;
  plain.attributes = {"in_Position", "in_Colour"};
  DataFileShaderDesc empty;
  // An empty slot still takes up an index, so the record after it must load as number 2 and not 1.
  empty.present = false;
  DataFileShaderDesc extended = plain;
  extended.name = "extended";
  extended.type = 2;
  extended.extended = true;
  extended.extra[1] = {1, 2, 3};
  ASSERT_TRUE(Load({plain, empty, extended}));
  ASSERT_EQ(Shader_Count(), 3);
  EXPECT_FALSE(Shader_Exists(1));
  EXPECT_EQ(Shader_FindByName("extended"), 2);
  // An empty slot and an index out of range give the same placeholder name, not a null pointer.
  EXPECT_STREQ(Shader_GetName(1), "<undefined>");
  EXPECT_STREQ(Shader_GetName(-1), "<undefined>");
  const ShaderAsset* p = Shader_Get(0);
  EXPECT_EQ(p->type, 1);
  EXPECT_EQ(p->attributes, plain.attributes);
  EXPECT_GE(p->program, 0);
  const ShaderAsset* e = Shader_Get(2);
  EXPECT_EQ(e->type, 2);
  EXPECT_EQ(e->extraSizes[1], 3);
  ASSERT_NE(e->extra[1].data, nullptr);
  EXPECT_EQ(e->extra[1].data[2], 3);
  EXPECT_GE(e->program, 0);
  std::vector<int32_t> ids;
  Shader_CollectIds(&ids);
  // The ids leave out the empty slot, so they are not simply 0 to count - 1.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
}

TEST_F(ShaderChunkTest, BadRecordsAreRefusedByIndex) {
  DataFileShaderDesc s;
  s.name = "s";
  s.vertex = m_vertex;
  s.pixel = m_pixel;
  s.attributes = {"a"};
  ASSERT_TRUE(Load({s, s}));
  const uint32_t at = m_image.ChunkData("SHDR");
  // The contents begin with the record count, then one offset per record: the first at + 4, the
  // second at + 8. The offsets count from the start of the image, so they can be used with GetU32
  // directly.
  const uint32_t second = m_image.GetU32(at + 8);
  struct Case {
    uint32_t where;
    // Each patch breaks the second record in one place. In the first case its offset leaves 8
    // bytes before the end of the image, too few for a record with fields at byte 44.
    uint32_t value;
  } cases[] = {
      {at + 8, m_image.Size() - 8},       // record runs past the file
      {second + 40, 0x40000000},          // attribute count
      {second + 44, m_image.Size() + 5},  // attribute name
      {second + 32, m_image.Size() + 1},  // vertex program
      {second, m_image.Size() + 4},       // name
  };
  const DataFileImage original = m_image;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Starts again from the intact image, so the damage of earlier cases does not add up.
    m_image = original;
    m_image.PutU32(cases[i].where, cases[i].value);
    CConsoleCapture all;
    EXPECT_FALSE(LoadImage());
    EXPECT_NE(all.Text().find("SHDR"), std::string::npos) << all.Text();
    // The record before the damaged one stays loaded, while the damaged one leaves its slot empty.
    EXPECT_TRUE(Shader_Exists(0));
    EXPECT_FALSE(Shader_Exists(1));
  }
  m_image = original;
  m_image.PutU32(at, 0x40000000);  // count
  CConsoleCapture all;
  EXPECT_FALSE(LoadImage());
  // A count that cannot be true loads nothing, and the shader left by the previous load is gone as
  // well.
  EXPECT_EQ(Shader_Count(), 0);
}

}  // namespace

// ---- the built-ins ------------------------------------------------------------------------------

namespace {

double Number(const CValue& v) { return RValue_AsReal(&v.v); }

class ShaderBuiltinTest : public ShaderTest {
 protected:
  void TearDown() override {
    // A test may stop between begin and end. An open format would make the next
    // vertex_format_begin fail, so it is abandoned here.
    VertexFormat_AbandonBuilder();
    ShaderTest::TearDown();
  }
};

TEST_F(ShaderBuiltinTest, SetGetNameAndCurrent) {
  ShaderAsset* a = Add();
  // The two built-ins refuse a bad index with different texts, and -1 is an error here although
  // shader_set accepts it, as the end of this test shows.
  EXPECT_EQ(MessageOf([] { CallBuiltin("shader_get_name", {-1}); }), "Illegal shader index -1");
  EXPECT_EQ(MessageOf([] { CallBuiltin("shader_set", {5}); }), "Illegal shader handle");
  const CValue name = CallBuiltin("shader_get_name", {0});
  EXPECT_STREQ(RValue_StringText(&name.v), "shd0");
  CallBuiltin("shader_set", {0});
  EXPECT_EQ(Shader_Active(), a);
  EXPECT_EQ(Number(CallBuiltin("shader_current", {})), 0);
  EXPECT_EQ(Number(CallBuiltin("shader_get_uniform", {0, "arr"})), 1);
  EXPECT_EQ(Number(CallBuiltin("shader_get_sampler_index", {0, "tex"})), 3);
  EXPECT_EQ(Number(CallBuiltin("shader_is_compiled", {0})), 1);
  // To shader_set, -1 means no shader and acts as a reset, not as an illegal handle.
  CallBuiltin("shader_set", {-1});
  EXPECT_EQ(Shader_Active(), nullptr);
  EXPECT_EQ(Number(CallBuiltin("shader_current", {})), -1);
}

TEST_F(ShaderBuiltinTest, UniformFromABufferReadsUpToItsEndAndNoFurther) {
  ShaderAsset* a = Add();
  CallBuiltin("shader_set", {0});
  // 16 bytes hold exactly four floats, so a read of four from offset 0 ends on the last byte.
  const int32_t buffer = Buffer_Create(16, 1, 1);
  const float values[4] = {1, 2, 3, 4};
  std::memcpy(Buffer_Get(buffer)->data, values, 16);
  const int32_t handle = Shader_FindUniform(a, "kvg_FogColour");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("shader_set_uniform_f_buffer", {handle, buffer, 0, 4}); }), "(no error)");
  EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_FogColour"), 3), 4);
  // The offset is in bytes and the count in floats: 0 + 5 * 4 and 4 + 4 * 4 both reach 20, past
  // the 16 bytes. A count of 0 is refused with the same text, and a negative offset has its own.
  struct Case {
    int offset, count;
    const char* message;
  } cases[] = {
      {0, 5, "Illegal Buffer Count 5. Trying to read outside of the buffer."},
      {4, 4, "Illegal Buffer Count 4. Trying to read outside of the buffer."},
      {0, 0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
      {-4, 1, "Illegal Buffer Offset -4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] {
                CallBuiltin("shader_set_uniform_f_buffer", {handle, buffer, c.offset, c.count});
              }),
              c.message);
  }
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("shader_set_uniform_f_buffer", {handle, buffer + 1, 0, 1});
            }),
            "Illegal Buffer Index " + std::to_string(buffer + 1));
  Buffer_Destroy(buffer);
}

// Builds a script array with the numbers 1 to n, so the element at index i holds i + 1 and a
// shifted copy would show.
CValue NumberArray(int32_t n) {
  CValue v;
  v.v.flags = 0;
  v.v.arr = Array_Create();
  v.v.kind = VALUE_ARRAY;
  Array_SetLength(v.v.arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitReal(&v.v.arr->items[i], i + 1);
  return v;
}

TEST_F(ShaderBuiltinTest, ArraySettersCheckTypeAndCount) {
  // Kind 2 stores matrices as given, so the array's numbers can be checked in order without a
  // transpose.
  ShaderAsset* a = Add(2);
  CallBuiltin("shader_set", {0});
  const int32_t mat = Shader_FindUniform(a, "mat");
  // 20 / 16 leaves one whole matrix; the last four numbers are not enough for another and are
  // ignored. The 15 numbers tried below do not fill even one, so they are refused.
  CallBuiltin("shader_set_uniform_matrix_array", {mat, NumberArray(20)});  // one whole matrix
  const uint8_t* at = UniformBytes(a, "mat");
  EXPECT_EQ(FloatAt(at, 0), 1);
  EXPECT_EQ(FloatAt(at, 15), 16);
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("shader_set_uniform_matrix_array", {mat, NumberArray(15)});
            }),
            "Illegal array count");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("shader_set_uniform_f_array", {mat, 3}); }), "Illegal argument type");
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("shader_set_uniform_i_array", {mat, NumberArray(0)});
            }),
            "Illegal array count");
  // One value argument writes one float.
  CallBuiltin("shader_set_uniform_f", {Shader_FindUniform(a, "kvg_FogStart"), 2.5});
  EXPECT_EQ(FloatAt(UniformBytes(a, "kvg_FogStart"), 0), 2.5f);
}

TEST_F(ShaderBuiltinTest, FormatsLayOutTheirElements) {
  CallBuiltin("vertex_format_begin", {});
  CallBuiltin("vertex_format_add_position", {});
  CallBuiltin("vertex_format_add_colour", {});
  CallBuiltin("vertex_format_add_textcoord", {});
  CValue first = CallBuiltin("vertex_format_end", {});
  ASSERT_EQ(RValue_Kind(&first.v), VALUE_REF);
  EXPECT_EQ(RValue_RefType(&first.v), 0x8000003u);
  // The reference keeps the format's id in the low 32 bits of its value, so the upper half is cut
  // off before the lookup.
  const int32_t id = int32_t(uint32_t(first.v.i64));
  EXPECT_EQ(id, 0x1000000);
  const VertexFormat* f = VertexFormat_Get(id);
  ASSERT_NE(f, nullptr);
  // Position takes 8 bytes, colour 4 and the texture coordinate 8: 20 in all, with the elements at
  // 0, 8 and 12.
  EXPECT_EQ(f->stride, 20);
  EXPECT_EQ(f->usageMask, 22u);
  const int32_t offsets[3] = {0, 8, 12};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f->elements[i].offset, offsets[i]);

  CValue info = CallBuiltin("vertex_format_get_info", {first});
  ASSERT_EQ(RValue_Kind(&info.v), VALUE_OBJECT);
  RValue member;
  // Set to undefined before it is used as an output, since a plain RValue is otherwise
  // uninitialised. It is filled twice and released at the end by RValue_Free.
  RValue_InitUndefined(&member);
  JS_GetOwnProperty(info.v.obj, &member, "stride");
  EXPECT_EQ(RValue_AsReal(&member), 20);
  JS_GetOwnProperty(info.v.obj, &member, "elements");
  ASSERT_EQ(RValue_Kind(&member), VALUE_ARRAY);
  ASSERT_EQ(member.arr->length, 3);
  RValue size;
  RValue_InitUndefined(&size);
  JS_GetOwnProperty(member.arr->items[2].obj, &size, "size");
  EXPECT_EQ(RValue_AsReal(&size), 8);
  RValue_Free(&size);
  RValue_Free(&member);

  // Two texture coordinates get semantic indices 0 and 1; custom usage 6 is stored as 4.
  CallBuiltin("vertex_format_begin", {});
  CallBuiltin("vertex_format_add_texcoord", {});
  CallBuiltin("vertex_format_add_custom", {kVET_Float4, 6});
  // The first format is deleted while another is being built. The open one is not disturbed, and
  // the deleted id is not handed out again: the new format gets the next number, 0x1000001.
  CallBuiltin("vertex_format_delete", {first});
  CValue second = CallBuiltin("vertex_format_end", {});
  EXPECT_EQ(VertexFormat_Get(id), nullptr);
  const VertexFormat* g = VertexFormat_Get(int32_t(uint32_t(second.v.i64)));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->id, 0x1000001);
  EXPECT_EQ(g->elements[1].usage, kVU_TexCoord);
  EXPECT_EQ(g->inputElements[0].semanticIndex, 0u);
  EXPECT_EQ(g->inputElements[1].semanticIndex, 1u);
}

TEST_F(ShaderBuiltinTest, FormatMisuseIsRefused) {
  EXPECT_EQ(MessageOf([] { CallBuiltin("vertex_format_end", {}); }),
            "vertex_format_end(): Can't end format, you haven't started one yet.");
  // The American spelling of the built-in reports its error under the British name.
  EXPECT_EQ(MessageOf([] { CallBuiltin("vertex_format_add_color", {}); }),
            "vertex_format_add_colour(): haven't started a new format.");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("vertex_format_add_custom", {1, 1});
            }),
            "vertex_format_add_custom(): haven't started a new format.");
  CallBuiltin("vertex_format_begin", {});
  EXPECT_EQ(MessageOf([] { CallBuiltin("vertex_format_begin", {}); }),
            "vertex_format_begin(): Can't start a new format, still creating another one.");
  EXPECT_EQ(MessageOf([] {
              // A refused element leaves the open format as it was: building goes on below, and
              // neither this call nor the one with the bad usage counts towards the 32.
              CallBuiltin("vertex_format_add_custom", {7, 1});
            }),
            "vertex_format_add_custom(): illegal types");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("vertex_format_add_custom", {1, 15});
            }),
            "vertex_format_add_custom(): illegal usage");
  // 32 elements is the limit. Both ways of adding a 33rd are refused, and the format can still be
  // ended with its 32.
  for (int i = 0; i < 32; ++i) CallBuiltin("vertex_format_add_custom", {1, 1});
  EXPECT_EQ(MessageOf([] { CallBuiltin("vertex_format_add_normal", {}); }),
            "vertex_format_add_normal(): Too many elements");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("vertex_format_add_custom", {1, 1});
            }),
            "vertex_format_add_custom(): Too many elements");
  CValue format = CallBuiltin("vertex_format_end", {});
  EXPECT_EQ(VertexFormat_Get(int32_t(uint32_t(format.v.i64)))->elementCount, 32);
}

}  // namespace

}  // namespace shader_test
