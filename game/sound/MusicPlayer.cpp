// The car's CD player: resume, pause, advancing through the six slots,
// shuffling the available tracks into the playlist, and the music bus's
// low-pass fades. The state is the music menu's.
// Invariants: the player never wraps: past the last slot or at an empty
// slot it stops (`current_track` -1, `playing` false, the no-music text);
// `paused` changes only by resume and pause; a shuffle that finds fewer
// available tracks than slots leaves the rest empty (-1).
#include "game/sound/SoundKit.h"

namespace music_player {

using namespace sound_kit;

CValue Menu(const CScriptFrame& f) { return Obj(f, "obj_music_menu"); }

CValue NowPlaying(const CScriptFrame& f, const CValue& track) {
  if (!Exists(f, "obj_music_list")) return CValue("");
  return f.Call(qxl_Script_scr_music_get_title, {track}) + CValue(" - ") +
         f.Call(qxl_Script_scr_music_get_artist, {track});
}

}  // namespace music_player

QXL_SCRIPT(scr_music_resume) {
  using namespace music_player;
  QXL_WITH(w, f, Menu(f)) {
    const CValue current = w.Self(mu_current_track).Get();
    if (current == -1) continue;
    w.Call(mufn_audio_resume_sound, {w.Self(mu_music_playing).Get()});
    w.Self(mu_playing) = CValue(true);
    w.Self(mu_paused) = CValue(false);
    const CValue track = w.Self(mu_playlist_track)[current.Int()].Get();
    if (Exists(f, "obj_dashboard")) f.Of(Obj(f, "obj_dashboard"), mu_music_text) = NowPlaying(f, track);
  }
}

QXL_SCRIPT(scr_music_pause) {
  using namespace music_player;
  QXL_WITH(w, f, Menu(f)) {
    w.Call(mufn_audio_pause_sound, {w.Self(mu_music_playing).Get()});
    w.Self(mu_paused) = CValue(true);
  }
  Game_CallByName(f, mucall_scr_banter_deck_shuffle);
}

QXL_SCRIPT(scr_music_fade_in_lowpass) {
  using namespace music_player;
  QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
    w.Self(mu_lp_fade_in) = CValue(true);
    w.Self(mu_lp_fade_in_t) = CValue(0);
  }
}

QXL_SCRIPT(scr_music_fade_out_lowpass) {
  using namespace music_player;
  QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
    w.Self(mu_lp_fade_out) = CValue(true);
    w.Self(mu_lp_fade_out_t) = CValue(0);
  }
}

// Nothing calls it; it is bound like the others.
QXL_SCRIPT(scr_music_toggle_play) { using namespace sound_kit; }

QXL_SCRIPT(scr_music_shuffle) {
  using namespace music_player;
  QXL_WITH(w, f, Menu(f)) {
    CValue pool = f.Call(mufn_array_create, {CValue(0)});
    int32_t n = 0;
    const int32_t artists = w.Self(mu_artists).Int();
    for (int32_t a = 0; a < artists; ++a) {
      w.Self(mu_artist_expanded)[a] = CValue(false);
      const int32_t tracks = w.Self(mu_artist_tracks)[a].Int();
      for (int32_t t = 0; t < tracks; ++t) pool[n++] = w.Self(mu_artist_track)[a][t].Get();
    }
    const CValue mixed = f.Call(mufn_array_shuffle, {pool});
    const int32_t length = w.Self(mu_playlist_length).Int();
    // Fewer available tracks than slots: the slots past them stay empty.
    for (int32_t k = 0; k < length; ++k) w.Self(mu_playlist_track)[k] = k < mixed.Length() ? mixed[k] : CValue(-1);
    w.Call(qxl_Script_scr_music_menu_cd_enter);
  }
}

QXL_GLOBAL_SCRIPT(scr_music_controls) {
  Global(mucall_scr_music_resume) = CValue::Method(&qxl_Script_scr_music_resume, nullptr);
  Global(mucall_scr_music_pause) = CValue::Method(&qxl_Script_scr_music_pause, nullptr);
  Global(mucall_scr_music_fade_in_lowpass) = CValue::Method(&qxl_Script_scr_music_fade_in_lowpass, nullptr);
  Global(mucall_scr_music_fade_out_lowpass) = CValue::Method(&qxl_Script_scr_music_fade_out_lowpass, nullptr);
  Global(mucall_scr_music_toggle_play) = CValue::Method(&qxl_Script_scr_music_toggle_play, nullptr);
  Global(mucall_scr_music_shuffle) = CValue::Method(&qxl_Script_scr_music_shuffle, nullptr);
}

QXL_SCRIPT(scr_music_menu_play_next) {
  using namespace music_player;
  QXL_WITH(w, f, Menu(f)) {
    CValue current = w.Self(mu_current_track).Get() + 1;
    w.Self(mu_current_track) = current;
    if (current >= w.Self(mu_playlist_length).Get()) {
      w.Self(mu_current_track) = CValue(-1);
      Dashboard(f, NoMusicText(f));
    }
    w.Call(mufn_audio_stop_sound, {w.Self(mu_music_playing).Get()});
    current = w.Self(mu_current_track).Get();
    if (current != -1) {
      const CValue track = w.Self(mu_playlist_track)[current.Int()].Get();
      const CValue asset =
          track != -1 && Exists(f, "obj_music_list") ? f.Call(qxl_Script_scr_music_get_track, {track}) : CValue(-1);
      // A track that names no sound behaves as an empty slot.
      if (track != -1 && asset != -1) {
        const CValue emitter = Exists(f, "obj_sound_controller")
                                   ? f.Of(Obj(f, "obj_sound_controller"), mu_music_emitter).Get()
                                   : CValue(-1);
        w.Self(mu_music_playing) = w.Call(mufn_audio_play_sound_on, {emitter, asset, CValue(false), CValue(1)});
        Dashboard(f, NowPlaying(f, track));
      } else {
        w.Self(mu_current_track) = CValue(-1);
      }
    }
    if (w.Self(mu_current_track).Get() == -1) {
      w.Self(mu_playing) = CValue(false);
      Dashboard(f, NoMusicText(f));
      w.Call(qxl_Script_scr_music_menu_activate_buttons);
      Game_CallByName(f, mucall_scr_banter_deck_shuffle);
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_music_menu_play_next) {
  Global(mucall_scr_music_menu_play_next) = CValue::Method(&qxl_Script_scr_music_menu_play_next, nullptr);
}
