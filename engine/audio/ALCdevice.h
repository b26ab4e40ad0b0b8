// Output devices. A device carries its format, the speaker of each output
// channel and a 512-direction panning table; the mixer runs only on the
// device's own thread (or, for a pumped endpoint, inside the pump), and a
// device's thread is joined before the device goes away. The opener never
// fails: an endpoint that does not open brings in the null device, which
// renders into memory at real-time pace so sources still advance and end.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/AudioHost.h"

class CAudioEndpoint;
struct AudioEndpointFormat;

// Speaker numbers.
enum : int32_t {
  kSpeakerFrontLeft = 0,
  kSpeakerFrontRight = 1,
  kSpeakerFrontCenter = 2,
  kSpeakerLowFrequency = 3,
  kSpeakerBackLeft = 4,
  kSpeakerBackRight = 5,
  kSpeakerBackCenter = 6,
  kSpeakerSideLeft = 7,
  kSpeakerSideRight = 8,
  kSpeakerCount = 9,
};

constexpr int32_t kPanDirections = 512;

struct ALCdevice_struct {
  ALCdevice_struct();
  virtual ~ALCdevice_struct();
  ALCdevice_struct(const ALCdevice_struct&) = delete;
  ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

  virtual void SetDefaultChannelOrder();
  virtual void Open(const char* name);
  virtual void Stop() {}
  virtual void Start() {}
  virtual void StartThread() {}
  virtual void StopThread() {}
  virtual void CaptureOpen(int32_t /*sampleRate*/, int32_t /*bufferSamples*/) {}
  virtual void CaptureClose() {}
  virtual void CaptureStart() {}
  virtual void CaptureStop() {}
  virtual void CaptureSamples(void* /*destination*/, int32_t /*count*/) {}
  virtual int32_t AvailableSamples() { return 0; }

  // Before a fill of a device that replaced a lost one: waits for the old
  // device's last block to play out and skips the time beyond it.
  void CatchUp(int32_t frames);

  int32_t format = 0x1103;
  uint32_t rate = 48000;
  int32_t updateSize = 1600;
  uint32_t listenerMask = 1;
  int32_t channels = 2;
  int32_t channelOrder[kSpeakerCount] = {};
  // Angle of each speaker in radians while the speakers are set up.
  float speakerAngle[kSpeakerCount] = {};
  float panning[kPanDirections][kSpeakerCount] = {};
  bool catchUp = false;
  AudioThreadHolder thread;
};

// Renders fixed blocks into memory on its own thread, paced by the mix
// clock.
struct ALCdevice_null final : ALCdevice_struct {
  ~ALCdevice_null() override;
  void StartThread() override;
  void StopThread() override;

  // The thread's pacing, one round at a time: Begin takes the start time;
  // MixPass renders every whole block that has come due and returns their
  // count (0: the thread sleeps 1 ms).
  void Begin();
  int32_t MixPass();

  uint8_t* block = nullptr;
  int64_t startNs = 0;
  int64_t periodNs = 0;
};

// Renders through an endpoint of the platform layer; a pumped endpoint is
// driven by AudioDevice_Pump on the library's thread.
struct ALCdevice_endpoint final : ALCdevice_struct {
  ALCdevice_endpoint();
  ~ALCdevice_endpoint() override;
  void Open(const char* name) override;
  void Stop() override;
  void Start() override;
  void StopThread() override;

  std::unique_ptr<CAudioEndpoint> endpoint;
  bool started = false;
  int64_t lastPumpNs = 0;
  int64_t pumpRemainder = 0;  // carried fraction of a frame, in ns x rate
};

// The format code of an endpoint's mix format, -1 when the mixer cannot
// render it (8-bit, other widths, channel counts other than 1, 2, 4, 6, 7, 8).
int32_t AudioDevice_FormatCode(const AudioEndpointFormat& format);

ALCdevice_struct* ZqrOpenAL_OpenDevice(const char* name);
bool ZqrOpenAL_CloseDevice(ALCdevice_struct* device);
void ZqrOpenAL_SetupSpeakers(ALCdevice_struct* device);

// Parses a "layout" option ("fl=-30, fr=30, ..."): sets the angle of each
// named speaker among the device's `pannedCount` panned speakers (held in
// its channel order while the speakers are set up), logs unknown names and
// angles out of range, then sorts those speakers by angle again.
void ZqrOpenAL_ParseSpeakerLayout(ALCdevice_struct* device, int32_t pannedCount, const char* optionName,
                                  const char* text);
// The configuration lookup: every key answers the default it is given.
const char* ZqrOpenAL_GetConfigString(const char* key, const char* defaultValue);
int32_t ZqrOpenAL_GetConfigInt(const char* key, int32_t defaultValue);

// Device-change flags.
void AudioDevice_SignalChanged();
bool AudioDevice_TakeChanged();
bool AudioDevice_IsFirstDevice();

// Renders a pumped device's share of the time since its last pump, at its
// rate with the fraction carried; returns the frames rendered. Nothing for
// other devices.
int32_t AudioDevice_Pump(ALCdevice_struct* device);
