// Group lookups the voices need: whether a group's sounds may play and
// whether any of them still does.
#include "engine/audio/AudioGroup.h"

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/ZqrALState.h"

AudioGroup* AudioGroupMap_Find(int32_t id) {
  const auto& groups = ZqrAL_State().groups;
  auto it = groups.find(id);
  return it == groups.end() ? nullptr : it->second;
}

bool AudioGroupMap_IsLoaded(int32_t id) {
  if (id == 0) return true;
  const AudioGroup* group = AudioGroupMap_Find(id);
  return group && group->state == kAudioGroupLoaded;
}

bool Audio_IsGroupIdle(int32_t group) {
  for (const AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->active) continue;
    const AudioAsset* asset = Audio_GetAsset(int32_t(voice->soundId));
    if (asset && asset->audioGroup == uint32_t(group)) return false;
  }
  return true;
}
