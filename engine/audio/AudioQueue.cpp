// Buffer sounds and play queues. A buffer sound's renderer buffer refers to
// the script buffer's bytes, which the engine keeps while the buffer sound
// lives; a queue's buffer sounds live until their data has played (or the
// queue is freed), and each one played gives at most one queue event.
#include <algorithm>
#include <climits>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

const char kQueueFile[] = "runner/ZqrAL/src/Audio_Main";

int32_t QueueNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }
int32_t QueueMissing() { return AudioError_NotFound("Index did not map to an existing audio queue\n"); }

// Takes the first empty slot, or appends one: a table of A, null, B gives 1, a full table of three
// gives 3. Ids are a base plus the slot, so a freed id is handed out again. The slot returned is
// still null, and the caller must fill it before the next search or the same slot is returned
// twice.
size_t FreeSlot(std::vector<AudioAsset*>& table) {
  auto it = std::find(table.begin(), table.end(), nullptr);
  if (it != table.end()) return size_t(it - table.begin());
  table.push_back(nullptr);
  return table.size() - 1;
}

AudioAsset* QueueAsset(int32_t id) {
  // The range test keeps ids of other asset kinds, which Audio_GetAsset may also resolve, from
  // being treated as queues.
  if (id < kQueueIdBase || id >= kStreamIdBase) return nullptr;
  return Audio_GetAsset(id);
}

// The queue's voice while it still plays this queue (a voice taken over by
// another sound is no longer the queue's).
AudioNoise* QueueVoice(const AudioAsset* queue, int32_t id) {
  AudioNoise* voice = queue->queueVoice;
  // The remembered pointer says nothing by itself because voices are reused; the sound id shows
  // whose the voice is now. A stopping voice is fading out, so new buffers must not join it.
  if (!voice || voice->stopping || voice->soundId != uint32_t(id)) return nullptr;
  return voice;
}

}  // namespace

// Wraps a range of the script buffer in an asset with its own renderer buffer. The id is written
// only on success. The channels argument is a selector and not a count: 1 gives stereo, anything
// else mono; likewise format 1 is 8-bit and anything else 16-bit.
int32_t ZqrAL_BufferSoundCreate(const uint8_t* data, int32_t bufferId, int32_t format, int32_t rate, uint64_t offset,
                                uint64_t length, int32_t channels, int32_t* id) {
  if (!id) return QueueNullOut();
  ZqrALState& s = ZqrAL_State();
  const size_t slot = FreeSlot(s.bufferSounds);
  AudioAsset* asset = new AudioAsset();
  s.bufferSounds[slot] = asset;
  // Undoes the registration: the slot becomes null again, so a failed call uses up no id.
  const auto fail = [&](const char* text) {
    AudioAsset_Destroy(asset);
    s.bufferSounds[slot] = nullptr;
    return AudioError_Set(kAudioFailed, "%s", text);
  };
  int32_t buffer = 0;
  zqralGenBuffers(1, &buffer);
  if (Audio_CheckRendererError("Generating buffer", kQueueFile, "ZqrAL_BufferSoundCreate", __LINE__) != 0) {
    return fail("Failed to generate an audio buffer for a buffer sound\n");
  }
  // Stored before the next step that can fail, so that the asset given to AudioAsset_Destroy
  // already carries its buffer.
  asset->rendererBuffer = buffer;
  const bool eightBit = format == 1;
  const bool stereo = channels == 1;
  const int32_t rendererFormat =
      eightBit ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8) : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
  // The engine checked offset and length against the script buffer; what
  // the renderer cannot hold is refused like any buffering failure.
  if (!data || length > uint64_t(INT32_MAX) || offset > UINT64_MAX - length) {
    return fail("Failed to buffer the given data\n");
  }
  // Only whole frames reach the renderer, which refuses a partial last
  // frame; the duration below counts whole frames too.
  const uint64_t frameBytes = uint64_t(eightBit ? 1 : 2) * uint64_t(stereo ? 2 : 1);
  // For 16-bit stereo a frame is 4 bytes, so a length of 10 passes on 8 bytes and leaves the last
  // 2 out.
  zqralBufferData(buffer, rendererFormat, data + offset, int32_t(length - length % frameBytes), rate);
  if (Audio_CheckRendererError("Buffering data", kQueueFile, "ZqrAL_BufferSoundCreate", __LINE__) != 0) {
    return fail("Failed to buffer the given data\n");
  }
  asset->format.channels = stereo ? 2 : 1;
  asset->format.rate = uint32_t(std::max(rate, 0));
  // 88200 bytes of 16-bit stereo at 44100 are 22050 frames, or 0.5 seconds. A rate of 0 or less
  // gives a duration of 0 and avoids the division.
  asset->format.duration = rate > 0 ? double(length / frameBytes) / double(rate) : 0.0;
  // Kept so that ZqrAL_BufferSoundFree can tell its caller which script buffer this sound was made
  // from.
  asset->hostBufferId = bufferId;
  const int32_t assetId = kBufferSoundIdBase + int32_t(slot);
  asset->name = "buffer sound: " + std::to_string(assetId);
  *id = assetId;
  return kAudioOk;
}

int32_t ZqrAL_BufferSoundFree(int32_t id, int32_t* bufferId) {
  if (!bufferId) return QueueNullOut();
  ZqrALState& s = ZqrAL_State();
  // The lower bound is tested before the subtraction is used as an index, as a negative difference
  // would turn into a huge size_t.
  if (id < kBufferSoundIdBase || id >= kQueueIdBase || size_t(id - kBufferSoundIdBase) >= s.bufferSounds.size() ||
      !s.bufferSounds[size_t(id - kBufferSoundIdBase)]) {
    return AudioError_NotFound("Index did not map to an existing buffer sound\n");
  }
  const int32_t slot = id - kBufferSoundIdBase;
  // Testing active alone also catches voices that are still fading out, and the stop is immediate
  // because the asset goes next. A queue's voice carries the queue's id, not the buffer sound's,
  // so freeing a played buffer does not stop the queue.
  for (AudioNoise* voice : s.voices) {
    if (voice->active && voice->soundId == uint32_t(id)) Audio_StopSoundNoise(voice, true);
  }
  // The script buffer id has to be read before the asset is destroyed.
  AudioAsset* asset = s.bufferSounds[size_t(slot)];
  *bufferId = asset->hostBufferId;
  AudioAsset_Destroy(asset);
  s.bufferSounds[size_t(slot)] = nullptr;
  return kAudioOk;
}

// Only records the settings; a voice is reserved when the first buffer arrives. Format and
// channels are stored as given and interpreted by ZqrAL_BufferSoundCreate for each buffer.
int32_t ZqrAL_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool notify, int32_t* id) {
  if (!id) return QueueNullOut();
  ZqrALState& s = ZqrAL_State();
  const size_t slot = FreeSlot(s.queues);
  AudioAsset* queue = new AudioAsset();
  queue->rendererBuffer = -1;
  queue->format.channels = 1;
  queue->format.rate = uint32_t(std::max(rate, 0));
  queue->queueFormat = uint32_t(format);
  queue->queueChannels = uint32_t(channels);
  queue->queueEvents = notify;
  queue->playQueue = true;
  s.queues[slot] = queue;
  *id = kQueueIdBase + int32_t(slot);
  Audio_Log(kAudioLogTrace, "create queue %d\n", *id);
  return kAudioOk;
}

// Each call makes a buffer sound of its own and appends it to the queue's source. Buffers added
// while the queue keeps its voice return the same instance id; once the voice is lost, the next
// buffer reserves another and the id changes.
int32_t ZqrAL_QueueBuffer(int32_t queueId, const uint8_t* data, int32_t bufferId, uint64_t offset, uint64_t length,
                          int32_t* instance) {
  if (!instance) return QueueNullOut();
  AudioAsset* queue = QueueAsset(queueId);
  if (!queue) return QueueMissing();
  int32_t sound = -1;
  if (ZqrAL_BufferSoundCreate(data, bufferId, int32_t(queue->queueFormat), int32_t(queue->format.rate), offset, length,
                              int32_t(queue->queueChannels), &sound) != kAudioOk) {
    return AudioError_Set(kAudioFailed, "Failed to create a buffer sound from a given buffer\n");
  }
  AudioNoise* voice = QueueVoice(queue, queueId);
  if (!voice) {
    AudioPlayRequest request;
    request.SetAsset(queueId, -1, 10.0f, false);
    voice = Audio_GetSoundSourceToPlay(queueId, 10.0f);
    if (!voice) return AudioError_Set(kAudioFailed, "Failed to reserve a voice for an audio queue\n");
    Audio_SetupNoise(voice, request);
    // Remembered so that the next call finds this voice through QueueVoice and does not reserve a
    // second one.
    queue->queueVoice = voice;
  }
  const int32_t buffer = Audio_GetAsset(sound)->rendererBuffer;
  zqralSourceQueueBuffers(voice->SourceId(), 1, &buffer);
  Audio_CheckRendererError("Queueing source buffer", kQueueFile, "ZqrAL_QueueBuffer", __LINE__);
  // ConfigureSource leaves the loop state of a play queue alone, so a flag left by an earlier
  // looping sound is cleared here. In OpenAL the buffers of a looping source do not count as
  // processed, and they would then never be released.
  zqralSourcei(voice->SourceId(), AL_LOOPING, 0);
  Audio_CheckRendererError("Setting source loop state", kQueueFile, "ZqrAL_QueueBuffer", __LINE__);
  *instance = int32_t(voice->instanceId);
  return kAudioOk;
}

// Frees the buffer sounds whose data the renderer has finished with on this voice's source, and
// adds one event for each if the queue asked for events. The shutdown flag is passed on in the
// event, marking buffers given back because the queue is being freed.
void Audio_ReleaseQueueBuffers(AudioNoise* voice, int32_t queueId, bool shutdown) {
  if (!voice) return;
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  ZqrALState& s = ZqrAL_State();
  AudioLock lock(context->lock);
  auto it = context->processedBuffers.find(voice->SourceId());
  if (it == context->processedBuffers.end()) return;
  // Taken out first: freeing buffer sounds reaches the renderer again.
  std::vector<int32_t> finished;
  finished.swap(it->second);
  // Events depend on what the voice plays now, so the voice must still carry the queue's id. The
  // finished buffers are freed either way.
  const AudioAsset* voiceAsset = Audio_GetAsset(int32_t(voice->soundId));
  const bool events = voiceAsset && voiceAsset->playQueue && voiceAsset->queueEvents;
  for (int32_t rendererBuffer : finished) {
    int32_t hostBuffer = -1;
    // The renderer knows only its own buffer ids, so the owning buffer sound is found by
    // searching. If none matches, the event carries -1 as its buffer.
    for (size_t slot = 0; slot < s.bufferSounds.size(); ++slot) {
      const AudioAsset* sound = s.bufferSounds[slot];
      if (!sound || sound->rendererBuffer != rendererBuffer) continue;
      ZqrAL_BufferSoundFree(kBufferSoundIdBase + int32_t(slot), &hostBuffer);
      break;
    }
    if (events) s.queueEvents.push_back({queueId, hostBuffer, shutdown ? 1 : 0});
  }
}

void Audio_ReleaseAllQueueBuffers() {
  const std::vector<AudioAsset*>& queues = ZqrAL_State().queues;
  for (size_t slot = 0; slot < queues.size(); ++slot) {
    if (!queues[slot]) continue;
    const int32_t id = kQueueIdBase + int32_t(slot);
    // The lookup does not return stopping voices, and a queue without a voice gives null, which
    // the release accepts and ignores.
    Audio_ReleaseQueueBuffers(Audio_FindNoiseBySound(id), id, false);
  }
}

// The order matters: the source is stopped, its buffers are released, the voice is stopped, and
// the queue asset goes last because the release still reads its event setting. Events already
// posted stay in the list and can be popped after the queue is gone.
int32_t ZqrAL_QueueFree(int32_t queueId) {
  AudioAsset* queue = QueueAsset(queueId);
  if (!queue) return QueueMissing();
  if (AudioNoise* voice = QueueVoice(queue, queueId)) {
    const int32_t source = voice->SourceId();
    // By OpenAL's rules, stopping a source that was never started does nothing. Playing it first
    // makes the stop take effect, and a stopped source counts all its queued buffers as processed.
    zqralSourcePlay(source);
    Audio_CheckRendererError("Playing source", kQueueFile, "ZqrAL_QueueFree", __LINE__);
    zqralSourceStop(source);
    Audio_CheckRendererError("Stopping source", kQueueFile, "ZqrAL_QueueFree", __LINE__);
    Audio_ReleaseQueueBuffers(voice, queueId, true);
    Audio_StopSoundNoise(voice, true);
  }
  ZqrALState& s = ZqrAL_State();
  AudioAsset_Destroy(queue);
  s.queues[size_t(queueId - kQueueIdBase)] = nullptr;
  return kAudioOk;
}

int32_t ZqrAL_QueueGetNumBuffers(int32_t queueId, int32_t* count) {
  if (!count) return QueueNullOut();
  if (!Audio_GetAsset(queueId)) return QueueMissing();
  *count = 0;
  // A queue without a voice is not an error and reports 0.
  if (const AudioNoise* voice = Audio_FindNoiseBySound(queueId)) {
    zqralGetSourcei(voice->SourceId(), AL_BUFFERS_QUEUED, count);
    Audio_CheckRendererError("Getting buffers queued", kQueueFile, "ZqrAL_QueueGetNumBuffers", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_QueueGetNumEvents(int32_t* count) {
  if (!count) return QueueNullOut();
  *count = int32_t(ZqrAL_State().queueEvents.size());
  return kAudioOk;
}

// Events come out in the order they were added. When none is waiting, the caller's event is left
// unwritten and the return code says so.
int32_t ZqrAL_QueuePopEvent(AudioQueueEvent* event) {
  if (!event) return QueueNullOut();
  std::deque<AudioQueueEvent>& events = ZqrAL_State().queueEvents;
  if (events.empty()) return kAudioNothingPending;
  *event = events.front();
  events.pop_front();
  return kAudioOk;
}
