// Room 1's obj_setup gives a run's globals their starting values, seeds the
// random generator and goes on to the title two steps later (one, with a
// key). scr_game_restart leaves a running game for it: every instance is
// deactivated, the sound, input-library and meta-save controllers come
// back, the input controller, world drawer, car list and ending list are
// made afresh, and a music track may play on into the title.
// Invariant: after a restart exactly one active instance of each re-made
// controller exists, the new one; a track that is no sound asset plays
// nothing and leaves TITLE_SCREEN_MUSIC as it was.
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace run_setup {

constexpr int kTitleRoom = 4, kSetupRoom = 1;

}  // namespace run_setup

QXL_EVENT(obj_setup, Create, 0) {
  f.Call(tkfn_alarm_set, {CValue(0), CValue(2)});
  Global(tk_MX) = CValue(0);
  Global(tk_MY) = CValue(0);
  Global(tk_HOVERING_BUTTON) = CValue(false);
  Global(tk_NEW_GAME) = CValue(false);
  Global(tk_CINEMATIC) = CValue(false);
  Global(tk_CURRENT_CAR) = CValue(0);
  Game_CallByName(f, tkcall_scr_car_driver_set_offset);
  Global(tk_ROAD_SPEED_MULTIPLIER) = CValue(1);
  Global(tk_ROAD_LENGTH_MULTIPLIER) = CValue(0.5);
  Global(tk_FIRST_DEST_LOADED) = CValue(false);
  Global(tk_ROADS_DONE) = CValue(0);
  Global(tk_RACING) = CValue(false);
  Global(tk_PERMANENTLY_WORKING) = CValue(false);
  Global(tk_GOING_TO_JAIL) = CValue(false);
  Global(tk_DO_TUTORIAL_FIRST_ATTACK) = CValue(false);
  Global(tk_IGNORE_CAMERA_SPLIT) = CValue(false);
  Global(tk_WHEEL_UPGRADE_SLOT) = CValue(5);
  Global(tk_END_SAVE) = CValue(false);
  Global(tk_END_SAVE_FAILED) = CValue(false);
  Global(tk_END_SAVE_ENDING_ID) = CValue(-1);
  Global(tk_NEW_UNLOCK) = CValue(-1);
  Global(tk_ROAD_EVENT_BASE_EXP) = CValue(20);
  Global(tk_GAME_OVER_TIME_OUT) = CValue(false);
  Global(tk_INHERITANCE_BAD_ENDING) = CValue(false);
  Global(tk_MAP_DEST_ID) = CValue(0);
  Global(tk_MAP_LAST_DEST_ID) = CValue(0);
  Global(tk_DEST_ID) = CValue(0);
  Global(tk_LAST_DEST_ID) = CValue(0);
  Global(tk_ROAD_MAX_LEVEL) = CValue(3);
  f.Call(tkfn_randomize);
}

QXL_EVENT(obj_setup, Alarm, 0) { f.Call(tkfn_room_goto, {CValue(run_setup::kTitleRoom)}); }

QXL_EVENT(obj_setup, Step, 0) {
  if (f.Call(tkfn_keyboard_check_pressed, {CValue(1)}).Bool()) f.Call(tkfn_room_goto, {CValue(run_setup::kTitleRoom)});
}

QXL_SCRIPT(scr_game_restart) {
  const CValue track = f.Arg(0).IsUndefined() ? CValue(-1) : f.Arg(0);
  const CValue position = f.Arg(1).IsUndefined() ? CValue(0) : f.Arg(1);
  Global(tk_RESTARTING) = CValue(true);
  f.Call(tkfn_audio_stop_all);
  f.Call(tkfn_instance_deactivate_all, {CValue(false)});
  const CValue sound = TkObj(f, "obj_sound_controller");
  f.Call(tkfn_instance_activate_object, {sound});
  f.Call(tkfn_instance_activate_object, {TkObj(f, "input_controller_object")});
  QXL_WITH(w, f, sound) {
    const int bus = w.Self(tk_pc_bus_id).Int();
    w.Self(tk_audio_bus_mix_volume)[bus] = w.Self(tk_audio_bus_pc_standard).Get();
  }
  for (const char* name : {"obj_input_controller", "obj_world_drawer", "obj_car_list", "obj_ending_list"}) {
    f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), TkObj(f, name)});
  }
  f.Call(tkfn_instance_activate_object, {TkObj(f, "obj_meta_save_controller")});
  if (track.Real() != -1) {
    // A track that names no sound, or that the mixer does not start, would
    // stop the restart with an error: it is said in the debug output and the
    // title keeps its music as it was.
    CValue voice(-1);
    if (f.Call(tkfn_audio_exists, {track}).Bool()) {
      voice = f.Call(tkfn_audio_play_sound_on, {f.Of(sound, tk_music_emitter), track, CValue(false), CValue(1)});
    }
    if (voice.Real() < 0) {
      f.Call(tkfn_show_debug_message,
             {CValue(("scr_game_restart: sound " + TkText(f.Call(tkfn_string, {track})) + " not played").c_str())});
    } else {
      Global(tk_TITLE_SCREEN_MUSIC) = voice;
      f.Call(tkfn_audio_sound_set_track_position, {voice, position});
    }
  }
  f.Call(tkfn_room_goto, {CValue(run_setup::kSetupRoom)});
}

TK_BIND_SCRIPT(scr_game_restart)
