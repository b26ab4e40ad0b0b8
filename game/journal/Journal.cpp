// The journal screen object: its fields, its page surfaces and buttons, and
// the layout of the shown skill tree into its 4 x 3 grid of cells.
// Invariants: entries 0 .. skill_trees - 1 of skill_tree and skill_tree_id
// are valid; after a layout every cell is reset and only the shown tree's
// entries stand in the grid, each inside the grid; `skills` and `lines`
// bound every reader of the per-entry and per-line arrays.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_object {

using journal::Call;

// The engine's colour integers keep red in the low byte.
constexpr int Rgb(int hex) { return ((hex >> 16) & 255) | (hex & 0xFF00) | ((hex & 255) << 16); }

// Makes a text button that starts inactive and persistent. Its three colours come from the
// jn_btn_col_ fields of the running instance, so those must be set before the first call.
CValue TextButton(const CScriptFrame& f, double x, double y, double depth, const char* text) {
  const CValue b = Call(f, jnc_scr_create_button_text, {CValue(x), CValue(y), CValue(depth), CValue(text), CValue(8)});
  journal::ButtonSet(f, b, jn_active, CValue(false));
  journal::ButtonSet(f, b, jn_persistent, CValue(true));
  // The colour script is skipped when the create script gave no button. The undefined value still
  // goes back to the caller, which stores it as it is.
  if (!b.IsUndefined()) {
    Call(f, jnc_scr_button_set_colors,
         {b, f.Self(jn_btn_col_active).Get(), f.Self(jn_btn_col_pressed).Get(), f.Self(jn_btn_col_hover).Get()});
  }
  return b;
}

void Say(const CScriptFrame& f, const std::string& line) { f.Call(fn_show_debug_message, {CValue(line.c_str())}); }

}  // namespace journal_object

// Order matters in this event. The page size feeds the surfaces and the grid, the button colours
// feed TextButton, and the grid positions, cell size and line colours must all stand before the
// first tree is laid out. The fields after that layout call are not read by it.
QXL_EVENT(obj_journal, Create, 0) {
  using journal::Call;
  using journal::SpriteH;
  using journal::SpriteW;
  using journal_object::Rgb;
  Game_SetDepth(f, -1);
  // Buttons are created at depth - 1, that is -2. The engine draws lower depths later, so they
  // land in front of the page.
  const double depth = -1;

  f.Self(jn_bg_sprite) = CValue(3226);
  f.Self(jn_env_bg_sprite) = CValue(3533);
  // Without its paper in the data file the page keeps the size the layout assumes.
  const bool paper = journal::SpriteOk(f, 3226);
  const double w = paper ? SpriteW(f, 3226) : 240, h = paper ? SpriteH(f, 3226) : 192;
  f.Self(jn_w) = CValue(w);
  f.Self(jn_h) = CValue(h);
  f.Self(jn_bg_extra_y) = CValue(8);
  journal::SetOwn(f.self, "x", 0);
  // The hitchhiker button further down is placed from a literal 90, so this start height and that
  // number have to change together.
  journal::SetY(f, 90);
  f.Self(jn_y_skill_tree) = CValue(6);
  f.Self(jn_y_equip) = CValue(78);
  f.Self(jn_equip_tween_t) = CValue(0);
  f.Self(jn_equip_tween_time) = CValue(20);
  f.Self(jn_equip_tween_in) = CValue(false);
  f.Self(jn_equip_tween_out) = CValue(false);
  f.Self(jn_active) = CValue(false);

  f.Self(jn_current_mode) = CValue(0);
  f.Self(jn_mode)[0] = CValue("skills");
  f.Self(jn_mode)[1] = CValue("traits");

  f.Self(jn_driving) = CValue(false);
  f.Self(jn_driving_banner_text) = CValue("You can't change skills while on the road");
  f.Self(jn_driving_banner_y) = CValue(64);
  f.Self(jn_driving_banner_h) = CValue(16);
  // The middle of the banner: 64 + 16 * 0.5 = 72.
  f.Self(jn_driving_banner_text_y) = CValue(64 + 16 * 0.5);

  // Rgb swaps the outer bytes, so a colour can be written in the usual red-first order: 0x295B99
  // becomes 0x995B29, with red 0x29 in the low byte.
  f.Self(jn_col_available) = CValue(Rgb(0x295B99));
  f.Self(jn_col_unavailable) = CValue(Rgb(0x7A8899));
  f.Self(jn_paper_col) = CValue(Rgb(0xFDFDDC));
  f.Self(jn_btn_col_active) = CValue(Rgb(0x5E5D48));
  f.Self(jn_btn_col_hover) = CValue(Rgb(0x7F7C3F));
  f.Self(jn_btn_col_pressed) = CValue(Rgb(0x191913));
  f.Self(jn_scratch_col_gray) = CValue(Rgb(0xBCBCBC));
  f.Self(jn_tsbb_col) = CValue(Rgb(0xFDFDDC));

  f.Self(jn_last_sort_method) = CValue("cost_type");

  // The two page surfaces start with the current one opaque, the old one fully transparent and no
  // fade running. All surfaces made in this event are released in CleanUp.
  f.Self(jn_surf_curr) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  f.Self(jn_surf_old) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  f.Self(jn_surf_curr_alpha) = CValue(1);
  f.Self(jn_surf_old_alpha) = CValue(0);
  f.Self(jn_surf_fading) = CValue(false);
  f.Self(jn_surf_fade_in) = CValue(false);
  f.Self(jn_surf_fade_t) = CValue(0);
  f.Self(jn_surf_fade_time) = CValue(20);

  f.Self(jn_shadow_surf) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  f.Self(jn_shadow_effect_surf) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  // Uniform handles are asked for only when the shader is usable. Otherwise each handle field
  // holds -1, so it is defined either way.
  const bool shader = journal::ShaderOk(f, 38);
  const auto uniform = [&](const char* name) {
    return shader ? f.Call(fn_shader_get_uniform, {CValue(38), CValue(name)}) : CValue(-1);
  };
  f.Self(jn_u_journal_shadow_pixelW) = uniform("pixelW");
  f.Self(jn_u_journal_shadow_pixelH) = uniform("pixelH");
  f.Self(jn_u_journal_shadow_time) = uniform("time");
  f.Self(jn_u_journal_shadow_distort_tex) =
      shader ? f.Call(fn_shader_get_sampler_index, {CValue(38), CValue("distort_tex")}) : CValue(-1);
  f.Self(jn_u_journal_shadow_ol_col) = uniform("ol_col");
  const int available = Rgb(0x295B99);
  // Splits the engine colour into channels from 0 to 1, with red taken from the low byte: 41 / 255
  // is about 0.161 for red, 91 / 255 about 0.357 for green and 153 / 255 = 0.6 for blue. This
  // repeats the value of jn_col_available, so a new colour must be set in both places.
  f.Self(jn_shadow_ol_col_red) = CValue((available & 255) * (1.0 / 255));
  f.Self(jn_shadow_ol_col_green) = CValue(((available >> 8) & 255) * (1.0 / 255));
  f.Self(jn_shadow_ol_col_blue) = CValue(((available >> 16) & 255) * (1.0 / 255));
  f.Self(jn_shadow_t) = CValue(0);
  f.Self(jn_shadow_t_is) = CValue(0.15);
  f.Self(jn_shadow_t_ii) = CValue(0);

  f.Self(jn_scratch_sprite) = CValue(3543);
  // With no scratch sprite the frame count is 0, so anything that divides by it or picks a frame
  // from it must allow for zero.
  f.Self(jn_scratch_iis) = journal::SpriteOk(f, 3543) ? f.Call(jnfn_sprite_get_number, {CValue(3543)}) : CValue(0);
  f.Self(jn_scratch_ii) = CValue(0);

  f.Self(jn_skill_focused) = CValue(-1);
  f.Self(jn_skill_focus_sprite) = CValue(3985);
  f.Self(jn_skill_focus_sprite_center_x) = CValue(120);
  f.Self(jn_skill_focus_sprite_center_y) = CValue(60);
  f.Self(jn_focus_skill_id) = CValue(-1);
  f.Self(jn_focus_skill_xx) = CValue(0);
  f.Self(jn_focus_skill_yy) = CValue(0);
  f.Self(jn_skill_prompt_id) = CValue(-1);
  f.Self(jn_skill_prompt_wait) = CValue(false);
  f.Self(jn_skill_prompt_x) = CValue(0);
  f.Self(jn_skill_prompt_y) = CValue(0);
  f.Self(jn_skill_learn_prompt) = CValue(-4);

  f.Self(jn_hovered_skill_id) = CValue(-1);
  f.Self(jn_hover_skill_wob) = CValue(0);
  f.Self(jn_hover_skill_wob_t) = CValue(0);
  f.Self(jn_hover_skill_wob_amp) = CValue(2);
  f.Self(jn_hover_skill_wob_freq) = CValue(0.1);

  // The hitchhiker button is placed while y is still 90.
  f.Self(jn_hh_button_sprite) = CValue(3231);
  const double hw = SpriteW(f, 3231), hh = SpriteH(f, 3231);
  f.Self(jn_hh_button_w) = CValue(hw);
  f.Self(jn_hh_button_h) = CValue(hh);
  // The top depends on the sprite height so that top + height is always 93, three pixels below the
  // page's y. A height of 20 gives a top of 73, and the stored extra offset is then 73 - 78 = -5.
  const double top = 90 + 3 - hh;
  const CValue hb = Call(f, jnc_scr_create_button,
                         {CValue(200), CValue(top), CValue(depth - 1), CValue(3231), CValue(hw), CValue(hh)});
  f.Self(jn_hh_button) = hb;
  f.Self(jn_hh_button_y_extra) = CValue(top - 78);
  journal::ButtonSet(f, hb, jn_persistent, CValue(true));
  journal::ButtonSet(f, hb, jn_active, CValue(false));

  // The trees unlocked across runs, by dev name and by id.
  const CValue meta = journal::Obj(f, "obj_meta_save_controller");
  // A meta save that holds no list yet gives no trees (the first tree is laid out as an empty one).
  const int trees = static_cast<int>(journal::Num(journal::FieldOf(f, "obj_meta_save_controller", jn_skill_trees), 0));
  f.Self(jn_skill_trees) = CValue(trees);
  // Both arrays start with no elements and grow as the loops write them. With no unlocked trees
  // they stay empty, which is why index 0 is read further down only when trees > 0.
  f.Self(jn_skill_tree) = f.Call(fn_array_create, {CValue(0)});
  f.Self(jn_skill_tree_id) = f.Call(fn_array_create, {CValue(0)});
  for (int i = 0; i < trees; ++i) {
    f.Self(jn_skill_tree)[i] = Call(f, jnc_scr_skill_tree_get_dev_name, {f.Of(meta, jn_skill_tree_id)[i].Get()});
  }
  // The ids are looked up from the names just stored rather than copied from the meta save, so
  // each id matches the name at the same index.
  for (int i = 0; i < trees; ++i) {
    f.Self(jn_skill_tree_id)[i] = Call(f, jnc_scr_skill_tree_get_id, {f.Self(jn_skill_tree)[i].Get()});
  }
  f.Self(jn_current_skill_tree) = CValue(0);

  f.Self(jn_skill_tree_icon_wh) = CValue(12);
  f.Self(jn_skill_tree_icon_x) = CValue(210);
  f.Self(jn_skill_tree_icon_y_start) = CValue(6);
  // Icons 12 pixels high at a step of 14 leave a gap of 2.
  f.Self(jn_skill_tree_icon_y_spc) = CValue(14);
  f.Self(jn_skill_tree_tab_sprite) = CValue(3241);
  const double tw = SpriteW(f, 3241), th = SpriteH(f, 3241);
  f.Self(jn_skill_tree_tab_sprite_w) = CValue(tw);
  f.Self(jn_skill_tree_tab_sprite_h) = CValue(th);
  // The step follows the sprite's width, so neighbouring tabs stay 2 pixels apart whatever the
  // artwork's size.
  f.Self(jn_skill_tree_tab_spc) = CValue(tw + 2);
  f.Self(jn_skill_tree_tab_start_x) = CValue(12);
  f.Self(jn_skill_tree_tab_y) = CValue(7 - th);

  f.Self(jn_lock_sprite) = CValue(4447);
  f.Self(jn_lock_sprite_w) = CValue(SpriteW(f, 4447));
  f.Self(jn_lock_time) = CValue(60);
  f.Self(jn_unlocking) = CValue(false);
  f.Self(jn_unlock_time) = CValue(40);
  f.Self(jn_unlock_t) = CValue(0);
  f.Self(jn_unlocking_skill_id) = CValue(-1);

  f.Self(jn_positions_x) = CValue(4);
  f.Self(jn_positions_y) = CValue(3);
  f.Self(jn_skill_wh) = CValue(32);
  // The literal 4 and 3 must equal jn_positions_x and jn_positions_y, because the layout loops
  // over those fields and reads the positions written here. The first index is the column, the
  // second the row, and row 0 is the lowest since y falls by 24 per row.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      f.Self(jn_s_type)[i][j] = CValue("normal");
      f.Self(jn_s_skill)[i][j] = CValue(-1);
      f.Self(jn_s_skill_got)[i][j] = CValue(false);
      f.Self(jn_s_skill_req)[i][j] = CValue(-1);
      f.Self(jn_s_skill_available)[i][j] = CValue(false);
      // With the fallback height of 192 the base is y 72. Cell [0][0] is at (16, 72), [1][0] at
      // (64, 64), [0][1] at (8, 48) and [2][1] at (120, 48). Column 1 takes the first branch
      // below, so its middle cell is lifted but never moved sideways.
      double px = 16 + 48 * i, py = (h - 120) - 24 * j;
      if (i == 1) {
        py -= 8;  // the second column stands higher
      } else if (j == 1) {
        px += i == 0 ? -8 : 8;  // the middle row spreads out
      }
      f.Self(jn_pos_x)[i][j] = CValue(px);
      f.Self(jn_pos_y)[i][j] = CValue(py);
    }
  }
  // Both counts are zeroed first because the layout script can return without writing them, and
  // readers rely on them as bounds.
  f.Self(jn_skills) = CValue(0);
  f.Self(jn_lines) = CValue(0);
  // With no trees the id is -1, which the layout rejects as outside the table. That yields a reset
  // grid, zero counts and one debug message.
  const CValue first = trees > 0 ? f.Self(jn_skill_tree_id)[0].Get() : CValue(-1);
  Call(f, jnc_scr_journal_set_active_skill_tree, {first});

  f.Self(jn_load_out_max) = CValue(5);
  // Five slots at a step of 38 start at x 27 and the last at 27 + 4 * 38 = 179. With 32 pixel
  // icons the row ends at 211.
  f.Self(jn_loadout_skills_x_start) = CValue(27);
  f.Self(jn_loadout_skills_x_spc) = CValue(38);
  f.Self(jn_loadout_skills_y) = CValue(42);
  f.Self(jn_eq_skill_hovered) = CValue(-1);
  f.Self(jn_mouse_in_loadout) = CValue(false);

  f.Self(jn_ue_skills_show) = CValue(4);
  f.Self(jn_ue_pos) = CValue(0);
  f.Self(jn_ue_loadout_skills_x_spc) = CValue(38);
  f.Self(jn_pos_min) = CValue(0);
  f.Self(jn_pos_max) = CValue(0);
  // Centres the arrow buttons around the strip of four icons. The strip is 38 * 4 - 6 = 146 wide
  // and starts at 17 + 30 = 47, so its middle is 47 + 73 = 120. A frame 160 wide would begin at
  // 40, putting the buttons at x 30 and 210, both at y 148. The numbers 38, 4 and 32 repeat the
  // step, the shown count and the icon size stored in fields above.
  const double gap = 38 - 32;
  const double stripW = 38 * 4 - gap;
  const double stripStart = 17 + journal::Round(f, 103 - stripW * 0.5);
  const double fw = SpriteW(f, 3232);
  const double frameLeft = stripStart + stripW * 0.5 - fw * 0.5;
  const double by = 132 + journal::Round(f, 32 * 0.5);
  f.Self(jn_ue_left_button) = journal_object::TextButton(f, frameLeft - 10, by, depth - 1, "[<]");
  f.Self(jn_ue_right_button) = journal_object::TextButton(f, frameLeft + fw + 10, by, depth - 1, "[>]");

  f.Self(jn_holding_skill) = CValue(-1);
  f.Self(jn_holding_skill_id) = CValue(-1);
  f.Self(jn_holding_skill_from_eq) = CValue(false);
  f.Self(jn_holding_skill_from_tree) = CValue(false);
  f.Self(jn_holding_sill_offset_x) = CValue(0);
  f.Self(jn_holding_sill_offset_y) = CValue(0);

  f.Self(jn_traits_x) = CValue(20);
  f.Self(jn_traits_scroll_y) = CValue(0);
  f.Self(jn_traits_scroll_inc) = CValue(8);
  f.Self(jn_trait_scroll_max) = CValue(0);
  f.Self(jn_trait_scroll_bar_h) = CValue(127);
  f.Self(jn_trait_scroll_bar_x1) = CValue(228);
  f.Self(jn_trait_scroll_bar_x2) = CValue(234);
  f.Self(jn_trait_scroll_bar_y1) = CValue(70);
  f.Self(jn_trait_scroll_bar_y2) = CValue(197);
  f.Self(jn_tsbb_w) = CValue(4);
  f.Self(jn_tsbb_h) = CValue(127);
  // Centres the 4 pixel wide piece in the 6 pixel wide bar: 228 + 3 - 2 = 229, one pixel in from
  // each side.
  f.Self(jn_tsbb_x) = CValue(journal::Round(f, 228 + 6 * 0.5 - 4 * 0.5));
  f.Self(jn_tsbb_y) = CValue(69);
  f.Self(jn_trait_scroll_start_y) = CValue(0);
  f.Self(jn_trait_scroll_start_scroll_y) = CValue(0);
  f.Self(jn_trait_scroll_dragging) = CValue(false);
  f.Self(jn_trait_desc_w) = CValue(170);
  f.Self(jn_trait_title) = CValue("Traits");
  f.Self(jn_trait_title_x) = CValue(journal::Round(f, w * 0.5));
  f.Self(jn_trait_title_y) = CValue(15);
  // Text is measured in the font currently set, so the font must be selected before the width and
  // height are taken. It stays selected afterwards.
  f.Call(fn_draw_set_font, {CValue(42)});
  f.Self(jn_trait_title_w) = CValue(journal::Round(f, f.Call(jnfn_string_width, {CValue("Traits")}).Real()));
  f.Self(jn_trait_title_h) = CValue(journal::Round(f, f.Call(jnfn_string_height, {CValue("Traits")}).Real()));
  f.Self(jn_trait_surf_w) = CValue(200);
  f.Self(jn_trait_surf_h) = CValue(152);
  f.Self(jn_trait_surf) = f.Call(fn_surface_create, {CValue(200), CValue(152)});
  f.Self(jn_trait_surf_x) = CValue(16);
  f.Self(jn_trait_surf_y) = CValue(15 + 32);

  // The tooltips are stored as finished text, so a later change in the text table does not reach
  // these fields by itself.
  const auto text = [&](const char* key) { return Call(f, jnc_scr_menu_text_get, {CValue(key)}); };
  f.Self(jn_tooltip_skill_locked) = text("locked_skill_hover");
  f.Self(jn_tooltip_skill_owned) = text("owned_skill_hover");
  f.Self(jn_tooltip_skill_unavailable) = text("unavailable_skill_hover");
  f.Self(jn_tooltip_skill_locked_gp) = text("locked_skill_hover_gp");
  f.Self(jn_tooltip_skill_owned_gp) = text("owned_skill_hover_gp");
  f.Self(jn_tooltip_skill_unavailable_gp) = text("unavailable_skill_hover_gp");

  f.Self(jn_gp_book_x) = CValue(0);
  f.Self(jn_gp_book_y) = CValue(0);
  f.Self(jn_gp_in_tab) = CValue(false);
  f.Self(jn_gp_tab) = CValue(0);
  f.Self(jn_gp_just_entered_tab) = CValue(false);
  f.Self(jn_gp_just_picked_up_skill) = CValue(false);
  f.Self(jn_marker_grid_wh) = CValue(16);
  f.Self(jn_gp_holding_skill) = CValue(false);
  f.Self(jn_gp_holding_skill_slot) = CValue(0);
}

QXL_EVENT(obj_journal, CleanUp, 0) {
  // Surfaces are not released along with the instance that holds their handles, so each must be
  // freed here. A surface field added to Create needs an entry in this list.
  for (const CVariableBinding* s :
       {&jn_surf_curr, &jn_surf_old, &jn_shadow_surf, &jn_shadow_effect_surf, &jn_trait_surf}) {
    const CValue surface = f.Self(*s);
    // The engine can drop a surface on its own, so a stored handle may already be dead and is
    // tested before it is freed.
    if (f.Call(fn_surface_exists, {surface}).Bool()) f.Call(fn_surface_free, {surface});
  }
}

namespace journal_object {

// Lays tree `tree` out on journal `j`. A tree outside the table lays out an
// empty tree and an entry outside the grid is left out, each said once.
void Layout(const CScriptFrame& f, const CValue& j, const CValue& treeArg) {
  // Works in three passes after the reset: place the entries, find the cell of each requirement,
  // then build the connecting lines. The frame may belong to another instance than the journal, so
  // every journal field is reached through `j` and not through Self.
  const int cols = f.Of(j, jn_positions_x).Int(), rows = f.Of(j, jn_positions_y).Int();
  for (int i = 0; i < cols; ++i) {
    for (int k = 0; k < rows; ++k) {
      // The placing pass writes only the cells it uses and only ever turns the got and available
      // flags on, so without this reset marks of the previous tree would remain.
      f.Of(j, jn_s_type)[i][k] = CValue("normal");
      f.Of(j, jn_s_skill)[i][k] = CValue(-1);
      f.Of(j, jn_s_skill_got)[i][k] = CValue(false);
      f.Of(j, jn_s_skill_available)[i][k] = CValue(false);
      f.Of(j, jn_s_skill_req)[i][k] = CValue(-1);
      f.Of(j, jn_s_skill_lock_shake_x)[i][k] = CValue(0);
      f.Of(j, jn_s_skill_lock_shake_y)[i][k] = CValue(0);
      f.Of(j, jn_s_skill_lock_t)[i][k] = CValue(0);
      f.Of(j, jn_s_skill_unlocking)[i][k] = CValue(false);
    }
  }
  const bool haveList = journal::Exists(f, "obj_skill_tree_list");
  const CValue list = journal::Obj(f, "obj_skill_tree_list");
  // The table is read only if its object exists; otherwise the counts stay undefined.
  const CValue counts = haveList ? f.Of(list, jn_skill_tree_skills).Get() : CValue();
  const double t = journal::Num(treeArg, -1);
  int n = 0;
  // Only whole numbers inside the table pass. With three trees 0, 1 and 2 are accepted, while -1,
  // 1.5 and 3 are not. An argument that is not a number falls back to -1. On rejection n stays 0,
  // so the placing loop never indexes the table with `tree`.
  if (t < 0 || t != static_cast<int>(t) || t >= counts.Length()) {
    Say(f, "journal: skill tree " + journal::Text(f.Call(fn_string, {treeArg})) +
               " is not in the skill tree table, an empty tree is shown");
  } else {
    n = counts[static_cast<int>(t)].Int();
  }
  const int tree = static_cast<int>(t);
  // Counts the entries placed, apart from the table index e, so the jn_ref_ arrays have no holes.
  // If entry 1 of three is left out, entry 2 goes to index 1 and the count ends at 2.
  int kept = 0;
  for (int e = 0; e < n; ++e) {
    const double xr = journal::Num(f.Of(list, jn_skill_x)[tree][e].Get(), -1);
    const double yr = journal::Num(f.Of(list, jn_skill_y)[tree][e].Get(), -1);
    const int x = static_cast<int>(xr), y = static_cast<int>(yr);
    // The cast cuts off fractions, so comparing with the original value turns away a position such
    // as 1.5. A missing coordinate arrives as -1 and fails the range test.
    if (xr != x || yr != y || x < 0 || x >= cols || y < 0 || y >= rows) {
      Say(f, "journal: entry " + std::to_string(e) + " of skill tree " + std::to_string(tree) +
                 " lies outside the grid and is left out");
      continue;
    }
    f.Of(j, jn_s_type)[x][y] = f.Of(list, jn_skill_type)[tree][e].Get();
    f.Of(j, jn_s_skill)[x][y] = f.Of(list, jn_skill_id)[tree][e].Get();
    // These three arrays lead back from a skill to its cell, which the requirement pass below
    // depends on.
    f.Of(j, jn_ref_skill_x)[kept] = CValue(x);
    f.Of(j, jn_ref_skill_y)[kept] = CValue(y);
    f.Of(j, jn_ref_skill)[kept] = f.Of(j, jn_s_skill)[x][y].Get();
    const CValue req = f.Of(list, jn_skill_req)[tree][e].Get();
    // The table names a requirement in text and "none" means there is none. Such a cell keeps -1
    // as its requirement and is available at once. Any other name is turned into an id, and the
    // cell becomes available only if that skill is already owned.
    if (journal::Text(req) != "none") {
      f.Of(j, jn_s_skill_req)[x][y] = Call(f, jnc_scr_skill_get_id, {req});
      if (Call(f, jnc_scr_skill_got, {f.Of(j, jn_s_skill_req)[x][y].Get()}).Bool()) {
        f.Of(j, jn_s_skill_available)[x][y] = CValue(true);
      }
    } else {
      f.Of(j, jn_s_skill_available)[x][y] = CValue(true);
    }
    if (Call(f, jnc_scr_skill_got, {f.Of(j, jn_s_skill)[x][y].Get()}).Bool()) {
      f.Of(j, jn_s_skill_got)[x][y] = CValue(true);
    }
    ++kept;
  }
  // The jn_ref_ arrays are not shortened, so after a larger tree old elements remain past this
  // count and must not be read.
  f.Of(j, jn_skills) = CValue(kept);

  // This needs its own pass because a requirement may stand later in the table than the skill that
  // asks for it, so all entries must be placed first.
  for (int i = 0; i < cols; ++i) {
    for (int k = 0; k < rows; ++k) {
      const CValue req = f.Of(j, jn_s_skill_req)[i][k].Get();
      if (journal::Num(req, -1) == -1) continue;
      // The fields are given a value before the search because the line pass reads them for every
      // cell with a requirement, whether or not a match was found.
      f.Of(j, jn_s_skill_req_x)[i][k] = CValue(0);
      f.Of(j, jn_s_skill_req_y)[i][k] = CValue(0);
      for (int e = 0; e < kept; ++e) {
        if (f.Of(j, jn_ref_skill)[e].Get() == req) {
          f.Of(j, jn_s_skill_req_x)[i][k] = f.Of(j, jn_ref_skill_x)[e].Get();
          f.Of(j, jn_s_skill_req_y)[i][k] = f.Of(j, jn_ref_skill_y)[e].Get();
        }
      }
    }
  }

  int lines = 0;
  // Half the icon size moves a cell position to the icon's middle, 16 pixels for the 32 set in
  // Create.
  const double half = f.Of(j, jn_skill_wh).Real() * 0.5;
  for (int i = 0; i < cols; ++i) {
    for (int k = 0; k < rows; ++k) {
      // Uses the same test as the pass above, so requirement coordinates are read only where that
      // pass has written them. Each such cell gives one line, at most 12 in a 4 x 3 grid.
      if (journal::Num(f.Of(j, jn_s_skill_req)[i][k].Get(), -1) == -1) continue;
      // For a cell with a requirement, available means that the required skill is owned. Its line
      // is then opaque and 1.5 wide in the available colour, otherwise paler and thinner.
      const bool on = f.Of(j, jn_s_skill_available)[i][k].Bool();
      f.Of(j, jn_line_col)[lines] = f.Of(j, on ? jn_col_available : jn_col_unavailable).Get();
      f.Of(j, jn_line_alpha)[lines] = CValue(on ? 1 : 0.8);
      f.Of(j, jn_line_w)[lines] = CValue(on ? 1.5 : 1);
      const int rx = f.Of(j, jn_s_skill_req_x)[i][k].Int(), ry = f.Of(j, jn_s_skill_req_y)[i][k].Int();
      double sx = f.Of(j, jn_pos_x)[i][k].Real() + half, sy = f.Of(j, jn_pos_y)[i][k].Real() + half;
      double gx = f.Of(j, jn_pos_x)[rx][ry].Real() + half, gy = f.Of(j, jn_pos_y)[rx][ry].Real() + half;
      // The direction runs from the dependent skill to its requirement. Both ends are pulled in by
      // 22 pixels along it so the line stays off the icons. From [2][0] to [0][0] the middles are
      // at x 128 and 32, dx is -22, and the line runs from 106 to 54.
      const CValue d = f.Call(fn_point_direction, {CValue(sx), CValue(sy), CValue(gx), CValue(gy)});
      const double dx = f.Call(jnfn_lengthdir_x, {CValue(22), d}).Real();
      const double dy = f.Call(jnfn_lengthdir_y, {CValue(22), d}).Real();
      sx += dx;
      sy += dy;
      gx -= dx;
      gy -= dy;
      f.Of(j, jn_line_start_x)[lines] = CValue(sx);
      f.Of(j, jn_line_start_y)[lines] = CValue(sy);
      f.Of(j, jn_line_goal_x)[lines] = CValue(gx);
      f.Of(j, jn_line_goal_y)[lines] = CValue(gy);
      ++lines;
    }
  }
  // As with the entries, line arrays keep old elements past this count, so drawing must stop here.
  f.Of(j, jn_lines) = CValue(lines);
}

}  // namespace journal_object

QXL_SCRIPT(scr_journal_set_active_skill_tree) {
  if (!journal::Exists(f, "obj_journal")) return;
  const CValue tree = f.Arg(0);
  // The journal found by the loop is handed over as a value while `f` remains the caller's frame,
  // so the script can be called from any instance.
  QXL_WITH(w, f, journal::Journal(f)) { journal_object::Layout(f, w.SelfValue(), tree); }
}
JN_BIND_SCRIPT(scr_journal_set_active_skill_tree)
