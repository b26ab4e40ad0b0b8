// The radial car menu while the scene runs: the gas needle's easing, which
// option list the menu shows, the open request, and while the menu is
// active the availability of each shown option and the opening and closing
// animations. The open menu's pointing and choice follow in the next stage.
// Invariant: each animation lasts cm_tween_time frames and changes state in
// the frame that reaches it; a closing always starts from the resting
// offsets, and its end leaves the menu closed with every icon reset.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;
using namespace car_menu;

namespace {

constexpr int kOpenSound = 527;

void GasNeedle(const CScriptFrame& f) {
  const CValue goal = Call(f, cmc_scr_gas_meter_angle, {Read(f, "obj_stats_controller", rc_gas)});
  // Without the gauge's script the last goal stands.
  if (IsNumber(goal)) f.Self(cmv_gas_meter_angle_goal) = CValue(Num(goal));
  const double angle = R(f, rc_gas_meter_angle), target = R(f, cmv_gas_meter_angle_goal, angle);
  RC_SET(gas_meter_angle, angle - (angle - target) * R(f, rc_gas_meter_multiplier));
}

void ChooseMode(const CScriptFrame& f) {
  int mode = Is(f, rc_mode, "road") ? 1 : Is(f, rc_mode, "side_stop") ? 2 : 0;
  if (Flag(Counter(f, 42))) mode = 4;
  if (Exists(f, "obj_black_out")) mode = 3;
  RC_SET(cm_mode, mode);
}

bool OpenRequested(const CScriptFrame& f) {
  if (!Flag(Call(f, cmc_scr_can_open_car_menu))) return false;
  if (TutorialWaits(f)) return false;
  return Flag(Call(f, cmc_scr_car_clicked)) || Pressed(f, "car_menu");
}

void Open(const CScriptFrame& f) {
  Write(f, "obj_glovebox_lid", cmv_gp_gb_mode, CValue(false));
  Write(f, "obj_stats_controller", cmv_gp_status_mode, CValue(false));
  if (IsText(Read(f, "obj_glovebox_lid", rc_mode), "opened")) Call(f, cmc_scr_gb_close);
  DestroyAll(f, "obj_car_menu_tutorial_simplified");
  if (Exists(f, "obj_black_out")) {
    const CValue m = Read(f, "obj_black_out", rc_mode);
    if (!IsText(m, "none") && !IsText(m, "tweening")) return;
  }
  RC_SET(cm_active, true);
  Call(f, cmc_scr_tutorial_action_done, {CValue("car_menu_open_wait")});
  Call(f, rcall_scr_sfx_play, {CValue(kOpenSound), CValue(), CValue()});
  RC_SET(cm_tween_t, 0);
  RC_SET(cm_active_mode, "tween_in");
}

bool Available(const CScriptFrame& f, const CValue& name, bool was) {
  if (IsText(name, "sleep")) {
    double cost = Stat(f, cmv_car_rest_durability_cost, 1);
    if (HasItem(f, "tent") || HasAilment(f, "camping") || HasUpgrade(f, "tent_rack")) cost = 0;
    return StatNow(f, "durability") >= cost;
  }
  if (IsText(name, "walk")) {
    return StatNow(f, "energy") >= Stat(f, cmv_bo_walk_energy_cost, 5) &&
           StatNow(f, "money") >= Stat(f, cmv_bo_walk_money_cost, 30);
  }
  if (IsText(name, "tow")) return StatNow(f, "money") >= Stat(f, cmv_bo_tow_money_cost, 50);
  return was;
}

double Ease(const CScriptFrame& f, ScriptFunction tween, double t, double from, double change, double time) {
  return Num(f.Call(tween, {CValue(t), CValue(from), CValue(change), CValue(time)}));
}

// Every slot's offset between its resting place and the fan's centre.
void Fan(const CScriptFrame& f, ScriptFunction tween, double t, double time, bool out) {
  const int m = Mode(f);
  const double cx = R(f, rc_cm_tween_center_x), cy = R(f, rc_cm_tween_center_y);
  for (int j = 0, n = Count(f); j < n; ++j) {
    const double gx = Num(Slot(f, rc_cm_goal_x, m, j)), gy = Num(Slot(f, rc_cm_goal_y, m, j));
    const double fromX = out ? gx : cx, toX = out ? cx : gx, fromY = out ? gy : cy, toY = out ? cy : gy;
    f.Self(rc_cm_x)[m][j] = CValue(Ease(f, tween, t, fromX, toX - fromX, time));
    f.Self(rc_cm_y)[m][j] = CValue(Ease(f, tween, t, fromY, toY - fromY, time));
  }
}

void Animate(const CScriptFrame& f) {
  const double time = R(f, rc_cm_tween_time, 30), frames = R(f, rc_cm_radial_iis) - 1;
  if (Is(f, rc_cm_active_mode, "tween_in")) {
    const double t = R(f, rc_cm_tween_t) + 1;
    RC_SET(cm_tween_t, t);
    RC_SET(cm_alpha, Ease(f, qxl_Script_scr_tween_out_exp, t, 0, 1, time));
    RC_SET(cm_radial_ii, Ease(f, qxl_Script_scr_tween_in_lin, t, 0, frames, time));
    Fan(f, qxl_Script_scr_tween_ease_out_circ, t, time, false);
    if (Ge(t, time)) {
      RC_SET(cm_active_mode, "normal");
      RC_SET(cm_tween_t, 0);
    }
  }
  if (Is(f, rc_cm_active_mode, "tween_out")) {
    const double t = R(f, rc_cm_tween_t) + 1;
    RC_SET(cm_tween_t, t);
    RC_SET(cm_alpha, Ease(f, qxl_Script_scr_tween_in_lin, t, 1, -1, time));
    RC_SET(cm_radial_ii, Ease(f, qxl_Script_scr_tween_in_lin, t, frames, -frames, time));
    Fan(f, qxl_Script_scr_tween_ease_in_circ, t, time, true);
    if (Ge(t, time)) {
      RC_SET(cm_active, false);
      RC_SET(cm_tween_t, 0);
      RC_SET(cm_option_hovered, -1);
      const int m = Mode(f);
      for (int j = 0, n = Count(f); j < n; ++j) {
        f.Self(rc_cm_option_ii)[m][j] = CValue(0);
        f.Self(rc_cm_option_blend)[m][j] = CValue(kWhite);
        f.Self(rc_cm_option_blend_t)[m][j] = CValue(0);
      }
    }
  }
}

}  // namespace

void CarMenuOpening(const Ctx& c) {
  const CScriptFrame& f = c.f;
  GasNeedle(f);
  ChooseMode(f);
  if (OpenRequested(f)) Open(f);
  if (!B(f, rc_cm_active)) return;
  const int m = Mode(f);
  for (int j = 0, n = Count(f); j < n; ++j) {
    const CValue was = Slot(f, rc_cm_o_available, m, j);
    f.Self(rc_cm_o_available)[m][j] = CValue(Available(f, Slot(f, rc_cm_o, m, j), Flag(was) || was.IsUndefined()));
  }
  Animate(f);
}

}  // namespace road_step
