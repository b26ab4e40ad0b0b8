// Particle tracks' hooks against the particle systems: the track's transform
// becomes the system's draw matrix, a wrap of the head redraws the delays
// and repeats the bursts of enabled emitters, and a step runs the
// simulation; a system that is gone is left alone.
#include <gtest/gtest.h>

#include "engine/sequence/SequencePlayback.h"
#include "tests/sequence/particle_fixture.h"

namespace sequence_particle_wiring_test {

using SequenceParticleWiring = ParticleFixture;

TEST_F(SequenceParticleWiring, TrackHooksDriveTheSystem) {
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  // A burst at once, a burst after five frames, and a disabled burst.
  int32_t emitters[3];
  for (int32_t& e : emitters) {
    e = NewEmitter(s);
    ParticleEmitter* pe = ParticleEmitter_Get(s, e);
    pe->mode = PE_MODE_BURST;
    pe->type = t;
    pe->number = 3.0f;
  }
  ParticleEmitter_SetDelay(s, emitters[1], 5.0, 5.0, PE_UNIT_FRAMES);
  ParticleEmitter_Get(s, emitters[2])->enabled = false;

  h.particleSystemRestartBursts(s);
  EXPECT_EQ(CountOf(s, emitters[0]), 3);
  EXPECT_EQ(CountOf(s, emitters[1]), 0);
  EXPECT_EQ(ParticleEmitter_Get(s, emitters[1])->delayRemaining, 5.0);
  EXPECT_EQ(CountOf(s, emitters[2]), 0);

  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 30, 0, 1};
  h.particleSystemSetMatrix(s, matrix);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(ParticleSystem_Get(s)->drawMatrix[i], matrix[i]) << i;

  const int32_t ageBefore = At(s, emitters[0], 0).age;
  h.particleSystemStep(s);
  EXPECT_EQ(At(s, emitters[0], 0).age, ageBefore + 1);
  EXPECT_EQ(ParticleEmitter_Get(s, emitters[1])->delayRemaining, 4.0);

  // A wrap repeats the burst next to the living particles.
  h.particleSystemRestartBursts(s);
  EXPECT_EQ(CountOf(s, emitters[0]), 6);

  // A destroyed system: every entry does nothing.
  ParticleSystem_Destroy(s);
  h.particleSystemSetMatrix(s, matrix);
  h.particleSystemRestartBursts(s);
  h.particleSystemStep(s);
  EXPECT_FALSE(ParticleSystem_Exists(s));
}

}  // namespace sequence_particle_wiring_test
