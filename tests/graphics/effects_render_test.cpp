// The filter passes on the recording device, seen as the calls they make:
// the surface draws with the target, shader and blend states in force at
// each, the uniforms left in the shader's constant buffer, the state put
// back afterwards, and the renderer's layer hooks reaching the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/Effects.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/Transforms.h"
#include "engine/object/EventDispatch.h"
#include "tests/graphics/effects_fixture.h"
#include "tests/support/builtin_call.h"

namespace effects_render_test {

namespace {

// One surface draw as the replaced drawing hook saw it. The state is copied at the moment of the
// draw because the pass puts it back before a test can look. The hook fills the struct by
// position, so a field added or moved here must be moved in that initialiser too.
struct PassDraw {
  int32_t texture;       // the texture drawn
  int32_t target;        // the surface drawn into
  std::string shader;    // the active shader's name, "" for none
  int32_t blend, srcBlend, destBlend, sepAlpha, srcBlendAlpha, destBlendAlpha;
  float x, y, xscale, yscale;
  bool identity;         // world, view and projection all identity
  int32_t scissor[4];
};
// Shared by the tests, so SetUp empties it. A filter's draws stay in call order, which lets a test
// address them by index.
inline std::vector<PassDraw> g_passDraws;

// Compares bytes, not values: an element of -0.0 where the identity has 0.0 counts as a
// difference.
bool IsIdentity(int32_t kind) {
  float m[16], identity[16];
  GR_GetMatrix(kind, m);
  Matrix_Identity(identity);
  return std::memcmp(m, identity, sizeof m) == 0;
}

// The default -2 has a sign and a size that both matter once it is turned into a phase of time,
// and the int parameter beside it shows that an unconverted value passes through as it is.
const char kTint[] = R"j({"name":"tint","type":"filter","parameters":[
  {"name":"g_Amount","type":"float","elements":1,"default":-2,"convertValueToTimeModulated":1},
  {"name":"g_Steps","type":"int","elements":1,"default":3}]})j";

class FilterPassTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    g_passDraws.clear();
    // Captures nothing and reports success without drawing. Target, shader, blend states, matrices
    // and scissor are read from the live renderer, so they are what a real draw would have used.
    Surface_Hooks.drawTextureExt = [](int32_t id, float x, float y, float xs, float ys, float, int32_t, float) {
      const RenderStateManager& rs = GR_RenderStates();
      PassDraw d{id, Surface_GetTarget(), Shader_Active() ? Shader_Active()->name : "",
                 rs.GetRenderState(kRS_BlendEnable), rs.GetRenderState(kRS_SrcBlend), rs.GetRenderState(kRS_DestBlend),
                 rs.GetRenderState(33), rs.GetRenderState(kRS_SrcBlendAlpha), rs.GetRenderState(kRS_DestBlendAlpha),
                 x, y, xs, ys,
                 IsIdentity(kMatrix_World) && IsIdentity(kMatrix_View) && IsIdentity(kMatrix_Projection), {}};
      GR_GetScissor(&d.scissor[0], &d.scissor[1], &d.scissor[2], &d.scissor[3]);
      g_passDraws.push_back(d);
      return true;
    };
    // The second shader belongs to no description. It exists so that a test can have a foreign
    // shader active before a pass and see it come back.
    ASSERT_TRUE(LoadEffects({{"tint", kTint}},
                            {Filter("tint", {{"g_Amount"}, {"g_Steps", true}}), Filter("other")}));
    // The passes look at this global to decide whether to run, so it is set to the normal Draw
    // event here and put back in TearDown.
    savedEvent_ = Event_Current;
    Event_Current = EventState{kDraw_EventType, kDraw_Normal, 1};
    room_ = MakeRoom({}, 64, 32);
    target_ = Surface_Create(64, 32, -1, 6);
    // A full pass filters the current surface target; with none set it does nothing. The target
    // has the size of the room, 64 by 32, which gives the expected scales and texel sizes.
    ASSERT_TRUE(GR_Surface_SetTarget(0, target_, -1));
    fx_ = g_EffectsManager.CreateEffect("tint");
    ASSERT_NE(fx_, nullptr);
    // Holding the instance in a value keeps the collector from freeing it while the tests use the
    // raw pointers fx_ and host_.
    keep_ = CValue::Object(fx_);
    // The cast is unchecked and holds only because "tint" is a filter; a script effect keeps its
    // constructed struct in the same field.
    host_ = static_cast<FilterHost*>(fx_->m_effect);
  }
  void TearDown() override {
    Event_Current = savedEvent_;
    EffectsTest::TearDown();
  }

  // Reads the uniform back from the CPU copy of its constant buffer: the uniform's offset plus 4
  // bytes for each component, so index 1 of a size is its height. The name must be a uniform of
  // tint_shader, since the lookup result is used as an index unchecked.
  float Uniform(const char* name, int index = 0) const {
    const ShaderAsset* a = Shader_Get(Shader_FindByName("tint_shader"));
    ShaderProgram* p = ShaderProgram_Get(a->program);
    const ShaderUniform& u = p->uniforms[size_t(Shader_FindUniform(a, name))];
    float f;
    std::memcpy(&f, p->buffers[size_t(u.buffer)].cpu.data() + u.offset + 4 * index, 4);
    return f;
  }
  // An int uniform needs its own reader: the bits of the integer 3 taken as a float would be about
  // 4.2e-45.
  int32_t IntUniform(const char* name) const {
    const ShaderAsset* a = Shader_Get(Shader_FindByName("tint_shader"));
    ShaderProgram* p = ShaderProgram_Get(a->program);
    const ShaderUniform& u = p->uniforms[size_t(Shader_FindUniform(a, name))];
    int32_t i;
    std::memcpy(&i, p->buffers[size_t(u.buffer)].cpu.data() + u.offset, 4);
    return i;
  }

  // Everything a pass must put back, taken before it.
  struct Kept {
    float m[3][16];
    float depth;
    ShaderAsset* shader;
    // Depth of the render state stack. A pass that pushes states without popping them leaves this
    // number higher.
    int32_t stack;
    int32_t target;
  };
  static Kept Take() {
    Kept k{};
    for (int i = 0; i < 3; ++i) GR_GetMatrix(i, k.m[i]);
    k.depth = GR_Depth;
    k.shader = Shader_Active();
    k.stack = GR_RenderStates().StackCount();
    k.target = Surface_GetTarget();
    return k;
  }
  // Takes a second snapshot the same way and compares the floats exactly, so a pass has to put
  // back saved copies; recomputed matrices could differ in the last bits.
  static void ExpectRestored(const Kept& k) {
    const Kept now = Take();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 16; ++j) EXPECT_EQ(now.m[i][j], k.m[i][j]) << "matrix " << i << " element " << j;
    EXPECT_EQ(now.depth, k.depth);
    EXPECT_EQ(now.shader, k.shader);
    EXPECT_EQ(now.stack, k.stack);
    EXPECT_EQ(now.target, k.target);
  }

  EventState savedEvent_{};
  CRoom* room_ = nullptr;
  int32_t target_ = -1;
  EffectInstance* fx_ = nullptr;
  CValue keep_;
  FilterHost* host_ = nullptr;
};

// The filter needs two draws because a surface should not be sampled while it is being drawn into:
// target to scratch through the shader, then scratch to target as a plain copy.
TEST_F(FilterPassTest, FullModeFiltersTheTargetThroughAScratchSurfaceAndBack) {
  // The depth and the foreign shader are deliberately not defaults, so a pass that merely reset
  // them would fail the comparison at the end.
  GR_SetDepth(7.0f);
  shader_set_direct(Shader_FindByName("other_shader"));
  Shader_Apply();
  const Kept before = Take();
  // Written directly so that the result does not depend on the real clock; the value counts
  // microseconds.
  host_->m_elapsed = 1200000;  // 1.2 s
  host_->EndLayer(3);
  ASSERT_EQ(g_passDraws.size(), 2u);
  const PassDraw& filter = g_passDraws[0];
  const PassDraw& back = g_passDraws[1];
  EXPECT_EQ(filter.texture, Surface_GetTexture(target_));
  EXPECT_NE(filter.target, target_);
  EXPECT_EQ(filter.shader, "tint_shader");
  EXPECT_EQ(filter.blend, 0);
  EXPECT_TRUE(filter.identity);
  // With identity matrices positions are clip coordinates. The quad starts at the top left (-1,
  // 1); 64 texels times 2/64 make it 2 wide and 32 times -2/32 make it 2 high downwards, ending at
  // (1, -1).
  EXPECT_EQ(filter.x, -1.0f);
  EXPECT_EQ(filter.y, 1.0f);
  EXPECT_EQ(filter.xscale, 2.0f / 64);
  EXPECT_EQ(filter.yscale, -2.0f / 32);
  EXPECT_EQ(back.texture, Surface_GetTexture(filter.target));
  EXPECT_EQ(back.target, target_);
  // No shader on the way back, or the filter would be applied twice; no blending, so the result
  // replaces the old pixels.
  EXPECT_EQ(back.shader, "");
  EXPECT_EQ(back.blend, 0);
  EXPECT_TRUE(back.identity);
  ExpectRestored(before);
  // The scratch surface went back to the pool.
  ASSERT_EQ(g_EffectsManager.TempSurfaces().size(), 1u);
  EXPECT_FALSE(g_EffectsManager.TempSurfaces()[0]->inUse);
  // Uniforms: time in seconds, sizes, no premultiply, minus the phase of
  // 1.2 s over the 0.5 s period of the value -2.
  EXPECT_FLOAT_EQ(Uniform("kvg_vTime"), 1.2f);
  EXPECT_FLOAT_EQ(Uniform("kvg_pTime"), 1.2f);
  EXPECT_EQ(Uniform("kvg_pSurfaceDimensions", 0), 64.0f);
  EXPECT_EQ(Uniform("kvg_pSurfaceDimensions", 1), 32.0f);
  EXPECT_EQ(Uniform("kvg_pSurfaceTexelSize", 0), 1.0f / 64);
  EXPECT_EQ(Uniform("kvg_pSurfaceTexelSize", 1), 1.0f / 32);
  EXPECT_EQ(Uniform("kvg_pPreMultiplyAlpha"), 0.0f);
  // The period is 1 / 2 = 0.5 s. 1.2 s leaves 0.2 s after two whole periods, 0.2 / 0.5 = 0.4, and
  // the negative value turns it to -0.4. The tolerance covers the rounding of the remainder.
  EXPECT_NEAR(Uniform("g_Amount"), -0.4f, 1e-5);
  EXPECT_EQ(IntUniform("g_Steps"), 3);
  shader_reset_direct();
}

TEST_F(FilterPassTest, SingleLayerModeDrawsTheLayerAloneAndCompositesItPremultiplied) {
  CallBuiltin("fx_set_single_layer", {keep_, CValue(true)});
  // Taken before the begin, so the final check covers the begin and end as a pair.
  const Kept before = Take();
  host_->BeginLayer(3);
  // Copied now because the end sets the host's field back to -1.
  const int32_t layerSurface = host_->m_tempSurface;
  ASSERT_GE(layerSurface, 0);
  EXPECT_EQ(Surface_GetTarget(), layerSurface);
  EXPECT_EQ(Surface_GetWidth(layerSurface), 64);
  const RenderStateManager& rs = GR_RenderStates();
  // Normal blending accumulates coverage: inverse destination alpha, one.
  EXPECT_EQ(rs.GetRenderState(33), 1);
  EXPECT_EQ(rs.GetRenderState(kRS_SrcBlendAlpha), 8);
  EXPECT_EQ(rs.GetRenderState(kRS_DestBlendAlpha), 2);
  host_->EndLayer(3);
  ASSERT_EQ(g_passDraws.size(), 1u);
  const PassDraw& d = g_passDraws[0];
  EXPECT_EQ(d.texture, Surface_GetTexture(layerSurface));
  EXPECT_EQ(d.target, target_);
  EXPECT_EQ(d.shader, "tint_shader");
  EXPECT_EQ(d.blend, 1);
  EXPECT_EQ(d.sepAlpha, 0);
  // Factor 2 is the "one" seen above, so the colour is added unscaled. That fits only a shader
  // told to premultiply, which the uniform below confirms.
  EXPECT_EQ(d.srcBlend, 2);
  EXPECT_EQ(d.destBlend, 6);
  EXPECT_EQ(d.srcBlendAlpha, 2) << "the alpha factors follow the colour ones";
  EXPECT_EQ(d.destBlendAlpha, 6);
  EXPECT_EQ(Uniform("kvg_pPreMultiplyAlpha"), 1.0f);
  EXPECT_EQ(host_->m_tempSurface, -1);
  EXPECT_FALSE(g_EffectsManager.TempSurfaces()[0]->inUse);
  ExpectRestored(before);
}

TEST_F(FilterPassTest, OutsideTheDrawEventOrWithoutASurfaceNothingHappens) {
  CallBuiltin("fx_set_single_layer", {keep_, CValue(true)});
  Event_Current = EventState{kDraw_EventType, kDraw_Gui, 1};
  host_->BeginLayer(3);
  EXPECT_EQ(host_->m_tempSurface, -1);
  EXPECT_EQ(Surface_GetTarget(), target_);
  host_->EndLayer(3);
  EXPECT_TRUE(g_passDraws.empty());
  // Back in the Draw event the end runs the full pass, its begin having done nothing.
  Event_Current = EventState{kDraw_EventType, kDraw_Normal, 1};
  // The single-layer switch is still on, but no layer surface was taken at a begin, so there is
  // nothing to composite and the whole target is filtered.
  host_->EndLayer(3);
  EXPECT_EQ(g_passDraws.size(), 2u);
  g_passDraws.clear();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  host_->EndLayer(3);
  EXPECT_TRUE(g_passDraws.empty()) << "drawn straight to the back buffer";
  EXPECT_TRUE(GR_Surface_SetTarget(0, target_, -1));
}

// Entries have the form "stage:texture value".
inline std::vector<std::string> g_stageLog;

// The sprite hook decides what can be bound: when it returns false, the sampler is left unbound.
// For a sprite it accepts, the size also goes to the uniform named after the sampler with
// "Dimensions" added.
TEST_F(FilterPassTest, SamplerParametersBindOnlyBitmapSprites) {
  ASSERT_TRUE(LoadEffects({{"tex", R"({"name":"tex","type":"filter","parameters":[
      {"name":"g_A","type":"sampler","elements":1,"default":"bitmap","options":"repeat"},
      {"name":"g_B","type":"sampler","elements":1,"default":"skeleton","options":"filter"}]})"}},
                          {Filter("tex", {{"g_ADimensions", false, 2}, {"g_ATexelSize", false, 2}}, {"g_A", "g_B"})}));
  Effects_Hooks.spriteFind = [](const char* name) { return std::string(name) == "bitmap" ? 5 : 6; };
  Effects_Hooks.spriteSampler = [](int32_t sprite, int32_t* w, int32_t* h, RValue* texture) {
    if (sprite != 5) return false;  // sprite 6 stands for a skeletal one
    *w = 4;
    *h = 2;
    RValue_InitInt32(texture, 77);
    return true;
  };
  // Replaced for this test alone and put back by hand after the pass.
  const ShaderBuiltinsHooks saved = ShaderBuiltins_Hooks;
  g_stageLog.clear();
  ShaderBuiltins_Hooks.setStage = [](int32_t stage, const RValue* value) {
    g_stageLog.push_back(std::to_string(stage) + ":" + std::to_string(value->i32));
  };
  EffectInstance* fx = g_EffectsManager.CreateEffect("tex");
  ASSERT_NE(fx, nullptr);
  const CValue keep = CValue::Object(fx);
  static_cast<FilterHost*>(fx->m_effect)->EndLayer(3);
  ShaderBuiltins_Hooks = saved;
  const ShaderAsset* a = Shader_Get(Shader_FindByName("tex_shader"));
  const int32_t stageA = Shader_FindSampler(a, "g_A");
  // Comparing the whole log also proves that g_B reached no stage.
  EXPECT_EQ(g_stageLog, std::vector<std::string>{std::to_string(stageA) + ":77"});
  ShaderProgram* p = ShaderProgram_Get(a->program);
  const ShaderUniform& dims = p->uniforms[size_t(Shader_FindUniform(a, "g_ADimensions"))];
  float f[2];
  std::memcpy(f, p->buffers[size_t(dims.buffer)].cpu.data() + dims.offset, 8);
  EXPECT_EQ(f[0], 4.0f);
  EXPECT_EQ(f[1], 2.0f);
}

TEST_F(FilterPassTest, WithViewsTheScissorIsTheScaledPort) {
  room_->viewsEnabled = 1;
  room_->views[0].xport = 10;
  room_->views[0].yport = 4;
  room_->views[0].wport = 20;
  room_->views[0].hport = 8;
  room_->views[0].surfaceId = -1;
  RoomRenderState& s = RoomRender_State();
  s.currentView = 0;
  s.viewScaleX = 1.5f;
  s.viewScaleY = 2.0f;
  host_->EndLayer(3);
  ASSERT_FALSE(g_passDraws.empty());
  // Position and size are both scaled: 10 * 1.5 = 15, 4 * 2 = 8, 20 * 1.5 = 30, 8 * 2 = 16.
  const int32_t expected[4] = {15, 8, 30, 16};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_passDraws[0].scissor[i], expected[i]) << i;
  // The render state is shared, so the scales go back to 1.
  s.viewScaleX = s.viewScaleY = 1.0f;
}

TEST_F(FilterPassTest, TwoFullModeFiltersOfOneSizeShareOnePooledSurface) {
  EffectInstance* second = g_EffectsManager.CreateEffect("tint");
  const CValue keepSecond = CValue::Object(second);
  host_->EndLayer(3);
  static_cast<FilterHost*>(second->m_effect)->EndLayer(4);
  ASSERT_EQ(g_passDraws.size(), 4u);
  // Draws 0 and 2 are the two filter draws, 1 and 3 the copies back. The first pass releases its
  // scratch surface before the second asks for one, so the second gets the same one.
  EXPECT_EQ(g_passDraws[0].target, g_passDraws[2].target);
  EXPECT_EQ(g_EffectsManager.TempSurfaces().size(), 1u);
}

TEST_F(FilterPassTest, TheRoomRendererReachesThePassesThroughTheLayerHooks) {
  RoomRender_Hooks.layerEffect = [](RoomLayer* layer) { return FilterHost_GetEffect(&layer->effect); };
  RoomRender_Hooks.callEffectMethod = [](ZqrObjectBase* effect, const char* name, const RValue* argument) {
    RValue copy;
    RValue_CopyConstruct(&copy, argument);
    Struct_CallNamedMethod(effect, name, 1, &copy);
  };
  RoomLayer* layer = Layer_Create(room_, 0, "filtered");
  RoomLayer* off = Layer_Create(room_, 10, "off");
  CallBuiltin("layer_set_fx", {CValue(layer->id), keep_});
  EffectInstance* other = g_EffectsManager.CreateEffect("tint");
  const CValue keepOther = CValue::Object(other);
  CallBuiltin("layer_set_fx", {CValue(off->id), keepOther});
  // Set directly, so it holds at once; the built-in only leaves a request for the next effects
  // step.
  off->effectEnabled = false;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  // Each layer has its own instance and a full pass is two draws, so four would mean the disabled
  // layer ran too.
  EXPECT_EQ(g_passDraws.size(), 2u) << "one full pass, for the enabled layer";
}

}  // namespace

}  // namespace effects_render_test
