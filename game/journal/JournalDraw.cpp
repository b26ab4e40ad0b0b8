// The journal's End Step (the gamepad legend) and Draw End: the page is
// rebuilt every frame in off-screen surfaces (glow source, outline, locked
// silhouettes, the page itself or the traits list) and then composed into
// the GUI surface with the backdrop, paper, tabs, shadows and cross-fade.
// Invariants: nothing is drawn while the journal is closed; every surface is
// made again at its size before it is drawn into; an empty cell draws
// nothing in any pass.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_draw {

using journal::Call;

constexpr int kWhite = 0xFFFFFF, kBlack = 0;
// The traits paper pattern, tiled under the list.
constexpr int kTraitsPattern = 3411;

// Both events fill this afresh through Read, so neither event relies on input state kept from an
// earlier frame.
struct Inputs {
  bool gamepad = false;
  bool book = false;
};

Inputs Read(const CScriptFrame& f) {
  Inputs in;
  in.gamepad = Call(f, jnc_input_player_using_gamepad).Bool();
  // Without an obj_skill_ui the field comes back undefined, which does not compare equal to
  // "in_book", so the focus then counts as outside the book.
  in.book = journal::Text(journal::FieldOf(f, "obj_skill_ui", jn_gp_mode)) == "in_book";
  return in;
}

// The mode array holds page names and the current mode is an index into it. The index is used
// unchecked, so it must lie within the array.
std::string Page(const CScriptFrame& f) { return journal::Text(f.Self(jn_mode)[f.Self(jn_current_mode).Int()].Get()); }

// -1 marks a cell without a skill. The fallback is also -1, so a cell holding something that is
// not a number counts as empty too.
bool Empty(const CScriptFrame& f, int c, int r) { return journal::Num(f.Self(jn_s_skill)[c][r].Get(), -1) == -1; }

// Surfaces can be lost by the device at any time, so the handle is tested before use and replaced
// in its field when dead. The size fields are read only on creation: changing them does not resize
// a surface that still exists. A new surface has no defined contents, so callers must clear it.
CValue Surface(const CScriptFrame& f, const CVariableBinding& field, const CVariableBinding& w,
               const CVariableBinding& h) {
  if (!f.Call(fn_surface_exists, {f.Self(field).Get()}).Bool()) {
    f.Self(field) = f.Call(fn_surface_create, {f.Self(w).Get(), f.Self(h).Get()});
  }
  return f.Self(field).Get();
}

// Leaves the surface as the current target, cleared to full transparency, with the colour
// surviving only in the colour channels. The caller has to reset the target when its pass is done.
void Target(const CScriptFrame& f, const CValue& surface, int colour) {
  f.Call(fn_surface_set_target, {surface});
  f.Call(fn_draw_clear_alpha, {CValue(colour), CValue(0)});
}

// The colour goes on to the script as given: black for silhouettes, white for dimmed icons, and
// undefined for a skill drawn normally.
void Skill(const CScriptFrame& f, double x, double y, const CValue& id, double alpha, const CValue& colour) {
  Call(f, jnc_scr_draw_skill, {CValue(x), CValue(y), id, CValue(false), CValue(0), CValue(alpha), colour});
}

// The last argument asks for a filled rectangle, not an outline. Colour and alpha are the current
// draw state, so callers set them first.
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  f.Call(fn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(false)});
}

// Frames 0 to 3 of the sprite go to top left, top right, bottom left and bottom right, in that
// order. Reordering one of the arrays without the frames would put a corner in the wrong place.
void Corners(const CScriptFrame& f, double l, double t, double r, double b) {
  const double xs[] = {l, r, l, r}, ys[] = {t, t, b, b};
  for (int i = 0; i < 4; ++i) {
    f.Call(fn_draw_sprite, {CValue(3115), CValue(i), CValue(xs[i]), CValue(ys[i])});
  }
}

// Runs the body column by column for the filled cells, so bodies need no empty check of their own.
// The positions passed are relative to the page surface; the journal's own x and y are added only
// when the surface is composed.
template <class Body>
void Cells(const CScriptFrame& f, Body body) {
  const int cols = f.Self(jn_positions_x).Int(), rows = f.Self(jn_positions_y).Int();
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (!Empty(f, c, r)) body(c, r, f.Self(jn_pos_x)[c][r].Real(), f.Self(jn_pos_y)[c][r].Real());
    }
  }
}

// The shadow surface serves twice. It first holds thickened shapes of the skills that can be
// learned, which are copied through the shader into the effect surface, and is then cleared and
// refilled with silhouettes of the unavailable skills. The copy must therefore happen before the
// second clear.
void Shadows(const CScriptFrame& f) {
  const CValue shadow = f.Self(jn_shadow_surf).Get();
  Target(f, shadow, kWhite);
  Cells(f, [&](int c, int r, double sx, double sy) {
    if (!f.Self(jn_s_skill_available)[c][r].Bool() || f.Self(jn_s_skill_got)[c][r].Bool()) return;
    const CValue id = f.Self(jn_s_skill)[c][r].Get();
    // Five black copies, one in the centre and four on the diagonals, thicken the shape by 2
    // pixels. A cell at (40, 60) is drawn at (40, 60), (42, 58), (38, 62), (38, 58) and (42, 62).
    const double dx[] = {0, 2, -2, -2, 2}, dy[] = {0, -2, 2, -2, 2};
    for (int i = 0; i < 5; ++i) Skill(f, sx + dx[i], sy + dy[i], id, 1, CValue(kBlack));
  });
  // The target is released here because the next pass reads this surface as a texture, and a
  // surface cannot be read while it is being drawn into.
  f.Call(fn_surface_reset_target);

  Target(f, f.Self(jn_shadow_effect_surf).Get(), kWhite);
  // Without a usable shader the thick shapes are still copied, only unprocessed. The flag is kept
  // so that the reset matches the set.
  const bool shader = journal::ShaderOk(f, 38);
  if (shader) {
    // Uniforms apply to the shader that is current, so it has to be set before the values below
    // are sent.
    f.Call(fn_shader_set, {CValue(38)});
    // The shader receives the size of one pixel in texture coordinates: a surface 240 wide gives
    // 1/240, about 0.0042.
    f.Call(fn_shader_set_uniform_f, {f.Self(jn_u_journal_shadow_pixelW).Get(), CValue(1.0) / f.Self(jn_w).Get()});
    f.Call(fn_shader_set_uniform_f, {f.Self(jn_u_journal_shadow_pixelH).Get(), CValue(1.0) / f.Self(jn_h).Get()});
    f.Call(fn_shader_set_uniform_f, {f.Self(jn_u_journal_shadow_time).Get(), f.Self(jn_shadow_t).Get()});
    f.Call(fn_shader_set_uniform_f, {f.Self(jn_u_journal_shadow_ol_col).Get(), f.Self(jn_shadow_ol_col_red).Get(),
                                     f.Self(jn_shadow_ol_col_green).Get(), f.Self(jn_shadow_ol_col_blue).Get()});
    f.Call(fn_texture_set_stage,
           {f.Self(jn_u_journal_shadow_distort_tex).Get(), f.Call(fn_sprite_get_texture, {CValue(3825), CValue(0)})});
  }
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(fn_draw_surface_ext,
         {shadow, CValue(0), CValue(0), CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(1)});
  if (shader) f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);

  Target(f, shadow, kWhite);
  Cells(f, [&](int c, int r, double sx, double sy) {
    // Only availability is tested here, while the first pass also leaves out learned skills. A
    // cell thus lands in at most one of the two passes.
    if (f.Self(jn_s_skill_available)[c][r].Bool()) return;
    Skill(f, sx, sy, f.Self(jn_s_skill)[c][r].Get(), 1, CValue(kBlack));
  });
  f.Call(fn_surface_reset_target);
}

// Draws in surface coordinates into whatever target the caller has set. Later steps cover earlier
// ones: title, connecting lines, cells, then the dimming with the focused skill on top.
void SkillsPage(const CScriptFrame& f, const Inputs& in) {
  const int tree = f.Self(jn_current_skill_tree).Int();
  // A tree index past the end of the id list gives -1, and the range test below then takes the
  // fallback title instead of indexing the names. With three ids, index 3 ends that way.
  const CValue treeId = f.Self(jn_skill_tree_id).Length() > tree ? f.Self(jn_skill_tree_id)[tree].Get() : CValue(-1);
  const CValue names = journal::FieldOf(f, "obj_skill_tree_list", jn_skill_tree_name);
  const int t = static_cast<int>(journal::Num(treeId, -1));
  const CValue name = t >= 0 && t < names.Length() ? names[t] : CValue("");
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_font, {CValue(23)});
  Call(f, jnc_scr_draw_text_outline,
       {CValue(9), CValue(19), name, f.Self(jn_col_available).Get(), f.Self(jn_paper_col).Get()});

  const int lines = f.Self(jn_lines).Int();
  for (int i = 0; i < lines; ++i) {
    Call(f, jnc_scr_draw_line,
         {f.Self(jn_line_start_x)[i].Get(), f.Self(jn_line_start_y)[i].Get(), f.Self(jn_line_goal_x)[i].Get(),
          f.Self(jn_line_goal_y)[i].Get(), f.Self(jn_line_col)[i].Get(), f.Self(jn_line_w)[i].Get(),
          f.Self(jn_line_alpha)[i].Get()});
  }

  const double wh = f.Self(jn_skill_wh).Real(), lockW = f.Self(jn_lock_sprite_w).Real();
  const int frames = f.Self(jn_scratch_iis).Int();
  Cells(f, [&](int c, int r, double sx, double sy) {
    const CValue id = f.Self(jn_s_skill)[c][r].Get();
    // An answer that is not a number becomes -1 and so fails the tests for 5 or more below. Slots
    // 0 to 4 are the ones a gamepad carry can reach in the loadout.
    const double slot = journal::Num(journal::SkillSlot(f, id), -1);
    const bool got = f.Self(jn_s_skill_got)[c][r].Bool();
    const bool available = f.Self(jn_s_skill_available)[c][r].Bool();
    double wob = 0;
    // Only a learned skill under the pointer and outside the first five slots wobbles, and only
    // vertically; its slot background and lock stay still.
    if (got && f.Self(jn_hovered_skill_id).Get() == id && slot >= 5) wob = f.Self(jn_hover_skill_wob).Real();
    // Adding the column puts neighbouring columns out of step. With 8 frames, a counter of 6 and
    // column 3, the result is frame 1. The test on the frame count avoids a remainder by zero.
    const int frame = frames > 0 ? (f.Self(jn_scratch_ii).Int() + c) % frames : 0;
    f.Call(fn_draw_sprite_ext, {CValue(3543), CValue(frame), CValue(sx), CValue(sy), CValue(1), CValue(1), CValue(0),
                                f.Self(jn_scratch_col_gray).Get(), CValue(1)});
    // Full strength is for an available skill that is outside the first five slots and not being
    // carried. Other cells are drawn faded, a little less so when available, which also leaves a
    // pale copy in the tree while the skill is carried.
    if (available && slot >= 5 && !(f.Self(jn_holding_skill_id).Get() == id)) {
      Skill(f, sx, sy + wob, id, 1, CValue());
    } else {
      Skill(f, sx, sy + wob, id, available ? 0.6 : 0.5, CValue(kWhite));
    }
    if (!got) {
      // The lock is centred across the cell and then shaken. With a cell at 40, a cell size of 32
      // and a lock 16 wide, it starts at 48. Rounding keeps it on whole pixels while the shake
      // values are fractions.
      const double lx = journal::Round(f, sx + wh * 0.5 - lockW * 0.5 + f.Self(jn_s_skill_lock_shake_x)[c][r].Real());
      const double ly = journal::Round(f, sy - 2 + f.Self(jn_s_skill_lock_shake_y)[c][r].Real());
      const int lockFrame = f.Self(jn_s_skill_unlocking)[c][r].Bool() ? 1 : 0;
      f.Call(fn_draw_sprite_ext, {f.Self(jn_lock_sprite).Get(), CValue(lockFrame), CValue(lx), CValue(ly), CValue(1),
                                  CValue(1), CValue(1), CValue(kWhite), CValue(available ? 1 : 0.75)});
      // Font and alignment are set again for each lock because they are global draw state, and the
      // page title above uses other values.
      f.Call(fn_draw_set_font, {CValue(7)});
      f.Call(fn_draw_set_halign, {CValue(1)});
      f.Call(fn_draw_set_valign, {CValue(1)});
      // The number on the lock is the column counted from 1, so cells of column 0 show 1.
      Call(f, jnc_scr_draw_text_outline,
           {CValue(lx + lockW * 0.5), CValue(ly + 24), f.Call(fn_string, {CValue(c + 1)}), Global(jn_TEXT_COL).Get(),
            Global(jn_MENU_COL).Get()});
    }
    // The cursor is drawn from inside the cell walk, so a cursor resting on an empty cell shows no
    // corners.
    if (in.gamepad && in.book && c == f.Self(jn_gp_book_x).Int() && r == f.Self(jn_gp_book_y).Int() &&
        !f.Self(jn_gp_in_tab).Bool()) {
      Corners(f, sx + 6, sy + 6, sx + wh - 6, sy + wh - 2);
    }
  });

  // -1 means no skill is focused. Otherwise the page is darkened by half, and the focus sprite
  // goes on top after the cells so that it stays bright.
  if (journal::Num(f.Self(jn_skill_focused).Get(), -1) != -1) {
    f.Call(fn_draw_set_colour, {CValue(kBlack)});
    f.Call(fn_draw_set_alpha, {CValue(0.5)});
    Rect(f, 0, 0, 240, 270);
    // Alpha is global draw state that outlives this page, so it goes back to 1 before further
    // drawing.
    f.Call(fn_draw_set_alpha, {CValue(1)});
    const CValue sprite = f.Self(jn_skill_focus_sprite).Get();
    const double sw = f.Call(jnfn_sprite_get_width, {sprite}).Real();
    const double sh = f.Call(jnfn_sprite_get_height, {sprite}).Real();
    // At double scale, half the drawn width equals the sprite's own width, hence the full
    // subtraction. A sprite 24 wide around centre 120 starts at 96 and ends at 144, given an
    // origin at its top left.
    f.Call(fn_draw_sprite_ext, {sprite, CValue(0), CValue(f.Self(jn_skill_focus_sprite_center_x).Real() - sw),
                                CValue(f.Self(jn_skill_focus_sprite_center_y).Real() - sh), CValue(2), CValue(2),
                                CValue(0), CValue(kWhite), CValue(1)});
  }
}

// The list is drawn into its own surface first, whose edges clip the scrolled text, and that
// surface is then placed on the page. It sets and resets its own targets, so the caller must have
// released the page surface.
void TraitsPage(const CScriptFrame& f) {
  const CValue traits = Surface(f, jn_trait_surf, jn_trait_surf_w, jn_trait_surf_h);
  f.Call(fn_surface_set_target, {traits});
  f.Call(fn_draw_clear_alpha, {Global(jn_TEXT_COL).Get(), CValue(0)});
  const double scroll = f.Self(jn_traits_scroll_y).Real();
  // The pattern uses the same scroll offset as the text, so paper and list move together.
  f.Call(jnfn_draw_sprite_tiled_ext, {CValue(kTraitsPattern), CValue(0), CValue(0), CValue(scroll), CValue(1),
                                      CValue(1), CValue(kWhite), CValue(0.15)});
  // The count comes from another object and is 0 when that object is absent. The per-trait arrays
  // on the journal must hold at least that many entries.
  const int n = static_cast<int>(journal::Num(journal::FieldOf(f, "obj_stats_controller", jn_traits)));
  f.Call(fn_draw_set_font, {CValue(43)});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  const double surfH = f.Self(jn_trait_surf_h).Real();
  for (int i = 0; i < n; ++i) {
    // A block wholly outside the surface would draw nothing: it is skipped.
    const double top = f.Self(jn_trait_text_y)[i].Real() + scroll;
    // With a surface 200 high and a scroll of -150, a text at 40 that is 60 high spans -110 to -50
    // and is skipped, while one at 100 spans -50 to 10 and is drawn. The text's extent decides for
    // its rectangle as well.
    if (top > surfH || top + f.Self(jn_trait_text_h)[i].Real() < 0) continue;
    f.Call(fn_draw_set_colour, {Global(jn_MENU_COL).Get()});
    Rect(f, f.Self(jn_trait_rect_x1)[i].Real(), f.Self(jn_trait_rect_y1)[i].Real() + scroll,
         f.Self(jn_trait_rect_x2)[i].Real(), f.Self(jn_trait_rect_y2)[i].Real() + scroll);
    Game_CallMember(f, f.Self(jn_trait_text_scrib)[i].Get(), jn_draw,
                    {f.Self(jn_traits_x).Get(), CValue(f.Self(jn_trait_text_y)[i].Real() + scroll)});
  }
  f.Call(fn_surface_reset_target);
  f.Call(fn_surface_set_target, {f.Self(jn_surf_curr).Get()});
  const bool shader = journal::ShaderOk(f, 57);
  if (shader) f.Call(fn_shader_set, {CValue(57)});
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(fn_draw_surface, {traits, f.Self(jn_trait_surf_x).Get(), f.Self(jn_trait_surf_y).Get()});
  if (shader) f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
}

// Tabs are drawn straight into the GUI surface in screen coordinates, on both pages, so the page
// cross-fade does not touch them.
void Tabs(const CScriptFrame& f, const Inputs& in) {
  const int n = f.Self(jn_skill_trees).Int();
  const double x = journal::X(f), y = journal::Y(f);
  const double tw = f.Self(jn_skill_tree_tab_sprite_w).Real(), th = f.Self(jn_skill_tree_tab_sprite_h).Real();
  const double m = f.Self(jn_marker_grid_wh).Real();
  for (int i = 0; i < n; ++i) {
    // With a start of 10 and a spacing of 34, the third tab sits 78 pixels right of the journal.
    const double tx = x + f.Self(jn_skill_tree_tab_start_x).Real() + f.Self(jn_skill_tree_tab_spc).Real() * i;
    double ty = y + f.Self(jn_skill_tree_tab_y).Real() + f.Self(jn_bg_extra_y).Real();
    int frame = 0;
    double alpha = 0.5;
    if (f.Self(jn_current_skill_tree).Int() == i) {
      // The shift is applied before drawing, so the icon and the gamepad corners move down with
      // the selected tab.
      ty += 1;
      frame = 1;
      alpha = 1;
    }
    const CValue id = f.Self(jn_skill_tree_id)[i].Get();
    f.Call(fn_draw_sprite, {Call(f, jnc_scr_skill_tree_get_tab_sprite, {id}), CValue(frame), CValue(tx), CValue(ty)});
    f.Call(fn_draw_sprite_ext, {Call(f, jnc_scr_skill_tree_get_icon, {id}), CValue(0), CValue(tx + 2), CValue(ty + 1),
                                CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(alpha)});
    if (in.gamepad && in.book && f.Self(jn_gp_in_tab).Bool() && f.Self(jn_gp_tab).Int() == i) {
      Corners(f, tx + m / 2, ty + m / 2, tx + tw - m / 2, ty + th - m / 2);
    }
  }
}

void TraitsFrame(const CScriptFrame& f) {
  const double x = journal::X(f), y = journal::Y(f);
  const double tw = f.Self(jn_trait_title_w).Real(), th = f.Self(jn_trait_title_h).Real();
  f.Call(fn_draw_set_colour, {Global(jn_MENU_COL).Get()});
  // The title bar is centred on the same x as the title text, and its left edge is rounded to a
  // whole pixel.
  const double left = journal::Round(f, x + f.Self(jn_trait_title_x).Real() - tw * 0.5);
  const double top = y + f.Self(jn_trait_title_y).Real() + 6;
  Rect(f, left, top, left + tw, top + th - 10);
  f.Call(fn_draw_set_font, {CValue(42)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(0xE7E9DB)});
  f.Call(fn_draw_text, {CValue(x + f.Self(jn_trait_title_x).Real()), CValue(y + f.Self(jn_trait_title_y).Real()),
                        f.Self(jn_trait_title).Get()});
  f.Call(fn_draw_set_colour, {CValue(0x141B16)});
  // The scroll bar and its handle below are used without adding the journal's position, so their
  // fields must already hold screen coordinates, unlike the title's.
  Rect(f, f.Self(jn_trait_scroll_bar_x1).Real(), f.Self(jn_trait_scroll_bar_y1).Real(),
       f.Self(jn_trait_scroll_bar_x2).Real(), f.Self(jn_trait_scroll_bar_y2).Real());
  const double bx = f.Self(jn_tsbb_x).Real(), by = f.Self(jn_tsbb_y).Real();
  const double bw = f.Self(jn_tsbb_w).Real(), bh = f.Self(jn_tsbb_h).Real();
  f.Call(fn_draw_set_colour, {f.Self(jn_tsbb_col).Get()});
  Rect(f, bx, by, bx + bw, by + bh);
  f.Call(fn_draw_sprite_ext, {CValue(3235), CValue(0), CValue(bx + 1), CValue(by + journal::Round(f, bh * 0.5)),
                              CValue(1), CValue(1), CValue(0), Global(jn_MENU_COL).Get(), CValue(1)});
}

// Works from back to front between the GUI begin and end calls, which have to stay paired. The
// page surfaces must be finished and no longer targeted by now.
void Compose(const CScriptFrame& f, const Inputs& in) {
  const double x = journal::X(f), y = journal::Y(f);
  const std::string page = Page(f);
  Call(f, jnc_scr_draw_gui_begin);
  f.Call(fn_draw_sprite, {f.Self(jn_env_bg_sprite).Get(), CValue(0), CValue(0), CValue(0)});
  f.Call(fn_draw_sprite, {f.Self(jn_bg_sprite).Get(), CValue(0), CValue(x), CValue(y + f.Self(jn_bg_extra_y).Real())});
  Tabs(f, in);
  if (!in.gamepad) Call(f, jnc_scr_draw_button, {f.Self(jn_hh_button).Get()});
  if (page == "skills") {
    // The silhouettes and the glow lie under the page surface, so the icons cover them. Shadows
    // fills both on every page, but only the skills page shows them.
    for (const CVariableBinding* s : {&jn_shadow_surf, &jn_shadow_effect_surf}) {
      f.Call(fn_draw_surface_ext,
             {f.Self(*s).Get(), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(0.75)});
    }
  }
  // The cross-fade is two layers with separate alphas, the old page below the current one. Drawing
  // here only keeps the old surface existing and shows it; it does not render into it.
  f.Call(fn_draw_surface_ext, {f.Self(jn_surf_old).Get(), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0),
                               CValue(kWhite), f.Self(jn_surf_old_alpha).Get()});
  f.Call(fn_draw_surface_ext, {f.Self(jn_surf_curr).Get(), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0),
                               CValue(kWhite), f.Self(jn_surf_curr_alpha).Get()});
  if (page == "skills" && f.Self(jn_driving).Bool()) {
    f.Call(fn_draw_set_alpha, {CValue(0.5)});
    f.Call(fn_draw_set_colour, {Global(jn_MENU_COL).Get()});
    Rect(f, x, y, x + 240, y + f.Self(jn_h).Real());
    // The veil over the page is half transparent, but the banner drawn next in the same colour has
    // to be solid.
    f.Call(fn_draw_set_alpha, {CValue(1)});
    const double by = y + f.Self(jn_driving_banner_y).Real();
    Rect(f, x, by, x + 240, by + f.Self(jn_driving_banner_h).Real());
    f.Call(fn_draw_set_font, {CValue(7)});
    f.Call(fn_draw_set_colour, {Global(jn_TEXT_COL).Get()});
    f.Call(fn_draw_set_halign, {CValue(1)});
    f.Call(fn_draw_set_valign, {CValue(1)});
    f.Call(fn_draw_text, {CValue(x + 120), CValue(y + f.Self(jn_driving_banner_text_y).Real()),
                          f.Self(jn_driving_banner_text).Get()});
  }
  // Title and scroll bar come after the page surfaces, so they lie over the list and do not fade
  // with it.
  if (page == "traits") TraitsFrame(f);
  Call(f, jnc_scr_ui_draw_divider);
  Call(f, jnc_scr_draw_gui_end);
}

// Each answer is a string literal, so the pointer stays valid after the return. The order of the
// tests matters: a tab focus has no cell to describe, and a learned skill may also be flagged
// available, so learned is asked first.
const char* Legend(const CScriptFrame& f, const Inputs& in) {
  if (Page(f) != "skills") return "[spr_gp_icon_ls,0]/[spr_gp_icon_rs,0]: Scroll.";
  if (in.book) {
    if (f.Self(jn_gp_in_tab).Bool()) return "[spr_gp_icon_face1,0]: Select Tab.";
    const int c = f.Self(jn_gp_book_x).Int(), r = f.Self(jn_gp_book_y).Int();
    if (f.Self(jn_s_skill_got)[c][r].Bool())
      return "[spr_gp_icon_face3,0]: Pick up. [spr_gp_icon_face4,0]: Skill Info.";
    if (f.Self(jn_s_skill_available)[c][r].Bool()) {
      return "[spr_gp_icon_face1,0]: Hold to unlock. [spr_gp_icon_face4,0]: Skill Info.";
    }
    return "[spr_gp_icon_face4,0]: Skill Info.";
  }
  // Picking a skill up moves the focus out of the book, which is why carrying is tested after the
  // book branch.
  if (f.Self(jn_gp_holding_skill).Bool()) {
    return "[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Equip. [spr_gp_icon_face4,0]: Unequip.";
  }
  return "[spr_gp_icon_face3,0]: Pick up. [spr_gp_icon_face4,0]: Skill Info.";
}

}  // namespace journal_draw

QXL_EVENT(obj_journal, Step, 2) {
  // Both flags last until the end of the frame in which they were raised. They are lowered before
  // the active test, so closing the journal cannot leave one standing.
  f.Self(jn_gp_just_entered_tab) = CValue(false);
  f.Self(jn_gp_just_picked_up_skill) = CValue(false);
  if (!f.Self(jn_active).Bool()) return;
  const journal_draw::Inputs in = journal_draw::Read(f);
  const bool left = journal::Text(journal::FieldOf(f, "obj_input_controller", jn_gamepad_screen_focus)) == "left";
  if (!in.gamepad || !left || journal::Exists(f, "obj_skill_focus")) return;
  // The focus could only read "left" from an existing controller, so the lookup needs no test of
  // its own.
  const CValue input = journal::Obj(f, "obj_input_controller");
  f.Of(input, jn_draw_gp_legend) = CValue(true);
  f.Of(input, jn_gp_legend_string) = CValue(journal_draw::Legend(f, in));
}

// Surfaces are ensured before the first target is set, and the shadows are finished before the
// page begins. The current page surface is cleared even when the skills page is not shown, so
// nothing of the previous frame remains.
QXL_EVENT(obj_journal, Draw, 73) {
  using namespace journal_draw;
  if (!f.Self(jn_active).Bool()) return;
  const Inputs in = Read(f);
  Surface(f, jn_shadow_surf, jn_w, jn_h);
  Surface(f, jn_shadow_effect_surf, jn_w, jn_h);
  const CValue curr = Surface(f, jn_surf_curr, jn_w, jn_h);
  Surface(f, jn_surf_old, jn_w, jn_h);
  Shadows(f);
  const std::string page = Page(f);
  Target(f, curr, kWhite);
  if (page == "skills") SkillsPage(f, in);
  f.Call(fn_surface_reset_target);
  // This comes after the reset because the traits page switches between two targets itself.
  if (page == "traits") TraitsPage(f);
  Compose(f, in);
}
