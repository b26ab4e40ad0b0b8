// The driver: whether it is drawn in the car, its animation with the idle
// chosen anew at the end of an idle pass (sleepy, at a place, normal), the
// end of a scripted animation after its loops (the bee's lets a bee out of
// the window), the driver standing outside, and the front window's tween.
// Invariant: the idle choice changes only at the end of a pass that ran on
// the idle sprite; a window movement lasts front_window_time frames and the
// bee's window closes again as soon as it is down.
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

namespace {

constexpr double kBeeSprite = 3518;

bool ActiveScreen(const CScriptFrame& f, const char* object) {
  return Exists(f, object) && Flag(Read(f, object, rd_active));
}

void Animation(const CScriptFrame& f) {
  RD_ADD(driver_ii, N(f, rd_driver_is));
  if (!Ge(N(f, rd_driver_ii), N(f, rd_driver_iis))) return;
  f.Self(rd_driver_ii) = CValue(0);
  if (Num(V(f, rd_driver_sprite), -1) == Num(V(f, rd_driver_idle_sprite), -2)) {
    // Without the run record there is no energy to run low.
    const bool sleepy = Exists(f, "obj_stats_controller") && Num(Run(f, rdc_scr_stat_check, {CValue("energy")}), 3) < 3;
    if (sleepy) {
      f.Self(rd_driver_idle_sprite) = V(f, rd_driver_idle_sleepy_sprite);
    } else {
      f.Self(rd_driver_idle_sprite) = V(f, rd_driver_idle_normal_sprite);
      if (Is(f, rd_mode, "destination")) f.Self(rd_driver_idle_sprite) = V(f, rd_driver_idle_dest_sprite);
    }
    f.Self(rd_driver_sprite) = V(f, rd_driver_idle_sprite);
    f.Self(rd_driver_iis) = CValue(SpriteN(f, V(f, rd_driver_sprite)));
  }
  RD_ADD(driver_sprite_loops, 1);
  const double max = N(f, rd_driver_sprite_loops_max, -1);
  if (max == -1 || !Ge(N(f, rd_driver_sprite_loops), max)) return;
  if (Num(V(f, rd_driver_sprite), -1) == kBeeSprite) {
    const CValue bee = Make(f, "obj_bee");
    if (Num(bee, -1) >= 0) f.Of(bee, rd_draw_x) = CValue(240);
    Run(f, rcall_scr_car_window_open);
    f.Self(rd_front_window_mode) = CValue("bee");
  }
  Run(f, rdc_scr_driver_change_sprite, {V(f, rd_driver_idle_sprite), CValue(-1)});
}

void Window(const CScriptFrame& f) {
  if (!B(f, rd_front_window_tween)) return;
  RD_ADD(front_window_t, 1);
  const double t = N(f, rd_front_window_t), time = N(f, rd_front_window_time, 30);
  const double start = N(f, rd_front_window_start), goal = Num(V(f, rd_front_window_goal));
  f.Self(rd_front_window_down) = CValue(Lin(t, start, goal - start, time));
  if (!Ge(t, time)) return;
  f.Self(rd_front_window_tween) = CValue(false);
  f.Self(rd_front_window_t) = CValue(0);
  f.Self(rd_front_window_start) = V(f, rd_front_window_down);
  f.Self(rd_front_window_goal) = CValue(!Flag(V(f, rd_front_window_down)));
  if (Is(f, rd_front_window_mode, "bee")) {
    f.Self(rd_front_window_mode) = CValue("normal");
    Run(f, rdc_scr_car_window_close);
  }
}

}  // namespace

void DriverVisibility(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  const bool hidden = ActiveScreen(f, "obj_explore_menu") || ActiveScreen(f, "obj_junkyard") ||
                      Exists(f, "obj_casino_interface") || Exists(f, "obj_character_creation");
  f.Self(rd_car_draw_driver) = CValue(!hidden && !B(f, rd_driver_outside_draw));
}

void DriverAnimation(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  Animation(f);
  if (B(f, rd_driver_outside_draw)) {
    RD_ADD(driver_outside_ii, N(f, rd_driver_outside_is));
    if (Ge(N(f, rd_driver_outside_ii), N(f, rd_driver_outside_iis))) f.Self(rd_driver_outside_ii) = CValue(0);
  }
  Window(f);
}

}  // namespace road_ambient
