// The survey page's input: the gamepad's sections, the name box, the
// relationship scale, the two drop-down lists with their scroll bars, and
// the post-its that slide in beside them.
// Invariants: a list's first row stays within 0 and its length less the
// rows shown (0 for a short list), its bar within 0 and its lowest place;
// a row past the list's end is never hovered or picked; the name never
// holds more than name_max_letters characters.
#include <algorithm>
#include <string>

#include "game/character_creation/CcKit.h"
#include "game/character_creation/CcScreen.h"

namespace cc_survey {

using namespace cc_kit;

// Handles one step of input for the survey page and keeps its results in the instance's own
// variables. The gamepad cursor moves first, because the name box, number scale and lists then
// read the section and number it has just stored. The occupation list runs before the loadout
// list, which looks at a flag the first one leaves behind. The post-its come last, so one whose
// list has just been opened starts to move in the same step. Mouse and gamepad share these paths,
// with the gamepad's section standing in for the mouse being over something.
double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
bool B(const CScriptFrame& f, const CVariableBinding& b) { return Flag(f.Self(b).Get()); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }

void Mark(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  Set(f, ccv_marker_active, CValue(true));
  Set(f, ccv_gp_marker_x1, CValue(x1));
  Set(f, ccv_gp_marker_y1, CValue(y1));
  Set(f, ccv_gp_marker_x2, CValue(x2));
  Set(f, ccv_gp_marker_y2, CValue(y2));
}

// The stored index is used as it is, so it must already lie inside the section array;
// GamepadCursor clamps it before its own call.
std::string Section(const CScriptFrame& f) {
  return Text(f.Self(ccv_gp_survey_section)[f.Self(ccv_gp_survey_section_current).Int()].Get());
}

// keyboard_string is a built-in of the engine, so it is looked up by name and set through the
// built-in table, not through Self. The setter takes a pointer to the value, hence the local copy.
// If the name is not found, nothing is written.
void SetTyped(const CScriptFrame& f, const CValue& text) {
  CValue value = text;
  const int32_t id = BuiltinVariable_Find("keyboard_string");
  if (id >= 0) BuiltinVariable_Set(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &value.v);
}

// Emptying the typed text also empties the name: Name copies keyboard_string into the name in the
// same step, so starting again on a filled box begins from nothing.
void StartTyping(const CScriptFrame& f) {
  Set(f, ccv_survey_name_typing, CValue(true));
  SetTyped(f, CValue(""));
}

void GamepadCursor(const CScriptFrame& f, double sx, double sy) {
  const bool lists = B(f, ccv_sp_occ_dropdown_draw) || B(f, ccv_sp_items_dropdown_draw);
  const bool typing = B(f, ccv_gp_typing);
  int32_t cur = f.Self(ccv_gp_survey_section_current).Int();
  // An open list uses up and down for its own rows, and a name being typed must keep its section,
  // so either one holds the section still.
  if (!lists && !typing) {
    if (Pressed(f, "down") || Repeat(f, "down")) ++cur;
    if (Pressed(f, "up") || Repeat(f, "up")) --cur;
  }
  // There must be at least one section, since std::clamp needs its upper bound not to be below its
  // lower one.
  cur = std::clamp(cur, 0, f.Self(ccv_gp_survey_sections).Int() - 1);
  Set(f, ccv_gp_survey_section_current, CValue(cur));
  // Read once, after the clamp. A moveTo below changes only the stored index, so the marker still
  // goes round the old section in this step while the later procedures already see the new one.
  const std::string section = Section(f);
  const auto moveTo = [&](int32_t to) { Set(f, ccv_gp_survey_section_current, CValue(to)); };
  // While a name is being typed only a fresh press counts, not a repeat.
  const bool right = Pressed(f, "right") || (!typing && Repeat(f, "right"));
  const bool left = Pressed(f, "left") || (!typing && Repeat(f, "left"));
  if (section == "name") {
    const double x = sx + S(f, ccv_survey_name_box_x), y = sy + S(f, ccv_survey_name_box_y);
    Mark(f, x + 4, y + 4, x + S(f, ccv_survey_name_box_w) - 4, y + S(f, ccv_survey_name_box_h) - 4);
    if (Pressed(f, "accept") && !B(f, ccv_survey_name_typing)) {
      StartTyping(f);
      Call(f, ccc_input_keyboard_virtual_show);
      Set(f, ccv_gp_typing, CValue(true));
      // Name runs later in this same step and would take a press that is still down as the end of
      // typing; this flag holds that off.
      Set(f, ccv_gp_just_started_typing, CValue(true));
    }
    if (!B(f, ccv_gp_typing) && (Pressed(f, "right") || Repeat(f, "right"))) moveTo(4);
  } else if (section == "relationship") {
    int32_t h = f.Self(ccv_gp_relationship_hovered).Int();
    const int32_t n = f.Self(ccv_sp_numbers).Int();
    if (!typing) {
      if (Pressed(f, "left") || Repeat(f, "left")) --h;
      if (Pressed(f, "right") || Repeat(f, "right")) ++h;
      // Tested before the clamp, or a step past the last number could not be told from standing on
      // it. With 5 numbers, right from 4 gives 5, which leaves the scale, and the clamp puts the
      // hover back to 4 for the next visit. Left from 0 just stays at 0.
      if (h >= n) moveTo(4);
      h = std::clamp(h, 0, n - 1);
    }
    Set(f, ccv_gp_relationship_hovered, CValue(h));
    const double cx = sx + Num(f.Self(ccv_sp_number_x)[h].Get()), cy = sy + S(f, ccv_sp_number_y);
    // Half the width serves for the height too, so a number's area is square around its centre.
    const double half = S(f, ccv_sp_number_w) / 2;
    Mark(f, cx - half + 6, cy - half + 6, cx + half - 6, cy + half - 6);
  } else if (section == "trait" || section == "loadout") {
    // The two boxes share their x, width and height; only y differs.
    const double x = sx + S(f, ccv_sp_occ_box_x);
    const double y = sy + S(f, section == "trait" ? ccv_sp_occ_box_y : ccv_sp_items_box_y);
    Mark(f, x + 4, y + 4, x + S(f, ccv_sp_occ_box_w) - 4, y + S(f, ccv_sp_occ_box_h) - 4);
    if (!lists && right) moveTo(4);
  } else if (section == "done") {
    CcMarkNextButton(f);
    if (left) moveTo(2);
    // The press is passed on by setting the next button's own clicked variable, so whatever reads
    // that variable sees it as it would a click.
    if (Pressed(f, "accept") && !typing) f.Of(f.Self(ccv_next_button).Get(), ccv_clicked) = CValue(true);
  }
}

void Name(const CScriptFrame& f, const CcStep& s, double sx, double sy) {
  const double x = sx + S(f, ccv_survey_name_box_x), y = sy + S(f, ccv_survey_name_box_y);
  const bool hovered = In(s.mx, s.my, x, y, x + S(f, ccv_survey_name_box_w), y + S(f, ccv_survey_name_box_h));
  Set(f, ccv_survey_name_box_hovered, CValue(hovered));
  // On the gamepad, being in the name section counts as being over the box, so a click anywhere
  // then starts typing instead of ending it.
  if (hovered || (s.gp && Section(f) == "name")) {
    Pointer(f);
    if (s.click) StartTyping(f);
  } else if (s.click) {
    Set(f, ccv_survey_name_typing, CValue(false));
  }
  // Leaving here keeps the name as it was last typed, since keyboard_string is copied only while
  // typing is on.
  if (!B(f, ccv_survey_name_typing)) {
    Set(f, ccv_survey_name_type_alpha, CValue(0));
    return;
  }
  CValue typed = Game_BuiltinVariable(f, "keyboard_string");
  const int32_t most = f.Self(ccv_name_max_letters).Int();
  // The cut text is written back as well. With a limit of 12 and 15 letters typed, keyboard_string
  // would otherwise keep 3 unseen letters, and the first 3 deletions would seem to do nothing.
  // string_copy counts letters from 1.
  if (f.Call(ccfn_string_length, {typed}).Int() > most) {
    typed = f.Call(ccfn_string_copy, {typed, CValue(1), CValue(most)});
    SetTyped(f, typed);
  }
  Set(f, ccv_name, typed.Text() != nullptr ? typed : CValue(""));
  if ((Key(f, 13) || Pressed(f, "only_A") || Pressed(f, "only_B")) && !B(f, ccv_gp_just_started_typing)) {
    Set(f, ccv_survey_name_typing, CValue(false));
    // Must be read before the next line clears it: the ended flag is raised only when the typing
    // was begun from the gamepad.
    if (B(f, ccv_gp_typing)) Set(f, ccv_gp_ended_typing, CValue(true));
    Set(f, ccv_gp_typing, CValue(false));
  }
  double t = S(f, ccv_survey_name_type_alpha_t) + 1;
  // The blink: with a time of 30, the alpha flips between 0 and 1 on the 30th step and the count
  // starts again from 0.
  if (t >= S(f, ccv_survey_name_type_alpha_time)) {
    Set(f, ccv_survey_name_type_alpha, CValue(S(f, ccv_survey_name_type_alpha) > 0.5 ? 0 : 1));
    t = 0;
  }
  Set(f, ccv_survey_name_type_alpha_t, CValue(t));
}

void Relationship(const CScriptFrame& f, const CcStep& s, double sx, double sy) {
  int32_t hovered = -1;
  const int32_t n = f.Self(ccv_sp_numbers).Int();
  const double half = S(f, ccv_sp_number_w) / 2, cy = sy + S(f, ccv_sp_number_y);
  for (int32_t i = 0; i < n; ++i) {
    const double cx = sx + Num(f.Self(ccv_sp_number_x)[i].Get());
    if (In(s.mx, s.my, cx - half, cy - half, cx + half, cy + half)) hovered = i;
    // The gamepad's number overrides the mouse. Inside the loop it is taken only when there are
    // numbers, so an empty scale still gives -1.
    if (s.gp) hovered = f.Self(ccv_gp_relationship_hovered).Int();
  }
  Set(f, ccv_sp_number_hovered, CValue(hovered));
  if (hovered == -1) return;
  Pointer(f);
  // The gamepad has a hovered number even while its cursor is in another section, so an accept
  // press counts only when the section is this one.
  if (s.click || (s.gp && Pressed(f, "accept") && Section(f) == "relationship")) {
    Set(f, ccv_sp_number_selected, CValue(hovered));
    Set(f, ccv_sp_number_selection_angle, CValue(Choose4(f)));
    Set(f, ccv_sp_number_selection_ii, CValue(0));
    SfxTag(f, "sfx_pen_circle", CValue(false), CValue(false));
  }
}

// One drop-down list's variables: the occupation list and the loadout list
// share the procedure and differ only where the flags below say.
struct List {
  // These are references to variable bindings, not values, so a List holds no state of its own and
  // the bindings must outlive it.
  const CVariableBinding &boxHovered, &open, &hovered, &selected, &top, &count, &ids, &gpHovered, &bar, &barMax, &barH,
      &dragging, &startY, &startScroll, &postTween, &postDone;
  const CVariableBinding& boxY;
  const char* section;
  bool occupation;  // keys scroll it, "cancel" closes it only off its box, a pick may move the scene
};

// The initialisers are matched to the fields by position, and most share one type, so two swapped
// entries would still compile and quietly drive the wrong variable.
const List kOcc{ccv_sp_occ_box_hovered,
                ccv_sp_occ_dropdown_draw,
                ccv_sp_occ_hovered,
                ccv_sp_occ_selected,
                ccv_sp_occ_dd_top,
                ccv_occupations,
                ccv_occ_id,
                ccv_gp_dd_trait_hovered,
                ccv_occ_scroll_bar_y,
                ccv_occ_scroll_bar_y_max,
                ccv_sp_occ_dd_bar_h,
                ccv_occ_scroll_dragging,
                ccv_occ_scroll_start_y,
                ccv_occ_scroll_start_scroll_y,
                ccv_post_it_left_tween,
                ccv_post_it_left_tween_done,
                ccv_sp_occ_box_y,
                "trait",
                true};
const List kItems{ccv_sp_items_box_hovered,
                  ccv_sp_items_dropdown_draw,
                  ccv_sp_loadout_hovered,
                  ccv_sp_loadout_selected,
                  ccv_sp_items_dd_top,
                  ccv_loadouts,
                  ccv_loadout_id,
                  ccv_gp_dd_items_hovered,
                  ccv_items_scroll_bar_y,
                  ccv_items_scroll_bar_y_max,
                  ccv_sp_items_dd_bar_h,
                  ccv_items_scroll_dragging,
                  ccv_items_scroll_start_y,
                  ccv_items_scroll_start_scroll_y,
                  ccv_post_it_right_tween,
                  ccv_post_it_right_tween_done,
                  ccv_sp_items_box_y,
                  "loadout",
                  false};

// The bar follows the first row; a list no longer than the rows shown has no range.
void BarFromTop(const CScriptFrame& f, const List& l) {
  // With 12 entries, 5 shown, a lowest place of 70 and first row 3, the range is 7 and the bar
  // stands at 70 * 3 / 7 = 30. Dragging in Dropdown does the reverse sum.
  const double range = S(f, l.count) - S(f, ccv_dropdown_entries_max);
  Set(f, l.bar, CValue(range > 0 ? S(f, l.barMax) * S(f, l.top) / range : 0));
}

// Needs a hovered row other than -1, which Dropdown checks before calling.
void Pick(const CScriptFrame& f, const List& l, const CcStep& s) {
  SfxNamed(f, "sfx_ui_click", CValue(false));
  const int32_t k = int32_t(S(f, l.hovered));
  if (l.occupation) {
    const CValue occ = Field(f, "obj_cc_list", ccv_occ);
    const CValue ids = f.Self(ccv_occ_id).Get();
    // The old choice has to be read here, before the selection is overwritten below. The scene
    // moves when "rehab" is picked, and moves back when it is given up for something else; a
    // change between two other occupations moves nothing.
    const int32_t now = ids[k].Int(), old = ids[int32_t(S(f, ccv_sp_occ_selected))].Int();
    if (Is(occ[now], "rehab")) {
      Call(f, ccc_scr_move_to_dest, {f.Of(Obj(f, "obj_map"), ccv_special_dest)[2].Get()});
    } else if (Is(occ[old], "rehab")) {
      Call(f, ccc_scr_move_to_dest, {CValue(0)});
    }
  }
  Set(f, l.selected, CValue(k));
  SfxTag(f, "sfx_quill", CValue(false), CValue(false));
  // A mouse pick leaves closing to the click handling at the end of Dropdown.
  if (s.gp) Set(f, l.open, CValue(false));
}

void Dropdown(const CScriptFrame& f, const List& l, const CcStep& s, double sx, double sy) {
  const double bx = sx + S(f, ccv_sp_occ_box_x), by = sy + S(f, l.boxY);
  const double bw = S(f, ccv_sp_occ_box_w), bh = S(f, ccv_sp_occ_box_h);
  const double shown = S(f, ccv_dropdown_entries_max), count = S(f, l.count);
  const bool boxHovered = In(s.mx, s.my, bx, by, bx + bw, by + bh);
  Set(f, l.boxHovered, CValue(boxHovered));
  if (boxHovered) Pointer(f);
  // The loadout box ignores the mouse while the occupation list counts as open in this step, so
  // one click cannot act on both.
  const bool mayOpen = l.occupation ? boxHovered : (boxHovered && !B(f, ccv_sp_occ_dropdown_draw_this_step));
  if ((mayOpen || (s.gp && Section(f) == l.section)) && (s.click || (s.gp && Pressed(f, "accept") && !B(f, l.open)))) {
    // Keeps the accept press that opens the list from also picking a row further down in this same
    // step.
    Set(f, ccv_gp_just_opened_dd, CValue(true));
    f.Call(ccfn_alarm_set, {CValue(0), CValue(2)});
    SfxNamed(f, "sfx_ui_click", CValue(false));
    Set(f, l.open, CValue(true));
    // The done flag lets a list bring in its post-it only the first time it is opened.
    if (!B(f, l.postDone)) {
      Set(f, l.postTween, CValue(true));
      Set(f, l.postDone, CValue(true));
    }
  }
  // Cleared before the open test, so a closed list is left with no hovered row.
  Set(f, l.hovered, CValue(-1));
  if (B(f, l.open)) {
    if (count > shown) {
      if (f.Call(ccfn_mouse_wheel_down).Bool() || (l.occupation && Key(f, 40))) {
        double top = S(f, l.top) + 1;
        // Stops at the last full page: with 12 entries and 5 shown the first row goes no further
        // than 7.
        if (top + shown >= count) top = count - shown;
        Set(f, l.top, CValue(top));
        BarFromTop(f, l);
      }
      if (f.Call(ccfn_mouse_wheel_up).Bool() || (l.occupation && Key(f, 38))) {
        Set(f, l.top, CValue(std::max(0.0, S(f, l.top) - 1)));
        BarFromTop(f, l);
      }
    }
    if (s.gp) {
      bool moved = false;
      int32_t h = f.Self(l.gpHovered).Int();
      if (Pressed(f, "down") || Repeat(f, "down")) ++h, moved = true;
      if (Pressed(f, "up") || Repeat(f, "up")) --h, moved = true;
      // The inner max keeps the bounds in order for an empty list, where the hover becomes 0.
      const int32_t clamped = std::clamp(h, 0, std::max(0, int32_t(count) - 1));
      // A press against either end changes no row, so it must not scroll the list.
      if (clamped != h) moved = false;
      h = clamped;
      Set(f, l.gpHovered, CValue(h));
      double top = S(f, l.top);
      if (moved) {
        // The list scrolls by one row only when the hover leaves the rows shown. With 5 shown from
        // row 0, going from 4 to 5 makes the first row 1.
        if (h >= top + shown) {
          top += 1;
        } else if (h < top) {
          top -= 1;
        }
      }
      // The order matters: a list of 3 with 5 shown gives -2 here, and the next line brings it
      // back to 0.
      if (top + shown >= count) top = count - shown;
      if (top < 0) top = 0;
      Set(f, l.top, CValue(top));
      BarFromTop(f, l);
    }
    const double top = S(f, l.top);
    int32_t hovered = -1;
    // The first row may be a fraction after a drag, so i is a double. From 2.4 the rows are 2.4,
    // 3.4 and so on, cut to entries 2 and 3, while k stays 0, 1, 2 and keeps the rows at whole
    // places.
    for (double i = top; i < top + shown; i += 1) {
      // Rows past the list's end are not there to hover.
      if (int32_t(i) >= int32_t(count)) break;
      const double k = i - top, y1 = by + bh + 2 + (bh + 2) * k;
      const bool on =
          In(s.mx, s.my, bx, y1, bx + bw - bh, y1 + bh) || (s.gp && f.Self(l.gpHovered).Int() == int32_t(i));
      // A later row wins, so if mouse and gamepad point at different rows, the lower one is taken.
      if (on) hovered = int32_t(i);
    }
    Set(f, l.hovered, CValue(hovered));
    if (hovered != -1 && (s.click || (s.gp && Pressed(f, "accept") && !B(f, ccv_gp_just_opened_dd)))) {
      Pick(f, l, s);
    }
    if (!l.occupation && s.gp && Pressed(f, "cancel")) Set(f, l.open, CValue(false));
  }
  // Taken before the closing clicks below, so a click that closes the occupation list still counts
  // it as open when the loadout box is tested.
  if (l.occupation) Set(f, ccv_sp_occ_dropdown_draw_this_step, f.Self(l.open).Get());

  // Without this return, the click that opened the list would be taken below as a click off the
  // bar and close it again.
  if (boxHovered) {
    if (l.occupation) Set(f, l.dragging, CValue(false));
    return;
  }
  bool barHovered = false;
  if (s.mx >= bx + bw - 2 * bh && s.mx < bx + bw) {
    const double y1 = by + bh + S(f, l.bar);
    if (s.my >= y1 && s.my < y1 + S(f, l.barH) && count > shown) {
      Pointer(f);
      barHovered = true;
    }
    if (barHovered && s.click) {
      Set(f, l.dragging, CValue(true));
      // The mouse and bar places at the grab are both kept, so the bar moves by the distance
      // dragged and does not jump to the mouse.
      Set(f, l.startY, CValue(s.my));
      Set(f, l.startScroll, f.Self(l.bar).Get());
    }
    if (B(f, l.dragging)) {
      const double span = S(f, ccv_dropdown_h) - S(f, l.barH), most = S(f, l.barMax);
      // With a span and lowest place of 70 each, dragging 14 down from the top puts the bar at 14.
      // For 12 entries with 5 shown, the first row is then 14 / 70 * 7 = 1.4.
      double bar = S(f, l.startScroll) + (span != 0 ? (s.my - S(f, l.startY)) / span * most : 0);
      bar = std::clamp(bar, 0.0, std::max(0.0, most));
      Set(f, l.bar, CValue(bar));
      Set(f, l.top, CValue(most > 0 ? bar / most * (count - shown) : 0));
      // Checked after the move, so the place at release still counts.
      if (!Held(f)) Set(f, l.dragging, CValue(false));
    }
  } else {
    Set(f, l.dragging, CValue(false));
    if (s.click) Set(f, l.open, CValue(false));
  }
  // Comes after the row pick, since closing the list earlier would skip the pick. A click on the
  // bar itself keeps the list open.
  if (!barHovered && s.click) Set(f, l.open, CValue(false));
  if (l.occupation && s.gp && Pressed(f, "cancel")) Set(f, l.open, CValue(false));
}

void PostIt(const CScriptFrame& f, const CVariableBinding& tween, const CVariableBinding& t, const CVariableBinding& y,
            const CVariableBinding& in) {
  if (!B(f, tween)) return;
  const double n = S(f, t) + 1, time = S(f, ccv_post_it_tween_time), out = S(f, ccv_post_it_out_y);
  Set(f, t, CValue(n));
  // The tween is given the distance to travel, not the end place: from -100 to 20 it gets 120. The
  // last step is still placed before the tween is switched off.
  Set(f, y, Call(f, ccc_scr_tween_in_out_sin, {CValue(n), CValue(out), CValue(S(f, in) - out), CValue(time)}));
  if (n >= time) Set(f, tween, CValue(false));
}

}  // namespace cc_survey

void CcSurvey_Input(const CScriptFrame& f, const CcStep& s) {
  using namespace cc_survey;
  // The slide is added to x alone, so the areas tested follow the page as it moves sideways.
  const double sx = s.slide + S(f, ccv_survey_bg_x), sy = S(f, ccv_survey_bg_y);
  if (s.gp) GamepadCursor(f, sx, sy);
  Name(f, s, sx, sy);
  Relationship(f, s, sx, sy);
  Dropdown(f, kOcc, s, sx, sy);
  Dropdown(f, kItems, s, sx, sy);
  PostIt(f, ccv_post_it_left_tween, ccv_post_it_left_tween_t, ccv_post_it_left_y, ccv_post_it_in_left_y);
  PostIt(f, ccv_post_it_right_tween, ccv_post_it_right_tween_t, ccv_post_it_right_y, ccv_post_it_in_right_y);
}
