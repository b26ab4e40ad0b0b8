// The music-unlock pop-up's own names (prefix mun_), shared by its events and
// its drawing; the folder's common names come from SoundKit.h.
// Invariant: the pop-up's files take the names they share with other parts
// of the folder from SoundKit.h and only their own from here.
#pragma once

#include "game/sound/SoundKit.h"

// MUN_VAR(mode) becomes an inline mun_mode bound to the script name "mode": the prefix exists only
// in C++, and the argument's spelling is the key used at run time. Renaming an argument therefore
// binds a different script variable.
#define MUN_VAR(name) \
  inline CVariableBinding mun_##name { #name }
MUN_VAR(make_sparkles);
MUN_VAR(sparkle_t);
MUN_VAR(sparkle_tick);
MUN_VAR(music_to_play);
MUN_VAR(music_to_play_track_pos);
MUN_VAR(draw_cd);
MUN_VAR(cd_r);
MUN_VAR(cd_tween_y);
MUN_VAR(cd_tween_y_t);
MUN_VAR(cd_tween_y_time);
MUN_VAR(cd_tween_y_out);
MUN_VAR(cd_tween_y_in);
MUN_VAR(cd_tween_speed);
MUN_VAR(cd_tween_is_start);
MUN_VAR(cd_tween_is_goal);
MUN_VAR(paused_music);
MUN_VAR(new_music_text);
MUN_VAR(new_music_letters);
MUN_VAR(cd_text_dist);
MUN_VAR(text_start_dir);
MUN_VAR(text_dir_inc);
MUN_VAR(show_cd_text);
MUN_VAR(text_spin_dir);
MUN_VAR(text_spin_inc);
MUN_VAR(cd_text_tween_in);
MUN_VAR(cd_text_tween_in_t);
MUN_VAR(cd_text_tween_in_time);
MUN_VAR(cd_text_tween_len);
MUN_VAR(new_music_letter);
MUN_VAR(nml_dir);
MUN_VAR(nml_wob_t);
MUN_VAR(nml_scale);
MUN_VAR(nml_wob_freq);
MUN_VAR(nml_wob_amp);
MUN_VAR(artist_idle);
MUN_VAR(artist_text_idle_wob_t);
// PopUp in SongUnlocks.cpp fills this same script variable through its own sgu_ binding, as it
// does song_title and music_to_play, so the spelling has to match in both files.
MUN_VAR(artist_text);
MUN_VAR(artist_text_x);
MUN_VAR(artist_text_y);
MUN_VAR(artist_text_dir);
MUN_VAR(artist_text_dir_inc);
MUN_VAR(artist_text_wob_dir);
MUN_VAR(artist_text_wob_t);
MUN_VAR(artist_text_wob_freq);
MUN_VAR(artist_text_wob_amp);
MUN_VAR(artist_text_scale);
MUN_VAR(artist_text_tween_t);
MUN_VAR(artist_text_tween_in);
MUN_VAR(artist_text_tween_time);
MUN_VAR(artist_col_a);
MUN_VAR(artist_col_b);
MUN_VAR(artist_col_center_a);
MUN_VAR(artist_col_center_b);
MUN_VAR(artist_col_center_merge);
MUN_VAR(artist_col_center);
MUN_VAR(red_line_show);
MUN_VAR(animate_red_line);
MUN_VAR(red_line_sprite);
MUN_VAR(red_line_h);
MUN_VAR(red_line_ii);
MUN_VAR(red_line_is);
MUN_VAR(red_line_iis);
MUN_VAR(red_line_y);
MUN_VAR(song_title);
MUN_VAR(song_col);
MUN_VAR(songs_x);
MUN_VAR(songs_y_start);
MUN_VAR(songs_y_spc);
MUN_VAR(tween_songs);
MUN_VAR(current_song);
MUN_VAR(song_tween_t);
MUN_VAR(song_tween_time);
// PopUp reads this variable by its quoted name right after creating the pop-up, and falls back to
// a drop of 16 if it is undefined or a string.
MUN_VAR(song_tween_y_max);
// PopUp staggers the tracks by giving track p a start of p * 15, so track 2 begins at 30.
MUN_VAR(song_wob_dir);
MUN_VAR(song_alpha);
MUN_VAR(song_tween_y);
MUN_VAR(outro_scale);
MUN_VAR(outro_t);
MUN_VAR(outro_time);
MUN_VAR(cd_tween_t);
MUN_VAR(cd_tween_time);
MUN_VAR(cd_ii);
MUN_VAR(cd_iis);
MUN_VAR(cd_is);
MUN_VAR(cd_sprite);
MUN_VAR(cd_x);
MUN_VAR(cd_y);
MUN_VAR(mode);
MUN_VAR(songs);
MUN_VAR(playing);
MUN_VAR(paused);
MUN_VAR(music_playing);
MUN_VAR(scr_create_gui_effect);
MUN_VAR(scr_tween_ease_out_back);
MUN_VAR(scr_tween_in_lin);
MUN_VAR(scr_tween_out_exp);
MUN_VAR(scr_draw_text_transformed_outline);
// SongUnlocks.cpp stores the script's method in the global of this name, so a changed spelling
// would no longer reach it.
MUN_VAR(scr_music_disable_cds);
#undef MUN_VAR
// The quoted text is the engine's function name; the munfn_ prefix keeps identifiers such as
// munfn_sin apart from the C++ library's sin.
QXL_FUNCTION_NAMED(munfn_merge_color, "merge_color");
QXL_FUNCTION_NAMED(munfn_string_char_at, "string_char_at");
QXL_FUNCTION_NAMED(munfn_sprite_exists, "sprite_exists");
QXL_FUNCTION_NAMED(munfn_choose, "choose");
QXL_FUNCTION_NAMED(munfn_sin, "sin");

namespace music_unlock {

// The pop-up's assets, by role.
inline constexpr const char* kCdSprite = "spr_music_unlock_cd";
inline constexpr const char* kRedLineSprite = "spr_music_unlock_red_line";
// The size is fixed, so valid indices are 0 to 2 and a fourth sprite needs the bound raised too.
inline constexpr const char* kSparkles[3] = {"spr_music_unlock_sparkle_1", "spr_music_unlock_sparkle_2",
                                             "spr_music_unlock_sparkle_3"};
inline constexpr const char* kOpenSound = "sfx_music_unlock_open";
inline constexpr const char* kTickSound = "sfx_music_unlock_tick";
inline constexpr const char* kRingFont = "fnt_unlock_ring";
inline constexpr const char* kTitleFont = "fnt_unlock_title";
inline constexpr const char* kArtistFont = "fnt_unlock_artist";

// The name is looked up again on each call, since no index is kept here.
inline CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

}  // namespace music_unlock
