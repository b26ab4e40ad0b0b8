// The fakes of the players' tests: the records of the library's other parts
// that a player makes or reads, kept to the fields the player touches.
#include "tests/scriptlibs/input/players/players_fixture.h"

// Supplies the parts of the library that a player or source record calls but that these tests do
// not exercise. SetUp puts the fakes into InputLib_Hooks next to the real player and source
// classes, so a library started afterwards reaches them through the same hooks. The fakes answer
// from g_padConnected or from the live library state, which lets a test change an answer after
// start-up. The remaining helpers build gamepad and binding records and call methods on records as
// script code would.
QXL_CONSTRUCTOR(input_players_fake_cursor) {}
// The flags start as false and the virtual value as undefined, meaning that nothing has been
// offered.
QXL_CONSTRUCTOR(input_players_fake_verb_state) {
  const CValue self = f.SelfValue();
  for (const char* name : {"__group_inactive", "__previous_held", "__inactive", "__toggle_state"})
    CallBuiltin("variable_struct_set", {self, CValue(name), CValue(false)});
  CallBuiltin("variable_struct_set", {self, CValue("__virtual_value"), CValue()});
}
QXL_CONSTRUCTOR(input_players_fake_chord_state) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__name"), f.Arg(0)});
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__definition_struct"), f.Arg(1)});
}
QXL_SCRIPT(input_players_fake_gamepad_is_connected) {
  // The range is tested before the array is indexed, so -1, 12 and NaN answer false without
  // touching it.
  const double slot = f.Arg(0).Real();
  f.Return(slot >= 0 && slot < 12 && g_padConnected[int32_t(slot)]);
}
QXL_SCRIPT(input_players_fake_key_is_ignored) {
  // Struct members are named by text, so the key number is turned into a string first: key 91 is
  // looked up as "91".
  const CValue dict = InputMember(InputStateNow(f), "__ignore_key_dict");
  f.Return(CallBuiltin("variable_struct_exists", {dict, CallBuiltin("string", {f.Arg(0)})}));
}
QXL_SCRIPT(input_players_fake_axis_is_directional) {
  const CValue& v = f.Arg(0);
  // Both ends count, and the value must be a real: a 64-bit integer or a text answers false even
  // when its number is in range.
  f.Return(v.Kind() == VALUE_REAL && v.Real() >= 32781 && v.Real() <= 32788);
}
// A motion record's tick: its own data record, the same on every call.
QXL_SCRIPT(input_players_fake_motion_tick) { f.Return(InputMember(f.SelfValue(), "__data")); }
// A script, because the live state is reached through a script frame. It replaces whatever record
// the slot held.
QXL_SCRIPT(input_players_put_pad) { Var(InputStateNow(f), var___gamepads)[f.Arg(0).Int()] = f.Arg(1); }

void InputPlayersTest::SetUp() {
  InputLibTest::SetUp();
  savedRoom_ = Room_Hooks;
  // The array is shared by the whole test program, so flags set by an earlier test would otherwise
  // still be on.
  for (bool& connected : g_padConnected) connected = false;
  InputLib_Hooks.classPlayer = &qxl_id___input_class_player;
  InputLib_Hooks.classSource = &qxl_id___input_class_source;
  InputLib_Hooks.classCursor = &qxl_id_input_players_fake_cursor;
  InputLib_Hooks.classVerbState = &qxl_id_input_players_fake_verb_state;
  InputLib_Hooks.classChordState = &qxl_id_input_players_fake_chord_state;
  InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_players_fake_gamepad_is_connected;
  InputLib_Hooks.keyIsIgnored = &qxl_Script_input_players_fake_key_is_ignored;
  InputLib_Hooks.axisIsDirectional = &qxl_Script_input_players_fake_axis_is_directional;
}

void InputPlayersTest::TearDown() {
  // Undone in the reverse order of SetUp: the room hooks first, then the base fixture.
  Room_Hooks = savedRoom_;
  InputLibTest::TearDown();
}

CValue InputPlayersTest::CallOn(const CValue& record, const CVariableBinding& method, std::vector<CValue> args) {
  std::vector<RValue*> pointers;
  // The pointers refer to elements of the by-value args vector, so it must not grow or go away
  // before the call returns.
  for (CValue& a : args) pointers.push_back(&a.v);
  CValue callee = Var(record, method).Get();
  CValue result;
  // The record is passed as self and the global struct as other.
  Method_Call(Script_Instance(record.Obj()), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
              &callee.v, pointers.data());
  return result;
}

std::string InputPlayersTest::ErrorOf(const CValue& record, const CVariableBinding& method, std::vector<CValue> args) {
  return MessageOf([&] { CallOn(record, method, args); });
}

CValue InputPlayersTest::Player(int32_t i) const {
  // Any negative index means the default player, which is kept apart from the players array.
  if (i < 0) return InputMember(state_, "__default_player");
  return InputMember(state_, "__players")[i];
}

CValue InputPlayersTest::PutPad(int32_t slot, const std::vector<MapEntry>& map, bool xinput) {
  CValue pad = CValue::NewStruct();
  CValue mapping = CValue::NewStruct();
  for (const MapEntry& e : map) {
    CValue entry = CValue::NewStruct();
    CallBuiltin("variable_struct_set", {entry, CValue("__raw"), e.raw});
    CallBuiltin("variable_struct_set", {entry, CValue("__hat_mask"), e.hat});
    // Entries are keyed by the constant's decimal text, so constant 32769 becomes member "32769".
    // A constant given twice keeps its last entry.
    CallBuiltin("variable_struct_set", {mapping, CValue(std::to_string(e.constant).c_str()), entry});
  }
  CallBuiltin("variable_struct_set", {pad, CValue("__mapping_kvg_to_raw"), mapping});
  CallBuiltin("variable_struct_set", {pad, CValue("__xinput"), CValue(xinput)});
  Run(qxl_Script_input_players_put_pad, {CValue(slot), pad});
  return pad;
}

// Holds just these two members; a test that needs more, such as a gamepad index or a label, adds
// them itself.
CValue InputPlayersTest::Binding(const CValue& type, const CValue& value) {
  CValue binding = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {binding, CValue("__type"), type});
  CallBuiltin("variable_struct_set", {binding, CValue("__value"), value});
  return binding;
}
