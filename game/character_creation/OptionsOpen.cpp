// Opening and closing the pause screen: whether a pause is allowed now,
// what an opening closes instead, the still of the last frame, and the
// return to the room the screen came from.
// Invariants: at most one options instance; a refused opening changes only
// the car menu, the skill-focus windows and open top-bar screens; closing
// writes the settings before the instance goes; the origin room is made
// persistent before room 8 is requested.
#include "game/character_creation/CcKit.h"

namespace cc_options_open {

using namespace cc_kit;

constexpr double kGameRoom = 3, kTitleRoom = 4, kLoadRoom = 5, kNewRunRoom = 7, kOptionsRoom = 8;

bool Mode(const CScriptFrame& f, const char* object, const CVariableBinding& field, const char* value) {
  return Exists(f, object) && Is(f.Of(Obj(f, object), field).Get(), value);
}

bool GameRoomRefuses(const CScriptFrame& f) {
  if (Exists(f, "obj_map_3d_test") && Flag(f.Of(Obj(f, "obj_map_3d_test"), ccv_tweening).Get())) return true;
  for (const char* o : {"obj_ending", "obj_quest_window", "obj_character_creation", "obj_time_pass", "obj_vignette",
                        "obj_tutorial", "obj_dialogue", "obj_hospital_visit"}) {
    if (Exists(f, o)) return true;
  }
  return Flag(Call(f, ccc_scr_waiting_for_tutorial));
}

}  // namespace cc_options_open

QXL_SCRIPT(scr_open_options) {
  using namespace cc_kit;
  using namespace cc_options_open;
  bool may = true, closed = false;
  const double room = Room(f);
  Call(f, ccc_scr_close_car_menu);
  if (room == kGameRoom) {
    if (GameRoomRefuses(f)) may = false;
    if (Mode(f, "obj_black_out", ccv_mode, "phone")) may = false;
  }
  if (Exists(f, "obj_skill_focus")) {
    CWith w(f, Obj(f, "obj_skill_focus"));
    while (w.Next()) w.Call(ccfn_instance_destroy);
  }
  if (Mode(f, "obj_race_controller", ccv_race_mode, "countdown")) may = false;
  if (room == kNewRunRoom || room == kLoadRoom) may = false;
  if (may && Exists(f, "obj_top_close_buttons")) {
    const CValue bar = Obj(f, "obj_top_close_buttons");
    if (Num(f.Of(bar, ccv_tcb_right_current_mode).Get(), -1) != -1) {
      Call(f, ccc_scr_force_top_close_button_click, {CValue("right")});
      closed = true;
    }
    if (Num(f.Of(bar, ccv_tcb_left_current_mode).Get(), -1) != -1) {
      Call(f, ccc_scr_force_top_close_button_click, {CValue("left")});
      closed = true;
    }
  }
  if (closed || Flag(Call(f, ccc_scr_waiting_for_tutorial))) may = false;
  if (Exists(f, "obj_options") || !may) return;
  SfxNamed(f, "sfx_options_open");
  Global(ccv_PAUSE_MUSIC_WAS_PLAYING) = CValue(false);
  if (room == kGameRoom) {
    Global(ccv_PAUSE_FROM_GAME) = CValue(true);
    const CValue music = Obj(f, "obj_music_menu");
    if (Exists(f, "obj_music_menu") && Flag(f.Of(music, ccv_playing).Get()) && !Flag(f.Of(music, ccv_paused).Get())) {
      Global(ccv_PAUSE_MUSIC_WAS_PLAYING) = CValue(true);
      Call(f, ccc_scr_music_pause);
    }
  }
  if (room == kTitleRoom) Global(ccv_PAUSE_FROM_GAME) = CValue(false);
  if (room != kGameRoom && room != kTitleRoom) return;
  SetBuiltin(f, "room_persistent", CValue(true));
  const CValue master = f.Of(Obj(f, "obj_world_drawer"), ccv_surf_master).Get();
  // Without the compositor's surface no still is written; the screen falls back to an older one.
  if (f.Call(ccfn_surface_exists, {master}).Bool()) {
    f.Call(ccfn_surface_save, {master, CValue("Screen_Pause.png")});
  } else {
    f.Call(ccfn_show_debug_message, {CValue("Trying to use non-existing surface.")});
  }
  f.Call(ccfn_room_goto, {CValue(kOptionsRoom)});
}
QXL_GLOBAL_SCRIPT(scr_open_options) {
  Global(ccc_scr_open_options) = CValue::Method(&qxl_Script_scr_open_options, nullptr);
}

QXL_SCRIPT(scr_options_close) {
  using namespace cc_kit;
  SfxNamed(f, "sfx_options_close");
  Call(f, ccc_scr_save_settings);
  f.Call(ccfn_instance_destroy);
}
QXL_GLOBAL_SCRIPT(scr_options_close) {
  Global(ccc_scr_options_close) = CValue::Method(&qxl_Script_scr_options_close, nullptr);
}

QXL_EVENT(obj_options, Destroy, 0) {
  using namespace cc_kit;
  using namespace cc_options_open;
  f.Call(ccfn_room_goto, {CValue(Flag(Global(ccv_PAUSE_FROM_GAME).Get()) ? kGameRoom : kTitleRoom)});
  const CValue shot = f.Self(ccv_screen_shot).Get();
  // The fallback still is an asset of the game: only a loaded still is deleted.
  if (shot != Asset(f, "spr_options_still_fallback") && f.Call(ccfn_sprite_exists, {shot}).Bool()) {
    f.Call(ccfn_sprite_delete, {shot});
  }
  const CValue close = f.Self(ccv_close_button).Get();
  if (f.Call(ccfn_instance_exists, {close}).Bool()) {
    CWith w(f, close);
    while (w.Next()) w.Call(ccfn_instance_destroy);
  }
}

QXL_EVENT(obj_options, CleanUp, 0) {
  for (const CVariableBinding* b : {&ccv_surf, &ccv_surfb, &ccv_screen_surf}) {
    const CValue s = f.Self(*b).Get();
    if (f.Call(ccfn_surface_exists, {s}).Bool()) f.Call(ccfn_surface_free, {s});
  }
}
