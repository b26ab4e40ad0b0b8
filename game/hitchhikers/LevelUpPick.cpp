// The level-up window obj_hh_level_up_window: one rider's perks as rows;
// hovering shows a perk's card (and, when not unlocked, its tooltip), a
// click on a perk not yet unlocked starts its story dialogue with the
// rider's person and closes the window. The perk itself comes when that
// dialogue ends (the person's handling).
// Invariants: an unlocked perk can never be picked; a window with no perk
// closes itself at its first step (it could never close otherwise); a perk
// whose story dialogue is missing closes the window, leaves the person
// untouched and says so in the debug output.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_level_up_pick {

using namespace hh_screens;
using hh_kit::Is;

// Shows a rider's perks as a column of rows and turns a click on a locked one into a story
// dialogue. The script that opens the window fills in rider, slot, person, perk names and unlocked
// marks after Create has set neutral values. Step works out which row is under the mouse and
// stores it as hovered, and also as selected if the perk is still locked; Draw only reads those
// two values. Both events take their geometry from RowAt, so what is drawn and what can be clicked
// stay the same area.
constexpr int kMenuFont = 8, kSmallFont = 7;
// Red is in the lowest byte: kYellow, 65535, is 0x00FFFF, meaning full red and green without blue.
constexpr int kOrange = 4235519, kWhite = 16777215, kGrey = 8421504, kYellow = 65535, kBlack = 0;

// The centre places the text; the edges serve both the rectangle and the mouse test.
struct Row {
  double cx, cy, left, top, right, bottom;
};
// With the values from Create, row 0 has its centre at x 356 + 50 = 406 and y 25 + 40 = 65, so it
// spans 342 to 470 and 59 to 71. Row 1 is centred 24 lower, at 89, which leaves 12 pixels between
// rows.
Row RowAt(const CScriptFrame& f, int i) {
  Row r{};
  r.cx = Num(f.Self(hsv_x)) + Num(f.Self(hsv_perks_x));
  r.cy = Num(f.Self(hsv_y)) + Num(f.Self(hsv_perks_start_y)) + i * Num(f.Self(hsv_perks_y_spc));
  const double hw = Num(f.Self(hsv_perk_w)) * 0.5, hh = Num(f.Self(hsv_perk_h)) * 0.5;
  r.left = r.cx - hw;
  r.right = r.cx + hw;
  r.top = r.cy - hh;
  r.bottom = r.cy + hh;
  return r;
}
int32_t Perks(const CScriptFrame& f) { return hh_kit::Whole(f.Self(hkv_perks)); }
bool Got(const CScriptFrame& f, int i) { return Yes(f.Self(hkv_perk_got)[i]); }
// The perk's type and id in the table ("" when the record lacks the position).
CValue TableField(const CScriptFrame& f, const CVariableBinding& field, int i) {
  // The count is checked before the row is read, because the window keeps its own perk count.
  // Callers pass i of 0 or more; a negative i is not caught here.
  const int32_t hh = hh_kit::Record(f, f.Self(hkv_hh));
  if (hh < 0 || i >= hh_kit::Whole(f.Of(hh_kit::List(f), hkv_hh_perks)[hh])) return CValue("");
  return f.Of(hh_kit::List(f), field)[hh][i];
}

// Everything that can refuse the pick is tested before the person is written to, so a refused pick
// leaves no half-set story mode behind.
void Pick(const CScriptFrame& f, int picked) {
  const CValue dialogue =
      By(f, hsc_scr_dialogue_get_id, {f.Call(qxl_Script_scr_hh_get_perk_dialogue, {f.Self(hkv_hh), CValue(picked)})});
  const CValue person = f.Self(hkv_person);
  if (Num(dialogue, -1) == -1 || !Live(f, person)) {
    hh_kit::Debug(
        f, "level-up window: no story dialogue or person for perk " + std::to_string(picked) + "; nothing started");
    // Destroying the instance does not leave this function, so the return is what keeps the writes
    // below from happening.
    f.Call(fn_instance_destroy);
    return;
  }
  // The mode and the perk number are stored on the person before the dialogue is created. The
  // person carries them from here on, since this window is gone by the time the story ends.
  f.Of(person, hsv_hh_mode) = CValue("perk_story");
  f.Of(person, hsv_hh_perk_to_unlock) = CValue(picked);
  const CValue window = By(f, hsc_scr_create_dialogue, {dialogue, person});
  f.Of(person, hsv_dialogue) = window;
  // The new window is tested once and the answer guards both writes to it, while the person's own
  // fields are set either way.
  const bool opened = Live(f, window);
  if (opened) f.Of(window, hsv_zoom_wait) = CValue(false);
  f.Of(person, hkv_mode) = CValue("dialogue");
  if (opened) f.Of(window, hsv_skip_zoom_out) = CValue(true);
  const int32_t slot = hh_kit::Whole(f.Self(hkv_social_slot), -1);
  // Takes the level-up mark off the seat. The slot is -1 until the opener sets it, and the range
  // test keeps such a window from writing outside the slot list.
  if (slot >= 0 && slot < hh_kit::Slots(f)) f.Of(hh_kit::Social(f), hkv_slot_level_up)[slot] = CValue(false);
  f.Call(fn_instance_destroy);
}

// A perk's card drawn with its top-left corner at (x, y), or its tooltip.
void Card(const CScriptFrame& f, int i, double x, double y) {
  // The table holds perk ids as text, so each type goes through its own lookup before drawing. A
  // type other than skill or passive draws nothing.
  const CValue type = TableField(f, hkv_hh_perk_type, i), id = TableField(f, hkv_hh_perk, i);
  if (Is(type, "skill")) {
    By(f, hsc_scr_draw_skill,
       {CValue(x), CValue(y), By(f, hkc_scr_skill_get_id, {id}), CValue(false), CValue(0), CValue(1)});
  } else if (Is(type, "passive")) {
    By(f, hsc_scr_draw_skill_passive, {CValue(x), CValue(y), By(f, hkc_scr_passive_skill_get_id, {id}), CValue(1)});
  }
}
// Follows the same two types as Card, and also passes the kind of info and the looked-up index, so
// the tooltip knows which list the index belongs to.
void Tooltip(const CScriptFrame& f, int i) {
  const CValue type = TableField(f, hkv_hh_perk_type, i), id = TableField(f, hkv_hh_perk, i);
  if (Is(type, "skill")) {
    const CValue s = By(f, hkc_scr_skill_get_id, {id});
    By(f, hsc_scr_tooltip_show,
       {CValue(0), CValue(0), By(f, hsc_scr_skill_get_name, {s}), By(f, hsc_scr_skill_get_desc, {s}), "skill_info", s});
  } else if (Is(type, "passive")) {
    const CValue p = By(f, hkc_scr_passive_skill_get_id, {id});
    By(f, hsc_scr_tooltip_show,
       {CValue(0), CValue(0), By(f, hsc_scr_passive_skill_get_name, {p}), By(f, hsc_scr_passive_skill_get_desc, {p}),
        "passive_skill_info", p});
  }
}

}  // namespace hh_level_up_pick

// Only neutral values and layout are set here; the opener writes the rider's data afterwards. The
// perk count starts at 0, which is also the value that makes Step close the window.
QXL_EVENT(obj_hh_level_up_window, Create, 0) {
  f.Self(hkv_hh) = CValue(-1);
  f.Self(hkv_social_slot) = CValue(-1);
  f.Self(hsv_perk_hovered) = CValue(-1);
  Game_SetDepth(f, -100);
  f.Self(hkv_w) = CValue(100);
  f.Self(hkv_h) = CValue(140);
  // The 100 and 140 repeat the width and height set above, so change them together. The results
  // are x = 356, which leaves 24 pixels to 480, and y = 135 - 70 - 40 = 25.
  f.Self(hsv_x) = CValue(480 - 100 - 24);
  f.Self(hsv_y) = CValue(135 - 140 * 0.5 - 40);
  f.Self(hsv_title) = CValue("Pick a topic:");
  f.Self(hsv_title_x) = CValue(50);
  f.Self(hsv_title_y) = CValue(4);
  f.Self(hkv_perks) = CValue(0);
  // Half of the window's width of 100, so the rows are centred on it. At 128 wide they reach 14
  // pixels past each side.
  f.Self(hsv_perks_x) = CValue(50);
  f.Self(hsv_perks_start_y) = CValue(40);
  f.Self(hsv_perks_y_spc) = CValue(24);
  f.Self(hsv_perk_w) = CValue(128);
  f.Self(hsv_perk_h) = CValue(12);
  f.Self(hsv_topic_selected) = CValue(-1);
  f.Self(hkv_person) = CValue(-4);
}

QXL_EVENT(obj_hh_level_up_window, Step, 0) {
  using namespace hh_level_up_pick;
  const int32_t perks = Perks(f);
  if (perks <= 0) {
    f.Call(fn_instance_destroy);
    return;
  }
  const double mx = Num(Global(var_MX).Get()), my = Num(Global(var_MY).Get());
  int hovered = -1, selected = -1;
  for (int i = 0; i < perks; ++i) {
    const Row r = RowAt(f, i);
    // The edges count as inside. The rows do not overlap at the spacing set in Create; if they
    // did, the later row would win.
    if (r.left <= mx && mx <= r.right && r.top <= my && my <= r.bottom) {
      Global(var_HOVERING_BUTTON) = CValue(true);
      PointCursor(f);
      hovered = i;
    }
  }
  f.Self(hsv_perk_hovered) = CValue(hovered);
  // An unlocked perk stays hovered, so Draw still shows its card, but it never becomes selected,
  // and Pick is only reached with a selected row.
  if (hovered != -1 && !Got(f, hovered)) {
    Tooltip(f, hovered);
    selected = hovered;
  }
  f.Self(hsv_topic_selected) = CValue(selected);
  // Comes last because Pick destroys the window on both of its paths.
  if (selected != -1 && Click(f)) Pick(f, selected);
}

QXL_EVENT(obj_hh_level_up_window, Draw, 73) {
  using namespace hh_level_up_pick;
  const double x = Num(f.Self(hsv_x)), y = Num(f.Self(hsv_y));
  By(f, hsc_scr_draw_gui_begin);
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL).Get()});
  f.Call(fn_draw_rectangle,
         {CValue(x), CValue(y), CValue(x + Num(f.Self(hkv_w))), CValue(y + Num(f.Self(hkv_h))), CValue(false)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_set_font, {CValue(kMenuFont)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_text, {CValue(x + Num(f.Self(hsv_title_x))), CValue(y + Num(f.Self(hsv_title_y))), f.Self(hsv_title)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(1)});
  f.Call(fn_draw_set_font, {CValue(kSmallFont)});
  const int32_t hovered = hh_kit::Whole(f.Self(hsv_perk_hovered), -1);
  const int32_t selected = hh_kit::Whole(f.Self(hsv_topic_selected), -1);
  for (int i = 0; i < Perks(f); ++i) {
    const Row r = RowAt(f, i);
    // Fill, outline and text are set in turn for each row, so no colour carries over from the row
    // before.
    f.Call(fn_draw_set_colour, {selected == i ? CValue(kOrange) : Global(var_MENU_COL).Get()});
    f.Call(fn_draw_rectangle, {CValue(r.left), CValue(r.top), CValue(r.right), CValue(r.bottom), CValue(false)});
    // Unlocked is tested first, so a hovered unlocked perk stays grey and does not turn yellow.
    const int outline = Got(f, i) ? kGrey : hovered == i ? kYellow : kWhite;
    f.Call(fn_draw_set_colour, {CValue(outline)});
    f.Call(fn_draw_rectangle, {CValue(r.left), CValue(r.top), CValue(r.right), CValue(r.bottom), CValue(true)});
    // Black is set only for the orange row; on other rows the name takes the outline colour, so an
    // unlocked perk's name is grey as well.
    if (selected == i) f.Call(fn_draw_set_colour, {CValue(kBlack)});
    f.Call(fn_draw_text, {CValue(r.cx), CValue(r.cy), f.Self(hkv_perk_name)[i].Get()});
    if (hovered == i) Card(f, i, r.left - 20, r.cy - 20);
  }
  By(f, hsc_scr_draw_gui_end);
}
