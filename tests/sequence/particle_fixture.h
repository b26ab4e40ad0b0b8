// The fixtures of the particle tests: a current room of their own, a fixed
// random seed, and on exit every system, type and layer the test made gone,
// with the random state, the frame timing and the current room put back.
#pragma once

#include <gtest/gtest.h>

#include "engine/object/InstanceLifecycle.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/Particle.h"
#include "engine/value/Random.h"

// The particle state of one test, set up and put back.
struct ParticleTestState {
  CRoom room;
  RandomState random{};
  FrameTiming timing;
  CRoom* previousRoom = nullptr;
  int32_t previousIndex = -1;

  void Begin() {
    Random_SaveState(&random);
    Random_Seed(20260101);
    timing = Frame_Timing;
    previousRoom = Room_Current();
    previousIndex = Room_CurrentIndex();
    Room_SetCurrent(&room, 0);
    Particle_Init();
  }
  void End() {
    ParticleAssets_Free();
    Particle_Shutdown();
    // Depth changes still queued name systems that are gone: applying them does nothing.
    UpdateActiveLists();
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    Room_SetCurrent(previousRoom, previousIndex);
    Room_ClearLayers(&room);
    Frame_Timing = timing;
    Random_RestoreState(&random);
  }
};

// Helpers every particle test uses.
struct ParticleTestHelpers {
  // A system on a dynamic layer of the current room.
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
  static int32_t CountOf(int32_t system, int32_t emitter) {
    return ParticleEmitter_Get(system, emitter)->particleCount;
  }
};

class ParticleFixture : public ::testing::Test, public ParticleTestHelpers {
 protected:
  void SetUp() override { m_state.Begin(); }
  void TearDown() override { m_state.End(); }

  ParticleTestState m_state;
  CRoom& m_room = m_state.room;
};
