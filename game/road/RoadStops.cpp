// Small helpers around the road controller: where to put something so that
// it stands at its goal once the car has braked (a dry run of the stop), the
// start of a road warning on the driving panel, the start of a road-height
// tween, and the destination icons and gas cost of the road panel.
// Invariant: a dry run uses exactly the stop's own arithmetic, so the place
// it answers is where the braking car leaves the object; with no pass to run
// (stop time at or below the counter) it answers the goal itself.
#include <string>

#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace road_stops {

using namespace road_scripts;

// The stop's factor after t of `time` counter units: 1 down to 0 linearly.
double Factor(const CScriptFrame& f, double t, double time) {
  return Num(f.Call(qxl_Script_scr_tween_in_lin, {CValue(t), CValue(1), CValue(-1), CValue(time)}));
}

void StartTween(const CScriptFrame& f, const CValue& goal, const CValue& time, bool defaultTime) {
  QXL_WITH(rc, f, Obj(f, "obj_road_controller")) {
    rc.Self(rs_road_y_tweening) = CValue(true);
    rc.Self(rs_road_y_tween_t) = CValue(0);
    rc.Self(rs_road_y_tween_start) = rc.Self(rs_road_y).Get();
    rc.Self(rs_road_y_tween_goal) = goal;
    const bool useDefault = defaultTime && (time.IsUndefined() || Num(time, 0) == -1);
    rc.Self(rs_road_y_tween_time) = useDefault ? rc.Self(rs_road_y_tween_time_default).Get() : time;
  }
}

}  // namespace road_stops

QXL_SCRIPT(scr_road_stop_instance_calc_x) {
  using namespace road_stops;
  const CValue rc = Obj(f, "obj_road_controller");
  double t = 0, d = 0;
  if (Exists(f, "obj_road_controller")) {
    const double time = Num(f.Of(rc, rs_stop_time).Get()), speed = Num(f.Of(rc, rs_stopping_speed).Get());
    // A counter that does not move would never end the dry run.
    while (t < time && speed > 0) {
      d += Num(f.Of(rc, rs_road_part_speed).Get()) * Num(f.Of(rc, rs_slow_down_factor).Get());
      t += speed;
      f.Of(rc, rs_slow_down_factor) = CValue(Factor(f, t, time));
    }
  }
  f.Return(CValue(Num(f.Arg(0)) - d));
}

QXL_SCRIPT(scr_road_hh_calc_x_start) {
  using namespace road_stops;
  double d = 0;
  const double time = R(f, rs_stop_time);
  while (R(f, rs_stop_t) < time) {
    d += R(f, rs_road_part_speed) * R(f, rs_slow_down_factor);
    Set(f, rs_stop_t, CValue(R(f, rs_stop_t) + 1));
    Set(f, rs_slow_down_factor, CValue(Factor(f, R(f, rs_stop_t), time)));
  }
  Set(f, rs_hh_x_start, CValue(R(f, rs_hh_x_goal) - d));
  Set(f, rs_stop_t, CValue(0));
}

QXL_SCRIPT(scr_road_warning_start) {
  using namespace road_stops;
  QXL_WITH(ui, f, Obj(f, "obj_drive_ui")) {
    ui.Self(rs_mode) = CValue("road_warning");
    ui.Self(rs_rw_current) = f.Arg(0);
  }
}

QXL_SCRIPT(scr_road_y_tween) { road_stops::StartTween(f, f.Arg(0), f.Arg(1), true); }

QXL_SCRIPT(scr_road_y_tween_time) { road_stops::StartTween(f, f.Arg(0), f.Arg(1), false); }

QXL_SCRIPT(scr_road_info_update_dest_icons) {
  using namespace road_stops;
  const CValue dest = ReadAt(f, "obj_map", rs_dest_id, int32_t(Num(f.Arg(0), -1)));
  const char* list = "obj_destination_list";
  const int32_t d = int32_t(Num(dest, -1));
  const int32_t n = int32_t(Num(ReadAt(f, list, rs_dest_options, d)));
  const CValue options = ReadAt(f, list, rs_dest_option, d);
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    text += Game_TextOf(i < options.Length() ? options[i] : CValue("")) + ", ";
  }
  const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {CValue(text.c_str())});
  const int32_t icons = tags.Length() - 1;
  Set(f, rs_legend_icons, CValue(icons));
  std::string scrib = "[c_menu_bg]";
  const CValue small = Field(f, list, rs_option_ss_icon);
  for (int32_t j = 0; j < icons; ++j) {
    const int32_t id = int32_t(Num(Call(f, rscall_scr_destination_option_get_id, {tags[j]}), -1));
    f.Self(rs_legend_icon)[j] = (id >= 0 && id < small.Length()) ? small[id] : CValue(-1);
  }
  scrib += "[fnt_debug_small][c_menu_bg]\nGas cost: " + Text(f, f.Self(rs_gas_cost).Get());
  Set(f, rs_icon_scrib_text, CValue(scrib.c_str()));
  const double total = R(f, rs_sss_icon_wh) * icons;
  Set(f, rs_icon_total_w, CValue(total));
  Set(f, rs_icon_start_x, f.Call(rfn_round, {CValue(R(f, rs_ri_w) * 0.5 - total * 0.5)}));
  const CValue element = Call(f, rscall_quill, {CValue(scrib.c_str())});
  Game_CallMember(f, element, rs_starting_format, {CValue("fnt_debug"), CValue("c_white_text")});
  Game_CallMember(f, element, rs_align, {CValue(1), CValue(0)});
  Set(f, rs_icon_scrib, element);
}

RS_BIND_SCRIPT(scr_road_stop_instance_calc_x)
RS_BIND_SCRIPT(scr_road_hh_calc_x_start)
RS_BIND_SCRIPT(scr_road_warning_start)
RS_BIND_SCRIPT(scr_road_y_tween)
RS_BIND_SCRIPT(scr_road_y_tween_time)
RS_BIND_SCRIPT(scr_road_info_update_dest_icons)
