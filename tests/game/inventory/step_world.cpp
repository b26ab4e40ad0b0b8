// The inventory Step's test world (see step_world.h).
#include "tests/game/inventory/step_world.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/script/BuiltinTable.h"
#include "engine/value/RValue.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/inventory/RewardScripts.h"

namespace step_world {

using screen_world::Inv;
using screen_world::Make;
using screen_world::Text;

QXL_VAR(choice);
QXL_VAR(hh_exists);
QXL_VAR(hh_floating_portrait);
QXL_VAR(counter);
QXL_VAR(sprite);
QXL_VAR(slot_blocked);
QXL_VAR(slot_block_id);

// Points at the Answers of the RunWorld call in progress, which the caller owns. While it is null,
// Log still records calls but returns a default CValue, and the keyboard functions report every
// key as up.
Answers* g_answers = nullptr;

CValue Log(const CScriptFrame& f, const std::string& name) {
  std::string call = name + "(";
  for (int32_t k = 0; k < f.argc; ++k) call += (k ? ", " : "") + Text(f, f.Arg(k));
  if (g_screenWorld != nullptr) g_screenWorld->calls.push_back(call + ")");
  const Answers* a = g_answers;
  if (a == nullptr) return CValue();
  // A case's own function wins over the fixed answers below. An entry for scr_sell_item or
  // scr_create_prompt therefore also replaces their side effects, and has to make those changes
  // itself if the case relies on them.
  if (auto it = a->extra.find(name); it != a->extra.end()) return it->second(f);
  // The first argument as text, or empty when there is none, so the verb and side checks below can
  // compare plain strings.
  const std::string first = f.argc > 0 ? Game_TextOf(f.Call(fn_string, {f.Arg(0)})) : "";
  if (name == "input_player_using_gamepad") return CValue(a->gamepad);
  if (name == "scr_input_lclick") return CValue(a->lclick);
  if (name == "scr_input_lclick_pressed") return CValue(a->lpressed);
  if (name == "scr_input_lclick_released") return CValue(a->lreleased);
  if (name == "scr_input_rclick_pressed") return CValue(a->rpressed);
  if (name == "input_check_pressed") return CValue(a->verbs.count(first) > 0);
  if (name == "input_check_repeat") return CValue(a->repeats.count(first) > 0);
  // Only the right side can be reported active; for another side the answer is false whatever
  // rightBarActive holds.
  if (name == "scr_top_close_button_active") return CValue(first == "right" && a->rightBarActive);
  if (name == "scr_top_close_button_left_clicked") return CValue(a->closeClicked);
  // The tab is recognised by the text of the third argument, not the first.
  if (name == "scr_top_sub_menu_button_clicked") {
    return CValue(a->tabs.count(Game_TextOf(f.Call(fn_string, {f.Arg(2)}))) > 0);
  }
  // Returns a live instance with its choice already filled in, so code that reads the choice from
  // the returned prompt finds the case's answer at once. Fresh destroys these prompts between
  // cases.
  if (name == "scr_create_prompt") {
    const CValue p = Make(f, "obj_step_prompt");
    f.Of(p, var_choice) = CValue(a->choice.c_str());
    return p;
  }
  if (name == "scr_create_gui_effect") {
    const CValue effect = Make(f, "obj_gui_effect");
    // Keeps the third argument on the instance, where a case can read it back after the call.
    f.Of(effect, var_sprite) = f.Arg(2);
    return effect;
  }
  if (name == "scr_sell_item") {  // the shop takes the entry
    // An item of -1 marks a free slot, the same marker that Broken and LiveCount skip, so a sold
    // item leaves both checks. Control then falls through to the default return.
    f.Of(Inv(f), var_item)[f.Arg(0).Int()] = CValue(-1);
    f.Of(Inv(f), var_item_in_trunk)[f.Arg(0).Int()] = CValue(false);
  }
  // Names with no branch above end here: they are logged but give no particular answer.
  return CValue();
}

// The list is expanded twice, once to define a script and a binding for each name and once in
// RunWorld to bind them. Adding a name here is enough to have its calls logged; it needs a branch
// in Log or an entry in extra only when the caller uses the result.
#define STEP_WORLD_STAND_INS(X)                                                                                      \
  X(input_player_using_gamepad)                                                                                      \
  X(scr_input_lclick)                                                                                                \
  X(scr_input_lclick_pressed)                                                                                        \
  X(scr_input_lclick_released)                                                                                       \
  X(scr_input_rclick_pressed)                                                                                        \
  X(input_check_pressed) X(input_check_repeat) X(scr_top_close_button_active) X(scr_top_close_button_left_clicked)   \
      X(scr_top_sub_menu_button_clicked) X(scr_create_prompt) X(scr_create_prompt_empty) X(scr_create_gui_effect)    \
          X(scr_tooltip_show) X(scr_tooltip_hide) X(scr_top_close_button_left_activate)                              \
              X(scr_top_close_button_right_deactivate) X(scr_create_road_temp_object) X(scr_open_hh_menu)            \
                  X(scr_quest_fail) X(scr_sleep_in_car) X(scr_sell_item) X(scr_sell_item_gb) X(scr_upgrade_install)  \
                      X(scr_upgrade_uninstall) X(scr_upgrade_get_item) X(scr_garage_unequip_upgrade) X(scr_sfx_play) \
                          X(scr_dark_screen_left) X(scr_item_move_inside_trunk) X(scr_item_consume)                  \
                              X(scr_trigger_item_fully_consumed) X(scr_got_trait) X(scr_pass_time)                   \
                                  X(scr_music_group_got) X(scr_music_unlock) X(scr_hh_got_perk) X(scr_hh_get_name)   \
                                      X(scr_hh_get_dev_name) X(scr_hh_swap_slots) X(scr_force_top_close_button_click)
// The script passes its own name to Log as text, which is how one function can serve the whole
// list. The binding names the global that RunWorld points at the script.
#define STEP_WORLD_STAND_IN(name)                                     \
  QXL_SCRIPT(step_world_stand_in_##name) { f.Return(Log(f, #name)); } \
  inline CVariableBinding step_world_standin_##name{#name};
STEP_WORLD_STAND_INS(STEP_WORLD_STAND_IN)
#undef STEP_WORLD_STAND_IN

// The top bar's tabs and close button answer through the stand-ins alone.
QXL_EVENT(obj_step_top_bar, Create, 0) {}
QXL_EVENT(obj_step_top_bar, Alarm, 1) {}
QXL_EVENT(obj_step_top_bar, Step, 0) {}
QXL_EVENT(obj_step_top_bar, Draw, 73) {}
// These events have empty bodies, so an instance of this object can exist in the world without
// changing anything.
QXL_EVENT(obj_step_event, Create, 0) {}
QXL_EVENT(obj_step_event, Step, 0) {}
QXL_EVENT(obj_step_event, Alarm, 0) {}
QXL_EVENT(obj_step_event, Draw, 73) {}
QXL_EVENT(obj_step_event, CleanUp, 0) {}

// The keyboard as the test holds it.
void KeyHeld(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // With no argument or no answers set, the key counts as up. The key code arrives as a real and
  // is cut to an int to match the set.
  RValue_SetBool(result, argc > 0 && g_answers != nullptr && g_answers->keys.count(int(RValue_GetReal(&args[0]))));
}
void KeyPressed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Held and pressed keys are separate sets, so a case that wants the first frame of a held key
  // must put it in both.
  RValue_SetBool(result,
                 argc > 0 && g_answers != nullptr && g_answers->keysPressed.count(int(RValue_GetReal(&args[0]))));
}

void RunWorld(ScreenWorld& w, Answers& answers, const char* scenario,
              const std::function<void(const CScriptFrame&)>& body) {
  g_answers = &answers;
  NativeFunction heldOriginal = nullptr, pressedOriginal = nullptr;
  w.run = [&](const CScriptFrame& f) {
#define STEP_WORLD_BIND(name) \
  Global(step_world_standin_##name) = CValue::Method(&qxl_Script_step_world_stand_in_##name, nullptr);
    STEP_WORLD_STAND_INS(STEP_WORLD_BIND)
#undef STEP_WORLD_BIND
    heldOriginal = BuiltinFunction_Entry(BuiltinFunction_IndexOf("keyboard_check"))->function;
    // Both originals must be fetched before the replacements go in, or the restore after body
    // would put the test's own functions back.
    pressedOriginal = BuiltinFunction_Entry(BuiltinFunction_IndexOf("keyboard_check_pressed"))->function;
    BuiltinFunction_Replace("keyboard_check", &KeyHeld);
    BuiltinFunction_Replace("keyboard_check_pressed", &KeyPressed);
    // Drops whatever was logged before this point, so body starts from an empty log.
    w.calls.clear();
    body(f);
    BuiltinFunction_Replace("keyboard_check", heldOriginal);
    BuiltinFunction_Replace("keyboard_check_pressed", pressedOriginal);
  };
  ScenarioResult result;
  const std::string error = ScreenWorld_RunScenario(w, scenario, &result);
  // Cleared ahead of the assertion because ASSERT_EQ returns from the function when it fails,
  // which would leave the pointer aimed at the caller's object.
  g_answers = nullptr;
  ASSERT_EQ(error, "");
}

#undef STEP_WORLD_STAND_INS

// Calls the inventory's Step event directly, n times, with the inventory as both instances.
// Nothing else is stepped by this loop, so a case sees the effect of that event alone.
void Step(const CScriptFrame& f, int n) {
  CInstance* inv = Instance_Find(Inv(f).Int());
  for (int k = 0; k < n; ++k) qxl_Object_obj_inventory_Step_0(inv, inv);
}

// Puts the shared world back to a known start between cases: answers, leftover objects, inventory
// fields, pointer and call log. The loop below doesn't write the item slots, so a case should set
// up the slots it depends on.
void Fresh(const CScriptFrame& f, Answers& a) {
  a = Answers();
  const CValue inv = Inv(f);
  screen_world::ClearHeld(f);
  for (const char* object : {"obj_step_prompt", "obj_event", "obj_music_unlock", "obj_glovebox_lid", "obj_shop",
                             "obj_hh_menu", "obj_inventory_upgrade_screen", "obj_gui_effect"}) {
    // Given an object index, instance_destroy removes all instances of that object, so several
    // left by one case go together.
    if (Game_InstanceExists(f, object)) f.Call(fn_instance_destroy, {Game_ObjectIndex(f, object)});
  }
  // A field that a case or the Step changes and that isn't in this table keeps its value into the
  // next case, so new state of that kind belongs here.
  for (const auto& [field, value] : std::vector<std::pair<const CVariableBinding*, CValue>>{
           {&var_active, CValue(true)},
           {&var_mode, CValue("normal")},
           {&var_holding_item, CValue(-1)},
           {&var_hovering_item, CValue(-1)},
           {&var_prompt, CValue(-4)},
           {&var_prompt_mode, CValue("standby")},
           {&var_rc_menu_active, CValue(false)},
           {&var_rc_menu_item, CValue(-1)},
           {&var_shop_holding_item, CValue(false)},
           {&var_hh_pickup_holding, CValue(false)},
           {&var_seat_dragging, CValue(-1)},
           {&var_gp_glovebox, CValue(false)},
           {&var_item_drag_t, CValue(0)},
           {&var_holding_item_from_glovebox, CValue(-1)},
           {&var_holding_item_from_garage, CValue(false)},
           {&var_holding_item_from_garage_slot, CValue(-1)},
           {&var_hair_russle, CValue(-4)},
           {&var_ia_envelope_ii, CValue(0)},
           {&var_gp_x, CValue(0)},
           {&var_gp_y, CValue(0)},
       }) {
    f.Of(inv, *field) = value;
  }
  // The social screen's seat slots, empty, as its creation leaves them.
  for (int32_t slot = 0; slot < 6; ++slot) {
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_hh)[slot] = CValue(-1);
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_blocked)[slot] = CValue(false);
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_block_id)[slot] = CValue("none");
  }
  f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("left");
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_exists) = CValue(false);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_hh_floating_portrait) = CValue(false);
  // Parks the pointer at negative coordinates, so a case that needs it over something has to place
  // it.
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
  Global(var_CURRENT_CAR) = CValue(0);
  // Comes last so that calls logged during the reset itself don't show up in the case's log.
  g_screenWorld->calls.clear();
}

// The separator depends on the text so far, not on the position: "a" and "b" give "a; b", while an
// empty first line adds no separator.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "; ") + l;
  return out;
}

void Pointer(double x, double y) {
  Global(var_MX) = CValue(x);
  Global(var_MY) = CValue(y);
}

double Num(const CScriptFrame& f, const CVariableBinding& field) { return f.Of(Inv(f), field).Get().Real(); }
std::string Field(const CScriptFrame& f, const CVariableBinding& field) { return Text(f, f.Of(Inv(f), field).Get()); }
std::string At(const CScriptFrame& f, int32_t slot) {
  const CValue inv = Inv(f);
  return Text(f, f.Of(inv, var_item_x)[slot].Get()) + "," + Text(f, f.Of(inv, var_item_y)[slot].Get());
}
// Cells are 16 units wide, counted from the grid's left edge. With inv_x at 40, cell 3 and inset 8
// give 40 + 48 + 8 = 96.
double CellX(const CScriptFrame& f, double x, double inset) { return Num(f, var_inv_x) + x * 16 + inset; }
double CellY(const CScriptFrame& f, double y, double inset) { return Num(f, var_inv_y) + y * 16 + inset; }

// Runs the cases in order in a single world and compares the results only after it has finished.
// The mismatches are non-fatal, so one failing case doesn't hide the others.
void RunCases(const char* scenario, const std::vector<Case>& cases,
              const std::function<void(const CScriptFrame&)>& prepare) {
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> got;
  RunWorld(w, answers, scenario, [&](const CScriptFrame& f) {
    const CValue stats = Make(f, "obj_screen_stats");
    f.Of(stats, var_gp_status_mode) = CValue(false);
    for (int32_t k = 0; k < 80; ++k) f.Of(stats, var_counter)[k] = CValue(0);
    for (const Case& c : cases) {
      Fresh(f, answers);
      // Runs after Fresh, which would otherwise wipe its settings, and before the case, which can
      // still override them.
      if (prepare) prepare(f);
      got.push_back(c.run(f, answers));
    }
    f.Of(Inv(f), var_active) = CValue(false);
  });
  // A failed assertion in RunWorld returns only from RunWorld, so control still arrives here. This
  // check stops before got is indexed past its end.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(got[k], cases[k].expected) << cases[k].name;
}

// Checks the inventory's layout and describes the first breach it meets; an empty string means
// none was found. Each item must lie within its grid, and no two may cover the same cell of the
// main trunk.
std::string Broken(const CScriptFrame& f) {
  const CValue inv = Inv(f);
  const int32_t w = f.Of(inv, var_w).Int(), h = f.Of(inv, var_h).Int();
  // One entry per trunk cell, row by row: -1 while free, otherwise the index of the item covering
  // it.
  std::vector<int> trunk(size_t(w * h), -1);
  for (int32_t k = 0, n = f.Of(inv, var_items).Int(); k < n; ++k) {
    const CValue item = f.Of(inv, var_item)[k].Get();
    if (item == CValue(-1)) continue;
    const bool inTrunk = f.Of(inv, var_item_in_trunk)[k].Get().Bool(), inEs = f.Of(inv, var_item_in_es)[k].Get().Bool();
    int32_t iw = f.Call(qxl_Script_scr_item_get_w, {item}).Int(), ih = f.Call(qxl_Script_scr_item_get_h, {item}).Int();
    // A rotated item takes up its size turned round, so a 1 by 3 item is checked as 3 by 1.
    if (f.Of(inv, var_item_rotated)[k].Get().Bool()) std::swap(iw, ih);
    const int32_t x = f.Of(inv, var_item_x)[k].Get().Int(), y = f.Of(inv, var_item_y)[k].Get().Int();
    // Items outside the trunk are held to a 15 by 13 grid, and their es flag is ignored. On that
    // grid a 2 wide item fits at x 13, since 13 + 2 = 15, but not at x 14.
    const int32_t gw = !inTrunk ? 15 : inEs ? f.Of(inv, var_es_w).Int() : w;
    const int32_t gh = !inTrunk ? 13 : inEs ? f.Of(inv, var_es_h).Int() : h;
    if (x < 0 || y < 0 || x + iw > gw || y + ih > gh) {
      return "item " + std::to_string(k) + " off its grid at " + std::to_string(x) + "," + std::to_string(y);
    }
    // Items in the other two grids are checked for bounds only; overlaps there are not reported.
    if (!inTrunk || inEs) continue;
    for (int32_t dx = 0; dx < iw; ++dx) {
      for (int32_t dy = 0; dy < ih; ++dy) {
        // The bounds check above keeps this index inside the vector. With w at 10, an item at 3,2
        // starts at entry 2 * 10 + 3 = 23.
        int& cell = trunk[size_t((y + dy) * w + x + dx)];
        if (cell != -1) return "items " + std::to_string(cell) + " and " + std::to_string(k) + " share a cell";
        cell = k;
      }
    }
  }
  return "";
}

// Counts filled slots in the item and gb_item lists together, so moving an item from one to the
// other leaves the total alone, while a lost or doubled item changes it.
int32_t LiveCount(const CScriptFrame& f) {
  const CValue inv = Inv(f);
  int32_t live = 0;
  for (int32_t k = 0, n = f.Of(inv, var_items).Int(); k < n; ++k) live += f.Of(inv, var_item)[k].Get() != CValue(-1);
  for (int32_t k = 0, n = f.Of(inv, var_gb_items).Int(); k < n; ++k)
    live += f.Of(inv, var_gb_item)[k].Get() != CValue(-1);
  return live;
}

}  // namespace step_world
