// The two wrappers through which gameplay reports achievements and the one
// statistic to the store platform, and obj_steam_controller, which pumps
// the platform once when its room places it.
// Invariant: a report made while the platform is down or its statistics are
// not ready is dropped, never kept for later; the wrappers hold no record.
#include "game/frame/FrameNames.h"
#include "game/frame/InputNames.h"

QXL_SCRIPT(scr_steam_achievement_unlock) {
  if (!Input_PlatformReady(f)) return;
  Input_CallPlatform(f, icpf_steam_set_achievement, {f.Arg(0)});
  Input_CallPlatform(f, icpf_steam_update);
}

QXL_SCRIPT(scr_steam_stat_set) {
  if (!Input_PlatformReady(f)) return;
  Input_CallPlatform(f, icpf_steam_set_stat_int, {f.Arg(0), f.Arg(1)});
  Input_CallPlatform(f, icpf_steam_update);
}

// One script file: its initialiser binds both names.
QXL_VAR(scr_steam_achievement_unlock);
QXL_VAR(scr_steam_stat_set);
QXL_GLOBAL_SCRIPT(scr_steam_achievement_unlock) {
  Global(var_scr_steam_achievement_unlock) = CValue::Method(&qxl_Script_scr_steam_achievement_unlock, nullptr);
  Global(var_scr_steam_stat_set) = CValue::Method(&qxl_Script_scr_steam_stat_set, nullptr);
}

QXL_EVENT(obj_steam_controller, Create, 0) { Input_CallPlatform(f, icpf_steam_update); }
