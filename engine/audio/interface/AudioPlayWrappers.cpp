// The wrappers with logic of their own: playing (with the streamed-file
// check), buffer sounds, play queues and streams. Invariants: a script
// buffer's use count counts exactly the buffer sounds made over it and its
// queued ranges not yet given back, so buffer_delete refuses it while the
// library reads its memory; a range handed to the library lies inside the
// buffer's used bytes (checked in 64 bits); the verified-stream set holds
// only sounds whose file was found.
#include <unordered_set>

#include "engine/audio/AudioAsset.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/value/Error.h"

namespace {

// Spares a disk lookup on each repeat play. Ids enter on a successful file check or stream
// creation, and leave one at a time in Audio_StreamFree or all together in
// Audio_ForgetVerifiedStreams.
std::unordered_set<int32_t> g_verifiedStreams;

// The checks shared by buffer sounds and queued buffers, in their order;
// the buffer, or null after raising the named built-in's error.
IBuffer* CheckedAudioBuffer(const char* builtin, int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) {
    Error_Raise("%s: invalid buffer id: %d\n", builtin, index);
    return nullptr;
  }
  // The library is handed the raw data pointer, so storage that may be reallocated as it grows
  // cannot back a sound.
  if (buffer->kind == BUFFER_GROW) {
    Error_Raise("%s: unsupported buffer type (buffer_grow)\n", builtin);
    return nullptr;
  }
  if (buffer->usedSize == 0) {
    Error_Raise("%s: buffer with index %d is empty\n", builtin, index);
    return nullptr;
  }
  return buffer;
}

// Drops one use, the counterpart of the increments in Audio_BufferSoundCreate and
// Audio_QueueBuffer. An index with no buffer behind it is ignored. The count is lowered before the
// test, so it stays negative after the message.
void ReleaseBufferUse(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) return;
  if (--buffer->useCount < 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Decrementing buffer ref count to less than zero\n");
  }
}

}  // namespace

int32_t Audio_SoundPlay(const SoundPlayParams& params) {
  if (!Audio_Guard("Audio_SoundPlay")) return -1;
  std::string path;
  // A failed path query or an empty path skips the file check, and the play call below decides the
  // outcome.
  if (ZqrAL_AudioGetStreamPath(params.sound, &path) == kAudioOk && !path.empty() &&
      !g_verifiedStreams.count(params.sound)) {
    if (!LoadSave_FileExistsAtPath(path.c_str())) {
      Error_Raise("Failed to find streamed sound with path '%s'\n", path.c_str());
      return -1;
    }
    // Recorded only after the file was found, so a missing file is looked for again at the next
    // play.
    g_verifiedStreams.insert(params.sound);
  }
  int32_t voice = -1;
  Audio_CheckResult(ZqrAL_AudioPlay(&params, &voice));
  return voice;
}

int32_t Audio_BufferSoundCreate(int32_t index, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
  if (!Audio_Guard("Audio_BufferSoundCreate")) return -1;
  const char* name = "audio_create_buffer_sound";
  IBuffer* buffer = CheckedAudioBuffer(name, index);
  if (!buffer) return -1;
  if (format != BUFFER_U8 && format != BUFFER_S16) {
    Error_Raise("%s: unsupported format (use buffer_u8 or buffer_s16)\n", name);
    return -1;
  }
  if (rate < 8000 || rate > 48000) {
    Error_Raise("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", name);
    return -1;
  }
  if (offset < 0) {
    Error_Raise("%s: offset cannot be a negative value\n", name);
    return -1;
  }
  // The sum is taken in 64 bits because offset 2147483647 plus length 1 would overflow an int32_t.
  // With 1000 bytes used, offset 600 and length 400 pass, while length 401 is refused. A negative
  // length can pass here and is caught by the length test further down.
  if (int64_t(buffer->usedSize) < int64_t(offset) + int64_t(length)) {
    Error_Raise("%s: not enough data in buffer to create sound with offset %d length %d", name, offset, length);
    return -1;
  }
  if (channels >= 3) {
    Error_Raise("%s: channels should be audio_mono, audio_stereo, or audio_3d", name);
    return -1;
  }
  if (length <= 0) {
    Error_Raise("%s: length must be greater than zero", name);
    return -1;
  }
  int32_t sound = -1;
  // The buffer index goes along with the data so that Audio_BufferSoundFree can get it back and
  // knows whose use to drop.
  Audio_CheckResult(ZqrAL_BufferSoundCreate(buffer->data, index, format == BUFFER_U8 ? 1 : 2, rate, uint64_t(offset),
                                            uint64_t(length), channels, &sound));
  // The out-value decides, not the result code: no sound id means no use is counted.
  if (sound == -1) return -1;
  ++buffer->useCount;
  return sound;
}

bool Audio_BufferSoundFree(int32_t sound) {
  if (!Audio_Guard("Audio_BufferSoundFree")) return false;
  int32_t bufferIndex = -1;
  Audio_CheckResult(ZqrAL_BufferSoundFree(sound, &bufferIndex));
  // Still -1 means the library named no buffer, so no count is touched. Otherwise the use is
  // dropped only after the library call has returned.
  if (bufferIndex == -1) return false;
  ReleaseBufferUse(bufferIndex);
  return true;
}

int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels) {
  if (!Audio_Guard("Audio_QueueCreate")) return -1;
  const char* name = "audio_create_play_queue";
  // The first failing test picks the error, and the order differs from Audio_BufferSoundCreate: 3
  // channels at a rate of 4000 reports the channels here, but the rate there.
  if (channels >= 3) {
    Error_Raise("%s: channels should be audio_mono, audio_stereo, or audio_3d", name);
    return -1;
  }
  if (rate < 8000 || rate > 48000) {
    Error_Raise("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", name);
    return -1;
  }
  if (format != BUFFER_U8 && format != BUFFER_S16) {
    Error_Raise("%s: unsupported format (use buffer_u8 or buffer_s16)", name);
    return -1;
  }
  int32_t queue = -1;
  Audio_CheckResult(ZqrAL_QueueCreate(format == BUFFER_U8 ? 1 : 2, rate, channels, true, &queue));
  return queue;
}

int32_t Audio_QueueBuffer(int32_t queue, int32_t index, int32_t offset, int32_t length) {
  if (!Audio_Guard("Audio_QueueBuffer")) return -1;
  const char* name = "audio_queue_sound";
  IBuffer* buffer = CheckedAudioBuffer(name, index);
  if (!buffer) return -1;
  if (offset < 0) {
    Error_Raise("%s: offset cannot be a negative value\n", name);
    return -1;
  }
  if (int64_t(buffer->usedSize) < int64_t(offset) + int64_t(length)) {
    Error_Raise("%s: not enough data in buffer to queue sound with offset %d and length %d", name, offset, length);
    return -1;
  }
  if (length <= 0) {
    Error_Raise("%s: length must be greater than zero", name);
    return -1;
  }
  int32_t voice = -1;
  // Here the result code decides, and a failed call returns before the use count is raised.
  if (Audio_CheckResult(ZqrAL_QueueBuffer(queue, buffer->data, index, uint64_t(offset), uint64_t(length), &voice)) !=
      kAudioOk) {
    return -1;
  }
  // One use per queued range: the same buffer queued twice holds two uses, each given back through
  // Audio_GenerateQueueEvents.
  ++buffer->useCount;
  return voice;
}

bool Audio_QueueFree(int32_t queue) {
  if (!Audio_Guard("Audio_QueueFree")) return false;
  if (Audio_CheckResult(ZqrAL_QueueFree(queue)) != kAudioOk) return false;
  // The freed queue's buffers are given back in this same call.
  Audio_GenerateQueueEvents();
  return true;
}

int32_t Audio_QueueGetNumBuffers(int32_t queue) {
  if (!Audio_Guard("Audio_QueueGetNumBuffers")) return 0;
  int32_t count = 0;
  Audio_CheckResult(ZqrAL_QueueGetNumBuffers(queue, &count));
  return count;
}

int32_t Audio_StreamCreate(const char* path) {
  if (!Audio_Guard("Audio_StreamCreate")) return -1;
  int32_t id = -1;
  if (Audio_CheckResult(ZqrAL_StreamCreate(path, &id)) != kAudioOk) return -1;
  // The library's success stands in for the file check, so the first play of this id goes straight
  // to the library.
  g_verifiedStreams.insert(id);
  return id;
}

int32_t Audio_StreamFree(int32_t id) {
  if (!Audio_Guard("Audio_StreamFree")) return -1;
  if (Audio_CheckResult(ZqrAL_StreamFree(id)) != kAudioOk) return -1;
  // Forgetting the id means that a later sound given the same number has its own file checked.
  g_verifiedStreams.erase(id);
  return 1;
}

// Has no guard, so it also works once the library is stopped.
void Audio_ForgetVerifiedStreams() { g_verifiedStreams.clear(); }
