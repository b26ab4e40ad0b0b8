// The calendar's Draw End: the month page or the log page drawn into the
// calendar's own surface (the log's entries first into theirs, which clips
// them to the list box), then composited through the paper shader. Nothing
// is kept between frames but the two surfaces, made again when lost.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"

namespace calendar_draw {

// Each value reads the same in RGB and in BGR byte order, so neither needs swapping: kWhite clears
// the list surface and kTicked tints the check of a finished objective.
constexpr int kWhite = 0xFFFFFF, kTicked = 0x008000;

double R(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Real(); }

void Colour(const CScriptFrame& f, const CValue& c) { f.Call(fn_draw_set_colour, {c}); }
void Font(const CScriptFrame& f, int font) { f.Call(qf_draw_set_font, {CValue(font)}); }
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(fn_draw_set_halign, {CValue(h)});
  f.Call(fn_draw_set_valign, {CValue(v)});
}
// With outline false the rectangle is filled. Callers often pass a negated state, as in !hovered,
// so that the state being true fills the box.
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2, bool outline) {
  f.Call(qf_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(outline)});
}
// Scale stays 1 and rotation 0; position, tint and alpha are what a caller can vary. This alpha is
// separate from the global draw alpha that the pages change around their rectangles.
void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y, const CValue& col,
            double alpha) {
  f.Call(fn_draw_sprite_ext,
         {sprite, frame, CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), col, CValue(alpha)});
}

// Makes the surface again when the device lost it, then draws into it.
void Target(const CScriptFrame& f, const CVariableBinding& surface, double w, double h) {
  // A surface can vanish between frames, so the handle is tested before use and a new one is
  // stored back in the field for later frames. The size counts only at creation: passing another w
  // or h does not resize a surface that still exists.
  if (!f.Call(fn_surface_exists, {f.Self(surface)}).Bool()) {
    f.Self(surface) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
  }
  // The target stays set until fn_surface_reset_target is called, so each caller has to pair the
  // two.
  f.Call(fn_surface_set_target, {f.Self(surface)});
}

// Draws into the current target and relies on the state set by the Draw event: the month name is
// written before any font, colour or alignment is chosen here.
void MonthPage(const CScriptFrame& f) {
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  const int32_t today = f.Of(stats, qv_day).Int(), month = f.Of(stats, qv_month).Int();
  const int32_t shown = f.Self(qv_display_month).Int(), days = f.Self(qv_days).Int();
  const CValue ink = f.Self(qv_cell_col), paper = f.Self(qv_bg_col);
  const double x = R(f, qv_x), y = R(f, qv_y), wh = R(f, qv_cell_wh);
  f.Call(fn_draw_text, {CValue(x + R(f, qv_w) * 0.5), CValue(y + R(f, qv_month_name_y)), f.Self(qv_month_name)});
  Font(f, 7);
  const int32_t rows = f.Self(qv_rows).Int(), columns = f.Self(qv_columns).Int();
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      // The script answers left, top, right, bottom. i runs across the page and j down it, so
      // `rows` is the number of cells across.
      const CValue cell = f.Call(qxl_Script_scr_calendar_get_cell_coords, {CValue(i), CValue(j)});
      const double cx = cell[0].Real() + wh * 0.5, cy = cell[1].Real() + wh * 0.5;
      // Turns a cell into a day number. With 7 cells across and day_start 2, cell (2, 0) gives 2 +
      // 0 - 2 + 1 = 1 and cell (0, 1) gives 0 + 7 - 2 + 1 = 6. Cells before day 1 give 0 or less,
      // and those after the month's end give more than `days`.
      const int32_t d = i + j * rows - f.Self(qv_day_start).Int() + 1;
      const bool inMonth = d > 0 && d < days + 1;
      Colour(f, ink);
      if (inMonth) {
        const bool isToday = d == today && shown == month;
        const bool hovered = f.Self(qv_cell_hovered)[i][j].Bool();
        // Two passes over the same box: the first fills it when hovered, the second when it is
        // today. If neither holds, both draw the same outline. A filled box takes the ink colour,
        // so the number then switches to the paper colour.
        Rect(f, cell[0].Real(), cell[1].Real(), cell[2].Real(), cell[3].Real(), !hovered);
        Rect(f, cell[0].Real(), cell[1].Real(), cell[2].Real(), cell[3].Real(), !isToday);
        Colour(f, hovered || isToday ? paper : ink);
        Font(f, 1);
        f.Call(fn_draw_set_valign, {CValue(1)});
        f.Call(fn_draw_text, {CValue(cx), CValue(cy), f.Call(fn_string, {CValue(d)})});
        const double sep = R(f, qv_day_icon_sep), size = R(f, qv_day_icon_wh);
        // The event arrays are indexed by day number, which is why they are read only inside the
        // inMonth branch.
        const int32_t icons = f.Self(qv_day_events)[d].Int();
        static const int kAround[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};
        for (int32_t k = 0; k < icons; ++k) {
          // Icons 0 and 1 share the first line; later ones move back two places and down one line.
          // With sep 2 and size 8, icon 1 is 12 from the cell's left edge, while icon 2 would be
          // at 22 but lands at 2, and 10 lower.
          double px = cell[0].Real() + sep + k * (sep + size), py = cell[1].Real() + sep;
          if (k > 1) {
            px -= 2 * (sep + size);
            py += sep + size;
          }
          const CValue icon = f.Self(qv_day_event_icon)[d][k];
          // Eight tinted copies, each shifted by one pixel, leave a rim around the icon. They must
          // be drawn before it, so that the icon covers their middle.
          for (const auto& o : kAround) Sprite(f, icon, CValue(0), px + o[0], py + o[1], f.Self(qv_day_icon_ol_col), 1);
          Sprite(f, icon, CValue(0), px, py, f.Self(qv_day_event_col)[d][k], 0.75);
        }
      }
      Colour(f, ink);
      f.Call(fn_draw_set_valign, {CValue(0)});
      Font(f, 7);
      // Placed from the column's centre and the top of the grid, not from the cell, so the heading
      // falls on the same spot for each j. It stands outside the inMonth branch because it needs
      // no day in the cell.
      f.Call(fn_draw_text, {CValue(cx), CValue(y + R(f, qv_cell_start_y) - 12), f.Self(qv_day_name)[i]});
      // If today is day 10 of month 5, page 5 marks days 1 to 9, page 4 marks all its days and
      // page 6 marks none.
      const bool past = (d < today && shown <= month) || shown < month;
      if (past && inMonth) {
        // The day number cycles through the mark's frames: with day_mark_iis 3, days 1 to 4 use
        // frames 1, 2, 0, 1. The divisor must not be 0.
        Sprite(f, CValue(1682), CValue(d % f.Self(qv_day_mark_iis).Int()), cx, cy, f.Self(qv_day_mark_col), 0.7);
      }
      // This one date gets a sprite of its own, drawn after the past mark so that it lies on top.
      if (shown == 7 && d == 31) Sprite(f, CValue(1677), CValue(0), cx, cy, f.Self(qv_day_mark_col), 0.85);
    }
  }
  f.Call(fn_draw_sprite, {CValue(1684), CValue(0), CValue(x), CValue(y)});
  // The day view is an overlay: the month page has already been drawn in full beneath it, so this
  // block has to follow the cells.
  if (CValue(f.Self(qv_mode)) == CValue("day_view")) {
    const double dx = R(f, qv_day_view_x), dy = R(f, qv_day_view_y);
    f.Call(fn_draw_sprite, {f.Self(qv_day_view_bg), CValue(0), CValue(dx), CValue(dy)});
    Font(f, 1);
    Align(f, 1, 0);
    Colour(f, paper);
    // The name and number positions are used as they stand, while the plans below are offsets from
    // dx and dy. Moving the day view means changing both sets.
    f.Call(fn_draw_text, {f.Self(qv_day_view_day_x), f.Self(qv_day_view_day_y), f.Self(qv_day_view_day_name)});
    Font(f, 0);
    Colour(f, ink);
    f.Call(fn_draw_text,
           {f.Self(qv_day_view_day_number_x), f.Self(qv_day_view_day_number_y), f.Self(qv_day_view_day_number)});
    Font(f, 7);
    f.Call(fn_draw_set_halign, {CValue(0)});
    for (int32_t n = 0; n < f.Self(qv_day_view_plans).Int(); ++n) {
      const double tx = dx + R(f, qv_day_view_plan_x);
      // DayView repeats this geometry for its hit test, so the two must change together. With dy
      // 50, y_start 30 and sep 20, plan 2 is at 50 + 30 + 40 = 120.
      const double ty = dy + R(f, qv_day_view_plan_y_start) + R(f, qv_day_view_plan_sep) * n;
      const double bx1 = dx + R(f, qv_day_view_plan_button_x1), by1 = ty + R(f, qv_day_view_plan_button_y1);
      const double bx2 = dx + R(f, qv_day_view_plan_button_x2), by2 = ty + R(f, qv_day_view_plan_button_y2);
      CValue frameCol = ink, textCol = ink;
      bool outline = true;
      const int32_t q = f.Self(qv_day_view_plan_quest_c_number)[n].Int();
      // q is a position in the log, and a plan's quest may no longer be there. The range test
      // comes before quest_type is indexed; a plan that fails it simply gets no tint.
      if (CValue(f.Self(qv_day_view_plan_type)[n]) == CValue("quest") && q >= 0 && q < f.Self(qv_quests).Int()) {
        const bool main = CValue(f.Self(qv_quest_type)[q]) == CValue("main");
        f.Call(qf_draw_set_alpha, {CValue(0.5)});
        Colour(f, main ? f.Self(qv_quest_col_main) : f.Self(qv_quest_col_side));
        Rect(f, bx1, by1, bx2, by2, false);
        // The draw alpha is global state. Left at 0.5, it would fade the frame and text drawn
        // next.
        f.Call(qf_draw_set_alpha, {CValue(1)});
      }
      // The hovered plan is filled with ink and its text turns to the paper colour. An index of -1
      // matches no plan.
      if (f.Self(qv_day_view_plan_hovered).Int() == n) {
        textCol = paper;
        outline = false;
      }
      Colour(f, frameCol);
      Rect(f, bx1, by1, bx2, by2, outline);
      Colour(f, textCol);
      f.Call(fn_draw_text, {CValue(tx), CValue(ty), f.Self(qv_day_view_plan_text)[n]});
      // The icon ends 3 pixels inside the button's right edge and is centred on the plan height:
      // with by1 100, plan height 16 and symbol height 8 its y is 100 + 8 - 4 = 104.
      Sprite(f, f.Self(qv_day_view_plan_icon)[n], CValue(0), bx2 - R(f, qv_quest_map_symbol_w) - 3,
             by1 + R(f, qv_day_view_plan_h) * 0.5 - R(f, qv_quest_map_symbol_h) * 0.5,
             f.Self(qv_day_view_plan_color)[n], 1);
    }
  }
  Game_CallByName(f, qv_scr_draw_button, {f.Self(qv_next_button)});
  Game_CallByName(f, qv_scr_draw_button, {f.Self(qv_prev_button)});
}

// Lays the log out in the list surface's own coordinates, with the list box's corner as origin.
// QuestLog repeats the row arithmetic in page coordinates for its hit tests, so a change to row
// heights or spacing belongs in both.
void LogList(const CScriptFrame& f, bool gamepad, bool left) {
  const double listW = R(f, qv_quest_list_w), listH = R(f, qv_quest_list_h);
  Target(f, qv_quest_list_surf, listW, listH);
  // The surface keeps last frame's pixels, so it is wiped before rows are drawn at new scroll
  // positions.
  f.Call(qf_draw_clear_alpha, {CValue(kWhite), CValue(1)});
  Font(f, 7);
  const CValue ink = f.Self(qv_cell_col), paper = f.Self(qv_bg_col);
  const CValue list = Game_ObjectIndex(f, "obj_quest_list");
  const double segW = R(f, qv_quest_list_segment_w), segH = R(f, qv_quest_list_segment_h);
  double extra = 0;
  for (int32_t t = 0; t < f.Self(qv_quests).Int(); ++t) {
    const double x1 = 1, x2 = x1 + segW;
    double height = segH;
    // `extra` holds the expanded heights of the rows above, so y1 is taken before this row adds
    // its own. With segH 20, spacing 2, scroll -10 and row 0 expanded by 60, row 0 starts at -9
    // and row 1 at 1 + 22 + 60 - 10 = 73.
    const double y1 = 1 + (segH + R(f, qv_quest_list_segment_spc)) * t + extra + R(f, qv_quest_list_scroll_y);
    const bool expanded = f.Self(qv_quest_expanded)[t].Bool();
    if (expanded) {
      height += f.Self(qv_quest_expanded_h)[t].Real();
      extra += f.Self(qv_quest_expanded_h)[t].Real();
    }
    const double y2 = y1 + height;
    const bool main = CValue(f.Self(qv_quest_type)[t]) == CValue("main");
    Colour(f, main ? f.Self(qv_quest_col_main) : f.Self(qv_quest_col_side));
    f.Call(qf_draw_set_alpha, {CValue(0.5)});
    Rect(f, x1, y1, x2, y2, false);
    f.Call(qf_draw_set_alpha, {CValue(1)});
    Colour(f, ink);
    Rect(f, x1, y1, x2, y2, true);
    CValue titleCol = ink;
    if (f.Self(qv_quest_hovered).Int() == t) {
      // The highlight covers the title strip alone, so an expanded body keeps its tint and stays
      // readable.
      Rect(f, x1, y1, x2, y1 + segH, false);
      titleCol = paper;
    }
    Align(f, 0, 1);
    const double tx = x1 + R(f, qv_quest_list_text_x), ty = y1 + R(f, qv_quest_list_text_y);
    // The calendar's own arrays are indexed by log position t, those of obj_quest_list by quest id
    // q. The two are not interchangeable.
    const CValue q = f.Self(qv_quest_id)[t];
    Colour(f, titleCol);
    f.Call(fn_draw_text, {CValue(tx), CValue(ty), f.Call(qxl_Script_scr_quest_get_title, {q})});
    Sprite(f, CValue(1679), CValue(expanded ? 1 : 0), x2 - 9, ty - 4, titleCol, 1);
    Colour(f, ink);
    if (expanded) {
      f.Call(qxl_Script_scr_draw_line,
             {CValue(x1 + 1), CValue(y1 + segH), CValue(x2), CValue(y1 + segH), ink, CValue(1), CValue(1)});
      const double dx = x1 + R(f, qv_quest_desc_x), dy = y1 + segH + R(f, qv_quest_desc_y);
      Align(f, 1, 0);
      Font(f, 7);
      // Line spacing 8 and wrap width segW - 8 decide how tall the description becomes. The
      // objectives start at dy + quest_desc_h, so that stored height has to agree with these two
      // numbers.
      f.Call(fn_draw_text_ext, {CValue(dx), CValue(dy), f.Self(qv_quest_desc)[t], CValue(8), CValue(segW - 8)});
      Align(f, 0, 1);
      const double objH = R(f, qv_quest_expand_objective_h);
      for (int32_t u = 0; u < f.Self(qv_quest_objectives)[t].Int(); ++u) {
        const double ox = x1 + R(f, qv_quest_obj_x_extra);
        // The text is aligned to its middle, so half a row is added. With dy 40, description
        // height 24 and objH 12, the objectives are centred at 70, 82 and so on.
        const double oy = dy + f.Self(qv_quest_desc_h)[t].Real() + u * objH + objH * 0.5;
        std::string text;
        const CValue title = f.Of(list, qv_quest_objective_title)[q.Int()][u];
        // Text() can be null, and building a std::string from null is undefined, so a missing
        // title becomes an empty one.
        text = title.Text() != nullptr ? title.Text() : "";
        const CValue counter = f.Self(qv_quest_objective_progress_id)[t][u];
        // A progress id that is not empty marks an objective that counts; its title gets the tally
        // appended, such as 3/5.
        if (counter.Text() != nullptr && std::string(counter.Text()) != "") {
          const CValue now = f.Call(fn_string, {f.Self(qv_quest_objective_progress)[t][u]});
          const CValue goal = f.Call(fn_string, {f.Of(list, qv_quest_objective_inc_goal)[q.Int()][u]});
          text += std::string("     ") + now.Text() + "/" + goal.Text();
        }
        f.Call(fn_draw_text, {CValue(ox), CValue(oy), CValue(("   " + text).c_str())});
        if (gamepad && left && f.Self(qv_gp_inside_quest).Bool() && f.Self(qv_gp_inside_quest_y).Int() == u) {
          Colour(f, ink);
          Rect(f, ox - 1, oy - 8, ox + listW - 10, oy + 4, true);
        }
        const bool done = f.Self(qv_quest_objective_done)[t][u].Bool();
        if (done) {
          f.Call(qxl_Script_scr_draw_line, {CValue(ox + R(f, qv_quest_stroke_x1)), CValue(oy + R(f, qv_quest_stroke_y)),
                                            CValue(ox + R(f, qv_quest_stroke_x2)), CValue(oy + R(f, qv_quest_stroke_y)),
                                            ink, CValue(1), CValue(1)});
        }
        Sprite(f, f.Self(qv_quest_check_sprite), CValue(done ? 1 : 0), x1 + R(f, qv_quest_check_x_offset),
               oy + R(f, qv_quest_check_y_offset), done ? CValue(kTicked) : ink, 1);
        const CValue dest = f.Self(qv_quest_objective_dest)[t][u];
        // A destination is an array or a single value, with -1 for none. The kind is tested first,
        // so an array is not compared with -1. Objectives without a destination get no pin or map
        // icon.
        if (dest.Kind() == VALUE_ARRAY || dest != -1) {
          const double px = x1 + R(f, qv_quest_obj_pin_icon_x), py = oy + R(f, qv_quest_obj_pin_icon_y);
          if (f.Self(qv_quest_objective_pin_active)[t][u].Bool()) {
            // The tinted sprite goes under the pin icon at the same place, so an active pin shows
            // the quest's colour behind the icon.
            Sprite(f, CValue(3369), CValue(t), px, py, f.Self(qv_quest_color)[f.Self(qv_quest_color_id)[t].Int()], 1);
          }
          Sprite(f, f.Self(qv_quest_obj_pin_icon), CValue(t), px, py, ink, 1);
          Sprite(f, f.Self(qv_quest_obj_loc_icon), CValue(f.Self(qv_quest_obj_loc_hovered).Int() == u ? 1 : 0),
                 x1 + R(f, qv_quest_obj_loc_icon_x), oy + R(f, qv_quest_obj_loc_icon_y), ink, 1);
        }
      }
    }
    Colour(f, ink);
    // Drawn after the row, so the frame ends up over whatever the row painted along the box's
    // edge.
    Rect(f, 1, 1, listW - 2, listH - 2, true);
  }
  f.Call(fn_surface_reset_target);
}

// Copies the list surface onto the page, so LogList must already have filled it in this frame.
void LogPage(const CScriptFrame& f) {
  const double x = R(f, qv_x), y = R(f, qv_y);
  f.Call(qf_draw_surface,
         {f.Self(qv_quest_list_surf), CValue(x + R(f, qv_quest_list_x)), CValue(y + R(f, qv_quest_list_y_start))});
  Colour(f, f.Self(qv_cell_col));
  Font(f, 1);
  Align(f, 1, 0);
  f.Call(fn_draw_text, {CValue(x + R(f, qv_quest_title_x)), CValue(y + R(f, qv_quest_title_y)), CValue("Log")});
  const double sx1 = x + R(f, qv_ql_scroll_button_x), sx2 = sx1 + R(f, qv_ql_scroll_button_w);
  // Both ends of a rectangle are painted, hence the - 1: a top of 40 and a height of 100 cover 40
  // to 139.
  const double sy1 = y + R(f, qv_quest_list_y_start), sy2 = sy1 + R(f, qv_quest_list_h) - 1;
  Colour(f, f.Self(qv_ql_scroll_button_bg_col));
  Rect(f, sx1, sy1, sx2, sy2, false);
  // QuestLog writes the thumb's offset and height in the Step event; here they are only read.
  const double ty1 = sy1 + R(f, qv_ql_scroll_button_y), ty2 = ty1 + R(f, qv_ql_scroll_button_h) - 1;
  Colour(f, f.Self(qv_bg_col));
  Rect(f, sx1, ty1, sx2, ty2, false);
  Colour(f, f.Self(qv_cell_col));
  Rect(f, sx1, ty1, sx2, ty2, true);
}

}  // namespace calendar_draw

QXL_EVENT(obj_calendar, Draw, 73) {
  using namespace calendar_draw;
  if (!f.Self(var_active).Bool()) return;
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool();
  const CValue controller = Game_ObjectIndex(f, "obj_input_controller");
  const bool left = f.Call(fn_instance_exists, {controller}).Bool() &&
                    CValue(f.Of(controller, var_gamepad_screen_focus)) == CValue("left");
  const bool log = CValue(f.Self(qv_main_mode)) == CValue("quests");
  // The list is finished, and its target reset, before the page surface becomes the target,
  // because LogPage then copies from it.
  if (log) LogList(f, gamepad, left);
  Target(f, qv_surf, 240, 240);
  // Cleared to fully transparent, so that the background and sprite drawn beneath the surface show
  // through wherever the page paints nothing.
  f.Call(qf_draw_clear_alpha, {CValue(0), CValue(0)});
  // Starting state for both pages: ink colour, font 1, centred across and aligned to the top.
  Colour(f, f.Self(qv_cell_col));
  Font(f, 1);
  Align(f, 1, 0);
  if (CValue(f.Self(qv_main_mode)) == CValue("calendar")) MonthPage(f);
  if (log) LogPage(f);
  f.Call(fn_surface_reset_target);
  f.Call(qxl_Script_scr_draw_gui_begin);
  Colour(f, Global(var_MENU_COL));
  Rect(f, 0, 0, 240, 270, false);
  f.Call(fn_draw_sprite, {CValue(1674), CValue(0), f.Self(qv_x), f.Self(qv_y)});
  // Uniforms and the texture stage apply to the shader that is set, so they follow this call. The
  // background and the sprite were drawn before it and are left unshaded; the divider comes after
  // the reset for the same effect.
  f.Call(fn_shader_set, {f.Self(qv_paper_shader)});
  f.Call(qf_shader_set_uniform_f, {f.Self(qv_u_paper_scale), f.Self(qv_paper_scale)});
  f.Call(qf_shader_set_uniform_f, {f.Self(qv_u_paper_yrot), f.Self(qv_paper_yrot)});
  f.Call(qf_shader_set_uniform_f, {f.Self(qv_u_paper_freq), f.Self(qv_paper_freq)});
  f.Call(qf_texture_set_stage, {f.Self(qv_u_paper_tex), f.Call(qf_sprite_get_texture, {CValue(1685), CValue(0)})});
  // The surface goes to 0, 0, so positions inside it equal positions on screen. That lets the Step
  // event compare the pointer with the same coordinates the pages draw at.
  f.Call(qf_draw_surface, {f.Self(qv_surf), CValue(0), CValue(0)});
  f.Call(fn_shader_reset);
  Game_CallByName(f, qv_scr_ui_draw_divider);
  f.Call(qxl_Script_scr_draw_gui_end);
}
