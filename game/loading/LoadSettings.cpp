// The player's settings from the settings file: the settings volume of each
// sound bus, the colour look of the final picture, streamer mode and the
// full-screen choices. The title screen applies them once, not on a restart.
// Invariant: what is stored is in range: volumes within 0 to 1 and the look
// an index of the world drawer's list; a hand-edited value outside is held
// to the nearest end and said on the console.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/LoadKit.h"

namespace load_settings {
using namespace load_kit;

// The five buses that follow the sound volume: all but music and master.
const int kSoundBuses[] = {0, 1, 2, 3, 5};

double Clamp(const char* key, double v, double low, double high) {
  const double held = std::isnan(v) ? low : (v < low ? low : (v > high ? high : v));
  if (held != v) {
    Report(std::string("settings: ") + key + " " + std::to_string(v) + " is out of range; " + std::to_string(held) +
           " is used");
  }
  return held;
}

double Volume(const CScriptFrame& f, const char* key) { return Clamp(key, ReadReal(f, "audio", key, 1), 0, 1); }

}  // namespace load_settings

QXL_SCRIPT(scr_load_settings) {
  using namespace load_kit;
  using namespace load_settings;
  if (Exists(f, "obj_sound_controller")) {
    const CValue sound = Obj(f, "obj_sound_controller");
    const int buses = int(Num(f.Of(sound, ldr_audio_buses), 0));
    const int music = int(Num(f.Of(sound, ldr_music_bus_id), 4));
    QXL_WITH(w, f, sound) {
      for (int bus : kSoundBuses) w.Self(ldr_audio_bus_settings_volume)[bus] = CValue(Volume(f, "sound_volume"));
      w.Self(ldr_audio_bus_settings_volume)[music] = CValue(Volume(f, "music_volume"));
      if (buses > 0) w.Self(ldr_audio_bus_settings_volume)[buses - 1] = CValue(Volume(f, "master_volume"));
    }
  }
  const double look = ReadReal(f, "display", "camera_lut_map", 0);
  QXL_WITH(w, f, Obj(f, "obj_world_drawer")) {
    const double looks = Num(w.Self(ldr_lut_maps), 1);
    w.Self(ldr_current_lut_map) = CValue(std::floor(Clamp("camera_lut_map", look, 0, looks > 0 ? looks - 1 : 0)));
  }
  Global(ldr_STREAMER_MODE) = CValue(On(ReadReal(f, "display", "streamer_mode", 0)));
  f.Call(ldrfn_window_set_fullscreen, {CValue(On(ReadReal(f, "display", "full_screen", 1)))});
  f.Call(ldrfn_window_enable_borderless_fullscreen, {CValue(On(ReadReal(f, "display", "borderless", 0)))});
}

LDR_BIND_SCRIPT(scr_load_settings)
