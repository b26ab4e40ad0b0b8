// The library with its real binding, player, verb-state and consumption
// scripts and its real default-profile build; the verb configuration is
// the game's own unless a test gives another one. Only the gamepad
// queries and the system parts outside the bindings stay fakes.
// Invariant: each test starts the library itself (StartGame or
// StartWith), so a configuration that stops start-up can be observed, and
// leaves the seam as it found it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/verbs/InputVerbs.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

// Makes the configuration of StartWith (run as `__input_config_verbs`).
using InputConfigMaker = CValue (*)(CScriptFrame& f);

class InputDefaultsTest : public InputPlayersTest {
 protected:
  void SetUp() override;

  // Starts with the game's configuration; the debug output of start-up.
  std::string StartGame();
  // Starts with the configuration the maker builds; the error that stopped
  // start-up, or "(no error)".
  std::string StartWith(InputConfigMaker maker);
  // The full text of a library error.
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }

  // A public script called as compiled code calls it, and the error it raises.
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args = {}) {
    return MessageOf([&] { Run(script, std::move(args)); });
  }
  using InputPlayersTest::ErrorOf;

  // The lines of a text that contain a piece.
  static std::vector<std::string> LinesWith(const std::string& text, const std::string& piece);
  // An array's elements, or a struct's member names in the engine's order.
  static std::vector<std::string> Texts(const CValue& array);
  static std::vector<std::string> MemberNames(const CValue& s) {
    return Texts(CallBuiltin("variable_struct_get_names", {s}));
  }

  // The record in a profile's slot (player -1: the default player).
  CValue Slot(int32_t player, const char* profile, const char* verb, int32_t alternate) const;
  static std::string Label(const CValue& binding) { return InputText(InputMember(binding, "__label")); }
  static bool Same(const CValue& a, const CValue& b) { return a.Obj() != nullptr && a.Obj() == b.Obj(); }
  static void Put(const CValue& s, const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {s, CValue(name), value});
  }

  // Bindings made by the binding part's constructors.
  static CValue Key(const CValue& key) { return Run(qxl_Script_input_binding_key, {key}); }
  static CValue PadButton(int32_t constant) { return Run(qxl_Script_input_binding_gamepad_button, {CValue(constant)}); }

  // The library's traces stay out of the test log (tests capture their own).
  CConsoleCapture quiet_;
};
