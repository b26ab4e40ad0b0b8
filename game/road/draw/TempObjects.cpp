// The temporary road and background objects' drawing: three road passes by
// depth (way back, back, front), the background pass of one layer, and the
// scripts that draw one instance. Eight kinds of road actor add parts of
// their own (offsets, legs, wheels, bodies, windows, exhausts and lights).
// Invariant: a pass takes the instances once before its loop and draws in
// the engine's order; wheels are drawn opaque, unscaled and without the
// vertical shift whatever the instance's alpha, blend or shake.
#include "game/road/draw/DrawKit.h"

namespace road_temp_draw {

using namespace road_draw;

namespace {

// What every object of a pass shares: the actors' object indices (name
// look-ups scan the objects, so they are made once a pass) and the view.
struct Pass {
  double tractor, epa, cyclist, biker, bird, falcon, deer, upcoming;
  double camX, coolX, camY;
  explicit Pass(const CScriptFrame& f) {
    auto index = [&](const char* name) { return Num(Obj(f, name), -1); };
    tractor = index("obj_tractor");
    epa = index("obj_epa");
    cyclist = index("obj_cyclist");
    biker = index("obj_biker");
    bird = index("obj_bird");
    falcon = index("obj_falcon");
    deer = index("obj_deer");
    upcoming = index("obj_re_upcoming");
    const CValue road = Find(f, "obj_road_controller", 0);
    camX = Num(Field(f, road, rd_cam_x));
    coolX = Num(Field(f, road, rd_cool_cam_x));
    camY = Num(Field(f, road, rd_cam_y));
  }
};

bool Is(double kind, double object) { return object >= 0 && kind == object; }

// The sprite with the instance's own scale, angle, blend and alpha.
void Own(const CScriptFrame& f, const CValue& o, const CValue& sprite, const CValue& frame, double x, double y) {
  if (!Real(sprite)) return;
  f.Call(rdf_draw_sprite_ext,
         {sprite, frame, CValue(x), CValue(y), Builtin(f, o, "image_xscale"), Builtin(f, o, "image_yscale"),
          Builtin(f, o, "image_angle"), Builtin(f, o, "image_blend"), Field(f, o, rd_alpha)});
}

void Wheel(const CScriptFrame& f, const CValue& sprite, double x, double y, double angle) {
  SprExt(f, sprite, CValue(0), x, y, 1, 1, angle, CValue(kWhite), 1);
}

// Both wheels from a base point: back at the wheel angle, the front one
// turned by `turn` degrees against it.
void Wheels(const CScriptFrame& f, const CValue& o, const CValue& back, const CValue& front, double bx, double by,
            double turn) {
  const double ox = FNum(f, o, rd_xoff), oy = FNum(f, o, rd_yoff), angle = FNum(f, o, rd_wheel_angle);
  Wheel(f, back, bx - ox + FNum(f, o, rd_back_wheel_x), by - oy + FNum(f, o, rd_back_wheel_y), angle);
  Wheel(f, front, bx - ox + FNum(f, o, rd_front_wheel_x), by - oy + FNum(f, o, rd_front_wheel_y), angle + turn);
}

double Rounded(const CScriptFrame& f, double v) { return Num(f.Call(rdf_round, {CValue(v)})); }

void RoadObject(const CScriptFrame& f, const Pass& p, const CValue& o) {
  const double kind = Num(Builtin(f, o, "object_index"), -1);
  double yShift = p.camY;
  const bool tractor = Is(kind, p.tractor), epa = Is(kind, p.epa);
  const bool cyclist = Is(kind, p.cyclist), biker = Is(kind, p.biker);
  if (tractor || epa) yShift = -Rounded(f, Num(f.Call(rdf_random, {CValue(1)})));
  double xShift = 0;
  if (Is(kind, p.bird)) xShift = FNum(f, o, rd_x_origin_point);
  if (Is(kind, p.falcon)) xShift = FNum(f, o, rd_x_wob);
  if (Is(kind, p.deer)) xShift = FNum(f, o, rd_x_extra);
  if (Is(kind, p.upcoming)) yShift = FNum(f, o, rd_wob_y);
  const double cam = p.camX + p.coolX;
  const double dx = FNum(f, o, rd_draw_x), dy = FNum(f, o, rd_draw_y);
  if (cyclist) {
    xShift = FNum(f, o, rd_x_extra);
    Own(f, o, Field(f, o, rd_leg_sprite), Field(f, o, rd_ii), cam + dx + xShift, dy + yShift);
  }
  if (biker || epa) {
    xShift = FNum(f, o, rd_x_extra);
    const double bx = Rounded(f, cam + dx + xShift), by = Rounded(f, dy);
    if (epa) {
      Spr(f, Field(f, o, rd_bg_sprite), CValue(0), bx, by + yShift);
      Spr(f, Field(f, o, rd_driver_sprite), Field(f, o, rd_driver_ii), bx, by + yShift);
      Wheels(f, o, Field(f, o, rd_wheel_sprite), Field(f, o, rd_wheel_sprite), bx, by, 180);
    } else {
      Wheels(f, o, Field(f, o, rd_back_wheel_sprite), Field(f, o, rd_front_wheel_sprite), bx, by, 180);
      Spr(f, Field(f, o, rd_body_sprite), CValue(0), bx, by);
    }
  }
  Own(f, o, Field(f, o, rd_sprite), Field(f, o, rd_ii), Rounded(f, cam + dx + xShift), dy + yShift);
  if (tractor) {
    const double bx = cam + dx + xShift, by = dy;
    Wheels(f, o, Field(f, o, rd_back_wheel_sprite), Field(f, o, rd_front_wheel_sprite), bx, by, 0);
    Spr(f, Field(f, o, rd_window_sprite), CValue(0), bx, by + yShift);
    Spr(f, Field(f, o, rd_extra_sprite), CValue(0), bx, by + yShift);
  } else if (cyclist) {
    const double bx = Rounded(f, cam + dx + xShift), by = Rounded(f, dy);
    Wheels(f, o, Field(f, o, rd_back_wheel_sprite), Field(f, o, rd_front_wheel_sprite), bx, by, 180);
  } else if (epa) {
    xShift = FNum(f, o, rd_x_extra);
    const double bx = Rounded(f, cam + dx + xShift), by = Rounded(f, dy);
    Spr(f, Field(f, o, rd_exhaust_sprite), Field(f, o, rd_exhaust_ii), bx + FNum(f, o, rd_exhaust_x),
        by + FNum(f, o, rd_exhaust_y) + yShift);
    Spr(f, Field(f, o, rd_neon_sprite), Field(f, o, rd_neon_ii), bx + FNum(f, o, rd_neon_x),
        by + FNum(f, o, rd_neon_y) + yShift);
  }
}

void BgObject(const CScriptFrame& f, const CValue& o) {
  const CValue road = Find(f, "obj_road_controller", 0);
  const CValue layer = Field(f, o, rd_bg_layer);
  const CValue speeds = Field(f, road, rd_bg_layer_speed);
  const int32_t l = int32_t(Num(layer, -1));
  const double k = (l >= 0 && l < speeds.Length()) ? Num(speeds[l]) : 0;  // no factor yet: at rest
  const double camY = Num(Field(f, road, rd_cam_y));
  const double ty = camY * k;
  const double bx = Num(Field(f, road, rd_cam_x)) * k + Num(Field(f, road, rd_cool_cam_x)) * k;
  const bool known = l >= 0 && l < speeds.Length();
  const double hy = camY + (known ? Num(Run(f, rdc_scr_bg_calc_parallax_y, {layer})) : 0);
  Own(f, o, Field(f, o, rd_sprite), Field(f, o, rd_ii), Rounded(f, bx + FNum(f, o, rd_draw_x)),
      hy + FNum(f, o, rd_draw_y) + ty);
}

enum class Depth { WayBack, Back, Front };

void DepthPass(const CScriptFrame& f, Depth depth) {
  if (!Exists(f, "obj_road_temp_object")) return;
  const Pass p(f);
  for (const CValue& o : Instances(f, "obj_road_temp_object")) {
    const bool front = Flag(Field(f, o, rd_front)), wayBack = Flag(Field(f, o, rd_way_back));
    const bool drawn = depth == Depth::WayBack ? wayBack : depth == Depth::Front ? front : (!front && !wayBack);
    if (drawn) RoadObject(f, p, o);
  }
}

}  // namespace

}  // namespace road_temp_draw

QXL_SCRIPT(scr_draw_road_temp_objects_way_back) { road_temp_draw::DepthPass(f, road_temp_draw::Depth::WayBack); }
QXL_SCRIPT(scr_draw_road_temp_objects_back) { road_temp_draw::DepthPass(f, road_temp_draw::Depth::Back); }
QXL_SCRIPT(scr_draw_road_temp_objects_front) { road_temp_draw::DepthPass(f, road_temp_draw::Depth::Front); }
QXL_SCRIPT(scr_draw_road_temp_object_actual) { road_temp_draw::RoadObject(f, road_temp_draw::Pass(f), f.Arg(0)); }
QXL_SCRIPT(scr_draw_bg_temp_objects) {
  using namespace road_temp_draw;
  if (!Exists(f, "obj_bg_temp_object")) return;
  const CValue layer = f.Arg(0);
  for (const CValue& o : Instances(f, "obj_bg_temp_object")) {
    if (Field(f, o, rd_bg_layer) == layer) BgObject(f, o);
  }
}
QXL_SCRIPT(scr_draw_bg_temp_object_actual) { road_temp_draw::BgObject(f, f.Arg(0)); }

// One binder for the family's six names.
QXL_GLOBAL_SCRIPT(scr_draw_road_temp_objects) {
  ::Global(rdc_scr_draw_road_temp_objects_way_back) =
      CValue::Method(&qxl_Script_scr_draw_road_temp_objects_way_back, nullptr);
  ::Global(rdc_scr_draw_road_temp_objects_back) = CValue::Method(&qxl_Script_scr_draw_road_temp_objects_back, nullptr);
  ::Global(rdc_scr_draw_road_temp_objects_front) =
      CValue::Method(&qxl_Script_scr_draw_road_temp_objects_front, nullptr);
  ::Global(rdc_scr_draw_road_temp_object_actual) =
      CValue::Method(&qxl_Script_scr_draw_road_temp_object_actual, nullptr);
  ::Global(rdc_scr_draw_bg_temp_objects) = CValue::Method(&qxl_Script_scr_draw_bg_temp_objects, nullptr);
  ::Global(rdc_scr_draw_bg_temp_object_actual) = CValue::Method(&qxl_Script_scr_draw_bg_temp_object_actual, nullptr);
}
