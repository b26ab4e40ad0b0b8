// The road scene's render resources and weather effects as the Create sets
// them: thunder, heat and the rainbow, the sky and the water layers, the
// background-layer fields, the surfaces and every shader uniform handle.
// Handles are looked up once, here; the drawing only reads them.
// Invariant: the 13 surfaces the Clean Up frees always hold a value, and the
// haze, water and water-surface arrays have exactly 10, 3 and 3 elements.
#include "game/road/RoadSetup.h"

namespace road_setup {

using namespace road_kit;

// Scales a colour channel from 0..255 to the 0..1 range: 51 becomes 0.2.
constexpr double kByte = 0.00392156862745098;  // 1 / 255
// Stored as col_sky_day by SkyAndWater, and read back from that field when Water derives its tint.
constexpr int kColSkyDay = 14414529;
// The common length of all haze arrays, whose index is the haze layer.
constexpr int kHazeLayers = 10;

// A negative shader index yields the handle -1 without a call to the runtime, so a shader that
// can't be found leaves a defined value in the field instead of stopping the setup.
CValue Uniform(const CScriptFrame& f, const CValue& shader, const char* name) {
  if (Num(shader, -1) < 0) return CValue(-1);
  return f.Call(rfn_shader_get_uniform, {shader, CValue(name)});
}
// Textures need this separate lookup, because a sampler index names a texture stage and can't be
// used as a uniform handle. A missing shader gives -1 here too.
CValue Sampler(const CScriptFrame& f, const CValue& shader, const char* name) {
  if (Num(shader, -1) < 0) return CValue(-1);
  return f.Call(rfn_shader_get_sampler_index, {shader, CValue(name)});
}

namespace {

// One row of a shader's table: the controller field to fill, the name in the shader, and which of
// the two lookups applies. The pointer refers to a binding that must outlive the call, as the rc_
// bindings do.
struct Handle {
  const CVariableBinding* field;
  const char* uniform;
  bool sampler;
};

// The shader is found once for the whole table, and every field in it is written, with -1 when the
// shader is missing. A wrong sampler flag would store a handle of the wrong kind, so it has to
// match the declaration in the shader.
void Handles(const CScriptFrame& f, const char* shaderName, std::initializer_list<Handle> handles) {
  const CValue shader = Asset(f, shaderName);
  for (const Handle& h : handles) {
    f.Self(*h.field) = h.sampler ? Sampler(f, shader, h.uniform) : Uniform(f, shader, h.uniform);
  }
}

// A width or height of zero or less becomes 1, because the runtime can't create an empty surface.
// A sprite that reports no size therefore still leads to a surface that can be freed.
CValue Surface(const CScriptFrame& f, double w, double h) {
  return f.Call(rfn_surface_create, {CValue(w > 0 ? w : 1), CValue(h > 0 ? h : 1)});
}

// Creates the array at full length in one step. The callers pass plain numbers and flags, so the
// elements share nothing and can be changed one by one.
CValue Filled(const CScriptFrame& f, int n, const CValue& v) { return f.Call(rfn_array_create, {CValue(n), v}); }

// Sets up the glow over things the player can interact with. The sprite comes first because it
// decides the size, and the size must be final before the surface is created from it.
void InteractGlow(const CScriptFrame& f) {
  f.Self(rc_ig_gradient_sprite) = Asset(f, "spr_interact_glow_gradient");
  // These sizes remain in force only when the gradient sprite can't be used.
  RC_SET(interact_glow_w, 96);
  RC_SET(interact_glow_h, 270);
  f.Self(rc_interact_icon) = Asset(f, "spr_interact_icon");
  // The gradient's own size replaces the first values before the surface is made.
  const CValue gradient = f.Self(rc_ig_gradient_sprite).Get();
  if (SpriteOk(f, gradient)) {
    RC_SET(interact_glow_w, SpriteW(f, gradient));
    RC_SET(interact_glow_h, SpriteH(f, gradient));
  }
  RC_SET(interact_pattern_y, 0);
  RC_SET(interact_pattern_y_inc, -0.15);
  // The size is read back from the fields, so surface and fields agree whichever of the two
  // sources won.
  f.Self(rc_interact_glow_surf) = Surface(f, R(f, rc_interact_glow_w), R(f, rc_interact_glow_h));
  RC_SET(draw_interact_glow, false);
  RC_SET(interact_glow_x, 0);
  RC_SET(interact_glow_y, 0);
  RC_SET(ig_surf_alpha, 0);
  f.Self(rc_ig_col) = ::Global(rc_TEXT_COL).Get();
  // A theme colour not set yet (a scene built before the first setup) reads as black.
  const CValue col(Num(f.Self(rc_ig_col).Get()));
  // Halfway between the text colour and black: a channel of 200 becomes about 100.
  f.Self(rc_ig_bg_base_col) = f.Call(rfn_merge_color, {col, CValue(0), CValue(0.5)});
  // The shader takes colours as fractions, so each channel is scaled before it is stored: 255
  // becomes 1.
  f.Self(rc_ig_col_rgb)[0] = f.Call(rfn_colour_get_red, {col}) * kByte;
  f.Self(rc_ig_col_rgb)[1] = f.Call(rfn_colour_get_green, {col}) * kByte;
  f.Self(rc_ig_col_rgb)[2] = f.Call(rfn_colour_get_blue, {col}) * kByte;
  RC_SET(ig_text, "error");
  RC_SET(ig_text_alpha, 0);
  RC_SET(interact_glow_t, 0);
  Handles(f, "shd_road_interact_glow",
          {{&rc_u_interact_glow_time, "time", false},
           {&rc_u_interact_glow_col, "glow_col", false},
           {&rc_u_interact_glow_noise_tex, "noise_tex", true},
           {&rc_u_interact_glow_alpha_tex, "alpha_tex", true}});
}

// Prepares the masks, the main background and foreground passes, the sky, and the state that
// blends colour tables and haze from one environment to the next.
void LayersHazeMist(const CScriptFrame& f) {
  Handles(f, "shd_road_fg_mask",
          {{&rc_u_alpha_mask_tex, "alpha_tex", true},
           {&rc_u_alpha_mask_invert, "invert", false},
           {&rc_u_alpha_mask_max_alpha, "max_alpha", false},
           {&rc_u_alpha_mask_max_darkness_col, "darkness_col", false}});
  f.Self(rc_fg_alpha_surf) = Surface(f, 480, 270);
  f.Self(rc_bg_full_surf) = Surface(f, 480, 270);
  f.Self(rc_front_full_surf) = Surface(f, 480, 270);
  // Three lookup tables, each with its own strength: the general one, the one of the current
  // environment and the one of the previous. The foreground and sky tables below repeat this
  // scheme, so a change to the blending has to reach all three shaders to keep the picture
  // uniform.
  Handles(f, "shd_road_background",
          {{&rc_u_bg_full_night, "night", false},
           {&rc_u_bg_full_glitter_col, "glitter_col", false},
           {&rc_u_bg_full_light_col, "light_col", false},
           {&rc_u_bg_dark_light_col, "dark_light_col", false},
           {&rc_u_bg_full_darkness_col, "darkness_col", false},
           {&rc_u_bg_fox_tex, "fox_tex", true},
           {&rc_u_bg_thunder, "thunder", false},
           {&rc_u_LUT_map_bg, "lut_tex", true},
           {&rc_u_LUT_strength_bg, "lut_strength", false},
           {&rc_u_LUT_map_bg_env, "lut_tex_env", true},
           {&rc_u_LUT_strength_bg_env, "lut_strength_env", false},
           {&rc_u_LUT_map_bg_env_prev, "lut_tex_env_prev", true},
           {&rc_u_LUT_strength_bg_env_prev, "lut_strength_env_prev", false}});
  f.Self(rc_only_lights_surf) = Surface(f, 480, 270);
  Handles(f, "shd_road_foreground",
          {{&rc_u_front_full_night, "night", false},
           {&rc_u_front_light_tex, "light_tex", true},
           {&rc_u_front_close_bg_tex, "bg_tex", true},
           {&rc_u_front_fox_tex, "fox_tex", true},
           {&rc_u_front_darkness_col, "darkness_col", false},
           {&rc_u_front_thunder, "thunder", false},
           {&rc_u_LUT_map_front, "lut_tex", true},
           {&rc_u_LUT_strength_front, "lut_strength", false},
           {&rc_u_LUT_map_front_env, "lut_tex_env", true},
           {&rc_u_LUT_strength_front_env, "lut_strength_env", false},
           {&rc_u_LUT_map_front_env_prev, "lut_tex_env_prev", true},
           {&rc_u_LUT_strength_front_env_prev, "lut_strength_env_prev", false}});
  Handles(f, "shd_road_sky",
          {{&rc_u_LUT_map_sky, "lut_tex", true},
           {&rc_u_LUT_strength_sky, "lut_strength", false},
           {&rc_u_LUT_map_sky_env, "lut_tex_env", true},
           {&rc_u_LUT_strength_sky_env, "lut_strength_env", false},
           {&rc_u_LUT_map_sky_env_prev, "lut_tex_env_prev", true},
           {&rc_u_LUT_strength_sky_env_prev, "lut_strength_env_prev", false},
           {&rc_u_sky_thunder, "thunder", false}});
  const CValue lut = Asset(f, "spr_lut_env_default");
  // Previous and current start on the same table with strengths 0 and 1, so the scene opens fully
  // on the current one and no transition is pending.
  f.Self(rc_env_lut_prev) = lut;
  f.Self(rc_env_lut_current) = lut;
  RC_SET(env_lut_prev_strength, 0);
  RC_SET(env_lut_current_strength, 1);
  RC_SET(env_lut_transitioning, false);
  RC_SET(env_lut_transition_t, 0);
  RC_SET(env_lut_transition_time, 60);
  RC_SET(haze_tween_time, 200);
  // These ten arrays run in parallel: index i describes the same haze layer in each. A sprite of
  // -1 means none yet, and the old alpha of 0 leaves nothing to fade out at the start.
  f.Self(rc_haze_sprite) = Filled(f, kHazeLayers, CValue(-1));
  f.Self(rc_haze_old_sprite) = Filled(f, kHazeLayers, CValue(-1));
  f.Self(rc_haze_alpha) = Filled(f, kHazeLayers, CValue(1));
  f.Self(rc_haze_old_alpha) = Filled(f, kHazeLayers, CValue(0));
  f.Self(rc_haze_alpha_max) = Filled(f, kHazeLayers, CValue(1));
  f.Self(rc_haze_alpha_max_old) = Filled(f, kHazeLayers, CValue(1));
  f.Self(rc_haze_blend) = Filled(f, kHazeLayers, CValue(kWhite));
  f.Self(rc_haze_blend_old) = Filled(f, kHazeLayers, CValue(kWhite));
  f.Self(rc_haze_tweening) = Filled(f, kHazeLayers, CValue(false));
  f.Self(rc_haze_tween_t) = Filled(f, kHazeLayers, CValue(0));
  RC_SET(mist_x, 0);
  RC_SET(mist_speed, 0.5);
}

// Adds the forest shadow, roof light and city reflection state to the passes prepared before.
void ShadowsLightReflection(const CScriptFrame& f) {
  // A second table for the foreground shader. It fills two further fields and leaves those set by
  // the first table as they are.
  Handles(f, "shd_road_foreground",
          {{&rc_u_front_shadow_tex, "shadow_tex", true}, {&rc_u_forest_shadow_alpha, "shadow_alpha", false}});
  RC_SET(forest_shadows, false);
  RC_SET(forest_shadows_intense, false);
  RC_SET(forest_shadow_alpha, 0);
  RC_SET(forest_shadow_alpha_base, 0.5);
  RC_SET(forest_shadow_alpha_pulse, 0);
  RC_SET(fsap_t, 0);
  RC_SET(fsap_amp, 0.15);
  RC_SET(fsap_freq, 0.0125);
  RC_SET(forest_shadow_x, 0);
  f.Self(rc_forest_shadow_surf) = Surface(f, 480, 270);
  RC_SET(overall_lut_strength, 0);
  RC_SET(night_strength, 0);
  f.Self(rc_light_surf) = Surface(f, 480, 270);
  RC_SET(draw_roof_light, false);
  RC_SET(city_reflection, false);
  RC_SET(city_reflection_x, 0);
  // The reflection and its mask have the same size, so they can be combined pixel for pixel.
  f.Self(rc_city_reflection_surf) = Surface(f, 480, 270);
  f.Self(rc_city_reflection_mask) = Surface(f, 480, 270);
  // These uniforms bear the same names as some in the foreground mask shader, but a handle belongs
  // to the shader it was looked up in. The two groups of fields can't be exchanged.
  Handles(
      f, "shd_road_reflection_mask",
      {{&rc_u_alpha_tex, "alpha_tex", true}, {&rc_u_invert, "invert", false}, {&rc_u_max_alpha, "max_alpha", false}});
}

// Sets up the rain, its surfaces and its two shaders. It starts with the rain off and nothing
// queued for the next road.
void Rain(const CScriptFrame& f) {
  RC_SET(rain_draw, false);
  RC_SET(heavy_rain, false);
  RC_SET(overall_rain_alpha, 0);
  RC_SET(rain_t, 0);
  // Three surfaces below take their size from these fields, so the fields must be set before any
  // of them is created.
  RC_SET(rain_surf_w, 480);
  RC_SET(rain_surf_h, 270);
  RC_SET(rain_surf_wh, 512);
  f.Self(rc_rain_surf) = Surface(f, R(f, rc_rain_surf_w), R(f, rc_rain_surf_h));
  // The horizontal speed equals 12 divided by the square root of 2. Changing only one of the two
  // speeds changes the slant of the fall as well as its pace.
  RC_SET(rain_x_speed, 8.485281374238571);
  RC_SET(rain_y_speed, 12);
  RC_SET(rain_x, 0);
  RC_SET(rain_y, 0);
  RC_SET(rain_x_par, 0);
  RC_SET(rain_y_par, 0);
  RC_SET(rain_back_x, 600);
  RC_SET(rain_back_y, 400);
  RC_SET(rain_back_mult, 0.05);
  RC_SET(rain_angle_base, -40);
  RC_SET(rain_angle_extra, 60);
  // Copied after the base is set, so the current angle starts at -40.
  Copy(f, rc_rain_angle, rc_rain_angle_base);
  // Drawn once for each setup, as a fraction between 0 and 1.
  f.Self(rc_rain_random_ang) = f.Call(rfn_random, {CValue(1)});
  RC_SET(queue_rain_next_road, false);
  RC_SET(queue_rain_t, 0);
  RC_SET(queue_rain_time, 300);
  RC_SET(rain_sky_alpha, 0);
  RC_SET(fog_alpha, 0);
  Handles(f, "shd_road_rain_mask",
          {{&rc_u_alpha_mask_tex_rain, "alpha_tex", true},
           {&rc_u_alpha_mask_invert_rain, "invert", false},
           {&rc_u_alpha_mask_night_rain, "night", false},
           {&rc_u_alpha_mask_invert_alpha_mask, "invert_alpha_mask", false}});
  // Two more surfaces of the same size as rain_surf, each with its own field, so all three have to
  // be freed separately.
  f.Self(rc_rain_surf_0) = Surface(f, R(f, rc_rain_surf_w), R(f, rc_rain_surf_h));
  f.Self(rc_rain_surf_2) = Surface(f, R(f, rc_rain_surf_w), R(f, rc_rain_surf_h));
  Handles(f, "shd_road_rain_layers",
          {{&rc_jr_uni_pos, "pos", false},
           {&rc_jr_uni_pos2, "pos2", false},
           {&rc_jr_uni_wave_pos, "wave_pos", false},
           {&rc_jr_uni_scale, "scale", false},
           {&rc_jr_uni_rain1, "rain1", true},
           {&rc_jr_uni_rain2, "rain2", true},
           {&rc_jr_uni_rainwave1, "rainwave1", true},
           {&rc_jr_uni_rainwave2, "rainwave2", true},
           {&rc_jr_uni_night_tex, "night_tex", true},
           {&rc_jr_uni_night, "night", false},
           {&rc_jr_uni_full_force, "full_force", false}});
  RC_SET(jr_pos, 0);
  RC_SET(jr_pos2, 0);
  RC_SET(jr_wave_pos, 0);
  RC_SET(jr_wave_move, true);
  RC_SET(jr_wave_pause_t, 0);
  RC_SET(jr_wave_pause_time, 30);
  RC_SET(jr_speed, 0.025);
}

// Starts with still air, invisible insects and no traffic jam.
void WindInsectsTraffic(const CScriptFrame& f) {
  Handles(f, "shd_road_tree_wind",
          {{&rc_u_wind_time, "time", false},
           {&rc_u_wind, "wind", false},
           {&rc_u_wind_strength, "wind_strength", false},
           {&rc_u_wind_x, "wind_x", false},
           {&rc_u_uv_sides, "uv_sides", false},
           {&rc_u_extra_z, "extra_z", false}});
  RC_SET(tree_wind, 0);
  RC_SET(wind_strength, 0);
  RC_SET(insect_alpha, 0);
  RC_SET(insect_x, 0);
  RC_SET(insect_y, 0);
  RC_SET(insect_speed, 2);
  RC_SET(insect_y_t, 0);
  RC_SET(insect_y_freq, 0.1);
  RC_SET(insect_y_amp, 4);
  RC_SET(insect_fade, false);
  RC_SET(traffic_jam, false);
  RC_SET(traffic_jam_t, 0);
  RC_SET(traffic_jam_time_min, 60);
  RC_SET(traffic_jam_time_rand, 120);
  // The first jam time lies between 60 and 180. The literals repeat the minimum and random fields
  // just above, so a change to those must be made here too.
  f.Self(rc_traffic_jam_time) = CValue(60) + f.Call(rfn_irandom, {CValue(120)});
  RC_SET(traffic_jam_stuck, false);
}

// Depends on col_sky_day, so the sky has to be set up first. The numeric fields hold the starting
// look of the water, and the handles point to the uniforms that receive such values.
void Water(const CScriptFrame& f) {
  f.Self(rc_water_sprite_distort) = Asset(f, "spr_water_distort");
  // The shader itself is kept here in addition to its handles.
  f.Self(rc_shader) = Asset(f, "shd_road_water");
  Handles(f, "shd_road_water",
          {{&rc_u_distort_tex, "distort_tex", true},
           {&rc_u_water_shift_RGB, "water_shift_RGB", false},
           {&rc_u_distort_strength, "distort_strength", false},
           {&rc_u_pattern_size, "pattern_size", false},
           {&rc_u_water_col, "water_col", false},
           {&rc_u_col_mix, "col_mix", false},
           {&rc_u_brt_sat_con, "brt_sat_con", false},
           {&rc_u_water_glitter_col, "glitter_col", false},
           {&rc_u_blend_mode, "blend_mode", false},
           {&rc_u_show_result, "show_result", false}});
  const CValue distort = f.Self(rc_water_sprite_distort).Get();
  // The texture is asked for only when the sprite is usable, since the runtime can't give a
  // texture for a sprite that doesn't exist. Otherwise the field gets -1.
  f.Self(rc_distort_tex) = SpriteOk(f, distort) ? f.Call(rfn_sprite_get_texture, {distort, CValue(0)}) : CValue(-1);
  RC_SET(water_shift_R, 0);
  RC_SET(water_shift_G, 0);
  RC_SET(water_shift_B, 0);
  // One slot for each water layer, with -1 for no surface yet. Unlike the other surfaces of this
  // setup, these aren't created here.
  f.Self(rc_water_surf) = Filled(f, 3, CValue(-1));
  RC_SET(ws_blend_col_r, 0.99);
  RC_SET(ws_blend_col_g, 0.9);
  RC_SET(ws_blend_col_b, 0);
  const CValue sky = f.Self(rc_col_sky_day).Get();
  // Red and blue follow the day sky while green is fixed at 0.89, so a new sky colour shifts the
  // water tint in only two channels.
  f.Self(rc_ws_water_col_r) = f.Call(rfn_colour_get_red, {sky}) * kByte;
  RC_SET(ws_water_col_g, 0.89);
  f.Self(rc_ws_water_col_b) = f.Call(rfn_colour_get_blue, {sky}) * kByte;
  RC_SET(ws_col_mix_0, 0.62);
  RC_SET(ws_col_mix_1, 1);
  RC_SET(ws_brightness, 0.42);
  RC_SET(ws_saturation, 0.5);
  RC_SET(ws_contrast, 0.5);
  RC_SET(ws_strength_x, 0.81);
  RC_SET(ws_strength_y, 0.66);
  RC_SET(ws_pattern_w, 0.17);
  RC_SET(ws_pattern_h, 0.16);
  RC_SET(ws_pattern_w_rain, 0.09);
  f.Self(rc_water_glitter_sprite) = Asset(f, "spr_water_glitter");
  RC_SET(water_glitter_ii, 0);
  RC_SET(water_glitter_is, 0.15);
  // The frame count comes from the sprite stored just before, so replacing that sprite needs no
  // second change.
  RC_SET(water_glitter_iis, SpriteN(f, f.Self(rc_water_glitter_sprite).Get()));
  RC_SET(water_glitter_col, 13630460);
  RC_SET(water_night_glitter_col, 6317664);
  RC_SET(water_rain_col, 8559765);
  RC_SET(water_rain_glitter_col, 10996929);
  RC_SET(water_shore_base, 0.075);
  RC_SET(water_shore_extra, 0);
  RC_SET(water_shore_i, 0);
  RC_SET(water_shore_freq, 0.025);
  RC_SET(water_shore_amp, 0.025);
}

}  // namespace

// Sets the weather effects that need no surface or shader handle. It uses none of the fields set
// by the other functions here.
void ThunderHeatRainbow(const CScriptFrame& f) {
  RC_SET(thunder, false);
  RC_SET(thunder_strength, 0);
  RC_SET(thunder_t, 0);
  RC_SET(thunder_time_base, 200);
  RC_SET(thunder_time_rand, 600);
  // The first wait is the base plus 0 to 600, so it lies between 200 and 800. Both fields must be
  // set before this line.
  f.Self(rc_thunder_time) = f.Self(rc_thunder_time_base).Get() + f.Call(rfn_irandom, {f.Self(rc_thunder_time_rand)});
  RC_SET(heat_t, 0);
  RC_SET(heat_tween_time, 120);
  RC_SET(heat_max, 0.25);
  // Keeps the ordinary limit of 0.25 in a second field, so it is still known after heat_max has
  // been changed.
  Copy(f, rc_heat_max_normal, rc_heat_max);
  RC_SET(heat_max_sun_in_eyes, 1);
  RC_SET(rainbow, false);
  RC_SET(rainbow_alpha, 0);
  RC_SET(rainbow_fade_in, false);
  RC_SET(rainbow_fade_out, false);
  RC_SET(rainbow_fade_t, 0);
  RC_SET(rainbow_fade_time, 140);
  f.Self(rc_rainbow_sprite) = Asset(f, "spr_road_rainbow");
  const CValue rainbow = f.Self(rc_rainbow_sprite).Get();
  RC_SET(rainbow_w, SpriteW(f, rainbow));
  RC_SET(rainbow_h, SpriteH(f, rainbow));
  // Centres the sprite on a view 480 wide, rounded to a whole pixel: a width of 300 gives 240 -
  // 150 = 90. The width must be read before this.
  f.Self(rc_rainbow_x) = f.Call(rfn_round, {CValue(240 - R(f, rc_rainbow_w) * 0.5)});
  RC_SET(rainbow_y, 20);
}

// Has to run before RenderResources, because the water tint there is computed from col_sky_day.
void SkyAndWater(const CScriptFrame& f) {
  RC_SET(col_sky_day, kColSkyDay);
  RC_SET(col_sky, 3476738);
  RC_SET(is_night, false);
  RC_SET(night_light_col, 9950950);
  RC_SET(night_light_col_darker, 5027299);
  RC_SET(night_dark_col, 1117451);
  RC_SET(water_layers, 3);
  // Gives the array its three elements at once; the loop then numbers the layers from 1, so layer
  // number and array index differ by one.
  f.Self(rc_water_layer) = Filled(f, 3, CValue(0));
  const char* sprites[] = {"spr_water_layer_1", "spr_water_layer_2", "spr_water_layer_3"};
  f.Self(rc_water_sprite) = Filled(f, 3, CValue(-1));
  for (int w = 0; w < 3; ++w) {
    f.Self(rc_water_layer)[w] = CValue(w + 1);
    f.Self(rc_water_sprite)[w] = Asset(f, sprites[w]);
  }
  RC_SET(wl_chunks, 3);
  RC_SET(water_is, 0.05);
  for (int w = 0; w < 3; ++w) {
    // The layers start on frames 0, 2 and 4, so their waves don't move in step.
    f.Self(rc_water_ii)[w] = CValue(2 * w);
    // Read from the sprite array filled in the loop above, which is why this is a second loop.
    f.Self(rc_water_iis)[w] = CValue(SpriteN(f, At(f, rc_water_sprite, w)));
    f.Self(rc_water_layer_active)[w] = CValue(true);
    f.Self(rc_water_left)[w] = CValue(480);
    f.Self(rc_water_right)[w] = CValue(480);
    f.Self(rc_water_left_move)[w] = CValue(false);
    f.Self(rc_water_right_move)[w] = CValue(false);
    // The chunks stand side by side at 0, 480 and 960, covering 1440 pixels. The loop limit and
    // wl_chunks have to stay equal.
    for (int c = 0; c < 3; ++c) f.Self(rc_wl_chunk_x)[w][c] = CValue(480 * c);
  }
}

// Sets the layer count that RenderResources copies, so it must run first. The fade at the end of
// the road starts enabled at time 0, with the mask at full alpha.
void BackgroundLayers(const CScriptFrame& f) {
  RC_SET(bg_layers, 10);
  RC_SET(fg_alpha_mask_alpha, 1);
  RC_SET(ending_fg_alpha_tween, true);
  RC_SET(ending_fg_alpha_tween_t, 0);
  RC_SET(ending_fg_alpha_tween_time, 30);
}

// Runs after SkyAndWater and BackgroundLayers, whose fields it reads. Together the helpers and the
// car surface below create the 13 surfaces that must be freed, so a new one added here needs its
// own release.
void RenderResources(const CScriptFrame& f) {
  Copy(f, rc_debug_draw_layers, rc_bg_layers);
  InteractGlow(f);
  LayersHazeMist(f);
  ShadowsLightReflection(f);
  Rain(f);
  WindInsectsTraffic(f);
  RC_SET(tire_in_tire_holder, false);
  Water(f);
  // The literals in the surface call repeat these two fields; change them together, or code that
  // trusts the fields would draw at the wrong size.
  f.Self(rc_bg_car_surf_w) = CValue(960);
  f.Self(rc_bg_car_surf_h) = CValue(100);
  f.Self(rc_bg_car_surf) = Surface(f, 960, 100);
  RC_SET(front_flag_ii, 0);
  RC_SET(front_flag_iis, 6);
  RC_SET(front_flag_is_max, 0.5);
}

}  // namespace road_setup
