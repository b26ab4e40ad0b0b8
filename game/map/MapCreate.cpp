// The map object's Create: every variable of the map screen and the world
// map's holder gets its first value here, in one fixed order (the road
// hover checker, the buttons and the pen-marker saver are made along the
// way, each after the values its own Create may read).
// Invariants: the screen starts closed over an empty map with no road chosen;
// the icon legend's rows are the icon table's rows shown on the map, in
// table order without gaps, only "gas" switched on; surfaces that no step
// here creates hold -1, so no real surface index is mistaken for them.
#include "engine/graphics/Shader.h"
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace map_create {

using namespace map_kit;

constexpr double kDestSprite = 3335, kSelectableSprite = 3330, kPathBgSprite = 3361, kRoadPieceSprite = 3363;
constexpr double kQuestMarkerSprite = 3376, kPenSprite = 3367, kCornerSprite = 3115, kBorderSprite = 3312;
constexpr double kCenterButtonSprite = 3315, kCalendarButtonSprite = 3314, kLegendButtonSprite = 3382;
constexpr double kRoadTypeSample = 3380, kCursorSprite = 3347;
constexpr double kForestSprite = 3341, kDesertSprite = 3322, kMountainSprite = 3357, kCitySprite = 3317;
constexpr double kDepth = -3;
constexpr double kTerrainShader = 41, kCityShader = 40, kBlurShader = 24;

void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }
double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

CValue Rgb(const CScriptFrame& f, double r, double g, double b) {
  return f.Call(mfn_make_colour_rgb, {CValue(r), CValue(g), CValue(b)});
}
// A colour as three fractions of 255, for shader uniforms.
void Fractions(const CScriptFrame& f, const CVariableBinding& b, double r, double g, double bl) {
  f.Self(b)[0] = CValue(r / 255);
  f.Self(b)[1] = CValue(g / 255);
  f.Self(b)[2] = CValue(bl / 255);
}

CValue Surface(const CScriptFrame& f, double w, double h) {
  return f.Call(mfn_surface_create, {CValue(w), CValue(h)});
}

// An interface button at depth - 1 that survives room changes like the map.
// A game without buttons (a test game holding the map's records) gets none.
CValue Button(const CScriptFrame& f, double x, double y, double sprite) {
  if (Num(Game_ObjectIndex(f, "obj_button"), -1) < 0) return CValue(kNoone);
  const CValue s(sprite);
  const CValue button = Call(f, mcall_scr_create_button, {CValue(x), CValue(y), CValue(kDepth - 1), s,
                                                          CValue(SpriteW(f, s)), CValue(SpriteH(f, s))});
  if (IsNumber(button) && Num(button, -1) >= 0) {
    f.Call(mfn_variable_instance_set, {button, CValue("persistent"), CValue(true)});
  }
  return button;
}

// A data file without the shader (a test game holding the map's records)
// leaves its handles -1 instead of stopping the game.
bool HasShader(double shader) {
  const int32_t i = int32_t(shader);
  return i < Shader_Count() && Shader_Get(i) != nullptr;
}
void Uniform(const CScriptFrame& f, const CVariableBinding& b, double shader, const char* name) {
  f.Self(b) = HasShader(shader) ? f.Call(mfn_shader_get_uniform, {CValue(shader), CValue(name)}) : CValue(-1);
}
void Sampler(const CScriptFrame& f, const CVariableBinding& b, double shader, const char* name) {
  f.Self(b) = HasShader(shader) ? f.Call(mfn_shader_get_sampler_index, {CValue(shader), CValue(name)}) : CValue(-1);
}

void Shaders(const CScriptFrame& f) {
  Sampler(f, mv_u_forest_texture, kTerrainShader, "forest");
  Sampler(f, mv_u_mountain_texture, kTerrainShader, "mountain");
  Sampler(f, mv_u_mountain_gradient, kTerrainShader, "mountain_gradient");
  Uniform(f, mv_u_forest_offset, kTerrainShader, "offset");
  Uniform(f, mv_u_forest_pixel_w, kTerrainShader, "pixelW");
  Uniform(f, mv_u_forest_pixel_h, kTerrainShader, "pixelH");
  Uniform(f, mv_u_forest_mtn_col, kTerrainShader, "mountain_col");
  Uniform(f, mv_u_forest_forest_col, kTerrainShader, "forest_col");
  Uniform(f, mv_u_forest_desert_col, kTerrainShader, "desert_col");
  Sampler(f, mv_u_city_texture, kCityShader, "city");
  Sampler(f, mv_u_city_lake_tex, kCityShader, "lake_tex");
  Uniform(f, mv_u_city_pixel_w, kCityShader, "pixelW");
  Uniform(f, mv_u_city_pixel_h, kCityShader, "pixelH");
  Uniform(f, mv_u_city_col, kCityShader, "city_col");
  Uniform(f, mv_u_water_col, kCityShader, "water_col");
  Uniform(f, mv_u_water_ol_col, kCityShader, "water_ol_col");
  Uniform(f, mv_u_water_il_col, kCityShader, "water_il_col");
  Uniform(f, mv_u_blur_hc_texel_size, kBlurShader, "texel_size");
  Uniform(f, mv_u_blur_hc_blur_vector, kBlurShader, "blur_vector");
}

// The road legend: two columns of two road-type rows.
void RoadLegend(const CScriptFrame& f) {
  const double border = Self(f, mv_border_wh), mapW = Self(f, mv_map_w), mapH = Self(f, mv_map_h);
  const double h = SpriteH(f, CValue(kRoadTypeSample));
  Set(f, mv_rl_w, CValue(140));
  Set(f, mv_rl_h, CValue(2 * h + 2 + 6));
  const double rlH = Self(f, mv_rl_h);
  Set(f, mv_rl_x, CValue(mapW - 140 - border));
  Set(f, mv_rl_y_expanded, CValue(mapH - border - rlH));
  Set(f, mv_rl_y, CValue(mapH - border - rlH));
  Set(f, mv_rl_y_collapsed, CValue(mapH - border - rlH + rlH));
  Set(f, mv_rl_title, CValue("-ROAD TYPES-"));
  Set(f, mv_rl_road_types, CValue(4));
  const char* keys[] = {"country", "motorway", "rough", "city"};
  const char* names[] = {"Country", "Motorway", "Rough", "City"};
  for (int32_t i = 0; i < 4; ++i) {
    f.Self(mv_rl_road_type)[i] = CValue(keys[i]);
    f.Self(mv_rl_road_name)[i] = CValue(names[i]);
  }
  Set(f, mv_rl_road_type_sprite_w, CValue(SpriteW(f, CValue(kRoadTypeSample))));
  Set(f, mv_rl_expanded, CValue(true));
  Set(f, mv_rl_type_hovered, CValue(-1));
  for (int32_t i = 0; i < 4; ++i) {
    const std::string key = std::string("road_type_desc_") + keys[i];
    // Without the menu table (a test game holding the map's records) the
    // text is what a lookup of a missing key gives.
    f.Self(mv_road_type_desc)[i] =
        Exists(f, "obj_menu_text_list") || Num(Game_ObjectIndex(f, "obj_menu_text_list"), -1) < 0
            ? Call(f, mcall_scr_menu_text_get, {CValue(key.c_str())})
            : CValue(("ERROR no menu text found matching: " + key).c_str());
  }
  Set(f, mv_rl_tab_w, CValue(64));
  Set(f, mv_rl_tab_h, CValue(10));
  Set(f, mv_rl_mode, CValue("road_info"));
  Set(f, mv_rl_dest, CValue(-1));
  Set(f, mv_rl_cancel_t, CValue(0));
  Set(f, mv_rl_cancel_time, CValue(6));
  const double xs[] = {4, 4, 74, 74}, ys[] = {2, 2 + h + 3, 2, 2 + h + 3};
  for (int32_t i = 0; i < 4; ++i) {
    f.Self(mv_rl_type_x)[i] = CValue(xs[i]);
    f.Self(mv_rl_type_y)[i] = CValue(ys[i]);
  }
  Set(f, mv_rl_hover_w, CValue(60));
  Set(f, mv_rl_hover_h, CValue(12));
  Set(f, mv_legend_est_time, CValue("n/a"));
  Set(f, mv_legend_icons, CValue(0));
}

// The icon legend's rows: the icon table's entries shown on the map.
void IconLegend(const CScriptFrame& f) {
  Set(f, mv_ic_legend_expanded, CValue(true));
  Set(f, mv_ic_legend_title, CValue("-LEGEND-"));
  Set(f, mv_ic_legend_w, CValue(70));
  const char* list = "obj_destination_list";
  const int32_t icons = Int(Read(f, list, mv_icons), 0);
  const CValue show = Read(f, list, mv_icon_show_on_map), small = Read(f, list, mv_icon_small);
  const CValue option = Read(f, list, mv_icon_option), title = Read(f, list, mv_icon_option_title);
  int32_t n = 0;
  for (int32_t i = 0; i < icons; ++i) {
    if (!Flag(Elem(show, i))) continue;
    f.Self(mv_ic_legend_icon)[n] = Elem(small, i);
    f.Self(mv_ic_legend_option_title)[n] = Elem(title, i);
    f.Self(mv_ic_legend_option_id)[n] = Call(f, mcall_scr_destination_option_type_get_id, {Elem(option, i)});
    f.Self(mv_ic_legend_icon_active)[n] = CValue(IsText(Elem(option, i), "gas"));
    ++n;
  }
  Set(f, mv_ic_legend_icons, CValue(n));
  const double border = Self(f, mv_border_wh), mapW = Self(f, mv_map_w), mapH = Self(f, mv_map_h);
  Set(f, mv_ic_legend_segment_h, CValue(12));
  Set(f, mv_ic_legend_icon_offset, CValue(5));
  Set(f, mv_ic_legend_icon_wh, CValue(10));
  Set(f, mv_ic_legend_icon_x, CValue(2 + 5));
  Set(f, mv_ic_legend_icon_y, CValue(2 + 5));
  Set(f, mv_ic_legend_eye_x_extra, CValue(12));
  Set(f, mv_ic_legend_tab_w, CValue(48));
  Set(f, mv_ic_legend_tab_h, CValue(10));
  const double h = 12.0 * n + 4;
  Set(f, mv_ic_legend_h, CValue(h));
  Set(f, mv_ic_legend_x, CValue(mapW - 70 - border));
  Set(f, mv_ic_legend_y_expanded, CValue(mapH - h - border));
  Set(f, mv_ic_legend_y, CValue(mapH - h - border));
  Set(f, mv_ic_legend_y_collapsed, CValue(mapH - h - border + h));
}

// Frame count and speed of an animation counter; the frame starts at 0.
void Counter(const CScriptFrame& f, const CVariableBinding& ii, const CVariableBinding& iis, const CVariableBinding& is,
             double sprite, double speed) {
  Set(f, ii, CValue(0));
  Set(f, iis, CValue(SpriteN(f, CValue(sprite))));
  Set(f, is, CValue(speed));
}

}  // namespace map_create

QXL_EVENT(obj_map, Create, 0) {
  using namespace map_create;
  // 1. Screen state.
  Set(f, mv_map_x_adj, CValue(-4));
  Set(f, mv_map_y_adj, CValue(-4));
  Set(f, mv_mode, CValue("choose"));
  Set(f, mv_preview, CValue(false));
  Set(f, mv_from_exit_sign, CValue(false));
  Set(f, mv_opened_from_calendar, CValue(false));
  Set(f, mv_destinations, CValue(0));
  Set(f, mv_debug_dest, CValue(-1));
  // 2. The road hover checker (its own Create runs here).
  Set(f, mv_collision_checker, road_kit::Make(f, "obj_map_collision_checker", 0, 0, 0));
  // 3. Colours of the map.
  Set(f, mv_added_work_dest, CValue(false));
  Set(f, mv_show_dest, CValue(0));
  Set(f, mv_quest_dest, CValue(-1));
  Set(f, mv_bg_col, Rgb(f, 227, 251, 218));
  Set(f, mv_grid_col, Rgb(f, 205, 247, 209));
  Set(f, mv_dark_col, Rgb(f, 34, 51, 34));
  Fractions(f, mv_mtn_col, 133.5, 175.5, 136.5);
  Fractions(f, mv_forest_col, 159, 232, 158);
  Fractions(f, mv_desert_col, 229, 224, 156);
  Set(f, mv_road_highlight_col, Rgb(f, 247, 205, 106));
  // 4. The map window.
  Set(f, mv_map_w, CValue(470));
  Set(f, mv_map_h, CValue(200));
  Set(f, mv_map_x, CValue(240 - 470 * 0.5));
  Set(f, mv_map_y, CValue(0));
  Set(f, mv_inside_map, CValue(false));
  // 5. The Draw End event's render targets.
  for (const CVariableBinding* s :
       {&mv_surf, &mv_final_map_surf, &mv_forest_tex_surf, &mv_city_tex_surf, &mv_mountain_tex_surf, &mv_forest_surf,
        &mv_city_surf}) {
    f.Self(*s) = Surface(f, 470, 200);
  }
  // 6. Sprites with their sizes and counters; the destination and road state.
  Set(f, mv_dest_sprite, CValue(kDestSprite));
  Set(f, mv_dest_sprite_w, CValue(SpriteW(f, CValue(kDestSprite))));
  Set(f, mv_dest_sprite_h, CValue(SpriteH(f, CValue(kDestSprite))));
  Set(f, mv_dest_selectable_sprite, CValue(kSelectableSprite));
  Counter(f, mv_dest_selectable_ii, mv_dest_selectable_iis, mv_dest_selectable_is, kSelectableSprite, 0.2);
  Set(f, mv_dest_pulse_t, CValue(0));
  Set(f, mv_dest_pulse_time, CValue(20));
  Set(f, mv_dest_pulse_ii, CValue(0));
  Set(f, mv_dest_text_y, CValue(16));
  Set(f, mv_dest_text_extra_y, CValue(10));
  Set(f, mv_dest_scrib_region_color, Rgb(f, 64, 76, 61));
  Set(f, mv_dest_scrib_region_blend, CValue(0.4));
  Set(f, mv_path_bg_sprite, CValue(kPathBgSprite));
  Counter(f, mv_path_bg_sprite_hovered_ii, mv_path_bg_sprite_hovered_iis, mv_path_bg_sprite_hovered_is, kPathBgSprite,
          0.15);
  Counter(f, mv_pth_sprite_ii, mv_pth_sprite_iis, mv_pth_sprite_is, kRoadPieceSprite, 0.1);
  Set(f, mv_dest_current, CValue(0));
  Set(f, mv_dest_selected, CValue(-1));
  Set(f, mv_dest_hovered, CValue(-1));
  Set(f, mv_path_selected, CValue(-1));
  Set(f, mv_path_hovered, CValue(-1));
  Set(f, mv_reverse_mode, CValue(false));
  Set(f, mv_dest_locked, CValue(false));
  // 7. The grid.
  Set(f, mv_grid_size, CValue(32));
  Set(f, mv_grid_w, CValue(40));
  Set(f, mv_grid_h, CValue(26));
  Set(f, mv_grid_w_extra, CValue(8));
  Set(f, mv_border_sprite, CValue(kBorderSprite));
  Set(f, mv_border_wh, CValue(SpriteW(f, CValue(kBorderSprite))));
  // 8. The view: map point (0, 0) at the window's centre, then bounded.
  Set(f, mv_grid_pos_x, CValue(470 * 0.5));
  Set(f, mv_grid_pos_y, CValue(200 * 0.5));
  Call(f, mcall_scr_map_clamp_grid_pos);
  // 9. Dragging; the screen is closed.
  Set(f, mv_dragging, CValue(false));
  Set(f, mv_drag_origin_x, CValue(0));
  Set(f, mv_drag_origin_y, CValue(0));
  Set(f, mv_grid_pos_origin_x, CValue(0));
  Set(f, mv_grid_pos_origin_y, CValue(0));
  Set(f, mv_show, CValue(false));
  Game_SetDepth(f, kDepth);
  // 10. Terrain sprites, shader handles, pixel sizes.
  Set(f, mv_forest_sprite, CValue(kForestSprite));
  Set(f, mv_desert_sprite, CValue(kDesertSprite));
  Set(f, mv_mountain_sprite, CValue(kMountainSprite));
  Set(f, mv_city_sprite, CValue(kCitySprite));
  Shaders(f);
  Set(f, mv_pixelw, CValue(1.0 / 470));
  Set(f, mv_pixelh, CValue(1.0 / 200));
  // 11. The city and water colours.
  Fractions(f, mv_city_col, 116, 127, 116);
  const CValue city = f.Self(mv_city_col).Get();
  Set(f, mv_city_col_normal, Rgb(f, Num(city[0]) * 255, Num(city[1]) * 255, Num(city[2]) * 255));
  Fractions(f, mv_lake_col, 200, 230, 255);
  Fractions(f, mv_lake_il_col, 107, 167, 177);
  Fractions(f, mv_lake_ol_col, 46, 62, 59);
  // 12. The centre button.
  Set(f, mv_center_button, Button(f, 19, 34, kCenterButtonSprite));
  if (Num(f.Self(mv_center_button).Get(), -1) >= 0) f.Of(f.Self(mv_center_button).Get(), mv_active) = CValue(false);
  // 13. Legend colours and texts, the legend button (active, its own default).
  Set(f, mv_legend_bg_col, Rgb(f, 227, 251, 218));
  Set(f, mv_legend_border_col, Rgb(f, 102, 123, 104));
  Set(f, mv_legend_text_col, Rgb(f, 51, 61, 52));
  Set(f, mv_path_bg_col_normal, f.Self(mv_bg_col).Get());
  Set(f, mv_path_bg_col_hl, Rgb(f, 255, 255, 255));
  Set(f, mv_legend_default_title, CValue("No road selected"));
  Set(f, mv_legend_title, f.Self(mv_legend_default_title).Get());
  {
    const double border = Self(f, mv_border_wh);
    const CValue s(kLegendButtonSprite);
    const double w = SpriteW(f, s), h = SpriteH(f, s);
    Set(f, mv_legend_button,
        Button(f, 5 + 470 - border - 44 - w / 2, Self(f, mv_map_y) + 200 - border - h - 2, kLegendButtonSprite));
  }
  // 14. The pen marker's record: a sprite of a fresh surface of the whole map.
  Counter(f, mv_pen_marker_ii, mv_pen_marker_iis, mv_pen_marker_is, kPenSprite, 0.25);
  Set(f, mv_pen_marker_angle, f.Call(mfn_irandom, {CValue(360)}));
  Set(f, mv_pen_marker_color, Rgb(f, 204, 62, 40));
  Set(f, mv_pen_marker_surf_w, CValue(Self(f, mv_grid_w) * Self(f, mv_grid_size)));
  Set(f, mv_pen_marker_surf_h, CValue(Self(f, mv_grid_h) * Self(f, mv_grid_size)));
  Set(f, mv_pen_marker_surf, Surface(f, Self(f, mv_pen_marker_surf_w), Self(f, mv_pen_marker_surf_h)));
  Set(f, mv_pen_marker_sprite,
      f.Call(mfn_sprite_create_from_surface, {f.Self(mv_pen_marker_surf).Get(), CValue(0), CValue(0),
                                              f.Self(mv_pen_marker_surf_w).Get(), f.Self(mv_pen_marker_surf_h).Get(),
                                              CValue(true), CValue(false), CValue(0), CValue(0)}));
  // 15. The first save of the record (no road chosen: a copy, a few steps on).
  f.Call(qxl_Script_scr_map_save_pen_marker_sprite);
  // 16-17. The two legends.
  RoadLegend(f);
  IconLegend(f);
  // 18. The focus tween and the texts of the next stop.
  Set(f, mv_mf_tweening, CValue(false));
  Set(f, mv_mf_tween_t, CValue(0));
  Set(f, mv_mf_tween_time, CValue(60));
  Set(f, mv_mf_tween_start_x, CValue(0));
  Set(f, mv_mf_tween_start_y, CValue(0));
  Set(f, mv_mf_tween_goal_x, CValue(50));
  Set(f, mv_mf_tween_goal_y, CValue(60));
  Set(f, mv_tr_button_not_selected_text, CValue("not selected"));
  Set(f, mv_tr_button_dest, f.Self(mv_tr_button_not_selected_text).Get());
  Set(f, mv_next_dest_string_default, CValue("Exit"));
  Set(f, mv_next_dest_string, f.Self(mv_next_dest_string_default).Get());
  Set(f, mv_next_dest_dist, CValue(0));
  // 19. The calendar button.
  {
    const double border = Self(f, mv_border_wh);
    Set(f, mv_calendar_button, Button(f, Self(f, mv_map_x) + border + 2, Self(f, mv_map_y) + border + 2,
                                      kCalendarButtonSprite));
    if (Num(f.Self(mv_calendar_button).Get(), -1) >= 0) {
      f.Of(f.Self(mv_calendar_button).Get(), mv_active) = CValue(false);
    }
  }
  // 20. quest_dest becomes a one-element array, which matches no destination.
  f.Self(mv_quest_dest) = f.Call(mfn_array_create, {CValue(1), CValue(2)});
  // 21. Counters, surfaces no step here makes, the prompt, the fade, the bonuses.
  Counter(f, mv_quest_marker_ii, mv_quest_marker_iis, mv_quest_marker_is, kQuestMarkerSprite, 0.15);
  Set(f, mv_gridsurf, CValue(-1));
  Set(f, mv_overlay_surf, CValue(-1));
  Set(f, mv_road_surf, CValue(-1));
  Set(f, mv_prompt, CValue(kNoone));
  Set(f, mv_prompt_mode, CValue("none"));
  Set(f, mv_path_fade, CValue(false));
  Set(f, mv_path_fade_alpha, CValue(0));
  Set(f, mv_path_fade_t, CValue(0));
  Set(f, mv_path_fade_time, CValue(200));
  Set(f, mv_fade_paths, CValue(0));
  f.Self(mv_fading_path)[0] = CValue(-1);
  Set(f, mv_current_bonus_show, CValue(-1));
  Set(f, mv_bonuses_x, CValue(Self(f, mv_border_wh) + 4));
  Set(f, mv_bonuses_y, CValue(200 - Self(f, mv_border_wh) - 4));
  for (int32_t i = 0; i < 4; ++i) f.Self(mv_bonuses)[i] = CValue(0);
  // 22. The gamepad, and the legend row's corner marker.
  Set(f, mv_gp_drag_speed, CValue(5));
  Set(f, mv_gp_cursor_x, CValue(240));
  Set(f, mv_gp_cursor_y, CValue(135));
  Set(f, mv_gp_cursor_sprite, CValue(kCursorSprite));
  Set(f, mv_gp_cursor_speed, CValue(2.5));
  Set(f, mv_gp_cursor_border, CValue(20));
  Set(f, mv_gp_cursor_dest_snap_dist, CValue(16));
  Set(f, mv_gp_center_cursor, CValue(false));
  Set(f, mv_gp_mode, CValue("normal"));
  Set(f, mv_gp_calendar_focus, CValue(false));
  Set(f, mv_gp_legend_y, CValue(0));
  Set(f, mv_gp_ignore_rb, CValue(false));
  Set(f, mv_marker_sprite, CValue(kCornerSprite));
  Set(f, mv_marker_grid_wh, CValue(16));
}

// No drawing of its own by default: the Draw End composes the map.
QXL_EVENT(obj_map, Draw, 0) {}
