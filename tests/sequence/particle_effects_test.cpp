// The legacy effects: the speed factor, the shared and per-layer systems,
// the 35 types made once and fully re-tuned before every burst.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "tests/sequence/particle_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace particle_effects_test {

// Effects are started through the built-in functions by name, and the tests then read the shared
// systems, their first emitter and the type table to see what was made. The results depend on two
// frame rates, so most tests call Rates before the first effect. The base fixture puts
// Frame_Timing back but not the clock's target rate, which is why this class saves and restores
// that itself.
class ParticleEffects : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    m_fps = GameClock_Main()->fps.load();
  }
  void TearDown() override {
    GameClock_Main()->fps.store(m_fps);
    ParticleFixture::TearDown();
  }
  // The target rate and the frames measured in the last second.
  static void Rates(double target, int32_t measured) {
    // The target lives in the main game clock and is restored by TearDown here; the measured count
    // lives in Frame_Timing and is restored by ParticleTestState.
    GameClock_Main()->fps.store(target);
    Frame_Timing.framesLastSecond = measured;
  }
  static int32_t Shared(bool above) { return Effect_SharedSystem(above); }

  // A member, so it is built before SetUp and stays for as long as a test can call a built-in.
  CWholeBuiltinTable m_table;

 private:
  double m_fps = 0.0;
};

TEST_F(ParticleEffects, TheSpeedFactorFollowsTheTargetAndMeasuredRates) {
  struct Case {
    double target;
    int32_t measured;
    double e;
  } cases[] = {{60, 60, 0.5}, {60, 40, 0.75},   {60, 55, 0.5},  {30, 60, 1.0},
               {60, 25, 1.0}, {120, 110, 0.25}, {120, 100, 0.3}};
  for (const Case& c : cases) {
    Rates(c.target, c.measured);
    // The factor is 30 over a rate, at most 1. A measured rate close to the target is ignored (60
    // / 55 gives 30 / 60 = 0.5), one that lags further is used (60 / 40 gives 30 / 40 = 0.75), and
    // 60 / 25 would give 1.2 but stops at 1. Measuring above the target changes nothing.
    EXPECT_DOUBLE_EQ(Effect_SpeedFactor(), c.e) << c.target << " / " << c.measured;
  }
}

TEST_F(ParticleEffects, ASmallExplosionAtSixtyFramesIsTwentyPuffsAndADarkCore) {
  Rates(60, 60);
  CallBuiltin("effect_create_above", {CValue(0), CValue(100.0), CValue(50.0), CValue(0), CValue(0x00FF00)});
  const int32_t above = Shared(true);
  ASSERT_TRUE(ParticleSystem_Exists(above));
  // One effect above makes the system below as well, even though nothing is put into it.
  ASSERT_TRUE(ParticleSystem_Exists(Shared(false)));
  EXPECT_EQ(ParticleSystem_Get(above)->depth, -15000.0f);
  EXPECT_EQ(ParticleSystem_Get(Shared(false))->depth, 50.0f);
  ASSERT_EQ(Particles_Count(above), 21);
  const ParticleEmitter* e = ParticleSystem_Get(above)->emitters[0];
  for (int32_t k = 0; k < 20; ++k) {
    // Particles are kept in creation order, so indices 0 to 19 are the puffs and 20 is the core.
    const Particle& p = *e->particles[size_t(k)];
    EXPECT_FLOAT_EQ(p.speed, 1.0f);
    EXPECT_GE(p.life, 20);
    EXPECT_LT(p.life, 30);
    EXPECT_EQ(p.colourParams[0], 0x00FF00);
  }
  const Particle& core = *e->particles[20];
  EXPECT_EQ(core.colourParams[0], 0) << "the core is black";
  EXPECT_EQ(core.life, 30) << "the life max of the puffs";
  EXPECT_EQ(ParticleType_Get(Effect_TypeIndex(0))->speedIncrement, -0.05f);
}

TEST_F(ParticleEffects, DepthEffectsShareOneLayerAndOneSystem) {
  Rates(30, 30);
  // The second pass has to find the layer and system of the first; otherwise the count below would
  // be 1 and the table would hold a fourth system.
  for (int i = 0; i < 2; ++i)
    CallBuiltin("effect_create_depth", {CValue(100), CValue(1), CValue(0.0), CValue(0.0), CValue(1), CValue(0xFFFFFF)});
  RoomLayer* layer = Layer_FindAtDepth(&m_room, 100, true);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(ParticleSystem_Exists(layer->effectSystem));
  EXPECT_EQ(Particles_Count(layer->effectSystem), 2);
  EXPECT_EQ(ParticleSystem_TableSize(), 3) << "below, above and the layer's";
  EXPECT_TRUE(ParticleSystem_Get(layer->effectSystem)->destroyAtRoomEnd);
  // A layer's effects by name; a missing layer is the layer error.
  Layer_Create(&m_room, 7, "fx");
  CallBuiltin("effect_create_layer", {CValue("fx"), CValue(6), CValue(0.0), CValue(0.0), CValue(0), CValue(0)});
  EXPECT_EQ(Particles_Count(Layer_FindByName(&m_room, "fx")->effectSystem), 1);
}

TEST_F(ParticleEffects, AnUnknownKindMakesOnlyTheSharedSystemsAndTypes) {
  // Kind 12 makes no particles, yet both systems and all the types appear, so that set-up does not
  // depend on the kind.
  CallBuiltin("effect_create_below", {CValue(12), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});
  EXPECT_TRUE(ParticleSystem_Exists(Shared(false)));
  EXPECT_TRUE(ParticleSystem_Exists(Shared(true)));
  EXPECT_EQ(ParticleType_TableSize(), 35);
  EXPECT_EQ(Particles_Count(Shared(false)) + Particles_Count(Shared(true)), 0);
}

TEST_F(ParticleEffects, ClearingKeepsTheSharedSystemsForNewEffects) {
  Rates(30, 30);
  // One effect goes into each shared system, so the zero after the clear covers both.
  CallBuiltin("effect_create_below", {CValue(7), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});
  CallBuiltin("effect_create_above", {CValue(8), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});
  CallBuiltin("effect_clear", {});
  EXPECT_EQ(Particles_Count(Shared(false)) + Particles_Count(Shared(true)), 0);
  CallBuiltin("effect_create_above", {CValue(4), CValue(0.0), CValue(0.0), CValue(0), CValue(0)});
  EXPECT_EQ(Particles_Count(Shared(true)), 6) << "small smoke: six puffs";
}

TEST_F(ParticleEffects, TypesAreMadeOnceAndEachBurstSetsItsGroupsInFull) {
  Rates(30, 30);
  CallBuiltin("effect_create_below", {CValue(5), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});  // smoke up
  CallBuiltin("effect_create_below", {CValue(2), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});  // ellipse
  CallBuiltin("effect_create_below", {CValue(4), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});  // smoke
  CallBuiltin("effect_create_below", {CValue(1), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});  // ring
  EXPECT_EQ(ParticleType_TableSize(), 35);
  const ParticleEmitter* e = ParticleSystem_Get(Shared(false))->emitters[0];
  // 11 rising puffs, the ellipse, 11 standing puffs, the ring.
  ASSERT_EQ(e->particleCount, 24);
  EXPECT_GE(e->particles[0]->speed, 5.0f);
  // The four bursts share one emitter in call order: 0 to 10 rise, 11 is the ellipse, 12 to 22
  // stand, 23 is the ring.
  EXPECT_EQ(e->particles[12]->speed, 0.0f) << "the smoke type is not the rising one";
  // Read after the ring was made: if the two shared a type, the ring's scale of 1 would show here.
  EXPECT_EQ(ParticleType_Get(e->particles[11]->type)->yscale, 0.5f);
  EXPECT_EQ(ParticleType_Get(e->particles[23]->type)->yscale, 1.0f) << "the ring keeps its own scale";
  // Freeing every type makes them again on the next effect.
  ParticleType_DestroyAll();
  CallBuiltin("effect_create_below", {CValue(6), CValue(0.0), CValue(0.0), CValue(1), CValue(0)});
  // The count returns to 35; types added behind the old ones would have made it 70.
  EXPECT_EQ(ParticleType_TableSize(), 35);
}

TEST_F(ParticleEffects, RainAndSnowFallOverTheCurrentRoom) {
  Rates(30, 30);
  m_room.width = 200;
  m_room.height = 100;
  CallBuiltin("effect_create_above", {CValue(10), CValue(0.0), CValue(0.0), CValue(2), CValue(0)});
  const ParticleEmitter* e = ParticleSystem_Get(Shared(true))->emitters[0];
  ASSERT_EQ(e->particleCount, 9);
  for (int32_t k = 0; k < 9; ++k) {
    EXPECT_EQ(e->particles[size_t(k)]->life, 20);
    EXPECT_LT(e->particles[size_t(k)]->x, 240.0f);
    EXPECT_GE(e->particles[size_t(k)]->y, -30.0f);
    // Drops start between 10 and 30 above the top edge, outside the room, and fall into it.
    EXPECT_LT(e->particles[size_t(k)]->y, -10.0f);
  }
  CallBuiltin("effect_create_above", {CValue(11), CValue(0.0), CValue(0.0), CValue(0), CValue(0)});
  // Snow joins the same emitter as the rain, so 9 + 1 = 10 and the flake is at index 9.
  ASSERT_EQ(e->particleCount, 10);
  EXPECT_EQ(e->particles[9]->life, 50);
  // Without a room nothing falls.
  Room_SetCurrent(nullptr, -1);
  CallBuiltin("effect_create_above", {CValue(10), CValue(0.0), CValue(0.0), CValue(2), CValue(0)});
  // The room comes back before the check; the emitter pointer is still good because the shared
  // system does not depend on the current room.
  Room_SetCurrent(&m_room, 0);
  EXPECT_EQ(e->particleCount, 10);
}

}  // namespace particle_effects_test
