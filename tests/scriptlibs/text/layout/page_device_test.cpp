// The page's vertex buffers and draws on the engine's own graphics
// built-ins over the recording device, with stand-in text shaders as assets
// 4 (MSDF) and 5 (standard) after the four bake shaders: the buffers'
// format and records, what each draw was given (shader, uniform block,
// sampler filter), the freeze on a later frame, and the flush.
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"

namespace page_device_test {

namespace {

// Each case builds pages on the shared model_, finalizes them, submits them and then reads the
// recorded draws back. The scripts run for real, so the checks see buffer records, uniforms and
// sampler state as the device received them.
class PageDeviceTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, which is
    // why TearDown repeats this backend check before stopping the device.
    if (Gpu_BackendKind() != GpuBackendKind::Recording) GTEST_SKIP() << "the draws are read from the recording device";
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    // Appending after the bake shaders is what gives the text shaders asset numbers 4 and 5;
    // another order would break the shader checks below.
    for (const DataFileShaderDesc& s : TextDeviceScope::StandInTextShaders()) shaders.push_back(s);
    device_.Start(shaders);
    // A fatal assertion inside Start returns from Start alone, so without this check SetUp would
    // go on with a device that did not start.
    if (HasFatalFailure()) return;
    Set("__text", "ab cd");
    model_ = text_fixture::RootedValue(
        "page_device_model",
        CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), element_, CValue("device")}));
    Call(model_, qxl_Script___quill_class_model___reset);  // the test adds its own pages
    textures_[0] = Texture();
    textures_[1] = Texture();
    // Anything recorded while the model and textures were made is dropped, so draw counts start
    // from zero in each case.
    Recorder()->ClearRecording();
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::Recording) device_.Stop();
    TextBuildTest::TearDown();
  }

  // The cast holds because SetUp skips the test on any other backend.
  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }
  // The texture of a new 64 x 64 sprite: texels of 1/64.
  static CValue Texture() {
    const CValue surface = CallBuiltin("surface_create", {64, 64});
    const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 64, 64, false, false, 0, 0});
    CallBuiltin("surface_free", {surface});
    return CallBuiltin("sprite_get_texture", {sprite, 0});
  }
  // Runs a script with `self` as its instance and no other instance. The script gets pointers to
  // the elements of `args` themselves, hence the const_cast; they stay valid because `args`
  // outlives the call.
  static CValue Call(const CValue& self, ScriptFunction script, const std::vector<CValue>& args = {}) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(Script_Instance(self.Obj()), nullptr, &result.v, int32_t(pointers.size()), pointers.data());
    return result;
  }
  CValue NewPage() const { return Call(model_, qxl_Script___quill_class_model___new_page); }
  // A buffer of the page for texture t, MSDF with `range` when it is set,
  // holding one triangle as the vertex writer would leave it.
  CValue Buffer(const CValue& page, int t, const CValue& range, const CValue& filter = CValue()) const {
    // The 0.125 is the record's thickness, which the uniform check later finds added to the
    // library's offset. An undefined range gives a standard buffer, a number an MSDF one.
    const CValue buffer = Call(page, qxl_Script___quill_class_page___get_vertex_buffer,
                               {textures_[t], range, CValue(0.125), filter, model_});
    // The calls must follow the order of the vertex format: position, normal, colour, texcoord,
    // two floats. The corners come out at (0, 0), (8, 8) and (16, 0).
    for (int v = 0; v < 3; ++v) {
      CallBuiltin("vertex_position_3d", {buffer, v * 8, (v % 2) * 8, 0});
      CallBuiltin("vertex_normal", {buffer, 0, 0, 1});
      CallBuiltin("vertex_colour", {buffer, 0xFFFFFF, 1});
      CallBuiltin("vertex_texcoord", {buffer, 0, 0});
      CallBuiltin("vertex_float2", {buffer, 0, 0});
    }
    return buffer;
  }
  // Null once the buffer has been deleted, which the flush case relies on.
  static VertexBuffer* Vb(const CValue& buffer) { return VertexBuffer_Get(int32_t(buffer.Int64Value())); }
  // Flushes first, since draws still waiting in the vertex builder would be absent from the
  // recording. Fetch the list again after a ClearRecording instead of keeping an older reference.
  static const std::vector<GpuDrawRecord>& Draws() {
    VertexBuilder_Flush();
    return Recorder()->Draws();
  }
  static uint32_t PixelShaderOf(int32_t asset) {
    return GpuHandle_Id(ShaderProgram_Get(Shader_Get(asset)->program)->pixel.value);
  }
  // Float i of the draw's pixel uniform block.
  static float Uniform(const GpuDrawRecord& draw, int i) {
    // Returns -1 when the block is absent or too short (float 4 needs 20 bytes). No case expects
    // -1, so a missing uniform fails its check and nothing is read past the end.
    const GpuRecordConstants& block = draw.state->psConstants[1];
    if (!block.bytes || block.bytes->size() < size_t(4 * (i + 1))) return -1;
    float value;
    std::memcpy(&value, block.bytes->data() + 4 * i, 4);
    return value;
  }
  static int32_t Length(const CValue& array) { return CallBuiltin("array_length", {array}).Int(); }

  TextDeviceScope device_;
  CValue textures_[2];
};

TEST_F(PageDeviceTest, OneFormatForEveryBufferAndOneRecordPerTexture) {
  const CValue page = NewPage();
  const CValue msdf = Buffer(page, 0, CValue(3));
  EXPECT_TRUE(Member(model_, "__uses_msdf_font").Bool());
  // The same texture with other MSDF values: the first buffer, flags untouched.
  const CValue again = Call(page, qxl_Script___quill_class_page___get_vertex_buffer,
                            {textures_[0], CValue(), CValue(0), CValue(), model_});
  // The texture alone decides the match here: the undefined range would otherwise have made a
  // standard buffer and set the flag checked next.
  EXPECT_EQ(again.Int64Value(), msdf.Int64Value());
  EXPECT_FALSE(Member(model_, "__uses_standard_font").Bool());
  const CValue standard = Buffer(page, 1, CValue());
  EXPECT_TRUE(Member(model_, "__uses_standard_font").Bool());

  const CValue records = Member(page, "__vertex_buffer_array");
  ASSERT_EQ(Length(records), 2);
  for (int32_t r = 0; r < 2; ++r) {
    ASSERT_EQ(Length(records[r]), 9);
    EXPECT_DOUBLE_EQ(records[r][4].Real(), 1.0 / 64) << "texel width";
    EXPECT_DOUBLE_EQ(records[r][5].Real(), 1.0 / 64) << "texel height";
    EXPECT_EQ(records[r][6].Int(), r == 0 ? 4 : 5) << "shader";
    EXPECT_EQ(records[r][7].Real(), 0);
  }
  // Records keep the order in which their buffers were first asked for, with the buffer's id in
  // slot 0.
  EXPECT_EQ(CValue(records[1][0]).Int64Value(), standard.Int64Value());

  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  const std::vector<GpuDrawRecord>& draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const GpuDrawRecord& d : draws) {
    EXPECT_EQ(d.vertexCount, 3u);
    // In bytes: 12 + 12 + 4 + 8 + 8 = 44.
    EXPECT_EQ(d.state->stride, 44u) << "position, normal, colour, texcoord, two floats";
  }
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(Recorder()->ValidationErrors().empty()) << Recorder()->ValidationErrors().front();
}

TEST_F(PageDeviceTest, DrawsGetTheirShaderUniformsAndFilter) {
  // An empty page draws nothing and only resets the shader.
  const CValue empty = NewPage();
  Call(empty, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  // A shader is set beforehand so that the -1 below shows submit's own reset and not a state that
  // was already there.
  CallBuiltin("shader_set", {CValue(0)});
  Call(empty, qxl_Script___quill_class_page___submit, {CValue(2), CValue(true)});
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(CallBuiltin("shader_current", {}).Int(), -1);

  text_fixture::SetMember(Run(qxl_Script___quill_get_state), "__msdf_thickness_offset", 0.5);
  const CValue page = NewPage();
  Buffer(page, 0, CValue(3));
  Buffer(page, 1, CValue(), CValue(true));  // a forced linear filter
  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  // With the global filter off, a linear sampler can only come from the buffer's own forced
  // filter.
  CallBuiltin("gpu_set_tex_filter", {CValue(false)});
  // The second submit argument repeats MSDF buffers only: 1 + 1 draws without it, 2 + 1 with it.
  // The MSDF buffer was made first, so its draws lead and the standard one is last.
  for (bool twice : {false, true}) {
    Recorder()->ClearRecording();
    Call(page, qxl_Script___quill_class_page___submit, {CValue(2), CValue(twice)});
    const std::vector<GpuDrawRecord>& draws = Draws();
    ASSERT_EQ(draws.size(), twice ? 3u : 2u);
    const size_t msdfDraws = twice ? 2 : 1;
    for (size_t i = 0; i < msdfDraws; ++i) {
      const GpuDrawRecord& d = draws[i];
      EXPECT_EQ(d.state->pixelShader, PixelShaderOf(4));
      EXPECT_FLOAT_EQ(Uniform(d, 0), 1.0f / 64) << "u_vTexel";
      EXPECT_FLOAT_EQ(Uniform(d, 1), 1.0f / 64);
      // The buffer's range 3 times the 2 passed to submit.
      EXPECT_FLOAT_EQ(Uniform(d, 2), 6) << "range x feather";
      EXPECT_FLOAT_EQ(Uniform(d, 3), 0.625f) << "the record's thickness + the library's";
      EXPECT_FLOAT_EQ(Uniform(d, 4), i == 1 ? 1 : 0) << "u_fSecondDraw, draw " << i;
      EXPECT_NE(d.state->stages[0].samplerDesc.filter, uint32_t(kGpuFilterLinear)) << "the state's filter";
    }
    const GpuDrawRecord& s = draws.back();
    EXPECT_EQ(s.state->pixelShader, PixelShaderOf(5));
    EXPECT_EQ(s.state->stages[0].samplerDesc.filter, uint32_t(kGpuFilterLinear)) << "the forced filter";
    EXPECT_FALSE(CallBuiltin("gpu_get_tex_filter", {}).Bool()) << "put back";
    EXPECT_EQ(CallBuiltin("shader_current", {}).Int(), -1);
  }
  // The second-draw flag is back at 0 for the next draw.
  Recorder()->ClearRecording();
  // The loop ended on a doubled submit, so a flag left at 1 would show in this first draw.
  Call(page, qxl_Script___quill_class_page___submit, {CValue(2), CValue(false)});
  ASSERT_FALSE(Draws().empty());
  EXPECT_FLOAT_EQ(Uniform(Draws()[0], 4), 0);
}

TEST_F(PageDeviceTest, AnUnfrozenPageFreezesOnItsFirstDrawInALaterFrame) {
  const CValue page = NewPage();
  const CValue buffer = Buffer(page, 0, CValue());
  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(false)});
  ASSERT_NE(Vb(buffer), nullptr);
  EXPECT_FALSE(Vb(buffer)->frozen);
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  EXPECT_FALSE(Vb(buffer)->frozen) << "the creation frame";
  const CValue state = Run(qxl_Script___quill_get_state);
  // Moving the library's frame counter on by one is enough to make the page's creation frame a
  // past one; no engine frame has to run.
  text_fixture::SetMember(state, "__frames", Member(state, "__frames").Real() + 1);
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  EXPECT_TRUE(Vb(buffer)->frozen);
  EXPECT_TRUE(Member(page, "__frozen").Bool());
  // Nothing cleared the recording between the two submits, so both draws are listed, the second
  // made from the frozen buffer.
  const std::vector<GpuDrawRecord>& draws = Draws();
  ASSERT_EQ(draws.size(), 2u) << "drawn both times";
  EXPECT_EQ(draws[1].vertexCount, 3u);
}

TEST_F(PageDeviceTest, AFlushDeletesEveryBufferAndBothReleaseEntries) {
  // A second page that is not flushed shows that the flush removes its own page's entries and
  // leaves others alone: three buffers are registered, one remains.
  const CValue keep = NewPage();
  const CValue kept = Buffer(keep, 0, CValue());
  const CValue page = NewPage();
  const CValue a = Buffer(page, 0, CValue()), b = Buffer(page, 1, CValue(4));
  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  Call(page, qxl_Script___quill_class_page___flush);
  EXPECT_EQ(Vb(a), nullptr);
  EXPECT_EQ(Vb(b), nullptr);
  EXPECT_NE(Vb(kept), nullptr);
  const CValue cache = Run(qxl_Script___quill_get_cache_state);
  // The two arrays run in parallel: entry i of one is a buffer's id, entry i of the other a struct
  // whose `ref` is the page owning it. A flush has to shorten both alike.
  const CValue ids = Member(cache, "__gc_vbuff_ids");
  const CValue refs = Member(cache, "__gc_vbuff_refs");
  ASSERT_EQ(Length(ids), 1);
  ASSERT_EQ(Length(refs), 1);
  EXPECT_EQ(CValue(ids[0]).Int64Value(), kept.Int64Value());
  EXPECT_EQ(CallBuiltin("variable_struct_get", {refs[0], CValue("ref")}).Obj(), keep.Obj());
  EXPECT_EQ(Length(Member(page, "__vertex_buffer_array")), 0);
}

}  // namespace

}  // namespace page_device_test
