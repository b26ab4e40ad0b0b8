// Voices: choosing one for a new instance, starting, stopping, pausing and
// querying it, and its gain. Voices are made lazily up to the voice count,
// and a voice's source index is its place in the vector, so every voice has
// its renderer source. Stealing takes the lowest-index voice of the lowest
// priority strictly below the new sound's, never a streamed voice for a
// sound held in memory.
#include "engine/audio/AudioNoise.h"

#include <algorithm>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

const char kVoiceFile[] = "runner/ZqrAL/src/Audio_Main";

// Queue ids fill a half-open range: kQueueIdBase belongs to it and kStreamIdBase does not.
bool IsQueueSoundId(uint32_t soundId) { return soundId >= uint32_t(kQueueIdBase) && soundId < uint32_t(kStreamIdBase); }

void VoiceCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kVoiceFile, function, line);
}

// Sends the full product and not the voice's own gain, since the source has one gain for all the
// factors.
void SendEffectiveGain(AudioNoise* voice, const char* function, int line) {
  zqralSourcef(voice->SourceId(), AL_GAIN, voice->GetEffectiveGain());
  VoiceCheck("Setting source gain", function, line);
}

}  // namespace

// A starting value only; Audio_SetupNoise overwrites it with the request's mask.
AudioNoise::AudioNoise() : listenerMask(ZqrAL_State().globalListenerMask) {}

// 0 stands for no source, and callers such as AudioMixer_MoveEmitter test for it before touching
// the renderer.
int32_t AudioNoise::SourceId() const {
  const std::vector<int32_t>& ids = ZqrAL_State().sourceIds;
  if (sourceIndex < 0 || size_t(sourceIndex) >= ids.size()) return 0;
  return ids[size_t(sourceIndex)];
}

void AudioNoise::CancelGainRamp() { AudioGainRamp_Cancel(&gain); }

// Multiplies four gains, taking a missing one as 1. A voice at 0.5 with an asset at 0.8, an
// emitter at 1 and a group at 0.5 gives 0.2. The group is found through the asset, so without an
// asset it drops out too. Ramped gains use their current value, so a fade in progress counts as
// far as it has got.
float AudioNoise::GetEffectiveGain() const {
  const AudioAsset* asset = Audio_GetAsset(int32_t(soundId));
  const float assetGain = asset ? asset->gain.current : 1.0f;
  const float emitterGain = emitter ? emitter->gain : 1.0f;
  const AudioGroup* group = asset ? AudioGroupMap_Find(int32_t(asset->audioGroup)) : nullptr;
  const float groupGain = group ? group->gain.current : 1.0f;
  return gain.current * assetGain * emitterGain * groupGain;
}

// Copies the voice's settings into a separate value for the decoding task, so it must be called
// after Audio_SetupNoise has filled the voice; changes made to the voice later do not reach the
// copy.
DecodeVoice DecodeVoice_Of(const AudioNoise& voice) {
  DecodeVoice d;
  d.instanceId = int32_t(voice.instanceId);
  d.sourceId = voice.SourceId();
  d.loop = voice.loop;
  d.loopStart = voice.loopStart;
  d.loopEnd = voice.loopEnd;
  d.startOffset = voice.startOffset;
  return d;
}

// --- the pool ----------------------------------------------------------------------

void Audio_CreateSources(int32_t count) {
  ZqrALState& s = ZqrAL_State();
  // Filled with 0 first, so an entry that receives no source reads as none through SourceId. The
  // length also caps how many voices Audio_GetSoundSourceToPlay will make.
  s.sourceIds.assign(size_t(std::max(count, 0)), 0);
  if (count > 0) zqralGenSources(count, s.sourceIds.data());
  VoiceCheck("Generating sources", "Audio_CreateSources", __LINE__);
}

// A voice that is fading out is skipped, so its instance id stops being found as soon as the stop
// is requested, while the source may still be heard.
AudioNoise* Audio_FindNoiseByInstance(int32_t instanceId) {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (voice->active && !voice->stopping && voice->instanceId == uint32_t(instanceId)) return voice;
  }
  return nullptr;
}

// Unlike the search by instance this does not ask for an active voice. A queue that has run dry or
// been stopped can therefore be found again on the voice it used last.
AudioNoise* Audio_FindNoiseBySound(int32_t soundId) {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->stopping && voice->soundId == uint32_t(soundId)) return voice;
  }
  return nullptr;
}

// Tries in order: the queue's own voice, an idle voice, a new voice, then a steal. The result
// still carries its previous settings, so Audio_SetupNoise has to follow. Null means the sound
// cannot be played now.
AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority) {
  const AudioAsset* asset = Audio_GetAsset(soundId);
  if (!asset) return nullptr;
  const bool throughStream = asset->PlaysThroughStream();
  if (asset->playQueue) {
    if (AudioNoise* voice = Audio_FindNoiseBySound(soundId)) {
      // An idle queue goes back to its own voice; one that is playing, paused or waiting blocks a
      // second instance.
      if (!Audio_NoiseIsPlaying(voice)) return voice;
      Audio_Log(kAudioLogWarning, "Warning: Can only play one instance of each audio queue.\n");
      return nullptr;
    }
  }
  ZqrALState& s = ZqrAL_State();
  for (AudioNoise* voice : s.voices) {
    if (IsQueueSoundId(voice->soundId)) {
      int32_t queued = 0;
      zqralGetSourcei(voice->SourceId(), AL_BUFFERS_QUEUED, &queued);
      VoiceCheck("Getting buffers queued", "Audio_GetSoundSourceToPlay", __LINE__);
      // Buffers still queued on the source belong to that queue, so the voice is not given to
      // another sound even when it is inactive.
      if (queued > 0) continue;
    }
    if (!voice->active && !voice->stopping) return voice;
  }
  // Never past the sources that exist, so every voice has one.
  const uint64_t count = std::min<uint64_t>(AudioStreamSystem_GetVoiceCount(), s.sourceIds.size());
  if (s.voices.size() < count) {
    AudioNoise* voice = new AudioNoise();
    // The index is taken before the push, so it equals the voice's place in the vector, and its
    // source is the entry at that same place.
    voice->sourceIndex = int32_t(s.voices.size());
    s.voices.push_back(voice);
    return voice;
  }
  if (s.voices.empty()) return nullptr;
  AudioNoise* choice = nullptr;
  float limit = priority;
  for (AudioNoise* voice : s.voices) {
    // The limit drops with each find. With priorities 3, 1, 1 and a new sound at 2, the second
    // voice is chosen and lowers the limit to 1, which the third does not beat. A sound at 1 would
    // steal nothing, as equal priority is not enough.
    if (voice->priority < limit && (!voice->streamed || throughStream)) {
      choice = voice;
      limit = voice->priority;
    }
  }
  // Stopped at once and not faded, so the source is halted and the voice has left its emitter
  // before the new sound is set up on it.
  if (choice) Audio_StopSoundNoise(choice, true);
  return choice;
}

// --- a play ------------------------------------------------------------------------

void AudioPlayRequest::Init(int32_t id, float newPriority, bool newLoop) {
  kind = 0;
  SetAsset(id, -1, newPriority, newLoop);
}

// Puts gain, offset and pitch back to their defaults, so callers must apply their own values
// afterwards. The kind and the position fields are not touched.
void AudioPlayRequest::SetAsset(int32_t id, int32_t newEmitterIndex, float newPriority, bool newLoop) {
  soundId = uint32_t(id);
  asset = Audio_GetAsset(id);
  emitterIndex = newEmitterIndex;
  emitter = Audio_FindEmitter(newEmitterIndex);
  priority = newPriority;
  loop = newLoop;
  gain = 1.0f;
  startOffset = -1.0f;
  pitch = 1.0f;
  listenerMask = emitter ? emitter->listenerMask : 1u;
}

// Same limits as the listener's conversion: 1e39 gives the largest float and -1e39 its negative,
// while values in range are simply rounded to float.
float Audio_ToFloat(double value) {
  if (value > 3.4028234663852886e38) return 3.4028235e38f;
  if (value < -3.4028234663852886e38) return -3.4028235e38f;
  return float(value);
}

void AudioPlayRequest::FromOptions(const SoundPlayParams& options) {
  // Must come first, because it resets the gain, offset, pitch and listener mask that the lines
  // below fill from the options.
  SetAsset(options.sound, options.emitter, Audio_ToFloat(options.priority), options.loop);
  kind = options.kind;
  gain = Audio_ToFloat(options.gain);
  startOffset = Audio_ToFloat(options.offset);
  pitch = Audio_ToFloat(options.pitch);
  listenerMask = options.listenerMask;
  x = options.x;
  y = options.y;
  z = options.z;
  referenceDistance = options.falloffReference;
  maxDistance = options.falloffMaximum;
  falloffFactor = options.falloffFactor;
}

// A missing asset is refused silently; an unloaded group and an unusable emitter are logged. Only
// kind 2 needs an emitter, which must both exist and be in use.
bool AudioPlayRequest::IsRefused() const {
  if (!asset) return true;
  if (!AudioGroupMap_IsLoaded(int32_t(asset->audioGroup))) {
    Audio_Log(kAudioLogError, "Error: Audio group for %s (%d) is not loaded\n", asset->name.c_str(),
              int32_t(asset->audioGroup));
    return true;
  }
  if (kind == 2) {
    if (!emitter) {
      Audio_Log(kAudioLogError, "Error: No emitter found for index %d\n", emitterIndex);
      return true;
    }
    if (!emitter->inUse) {
      Audio_Log(kAudioLogError, "Error: Emitter %d is inactive\n", emitterIndex);
      return true;
    }
  }
  return false;
}

// Returns the new instance id, or -1. The refusal test comes before the choice of a voice, so a
// play that is turned down there cannot cost another sound its voice.
int32_t AudioPlayRequest::Play() {
  if (IsRefused()) return -1;
  AudioNoise* voice = Audio_GetSoundSourceToPlay(int32_t(soundId), priority);
  if (!voice) return -1;
  Audio_SetupNoise(voice, *this);
  if (!Audio_StartSoundNoise(asset, voice)) return -1;
  // Registered only after a successful start, so a failed one leaves no entry. Queues are left out
  // here, and Audio_StopSoundNoise likewise skips its mark for them.
  if (!asset->playQueue) PlaybackEndedQueue_Register(voice->sourceIndex, int32_t(voice->instanceId), int32_t(soundId));
  return int32_t(voice->instanceId);
}

// Fills the voice but does not make it active; Audio_StartSoundNoise does that on success.
void Audio_SetupNoise(AudioNoise* voice, const AudioPlayRequest& request) {
  ZqrALState& s = ZqrAL_State();
  voice->stopping = false;
  // Each play gets a fresh id, so an id held from the voice's previous sound no longer finds it.
  voice->instanceId = s.nextInstanceId++;
  voice->soundId = request.soundId;
  voice->priority = request.priority;
  voice->startOffset = request.startOffset;
  voice->pitch = request.pitch;
  voice->listenerMask = request.listenerMask;
  voice->emitter = request.emitter;
  const AudioAsset* asset = request.asset;
  // A queue is never looped, whatever the request asks.
  voice->loop = request.loop && !(asset && asset->playQueue);
  // A ramp time of 0 sets the gain at once and replaces any ramp left over from the voice's last
  // sound.
  AudioGainRamp_Set(&voice->gain, request.gain, 0.0);
  voice->loopStart = asset ? asset->GetLoopStart() : 0.0;
  voice->loopEnd = asset ? asset->GetLoopEnd() : 0.0;
  // The pitch limit depends on it, and a reused voice still carries the
  // flag of its last sound until the start.
  voice->streamed = asset && asset->PlaysThroughStream();
  if (request.kind == 2 && request.emitter) AudioEmitter_AddVoice(request.emitter, voice);
  // Runs last because it is handed the voice with the fields above already filled in.
  ConfigureSource(voice, request);
}

// Takes one of three routes: a queue plays what its source has, a streamed sound needs a decoding
// task, and a sound in memory needs a renderer buffer. If the chosen route has nothing to play,
// the voice is not made active and the result is false.
bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* voice) {
  const int32_t source = voice->SourceId();
  bool started = false;
  if (asset->playQueue) {
    // Set just before the play call, since zqralSourcePlay itself takes only the source.
    ZqrOpenAL_SetPlayListenerMask(voice->listenerMask);
    zqralSourcePlay(source);
    VoiceCheck("Playing source", "Audio_StartSoundNoise", __LINE__);
    started = true;
  } else if (asset->PlaysThroughStream()) {
    // Without a decoding task the source would wait for data for ever.
    if (DecodingTask* task = DecodingTask_Create(asset, DecodeVoice_Of(*voice))) {
      // Handed over before the source starts, so the data is already on its way when playback
      // begins.
      AudioStreamSystem_AddTask(task);
      zqralSourcePlay(source);
      VoiceCheck("Playing source", "Audio_StartSoundNoise", __LINE__);
      started = true;
    }
  } else if (asset->rendererBuffer > 0) {
    zqralBufferName(asset->rendererBuffer, asset->name.c_str());
    VoiceCheck("Setting source buffer name", "Audio_StartSoundNoise", __LINE__);
    zqralSourcePlay(source);
    VoiceCheck("Playing source", "Audio_StartSoundNoise", __LINE__);
    started = true;
  }
  if (started) {
    voice->streamed = asset->PlaysThroughStream();
    voice->active = true;
    return true;
  }
  // Undoes the attachment made by Audio_SetupNoise, so the emitter does not keep a voice that
  // never started.
  if (voice->emitter) AudioEmitter_RemoveVoice(voice->emitter, voice);
  return false;
}

// The sound id stays on the voice, which is what lets a queue find its voice again through
// Audio_FindNoiseBySound.
void Audio_ReleaseNoise(AudioNoise* voice) {
  voice->active = false;
  voice->stopping = false;
  if (voice->emitter) AudioEmitter_RemoveVoice(voice->emitter, voice);
}

void Audio_StopSoundNoise(AudioNoise* voice, bool immediately) {
  if (!voice) return;
  const bool queue = IsQueueSoundId(voice->soundId);
  // A queue voice goes on even when inactive, because its source can still hold buffers.
  if (!voice->active && !queue) return;
  if (!immediately && voice->stopping) return;
  // Runs once per play: when an immediate stop cuts short a fade, the mark and the stream's stop
  // message have already been sent.
  if (!voice->stopping) {
    if (!queue) PlaybackEndedQueue_MarkStopped(voice->sourceIndex);
    if (voice->streamed) {
      StreamMessage stop;
      stop.kind = kStreamMessageStop;
      stop.flag = true;
      AudioStreamSystem_PostMessage(int32_t(voice->instanceId), stop);
    }
  }
  if (immediately) {
    zqralSourceStop(voice->SourceId());
    VoiceCheck("Stopping source", "Audio_StopSoundNoise", __LINE__);
    Audio_ReleaseNoise(voice);
    return;
  }
  int32_t stoppedAtOnce = 0;
  zqralSourceFadeStop(voice->SourceId(), &stoppedAtOnce);
  VoiceCheck("Fading source", "Audio_StopSoundNoise", __LINE__);
  // The renderer reports 1 when there was nothing to fade, and the voice is then free at once.
  if (stoppedAtOnce == 1) {
    Audio_ReleaseNoise(voice);
    return;
  }
  // The voice stays active during the fade, so it is not taken as idle, and it remains so until
  // Audio_ReleaseNoise. Its new priority replaces the sound's own when a later play looks for a
  // voice to steal.
  voice->stopping = true;
  voice->priority = kStoppingPriority;
}

void Audio_PauseSoundNoise(AudioNoise* voice) {
  if (!voice || !voice->active || voice->stopping) return;
  zqralSourcePause(voice->SourceId());
  VoiceCheck("Pausing source", "Audio_PauseSoundNoise", __LINE__);
}

// Resuming is an ordinary play call on the paused source, so the listener mask has to be given
// again. A fading voice is left alone.
void Audio_ResumeSoundNoise(AudioNoise* voice) {
  if (!voice || !voice->active || voice->stopping) return;
  ZqrOpenAL_SetPlayListenerMask(voice->listenerMask);
  zqralSourcePlay(voice->SourceId());
  VoiceCheck("Playing source", "Audio_ResumeSoundNoise", __LINE__);
}

// Paused and waiting sources count as playing too, so a paused queue still blocks a second
// instance.
bool Audio_NoiseIsPlaying(const AudioNoise* voice) {
  if (!voice || !voice->active) return false;
  int32_t state = 0;
  zqralGetSourcei(voice->SourceId(), AL_SOURCE_STATE, &state);
  VoiceCheck("Getting source state", "Audio_NoiseIsPlaying", __LINE__);
  return state == AL_PLAYING || state == AL_PAUSED || state == AL_WAITING;
}

bool Audio_NoiseIsPaused(const AudioNoise* voice) {
  if (!voice || !voice->active) return false;
  int32_t state = 0;
  zqralGetSourcei(voice->SourceId(), AL_SOURCE_STATE, &state);
  VoiceCheck("Getting source state", "Audio_NoiseIsPaused", __LINE__);
  if (state == AL_PAUSED) return true;
  // A waiting source has not reached its final state yet; the pending state tells whether it will
  // come up paused or playing.
  if (state != AL_WAITING) return false;
  int32_t pending = 0;
  zqralGetSourcei(voice->SourceId(), AL_PENDING_STATE, &pending);
  VoiceCheck("Getting source pending state", "Audio_NoiseIsPaused", __LINE__);
  return pending == AL_PAUSED;
}

// --- gains -------------------------------------------------------------------------

void Audio_SetNoiseGain(AudioNoise* voice, float gain, double milliseconds) {
  if (!voice) return;
  // The negated test also catches NaN, so both NaN and negative gains become 0.
  if (!(gain >= 0.0f)) gain = 0.0f;
  if (milliseconds == 0.0) {
    setGainForNoiseImmediate(voice, gain);
    return;
  }
  // Only the ramp is set here; nothing is sent to the renderer at this point, unlike the immediate
  // path.
  AudioGainRamp_Set(&voice->gain, gain, milliseconds);
}

void setGainForNoiseImmediate(AudioNoise* voice, float gain) {
  AudioGainRamp_Set(&voice->gain, gain, 0.0);
  // A voice that is idle or fading keeps the new gain without sending it, so a fade in progress is
  // not disturbed.
  if (voice->active && !voice->stopping && voice->sourceIndex >= 0) {
    SendEffectiveGain(voice, "setGainForNoiseImmediate", __LINE__);
  }
}

// Changes the asset's gain, which every voice playing the sound shares, so each of them is sent a
// new product: an asset gain of 0.5 with a voice at 0.8 and the other factors at 1 sends 0.4.
void setGainForSoundImmediate(int32_t soundId, float gain) {
  AudioAsset* asset = Audio_GetAsset(soundId);
  if (!asset) return;
  AudioGainRamp_Set(&asset->gain, gain, 0.0);
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (voice->soundId == uint32_t(soundId) && voice->active && !voice->stopping && voice->sourceIndex >= 0) {
      SendEffectiveGain(voice, "setGainForSoundImmediate", __LINE__);
    }
  }
}

int32_t Audio_FalloffModelToDistanceModel() {
  const int32_t model = ZqrAL_State().falloffModel;
  if (model == 0) return AL_NONE;
  // Models 1 to 8 map in order onto consecutive renderer constants, so model 1 is
  // AL_INVERSE_DISTANCE and model 3 is that value plus 2. Any other number is logged and gives -1,
  // which callers must not take for a model.
  if (model >= 1 && model <= 8) return AL_INVERSE_DISTANCE + (model - 1);
  Audio_Log(kAudioLogError, "Audio falloff is an unknown model\n");
  return -1;
}
