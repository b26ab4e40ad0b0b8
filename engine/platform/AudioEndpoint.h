// The sound output endpoint: the one place the audio renderer meets the
// system's sound output. An endpoint reports the mix format it wants, then
// pulls blocks of that format through a fill function until it is stopped;
// once Stop returns, fill is never called again, so the caller may free
// what fill reaches. The manual endpoint renders only when pumped (headless
// runs and tests); the WAV endpoint is a manual one that also writes what it
// renders; the SDL2 endpoint pulls from SDL's audio thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct AudioEndpointFormat {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  bool isFloat = false;
};

// Writes `frames` frames of the endpoint's format into samples.
using AudioEndpointFillFn = void (*)(void* user, void* samples, int32_t frames);
// The endpoint went away (removed by the system); called on any thread.
using AudioEndpointLostFn = void (*)(void* user);

class CManualAudioEndpoint;

class CAudioEndpoint {
 public:
  virtual ~CAudioEndpoint();
  // Opens the default output; false when there is none. Fills in the mix
  // format the endpoint expects.
  virtual bool Open(AudioEndpointFormat* format) = 0;
  virtual bool Start(AudioEndpointFillFn fill, AudioEndpointLostFn lost, void* user) = 0;
  virtual void Stop() = 0;
  // The pumped form, or null for endpoints that pull on their own.
  virtual CManualAudioEndpoint* AsManual() { return nullptr; }
};

// Renders only inside Pump, on the caller's thread, in blocks of at most
// kMaxBlockFrames. Keeps what it rendered when capture is on.
class CManualAudioEndpoint : public CAudioEndpoint {
 public:
  static constexpr int32_t kMaxBlockFrames = 4096;

  explicit CManualAudioEndpoint(const AudioEndpointFormat& format = DefaultFormat());
  ~CManualAudioEndpoint() override;
  static AudioEndpointFormat DefaultFormat() { return {48000, 2, 16, false}; }

  bool Open(AudioEndpointFormat* format) override;
  bool Start(AudioEndpointFillFn fill, AudioEndpointLostFn lost, void* user) override;
  void Stop() override;
  CManualAudioEndpoint* AsManual() override { return this; }

  // Pulls `frames` frames; returns the frames rendered (0 when not started).
  int32_t Pump(int32_t frames);
  // Reports the endpoint lost, as a system removal would.
  void SignalLost();

  void SetCapture(bool on) { m_capture = on; }
  const std::vector<uint8_t>& Captured() const { return m_captured; }
  int64_t FramesRendered() const { return m_framesRendered; }
  int32_t FrameBytes() const { return m_format.channels * (m_format.bitsPerSample / 8); }
  const AudioEndpointFormat& Format() const { return m_format; }

 protected:
  // Each rendered block, in order.
  virtual void OnBlock(const uint8_t* data, int32_t bytes);

 private:
  AudioEndpointFormat m_format;
  AudioEndpointFillFn m_fill = nullptr;
  AudioEndpointLostFn m_lost = nullptr;
  void* m_user = nullptr;
  std::vector<uint8_t> m_block;
  std::vector<uint8_t> m_captured;
  bool m_capture = false;
  int64_t m_framesRendered = 0;
};

// A manual endpoint whose output goes to a RIFF WAVE file: 16-bit PCM or
// 32-bit float. The header's sizes are written when the endpoint stops, so
// a stopped endpoint always leaves a well-formed file.
class CWavAudioEndpoint final : public CManualAudioEndpoint {
 public:
  CWavAudioEndpoint(std::string path, const AudioEndpointFormat& format = DefaultFormat());
  ~CWavAudioEndpoint() override;
  bool Open(AudioEndpointFormat* format) override;
  void Stop() override;

 protected:
  void OnBlock(const uint8_t* data, int32_t bytes) override;

 private:
  void WriteHeader(uint32_t dataBytes);
  std::string m_path;
  std::FILE* m_file = nullptr;
  uint64_t m_dataBytes = 0;
};

// The SDL2 endpoint, or null when the build has no SDL2.
CAudioEndpoint* AudioEndpoint_CreateSdl();
// The endpoint of this run: a WAV endpoint when ENGINE_AUDIO_WAV names a
// file, else the manual endpoint on the headless backend and SDL2 on the
// desktop (null when the build has no SDL2).
CAudioEndpoint* AudioEndpoint_CreateDefault();
