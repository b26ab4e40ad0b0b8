// The library over the engine's scripted keys, mouse and pads with its real
// bindings, sources, pointer and the player's real binding scan, on a
// virtual clock the tests advance. The gamepad part's queries read the
// engine's pad in the slot (sticks 32785..32788 are the axes); scan
// callbacks note what they are given.
// Invariant: each test starts at clock 0 with no scan running and no scan
// parameters, and leaves the clock as it found it.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

// What the scan callbacks were given, one line per call:
// "success key 67" or "failure -20".
inline std::vector<std::string> g_scanCalls;
QXL_DECLARE_SCRIPT(input_live_scan_success);
QXL_DECLARE_SCRIPT(input_live_scan_failure);

class InputLiveBindingsTest : public InputSourcesTest {
 protected:
  void BeforeStart() override;
  void SetUp() override;
  void TearDown() override;

  static CValue Success() { return CValue::Method(&qxl_Script_input_live_scan_success, nullptr); }
  static CValue Failure() { return CValue::Method(&qxl_Script_input_live_scan_failure, nullptr); }
  // The clock moves by whole milliseconds; the next tick reads it.
  void Advance(double ms) { clock_.SleepMicros(int64_t(ms * 1000)); }
  // One engine frame and the library's tick; its debug output.
  std::string TracedTick();
  // Bindings as "key 13,mouse button 1", with " pad 2" for one tied to a pad.
  static std::string Describe(const CValue& bindings);

  CVirtualClock clock_{0};
  CClock* previousClock_ = nullptr;
};
