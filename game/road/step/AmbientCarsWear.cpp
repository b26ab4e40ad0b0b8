// Two small per-frame jobs: the scripted cars (placed by their identifier
// where it says so, updated every frame, all dropped after the clearing timer) and the car's wear from where it drives
// and from the weather, with the fog overlay's fade.
// Invariant: with no scripted car nothing is touched, not even the arrays
// (they may not exist yet); rain on a rough road rusts without washing.
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

CVariableBinding scripted_car_x{"x"}, scripted_car_identifier{"controlled_car_identifier"};

void ScriptedCars(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  // The count is read again before each car: an update may add or drop cars.
  for (int32_t i = 0; i < int32_t(N(f, rd_controlled_cars)); ++i) {
    const CValue car = At(f, rd_controlled_car, i);
    // Two identifiers place their car themselves: one follows the pointer, one keeps the middle of the view.
    const CValue id = At(f, scripted_car_identifier, i);
    if (car.Obj() != nullptr && IsText(id, "mouse_car")) f.Of(car, scripted_car_x) = CValue(c.mx);
    if (car.Obj() != nullptr && IsText(id, "center_car")) f.Of(car, scripted_car_x) = CValue(240);
    Game_CallMember(f, car, rd_update);
  }
  if (!B(f, rd_clear_controlled_car_timer_active)) return;
  RD_ADD(ccc_t, 1);
  if (!Ge(N(f, rd_ccc_t), N(f, rd_ccc_time, 240))) return;
  f.Self(rd_ccc_t) = CValue(0);
  f.Self(rd_clear_controlled_car_timer_active) = CValue(false);
  Run(f, rdc_scr_road_controller_clear_cars);
}

void WearAndFog(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  constexpr int kDirt = 0, kDust = 2, kRust = 4;
  auto wear = [&](const CVariableBinding& script, int kind, double amount) {
    Run(f, script, {CValue(kind), CValue(amount)});
  };
  const bool rough = Is(f, rd_road_type, "rough");
  if (Is(f, rd_road_mode, "driving") && Is(f, rd_mode, "road") && Is(f, rd_road_env, "desert")) {
    wear(rdc_scr_car_wear_inc, kDust, 0.00005);
  }
  if (rough) wear(rdc_scr_car_wear_inc, kDirt, 0.000000005);
  if (Is(f, rd_weather, "rain")) {
    wear(rdc_scr_car_wear_inc, kRust, 0.000005);
    if (!rough) {
      wear(rdc_scr_car_wear_dec, kDirt, 0.0002);
      wear(rdc_scr_car_wear_dec, kDust, 0.0002);
    }
  }
  if (Is(f, rd_weather, "fog")) {
    f.Self(rd_forest_shadow_alpha) = CValue(0);
    if (N(f, rd_fog_alpha) < 1) RD_ADD(fog_alpha, 0.01);
  } else if (N(f, rd_fog_alpha) > 0) {
    RD_ADD(fog_alpha, -0.01);
  }
}

}  // namespace road_ambient
