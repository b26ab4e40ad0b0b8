// Cost of the input library's gamepads per frame: the tick of four pads
// (20, 22, 25 and 28 mapping entries: the fallback mapping and a few more,
// one button down and one stick moved on each), and 100 input_gamepad_check
// calls spread over the pads and their constants. The library starts for
// real; the parts of it not needed here are no-ops.
// Seen on the 2-core build machine (RelWithDebInfo, load average 10): about
// 121 us for the four pads' tick (95 entries, 1.3 us an entry, its engine
// readings included) and 132 us for the 100 checks (1.3 us a check).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/InputLibBench.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/InputLibRegister.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

QXL_SCRIPT(bench_gamepad_noop) {}
QXL_SCRIPT(bench_gamepad_true) { f.Return(true); }
QXL_CONSTRUCTOR(bench_gamepad_record) {}
QXL_SCRIPT(bench_gamepad_self) { f.Return(f.SelfValue()); }
QXL_SCRIPT(bench_gamepad_virtual_create) {
  CValue button = CValue::NewStruct();
  Var(button, var___set_as_background) = CValue::Method(&qxl_Script_bench_gamepad_self, button.Obj());
  f.Return(button);
}
// The pad in slot Arg(0), with Arg(1) entries beyond the fallback's twenty.
QXL_SCRIPT(bench_gamepad_new_pad) {
  const CValue s = f.Call(qxl_Script___input_global);
  const CValue pad = f.New(qxl_id___input_class_gamepad, {f.Arg(0)});
  for (int32_t i = 0; i < f.Arg(1).Int(); ++i)
    InputLib_CallMethod(f, pad, pad___set_mapping, {32799 + i, 16 + i, INPUT_MAPPING_BUTTON, "extra", false});
  Var(s, var___gamepads)[f.Arg(0).Int()] = pad;
  Var(s, var___gamepad_connections_internal)[f.Arg(0).Int()] = true;
  f.Return(pad);
}

namespace {

constexpr int32_t kPads = 4;
constexpr int32_t kChecks = 100;

struct World {
  CValue state;
  std::vector<CValue> pads;

  World() {
    CConsoleCapture quiet;
    InputBench_RegisterLibrary();
    InputLibHooks& h = InputLib_Hooks;
    for (ScriptFunction* entry :
         {&h.bindingEmpty, &h.keyNameSet, &h.gamepadTesterInit, &h.ignoreKeyAdd, &h.keyIsIgnored, &h.sourceModeSet,
          &h.sourceDetectInput, &h.loadSdl2FromFile, &h.loadSdl2FromString, &h.defineGamepadTypes, &h.loadTypeCsv,
          &h.loadBlacklistCsv, &h.steamTypeSet, &h.gamepadStopTriggerEffects, &h.finalizeVerbGroups,
          &h.finalizeDefaultProfiles, &h.systemTick})
      if (*entry == nullptr) *entry = &qxl_Script_bench_gamepad_noop;
    for (const NameBinding** entry :
         {&h.classBinding, &h.classCursor, &h.classChordState, &h.classPlayer, &h.classSource, &h.classVerbState})
      if (*entry == nullptr) *entry = &qxl_id_bench_gamepad_record;
    h.virtualCreate = &qxl_Script_bench_gamepad_virtual_create;
    h.gameHasFocus = &qxl_Script_bench_gamepad_true;
    Gamepad_CreateSlots(kGamepadPoolSlots);
    state = Run(qxl_Script___input_global);
    const int32_t extra[kPads] = {0, 2, 5, 8};
    for (int32_t slot = 0; slot < kPads; ++slot) {
      GamepadScript_Connect(kGamepadFixedSlots + slot, nullptr, 32, 6, 1);
      GamepadScript_SetButton(kGamepadFixedSlots + slot, slot, 1);
      GamepadScript_SetAxis(kGamepadFixedSlots + slot, 0, 0.5f);
      pads.push_back(Run(qxl_Script_bench_gamepad_new_pad, {CValue(kGamepadFixedSlots + slot), CValue(extra[slot])}));
    }
    Gamepad_Poll();
    Platform_ClockSleep(300000);  // past the pads' start delay, so every entry reads
  }

  static CValue Run(ScriptFunction fn, std::vector<CValue> args = {}) { return InputBench_Run(fn, std::move(args)); }
};

World& EnsureWorld() {
  static World world;
  return world;
}

void BM_GamepadTickFourPads(benchmark::State& state) {
  World& w = EnsureWorld();
  CValue result;
  CValue connected(true);
  RValue* args[] = {&connected.v};
  double frame = 0;
  for (auto _ : state) {
    Var(w.state, var___frame) = ++frame;
    for (const CValue& pad : w.pads)
      qxl_Script___input_class_gamepad__tick(Script_Instance(pad.Obj()), Script_Instance(GlobalStruct), &result.v, 1,
                                             args);
  }
}
BENCHMARK(BM_GamepadTickFourPads)->Unit(benchmark::kMicrosecond);

void BM_GamepadCheck100(benchmark::State& state) {
  EnsureWorld();
  std::vector<CValue> slots, constants;
  for (int32_t i = 0; i < kChecks; ++i) {
    slots.emplace_back(double(kGamepadFixedSlots + i % kPads));
    constants.emplace_back(double(32769 + i % 20));
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < kChecks; ++i)
      benchmark::DoNotOptimize(
          World::Run(qxl_Script_input_gamepad_check, {slots[size_t(i)], constants[size_t(i)]}).v.real);
  }
}
BENCHMARK(BM_GamepadCheck100)->Unit(benchmark::kMicrosecond);

}  // namespace
