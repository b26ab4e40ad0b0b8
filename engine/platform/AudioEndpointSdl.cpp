// The SDL2 endpoint: SDL's audio thread pulls each block through the fill
// function. SDL reports the removal of an opened device (not a change of the
// default one), which reaches the owner as "lost". Closing the SDL device
// joins SDL's audio thread, so no fill runs after Stop.
#include "engine/platform/AudioEndpoint.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>

namespace {

class CSdlAudioEndpoint final : public CAudioEndpoint {
 public:
  ~CSdlAudioEndpoint() override { Close(); }

  bool Open(AudioEndpointFormat* format) override {
    if (!format) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_subsystem = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &CSdlAudioEndpoint::Callback;
    want.userdata = this;
    // SDL converts the sample type; the rate and channel count follow the
    // device, as the mixer renders at whatever the endpoint wants.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &m_have,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0 || m_have.format != AUDIO_F32SYS) {
      Close();
      return false;
    }
    *format = {m_have.freq, m_have.channels, 32, true};
    m_frameBytes = int32_t(m_have.channels) * 4;
    return true;
  }

  bool Start(AudioEndpointFillFn fill, AudioEndpointLostFn lost, void* user) override {
    if (m_device == 0 || !fill) return false;
    SDL_LockAudioDevice(m_device);
    m_fill = fill;
    m_lost = lost;
    m_user = user;
    SDL_UnlockAudioDevice(m_device);
    SDL_AddEventWatch(&CSdlAudioEndpoint::Watch, this);
    m_watching = true;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
  }

  void Stop() override { Close(); }

 private:
  void Close() {
    if (m_watching) SDL_DelEventWatch(&CSdlAudioEndpoint::Watch, this);
    m_watching = false;
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_fill = nullptr;
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_subsystem = false;
  }

  static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    CSdlAudioEndpoint* self = static_cast<CSdlAudioEndpoint*>(userdata);
    if (!self->m_fill || self->m_frameBytes <= 0) {
      SDL_memset(stream, 0, size_t(len));
      return;
    }
    self->m_fill(self->m_user, stream, len / self->m_frameBytes);
  }

  static int SDLCALL Watch(void* userdata, SDL_Event* event) {
    CSdlAudioEndpoint* self = static_cast<CSdlAudioEndpoint*>(userdata);
    if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture && event->adevice.which == self->m_device &&
        self->m_lost) {
      self->m_lost(self->m_user);
    }
    return 0;
  }

  SDL_AudioDeviceID m_device = 0;
  SDL_AudioSpec m_have{};
  int32_t m_frameBytes = 0;
  bool m_subsystem = false;
  bool m_watching = false;
  AudioEndpointFillFn m_fill = nullptr;
  AudioEndpointLostFn m_lost = nullptr;
  void* m_user = nullptr;
};

}  // namespace

CAudioEndpoint* AudioEndpoint_CreateSdl() { return new CSdlAudioEndpoint(); }

#else

CAudioEndpoint* AudioEndpoint_CreateSdl() { return nullptr; }

#endif
