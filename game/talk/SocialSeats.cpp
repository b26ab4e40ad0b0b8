// The social screen's seats (obj_social_ui): the Create values its seat
// readers rely on, the seat layout per car, the activation toggle and the
// seat's perk tooltip. After a layout every seat of the car is empty and
// lowered with no tween running; seats beyond `slots` keep what they held
// and lie outside the seat range.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace social_seats {

using namespace talk_kit;

// Seats per car kind; -1 keeps the count (a car the table does not know).
// An unset car (a test world, a start before the car is chosen) counts as none.
int32_t SeatsFor(const CValue& car) {
  const int32_t c = Whole(car, -1);
  if (c == 0) return 4;
  if (c == 1) return 2;
  if (c == 2) return 3;
  return -1;
}

void EmptySeats(const CScriptFrame& f, const CValue& ui) {
  const int32_t n = Whole(f.Of(ui, tlv_slots));
  const CValue start = f.Of(ui, tlv_slot_start_x), pitch = CValue(f.Of(ui, tlv_slot_w)) + f.Of(ui, tlv_slot_spacing);
  for (int32_t i = 0; i < n; ++i) {
    f.Of(ui, tlv_slot_x)[i] = start + pitch * i;
    f.Of(ui, tlv_slot_y)[i] = CValue(f.Of(ui, tlv_slot_y_down));
    f.Of(ui, tlv_slot_hh)[i] = CValue(-1);
    f.Of(ui, tlv_slot_name)[i] = CValue("empty");
    f.Of(ui, tlv_slot_tween_t)[i] = CValue(0);
    f.Of(ui, tlv_slot_tween_up)[i] = CValue(false);
    f.Of(ui, tlv_slot_tween_down)[i] = CValue(false);
    f.Of(ui, tlv_slot_perks)[i] = CValue(0);
    f.Of(ui, tlv_slot_level_up)[i] = CValue(false);
    f.Of(ui, tlv_slot_level)[i] = CValue(0);
    f.Of(ui, tlv_slot_exp)[i] = CValue(0);
    f.Of(ui, tlv_slot_blocked)[i] = CValue(false);
    f.Of(ui, tlv_slot_block_id)[i] = CValue("none");
  }
}

}  // namespace social_seats

QXL_EVENT(obj_social_ui, Create, 0) {
  using namespace social_seats;
  const int32_t seats = SeatsFor(Global(tlv_CURRENT_CAR).Get());
  f.Self(tlv_slots) = CValue(seats == -1 ? 4 : seats);
  f.Self(tlv_hhs) = CValue(0);
  f.Self(tlv_active) = CValue(false);
  f.Self(tlv_activate) = CValue(false);
  f.Self(tlv_activate_seen) = CValue(false);
  f.Self(tlv_slot_selected) = CValue(-1);
  f.Self(tlv_slot_hovered) = CValue(-1);
  f.Self(tlv_slot_w) = CValue(58);
  f.Self(tlv_slot_h) = CValue(48);
  f.Self(tlv_slot_spacing) = CValue(16);
  f.Self(tlv_social_ui_w) = CValue(338);
  f.Self(tlv_social_ui_h) = CValue(8);
  const double w = 58, spacing = 16, slots = f.Self(tlv_slots).Real();
  f.Self(tlv_slot_start_x) = CValue(338 * 0.5 - (w + spacing) * slots * 0.5 + spacing * 0.5);
  f.Self(tlv_slot_y_down) = CValue(8 - 18);
  f.Self(tlv_slot_y_up) = CValue(8 - 48);
  EmptySeats(f, f.SelfValue());
  f.Self(tlv_exp_max) = CValue(100);
  f.Self(tlv_exp_extra) = CValue(50);
  f.Self(tlv_level_max) = CValue(3);
  f.Self(tlv_perks) = CValue(3);
  f.Self(tlv_slot_tween_time) = CValue(20);
  f.Self(tlv_car_center_x) = CValue(240);
  f.Self(tlv_car_center_y) = CValue(116);
  f.Self(tlv_car_slot_wh) = CValue(48);
  static const int kSeat[4][2] = {{24, 24}, {-24, -48}, {-24, 0}, {-24, 48}};
  for (int i = 0; i < 4; ++i) {
    f.Self(tlv_car_slot_x)[i] = CValue(240 + kSeat[i][0]);
    f.Self(tlv_car_slot_y)[i] = CValue(116 + kSeat[i][1]);
  }
  f.Self(tlv_p_car_slot_x) = CValue(240 + 24);
  f.Self(tlv_p_car_slot_y) = CValue(116 - 24);
  f.Self(tlv_gambler_money_lent) = CValue(0);
  f.Self(tlv_street_musician_triggers) = CValue(0);
  f.Self(tlv_street_musician_max_triggers) = CValue(8);
  f.Self(tlv_street_musician_max_cash) = CValue(5);
  f.Self(tlv_street_musician_max_cash_normal) = CValue(5);
}

QXL_EVENT(obj_social_ui, Step, 0) {
  using namespace talk_kit;
  // Others ask for a change through `activate`; a new request takes effect here.
  const bool request = f.Self(tlv_activate).Bool();
  if (request != f.Self(tlv_activate_seen).Bool()) f.Self(tlv_active) = CValue(request);
  f.Self(tlv_activate_seen) = CValue(request);
  const int32_t hovered = Whole(f.Self(tlv_slot_hovered), -1);
  if (hovered < 0 || hovered >= Whole(f.Self(tlv_slots))) return;
  const CValue hh = f.Self(tlv_slot_hh)[hovered];
  if (hh == -1) return;
  const double mx = Number(Global(tlv_MX).Get(), -1e9), my = Number(Global(tlv_MY).Get(), -1e9);
  const double x = Number(f.Self(tlv_slot_x)[hovered], 0) + 6, y = Number(f.Self(tlv_slot_y)[hovered], 0) + 34;
  if (mx < x || mx >= x + 8 || my < y || my >= y + 8) return;
  Game_CallByName(f, tlc_scr_tooltip_show,
                  {CValue(mx), CValue(my), Game_CallByName(f, tlc_scr_hh_n_perk_get_name, {hh}),
                   Game_CallByName(f, tlc_scr_hh_n_perk_get_desc, {hh})});
}

QXL_SCRIPT(scr_social_ui_set_for_car) {
  using namespace social_seats;
  const CValue ui = Obj(f, "obj_social_ui");
  if (!f.Call(tlf_instance_exists, {ui}).Bool()) return;
  const int32_t seats = SeatsFor(Global(tlv_CURRENT_CAR).Get());
  if (seats != -1) f.Of(ui, tlv_slots) = CValue(seats);
  EmptySeats(f, ui);
}

TLK_BIND_SCRIPT(scr_social_ui_set_for_car)
