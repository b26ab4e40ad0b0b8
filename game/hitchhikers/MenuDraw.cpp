// The hitchhiker menu's drawing (Draw End): panel, portrait, impression,
// pick-up frame, experience bar, facts, kick button, the perk grid with its
// level numerals, and the gamepad marker, on the GUI surface.
// Invariants: a position at or past `perks` or closed shows its frame and
// no card; the pick-up view never shows the reveal cover or the new sign;
// the marker shows only in gamepad mode, with the right half's focus, under
// a drawn grid.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_menu_draw {

using namespace hh_screens;
using hh_kit::Is;

// Draws the hitchhiker menu from values already stored on the instance; apart from drawing state
// it changes nothing. The order is back to front: panel, portrait, texts and bar, kick button,
// then the perk grid with cards, covers and signs, and the gamepad marker on top. The grid has up
// to six positions in three columns of two, and Card turns a grid position into a perk of the
// record through the instance's perk_id list. Drawing has to stay between the GUI begin and end
// calls.
constexpr int kPanel = 2727, kPassiveFrame = 2726, kCover = 2723, kBackdrop = 2759;
constexpr int kSmallFont = 7, kStatFont = 17, kWhite = 16777215;
// Alignment values for the draw_set_halign and draw_set_valign calls: the first two are
// horizontal, the last two vertical.
constexpr int kLeft = 0, kCentre = 1, kTop = 0, kBottom = 2;
// One numeral for each grid column; the limit of six positions in the loop keeps the column index
// at 2 or below.
const char* const kNumerals[3] = {"I", "II", "III"};

void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  f.Call(fn_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}

// The card of an open position inside its frame at (fx, fy).
void Card(const CScriptFrame& f, int i, double fx, double fy, bool hovered) {
  const int32_t hh = hh_kit::Record(f, f.Self(hkv_hh_id));
  // The grid position is not the perk's position in the table, so the stored index is used. An
  // index that is negative or past the record's perk count draws no card.
  const int32_t k = hh_kit::Whole(f.Self(hsv_perk_id)[i], -1);
  if (hh < 0 || k < 0 || k >= hh_kit::Whole(f.Of(hh_kit::List(f), hkv_hh_perks)[hh])) return;
  const CValue key = f.Of(hh_kit::List(f), hkv_hh_perk)[hh][k];
  const CValue type = f.Self(hsv_perk_type)[i];
  const double ox = Num(f.Self(hsv_skill_frame_skill_offset_x)), oy = Num(f.Self(hsv_skill_frame_skill_offset_y));
  if (Is(type, "skill")) {
    By(f, hsc_scr_draw_skill,
       {CValue(fx + ox), CValue(fy + oy), By(f, hkc_scr_skill_get_id, {key}), CValue(false), CValue(0), CValue(1)});
  } else if (Is(type, "passive")) {
    // Passive cards sit 3 pixels further left and 2 higher than skill cards. They also receive the
    // hover state, which for a skill shows only in the frame behind it.
    By(f, hsc_scr_draw_skill_passive,
       {CValue(fx + ox - 3), CValue(fy + oy - 2), By(f, hkc_scr_passive_skill_get_id, {key}), CValue(1),
        CValue(hovered ? 1 : 0)});
  }
}

}  // namespace hh_menu_draw

QXL_EVENT(obj_hh_menu, Draw, 73) {
  using namespace hh_menu_draw;
  // Leaves before the GUI begin call, so begin and end stay paired.
  if (hh_kit::Whole(f.Self(hkv_hh_id), -1) == -1) return;  // unfilled: nobody to show
  By(f, hsc_scr_draw_gui_begin);
  By(f, hsc_scr_ui_draw_divider);
  const bool gamepad = Gamepad(f), focusRight = FocusRight(f);
  const bool pickup = Is(f.Self(hkv_mode), "pickup");
  const double x = Num(f.Self(hsv_x)), y = Num(f.Self(hsv_y));
  const double portraitX = x + Num(f.Self(hsv_portrait_x)), portraitY = y + Num(f.Self(hsv_portrait_y));
  Sprite(f, CValue(kPanel), CValue(0), x, y);
  if (Yes(f.Self(hsv_draw_portrait))) {
    // The float moves only the portrait; the pick-up frame below is drawn at the resting position.
    const double bob = Yes(f.Self(hsv_portrait_float)) ? Num(f.Self(hsv_pf_y)) : 0;
    Sprite(f, f.Self(hsv_portrait), CValue(0), portraitX, portraitY + bob);
  }
  f.Call(fn_draw_set_font, {CValue(kSmallFont)});
  f.Call(fn_draw_set_colour, {Global(var_TEXT_COL).Get()});
  f.Call(fn_draw_set_halign, {CValue(kCentre)});
  f.Call(fn_draw_set_valign, {CValue(kTop)});
  // The 7 is the distance between lines, and the last value is the width at which the text wraps.
  f.Call(fn_draw_text_ext,
         {CValue(x + Num(f.Self(hsv_impression_text_x))), CValue(y + Num(f.Self(hsv_impression_text_y))),
          f.Self(hsv_impression_text), CValue(7), f.Self(hsv_impression_text_w)});
  if (pickup) Sprite(f, f.Self(hsv_pickup_frame_sprite), f.Self(hsv_pickup_frame_ii), portraitX, portraitY);
  // The fill is the stretched width itself, so this drawing needs no experience numbers.
  f.Call(hsf_draw_sprite_stretched, {f.Self(hsv_exp_bar_sprite), CValue(0), CValue(x + Num(f.Self(hsv_exp_bar_x))),
                                     CValue(y + Num(f.Self(hsv_exp_bar_y))), f.Self(hsv_exp_w), f.Self(hsv_exp_bar_h)});
  f.Call(fn_draw_set_colour, {f.Self(hsv_stat_text_col)});
  f.Call(fn_draw_set_font, {CValue(kStatFont)});
  f.Call(fn_draw_set_halign, {CValue(kLeft)});
  f.Call(fn_draw_set_valign, {CValue(kBottom)});
  // Holds which instance fields give the offsets, so a single loop can place the four facts. The
  // number facts are turned into text when the list is built.
  struct Fact {
    const CVariableBinding *dx, *dy;
    CValue text;
  };
  const Fact facts[4] = {{&hsv_name_x, &hsv_name_y, f.Self(hkv_name)},
                         {&hsv_age_x, &hsv_age_y, f.Call(fn_string, {f.Self(hsv_age)})},
                         {&hsv_level_x, &hsv_level_y, f.Call(fn_string, {f.Self(hsv_level)})},
                         {&hsv_occupation_x, &hsv_occupation_y, f.Self(hsv_occupation)}};
  for (const Fact& fact : facts) {
    f.Call(fn_draw_text, {CValue(x + Num(f.Self(*fact.dx))), CValue(y + Num(f.Self(*fact.dy))), fact.text});
  }
  if (Live(f, f.Self(hsv_kick_button))) By(f, hsc_scr_draw_button, {f.Self(hsv_kick_button)});
  // The grid needs a seated rider or the pick-up view; otherwise the gamepad marker is left out
  // along with it.
  if (hh_kit::Whole(f.Self(hsv_slot), -1) != -1 || pickup) {
    const double fw = Num(f.Self(hsv_skill_frame_w));
    // The column pitch adds the frame width to the gap, while the row pitch is the stored spacing
    // alone, which therefore has to include the frame's height.
    const double colPitch = fw + Num(f.Self(hsv_skill_frame_spc)), rowPitch = Num(f.Self(hsv_skill_frame_y_spc));
    const double gridX = x + Num(f.Self(hsv_skill_frame_x)), ty = y + Num(f.Self(hsv_skill_frame_y_top));
    const int32_t perks = hh_kit::Whole(f.Self(hkv_perks));
    const int32_t hovered = hh_kit::Whole(f.Self(hsv_perk_hovered), -1);
    const double level = Num(f.Self(hsv_level));
    const int32_t toDraw = hh_kit::Whole(f.Self(hsv_perks_to_draw));
    for (int i = 0; i < toDraw && i < 6; ++i) {
      // Positions run down a column first: i = 3 gives column 1 and row 1, the lower frame under
      // "II".
      const int c = i / 2, r = i % 2;
      const double fx = gridX + c * colPitch, fy = ty + r * rowPitch, tx = fx + fw * 0.5;
      // Set again on each pass, so the numeral does not depend on the font and alignment left by
      // the card before it.
      f.Call(fn_draw_set_halign, {CValue(kCentre)});
      f.Call(fn_draw_set_valign, {CValue(kBottom)});
      f.Call(fn_draw_set_font, {CValue(kSmallFont)});
      const CValue colour = hh_kit::Whole(f.Self(hsv_top_number_hovered), -1) == c ? f.Self(hsv_skill_text_col_hover)
                                                                                   : f.Self(hsv_skill_text_col);
      // Columns count from 0 and levels from 1: at level 2 the backdrop appears behind "I" and
      // "II" but not behind "III".
      if (c + 1 <= level) Sprite(f, CValue(kBackdrop), CValue(0), tx, ty);
      By(f, hkc_scr_draw_text_outline,
         {CValue(tx), CValue(ty), kNumerals[c], colour, f.Self(hsv_skill_top_number_ol_col)});
      // Past the hitchhiker's perks the position is closed and has no type.
      const bool open = i < perks && !Yes(f.Self(hsv_perk_locked)[i]);
      const bool passive = i < perks && Is(f.Self(hsv_perk_type)[i], "passive");
      // Passive is tested before open, so a locked passive keeps the passive frame and only its
      // missing card shows that it is closed.
      const CValue frame = passive ? CValue(kPassiveFrame)
                           : open  ? f.Self(hsv_skill_frame)
                                   : f.Self(hsv_skill_frame_locked);
      Sprite(f, frame, CValue(hovered == i ? 1 : 0), fx, fy);
      // A closed position has its numeral and frame by now, and skips the card, cover and sign.
      if (!open) continue;
      Card(f, i, fx, fy, hovered == i);
      // Drawn after the card so that it hides it; as the stored alpha falls, the card shows
      // through.
      if (Yes(f.Self(hsv_hh_perk_fade)[i]) && !pickup) {
        f.Call(fn_draw_sprite_ext, {CValue(kCover), CValue(0), CValue(fx), CValue(fy), CValue(1), CValue(1), CValue(0),
                                    CValue(kWhite), f.Self(hsv_perk_fade_alpha)});
      }
      if (Yes(f.Self(hsv_hh_perk_draw_new)[i]) && !pickup) {
        Sprite(f, f.Self(hsv_new_sign_sprite), CValue(0), fx + Num(f.Self(hsv_new_sign_x)),
               fy + Num(f.Self(hsv_new_sign_base_y)) + Num(f.Self(hsv_new_sign_wob_y)));
      }
    }
    // The four frames of the marker sprite are its corners: 0 and 1 at y1, 2 and 3 at y2, with the
    // even ones at x1.
    if (gamepad && focusRight) {
      const CValue m = f.Self(hsv_marker_sprite);
      const double x1 = Num(f.Self(hsv_marker_x1)), y1 = Num(f.Self(hsv_marker_y1));
      const double x2 = Num(f.Self(hsv_marker_x2)), y2 = Num(f.Self(hsv_marker_y2));
      Sprite(f, m, CValue(0), x1, y1);
      Sprite(f, m, CValue(1), x2, y1);
      Sprite(f, m, CValue(2), x1, y2);
      Sprite(f, m, CValue(3), x2, y2);
    }
  }
  By(f, hsc_scr_draw_gui_end);
}
