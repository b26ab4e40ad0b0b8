// Sound assets: what the library can play, in four tables addressed by one
// sound id whose hundred-thousands digit names the table. A freed asset
// leaves an empty slot, so ids stay stable. An asset's renderer buffer id is
// -1 or 0 when it has none; otherwise it names a live renderer buffer that
// the asset alone deletes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioGainRamp.h"

struct AudioNoise;

struct AudioAssetFormat {
  double duration = -1.0;
  uint32_t rate = 0;
  int32_t channels = 0;
};

// One data-file sound as its loader describes it.
struct SoundDescription {
  const char* name = nullptr;
  const char* filePath = nullptr;
  int32_t kind = 0;
  float volume = 1.0f;
  int32_t audioGroup = 0;
  int32_t dataIndex = 0;
  float duration = 0.0f;
};

struct AudioAsset {
  std::string name;
  AudioGainRamp gain;
  float pitch = 1.0f;
  double loopStart = 0.0;
  double loopEnd = 0.0;
  // Data-file sounds: the group's block for this sound, a 32-bit length and
  // that many bytes; dataImageSize is the size of the block the loader
  // handed over, against which the length is checked.
  const uint8_t* dataImage = nullptr;
  uint64_t dataImageSize = 0;
  int32_t hostBufferId = 0;
  uint32_t dataIndex = 0;
  int32_t rendererBuffer = -1;
  bool streamed = false;
  bool compressed = false;
  bool decodeOnLoad = false;
  const uint8_t* compressedData = nullptr;
  uint32_t compressedSize = 0;
  std::string filePath;
  AudioAssetFormat format;
  float defaultStartPosition = 0.0f;
  uint32_t audioGroup = 0;
  uint32_t queueFormat = 0;
  uint32_t queueChannels = 0;
  AudioNoise* queueVoice = nullptr;
  bool playQueue = false;
  bool queueEvents = false;

  // Fills a new record from a data-file sound's description.
  bool Setup(const SoundDescription& description);
  void ReadStreamInfo();
  double GetLoopStart() const { return loopStart; }
  double GetLoopEnd() const { return loopEnd; }
  bool PlaysThroughStream() const { return streamed || compressed; }
};

// Sound id tables.
enum : int32_t {
  kAssetIdsPerTable = 100000,
  kBufferSoundIdBase = 100000,
  kQueueIdBase = 200000,
  kStreamIdBase = 300000,
};

AudioAsset* Audio_GetAsset(int32_t soundId);
AudioAsset* Audio_GetStreamAsset(int32_t slot);
const char* Audio_GetSoundName(int32_t slot);

// Makes the asset playable from its data image.
void Prepare(AudioAsset* asset);
int32_t DecodeMemoryStream(AudioAsset* asset);
void FreeALBuffer(AudioAsset* asset);
// Frees the renderer buffer and the record. Voices are stopped by the caller.
void AudioAsset_Destroy(AudioAsset* asset);

double AudioAsset_GetPlayEnd(const AudioAsset* asset);
void AudioAsset_SetLoopStart(AudioAsset* asset, double seconds);
void AudioAsset_SetLoopEnd(AudioAsset* asset, double seconds);

void Audio_PrepareGroupSounds(int32_t group);
