// The graveyard's own song: it plays on the music emitter through the
// high-pass filter, louder the nearer the car is to the graveyard along the
// street, with the car's music held while it lasts.
// Invariants: the gain is 1 within `music_full_dist`, 0 from `music_dist`
// and linear between; after the Destroy the high-pass filter is bypassed,
// whatever it was before.
#include "game/sound/SoundKit.h"

namespace graveyard_music {

using namespace sound_kit;

// The song's key in the music table.
constexpr const char* kGraveyardSong = "grave_hymn";
// The graveyard's decoration on the street.
constexpr const char* kDecoration = "spr_graveyard_angel";
// The music player's stop sound.
constexpr int kStopSound = 305;

void Bypass(const CScriptFrame& f, bool on) {
  // Read through the controller itself: a field no other part has set reads as none. Without a controller
  // there is nothing to switch (the index of an absent object would read as the song itself).
  if (!Exists(f, "obj_sound_controller")) return;
  QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
    const CValue effect = w.Self(mu_music_hp_effect).Get();
    if (effect.Obj() != nullptr) Var(effect, mu_bypass) = CValue(on);
  }
}

}  // namespace graveyard_music

QXL_EVENT(obj_graveyard_music, Create, 0) {
  using namespace graveyard_music;
  if (Exists(f, "obj_music_menu") && Flag(f.Of(Obj(f, "obj_music_menu"), mu_playing))) {
    f.Call(qxl_Script_scr_music_pause);
  }
  Bypass(f, false);
  const CValue track = f.Call(qxl_Script_scr_music_get_track, {f.Call(qxl_Script_scr_music_get_id, {kGraveyardSong})});
  // Without the controller's music emitter the song does not play (-1).
  CValue song(-1);
  if (Exists(f, "obj_sound_controller")) {
    QXL_WITH(w, f, Obj(f, "obj_sound_controller")) { song = PlayOn(w, mu_music_emitter, track, true, 1); }
  }
  f.Self(mu_music_playing) = song;
  if (song.Real() >= 0) f.Call(mufn_audio_sound_set_track_position, {song, CValue(120)});
  f.Self(mu_music_gain) = CValue(0);
  f.Self(mu_music_dist) = CValue(600);
  f.Self(mu_music_full_dist) = CValue(100);
  if (song.Real() >= 0) f.Call(mufn_audio_sound_gain, {song, CValue(0), CValue(0)});
  const CValue index = Game_CallByName(f, mucall_scr_destination_find_option, {CValue("graveyard")});
  f.Self(mu_graveyard_index) = index.IsUndefined() ? CValue(-1) : index;
  f.Self(mu_graveyard_dest_pos) = CValue(0);
  const CValue road = Obj(f, "obj_road_controller");
  const bool hasRoad = Exists(f, "obj_road_controller");
  if (f.Self(mu_graveyard_index).Get() != -1 && hasRoad) {
    f.Self(mu_graveyard_dest_pos) = f.Of(road, mu_next_dest_option_x)[f.Self(mu_graveyard_index).Int()].Get();
  }
  const double destPos = hasRoad ? f.Of(road, mu_dest_pos).Real() : 0;
  Game_CallByName(f, mucall_scr_create_road_temp_object,
                  {Game_ObjectIndex(f, kDecoration), CValue(f.Self(mu_graveyard_dest_pos).Real() + 460 - destPos),
                   CValue(0), CValue(false)});
}

QXL_EVENT(obj_graveyard_music, Step, 0) {
  using namespace graveyard_music;
  const CValue sound = f.Self(mu_music_playing).Get();
  if (!Playing(f, sound)) return;
  const double pos = Exists(f, "obj_road_controller") ? f.Of(Obj(f, "obj_road_controller"), mu_dest_pos).Real() : 0;
  const double d = std::fabs(pos - f.Self(mu_graveyard_dest_pos).Real());
  const double far = f.Self(mu_music_dist).Real(), near = f.Self(mu_music_full_dist).Real();
  const double gain = d >= far ? 0 : d <= near ? 1 : 1 - (d - near) / (far - near);
  f.Self(mu_music_gain) = CValue(gain);
  f.Call(mufn_audio_sound_gain, {sound, CValue(gain), CValue(0)});
}

QXL_EVENT(obj_graveyard_music, Destroy, 0) {
  using namespace graveyard_music;
  Game_CallByName(f, mucall_scr_sfx_play, {CValue(kStopSound)});
  f.Call(mufn_audio_stop_sound, {f.Self(mu_music_playing).Get()});
  Bypass(f, true);
}
