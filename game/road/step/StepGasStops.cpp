// The car's two states on the road that have work of their own each frame:
// while driving the road's gas cost drains a little per frame; while stopped
// for a found item or a hitchhiker the controller decides when the car
// drives on, and shows the waiting hitchhiker's portrait, which opens the
// hitchhiker menu. In every other state the kick counter of the stop clears.
// Invariant: the drain never takes more steps than the road's cost allows and
// never leaves the tank below 0; a road without time drains nothing.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

void GasDrain(const CScriptFrame& f) {
  const double cost = R(f, rc_road_gas_cost), time = Positive(R(f, rc_road_time));
  if (!Exists(f, "obj_road_event") && !Exists(f, "obj_event") && R(f, rc_road_gas_drained) < cost && time > 0) {
    double step = cost / time;
    if (Flag(Call(f, rcall_scr_ailment_got, {CValue("zone")}))) step -= step * 0.25;
    const double gas = Num(Read(f, "obj_stats_controller", rc_gas));
    Write(f, "obj_stats_controller", rc_gas, CValue(gas - step));
    RC_SET(road_gas_drained, R(f, rc_road_gas_drained) + step);
  }
  const CValue gas = Read(f, "obj_stats_controller", rc_gas);
  if (IsNumber(gas) && gas.Real() <= 0) Write(f, "obj_stats_controller", rc_gas, CValue(0));
}

void DriveOn(const CScriptFrame& f) {
  RC_SET(road_mode, "driving");
  Call(f, rcall_scr_sound_tire_condition_change, {f.Of(Obj(f, "obj_road_controller"), rc_road_type).Get()});
  Call(f, rcall_scr_sound_pc_change_mode, {CValue("driving")});
  RC_SET(starting_up, true);
  RC_SET(start_up_t, 0);
  RC_SET(stopped, false);
  Call(f, rcall_scr_road_y_tween, {f.Self(rc_road_y_road), CValue()});
}

// The new-quest notice of a picked-up hitchhiker, unless their help quest is done.
void PickUpQuest(const CScriptFrame& f) {
  const CValue hh = f.Self(rc_hh_id).Get();
  const CValue quest = Call(f, rcall_scr_hh_get_pick_up_quest, {hh});
  if (IsNumber(quest) && !Eq(quest.Real(), -1)) {
    const CValue dev = Call(f, rcall_scr_hh_get_dev_name, {hh});
    const bool helped = (Flag(Counter(f, 35)) && IsText(dev, "suit")) || (Flag(Counter(f, 66)) && IsText(dev, "hiker"));
    if (!helped) Call(f, rcall_scr_create_quest_notification_new_quest, {quest});
  }
  RC_SET(picked_up_hh, false);
}

void Portrait(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (!B(f, rc_hh_floating_portrait) || Flag(Read(f, "obj_inventory", rc_og_hh_blocked))) return;
  RC_SET(hhfp_x, R(f, rc_cam_x) + R(f, rc_hh_x));
  RC_SET(hhfp_hovered, false);
  const double x = R(f, rc_hhfp_x), y = R(f, rc_hhfp_y);
  if (c.mx >= x && c.mx <= x + R(f, rc_hhfp_w) && c.my >= y && c.my <= y + R(f, rc_hhfp_h)) {
    RC_SET(hhfp_hovered, true);
    Write(f, "obj_input_controller", rc_mouse_ii, CValue(1));
  }
  if (B(f, rc_hhfp_hovered) && Flag(Call(f, rcall_scr_input_lclick_pressed))) {
    Call(f, rcall_scr_open_hh_menu, {f.Self(rc_hh_id), CValue(-1), CValue(true)});
  }
}

void Stopped(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const bool inventoryOpen = Flag(Read(f, "obj_inventory", rc_active));
  if (Is(f, rc_stop_mode, "inventory") && !inventoryOpen && !Exists(f, "obj_black_out")) DriveOn(f);
  RC_SET(hh_floating_portrait, false);
  if (!Is(f, rc_stop_mode, "hh")) return;
  if (!inventoryOpen && !B(f, rc_hh_exists) && !Exists(f, "obj_quest_window") && !Exists(f, "obj_hh_menu")) {
    DriveOn(f);
    RC_SET(hh_floating_portrait, false);
    if (B(f, rc_picked_up_hh)) PickUpQuest(f);
  }
  RC_SET(hh_floating_portrait, false);
  if (!Exists(f, "obj_hh_menu") && !Exists(f, "obj_dialogue") && B(f, rc_hh_exists)) RC_SET(hh_floating_portrait, true);
  Portrait(c);
}

}  // namespace

void GasAndStops(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (Is(f, rc_road_mode, "driving")) GasDrain(f);
  if (Is(f, rc_road_mode, "stopped")) {
    Stopped(c);
  } else {
    RC_SET(kicked_hhs_this_stop, 0);
  }
}

}  // namespace road_step
