// The road scene's last passes: everything in front of the background into
// the foreground surface (roadside objects, the nearest strips, insects, the
// next place, the city reflection, traffic, the road, the hitchhiker, the
// car, particles, fog and sirens), the forest shadow, rain behind and over
// the foreground composite, the nearest layer through the zoom's alpha mask,
// and the radial car menu.
// Invariant: the forest-shadow surface exists only while shadows show (freed
// in fog or when they are off); rain is drawn twice in a rainy frame.
#include "game/road/draw/DrawKit.h"

namespace road_draw {

namespace {

// The same tiled sprite is drawn twice for depth: first a copy that moves at three quarters of the
// horizontal speed and half the vertical one in the opposite direction, then the full-speed copy
// over it. With insect_x 100 and insect_y 20 the copies land at (115, -10) and (100, 20). Night
// halves the alpha of both.
void Insects(const Scene& s) {
  const CScriptFrame& f = s.f;
  const double alpha = N(f, rd_insect_alpha) * (s.night ? 0.5 : 1);
  const CValue sprite = Asset(f, "spr_road_insects");
  const double ix = N(f, rd_insect_x), iy = N(f, rd_insect_y);
  TiledExt(f, sprite, ix * 0.75 + 40, -iy * 0.5, alpha);
  TiledExt(f, sprite, ix, iy, alpha);
}

void Road(const Scene& s) {
  const CScriptFrame& f = s.f;
  const double roadY = N(f, rd_road_y) + s.y;
  int32_t i = 0;
  // The controller's own `i` follows the loop, as in the layer pass: with 4 road parts it draws 0
  // to 3 and leaves `i` at 4.
  for (f.Self(rd_i) = CValue(i); i < int32_t(N(f, rd_road_parts)); f.Self(rd_i) = CValue(++i)) {
    const double px = s.x + AtNum(f, rd_road_part_x, i), py = roadY + AtNum(f, rd_road_part_y_extra, i);
    Spr(f, At(f, rd_rp_sprite, i), CValue(0), px, py);
    const CValue extra = At(f, rd_rp_extra_sprite, i);
    // An extra sprite of -1 means the part has none; otherwise it covers the part at the same
    // point.
    if (Num(extra, -1) != -1) Spr(f, extra, CValue(0), px, py);
  }
}

// Draw order sets who covers whom: the punk's dog first, the hitchhiker over it, and the
// mechanic's smoke last, 24 right of and 14 below the hitchhiker's point.
void Hitchhiker(const Scene& s) {
  const CScriptFrame& f = s.f;
  const double y = N(f, rd_road_y) + s.y + N(f, rd_hh_y), hx = N(f, rd_hh_x);
  if (CValue(V(f, rd_hh_id)) == Run(f, rdc_scr_hh_get_id, {CValue("punk")})) {
    // The dog stands by the camera's own offset, without the look offset.
    Spr(f, SoftRead(f, "obj_hh_list", rd_punk_dog_sprite), SoftRead(f, "obj_hh_list", rd_punk_dog_ii),
        N(f, rd_cam_x) + hx, y);
  }
  const CValue sprite = V(f, rd_hh_sprite);
  Spr(f, sprite, V(f, rd_hh_ii), s.x + hx, y);
  const CValue mechanic = Asset(f, "spr_hh_mechanic_roadside");
  if (Real(mechanic) && CValue(sprite) == mechanic) {
    Spr(f, SoftRead(f, "obj_hh_list", rd_mechanic_smoke_sprite), SoftRead(f, "obj_hh_list", rd_mechanic_smoke_ii),
        s.x + hx + 24, y + 14);
  }
}

// One sprite stretched 480 times in x lays the fog over the whole width, then each mist's row 7
// parts go over it at a tenth of the fog alpha: 0.8 gives 0.08. Neither follows the camera.
void Fog(const CScriptFrame& f) {
  Premul(f);
  SprExt(f, Asset(f, "spr_road_fog"), CValue(0), 0, 0, 480, 1, 0, CValue(kWhite), N(f, rd_fog_alpha));
  const double roadY = N(f, rd_road_y), alpha = N(f, rd_fog_alpha) * 0.1;
  for (int32_t k = 0, n = Count(f, "obj_mist"); k < n; ++k) {
    const CValue mist = Find(f, "obj_mist", k);
    const CValue sprite = Field(f, mist, rd_sprite_7), frames = Field(f, mist, rd_fog_part_7_ii),
                 xs = Field(f, mist, rd_fog_part_7_x);
    const double y = roadY - FNum(f, mist, rd_sprite_7_h) + 12;
    for (int32_t j = 0; j < int32_t(FNum(f, mist, rd_sprites_max_7)); ++j) {
      // The part count is kept apart from the frame and position arrays, so the loop stops at the
      // shorter of them instead of indexing past its end.
      if (j >= frames.Length() || j >= xs.Length()) break;
      SprExt(f, sprite, frames[j], Num(xs[j]), y, 1, 1, 0, CValue(kWhite), alpha);
    }
  }
  Normal(f);
}

// Sirens use the instance's own position and scale with no camera offset, at full alpha.
void Sirens(const CScriptFrame& f) {
  Premul(f);
  for (int32_t k = 0; k < Count(f, "obj_siren_light"); ++k) {
    const CValue siren = Find(f, "obj_siren_light", k);
    SprExt(f, Field(f, siren, rd_sprite), Field(f, siren, rd_ii), Num(Builtin(f, siren, "x")),
           Num(Builtin(f, siren, "y")), Num(Builtin(f, siren, "image_xscale")), Num(Builtin(f, siren, "image_yscale")),
           0, CValue(kWhite), 1);
  }
  Normal(f);
}

// Fills front_full_surf from back to front, so the order of the calls is the depth order; moving
// one changes what covers what. The surface starts fully transparent, which lets FrontComposite
// lay it over the background.
void Front(const Scene& s) {
  const CScriptFrame& f = s.f;
  Into(f, Ensure(f, rd_front_full_surf), CValue(kWhite), 0);
  Run(f, rdc_scr_draw_road_temp_objects_way_back);
  if (LayerReady(f, 8)) Run(f, rdc_scr_layer_draw_bg_strips, {CValue(8), CValue(s.x), CValue(s.y)});
  if (N(f, rd_insect_alpha) > 0) Insects(s);
  // The next place's offset from the middle of the 480 wide view. Before arrival it is the road
  // still to go plus 240: length 5000 and position 4900 give 340, and 240 at the road's end. In
  // destination mode it is counted from dest_pos, where 0 gives 240 as well.
  const double dx =
      Is(f, rd_mode, "destination") ? 240 - N(f, rd_dest_pos) : N(f, rd_road_length) - N(f, rd_car_pos_world) + 240;
  const CValue nx(s.x + dx), ny(s.y);
  Run(f, rdc_scr_draw_dest, {CValue("next"), nx, ny, CValue(), CValue(), CValue(), CValue()});
  // Both surfaces used here were refilled by Prepare under the same flag earlier in the frame, so
  // that pass has to come first.
  if (B(f, rd_city_reflection)) {
    PremulBlend(f);
    Use(f, "shd_road_reflection_mask");
    Texture(f, V(f, rd_u_alpha_tex), SurfaceTex(f, V(f, rd_city_reflection_mask)));
    Uniform(f, V(f, rd_u_invert), 0);
    Uniform(f, V(f, rd_u_max_alpha), 1);
    Surf(f, V(f, rd_city_reflection_surf));
    Normal(f);
  }
  Premul(f);
  Run(f, rdc_scr_draw_road_temp_objects_back);
  Run(f, rdc_scr_draw_pedestrians, {CValue()});
  Normal(f);
  const bool traffic = Exists(f, "obj_traffic_controller");
  const CValue tc = traffic ? Find(f, "obj_traffic_controller", 0) : CValue(kNoone);
  // Meeting cars go in before the road parts, which can therefore cover them; the cars behind come
  // before the player's car and the speeding ones after it.
  if (traffic) Game_CallMember(f, Field(f, tc, rd_meeting_cars), rd_draw);
  Road(s);
  Run(f, rdc_scr_draw_dest_front_sprites, {CValue("next"), nx, ny, CValue()});
  if (B(f, rd_hh_exists)) Hitchhiker(s);
  for (int32_t c = 0; c < int32_t(N(f, rd_controlled_cars)); ++c) {
    Game_CallMember(f, At(f, rd_controlled_car, c), rd_draw);
  }
  if (traffic) Game_CallMember(f, Field(f, tc, rd_behind_cars), rd_draw);
  Premul(f);
  // Shared by the car and the driver standing outside, so both shift together with the speed
  // offset.
  const double carX = s.x + N(f, rd_car_x) + N(f, rd_car_speed_x), roadY = N(f, rd_road_y) + s.y;
  if (B(f, rd_player_car_draw)) {
    // The car's y is its height above the road line, lowered by one pixel: road 220 and height 40
    // give 181.
    Run(f, rdc_scr_draw_car,
        {CValue(carX), CValue(roadY - N(f, rd_car_h) + 1), ::Global(rd_CURRENT_CAR).Get(), CValue(0), CValue(1),
         V(f, rd_car_bump), V(f, rd_car_wheel_angle), V(f, rd_car_angle), V(f, rd_car_draw_driver),
         V(f, rd_front_window_down), CValue(), CValue()});
  }
  if (B(f, rd_driver_outside_draw)) {
    Spr(f, V(f, rd_driver_outside_idle_sprite), V(f, rd_driver_outside_ii), carX, roadY - N(f, rd_driver_outside_h));
  }
  Normal(f);
  if (traffic) Game_CallMember(f, Field(f, tc, rd_speeding_cars), rd_draw);
  // Second call for the place's front sprites, now with the last argument true; what it draws lies
  // over the cars.
  Run(f, rdc_scr_draw_dest_front_sprites, {CValue("next"), nx, ny, CValue(true)});
  Premul(f);
  Run(f, rdc_scr_draw_road_temp_objects_front);
  Normal(f);
  for (int32_t k = 0, n = Count(f, "obj_particle_controller"); k < n; ++k) {
    const CValue pc = Find(f, "obj_particle_controller", k);
    const CValue leaves = Surface(f, Field(f, pc, rd_leaf_surf), 480, 270);
    // The handle is stored back on the particle controller, so a surface replaced by the call is
    // the one found next frame.
    f.Of(pc, rd_leaf_surf) = leaves;
    Surf(f, leaves);
  }
  // Fog comes after the cars and leaves so that it veils them; the sirens follow and shine over
  // it.
  if (Is(f, rd_weather, "fog")) Fog(f);
  Sirens(f);
  Out(f);
}

// Has to run before FrontComposite, which samples this surface as its shadow texture.
void ForestShadow(const Scene& s) {
  const CScriptFrame& f = s.f;
  if (B(f, rd_forest_shadows) && !Is(f, rd_weather, "fog")) {
    Into(f, Ensure(f, rd_forest_shadow_surf), CValue(kWhite), 0);
    TiledExt(f, Asset(f, "spr_road_forest_shadow"), s.x + N(f, rd_forest_shadow_x), s.y,
             N(f, rd_forest_shadow_alpha_base) + N(f, rd_forest_shadow_alpha_pulse));
    Out(f);
    return;
  }
  const CValue shadow = V(f, rd_forest_shadow_surf);
  // The field keeps its old handle after the free, so the existence test is what stops later
  // frames from freeing it again.
  if (IsNumber(shadow) && Num(shadow, -1) >= 0 && f.Call(rdf_surface_exists, {shadow}).Bool()) {
    f.Call(rdf_surface_free, {shadow});
  }
}

// Draws the finished foreground surface through one shader that also takes the light surface,
// background layer 7, the night and thunder strengths and the colour tables. The shader is set
// first because the values after it are meant for that shader.
void FrontComposite(const CScriptFrame& f) {
  PremulBlend(f);
  Use(f, "shd_road_foreground");
  Uniform(f, V(f, rd_u_front_thunder), N(f, rd_thunder_strength));
  Uniform(f, V(f, rd_u_front_full_night), N(f, rd_night_strength));
  Colour(f, V(f, rd_u_front_darkness_col), V(f, rd_night_dark_col));
  Texture(f, V(f, rd_u_front_light_tex), SurfaceTex(f, V(f, rd_light_surf)));
  Texture(f, V(f, rd_u_front_close_bg_tex), SurfaceTex(f, At(f, rd_bg_layer_surf, 7)));
  Texture(f, V(f, rd_u_front_fox_tex), SpriteTex(f, Asset(f, "spr_road_fox_tex")));
  if (B(f, rd_forest_shadows)) Texture(f, V(f, rd_u_front_shadow_tex), SurfaceTex(f, V(f, rd_forest_shadow_surf)));
  Uniform(f, V(f, rd_u_forest_shadow_alpha), N(f, rd_forest_shadow_alpha));
  Lut(f, {rd_u_LUT_map_front, rd_u_LUT_strength_front, rd_u_LUT_map_front_env, rd_u_LUT_strength_front_env,
          rd_u_LUT_map_front_env_prev, rd_u_LUT_strength_front_env_prev});
  Surf(f, V(f, rd_front_full_surf));
  Normal(f);
}

// Builds the alpha mask in a surface of its own, then draws layer 9 through it, tinted with the
// night colour at night and white by day.
void Mask(const Scene& s) {
  const CScriptFrame& f = s.f;
  const CValue layer = EnsureAt(f, rd_bg_layer_surf, 9);
  Into(f, Ensure(f, rd_fg_alpha_surf), CValue(kBlack), 0);
  const double zoom = Num(SoftRead(f, "obj_camera", rd_zoom_w), 480);
  // The mask grows as the camera zooms in: a zoom width of 240 gives scale 2, 480 gives 1. A width
  // of 0 also gives 1, which avoids the division. It is centred on the 480 by 270 view.
  const double zs = zoom != 0 ? 480 / zoom : 1;
  SprExt(f, Asset(f, "spr_road_fg_alpha_mask"), CValue(0), 240, 135, zs, zs, 0, CValue(kWhite),
         N(f, rd_fg_alpha_mask_alpha));
  Out(f);
  const CValue dark = s.night ? V(f, rd_night_dark_col) : CValue(kWhite);
  Use(f, "shd_road_fg_mask");
  Texture(f, V(f, rd_u_alpha_mask_tex), SurfaceTex(f, V(f, rd_fg_alpha_surf)));
  Uniform(f, V(f, rd_u_alpha_mask_invert), 1);
  Uniform(f, V(f, rd_u_alpha_mask_max_alpha), 1);
  Colour(f, V(f, rd_u_alpha_mask_max_darkness_col), dark);
  SurfExt(f, layer, 1);
  Unshade(f);
}

}  // namespace

// The order matters: Front and ForestShadow fill the surfaces that FrontComposite reads, and the
// first rain call must precede the composite to lie behind it.
void Foreground(const Scene& s) {
  const CScriptFrame& f = s.f;
  Front(s);
  ForestShadow(s);
  if (s.rain) Run(f, rdc_scr_road_controller_draw_rain, {CValue(s.night), CValue()});
  FrontComposite(f);
  // The rain over the foreground always gets false for the night argument; its second argument
  // marks it as the front call.
  if (s.rain) Run(f, rdc_scr_road_controller_draw_rain, {CValue(false), CValue(true)});
  Mask(s);
  // Drawn last so that the menu lies over the masked layer and the rain.
  Run(f, rdc_scr_draw_car_menu);
  if (RoadDraw_PassDone != nullptr) RoadDraw_PassDone("foreground");
}

}  // namespace road_draw
