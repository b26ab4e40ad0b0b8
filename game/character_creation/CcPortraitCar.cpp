// The portrait page's and the car page's input, with the per-step advance of
// a carousel turn.
// Invariants: a turn only starts from idle; the car in front changes at
// half the turn and the car in use with its upgrades at its end; the
// portrait choice is off while the gamepad cursor stands on the next button.
#include <tuple>

#include "game/character_creation/CcKit.h"
#include "game/character_creation/CcScreen.h"

namespace cc_pages {

using namespace cc_kit;

// Numeric read of a field of self. A field that was never set, or that holds text or an array,
// counts as 0.
double S(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

// Records the choice in three places: on the screen for its own drawing, in the stats controller
// for the run, and as the sprite of the skill screen. The flash timer goes back to 0 here and
// CcPortrait_Input advances it later in the same step. The caller must pass a real index, not -1,
// because the value also indexes rw_portrait.
void ChoosePortrait(const CScriptFrame& f, int32_t hovered) {
  f.Self(ccv_portrait_flash) = CValue(true);
  f.Self(ccv_portrait_flash_t) = CValue(0);
  f.Self(ccv_portrait_selected) = CValue(hovered);
  // Back to the first frame, so that Animate plays the circle again, each time at a random quarter
  // turn.
  f.Self(ccv_pc_ii) = CValue(0);
  f.Self(ccv_pc_angle) = CValue(Choose4(f));
  const CValue stats = Obj(f, "obj_stats_controller");
  f.Of(stats, ccv_rw_portrait_current) = CValue(hovered);
  f.Of(Obj(f, "obj_skill_ui"), ccv_player_sprite) = f.Of(stats, ccv_rw_portrait)[hovered].Get();
  SfxTag(f, "sfx_pen_circle", CValue(false), CValue(false));
}

// Picks the neighbouring car with wrap-around and starts the carousel. With 5 cars, +1 from car 4
// gives 5 and becomes 0, while -1 from car 0 becomes 4. One correction is enough because dir is
// only ever -1 or 1. car_selected stays as it is here; AdvanceTurn changes it later.
void Turn(const CScriptFrame& f, int dir) {
  SfxNamed(f, "sfx_ui_click", CValue(false));
  const int32_t cars = f.Self(ccv_cars).Int();
  int32_t c = f.Self(ccv_car_selected).Int() + dir;
  if (c < 0) c = cars - 1;
  if (c > cars - 1) c = 0;
  f.Self(ccv_car_to_be_selected) = CValue(c);
  f.Call(qxl_Script_scr_cc_cars_start_tween);
}

// Moves every car one step along its way. Positions and colours are worked out from the stored
// start values and the timer, not from the previous step, so no error builds up over a turn.
void AdvanceTurn(const CScriptFrame& f) {
  const double t = S(f, ccv_car_tween_rotation_t) + 1, time = S(f, ccv_car_tween_rotation_time);
  f.Self(ccv_car_tween_rotation_t) = CValue(t);
  const int32_t cars = f.Self(ccv_cars).Int(), to = f.Self(ccv_car_to_be_selected).Int();
  const CValue on = f.Self(ccv_car_col_selected).Get(), back = f.Self(ccv_car_col_back).Get();
  for (int32_t i = 0; i < cars; ++i) {
    // The same easing serves x and y, each given as its current, start and goal field. The script
    // takes the change, not the goal: from 100 to 40 it gets -60.
    for (auto [now, start, goal] : {std::tuple{&ccv_car_x, &ccv_car_x_start, &ccv_car_x_goal},
                                    std::tuple{&ccv_car_y, &ccv_car_y_start, &ccv_car_y_goal}}) {
      const double a = Num(f.Self(*start)[i].Get()), b = Num(f.Self(*goal)[i].Get());
      f.Self(*now)[i] = Call(f, ccc_scr_tween_ease_in_out_back, {CValue(t), CValue(a), CValue(b - a), CValue(time)});
    }
    // The incoming car fades to the front colour and all others to the back colour; the share t /
    // time reaches 1 on the last step.
    f.Self(ccv_car_blend)[i] =
        f.Call(ccfn_merge_color, {f.Self(ccv_car_blend_start)[i].Get(), i == to ? on : back, CValue(t / time)});
  }
  // With a time of 60 the front car changes at t = 30. Later steps of the turn write the same
  // value again.
  if (t >= time * 0.5) f.Self(ccv_car_selected) = CValue(to);
  // What follows runs once per turn, on its last step, because clearing car_tween_rotation stops
  // CcCar_Input from calling in again.
  if (t < time) return;
  f.Self(ccv_car_tween_rotation) = CValue(false);
  const CValue road = Obj(f, "obj_road_controller");
  f.Of(road, ccv_car_angle) = CValue(Num(f.Of(road, ccv_car_angle).Get()) - 6);
  // The upgrades script is called with true before the car id changes and again at the end with
  // the inverse of the check box. The last call decides, so a checked box ends the turn with
  // false.
  f.Call(qxl_Script_scr_cc_car_set_upgrades, {CValue(true)});
  Call(f, ccc_scr_change_car_id, {CValue(to)});
  f.Self(ccv_show_new_car_check_box) = CValue(Flag(f.Self(ccv_last_car_exists)[to].Get()));
  SfxTag(f, "sfx_cc_car_swap");
  f.Call(qxl_Script_scr_cc_car_set_upgrades, {CValue(!Flag(f.Self(ccv_new_car_check_box_checked).Get()))});
}

}  // namespace cc_pages

// Settles which portrait is hovered first, since the marker, the choice and the cursor below all
// depend on it.
void CcPortrait_Input(const CScriptFrame& f, const CcStep& s) {
  using namespace cc_kit;
  using namespace cc_pages;
  f.Self(ccv_portrait_hovered) = CValue(-1);
  const int32_t portraits = f.Self(ccv_portraits).Int();
  if (s.gp && !Flag(f.Self(ccv_gp_typing).Get())) {
    int32_t h = f.Self(ccv_gp_portrait_hovered).Int();
    if (Pressed(f, "left")) --h;
    if (Pressed(f, "right")) ++h;
    if (Pressed(f, "down")) f.Self(ccv_gp_portrait_next) = CValue(true);
    if (Pressed(f, "up")) f.Self(ccv_gp_portrait_next) = CValue(false);
    // The portrait cursor stops at the ends instead of wrapping as the cars do: with 6 portraits,
    // right on 5 stays on 5.
    h = h < 0 ? 0 : h > portraits - 1 ? portraits - 1 : h;
    f.Self(ccv_gp_portrait_hovered) = CValue(h);
  }
  const double y = S(f, ccv_ptb_y), w = S(f, ccv_ptb_w), h = S(f, ccv_ptb_h);
  int32_t hovered = -1;
  for (int32_t i = 0; i < portraits; ++i) {
    // The slide is added so that the hit boxes move with the page while it glides in.
    const double x = s.slide + Num(f.Self(ccv_ptb_x)[i].Get());
    if (In(s.mx, s.my, x, y, x + w, y + h)) hovered = i;
    // Under gamepad control the stored cursor replaces whatever the pointer hit. With no portraits
    // the loop never runs and hovered stays -1.
    if (s.gp) hovered = f.Self(ccv_gp_portrait_hovered).Int();
  }
  f.Self(ccv_portrait_hovered) = CValue(hovered);
  const bool onNext = Flag(f.Self(ccv_gp_portrait_next).Get()) && s.gp;
  if (s.gp && hovered != -1) {
    if (onNext) {
      CcMarkNextButton(f);
    } else {
      const double x = s.slide + Num(f.Self(ccv_ptb_x)[hovered].Get());
      f.Self(ccv_marker_active) = CValue(true);
      f.Self(ccv_gp_marker_x1) = CValue(x + 4);
      f.Self(ccv_gp_marker_y1) = CValue(y + 4);
      f.Self(ccv_gp_marker_x2) = CValue(x + w - 4);
      f.Self(ccv_gp_marker_y2) = CValue(y + h - 4);
    }
  }
  // Only raises the button's flag. PageChanges has already run in this step, so the page turns on
  // a later one.
  if (onNext && Pressed(f, "accept")) f.Of(f.Self(ccv_next_button).Get(), ccv_clicked) = CValue(true);
  if (hovered != -1 && !onNext) {
    Pointer(f);
    f.Self(ccv_hovering) = CValue(true);
    if (s.click || (s.gp && Pressed(f, "accept"))) ChoosePortrait(f, hovered);
  }
  // Runs after the choice, so a new flash already advances in the step that started it. The tween
  // gets start 1 and change -1, which takes the alpha from 1 towards 0.
  if (Flag(f.Self(ccv_portrait_flash).Get())) {
    const double t = S(f, ccv_portrait_flash_t) + 1, time = S(f, ccv_portrait_flash_time);
    f.Self(ccv_portrait_flash_t) = CValue(t);
    f.Self(ccv_portrait_flash_alpha) =
        Call(f, ccc_scr_tween_in_out_sin, {CValue(t), CValue(1), CValue(-1), CValue(time)});
    if (t >= time) f.Self(ccv_portrait_flash) = CValue(false);
  }
}

// Input comes first, then the turn, then the check box, so a turn that ends in this step already
// decides whether the box is shown.
void CcCar_Input(const CScriptFrame& f, const CcStep& s) {
  using namespace cc_kit;
  using namespace cc_pages;
  f.Self(ccv_car_left_hovered) = CValue(false);
  f.Self(ccv_car_right_hovered) = CValue(false);
  // During a turn the arrows neither light up nor take clicks; both flags were cleared above.
  if (!Flag(f.Self(ccv_car_tween_rotation).Get())) {
    const bool left = In(s.mx, s.my, s.slide + S(f, ccv_car_left_x1), S(f, ccv_car_left_y1),
                         s.slide + S(f, ccv_car_left_x2), S(f, ccv_car_left_y2));
    const bool right = In(s.mx, s.my, s.slide + S(f, ccv_car_right_x1), S(f, ccv_car_right_y1),
                          s.slide + S(f, ccv_car_right_x2), S(f, ccv_car_right_y2));
    f.Self(ccv_car_left_hovered) = CValue(left);
    f.Self(ccv_car_right_hovered) = CValue(right);
    if (left || right) Pointer(f);
    if (s.click && left) Turn(f, -1);
    if (s.click && right) Turn(f, 1);
  }
  if (s.gp && !Flag(f.Self(ccv_gp_typing).Get())) {
    // Read again instead of reusing the test above, because a click there may have started a turn
    // in this same step.
    if (!Flag(f.Self(ccv_car_tween_rotation).Get())) {
      if (Pressed(f, "left")) Turn(f, -1);
      if (Pressed(f, "right")) Turn(f, 1);
    }
    if (Pressed(f, "down")) f.Self(ccv_gp_car_next) = CValue(true);
    if (Pressed(f, "up")) f.Self(ccv_gp_car_next) = CValue(false);
    if (Flag(f.Self(ccv_gp_car_next).Get())) {
      CcMarkNextButton(f);
      if (Pressed(f, "accept")) f.Of(f.Self(ccv_next_button).Get(), ccv_clicked) = CValue(true);
    }
  }
  if (Flag(f.Self(ccv_car_tween_rotation).Get())) AdvanceTurn(f);
  f.Self(ccv_new_car_check_box_hovered) = CValue(false);
  // AdvanceTurn sets this for the car that came to the front, so the box takes no input for a car
  // without a last_car_exists entry.
  if (!Flag(f.Self(ccv_show_new_car_check_box).Get())) return;
  const double x = s.slide + S(f, ccv_new_car_check_box_x), y = S(f, ccv_new_car_check_box_y);
  bool hover = In(s.mx, s.my, x, y, x + S(f, ccv_check_box_w), y + S(f, ccv_check_box_h));
  if (hover) Pointer(f);
  // The box has no gamepad cursor position of its own: it counts as hovered throughout and answers
  // to "action", which leaves "accept" to the next button. The pointer cursor was set above, so
  // this does not change it.
  if (s.gp) hover = true;
  f.Self(ccv_new_car_check_box_hovered) = CValue(hover);
  if (hover && (s.click || (s.gp && Pressed(f, "action")))) {
    SfxNamed(f, "sfx_ui_click", CValue(false));
    const bool checked = !Flag(f.Self(ccv_new_car_check_box_checked).Get());
    f.Self(ccv_new_car_check_box_checked) = CValue(checked);
    // The script takes the opposite of the check mark, as at the end of AdvanceTurn.
    f.Call(qxl_Script_scr_cc_car_set_upgrades, {CValue(!checked)});
  }
}
