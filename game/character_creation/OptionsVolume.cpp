// The volume rows and the streamer-mode switch of the options screen.
// Invariants: a level L of a row stands for the settings volume
// L / (levels - 1), clamped into 0..1; SOUND drives buses 0-3 and 5, MUSIC
// bus 4, MASTER bus 6.
#include <algorithm>
#include <string>

#include "game/character_creation/CcKit.h"

QXL_SCRIPT(scr_options_set_volume) {
  using namespace cc_kit;
  const int32_t m = f.Arg(0).Int(), k = f.Arg(1).Int();
  const int32_t bus = f.Self(ccv_option_audio_bus)[m][k].Int();
  const double levels = std::max(2.0, Num(f.Self(ccv_volume_sprite_iis).Get(), 2));
  const double v = std::clamp(Num(f.Self(ccv_option_volume)[m][k].Get()) / (levels - 1), 0.0, 1.0);
  const CValue sound = Obj(f, "obj_sound_controller");
  f.Of(sound, ccv_audio_bus_settings_volume)[bus] = CValue(v);
  const std::string key = Text(f.Self(ccv_option)[m][k].Get());
  if (key == "sfx") {
    for (int32_t b = 0; b < 4; ++b) f.Of(sound, ccv_audio_bus_settings_volume)[b] = CValue(v);
  }
  if (key == "master") SfxNamed(f, "sfx_options_sample_master");
  if (key == "sfx") SfxNamed(f, "sfx_options_sample_sound");
  if (key == "music" && Exists(f, "obj_sound_controller")) {
    const CValue sample = Asset(f, "snd_options_sample_music");
    CWith w(f, sound);
    while (w.Next()) {
      if (w.Call(ccfn_audio_is_playing, {sample}).Bool()) w.Call(ccfn_audio_stop_sound, {sample});
      w.Call(ccfn_audio_play_sound_on, {w.Self(ccv_music_emitter).Get(), sample, CValue(false), CValue(1)});
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_options_set_volume) {
  Global(ccc_scr_options_set_volume) = CValue::Method(&qxl_Script_scr_options_set_volume, nullptr);
}

QXL_SCRIPT(scr_toggle_streamer_mode) {
  using namespace cc_kit;
  Global(ccv_STREAMER_MODE) = CValue(!Flag(Global(ccv_STREAMER_MODE).Get()));
  Call(f, ccc_scr_update_music_list);
}
QXL_GLOBAL_SCRIPT(scr_toggle_streamer_mode) {
  Global(ccc_scr_toggle_streamer_mode) = CValue::Method(&qxl_Script_scr_toggle_streamer_mode, nullptr);
}
