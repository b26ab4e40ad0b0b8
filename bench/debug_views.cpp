// A shown overlay frame with one script-built view of 100 controls (watches,
// check boxes, sliders, text inputs and texts over one struct's members):
// every control reads its reference and draws its widget each frame, and
// the GUI's triangles go through the batcher to the recording device.
// Recorded (RelWithDebInfo, headless, one core of an 8-core machine under
// load): about 600 us a frame, two thirds of it the recording device
// making a buffer for each GUI draw command.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/OverlayScreen.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/DebugViews.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Struct.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

void BM_ShownOverlayFrameWithView(benchmark::State& state) {
  COverlayBenchScreen screen(state);
  if (!screen.Ready()) return;
  if (GlobalStruct == nullptr) Object_CreateGlobals(0);
  RValue owner{};
  JS_NewObject(&owner);
  GlobalContainer_Add(owner.obj);
  DbgView_Create("Bench", true, 0, 0, 600, 700);
  for (int32_t i = 0; i < 100; ++i) {
    const std::string name = "member" + std::to_string(i);
    const int32_t id = Variable_IdForName(name.c_str());
    RValue value{};
    RValue_InitReal(&value, double(i));
    Variable_SetOnObject(owner.obj, id, ARRAY_INDEX_NONE, &value);
    DbgRef* ref = DbgRef_At(DbgRef_Create(name.c_str(), owner.obj, id, kDbgRefNoIndex));
    switch (i % 5) {
      case 0:
        DbgView_AddControl(new DBGWatch(nullptr, ref));
        break;
      case 1:
        DbgView_AddControl(new DBGCheckBox(nullptr, ref));
        break;
      case 2:
        DbgView_AddControl(new DBGSlider(nullptr, ref, 0.0, 100.0, -1));
        break;
      case 3:
        DbgView_AddControl(new DBGTextInput(nullptr, ref, kDbgInputReal));
        break;
      default:
        DbgView_AddControl(new DBGText(nullptr, ref));
        break;
    }
  }
  Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
  for (auto _ : state) {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  benchmark::DoNotOptimize(DebugOverlay_Timing.renderedFrames);
  while (DbgView_First() != nullptr) DbgView_Delete(DbgView_First());
  ObjectContainer_Remove(owner.obj);
  RValue_Free(&owner);
}
BENCHMARK(BM_ShownOverlayFrameWithView);

}  // namespace
