// A sound fader: one instance fades one sound (a playing instance or an
// asset) from full gain down to silence over `fade_time` steps, then puts
// its gain back to 1, stops it and ends itself.
// Invariants: the gain runs on a straight line from 1 whatever the sound
// had before; a length of 0 or less ends in the first step without a
// division; a fader left without a sound (-1) makes no audio call.
#include <algorithm>

#include "game/sound/SoundKit.h"

QXL_EVENT(obj_sound_fader, Create, 0) {
  f.Self(mu_sound) = CValue(-1);
  f.Self(mu_gain) = CValue(1);
  f.Self(mu_fade_time) = CValue(20);
  f.Self(mu_fade_t) = CValue(0);
}

QXL_EVENT(obj_sound_fader, Step, 0) {
  using namespace sound_kit;
  f.Self(mu_fade_t) = CValue(f.Self(mu_fade_t).Real() + 1);
  const double t = f.Self(mu_fade_t).Real(), time = f.Self(mu_fade_time).Real();
  const double gain =
      time > 0 ? Game_CallByName(f, mucall_scr_tween_in_lin, {CValue(t), CValue(1), CValue(-1), CValue(time)}).Real()
               : 0;
  f.Self(mu_gain) = CValue(std::max(gain, 0.0));
  const CValue sound = f.Self(mu_sound).Get();
  const bool some = !(sound == -1);
  if (some) f.Call(mufn_audio_sound_gain, {sound, f.Self(mu_gain).Get(), CValue(0)});
  if (t < time - 0.00001) return;
  if (some) {
    f.Call(mufn_audio_sound_gain, {sound, CValue(1), CValue(0)});
    f.Call(mufn_audio_stop_sound, {sound});
  }
  f.Call(mufn_instance_destroy);
}
