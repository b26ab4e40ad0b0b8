// The audio library's process-wide state lives in one object. The library
// reads it through ZqrAL_State(); a test makes its own with ZqrALStateScope
// and drops it afterwards, leaving the process's state as it was. Dropping a
// state tears down what it still owns in the library's shutdown order: the
// context (made no longer current) before the playback-ended queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/Mixer.h"

struct ZqrOpenALContext;
struct PlaybackEndedQueue;
struct AudioMixer;
struct ALCdevice_struct;
struct AudioAsset;
struct AudioStreamSystem;
struct AudioNoise;
struct AudioEmitter;
struct AudioGroup;
struct AudioGainRamp;
class AudioListener;
class CAudioEndpoint;
class CCaptureSystem;
struct AudioInputDevice;

// The clock the mixer reads and waits on: nanoseconds, and a wait of whole
// milliseconds. By default the platform clock (virtual on the headless
// backend, where a wait advances it exactly).
struct MixClockFunctions {
  int64_t (*Now)();
  void (*SleepMs)(uint32_t milliseconds);
};
MixClockFunctions MixClock_DefaultFunctions();

struct ZqrALState {
  ZqrALState();
  ~ZqrALState();
  ZqrALState(const ZqrALState&) = delete;
  ZqrALState& operator=(const ZqrALState&) = delete;

  // Host functions, the defaults until an installer replaces them.
  ZqrALAllocatorFunctions allocator;
  ZqrALFileFunctions files;
  ZqrALLogFunctions log;
  ZqrALMutexFunctions mutex;
  ZqrALThreadFunctions threads;

  char lastError[1024] = {};

  // Renderer: the current context and the renderer-wide last error, which
  // the mixer thread may set while the library's thread reads it.
  ZqrOpenALContext* currentContext = nullptr;
  std::atomic<uint32_t> rendererError{0};

  // The library's context (owned; the one it makes current).
  ZqrOpenALContext* context = nullptr;
  PlaybackEndedQueue* playbackEnded = nullptr;
  // Renderer source id of each voice index; empty before sources exist.
  std::vector<int32_t> sourceIds;
  // Audio time in nanoseconds recorded by the library's tick; a source
  // started between ticks is stamped with it.
  int64_t tickTime = 0;

  // Bus mixer and output device (owned). Teardown closes the device first,
  // so its thread is gone before the context and the mixer.
  AudioMixer* mixer = nullptr;
  ALCdevice_struct* device = nullptr;
  // The log is written only by the device's thread; the snapshot is how its
  // samples reach any other thread.
  MixLog mixLog;
  MixSnapshot mixSnapshot;
  MixClock mixClock;
  MixClockFunctions clock;
  // Makes the endpoint the output device opens; empty for the platform's
  // choice.
  std::function<CAudioEndpoint*()> endpointFactory;
  // Device-change flags: current is cleared by a change and set again when
  // the library takes it; valid is cleared by a change for good.
  std::atomic<int32_t> deviceCurrent{1};
  std::atomic<int32_t> deviceValid{1};

  // Sound assets (owned), one table per kind of sound id; a freed asset
  // leaves a null slot. Data-file sounds also keep their names and a map
  // from name to slot.
  std::vector<AudioAsset*> sounds;
  std::vector<std::string> soundNames;
  std::unordered_map<std::string, int32_t> soundSlots;
  std::vector<AudioAsset*> bufferSounds;
  std::vector<AudioAsset*> queues;
  std::vector<AudioAsset*> streams;

  // Stream decoding (owned): workers, buffer queues and sync groups.
  AudioStreamSystem* streamSystem = nullptr;
  // Whether decode workers run on threads of their own; without, the
  // library's sub-tick runs their passes inline. Off on the headless
  // backend, so decoding there is deterministic.
  bool decodeThreads = false;

  // Voices (owned) in source-index order; instance ids; the falloff model
  // (script number 0-8) new voices are configured with.
  std::vector<AudioNoise*> voices;
  uint32_t nextInstanceId = 400001;
  int32_t falloffModel = 0;
  // Gain ramps that are moving, newest first; each at most once.
  std::list<AudioGainRamp*> activeRamps;
  // Emitters (owned; never removed before shutdown), the listener (owned)
  // and the mask new emitters copy.
  std::vector<AudioEmitter*> emitters;
  AudioListener* listener = nullptr;
  uint32_t globalListenerMask = 1;
  // Audio groups (owned) by id, the next id, the ids of groups that became
  // Loaded and the data blocks handed back, oldest first. Groups load on a
  // thread of their own unless the backend is headless.
  std::unordered_map<int32_t, AudioGroup*> groups;
  int32_t nextGroupId = 0;
  std::deque<int32_t> loadedGroups;
  std::deque<void*> unloadedGroupData;
  bool loaderThreads = false;
  // Played buffers of play queues, oldest first.
  std::deque<AudioQueueEvent> queueEvents;
  // Counts every effect made, bus gains included.
  int32_t nextEffectId = 0;

  // Capture: the system's endpoints (made on first listing unless a test
  // put its own), and the names of the last listing, NUL-ended, the list
  // ended by an empty name; a name's position is its endpoint's index.
  std::unique_ptr<CCaptureSystem> captureSystem;
  char captureNames[1024] = {};
  // Audio inputs: the device names scripts index, the open inputs (owned)
  // by handle, the freed handles oldest first and the next new handle.
  std::vector<std::string> inputDeviceNames;
  std::unordered_map<int32_t, AudioInputDevice*> inputs;
  std::deque<int32_t> freeInputHandles;
  int32_t nextInputHandle = 0;
};

ZqrALState& ZqrAL_StateSlow();
// Read by every library thread; swapped only while no library thread runs.
extern std::atomic<ZqrALState*> g_zqralState;
inline ZqrALState& ZqrAL_State() {
  ZqrALState* state = g_zqralState.load(std::memory_order_acquire);
  return state ? *state : ZqrAL_StateSlow();
}

// Makes a fresh state current for its lifetime; the previous one comes back
// after the fresh one is torn down (while still current, so teardown reaches
// its own host functions).
class ZqrALStateScope {
 public:
  ZqrALStateScope();
  ~ZqrALStateScope();
  ZqrALStateScope(const ZqrALStateScope&) = delete;
  ZqrALStateScope& operator=(const ZqrALStateScope&) = delete;
  ZqrALState& State() { return *m_state; }

 private:
  ZqrALState* m_state;
  ZqrALState* m_previous;
};

// The output device of the renderer context, null without one.
ALCdevice_struct* Audio_GetOutputDevice();
// The output device's channel count in the high 32 bits and its sample rate
// in the low 32 bits; 0 without a device.
uint64_t Audio_GetOutputFormat();
