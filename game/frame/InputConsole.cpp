// The developers' console and hotkeys of the input controller, all behind
// DEBUG_COMMANDS: Enter opens the console and the next Enter runs the last
// command name the typed text holds; Ctrl (without Shift) with a letter
// reaches into the game; U flips the window border; the debug texts are
// drawn in the controller's GUI block.
// Invariant: the console is either closed or collecting text, and a command
// runs only on the Enter that closes it; nothing carries to the next opening.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"

namespace input_console {

// These are the keyboard codes the built-in key functions take. Letter keys need no constant,
// because their code is the capital letter itself, as in Pressed(f, 'S').
constexpr int kShift = 16, kCtrl = 17, kAlt = 18, kEnter = 13, kRightAlt = 165, kSmallFont = 7;
// The engine takes colours as blue, green, red from the high byte down. These three read the same
// in either order, but a new colour with unequal red and blue would have to be written with the
// two swapped.
constexpr int kPurple = 0x800080, kGreen = 0x008000, kWhite = 16777215;

// In matching order: the last name the text holds wins.
const char* const kCommands[] = {"addItem",        "incRoadLevel", "setRoadLevel", "addAilment",
                                 "makeCoffeeCold", "addHH",        "weatherSet",   "addTrait",
                                 "createEnding",   "addSkillTree", "addIS",        "addQuest"};

// True in every frame the key is down, so it suits modifiers; Pressed is true only in the frame
// the key goes down, so an action behind it runs once for each press.
bool Held(const CScriptFrame& f, int key) { return f.Call(icfn_keyboard_check, {CValue(key)}).Bool(); }
bool Pressed(const CScriptFrame& f, int key) { return f.Call(fn_keyboard_check_pressed, {CValue(key)}).Bool(); }
bool Debug() { return Input_GlobalFlag(var_DEBUG_COMMANDS); }

std::string Typed(const CScriptFrame& f) { return Game_TextOf(Game_BuiltinVariable(f, "keyboard_string")); }
// Writes through the built-in's numeric id, and does nothing when the lookup gives a negative id.
void SetTyped(const CScriptFrame& f, const char* text) {
  const int32_t id = BuiltinVariable_Find("keyboard_string");
  CValue value(text);
  if (id >= 0) BuiltinVariable_Set(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &value.v);
}

CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
CValue Road(const CScriptFrame& f) { return Object(f, "obj_road_controller"); }
CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
// The get_id scripts' answers are compared with -1, so a mistyped name leaves the game unchanged
// in the commands that check it.
bool Found(const CValue& id) { return id != CValue(-1); }

// The command's argument: the name taken out, then the first space, then every quote.
std::string Argument(const std::string& typed, const std::string& name) {
  std::string text = typed;
  Text_ReplaceAll(&text, name, "");
  // Only the first space goes, so names of several words survive: addHH "Big Joe" becomes ' "Big
  // Joe"', then '"Big Joe"', then 'Big Joe'.
  const size_t space = text.find(' ');
  if (space != std::string::npos) text.erase(space, 1);
  Text_ReplaceAll(&text, "\"", "");
  return text;
}

// Takes the matched command name and the text Argument left over. A name that fits no branch does
// nothing, so a new entry in kCommands also needs a branch here.
void Run(const CScriptFrame& f, const std::string& name, const std::string& text) {
  const CValue arg(text.c_str());
  if (name == "addItem") {
    // The id only proves that the item exists. The reward script is given a text instead, so
    // "coffee" is passed on as "item:coffee".
    if (Found(Call(f, icc_scr_item_get_id, {arg}))) Call(f, icc_scr_give_reward, {CValue(("item:" + text).c_str())});
  } else if (name == "addHH") {
    const CValue id = Call(f, icc_scr_hh_get_id, {arg});
    if (Found(id)) Call(f, icc_scr_hh_add, {id});
  } else if (name == "addTrait") {
    // Unlike addHH, which passes the id on, this passes the typed name and uses the id only as a
    // check.
    if (Found(Call(f, icc_scr_trait_get_id, {arg}))) Call(f, icc_scr_trait_gain, {arg});
  } else if (name == "addQuest") {
    const CValue id = Call(f, icc_scr_quest_get_id, {arg});
    if (Found(id)) Call(f, icc_scr_create_quest_window, {id});
  } else if (name == "weatherSet") {
    // Starts from the current weather, so text other than the three accepted words applies the
    // present weather again instead of passing an unknown name on.
    CValue weather = f.Of(Road(f), icv_weather);
    if (text == "rain" || text == "clear" || text == "heat") weather = arg;
    Call(f, icc_scr_weather_change, {weather});
  } else if (name == "incRoadLevel") {
    f.Of(Road(f), icv_road_level) = CValue(f.Of(Road(f), icv_road_level)) + 1;
  } else if (name == "setRoadLevel") {
    // Clamped to the road levels that exist (a bound of 1 would leave only 0 and 1).
    std::string digits = "0";
    // Copies digits only, behind a leading zero that keeps the text a valid number when nothing
    // was typed. "2" gives "02" and level 2, no argument gives 0, and "1.5" loses its point, gives
    // 15 and is then clamped.
    for (char c : text) {
      if (c >= '0' && c <= '9') digits += c;
    }
    const double level = std::strtod(digits.c_str(), nullptr);
    const CValue top = Global(icv_ROAD_MAX_LEVEL);
    // Without the global the highest level is taken as 3. std::clamp requires its upper bound not
    // to be below the lower one, so ROAD_MAX_LEVEL must not be negative.
    const double most = top.IsUndefined() ? 3 : top.Real();
    f.Of(Road(f), icv_road_level) = CValue(std::clamp(level, 0.0, most));
  } else if (name == "addAilment") {
    Call(f, icc_scr_ailment_add, {arg});
  } else if (name == "addSkillTree") {
    Call(f, icc_scr_skill_tree_add, {arg});
  } else if (name == "makeCoffeeCold") {
    // This command ignores its argument. Each call hands over a pair of ids, the warm item first
    // and its cold counterpart second.
    Call(f, icc_scr_item_transform_all,
         {Call(f, icc_scr_item_get_id, {CValue("coffee")}), Call(f, icc_scr_item_get_id, {CValue("cold_coffee")})});
    Call(f, icc_scr_item_transform_all,
         {Call(f, icc_scr_item_get_id, {CValue("coffee_cafe")}),
          Call(f, icc_scr_item_get_id, {CValue("coffee_cafe_cold")})});
    f.Call(qxl_Script_scr_screen_shake_add, {CValue(5)});
  } else if (name == "createEnding") {
    const CValue id = Call(f, icc_scr_ending_get_id, {arg});
    if (Found(id)) Call(f, icc_scr_create_ending, {id});
  } else if (name == "addIS") {
    const CValue id = Call(f, icc_scr_introspection_get_id, {arg});
    if (Found(id)) Call(f, icc_scr_create_introspection, {id});
  }
}

// Uses cheat_typing as a two-state switch. The opening press returns at once, so one press can't
// both open the console and run a command.
void Console(const CScriptFrame& f) {
  if (!Pressed(f, kEnter)) return;
  if (!f.Self(icv_cheat_typing).Bool()) {
    f.Self(icv_cheat_typing) = CValue(true);
    // The built-in keeps collecting keys while the console is closed, so without this reset
    // earlier typing could be matched as a command.
    SetTyped(f, "");
    return;
  }
  const std::string typed = Typed(f);
  int found = -1;
  // The names are read from the instance's array, which Init makes as long as kCommands, so the
  // smaller of the two counts keeps the index inside it.
  const int count = std::min<int>(CValue(f.Self(icv_cheats)).Int(), int(std::size(kCommands)));
  // There is no early exit, because a later match must replace an earlier one. For "addItem
  // addQuest" both match, index 11 wins, and addQuest runs with "addItem" as its argument. Where
  // the name stands in the text doesn't matter, but its case does.
  for (int i = 0; i < count; ++i) {
    const CValue name = f.Self(icv_cheat)[i];
    if (typed.find(Game_TextOf(name)) != std::string::npos) found = i;
  }
  if (found != -1) {
    const std::string name = Game_TextOf(f.Self(icv_cheat)[found]);
    Run(f, name, Argument(typed, name));
  }
  // Reached with or without a match, so a mistyped command closes the console too.
  f.Self(icv_cheat_typing) = CValue(false);
}

// An object of the debug tools: made when absent, removed when present.
void Toggle(const CScriptFrame& f, const char* object) {
  const CValue index = Object(f, object);
  if (Input_Exists(f, object)) {
    // Given an object index, the built-in destroys every instance of that object, not just one.
    f.Call(fn_instance_destroy, {index});
  } else {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), index});
  }
}

// Expects InputConsole_Step to have checked that Ctrl is down, Shift is up and the console is
// closed; only the letters are tested here. The tests are independent, so several keys pressed in
// one frame all act.
void Hotkeys(const CScriptFrame& f) {
  const CValue road = Road(f);
  if (Pressed(f, 'S')) Call(f, icc_scr_save_game);
  if (Pressed(f, 'P')) Call(f, icc_scr_create_ending, {CValue(0)});
  if (Pressed(f, 'L')) {
    // Steps through 0 to bg_layers inclusive and wraps. With bg_layers at 4, L goes from 4 to 5
    // and so to 0, while K goes from 0 to -1 and so to 4.
    f.Of(road, icv_debug_draw_layers) = CValue(f.Of(road, icv_debug_draw_layers)) + 1;
    if (CValue(f.Of(road, icv_debug_draw_layers)) > CValue(f.Of(road, icv_bg_layers))) {
      f.Of(road, icv_debug_draw_layers) = CValue(0);
    }
  }
  if (Pressed(f, 'K')) {
    f.Of(road, icv_debug_draw_layers) = CValue(f.Of(road, icv_debug_draw_layers)) - 1;
    if (CValue(f.Of(road, icv_debug_draw_layers)) < CValue(0)) {
      f.Of(road, icv_debug_draw_layers) = f.Of(road, icv_bg_layers);
    }
  }
  if (Pressed(f, 'E')) Toggle(f, "obj_event_debug");
  if (Pressed(f, 'C')) {
    if (Held(f, kRightAlt)) {
      InputPlatform_ResetAchievements(f);
    } else {
      Call(f, icc_scr_banter_deck_draw);
    }
  }
  if (Pressed(f, 'Y')) Call(f, icc_scr_weather_change, {CValue("fog")});
  if (Pressed(f, 'F')) Toggle(f, "obj_sound_debug");
  if (Pressed(f, 'G')) Call(f, icc_scr_stat_change, {CValue("money"), CValue(100)});
  if (Pressed(f, 'Q')) {
    f.Self(icv__sp) = CValue(5);
    Call(f, icc_scr_gain_skill_point, {f.Self(icv__sp)});
  }
  // Written only in frames where the hotkeys run, so the readout follows M while Ctrl is held and
  // keeps its last value once Ctrl is released.
  f.Self(icv_draw_mouse_pos) = CValue(Held(f, 'M'));
  if (Pressed(f, 'I')) Call(f, icc_scr_create_introspection, {Call(f, icc_scr_introspection_deck_draw)});
  if (Pressed(f, 'T') && Input_Exists(f, "obj_road_controller")) {
    f.Of(road, icv_skip_road_events) = CValue(!f.Of(road, icv_skip_road_events).Bool());
  }
  if (Pressed(f, 'H')) {
    Call(f, icc_scr_hh_add, {Call(f, icc_scr_hh_get_new)});
    // Outside the "road" mode the destination's hitchhikers are also unhidden.
    if (CValue(f.Of(road, icv_mode)) != CValue("road")) f.Of(road, icv_hide_dest_hhs) = CValue(false);
  }
  if (Pressed(f, 'B')) Call(f, icc_scr_black_out, {CValue(Held(f, kAlt))});
  if (Pressed(f, 'D')) {
    const CValue stats = Object(f, "obj_stats_controller");
    const bool night = CValue(f.Of(stats, icv_day_status)) == CValue("night");
    // The new status is stored before the script is called, since the call itself carries no
    // status. Any value other than "night" turns into "night".
    f.Of(stats, icv_day_status) = CValue(night ? "day" : "night");
    Call(f, icc_scr_trigger_day_status_change);
  }
  if (Pressed(f, 'W')) {
    // Any weather but rain, fog and heat included, turns into rain; only rain turns into clear.
    const bool rain = CValue(f.Of(road, icv_weather)) == CValue("rain");
    Call(f, icc_scr_weather_change, {CValue(rain ? "clear" : "rain")});
  }
  if (Pressed(f, 'V')) {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_siren_light")});
  }
  if (Pressed(f, 'N')) Call(f, icc_scr_hh_gain_exp, {CValue(0), CValue(100)});
  // A restart in the middle of a save would leave a half-written file.
  if (Pressed(f, 'R') && !Input_GlobalFlag(var_IS_SAVING)) f.Call(icfn_game_restart);
}

// Font, colour and alignment are global drawing state that stays set after the call, so each text
// sets what it needs and must not count on what an earlier stage left.
void SmallText(const CScriptFrame& f, int colour) {
  f.Call(fn_draw_set_font, {CValue(kSmallFont)});
  f.Call(fn_draw_set_colour, {CValue(colour)});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
}

}  // namespace input_console

void InputConsole_Init(const CScriptFrame& f) {
  f.Self(icv_cheat_typing) = CValue(false);
  // The count must be stored before the next line, which reads it back as the array's length.
  f.Self(icv_cheats) = CValue(int(std::size(input_console::kCommands)));
  f.Self(icv_cheat) = f.Call(fn_array_create, {f.Self(icv_cheats), CValue(0)});
  for (int i = 0; i < int(std::size(input_console::kCommands)); ++i) {
    f.Self(icv_cheat)[i] = CValue(input_console::kCommands[i]);
  }
  f.Self(icv_draw_mouse_pos) = CValue(false);
}

// Needs no Ctrl, unlike the other hotkeys. It inverts the window's own current state, so no copy
// is kept that could drift from it.
void InputConsole_BorderKey(const CScriptFrame& f) {
  if (!input_console::Debug() || !input_console::Pressed(f, 'U')) return;
  f.Call(icfn_window_set_showborder, {CValue(!f.Call(icfn_window_get_showborder).Bool())});
}

void InputConsole_Step(const CScriptFrame& f) {
  using namespace input_console;
  // Stands before the Debug() check, because behind it the commands could be switched off but
  // never on again. When switched on, they already work in this same step.
  if (Held(f, kCtrl) && Held(f, kShift) && Pressed(f, 'D') && !Input_GlobalFlag(var_REAL_BUILD)) {
    Global(var_DEBUG_COMMANDS) = CValue(!Debug());
  }
  if (!Debug()) return;
  Console(f);
  // cheat_typing is read after Console has run, so the Enter that opens the console already blocks
  // the hotkeys in that frame. Requiring Shift to be up keeps Ctrl+Shift+D from also flipping day
  // and night.
  if (!f.Self(icv_cheat_typing).Bool() && Held(f, kCtrl) && !Held(f, kShift)) Hotkeys(f);
}

void InputConsole_DrawDeadzone(const CScriptFrame& f) {
  if (!input_console::Debug()) return;
  input_console::SmallText(f, input_console::kPurple);
  f.Call(fn_draw_text, {CValue(0), CValue(0), CValue("DZ_mode: ") + f.Call(fn_string, {f.Self(var_gp_deadzone_mode)})});
}

// Goes by the two flags alone and doesn't ask Debug(). The typed text is read afresh at each draw,
// so the prompt follows the keys.
void InputConsole_DrawPrompt(const CScriptFrame& f) {
  using namespace input_console;
  if (f.Self(icv_draw_mouse_pos).Bool()) {
    SmallText(f, kGreen);
    const CValue x = Global(var_MX), y = Global(var_MY);
    f.Call(fn_draw_text, {x, y, CValue("mx: ") + f.Call(fn_string, {x}) + CValue("\nmy: ") + f.Call(fn_string, {y})});
  }
  if (f.Self(icv_cheat_typing).Bool()) {
    f.Call(fn_draw_set_halign, {CValue(0)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(fn_draw_set_font, {CValue(kSmallFont)});
    f.Call(qxl_Script_scr_draw_text_outline,
           {CValue(24), CValue(24), CValue(("> " + Typed(f)).c_str()), CValue(kWhite), CValue(0)});
  }
}
