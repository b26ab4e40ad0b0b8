// The item lookups the game makes every frame: the id of a dev name over a
// full table (shipped items and the car upgrades appended after them) and a
// random pick for a three-tag string. Goal: 100 calls of each under 1 % of a
// 16.7 ms frame, so under 1.67 us a call. The table is built in memory on a
// struct that stands in for obj_item_list (without a data file a read
// through an object's name reads self).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "game/GameRegister.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"

namespace {

constexpr int kShipped = 160;  // a full items.tmr
constexpr int kUpgrades = 40;  // appended by the upgrade list

QXL_VAR(bench_item_list);
CValue g_list;

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    g_list = CValue::NewStruct();
    Global(var_bench_item_list) = g_list;  // rooted by the global object
    ZqrObjectBase* list = g_list.Obj();
    const char* const pool[] = {"food", "trash", "common_find", "camping", "scrap", "book"};
    for (int id = 0; id < kShipped + kUpgrades; ++id) {
      const std::string dev = id < kShipped ? "item_" + std::to_string(id) : "upg_part_" + std::to_string(id);
      Var(list, var_item)[id] = CValue(dev.c_str());
      Var(list, var_item_disabled)[id] = CValue(false);
      Var(list, var_item_tag)[id][0] = CValue(pool[id % 6]);
      Var(list, var_item_tag)[id][1] = CValue(id % 7 == 0 ? "non_shop" : "shop");
      Var(list, var_item_tags)[id] = CValue(2);
    }
    Var(list, var_items) = CValue(kShipped + kUpgrades);
    return true;
  }();
  (void)ready;
}

CValue Run(ScriptFunction fn, std::vector<CValue> args) {
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);
  CValue result;
  CInstance* self = Script_Instance(g_list.Obj());
  fn(self, self, &result.v, int32_t(pointers.size()), pointers.data());
  return result;
}

// The last shipped item: the scan runs over the whole table either way.
void BM_ItemGetId(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(Run(&qxl_Script_scr_item_get_id, {CValue("item_159")}));
}
BENCHMARK(BM_ItemGetId);

void BM_ItemFromThreeTags(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Run(&qxl_Script_scr_item_get_from_tag_string, {CValue("food, camping, !non_shop")}));
  }
}
BENCHMARK(BM_ItemFromThreeTags);

}  // namespace
