// Particle drawing on the recording device: the quads each particle becomes,
// their order, the blend switches around additive runs, the transforms of
// the room element and part_system_drawit, and the embedded images of the
// data file that replace a built-in shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/TextureTable.h"
#include "tests/sequence/particle_fixture.h"

namespace particle_draw_test {

// Each test runs between a SetUp that swaps in clean global graphics state with a 640 x 480
// display and a TearDown that undoes it. A test makes systems and types, draws them, then calls
// Flushed to read back the recorded vertices, six for each quad. Flushed also empties the
// recording, so each call describes only the drawing since the one before. The hooks, render
// states and texture lists are shared by the whole process, so the order of saving, resetting and
// restoring matters.
class ParticleDraw : public ::testing::Test, public ParticleTestHelpers {
 protected:
  void SetUp() override {
    // These three copies are taken before the lines below replace the message box hook and the
    // render states, so TearDown can hand the old values back.
    m_hooks = GR_Hooks;
    m_batcherHooks = VertexBuilder_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    // Set before GR_D3D_Init, so a message box raised during start-up already counts as a test
    // failure.
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      // The capture lasts only to the end of this block, so console output from the test itself is
      // not held back.
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    VertexBuilder_EndFrame();
    // Flushed reads every draw on the device, so anything recorded during start-up has to go
    // before the first test draw.
    Recorder()->ClearRecording();
    m_state.Begin();
    Particle_InitShapeTextures();
  }

  void TearDown() override {
    m_state.End();
    // A failed GR_D3D_Init can leave no device, and TearDown still runs then. The errors are read
    // here because the resets below end the recording.
    if (Recorder() != nullptr) {
      for (const std::string& error : Recorder()->ValidationErrors()) ADD_FAILURE() << error;
    }
    VertexBuilder_ResetForTests();
    Particle_FreeShapeTextures();
    Textures_FreeAll();
    EmbeddedImages_Clear();
    // The shape images are looked up again after the embedded images are cleared, so a replacement
    // made by one test does not reach the next.
    Particle_FindShapeImages();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    // Put back after all the resets, so none of them can overwrite the saved values.
    GR_RenderStates() = m_states;
    VertexBuilder_Hooks = m_batcherHooks;
    GR_Hooks = m_hooks;
  }

  // The cast is unchecked and relies on the device being the recording one. A null device stays
  // null, which is what TearDown tests for.
  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // Every vertex drawn since the last call, in order; m_draws counts the draws.
  std::vector<GR_Vertex24> Flushed() {
    // Quads wait in the batcher until a flush, so without this call the last ones would be missing
    // from the recording.
    VertexBuilder_Flush();
    std::vector<GR_Vertex24> out;
    // Restarted on each call, so the counts belong to the latest Flushed only.
    m_counts.clear();
    for (const GpuDrawRecord& d : Recorder()->Draws()) {
      m_counts.push_back(d.vertexCount);
      for (uint32_t i = 0; i < d.vertexCount; ++i) {
        GR_Vertex24 v;
        // Vertices are packed 24 bytes apart from the draw's offset: the third one starts at
        // vertexOffset + 48. The copy avoids reading floats through a possibly misaligned pointer.
        std::memcpy(&v, d.vertexBytes->data() + d.vertexOffset + size_t(i) * 24, 24);
        out.push_back(v);
      }
    }
    Recorder()->ClearRecording();
    return out;
  }

  // The centre of quad q (its first and third corners).
  static std::pair<float, float> Centre(const std::vector<GR_Vertex24>& v, size_t q) {
    // Corners 0 and 2 of the six are top left and bottom right, so their mean is the middle: x of
    // -54 and 74 gives 10. Nothing checks the range, so v must hold quad q.
    return {(v[q * 6].x + v[q * 6 + 2].x) / 2, (v[q * 6].y + v[q * 6 + 2].y) / 2};
  }

  ParticleTestState m_state;
  // One vertex count per recorded draw, which shows how quads were batched: three quads in one
  // draw give a single 18.
  std::vector<uint32_t> m_counts;

 private:
  GraphicsHooks m_hooks{};
  VertexBuilderHooks m_batcherHooks{};
  RenderStateManager m_states;
};

TEST_F(ParticleDraw, EachParticleIsOneQuadCentredOnWholePixels) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  ParticleType_SetShape(t, 1);
  ParticleType_SetColour1(t, 0x0000FF);
  ParticleType_SetScale(t, 2, 0.5f);
  // The fractions are there to catch rounding: 10.7 has to become 10, and rounding to 11 would
  // move the left edge from -54 to -53.
  Particles_Create(s, 10.7f, 20.2f, t, 1);
  Particles_Create(s, 50, 60, t, 1);
  // Red is the low byte, so this tint halves red and leaves the other two channels full. The
  // particle has only red, hence 0xFF times 0x80 gives 0x80.
  ParticleSystem_SetColour(s, 0xFFFF80, 0.5f);
  ASSERT_TRUE(Particle_ShapeDrawable(1));
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // TL, TR, BR, BR, BL, TL around (10, 20) with half extents 64 x 16.
  const float xs[6] = {-54, 74, 74, 74, -54, -54}, ys[6] = {4, 4, 36, 36, 36, 4};
  const float us[6] = {0, 1, 1, 1, 0, 0}, vs[6] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[size_t(i)].x, xs[i]) << i;
    EXPECT_EQ(v[size_t(i)].y, ys[i]) << i;
    EXPECT_EQ(v[size_t(i)].u, us[i]) << i;
    EXPECT_EQ(v[size_t(i)].v, vs[i]) << i;
  }
  // Red from the particle times the system's 0x80 red; alpha 0.5.
  EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x000080u);
  // Half of 255 is 127.5 and the fraction is dropped, giving 0x7F and not 0x80.
  EXPECT_EQ(v[0].colour >> 24, 0x7Fu);
  EXPECT_EQ(Centre(v, 1), std::make_pair(50.0f, 60.0f));
}

TEST_F(ParticleDraw, NewestFirstWhenNotOldToNew) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  for (float x : {100.0f, 200.0f, 300.0f}) Particles_Create(s, x, 0, t, 1);
  struct Case {
    bool oldToNew;
    float first, last;
  } cases[] = {{true, 100, 300}, {false, 300, 100}};
  for (const Case& c : cases) {
    // Drawing does not age or remove particles, so the same three serve both cases and only the
    // order differs.
    ParticleSystem_SetDrawOrder(s, c.oldToNew);
    ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
    const std::vector<GR_Vertex24> v = Flushed();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(Centre(v, 0).first, c.first);
    EXPECT_EQ(Centre(v, 2).first, c.last);
  }
}

TEST_F(ParticleDraw, ARunOfAdditiveParticlesSwitchesBlendingOnceAndPutsItBack) {
  const int32_t s = NewSystem();
  const int32_t normal = NewType(10), additive = NewType(10);
  ParticleType_SetBlend(additive, true);
  // A blend change has to end the current batch, so the draw sizes reveal the switches: one quad,
  // three additive quads together as 18 vertices, one quad.
  for (int32_t t : {normal, additive, additive, additive, normal}) Particles_Create(s, 0, 0, t, 1);
  const int32_t before = GR_RenderStates().GetRenderState(kRS_DestBlend);
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  Flushed();
  EXPECT_EQ(m_counts, (std::vector<uint32_t>{6, 18, 6}));
  EXPECT_EQ(GR_RenderStates().GetRenderState(kRS_DestBlend), before);
  // A run that reaches the end is put back too.
  Particles_Clear(s);
  // With only additive particles no normal one follows to trigger the switch back, so the end of
  // the drawing has to do it.
  Particles_Create(s, 0, 0, additive, 2);
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  Flushed();
  EXPECT_EQ(GR_RenderStates().GetRenderState(kRS_DestBlend), before);
}

TEST_F(ParticleDraw, DrawingSkipsMissingTypesAndStopsAtABadShape) {
  const int32_t s = NewSystem();
  const int32_t gone = NewType(10), bad = NewType(10), fine = NewType(10);
  ParticleType_SetShape(bad, 14);
  Particles_Create(s, 0, 0, gone, 1);
  Particles_Create(s, 0, 0, fine, 1);
  Particles_Create(s, 0, 0, bad, 1);
  Particles_Create(s, 0, 0, fine, 1);
  ParticleType_Destroy(gone);
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  // In creation order: the particle of the destroyed type is skipped, the first good one gives 6
  // vertices, and shape 14 ends the drawing before the second good one, which would have made it
  // 12.
  EXPECT_EQ(Flushed().size(), 6u);
  // A disabled emitter is not drawn.
  ParticleEmitter_SetEnabled(s, 0, false);
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(ParticleDraw, MovingASystemMovesLocalParticlesButNotGlobalOnes) {
  const int32_t t = NewType(10);
  struct Case {
    bool global;
    float before, after;
  } cases[] = {{false, 110, 210}, {true, 110, 110}};
  for (const Case& c : cases) {
    const int32_t s = NewSystem();
    ParticleSystem_SetGlobalSpace(s, c.global);
    ParticleSystem_SetPosition(s, 100, 0);
    const int32_t e = NewEmitter(s, 10, 10);
    // The burst comes after the system is placed, because a global particle takes the system's
    // position at birth: 100 + 10 = 110 for good. A local one keeps 10 and gets the offset when
    // drawn, so it moves to 210.
    ParticleEmitter_Burst(s, e, t, 1);
    ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Centre(Flushed(), 0).first, c.before);
    ParticleSystem_SetPosition(s, 200, 0);
    ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Centre(Flushed(), 0).first, c.after);
    ParticleSystem_Destroy(s);
  }
}

TEST_F(ParticleDraw, DrawItAndTheRoomRendererStoreTheirWorldMatrix) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  Particles_Create(s, 0, 0, t, 1);
  ParticleSystem_SetPosition(s, 10, 0);
  ParticleSystem_SetAngle(s, 90);
  float world[16];
  GR_GetMatrix(2, world);
  ParticleSystem_DrawIt(s);
  // This points into the system itself, so the second draw below shows through it without another
  // lookup. It is valid only while the system lives.
  const float* m = ParticleSystem_Get(s)->drawMatrix;
  // Turned a quarter about the system's position: (0, 0) lands on (10, 10).
  EXPECT_NEAR(m[12], 10.0f, 1e-5f);
  // The origin lies at (-10, 0) from the system; a quarter turn takes that to (0, 10), and adding
  // the position (10, 0) gives (10, 10). The tolerance allows for a cosine of 90 degrees that is
  // not exactly zero.
  EXPECT_NEAR(m[13], 10.0f, 1e-5f);
  float after[16];
  GR_GetMatrix(2, after);
  EXPECT_EQ(std::memcmp(world, after, sizeof world), 0) << "the world matrix is put back";
  // Throws away the quad of DrawIt, so the count further down covers the second draw alone.
  Flushed();

  // A caller's world matrix: stored, used and put back.
  const float shifted[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -5, 6, 0, 1};
  ParticleSystem_DrawWithWorld(s, shifted, 0x00FF00, 1.0f);
  // The stored matrix equals the caller's byte for byte, so the system's own position and angle
  // are not mixed into it.
  EXPECT_EQ(std::memcmp(m, shifted, sizeof shifted), 0);
  GR_GetMatrix(2, after);
  EXPECT_EQ(std::memcmp(world, after, sizeof world), 0);
  std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x00FF00u) << "tinted by the caller's colour";
}

TEST_F(ParticleDraw, TheRoomRendererDrawsASystemOnlyWhileItDrawsItself) {
  const int32_t s = NewSystem();  // its element is on a dynamic layer of the current room
  const int32_t t = NewType(10);
  Particles_Create(s, 0, 0, t, 1);
  ParticleSystem_SetPosition(s, 10, 20);
  ParticleSystem_SetAngle(s, 30);
  float x = 0, y = 0, angle = 0;
  ASSERT_TRUE(RoomRender_Hooks.particleSystem(s, &x, &y, &angle));
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 20.0f);
  EXPECT_EQ(angle, 30.0f);
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  EXPECT_EQ(Flushed().size(), 6u);

  ParticleSystem_SetAutoDraw(s, false);
  // The hook's result, not the three outputs, says whether to draw: the system still exists here,
  // but with automatic drawing off it must answer false.
  EXPECT_FALSE(RoomRender_Hooks.particleSystem(s, &x, &y, &angle));
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  EXPECT_TRUE(Flushed().empty());

  ParticleSystem_Destroy(s);
  EXPECT_FALSE(RoomRender_Hooks.particleSystem(s, &x, &y, &angle));
}

// A data-file image holding one EMBI chunk whose only image names `name` on
// a page entry of `page`.
struct EmbiImage {
  std::vector<uint8_t> bytes;
  EmbiImage(const char* name, const TexturePageEntry& page) {
    // Room for the four header words, filled in last because the offsets are known only once the
    // data is appended. For a 17-letter name, the name starts at 16 and the page entry at 16 + 18
    // = 34.
    bytes.resize(16);
    const uint32_t nameAt = uint32_t(bytes.size());
    bytes.insert(bytes.end(), name, name + std::strlen(name) + 1);
    const uint32_t pageAt = uint32_t(bytes.size());
    bytes.resize(bytes.size() + sizeof page);
    std::memcpy(bytes.data() + pageAt, &page, sizeof page);
    // Both offsets count from the start of this buffer, so the loader must be given the same
    // address as its base.
    const uint32_t words[4] = {1, 1, nameAt, pageAt};
    std::memcpy(bytes.data(), words, sizeof words);
  }
};

TEST_F(ParticleDraw, AnEmbeddedImageNamedAfterAShapeReplacesIt) {
  std::vector<uint32_t> pixels(32 * 32, 0xFF808080u);
  const int32_t id = Texture_CreateFromPixels(32, 32, pixels.data(), 32 * 32 * 4, kGPUKind_RGBA8);
  const TexturePageEntry page{4, 8, 16, 12, 0, 0, 16, 12, 16, 12, int16_t(id)};
  EmbiImage image("pt_shape_disk_big", page);
  // The walk image points at a local buffer, so it is set just for the load and nulled straight
  // after.
  GameData_SetWalkImage(image.bytes.data(), uint32_t(image.bytes.size()));
  const DataFileChunkLoader load = DataFile_GetChunkLoader(DataFile_Tag("EMBI"));
  ASSERT_NE(load, nullptr);
  ASSERT_TRUE(load(image.bytes.data(), uint32_t(image.bytes.size()), image.bytes.data()));
  GameData_SetWalkImage(nullptr, 0);

  const int32_t s = NewSystem();
  const int32_t disk = NewType(10), square = NewType(10);
  ParticleType_SetShape(disk, 1);
  ParticleType_SetShape(square, 2);
  Particles_Create(s, 100, 100, disk, 1);
  Particles_Create(s, 100, 100, square, 1);
  ParticleSystem_Draw(s, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // The page's 16 x 12 rectangle around origin (32, 32), with its texture coordinates.
  EXPECT_EQ(v[0].x, 68.0f);
  EXPECT_EQ(v[0].y, 68.0f);
  EXPECT_EQ(v[2].x, 84.0f);
  // The corner is 100 - 32 = 68 on both axes, and the page's own size sets the far side: 68 + 16 =
  // 84 and 68 + 12 = 80.
  EXPECT_EQ(v[2].y, 80.0f);
  EXPECT_EQ(v[0].u, 4.0f / 32);
  EXPECT_EQ(v[0].v, 8.0f / 32);
  // The square keeps its built-in texture.
  EXPECT_EQ(v[6].x, 68.0f);
  // The built-in square spans 64 pixels, 32 to each side of 100, so a replacement leaking to other
  // shapes would show up as 84 here.
  EXPECT_EQ(v[8].x, 132.0f);
  EXPECT_EQ(v[6].u, 0.0f);
}

}  // namespace particle_draw_test
