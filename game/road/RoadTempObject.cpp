// Temporary road objects: sprites on the road that scroll with it, follow the
// road line, throw splashes or bump the car where a wheel runs over them,
// animate, and remove themselves; and the two scripts that make them (on the
// road, or on a background layer).
// Invariant: an object is only made through its creation script, which sets
// every field the drawing passes read before returning it; a name that does
// not resolve to a sprite makes nothing. An object's Destroy runs once.
#include "engine/object/ObjectType.h"
#include "engine/sprite/Sprite.h"
#include "game/road/RoadScripts.h"
#include "game/road/RoadTempNames.h"

namespace road_temp {

using namespace road_kit;

// A name's index, kept from the last look-up and checked against the name
// each time (a look-up by name walks every asset of its kind; another data
// file may number them otherwise).
struct KnownIndex {
  const char* name;
  bool sprite;
  int32_t index = -1;
};
CValue Known(const CScriptFrame& f, KnownIndex& k) {
  const bool exists = k.sprite ? Sprite_Exists(k.index) : Object_Exists(k.index);
  const char* now = exists ? (k.sprite ? Sprite_GetName(k.index) : Object_GetName(k.index)) : nullptr;
  if (k.index < 0 || now == nullptr || std::strcmp(now, k.name) != 0) {
    k.index = static_cast<int32_t>(Num(f.Call(fn_asset_get_index, {CValue(k.name)}), -1));
  }
  return k.index < 0 ? CValue(k.sprite ? -1 : kNoone) : CValue(k.index);
}
KnownIndex g_road{"obj_road_controller", false}, g_splashA{"spr_road_splash_a", true},
    g_splashB{"spr_road_splash_b", true};

// Argument i, undefined when the caller left it out.
CValue Opt(const CScriptFrame& f, int32_t i) { return i < f.argc ? f.Arg(i) : CValue(); }
bool OptFlag(const CScriptFrame& f, int32_t i, bool fallback) {
  const CValue v = Opt(f, i);
  return v.IsUndefined() || v.Kind() == VALUE_UNSET ? fallback : Flag(v);
}

// A saved world names its props by sprite name: one that no longer resolves
// makes nothing, so the load goes on without it.
bool Refused(CScriptFrame& f, const CValue& sprite, const char* script) {
  if (SpriteOk(f, sprite)) return false;
  const std::string line = std::string(script) + ": no sprite " + Game_TextOf(f.Call(fn_string, {sprite}));
  f.Call(rtofn_show_debug_message, {CValue(line.c_str())});
  f.Return(CValue(kNoone));
  return true;
}

// What both members share: the sprite, its frames, the removal edge and the
// height that stands the sprite's bottom on the road line.
void Place(const CScriptFrame& f, const CValue& inst, const CValue& sprite) {
  f.Of(inst, rto_kill_x) = CValue(-std::max(480.0, SpriteW(f, sprite)));
  const double roadY = Num(Read(f, "obj_road_controller", rc_road_y));
  const double yoff = Num(f.Call(rfn_sprite_get_yoffset, {sprite}));
  f.Of(inst, rto_draw_y) = CValue(roadY - SpriteH(f, sprite) + yoff);
}

// What both members take alike: the sprite and its frames, the place, the
// loop (argument 4), the stop on the last frame (5) and the save flag (the
// argument given), then the removal edge and the height.
void Fill(const CScriptFrame& f, const CValue& inst, const CValue& sprite, int32_t saveArg) {
  f.Of(inst, rto_sprite) = sprite;
  f.Of(inst, rto_iis) = CValue(SpriteN(f, sprite));
  f.Of(inst, rc_draw_x) = Opt(f, 1);
  f.Of(inst, rto_draw_y_extra) = Opt(f, 2);
  f.Of(inst, rto_save_me) = CValue(OptFlag(f, saveArg, true));
  f.Of(inst, rto_loop) = CValue(OptFlag(f, 4, true));
  f.Of(inst, rto_animate_once) = CValue(OptFlag(f, 5, false));
  Place(f, inst, sprite);
}

bool Tagged(const CScriptFrame& f, const CValue& sprite, const char* tag) {
  return f.Call(rtofn_asset_has_tags, {sprite, CValue(tag), CValue(1)}).Bool();
}

// A sprite's size for the Step, 0 for none (asked of the sprite table first,
// which a built-in call per object and frame would double).
double Size(const CScriptFrame& f, const CValue& sprite, const CFunctionBinding& measure) {
  if (!IsNumber(sprite) || !Sprite_Exists(static_cast<int32_t>(Num(sprite, -1)))) return 0;
  return Num(f.Call(measure, {sprite}));
}

// x positions of the car's wheels over [x1, x2], -1 when none.
double Wheel(const CScriptFrame& f, double x1, double x2) {
  return Num(Game_CallByName(f, rtocall_scr_car_get_wheel_collision, {CValue(x1), CValue(x2)}), -1);
}

}  // namespace road_temp

QXL_SCRIPT(scr_create_road_temp_object) {
  using namespace road_temp;
  const CValue sprite = f.Arg(0);
  if (Refused(f, sprite, "scr_create_road_temp_object")) return;
  const bool wayBack = OptFlag(f, 6, false);
  // Sprites drawn from well above their top edge (signs, trees) go in front.
  const bool high = !Ge(Num(f.Call(rfn_sprite_get_yoffset, {sprite})), -3);
  const bool front = OptFlag(f, 3, high);
  const CValue inst = Make(f, "obj_road_temp_object");
  if (Num(inst, -1) < 0) {
    f.Return(CValue(kNoone));
    return;
  }
  Fill(f, inst, sprite, 7);
  f.Of(inst, rc_front) = CValue(front);
  f.Of(inst, rc_way_back) = CValue(wayBack);
  if (Tagged(f, sprite, "enemy_puddle")) f.Of(inst, rto_make_splash) = CValue(true);
  if (Tagged(f, sprite, "enemy_pothole")) {
    // A pothole lies in the road surface, never over the car.
    f.Of(inst, rc_front) = CValue(false);
    f.Of(inst, rto_make_bump) = CValue(true);
  }
  f.Return(inst);
}

QXL_SCRIPT(scr_create_temp_bg_object) {
  using namespace road_temp;
  const CValue sprite = f.Arg(0);
  if (Refused(f, sprite, "scr_create_temp_bg_object")) return;
  const CValue inst = Make(f, "obj_bg_temp_object");
  if (Num(inst, -1) < 0) {
    f.Return(CValue(kNoone));
    return;
  }
  Fill(f, inst, sprite, 6);
  f.Of(inst, rto_bg_layer) = Opt(f, 3);
  f.Return(inst);
}

QXL_GLOBAL_SCRIPT(scr_create_road_temp_object) {
  Global(rto_scr_create_road_temp_object) = CValue::Method(&qxl_Script_scr_create_road_temp_object, nullptr);
  Global(rto_scr_create_temp_bg_object) = CValue::Method(&qxl_Script_scr_create_temp_bg_object, nullptr);
}

QXL_EVENT(obj_road_temp_object, Create, 0) {
  using namespace road_temp;
  f.Self(rc_draw_x) = CValue(480);
  f.Self(rto_draw_y) = CValue(0);
  f.Self(rto_kill_x) = CValue(-480);
  f.Self(rto_dest_locked) = CValue(false);
  f.Self(rto_draw_y_extra) = CValue(0);
  f.Self(rto_move_speed) = CValue(0);
  f.Self(rto_alpha) = CValue(1);
  f.Self(rc_front) = CValue(false);
  f.Self(rc_way_back) = CValue(false);
  f.Self(rto_loop) = CValue(true);
  f.Self(rto_sprite) = Asset(f, "spr_road_temp_default");
  f.Self(rto_ii) = CValue(0);
  f.Self(rto_is) = CValue(0.15);
  f.Self(rto_iis) = CValue(20);
  f.Self(rto_animate_once) = CValue(false);
  f.Self(rto_animation_done) = CValue(false);
  f.Self(rto_light_animate) = CValue(false);
  f.Self(rto_save_me) = CValue(true);
  f.Self(rto_css) = CValue(false);
  f.Self(rto_make_splash) = CValue(false);
  f.Self(rto_make_bump) = CValue(false);
}

QXL_EVENT(obj_road_temp_object, Step, 0) {
  using namespace road_temp;
  const CValue road = Known(f, g_road);
  const bool haveRoad = Num(road, -1) >= 0 && f.Call(rfn_instance_exists, {road}).Bool();
  const CValue mode = haveRoad ? f.Of(road, rc_mode).Get() : CValue();
  const double speed = haveRoad ? Num(f.Of(road, rc_road_part_speed).Get()) : 0;
  const bool atPlace = IsText(mode, "destination");
  if (!B(f, rto_dest_locked) || atPlace) {
    f.Self(rc_draw_x) = CValue(R(f, rc_draw_x) + speed);
    f.Self(rc_draw_x) = CValue(R(f, rc_draw_x) + R(f, rto_move_speed));
  }
  const CValue sprite = f.Self(rto_sprite).Get();
  const double roadY = haveRoad ? Num(f.Of(road, rc_road_y).Get()) : 0;
  const double x = R(f, rc_draw_x);
  f.Self(rto_draw_y) = CValue(roadY - Size(f, sprite, rfn_sprite_get_height) + R(f, rto_draw_y_extra));
  bool gone = false;
  if (Ge(R(f, rto_kill_x), x) && IsText(mode, "road")) {
    // A road event's own spawns go; its props stay until the event is over.
    if (!Exists(f, "obj_road_event") || B(f, rto_css)) {
      f.Call(rfn_instance_destroy, {f.SelfValue()});
      gone = true;
    }
  }
  if (B(f, rto_make_splash) && !Eq(std::fabs(speed), 0)) {
    const double w = Wheel(f, x + 8, x + Size(f, sprite, rfn_sprite_get_width) - 8);
    if (!Eq(w, -1)) {
      const CValue s = f.Call(rfn_choose, {Known(f, g_splashA), Known(f, g_splashB)});
      const CValue splash =
          f.Call(qxl_Script_scr_create_road_temp_object, {s, CValue(w), CValue(0), CValue(true), CValue(false)});
      if (Num(splash, -1) >= 0) f.Of(splash, rto_is) = f.Call(rfn_choose, {CValue(0.5), CValue(0.4)});
    }
  }
  if (B(f, rto_make_bump) && haveRoad) {
    const double w = Wheel(f, x + 8, x + Size(f, sprite, rfn_sprite_get_width) - 8);
    if (!Eq(w, -1)) f.Of(road, rc_car_bump) = f.Call(rtofn_random_range, {CValue(-1), CValue(2)});
  }
  const double ii = R(f, rto_ii) + R(f, rto_is);
  f.Self(rto_ii) = CValue(ii);
  if (Ge(ii, R(f, rto_iis))) {
    f.Self(rto_ii) = CValue(0);
    if (B(f, rto_animate_once)) {
      f.Self(rto_ii) = CValue(R(f, rto_iis) - 1);
      f.Self(rto_is) = CValue(0);
      f.Self(rto_animation_done) = CValue(true);
    }
    if (!B(f, rto_loop) && !gone) f.Call(rfn_instance_destroy, {f.SelfValue()});
  }
}

QXL_EVENT(obj_road_temp_object, Destroy, 0) {
  using namespace road_temp;
  if (!B(f, rto_css) || !Exists(f, "obj_road_event")) return;
  const CValue event = Obj(f, "obj_road_event");
  f.Of(event, rto_css_current) = CValue(Num(f.Of(event, rto_css_current).Get()) - 1);
}
