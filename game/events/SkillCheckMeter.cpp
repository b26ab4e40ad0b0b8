// The skill check meter obj_skill_check: a bar with a target zone and a
// pointer that sweeps between its ends; a click or the space key stops it
// for a moment and says whether the pointer stood in the zone.
// Invariants: the pointer turns back inside the bar in the step it reaches
// an end, so a press is judged where the pointer stands after the turn;
// `pressed` and `clear` only ever become true (the owner reads and destroys
// the meter); a click the meter takes is cleared for everyone after it.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"

namespace skill_check_meter {

using event_kit::Num;

constexpr int kSpaceKey = 32;
constexpr int kBlack = 0;
constexpr int kGreen = 32768;
constexpr int kWhite = 16777215;

}  // namespace skill_check_meter

QXL_EVENT(obj_skill_check, Create, 0) {
  f.Self(evv_w) = CValue(200);
  f.Self(evv_h) = CValue(32);
  f.Self(evv_skill_w) = CValue(4);
  f.Self(evv_skill_x) = CValue(0);
  f.Self(evv_pointer_x) = CValue(4);
  f.Self(evv_pointer_speed) = CValue(8);
  f.Self(evv_pressed) = CValue(false);
  f.Self(evv_clear) = CValue(false);
}

QXL_EVENT(obj_skill_check, Step, 0) {
  using skill_check_meter::Num;
  const double half = Num(f.Self(evv_w)) / 2;
  double speed = Num(f.Self(evv_pointer_speed));
  double pointer = Num(f.Self(evv_pointer_x)) + speed;
  if (pointer <= -half || pointer >= half) {
    speed = -speed;
    pointer += speed;
  }
  f.Self(evv_pointer_speed) = CValue(speed);
  f.Self(evv_pointer_x) = CValue(pointer);
  const bool click = Game_CallByName(f, evc_scr_input_lclick_pressed).Bool();
  if (click || f.Call(evf_keyboard_check_pressed, {CValue(skill_check_meter::kSpaceKey)}).Bool()) {
    f.Call(evf_mouse_clear, {CValue(1)});
    f.Self(evv_pressed) = CValue(true);
    const double zone = Num(f.Self(evv_skill_x)), zoneHalf = Num(f.Self(evv_skill_w)) / 2;
    if (pointer >= zone - zoneHalf && pointer <= zone + zoneHalf) f.Self(evv_clear) = CValue(true);
  }
}

QXL_EVENT(obj_skill_check, Draw, 64) {
  using namespace skill_check_meter;
  const double x = Num(event_kit::Get(f, f.SelfValue(), "x")), y = Num(event_kit::Get(f, f.SelfValue(), "y"));
  const double hw = Num(f.Self(evv_w)) / 2, hh = Num(f.Self(evv_h)) / 2;
  const double zone = Num(f.Self(evv_skill_x)), zoneHalf = Num(f.Self(evv_skill_w)) / 2;
  const double pointer = Num(f.Self(evv_pointer_x));
  auto rect = [&](double x1, double y1, double x2, double y2, bool outline) {
    f.Call(evf_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(outline)});
  };
  f.Call(evf_draw_set_colour, {CValue(kBlack)});
  rect(x - hw, y - hh, x + hw, y + hh, false);
  f.Call(evf_draw_set_colour, {CValue(kGreen)});
  rect(x + zone - zoneHalf, y - hh + 1, x + zone + zoneHalf, y + hh, false);
  f.Call(evf_draw_set_colour, {CValue(kWhite)});
  f.Call(evf_draw_line, {CValue(x + pointer), CValue(y - hh), CValue(x + pointer), CValue(y + hh)});
  rect(x - hw, y - hh, x + hw, y + hh, true);
}
