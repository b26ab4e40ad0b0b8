// Two short effects: a threat icon cross-fading from its old slot to its new
// one while the row is reordered (the row hides its own icons meanwhile),
// and an image standing on the road over the car, which may rise and fades
// out when told to.
// Invariants: a move effect lives 20 steps, its two draws' alphas summing to
// 1; a fading player effect is gone in its 30th fading step; neither ever
// scrolls with the road.
#include "engine/script/builtins/MiscBuiltins.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventStepNames.h"

namespace row_move_effects {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
CValue Fade(const CScriptFrame& f) {
  return Call(f, recall_scr_tween_in_out_sin, {f.Self(re_tween_t), CValue(1), CValue(-1), f.Self(re_tween_time)});
}

}  // namespace row_move_effects

QXL_EVENT(obj_threat_move_effect, Create, 0) {
  using namespace row_move_effects;
  f.Self(re_sprite) = Obj(f, "spr_re_move_default");
  Game_SetDepth(f, -100);
  for (const CVariableBinding* v : {&re_start_x, &re_start_y, &re_goal_x, &re_goal_y, &re_tween_t, &rq_ii}) {
    f.Self(*v) = CValue(0);
  }
  f.Self(rq_tween_in) = CValue(true);
  f.Self(re_alpha) = CValue(1);
  f.Self(re_tween_time) = CValue(20);
}

QXL_EVENT(obj_threat_move_effect, Step, 0) {
  using namespace row_move_effects;
  if (!Flag(f.Self(rq_tween_in))) return;
  f.Self(re_tween_t) = CValue(Num(f, re_tween_t) + 1);
  f.Self(re_alpha) = Fade(f);
  if (Num(f, re_tween_t) >= Num(f, re_tween_time)) f.Call(refn_instance_destroy);
}

QXL_EVENT(obj_threat_move_effect, Draw, 73) {
  using namespace row_move_effects;
  if (!Exists(f, "obj_world_drawer")) return;  // no interface surface to draw into
  Call(f, rqcall_scr_draw_gui_begin);
  const CValue xs = MyBuiltin(f, "image_xscale"), ys = MyBuiltin(f, "image_yscale"),
               blend = MyBuiltin(f, "image_blend");
  const double alpha = Num(f, re_alpha);
  f.Call(rqfn_draw_sprite_ext, {f.Self(re_sprite), f.Self(rq_ii), f.Self(re_start_x), f.Self(re_start_y), xs, ys,
                                CValue(0), blend, CValue(alpha)});
  f.Call(rqfn_draw_sprite_ext, {f.Self(re_sprite), f.Self(rq_ii), f.Self(re_goal_x), f.Self(re_goal_y), xs, ys,
                                CValue(0), blend, CValue(1 - alpha)});
  Call(f, rqcall_scr_draw_gui_end);
}

QXL_EVENT(obj_temp_player_effect, Create, 0) {
  using namespace row_move_effects;
  event_inherited_direct(Script_Instance(f.self), Script_Instance(f.other));
  f.Self(re_sprite) = Obj(f, "spr_re_player_effect_default");
  f.Self(rq_extra_y) = CValue(0);
  f.Self(rq_rise) = CValue(false);
  f.Self(rq_rise_speed) = CValue(-0.5);
  f.Self(rq_front) = CValue(true);
  f.Self(rq_road_height) = CValue(48);
  f.Self(re_tween_out) = CValue(false);
  f.Self(re_tween_t) = CValue(0);
  f.Self(re_tween_time) = CValue(30);
}

QXL_EVENT(obj_temp_player_effect, Step, 0) {
  using namespace row_move_effects;
  const double roadY = Number(Read(f, "obj_road_controller", rq_road_y));
  const double camY = Number(Read(f, "obj_road_controller", rq_cam_y));
  f.Self(rq_draw_y) = CValue(roadY + camY - Num(f, rq_road_height) + Num(f, rq_extra_y));
  f.Self(rq_ii) = CValue(Num(f, rq_ii) + Num(f, re_is));
  if (Num(f, rq_ii) >= Num(f, rq_iis)) f.Self(rq_ii) = CValue(0);
  if (Flag(f.Self(rq_rise))) f.Self(rq_extra_y) = CValue(Num(f, rq_extra_y) + Num(f, rq_rise_speed));
  if (Flag(f.Self(re_tween_out))) {
    f.Self(re_tween_t) = CValue(Num(f, re_tween_t) + 1);
    f.Self(re_alpha) = Fade(f);
    if (Num(f, re_tween_t) >= Num(f, re_tween_time)) {
      f.Call(refn_instance_destroy);
      return;
    }
  }
  if (Exists(f, "obj_black_out")) f.Self(re_tween_out) = CValue(true);
}
