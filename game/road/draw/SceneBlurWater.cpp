// The road scene's second passes: the blur of the layers marked for it (two
// one-direction passes and a mix, written back in place), the water layers
// with their chunks, glitter and mirrored reflections, and the graded sky.
// Invariant: each blurred layer is blurred on its own in increasing order
// through the two shared scratch surfaces; the water colour shift grows by
// the same amounts every drawn frame and is never wrapped.
#include "game/road/draw/DrawKit.h"

namespace road_draw {

namespace {

constexpr double kTexelW = 1.0 / 480, kTexelH = 1.0 / 270;

// The blur and mix handles, looked up on first use when the road set-up left none.
CValue Handle(const CScriptFrame& f, const CVariableBinding& field, const char* shader, const char* name,
              bool sampler) {
  const CValue h = V(f, field);
  if (IsNumber(h)) return h;
  const CValue s = Shader(f, shader);
  const CValue found = !Real(s)  ? CValue(-1)
                       : sampler ? f.Call(rdf_shader_get_sampler_index, {s, CValue(name)})
                                 : f.Call(rdf_shader_get_uniform, {s, CValue(name)});
  f.Self(field) = found;
  return found;
}

void BlurPass(const CScriptFrame& f, const CValue& into, double vx, double vy) {
  const CValue sky = V(f, rd_col_sky);
  Into(f, into, sky, 0);
  Use(f, "shd_road_blur");
  Uniform2(f, Handle(f, rd_u_blur_hc_blur_vector, "shd_road_blur", "blur_vector", false), vx, vy);
  Uniform2(f, Handle(f, rd_u_blur_hc_texel_size, "shd_road_blur", "texel_size", false), kTexelW, kTexelH);
  f.Call(rdf_draw_clear_alpha, {sky, CValue(0)});
}

void Blur(const CScriptFrame& f, int32_t i) {
  const CValue layer = EnsureAt(f, rd_bg_layer_surf, i);
  const CValue ping = V(f, rd_surf_ping), pong = V(f, rd_surf_pong), sky = V(f, rd_col_sky);
  BlurPass(f, ping, 1, 0);
  SurfExt(f, At(f, rd_bg_layer_surf, std::max(i - 1, 0)), 0);
  Surf(f, layer);
  Unshade(f);
  Out(f);
  BlurPass(f, pong, 0, 1);
  Surf(f, ping);
  Unshade(f);
  Out(f);
  f.Call(rdf_surface_set_target, {ping});
  Use(f, "shd_road_mix");
  Uniform(f, Handle(f, rd_u_mix_amount, "shd_road_mix", "mix_amount", false), AtNum(f, rd_bg_layer_blur_amount, i));
  Texture(f, Handle(f, rd_u_mix_tex, "shd_road_mix", "tex", true), SurfaceTex(f, pong));
  f.Call(rdf_draw_clear_alpha, {sky, CValue(0)});
  Surf(f, layer);
  Unshade(f);
  Out(f);
  Into(f, layer, sky, 0);
  Surf(f, ping);
  Out(f);
}

void Water(const Scene& s, int32_t w) {
  const CScriptFrame& f = s.f;
  const int32_t wl = int32_t(AtNum(f, rd_water_layer, w));
  const double wy = Parallax(f, CValue(wl)) + s.y;
  const double wh = wy + AtNum(f, rd_bg_layer_horizon_y, wl);
  Into(f, EnsureAt(f, rd_water_surf, w, 480, 100), CValue(kWhite), 0);
  const CValue chunk = Asset(f, "spr_road_water_chunk"), xs = At(f, rd_wl_chunk_x, w);
  for (int32_t c = 0; c < int32_t(N(f, rd_wl_chunks)); ++c) {
    Spr(f, chunk, CValue(3 - wl), c < xs.Length() ? Num(xs[c]) : 0, 0);
  }
  SprExt(f, V(f, rd_water_glitter_sprite), CValue((s.night || s.rain) ? 1 : 0), 240, -10.0 * wl, 5, 2.5, 0,
         V(f, rd_water_glitter_col), 0.75);
  const double top = wh + (wl - 1) * 4;
  auto mirror = [&](int32_t layer, double ys, int colour) {
    const CValue surface = At(f, rd_bg_layer_surf, layer);
    if (!Live(f, surface)) return;
    f.Call(rdf_draw_surface_part_ext, {surface, CValue(0), CValue(top), CValue(480), CValue(-135), CValue(0), CValue(0),
                                       CValue(1), CValue(ys), CValue(colour), CValue(1)});
  };
  if (wl - 1 != 0 && !s.rain) mirror(wl - 1, -0.1, kBlack);
  mirror(wl, wl == 1 ? -0.1 : -0.8, 8421504);
  Out(f);
}

void Sky(const CScriptFrame& f) {
  Use(f, "shd_road_sky");
  Uniform(f, V(f, rd_u_sky_thunder), N(f, rd_thunder_strength));
  Lut(f, {rd_u_LUT_map_sky, rd_u_LUT_strength_sky, rd_u_LUT_map_sky_env, rd_u_LUT_strength_sky_env,
          rd_u_LUT_map_sky_env_prev, rd_u_LUT_strength_sky_env_prev});
  Surf(f, SoftRead(f, "obj_sky", rd_surf));
  Unshade(f);
}

}  // namespace

void BlurWaterSky(const Scene& s) {
  const CScriptFrame& f = s.f;
  f.Call(rdf_shader_enable_corner_id, {CValue(false)});
  f.Call(rdf_gpu_set_ztestenable, {CValue(false)});
  f.Call(rdf_gpu_set_zwriteenable, {CValue(false)});
  Ensure(f, rd_surf_ping);
  Ensure(f, rd_surf_pong);
  Ensure(f, rd_surf_extra);
  int32_t i = 1;
  for (f.Self(rd_i) = CValue(i); i < int32_t(N(f, rd_bg_layers)); f.Self(rd_i) = CValue(++i)) {
    if (Flag(At(f, rd_bg_layer_blur, i))) Blur(f, i);
  }
  RD_ADD(water_shift_R, -0.8);
  RD_ADD(water_shift_G, -0.6);
  RD_ADD(water_shift_B, 0.075);
  for (int32_t w = 0; w < int32_t(N(f, rd_water_layers)); ++w) Water(s, w);
  if (Exists(f, "obj_sky")) Sky(f);
  if (RoadDraw_PassDone != nullptr) RoadDraw_PassDone("blur, water and sky");
}

}  // namespace road_draw
