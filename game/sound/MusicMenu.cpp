// The car's CD player screen: its variables (also the player's state, kept
// while the menu is closed), the player face with its six transport
// buttons, the slides between the player and the playlist editor, the
// per-step end-of-track poll, opening, closing and the CD insertion.
// Invariants: the slides and the editor run only while the menu is open,
// the poll always; `mode` survives closing, so a slide interrupted by a
// close continues where it stopped; each button handler clears its own
// `clicked`, so a click is handled once.
#include "game/sound/SoundKit.h"

namespace music_menu {

using namespace sound_kit;

CValue Sprite(const CScriptFrame&, int index) { return CValue(index); }
double Width(const CScriptFrame& f, const CValue& sprite) { return f.Call(mufn_sprite_get_width, {sprite}).Real(); }
double Height(const CScriptFrame& f, const CValue& sprite) { return f.Call(mufn_sprite_get_height, {sprite}).Real(); }
// Reads a variable of another instance by its name. PlayerFace needs it for a button's "x" and
// "y", which are the engine's own variables and not fields with a binding here.
CValue BuiltinOf(const CScriptFrame& f, const CValue& instance, const char* name) {
  return f.Call(mufn_variable_instance_get, {instance, CValue(name)});
}

// The pad counts for this menu only while the player is using it and the stats controller, if
// there is one, is not in its gp_status_mode. The Step and the legend event both ask here, so they
// agree on it.
bool Gamepad(const CScriptFrame& f) {
  if (!Flag(Game_CallByName(f, mucall_input_player_using_gamepad))) return false;
  return !(Exists(f, "obj_stats_controller") && Flag(f.Of(Obj(f, "obj_stats_controller"), mu_gp_status_mode)));
}
bool Verb(const CScriptFrame& f, const CVariableBinding& check, const char* verb) {
  return Flag(Game_CallByName(f, check, {CValue(verb)}));
}
bool PressedOrRepeat(const CScriptFrame& f, const char* verb) {
  return Verb(f, mucall_input_check_pressed, verb) || Verb(f, mucall_input_check_repeat, verb);
}

// Holds references to the bindings, not to values, so one loop in MakeButtons can fill the six
// fields of each button. The bindings must outlive the table.
struct ButtonSpec {
  const CVariableBinding &instance, &sprite, &w, &h, &x, &y;
  int asset;
  double bx, by;
};

// The seven buttons in their order of creation.
void MakeButtons(const CScriptFrame& f) {
  // The shuffle button's y is derived from this, so Create must set cd_mode_y before it calls
  // MakeButtons: with -33 the button lands at 208 - 33 = 175.
  const double cdModeY = f.Self(mu_cd_mode_y).Real();
  const ButtonSpec specs[] = {
      {mu_back_button, mu_back_button_sprite, mu_back_button_w, mu_back_button_h, mu_back_button_x, mu_back_button_y,
       4404, 56, 27},
      {mu_next_button, mu_next_button_sprite, mu_next_button_w, mu_next_button_h, mu_next_button_x, mu_next_button_y,
       4408, 85, 27},
      {mu_play_button, mu_play_button_sprite, mu_play_button_w, mu_play_button_h, mu_play_button_x, mu_play_button_y,
       4410, 147, 27},
      {mu_stop_button, mu_stop_button_sprite, mu_stop_button_w, mu_stop_button_h, mu_stop_button_x, mu_stop_button_y,
       4411, 120, 27},
      {mu_pause_button, mu_pause_button_sprite, mu_pause_button_w, mu_pause_button_h, mu_pause_button_x,
       mu_pause_button_y, 4409, 173, 26},
      {mu_eject_button, mu_eject_button_sprite, mu_eject_button_w, mu_eject_button_h, mu_eject_button_x,
       mu_eject_button_y, 4407, 207, 26},
      {mu_shuffle_button, mu_shuffle_button_sprite, mu_shuffle_button_w, mu_shuffle_button_h, mu_shuffle_button_x,
       mu_shuffle_button_y, 4449, 8, 208 + cdModeY},
  };
  // A lower depth is drawn in front, so one less than the menu's own depth puts the buttons over
  // its face.
  const double depth = Game_BuiltinVariable(f, "depth").Real() - 1;
  for (const ButtonSpec& s : specs) {
    const CValue sprite = Sprite(f, s.asset);
    f.Self(s.sprite) = sprite;
    f.Self(s.w) = CValue(Width(f, sprite));
    f.Self(s.h) = CValue(Height(f, sprite));
    f.Self(s.x) = CValue(s.bx);
    f.Self(s.y) = CValue(s.by);
    const CValue b =
        Game_CallByName(f, mucall_scr_create_button,
                        {CValue(s.bx), CValue(s.by), CValue(depth), sprite, f.Self(s.w).Get(), f.Self(s.h).Get()});
    f.Self(s.instance) = b;
    // Creation may yield undefined, which is stored as it is; SetActive, Clicked and Unclick test
    // for it before they touch the button. A persistent button survives a room change, so CleanUp
    // has to destroy it.
    if (!b.IsUndefined()) {
      f.Of(b, mu_active) = CValue(false);
      f.Call(mufn_variable_instance_set, {b, CValue("persistent"), CValue(true)});
    }
  }
}

void SetActive(const CWith& w, const CVariableBinding& button, bool on) {
  const CValue b = w.Self(button).Get();
  if (!b.IsUndefined()) Var(b, mu_active) = CValue(on);
}
bool Clicked(const CScriptFrame& f, const CVariableBinding& button) {
  const CValue b = f.Self(button).Get();
  return !b.IsUndefined() && Flag(f.Of(b, mu_clicked));
}
// Each handler calls this on its own button. If it were left out, the flag would still be set in
// the next Step and the action would run again.
void Unclick(const CScriptFrame& f, const CVariableBinding& button) {
  const CValue b = f.Self(button).Get();
  if (!b.IsUndefined()) f.Of(b, mu_clicked) = CValue(false);
}

// Gives "title - artist", or an empty text when there is no music table to ask.
CValue NowPlaying(const CScriptFrame& f, const CValue& track) {
  if (!Exists(f, "obj_music_list")) return CValue("");
  return f.Call(qxl_Script_scr_music_get_title, {track}) + CValue(" - ") +
         f.Call(qxl_Script_scr_music_get_artist, {track});
}
// A scene without the sound controller or the music table (a test's, a
// screen's own world) plays nothing and holds no track.
CValue PlayTrack(const CScriptFrame& f, const CValue& track) {
  if (!Exists(f, "obj_sound_controller") || !Exists(f, "obj_music_list")) return CValue(-1);
  const CValue asset = f.Call(qxl_Script_scr_music_get_track, {track});
  // A track without a sound ends here with -1, before the emitter is read.
  if (asset == -1) return CValue(-1);
  const CValue emitter = f.Of(Obj(f, "obj_sound_controller"), mu_music_emitter).Get();
  // The sound is not looped: it has to run out for Poll to notice the end and move on to the next
  // track.
  return f.Call(mufn_audio_play_sound_on, {emitter, asset, CValue(false), CValue(1)});
}
// A slot's track, -1 for an empty slot or one whose track names no sound.
CValue SlotTrack(const CScriptFrame& f, int32_t slot) {
  const CValue track = f.Self(mu_playlist_track)[slot].Get();
  // The tests run from left to right, so the table is asked only for a filled slot and only when
  // the table exists. Without it, every slot counts as empty.
  if (track == -1 || !Exists(f, "obj_music_list") || f.Call(qxl_Script_scr_music_get_track, {track}) == -1) {
    return CValue(-1);
  }
  return track;
}

void Eject(const CScriptFrame& f) {
  f.Self(mu_gp_list_y) = CValue(0);
  Sfx(f, CValue(298));
  // Both flags must be cleared before the buttons are refreshed, because that script reads them to
  // choose between play, pause and stop.
  f.Self(mu_playing) = CValue(false);
  f.Self(mu_paused) = CValue(false);
  f.Call(qxl_Script_scr_music_menu_activate_buttons);
  f.Call(mufn_audio_stop_sound, {f.Self(mu_music_playing).Get()});
  f.Self(mu_current_track) = CValue(-1);
  // In the Step event Slides runs after PlayerFace, so the slide makes its first move in the same
  // Step as the click.
  f.Self(mu_mode) = CValue("tween_to_cd");
  f.Self(mu_mode_tween_t) = CValue(0);
  Unclick(f, mu_eject_button);
  Game_CallByName(f, mucall_scr_banter_deck_shuffle);
  f.Self(mu_playlist_add_pos) = CValue(0);
  const int32_t length = f.Self(mu_playlist_length).Int();
  // Ejecting empties the playlist: each slot goes to -1, the artists are folded up and their
  // tracks are marked -1, not on the list. The scroll bar is updated last, so it works from the
  // cleared state.
  for (int32_t k = 0; k < length; ++k) f.Self(mu_playlist_track)[k] = CValue(-1);
  const int32_t artists = f.Self(mu_artists).Int();
  for (int32_t a = 0; a < artists; ++a) {
    f.Self(mu_artist_expanded)[a] = CValue(false);
    const int32_t tracks = f.Self(mu_artist_tracks)[a].Int();
    for (int32_t t = 0; t < tracks; ++t) f.Self(mu_artist_track_on_playlist)[a][t] = CValue(-1);
  }
  f.Call(qxl_Script_scr_music_menu_update_scroll_bar);
}

void Play(const CScriptFrame& f) {
  Sfx(f, CValue(301));
  // While the graveyard's song exists, a press only clicks and is cleared; the player's state does
  // not change.
  if (!Exists(f, "obj_graveyard_music")) {
    f.Self(mu_paused) = CValue(false);
    f.Self(mu_playing) = CValue(true);
    // A track index other than -1 means a sound is already held, either paused by the player or
    // prepared by Create, so it is resumed. Stop and Eject set -1, which makes the next press
    // start at slot 0.
    if (f.Self(mu_current_track).Get() != -1) {
      f.Call(qxl_Script_scr_music_resume);
    } else {
      f.Self(mu_current_track) = CValue(0);
      const CValue track = SlotTrack(f, 0);
      if (track != -1) {
        f.Self(mu_music_playing) = PlayTrack(f, track);
      } else {
        // Slot 0 holds nothing playable, so both assumptions made above are taken back and the
        // player stays stopped.
        f.Self(mu_playing) = CValue(false);
        f.Self(mu_current_track) = CValue(-1);
      }
    }
    f.Call(qxl_Script_scr_music_menu_activate_buttons);
    // This test also protects the index below: after a failed start the current track is -1, which
    // is not a playlist slot.
    if (f.Self(mu_playing).Bool()) {
      const CValue current = f.Self(mu_current_track).Get();
      Dashboard(f, NowPlaying(f, f.Self(mu_playlist_track)[current.Int()].Get()));
      Game_CallByName(f, mucall_scr_banter_deck_shuffle);
    }
  }
  Unclick(f, mu_play_button);
}

void Pause(const CScriptFrame& f) {
  Sfx(f, CValue(300));
  // `playing` stays true during a pause. The button script therefore keeps stop available and
  // offers play in place of pause.
  f.Self(mu_paused) = CValue(true);
  f.Call(qxl_Script_scr_music_pause);
  f.Call(qxl_Script_scr_music_menu_activate_buttons);
  Unclick(f, mu_pause_button);
  Game_CallByName(f, mucall_scr_banter_deck_shuffle);
}

void Stop(const CScriptFrame& f) {
  Sfx(f, CValue(305));
  f.Self(mu_playing) = CValue(false);
  f.Self(mu_paused) = CValue(false);
  f.Call(qxl_Script_scr_music_menu_activate_buttons);
  f.Call(mufn_audio_stop_sound, {f.Self(mu_music_playing).Get()});
  // With -1 here the next Play starts from slot 0 instead of resuming. Unlike Eject, the playlist
  // itself is kept.
  f.Self(mu_current_track) = CValue(-1);
  Unclick(f, mu_stop_button);
  Game_CallByName(f, mucall_scr_banter_deck_shuffle);
  Dashboard(f, NoMusicText(f));
}

void Next(const CScriptFrame& f) {
  Sfx(f, CValue(299));
  // `playing` is also true during a pause, so this moves on from a paused track as well; with the
  // player stopped only the click is heard.
  if (f.Self(mu_playing).Bool()) f.Call(qxl_Script_scr_music_menu_play_next);
  Unclick(f, mu_next_button);
}

void Back(const CScriptFrame& f) {
  Sfx(f, CValue(299));
  if (f.Self(mu_playing).Bool()) {
    const CValue sound = f.Self(mu_music_playing).Get();
    const double pos = f.Call(mufn_audio_sound_get_track_position, {sound}).Real();
    // Early in a track the button goes back one slot, later it rewinds the same one. With the
    // limit at 1.5 seconds, a press at 1.2 in slot 3 goes to slot 2, and a press at 10 returns
    // slot 3 to its beginning.
    if (pos <= f.Self(mu_music_back_track_position_move).Real()) {
      int32_t current = f.Self(mu_current_track).Int() - 1;
      // There is no wrap to the end of the list: from slot 0 the index becomes -1 and is raised to
      // 0, so the first track starts over.
      if (current <= 0) current = 0;
      f.Self(mu_current_track) = CValue(current);
      const CValue track = f.Self(mu_playlist_track)[current].Get();
      // The old sound is stopped before PlayTrack replaces its handle; otherwise the two tracks
      // would overlap and the first could no longer be reached through the field.
      f.Call(mufn_audio_stop_sound, {sound});
      if (track != -1) {
        Dashboard(f, NowPlaying(f, track));
        f.Self(mu_music_playing) = PlayTrack(f, track);
      }
    } else {
      f.Call(mufn_audio_sound_set_track_position, {sound, CValue(0)});
    }
  }
  Unclick(f, mu_back_button);
}

void PlayerFace(const CScriptFrame& f, bool gamepad) {
  f.Self(mu_marker_active) = CValue(false);
  if (gamepad) {
    int32_t x = f.Self(mu_gp_x).Int();
    if (PressedOrRepeat(f, "right")) ++x;
    if (PressedOrRepeat(f, "left")) --x;
    const int32_t last = f.Self(mu_gp_buttons).Int() - 1;
    // The marker stops at the ends and does not wrap. With six buttons x stays within 0 to 5, so
    // "right" on 5 leaves it at 5.
    x = x < 0 ? 0 : x > last ? last : x;
    f.Self(mu_gp_x) = CValue(x);
    const CValue b = f.Self(mu_gp_button)[x].Get();
    if (!b.IsUndefined()) {
      f.Of(b, mu_hovered) = CValue(true);
      f.Self(mu_marker_active) = CValue(true);
      const double bx = BuiltinOf(f, b, "x").Real(), by = BuiltinOf(f, b, "y").Real();
      const double bw = f.Of(b, mu_w).Real(), bh = f.Of(b, mu_h).Real();
      // The marker's corners lie half a grid cell inside the button. With a cell of 16 the inset
      // is 8, so a button 20 wide at x 56 gets corners at 64 and 68.
      const double c = f.Self(mu_marker_grid_wh).Real() * 0.5;
      f.Self(mu_marker_x1) = CValue(bx + c);
      f.Self(mu_marker_x2) = CValue(bx + bw - c);
      f.Self(mu_marker_y1) = CValue(by + c);
      f.Self(mu_marker_y2) = CValue(by + bh - c);
      // The pad sets the same `clicked` flag that the handlers below read, and sets it before they
      // are asked, so the press takes effect in this Step.
      if (Verb(f, mucall_input_check_pressed, "accept")) f.Of(b, mu_clicked) = CValue(true);
    }
  }
  // Tooltips are shown before the handlers, while `active` still describes the buttons as they
  // were when hovered.
  f.Call(qxl_Script_scr_music_menu_hover_button_tooltips);
  if (Clicked(f, mu_eject_button)) Eject(f);
  if (Clicked(f, mu_play_button)) Play(f);
  if (Clicked(f, mu_pause_button)) Pause(f);
  if (Clicked(f, mu_stop_button)) Stop(f);
  if (Clicked(f, mu_next_button)) Next(f);
  if (Clicked(f, mu_back_button)) Back(f);
}

bool ModeIs(const CScriptFrame& f, const char* mode) { return Is(f.Self(mu_mode).Get(), mode); }

// Advances a slide's counter; true when it has reached its length.
bool Advance(const CScriptFrame& f, const CVariableBinding& counter, const CVariableBinding& length) {
  // The counter goes up before it is compared, so a length of 40 gives the values 1 to 40 and the
  // fortieth call returns true. The caller must reset the counter for the next slide.
  f.Self(counter) += CValue(1);
  return f.Self(counter).Get() >= f.Self(length).Get();
}

void Slides(const CScriptFrame& f) {
  // The modes run in a circle: "player", "tween_to_cd", "cd_tween_out", "cd", "cd_tween_in",
  // "tween_to_player" and back to "player". Each test reads the mode afresh, so the order of the
  // blocks matters: "cd_tween_out" begins in the same call that ends "tween_to_cd", while
  // "tween_to_player" stands above its predecessor and waits for the next Step.
  const CValue playerY = f.Self(mu_player_mode_y).Get(), cdY = f.Self(mu_cd_mode_y).Get();
  if (ModeIs(f, "tween_to_cd")) {
    const bool end = Advance(f, mu_mode_tween_t, mu_mode_tween_time);
    // Tween takes the start and the change, not the end: from 2 to -33 the change is -35. It must
    // run before the counter is reset below, so that the last position is worked out at full
    // length.
    TkSelfSetY(f, Tween(f, f.Self(mu_mode_tween_t), playerY, cdY - playerY, f.Self(mu_mode_tween_time)));
    if (end) {
      // The face has slid away, so its buttons are switched off until scr_music_menu_cd_enter
      // turns them on again.
      f.Call(qxl_Script_scr_music_menu_deactivate_buttons);
      f.Self(mu_mode_tween_t) = CValue(0);
      f.Self(mu_mode) = CValue("cd_tween_out");
      f.Self(mu_display_mode) = CValue("edit");
      f.Self(mu_cd_animate_t) = CValue(0);
      f.Self(mu_cd_ii) = CValue(0);
    }
  }
  if (ModeIs(f, "tween_to_player")) {
    const bool end = Advance(f, mu_mode_tween_t, mu_mode_tween_time);
    TkSelfSetY(f, Tween(f, f.Self(mu_mode_tween_t), cdY, playerY - cdY, f.Self(mu_mode_tween_time)));
    if (end) {
      f.Self(mu_mode_tween_t) = CValue(0);
      f.Self(mu_mode) = CValue("player");
      f.Self(mu_display_mode) = CValue("playlist");
      f.Self(mu_music_list_scroll_y) = CValue(0);
    }
  }
  const CValue yMin = f.Self(mu_cd_y_min).Get(), yMax = f.Self(mu_cd_y_max).Get(), bump = f.Self(mu_cd_y_bump).Get();
  if (ModeIs(f, "cd_tween_out")) {
    const bool end = Advance(f, mu_cd_tween_t, mu_cd_tween_time);
    f.Self(mu_cd_y) = Tween(f, f.Self(mu_cd_tween_t), yMin, yMax - yMin, f.Self(mu_cd_tween_time));
    if (end) {
      f.Self(mu_cd_tween_t) = CValue(0);
      f.Self(mu_mode) = CValue("cd");
    }
  }
  if (ModeIs(f, "cd_tween_in")) {
    const bool end = Advance(f, mu_cd_tween_t, mu_cd_tween_time);
    // The way back starts at yMax - bump, because scr_music_menu_cd_enter has already lifted the
    // disc by the bump: from 201 to 199, then a change of -31 to reach 168.
    f.Self(mu_cd_y) = Tween(f, f.Self(mu_cd_tween_t), yMax - bump, yMin - (yMax - bump), f.Self(mu_cd_tween_time));
    if (end) {
      f.Self(mu_cd_tween_t) = CValue(0);
      f.Self(mu_mode) = CValue("tween_to_player");
    }
  }
}

}  // namespace music_menu

std::string MusicMenu_TimeText(double pos) {
  // Seconds are cut, not rounded: 125.7 gives 2 minutes and 5.7 seconds, shown as "2:05". Minutes
  // are not split into hours, so 3600 reads "60:00". The position must be finite and not negative,
  // which Poll sees to before it calls.
  const double minutes = std::floor(pos / 60), seconds = pos - minutes * 60;
  const int64_t whole = int64_t(std::floor(seconds));
  return std::to_string(int64_t(minutes)) + ":" + (seconds < 10 ? "0" : "") + std::to_string(whole);
}

namespace music_menu {

using namespace sound_kit;

void Poll(const CScriptFrame& f) {
  // Without the music table nothing can have played, so nothing ends.
  if (!Flag(f.Self(mu_playing).Get()) || !Exists(f, "obj_music_list")) return;
  // `playing` says that music should be running, so a sound that no longer plays means the track
  // has ended.
  if (!Playing(f, f.Self(mu_music_playing).Get())) f.Call(qxl_Script_scr_music_menu_play_next);
  // The handle is read from the field again, since the call above may have put a new sound there.
  double pos = f.Call(mufn_audio_sound_get_track_position, {f.Self(mu_music_playing).Get()}).Real();
  if (!std::isfinite(pos) || pos < 0) pos = 0;
  f.Self(mu_current_track_time_string) = CValue(MusicMenu_TimeText(pos).c_str());
}

}  // namespace music_menu

QXL_EVENT(obj_music_menu, Create, 0) {
  using namespace music_menu;
  TkSelfSetX(f, CValue(0));
  TkSelfSetY(f, CValue(0));
  f.Self(mu_active) = CValue(false);
  f.Self(mu_mode) = CValue("player");
  // These positions come before MakeButtons, which reads cd_mode_y.
  f.Self(mu_cd_mode_y) = CValue(-33);
  f.Self(mu_player_mode_y) = CValue(2);
  f.Self(mu_mode_tween_t) = CValue(0);
  f.Self(mu_mode_tween_time) = CValue(40);
  f.Self(mu_bg_sprite) = Sprite(f, 4403);
  f.Self(mu_bg_w) = CValue(Width(f, CValue(4403)));
  f.Self(mu_bg_h) = CValue(Height(f, CValue(4403)));
  MakeButtons(f);
  f.Self(mu_playing) = CValue(false);
  f.Self(mu_paused) = CValue(false);
  // The display.
  f.Self(mu_screen_sprite) = Sprite(f, 4429);
  f.Self(mu_screen_sprite_x) = CValue(15);
  f.Self(mu_screen_sprite_y) = CValue(58);
  f.Self(mu_screen_x) = CValue(15);
  f.Self(mu_screen_y) = CValue(15);
  // The last column takes what is left: 176 - (16 + 66 + 66 + 0) = 28. The columns then start at
  // 0, 16, 82 and 148, and the last one ends exactly at 176.
  const double sw = 176, sh = 116, wa = 16, wb = 66, spc = 0, wc = 66, wd = sw - (wa + wb + wc + spc);
  f.Self(mu_screen_w) = CValue(sw);
  f.Self(mu_screen_h) = CValue(sh);
  f.Self(mu_screen_extra_w) = CValue(10);
  f.Self(mu_screen_column_w_a) = CValue(wa);
  f.Self(mu_screen_column_w_b) = CValue(wb);
  f.Self(mu_screen_column_bc_spc) = CValue(spc);
  f.Self(mu_screen_column_w_c) = CValue(wc);
  f.Self(mu_screen_column_w_d) = CValue(wd);
  f.Self(mu_screen_surf) = f.Call(mufn_surface_create, {CValue(sw), CValue(sh)});
  f.Self(mu_screen_render_surf) = f.Call(mufn_surface_create, {CValue(sw), CValue(sh)});
  f.Self(mu_screen_sub_surf_a) = f.Call(mufn_surface_create, {CValue(wa), CValue(sh)});
  f.Self(mu_screen_sub_surf_b) = f.Call(mufn_surface_create, {CValue(wb - 0.5 * spc), CValue(sh)});
  f.Self(mu_screen_sub_surf_c) = f.Call(mufn_surface_create, {CValue(wc - 0.5 * spc), CValue(sh)});
  f.Self(mu_screen_sub_surf_d) = f.Call(mufn_surface_create, {CValue(wd), CValue(sh)});
  f.Self(mu_screen_sub_surf_a_x) = CValue(0);
  f.Self(mu_screen_sub_surf_b_x) = CValue(wa);
  f.Self(mu_screen_sub_surf_c_x) = CValue(wa + wb + spc);
  f.Self(mu_screen_sub_surf_d_x) = CValue(wa + wb + spc + wc);
  f.Self(mu_screen_cd_sprite) = Sprite(f, 4419);
  f.Self(mu_screen_cd_sprite_w) = CValue(Width(f, CValue(4419)));
  f.Self(mu_screen_cd_sprite_h) = CValue(Height(f, CValue(4419)));
  f.Self(mu_cd_front_sprite) = Sprite(f, 4415);
  f.Self(mu_cd_front_sprite_x) = CValue(42);
  f.Self(mu_cd_front_sprite_y) = CValue(204);
  f.Self(mu_cd_sprite) = Sprite(f, 4416);
  f.Self(mu_cd_w) = CValue(Width(f, CValue(4416)));
  f.Self(mu_cd_h) = CValue(Height(f, CValue(4416)));
  f.Self(mu_cd_x) = CValue(49);
  f.Self(mu_cd_shine) = CValue(false);
  f.Self(mu_cd_ii) = CValue(0);
  f.Self(mu_cd_is) = CValue(0.15);
  f.Self(mu_cd_iis) = f.Call(mufn_sprite_get_number, {CValue(4416)});
  f.Self(mu_cd_animate_t) = CValue(0);
  f.Self(mu_cd_animate_tick) = CValue(120);
  f.Self(mu_cd_y_min) = CValue(168);
  f.Self(mu_cd_y_max) = CValue(201);
  f.Self(mu_cd_y_bump) = CValue(2);
  f.Self(mu_cd_y_hover) = CValue(0);
  f.Self(mu_cd_y_hover_amount) = CValue(-1);
  f.Self(mu_cd_tween_t) = CValue(0);
  f.Self(mu_cd_tween_time) = CValue(40);
  f.Self(mu_cd_y) = CValue(168);
  f.Self(mu_current_track) = CValue(0);
  f.Self(mu_current_track_time_string) = CValue("");
  f.Self(mu_marked_track) = CValue(-1);
  f.Self(mu_playlist_length) = CValue(6);
  f.Self(mu_ml_entry_start_x) = CValue(0);
  f.Self(mu_ml_entry_start_y) = CValue(4);
  f.Self(mu_ml_entry_h) = CValue(12);
  f.Self(mu_edit_mode_top_cells) = CValue(2);
  f.Self(mu_playlist_add_pos) = CValue(0);
  // The playlist: the first six tracks, or the one kept across runs.
  for (int32_t i = 0; i < 6; ++i) f.Self(mu_playlist_track)[i] = CValue(i);
  if (Exists(f, "obj_meta_save_controller")) {
    const CValue meta = Obj(f, "obj_meta_save_controller");
    if (Flag(f.Of(meta, mu_playlist_exists))) {
      const CValue saved = f.Of(meta, mu_playlist_track).Get();
      // Only as many slots as were saved are replaced, so after a shorter list the remaining slots
      // keep their default tracks. Without the music table each saved slot becomes empty.
      for (int32_t i = 0; i < saved.Length(); ++i) {
        f.Self(mu_playlist_track)[i] =
            Exists(f, "obj_music_list") ? f.Call(qxl_Script_scr_music_get_id, {saved[i]}) : CValue(-1);
      }
    }
  }
  f.Self(mu_edit_top_text) = CValue("MAKE YOUR PLAYLIST");
  f.Self(mu_edit_top_text_x) = CValue(2 + sw * 0.5 + f.Self(mu_screen_cd_sprite_w).Real() * 0.5);
  f.Self(mu_edit_top_text_y) = CValue(2);
  f.Self(mu_edit_bottom_text) = CValue("Tracks added: ");
  f.Self(mu_edit_cd_x) = CValue(2 + f.Self(mu_screen_cd_sprite_w).Real() * 0.5);
  // The middle of the two top cells, each 12 high: 12 * 2 * 0.5 = 12. It has to change together
  // with ml_entry_h and edit_mode_top_cells.
  f.Self(mu_edit_cd_y) = CValue(12 * 2 * 0.5);
  f.Self(mu_edit_cd_rot) = CValue(0);
  // No artists until the table lists them (a scene may have no table).
  f.Self(mu_artists) = CValue(0);
  f.Call(qxl_Script_scr_update_music_list);
  f.Self(mu_artist_hovered) = CValue(-1);
  f.Self(mu_track_hovered) = CValue(-1);
  f.Self(mu_track_hovered_artist) = CValue(-1);
  f.Self(mu_display_mode) = CValue("playlist");
  f.Self(mu_music_list_hover) = CValue(-1);
  f.Self(mu_music_list_scroll_y) = CValue(0);
  f.Self(mu_scroll_bar_x) = CValue(194);
  f.Self(mu_scroll_bar_y) = CValue(0);
  f.Self(mu_scroll_bar_w) = CValue(4);
  f.Self(mu_scroll_bar_h) = CValue(20);
  f.Self(mu_scroll_bar_top) = CValue(17);
  f.Self(mu_scroll_bar_col) = CValue(2041895);
  f.Self(mu_scroll_bar_col_top) = CValue(2967346);
  f.Self(mu_scroll_start_y) = CValue(0);
  f.Self(mu_scroll_start_scroll_y) = CValue(0);
  f.Self(mu_scroll_dragging) = CValue(false);
  f.Call(qxl_Script_scr_music_menu_update_scroll_bar);
  // The held track: slot 0's, or the table's first when slot 0 is empty.
  f.Self(mu_current_track) = CValue(0);
  CValue track = SlotTrack(f, 0);
  if (track == -1) {
    // Track 0 is loaded below even so, but -1 tells Play that no slot is current, and it will then
    // start from slot 0 and not resume.
    f.Self(mu_current_track) = CValue(-1);
    track = CValue(0);
  }
  // The sound is started and paused at once, so that the first Play can simply resume it.
  // `playing` is still false, which keeps Poll from taking the silent player for a finished track.
  f.Self(mu_music_playing) = PlayTrack(f, track);
  f.Call(mufn_audio_pause_sound, {f.Self(mu_music_playing).Get()});
  f.Self(mu_music_back_track_position_move) = CValue(1.5);
  f.Self(mu_ml_col) = CValue(2041895);
  f.Self(mu_ml_hl_col) = CValue(3030074);
  f.Self(mu_ml_hover_col) = CValue(3958604);
  const CValue shader = CValue(46);
  f.Self(mu_u_screen_shader_ol_col) = f.Call(mufn_shader_get_uniform, {shader, CValue("ol_col")});
  f.Self(mu_u_screen_shader_pixelW) = f.Call(mufn_shader_get_uniform, {shader, CValue("pixelW")});
  f.Self(mu_u_screen_shader_pixelH) = f.Call(mufn_shader_get_uniform, {shader, CValue("pixelH")});
  // Shader colours run from 0 to 1, so the 0 to 255 channels are divided by 255: 58 becomes about
  // 0.227.
  f.Self(mu_shader_ol_col_r) = CValue(58.0 / 255);
  f.Self(mu_shader_ol_col_g) = CValue(92.0 / 255);
  f.Self(mu_shader_ol_col_b) = CValue(54.0 / 255);
  f.Self(mu_tt_edit_mode_title) = Game_CallByName(f, mucall_scr_menu_text_get, {CValue("mm_edit_mode_title")});
  f.Self(mu_tt_edit_mode_text) = Game_CallByName(f, mucall_scr_menu_text_get, {CValue("mm_edit_mode")});
  f.Self(mu_tt_cd_title) = Game_CallByName(f, mucall_scr_menu_text_get, {CValue("mm_cd_title")});
  f.Self(mu_tt_cd_text) = Game_CallByName(f, mucall_scr_menu_text_get, {CValue("mm_cd")});
  f.Call(qxl_Script_scr_music_menu_deactivate_buttons);
  f.Self(mu_loading_bg_x) = CValue(0);
  f.Self(mu_loading_bg_y) = CValue(0);
  f.Self(mu_loading_bg_x_speed) = CValue(0.25);
  f.Self(mu_loading_bg_y_speed) = CValue(0.25);
  f.Self(mu_gp_x) = CValue(0);
  f.Self(mu_gp_buttons) = CValue(6);
  // The order follows the buttons' x on the face (56, 85, 120, 147, 173, 207), so "right" on the
  // pad moves to the right on screen. The number of entries must match gp_buttons, which
  // PlayerFace uses as its limit.
  f.Self(mu_gp_button)[0] = f.Self(mu_back_button).Get();
  f.Self(mu_gp_button)[1] = f.Self(mu_next_button).Get();
  f.Self(mu_gp_button)[2] = f.Self(mu_stop_button).Get();
  f.Self(mu_gp_button)[3] = f.Self(mu_play_button).Get();
  f.Self(mu_gp_button)[4] = f.Self(mu_pause_button).Get();
  f.Self(mu_gp_button)[5] = f.Self(mu_eject_button).Get();
  f.Self(mu_gp_list_y) = CValue(0);
  // The rows below the two top cells: (116 - 24) / 12 is about 7.67, which rounds to 8.
  f.Self(mu_gp_list_y_max) = CValue(std::nearbyint((sh - 2 * 12) / 12.0));
  f.Self(mu_marker_sprite) = Sprite(f, 3115);
  f.Self(mu_marker_active) = CValue(false);
  f.Self(mu_marker_x1) = CValue(0);
  f.Self(mu_marker_x2) = CValue(0);
  f.Self(mu_marker_y1) = CValue(0);
  f.Self(mu_marker_y2) = CValue(0);
  f.Self(mu_marker_grid_wh) = CValue(16);
}

QXL_EVENT(obj_music_menu, Step, 0) {
  using namespace music_menu;
  const bool gamepad = Gamepad(f);
  const double mx = CValue(Global(mu_MX)).Real(), my = CValue(Global(mu_MY)).Real();
  if (f.Self(mu_active).Bool()) {
    Game_CallByName(f, mucall_scr_dark_screen_left);
    // A close here does not leave the block: the face, the slides and the editor still run for the
    // rest of this Step.
    if (Flag(Game_CallByName(f, mucall_scr_top_close_button_left_clicked))) f.Call(qxl_Script_scr_music_menu_close);
    if (ModeIs(f, "player")) PlayerFace(f, gamepad);
    Slides(f);
    f.Self(mu_loading_bg_x) += f.Self(mu_loading_bg_x_speed).Get();
    f.Self(mu_loading_bg_y) += f.Self(mu_loading_bg_y_speed).Get();
    if (ModeIs(f, "cd")) MusicEditor_CdSection(f, gamepad, mx, my);
    // The mode is asked again because the disc section may have changed it; the list then no
    // longer reacts in this Step.
    if (ModeIs(f, "cd")) MusicEditor_ListSection(f, gamepad, mx, my);
    f.Self(mu_marked_track) = ModeIs(f, "player") ? f.Self(mu_current_track).Get() : f.Self(mu_music_list_hover).Get();
  }
  // This stands outside the `active` test, so the playlist goes on from track to track while the
  // menu is closed.
  Poll(f);
}

QXL_EVENT(obj_music_menu, Step, 2) {
  using namespace music_menu;
  // Event 2 is the End Step, so the mode seen here is the one Step has settled on. During the
  // slides neither branch below applies and no legend is set.
  if (!f.Self(mu_active).Bool() || !Gamepad(f) || !Exists(f, "obj_input_controller")) return;
  const CValue input = Obj(f, "obj_input_controller");
  if (ModeIs(f, "player")) {
    f.Of(input, mu_draw_gp_legend) = CValue(true);
    f.Of(input, mu_gp_legend_string) = CValue("[spr_gp_icon_face1,0]: Select.");
  }
  if (ModeIs(f, "cd")) {
    f.Of(input, mu_draw_gp_legend) = CValue(true);
    f.Of(input, mu_gp_legend_string) = CValue(
        "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face4,0]: Done. [spr_gp_icon_face3,0]: Shuffle. "
        "[spr_gp_icon_rs,0]: Scroll.");
  }
}

QXL_EVENT(obj_music_menu, CleanUp, 0) {
  using namespace music_menu;
  for (const CVariableBinding* s : {&mu_screen_surf, &mu_screen_render_surf, &mu_screen_sub_surf_a,
                                    &mu_screen_sub_surf_b, &mu_screen_sub_surf_c, &mu_screen_sub_surf_d}) {
    const CValue surface = f.Self(*s).Get();
    // A surface can be lost while the game runs, so each is checked before it is freed. Surfaces
    // do not go away with the instance that made them.
    if (f.Call(mufn_surface_exists, {surface}).Bool()) f.Call(mufn_surface_free, {surface});
  }
  for (const CVariableBinding* b : {&mu_back_button, &mu_next_button, &mu_play_button, &mu_pause_button,
                                    &mu_eject_button, &mu_stop_button, &mu_shuffle_button}) {
    const CValue button = f.Self(*b).Get();
    // The buttons are persistent and would otherwise outlive the menu.
    if (!button.IsUndefined()) f.Call(mufn_instance_destroy, {button});
  }
}

QXL_SCRIPT(scr_music_menu_activate_buttons) {
  using namespace music_menu;
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) {
    // All six are switched on first and then corrected from `playing` and `paused`. Back, next and
    // eject stay on throughout; stopped adds play, playing adds pause and stop, paused adds play
    // and stop. Callers must therefore set both flags before they call.
    for (const CVariableBinding* b :
         {&mu_back_button, &mu_next_button, &mu_play_button, &mu_pause_button, &mu_eject_button, &mu_stop_button}) {
      SetActive(w, *b, true);
    }
    SetActive(w, mu_shuffle_button, false);
    if (w.Self(mu_playing).Bool()) {
      SetActive(w, mu_play_button, false);
      SetActive(w, mu_pause_button, true);
      if (w.Self(mu_paused).Bool()) {
        SetActive(w, mu_play_button, true);
        SetActive(w, mu_pause_button, false);
      }
      SetActive(w, mu_stop_button, true);
    } else {
      SetActive(w, mu_stop_button, false);
      SetActive(w, mu_pause_button, false);
    }
  }
}

QXL_SCRIPT(scr_music_menu_deactivate_buttons) {
  using namespace music_menu;
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) {
    for (const CVariableBinding* b : {&mu_back_button, &mu_next_button, &mu_play_button, &mu_pause_button,
                                      &mu_eject_button, &mu_stop_button, &mu_shuffle_button}) {
      SetActive(w, *b, false);
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_music_menu_activate_buttons) {
  Global(mucall_scr_music_menu_activate_buttons) = CValue::Method(&qxl_Script_scr_music_menu_activate_buttons, nullptr);
  Global(mucall_scr_music_menu_deactivate_buttons) =
      CValue::Method(&qxl_Script_scr_music_menu_deactivate_buttons, nullptr);
}

QXL_SCRIPT(scr_music_menu_cd_enter) {
  using namespace music_menu;
  Sfx(f, CValue(297));
  // The disc is lifted by the bump first, so that it stands where the "cd_tween_in" slide begins.
  // The script writes to its own instance's fields, so it has to be called with the menu as self.
  f.Self(mu_cd_y) -= f.Self(mu_cd_y_bump).Get();
  f.Self(mu_mode) = CValue("cd_tween_in");
  f.Self(mu_cd_tween_t) = CValue(0);
  f.Call(qxl_Script_scr_music_menu_activate_buttons);
  Game_CallByName(f, mucall_scr_driver_change_sprite, {CValue(2443), CValue(1)});
}
QXL_GLOBAL_SCRIPT(scr_music_menu_cd_enter) {
  Global(mucall_scr_music_menu_cd_enter) = CValue::Method(&qxl_Script_scr_music_menu_cd_enter, nullptr);
}

QXL_SCRIPT(scr_music_menu_close) {
  using namespace music_menu;
  QXL_WITH(w, f, Obj(f, "obj_music_menu")) {
    // Only the screen is closed: the sound, `playing` and the slide counters are left as they are.
    w.Self(mu_active) = CValue(false);
    Game_CallByName(f, mucall_scr_top_close_button_left_deactivate);
    w.Call(qxl_Script_scr_music_menu_deactivate_buttons);
  }
}
QXL_GLOBAL_SCRIPT(scr_music_menu_close) {
  Global(mucall_scr_music_menu_close) = CValue::Method(&qxl_Script_scr_music_menu_close, nullptr);
}

QXL_SCRIPT(scr_music_menu_hover_button_tooltips) {
  using namespace music_menu;
  struct Tip {
    const CVariableBinding& button;
    const char *title, *text;
  };
  const Tip tips[] = {{mu_eject_button, "mm_eject_title", "mm_eject"}, {mu_back_button, "mm_back_title", "mm_back"},
                      {mu_next_button, "mm_next_title", "mm_next"},    {mu_stop_button, "mm_stop_title", "mm_stop"},
                      {mu_play_button, "mm_play_title", "mm_play"},    {mu_pause_button, "mm_pause_title", "mm_pause"}};
  for (const Tip& t : tips) {
    const CValue b = f.Self(t.button).Get();
    // A button that is hovered but switched off shows no tooltip, and its texts are not fetched.
    if (b.IsUndefined() || !Flag(f.Of(b, mu_hovered)) || !Flag(f.Of(b, mu_active))) continue;
    Game_CallByName(f, mucall_scr_tooltip_show,
                    {CValue(0), CValue(0), Game_CallByName(f, mucall_scr_menu_text_get, {CValue(t.title)}),
                     Game_CallByName(f, mucall_scr_menu_text_get, {CValue(t.text)}), CValue("normal")});
  }
}
QXL_GLOBAL_SCRIPT(scr_music_menu_hover_button_tooltips) {
  Global(mucall_scr_music_menu_hover_button_tooltips) =
      CValue::Method(&qxl_Script_scr_music_menu_hover_button_tooltips, nullptr);
}

QXL_SCRIPT(scr_music_menu_open) {
  using namespace music_menu;
  const CValue menu = Obj(f, "obj_music_menu");
  // The mode is not reset, so the menu reopens on the side where it was left.
  f.Of(menu, mu_active) = CValue(true);
  // A screen this run has not made counts as closed.
  if (Exists(f, "obj_inventory") && Flag(f.Of(Obj(f, "obj_inventory"), mu_active))) {
    Game_CallByName(f, mucall_scr_inventory_close);
  }
  if (Exists(f, "obj_calendar") && Flag(f.Of(Obj(f, "obj_calendar"), mu_active))) {
    Game_CallByName(f, mucall_scr_calendar_close);
  }
  if (Exists(f, "obj_journal") && Flag(f.Of(Obj(f, "obj_journal"), mu_active))) {
    Game_CallByName(f, mucall_scr_journal_close);
  }
  // The other screens are closed first; only then are the buttons and the shared close button,
  // labelled "music", switched on.
  f.Call(qxl_Script_scr_music_menu_activate_buttons);
  Game_CallByName(f, mucall_scr_top_close_button_left_activate, {CValue("music")});
}
QXL_GLOBAL_SCRIPT(scr_music_menu_open) {
  Global(mucall_scr_music_menu_open) = CValue::Method(&qxl_Script_scr_music_menu_open, nullptr);
}
