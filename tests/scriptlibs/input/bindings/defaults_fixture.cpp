// The defaults' fixture: the real build in the seam, a configuration maker
// standing in for the game's verbs, and the two gamepad queries as fakes.
#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

#include <sstream>

namespace input_defaults_fixture {

// Wires the library's hooks to the real binding, verb and profile scripts, with small fakes for
// the gamepad queries, and then starts it. StartWith() stores a maker here and points the
// configuration hook at a fake script that forwards to it, so a test's configuration takes the
// same path through start-up as the game's.
InputConfigMaker g_maker = nullptr;

}  // namespace input_defaults_fixture

// Runs whatever maker is stored, so one must be set before start-up reaches this hook; StartWith()
// does both in that order.
QXL_SCRIPT(input_defaults_fake_config) { f.Return(input_defaults_fixture::g_maker(f)); }
QXL_SCRIPT(input_defaults_fake_constant_name) { f.Return(CValue("unknown")); }
QXL_SCRIPT(input_defaults_fake_any_connected) { f.Return(false); }

void InputDefaultsTest::SetUp() {
  InputPlayersTest::SetUp();
  InputLib_Hooks.bindingEmpty = &qxl_Script_input_binding_empty;
  InputLib_Hooks.classBinding = &qxl_id___input_class_binding;
  InputLib_Hooks.keyNameSet = &qxl_Script___input_key_name_set;
  InputLib_Hooks.bindingGetName = &qxl_Script_input_binding_get_name;
  InputLib_Hooks.classVerbState = &qxl_id___input_class_verb_state;
  InputLib_Hooks.verbConsume = &qxl_Script_input_verb_consume;
  InputLib_Hooks.finalizeDefaultProfiles = &qxl_Script___input_finalize_default_profiles;
  InputLib_Hooks.configVerbs = &qxl_Script___input_config_verbs;
  InputLib_Hooks.gamepadConstantGetName = &qxl_Script_input_defaults_fake_constant_name;
  InputLib_Hooks.gamepadIsAnyConnected = &qxl_Script_input_defaults_fake_any_connected;
}

std::string InputDefaultsTest::StartGame() { return Start(); }

std::string InputDefaultsTest::StartWith(InputConfigMaker maker) {
  input_defaults_fixture::g_maker = maker;
  // Must follow SetUp(), which installs the game's configuration, and precede Start(), which reads
  // the hook.
  InputLib_Hooks.configVerbs = &qxl_Script_input_defaults_fake_config;
  return MessageOf([&] { Start(); });
}

std::vector<std::string> InputDefaultsTest::LinesWith(const std::string& text, const std::string& piece) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(piece) != std::string::npos) lines.push_back(line);
  return lines;
}

std::vector<std::string> InputDefaultsTest::Texts(const CValue& array) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < array.Length(); ++i) texts.push_back(InputText(array[i]));
  return texts;
}

// Reads the player's dictionary directly instead of through input_binding_get, so it yields the
// stored struct even for the default player, where the public function gives a copy.
CValue InputDefaultsTest::Slot(int32_t player, const char* profile, const char* verb, int32_t alternate) const {
  const CValue profiles = InputMember(Player(player), "__profiles_dict");
  return InputMember(InputMember(profiles, profile), verb)[alternate];
}
