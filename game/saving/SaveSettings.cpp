// The player's audio and display settings, in a file of their own that
// outlasts runs and is written whole, at once, when the options close.
// Invariant: while a run is being saved or loaded the run save holds the one
// INI, and this writer leaves every file untouched.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

QXL_SCRIPT(scr_save_settings) {
  using namespace save_kit;
  if (Flag(G(f, sv_IS_SAVING)) || Flag(G(f, sv_IS_LOADING))) return;
  f.Call(svfn_ini_open, {CValue(kSettingsFile)});
  const CValue sound = Obj(f, "obj_sound_controller");
  if (Exists(f, "obj_sound_controller")) {
    const CValue volumes = f.Of(sound, sv_audio_bus_settings_volume);
    const auto volume = [&](const CValue& bus) {
      const int i = int(Num(bus, -1));
      return i >= 0 && i < volumes.Length() ? volumes[i] : CValue(1);
    };
    Real(f, "audio", "sound_volume", volume(f.Of(sound, sv_sfx_bus_id)));
    Real(f, "audio", "music_volume", volume(f.Of(sound, sv_music_bus_id)));
    Real(f, "audio", "master_volume", volume(CValue(Num(f.Of(sound, sv_audio_buses), 0) - 1)));
  }
  if (Exists(f, "obj_world_drawer"))
    Real(f, "display", "camera_lut_map", Read(f, "obj_world_drawer", sv_current_lut_map));
  Real(f, "display", "streamer_mode", CValue(Flag(G(f, sv_STREAMER_MODE))));
  Real(f, "display", "full_screen", f.Call(svfn_window_get_fullscreen));
  Real(f, "display", "borderless", f.Call(svfn_window_get_borderless_fullscreen));
  f.Call(svfn_ini_close);
}

SAVE_BIND_SCRIPT(scr_save_settings)
