// Particle simulation: releasing particles (streams, bursts, scripts and
// other particles) and one step of a system. Every random choice comes from
// the engine's generator in a fixed order, so a seeded game replays the same
// particles; reordering a draw here changes every later particle.
// Invariants: an emitter's first particleCount records are the live ones in
// age order (oldest first); a life pass visits particles released during it
// only up to kParticleChainDepth generations, so every pass ends.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Primitives.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sequence/Particle.h"
#include "engine/value/Error.h"
#include "engine/value/Random.h"

namespace {

// A step takes each running emitter through four passes: life ages, kills and releases particles,
// motion moves the survivors, look sets size, colour and alpha, and timing counts down to the
// emitter's next burst. Releases from bursts, scripts and other particles all end in
// Particles_Spawn, which appends to the emitter's record array. Dead records stay allocated behind
// the live ones and are filled again by later spawns. The passes share the particleCount prefix of
// that array, so the life pass must restore it before the others run.
constexpr double kParticlePi = 3.14159265358979323846;

// A uniform draw in [min, max) when the range is positive, else min with no draw.
double ParticleRangeDraw(double min, double max) {
  const double range = max - min;
  return range > 0.0 ? min + Random_Real(1.0) * range : min;
}

// The rejection sampler behind the gaussian distributions: a in [-3, 3)
// kept with probability exp(-a^2 / 2).
double ParticleGaussian() {
  for (;;) {
    // Each attempt costs two draws and the number of attempts varies, so one gaussian value uses
    // no fixed number of draws.
    const float a = float((Random_Real(1.0) - 0.5) * 6.0);
    const double b = std::exp(-double(a) * double(a) / 2.0);
    const double r = Random_Real(1.0);
    if (b > r) return double(a);
  }
}

// With lo 10 and hi 20, a draw of 0.57 gives 15.7 and returns 15. When hi is not above lo, lo
// comes back without a draw.
int32_t ParticleTruncDraw(int32_t lo, int32_t hi) {
  const double v = double(Particle_RandomDistributed(float(uint32_t(lo)), float(uint32_t(hi)), PE_DIST_LINEAR));
  // Colour parameters are read unsigned; a draw past 32 bits wraps like the sum it feeds.
  return int32_t(uint32_t(int64_t(std::trunc(std::min(v, 4294967295.0)))));
}

// What one step takes off a delay or interval: a frame, or the frame's time in seconds.
double ParticleTimeStep(int32_t unit) {
  if (unit == PE_UNIT_FRAMES) return 1.0;
  // The factor turns microseconds into seconds: a stepTime of 16667 takes about 0.0167 off the
  // timer.
  return double(float(double(Frame_Timing.stepTime) * 0.000001));
}

// The profiler node of the whole update pass, closed however the pass ends.
struct ParticleProfileScope {
  ParticleProfileScope() {
    if (Particle_Hooks.profileBegin) Particle_Hooks.profileBegin("ParticleSystem_UpdateAll");
  }
  ~ParticleProfileScope() {
    if (Particle_Hooks.profileEnd) Particle_Hooks.profileEnd("ParticleSystem_UpdateAll");
  }
  // A copy would close the same profiler node a second time when destroyed.
  ParticleProfileScope(const ParticleProfileScope&) = delete;
  ParticleProfileScope& operator=(const ParticleProfileScope&) = delete;
};

// Releases n particles of a type at a point: n > 0 exactly, n < 0 one with
// probability 1 / -n.
void ParticleRelease(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n) {
  if (n > 0) {
    Particles_Spawn(system, emitter, x, y, type, n, false, 0);
  } else if (n < 0) {
    // For n = -4 the product runs from 0 up to 4 and truncates to 0 only for draws below 0.25,
    // hence one in four.
    if (std::trunc(Random_Real(1.0) * -double(n)) == 0.0) Particles_Spawn(system, emitter, x, y, type, 1, false, 0);
  }
}

// Moves the live records to the front in order; dead records go behind them
// for reuse.
void ParticleCompact(ParticleEmitter* e) {
  int32_t kept = 0;
  for (int32_t i = 0; i < e->particleCount; ++i) {
    if (!e->particles[size_t(i)]->alive) continue;
    // Swapping keeps both pointers in the array, so no record is lost or owned twice. Live A, dead
    // B, live C becomes A, C, B with a count of 2, and B's record serves the next spawn.
    if (i != kept) std::swap(e->particles[size_t(i)], e->particles[size_t(kept)]);
    ++kept;
  }
  e->particleCount = kept;
}

void ParticleLifePass(int32_t system, int32_t emitter) {
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  const int32_t initial = e->particleCount;
  // Generation of each particle released during this pass (index - initial).
  std::vector<uint8_t> generation;
  try {
    // The count is read again on each turn because releases append to the array while it is
    // walked. Dead records stay in place until the compaction, so indices do not shift during the
    // loop.
    for (int32_t i = 0; i < e->particleCount; ++i) {
      const int32_t depth = i < initial ? 0 : generation[size_t(i - initial)];
      // Such a particle is alive but is not aged in this pass, and it releases nothing.
      if (depth >= kParticleChainDepth) continue;  // waits for the next step
      // The record is held by its own pointer, not by a reference into the array, because a
      // release may resize the array.
      Particle* p = e->particles[size_t(i)];
      const ParticleType* t = ParticleType_Get(p->type);
      p->age += 1;
      // Age is raised first, so a particle with a life of 0 or 1 dies in its first life pass. A
      // dying particle makes its death release and skips its step release. Without a type it still
      // ages and dies, but releases nothing.
      if (p->age >= p->life) {
        p->alive = false;
        if (t && t->deathNumber != 0) ParticleRelease(system, emitter, p->x, p->y, t->deathType, t->deathNumber);
      } else if (t && t->stepNumber != 0) {
        // A type feeding itself on every step would multiply without end, so it is refused with an
        // error.
        if (t->stepType == p->type) {
          Error_Raise("Error: a particle cannot spawn another of the same type");
        } else {
          ParticleRelease(system, emitter, p->x, p->y, t->stepType, t->stepNumber);
        }
      }
      // Only entries added since the last resize get the new depth. If a particle from before the
      // pass releases two, both are marked 1; if the first of those then releases one, the third
      // entry is marked 2.
      if (e->particleCount > initial) generation.resize(size_t(e->particleCount - initial), uint8_t(depth + 1));
    }
  } catch (...) {
    // A script error stops the step; the array still holds only live records.
    ParticleCompact(e);
    throw;
  }
  ParticleCompact(e);
}

void ParticleMotionPass(ParticleEmitter* e) {
  for (int32_t i = 0; i < e->particleCount; ++i) {
    Particle* p = e->particles[size_t(i)];
    const ParticleType* t = ParticleType_Get(p->type);
    if (!t) continue;
    p->speed += t->speedIncrement;
    // The clamp comes before gravity, so a negative increment can stop a particle but not drive it
    // backwards.
    if (p->speed < 0.0f) p->speed = 0.0f;
    p->direction += t->directionIncrement;
    p->angle += t->angleIncrement;
    // Gravity is added as a vector, so speed and direction are split into x and y and then
    // rebuilt. Without gravity this is skipped and the direction may run past 360.
    if (t->gravityAmount != 0.0f) {
      const double d = double(p->direction) * kParticlePi / 180.0;
      const double g = double(t->gravityDirection) * kParticlePi / 180.0;
      const double vx = std::cos(d) * p->speed + std::cos(g) * t->gravityAmount;
      const double vy = -std::sin(d) * p->speed - std::sin(g) * t->gravityAmount;
      double direction = p->direction;
      if (vx == 0.0) {
        // Straight up or down; at rest the direction is kept.
        if (vy > 0.0) direction = 270.0;
        if (vy < 0.0) direction = 90.0;
      } else {
        const double a = std::atan2(vy, vx) * 180.0 / kParticlePi;
        // The y axis points down, so the angle is mirrored. With vx 1 and vy -1, atan2 gives -45
        // and the direction is 45; with vx 1 and vy 1 it gives 45 and the direction is 315.
        direction = a <= 0.0 ? -a : 360.0 - a;
      }
      // Brings the direction into one turn: 360 becomes 0.
      direction -= 360.0 * std::trunc(std::floor(direction / 360.0));
      p->direction = float(direction);
      p->speed = float(std::sqrt(vx * vx + vy * vy));
    }
    // The wiggles go into local values only. Added to the stored direction or speed, they would
    // pile up from step to step instead of swinging around it.
    const double direction =
        double(p->direction) + double(Particle_Wiggle(p->age, p->seed, 24, 3)) * t->directionWiggle;
    const double speed = double(p->speed) + double(Particle_Wiggle(p->age, p->seed, 20, 4)) * t->speedWiggle;
    const double radians = direction * kParticlePi / 180.0;
    p->x = float(double(p->x) + std::cos(radians) * speed);
    p->y = float(double(p->y) - std::sin(radians) * speed);
  }
}

void ParticleLookPass(ParticleEmitter* e) {
  for (int32_t i = 0; i < e->particleCount; ++i) {
    Particle* p = e->particles[size_t(i)];
    const ParticleType* t = ParticleType_Get(p->type);
    if (!t) continue;
    p->xsize += t->sizeXIncrement;
    if (p->xsize < 0.0f) p->xsize = 0.0f;
    p->ysize += t->sizeYIncrement;
    if (p->ysize < 0.0f) p->ysize = 0.0f;
    Particle_UpdateColour(p);
    // s runs from 0 at birth through 1 at mid-life to 2 at the end. With a life of 100, age 25
    // gives 0.5, halfway from alpha1 to alpha2, and age 75 gives 1.5, halfway from alpha2 to
    // alpha3. A life below 1 uses alpha2.
    const float s = p->life < 1 ? 1.0f : 2.0f * float(p->age) / float(p->life);
    p->alpha = s < 1.0f ? (1.0f - s) * t->alpha1 + s * t->alpha2 : (s - 1.0f) * t->alpha3 + (2.0f - s) * t->alpha2;
  }
}

void ParticleTiming(int32_t system, int32_t emitter) {
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  // While a delay runs, the interval stands still. The step that ends the delay bursts at once,
  // and the interval starts counting on the following step.
  if (e->delayRemaining > 0.0) {
    e->delayRemaining -= ParticleTimeStep(e->delayUnit);
    if (e->delayRemaining <= 0.0) ParticleEmitter_Burst(system, emitter, e->type, e->number);
    return;
  }
  if (e->mode != PE_MODE_BURST) {
    e->intervalRemaining -= ParticleTimeStep(e->intervalUnit);
    // At most one burst happens per step, however far a long frame pushes the interval below zero.
    if (e->intervalRemaining <= 0.0) {
      ParticleEmitter_Burst(system, emitter, e->type, e->number);
      ParticleEmitter_RandomiseInterval(e);
    }
  }
  // Once its last particle is gone, a draining emitter that is not active is skipped by
  // ParticleSystem_Update.
  if (e->particleCount == 0) e->draining = false;
}

}  // namespace

// A triangle wave between -1 and 1. With period 24 the remainders 0, 6, 12 and 18 give -1, 0, 1
// and 0. The seed shifts each particle along the wave, and callers pass different phases so that
// speed and direction do not swing together.
float Particle_Wiggle(int32_t age, int32_t seed, int32_t period, int32_t phase) {
  const int64_t r = (int64_t(age) + int64_t(phase) * int64_t(seed)) % period;
  float w = float(r) / (float(period) / 4.0f);
  if (w > 2.0f) w = 4.0f - w;
  return w - 1.0f;
}

float Particle_RandomDistributed(float min, float max, int32_t distribution) {
  const float range = max - min;
  if (!(range > 0.0f)) return min;
  switch (distribution) {
    case PE_DIST_GAUSSIAN:
      // The sample from -3 to 3 is mapped onto the range, so 0 lands in the middle.
      return float(double(min) + (ParticleGaussian() + 3.0) * (1.0 / 6.0) * double(range));
    case PE_DIST_INVGAUSSIAN: {
      double g = ParticleGaussian();
      // Negative samples move to the far end, so values crowd at both limits: 0.5 maps to about
      // 0.08 of the range and -0.5 to about 0.92.
      if (g < 0.0) g += 6.0;
      return float(double(min) + g * (1.0 / 6.0) * double(range));
    }
    default:
      return float(double(min) + Random_Real(1.0) * double(range));
  }
}

void Particle_UpdateColour(Particle* p) {
  const int32_t* c = p->colourParams;
  // The random modes 3, 4 and 5 draw only here, while the age is still zero or the life is not
  // positive. At later ages the second switch leaves their colour alone, so it does not flicker.
  if (p->age <= 0 || p->life <= 0) {
    switch (p->colourMode) {
      case 0:
      case 1:
      case 2:
        p->colour = uint32_t(c[0]);
        break;
      case 3: {
        const uint32_t red = uint32_t(ParticleTruncDraw(c[0], c[1]));
        const uint32_t green = uint32_t(ParticleTruncDraw(c[2], c[3]));
        const uint32_t blue = uint32_t(ParticleTruncDraw(c[4], c[5]));
        // Red is the lowest byte: red 255, green 128 and blue 0 give 255 + 32768 = 33023.
        p->colour = red + green * 256u + blue * 65536u;
        break;
      }
      case 4: {
        const float hue = float(ParticleTruncDraw(c[0], c[1]));
        const float saturation = float(ParticleTruncDraw(c[2], c[3]));
        const float value = float(ParticleTruncDraw(c[4], c[5]));
        p->colour = ColourHSV_ToRGB(ColourHSV_Set(hue, saturation, value));
        break;
      }
      case 5:
        p->colour = Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), Random_Real(1.0));
        break;
      default:
        break;
    }
    return;
  }
  switch (p->colourMode) {
    case 0:
      p->colour = uint32_t(c[0]);
      break;
    case 1:
      p->colour = Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), std::min(1.0, double(p->age) / double(p->life)));
      break;
    case 2: {
      // With a life of 100, age 25 gives 0.5, halfway from the first colour to the second, and age
      // 75 gives 1.5, halfway from the second to the third. The cap stops the blend at the third
      // colour.
      const double t = std::min(2.0, 2.0 * double(p->age) / double(p->life));
      p->colour = t < 1.0 ? Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), t)
                          : Colour_Merge(uint32_t(c[1]), uint32_t(c[2]), t - 1.0);
      break;
    }
    default:
      break;
  }
}

void Particles_Spawn(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t count,
                     bool overrideColour, uint32_t colour) {
  ParticleSystem* s = ParticleSystem_Get(system);
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  const ParticleType* t = ParticleType_Get(type);
  if (!s || !e || !t || count <= 0) return;
  const int64_t wanted = int64_t(e->particleCount) + int64_t(count);
  // The extra 100 slots spare a resize on each spawn: an empty array asked for one particle grows
  // to 101. The sum is 64-bit so that it cannot overflow before the cap.
  if (int64_t(e->particles.size()) <= wanted)
    e->particles.resize(size_t(std::min<int64_t>(wanted + 100, INT32_MAX)), nullptr);
  for (int32_t k = 0; k < count && size_t(e->particleCount) < e->particles.size(); ++k) {
    Particle*& slot = e->particles[size_t(e->particleCount)];
    // Records are allocated on first use and then recycled, so a reused one still holds its former
    // particle's values until they are set below.
    if (!slot) slot = new Particle();
    Particle* p = slot;
    p->x = x;
    p->y = y;
    p->alive = true;
    p->type = type;
    p->speed = float(ParticleRangeDraw(t->speedMin, t->speedMax));
    p->direction = float(ParticleRangeDraw(t->directionMin, t->directionMax));
    p->angle = float(ParticleRangeDraw(t->angleMin, t->angleMax));
    p->life = Particle_ClampToInt(ParticleRangeDraw(double(t->lifeMin), double(t->lifeMax)));
    p->age = 0;
    p->colourMode = t->colourMode;
    std::copy(t->colourParams, t->colourParams + 6, p->colourParams);
    Particle_UpdateColour(p);
    p->alpha = t->alpha1;
    // One fraction serves both axes and keeps them in proportion: X from 1 to 3 and Y from 2 to 6
    // at 0.5 give 2 and 4.
    const double f = Random_Real(1.0);
    p->xsize = float(double(t->sizeXMin) + f * (double(t->sizeXMax) - double(t->sizeXMin)));
    p->ysize = float(double(t->sizeYMin) + f * (double(t->sizeYMax) - double(t->sizeYMin)));
    p->startFrame = t->randomFrame ? int32_t(Random_Int(10000)) : t->frame;
    p->frame = float(p->startFrame);
    if (s->globalSpace) {
      const float* m = s->drawMatrix;
      // Adds the rotation read from the draw matrix, with the factor turning radians into degrees.
      p->direction = float(double(p->direction) + std::atan2(double(m[4]), double(m[0])) * 57.2957763671875);
    }
    p->seed = int32_t(Random_Int(100000));
    // This follows the colour draws, so a particle with its own colour uses as many random numbers
    // as one without.
    if (overrideColour) {
      p->colourMode = 0;
      p->colourParams[0] = int32_t(colour);
    }
    ++e->particleCount;
  }
}

void ParticleEmitter_EmitRegion(int32_t system, int32_t emitter, float x, float y, float width, float height,
                                int32_t shape, int32_t distribution, int32_t type, float number) {
  ParticleSystem* s = ParticleSystem_Get(system);
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  if (!s || !e) return;
  double n = number;
  // Makes the number a density: a 100 by 100 region with number 10 gives 3 particles, and a region
  // without area gives none.
  if (e->relative) n = double(width) * double(height) * n * 0.00003;
  if (n < 0.0) {
    // One particle with probability 1 / -n; a fraction of one always releases.
    const int32_t odds = Particle_ClampToInt(-std::trunc(n));
    if (odds >= 1 && Random_Int(odds) != 0) return;
    n = 1.0;
  }
  int32_t whole = Particle_ClampToInt(n);
  const double fraction = n - double(whole);
  // The fraction becomes a chance: 2.3 releases two particles and, about three times in ten, a
  // third.
  if (fraction > 0.0) {
    const double r = Random_Real(1.0);
    if (r <= fraction && whole < INT32_MAX) ++whole;
  }
  if (whole <= 0) return;
  // Room for the whole batch is made once, since the loop below spawns one particle at a time.
  const int64_t wanted = int64_t(e->particleCount) + int64_t(whole);
  if (int64_t(e->particles.size()) <= wanted)
    e->particles.resize(size_t(std::min<int64_t>(wanted + 100, INT32_MAX)), nullptr);
  // The region is an origin plus two edge vectors, and each particle sits at origin + u * a + v *
  // b. In global space the matrix moves the origin, while the edges take only its linear part,
  // because an edge has no position to shift.
  double ox = x, oy = y, ax = width, ay = 0.0, bx = 0.0, by = height;
  if (s->globalSpace) {
    const float* m = s->drawMatrix;
    const double px = double(x) + s->x, py = double(y) + s->y;
    ox = px * m[0] + py * m[4] + m[12];
    oy = px * m[1] + py * m[5] + m[13];
    ax = double(width) * m[0];
    ay = double(width) * m[1];
    bx = double(height) * m[4];
    by = double(height) * m[5];
  }
  for (int32_t k = 0; k < whole; ++k) {
    double u = 0.0, v = 0.0;
    for (;;) {
      u = Particle_RandomDistributed(0.0f, 1.0f, distribution);
      v = Particle_RandomDistributed(0.0f, 1.0f, distribution);
      // Two end-heavy coordinates would gather in the corners. Making one of them uniform spreads
      // the particles along the edges.
      if (distribution == PE_DIST_INVGAUSSIAN && shape != PE_SHAPE_LINE) {
        if (Random_Real(1.0) < 0.5) {
          u = Random_Real(1.0);
        } else {
          v = Random_Real(1.0);
        }
      }
      // Points outside the circle of radius 0.5 in the unit square are drawn again, and the edge
      // vectors stretch that circle into the ellipse. The diamond works the same way.
      if (shape == PE_SHAPE_ELLIPSE && (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) > 0.25) continue;
      if (shape == PE_SHAPE_DIAMOND && std::fabs(u - 0.5) + std::fabs(v - 0.5) > 0.5) continue;
      break;
    }
    // The line is the diagonal from the origin corner to the opposite one. Its v was still drawn,
    // although it is replaced here.
    if (shape == PE_SHAPE_LINE) v = u;
    Particles_Spawn(system, emitter, float(ox + u * ax + v * bx), float(oy + u * ay + v * by), type, 1, false, 0);
  }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number) {
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  if (!e || !e->active || !e->enabled) return;
  ParticleEmitter_EmitRegion(system, emitter, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape,
                             e->distribution, type, number);
}

namespace {

void ParticlesCreateAt(int32_t system, float x, float y, int32_t type, int32_t count, bool overrideColour,
                       uint32_t colour) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!ParticleType_Exists(type)) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  // The first emitter that is both enabled and active takes the particles, and one is created only
  // when there is none.
  int32_t target = -1;
  for (size_t i = 0; i < s->emitters.size() && target == -1; ++i)
    if (s->emitters[i]->enabled && s->emitters[i]->active) target = int32_t(i);
  if (target == -1) target = ParticleEmitter_Create(system);
  Particles_Spawn(system, target, x, y, type, count, overrideColour, colour);
}

}  // namespace

void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t count) {
  ParticlesCreateAt(system, x, y, type, count, false, 0);
}

void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t count) {
  ParticlesCreateAt(system, x, y, type, count, true, colour);
}

void Particles_Clear(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  for (ParticleEmitter* e : s->emitters) {
    // This walks the whole array, not just the live count, since dead records are owned here too.
    // Slots never used are null, which delete accepts.
    for (Particle* p : e->particles) delete p;
    e->particles.clear();
    e->particles.shrink_to_fit();
    e->particleCount = 0;
  }
}

int32_t Particles_Count(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return 0;
  int64_t total = 0;
  for (const ParticleEmitter* e : s->emitters) total += e->particleCount;
  return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void ParticleSystem_Update(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  // Emitters are reached by index: a script error or a spawn never moves
  // them, but the emitter array itself may only grow between steps.
  for (size_t i = 0; i < s->emitters.size(); ++i) {
    ParticleEmitter* e = s->emitters[i];
    // A disabled emitter freezes with its particles. One that is merely inactive goes on while
    // draining, so its particles can finish.
    if (!e->enabled || (!e->active && !e->draining)) continue;
    // The order matters: particles released in the life pass move in this same step, while those
    // from the timing pass stay where they were released until the next one.
    ParticleLifePass(system, int32_t(i));
    ParticleMotionPass(e);
    ParticleLookPass(e);
    ParticleTiming(system, int32_t(i));
  }
}

void ParticleSystem_UpdateAll() {
  ParticleProfileScope scope;
  for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
    const ParticleSystem* s = ParticleSystem_Get(i);
    if (s && s->autoUpdate) ParticleSystem_Update(i);
  }
}
