// Output devices: the null device's paced thread, the endpoint device over
// the platform's endpoint, the opener with its fallback, and the device
// change flags. A device's thread (or its endpoint's pulls) is always
// stopped before the device is deleted, so no block is rendered into a
// device that is going away.
#include "engine/audio/ALCdevice.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/ZqrALState.h"
#include "engine/platform/AudioEndpoint.h"

namespace {

// Drives the mixer from whichever output device could be opened. ZqrOpenAL_OpenDevice tries the
// platform endpoint, whose pulls arrive in EndpointFill, and otherwise turns to the null device,
// whose thread runs Begin once and then MixPass until it is told to stop. On both paths
// Mixer_Render comes first and Mixer_AdvanceSources then moves the sources on by the same number
// of frames. Failures while opening travel through the shared renderer error, and a lost endpoint
// just raises the change flags.
void NullDeviceMixThread(void* argument) {
  ALCdevice_null* device = static_cast<ALCdevice_null*>(argument);
  device->Begin();
  while (!AudioThread_ShouldStop(device->thread)) {
    if (device->MixPass() == 0) AudioThread_Sleep(1);
  }
}

// The memory must hold frames times frameBytes bytes: 480 frames of 16-bit stereo take 480 * 4 =
// 1920.
void EndpointFill(void* user, void* samples, int32_t frames) {
  ALCdevice_endpoint* device = static_cast<ALCdevice_endpoint*>(user);
  const int32_t frameBytes = Format_Channels(device->format) * Format_BytesPerSample(device->format);
  // Silence unless the mixer writes the block.
  std::memset(samples, 0, size_t(frames) * size_t(frameBytes));
  // Has to run before the render, so that the sources already stand at the right position for this
  // block.
  device->CatchUp(frames);
  Mixer_Render(device, samples, frames, true);
  Mixer_AdvanceSources(device, frames);
}

// Raises the flags and leaves the device alone, since it runs inside that device's own endpoint
// callback.
void EndpointLost(void*) { AudioDevice_SignalChanged(); }

void SetRendererError(uint32_t error) { ZqrAL_State().rendererError.store(error); }

}  // namespace

// AudioDevice_SignalChanged leaves deviceValid at 0, so a device built after a change starts with
// catchUp on.
ALCdevice_struct::ALCdevice_struct() : catchUp(ZqrAL_State().deviceValid.load() == 0) {
  channelOrder[0] = kSpeakerFrontLeft;
  channelOrder[1] = kSpeakerFrontRight;
}

ALCdevice_struct::~ALCdevice_struct() = default;

void ALCdevice_struct::Open(const char*) {}

// Reads channels, which must be set before the call. For a count without a case, the order stays
// as it was.
void ALCdevice_struct::SetDefaultChannelOrder() {
  static const int32_t quad[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight};
  static const int32_t surround51[] = {kSpeakerFrontLeft,    kSpeakerFrontRight, kSpeakerFrontCenter,
                                       kSpeakerLowFrequency, kSpeakerBackLeft,   kSpeakerBackRight};
  // With seven channels the fifth is the single back centre and the sides follow, so this is not
  // the eight-channel order with one entry cut off.
  static const int32_t surround61[] = {kSpeakerFrontLeft,    kSpeakerFrontRight, kSpeakerFrontCenter,
                                       kSpeakerLowFrequency, kSpeakerBackCenter, kSpeakerSideLeft,
                                       kSpeakerSideRight};
  static const int32_t surround71[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency,
                                       kSpeakerBackLeft,  kSpeakerBackRight,  kSpeakerSideLeft,    kSpeakerSideRight};
  switch (channels) {
    case 1:
      channelOrder[0] = kSpeakerFrontCenter;
      break;
    case 2:
      channelOrder[0] = kSpeakerFrontLeft;
      channelOrder[1] = kSpeakerFrontRight;
      break;
    case 4:
      std::copy(std::begin(quad), std::end(quad), channelOrder);
      break;
    case 6:
      std::copy(std::begin(surround51), std::end(surround51), channelOrder);
      break;
    case 7:
      std::copy(std::begin(surround61), std::end(surround61), channelOrder);
      break;
    case 8:
      std::copy(std::begin(surround71), std::end(surround71), channelOrder);
      break;
    default:
      break;
  }
}

// Works once per device, as the flag is cleared whatever the wait reports. Surplus frames move the
// sources on without being rendered, so sounds resume where they would have been.
void ALCdevice_struct::CatchUp(int32_t frames) {
  if (!catchUp) return;
  const int32_t surplus = MixClock_WaitFrames(frames, rate);
  if (surplus > 0) Mixer_AdvanceSources(this, surplus);
  catchUp = false;
}

ALCdevice_null::~ALCdevice_null() {
  // The thread writes into block, so it must have ended before the block is freed.
  ALCdevice_null::StopThread();
  Audio_Free(block);
}

void ALCdevice_null::StartThread() { AudioThread_Create(thread, NullDeviceMixThread, this); }
void ALCdevice_null::StopThread() { AudioThread_Release(thread); }

// Sizes the block from the format, channels and updateSize, so these must be final before the
// thread starts.
void ALCdevice_null::Begin() {
  Audio_Free(block);
  const size_t bytes = size_t(Format_BytesPerSample(format)) * size_t(Format_Channels(format)) * size_t(updateSize);
  block = static_cast<uint8_t*>(Audio_Allocate(bytes));
  startNs = MixClock_Now();
  // Cut to whole microseconds: 1600 frames at 48000 give 33333.33, hence 33333000 ns.
  periodNs = int64_t(double(updateSize) / double(rate) * 1e6) * 1000;
}

int32_t ALCdevice_null::MixPass() {
  // After 80 ms at 48000, 3840 frames are due: two blocks of 1600 are rendered and 640 frames
  // wait. startNs moves on by two periods and not to the present, so those 640 count in the next
  // pass.
  int64_t elapsed = int64_t(double(MixClock_Now() - startNs) / 1e9 * double(rate));
  int32_t blocks = 0;
  while (elapsed >= updateSize) {
    Mixer_Render(this, block, updateSize, true);
    Mixer_AdvanceSources(this, updateSize);
    elapsed -= updateSize;
    startNs += periodNs;
    ++blocks;
  }
  return blocks;
}

ALCdevice_endpoint::ALCdevice_endpoint() = default;

ALCdevice_endpoint::~ALCdevice_endpoint() { ALCdevice_endpoint::StopThread(); }

void ALCdevice_endpoint::Open(const char*) {
  ZqrALState& state = ZqrAL_State();
  endpoint.reset(state.endpointFactory ? state.endpointFactory() : AudioEndpoint_CreateDefault());
  AudioEndpointFormat mix;
  const bool opened = endpoint && endpoint->Open(&mix);
  // One negative code stands for all three failures: no endpoint, an endpoint that did not open,
  // and a format the mixer cannot write.
  const int32_t code = opened ? AudioDevice_FormatCode(mix) : -1;
  if (code < 0) {
    // The mixer writes only what the code says; any other format stays shut.
    if (endpoint) endpoint->Stop();
    // Without an endpoint, later calls to Start and StopThread return at once.
    endpoint.reset();
    SetRendererError(0xA003);
    return;
  }
  format = code;
  rate = uint32_t(mix.rate);
  channels = Format_Channels(code);
}

void ALCdevice_endpoint::Start() {
  if (!endpoint || started) return;
  // A pumped device renders the time since its start, so it skips the gap
  // since the previous device's last block here, not at its first fill
  // (which would skip its own first stretch twice).
  if (endpoint->AsManual()) CatchUp(0);
  // The pump's clock starts here, so the first AudioDevice_Pump covers just the time since the
  // start.
  lastPumpNs = MixClock_Now();
  pumpRemainder = 0;
  started = endpoint->Start(EndpointFill, EndpointLost, this);
  if (!started) SetRendererError(0xA003);
}

void ALCdevice_endpoint::Stop() { ALCdevice_endpoint::StopThread(); }

// Does nothing before a start or after a stop, so closing, which comes here through StopThread,
// Stop and the destructor, stops the endpoint once.
void ALCdevice_endpoint::StopThread() {
  if (!endpoint || !started) return;
  endpoint->Stop();
  started = false;
}

// Column 0 is 32-bit float and column 1 is 16-bit integer, so six channels of 16-bit samples give
// 0x120B.
int32_t AudioDevice_FormatCode(const AudioEndpointFormat& format) {
  if (format.rate <= 0) return -1;
  int32_t column = -1;
  if (format.isFloat && format.bitsPerSample == 32)
    column = 0;
  else if (!format.isFloat && format.bitsPerSample == 16)
    column = 1;
  // 8-bit endpoints get nothing from the mixer, so they are not opened.
  if (column < 0) return -1;
  switch (format.channels) {
    case 1:
      return column == 0 ? 0x10010 : 0x1101;
    case 2:
      return column == 0 ? 0x10011 : 0x1103;
    case 4:
      return column == 0 ? 0x1206 : 0x1205;
    case 6:
      return column == 0 ? 0x120C : 0x120B;
    case 7:
      return column == 0 ? 0x120F : 0x120E;
    case 8:
      return column == 0 ? 0x1212 : 0x1211;
    default:
      return -1;
  }
}

ALCdevice_struct* ZqrOpenAL_OpenDevice(const char*) {
  zqralGetError();  // a stale error must not pass for this open's failure
  ALCdevice_endpoint* device = new ALCdevice_endpoint();
  device->Open("null");
  if (zqralGetError() == 0) {
    ZqrOpenAL_SetupSpeakers(device);
    if (zqralGetError() == 0) {
      device->Start();
      device->StartThread();
      if (zqralGetError() == 0) return device;
    }
  }
  // The destructor stops an endpoint that had already started.
  delete device;
  Audio_Log(kAudioLogWarning, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
  Audio_Log(kAudioLogWarning, "Note: No audio will be heard.\n");
  ALCdevice_null* fallback = new ALCdevice_null();
  // These fields are set before StartThread because Begin reads them on the new thread. Blocks of
  // 1600 at 48000 come due 30 times a second.
  fallback->format = 0x1103;
  fallback->rate = 48000;
  fallback->updateSize = 1600;
  fallback->Open("null");
  ZqrOpenAL_SetupSpeakers(fallback);
  fallback->Start();
  fallback->StartThread();
  return fallback;
}

bool ZqrOpenAL_CloseDevice(ALCdevice_struct* device) {
  if (!device) return true;
  device->StopThread();
  device->Stop();
  delete device;
  return true;
}

void AudioDevice_SignalChanged() {
  ZqrALState& state = ZqrAL_State();
  state.deviceCurrent.exchange(0);
  state.deviceValid.store(0);
}

// The exchange puts 1 back, so several signals between two calls are reported as one change.
bool AudioDevice_TakeChanged() { return ZqrAL_State().deviceCurrent.exchange(1) == 0; }

bool AudioDevice_IsFirstDevice() { return ZqrAL_State().deviceValid.load() != 0; }

int32_t AudioDevice_Pump(ALCdevice_struct* device) {
  ALCdevice_endpoint* d = dynamic_cast<ALCdevice_endpoint*>(device);
  if (!d || !d->started || !d->endpoint) return 0;
  CManualAudioEndpoint* manual = d->endpoint->AsManual();
  if (!manual || d->rate == 0) return 0;
  const int64_t now = MixClock_Now();
  if (now <= d->lastPumpNs) return 0;
  // Exact: nanoseconds times rate, the remainder carried to the next pump.
  const int64_t total = (now - d->lastPumpNs) * int64_t(d->rate) + d->pumpRemainder;
  d->lastPumpNs = now;
  // At 48000, a pump after 10,010,000 ns totals 480,480,000,000: 480 frames now and 480,000,000
  // carried over.
  d->pumpRemainder = total % 1000000000;
  const int64_t frames = std::min<int64_t>(total / 1000000000, INT32_MAX);
  return manual->Pump(int32_t(frames));
}
