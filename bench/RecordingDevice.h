// The graphics device of the batcher and shader benchmarks: the recording
// backend at 1280 x 720 with command recording off, so only the engine's
// CPU side is timed. Texture binding is off: the benchmarks draw with
// stand-in texture pointers that the batcher only compares.
#pragma once

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"

inline bool Bench_StartRecordingDevice() {
  GR_Hooks.setTexture = nullptr;
  VertexBuilder_ResetForTests();
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
  GpuRecord_Reset();
  GpuRecord_Config().recordCommands = false;
  CConsoleCapture quiet(PlatformConsole::Debug);
  return GR_D3D_Init(0, 1280, 720, 0);
}

inline void Bench_StopRecordingDevice() {
  VertexBuilder_ResetForTests();
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
  GpuRecord_Reset();
}
