// Drawing the music menu: the four column drawers of the display, the
// display composed in its own surfaces and passed through the outline
// shader, then the panel, buttons, marker, CD, display and scroll bar on
// the GUI surface; and the scroll bar's range, size and position.
// Invariants: a closed menu draws nothing and touches no surface; every
// surface is recreated when lost and redrawn whole each frame; each column
// clips its own texts, so no drawer measures or cuts a string.
#include <algorithm>

#include "game/sound/SoundKit.h"

namespace music_draw {

using namespace sound_kit;

double Num(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Real(); }
void Colour(const CScriptFrame& f, const CValue& c) { f.Call(mufn_draw_set_colour, {c}); }
void Font(const CScriptFrame& f, int font) { f.Call(mufn_draw_set_font, {CValue(font)}); }
void Text(const CScriptFrame& f, double x, double y, const CValue& text) {
  f.Call(mufn_draw_text, {CValue(x), CValue(y), text});
}
// The colour is passed in because a sprite takes its tint from this argument and ignores the draw
// colour set by Colour. Scale and alpha stay at 1 and rotation at 0.
void Tinted(const CScriptFrame& f, int sprite, const CValue& frame, double x, double y, const CValue& colour) {
  f.Call(mufn_draw_sprite_ext,
         {CValue(sprite), frame, CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), colour, CValue(1)});
}
void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  f.Call(mufn_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}
// The last argument false asks for a filled rectangle instead of an outline.
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  f.Call(mufn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(false)});
}
// Alpha 0 leaves the target fully transparent, so whatever lies under a surface shows between its
// texts once it is drawn onto another.
void Clear(const CScriptFrame& f) { f.Call(mufn_draw_clear_alpha, {CValue(16777215), CValue(0)}); }

CValue List(const CScriptFrame& f) { return Obj(f, "obj_music_list"); }

// Draws a track's title or artist at an offset supplied by the music scripts, and a second copy at
// offset b while that text is scrolling. With x0 = 4, a = -30 and b = 50, the copies start at -26
// and 54, and the column's surface cuts off what sticks out. The track number is used as an array
// index, so callers must deal with an empty slot (-1) first.
void Marquee(const CScriptFrame& f, const CValue& track, double x0, double y, bool title) {
  const CValue text = f.Call(title ? qxl_Script_scr_music_get_title : qxl_Script_scr_music_get_artist, {track});
  const CValue a =
      f.Call(title ? qxl_Script_scr_music_get_title_scroll_a : qxl_Script_scr_music_get_artist_scroll_a, {track});
  Text(f, x0 + a.Real(), y, text);
  const CValue scrolling =
      f.Of(List(f), title ? mu_music_title_scrolling : mu_music_artist_scrolling)[track.Int()].Get();
  if (!scrolling.Bool()) return;
  const CValue b =
      f.Call(title ? qxl_Script_scr_music_get_title_scroll_b : qxl_Script_scr_music_get_artist_scroll_b, {track});
  Text(f, x0 + b.Real(), y, text);
}

// One value per column surface. What a column shows depends on the display mode: the playlist has
// number, title, artist and time, while edit mode has number or icon, title, slot icon and length.
enum Column { kA, kB, kC, kD };

// Draws one row per slot, row i at y0 + h * i. The order of the tests matters: column a comes
// first so that an empty slot keeps its number, and -1 is caught next so that no track script
// receives it.
void Playlist(const CScriptFrame& f, Column c) {
  const double x0 = Num(f, mu_ml_entry_start_x), y0 = Num(f, mu_ml_entry_start_y), h = Num(f, mu_ml_entry_h);
  const int32_t length = f.Self(mu_playlist_length).Int(), marked = f.Self(mu_marked_track).Int();
  for (int32_t i = 0; i < length; ++i) {
    const double y = y0 + h * i;
    Colour(f, marked == i ? f.Self(mu_ml_hover_col).Get() : f.Self(mu_ml_col).Get());
    const CValue t = f.Self(mu_playlist_track)[i].Get();
    if (c == kA) {
      // Slots count from 0 but are shown from 1, so slot 0 reads " 1.".
      Text(f, x0, y, CValue((" " + std::to_string(i + 1) + ".").c_str()));
    } else if (t == -1) {
      Text(f, x0, y, CValue("----"));
    } else if (c == kB || c == kC) {
      Marquee(f, t, x0, y, c == kB);
    } else {
      // The marked row shows the running time while the player is playing; the other rows, and the
      // marked one when stopped, show the track's full length.
      const CValue length_text = marked == i && f.Self(mu_playing).Bool()
                                     ? f.Self(mu_current_track_time_string).Get()
                                     : f.Call(qxl_Script_scr_music_get_track_length_string, {t});
      Text(f, x0, y, CValue(" ") + length_text);
    }
  }
}

// Draws one track under an unfolded artist for one column. p is the track's stored playlist
// position, with -1 meaning it is not on the playlist; column c then has nothing to draw and
// leaves early.
void DrawTrackRow(const CScriptFrame& f, Column c, int32_t a, int32_t t, double y, const CValue& colour, double x0) {
  const CValue k = f.Self(mu_artist_track)[a][t].Get();
  const int32_t p = f.Self(mu_artist_track_on_playlist)[a][t].Int();
  if (c == kC && p == -1) return;
  Colour(f, colour);
  if (c == kA) {
    if (p != -1) {
      // p is printed as stored, without the + 1 that Playlist adds to its loop index.
      Text(f, x0, y, CValue((" " + std::to_string(p) + ".").c_str()));
    } else {
      Tinted(f, 4424, CValue(0), x0 + 2, y, colour);
    }
  } else if (c == kB) {
    Marquee(f, k, x0, y, true);
  } else if (c == kC) {
    // The icon moves 5 pixels right per playlist position, so p = 3 puts it at x0 + 15.
    Tinted(f, 4418, CValue(0), x0 + 5 * p, y - 2, colour);
  } else {
    Text(f, x0, y, CValue(" ") + f.Call(qxl_Script_scr_music_get_track_length_string, {k}));
  }
}

// Lists the artists with the tracks of unfolded ones beneath them. All four columns run this same
// walk, so their rows line up only while the row arithmetic stays common to them.
void Edit(const CScriptFrame& f, Column c) {
  const double x0 = Num(f, mu_ml_entry_start_x), y0 = Num(f, mu_ml_entry_start_y), h = Num(f, mu_ml_entry_h);
  const double top = Num(f, mu_edit_mode_top_cells), scroll = Num(f, mu_music_list_scroll_y);
  const CValue col = f.Self(mu_ml_col).Get(), hover = f.Self(mu_ml_hover_col).Get();
  const int32_t artists = f.Self(mu_artists).Int();
  const int32_t hoveredArtist = f.Self(mu_artist_hovered).Int();
  const int32_t trackArtist = f.Self(mu_track_hovered_artist).Int(), trackRow = f.Self(mu_track_hovered).Int();
  // Rows wholly outside the column's surface would be clipped away: they are
  // passed over, so a long unfolded list costs what the display shows.
  const double bottom = Num(f, mu_screen_h);
  auto hidden = [&](double y) { return y + h < 0 || y > bottom; };
  // Counts the track rows of the unfolded artists passed so far. It must grow for hidden rows too,
  // or everything below them would move up.
  int32_t r = 0;
  for (int32_t a = 0; a < artists; ++a) {
    // The heading's cell is its index plus the top cells plus the track rows above it. With top =
    // 2 and artist 0 unfolded over 3 tracks, artist 1 sits in cell 1 + 2 + 3 = 6. Scroll is added
    // in pixels, so a negative value moves the list up.
    const double ya = y0 + h * (a + top + r) + scroll;
    const bool open = f.Self(mu_artist_expanded)[a].Bool();
    // Only the heading is skipped here. An artist whose heading has scrolled off the top can still
    // have visible tracks, so the font switch and the track loop stay outside this test.
    if (!hidden(ya)) {
      const CValue rowColour = hoveredArtist == a ? hover : col;
      const CValue name = f.Self(mu_artist)[a].Get();
      Colour(f, rowColour);
      if (c == kA) Tinted(f, 4425, CValue(open ? 1 : 0), x0 + 2, ya, rowColour);
      if (c == kB) {
        // An unfolded artist earlier in the loop leaves font 30 selected, so the heading font is
        // chosen again for each name.
        Font(f, 29);
        Text(f, x0, ya, name);
      }
      // Column b's surface cuts a long name at its right edge. Column c draws the same name
      // shifted left by b's width, so its surface shows the part that follows the cut.
      if (c == kC) Text(f, x0 - Num(f, mu_screen_column_w_b), ya, name);
      if (c == kD) Text(f, x0 - Num(f, mu_screen_sub_surf_d_x), ya, name);
    }
    // Column b draws an unfolded artist's tracks in the track font.
    if (c == kB && open) Font(f, 30);
    // A folded artist adds nothing to r, so the next heading follows directly below.
    if (!open) continue;
    const int32_t tracks = f.Self(mu_artist_tracks)[a].Int();
    for (int32_t t = 0; t < tracks; ++t, ++r) {
      // ya was computed before r began to grow in this loop, so t alone gives the distance from
      // the heading: the first track is one row below it.
      const double y = ya + h * (t + 1);
      if (!hidden(y)) DrawTrackRow(f, c, a, t, y, trackArtist == a && trackRow == t ? hover : col, x0);
    }
  }
}

// Expects the column's surface to be the current target already, as DrawColumn arranges. In a
// display mode other than the two tested, the column stays transparent.
void Drawer(const CScriptFrame& f, Column c) {
  Clear(f);
  Font(f, c == kA || c == kC ? 29 : 30);
  const CValue mode = f.Self(mu_display_mode).Get();
  if (Is(mode, "playlist")) Playlist(f, c);
  if (Is(mode, "edit")) Edit(f, c);
}

// Surfaces are volatile and can vanish between frames, so existence is tested before use. A
// surface that still exists keeps its size: a changed w or h has no effect until it is lost.
void EnsureSurface(const CScriptFrame& f, const CVariableBinding& surface, double w, double h) {
  if (f.Call(mufn_surface_exists, {f.Self(surface).Get()}).Bool()) return;
  f.Self(surface) = f.Call(mufn_surface_create, {CValue(w), CValue(h)});
}

// Setting and resetting the target must stay paired, or later drawing would land in this column's
// surface.
void DrawColumn(const CScriptFrame& f, const CVariableBinding& surface, ScriptFunction drawer) {
  f.Call(mufn_surface_set_target, {f.Self(surface).Get()});
  f.Call(drawer);
  f.Call(mufn_surface_reset_target);
}

// Builds the display back to front: divider and marked bar, the columns, the edit header, then the
// loading screen if one is due. The columns must already be drawn for this frame. rows limits
// which marked index gets a bar.
void Compose(const CScriptFrame& f, int32_t rows) {
  const double sw = Num(f, mu_screen_w), sh = Num(f, mu_screen_h), h = Num(f, mu_ml_entry_h);
  const double y0 = Num(f, mu_ml_entry_start_y), top = Num(f, mu_edit_mode_top_cells);
  const double scroll = Num(f, mu_music_list_scroll_y);
  const CValue col = f.Self(mu_ml_col).Get(), hover = f.Self(mu_ml_hover_col).Get();
  const bool edit = Is(f.Self(mu_display_mode).Get(), "edit");
  f.Call(mufn_surface_set_target, {f.Self(mu_screen_surf).Get()});
  Clear(f);
  if (!edit) {
    // The divider goes below the last slot: with y0 = 4, h = 12 and 6 slots, it is drawn at y =
    // 72.
    Sprite(f, CValue(4426), CValue(0), 0, y0 + h * Num(f, mu_playlist_length) - 4);
  } else {
    Colour(f, hover);
    Rect(f, 0, 0, sw, h * top);
    Sprite(f, CValue(4426), CValue(0), 0, y0 + scroll + h * top - 4);
  }
  const int32_t marked = f.Self(mu_marked_track).Int();
  // A marked index of -1, or one past the rows of the current mode, draws no bar.
  if (marked >= 0 && marked < rows) {
    Colour(f, col);
    // The bar starts 3 pixels above the row's text. With y0 = 4, h = 12, row 2 and no scroll, it
    // spans 25 to 37.
    const double y1 = y0 + h * marked - 3 + scroll;
    Rect(f, 0, y1, sw, y1 + h);
  }
  // The columns go over the bar, which shows through their transparent background.
  f.Call(mufn_draw_surface, {f.Self(mu_screen_sub_surf_a).Get(), f.Self(mu_screen_sub_surf_a_x).Get(), CValue(0)});
  f.Call(mufn_draw_surface, {f.Self(mu_screen_sub_surf_b).Get(), f.Self(mu_screen_sub_surf_b_x).Get(), CValue(0)});
  f.Call(mufn_draw_surface, {f.Self(mu_screen_sub_surf_c).Get(), f.Self(mu_screen_sub_surf_c_x).Get(), CValue(0)});
  f.Call(mufn_draw_surface, {f.Self(mu_screen_sub_surf_d).Get(), f.Self(mu_screen_sub_surf_d_x).Get(), CValue(0)});
  if (edit) {
    Colour(f, hover);
    // The header band is painted after the columns so that it hides rows scrolled up into the top
    // cells; with h = 12 and top = 2 it covers the upper 24 pixels.
    Rect(f, 0, 0, sw, h * top);
    f.Call(mufn_draw_sprite_ext,
           {f.Self(mu_screen_cd_sprite).Get(), CValue(0), f.Self(mu_edit_cd_x).Get(), f.Self(mu_edit_cd_y).Get(),
            CValue(1), CValue(1), f.Self(mu_edit_cd_rot).Get(), col, CValue(1)});
    Font(f, 29);
    f.Call(mufn_draw_set_halign, {CValue(1)});
    f.Call(mufn_draw_set_valign, {CValue(0)});
    Colour(f, col);
    const double tx = Num(f, mu_edit_top_text_x), ty = Num(f, mu_edit_top_text_y);
    Text(f, tx, ty, f.Self(mu_edit_top_text).Get());
    Font(f, 30);
    // The numbers are turned into text before joining, giving for example the bottom text followed
    // by "3 / 6".
    const std::string count = Game_TextOf(f.Self(mu_edit_bottom_text).Get()) +
                              Game_TextOf(f.Call(mufn_string, {f.Self(mu_playlist_add_pos).Get()})) + " / " +
                              Game_TextOf(f.Call(mufn_string, {f.Self(mu_playlist_length).Get()}));
    Text(f, tx, ty + 12, CValue(count.c_str()));
    Sprite(f, CValue(4426), CValue(0), 0, y0 + h * top - 4);
  }
  const CValue mode = f.Self(mu_mode).Get();
  if (Is(mode, "tween_to_cd") || Is(mode, "tween_to_player") || Is(mode, "cd_tween_in")) {
    // In these three modes the loading screen replaces everything composed above, so the wipe must
    // happen while the display surface is still the target.
    Clear(f);
    f.Call(mufn_draw_sprite_tiled_ext, {CValue(4423), CValue(0), f.Self(mu_loading_bg_x).Get(),
                                        f.Self(mu_loading_bg_y).Get(), CValue(1), CValue(1), col, CValue(1)});
    Font(f, 29);
    // Both alignments are centred because the text is placed by the display's midpoint.
    f.Call(mufn_draw_set_halign, {CValue(1)});
    f.Call(mufn_draw_set_valign, {CValue(1)});
    Game_CallByName(f, mucall_scr_draw_text_outline,
                    {CValue(sw * 0.5), CValue(sh * 0.5), CValue("loading..."), hover, col});
  }
  f.Call(mufn_surface_reset_target);
}

}  // namespace music_draw

QXL_SCRIPT(scr_music_menu_draw_display_a) {
  using namespace music_draw;
  Drawer(f, kA);
}
QXL_SCRIPT(scr_music_menu_draw_display_b) {
  using namespace music_draw;
  Drawer(f, kB);
}
QXL_SCRIPT(scr_music_menu_draw_display_c) {
  using namespace music_draw;
  Drawer(f, kC);
}
QXL_SCRIPT(scr_music_menu_draw_display_d) {
  using namespace music_draw;
  Drawer(f, kD);
}
QXL_GLOBAL_SCRIPT(scr_music_menu_display_scripts) {
  // The Draw event hands the drawers over by address; these globals make the same functions
  // reachable by name.
  Global(mucall_scr_music_menu_draw_display_a) = CValue::Method(&qxl_Script_scr_music_menu_draw_display_a, nullptr);
  Global(mucall_scr_music_menu_draw_display_b) = CValue::Method(&qxl_Script_scr_music_menu_draw_display_b, nullptr);
  Global(mucall_scr_music_menu_draw_display_c) = CValue::Method(&qxl_Script_scr_music_menu_draw_display_c, nullptr);
  Global(mucall_scr_music_menu_draw_display_d) = CValue::Method(&qxl_Script_scr_music_menu_draw_display_d, nullptr);
}

// Derives the scroll range and bar from the list's height. With 15 rows of 12 pixels on a 120
// pixel screen, max is 60 and the bar is 60 high; a scroll of -30 is halfway, so the bar sits at
// top + 30 - 2. Scroll runs from 0 down to -max. The Draw event only reads the results, so they
// are stale after folding or scrolling until this runs again.
QXL_SCRIPT(scr_music_menu_update_scroll_bar) {
  using namespace music_draw;
  const int32_t artists = f.Self(mu_artists).Int();
  double rows = artists + Num(f, mu_edit_mode_top_cells);
  for (int32_t a = 0; a < artists; ++a) {
    // Unfolded tracks count as rows here just as in Edit; the two must agree, or the range would
    // not match the drawn list.
    if (f.Self(mu_artist_expanded)[a].Bool()) rows += f.Self(mu_artist_tracks)[a].Real();
  }
  const double sh = Num(f, mu_screen_h), top = Num(f, mu_scroll_bar_top);
  const double max = std::max(0.0, rows * Num(f, mu_ml_entry_h) - sh);
  // The bar loses a pixel for each pixel of overflow but never goes below 10: an overflow of 115
  // on a 120 pixel screen gives 10, not 5. std::clamp needs the low bound not to exceed the high
  // one, so the screen height must be at least 10.
  const double barH = std::clamp(sh - max, 10.0, sh);
  f.Self(mu_scroll_max) = CValue(max);
  f.Self(mu_scroll_bar_h) = CValue(barH);
  // A list that fits leaves the bar at the top of its track.
  const double y = max > 0 ? std::nearbyint(top + (-Num(f, mu_music_list_scroll_y) / max) * (sh - barH) - 2) : top - 2;
  f.Self(mu_scroll_bar_y) = CValue(y);
}
QXL_GLOBAL_SCRIPT(scr_music_menu_update_scroll_bar) {
  Global(mucall_scr_music_menu_update_scroll_bar) =
      CValue::Method(&qxl_Script_scr_music_menu_update_scroll_bar, nullptr);
}

// Works in three stages that depend on each other: columns into their surfaces, those into the
// display, and the display through the shader. Only then does GUI drawing start, so no surface
// target or shader is left active for it.
QXL_EVENT(obj_music_menu, Draw, 73) {
  using namespace music_draw;
  if (!f.Self(mu_active).Bool()) return;
  const bool gamepad = Flag(Game_CallByName(f, mucall_input_player_using_gamepad));
  const double sw = Num(f, mu_screen_w), sh = Num(f, mu_screen_h);
  EnsureSurface(f, mu_screen_surf, sw, sh);
  EnsureSurface(f, mu_screen_render_surf, sw, sh);
  EnsureSurface(f, mu_screen_sub_surf_a, Num(f, mu_screen_column_w_a), sh);
  EnsureSurface(f, mu_screen_sub_surf_b, Num(f, mu_screen_column_w_b), sh);
  EnsureSurface(f, mu_screen_sub_surf_c, Num(f, mu_screen_column_w_c), sh);
  EnsureSurface(f, mu_screen_sub_surf_d, Num(f, mu_screen_column_w_d), sh);
  // The song count bounds the marked bar unless the playlist is showing, where the number of slots
  // replaces it.
  int32_t rows = f.Of(List(f), mu_songs).Int();
  if (Is(f.Self(mu_display_mode).Get(), "playlist")) rows = f.Self(mu_playlist_length).Int();
  // Compose can leave centred alignment set, which would shift the column texts of a later frame
  // if it were not put back here.
  f.Call(mufn_draw_set_valign, {CValue(0)});
  f.Call(mufn_draw_set_halign, {CValue(0)});
  Font(f, 29);
  Colour(f, f.Self(mu_ml_col).Get());
  DrawColumn(f, mu_screen_sub_surf_a, &qxl_Script_scr_music_menu_draw_display_a);
  DrawColumn(f, mu_screen_sub_surf_b, &qxl_Script_scr_music_menu_draw_display_b);
  DrawColumn(f, mu_screen_sub_surf_c, &qxl_Script_scr_music_menu_draw_display_c);
  DrawColumn(f, mu_screen_sub_surf_d, &qxl_Script_scr_music_menu_draw_display_d);
  Compose(f, rows);
  // A second surface is needed because the display cannot be read as a texture while it is also
  // the drawing target.
  f.Call(mufn_surface_set_target, {f.Self(mu_screen_render_surf).Get()});
  f.Call(mufn_shader_set, {CValue(46)});
  // Uniforms apply to the active shader, so they are set after shader_set and before the surface
  // is drawn.
  f.Call(mufn_shader_set_uniform_f, {f.Self(mu_u_screen_shader_ol_col).Get(), f.Self(mu_shader_ol_col_r).Get(),
                                     f.Self(mu_shader_ol_col_g).Get(), f.Self(mu_shader_ol_col_b).Get()});
  // One pixel as a fraction of the texture's width: a display 200 wide gives 0.005.
  f.Call(mufn_shader_set_uniform_f, {f.Self(mu_u_screen_shader_pixelW).Get(), CValue(1 / sw)});
  f.Call(mufn_shader_set_uniform_f, {f.Self(mu_u_screen_shader_pixelH).Get(), CValue(1 / sh)});
  Clear(f);
  f.Call(mufn_draw_surface, {f.Self(mu_screen_surf).Get(), CValue(0), CValue(0)});
  f.Call(mufn_shader_reset);
  f.Call(mufn_surface_reset_target);
  Game_CallByName(f, mucall_scr_draw_gui_begin);
  const double x = SelfX(f), y = SelfY(f);
  Sprite(f, f.Self(mu_bg_sprite).Get(), CValue(0), x, y);
  // The list holds pointers to the bindings, and each button is looked up on the menu inside the
  // loop.
  for (const CVariableBinding* b :
       {&mu_back_button, &mu_next_button, &mu_play_button, &mu_stop_button, &mu_pause_button, &mu_eject_button}) {
    Game_CallByName(f, mucall_scr_draw_button, {f.Self(*b).Get(), CValue(0), CValue(y)});
  }
  Game_CallByName(f, mucall_scr_draw_button,
                  {f.Self(mu_shuffle_button).Get(), CValue(0), CValue(y - Num(f, mu_cd_mode_y))});
  // The marker needs a gamepad, its active flag and the "player" mode all at once. Frames 0 to 3
  // are its top left, top right, bottom left and bottom right corners, placed without adding the
  // menu's x and y.
  if (gamepad && f.Self(mu_marker_active).Bool() && Is(f.Self(mu_mode).Get(), "player")) {
    const CValue marker = f.Self(mu_marker_sprite).Get();
    Sprite(f, marker, CValue(0), Num(f, mu_marker_x1), Num(f, mu_marker_y1));
    Sprite(f, marker, CValue(1), Num(f, mu_marker_x2), Num(f, mu_marker_y1));
    Sprite(f, marker, CValue(2), Num(f, mu_marker_x1), Num(f, mu_marker_y2));
    Sprite(f, marker, CValue(3), Num(f, mu_marker_x2), Num(f, mu_marker_y2));
  }
  // The CD is drawn before the front sprite so that the front can cover it.
  Sprite(f, f.Self(mu_cd_sprite).Get(), f.Self(mu_cd_ii).Get(), x + Num(f, mu_cd_x),
         y + Num(f, mu_cd_y) + Num(f, mu_cd_y_hover));
  Sprite(f, f.Self(mu_cd_front_sprite).Get(), CValue(0), x + Num(f, mu_cd_front_sprite_x),
         y + Num(f, mu_cd_front_sprite_y));
  // The display surface and the scroll bar are both placed relative to this corner, so they move
  // with the menu.
  const double sx = x + Num(f, mu_screen_sprite_x), sy = y + Num(f, mu_screen_sprite_y);
  Sprite(f, f.Self(mu_screen_sprite).Get(), CValue(0), sx, sy);
  f.Call(mufn_draw_surface,
         {f.Self(mu_screen_render_surf).Get(), CValue(sx + Num(f, mu_screen_x)), CValue(sy + Num(f, mu_screen_y))});
  if (Is(f.Self(mu_display_mode).Get(), "edit")) {
    const double x1 = sx + Num(f, mu_scroll_bar_x), x2 = x1 + Num(f, mu_scroll_bar_w);
    const double y1 = sy + Num(f, mu_scroll_bar_y), y2 = y1 + Num(f, mu_scroll_bar_h);
    Colour(f, f.Self(mu_scroll_bar_col_top).Get());
    // The full bar is drawn in the edge colour, then covered by one inset a pixel at top and
    // bottom. From 20 to 60, the inner one runs from 21 to 59 and leaves the two edge lines
    // visible.
    Rect(f, x1, y1, x2, y2);
    Colour(f, f.Self(mu_scroll_bar_col).Get());
    Rect(f, x1, y1 + 1, x2, y2 - 1);
    Sprite(f, CValue(4427), CValue(0), x1, y1 + Num(f, mu_scroll_bar_h) * 0.5);
  }
  Sprite(f, CValue(4430), CValue(0), 0, 0);
  Game_CallByName(f, mucall_scr_ui_draw_divider);
  Game_CallByName(f, mucall_scr_draw_gui_end);
}
