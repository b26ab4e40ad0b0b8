// The scripts of the sound and music folder that its files call directly,
// and the playlist editor's two sections of the music menu's Step.
// Invariant: each is defined once, in the file that owns it.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_sfx_play);
QXL_DECLARE_SCRIPT(scr_sound_fade_out);
QXL_DECLARE_SCRIPT(scr_sound_ambience_get_asset);
QXL_DECLARE_SCRIPT(scr_sound_ambience_change);
QXL_DECLARE_SCRIPT(scr_sound_ambience_asset_get_id);
QXL_DECLARE_SCRIPT(scr_sound_pc_accelerate);
QXL_DECLARE_SCRIPT(scr_sound_pc_deaccelerate);
QXL_DECLARE_SCRIPT(scr_music_get_title);
QXL_DECLARE_SCRIPT(scr_music_get_artist);
QXL_DECLARE_SCRIPT(scr_music_get_track);
QXL_DECLARE_SCRIPT(scr_music_get_id);
QXL_DECLARE_SCRIPT(scr_music_get_track_length_string);
QXL_DECLARE_SCRIPT(scr_music_get_title_scroll_a);
QXL_DECLARE_SCRIPT(scr_music_get_title_scroll_b);
QXL_DECLARE_SCRIPT(scr_music_get_artist_scroll_a);
QXL_DECLARE_SCRIPT(scr_music_get_artist_scroll_b);
QXL_DECLARE_SCRIPT(scr_update_music_list);
QXL_DECLARE_SCRIPT(scr_music_unlock);
QXL_DECLARE_SCRIPT(scr_music_song_group_get_id);
QXL_DECLARE_SCRIPT(scr_music_group_got);
QXL_DECLARE_SCRIPT(scr_music_disable_cds);
QXL_DECLARE_SCRIPT(scr_music_resume);
QXL_DECLARE_SCRIPT(scr_music_pause);
QXL_DECLARE_SCRIPT(scr_music_shuffle);
QXL_DECLARE_SCRIPT(scr_music_menu_play_next);
QXL_DECLARE_SCRIPT(scr_music_menu_activate_buttons);
QXL_DECLARE_SCRIPT(scr_music_menu_deactivate_buttons);
QXL_DECLARE_SCRIPT(scr_music_menu_cd_enter);
QXL_DECLARE_SCRIPT(scr_music_menu_close);
QXL_DECLARE_SCRIPT(scr_music_menu_hover_button_tooltips);
QXL_DECLARE_SCRIPT(scr_music_menu_update_scroll_bar);
QXL_DECLARE_SCRIPT(scr_music_menu_draw_display_a);
QXL_DECLARE_SCRIPT(scr_music_menu_draw_display_b);
QXL_DECLARE_SCRIPT(scr_music_menu_draw_display_c);
QXL_DECLARE_SCRIPT(scr_music_menu_draw_display_d);

// "m:ss" of a track length, seconds rounded half to even (the table's length texts).
std::string MusicTable_LengthText(double seconds);
// "m:ss" of a playing position, seconds cut (the player's running time).
std::string MusicMenu_TimeText(double seconds);

// The editor's CD section and list section (mode "cd"), on the menu as self.
void MusicEditor_CdSection(const CScriptFrame& f, bool gamepad, double mx, double my);
void MusicEditor_ListSection(const CScriptFrame& f, bool gamepad, double mx, double my);

// The mixer panel's part of the sound controller's Step (self is the controller).
void MixerPanel_Step(const CScriptFrame& f);
