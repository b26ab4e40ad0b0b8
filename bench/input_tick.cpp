// Cost of the input library's system tick per frame: the game's set-up
// (player 0 on keyboard and mouse in hot-swap mode, 34 verbs with three
// key and mouse alternates each) and the same with four pads plugged in,
// pads 1 to 3 held by players 1 to 3 reading three pad alternates per
// verb. The library
// starts for real with its players, sources and verb states over the
// engine's headless window and scripted pads, with the library's own parts
// where they are built (pointer, gamepads); the others are no-ops.
// Aim: below 333 us a tick (2% of a 60 Hz frame).
// Seen on the 15-core build machine with most cores busy building
// (RelWithDebInfo): 140-260 us for the game's set-up and 400-1370 us with
// the four pads, as the load swung. Counted in instructions (callgrind,
// which load does not move): about 570,000 a tick for the game's set-up,
// of which the 34 verb states' own `__clear` and `__tick` take 160,000 and
// reading the 102 bindings about 180,000, and about 3.3 million with the
// pads (four players updating, the gamepad part's own records ticking
// their mapping entries); at the machine's unloaded rate about 75 us and 430 us.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/InputLibBench.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/Thread.h"
#include "engine/run/Gamepad.h"
#include "engine/run/IO.h"
#include "engine/run/Window.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/InputLibRegister.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTick.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

constexpr int32_t kVerbCount = 34;

std::string TickVerbName(int32_t i) { return "verb_" + std::to_string(i); }

}  // namespace

QXL_BUILTIN(array_push);
QXL_BUILTIN(array_set);
QXL_BUILTIN(gamepad_button_check);
QXL_BUILTIN(gamepad_axis_value);

QXL_SCRIPT(bench_tick_noop) {}
QXL_SCRIPT(bench_tick_false) { f.Return(false); }
QXL_SCRIPT(bench_tick_true) { f.Return(true); }
QXL_CONSTRUCTOR(bench_tick_record) {
  Var(f.SelfValue(), var___tick) = CValue::Method(&qxl_Script_bench_tick_noop, nullptr);
}
QXL_SCRIPT(bench_tick_self) { f.Return(f.SelfValue()); }
QXL_SCRIPT(bench_tick_virtual_create) {
  CValue button = CValue::NewStruct();
  Var(button, var___set_as_background) = CValue::Method(&qxl_Script_bench_tick_self, button.Obj());
  f.Return(button);
}
QXL_SCRIPT(bench_tick_pad_connected) {
  const CValue table = Var(f.Call(qxl_Script___input_global), var___gamepad_connections_internal).Get();
  const CValue& slot = f.Arg(0);
  f.Return(InputLib_IsNumber(slot) && slot.Real() >= 0 && slot.Real() < table.Length() && table[slot.Int()].Bool());
}
QXL_SCRIPT(bench_tick_pad_held) {
  f.Return(f.Call(fn_gamepad_button_check, {Var(f.SelfValue(), var___index), f.Arg(0)}));
}
QXL_SCRIPT(bench_tick_pad_value) {
  f.Return(f.Call(fn_gamepad_axis_value, {Var(f.SelfValue(), var___index), f.Arg(0)}));
}
QXL_CONSTRUCTOR(bench_tick_pad) {
  const CValue self = f.SelfValue();
  Var(self, var___index) = f.Arg(0);
  Var(self, var___tick) = CValue::Method(&qxl_Script_bench_tick_true, nullptr);
  for (const char* name : {"__get_held", "__get_value", "__color_set", "__virtual_set", "__led_set"}) {
    ScriptFunction fn = &qxl_Script_bench_tick_noop;
    if (std::string(name) == "__get_held") fn = &qxl_Script_bench_tick_pad_held;
    if (std::string(name) == "__get_value") fn = &qxl_Script_bench_tick_pad_value;
    f.Call(fn_variable_struct_set, {self, name, CValue::Method(fn, nullptr)});
  }
}
QXL_SCRIPT(bench_tick_binding) {
  CValue binding = CValue::NewStruct();
  Var(binding, var___type) = f.Arg(0);
  Var(binding, var___value) = f.Arg(1);
  f.Return(binding);
}
// The default profiles: kVerbCount basic verbs on every player, in the
// profile "keyboard_and_mouse" (keys and a mouse button) and "gamepad"
// (two buttons and an axis).
QXL_SCRIPT(bench_tick_profiles) {
  const CValue s = f.Call(qxl_Script___input_global);
  for (int32_t i = 0; i < kVerbCount; ++i) {
    const CValue name(TickVerbName(i).c_str());
    f.Call(fn_array_push, {Var(s, var___basic_verb_array), name});
    f.Call(fn_array_push, {Var(s, var___all_verb_array), name});
  }
  for (int32_t p = 0; p < 4; ++p) {
    const CValue player = Var(s, var___players)[p];
    for (const char* profile : {"keyboard_and_mouse", "gamepad"}) {
      f.Call(fn_variable_struct_set, {Var(player, var___profiles_dict), profile, CValue::NewStruct()});
      for (int32_t i = 0; i < kVerbCount; ++i) {
        const CValue verb(TickVerbName(i).c_str());
        InputLib_CallMethod(f, player, var___verb_ensure, {profile, verb});
        const CValue alternates =
            f.Call(fn_variable_struct_get,
                   {f.Call(fn_variable_struct_get, {Var(player, var___profiles_dict), profile}), verb});
        const bool pad = profile[0] == 'g';
        for (int32_t a = 0; a < 3; ++a) {
          const CValue binding = pad ? f.Call(qxl_Script_bench_tick_binding,
                                              {a == 2 ? "gamepad axis" : "gamepad button", 32769 + (i + a) % 12})
                                     : f.Call(qxl_Script_bench_tick_binding,
                                              {a == 2 ? "mouse button" : "key", a == 2 ? 1 : 65 + (i + a) % 26});
          if (pad && a == 2) {
            f.Call(fn_variable_struct_set, {binding, "__axis_negative", false});
            f.Call(fn_variable_struct_set, {binding, "__threshold_min", 0.3});
            f.Call(fn_variable_struct_set, {binding, "__threshold_max", 0.95});
          }
          f.Call(fn_array_set, {alternates, a, binding});
        }
      }
    }
  }
}

namespace {

struct TickWorld {
  CValue state;
  CHeadlessWindow window;

  TickWorld() {
    CConsoleCapture quiet;
    InputBench_RegisterLibrary();
    Platform_RecordMainThread();
    PlatformWindow_Install(&window);
    IO_Init();
    Gamepad_CreateSlots(kGamepadPoolSlots);
    Window_Create(1280, 720);
    InputLibHooks& h = InputLib_Hooks;
    for (ScriptFunction* entry : {&h.bindingEmpty,
                                  &h.keyNameSet,
                                  &h.gamepadTesterInit,
                                  &h.gamepadTesterTick,
                                  &h.ignoreKeyAdd,
                                  &h.keyIsIgnored,
                                  &h.mouseCaptureSet,
                                  &h.mouseButton,
                                  &h.virtualPlayerSet,
                                  &h.sourceModeSet,
                                  &h.sourceDetectInput,
                                  &h.hotswapTick,
                                  &h.multiplayerAssignmentTick,
                                  &h.loadSdl2FromFile,
                                  &h.loadSdl2FromString,
                                  &h.defineGamepadTypes,
                                  &h.loadTypeCsv,
                                  &h.loadBlacklistCsv,
                                  &h.axisIsDirectional,
                                  &h.gamepadResetColor,
                                  &h.steamTypeSet,
                                  &h.gamepadStopTriggerEffects,
                                  &h.playerApplyTriggerEffects,
                                  &h.steamHandlesChanged,
                                  &h.finalizeVerbGroups})
      if (*entry == nullptr) *entry = &qxl_Script_bench_tick_noop;
    if (h.mouseCheck == nullptr) h.mouseCheck = &qxl_Script_bench_tick_false;
    if (h.gamepadIsConnected == nullptr) h.gamepadIsConnected = &qxl_Script_bench_tick_pad_connected;
    for (const NameBinding** entry : {&h.classBinding, &h.classCursor, &h.classChordState})
      if (*entry == nullptr) *entry = &qxl_id_bench_tick_record;
    if (h.classGamepad == nullptr) h.classGamepad = &qxl_id_bench_tick_pad;
    h.virtualCreate = &qxl_Script_bench_tick_virtual_create;
    h.finalizeDefaultProfiles = &qxl_Script_bench_tick_profiles;
    state = Run(qxl_Script___input_global);
    ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player);
    Var(statics, var___tick_vibration) = CValue::Method(&qxl_Script_bench_tick_noop, nullptr);
    Var(statics, var___tick_binding_scan) = CValue::Method(&qxl_Script_bench_tick_noop, nullptr);
    Var(state, var___source_mode) = CValue::Int64(2);
    for (int32_t p = 0; p < 4; ++p)
      Var(Var(state, var___players)[p].Get(), var___profile_name) = CValue(p == 0 ? "keyboard_and_mouse" : "gamepad");
    Push(0, Var(state, var___source_keyboard).Get());
  }

  void Push(int32_t player, const CValue& source) {
    CallBuiltin("array_push", {Var(Var(state, var___players)[player].Get(), var___source_array).Get(), source});
  }
  // Four pads plugged in; after the start delay the tick makes their
  // records, and players 1 to 3 hold pads 1 to 3 (player 0 stays on the
  // keyboard and mouse, whose profile no pad can read in hot-swap mode).
  void PlugFourPads() {
    for (int32_t g = 0; g < 4; ++g) GamepadScript_Connect(g, nullptr, kGamepadFixedButtons, 6, 1);
    IO_Update();
    CConsoleCapture quiet;
    for (int32_t i = 0; i < 12; ++i) Run(qxl_Script___input_system_tick);
    for (int32_t g = 1; g < 4; ++g) Push(g, Var(state, var___source_gamepad)[g].Get());
  }

  static CValue Run(ScriptFunction fn, std::vector<CValue> args = {}) { return InputBench_Run(fn, std::move(args)); }
  static CValue CallBuiltin(const char* name, std::vector<CValue> args) {
    return InputBench_CallBuiltin(name, std::move(args));
  }
};

TickWorld& EnsureTickWorld() {
  static TickWorld world;
  return world;
}

void BM_SystemTickKeyboardAndMouse(benchmark::State& state) {
  EnsureTickWorld();
  CConsoleCapture quiet;
  for (auto _ : state) TickWorld::Run(qxl_Script___input_system_tick);
}
BENCHMARK(BM_SystemTickKeyboardAndMouse)->Unit(benchmark::kMicrosecond);

void BM_SystemTickWithFourPads(benchmark::State& state) {
  TickWorld& w = EnsureTickWorld();
  static bool plugged = false;
  if (!plugged) {
    w.PlugFourPads();
    plugged = true;
  }
  CConsoleCapture quiet;
  for (auto _ : state) TickWorld::Run(qxl_Script___input_system_tick);
}
BENCHMARK(BM_SystemTickWithFourPads)->Unit(benchmark::kMicrosecond);

}  // namespace
