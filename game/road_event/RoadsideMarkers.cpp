// The upcoming-event marker pinned to an edge of the view while its
// encounter runs, bobbing and fading out at the end, and the turn-start
// banner that zooms in, lingers stretching, and fades (nothing creates it
// yet: the encounter announces its phases with its own phase text).
// Invariants: the marker is gone on the step its alpha reaches 0; the banner
// lives 90 steps, a new mode's first step falling in the step that ends
// the previous one.
#include <cmath>

#include "engine/script/builtins/MiscBuiltins.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventStepNames.h"

namespace roadside_markers {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
// Reads, adds and writes back, so the field must already hold its starting value from Create.
void Add(const CScriptFrame& f, const CVariableBinding& name, double d) { f.Self(name) = CValue(Num(f, name) + d); }
double Ease(const CScriptFrame& f, const CVariableBinding& curve, double t, double start, double change, double d) {
  return Number(Call(f, curve, {CValue(t), CValue(start), CValue(change), CValue(d)}));
}

}  // namespace roadside_markers

QXL_EVENT(obj_re_upcoming, Create, 0) {
  using namespace roadside_markers;
  // The parent's Create runs first, so the values below win over any it sets for the same fields.
  event_inherited_direct(Script_Instance(f.self), Script_Instance(f.other));
  f.Self(re_sprite) = Obj(f, "spr_re_upcoming");
  f.Self(rq_front) = CValue(true);
  f.Self(rq_pos) = CValue("right");
  f.Self(rq_ii) = CValue(0);
  f.Self(re_is) = CValue(0.15);
  f.Self(rq_iis) = CValue(1);
  f.Self(rq_wob_t) = CValue(0);
  f.Self(rq_wob_amp) = CValue(1);
  f.Self(rq_wob_freq) = CValue(0.05);
  f.Self(rq_wob_y) = CValue(0);
  f.Self(re_tween_out) = CValue(false);
  f.Self(rq_tween_out_t) = CValue(0);
  f.Self(rq_tween_out_time) = CValue(40);
}

QXL_EVENT(obj_re_upcoming, Step, 0) {
  using namespace roadside_markers;
  Add(f, rq_wob_t, 1);
  // With the starting values this swings between -1 and 1, one full swing taking about 126 steps
  // (2 pi / 0.05).
  f.Self(rq_wob_y) = CValue(std::sin(Num(f, rq_wob_t) * Num(f, rq_wob_freq)) * Num(f, rq_wob_amp));
  const double zx = Number(Read(f, "obj_camera", rq_zoom_x)), zw = Number(Read(f, "obj_camera", rq_zoom_w));
  const CValue sprite = f.Self(re_sprite);
  // The handle is checked before sprite_exists is asked, and a missing sprite counts as width 0,
  // so the position can still be worked out.
  const bool art = ((IsNumber(sprite) && sprite.Real() >= 0) || sprite.Kind() == VALUE_REF) &&
                   f.Call(refn_sprite_exists, {sprite}).Bool();
  if (Is(f.Self(rq_pos), "right")) {
    // Leaves 8 units of the sprite beyond the view's right edge. A view at 0 with width 480 and a
    // sprite 32 wide give 456, so the sprite ends at 488. The left case mirrors this.
    f.Self(rq_draw_x) = CValue(zx + zw - (art ? Number(f.Call(refn_sprite_get_width, {sprite})) : 0) + 8);
  } else if (Is(f.Self(rq_pos), "left")) {
    f.Self(rq_draw_x) = CValue(zx - 8);
  }
  Add(f, rq_ii, Num(f, re_is));
  // At 0.15 a step, the seventh addition reaches 1.05 and the frame counter starts again from 0,
  // dropping the excess.
  if (Num(f, rq_ii) >= Num(f, rq_iis)) f.Self(rq_ii) = CValue(0);
  if (Flag(f.Self(re_tween_out))) {
    Add(f, rq_tween_out_t, 1);
    // Falls from 1 by 1/40 a step, so it is 0.5 after 20 steps and 0 after 40.
    f.Self(re_alpha) =
        CValue(Ease(f, recall_scr_tween_in_lin, Num(f, rq_tween_out_t), 1, -1, Num(f, rq_tween_out_time)));
    if (Num(f, re_alpha) <= 0) {
      f.Call(refn_instance_destroy);
      // Destroying the instance does not stop the running event, so the return does.
      return;
    }
  }
  // Tested after the fade, so a blackout seen now starts fading the marker on the next step.
  // Nothing here turns the flag off again, so the fade finishes even if the blackout goes away.
  if (Exists(f, "obj_black_out")) f.Self(re_tween_out) = CValue(true);
}

QXL_EVENT(obj_turn_start_effect, Create, 0) {
  using namespace roadside_markers;
  const std::pair<const CVariableBinding*, CValue> values[] = {
      {&re_mode, CValue("intro")},        {&rq_text, CValue("Player Phase")},
      {&rq_text_x, CValue(240)},          {&rq_text_y, CValue(135)},
      {&rq_text_alpha, CValue(0)},        {&rq_text_size_start, CValue(6)},
      {&rq_text_size_goal, CValue(1)},    {&rq_text_size, CValue(6)},
      {&rq_tween_in_t, CValue(0)},        {&rq_tween_in_time, CValue(12)},
      {&rq_linger_t, CValue(0)},          {&rq_linger_time, CValue(60)},
      {&rq_linger_stretch_x, CValue(0)},  {&rq_linger_stretch_goal, CValue(0.2)},
      {&rq_tween_out_t, CValue(0)},       {&rq_tween_out_time, CValue(20)},
      {&rq_text_color, CValue(14416637)}, {&rq_ol_color, CValue(1906446)},
  };
  for (const auto& [name, value] : values) f.Self(*name) = value;
  // Gives the outro the same stretching speed as the linger: 0.2 * 20 / 60 is about 0.067, or 0.2
  // / 60 a step in both. It reads fields set by the loop above, so it must come after it.
  f.Self(rq_fade_out_stretch_goal) =
      CValue(Num(f, rq_linger_stretch_goal) * Num(f, rq_tween_out_time) / Num(f, rq_linger_time));
}

QXL_EVENT(obj_turn_start_effect, Step, 0) {
  using namespace roadside_markers;
  // The modes are tested in order without else, so two steps are shared between neighbours: 12 +
  // 60 + 20 - 2 = 90.
  if (Is(f.Self(re_mode), "intro")) {
    Add(f, rq_tween_in_t, 1);
    const double t = Num(f, rq_tween_in_t), d = Num(f, rq_tween_in_time);
    // The change passed is goal minus start, 1 - 6 = -5, so the text shrinks onto the screen while
    // its alpha rises.
    f.Self(rq_text_size) = CValue(Ease(f, recall_scr_tween_in_out_sin, t, Num(f, rq_text_size_start),
                                       Num(f, rq_text_size_goal) - Num(f, rq_text_size_start), d));
    f.Self(rq_text_alpha) = CValue(Ease(f, recall_scr_tween_in_lin, t, 0, 1, d));
    if (t >= d) {
      f.Self(re_mode) = CValue("linger");
      f.Self(rq_tween_in_t) = CValue(0);
    }
  }
  if (Is(f.Self(re_mode), "linger")) {
    Add(f, rq_linger_t, 1);
    f.Self(rq_linger_stretch_x) = CValue(Ease(f, recall_scr_tween_in_lin, Num(f, rq_linger_t), 0,
                                              Num(f, rq_linger_stretch_goal), Num(f, rq_linger_time)));
    if (Num(f, rq_linger_t) >= Num(f, rq_linger_time)) f.Self(re_mode) = CValue("outro");
  }
  if (Is(f.Self(re_mode), "outro")) {
    Add(f, rq_tween_out_t, 1);
    const double t = Num(f, rq_tween_out_t), d = Num(f, rq_tween_out_time);
    // Starts from the value where the linger stopped and adds the outro's share, so the width goes
    // on from 0.2 to about 0.267 without a jump.
    f.Self(rq_linger_stretch_x) = CValue(
        Ease(f, recall_scr_tween_in_lin, t, Num(f, rq_linger_stretch_goal), Num(f, rq_fade_out_stretch_goal), d));
    f.Self(rq_text_alpha) = CValue(Ease(f, recall_scr_tween_in_lin, t, 1, -1, d));
    if (t >= d) f.Call(refn_instance_destroy);
  }
}

QXL_EVENT(obj_turn_start_effect, Draw, 73) {
  using namespace roadside_markers;
  // Returns before the GUI drawing begins, so the begin and end calls stay paired.
  if (!Exists(f, "obj_world_drawer")) return;  // no interface surface to draw into
  Call(f, rqcall_scr_draw_gui_begin);
  f.Call(refn_draw_set_colour, {f.Self(rq_text_color)});
  // Centre and middle alignment make the text's position its centre, so it scales and stretches
  // evenly to both sides.
  f.Call(refn_draw_set_halign, {CValue(1)});
  f.Call(refn_draw_set_valign, {CValue(1)});
  const CValue font = Obj(f, "fnt_re_window_title");  // the heading font doubles as the banner's
  // A negative number means the font was not found; the font already set then stays in use.
  if (!(IsNumber(font) && font.Real() < 0)) f.Call(rqfn_draw_set_font, {font});
  f.Call(rqfn_draw_set_alpha, {f.Self(rq_text_alpha)});
  // The stretch is added to the horizontal scale alone, so the banner widens while its height
  // stays at the text size.
  Call(f, rqcall_scr_draw_text_transformed_outline,
       {f.Self(rq_text_x), f.Self(rq_text_y), f.Self(rq_text),
        CValue(Num(f, rq_text_size) + Num(f, rq_linger_stretch_x)), f.Self(rq_text_size), CValue(0),
        f.Self(rq_text_color), f.Self(rq_ol_color)});
  // Alpha is shared drawing state, so leaving it lowered would fade whatever is drawn next.
  f.Call(rqfn_draw_set_alpha, {CValue(1)});
  Call(f, rqcall_scr_draw_gui_end);
}
