// The virtual buttons over the library's real system tick: the frames
// world (a headless window fed scripted touches, the real players and
// verbs) with the real button constructor, registry and touch-player
// switch in the seam, and a fake touch player that notes every verb offer.
// Invariant: each test starts with only the background button in the list
// and no touch player; draws go to a recorder, restored afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scriptlibs/input/pointer/virtual/InputVirtual.h"
#include "tests/scriptlibs/input/system/frames_fixture.h"

// The draws the buttons made, one a line ("circle x y r outline alpha").
inline std::vector<std::string> g_virtualDraws;
inline double g_virtualAlpha = 1;

class InputVirtualTest : public InputFramesTest {
 protected:
  void BeforeStart() override;
  void SetUp() override;
  void TearDown() override;

  static CValue Create() { return Run(&input_virtual::qxl_Script_input_virtual_create); }
  static CValue Do(const CValue& button, const CVariableBinding& method, std::vector<CValue> args = {}) {
    return CallOn(button, method, std::move(args));
  }
  static CValue Field(const CValue& button, const char* name) { return InputMember(button, name); }
  // A struct whose __verb_set_from_virtual notes "verb raw value analogue".
  static CValue NotingPlayer();
  static void SetTouchPlayer(const CValue& player) {
    Run(&input_virtual::qxl_Script___input_virtual_player_set, {player});
  }
  std::vector<std::string> TakeOffers();
  CValue List() const { return StateField("__virtual_array"); }

 private:
  std::vector<std::unique_ptr<CReplacedBuiltin>> replaced_;
};
