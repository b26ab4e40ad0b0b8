// The music-unlock pop-up: a spinning CD rises and slows, gives way to the
// album's artist name inside a ring of headline letters, a red line draws in,
// the preview starts, sparkles follow and the titles drop in one by one;
// after the last title a click or the accept input shrinks it away.
// Invariants: only "idle" reacts to input, so nothing can be skipped; the
// car's music is resumed at the end only if the pop-up paused it; the
// preview starts exactly once and nothing restarts it.
#include <cmath>
#include <string>

#include "game/sound/MusicUnlockNames.h"

namespace music_unlock {

using namespace sound_kit;

// What a creator that fills nothing in would show: ours, invented.
constexpr const char* kDefaultArtist = "The Mile Markers";
constexpr const char* kDefaultTitles[5] = {"Gravel Shoulder", "Night Diner", "Exit Fourteen", "Warm Engine",
                                           "Last Pump"};
constexpr const char* kDefaultTrack = "mus_st_open_road";

// A sprite's measure, or 0 (1 frame) where the data holds no such sprite.
double Measure(const CScriptFrame& f, const CFunctionBinding& fn, const CValue& sprite, double none) {
  if (!Flag(f.Call(munfn_sprite_exists, {sprite}))) return none;
  return f.Call(fn, {sprite}).Real();
}

double Ease(const CScriptFrame& f, const CVariableBinding& tween, double t, double start, double change, double time) {
  return Game_CallByName(f, tween, {CValue(t), CValue(start), CValue(change), CValue(time)}).Real();
}

double Num(const CScriptFrame& f, const CVariableBinding& v) { return f.Self(v).Real(); }
void Set(const CScriptFrame& f, const CVariableBinding& v, double d) { f.Self(v) = CValue(d); }
void Add(const CScriptFrame& f, const CVariableBinding& v, double d) { f.Self(v) = CValue(f.Self(v).Real() + d); }
bool On(const CScriptFrame& f, const CVariableBinding& v) { return Flag(f.Self(v).Get()); }
// The scripts' comparisons: two numbers within 0.00001 are equal (fractional frame counts rely on it).
bool Ge(double a, double b) { return a >= b - 0.00001; }
bool Lt(double a, double b) { return a < b - 0.00001; }

void Sfx(const CScriptFrame& f, const char* sound) { Game_CallByName(f, mucall_scr_sfx_play, {Asset(f, sound)}); }

CValue MusicMenu(const CScriptFrame& f) { return Obj(f, "obj_music_menu"); }

// The preview, on the controller's music emitter, from the creator's track position.
void StartPreview(const CScriptFrame& f) {
  CValue playing(-1);
  if (Exists(f, "obj_sound_controller")) {
    QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
      playing = PlayOn(w, mu_music_emitter, f.Self(mun_music_to_play).Get(), false, 1);
    }
  }
  f.Self(mun_music_playing) = playing;
  if (playing == -1) return;
  f.Call(mufn_audio_sound_set_track_position, {playing, f.Self(mun_music_to_play_track_pos).Get()});
  f.Call(mufn_audio_sound_gain, {playing, CValue(1), CValue(30)});
}

bool Accepted(const CScriptFrame& f) {
  return Flag(Game_CallByName(f, mucall_scr_input_lclick_pressed)) ||
         Flag(Game_CallByName(f, mucall_input_check_pressed, {CValue("accept")}));
}

}  // namespace music_unlock

QXL_EVENT(obj_music_unlock, Create, 0) {
  using namespace music_unlock;
  Game_SetDepth(f, -996);
  f.Self(mun_mode) = CValue("intro");
  f.Self(mun_make_sparkles) = CValue(false);
  Set(f, mun_sparkle_t, 0);
  Set(f, mun_sparkle_tick, 24);
  f.Self(mun_music_to_play) = Asset(f, kDefaultTrack);
  f.Self(mun_draw_cd) = CValue(true);
  const CValue cd = Asset(f, kCdSprite);
  f.Self(mun_cd_sprite) = cd;
  Set(f, mun_cd_x, 240);
  Set(f, mun_cd_y, 100);
  Set(f, mun_cd_r, Measure(f, mufn_sprite_get_width, cd, 0) * 0.5 * 4);
  Set(f, mun_cd_ii, 0);
  Set(f, mun_cd_iis, Measure(f, mufn_sprite_get_number, cd, 1));
  Set(f, mun_cd_is, 0.5);
  f.Self(mun_cd_tween_y) = CValue(true);
  Set(f, mun_cd_tween_y_t, 0);
  Set(f, mun_cd_tween_y_time, 30);
  Set(f, mun_cd_tween_y_out, 270 + Num(f, mun_cd_r));
  Set(f, mun_cd_tween_y_in, Num(f, mun_cd_y));
  Set(f, mun_cd_y, Num(f, mun_cd_tween_y_out));
  f.Self(mun_cd_tween_speed) = CValue(true);
  Set(f, mun_cd_tween_t, 0);
  Set(f, mun_cd_tween_time, 120);
  Set(f, mun_cd_tween_is_start, 2);
  Set(f, mun_cd_tween_is_goal, 0.15);
  f.Self(mun_paused_music) = CValue(false);

  Sfx(f, kOpenSound);
  if (Exists(f, "obj_music_menu") && Flag(f.Of(MusicMenu(f), mun_playing).Get()) &&
      !Flag(f.Of(MusicMenu(f), mun_paused).Get())) {
    f.Self(mun_paused_music) = CValue(true);
    Game_CallByName(f, mucall_scr_music_pause);
  }
  Set(f, mun_music_playing, -1);

  // The ring: one slot more than letters, so a gap follows the closing blanks.
  f.Self(mun_new_music_text) = CValue("NEW   MUSIC   UNLOCKED!   ");
  const int letters = int(std::string(f.Self(mun_new_music_text).Get().Text()).size()) + 1;
  Set(f, mun_new_music_letters, letters);
  Set(f, mun_cd_text_dist, 6);
  Set(f, mun_text_start_dir, 180);
  Set(f, mun_text_dir_inc, 360.0 / letters);
  f.Self(mun_show_cd_text) = CValue(false);
  Set(f, mun_text_spin_dir, 0);
  Set(f, mun_text_spin_inc, 1);
  f.Self(mun_cd_text_tween_in) = CValue(false);
  Set(f, mun_cd_text_tween_in_t, 0);
  Set(f, mun_cd_text_tween_in_time, 40);
  Set(f, mun_cd_text_tween_len, 0);
  for (int i = 0; i < letters; ++i) {
    f.Self(mun_new_music_letter)[i] = f.Call(munfn_string_char_at, {f.Self(mun_new_music_text).Get(), CValue(i + 1)});
    f.Self(mun_nml_dir)[i] = CValue(Num(f, mun_text_start_dir) - Num(f, mun_text_dir_inc) * i);
    f.Self(mun_nml_wob_t)[i] = CValue(15 * i);
    f.Self(mun_nml_scale)[i] = CValue(1);
  }
  Set(f, mun_nml_wob_freq, 0.1);
  Set(f, mun_nml_wob_amp, 0.25);

  f.Self(mun_artist_idle) = CValue(false);
  Set(f, mun_artist_text_idle_wob_t, 0);
  f.Self(mun_artist_text) = CValue(kDefaultArtist);
  Set(f, mun_artist_text_x, 240);
  Set(f, mun_artist_text_y, 100);
  Set(f, mun_artist_text_dir, 0);
  Set(f, mun_artist_text_dir_inc, 1);
  Set(f, mun_artist_text_wob_dir, 0);
  Set(f, mun_artist_text_wob_t, 0);
  Set(f, mun_artist_text_wob_freq, 0.025);
  Set(f, mun_artist_text_wob_amp, 2);
  Set(f, mun_artist_text_scale, 0);
  Set(f, mun_artist_text_tween_t, 0);
  f.Self(mun_artist_text_tween_in) = CValue(false);
  Set(f, mun_artist_text_tween_time, 40);
  Set(f, mun_artist_col_a, 2441189);
  Set(f, mun_artist_col_b, 1906958);
  Set(f, mun_artist_col_center_a, 16441087);
  Set(f, mun_artist_col_center_b, 15925162);
  Set(f, mun_artist_col_center_merge, 0.5);
  f.Self(mun_artist_col_center) =
      f.Call(munfn_merge_color, {f.Self(mun_artist_col_center_a).Get(), f.Self(mun_artist_col_center_b).Get(),
                                 f.Self(mun_artist_col_center_merge).Get()});

  f.Self(mun_red_line_show) = CValue(false);
  f.Self(mun_animate_red_line) = CValue(true);
  const CValue line = Asset(f, kRedLineSprite);
  f.Self(mun_red_line_sprite) = line;
  Set(f, mun_red_line_h, Measure(f, mufn_sprite_get_height, line, 0));
  Set(f, mun_red_line_ii, 0);
  Set(f, mun_red_line_is, 0.15);
  Set(f, mun_red_line_iis, Measure(f, mufn_sprite_get_number, line, 1));
  Set(f, mun_red_line_y, Num(f, mun_artist_text_y) - Num(f, mun_red_line_h) * 0.5);

  Set(f, mun_songs, 5);
  for (int i = 0; i < 5; ++i) f.Self(mun_song_title)[i] = CValue(kDefaultTitles[i]);
  Set(f, mun_song_col, 187903);
  Set(f, mun_songs_x, 240);
  Set(f, mun_songs_y_start, Num(f, mun_red_line_y) + Num(f, mun_red_line_h) + 12);
  Set(f, mun_songs_y_spc, 13);
  f.Self(mun_tween_songs) = CValue(false);
  Set(f, mun_current_song, 0);
  Set(f, mun_song_tween_t, 0);
  Set(f, mun_song_tween_time, 30);
  Set(f, mun_song_tween_y_max, 16);
  for (int i = 0; i < 5; ++i) {
    f.Self(mun_song_wob_dir)[i] = CValue(15 * i);
    f.Self(mun_song_alpha)[i] = CValue(0);
    f.Self(mun_song_tween_y)[i] = f.Self(mun_song_tween_y_max).Get();
  }

  Set(f, mun_outro_scale, 1);
  Set(f, mun_outro_t, 0);
  Set(f, mun_outro_time, 60);
}

QXL_EVENT(obj_music_unlock, Step, 0) {
  using namespace music_unlock;
  // 1. Sparkles: from the sparkle_tick-th counted step, one a step.
  if (On(f, mun_make_sparkles)) {
    Add(f, mun_sparkle_t, 1);
    if (Ge(Num(f, mun_sparkle_t), Num(f, mun_sparkle_tick))) {
      const CValue sprite =
          f.Call(munfn_choose, {Asset(f, kSparkles[0]), Asset(f, kSparkles[1]), Asset(f, kSparkles[2])});
      const double depth = Game_BuiltinVariable(f, "depth").Real();
      Game_CallByName(f, mun_scr_create_gui_effect,
                      {f.Call(mufn_irandom, {CValue(480)}), f.Call(mufn_irandom, {CValue(270)}), sprite,
                       CValue(depth + 1), CValue(false), CValue(16777215), CValue(1)});
    }
  }
  // 2. The letters' wobble, a wave running along the ring.
  const int letters = f.Self(mun_new_music_letters).Int();
  const double freq = Num(f, mun_nml_wob_freq), amp = Num(f, mun_nml_wob_amp);
  for (int i = 0; i < letters; ++i) {
    const double t = f.Self(mun_nml_wob_t)[i].Real() - 1;
    f.Self(mun_nml_wob_t)[i] = CValue(t);
    f.Self(mun_nml_scale)[i] = CValue(1 + amp + amp * std::sin(t * freq));
  }
  // 3. The rise, overshooting before it settles.
  if (On(f, mun_cd_tween_y)) {
    Add(f, mun_cd_tween_y_t, 1);
    const double out = Num(f, mun_cd_tween_y_out);
    Set(f, mun_cd_y,
        Ease(f, mun_scr_tween_ease_out_back, Num(f, mun_cd_tween_y_t), out, Num(f, mun_cd_tween_y_in) - out,
             Num(f, mun_cd_tween_y_time)));
    if (Ge(Num(f, mun_cd_tween_y_t), Num(f, mun_cd_tween_y_time))) f.Self(mun_cd_tween_y) = CValue(false);
  }
  // 4. The spin-down; at its end the CD gives way to the name, the ring and the line.
  if (On(f, mun_cd_tween_speed)) {
    Add(f, mun_cd_tween_t, 1);
    const double start = Num(f, mun_cd_tween_is_start);
    Set(f, mun_cd_is,
        Tween(f, f.Self(mun_cd_tween_t).Get(), CValue(start), CValue(Num(f, mun_cd_tween_is_goal) - start),
              f.Self(mun_cd_tween_time).Get())
            .Real());
    if (Ge(Num(f, mun_cd_tween_t), Num(f, mun_cd_tween_time))) {
      for (const CVariableBinding* on :
           {&mun_artist_text_tween_in, &mun_red_line_show, &mun_cd_text_tween_in, &mun_show_cd_text}) {
        f.Self(*on) = CValue(true);
      }
      f.Self(mun_cd_tween_speed) = CValue(false);
      f.Self(mun_draw_cd) = CValue(false);
    }
  }
  // 5. The CD's frames, also once it is hidden; the remainder is dropped.
  Add(f, mun_cd_ii, Num(f, mun_cd_is));
  if (Ge(Num(f, mun_cd_ii), Num(f, mun_cd_iis))) Set(f, mun_cd_ii, 0);
  // 6. The red line draws in and stays on its last frame.
  if (On(f, mun_red_line_show) && On(f, mun_animate_red_line)) {
    Add(f, mun_red_line_ii, Num(f, mun_red_line_is));
    if (Ge(Num(f, mun_red_line_ii), Num(f, mun_red_line_iis))) {
      Set(f, mun_red_line_ii, Num(f, mun_red_line_iis) - 1);
      f.Self(mun_animate_red_line) = CValue(false);
    }
  }
  // 7. The ring turns with the CD's speed, while still hidden too.
  Add(f, mun_text_spin_dir, Num(f, mun_text_spin_inc) * Num(f, mun_cd_is) / Num(f, mun_cd_tween_is_goal));
  // 8. The name's motion and the letters' colour.
  Add(f, mun_artist_text_dir, Num(f, mun_artist_text_dir_inc));
  Add(f, mun_artist_text_wob_t, 1);
  const double wave = std::sin(Num(f, mun_artist_text_wob_freq) * Num(f, mun_artist_text_wob_t));
  Set(f, mun_artist_text_wob_dir, wave * Num(f, mun_artist_text_wob_amp));
  Set(f, mun_artist_col_center_merge, 0.5 + 0.5 * wave);
  f.Self(mun_artist_col_center) =
      f.Call(munfn_merge_color, {f.Self(mun_artist_col_center_a).Get(), f.Self(mun_artist_col_center_b).Get(),
                                 f.Self(mun_artist_col_center_merge).Get()});
  // 9. The name grows; a quarter in, the preview and the sparkles start.
  if (On(f, mun_artist_text_tween_in)) {
    Add(f, mun_artist_text_tween_t, 1);
    const double t = Num(f, mun_artist_text_tween_t), time = Num(f, mun_artist_text_tween_time);
    Set(f, mun_artist_text_scale, Ease(f, mun_scr_tween_ease_out_back, t, 0, 1, time));
    if (!On(f, mun_make_sparkles) && Ge(t, time * 0.25)) {
      f.Self(mun_make_sparkles) = CValue(true);
      StartPreview(f);
    }
    if (Ge(t, time)) {
      Set(f, mun_artist_text_tween_t, 0);
      f.Self(mun_artist_text_tween_in) = CValue(false);
      f.Self(mun_tween_songs) = CValue(true);
      f.Self(mun_artist_idle) = CValue(true);
    }
  }
  // 10. The idle pulse.
  if (On(f, mun_artist_idle)) {
    Add(f, mun_artist_text_idle_wob_t, 1);
    Set(f, mun_artist_text_scale,
        1.1 + 0.1 * std::sin(Num(f, mun_artist_text_wob_freq) * Num(f, mun_artist_text_idle_wob_t)));
  }
  // 11. The ring grows out from the centre.
  if (On(f, mun_cd_text_tween_in)) {
    Add(f, mun_cd_text_tween_in_t, 1);
    const double t = Num(f, mun_cd_text_tween_in_t), time = Num(f, mun_cd_text_tween_in_time);
    Set(f, mun_cd_text_tween_len, Ease(f, mun_scr_tween_ease_out_back, t, 0, 1, time));
    if (Ge(t, time)) f.Self(mun_cd_text_tween_in) = CValue(false);
  }
  // 12, 13. The titles turn, and drop in one by one with a tick each.
  const int songs = f.Self(mun_songs).Int();
  for (int i = 0; i < songs; ++i) f.Self(mun_song_wob_dir)[i] = CValue(f.Self(mun_song_wob_dir)[i].Real() + 1);
  if (On(f, mun_tween_songs)) {
    Add(f, mun_song_tween_t, 1);
    const int current = f.Self(mun_current_song).Int();
    const double t = Num(f, mun_song_tween_t), time = Num(f, mun_song_tween_time);
    const double drop = Num(f, mun_song_tween_y_max);
    f.Self(mun_song_alpha)[current] = CValue(Ease(f, mun_scr_tween_in_lin, t, 0, 1, time));
    f.Self(mun_song_tween_y)[current] = Tween(f, CValue(t), CValue(drop), CValue(-drop), CValue(time));
    if (Ge(t, time)) {
      Sfx(f, kTickSound);
      Set(f, mun_song_tween_t, 0);
      Set(f, mun_current_song, current + 1);
      if (current + 1 >= songs) {
        f.Self(mun_tween_songs) = CValue(false);
        f.Self(mun_mode) = CValue("idle");
      }
    }
  }
  // 14. Only "idle" listens; the step that turns idle already does.
  if (Is(f.Self(mun_mode).Get(), "idle") && Accepted(f)) {
    const CValue preview = f.Self(mun_music_playing).Get();
    if (!(preview == -1)) f.Call(mufn_audio_stop_sound, {preview});
    f.Self(mun_mode) = CValue("outro");
  }
  // 15. The outro shrinks everything, runs the line backwards and ends the pop-up.
  if (Is(f.Self(mun_mode).Get(), "outro")) {
    Add(f, mun_outro_t, 1);
    Set(f, mun_outro_scale, Ease(f, mun_scr_tween_out_exp, Num(f, mun_outro_t), 1, -1, Num(f, mun_outro_time)));
    Add(f, mun_red_line_ii, -Num(f, mun_red_line_is) * 2);
    if (Lt(Num(f, mun_red_line_ii), 0)) f.Self(mun_red_line_show) = CValue(false);
    if (Ge(Num(f, mun_outro_t), Num(f, mun_outro_time))) {
      if (On(f, mun_paused_music)) Game_CallByName(f, mucall_scr_music_resume);
      f.Call(mufn_instance_destroy);
    }
  }
}

QXL_EVENT(obj_music_unlock, Destroy, 0) {
  // This album's CD is recorded as unlocked already: it is not handed out again.
  Game_CallByName(f, mun_scr_music_disable_cds);
}
