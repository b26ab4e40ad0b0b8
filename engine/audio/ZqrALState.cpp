// One state object per library; the process's own is made on first use and
// kept for the life of the process (library threads may outlive main's
// statics), tests swap in their own.
#include "engine/audio/ZqrALState.h"

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrOpenALContext.h"
#include "engine/platform/Backend.h"

std::atomic<ZqrALState*> g_zqralState{nullptr};

ZqrALState::ZqrALState()
    : allocator(AudioHost_DefaultAllocator()),
      files(AudioHost_DefaultFiles()),
      log(AudioHost_DefaultLog()),
      mutex(AudioHost_DefaultMutex()),
      threads(AudioHost_DefaultThreads()),
      clock(MixClock_DefaultFunctions()),
      decodeThreads(Platform_Backend() == PlatformBackend::Desktop),
      loaderThreads(decodeThreads) {}

ZqrALState::~ZqrALState() {
  // The shutdown order: the device (its thread joined), the decode workers,
  // the listener, the groups, the emitters, the assets (their buffers), the
  // voices, no current context, the context, the mixer, then the queue.
  if (device) {
    ZqrOpenAL_CloseDevice(device);
    device = nullptr;
  }
  if (streamSystem) AudioStreamSystem_Destroy();
  delete listener;
  listener = nullptr;
  activeRamps.clear();
  for (auto& [id, group] : groups) AudioGroup_Destroy(group);
  groups.clear();
  for (AudioEmitter* emitter : emitters) delete emitter;
  emitters.clear();
  for (std::vector<AudioAsset*>* table : {&sounds, &bufferSounds, &queues, &streams}) {
    for (AudioAsset*& asset : *table) {
      AudioAsset_Destroy(asset);
      asset = nullptr;
    }
  }
  for (AudioNoise* voice : voices) delete voice;
  voices.clear();
  if (context) {
    if (currentContext == context) currentContext = nullptr;
    ZqrOpenAL_DestroyContext(context);
    context = nullptr;
  }
  if (currentContext) currentContext = nullptr;
  if (mixer) {
    AudioMixer_Destroy(mixer);
    mixer = nullptr;
  }
  if (playbackEnded) {
    PlaybackEndedQueue_Destroy(playbackEnded);
    playbackEnded = nullptr;
  }
}

ZqrALState& ZqrAL_StateSlow() {
  static ZqrALState* process = new ZqrALState();
  ZqrALState* expected = nullptr;
  g_zqralState.compare_exchange_strong(expected, process);
  return *g_zqralState.load();
}

ZqrALStateScope::ZqrALStateScope() : m_state(new ZqrALState()), m_previous(g_zqralState.exchange(m_state)) {}

ZqrALStateScope::~ZqrALStateScope() {
  delete m_state;
  g_zqralState.store(m_previous);
}

ALCdevice_struct* Audio_GetOutputDevice() {
  const ZqrOpenALContext* context = ZqrAL_State().currentContext;
  return context ? context->GetDevice() : nullptr;
}

uint64_t Audio_GetOutputFormat() {
  const ALCdevice_struct* device = Audio_GetOutputDevice();
  if (!device) return 0;
  return (uint64_t(uint32_t(device->channels)) << 32) | uint64_t(device->rate);
}
