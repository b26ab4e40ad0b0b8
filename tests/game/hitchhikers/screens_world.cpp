// The probe of tests/game/hitchhikers/screens.toml, its stand-ins and the
// drawing recorder (see screens_world.h).
#include "tests/game/hitchhikers/screens_world.h"

#include <sstream>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/ScenarioHarness.h"

namespace screens_world {

ScreensWorld* g_world = nullptr;

QXL_BUILTIN(game_end);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_VAR(hs_probe_step);

// Booleans and undefined are spelled out here before the string built-in is asked, so logged
// arguments and test facts read "true", "false" or "undefined". Everything else takes the script's
// own number and text format.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.IsUndefined()) return "undefined";
  return Game_TextOf(f.Call(fn_string, {v}));
}
CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_find, {Object(f, object), CValue(0)});
}
bool Exists(const CScriptFrame& f, const char* object) { return Game_InstanceExists(f, object); }

// Writes the social screen's slot fields directly, without the joining scripts, so no call is
// logged and no block is set. With perks = 2 the slot gets names p0 and p1 with ids 0 and 1.
// Entries of a longer earlier list stay in place; the perk count says how many are valid.
void Sit(const CScriptFrame& f, int slot, int hh, int level, double exp, int perks) {
  const CValue ui = Object(f, "obj_social_ui");
  f.Of(ui, hkv_slot_hh)[slot] = CValue(hh);
  f.Of(ui, hkv_slot_level)[slot] = CValue(level);
  f.Of(ui, hkv_slot_exp)[slot] = CValue(exp);
  f.Of(ui, hkv_slot_perks)[slot] = CValue(perks);
  for (int k = 0; k < perks; ++k) {
    f.Of(ui, hkv_slot_perk)[slot][k] = CValue(("p" + std::to_string(k)).c_str());
    f.Of(ui, hkv_slot_perk_id)[slot][k] = CValue(k);
  }
}
void EmptySeats(const CScriptFrame& f) {
  const CValue ui = Object(f, "obj_social_ui");
  // The slot count is read from the screen, so obj_social_ui must already exist and have set it.
  // Perk lists are left alone; a count of 0 is what marks them empty.
  const int n = CValue(f.Of(ui, hkv_slots)).Int();
  for (int s = 0; s < n; ++s) {
    f.Of(ui, hkv_slot_hh)[s] = CValue(-1);
    f.Of(ui, hkv_slot_level)[s] = CValue(1);
    f.Of(ui, hkv_slot_exp)[s] = CValue(0);
    f.Of(ui, hkv_slot_perks)[s] = CValue(0);
    f.Of(ui, hkv_slot_blocked)[s] = CValue(false);
  }
}

// ---- stand-ins ----

CValue Make(const CScriptFrame& f, const char* object, const CValue& x, const CValue& y, const CValue& depth) {
  return f.Call(fn_instance_create_depth, {x, y, depth, Object(f, object)});
}
CValue Default(const CScriptFrame& f, const std::string& name) {
  ScreensWorld& w = *g_world;
  if (name == "scr_create_button" || name == "scr_create_button_text") {
    const CValue b = Make(f, "obj_hs_button", f.Arg(0), f.Arg(1), f.Arg(2));
    const bool text = name == "scr_create_button_text";
    // Arguments count from 0: scr_create_button(160, 60, -1, 2799, 160, 24) gives a button at 160,
    // 60 with depth -1, width 160 and height 24. The text variant gets a fixed 40 by 10 instead.
    f.Of(b, hkv_w) = text ? CValue(40) : f.Arg(4);
    f.Of(b, hkv_h) = text ? CValue(10) : f.Arg(5);
    f.Of(b, hsv_hovered) = CValue(false);
    f.Of(b, hsv_clicked) = CValue(false);
    f.Of(b, hkv_active) = CValue(true);
    return b;
  }
  if (name == "scr_create_prompt") {
    const CValue p = Make(f, "obj_hs_prompt", CValue(0), CValue(0), CValue(0));
    f.Of(p, hsv_choice) = CValue("none");
    return p;
  }
  if (name == "scr_create_dialogue") return Make(f, "obj_hs_dialogue", CValue(0), CValue(0), CValue(0));
  if (name == "input_player_using_gamepad") return CValue(w.gamepad);
  // The first argument is the verb, matched by its text against the set the test filled in this
  // step's `begin`.
  if (name == "input_check_pressed") return CValue(w.pressed.count(Game_TextOf(f.Arg(0))) != 0);
  if (name == "input_check_repeat") return CValue(false);
  if (name == "scr_input_lclick_pressed") return CValue(w.click);
  if (name == "scr_input_lclick_released") return CValue(w.release);
  if (name == "scr_top_close_button_right_clicked") return CValue(w.closeClicked);
  if (name == "scr_tween_ease_in_out_back" || name == "scr_tween_in_lin") return CValue();
  return CValue();
}

// Quiet stand-ins answer without a log line (asked every step).
bool Quiet(const std::string& name) {
  // These names never show up in ScreensWorld_Calls, so a test can't count them. An entry in
  // `answers` still works for them, because only the logging is skipped.
  return name == "input_player_using_gamepad" || name == "input_check_pressed" || name == "input_check_repeat" ||
         name == "scr_input_lclick_pressed" || name == "scr_input_lclick_released" ||
         name == "scr_top_close_button_right_clicked" || name == "scr_dark_screen_left" ||
         name == "scr_dark_screen_right" || name == "scr_draw_gui_begin" || name == "scr_draw_gui_end" ||
         name == "scr_ui_draw_divider";
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  ScreensWorld* w = g_world;
  if (w == nullptr) return CValue();
  if (!Quiet(name)) {
    std::string call = name + "(";
    // The separator is left out before argument 0 only, which gives text such as
    // "scr_sfx_play(319)" or "scr_create_button(192, 116, -1, 2750, 96, 20)". Tests compare these
    // strings exactly.
    for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
    w->calls.push_back(call + ")");
  }
  auto it = w->answers.find(name);
  // A test's answer replaces the default completely. One given for scr_create_button has to create
  // the button and set its fields itself if the screen is to use them.
  return it != w->answers.end() ? it->second(f) : Default(f, name);
}

// clang-format off
#define HS_STAND_INS(X) \
  X(scr_create_button) X(scr_create_button_text) X(scr_draw_button) X(scr_draw_text_transformed_outline) \
  X(scr_draw_text_outline) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_ui_draw_divider) \
  X(scr_dark_screen_left) X(scr_dark_screen_right) X(scr_gb_close) X(scr_top_close_button_right_activate) \
  X(scr_top_close_button_right_deactivate) X(scr_top_close_button_right_clicked) X(scr_tooltip_show) \
  X(scr_create_prompt) X(scr_create_prompt_empty) X(scr_input_lclick_pressed) X(scr_input_lclick_released) \
  X(input_player_using_gamepad) X(input_check_pressed) X(input_check_repeat) X(scr_skill_get_id) \
  X(scr_skill_get_name) X(scr_skill_get_desc) X(scr_skill_focus) X(scr_passive_skill_get_id) \
  X(scr_passive_skill_get_name) X(scr_passive_skill_get_desc) X(scr_draw_skill) X(scr_draw_skill_passive) \
  X(scr_give_reward) X(scr_quest_add) X(scr_quest_get_dev_name) X(scr_quest_get_id) X(scr_dialogue_get_id) \
  X(scr_create_dialogue) X(scr_leave_dest) X(scr_sfx_play) X(scr_get_random_asset_from_tag) X(scr_hh_add) \
  X(scr_hh_add_slot) X(scr_hh_add_perk) X(scr_hh_kick) X(scr_hh_gain_exp) X(scr_create_road_temp_object) \
  X(scr_hh_list_reset_talks)
// clang-format on
#define HS_STAND_IN(name)                                         \
  QXL_SCRIPT(hs_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  inline CVariableBinding hs_standin_##name{#name};
HS_STAND_INS(HS_STAND_IN)
#undef HS_STAND_IN

// ---- drawing recorder ----

std::string Raw(const RValue& raw) {
  // The native built-ins are handed no script frame, so Text can't be used here and the value is
  // formatted by hand.
  const CValue v(raw);
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  const double d = v.Real();
  // Whole numbers are printed without a decimal part, as in "2760", and others through the stream,
  // as in "0.15". The cast needs a value within the range of int64_t.
  if (d == double(int64_t(d))) return std::to_string(int64_t(d));
  std::ostringstream out;
  out << d;
  return out.str();
}
// Name and former function of each replaced built-in. A filled list means the recorders are in
// place: Swap fills it and Restore empties it.
std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}
// Logs the call while `record` is on, then always hands it to the former function with the same
// arguments, so recording does not change what is drawn.
void Rec(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (g_world != nullptr && g_world->record) {
    std::string line = name;
    for (int32_t i = 0; i < argc; ++i) line += " " + Raw(args[i]);
    g_world->draws.push_back(line);
  }
  for (auto& [n, fn] : Originals()) {
    // The name is compared by content. A built-in that was not found has a null entry, and calling
    // its recorder then draws nothing.
    if (n == name && fn != nullptr) fn(result, self, other, argc, args);
  }
}
#define HS_RECORDERS(X)                                                                                 \
  X(draw_sprite)                                                                                        \
  X(draw_sprite_ext)                                                                                    \
  X(draw_sprite_stretched)                                                                              \
  X(draw_text) X(draw_text_ext) X(draw_rectangle) X(draw_set_colour) X(draw_set_alpha) X(draw_set_font) \
      X(draw_clear_alpha)
// The native signature carries no built-in name, so each one needs a small function of its own
// that adds it.
#define HS_REC(builtin) \
  void Rec_##builtin(RValue* r, CInstance* s, CInstance* o, int32_t n, RValue* a) { Rec(#builtin, r, s, o, n, a); }
HS_RECORDERS(HS_REC)
#undef HS_REC
void Swap() {
  // A second swap would store the recorders as the originals, and Rec would then call itself
  // without end.
  if (!Originals().empty()) return;
// The present function is looked up before the replacement, since afterwards the table would
// return the recorder. A negative index means the name is unknown and is stored as null.
#define HS_SWAP(builtin)                                                                               \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  HS_RECORDERS(HS_SWAP)
#undef HS_SWAP
}
// Does nothing if Swap never ran, as when the scenario fails before the probe is created. Clearing
// the list lets the next run swap again.
void Restore() {
  for (auto& [n, fn] : Originals()) {
    if (fn != nullptr) BuiltinFunction_Replace(n.c_str(), fn);
  }
  Originals().clear();
}

// The file is closed before returning, so the table is complete on disk by the time the probe
// creates the objects after it.
void WriteFile(const CScriptFrame& f, const std::string& name, const std::string& text) {
  const CValue file = f.Call(fn_file_text_open_write, {name.c_str()});
  f.Call(fn_file_text_write_string, {file, text.c_str()});
  f.Call(fn_file_text_close, {file});
}

}  // namespace screens_world

std::string ScreensWorld_Table() {
  // The row order sets the hitchhiker indexes that tests pass to Sit, so new rows must not be put
  // in between.
  static const char* const kRows[][2] = {{"suit", "male"},    {"punk", "male"},       {"dog", "male"},
                                         {"convict", "male"}, {"songwriter", "male"}, {"hiker", "male"},
                                         {"girl", "female"}};
  std::ostringstream out;
  for (const auto& row : kRows) {
    const std::string dev = row[0];
    out << "{\ndev_name: " << dev << "\nhh_name: " << dev << " rider\nsex: " << row[1]
        << "\nage: 30\noccupation: " << dev << " work\nstart_skill: " << dev << "_start\npick_up_quest: " << dev
        << "_quest\n";
    for (int k = 1; k <= 3; ++k) out << "impression: " << dev << " impression " << k << "\n";
    for (int k = 0; k < 6; ++k) {
      // For suit and k = 3 this writes p3, "perk 3", type passive and suit_story_3. The perk_end
      // line closes each perk before the next begins.
      out << "perk_id: p" << k << "\nperk_name: perk " << k << "\nperk_type: " << (k % 2 == 0 ? "skill" : "passive")
          << "\nperk_dia: " << dev << "_story_" << k << "\nperk_end\n";
    }
    out << "}\n";
  }
  // Leaves out age, occupation, quest, start skill, impressions and perk dialogue, which gives
  // tests a rider with absent keys.
  out << "{\ndev_name: short\nhh_name: short\nsex: male\n";
  for (int k = 0; k < 2; ++k) out << "perk_id: p" << k << "\nperk_name: perk " << k << "\nperk_type: skill\nperk_end\n";
  out << "}\n";
  return out.str();
}

// The stand-in objects hold only what the tests and stand-ins set: every
// event their real parents have (or may gain) is empty here.
#define HS_BARE(o)            \
  QXL_EVENT(o, Destroy, 0) {} \
  QXL_EVENT(o, CleanUp, 0) {} \
  QXL_EVENT(o, Step, 0) {}    \
  QXL_EVENT(o, Step, 1) {}    \
  QXL_EVENT(o, Step, 2) {}    \
  QXL_EVENT(o, Draw, 0) {}    \
  QXL_EVENT(o, Draw, 64) {}   \
  QXL_EVENT(o, Draw, 72) {}   \
  QXL_EVENT(o, Draw, 73) {}   \
  QXL_EVENT(o, Draw, 74) {}   \
  QXL_EVENT(o, Alarm, 0) {}   \
  QXL_EVENT(o, Alarm, 1) {}   \
  QXL_EVENT(o, Alarm, 2) {}   \
  QXL_EVENT(o, Other, 4) {}   \
  QXL_EVENT(o, Other, 69) {}  \
  QXL_EVENT(o, Other, 72) {}  \
  QXL_EVENT(o, Other, 75) {}
// Create is not part of the macro because some of these objects need starting fields; each one has
// its own Create event below.
HS_BARE(obj_hs_inventory)
HS_BARE(obj_hs_road)
HS_BARE(obj_hs_stats)
HS_BARE(obj_hs_input)
HS_BARE(obj_hs_lid)
HS_BARE(obj_hs_person)
HS_BARE(obj_hs_focus)
HS_BARE(obj_hs_bar)
QXL_EVENT(obj_hs_bar, Create, 0) {}
QXL_EVENT(obj_hs_focus, Create, 0) {}
#undef HS_BARE
QXL_EVENT(obj_hs_inventory, Create, 0) {}
QXL_EVENT(obj_hs_road, Create, 0) {}
QXL_EVENT(obj_hs_stats, Create, 0) {
  // Sets entries 0 to 82, so a read of any of them finds false and not a missing value.
  for (int i = 0; i < 83; ++i) f.Self(hkv_counter)[i] = CValue(false);
}
QXL_EVENT(obj_hs_input, Create, 0) { f.Self(var_gamepad_screen_focus) = CValue("right"); }
QXL_EVENT(obj_hs_lid, Create, 0) { f.Self(hkv_mode) = CValue("closed"); }
QXL_EVENT(obj_hs_person, Create, 0) {}

QXL_EVENT(obj_hs_probe, Create, 0) {
  using namespace screens_world;
#define HS_BIND(name) Global(hs_standin_##name) = CValue::Method(&qxl_Script_hs_stand_in_##name, nullptr);
  HS_STAND_INS(HS_BIND)
#undef HS_BIND
  Swap();  // after the runner's load, which sets up the built-ins afresh
  ScreensWorld* w = g_world;
  f.Self(var_hs_probe_step) = CValue(0);
  Global(var_MX) = CValue(0);
  Global(var_MY) = CValue(0);
  Global(var_MENU_COL) = CValue(1000);
  Global(var_TEXT_COL) = CValue(2000);
  WriteFile(f, "hitchhikers.tmr", w != nullptr && !w->table.empty() ? w->table : ScreensWorld_Table());
  for (const char* list : {"obj_hh_list", "obj_social_ui"}) {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, list)});
  }
}

QXL_EVENT(obj_hs_probe, Step, 1) {
  ScreensWorld* w = screens_world::g_world;
  // The counter starts at 0 in Create and is raised first, so the hooks see step 1 in the first
  // frame, and `end` gets the same number as `begin`.
  const int step = CValue(f.Self(screens_world::var_hs_probe_step)).Int() + 1;
  f.Self(screens_world::var_hs_probe_step) = CValue(step);
  if (w == nullptr) return;
  // Input is cleared before the hook fills it, so a press or click lasts for one frame unless the
  // test sets it again.
  w->pressed.clear();
  w->click = w->release = w->closeClicked = false;
  // Done here and not in Create, so the seats are empty after the social screen has been set up
  // and before the test's first hook seats anyone.
  if (step == 1) screens_world::EmptySeats(f);
  if (w->begin) w->begin(f, step);
}

QXL_EVENT(obj_hs_probe, Step, 2) {
  ScreensWorld* w = screens_world::g_world;
  // Without a world or an `end` hook the game stops in its first End Step, so a test that needs
  // more frames must supply the hook.
  if (w == nullptr || !w->end || w->end(f, CValue(f.Self(screens_world::var_hs_probe_step)).Int())) {
    f.Call(screens_world::fn_game_end);
  }
}

std::string ScreensWorld_Run(ScreensWorld& world) {
  screens_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/hitchhikers/screens.scenario");
  // Runs after failed scenarios too, so later tests in the same process get the real drawing
  // built-ins back.
  screens_world::Restore();
  screens_world::g_world = nullptr;
  // Kept on success and failure alike, so a test can print it with its own message. The call and
  // draw logs are not cleared here; a world that is run twice keeps adding to them.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> ScreensWorld_Calls(const ScreensWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the match, so asking for scr_create_button does not also return the
    // calls of scr_create_button_text.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}
