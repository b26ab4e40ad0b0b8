// The music that outlasts a run: the playlist, what was playing and where,
// and the song groups unlocked.
// Invariant: the meta controller's playlist holds the dev names just written;
// "playlist_exists" is in every file a save writes.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace save_music {
using namespace save_kit;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

}  // namespace save_music

QXL_SCRIPT(scr_save_music) {
  using namespace save_kit;
  using save_music::At;
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const bool hasMeta = Exists(f, "obj_meta_save_controller");
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) {
    if (hasMeta) f.Of(meta, sv_playlist_length) = CValue(w.Self(sv_playlist_length));
    Real(f, "music", "playlist_length", w.Self(sv_playlist_length));
    for (int i = 0; i < Num(w.Self(sv_playlist_length), 0); ++i) {
      const CValue track = At(w.Self(sv_playlist_track), i);
      CValue name = Game_CallByName(f, svcall_scr_music_get_devname, {track});
      if (name.Text() == nullptr) name = CValue("none");
      if (hasMeta) f.Of(meta, sv_playlist_track)[i] = name;
      Text(f, "music", Key("playlist_track_", i), name);
    }
    Real(f, "music", "playing", w.Self(sv_playing));
    Real(f, "music", "paused", w.Self(sv_paused));
    Real(f, "music", "current_track", w.Self(sv_current_track));
    const CValue playing = w.Self(sv_music_playing);
    if (IsNumber(playing) && playing != -1.0) {
      Real(f, "music", "track_pos", f.Call(svfn_audio_sound_get_track_position, {playing}));
    }
  }
  Real(f, "music", "playlist_exists", CValue(true));
  const double groups = hasMeta ? Num(f.Of(meta, sv_song_groups_unlocked), 0) : 0;
  Real(f, "music", "song_groups_unlocked", CValue(groups));
  for (int i = 0; i < groups; ++i) {
    Text(f, "music", Key("song_group_unlocked_", i), At(f.Of(meta, sv_song_group_name), i));
  }
}

SAVE_BIND_SCRIPT(scr_save_music)
