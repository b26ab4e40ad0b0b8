// Collected music: a song group (an album or a single on a CD item) is
// unlocked once and for good into the meta save controller's list, which
// outlasts runs; its tracks join the player's lists, the platform statistic
// counts the groups, and the CD items of unlocked groups are disabled so
// they are no longer handed out.
// Invariant: a key enters the unlocked list at most once, and only keys of
// the song-group table enter it through the unlock; CD items are disabled
// only by the disable script and never enabled again.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/sound/SoundKit.h"

#define SGU_VAR(name) \
  inline CVariableBinding sgu_##name { #name }
SGU_VAR(items);
SGU_VAR(item_type);
SGU_VAR(item_music_group);
SGU_VAR(item_disabled);
SGU_VAR(artist_text);
SGU_VAR(song_title);
SGU_VAR(song_wob_t);
SGU_VAR(song_wob_p);
SGU_VAR(song_wob_dir);
SGU_VAR(song_alpha);
SGU_VAR(song_tween_y);
SGU_VAR(song_tween_y_max);
SGU_VAR(music_to_play);
SGU_VAR(music_to_play_track_pos);
SGU_VAR(scr_steam_stat_set);
SGU_VAR(scr_queue_add_entry);
SGU_VAR(scr_music_unlock);
SGU_VAR(scr_music_song_group_get_id);
SGU_VAR(scr_music_group_got);
SGU_VAR(scr_music_disable_cds);
SGU_VAR(scr_music_gain_song);
#undef SGU_VAR
QXL_FUNCTION_NAMED(sgufn_variable_instance_get, "variable_instance_get");

namespace song_unlocks {
using namespace sound_kit;

// The unlock's own sound (the jingle of a new CD); the pop-up's titles start
// this far below their place when the pop-up's Create has not said.
constexpr int kUnlockSound = 226;
constexpr double kTitleDrop = 16;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }
bool Same(const CValue& a, const CValue& b) {
  if (a.Kind() == VALUE_STRING || b.Kind() == VALUE_STRING) {
    return a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING && Text(a) == Text(b);
  }
  return a == b;
}

// The first group whose key equals `key`, or -1.
int GroupOf(const CScriptFrame& f, const CValue& key) {
  if (!Exists(f, "obj_music_list")) return -1;
  const CValue list = Obj(f, "obj_music_list");
  const CValue keys = f.Of(list, mu_song_group).Get();
  const CValue count = f.Of(list, mu_song_groups).Get();
  const int n = count.Kind() == VALUE_STRING ? 0 : int(count.Real());
  for (int g = 0; g < n && g < keys.Length(); ++g) {
    if (Same(keys[g], key)) return g;
  }
  return -1;
}

int Unlocked(const CScriptFrame& f) {
  if (!Exists(f, "obj_meta_save_controller")) return 0;
  const CValue n = f.Of(Obj(f, "obj_meta_save_controller"), mu_song_groups_unlocked).Get();
  return Flag(n) ? int(n.Real()) : 0;
}

bool Got(const CScriptFrame& f, const CValue& key) {
  const int n = Unlocked(f);
  if (n <= 0) return false;
  const CValue names = f.Of(Obj(f, "obj_meta_save_controller"), mu_song_group_name).Get();
  for (int i = 0; i < n; ++i) {
    if (Same(At(names, i), key)) return true;
  }
  return false;
}

void PopUp(const CScriptFrame& f, int g) {
  const CValue list = Obj(f, "obj_music_list");
  Game_CallByName(f, mucall_scr_sfx_play, {CValue(kUnlockSound)});
  const CValue object = Obj(f, "obj_music_unlock");
  if (object.Real() < 0) return;
  const CValue popup = f.Call(mufn_instance_create_depth, {CValue(0), CValue(0), CValue(0), object});
  const CValue ids = f.Of(list, mu_song_group_track_id)[g].Get();
  const int tracks = int(f.Of(list, mu_song_group_tracks)[g].Get().Real());
  f.Of(popup, sgu_artist_text) = f.Of(list, mu_song_group_artist)[g].Get();
  for (int p = 0; p < tracks; ++p) {
    f.Of(popup, sgu_song_title)[p] = Game_CallByName(f, mucall_scr_music_get_title, {At(ids, p)});
  }
  f.Of(popup, mu_songs) = CValue(tracks);
  // Read without raising: a pop-up whose Create has not set it yet answers undefined.
  const CValue drop = f.Call(sgufn_variable_instance_get, {popup, CValue("song_tween_y_max")});
  for (int p = 0; p < tracks; ++p) {
    f.Of(popup, sgu_song_wob_t)[p] = CValue(p * 10);
    f.Of(popup, sgu_song_wob_p)[p] = CValue(0);
    f.Of(popup, sgu_song_wob_dir)[p] = CValue(p * 15);
    f.Of(popup, sgu_song_alpha)[p] = CValue(0);
    f.Of(popup, sgu_song_tween_y)[p] = drop.Kind() == VALUE_STRING || drop.IsUndefined() ? CValue(kTitleDrop) : drop;
  }
  const int preview = int(f.Of(list, mu_song_group_preview_track)[g].Get().Real());
  f.Of(popup, sgu_music_to_play) = Game_CallByName(f, mucall_scr_music_get_track, {At(ids, preview)});
  f.Of(popup, sgu_music_to_play_track_pos) = f.Of(list, mu_song_group_preview_start)[g].Get();
}

}  // namespace song_unlocks

QXL_SCRIPT(scr_music_song_group_get_id) { f.Return(CValue(song_unlocks::GroupOf(f, f.Arg(0)))); }

QXL_SCRIPT(scr_music_group_got) { f.Return(CValue(song_unlocks::Got(f, f.Arg(0)))); }

QXL_SCRIPT(scr_music_unlock) {
  using namespace song_unlocks;
  const CValue key = f.Arg(0);
  const bool popup = f.argc < 2 || f.Arg(1).IsUndefined() || Flag(f.Arg(1));
  if (popup && Exists(f, "obj_popup_parent")) {
    Game_CallByName(f, sgu_scr_queue_add_entry, {CValue("music"), key});
    return;
  }
  const int g = GroupOf(f, key);
  if (g == -1 || Got(f, key) || !Exists(f, "obj_meta_save_controller")) return;
  if (popup) PopUp(f, g);
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const int n = Unlocked(f);
  f.Of(meta, mu_song_group_name)[n] = key;
  f.Of(meta, mu_song_groups_unlocked) = CValue(n + 1);
  Game_CallByName(f, sgu_scr_steam_stat_set, {CValue("cds_collected"), CValue(n + 1)});
  Game_CallByName(f, mucall_scr_update_music_list);
}

QXL_SCRIPT(scr_music_disable_cds) {
  using namespace song_unlocks;
  const int n = Unlocked(f);
  if (n <= 0 || !Exists(f, "obj_item_list")) return;
  const CValue names = f.Of(Obj(f, "obj_meta_save_controller"), mu_song_group_name).Get();
  const CValue items = Obj(f, "obj_item_list");
  const CValue count = f.Of(items, sgu_items).Get();
  const int total = Flag(count) ? int(count.Real()) : 0;
  const CValue types = f.Of(items, sgu_item_type).Get();
  const CValue groups = f.Of(items, sgu_item_music_group).Get();
  for (int i = 0; i < n; ++i) {
    const CValue key = At(names, i);
    for (int j = 0; j < total; ++j) {
      if (Is(At(types, j), "cd") && Same(At(groups, j), key)) f.Of(items, sgu_item_disabled)[j] = CValue(true);
    }
  }
}

// Gaining a song one at a time was never wired up: the script has no body.
QXL_SCRIPT(scr_music_gain_song) {}

QXL_GLOBAL_SCRIPT(scr_music_unlock) {
  Global(sgu_scr_music_unlock) = CValue::Method(&qxl_Script_scr_music_unlock, nullptr);
  Global(sgu_scr_music_song_group_get_id) = CValue::Method(&qxl_Script_scr_music_song_group_get_id, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_music_disable_cds) {
  Global(sgu_scr_music_disable_cds) = CValue::Method(&qxl_Script_scr_music_disable_cds, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_music_gain_song) {
  Global(sgu_scr_music_gain_song) = CValue::Method(&qxl_Script_scr_music_gain_song, nullptr);
}
QXL_GLOBAL_SCRIPT(scr_music_group_got) {
  Global(sgu_scr_music_group_got) = CValue::Method(&qxl_Script_scr_music_group_got, nullptr);
}
