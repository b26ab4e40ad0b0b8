// The sequence area's start-up: the ACRV loader, the curve table behind the
// asset lookups, the animation-curve bodies of the Resource group, and the
// sequence loading and playback hooks, and the audio tracks' link to the
// audio façade.
// Tables and the track registry are made on first use.
#include "engine/sequence/SequenceRegister.h"
#include "engine/sequence/SequenceLoad.h"

#include "engine/audio/AudioRegister.h"
#include "engine/room/RoomRegister.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/AnimCurveBuiltins.h"
#include "engine/sequence/SequenceAudio.h"
#include "engine/sequence/SequenceBuiltins.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/SpriteRegister.h"

namespace {

BuiltinGroupRegister g_resourceBeforeSequences = nullptr;

const BuiltinListEntry kAnimCurveBuiltins[] = {
    {"animcurve_get", &F_AnimcurveGet, 1},
    {"animcurve_get_channel", &F_AnimcurveGetChannel, 2},
    {"animcurve_get_channel_index", &F_AnimcurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", &F_AnimcurveChannelEvaluate, 2},
    {"animcurve_create", &F_AnimcurveCreate, 0},
    {"animcurve_destroy", &F_AnimcurveDestroy, 1},
    {"animcurve_exists", &F_AnimcurveExists, 1},
    {"animcurve_channel_new", &F_AnimcurveChannelNew, 0},
    {"animcurve_point_new", &F_AnimcurvePointNew, 0},
};

// The Resource group as the areas below list it, with the curve and
// sequence bodies.
void ResourceWithCurves() {
  if (g_resourceBeforeSequences) g_resourceBeforeSequences();
  for (const BuiltinListEntry& e : kAnimCurveBuiltins) BuiltinFunction_Replace(e.name, e.function);
  SequenceBuiltins_Replace();
}

void InstallCurveAssetHooks() {
  AssetKindHooks& curves = Asset_Hooks.kinds[ASSET_ANIMCURVE];
  curves.find = &AnimCurveTable::FindByName;
  curves.exists = &AnimCurveTable::Exists;
  curves.name = &AnimCurveTable::GetName;
  curves.collectIds = &AnimCurveTable::ListIds;
  Asset_Hooks.animCurveTable = [](int32_t* count) -> void* const* {
    *count = AnimCurveTable::slotCount;
    return reinterpret_cast<void* const*>(AnimCurveTable::curves);
  };
}

}  // namespace

void Sequence_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Room_Register();
  Sprite_Register();
  Audio_Register();
  DataFile_SetChunkLoader(DataFile_Tag("ACRV"), &AnimCurveTable_LoadChunk);
  g_resourceBeforeSequences = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithCurves);
  InstallCurveAssetHooks();
  SequencePlayback_InstallHooks();
  Particle_InstallHooks();
  SequenceAudio_InstallHooks();
  SequenceElements_InstallHooks();
  SequenceSprite_InstallHooks();
}
