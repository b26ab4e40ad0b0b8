// The library started with its real player and source records, the other
// parts of the library still fakes: a cursor, a verb state and a chord
// state that only carry their fields, a connection table and small gamepad
// records the tests build.
// Invariant: each test starts from a library that has not started, with
// every gamepad slot disconnected and empty, and leaves the seam and the
// room hooks as it found them.
#pragma once

#include <string>
#include <vector>

#include "engine/script/RoomHooks.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "tests/scriptlibs/input/input_fixture.h"

// A motion record's `__tick` (unbound): the record's own `__data`.
QXL_DECLARE_SCRIPT(input_players_fake_motion_tick);

// Connection state per gamepad slot, read by the fake input_gamepad_is_connected.
inline bool g_padConnected[12] = {};

class InputPlayersTest : public InputLibTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // record.method(args), as a method call of compiled code: the record is self.
  static CValue CallOn(const CValue& record, const CVariableBinding& method, std::vector<CValue> args = {});
  // record.method(args) made by a script, so that the error it raises comes
  // back as the raised message ("(no error)" when none).
  static std::string ErrorOf(const CValue& record, const CVariableBinding& method, std::vector<CValue> args = {});

  // Player i of the started library (-1: the default player).
  CValue Player(int32_t i) const;
  // A gamepad record in slot: a mapping from logical constant to raw
  // entry (constant, raw, hat mask) and the XInput flag.
  struct MapEntry {
    int32_t constant;
    CValue raw;
    CValue hat;
  };
  CValue PutPad(int32_t slot, const std::vector<MapEntry>& map, bool xinput = false);
  // A binding record as the binding part makes it: type and value.
  static CValue Binding(const CValue& type, const CValue& value);

  RoomHooks savedRoom_{};
};
