// Audio groups as the voices see them: a group's state decides whether its
// sounds may play, its gain scales every voice of its sounds. Group 0 always
// counts as loaded. The map owns its groups; ids are stable while it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioGainRamp.h"

struct AudioAsset;

enum : int32_t {
  kAudioGroupUnloaded = 0,
  kAudioGroupLoading = 1,
  kAudioGroupLoaded = 2,
  kAudioGroupUnloading = 3,
};

struct AudioGroup {
  int32_t state = kAudioGroupUnloaded;
  int32_t id = 0;
  std::string name;
  std::vector<AudioAsset*> assets;
  AudioGainRamp gain;
};

AudioGroup* AudioGroupMap_Find(int32_t id);
// True for group 0 whatever its state and for a Loaded group.
bool AudioGroupMap_IsLoaded(int32_t id);
// False while any active voice plays a sound of the group.
bool Audio_IsGroupIdle(int32_t group);
