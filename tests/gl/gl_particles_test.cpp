// Particles drawn by the GL device: every built-in shape (one additive and
// one turned) and a particle type that draws a sprite (golden/particles.png),
// and each legacy effect kind a few steps after it starts, with a fixed seed
// (golden/effect_<kind>.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "tests/gl/gl_graphics_fixture.h"
#include "tests/sequence/particle_fixture.h"

namespace gl_particles_test {

using GLParticles = GLGraphicsTest;

// A two-frame 8 x 8 sprite on a 16 x 8 page: an orange frame and a teal one.
int32_t AddTwoFrameSprite(int32_t* texture) {
  // Pixel words hold alpha, blue, green and red from the top byte down, so 0xFF0080FF is red 255,
  // green 128, blue 0. Columns 0 to 7 make frame 0 and columns 8 to 15 make frame 1.
  std::vector<uint32_t> pixels(16 * 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) pixels[size_t(y * 16 + x)] = x < 8 ? 0xFF0080FFu : 0xFFC0C000u;
  *texture = Texture_CreateFromPixels(16, 8, pixels.data(), 16 * 8 * 4, kGPUKind_RGBA8);
  auto* s = new CSprite();
  s->width = s->height = 8;
  // The origin is the centre of the 8 x 8 frame, so a particle's position is the middle of what it
  // draws.
  s->xOrigin = s->yOrigin = 4;
  s->frameCount = 2;
  s->entries = static_cast<const TexturePageEntry**>(std::calloc(2, sizeof(TexturePageEntry*)));
  s->entryCount = s->ownedEntryCount = 2;
  // The entries below come from new and the array from calloc; the test frees neither itself and
  // hands both over through this flag.
  s->entriesOwned = true;
  // Frame f starts at page column 8 * f, so 0 and 8. The casts are needed because brace
  // initialisation rejects narrowing from int to int16_t.
  for (int16_t f = 0; f < 2; ++f)
    s->entries[f] = new TexturePageEntry{int16_t(8 * f), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(*texture)};
  s->ComputeCullRadius();
  return Sprite_Add(s, "spr_particle_golden");
}

TEST_F(GLParticles, EveryShapeAndASpriteType) {
  ParticleTestState state;
  state.Begin();
  Particle_InitShapeTextures();
  int32_t texture = -1;
  const int32_t sprite = AddTwoFrameSprite(&texture);
  const int32_t system = ParticleSystem_CreateOnLayer(-1, true);
  static const uint32_t kColours[4] = {0xFFFFFF, 0x40C0FF, 0x80FF80, 0xFF8040};
  // Shapes sit in 16-pixel cells, seven to a row, which fills the 112-pixel width: shape 8 lands
  // at (24, 24). A shape numbered 14 or more would start a third row at y 40 and run into the
  // sprite particles at y 48.
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, shape);
    ParticleType_SetSize(t, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(t, kColours[shape % 4]);
    if (shape == 4) ParticleType_SetOrientation(t, 30, 30, 0, 0, false);
    if (shape == 8) ParticleType_SetBlend(t, true);
    Particles_Create(system, float(8 + 16 * (shape % 7)), float(8 + 16 * (shape / 7)), t, 1);
  }
  const int32_t spriteType = ParticleType_Create();
  ParticleType_SetSprite(spriteType, sprite, false, false, false);
  ParticleType_SetSubimage(spriteType, 1);
  ParticleType_SetScale(spriteType, 2, 1.5f);
  Particles_Create(system, 24, 48, spriteType, 1);
  // The type changes while its first particle is already alive, so the golden also pins which
  // subimage that particle shows afterwards.
  ParticleType_SetSubimage(spriteType, 0);
  Particles_Create(system, 56, 48, spriteType, 1);
  ParticleSystem_SetColour(system, 0xFFFFFF, 0.9f);

  // No update runs between creation and drawing, so the particles are seen where they were placed.
  const std::vector<uint8_t> pixels =
      SurfaceFrame(112, 64, 0xFF302020u, [&] { ParticleSystem_Draw(system, 0xFFFFFF, 1.0f); });
  ExpectGolden("particles", pixels, 112, 64);

  state.End();
  Sprite_Delete(sprite);
  Particle_FreeShapeTextures();
  Textures_FreeAll();
}

TEST_F(GLParticles, EveryLegacyEffectKind) {
  ParticleTestState state;
  state.Begin();
  state.room.width = state.room.height = 64;
  Frame_Timing.framesLastSecond = 0;  // speed factor 1
  Particle_InitShapeTextures();
  static const uint32_t kColours[3] = {0x40A0FF, 0xFFC040, 0x80FF80};
  for (int32_t kind = 0; kind < 12; ++kind) {
    SCOPED_TRACE(kind);
    // Seeding again for each kind, 1000 to 1011, keeps one kind's image independent of how many
    // random numbers the kinds before it drew.
    Random_Seed(uint32_t(1000 + kind));
    Effect_Prepare();
    Effect_Clear();
    // The system is asked for again after each clear, not kept from the previous kind.
    const int32_t above = Effect_SharedSystem(true);
    Effect_Create(above, kind, 32, 32, 1, kColours[kind % 3]);
    for (int32_t step = 0; step < 4; ++step) ParticleSystem_Update(above);
    const std::vector<uint8_t> pixels =
        SurfaceFrame(64, 64, 0xFF202028u, [&] { ParticleSystem_Draw(above, 0xFFFFFF, 1.0f); });
    ExpectGolden("effect_" + std::to_string(kind), pixels, 64, 64);
  }
  state.End();
  Particle_FreeShapeTextures();
}

}  // namespace gl_particles_test
