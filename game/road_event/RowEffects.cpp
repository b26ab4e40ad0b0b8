// The three short effects on the threat row: the attack mark fading where
// an attacking threat stands, the spawn mark shrinking onto a chosen
// attacker, and the hit icon swelling off a struck threat. Invariants: each
// plays once on its own timer and destroys itself in the step its timer
// reaches its length; none reads another object after its Create event.
#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace row_effects {

using namespace re_kit;

CValue Ease(const CScriptFrame& f, const CVariableBinding& tween, double t, double b, double c, double d) {
  return Call(f, tween, {CValue(t), CValue(b), CValue(c), CValue(d)});
}
void SetBuiltin(const CScriptFrame& f, const char* name, const CValue& value) {
  f.Call(refn_variable_instance_set, {Designate(f.self), CValue(name), value});
}
// Adds a step to the timer; true once the effect has played out.
bool Tick(const CScriptFrame& f) {
  f.Self(re_tween_t) = CValue(Number(f.Self(re_tween_t)) + 1);
  return Number(f.Self(re_tween_t)) >= Number(f.Self(re_tween_time));
}
void DrawSelfInGui(const CScriptFrame& f) {
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(refn_draw_self);
  f.Call(qxl_Script_scr_draw_gui_end);
}

}  // namespace row_effects

QXL_EVENT(obj_road_event_attack_effect, Create, 0) {
  using namespace re_kit;
  f.Self(re_mode) = CValue("travel");
  f.Self(re_tween_t) = CValue(0);
  const bool flee = Flag(Read(f, "obj_road_event", re_flee_mode));
  f.Self(re_tween_time) = flee ? CValue(6) : CValue(30 + Number(f.Call(refn_irandom, {CValue(20)})));
  row_effects::SetBuiltin(f, "depth", CValue(-100000));
}

QXL_EVENT(obj_road_event_attack_effect, Step, 0) {
  using namespace re_kit;
  if (!Is(f.Self(re_mode), "travel")) return;
  const bool done = row_effects::Tick(f);
  const double t = Number(f.Self(re_tween_t)), d = Number(f.Self(re_tween_time));
  row_effects::SetBuiltin(f, "image_alpha", row_effects::Ease(f, recall_scr_tween_in_lin, t, 1, -1, d));
  if (done) f.Call(refn_instance_destroy);
}

// Drawn on the GUI surface only, never in the room pass.
QXL_EVENT(obj_road_event_attack_effect, Draw, 0) {}
QXL_EVENT(obj_road_event_attack_effect, Draw, 74) { row_effects::DrawSelfInGui(f); }

QXL_EVENT(obj_road_event_attack_spawn_effect, Create, 0) {
  row_effects::SetBuiltin(f, "image_alpha", CValue(0));
  f.Self(re_scale) = CValue(3);
  f.Self(re_scale_start) = CValue(3);
  f.Self(re_scale_goal) = CValue(1);
  f.Self(re_tween_t) = CValue(0);
  f.Self(re_tween_time) = CValue(12 + re_kit::Number(f.Call(refn_irandom, {CValue(12)})));
}

QXL_EVENT(obj_road_event_attack_spawn_effect, Step, 0) {
  using namespace re_kit;
  const bool done = row_effects::Tick(f);
  const double t = Number(f.Self(re_tween_t)), d = Number(f.Self(re_tween_time));
  const double start = Number(f.Self(re_scale_start)), goal = Number(f.Self(re_scale_goal));
  row_effects::SetBuiltin(f, "image_alpha", row_effects::Ease(f, recall_scr_tween_in_lin, t, 0, 1, d));
  f.Self(re_scale) = row_effects::Ease(f, recall_scr_tween_in_exp, t, start, goal - start, d);
  row_effects::SetBuiltin(f, "image_xscale", f.Self(re_scale));
  row_effects::SetBuiltin(f, "image_yscale", f.Self(re_scale));
  if (done) f.Call(refn_instance_destroy);
}

QXL_EVENT(obj_road_event_attack_spawn_effect, Draw, 73) { row_effects::DrawSelfInGui(f); }

QXL_EVENT(obj_road_event_hit_effect, Create, 0) {
  f.Self(re_sprite) = f.Call(qxl_Script_scr_threat_get_icon, {CValue("money")});
  f.Self(re_scale) = CValue(1);
  f.Self(re_scale_goal) = CValue(2);
  f.Self(re_alpha) = CValue(1);
  f.Self(re_wh) = CValue(15);
  f.Self(re_x_offset) = CValue(0);
  f.Self(re_y_offset) = CValue(0);
  f.Self(re_tween_t) = CValue(0);
  f.Self(re_tween_time) = CValue(8);
}

QXL_EVENT(obj_road_event_hit_effect, Step, 0) {
  using namespace re_kit;
  const bool done = row_effects::Tick(f);
  const double t = Number(f.Self(re_tween_t)), d = Number(f.Self(re_tween_time));
  const double goal = Number(f.Self(re_scale_goal));
  f.Self(re_scale) = row_effects::Ease(f, recall_scr_tween_ease_in_out_back, t, 1, goal - 1, d);
  f.Self(re_alpha) = row_effects::Ease(f, recall_scr_tween_in_out_sin, t, 1, -1, d);
  const CValue offset((1 - Number(f.Self(re_scale))) * Number(f.Self(re_wh)) * 0.5);
  f.Self(re_x_offset) = offset;
  f.Self(re_y_offset) = offset;
  if (done) f.Call(refn_instance_destroy);
}

QXL_EVENT(obj_road_event_hit_effect, Draw, 73) {
  using namespace re_kit;
  f.Call(qxl_Script_scr_draw_gui_begin);
  const CValue scale = f.Self(re_scale);
  f.Call(refn_draw_sprite_ext,
         {f.Self(re_sprite), CValue(0), CValue(Number(MyBuiltin(f, "x")) + Number(f.Self(re_x_offset))),
          CValue(Number(MyBuiltin(f, "y")) + Number(f.Self(re_y_offset))), scale, scale, CValue(0), CValue(16777215),
          f.Self(re_alpha)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
