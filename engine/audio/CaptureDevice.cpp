// Capture devices and the byte ring. Conversion writes at most 2,048
// samples per packet: a packet whose bytes exceed the scratch, or that would
// give more samples, is dropped whole before anything is copied.
#include "engine/audio/CaptureDevice.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/ZqrALState.h"
#include "engine/platform/CaptureEndpoint.h"

namespace {

// Pulls packets from a capture endpoint, turns them into 16-bit mono and keeps them in a ring
// until the caller reads them. Enumerating fills the shared name table, and opening looks a name
// up there and uses its position to pick the endpoint, so a list must have been built first. From
// then on CapturePass drains packets through ConvertPacket into the ring, and CaptureSamples takes
// them out. Starting and stopping only flip the pass flag; the endpoint runs from CaptureOpen to
// CaptureClose.
constexpr uint32_t kCaptureScratchBytes = kCaptureScratchSamples * sizeof(float);

// Call with the ring's lock held and a capacity above 0. Adding the capacity first keeps the
// difference from going negative after a wrap: capacity 10, write 2 and read 8 give 14 - 8 = 6,
// hence 12 - 8 = 4 bytes waiting.
uint32_t RingWaiting(const ByteRing* ring) {
  return uint32_t((uint64_t(ring->capacity) + ring->writeIndex - ring->readIndex) % ring->capacity);
}

// The extra 1 is the byte kept free: with capacity 10 and both indices at 0 there is room for 9,
// and with write at 9 there is room for 0.
uint32_t RingFree(const ByteRing* ring) {
  return uint32_t((uint64_t(ring->capacity) + ring->readIndex - ring->writeIndex - 1) % ring->capacity);
}

// A scaled float sample as a 16-bit one: out-of-range values clip, NaN is
// silence.
int16_t CaptureSample(float scaled) {
  if (!(scaled == scaled)) return 0;
  // Clamped before the cast, since converting a float outside the 16-bit range is undefined; the
  // cast itself cuts toward zero, so 100.9 becomes 100.
  return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

void CaptureThreadMain(void* argument) {
  ALCdevice_capture* device = static_cast<ALCdevice_capture*>(argument);
  while (!AudioThread_ShouldStop(device->thread)) {
    device->CapturePass();
    AudioThread_Sleep(10);
  }
}

CCaptureSystem* CaptureSystemOf(ZqrALState& state) {
  if (!state.captureSystem) state.captureSystem.reset(CaptureSystem_CreateDefault());
  return state.captureSystem.get();
}

}  // namespace

// --- the byte ring -----------------------------------------------------------------

ByteRing* ByteRing_Create(uint32_t capacity) {
  ByteRing* ring = new ByteRing();
  AudioMutex_Create(ring->lock);
  ring->block = capacity ? static_cast<uint8_t*>(Audio_Allocate(capacity)) : nullptr;
  // A zero size or a failed allocation still gives a ring, but one of capacity 0, which the calls
  // below answer with 0 before any modulo by it.
  ring->capacity = ring->block ? capacity : 0;
  return ring;
}

void ByteRing_Destroy(ByteRing* ring) {
  if (!ring) return;
  Audio_Free(ring->block);
  AudioMutex_Destroy(ring->lock);
  delete ring;
}

uint32_t ByteRing_Available(ByteRing* ring) {
  if (!ring || ring->capacity == 0) return 0;
  AudioLock lock(ring->lock);
  return RingWaiting(ring);
}

uint32_t ByteRing_Read(ByteRing* ring, void* destination, uint32_t bytes) {
  // Still valid once the lock is taken again: only this one reader lowers the count, and the
  // writer can only raise it. A null ring also ends here, as 0 bytes.
  const uint32_t waiting = ByteRing_Available(ring);
  if (waiting == 0) return 0;
  AudioLock lock(ring->lock);
  const uint32_t k = std::min(waiting, bytes);
  // Bytes up to the end of the block; the rest continue at its start. With capacity 10, read index
  // 8 and 4 bytes to copy, 2 come from each end and the index becomes 2.
  const uint32_t first = std::min(k, ring->capacity - ring->readIndex);
  uint8_t* out = static_cast<uint8_t*>(destination);
  std::memcpy(out, ring->block + ring->readIndex, first);
  std::memcpy(out + first, ring->block, k - first);
  ring->readIndex = uint32_t((uint64_t(ring->readIndex) + k) % ring->capacity);
  return k;
}

uint32_t ByteRing_Write(ByteRing* ring, const void* source, uint32_t bytes) {
  if (!ring || ring->capacity == 0) return 0;
  uint32_t space;
  {
    AudioLock lock(ring->lock);
    space = RingFree(ring);
  }
  AudioLock lock(ring->lock);
  // When space runs short the newest bytes are left out, and what is already waiting is never
  // overwritten.
  const uint32_t k = std::min(space, bytes);
  const uint32_t first = std::min(k, ring->capacity - ring->writeIndex);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  std::memcpy(ring->block + ring->writeIndex, in, first);
  std::memcpy(ring->block, in + first, k - first);
  ring->writeIndex = uint32_t((uint64_t(ring->writeIndex) + k) % ring->capacity);
  return k;
}

// --- the capture device ----------------------------------------------------------------

ALCdevice_capture::ALCdevice_capture() = default;

ALCdevice_capture::~ALCdevice_capture() {
  CaptureClose();
  ByteRing_Destroy(ring);
}

void ALCdevice_capture::CaptureOpen(int32_t sampleRate, int32_t bufferSamples) {
  if (!endpoint || captureOpen) return;
  const AudioEndpointFormat desired{sampleRate, 1, 32, true};
  AudioEndpointFormat actual;
  if (!endpoint->Open(desired, &actual)) {
    Audio_Log(kAudioLogError, "Error: The audio input endpoint could not be opened\n");
    return;
  }
  streamRate = actual.rate;
  streamChannels = actual.channels;
  streamBits = actual.bitsPerSample;
  streamFloat = actual.isFloat;
  Audio_Log(kAudioLogInfo, "Using audio input with stream format: %d Hz - %d channel(s) - %d bits/sample\n", streamRate,
            streamChannels, streamBits);
  if (!endpoint->Start()) {
    Audio_Log(kAudioLogError, "Error: The audio input endpoint could not be started\n");
    return;
  }
  ring = ByteRing_Create(uint32_t(std::max(bufferSamples, 1)) * 2u);
  // Set, like the ring, before the thread starts: a pass does nothing while this is clear, and it
  // writes to the ring.
  captureOpen = true;
  if (!endpoint->IsPumped()) AudioThread_Create(thread, CaptureThreadMain, this);
}

void ALCdevice_capture::CaptureClose() {
  if (endpoint) endpoint->Stop();
  AudioThread_Release(thread);
  // Only after the thread is released, because its passes call into the endpoint. The ring stays
  // until the destructor.
  endpoint.reset();
  captureOpen = false;
}

void ALCdevice_capture::CaptureSamples(void* destination, int32_t count) {
  if (!destination || count <= 0) return;
  // If fewer samples are waiting, the rest of the destination keeps its old contents, so callers
  // should ask AvailableSamples first.
  ByteRing_Read(ring, destination, uint32_t(count) * 2u);
}

int32_t ALCdevice_capture::AvailableSamples() { return int32_t(ByteRing_Available(ring) / 2); }

void ALCdevice_capture::CapturePass() {
  if (!endpoint || !captureOpen) return;
  for (int32_t n = endpoint->NextPacketFrames(); n > 0; n = endpoint->NextPacketFrames()) {
    CapturePacket packet;
    if (!endpoint->GetPacket(&packet)) {
      Audio_Log(kAudioLogError, "Error: The audio input endpoint gave no packet\n");
      return;
    }
    if (packet.frames != n) {
      Audio_Log(kAudioLogError, "m_captureClient->GetBuffer returning pNumFramesToRead not as expected (%d != %d)\n",
                packet.frames, n);
    }
    // The packet's own frame count is what its data holds.
    const bool silence = packet.silent || !pass.load() || !packet.data;
    // While stopped, packets are still drained and turned into silence, so the endpoint does not
    // back up and old sound is not delivered after a start.
    ConvertPacket(silence ? nullptr : packet.data, packet.frames);
    endpoint->ReleasePacket();
  }
}

int32_t ALCdevice_capture::ConvertPacket(const uint8_t* data, int32_t frames) {
  if (frames <= 0 || streamChannels <= 0 || streamBits <= 0) return 0;
  const uint64_t bytes = uint64_t(frames) * uint64_t(streamChannels) * uint64_t(streamBits / 8);
  if (bytes > kCaptureScratchBytes) return 0;
  if (data)
    std::memcpy(scratch, data, size_t(bytes));
  else
    std::memset(scratch, 0, size_t(bytes));

  int32_t count = 0;
  if (streamChannels == 1 && streamBits == 16 && !streamFloat) {
    // The byte check above lets through 4,096 frames of 16 bits, twice what the output holds.
    if (frames > kCaptureScratchSamples) return 0;
    std::memcpy(output, scratch, size_t(frames) * 2);
    count = frames;
  } else if ((streamChannels == 1 || streamChannels == 2) && streamBits == 32 && streamFloat) {
    // Input frames per output sample, with 14 fraction bits. At 48,000 Hz it is 49,152, exactly 3
    // frames; at 44,100 Hz it is 45,158, so the position moves by 2 frames, then 3, as the
    // fraction carries over.
    const int32_t step = int32_t(float(streamRate) / float(kCaptureRate) * 16384.0f);
    // A negative step would move the position in front of the scratch.
    if (step <= 0) return 0;
    int32_t position = 0;
    int32_t fraction = 0;
    while (position < frames) {
      // At 8,000 Hz the step is 8,192 and each frame is used twice, so 1,024 frames just fit and
      // 1,025 do not.
      if (count == kCaptureScratchSamples) return 0;  // more than the output holds: dropped
      if (streamChannels == 1) {
        output[count++] = CaptureSample(scratch[position] * 32767.0f);
      } else {
        const float left = scratch[2 * position], right = scratch[2 * position + 1];
        output[count++] = CaptureSample((left * 32767.0f + right * 32767.0f) * 0.5f);
      }
      const int32_t advance = step + fraction;
      position += advance >> 14;
      fraction = advance & 0x3FFF;
    }
  } else {
    Audio_Log(kAudioLogError, "Unhandled input format : %d channels, %d bits per sample\n", streamChannels, streamBits);
    return 0;
  }
  ByteRing_Write(ring, output, uint32_t(count) * 2u);
  return count;
}

// --- the renderer's capture calls ----------------------------------------------------

const char* ZqrOpenAL_EnumerateCaptureDevices() {
  ZqrALState& state = ZqrAL_State();
  char* table = state.captureNames;
  std::memset(table, 0, sizeof state.captureNames);
  std::vector<std::string> names;
  if (!CaptureSystemOf(state)->Enumerate(&names)) {
    Audio_Log(kAudioLogError, "Error: The audio input devices could not be listed\n");
    return table;
  }
  size_t used = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // An empty name would end the list; it stands as its position.
    const std::string name = names[i].empty() ? "device " + std::to_string(i) : names[i];
    // The name, its NUL and the list's closing NUL must fit.
    if (used + name.size() + 2 > sizeof state.captureNames) {
      Audio_Log(kAudioLogError, "out of space for device string %d\n", int32_t(i));
      // Ends the list instead of skipping the name: positions in the table serve as endpoint
      // indices, and a skip would shift the later ones.
      return table;
    }
    std::memcpy(table + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  return table;
}

ALCdevice_capture* ZqrOpenAL_CaptureOpenDevice(const char* name, int32_t sampleRate, int32_t bufferSamples) {
  ZqrALState& state = ZqrAL_State();
  const char* wanted = name ? name : "";
  int32_t index = -1;
  int32_t i = 0;
  for (const char* entry = state.captureNames; *entry; entry += std::strlen(entry) + 1, ++i) {
    if (std::strcmp(entry, wanted) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    Audio_Log(kAudioLogError, "could not find device %s\n", wanted);
    return nullptr;
  }
  ALCdevice_capture* device = new ALCdevice_capture();
  device->endpoint.reset(CaptureSystemOf(state)->OpenEndpoint(size_t(index)));
  if (!device->endpoint) {
    Audio_Log(kAudioLogError, "g_pCaptureDeviceCollection->Item %d\n", index);
    delete device;
    return nullptr;
  }
  device->CaptureOpen(sampleRate, bufferSamples);
  // CaptureOpen returns nothing, so this is how its failure shows; the delete then stops and frees
  // the endpoint.
  if (!device->IsOpen()) {
    delete device;
    return nullptr;
  }
  return device;
}

void ZqrOpenAL_CaptureCloseDevice(ALCdevice_struct* device) {
  if (!device) return;
  device->CaptureStop();
  device->CaptureClose();
  delete device;
}

void ZqrOpenAL_CaptureSamples(ALCdevice_struct* device, void* destination, int32_t count) {
  if (device) device->CaptureSamples(destination, count);
}

const char* zqralcGetString(ALCdevice_struct* device, int32_t parameter) {
  if (!device && parameter == ALC_CAPTURE_DEVICE_SPECIFIER) return ZqrOpenAL_EnumerateCaptureDevices();
  return nullptr;
}

void zqralcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* values) {
  if (!values || size < 1) return;
  // For other queries the caller's value is left as it was.
  if (device && parameter == ALC_CAPTURE_SAMPLES) *values = device->AvailableSamples();
}

void CaptureDevice_Pump(ALCdevice_struct* device) {
  ALCdevice_capture* capture = dynamic_cast<ALCdevice_capture*>(device);
  // An endpoint that is not pumped is left to its own thread, since draining it here too would
  // give the ring a second writer.
  if (capture && capture->endpoint && capture->endpoint->IsPumped()) capture->CapturePass();
}
