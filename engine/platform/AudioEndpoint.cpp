// The manual and WAV endpoints and the choice of endpoint. A manual endpoint
// renders nothing by itself, so a run on it is as deterministic as whoever
// pumps it; the WAV endpoint keeps its file's header sizes equal to the data
// written every time it stops.
#include "engine/platform/AudioEndpoint.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"

// Pump drives the rendering here: it has the fill function write one block at a time into a shared
// buffer, then hands that block to the virtual OnBlock, where capture keeps a copy and the WAV
// endpoint appends it to its file. Open has to succeed before Start, because it sizes the buffer
// that Start checks. Stop clears the callbacks, after which Pump returns 0.
CAudioEndpoint::~CAudioEndpoint() = default;

CManualAudioEndpoint::CManualAudioEndpoint(const AudioEndpointFormat& format) : m_format(format) {}
CManualAudioEndpoint::~CManualAudioEndpoint() = default;

bool CManualAudioEndpoint::Open(AudioEndpointFormat* format) {
  // At least 8 bits a sample keeps bitsPerSample / 8, and with it FrameBytes, above zero.
  if (!format || m_format.rate <= 0 || m_format.channels <= 0 || m_format.bitsPerSample < 8) return false;
  *format = m_format;
  // Sized once for the largest block Pump asks for: 16-bit stereo takes 4 bytes a frame, so 4096 *
  // 4 = 16384 bytes.
  m_block.assign(size_t(kMaxBlockFrames) * size_t(FrameBytes()), 0);
  return true;
}

bool CManualAudioEndpoint::Start(AudioEndpointFillFn fill, AudioEndpointLostFn lost, void* user) {
  if (!fill || m_block.empty()) return false;
  m_fill = fill;
  m_lost = lost;
  m_user = user;
  return true;
}

void CManualAudioEndpoint::Stop() {
  m_fill = nullptr;
  m_lost = nullptr;
  m_user = nullptr;
}

int32_t CManualAudioEndpoint::Pump(int32_t frames) {
  if (!m_fill || frames <= 0) return 0;
  const int32_t frameBytes = FrameBytes();
  int32_t done = 0;
  while (done < frames) {
    // A long request is split to fit the buffer: 10000 frames become blocks of 4096, 4096 and
    // 1808.
    const int32_t n = std::min(frames - done, kMaxBlockFrames);
    m_fill(m_user, m_block.data(), n);
    OnBlock(m_block.data(), n * frameBytes);
    done += n;
    m_framesRendered += n;
  }
  return done;
}

void CManualAudioEndpoint::SignalLost() {
  if (m_lost) m_lost(m_user);
}

void CManualAudioEndpoint::OnBlock(const uint8_t* data, int32_t bytes) {
  if (m_capture) m_captured.insert(m_captured.end(), data, data + bytes);
}

namespace {

// Stores the low bytes of value, lowest first, whatever the host's byte order: 44100 (0xAC44) in 2
// bytes becomes 44 AC.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

CWavAudioEndpoint::CWavAudioEndpoint(std::string path, const AudioEndpointFormat& format)
    : CManualAudioEndpoint(format), m_path(std::move(path)) {}

// The base destructor can no longer reach this class's Stop, so the sizes are written and the file
// closed here. After an earlier Stop, m_file is null and nothing is written again.
CWavAudioEndpoint::~CWavAudioEndpoint() { Stop(); }

bool CWavAudioEndpoint::Open(AudioEndpointFormat* format) {
  const AudioEndpointFormat& f = Format();
  // Only what a WAVE reader takes without an extended header.
  if (!(f.bitsPerSample == 16 && !f.isFloat) && !(f.bitsPerSample == 32 && f.isFloat)) return false;
  if (!CManualAudioEndpoint::Open(format)) return false;
  m_file = std::fopen(m_path.c_str(), "wb");
  if (!m_file) {
    // The device start-up's own warning that follows does not say which file.
    Platform_ConsolePrintf(PlatformConsole::Error, "Cannot write the audio output file \"%s\": %s\n", m_path.c_str(),
                           std::strerror(errno));
    return false;
  }
  m_dataBytes = 0;
  // Reserves the 44 bytes in front of the samples; Stop fills in the real size.
  WriteHeader(0);
  return true;
}

void CWavAudioEndpoint::Stop() {
  CManualAudioEndpoint::Stop();
  if (!m_file) return;
  // The RIFF size field has 32 bits and counts 36 header bytes besides the data, so the cap keeps
  // 36 + dataBytes from wrapping.
  WriteHeader(uint32_t(std::min<uint64_t>(m_dataBytes, 0xFFFFFFFFu - 36u)));
  std::fclose(m_file);
  m_file = nullptr;
}

void CWavAudioEndpoint::OnBlock(const uint8_t* data, int32_t bytes) {
  CManualAudioEndpoint::OnBlock(data, bytes);
  if (!m_file) return;
  // Counts what fwrite accepted rather than what was asked, so a short write does not inflate the
  // header's size.
  m_dataBytes += std::fwrite(data, 1, size_t(bytes), m_file);
}

void CWavAudioEndpoint::WriteHeader(uint32_t dataBytes) {
  const AudioEndpointFormat& f = Format();
  const uint32_t blockAlign = uint32_t(f.channels * (f.bitsPerSample / 8));
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  PutLe(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, f.isFloat ? 3 : 1, 2);
  PutLe(h + 22, uint32_t(f.channels), 2);
  PutLe(h + 24, uint32_t(f.rate), 4);
  PutLe(h + 28, uint32_t(f.rate) * blockAlign, 4);
  PutLe(h + 32, blockAlign, 2);
  PutLe(h + 34, uint32_t(f.bitsPerSample), 2);
  std::memcpy(h + 36, "data", 4);
  PutLe(h + 40, dataBytes, 4);
  const long end = std::ftell(m_file);
  std::fseek(m_file, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, m_file);
  // Writing the header leaves the position at byte 44, so with samples beyond it the position
  // returns to the end of the data.
  if (end > long(sizeof h)) std::fseek(m_file, end, SEEK_SET);
  std::fflush(m_file);
}

CAudioEndpoint* AudioEndpoint_CreateDefault() {
  const char* wav = std::getenv("ENGINE_AUDIO_WAV");
  if (wav && *wav) return new CWavAudioEndpoint(wav);
  if (Platform_Backend() == PlatformBackend::Headless) return new CManualAudioEndpoint();
  return AudioEndpoint_CreateSdl();
}
