// The road scene's third passes: the layers' lights at night, the background
// layers and the water gathered into one surface and drawn graded through
// the background shader, the interact-glow pattern, and the light surface
// (everything that shines in its colours, everything that blocks light black).
// Invariant: by day the lights-only surface is neither drawn nor used; the
// background composite never holds layer 9 or above; the light pass leaves
// the premultiply shader set for the foreground's first draws.
#include "game/road/draw/DrawKit.h"

namespace road_draw {

namespace {

// Gathers the strips of the layers from 1 up into a transparent surface, which Background lays
// over its composite later in the same frame.
void LightsOnly(const Scene& s) {
  const CScriptFrame& f = s.f;
  Into(f, Ensure(f, rd_only_lights_surf), CValue(kBlack), 0);
  int32_t i = 1;
  for (f.Self(rd_i) = CValue(i); i < int32_t(N(f, rd_bg_layers)); f.Self(rd_i) = CValue(++i)) {
    if (LayerReady(f, i)) Run(f, rdc_scr_layer_draw_bg_strips, {CValue(i), CValue(s.x), CValue(s.y)});
  }
  Out(f);
}

void Background(const Scene& s) {
  const CScriptFrame& f = s.f;
  Into(f, Ensure(f, rd_bg_full_surf), CValue(kWhite), 0);
  // Layers run from 1 to below this bound: a debug setting of 4 gives 1 to 3, one of 12 is cut to
  // 9 and gives 1 to 8.
  const int32_t bound = int32_t(std::min(N(f, rd_debug_draw_layers), 9.0));
  int32_t i = 1;
  for (f.Self(rd_i) = CValue(i); i < bound; f.Self(rd_i) = CValue(++i)) {
    // Layers 1 to 3 are checked for water, and the water arrays start at 0, so layer i reads entry
    // i - 1. The script gets no arguments; the controller's field i holds the current layer during
    // the call. Water goes in first, so the layer covers it.
    if (i <= 3 && Flag(At(f, rd_water_layer_active, i - 1)) && LayerReady(f, i)) {
      Run(f, rdc_scr_bg_draw_water_surfs);
    }
    const CValue layer = EnsureAt(f, rd_bg_layer_surf, i);
    PremulBlend(f);
    Use(f, "shd_road_premultiply");
    SurfExt(f, layer, 1);
    // Reset each round, or the debug band and the next layer's water would start with the
    // premultiply shader still set.
    Normal(f);
    if (i <= 3 && Held(f, 17) && Debug()) {
      f.Call(rdf_draw_set_alpha, {CValue(0.5)});
      f.Call(rdf_draw_set_colour, {CValue(kRed)});
      // Bands of 20 pixels shifted by 10 per layer: layer 1 covers y 10 to 30, layer 2 covers y 20
      // to 40.
      f.Call(rdf_draw_rectangle, {At(f, rd_water_left, i - 1), CValue(10 * i), At(f, rd_water_right, i - 1),
                                  CValue(20 + 10 * i), CValue(false)});
      f.Call(rdf_draw_set_alpha, {CValue(1)});
    }
  }
  if (B(f, rd_is_night)) {
    Use(f, "shd_road_lights_only");
    Surf(f, V(f, rd_only_lights_surf));
    Unshade(f);
  }
  Out(f);
  PremulBlend(f);
  // Uniforms go to the shader that is current, so it is set before them. The composite is drawn
  // with premultiplied blending because its layers were already premultiplied on the way in.
  Use(f, "shd_road_background");
  Uniform(f, V(f, rd_u_bg_thunder), N(f, rd_thunder_strength));
  Uniform(f, V(f, rd_u_bg_full_night), N(f, rd_night_strength));
  Colour(f, V(f, rd_u_bg_full_glitter_col), V(f, rd_water_night_glitter_col));
  Colour(f, V(f, rd_u_bg_full_light_col), V(f, rd_night_light_col));
  Colour(f, V(f, rd_u_bg_dark_light_col), V(f, rd_night_light_col_darker));
  Colour(f, V(f, rd_u_bg_full_darkness_col), V(f, rd_night_dark_col));
  Texture(f, V(f, rd_u_bg_fox_tex), SpriteTex(f, Asset(f, "spr_road_fox_tex")));
  Lut(f, {rd_u_LUT_map_bg, rd_u_LUT_strength_bg, rd_u_LUT_map_bg_env, rd_u_LUT_strength_bg_env,
          rd_u_LUT_map_bg_env_prev, rd_u_LUT_strength_bg_env_prev});
  Surf(f, V(f, rd_bg_full_surf));
  Normal(f);
}

// Runs each frame, even when the glow is not shown, so the pattern keeps scrolling. Ensure applies
// the width and height only when it has to create the surface.
void InteractGlow(const CScriptFrame& f) {
  Into(f, Ensure(f, rd_interact_glow_surf, N(f, rd_interact_glow_w), N(f, rd_interact_glow_h)), V(f, rd_ig_col), 0);
  Tiled(f, Asset(f, "spr_road_interact_pattern_a"), 0, N(f, rd_interact_pattern_y));
  Tiled(f, Asset(f, "spr_road_interact_pattern_b"), 0, 0);
  RD_ADD(interact_pattern_y, N(f, rd_interact_pattern_y_inc));
  f.Call(rdf_draw_set_colour, {V(f, rd_ig_bg_base_col)});
  f.Call(rdf_draw_set_colour, {V(f, rd_ig_col)});
  f.Call(rdf_draw_set_alpha, {CValue(1)});
  NormalBlend(f);
  Out(f);
}

// The player's car kind's sprites on obj_car_list (-1 when it has none).
CValue CarList(const CScriptFrame& f, const CVariableBinding& b) {
  const CValue list = SoftRead(f, "obj_car_list", b);
  const int32_t car = int32_t(GNum(rd_CURRENT_CAR, 0));
  return (car >= 0 && car < list.Length()) ? list[car] : CValue(-1);
}

// A light that is not animated uses frame 1. Only x gets the scene offset; y is taken as stored.
void DrawLight(const Scene& s, const CValue& o) {
  const CScriptFrame& f = s.f;
  const CValue frame = Flag(Field(f, o, rd_light_animate)) ? Field(f, o, rd_ii) : CValue(1);
  Spr(f, Field(f, o, rd_light_sprite), frame, s.x + FNum(f, o, rd_draw_x), FNum(f, o, rd_draw_y));
}

// Painter's order decides what shines: a black shape drawn later hides the light beneath it, so
// moving a block here changes which lights are blocked by which cars.
void LightSurface(const Scene& s) {
  const CScriptFrame& f = s.f;
  const CValue surface = Ensure(f, rd_light_surf);
  PremulBlend(f);
  Into(f, surface, CValue(kBlack), 0);
  if (B(f, rd_draw_interact_glow)) Run(f, rdc_scr_road_controller_draw_interact_glow);
  Use(f, "shd_road_premultiply");
  const CValue colours = CarList(f, rd_car_color);
  // The entry for the current car is itself a list; its first sprite supplies the origin used to
  // place the headlights, 0 if there is none.
  const CValue carSprite = colours.Length() > 0 ? colours[0] : CValue(-1);
  const double xo = SpriteOk(f, carSprite) ? Num(f.Call(rdf_sprite_get_xoffset, {carSprite})) : 0;
  const double yo = SpriteOk(f, carSprite) ? Num(f.Call(rdf_sprite_get_yoffset, {carSprite})) : 0;
  const double dx = 240 - N(f, rd_dest_pos), dy = s.y;
  if (Is(f, rd_mode, "destination")) {
    Run(f, rdc_scr_draw_dest,
        {CValue("next"), CValue(s.x + dx), CValue(dy), CValue(true), CValue(), CValue(), CValue()});
    Run(f, rdc_scr_draw_dest,
        {CValue("next"), CValue(s.x + dx), CValue(dy), CValue(false), CValue(false), CValue(1), CValue(true)});
  }
  const int32_t n = Count(f, "obj_road_light");
  for (int32_t k = 0; k < n; ++k) DrawLight(s, Find(f, "obj_road_light", k));
  Run(f, rdc_scr_draw_pedestrians, {CValue(0)});
  const bool traffic = Exists(f, "obj_traffic_controller");
  const CValue tc = traffic ? Find(f, "obj_traffic_controller", 0) : CValue(kNoone);
  // Black shapes with their lights, each at its lane's own y.
  auto shapes = [&](const CValue& lane) {
    Game_CallMember(f, lane, rd_draw, {CValue(-1), CValue(true), CValue(true)});
  };
  if (traffic) {
    shapes(Field(f, tc, rd_behind_cars));
    shapes(Field(f, tc, rd_meeting_cars));
  }
  for (int32_t c = 0; c < int32_t(N(f, rd_controlled_cars)); ++c) shapes(At(f, rd_controlled_car, c));
  const double carX = s.x + N(f, rd_car_x) + N(f, rd_car_speed_x);
  const double carY = N(f, rd_road_y) + s.y - N(f, rd_car_h) + 1;
  Run(f, rdc_scr_draw_car,
      {CValue(carX), CValue(carY), ::Global(rd_CURRENT_CAR).Get(), CValue(0), CValue(1), V(f, rd_car_bump),
       V(f, rd_car_wheel_angle), V(f, rd_car_angle), V(f, rd_car_draw_driver), V(f, rd_front_window_down), CValue(0),
       CValue()});
  for (int32_t k = 0; k < n; ++k) {
    const CValue o = Find(f, "obj_road_light", k);
    // Lights marked front are drawn a second time, now over the cars. The count n is reused, so
    // nothing in between may create or destroy lights.
    if (Flag(Field(f, o, rd_front))) DrawLight(s, o);
  }
  for (int32_t k = 0, lamps = Count(f, "obj_street_light"); k < lamps; ++k) {
    const CValue st = Find(f, "obj_street_light", k);
    const CValue sprite = Field(f, st, rd_sprite);
    const double lx = s.x + FNum(f, st, rd_draw_x), ly = FNum(f, st, rd_draw_y);
    SprExt(f, sprite, CValue(0), lx, ly, 1, 1, 0, CValue(kBlack), 1);
    Spr(f, sprite, CValue(1), lx, ly);
  }
  const double cx = carX + xo;
  double cy = carY - N(f, rd_car_bump) + yo;
  CValue wheel = CarList(f, rd_car_wheel);
  double sw = SpriteW(f, wheel);
  const CValue slots = SoftRead(f, "obj_stats_controller", rd_upg_id);
  const CValue upgrade = slots.Length() > 5 ? slots[5] : CValue(-1);
  // An upgrade in slot 5 replaces the wheel whose width is measured; -1 means there is no upgrade.
  if (Num(upgrade, -1) != -1) {
    wheel = Run(f, rdc_scr_upgrade_get_car_sprite, {upgrade});
    sw = SpriteW(f, wheel);
  }
  // 18 is the wheel width that needs no correction. A 22-pixel wheel gives (22 - 18) * 0.5 = 2,
  // raising the lamps 2 pixels; a 16-pixel one lowers them by 1.
  cy -= (sw - 18) * 0.5;
  const int car = int(GNum(rd_CURRENT_CAR, 0));
  const char* lamp = car == 2 ? "spr_road_headlights_2" : car == 1 ? "spr_road_headlights_1" : "spr_road_headlights";
  const double angle = Num(f.Call(rdf_round, {V(f, rd_car_angle)}));
  SprExt(f, Asset(f, lamp), CValue(0), cx, cy, 1, 1, angle, CValue(kWhite), 1);
  if (B(f, rd_draw_roof_light))
    SprExt(f, Asset(f, "spr_road_roof_light"), CValue(0), cx, cy, 1, 1, angle, CValue(kWhite), 1);
  // Speeding cars come last and so black out the player's car and its lamps where they overlap.
  if (traffic) shapes(Field(f, tc, rd_speeding_cars));
  Out(f);
  // NormalBlend rather than Normal, which would also reset the shader.
  NormalBlend(f);
}

}  // namespace

// LightsOnly runs before Background, which draws its surface without an Ensure of its own; both
// depend on the same night flag.
void Composite(const Scene& s) {
  const CScriptFrame& f = s.f;
  if (B(f, rd_is_night)) LightsOnly(s);
  Background(s);
  InteractGlow(f);
  LightSurface(s);
  if (RoadDraw_PassDone != nullptr) RoadDraw_PassDone("composite and light");
}

}  // namespace road_draw
