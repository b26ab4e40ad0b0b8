// The fixture of the particle tests: a current room of its own, a fixed
// random seed, and on exit every system, type and layer the test made gone,
// with the random state, the frame timing and the current room put back.
#pragma once

#include <gtest/gtest.h>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/Particle.h"
#include "engine/value/Random.h"

class ParticleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Random_SaveState(&m_random);
    Random_Seed(20260101);
    m_timing = Frame_Timing;
    m_previousRoom = Room_Current();
    m_previousIndex = Room_CurrentIndex();
    Room_SetCurrent(&m_room, 0);
    Particle_Init();
  }

  void TearDown() override {
    Particle_Shutdown();
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    Room_SetCurrent(m_previousRoom, m_previousIndex);
    Room_ClearLayers(&m_room);
    Frame_Timing = m_timing;
    Random_RestoreState(&m_random);
  }

  // A system on a dynamic layer of the fixture's room.
  static int32_t NewSystem() { return ParticleSystem_CreateOnLayer(-1, true); }

  // A type that stands still for `life` steps.
  static int32_t NewType(int32_t life) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, life, life);
    return t;
  }

  // An emitter whose region is the single point (x, y).
  static int32_t NewEmitter(int32_t system, float x = 0.0f, float y = 0.0f) {
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, e, x, x, y, y, PE_SHAPE_RECTANGLE, PE_DIST_LINEAR);
    return e;
  }

  static const Particle& At(int32_t system, int32_t emitter, int32_t k) {
    return *ParticleEmitter_Get(system, emitter)->particles[size_t(k)];
  }
  static int32_t CountOf(int32_t system, int32_t emitter) { return ParticleEmitter_Get(system, emitter)->particleCount; }

  CRoom m_room;

 private:
  RandomState m_random{};
  FrameTiming m_timing;
  CRoom* m_previousRoom = nullptr;
  int32_t m_previousIndex = -1;
};
