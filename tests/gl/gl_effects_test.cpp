// Golden layer-effect scenes on the GL device: an inverting filter in full
// mode over everything drawn so far, and a tinting filter in single-layer
// mode over a layer drawn with partial alpha, composited premultiplied over
// an opaque background. The filter shaders are GLSL of our own written by
// the data-file writer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Effects.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/object/EventDispatch.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/gl/gl_graphics_fixture.h"
#include "tools/datafile/DataFileEffectWriter.h"

namespace gl_effects_test {

class GLEffects : public GLGraphicsTest {
 protected:
  void SetUp() override {
    GLGraphicsTest::SetUp();
    g_EffectsManager.ResetForTests();
    CameraPool::ResetForTests();
    savedEvent_ = Event_Current;
    Event_Current = EventState{kDraw_EventType, kDraw_Normal, 1};
    DataFileFilterShaderDesc invert;
    invert.effect = "invert";
    invert.body = "vec4 c = texture(kvg_BaseTexture, v_uv);\n  o_colour = vec4(1.0 - c.rgb, c.a);";
    DataFileFilterShaderDesc tint;
    tint.effect = "tint";
    tint.uniforms = {{"g_Tint", false, 4}};
    // The layer's surface holds premultiplied colour; tinting keeps it so.
    tint.body = "vec4 c = texture(kvg_BaseTexture, v_uv);\n  o_colour = vec4(c.rgb * g_Tint.rgb, c.a);";
    CDataFileWriter w;
    DataFileWrite_SHDR(w, {DataFileFilterShader(invert), DataFileFilterShader(tint)});
    DataFileWrite_FEDS(w, {{"invert", R"({"name":"invert","type":"filter"})"},
                           {"tint", R"({"name":"tint","type":"filter","parameters":[
                               {"name":"g_Tint","type":"float","elements":4,"defaults":[0.2,1,0.4,1]}]})"}});
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    uint32_t at = image_.ChunkData("SHDR");
    ASSERT_TRUE(Shader_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data()));
    for (const char* name : {"invert_shader", "tint_shader"}) {
      const ShaderAsset* a = Shader_Get(Shader_FindByName(name));
      ASSERT_NE(a, nullptr);
      ASSERT_GE(a->program, 0) << name << ": " << a->errorText;
    }
    at = image_.ChunkData("FEDS");
    ASSERT_TRUE(FEDS_Load(image_.Data() + at, image_.GetU32(at - 4), image_.Data()));
  }
  void TearDown() override {
    Event_Current = savedEvent_;
    g_EffectsManager.ResetForTests();
    CameraPool::ResetForTests();
    Shader_FreeAll();
    ShaderProgram_ResetForTests();
    GameData_SetWalkImage(nullptr, 0);
    GLGraphicsTest::TearDown();
  }

  static FilterHost* Host(EffectInstance* fx) { return static_cast<FilterHost*>(fx->m_effect); }

  // Four vertical bars of colour behind everything.
  static void Bars() {
    const uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) {
      draw_set_colour_direct(colours[i]);
      draw_rectangle_direct(float(i * 8), 0, float(i * 8 + 7), 31, false);
    }
  }

  DataFileImage image_;
  EventState savedEvent_{};
};

TEST_F(GLEffects, InvertingFilterInFullMode) {
  EffectInstance* fx = g_EffectsManager.CreateEffect("invert");
  ASSERT_NE(fx, nullptr);
  RValue keep;
  RValue_InitObject(&keep, fx);
  ExpectGolden("effect_invert_full", SurfaceFrame(kW, kH, 0xFF202020u, [&] {
                 Bars();
                 // The layer under the filter: a grey square in the middle.
                 draw_set_colour_direct(0x808080);
                 draw_rectangle_direct(10, 10, 21, 21, false);
                 VertexBuilder_Flush();
                 Host(fx)->EndLayer(0);
               }));
}

TEST_F(GLEffects, TintingFilterInSingleLayerModeOverPartialAlpha) {
  EffectInstance* fx = g_EffectsManager.CreateEffect("tint");
  ASSERT_NE(fx, nullptr);
  RValue keep;
  RValue_InitObject(&keep, fx);
  const uint8_t single = 1;
  fx->SetParameterRaw("kvgAffectsSingleLayerOnly", kEffectParam_Bool, 1, &single);
  ExpectGolden("effect_tint_single", SurfaceFrame(kW, kH, 0xFF202020u, [&] {
                 Bars();
                 VertexBuilder_Flush();
                 Host(fx)->BeginLayer(0);
                 // The GL device can keep a stale texture on stage 0 across the
                 // target switch (reported apart); a rebind keeps this scene about the filter.
                 GR_SetTexture(0, nullptr);
                 // The layer alone: white at half alpha over the top half,
                 // opaque white below; the bars stay untinted around it.
                 draw_set_colour_direct(0xFFFFFF);
                 draw_set_alpha_direct(0.5f);
                 draw_rectangle_direct(4, 4, 27, 15, false);
                 draw_set_alpha_direct(1.0f);
                 draw_rectangle_direct(4, 16, 27, 27, false);
                 VertexBuilder_Flush();
                 Host(fx)->EndLayer(0);
               }));
}

}  // namespace gl_effects_test
