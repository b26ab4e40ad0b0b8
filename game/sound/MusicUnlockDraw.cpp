// The music-unlock pop-up's drawing: the scene dimmed behind it, then in the
// interface surface the CD, the ring of headline letters, the red line, the
// stacked song titles and the stacked artist name, each only while its flag
// is on; later elements cover earlier ones.
// Invariants: the dimming goes to the event's own target, before the
// interface block opens; everything fades, shrinks or slides with
// `outro_scale`; the event leaves the alpha at 1.
#include <cmath>

#include "game/sound/MusicUnlockNames.h"

namespace music_unlock_draw {

using namespace sound_kit;
using namespace music_unlock;

constexpr double kDegrees = 3.14159265358979323846 / 180;

double Real(const CScriptFrame& f, const CVariableBinding& v) { return f.Self(v).Real(); }

void Outlined(const CScriptFrame& f, double x, double y, const CValue& text, double xs, double ys, double angle,
              const CValue& colour, const CValue& outline) {
  Game_CallByName(f, mun_scr_draw_text_transformed_outline,
                  {CValue(x), CValue(y), text, CValue(xs), CValue(ys), CValue(angle), colour, outline});
}

void Centred(const CScriptFrame& f, const char* font) {
  f.Call(mufn_draw_set_halign, {CValue(1)});
  f.Call(mufn_draw_set_valign, {CValue(1)});
  f.Call(mufn_draw_set_font, {Asset(f, font)});
}

CValue Merge(const CScriptFrame& f, const CVariableBinding& a, const CValue& b, double amount) {
  return f.Call(munfn_merge_color, {f.Self(a).Get(), b, CValue(amount)});
}

}  // namespace music_unlock_draw

QXL_EVENT(obj_music_unlock, Draw, 73) {
  using namespace music_unlock_draw;
  const CValue menu = CValue(Global(var_MENU_COL));
  const double scale = Real(f, mun_outro_scale);
  f.Call(mufn_draw_set_colour, {menu});
  f.Call(fn_draw_set_alpha, {CValue(0.55 * scale)});
  f.Call(mufn_draw_rectangle, {CValue(0), CValue(0), CValue(480), CValue(270), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  Game_CallByName(f, mucall_scr_draw_gui_begin);

  const double cx = Real(f, mun_cd_x), cy = Real(f, mun_cd_y);
  if (Flag(f.Self(mun_draw_cd).Get())) {
    f.Call(mufn_draw_sprite_ext, {f.Self(mun_cd_sprite).Get(), f.Self(mun_cd_ii).Get(), CValue(cx), CValue(cy),
                                  CValue(scale), CValue(scale), CValue(0), CValue(16777215), CValue(1)});
  }

  if (Flag(f.Self(mun_show_cd_text).Get())) {
    Centred(f, kRingFont);
    const double r = Real(f, mun_cd_r) + Real(f, mun_cd_text_dist);
    const double d = Is(f.Self(mun_mode).Get(), "outro") ? r * scale : r * Real(f, mun_cd_text_tween_len);
    const CValue centre = f.Self(mun_artist_col_center).Get();
    const int letters = f.Self(mun_new_music_letters).Int();
    const double spin = Real(f, mun_text_spin_dir);
    for (int i = 0; i < letters; ++i) {
      const double a = spin + f.Self(mun_nml_dir)[i].Real();
      const double c = std::cos(a * kDegrees), s = -std::sin(a * kDegrees);
      const double size = f.Self(mun_nml_scale)[i].Real() * scale;
      const CValue letter = f.Self(mun_new_music_letter)[i].Get();
      // The shadow two pixels nearer the centre on the same ray; the letter's top faces outwards.
      Outlined(f, cx + (d - 2) * c, cy + (d - 2) * s, letter, size, size, a - 90, menu, menu);
      Outlined(f, cx + d * c, cy + d * s, letter, size, size, a - 90, centre, menu);
    }
  }

  if (Flag(f.Self(mun_red_line_show).Get())) {
    f.Call(mufn_draw_sprite,
           {f.Self(mun_red_line_sprite).Get(), f.Self(mun_red_line_ii).Get(), CValue(0), f.Self(mun_red_line_y).Get()});
  }

  Centred(f, kTitleFont);
  const int songs = f.Self(mun_songs).Int();
  const double tilt = Real(f, mun_artist_text_wob_dir);
  const CValue songColour = f.Self(mun_song_col).Get();
  for (int i = 0; i < songs; ++i) {
    f.Call(fn_draw_set_alpha, {CValue(f.Self(mun_song_alpha)[i].Real() * scale)});
    // Even titles leave to the right, odd ones to the left.
    const double side = i % 2 == 1 ? 1 : -1;
    const double x = Real(f, mun_songs_x) - 480 * (1 - scale) * side;
    const double y = Real(f, mun_songs_y_start) + Real(f, mun_songs_y_spc) * i + f.Self(mun_song_tween_y)[i].Real();
    const double dir = f.Self(mun_song_wob_dir)[i].Real() * kDegrees;
    const CValue title = f.Self(mun_song_title)[i].Get();
    for (int j = 0; j < 6; ++j) {
      Outlined(f, x + j * std::cos(dir), y - j * std::sin(dir), title, 1, 1, tilt,
               Merge(f, mun_artist_col_b, songColour, j / 6.0), menu);
    }
  }
  f.Call(fn_draw_set_alpha, {CValue(1)});

  Centred(f, kArtistFont);
  const double size = Real(f, mun_artist_text_scale) * scale;
  const double dir = Real(f, mun_artist_text_dir) * kDegrees;
  const double ax = Real(f, mun_artist_text_x), ay = Real(f, mun_artist_text_y) + 2;
  const CValue artist = f.Self(mun_artist_text).Get(), text = CValue(Global(var_TEXT_COL));
  const CValue shade = f.Self(mun_artist_col_b).Get();
  for (int k = 0; k < 10; ++k) {
    Outlined(f, ax + k * std::cos(dir), ay - k * std::sin(dir), artist, size, size, tilt, text,
             Merge(f, mun_artist_col_a, shade, k / 10.0));
  }
  Game_CallByName(f, mucall_scr_draw_gui_end);
}
