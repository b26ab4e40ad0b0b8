// The audio area's start-up registration: the "Sound.." built-in group, the
// three audio chunk loaders, and the hooks through which the lower areas
// reach the façade (start-up in PrepareGame, the frame's tick and the
// sub-tick, the video's update in the draw step, game end, the start-up
// status event, the shutdown before game_change waits, the main bus
// variable, the options chunk's error mode and sound asset lookup).
// The library's own state is made on first use; its host functions are
// handed over by Audio_Init.
#include "engine/audio/AudioRegister.h"

#include "engine/audio/AudioAsset.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/interface/AudioBuiltinsList.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/audio/video/FfmpegVideoSource.h"
#include "engine/audio/video/VideoPlayer.h"
#include "engine/object/ObjectHooks.h"
#include "engine/platform/PlatformRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/ProcessChange.h"
#include "engine/run/RunRegister.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"

namespace {

void AudioAssetCollectIds(int32_t** list, int32_t* count, int32_t* capacity) {
  std::vector<int32_t> ids;
  Audio_SoundList(&ids);
  for (int32_t id : ids) AssetIdList_Append(list, count, capacity, id);
}

void InstallAudioAssetHooks() {
  AssetKindHooks& sounds = Asset_Hooks.kinds[ASSET_SOUND];
  // A name of another kind is tried here too (asset_get_index walks the
  // kinds), so a miss answers -1 without the sound call's error.
  sounds.find = [](const char* name) {
    if (!Audio_IsInitialised() || name == nullptr) return -1;
    const auto& slots = ZqrAL_State().soundSlots;
    const auto found = slots.find(name);
    return found == slots.end() ? -1 : found->second;
  };
  sounds.exists = [](int32_t index) { return Audio_IsInitialised() && Audio_SoundExists(index); };
  sounds.name = [](int32_t index) { return Audio_IsInitialised() ? Audio_GetSoundName(index) : nullptr; };
  sounds.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    if (Audio_IsInitialised()) AudioAssetCollectIds(list, count, capacity);
  };
}

// game_change hands the output device to the new process: the video's sound
// feed and the library go before the parent waits for it.
void (*g_shutdownServicesBeforeAudio)() = nullptr;
void AudioShutdownForProcessChange() {
  if (g_shutdownServicesBeforeAudio) g_shutdownServicesBeforeAudio();
  VideoPlayer_Free();
  if (Audio_IsInitialised()) Audio_Quit();
}

}  // namespace

void Audio_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Platform_Register();
  Run_Register();
  BuiltinGroup_Install(BUILTIN_GROUP_SOUND, &AudioBuiltins_RegisterGroup);
  DataFile_SetChunkLoader(DataFile_Tag("SOND"), &SOND_Load);
  DataFile_SetChunkLoader(DataFile_Tag("AUDO"), &AUDO_Load);
  DataFile_SetChunkLoader(DataFile_Tag("AGRP"), &AGRP_Load);
  GameData_Hooks.audioInit = &Audio_Init;
  Run_Hooks.audioTick = &Audio_Tick;
  // A start that failed before the audio start-up has nothing to stop.
  Run_Hooks.audioStopAll = [] {
    if (Audio_IsInitialised()) Audio_SoundStopAll(1);
  };
  Run_Hooks.audioStatusEvent = &Audio_SendSystemStatusEvent;
  Run_Hooks.videoUpdate = &VideoPlayer_Update;
  g_shutdownServicesBeforeAudio = ProcessChange_Hooks.shutdownServices;
  ProcessChange_Hooks.shutdownServices = &AudioShutdownForProcessChange;
  Object_Hooks.audioSubTick = &Audio_SubTick;
  GameOptions_Hooks.setAudioThrowOnError = [](bool on) { Audio_ThrowOnError = on; };
  BuiltinVariable_Hooks.audioBusMain = [](RValue* out) {
    if (AudioBusStruct* bus = AudioBus_Main()) RValue_InitObject(out, bus);
  };
  InstallAudioAssetHooks();
  VideoPlayer_InstallHooks();
  VideoSource_Factory = &FfmpegVideoSource_Create;
}
