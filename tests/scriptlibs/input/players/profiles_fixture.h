// The library started with its real player, source and binding records and
// a small verb configuration standing in for the default-profile build:
// three basic verbs and the "keyboard_and_mouse", "gamepad" and "touch"
// default profiles built on the default player through `__binding_set`
// while the strict check is on, ensured on every player, then every player
// reset. The gamepad constant names and the connection query are small
// fakes; the JSON writer is the library's own.
// Invariant: each test starts from that configuration with no player
// holding a source or a current profile; the canonical text is the
// writer's indented text with keys sorted at every level, so two equal
// exports give the same text whatever their member order.
#pragma once

#include <string>
#include <vector>

#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

inline constexpr const char* kInputProfileVerbs[] = {"up", "fire", "menu"};

class InputProfilesTest : public InputPlayersTest {
 public:
  // A value as the library's writer writes it, indented and sorted.
  static std::string Canonical(const CValue& value);

 protected:
  void SetUp() override;

  // Bindings made by the binding part's constructors.
  static CValue Key(const CValue& key) { return Run(qxl_Script_input_binding_key, {key}); }
  static CValue Mouse(int32_t button) { return Run(qxl_Script_input_binding_mouse_button, {CValue(button)}); }
  static CValue PadButton(int32_t constant) { return Run(qxl_Script_input_binding_gamepad_button, {CValue(constant)}); }
  static CValue PadAxis(int32_t constant, bool negative) {
    return Run(qxl_Script_input_binding_gamepad_axis, {CValue(constant), CValue(negative)});
  }
  static CValue Virtual() { return Run(qxl_Script_input_binding_virtual_button); }
  static CValue Empty() { return Run(qxl_Script_input_binding_empty); }

  // The record in a profile's slot (player -1: the default player).
  CValue Slot(int32_t player, const char* profile, const char* verb, int32_t alternate) const;
  CValue Profile(int32_t player, const char* name) const;
  void SetField(int32_t player, const char* name, const CValue& value) const;
  CValue Field(int32_t player, const char* name) const { return InputMember(Player(player), name); }
  void SetStateField(const char* name, const CValue& value) const;
  // The player's sources, replaced by these records.
  void SetSources(int32_t player, const std::vector<CValue>& sources) const;
  // A source-like record of a kind (only `__source` is read by the rules).
  static CValue SourceOfKind(double kind);
  CValue GamepadSource(int32_t slot) const { return InputMember(state_, "__source_gamepad")[slot]; }

  // The player's export as a struct, and in the canonical text.
  CValue Export(int32_t player) const { return CallOn(Player(player), var___export, {CValue(false), CValue(false)}); }
  std::string Canon(int32_t player) const { return Canonical(Export(player)); }

  // The library's traces stay out of the test log (tests capture their own).
  CConsoleCapture quiet_;
};
