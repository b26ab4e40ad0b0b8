// What the road actors share: their bindings (ra_ for variables, rafn_ for
// built-ins, racall_ for scripts of other parts called by their global
// names) and small helpers over the road controller, sprites and chance.
// Invariants: a read of the road controller never raises when it is missing
// (it reads as 0 / undefined), except where a caller asks for the strict
// read; asset and object indices are looked up by name once and checked
// against the name on every later use, so a data file that numbers them
// otherwise still resolves.
#pragma once

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/object/ObjectType.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sprite/Sprite.h"
#include "game/road/RoadScripts.h"
#include "game/road/RoadTempNames.h"

#define RA_VAR(name) \
  inline CVariableBinding ra_##name { #name }
#define RA_FN(name) \
  inline CFunctionBinding rafn_##name { #name }
#define RA_CALL(name) \
  inline CVariableBinding racall_##name { #name }

QXL_DECLARE_SCRIPT(scr_get_random_asset_from_tag);
QXL_DECLARE_SCRIPT(scr_percent_chance);

RA_FN(sprite_set_offset);
RA_FN(variable_instance_get);
RA_FN(instance_number);
RA_FN(random_range);

RA_CALL(scr_sfx_play);
RA_CALL(scr_car_collision);
RA_CALL(scr_camera_zoom_time);

// Actor fields.
RA_VAR(honk_scared);
RA_VAR(type);
RA_VAR(idle_sprites);
RA_VAR(idle_sprite);
RA_VAR(walk_sprites);
RA_VAR(walk_sprite);
RA_VAR(fly_sprites);
RA_VAR(fly_sprite);
RA_VAR(walk_speed);
RA_VAR(walk_fast_speed);
RA_VAR(x_origin_point);
RA_VAR(origin_point_max);
RA_VAR(fly_y);
RA_VAR(fly_x_speed);
RA_VAR(fly_y_speed);
RA_VAR(soar_sprite);
RA_VAR(flap_sprite);
RA_VAR(start_x);
RA_VAR(start_y);
RA_VAR(goal_x);
RA_VAR(goal_y);
RA_VAR(fly_in_t);
RA_VAR(fly_in_time);
RA_VAR(idle_t);
RA_VAR(x_wob);
RA_VAR(y_wob);
RA_VAR(idle_x_amp);
RA_VAR(idle_x_freq);
RA_VAR(idle_y_amp);
RA_VAR(idle_y_freq);
RA_VAR(base_y);
RA_VAR(wob_y);
RA_VAR(wob_y_amp);
RA_VAR(wob_y_freq);
RA_VAR(wob_y_t);
RA_VAR(x_speed);
RA_VAR(scared_sprite);
RA_VAR(intro_sprite);
RA_VAR(loop_sprite);
RA_VAR(outro_sprite);
RA_VAR(xoff);
RA_VAR(yoff);
RA_VAR(normal_is);
RA_VAR(tween_out);
RA_VAR(x_extra_start);
RA_VAR(x_extra);
RA_VAR(flee_speed);
RA_VAR(intro_move_frames);
RA_VAR(intro_slide_frames);
RA_VAR(intro_slide_speed);
RA_VAR(intro_move_speed);
RA_VAR(run_out_stop_frame);
RA_VAR(run_out_stop_frames);
RA_VAR(sitting);
RA_VAR(sit_sprites);
RA_VAR(sit_sprite);
RA_VAR(stand_sprites);
RA_VAR(stand_sprite);
RA_VAR(sprite_id);
RA_VAR(start_sprite);
RA_VAR(end_sprite);
RA_VAR(done);
RA_VAR(sound_played);
RA_VAR(fail_sprite);
RA_VAR(land_sprite);
RA_VAR(land_frame);
RA_VAR(land_next);
RA_VAR(landed);
RA_VAR(other_object);
RA_VAR(body_sprite);
RA_VAR(back_wheel_sprite);
RA_VAR(front_wheel_sprite);
RA_VAR(back_wheel_x);
RA_VAR(back_wheel_y);
RA_VAR(front_wheel_x);
RA_VAR(front_wheel_y);
RA_VAR(wheel_angle);
RA_VAR(x_extra_t);
RA_VAR(x_extra_freq);
RA_VAR(x_extra_amp);
RA_VAR(is_extra);
RA_VAR(is_extra_amp);
RA_VAR(leg_sprite);
RA_VAR(wheel_sprite);
RA_VAR(bg_sprite);
RA_VAR(driver_sprite);
RA_VAR(driver_ii);
RA_VAR(driver_iis);
RA_VAR(driver_is);
RA_VAR(driver_x);
RA_VAR(driver_y);
RA_VAR(exhaust_sprite);
RA_VAR(exhaust_x);
RA_VAR(exhaust_y);
RA_VAR(exhaust_ii);
RA_VAR(exhaust_iis);
RA_VAR(exhaust_is);
RA_VAR(neon_sprite);
RA_VAR(neon_x);
RA_VAR(neon_y);
RA_VAR(neon_ii);
RA_VAR(neon_iis);
RA_VAR(neon_is);
RA_VAR(window_sprite);
RA_VAR(window_x);
RA_VAR(window_y);
RA_VAR(extra_sprite);
RA_VAR(extra_x);
RA_VAR(extra_y);
RA_VAR(light_sprite);
RA_VAR(fly_height);
RA_VAR(wipe_sprite);
RA_VAR(water_sprite);
RA_VAR(stop_x);
RA_VAR(walk_stop_frames);
RA_VAR(walk_stop_frame);
RA_VAR(tween_in);
// The road controller's, beyond the shared list.
RA_VAR(car_bump);

namespace road_actor {

using namespace road_kit;

// An asset's or object's index by name, kept from the last look-up and
// checked against the name each time (a look-up walks every asset of its
// kind, which the many small actors would pay every step).
// Keyed by the name's address: callers pass literals, and a second copy of
// a literal only costs a second entry.
inline CValue Known(const CScriptFrame& f, const char* name, bool sprite) {
  static std::unordered_map<const char*, int32_t> known;
  int32_t& index = known.try_emplace(name, -1).first->second;
  const bool exists = index >= 0 && (sprite ? Sprite_Exists(index) : Object_Exists(index));
  const char* now = exists ? (sprite ? Sprite_GetName(index) : Object_GetName(index)) : nullptr;
  if (now == nullptr || std::strcmp(now, name) != 0) {
    index = static_cast<int32_t>(Num(f.Call(fn_asset_get_index, {CValue(name)}), -1));
  }
  return index < 0 ? CValue(sprite ? -1 : kNoone) : CValue(index);
}
inline CValue Spr(const CScriptFrame& f, const char* name) { return Known(f, name, true); }
inline CValue Object(const CScriptFrame& f, const char* name) { return Known(f, name, false); }
// A sound by name (made once per actor, so not kept).
inline CValue Sound(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
inline bool Present(const CScriptFrame& f, const char* object) {
  const CValue o = Object(f, object);
  return Num(o, -1) >= 0 && f.Call(rfn_instance_exists, {o}).Bool();
}

// The road controller's fields: soft (undefined without one) and strict
// (the engine's variable-access error without one, as the vehicles read it).
inline CValue Road(const CScriptFrame& f) { return Object(f, "obj_road_controller"); }
inline CValue RoadV(const CScriptFrame& f, const CVariableBinding& b) {
  return Present(f, "obj_road_controller") ? f.Of(Road(f), b).Get() : CValue();
}
inline double RoadR(const CScriptFrame& f, const CVariableBinding& b) { return Num(RoadV(f, b)); }
inline double RoadStrict(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Of(Road(f), b).Get()); }
inline bool RoadIn(const CScriptFrame& f, const char* mode) { return IsText(RoadV(f, rc_mode), mode); }

// The road controller looked up once for a whole Step (many small actors
// read several of its fields each step).
struct RoadView {
  CValue road;
  bool here;
  explicit RoadView(const CScriptFrame& f)
      : road(Road(f)), here(Num(road, -1) >= 0 && f.Call(rfn_instance_exists, {road}).Bool()) {}
  CValue V(const CScriptFrame& f, const CVariableBinding& b) const { return here ? f.Of(road, b).Get() : CValue(); }
  double R(const CScriptFrame& f, const CVariableBinding& b) const { return Num(V(f, b)); }
  bool In(const CScriptFrame& f, const char* mode) const { return IsText(V(f, rc_mode), mode); }
};

// A sprite's measures (0 for one the data file lacks, as the frame reads them).
inline double Frames(const CScriptFrame& f, const CValue& s) { return SpriteN(f, s); }
inline double Height(const CScriptFrame& f, const CValue& s) { return SpriteH(f, s); }
inline double Width(const CScriptFrame& f, const CValue& s) { return SpriteW(f, s); }
inline double XOff(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(rfn_sprite_get_xoffset, {s})) : 0;
}
inline double YOff(const CScriptFrame& f, const CValue& s) {
  return SpriteOk(f, s) ? Num(f.Call(rfn_sprite_get_yoffset, {s})) : 0;
}

inline void Inherit(const CScriptFrame& f) {
  event_inherited_direct(Script_Instance(f.self), Script_Instance(f.other));
}
inline void Destroy(const CScriptFrame& f) { f.Call(rfn_instance_destroy, {f.SelfValue()}); }
inline void Add(const CScriptFrame& f, const CVariableBinding& b, double d) { f.Self(b) = CValue(R(f, b) + d); }
inline void SetN(const CScriptFrame& f, const CVariableBinding& b, double v) { f.Self(b) = CValue(v); }

// Chance through the engine's generator.
inline CValue Choose(const CScriptFrame& f, const CValue& a, const CValue& b) { return f.Call(rfn_choose, {a, b}); }
inline CValue Choose(const CScriptFrame& f, const CValue& a, const CValue& b, const CValue& c) {
  return f.Call(rfn_choose, {a, b, c});
}
inline int32_t Pick(const CScriptFrame& f, double n) { return f.Call(rfn_irandom, {CValue(n)}).Int(); }
inline double Rand(const CScriptFrame& f, double n) { return Num(f.Call(rfn_random, {CValue(n)})); }
inline bool OneInThree(const CScriptFrame& f) { return Choose(f, CValue(true), CValue(false), CValue(false)).Bool(); }

// The engine's own instance variables (image_xscale and the like).
inline CValue Own(const CScriptFrame& f, const char* name) {
  return f.Call(rafn_variable_instance_get, {f.SelfValue(), CValue(name)});
}

// Sounds: one asset, or a random one of a tag, through the sound player.
inline void Sfx(const CScriptFrame& f, const CValue& sound) { Game_CallByName(f, racall_scr_sfx_play, {sound}); }
inline void SfxTag(const CScriptFrame& f, const char* tag) {
  Sfx(f, f.Call(qxl_Script_scr_get_random_asset_from_tag, {CValue(tag)}));
}

// The animation rule every actor shares: ii grows by is; true on the step
// it reaches iis (the caller wraps and switches).
inline bool Animate(const CScriptFrame& f) {
  Add(f, rto_ii, R(f, rto_is));
  return Ge(R(f, rto_ii), R(f, rto_iis));
}
// A sprite and its frame count.
inline void Show(const CScriptFrame& f, const CValue& sprite) {
  f.Self(rto_sprite) = sprite;
  SetN(f, rto_iis, Frames(f, sprite));
}

}  // namespace road_actor
