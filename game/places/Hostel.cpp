// The hostel screen obj_hostel_ui: two offers of a bed (until the morning,
// until the night), a wall of keys, a clock stopped at the time of opening
// and a bell (opened by scr_hostel_open).
// Invariants: the screen charges nothing and passes no time itself; a chosen
// offer only checks that the stay can be paid and hands its hours to the
// time skip, which settles the stay; the offer lengths and the clock are
// fixed when the screen opens.
#include <cmath>
#include <string>
#include <utility>

#include "game/places/PlacesKit.h"

namespace hostel {

using namespace places_kit;

constexpr double kPrice = 10;
// The art in its roles: the right half's background, the panel, the offer
// button (normal, hovered), the offer icons, the key (three looks), the bell.
constexpr int kSprBackground = 1100, kSprPanel = 1101, kSprButton = 1102, kSprIcons = 1103, kSprKey = 1104,
              kSprBell = 1105;
constexpr int kFontTitle = 13, kFontSmall = 14;

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
// Reads one of the screen's own variables as a number, with 0 as the fallback; At does the same
// for an array entry.
double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }
double At(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return Num(f.Self(b)[i].Get(), 0).Real(); }

// Hours from `hour` to the next `threshold` hour, a whole day at the threshold, plus one.
double Until(double hour, double threshold) {
  // With a threshold of 7, hour 5 gives 3, hour 23 gives 9 and hour 7 itself gives 25.
  return (hour < threshold ? threshold - hour : 24 - hour + threshold) + 1;
}

// All four edges count as inside, so a point on the border is a hit.
bool Inside(double mx, double my, double x, double y, double w, double h) {
  return x <= mx && mx <= x + w && y <= my && my <= y + h;
}

// Offer 0 is the morning and any other index the night. Titles, icon frames and buttons use the
// same order, so they must be changed together.
double Hours(const CScriptFrame& f, int32_t offer) {
  return R(f, offer == 0 ? pl_hours_until_morning : pl_hours_until_night);
}

// Exactly the price is enough. With less, a prompt opens and the screen stays, so the player can
// still leave or try again. Otherwise the time skip is started first, then the screen is removed
// and the road put back to normal.
void Take(const CScriptFrame& f, int32_t offer) {
  if (Money(f).Real() < kPrice) {
    Call(f, plc_scr_create_prompt_empty,
         {MenuText(f, "not_enough_money_title"), MenuText(f, "not_enough_money_desc"), SelfId(f)});
    return;
  }
  Call(f, plc_scr_pass_time, {CValue(0), CValue(Hours(f, offer)), CValue(0), CValue("hostel_12")});
  // instance_destroy runs the Destroy event but does not end this function, so the two lines after
  // it still take effect.
  f.Call(plfn_instance_destroy);
  Call(f, plc_scr_top_close_button_right_deactivate);
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), pl_dest_mode) = CValue("normal");
}

}  // namespace hostel

QXL_EVENT(obj_hostel_ui, Create, 0) {
  using namespace hostel;
  Game_SetDepth(f, -1);
  const CValue s = Stats(f);
  // Without a stored time the screen acts as if it were 10:00.
  const double hour = Num(Read(f, "obj_stats_controller", pl_time_hour), 10).Real();
  const double minute = Num(Read(f, "obj_stats_controller", pl_time_minute), 0).Real();
  f.Self(pl_menu_sprite) = CValue(kSprPanel);
  f.Self(pl_menu_x) = CValue(251);
  f.Self(pl_menu_y) = CValue(34);
  f.Self(pl_clock_x) = CValue(202.5);
  f.Self(pl_clock_y) = CValue(52.5);
  f.Self(pl_clock_pointer_col) = CValue(11551);
  f.Self(pl_clock_hour_pointer_len) = CValue(9);
  // Angles run counter-clockwise from the right, so 90 points up and the hand turns by
  // subtraction. Hour 15 becomes 3, or 90 degrees, and gives 0, pointing right. Minutes do not
  // move this hand.
  f.Self(pl_clock_hour_pointer_dir) = CValue(90 - std::fmod(hour, 12) * 360 / 12);
  f.Self(pl_clock_minute_pointer_len) = CValue(13);
  // Minute 45 is 270 degrees of turn and gives -180, pointing left.
  f.Self(pl_clock_minute_pointer_dir) = CValue(90 - minute / 60 * 360);
  f.Self(pl_button_hovered) = CValue(-1);
  f.Self(pl_buttons) = CValue(2);
  const char* titles[2] = {"hostel_morning_title", "hostel_night_title"};
  for (int32_t i = 0; i < 2; ++i) {
    f.Self(pl_button_sprite)[i] = CValue(kSprButton);
    // Button positions are relative to the panel; Step and Draw both add the panel's corner, so
    // the hit area follows the picture.
    f.Self(pl_button_x)[i] = CValue(10);
    f.Self(pl_button_y)[i] = CValue(i == 0 ? 37 : 70);
    f.Self(pl_button_title)[i] = MenuText(f, titles[i]);
    f.Self(pl_button_desc)[i] = MenuText(f, "hostel_general_desc");
    f.Self(pl_button_w)[i] = CValue(SpriteW(f, CValue(kSprButton)));
    f.Self(pl_button_h)[i] = CValue(SpriteH(f, CValue(kSprButton)));
  }
  f.Self(pl_button_text_col) = Global(pl_MENU_COL).Get();
  f.Self(pl_button_icon_sprite) = CValue(kSprIcons);
  f.Self(pl_button_icon_x) = CValue(72);
  f.Self(pl_button_icon_y) = CValue(17);
  // Both threshold hours must be stored before the two lengths below, which read them back.
  f.Self(pl_morning_hour) = Num(Read(f, "obj_stats_controller", pl_day_hour), 7);
  f.Self(pl_night_hour) = Num(Read(f, "obj_stats_controller", pl_night_hour), 22);
  f.Self(pl_hours_until_morning) = CValue(Until(hour, R(f, pl_morning_hour)));
  f.Self(pl_hours_until_night) = CValue(Until(hour, R(f, pl_night_hour)));
  f.Self(pl_bell_sprite) = CValue(kSprBell);
  f.Self(pl_bell_w) = CValue(SpriteW(f, CValue(kSprBell)));
  f.Self(pl_bell_h) = CValue(SpriteH(f, CValue(kSprBell)));
  f.Self(pl_bell_x) = CValue(307);
  f.Self(pl_bell_y) = CValue(176);
  f.Self(pl_bell_ii) = CValue(0);
  // The frame count, which Step uses as the end of one ring.
  f.Self(pl_bell_iis) = CValue(SpriteN(f, CValue(kSprBell)));
  // A speed of 0 means the bell is at rest. Ringing sets it to 0.4, so a strip of 8 frames would
  // take 20 steps.
  f.Self(pl_bell_is) = CValue(0);
  f.Self(pl_bell_is_ring) = CValue(0.4);
  f.Self(pl_x_keys) = CValue(10);
  f.Self(pl_y_keys) = CValue(5);
  f.Self(pl_keys_x) = CValue(253);
  f.Self(pl_keys_y) = CValue(59);
  f.Self(pl_keys_spacing) = CValue(14);
  // These bounds repeat the two key counts set above, which Draw uses for its own loops; change
  // them together.
  for (int32_t i = 0; i < 10; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      // One true among three choices hangs a key on about a third of the 50 hooks, differently at
      // each opening.
      const CValue hangs = f.Call(plfn_choose, {CValue(true), CValue(false), CValue(false)});
      f.Self(pl_key)[i][j] = hangs;
      // A look from 0 to 2 is drawn only for hooks with a key; Draw skips the empty ones before
      // reading it.
      if (Flag(hangs)) f.Self(pl_key_ii)[i][j] = f.Call(plfn_irandom, {CValue(2)});
    }
  }
  f.Self(pl_gp_y) = CValue(0);
  (void)s;
}

QXL_EVENT(obj_hostel_ui, Step, 0) {
  using namespace hostel;
  Call(f, plc_scr_dark_screen_right);
  const double mx = MX(), my = MY();
  const bool gp = GamepadControl(f);
  // Leaving without a stay puts the road back to normal here, while the sound is restored by the
  // Destroy event.
  if (Ask(f, plc_scr_top_close_button_right_clicked)) {
    Call(f, plc_scr_road_dest_back_to_normal);
    f.Call(plfn_instance_destroy);
  }
  const int32_t buttons = Num(Me(f, pl_buttons), 2).Int();
  if (gp) {
    if (Pressed(f, "up")) f.Self(pl_gp_y) = CValue(R(f, pl_gp_y) - 1);
    if (Pressed(f, "down")) f.Self(pl_gp_y) = CValue(R(f, pl_gp_y) + 1);
    // The gamepad row stops at the first and last offer and does not wrap around.
    f.Self(pl_gp_y) = CValue(Clamp(R(f, pl_gp_y), 0, buttons - 1));
  }
  // Cleared every step, so a click away from both offers finds -1 and takes nothing.
  f.Self(pl_button_hovered) = CValue(-1);
  for (int32_t i = 0; i < buttons; ++i) {
    const double bx = R(f, pl_menu_x) + At(f, pl_button_x, i), by = R(f, pl_menu_y) + At(f, pl_button_y, i);
    // Mouse and gamepad can each mark an offer. If they differ, the higher index is kept because
    // the loop goes on: mouse on 0 and gamepad row 1 leaves 1 chosen.
    const bool hovered =
        Inside(mx, my, bx, by, At(f, pl_button_w, i), At(f, pl_button_h, i)) || (gp && R(f, pl_gp_y) == i);
    if (!hovered) continue;
    f.Self(pl_button_hovered) = CValue(i);
    PointingHand(f);
    Call(f, plc_scr_tooltip_show,
         {CValue(0), CValue(0), f.Self(pl_button_title)[i].Get(), f.Self(pl_button_desc)[i].Get(), CValue("normal"),
          CValue(-1)});
  }
  const bool trigger = ClickPressed(f) || (gp && Pressed(f, "accept"));
  const int32_t chosen = Num(Me(f, pl_button_hovered), -1).Int();
  if (trigger && chosen != -1) Take(f, chosen);
  // The ring advances before the click is tested, so a fresh click shows frame 0 for that step. At
  // the end the bell rewinds and stops until rung again.
  f.Self(pl_bell_ii) = CValue(R(f, pl_bell_ii) + R(f, pl_bell_is));
  if (R(f, pl_bell_ii) >= R(f, pl_bell_iis)) {
    f.Self(pl_bell_ii) = CValue(0);
    f.Self(pl_bell_is) = CValue(0);
  }
  // A click during a ring starts it over. The gamepad's accept button does not ring the bell.
  if (ClickPressed(f) && Inside(mx, my, R(f, pl_bell_x), R(f, pl_bell_y), R(f, pl_bell_w), R(f, pl_bell_h))) {
    f.Self(pl_bell_ii) = CValue(0);
    f.Self(pl_bell_is) = Me(f, pl_bell_is_ring);
  }
}

// Both ways out, taking a bed and closing, destroy the screen, so the outside ambience is restored
// here once for both.
QXL_EVENT(obj_hostel_ui, Destroy, 0) { places_kit::Call(f, plc_scr_sound_ambience_change_back_to_outside); }

QXL_EVENT(obj_hostel_ui, Draw, 73) {
  using namespace hostel;
  Call(f, plc_scr_draw_gui_begin);
  Sprite(f, CValue(kSprBackground), CValue(0), 240, 0);
  for (int32_t i = 0; i < Num(Me(f, pl_x_keys), 0).Int(); ++i) {
    for (int32_t j = 0; j < Num(Me(f, pl_y_keys), 0).Int(); ++j) {
      if (!Flag(f.Self(pl_key)[i][j].Get())) continue;
      Sprite(f, CValue(kSprKey), f.Self(pl_key_ii)[i][j].Get(), R(f, pl_keys_x) + R(f, pl_keys_spacing) * i,
             R(f, pl_keys_y) + R(f, pl_keys_spacing) * j);
    }
  }
  // The clock's x is measured from the right half, which starts at 240, so 202.5 lands at 442.5.
  // The panel, keys and bell already hold full screen positions.
  const double cx = 240 + R(f, pl_clock_x), cy = R(f, pl_clock_y);
  // Pairs each hand's length with its direction; the hour hand comes second and is drawn over the
  // minute hand.
  for (const auto& hand : {std::pair{&pl_clock_minute_pointer_len, &pl_clock_minute_pointer_dir},
                           std::pair{&pl_clock_hour_pointer_len, &pl_clock_hour_pointer_dir}}) {
    const CValue len = Me(f, *hand.first), dir = Me(f, *hand.second);
    const double ex = cx + Num(f.Call(plfn_lengthdir_x, {len, dir}), 0).Real();
    const double ey = cy + Num(f.Call(plfn_lengthdir_y, {len, dir}), 0).Real();
    Call(f, plc_scr_draw_line,
         {CValue(cx), CValue(cy), CValue(ex), CValue(ey), Me(f, pl_clock_pointer_col), CValue(1)});
  }
  Sprite(f, Me(f, pl_menu_sprite), CValue(0), R(f, pl_menu_x), R(f, pl_menu_y));
  const CValue col = Me(f, pl_button_text_col);
  for (int32_t i = 0; i < Num(Me(f, pl_buttons), 0).Int(); ++i) {
    const double bx = R(f, pl_menu_x) + At(f, pl_button_x, i), by = R(f, pl_menu_y) + At(f, pl_button_y, i);
    Sprite(f, f.Self(pl_button_sprite)[i].Get(), CValue(R(f, pl_button_hovered) == i ? 1 : 0), bx, by);
    f.Call(plfn_draw_set_font, {CValue(kFontTitle)});
    f.Call(plfn_draw_set_colour, {col});
    // Centred for the title, which is placed at the middle of the button; the hours line below
    // needs it set back to left.
    f.Call(plfn_draw_set_halign, {CValue(1)});
    f.Call(plfn_draw_set_valign, {CValue(0)});
    f.Call(plfn_draw_text,
           {CValue(bx + At(f, pl_button_w, i) * 0.5), CValue(by + 3), f.Self(pl_button_title)[i].Get()});
    SpriteExt(f, Me(f, pl_button_icon_sprite), CValue(i), bx + R(f, pl_button_icon_x), by + R(f, pl_button_icon_y), col,
              CValue(1));
    f.Call(plfn_draw_set_font, {CValue(kFontSmall)});
    f.Call(plfn_draw_set_halign, {CValue(0)});
    // Shows the same length that Take hands to the time skip, with a fraction cut off for display
    // only. At hour 23 with morning at 7 it reads "9 Hours".
    const std::string hours = Game_TextOf(f.Call(plfn_string, {CValue(std::floor(Hours(f, i)))})) + " Hours";
    f.Call(plfn_draw_text, {CValue(bx + 12), CValue(by + 13), CValue(hours.c_str())});
  }
  Sprite(f, Me(f, pl_bell_sprite), Me(f, pl_bell_ii), R(f, pl_bell_x), R(f, pl_bell_y));
  Call(f, plc_scr_ui_draw_divider);
  Call(f, plc_scr_draw_gui_end);
}
