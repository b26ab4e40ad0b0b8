// The scenery's hot paths. Reading a 300-record bgs.tmr with its
// environments and sets (goal: under 20 ms), and one step of a full scene's
// motion: the moves of 150 strip parts and 400 standing sprites that
// scr_move_bg_strips makes each step (goal, with the strips' own steps:
// under 2 % of a 16.7 ms frame, 333 us). Without a data file a read through
// an object's name reads self, so every record carries the road
// controller's "road" mode itself and each move pays the mode test.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/ScriptWorld.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "game/GameRegister.h"
#include "game/scenery/backgrounds/BgNames.h"
#include "game/scenery/backgrounds/BgScripts.h"

void qxl_Object_obj_bg_list_Create_0(CInstance* self, CInstance* other);

namespace {

QXL_VAR(bench_bg_roots);

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    char pattern[] = "/tmp/bench-bgs-XXXXXX";
    const std::string save = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    LoadSave_SetSaveDirectory((save + "/").c_str());
    // 300 records over eight environments and ten layers, each with a tree group.
    std::ofstream out(save + "/bgs.tmr");
    const char* envs[] = {"country", "rural", "forest", "city", "desert", "mountain", "water", "suburbs"};
    for (int i = 0; i < 300; ++i) {
      out << "\t{\n\tbg_name: bench_" << i << "\n\tbg_layer: " << i % 10 << "\n\tbg_env: " << envs[i % 8] << ", "
          << envs[(i + 3) % 8] << "\n\tbg_sprite_tag: none\n\tstruct: none\n\tstruct_wind: 1\n"
          << "\tstruct_chance: 40\n\tbg_tag: bench\n\t}\n";
    }
    Global(var_bench_bg_roots) = CValue::NewStruct();
    return true;
  }();
  (void)ready;
}

void BM_ReadBgsTable(benchmark::State& state) {
  Setup();
  CConsoleCapture quiet;
  for (auto _ : state) {
    CValue list = CValue::NewStruct();
    qxl_Object_obj_bg_list_Create_0(Script_Instance(list.Obj()), nullptr);
    benchmark::DoNotOptimize(Var(list.Obj(), var_bgs).Get());
  }
}
BENCHMARK(BM_ReadBgsTable)->Unit(benchmark::kMillisecond);

// A part or standing sprite as its constructor leaves it, made by hand (there
// are no sprites without a data file), with its move bound to it.
CValue Record(ScriptFunction move, double x, double w, const CValue& strip) {
  CValue r = CValue::NewStruct();
  Var(r, var_x) = CValue(x);
  Var(r, var_w) = CValue(w);
  Var(r, var_ii) = CValue(0);
  Var(r, var_iis) = CValue(4);
  Var(r, var_is) = CValue(0.15);
  Var(r, var_animate) = CValue(true);
  Var(r, var_dead) = CValue(false);
  Var(r, var_strip) = strip;
  Var(r, var_mode) = CValue("road");
  Var(r, var_move) = CValue::Method(move, r.Obj());
  return r;
}

void BM_MoveFullScene(benchmark::State& state) {
  Setup();
  CConsoleCapture quiet;
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 0);
  CValue strip = CValue::NewStruct();
  Var(strip, var_remove_left) = CValue(false);
  CValue roots = Global(var_bench_bg_roots).Get();
  std::vector<CValue> parts, sprites;
  for (int i = 0; i < 150; ++i) parts.push_back(Record(&qxl_Script_struct_bg_part_move, i * 64, 64, strip));
  for (int i = 0; i < 400; ++i) sprites.push_back(Record(&qxl_Script_struct_bg_sprite_move, i * 20, 30, strip));
  Var(roots, var_strip) = strip;
  const CValue dx(-0.001);
  for (auto _ : state) {
    for (const CValue& p : parts) f.CallMethod(Var(p, var_move).Get(), {dx});
    for (const CValue& s : sprites) f.CallMethod(Var(s, var_move).Get(), {dx});
  }
}
BENCHMARK(BM_MoveFullScene)->Unit(benchmark::kMicrosecond);

}  // namespace
