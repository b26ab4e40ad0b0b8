// Start-up and shut-down of the particle tables, and the hooks through which
// the frame loop, the room switch, the instance lists, the resource report
// and the sequences reach them. Invariant: after Particle_Init no system,
// emitter or type exists; after Particle_Shutdown only the asset templates'
// types do.
#include "engine/graphics/RoomRender.h"
#include "engine/object/ObjectHooks.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/Particle.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sprite/TextureTable.h"

namespace {

bool (*g_particleCountsNext)(ResourceFamily family, ResourceCounts* out) = nullptr;

bool ParticleResourceCounts(ResourceFamily family, ResourceCounts* out) {
  switch (family) {
    case ResourceFamily::ParticleSystems:
      out->count = ParticleSystem_Stats(&out->maxIndex, &out->allocated);
      return true;
    case ResourceFamily::ParticleTypes:
      out->count = ParticleType_Stats(&out->maxIndex, &out->allocated);
      return true;
    case ResourceFamily::ParticleEmitters:
      out->count = ParticleEmitter_LiveCount();
      return true;
    default:
      return g_particleCountsNext && g_particleCountsNext(family, out);
  }
}

// The embedded images, then the shapes they replace.
bool ParticleLoadEmbeddedImages(uint8_t* chunk, uint32_t size, uint8_t* image) {
  const bool ok = EmbeddedImages_LoadChunk(chunk, size, image);
  Particle_FindShapeImages();
  return ok;
}

}  // namespace

void Particle_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}

void Particle_Shutdown() {
  for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
    Particles_Clear(i);
    ParticleEmitter_FreeAll(i);
  }
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  // The data file is not read again: a restarted game needs the asset types back.
  ParticleAssets_RestoreTypes();
}

void Particle_FreeAll() {
  Particle_Shutdown();
  ParticleType_DestroyAll();
  ParticleAssets_Free();
  Particle_FreeShapeTextures();
}

void Particle_InstallHooks() {
  Run_Hooks.particlesStartup = &Particle_Init;
  Run_Hooks.particleCreateTextures = &Particle_InitShapeTextures;
  Run_Hooks.particlesUpdate = &ParticleSystem_UpdateAll;
  Run_Hooks.particlesShutdown = &Particle_Shutdown;
  Object_Hooks.particleDepthApply = &ParticleSystem_ApplyDepth;
  RoomSwitch_Hooks.particlesRoomEnd = &ParticleSystem_RoomEnd;
  RoomSwitch_Hooks.particlesRoomStart = &ParticleSystem_RoomStart;
  RoomSwitch_Hooks.legacyEffectsClear = &Effect_Clear;
  Sequence_Hooks.particleSystemDestroy = &ParticleSystem_Destroy;
  SequencePlayback_Hooks.particleSystemSetMatrix = &ParticleSystem_SetDrawMatrix;
  SequencePlayback_Hooks.particleSystemRestartBursts = &ParticleSystem_RestartBursts;
  SequencePlayback_Hooks.particleSystemStep = &ParticleSystem_Update;
  // A room's particle element draws its system only while the system draws itself.
  RoomRender_Hooks.particleSystem = [](int32_t system, float* x, float* y, float* angle) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (!s || !s->autoDraw) return false;
    *x = s->x;
    *y = s->y;
    *angle = s->angle;
    return true;
  };
  RoomRender_Hooks.particleSystemDraw = &ParticleSystem_DrawWithWorld;
  g_particleCountsNext = Misc_Hooks.resourceCounts;
  Misc_Hooks.resourceCounts = &ParticleResourceCounts;
  DataFile_SetChunkLoader(DataFile_Tag("EMBI"), &ParticleLoadEmbeddedImages);
  DataFile_SetChunkLoader(DataFile_Tag("PSEM"), &PSEM_Load);
  DataFile_SetChunkLoader(DataFile_Tag("PSYS"), &PSYS_Load);
  RoomService_Hooks.particleAssetExists = &ParticleSystemAsset_Exists;
  RoomService_Hooks.particleSystemCreate = [](CRoom*, RoomLayer* layer, LayerElement* element) {
    ParticleSystemAsset_Instantiate(element->particle.systemAsset, layer ? layer->id : -1, false, element);
  };
  Particle_RegisterBuiltins();
  Asset_Hooks.particleSystemCount = &ParticleSystemAsset_Count;
  Asset_Hooks.particleSystemName = [](int32_t index) -> const char* {
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(index);
    return a ? a->name : nullptr;
  };
}
