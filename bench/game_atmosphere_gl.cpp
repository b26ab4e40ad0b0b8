// A full scene's strips on the GL device: 14 strips (two on each of layers 1
// to 7) holding 400 standing sprites, drawn each frame through the wind
// shader with depth testing as the road scene draws them, against the same
// 400 sprites drawn plainly (goal: at most 1.5 x). Each iteration runs the
// game for 150 frames and takes the median of frames 31-150; a frame ends
// only once llvmpipe has rasterised it (one pixel of the back buffer is read
// back), so the shader's work is in the figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/GLPixelWait.h"
#include "bench/RunMedian.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "game/scenery/weather/AtmosKit.h"
#include "tests/game/ScenarioHarness.h"

QXL_DECLARE_SCRIPT(scr_layer_draw_bg_strips);

namespace {

bool g_plain = false;
QXL_VAR(bench_strip_sprites);
QXL_FUNCTION_NAMED(bench_instance_change, "instance_change");
QXL_FUNCTION_NAMED(bench_shader_get_uniform, "shader_get_uniform");

CValue Bare(const CScriptFrame& f, const char* object) {
  const CValue made =
      f.Call(afn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_bench_blank")});
  QXL_WITH(w, f, made) { w.Call(bench_instance_change, {Game_ObjectIndex(f, object), CValue(false)}); }
  return made;
}

// Waits until the frame's pixels have landed, so a frame's time covers the
// rasteriser; without a device there is no frame to time.
std::unique_ptr<CGLPixelWait> g_pixelWait;
bool WaitForPixels() {
  if (GR_Device() == nullptr) return false;
  if (!g_pixelWait) g_pixelWait = std::make_unique<CGLPixelWait>();
  g_pixelWait->WaitForBackBuffer();
  return true;
}

}  // namespace

QXL_EVENT(obj_bench_strips, Create, 0) {
  Global(var_DEBUG_COMMANDS) = CValue(false);
  const CValue road = Bare(f, "obj_road_controller");
  const double speeds[] = {0.00125, 0.025, 0.04, 0.08, 0.1, 0.15, 0.5, 1, 1, 1.5};
  for (int32_t l = 0; l < 10; ++l) {
    f.Of(road, at_bg_layer_speed)[l] = CValue(speeds[l]);
    f.Of(road, at_bg_layer_horizon_y)[l] = CValue(120 + 12 * l);
  }
  f.Of(road, var_road_y_start) = CValue(200);
  f.Of(road, var_road_y) = CValue(200);
  f.Of(road, var_mountain_trail_y_extra) = CValue(0);
  f.Of(road, at_mode) = CValue("road");
  f.Of(road, at_is_night) = CValue(false);
  f.Of(road, at_wind_strength) = CValue(0.5);
  f.Of(road, at_tree_wind) = CValue(0);
  const CValue shader = Game_ObjectIndex(f, "shd_road_tree_wind");
  const std::pair<const CVariableBinding*, const char*> handles[] = {
      {&at_u_wind_time, "time"}, {&at_u_wind_strength, "wind_strength"}, {&var_u_wind, "wind"},
      {&var_u_wind_x, "wind_x"}, {&var_u_uv_sides, "uv_sides"},          {&var_u_extra_z, "extra_z"}};
  for (const auto& [field, name] : handles) f.Of(road, *field) = f.Call(bench_shader_get_uniform, {shader, name});
  Global(var_bench_strip_sprites) = f.Call(afn_array_create, {CValue(0)});
  const CValue tree = Game_ObjectIndex(f, "spr_bench_tree"), house = Game_ObjectIndex(f, "spr_bench_house");
  int32_t made = 0;
  for (int32_t s = 0; s < 14; ++s) {
    const CValue strip = Bare(f, "obj_bg_strip");
    f.Of(strip, at_bg_layer) = CValue(1 + s / 2);
    f.Of(strip, var_layer_z) = CValue((s % 2) * 1000);
    // The strip's own steps: alive, full (its right end far past the edge), no water.
    for (const CVariableBinding* flag : {&var_dead, &var_water_1, &var_water_2, &var_water_3, &var_remove_left}) {
      f.Of(strip, *flag) = CValue(false);
    }
    f.Of(strip, var_right_x) = CValue(4000);
    f.Of(strip, var_edge_w) = CValue(100);
    f.Of(strip, at_part_list) = f.Call(afn_ds_list_create);
    f.Of(strip, at_dynamic_sprites) = f.Call(afn_ds_list_create);
    const int32_t count = s < 8 ? 29 : 28;  // 8 x 29 + 6 x 28 = 400
    for (int32_t k = 0; k < count; ++k, ++made) {
      const CValue sprite = New(
          f, CValue::Method(&qxl_Script_struct_bg_sprite, nullptr),
          {k % 3 == 0 ? house : tree, CValue((k * 17 + s * 7) % 480), CValue(0), CValue(1 + s / 2), strip, CValue(0)});
      Var(sprite, var_wind) = CValue(k % 3 != 0);
      f.Call(afn_ds_list_add, {f.Of(strip, at_dynamic_sprites), sprite});
      Global(var_bench_strip_sprites)[made] = sprite;
    }
  }
}

QXL_EVENT(obj_bench_strips, Draw, 0) {
  const CValue road = Game_ObjectIndex(f, "obj_road_controller");
  if (!g_plain) {
    QXL_WITH(r, f, road) {
      for (int32_t l = 1; l <= 9; ++l) r.Call(qxl_Script_scr_layer_draw_bg_strips, {CValue(l), CValue(0), CValue(0)});
    }
    return;
  }
  const CValue sprites = Global(var_bench_strip_sprites).Get();
  for (int32_t i = 0; i < sprites.Length(); ++i) {
    const CValue s = sprites[i];
    const int32_t layer = Var(s, var_bglayer).Get().Int();
    const CValue y = CValue(f.Of(road, at_bg_layer_horizon_y)[layer]) + Var(s, var_y).Get();
    f.Call(afn_draw_sprite_ext, {Var(s, var_sprite).Get(), CValue(0), Var(s, var_x).Get(), y, CValue(1), CValue(1),
                                 CValue(0), CValue(atmos::kWhite), Var(s, var_alpha).Get()});
  }
}

namespace {

void RunFrames(benchmark::State& state, bool plain) {
  Game_Register();
  g_plain = plain;
  std::vector<double> frames;
  const double median = Bench_RunMedian(
      state,
      [&] {
        ScenarioResult r;
        {
          const CBenchFrameTimes timed(&frames, &WaitForPixels);
          r = Scenario_Run("bench/game_atmosphere/strips_gl.scenario");
        }
        g_pixelWait.reset();
        return Scenario_Failure(r);
      },
      &frames, 150, 30);
  g_plain = false;
  state.counters["frame_us"] = median * 1e6;
}

void BM_StripsThroughTheWindShader(benchmark::State& state) { RunFrames(state, false); }
void BM_SameSpritesPlain(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_StripsThroughTheWindShader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameSpritesPlain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
