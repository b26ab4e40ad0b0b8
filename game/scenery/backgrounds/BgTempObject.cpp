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

QXL_EVENT(obj_bg_temp_object, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f);
  const CValue mode = Read(f, road, at_mode);
  const int32_t layer = f.Self(at_bg_layer).Int();
  if (!(f.Self(at_dest_locked).Bool() && !IsText(mode, "destination")) && Exists(f, road)) {
    f.Self(at_draw_x) += CValue(f.Of(road, at_road_part_speed)) * f.Of(road, at_bg_layer_speed)[layer].Get();
  }
  if (Exists(f, road)) {
    f.Self(at_draw_y) = CValue(f.Of(road, at_bg_layer_horizon_y)[layer].Get()) -
                        CValue(SpriteH(f, f.Self(at_sprite).Get())) + f.Self(at_draw_y_extra).Get();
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
