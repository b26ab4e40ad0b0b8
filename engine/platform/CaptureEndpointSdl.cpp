// The SDL2 capture system. SDL's audio thread hands over each block through
// the callback; blocks wait in a queue (at most about two seconds) for the
// library's capture thread. The endpoint asks for 16 kHz mono 16-bit and
// lets SDL convert. Closing the SDL device joins SDL's thread, so no
// callback runs after Stop.
#include "engine/platform/CaptureEndpoint.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>

#include <mutex>

namespace {

class CSdlCaptureEndpoint final : public CCaptureEndpoint {
 public:
  explicit CSdlCaptureEndpoint(std::string name) : m_name(std::move(name)) {}
  ~CSdlCaptureEndpoint() override {
    Close();
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(const AudioEndpointFormat& desired, AudioEndpointFormat* actual) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_subsystem = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = desired.rate > 0 ? desired.rate : 16000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &CSdlCaptureEndpoint::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    m_device = SDL_OpenAudioDevice(m_name.c_str(), 1, &want, &have, 0);
    if (m_device == 0) return false;
    m_format = {want.freq, 1, 16, false};
    if (actual) *actual = m_format;
    return true;
  }
  bool Start() override {
    if (m_device == 0) return false;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
  }
  void Stop() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
  }
  int32_t NextPacketFrames() override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_packets.empty() ? 0 : int32_t(m_packets.front().size() / 2);
  }
  bool GetPacket(CapturePacket* packet) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_packets.empty()) return false;
    m_held = std::move(m_packets.front());
    m_packets.pop_front();
    packet->data = m_held.data();
    packet->frames = int32_t(m_held.size() / 2);
    packet->silent = false;
    return true;
  }
  void ReleasePacket() override { m_held.clear(); }

 private:
  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<CSdlCaptureEndpoint*>(user);
    std::lock_guard<std::mutex> guard(self->m_lock);
    // What the library has not taken within about two seconds is dropped.
    if (self->m_packets.size() >= 64) self->m_packets.pop_front();
    self->m_packets.emplace_back(stream, stream + bytes);
  }
  void Close() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    m_device = 0;
  }

  std::string m_name;
  SDL_AudioDeviceID m_device = 0;
  bool m_subsystem = false;
  AudioEndpointFormat m_format;
  std::mutex m_lock;
  std::deque<std::vector<uint8_t>> m_packets;
  std::vector<uint8_t> m_held;
};

class CSdlCaptureSystem final : public CCaptureSystem {
 public:
  bool Enumerate(std::vector<std::string>* names) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    names->clear();
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 1);
      names->push_back(name ? name : "");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_listed = *names;
    return count >= 0;
  }
  CCaptureEndpoint* OpenEndpoint(size_t index) override {
    return index < m_listed.size() ? new CSdlCaptureEndpoint(m_listed[index]) : nullptr;
  }

 private:
  std::vector<std::string> m_listed;
};

}  // namespace

CCaptureSystem* CaptureSystem_CreateSdl() { return new CSdlCaptureSystem(); }

#else

CCaptureSystem* CaptureSystem_CreateSdl() { return nullptr; }

#endif
