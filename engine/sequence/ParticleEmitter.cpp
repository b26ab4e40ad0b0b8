// The emitter slots of each system and their settings. Invariants: a slot
// is active, draining (destroyed, its particles still living) or free, and
// only a free slot is reused; the live-emitter count equals the number of
// active slots over every system.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sequence/Particle.h"
#include "engine/value/Random.h"

namespace {

// Goes up only in ParticleEmitter_Create. It comes down in ParticleEmitter_Destroy, or in
// ParticleEmitter_FreeAll for a slot that is still active, so no emitter is taken off twice.
int32_t g_particleLiveEmitters = 0;

// The emitter when the system exists, the index is in range and the slot
// is active.
ParticleEmitter* ParticleActiveEmitter(int32_t system, int32_t emitter) {
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  return e && e->active ? e : nullptr;
}

// lo plus a draw over the span: whole frames below the span for frame
// units (none when the span is under one frame), a real below it otherwise.
double ParticleRandomTime(double a, double b, int32_t unit) {
  // A NaN bound counts as zero before min and max, whose comparisons with NaN would make the
  // result depend on argument order.
  if (std::isnan(a)) a = 0.0;
  if (std::isnan(b)) b = 0.0;
  // The bounds may come in either order: 5 and 2 give lo 2 and span 3.
  const double lo = std::min(a, b);
  const double span = std::max(a, b) - lo;
  if (!(span > 0.0)) return lo;
  if (unit == PE_UNIT_FRAMES) {
    // The clamp truncates, so bounds 2 and 4.7 give a whole span of 2 and a result of 2 or 3. The
    // upper bound itself is not drawn.
    const int32_t whole = Particle_ClampToInt(span);
    return whole >= 1 ? lo + double(Random_Int(whole)) : lo;
  }
  return lo + Random_Real(span);
}

}  // namespace

int32_t ParticleEmitter_LiveCount() { return g_particleLiveEmitters; }

// Hands back the slot in whatever state it is, draining and free ones included. Code that needs a
// live emitter goes through ParticleActiveEmitter instead.
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s || emitter < 0 || size_t(emitter) >= s->emitters.size()) return nullptr;
  return s->emitters[size_t(emitter)];
}

// Takes the lowest free slot and appends one when none is free. The table holds pointers, so
// growing it does not move existing emitters.
int32_t ParticleEmitter_Create(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return -1;
  size_t slot = 0;
  while (slot < s->emitters.size() && (s->emitters[slot]->active || s->emitters[slot]->draining)) ++slot;
  if (slot == s->emitters.size()) s->emitters.push_back(new ParticleEmitter());
  // Must come before ParticleEmitter_Clear, which looks the slot up as an active emitter and would
  // otherwise return with the old settings still in place.
  s->emitters[slot]->active = true;
  ParticleEmitter_Clear(system, int32_t(slot));
  ++g_particleLiveEmitters;
  return int32_t(slot);
}

// Puts the settings back to their defaults but leaves the particles and the active flag alone, so
// the emitter stays live and the live count does not change.
void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
  ParticleEmitter* e = ParticleActiveEmitter(system, emitter);
  if (!e) return;
  e->draining = false;
  // The name belongs to the emitter and is freed with free. The template name is only dropped,
  // here and in ParticleEmitter_FreeAll alike, so it must not point to memory that the emitter is
  // expected to release.
  std::free(e->name);
  e->name = nullptr;
  e->templateName = nullptr;
  e->enabled = true;
  e->number = 0.0f;
  e->relative = false;
  e->delayMin = e->delayMax = e->delayRemaining = 0.0;
  e->delayUnit = PE_UNIT_FRAMES;
  e->intervalMin = e->intervalMax = e->intervalRemaining = 0.0;
  e->intervalUnit = PE_UNIT_FRAMES;
  e->type = 0;
  e->xmin = e->xmax = e->ymin = e->ymax = 0.0f;
  e->shape = PE_SHAPE_RECTANGLE;
  e->distribution = PE_DIST_LINEAR;
  e->mode = PE_MODE_NONE;
}

// Keeps the object and its particles and only changes the slot's state. A second call finds no
// active emitter and does nothing, so the count falls once.
void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
  ParticleEmitter* e = ParticleActiveEmitter(system, emitter);
  if (!e) return;
  e->active = false;
  e->draining = true;
  --g_particleLiveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  // ParticleEmitter_Destroy never shrinks the table, so the indexes hold throughout the loop;
  // draining and free slots are passed over by its own check.
  for (int32_t i = int32_t(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(system, i);
}

void ParticleEmitter_FreeAll(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  for (ParticleEmitter* e : s->emitters) {
    // A draining slot was already taken off the count when it was destroyed.
    if (e->active) --g_particleLiveEmitters;
    // The particles are held as raw pointers, so they must be deleted before the emitter that
    // lists them.
    for (Particle* p : e->particles) delete p;
    std::free(e->name);
    delete e;
  }
  s->emitters.clear();
  s->emitters.shrink_to_fit();
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
  return ParticleActiveEmitter(system, emitter) != nullptr;
}

void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool on) {
  if (ParticleEmitter* e = ParticleActiveEmitter(system, emitter)) e->enabled = on;
}

void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool on) {
  if (ParticleEmitter* e = ParticleActiveEmitter(system, emitter)) e->relative = on;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution) {
  ParticleEmitter* e = ParticleActiveEmitter(system, emitter);
  if (!e) return;
  e->xmin = xmin;
  e->xmax = xmax;
  e->ymin = ymin;
  e->ymax = ymax;
  e->shape = shape;
  e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) {
    DebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  if (emitter < 0 || size_t(emitter) >= s->emitters.size()) {
    DebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
    return;
  }
  ParticleEmitter* e = s->emitters[size_t(emitter)];
  e->type = type;
  e->number = number;
}

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit) {
  ParticleEmitter* e = ParticleActiveEmitter(system, emitter);
  if (!e) return;
  e->delayMin = min;
  e->delayMax = max;
  e->delayUnit = unit;
  // Draws from the new range at once, replacing whatever was left of the earlier delay. Range and
  // unit must be stored first, as the draw reads them from the emitter.
  ParticleEmitter_RandomiseDelay(e);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit) {
  ParticleEmitter* e = ParticleActiveEmitter(system, emitter);
  if (!e) return;
  e->intervalMin = min;
  e->intervalMax = max;
  e->intervalUnit = unit;
  ParticleEmitter_RandomiseInterval(e);
}

void ParticleEmitter_RandomiseDelay(ParticleEmitter* e) {
  if (e) e->delayRemaining = ParticleRandomTime(e->delayMin, e->delayMax, e->delayUnit);
}

void ParticleSystem_RestartBursts(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  for (size_t k = 0; k < s->emitters.size(); ++k) {
    ParticleEmitter* e = s->emitters[k];
    if (!e || !e->active || !e->enabled) continue;
    ParticleEmitter_RandomiseDelay(e);
    // With delay bounds 0 and 0 a burst emitter fires right here. With 5 and 5 it does not, and
    // delayRemaining is left at 5.
    if (e->mode == PE_MODE_BURST && !(e->delayRemaining > 0.0)) {
      ParticleEmitter_Burst(system, int32_t(k), e->type, e->number);
    }
  }
}

void ParticleEmitter_RandomiseInterval(ParticleEmitter* e) {
  if (e) e->intervalRemaining = ParticleRandomTime(e->intervalMin, e->intervalMax, e->intervalUnit);
}
