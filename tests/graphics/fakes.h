// A recording fake for every graphics hook: each call appends a line to a log,
// and the fixture puts the previous hook table back on exit, so tests leave
// the process-wide tables as they found them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/platform/Clock.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/platform/gpu/GpuRecorder.h"

// Gives the graphics code a hook table whose effects a test can read. Hooks that act append a line
// to one static log, while hooks that answer a question return static values a test may change
// beforehand. The lambdas capture nothing, so all they touch has to be static. GraphicsFixture
// saves the real table and render states, calls Install, resets the display and recorder, and
// afterwards reports device errors before restoring.
struct GraphicsFakes {
  static inline std::vector<std::string> log;
  static inline float view[16];
  static inline float projection[16];
  static inline int32_t countdown = 0;
  static inline int32_t timingMethod = 0;
  static inline int32_t presentInterval = 1;
  static inline double fps = 60;
  static inline bool hasRoom = false;
  static inline int32_t roomWidth = 0, roomHeight = 0;
  static inline GR_DisplayRecord record;
  static inline bool hasRecord = true;
  static inline int32_t whiteCreated = 0;

  static void Add(const std::string& line) { log.push_back(line); }
  // Compares whole lines, so "blit" does not count "blitBegin" or "blitEnd".
  static size_t Count(const std::string& line) {
    size_t n = 0;
    for (const auto& l : log) n += l == line;
    return n;
  }

  // The room size is not reset: with hasRoom false, the roomSize hook does not read it.
  static void Install() {
    log.clear();
    countdown = 0;
    timingMethod = 0;
    presentInterval = 1;
    fps = 60;
    hasRoom = false;
    record = GR_DisplayRecord();
    record.screenWidth = 1920;
    record.screenHeight = 1080;
    hasRecord = true;
    whiteCreated = 0;
    // Built from defaults rather than from the current GR_Hooks, so no hook of the previous table
    // stays active.
    GraphicsHooks h{};
    h.flushBatch = [] { Add("flush"); };
    h.setMatrices = [](const float v[16], const float p[16]) {
      std::copy(v, v + 16, view);
      std::copy(p, p + 16, projection);
      Add("setMatrices");
    };
    h.getMatrices = [](float v[16], float p[16]) {
      std::copy(view, view + 16, v);
      std::copy(projection, projection + 16, p);
    };
    // State 12 set to 1 is logged as "rs 12=1".
    h.setRenderState = [](int32_t i, int32_t v) { Add("rs " + std::to_string(i) + "=" + std::to_string(v)); };
    h.setSamplerState = [](int32_t st, int32_t s, int32_t v) {
      Add("ss " + std::to_string(st) + "." + std::to_string(s) + "=" + std::to_string(v));
    };
    h.blitBegin = [] { Add("blitBegin"); };
    h.blitDraw = [] { Add("blit"); };
    h.blitEnd = [] { Add("blitEnd"); };
    h.createGpuResources = [] { Add("createGpuResources"); };
    h.freeGpuResources = [] { Add("freeGpuResources"); };
    h.recreateScreenTexture = [] { Add("recreateScreenTexture"); };
    h.textureCreateWhite = [](uint32_t pixel) {
      ++whiteCreated;
      Add("white " + std::to_string(pixel));
      return 7;
    };
    h.surfaceFreeAll = [] { Add("surfaceFreeAll"); };
    h.vertexBuffersFreeGpu = [] { Add("vertexBuffersFreeGpu"); };
    h.texturePagesFreeGpu = [] { Add("texturePagesFreeGpu"); };
    // Without a room, both outputs are left unwritten, so callers must check the result first.
    h.roomSize = [](int32_t* w, int32_t* hh) {
      if (!hasRoom) return false;
      *w = roomWidth;
      *hh = roomHeight;
      return true;
    };
    // Hands out the static record itself, so a test sees what the caller writes through the
    // pointer.
    h.displayRecord = []() -> GR_DisplayRecord* { return hasRecord ? &record : nullptr; };
    h.ownsDisplayRecord = [] { return true; };
    h.resizeCountdown = [] { return countdown; };
    h.timingMethod = [] { return timingMethod; };
    h.presentInterval = [] { return presentInterval; };
    h.targetFrameRate = [] { return fps; };
    h.showWindow = [] { Add("showWindow"); };
    h.messageBox = [](const char* text) { Add(std::string("box ") + text); };
    GR_Hooks = h;
  }
};

// Hooks, render states, the device module, the recording system and the
// display model, each put back on exit; a virtual clock from 1 s.
class GraphicsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = GR_Hooks;
    m_savedStates = GR_RenderStates();
    GraphicsFakes::Install();
    GR_RenderStates() = RenderStateManager();
    GR_DisplayResetForTests();
    GpuRecord_Reset();
  }
  void TearDown() override {
    // Whatever the device code did, the device's validation saw no misuse.
    if (Recorder() != nullptr) {
      // ADD_FAILURE does not end the function, so each error is listed and the restoring steps
      // still run.
      for (const std::string& error : Recorder()->ValidationErrors()) ADD_FAILURE() << error;
    }
    GR_DisplayResetForTests();
    GR_RenderStates() = m_savedStates;
    GpuRecord_Reset();
    // The table goes back last, so the resets above still run against the fakes.
    GR_Hooks = m_saved;
  }
  // The cast is unchecked: it holds only while the current device is a recording one. Null stays
  // null.
  CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  CVirtualClock m_clock{1000000};
  // Declared after m_clock, so it is destroyed first and does not outlive the clock it points to.
  CClockOverride m_clockOverride{&m_clock};

 private:
  GraphicsHooks m_saved{};
  RenderStateManager m_savedStates;
};
