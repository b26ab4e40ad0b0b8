// The library started with its real gamepad records, mapping entries and
// public gamepad functions over the engine's scripted gamepads and a
// virtual clock. Discovery's identity, type, blacklist and mapping steps
// are the real scripts, unless a test puts a fake in their seam entry;
// start-up loads no database file; the Steam platform extension is a fake whose answers each
// test sets and whose light calls are noted; the library's system tick is
// the test's own (it raises the frame and ticks the records).
// Invariant: each test starts at library frame 0, at time 0, with every
// engine slot empty and no Steam Input, and leaves the clock, the engine's
// gamepads and the seam as it found them.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Gamepad.h"
#include "engine/value/ClockUtil.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

// The fixture's record makers, as scripts.
QXL_DECLARE_SCRIPT(input_gamepad_new_pad);
QXL_DECLARE_SCRIPT(input_gamepad_new_entry);

// The fake Steam extension's answers.
inline CValue g_steamHandle;        // steam_input_get_controller_for_gamepad_index
inline CValue g_steamPadIndex;      // steam_input_get_gamepad_index_for_controller
inline CValue g_steamType;          // steam_input_get_input_type_for_handle
inline bool g_gameHasFocus = true;  // input_game_has_focus

class InputGamepadTest : public InputPlayersTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An engine pad in a slot: fixed slots 0 to 3 take 16 buttons and 4
  // axes whatever is asked; the values show after Poll().
  static void Connect(int32_t slot, int32_t buttons = 16, int32_t axes = 6, int32_t hats = 1);
  static void Poll() { Gamepad_Poll(); }
  // A new record for the slot, kept in the library's slot and counted connected.
  CValue NewPad(int32_t slot);
  // A mapping entry (constant, raw index, kind), outside any record.
  static CValue NewEntry(double constant, const CValue& raw, double kind);
  // One library frame for one record: the frame counter rises, then its tick.
  bool Tick(const CValue& pad, bool connected = true);
  // Time passes on the virtual clock.
  void Elapse(int64_t ms) { clock_.SleepMicros(ms * 1000); }
  void SetState(const char* name, const CValue& value) const {
    CallBuiltin("variable_struct_set", {state_, CValue(name), value});
  }
  static void Set(const CValue& record, const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {record, CValue(name), value});
  }
  // The debug output of a call.
  template <class F>
  static std::string Output(F call) {
    CConsoleCapture capture;
    call();
    return capture.Text();
  }

  CVirtualClock clock_;
  CClockOverride clockOverride_{&clock_};
  uint64_t savedFrames_ = 0;
  int64_t savedCounterBase_ = 0;
};
