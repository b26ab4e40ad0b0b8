// Drawing the player's car as busy as it gets: the muscle car with all 12
// upgrade slots fitted, three passengers and the driver, six wear slots with
// every overlay, on the real car table, run record and road controller,
// through the scenario harness on the recording device. Each benchmark
// iteration runs the scenario once; its probe times 200 draws in a Draw
// event and reports the median.
// Target: under 1% of a 60 fps frame (167 us).
// Recorded (RelWithDebInfo, the machine busy with other builds): 101-139 us
// (0.6-0.84%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "game/GameRegister.h"
#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/ScenarioHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

CAR_FN(game_end);
CAR_CALL(scr_is_night);

constexpr int kSamples = 200;
std::vector<double> g_draws;  // seconds per draw

QXL_SCRIPT(bench_car_upgrade_sprite) { f.Return(car_kit::Asset(f, "spr_bench_upgrade")); }
QXL_SCRIPT(bench_car_no_answer) {}

void Fit(const CScriptFrame& f) {
  ::Global(ccl_scr_upgrade_get_car_sprite) = CValue::Method(&qxl_Script_bench_car_upgrade_sprite, nullptr);
  ::Global(ccl_scr_is_night) = CValue::Method(&qxl_Script_bench_car_no_answer, nullptr);
  ::Global(cv_CURRENT_CAR) = CValue(2);
  const CValue stats = car_kit::Inst(f, "obj_stats_controller");
  // The run record draws nothing here (this world has no compositor).
  f.Call(cfn_variable_instance_set, {stats, CValue("visible"), CValue(false)});
  f.Of(stats, cv_upg_slots) = CValue(12);
  for (int i = 0; i < 12; ++i) f.Of(stats, cv_upg_id)[i] = CValue(i);
  const int overlays[] = {1, 7, 2, 4, 2, 2};
  f.Of(stats, cv_car_wears) = CValue(6);
  for (int s = 0; s < 6; ++s) {
    f.Of(stats, cv_car_wear)[s] = CValue(s);
    f.Of(stats, cv_car_wear_sprites)[s] = CValue(overlays[s]);
    for (int j = 0; j < overlays[s]; ++j) f.Of(stats, cv_car_wear_alpha)[s][j] = CValue(0.5);
  }
  const CValue upgrades = car_kit::Inst(f, "obj_upgrade_list");
  const char* names[] = {"dirt", "duct_tape", "dust", "scratches", "rust", "mud"};
  for (int k = 0; k < 6; ++k) {
    f.Of(upgrades, cv_car_wear)[k] = CValue(names[k]);
    for (int j = 0; j < overlays[k]; ++j) {
      f.Of(upgrades, cv_car_wear_sprite)[k][j] =
          car_kit::Asset(f, ("spr_wear_2_" + std::string(names[k]) + "_" + std::to_string(j)).c_str());
    }
  }
  const CValue road = car_kit::Inst(f, "obj_road_controller");
  const CValue passenger = car_kit::Asset(f, "spr_bench_passenger");
  f.Of(road, cv_hide_dest_hhs) = CValue(true);
  f.Of(road, cv_front_seat_hhs) = CValue(1);
  f.Of(road, cv_back_seat_hhs) = CValue(2);
  for (int i = 0; i < 2; ++i) {
    f.Of(road, cv_front_seat_hh_sprite)[i] = passenger;
    f.Of(road, cv_front_seat_hh_ii)[i] = CValue(i);
    f.Of(road, cv_back_seat_hh_sprite)[i] = passenger;
    f.Of(road, cv_back_seat_hh_ii)[i] = CValue(i);
  }
  f.Of(road, cv_tire_in_tire_holder) = CValue(true);
  f.Of(road, cv_race_number_draw) = CValue(true);
  f.Of(road, cv_roof_rack_filled) = CValue(true);
  f.Of(road, cv_driver_sprite) = car_kit::Asset(f, "spr_driver_idle");
}

// The run record's creation makes an introspection deck; this world's is empty.
CAR_VAR(deck);
CAR_VAR(tags);
CAR_VAR(discard_pile_setup);
CAR_FN(ds_list_create);
CAR_CALL(struct_introspection_deck);
QXL_CONSTRUCTOR(bench_car_deck) {
  f.Self(cv_deck) = f.Call(cfn_ds_list_create);
  f.Self(cv_tags) = f.Call(cfn_ds_list_create);
  f.Self(cv_discard_pile_setup) = CValue::Method(&qxl_Script_bench_car_no_answer, f.self);
}
QXL_EVENT(obj_bench_car_services, Create, 0) {
  ::Global(ccl_struct_introspection_deck) = CValue::Method(&qxl_Script_bench_car_deck, nullptr);
}

int g_frame = 0;

QXL_EVENT(obj_zz_bench_car, Create, 0) { g_frame = 0; }

QXL_EVENT(obj_zz_bench_car, Step, 2) {
  if (++g_frame == 1) Fit(f);
}

QXL_EVENT(obj_zz_bench_car, Draw, 0) {
  if (g_frame != 2) return;
  const CValue road = car_kit::Inst(f, "obj_road_controller");
  for (int s = 0; s < kSamples; ++s) {
    const Clock::time_point start = Clock::now();
    QXL_WITH(w, f, road) {
      w.Call(qxl_Script_scr_draw_car, {CValue(160), CValue(120), CValue(2), CValue(0), CValue(1), CValue(1), CValue(30),
                                       CValue(2), CValue(true), CValue(0.5), CValue(16777215), CValue(false)});
    }
    g_draws.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  f.Call(cfn_game_end);
}

void BM_DrawTheBusiestCar(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state,
      [] {
        const ScenarioResult r = Scenario_Run("bench/car_draw/car_draw.scenario");
        return r.ok && r.exitCode == 0 ? std::string() : r.error + r.console;
      },
      &g_draws, kSamples);
  state.counters["draw_us"] = median * 1e6;
  state.counters["share_of_60fps_pct"] = median * 60 * 100;
}
BENCHMARK(BM_DrawTheBusiestCar)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
