// The playlist editor, the music menu's face in mode "cd": the CD (its
// shine, hover and insertion), the shuffle, and the artist list with its
// wheel, stick, row-cursor and bar scrolling, hover, folding and picks.
// Invariants: `music_list_scroll_y` ends every step within [-scroll_max, 0];
// a pick writes slot `playlist_add_pos` and the pick that fills the last
// slot inserts the CD at once, so no pick writes past the playlist; while
// the list fits (`scroll_max` 0) the bar stays inert at the top of its track.
#include "game/sound/SoundKit.h"

namespace playlist_editor {

using namespace sound_kit;

// The check script chosen by the caller decides whether this asks for a press, a repeat or a held
// verb.
bool Verb(const CScriptFrame& f, const CVariableBinding& check, const char* verb) {
  return Flag(Game_CallByName(f, check, {CValue(verb)}));
}
bool Pressed(const CScriptFrame& f, const char* verb) { return Verb(f, mucall_input_check_pressed, verb); }
// The repeat check runs only when the press check fails, so one call reports at most one move.
bool PressedOrRepeat(const CScriptFrame& f, const char* verb) {
  return Pressed(f, verb) || Verb(f, mucall_input_check_repeat, verb);
}
bool Click(const CScriptFrame& f) { return Flag(Game_CallByName(f, mucall_scr_input_lclick_pressed)); }
void HoverCursor(const CScriptFrame& f) {
  if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), mu_mouse_ii) = CValue(1);
}
void Tooltip(const CScriptFrame& f, const CVariableBinding& title, const CVariableBinding& text) {
  Game_CallByName(f, mucall_scr_tooltip_show,
                  {CValue(0), CValue(0), f.Self(title).Get(), f.Self(text).Get(), CValue("normal")});
}
double Num(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Real(); }

double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// The bar's top for the list's scroll; at the top of its track while the list fits.
double BarY(const CScriptFrame& f) {
  // Scroll runs from 0 down to -max, so the minus sign turns it into downward travel over the free
  // track. With top 10, max 200, scroll -50, display height 100 and bar height 20, the result is
  // 10 + 0.25 * 80 - 2 = 28. The early return also avoids dividing by a zero max.
  const double max = Num(f, mu_scroll_max), top = Num(f, mu_scroll_bar_top);
  if (max <= 0) return top - 2;
  return std::nearbyint(top - (Num(f, mu_music_list_scroll_y) / max) * (Num(f, mu_screen_h) - Num(f, mu_scroll_bar_h)) -
                        2);
}

}  // namespace playlist_editor

void MusicEditor_CdSection(const CScriptFrame& f, bool gamepad, double mx, double my) {
  using namespace playlist_editor;
  const CValue shuffle = f.Self(mu_shuffle_button).Get();
  if (!shuffle.IsUndefined()) f.Of(shuffle, mu_active) = CValue(true);
  // Two phases alternate: the shine advances cd_ii by cd_is until it reaches cd_iis, then
  // cd_animate_t counts idle steps up to cd_animate_tick. With cd_iis 8 and cd_is 0.5, a shine
  // lasts 16 steps.
  if (f.Self(mu_cd_shine).Bool()) {
    f.Self(mu_cd_ii) += f.Self(mu_cd_is).Get();
    if (f.Self(mu_cd_ii).Get() >= f.Self(mu_cd_iis).Get()) {
      f.Self(mu_cd_ii) = CValue(0);
      f.Self(mu_cd_shine) = CValue(false);
    }
  } else {
    f.Self(mu_cd_animate_t) += CValue(1);
    if (f.Self(mu_cd_animate_t).Get() >= f.Self(mu_cd_animate_tick).Get()) {
      f.Self(mu_cd_animate_t) = CValue(0);
      f.Self(mu_cd_shine) = CValue(true);
    }
  }
  const bool shuffleClicked = !shuffle.IsUndefined() && Flag(f.Of(shuffle, mu_clicked));
  if (shuffleClicked || (gamepad && Pressed(f, "action"))) {
    f.Call(qxl_Script_scr_music_shuffle);
    // Clearing the flag consumes the click, so one left set cannot shuffle again on the next step.
    if (!shuffle.IsUndefined()) f.Of(shuffle, mu_clicked) = CValue(false);
    Sfx(f, CValue(301));
  }
  Tooltip(f, mu_tt_edit_mode_title, mu_tt_edit_mode_text);
  const double x = SelfX(f), y = SelfY(f);
  const double l = x + Num(f, mu_cd_x), t = y + Num(f, mu_cd_y);
  const double r = l + Num(f, mu_cd_w), b = t + Num(f, mu_cd_h);
  if (gamepad && Pressed(f, "special")) f.Call(qxl_Script_scr_music_menu_cd_enter);
  if (mx >= l && mx <= r && my >= t && my <= b) {
    f.Self(mu_cd_y_hover) = f.Self(mu_cd_y_hover_amount).Get();
    Tooltip(f, mu_tt_cd_title, mu_tt_cd_text);
    HoverCursor(f);
    if (Click(f)) f.Call(qxl_Script_scr_music_menu_cd_enter);
  } else {
    f.Self(mu_cd_y_hover) = CValue(0);
  }
}

// The order matters: wheel, stick, row cursor and drag first change the scroll, which is then
// clamped before the bar and the row hit tests read it. Hover is rebuilt from nothing each step,
// and a pick acts on that fresh result.
void MusicEditor_ListSection(const CScriptFrame& f, bool gamepad, double mx, double my) {
  using namespace playlist_editor;
  f.Self(mu_edit_cd_rot) += CValue(1);
  const double entry = Num(f, mu_ml_entry_h), top = Num(f, mu_edit_mode_top_cells);
  const double max = Num(f, mu_scroll_max), sw = Num(f, mu_screen_w), sh = Num(f, mu_screen_h);
  if (Flag(f.Call(mufn_mouse_wheel_down)) || (gamepad && Verb(f, mucall_input_check, "right_down"))) {
    f.Self(mu_music_list_scroll_y) -= CValue(5);
  }
  if (Flag(f.Call(mufn_mouse_wheel_up)) || (gamepad && Verb(f, mucall_input_check, "right_up"))) {
    f.Self(mu_music_list_scroll_y) += CValue(5);
  }
  const double lx = SelfX(f) + Num(f, mu_screen_sprite_x) + Num(f, mu_screen_x);
  const double ly = SelfY(f) + Num(f, mu_screen_sprite_y) + Num(f, mu_screen_y);
  if (mx >= lx && mx < lx + sw + Num(f, mu_screen_extra_w) && my >= ly && my < ly + sh &&
      Exists(f, "obj_input_controller")) {
    const CValue input = Obj(f, "obj_input_controller");
    f.Of(input, mu_mouse_sprite) = f.Of(input, mu_mouse_mm_sprite).Get();
  }
  if (gamepad) {
    bool moved = false;
    double row = Num(f, mu_gp_list_y);
    if (PressedOrRepeat(f, "down")) {
      ++row;
      moved = true;
    }
    if (PressedOrRepeat(f, "up")) {
      --row;
      moved = true;
    }
    const double rowMax = Num(f, mu_gp_list_y_max);
    row = Clamp(row, 0, rowMax);
    // The pad's row replaces the pointer, so mouse and pad share the hit tests below. The row is a
    // place on the display, not in the list, so scroll is left out: with top 2, entry 10 and row
    // 3, my is ly + 50.
    mx = lx;
    my = ly + (row + top) * entry;
    if (moved) {
      const double old = Num(f, mu_music_list_scroll_y);
      if (my > ly + sh) {
        const double now = Clamp(old - 30, -max, 0);
        f.Self(mu_music_list_scroll_y) = CValue(now);
        // The cursor steps back three rows only if the list really scrolled; at the end of the
        // list it stays put.
        if (now != old) row -= 3;
      }
      if (my < ly + (top + 1) * entry) {
        const double now = Clamp(Num(f, mu_music_list_scroll_y) + 30, -max, 0);
        f.Self(mu_music_list_scroll_y) = CValue(now);
        if (now != old) row += 3;
      }
      // The earlier clamp lets a move reach rowMax, one past the last stored row, so that it can
      // trigger scrolling. With rowMax 10, moving down from 9 gives 10, which is stored as 7 after
      // a scroll or as 9 without one.
      row = Clamp(row, 0, rowMax - 1);
    }
    f.Self(mu_gp_list_y) = CValue(row);
  }
  // The bar takes the pointer only while the list is longer than the display.
  const double bx = SelfX(f) + Num(f, mu_screen_sprite_x) + Num(f, mu_scroll_bar_x);
  const double by = SelfY(f) + Num(f, mu_screen_sprite_y) + Num(f, mu_scroll_bar_y);
  if (max > 0 && mx >= bx && mx < bx + Num(f, mu_scroll_bar_w) && my >= by && my < by + Num(f, mu_scroll_bar_h)) {
    HoverCursor(f);
    if (Click(f)) {
      // The drag is measured from these two anchors, so the list does not jump when the bar is
      // grabbed away from its top.
      f.Self(mu_scroll_start_y) = CValue(my);
      f.Self(mu_scroll_start_scroll_y) = f.Self(mu_music_list_scroll_y).Get();
      f.Self(mu_scroll_dragging) = CValue(true);
    }
  }
  // Dragging goes on after the pointer leaves the bar, until release. With free 80, max 200 and a
  // start scroll of -50, moving 20 down gives -50 - 0.25 * 200 = -100.
  if (f.Self(mu_scroll_dragging).Bool()) {
    const double free = sh - Num(f, mu_scroll_bar_h);
    if (free > 0) {
      f.Self(mu_music_list_scroll_y) =
          CValue(Num(f, mu_scroll_start_scroll_y) + (-(my - Num(f, mu_scroll_start_y)) / free) * max);
    }
    if (Flag(Game_CallByName(f, mucall_scr_input_lclick_released))) f.Self(mu_scroll_dragging) = CValue(false);
  }
  f.Self(mu_music_list_scroll_y) = CValue(Clamp(Num(f, mu_music_list_scroll_y), -max, 0));
  f.Self(mu_scroll_bar_y) = CValue(BarY(f));
  // Hover, folding and the rows' sounds.
  const double old = Num(f, mu_music_list_hover);
  f.Self(mu_music_list_hover) = CValue(-1);
  f.Self(mu_artist_hovered) = CValue(-1);
  f.Self(mu_track_hovered_artist) = CValue(-1);
  f.Self(mu_track_hovered) = CValue(-1);
  const double scroll = Num(f, mu_music_list_scroll_y);
  const bool click = Click(f), accept = gamepad && Pressed(f, "accept");
  // The lower edge is excluded, so a pointer on the border of two rows hits just the lower one.
  auto inside = [&](double rowTop) { return mx >= lx && mx < lx + sw && my >= rowTop && my < rowTop + entry; };
  const int32_t artists = f.Self(mu_artists).Int();
  int32_t r = 0;
  for (int32_t i = 0; i < artists; ++i) {
    // r counts the track rows of unfolded artists above. With top 2 and three tracks shown under
    // artist 0, artist 1 gets number 2 + 1 + 3 = 6.
    const double number = top + i + r;
    const double rowTop = ly + number * entry + scroll;
    if (inside(rowTop)) {
      f.Self(mu_artist_hovered) = CValue(i);
      f.Self(mu_music_list_hover) = CValue(number);
      if (number != old) Sfx(f, CValue(303));
      if (click || accept) {
        Sfx(f, CValue(302));
        // The new state already counts for the track loop of this pass, but the pointer lies in
        // the artist's own row, so the same click cannot also pick a track.
        f.Self(mu_artist_expanded)[i] = CValue(!f.Self(mu_artist_expanded)[i].Bool());
        f.Call(qxl_Script_scr_music_menu_update_scroll_bar);
      }
    }
    if (!f.Self(mu_artist_expanded)[i].Bool()) continue;
    const int32_t tracks = f.Self(mu_artist_tracks)[i].Int();
    for (int32_t j = 0; j < tracks; ++j) {
      if (inside(rowTop + entry * (j + 1))) {
        f.Self(mu_track_hovered_artist) = CValue(i);
        f.Self(mu_track_hovered) = CValue(j);
        f.Self(mu_music_list_hover) = CValue(number + j + 1);
        if (number + j + 1 != old) Sfx(f, CValue(303));
      }
      ++r;
    }
  }
  const int32_t ha = f.Self(mu_track_hovered_artist).Int(), ht = f.Self(mu_track_hovered).Int();
  if (ha == -1 || ht == -1) return;
  HoverCursor(f);
  if (!click && !accept) return;
  Sfx(f, CValue(304));
  const int32_t pos = f.Self(mu_playlist_add_pos).Int();
  f.Self(mu_playlist_track)[pos] = f.Self(mu_artist_track)[ha][ht].Get();
  f.Self(mu_playlist_add_pos) = CValue(pos + 1);
  // The mark is the slot plus one, so a pick into slot 0 stores 1. With a length of 5, the pick
  // into slot 4 makes 5 and enters the CD.
  f.Self(mu_artist_track_on_playlist)[ha][ht] = CValue(pos + 1);
  if (pos + 1 >= f.Self(mu_playlist_length).Int()) f.Call(qxl_Script_scr_music_menu_cd_enter);
}
