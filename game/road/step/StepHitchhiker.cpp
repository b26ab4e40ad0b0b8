// The hitchhiker at the roadside: the player's answer to the stop question,
// the waiting hitchhiker's animation, and the pick-up screens once the
// greeting dialogue is over.
// Invariant: the stop buttons are destroyed in the frame of any answer; the
// first roadside animation plays once before its loop.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

constexpr int kRoadsideIntroSprite = 2917, kRoadsideLoopSprite = 2915;

void Answer(const CScriptFrame& f) {
  if (!B(f, rc_hh_active)) return;
  const CValue buttons = f.Self(rc_hh_close_buttons).Get();
  const bool live = IsNumber(buttons) && buttons.Real() >= 0 && f.Call(rfn_instance_exists, {buttons}).Bool();
  // Buttons that have not set up their answer yet have given none.
  if (!live || !f.Call(rfn_variable_instance_exists, {buttons, CValue("choice")}).Bool()) return;
  const CValue choice = f.Of(buttons, rc_choice).Get();
  if (IsText(choice, "none") || choice.IsUndefined()) return;
  if (IsText(choice, "stop")) {
    Call(f, rcall_scr_car_stop, {CValue("hh")});
    Call(f, rcall_scr_car_window_open);
    RC_SET(hh_active, false);
  } else if (IsText(choice, "leave")) {
    const CValue hh = At(f, rc_road_sign_id, int(R(f, rc_hh_sign_number)));
    const CValue sprite = Call(f, rcall_scr_hh_get_sprite, {hh, CValue("hitch"), CValue(0)});
    Call(f, rcall_scr_create_road_temp_object, {sprite, CValue(480), CValue(0), CValue(false)});
    RC_SET(hh_active, false);
    // Only a pass with nobody aboard counts.
    const CValue riders = Read(f, "obj_social_ui", rc_hhs);
    if (IsNumber(riders) && Eq(riders.Real(), 0)) {
      const CValue stats = Obj(f, "obj_stats_controller");
      if (Exists(f, "obj_stats_controller")) {
        f.Of(stats, rc_counter)[6] = CValue(Num(Counter(f, 6)) + 1);
        Call(f, rcall_scr_stats_controller_update_stats);
      }
    }
  }
  f.Call(rfn_instance_destroy, {buttons});
}

void RoadsideAnimation(const CScriptFrame& f) {
  if (!B(f, rc_hh_exists)) return;
  RC_SET(hh_ii, R(f, rc_hh_ii) + R(f, rc_hh_is));
  if (!Ge(R(f, rc_hh_ii), R(f, rc_hh_iis))) return;
  RC_SET(hh_ii, 0);
  if (Eq(R(f, rc_hh_sprite, -1), kRoadsideIntroSprite)) {
    RC_SET(hh_sprite, kRoadsideLoopSprite);
    RC_SET(hh_iis, SpriteN(f, CValue(kRoadsideLoopSprite)));
  }
}

void PickUpScreens(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (!B(f, rc_hh_intro) || Exists(f, "obj_dialogue")) return;
  Call(f, rcall_scr_inventory_open);
  Call(f, rcall_scr_open_hh_menu, {f.Self(rc_hh_id), CValue(-1), CValue(true)});
  Make(f, "obj_hh_pickup_message");
  RC_SET(hh_intro, false);
  if (c.gamepad) Write(f, "obj_input_controller", rc_gamepad_screen_focus, CValue("right"));
}

}  // namespace

void Hitchhiker(const Ctx& c) {
  Answer(c.f);
  RoadsideAnimation(c.f);
  PickUpScreens(c);
}

}  // namespace road_step
