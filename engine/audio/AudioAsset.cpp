// Sound assets: lookup by id, set-up from the data file's description,
// preparation of the data image and the loop-point rules. The data image
// comes from a data or group file: its length word is checked against the
// block it came in before anything reads past it.
#include "engine/audio/AudioAsset.h"

#include <cstring>
#include <memory>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/WavImage.h"
#include "engine/audio/ZqrALState.h"

namespace {

const char kAssetFile[] = "runner/ZqrAL/src/Audio_Main";

// Null covers a slot outside the table as well as an empty entry inside it, so callers need only
// one test.
AudioAsset* AssetSlot(const std::vector<AudioAsset*>& table, int32_t slot) {
  if (slot < 0 || size_t(slot) >= table.size()) return nullptr;
  return table[size_t(slot)];
}

}  // namespace

// An id packs a table number and a slot: the quotient by kAssetIdsPerTable picks the table and the
// remainder the slot. For example, 2 * kAssetIdsPerTable + 5 is slot 5 of the queues. Negative ids
// are refused first, since their remainder could not be a slot.
AudioAsset* Audio_GetAsset(int32_t soundId) {
  if (soundId < 0) return nullptr;
  ZqrALState& s = ZqrAL_State();
  const int32_t slot = soundId % kAssetIdsPerTable;
  switch (soundId / kAssetIdsPerTable) {
    case 1:
      return AssetSlot(s.bufferSounds, slot);
    case 2:
      return AssetSlot(s.queues, slot);
    case 3:
      return AssetSlot(s.streams, slot);
    default:
      return AssetSlot(s.sounds, slot);
  }
}

// Takes the bare slot in the streams table, not a full sound id as Audio_GetAsset does.
AudioAsset* Audio_GetStreamAsset(int32_t slot) { return AssetSlot(ZqrAL_State().streams, slot); }

// The pointer refers to the string held in the renderer state, so it lasts only while that entry
// is unchanged. An empty name is reported as null, like a missing slot.
const char* Audio_GetSoundName(int32_t slot) {
  const std::vector<std::string>& names = ZqrAL_State().soundNames;
  if (slot < 0 || size_t(slot) >= names.size() || names[size_t(slot)].empty()) return nullptr;
  return names[size_t(slot)].c_str();
}

// Clears the data image and the renderer buffer id without freeing anything, so an image has to be
// attached after this call and before Prepare.
bool AudioAsset::Setup(const SoundDescription& description) {
  name = description.name ? description.name : "";
  // Unlike the name, a missing path leaves the previous one in place.
  if (description.filePath) filePath = description.filePath;
  AudioGainRamp_Rest(gain, description.volume);
  pitch = 1.0f;
  dataIndex = uint32_t(description.dataIndex);
  audioGroup = uint32_t(description.audioGroup);
  dataImage = nullptr;
  dataImageSize = 0;
  rendererBuffer = 0;
  format.duration = double(description.duration);
  defaultStartPosition = 0.0f;
  const int32_t k = description.kind;
  // The kind decides the route through Prepare: 1 to 100 streams from the file, 102 stays
  // compressed in memory, 103 is decoded at load, and other kinds are loaded as a wave image. Kind
  // 103 leaves compressed false.
  decodeOnLoad = k == 103;
  streamed = k >= 1 && k <= 100;
  compressed = (k >= 1 && k <= 100) || k == 102;
  compressedData = nullptr;
  compressedSize = 0;
  return true;
}

// For a sound that is not streamed, Prepare must already have set compressedData and
// compressedSize. If the stream fails to open, the format keeps its earlier values.
void AudioAsset::ReadStreamInfo() {
  std::unique_ptr<CompressedAudioStream> stream;
  if (streamed)
    stream = std::make_unique<VorbisFileStream>(filePath.c_str());
  else
    stream = std::make_unique<VorbisMemoryStream>(compressedData, compressedSize);
  stream->Open();
  if (stream->GetState() != kStreamOpen) {
    Audio_Log(kAudioLogError, "%s", stream->ErrorText().c_str());
    return;
  }
  format.duration = stream->Info().duration;
  format.rate = uint32_t(stream->Info().rate);
  format.channels = stream->Info().channels;
  stream->Close();
}

void Prepare(AudioAsset* asset) {
  if (!asset || !asset->dataImage || asset->streamed) return;
  if (asset->dataImageSize < 4) {
    Audio_Log(kAudioLogError, "Error: Sound data of %s has no length\n", asset->name.c_str());
    return;
  }
  uint32_t length = 0;
  // Copied bytewise because the image need not be aligned for a 32-bit read.
  std::memcpy(&length, asset->dataImage, 4);
  // The size check above keeps the subtraction from wrapping. With a 100-byte block, a length of
  // 96 passes and 97 is refused.
  if (uint64_t(length) > asset->dataImageSize - 4) {
    Audio_Log(kAudioLogError, "Error: Sound data of %s claims %u bytes but its block holds %llu\n", asset->name.c_str(),
              length, static_cast<unsigned long long>(asset->dataImageSize - 4));
    return;
  }
  const uint8_t* data = asset->dataImage + 4;
  if (asset->decodeOnLoad) {
    asset->compressedData = data;
    asset->compressedSize = length;
    asset->rendererBuffer = DecodeMemoryStream(asset);
    // No buffer, nothing to own: flagging id 0 would only raise an error.
    if (asset->rendererBuffer != 0) {
      zqralBufferOwnData(asset->rendererBuffer);
      Audio_CheckRendererError("Flagging buffer", kAssetFile, "Prepare", __LINE__);
    }
    return;
  }
  if (asset->compressed) {
    asset->compressedData = data;
    asset->compressedSize = length;
    return;
  }
  // A failed attempt deletes the buffer it made, so nothing is left behind.
  const int32_t id = WavImage_Load(data, length);
  // The error check stands first so that it runs even when the id is 0; otherwise a pending error
  // could be blamed on a later call.
  if (Audio_CheckRendererError("Creating buffer from image", kAssetFile, "Prepare", __LINE__) != 0 || id == 0) {
    Audio_Log(kAudioLogError, "Error: Failed to create AL buffer from file image\n");
    return;
  }
  asset->rendererBuffer = id;
}

// Returns the id of a filled buffer, or 0 on failure. The buffer only references the samples, so
// Prepare then flags it as their owner.
int32_t DecodeMemoryStream(AudioAsset* asset) {
  Audio_Log(kAudioLogInfo, "Decoding %s...\n", asset->name.c_str());
  int32_t id = 0;
  zqralGenBuffers(1, &id);
  Audio_CheckRendererError("Generating buffer", kAssetFile, "DecodeMemoryStream", __LINE__);
  AudioChunk* chunk = VorbisDecodeMemory(asset->compressedData, asset->compressedSize);
  if (!chunk) {
    zqralDeleteBuffers(1, &id);
    return 0;
  }
  zqralBufferData(id, chunk->format, chunk->data, int32_t(chunk->filled), chunk->rate);
  if (Audio_CheckRendererError("Buffering data", kAssetFile, "DecodeMemoryStream", __LINE__) != 0) {
    // The buffer never took the samples: they would be lost with it.
    AudioChunk_FreeDecoded(chunk, true);
    zqralDeleteBuffers(1, &id);
    return 0;
  }
  AudioChunk_FreeDecoded(chunk, false);
  return id;
}

void FreeALBuffer(AudioAsset* asset) {
  if (!asset || !zqralIsBuffer(asset->rendererBuffer)) return;
  zqralDeleteBuffers(1, &asset->rendererBuffer);
  Audio_CheckRendererError("Deleting buffer", kAssetFile, "FreeALBuffer", __LINE__);
  // Forgets the old id, so that a later buffer given the same number cannot be deleted through
  // this asset.
  asset->rendererBuffer = -1;
}

void AudioAsset_Destroy(AudioAsset* asset) {
  if (!asset) return;
  FreeALBuffer(asset);
  // The ramp is a member of the asset, so it is cancelled while its memory still exists.
  AudioGainRamp_Cancel(&asset->gain);
  asset->queueVoice = nullptr;
  delete asset;
}

// A loop end of 0 means none is set: with a duration of 10, a loop end of 4 gives 4 and 0 gives
// 10. A negative duration means unknown and gives 0 whatever the loop end.
double AudioAsset_GetPlayEnd(const AudioAsset* asset) {
  if (asset->format.duration < 0.0) return 0.0;
  return asset->loopEnd > 0.0 ? asset->loopEnd : asset->format.duration;
}

void AudioAsset_SetLoopStart(AudioAsset* asset, double seconds) {
  double result = seconds;
  if (!(seconds >= 0.0)) {  // also NaN
    result = 0.0;
    Audio_Log(kAudioLogWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", result,
              seconds);
  } else {
    const double end = AudioAsset_GetPlayEnd(asset);
    // A start equal to the end is kept. With a loop end of 4, a start of 6 becomes 4; while the
    // duration is unknown, every positive start becomes 0.
    if (end < seconds) {
      result = end;
      Audio_Log(kAudioLogWarning,
                "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", seconds,
                end, end);
    }
  }
  asset->loopStart = result;
}

// Each loop point is clipped against the other's stored value, so order matters when both move.
// Taking a loop from 1-2 to 5-6 needs the end set first, or the start is clipped to 2; going back
// needs the start first.
void AudioAsset_SetLoopEnd(AudioAsset* asset, double seconds) {
  // Zero or less bypasses the loop start, so 0 can still clear the loop end when the start is
  // later.
  const double lower = seconds <= 0.0 ? 0.0 : asset->loopStart;
  const double upper = asset->format.duration > 0.0 ? asset->format.duration : 0.0;
  if (asset->format.duration < 0.0) {
    Audio_Log(kAudioLogWarning, "Warning: Asset duration is not currently known - using %f\n", 0.0);
  }
  double result = seconds;
  if (seconds < lower) {
    result = lower;
    Audio_Log(kAudioLogWarning,
              "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", seconds,
              result, lower);
  } else if (seconds > upper) {
    result = upper;
    Audio_Log(kAudioLogWarning, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n",
              seconds, result);
  } else if (!(seconds == seconds)) {
    // NaN passes neither bound: play to the end.
    result = 0.0;
  }
  asset->loopEnd = result;
}

// Covers only the sounds table. Images must be attached beforehand, as Prepare passes over assets
// without one.
void Audio_PrepareGroupSounds(int32_t group) {
  if (!AudioGroupMap_Find(group)) return;
  for (AudioAsset* asset : ZqrAL_State().sounds) {
    if (asset && asset->audioGroup == uint32_t(group)) Prepare(asset);
  }
}
