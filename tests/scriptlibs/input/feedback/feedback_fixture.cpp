// The feedback fixture: the fake Steam trigger extension and the players'
// pads.
// Invariant: the fakes only answer what the test set and note the calls
// that leave the library.
#include "tests/scriptlibs/input/feedback/feedback_fixture.h"

#include <cmath>
#include <cstdio>

#include "engine/script/BuiltinTable.h"
#include "engine/sequence/AnimCurve.h"
#include "scriptlibs/input/players/InputPlayerNames.h"

namespace feedback_fixture {

// Stands in for the Steam extension and gives the feedback tests their pads and curves. SetUp
// registers two native fakes and one scripted reading; they answer from the globals a test
// assigns, and the trigger fake turns each command into a line of text in g_triggerSent. The text
// helpers feed that log as well as the tests' checks, so a change to their format changes expected
// strings in the tests. SetUp runs the base set-up first, and TearDown drops the held values and
// the curves before the base tears down.
void FakeConnectedControllers(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Copy(result, &g_steamControllers.v);
}

// args[0] is the pad's handle and args[1] the command struct, with a trigger mask and an array of
// one entry per trigger. A feedback effect on the left trigger of handle 70 is noted as "70 mask 1
// | 1 {feedback_param:{position:5 strength:8}} | 0 {}".
void FakeSetTriggerEffect(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CValue command(args[1]);
  CValue commands = InputMember(command, "command");
  std::string line = InputText(&args[0]) + " mask " + InputText(InputMember(command, "trigger_mask"));
  // Both entries are written whatever the mask says, so a test also sees what goes out for the
  // trigger that was not addressed.
  for (int32_t i = 0; i < 2; ++i)
    line += " | " + InputText(InputMember(CValue(commands[i]), "mode")) + " " +
            InputDescribe(InputMember(CValue(commands[i]), "command_data"));
  g_triggerSent.push_back(line);
  RValue_Copy(result, &g_triggerAnswer.v);
}

}  // namespace feedback_fixture

QXL_SCRIPT(input_feedback_fake_reading) { f.Return(g_triggerReading); }
// Writes the pad's source straight into the player's source array and marks the player connected,
// without going through the library's own source assignment.
QXL_SCRIPT(input_feedback_give_source) {
  const CValue s = InputStateNow(f);
  const CValue player = Var(s, var___players).Get()[f.Arg(0).Int()];
  CallBuiltin("array_push",
              {Var(player, var___source_array).Get(), Var(s, var___source_gamepad).Get()[f.Arg(1).Int()]});
  Var(player, var___connected) = true;
}

void InputFeedbackTest::SetUp() {
  InputGamepadTest::SetUp();
  // The check keeps a second test in the same process from registering the same names again.
  if (BuiltinFunction_IndexOf("steam_input_set_dualsense_trigger_effect") < 0) {
    BuiltinFunction_Register("steam_input_set_dualsense_trigger_effect", &feedback_fixture::FakeSetTriggerEffect, 2);
    BuiltinFunction_Register("steam_input_get_connected_controllers", &feedback_fixture::FakeConnectedControllers, 0);
    ScriptRegistry_UseWithoutDataFile();
  }
  g_triggerSent.clear();
  g_triggerAnswer = CValue(1);
  g_triggerReading = CValue(0);
  g_steamControllers = CValue();
  input_feedback::FillHooks(InputLib_Hooks);
  // Set after FillHooks, so that nothing FillHooks writes can replace the test's reading.
  InputLib_Hooks.gamepadValue = &qxl_Script_input_feedback_fake_reading;
  CValue modes = CValue::NewStruct();
  for (const char* m : {"0", "1", "2", "3"}) Set(modes, m, CValue(std::stod(m)));
  SetState("__steam_trigger_mode", modes);
}

// The fakes' answers die with the world they were made in.
void InputFeedbackTest::TearDown() {
  g_triggerAnswer = g_triggerReading = g_steamControllers = CValue();
  AnimCurveTable::Shutdown();
  InputGamepadTest::TearDown();
}

std::string InputLevel(double v) {
  // A tiny negative value would print as "-0.0000" and be trimmed to "-0"; this returns a plain
  // "0" for both signs.
  if (std::fabs(v) < 5e-5) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The point ends the trimming loop, so zeros before it survive: 10 prints as "10.0000", becomes
  // "10." and then "10".
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string InputDescribe(const CValue& v) {
  if (!CallBuiltin("is_struct", {v}).Bool()) return InputText(v);
  CValue names = CallBuiltin("variable_struct_get_names", {v});
  CallBuiltin("array_sort", {names, CValue(true)});
  std::string text = "{";
  for (int32_t i = 0; i < names.Length(); ++i) {
    const CValue name(names[i]);
    // Nested structs are described by the same function; a value that is not a struct, arrays
    // included, ends the recursion as InputText.
    text += std::string(i ? " " : "") + InputText(name) + ":" + InputDescribe(InputMember(v, name.Text()));
  }
  return text + "}";
}

CValue InputFeedbackTest::NewCurve(const std::vector<Points>& channels) {
  CAnimCurve* curve = AnimCurveTable::Add();
  std::vector<CAnimCurveChannel*> made;
  for (const Points& row : channels) {
    auto* channel = new CAnimCurveChannel();
    // Channels are named by row, "c0", "c1" and so on, because the size is read before the channel
    // is added. The text is copied since the temporary string dies with this statement.
    channel->name = Sequence_CopyText(("c" + std::to_string(made.size())).c_str());
    std::vector<CCurvePoint*> points;
    for (const auto& [x, value] : row) {
      points.push_back(new CCurvePoint());
      points.back()->posx = x;
      points.back()->value = value;
    }
    channel->SetPoints(points.data(), int32_t(points.size()));
    made.push_back(channel);
  }
  curve->SetChannels(made.data(), int32_t(made.size()));
  return CValue::Object(curve);
}

CValue InputFeedbackTest::GivePad(int32_t player, int32_t slot) {
  Connect(slot);
  const CValue pad = NewPad(slot);
  Run(qxl_Script_input_feedback_give_source, {CValue(player), CValue(slot)});
  return pad;
}

std::string InputFeedbackTest::ErrorOf(ScriptFunction script, std::vector<CValue> args) {
  return MessageOf([&] { Run(script, args); });
}

std::string InputFeedbackTest::Traced(ScriptFunction script, std::vector<CValue> args) {
  CConsoleCapture capture;
  Run(script, std::move(args));
  return capture.Text();
}

std::string InputFeedbackTest::TooLarge(int32_t index) {
  return Error("Player index too large (" + std::to_string(index) +
               " must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players");
}

std::string InputFeedbackTest::Invalid(int32_t index) {
  return Error("Invalid player index provided (" + std::to_string(index) + ")");
}

void InputFeedbackTest::ExpectErrors(const std::vector<ErrorCase>& cases) {
  // The last argument labels a failure; a case without arguments gets an empty label, as back()
  // needs a non-empty vector.
  for (const ErrorCase& c : cases)
    EXPECT_EQ(ErrorOf(c.script, c.args), c.error) << (c.args.empty() ? "" : InputText(c.args.back()));
}
