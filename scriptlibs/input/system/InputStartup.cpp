// The library state and start-up. `__input_global` owns the state (one
// struct, made on its first call, never replaced: a game restart keeps
// it); `__input_initialize` fills it once, whoever calls first.
// Invariant: `_initialized` turns true before any other start-up step, so
// every call made while start-up runs (most steps call scripts that call
// `__input_global`) returns at once and sees the members set so far; a
// start-up stopped by an error is not tried again.
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "scriptlibs/input/config/InputConfigExternalData.h"
#include "scriptlibs/input/config/InputConfigGeneral.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"
#include "scriptlibs/input/system/InputTables.h"

namespace {

CValue NewArray(CScriptFrame& f, int32_t size, const CValue& value) {
  return f.Call(fn_array_create, {CValue(size), value});
}
CValue EmptyArray(CScriptFrame& f) { return NewArray(f, 0, CValue(0)); }

void Trace(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace, pieces); }
void TraceLoud(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace_loud, pieces); }
void Fail(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_error, pieces); }
CValue State(CScriptFrame& f) { return f.Call(qxl_Script___input_global); }

CValue Env(CScriptFrame& f, const char* name) { return f.Call(fn_environment_get_variable, {name}); }
bool Empty(const CValue& text) { return text.Text() == nullptr || text.Text()[0] == '\0'; }
bool Equals(const CValue& text, const char* what) { return text == CValue(what); }

// The function index a name resolves to: a game script compiled under the
// name wins over the engine's built-in, as in compiled code.
int32_t FunctionIndexOf(const char* name) {
  int32_t id = -1;
  // A script counts only when its id reaches INPUT_SCRIPT_FUNCTION_BASE; a lower id found under
  // the prefixed name is passed over and the plain name is looked up instead. Callers compare the
  // result with the same base to tell a game script from a built-in.
  if (Function_Find((std::string("qxl_Script_") + name).c_str(), &id) && id >= INPUT_SCRIPT_FUNCTION_BASE) return id;
  Function_Find(name, &id);
  return id;
}

void NotFound(CScriptFrame& f, const char* path) {
  Trace(f, {"Warning! \"", CValue(path), "\" not found in Included Files"});
}

// A piece crediting the library's authors, in the loud traces of start-up.
constexpr const char* kAuthors = " by the library's authors ";

// Start-up calls this once `__on_desktop`, the SDL2 database and its look-up table are in the
// state. The type and blacklist dictionaries are made here whether or not their files load, so a
// later reader finds a struct in either case.
void LoadDatabases(CScriptFrame& f, CValue& s) {
  if (!Var(State(f), var___on_desktop).Bool()) {
    Trace(f, {"Skipping loading SDL database"});
  } else {
    // A null path means the build names no file and is passed over silently, while a path to a
    // missing file is traced and start-up goes on. The type and blacklist files below keep the
    // same two cases apart.
    if (INPUT_SDL2_DATABASE_PATH != nullptr) {
      if (f.Call(fn_file_exists, {INPUT_SDL2_DATABASE_PATH}).Bool()) {
        InputLib_Call(f, &InputLibHooks::loadSdl2FromFile, {INPUT_SDL2_DATABASE_PATH});
      } else {
        NotFound(f, INPUT_SDL2_DATABASE_PATH);
      }
    }
    // Applied after the file, so the string is parsed with the file's entries already loaded. An
    // unset or empty variable skips it.
    if (INPUT_SDL2_ALLOW_EXTERNAL) {
      const CValue external = Env(f, "SDL_GAMECONTROLLERCONFIG");
      if (!Empty(external)) {
        Trace(f, {"External SDL2 string found"});
        // A malformed string must not stop start-up, which is not tried again once begun. The
        // error is caught here and reported aloud, and the steps after it still run.
        CTryBlock t;
        try {
          InputLib_Call(f, &InputLibHooks::loadSdl2FromString, {external});
        } catch (ZqrQXLException& e) {
          t.Caught(e);
          TraceLoud(f, {"Error!\n\n%SDL_GAMECONTROLLERCONFIG% could not be parsed.\nYou may see unexpected behaviour "
                        "when using gamepads.\n\nTo remove this error, clear %SDL_GAMECONTROLLERCONFIG%\n\nInput ",
                        INPUT_VERSION, kAuthors, INPUT_DATE});
        }
      }
    }
  }
  InputLib_Call(f, &InputLibHooks::defineGamepadTypes);
  Var(s, var___raw_type_dictionary) = CValue::NewStruct();
  if (INPUT_CONTROLLER_TYPE_PATH != nullptr) {
    if (f.Call(fn_file_exists, {INPUT_CONTROLLER_TYPE_PATH}).Bool()) {
      InputLib_Call(f, &InputLibHooks::loadTypeCsv, {INPUT_CONTROLLER_TYPE_PATH});
    } else {
      NotFound(f, INPUT_CONTROLLER_TYPE_PATH);
    }
  }
  Var(s, var___blacklist_dictionary) = CValue::NewStruct();
  if (Var(State(f), var___on_desktop).Bool()) {
    if (INPUT_BLACKLIST_PATH != nullptr) {
      if (f.Call(fn_file_exists, {INPUT_BLACKLIST_PATH}).Bool()) {
        InputLib_Call(f, &InputLibHooks::loadBlacklistCsv, {INPUT_BLACKLIST_PATH});
      } else {
        NotFound(f, INPUT_BLACKLIST_PATH);
      }
    }
  } else {
    Trace(f, {"Skipping loading controller blacklist database"});
  }
}

// Builds a struct from controller type to an array of patterns, each an array of light states. The
// source rows are flat, so each table is unfolded into `patterns` rows of `lights` entries; a type
// listed twice keeps the later table.
CValue LedPatterns(CScriptFrame& f) {
  CValue dict = CValue::NewStruct();
  for (const InputLedTable& table : kInputLedTables) {
    CValue patterns = NewArray(f, table.patterns, CValue());
    for (int32_t p = 0; p < table.patterns; ++p) {
      CValue row = NewArray(f, table.lights, CValue(false));
      // With 4 lights, light 1 of pattern 2 is read from rows[2 * 4 + 1], that is rows[9].
      for (int32_t l = 0; l < table.lights; ++l) row[l] = CValue(table.rows[p * table.lights + l]);
      patterns[p] = row;
    }
    f.Call(fn_variable_struct_set, {dict, CValue(table.type), patterns});
  }
  return dict;
}

// Needs `__key_name_dict` and the final `__keyboard_locale` in the state: the first is read back
// here and the second picks a name. Start-up therefore calls this after its layout search.
void KeyNames(CScriptFrame& f) {
  for (const InputKeyName& k : kInputKeyNames) InputLib_Call(f, &InputLibHooks::keyNameSet, {k.code, CValue(k.name)});
  // Read back after the table loop, so code 10 gets the very name that the dictionary holds for
  // code 13, and the two cannot drift apart when the table is edited.
  const CValue enter = f.Call(fn_variable_struct_get, {Var(State(f), var___key_name_dict).Get(), 13});
  InputLib_Call(f, &InputLibHooks::keyNameSet, {10, enter});
  // The code is the number in the name plus 111: "f13" gets 124 and "f32" gets 143.
  for (int32_t n = 13; n <= 32; ++n) {
    const std::string name = "f" + std::to_string(n);
    InputLib_Call(f, &InputLibHooks::keyNameSet, {111 + n, CValue(name.c_str())});
  }
  InputLib_Call(f, &InputLibHooks::keyNameSet, {226, "<"});
  const CValue layout = Var(State(f), var___keyboard_locale);
  const char* name223 = Equals(layout, "AZERTY") ? "!" : Equals(layout, "QWERTZ") ? "$" : "`";
  InputLib_Call(f, &InputLibHooks::keyNameSet, {223, name223});
}

// Works in order through defaults, extension, Steam Deck detection, button labels and type tables.
// The defaults come first so that every member exists when the extension is absent or throws; the
// later parts read flags that the earlier ones settle.
void Steam(CScriptFrame& f, CValue& s) {
  Var(s, var___steam_switch_labels) = false;
  Var(s, var___using_steamworks) = false;
  Var(s, var___on_steam_deck) = false;
  Var(s, var___on_wine) = false;
  Var(s, var___steam_handles) = EmptyArray(f);
  Var(s, var___steam_type_to_raw) = CValue::NewStruct();
  Var(s, var___steam_type_to_name) = CValue::NewStruct();
  Var(s, var___steam_trigger_mode) = CValue::NewStruct();

  if (INPUT_ALLOW_STEAMWORKS && f.Call(fn_extension_exists, {"Steamworks"}).Bool()) {
    CTryBlock t;
    try {
      Var(s, var___using_steamworks) = InputLib_CallPlatform(f, fn_steam_input_init, {true});
      Var(s, var___on_steam_deck) = InputLib_CallPlatform(f, fn_steam_utils_is_steam_running_on_steam_deck);
    } catch (ZqrQXLException& e) {
      t.Caught(e);
      Trace(f, {"Steamworks extension unavailable"});
    }
    if (Var(s, var___using_steamworks).Bool() &&
        Equals(f.Call(fn_string, {InputLib_CallPlatform(f, fn_steam_get_app_id)}), "480")) {
      TraceLoud(f, {"Error!\nSteamworks extension incorrectly configured (Application ID 480).\nYou may see unexpected "
                    "behaviour when using gamepads.\n\nTo remove this error, set Application ID.\n\nInput ",
                    INPUT_VERSION, kAuthors, INPUT_DATE});
    }
  }

  // The environment's answer beats the adapter's: "0" means no Steam Deck.
  if (!Var(s, var___on_steam_deck).Bool()) {
    const CValue deck = Env(f, "SteamDeck");
    if (!Empty(deck)) {
      Var(s, var___on_steam_deck) = Equals(deck, "1");
    } else {
      // Reached only when the variable is unset or empty. os_get_info hands back a map that the
      // caller must destroy, so it is destroyed after its one use; the existence test guards both
      // the look-up and the destruction.
      const CValue info = f.Call(fn_os_get_info);
      if (f.Call(fn_ds_exists, {info, 1}).Bool()) {
        const CValue adapter = f.Call(fn_ds_map_find_value, {info, "video_adapter_description"});
        if (!adapter.IsUndefined() && f.Call(qxl_Script___input_string_contains, {adapter, "AMD Custom GPU 0"}).Bool())
          Var(s, var___on_steam_deck) = true;
        f.Call(fn_ds_map_destroy, {info});
      }
    }
  }

  const CValue labels = Env(f, "SDL_GAMECONTROLLER_USE_BUTTON_LABELS");
  // A set variable wins over the detected device in both directions: "0" on a Steam Deck gives
  // false, "1" on another machine gives true. Without it the flag follows `__on_steam_deck`, which
  // is why detection comes first.
  if (!Empty(labels)) {
    Var(s, var___steam_switch_labels) = Equals(labels, "1");
  } else {
    Var(s, var___steam_switch_labels) = Var(s, var___on_steam_deck).Get();
  }

  if (Var(s, var___using_steamworks).Bool()) {
    Var(s, var___on_wine) = !Empty(Env(f, "WINEDLLPATH"));
    const bool switchLabels = Var(s, var___steam_switch_labels).Bool();
    // A negative type in the table is registered under the text key "unknown". The label flag is
    // read once before the loop, so the whole table is registered under one labelling.
    for (const InputSteamType& t : kInputSteamTypes) {
      const CValue type = t.steamType < 0 ? CValue("unknown") : CValue(t.steamType);
      InputLib_Call(f, &InputLibHooks::steamTypeSet,
                    {type, CValue(switchLabels ? t.rawWithSwitchLabels : t.raw), CValue(t.display)});
    }
    const CValue modes = Var(s, var___steam_trigger_mode);
    // Struct members are named by text, so the numbers 0 to 3 are stored under "0" to "3". `modes`
    // refers to the struct in the state, so the writes land there.
    for (int32_t m = 0; m < 4; ++m) f.Call(fn_variable_struct_set, {modes, CValue(std::to_string(m).c_str()), m});
  }
}

}  // namespace

// A function of the store-platform extension. The name binds to the
// extension's function when the game declares one (a package without its
// library answers 0) and otherwise to whatever the engine has by that name.
CValue InputLib_CallPlatform(CScriptFrame& f, const CFunctionBinding& function, CArgs args) {
  const int32_t id = function.m_binding.id;
  // The id decides the route: below FUNCTION_ID_EXTENSION_BASE the binding is not an extension
  // function and takes the ordinary call.
  if (id < FUNCTION_ID_EXTENSION_BASE) return f.Call(function, args);
  std::vector<RValue*> pointers;
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  Extension_CallFunction(Script_Instance(f.self), Script_Instance(f.other), &result.v, int32_t(pointers.size()), id,
                         pointers.data());
  return result;
}

// The struct must exist before start-up is called, because start-up asks for the state almost at
// once. On a first call the path is: make the struct, enter start-up, set its flag, call back
// here, find the flag set, return the struct, finish start-up, return the same struct.
QXL_SCRIPT(__input_global) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_global);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__struct).Get())) Var(statics, var__struct) = CValue::NewStruct();
  f.Call(qxl_Script___input_initialize);
  f.Return(Var(statics, var__struct).Get());
}
INPUT_SCRIPT_FILE(__input_global) {}

// Runs in dependency order: engine checks and capability probes, plain state, databases and names,
// the store platform, sources, then profiles, groups, mode and validation. A step can use only
// members set above it, so moving one needs a look at what its hooks read.
QXL_SCRIPT(__input_initialize) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_initialize);
  if (statics == nullptr) return;
  const CValue initialized = Var(statics, var__initialized);
  if (!InputLib_Unset(initialized) && initialized.Bool()) return;
  Var(statics, var__initialized) = true;

  // When a caller comes here directly, this is the call that makes the struct: `__input_global`
  // creates it, calls back, gets an immediate return because the flag is set, and hands it over.
  CValue s = State(f);
  Trace(f, {"Welcome to the input library by its authors! This is version ", INPUT_VERSION, ", ", INPUT_DATE});

  // Engine checks: both are fatal.
  if (InputLib_BuiltinVariable(f, "infinity").IsUndefined())
    Fail(f, {"Error!\nKvg constant 'infinity' is undefined. Please file a bug with Zelvon."});
  {
    // Starts false so that both failures end alike: a missing function throws and leaves it false,
    // and a wrong split compares unequal.
    bool ok = false;
    CTryBlock t;
    try {
      const CValue parts = f.Call(fn_string_split, {"alpha\nbeta\ngamma", "\n", true});
      CValue expected = NewArray(f, 3, CValue());
      expected[0] = CValue("alpha");
      expected[1] = CValue("beta");
      expected[2] = CValue("gamma");
      ok = f.Call(fn_array_equals, {parts, expected}).Bool();
    } catch (ZqrQXLException& e) {
      t.Caught(e);
    }
    // Raised outside the try block; inside it, the catch above would swallow the fatal error.
    if (!ok) Fail(f, {"Error!\nKvg extended string functions are unavailable. Please update Quorvane."});
  }
  if (FunctionIndexOf("string_split") >= INPUT_SCRIPT_FUNCTION_BASE)
    TraceLoud(f, {"Warning!\nFound indirection for Kvg native \"string_split\" function. Overriding \"string_split\" "
                  "degrades load performance."});

  {
    CTryBlock t;
    try {
      // Tries the test on an actual binding instead of asking for an engine version. A throw, or
      // an answer of false for this empty binding, selects the legacy comparison.
      const CValue binding = InputLib_Call(f, &InputLibHooks::bindingEmpty);
      Var(s, var___use_is_instanceof) =
          f.Call(fn_is_instanceof, {binding, InputLib_ConstructorValue(&InputLibHooks::classBinding)});
    } catch (ZqrQXLException& e) {
      t.Caught(e);
      Var(s, var___use_is_instanceof) = false;
    }
    Trace(f, {Var(s, var___use_is_instanceof).Bool() ? "Using is_instanceof() for comparisons"
                                                     : "is_instanceof() unavailable, using legacy comparisons"});
  }

  // These seven must be set before the SDL2 look-up table is built, which copies them by name from
  // the state. The codes do not follow the order of the lines: the touchpad's 32808 comes after
  // the paddles' 32804 to 32807.
  Var(s, var___gp_guide) = 32799;
  Var(s, var___gp_misc1) = 32800;
  Var(s, var___gp_touchpad) = 32808;
  Var(s, var___gp_paddle1) = 32804;
  Var(s, var___gp_paddle2) = 32805;
  Var(s, var___gp_paddle3) = 32806;
  Var(s, var___gp_paddle4) = 32807;
  Trace(f, {"Using native extended gamepad values"});

  {
    CTryBlock t;
    try {
      // Tests the kind of the answer, not the answer: a closed overlay returns false, which is
      // still a boolean, so the feature counts as available.
      Var(s, var___use_debug_overlay_status) = f.Call(fn_is_bool, {f.Call(fn_is_debug_overlay_open)});
    } catch (ZqrQXLException& e) {
      t.Caught(e);
      Var(s, var___use_debug_overlay_status) = false;
    }
    Trace(f, {Var(s, var___use_debug_overlay_status).Bool() ? "Using debug overlay status to block input"
                                                            : "Debug overlay status is unavailable"});
  }
  {
    CTryBlock t;
    try {
      // The reference itself is thrown away; what counts is whether making one throws. The probe
      // struct only gives it a member to point at.
      CValue probe = CValue::NewStruct();
      Var(probe, var_x) = 32;
      f.Call(fn_ref_create, {probe, "x"});
      Var(s, var___allow_gamepad_tester) = true;
    } catch (ZqrQXLException& e) {
      t.Caught(e);
      Var(s, var___allow_gamepad_tester) = false;
    }
    const bool tester = Var(s, var___allow_gamepad_tester).Bool();
    Trace(f, {tester ? "Allowing native gamepad tester" : "Native gamepad tester is unavailable"});
    if (tester) InputLib_Call(f, &InputLibHooks::gamepadTesterInit);
  }
  Var(s, var___allow_gamepad_enumerate) = false;

  // The watchdog: on the global root (no paused state), every frame, forever.
  const CValue source =
      f.Call(fn_time_source_create,
             {0, 1, 1, CValue::Method(&qxl_Script___input_controller_watchdog, GlobalStruct), EmptyArray(f), -1});
  Var(s, var___time_source) = source;
  f.Call(fn_time_source_start, {source});

  {
    const CValue first = f.Call(fn_parameter_string, {0});
    // string_pos counts from 1 and answers 0 when nothing is found, so "greater than 0" also
    // accepts a match at the very start.
    if (f.Call(fn_string_pos, {"127.0.0.1", first}) > 0.0 || f.Call(fn_string_pos, {"localhost", first}) > 0.0)
      f.Call(fn_show_message, {"Due to changes in security policy, some browsers may not permit the use of gamepads "
                               "when testing locally.\n \nIf you run into problems, please host the game on a remote "
                               "web server, such as a hosting service of your choice or a server of your own."});
  }

  const CValue infinity = InputLib_BuiltinVariable(f, "infinity");
  Var(s, var___frame) = 0;
  Var(s, var___current_time) = InputLib_BuiltinVariable(f, "current_time");
  Var(s, var___previous_current_time) = InputLib_BuiltinVariable(f, "current_time");
  // With minus infinity here the elapsed time is infinite, so the tick's "less than 1000 ms since
  // the restart" test fails until a restart sets a real time. `__enumeration_time` uses the same
  // start the other way round: its first interval counts as already over.
  Var(s, var___restart_time) = -infinity.Real();
  Var(s, var___enumeration_time) = -infinity.Real();
  Var(s, var___cleared) = false;
  Var(s, var___window_focus) = true;
  Var(s, var___overlay_focus) = false;
  Var(s, var___game_input_allowed) = true;
  Var(s, var___use_native_focus) = 1;

  Var(s, var___toggle_momentary_dict) = CValue::NewStruct();
  Var(s, var___toggle_momentary_state) = false;
  Var(s, var___cooldown_dict) = CValue::NewStruct();
  Var(s, var___cooldown_state) = false;

  Var(s, var___tap_presses) = 0;
  Var(s, var___tap_releases) = 0;
  Var(s, var___tap_click) = false;
  Var(s, var___pointer_index) = 0;
  Var(s, var___pointer_index_previous) = 0;
  Var(s, var___pointer_pressed) = false;
  Var(s, var___pointer_released) = false;
  Var(s, var___pointer_coord_space) = CValue::Int64(0);
  Var(s, var___pointer_x) = NewArray(f, INPUT_COORD_SPACES, CValue(0));
  Var(s, var___pointer_y) = NewArray(f, INPUT_COORD_SPACES, CValue(0));
  Var(s, var___pointer_dx) = NewArray(f, INPUT_COORD_SPACES, CValue(0));
  Var(s, var___pointer_dy) = NewArray(f, INPUT_COORD_SPACES, CValue(0));
  Var(s, var___pointer_moved) = false;

  Var(s, var___mouse_capture) = false;
  Var(s, var___mouse_capture_blocked) = false;
  Var(s, var___mouse_capture_sensitivity) = 1;
  Var(s, var___mouse_capture_frame) = 0;

  // This build is desktop Windows.
  Var(s, var___on_desktop) = 1;
  Var(s, var___on_mobile) = 0;
  Var(s, var___strict_binding_check) = false;
  Var(s, var___any_keyboard_binding_defined) = false;
  Var(s, var___any_mouse_binding_defined) = false;
  Var(s, var___any_touch_binding_defined) = false;
  Var(s, var___any_gamepad_binding_defined) = false;

  {
    // With desktop 1 and mobile 0, the gamepad, keyboard and mouse rights reduce to their INPUT_PC
    // macros and touch is false. The mobile halves matter only if the two platform flags above are
    // changed.
    const bool desktop = Var(State(f), var___on_desktop).Bool();
    const bool mobile = Var(State(f), var___on_mobile).Bool();
    Var(s, var___gamepad_allowed) = (desktop && INPUT_PC_GAMEPAD) || (mobile && INPUT_MOBILE_GAMEPAD);
    Var(s, var___keyboard_allowed) = desktop && INPUT_PC_KEYBOARD;
    Var(s, var___mouse_allowed) = (desktop && INPUT_PC_MOUSE) || (mobile && INPUT_MOBILE_MOUSE);
    Var(s, var___touch_allowed) = mobile;
    Var(s, var___vibration_allowed) = false;
    if (Var(s, var___gamepad_allowed).Bool()) Var(s, var___vibration_allowed) = 1;
    // The mouse takes precedence over touch.
    if (Var(s, var___mouse_allowed).Bool() && Var(s, var___touch_allowed).Bool()) Var(s, var___touch_allowed) = false;
  }

  Var(s, var___window_focus_block_mouse) = false;
  Var(s, var___window_focus_frame) = -infinity.Real();
  Var(s, var___cursor_verbs_valid) = false;

  Var(s, var___all_verb_dict) = CValue::NewStruct();
  Var(s, var___all_verb_array) = EmptyArray(f);
  Var(s, var___basic_verb_dict) = CValue::NewStruct();
  Var(s, var___basic_verb_array) = EmptyArray(f);
  Var(s, var___chord_verb_dict) = CValue::NewStruct();
  Var(s, var___chord_verb_array) = EmptyArray(f);
  Var(s, var___key_name_dict) = CValue::NewStruct();
  Var(s, var___ignore_key_dict) = CValue::NewStruct();
  Var(s, var___ignore_gamepad_types) = CValue::NewStruct();

  Var(s, var___virtual_array) = EmptyArray(f);
  {
    const CValue button = InputLib_Call(f, &InputLibHooks::virtualCreate);
    // The button's method runs with the button as self, as button.__set_as_background() does.
    Var(s, var___virtual_background) = InputLib_CallMethod(f, button, var___set_as_background);
  }
  Var(s, var___virtual_order_dirty) = false;
  Var(s, var___touch_player) = CValue();

  {
    // Code 0 means disconnected, so a player or gamepad already present at the first status phase
    // is reported as a new connection. The tick empties and refills the connection lists in place,
    // so they are made once, here.
    CValue players = CValue::NewStruct();
    Var(players, var___any_changed) = false;
    Var(players, var___new_connections) = EmptyArray(f);
    Var(players, var___new_disconnections) = EmptyArray(f);
    Var(players, var___players) = NewArray(f, int32_t(INPUT_MAX_PLAYERS), CValue::Int64(0));
    Var(s, var___players_status) = players;
    CValue gamepads = CValue::NewStruct();
    Var(gamepads, var___any_changed) = false;
    Var(gamepads, var___new_connections) = EmptyArray(f);
    Var(gamepads, var___new_disconnections) = EmptyArray(f);
    Var(gamepads, var___gamepads) = NewArray(f, INPUT_GAMEPAD_SLOTS, CValue::Int64(0));
    Var(s, var___gamepads_status) = gamepads;
  }

  Var(s, var___default_player) = InputLib_New(f, &InputLibHooks::classPlayer);
  Var(s, var___players) = NewArray(f, int32_t(INPUT_MAX_PLAYERS), CValue());
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = InputLib_New(f, &InputLibHooks::classPlayer);
    Var(s, var___players)[p] = player;
    Var(player, var___index) = p;
  }

  Var(s, var___source_mode) = CValue();
  Var(s, var___previous_source_mode) = CValue::Int64(2);
  Var(s, var___hotswap_callback) = CValue();
  Var(s, var___join_player_min) = 1;
  Var(s, var___join_player_max) = 4;
  Var(s, var___join_leave_verb) = CValue("cancel");
  Var(s, var___join_abort_callback) = CValue();
  Var(s, var___join_drop_down) = true;

  // An undefined slot means no gamepad. The tick makes the record when the engine reports a
  // connection, so pads plugged in before the start are found the same way as later ones.
  Var(s, var___gamepads) = NewArray(f, INPUT_GAMEPAD_SLOTS, CValue());
  Var(s, var___gamepad_connections_native) = NewArray(f, INPUT_GAMEPAD_SLOTS, CValue(false));
  Var(s, var___gamepad_connections_internal) = NewArray(f, INPUT_GAMEPAD_SLOTS, CValue(false));

  {
    CValue database = CValue::NewStruct();
    Var(database, var_by_guid) = CValue::NewStruct();
    Var(database, var_by_vendor_product) = CValue::NewStruct();
    Var(database, var_by_description) = CValue::NewStruct();
    Var(s, var___sdl2_database) = database;
    CValue table = CValue::NewStruct();
    for (const InputNamedCode& c : kInputSdl2Controls) f.Call(fn_variable_struct_set, {table, CValue(c.name), c.code});
    const CValue g = State(f);
    // These seven codes come from the state, not the table, and are written after the loop, so
    // they win over a table entry of the same name.
    Var(table, var_guide) = Var(g, var___gp_guide).Get();
    Var(table, var_misc1) = Var(g, var___gp_misc1).Get();
    Var(table, var_touchpad) = Var(g, var___gp_touchpad).Get();
    Var(table, var_paddle1) = Var(g, var___gp_paddle1).Get();
    Var(table, var_paddle2) = Var(g, var___gp_paddle2).Get();
    Var(table, var_paddle3) = Var(g, var___gp_paddle3).Get();
    Var(table, var_paddle4) = Var(g, var___gp_paddle4).Get();
    Var(s, var___sdl2_look_up_table) = table;
  }

  LoadDatabases(f, s);
  Var(s, var___gamepad_led_pattern_dict) = LedPatterns(f);
  Var(s, var___ps_region_swap) = false;

  Var(s, var___keyboard_locale) = CValue("QWERTY");
  {
    // Language and region must match together, as in "fr-FR", and the first matching row wins. A
    // known language with an unlisted region keeps the "QWERTY" set above.
    const CValue locale = f.Call(fn_os_get_language) + CValue("-") + f.Call(fn_os_get_region);
    for (const InputLocaleLayout& l : kInputLocaleLayouts) {
      if (locale == CValue(l.locale)) {
        Var(s, var___keyboard_locale) = CValue(l.layout);
        break;
      }
    }
  }
  KeyNames(f);
  for (const int32_t key : kInputIgnoredKeys) InputLib_Call(f, &InputLibHooks::ignoreKeyAdd, {key});

  Steam(f, s);

  Var(s, var___keyboard_type) = CValue(Var(State(f), var___on_mobile).Bool() ? "virtual" : "keyboard");
  Var(s, var___gamepad_motion_support) = Var(s, var___using_steamworks).Bool();
  f.Call(fn_device_mouse_dbclick_enable, {false});

  Var(s, var___profile_array) = CValue();
  Var(s, var___profile_dict) = CValue();
  Var(s, var___default_profile_dict) = CValue();
  Var(s, var___verb_to_group_dict) = CValue::NewStruct();
  Var(s, var___group_to_verbs_dict) = CValue::NewStruct();
  Var(s, var___verb_group_array) = EmptyArray(f);
  Var(s, var___icons) = CValue::NewStruct();

  Var(s, var___source_keyboard) = InputLib_New(f, &InputLibHooks::classSource, {0});
  // Keyboard and mouse are one source in this build.
  Var(s, var___source_mouse) = Var(State(f), var___source_keyboard).Get();
  Var(s, var___source_touch) = InputLib_New(f, &InputLibHooks::classSource, {3});
  Var(s, var___source_gamepad) = NewArray(f, INPUT_GAMEPAD_SLOTS, CValue());
  // Each slot gets one source here, whether or not a pad is plugged in. When a pad drops, the tick
  // asks the players for this very object, so replacing it later would leave them holding a source
  // that the tick no longer looks for.
  for (int32_t g = 0; g < INPUT_GAMEPAD_SLOTS; ++g)
    Var(s, var___source_gamepad)[g] = InputLib_New(f, &InputLibHooks::classSource, {2, g});

  InputLib_Call(f, &InputLibHooks::finalizeDefaultProfiles);
  InputLib_Call(f, &InputLibHooks::finalizeVerbGroups);
  // Mode 2 makes the tick run hotswapping; mode 1 would run multiplayer assignment instead.
  InputLib_Call(f, &InputLibHooks::sourceModeSet, {CValue::Int64(2)});
  // A wrong setting stops start-up here, with the state already filled and the flag set, so later
  // calls return without checking again.
  f.Call(qxl_Script___input_validate_macros);
  f.Return(true);
}
// Start-up runs first, by the end of the game's global-script steps at the latest.
INPUT_SCRIPT_FILE(__input_initialize) { f.Call(qxl_Script___input_initialize); }

// The controller watchdog, run by start-up's time source once per frame:
// the controller exists, is active, persistent and at its depth. Every
// repair but the first creation is traced.
QXL_SCRIPT(__input_controller_watchdog) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_controller_watchdog);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__created).Get())) Var(statics, var__created) = false;
  const CValue controller = InputLib_ControllerObject(f);
  // A deactivated instance also counts as not existing, so existence is asked twice with an
  // activation in between. Found the second time, it was only deactivated; still absent, it is
  // gone or was never made.
  if (!f.Call(fn_instance_exists, {controller}).Bool()) {
    f.Call(fn_instance_activate_object, {controller});
    if (f.Call(fn_instance_exists, {controller}).Bool()) {
      Trace(f, {"Warning! input_controller_object has been deactivated. Please ensure that input_controller_object is "
                "never deactivated. You may need to use instance_activate_object(input_controller_object)"});
    } else {
      // Once `__created` is true, an absent controller is a loss. The restart answer only picks
      // the wording of the trace; the controller is made again either way.
      if (Var(statics, var__created).Bool()) {
        if (f.Call(qxl_Script___input_restart_get).Bool()) {
          Trace(f,
                {"Warning! Please consider an alternative method to reset game state: avoid using \"game_restart()\""});
        } else {
          Trace(f, {"Warning! input_controller_object has been destroyed. Please ensure that input_controller_object "
                    "is never destroyed"});
        }
      } else {
        Var(statics, var__created) = true;
      }
      // Serves the first creation and every later loss alike. The instance is made at the expected
      // depth at once, so the depth check below passes without a trace for a new controller.
      f.Call(fn_instance_create_depth, {0, -INPUT_CONTROLLER_DEPTH, INPUT_CONTROLLER_DEPTH, controller});
    }
  }
  // A controller that is not persistent would be removed at a room change, and the per-frame tick
  // it drives would stop until the watchdog made another.
  if (!f.Of(controller, var_persistent).Bool()) {
    Trace(f, {"Warning! input_controller_object has been set as non-persistent. Please ensure that "
              "input_controller_object is always persistent"});
    InputLib_SetBuiltinVariable(controller, "persistent", CValue(true));
  }
  const CValue depth = f.Of(controller, var_depth);
  if (depth != INPUT_CONTROLLER_DEPTH) {
    Trace(f, {"Warning! input_controller_object depth has been changed (expected ", INPUT_CONTROLLER_DEPTH, ", got ",
              depth,
              ")\nPlease ensure that input_controller_object is never manually created and depth is not manually set"});
    InputLib_SetBuiltinVariable(controller, "depth", CValue(INPUT_CONTROLLER_DEPTH));
  }
}
