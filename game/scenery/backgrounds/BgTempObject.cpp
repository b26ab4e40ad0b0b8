// A background prop (obj_bg_temp_object): one sprite standing on a parallax
// layer. Each step it moves with its layer (a destination-locked prop only
// at a destination), sits on the layer's horizon, and ends past kill_x on
// the road while no road event runs, or at the end of a non-looping animation.
// It starts with the road objects' default sprite.
// Invariant: draw_y is the horizon placement after every step, whatever the
// creator gave it.
#include "game/scenery/weather/AtmosKit.h"

QXL_EVENT(obj_bg_temp_object, Create, 0) {
  f.Self(at_sprite) = atmos::Asset(f, "spr_road_temp_default");
  f.Self(at_draw_x) = CValue(480);
  f.Self(at_draw_y) = CValue(0);
  f.Self(at_draw_y_extra) = CValue(0);
  f.Self(at_kill_x) = CValue(-480);
  f.Self(at_bg_layer) = CValue(7);
  f.Self(at_save_me) = CValue(true);
  f.Self(at_dest_locked) = CValue(false);
  f.Self(at_alpha) = CValue(1);
  f.Self(at_loop) = CValue(true);
  f.Self(at_ii) = CValue(0);
  f.Self(at_is) = CValue(0.15);
  f.Self(at_iis) = CValue(20);
  f.Self(at_animate_once) = CValue(false);
  f.Self(at_animation_done) = CValue(false);
  f.Self(at_front) = CValue(false);
  f.Self(at_way_back) = CValue(false);
  f.Self(at_make_splash) = CValue(false);
  f.Self(at_make_bump) = CValue(false);
}

namespace bg_prop {

// A field of the road controller, undefined when it has none (yet).
CValue Field(const CScriptFrame& f, const CValue& road, const CVariableBinding& b) {
  if (!atmos::Exists(f, road)) return CValue();
  if (!f.Call(afn_variable_instance_exists, {road, CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Of(road, b).Get();
}

// Element i of an array, undefined when the value is no array or i is out of range.
CValue Element(const CValue& array, int32_t i) { return i >= 0 && i < array.Length() ? array[i] : CValue(); }

}  // namespace bg_prop

QXL_EVENT(obj_bg_temp_object, Step, 0) {
  using namespace atmos;
  using bg_prop::Element;
  using bg_prop::Field;
  const CValue road = Road(f);
  const CValue mode = Field(f, road, at_mode);
  const double at = Num(f.Self(at_bg_layer).Get(), -1);
  const int32_t layer = at >= 0 && at < 10 ? int32_t(at) : -1;
  // A road controller without layer tables (a scene not set up) neither moves nor places the prop.
  const CValue speed = Element(Field(f, road, at_bg_layer_speed), layer);
  const CValue horizon = Element(Field(f, road, at_bg_layer_horizon_y), layer);
  if (!(f.Self(at_dest_locked).Bool() && !IsText(mode, "destination")) && IsNumber(speed)) {
    f.Self(at_draw_x) += CValue(Num(Field(f, road, at_road_part_speed))) * speed;
  }
  if (IsNumber(horizon)) {
    f.Self(at_draw_y) = horizon - CValue(SpriteH(f, f.Self(at_sprite).Get())) + f.Self(at_draw_y_extra).Get();
  }
  if (CValue(f.Self(at_draw_x)) <= CValue(f.Self(at_kill_x)) && IsText(mode, "road") && !Exists(f, EventObj(f))) {
    f.Call(afn_instance_destroy);
    return;
  }
  f.Self(at_ii) += f.Self(at_is).Get();
  if (CValue(f.Self(at_ii)) >= CValue(f.Self(at_iis))) {
    f.Self(at_ii) = CValue(0);
    if (f.Self(at_animate_once).Bool()) {
      f.Self(at_ii) = CValue(f.Self(at_iis)) - 1;
      f.Self(at_is) = CValue(0);
      f.Self(at_animation_done) = CValue(true);
    }
    if (!f.Self(at_loop).Bool()) f.Call(afn_instance_destroy);
  }
}
