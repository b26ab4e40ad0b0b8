// The first setup in room 0: the GUI size, the build flags, the state flags
// and the shared colours, then a wait (every second step, without limit)
// until the meta save has read the cross-run progress, and on to room 6.
// Colours are blue-green-red numbers: red in the low byte.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

QXL_EVENT(obj_first_setup, Create, 0) {
  f.Call(fn_display_set_gui_size, {CValue(1920), CValue(1080)});
  Global(var_BUILD_STRING) = CValue("1.1.0.1");
  Global(var_REAL_BUILD) = CValue(true);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_SKIP_TUTORIALS) = CValue(false);
  Global(var_SKIP_INTRO) = CValue(false);
  Global(var_TRAILER_BUILD) = CValue(false);
  Global(var_ALL_MENUS_UNLOCKED) = CValue(false);
  Global(var_HOTKEYS_ENABLED) = CValue(true);
  Global(var_STREAMER_MODE) = CValue(false);
  // A scenario's build (for example a debug one) sets its flags here, as a
  // build of that kind would in the lines above.
  for (const auto& [name, value] : Game_BuildFlagOverrides) {
    f.Call(fn_variable_global_set, {CValue(name.c_str()), CValue(value)});
  }
  if (CValue(Global(var_DEBUG_COMMANDS)).Bool()) Global(var_BUILD_STRING) = Global(var_BUILD_STRING) + CValue("DEBUG");
  Global(var_PAUSE_FROM_GAME) = CValue(false);
  Global(var_FROM_PAUSE_RESTART) = CValue(false);
  Global(var_PAUSE_MUSIC_WAS_PLAYING) = CValue(false);
  Global(var_RESTART_FROM_ENDING) = CValue(false);
  Global(var_RESTARTING) = CValue(false);
  Global(var_COL_PLAYER_TRAIT) = CValue(32768);
  Global(var_COL_HH_TRAIT) = CValue(8421376);
  Global(var_COL_ITEM_TRAIT) = CValue(65535);
  Global(var_COL_NO_TRAIT) = CValue(8421504);
  Global(var_MENU_COL) = CValue(1448724);
  Global(var_TEXT_COL) = CValue(14482941);
  Global(var_TEXT_COL_BAD) = CValue(3491327);
  Global(var_TEXT_COL_GOOD) = CValue(6805369);
  Global(var_IS_LOADING) = CValue(false);
  Global(var_IS_SAVING) = CValue(false);
  Global(var_LONG_SAVE) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(var_TITLE_SCREEN_MUSIC) = CValue(-1);
  f.Call(fn_alarm_set, {CValue(0), CValue(1)});
}

QXL_EVENT(obj_first_setup, Alarm, 0) {
  if (f.Of(Game_ObjectIndex(f, "obj_meta_save_controller"), var_load_done).Bool()) {
    f.Call(fn_room_goto, {CValue(6)});
  } else {
    f.Call(fn_alarm_set, {CValue(0), CValue(2)});
  }
}
