// The engine's audio tick: where the library's finished work comes back to
// the main thread as asynchronous events. Invariants: each step drains its
// library queue completely, so no event lags more than one frame; a queue
// event gives back exactly the buffer use its queued buffer took; a
// recording buffer is either handed to its event (which destroys it after
// running) or destroyed here.
#include <vector>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioInput.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/data/Async.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/value/MemoryManager.h"

namespace {

void GenerateEndOfPlaybackEvents() {
  if (!Audio_Guard("Audio_GenerateEndOfPlaybackEvents")) return;
  int32_t voice = 0, asset = 0, stopped = 0;
  while (Audio_CheckResult(ZqrAL_PopEndOfPlaybackEvent(&voice, &asset, &stopped)) == kAudioOk) {
    const int32_t map = DsMap_CreateWithValues(3, "sound_id", double(voice), nullptr, "asset_id", double(asset),
                                               nullptr, "was_stopped", double(stopped), nullptr);
    Async_QueueEvent(map, ASYNC_EVENT_AUDIO_PLAYBACK_ENDED);
  }
}

void TickGroups() {
  if (!Audio_Guard("Audio_TickGroups")) return;
  Audio_GroupProcessFiles();
  int32_t group = 0;
  while (Audio_CheckResult(ZqrAL_GroupPopLoadedEvent(&group)) == kAudioOk) {
    const int32_t map =
        DsMap_CreateWithValues(2, "type", 0.0, "audiogroup_load", "group_id", double(group), nullptr);
    Async_QueueEvent(map, ASYNC_EVENT_SAVE_LOAD);
  }
  void* block = nullptr;
  while (Audio_CheckResult(ZqrAL_GroupPopUnloadedData(&block)) == kAudioOk) MemoryManager_Release(block);
}

void TickInputs() {
  if (!Audio_Guard("Audio_TickInputs")) return;
  int32_t channels = 0;
  if (Audio_CheckResult(ZqrAL_InputGetActiveCount(&channels)) != kAudioOk) return;
  for (int32_t i = 0; i < channels; ++i) {
    int32_t bytes = 0;
    if (Audio_CheckResult(ZqrAL_InputGetAvailable(i, &bytes)) != kAudioOk || bytes <= 0) continue;
    const int32_t index = Buffer_Create(bytes, BUFFER_FAST, 0);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) continue;
    if (Audio_CheckResult(ZqrAL_InputRead(i, buffer->data, bytes)) != kAudioOk) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Error: Failed to fetch data for audio input handle %d\n", i);
      Buffer_Destroy(index);
      return;
    }
    buffer->usedSize = bytes < buffer->size ? bytes : buffer->size;
    const int32_t map = DsMap_CreateWithValues(3, "buffer_id", double(index), nullptr, "channel_index", double(i),
                                               nullptr, "data_len", double(bytes), nullptr);
    Async_QueueEventWithBuffer(map, index, ASYNC_EVENT_AUDIO_RECORDING);
  }
}

}  // namespace

void Audio_GenerateQueueEvents() {
  if (!Audio_Guard("Audio_GenerateQueueEvents")) return;
  int32_t count = 0;
  if (Audio_CheckResult(ZqrAL_QueueGetNumEvents(&count)) != kAudioOk || count <= 0) return;
  std::vector<AudioQueueEvent> events(static_cast<size_t>(count));
  int32_t taken = 0;
  while (taken < count && Audio_CheckResult(ZqrAL_QueuePopEvent(&events[size_t(taken)])) == kAudioOk) ++taken;
  for (int32_t k = 0; k < taken; ++k) {
    const AudioQueueEvent& e = events[size_t(k)];
    if (IBuffer* buffer = Buffer_Get(e.bufferId)) {
      if (--buffer->useCount < 0) {
        Platform_ConsolePrintf(PlatformConsole::Output, "Decrementing buffer ref count to less than zero\n");
      }
    }
    const int32_t map = DsMap_CreateWithValues(3, "queue_id", double(e.queueId), nullptr, "buffer_id",
                                               double(e.bufferId), nullptr, "queue_shutdown",
                                               double(e.queueFreed ? 1 : 0), nullptr);
    Async_QueueEvent(map, ASYNC_EVENT_AUDIO_PLAYBACK);
  }
}

void Audio_Tick() {
  if (!Audio_Guard("Audio_Tick")) return;
  // A pumped (headless) output renders the frame's share of samples first,
  // so what ended in it is reported this frame.
  AudioDevice_Pump(Audio_GetOutputDevice());
  Audio_CheckResult(ZqrAL_Tick());
  GenerateEndOfPlaybackEvents();
  Audio_GenerateQueueEvents();
  TickGroups();
  TickInputs();
}

void Audio_SendSystemStatusEvent() {
  const bool available = Audio_EngineIsAvailable();
  const int32_t map = DsMap_CreateWithValues(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                                             available ? "available" : "unavailable");
  if (map >= 0) Async_QueueEvent(map, ASYNC_EVENT_SYSTEM);
}
