// The car setting off: from a destination onto a newly loaded road, or back
// onto the same road after a side stop or an ordinary stop; the side stop's
// buildings left behind as road objects; and the destination view's return
// to its normal mode two steps after a shop closes.
// Invariant: only leaving a destination loads a road or resets the per-road
// values; every start ends with the social screen in "road" and the buffs
// recomputed, whatever mode the controller was in.
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

QXL_SCRIPT(scr_road_start) {
  using namespace road_scripts;
  if (Is(f, rs_mode, "destination")) {
    ::Global(rs_LAST_DEST_ID) = f.Self(rs_next_dest_id).Get();
    Call(f, rcall_scr_road_load);
    Call(f, rscall_scr_destination_set_prev);
    Call(f, rscall_scr_destination_load_next);
    Set(f, rs_energy_drain_t, CValue(0));
    Copy(f, rs_last_dest_pos, rs_dest_pos);
    Set(f, rs_car_pos, CValue(0));
    Set(f, rs_road_t, CValue(0));
    Set(f, rs_mode, CValue("road"));
    Set(f, rs_spawn_road_street_lights, CValue(true));
    Call(f, rscall_scr_break_glasses);
    Set(f, rs_banters_done_this_road, CValue(0));
    Set(f, rs_no_wheels, CValue(false));
    if (Num(ReadAt(f, "obj_stats_controller", rs_upg_id, 5), 0) == -1) Set(f, rs_no_wheels, CValue(true));
  } else if (Is(f, rs_mode, "side_stop")) {
    f.Call(qxl_Script_scr_side_stop_exit);
    Copy(f, rs_last_dest_pos, rs_dest_pos);
    Set(f, rs_mode, CValue("road"));
  } else if (Is(f, rs_mode, "stopped")) {
    Copy(f, rs_last_dest_pos, rs_dest_pos);
    Set(f, rs_mode, CValue("road"));
  }
  Write(f, "obj_social_ui", rs_mode, CValue("road"));
  Call(f, rscall_scr_road_buffs_update);
}

QXL_SCRIPT(scr_side_stop_exit) {
  using namespace road_scripts;
  const int32_t n = int32_t(R(f, rs_side_stop_options));
  const double destPos = R(f, rs_dest_pos), roadY = R(f, rs_road_y);
  for (int32_t i = 0; i < n; ++i) {
    const double x = AtNum(f, rs_side_stop_option_x, i) - destPos + 240 - AtNum(f, rs_side_stop_option_x_extra, i);
    Call(f, rscall_scr_create_road_temp_object,
         {At(f, rs_side_stop_option_sprite, i), CValue(x), CValue(roadY - AtNum(f, rs_side_stop_option_h, i))});
  }
}

// Kept for the side stop's callers; a building is added by nothing.
QXL_SCRIPT(scr_side_stop_add_building) {}

QXL_SCRIPT(scr_road_dest_back_to_normal) {
  using namespace road_scripts;
  QXL_WITH(rc, f, Obj(f, "obj_road_controller")) rc.Call(rfn_alarm_set, {CValue(0), CValue(2)});
}

RS_BIND_SCRIPT(scr_road_start)
RS_BIND_SCRIPT(scr_side_stop_exit)
RS_BIND_SCRIPT(scr_side_stop_add_building)
RS_BIND_SCRIPT(scr_road_dest_back_to_normal)
