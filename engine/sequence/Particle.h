// Particle systems, their emitters, particle types and the particles.
// Invariants: the system and type tables hand out the lowest free slot and
// grow by one slot only when every slot is used; a destroyed record leaves
// its slot null. An emitter slot is active, draining or free, and only a
// free slot is reused; an emitter's particle records are allocated lazily,
// kept for reuse past the count, and freed only by clearing. All of it
// belongs to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRoom;
struct LayerElement;
class CSprite;

// Reference type codes of the handles scripts hold.
constexpr uint32_t REFTYPE_PARTICLE_SYSTEM = 0x4000004;
constexpr uint32_t REFTYPE_PARTICLE_EMITTER = 0x4000008;
constexpr uint32_t REFTYPE_PARTICLE_TYPE = 0x4000010;
constexpr uint32_t REFTYPE_PARTICLE_ASSET = 0x100000B;

constexpr int32_t kParticleShapeCount = 14;
// Generations of particles released within one life pass before the newest
// wait for the next step (a death chain of short-lived types never ends).
constexpr int32_t kParticleChainDepth = 8;

enum ParticleEmitterMode : int32_t { PE_MODE_NONE = -1, PE_MODE_STREAM = 0, PE_MODE_BURST = 1 };
enum ParticleRegionShape : int32_t {
  PE_SHAPE_RECTANGLE = 0,
  PE_SHAPE_ELLIPSE = 1,
  PE_SHAPE_DIAMOND = 2,
  PE_SHAPE_LINE = 3
};
enum ParticleDistribution : int32_t { PE_DIST_LINEAR = 0, PE_DIST_GAUSSIAN = 1, PE_DIST_INVGAUSSIAN = 2 };
enum ParticleTimeUnit : int32_t { PE_UNIT_SECONDS = 0, PE_UNIT_FRAMES = 1 };

struct Particle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0;
  int32_t life = 0;
  float x = 0.0f, y = 0.0f;
  float speed = 0.0f, direction = 0.0f, angle = 0.0f;
  int32_t colourMode = 0;
  int32_t colourParams[6] = {};
  uint32_t colour = 0;
  float alpha = 1.0f;
  float xsize = 1.0f, ysize = 1.0f;
  int32_t startFrame = 0;
  float frame = 0.0f;
  int32_t seed = 0;
};

struct ParticleEmitter {
  // particles.size() is the capacity; slots past the count hold reusable
  // records or null.
  std::vector<Particle*> particles;
  int32_t particleCount = 0;
  bool active = false;
  bool draining = false;
  char* name = nullptr;                // owned
  const char* templateName = nullptr;  // an asset template's name, not owned
  bool enabled = true;
  int32_t mode = PE_MODE_NONE;
  float number = 0.0f;
  bool relative = false;
  double delayMin = 0.0, delayMax = 0.0, delayRemaining = 0.0;
  int32_t delayUnit = PE_UNIT_FRAMES;
  double intervalMin = 0.0, intervalMax = 0.0, intervalRemaining = 0.0;
  int32_t intervalUnit = PE_UNIT_FRAMES;
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  int32_t distribution = PE_DIST_LINEAR;
  int32_t shape = PE_SHAPE_RECTANGLE;
  int32_t type = 0;
};

struct ParticleSystem {
  int32_t asset = -1;
  std::vector<ParticleEmitter*> emitters;  // size is both capacity and count
  bool oldToNew = true;
  float depth = 0.0f;
  float x = 0.0f, y = 0.0f;
  bool autoUpdate = true, autoDraw = true;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1.0f;
  float angle = 0.0f;
  bool globalSpace = false;
  float drawMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t elementId = -1;
  bool destroyAtRoomEnd = false;
};

struct ParticleType {
  int32_t sprite = -1;
  int32_t frame = 0;
  bool animate = true, stretch = false, randomFrame = false;
  int32_t shape = 0;
  float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
  float sizeXIncrement = 0, sizeYIncrement = 0, sizeXWiggle = 0, sizeYWiggle = 0;
  float xscale = 1, yscale = 1;
  int32_t lifeMin = 100, lifeMax = 100;
  int32_t deathType = 0, deathNumber = 0;
  int32_t stepType = 0, stepNumber = 0;
  float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
  float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
  float gravityAmount = 0, gravityDirection = 270;
  float angleMin = 0, angleMax = 0, angleIncrement = 0, angleWiggle = 0;
  bool angleRelative = false;
  int32_t colourMode = 0;
  int32_t colourParams[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  float alpha1 = 1, alpha2 = 1, alpha3 = 1;
  bool additive = false;
};

// A particle-system asset of the data file (PSYS), listing emitter
// templates (PSEM slots) in the asset's order.
struct ParticleSystemAsset {
  char* name = nullptr;  // owned; null: none
  int32_t xorigin = 0, yorigin = 0;
  int32_t drawOrder = 0;  // 0: oldest first
  bool globalSpace = false;
  int32_t id = -1;
  std::vector<int32_t> emitters;
};

// What particles need of areas built later; an empty entry does nothing.
struct ParticleHooks {
  // The profiler's named scopes (the debug area), while profiling is on.
  void (*profileBegin)(const char* name);
  void (*profileEnd)(const char* name);
};
extern ParticleHooks Particle_Hooks;

// Truncates a script-supplied double toward zero into int32 range; NaN is 0.
int32_t Particle_ClampToInt(double value);

// ---- systems (ParticleSystem.cpp) ----
ParticleSystem* ParticleSystem_Get(int32_t index);  // null when out of range or empty
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent);
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, LayerElement* element);
void ParticleSystem_Reset(int32_t index, bool relayer);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t index);
void ParticleSystem_SetPosition(int32_t index, float x, float y);
void ParticleSystem_SetAngle(int32_t index, float degrees);
void ParticleSystem_SetColour(int32_t index, uint32_t colour, float alpha);
void ParticleSystem_SetAutoUpdate(int32_t index, bool on);
void ParticleSystem_SetAutoDraw(int32_t index, bool on);
void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_SetGlobalSpace(int32_t index, bool on);
void ParticleSystem_SetDrawMatrix(int32_t index, const float matrix[16]);
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_ApplyDepth(int32_t index);
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t index);
int32_t ParticleSystem_TableSize();
// The slots as the handle readers check them (null: empty).
void* const* ParticleSystem_Table();
int32_t ParticleSystem_Stats(int32_t* lastUsed, int32_t* slotCount);
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// Live emitters over every system.
int32_t ParticleEmitter_LiveCount();

// ---- emitters (ParticleEmitter.cpp) ----
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);  // any state; null when out of range
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
void ParticleEmitter_FreeAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool on);
void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool on);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_RandomiseDelay(ParticleEmitter* emitter);
void ParticleEmitter_RandomiseInterval(ParticleEmitter* emitter);
// A sequence's particle track after the head wrapped: every enabled emitter
// draws its delay afresh, and a burst emitter with no delay bursts again.
void ParticleSystem_RestartBursts(int32_t system);

// ---- types (ParticleType.cpp) ----
ParticleType* ParticleType_Get(int32_t index);  // null when out of range or empty
int32_t ParticleType_Create();
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t index);
int32_t ParticleType_TableSize();
void* const* ParticleType_Table();
int32_t ParticleType_Stats(int32_t* lastUsed, int32_t* slotCount);
void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t index, int32_t frame);
void ParticleType_SetSize(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetSizeX(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetSizeY(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t index, float xscale, float yscale);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
void ParticleType_SetColour1(int32_t index, uint32_t c1);
void ParticleType_SetColour2(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_SetColour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_SetColourMix(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax);
void ParticleType_SetColourHSV(int32_t index, float hmin, float hmax, float smin, float smax, float vmin, float vmax);
void ParticleType_SetAlpha1(int32_t index, float a);
void ParticleType_SetAlpha2(int32_t index, float a, float b);
void ParticleType_SetAlpha3(int32_t index, float a, float b, float c);
void ParticleType_SetBlend(int32_t index, bool additive);

// ---- simulation (ParticleUpdate.cpp) ----
float Particle_RandomDistributed(float min, float max, int32_t distribution);
void Particle_UpdateColour(Particle* particle);
void Particles_Spawn(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t count,
                     bool overrideColour, uint32_t colour);
void ParticleEmitter_EmitRegion(int32_t system, int32_t emitter, float x, float y, float width, float height,
                                int32_t shape, int32_t distribution, int32_t type, float number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t count);
void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t count);
void Particles_Clear(int32_t system);
int32_t Particles_Count(int32_t system);
void ParticleSystem_Update(int32_t system);
void ParticleSystem_UpdateAll();
// The triangle wave of the wiggles: -1..1 over a period of p steps, phased
// by the particle's seed.
float Particle_Wiggle(int32_t age, int32_t seed, int32_t period, int32_t phase);

// ---- drawing (ParticleDraw.cpp) ----
void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha);
// part_system_drawit: the system's own transform around the current world matrix.
void ParticleSystem_DrawIt(int32_t system);
// Draws under a world matrix of the caller's (the room renderer's particle
// element), stored for global-space emission; the world matrix is put back.
void ParticleSystem_DrawWithWorld(int32_t system, const float world[16], uint32_t colour, float alpha);
void Particle_InitShapeTextures();
void Particle_FreeShapeTextures();
// Replacement images: the first embedded image of the data file whose name
// contains each shape's name.
void Particle_FindShapeImages();
// The shape's name ("pt_shape_pixel" ...), null outside 0..13.
const char* Particle_ShapeName(int32_t shape);
// Whether the shape has something to draw (a replacement image or a texture).
bool Particle_ShapeDrawable(int32_t shape);

// ---- assets (ParticleAsset.cpp) ----
bool PSEM_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool PSYS_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// The template in PSEM slot index; null when empty or out of range.
const ParticleEmitter* ParticleEmitter_Template(int32_t index);
// An emitter's own name, else the name of the template it was made from.
const char* ParticleEmitter_NameOf(const ParticleEmitter* emitter);
int32_t ParticleSystemAsset_Count();
const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index);
bool ParticleSystemAsset_Exists(int32_t index);
int32_t ParticleSystemAsset_Find(const char* name);
int32_t ParticleSystemAsset_Instantiate(int32_t asset, int32_t layerId, bool persistent, LayerElement* element);
void Particles_BurstAsset(int32_t system, float x, float y, int32_t asset);
// The template types again after the game end freed every type.
void ParticleAssets_RestoreTypes();
void ParticleAssets_Free();

// ---- legacy effects (ParticleEffects.cpp) ----
// 1, or 30 over the target or the measured frame rate when both pass 30.
double Effect_SpeedFactor();
// The shared below and above systems and the 35 effect types, made when missing.
void Effect_Prepare();
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Empties the shared systems (effect_clear and every room start).
void Effect_Clear();
// Every type or every system was freed: the effects make theirs again.
void Effect_ForgetTypes();
void Effect_ForgetSystems();
int32_t Effect_SharedSystem(bool above);  // -1 until made
int32_t Effect_TypeIndex(int32_t slot);   // slot 0..34 in making order; -1 until made
class CInstance;
struct RValue;
void F_EffectCreateBelow(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EffectCreateAbove(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EffectCreateDepth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EffectCreateLayer(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EffectClear(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- start-up and shut-down (ParticleRegister.cpp) ----
void Particle_Init();
// Game end: every particle, emitter, type and system goes, then the asset
// templates' types are made again; the shape textures stay for a restarted
// game.
void Particle_Shutdown();
// Process exit: everything, the assets and the shape textures too.
void Particle_FreeAll();
// Fills the hooks of the areas below that call into particles.
void Particle_InstallHooks();
// Installs the "Particle.." built-in group (ParticleBuiltins.cpp).
void Particle_RegisterBuiltins();
