// The encounter's hot paths: the enemy deck rebuilt over 200 enemies of three
// tags each (every tag evaluated, copies appended, the deck shuffled) with one
// draw, and 80 threat patterns of four letters drawn in one frame through the
// built-in table on the recording device (the sprite drawer only counts). The
// aim: each under 1 % of a 60-fps frame (167 us). The other parts' scripts
// are cheap stand-ins.
// Recorded (RelWithDebInfo, a machine with 15 cores under a load of 9-10):
// set-up and draw 216-263 us, the 80 rows 210-233 us; the same work counted
// in instructions is 0.74 M for a set-up (a third of it the engine's shuffle)
// and 8.3 k for a row.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/RecordingDevice.h"
#include "bench/ScriptWorld.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "game/road_event/RoadEventNames.h"
#include "game/road_event/RoadEventScripts.h"

namespace {

constexpr int32_t kEnemies = 200, kPatterns = 80;
int64_t g_drawn = 0;
CValue* g_list = nullptr;
CValue* g_world = nullptr;

void FakeAssetIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CValue name(args[0]);
  const std::string text = name.Text() != nullptr ? name.Text() : "";
  const CValue* object = text == "obj_road_event_list" ? g_list : text.rfind("obj_", 0) == 0 ? g_world : nullptr;
  if (object != nullptr) {
    RValue_Assign(result, &object->v);
  } else {
    RValue_SetReal(result, 0);
  }
}
void FakeExists(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, true); }

QXL_SCRIPT(bench_re_zero) { f.Return(CValue(0)); }
QXL_SCRIPT(bench_re_false) { f.Return(CValue(false)); }

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  CConsoleCapture quiet;
  Bench_StartScriptWorld(&Graphics_Register);
  BuiltinFunction_Replace("asset_get_index", &FakeAssetIndex);
  BuiltinFunction_Replace("instance_exists", &FakeExists);
  DrawBuiltin_Hooks.spriteExists = [](int32_t) { return true; };
  DrawBuiltin_Hooks.spriteKind = [](int32_t) { return 0; };
  DrawBuiltin_Hooks.spriteDraw = [](int32_t, float, float, float, float, float, float, uint32_t, float) { ++g_drawn; };
  DrawBuiltin_Hooks.spriteDrawSimple = [](int32_t, float, float, float) { ++g_drawn; };
  g_list = new CValue(CValue::NewStruct());
  g_world = new CValue(CValue::NewStruct());
  GlobalStruct->SetNamedValue("bench_re_list", &g_list->v, RVALUE_FLAG_ALL_PROPERTIES);
  GlobalStruct->SetNamedValue("bench_re_world", &g_world->v, RVALUE_FLAG_ALL_PROPERTIES);
  CValue frame_result;
  CScriptFrame f(nullptr, nullptr, &frame_result.v, 0, nullptr, "bench_road_event", 0);
  for (const CVariableBinding* b : {&recall_scr_skill_get_threat_solution_icon, &recall_scr_stat_check}) {
    Global(*b) = CValue::Method(&qxl_Script_bench_re_zero, nullptr);
  }
  for (const CVariableBinding* b : {&recall_scr_ailment_got, &recall_scr_got_trait, &recall_scr_hh_got_perk}) {
    Global(*b) = CValue::Method(&qxl_Script_bench_re_false, nullptr);
  }
  const CValue world = *g_world, list = *g_list;
  Var(world, re_day_status) = CValue("day");
  Var(world, re_road_type) = CValue("country");
  Var(world, re_road_env) = CValue("forest");
  Var(world, re_weather) = CValue("clear");
  Var(world, re_road_level) = CValue(3);
  Var(world, re_hhs) = CValue(0);
  // Three tags an enemy, one of them holding for two enemies in three.
  const char* tags[] = {"road:city", "!night", "env:desert", "hh_in_car", "rain", "road:country"};
  Var(list, re_enemies) = CValue(kEnemies);
  for (int32_t i = 0; i < kEnemies; ++i) {
    Var(list, re_enemy)[i] = CValue(("enemy_" + std::to_string(i)).c_str());
    Var(list, re_enemy_rarity)[i] = CValue(1 + i % 4);
    Var(list, re_enemy_level)[i] = CValue(1 + i % 3);
    Var(list, re_enemy_tags)[i] = CValue(3);
    Var(list, re_enemy_reqs)[i] = CValue(1);
    Var(list, re_enemy_req)[i][0] = CValue("none");
    for (int32_t j = 0; j < 3; ++j) Var(list, re_enemy_tag)[i][j] = CValue(tags[(i + j * 2) % 6]);
  }
  Var(list, re_enemy_deck) = f.Call(refn_ds_list_create);
  Var(list, re_last_road_event_id) = CValue(-1);
  Bench_StartRecordingDevice();
}

void BM_EnemyDeckSetUpAndDraw(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    CValue result;
    qxl_Script_scr_road_event_deck_setup(nullptr, nullptr, &result.v, 0, nullptr);
    qxl_Script_scr_road_event_deck_draw(nullptr, nullptr, &result.v, 0, nullptr);
    benchmark::DoNotOptimize(result.Real());
  }
}
BENCHMARK(BM_EnemyDeckSetUpAndDraw)->Unit(benchmark::kMicrosecond);

void BM_EightyPatternsAFrame(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    for (int32_t k = 0; k < kPatterns; ++k) {
      CValue args[] = {CValue(10 + k * 5), CValue(40), CValue("EGMD"), CValue(1), CValue(k % 2 + 1)};
      RValue* pointers[5];
      for (int32_t i = 0; i < 5; ++i) pointers[i] = &args[i].v;
      CValue result;
      qxl_Script_scr_draw_threat_pattern(nullptr, nullptr, &result.v, 5, pointers);
    }
  }
  benchmark::DoNotOptimize(g_drawn);
}
BENCHMARK(BM_EightyPatternsAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
