// The particle-type table and the type setters. Invariants: a new type and
// a cleared one hold the defaults, except that clearing keeps the last three
// colour parameters and the additive flag; particles keep only the index of
// their type, so a destroyed type leaves them inert rather than dangling.
#include <initializer_list>

#include "engine/sequence/Particle.h"

namespace {

// A table of type slots backs everything here: creation fills a slot, the setters look it up by
// index and write plain fields, and destruction empties it without moving the others. An unknown
// index makes a setter do nothing. The start ranges and colour parameters written here are copied
// into a particle when it is spawned, so changing them affects later particles only. The
// increments, wiggles, gravity, alpha and release settings are read from the type on each step, so
// changing them also affects particles already alive.
std::vector<ParticleType*> g_particleTypes;

}  // namespace

// Returns null both for an index outside the table and for an emptied slot, so callers need one
// test. The negative check must come before the cast, which would turn -1 into a huge size.
ParticleType* ParticleType_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_particleTypes.size()) return nullptr;
  return g_particleTypes[size_t(index)];
}

bool ParticleType_Exists(int32_t index) { return ParticleType_Get(index) != nullptr; }

int32_t ParticleType_TableSize() { return int32_t(g_particleTypes.size()); }

// The pointer is good only until the table grows or is destroyed, and its entries may be null.
void* const* ParticleType_Table() { return reinterpret_cast<void* const*>(g_particleTypes.data()); }

// For slots holding a type, nothing and a type, it returns 2 with lastUsed 2 and slotCount 3. An
// empty table gives 0, -1 and 0. Either output pointer may be null.
int32_t ParticleType_Stats(int32_t* lastUsed, int32_t* slotCount) {
  int32_t live = 0, last = -1;
  for (size_t i = 0; i < g_particleTypes.size(); ++i) {
    if (g_particleTypes[i] == nullptr) continue;
    ++live;
    last = int32_t(i);
  }
  if (lastUsed) *lastUsed = last;
  if (slotCount) *slotCount = int32_t(g_particleTypes.size());
  return live;
}

int32_t ParticleType_Create() {
  // The lowest empty slot is reused before the table grows. A particle that outlived the slot's
  // former type then follows the new one, because it knows its type by index alone.
  size_t slot = 0;
  while (slot < g_particleTypes.size() && g_particleTypes[slot] != nullptr) ++slot;
  if (slot == g_particleTypes.size()) g_particleTypes.push_back(nullptr);
  g_particleTypes[slot] = new ParticleType();
  ParticleType_Clear(int32_t(slot));
  return int32_t(slot);
}

void ParticleType_Clear(int32_t index) {
  ParticleType* t = ParticleType_Get(index);
  if (!t) return;
  // The defaults are built aside and assigned over the old object, so the type keeps its address
  // and index. The kept values must be copied out first, before the assignment overwrites them.
  ParticleType cleared;
  for (int i = 3; i < 6; ++i) cleared.colourParams[i] = t->colourParams[i];
  cleared.additive = t->additive;
  *t = cleared;
}

void ParticleType_Destroy(int32_t index) {
  ParticleType* t = ParticleType_Get(index);
  if (!t) return;
  delete t;
  // The slot is emptied, not erased, since erasing would shift the index of every later type.
  g_particleTypes[size_t(index)] = nullptr;
}

void ParticleType_DestroyAll() {
  for (ParticleType* t : g_particleTypes) delete t;
  // The next type created starts again at index 0, so an index kept from before this call may name
  // a different type afterwards.
  g_particleTypes.clear();
  g_particleTypes.shrink_to_fit();
  Effect_ForgetTypes();
}

void ParticleType_SetShape(int32_t index, int32_t shape) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->shape = shape;
    // Choosing a shape drops the sprite, while setting a sprite leaves the shape stored.
    t->sprite = -1;
  }
}

void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomFrame = random;
  }
}

void ParticleType_SetSubimage(int32_t index, int32_t frame) {
  if (ParticleType* t = ParticleType_Get(index)) t->frame = frame;
}

// The spawn uses one random fraction for both axes, so equal ranges in X and Y give square
// particles. The increment is added per step and the size stops at zero.
void ParticleType_SetSizeX(int32_t index, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->sizeXMin = min;
    t->sizeXMax = max;
    t->sizeXIncrement = increment;
    t->sizeXWiggle = wiggle;
  }
}

void ParticleType_SetSizeY(int32_t index, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->sizeYMin = min;
    t->sizeYMax = max;
    t->sizeYIncrement = increment;
    t->sizeYWiggle = wiggle;
  }
}

void ParticleType_SetSize(int32_t index, float min, float max, float increment, float wiggle) {
  ParticleType_SetSizeX(index, min, max, increment, wiggle);
  ParticleType_SetSizeY(index, min, max, increment, wiggle);
}

void ParticleType_SetScale(int32_t index, float xscale, float yscale) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->xscale = xscale;
    t->yscale = yscale;
  }
}

// A life is drawn from min up to but not including max. When max is not above min, each particle
// gets min.
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->lifeMin = min;
    t->lifeMax = max;
  }
}

// A positive number releases that many particles per step, a negative one such as -4 releases one
// particle with odds of one in four, and zero turns the release off. Naming the type itself raises
// an error when such a particle is stepped.
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->stepNumber = number;
    t->stepType = type;
  }
}

// The number reads as in ParticleType_SetStep. Here the type may be its own death type, since the
// life pass limits the chain by depth.
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->deathNumber = number;
    t->deathType = type;
  }
}

void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncrement = increment;
    t->speedWiggle = wiggle;
  }
}

// Angles are in degrees, with 90 pointing up the screen. The increment changes the stored
// direction for good, while the wiggle only bends each single move.
void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->directionMin = min;
    t->directionMax = max;
    t->directionIncrement = increment;
    t->directionWiggle = wiggle;
  }
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle, bool relative) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->angleMin = min;
    t->angleMax = max;
    t->angleIncrement = increment;
    t->angleWiggle = wiggle;
    t->angleRelative = relative;
  }
}

void ParticleType_SetGravity(int32_t index, float amount, float direction) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->gravityAmount = amount;
    t->gravityDirection = direction;
  }
}

namespace {

// At most six values fit. Entries past the given ones keep their old contents, which does no harm
// because the mode decides how many are read.
void ParticleTypeSetColours(int32_t index, int32_t mode, std::initializer_list<int32_t> params) {
  ParticleType* t = ParticleType_Get(index);
  if (!t) return;
  t->colourMode = mode;
  int i = 0;
  for (int32_t p : params) t->colourParams[i++] = p;
}

}  // namespace

void ParticleType_SetColour1(int32_t index, uint32_t c1) { ParticleTypeSetColours(index, 0, {int32_t(c1)}); }

void ParticleType_SetColour2(int32_t index, uint32_t c1, uint32_t c2) {
  ParticleTypeSetColours(index, 1, {int32_t(c1), int32_t(c2)});
}

void ParticleType_SetColour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3) {
  ParticleTypeSetColours(index, 2, {int32_t(c1), int32_t(c2), int32_t(c3)});
}

void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax) {
  ParticleTypeSetColours(index, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_SetColourHSV(int32_t index, float hmin, float hmax, float smin, float smax, float vmin, float vmax) {
  // The limits become integers here because all modes share one integer array.
  ParticleTypeSetColours(index, 4,
                         {Particle_ClampToInt(hmin), Particle_ClampToInt(hmax), Particle_ClampToInt(smin),
                          Particle_ClampToInt(smax), Particle_ClampToInt(vmin), Particle_ClampToInt(vmax)});
}

void ParticleType_SetColourMix(int32_t index, uint32_t c1, uint32_t c2) {
  ParticleTypeSetColours(index, 5, {int32_t(c1), int32_t(c2)});
}

void ParticleType_SetAlpha1(int32_t index, float a) { ParticleType_SetAlpha3(index, a, a, a); }

// The middle value is the mean, which makes the three-point fade a straight line: 1 and 0.5 give
// 1, 0.75, 0.5.
void ParticleType_SetAlpha2(int32_t index, float a, float b) { ParticleType_SetAlpha3(index, a, (a + b) / 2.0f, b); }

void ParticleType_SetAlpha3(int32_t index, float a, float b, float c) {
  if (ParticleType* t = ParticleType_Get(index)) {
    t->alpha1 = a;
    t->alpha2 = b;
    t->alpha3 = c;
  }
}

void ParticleType_SetBlend(int32_t index, bool additive) {
  if (ParticleType* t = ParticleType_Get(index)) t->additive = additive;
}
