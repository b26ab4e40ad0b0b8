// The input controller's platform duties: gamepads plugged in or pulled
// out (system asynchronous event), screenshots the store overlay asks for
// and the callback pump (every Step and the platform's asynchronous event),
// and the debug reset of the achievements and the statistic.
// Invariant: no platform call but the two readiness questions is made
// before the connection is up and its statistics have arrived; without the
// platform only the hot-plug handling acts.
#include <string>

#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"
#include "game/frame/TextTables.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_platform {

// In the order the reset clears them.
const char* const kResetNames[] = {
    "ACH_ENDING_FAIL",  "ACH_ENDING_FESTIVAL",    "ACH_ENDING_JAIL",  "ACH_ENDING_MOUNTAIN", "ACH_ENDING_WORK",
    "ACH_ENDING_REHAB", "ACH_ENDING_INHERITANCE", "ACH_ENDING_PARTY", "ACH_ENDING_RACE",     "ACH_EXTRA_ALLMUSIC"};

bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

}  // namespace input_platform

bool Input_PlatformReady(const CScriptFrame& f) {
  return Input_CallPlatform(f, icpf_steam_initialised).Bool() && Input_CallPlatform(f, icpf_steam_stats_ready).Bool();
}

CValue Input_CallPlatform(const CScriptFrame& f, const CFunctionBinding& function, CArgs args) {
  // Unbound: neither a package nor a built-in has the name in this game.
  if (function.m_binding.id < 0) return CValue();
  // The input library's call only reads the frame.
  return InputLib_CallPlatform(const_cast<CScriptFrame&>(f), function, args);
}

void InputPlatform_Pump(const CScriptFrame& f) {
  if (!Input_PlatformReady(f)) return;
  if (Input_CallPlatform(f, icpf_steam_is_screenshot_requested).Bool()) {
    const CValue name =
        CValue("TollmereSCreenshot") + f.Call(fn_string, {f.Call(fn_irandom, {CValue(99999999)})}) + CValue(".png");
    f.Call(icfn_screen_save, {name});
    Input_CallPlatform(f, icpf_steam_send_screenshot,
                       {name, f.Call(icfn_window_get_width), f.Call(icfn_window_get_height)});
  }
  Input_CallPlatform(f, icpf_steam_update);
}

void InputPlatform_ResetAchievements(const CScriptFrame& f) {
  if (Input_CallPlatform(f, icpf_steam_initialised).Bool()) f.Call(icfn_show_message, {CValue("initialised")});
  if (!Input_CallPlatform(f, icpf_steam_stats_ready).Bool()) return;
  f.Call(icfn_show_message, {CValue("stats ready")});
  for (const char* name : input_platform::kResetNames) Input_CallPlatform(f, icpf_steam_clear_achievement, {name});
  Input_CallPlatform(f, icpf_steam_set_stat_int, {CValue("cds_collected"), CValue(2)});
  Input_CallPlatform(f, icpf_steam_update);
}

// The platform's own asynchronous event reads nothing of its map.
QXL_EVENT(obj_input_controller, Other, 69) { InputPlatform_Pump(f); }

QXL_EVENT(obj_input_controller, Other, 75) {
  const CValue map = Game_BuiltinVariable(f, "async_load");
  const std::string type = Game_TextOf(f.Call(icfn_ds_map_find_value, {map, CValue("event_type")}));
  const bool discovered = type == "gamepad discovered";
  if (!discovered && type != "gamepad lost") return;
  const CValue pad = f.Call(icfn_ds_map_find_value, {map, CValue("pad_index")});
  // A map may lack its keys: a pad change without a device index is logged and left.
  if (!input_platform::IsNumber(pad)) {
    f.Call(fn_show_debug_message, {CValue("Gamepad event without a pad index: ") + CValue(type.c_str())});
    return;
  }
  if (!discovered) {
    f.Call(fn_show_debug_message, {CValue("Gamepad disconnected: ") + f.Call(fn_string, {pad})});
    return;
  }
  f.Call(fn_show_debug_message, {CValue("Gamepad connected: ") + f.Call(fn_string, {pad})});
  f.Self(var_gamepad_index) = pad;
  f.Call(icfn_gamepad_set_axis_deadzone, {f.Self(var_gamepad_index), f.Self(var_gp_deadzone)});
}
