// The game room's input work of one frame under a gamepad: the input
// controller's Begin Step and Step with 40 destination dots to choose from,
// plus the road controller's open car menu (opening, pointing, icons, picks)
// and the stat hover boxes with the gas blink. Goal: under 0.5 % of a 60-fps
// frame (83 us). Without a data file no object exists, so the controller and
// the road controller are structs passed as self; the dot search is given
// its 40 dots by stand-ins for instance_number and instance_find, and the
// scripts of other parts answer undefined.
// Recorded (RelWithDebInfo, a shared machine at load 10): median 20.6 us, 0.12 % of a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/BuiltinTable.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

void qxl_Object_obj_input_controller_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_input_controller_Step_1(CInstance* self, CInstance* other);

namespace {

constexpr int kDots = 40;

QXL_VAR(bench_input_controller);
QXL_VAR(bench_input_road);
QXL_VAR(bench_input_dots);
CValue g_controller, g_road, g_dots;
std::vector<CValue> g_dotList;

void Dots(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, kDots); }
void FindDot(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_Assign(r, &g_dotList[size_t(RValue_GetReal(&a[1])) % g_dotList.size()].v);
}
std::string g_asked;
void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = RValue_StringText(&a[0]);
  g_asked = name != nullptr ? name : "";
  RValue_SetReal(r, g_asked == "obj_dest_dot" ? 7 : -1);  // the dots' object has an index; the rest read self
}
// The dots exist (and each dot found); no other object does.
void Exists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetBool(r, RValue_Kind(&a[0]) == VALUE_OBJECT || g_asked == "obj_dest_dot");
}
void NoKey(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, false); }

QXL_SCRIPT(bench_input_yes) { f.Return(CValue(true)); }
QXL_SCRIPT(bench_input_no) { f.Return(CValue(false)); }

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    BuiltinFunction_Replace("instance_number", &Dots);
    BuiltinFunction_Replace("instance_find", &FindDot);
    BuiltinFunction_Replace("instance_exists", &Exists);
    BuiltinFunction_Replace("asset_get_index", &AssetIndex);
    BuiltinFunction_Replace("keyboard_check", &NoKey);
    BuiltinFunction_Replace("keyboard_check_pressed", &NoKey);
    Room_SetCurrent(nullptr, 3);
    g_controller = CValue::NewStruct();
    g_road = CValue::NewStruct();
    g_dots = CValue::NewStruct();
    // Rooted by the global object.
    ::Global(var_bench_input_controller) = g_controller;
    ::Global(var_bench_input_road) = g_road;
    ::Global(var_bench_input_dots) = g_dots;
    ::Global(var_input_player_using_gamepad) = CValue::Method(&qxl_Script_bench_input_yes, nullptr);
    ::Global(var_input_check_pressed) = CValue::Method(&qxl_Script_bench_input_no, nullptr);
    ::Global(var_scr_top_close_button_active) = CValue::Method(&qxl_Script_bench_input_no, nullptr);
    ::Global(icc_scr_can_open_car_menu) = CValue::Method(&qxl_Script_bench_input_yes, nullptr);
    ::Global(var_HOTKEYS_ENABLED) = CValue(true);
    ::Global(var_DEBUG_COMMANDS) = CValue(false);
    for (int i = 0; i < kDots; ++i) {
      CValue dot = CValue::NewStruct();
      Var(dot, icv_draw_x) = CValue(12.0 * i);
      Var(dot, icv_gp_chosen) = CValue(false);
      Var(g_dots, icv_cheat)[i] = dot;  // keeps the dot alive
      g_dotList.push_back(dot);
    }
    CValue result;
    CScriptFrame f(Script_Instance(g_controller.Obj()), nullptr, &result.v, 0, nullptr, "bench", 0);
    InputLegend_Init(f);
    InputConsole_Init(f);
    for (const auto& [field, value] : {std::pair{&var_gp_deadzone_mode, CValue(1)},
                                       {&var_gp_deadzone_max, CValue(0.9)},
                                       {&var_deactivate_mouse, CValue(false)},
                                       {&var_mouse_normal_sprite, CValue(3400)},
                                       {&var_gamepad_screen_focus, CValue("left")},
                                       {&var_gp_gb_mode, CValue(false)},
                                       {&var_show, CValue(false)},
                                       {&var_active, CValue(false)}}) {
      f.Self(*field) = value;
    }
    CScriptFrame r(Script_Instance(g_road.Obj()), nullptr, &result.v, 0, nullptr, "bench", 0);
    Var(g_road, var_texts) = CValue(0);  // the menu texts read through an object name read self
    road_setup::CarMenu(r);
    road_setup::HoverTexts(r);
    // Opened by a click on the car, then left to finish its opening.
    ::Global(cmc_scr_car_clicked) = CValue::Method(&qxl_Script_bench_input_yes, nullptr);
    const road_step::Ctx c{r, 200, 240, true};
    road_step::CarMenuOpening(c);
    ::Global(cmc_scr_car_clicked) = CValue::Method(&qxl_Script_bench_input_no, nullptr);
    for (int i = 0; i < 40; ++i) road_step::CarMenuOpening(c);
    return true;
  }();
  (void)ready;
}

void BM_InputFrameWithCarMenu(benchmark::State& state) {
  Setup();
  CInstance* controller = Script_Instance(g_controller.Obj());
  CInstance* road = Script_Instance(g_road.Obj());
  CValue result;
  CScriptFrame f(road, road, &result.v, 0, nullptr, "bench", 0);
  const road_step::Ctx c{f, 200, 240, true};
  for (auto _ : state) {
    qxl_Object_obj_input_controller_Step_1(controller, controller);
    qxl_Object_obj_input_controller_Step_0(controller, controller);
    road_step::CarMenuOpening(c);
    road_step::CarMenuChoice(c);
    road_step::CarMenuIcons(c);
    road_step::CarMenuActions(c);
    road_step::GasMeterBlink(c);
    road_step::StatHoverBoxes(c);
  }
  // The premise: the menu stands open at rest and the dot at x 240 is the chosen one.
  const CValue mode = Var(g_road, rc_cm_active_mode);
  if (!Var(g_road, rc_cm_active).Get().Bool() || mode.Text() == nullptr || std::string(mode.Text()) != "normal") {
    state.SkipWithError("the car menu is not open");
  }
  if (!Var(g_dotList[20], icv_gp_chosen).Get().Bool()) state.SkipWithError("the centre dot was not chosen");
}
BENCHMARK(BM_InputFrameWithCarMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
