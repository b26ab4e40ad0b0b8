// The probe of tests/game/inventory/screen.toml, its stand-ins and the drawing
// recorder (see screen_world.h).
#include "tests/game/inventory/screen_world.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "tests/game/ScenarioHarness.h"

// Points at the world of the run in progress. Scripts, events and drawing built-ins are called by
// the engine with no way to pass a world in, so they reach their test's answers and logs through
// it. It owns nothing, is set just before a scenario starts and cleared right after, so code the
// engine may call outside a run checks it for null.
ScreenWorld* g_screenWorld = nullptr;

namespace screen_world {

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);
QXL_VAR(shoplifting);
QXL_VAR(slot_blocked);
QXL_VAR(slot_hover_col);
QXL_VAR(slot_hover_alpha);

// Zero is answered first so that negative zero also reads "0" and not "-0". Without a precision,
// to_chars gives the shortest digits that read back to the same double, which fit well within 32
// characters; it writes no terminator, so the string is cut at r.ptr.
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

// Booleans are caught before the numeric kinds so they read "true" or "false", and numbers go
// through Number so that call logs and drawing logs share one format. Everything else is left to
// the engine's own string built-in.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.IsUndefined()) return "undefined";
  if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64) return Number(v.Real());
  return Game_TextOf(f.Call(fn_string, {v}));
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  ScreenWorld* w = g_screenWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Makes a script that forwards to StandIn and a binding for the global of the same name. The name
// turned into text is both the key looked up in `answers` and the start of the log line, so it
// must match the script's real name exactly.
#define SCREEN_STAND_IN(name)                                         \
  QXL_SCRIPT(screen_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  inline CVariableBinding screen_standin_##name{#name};
#define SCREEN_STAND_INS(X)                                                                                           \
  X(scr_item_discard)                                                                                                 \
  X(scr_quest_got)                                                                                                    \
  X(scr_quest_fail)                                                                                                   \
  X(scr_quest_get_objectives) X(scr_quest_objective_complete) X(scr_quest_get_id) X(scr_hh_got) X(scr_hh_get_id)      \
      X(scr_steam_achievement_unlock) X(scr_got_trait) X(scr_check_spartan) X(scr_ailment_add) X(scr_ailment_cure)    \
          X(scr_ailment_got) X(scr_upgrade_install) X(input_player_using_gamepad) X(scr_top_close_button_active)      \
              X(scr_create_button) X(scr_sfx_play) X(scr_journal_close) X(scr_calendar_close) X(scr_music_menu_close) \
                  X(scr_top_close_button_left_activate) X(scr_top_close_button_left_deactivate)                       \
                      X(scr_top_close_button_right_deactivate) X(scr_sound_pc_change_mode)                            \
                          X(scr_sound_ambience_change_back_to_outside) X(scr_tooltip_hide) X(scr_camera_zoom_out)     \
                              X(scr_introspection_deck_update) X(scr_skill_tree_add) X(scr_garage_close)              \
                                  X(scr_create_prompt) X(scr_create_prompt_empty) X(scr_sleep_in_car)                 \
                                      X(scr_draw_threat_pattern) X(scr_draw_glovebox_items) X(scr_quest_get_color)    \
                                          X(scr_hh_get_portrait) X(scr_hh_get_dev_name)                               \
                                              X(scr_get_random_asset_from_tag)
SCREEN_STAND_INS(SCREEN_STAND_IN)
#undef SCREEN_STAND_IN

// ---- the drawing recorder ----------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  // Filled by SwapRecorders with each built-in's name and the function it had before the swap; the
  // recorders look up here where to forward when they are not recording.
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Works on the raw values a built-in receives. A boolean is written as a number here, unlike in
// Text, and a kind it can't write becomes "?" so the argument still holds its place in the line.
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(RValue_GetReal(&v));
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// Asks the engine for the sprite's name, so expected lines don't depend on index numbers. When the
// name comes back null or empty, the raw argument is written instead.
std::string SpriteName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr && *name.Text() != '\0' ? name.Text() : Arg(v);
}

// With Named set, the first argument is a sprite and is logged by name; the others are written as
// they are. The world isn't checked here, so the caller must have done it.
template <int Named>
void Log(const char* name, int32_t argc, RValue* args) {
  std::string line = name;
  for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && Named ? SpriteName(args[i]) : Arg(args[i]));
  g_screenWorld->draws.push_back(line);
}

// While recording, the call is logged and ends there: the engine's function doesn't run and
// `result` is left untouched. Otherwise the call passes on to the saved original with its
// arguments unchanged, and a built-in saved as null does nothing. A missing world counts as not
// recording.
#define SCREEN_RECORDER(builtin, named)                                                               \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_screenWorld != nullptr && g_screenWorld->recording) {                                       \
      Log<named>(#builtin, argc, args);                                                               \
      return;                                                                                         \
    }                                                                                                 \
    for (auto& [n, fn] : Originals()) {                                                               \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                        \
    }                                                                                                 \
  }
// The 1 marks built-ins whose first argument is a sprite. The list is expanded for the recorder
// functions and again for the swap, so both cover the same built-ins.
#define SCREEN_RECORDERS(X)                                                                                      \
  X(draw_sprite, 1)                                                                                              \
  X(draw_sprite_ext, 1)                                                                                          \
  X(draw_rectangle, 0)                                                                                           \
  X(draw_text, 0)                                                                                                \
  X(draw_set_colour, 0)                                                                                          \
  X(draw_set_alpha, 0) X(draw_set_halign, 0) X(draw_set_valign, 0) X(draw_set_font, 0) X(draw_surface, 0)        \
      X(surface_set_target, 0) X(surface_reset_target, 0) X(shader_set, 0) X(shader_reset, 0)                    \
          X(shader_set_uniform_f, 0) X(texture_set_stage, 0) X(gpu_set_blendmode_ext, 0) X(gpu_set_blendmode, 0) \
              X(draw_clear_alpha, 0)
SCREEN_RECORDERS(SCREEN_RECORDER)

void SwapRecorders() {
  // Empties what an earlier world saved, so each name is held once and a call isn't forwarded
  // twice. The table must hold the engine's own functions at this point, as a recorder saved as an
  // original would forward to itself.
  Originals().clear();
// The current function is read before it is replaced; in the other order the recorder itself would
// be saved. An unknown built-in has a negative index and is saved as null.
#define SCREEN_SWAP(builtin, named)                                                                    \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  SCREEN_RECORDERS(SCREEN_SWAP)
#undef SCREEN_SWAP
}

// ---- helpers -------------------------------------------------------------------------

CValue Inv(const CScriptFrame& f) {
  return f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
}
CValue Id(const CScriptFrame& f, const char* dev) { return f.Call(qxl_Script_scr_item_get_id, {dev}); }
// The third zero is the depth. The object's Create has run by the time this returns, so fields the
// caller sets afterwards win over its defaults.
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Only the count goes to zero; the old entries stay in the arrays past it until Put writes over
// them. The recompute is needed to free the cells they covered.
void ClearHeld(const CScriptFrame& f) {
  const CValue inv = Inv(f);
  f.Of(inv, var_items) = CValue(0);
  f.CallMethod(Global(var_scr_inventory_items_take_space), {inv});
}

// Writes straight into slot n, the current count, with no check that the item fits or that the
// cells are free, so overlapping or refused layouts can be built on purpose. Taken cells aren't
// refreshed either: a test whose drop depends on them must call scr_inventory_items_take_space
// afterwards.
int32_t Put(const CScriptFrame& f, const CValue& owner, const char* dev, int32_t x, int32_t y, bool inTrunk, bool inEs,
            bool rotated) {
  const int32_t n = f.Of(owner, var_items).Int();
  f.Of(owner, var_item)[n] = Id(f, dev);
  f.Of(owner, var_item_x)[n] = CValue(x);
  f.Of(owner, var_item_y)[n] = CValue(y);
  // The charges come from the item list's entry for this id, so the item starts with its listed
  // amount.
  f.Of(owner, var_item_charges)[n] =
      f.Of(Game_ObjectIndex(f, "obj_item_list"), var_item_charges)[Id(f, dev).Int()].Get();
  f.Of(owner, var_item_in_trunk)[n] = CValue(inTrunk);
  f.Of(owner, var_item_in_es)[n] = CValue(inEs);
  f.Of(owner, var_item_rotated)[n] = CValue(rotated);
  f.Of(owner, var_item_shake_x)[n] = CValue(0);
  f.Of(owner, var_item_shake_y)[n] = CValue(0);
  f.Of(owner, var_item_quest)[n] = CValue(-1);
  f.Of(owner, var_items) = CValue(n + 1);
  return n;
}

// Overwrites what the object's Create set. Cells are 16 pixels, so a 4 x 4 shop at (300, 40)
// reaches to (364, 104). The -1 fields mean nothing is held or hovered.
CValue MakeShop(const CScriptFrame& f, int32_t w, int32_t h, double x, double y) {
  const CValue shop = Make(f, "obj_shop");
  f.Of(shop, var_active) = CValue(true);
  f.Of(shop, var_w) = CValue(w);
  f.Of(shop, var_h) = CValue(h);
  f.Of(shop, var_grid_size) = CValue(16);
  f.Of(shop, var_inv_x) = CValue(x);
  f.Of(shop, var_inv_y) = CValue(y);
  f.Of(shop, var_items) = CValue(0);
  f.Of(shop, var_holding_item) = CValue(-1);
  f.Of(shop, var_hovering_item) = CValue(-1);
  f.Of(shop, var_mode) = CValue("normal");
  f.Of(shop, var_shop_type) = CValue("general");
  f.Of(shop, var_shoplifting) = CValue(false);
  for (int32_t i = 0; i < w; ++i) {
    for (int32_t j = 0; j < h; ++j) {
      // The first index is the column and the second the row. The whole w x h range is filled, so
      // each cell starts empty, enabled and not hovered.
      f.Of(shop, var_slot_empty)[i][j] = CValue(true);
      f.Of(shop, var_slot_disabled)[i][j] = CValue(false);
      f.Of(shop, var_slot_hover)[i][j] = CValue(false);
      f.Of(shop, var_slot_hover_col)[i][j] = CValue(255);
      f.Of(shop, var_slot_hover_alpha)[i][j] = CValue(0.1);
    }
  }
  return shop;
}

// Remembers how long the log was and returns only the lines added after that; the world's own log
// keeps them too. Recording is off afterwards even if it was on before, and a world must be
// running.
std::vector<std::string> Record(const CScriptFrame&, const std::function<void()>& body) {
  ScreenWorld* w = g_screenWorld;
  const size_t from = w->draws.size();
  w->recording = true;
  body();
  w->recording = false;
  return std::vector<std::string>(w->draws.begin() + long(from), w->draws.end());
}

bool Has(const std::vector<std::string>& draws, const std::string& line) {
  return std::find(draws.begin(), draws.end(), line) != draws.end();
}

// Searching backwards from position 0 can only match at the start. "draw_sprite" also finds the
// draw_sprite_ext lines; ending the prefix with a space keeps them out.
std::vector<std::string> Starting(const std::vector<std::string>& draws, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& d : draws) {
    if (d.rfind(prefix, 0) == 0) out.push_back(d);
  }
  return out;
}

QXL_EVENT(obj_probe_screen, Create, 0) {
  SwapRecorders();
  ScreenWorld* w = g_screenWorld;
#define SCREEN_BIND(name)                        \
  if (w == nullptr || w->real.count(#name) == 0) \
    Global(screen_standin_##name) = CValue::Method(&qxl_Script_screen_stand_in_##name, nullptr);
  SCREEN_STAND_INS(SCREEN_BIND)
#undef SCREEN_BIND
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  // Has to agree with the car table filled below, where only row 0 gets a size and a background.
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_MENU_COL) = CValue(1448724);
  // A starting place for the pointer; tests move it by writing MX and MY.
  Global(var_MX) = CValue(200);
  Global(var_MY) = CValue(100);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("road");
  for (int32_t k = 0; k < 4; ++k) f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_blocked)[k] = CValue(false);
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  f.Of(cars, var_car_inv_base_w)[0] = CValue(9);
  f.Of(cars, var_car_inv_base_h)[0] = CValue(9);
  f.Of(cars, var_car_inv_background)[0] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
}

// An empty Create: a test that makes this object fills in the fields it needs by hand.
QXL_EVENT(obj_screen_stats, Create, 0) {}
QXL_EVENT(obj_screen_input, Draw, 73) {}

// The hook runs before the end is asked for, so without `draw` it gets its one call and the game
// ends in that same step. With `draw` set the probe doesn't end the game. A missing world also
// ends it.
QXL_EVENT(obj_probe_screen, Step, 2) {
  ScreenWorld* w = g_screenWorld;
  if (w != nullptr && w->run) w->run(f);
  if (w == nullptr || !w->draw) f.Call(fn_game_end);
}

// The hook waits until an inventory exists, so it can use Inv without checking first.
QXL_EVENT(obj_probe_screen, Draw, 0) {
  ScreenWorld* w = g_screenWorld;
  if (w != nullptr && w->draw && Game_InstanceExists(f, "obj_inventory")) w->draw(f);
}

}  // namespace screen_world

// The console is copied before the outcome is looked at, so it can be read after a failure too. An
// error reported by the harness comes before a nonzero exit code, whose message carries the
// console text.
std::string ScreenWorld_Run(ScreenWorld& world) {
  g_screenWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/inventory/screen_world.scenario");
  g_screenWorld = nullptr;
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// `result` must not be null; it is filled before the errors are sorted out, so the caller has it
// on failure as well.
std::string ScreenWorld_RunScenario(ScreenWorld& world, const std::string& path, ScenarioResult* result) {
  g_screenWorld = &world;
  *result = Scenario_Run(path);
  g_screenWorld = nullptr;
  world.console = result->console;
  if (!result->ok) return result->error;
  if (result->exitCode != 0) return "exit " + std::to_string(result->exitCode) + ": " + result->console;
  return std::string();
}

// The opening bracket is part of the comparison, so asking for scr_create_prompt doesn't also
// return the calls of scr_create_prompt_empty.
std::vector<std::string> ScreenWorld_Calls(const ScreenWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}
