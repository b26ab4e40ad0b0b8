// The profiles' fixture: the stand-in default-profile build and the two
// gamepad fakes; the library's own JSON writer gives the canonical text.
#include "tests/scriptlibs/input/players/profiles_fixture.h"

#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"

namespace input_profiles_fixture {

// One list drives the definitions, the default player's profiles and those of the players, so the
// three stay in step. A name added here still needs its own bindings set in the build below.
constexpr const char* kDefaultProfiles[] = {"keyboard_and_mouse", "gamepad", "touch"};

void Put(const CValue& s, const char* name, const CValue& value) {
  CallBuiltin("variable_struct_set", {s, CValue(name), value});
}

}  // namespace input_profiles_fixture

// Fills the live state in stages. The verb lists, definitions and flags come first; then the
// default player gets its profiles and bindings through the real methods; then every player gets
// the same profiles and is reset.
QXL_SCRIPT(input_profiles_fake_build) {
  const CValue s = InputStateNow(f);
  for (const char* verb : kInputProfileVerbs) {
    // Each verb goes into both arrays and the dictionary. The basic and the complete list are
    // equal because this build defines no chords.
    CallBuiltin("array_push", {Var(s, var___basic_verb_array).Get(), CValue(verb)});
    input_profiles_fixture::Put(Var(s, var___basic_verb_dict).Get(), verb, CValue(true));
    CallBuiltin("array_push", {Var(s, var___all_verb_array).Get(), CValue(verb)});
  }
  CValue definitions = CValue::NewStruct();
  using input_profiles_fixture::kDefaultProfiles;
  for (const char* name : kDefaultProfiles) input_profiles_fixture::Put(definitions, name, CValue::NewStruct());
  Var(s, var___default_profile_dict) = definitions;
  Var(s, var___any_keyboard_binding_defined) = true;
  Var(s, var___any_mouse_binding_defined) = true;
  Var(s, var___any_gamepad_binding_defined) = true;
  // On only while the build runs and switched off at its end, so bindings that a test sets later
  // are made without it.
  Var(s, var___strict_binding_check) = true;
  const CValue defaults = Var(s, var___default_player).Get();
  for (const char* name : kDefaultProfiles) InputLib_CallMethod(f, defaults, var___profile_ensure, {name});
  // Writes to the default player only. "fire" on keyboard_and_mouse gets two alternates, mouse
  // button 1 at 0 and key 32 at 1, while touch has a binding for "fire" alone.
  const auto set = [&](const char* profile, const char* verb, int32_t alternate, const CValue& binding) {
    InputLib_CallMethod(f, defaults, var___binding_set, {profile, verb, alternate, binding});
  };
  set("keyboard_and_mouse", "up", 0, f.Call(qxl_Script_input_binding_key, {"W"}));
  set("keyboard_and_mouse", "fire", 0, f.Call(qxl_Script_input_binding_mouse_button, {1}));
  set("keyboard_and_mouse", "fire", 1, f.Call(qxl_Script_input_binding_key, {32}));
  set("keyboard_and_mouse", "menu", 0, f.Call(qxl_Script_input_binding_key, {27}));
  set("gamepad", "up", 0, f.Call(qxl_Script_input_binding_gamepad_axis, {32786, true}));
  set("gamepad", "fire", 0, f.Call(qxl_Script_input_binding_gamepad_button, {32769}));
  set("gamepad", "menu", 0, f.Call(qxl_Script_input_binding_gamepad_button, {32778}));
  set("touch", "fire", 0, f.Call(qxl_Script_input_binding_virtual_button));
  const CValue players = Var(s, var___players).Get();
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
    for (const char* name : kDefaultProfiles) InputLib_CallMethod(f, players[p], var___profile_ensure, {name});
  // A second loop, so that every player has all three profiles before the first reset runs.
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) InputLib_CallMethod(f, players[p], var___reset);
  Var(s, var___strict_binding_check) = false;
}
// Only 32769 has a name here. Any other constant, such as the 32778 bound to "menu", comes back as
// "unknown".
QXL_SCRIPT(input_profiles_fake_constant_name) { f.Return(CValue(f.Arg(0) == 32769.0 ? "gp_face1" : "unknown")); }
// Always false, whatever g_padConnected holds, so a test that marks a slot as connected does not
// change this answer.
QXL_SCRIPT(input_profiles_fake_any_connected) { f.Return(false); }
void InputProfilesTest::SetUp() {
  InputPlayersTest::SetUp();
  // These hooks replace or add to those set by the base SetUp, so they come after it, and they
  // come before Start because start-up runs the build through them.
  InputLib_Hooks.bindingEmpty = &qxl_Script_input_binding_empty;
  InputLib_Hooks.classBinding = &qxl_id___input_class_binding;
  InputLib_Hooks.keyNameSet = &qxl_Script___input_key_name_set;
  InputLib_Hooks.bindingGetName = &qxl_Script_input_binding_get_name;
  InputLib_Hooks.finalizeDefaultProfiles = &qxl_Script_input_profiles_fake_build;
  InputLib_Hooks.gamepadConstantGetName = &qxl_Script_input_profiles_fake_constant_name;
  InputLib_Hooks.gamepadIsAnyConnected = &qxl_Script_input_profiles_fake_any_connected;
  InputLib_Hooks.snapToJson = &qxl_Script___input_snap_to_json;
  CConsoleCapture quiet;
  Start();
}

CValue InputProfilesTest::Profile(int32_t player, const char* name) const {
  return InputMember(Field(player, "__profiles_dict"), name);
}

// Goes from profile to verb to alternate. With "keyboard_and_mouse", "fire" and 1 it names the
// place where the build put key 32 for the default player.
CValue InputProfilesTest::Slot(int32_t player, const char* profile, const char* verb, int32_t alternate) const {
  return InputMember(Profile(player, profile), verb)[alternate];
}

// Writes the member directly, without the player's own methods, so nothing that depends on it is
// refreshed. A player of -1 changes the default player.
void InputProfilesTest::SetField(int32_t player, const char* name, const CValue& value) const {
  input_profiles_fixture::Put(Player(player), name, value);
}

void InputProfilesTest::SetStateField(const char* name, const CValue& value) const {
  input_profiles_fixture::Put(state_, name, value);
}

// Swaps in a new array instead of editing the old one. An empty list leaves the player with no
// source at all.
void InputProfilesTest::SetSources(int32_t player, const std::vector<CValue>& sources) const {
  CValue array = CallBuiltin("array_create", {CValue(0)});
  for (const CValue& source : sources) CallBuiltin("array_push", {array, source});
  SetField(player, "__source_array", array);
}

// A bare struct with a kind and nothing else: enough for code that only reads __source, but it has
// no methods and no slot.
CValue InputProfilesTest::SourceOfKind(double kind) {
  CValue source = CValue::NewStruct();
  input_profiles_fixture::Put(source, "__source", CValue(kind));
  return source;
}

// Both sides of a comparison should pass through here, since the text depends on the two flags as
// well as on the value.
std::string InputProfilesTest::Canonical(const CValue& value) {
  return InputText(Run(qxl_Script___input_snap_to_json, {value, CValue(true), CValue(true)}));
}
