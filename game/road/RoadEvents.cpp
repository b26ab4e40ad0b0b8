// The road controller's small events: the three alarms (a destination back
// to its normal view, the car starting after a stop, the end of the paused
// state), the End Step that keeps this frame's positions for the next, the
// Room Start that tells a fresh entry, a return from the options screen and
// a restart apart, and the Clean Up that frees the scene's surfaces.
// Invariant: the Clean Up frees only surfaces that exist, each at most once;
// a return from the options screen re-creates nothing.
#include "game/road/RoadSetup.h"

namespace road_events {

using namespace road_kit;

void FreeSurface(const CScriptFrame& f, const CValue& surface) {
  if (!IsNumber(surface)) return;
  if (f.Call(rfn_surface_exists, {surface}).Bool()) f.Call(rfn_surface_free, {surface});
}

}  // namespace road_events

QXL_EVENT(obj_road_controller, Alarm, 0) { RC_SET(dest_mode, "normal"); }

// Its result is not used: the start-up script changes the scene itself.
QXL_EVENT(obj_road_controller, Alarm, 1) { road_kit::Call(f, rcall_scr_car_start_up); }

QXL_EVENT(obj_road_controller, Alarm, 2) { ::Global(rc_PAUSE_FROM_GAME) = CValue(false); }

QXL_EVENT(obj_road_controller, Step, 2) {
  using namespace road_kit;
  if (B(f, rc_initialized)) {
    Copy(f, rc_old_dest_pos, rc_dest_pos);
    Copy(f, rc_old_cam_x, rc_cam_x);
    RC_SET(cm_option_pressed, -1);
  }
  if (Flag(Call(f, rcall_input_player_using_gamepad)) && B(f, rc_cm_active) && Is(f, rc_cm_active_mode, "normal")) {
    Write(f, "obj_input_controller", rc_draw_gp_legend, CValue(true));
    Write(f, "obj_input_controller", rc_gp_legend_string,
          CValue("[spr_gp_icon_face1,0]: Select. [spr_gp_icon_ls,0]: Radial selection. "
                 "[spr_gp_icon_dpad_left_and_right,0]: Normal selection."));
  }
}

QXL_EVENT(obj_road_controller, Other, 4) {
  using namespace road_kit;
  if (!InGameRoom()) return;
  SetBuiltinVar(f, "room_persistent", CValue(false));
  if (GFlag(rc_PAUSE_FROM_GAME)) {
    f.Call(rfn_alarm_set, {CValue(2), CValue(1)});
    if (GFlag(rc_PAUSE_MUSIC_WAS_PLAYING)) Call(f, rcall_scr_music_resume);
  }
  if (GFlag(rc_FROM_PAUSE_RESTART)) {
    ::Global(rc_FROM_PAUSE_RESTART) = CValue(false);
    ::Global(rc_PAUSE_FROM_GAME) = CValue(false);
    f.Call(rfn_draw_texture_flush);
    Call(f, rcall_scr_game_restart, {CValue(), CValue()});
    return;
  }
  if (GFlag(rc_PAUSE_FROM_GAME)) return;
  Call(f, rcall_scr_load_special_objects);
  if (GFlag(rc_NEW_GAME)) {
    Make(f, "obj_character_creation");
    const CValue gasMax = Read(f, "obj_stats_controller", rc_gas_max);
    Write(f, "obj_stats_controller", rc_gas, CValue(Num(gasMax) * 0.75));
  }
  Call(f, rcall_scr_dest_hhs_check_for_talks);
  Call(f, rcall_scr_dest_hhs_check_for_quest_completion);
  Call(f, rcall_scr_road_parts_clean_up);
}

QXL_EVENT(obj_road_controller, CleanUp, 0) {
  using namespace road_kit;
  using road_events::FreeSurface;
  if (B(f, rc_initialized)) {
    const int layers = int(R(f, rc_bg_layers));
    for (int i = 0; i < layers; ++i) {
      if (Flag(At(f, rc_bg_layer_has_surf, i))) FreeSurface(f, At(f, rc_bg_layer_surf, i));
    }
    for (const CVariableBinding* s : {&rc_surf_ping, &rc_surf_pong, &rc_surf_extra}) FreeSurface(f, f.Self(*s).Get());
  }
  for (const CVariableBinding* s :
       {&rc_fg_alpha_surf, &rc_bg_full_surf, &rc_front_full_surf, &rc_light_surf, &rc_rain_surf, &rc_rain_surf_0,
        &rc_rain_surf_2, &rc_bg_car_surf, &rc_only_lights_surf, &rc_interact_glow_surf, &rc_forest_shadow_surf,
        &rc_city_reflection_surf, &rc_city_reflection_mask}) {
    FreeSurface(f, f.Self(*s).Get());
  }
}
