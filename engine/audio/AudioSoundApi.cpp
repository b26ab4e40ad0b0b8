// Entry points that act on sounds. Ids below 400,000 are assets, ids from
// 400,000 instances; the threshold alone tells them apart. An instance is a
// voice that is active and not stopping.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/SyncGroup.h"
#include "engine/audio/ZqrALState.h"

namespace {

// Resolves an integer id to an asset or a live voice and reads, changes or plays it. WithSound and
// GetFromSound choose one side by the id's range, while ForInstanceOrVoicesOf spreads an asset id
// over the asset's voices. Settings are stored on the asset or voice in the shared tables of
// ZqrAL_State, and those the renderer must hear at once are also sent to the voice's source,
// followed by SoundCheck. Creating a sound fills the slot, name and group tables that the later
// lookups depend on.
const char kSoundFile[] = "runner/ZqrAL/src/Audio_Main";

// True says only that the id lies in the instance range, not that a voice still has it. Negative
// ids fall on the asset side.
bool IsInstance(int32_t id) { return id >= kAudioInstanceIdBase; }
// Half-open range: kStreamIdBase itself already belongs to the first stream.
bool IsQueueId(int32_t id) { return id >= kQueueIdBase && id < kStreamIdBase; }
int32_t SoundNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }
int32_t AssetMissing() { return AudioError_NotFound("Index did not map to an existing audio asset\n"); }
int32_t InstanceWithoutAsset() {
  return AudioError_Set(kAudioFailed, "Sound instance did not map to a valid audio asset\n");
}
int32_t QueueRefusesLooping() { return AudioError_NotFound("Audio queues do not support looping operations\n"); }

// The line is passed in because __LINE__ has to be expanded at the renderer call; expanded here,
// every report would name the same line.
void SoundCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kSoundFile, function, line);
}

// Can be null when the asset is gone, so callers test the result before they use it.
AudioAsset* VoiceAsset(const AudioNoise* voice) { return Audio_GetAsset(int32_t(voice->soundId)); }

// Every voice of an asset that is not stopping.
template <typename F>
void ForEachVoiceOf(int32_t assetId, F&& f) {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    // Whether a voice is active is not tested here, so a callback that cares has to test it, as
    // ZqrAL_AudioSetPitch does. The callback runs inside the walk and must not add or remove
    // entries of the voice table.
    if (!voice->stopping && voice->soundId == uint32_t(assetId)) f(voice);
  }
}

// The voice of an instance id, or none for an asset id or a stopped instance.
AudioNoise* InstanceVoice(int32_t id) { return IsInstance(id) ? Audio_FindNoiseByInstance(id) : nullptr; }

// Runs onVoice on an instance's voice or onAsset on an asset, by the id's
// range; a missing one is reported as the range's own error.
template <typename OnVoice, typename OnAsset>
int32_t WithSound(int32_t id, OnVoice&& onVoice, OnAsset&& onAsset) {
  // There is no fall-through between the ranges: 400,003 without a voice is reported as a missing
  // instance and is never tried as an asset. Both callbacks return the result code that the caller
  // sees.
  if (IsInstance(id)) {
    AudioNoise* voice = Audio_FindNoiseByInstance(id);
    if (!voice) return AudioError_NoSuchInstance();
    return onVoice(voice);
  }
  AudioAsset* asset = Audio_GetAsset(id);
  if (!asset) return AssetMissing();
  return onAsset(asset);
}

// *out := a property of an instance's voice or of an asset.
template <typename T, typename FromVoice, typename FromAsset>
int32_t GetFromSound(int32_t id, T* out, FromVoice&& fromVoice, FromAsset&& fromAsset) {
  // Tested before the lookup, so a null out-argument wins over a bad id. When the lookup fails,
  // *out keeps its old value.
  if (!out) return SoundNullOut();
  return WithSound(
      id,
      [&](const AudioNoise* voice) {
        *out = fromVoice(voice);
        return kAudioOk;
      },
      [&](const AudioAsset* asset) {
        *out = fromAsset(asset);
        return kAudioOk;
      });
}

// f on one instance's voice, or on every voice of an asset that is not stopping.
template <typename F>
int32_t ForInstanceOrVoicesOf(int32_t id, F&& f) {
  // An asset id cannot fail here: with no matching voices, or no such asset, f is simply not run
  // and the result is kAudioOk. Only a missing instance is an error.
  if (!IsInstance(id)) {
    ForEachVoiceOf(id, f);
    return kAudioOk;
  }
  AudioNoise* voice = Audio_FindNoiseByInstance(id);
  if (!voice) return AudioError_NoSuchInstance();
  f(voice);
  return kAudioOk;
}

// Sends the effective pitch, not the stored one, so callers must store the new value first.
void SendPitch(AudioNoise* voice) {
  zqralSourcef(voice->SourceId(), AL_PITCH, voice->GetEffectivePitch());
  SoundCheck("Setting source pitch", "ZqrAL_AudioSetPitch", __LINE__);
}

}  // namespace

int32_t ZqrAL_AudioCreate(const SoundDescription* description, int32_t* index) {
  if (!description || !index) return SoundNullOut();
  ZqrALState& s = ZqrAL_State();
  AudioAsset* asset = new AudioAsset();
  // The asset is set up before a slot is sought, so the failure path below has to destroy it
  // again.
  asset->Setup(*description);
  auto empty = std::find(s.sounds.begin(), s.sounds.end(), nullptr);
  size_t slot = 0;
  if (empty != s.sounds.end()) {
    slot = size_t(empty - s.sounds.begin());
    // A slot without an asset but with a name still on record is refused. With sounds {A, null, C}
    // and a name left at 1, the search stops at slot 1 and the call fails without trying further
    // slots.
    if (slot < s.soundNames.size() && !s.soundNames[slot].empty()) {
      AudioAsset_Destroy(asset);
      return AudioError_Set(kAudioFailed, "Audio index already contains asset data\n");
    }
    s.sounds[slot] = asset;
    // The name table may be shorter than the sound table, so it is grown before slot is used as an
    // index.
    if (s.soundNames.size() <= slot) s.soundNames.resize(slot + 1);
    s.soundNames[slot] = asset->name;
  } else {
    slot = s.sounds.size();
    s.sounds.push_back(asset);
    // After the push slot + 1 equals the number of sounds, which brings both tables to the same
    // length and keeps one index valid for both.
    s.soundNames.resize(slot + 1);
    s.soundNames[slot] = asset->name;
  }
  // ZqrAL_AudioFind searches this map and not soundNames, so a sound missing from it could not be
  // found by name.
  s.soundSlots.emplace(asset->name, int32_t(slot));
  // The group is optional: when none has this number, the asset is still created and only goes
  // unlisted there.
  if (AudioGroup* group = AudioGroupMap_Find(int32_t(asset->audioGroup))) AudioGroup_AddAsset(group, asset);
  *index = int32_t(slot);
  return kAudioOk;
}

// An instance counts as existing only while it is playing, an asset as long as its slot is filled.
// A missing asset gives false with kAudioOk, not an error.
int32_t ZqrAL_AudioExists(int32_t id, bool* exists) {
  if (!exists) return SoundNullOut();
  *exists = IsInstance(id) ? Audio_NoiseIsPlaying(Audio_FindNoiseByInstance(id)) : Audio_GetAsset(id) != nullptr;
  return kAudioOk;
}

int32_t ZqrAL_AudioGetCount(int32_t* count) {
  if (!count) return SoundNullOut();
  // Counting through the list keeps the two calls in agreement, at the price of a temporary vector
  // for each call.
  std::vector<int32_t> ids;
  ZqrAL_AudioList(&ids);
  *count = int32_t(ids.size());
  return kAudioOk;
}

int32_t ZqrAL_AudioList(std::vector<int32_t>* ids) {
  if (!ids) return SoundNullOut();
  ids->clear();
  const ZqrALState& s = ZqrAL_State();
  const std::pair<const std::vector<AudioAsset*>*, int32_t> tables[] = {
      {&s.sounds, 0}, {&s.bufferSounds, kBufferSoundIdBase}, {&s.queues, kQueueIdBase}, {&s.streams, kStreamIdBase}};
  for (const auto& [table, base] : tables) {
    // An id is the table's base plus the slot, so slot 2 of the streams becomes kStreamIdBase + 2.
    // Empty slots are skipped, but still count in the numbering of those after them.
    for (size_t i = 0; i < table->size(); ++i) {
      if ((*table)[i]) ids->push_back(base + int32_t(i));
    }
  }
  return kAudioOk;
}

int32_t ZqrAL_AudioFind(const char* name, int32_t* index) {
  if (!name || !index) return SoundNullOut();
  const auto& slots = ZqrAL_State().soundSlots;
  auto it = slots.find(name);
  if (it == slots.end()) return AudioError_Set(kAudioInvalidValue, "Name did not map to an existing audio asset\n");
  *index = it->second;
  return kAudioOk;
}

int32_t ZqrAL_AudioGetName(int32_t id, std::string* name) {
  if (!name) return SoundNullOut();
  int32_t assetId = id;
  if (IsInstance(id)) {
    const AudioNoise* voice = Audio_FindNoiseByInstance(id);
    if (!voice) return AudioError_NoSuchInstance();
    assetId = int32_t(voice->soundId);
  }
  // The text may be null, and a std::string must not be assigned from a null pointer. An asset
  // without a name therefore gives an empty string and kAudioOk.
  const char* text = Audio_GetSoundName(assetId);
  *name = text ? text : "";
  return kAudioOk;
}

// The asset of an id: itself, or the asset of the instance's voice.
static int32_t SoundAssetOf(int32_t id, AudioAsset** asset, AudioNoise** voice) {
  // For an asset id *voice is left untouched, which is why callers start it at null.
  if (!IsInstance(id)) {
    *asset = Audio_GetAsset(id);
    return *asset ? kAudioOk : AssetMissing();
  }
  *voice = Audio_FindNoiseByInstance(id);
  if (!*voice) return AudioError_NoSuchInstance();
  *asset = VoiceAsset(*voice);
  return *asset ? kAudioOk : InstanceWithoutAsset();
}

int32_t ZqrAL_AudioGetDuration(int32_t id, float* seconds) {
  if (!seconds) return SoundNullOut();
  AudioAsset* asset = nullptr;
  AudioNoise* voice = nullptr;
  // Any non-zero result is an error and is passed on; this form relies on kAudioOk being zero.
  if (const int32_t r = SoundAssetOf(id, &asset, &voice)) return r;
  *seconds = float(asset->format.duration);
  return kAudioOk;
}

// Reads the current value of the gain ramp, so during a fade the result lies on the way and is not
// the target.
int32_t ZqrAL_AudioGetGain(int32_t id, float* gain) {
  return GetFromSound(
      id, gain, [](const AudioNoise* voice) { return voice->gain.current; },
      [](const AudioAsset* asset) { return asset->gain.current; });
}

// Gives the voice's own pitch, which can differ from the effective pitch that SendPitch hands to
// the renderer.
int32_t ZqrAL_AudioGetPitch(int32_t id, float* pitch) {
  return GetFromSound(
      id, pitch, [](const AudioNoise* voice) { return voice->pitch; },
      [](const AudioAsset* asset) { return asset->pitch; });
}

int32_t ZqrAL_AudioGetGroupId(int32_t id, int32_t* group) {
  if (!group) return SoundNullOut();
  AudioAsset* asset = nullptr;
  AudioNoise* voice = nullptr;
  if (const int32_t r = SoundAssetOf(id, &asset, &voice)) return r;
  *group = int32_t(asset->audioGroup);
  return kAudioOk;
}

int32_t ZqrAL_AudioGetIdFromVoice(int32_t id, int32_t* assetId) {
  if (!assetId) return SoundNullOut();
  // InstanceVoice gives null for asset ids too, so they get the missing-instance error here.
  const AudioNoise* voice = InstanceVoice(id);
  if (!voice) return AudioError_NoSuchInstance();
  *assetId = int32_t(voice->soundId);
  return kAudioOk;
}

int32_t ZqrAL_AudioGetListenerMask(int32_t id, uint32_t* mask) {
  if (!mask) return SoundNullOut();
  // The mask belongs to voices alone. An asset id returns kAudioOk and leaves *mask as it was, so
  // the caller should give it a starting value.
  if (!IsInstance(id)) return kAudioOk;
  const AudioNoise* voice = Audio_FindNoiseByInstance(id);
  if (!voice) return AudioError_NoSuchInstance();
  *mask = voice->listenerMask;
  return kAudioOk;
}

int32_t ZqrAL_AudioGetType(int32_t id, int32_t* type) {
  if (!type) return SoundNullOut();
  const AudioAsset* asset = Audio_GetAsset(id);
  if (!asset) return AssetMissing();
  *type = asset->streamed ? 1 : 0;
  return kAudioOk;
}

int32_t ZqrAL_AudioGetStreamPath(int32_t id, std::string* path) {
  if (!path) return SoundNullOut();
  const AudioAsset* asset = Audio_GetAsset(id);
  if (!asset) return AssetMissing();
  *path = asset->filePath;
  return kAudioOk;
}

int32_t ZqrAL_AudioGetPlaybackPosition(int32_t id, float* seconds) {
  if (!seconds) return SoundNullOut();
  const AudioNoise* voice = nullptr;
  if (IsInstance(id)) {
    voice = Audio_FindNoiseByInstance(id);
  } else if (IsQueueId(id)) {
    // A queue is asked through its voice, since the position lies in what is being played and not
    // in the asset.
    voice = Audio_FindNoiseBySound(id);
  } else if (id >= 0) {
    // Assets answer with the position at which new plays start. A negative id skips this branch,
    // keeps the null voice and ends as a missing instance.
    const AudioAsset* asset = Audio_GetAsset(id);
    if (!asset) return AssetMissing();
    *seconds = asset->defaultStartPosition;
    return kAudioOk;
  }
  if (!voice) return AudioError_NoSuchInstance();
  const AudioAsset* asset = VoiceAsset(voice);
  if (!asset) return InstanceWithoutAsset();
  int32_t state = 0;
  zqralGetSourcei(voice->SourceId(), AL_SOURCE_STATE, &state);
  SoundCheck("Getting source state", "ZqrAL_AudioGetPlaybackPosition", __LINE__);
  // A waiting source is answered from the stored offset instead of the renderer's. The value -1
  // means the voice has none of its own: with an asset default of 2.5, an offset of -1 gives 2.5
  // and an offset of 0 gives 0.
  if (state == AL_WAITING) {
    *seconds = voice->startOffset == -1.0f ? asset->defaultStartPosition : voice->startOffset;
    return kAudioOk;
  }
  float offset = 0.0f;
  zqralGetSourcef(voice->SourceId(), AL_SEC_OFFSET, &offset);
  SoundCheck("Getting source offset", "ZqrAL_AudioGetPlaybackPosition", __LINE__);
  *seconds = offset;
  return kAudioOk;
}

int32_t ZqrAL_AudioIsPlaying(int32_t id, bool* playing) {
  if (!playing) return SoundNullOut();
  if (IsInstance(id)) {
    *playing = Audio_NoiseIsPlaying(Audio_FindNoiseByInstance(id));
    return kAudioOk;
  }
  bool any = false;
  // Once one voice has answered true, the short circuit stops asking the rest. An asset without
  // voices, or an unknown asset id, gives false.
  ForEachVoiceOf(id, [&](AudioNoise* voice) { any = any || Audio_NoiseIsPlaying(voice); });
  *playing = any;
  return kAudioOk;
}

int32_t ZqrAL_AudioIsPaused(int32_t id, bool* paused) {
  if (!paused) return SoundNullOut();
  if (IsInstance(id)) {
    const AudioNoise* voice = Audio_FindNoiseByInstance(id);
    // A missing instance is an error here, whereas ZqrAL_AudioIsPlaying returns kAudioOk for it.
    if (!voice) return AudioError_NoSuchInstance();
    *paused = Audio_NoiseIsPaused(voice);
    return kAudioOk;
  }
  bool any = false;
  ForEachVoiceOf(id, [&](AudioNoise* voice) { any = any || Audio_NoiseIsPaused(voice); });
  *paused = any;
  return kAudioOk;
}

int32_t ZqrAL_AudioPlay(const SoundPlayParams* params, int32_t* instance) {
  if (!params || !instance) return SoundNullOut();
  AudioPlayRequest request;
  // The result of Play goes to *instance unexamined and the call returns kAudioOk whatever it is,
  // so a caller has to look at the instance as well.
  request.FromOptions(*params);
  *instance = request.Play();
  return kAudioOk;
}

int32_t ZqrAL_AudioPause(int32_t id) { return ForInstanceOrVoicesOf(id, Audio_PauseSoundNoise); }

int32_t ZqrAL_AudioResume(int32_t id) { return ForInstanceOrVoicesOf(id, Audio_ResumeSoundNoise); }

int32_t ZqrAL_AudioPauseAll() {
  SyncGroup_PauseAllPlaying();
  for (AudioNoise* voice : ZqrAL_State().voices) {
    // Only active is tested, so voices that are already stopping are paused too, unlike a pause by
    // asset id.
    if (voice->active) Audio_PauseSoundNoise(voice);
  }
  return kAudioOk;
}

int32_t ZqrAL_AudioResumeAll() {
  SyncGroup_ResumeAllPaused();
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (voice->active) Audio_ResumeSoundNoise(voice);
  }
  return kAudioOk;
}

int32_t ZqrAL_AudioStop(int32_t id) {
  if (IsInstance(id)) {
    // A missing instance is not reported: stopping something that has already ended returns
    // kAudioOk.
    Audio_StopSoundNoise(Audio_FindNoiseByInstance(id), false);
    return kAudioOk;
  }
  ForEachVoiceOf(id, [](AudioNoise* voice) { Audio_StopSoundNoise(voice, false); });
  return kAudioOk;
}

int32_t ZqrAL_AudioStopAll(bool immediately) {
  // Neither active nor stopping is tested, so an immediate stop also reaches voices that are still
  // on their way out from a gentler one.
  for (AudioNoise* voice : ZqrAL_State().voices) Audio_StopSoundNoise(voice, immediately);
  return kAudioOk;
}

int32_t ZqrAL_AudioSetGain(int32_t id, double gain, double milliseconds) {
  // Written as a positive test so that NaN ends at 0 along with negatives: -0.5 and NaN both give
  // 0, while 0.5 passes.
  const float g = gain > 0.0 ? Audio_ToFloat(gain) : 0.0f;
  return WithSound(
      id,
      [&](AudioNoise* voice) {
        Audio_SetNoiseGain(voice, g, milliseconds);
        return kAudioOk;
      },
      [&](AudioAsset* asset) {
        // NaN compares unequal to zero and would otherwise count as a ramp time. Zero and NaN set
        // the gain at once; other times start a ramp.
        if (milliseconds != 0.0 && !std::isnan(milliseconds))
          AudioGainRamp_Set(&asset->gain, g, milliseconds);
        else
          setGainForSoundImmediate(id, g);
        return kAudioOk;
      });
}

int32_t ZqrAL_AudioSetPitch(int32_t id, double pitch) {
  // Keeps the pitch above zero: 0, negatives and NaN all become FLT_MIN.
  const float p = pitch > double(FLT_MIN) ? Audio_ToFloat(pitch) : FLT_MIN;
  return WithSound(
      id,
      [&](AudioNoise* voice) {
        voice->pitch = p;
        SendPitch(voice);
        return kAudioOk;
      },
      [&](AudioAsset* asset) {
        asset->pitch = p;
        // The voices keep their own pitch; only their effective pitch is sent again. Inactive
        // voices are skipped because ForEachVoiceOf lets them through.
        ForEachVoiceOf(id, [](AudioNoise* voice) {
          if (voice->active) SendPitch(voice);
        });
        return kAudioOk;
      });
}

int32_t ZqrAL_AudioSetPlaybackPosition(int32_t id, double seconds) {
  // Negative values and NaN become the start of the sound.
  const double s = seconds > 0.0 ? seconds : 0.0;
  if (!IsInstance(id)) {
    if (IsQueueId(id)) return AudioError_NotFound("Audio queues do not support seek operations\n");
    AudioAsset* asset = Audio_GetAsset(id);
    if (!asset) return AssetMissing();
    // The position must lie strictly before the end: with a duration of 3.0, 2.9 is accepted and
    // 3.0 refused. The negated form also refuses a NaN duration, and a duration of 0 refuses even
    // position 0.
    if (!(asset->format.duration > s)) {
      return AudioError_Set(kAudioInvalidValue, "Audio playback position cannot be greater than its duration\n");
    }
    // Moves only the default start; voices already playing the asset are not sought.
    asset->defaultStartPosition = Audio_ToFloat(s);
    return kAudioOk;
  }
  AudioNoise* voice = Audio_FindNoiseByInstance(id);
  if (!voice) return AudioError_NoSuchInstance();
  const AudioAsset* asset = VoiceAsset(voice);
  if (!asset) return InstanceWithoutAsset();
  int32_t state = 0;
  zqralGetSourcei(voice->SourceId(), AL_SOURCE_STATE, &state);
  SoundCheck("Getting source state", "ZqrAL_AudioSetPlaybackPosition", __LINE__);
  // ZqrAL_AudioGetPlaybackPosition reads this field while the source waits, so without it a seek
  // before the start would not show there.
  if (state == AL_WAITING) voice->startOffset = Audio_ToFloat(s);
  // A stream's position depends on its decoder, so the seek is posted as a message under the
  // instance id. Other voices have their source offset set directly.
  if (asset->PlaysThroughStream()) {
    StreamMessage seek;
    seek.kind = kStreamMessageSeek;
    seek.seconds = s;
    AudioStreamSystem_PostMessage(int32_t(voice->instanceId), seek);
  } else {
    zqralSourcef(voice->SourceId(), AL_SEC_OFFSET, Audio_ToFloat(s));
    SoundCheck("Setting source offset", "ZqrAL_AudioSetPlaybackPosition", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_AudioSetListenerMask(int32_t id, uint32_t mask) {
  AudioNoise* voice = InstanceVoice(id);
  if (!voice) return AudioError_NoSuchInstance();
  // Stored as well as sent, because ZqrAL_AudioGetListenerMask reads the voice and does not ask
  // the renderer.
  voice->listenerMask = mask;
  zqralSourceListenerMask(voice->SourceId(), mask);
  SoundCheck("Setting source listener mask", "ZqrAL_AudioSetListenerMask", __LINE__);
  return kAudioOk;
}

int32_t ZqrAL_AudioGetLoopStart(int32_t id, double* seconds) {
  return GetFromSound(
      id, seconds, [](const AudioNoise* voice) { return voice->GetLoopStart(); },
      [](const AudioAsset* asset) { return asset->GetLoopStart(); });
}

int32_t ZqrAL_AudioGetLoopEnd(int32_t id, double* seconds) {
  return GetFromSound(
      id, seconds, [](const AudioNoise* voice) { return voice->GetLoopEnd(); },
      [](const AudioAsset* asset) { return asset->GetLoopEnd(); });
}

int32_t ZqrAL_AudioGetLoopState(int32_t id, bool* loop) {
  if (!loop) return SoundNullOut();
  const AudioNoise* voice = InstanceVoice(id);
  if (!voice) return AudioError_NoSuchInstance();
  *loop = voice->GetLoopState();
  return kAudioOk;
}

// Loop start (true) or end of an asset and its voices, or of one instance.
static int32_t SetSoundLoopPoint(int32_t id, double seconds, bool start) {
  return WithSound(
      id,
      [&](AudioNoise* voice) -> int32_t {
        const AudioAsset* asset = VoiceAsset(voice);
        if (!asset) return InstanceWithoutAsset();
        // The queue test comes before any change, so a refused call leaves the loop points alone.
        if (asset->playQueue) return QueueRefusesLooping();
        start ? SetLoopStart(voice, seconds) : SetLoopEnd(voice, seconds);
        return kAudioOk;
      },
      [&](AudioAsset* asset) -> int32_t {
        if (asset->playQueue) return QueueRefusesLooping();
        // Loop points on an asset need a known length; the negated test refuses zero, negative and
        // NaN durations.
        if (!(asset->format.duration > 0.0))
          return AudioError_Set(kAudioFailed, "Audio asset did not have a valid duration\n");
        start ? AudioAsset_SetLoopStart(asset, seconds) : AudioAsset_SetLoopEnd(asset, seconds);
        // Read back after setting, so the voices receive the value the asset now holds, even if it
        // differs from the argument.
        const double value = start ? asset->GetLoopStart() : asset->GetLoopEnd();
        // Walks the table itself instead of using ForEachVoiceOf, so stopping voices get the new
        // loop point too.
        for (AudioNoise* voice : ZqrAL_State().voices) {
          if (voice->soundId != uint32_t(id)) continue;
          start ? SetLoopStart(voice, value) : SetLoopEnd(voice, value);
        }
        return kAudioOk;
      });
}

int32_t ZqrAL_AudioSetLoopStart(int32_t id, double seconds) { return SetSoundLoopPoint(id, seconds, true); }
int32_t ZqrAL_AudioSetLoopEnd(int32_t id, double seconds) { return SetSoundLoopPoint(id, seconds, false); }

int32_t ZqrAL_AudioSetLoopState(int32_t id, bool loop) {
  // The loop state is set per voice, so asset ids are refused as missing instances; loop points,
  // in contrast, can be set on assets.
  AudioNoise* voice = InstanceVoice(id);
  if (!voice) return AudioError_NoSuchInstance();
  const AudioAsset* asset = VoiceAsset(voice);
  if (!asset) return InstanceWithoutAsset();
  if (asset->playQueue) return QueueRefusesLooping();
  SetLoopState(voice, loop);
  return kAudioOk;
}
