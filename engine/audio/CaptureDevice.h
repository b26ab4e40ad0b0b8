// Capture devices: one system capture endpoint delivering signed 16-bit mono
// samples through a byte ring. The ring keeps one byte free, so r == w means
// empty; its one writer (the capture pass) and one reader (the library's
// thread) each take the ring's lock to read the indices and again to copy
// and move their own index. A capture pass runs on the device's own thread,
// or, for a pumped endpoint, when the library tick pumps it. Packets are
// checked against the 2,048-sample scratch before anything is copied.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioHost.h"
#include "engine/platform/AudioEndpoint.h"

class CCaptureEndpoint;

struct ByteRing {
  AudioMutexHolder lock;
  uint8_t* block = nullptr;
  uint32_t capacity = 0;
  uint32_t readIndex = 0;
  uint32_t writeIndex = 0;
};

ByteRing* ByteRing_Create(uint32_t capacity);
void ByteRing_Destroy(ByteRing* ring);
uint32_t ByteRing_Available(ByteRing* ring);
uint32_t ByteRing_Read(ByteRing* ring, void* destination, uint32_t bytes);
uint32_t ByteRing_Write(ByteRing* ring, const void* source, uint32_t bytes);

constexpr int32_t kCaptureScratchSamples = 2048;
constexpr int32_t kCaptureRate = 16000;

struct ALCdevice_capture final : ALCdevice_struct {
  ALCdevice_capture();
  ~ALCdevice_capture() override;

  void CaptureOpen(int32_t sampleRate, int32_t bufferSamples) override;
  void CaptureClose() override;
  void CaptureStart() override { pass.store(true); }
  void CaptureStop() override { pass.store(false); }
  void CaptureSamples(void* destination, int32_t count) override;
  int32_t AvailableSamples() override;

  // One drain of every waiting packet into the ring.
  void CapturePass();
  // Converts one packet of `frames` frames (null data: silence) and writes
  // what it gives to the ring; returns the samples written.
  int32_t ConvertPacket(const uint8_t* data, int32_t frames);
  bool IsOpen() const { return captureOpen; }

  ByteRing* ring = nullptr;
  std::unique_ptr<CCaptureEndpoint> endpoint;
  int32_t streamRate = kCaptureRate;
  int32_t streamChannels = 0;
  int32_t streamBits = 0;
  bool streamFloat = false;
  // While clear, the ring receives silence instead of the captured data.
  std::atomic<bool> pass{false};
  bool captureOpen = false;
  float scratch[kCaptureScratchSamples] = {};
  int16_t output[kCaptureScratchSamples] = {};
};

// Rebuilds the list of capture-device names: a table of at most 1,024 bytes
// of NUL-ended names ended by an empty name. Returns the table.
const char* ZqrOpenAL_EnumerateCaptureDevices();
// The device of that name in the last list, open and filling its ring with
// silence, or null.
ALCdevice_capture* ZqrOpenAL_CaptureOpenDevice(const char* name, int32_t sampleRate, int32_t bufferSamples);
// Stops, closes and deletes the device.
void ZqrOpenAL_CaptureCloseDevice(ALCdevice_struct* device);
void ZqrOpenAL_CaptureSamples(ALCdevice_struct* device, void* destination, int32_t count);

// Renderer queries with no device or a capture device.
enum : int32_t {
  ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
  ALC_CAPTURE_SAMPLES = 0x312,
};
// The capture-device list for ALC_CAPTURE_DEVICE_SPECIFIER without a device;
// null otherwise.
const char* zqralcGetString(ALCdevice_struct* device, int32_t parameter);
void zqralcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* values);

// One capture pass of a device whose endpoint is pumped; nothing otherwise.
void CaptureDevice_Pump(ALCdevice_struct* device);
