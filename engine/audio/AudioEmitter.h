// Emitters: positioned sound sources that scripts create and move. The
// emitter table only grows before shutdown; a freed emitter keeps its slot
// (in use cleared) and is handed out again, so an id names the same record
// for the life of the library. A voice on an emitter sits in its voice list
// (an entry may be empty) and links back to it; both links are cleared
// together.
#pragma once

#include <cstdint>
#include <vector>

struct AudioNoise;
struct AudioMixerBus;

struct AudioEmitter {
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  bool inUse = false;
  float falloffReference = 100.0f;
  float falloffMaximum = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  uint32_t listenerMask = 1;
  std::vector<AudioNoise*> voices;
  AudioMixerBus* bus = nullptr;
};

// The emitter in use with that id, or null (-1, past the table, freed).
AudioEmitter* Audio_FindEmitter(int32_t id);
// Into the first entry that is empty or holds an inactive voice, else
// appended; returns the entry's position.
int32_t AudioEmitter_AddVoice(AudioEmitter* emitter, AudioNoise* voice);
// Clears the entry holding the voice and the voice's emitter link.
void AudioEmitter_RemoveVoice(AudioEmitter* emitter, AudioNoise* voice);
