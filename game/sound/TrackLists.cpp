// The lists derived from the music table: which tracks may be played (the
// start tracks, those of the unlocked song groups, less the banned ones in
// streamer mode), each group's artist, and the music menu's artist lists
// and, in streamer mode, its playlist.
// Invariants: after a rebuild the menu's `artists` first entries hold each
// artist with an available track once, in order of first appearance, every
// one folded and no track marked; a group track missing from the table
// (index -1) is never used as an index.
#include "game/sound/SoundKit.h"

namespace track_lists {

using namespace sound_kit;

// The track that streams may always carry; the five after it in the table are safe too.
constexpr const char* kStreamerSafeTrack = "safe_dawn";

void Availability(const CScriptFrame& f, const CValue& list) {
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const bool hasMeta = Exists(f, "obj_meta_save_controller");
  const int32_t unlocked = hasMeta ? f.Of(meta, mu_song_groups_unlocked).Int() : 0;
  const CValue names = unlocked > 0 ? f.Of(meta, mu_song_group_name).Get() : CValue();
  const int32_t groups = f.Of(list, mu_song_groups).Int();
  for (int32_t g = 0; g < groups; ++g) {
    const CValue ids = f.Of(list, mu_song_group_track_id)[g].Get();
    if (ids.Length() > 0 && ids[0] != -1) {
      f.Of(list, mu_song_group_artist)[g] = f.Call(qxl_Script_scr_music_get_artist, {ids[0]});
    }
    const CValue key = f.Of(list, mu_song_group)[g].Get();
    const int32_t tracks = f.Of(list, mu_song_group_tracks)[g].Int();
    for (int32_t j = 0; j < unlocked && j < names.Length(); ++j) {
      if (names[j] != key) continue;
      for (int32_t k = 0; k < tracks && k < ids.Length(); ++k) {
        if (ids[k] != -1) f.Of(list, mu_song_available)[ids[k].Int()] = CValue(true);
      }
    }
  }
  if (!Flag(Global(mu_STREAMER_MODE))) return;
  const int32_t songs = f.Of(list, mu_songs).Int();
  for (int32_t i = 0; i < songs; ++i) {
    if (Flag(f.Of(list, mu_music_streamer_banned)[i])) f.Of(list, mu_song_available)[i] = CValue(false);
  }
}

void ArtistLists(const CScriptFrame& f, const CWith& w, const CValue& list) {
  int32_t artists = 0;
  const int32_t songs = f.Of(list, mu_songs).Int();
  const CValue available = f.Of(list, mu_song_available).Get();
  const CValue names = f.Of(list, mu_music_artist).Get();
  std::vector<std::string> seen;
  for (int32_t i = 0; i < songs; ++i) {
    if (!Flag(available[i])) continue;
    const std::string name = Text(names[i]);
    int32_t j = 0;
    while (j < artists && seen[size_t(j)] != name) ++j;
    if (j == artists) {
      w.Self(mu_artist)[artists] = names[i];
      w.Self(mu_artist_tracks)[artists] = CValue(0);
      seen.push_back(name);
      ++artists;
    }
    const int32_t n = w.Self(mu_artist_tracks)[j].Int();
    w.Self(mu_artist_track)[j][n] = CValue(i);
    w.Self(mu_artist_track_on_playlist)[j][n] = CValue(-1);
    w.Self(mu_artist_tracks)[j] = CValue(n + 1);
  }
  w.Self(mu_artists) = CValue(artists);
}

}  // namespace track_lists

QXL_SCRIPT(scr_update_music_list) {
  using namespace track_lists;
  // Without the table there is nothing to list.
  if (!Exists(f, "obj_music_list")) return;
  const CValue list = Obj(f, "obj_music_list");
  Availability(f, list);
  if (!Exists(f, "obj_music_menu")) return;
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) {
    ArtistLists(f, w, list);
    if (Flag(Global(mu_STREAMER_MODE))) {
      CValue slot = f.Call(qxl_Script_scr_music_get_id, {CValue(kStreamerSafeTrack)});
      const int32_t length = w.Self(mu_playlist_length).Int();
      for (int32_t k = 0; k < length; ++k) {
        w.Self(mu_playlist_track)[k] = slot;
        slot = slot + 1;
      }
      w.Self(mu_playing) = CValue(false);
      w.Self(mu_paused) = CValue(false);
      w.Self(mu_current_track) = CValue(-1);
    }
    const int32_t artists = w.Self(mu_artists).Int();
    for (int32_t j = 0; j < artists; ++j) w.Self(mu_artist_expanded)[j] = CValue(false);
  }
}
QXL_GLOBAL_SCRIPT(scr_update_music_list) {
  Global(mucall_scr_update_music_list) = CValue::Method(&qxl_Script_scr_update_music_list, nullptr);
}
