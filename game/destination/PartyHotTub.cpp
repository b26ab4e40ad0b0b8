// The party's hot tub: a loop that swells as the view scrolls towards the
// hot-tub person, full within 100 of it, silent from 200. Invariants: the
// gain is recomputed only while the loop plays; destroying the tub stops
// the loop and leaves the car's music as it is.
#include <cmath>

#include "game/destination/SceneKit.h"

namespace party_hot_tub {

using namespace dest_scene;

constexpr int kSndLoop = 136;

}  // namespace party_hot_tub

QXL_EVENT(obj_party_hot_tub, Create, 0) {
  using namespace party_hot_tub;
  if (Flag(Read(f, "obj_music_menu", dsv_playing))) Call(f, dsc_scr_music_pause);
  const CValue emitter = Read(f, "obj_sound_controller", dsv_sfx_emitter);
  f.Self(dsv_hot_tub_loop) =
      IsNumber(emitter) ? f.Call(dsf_audio_play_sound_on, {emitter, CValue(kSndLoop), CValue(true), CValue(1)}) : CValue(-1);
  f.Self(dsv_music_gain) = CValue(0);
  f.Self(dsv_music_dist) = CValue(200);
  f.Self(dsv_music_full_dist) = CValue(100);
  const CValue loop = f.Self(dsv_hot_tub_loop).Get();
  if (IsNumber(loop) && loop.Real() >= 0) f.Call(dsf_audio_sound_gain, {loop, CValue(0), CValue(0)});
  const int32_t index = f.Call(qxl_Script_scr_destination_find_option_person, {"hot_tub_girls"}).Int();
  f.Self(dsv_hot_tub_index) = CValue(index);
  f.Self(dsv_hot_tub_dest_pos) = CValue(0);
  if (index != -1) f.Self(dsv_hot_tub_dest_pos) = f.Of(RC(f), dsv_next_dest_option_x)[index].Get();
  if (Exists(f, "obj_traffic_controller")) f.Of(Obj(f, "obj_traffic_controller"), dsv_pause_all_cars) = CValue(true);
}

QXL_EVENT(obj_party_hot_tub, Step, 0) {
  using namespace party_hot_tub;
  if (!f.Call(dsf_audio_is_playing, {f.Self(dsv_hot_tub_loop).Get()}).Bool()) return;
  double gain = 0;
  const double d = std::fabs(R(Field(f, RC(f), dsv_dest_pos)) - R(f.Self(dsv_hot_tub_dest_pos).Get()));
  const double far = R(f.Self(dsv_music_dist).Get()), full = R(f.Self(dsv_music_full_dist).Get());
  if (d < far) {
    gain = 1 - (d - full) / (far - full);
    if (d <= full) gain = 1;
  }
  f.Self(dsv_music_gain) = CValue(gain);
  f.Call(dsf_audio_sound_gain, {f.Self(dsv_hot_tub_loop).Get(), CValue(gain), CValue(0)});
}

QXL_EVENT(obj_party_hot_tub, Destroy, 0) { f.Call(dsf_audio_stop_sound, {f.Self(dsv_hot_tub_loop).Get()}); }
