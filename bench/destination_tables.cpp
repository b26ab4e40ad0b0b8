// The destination list's build and its hottest lookup. The Create event runs
// at every restart (budget 5 ms); the option lookup by key scans all 103 rows
// and runs at every placement, selection and load. Without a data file a read
// through an object's name reads self, so one struct stands in for the
// destination list, the menu text table (the 28 destination texts among 130)
// and the item table (60 items); the pools' item lookups are measured apart,
// as the build skips them when no item list object exists.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "game/GameRegister.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/inventory/InventoryScripts.h"

namespace {

inline CVariableBinding bdt_root{"bench_destination_list"};
inline CVariableBinding bdt_texts{"texts"};
inline CVariableBinding bdt_text_dev_name{"text_dev_name"};
inline CVariableBinding bdt_text_name{"text_name"};
inline CVariableBinding bdt_items{"items"};
inline CVariableBinding bdt_item{"item"};
inline CVariableBinding bdt_item_tag{"item_tag"};
inline CVariableBinding bdt_item_tags{"item_tags"};
inline CVariableBinding bdt_item_disabled{"item_disabled"};

CValue g_list;

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    g_list = CValue::NewStruct();
    Global(bdt_root) = g_list;  // rooted by the global object
    ZqrObjectBase* list = g_list.Obj();
    const char* const words[] = {"work",      "bar",  "garage",  "shop",    "thrift_shop", "gas",  "hostel",
                                 "part_shop", "cafe", "explore", "culture", "cafe_bar",    "home", "junkyard"};
    int32_t n = 0;
    for (int32_t i = 0; i < 102; ++i) {
      Var(list, bdt_text_dev_name)[n] = CValue(("menu_text_" + std::to_string(i)).c_str());
      Var(list, bdt_text_name)[n++] = CValue("A menu text");
    }
    for (const char* w : words) {
      for (const char* end : {"_title", "_desc"}) {
        Var(list, bdt_text_dev_name)[n] = CValue((std::string("dest_option_") + w + end).c_str());
        Var(list, bdt_text_name)[n++] = CValue("A destination text");
      }
    }
    Var(list, bdt_texts) = CValue(n);
    const char* const tags[] = {"bar",          "mechanic",      "wheels",    "spray", "garage",
                                "super_market", "fruit",         "vegetable", "honey", "thrift",
                                "gas_station",  "car_part_shop", "cafe",      "food",  "cd"};
    for (int32_t id = 0; id < 60; ++id) {
      Var(list, bdt_item)[id] = CValue(("item_" + std::to_string(id)).c_str());
      Var(list, bdt_item_disabled)[id] = CValue(false);
      Var(list, bdt_item_tag)[id][0] = CValue(tags[id % 15]);
      Var(list, bdt_item_tag)[id][1] = CValue(tags[(id * 7) % 15]);
      Var(list, bdt_item_tags)[id] = CValue(2);
    }
    Var(list, bdt_items) = CValue(60);
    qxl_Object_obj_destination_list_Create_0(Script_Instance(list), nullptr);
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

void BM_DestinationListCreate(benchmark::State& state) {
  Setup();
  CInstance* self = Script_Instance(g_list.Obj());
  for (auto _ : state) qxl_Object_obj_destination_list_Create_0(self, nullptr);
}
BENCHMARK(BM_DestinationListCreate)->Unit(benchmark::kMillisecond);

// The item lookups of every shop, quest and garage row (the build's last step).
void BM_ShopPools(benchmark::State& state) {
  Setup();
  ZqrObjectBase* list = g_list.Obj();
  std::vector<CValue> tagStrings;
  const int32_t n = Var(list, dn_options).Int();
  for (int32_t k = 0; k < n; ++k) {
    const CValue type = Var(list, dn_option_type)[k];
    const std::string t = type.Text() != nullptr ? type.Text() : "";
    if (t == "shop" || t == "quest" || t == "garage") tagStrings.push_back(Var(list, dn_option_shop_tags)[k]);
  }
  for (auto _ : state) {
    for (const CValue& tags : tagStrings) {
      benchmark::DoNotOptimize(Run(&qxl_Script_scr_item_array_get_from_tag_string, {tags}));
    }
  }
  state.counters["rows"] = double(tagStrings.size());
}
BENCHMARK(BM_ShopPools)->Unit(benchmark::kMicrosecond);

// The last row and a key that no row has: both scan every row.
void BM_OptionGetId(benchmark::State& state) {
  Setup();
  const CValue key(state.range(0) == 0 ? "empty_space" : "no_such_option");
  for (auto _ : state) benchmark::DoNotOptimize(Run(&qxl_Script_scr_destination_option_get_id, {key}));
}
BENCHMARK(BM_OptionGetId)->Arg(0)->Arg(1);

}  // namespace
