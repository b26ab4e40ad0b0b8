// The road hover checker: a small probe that the map keeps under the pointer
// (in map coordinates); each step the map traveller it overlaps names the
// road under the pointer, which is then lit, explained and, when it joins
// the current destination to a reachable one, chosen by a click.
// Invariants: nothing happens with a gamepad, under a prompt or a top
// button, while driving or off the map; a hidden or removed road shows
// nothing; a road that can be taken both ways is taken forward; the K key
// splits any visible road without DEBUG_COMMANDS, as the map's tools want.
#include "game/map/MapScreenKit.h"

namespace road_hover_checker {

using namespace map_screen;

constexpr double kRed = 255;

}  // namespace road_hover_checker

// The chosen road, as the map: the direction, the far end, the selection,
// the runners and, from the exit sign, the leave-now prompt.
QXL_SCRIPT(map_choose_road_as_map) {
  using namespace road_hover_checker;
  const bool reverse = Flag(f.Arg(2));
  f.Self(mv_reverse_mode) = CValue(reverse);
  f.Self(mv_dest_selected) = f.Arg(1);
  f.Call(qxl_Script_scr_map_select_road, {f.Arg(0)});
  f.Call(qxl_Script_scr_map_make_path_runners, {CValue(reverse), CValue()});
  if (Flag(Me(f, mv_from_exit_sign))) {
    f.Self(mv_prompt) = Call(f, msc_scr_create_prompt,
                             {CValue("Leave now"), CValue("Do you want to leave immediately?"), f.SelfValue()});
    f.Self(mv_prompt_mode) = CValue("leave_now");
  }
}

QXL_EVENT(obj_map_collision_checker, Step, 0) {
  using namespace road_hover_checker;
  if (!Exists(f, "obj_map")) return;
  const CValue map = Obj(f, "obj_map");
  auto at = [&](const CVariableBinding& b, int32_t i) { return Elem(Field(map, b), i); };
  if (!Flag(Field(map, mv_show)) || UsingGamepad(f) || PromptOpen(f) ||
      Flag(TopBar(f, msc_scr_check_top_close_button_hovering)) ||
      !IsText(Read(f, "obj_road_controller", mv_mode), "destination") || !Flag(Field(map, mv_inside_map))) {
    return;
  }
  const CValue traveller = Asset(f, "obj_map_gen_traveller");
  if (Num(traveller, -1) < 0) return;
  const CValue t = f.Call(msf_instance_place, {Game_BuiltinVariable(f, "x"), Game_BuiltinVariable(f, "y"), traveller});
  if (!IsNumber(t) || Num(t, kNoone) < 0) return;
  const int32_t r = Int(Field(t, mv_road_id));
  if (Flag(at(mv_road_hidden, r)) || !Flag(at(mv_road_exists, r))) return;
  f.Call(mfn_variable_instance_set, {t, CValue("image_blend"), CValue(kRed)});
  f.Of(map, mv_path_hovered) = CValue(r);
  const CValue type = at(mv_road_type_main, r);
  const int32_t typeId = Int(at(msv_road_type_main_id, r));
  Tooltip(f, {CValue(0), CValue(0), at(mv_rl_road_name, typeId), at(mv_road_type_desc, typeId)});
  QXL_WITH(w, f, map) { w.Call(qxl_Script_scr_map_show_rt_bonus, {type}); }
  const int32_t goal = Int(at(mv_road_dest_goal, r)), start = Int(at(mv_road_dest_start, r));
  const int32_t current = Int(Field(map, mv_dest_current));
  const bool forward = Flag(at(mv_dest_available, goal)) && start == current;
  const bool reverse = Flag(at(mv_dest_available, start)) && goal == current;
  if (forward || reverse) SetMouseFrame(f, 1);
  if (KeyPressed(f, kKeyK)) Call(f, msc_scr_map_split_path_and_add_sidestop, {CValue(r)});
  if (!ClickPressed(f) || !(forward || reverse)) return;
  QXL_WITH(w, f, map) {
    w.Call(qxl_Script_map_choose_road_as_map, {at(mv_road_path, r), CValue(forward ? goal : start), CValue(!forward)});
  }
}
