// The input controller's later stages on a struct world: the controller is
// one struct passed as self, and since no data file names objects, every
// object read goes to that struct too; which objects exist is the fake
// instance_exists's answer for the name asset_get_index was last asked.
// Keys, the platform's functions, the pad event's map, the drawing calls
// and the scripts of other parts are recorders; each case sets what it
// needs and compares the calls it caused.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/room/Room.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/frame/frame_fixture.h"

namespace input_stages_test {

// Field in which the fake text element keeps its markup. ist_quill writes it, and ist_width and
// ist_draw read it back through self, so one element can be measured and drawn without other
// state.
QXL_VAR(ist_markup);

// The one log that the recorders append to, in call order. Calls() empties it before running a
// body, so an expectation covers exactly what that body caused and nothing from the setup or an
// earlier step.
std::vector<std::string> g_calls;
std::set<std::string> g_existing;
// Written by AssetIndex and read by Exists. Since nearly every name yields the same struct, the
// handle alone cannot tell which object is meant. The answer is right only if the code under test
// asks for the name directly before asking whether the object exists.
std::string g_asked;
// Key codes as the keyboard functions receive them: letters as their upper-case characters, others
// as numbers such as 13 for Enter, 17 for Ctrl and 16 for Shift. Held and pressed are separate
// sets, so a case can hold Ctrl while pressing a letter.
std::set<int> g_held, g_pressed;
std::set<std::string> g_verbs, g_panels;
std::map<std::string, std::string> g_answers;  // "name(args)" or "name" -> a number or a text
std::map<std::string, CValue> g_async;
std::vector<CValue> g_dots;
std::string g_typed;
bool g_gamepad = false, g_initialised = false, g_ready = false, g_shot = false;

// Turns one value into the text used in the log and as a lookup key. The cast relies on a CValue
// being laid out as the RValue it wraps. Text and objects are tested before the number, so an
// object logs as "struct" whichever one it is. Booleans log as 1 or 0.
std::string Show(const RValue& v) {
  const CValue& c = reinterpret_cast<const CValue&>(v);
  if (c.Text() != nullptr) return c.Text();
  if (c.Obj() != nullptr) return "struct";
  if (c.IsUndefined()) return "undefined";
  char text[32];
  // Adding 0.0 turns a negative zero into plain zero, which would otherwise print as "-0" and fail
  // a comparison. The format drops trailing zeros: 4711.0 becomes "4711" and 0.25 stays "0.25".
  std::snprintf(text, sizeof text, "%.12g", c.Real() + 0.0);
  return text;
}
std::string Args(int32_t argc, RValue* a) {
  std::string out;
  for (int32_t i = 0; i < argc; ++i) out += (i ? "," : "") + Show(a[i]);
  return out;
}
void Put(RValue* r, const CValue& v) { RValue_Assign(r, &v.v); }
// Builds the form the expectations are written in: the name, then the arguments in brackets,
// separated by commas without spaces. Texts are not quoted, so a number 7 and a text "7" look the
// same in the log.
void Record(const char* name, int32_t argc, RValue* a) {
  g_calls.push_back(std::string(name) + "(" + Args(argc, a) + ")");
}

// ---- built-ins ------------------------------------------------------------------------
// Every object name designates the controller's struct, so reads through an
// object read self, except the dots' object, which has an index of its own:
// the search never reads through it.
constexpr double kDotObject = 7;
ZqrObjectBase* g_self = nullptr;
// Remembers the name for Exists, then answers with the controller or, for the dots alone, with 7.
// Because the answer is the controller's struct, a create or destroy call logs its object argument
// as "struct", whatever name was asked.
void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  g_asked = Show(a[0]);
  if (g_asked == "obj_dest_dot") {
    RValue_SetReal(r, kDotObject);
    return;
  }
  Put(r, CValue::Object(g_self));
}
// An object other than the controller can only have come from Find, so it exists. Otherwise the
// value must be one that AssetIndex hands out and the name last asked must be in g_existing. With
// {"obj_map"} there, asking for obj_map and then for existence gives true, while obj_prompt gives
// false.
void Exists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const CValue& v = reinterpret_cast<const CValue&>(a[0]);
  if (v.Obj() != nullptr && v.Obj() != g_self) {
    RValue_SetBool(r, true);  // a dot found by the search
    return;
  }
  RValue_SetBool(r, (v.Obj() == g_self || v.Real() == kDotObject) && g_existing.count(g_asked) > 0);
}
void Number(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, double(g_dots.size())); }
// The index is the second argument, after the object. The checked at() throws for an index past
// the last dot, so a search that runs too far fails loudly instead of reading stray memory.
void Find(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, g_dots.at(size_t(RValue_GetReal(&a[1])))); }
void Held(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetBool(r, g_held.count(int(RValue_GetReal(&a[0]))) > 0);
}
void Pressed(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetBool(r, g_pressed.count(int(RValue_GetReal(&a[0]))) > 0);
}
// Takes the key from the second argument and ignores the map in the first, since a case describes
// only one event. An absent key leaves the result slot as the caller passed it, which is how a
// case models an event without a pad index.
void MapValue(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const auto it = g_async.find(Show(a[1]));
  if (it != g_async.end()) Put(r, it->second);
}
// The window size, 960 by 540, comes back in the arguments of steam_send_screenshot.
void Width(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 960); }
void Height(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 540); }
// A constant in place of a random number makes the screenshot's file name predictable: it ends in
// 4711.png.
void Random(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 4711); }
// The border always counts as shown, so the key that flips it must log window_set_showborder(0).
void Border(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, true); }
void Yes(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, true); }
void Ignore(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
// Defines a built-in that only logs its call and leaves the result slot untouched. It suits
// functions called for their effect; a function whose answer steers the code needs a fake of its
// own.
#define RECORDER(fn, name) \
  void fn(RValue*, CInstance*, CInstance*, int32_t n, RValue* a) { Record(name, n, a); }
RECORDER(Create, "create")
RECORDER(Destroy, "destroy")
RECORDER(SetBorder, "window_set_showborder")
RECORDER(Restart, "game_restart")
RECORDER(Message, "show_message")
RECORDER(ScreenSave, "screen_save")
RECORDER(Deadzone, "gamepad_set_axis_deadzone")
RECORDER(DebugMessage, "show_debug_message")
RECORDER(Rectangle, "draw_rectangle")
RECORDER(Colour, "draw_set_colour")
RECORDER(Alpha, "draw_set_alpha")
RECORDER(SpriteExt, "draw_sprite_ext")
RECORDER(DrawText, "draw_text")
RECORDER(Font, "draw_set_font")
#undef RECORDER

// The store platform's functions, registered as built-ins of those names.
void PlatformInitialised(RValue* r, CInstance*, CInstance*, int32_t n, RValue* a) {
  Record("steam_initialised", n, a);
  RValue_SetBool(r, g_initialised);
}
void PlatformReady(RValue* r, CInstance*, CInstance*, int32_t n, RValue* a) {
  Record("steam_stats_ready", n, a);
  RValue_SetBool(r, g_ready);
}
void PlatformShot(RValue* r, CInstance*, CInstance*, int32_t n, RValue* a) {
  Record("steam_is_screenshot_requested", n, a);
  RValue_SetBool(r, g_shot);
}
#define PLATFORM(fn, name) \
  void fn(RValue*, CInstance*, CInstance*, int32_t n, RValue* a) { Record(name, n, a); }
PLATFORM(PlatformSend, "steam_send_screenshot")
PLATFORM(PlatformUpdate, "steam_update")
PLATFORM(PlatformClear, "steam_clear_achievement")
PLATFORM(PlatformSet, "steam_set_achievement")
PLATFORM(PlatformStat, "steam_set_stat_int")
#undef PLATFORM

// ---- scripts of other parts ---------------------------------------------------------------
CValue Answer(const std::string& name, const CScriptFrame& f) {
  std::string args;
  for (int32_t i = 0; i < f.argc; ++i) args += (i ? "," : "") + Show(f.Arg(i).v);
  std::string call = name + "(" + args + ")";
  const RValue* at = f.self != nullptr ? f.self->FindNamedVariable("draw_x") : nullptr;
  g_calls.push_back(at != nullptr ? call + "@" + Show(*at) : call);
  // The full call is tried before the bare name, so a table can hold one special argument and a
  // default. With "scr_item_get_id(coffee)" as 3 and "scr_item_get_id" as -1, coffee yields 3 and
  // any other item -1. The key has no "@" part. Without an entry the script returns undefined.
  auto it = g_answers.find(call);
  if (it == g_answers.end()) it = g_answers.find(name);
  if (it == g_answers.end()) return CValue();
  const std::string& answer = it->second;
  if (answer == "true" || answer == "false") return CValue(answer == "true");
  char* end = nullptr;
  const double number = std::strtod(answer.c_str(), &end);
  // The text counts as a number only when strtod has consumed all of it. "3" is returned as the
  // number 3, while something like "3x" would stay a text.
  return *end == '\0' ? CValue(number) : CValue(answer.c_str());
}
// The one list of recorded scripts, expanded twice: DEFINE writes a function for each name, and
// BIND in SetUp puts that function into the matching global. A name added here gets both, provided
// an icc_ binding for it is declared. The list must stay defined until SetUp has used it.
#define STAND_INS(X)                                                                                               \
  X(scr_can_open_car_menu)                                                                                         \
  X(scr_map_open)                                                                                                  \
  X(scr_journal_open)                                                                                              \
  X(scr_calendar_open)                                                                                             \
  X(scr_inventory_open)                                                                                            \
  X(scr_car_stop) X(scr_open_options) X(scr_force_top_close_button_click) X(scr_sfx_play) X(scr_dest_dot_pressed)  \
      X(scr_item_get_id) X(scr_give_reward) X(scr_hh_get_id) X(scr_hh_add) X(scr_trait_get_id) X(scr_trait_gain)   \
          X(scr_quest_get_id) X(scr_create_quest_window) X(scr_weather_change) X(scr_ailment_add)                  \
              X(scr_skill_tree_add) X(scr_item_transform_all) X(scr_ending_get_id) X(scr_create_ending)            \
                  X(scr_introspection_get_id) X(scr_create_introspection) X(scr_save_game) X(scr_banter_deck_draw) \
                      X(scr_stat_change) X(scr_gain_skill_point) X(scr_introspection_deck_draw) X(scr_hh_get_new)  \
                          X(scr_black_out) X(scr_trigger_day_status_change) X(scr_hh_gain_exp)                     \
                              X(scr_skill_ui_draw_targeting_stuff)
// The ist_ prefix keeps these functions apart from the real scripts, while the log and the answer
// table use the name without it.
#define DEFINE(name) \
  QXL_SCRIPT(ist_##name) { f.Return(Answer(#name, f)); }
STAND_INS(DEFINE)
#undef DEFINE
QXL_SCRIPT(ist_check_pressed) { f.Return(CValue(g_verbs.count(Show(f.Arg(0).v)) > 0)); }
QXL_SCRIPT(ist_panel_open) { f.Return(CValue(g_panels.count(Show(f.Arg(0).v)) > 0)); }
QXL_SCRIPT(ist_using_gamepad) { f.Return(CValue(g_gamepad)); }

// The text element: its width is 6 px a character of the markup after the alignment tags.
QXL_SCRIPT(ist_format) { g_calls.push_back("format(" + Show(f.Arg(0).v) + "," + Show(f.Arg(1).v) + ")"); }
// Skips past the second "]" and counts what follows, so the markup needs its two alignment tags in
// front. "[fa_center][fa_middle]ABCDE" leaves 5 characters, giving 30 px. A third tag, such as an
// icon, would be counted as ordinary characters.
QXL_SCRIPT(ist_width) {
  const std::string markup = Show(f.Self(var_ist_markup).Get().v);
  f.Return(CValue(double(markup.size() - markup.find("]", markup.find("]") + 1) - 1) * 6));
}
// Logs the element's own markup with the position, in a form unlike the other calls, so an
// expectation shows which text landed where.
QXL_SCRIPT(ist_draw) {
  g_calls.push_back("element " + Show(f.Self(var_ist_markup).Get().v) + " at " + Show(f.Arg(0).v) + "," +
                    Show(f.Arg(1).v));
}
// Builds a fresh element for each call. Its methods are made without a bound self and read the
// markup from self, so they work only when called on the element that holds it.
QXL_SCRIPT(ist_quill) {
  CValue element = CValue::NewStruct();
  Var(element, var_ist_markup) = f.Arg(0);
  Var(element, var_starting_format) = CValue::Method(&qxl_Script_ist_format, nullptr);
  Var(element, icv_get_width) = CValue::Method(&qxl_Script_ist_width, nullptr);
  Var(element, var_draw) = CValue::Method(&qxl_Script_ist_draw, nullptr);
  f.Return(element);
}

const char* TypedText() { return g_typed.c_str(); }
// A null pointer becomes an empty text, because assigning null to a std::string is undefined
// behaviour.
void SetTypedText(const char* text) { g_typed = text != nullptr ? text : ""; }

// Gives each case a controller struct with known fields, empty recorders and the built-ins
// replaced. The stages run through Run or Calls; Set and Field change and inspect the controller
// between runs. What SetUp changes outside the struct, such as the room and the variable hooks, is
// put back in TearDown.
class InputStages : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    for (const auto& [name, fn] :
         std::vector<std::pair<const char*, NativeFunction>>{{"steam_initialised", &PlatformInitialised},
                                                             {"steam_stats_ready", &PlatformReady},
                                                             {"steam_is_screenshot_requested", &PlatformShot},
                                                             {"steam_send_screenshot", &PlatformSend},
                                                             {"steam_update", &PlatformUpdate},
                                                             {"steam_clear_achievement", &PlatformClear},
                                                             {"steam_set_achievement", &PlatformSet},
                                                             {"steam_set_stat_int", &PlatformStat}}) {
      // A name the built-in table lacks is registered first so that it has an entry. Swap then
      // installs the recorder in either case, which also covers a name that was already registered
      // with another function.
      if (BuiltinFunction_IndexOf(name) < 0) BuiltinFunction_Register(name, fn, -1);
      Swap(name, fn);
    }
    Extension_FreeAll();                  // a data file's store-platform package would take the names first
    ScriptRegistry_UseWithoutDataFile();  // the platform's names bind to them
    // The variable table is created only if it is not there yet, and the flag records this, so
    // that TearDown frees only a table this fixture made and leaves another owner's alone.
    if (BuiltinVariable_Find("keyboard_string") < 0) {
      BuiltinVariable_Init();
      ownVariables_ = true;
    }
    // The whole hook set is saved, but only the two keyboard text hooks are replaced. Reads and
    // writes of keyboard_string then go to g_typed, where a case can type into the console.
    savedHooks_ = BuiltinVariable_Hooks;
    BuiltinVariable_Hooks.keyboardString = &TypedText;
    BuiltinVariable_Hooks.setKeyboardString = &SetTypedText;
    // Functions mapped to Ignore run without a trace, so alignment, surface, blend and shader
    // calls do not appear in the expected lists. Moving one of them to a recorder would change
    // every list of a case that reaches it.
    const std::pair<const char*, NativeFunction> fakes[] = {
        {"asset_get_index", &AssetIndex},
        {"instance_exists", &Exists},
        {"instance_number", &Number},
        {"instance_find", &Find},
        {"instance_create_depth", &Create},
        {"instance_destroy", &Destroy},
        {"keyboard_check", &Held},
        {"keyboard_check_pressed", &Pressed},
        {"window_get_showborder", &Border},
        {"window_set_showborder", &SetBorder},
        {"game_restart", &Restart},
        {"show_message", &Message},
        {"screen_save", &ScreenSave},
        {"window_get_width", &Width},
        {"window_get_height", &Height},
        {"irandom", &Random},
        {"gamepad_set_axis_deadzone", &Deadzone},
        {"ds_map_find_value", &MapValue},
        {"show_debug_message", &DebugMessage},
        {"draw_rectangle", &Rectangle},
        {"draw_set_colour", &Colour},
        {"draw_set_alpha", &Alpha},
        {"draw_sprite_ext", &SpriteExt},
        {"draw_text", &DrawText},
        {"draw_set_font", &Font},
        {"draw_set_halign", &Ignore},
        {"draw_set_valign", &Ignore},
        {"surface_exists", &Yes},
        {"surface_set_target", &Ignore},
        {"surface_reset_target", &Ignore},
        {"gpu_set_blendmode_ext", &Ignore},
        {"gpu_set_blendmode", &Ignore},
        {"shader_set", &Ignore},
        {"shader_reset", &Ignore},
    };
    for (const auto& [name, fn] : fakes) Swap(name, fn);
    savedRoom_ = Room_CurrentIndex();
    // The cases treat 3 as the game room and switch to 4 where a shortcut must have no effect.
    Room_SetCurrent(nullptr, 3);
    g_calls.clear();
    g_existing.clear();
    g_held.clear();
    g_pressed.clear();
    g_verbs.clear();
    g_panels.clear();
    g_answers.clear();
    g_async.clear();
    g_dots.clear();
    g_typed.clear();
    g_gamepad = g_initialised = g_ready = g_shot = false;
    self_ = RootedStruct("controller");
    // Must be set before the first Run below, since AssetIndex hands out this struct and Exists
    // compares against it.
    g_self = self_;
    InFrame([&](CScriptFrame&) {
// Pairs each global with the recorder of the same name, so the code under test reaches the
// recorder when it calls the script through the global.
#define BIND(name) Global(icc_##name) = CValue::Method(&qxl_Script_ist_##name, nullptr);
      STAND_INS(BIND)
#undef BIND
      Global(var_input_check_pressed) = CValue::Method(&qxl_Script_ist_check_pressed, nullptr);
      Global(var_scr_top_close_button_active) = CValue::Method(&qxl_Script_ist_panel_open, nullptr);
      Global(var_input_player_using_gamepad) = CValue::Method(&qxl_Script_ist_using_gamepad, nullptr);
      Global(var_quill) = CValue::Method(&qxl_Script_ist_quill, nullptr);
      // Starting values many cases depend on: hotkeys on, debug commands off, not a real build and
      // no save running. The colours, the pointer position 120,80 and the top road level 3 return
      // in expected calls and results.
      Global(var_HOTKEYS_ENABLED) = CValue(true);
      Global(var_DEBUG_COMMANDS) = CValue(false);
      Global(var_REAL_BUILD) = CValue(false);
      Global(var_IS_SAVING) = CValue(false);
      Global(var_MENU_COL) = CValue(1448724);
      Global(var_TEXT_COL) = CValue(16777215);
      Global(icv_ROAD_MAX_LEVEL) = CValue(3);
      Global(var_MX) = CValue(120);
      Global(var_MY) = CValue(80);
    });
    // The two Init functions run first so that the values below win over whatever they set. All
    // objects share this struct, so one field serves several of them: icv_mode is read as the
    // car's mode in one case and as the quest board's or calendar's page in another. A case that
    // sets it must think of each object it lets exist.
    Run([](const CScriptFrame& f) {
      InputLegend_Init(f);
      InputConsole_Init(f);
      f.Self(var_gamepad_screen_focus) = CValue("left");
      f.Self(var_gp_deadzone_mode) = CValue(1);
      f.Self(var_gp_deadzone) = CValue(0.25);
      f.Self(var_gamepad_index) = CValue(-1);
      f.Self(icv_mode) = CValue("road");
      f.Self(icv_stopping) = CValue(false);
      f.Self(icv_hh_exists) = CValue(false);
      f.Self(var_active) = CValue(false);
      f.Self(icv_rc_menu_active) = CValue(false);
      f.Self(icv_holding_item) = CValue(-1);
      f.Self(icv_seat_dragging) = CValue(-1);
      f.Self(icv_gp_status_mode) = CValue(false);
      f.Self(icv_tcb_left_current_mode) = CValue(-1);
      f.Self(icv_tcb_right_current_mode) = CValue(-1);
      f.Self(var_show) = CValue(false);
      f.Self(var_gp_calendar_focus) = CValue(false);
      f.Self(icv_weather) = CValue("clear");
      f.Self(icv_road_level) = CValue(1);
      f.Self(icv_bg_layers) = CValue(4);
      f.Self(icv_debug_draw_layers) = CValue(4);
      f.Self(icv_day_status) = CValue("night");
    });
    g_calls.clear();
  }
  // Hooks go back before the variable table is freed, and the base class comes last, because SetUp
  // built on what it provides.
  void TearDown() override {
    Room_SetCurrent(nullptr, savedRoom_);
    BuiltinVariable_Hooks = savedHooks_;
    if (ownVariables_) BuiltinVariable_Free();
    FrameScriptTest::TearDown();
  }

  // Runs `body` with the controller as self.
  template <class Body>
  void Run(Body&& body) {
    CValue result;
    CScriptFrame f(Script_Instance(self_), nullptr, &result.v, 0, nullptr, "input_stages_test", 0);
    body(f);
  }
  CValue Field(const CVariableBinding& b) const { return Member(self_, b.m_binding.name); }
  // Writes in a frame of its own, outside Calls, so preparing a case is kept apart from the calls
  // it is measured by.
  void Set(const CVariableBinding& b, const CValue& v) const {
    InFrame([&](CScriptFrame&) { Var(self_, b) = v; });
  }
  // The calls one stage made, in order.
  template <class Body>
  std::vector<std::string> Calls(Body&& body) {
    g_calls.clear();
    Run(body);
    return g_calls;
  }

  ZqrObjectBase* self_ = nullptr;

 private:
  int32_t savedRoom_ = -1;
  bool ownVariables_ = false;
  BuiltinVariableHooks savedHooks_{};
};

using V = std::vector<std::string>;

// Covers the three uses of the platform: the per-step pump, the reporting scripts and the debug
// reset. The exact log matters, since each of them must ask before it acts and the order of the
// questions is part of what is checked.
TEST_F(InputStages, PlatformPumpReportsAndResetAskFirst) {
  struct Case {
    bool initialised, ready, shot;
    V pump;
  };
  const V asked{"steam_initialised()", "steam_stats_ready()"};
  // In the first row the statistics are ready, yet only one question is expected: a "no" to the
  // first must end the pump. Only two "yes" answers lead to the screenshot question and the
  // update. The last row shows the update still coming after a requested screenshot has been saved
  // and sent.
  const Case cases[] = {
      {false, true, true, {"steam_initialised()"}},
      {true, false, true, asked},
      {true, true, false, {asked[0], asked[1], "steam_is_screenshot_requested()", "steam_update()"}},
      {true,
       true,
       true,
       {asked[0], asked[1], "steam_is_screenshot_requested()", "screen_save(TollmereSCreenshot4711.png)",
        "steam_send_screenshot(TollmereSCreenshot4711.png,960,540)", "steam_update()"}},
  };
  for (const Case& c : cases) {
    g_initialised = c.initialised, g_ready = c.ready, g_shot = c.shot;
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputPlatform_Pump(f); }), c.pump) << c.initialised << c.ready;
  }
  // The wrappers: nothing reported before the statistics are ready, every report passed on (no record kept).
  g_initialised = true, g_ready = false;
  EXPECT_EQ(
      Calls([](const CScriptFrame& f) { f.Call(qxl_Script_scr_steam_achievement_unlock, {CValue("ACH_HH_KID")}); }),
      asked);
  // The same achievement is reported twice to show that the second report goes out too. Each
  // report repeats both questions and ends with its own update.
  g_ready = true;
  EXPECT_EQ(Calls([](const CScriptFrame& f) {
              f.Call(qxl_Script_scr_steam_achievement_unlock, {CValue("ACH_HH_KID")});
              f.Call(qxl_Script_scr_steam_achievement_unlock, {CValue("ACH_HH_KID")});
              f.Call(qxl_Script_scr_steam_stat_set, {CValue("cds_collected"), CValue(7)});
            }),
            (V{asked[0], asked[1], "steam_set_achievement(ACH_HH_KID)", "steam_update()", asked[0], asked[1],
               "steam_set_achievement(ACH_HH_KID)", "steam_update()", asked[0], asked[1],
               "steam_set_stat_int(cds_collected,7)", "steam_update()"}));
  // The debug reset: both message boxes, the ten names in order, the statistic at 2.
  V reset{asked[0], "show_message(initialised)", asked[1], "show_message(stats ready)"};
  for (const char* name :
       {"ACH_ENDING_FAIL", "ACH_ENDING_FESTIVAL", "ACH_ENDING_JAIL", "ACH_ENDING_MOUNTAIN", "ACH_ENDING_WORK",
        "ACH_ENDING_REHAB", "ACH_ENDING_INHERITANCE", "ACH_ENDING_PARTY", "ACH_ENDING_RACE", "ACH_EXTRA_ALLMUSIC"}) {
    reset.push_back(std::string("steam_clear_achievement(") + name + ")");
  }
  reset.push_back("steam_set_stat_int(cds_collected,2)");
  reset.push_back("steam_update()");
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputPlatform_ResetAchievements(f); }), reset);
  // With the statistics not ready, the first box still appears but the second does not, and
  // nothing is cleared, set or updated.
  g_ready = false;
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputPlatform_ResetAchievements(f); }),
            (V{asked[0], "show_message(initialised)", asked[1]}));
  // The flag g_ready is still false here, yet the create event logs an update and no question:
  // unlike the pump, it does not ask first.
  EXPECT_EQ(
      Calls([&](const CScriptFrame&) { qxl_Object_obj_steam_controller_Create_0(Script_Instance(self_), nullptr); }),
      (V{"steam_update()"}));
}

// The rows depend on their order. The index starts at -1, the first row makes it 2, and each later
// row expects 2 to survive: after the pad is lost, after an unrelated event, and after events
// whose index is a text or absent. The 0.25 in the first row is the dead zone from SetUp.
TEST_F(InputStages, PadEventsKeepTheIndexAndLogTheChange) {
  struct Case {
    const char* type;
    CValue pad;
    V calls;
    double index;
  };
  const Case cases[] = {
      {"gamepad discovered",
       CValue(2),
       {"show_debug_message(Gamepad connected: 2)", "gamepad_set_axis_deadzone(2,0.25)"},
       2},
      {"gamepad lost", CValue(2), {"show_debug_message(Gamepad disconnected: 2)"}, 2},
      {"audio_system_status", CValue(5), {}, 2},
      {"gamepad discovered",
       CValue("two"),
       {"show_debug_message(Gamepad event without a pad index: gamepad discovered)"},
       2},
      {"gamepad discovered",
       CValue(),
       {"show_debug_message(Gamepad event without a pad index: gamepad discovered)"},
       2},
  };
  for (const Case& c : cases) {
    g_async = {{"event_type", CValue(c.type)}};
    // An undefined pad leaves the key out of the map altogether, rather than storing an undefined
    // value under it.
    if (!c.pad.IsUndefined()) g_async["pad_index"] = c.pad;
    EXPECT_EQ(
        Calls([&](const CScriptFrame&) { qxl_Object_obj_input_controller_Other_75(Script_Instance(self_), nullptr); }),
        c.calls)
        << c.type;
    EXPECT_EQ(Field(var_gamepad_index).Real(), c.index) << c.type;
  }
}

// Each row sets the gates around the four screens and lists what may open. On the keyboard these
// are M, J, L and I; on the pad, RB opens the map and LB the inventory.
TEST_F(InputStages, ScreenShortcutsFollowTheirGates) {
  struct Case {
    const char* what;
    std::set<int> held, pressed;
    std::set<std::string> verbs, panels, existing;
    bool gamepad;
    const char* mode;
    bool stopping, hhExists, inventoryActive;
    V calls;
  };
  const std::set<int> keys{'M', 'J', 'L', 'I'};
  const Case cases[] = {
      {"all four keys at a place",
       {},
       keys,
       {},
       {},
       {},
       false,
       "destination",
       false,
       false,
       false,
       {"scr_map_open(choose)", "scr_journal_open()", "scr_calendar_open()", "scr_inventory_open()"}},
      {"Ctrl held", {17}, keys, {}, {}, {}, false, "destination", false, false, false, {}},
      {"black-out: I opens the trunk at once",
       {},
       keys,
       {},
       {},
       {"obj_black_out"},
       false,
       "road",
       false,
       false,
       false,
       {"scr_inventory_open()"}},
      {"I while driving stops the car",
       {},
       {'I'},
       {},
       {},
       {},
       false,
       "road",
       false,
       false,
       false,
       {"scr_car_stop(inventory)"}},
      {"I while braking", {}, {'I'}, {}, {}, {}, false, "road", true, false, false, {}},
      {"I with the trunk open", {}, {'I'}, {}, {}, {"obj_inventory"}, false, "road", false, false, true, {}},
      {"I beside a hitchhiker", {}, {'I'}, {}, {}, {}, false, "road", false, true, false, {"scr_inventory_open()"}},
      {"RB and LB on the pad",
       {},
       {},
       {"rb", "lb"},
       {},
       {},
       true,
       "road",
       false,
       false,
       false,
       {"scr_map_open(choose)", "scr_car_stop(inventory)"}},
      {"RB and LB with a panel open", {}, {}, {"rb", "lb"}, {"right"}, {}, true, "road", false, false, false, {}},
      {"RB and LB without the pad", {}, {}, {"rb", "lb"}, {}, {}, false, "road", false, false, false, {}},
  };
  for (const Case& c : cases) {
    g_held = c.held, g_pressed = c.pressed, g_verbs = c.verbs, g_panels = c.panels, g_existing = c.existing;
    Set(icv_mode, CValue(c.mode));
    Set(icv_stopping, CValue(c.stopping));
    Set(icv_hh_exists, CValue(c.hhExists));
    Set(var_active, CValue(c.inventoryActive));
    // The car screens are allowed in every row, and the question itself is erased from the log
    // below, so the rows list only screens opened or the car stopped. The last gate check turns
    // the answer to false.
    g_answers = {{"scr_can_open_car_menu", "true"}};
    V calls = Calls([&](const CScriptFrame& f) { InputShortcuts_Screens(f, c.gamepad); });
    std::erase(calls, "scr_can_open_car_menu()");
    EXPECT_EQ(calls, c.calls) << c.what;
  }
  // The gates before any key: hotkeys off, the console open, the car screens closed to the player.
  g_held.clear(), g_pressed = keys, g_existing.clear();
  Set(icv_mode, CValue("destination"));
  Set(var_active, CValue(false));
  Global(var_HOTKEYS_ENABLED) = CValue(false);
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Screens(f, false); }), V{});
  Global(var_HOTKEYS_ENABLED) = CValue(true);
  Set(icv_cheat_typing, CValue(true));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Screens(f, false); }), V{});
  Set(icv_cheat_typing, CValue(false));
  g_answers = {{"scr_can_open_car_menu", "false"}};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Screens(f, false); }), V{"scr_can_open_car_menu()"});
}

// The press stays active during the change to room 4, so the room alone must block it. Back in
// room 3 the press is removed, which shows that the room alone does not open the options either.
TEST_F(InputStages, PauseOpensTheOptionsOnlyInTheGameRoom) {
  g_verbs = {"pause"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Pause(f); }), V{"scr_open_options()"});
  Room_SetCurrent(nullptr, 4);
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Pause(f); }), V{});
  Room_SetCurrent(nullptr, 3);
  g_verbs.clear();
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Pause(f); }), V{});
}

TEST_F(InputStages, CancelClosesOnePanelAPressMapFirst) {
  const V left{"scr_force_top_close_button_click(left)"}, right{"scr_force_top_close_button_click(right)"};
  struct Panels {
    bool map;
    int left, right;
    V calls;
  };
  // A mode of -1 means the side is closed. With both sides open the right one closes first, unless
  // the map is shown, in which case the left one does. If the preferred side is closed, the other
  // is taken; with both closed nothing is called.
  const Panels panels[] = {
      {true, 2, 1, left}, {false, 2, 1, right}, {false, 2, -1, left}, {true, -1, 1, right}, {false, -1, -1, {}}};
  g_verbs = {"cancel"};
  // The game room's own objects; the others exist only where a case says so.
  const std::set<std::string> room{"obj_top_close_buttons", "obj_stats_controller", "obj_inventory"};
  for (const Panels& p : panels) {
    g_existing = room;
    if (p.map) g_existing.insert("obj_map");
    Set(var_show, CValue(p.map));
    Set(var_gp_mode, CValue("normal"));
    Set(icv_tcb_left_current_mode, CValue(p.left));
    Set(icv_tcb_right_current_mode, CValue(p.right));
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Cancel(f, true); }), p.calls) << p.left << p.right;
  }
  // Both panels open: nothing without the pad, outside the game room, or while something holds the pad.
  Set(icv_tcb_left_current_mode, CValue(2));
  Set(icv_tcb_right_current_mode, CValue(1));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Cancel(f, false); }), V{});
  Room_SetCurrent(nullptr, 4);
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Cancel(f, true); }), V{});
  Room_SetCurrent(nullptr, 3);
  struct Hold {
    const char* what;
    std::set<std::string> existing;
    std::vector<std::pair<const CVariableBinding*, CValue>> fields;
  };
  // Each row names one thing that holds the pad, with the objects and fields that make it so.
  // Fields land in the shared struct, so it is the list of existing objects that ties a common
  // field such as var_active or icv_mode to the object meant.
  const Hold holds[] = {
      {"status mode", {}, {{&icv_gp_status_mode, CValue(true)}}},
      {"prompt", {"obj_prompt"}, {}},
      {"context menu", {}, {{&var_active, CValue(true)}, {&icv_rc_menu_active, CValue(true)}}},
      {"item held", {}, {{&var_active, CValue(true)}, {&icv_holding_item, CValue(4)}}},
      {"seat dragged", {}, {{&var_active, CValue(true)}, {&icv_seat_dragging, CValue(0)}}},
      {"work prompt", {"obj_work_ui"}, {{&var_active, CValue(true)}, {&icv_prompt, CValue(true)}}},
      {"quest page", {"obj_quest_board"}, {{&var_active, CValue(true)}, {&icv_mode, CValue("quest")}}},
      {"junkyard inspect", {"obj_junkyard"}, {{&var_active, CValue(true)}, {&icv_inspect_menu_active, CValue(true)}}},
      {"day view",
       {"obj_calendar"},
       {{&var_active, CValue(true)}, {&icv_main_mode, CValue("calendar")}, {&icv_mode, CValue("day_view")}}},
      {"day view just closed",
       {"obj_calendar"},
       {{&var_active, CValue(true)}, {&icv_gp_just_closed_day_view, CValue(true)}}},
      {"skill held", {"obj_journal"}, {{&icv_gp_holding_skill, CValue(true)}}},
      {"portrait held", {"obj_hh_menu"}, {{&icv_portrait_holding, CValue(true)}}},
      {"skill focus", {"obj_skill_focus"}, {}},
      {"map legend page", {"obj_map"}, {{&var_show, CValue(true)}, {&var_gp_mode, CValue("legend")}}},
  };
  // Checks each hold twice: with it in place the press must do nothing, and once it is lifted the
  // same press must close the right panel. The second check also proves that no row leaves
  // something behind that would make the next one pass for the wrong reason.
  for (const Hold& h : holds) {
    g_existing = room;
    g_existing.insert(h.existing.begin(), h.existing.end());
    for (const auto& [field, value] : h.fields) Set(*field, value);
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Cancel(f, true); }), V{}) << h.what;
    // Back to a free pad: the same press now closes a panel.
    Set(icv_gp_status_mode, CValue(false));
    Set(var_active, CValue(false));
    Set(icv_rc_menu_active, CValue(false));
    Set(icv_holding_item, CValue(-1));
    Set(icv_seat_dragging, CValue(-1));
    Set(icv_gp_just_closed_day_view, CValue(false));
    Set(icv_mode, CValue("road"));
    Set(var_gp_mode, CValue("normal"));
    // Takes the row's extra objects away again. Fields not reset above, such as icv_prompt or
    // icv_gp_holding_skill, keep their values but no longer hold the pad once their object is
    // gone.
    g_existing = room;
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_Cancel(f, true); }), right) << h.what;
  }
}

// The centre is x = 240. The four dots lie 60, 60, 10 and 10 px away, so the third and fourth tie
// for nearest and the earlier one, at 250, must win. "@250" in the log shows that the sound and
// the press both ran on that dot.
TEST_F(InputStages, TheDotNearestTheCentreIsChosenTiesToTheFirst) {
  auto dot = [](const char* name, double x) {
    ZqrObjectBase* d = RootedStruct(name);
    InFrame([&](CScriptFrame&) {
      Var(d, icv_draw_x) = CValue(x);
      Var(d, icv_gp_chosen) = CValue(false);
    });
    return CValue::Object(d);
  };
  g_existing = {"obj_dest_dot"};
  g_dots = {dot("dot_a", 300), dot("dot_b", 180), dot("dot_c", 250), dot("dot_d", 230)};
  g_verbs = {"accept"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_DestDots(f); }),
            (V{"scr_sfx_play(306)@250", "scr_dest_dot_pressed()@250"}));
  std::string chosen;
  // One digit per dot in list order, so "0010" proves both that the third is marked and that the
  // others are not.
  for (const CValue& d : g_dots) chosen += Member(d.Obj(), "gp_chosen").Bool() ? "1" : "0";
  EXPECT_EQ(chosen, "0010");
  // Without accept the dot is only marked; a dot 9999 px or more off the centre is never chosen.
  g_verbs.clear();
  // Lies exactly 9999 px from the centre, the first distance that no longer counts, so it stays
  // unmarked even though it is the only dot.
  g_dots = {dot("dot_far", 240 + 9999)};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_DestDots(f); }), V{});
  EXPECT_FALSE(Member(g_dots[0].Obj(), "gp_chosen").Bool());
  g_existing.clear();
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputShortcuts_DestDots(f); }), V{});
}

// Every row goes through the console twice: one Enter opens it and empties the typed text, the
// next closes it and runs what was typed in between. The log of the first step must be empty, so
// opening runs nothing.
TEST_F(InputStages, ConsoleRunsTheLastNameTypedOnTheClosingEnter) {
  Global(var_DEBUG_COMMANDS) = CValue(true);
  // Only coffee and kid_auth are known; any other name gets -1, after which the expected lists
  // show the lookup but no reward or window.
  g_answers = {{"scr_item_get_id(coffee)", "3"},
               {"scr_item_get_id", "-1"},
               {"scr_quest_get_id(kid_auth)", "5"},
               {"scr_quest_get_id", "-1"},
               {"scr_introspection_get_id", "-1"}};
  struct Case {
    const char* typed;
    V calls;
    double roadLevel;
  };
  // The command and one space are removed, so the second space in the third row stays in the
  // argument and the item is not found. In the fourth row addIS wins over addItem, and what
  // remains is "addItem lamp". Road levels start at 1 and stop at the maximum: 5 becomes 3, and a
  // word that is no number gives 0.
  const Case cases[] = {
      {"addItem coffee", {"scr_item_get_id(coffee)", "scr_give_reward(item:coffee)"}, 1},
      {"addItem \"coffee\"", {"scr_item_get_id(coffee)", "scr_give_reward(item:coffee)"}, 1},
      {"addItem  coffee", {"scr_item_get_id( coffee)"}, 1},
      {"addItem addIS lamp", {"scr_introspection_get_id(addItem lamp)"}, 1},
      {"addQuest kid_auth", {"scr_quest_get_id(kid_auth)", "scr_create_quest_window(5)"}, 1},
      {"weatherSet fog", {"scr_weather_change(clear)"}, 1},
      {"weatherSet rain", {"scr_weather_change(rain)"}, 1},
      {"incRoadLevel", {}, 2},
      {"setRoadLevel 5", {}, 3},
      {"setRoadLevel 2", {}, 2},
      {"setRoadLevel none", {}, 0},
      {"nothing to run", {}, 1},
  };
  g_pressed = {13};
  for (const Case& c : cases) {
    // Set again for each row, because the road commands change it and the expected level counts
    // from 1.
    Set(icv_road_level, CValue(1));
    // Text from before the console opened, which the opening Enter must clear; otherwise it would
    // be run as part of the command.
    g_typed = "left over";
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), V{}) << c.typed;
    EXPECT_TRUE(Field(icv_cheat_typing).Bool());
    EXPECT_EQ(g_typed, "");
    g_typed = c.typed;
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), c.calls) << c.typed;
    EXPECT_FALSE(Field(icv_cheat_typing).Bool()) << c.typed;
    EXPECT_EQ(Field(icv_road_level).Real(), c.roadLevel) << c.typed;
  }
  // U flips the border even while typing, and only with debug commands on.
  g_pressed = {'U'};
  Set(icv_cheat_typing, CValue(true));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_BorderKey(f); }), V{"window_set_showborder(0)"});
  Global(var_DEBUG_COMMANDS) = CValue(false);
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_BorderKey(f); }), V{});
  // Enter does nothing while debug commands are off.
  Set(icv_cheat_typing, CValue(false));
  g_pressed = {13};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), V{});
  EXPECT_FALSE(Field(icv_cheat_typing).Bool());
}

// The table checks single hotkeys; the steps after it check keys that change a field or depend on
// more than Ctrl. Those steps build on each other, as the flags and fields they set carry over to
// the next.
TEST_F(InputStages, HotkeysNeedCtrlWithoutShiftAndAClosedConsole) {
  Global(var_DEBUG_COMMANDS) = CValue(true);
  struct Case {
    const char* what;
    std::set<int> held, pressed;
    std::set<std::string> existing;
    V calls;
  };
  // The right Alt row runs the achievement reset with both platform flags false. Both questions
  // are logged, so the reset asks the second even after a "no" to the first, which the pump does
  // not. No box or clear follows. The E rows log "struct" because every object name stands for the
  // controller.
  const Case cases[] = {
      {"G gives money", {17}, {'G'}, {}, {"scr_stat_change(money,100)"}},
      {"Shift too", {17, 16}, {'G'}, {}, {}},
      {"no Ctrl", {}, {'G'}, {}, {}},
      {"Q gives points", {17}, {'Q'}, {}, {"scr_gain_skill_point(5)"}},
      {"C draws banter", {17}, {'C'}, {}, {"scr_banter_deck_draw()"}},
      {"C with right Alt resets", {17, 165}, {'C'}, {}, {"steam_initialised()", "steam_stats_ready()"}},
      {"E makes the event panel", {17}, {'E'}, {}, {"create(0,0,0,struct)"}},
      {"E removes it", {17}, {'E'}, {"obj_event_debug"}, {"destroy(struct)"}},
      {"Y fog", {17}, {'Y'}, {}, {"scr_weather_change(fog)"}},
      {"W rain", {17}, {'W'}, {}, {"scr_weather_change(rain)"}},
      {"B black-out to jail", {17, 18}, {'B'}, {}, {"scr_black_out(1)"}},
      {"N experience", {17}, {'N'}, {}, {"scr_hh_gain_exp(0,100)"}},
      {"D day", {17}, {'D'}, {}, {"scr_trigger_day_status_change()"}},
      {"R restarts", {17}, {'R'}, {}, {"game_restart()"}},
  };
  for (const Case& c : cases) {
    g_held = c.held, g_pressed = c.pressed, g_existing = c.existing;
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), c.calls) << c.what;
  }
  // SetUp starts at "night", so the D row in the table must have switched it to "day" besides
  // calling the script.
  EXPECT_EQ(Game_TextOf(Field(icv_day_status)), "day");
  // L and K wrap the debug layer count at both ends.
  g_held = {17}, g_pressed = {'L'};
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_EQ(Field(icv_debug_draw_layers).Real(), 0);
  g_pressed = {'K'};
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_EQ(Field(icv_debug_draw_layers).Real(), 4);
  // R never restarts during a save; an open console turns every hotkey off.
  Global(var_IS_SAVING) = CValue(true);
  g_pressed = {'R'};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), V{});
  Set(icv_cheat_typing, CValue(true));
  g_pressed = {'G'};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputConsole_Step(f); }), V{});
  Set(icv_cheat_typing, CValue(false));
  // M held shows the pointer text; the flag stays while Ctrl is up.
  g_held = {17, 'M'}, g_pressed.clear();
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_TRUE(Field(icv_draw_mouse_pos).Bool());
  g_held = {'M'};
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_TRUE(Field(icv_draw_mouse_pos).Bool());
  // Ctrl+Shift+D flips the debug commands, but not in a real build.
  g_held = {17, 16}, g_pressed = {'D'};
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_FALSE(CValue(Global(var_DEBUG_COMMANDS)).Bool());
  Global(var_REAL_BUILD) = CValue(true);
  Run([](const CScriptFrame& f) { InputConsole_Step(f); });
  EXPECT_FALSE(CValue(Global(var_DEBUG_COMMANDS)).Bool());
}

// Compares whole drawing sequences, so the order of colour, opacity, box and text is checked along
// with the positions.
TEST_F(InputStages, LegendAndTriggerBoxesAreSizedAndPlaced) {
  // The legend: 8 px wider than its text, y 194 to 206, in the menu colour; hidden by the vignette.
  Set(var_draw_gp_legend, CValue(true));
  Set(icv_gp_legend_string, CValue("ABCDE"));
  // ABCDE is 30 px wide, and 8 more make a box of 38, or 19 on each side of x = 240: from 221 to
  // 259. The element is formatted before the box is drawn because the box needs its width.
  const V legend{"format(fnt_dashboard_top,c_white_text)",
                 "draw_set_colour(1448724)",
                 "draw_set_alpha(1)",
                 "draw_rectangle(221,194,259,206,0)",
                 "draw_set_alpha(1)",
                 "element [fa_center][fa_middle]ABCDE at 240,201"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_Draw(f); }), legend);
  g_existing = {"obj_vignette"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_Draw(f); }), V{});
  g_existing.clear();
  Set(var_draw_gp_legend, CValue(false));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_Draw(f); }), V{});
  // The trigger box on the side the focus can move to.
  const V right{"draw_set_colour(1448724)",
                "draw_set_alpha(1)",
                "draw_rectangle(425,22,480,38,0)",
                "draw_set_alpha(1)",
                "format(fnt_dashboard_top,c_white_text)",
                "element [fa_right][fa_middle][spr_gp_icon_rt,0]: Switch at 479,30"};
  const V left{"draw_set_colour(1448724)",
               "draw_set_alpha(1)",
               "draw_rectangle(0,22,55,38,0)",
               "draw_set_alpha(1)",
               "format(fnt_dashboard_top,c_white_text)",
               "element [fa_left][fa_middle][spr_gp_icon_lt,0]: Switch at 1,30"};
  struct Case {
    const char* focus;
    std::set<std::string> panels, existing;
    bool inventory, map;
    V calls;
  };
  // With the focus on the left, an open right panel or an active inventory gives the right-hand
  // box. With the focus on the right, an open left panel gives the left-hand one, unless the map
  // is shown. A focus that is neither side draws nothing, even with both panels open.
  const Case cases[] = {
      {"left", {"right"}, {}, false, false, right},
      {"left", {}, {"obj_inventory"}, true, false, right},
      {"left", {}, {}, false, false, {}},
      {"right", {"left"}, {}, false, false, left},
      {"right", {}, {}, false, false, {}},
      {"right", {"left"}, {"obj_map"}, false, true, {}},
      {"middle", {"left", "right"}, {}, false, false, {}},
  };
  for (const Case& c : cases) {
    Set(var_gamepad_screen_focus, CValue(c.focus));
    Set(var_active, CValue(c.inventory));
    Set(var_show, CValue(c.map));
    g_panels = c.panels, g_existing = c.existing;
    EXPECT_EQ(Calls([](const CScriptFrame& f) { f.Call(qxl_Script_scr_input_draw_gp_screen_blocker); }), c.calls)
        << c.focus << c.panels.size();
  }
}

// The screen splits at x = 240, and the dark box covers the half without the focus, down to y =
// 200. The opacity must return to 1 afterwards, or later drawing would stay faint. With inv_left
// set and the focus on the left, nothing is dimmed.
TEST_F(InputStages, SeparatorDimsTheUnfocusedHalf) {
  struct Case {
    bool separator;
    const char* focus;
    bool invLeft;
    V calls;
  };
  const Case cases[] = {
      {true,
       "right",
       false,
       {"draw_set_alpha(0.6)", "draw_set_colour(1448724)", "draw_rectangle(0,0,240,200,0)", "draw_set_alpha(1)"}},
      {true,
       "left",
       false,
       {"draw_set_alpha(0.6)", "draw_set_colour(1448724)", "draw_rectangle(240,0,480,200,0)", "draw_set_alpha(1)"}},
      {true, "left", true, {}},
      {false, "right", false, {}},
  };
  for (const Case& c : cases) {
    Set(var_draw_gp_screen_separator, CValue(c.separator));
    Set(var_gamepad_screen_focus, CValue(c.focus));
    Set(var_inv_left, CValue(c.invLeft));
    V calls = Calls([&](const CScriptFrame&) {
      qxl_Object_obj_gamepad_screen_controller_Draw_73(Script_Instance(self_), nullptr);
    });
    // The GUI block's own state calls around the drawing are not this case's subject.
    std::erase_if(
        calls, [](const std::string& s) { return s.rfind("draw_rectangle", 0) != 0 && s.rfind("draw_set_", 0) != 0; });
    // The expected calls must be the last ones, so earlier state calls are cut from the front. The
    // length is asserted first because the subtraction would otherwise reach before the beginning.
    // A row expecting nothing ignores state calls and requires only that no rectangle was drawn.
    if (!c.calls.empty()) {
      ASSERT_GE(calls.size(), c.calls.size());
      calls.erase(calls.begin(), calls.end() - long(c.calls.size()));
    } else {
      std::erase_if(calls, [](const std::string& s) { return s.rfind("draw_rectangle", 0) != 0; });
    }
    EXPECT_EQ(calls, c.calls) << c.focus << c.separator;
  }
}

// First checks the hints on the top bar, then those on the skill bar. The left button is active
// and the right one is not, so moving the focus to the right must make the top bar's hints
// disappear.
TEST_F(InputStages, ShoulderHintsOnlyOnTheFocusedHalfAndInThePlayersPhase) {
  ZqrObjectBase* button = RootedStruct("left_button");
  ZqrObjectBase* off = RootedStruct("right_button");
  InFrame([&](CScriptFrame&) {
    Var(button, var_active) = CValue(true);
    Var(off, var_active) = CValue(false);
    Var(self_, icv_tcb_left_button) = CValue::Object(button);
    Var(self_, icv_tcb_right_button) = CValue::Object(off);
    Var(self_, icv_tcb_left_sub_buttons) = CValue(2);
    Var(self_, icv_tcb_right_sub_buttons) = CValue(2);
    Var(self_, icv_gp_lb_left_x) = CValue(20);
    Var(self_, icv_gp_lb_left_y) = CValue(12);
    Var(self_, icv_gp_rb_left_x) = CValue(200);
    Var(self_, icv_rm_frame_x) = CValue(100);
    Var(self_, icv_rm_frame_w) = CValue(150);
    Var(self_, icv_phase) = CValue("player_phase");
    Var(self_, icv_threat) = CValue(2);
    Var(self_, icv_hhs) = CValue(1);
  });
  const V topBar{"draw_sprite_ext(2678,0,20,12,1,1,0,16777215,1)", "draw_sprite_ext(2681,0,200,12,1,1,0,16777215,1)"};
  g_existing = {"obj_top_close_buttons"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, true); }), topBar);
  Set(var_gamepad_screen_focus, CValue("right"));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, true); }), V{});
  Set(var_gamepad_screen_focus, CValue("left"));
  // Without sub-buttons on the focused side the hints go away, although the button itself is still
  // active.
  Set(icv_tcb_left_sub_buttons, CValue(0));
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, true); }), V{});
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, false); }), V{});
  // The skill bar in the player's phase: backdrop then face, LB 16 px left of the frame, RB at its right edge.
  g_existing = {"obj_skill_ui", "obj_road_event"};
  Set(var_active, CValue(true));
  const V skillBar{"draw_sprite_ext(2678,1,84,30,1,1,0,1448724,1)", "draw_sprite_ext(2678,0,84,30,1,1,0,16777215,1)",
                   "draw_sprite_ext(2681,1,250,30,1,1,0,1448724,1)", "draw_sprite_ext(2681,0,250,30,1,1,0,16777215,1)",
                   "scr_skill_ui_draw_targeting_stuff()"};
  EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, true); }), skillBar);
  // Each condition is broken alone and then restored, so every one of them is shown to be enough
  // to hide the hints. The targeting script must still run, as it does not depend on them.
  for (const auto& [field, value] : std::vector<std::pair<const CVariableBinding*, CValue>>{
           {&icv_phase, CValue("enemy_phase")}, {&icv_threat, CValue(0)}, {&icv_hhs, CValue(0)}}) {
    const CValue kept = Field(*field);
    Set(*field, value);
    EXPECT_EQ(Calls([](const CScriptFrame& f) { InputLegend_DrawHints(f, true); }),
              V{"scr_skill_ui_draw_targeting_stuff()"})
        << field->m_binding.name;
    Set(*field, kept);
  }
}

// With debug commands off neither function may log a call. Once they are on, the mode text, the
// pointer text and the prompt come in that order, using the dead-zone mode and pointer position
// from SetUp.
TEST_F(InputStages, DebugTextsShowTheModeThePointerAndThePrompt) {
  EXPECT_EQ(Calls([](const CScriptFrame& f) {
              InputConsole_DrawDeadzone(f);
              InputConsole_DrawPrompt(f);
            }),
            V{});
  Global(var_DEBUG_COMMANDS) = CValue(true);
  Set(icv_draw_mouse_pos, CValue(true));
  Set(icv_cheat_typing, CValue(true));
  g_typed = "addHH";
  V calls = Calls([](const CScriptFrame& f) {
    InputConsole_DrawDeadzone(f);
    InputConsole_DrawPrompt(f);
  });
  // Guards the first six entries and back() below. Calls between the sixth and the last are
  // deliberately left open, so the prompt's own font or colour setup is not fixed here, only its
  // text and position.
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(V(calls.begin(), calls.begin() + 6),
            (V{"draw_set_font(7)", "draw_set_colour(8388736)", "draw_text(0,0,DZ_mode: 1)", "draw_set_font(7)",
               "draw_set_colour(32768)", "draw_text(120,80,mx: 120\nmy: 80)"}));
  EXPECT_EQ(calls.back(), "draw_text(24,24,> addHH)");
}

#undef STAND_INS

}  // namespace input_stages_test
