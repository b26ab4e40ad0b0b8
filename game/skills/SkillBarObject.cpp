// The skill bar object (obj_skill_ui): its state at creation and its clean-up,
// the rear-view-mirror panel laid out per car, and the seat bars built from
// that layout and from the riders in the seats.
// Invariants: bar 0 is the player's and is never rebuilt here; bar b >= 1
// serves seat slot b - 1; entries past the seat counts may hold an earlier
// car's values and are never read; every script here acts on each instance
// and does nothing when there is none.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_bar_object {

CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
double Width(const CScriptFrame& f, const CValue& sprite) {
  return SkillBar_Measure(f, skfn_sprite_get_width, sprite).Real();
}
double Height(const CScriptFrame& f, const CValue& sprite) {
  return SkillBar_Measure(f, skfn_sprite_get_height, sprite).Real();
}

// One front seat: its sprite, slot, bar, x by place, and the portrait centred on it.
enum class Place { Left, Right, Middle };
void FrontSeat(const CWith& w, int32_t s, const CValue& sprite, int32_t slot, int32_t bar, Place place) {
  const double W = w.Self(sk_rm_frame_w).Real(), H = w.Self(sk_rm_frame_h).Real();
  const double B = w.Self(sk_rm_border_wh).Real(), Y0 = w.Self(sk_rm_y_offset).Real();
  const double FW = w.Self(sk_rm_front_seat_w).Real(), FH = w.Self(sk_rm_front_seat_h).Real();
  const double CW = w.Self(sk_front_seat_char_w).Real();
  double x = B;
  if (place == Place::Right) x = W - FW - B;
  if (place == Place::Middle) x = W * 0.5 - FW * 0.5;
  w.Self(sk_front_seat_sprite)[s] = sprite;
  w.Self(sk_front_seat_x)[s] = CValue(x);
  w.Self(sk_front_seat_y)[s] = CValue(H - B - FH - Y0 - 4);
  w.Self(sk_front_seat_char_x)[s] = CValue(x + FW * 0.5 - CW * 0.5);
  w.Self(sk_front_seat_slot)[s] = CValue(slot);
  if (bar >= 0) w.Self(sk_front_seat_skill_bar)[s] = CValue(bar);
}

void LayOut(const CScriptFrame& f, const CWith& w) {
  const int32_t car = int32_t(Skill_Number(Global(sk_CURRENT_CAR).Get(), -1));
  const CValue standard = Art(f, "spr_rm_front_seat");
  // 1. The default front row.
  w.Self(sk_rm_front_seat_sprite) = standard;
  w.Self(sk_front_seats) = CValue(2);
  FrontSeat(w, 0, standard, -1, 0, Place::Left);
  FrontSeat(w, 1, standard, 0, 1, Place::Right);
  // 2. The car's background; a car index from a save outside the table keeps the last one.
  const CValue backgrounds = SkillBar_Field(f, "obj_car_list", "car_rvm_bg", sk_car_rvm_bg);
  if (backgrounds.Kind() == VALUE_ARRAY && car >= 0 && car < backgrounds.Length()) {
    w.Self(sk_rear_mirror_bg) = backgrounds[car];
  }
  // 3. One portrait row for every front seat.
  w.Self(sk_front_seat_char_y) = CValue(w.Self(sk_front_seat_y)[0].Real() + w.Self(sk_rm_front_seat_h).Real() -
                                        w.Self(sk_front_seat_char_h).Real() + 6);
  // 4. The default back row, measured on the 240's middle seat.
  const CValue middle = Art(f, "spr_rm_240_back_middle");
  w.Self(sk_rm_back_seat_sprite) = middle;
  const double BW = Width(f, middle);
  w.Self(sk_rm_back_seat_w) = CValue(BW);
  w.Self(sk_rm_back_seat_h) = CValue(Height(f, middle));
  const double W = w.Self(sk_rm_frame_w).Real();
  auto backRow = [&](int32_t seats) {
    w.Self(sk_back_seats) = CValue(seats);
    w.Self(sk_back_seats_start_x) = CValue(W * 0.5 - seats * BW * 0.5);
  };
  backRow(3);
  w.Self(sk_back_seats_y) = CValue(30);
  if (car == 1) {  // 5. The truck: three front seats, left, right, middle.
    const CValue left = Art(f, "spr_rm_truck_seat_left");
    w.Self(sk_rm_front_seat_sprite) = left;
    w.Self(sk_front_seats) = CValue(3);
    FrontSeat(w, 0, left, -1, -1, Place::Left);
    FrontSeat(w, 1, Art(f, "spr_rm_truck_seat_right"), 0, 1, Place::Right);
    FrontSeat(w, 2, Art(f, "spr_rm_truck_seat_middle"), 1, 2, Place::Middle);
    w.Self(sk_back_seats) = CValue(0);
  }
  if (car == 2) {  // 6. The muscle car: its own front seats, two back seats.
    const CValue right = Art(f, "spr_rm_muscle_seat_right");
    w.Self(sk_rm_back_seat_sprite) = right;
    w.Self(sk_front_seats) = CValue(2);
    FrontSeat(w, 0, Art(f, "spr_rm_muscle_seat_left"), -1, 0, Place::Left);
    FrontSeat(w, 1, right, 0, 1, Place::Right);
    backRow(2);
  }
  // 7. The back row.
  const CValue backLeft = Art(f, "spr_rm_240_back_left");
  const int32_t backs = w.Self(sk_back_seats).Int();
  for (int32_t b = 0; b < backs; ++b) {
    w.Self(sk_back_seat_x)[b] = CValue(w.Self(sk_back_seats_start_x).Real() + BW * b);
    w.Self(sk_back_seat_slot)[b] = CValue(1 + b);
    w.Self(sk_back_seat_skill_bar)[b] = CValue(2 + b);
    w.Self(sk_back_seat_sprite)[b] = backLeft;
  }
  if (car == 2) {  // 8. The muscle car's back seats stand 20 pixels apart.
    w.Self(sk_back_seat_x)[0] = CValue(w.Self(sk_back_seat_x)[0].Real() - 10);
    w.Self(sk_back_seat_x)[1] = CValue(w.Self(sk_back_seat_x)[1].Real() + 10);
  }
  if (car == 0 && backs > 0) {  // 9. The 240's three back seats.
    w.Self(sk_back_seat_sprite)[1] = middle;
    w.Self(sk_back_seat_x)[0] = CValue(w.Self(sk_back_seat_x)[0].Real() - 4);
    w.Self(sk_back_seat_sprite)[2] = Art(f, "spr_rm_240_back_right");
  }
  if (car == 2) {  // 10. The muscle car's back-seat sprites.
    w.Self(sk_back_seat_sprite)[0] = Art(f, "spr_rm_muscle_back_left");
    w.Self(sk_back_seat_sprite)[1] = Art(f, "spr_rm_muscle_back_right");
  }
}

double ButtonY(const CWith& w) {
  return w.Self(sk_rm_frame_y).Real() + w.Self(sk_rm_frame_h).Real() * 0.5 - w.Self(sk_rm_y_offset).Real();
}

// An empty, sleeping rider bar.
void EmptyRiderBar(const CWith& w, int32_t b) {
  w.Self(sk_skill_bar_sleeping)[b] = CValue(true);
  w.Self(sk_sb_btn_w)[b] = CValue(32);
  w.Self(sk_skill_bar_hh)[b] = CValue(-1);
  w.Self(sk_skill_bar_hh_slot)[b] = CValue(b - 1);
  w.Self(sk_skills)[b] = CValue(0);
  w.Self(sk_skill_slots)[b] = CValue(3);
  for (int32_t s = 0; s < 3; ++s) w.Self(sk_skill)[b][s] = CValue(-1);
}

void Reset(const CScriptFrame& f, const CWith& w) {
  w.Self(sk_skill_bars) = CValue(SkillBar_SeatSlots(f) + 1);
  w.Self(sk_skill_bar_hh)[0] = CValue(-1);
  w.Self(sk_skill_bar_hh_slot)[0] = CValue(-1);
  w.Self(sk_sb_btn_h) = CValue(w.Self(sk_rm_frame_h).Real() - w.Self(sk_rm_y_offset).Real());
  w.Self(sk_hh_skill_slots) = CValue(3);
  w.Self(sk_sb_btn_hovered) = CValue(-1);
  const int32_t bars = w.Self(sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) {
    w.Self(sk_skill_bar_sleeping)[b] = CValue(false);
    if (b >= 1) EmptyRiderBar(w, b);
    w.Self(sk_skill_bar_button_x)[b] = CValue(0);
    w.Self(sk_skill_bar_button_y)[b] = CValue(ButtonY(w));
  }
}

void PlaceButton(const CWith& w, int32_t bar, const char* row, int32_t seat) {
  const bool front = std::string(row) == "front";
  const double width = (front ? w.Self(sk_rm_front_seat_w) : w.Self(sk_rm_back_seat_w)).Real();
  const double x = (front ? w.Self(sk_front_seat_x) : w.Self(sk_back_seat_x))[seat].Real();
  w.Self(sk_sb_btn_w)[bar] = CValue(width);
  w.Self(sk_skill_bar_button_x)[bar] = CValue(w.Self(sk_rm_frame_x).Real() + x + width * 0.5);
  w.Self(sk_sb_seat_type)[bar] = CValue(row);
  w.Self(sk_sb_seat)[bar] = CValue(seat);
}

void SetOrder(const CWith& w, std::initializer_list<int32_t> order) {
  int32_t p = 0;
  for (int32_t bar : order) w.Self(sk_left_to_right_sb)[p++] = CValue(bar);
}

void SetPositions(const CWith& w) {
  const int32_t car = int32_t(Skill_Number(Global(sk_CURRENT_CAR).Get(), -1));
  const int32_t bars = w.Self(sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) w.Self(sk_skill_bar_button_y)[b] = CValue(ButtonY(w));
  PlaceButton(w, 0, "front", 0);
  PlaceButton(w, 1, "front", 1);
  if (car == 0) {
    for (int32_t k = 0; k < 3; ++k) PlaceButton(w, 2 + k, "back", k);
    SetOrder(w, {0, 2, 3, 4, 1});
  } else if (car == 1) {
    PlaceButton(w, 2, "front", 2);
    SetOrder(w, {0, 2, 1});
  } else if (car == 2) {
    for (int32_t k = 0; k < 2; ++k) PlaceButton(w, 2 + k, "back", k);
    SetOrder(w, {0, 2, 3, 1});
  }
}

void Update(const CScriptFrame& f, const CWith& w) {
  const CValue social = Game_ObjectIndex(f, "obj_social_ui");
  const CValue riders = Game_ObjectIndex(f, "obj_hh_list");
  const int32_t bars = w.Self(sk_skill_bars).Int();
  for (int32_t b = 1; b < bars; ++b) {
    const int32_t slot = b - 1;
    w.Self(sk_skill_bar_hh_slot)[b] = CValue(slot);
    const CValue h = f.Of(social, sk_slot_hh)[slot].Get();
    w.Self(sk_skill_bar_hh)[b] = h;
    w.Self(sk_skills)[b] = CValue(0);
    w.Self(sk_skill_slots)[b] = w.Self(sk_hh_skill_slots).Get();
    const int32_t positions = w.Self(sk_skill_slots)[b].Int();
    for (int32_t s = 0; s < positions; ++s) w.Self(sk_skill)[b][s] = CValue(-1);
    if (h.Real() == -1) continue;
    // The seat's skill perks in the order it gained them, packed from 0.
    const int32_t perks = f.Of(social, sk_slot_perks)[slot].Int();
    int32_t n = 0;
    for (int32_t j = 0; j < perks; ++j) {
      const CValue p = Game_CallByName(f, skcall_scr_hh_perk_get_id, {h, f.Of(social, sk_slot_perk)[slot][j].Get()});
      if (Skill_TextOf(Game_CallByName(f, skcall_scr_hh_get_perk_type, {h, p})) != "skill") continue;
      const CValue name = f.Of(riders, sk_hh_perk)[h.Int()][p.Int()].Get();
      w.Self(sk_skill)[b][n++] = f.Call(qxl_Script_scr_skill_get_id, {name});
      w.Self(sk_skills)[b] = CValue(n);
    }
  }
}

}  // namespace skill_bar_object

QXL_SCRIPT(scr_skill_ui_set_for_car) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) skill_bar_object::LayOut(f, w);
}
SK_BIND_SCRIPT(scr_skill_ui_set_for_car);

QXL_SCRIPT(scr_skill_bars_reset) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) skill_bar_object::Reset(f, w);
}
SK_BIND_SCRIPT(scr_skill_bars_reset);

QXL_SCRIPT(scr_skill_bars_set_positions) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) skill_bar_object::SetPositions(w);
}
SK_BIND_SCRIPT(scr_skill_bars_set_positions);

QXL_SCRIPT(scr_skill_bars_update) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) {
    skill_bar_object::Update(f, w);
    w.Call(qxl_Script_scr_skill_ui_reload_skills);
  }
}
SK_BIND_SCRIPT(scr_skill_bars_update);
