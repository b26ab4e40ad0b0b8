// Particle-system assets of the data file: the PSEM emitter templates (each
// with the particle type it releases) and the PSYS assets that list them,
// turned into live systems or fired into one. Invariants: every offset, count,
// name and emitter list read lies inside the image (a bad record is refused
// and fails the load); a template slot is empty or holds an inactive emitter
// record that is never updated; an asset's emitter index may name an empty or
// missing slot, which every use skips.
#include <cstdlib>
#include <cstring>

#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/Particle.h"

namespace {

// The highest field read below starts at byte 232 and takes four bytes, so this one size, checked
// once, covers every fixed-offset read of an emitter record.
constexpr uint32_t kParticleEmitterRecordBytes = 236;
// The last header word, at byte 20, is the count; the emitter indexes start right after, at byte
// 24.
constexpr uint32_t kParticleAssetHeaderBytes = 24;

// Slot numbers match the entries of the chunk's offset table, since assets refer to templates by
// that number; a zero offset or refused record stays null.
std::vector<ParticleEmitter*> g_particleTemplates;
std::vector<ParticleSystemAsset*> g_particleAssets;
// Each template's type as the file gave it, so a restarted game gets the
// same types again after the game end freed them.
std::vector<ParticleType> g_particleTemplateTypes;
std::vector<int32_t> g_particleTemplateTypeOf;  // template slot -> index into g_particleTemplateTypes, -1

// strdup allocates with malloc, so the copies are released with std::free, never delete.
char* ParticleCopyText(const char* text) { return text ? strdup(text) : nullptr; }

// Emitters made from a template still point at its name through templateName, so systems must be
// gone before this runs. The types in the particle type table are not destroyed here.
void ParticleFreeTemplates() {
  for (ParticleEmitter* e : g_particleTemplates) {
    if (!e) continue;
    std::free(e->name);
    delete e;
  }
  g_particleTemplates.clear();
  g_particleTemplateTypes.clear();
  g_particleTemplateTypeOf.clear();
}

void ParticleFreeAssets() {
  for (ParticleSystemAsset* a : g_particleAssets) {
    if (!a) continue;
    std::free(a->name);
    delete a;
  }
  g_particleAssets.clear();
}

// The header both chunks share: a word not read, the count and the offsets.
bool ParticleChunkEntries(DataFileChunk& c, const char* what, std::vector<uint32_t>* offsets) {
  uint32_t count = 0;
  if (!c.U32(4, &count)) return false;
  // The table is checked before the resize, so a corrupt count is refused instead of driving a
  // huge allocation. Entry 3, for example, is then read at 8 + 12 = 20.
  if (!c.Table(8, count, what)) return false;
  offsets->resize(count);
  for (uint32_t i = 0; i < count; ++i) c.U32(8 + 4 * i, &(*offsets)[i]);
  return true;
}

// Copies the bits through memcpy because reading an integer's storage through a float pointer
// would break the aliasing rules.
float ParticleF32(const uint8_t* p) {
  const uint32_t bits = DataFile_GetU32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Builds one emitter template and its particle type. Both ways to fail come before anything is
// created, so a refused record leaves no type behind and its slot stays empty.
bool ParticleReadTemplate(DataFileChunk& c, uint32_t entry, uint32_t at) {
  if (!c.InImage(at, kParticleEmitterRecordBytes)) {
    c.RefuseRecord(entry, at, "emitter record at %u lies outside the file", at);
    return false;
  }
  const uint8_t* r = c.Image() + at;
  const char* name = nullptr;
  if (!c.Name(DataFile_GetU32(r), &name, at)) return false;
  auto u32 = [&](uint32_t o) { return DataFile_GetU32(r + o); };
  auto i32 = [&](uint32_t o) { return int32_t(DataFile_GetU32(r + o)); };
  auto f32 = [&](uint32_t o) { return ParticleF32(r + o); };

  const int32_t type = ParticleType_Create();
  ParticleType* t = ParticleType_Get(type);
  t->sprite = i32(72);
  t->shape = i32(76);
  // Frame and life are floats in the file but whole numbers in the type: 2.9 becomes 2 and NaN
  // becomes 0.
  t->frame = Particle_ClampToInt(f32(80));
  t->animate = u32(84) != 0;
  t->stretch = u32(88) != 0;
  t->randomFrame = u32(92) != 0;
  t->colourMode = 2;
  for (int k = 0; k < 3; ++k) t->colourParams[k] = i32(96 + 4 * uint32_t(k));
  // Each colour word also carries an alpha in its top byte: 0x80FFFFFF gives 128 / 255, about
  // 0.502. The stored colour parameters keep the whole word, top byte included.
  t->alpha1 = float(u32(96) >> 24) / 255.0f;
  t->alpha2 = float(u32(100) >> 24) / 255.0f;
  t->alpha3 = float(u32(104) >> 24) / 255.0f;
  t->additive = u32(108) != 0;
  t->lifeMin = Particle_ClampToInt(f32(112));
  t->lifeMax = Particle_ClampToInt(f32(116));
  t->xscale = f32(120);
  t->yscale = f32(124);
  t->sizeXMin = f32(128);
  t->sizeXMax = f32(132);
  t->sizeYMin = f32(136);
  t->sizeYMax = f32(140);
  t->sizeXIncrement = f32(144);
  t->sizeYIncrement = f32(148);
  t->sizeXWiggle = f32(152);
  t->sizeYWiggle = f32(156);
  t->speedMin = f32(160);
  t->speedMax = f32(164);
  t->speedIncrement = f32(168);
  t->speedWiggle = f32(172);
  t->gravityAmount = f32(176);
  t->gravityDirection = f32(180);
  t->directionMin = f32(184);
  t->directionMax = f32(188);
  t->directionIncrement = f32(192);
  t->directionWiggle = f32(196);
  t->angleMin = f32(200);
  t->angleMax = f32(204);
  t->angleIncrement = f32(208);
  t->angleWiggle = f32(212);
  t->angleRelative = u32(216) != 0;
  t->deathType = i32(220);
  t->deathNumber = i32(224);
  t->stepType = i32(228);
  t->stepNumber = i32(232);

  auto* e = new ParticleEmitter();
  e->name = ParticleCopyText(name);
  e->enabled = u32(4) != 0;
  e->mode = i32(8);
  e->number = f32(12);
  e->relative = u32(16) != 0;
  e->delayMin = f32(20);
  e->delayMax = f32(24);
  e->delayUnit = i32(28);
  e->intervalMin = f32(32);
  e->intervalMax = f32(36);
  e->intervalUnit = i32(40);
  e->distribution = i32(44);
  e->shape = i32(48);
  // The file gives the region as centre and size, while emitters keep edges: centre 10 with width
  // 4 becomes 8 to 12.
  const float cx = f32(52), cy = f32(56), w = f32(60), h = f32(64);
  e->xmin = cx - w * 0.5f;
  e->xmax = cx + w * 0.5f;
  e->ymin = cy - h * 0.5f;
  e->ymax = cy + h * 0.5f;
  e->type = type;
  e->active = e->draining = false;
  g_particleTemplates[entry] = e;
  // The size before the push is the index the copy is about to get, so these two lines must keep
  // their order. The copy is by value, so later changes to the live type don't reach it.
  g_particleTemplateTypeOf[entry] = int32_t(g_particleTemplateTypes.size());
  g_particleTemplateTypes.push_back(*t);
  return true;
}

bool ParticleReadAsset(DataFileChunk& c, uint32_t entry, uint32_t at) {
  if (!c.InImage(at, kParticleAssetHeaderBytes)) {
    c.RefuseRecord(entry, at, "particle system record at %u lies outside the file", at);
    return false;
  }
  const uint8_t* r = c.Image() + at;
  const char* name = nullptr;
  if (!c.Name(DataFile_GetU32(r), &name, at)) return false;
  const int32_t count = int32_t(DataFile_GetU32(r + 20));
  // Sums and products are done in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
  // bits and pass the check.
  if (count < 0 || !c.InImage(uint64_t(at) + kParticleAssetHeaderBytes, uint64_t(count) * 4)) {
    c.RefuseRecord(entry, at, "%d emitter indexes do not fit the file", count);
    return false;
  }
  auto* a = new ParticleSystemAsset();
  a->name = ParticleCopyText(name);
  a->xorigin = int32_t(DataFile_GetU32(r + 4));
  a->yorigin = int32_t(DataFile_GetU32(r + 8));
  a->drawOrder = int32_t(DataFile_GetU32(r + 12));
  a->globalSpace = DataFile_GetU32(r + 16) != 0;
  // Taken before the push, so the id equals the asset's index in the table and what Find returns
  // can go straight to Get.
  a->id = int32_t(g_particleAssets.size());
  a->emitters.reserve(size_t(count));
  // Indexes are stored unchecked, because ParticleEmitter_Template answers null for a negative or
  // too large one.
  for (int32_t k = 0; k < count; ++k) a->emitters.push_back(int32_t(DataFile_GetU32(r + 24 + 4 * uint32_t(k))));
  g_particleAssets.push_back(a);
  return true;
}

// Copies a template's settings into an emitter of a system; the name is
// shared, not copied (the template outlives every system).
void ParticleApplyTemplate(int32_t system, int32_t emitter, const ParticleEmitter* t) {
  // The emitter must already exist; the result is used without a null check.
  ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  e->templateName = t->name;
  e->enabled = t->enabled;
  e->mode = t->mode;
  e->number = t->number;
  e->relative = t->relative;
  e->distribution = t->distribution;
  e->shape = t->shape;
  e->xmin = t->xmin;
  e->xmax = t->xmax;
  e->ymin = t->ymin;
  e->ymax = t->ymax;
  e->type = t->type;
  e->delayMin = double(float(t->delayMin));
  e->delayMax = double(float(t->delayMax));
  e->delayUnit = t->delayUnit;
  // Drawn only after the range and unit are in place; Instantiate tests delayRemaining right
  // afterwards to decide whether a burst waits.
  ParticleEmitter_RandomiseDelay(e);
  e->intervalMin = double(float(t->intervalMin));
  e->intervalMax = double(float(t->intervalMax));
  e->intervalUnit = t->intervalUnit;
  ParticleEmitter_RandomiseInterval(e);
}

}  // namespace

const ParticleEmitter* ParticleEmitter_Template(int32_t index) {
  if (index < 0 || size_t(index) >= g_particleTemplates.size()) return nullptr;
  return g_particleTemplates[size_t(index)];
}

const char* ParticleEmitter_NameOf(const ParticleEmitter* emitter) {
  if (!emitter) return nullptr;
  return emitter->name ? emitter->name : emitter->templateName;
}

// A bad offset table returns before the old templates are touched. After that the old set is gone,
// and one bad record makes the result false without stopping the others from loading.
bool PSEM_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  std::vector<uint32_t> offsets;
  if (!ParticleChunkEntries(c, "emitter offsets", &offsets)) return false;
  ParticleFreeTemplates();
  // Both tables get their full size first because ParticleReadTemplate writes by slot number
  // instead of appending.
  g_particleTemplates.assign(offsets.size(), nullptr);
  g_particleTemplateTypeOf.assign(offsets.size(), -1);
  bool ok = true;
  for (uint32_t i = 0; i < offsets.size(); ++i)
    if (offsets[i] != 0 && !ParticleReadTemplate(c, i, offsets[i])) ok = false;
  return ok;
}

bool PSYS_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  std::vector<uint32_t> offsets;
  if (!ParticleChunkEntries(c, "particle system offsets", &offsets)) return false;
  ParticleFreeAssets();
  bool ok = true;
  for (uint32_t i = 0; i < offsets.size(); ++i)
    if (offsets[i] != 0 && !ParticleReadAsset(c, i, offsets[i])) ok = false;
  return ok;
}

void ParticleAssets_Free() {
  ParticleFreeTemplates();
  ParticleFreeAssets();
}

// Expects the earlier types to be destroyed already; otherwise each call would add a second set. A
// recreated type may land on another index, so the template's type number is rewritten too.
void ParticleAssets_RestoreTypes() {
  for (size_t i = 0; i < g_particleTemplates.size(); ++i) {
    ParticleEmitter* e = g_particleTemplates[i];
    if (!e || g_particleTemplateTypeOf[i] < 0) continue;
    const int32_t type = ParticleType_Create();
    *ParticleType_Get(type) = g_particleTemplateTypes[size_t(g_particleTemplateTypeOf[i])];
    e->type = type;
  }
}

int32_t ParticleSystemAsset_Count() { return int32_t(g_particleAssets.size()); }

const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_particleAssets.size()) return nullptr;
  return g_particleAssets[size_t(index)];
}

bool ParticleSystemAsset_Exists(int32_t index) { return ParticleSystemAsset_Get(index) != nullptr; }

// Case-sensitive linear search; with duplicate names the first loaded wins.
int32_t ParticleSystemAsset_Find(const char* name) {
  if (!name) return -1;
  for (const ParticleSystemAsset* a : g_particleAssets)
    if (a && a->name && std::strcmp(a->name, name) == 0) return a->id;
  return -1;
}

// Makes a live system from an asset, or returns -1 when the asset or the system can't be had. A
// given element takes precedence, and layerId is then ignored.
int32_t ParticleSystemAsset_Instantiate(int32_t asset, int32_t layerId, bool persistent, LayerElement* element) {
  const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
  if (!a) return -1;
  const int32_t system =
      element ? ParticleSystem_Create(-1, persistent, element) : ParticleSystem_CreateOnLayer(layerId, persistent);
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return -1;
  s->asset = a->id;
  s->oldToNew = a->drawOrder == 0;
  s->globalSpace = a->globalSpace;
  // Walks the list backwards, so templates A, B, C are created as C, B, A. Testing before
  // decrementing keeps the unsigned counter from wrapping and skips an empty list.
  for (size_t k = a->emitters.size(); k-- > 0;) {
    const ParticleEmitter* t = ParticleEmitter_Template(a->emitters[k]);
    if (!t) continue;
    const int32_t e = ParticleEmitter_Create(system);
    ParticleApplyTemplate(system, e, t);
    ParticleEmitter* made = ParticleEmitter_Get(system, e);
    // A disabled emitter is still created with its settings, but nothing is started for it.
    if (!made->enabled) continue;
    if (made->mode == PE_MODE_STREAM) {
      ParticleEmitter_SetStream(system, e, made->type, made->number);
    } else if (made->mode == PE_MODE_BURST && !(made->delayRemaining > 0.0)) {
      ParticleEmitter_Burst(system, e, made->type, made->number);
    }
  }
  return system;
}

// Fires an asset's enabled templates once at a point in an existing system. Mode, delay and
// interval are ignored, so a stream template also releases its number just once.
void Particles_BurstAsset(int32_t system, float x, float y, int32_t asset) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) {
    DebugConsole->Output("part_particles_burst :: particle system does not exist!\n");
    return;
  }
  const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
  if (!a) {
    DebugConsole->Output("part_particles_burst :: particle system asset does not exist!\n");
    return;
  }
  // Particles go into the system's enabled emitters first, and new ones are made only for the
  // shortfall: three templates and one enabled emitter mean two creations. Those stay in the
  // system afterwards.
  std::vector<int32_t> targets;
  for (size_t i = 0; i < s->emitters.size(); ++i)
    if (s->emitters[i]->enabled) targets.push_back(int32_t(i));
  while (targets.size() < a->emitters.size()) targets.push_back(ParticleEmitter_Create(system));
  const size_t m = a->emitters.size();
  for (size_t k = 0; k < m; ++k) {
    // Templates are taken from the end of the list, as in Instantiate. A skipped template still
    // uses up its target, so the pairing of the others doesn't shift.
    const ParticleEmitter* t = ParticleEmitter_Template(a->emitters[m - 1 - k]);
    if (!t || !t->enabled) continue;
    // Turns edges back into corner and size: a region from 8 to 12 fired at x = 100 starts at 108
    // with width 4.
    ParticleEmitter_EmitRegion(system, targets[k], t->xmin + x, t->ymin + y, t->xmax - t->xmin, t->ymax - t->ymin,
                               t->shape, t->distribution, t->type, t->number);
  }
}
