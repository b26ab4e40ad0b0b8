// The music side of a save: each CD player's playlist and play state (the
// saved track restarted at its position), and on the meta save controller
// the playlist by dev names and the unlocked song groups, which outlast the
// run; then the collected-CD statistic, and the lists and CD items follow
// the unlocked groups when the music table exists.
// Invariant: a player's current slot always names a slot of its playlist
// that holds a track while it plays, or is -1 with nothing started.
#include <algorithm>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/InputNames.h"
#include "game/loading/LoadKit.h"
#include "game/sound/SoundScripts.h"

namespace load_music {
using namespace load_kit;

constexpr double kFadeMs = 2000, kMostCds = 25;

double R(const CScriptFrame& f, const std::string& key, double fallback) { return ReadReal(f, "music", key, fallback); }
double N(const CValue& v) { return Num(v, 0); }

// Restarts the saved track on the sound controller's music emitter.
void Restart(const CWith& w, const CScriptFrame& f, double position) {
  const CValue playlist = w.Self(ldr_playlist_track);
  const int slot = IndexIn(N(w.Self(ldr_current_track)), playlist.Length());
  const CValue track = At(playlist, slot);
  // A slot outside the playlist (a hand-edited save) plays nothing, as an empty one.
  if (slot < 0 || !IsNumber(track) || track.Real() == -1) {
    w.Self(ldr_current_track) = CValue(-1);
    return;
  }
  if (!Exists(f, "obj_sound_controller")) return;
  const CValue emitter = f.Of(Obj(f, "obj_sound_controller"), ldr_music_emitter);
  const CValue sound = CallScript(f, ldrcall_scr_music_get_track, qxl_Script_scr_music_get_track, {track});
  if (!IsNumber(emitter) || !IsNumber(sound) || sound.Real() < 0) return;
  const CValue playing = f.Call(ldrfn_audio_play_sound_on, {emitter, sound, CValue(false), CValue(1)});
  w.Self(ldr_music_playing) = playing;
  f.Call(ldrfn_audio_sound_set_track_position, {playing, CValue(position)});
  if (Flag(w.Self(ldr_paused))) {
    f.Call(ldrfn_audio_pause_sound, {playing});
  } else {
    f.Call(ldrfn_audio_sound_gain, {playing, CValue(0), CValue(0)});
    f.Call(ldrfn_audio_sound_gain, {playing, CValue(1), CValue(kFadeMs)});
  }
}

void Player(const CWith& w, const CScriptFrame& f) {
  const double slots = Passes(N(w.Self(ldr_playlist_length)));
  for (int i = 0; i < slots; ++i) {
    const CValue name = ReadText(f, "music", Key("playlist_track_", i), "none");
    w.Self(ldr_playlist_track)[i] = CallScript(f, ldrcall_scr_music_get_id, qxl_Script_scr_music_get_id, {name});
  }
  w.Self(ldr_playing) = CValue(On(R(f, "playing", 0)));
  w.Self(ldr_paused) = CValue(On(R(f, "paused", 0)));
  w.Self(ldr_current_track) = CValue(R(f, "current_track", -1));
  const double position = R(f, "track_pos", 0);
  if (Flag(w.Self(ldr_playing))) Restart(w, f, position);
}

double Lasting(const CScriptFrame& f) {
  if (!Exists(f, "obj_meta_save_controller")) return 0;
  const CValue meta = Obj(f, "obj_meta_save_controller");
  f.Of(meta, ldr_playlist_exists) = CValue(On(R(f, "playlist_exists", 0)));
  f.Of(meta, ldr_playlist_length) = CValue(R(f, "playlist_length", 5));
  for (int i = 0; i < Passes(N(f.Of(meta, ldr_playlist_length))); ++i) {
    f.Of(meta, ldr_playlist_track)[i] = ReadText(f, "music", Key("playlist_track_", i), "none");
  }
  f.Of(meta, ldr_song_groups_unlocked) = CValue(R(f, "song_groups_unlocked", 0));
  for (int j = 0; j < Passes(N(f.Of(meta, ldr_song_groups_unlocked))); ++j) {
    f.Of(meta, ldr_song_group_name)[j] = ReadText(f, "music", Key("song_group_unlocked_", j), "none");
  }
  return N(f.Of(meta, ldr_song_groups_unlocked));
}

}  // namespace load_music

QXL_SCRIPT(scr_load_music) {
  using namespace load_kit;
  using namespace load_music;
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) Player(w, f);
  const double groups = Lasting(f);
  CallScript(f, ldrcall_scr_steam_stat_set, qxl_Script_scr_steam_stat_set,
             {CValue("cds_collected"), CValue(std::min(groups, kMostCds))});
  if (Exists(f, "obj_music_list")) {
    CallScript(f, ldrcall_scr_update_music_list, qxl_Script_scr_update_music_list);
    CallScript(f, ldrcall_scr_music_disable_cds, qxl_Script_scr_music_disable_cds);
  }
}

LDR_BIND_SCRIPT(scr_load_music)
