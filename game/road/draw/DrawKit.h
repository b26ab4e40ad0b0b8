// What the road scene's passes share: the frame values computed once at the
// start of the Draw, the surface, blend and shader steps every pass is made
// of, and sprite draws that skip a sprite that is missing (-1 or not a number).
// Invariant: every pass built from these ends with the normal blend and the
// default shader, and a surface it draws into exists before it is targeted.
#pragma once

#include <vector>

#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/value/Variable.h"
#include "game/road/RoadKit.h"

#define RD_VAR(name) \
  inline CVariableBinding rd_##name { #name }
#define RD_FN(name) \
  inline CFunctionBinding rdf_##name { #name }
#define RD_CALL(name) \
  inline CVariableBinding rdc_##name { #name }

#include "game/road/draw/DrawNames.h"

// Adds `d` to field `name` of self.
#define RD_ADD(name, d) f.Self(rd_##name) = CValue(road_draw::N(f, rd_##name) + (d))

namespace road_draw {

using namespace road_kit;

constexpr int kBlack = 0, kRed = 255;

// The frame values of one Draw.
struct Scene {
  const CScriptFrame& f;
  double x = 0, y = 0;
  bool night = false, rain = false;
};

inline CValue V(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
inline double N(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return road_kit::Num(f.Self(b).Get(), fallback);
}
inline bool Real(const CValue& v) { return road_kit::IsNumber(v) && road_kit::Num(v, -1) >= 0; }

// A surface that exists: the one in `v`, or a new one of the size given.
inline CValue Surface(const CScriptFrame& f, const CValue& v, double w, double h) {
  if (road_kit::IsNumber(v) && road_kit::Num(v, -1) >= 0 && f.Call(rdf_surface_exists, {v}).Bool()) return v;
  return f.Call(rdf_surface_create, {CValue(w > 0 ? w : 1), CValue(h > 0 ? h : 1)});
}
inline CValue Ensure(const CScriptFrame& f, const CVariableBinding& field, double w = 480, double h = 270) {
  const CValue s = Surface(f, V(f, field), w, h);
  f.Self(field) = s;
  return s;
}
inline CValue EnsureAt(const CScriptFrame& f, const CVariableBinding& field, int32_t i, double w = 480,
                       double h = 270) {
  const CValue s = Surface(f, road_kit::At(f, field, i), w, h);
  f.Self(field)[i] = s;
  return s;
}
inline void Into(const CScriptFrame& f, const CValue& surface, const CValue& colour, double alpha) {
  f.Call(rdf_surface_set_target, {surface});
  f.Call(rdf_draw_clear_alpha, {colour, CValue(alpha)});
}
inline void Out(const CScriptFrame& f) { f.Call(rdf_surface_reset_target); }

inline CValue Shader(const CScriptFrame& f, const char* name) { return road_kit::Asset(f, name); }
inline void Use(const CScriptFrame& f, const char* shader) {
  const CValue s = Shader(f, shader);
  if (Real(s)) f.Call(rdf_shader_set, {s});
}
inline void Unshade(const CScriptFrame& f) { f.Call(rdf_shader_reset); }
inline void PremulBlend(const CScriptFrame& f) { f.Call(rdf_gpu_set_blendmode_ext, {CValue(2), CValue(6)}); }
inline void NormalBlend(const CScriptFrame& f) { f.Call(rdf_gpu_set_blendmode, {CValue(0)}); }
// The premultiplied blend with the premultiply shader, and back.
inline void Premul(const CScriptFrame& f) {
  Use(f, "shd_road_premultiply");
  PremulBlend(f);
}
inline void Normal(const CScriptFrame& f) {
  Unshade(f);
  NormalBlend(f);
}

inline void Uniform(const CScriptFrame& f, const CValue& handle, double a) {
  f.Call(rdf_shader_set_uniform_f, {handle, CValue(a)});
}
inline void Uniform2(const CScriptFrame& f, const CValue& handle, double a, double b) {
  f.Call(rdf_shader_set_uniform_f, {handle, CValue(a), CValue(b)});
}
// A colour as three floats, each channel / 255.
inline void Colour(const CScriptFrame& f, const CValue& handle, const CValue& colour) {
  const int64_t c = int64_t(road_kit::Num(colour));
  f.Call(rdf_shader_set_uniform_f, {handle, CValue(double(c & 255) / 255), CValue(double((c >> 8) & 255) / 255),
                                    CValue(double((c >> 16) & 255) / 255)});
}
inline void Texture(const CScriptFrame& f, const CValue& sampler, const CValue& texture) {
  f.Call(rdf_texture_set_stage, {sampler, texture});
}
inline CValue SpriteTex(const CScriptFrame& f, const CValue& sprite) {
  return road_kit::SpriteOk(f, sprite) ? f.Call(rdf_sprite_get_texture, {sprite, CValue(0)}) : CValue(-1);
}
inline CValue SurfaceTex(const CScriptFrame& f, const CValue& surface) {
  if (!road_kit::IsNumber(surface) || road_kit::Num(surface, -1) < 0 || !f.Call(rdf_surface_exists, {surface}).Bool())
    return CValue(-1);
  return f.Call(rdf_surface_get_texture, {surface});
}

// The six colour-grading uniforms of one shader: base table and strength,
// current environment's, previous environment's.
struct LutHandles {
  const CVariableBinding &map, &strength, &mapEnv, &strengthEnv, &mapPrev, &strengthPrev;
};
inline void Lut(const CScriptFrame& f, const LutHandles& h) {
  Texture(f, V(f, h.map), SpriteTex(f, road_kit::Asset(f, "spr_lut_road_base")));
  Uniform(f, V(f, h.strength), N(f, rd_overall_lut_strength));
  Texture(f, V(f, h.mapEnv), SpriteTex(f, V(f, rd_env_lut_current)));
  Uniform(f, V(f, h.strengthEnv), N(f, rd_env_lut_current_strength));
  Texture(f, V(f, h.mapPrev), SpriteTex(f, V(f, rd_env_lut_prev)));
  Uniform(f, V(f, h.strengthPrev), N(f, rd_env_lut_prev_strength));
}

// Sprite draws that skip a missing sprite.
inline void Spr(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  if (Real(sprite)) f.Call(rdf_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}
inline void SprExt(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y, double xs,
                   double ys, double angle, const CValue& colour, double alpha) {
  if (!Real(sprite)) return;
  f.Call(rdf_draw_sprite_ext,
         {sprite, frame, CValue(x), CValue(y), CValue(xs), CValue(ys), CValue(angle), colour, CValue(alpha)});
}
inline void Tiled(const CScriptFrame& f, const CValue& sprite, double x, double y) {
  if (Real(sprite)) f.Call(rdf_draw_sprite_tiled, {sprite, CValue(0), CValue(x), CValue(y)});
}
inline void TiledExt(const CScriptFrame& f, const CValue& sprite, double x, double y, double alpha) {
  if (!Real(sprite)) return;
  f.Call(rdf_draw_sprite_tiled_ext,
         {sprite, CValue(0), CValue(x), CValue(y), CValue(1), CValue(1), CValue(kWhite), CValue(alpha)});
}
// Surface draws that skip a surface that does not exist (layer 0's, never made here).
inline bool Live(const CScriptFrame& f, const CValue& surface) {
  return Real(surface) && f.Call(rdf_surface_exists, {surface}).Bool();
}
inline void Surf(const CScriptFrame& f, const CValue& surface, double x = 0, double y = 0) {
  if (Live(f, surface)) f.Call(rdf_draw_surface, {surface, CValue(x), CValue(y)});
}
inline void SurfExt(const CScriptFrame& f, const CValue& surface, double alpha) {
  if (!Live(f, surface)) return;
  f.Call(rdf_draw_surface_ext,
         {surface, CValue(0), CValue(0), CValue(1), CValue(1), CValue(0), CValue(kWhite), CValue(alpha)});
}

// Instances of an object in the engine's order (none for a missing object).
inline int32_t Count(const CScriptFrame& f, const char* object) {
  const CValue o = road_kit::Obj(f, object);
  return road_kit::Num(o, -1) < 0 ? 0 : int32_t(road_kit::Num(f.Call(rdf_instance_number, {o})));
}
inline CValue Find(const CScriptFrame& f, const char* object, int32_t k) {
  return f.Call(rdf_instance_find, {road_kit::Obj(f, object), CValue(k)});
}
// The live instances of an object (its descendants too) in the engine's
// order, as instance_find would give them one by one, in one walk of the list.
inline std::vector<CValue> Instances(const CScriptFrame& f, const char* object) {
  std::vector<CValue> out;
  const int32_t index = int32_t(road_kit::Num(road_kit::Obj(f, object), -1));
  if (index < 0) return out;
  InstanceIterator it;
  InstanceIterator_Init(&it, index, nullptr, nullptr, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    if (Instance_IsInstance(i) && Instance_IsLive(i)) out.emplace_back(double(i->m_id));
  }
  return out;
}
// A field of an instance (or of an object's first instance), undefined when
// it was never set: reading an unset field of another instance raises.
inline CValue Field(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  if (inst.Obj() != nullptr) return f.Of(inst, b).Get();
  if (!road_kit::IsNumber(inst)) return CValue();
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  // The unchecked read: false (and nothing raised) for a field never set.
  if (!Variable_GetOnId(int32_t(road_kit::Num(inst, -4)), b.m_binding.id, ARRAY_INDEX_NONE, &out, false, false)) {
    RValue_InitUndefined(&out);
  }
  return CValue::Adopt(out);
}
inline double FNum(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  return road_kit::Num(Field(f, inst, b));
}
inline CValue SoftRead(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  return road_kit::Exists(f, object) ? Field(f, Find(f, object, 0), b) : CValue();
}
inline CValue Builtin(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(rdf_variable_instance_get, {inst, CValue(name)});
}

inline bool Held(const CScriptFrame& f, int key) { return f.Call(rdf_keyboard_check, {CValue(key)}).Bool(); }
inline bool Debug() { return road_kit::GFlag(rd_DEBUG_COMMANDS); }

// Scripts of other parts, by their global names.
inline CValue Run(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}

// The road set-up has given layer l its scroll factor and horizon (the
// layer scripts index both).
inline bool LayerReady(const CScriptFrame& f, int32_t l) {
  return l >= 0 && l < f.Self(rd_bg_layer_speed).Get().Length() && l < f.Self(rd_bg_layer_horizon_y).Get().Length();
}
// A layer's vertical parallax offset; 0 for a layer not set up yet.
inline double Parallax(const CScriptFrame& f, const CValue& layer) {
  if (!LayerReady(f, int32_t(road_kit::Num(layer, -1)))) return 0;
  return road_kit::Num(Run(f, rdc_scr_bg_calc_parallax_y, {layer}));
}

}  // namespace road_draw

namespace road_draw {
// The scene passes, in the order the Draw runs them.
void Prepare(Scene& s);       // frame values, rain preparation, city cars and reflection
void Layers(const Scene& s);  // the background layer pass
void BlurWaterSky(const Scene& s);
void Composite(const Scene& s);   // lights-only, background composite, interact glow, light surface
void Foreground(const Scene& s);  // foreground, forest shadow, rain, composites, mask, car menu
}  // namespace road_draw

// Called after each pass with its name (tests watch the pass order); null in the game.
extern void (*RoadDraw_PassDone)(const char* name);
