// The virtual buttons' world over the frames fixture (virtual_fixture.h).
#include "tests/scriptlibs/input/pointer/virtual_fixture.h"

#include <cstdio>

namespace virtual_fixture {

// Replaces the drawing, alpha and display-size builtins with recorders and fixed answers. A draw
// becomes one line of text in g_virtualDraws, ending in the alpha that stood in g_virtualAlpha at
// that moment, so a test can check order, shape and fading together. The noting player does the
// same for verb offers: they join the call log that TakeOffers later filters.
std::string Num(const RValue& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", RValue_GetReal(&v));
  return text;
}
std::string Alpha() {
  char text[64];
  std::snprintf(text, sizeof text, "%g", g_virtualAlpha);
  return text;
}

void DrawCircle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitUndefined(result);
  if (argc < 4) return;
  g_virtualDraws.push_back("circle " + Num(args[0]) + " " + Num(args[1]) + " " + Num(args[2]) + " " +
                           (RValue_GetBool(&args[3]) ? "outline" : "filled") + " " + Alpha());
}
void DrawRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitUndefined(result);
  if (argc < 5) return;
  g_virtualDraws.push_back("rectangle " + Num(args[0]) + " " + Num(args[1]) + " " + Num(args[2]) + " " + Num(args[3]) +
                           " " + (RValue_GetBool(&args[4]) ? "outline" : "filled") + " " + Alpha());
}
void GetAlpha(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, g_virtualAlpha); }
void DisplayWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 800); }
void DisplayHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 600); }
void SetAlpha(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitUndefined(result);
  if (argc > 0) g_virtualAlpha = RValue_GetReal(&args[0]);
}

}  // namespace virtual_fixture

// Arguments keep the order of the offer, so a click of "accept" is noted as "offer accept 1 1 0".
QXL_SCRIPT(input_virtual_noting_offer) {
  g_inputCalls.push_back("offer " + InputText(f.Arg(0)) + " " + InputText(f.Arg(1)) + " " + InputText(f.Arg(2)) + " " +
                         InputText(f.Arg(3)));
}

void InputVirtualTest::BeforeStart() {
  InputLib_Hooks.virtualCreate = &input_virtual::qxl_Script_input_virtual_create;
  // A display of 800 x 600 for the background button's square.
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("display_get_width", &virtual_fixture::DisplayWidth));
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("display_get_height", &virtual_fixture::DisplayHeight));
}

void InputVirtualTest::SetUp() {
  InputFramesTest::SetUp();
  InputLib_Hooks.virtualPlayerSet = &input_virtual::qxl_Script___input_virtual_player_set;
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("draw_circle", &virtual_fixture::DrawCircle));
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("draw_rectangle", &virtual_fixture::DrawRectangle));
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("draw_get_alpha", &virtual_fixture::GetAlpha));
  replaced_.push_back(std::make_unique<CReplacedBuiltin>("draw_set_alpha", &virtual_fixture::SetAlpha));
  // Both globals outlive a test, so they are reset here before the test body runs.
  g_virtualDraws.clear();
  g_virtualAlpha = 1;
}

// The list holds the display replacements from BeforeStart as well as the drawing ones, and it is
// emptied before the base fixture is torn down.
void InputVirtualTest::TearDown() {
  replaced_.clear();
  InputFramesTest::TearDown();
}

CValue InputVirtualTest::NotingPlayer() {
  CValue player = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {player, CValue("__verb_set_from_virtual"),
                                      CValue::Method(&qxl_Script_input_virtual_noting_offer, nullptr)});
  return player;
}

// The prefix test keeps the offers in call order; other calls returned by TakeCalls are dropped.
std::vector<std::string> InputVirtualTest::TakeOffers() {
  std::vector<std::string> offers;
  for (const std::string& call : TakeCalls())
    if (call.rfind("offer ", 0) == 0) offers.push_back(call);
  return offers;
}
