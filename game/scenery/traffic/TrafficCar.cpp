// One traffic car: built from its kind in the kind table, stepped once a
// frame by its owner, drawn in layers, dropped with `destroy`.
// Invariant: a car owns one emitter and two looping sounds from the moment
// it is built; `destroy` stops both and frees the emitter, and every owner
// calls it exactly once when it lets the car go.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/scenery/traffic/TrafficKit.h"

namespace traffic_car {

using namespace traffic_kit;

CValue Pick(const CScriptFrame& f, const CVariableBinding& list, const CVariableBinding& count, int32_t kind) {
  const double n = Kind(f, count, kind).Real();
  return f.Of(List(f), list)[kind][int32_t(Irandom(f, n - 1))].Get();
}

// An extra of the kind: one entry drawn, shown with that entry's chance.
CValue Extra(const CScriptFrame& f, const CVariableBinding& list, const CVariableBinding& chance,
             const CVariableBinding& count, int32_t kind) {
  const double n = Kind(f, count, kind).Real();
  if (!(n > 0)) return CValue(-1);
  const int32_t at = int32_t(Irandom(f, n - 1));
  const CValue percent = f.Of(List(f), chance)[kind][at].Get();
  if (!f.Call(qxl_Script_scr_percent_chance, {percent}).Bool()) return CValue(-1);
  return f.Of(List(f), list)[kind][at].Get();
}

// The body's own variant for driving left, when the art has one.
CValue LeftVariant(const CScriptFrame& f, const CValue& body) {
  const std::string name = Game_TextOf(f.Call(trfn_sprite_get_name, {body})) + "_left";
  const CValue left = Asset(f, name.c_str());
  return left.Real() >= 0 ? left : body;
}

CValue PassingSound(const CScriptFrame& f, const CValue& size) {
  if (IsText(size, "small")) return Asset(f, "snd_traffic_pass_small");
  if (IsText(size, "big")) return Asset(f, "snd_traffic_pass_big");
  return Asset(f, "snd_traffic_pass_medium");
}

double Num(const CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Real(); }
void Set(const CScriptFrame& f, const CVariableBinding& field, double v) { f.Self(field) = CValue(v); }

// Both police-siren layers show only while a road event or the prison ending runs.
bool SirenShows(const CScriptFrame& f, const CValue& type) {
  if (!IsText(type, "police")) return false;
  return Game_InstanceExists(f, "obj_road_event") || Game_InstanceExists(f, "obj_prison_ending_controller");
}

void Layer(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y, double angle,
           double colour, double alpha) {
  f.Call(trfn_draw_sprite_ext, {sprite, frame, CValue(x), CValue(y), f.Self(tr_dir).Get(), CValue(1), CValue(angle),
                                CValue(colour), CValue(alpha)});
}

// The interface shader with premultiplied blending around one glow layer,
// then the pass's own state again (the lane's draw sets the same pair).
void Glow(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y, double angle,
          double alpha) {
  f.Call(trfn_shader_set, {CValue(kGuiShader)});
  f.Call(trfn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  Layer(f, sprite, frame, x, y, angle, kWhite, alpha);
  f.Call(trfn_gpu_set_blendmode, {CValue(0)});
  f.Call(trfn_shader_reset);
}

}  // namespace traffic_car

QXL_SCRIPT(struct_traffic_car_destroy) {
  f.Call(trfn_audio_stop_sound, {f.Self(tr_passing_sound).Get()});
  f.Call(trfn_audio_stop_sound, {f.Self(tr_car_sound).Get()});
  f.Call(trfn_audio_emitter_free, {f.Self(tr_audio_emitter).Get()});
}

QXL_SCRIPT(struct_traffic_car_update) {
  using namespace traffic_car;
  const CValue road = Road(f);
  const double scroll = f.Of(road, tr_road_part_speed).Real();
  const double dir = Num(f, tr_dir);
  Set(f, tr_prev_car_speed, Num(f, tr_car_speed));
  if (!f.Self(tr_static_speed).Bool()) {
    Set(f, tr_speed_t, Num(f, tr_speed_t) + 1);
    Set(f, tr_car_speed,
        Num(f, tr_car_base_speed) + std::sin(Num(f, tr_speed_t) * Num(f, tr_speed_freq)) * Num(f, tr_speed_amp));
    if (Num(f, tr_speed_t) >= 360) {
      Set(f, tr_speed_t, 0);
      Set(f, tr_speed_freq, 0.05 - f.Call(trfn_random, {CValue(0.025)}).Real());
    }
  }
  if (!f.Self(tr_move_manually).Bool()) {
    Set(f, tr_x, Num(f, tr_x) + Num(f, tr_car_speed) * dir + scroll);
  } else {
    const double layer = Num(f, tr_bg_layer);
    const double ground = layer != -1 ? f.Of(road, tr_bg_layer_speed)[int32_t(layer)].Real() : scroll;
    Set(f, tr_car_speed, Num(f, tr_x) - Num(f, tr_prev_x) - ground);
    Set(f, tr_prev_x, Num(f, tr_x));
    if (f.Self(tr_left_behind).Bool()) Set(f, tr_x, Num(f, tr_x) + scroll);
  }
  // Division by zero for a scripted car of speed 0 is kept: the pitch below
  // clamps it (an engine pitch that is not a number becomes its lowest).
  Set(f, tr_rpm, Num(f, tr_car_speed) / (Num(f, tr_car_base_speed) + Num(f, tr_speed_amp)));
  const double margin = f.Call(trfn_sprite_get_width, {Asset(f, "spr_traffic_head_glow")}).Real();
  const double x = Num(f, tr_x), w = Num(f, tr_car_w);
  f.Self(tr_on_screen) = CValue(x - w * 0.5 - margin < 480 && x + w * 0.5 + margin > 0);
  const bool exempt = dir == 1 && IsText(f.Self(tr_destroy_mode).Get(), "left");
  const CValue ahead = f.Self(tr_before_car).Get();
  if (!exempt && !(ahead == CValue(-1))) {
    const double rear = f.Of(ahead, tr_x).Real() - f.Of(ahead, tr_car_w).Real() * 0.5 * dir;
    const double front = Num(f, tr_x) + w * 0.5 * dir;
    if (std::fabs(front - rear) < 24) Set(f, tr_x, rear - 24 * dir - w * 0.5 * dir);
  }
  const int32_t kind = f.Self(tr_car_id).Int();
  Set(f, tr_y,
      f.Of(road, tr_road_y).Real() + f.Of(road, tr_cam_y).Real() + Num(f, tr_offset_y) - Num(f, tr_car_h) +
          Kind(f, tr_car_overall_yoff, kind).Real() + Num(f, tr_road_y_offset));
  if (Num(f, tr_bg_layer) == -1) {
    double e = Num(f, tr_x) + f.Of(road, tr_cam_x).Real();
    if (240 >= e - w * 0.5 && 240 < e + w * 0.5)
      e = 240;
    else if (e < 240)
      e += w * 0.5;
    else
      e -= w * 0.5;
    const double v = Num(f, tr_car_speed) * dir + scroll;
    // std::clamp keeps a NaN; the engine lowers a NaN pitch to its lowest.
    const double p = std::clamp(0.85 + 0.2 * Num(f, tr_rpm), 0.85, 1.05);
    // Without an audio device the play call hands back no sound to pitch.
    const CValue engine = f.Self(tr_car_sound).Get();
    if (!engine.IsUndefined() && engine.Real() >= 0) f.Call(trfn_audio_sound_pitch, {engine, CValue(p)});
    const CValue emitter = f.Self(tr_audio_emitter).Get();
    f.Call(trfn_audio_emitter_position, {emitter, CValue(e), CValue(135), CValue(0)});
    f.Call(trfn_audio_emitter_velocity, {emitter, CValue(v), CValue(0), CValue(0)});
  }
  Set(f, tr_wheel_angle, Num(f, tr_wheel_angle) - Num(f, tr_car_speed) * dir * 1.5);
  Set(f, tr_car_acceleration, Num(f, tr_car_speed) - Num(f, tr_prev_car_speed));
  Set(f, tr_car_angle_goal, Num(f, tr_car_acceleration) * 2 * dir);
  const double angle = Num(f, tr_car_angle) + Num(f, tr_car_angle_goal) - Num(f, tr_car_angle) * 0.1;
  const double max = Num(f, tr_car_angle_max);
  Set(f, tr_car_angle, std::clamp(angle, -max, max));
}

QXL_SCRIPT(struct_traffic_car_draw) {
  using namespace traffic_car;
  const double baseline = ArgOr(f, 0, CValue(-1)).Real();
  const bool silhouette = ArgOr(f, 1, CValue(false)).Bool();
  const bool lights = ArgOr(f, 2, CValue(false)).Bool();
  if (!f.Self(tr_on_screen).Bool() && baseline == -1) return;
  // Every pass draws every car: the kind table and the road are looked up
  // once a car, and the siren's art only for a car that shows one.
  const CValue road = Road(f), list = List(f);
  const int32_t kind = f.Self(tr_car_id).Int();
  const double dx = Num(f, tr_x) + f.Of(road, tr_cam_x).Real() + f.Of(road, tr_cool_cam_x).Real();
  double dy = Num(f, tr_y);
  if (baseline != -1)
    dy = baseline + Num(f, tr_offset_y) - Num(f, tr_car_h) + Kind(f, list, tr_car_overall_yoff, kind).Real();
  const double c = silhouette ? kBlack : kWhite;
  const CValue ii = f.Self(tr_ii).Get();
  const double dir = Num(f, tr_dir), angle = Num(f, tr_car_angle), by = dy + Num(f, tr_car_bump);
  const double ox = Num(f, tr_offset_x), oy = Num(f, tr_offset_y);
  const CValue type = Kind(f, list, tr_car_type, kind);
  auto body = [&](const CVariableBinding& field, double alpha) {
    Layer(f, f.Self(field).Get(), ii, dx, by, angle, c, alpha);
  };
  body(tr_bg_sprite, 1);
  // The shadow keeps to the road line, also in the silhouette pass.
  const double w = Num(f, tr_car_w), roadY = f.Of(road, tr_road_y).Real();
  double sx1 = dx - w * 0.5 + 20;
  const double sw = w - 40, sy = roadY - 1;
  double sx2 = sx1 + sw;
  sx1 += angle;
  sx2 += angle;
  f.Call(trfn_draw_set_colour, {Global(tr_MENU_COL).Get()});
  f.Call(trfn_draw_set_alpha, {CValue(0.25)});
  f.Call(trfn_draw_rectangle, {CValue(sx1 + 8), CValue(sy), CValue(sx2 - 8), CValue(sy + 2), CValue(false)});
  f.Call(trfn_draw_rectangle, {CValue(sx1), CValue(sy + 1), CValue(sx2), CValue(sy + 1), CValue(false)});
  f.Call(trfn_draw_set_alpha, {CValue(1)});
  const CValue wheel = f.Self(tr_wheel_sprite).Get();
  const double wheelAngle = Num(f, tr_wheel_angle);
  auto wheelAt = [&](double wx, double wy) {
    Layer(f, wheel, ii, dx - ox * dir + wx * dir, dy - oy + wy, wheelAngle, c, 1);
  };
  wheelAt(Num(f, tr_wheel_front_x), Num(f, tr_wheel_front_y));
  wheelAt(Num(f, tr_wheel_back_x), Num(f, tr_wheel_back_y));
  if (IsText(type, "semitruck"))
    wheelAt(f.Of(list, tr_car_wheel_extra_st_x).Real(), f.Of(list, tr_car_wheel_extra_st_y).Real());
  body(tr_sprite, 1);
  if (f.Self(tr_draw_driver).Bool()) body(tr_driver_sprite, 1);
  if (!(f.Self(tr_extra_sprite_inner).Get() == CValue(-1))) body(tr_extra_sprite_inner, 1);
  if (!(f.Self(tr_window_sprite).Get() == CValue(-1))) body(tr_window_sprite, 0.6);
  if (!(f.Self(tr_extra_sprite_outer).Get() == CValue(-1))) {
    // The outer extra takes the layer colour; like the siren it puts back the
    // lane pass's shader and blend afterwards, so later cars draw the same.
    f.Call(trfn_shader_set, {CValue(kGuiShader)});
    f.Call(trfn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
    body(tr_extra_sprite_outer, 1);
    f.Call(trfn_gpu_set_blendmode, {CValue(0)});
    f.Call(trfn_shader_reset);
  }
  const bool siren = SirenShows(f, type);
  CValue sirenSprite, sirenGlow, sirenFrame, glowFrame;
  if (siren) {
    sirenSprite = Asset(f, "spr_traffic_siren");
    sirenGlow = Asset(f, "spr_traffic_siren_glow");
    sirenFrame = f.Of(list, tr_police_siren_ii).Get();
    glowFrame = f.Of(list, tr_police_siren_light_ii).Get();
    Layer(f, sirenSprite, sirenFrame, dx, by, angle, kWhite, 1);
    Glow(f, sirenGlow, glowFrame, dx, by, angle, 0.5);
  }
  if (lights) {
    Layer(f, Asset(f, "spr_traffic_head_glow"), CValue(0),
          dx - ox * dir + Kind(f, list, tr_car_light_x, kind).Real() * dir,
          dy - oy + Kind(f, list, tr_car_light_y, kind).Real(), 0, kWhite, 1);
    Layer(f, Asset(f, "spr_traffic_tail_glow"), CValue(0),
          dx - ox * dir + Kind(f, list, tr_car_back_light_x, kind).Real() * dir,
          dy - oy + Kind(f, list, tr_car_back_light_y, kind).Real(), 0, kWhite, 1);
    if (siren) {
      Layer(f, sirenSprite, sirenFrame, dx, by, angle, kWhite, 1);
      Layer(f, sirenGlow, glowFrame, dx, by, angle, kWhite, 1);
    }
  }
}

QXL_CONSTRUCTOR(struct_traffic_car) {
  using namespace traffic_car;
  const int32_t kind = f.Arg(0).Int();
  const double speed = f.Arg(3).Real(), dir = f.Arg(2).Real();
  const CValue road = Road(f);
  f.Self(tr_car_id) = f.Arg(0);
  Set(f, tr_road_y_offset, 0);
  Set(f, tr_bg_layer, -1);
  Set(f, tr_before_car, -1);
  f.Self(tr_x) = f.Arg(1);
  Set(f, tr_y, f.Of(road, tr_road_y).Real() + f.Of(road, tr_cam_y).Real());
  f.Self(tr_prev_x) = f.Arg(1);
  f.Self(tr_draw_driver) = CValue(true);
  Set(f, tr_rpm, 0);
  const CValue body = Call(f, Kind(f, tr_car_sprite_list, kind), tr_get_from_rarity);
  f.Self(tr_sprite) = body;
  f.Self(tr_offset_x) = f.Call(trfn_sprite_get_xoffset, {body});
  f.Self(tr_offset_y) = f.Call(trfn_sprite_get_yoffset, {body});
  Set(f, tr_ii, 0);
  f.Self(tr_bg_sprite) = Kind(f, tr_car_bg_sprite, kind);
  f.Self(tr_wheel_sprite) = Pick(f, tr_car_wheel_sprite, tr_car_wheel_sprites, kind);
  f.Self(tr_window_sprite) = Pick(f, tr_car_window_sprite, tr_car_window_sprites, kind);
  f.Self(tr_driver_sprite) = Pick(f, tr_car_driver_sprite, tr_car_driver_sprites, kind);
  f.Self(tr_extra_sprite_inner) =
      Extra(f, tr_extra_sprite_inner, tr_extra_sprite_inner_chance, tr_extra_sprites_inner, kind);
  f.Self(tr_extra_sprite_outer) =
      Extra(f, tr_extra_sprite_outer, tr_extra_sprite_outer_chance, tr_extra_sprites_outer, kind);
  f.Self(tr_wheel_front_x) = Kind(f, tr_car_wheel_front_x, kind);
  f.Self(tr_wheel_front_y) = Kind(f, tr_car_wheel_front_y, kind);
  f.Self(tr_wheel_back_x) = Kind(f, tr_car_wheel_back_x, kind);
  f.Self(tr_wheel_back_y) = Kind(f, tr_car_wheel_back_y, kind);
  Set(f, tr_wheel_angle, 0);
  Set(f, tr_car_angle, 0);
  Set(f, tr_car_angle_goal, 0);
  Set(f, tr_car_angle_max, 2.5);
  Set(f, tr_car_bump, 0);
  f.Self(tr_car_w) = f.Call(trfn_sprite_get_width, {body});
  f.Self(tr_car_h) = f.Call(trfn_sprite_get_height, {body});
  Set(f, tr_speed_t, Irandom(f, 60));
  Set(f, tr_speed_freq, 0.05 - f.Call(trfn_random, {CValue(0.025)}).Real());
  Set(f, tr_speed_amp, speed * 0.5);
  Set(f, tr_car_base_speed, speed);
  f.Self(tr_static_speed) = f.Call(trfn_choose, {CValue(false), CValue(false), CValue(false), CValue(true)});
  f.Self(tr_on_screen) = CValue(false);
  f.Self(tr_destroy_mode) = CValue("none");
  const CValue type = Kind(f, tr_car_type, kind);
  const bool semi = IsText(type, "semitruck");
  if (semi) Set(f, tr_car_angle_max, 0.5);
  f.Self(tr_dir) = f.Arg(2);
  Set(f, tr_car_speed, speed);
  Set(f, tr_prev_car_speed, speed);
  if (semi) {
    const CValue trailers = f.Of(List(f), dir == 1 ? tr_semitruck_lorry_list_normal : tr_semitruck_lorry_list_flipped);
    f.Self(tr_extra_sprite_inner) = Call(f, trailers, tr_get);
  }
  // Size and origin stay those of the body drawn above.
  if (dir == -1 && (IsText(type, "workvan") || IsText(type, "transport_truck") || IsText(type, "taxi")))
    f.Self(tr_sprite) = LeftVariant(f, body);
  f.Self(tr_move_manually) = CValue(false);
  f.Self(tr_left_behind) = CValue(false);
  const CValue emitter = f.Call(trfn_audio_emitter_create);
  f.Self(tr_audio_emitter) = emitter;
  const CValue sound = Game_ObjectIndex(f, "obj_sound_controller");
  const CValue bus = Game_CallByName(f, trcall_scr_sound_get_bus_id, {"oc"});
  if (!bus.IsUndefined() && Game_InstanceExists(f, "obj_sound_controller"))
    f.Call(trfn_audio_emitter_bus, {emitter, f.Of(sound, tr_audio_bus)[bus.Int()].Get()});
  f.Call(trfn_audio_emitter_falloff, {emitter, CValue(100), CValue(400), CValue(1)});
  f.Call(trfn_audio_emitter_position,
         {emitter, CValue(f.Arg(1).Real() + f.Of(road, tr_cam_x).Real()), CValue(135), CValue(0)});
  f.Self(tr_passing_sound) =
      f.Call(trfn_audio_play_sound_on, {emitter, PassingSound(f, Kind(f, tr_car_size, kind)), CValue(true), CValue(2)});
  f.Self(tr_car_sound) =
      f.Call(trfn_audio_play_sound_on, {emitter, Kind(f, tr_car_sound, kind), CValue(true), CValue(2)});
  f.Self(tr_destroy) = f.Method(&qxl_Script_struct_traffic_car_destroy);
  f.Self(tr_update) = f.Method(&qxl_Script_struct_traffic_car_update);
  f.Self(tr_draw) = f.Method(&qxl_Script_struct_traffic_car_draw);
}

TR_BIND_SCRIPT(struct_traffic_car)
