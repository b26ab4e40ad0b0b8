// Particle simulation: how many particles an emission releases, when
// particles age, how they move, what a destroyed type leaves, how a death
// chain ends, and a golden hash of a seeded mixed system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/platform/Console.h"
#include "tests/sequence/particle_fixture.h"
#include "tests/support/error_text.h"

namespace particle_update_test {

using ParticleUpdate = ParticleFixture;

// The particles an emitter releases per emission, counted with a type that
// dies at the next life pass.
int32_t ReleasedBy(int32_t system, int32_t emitter, int32_t type, float number) {
  // The count is taken as a difference, so particles already in the emitter do not matter, and it
  // is read before the update that lets the new ones die.
  const int32_t before = ParticleEmitter_Get(system, emitter)->particleCount;
  ParticleEmitter_Burst(system, emitter, type, number);
  const int32_t released = ParticleEmitter_Get(system, emitter)->particleCount - before;
  // Clears what was just counted, so thousands of trials do not pile up. This holds only for a
  // type with a life of 1 and an emitter that releases nothing by itself during the update.
  ParticleSystem_Update(system);
  return released;
}

// A fraction is the chance of one more particle and a negative number -n is a chance of one in n.
// So 2.25 gives 2 particles and a third in a quarter of the trials, while -4 gives one particle in
// a quarter of them.
TEST_F(ParticleUpdate, FractionalAndNegativeNumbersReleaseWithTheirProbability) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(1);
  const int32_t e = NewEmitter(s);
  ParticleEmitter_Get(s, e)->mode = PE_MODE_BURST;  // only the calls below emit
  struct Case {
    float number;
    int32_t trials;
    double p;  // chance of one particle per emission
  } cases[] = {{0.5f, 10000, 0.5}, {-4.0f, 8000, 0.25}, {2.25f, 4000, 0.25}};
  for (const Case& c : cases) {
    int32_t total = 0, extra = 0;
    for (int32_t i = 0; i < c.trials; ++i) {
      const int32_t n = ReleasedBy(s, e, t, c.number);
      // The part that is certain: 2 for 2.25, and 0 for both 0.5 and -4. What a trial releases
      // beyond it can be 0 or 1, which makes the extras a binomial count.
      const int32_t base = c.number > 0 ? int32_t(c.number) : 0;
      ASSERT_TRUE(n == base || n == base + 1) << c.number << " released " << n;
      total += n;
      extra += n - base;
    }
    // Within four standard deviations of the binomial count.
    const double mean = c.trials * c.p, sd = std::sqrt(c.trials * c.p * (1 - c.p));
    // For 0.5 the mean is 5000 and the deviation 50, so 4800 to 5200 passes. For -4 the mean is
    // 2000 with a band of about 155, and for 2.25 it is 1000 with a band of about 110.
    EXPECT_NEAR(extra, mean, 4 * sd) << c.number;
    EXPECT_GT(total, 0);
  }
}

// With a life of 1, last step's particle dies before the stream releases again, so the count after
// an update is what that step released, 0 or 1. Their sum is the number of releasing steps.
TEST_F(ParticleUpdate, AStreamOfHalfAParticleReleasesInAboutHalfTheSteps) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(1);
  const int32_t e = NewEmitter(s);
  ParticleEmitter_SetStream(s, e, t, 0.5f);
  int32_t steps = 0;
  for (int32_t i = 0; i < 10000; ++i) {
    ParticleSystem_Update(s);
    steps += CountOf(s, e);
  }
  // Four standard deviations again: the square root of 10000 * 0.5 * 0.5 is 50.
  EXPECT_NEAR(steps, 5000, 200);
}

TEST_F(ParticleUpdate, ARelativeEmitterScalesTheNumberByItsArea) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(1);
  const int32_t e = ParticleEmitter_Create(s);
  ParticleEmitter_SetRegion(s, e, 0, 100, 0, 100, PE_SHAPE_RECTANGLE, PE_DIST_LINEAR);
  ParticleEmitter_SetRelative(s, e, true);
  // A scaled number with a fraction left would be settled by chance and differ between trials.
  // Twenty equal results show that it is whole by the time it is released.
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(ReleasedBy(s, e, t, 10.0f), 3);
  // Script numbers that are not finite release nothing or are bounded, never undefined.
  ParticleEmitter_SetRelative(s, e, false);
  // Relative scaling is off again here, so both values reach the burst as they are. Minus infinity
  // is the far end of the one-in-n rule, where the chance has shrunk to nothing.
  EXPECT_EQ(ReleasedBy(s, e, t, std::nanf("")), 0);
  EXPECT_EQ(ReleasedBy(s, e, t, -INFINITY), 0);
}

TEST_F(ParticleUpdate, RegionShapesKeepParticlesInsideTheirOutline) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(5);
  struct Case {
    int32_t shape, distribution;
    bool (*inside)(double u, double v);
  } cases[] = {
      {PE_SHAPE_RECTANGLE, PE_DIST_LINEAR, [](double u, double v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; }},
      {PE_SHAPE_ELLIPSE, PE_DIST_GAUSSIAN,
       [](double u, double v) { return (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) <= 0.2501; }},
      {PE_SHAPE_DIAMOND, PE_DIST_INVGAUSSIAN,
       [](double u, double v) { return std::fabs(u - 0.5) + std::fabs(v - 0.5) <= 0.5001; }},
      {PE_SHAPE_LINE, PE_DIST_INVGAUSSIAN, [](double u, double v) { return std::fabs(u - v) < 1e-4; }},
  };
  // The predicates work on a unit square, so one test serves each shape whatever the region's
  // size. Their small margins, such as 0.2501 for a squared radius of 0.25, absorb float rounding.
  for (const Case& c : cases) {
    // A new emitter for each case keeps the indices 0 to 199 free of the previous shape's
    // particles.
    const int32_t e = ParticleEmitter_Create(s);
    // The region is twice as wide as it is high, so mixing up the two axes would push particles
    // out of the outline.
    ParticleEmitter_SetRegion(s, e, 100, 300, 50, 150, c.shape, c.distribution);
    ParticleEmitter_Burst(s, e, t, 200);
    ASSERT_EQ(CountOf(s, e), 200);
    for (int32_t k = 0; k < 200; ++k) {
      // Maps the region to 0..1 on both axes: the point (200, 100) becomes (0.5, 0.5), the centre.
      // A particle on the line shape has u equal to v, since the line runs from the minimum corner
      // to the maximum corner.
      const double u = (At(s, e, k).x - 100) / 200.0, v = (At(s, e, k).y - 50) / 100.0;
      ASSERT_TRUE(c.inside(u, v)) << "shape " << c.shape << ": (" << u << ", " << v << ")";
    }
  }
}

TEST_F(ParticleUpdate, ScriptParticlesAreSteppedOnceBeforeDrawingWhileEmittedOnesAreNew) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  Particles_Create(s, 1, 2, t, 1);
  ASSERT_EQ(ParticleSystem_Get(s)->emitters.size(), 1u) << "an emitter is made for script particles";
  // The emitter made for the script particle is the system's first, and the stream below is set on
  // that same emitter. Both kinds of particle therefore sit in one list, the script one first.
  const int32_t e = 0;
  ParticleEmitter_SetStream(s, e, t, 1.0f);
  // One pass ages the existing particle from 0 to 1 and then lets the stream release its own,
  // which is why the second particle is still at age 0.
  ParticleSystem_UpdateAll();
  ASSERT_EQ(CountOf(s, e), 2);
  EXPECT_EQ(At(s, e, 0).age, 1) << "made before the step";
  EXPECT_EQ(At(s, e, 1).age, 0) << "emitted by the step's timing";
  EXPECT_EQ(Particles_Count(s), 2);
  // Automatic update off: the frame's pass leaves the system alone.
  ParticleSystem_SetAutoUpdate(s, false);
  ParticleSystem_UpdateAll();
  EXPECT_EQ(At(s, e, 0).age, 1);
}

// The parent lives for one step, so the first update kills it and releases two children. They join
// the list the pass is still walking, are reached by it and leave it at age 1 instead of 0.
TEST_F(ParticleUpdate, AParticleReleasedOnDeathAgesInThatPass) {
  const int32_t s = NewSystem();
  const int32_t child = NewType(10);
  const int32_t parent = NewType(1);
  ParticleType_SetDeath(parent, 2, child);
  Particles_Create(s, 4, 5, parent, 1);
  ParticleSystem_Update(s);
  ASSERT_EQ(CountOf(s, 0), 2);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(At(s, 0, k).type, child);
    EXPECT_EQ(At(s, 0, k).age, 1);
    // Children start where the parent died, and their type has no speed that would move them in
    // that step.
    EXPECT_EQ(At(s, 0, k).x, 4.0f);
  }
}

// A type that releases itself on death and lives one step would keep a single pass going for ever,
// so the pass stops after kParticleChainDepth generations and leaves the last one unaged.
TEST_F(ParticleUpdate, ADeathChainOfShortLivedTypesEndsItsPassAndKeepsEveryParticle) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(1);
  struct Case {
    int32_t number, kept;
  } cases[] = {{1, 1}, {2, 1 << kParticleChainDepth}};
  for (const Case& c : cases) {
    ParticleType_SetDeath(t, c.number, t);
    // Drops the survivors of the previous case, so the chain starts from exactly one particle.
    Particles_Clear(s);
    Particles_Create(s, 0, 0, t, 1);
    ParticleSystem_Update(s);
    // With one release per death the chain stays one particle wide. With two it doubles each
    // generation: a depth of 3, for example, would leave 8 particles after this step and 64 after
    // the next.
    ASSERT_EQ(CountOf(s, 0), c.kept);
    for (int32_t k = 0; k < c.kept; ++k) EXPECT_EQ(At(s, 0, k).age, 0) << "waits for the next step";
    // The next step carries the chain on from where it stopped.
    ParticleSystem_Update(s);
    EXPECT_EQ(CountOf(s, 0), c.kept * (c.number == 1 ? 1 : 1 << kParticleChainDepth));
  }
}

TEST_F(ParticleUpdate, AStepTypeOfTheParticlesOwnTypeIsAScriptError) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(3);
  ParticleType_SetStep(t, 1, t);
  Particles_Create(s, 0, 0, t, 2);
  EXPECT_EQ(MessageOf([&] { ParticleSystem_Update(s); }), "Error: a particle cannot spawn another of the same type");
  // The failed update neither removes the particles nor leaves extra ones behind.
  EXPECT_EQ(CountOf(s, 0), 2);
  // A death type of its own type is allowed.
  ParticleType_SetStep(t, 0, 0);
  // The step release was set to 0 first, so an error from the update below could only come from
  // the death release.
  ParticleType_SetDeath(t, 1, t);
  EXPECT_EQ(MessageOf([&] { ParticleSystem_Update(s); }), "(no error)");
}

TEST_F(ParticleUpdate, GravityFromRestTurnsDownwardsAndAddsItsAmountEachStep) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(100);
  ParticleType_SetGravity(t, 0.5f, 270.0f);
  Particles_Create(s, 0, 0, t, 1);
  for (int32_t step = 1; step <= 4; ++step) {
    ParticleSystem_Update(s);
    const Particle& p = At(s, 0, 0);
    EXPECT_NEAR(p.direction, 270.0f, 1e-3f);
    EXPECT_NEAR(p.speed, 0.5f * step, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.25f * step * (step + 1), 1e-4f) << "screen y grows downwards";
  }
}

TEST_F(ParticleUpdate, ParticlesOfADestroyedTypeAgeAndDieWithoutMovingOrSpawning) {
  const int32_t s = NewSystem();
  const int32_t child = NewType(50);
  const int32_t t = NewType(3);
  ParticleType_SetSpeed(t, 2, 2, 0, 0);
  ParticleType_SetStep(t, 1, child);
  Particles_Create(s, 10, 10, t, 1);
  // The particle outlives its type: from here on it keeps its age and life, but the speed of 2 and
  // the step release of the type no longer apply.
  ParticleType_Destroy(t);
  ParticleSystem_Update(s);
  ASSERT_EQ(CountOf(s, 0), 1);
  EXPECT_EQ(At(s, 0, 0).age, 1);
  EXPECT_EQ(At(s, 0, 0).x, 10.0f);
  ParticleSystem_Update(s);
  ParticleSystem_Update(s);
  // The life of 3 is used up after the third update. The child type lives 50 steps, so an empty
  // emitter also proves that no child was released on the way.
  EXPECT_EQ(CountOf(s, 0), 0);
  // A particle of a missing type is never added.
  CConsoleCapture capture(PlatformConsole::Debug);
  Particles_Create(s, 0, 0, t, 3);
  EXPECT_EQ(CountOf(s, 0), 0);
  // The missing type is reported on the debug console and the call returns normally, so the
  // capture has to exist before the call.
  EXPECT_NE(capture.Text().find("part_particles_create :: particle type does not exist!"), std::string::npos);
}

TEST_F(ParticleUpdate, GlobalSpaceEmitsThroughTheDrawMatrixAndKeepsWorldPositions) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(10);
  const int32_t e = NewEmitter(s, 10, 20);
  ParticleSystem_SetGlobalSpace(s, true);
  ParticleSystem_SetPosition(s, 100, 0);
  // A quarter turn: m[0] = cos, m[1] = -sin, m[4] = sin, m[5] = cos, plus a shift.
  const float m[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1};
  ParticleSystem_SetDrawMatrix(s, m);
  // The emitter's (10, 20) plus the system's (100, 0) gives (110, 20), and the matrix then maps
  // it: x is 20 * 1 + 5 = 25 and y is 110 * -1 + 7 = -103.
  ParticleEmitter_Burst(s, e, t, 1);
  const Particle& p = At(s, e, 0);
  EXPECT_FLOAT_EQ(p.x, 20 * 1 + 5);
  EXPECT_FLOAT_EQ(p.y, 110 * -1 + 7);
  // The matrix sends the unit vector (1, 0) to (0, -1), which points up on the screen and so is 90
  // degrees.
  EXPECT_NEAR(p.direction, 90.0f, 1e-4f) << "the matrix's rotation turns the direction";
  // Local space: particles stay relative to the system.
  ParticleSystem_SetGlobalSpace(s, false);
  ParticleEmitter_Burst(s, e, t, 1);
  // In local space neither the system's position nor the matrix is applied, which leaves the
  // emitter's own x of 10.
  EXPECT_EQ(At(s, e, 1).x, 10.0f);
  EXPECT_EQ(At(s, e, 1).direction, 0.0f);
}

// The type lives 1000 steps, far longer than the test, so each count is the running total of what
// its emitter has released.
TEST_F(ParticleUpdate, DelaysAndIntervalsCountFramesOrSeconds) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(1000);
  const int32_t frames = NewEmitter(s);
  ParticleEmitter_SetStream(s, frames, t, 1);
  ParticleEmitter_SetDelay(s, frames, 3, 3, PE_UNIT_FRAMES);
  ParticleEmitter_SetInterval(s, frames, 2, 2, PE_UNIT_FRAMES);
  const int32_t seconds = NewEmitter(s);
  ParticleEmitter_SetStream(s, seconds, t, 1);
  // Switching the mode keeps the type and number given to the stream; they become what the single
  // burst releases.
  ParticleEmitter_Get(s, seconds)->mode = PE_MODE_BURST;
  ParticleEmitter_SetDelay(s, seconds, 0.5, 0.5, PE_UNIT_SECONDS);
  Frame_Timing.stepTime = 200000;  // 0.2 s a step
  int32_t counts[2][7];
  for (int32_t step = 0; step < 7; ++step) {
    ParticleSystem_Update(s);
    counts[0][step] = CountOf(s, frames);
    counts[1][step] = CountOf(s, seconds);
  }
  // Frames: the delay's burst on step 3, then every second step.
  const int32_t wantFrames[7] = {0, 0, 1, 1, 2, 2, 3};
  // Seconds: a burst emitter bursts once, when 0.5 s have passed (the third step).
  const int32_t wantSeconds[7] = {0, 0, 1, 1, 1, 1, 1};
  for (int32_t step = 0; step < 7; ++step) {
    EXPECT_EQ(counts[0][step], wantFrames[step]) << "step " << step + 1;
    EXPECT_EQ(counts[1][step], wantSeconds[step]) << "step " << step + 1;
  }
  // A frame span under one frame draws nothing; the remaining delay is the lower bound.
  ParticleEmitter_SetDelay(s, frames, 2.0, 2.5, PE_UNIT_FRAMES);
  EXPECT_EQ(ParticleEmitter_Get(s, frames)->delayRemaining, 2.0);
  ParticleEmitter_SetDelay(s, frames, NAN, INFINITY, PE_UNIT_FRAMES);
  // A NaN fails this comparison too, so it demands a real, non-negative delay from the non-finite
  // bounds.
  EXPECT_GE(ParticleEmitter_Get(s, frames)->delayRemaining, 0.0);
}

// The life is 4 steps, so two updates bring a particle to exactly half of it. Equal lower and
// upper bounds in the RGB, HSV and mix cases leave the random choice a single outcome.
TEST_F(ParticleUpdate, ColoursFollowTheirModeOverTheLife) {
  const int32_t s = NewSystem();
  const int32_t t = NewType(4);
  struct Case {
    void (*set)(int32_t);
    uint32_t atBirth, atHalf;
  } cases[] = {
      {[](int32_t i) { ParticleType_SetColour1(i, 0x123456); }, 0x123456, 0x123456},
      {[](int32_t i) { ParticleType_SetColour2(i, 0x000000, 0x0000FF); }, 0x000000, 0x000080},
      {[](int32_t i) { ParticleType_SetColour3(i, 0x0000FF, 0x00FF00, 0xFF0000); }, 0x0000FF, 0x00FF00},
      {[](int32_t i) { ParticleType_SetColourRGB(i, 10, 10, 20, 20, 30, 30); }, 0x1E140A, 0x1E140A},
      {[](int32_t i) { ParticleType_SetColourHSV(i, 0, 0, 0, 0, 255, 255); }, 0xFFFFFF, 0xFFFFFF},
      {[](int32_t i) { ParticleType_SetColourMix(i, 0x202020, 0x202020); }, 0x202020, 0x202020},
  };
  for (const Case& c : cases) {
    // Each setter replaces the colour mode of the one shared type. The expected values have red in
    // the low byte, so red 10, green 20 and blue 30 read 0x1E140A; halfway from 0 to 255 rounds up
    // to 0x80.
    c.set(t);
    Particles_Clear(s);
    Particles_Create(s, 0, 0, t, 1);
    EXPECT_EQ(At(s, 0, 0).colour, c.atBirth);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(At(s, 0, 0).colour, c.atHalf);
  }
  // A fixed colour replaces the mode from the next update on.
  ParticleType_SetColour1(t, 0x111111);
  // The particle of the last case is still alive at index 0, so this one is index 1.
  Particles_CreateColour(s, 0, 0, t, 0xABCDEF, 1);
  EXPECT_EQ(At(s, 0, 1).colour, 0x111111u);
  ParticleSystem_Update(s);
  EXPECT_EQ(At(s, 0, 1).colour, 0xABCDEFu);
}

// FNV-1a over the bytes of each value.
struct ParticleHash {
  uint64_t h = 1469598103934665603ull;
  template <class T>
  void Add(T v) {
    // Hashes the stored bytes, not a rounded value, so a change in the last bit of a float shows
    // up in the result.
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
  }
};

// Builds the system, runs it for 300 steps and hashes what is left. Setup and stepping draw from
// one random sequence, so adding, removing or reordering calls here can change the golden value.
uint64_t MixedSystemHash() {
  const int32_t s = ParticleSystem_CreateOnLayer(-1, true);
  const int32_t spark = ParticleType_Create();
  ParticleType_SetLife(spark, 5, 30);
  ParticleType_SetSpeed(spark, 1, 3, -0.05f, 0.5f);
  ParticleType_SetDirection(spark, 0, 360, 1, 10);
  ParticleType_SetSize(spark, 0.5f, 1.5f, -0.01f, 0.2f);
  ParticleType_SetColour3(spark, 0xFFFFFF, 0x00FFFF, 0x0000FF);
  ParticleType_SetAlpha3(spark, 1, 0.6f, 0);
  const int32_t smoke = ParticleType_Create();
  ParticleType_SetLife(smoke, 20, 40);
  ParticleType_SetGravity(smoke, 0.05f, 90);
  ParticleType_SetColourHSV(smoke, 0, 40, 0, 80, 100, 200);
  ParticleType_SetOrientation(smoke, 0, 360, 2, 5, true);
  const int32_t shell = ParticleType_Create();
  ParticleType_SetLife(shell, 10, 20);
  ParticleType_SetSpeed(shell, 2, 4, 0, 0);
  ParticleType_SetDirection(shell, 45, 135, 0, 0);
  ParticleType_SetGravity(shell, 0.1f, 270);
  ParticleType_SetDeath(shell, 6, spark);
  ParticleType_SetStep(shell, -3, smoke);
  ParticleType_SetColourRGB(shell, 100, 255, 0, 50, 0, 255);
  // Takes the place of the three-colour mode given to this type above, because a type has one
  // colour mode at a time.
  ParticleType_SetColourMix(spark, 0xFF8000, 0x0080FF);
  const int32_t stream = ParticleEmitter_Create(s);
  ParticleEmitter_SetRegion(s, stream, -20, 20, -5, 5, PE_SHAPE_ELLIPSE, PE_DIST_GAUSSIAN);
  ParticleEmitter_SetStream(s, stream, smoke, 1.5f);
  const int32_t bursts = ParticleEmitter_Create(s);
  ParticleEmitter_SetRegion(s, bursts, 0, 60, 0, 30, PE_SHAPE_DIAMOND, PE_DIST_INVGAUSSIAN);
  // A negative number is a chance: each emission of this stream releases one shell in about half
  // the cases.
  ParticleEmitter_SetStream(s, bursts, shell, -2);
  ParticleEmitter_SetInterval(s, bursts, 5, 12, PE_UNIT_FRAMES);
  const int32_t line = ParticleEmitter_Create(s);
  ParticleEmitter_SetRegion(s, line, 0, 100, 0, 10, PE_SHAPE_LINE, PE_DIST_LINEAR);
  ParticleEmitter_SetStream(s, line, spark, 3);
  // Makes this emitter fire once when its delay of 40 to 60 frames has passed, well within the 300
  // steps.
  ParticleEmitter_Get(s, line)->mode = PE_MODE_BURST;
  ParticleEmitter_SetDelay(s, line, 40, 60, PE_UNIT_FRAMES);
  ParticleHash hash;
  for (int32_t step = 0; step < 300; ++step) {
    if (step % 50 == 0) Particles_Create(s, 30, 30, shell, 2);
    ParticleSystem_Update(s);
  }
  for (const ParticleEmitter* e : ParticleSystem_Get(s)->emitters) {
    // Hashing the count before the fields makes the split of particles between emitters part of
    // the result. Pointers are left out, since addresses differ from run to run.
    hash.Add(e->particleCount);
    for (int32_t k = 0; k < e->particleCount; ++k) {
      const Particle* p = e->particles[size_t(k)];
      hash.Add(p->x);
      hash.Add(p->y);
      hash.Add(p->colour);
      hash.Add(p->alpha);
      hash.Add(p->xsize);
      hash.Add(p->ysize);
      hash.Add(p->age);
    }
  }
  return hash.h;
}

TEST_F(ParticleUpdate, ASeededMixedSystemGivesTheGoldenHash) {
  Random_Seed(42);
  const uint64_t first = MixedSystemHash();
  // Resets the particle system, so the second run does not build on the first one's types and
  // systems; the generator needs its own reseeding below.
  Particle_Init();
  Random_Seed(42);
  EXPECT_EQ(MixedSystemHash(), first) << "the same seed replays the same particles";
  // The comparison above catches a run that cannot be repeated, while this one catches a change in
  // behaviour. After an intended change, the new value is the one the message prints.
  EXPECT_EQ(first, 0xa706460c0e4d9aa9ull) << std::hex << "golden hash changed: 0x" << first;
}

}  // namespace particle_update_test
